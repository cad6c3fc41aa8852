/*
 * Feeds hand-built byte records of two serial meters to their parsers, then runs the drivers
 * against a fake device on a pty. The record builders serve both levels, so parser and driver
 * cases share one layout. The LCR 4080 answers the request "N\r\n" with a record, while the AN-80
 * tests push records without waiting for a request. A driver test creates the meter, calls start()
 * and steps the driver until a pin or counter changes; pauses and time-outs are brought on by
 * advancing the fixture's clock.
 */
#include "drivers/serialdev/lcr4080.h"

#include "tests/drivers/serialdev/geraete_testhelper.h"
#include "tests/support/simlines.h"

using serialkit::FakeDevice;

namespace {

// An LCR 4080 record: functions, frequency, main digits and range, secondary digits and range;
// D and Q "1000" at range 1, no flags; CR LF at the end (39 characters).
QByteArray lcr(const char* fkt, const char* haupt, char mBereich, const char* neben = "0000", char sBereich = '1',
               const char* flags = "       ")
{
    QByteArray r;
    r += fkt;                 // 0..4: main, secondary, frequency, circuit, mode
    r += haupt;               // 5..9
    r += mBereich;            // 10
    r += neben;               // 11..14
    r += sBereich;            // 15
    r += ' ';                 // 16
    r += "10001";             // 17..21 D
    r += "10002";             // 22..26 Q
    r += "SFH";               // 27..29
    r += flags;               // 30..36
    r += "\r\n";
    return r;
}

// Parses a record that is expected to be valid. A refused one is reported as a test failure and
// yields zeros, so callers can index the array without checking an optional first.
std::array<long double, LCR4080Pins> pins(const QByteArray& r)
{
    const auto p = LCR4080Record(reinterpret_cast<const uint8_t*>(r.constData()), int(r.size()));
    EXPECT_TRUE(p.has_value()) << r.constData();
    return p.value_or(std::array<long double, LCR4080Pins>{});
}

TEST(LCR4080Record, DisplaysByRangeAndFunction)
{
    // The p in the notes places the decimal point: p - 1 digits stand before it. Main "01234" with
    // p 4 reads 012.34, which in nF is 1.234e-8; secondary "1234" with p 3 reads 12.34, times 1e3
    // is 12340.
    const struct {
        QByteArray record;
        int pin;
        double wert;
    } faelle[] = {
        {lcr("CQAPA", "01234", '2'), 0, 1.234e-8},         // p 4, nF
        {lcr("LQBPA", "01234", '6'), 0, 1234},             // 120 Hz, L, range 6: no point, factor 1
        {lcr("RQAPA", "01234", '3'), 0, 1234},             // p 3, kilo-ohms
        {lcr("CQAPA", "01234", '0'), 0, 1.234e-10},        // p 5, pF
        {lcr("CRAPA", "01234", '2', "1234", '4'), 5, 12340}, // secondary R range 4: p 3, × 1e3
        {lcr("CDAPA", "01234", '2', "1234", '2'), 5, 12.34},
        {lcr("CQAPA", "01234", '2'), 12, 100.0},           // D range 1: p 4
        {lcr("CQAPA", "01234", '2'), 10, 10.00},           // Q range 2: p 3
        {lcr("CQXPA", "01234", '2'), 0, 0.01234},          // unknown frequency: p 1 and factor 1
    };
    // The tolerance is relative because the expected values run from 1.234e-10 to 12340; a fixed
    // 1e-9 would accept zero for the pF case.
    for (const auto& f : faelle)
        EXPECT_NEAR(double(pins(f.record)[size_t(f.pin)]), f.wert, std::abs(f.wert) * 1e-12) << f.record.constData();
}

TEST(LCR4080Record, FlagsModesAndOverloads)
{
    const auto p = pins(lcr("LRAPA", "91234", '2', "1234", '9', "X/L?BAB"));
    EXPECT_EQ(p[1], 5.0L) << "main overload: first digit 9";
    EXPECT_EQ(p[6], 5.0L) << "secondary overload: range 9";
    EXPECT_EQ(p[2], 5.0L);
    // L sets pin 2 and leaves pin 3 clear; the C record in the driver test below sets pin 3.
    EXPECT_EQ(p[3], 0.0L);
    EXPECT_EQ(p[9], 5.0L) << "secondary R";
    EXPECT_EQ(p[11], 0.0L);
    EXPECT_EQ(p[14], 5.0L) << "1 kHz";
    EXPECT_EQ(p[15], 5.0L) << "parallel";
    EXPECT_EQ(p[17], 5.0L);
    EXPECT_EQ(p[19], 5.0L);
    EXPECT_EQ(p[20], (long double)'X') << "value type is the character's code";
    EXPECT_EQ(p[22], 5.0L);
    EXPECT_EQ(p[23], (long double)'?');
    for (int i : {24, 25, 26})
        EXPECT_EQ(p[size_t(i)], 5.0L) << i;
}

TEST(LCR4080Record, NoNumberIsNoRecord)
{
    // ':' directly follows '9' in ASCII, so it catches a digit check whose upper bound is one too
    // high. The third record has one main digit too few and is 38 characters long.
    for (const QByteArray& r : {lcr("CQAPA", "01:34", '2'), lcr("CQAPA", "01234", '2', "12?4"), lcr("CQAPA", "0123", '2')}) {
        // Cuts the 38-character record to 36, dropping its CR LF. The other two stay whole at 39,
        // so it is the bad digit that gets them refused, not their length.
        const QByteArray kurz = r.left(r.size() == 38 ? 36 : 39);
        EXPECT_FALSE(LCR4080Record(reinterpret_cast<const uint8_t*>(kurz.constData()), int(kurz.size())).has_value())
            << r.constData();
    }
}

class LCR4080Test : public GeraeteTest {
protected:
    LCR4080Test() { ruheZeitraffer = true; }
    TLCR4080& meter() { return erzeuge<TLCR4080>("TLCR4080"); }
};

TEST_F(LCR4080Test, AsksRecordSplitOverStepsThenPausesBeforeTheNext)
{
    serialkit::SimulatedLines lines;
    auto& t = meter();
    EXPECT_EQ(t.InputAnz(), LCR4080Pins);
    EXPECT_EQ(t.InKurzName(0), QStringLiteral("MV"));
    // The record arrives in pieces, so the driver has to keep the partial bytes from one step to
    // the next.
    dev->on("N\r\n", FakeDevice::Reply::split(lcr("CQAPA", "01234", '2'), {10, 20}));
    start();
    EXPECT_EQ(lines.settings().back().baud, 1200u);
    // 7 data bits with even parity (PARENB without PARODD) and one stop bit.
    EXPECT_EQ(zuletztGesetzt(lines), tcflag_t(CS7 | PARENB));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0; }));
    EXPECT_NEAR(eingang(0), 1.234e-8, 1e-20);
    EXPECT_EQ(eingang(3), 5.0);
    // Steps alone must not trigger a request; the second "N\r\n" may go out once the clock has
    // moved past the pause.
    schritte(5);
    EXPECT_EQ(dev->received(), QByteArray("N\r\n")) << "100 ms before the next request";
    clock.clock.advanceMs(TLCR4080::PauseNachRecordMs);
    EXPECT_EQ(gesendetNach(6), QByteArray("N\r\nN\r\n"));
    EXPECT_EQ(t.VerworfeneAntworten, 0);
    // `lines` is a local and is destroyed before the fixture, so the driver is stopped while it
    // still exists.
    treiber->SimStop();
}

