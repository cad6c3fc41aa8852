// The bill of materials and the print preview of a large circuit: 10,000 components and 100
// macros, against every palette page the component families offer.

#include "benchanwendung.h"
#include "app/schaltungsdruck.h"
#include "app/stueckliste.h"
#include "components/logic/logikregister.h"
#include "core/bauteil.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/platine.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds one large circuit the first time a benchmark asks for it, then times two uses of it: the
// bill of materials with and without macros, and the print preview at two zoom settings. Both
// benchmarks share that circuit through stkBenchDaten, so the building stays outside their timed
// loops. The application object has to exist before the first component is made, which is why the
// circuit's constructor calls this function first.
void stkBenchApp()
{
    BenchAnwendung<QApplication>("tessel_bench_app");
}

// Schaltung holds the address of a board that the caller keeps, so that board has to outlive the
// macro's use of it.
class StkBenchMakro : public TMakro {
public:
    StkBenchMakro(TPlatine& innen, const QString& name)
    {
        Schaltung = &innen;
        Name = name;
    }
};

struct StkBenchSchaltung {
    StkBenchSchaltung()
    {
        stkBenchApp();
        RegisterKernKlassen();
        RegisterLogikBauteile();
        const QStringList klassen{QStringLiteral("TBTAnd"), QStringLiteral("TBTOr"), QStringLiteral("TBTCNT4"),
                                  QStringLiteral("TBTStrCopy"), QStringLiteral("TBTNand")};
        for (int i = 0; i < 10'000; ++i) {
            // The five class names repeat in turn, so i % 5 == 0 picks out the TBTAnd parts, whose
            // input counts run from 2 to 8: i = 5 gives 2 + 5 = 7.
            auto* b = dynamic_cast<TIOBauteil*>(BauteilKlassen().Create(klassen[i % klassen.size()]));
            if (i % 5 == 0)
                b->SetEingangsAnz(2 + i % 7);
            // Subtracting Pos turns the grid target into an offset. Part 250 lands in column 50,
            // row 2, at (9700, 580); the last row is at 19010, above the macros at 19500.
            b->verschieben(QPoint(200 + (i % 100) * 190, 200 + (i / 100) * 190) - b->Pos);
            haupt.BauteilAufnehmen(b);
        }
        for (int m = 0; m < 100; ++m) {
            innen.push_back(std::make_unique<TPlatine>());
            for (int k = 0; k < 5; ++k)
                innen.back()->BauteilAufnehmen(BauteilKlassen().Create(klassen[size_t(k)]));
            // The m % 20 gives twenty names with five macros each: Makro0 belongs to m = 0, 20,
            // 40, 60 and 80.
            auto* mk = new StkBenchMakro(*innen.back(), QStringLiteral("Makro%1").arg(m % 20));
            mk->verschieben(QPoint(300 + m * 190, 19'500) - mk->Pos);
            haupt.BauteilAufnehmen(mk);
        }
        for (const TBiboSeite& s : BiboSeiten()) {
            TStuecklistenSeite seite{s.Datei, {}};
            for (const QString& k : s.Klassen)
                if (TBauteil* b = BauteilKlassen().Create(k)) {
                    // palette owns the component, while the page keeps a bare pointer to it. A
                    // class that Create cannot make is skipped, but its page stays in the list.
                    palette.emplace_back(b);
                    seite.Bauteile.push_back(b);
                }
            seiten.push_back(std::move(seite));
        }
    }
    ~StkBenchSchaltung()
    {
        // This runs before the members are destroyed, so afterwards no listed macro still points
        // at an inner board.
        for (TBauteil* b : haupt.BauteilListe)
            b->Schaltung = &haupt;
    }
    // Members are destroyed in reverse order, so the inner boards outlive haupt.
    std::vector<std::unique_ptr<TPlatine>> innen;
    TPlatine haupt;
    std::vector<std::unique_ptr<TBauteil>> palette;
    std::vector<TStuecklistenSeite> seiten;
};

StkBenchSchaltung& stkBenchDaten()
{
    static StkBenchSchaltung d;
    return d;
}

void BM_StuecklisteGrosseSchaltung(benchmark::State& state)
{
    StkBenchSchaltung& d = stkBenchDaten();
    TStuecklistenOptionen o;
    o.Gruppen = true;
    o.Makros = state.range(0) != 0;
    size_t zeilen = 0;
    for (auto _ : state) {
        const QStringList z = Stueckliste(d.haupt, d.seiten, o);
        zeilen = size_t(z.size());
        benchmark::DoNotOptimize(zeilen);
    }
    state.counters["Zeilen"] = double(zeilen);
    state.counters["Seiten"] = double(d.seiten.size());
}
BENCHMARK(BM_StuecklisteGrosseSchaltung)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DruckvorschauGrosseSchaltung(benchmark::State& state)
{
    StkBenchSchaltung& d = stkBenchDaten();
    d.haupt.PrintZoom = SchaltungsDruckZoom(int32_t(state.range(0)));
    QImage bild(QSize(420, 594), QImage::Format_RGB32);
    for (auto _ : state) {
        // The painter ends with each pass, since Qt allows one active painter per image; its start
        // and end are part of the measured time.
        QPainter p(&bild);
        QPoint versatz;
        ZeichneSchaltungFuerDruck(p, d.haupt, bild.size(), SchaltungsBlattPixel(d.haupt), true, true, false, versatz);
    }
}
BENCHMARK(BM_DruckvorschauGrosseSchaltung)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
