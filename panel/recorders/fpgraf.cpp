/*
 * Keeps the samples of a chart recorder with four channels, draws them against time, and saves,
 * loads and prints the chart. Samples collect in Messwerte through AddKurvenPunkt; the chart's
 * curves hold only pointers to the ones worth drawing, picked anew by KurvenUpdate when the chart
 * reports a changed zoom. Toolbar and menu share OnPopupClick, and web clicks become button
 * clicks. Starting, stopping and playing are left to the callbacks OnREC, OnStop and OnPlay.
 * InitWindow has to run before streams, files or the dialog, since it makes the four curves they
 * index.
 */
#include "panel/recorders/fpgraf.h"
#include "base/dateifehler.h"
#include "core/benoetigtedateien.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/real48.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/sharedhelpers.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/recorders/datenordner.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/grafdatei.h"
#include "panel/recorders/kommentar.h"
#include "panel/recorders/kurve.h"
#include "panel/recorders/raster.h"
#include "panel/recorders/skalen.h"
#include "panel/storedcolor.h"
#include "panel/webausgabe.h"
#include "platform/ansicodepage.h"
#include "platform/inifile.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPolygonF>
#include <QResizeEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QToolButton>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

// Seconds per sample, in the same order as TimebaseStrings: index 6 is 0.1 and reads 100 ms.
// Panels store the index, so a value inserted in the middle changes what they mean.
const double fpgrafTimeBases[20] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2,  0.5,  1,
                                    2,     5,     10,    30,   60,   120,  300, 600, 1200, 1800};
const QRgb fpgrafKurvenFarben[4] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 128, 0), qRgb(255, 0, 255)};

// One toolbar button. Name is also the key by which webKnopf finds it, and Tag is the command
// number that OnPopupClick switches on.
struct FpgrafKnopf {
    const char* Name;
    int Links, Oben, Tag;
    const char *De, *En, *Fr;
};
const FpgrafKnopf fpgrafKnoepfe[] = {
    {"SB_Start", 1, 1, 1, "Aufnahme", "Record", "Rec"},
    {"SB_Stop", 23, 1, 2, "Stop", "Stop", "Stop"},
    {"SB_Print", 45, 1, 6, "Drucken", "Print", "Imprimer"},
    {"SB_Load", 67, 1, 8, "Laden", "Load", "Charger"},
    {"SB_Save", 89, 1, 7, "Speichern", "Save", "Sauver"},
    {"SB_Clipboard", 111, 1, 10, "Zwischenablage", "Clipboard", "Presse-papiers"},
    {"SB_ZoomPlus", 1, 23, 11, "Zoom Y+", "Zoom +", "Zoomer +"},
    {"SB_ZoomMinus", 23, 23, 12, "Zoom Y-", "Zoom -", "Zoomer -"},
    {"sb_ZoomXPlus", 45, 23, 17, "Zoom X+", "Zoom X+", "Zoom X+"},
    {"sb_ZoomXMinus", 67, 23, 18, "Zoom X-", "Zoom X-", "Zoom X-"},
    {"SB_ZoomAll", 89, 23, 5, "Zoom Alles", "Zoom all", "Zoomer tout"},
    {"sb_ZoomReset", 111, 23, 14, "Zoom Reset", "Zoom Reset", "Zoomer reset"},
    {"sb_PageMinus", 133, 23, 15, "Vorherige Seite", "Previous page", "Prochaine précédente"},
    {"sb_PagePlus", 155, 23, 16, "Nächste Seite", "Next page", "Prochaine suivante"},
    {"SB_YRange", 177, 23, 9, "Eigenschaften", "Properties", "Propriétés"},
    {"SB_Play", 201, 23, 13, "Wiedergabe", "Play", "Play"},
};

struct FpgrafMenuPunkt {
    const char *De, *En, *Fr;
    int Tag;
};
// The order counts: PopupOeffnen picks entries by position, separators included, so a line put in
// or moved here changes which ones it reaches. Tag 0 makes a separator.
const FpgrafMenuPunkt fpgrafMenu[] = {
    {"Aufnahme", "Record", "Record", 1},      {"Wiedergabe", "Play", "Play", 13},
    {"Stop", "Stop", "Stop", 2},              {"-", "-", "-", 0},
    {"Einstellungen...", "Settings...", "Setup...", 9}, {"-", "-", "-", 0},
    {"Zoom alles", "Zoom all", "Zoomer tout", 5},       {"Zoom reset", "Zoom reset", "Zoom reset", 14},
    {"-", "-", "-", 0},                       {"Laden...", "Load...", "Charger...", 8},
    {"Speichern...", "Save...", "Sauver...", 7}, {"Drucken...", "Print...", "Imprimer..."	, 6},
    {"Zwischenablage", "Clipboard", "Presse-papiers", 10},
};

// The web page's action codes of the toolbar buttons.
struct FpgrafWebKnopf {
    int32_t Aktion;
    const char* Name;
};
// Each name has to match one in fpgrafKnoepfe, letter case included, as GetWebActions uses the
// button it gets without a null test. Codes 1 and 16 stay out of the table: 1 is the whole
// element's area, 16 the small tool button.
const FpgrafWebKnopf fpgrafWebKnoepfe[] = {
    {6, "SB_Start"},     {7, "SB_Stop"},      {13, "SB_Play"},      {4, "SB_ZoomPlus"},
    {5, "SB_ZoomMinus"}, {3, "sb_ZoomReset"}, {11, "SB_ZoomAll"},   {10, "sb_PagePlus"},
    {9, "sb_PageMinus"}, {14, "sb_ZoomXPlus"}, {15, "sb_ZoomXMinus"},
};
constexpr int32_t fpgrafWebToolBtn = 16;

const QString fpgrafFilter = QStringLiteral("Graph (*.GRF)");

// A magnifier (zooms), with its sign and the axis it acts on (none: both).
void fpgrafLupe(QPainter& p, bool Plus, QChar Achse)
{
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(0xE8, 0xF0, 0xFF));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(QColor(0x60, 0x40, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
    if (Plus)
        p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
    if (!Achse.isNull()) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0, 0, 0xA0));
        p.drawText(QRect(9, 0, 7, 9), Qt::AlignCenter, QString(Achse));
    }
}

