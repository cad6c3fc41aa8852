// The Universal Library function driver on a library that answers at once (daq/leer): an idle
// step between clock edges, a step that streams a running background scan, and the take-over of
// a scan of 100,000 samples into the lines of the sample list.

#include "drivers/daq/cbw32.h"
#include "drivers/daq/ulfunktion.h"
#include "hardware/hardwaredienste.h"
#include "platform/clock.h"
#include "platform/library.h"

#include <benchmark/benchmark.h>

namespace {

struct ULBank {
    ULBank(TULFunctionType typ)
    {
        HardwareDienste().Warnung = [](const QString&, const QString&) {};
        platform::setLibraryReporter([](const QString&) {});
        Cbw32Bibliothek().setPath(QStringLiteral(TESSEL_CBW_LEER));
        ul.FunctionPort->setFunctionType(typ);
        ul.SetConfig();
        ul.SimStart();
    }
    ~ULBank()
    {
        ul.SimStop();
        UnloadCbw32Library();
        HardwareDienste() = THardwareDienste{};
    }
    // The parameter pin with this short name.
    void setze(const char* kurz, long double v)
    {
        for (auto& p : ul.FunctionPort->PinListe)
            if (p->KurzName == QLatin1String(kurz))
                p->SetStatus(v);
    }
    void flanke()
    {
        TPin& clk = *ul.ControlPort->PinListe[TUL_ControlPort::Clk];
        clk.SetStatus(5.0L);
        ul.MachEsJetzt();
        clk.SetStatus(0.0L);
        ul.MachEsJetzt();
    }
    TULInterface ul;
};

// Between clock edges: the control port finds no edge.
void BM_ULSchrittOhneFlanke(benchmark::State& state)
{
    ULBank b(ftAIn);
    b.ul.MachEsJetzt();
    for (auto _ : state)
        b.ul.MachEsJetzt();
    if (!b.ul.Aktiv)
        state.SkipWithError("library not loaded");
}
BENCHMARK(BM_ULSchrittOhneFlanke);

// A background scan of 2 channels at 1000 sets per second, one millisecond per step: each step
// asks the board's status, takes its new samples and shows one set on "$D".
void BM_ULStreamSchritt(benchmark::State& state)
{
    platform::ScopedFakeClock uhr;
    ULBank b(ftAInScan);
    b.setze("chh", 1);
    b.setze("cnt", 100000);
    b.setze("rate", 1000);
    b.setze("gain", 1);
    b.setze("opt", cbw::Background);
    b.flanke();
    for (int i = 0; i < 50; ++i) { // past the catch-up and the ten sets of lag
        uhr.clock.advanceMs(1);
        b.ul.MachEsJetzt();
    }
    for (auto _ : state) {
        uhr.clock.advanceMs(1);
        b.ul.MachEsJetzt();
    }
    if (!b.ul.FunctionPort->ScanLaeuft() || b.ul.FunctionPort->DPin()->StringStatus.isEmpty())
        state.SkipWithError("no scan streamed");
}
BENCHMARK(BM_ULStreamSchritt);

// One trigger of a foreground scan of 100,000 samples on 2 channels: the buffer copied and
// converted into 50,000 lines with their time stamps.
void BM_ULScan100000(benchmark::State& state)
{
    ULBank b(ftAInScan);
    b.setze("chh", 1);
    b.setze("cnt", 100000);
    b.setze("rate", 1000);
    b.setze("gain", 1);
    for (auto _ : state)
        b.flanke();
    if (b.ul.FunctionPort->SampleDataList.size() != 50000)
        state.SkipWithError("scan did not fill the list");
}
BENCHMARK(BM_ULScan100000)->Unit(benchmark::kMillisecond);

} // namespace
