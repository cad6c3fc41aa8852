// The main window's file commands: new, open, save, save as, macros, history.

#include "app/apptexte.h"
#include "app/form1.h"
#include "app/form1befehle.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "base/publics.h"
#include "base/typedstream.h"
#include "core/ui/platinenansicht.h"
#include "hardware/passrahmen.h"
#include "hardware/ui/scrollboxex.h"
#include "panel/design.h"
#include "panel/fpshared.h"
#include "panel/frontplatte.h"
#include "panel/storedcolor.h"
#include "platform/winpath.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>

namespace {

// The folder of a file, with a trailing '/'.
QString dateiOrdner(const QString& Datei)
{
    QString o = QFileInfo(Datei).absolutePath();
    if (!o.endsWith(QLatin1Char('/')))
        o += QLatin1Char('/');
    return o;
}

// Restores the cursor however the command ends.
class DateiWarteCursor {
public:
    DateiWarteCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~DateiWarteCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void TForm1::SetAktDatei(const QString& Name)
{
    fAktDatei = Name;
    QString titel = ProgrammName();
    if (!Name.isEmpty())
        titel += QStringLiteral(" - [") + Name.toLower() + QLatin1Char(']');
    setWindowTitle(titel);
    ProjektDateiname = Name;
}

QString TForm1::ProjektAnzeige(const QString& Datei) const
{
    return QDir::toNativeSeparators(Datei);
}

TDesign* TForm1::Hauptflaeche() const
{
    return Frontplatte ? Frontplatte->MainModul : HauptDesigner.data();
}

// --- writing ---

bool TForm1::SaveProjectFile(const QString& Datei)
{
    const bool makro = IstMakroDatei(Datei);
    DateiWarteCursor warten;
    QString fehler;
    fProjekt->Kennung = DateiKennung;
    fProjekt->Compiling = Compiling;
    if (!fProjekt->Speichern(Datei, &fehler, AktSchaltung)) {
        // The old file stays, and so does the name the project had.
        Meldung(QStringLiteral("Tessel"), fehler);
        return false;
    }
    SetAktDatei(Datei);
    AddHistory(Datei);
    if (makro) {
        MakroPfad = dateiOrdner(Datei);
        MakroPathEdit->setText(MakroPfad);
        MakroClick(); // the macro page shows the new file
    }
    return true;
}

// --- reading ---

bool TForm1::LoadProjectFile(const QString& DateiName, bool Fragen)
{
    if (ProjektWechselAufschieben([w = QPointer<TForm1>(this), DateiName, Fragen] {
            if (w)
                w->LoadProjectFile(DateiName, Fragen);
        }))
        return false;
    if (Fragen && !AskSave())
        return false;
    // A name without a folder is taken from the working folder, as the user typed it; the
    // program never moves its working folder.
    const QString Datei = QFileInfo(platform::nativePath(DateiName)).absoluteFilePath();

    // The project is read aside: the circuit, its tabs and the front panel stay as they are,
    // also while a failure is reported, and change only once the whole file was read.
    DateiWarteCursor warten;
    // What the window set on the main circuit, not the file, carries over to the one read.
    const TEditMode modus = HauptSchaltung->EditMode;
    const TEditMode altModus = HauptSchaltung->AltEditMode;
    const bool raster = HauptSchaltung->WillsteRaster;
    const bool hilo = HauptSchaltung->WillsteHilo;
    LoadFlag = true;
    fProjekt->Compiling = Compiling;
    QString fehler;
    const bool ok = fProjekt->Laden(Datei, &fehler);
    LoadFlag = false;
    if (!ok) {
        Meldung(QStringLiteral("Tessel"), fehler);
        return false;
    }
    TPlatine& haupt = fProjekt->Haupt();
    haupt.EditMode = modus;
    haupt.AltEditMode = altModus;
    haupt.WillsteRaster = raster;
    haupt.WillsteHilo = hilo;
    HauptschaltungZeigen();
    if (!ImportModus)
        ProjektPfad = dateiOrdner(Datei);
    if (CompiledFlag && Frontplatte && !ImportModus)
        QGuiApplication::setApplicationDisplayName(ProgrammAnzeigeName(Frontplatte->windowTitle()));
    SetAktDatei(Datei);
    AddHistory(Datei);
    FensterInBildschirm();
    ProjektStandMerken();
    if (Frontplatte)
        Frontplatte->EinstellungsStandMerken();
    if (Frontplatte && !ImportModus && !CompiledFlag) {
        Frontplatte->show();
        if (Frontplatte->AktiverDesigner)
            Frontplatte->AktiverDesigner->MachTransparent();
    }
    return true;
}

void TForm1::HauptschaltungZeigen()
{
    HauptSchaltung = AktSchaltung = &fProjekt->Haupt();
    HauptDesigner = AktDesigner = Hauptflaeche();
    SchaltungsListe = {HauptSchaltung};
    {
        const QSignalBlocker sperre(TabSet);
        while (TabSet->count() > 1)
            TabSet->removeTab(TabSet->count() - 1);
        TabSet->setCurrentIndex(0);
    }
    SchaltungZeigen(HauptSchaltung);
    if (Ansicht)
        Ansicht->ZoomObjects(false);
    ToolButton3->setEnabled(true);
    WerkzeugeAktualisieren();
}

void TForm1::FensterInBildschirm()
{
    const QScreen* bildschirm = QGuiApplication::primaryScreen();
    if (!bildschirm)
        return;
    const QRect b = bildschirm->geometry();
    // Windows left beyond the screen come back one below the other.
    int neu = 50;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isWindow())
            continue;
        if (w->x() > b.width() || w->y() > b.height()) {
            w->move(neu, neu);
            neu += 20;
        }
    }
    if (Frontplatte) {
        QRect g = Frontplatte->frameGeometry();
        if (g.left() < 0)
            g.moveLeft(0);
        if (g.top() < 0)
            g.moveTop(0);
        if (g.right() > b.right())
            g.moveRight(b.right());
        if (g.bottom() > b.bottom())
            g.moveBottom(b.bottom());
        if (g.topLeft() != Frontplatte->frameGeometry().topLeft())
            Frontplatte->move(g.topLeft());
    }
}

