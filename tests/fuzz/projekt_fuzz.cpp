// The headless project loader: the input is a project file, read by a project without a panel
// (its panel sections kept as bytes), and a few passes run, as the engine loads and runs a
// project without a window. A component with a front-panel element ends the read with an error
// here: its class belongs to the panel library.

#include "components/analog/analogregister.h"
#include "components/logic/logikregister.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "base/translate.h"

#include "fuzzanwendung.h"
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Load and run: the call a headless project object takes over.
void projektFuzzLadenUndLaufen(const QString& Datei)
{
    TProjekt projekt;
    if (!projekt.Laden(Datei))
        return;
    TPlatine& schaltung = projekt.Haupt();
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
        FuzzAnwendung<QGuiApplication>("fuzz_projekt"); // fonts for text labels; no window is made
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
