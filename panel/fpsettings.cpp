/*
 * Keeps the window's options and the settings of the panel's elements in ini files. There are two
 * kinds: a settings file the user picks, which carries a project entry and is checked against the
 * open project before loading, and a retained file whose name follows from the project file. Both
 * go through WriteWindowOptions and ReadWindowOptions for the window and through MainModul for the
 * elements. A digest of the element settings tells whether they have changed since it was last
 * noted.
 */
#include "panel/fpsettings.h"
#include "core/standbydatei.h"

#include "base/dateifehler.h"
#include "base/publics.h"
#include "panel/design.h"
#include "panel/fpshared.h"
#include "panel/frontplatte.h"
#include "panel/storedcolor.h"
#include "platform/inifile.h"
#include "platform/winpath.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

const QString fpsSektion = QString::fromLatin1(FPEinstellungSektion);
const QString fpsWurzel = QString::fromLatin1(FPEinstellungWurzel);

// A settings file could not be written: the old one is still there, and the user learns why.
void fpsSpeicherFehler(QWidget* parent, const platform::IniFile& ini)
{
    // Call this right after a failed updateFile, as the reason shown is taken from the ini object.
    // The parent has to exist, since its title is used.
    QMessageBox box(QMessageBox::Warning, parent->windowTitle(),
                    SprachText("Die Datei %1 konnte nicht gespeichert werden:", "The file %1 could not be saved:",
                                 "Le fichier %1 n'a pas pu être enregistré :")
                            .arg(QDir::toNativeSeparators(ini.fileName())) +
                        QLatin1Char('\n') + DateiFehlerGrund(ini.fileError(), ini.systemReason()),
                    QMessageBox::Ok, parent);
    box.exec();
}

// Window states as the settings files number them.
int fpsZustand(int z) { return z >= 0 && z <= 2 ? z : 0; }

} // namespace

QString RetainedSettingsFileName(const QString& ProjektDatei)
{
    // One rule for the components and the front panel, which share the file.
    return StandbyDateiName(ProjektDatei);
}

// Only fills the ini object; each caller decides when updateFile writes it to disk.
void TFrontplatte::WriteWindowOptions(platform::IniFile& ini)
{
    const QString& s = fpsSektion;
    ini.writeBool(s, QStringLiteral("InternalBtn"), WillsteInternalBtn);
    ini.writeBool(s, QStringLiteral("OpenBtn"), WillsteOpenBtn);
    ini.writeBool(s, QStringLiteral("SaveBtn"), WillsteSaveBtn);
    ini.writeBool(s, QStringLiteral("HelpBtn"), WillsteHelpBtn);
    ini.writeBool(s, QStringLiteral("ToolTitel"), WillsteToolTitel);
    ini.writeInteger(s, QStringLiteral("ToolbarMode"), ToolbarMode);
    ini.writeBool(s, QStringLiteral("Skalierbar"), WillsteSkalierbar);
    ini.writeBool(s, QStringLiteral("AutoSave"), WillsteAutoSave);
    ini.writeString(s, QStringLiteral("HelpFile"), HelpFilename);
    ini.writeBool(s, QStringLiteral("ShowHint"), fShowHint);
    ini.writeBool(s, QStringLiteral("HintBtn"), WillsteHintBtn);
    ini.writeBool(s, QStringLiteral("PrintBtn"), WillstePrintBtn);
    ini.writeBool(s, QStringLiteral("CopyBtn"), WillsteCopyBtn);
    ini.writeString(s, QStringLiteral("IconFile"), fIconFilename);
    ini.writeBool(s, QStringLiteral("HWBtn"), WillsteHWBtn);
    // The colour goes through the same stored form as in the binary record, and ReadWindowOptions
    // converts it back.
    ini.writeInteger(s, QStringLiteral("Color"), ColorToStored(FrontplattenFarbe));
    ini.writeBool(s, QStringLiteral("FullScreen"), FullScreen);
    const int zustand = FensterZustand();
    ini.writeInteger(s, QStringLiteral("Window state"), zustand);
    // In any other state the outer bounds are not the normal ones, so the four keys are left
    // alone, and bounds already in the ini stay as they were.
    if (zustand == 0) {
        const QRect r = AussenGeometrie();
        ini.writeInteger(s, QStringLiteral("Left"), r.x());
        ini.writeInteger(s, QStringLiteral("Top"), r.y());
        ini.writeInteger(s, QStringLiteral("Width"), r.width());
        ini.writeInteger(s, QStringLiteral("Height"), r.height());
    }
}

