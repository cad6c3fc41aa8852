/*
 * Checks how the driver turns eight-byte weather sensor frames from a serial receiver into input
 * pin values. The table test calls the decoder directly. The others work on driver objects, where
 * the wanted sensor number decides both which frames count and how many pins there are. In the
 * port tests, frames go in through dev, the driver is stepped and the pins are read back.
 */
#include "drivers/serialdev/wettersensor.h"

#include "base/typedstream.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/sprachwahl.h"

namespace {

// A frame is 0x02, the address, five data bytes and 0x03: address 1 with "0523000000" gives 02 01
// 05 23 00 00 00 03.
QByteArray rahmen(uint8_t adresse, const char* daten) { return hex("02") + QByteArray(1, char(adresse)) + hex(daten) + hex("03"); }

TEST(WetterFrame, ValuesBySensorType)
{
    // Temperatures carry seven bits a byte, high byte first, in tenths: 05 23 is 5 * 128 + 35 =
    // 675, so 67.5. 45 23 gives 8867, which as a signed 14-bit number is 8867 - 16384 = -7517, so
    // -751.7. For 90 and 105 the third byte is a power of ten: 130 * 10^2 and 130 * 10^3.
    const struct {
        uint8_t adresse;
        const char* d;
        // Expected values in pin order; an empty list means the address yields none and the count
        // is 0.
        std::vector<long double> werte;
    } faelle[] = {
        {1, "0523000000", {67.5L}},
        {1, "4523000000", {-751.7L}},
        {17, "0100370000", {12.8L, 55}},
        {43, "1F7F000000", {2047}},
        {50, "0064020102", {10.0L, 130, 2}},
        {65, "7F76287F70", {-1.0L, 40, -16}},
        {90, "0102020000", {13000}},
        {105, "0102030000", {130000}},
        {127, "01020304 0F", {1, 2, 3, 4, 7}},
        {84, "0102030405", {}},
        {126, "0102030405", {}},
    };
    for (const auto& f : faelle) {
        const QByteArray d = hex(f.d);
        std::array<long double, 5> w{};
        const int n = WetterWerte(f.adresse, reinterpret_cast<const uint8_t*>(d.constData()), w);
        // Must stop the test on a mismatch, because the loop below indexes werte up to n.
        ASSERT_EQ(n, int(f.werte.size())) << int(f.adresse);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(double(w[size_t(i)]), double(f.werte[size_t(i)]), 1e-9) << int(f.adresse) << " pin " << i;
    }
}

class WetterTest : public BoardTest {
protected:
    TWettersensor& sensor(int adresse)
    {
        auto& t = erzeuge<TWettersensor>("TWettersensor");
        t.SetWantedSensor(adresse);
        // The pins depend on the wanted sensor, so the list is built after it is set.
        t.getPinListe();
        return t;
    }
};

TEST_F(WetterTest, OutdoorFrameForItsAddressOnly)
{
    serialkit::SimulatedLines lines;
    auto& t = sensor(1);
    EXPECT_EQ(t.InputAnz(), 1);
    start();
    EXPECT_EQ(lines.settings().back().baud, 19200u);
    EXPECT_EQ(zuletztGesetzt(lines), tcflag_t(CS8 | PARENB | PARODD | CSTOPB));
    dev->send(rahmen(2, "0523000000")); // another sensor
    dev->send(rahmen(1, "4523000000"));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0.0; }));
    EXPECT_NEAR(eingang(0), -751.7, 1e-9);
    dev->send(rahmen(1, "0523000000"));
    // The pin is already non-zero at -751.7, so the wait is for the sign to change.
    ASSERT_TRUE(schritteBis([&] { return eingang(0) > 0.0; }));
    EXPECT_NEAR(eingang(0), 67.5, 1e-9);
    // A frame not closed by 0x03 at its eighth byte changes nothing and is counted.
    dev->send(hex("0201 0600000000 04"));
    ASSERT_TRUE(schritteBis([&] { return t.VerworfeneAntworten == 1; }));
    // Well formed but for another address; had it been taken, the pin would read 76.8.
    dev->send(rahmen(3, "0600000000"));
    schritte(3);
    EXPECT_NEAR(eingang(0), 67.5, 1e-9);
    treiber->SimStop();
}

