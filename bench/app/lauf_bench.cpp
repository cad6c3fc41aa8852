// The fast loop with the main window open against the bare passes of the same circuit: the
// example project, loaded by the main window, run once without and once with the window's loop.

#include "app/form1.h"
#include "core/platine.h"
#include "base/publics.h"
#include "panel/frontplatte.h"
#include "platform/clock.h"
#include "platform/winpath.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

void laufBenchApp()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tessel_bench_app";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives as long as the program
}

// The main window in a program folder of its own, with the example loaded.
struct LaufBenchFenster {
    LaufBenchFenster()
    {
        laufBenchApp();
        platform::setProgramDirOverride(ordner.path());
        platform::setSettingsBaseDirOverride(ordner.path());
        ProgrammPfad = EinstellungsPfad = ordner.path() + QLatin1Char('/');
        form = std::make_unique<TForm1>(TStartParameter{false, {}, false});
        frontplatte = std::make_unique<TFrontplatte>();
        form->show();
        QCoreApplication::processEvents();
        const QString beispiel = QStringLiteral(TESSEL_SOURCE_DIR "/examples/zaehler.prj");
        QFile::copy(beispiel, ordner.filePath(QStringLiteral("zaehler.prj")));
        ok = form->LoadProjectFile(ordner.filePath(QStringLiteral("zaehler.prj")), false);
    }
    ~LaufBenchFenster()
    {
        form.reset();
        frontplatte.reset();
        platform::setProgramDirOverride(QString());
        platform::setSettingsBaseDirOverride(QString());
    }
    QTemporaryDir ordner;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TFrontplatte> frontplatte;
    bool ok = false;
};

double laufBenchSekunden(int64_t von, int64_t bis)
{
    return double(bis - von) / double(platform::perfFrequency());
}

void BM_SchnelleSchleifeGegenReinePaesse(benchmark::State& state)
{
    LaufBenchFenster f;
    if (!f.ok) {
        state.SkipWithError("example project not loaded");
        return;
    }
    TPlatine& s = *f.form->HauptSchaltung;
    double rein = 0, schleife = 0;
    for (auto _ : state) {
        // Bare passes of the prepared circuit, with the clock pass every 50 ms as in a run.
        s.SimulationVorbereiten();
        const int64_t start = platform::perfCounter();
        int64_t takt = start;
        int64_t paesse = 0;
        while (laufBenchSekunden(start, platform::perfCounter()) < 2.0) {
            for (int i = 0; i < 1000; ++i)
                s.Simuliere();
            paesse += 1000;
            if (laufBenchSekunden(takt, platform::perfCounter()) >= 0.05) {
                s.Takt();
                takt = platform::perfCounter();
            }
        }
        rein = double(paesse) / laufBenchSekunden(start, platform::perfCounter());
        s.SimulationStop();

        // The window's own run in fast mode; the rate it shows is the passes of the last second.
        f.form->cbSpeed->setCurrentIndex(0);
        f.form->StartSimulation();
        // The loop runs inside this event loop and processes its events: the stop ends it first.
        QEventLoop warten;
        QTimer::singleShot(3200, &warten, [&] {
            schleife = SimFrequenz;
            f.form->SB_StopClick();
            warten.quit();
        });
        warten.exec();
        QCoreApplication::processEvents();
    }
    state.counters["bare_passes_per_s"] = rein;
    state.counters["fast_loop_passes_per_s"] = schleife;
    state.counters["fast_loop_share"] = rein > 0 ? schleife / rein : 0;
}
BENCHMARK(BM_SchnelleSchleifeGegenReinePaesse)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
