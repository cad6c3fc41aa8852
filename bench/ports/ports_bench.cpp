// The parallel-port devices and the joystick per pass: an idle joystick or relay-card step, and
// an analyzer step on the simulated port space with its 1 ms waits taken by a fake clock.

#include "drivers/serial/portio.h"
#include "drivers/serial/ports/joystick.h"
#include "drivers/serial/ports/parallelgeraete.h"
#include "drivers/serial/ports/relaiskarte.h"
#include "hardware/hardwaredienste.h"
#include "platform/clock.h"
#include "platform/portaccess.h"
#include "tests/support/joystickstandin.h"

#include <benchmark/benchmark.h>

namespace {

void BM_JoystickIdle(benchmark::State& state)
{
    platform::ScopedFakeClock uhr;
    serialkit::JoystickStandIn quelle;
    quelle.stecke(QStringLiteral("a"), QStringLiteral("Stick"));
    TJoystick js;
    js.BasisAdresse = 1;
    js.SetBasisAdresse();
    js.SimStart();
    // Within the 25 ms between polls: both ports look at the clock and return.
    for (auto _ : state) {
        platform::PassTime pass;
        js.MachEsJetzt();
    }
    js.SimStop();
}
BENCHMARK(BM_JoystickIdle);

void BM_RelaiskarteIdle(benchmark::State& state)
{
    TRelaiskarte karte;
    karte.BasisAdresse = 1;
    karte.SetBasisAdresse();
    karte.SimStart();
    auto& port = static_cast<TRelaiskarteOutPort&>(*karte.PortListe[0]);
    karte.setOutput(0, 5.0L);
    port.PortStatusAlt = 0x01; // the pattern the card already has
    for (auto _ : state) {
        platform::PassTime pass;
        karte.MachEsJetzt();
    }
    karte.SimStop();
}
BENCHMARK(BM_RelaiskarteIdle);

// Alternate steps: outputs (two latched bytes, one wait), inputs (twelve selects, twelve waits);
// with argument 1 input steps only, the longer kind.
void BM_AnalyzerStep(benchmark::State& state)
{
    platform::ScopedSimulatedPorts sim;
    platform::ScopedFakeClock uhr;
    HardwareDienste().PortZugang = &NT40Zugang();
    SimSchnell = true;
    TELVAnalyser a;
    a.BasisAdresse = 0x378;
    a.SetBasisAdresse();
    a.SimStart();
    for (auto& p : a.PortListe)
        p->OnSleeping = [&] { uhr.clock.advanceMs(1); };
    size_t writes = 0;
    const bool nurEingaenge = state.range(0) == 1;
    for (auto _ : state) {
        platform::PassTime pass;
        if (nurEingaenge)
            a.Ausgeben = false;
        a.MachEsJetzt();
        // The simulated space logs every write; kept short so the log's growth is not timed.
        writes += sim.ports.writeLog().size();
        sim.ports.clearWriteLog();
    }
    state.counters["writes/step"] = benchmark::Counter(double(writes), benchmark::Counter::kAvgIterations);
    a.SimStop();
    SimSchnell = false;
    HardwareDienste() = THardwareDienste{};
}
BENCHMARK(BM_AnalyzerStep)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
