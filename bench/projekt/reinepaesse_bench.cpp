// The bare pass rate of the example project (examples/zaehler.prj, whose LEDs are panel
// components) with no main window: the panel's part of the project with the front-panel window
// hidden, passes made by the run object.

#include "reinepaesse.h"

#include "panel/frontplatte.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_BeispielOhneHauptfenster(benchmark::State& state)
{
    ReinePaesseApp();
    QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("zaehler.prj"));
    QFile::copy(QStringLiteral(TESSEL_SOURCE_DIR "/examples/zaehler.prj"), datei);
    QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner);
    TFrontplatte fenster; // hidden
    double rate = 0;
    for (auto _ : state) {
        QString fehler;
        rate = ReinePaesseProSekunde(datei, 2.0, &fehler);
        if (rate < 0) {
            state.SkipWithError(fehler.toStdString().c_str());
            return;
        }
    }
    state.counters["bare_passes_per_s"] = rate;
}
BENCHMARK(BM_BeispielOhneHauptfenster)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
