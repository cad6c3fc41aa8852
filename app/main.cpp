// tessel40: the schematic editor and simulator, or, under any other name, a compiled
// stand-alone program that runs its "comp.mod" with only its front panel.

#include "app/dienste.h"
#include "app/form1.h"
#include "app/kommandozeile.h"
#include "drivers/serial/serialinterface.h"
#include "base/translate.h"
#include "core/dienste.h"
#include "core/klassenregister.h"
#include "hardware/ui/dateidialog.h"
#include "panel/frontplatte.h"
#include "platform/signalende.h"

#ifdef TESSEL_WEBMEDIA
#include "panel/webmedia/webmedia.h"
#endif

#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>

int main(int argc, char* argv[])
{
#ifdef TESSEL_WEBMEDIA
    WebMedienVorbereiten();
#endif
    QApplication app(argc, argv);
#ifdef TESSEL_WEBMEDIA
    RegisterWebMedien();
#endif
    // Number input reads both separators; they must differ.
    InitTrennzeichen();
    // Dates and sizes in Qt's file dialogs follow the program's language.
    DateiDialogeEinrichten();
    QCoreApplication::setApplicationName(QStringLiteral("Tessel 4.0"));
    // The main window ends the program, not the last window: the front panel may outlive it.
    QApplication::setQuitOnLastWindowClosed(false);

    TStartParameter start;
    start.Compiled = IstCompiliertesProgramm(QCoreApplication::applicationFilePath());
    start.Argumente = QCoreApplication::arguments().mid(1);

    // The main window first, then the front panel and the shared dialogs.
    auto* form1 = new TForm1(start);
    auto* frontplatte = new TFrontplatte;
    DiensteInstallieren(*form1, *frontplatte);
    // A service left unset, or a class the registry lists but nobody registered, would fail
    // silently later (a project naming it could not be read); say so at once.
    if (const QStringList fehlend = FehlendeDienste(); !fehlend.isEmpty()) {
        const QString text = QStringLiteral("Nicht eingerichtete Dienste: %1").arg(fehlend.join(QStringLiteral(", ")));
        qCritical().noquote() << text;
        QMessageBox::warning(form1, QStringLiteral("Tessel"), text);
    }
    if (const QStringList fehlend = FehlendeKlassen(); !fehlend.isEmpty()) {
        const QString text = SprachText("Nicht registrierte Klassen: %1", "Classes not registered: %1",
                                        "Classes non enregistrées : %1")
                                 .arg(fehlend.join(QStringLiteral(", ")));
        qCritical().noquote() << text;
        QMessageBox::warning(form1, QStringLiteral("Tessel"), text);
    }
    // Once the main window has closed the program ends, without asking the other windows: a
    // compiled program's front panel refuses to close by itself (closing it asks the main window
    // to end the program), and quit() would give up at that refusal.
    form1->OnGeschlossen = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); }); };

    // SIGTERM, SIGINT: the same end as the window's close, with every question's default.
    platform::TSignalEnde signale;
    QObject::connect(&signale, &platform::TSignalEnde::Ende, form1, [form1] { form1->SignalEnde(); });
    // The end of the desktop session likewise.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form1, [form1](QSessionManager&) { form1->SignalEnde(); });

    form1->show();
    int ergebnis = app.exec();
    // A stand-alone program that could not run its project tells its caller.
    if (form1->SofortGeschlossen() && ergebnis == 0)
        ergebnis = 1;

    DiensteEntfernen();
    delete form1;
    delete frontplatte;
    // Serial ports close and their event threads end while the application still exists.
    CateTabelle.Freigeben();
    FreeTranslations();
    return ergebnis;
}
