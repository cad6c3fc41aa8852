/*
 * Checks rounding to significant digits, a CRC step fed one byte at a time, and the message that a
 * device needs its driver. Rounding is compared with a table, the CRC with a bitwise reference and
 * fixed values. The message test catches the text through the Warnung hook and switches the global
 * language, so it puts both globals back at the end.
 */
#include "drivers/serial/driverhelpers.h"

#include "hardware/hardwaredienste.h"
#include "base/translate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(DriverHelpersTest, RoundToSignificant)
{
    // A digit count of 0 or 12 is expected to give 7.77 back, 99.6 to two digits carries over to
    // 100, and the tie 2.5 goes to the even 2.
    const struct {
        int stellen;
        long double x;
        long double expected;
    } cases[] = {{3, 1234.5L, 1230},     {2, 0.004567L, 0.0046L}, {0, 7.77L, 7.77L},  {12, 7.77L, 7.77L},
                 {3, -1234.5L, -1230},   {1, 0.96L, 1},           {4, 0, 0},          {2, 99.6L, 100},
                 {1, 2.5L, 2}};
    for (const auto& c : cases) {
        const long double r = RoundToSignificant(c.stellen, c.x);
        // The tolerance is relative to the expected value, so an expected 0 must be met exactly.
        EXPECT_NEAR(double(r), double(c.expected), std::fabs(double(c.expected)) * 1e-12)
            << c.stellen << " digits of " << double(c.x);
    }
}

TEST(DriverHelpersTest, Crc16StepMatchesModbus)
{
    // CRC-16/MODBUS computed bitwise from its definition (poly 0x8005 reflected, init 0xFFFF).
    auto reference = [](const std::vector<uint8_t>& bytes) {
        uint16_t crc = 0xFFFF;
        for (uint8_t b : bytes) {
            crc ^= b;
            // Reflected means the low bit goes first; 0xA001 is 0x8005 with its bits reversed.
            for (int i = 0; i < 8; ++i)
                crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        }
        return crc;
    };
    const std::vector<std::vector<uint8_t>> frames = {
        {0x01, 0x03}, {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, {}, {'1', '2', '3', '4', '5', '6', '7', '8', '9'}};
    for (const auto& frame : frames) {
        uint16_t crc = 0xFFFF;
        for (uint8_t b : frame)
            Crc16Step(b, crc);
        EXPECT_EQ(crc, reference(frame));
    }
    uint16_t check = 0xFFFF;
    for (char c : std::string("123456789"))
        Crc16Step(uint8_t(c), check);
    EXPECT_EQ(check, 0x4B37) << "the catalogued check value of CRC-16/MODBUS";
    uint16_t request = 0xFFFF;
    for (uint8_t b : {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A})
        Crc16Step(b, request);
    EXPECT_EQ(request, 0xCDC5) << "sent as C5 CD after the frame";
}

TEST(DriverHelpersTest, DriverRequiredMessageByLanguage)
{
    QString caption, text;
    // The lambda refers to locals of this test, so it must not stay installed once the test
    // returns.
    HardwareDienste().Warnung = [&](const QString& c, const QString& t) {
        caption = c;
        text = t;
    };
    const std::pair<uint8_t, const char*> cases[] = {
        {0, "Für dieses Gerät ist der (aktuelle) Treiber des Herstellers erforderlich.\rInstallieren Sie"},
        {1, "This device needs a (up-to-date) device driver.\rInstall latest"},
        {2, "Installez le dernier logiciel du fabricant pour cet appareil."}};
    for (auto [sprache, start] : cases) {
        SprachIndex = sprache;
        ShowDriverRequiredMessage("K8055");
        EXPECT_EQ(caption, "K8055");
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(start))) << text.toStdString();
    }
    SprachIndex = 0;
    HardwareDienste() = THardwareDienste{};
}

} // namespace