// Two instances on one receiver: each sees its own sensor's frames, whichever read the bytes.
TEST_F(WetterTest, InstancesOnOnePortShareTheReceiver)
{
    auto& aussen = sensor(1);
    TWettersensor fern;
    fern.SetWantedSensor(WetterFernbedienung);
    fern.getPinListe();
    fern.setComIndex(Com);
    start();
    fern.SimStart();
    // Both frames arrive in one write, the remote control's first, so once the outdoor value
    // shows, the bytes for fern have been read too.
    dev->send(rahmen(127, "010203040F") + rahmen(1, "0523000000"));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0.0; }));
    fern.MachEsJetzt();
    EXPECT_NEAR(eingang(0), 67.5, 1e-9);
    EXPECT_EQ(fern.InputAnz(), 5);
    const double befehl[5] = {1, 2, 3, 4, 7};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(double(fern.getInput(i)), befehl[i]);
    // A frame for the other instance's address does not count as discarded.
    EXPECT_EQ(aussen.VerworfeneAntworten + fern.VerworfeneAntworten, 0);
    fern.SimStop();
}

TEST_F(WetterTest, SilentSensorShowsNoAnswerAndKeepsItsValue)
{
    auto& t = sensor(1);
    start();
    dev->send(rahmen(1, "0523000000"));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0.0; }));
    clock.clock.advanceMs(TWettersensor::StilleMs);
    treiber->MachEsJetzt();
    EXPECT_TRUE(t.KeineAntwort());
    treiber->getResources();
    EXPECT_EQ(treiber->Resources.value(0), t.Name + QStringLiteral(": Com 3 (keine Antwort)"));
    EXPECT_NEAR(eingang(0), 67.5, 1e-9);
}

TEST_F(WetterTest, DialogRowsChooseTheSensor)
{
    TestSprache sprache(1);
    auto& t = erzeuge<TWettersensor>("TWettersensor");
    auto* dlg = new BoardKonfigSkript;
    t.KonfigDlg.reset(dlg);
    t.getKonfigData();
    EXPECT_EQ(t.SensorStrings.size(), 13);
    EXPECT_EQ(t.SensorStrings.value(1), QStringLiteral("Outdoor sensor I  V1.1"));
    EXPECT_EQ(t.SensorInt, 1);
    // Row and address together select the sensor: row 6 with address 3 gives 43.
    t.SensorInt = 6; // rain sensor V1.2
    t.AdrInt = 3;
    t.setKonfigData();
    EXPECT_EQ(t.WantedSensor(), 43);
    EXPECT_EQ(t.InputAnz(), 1);
    EXPECT_EQ(t.InPinName(0), QStringLiteral("Counter"));
    EXPECT_EQ(t.PortListe[0]->Name, QStringLiteral("Rain sensor V1.2"));
    // AdrInt still holds 3 here, yet the result must be 127.
    t.SensorInt = 0;
    t.setKonfigData();
    EXPECT_EQ(t.WantedSensor(), 127) << "the remote control has no address";
    EXPECT_EQ(t.InKurzName(4), QStringLiteral("C"));
}

TEST_F(WetterTest, RecordAndTheStoredRemoteControl)
{
    auto& t = sensor(43);
    t.setComIndex(9);
    const QByteArray data = StreamBytes([&](TWriter& w) { t.writeToStream(w); });
    TWettersensor gelesen;
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.WantedSensor(), 43);
    EXPECT_EQ(gelesen.ComIndex(), 9);
    EXPECT_EQ(gelesen.InputAnz(), 1);
    // An older record stored the remote control as 255.
    TWettersensor fern;
    fern.SetWantedSensor(WetterFernbedienung);
    // The sensor number comes first, then the base class record; the qualified call keeps the
    // driver's own number from being written again.
    const QByteArray alt = StreamBytes([&](TWriter& w) {
        w.WriteInteger(int32_t(255));
        fern.TSerialInterface::writeToStream(w);
    });
    // Reading into the object that already has one pin must replace its pin list, giving five.
    EXPECT_EQ(ReadBytes(alt, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.WantedSensor(), 127);
    EXPECT_EQ(gelesen.InputAnz(), 5);
}

} // namespace
