// The fast loop with the main window open against the bare passes of the same project: the
// example project run with no main window (a project and a run object, the front panel hidden)
// and, in turns with that, loaded by the main window and run by its fast loop, also while a
// modal dialog is open over it.

#include "benchanwendung.h"
#include "reinepaesse.h"

#include "app/form1.h"
#include "base/publics.h"
#include "base/translate.h"
#include "components/analog/analogregister.h"
#include "components/logic/logikregister.h"
#include "core/klassenregister.h"
#include "core/lauf.h"
#include "core/platine.h"
#include "panel/frontplatte.h"
#include "panel/ledbauteile.h"
#include "panel/recorders/fpgraf.h"
#include "panel/schreiberbauteile.h"
#include "platform/clock.h"
#include "platform/winpath.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

void laufBenchApp()
{
    BenchAnwendung<QApplication>("tessel_bench_app");
}

// A program folder of its own with the example in it.
struct LaufBenchOrdner {
    LaufBenchOrdner()
    {
        laufBenchApp();
        platform::setProgramDirOverride(ordner.path());
        platform::setSettingsBaseDirOverride(ordner.path());
        ProgrammPfad = EinstellungsPfad = ordner.path() + QLatin1Char('/');
        QFile::copy(QStringLiteral(TESSEL_SOURCE_DIR "/examples/zaehler.prj"), datei);
        QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner);
    }
    ~LaufBenchOrdner()
    {
        platform::setProgramDirOverride(QString());
        platform::setSettingsBaseDirOverride(QString());
    }
    QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("zaehler.prj"));
};

// The fast loop's passes a second in the window's own run: counted over half a second, after a
// fifth of a second to settle, exactly (the count is taken before each time the clock pass sets
// it back). -1 where the project did not load. ProRechensekunde: the passes per second of the
// thread's processor time (the loop never waits, so that is the time it took). MitDialog: a
// modal dialog is open over the window the whole time the passes are counted.
double laufBenchSchleife(const QString& Datei, double& ProRechensekunde, bool MitDialog)
{
    auto form = std::make_unique<TForm1>(TStartParameter{false, {}, false});
    auto frontplatte = std::make_unique<TFrontplatte>();
    form->show();
    QCoreApplication::processEvents();
    if (!form->LoadProjectFile(Datei, false)) {
        form.reset();
        return -1;
    }
    form->cbSpeed->setCurrentIndex(0);
    TPlatine& h = *form->HauptSchaltung;
    bool zaehlen = false;
    int64_t gezaehlt = 0;
    int32_t letzter = 0;
    std::function<void(int32_t)> anzeigen = form->Lauf().OnFrequenz;
    form->Lauf().OnFrequenz = [&](int32_t Frequenz) {
        if (zaehlen)
            gezaehlt += Frequenz - letzter;
        letzter = 0;
        if (anzeigen)
            anzeigen(Frequenz);
    };
    form->StartSimulation();
    double rate = 0, rechenStart = 0;
    QElapsedTimer uhr;
    // The loop runs inside this event loop and processes its events: the stop ends it first.
    QEventLoop warten;
    if (MitDialog)
        QTimer::singleShot(100, form.get(), [&] {
            QDialog dialog(form.get());
            QTimer::singleShot(650, &dialog, &QDialog::accept);
            dialog.exec();
        });
    QTimer::singleShot(200, &warten, [&] {
        letzter = h.IdleCount;
        zaehlen = true;
        uhr.start();
        rechenStart = ReinePaesseRechenzeit();
    });
    QTimer::singleShot(700, &warten, [&] {
        gezaehlt += h.IdleCount - letzter;
        zaehlen = false;
        rate = double(gezaehlt) / (double(uhr.nsecsElapsed()) / 1e9);
        ProRechensekunde = double(gezaehlt) / (ReinePaesseRechenzeit() - rechenStart);
        form->SB_StopClick();
        warten.quit();
    });
    warten.exec();
    QCoreApplication::processEvents();
    form->Lauf().OnFrequenz = anzeigen;
    form.reset(); // before the panel it shows
    frontplatte.reset();
    return rate;
}

