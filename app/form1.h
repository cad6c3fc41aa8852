#pragma once
// The main window: it holds the project (the main circuit, the circuits of the macros and their
// front-panel parts, core/projekt.h) and its run (core/lauf.h), shows the open circuits in tabs,
// and carries the clipboard stream, the two run timers, the main settings file and the file
// commands (new, open, save, save as, macros, history). The front-panel window is a window of
// its own (Frontplatte) that the main window drives.

#include "app/einstellungen.h"
#include "core/projektdatei.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QIODevice;
class QBuffer;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMessageBox;
class QMenu;
class QProgressBar;
class QScrollArea;
class TInfoDlg;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;
class TBauteilPin;
class TBibo;
class TDesign;
class THintBox;
class TIOBauteil;
class TLauf;
class TLaufUhr;
class TMakro;
class TPlatine;
class TProjekt;
class TPlatinenAnsicht;
class TReader;
class TWriter;
class TScrollBoxEx;
namespace platform {
class IniFile;
}

struct TStartParameter {
    bool Compiled = false;  // the executable is not named like the editor
    QStringList Argumente;  // the command line without the program
    bool Splash = true;     // the title picture while the window is made (editor only)
};

enum class TDateiDialogArt { ProjektOeffnen, ProjektSpeichern, MakroSpeichern, MakroImportieren, Beispiele };

// What a message box says, and so its icon: a failure never looks like a mere notice.
enum class TMeldungsArt { Hinweis, Warnung, Fehler };