// The glyphs of the toolbar buttons by their tag, drawn in 16 x 16 pixels.
QIcon fpgrafKnopfBild(int Tag)
{
    QPixmap b(16, 16);
    b.fill(Qt::transparent);
    QPainter p(&b);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    switch (Tag) {
    case 1: // record
        p.setBrush(QColor(0xE0, 0, 0));
        p.drawEllipse(QRectF(3, 3, 10, 10));
        break;
    case 2: // stop
        p.setBrush(Qt::black);
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
        break;
    case 13: // play
        p.setBrush(QColor(0, 0xA0, 0));
        p.drawPolygon(QPolygonF({QPointF(4, 2.5), QPointF(13.5, 8), QPointF(4, 13.5)}));
        break;
    case 6: // print: a printer with its sheet
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 6));
        p.setBrush(QColor(0x90, 0x90, 0x90));
        p.drawRect(QRectF(1.5, 7.5, 13, 5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        break;
    case 8: // load: an open folder
        p.setBrush(QColor(0xF0, 0xC0, 0x40));
        p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5), QPointF(13.5, 5),
                                 QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
        break;
    case 7: // save: a disk
        p.setBrush(QColor(0x30, 0x50, 0xA0));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        break;
    case 10: // clipboard
        p.setBrush(QColor(0xC0, 0x90, 0x50));
        p.drawRect(QRectF(2.5, 2.5, 11, 12));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 4.5, 7, 8));
        p.setBrush(QColor(0x80, 0x80, 0x80));
        p.drawRect(QRectF(5.5, 1.5, 5, 2.5));
        break;
    case 11: fpgrafLupe(p, true, u'Y'); break;
    case 12: fpgrafLupe(p, false, u'Y'); break;
    case 17: fpgrafLupe(p, true, u'X'); break;
    case 18: fpgrafLupe(p, false, u'X'); break;
    case 5: // zoom all: a frame with arrows to its corners
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4.5, 4.5, 7, 7));
        p.setPen(QPen(QColor(0, 0, 0xA0), 1.5));
        // Each line starts 45 percent of the way from the centre to its corner: towards 1.5 that
        // is 8 - 6.5 * 0.45 = 5.075, just inside the frame.
        for (const QPointF& e : {QPointF(1.5, 1.5), QPointF(14.5, 1.5), QPointF(1.5, 14.5), QPointF(14.5, 14.5)})
            p.drawLine(QPointF(8, 8) + (e - QPointF(8, 8)) * 0.45, e);
        break;
    case 14: // zoom reset: the magnifier at one to one
        fpgrafLupe(p, false, QChar());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE8, 0xF0, 0xFF));
        p.drawEllipse(QRectF(2.5, 2.5, 7, 7));
        p.setPen(QPen(Qt::black, 1));
        p.drawText(QRectF(1.5, 1.5, 9, 9), Qt::AlignCenter, QStringLiteral("1"));
        break;
    case 15: // previous and next page
    case 16: {
        p.setBrush(Qt::black);
        const bool vor = Tag == 16;
        // The sign mirrors one triangle: with 1 the base is at 4 and the tip at 12, with -1 they
        // change places.
        const double s = vor ? 1 : -1, m = 8;
        p.drawPolygon(QPolygonF({QPointF(m - 4 * s, 3), QPointF(m + 4 * s, 8), QPointF(m - 4 * s, 13)}));
        break;
    }
    case 9: // properties: a sheet with lines
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        for (double y : {4.5, 7.5, 10.5})
            p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        break;
    default: break;
    }
    return QIcon(b);
}

void fpgrafReal48Schreiben(TWriter& w, long double x)
{
    // A value without a six-byte form is written as an empty TReal48, so the fields after it stay
    // in place.
    const TReal48 r = Real48Aus(x).value_or(TReal48{});
    w.Write(r.data(), 6);
}

long double fpgrafReal48Lesen(TReader& r)
{
    TReal48 b{};
    r.Read(b.data(), 6);
    return Real48Wert(b);
}

int16_t fpgrafInt16Lesen(TReader& r)
{
    int16_t v = 0;
    r.Read(&v, 2);
    return qFromLittleEndian(v);
}

void fpgrafInt16Schreiben(TWriter& w, int16_t v)
{
    const int16_t le = qToLittleEndian(v);
    w.Write(&le, 2);
}

} // namespace

TYT_Control::TYT_Control(QWidget* parent) : QFrame(parent)
{
    // TFPGraf::resizeEvent asks for height 0 when the bar is hidden. Qt raises that to this fixed
    // height, so height() still says 45 when the bar is shown again.
    setFixedHeight(45);
    P_Speedbar = new QFrame(this);
    P_Speedbar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    P_Speedbar->setGeometry(0, 0, 453, 45);
    for (const FpgrafKnopf& k : fpgrafKnoepfe) {
        auto* b = new QToolButton(P_Speedbar);
        b->setObjectName(QString::fromLatin1(k.Name));
        b->setGeometry(k.Links, k.Oben, 22, 22);
        b->setAutoRaise(true);
        b->setProperty("Tag", k.Tag);
        b->setToolTip(SprachText(k.De, k.En, k.Fr));
        b->setText(SprachText(k.De, k.En, k.Fr));
        b->setIcon(fpgrafKnopfBild(k.Tag));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        const int tag = k.Tag;
        // OnKlick is looked at on each click, since InitWindow sets it only after the bar is made.
        connect(b, &QToolButton::clicked, this, [this, tag] {
            if (OnKlick)
                OnKlick(tag);
        });
        Knoepfe.push_back(b);
    }
    TB_Combo = new QComboBox(P_Speedbar);
    TB_Combo->setGeometry(133, 1, 65, 22);
    TB_Combo->setMaxVisibleItems(32);
    TB_Combo->setToolTip(Translate(QStringLiteral("Abtastrate")));
    StatusLabel = new QLabel(P_Speedbar);
    StatusLabel->setGeometry(230, 2, 60, 18);
    StatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    xPosLabel = new QLabel(P_Speedbar);
    xPosLabel->setGeometry(300, 2, 150, 18);
    yPosLabel = new QLabel(P_Speedbar);
    yPosLabel->setGeometry(300, 23, 150, 18);
}

QToolButton* TYT_Control::Knopf(int Tag) const
{
    for (QToolButton* b : Knoepfe)
        if (b->property("Tag").toInt() == Tag)
            return b;
    return nullptr;
}

// Makes only the child widgets and the menu; lists, callbacks and start values wait for
// InitWindow. The tool button is a child of the chart, so its position counts from the chart's
// corner.
TFPGraf::TFPGraf(QWidget* AOwner) : TFP_Element(AOwner)
{
    PopupMenu = new QMenu(this);
    for (const FpgrafMenuPunkt& p : fpgrafMenu) {
        if (p.Tag == 0) {
            PopupMenu->addSeparator();
            continue;
        }
        QAction* a = PopupMenu->addAction(SprachText(p.De, p.En, p.Fr));
        const int tag = p.Tag;
        // EntwurfsAktionen picks its entries by this number; a separator has no data and reads as
        // 0.
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { OnPopupClick(tag); });
    }
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { PopupOeffnen(); });
    Bedienteil = new TYT_Control(this);
    Graf = new TGraf(this);
    ToolBtn = new QToolButton(Graf);
}

TFPGraf::~TFPGraf() = default; // samples, toolbar, chart and menu go with the element

