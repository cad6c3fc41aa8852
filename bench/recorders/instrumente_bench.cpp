// The oscilloscope and the logic analyser: the passes of both while they wait for a trigger, one
// sample of a slow sweep drawn into its band and shown, and the final repaint of a fast sweep.

#include "core/bauteil.h"
#include "panel/instrumentbauteile.h"
#include "panel/recorders/analyser.h"
#include "panel/recorders/fpinstrumente.h"
#include "panel/recorders/oszillograph.h"

#include <QApplication>
#include <QComboBox>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Drives every input of a component.
class InstrumentBenchQuelle : public TIOBauteil {
public:
    explicit InstrumentBenchQuelle(TIOBauteil& Ziel)
    {
        SetAusgangsAnz(int32_t(Ziel.E_Pin.size()));
        for (size_t i = 0; i < Ziel.E_Pin.size(); ++i) {
            TBauteilPin* a = A_Pin[i];
            a->VerbundeneAusgaenge = {a};
            Ziel.E_Pin[i]->ConnectedTo = a;
            a->Belegt = Ziel.E_Pin[i]->Belegt = true;
        }
    }
};

void BM_InstrumenteWartenAufTrigger(benchmark::State& state)
{
    TFP_Scope se;
    TBT_Scope sc;
    sc.SetFrontplattenPointer(&se);
    sc.ElementEinrichten(se);
    TFP_Analyser ae;
    TBT_Analyser an;
    an.SetFrontplattenPointer(&ae);
    an.ElementEinrichten(ae);
    InstrumentBenchQuelle qs(sc), qa(an);
    sc.Scope()->setTriggerIndex(2); // rising edge on A, which stays below the threshold
    sc.Scope()->TriggerSchwelle = 1;
    an.Analyser()->setTriggerIndex(2); // external trigger, which never moves
    sc.Reset();
    an.Reset();
    for (auto _ : state) {
        sc.Simuliere();
        an.Simuliere();
    }
    if (sc.Scope()->fAufnahme || an.Analyser()->fAufnahme)
        state.SkipWithError("a capture started");
    sc.SetFrontplattenPointer(nullptr);
    an.SetFrontplattenPointer(nullptr);
}
BENCHMARK(BM_InstrumenteWartenAufTrigger);

void BM_ScopeLangsamerSweepEinePunkt(benchmark::State& state)
{
    TOscillograph o;
    o.resize(470, 310);
    o.show();
    o.AngeschlossenA = true;
    QApplication::processEvents();
    o.ZeichneKanaele();
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        o.Add(i, 0, 4 * std::sin(i * 0.1), true);
        QApplication::processEvents(); // the band's repaint
        i = (i + 1) % 100;
    }
}
BENCHMARK(BM_ScopeLangsamerSweepEinePunkt)->Unit(benchmark::kMicrosecond);

void BM_ScopeSchnellerSweepSchlussbild(benchmark::State& state)
{
    TOscillograph o;
    o.resize(470, 310);
    o.show();
    o.AngeschlossenA = o.AngeschlossenB = true;
    for (int j = 0; j <= 100; ++j) {
        o.Add(j, 0, 4 * std::sin(j * 0.2), false);
        o.Add(j, 1, 3 * std::cos(j * 0.3), false);
    }
    QApplication::processEvents();
    for (auto _ : state) {
        o.ZeichneKanaele();
        o.PB_Display->repaint();
    }
}
BENCHMARK(BM_ScopeSchnellerSweepSchlussbild)->Unit(benchmark::kMicrosecond);

} // namespace