TEST_F(LCR4080Test, SilentOrBrokenMeterKeepsItsReadings)
{
    auto& t = meter();
    dev->on("N\r\n", FakeDevice::Reply::whole(lcr("RQAPA", "01234", '3')));
    start();
    ASSERT_TRUE(schritteBis([&] { return eingang(0) == 1234; }));
    // Broken: a digit that is none; then silent.
    dev.reset();
    // The old device is released first, so two fakes never share the pty. The new one starts with
    // an empty receive log.
    dev = std::make_unique<FakeDevice>(box.pty(Com));
    dev->on("N\r\n", FakeDevice::Reply::whole(lcr("RQAPA", "0:234", '3')));
    clock.clock.advanceMs(TLCR4080::PauseNachRecordMs);
    ASSERT_TRUE(schritteBis([&] { return t.VerworfeneAntworten == 1; }));
    // The bad record is dropped whole: the pin still holds the value of the last good one.
    EXPECT_EQ(eingang(0), 1234);
    dev.reset();
    dev = std::make_unique<FakeDevice>(box.pty(Com));
    dev->on("N\r\n", FakeDevice::Reply::silent());
    clock.clock.advanceMs(TLCR4080::PauseNachRecordMs);
    // Three bytes in the fresh log are one complete "N\r\n", so the request is out and the wait
    // for its answer has begun.
    ASSERT_TRUE(schritteBis([&] { return dev->received().size() == 3; }));
    schritte(3);
    EXPECT_FALSE(t.KeineAntwort());
    clock.clock.advanceMs(TLCR4080::AntwortFristMs);
    schritte(2);
    EXPECT_TRUE(t.KeineAntwort());
    t.getResources();
    EXPECT_TRUE(t.Resources.last().contains(QStringLiteral("(keine Antwort)"))) << t.Resources.last().toStdString();
    EXPECT_EQ(gesendetNach(6), QByteArray("N\r\nN\r\n")) << "asked again after the stale time";
    EXPECT_EQ(eingang(0), 1234);
}

