#include "core/standbydatei.h"

#include "core/projektdatei.h"
#include "platform/inifile.h"
#include "platform/winpath.h"

#include <QFileInfo>
#include <algorithm>

QString StandbyDateiName(const QString& ProjektDatei)
{
    const QString f = ProjektDatei.isEmpty() ? platform::settingsBaseDir() + QStringLiteral("UNSAVED.PRJ")
                                             : platform::nativePath(ProjektDatei);
    QString ordner = QFileInfo(f).absolutePath();
    if (!ordner.endsWith(QLatin1Char('/')))
        ordner += QLatin1Char('/');
    QString name = f.mid(std::max(f.lastIndexOf(QLatin1Char('/')), f.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
    if (punkt >= 0)
        name.truncate(punkt);
    return platform::resolveWinPath(ordner, name.toUpper() + QStringLiteral("_Default.set"));
}

bool SaveStandbyFile(TPlatine& Haupt, const QString& ProjektDatei, QString* Fehler)
{
    platform::IniFile ini(StandbyDateiName(ProjektDatei));
    SchaltungsStream().SaveStandby(Haupt, ini);
    if (ini.updateFile())
        return true;
    if (Fehler)
        *Fehler = ini.errorString();
    return false;
}

void LoadStandbyFile(TPlatine& Haupt, const QString& ProjektDatei)
{
    platform::IniFile ini(StandbyDateiName(ProjektDatei));
    SchaltungsStream().LoadStandby(Haupt, ini);
}
