#include "drivers/serialdev/motech.h"

#include "tests/drivers/serialdev/geraete_testhelper.h"
#include "tests/support/simlines.h"
#include "tests/support/sprachwahl.h"

using serialkit::FakeDevice;

namespace {

TEST(LPSFormat, FixedPointAtTheResolutionWithinTheRange)
{
    const struct {
        long double wert;
        int stellen;
        const char* text;
    } faelle[] = {
        {12.5L, 2, "12.5"}, {1e-20L, 2, "0"}, {1e20L, 2, "30"}, {-3, 2, "0"}, {12.345678L, 2, "12.35"},
        {1.2345L, 3, "1.234"}, {0.0004L, 3, "0"}, {2, 2, "2"}, {std::nanl(""), 2, "0"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(LPSFormat(f.wert, f.stellen, 0, 30), QByteArray(f.text)) << double(f.wert);
}

class MotechTest : public GeraeteTest {
protected:
    TMotech_LPS305& lps()
    {
        zeilenGeraet();
        auto& t = erzeuge<TMotech_LPS305>("TMotech_LPS305");
        zaehleMit(lines); // each step waits until the line carried its bytes and their answers
        return t;
    }
    // Steps the supply's pauses apart until the device has been quiet for a while, and has
    // everything the driver wrote (a pty hands the last line on a little later).
    QByteArray bisRuhig()
    {
        takte(60, 150);
        EXPECT_TRUE(dev->waitReceived(int(lines.written())));
        return dev->received();
    }
    static int anzahl(const QByteArray& in, const char* was) { return int(in.count(QByteArray(was))); }
    // Outlives the driver's port, which the fixture closes after the test.
    serialkit::SimulatedLines lines;
};

TEST_F(MotechTest, NamesAndOneRangeForEveryLanguage)
{
    TestSprache englisch(1);
    auto& t = lps();
    EXPECT_EQ(t.Name, QStringLiteral("MOTECH LPS-300 Series"));
    EXPECT_EQ(t.OutputAnz, 11);
    EXPECT_EQ(t.InputAnz(), 13);
    EXPECT_EQ(t.ControlPort->PinListe[0]->HighValue, 30.0L);
    EXPECT_EQ(t.StatusPort->PinListe[1]->HighValue, 30.0L);
    TestSprache deutsch(0);
    TMotech_LPS305 de;
    EXPECT_EQ(de.ControlPort->PinListe[0]->HighValue, 30.0L);
    EXPECT_EQ(de.PortListe[1]->Name, QStringLiteral("Statusregister"));
}

TEST_F(MotechTest, EverySettingOnceAtStartThenOnlyChanges)
{
    lps();
    start();
    const QByteArray anfang = bisRuhig();
    for (const char* b : {"VSET1 0\r", "VSET2 0\r", "OUT0\r", "ISET1 0\r", "ISET2 0\r", "TRACK0\r", "VDD0\r", "BEEP0\r",
                          "LOWA0\r"})
        EXPECT_EQ(anzahl(anfang, b), 1) << b;
    EXPECT_LT(anfang.indexOf("VSET1"), anfang.indexOf("LOWA0")) << "in the supply's order";

    const struct {
        std::vector<std::pair<int, long double>> pins;
        const char* befehl;
    } faelle[] = {
        {{{0, 12.5L}}, "VSET1 12.5\r"},
        {{{0, 1e-20L}}, "VSET1 0\r"},
        {{{1, 1e30L}}, "VSET2 30\r"},
        {{{3, 1.25L}}, "ISET1 1.25\r"},
        {{{5, 5}}, "TRACK1\r"},
        {{{5, 5}, {6, 5}}, "TRACK0\r"},
        {{{7, 5}}, "VDD3\r"},
        {{{9, 5}}, "BEEP1\r"},
    };
    for (const auto& f : faelle) {
        const qsizetype vorher = dev->received().size();
        for (const auto& [pin, wert] : f.pins)
            treiber->setOutput(pin, wert);
        const QByteArray neu = bisRuhig().mid(vorher);
        EXPECT_EQ(anzahl(neu, f.befehl), 1) << f.befehl;
        EXPECT_EQ(anzahl(neu, "SET") + anzahl(neu, "TRACK") + anzahl(neu, "VDD") + anzahl(neu, "BEEP"), 1)
            << f.befehl << " alone: " << neu.constData();
    }
}

TEST_F(MotechTest, OutputOnSendsTheDigitalModeAgain)
{
    lps();
    start();
    treiber->setOutput(8, 5); // VD5
    const qsizetype vorher = bisRuhig().size();
    treiber->setOutput(2, 5);
    const QByteArray neu = bisRuhig().mid(vorher);
    EXPECT_EQ(anzahl(neu, "OUT1\r") - anzahl(neu, "VOUT1\r"), 1) << neu.constData();
    EXPECT_EQ(anzahl(neu, "VDD5\r"), 1);
    EXPECT_LT(neu.indexOf("OUT1"), neu.indexOf("VDD5"));
}

TEST_F(MotechTest, StatusAnswersInTurnAndRefusals)
{
    auto& t = lps();
    antwort("VOUT1", FakeDevice::Reply::whole("12.00\r\n"));
    antwort("VOUT2", FakeDevice::Reply::split("5.5\r\n", {2}));
    antwort("STATUS", FakeDevice::Reply::whole("72\r\n"));
    start();
    ASSERT_TRUE(taktBis([&] { return eingang(8) == 5.0; }, 150));
    EXPECT_EQ(eingang(0), 12.0);
    EXPECT_EQ(eingang(1), 5.5) << "an answer split over steps is joined";
    for (int i = 2; i <= 12; ++i)
        EXPECT_EQ(eingang(i), i == 4 || i == 8 ? 5.0 : 0.0) << i;
    EXPECT_EQ(t.VerworfeneAntworten, 0);

    // "OK" answers a command: the query keeps waiting and its answer still counts.
    antwort("VOUT1", FakeDevice::Reply::whole("OK\r\n"));
    const int gefragt = anzahl(dev->received(), "VOUT1\r");
    ASSERT_TRUE(taktBis([&] { return anzahl(dev->received(), "VOUT1\r") > gefragt + 1 && t.Request == 0; }, 150));
    ASSERT_TRUE(taktBis([&] { return t.ErwartetWerte && t.AktPort == 1; }, 150));
    takte(4, 150);
    EXPECT_EQ(t.Request, 0);
    // The next V2 answer is no number: dropped, counted, asked again.
    antwort("VOUT2", FakeDevice::Reply::whole("1,5\r\n"));
    dev->send("7.25\r\n");
    ASSERT_TRUE(taktBis([&] { return eingang(0) == 7.25; }, 150));
    ASSERT_TRUE(taktBis([&] { return t.VerworfeneAntworten >= 1; }, 150));
    EXPECT_EQ(eingang(1), 5.5);
    EXPECT_EQ(t.Request, 1);
}

TEST_F(MotechTest, SilentSupplyIsAskedAgainAfterTheStaleTime)
{
    auto& t = lps();
    start();
    // Until the first query is out; the device has it once it has all that was written (counting
    // what a loaded pty has passed on so far, the clock would run on to the next query).
    ASSERT_TRUE(taktBis([&] { return t.ErwartetWerte; }, 150));
    ASSERT_TRUE(dev->waitReceived(int(lines.written())));
    ASSERT_EQ(anzahl(dev->received(), "VOUT1\r"), 1);
    takte(5, 150);
    EXPECT_EQ(anzahl(dev->received(), "VOUT1\r"), 1);
    ASSERT_TRUE(taktBis([&] { return anzahl(dev->received(), "VOUT1\r") == 2; }, 150));
    EXPECT_FALSE(t.KeineAntwort()) << "asked again first: its answer may just have been lost";
    ASSERT_TRUE(taktBis([&] { return anzahl(dev->received(), "VOUT1\r") == 3; }, 150));
    EXPECT_TRUE(t.KeineAntwort()) << "asked again in vain";
}

} // namespace
