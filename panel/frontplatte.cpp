/*
 * Runs the front-panel window: its tab bar, toolbars, scroll box and the surfaces shown in it.
 * FormCreate builds the widgets first, then the main surface, and switches to edit mode.
 * SetSimulieren changes between editing and running, and SetWindowParameters derives frame,
 * buttons and edit state from it. AktiviereDesigner brings one surface into the scroll box and
 * puts the former one back where it came from. Tab changes go through TabControl1Change to the
 * active surface, while keys come through the application's event filter to FormKeyDown and
 * FormKeyUp.
 */
#include "panel/frontplatte.h"

#include "core/panelservice.h"
#include "core/sharedhelpers.h"
#include "base/publics.h"
#include "base/translate.h"
#include "hardware/ui/dialoghelpers.h"
#include "panel/bildtakt.h"
#include "panel/elementklassen.h"
#include "panel/elements/beschriftung.h"
#include "panel/fpshared.h"
#include "panel/hintbox.h"
#include "panel/selectionframe.h"
#include "panel/storedcolor.h"
#include "panel/webausgabe.h"
#include "panel/weblink.h"
#include "platform/winpath.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

// Set at the end of FormCreate and reset by the destructor if it still names that window, so it
// can be null.
TFrontplatte* Frontplatte = nullptr;

QString FPQtFilter(const QString& Filter)
{
    // "Text (*.TXT;*.RTF)|*.TXT;*.RTF" -> "Text (*.TXT *.RTF)": Qt reads the patterns from the
    // parentheses of the description.
    const QStringList teile = Filter.split(QLatin1Char('|'));
    QStringList qt;
    // Takes the parts in pairs. An odd last part has no pattern and is dropped, so a text without
    // '|' gives an empty filter.
    for (qsizetype i = 0; i + 1 < teile.size(); i += 2) {
        QString text = teile[i];
        const qsizetype klammer = text.indexOf(QLatin1Char('('));
        // A description without parentheses stays whole: "A (*.A)|*.A|B|*.B" becomes "A (*.A);;B
        // (*.B)".
        if (klammer >= 0)
            text.truncate(klammer);
        qt << text.trimmed() + QStringLiteral(" (") + QString(teile[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                  QLatin1Char(')');
    }
    return qt.join(QStringLiteral(";;"));
}

// Accepts both separators, so a path stored under Windows gives its file name on other systems
// too: "C:\x\logo.ico" gives "logo.ico". Without a separator both searches return -1 and the whole
// text comes back; a path that ends in a separator gives an empty name.
QString FPDateiName(const QString& Pfad)
{
    const qsizetype trenner = std::max(Pfad.lastIndexOf(QLatin1Char('/')), Pfad.lastIndexOf(QLatin1Char('\\')));
    return Pfad.mid(trenner + 1);
}

// SetWindowParameters passes running, compiled, resizable, small title bar and full screen, in
// that order. Each later test overrides the style chosen before it, so the order of the tests
// matters. Editing is R and C both false: the frame is then sizeable, or bsSizeToolWin with T, and
// F has no effect on the style. A run with F ends as bsNone whatever S and T say.
TRahmenStil BerechneRahmenStil(bool R, bool C, bool S, bool T, bool F)
{
    using B = TFormBorderStyle;
    TRahmenStil s;
    s.Stil = ((!R && !C) || (R && S)) ? B::bsSizeable : B::bsSingle;
    if (T && (S || (!R && !C)))
        s.Stil = B::bsSizeToolWin;
    if (T && !S && (R || C))
        s.Stil = B::bsToolWindow;
    if (F && (C || R))
        s.Stil = B::bsNone;
    // Editing has the minimise and maximise buttons in any case; otherwise they need a resizable
    // panel that is not full screen.
    s.MinMaxIcons = (S && !F) || (!R && !C);
    return s;
}

namespace {

// The scroll box's content: the shown surface fills it unless it keeps its own size (full
// screen), and the hint box lies on top.
class TFPWScrollInhalt : public QWidget {
public:
    using QWidget::QWidget;
    // Becomes null by itself when the surface is deleted. AktiviereDesigner sets it to the surface
    // that follows the content's size and clears it for a full-screen main surface.
    QPointer<QWidget> Ausgerichtet;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // The parent is checked as well, because a surface can move to another parent while it is
        // still noted here.
        if (Ausgerichtet && Ausgerichtet->parentWidget() == this)
            Ausgerichtet->setGeometry(rect());
    }
};

// The surface a nested surface belongs to: its parent, or the surface of the frame it sits in.
TDesign* fpwElternDesigner(TDesign* D)
{
    // A selected nested surface sits inside a selection frame, so one such level is skipped. The
    // surface that lies directly in the scroll content gets nullptr, which ends the upward walk in
    // EnableAlleParentDesigner.
    QWidget* w = D->parentWidget();
    if (w && w->inherits("TSizer"))
        w = w->parentWidget();
    if (auto* d = qobject_cast<TDesign*>(w))
        return d;
    return nullptr;
}

// The alignment buttons' pictures: a bar for the edge or centre line, two boxes against it.
QIcon fpwAusrichtBild(int code)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(QColor(0x40, 0x70, 0xC0));
    // Codes 0, 1 and 4 are left, right and centre on an upright line; 2, 3 and 5 are top, bottom
    // and centre on a level one. The same codes go to Ausrichten.
    const bool senkrecht = code == 0 || code == 1 || code == 4;
    const int linie = code == 0 || code == 2 ? 1 : code == 1 || code == 3 ? 14 : 8;
    if (senkrecht) {
        p.drawLine(linie, 0, linie, 15);
        // The boxes are 10 and 6 pixels long and touch the line or are centred on it. For code 1
        // they start at 4 and 8, so both end at 14, where the line is. For code 4 they start at 3
        // and 5, so both have their middle at 8.
        const int l1 = code == 0 ? 2 : code == 1 ? 14 - 10 : 8 - 5;
        const int l2 = code == 0 ? 2 : code == 1 ? 14 - 6 : 8 - 3;
        p.drawRect(l1, 2, 10, 4);
        p.drawRect(l2, 9, 6, 4);
    } else {
        p.drawLine(0, linie, 15, linie);
        const int t1 = code == 2 ? 2 : code == 3 ? 14 - 10 : 8 - 5;
        const int t2 = code == 2 ? 2 : code == 3 ? 14 - 6 : 8 - 3;
        p.drawRect(2, t1, 4, 10);
        p.drawRect(9, t2, 4, 6);
    }
    return QIcon(pm);
}

QIcon fpwFarbBild(QRgb farbe)
{
    QPixmap pm(16, 16);
    pm.fill(QColor::fromRgb(farbe));
    QPainter p(&pm);
    p.setPen(Qt::black);
    // A one-pixel outline reaches one pixel beyond the given width, so 15 covers the full 16 by 16
    // picture.
    p.drawRect(0, 0, 15, 15);
    return QIcon(pm);
}

// A help document stored in a project is opened only when it is a document of the kinds the
// settings dialog offers, never a program.
bool fpwHilfeDokumentErlaubt(const QString& datei)
{
    static const char* const endungen[] = {"hlp", "chm", "txt", "rtf", "doc", "wri", "htm", "html", "pdf"};
    const QFileInfo fi(datei);
    // A folder or a missing file fails isFile(), and a file the system regards as executable is
    // refused whatever its suffix says.
    if (!fi.isFile() || fi.isExecutable())
        return false;
    // Looks at the text after the last dot, without regard to case: "Hilfe.PDF" passes as "pdf",
    // while "a.pdf.exe" counts as "exe".
    const QString endung = fi.suffix().toLower();
    return std::any_of(std::begin(endungen), std::end(endungen),
                       [&](const char* e) { return endung == QLatin1String(e); });
}

} // namespace

TFPTabBar::TFPTabBar(QWidget* parent) : QTabBar(parent)
{
    // paintEvent draws the tabs itself, so the style's base line is switched off. Without
    // expanding, the tabs keep their own width, and the font size in pixels matches the fixed tab
    // height of tabSizeHint.
    setDrawBase(false);
    setExpanding(false);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(12);
    setFont(f);
}

// Draws in place of the style: the selected tab gets a filled box with a grey line on its left,
// the others just grey text. Keyboard focus shows as a light blue fill with dark blue text.
void TFPTabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    const bool fokus = hasFocus();
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        if (i == currentIndex()) {
            p.setPen(Qt::white);
            p.setBrush(fokus ? QColor::fromRgb(qRgb(0xE3, 0xF1, 0xFF)) : QColor(Qt::white));
            // Made one pixel smaller on the right and at the bottom, because the outline would
            // otherwise run into the next tab.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(QColor(0x80, 0x80, 0x80));
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(fokus ? QColor(0, 0, 0x80) : QColor(Qt::black));
        } else {
            p.setPen(QColor(0x80, 0x80, 0x80));
        }
        p.drawText(r.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, tabText(i));
    }
}

// The width stays the style's own, measured for the caption; the height is fixed so that the tabs
// fit into the 25-pixel tool panel, where they stand at the bottom.
QSize TFPTabBar::tabSizeHint(int index) const
{
    QSize s = QTabBar::tabSizeHint(index);
    s.setHeight(20);
    return s;
}

TFrontplatte::TFrontplatte(QWidget* parent)
    : QWidget(parent, Qt::Window), TDruckEinstellungen(100, 1.0L, false)
{
    FormCreate();
    // Live elements change with every pass; the window paints at the screen's frame rate.
    TBildTakt::Instanz().Takten(*this);
}

