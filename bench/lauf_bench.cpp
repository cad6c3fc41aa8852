// The bare pass rate of a run with no window: a project (a clock driving a four-bit counter on
// the main circuit and again inside a macro) saved, loaded into a project object and run by a
// run object, the clock pass between passes as the 50 ms tick would make it. Items are passes.

#include "components/analog/analogregister.h"
#include "components/logic/logikregister.h"
#include "components/logic/takt.h"
#include "components/logic/zaehler.h"
#include "core/klassenregister.h"
#include "core/lauf.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "core/segment.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void laufBenchZaehler(TPlatine& P)
{
    auto* takt = new TBTTaktgeber;
    takt->verschieben(QPoint(400, 400) - takt->Pos);
    P.BauteilAufnehmen(takt);
    auto* z = new TBTZaehler("TBTCNT4");
    z->verschieben(QPoint(2000, 400) - z->Pos);
    P.BauteilAufnehmen(z);
    const QPoint a = takt->A_Pin[0]->Pos;
    const QPoint e = z->E_Pin[TBTZaehler::E_CK]->Pos;
    for (auto [von, bis] : {std::pair{a, QPoint(a.x(), e.y())}, std::pair{QPoint(a.x(), e.y()), e}}) {
        auto* s = new TSegment;
        s->Start = von;
        s->Stop = bis;
        P.BauteilAufnehmen(s);
    }
}

void BM_ReinePaesseOhneFenster(benchmark::State& state)
{
    RegisterKernKlassen();
    RegisterLogikBauteile();
    RegisterAnalogBauteile();
    QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("Zaehler.prj"));
    {
        TProjekt quelle;
        laufBenchZaehler(quelle.Haupt());
        auto* m = new TMakro;
        laufBenchZaehler(quelle.MakroSchaltungAnlegen(*m, quelle.Haupt()));
        MakroPinsAbgleichen(*m, m->Schaltung->BauteilListe);
        quelle.Haupt().BauteilAufnehmen(m);
        quelle.Speichern(datei);
    }
    TProjekt p;
    if (!p.Laden(datei)) {
        state.SkipWithError("project not loaded");
        return;
    }
    TStilleUhr uhr;
    TLauf lauf(p, uhr);
    lauf.SetSchnell(false);
    if (!lauf.Vorbereiten()) {
        state.SkipWithError("not prepared");
        return;
    }
    lauf.Starten(datei);
    TPlatine& h = p.Haupt();
    int64_t paesse = 0;
    for (auto _ : state) {
        h.Simuliere();
        // About one clock pass per 50 ms at a few hundred thousand passes a second.
        if (++paesse % 16384 == 0)
            lauf.UhrTakt();
    }
    lauf.Stoppen(ordner.filePath(QStringLiteral("Standby.prj")));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReinePaesseOhneFenster);

} // namespace
