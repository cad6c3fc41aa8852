#include "drivers/serialdev/ir365rf.h"

#include "tests/drivers/serialdev/geraete_testhelper.h"

namespace {

// A record of nibbles as the receiver sends it: each in the low four bits, the last byte with
// its top three bits set.
QByteArray ir(std::array<uint8_t, 14> n)
{
    QByteArray r;
    for (size_t i = 0; i < n.size(); ++i)
        r += char(n[i] | (i + 1 == n.size() ? 0xE0 : 0x40));
    return r;
}

std::array<uint8_t, 14> nibbles(uint8_t n9, uint8_t modus = 2)
{
    return {0, modus, 0, 0, 2, 5, 0, 0, 0, n9, 0, 0, 0, 0};
}

TEST(IR365Record, TemperatureSignAndScale)
{
    const struct {
        std::array<uint8_t, 14> n;
        double temp;
        bool f;
    } faelle[] = {
        {nibbles(0), 3.7, false},
        {nibbles(5), -3.7, true},
        {{0, 0, 0, 0, 0xF, 0xF, 0x0, 0x1, 0, 4, 0, 0, 0, 0}, 51.1, true}, // 0x01FF: nibble 7 × 256
    };
    for (const auto& f : faelle) {
        const TIR365Wert w = IR365Record(f.n.data());
        EXPECT_NEAR(double(w.Temperatur), f.temp, 1e-12);
        EXPECT_EQ(w.Fahrenheit, f.f);
    }
}

class IR365Test : public GeraeteTest {
protected:
    TIR365RF& empfaenger() { return erzeuge<TIR365RF>("TIR365RF"); }
};

TEST_F(IR365Test, RecordsEndAtTheirLastByteOnly)
{
    auto& t = empfaenger();
    start();
    schritte(1);
    dev->send(ir(nibbles(5, 7)));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0; }));
    EXPECT_NEAR(eingang(0), -3.7, 1e-12);
    EXPECT_EQ(eingang(1), 5.0);
    EXPECT_EQ(eingang(2), 7.0);
    // An end byte among the first 14 nibbles ends nothing; 15 nibbles are no record.
    QByteArray frueh = ir(nibbles(0));
    frueh[3] = char(0xE0);
    dev->send(frueh);
    ASSERT_TRUE(schritteBis([&] { return eingang(0) > 0; }));
    EXPECT_NEAR(eingang(0), 3.7, 1e-12);
    dev->send(QByteArray(1, '\x41') + ir(nibbles(5)));
    ASSERT_TRUE(schritteBis([&] { return t.VerworfeneAntworten == 1; }));
    EXPECT_NEAR(eingang(0), 3.7, 1e-12);
}

// A temperature beyond what the thermometer measures is a damaged record: refused and counted,
// the pins keep their values. 0x2A00 tenths are 1075.2 (°C too high, in °F within range).
TEST_F(IR365Test, TemperatureBeyondTheRangeIsRefused)
{
    auto& t = empfaenger();
    start();
    schritte(1);
    dev->send(ir(nibbles(0)));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0; }));
    const std::array<uint8_t, 14> heiss = {0, 2, 0, 0, 0, 0, 2, 0xA, 0, 0, 0, 0, 0, 0};
    dev->send(ir(heiss));
    ASSERT_TRUE(schritteBis([&] { return t.VerworfeneAntworten == 1; }));
    EXPECT_NEAR(eingang(0), 3.7, 1e-12);
    std::array<uint8_t, 14> fahrenheit = heiss;
    fahrenheit[9] = 4;
    dev->send(ir(fahrenheit));
    ASSERT_TRUE(schritteBis([&] { return eingang(1) == 5.0; }));
    EXPECT_NEAR(eingang(0), 1075.2, 1e-9);
    EXPECT_EQ(t.VerworfeneAntworten, 1);
}

TEST_F(IR365Test, ReadsAtMost105BytesPerStep)
{
    empfaenger();
    start();
    schritte(1);
    QByteArray viele;
    for (int i = 0; i < 10; ++i)
        viele += ir(nibbles(0));
    const uint32_t gesehen = treiber->getCate()->Ankuenfte();
    dev->send(viele);
    // All of it queued, and its arrival counted by the port's event thread: the step looks then.
    ASSERT_TRUE(serialkit::waitUntil([&] { return wartend() == 140 && treiber->getCate()->Ankuenfte() != gesehen; }));
    treiber->MachEsJetzt();
    EXPECT_EQ(wartend(), 140 - TIR365RF::MaxLesen);
    EXPECT_NEAR(eingang(0), 3.7, 1e-12);
    treiber->MachEsJetzt();
    EXPECT_EQ(wartend(), 0);
}

} // namespace