void TFPGraf::InitWindow()
{
    if (fFensterBereit)
        return; // once: it fills lists and binds handlers
    fFensterBereit = true;
    BevelOuter = bvLowered;
    BevelWidth = 1;
    Bedienteil->TB_Combo->addItems(TimebaseStrings());
    connect(Bedienteil->TB_Combo, &QComboBox::activated, this, [this] { TB_ComboChange(); });
    Bedienteil->OnKlick = [this](int Tag) { OnPopupClick(Tag); };
    setMinimumSize(453, 90);
    YVon = -10;
    YBis = 10;
    YEinheit = QStringLiteral("mV");
    xRange = 0;
    // KurvenUpdate hangs on this callback and is not called directly below, so new samples reach
    // the curves when the chart reports a changed range.
    Graf->fOnZoomChanged = [this] { KurvenUpdate(); };
    Graf->SetTimeMode(tmZeit);
    Graf->AutoRange = false;
    Graf->Raster->OnCursorMove = [this] {
        Bedienteil->xPosLabel->setText(Graf->Raster->xPosString);
        Bedienteil->yPosLabel->setText(Graf->Raster->yPosString + QLatin1Char(' ') + YEinheit);
    };
    // Days with a fraction, where 1970-01-01 00:00 UTC is 25569; half a day later is 25569.5.
    Graf->SetStartZeit(QDateTime::currentDateTime().toMSecsSinceEpoch() / 86400000.0 + 25569.0);
    Graf->PrintZoom = 0.5L;
    Graf->PrintZoomPos = 120;
    Graf->PrintMittig = true;
    Graf->PrinterInt = -1;
    // The new curve is already in the list when its colour is picked, hence the size less one: the
    // first curve gets entry 0, red.
    while (Graf->KurvenListe.size() < 4) {
        TKurve* k = Graf->neueKurve();
        k->Farbe = QColor::fromRgb(fpgrafKurvenFarben[Graf->KurvenListe.size() - 1]);
        k->Stiftbreite = 0;
    }
    TimeBase = 0.1;
    CBTimeBaseIndex = 0;
    Graf->Raster->yunten = YVon;
    Graf->Raster->yoben = YBis;
    Graf->yEinheit->setText(YEinheit);
    ToolBtn->setGeometry(1, 0, 15, 15);
    ToolBtn->setAutoRaise(true);
    connect(ToolBtn, &QToolButton::clicked, this, [this] { ToolBtnClick(); });
    TFP_Element::SetBounds(x(), y(), 320, 192);
    ScrollToLast(1);
    Running = Playing = false;
    SetHint(SprachText("Y(t)-Schreiber", "Y(t)-Plotter", "Plotteur-Y(t)"));
    setBedienteilSichtbar(true);
    HintergrundWieFrontplatte = false;
    SetHintergrundfarbe(qRgb(255, 255, 255));
    // The position in this list is the action number that hotkeyAktion switches on: REC is 1, PRT
    // 5, TB- 13. New entries belong at the end, or numbers already given to hotkeys would mean
    // other actions.
    HotKeyActions = std::make_unique<QStringList>(QStringList{
        QStringLiteral(" ---"), QStringLiteral("= REC"), QStringLiteral("= STP"), QStringLiteral("= PLY"),
        QStringLiteral("= CPY"), QStringLiteral("= PRT"), QStringLiteral("= ZM+"), QStringLiteral("= ZM-"),
        QStringLiteral("= ZMA"), QStringLiteral("= ZMR"), QStringLiteral("= SC+"), QStringLiteral("= SC-"),
        QStringLiteral("= TB+"), QStringLiteral("= TB-")});
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) { hotkeyAktion(k->Action); };
        // Action 5 prints on release; hotkeyAktion has no case for it, so the press alone does
        // nothing.
        h->OnReleased = [this](THotkey* k) {
            if (k->Action == 5)
                Graf->PrintNow();
        };
        HotKeyList.push_back(std::move(h));
    }
}

// Stacks the chart above the toolbar inside the border. With a border of 2, a height of 192 and
// the bar shown, the chart is 192 - 4 - 45 = 143 high and the bar starts right below it at 145. A
// hidden bar leaves its room to the chart.
void TFPGraf::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    const int r = Rand();
    const int unten = fBedienteilSichtbar ? Bedienteil->height() : 0;
    Bedienteil->setGeometry(r, height() - r - unten, width() - 2 * r, unten);
    Graf->setGeometry(r, r, width() - 2 * r, height() - 2 * r - unten);
    ToolBtn->move(1, Graf->height() - 16);
}

const QStringList& TFPGraf::TimebaseStrings()
{
    static const QStringList s = {"1 ms", "2 ms",  "5 ms",  "10 ms", "20 ms", "50 ms",  "100 ms",
                                  "200 ms", "500 ms", "1 s", "2 s", "5 s", "10 s", "30 s",
                                  "1 min", "2 min", "5 min", "10 min", "20 min", "30 min"};
    return s;
}

double TFPGraf::TimeBaseWert(int Index) { return Index >= 0 && Index < 20 ? fpgrafTimeBases[Index] : 0; }

// An unknown channel is ignored. X has to rise within a channel, because fpgrafIndexAb searches by
// halving. The sample that brings the list to MaxSamples is still kept, then OnStop is called;
// points arriving later are stored too and call it again.
void TFPGraf::AddKurvenPunkt(int Index, double X, double Y)
{
    if (Index < 0 || Index >= int(Messwerte.size()))
        return;
    // The curves point at samples in here. Adding at the end of a deque leaves references to its
    // elements valid, which a growing vector would not.
    Messwerte[size_t(Index)].push_back({X, Y});
    if (Messwerte[size_t(Index)].size() >= size_t(MaxSamples) && OnStop)
        OnStop();
}

// Empties the chart and leaves the run state alone. The curves' lists point into the samples, so
// both have to be cleared before the range is set or anything is drawn.
void TFPGraf::Reset()
{
    for (auto& m : Messwerte)
        m.clear();
    for (TKurve* k : Graf->KurvenListe)
        k->PunktListe.clear();
    // qDeleteAll frees the comments but leaves their pointers in the list, so the clear has to
    // follow.
    qDeleteAll(Graf->Raster->KommentarListe);
    Graf->Raster->KommentarListe.clear();
    bereichSetzen();
    ScrollToLast(1);
    neuZeichnen(true);
}

// With a time window (xRange above 0) the chart shows 0 to xRange; otherwise the current left and
// right edges stay. Either way y goes back to YVon..YBis, which undoes a y zoom.
void TFPGraf::bereichSetzen()
{
    const TRaster* r = Graf->Raster;
    if (xRange > 0)
        Graf->setRange(0, double(xRange), double(YVon), double(YBis));
    else
        Graf->setRange(double(r->xlinks), double(r->xrechts), double(YVon), double(YBis));
}

void TFPGraf::neuZeichnen(bool Skalen)
{
    // The plot area is opaque: a repaint of the display around it leaves it as it was.
    Graf->Display->update();
    Graf->Raster->update();
    Graf->XScale->update();
    if (Skalen)
        Graf->YScale->update();
}

int64_t TFPGraf::LeftIndex() const { return ProbenNummer(double(Graf->Raster->xlinks)); }
int64_t TFPGraf::RightIndex() const { return ProbenNummer(double(Graf->Raster->xrechts)); }
// The number of the sampling step nearest to a time. Rounding is needed: 0.3 / 0.1 comes out as
// 2.9999999999999996, and cutting off would give 2, not 3. TimeBase has to be above 0, so
// SetTimeBase and ReadFromStream refuse other values.
int64_t TFPGraf::ProbenNummer(double x) const { return std::llround(x / TimeBase); }

namespace {

// The list position of the first sample of L whose number (x over the time base) is Nummer or
// later. The samples' times rise, so it is found by halving.
int64_t fpgrafIndexAb(const std::deque<TKurvenpunkt>& L, double TimeBase, int64_t Nummer)
{
    // Half a step before the number itself, so a sample with a small time error still counts: for
    // number 5 at 0.1 the limit is 0.45, and 0.4999 is found. If all samples are earlier, the
    // result is the size of the list.
    const double grenze = (double(Nummer) - 0.5) * TimeBase;
    const auto it = std::partition_point(L.begin(), L.end(), [&](const TKurvenpunkt& p) { return p.xValue < grenze; });
    return int64_t(it - L.begin());
}

} // namespace