// The AN-80's record: 0x02 and two letters, unit, sign, decimal places, eight digits, CR.
QByteArray an80(const char* einheit, char vorzeichen, char stellen, const char* ziffern)
{
    // The hex escape ends after 02 because W is no hex digit; a letter from A to F there would be
    // drawn into it. The record is 16 bytes long.
    return QByteArray("\x02WS") + einheit + vorzeichen + stellen + ziffern + '\r';
}

TEST(AN80Record, ValueUnitAndRefusals)
{
    const struct {
        QByteArray r;
        int einheit;
        double wert;
    } faelle[] = {
        {an80("09", '1', '2', "00001234"), 9, -12.34},
        {an80("01", '0', '1', "00000215"), 1, 21.5},
        {an80("08", '0', '4', "00012345"), 8, 1.2345},
        {an80("12", '0', '0', "00000042"), 12, 42}, // no decimal places
    };
    for (const auto& f : faelle) {
        // The parser gets no length, so the caller must hand it a full 16-byte record.
        const auto w = AN80Record(reinterpret_cast<const uint8_t*>(f.r.constData()));
        ASSERT_TRUE(w.has_value()) << f.r.constData();
        EXPECT_EQ(w->Einheit, f.einheit);
        EXPECT_NEAR(double(w->Wert), f.wert, 1e-12);
    }
    // One fault per record: a unit that is no number, a blank among the digits, and a sign other
    // than '0' (plus) or '1' (minus).
    for (const QByteArray& r : {an80("0x", '0', '1', "00000215"), an80("01", '0', '1', "0000 215"),
                                an80("01", '-', '1', "00000215")})
        EXPECT_FALSE(AN80Record(reinterpret_cast<const uint8_t*>(r.constData())).has_value()) << r.constData();
}

class AN80Test : public GeraeteTest {
protected:
    TAN80& meter() { return erzeuge<TAN80>("TAN80"); }
};

TEST_F(AN80Test, RecordsSetSpeedOrTemperature)
{
    auto& t = meter();
    EXPECT_TRUE(t.Veraltet);
    start();
    schritte(1);
    dev->send(an80("09", '1', '2', "00001234"));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0; }));
    EXPECT_NEAR(eingang(0), -12.34, 1e-12);
    EXPECT_EQ(eingang(2), 3.0);
    // Two records in one burst, the second split over steps.
    const QByteArray zwei = an80("01", '0', '1', "00000215") + an80("11", '0', '1', "00000070");
    // 20 bytes are the whole first record and 4 bytes of the second; the remaining 12 follow
    // below.
    dev->send(zwei.left(20));
    ASSERT_TRUE(schritteBis([&] { return eingang(1) != 0; }));
    EXPECT_EQ(eingang(3), 5.0);
    dev->send(zwei.mid(20));
    // Waits on the unit pin, which goes from 3 to 2, because pin 0 is already nonzero from the
    // first record.
    ASSERT_TRUE(schritteBis([&] { return eingang(2) == 2.0; }));
    EXPECT_NEAR(eingang(0), 7.0, 1e-12);
    EXPECT_EQ(t.VerworfeneAntworten, 0);
}

TEST_F(AN80Test, StrayBytesAndBadRecordsAreSkippedWithoutRecovery)
{
    auto& t = meter();
    start();
    schritte(1);
    // Kept to show later that the driver still uses the same port object and has not reopened it.
    const TCate* vorher = t.getCate();
    // 17 bytes in one step: a stray byte, then a record.
    dev->send("?" + an80("09", '0', '2', "00000500"));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) == 5.0; }));
    EXPECT_EQ(t.VerworfeneAntworten, 1);
    // A record with a letter among its digits, then a good one.
    dev->send(an80("09", '0', '2', "0000X500") + an80("09", '0', '2', "00000700"));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) == 7.0; }));
    // The count rises by one for the whole bad record, just as it did for the single stray byte.
    EXPECT_EQ(t.VerworfeneAntworten, 2);
    EXPECT_EQ(t.getCate(), vorher) << "a bad record is no port error";
    EXPECT_TRUE(t.getCate()->isOpen());
    // Silence: the reading stays, the port state says so.
    clock.clock.advanceMs(TAN80::StilleMs);
    schritte(1);
    EXPECT_TRUE(t.KeineAntwort());
    EXPECT_EQ(eingang(0), 7.0);
}

} // namespace
