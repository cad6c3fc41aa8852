// tessel40: the schematic editor and simulator, or, under any other name, a compiled
// stand-alone program that runs its "comp.mod" with only its front panel.

#include "app/form1.h"
#include "app/kommandozeile.h"
#include "base/translate.h"
#include "drivers/serial/portio.h"
#include "hardware/ioservices.h"
#include "hardware/ui/default_dlg.h"
#include "panel/frontplatte.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Number input reads both separators; they must differ.
    InitTrennzeichen();
    QCoreApplication::setApplicationName(QStringLiteral("Tessel 4.0"));
    // The main window ends the program, not the last window: the front panel may outlive it.
    QApplication::setQuitOnLastWindowClosed(false);

    TStartParameter start;
    start.Compiled = IstCompiliertesProgramm(QCoreApplication::applicationFilePath());
    start.Argumente = QCoreApplication::arguments().mid(1);

    // The main window first, then the front panel and the shared dialogs.
    auto* form1 = new TForm1(start);
    auto* frontplatte = new TFrontplatte;
    InstallPropDialogs();
    IOServices().PortZugang = &NT40Zugang();
    form1->OnGeschlossen = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };

    form1->show();
    int ergebnis = app.exec();
    // A stand-alone program that could not run its project tells its caller.
    if (form1->SofortGeschlossen() && ergebnis == 0)
        ergebnis = 1;

    delete form1;
    delete frontplatte;
    FreePropDialogs();
    FreeTranslations();
    return ergebnis;
}