// Channels can differ in length, so the longest one answers.
int64_t TFPGraf::IndexAb(int64_t Nummer) const
{
    const std::deque<TKurvenpunkt>* laengste = &Messwerte[0];
    for (const auto& l : Messwerte)
        if (l.size() > laengste->size())
            laengste = &l;
    return fpgrafIndexAb(*laengste, TimeBase, Nummer);
}

// Moves the visible window to the newest sample; ScrollPixels is the number of steps by which the
// caller expects it to move. Auto range hands over to ZoomAll. With a time window the right edge
// lies one step past the newest sample; without one the window holds one sample per pixel.
void TFPGraf::ScrollToLast(uint8_t ScrollPixels)
{
    if (Graf->AutoRange) {
        ZoomAll();
        return;
    }
    // The end of time: one time base after the newest sample.
    size_t m = 0;
    double tEnd = 0;
    for (const auto& l : Messwerte)
        if (!l.empty()) {
            m = std::max(m, l.size());
            tEnd = std::max(tEnd, l.back().xValue + TimeBase);
        }
    const TRaster* r = Graf->Raster;
    if (xRange > 0) {
        Graf->setRange(tEnd - double(xRange), tEnd, double(r->yunten), double(r->yoben));
        // One clock serves all recorders, while LastRefresh belongs to each. A redraw waits until
        // the picture has moved by about a pixel: a window of 60 s on 600 pixels gives one every
        // 0.1 s at most.
        static QElapsedTimer uhr;
        if (!uhr.isValid())
            uhr.start();
        const int64_t jetzt = uhr.nsecsElapsed();
        if ((jetzt - LastRefresh) / 1e9 >= double(xRange) / std::max(1, Graf->Display->width())) {
            neuZeichnen(false);
            LastRefresh = jetzt;
        }
    } else {
        // A window that moved by the new samples scrolls; one that jumped further (samples left
        // out) is drawn anew.
        const int64_t vorher = RightIndex();
        // With the newest sample at 30.0, time base 0.1 and width 300, tEnd is 30.1 and the window
        // runs from 0.1 to 30.0: 300 samples, both edges counted.
        Graf->setRange(tEnd - TimeBase * r->width(), tEnd - TimeBase, double(r->yunten), double(r->yoben));
        // The move is counted in sample numbers, which equal pixels at this scale; only an exact
        // match lets the old picture be shifted.
        if (m < 2 || RightIndex() - vorher != ScrollPixels)
            neuZeichnen(false);
        else
            Graf->ScrollX(ScrollPixels);
    }
}

// Refills the curves' point lists for the visible window, thinned out to roughly one sample per
// pixel, so that a long recording does not slow the drawing. A channel with fewer than two samples
// is passed over, as it gives no line.
void TFPGraf::KurvenUpdate()
{
    const TRaster* r = Graf->Raster;
    for (int i = 0; i < int(Messwerte.size()) && i < Graf->KurvenListe.size(); ++i) {
        auto& L = Messwerte[size_t(i)];
        if (L.size() <= 1)
            continue;
        auto& P = Graf->KurvenListe[i]->PunktListe;
        P.clear();
        // The window's edges as list positions: the first sample at the left edge or later, the
        // last one at the right edge or earlier.
        const int64_t l = fpgrafIndexAb(L, TimeBase, std::max<int64_t>(LeftIndex(), 0));
        const int64_t rechts = std::min<int64_t>(fpgrafIndexAb(L, TimeBase, RightIndex() + 1) - 1, int64_t(L.size()) - 1);
        if (l >= rechts)
            continue;
        // Samples per pixel, at least 1 so that no position comes up twice: 5000 samples across
        // 500 pixels give 10, and from the start of the list positions 0, 10, 20 and so on are
        // drawn.
        const double s = std::max(1.0, double(r->xrechts - r->xlinks) / TimeBase / std::max(1, r->width()));
        // The buffer is a member and clear() keeps its memory, so refills during a run rarely
        // allocate.
        std::vector<int64_t>& D = fPositionen;
        D.clear();
        // Starts one sample before the window where there is one, so the line comes in from
        // outside the left edge.
        int64_t k = l > 0 ? l - 1 : l;
        int64_t j = 0;
        do {
            D.push_back(k);
            ++j;
            k = std::llround(double(j) * s) + l;
        } while (k <= rechts);
        // The loop ended on the first position past the right edge; drawing to it lets the line
        // run out of the window.
        if (k <= int64_t(L.size()) - 1)
            D.push_back(k);
        // Samples missing between two drawn ones (a paused run, ticks left out): the line breaks.
        const auto x = [&](size_t n) { return L[size_t(D[n])].xValue; };
        const double schritt = fLuecken.Schritt(D.size(), TimeBase, [&](size_t n) { return D[n]; }, x);
        P.reserve(D.size() + 8);
        for (size_t n = 0; n < D.size(); ++n) {
            if (n > 0 && TKurvenLuecken::Luecke(x(n - 1), x(n), D[n] - D[n - 1], schritt))
                P.push_back(KurvenBruch());
            P.push_back(&L[size_t(D[n])]);
        }
    }
}

// The negated test turns away NaN along with 0 and negative values. Sample numbers are times
// divided by TimeBase, so samples taken with the old one would no longer fit; outside a playback
// they are dropped.
void TFPGraf::SetTimeBase(double tb)
{
    if (!(tb > 0))
        return;
    TimeBase = tb;
    if (OnTimeBaseChanged)
        OnTimeBaseChanged();
    if (!Playing)
        Reset();
    if (Running) {
        if (OnStop)
            OnStop();
        const auto weiter = Playing ? OnPlay : OnREC;
        if (weiter)
            weiter();
    }
}

// Takes the time base from CBTimeBaseIndex; an index outside the table changes nothing. It goes
// through SetTimeBase and so empties the chart unless a playback runs: call it before filling in
// samples.
void TFPGraf::SetTimebaseFromIndex()
{
    const double tb = TimeBaseWert(CBTimeBaseIndex);
    if (tb <= 0)
        return;
    SetTimeBase(tb);
    Bedienteil->TB_Combo->setCurrentIndex(CBTimeBaseIndex);
}

// Switches the display between run and rest. For a playback Playing has to be set before the call,
// as the play cursor and the status text are taken from it here; stopping clears it. The locked
// combo also holds back the hotkeys and the web form, which ask isEnabled.
void TFPGraf::SetRunning(bool r)
{
    Running = r;
    Graf->Running = r;
    Graf->Raster->Running = r;
    Graf->xEinheit->setVisible(!r);
    Bedienteil->xPosLabel->clear();
    Bedienteil->yPosLabel->clear();
    Bedienteil->TB_Combo->setEnabled(!r);
    if (!r)
        Playing = false;
    Graf->PlayCursor->setVisible(Playing);
    Bedienteil->StatusLabel->setText(!r ? QString() : Playing ? QStringLiteral("PLAY") : QStringLiteral("REC"));
}

