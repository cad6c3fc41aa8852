#pragma once
// The front-panel window: the one window that shows the operator panel. It holds the main
// design surface with its numbered pages (tabs) or, while a macro is edited, that macro's nested
// surface. In edit mode a status bar offers grid, nudge and alignment tools and the tabs carry a
// page menu; in run mode a toolbar (and F1..F8) offers settings files, printing, the clipboard and
// the configuration requests, and every key goes to the elements' hotkeys and to the
// hotkey-receiving components. Its settings files live in fpsettings.cpp, its printing and its
// project record in fpprint.cpp, its settings dialog in fpsetupdlg.cpp.

#include "core/druckeinstellungen.h"
#include "base/translate.h"
#include "core/rect.h"
#include "platform/virtualkeys.h"
#include "panel/design.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QWidget>
#include <cstdint>
#include <functional>

class QAction;
class QFrame;
class QMenu;
class QPrinter;
class QScrollArea;
class QTimer;
class QToolBar;
class QToolButton;
class THintBox;
class TPreviewDlg;
class TReader;
class TWebLink;
class TWriter;
struct TFrontplattenRecord;
namespace platform {
class IniFile;
}

enum TToolbarMode : int32_t { tm_open = 0, tm_Auto = 1, tm_Closed = 2 };

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsToolWindow, bsSizeToolWin };

struct TRahmenStil {
    TFormBorderStyle Stil = TFormBorderStyle::bsSizeable;
    bool MinMaxIcons = true;
    friend bool operator==(const TRahmenStil&, const TRahmenStil&) = default;
};

// A filter as the settings and dialogs store it ("Text (*.TXT;*.RTF)|*.TXT;*.RTF|...") for Qt's
// file dialogs.
QString FPQtFilter(const QString& Filter);
// The file name of a path with either kind of separator.
QString FPDateiName(const QString& Pfad);

// The window's border from run mode, compiled program, sizeable, small title and full screen;
// each rule overrides the ones before it.
TRahmenStil BerechneRahmenStil(bool Laeuft, bool Compiled, bool Skalierbar, bool ToolTitel, bool Vollbild);

// The tabs of the panel pages, drawn by hand: grey inactive tabs, the active one boxed.
class TFPTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TFPTabBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
};

// A file dialog's settings as the window keeps them between uses.
struct TFPDateiDialog {
    QString FileName;
    QString Filter;     // "Einstellungen (*.EST)|*.EST"
    QString DefaultExt; // without the dot
};