TFrontplatte::~TFrontplatte()
{
    // Filter and timer go first, as both call into this window and its surface, which is about to
    // be deleted.
    qApp->removeEventFilter(this);
    Timer1->stop();
    // Another window may have taken over the global pointer and the hint callback meanwhile; then
    // they stay as they are.
    if (Frontplatte == this) {
        Frontplatte = nullptr;
        OnDesignHint = nullptr;
    }
    // The surface frees its elements, some of which are parked on the hidden panel.
    delete MainModul;
    // Qt deletes the child widgets after this body has run, so the pointer must not keep naming
    // the deleted surface until then.
    MainModul = nullptr;
    if (::HiddenPanel == HiddenPanel)
        ::HiddenPanel = nullptr;
}

// The order counts. Toolbar, status bar and tab menu must exist before SetzeSprache writes their
// texts, the element classes are registered before the main surface is made, and the main surface
// is there before a tab asks it for a name. The hint box must exist before AktiviereDesigner
// raises it. Signals and the event filter are connected at the end, so none of the building steps
// comes back as an event.
void TFrontplatte::FormCreate()
{
    setObjectName(QStringLiteral("Frontplatte"));
    fWebLink = new TWebLink(*this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    NewToolPanel = new QWidget(this);
    NewToolPanel->setFixedHeight(25);
    auto* toolLay = new QHBoxLayout(NewToolPanel);
    toolLay->setContentsMargins(0, 0, 0, 0);
    toolLay->setSpacing(0);
    TabControl1 = new TFPTabBar(NewToolPanel);
    TabControl1->setContextMenuPolicy(Qt::CustomContextMenu);
    toolLay->addWidget(TabControl1, 0, Qt::AlignBottom);
    toolLay->addStretch(1);
    Splitter1 = new QFrame(NewToolPanel);
    Splitter1->setFrameShape(QFrame::VLine);
    Splitter1->setFrameShadow(QFrame::Sunken);
    toolLay->addWidget(Splitter1);
    ToolBar1 = new QToolBar(NewToolPanel);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setMovable(false);
    toolLay->addWidget(ToolBar1);
    lay->addWidget(NewToolPanel);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    // Made without a parent because the scroll area takes ownership of it in setWidget.
    fScrollInhalt = new TFPWScrollInhalt;
    ScrollBox->setWidget(fScrollInhalt);
    // The content follows the size of the visible area; AktiviereDesigner switches this off for a
    // full-screen main surface.
    ScrollBox->setWidgetResizable(true);
    lay->addWidget(ScrollBox, 1);

    Statusbar = new QWidget(this);
    Statusbar->setFixedHeight(29);
    lay->addWidget(Statusbar);

    // Off screen: never shown, so what is parked there is never drawn.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("HiddenParentPanel"));
    Panel1->setGeometry(-4000, -4000, 2000, 2000);
    Panel1->hide();
    HiddenPanel = new QWidget(Panel1);
    HiddenPanel->setObjectName(QStringLiteral("HiddenPanel"));
    HiddenPanel->setGeometry(0, 0, 2000, 2000);

    ErzeugeToolbar();
    ErzeugeStatusbar();
    ErzeugeTabPopup();
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    // Hidden panel, print defaults, grid.
    ::HiddenPanel = HiddenPanel;
    PrintZoom = 1.0;
    PrintBW = false;
    PrintMittig = true;
    PrintZoomPos = 100;
    PrinterInt = -1;
    PrintVerschiebung = QPoint();
    PrintDlgVerschiebung = QPoint();
    // Agrees with the 16 button that ErzeugeStatusbar has checked.
    RasterWeite = 16;
    RasterSichtbar = false;
    RasterFarbe = qRgb(0x80, 0x80, 0x80);
    Kommentar.clear();

    // Texts, options.
    SetzeSprache();
    FullScreen = false;
    WillsteOpenBtn = WillsteSaveBtn = WillstePrintBtn = WillsteCopyBtn = WillsteDlgBtn = true;
    WillsteHWBtn = WillsteInternalBtn = WillsteHintBtn = WillsteHelpBtn = false;
    WillsteToolTitel = WillsteSkalierbar = WillsteAutoSave = false;
    SetFormShowHint(true);
    Splitter1->setEnabled(false);

    // Element classes: the others register with their own code.
    RegisterDesignKlasse();
    RegisterDekorElemente();

    // Panel colour.
    FrontplattenFarbe = ColorFromStored(14215660);
    WendeFensterFarbeAn();

    // The main surface.
    TitelZeile = SprachText("Frontplatte", "Front panel", "Panneau de contrôle");
    setWindowTitle(TitelZeile);
    resize(511, 380);
    MainModul = new TDesign(fScrollInhalt);
    MainModul->SetEditing(true);
    MainModul->VersetzenErlaubt = true;
    MainModul->aTabControl = this;
    // The surface's id starts as the window title, and HauptBezeichner takes the same text.
    MainModul->Bezeichner = TitelZeile;
    HauptBezeichner = MainModul->Bezeichner;
    AktiverDesigner = MainModul;

    // One page.
    AlleTabsEntfernen();
    AddTab(MainModul->GetNewTabName());
    AlterDesigner = nullptr;
    AlterParent = nullptr;

    // Hint box, normal bounds.
    HintBox = new THintBox(fScrollInhalt);
    const QRect aussen = AussenGeometrie();
    // In this rectangle Right and Bottom hold width and height, not coordinates.
    // SetzeAussenGeometrie reads it that way, and AltRect is filled in the same manner.
    NormalSize = {aussen.x(), aussen.y(), aussen.width(), aussen.height()};

    // Edit mode once, the window's services.
    fSimulieren = true;
    // Needs the complete window: SetWindowParameters goes through toolbar, status bar, scroll box
    // and main surface.
    SetSimulieren(false);
    WendeFensterFarbeAn();
    AktiviereDesigner(MainModul);
    Frontplatte = this;
    OnDesignHint = [this](const QString& t) { wm_FPHinweisText(t); };
    ToolbarMode = tm_open;

    connect(TabControl1, &QTabBar::currentChanged, this, [this](int) { TabControl1Change(); });
    connect(TabControl1, &QWidget::customContextMenuRequested, this, [this](QPoint p) {
        // The page menu belongs to editing; during a run and in a compiled panel a right click on
        // a tab does nothing.
        if (CompiledFlag || fSimulieren)
            return;
        FPopupPopup();
        FPopup->exec(TabControl1->mapToGlobal(p));
    });
    // There may be no screen at all. The connection follows the screen that is primary now, not
    // one that becomes primary later.
    if (QScreen* s = QGuiApplication::primaryScreen())
        connect(s, &QScreen::geometryChanged, this, [this](const QRect& g) { wm_DisplayChange(g.size()); });
    // Key preview and the hint switch see every event of the window before its controls.
    qApp->installEventFilter(this);
    // WA_Hover makes Qt send the HoverEnter events that unfold the tool panel, and mouse tracking
    // reports moves over the status bar without a pressed button. eventFilter handles both.
    NewToolPanel->setAttribute(Qt::WA_Hover);
    Statusbar->setMouseTracking(true);
    Timer1->start();
}

// Buttons come without text here; SetzeSprache gives them their tooltips and SetWindowParameters
// decides which are visible. Many of the handlers are also reached by function keys, which is why
// they test the visibility of their button themselves.
void TFrontplatte::ErzeugeToolbar()
{
    QStyle* st = style();
    const auto knopf = [this](const QIcon& icon, std::function<void()> aktion) {
        QAction* a = ToolBar1->addAction(icon, QString());
        connect(a, &QAction::triggered, this, [aktion] { aktion(); });
        return a;
    };
    OpenBtn = knopf(st->standardIcon(QStyle::SP_DialogOpenButton), [this] { OpenBtnClick(); });
    SaveBtn = knopf(st->standardIcon(QStyle::SP_DialogSaveButton), [this] { SaveBtnClick(); });
    PrintBtn = knopf(st->standardIcon(QStyle::SP_FileDialogDetailedView), [this] { PrintBtnClick(); });
    CopyBtn = knopf(st->standardIcon(QStyle::SP_FileDialogContentsView), [this] { CopyBtnClick(); });
    InternalBtn = knopf(st->standardIcon(QStyle::SP_ComputerIcon), [this] { InternalBtnClick(); });
    HWBtn = knopf(st->standardIcon(QStyle::SP_DriveHDIcon), [this] { HWBtnClick(); });
    DlgBtn = knopf(st->standardIcon(QStyle::SP_FileDialogInfoView), [this] { DlgBtnClick(); });
    HintBtn = knopf(st->standardIcon(QStyle::SP_MessageBoxInformation), [this] { HintBtnClick(); });
    // Qt changes the check state before it sends triggered, so HintBtnClick already reads the new
    // state.
    HintBtn->setCheckable(true);
    HelpBtn = knopf(st->standardIcon(QStyle::SP_DialogHelpButton), [this] { HelpBtnClick(); });
}

void TFrontplatte::ErzeugeStatusbar()
{
    auto* lay = new QHBoxLayout(Statusbar);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(1);
    // Each button joins the layout as it is made, so the order of the calls below is the order
    // from left to right.
    const auto knopf = [this, lay](const QString& text) {
        auto* b = new QToolButton(Statusbar);
        b->setText(text);
        b->setAutoRaise(true);
        b->setFixedHeight(24);
        lay->addWidget(b);
        return b;
    };
    SB_Raster = knopf(QStringLiteral("Raster"));
    SB_Raster->setCheckable(true);
    SB_Raster->setChecked(true);
    connect(SB_Raster, &QToolButton::clicked, this, [this] { SB_RasterClick(); });
    // A button group is exclusive by default, so choosing one grid step releases the one before.
    auto* gruppe = new QButtonGroup(Statusbar);
    const auto stufe = [&](int tag) {
        QToolButton* b = knopf(QString::number(tag));
        b->setCheckable(true);
        gruppe->addButton(b, tag);
        // The step is captured by value because the slot outlives this function, and with it the
        // parameter.
        connect(b, &QToolButton::clicked, this, [this, tag] { SetRaster(tag); });
        return b;
    };
    SB_R4 = stufe(4);
    SB_R8 = stufe(8);
    SB_R16 = stufe(16);
    SB_R32 = stufe(32);
    SB_R16->setChecked(true);
    SB_ZeichneRaster = knopf(QStringLiteral("V"));
    SB_ZeichneRaster->setCheckable(true);
    connect(SB_ZeichneRaster, &QToolButton::clicked, this, [this] { SB_ZeichneRasterClick(); });
    GridColorBtn = knopf(QString());
    GridColorBtn->setIcon(fpwFarbBild(RasterFarbe));
    connect(GridColorBtn, &QToolButton::clicked, this, [this] { GridColorBtnClick(); });
    lay->addSpacing(8);
    // The numbers 1 to 4 stand for left, up, down and right, as NudgeAuswahl reads them;
    // FormKeyDown maps the arrow keys to the same ones.
    const auto pfeil = [&](Qt::ArrowType a, int tag) {
        QToolButton* b = knopf(QString());
        b->setArrowType(a);
        connect(b, &QToolButton::clicked, this, [this, tag] { SB_CursorClick(tag); });
        return b;
    };
    SB_Left = pfeil(Qt::LeftArrow, 1);
    SB_Up = pfeil(Qt::UpArrow, 2);
    SB_Down = pfeil(Qt::DownArrow, 3);
    SB_Right = pfeil(Qt::RightArrow, 4);
    lay->addSpacing(8);
    // One number selects both the picture and the alignment, so the two cannot drift apart.
    const auto ausrichten = [&](int tag) {
        QToolButton* b = knopf(QString());
        b->setIcon(fpwAusrichtBild(tag));
        connect(b, &QToolButton::clicked, this, [this, tag] { ar_Links_BtnClick(tag); });
        return b;
    };
    ar_Links_Btn = ausrichten(0);
    ar_Rechts_Btn = ausrichten(1);
    ar_Oben_Btn = ausrichten(2);
    ar_Unten_Btn = ausrichten(3);
    SpeedButton3 = ausrichten(4);
    SpeedButton4 = ausrichten(5);
    lay->addStretch(1);
}

// The entries start empty and get their texts from SetzeSprache. FPopupPopup must run before the
// menu opens, as it enables or greys the two move entries for the current page.
void TFrontplatte::ErzeugeTabPopup()
{
    FPopup = new QMenu(this);
    Umbenennen = FPopup->addAction(QString());
    connect(Umbenennen, &QAction::triggered, this, [this] { UmbenennenClick(); });
    FPopup->addSeparator();
    Nachlinks1 = FPopup->addAction(QString());
    connect(Nachlinks1, &QAction::triggered, this, [this] { Nachlinks1Click(); });
    Nachrechts1 = FPopup->addAction(QString());
    connect(Nachrechts1, &QAction::triggered, this, [this] { Nachrechts1Click(); });
    FPopup->addSeparator();
    NeueFrontplatte1 = FPopup->addAction(QString());
    connect(NeueFrontplatte1, &QAction::triggered, this, [this] { NeueFrontplatte1Click(); });
    FPopup->addSeparator();
    Lschen1 = FPopup->addAction(QString());
    connect(Lschen1, &QAction::triggered, this, [this] { Lschen1Click(); });
}

// Can run only once all buttons and menu entries exist, as it writes to each without a null test.
// It also replaces the settings of both file dialogs and resets the window title to the default of
// the language, so a title of the project has to be set after it.
void TFrontplatte::SetzeSprache()
{
    const QString konf = Translate(QStringLiteral("Konfiguration")) + QStringLiteral(": ");
    InternalBtn->setToolTip(konf + Translate(QStringLiteral("Anwendung")) + QStringLiteral("..."));
    HWBtn->setToolTip(konf + Translate(QStringLiteral("Hardware")) + QStringLiteral("... F6"));
    DlgBtn->setToolTip(konf + Translate(QStringLiteral("Frontplatte")) + QStringLiteral("... F7"));
    const auto t = [](const char* de, const char* en, const char* fr) { return SprachText(de, en, fr); };
    SB_Raster->setText(t("Raster", "Grid", "Grille"));
    OpenBtn->setToolTip(t("Einstellungen laden... (F3)", "Load setting... F3", "Charger réglages... F3"));
    SaveBtn->setToolTip(t("Einstellungen speichern... (F2)", "Save setting... F2", "Sauvegarder réglages... F2"));
    PrintBtn->setToolTip(
        t("Frontplatte drucken... (F5)", "Print front panel... F5", "Imprimer panneau de contrôle... F5"));
    CopyBtn->setToolTip(t("Frontplatte in Zwischenablage kopieren (F4)", "Copy front panel to clipboard F4",
                          "Copier panneau de contrôle dans presse-papiers F4"));
    HintBtn->setToolTip(t("Hinweistexte ein-/ausschalten (F8)", "Hints on/off F8", "Commentaires on/off F8"));
    HelpBtn->setToolTip(
        t("Hilfedokument anzeigen... (F1)", "Show help document... F1", "Montrer document d´aide... F1"));
    const QString filter = t("Einstellungen (*.EST)|*.EST", "Settings (*.EST)|*.EST", "Réglages (*.EST)|*.EST");
    SaveDialog1 = {QString(), filter, QStringLiteral("EST")};
    OpenDialog1 = {QString(), filter, QStringLiteral("EST")};
    // With index 0 the German word is used as it stands, without going through Translate.
    Umbenennen->setText(SprachIndex == 0 ? QStringLiteral("Eigenschaften...")
                                         : Translate(QStringLiteral("Eigenschaften")) + QStringLiteral("..."));
    Nachlinks1->setText(t("Nach links setzen", "Move left", "Déplacer à gauche"));
    Nachrechts1->setText(t("Nach rechts setzen", "Move right", "Déplacer à droite"));
    NeueFrontplatte1->setText(
        t("Neue Frontplatte hinzufügen", "Add new front panel", "Ajouter nouveau panneau de contrôle"));
    Lschen1->setText(t("Frontplatte löschen", "Remove front panel", "Enlever panneau decontrôle"));
    SB_Raster->setToolTip(t("Rasterfang ein/aus", "Capture on/off", "Capture on/off"));
    const std::pair<QToolButton*, int> stufen[] = {{SB_R4, 4}, {SB_R8, 8}, {SB_R16, 16}, {SB_R32, 32}};
    for (const auto& [b, n] : stufen)
        b->setToolTip(t("Raster: %1 Pixel", "Grid: %1 pixels", "Grille: %1 pixels").arg(n));
    SB_ZeichneRaster->setToolTip(t("Raster einblenden", "Show grid", "Montrer grille"));
    SB_Left->setToolTip(t("Nach links verschieben", "Move left", "Déplacer à gauche"));
    SB_Right->setToolTip(t("Nach rechts verschieben", "Move right", "Déplacer à droite"));
    SB_Up->setToolTip(t("Nach oben verschieben", "Move up", "Déplacer en haut"));
    SB_Down->setToolTip(t("Nach unten verschieben", "Move down", "Déplacer en bas"));
    ar_Links_Btn->setToolTip(t("Links ausrichten", "Adjust left", "Ajuster à gauche"));
    ar_Rechts_Btn->setToolTip(t("Rechts ausrichten", "Adjust right", "Ajuster à droite"));
    ar_Oben_Btn->setToolTip(t("Oben ausrichten", "Adjust top", "Ajuster en haut"));
    ar_Unten_Btn->setToolTip(t("Unten ausrichten", "Adjust bottom", "Ajuster en bas"));
    SpeedButton3->setToolTip(t("Mittig ausrichten", "Adjust center", "Ajuster au centre"));
    SpeedButton4->setToolTip(t("Mittig ausrichten", "Adjust center", "Ajuster au centre"));
    GridColorBtn->setToolTip(t("Rasterfarbe", "Grid colour", "Couleur grille"));
    TitelZeile = t("Frontplatte", "Front panel", "Panneau de contrôle");
    setWindowTitle(TitelZeile);
}

// Panel tabs ------------------------------------------------------------------------------------

int TFrontplatte::TabCount() const { return TabControl1->count(); }

QString TFrontplatte::TabCaption(int Index) const { return TabControl1->tabText(Index); }

// The surface is not told about the new tab; a caller that wants it shown uses SetTabIndex and
// then TabControl1Change.
void TFrontplatte::AddTab(const QString& Caption)
{
    // Adding the first tab selects it without a change event of ours.
    const QSignalBlocker sperre(TabControl1);
    TabControl1->addTab(Caption);
}

void TFrontplatte::AlleTabsEntfernen()
{
    // From the last one, with the first selected: then no removal moves the selection, which
    // would lay out every remaining tab again (a file may bring thousands).
    const QSignalBlocker sperre(TabControl1);
    // On an empty bar there is no tab to select and the loop below does not run.
    TabControl1->setCurrentIndex(0);
    while (TabControl1->count() > 0)
        TabControl1->removeTab(TabControl1->count() - 1);
}

void TFrontplatte::TabsAnfuegen(qsizetype Anzahl, const std::function<QString(qsizetype)>& Name)
{
    // Qt's tab bar lays out all its tabs after every tab added; hidden ones cost next to nothing
    // there, so the new ones come in hidden and are shown together.
    const QSignalBlocker sperre(TabControl1);
    const int erste = TabControl1->count();
    for (qsizetype i = 0; i < Anzahl; ++i) {
        // Name is asked once for each new tab, in order and before that tab exists. The first tab
        // of an empty bar becomes the current one and stays visible, since hiding it would make Qt
        // look for another to select.
        const int k = TabControl1->addTab(Name(i));
        if (k != TabControl1->currentIndex())
            TabControl1->setTabVisible(k, false);
    }
    for (int k = erste; k < TabControl1->count(); ++k)
        TabControl1->setTabVisible(k, true);
}

// Moves the bar only. The signal is blocked, so the caller runs TabControl1Change when the surface
// is to follow.
void TFrontplatte::SetTabIndex(int Index)
{
    const QSignalBlocker sperre(TabControl1);
    TabControl1->setCurrentIndex(Index);
}

// The surface passed in is ignored; the page change applies to AktiverDesigner.
void TFrontplatte::TabChange(TDesign*) { TabControl1Change(); }

int TFrontplatte::TabIndex() const { return TabControl1->currentIndex(); }

void TFrontplatte::TabControl1Change()
{
    TDesign* a = AktiverDesigner;
    if (!a)
        return;
    // With one page left the tabs (and their menu) go, whether or not the page changed.
    if (a == MainModul)
        TabControl1->setVisible(TabCount() > 1);
    const int index = TabIndex();
    // An unchanged index ends here without a redraw. A caller that has changed the content behind
    // the same number must refresh the surface itself, as Lschen1Click does.
    if (index == a->AktiveFrontplatte())
        return;
    // The selection is dropped while the old page is still the active one, then the page changes
    // and the surface is refreshed.
    a->Deselect(-1);
    a->setAktiveFrontPlatte(index);
    a->MachTransparent();
}

void TFrontplatte::CheckeFrontplattenNummern()
{
    // Page numbers count from 0, so -1 means there are no elements and no tab is added.
    int32_t hoechste = -1;
    for (const auto& e : MainModul->Liste)
        hoechste = std::max(hoechste, e->Komponente->fFrontplattenNr);
    // Panel numbers come from files: no more pages than a window has.
    hoechste = std::min<int32_t>(hoechste, MaxFrontplatten - 1);
    if (hoechste >= TabCount()) {
        TabControl1->hide();
        // With 4 as the highest number and 2 tabs present, 4 + 1 - 2 = 3 tabs are added, which
        // makes the pages 0 to 4. The bar is hidden meanwhile; TabControl1Change shows it again
        // when the main surface is the active one.
        TabsAnfuegen(hoechste + 1 - TabCount(), [this](qsizetype) { return MainModul->GetNewTabName(); });
        SetTabIndex(TabCount() - 1);
    }
    TabControl1Change();
}

void TFrontplatte::NeueFrontplatte1Click()
{
    // The same limit as CheckeFrontplattenNummern applies to numbers from files.
    if (TabCount() >= MaxFrontplatten)
        return;
    // The tab is added first, so that TabCount() - 1 is the number of the new page in the two
    // calls below.
    AddTab(MainModul->GetNewTabName());
    MainModul->ElementeVersetzen(TabCount() - 1);
    SetTabIndex(TabCount() - 1);
    TabControl1Change();
}

void TFrontplatte::Lschen1Click()
{
    const int k = TabIndex();
    const int n = TabCount();
    // The last page stays, so the window keeps at least one; an index of -1 means no tab is
    // selected.
    if (n <= 1 || k < 0)
        return;
    const bool belegt = std::any_of(MainModul->Liste.begin(), MainModul->Liste.end(),
                                    [k](const auto& e) { return e->Komponente->fFrontplattenNr == k; });
    if (belegt) {
        QMessageBox box(QMessageBox::NoIcon,
                        SprachText("Frontplatte löschen", "Delete front panel", "Effacer panneau de contrôle"),
                        SprachText("Es können nur leere Frontplatten gelöscht werden!",
                                     "Only empty front panels can be deleted!",
                                     "Seuls les panneaux de contrôle vides peuvent être effacés !"),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    {
        // Qt selects another tab by itself when the current one goes. Blocked, this does not reach
        // the surface before the elements have their new numbers.
        const QSignalBlocker sperre(TabControl1);
        TabControl1->removeTab(k);
    }
    // The pages behind the removed one move up by one. If page 1 of four goes, the elements of
    // pages 2 and 3 get the numbers 1 and 2.
    for (const auto& e : MainModul->Liste)
        if (e->Komponente->fFrontplattenNr > k)
            e->Komponente->setFrontplattenNr(e->Komponente->fFrontplattenNr - 1);
    // The following page takes the freed place, and after the last page the one before it is
    // shown: with four pages, removing 1 shows 1 and removing 3 shows 2.
    const int neu = k < n - 1 ? k : n - 2;
    SetTabIndex(neu);
    // The page keeps its number but now holds what was the next page's: show that.
    if (AktiverDesigner == MainModul && neu == MainModul->AktiveFrontplatte()) {
        MainModul->Deselect(-1);
        MainModul->setAktiveFrontPlatte(neu);
        MainModul->MachTransparent();
    }
    TabControl1Change();
}

// Swaps page k with its neighbour j (elements and captions) and shows j, which now holds page k.
void TFrontplatte::SeitenTauschen(int k, int j)
{
    for (const auto& e : MainModul->Liste) {
        TFP_Element* el = e->Komponente;
        // The else matters: with two separate tests an element just moved from k to j would be
        // moved straight back.
        if (el->fFrontplattenNr == k)
            el->setFrontplattenNr(j);
        else if (el->fFrontplattenNr == j)
            el->setFrontplattenNr(k);
    }
    const QString a = TabCaption(k);
    TabControl1->setTabText(k, TabCaption(j));
    TabControl1->setTabText(j, a);
    SetTabIndex(j);
    TabControl1Change();
}

void TFrontplatte::Nachlinks1Click()
{
    const int k = TabIndex();
    // These limits hold even if the menu entry was not greyed, since SeitenTauschen takes both
    // indices unchecked.
    if (k <= 0)
        return;
    SeitenTauschen(k, k - 1);
}

void TFrontplatte::Nachrechts1Click()
{
    const int k = TabIndex();
    if (k < 0 || k >= TabCount() - 1)
        return;
    SeitenTauschen(k, k + 1);
}

// Called directly before the menu opens, because tabs may have been added, removed or selected
// since the last time.
void TFrontplatte::FPopupPopup()
{
    Nachlinks1->setEnabled(TabIndex() > 0);
    Nachrechts1->setEnabled(TabIndex() < TabCount() - 1);
}

// Surfaces and modes ----------------------------------------------------------------------------

void TFrontplatte::AktivenFreigeben()
{
    if (TDesign* d = AktiverDesigner) {
        // AktiviereDesigner may have made the surface disabled and transparent to the mouse when
        // it went back into a surface being edited, so both are undone here.
        d->setEnabled(true);
        d->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
}

// Shows D in the scroll box. The surface shown before goes back to its parent and rectangle from
// AlterParent and AltRect, then the same data is stored for D and D is moved into the scroll
// content. Calling it again for the surface already shown works too: it is put back first and
// fetched again. A null D changes nothing.
void TFrontplatte::AktiviereDesigner(TDesign* D)
{
    if (!D)
        return;
    auto* inhalt = static_cast<TFPWScrollInhalt*>(fScrollInhalt);
    // A compiled panel has all its surfaces disabled first; then the calls below enable the branch
    // around D again.
    if (CompiledFlag)
        DisableAlleDesigner(MainModul);
    EnableAlleParentDesigner(D);
    EnableAlleDesigner(D);
    D->setEnabled(true);
    D->show();

    // The surface shown before goes back where it came from.
    if (TDesign* alt = AlterDesigner) {
        alt->Deselect(-1);
        alt->BelegeZPositionen();
        alt->SetzeZPositionen();
        if (inhalt->Ausgerichtet == alt)
            inhalt->Ausgerichtet = nullptr;
        QWidget* ziel = AlterParent ? static_cast<QWidget*>(AlterParent.data()) : fScrollInhalt;
        if (alt->parentWidget() != ziel) {
            // Qt hides a widget when its parent changes, so its state is noted first and restored
            // afterwards.
            const bool versteckt = alt->isHidden();
            alt->setParent(ziel);
            alt->setVisible(!versteckt);
        }
        // Right and Bottom of AltRect hold width and height, as stored further down.
        alt->setGeometry(AltRect.Left, AltRect.Top, AltRect.Right, AltRect.Bottom);
        if (TDesign* eltern = AlterParent) {
            // Back among the elements of a surface: it follows that surface's edit mode.
            alt->setEnabled(!eltern->isEditing());
            alt->setAttribute(Qt::WA_TransparentForMouseEvents, eltern->isEditing());
        }
    }

    // Inside a selection frame x() and y() count from the frame, so D is deselected before its
    // position is stored.
    if (D->parentWidget() && D->parentWidget()->inherits("TSizer"))
        if (TDesign* eltern = fpwElternDesigner(D))
            eltern->DeSelectBauteil(D);
    // Must be noted before D moves into the scroll content, because afterwards its parent no
    // longer tells which surface it came from.
    AlterDesigner = D;
    AlterParent = fpwElternDesigner(D);
    AltRect = {D->x(), D->y(), D->width(), D->height()};
    if (D->parentWidget() != fScrollInhalt) {
        D->setParent(fScrollInhalt);
        // Changing the parent has hidden D, so it is shown once more.
        D->show();
    }
    // A full-screen main surface keeps the size of the screen and does not follow the scroll box.
    // The content gets the same size, so a smaller window can scroll over it. Without a screen
    // 1024 by 768 is assumed.
    if (FullScreen && D == MainModul) {
        inhalt->Ausgerichtet = nullptr;
        const QSize bild = screen() ? screen()->geometry().size() : QSize(1024, 768);
        D->setGeometry(0, 0, bild.width(), bild.height() - 2);
        ScrollBox->setWidgetResizable(false);
        fScrollInhalt->resize(D->size());
    } else {
        ScrollBox->setWidgetResizable(true);
        inhalt->Ausgerichtet = D;
        D->setGeometry(fScrollInhalt->rect());
    }
    // Each raise puts a widget on top of its siblings, so the hint box has to come after the
    // surface.
    D->raise();
    HintBox->raise();

    D->SetzeZPositionen();
    AktiverDesigner = D;
    if (D == MainModul) {
        D->OnFPSetupClick = [this](TDesign*) { SetupBtnClick(); };
        setWindowTitle(TitelZeile);
    } else {
        setWindowTitle(D->Bezeichner.toUpper());
    }
    TabControl1->setVisible(D == MainModul && TabCount() > 1);
    // The bar is hidden for a nested surface but still set to the page number the surface carries;
    // TabControl1Change then passes the bar's index on to it.
    if (D != MainModul)
        SetTabIndex(D->fFrontplattenNr);
    TabControl1Change();
    D->MachTransparent();
    AktivenFreigeben();
}

void TFrontplatte::EnableAlleParentDesigner(TDesign* D)
{
    // Qt keeps everything inside a disabled widget disabled, so the surfaces above D have to be
    // enabled too. The topmost one has no parent surface and is left as it is.
    for (TDesign* d = D; d; d = fpwElternDesigner(d))
        if (fpwElternDesigner(d))
            d->setEnabled(true);
}

// In a run the whole tree below DD becomes usable. While editing, DisableAlleDesigner(n) ends by
// disabling n itself, so DD is enabled and the surfaces nested in it are not. Nested surfaces
// without content are made invisible in both cases.
void TFrontplatte::EnableAlleDesigner(TDesign* DD)
{
    if (!DD)
        return;
    for (const auto& e : DD->Liste)
        if (auto* n = qobject_cast<TDesign*>(e->Komponente)) {
            n->setEnabled(true);
            n->SetisVisible(!n->isEmpty());
            if (fSimulieren)
                EnableAlleDesigner(n);
            else
                DisableAlleDesigner(n);
        }
    DD->setEnabled(true);
}

// Goes down through all levels and disables DD last. Visibility is set as in EnableAlleDesigner,
// by whether the surface has content.
void TFrontplatte::DisableAlleDesigner(TDesign* DD)
{
    if (!DD)
        return;
    for (const auto& e : DD->Liste)
        if (auto* n = qobject_cast<TDesign*>(e->Komponente)) {
            n->setEnabled(false);
            n->SetisVisible(!n->isEmpty());
            DisableAlleDesigner(n);
        }
    DD->setEnabled(false);
}

// Switches D and all surfaces nested in it. While editing they carry the edit menu and are
// disabled; in a run they lose the menu and are enabled.
void TFrontplatte::SetEditMode(bool E, TDesign* D)
{
    if (!D)
        return;
    for (const auto& e : D->Liste)
        if (auto* n = qobject_cast<TDesign*>(e->Komponente)) {
            n->setEnabled(!E);
            SetEditMode(E, n);
        }
    D->SetEditing(E);
    D->SetPopupMenu(E ? D->FP_Popup() : nullptr);
    D->setEnabled(!E);
    // A disabled surface would get no mouse at all: the one shown stays enabled.
    AktivenFreigeben();
}

void TFrontplatte::AllesEntfernen()
{
    // Takes the first element until the list is empty. DeleteComponent must remove the entry from
    // Liste, otherwise the loop would not end.
    while (!MainModul->Liste.empty())
        MainModul->DeleteComponent(MainModul->Liste.front()->Komponente);
}

namespace {

// The border, bevels and colours of a main surface in a new project.
void fpwNeueFlaeche(TDesign& D, QRgb Farbe)
{
    // Used by NeuesProjekt and NeueHauptflaeche, so an emptied surface and a newly made one start
    // with the same look.
    D.BorderWidth = 0;
    D.BevelWidth = 1;
    D.BevelInner = bvNone;
    D.BevelOuter = bvNone;
    D.Color = Farbe;
    D.SetHintergrundfarbe(Farbe);
    D.RahmenWieFrontplatte = true;
    D.HintergrundWieFrontplatte = true;
    D.setEnabled(true);
}

} // namespace

// Keeps the window and its main surface and empties both. Options are set before
// SetSimulieren(false), because SetWindowParameters reads them for the frame and the buttons.
void TFrontplatte::NeuesProjekt()
{
    AllesEntfernen();
    // Forgets the former surface and its parent, so AktiviereDesigner puts nothing back into a
    // surface that has just been emptied.
    AlterDesigner = nullptr;
    AlterParent = nullptr;
    TitelZeile = SprachText("Frontplatte", "Front panel", "Panneau de contrôle");
    setWindowTitle(TitelZeile);
    TDesign& haupt = *MainModul;
    haupt.Bezeichner = TitelZeile;
    HauptBezeichner = TitelZeile;
    AktiviereDesigner(&haupt);
    AlleTabsEntfernen();
    AddTab(haupt.GetNewTabName());
    SetTabIndex(0);
    TabControl1Change();
    WillsteDlgBtn = WillsteOpenBtn = WillsteSaveBtn = true;
    WillsteHelpBtn = WillsteToolTitel = WillsteSkalierbar = false;
    // A new project starts with this option on, whereas FormCreate leaves it off.
    WillsteAutoSave = true;
    HelpFilename.clear();
    SetSimulieren(false);
    SaveDialog1.FileName.clear();
    FrontplattenFarbe = ColorFromStored(14215660);
    fpwNeueFlaeche(haupt, FrontplattenFarbe);
    NewToolPanel->show();
    SetWebPublishMode(0);
}

// Builds a surface without touching the window. It has no parent, so the caller owns it until
// HauptflaecheEinsetzen takes it; it is hidden because a shown widget without a parent would be a
// window of its own.
TDesign* TFrontplatte::NeueHauptflaeche() const
{
    auto* d = new TDesign;
    d->hide();
    d->SetEditing(true);
    d->VersetzenErlaubt = true;
    d->Bezeichner = SprachText("Frontplatte", "Front panel", "Panneau de contrôle");
    fpwNeueFlaeche(*d, ColorFromStored(14215660));
    return d;
}

// Exchanges the main surface and hands the old one back, without a parent, so the caller has to
// delete it or put it in again. Neu must not be null. AktiviereDesigner moves it into the scroll
// content, which then owns it.
TDesign* TFrontplatte::HauptflaecheEinsetzen(TDesign* Neu)
{
    // A macro's surface shown goes back into the old main surface first.
    AktiviereDesigner(MainModul);
    TDesign* alt = MainModul;
    auto* inhalt = static_cast<TFPWScrollInhalt*>(fScrollInhalt);
    if (inhalt->Ausgerichtet == alt)
        inhalt->Ausgerichtet = nullptr;
    alt->hide();
    alt->setParent(nullptr);
    // The old surface may live on outside the window, so it must not report tab changes or setup
    // clicks here any more.
    alt->aTabControl = nullptr;
    alt->OnFPSetupClick = nullptr;
    MainModul = Neu;
    Neu->aTabControl = this;
    // With these cleared, AktiviereDesigner does not fetch the old surface back into the scroll
    // box.
    AlterDesigner = nullptr;
    AlterParent = nullptr;
    AktiverDesigner = nullptr;
    AktiviereDesigner(Neu);
    return alt;
}

// There is deliberately no test for an unchanged value in the way: SetupBtnClick passes the
// current mode to have the window set up again.
void TFrontplatte::SetSimulieren(bool Value)
{
    if (!Value)
        DesignerNeuZeichnen = true;
    fSimulieren = Value;
    SetWindowParameters();
    if (AktiverDesigner)
        AktiverDesigner->MachTransparent();
}

void TFrontplatte::SetWindowParameters()
{
    const bool editieren = !fSimulieren && !CompiledFlag;
    const TRahmenStil stil = BerechneRahmenStil(fSimulieren, CompiledFlag, WillsteSkalierbar, WillsteToolTitel, FullScreen);
    // Runs when editing or when full screen has just been left. The order is frame, normal state,
    // bounds: SetzeAussenGeometrie works with the frame now in force, and a maximised window has
    // to be back to normal before it takes a size.
    if ((!FullScreen && fRahmenStil.Stil == TFormBorderStyle::bsNone) || editieren) {
        WendeRahmenStilAn(stil);
        SetzeFensterZustand(0);
        // NormalSize is restored only when the last settings are not kept; otherwise the window
        // stays where it is.
        if (!WillsteAutoSave)
            SetzeAussenGeometrie(NormalSize);
    }
    WendeRahmenStilAn(stil);
    if (stil.Stil == TFormBorderStyle::bsNone)
        QTimer::singleShot(0, this, [this] {
            if (fRahmenStil.Stil == TFormBorderStyle::bsNone)
                SetzeFensterZustand(2);
        });

    ToolBar1->setVisible(true);
    // Loading, saving and the hint switch exist in a run only. The buttons below are shown while
    // editing in any case and in a run if their option is set: without WillstePrintBtn, printing
    // is offered while editing but not in a run.
    OpenBtn->setVisible(WillsteOpenBtn && fSimulieren);
    SaveBtn->setVisible(WillsteSaveBtn && fSimulieren);
    HintBtn->setVisible(WillsteHintBtn && fSimulieren);
    DlgBtn->setVisible(WillsteDlgBtn || editieren);
    HelpBtn->setVisible(WillsteHelpBtn || editieren);
    HWBtn->setVisible(WillsteHWBtn || editieren);
    PrintBtn->setVisible(WillstePrintBtn || editieren);
    CopyBtn->setVisible(WillsteCopyBtn || editieren);
    InternalBtn->setVisible(WillsteInternalBtn || editieren);

    Statusbar->setVisible(editieren);
    SetEditMode(editieren, MainModul);
    // A main surface that is not aligned to the content may have been scrolled, so it goes back to
    // the top together with the scroll bar.
    if (MainModul->parentWidget() == fScrollInhalt && static_cast<TFPWScrollInhalt*>(fScrollInhalt)->Ausgerichtet != MainModul)
        MainModul->move(MainModul->x(), 0);
    ScrollBox->verticalScrollBar()->setValue(0);
    // Comes after the buttons, because ToolsVerfuegbar asks for their visibility.
    Splitter1->setVisible(ToolsVerfuegbar());
    WendeFensterFarbeAn();
    AktivenFreigeben();
}

void TFrontplatte::WendeRahmenStilAn(const TRahmenStil& s)
{
    using B = TFormBorderStyle;
    Qt::WindowFlags f = (s.Stil == B::bsToolWindow || s.Stil == B::bsSizeToolWin) ? Qt::Tool : Qt::Window;
    if (s.Stil == B::bsNone)
        f |= Qt::FramelessWindowHint;
    else {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (s.MinMaxIcons)
            f |= Qt::WindowMinMaxButtonsHint;
    }
    // Stored even when the flags stay the same, since SetzeAussenGeometrie and the delayed
    // maximising read it.
    fRahmenStil = s;
    // The first call goes through in any case, as no style has been applied yet.
    if (!fRahmenAngewandt || windowFlags() != f) {
        if (isVisible() && windowHandle()) {
            // A window shown changes its frame in place: hidden and shown again, it would lose the
            // keyboard at every start and stop where no window manager gives it back.
            overrideWindowFlags(f);
            // overrideWindowFlags changes just the widget's own record; the native window gets the
            // new frame from setFlags, so both calls are needed.
            windowHandle()->setFlags(f);
        } else {
            // setWindowFlags builds a top-level window anew and may move it, so the geometry is
            // put back afterwards.
            const QRect g = geometry();
            setWindowFlags(f);
            setGeometry(g);
        }
        fRahmenAngewandt = true;
    }
    // A fixed frame locks the current size through equal limits. The other styles have to lift
    // these limits again, or the window would keep the fixed size of the style before.
    const bool fest = s.Stil == B::bsSingle || s.Stil == B::bsToolWindow;
    if (fest)
        setFixedSize(size());
    else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TFrontplatte::WendeFensterFarbeAn()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(FrontplattenFarbe));
    setPalette(pal);
    ScrollBox->setPalette(pal);
    fScrollInhalt->setPalette(pal);
    // FormCreate calls this once before the main surface exists.
    if (MainModul)
        MainModul->update();
}

QRect TFrontplatte::AussenGeometrie() const { return frameGeometry(); }

// Takes the outer bounds with the width in Right and the height in Bottom. Qt resizes without the
// frame, so the difference between outer and inner size is taken off: with a frame adding 10 by
// 35, an outer size of 521 by 415 gives 511 by 380. Sizes smaller than the frame end at 1.
void TFrontplatte::SetzeAussenGeometrie(const TRect& r)
{
    const bool fest = fRahmenStil.Stil == TFormBorderStyle::bsSingle ||
                      fRahmenStil.Stil == TFormBorderStyle::bsToolWindow;
    // The limits of a fixed style would stop the resize, so they are lifted for it and set again
    // at the new size.
    if (fest) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    const QRect aussen = frameGeometry();
    const QRect innen = geometry();
    const int extraB = aussen.width() - innen.width();
    const int extraH = aussen.height() - innen.height();
    move(r.Left, r.Top);
    resize(std::max(1, r.Right - extraB), std::max(1, r.Bottom - extraH));
    if (fest)
        setFixedSize(size());
}

// 0 is normal, 1 minimised, 2 maximised, as SetzeFensterZustand takes them. Minimised is tested
// first, because a window can carry both flags at once.
int TFrontplatte::FensterZustand() const
{
    if (windowState() & Qt::WindowMinimized)
        return 1;
    if (windowState() & Qt::WindowMaximized)
        return 2;
    return 0;
}

void TFrontplatte::SetzeFensterZustand(int Zustand)
{
    // Any number other than 1 or 2 means normal, and the new state replaces all flags set before.
    const Qt::WindowStates z = Zustand == 1 ? Qt::WindowMinimized : Zustand == 2 ? Qt::WindowMaximized : Qt::WindowNoState;
    if (windowState() != z)
        setWindowState(z);
}

void TFrontplatte::ShowToolBtn(QAction* Btn, bool sichtbar)
{
    if (Btn)
        Btn->setVisible(sichtbar);
}

bool TFrontplatte::ToolsVerfuegbar() const
{
    // Actions report here whether they are switched visible, not whether the window is on screen.
    // The tab bar is asked with isHidden() for the same reason, so the answer also holds before
    // the window is shown.
    const bool knopf = SaveBtn->isVisible() || OpenBtn->isVisible() || HelpBtn->isVisible() || DlgBtn->isVisible() ||
                       PrintBtn->isVisible() || CopyBtn->isVisible() || HWBtn->isVisible() || !TabControl1->isHidden();
    return knopf && AktiverDesigner == MainModul && fSimulieren;
}

void TFrontplatte::SetFormShowHint(bool B)
{
    fShowHint = B;
    // setChecked does not send triggered, so HintBtnClick is not called from here.
    HintBtn->setChecked(B);
}

// Looks in the program folder for a file of the same name first, then at the given path, so a
// project from another computer can still find its icon. If no picture loads, the application's
// icon is used and the field is cleared. Value may be fIconFilename itself, as in SetupBtnClick,
// so it is not read any more once the field is written.
void TFrontplatte::SetIconFilename(const QString& Value)
{
    QString datei = Value;
    if (!Value.isEmpty()) {
        const QString imProgramm = platform::resolveWinPath(platform::programDir(), FPDateiName(Value));
        if (QFileInfo(imProgramm).isFile())
            datei = imProgramm;
        else
            datei = platform::nativePath(Value);
    }
    if (!datei.isEmpty() && QFileInfo(datei).isFile()) {
        const QPixmap bild(datei);
        if (!bild.isNull()) {
            setWindowIcon(QIcon(bild));
            fIconFilename = datei;
            return;
        }
    }
    setWindowIcon(QApplication::windowIcon());
    fIconFilename.clear();
}

// Toolbar ---------------------------------------------------------------------------------------

void TFrontplatte::DlgBtnClick()
{
    // F7 comes here as well during a run; a hidden button switches the key off too.
    if (DlgBtn->isVisible())
        SetupBtnClick();
}

void TFrontplatte::HelpBtnClick()
{
    if (!HelpBtn->isVisible())
        return;
    // While editing, the button opens the program's own help instead of the project's document.
    if (!fSimulieren) {
        ShowHelpContext(5000);
        return;
    }
    // A file of the same name in the program folder wins over the stored path and replaces it in
    // HelpFilename.
    if (!HelpFilename.isEmpty()) {
        const QString imProgramm = platform::resolveWinPath(platform::programDir(), FPDateiName(HelpFilename));
        if (QFileInfo(imProgramm).isFile())
            HelpFilename = imProgramm;
    }
    if (HelpFilename.isEmpty())
        return;
    const QString datei = platform::nativePath(HelpFilename);
    if (fpwHilfeDokumentErlaubt(datei))
        QDesktopServices::openUrl(QUrl::fromLocalFile(datei));
}

void TFrontplatte::HWBtnClick()
{
    // Also reached by F6; without a handler set nothing happens.
    if (HWBtn->isVisible() && OnRequestHardwareDialog)
        OnRequestHardwareDialog(this);
}

void TFrontplatte::InternalBtnClick()
{
    if (OnRequestInternalDialog)
        OnRequestInternalDialog(this);
}

void TFrontplatte::HintBtnClick()
{
    if (HintBtn->isVisible())
        fShowHint = HintBtn->isChecked();
}

void TFrontplatte::CopyBtnClick()
{
    if (!CopyBtn->isVisible())
        return;
    GetFormImage();
    // The picture has to be handed over before FreeFormImage. The clipboard keeps its own QImage,
    // so freeing FormImage does not take it away.
    QGuiApplication::clipboard()->setImage(FormImage);
    FreeFormImage();
    MainModul->MachTransparent();
}

void TFrontplatte::PrintBtnClick()
{
    if (!PrintBtn->isVisible())
        return;
    // The preview works on FormImage, so taking and freeing the picture enclose it.
    GetFormImage();
    DruckVorschau();
    FreeFormImage();
}

// Keys ------------------------------------------------------------------------------------------

void TFrontplatte::FormKeyDown(uint16_t& Key, platform::TShiftState Shift)
{
    namespace vk = platform::vk;
    // Escape and F9 work in both modes. The mode is read after their handlers, which may have
    // changed it.
    if (Key == vk::Escape) {
        if (fOnEscape)
            fOnEscape(this);
    } else if (Key == vk::F1 + 8) {
        if (fOnSimStart)
            fOnSimStart(this);
    }
    if (fSimulieren) {
        // The offsets count from F1, so vk::F1 + 1 is F2; the keys match those named in the
        // tooltips. Each handler checks its button or has it checked here.
        switch (Key) {
        case vk::F1:
            HelpBtnClick();
            break;
        case vk::F1 + 1:
            SaveBtnClick();
            break;
        case vk::F1 + 2:
            OpenBtnClick();
            break;
        case vk::F1 + 3:
            CopyBtnClick();
            break;
        case vk::F1 + 4:
            PrintBtnClick();
            break;
        case vk::F1 + 5:
            HWBtnClick();
            break;
        case vk::F1 + 6:
            DlgBtnClick();
            break;
        case vk::F1 + 7:
            if (HintBtn->isVisible()) {
                // A click on the button changes its state before the handler runs, a key does not,
                // so the state is changed here first.
                HintBtn->setChecked(!HintBtn->isChecked());
                HintBtnClick();
            }
            break;
        default:
            break;
        }
        // Function keys too: a panel may bind them.
        MainModul->HotKeyPressed(Key, Shift);
        HotkeyEmpfaengerKeyDown(Key, Shift);
        return;
    }
    // While editing, the arrows move the selection with the same numbers as the arrow buttons of
    // the status bar; F1 opens the help, and other keys end here.
    int tag = 0;
    switch (Key) {
    case vk::Left:
        tag = 1;
        break;
    case vk::Up:
        tag = 2;
        break;
    case vk::Down:
        tag = 3;
        break;
    case vk::Right:
        tag = 4;
        break;
    case vk::F1:
        ShowHelpContext(0);
        return;
    default:
        return;
    }
    // Ctrl moves by one pixel instead of a grid step: with a grid of 16, Right gives 16 and
    // Ctrl+Right gives 1. RasterWeite is shared, so it is put back right after the move.
    if (Shift & platform::ssCtrl) {
        const int32_t raster = RasterWeite;
        RasterWeite = 1;
        SB_CursorClick(tag);
        RasterWeite = raster;
    } else {
        SB_CursorClick(tag);
    }
}

void TFrontplatte::FormKeyUp(uint16_t& Key, platform::TShiftState Shift)
{
    // Releases matter to the panel's hot keys in a run; the arrow moves of the editor act on the
    // key press alone.
    if (!fSimulieren)
        return;
    MainModul->HotKeyReleased(Key, Shift);
    HotkeyEmpfaengerKeyUp(Key, Shift);
}

bool TFrontplatte::TastenEmpfaenger(QObject* o) const
{
    auto* w = qobject_cast<QWidget*>(o);
    // The filter sits on the application, so widgets of dialogs and other windows come by too and
    // are sorted out here.
    if (!w || w->window() != this)
        return false;
    // The first receiver only: a key that is passed up to the parents is seen once.
    QWidget* fokus = QApplication::focusWidget();
    // If this window holds the focus, the focused widget is the receiver; otherwise it is the
    // window itself.
    if (fokus && fokus->window() == this)
        return w == fokus;
    return w == this;
}

// Sees the events of the whole application. A key that a widget ignores is passed to its parents
// as the same event, and a handler may have moved the focus to one of them meanwhile.
// fTasteGesehen therefore notes event, type and receiver, so that one key press runs FormKeyDown
// once.
bool TFrontplatte::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // Qt sends this before the key press itself. The note is cleared, because a new event may lie
    // at the address of an earlier one.
    case QEvent::ShortcutOverride:
        if (TastenEmpfaenger(watched))
            fTasteGesehen = {};
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The window system's keys come to the window first, a held key too when it is given
        // back after the pass.
        if (watched == windowHandle())
            fTasteGesehen = {};
        if (!TastenEmpfaenger(watched))
            break;
        auto* w = static_cast<QWidget*>(watched);
        // The same event, now at a parent of the widget that had it before: already handled, so it
        // just goes on.
        if (event == fTasteGesehen.Ereignis && event->type() == fTasteGesehen.Art && fTasteGesehen.Bei &&
            w->isAncestorOf(fTasteGesehen.Bei))
            break;
        auto* ke = static_cast<QKeyEvent*>(event);
        // The old platform repeats key-downs only; X11 adds a release to every repeat.
        if (event->type() == QEvent::KeyRelease && ke->isAutoRepeat())
            break;
        uint16_t key = platform::VirtualKeyFromQt(ke->key(), ke->modifiers(), ke->nativeScanCode());
        // A key without a virtual key code is left to Qt.
        if (key == 0)
            break;
        const platform::TShiftState shift = platform::ShiftStateFromQt(ke->modifiers());
        // Relies on the four arrow codes following one another from Left to Down. It is worked out
        // before the handler runs, since that may change the mode.
        const bool editPfeil = !fSimulieren && key >= platform::vk::Left && key <= platform::vk::Down;
        // The handler can close or delete the widget or even this window. Both are watched, the
        // type is copied, and the note is written only if the window still exists.
        const QPointer<QWidget> bei = w;
        const QPointer<TFrontplatte> lebt = this;
        const int art = int(event->type());
        if (event->type() == QEvent::KeyPress)
            FormKeyDown(key, shift);
        else
            FormKeyUp(key, shift);
        if (lebt)
            fTasteGesehen = {event, art, bei};
        // Arrows that nudged the selection must not scroll the panel as well.
        return editPfeil;
    }
    case QEvent::ToolTip: {
        auto* w = qobject_cast<QWidget*>(watched);
        // Returning true swallows the event, so no tooltip appears for any widget of this window
        // while hints are off.
        if (!fShowHint && w && w->window() == this)
            return true;
        break;
    }
    case QEvent::Enter:
    case QEvent::HoverEnter:
        if (watched == NewToolPanel)
            NewToolPanelMouseEnter();
        else if (watched == Statusbar)
            StatusbarMouseMove();
        break;
    case QEvent::MouseMove:
        if (watched == Statusbar)
            StatusbarMouseMove();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Form events -----------------------------------------------------------------------------------

void TFrontplatte::closeEvent(QCloseEvent* event)
{
    // Closing goes through while editing. In a run started from the editor it ends the run instead
    // and the window stays open.
    if (!FormCloseQuery() || !FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TFrontplatte::FormCloseQuery()
{
    // A compiled panel does not close by itself: OnEnde is told, and the close event is ignored.
    if (CompiledFlag) {
        if (OnEnde)
            OnEnde(this);
        return false;
    }
    return true;
}

bool TFrontplatte::FormClose()
{
    // Calls the same handler as the Escape key, so closing the window and pressing Escape end a
    // run in the same way.
    if (fSimulieren && !CompiledFlag) {
        if (fOnEscape)
            fOnEscape(this);
        return false;
    }
    return true;
}

void TFrontplatte::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFrontplatte::FormShow()
{
    if (AktiverDesigner == MainModul)
        TabControl1Change();
    // Makes the next resize of a compiled panel refresh the surface at once; FormResize clears it
    // after that.
    FirstFlag = true;
}

void TFrontplatte::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event comes when the window loses activation as well; the refresh is needed only on
    // gaining it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFrontplatte::FormActivate()
{
    if (AktiverDesigner)
        AktiverDesigner->MachTransparent();
}

void TFrontplatte::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TFrontplatte::FormResize()
{
    TDesign* d = AktiverDesigner;
    // A resize can arrive while no surface is active; then there is nothing to refresh.
    if (!d)
        return;
    if (CompiledFlag && FirstFlag) {
        d->MachTransparent();
        FirstFlag = false;
    }
    // Later resizes just leave a request on the surface, so dragging the window edge does not cost
    // a full refresh for each step.
    d->TransparentRequest = true;
}

// Requests --------------------------------------------------------------------------------------

void TFrontplatte::wm_FPActivate(int32_t LParam)
{
    // The masked bits hold the page number plus one, and 0 means no page change: a value of 3
    // selects index 2, the third tab.
    const int index = (LParam & FrontplatteNummerMaske) - 1;
    // A panel the window does not have is not switched to.
    if (index >= 0 && index < TabCount()) {
        SetTabIndex(index);
        TabControl1Change();
    }
    // Tested apart from the page number and after the switch, so a request can change to a page
    // and print it, or print the page now shown.
    if (LParam & FrontplatteDruckenBit) {
        GetFormImage();
        DruckeFormImage();
        FreeFormImage();
    }
}

void TFrontplatte::wm_FPHinweisText(const QString& Text)
{
    // An empty text is the signal to take the hint away.
    if (Text.isEmpty()) {
        HintBox->hide();
        return;
    }
    const QPoint maus = mapFromGlobal(QCursor::pos());
    // A new text is set while the box is hidden, so the old position does not show with the new
    // text.
    if (Text != HintBox->Text()) {
        HintBox->hide();
        HintBox->SetText(Text);
        HintBox->update();
    }
    int links = maus.x();
    // Keeps 10 pixels free at the right edge. In a window 500 wide, a box 120 wide at mouse
    // position 420 would go 50 too far and starts at 370 instead.
    const int ueber = links + HintBox->width() - (width() - 10);
    if (ueber > 0)
        links -= ueber;
    const int oben = maus.y() - HintBox->height() - 5;
    // The position is worked out in window coordinates, but the box is a child of the scroll
    // content, which may be scrolled, so it has to be converted.
    HintBox->move(fScrollInhalt->mapFrom(this, QPoint(links, oben)));
    HintBox->show();
    HintBox->raise();
}

void TFrontplatte::wm_DisplayChange(QSize Bildschirm)
{
    // Concerns a full-screen main surface that keeps its own size; an aligned one follows the
    // scroll content anyway. The content is resized here only when the scroll box does not do it.
    if (FullScreen && static_cast<TFPWScrollInhalt*>(fScrollInhalt)->Ausgerichtet != MainModul) {
        MainModul->resize(Bildschirm);
        if (!ScrollBox->widgetResizable())
            fScrollInhalt->resize(MainModul->size());
    }
}

// Grid and nudge --------------------------------------------------------------------------------

void TFrontplatte::SetRaster(int Tag)
{
    // The tag of the button is the step in pixels itself.
    RasterWeite = Tag;
    if (TDesign* d = AktiverDesigner) {
        d->update();
        d->MachTransparent();
    }
}

void TFrontplatte::SB_RasterClick()
{
    // Off means a step of 1, with the step buttons disabled but still checked. Switching on again
    // finds the old choice: with 8 checked, the step goes from 8 to 1 and back to 8.
    const bool fang = SB_Raster->isChecked();
    for (QToolButton* b : {SB_R4, SB_R8, SB_R16, SB_R32, SB_ZeichneRaster})
        b->setEnabled(fang);
    if (fang) {
        const std::pair<QToolButton*, int> stufen[] = {{SB_R4, 4}, {SB_R8, 8}, {SB_R16, 16}, {SB_R32, 32}};
        for (const auto& [b, tag] : stufen)
            if (b->isChecked())
                RasterWeite = tag;
    } else {
        RasterWeite = 1;
    }
    if (AktiverDesigner)
        AktiverDesigner->update();
}

void TFrontplatte::SB_ZeichneRasterClick()
{
    RasterSichtbar = SB_ZeichneRaster->isChecked();
    if (AktiverDesigner)
        AktiverDesigner->update();
}

void TFrontplatte::GridColorBtnClick()
{
    RasterFarbe = SelectColor(RasterFarbe);
    GridColorBtn->setIcon(fpwFarbBild(RasterFarbe));
    if (AktiverDesigner)
        AktiverDesigner->update();
}

void TFrontplatte::SB_CursorClick(int Tag) { NudgeAuswahl(Tag); }

// Moves the selection as a drag of its first frame would: the distance goes into that frame and
// SizerChange carries it out. With a step of 8, tag 2 gives deltaY -8 and deltaX 0. Without a
// selection nothing happens.
void TFrontplatte::NudgeAuswahl(int Tag)
{
    TDesign* d = AktiverDesigner;
    if (!d || d->Sizers.isEmpty())
        return;
    TSizer* s = d->Sizers.first();
    s->deltaX = Tag == 1 ? -RasterWeite : Tag == 4 ? RasterWeite : 0;
    s->deltaY = Tag == 2 ? -RasterWeite : Tag == 3 ? RasterWeite : 0;
    // Set just for the call, so SizerChange takes the deltas as a move.
    s->isMoving = true;
    d->SizerChange(s);
    s->isMoving = false;
}

void TFrontplatte::ar_Links_BtnClick(int Tag)
{
    if (AktiverDesigner)
        AktiverDesigner->Ausrichten(uint8_t(Tag));
}

// Folding ---------------------------------------------------------------------------------------

void TFrontplatte::Timer1Timer()
{
    // Once a second the bars fold when the mouse is off them. Two pixels remain, so the mouse can
    // still meet the strip and unfold it through NewToolPanelMouseEnter or StatusbarMouseMove. The
    // lowest five pixels of a bar do not count as being on it.
    if (ToolbarMode == tm_Auto || ToolbarMode == tm_Closed) {
        const QPoint p = NewToolPanel->mapFromGlobal(QCursor::pos());
        if (!NewToolPanel->rect().adjusted(0, 0, 0, -5).contains(p))
            NewToolPanel->setFixedHeight(2);
        const QPoint q = Statusbar->mapFromGlobal(QCursor::pos());
        Statusbar->setFixedHeight(Statusbar->rect().adjusted(0, 0, 0, -5).contains(q) ? 24 : 2);
        return;
    }
    // Brings the bars back to full height after the mode was set to open, at the latest with the
    // next tick.
    if (NewToolPanel->height() != 25)
        NewToolPanel->setFixedHeight(25);
    if (!fSimulieren && !CompiledFlag && Statusbar->height() != 29)
        Statusbar->setFixedHeight(29);
}

void TFrontplatte::NewToolPanelMouseEnter()
{
    // In closed mode the tool panel stays folded during a run and in a compiled panel; while
    // editing it still unfolds.
    if (ToolbarMode == tm_Closed && (fSimulieren || CompiledFlag))
        return;
    NewToolPanel->setFixedHeight(25);
}

void TFrontplatte::StatusbarMouseMove() { Statusbar->setFixedHeight(29); }

// Web link --------------------------------------------------------------------------------------

void TFrontplatte::SetWebPublishMode(int32_t Value)
{
    // 0 is off, 1 publishes during a run, 2 at any time. SetSimulieren does not come here, so with
    // mode 1 the link follows a start or stop of the run only when this is called again.
    fWebPublishMode = Value;
    if (Value == 2 || (Value == 1 && fSimulieren))
        ConnectToWebServer();
    else
        DisconnectFromWebServer();
}

void TFrontplatte::ConnectToWebServer()
{
    if (fWebPublishMode == 0)
        return;
    // Only the installed server starts, never a path from a project or a shortcut.
    fWebLink->ServerProgramm = ProgrammPfad.isEmpty() ? QString() : ProgrammPfad + QStringLiteral("TSWebServer10");
    fWebLink->Verbinden();
}

void TFrontplatte::DisconnectFromWebServer() { fWebLink->Trennen(); }

bool TFrontplatte::WebClientConnected() const { return fWebLink->Verbunden(); }

void TFrontplatte::GetWebContent(int32_t FPLNo, const QString& Control, QStringList& WebContent)
{
    // Nothing is added to the list while publishing is off or no main surface exists.
    if (fWebPublishMode == 0 || !MainModul)
        return;
    HauptBezeichner = MainModul->Bezeichner;
    MainModul->ConfirmExistance(QStringLiteral("MainModul"), {});
    // The page header goes into the list before the elements, which add their lines behind it.
    GetWebPageHeader(FPLNo, WebContent);
    MainModul->GetWebContent(FPLNo, Control, WebContent);
}

void TFrontplatte::GetWebPageHeader(int32_t FPLNo, QStringList& WebContent)
{
    if (fWebPublishMode == 0 || !MainModul)
        return;
    const QString titel = WebText(windowTitle());
    const int seiten = TabCount();
    // A surface that follows the panel's background takes the window colour, any other its own.
    const QRgb farbe = MainModul->HintergrundWieFrontplatte ? FrontplattenFarbe : MainModul->HintergrundFarbe();
    WebContent << QStringLiteral("<BASEFONT SIZE=\"2\">") << QStringLiteral("<BODY BGCOLOR=") + ColorToHtml(farbe) + QLatin1Char('>');
    // With several pages the title also names the page; a number outside the tabs gives an empty
    // name instead of an access beyond the bar.
    if (seiten > 1)
        WebContent << QStringLiteral("<TITLE>") + titel + QStringLiteral(" - ") +
                          WebText(FPLNo >= 0 && FPLNo < seiten ? TabCaption(FPLNo) : QString()) + QStringLiteral("</TITLE>");
    else
        WebContent << QStringLiteral("<TITLE>") + titel + QStringLiteral("</TITLE>");
    WebContent << QStringLiteral("<FONT Size=\"5\">") + titel + QStringLiteral("</FONT></BR></BR>");
    if (seiten > 1) {
        QString z = QStringLiteral(" | ");
        // One link for each page, with the requested one in bold. The caption is the last argument
        // filled in, so a "%1" inside it is not taken for a placeholder.
        for (int i = 0; i < seiten; ++i)
            z += QStringLiteral("<span style=\"font-weight:%1\"><A HREF=\"/Front?ClientNo=%2&FPLNo=%3\">%4</A></span> | ")
                     .arg(QLatin1String(i == FPLNo ? "bold" : "normal"))
                     .arg(WebClientNr)
                     .arg(i)
                     .arg(WebText(TabCaption(i)));
        WebContent << z;
    }
    // The link carries just the file name, without the folder the document lies in.
    if (WillsteHelpBtn)
        WebContent << QStringLiteral("<a href=\"\\TempFiles\\") + WebUrlText(FPDateiName(HelpFilename)) +
                          QStringLiteral("\">Help</a>");
    WebContent << QStringLiteral("</BR>");
}
