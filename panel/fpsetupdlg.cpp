/*
 * Runs the settings dialog of the front-panel window. SetupBtnClick fills the shared properties
 * dialog with rows, most of them bound straight to the window's fields, the rest to local copies.
 * After OK it takes the copies back and stores the run-time options. It then runs the window's own
 * setters so that icon, title, frame, buttons, surface and web link follow the new values.
 * SetWebPublishMode comes last, as it may connect or disconnect the web link.
 */
#include "panel/fpsetupdlg.h"

#include "base/propdialog.h"
#include "base/publics.h"
#include "base/translate.h"
#include "panel/fpsettings.h"
#include "panel/fpshared.h"
#include "panel/frontplatte.h"

#include <QTabBar>

QString FPHilfeDateiFilter()
{
    // Description and pattern alternate, separated by '|', with several patterns joined by ';'.
    // Every language must keep the pairs complete, because FPQtFilter reads them two at a time.
    return SprachText(
        "Hilfedateien (*.HLP;*.CHM)|*.HLP;*.CHM|Textdateien (*.TXT;*.RTF)|*.TXT;*.RTF|Word-Dokumente "
        "(*.DOC;*.WRI)|*.DOC;*.WRI|HTML-Dokumente (*.HTM)|*.HTM|Acrobat-Dateien (*.PDF)|*.PDF|Alle Dateien "
        "(*.*)|*.*",
        "Help files (*.HLP;*.CHM)|*.HLP;*.CHM|Text files (*.TXT;*.RTF)|*.TXT;*.RTF|Word documents "
        "(*.DOC;*.WRI)|*.DOC;*.WRI|HTML files (*.HTM)|*.HTM|Acrobat files (*.PDF)|*.PDF|All files (*.*)|*.*",
        "Fichiers d´aide (*.HLP;*.CHM)|*.HLP;*.CHM|Fichiers texte (*.TXT;*.RTF)|*.TXT;*.RTF|Documents Word "
        "(*.DOC;*.WRI)|*.DOC;*.WRI|Fichiers HTML (*.HTM)|*.HTM|Fichiers Acrobat (*.PDF)|*.PDF|Tous fichiers "
        "(*.*)|*.*");
}

void TFrontplatte::SetupBtnClick()
{
    const auto T = [](const char* de) { return Translate(QString::fromUtf8(de)); };
    const bool editieren = !fSimulieren && !CompiledFlag;
    TPropDialog& dlg = *Default_Dlg;
    dlg.Caption = TitelZeile;
    dlg.HelpContext = FPSetupHelpContext;
    TPropSheet& s = dlg.PropScrollBox();

    // The rows that are not the window's own fields work on copies, taken back after OK.
    const int seite = TabIndex();
    // With no tab selected the row starts empty and the name is not written back.
    QString name = seite >= 0 ? TabCaption(seite) : QString();
    bool hinweise = fShowHint;
    int32_t werkzeug = ToolbarMode;
    int32_t veroeffentlichen = fWebPublishMode;
    int32_t refresh = WebRefresh;
    const QString konf = T("Konfiguration") + QStringLiteral(": ");

    s.AddCaptionProp(T("Optionen"));
    s.AddEditProp(T("Titel"), &TitelZeile, 0, 180);
    s.AddEditProp(T("Name"), &name, 0, 180);
    s.AddColorProp(T("Farbe"), &FrontplattenFarbe);
    s.AddFileProp(QStringLiteral("Icon"), &fIconFilename, 0, 180, QStringLiteral("Icons (*.ico)|*.ico"),
                  QStringLiteral("ICO"));
    s.AddCheckProp(T("Letzte Einstellung merken"), &WillsteAutoSave);
    s.AddCheckProp(T("Kleine Titelzeile"), &WillsteToolTitel);
    s.AddCheckProp(T("Hinweistexte anzeigen"), &hinweise);
    s.AddCaptionProp(T("Laufzeit-Optionen"));
    s.AddComboProp(T("Werkzeugleiste"), &werkzeug, {T("Offen"), QStringLiteral("Auto"), T("Geschlossen")}, 180);
    s.AddCheckProp(T("Einstellungen laden"), &WillsteOpenBtn);
    s.AddCheckProp(T("Einstellungen speichern"), &WillsteSaveBtn);
    if (editieren)
        s.AddCheckProp(konf + T("Frontplatte"), &WillsteDlgBtn);
    s.AddCheckProp(konf + T("Anwendung"), &WillsteInternalBtn);
    s.AddCheckProp(konf + T("Hardware"), &WillsteHWBtn);
    s.AddCheckProp(T("Hinweistexte ein-/ausschaltbar"), &WillsteHintBtn);
    s.AddCheckProp(T("Drucken"), &WillstePrintBtn);
    s.AddCheckProp(T("Zwischenablage"), &WillsteCopyBtn);
    s.AddCheckProp(T("Hilfe"), &WillsteHelpBtn);
    s.AddFileProp(T("Datei") + QStringLiteral(" [") + T("Hilfe") + QStringLiteral("]"), &HelpFilename, 0, 180,
                  FPHilfeDateiFilter(), QString());
    s.AddCheckProp(T("Grösse einstellbar"), &WillsteSkalierbar);
    s.AddCheckProp(T("Vollbild"), &FullScreen);
    s.AddCaptionProp(QStringLiteral("WebServer"));
    s.AddComboProp(T("Veröffentlichen"), &veroeffentlichen, {T("Niemals"), T("Nur zur Laufzeit"), T("Jederzeit")},
                   180);
    s.AddSpinProp(QStringLiteral("Refresh [s]"), &refresh, 0, 3600, 100);

    // Any result but 1 leaves here, before the copies are taken back and the options saved.
    if (dlg.ShowModal() != 1)
        return;
    // The combo value is a plain number; it is cast only when it lies within the range of the
    // modes.
    if (werkzeug >= tm_open && werkzeug <= tm_Closed)
        ToolbarMode = TToolbarMode(werkzeug);
    if (seite >= 0)
        TabControl1->setTabText(seite, name);
    fShowHint = hinweise;
    HintBtn->setChecked(hinweise);
    WebRefresh = refresh;
    // Resolves the entered path and loads the picture; a file that gives no picture clears the
    // field.
    SetIconFilename(fIconFilename);
    setWindowTitle(TitelZeile);
    SaveRunTimeOptions(ProjektDateiname);
    // The mode does not change here. The call makes SetWindowParameters apply the new frame style
    // and button choices.
    SetSimulieren(fSimulieren);
    MainModul->MachTransparent();
    AktiviereDesigner(AktiverDesigner ? AktiverDesigner.data() : MainModul);
    if (editieren && !WillsteAutoSave)
        MainModul->SetDefault();
    // 0 and, outside a run, 1 disconnect the web link; 2 connects it at once.
    SetWebPublishMode(veroeffentlichen);
}