// The window keeps the settings of its print-out (TDruckEinstellungen; PrinterOrient 0 portrait,
// 1 landscape) and stores them in its record.
class TFrontplatte : public QWidget, public TPanelTabs, public TDruckEinstellungen {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TFrontplatte* Sender)>;

    explicit TFrontplatte(QWidget* parent = nullptr);
    ~TFrontplatte() override;

    // The panel tabs, as the main surface uses them.
    int TabCount() const override;
    QString TabCaption(int Index) const override;
    void AddTab(const QString& Caption) override;
    void SetTabIndex(int Index) override;
    void TabChange(TDesign* Sender) override;
    int TabIndex() const;
    // Every tab removed, without change events.
    void AlleTabsEntfernen();
    // Anzahl tabs appended, the i-th named Name(i), without change events.
    void TabsAnfuegen(qsizetype Anzahl, const std::function<QString(qsizetype)>& Name);

    // Surfaces and modes.
    void AktiviereDesigner(TDesign* D);
    void SetEditMode(bool E, TDesign* D);
    void DisableAlleDesigner(TDesign* DD);
    void EnableAlleDesigner(TDesign* DD);
    void EnableAlleParentDesigner(TDesign* D);
    void AllesEntfernen();
    bool Simulieren() const { return fSimulieren; }
    void SetSimulieren(bool Value);
    void SetWindowParameters();
    // The border the window has now (computed, whatever the window system made of it).
    TRahmenStil RahmenStil() const { return fRahmenStil; }
    void ShowToolBtn(QAction* Btn, bool sichtbar);
    bool ToolsVerfuegbar() const;

    // Pages.
    void TabControl1Change();
    void CheckeFrontplattenNummern();
    void NeueFrontplatte1Click();
    void Lschen1Click();
    void Nachlinks1Click();
    void Nachrechts1Click();
    void FPopupPopup();
    void UmbenennenClick() { SetupBtnClick(); }

    // Toolbar actions; each acts only while its button is shown (InternalBtnClick always).
    void SetupBtnClick();
    void DlgBtnClick();
    void HelpBtnClick();
    void HWBtnClick();
    void InternalBtnClick();
    void HintBtnClick();
    void CopyBtnClick();
    void PrintBtnClick();

    // Keys: Windows virtual-key codes. The hotkey sender calls these directly with its keys.
    void FormKeyDown(uint16_t& Key, platform::TShiftState Shift);
    void FormKeyUp(uint16_t& Key, platform::TShiftState Shift);

    QString IconFilename() const { return fIconFilename; }
    void SetIconFilename(const QString& Value);
    bool FormShowHint() const { return fShowHint; }
    void SetFormShowHint(bool B);

    // The window record at the end of every project and macro file (fpprint.cpp). A record
    // that cannot be read leaves the window as it was.
    void WriteToStream(TWriter& W);
    void ReadFromStream(TReader& R, uint8_t Version);
    // The same in two halves, so a project can be read aside and shown only when all of it was
    // read: the record read from the window's current options, then applied.
    void RecordLesen(TReader& R, uint8_t Version, TFrontplattenRecord& Rec) const;
    void RecordAnwenden(const TFrontplattenRecord& Rec);

    // The window as a new project has it: no elements, one page, the default options and colour.
    void NeuesProjekt();
    // A main surface as a new project has it, hidden and not yet in the window (the caller owns it).
    TDesign* NeueHauptflaeche() const;
    // Neu becomes the main surface shown; the one before leaves the window, hidden, and is
    // returned to the caller, who frees it.
    TDesign* HauptflaecheEinsetzen(TDesign* Neu);
    // The record as WriteToStream writes it.
    void RecordFuellen(TFrontplattenRecord& r) const;

    // Requests from components, once window messages: switch to a panel and print it
    // (panel number 1.. in the low 12 bits, 4096 to print), and show or hide the hint box.
    void wm_FPActivate(int32_t LParam);
    void wm_FPHinweisText(const QString& Text);
    void wm_DisplayChange(QSize Bildschirm);

    // Grid, nudge and alignment tools.
    void SetRaster(int Tag);
    void SB_RasterClick();
    void SB_ZeichneRasterClick();
    void GridColorBtnClick();
    // 1 left, 2 up, 3 down, 4 right, by the grid step.
    void SB_CursorClick(int Tag);
    void ar_Links_BtnClick(int Tag);

    // Toolbar folding.
    void Timer1Timer();
    void NewToolPanelMouseEnter();
    void StatusbarMouseMove();

    // Runtime settings files (fpsettings.cpp).
    void SaveBtnClick();
    void OpenBtnClick();
    // Writes a settings file (*.EST): every section it held goes. False, with the reason
    // shown, when it cannot be written; the old file then stays.
    bool EinstellungSpeichern(const QString& F);
    void EinstellungLaden(const QString& F);
    bool SaveDefaults(const QString& F);
    bool SaveRunTimeOptions(const QString& F);
    void LoadDefaults(const QString& F);
    // A digest of what the elements would write into a settings file now. Remembered when the
    // project was opened or saved and at the end of a run, so a start can tell whether element
    // settings were edited since the retained-settings file was last written.
    QByteArray EinstellungsStand() const;
    void EinstellungsStandMerken();
    bool EinstellungenGeaendert() const;
    void WriteWindowOptions(platform::IniFile& ini);
    void ReadWindowOptions(const platform::IniFile& ini);

    // Web link: 0 never published, 1 only at run time, 2 always.
    int32_t WebPublishMode() const { return fWebPublishMode; }
    void SetWebPublishMode(int32_t Value);
    // Starts the installed server when none runs and connects; nothing in mode 0.
    void ConnectToWebServer();
    void DisconnectFromWebServer();
    bool WebClientConnected() const;
    TWebLink& WebLink() { return *fWebLink; }
    // The lines of page FPLNo (its heading and the elements), or of one control's details.
    void GetWebContent(int32_t FPLNo, const QString& Control, QStringList& WebContent);
    void GetWebPageHeader(int32_t FPLNo, QStringList& WebContent);

    // Capture, print and preview (fpprint.cpp).
    // The window's picture with the tool panel folded away; kept in FormImage.
    void GetFormImage();
    void FreeFormImage();
    // The preview dialog on FormImage; prints when it ends with "print".
    void DruckVorschau();
    // Prints FormImage on the selected printer; false when nothing could be printed.
    bool DruckeFormImage();
    // Selects PrinterInt (the default printer when it is out of range) and PrinterOrient.
    void DruckerWaehlen(QPrinter& Drucker) const;

    // Controls.
    QScrollArea* ScrollBox;
    QWidget* NewToolPanel;
    TFPTabBar* TabControl1;
    QFrame* Splitter1;
    QToolBar* ToolBar1;
    QAction* OpenBtn;
    QAction* SaveBtn;
    QAction* PrintBtn;
    QAction* CopyBtn;
    QAction* InternalBtn;
    QAction* HWBtn;
    QAction* DlgBtn;
    QAction* HintBtn;
    QAction* HelpBtn;
    QWidget* Statusbar;
    QToolButton* SB_Raster;
    QToolButton* SB_R4;
    QToolButton* SB_R8;
    QToolButton* SB_R16;
    QToolButton* SB_R32;
    QToolButton* SB_ZeichneRaster;
    QToolButton* GridColorBtn;
    QToolButton* SB_Left;
    QToolButton* SB_Up;
    QToolButton* SB_Down;
    QToolButton* SB_Right;
    QToolButton* ar_Links_Btn;
    QToolButton* ar_Rechts_Btn;
    QToolButton* ar_Oben_Btn;
    QToolButton* ar_Unten_Btn;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    QWidget* Panel1;
    QWidget* HiddenPanel; // handed to the element framework (the global of the same name)
    QMenu* FPopup;
    QAction* Umbenennen;
    QAction* Nachlinks1;
    QAction* Nachrechts1;
    QAction* NeueFrontplatte1;
    QAction* Lschen1;
    TFPDateiDialog SaveDialog1;
    TFPDateiDialog OpenDialog1;
    QTimer* Timer1;
    THintBox* HintBox;

    // Fields.
    int32_t fWebPublishMode = 0; // 0 never, 1 only at run time, 2 always
    TRect AltRect;               // left, top, width, height of the shown surface before
    TNotifyEvent fOnEscape;      // Esc, and closing during a run: the main window stops the run
    TNotifyEvent fOnSimStart;    // F9: the main window starts a run
    QString fIconFilename;
    bool FirstFlag = false;
    bool FullScreen = false;
    QImage FormImage;
    TPreviewDlg* Dlg = nullptr;
    TToolbarMode ToolbarMode = tm_open;
    TRect NormalSize; // left, top, width, height
    TDesign* MainModul = nullptr;
    QPointer<TDesign> AlterDesigner;
    QPointer<TDesign> AlterParent;
    TNotifyEvent OnEnde; // close request in a compiled program: the main window ends it
    QString TitelZeile;
    QPointer<TDesign> AktiverDesigner;
    bool WillsteSaveBtn = true;
    bool WillsteOpenBtn = true;
    bool WillsteHelpBtn = false;
    bool WillsteDlgBtn = true;
    bool WillsteToolTitel = false;
    bool WillsteSkalierbar = false;
    bool WillsteAutoSave = false;
    bool WillsteHintBtn = false;
    bool WillstePrintBtn = true;
    bool WillsteCopyBtn = true;
    bool WillsteHWBtn = false;
    bool WillsteInternalBtn = false;
    QString HelpFilename;
    TNotifyEvent OnRequestHardwareDialog;
    TNotifyEvent OnRequestInternalDialog;
    QString WebServerProgramm;
    int32_t WebRefresh = 5; // seconds

    // Called with the printer after it was selected and before printing starts (print to a
    // file instead, for instance).
    std::function<void(QPrinter& Drucker)> OnDruckerEinrichten;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void RecordOptionenEintragen(TFrontplattenRecord& r) const;
    void SeitenTauschen(int k, int j);
    void FormCreate();
    void SetzeSprache();
    void ErzeugeStatusbar();
    void ErzeugeToolbar();
    void ErzeugeTabPopup();
    void FormShow();
    void FormActivate();
    void FormResize();
    // False: the close is refused.
    bool FormCloseQuery();
    // False: the window stays open.
    bool FormClose();
    void WendeRahmenStilAn(const TRahmenStil& s);
    void WendeFensterFarbeAn();
    // The shown surface is enabled and takes the mouse, whatever its parent's edit mode says.
    void AktivenFreigeben();
    void SetzeAussenGeometrie(const TRect& r); // left, top, width, height of the outer frame
    QRect AussenGeometrie() const;
    int FensterZustand() const; // 0 normal, 1 minimized, 2 maximized
    void SetzeFensterZustand(int Zustand);
    void NudgeAuswahl(int Tag);
    bool TastenEmpfaenger(QObject* o) const;
    // The key this window acted on last and the widget it came to: passed up to that widget's
    // parents, the same key is not acted on again (the focus may have moved meanwhile, as when
    // the key opened a dialog that a signal closed). A new key's delivery forgets it.
    struct TTasteGesehen {
        const QEvent* Ereignis = nullptr;
        int Art = 0;
        QPointer<QWidget> Bei;
    } fTasteGesehen;

    bool fSimulieren = false;
    bool fShowHint = true;
    TRahmenStil fRahmenStil;
    bool fRahmenAngewandt = false;
    QWidget* fScrollInhalt = nullptr;
    TWebLink* fWebLink = nullptr;
    QByteArray fEinstellungsStand; // EinstellungsStand() when last remembered
};

// The one front-panel window, set by its constructor.
extern TFrontplatte* Frontplatte;
