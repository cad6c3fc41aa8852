// The headless project loader: the input is a project file. Its header is checked, its circuit
// section read into a sheet of its own, tidied as after loading, and a few passes run, as the
// engine loads and runs a project without a window. Panels are not part of it: a component with
// a front-panel element ends the circuit with a read error here.

#include "app/projektdatei.h"
#include "components/analog/analogregister.h"
#include "components/logic/logikregister.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/translate.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Load and run: the call a headless project object takes over.
void projektFuzzLadenUndLaufen(const QString& Datei)
{
    TPlatine schaltung;
    if (!LeseProjektDatei(Datei, false, [&](TReader& R, uint8_t Version) { SchaltungsStream().Lesen(schaltung, R, Version); }))
        return;
    schaltung.AllesMarkieren(false);
    schaltung.OptimiereGeladeneDatei();
    if (!schaltung.SimulationVorbereiten())
        return;
    for (int i = 0; i < 4; ++i) {
        schaltung.Simuliere();
        schaltung.Takt();
    }
    schaltung.SimulationStop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString datei = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_projekt";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv); // fonts for text labels; no window is made
        InitTranslations();
        RegisterKernKlassen();
        RegisterLogikBauteile();
        RegisterAnalogBauteile();
        static QTemporaryDir ordner;
        return ordner.filePath(QStringLiteral("fuzz.prj"));
    }();
    {
        QFile f(datei);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    projektFuzzLadenUndLaufen(datei);
    return 0;
}
