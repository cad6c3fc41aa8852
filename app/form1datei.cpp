// The main window's file commands: new, open, save, save as, macros, history.

#include "app/apptexte.h"
#include "app/form1.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/publics.h"
#include "core/typedstream.h"
#include "core/ui/platinenansicht.h"
#include "core/ui/scrollboxex.h"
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
#include <QTemporaryDir>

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
    QString titel = QStringLiteral("Tessel Vorrak 4.0");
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
    if (HauptDesigner)
        return HauptDesigner;
    return Frontplatte ? Frontplatte->MainModul : nullptr;
}

// --- writing ---

void TForm1::SchreibeInhalt(TWriter& W, bool Makro)
{
    TPlatine& schaltung = Makro ? *AktSchaltung : *HauptSchaltung;
    TDesign* designer = Makro && AktDesigner ? AktDesigner : Hauptflaeche();
    SchaltungsStream().Schreiben(schaltung, W);
    if (designer)
        designer->AlleVisuellenFPElementeSpeichern(W);
    if (Frontplatte)
        Frontplatte->WriteToStream(W);
}

bool TForm1::SaveProjectFile(const QString& Datei)
{
    const bool makro = IstMakroDatei(Datei);
    DateiWarteCursor warten;
    QPointer<TDesign> gezeigt = Frontplatte ? Frontplatte->AktiverDesigner : QPointer<TDesign>();
    if (TDesign* haupt = Hauptflaeche(); Frontplatte && haupt) {
        if (!makro)
            Frontplatte->AktiviereDesigner(haupt);
        haupt->BelegeZPositionen();
    }
    QString fehler;
    const bool ok = SchreibeProjektDatei(Datei, DateiKennung, Compiling,
                                         [&](TWriter& W) { SchreibeInhalt(W, makro); }, &fehler);
    if (Frontplatte && gezeigt)
        Frontplatte->AktiviereDesigner(gezeigt);
    if (!ok) {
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

void TForm1::LeseInhalt(TReader& R, uint8_t Version)
{
    DateiVersion = Version;
    SchaltungsStream().Lesen(*AktSchaltung, R, Version);
    if (ImportModus)
        return;
    if (TDesign* haupt = Hauptflaeche()) {
        haupt->AlleVisuellenFPElementeLaden(R, Version);
        haupt->SetzeZPositionen();
    }
    if (Frontplatte) {
        Frontplatte->ReadFromStream(R, Version);
        if (CompiledFlag)
            QGuiApplication::setApplicationDisplayName(Frontplatte->windowTitle());
    }
}

bool TForm1::LoadProjectFile(const QString& DateiName, bool Fragen)
{
    if (Fragen && !AskSave())
        return false;
    // A name without a folder is taken from the working folder, as the user typed it; the
    // program never moves its working folder.
    const QString Datei = QFileInfo(platform::nativePath(DateiName)).absoluteFilePath();

    const bool frontplatteSichtbar = Frontplatte && Frontplatte->isVisible();
    if (Frontplatte)
        Frontplatte->hide();
    PlatineScrollbox->hide();
    DateiWarteCursor warten;

    // What was open is kept aside: a file that breaks off in the middle brings it back.
    QTemporaryDir ablage;
    const QString sicherung = ablage.isValid() ? ablage.filePath(QStringLiteral("vorher.prj")) : QString();
    const bool gesichert =
        !sicherung.isEmpty() &&
        SchreibeProjektDatei(sicherung, DateiKennung, false, [this](TWriter& W) { SchreibeInhalt(W, false); });
    const QString alteDatei = fAktDatei;
    const QString alterProjektPfad = ProjektPfad;

    bool geleert = false;
    QString fehler;
    const bool ok = LeseProjektDatei(
        Datei, Compiling, [this](TReader& R, uint8_t v) { LeseInhalt(R, v); }, &fehler,
        [&](const TDateiKennung&) {
            ProjektLeeren();
            geleert = true;
            LoadFlag = true;
            if (!ImportModus)
                ProjektPfad = dateiOrdner(Datei);
        });

    if (ok) {
        AktSchaltung->AllesMarkieren(false);
        AktSchaltung->OptimiereGeladeneDatei();
        if (Ansicht && AktSchaltung == &Ansicht->Platine())
            Ansicht->ZoomObjects(false);
        SetAktDatei(Datei);
        AddHistory(Datei);
        FensterInBildschirm();
    } else {
        if (geleert) {
            ProjektLeeren();
            if (gesichert)
                LeseProjektDatei(sicherung, false, [this](TReader& R, uint8_t v) { LeseInhalt(R, v); });
            AktSchaltung->AllesMarkieren(false);
            AktSchaltung->OptimiereGeladeneDatei();
            SetAktDatei(alteDatei);
            ProjektPfad = alterProjektPfad;
        }
        Meldung(QStringLiteral("Tessel"), fehler);
    }
    LoadFlag = false;
    if (Frontplatte && !ImportModus && !CompiledFlag && (ok || frontplatteSichtbar)) {
        Frontplatte->show();
        if (Frontplatte->AktiverDesigner)
            Frontplatte->AktiverDesigner->MachTransparent();
    }
    PlatineScrollbox->show();
    return ok;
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
    if (!HauptSchaltung || HauptSchaltung->BauteilListe.empty() || CompiledFlag)
        return true;
    const int antwort = SpeichernFrage();
    if (antwort == QMessageBox::Yes)
        Speichern1Click();
    return antwort != QMessageBox::Cancel;
}

void TForm1::NewProject()
{
    if (AskSave())
        ProjektLeeren();
}

void TForm1::ProjektLeeren()
{
    DateiWarteCursor warten;
    // 1.
    AktDesigner = HauptDesigner;
    if (HauptDesigner)
        HauptDesigner->hide();
    AktSchaltung = HauptSchaltung;
    // 2. Macros take their circuits and panel surfaces with them.
    HauptSchaltung->NoPaint = true;
    HauptSchaltung->AllesMarkieren(true);
    HauptSchaltung->OnDelete();
    HauptSchaltung->NoPaint = false;
    HauptSchaltung->Invalidate();
    // 3-5. The front panel as new.
    if (Frontplatte) {
        TFrontplatte& fp = *Frontplatte;
        fp.AllesEntfernen();
        fp.AlterDesigner = nullptr;
        fp.AlterParent = nullptr;
        fp.TitelZeile = SprachText("Frontplatte", "Front panel", "Panneau de contrôle");
        fp.setWindowTitle(fp.TitelZeile);
        TDesign& haupt = *fp.MainModul;
        haupt.Bezeichner = fp.TitelZeile;
        HauptBezeichner = fp.TitelZeile;
        fp.AktiviereDesigner(&haupt);
        fp.AlleTabsEntfernen();
        fp.AddTab(haupt.GetNewTabName());
        fp.SetTabIndex(0);
        fp.TabControl1Change();
        fp.WillsteDlgBtn = fp.WillsteOpenBtn = fp.WillsteSaveBtn = true;
        fp.WillsteHelpBtn = fp.WillsteToolTitel = fp.WillsteSkalierbar = false;
        fp.WillsteAutoSave = true;
        fp.HelpFilename.clear();
        fp.SetSimulieren(false);
        fp.SaveDialog1.FileName.clear();
        FrontplattenFarbe = ColorFromStored(14215660);
        haupt.BorderWidth = 0;
        haupt.BevelWidth = 1;
        haupt.BevelInner = bvNone;
        haupt.BevelOuter = bvNone;
        haupt.Color = FrontplattenFarbe;
        haupt.SetHintergrundfarbe(FrontplattenFarbe);
        haupt.RahmenWieFrontplatte = true;
        haupt.HintergrundWieFrontplatte = true;
        haupt.setEnabled(true);
        fp.NewToolPanel->show();
        fp.SetWebPublishMode(0);
    }
    // 6.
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
    if (!fAktDatei.isEmpty())
        SaveProjectFile(fAktDatei);
    else
        Speichernals1Click();
}

void TForm1::Speichernals1Click()
{
    const QString datei = DateiWaehlen(TDateiDialogArt::ProjektSpeichern);
    if (datei.isEmpty() || !SaveProjectFile(datei))
        return;
    ProjektPfad = dateiOrdner(datei);
    if (Frontplatte && Frontplatte->WillsteAutoSave)
        Frontplatte->SaveDefaults(datei);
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
                                  "avant de sauvegarder comme une macro."));
    else
        Meldung(titel, SprachText("Diese Schaltung verwendet mehr als eine Frontplatte.\n"
                                  "Dies ist für Makros nicht erlaubt. Setzen Sie alle Bedienungs-\n"
                                  "elemente des Makros nur auf eine Frontplatte.",
                                  "This circuit contains more than one front panel.\n"
                                  "Move all macro controls to a single front panel\n"
                                  "before saving as macro.",
                                  "Ce circuit dispose de plusieurs panneaux de contrôle.\n"
                                  "Déplacez toutes les commandes de macro sur un seul panneau de contrôle\n"
                                  "avant de sauvegarder comme une macro."));
}

