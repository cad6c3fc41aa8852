// The quick search: collecting the names of every palette page at the first showing (pages built
// from the component tables, and the same pages read from library files), and filtering 1,000
// names on a keystroke, alone and with the result list refilled.

#include "benchanwendung.h"

#include "app/form1.h"
#include "app/schnellsuche.h"
#include "base/publics.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"
#include "panel/frontplatte.h"
#include "platform/winpath.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A main window in a program folder of its own: every class registered, the page table filled.
struct SsBenchFenster {
    SsBenchFenster()
    {
        BenchAnwendung<QApplication>("tessel_bench_app");
        platform::setProgramDirOverride(ordner.path());
        platform::setSettingsBaseDirOverride(ordner.path());
        ProgrammPfad = EinstellungsPfad = ordner.path() + QLatin1Char('/');
        form = std::make_unique<TForm1>(TStartParameter{false, {}, false});
        frontplatte = std::make_unique<TFrontplatte>();
    }
    ~SsBenchFenster()
    {
        form.reset();
        frontplatte.reset();
        platform::setProgramDirOverride(QString());
        platform::setSettingsBaseDirOverride(QString());
    }
    // Every page the families offer written as a library file into the library folder.
    void SeitenAlsDateien()
    {
        QDir().mkpath(form->BiboVerz);
        for (const TBiboSeite& s : BiboSeiten()) {
            QFile d(platform::resolveWinPath(form->BiboVerz, s.Datei));
            if (!d.open(QIODevice::WriteOnly))
                continue;
            TWriter w(d, 2000);
            WriteFileHeader(w, form->DateiKennung, false);
            w.WriteInteger(int32_t(s.Klassen.size()));
            for (const QString& k : s.Klassen) {
                std::unique_ptr<TBauteil> b = ErzeugeBauteil(k);
                const QString name = BauteilKlassen().RegisteredName(k);
                w.WriteString(name.isEmpty() ? b->KlassenName() : name);
                b->WriteToStream(w);
            }
            w.FlushBuffer();
        }
    }
    QTemporaryDir ordner;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TFrontplatte> frontplatte;
};

void ssBenchSammeln(benchmark::State& state, bool Dateien)
{
    SsBenchFenster f;
    if (Dateien)
        f.SeitenAlsDateien();
    for (auto _ : state) {
        f.form->SammleBauteilNamen();
        benchmark::DoNotOptimize(f.form->AlleBauteilNamen.size());
    }
    state.counters["names"] = double(f.form->AlleBauteilNamen.size());
}

void BM_SammleBauteilNamenAusTabellen(benchmark::State& state) { ssBenchSammeln(state, false); }
BENCHMARK(BM_SammleBauteilNamenAusTabellen)->Unit(benchmark::kMillisecond);

void BM_SammleBauteilNamenAusDateien(benchmark::State& state) { ssBenchSammeln(state, true); }
BENCHMARK(BM_SammleBauteilNamenAusDateien)->Unit(benchmark::kMillisecond);

// 1,000 names of the kind the palette holds.
QStringList ssBenchNamen()
{
    const char* const stamm[] = {"Zähler", "Schieberegister", "AND-Gatter", "D-Flipflop", "Multiplexer",
                                 "Analogeingang", "Relaiskarte", "Modbus Register", "Sieben-Segment", "Taktgeber"};
    QStringList n;
    for (int i = 0; i < 1000; ++i)
        n << QStringLiteral("%1 %2 Bit Nr. %3").arg(QString::fromUtf8(stamm[i % 10])).arg(4 << (i % 4)).arg(i);
    return n;
}

// Range 0: the text typed so far (empty: every name listed).
const char* const ssBenchTexte[] = {"", "z", "zähler 16", "REGISTER bit 8"};

void BM_FiltereTausendNamen(benchmark::State& state)
{
    const QStringList namen = ssBenchNamen();
    const QString text = QString::fromUtf8(ssBenchTexte[state.range(0)]);
    qsizetype treffer = 0;
    for (auto _ : state) {
        treffer = FiltereBauteilNamen(namen, text).size();
        benchmark::DoNotOptimize(treffer);
    }
    state.counters["hits"] = double(treffer);
}
BENCHMARK(BM_FiltereTausendNamen)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// What a keystroke costs in the window: the filter and the result list emptied and refilled.
void BM_TastendruckMitErgebnisliste(benchmark::State& state)
{
    BenchAnwendung<QApplication>("tessel_bench_app");
    const QStringList namen = ssBenchNamen();
    const QString text = QString::fromUtf8(ssBenchTexte[state.range(0)]);
    QListWidget liste;
    liste.resize(170, 300);
    liste.show();
    for (auto _ : state) {
        liste.clear();
        liste.addItems(FiltereBauteilNamen(namen, text));
        benchmark::DoNotOptimize(liste.count());
    }
}
BENCHMARK(BM_TastendruckMitErgebnisliste)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace
