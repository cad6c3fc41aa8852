#include "base/publics.h"

#include <QStandardPaths>

QString EinstellungsPfad;
QString ProgrammPfad;
QString ProjektPfad;
bool CompiledFlag = false;
bool SimLaeuft = false;
int32_t SimFrequenz = 0;
bool FarbigZeichnen = true;
bool BauteilHinweise = false;
QRgb FrontplattenFarbe = qRgb(236, 233, 216);
bool SetlisteLaedt = false;
int64_t QPCFrequenz = 0;
bool ImportModus = false;
bool DesignerNeuZeichnen = false;
bool DDEAufbau = false;
int64_t DDEZeitJetzt = 0;
int64_t DDEZeitStart = 0;

QString WebServerDataDirectory()
{
    // Both programs run as the same user, so the per-user data folder is the one they share;
    // a machine-wide folder writable by everyone would let other users plant the pages and
    // pictures the web server hands out.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = ProgrammPfad;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QLatin1String("TSWebServer10/");
}

QChar DecimalSeparator = QLatin1Char(',');
QChar ThousandSeparator = QLatin1Char('.');
