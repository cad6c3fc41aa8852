// The plug-in card drivers' step on the simulated port space: one driver step (all its ports)
// per iteration, started with port access, the drivers' own waits left out (the ports are marked
// stopped, so a wait returns at once). The figure is the driver's cost on top of the port
// accesses a real card takes about 1 us each for.

#include "drivers/serial/portio.h"
#include "drivers/serial/ports/portklassen.h"
#include "hardware/iointerface.h"
#include "platform/portaccess.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>

namespace {

const char* const karten[] = {"TADA8", "TADA162", "TPIO32", "TAD12LC", "TADGVT", "TDAC4",
                              "TOpto3", "TPCIAnalogkarte", "TPCIDigitalkarte", "TCounter1", "TDAC416"};

void BM_KartenSchritt(benchmark::State& state)
{
    const char* klasse = karten[state.range(0)];
    state.SetLabel(klasse);
    platform::ScopedSimulatedPorts sim;
    HardwareDienste().PortZugang = &NT40Zugang();
    std::unique_ptr<TIOInterface> karte;
    for (const TTreiberZeile& z : PortTreiberKlassen())
        if (std::strcmp(z.Klasse, klasse) == 0)
            karte.reset(z.Erzeuge());
    karte->BasisAdresse = 0x300;
    karte->SetBasisAdresse();
    karte->SimStart();
    if (karte->PortIOGestoert) {
        state.SkipWithError("no access on the simulated space");
        return;
    }
    for (auto& port : karte->PortListe)
        port->SimGestartet = false; // waits return at once
    for (int i = 0; i < karte->OutputAnz; ++i)
        karte->setOutput(i, i % 2 ? 5.0L : 0.0L);
    const int vorher = sim.ports.ioCount();
    for (auto _ : state) {
        karte->MachEsJetzt();
        sim.ports.clearWriteLog();
    }
    state.counters["Zugriffe"] = benchmark::Counter(double(sim.ports.ioCount() - vorher) / double(state.iterations()));
    karte->SimStop();
    HardwareDienste().PortZugang = nullptr;
}
BENCHMARK(BM_KartenSchritt)->DenseRange(0, 10);

} // namespace
