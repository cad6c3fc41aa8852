/*
 * Defines the program-wide globals with the values that hold until other code sets them: paths
 * start empty, counters and times at 0.
 */
#include "base/publics.h"

#include "platform/webserverfolder.h"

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

// Asks the platform layer on each call and keeps no copy here.
QString WebServerDataDirectory() { return platform::webServerDataDir(); }

QChar DecimalSeparator = QLatin1Char(',');
QChar ThousandSeparator = QLatin1Char('.');
