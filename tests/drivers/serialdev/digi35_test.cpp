/*
 * Runs the driver of a serial power supply against a fake device and compares the exact bytes on
 * the line. A number formatter is checked alone first; the fixture then builds the driver, and its
 * tests cover the commands sent at start and stop, output changes, and a stop after the port has
 * gone. Commands are spaced by a pause on the test clock, so a test sees the next one only after
 * moving that clock on.
 */
#include "drivers/serialdev/digi35.h"

#include "tests/drivers/serialdev/geraete_testhelper.h"
#include "tests/support/simlines.h"

namespace {

TEST(CPUFormat, ThreeDigitsHalfToEven)
{
    // The text is the value times ten, rounded to a whole number: 12.25 gives 122.5, and the tie
    // goes to the even 122.
    const struct {
        long double v;
        const char* text;
    } faelle[] = {{12.3L, "123"}, {5, "050"}, {35, "350"}, {12.25L, "122"}, {0, "000"},
                  {1.25L * 10, "125"}, {0.5L * 10, "050"}, {0.04L, "000"}};
    for (const auto& f : faelle)
        EXPECT_EQ(CPUFormat(f.v), QByteArray(f.text)) << double(f.v);
}

class Digi35Test : public GeraeteTest {
protected:
    TVoltcraft_Digi35CPU& netzteil()
    {
        auto& t = erzeuge<TVoltcraft_Digi35CPU>("TVoltcraft_Digi35CPU");
        zaehleMit(lines);
        return t;
    }
    // What came after byte `ab` once ten steps' bytes went over the line.
    QByteArray neu(qsizetype ab)
    {
        takte(10, TVoltcraft_Digi35CPU::PauseMs);
        return dev->received().mid(ab);
    }
    serialkit::SimulatedLines lines; // made before the driver opens its port, gone after it closed
};

TEST_F(Digi35Test, StartSendsAllThreeEachAfterItsPause)
{
    netzteil();
    start();
    EXPECT_FALSE(lines.dtr());
    EXPECT_FALSE(lines.rts());
    schritte(3);
    EXPECT_EQ(durch(), QByteArray("V000\r\n")) << "the next command waits 75 ms";
    clock.clock.advanceMs(TVoltcraft_Digi35CPU::PauseMs);
    EXPECT_EQ(gesendetNach(12), QByteArray("V000\r\nC000\r\n"));
    clock.clock.advanceMs(TVoltcraft_Digi35CPU::PauseMs);
    EXPECT_EQ(gesendetNach(14), QByteArray("V000\r\nC000\r\nL\r"));
    clock.clock.advanceMs(TVoltcraft_Digi35CPU::PauseMs);
    // Further steps add nothing: 6 + 6 + 2 = 14 bytes is the whole start sequence.
    schritte(3);
    EXPECT_EQ(durch().size(), 14);
    treiber->SimStop();
    EXPECT_EQ(durch(), QByteArray("V000\r\nC000\r\nL\rE\r"));
}

TEST_F(Digi35Test, ChangesGoOutOnceLimitedToTheRange)
{
    netzteil();
    start();
    qsizetype ab = neu(0).size();
    // Each row must change its pin's last sent value, or nothing would go out. Pin 1 is sent in
    // hundredths, so 3 is cut to 2.5 and goes out as C250.
    const struct {
        int pin;
        long double wert;
        const char* befehl;
    } faelle[] = {{0, 12.3L, "V123\r\n"}, {0, 40, "V350\r\n"}, {0, 12.25L, "V122\r\n"}, {1, 1.25L, "C125\r\n"},
                  {1, 3, "C250\r\n"}, {1, -1, "C000\r\n"}, {2, 5, "E\r"}, {2, 0, "L\r"}};
    for (const auto& f : faelle) {
        treiber->setOutput(f.pin, f.wert);
        const QByteArray n = neu(ab);
        EXPECT_EQ(n, QByteArray(f.befehl)) << "once: " << f.befehl;
        ab += n.size();
    }
    treiber->SimStop();
    EXPECT_TRUE(warnungen.isEmpty());
}

TEST_F(Digi35Test, StopThatCannotUnlockWarnsOnce)
{
    netzteil();
    start();
    neu(0);
    box.pty(Com).unplug();
    // Stopping before the port is seen closed could still find it open.
    ASSERT_TRUE(serialkit::waitUntil([&] { return !treiber->getCate()->isOpen(); }));
    treiber->SimStop();
    ASSERT_EQ(warnungen.size(), 1);
    EXPECT_TRUE(warnungen[0].contains(QStringLiteral("may still be on")) ||
                warnungen[0].contains(QStringLiteral("noch an")))
        << warnungen[0].toStdString();
}

} // namespace
