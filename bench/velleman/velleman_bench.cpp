// What an idle Velleman driver costs the pass: the K8000 between its polls (every 500 ms), and
// each board inactive for the run (no port access, no library). The steps run inside one pass
// whose clock reading is taken: a circuit reads the clock once per pass for all its components.

#include "drivers/serial/portio.h"
#include "drivers/serial/ports/k8000.h"
#include "drivers/usb/velleman.h"
#include "platform/clock.h"
#include "platform/library.h"
#include "platform/portaccess.h"
#include "platform/vendorlib.h"

#include <benchmark/benchmark.h>

namespace {

void schritte(benchmark::State& state, TIOInterface& treiber)
{
    const platform::PassTime pass;
    platform::passTickCount64();
    for (auto _ : state)
        treiber.MachEsJetzt();
}

// Warnings go nowhere; the port space is simulated.
struct Umgebung {
    Umgebung()
    {
        HardwareDienste().PortZugang = &NT40Zugang();
        HardwareDienste().Warnung = [](const QString&, const QString&) {};
        platform::setLibraryReporter([](const QString&) {});
        TVicPortLibName = QStringLiteral("/nonexistent/libTVicPort.so");
        KlibDrvLibName = QStringLiteral("/nonexistent/libKlibDrv.so");
    }
    ~Umgebung()
    {
        ResetPortIOState();
        HardwareDienste() = THardwareDienste{};
    }
    platform::ScopedSimulatedPorts sim;
};

void BM_K8000BetweenPolls(benchmark::State& state)
{
    Umgebung u;
    K8dBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_K8D));
    TK8000 k;
    k.SimStart();
    if (!k.Aktiv())
        state.SkipWithError("not started");
    schritte(state, k);
    k.SimStop();
}
BENCHMARK(BM_K8000BetweenPolls);

void BM_K8000NoPortAccess(benchmark::State& state)
{
    Umgebung u;
    u.sim.ports.setActivateError(1);
    TK8000N k;
    k.SimStart();
    schritte(state, k);
    k.SimStop();
}
BENCHMARK(BM_K8000NoPortAccess);

template <class Board>
void BM_UsbNoLibrary(benchmark::State& state)
{
    Umgebung u;
    Board b;
    b.Bibliothek().setPath(QStringLiteral("/nonexistent/lib.so"));
    b.SimStart();
    schritte(state, b);
    b.SimStop();
}
BENCHMARK(BM_UsbNoLibrary<TK8055>);
BENCHMARK(BM_UsbNoLibrary<TK8061>);

} // namespace

// The stand-in library reports its calls here; the benchmark does not look at them.
extern "C" {
void standin_record(const char*) {}
long long standin_result(const char*, long long fallback) { return fallback; }
size_t standin_data(const char*, void*, size_t) { return 0; }
}

BENCHMARK_MAIN();
