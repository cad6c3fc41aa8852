// The encoder and FREQ modules: request build and reply decode with their pins, the step of a
// serial driver awaiting its reply, and one request/reply exchange over a pty.

#include "drivers/modules/pinnix.h"
#include "drivers/modules/quirbafreq.h"
#include "drivers/modules/rotix3.h"
#include "platform/clock.h"
#include "tests/support/lanboxfake.h"
#include "tests/support/serialkit.h"
#include "tests/support/vexomodul.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using serialkit::FakeDevice;
using serialkit::VexoModul;

// Edges, command choice and the 5-byte request, with one output changing every time.
void BM_Rotix3Anfrage(benchmark::State& state)
{
    TQUIRBA_Incr t;
    TPin& freq = *t.Kern.PortOutD->PinListe[6];
    freq.angeschlossen = true;
    int i = 0;
    const platform::PassTime pass; // pins take the pass's clock reading
    platform::passCounter();
    for (auto _ : state) {
        freq.SetStatus(++i & 0xFF);
        t.Kern.KantenErfassen();
        int32_t wert;
        const uint8_t befehl = t.Kern.BefehlWaehlen(wert);
        benchmark::DoNotOptimize(Rotix3Anfrage(befehl, wert));
    }
}
BENCHMARK(BM_Rotix3Anfrage);

void BM_Rotix3Antwort(benchmark::State& state)
{
    TQUIRBA_Incr t;
    VexoModul::Rotix3Stand s;
    s.zaehler = {-2, 7, 70000, -1, 2, 3};
    const QByteArray b = VexoModul::antwortBytes(s);
    TRotix3Antwort a;
    const platform::PassTime pass; // pins take the pass's clock reading
    platform::passCounter();
    for (auto _ : state) {
        Rotix3AntwortLesen(reinterpret_cast<const uint8_t*>(b.constData()), b.size(), a);
        t.Kern.Anwenden(a);
    }
}
BENCHMARK(BM_Rotix3Antwort);

// The request from the pins, generator pins included.
void BM_FreqAnfrage(benchmark::State& state)
{
    TQuirbaFreq t;
    TPin& cp1 = *t.Kern.Gen1Port->PinListe[2];
    int i = 0;
    const platform::PassTime pass; // pins take the pass's clock reading
    platform::passCounter();
    for (auto _ : state) {
        cp1.SetStatus(++i & 0xFF);
        benchmark::DoNotOptimize(t.Kern.AnfrageBauen(false).Bytes());
    }
}
BENCHMARK(BM_FreqAnfrage);

// The reply to the pins: frequency, period, rounding, analog and digital inputs.
void BM_FreqAntwort(benchmark::State& state)
{
    TQuirbaFreq t;
    VexoModul::FreqStand s;
    s.flanke1 = 72, s.rampe = 100, s.torzeit = 255, s.zaehlwert = 1234;
    s.adc = {1023, 512, 3, 4, 5, 6};
    const QByteArray b = VexoModul::antwortBytes(s);
    TResponse r;
    const platform::PassTime pass; // pins take the pass's clock reading
    platform::passCounter();
    for (auto _ : state) {
        FreqAntwortLesen(reinterpret_cast<const uint8_t*>(b.constData()), b.size(), r);
        t.Kern.Anwenden(r);
    }
}
BENCHMARK(BM_FreqAntwort);

// A serial driver whose module has not answered yet: its step in the pass.
template <class T>
void BM_WartendeAntwort(benchmark::State& state)
{
    serialkit::ComPortSandbox box;
    FakeDevice taub(box.attach(1));
    T t;
    t.setComIndex(1);
    t.SimStart();
    for (const uint64_t ende = platform::tickCount64() + 150; !t.Ausstehend() && platform::tickCount64() < ende;)
        t.MachEsJetzt();
    {
        const platform::PassTime pass;
        platform::passTickCount64();
        for (auto _ : state)
            t.MachEsJetzt();
    }
    state.counters["ausstehend"] = t.Ausstehend();
    t.SimStop();
}
BENCHMARK_TEMPLATE(BM_WartendeAntwort, TQUIRBA_Incr);
BENCHMARK_TEMPLATE(BM_WartendeAntwort, TQuirbaFreq);

// A network driver whose module stays silent: its step while the reply is awaited.
template <class T>
void BM_WartendeAntwortNetz(benchmark::State& state)
{
    serialkit::LanboxFake box;
    box.setSilent(true);
    T t;
    t.DeviceHost = box.address();
    t.DevicePort = box.port();
    t.SimStart();
    for (const uint64_t ende = platform::tickCount64() + 1000; !t.Requested && platform::tickCount64() < ende;)
        t.MachEsJetzt();
    {
        const platform::PassTime pass;
        platform::passTickCount64();
        for (auto _ : state)
            t.MachEsJetzt();
    }
    state.counters["ausstehend"] = t.Requested;
    t.SimStop();
}
BENCHMARK_TEMPLATE(BM_WartendeAntwortNetz, TQUIRBA_Rotix3_NET);
BENCHMARK_TEMPLATE(BM_WartendeAntwortNetz, TQuirbaFreqNet);

// One exchange over a pty, from the step that asks to the step that has applied the reply. The
// fake clock moves past the FREQ driver's 15 ms look interval at every step (and the give-up
// time is out of reach of those moves), so only the exchange is timed.
template <class T>
void BM_PtyAustausch(benchmark::State& state)
{
    serialkit::ComPortSandbox box;
    FakeDevice dev(box.attach(1));
    VexoModul modul(std::is_same_v<T, TQUIRBA_Incr> ? VexoModul::Rotix3 : VexoModul::Freq);
    modul.anPty(dev);
    platform::ScopedFakeClock uhr;
    T t;
    t.setComIndex(1);
    t.Frist.FristMs = UINT32_MAX;
    t.SimStart();
    uhr.clock.advanceMs(100);
    for (auto _ : state) {
        const auto anfang = std::chrono::steady_clock::now();
        do {
            uhr.clock.advanceMs(15);
            t.MachEsJetzt();
        } while (!t.Ausstehend());
        while (t.Ausstehend() && std::chrono::steady_clock::now() - anfang < std::chrono::seconds(1)) {
            uhr.clock.advanceMs(15);
            t.MachEsJetzt();
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang).count());
    }
    state.counters["verworfen"] = t.VerworfeneAntworten;
    state.counters["keine_antwort"] = t.KeineAntwort();
    t.SimStop();
}
BENCHMARK_TEMPLATE(BM_PtyAustausch, TQUIRBA_Incr)->UseManualTime()->Iterations(2000)->Repetitions(5)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PtyAustausch, TQuirbaFreq)->UseManualTime()->Iterations(2000)->Repetitions(5)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

} // namespace