void TFPGraf::setBedienteilSichtbar(bool V)
{
    fBedienteilSichtbar = V;
    Bedienteil->setVisible(V);
    ToolBtn->setText(V ? QStringLiteral("v") : QStringLiteral("^"));
    Bedienteil->raise();
    // Showing or hiding the bar does not change the element's own size, so Qt sends no resize
    // event; this one lays the chart out again. The flag has to be set by then, as resizeEvent
    // reads it.
    QResizeEvent e(size(), size());
    resizeEvent(&e);
}

// Only notes the index; TimeBase keeps its value. The combo's activated signal comes from the user
// alone, so code that calls setCurrentIndex to choose a time base has to call this as well.
void TFPGraf::TB_ComboChange()
{
    const int i = Bedienteil->TB_Combo->currentIndex();
    if (i >= 0)
        CBTimeBaseIndex = int16_t(i);
}

void TFPGraf::ZoomAll()
{
    if (Running && !Graf->AutoRange)
        return;
    double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
    for (const auto& l : Messwerte)
        for (const TKurvenpunkt& p : l) {
            x0 = std::min(x0, p.xValue);
            x1 = std::max(x1, p.xValue);
            y0 = std::min(y0, p.yValue);
            y1 = std::max(y1, p.yValue);
        }
    if (x1 - x0 > 1e15 && x0 > x1)
        return; // no samples
    // A flat line would give a y range of height 0; at a constant 5 the range becomes -99995 to
    // 100005.
    if (y0 == y1) {
        y0 -= 1e5;
        y1 += 1e5;
    }
    Graf->setRange(x0, x1, y0, y1);
    neuZeichnen(true);
}

void TFPGraf::ZoomReset()
{
    bereichSetzen();
    neuZeichnen(true);
}

// The old right edge becomes the left one and the span stays, so 0..30 is followed by 30..60. A y
// zoom is given up for YVon..YBis.
void TFPGraf::NextPage()
{
    const TRaster* r = Graf->Raster;
    const double span = double(r->xrechts - r->xlinks);
    Graf->setRange(double(r->xrechts), double(r->xrechts) + span, double(YVon), double(YBis));
    neuZeichnen(false);
}

void TFPGraf::PreviousPage()
{
    const TRaster* r = Graf->Raster;
    const double span = double(r->xrechts - r->xlinks);
    Graf->setRange(double(r->xlinks) - span, double(r->xlinks), double(YVon), double(YBis));
    neuZeichnen(false);
}

// Carries out the command numbers of fpgrafMenu and fpgrafKnoepfe, for menu, toolbar and some
// hotkeys. A new command needs its case here; unknown numbers do nothing.
void TFPGraf::OnPopupClick(int Tag)
{
    switch (Tag) {
    case 1:
        Reset();
        if (OnREC)
            OnREC();
        break;
    case 2:
        if (OnStop)
            OnStop();
        Graf->Raster->update();
        break;
    case 3: Reset(); break;
    case 5: ZoomAll(); break;
    case 6: Graf->Preview(); break;
    case 7: {
        const QString f = QFileDialog::getSaveFileName(this, QString(), QString(), fpgrafFilter);
        QString fehler;
        // An empty name means the dialog was cancelled. The ending is added only where it is
        // missing in either letter case: chart becomes chart.GRF, chart.grf stays.
        if (!f.isEmpty() &&
            !SaveToFile(f.endsWith(QStringLiteral(".GRF"), Qt::CaseInsensitive) ? f : f + QStringLiteral(".GRF"),
                        &fehler))
            SchreiberMeldung(this, fehler);
        break;
    }
    case 8: {
        const QString f = QFileDialog::getOpenFileName(this, QString(), QString(), fpgrafFilter);
        QString fehler;
        if (!f.isEmpty() && !LoadFromFile(f, &fehler))
            SchreiberMeldung(this, fehler);
        break;
    }
    case 9: ShowDlg(); break;
    case 10: Graf->CopyToClipBoard(); break;
    case 11: Graf->ZoomPlus(); break;
    case 12: Graf->ZoomMinus(); break;
    case 13:
        if (OnPlay)
            OnPlay();
        break;
    case 14: ZoomReset(); break;
    case 15: PreviousPage(); break;
    case 16: NextPage(); break;
    case 17: Graf->ZoomXPlus(); break;
    case 18: Graf->ZoomXMinus(); break;
    default: break;
    }
}

// The action is a position in HotKeyActions, not a command number of OnPopupClick: play is 3 here
// and 13 there.
void TFPGraf::hotkeyAktion(int Aktion)
{
    QComboBox* c = Bedienteil->TB_Combo;
    switch (Aktion) {
    case 1: OnPopupClick(1); break;
    case 2: OnPopupClick(2); break;
    case 3: OnPopupClick(13); break;
    case 4: Graf->CopyToClipBoard(); break;
    case 6: Graf->ZoomPlus(); break;
    case 7: Graf->ZoomMinus(); break;
    case 8: ZoomAll(); break;
    case 9: ZoomReset(); break;
    case 10: NextPage(); break;
    case 11: PreviousPage(); break;
    case 12:
        if (c->isEnabled() && c->currentIndex() < c->count() - 1) {
            c->setCurrentIndex(c->currentIndex() + 1);
            TB_ComboChange();
        }
        break;
    case 13:
        if (c->isEnabled() && c->currentIndex() > 0) {
            c->setCurrentIndex(c->currentIndex() - 1);
            TB_ComboChange();
        }
        break;
    default: break;
    }
}

void TFPGraf::PopupOeffnen()
{
    const QList<QAction*> a = PopupMenu->actions();
    for (int i : {5, 7, 8, 9})
        if (i < a.size())
            a[i]->setEnabled(!Running);
}

// Hands out the menu's own actions, not copies; they still belong to PopupMenu.
QList<QAction*> TFPGraf::EntwurfsAktionen()
{
    QList<QAction*> l;
    for (QAction* a : PopupMenu->actions())
        if (const int tag = a->data().toInt(); tag == 5 || tag == 14 || tag == 8 || tag == 7 || tag == 6 || tag == 10) {
            a->setEnabled(true); // no run while the panel is being edited
            l << a;
        }
    return l;
}

void TFPGraf::contextMenuEvent(QContextMenuEvent* event) { PopupMenu->popup(event->globalPos()); }

void TFPGraf::SetHintergrundfarbe(QRgb C)
{
    TFP_Element::SetHintergrundfarbe(C);
    QPalette p = Graf->Display->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(C));
    Graf->Display->setPalette(p);
    Graf->YScale->setPalette(p);
}