class TForm1 : public QMainWindow {
public:
    explicit TForm1(const TStartParameter& P = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // --- start-up and close ---
    void FormShow();
    void FormActivate();
    // False: the close is refused (Cancel, or a run that is stopped first).
    bool FormCloseQuery();
    void CloseTimerTimer();
    // Raised once the window has closed for good: the program ends.
    std::function<void()> OnGeschlossen;
    // A compiled program without a readable "comp.mod" closes at once.
    bool SofortGeschlossen() const { return fSofortGeschlossen; }

    // --- project files ---
    const QString& AktDatei() const { return fAktDatei; }
    void SetAktDatei(const QString& Name);
    // Writes a project, or a macro file for ".MAK": the circuit shown and its panel surface.
    // False (with the message shown) when it could not be written; the old file then stays.
    bool SaveProjectFile(const QString& Datei);
    // Reads a project (a macro file as if it were one). Fragen: the save question runs first.
    // A file that cannot be read leaves the open project and its name as they were. Asked for
    // during a start or a run (by any path: menu, shortcut, history, a link's command), it first
    // ends them as the stop does and reads once they have ended (false meanwhile).
    bool LoadProjectFile(const QString& Datei, bool Fragen = true);
    // The save question; false only for Cancel. Nothing is asked for an empty main circuit, an
    // unchanged project or in a compiled program.
    bool AskSave();
    // SIGTERM, SIGINT or the end of the session: the program ends as its close command does, with
    // every question's default: open dialogs go, a run stops as the user's stop does, settings
    // are saved, a changed project is kept in "Backup.prj" (never written over its own file), and
    // no box waits for an answer.
    void SignalEnde();
    bool SignalEndeLaeuft() const { return fSignalEnde; }
    // Whether the project differs from what was last opened, saved or made new. Only what the
    // file would hold counts: the panel window's place and size or the page shown do not. A
    // project whose state cannot be taken counts as changed.
    bool ProjektGeaendert();
    // The project as it stands is the one opened or saved.
    void ProjektStandMerken();
    // With "Remember last setting" the panel's settings go into the project's retained-settings
    // file with every save, so a run start reads back what was saved.
    void PanelEinstellungenSpeichern(const QString& ProjektDatei);
    // As LoadProjectFile, the start or run ends first.
    void NewProject();
    // The project cleared as by New, without the question.
    void ProjektLeeren();
    void ffnen2Click();
    void Speichern1Click();
    void Speichernals1Click();
    void MakroSpeichern1Click();
    void Makroimportieren1Click();
    void Datei1Click();
    void HistoryClick(int Tag);
    // Reads a macro file into Ziel as a new macro; false (message shown) when it could not be read.
    bool ImportMacro(const QString& Datei, bool VonHand, TPlatine* Ziel);
    // The project shown and its run; gone once the window has closed.
    TProjekt& Projekt() const { return *fProjekt; }
    TLauf& Lauf() const { return *fLauf; }
    TLauf* LaufOderNichts() const { return fLauf.get(); }
    // A run, or a run's start, is under way: the operator's stop applies.
    bool LaufOderStart() const;
    // A project change (Danach) asked for during a start, a run or a pass: the start or run is
    // ended as the stop does, and Danach comes once they and the pass have ended (true); false
    // when nothing is under way and the change may act now.
    bool ProjektWechselAufschieben(std::function<void()> Danach);
    // Input from the window system that asks for the stop: Escape to this window or the panel,
    // a press on the stop button (THardwareDienste::IstStop).
    bool IstStopEingabe(QObject* Ziel, const QEvent& Eingabe) const;

    // --- settings and history ---
    void ReadHistory();
    void ShowHistory();
    void AddHistory(const QString& Datei);
    void EinstellungenLesen();
    void EinstellungenSchreiben();

    // --- retained state and web link ---
    void SaveStandbyFile(const QString& ProjektDatei);
    void LoadStandbyFile(const QString& ProjektDatei);
    void ConnectToWebServer();
    // A warning of a driver, a library load, a link or a component: each text once per run.
    // During a run in a box that nothing waits for; while a run starts they are gathered into
    // one such notice; without a run in a message box.
    void WarnungEinmal(const QString& Titel, const QString& Text);
    // A device's state (THardwareDienste::Zustand): one notice per device that says what is true
    // now; the box still open takes the new text, else a new one shows it. While a run starts,
    // gathered as the warnings are.
    void ZustandZeigen(const QString& Titel, const QString& Schluessel, const QString& Text);
    void DisconnectFromWebServer();
    void Timer10SecTimer();

    // The main window's events bound on a circuit the project made (the main one, a macro's).
    void SchaltungEinrichten(TPlatine& S);
    // Starts a run (start button pressed).
    void StarteLauf();

    // --- library palette (app/form1bibo.cpp) ---
    // One page of the palette: its name in the current language, its library file in BiboVerz
    // and its group (0 front-panel elements, 1 logic, 2 analogue, 3 miscellaneous, 4 hardware).
    struct TBiboEintrag {
        QString Name;  // up to 30 characters
        QString Datei; // up to 20 characters
        uint8_t Gruppe = 0;
    };
    static constexpr int BiboEintragAnzahl = 60;
    std::array<TBiboEintrag, BiboEintragAnzahl> BiboEintrag;
    TBibo* Bibo = nullptr;
    QToolButton* BiboButton = nullptr; // caption: the page shown; its menu: PopupBibo
    int BiboButtonTag = -1;            // entry index of the page shown, -1 for the macro page
    QMenu* PopupBibo = nullptr;
    std::array<QMenu*, 5> BiboGruppen{}; // the group submenus, the first five items of PopupBibo
    QAction* Makros1 = nullptr;          // "Makros": the macro page (tag 1000)
    QAction* Del1 = nullptr;             // "Makro löschen"
    // A page chosen in the menu; nullptr shows entry 16 ("Anzeigen").
    void BiboSeiteClick(QAction* Item);
    void sb_BiboPlusClick();
    void sb_BiboMinusClick();
    void cb_NurTextClick();
    // The macro page: one palette entry per macro file in MakroPfad.
    void MakroClick();
    void BiboSelect(TBibo* Sender);
    void MakroSelect(TBibo* Sender);
    void BiboLeseDateiKennung(QIODevice& aStream, TReader& R);
    // The menu item of a page (tag = entry index), none for an entry without one.
    QAction* BiboSeitenItem(int Eintrag) const;
    // At creation: the page table, its menu, the palette and its events.
    void BiboErzeugen();
    // A page's library: the file in BiboVerz, else the page built from the component tables.
    void BiboSeiteLaden(const QString& Datei);

    // --- quick search (app/schnellsuche.cpp) ---
    // At creation: the search panel on the palette side, its popup menu and their events.
    void SchnellsucheErzeugen();
    // AlleBauteilNamen and AlleBauteilKlassen made anew from every palette page.
    void SammleBauteilNamen();
    void SearchBtnClick();
    void SearchEditChange();
    void SearchPopupPopup();
    // The selected result into the circuit shown, as a paste that follows the mouse.
    void SearchAddClick();
    // A double click arms the add; the following button release on the list runs it.
    void SearchResultListboxDblClick();
    void SearchResultListboxMouseUp();
    bool SearchMouseIsDown = false;
    QWidget* SearchPanel = nullptr; // hidden at start
    QLineEdit* SearchEdit = nullptr;
    QListWidget* SearchResultListbox = nullptr;
    QMenu* SearchPopup = nullptr;
    QAction* SearchAdd = nullptr;

    // --- run control (app/form1lauf.cpp) ---
    // Saves the backup (editor) or reads the hardware settings (compiled), prepares the circuit
    // and runs it: in fast mode the fast loop then starts from the event loop and runs until the
    // run stops or slow mode is chosen; in slow mode the simulation timer drives the passes.
    virtual void StartSimulation();
    virtual void SB_StopClick();
    void SimTimerTimer();
    void LMDHiTimer1Timer();
    void cbSpeedChange();
    void SB_HILOClick();
    // The tool bar, the menus, the circuits and the palette controls: locked during a run.
    void EditierElementeFreigeben(bool Frei);
    TBauteilPin* MeterPin = nullptr; // output driving the wire under the mouse during a run

    // --- circuit editing host and macro windows (app/form1bearbeiten.cpp) ---
    // The circuit events, bound on every circuit the window makes.
    void SchaltungsEreignisseBinden(TPlatine& S);
    void PlatinePopupRequest(TPlatine* S);
    void EditModusKnoepfeNachfuehren(int Modus); // a TEditMode
    // Tool buttons by what the circuit shown allows (nothing while a run lasts).
    void WerkzeugeAktualisieren();
    // 1 Standard, 2 Zoom, 3 connections: every open circuit takes the mode.
    void EditModeBtnClick(int Tag);
    void NeuerTextClick();
    void RasterClick();
    void Loeschen1Click();
    void Eigenschaften2Click();
    void Drehen1Click();
    void Nachvornesetzen1Click();
    void Nachhintensetzen1Click();
    // Runs an edit command that reads or writes a stream; false (and shown) when it failed.
    bool BearbeitenSicher(const std::function<void()>& Befehl);
    void Kopieren1Click();
    void Einfuegen1Click();
    void Ausschneiden1Click();
    void Duplizieren1Click();
    void Allesauswaehlen1Click();
    void MakroBearbeiten1Click();
    void Bearbeiten1Click();
    void Fenster1Click();
    void OptionClick();
    void HilfeClick();
    void FrontplatteAnzeigen();
    void HinweistexteClick();
    // Macro windows: one tab per open circuit.
    void MakroFensterOeffnen(TMakro* M);
    void TabSetChange(int Index);
    void Makrofensterschliessen1Click();
    void Naechstes1Click();
    void MakroUmbenannt(TMakro* M);
    // The keys of the window (key preview); true when the key was taken.
    bool TasteGedrueckt(int Taste, Qt::KeyboardModifiers Modifiers);
    QMenu* BauteilMenu = nullptr;

    // --- fields ---
    bool AutoRun = false;
    QStringList AlleBauteilNamen;
    QStringList AlleBauteilKlassen;
    TPlatine* AktSchaltung = nullptr;
    TPlatine* HauptSchaltung = nullptr;     // the project's main circuit; none after the close
    std::vector<TPlatine*> SchaltungsListe; // the circuits in the tabs; item 0 is the main circuit
    bool LoadFlag = false;
    QPointer<TDesign> AktDesigner;
    QPointer<TDesign> HauptDesigner;
    bool TasteNochGedrueckt = false;
    TProgramm Programm = TProgramm::Vorrak;
    TDateiKennung DateiKennung;
    std::unique_ptr<platform::IniFile> TSIniFile; // "Settings\VORTES.INI", held in memory
    THistory HistoryList;
    bool Compiling = false;
    QString MakroPfad;
    bool WillsteSimulieren = false;
    QString BiboVerz;

    QTimer* SimTimer = nullptr;    // 1 ms
    QTimer* LMDHiTimer1 = nullptr; // 50 ms
    QTimer* CloseTimer = nullptr;  // 1000 ms, off
    QTimer* Timer10Sec = nullptr;  // 10000 ms
    QBuffer* AblageStream = nullptr;
    THintBox* HintBox = nullptr;

    // --- controls ---
    TScrollBoxEx* PlatineScrollbox = nullptr;
    TPlatinenAnsicht* Ansicht = nullptr;
    QScrollArea* SB_Bibliothek = nullptr;
    QWidget* Panel7 = nullptr;
    QWidget* P_TabSet = nullptr;
    QTabBar* TabSet = nullptr;
    QLabel* Status = nullptr;
    QComboBox* cbSpeed = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QLineEdit* MakroPathEdit = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QToolButton* SB_Start = nullptr;
    QToolButton* SB_Stop = nullptr;
    QToolButton* SB_HILO = nullptr;
    QToolButton* StandardBtn = nullptr;
    QToolButton* LineBtn = nullptr;
    QToolButton* ZoomBtn = nullptr;
    QToolButton* SB_Front = nullptr;
    QToolButton* SB_Status = nullptr;
    QToolButton* HintBtn = nullptr;
    QToolButton* CloseBibo = nullptr;
    QToolButton* cb_NurText = nullptr;
    QToolButton* sb_BiboPlus = nullptr;
    QToolButton* sb_BiboMinus = nullptr;
    QToolButton* SearchBtn = nullptr;

    QMenu* Datei1 = nullptr;
    QAction* DateiNeuBtn = nullptr;
    QAction* ffnen2 = nullptr;
    QAction* Speichern1 = nullptr;
    QAction* Speichernals1 = nullptr;
    QAction* Makroimportieren1 = nullptr;
    QAction* MakroSpeichern1 = nullptr;
    QAction* Drucken1 = nullptr;
    QAction* N3 = nullptr;
    QAction* Compilieren = nullptr;
    std::array<QAction*, 4> History{};
    QAction* HistoryTrenner = nullptr;
    QAction* Beenden1 = nullptr;
    QAction* SB_Raster = nullptr;  // tool bar grid button
    QAction* tb_Compile = nullptr;
    QAction* ToolButton3 = nullptr; // save

    // A message box with the icon of its kind.
    void Meldung(const QString& Titel, const QString& Text, TMeldungsArt Art = TMeldungsArt::Fehler)
    {
        MeldungZeigen(Titel, Text, Art);
    }

protected:
    // Message boxes and file dialogs; tests answer them without a window.
    virtual void MeldungZeigen(const QString& Titel, const QString& Text, TMeldungsArt Art);
    // A box with its OK button that returns at once (no event loop of its own): a run goes on
    // while it is open. Einzelheiten, when given, behind the box's details button. The box shown,
    // or null (the program ends: the text went to the error output).
    virtual QMessageBox* HinweisZeigen(const QString& Titel, const QString& Text, TMeldungsArt Art,
                                       const QString& Einzelheiten);
    // QMessageBox::Yes, No or Cancel.
    virtual int SpeichernFrage();
    // At a run start, when element settings were edited since the retained-settings file was
    // written: QMessageBox::Yes keeps them, No loads the saved ones, Cancel starts nothing.
    virtual int EinstellungenFrage();
    // The chosen file, empty for Cancel.
    virtual QString DateiWaehlen(TDateiDialogArt Art);

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    // The examples command opens its dialog through DateiWaehlen.
    friend void form1Beispiele(TForm1& F);

private:
    // Editing host (app/form1bearbeiten.cpp).
    void BearbeitenEinrichten();
    bool BearbeitenEreignis(QObject* o, QEvent* e);
    // Shows S in the scroll box: the view of the circuit shown is parked, S's view (kept or new)
    // takes its place at S's stored scroll position.
    void SchaltungZeigen(TPlatine* S);
    // The tab, list entry and view of a circuit that goes away (its macro was deleted).
    void SchaltungsFensterEntfernen(TPlatine* S);
    // Every view freed; before the circuits go.
    void AnsichtenFreigeben();
    // Component removed: macro pins counted anew, windows and elements freed.
    void BauteilEntferntEditor(TPlatine* S, TIOBauteil* B);
    QAction* Aktion(const char* Name) const;
    std::vector<std::pair<TPlatine*, TPlatinenAnsicht*>> fAnsichten; // parked views, owned
    std::vector<std::pair<const TPlatine*, double>> fAnsichtZoom;
    QAction* fTbAusschneiden = nullptr;
    QAction* fTbKopieren = nullptr;
    QAction* fTbEinfuegen = nullptr;
    QAction* fTbDuplizieren = nullptr;
    QAction* fTbLoeschen = nullptr;
    QAction* fTbZoomMarkierte = nullptr;
    QAction* fTbZoomAlle = nullptr;

    // Run control (app/form1lauf.cpp).
    void LaufEinrichten();
    // The run's share of the window's events: the start button's mouse, the circuit's mouse.
    bool LaufEreignis(QObject* o, QEvent* e);
    void MeterPinSuchen(QPoint AnsichtPixel);
    QSet<QString> fGezeigteWarnungen; // since the run started; a new run shows them again
    // While a run starts: the warnings gathered for its one notice (caption, text).
    bool fStartHinweiseSammeln = false;
    std::vector<std::pair<QString, QString>> fStartHinweise;
    // Shows the gathered notice once the warnings already queued have come.
    void StartHinweiseZeigen();
    // The boxes shown without a parent window (none visible then), closed with the window.
    std::vector<QPointer<QWidget>> fHinweisBoxen;
    // The notice box of each device's state, by caption and key, while it is open.
    std::map<QString, QPointer<QMessageBox>> fZustandsBoxen;
    // The run's ticks on the two timers and its event pump on the application's queue.
    std::unique_ptr<TLaufUhr> fUhr;
    std::vector<std::pair<TPlatine*, int>> fLaufEditModes;        // edit modes before the run
    std::vector<std::pair<QPointer<QAction>, bool>> fGesperrteAktionen; // enabled before the run
    std::vector<std::pair<QPointer<QWidget>, bool>> fGesperrteWidgets;

    void FormCreate();
    void ErzeugeFenster();
    void ErzeugeMenue();
    void ErzeugeToolbar();
    void SetzeSprache();
    void BauteilEntfernt(TPlatine* S, TIOBauteil* B);
    void FensterInBildschirm();
    // The project's main circuit shown alone in the tab of the main circuit (after a load).
    void HauptschaltungZeigen();
    // The project's circuits close the run and the views; the close frees them.
    void ProjektFreigeben();
    QString ProjektAnzeige(const QString& Datei) const;
    // A digest of what a project file would hold (see ProjektGeaendert); empty when it could not
    // be written.
    QByteArray ProjektStand();
    // The front panel's main surface, also before the first showing.
    TDesign* Hauptflaeche() const;

    TStartParameter fStart;
    QString fAktDatei;
    std::unique_ptr<TProjekt> fProjekt;
    std::unique_ptr<TLauf> fLauf;
    QByteArray fGemerkterStand; // ProjektStand() when last opened, saved or made new
    bool fErsteAnzeige = true;
    bool fSofortGeschlossen = false;
    bool fGeschlossen = false;
    bool fSignalEnde = false;
    bool fHinweiseZeigen = true;
    TInfoDlg* fSplash = nullptr;
};

// The one main window, set while it exists.
extern TForm1* Form1;

// Where the front-panel window goes when no project placed it: beside the main window (its
// frame Hauptfenster), else below it, within the free area of its screen. Where neither has room
// the place that covers least of the main window wins, and it never covers the menu and tool
// bar, which end at LeistenUnten (screen pixels).
QPoint FrontplattenVorgabePlatz(const QRect& Hauptfenster, int LeistenUnten, QSize Frontplatte, const QRect& Bildschirm);

// The notice of a run start listing what its drivers lack (Warnungen: caption, text): the
// drivers with the same text share one entry. Text is the heading and the entries; where they
// would make the box taller than the screen, Text names the drivers alone and Einzelheiten
// holds the entries in full.
struct TStartHinweis {
    QString Text;
    QString Einzelheiten;
};
TStartHinweis StartHinweis(const std::vector<std::pair<QString, QString>>& Warnungen);

// The pass rate as the status label shows it: "9999 Hz", "10.0 kHz" (decimal separator of the
// program).
QString FrequenzText(int32_t Frequenz);
