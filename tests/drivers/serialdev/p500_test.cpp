#include "drivers/serialdev/p500.h"

#include "tests/drivers/serialdev/board_testhelper.h"

#include <atomic>

using serialkit::FakeDevice;

namespace {

class P500Test : public BoardTest {
protected:
    TP500& thermometer(const QByteArray& antwort)
    {
        dev->on("A", FakeDevice::Reply::whole(antwort));
        return erzeuge<TP500>("TP500");
    }
    int fragen() { return int(dev->received().count('A')); }
};

TEST_F(P500Test, AsksOnceASecondAndReadsTheLine)
{
    serialkit::SimulatedLines lines;
    auto& t = thermometer("23.5\r\n");
    zaehleMit(lines);
    EXPECT_EQ(t.InKurzName(0), QStringLiteral("T1"));
    start();
    EXPECT_EQ(lines.settings().back().baud, 2400u);
    EXPECT_EQ(zuletztGesetzt(lines), tcflag_t(CS8 | CSTOPB));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0.0; }));
    EXPECT_EQ(eingang(0), 23.5);
    EXPECT_TRUE(lines.rts());
    EXPECT_FALSE(lines.dtr());
    schritte(3);
    EXPECT_EQ(fragen(), 1) << "the next request waits its second";
    clock.clock.advanceMs(TP500::AnfrageMs);
    ASSERT_TRUE(schritteBis([&] { return fragen() == 2; }));
    treiber->SimStop();
    clock.clock.advanceMs(5 * TP500::AnfrageMs);
    for (int i = 0; i < 3; ++i)
        treiber->MachEsJetzt();
    ASSERT_TRUE(leitungDurch());
    EXPECT_EQ(fragen(), 2) << "no request after the stop";
}

// A reading that is no number: dropped and counted, the pin keeps the last temperature.
TEST_F(P500Test, AnswerThatIsNoNumberLeavesThePin)
{
    auto& t = thermometer("23.5\r\n");
    start();
    ASSERT_TRUE(schritteBis([&] { return eingang(0) == 23.5; }));
    dev->send("--.-\r\n");
    ASSERT_TRUE(schritteBis([&] { return t.VerworfeneAntworten == 1; }));
    EXPECT_EQ(eingang(0), 23.5);
}

// A request without its line is given up after StilleMs; "A" carries nothing a late answer could
// be told by, so the next one waits until the line has been quiet as long.
TEST_F(P500Test, SilentThermometerIsAskedAgainAfterAQuietLine)
{
    auto& t = thermometer(QByteArray());
    start();
    ASSERT_TRUE(schritteBis([&] { return fragen() == 1; }));
    clock.clock.advanceMs(TP500::AnfrageMs);
    schritte(3);
    EXPECT_EQ(fragen(), 1) << "no second request while the first is out";
    EXPECT_FALSE(t.KeineAntwort());
    clock.clock.advanceMs(TP500::StilleMs - TP500::AnfrageMs);
    schritte(2);
    EXPECT_TRUE(t.KeineAntwort());
    treiber->getResources();
    EXPECT_EQ(treiber->Resources.value(0), t.Name + QStringLiteral(": Com 3 (keine Antwort)"));
    // A late line during the quiet time answers nothing and restarts the wait.
    clock.clock.advanceMs(TP500::StilleMs / 2);
    dev->send("23.5\r\n");
    ASSERT_TRUE(schritteBis([&] { return t.VerworfeneAntworten == 1; }));
    EXPECT_EQ(eingang(0), 0.0);
    clock.clock.advanceMs(TP500::StilleMs - 1);
    schritte(3);
    EXPECT_EQ(fragen(), 1);
    clock.clock.advanceMs(1);
    ASSERT_TRUE(schritteBis([&] { return fragen() == 2; }));
}

// Only the first line after a request is its answer; a second one and bytes behind it are
// dropped and counted, and the pin keeps the answer.
TEST_F(P500Test, OnlyTheFirstLineAnswersTheRequest)
{
    auto& t = thermometer("23.5\r\n21.0\r\n\xA5");
    start();
    ASSERT_TRUE(schritteBis([&] { return t.VerworfeneAntworten > 0; }));
    EXPECT_EQ(eingang(0), 23.5);
    EXPECT_FALSE(t.KeineAntwort());
}

} // namespace