// --- the commands ---

bool TForm1::AskSave()
{
    if (!HauptSchaltung || HauptSchaltung->BauteilListe.empty() || CompiledFlag || !ProjektGeaendert())
        return true;
    // Nobody to ask: the changes go into the backup, the project file stays as the user saved it.
    const auto insBackup = [this] {
        const QString vorher = AktDatei();
        SaveProjectFile(platform::resolveWinPath(ProgrammPfad, QStringLiteral("Backup.prj")));
        SetAktDatei(vorher);
        return true;
    };
    if (fSignalEnde)
        return insBackup();
    const int antwort = SpeichernFrage();
    // Ended while the question was open: it was closed unanswered, not answered "No".
    if (fSignalEnde)
        return insBackup();
    if (antwort == QMessageBox::Yes) {
        Speichern1Click();
        // A save that failed or whose dialog was cancelled keeps the project: it is still changed.
        return !ProjektGeaendert();
    }
    return antwort != QMessageBox::Cancel;
}

bool TForm1::ProjektWechselAufschieben(std::function<void()> Danach)
{
    // The circuit a start prepares or a run passes (and a pass under way runs in) stays until
    // they have ended: a start after its step in progress, a run as the stop ends it.
    if (!LaufOderStart() && !TPassRahmen::Unterwegs())
        return false;
    if (LaufOderStart())
        SB_StopClick();
    if (!LaufOderStart() && !TPassRahmen::Unterwegs())
        return false; // the run stopped at once
    TPassRahmen::NachDemPass(std::move(Danach));
    return true;
}

void TForm1::NewProject()
{
    if (ProjektWechselAufschieben([w = QPointer<TForm1>(this)] {
            if (w)
                w->NewProject();
        }))
        return;
    if (AskSave()) {
        ProjektLeeren();
        ProjektStandMerken();
        if (Frontplatte)
            Frontplatte->EinstellungsStandMerken();
    }
}

