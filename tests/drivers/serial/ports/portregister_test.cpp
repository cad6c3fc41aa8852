/*
 * Tests the port register drivers, which write or read 8 or 16 bits at a port address under
 * control of a clock input. Pins are set, a pass of MachEsJetzt runs, and the write log or the
 * input pins show whether the clock took effect. Further tests check how many ports a driver is
 * granted and that the clock keeps its place behind the data pins.
 */
#include "drivers/serial/ports/portregister.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/drivers/serial/ports/ports_testhelper.h"

namespace {

TEST_F(PortTreiberTest, WriteOnFallingClockOnly)
{
    TwPort w;
    w.BasisStr = QStringLiteral("2F0");
    w.setKonfigData();
    w.SimStart();
    ASSERT_FALSE(w.PortIOGestoert);
    const struct {
        long double takt;
        uint8_t daten;
        size_t schreibungen; // writes so far
    } schritte[] = {
        {0.0L, 0x11, 0}, // low from the start: nothing
        {5.0L, 0x22, 0},
        {0.0L, 0x33, 1}, // falling edge: the data of this pass
        {0.0L, 0x44, 1},
        {0.0L, 0x55, 1},
        {5.0L, 0x66, 1},
        {0.0L, 0x77, 2},
    };
    for (const auto& s : schritte) {
        for (int i = 0; i < 8; ++i)
            w.setOutput(i, (s.daten >> i) & 1 ? 5.0L : 0.0L);
        // Data and clock are set before the same pass, so a falling edge has to write the new
        // byte: 0x33, not the 0x22 present while the clock was high.
        w.setOutput(w.TaktIndex(), s.takt);
        w.MachEsJetzt();
        EXPECT_EQ(sim.ports.writeLog().size(), s.schreibungen) << std::hex << int(s.daten);
    }
    using W = platform::SimulatedPortSpace::PortWrite;
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<W>{{0x2F0, 0x33}, {0x2F0, 0x77}}));
    w.SimStop();
}

TEST_F(PortTreiberTest, Read16SetsPinsFromTheWord)
{
    TrPort16 r;
    r.BasisStr = QStringLiteral("2F0");
    r.setKonfigData();
    r.SimStart();
    sim.ports.poke(0x2F0, 0x01);
    sim.ports.poke(0x2F1, 0x80);
    // A reader has the clock as its single output, at index 0. It rises and falls before the pass,
    // which therefore finds it already low and must still read. The bytes 0x01 and 0x80 form
    // 0x8001, the high one coming from the next port.
    r.setOutput(0, 5.0L);
    r.setOutput(0, 0.0L);
    r.MachEsJetzt();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.getInput(i), (i == 0 || i == 15) ? 5.0L : 0.0L) << i;
    r.SimStop();
}

TEST_F(PortTreiberTest, RegisterRowsGrantTheirWidth)
{
    TwPort w8;
    TrPort r8;
    TwPort16 w16;
    TrPort16 r16;
    TPortRegister* treiber[] = {&w8, &r8, &w16, &r16};
    for (TPortRegister* t : treiber) {
        // A new port space per driver, so grants given to the previous one cannot satisfy the
        // checks.
        platform::ScopedSimulatedPorts frisch;
        t->BasisStr = QStringLiteral("2F0");
        t->setKonfigData();
        EXPECT_EQ(t->BasisAdresse, 752);
        t->SimStart();
        EXPECT_TRUE(frisch.ports.allowed(752, 1)) << t->ClassName().toStdString();
        EXPECT_EQ(frisch.ports.allowed(753, 1), t->Art().Bits == 16) << t->ClassName().toStdString();
        EXPECT_FALSE(frisch.ports.allowed(754, 1));
        EXPECT_EQ(t->OutKurzName(t->TaktIndex()), QStringLiteral("|CK"));
        EXPECT_EQ(t->OutputAnz, t->Art().Schreiben ? t->Art().Bits + 1 : 1);
        t->SimStop();
    }
}

TEST_F(PortTreiberTest, ClockStaysLastInputAfterLoading)
{
    TwPort16 gespeichert;
    gespeichert.BasisStr = QStringLiteral("300");
    gespeichert.setKonfigData();
    const QByteArray record = ComRecordBytes(gespeichert);

    TwPort16 w;
    // A deliberately wrong count: loading has to bring back 16 data pins plus the clock.
    w.OutputAnz = 3;
    ComRecordLesen(w, record);
    EXPECT_EQ(w.OutputAnz, 17);
    EXPECT_EQ(w.BasisAdresse, 0x300);
    EXPECT_EQ(w.OutKurzName(16), QStringLiteral("|CK"));
    EXPECT_EQ(w.OutKurzName(15), QStringLiteral("D15"));
}

} // namespace
