// gaugette: logs one digital multimeter into a chart.

#include "base/translate.h"
#include "drivers/dmm/mmtimer.h"
#include "gaugette/form1.h"
#include "hardware/hardwaredienste.h"
#include "hardware/ui/default_dlg.h"
#include "hardware/ui/dialoghelpers.h"
#include "platform/signalende.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gaugette"));
    SprachIndex = ReadLanguageIndex();
    InitTranslations();
    InstallPropDialogs();
    int r = 0;
    {
        // A signal ends the logger as closing its window does. It may come while a box of the
        // start is open (settings that cannot be read): the box goes, and the window closes as
        // soon as it is made.
        platform::TSignalEnde signale;
        QObject::connect(&signale, &platform::TSignalEnde::Ende, &app, [] { ProgrammEndeBeginnen(); });
        // The window's warnings come beside it, never inside the meter's timer (TForm1).
        logger::TForm1 form;
        logger::SignalEndeVerbinden(signale, form);
        form.show();
        r = app.exec();
    }
    FreePropDialogs();
    MeterTimerThreadBeenden();
    FreeTranslations();
    return r;
}