// The order and sizes of the fields are the stored format, read back one by one by ReadFromStream.
// A new field goes at the end and is read only from a higher version on, as xRange is from 41.
void TFPGraf::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    fpgrafInt16Schreiben(w, int16_t(width()));
    fpgrafInt16Schreiben(w, int16_t(height()));
    fpgrafReal48Schreiben(w, TimeBase);
    fpgrafReal48Schreiben(w, YVon);
    fpgrafReal48Schreiben(w, YBis);
    uint8_t einheit[11] = {}; // what lies past the unit's length is zeros
    // A length byte and ten characters in the ANSI code page: mV is stored as 2, m, V and eight
    // zeros. Cutting after the conversion keeps the limit in bytes.
    const QByteArray e = platform::toAnsi(YEinheit).left(10);
    einheit[0] = uint8_t(e.size());
    std::copy(e.begin(), e.end(), einheit + 1);
    w.Write(einheit, 11);
    const uint8_t soft = Graf->SoftScroll ? 1 : 0;
    w.Write(&soft, 1);
    fpgrafInt16Schreiben(w, CBTimeBaseIndex);
    w.WriteBoolean(Graf->AutoRange);
    for (TKurve* k : Graf->KurvenListe)
        w.WriteInteger(ColorToStored(k->Farbe.rgb()));
    w.WriteInteger(ColorToStored(Graf->Raster->Farbe.rgb()));
    w.WriteInteger(ColorToStored(Graf->Raster->NullFarbe.rgb()));
    w.WriteInteger(ColorToStored(Graf->yEinheit->palette().color(QPalette::WindowText).rgb()));
    for (TKurve* k : Graf->KurvenListe)
        w.WriteInteger(int32_t(k->Stiftbreite));
    w.WriteString(SaveFile);
    w.WriteString(LoadFile);
    w.WriteBoolean(OverwriteFile);
    w.WriteBoolean(fBedienteilSichtbar);
    w.WriteInteger(int32_t(Graf->fTimeMode));
    Graf->DruckBlockSchreiben(w);
    w.WriteFloat(xRange);
}

// Reads what WriteToStream wrote, less for older versions: everything from the auto range to the
// print block needs version 40, the time window 41. Fields not in the stream keep their present
// values.
void TFPGraf::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int16_t breite = fpgrafInt16Lesen(r);
    const int16_t hoehe = fpgrafInt16Lesen(r);
    const long double tb = fpgrafReal48Lesen(r);
    const long double von = fpgrafReal48Lesen(r);
    const long double bis = fpgrafReal48Lesen(r);
    uint8_t einheit[11] = {};
    r.Read(einheit, 11);
    uint8_t soft = 0;
    r.Read(&soft, 1);
    int16_t index = fpgrafInt16Lesen(r);
    // This value lasts only if the index is outside the table; otherwise SetTimebaseFromIndex puts
    // the table's value over it.
    if (tb > 0)
        TimeBase = double(tb);
    YVon = von;
    YBis = bis;
    YEinheit = platform::fromAnsi(reinterpret_cast<const char*>(einheit + 1), std::min<int>(einheit[0], 10));
    Graf->yEinheit->setText(YEinheit);
    Graf->SoftScroll = soft != 0;
    // Indexes from before version 3 are moved up by six: a stored 0 becomes 6, 100 ms, and 13
    // becomes 19, 30 min.
    if (Version < 3)
        index = int16_t(index + 6);
    CBTimeBaseIndex = index;
    SetTimebaseFromIndex();
    TFP_Element::SetBounds(x(), y(), ElementGroesse(breite), ElementGroesse(hoehe));
    if (Version >= 40) {
        const bool auto_ = r.ReadBoolean();
        int32_t farben[4];
        for (int32_t& f : farben)
            f = r.ReadInteger();
        // Variables in one declaration are set from left to right, so the values are read in the
        // order written. As arguments of one call they would have no fixed order.
        const int32_t raster = r.ReadInteger(), null = r.ReadInteger(), text = r.ReadInteger();
        int32_t stifte[4];
        for (int32_t& s : stifte)
            s = r.ReadInteger();
        const QString save = r.ReadString(), load = r.ReadString();
        const bool ueber = r.ReadBoolean(), sichtbar = r.ReadBoolean();
        const int32_t modus = r.ReadInteger();
        // Checked before the cast to TTimeMode and before the other values of this block are
        // applied.
        if (modus < tmNone || modus > tmUhrzeit)
            throw EReadError(QStringLiteral("TFPGraf: ungültige Zeitdarstellung %1").arg(modus));
        Graf->DruckBlockLesen(r);
        Graf->AutoRange = auto_;
        for (int i = 0; i < 4; ++i) {
            Graf->KurvenListe[i]->Farbe = QColor::fromRgb(ColorFromStored(farben[i]));
            Graf->KurvenListe[i]->Stiftbreite = std::clamp(stifte[i], 0, 10);
        }
        Graf->Raster->Farbe = QColor::fromRgb(ColorFromStored(raster));
        Graf->Raster->NullFarbe = QColor::fromRgb(ColorFromStored(null));
        Graf->TextFarbeSetzen(ColorFromStored(text));
        SaveFile = save;
        LoadFile = FindDataFile(load);
        OverwriteFile = ueber;
        setBedienteilSichtbar(sichtbar);
        Graf->SetTimeMode(TTimeMode(modus));
    }
    if (Version >= 41) {
        const long double xr = r.ReadFloat();
        // The window is rounded to what the six-byte format can hold; a value that does not fit
        // leaves xRange as it was.
        if (Real48Aus(xr))
            xRange = Real48Wert(*Real48Aus(xr));
    }
    bereichSetzen();
    neuZeichnen(true);
}

