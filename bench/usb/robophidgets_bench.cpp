// The fischertechnik ROBO Interface and the Phidgets interface kit on the tests' stand-ins: one
// ROBO step (bytes copied in and out of the transfer area, no library call), and one interface
// kit step whose outputs have not changed on a Phidget21 library that answers at once, so what
// is measured is the driver's own work (the step's 10 ms pause passes on a fake clock in one turn).

#include "drivers/usb/phidgets.h"
#include "drivers/usb/robo.h"
#include "platform/clock.h"
#include "tests/support/standin.h"

#include <benchmark/benchmark.h>

namespace {

void RoboStep(benchmark::State& state)
{
    standin::hub().reset();
    standin::hub().setQuiet(true);
    FtLibBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_FTLIB));
    TRoboInterface t;
    t.BasisAdresse = 1;
    t.SetBasisAdresse();
    for (auto& port : t.PortListe)
        for (auto& pin : port->PinListe)
            pin->angeschlossen = true;
    t.SimStart();
    if (!t.isOpen()) {
        state.SkipWithError("the stand-in did not open");
        return;
    }
    for (int i = 0; i < 32; i += 3)
        t.setOutput(i, 5.0L);
    for (int i = 32; i < 64; ++i)
        t.setOutput(i, i);
    {
        platform::PassTime pass;
        for (auto _ : state)
            t.MachEsJetzt();
    }
    t.SimStop();
    standin::hub().setQuiet(false);
}
BENCHMARK(RoboStep);

void PhidgetsIfkStep(benchmark::State& state)
{
    platform::ScopedFakeClock uhr;
    const bool schnell = SimSchnell;
    SimSchnell = true;
    Phidget21Bibliothek().unload();
    Phidget21Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_PHIDGET21_STILL));
    TPhidgets_IFK t;
    t.BasisAdresse = 1;
    t.SetDevicePins();
    t.DisableProcessMessages = true;
    for (auto& port : t.PortListe)
        for (auto& pin : port->PinListe)
            pin->angeschlossen = true;
    t.OnSleeping = [&uhr] { uhr.clock.advanceMs(10); };
    t.SimStart();
    if (!t.Offen()) {
        state.SkipWithError("the stand-in did not open");
        return;
    }
    t.OnSleeping = [&uhr] { uhr.clock.advanceMs(10); };
    t.setOutput(2, 5.0L);
    t.MachEsJetzt(); // the first step sends every output
    {
        platform::PassTime pass;
        for (auto _ : state)
            t.MachEsJetzt();
    }
    t.SimStop();
    SimSchnell = schnell;
    Phidget21Bibliothek().unload();
}
BENCHMARK(PhidgetsIfkStep);

} // namespace
