#pragma once
// Program-wide state shared by components, drivers and dialogs. Set by the main window.

#include <QChar>
#include <QRgb>
#include <QString>
#include <cstdint>

extern QString EinstellungsPfad; // base folder of the "Settings\" files, trailing '/'
extern QString ProgrammPfad;     // program folder, trailing '/'
extern QString ProjektPfad;      // projects folder
// The folder this program shares with the web server program, with a trailing '/'.
QString WebServerDataDirectory();
extern bool CompiledFlag;
extern bool SimLaeuft;
extern int32_t SimFrequenz;
extern bool FarbigZeichnen;
extern bool BauteilHinweise;
extern QRgb FrontplattenFarbe;   // default RGB 236, 233, 216
extern bool SetlisteLaedt;
extern int64_t QPCFrequenz;
extern bool ImportModus;
extern bool DesignerNeuZeichnen;
extern bool DDEAufbau;
extern int64_t DDEZeitJetzt;
extern int64_t DDEZeitStart;

// The user's decimal and thousands separators; set at start by the main program (which keeps them
// distinct from each other). Tests set them directly.
extern QChar DecimalSeparator;
extern QChar ThousandSeparator;
