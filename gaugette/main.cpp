// gaugette: logs one digital multimeter into a chart.

#include "base/translate.h"
#include "drivers/dmm/mmtimer.h"
#include "gaugette/form1.h"
#include "hardware/hardwaredienste.h"
#include "hardware/ui/default_dlg.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gaugette"));
    SprachIndex = ReadLanguageIndex();
    InitTranslations();
    InstallPropDialogs();
    HardwareDienste().Warnung = [](const QString& caption, const QString& text) {
        QMessageBox::warning(QApplication::activeWindow(), caption, text);
    };
    int r = 0;
    {
        logger::TForm1 form;
        form.show();
        r = app.exec();
    }
    HardwareDienste().Warnung = nullptr;
    FreePropDialogs();
    MeterTimerThreadBeenden();
    FreeTranslations();
    return r;
}
