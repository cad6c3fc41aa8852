/*
 * Saves and loads a circuit's standby data in an INI file; both directions derive its name from
 * the project file through StandbyDateiName, so they meet in the same file.
 */
#include "app/standbydatei.h"

#include "app/projektdatei.h"
#include "panel/fpsettings.h"
#include "platform/inifile.h"

QString StandbyDateiName(const QString& ProjektDatei)
{
    // One rule for the components and the front panel, which share the file.
    return RetainedSettingsFileName(ProjektDatei);
}

bool SaveStandbyFile(TPlatine& Haupt, const QString& ProjektDatei, QString* Fehler)
{
    platform::IniFile ini(StandbyDateiName(ProjektDatei));
    SchaltungsStream().SaveStandby(Haupt, ini);
    if (ini.updateFile())
        return true;
    // The caller may pass null when the reason is not wanted.
    if (Fehler)
        *Fehler = ini.errorString();
    return false;
}

void LoadStandbyFile(TPlatine& Haupt, const QString& ProjektDatei)
{
    platform::IniFile ini(StandbyDateiName(ProjektDatei));
    SchaltungsStream().LoadStandby(Haupt, ini);
}
