// The CH341 modules in the pass, on the tests' CH341 stand-in (quiet: it records nothing):
// idle drivers (outputs unchanged, an input module whose request delay has not passed), one
// analogue scan step, and the stand-in's I2C call alone, the part of a scan step that is not ours.

#include "drivers/modules/quirbach341.h"
#include "platform/clock.h"
#include "tests/support/standin.h"

#include <benchmark/benchmark.h>

namespace {

// The stand-in bound and quiet for the benchmark's life.
struct QuirbaStandin {
    QuirbaStandin()
    {
        standin::hub().reset();
        standin::hub().setQuiet(true);
        Ch341Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_CH341));
    }
    ~QuirbaStandin()
    {
        standin::hub().setQuiet(false);
        Ch341Bibliothek().setPath(QString());
    }
};

template <class T>
void QuirbaIdle(benchmark::State& state, T& t)
{
    t.SimStart();
    if (!t.ModulOffen()) {
        state.SkipWithError("the stand-in did not open");
        return;
    }
    t.MachEsJetzt(); // the first step sends; the rest find nothing changed
    {
        platform::PassTime pass;
        for (auto _ : state)
            t.MachEsJetzt();
    }
    t.SimStop();
}

void QuirbaDacIdle(benchmark::State& state)
{
    QuirbaStandin s;
    TQUIRBA_DAC t;
    t.setOutput(0, 1.0L);
    QuirbaIdle(state, t);
}
BENCHMARK(QuirbaDacIdle);

void QuirbaLumboIdle(benchmark::State& state)
{
    QuirbaStandin s;
    const bool schnell = SimSchnell;
    SimSchnell = true;
    platform::ScopedFakeClock uhr;
    TQUIRBA_Lumbo t;
    t.DisableProcessMessages = true;
    t.OnSleeping = [&uhr] { uhr.clock.advanceMs(1); };
    t.setOutput(2, 5.0L);
    QuirbaIdle(state, t);
    SimSchnell = schnell;
}
BENCHMARK(QuirbaLumboIdle);

void QuirbaAdcNotDue(benchmark::State& state)
{
    QuirbaStandin s;
    TQUIRBA_ADC t;
    t.RequestDelay = 1000;
    QuirbaIdle(state, t);
}
BENCHMARK(QuirbaAdcNotDue);

void QuirbaAdcScanStep(benchmark::State& state)
{
    QuirbaStandin s;
    TQUIRBA_ADC t;
    t.SimStart();
    {
        platform::PassTime pass;
        for (auto _ : state)
            t.MachEsJetzt();
    }
    t.SimStop();
}
BENCHMARK(QuirbaAdcScanStep);

// The I2C entry of the stand-in alone (the hub's lookup of its result and data).
void QuirbaStandinI2C(benchmark::State& state)
{
    QuirbaStandin s;
    LoadCh341Library();
    auto i2c = Ch341Entry<ch341::StreamI2C>(ch341StreamI2C);
    uint8_t senden[2] = {0x10, 0x80};
    uint8_t lesen[2] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(i2c(0, 2, senden, 2, lesen));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(QuirbaStandinI2C);

} // namespace