void TForm1::Makroimportieren1Click()
{
    const QString datei = DateiWaehlen(TDateiDialogArt::MakroImportieren);
    if (!datei.isEmpty())
        ImportMacro(datei, true, AktSchaltung);
}

void TForm1::Datei1Click()
{
    // Printing needs a component to print; the print command comes with circuit printing.
    Drucken1->setEnabled(false);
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
    TMakro* makro = nullptr;
    QString fehler;
    const bool ok = LeseProjektDatei(
        Datei, false,
        [&](TReader& R, uint8_t Version) { makro = LoadMacroCircuit(nullptr, R, Datei, Version, Ziel, true); },
        &fehler);
    if (!ok) {
        Meldung(QStringLiteral("Tessel"), fehler);
        return false;
    }
    Ziel->AllesMarkieren(false);
    Ziel->BtMarkieren(makro, true);
    // Placing it by hand (cut, then pasted to follow the mouse) is the editing host's job.
    (void)VonHand;
    if (HauptDesigner)
        HauptDesigner->MachTransparent();
    return true;
}

TMakro* TForm1::LoadMacroCircuit(TMakro* M, TReader& R, const QString& Datei, uint8_t Version, TPlatine* Ziel,
                                 bool AusDatei)
{
    // 1, 2.
    const QPoint scrollPos = Ziel->ScrollPos;
    std::unique_ptr<TMakro> neu;
    if (!M) {
        neu = std::make_unique<TMakro>();
        neu->Name = MakroNameAusDatei(Datei);
        neu->Filename = Datei;
        M = neu.get();
    }
    // 3. The macro's panel surface, nested in the one shown.
    TDesign* eltern = AktDesigner ? AktDesigner : Hauptflaeche();
    TDesign* designer = eltern ? qobject_cast<TDesign*>(eltern->CreateComponent(QStringLiteral("TDesign"))) : nullptr;
    if (designer) {
        designer->setFrontplattenNr(Hauptflaeche() ? Hauptflaeche()->AktiveFrontplatte() : 0);
        M->Designer = designer;
        M->ParentDesigner = eltern;
    }
    // 5. Its circuit, bound both ways; the main window owns it from here on.
    TMakroSchaltung eintrag;
    eintrag.Makro = M;
    eintrag.Schaltung = NeueSchaltung();
    eintrag.Designer = designer;
    TPlatine* innen = eintrag.Schaltung.get();
    innen->BenutztVonSchaltung = Ziel;
    innen->BenutztVonMakro = M;
    innen->Hauptschaltung = Ziel->Haupt();
    M->Schaltung = innen;
    fMakroSchaltungen.push_back(std::move(eintrag));

    try {
        // 6.
        AktDesigner = designer ? designer : eltern;
        // Whether the print block follows is the circuit's call: files carry it.
        (void)AusDatei;
        SchaltungsStream().Lesen(*innen, R, Version);
        if (designer) {
            designer->AlleVisuellenFPElementeLaden(R, Version);
            const TRect r = designer->GetMaxRect();
            designer->resize(std::max(r.Right, 0) + 12, std::max(r.Bottom, 0) + 12);
            designer->SetzeZPositionen();
        } else {
            MakroDekorUeberlesen(R, Version);
        }
        AktDesigner = eltern;
    } catch (...) {
        AktDesigner = eltern;
        // A macro that could not be read leaves no circuit or surface behind.
        BauteilEntfernt(Ziel, M);
        throw;
    }
    // 7, 8.
    innen->AllesMarkieren(false);
    innen->OptimiereGeladeneDatei();
    Ziel->ScrollPos = scrollPos;
    MakroPinsAbgleichen(*M, innen->BauteilListe);
    // 9.
    if (neu)
        Ziel->BauteilAufnehmen(neu.release());
    // 10.
    if (designer)
        designer->setVisible(!designer->isEmpty());
    return M;
}

// --- file dialogs ---

QString TForm1::DateiWaehlen(TDateiDialogArt Art)
{
    QString titel, filter, endung, ordner;
    QFileDialog::AcceptMode modus = QFileDialog::AcceptOpen;
    switch (Art) {
    case TDateiDialogArt::ProjektOeffnen:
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
        filter = SprachText("Projektdatei (*.prj);;Makro (*.mak)", "Project (*.prj);;Macro (*.mak)",
                            "Projet (*.prj);;Macro (*.mak)");
        endung = QStringLiteral("mak");
        ordner = MakroPfad;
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
