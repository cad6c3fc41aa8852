// The fast loop with the main window open against the bare passes of the same project: the
// example project run first with no main window (a project and a run object, the front panel
// hidden), then loaded by the main window and run by its fast loop.

#include "benchanwendung.h"
#include "reinepaesse.h"

#include "app/form1.h"
#include "base/publics.h"
#include "base/translate.h"
#include "components/analog/analogregister.h"
#include "components/logic/logikregister.h"
#include "core/klassenregister.h"
#include "panel/frontplatte.h"
#include "panel/ledbauteile.h"
#include "panel/recorders/fpgraf.h"
#include "panel/schreiberbauteile.h"
#include "platform/clock.h"
#include "platform/winpath.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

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

void BM_SchnelleSchleifeGegenReinePaesse(benchmark::State& state)
{
    LaufBenchOrdner o;
    double rein = 0, schleife = 0;
    for (auto _ : state) {
        // Bare passes with no main window. The front panel is hidden and serves only this run.
        {
            InitTranslations();
            RegisterKernKlassen();
            RegisterLogikBauteile();
            RegisterAnalogBauteile();
            RegisterBedienBauteile();
            RegisterSchreiberBauteile();
            TFrontplatte fenster;
            QString fehler;
            rein = ReinePaesseProSekunde(o.datei, 2.0, &fehler);
            if (rein < 0) {
                state.SkipWithError(fehler.toStdString().c_str());
                return;
            }
        }

        // The window's own run in fast mode; the rate it shows is the passes of the last second.
        auto form = std::make_unique<TForm1>(TStartParameter{false, {}, false});
        auto frontplatte = std::make_unique<TFrontplatte>();
        form->show();
        QCoreApplication::processEvents();
        if (!form->LoadProjectFile(o.datei, false)) {
            state.SkipWithError("example project not loaded");
            return;
        }
        form->cbSpeed->setCurrentIndex(0);
        form->StartSimulation();
        // The loop runs inside this event loop and processes its events: the stop ends it first.
        QEventLoop warten;
        QTimer::singleShot(3200, &warten, [&] {
            schleife = SimFrequenz;
            form->SB_StopClick();
            warten.quit();
        });
        warten.exec();
        QCoreApplication::processEvents();
        form.reset();
        frontplatte.reset();
    }
    state.counters["bare_passes_per_s"] = rein;
    state.counters["fast_loop_passes_per_s"] = schleife;
    state.counters["fast_loop_share"] = rein > 0 ? schleife / rein : 0;
}
BENCHMARK(BM_SchnelleSchleifeGegenReinePaesse)->Iterations(1)->Unit(benchmark::kSecond);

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