// A key the file lacks keeps what the panel holds: a project copied without its retained-settings
// file, or a file from an older version, must not switch every option off.
void TFrontplatte::ReadWindowOptions(const platform::IniFile& ini)
{
    const QString& s = fpsSektion;
    // The present value serves as the default, so a missing key assigns an option to itself.
    const auto lies = [&ini, &s](const char* key, bool& wert) { wert = ini.readBool(s, QLatin1String(key), wert); };
    lies("InternalBtn", WillsteInternalBtn);
    lies("OpenBtn", WillsteOpenBtn);
    lies("SaveBtn", WillsteSaveBtn);
    lies("HelpBtn", WillsteHelpBtn);
    lies("ToolTitel", WillsteToolTitel);
    const int modus = ini.readInteger(s, QStringLiteral("ToolbarMode"), ToolbarMode);
    ToolbarMode = modus >= tm_open && modus <= tm_Closed ? TToolbarMode(modus) : tm_Auto;
    lies("Skalierbar", WillsteSkalierbar);
    lies("AutoSave", WillsteAutoSave);
    HelpFilename = ini.readString(s, QStringLiteral("HelpFile"), HelpFilename);
    SetFormShowHint(ini.readBool(s, QStringLiteral("ShowHint"), FormShowHint()));
    lies("HintBtn", WillsteHintBtn);
    lies("PrintBtn", WillstePrintBtn);
    lies("CopyBtn", WillsteCopyBtn);
    SetIconFilename(ini.readString(s, QStringLiteral("IconFile"), fIconFilename));
    lies("HWBtn", WillsteHWBtn);
    // The default is converted to the stored form first, because the result passes through
    // ColorFromStored either way.
    FrontplattenFarbe = ColorFromStored(ini.readInteger(s, QStringLiteral("Color"), ColorToStored(FrontplattenFarbe)));
    // A set list loading a file changes the panel's values, not the window.
    if (!SetlisteLaedt) {
        lies("FullScreen", FullScreen);
        // Without bounds (a maximized window writes none) the normal bounds the panel holds stay.
        const TRect bisher = NormalSize.Right > 0 && NormalSize.Bottom > 0 ? NormalSize : TRect{10, 10, 600, 400};
        // Right and Bottom stand for width and height here, as the keys show. If only Width is
        // present, say 800, and the panel holds 10, 10, 600, 400, the result is 10, 10, 800, 400.
        const TRect grenzen{ini.readInteger(s, QStringLiteral("Left"), bisher.Left),
                            ini.readInteger(s, QStringLiteral("Top"), bisher.Top),
                            ini.readInteger(s, QStringLiteral("Width"), bisher.Right),
                            ini.readInteger(s, QStringLiteral("Height"), bisher.Bottom)};
        const int zustand = fpsZustand(ini.readInteger(s, QStringLiteral("Window state"), FensterZustand()));
        // In full screen the remembered normal bounds are left as they are.
        if (!FullScreen)
            NormalSize = grenzen;
        // The window goes to state 0 first, so that the bounds are set on a normal window; only
        // then does the wanted state follow. Setting the bounds last would apply them to a window
        // in that other state.
        SetzeFensterZustand(0);
        SetzeAussenGeometrie(grenzen);
        SetzeFensterZustand(zustand);
    }
    // Also runs while a set list is loading. It passes the present mode again, after the options
    // have changed.
    SetSimulieren(fSimulieren);
}