void TForm1::ProjektLeeren()
{
    DateiWarteCursor warten;
    AktDesigner = HauptDesigner;
    if (HauptDesigner)
        HauptDesigner->hide();
    AktSchaltung = HauptSchaltung;
    // Macros take their circuits and panel surfaces with them; the front panel as new.
    fProjekt->Leeren();
    SetAktDatei(QString());
    {
        const QSignalBlocker sperre(TabSet);
        while (TabSet->count() > 1)
            TabSet->removeTab(TabSet->count() - 1);
        TabSet->setCurrentIndex(0);
    }
    ToolButton3->setEnabled(TabSet->currentIndex() == 0);
    if (HauptDesigner)
        HauptDesigner->show();
}

void TForm1::ffnen2Click()
{
    const QString datei = DateiWaehlen(TDateiDialogArt::ProjektOeffnen);
    if (!datei.isEmpty())
        LoadProjectFile(datei);
}

void TForm1::Speichern1Click()
{
    if (fAktDatei.isEmpty()) {
        Speichernals1Click();
    } else if (SaveProjectFile(fAktDatei) && !IstMakroDatei(fAktDatei)) {
        ProjektStandMerken();
        PanelEinstellungenSpeichern(fAktDatei);
    }
}

void TForm1::Speichernals1Click()
{
    const QString datei = DateiWaehlen(TDateiDialogArt::ProjektSpeichern);
    if (datei.isEmpty() || !SaveProjectFile(datei))
        return;
    ProjektStandMerken();
    ProjektPfad = dateiOrdner(datei);
    PanelEinstellungenSpeichern(datei);
    SaveStandbyFile(datei);
}

void TForm1::MakroSpeichern1Click()
{
    const bool pins = AktSchaltung->GetPinAnzahl() > 0;
    const bool eineSeite = !Frontplatte || AktDesigner != HauptDesigner || Frontplatte->TabCount() < 2;
    if (pins && eineSeite) {
        const QString datei = DateiWaehlen(TDateiDialogArt::MakroSpeichern);
        if (!datei.isEmpty())
            SaveProjectFile(datei);
        return;
    }
    const QString titel = SprachText("Als Makro speichern (", "Save as macro (", "Sauvegarder comme une macro (") +
                          TabSet->tabText(TabSet->currentIndex()) + QLatin1Char(')');
    if (!pins)
        Meldung(titel, SprachText("Diese Schaltung hat keine Pins für Makros definiert.\n"
                                  "Wechseln Sie evt. in das Innenleben eines Makros\n"
                                  "um dieses zu ändern und zu speichern.",
                                  "Missing macro pins!\n"
                                  "Activate a macro circuit or add macro pins\n"
                                  "before saving as macro.",
                                  "Aucune broche macro n´est présente !\n"
                                  "Activez un circuit macro ou ajoutez des broches macro\n"
                                  "avant de sauvegarder comme une macro."),
                TMeldungsArt::Hinweis);
    else
        Meldung(titel, SprachText("Diese Schaltung verwendet mehr als eine Frontplatte.\n"
                                  "Dies ist für Makros nicht erlaubt. Setzen Sie alle Bedienungs-\n"
                                  "elemente des Makros nur auf eine Frontplatte.",
                                  "This circuit contains more than one front panel.\n"
                                  "Move all macro controls to a single front panel\n"
                                  "before saving as macro.",
                                  "Ce circuit dispose de plusieurs panneaux de contrôle.\n"
                                  "Déplacez toutes les commandes de macro sur un seul panneau de contrôle\n"
                                  "avant de sauvegarder comme une macro."),
                TMeldungsArt::Hinweis);
}

void TForm1::Makroimportieren1Click()
{
    const QString datei = DateiWaehlen(TDateiDialogArt::MakroImportieren);
    if (!datei.isEmpty())
        ImportMacro(datei, true, AktSchaltung);
}

