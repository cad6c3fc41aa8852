/*
 * Derives the path of the retained-state file from the project path and moves the state between
 * that file and the sheet. Saving and loading both go through StandbyDateiName, so they must be
 * given the same project path to meet in one file.
 */
#include "core/standbydatei.h"

#include "core/projektdatei.h"
#include "base/dateifehler.h"
#include "base/translate.h"
#include "platform/inifile.h"
#include "platform/winpath.h"

#include <QDir>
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
    // Searched after the folder is cut off, so a dot in a folder name does not count. Only the
    // last extension goes: "anlage.v2.prj" gives "ANLAGE.V2_Default.set".
    const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
    if (punkt >= 0)
        name.truncate(punkt);
    return platform::resolveWinPath(ordner, name.toUpper() + QStringLiteral("_Default.set"));
}

bool SaveStandbyFile(TPlatine& Haupt, const QString& ProjektDatei, QString* Fehler)
{
    platform::IniFile ini(StandbyDateiName(ProjektDatei));
    // Fills ini first; updateFile then writes it out and its result decides. On failure ini still
    // supplies the file name and reason, on success Fehler stays untouched.
    SchaltungsStream().SaveStandby(Haupt, ini);
    if (ini.updateFile())
        return true;
    if (Fehler)
        *Fehler = SprachText("Die Datei \"%1\" kann nicht gespeichert werden: %2", "The file \"%1\" cannot be saved: %2",
                             "Impossible de sauvegarder le fichier \"%1\" : %2")
                      .arg(QDir::toNativeSeparators(ini.fileName()), DateiFehlerGrund(ini.fileError(), ini.systemReason()));
    return false;
}

void LoadStandbyFile(TPlatine& Haupt, const QString& ProjektDatei)
{
    platform::IniFile ini(StandbyDateiName(ProjektDatei));
    SchaltungsStream().LoadStandby(Haupt, ini);
}