// Range, unit, time base, colours and pens are edited in local copies and taken over only when the
// dialog returns 1; the file names, the overwrite box, soft scrolling and auto zoom give the
// dialog the live fields. The rows get addresses of locals, so these have to last until ShowModal
// returns.
int32_t TFPGraf::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 0;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    int32_t index = CBTimeBaseIndex;
    // Modes 1 and 2 appear as entries 0 and 1; mode 0 has no entry and shows as the first. The way
    // back adds 1, so a confirmed dialog turns mode 0 into 1.
    int32_t anzeige = std::max(0, int(Graf->fTimeMode) - 1);
    QString einheit = YEinheit;
    QString von = RealToStr(YVon), bis = RealToStr(YBis), fenster = RealToStr(xRange);
    s.AddCaptionProp(Translate(QStringLiteral("Bereich")));
    s.AddRangeProp(Translate(QStringLiteral("Bereich")), &von, &bis, 0);
    s.AddEditProp(Translate(QStringLiteral("Einheit")), &einheit, 10, 64);
    s.AddCaptionProp(Translate(QStringLiteral("Zeitbasis")));
    s.AddComboProp(Translate(QStringLiteral("Abtastrate")), &index, TimebaseStrings(), 120);
    s.AddComboProp(Translate(QStringLiteral("Anzeige")), &anzeige, {QStringLiteral("Relativ"), QStringLiteral("Absolut")},
                   120);
    s.AddEditProp(Translate(QStringLiteral("Zeitfenster")) + QStringLiteral(" [s]"), &fenster, 10, 64);
    QRgb farben[4];
    int32_t stifte[4];
    s.AddCaptionProp(Translate(QStringLiteral("Farbe")));
    for (int i = 0; i < 4; ++i) {
        farben[i] = Graf->KurvenListe[i]->Farbe.rgb();
        s.AddColorProp(Translate(QStringLiteral("Kanal")) + QStringLiteral(" %1").arg(i + 1), &farben[i]);
    }
    s.AddCaptionProp(Translate(QStringLiteral("Stiftbreite")));
    for (int i = 0; i < 4; ++i) {
        stifte[i] = Graf->KurvenListe[i]->Stiftbreite;
        s.AddSpinProp(Translate(QStringLiteral("Kanal")) + QStringLiteral(" %1").arg(i + 1), &stifte[i], 0, 10, 64);
    }
    s.AddCaptionProp(Translate(QStringLiteral("Farbe")));
    QRgb hintergrund = fHintergrundfarbe, raster = Graf->Raster->Farbe.rgb(), null = Graf->Raster->NullFarbe.rgb();
    QRgb text = Graf->yEinheit->palette().color(QPalette::WindowText).rgb();
    s.AddColorProp(Translate(QStringLiteral("Hintergrund")), &hintergrund);
    s.AddColorProp(Translate(QStringLiteral("Raster")), &raster);
    s.AddColorProp(Translate(QStringLiteral("Nulllinien")), &null);
    s.AddColorProp(Translate(QStringLiteral("Text")), &text);
    s.AddCaptionProp(Translate(QStringLiteral("Export")));
    s.AddEditProp(Translate(QStringLiteral("Dateipräfix")), &SaveFile, 0, 120);
    s.AddCheckProp(Translate(QStringLiteral("Datei überschreiben")), &OverwriteFile);
    s.AddCaptionProp(Translate(QStringLiteral("Import")));
    s.AddFileProp(Translate(QStringLiteral("Datei")), &LoadFile, 0, 200, QStringLiteral("Graph (*.GRF)|*.GRF"), QStringLiteral("GRF"));
    s.AddCaptionProp(Translate(QStringLiteral("Hotkeys")));
    for (size_t i = 0; i < HotKeyList.size(); ++i)
        s.AddHotKeyProp(Translate(QStringLiteral("Hotkey")) + QStringLiteral(" %1").arg(i + 1), HotKeyList[i].get(),
                        HotKeyActions.get());
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddCheckProp(QStringLiteral("Soft-Scrolling"), &Graf->SoftScroll);
    s.AddCheckProp(QStringLiteral("Auto-Zoom"), &Graf->AutoRange);
    QString hinweis = Hint();
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 200);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    SetHint(hinweis);
    if (ergebnis != 1)
        return ergebnis;
    for (int i = 0; i < 4; ++i) {
        Graf->KurvenListe[i]->Farbe = QColor::fromRgb(farben[i]);
        Graf->KurvenListe[i]->Stiftbreite = stifte[i];
    }
    Graf->Raster->Farbe = QColor::fromRgb(raster);
    Graf->Raster->NullFarbe = QColor::fromRgb(null);
    SetHintergrundfarbe(hintergrund);
    Graf->SetTimeMode(TTimeMode(std::clamp(anzeige, 0, 1) + 1));
    // Only on a real change: SetTimebaseFromIndex empties the chart outside a playback, and a new
    // colour must not cost the recording.
    if (index != CBTimeBaseIndex) {
        CBTimeBaseIndex = int16_t(index);
        SetTimebaseFromIndex();
    }
    YEinheit = einheit.left(10);
    YVon = StrToReal(von);
    YBis = StrToReal(bis);
    xRange = StrToReal(fenster);
    Graf->TextFarbeSetzen(text);
    Graf->yEinheit->setText(YEinheit);
    bereichSetzen();
    neuZeichnen(true);
    return ergebnis;
}

// One section per element, named from S and Bezeichner. LoadSetting tests for the same seven keys,
// so a key added here belongs in its list too.
void TFPGraf::SaveSetting(platform::IniFile& f, const QString& S)
{
    const QString s = S + QLatin1Char('.') + Bezeichner;
    f.writeFloat(s, QStringLiteral("yRangeLow"), double(YVon));
    f.writeFloat(s, QStringLiteral("yRangeHigh"), double(YBis));
    f.writeString(s, QStringLiteral("yRangeUnit"), YEinheit);
    f.writeInteger(s, QStringLiteral("TimebaseIndex"), CBTimeBaseIndex);
    f.writeBool(s, QStringLiteral("Softscroll"), Graf->SoftScroll);
    f.writeBool(s, QStringLiteral("Autozoom"), Graf->AutoRange);
    f.writeBool(s, QStringLiteral("Controls"), fBedienteilSichtbar);
}

bool TFPGraf::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString s = S + QLatin1Char('.') + Bezeichner;
    if (TestOnly) {
        for (const char* k : {"yRangeLow", "yRangeHigh", "yRangeUnit", "TimebaseIndex", "Softscroll", "Autozoom", "Controls"})
            if (!f.valueExists(s, QString::fromLatin1(k)))
                return false;
        return true;
    }
    // A set GraphLoaded makes one call skip the settings and is used up by it. Reading them would
    // go through SetTimebaseFromIndex, which clears the samples outside a playback.
    if (GraphLoaded) {
        GraphLoaded = false;
        return true;
    }
    YVon = f.readFloat(s, QStringLiteral("yRangeLow"), double(YVon));
    YBis = f.readFloat(s, QStringLiteral("yRangeHigh"), double(YBis));
    YEinheit = f.readString(s, QStringLiteral("yRangeUnit"), YEinheit).left(10);
    CBTimeBaseIndex = int16_t(f.readInteger(s, QStringLiteral("TimebaseIndex"), CBTimeBaseIndex));
    Graf->SoftScroll = f.readBool(s, QStringLiteral("Softscroll"), Graf->SoftScroll);
    Graf->AutoRange = f.readBool(s, QStringLiteral("Autozoom"), Graf->AutoRange);
    setBedienteilSichtbar(f.readBool(s, QStringLiteral("Controls"), fBedienteilSichtbar));
    SetTimebaseFromIndex();
    Graf->yEinheit->setText(YEinheit);
    const TRaster* r = Graf->Raster;
    Graf->setRange(double(r->xlinks), double(r->xrechts), double(YVon), double(YBis));
    neuZeichnen(true);
    return true;
}

bool TFPGraf::SaveToFile(const QString& Datei, QString* Fehler)
{
    TGrafDatei d;
    d.TimeBaseIndex = CBTimeBaseIndex;
    d.xEinheit = Graf->xEinheit->text();
    d.yEinheit = Graf->yEinheit->text();
    const TRaster* r = Graf->Raster;
    d.xl = double(r->xlinks);
    d.xr = double(r->xrechts);
    d.yu = double(r->yunten);
    d.yo = double(r->yoben);
    d.xMin = Graf->xMin;
    d.XMax = Graf->XMax;
    d.yMin = Graf->yMin;
    d.yMax = Graf->yMax;
    d.Headline = Graf->Headline;
    d.TimeMode = Graf->fTimeMode;
    d.StartZeit = Graf->fStartZeit;
    d.Kommentar = Graf->Kommentar;
    for (int i = 0; i < 4; ++i) {
        const TKurve* k = Graf->KurvenListe[i];
        d.Kurven.push_back({k->Einheit, k->Name, ColorToStored(k->Farbe.rgb()), {}});
        // Taken from Messwerte, which has all samples; the curve's own list holds just those
        // picked for the screen.
        d.Kurven.back().Punkte.assign(Messwerte[size_t(i)].begin(), Messwerte[size_t(i)].end());
    }
    for (const TKommentar* k : r->KommentarListe)
        d.Labels.push_back({k->text(), double(k->realLeft), double(k->realTop), double(k->PunktX), double(k->PunktY)});
    // QSaveFile writes to a temporary file and puts it in place with commit, so an old chart
    // survives a failed write.
    QSaveFile f(Datei);
    if (!f.open(QIODevice::WriteOnly) || f.write(GrafDateiText(d)) < 0 || !f.commit()) {
        if (Fehler)
            *Fehler = QStringLiteral("%1: %2").arg(Datei, DateiFehlerGrund(f));
        return false;
    }
    return true;
}

