// The character and table displays under a fast run: a table at its row cap taking rows of eight
// formatted channels, the ASCII display taking characters from the pass, and a hundred
// seven-segment displays changing their pattern every pass while the panel paints at display
// rate.

#include "benchanwendung.h"
#include "base/publics.h"
#include "base/translate.h"
#include "core/bauteil.h"
#include "panel/anzeigebauteile.h"
#include "panel/bedienbauteil.h"
#include "panel/design.h"
#include "panel/elements/hexdisplay.h"
#include "panel/elements/lcddisplay.h"
#include "panel/elements/tabelle.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void anzBenchApp()
{
    if (BenchAnwendung<QApplication>("tessel_bench_panel"))
        InitTranslations();
    static bool registriert = false;
    if (!registriert) {
        registriert = true;
        RegisterDesignKlasse();
        RegisterAnzeigeBauteile();
    }
}

// Outputs the bench sets directly, as the pins of a driving circuit.
class AnzBenchQuelle : public TIOBauteil {
public:
    explicit AnzBenchQuelle(int32_t n) { SetAusgangsAnz(n); }
    void Wert(int32_t i, long double x) { SetExtended(i, x); }
    void Pegel(int32_t i, bool b) { SetBoolean(i, b); }
    void Verbinde(int32_t aus, TIOBauteil& nach, int32_t ein)
    {
        TBauteilPin* a = A_Pin.at(size_t(aus));
        TBauteilPin* e = nach.E_Pin.at(size_t(ein));
        if (a->VerbundeneAusgaenge.empty())
            a->VerbundeneAusgaenge = {a};
        e->ConnectedTo = a;
        a->Belegt = e->Belegt = true;
    }
};

struct AnzBenchTabelle {
    AnzBenchTabelle() : quelle(10)
    {
        flaeche.resize(400, 300);
        flaeche.show();
        tab.setPRIndex(1);
        FrontElementEinrichten(tab, flaeche);
        flaeche.SetEditing(false);
        tab.SetEingangsAnz(10);
        tab.Tabelle()->SetKanal(8);
        for (int i = 0; i < 10; ++i)
            quelle.Verbinde(i, tab, i);
        quelle.Pegel(9, true); // "/RST" high
        tab.Reset();
        for (int i = 0; i < TBTTabelle::MaxZeilen; ++i)
            tab.OnAdd();
    }
    TDesign flaeche;
    TBTTabelle tab;
    AnzBenchQuelle quelle;
};

// One row of eight changing channels with time and date, the table at its cap.
void BM_TabelleZeileAmDeckel(benchmark::State& state)
{
    anzBenchApp();
    AnzBenchTabelle b;
    long double x = 0;
    for (auto _ : state) {
        for (int k = 0; k < 8; ++k)
            b.quelle.Wert(k, x + k * 0.37L);
        x += 1.25L;
        b.tab.OnAdd();
    }
    if (b.tab.Tabelle()->Tab->RowCount() != TBTTabelle::MaxZeilen)
        state.SkipWithError("the cap did not hold");
    QCoreApplication::processEvents();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TabelleZeileAmDeckel)->Unit(benchmark::kMicrosecond);

// Passes of the table component with a falling "|Add" every ten passes; the view follows at
// display rate (events every 4000 passes, 25 times a second at 100,000 passes a second).
void BM_TabellePaesse(benchmark::State& state)
{
    anzBenchApp();
    AnzBenchTabelle b;
    int64_t paesse = 0;
    long double x = 0;
    for (auto _ : state) {
        for (int p = 0; p < 10; ++p) {
            b.quelle.Pegel(8, p < 5);
            if (p == 0) {
                for (int k = 0; k < 8; ++k)
                    b.quelle.Wert(k, x + k);
                x += 0.5L;
            }
            b.tab.Simuliere();
            if (++paesse % 4000 == 0)
                QCoreApplication::processEvents();
        }
    }
    state.counters["passes_per_s"] = benchmark::Counter(double(paesse), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TabellePaesse)->Unit(benchmark::kMicrosecond);

// 100,000 characters, a line break after every 80, handed to the text at display rate.
void BM_AsciiZeichen(benchmark::State& state)
{
    anzBenchApp();
    TASCII_Display a;
    a.resize(400, 300);
    a.show();
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            a.WriteChar(i % 81 == 80 ? 13 : uint8_t('A' + i % 26));
            if (i % 4000 == 3999)
                QCoreApplication::processEvents();
        }
        a.Uebernehmen();
    }
    if (a.Zeilen().size() != TASCII_Display::MaxZeilen)
        state.SkipWithError("the text does not hold 500 lines");
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_AsciiZeichen)->Unit(benchmark::kMillisecond);

// 100 seven-segment displays, all changing pattern every pass; the panel paints at display rate
// (events every 1000 passes).
void BM_SiebenSegmentPass(benchmark::State& state)
{
    anzBenchApp();
    TDesign flaeche;
    flaeche.resize(1000, 700);
    flaeche.show();
    AnzBenchQuelle quelle(7);
    std::vector<std::unique_ptr<TBT7Segment>> anzeigen;
    for (int i = 0; i < 100; ++i) {
        auto b = std::make_unique<TBT7Segment>();
        b->setPRIndex(i + 1);
        FrontElementEinrichten(*b, flaeche);
        if (auto* el = b->Anzeige())
            el->SetBounds(10 + (i % 20) * 48, 10 + (i / 20) * 90, 40, 80);
        for (int k = 0; k < 7; ++k)
            quelle.Verbinde(k, *b, k);
        b->Reset();
        anzeigen.push_back(std::move(b));
    }
    flaeche.SetEditing(false);
    QCoreApplication::processEvents();
    uint32_t muster = 0;
    int64_t paesse = 0;
    for (auto _ : state) {
        ++muster;
        for (int k = 0; k < 7; ++k)
            quelle.Pegel(k, (muster >> k) & 1);
        for (auto& b : anzeigen)
            b->Simuliere();
        if (++paesse % 1000 == 0)
            QCoreApplication::processEvents();
    }
    uint32_t gebaut = 0;
    for (auto& b : anzeigen)
        gebaut += b->Anzeige()->Segment->Aufgebaut;
    state.counters["time_per_display"] =
        benchmark::Counter(double(state.iterations()) * 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pictures_built"] = gebaut;
    for (auto& b : anzeigen)
        FrontElementEntfernen(*b);
}
BENCHMARK(BM_SiebenSegmentPass)->Unit(benchmark::kMicrosecond);

} // namespace