void TForm1::Datei1Click()
{
    // Printing needs something to print.
    Drucken1->setEnabled(AktSchaltung && AktSchaltung->HatObjekte(false));
    for (size_t i = 0; i < History.size(); ++i)
        History[i]->setVisible(HistoryList.D[i].length() > 1);
    HistoryTrenner->setVisible(History[0]->isVisible());
    const bool haupt = TabSet->currentIndex() == 0;
    Speichern1->setEnabled(haupt);
    Speichernals1->setEnabled(haupt);
}

void TForm1::HistoryClick(int Tag)
{
    if (Tag >= 1 && Tag <= int(HistoryList.D.size()))
        LoadProjectFile(HistoryList.D[size_t(Tag - 1)]);
}

// --- macros ---

bool TForm1::ImportMacro(const QString& Datei, bool VonHand, TPlatine* Ziel)
{
    QString fehler;
    TMakro* makro = fProjekt->MakroImportieren(Datei, *Ziel, &fehler);
    if (!makro) {
        Meldung(QStringLiteral("Tessel"), fehler);
        return false;
    }
    Ziel->AllesMarkieren(false);
    Ziel->BtMarkieren(makro, true);
    // By hand it follows the mouse like anything pasted and lands where the user clicks, not
    // where the file had it (the clipboard is left alone).
    if (VonHand)
        Ziel->EinfuegenZiehen();
    if (HauptDesigner)
        HauptDesigner->MachTransparent();
    return true;
}

// --- file dialogs ---

QString TForm1::DateiWaehlen(TDateiDialogArt Art)
{
    QString titel, filter, endung, ordner;
    QFileDialog::AcceptMode modus = QFileDialog::AcceptOpen;
    switch (Art) {
    case TDateiDialogArt::ProjektOeffnen:
        titel = SprachText("Projekt öffnen", "Open project", "Ouvrir projet");
        filter = SprachText("Projektdatei (*.prj);;Makro (*.mak)", "Project (*.prj);;Macro (*.mak)",
                            "Projet (*.prj);;Macro (*.mak)");
        endung = QStringLiteral("prj");
        ordner = ProjektPfad;
        break;
    case TDateiDialogArt::ProjektSpeichern:
        titel = SprachText("Projekt speichern", "Save project", "Sauvegarder projet");
        filter = SprachText("Projektdatei (*.prj)", "Project (*.prj)", "Projet (*.prj)");
        endung = QStringLiteral("prj");
        ordner = ProjektPfad;
        modus = QFileDialog::AcceptSave;
        break;
    case TDateiDialogArt::MakroSpeichern:
        titel = SprachText("Makro speichern", "Save macro", "Sauvegarder macro");
        filter = SprachText("Makro (*.mak)", "Macro (*.mak)", "Macro (*.mak)");
        endung = QStringLiteral("mak");
        ordner = MakroPfad;
        modus = QFileDialog::AcceptSave;
        break;
    case TDateiDialogArt::MakroImportieren:
        titel = SprachText("Makro importieren", "Import macro", "Importer macro");
        filter = SprachText("Projektdatei (*.prj);;Makro (*.mak)", "Project (*.prj);;Macro (*.mak)",
                            "Projet (*.prj);;Macro (*.mak)");
        endung = QStringLiteral("mak");
        ordner = MakroPfad;
        break;
    case TDateiDialogArt::Beispiele:
        titel = SprachText("Beispiele", "Examples", "Exemples");
        filter = SprachText("Projektdatei (*.prj);;Makro (*.mak)", "Project (*.prj);;Macro (*.mak)",
                            "Projet (*.prj);;Macro (*.mak)");
        endung = QStringLiteral("prj");
        ordner = form1BeispielOrdner(ProgrammPfad, SprachIndex);
        break;
    }
    QFileDialog dlg(this, titel, ordner, filter);
    dlg.setAcceptMode(modus);
    dlg.setDefaultSuffix(endung);
    if (Art == TDateiDialogArt::MakroImportieren)
        dlg.selectNameFilter(dlg.nameFilters().value(1));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}