// Does nothing while the button is hidden, whichever way the call arrives.
void TFrontplatte::SaveBtnClick()
{
    if (!SaveBtn->isVisible())
        return;
    QString vorschlag;
    // The file last picked for loading is suggested first. Otherwise the name is built from the
    // project: a project in D:/Anlage whose name comes out as Test gives D:/Anlage/Test.EST.
    if (!OpenDialog1.FileName.isEmpty()) {
        vorschlag = OpenDialog1.FileName;
    } else {
        const QString name = ProjektDateiname.isEmpty()
                                 ? SprachText("Neues_Projekt", "New_project", "Nouveau_projet")
                                 : ExtractProjectName(ProjektDateiname);
        const QString ordner =
            ProjektDateiname.isEmpty() ? QString() : QFileInfo(platform::nativePath(ProjektDateiname)).absolutePath();
        // Without a project there is no folder, and the bare name in the user's language is
        // suggested.
        vorschlag = (ordner.isEmpty() ? QString() : ordner + QLatin1Char('/')) + name + QStringLiteral(".EST");
    }
    QFileDialog dlg(this, SprachText("Einstellungen speichern", "Save setting", "Sauvegarder réglages"), vorschlag,
                    FPQtFilter(SaveDialog1.Filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(SaveDialog1.DefaultExt);
    dlg.setFileMode(QFileDialog::AnyFile);
    // Cancelling leaves SaveDialog1.FileName as it was.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    SaveDialog1.FileName = dlg.selectedFiles().first();
    EinstellungSpeichern(SaveDialog1.FileName);
}

// Returns false if the file could not be written; the user has been told by then, so a caller need
// not report it again.
bool TFrontplatte::EinstellungSpeichern(const QString& F)
{
    platform::IniFile ini(F);
    // The file's former sections go first. Otherwise settings of elements that no longer exist
    // would stay and make the comparison in EinstellungLaden fail.
    for (const QString& sektion : ini.sections())
        ini.eraseSection(sektion);
    // This entry marks a settings file: EinstellungLaden refuses one without it, but does not
    // compare its value with the open project.
    ini.writeString(fpsSektion, QString::fromLatin1(FPEinstellungProjekt),
                    ProjektDateiname.isEmpty() ? QString() : ExtractProjectName(ProjektDateiname));
    WriteWindowOptions(ini);
    MainModul->SaveSetting(ini, fpsWurzel);
    if (!ini.updateFile()) {
        fpsSpeicherFehler(this, ini);
        return false;
    }
    return true;
}

void TFrontplatte::OpenBtnClick()
{
    if (!OpenBtn->isVisible())
        return;
    QFileDialog dlg(this, SprachText("Einstellungen laden", "Load setting", "Charger réglages"), OpenDialog1.FileName,
                    FPQtFilter(OpenDialog1.Filter));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(OpenDialog1.DefaultExt);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    // Kept before loading, so the file is suggested by both dialogs next time even if the user
    // declines the load.
    OpenDialog1.FileName = dlg.selectedFiles().first();
    EinstellungLaden(OpenDialog1.FileName);
}

// Runs in three steps: look for the project entry, compare the file with the project, then load in
// earnest. The user can still decline after the second step, and no window option has been touched
// up to there.
void TFrontplatte::EinstellungLaden(const QString& F)
{
    platform::IniFile ini(F);
    if (!ini.valueExists(fpsSektion, QString::fromLatin1(FPEinstellungProjekt))) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        SprachText("Diese Datei enthält keine gültigen Einstellungen!",
                                     "No valid setting found in this file!",
                                     "Aucun réglage valide trouvé dans ce fichier !"),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // The test load first: it takes over the sections of elements named differently when the
    // file was written, so those count as the elements' own.
    bool passt = MainModul->LoadSetting(ini, fpsWurzel, true);
    // Looks from the other side: every section in the file, apart from the window's own, has to
    // belong to something in the project. One section that ConfirmExistance does not accept is
    // enough for the warning. The window's section is compared without regard to case.
    for (const QString& sektion : ini.sections())
        if (sektion.compare(fpsSektion, Qt::CaseInsensitive) != 0 && !MainModul->ConfirmExistance(fpsWurzel, sektion))
            passt = false;
    if (!passt) {
        const QString cr = QStringLiteral("\r");
        QMessageBox frage(QMessageBox::Warning, SprachText("Warnung", "Warning", "Warning"),
                          SprachText("Die Einstellungsdatei stimmt nicht mit dem Projekt überein.",
                                       "The setting in this file does not match the project.",
                                       "Les réglages de ce fichier ne correspondent pas à ce fichier.") +
                              cr +
                              SprachText("Das Laden kann zu unerwarteten Einstellungen führen.",
                                           "Unexpected settings can occur.",
                                           "Des réglages inappropriés peuvent survenir.") +
                              cr + cr +
                              SprachText("Möchten Sie die Einstellung trotzdem laden?", "Load setting file anyway?",
                                           "Charger tout de même les réglages ?"),
                          QMessageBox::Yes | QMessageBox::No, this);
        // Any answer but Yes counts as a refusal.
        if (frage.exec() != QMessageBox::Yes)
            return;
    }
    ReadWindowOptions(ini);
    MainModul->LoadSetting(ini, fpsWurzel, false);
    // After a mismatch the user is asked to check the result and save anew, since a newly saved
    // file holds only the project's present sections.
    if (!passt) {
        QMessageBox hinweis(QMessageBox::NoIcon, SprachText("Hinweis", "Information", "Information"),
                            SprachText("Bitte überprüfen Sie die Einstellungen und", "Please verify all settings and ",
                                         "Vérifiez s´il vous plait tous les réglages et ") +
                                QStringLiteral("\r") +
                                SprachText("speichern Sie die Einstellungsdatei neu ab.",
                                             "save the setting file again.",
                                             "sauvegardez à nouveau le fichier des réglages."),
                            QMessageBox::Ok, this);
        hinweis.exec();
    }
}

// Unlike EinstellungSpeichern, this neither clears the sections beforehand nor writes a project
// entry, as the retained file is found by its name.
bool TFrontplatte::SaveDefaults(const QString& F)
{
    platform::IniFile ini(RetainedSettingsFileName(F));
    WriteWindowOptions(ini);
    MainModul->SaveSetting(ini, fpsWurzel);
    if (!ini.updateFile()) {
        fpsSpeicherFehler(this, ini);
        return false;
    }
    return true;
}

// Stores the window options alone; the elements' settings are not written, so changes to them are
// not kept by this call.
bool TFrontplatte::SaveRunTimeOptions(const QString& F)
{
    platform::IniFile ini(RetainedSettingsFileName(F));
    WriteWindowOptions(ini);
    if (!ini.updateFile()) {
        fpsSpeicherFehler(this, ini);
        return false;
    }
    return true;
}

// Collects the element settings in an ini object without a file name, which never gets an
// updateFile call, and hashes them. Window options are left out, so moving the window or changing
// its colour does not alter the digest. Without MainModul the result is empty.
QByteArray TFrontplatte::EinstellungsStand() const
{
    if (!MainModul)
        return {};
    platform::IniFile ini;
    MainModul->SaveSetting(ini, fpsWurzel);
    QCryptographicHash summe(QCryptographicHash::Sha256);
    for (const QString& sektion : ini.sections())
        for (const QString& k : ini.keys(sektion)) {
            // The separators keep neighbouring parts apart; without them key "ab" with value "c"
            // would hash like key "a" with value "bc".
            const QString zeile = sektion + QLatin1Char('\n') + k + QLatin1Char('=') + ini.readString(sektion, k, {}) + QLatin1Char('\n');
            // A QString holds two bytes per code unit, so ten units are hashed as twenty bytes.
            summe.addData(QByteArrayView(reinterpret_cast<const char*>(zeile.constData()), zeile.size() * 2));
        }
    return summe.result();
}

// Sets the point of comparison for EinstellungenGeaendert, so it belongs after a load or save that
// should count as unchanged.
void TFrontplatte::EinstellungsStandMerken() { fEinstellungsStand = EinstellungsStand(); }

// Collects and hashes everything anew on each call. A setting changed and then put back counts as
// unchanged.
bool TFrontplatte::EinstellungenGeaendert() const { return EinstellungsStand() != fEinstellungsStand; }

// Loads without the project check and the question EinstellungLaden asks.
void TFrontplatte::LoadDefaults(const QString& F)
{
    platform::IniFile ini(RetainedSettingsFileName(F));
    ReadWindowOptions(ini);
    MainModul->LoadSetting(ini, fpsWurzel, false);
    // Loading can alter the ini object, for instance when sections of renamed elements are taken
    // over, so it is written back afterwards. A failure here is only reported; the loaded values
    // stay in effect.
    if (!ini.updateFile())
        fpsSpeicherFehler(this, ini);
}