// Reads into a separate TGrafDatei and touches the chart only after the reader has accepted the
// file, so a bad one leaves the present recording as it is.
bool TFPGraf::LoadFromFile(const QString& Datei, QString* Fehler)
{
    QFile f(Datei);
    TGrafDatei d;
    d.TimeMode = Graf->fTimeMode;
    d.StartZeit = Graf->fStartZeit;
    QString grund;
    if (!f.open(QIODevice::ReadOnly))
        grund = DateiFehlerGrund(f);
    else if (!GrafDateiLesen(f.readAll(), d, grund))
        ;
    else {
        uebernehmen(d);
        return true;
    }
    if (Fehler)
        *Fehler = QStringLiteral("%1: %2").arg(Datei, grund);
    return false;
}

// Puts a chart read from a file in place of the present one. The time base has to come before the
// points, because setting it empties the chart. Files before version 40 leave the time mode and
// start time alone.
void TFPGraf::uebernehmen(const TGrafDatei& d)
{
    Reset();
    CBTimeBaseIndex = d.TimeBaseIndex;
    SetTimebaseFromIndex();
    Graf->xEinheit->setText(d.xEinheit);
    Graf->yEinheit->setText(d.yEinheit);
    Graf->xMin = d.xMin;
    Graf->XMax = d.XMax;
    Graf->yMin = d.yMin;
    Graf->yMax = d.yMax;
    Graf->Headline = d.Headline;
    if (d.Version >= 40) {
        Graf->SetTimeMode(TTimeMode(d.TimeMode));
        Graf->SetStartZeit(d.StartZeit);
    }
    Graf->setRange(d.xl, d.xr, d.yu, d.yo);
    Graf->Kommentar = d.Kommentar;
    for (size_t i = 0; i < d.Kurven.size(); ++i) {
        TKurve* k = Graf->KurvenListe[int(i)];
        k->Einheit = d.Kurven[i].Einheit;
        k->Name = d.Kurven[i].Name;
        k->Farbe = QColor::fromRgb(ColorFromStored(d.Kurven[i].Farbe));
        // The same way as live samples, so a channel with MaxSamples points or more calls OnStop
        // here too.
        for (const TKurvenpunkt& p : d.Kurven[i].Punkte)
            AddKurvenPunkt(int(i), p.xValue, p.yValue);
    }
    TRaster* r = Graf->Raster;
    for (const TGrafDateiLabel& l : d.Labels) {
        // The new label is the last entry of KommentarListe; its place 0, 0 is only a start and is
        // replaced below.
        r->NeuerKommentar(0, 0);
        TKommentar* k = r->KommentarListe.back();
        k->setText(l.Text);
        k->realLeft = l.realLeft;
        k->realTop = l.realTop;
        k->PunktX = l.PunktX;
        k->PunktY = l.PunktY;
    }
    Graf->RasterChange();
}

namespace {
const TElementZeile fpgrafElemente[] = {{"TFPGraf", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TFPGraf>}};
} // namespace

void RegisterFPGraf() { ElementKlassen().Register(fpgrafElemente); }

QToolButton* TFPGraf::webKnopf(int32_t Action) const
{
    for (const FpgrafWebKnopf& k : fpgrafWebKnoepfe)
        if (k.Aktion == Action)
            return Bedienteil->P_Speedbar->findChild<QToolButton*>(QString::fromLatin1(k.Name));
    return nullptr;
}

// Writes the element's picture with an image map. Where areas overlap, browsers take the first in
// the map, so the whole element with code 1 comes last; put earlier, it would cover the buttons.
void TFPGraf::GetWebActions(QStringList& WebContent)
{
    const QString name = WebText(WebBildName());
    WebContent << QLatin1String("<IMG BORDER=\"0\" SRC=\"") + WebText(WebBildAdresse(QLatin1Char('\\'))) +
                      QLatin1String("\" Alt=\"") + WebText(Hint()) + QLatin1String("\" usemap=\"#") + name +
                      QLatin1String("\">");
    WebContent << QLatin1String("<map name=\"") + name + QLatin1String("\">");
    // OnWebAction makes the same test, since a page loaded before the bar was hidden can still
    // send the codes.
    if (fBedienteilSichtbar)
        for (const FpgrafWebKnopf& k : fpgrafWebKnoepfe) {
            const QToolButton* b = webKnopf(k.Aktion);
            WebContent << GetWebAreaRect(k.Aktion, GetChildRect(b), b->toolTip());
        }
    WebContent << GetWebAreaRect(fpgrafWebToolBtn, GetChildRect(ToolBtn), ToolBtn->toolTip());
    WebContent << GetWebAreaRect(1, {0, 0, width(), height()}, Hint());
    WebContent << QStringLiteral("</map>");
}

void TFPGraf::GetWebStatus(QStringList& WebContent)
{
    SaveWebPicture();
    GetWebActions(WebContent);
}

void TFPGraf::GetDetailedContent(QStringList& WebContent)
{
    GetWebCaption(WebContent);
    WebContent << QStringLiteral("</BR>") << QStringLiteral("<form action=\"/Submit\">");
    WebAddComboOptions(WebContent, *Bedienteil->TB_Combo, QLatin1Char('T'));
    WebContent << QStringLiteral("</BR>");
    WebContent << QLatin1String("<input type=\"submit\" value=\"") + WebText(Translate(QStringLiteral("Absenden"))) +
                      QLatin1String("\">");
    WebContent << QStringLiteral("</form>");
}

// Turns a code into a click on the real button, so web page and mouse take the same way. With the
// bar hidden a button's code is dropped, since click() would work on a hidden button too. Other
// codes go to the base class.
void TFPGraf::OnWebAction(int32_t Action)
{
    if (Action == fpgrafWebToolBtn)
        ToolBtn->click();
    else if (QToolButton* b = webKnopf(Action)) {
        if (fBedienteilSichtbar)
            b->click();
    } else
        TFP_Element::OnWebAction(Action);
}

// Expects the T given to the combo in GetDetailedContent and a list position: T5 picks 50 ms. Text
// that is no number counts as 0, and a position outside the list is ignored. During a run the
// combo is disabled and nothing is taken.
void TFPGraf::OnWebSubmit(const QString& Value)
{
    QComboBox* c = Bedienteil->TB_Combo;
    if (!Value.startsWith(QLatin1Char('T')) || !c->isEnabled())
        return;
    bool zahl = false;
    int i = Value.mid(1).toInt(&zahl);
    if (!zahl)
        i = 0;
    if (i < 0 || i >= c->count())
        return;
    c->setCurrentIndex(i);
    TB_ComboChange();
    update();
}

namespace {

// The chart file a recorder shows at the start.
void fpGrafBenoetigt(const TFrontElement& E, TBenoetigteDateien& D)
{
    // The cast does not check the type, so E has to be a TFPGraf; BenoetigteDateien passes the
    // element itself.
    const QString& datei = static_cast<const TFPGraf&>(E).LoadFile;
    if (!datei.isEmpty())
        D.Datei(FindDataFile(datei));
}


} // namespace

void TFPGraf::BenoetigteDateien(TBenoetigteDateien& D) const { fpGrafBenoetigt(*this, D); }