// Bare passes with no main window, and the window's fast loop, in turns of half a second each,
// ten of each: the median of the turns' shares leaves out a turn that a burst of other work on
// the machine hit. Bare: a project and a run object, the front panel hidden. The shares in
// processor time of the thread (_cpu) leave out the time other work took the core away.
void schnelleSchleifeGegenReinePaesse(benchmark::State& state, bool MitDialog)
{
    LaufBenchOrdner o;
    std::vector<double> anteile, rechenAnteile;
    double rein = 0, schleife = 0;
    for (auto _ : state) {
        for (int runde = 0; runde < 10; ++runde) {
            double r = 0, rRechen = 0;
            {
                ReinePaesseKlassen();
                TFrontplatte fenster; // serves this run alone
                QString fehler;
                r = ReinePaesseProSekunde(o.datei, 0.5, &fehler, {}, {}, &rRechen);
                if (r < 0) {
                    state.SkipWithError(fehler.toStdString().c_str());
                    return;
                }
            }
            double sRechen = 0;
            const double s = laufBenchSchleife(o.datei, sRechen, MitDialog);
            if (s < 0) {
                state.SkipWithError("example project not loaded");
                return;
            }
            rein += r;
            schleife += s;
            anteile.push_back(s / r);
            rechenAnteile.push_back(sRechen / rRechen);
        }
    }
    state.counters["bare_passes_per_s"] = rein / double(anteile.size());
    state.counters["fast_loop_passes_per_s"] = schleife / double(anteile.size());
    const auto melden = [&state](std::vector<double>& a, const std::string& Endung) {
        std::sort(a.begin(), a.end());
        const size_t mitte = a.size() / 2;
        state.counters["fast_loop_share" + Endung] = (a[mitte - 1] + a[mitte]) / 2; // the median of ten
        state.counters["share_min" + Endung] = a.front();
        state.counters["share_max" + Endung] = a.back();
    };
    melden(anteile, "");
    melden(rechenAnteile, "_cpu");
}
void BM_SchnelleSchleifeGegenReinePaesse(benchmark::State& state) { schnelleSchleifeGegenReinePaesse(state, false); }
BENCHMARK(BM_SchnelleSchleifeGegenReinePaesse)->Iterations(1)->Unit(benchmark::kSecond);
void BM_SchnelleSchleifeMitDialogGegenReinePaesse(benchmark::State& state)
{
    schnelleSchleifeGegenReinePaesse(state, true);
}
BENCHMARK(BM_SchnelleSchleifeMitDialogGegenReinePaesse)->Iterations(1)->Unit(benchmark::kSecond);

// The example's Y/t recorder at the 1 ms time base while the fast loop runs with the main window
// open: the samples it takes a second (its timer shares the user-interface thread with the loop).
void BM_YtSchreiberImSchnellenLauf(benchmark::State& state)
{
    LaufBenchOrdner o;
    double proSekunde = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TForm1>(TStartParameter{false, {}, false});
        auto frontplatte = std::make_unique<TFrontplatte>();
        form->show();
        QCoreApplication::processEvents();
        if (!form->LoadProjectFile(o.datei, false)) {
            state.SkipWithError("example project not loaded");
            return;
        }
        TBTGraf* yt = nullptr;
        for (TBauteil* b : form->HauptSchaltung->BauteilListe)
            if (auto* g = dynamic_cast<TBTGraf*>(b))
                yt = g;
        if (!yt || !yt->Graf()) {
            state.SkipWithError("the example has no Y/t recorder");
            return;
        }
        yt->Graf()->CBTimeBaseIndex = 0; // 1 ms
        form->cbSpeed->setCurrentIndex(0);
        form->StartSimulation();
        QEventLoop warten;
        QElapsedTimer uhr;
        QTimer::singleShot(200, &warten, [&] {
            yt->OnREC(); // at once, not at the clock's next edge
            uhr.start();
        });
        QTimer::singleShot(3200, &warten, [&] {
            const double s = uhr.nsecsElapsed() / 1e9;
            proSekunde = s > 0 ? double(yt->Graf()->Messwerte[0].size()) / s : 0;
            form->SB_StopClick();
            warten.quit();
        });
        warten.exec();
        QCoreApplication::processEvents();
        form.reset();
        frontplatte.reset();
    }
    state.counters["samples_per_s"] = proSekunde;
}
BENCHMARK(BM_YtSchreiberImSchnellenLauf)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
