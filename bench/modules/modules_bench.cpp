// The maker's modules: their drivers in the pass against the loopback UDP fake module. What a
// driver costs while its reply is awaited, a whole request/reply through loopback, and the pass
// rate with ten drivers whose modules never answer against the same pass without them.

#include "drivers/modules/pinnix.h"
#include "platform/clock.h"
#include "tests/support/lanboxfake.h"
#include "tests/support/serialkit.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace {

void modulBenchApp() { serialkit::ensureApplication(); }

std::unique_ptr<TQUIRBA_Pinnix_NET> modulTreiber(const serialkit::LanboxFake& box, int32_t delay)
{
    auto d = std::make_unique<TQUIRBA_Pinnix_NET>();
    d->DeviceHost = box.address();
    d->DevicePort = box.port();
    d->RequestDelay = delay;
    d->SimStart();
    return d;
}

QByteArray modulAntwort(int laenge) { return QByteArray(laenge, '\0'); }

// One pass of a driver whose request is out and whose reply has not come.
void BM_PinnixWartetAufAntwort(benchmark::State& state)
{
    modulBenchApp();
    serialkit::LanboxFake box;
    box.setSilent(true);
    auto d = modulTreiber(box, 0);
    d->AntwortFrist = 1u << 30; // the wait never ends within the run
    {
        platform::PassTime p;
        d->MachEsJetzt();
    }
    if (!d->Requested) {
        state.SkipWithError("no request out");
        return;
    }
    for (auto _ : state) {
        platform::PassTime p;
        d->MachEsJetzt();
    }
    d->SimStop();
}
BENCHMARK(BM_PinnixWartetAufAntwort);

// Request to reply through loopback: the request pass, then passes (with the event queue, which
// carries the socket's signal) until the reply was taken. The median is the counter.
void BM_PinnixAnfrageAntwort(benchmark::State& state)
{
    modulBenchApp();
    serialkit::LanboxFake box;
    box.setDevice([](const QByteArray&, int laenge) { return modulAntwort(laenge); });
    auto d = modulTreiber(box, 0);
    std::vector<double> zeiten;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        do {
            QCoreApplication::processEvents();
            platform::PassTime p;
            d->MachEsJetzt();
        } while (d->Requested);
        zeiten.push_back(double(t.nsecsElapsed()) / 1000.0);
        if (d->Stumm()) {
            state.SkipWithError("no reply");
            break;
        }
    }
    if (!zeiten.empty()) {
        std::nth_element(zeiten.begin(), zeiten.begin() + long(zeiten.size() / 2), zeiten.end());
        state.counters["median_us"] = zeiten[zeiten.size() / 2];
    }
    d->SimStop();
}
BENCHMARK(BM_PinnixAnfrageAntwort)->UseRealTime();

// A pass as the fast run makes it: the event queue every 17th pass, the drivers' steps, and a
// share of circuit work (200 pins written and read). Argument: drivers on silent modules.
void BM_PassMitStummenModulen(benchmark::State& state)
{
    modulBenchApp();
    serialkit::LanboxFake box;
    box.setSilent(true);
    std::vector<std::unique_ptr<TQUIRBA_Pinnix_NET>> treiber;
    for (int i = 0; i < state.range(0); ++i)
        treiber.push_back(modulTreiber(box, 200));
    std::vector<std::unique_ptr<TPin>> pins;
    for (int i = 0; i < 200; ++i)
        pins.push_back(std::make_unique<TPin>());
    long double summe = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        if (passes % 17 == 0)
            QCoreApplication::processEvents();
        platform::PassTime p;
        for (auto& d : treiber)
            d->MachEsJetzt();
        for (size_t i = 0; i < pins.size(); ++i) {
            pins[i]->SetStatus(summe + (long double)i);
            summe += pins[i]->GetStatus() * 1e-9L;
        }
        ++passes;
    }
    benchmark::DoNotOptimize(summe);
    state.counters["passes/s"] = benchmark::Counter(double(passes), benchmark::Counter::kIsRate);
    for (auto& d : treiber)
        d->SimStop();
}
BENCHMARK(BM_PassMitStummenModulen)->Arg(0)->Arg(10)->MinTime(1.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
