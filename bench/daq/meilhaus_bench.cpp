// An ME-4600 with 32 inputs per pass against a card library that answers at once, and the same
// library calls made bare: the difference is what the driver itself costs the pass. And an
// ME-4600 whose output write fails: its inputs' reads a second against a healthy card's.

#include "drivers/daq/me4600.h"
#include "platform/clock.h"
#include "platform/vendorlib.h"
#include "tests/support/standin.h"

#include "benchanwendung.h"

#include <benchmark/benchmark.h>

namespace {

bool meBenchBereit()
{
    BenchAnwendung<QCoreApplication>("tessel_bench_daq");
    MeBibliothek(meME4000).setPath(QStringLiteral(TESSEL_STANDIN_MEILHAUS_STILL));
    return LoadMeLibrary(meME4000);
}

void Me4600Step32Inputs(benchmark::State& state)
{
    if (!meBenchBereit()) {
        state.SkipWithError("stand-in not loaded");
        return;
    }
    TME4600 t;
    t.setNumADChannels(32);
    for (size_t k = 0; k < 32; ++k)
        t.AInPort().PinListe[k]->Polarity = k % 2 ? ppBipolar : ppUnipolar;
    t.SimStart();
    t.MachEsJetzt(); // the outputs are written once; later passes only read
    for (auto _ : state) {
        const platform::PassTime pass;
        t.MachEsJetzt();
    }
    t.SimStop();
    benchmark::DoNotOptimize(t.AInPort().PinListe[31]->fStatus);
}
BENCHMARK(Me4600Step32Inputs);

// The library's share of the step above: the same 68 calls, nothing done with their answers.
void Me4600LibraryCallsOnly(benchmark::State& state)
{
    if (!meBenchBereit()) {
        state.SkipWithError("stand-in not loaded");
        return;
    }
    auto single = MeEintrag<mekarte::AISingle>(meME4000, me4000AISingle);
    auto zuVolt = MeEintrag<mekarte::AIDigitToVolt>(meME4000, me4000AIDigitToVolt);
    auto getByte = MeEintrag<mekarte::PortByteLesen>(meME4000, me4000DIOGetByte);
    for (auto _ : state) {
        for (int32_t k = 0; k < 32; ++k) {
            uint16_t digit = 0;
            double volt = 0;
            benchmark::DoNotOptimize(
                single(0, k, mekarte::Bipolar10V, mekarte::SingleEnded, mekarte::AITriggerSoftware, 0, 0, &digit));
            benchmark::DoNotOptimize(zuVolt(digit, mekarte::Bipolar10V, &volt));
            benchmark::DoNotOptimize(volt);
        }
        for (int32_t p = 0; p < 4; ++p) {
            uint8_t b = 0;
            benchmark::DoNotOptimize(getByte(0, p, &b));
            benchmark::DoNotOptimize(b);
        }
    }
}
BENCHMARK(Me4600LibraryCallsOnly);

// Four inputs and four outputs that change in every step, stepped through the frame as a run
// steps a driver, on the tests' card stand-in (which records every call). Arg 1: the library
// refuses every output write. The failing write rests the output port; the inputs are read in
// every step as on a healthy card ("Lesungen": me4000AISingle calls a second; the stand-in's
// record and its clearing cost both variants the same).
void Me4600InputsWhileItsOutputFails(benchmark::State& state)
{
    BenchAnwendung<QCoreApplication>("tessel_bench_daq");
    MeBibliothek(meME4000).unload();
    MeBibliothek(meME4000).setPath(QStringLiteral(TESSEL_STANDIN_MEILHAUS));
    standin::hub().reset();
    if (!LoadMeLibrary(meME4000)) {
        state.SkipWithError("stand-in not loaded");
        return;
    }
    const bool fehlt = state.range(0) != 0;
    if (fehlt)
        standin::hub().setResult(QStringLiteral("me4000AOSingle"), 1);
    int64_t lesungen = 0, schreiben = 0;
    {
        TME4600 t;
        for (int i = 0; i < t.OutputAnz; ++i)
            t.setOutputAngeschlossen(i, true);
        t.SimStart();
        int s = 0;
        for (auto _ : state) {
            for (int i = 0; i < 4; ++i)
                t.setOutput(i, s % 2 ? 5.0L : -5.0L);
            {
                const TIOInterface::TSchritt schritt(t);
                if (schritt)
                    t.MachEsJetzt();
            }
            lesungen += standin::hub().callsOf(QStringLiteral("me4000AISingle")).size();
            schreiben += standin::hub().callsOf(QStringLiteral("me4000AOSingle")).size();
            standin::hub().clearCalls();
            ++s;
        }
        t.SimStop();
    }
    state.counters["Lesungen"] = benchmark::Counter(double(lesungen), benchmark::Counter::kIsRate);
    state.counters["Schreiben"] = benchmark::Counter(double(schreiben), benchmark::Counter::kIsRate);
    standin::hub().reset();
    MeBibliothek(meME4000).unload();
    MeBibliothek(meME4000).setPath(QString());
}
BENCHMARK(Me4600InputsWhileItsOutputFails)->Arg(0)->Arg(1)->UseRealTime()->MinTime(1.0);

} // namespace

