/*
 * Shows eight logic channels as traces of 100 samples, with trigger and timebase controls at the
 * side, and prints them. Samples enter through Add, which spreads the bits of a number over the
 * channels and advances the progress bar; ZeichneKanaele then repaints the traces. The display,
 * the progress bar and the cursor line are plain widgets whose events are handled in eventFilter.
 * Both the screen and the page draw a trace with pegelLinie, and preview and printer share Seite.
 */
#include "panel/recorders/analyser.h"

#include "base/translate.h"
#include "core/ui/druckerwahl.h"
#include "panel/fpprint.h"
#include "panel/previewdlg.h"
#include "panel/recorders/instrumentdruck.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Indexed by the entries of CB_Systemtakt, so both lists must keep the same order and length. Each
// factor is the divisor less one: "Max" gives 0, "1/10" gives 9.
constexpr int anaSystemFaktoren[] = {0, 1, 3, 9, 19, 39, 99, 199, 399, 999};
// Indexed by the entries of CB_TimeBase, in units of 0.05 s: "0.5 s" is entry 3 with factor 10,
// and 10 x 0.05 s = 0.5 s.
constexpr int anaZeitFaktoren[] = {1, 2, 4, 10, 20, 40, 100};

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 37.5 gives 38.
int anaRund(double v) { return int(std::nearbyint(v)); }

void anaFarbe(QWidget* w, QRgb c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(c));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QToolButton* anaKnopf(QWidget* parent, const QString& Hint, const QString& Text = QString())
{
    auto* b = new QToolButton(parent);
    b->setToolTip(Hint);
    b->setText(Text);
    b->setAutoRaise(true);
    b->setFixedSize(23, 22);
    return b;
}

QIcon anaFlankenBild(bool Steigend)
{
    QPixmap b(16, 16);
    b.fill(Qt::transparent);
    QPainter p(&b);
    p.setPen(QPen(Qt::black, 2));
    const int a = Steigend ? 13 : 3, e = Steigend ? 3 : 13;
    p.drawLine(1, a, 8, a);
    p.drawLine(8, a, 8, e);
    p.drawLine(8, e, 15, e);
    return QIcon(b);
}

// The font height that lets Text fit into Breite: Hoehe x Breite / text width when wider.
int anaPassendeHoehe(QFont f, int Hoehe, const QString& Text, int Breite)
{
    f.setPixelSize(std::max(1, Hoehe));
    const int tw = QFontMetrics(f).horizontalAdvance(Text);
    // A text 300 pixels wide at height 12 in a width of 200 gives 12 x 200 / 300 = 8; the integer
    // division rounds down. Text that fits keeps its height.
    return tw > Breite && tw > 0 ? std::max(1, Hoehe * Breite / tw) : Hoehe;
}

} // namespace

// --- trace ---

TKanalDisplay::TKanalDisplay(QWidget* parent) : QWidget(parent)
{
    setGeometry(0, 0, 200, 20);
    setAttribute(Qt::WA_TransparentForMouseEvents); // the display takes the mouse
}

void TKanalDisplay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Zeichne(p);
}

// Walks the 100 samples from left to right with sample p at p x W / 101, so at a width of 202
// sample 50 lies at 100 and the last one at 198. Equal neighbours extend the level; a change first
// runs along the old level to x and then jumps vertically.
void TKanalDisplay::pegelLinie(QPainter& c, bool Fuellen)
{
    const int W = width(), H = height();
    const auto zeile = [H](uint8_t b) { return b ? 0 : H - 1; };
    const auto fuellen = [&](int x1, int x2) {
        if (x2 > x1)
            c.fillRect(QRect(QPoint(x1, 1), QPoint(x2 - 1, H - 1)), Qt::white); // right and bottom excluded
    };
    QPoint alt(0, zeile(Bits[0]));
    // Start of the current high stretch; 1 covers a channel that is high from the first sample.
    int start = 1;
    int x = 0;
    for (int p = 1; p <= 99; ++p) {
        x = anaRund(double(p) * W / 101);
        const int y = zeile(Bits[size_t(p)]);
        if (Bits[size_t(p)] == Bits[size_t(p) - 1]) {
            c.drawLine(alt, QPoint(x, y));
            alt = QPoint(x, y);
            continue;
        }
        // A rise notes where the fill begins, one pixel right of the edge; a fall fills up to the
        // pixel before its own edge, so the lines stay visible.
        if (Fuellen) {
            if (Bits[size_t(p)])
                start = x + 1;
            else
                fuellen(start, x);
        }
        const int vorher = zeile(Bits[size_t(p) - 1]);
        c.drawLine(alt, QPoint(x, vorher));
        c.drawLine(QPoint(x, vorher), QPoint(x, y));
        alt = QPoint(x, y);
    }
    // A channel still high at the end has no falling edge to close its area, so it is filled up to
    // the last sample here.
    if (Fuellen && Bits[99])
        fuellen(start, x);
}

void TKanalDisplay::Zeichne(QPainter& aCanvas)
{
    aCanvas.save();
    aCanvas.setBrush(Qt::white);
    aCanvas.setPen(QPen(Farbe, 0));
    pegelLinie(aCanvas, WillsteFuellen);
    aCanvas.restore();
}

// Frames the trace and leaves high stretches unfilled whatever WillsteFuellen says; SW turns frame
// and trace black.
void TKanalDisplay::Print(QPainter& aCanvas, bool SW)
{
    aCanvas.save();
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.setPen(QPen(SW ? QColor(Qt::black) : QColor(192, 192, 192), 0));
    aCanvas.drawRect(QRect(QPoint(-1, -2), QPoint(width() - 3, height())));
    aCanvas.setPen(QPen(SW ? QColor(Qt::black) : Farbe, 0));
    pegelLinie(aCanvas, false);
    aCanvas.restore();
}

// --- label ---

TLabel_D::TLabel_D(QWidget* parent) : QLabel(parent) {}

void TLabel_D::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
}

// --- window ---

TMyAnalyser::TMyAnalyser(QWidget* parent) : QWidget(parent), TDruckEinstellungen(120, 0.5L, false)
{
    setWindowTitle(SprachText("Logikanalyser", "Logic analyser", "Analyseur logique"));
    setMinimumSize(300, 165);

    P_Display = new QWidget(this);
    anaFarbe(P_Display, qRgb(0, 0, 0));
    P_Display->installEventFilter(this);
    P_Display->setMouseTracking(true);

    Panel2 = new QFrame(this);
    Panel2->setFixedWidth(122);
    Panel2->setFrameShape(QFrame::StyledPanel);
    // Its own face: the element around it may be black, and the labels are drawn in black.
    Panel2->setAutoFillBackground(true);
    auto* tl = new QVBoxLayout(Panel2);
    tl->setContentsMargins(2, 2, 2, 2);
    tl->setSpacing(2);
    auto* knoepfe = new QHBoxLayout;
    ToolBtn = anaKnopf(Panel2, QString());
    PrintBtn = anaKnopf(Panel2, QStringLiteral("Print"), QStringLiteral("P"));
    SB_Start = anaKnopf(Panel2, QStringLiteral("Start"), QStringLiteral("S"));
    knoepfe->addWidget(ToolBtn);
    knoepfe->addWidget(PrintBtn);
    knoepfe->addWidget(SB_Start);
    knoepfe->addStretch();
    tl->addLayout(knoepfe);
    cb_Fill = new QCheckBox(QStringLiteral("Flächen &füllen"), Panel2);
    cb_Fill->hide();

    TriggerGroup = new QGroupBox(QStringLiteral("Trigger"), Panel2);
    auto* gl = new QGridLayout(TriggerGroup);
    gl->setContentsMargins(3, 3, 3, 3);
    TriggerBtn = anaKnopf(TriggerGroup, QStringLiteral("Trigger pos./neg."));
    P_Color = new QFrame(TriggerGroup);
    P_Color->setFixedSize(16, 16);
    anaFarbe(P_Color, qRgb(192, 192, 192));
    P_Fortschritt = new QWidget(TriggerGroup);
    P_Fortschritt->setFixedHeight(12);
    anaFarbe(P_Fortschritt, qRgb(192, 192, 192));
    P_Fortschritt->installEventFilter(this);
    TriggerCombo = new QComboBox(TriggerGroup);
    TriggerCombo->setToolTip(QStringLiteral("Trigger"));
    gl->addWidget(TriggerBtn, 0, 0);
    gl->addWidget(P_Color, 0, 1);
    gl->addWidget(P_Fortschritt, 0, 2);
    gl->addWidget(TriggerCombo, 1, 0, 1, 3);
    tl->addWidget(TriggerGroup);

    TimebaseGroup = new QGroupBox(QStringLiteral("Timebase"), Panel2);
    auto* zl = new QVBoxLayout(TimebaseGroup);
    zl->setContentsMargins(3, 3, 3, 3);
    RB_System = new QRadioButton(QStringLiteral("Sys"), TimebaseGroup);
    CB_Systemtakt = new QComboBox(TimebaseGroup);
    CB_Systemtakt->setToolTip(QStringLiteral("System clock"));
    CB_Systemtakt->addItems({QStringLiteral("Max"), QStringLiteral("1/2 "), QStringLiteral("1/4"), QStringLiteral("1/10"),
                             QStringLiteral("1/20"), QStringLiteral("1/40"), QStringLiteral("1/100"),
                             QStringLiteral("1/200"), QStringLiteral("1/400"), QStringLiteral("1/1000")});
    RB_Time = new QRadioButton(QStringLiteral("Time"), TimebaseGroup);
    CB_TimeBase = new QComboBox(TimebaseGroup);
    CB_TimeBase->setToolTip(QStringLiteral("Timer clock"));
    CB_TimeBase->addItems({QStringLiteral("0.05 s"), QStringLiteral("0.1 s"), QStringLiteral("0.2 s"),
                           QStringLiteral("0.5 s"), QStringLiteral("1 s"), QStringLiteral("2 s"), QStringLiteral("5 s")});
    CB_TimeBase->setEnabled(false);
    RB_Ext = new QRadioButton(QStringLiteral("Ext"), TimebaseGroup);
    RB_System->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{RB_System, CB_Systemtakt, RB_Time, CB_TimeBase, RB_Ext})
        zl->addWidget(w);
    tl->addWidget(TimebaseGroup);
    tl->addStretch();

    auto* haupt = new QHBoxLayout(this);
    haupt->setContentsMargins(0, 0, 0, 0);
    haupt->setSpacing(0);
    haupt->addWidget(P_Display, 1);
    haupt->addWidget(Panel2);

    for (int i = 0; i < 8; ++i) {
        auto* k = new TKanalDisplay(P_Display);
        k->setGeometry(60, 36 * i + 12, 200, 20);
        Kanal[size_t(i)] = k;
        auto* l = new TLabel_D(P_Display);
        l->setGeometry(2, k->y(), 50, 20);
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        l->setText(QStringLiteral("Data ") + QString::number(i));
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(9);
        l->setFont(f);
        // The trigger combo lists the channel captions, so a renamed channel refills it. Bound
        // only after setText, because FillTriggerCombo reads the whole Text array, which is
        // complete after the loop.
        l->onChange = [this](TLabel_D*) { FillTriggerCombo(); };
        Text[size_t(i)] = l;
    }
    CursorLinie = new QWidget(P_Display);
    // The line lies under the mouse while it is dragged; without this attribute it would take the
    // events P_Display needs.
    CursorLinie->setAttribute(Qt::WA_TransparentForMouseEvents);
    CursorLinie->installEventFilter(this);
    CursorLinie->hide();

    connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
    connect(ToolBtn, &QToolButton::clicked, this, [this] { ToolBtnClick(); });
    connect(SB_Start, &QToolButton::clicked, this, [this] { SB_StartClick(); });
    connect(TriggerBtn, &QToolButton::clicked, this, [this] { TriggerBtnClick(); });
    connect(cb_Fill, &QCheckBox::clicked, this, [this] { cb_FillClick(); });
    connect(TriggerCombo, &QComboBox::activated, this, [this] { TriggerComboChange(); });
    connect(RB_System, &QRadioButton::clicked, this, [this] { RB_SystemClick(); });
    connect(RB_Time, &QRadioButton::clicked, this, [this] { RB_TimeClick(); });
    connect(RB_Ext, &QRadioButton::clicked, this, [this] { RB_ExtClick(); });

    resize(470, 310);
    CB_TimeBase->setCurrentIndex(0);
    CB_Systemtakt->setCurrentIndex(0);
    // The order matters: FillTriggerCombo restores the index it found, which is -1 for the still
    // empty combo, so entry 0 is chosen afterwards.
    FillTriggerCombo();
    setTriggerIndex(0);
    setTriggerPositiv(true);
    setToolsVisible(true);
}

TMyAnalyser::~TMyAnalyser() = default;

// Refusing the event keeps the window open when the user tries to close it.
void TMyAnalyser::closeEvent(QCloseEvent* event) { event->ignore(); }

void TMyAnalyser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        SetPositions();
}

void TMyAnalyser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    SetPositions();
}

// A true result ends the handling: the watched widget does not process the event itself, and mouse
// events on the display do not travel on to the parent. Resize events are passed on.
bool TMyAnalyser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == P_Fortschritt && event->type() == QEvent::Paint) {
        QPainter p(P_Fortschritt);
        // At half progress and a width of 100, r is 49 and the bar covers pixels 0 to 48; the grey
        // behind it is the automatic background, drawn before the paint event.
        const int r = anaRund(double(P_Fortschritt->width()) * Fortschritt / 100) - 1;
        if (Fortschritt > 0 && r >= 0)
            p.fillRect(QRect(QPoint(0, 3), QPoint(r - 1, P_Fortschritt->height() - 2)), Qt::red);
        return true;
    }
    if (watched == CursorLinie && event->type() == QEvent::Paint) {
        // Inverts what the display drew under it.
        QPainter p(CursorLinie);
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(CursorLinie->rect(), Qt::black);
        return true;
    }
    if (watched == P_Display) {
        switch (event->type()) {
        case QEvent::Resize:
            if (isVisible())
                SetPositions();
            break;
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            DisplayMouseDown(m->button(), m->position().toPoint());
            return true;
        }
        case QEvent::MouseMove:
            DisplayMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            DisplayMouseUp(static_cast<QMouseEvent*>(event)->button());
            return true;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && OnDisplayDblClick)
                OnDisplayDblClick();
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Twelve pixels stay free at the top, and eight traces with gaps of half a height fill twelve
// units: a display height of 300 gives KanalHeight 24 and a spacing of 36, so the last trace
// starts at 264 and ends at 288.
void TMyAnalyser::SetPositions()
{
    KanalHeight = (P_Display->height() - 12) / 12;
    KanalWidth = P_Display->width() - 60;
    const int abstand = anaRund(1.5 * KanalHeight);
    for (int i = 0; i < 8; ++i) {
        TKanalDisplay* k = Kanal[size_t(i)];
        k->setGeometry(60, i * abstand + 12, std::max(KanalWidth, 0), std::max(KanalHeight, 0));
        Text[size_t(i)]->setGeometry(2, k->y() + KanalHeight / 2 - 4, 50, 20);
    }
    if (HasteXorLine)
        CursorLinie->setGeometry(AlteLineXPos, 0, 1, P_Display->height());
}

void TMyAnalyser::SetAufnahme(bool Value)
{
    fAufnahme = Value;
    anaFarbe(P_Color, Value ? qRgb(255, 0, 0) : qRgb(192, 192, 192));
    if (!Value) {
        Fortschritt = 0;
        P_Fortschritt->update();
    }
}

// Stores one sample column: bit i of Wert goes to channel i, so 5 sets channels 0 and 2 and clears
// the other six. Positions outside 0..99 are ignored. Repainting the traces is left to
// ZeichneKanaele, so many samples can share one repaint.
void TMyAnalyser::Add(int Index, int Wert)
{
    if (Index < 0 || Index > 99)
        return;
    for (int i = 0; i < 8; ++i)
        Kanal[size_t(i)]->Bits[size_t(Index)] = uint8_t((Wert >> i) & 1);
    // Only the strip between the old and the new end of the bar is repainted: at a width of 100
    // the step from 49 to 50 percent updates four pixels from 47. A restart at index 0 makes the
    // strip run backwards, hence min and abs.
    const int alt = anaRund(double(P_Fortschritt->width()) * Fortschritt / 100);
    Fortschritt = Index + 1;
    const int neu = anaRund(double(P_Fortschritt->width()) * Fortschritt / 100);
    if (neu != alt)
        P_Fortschritt->update(QRect(std::min(alt, neu) - 2, 0, std::abs(neu - alt) + 3, P_Fortschritt->height()));
}

void TMyAnalyser::ZeichneKanaele()
{
    for (TKanalDisplay* k : Kanal)
        k->update();
}

int TMyAnalyser::GetSytemTaktFaktor() const
{
    const int i = CB_Systemtakt->currentIndex();
    return i >= 0 && i < int(std::size(anaSystemFaktoren)) ? anaSystemFaktoren[i] : 0;
}

int TMyAnalyser::GetZeitBasisFaktor() const
{
    const int i = CB_TimeBase->currentIndex();
    return i >= 0 && i < int(std::size(anaZeitFaktoren)) ? anaZeitFaktoren[i] : 1;
}

// Three fixed entries come before the channels, so channel i has index i + 3: "Data 2" is entry 5.
// Clearing drops the selection, so it is saved before and restored after.
void TMyAnalyser::FillTriggerCombo()
{
    const int i = TriggerCombo->currentIndex();
    QStringList l{SprachText("Manuell", "Manual", "Manuel"), SprachText("Schleife", "Loop", "Boucle"),
                  SprachText("Extern", "External", "Externe")};
    for (const TLabel_D* t : Text)
        l << t->text();
    TriggerCombo->clear();
    TriggerCombo->addItems(l);
    TriggerCombo->setCurrentIndex(i);
}

void TMyAnalyser::setTriggerPositiv(bool Positiv)
{
    fTriggerPositiv = Positiv;
    TriggerBtn->setIcon(anaFlankenBild(Positiv));
}

void TMyAnalyser::setTriggerIndex(int i)
{
    TriggerCombo->setCurrentIndex(i);
    SB_Start->setVisible(i == 0);
}

int TMyAnalyser::getTriggerIndex() const { return TriggerCombo->currentIndex(); }

void TMyAnalyser::setToolsVisible(bool Value)
{
    fToolsVisible = Value;
    TriggerGroup->setVisible(Value);
    TimebaseGroup->setVisible(Value);
    Panel2->setFixedWidth(Value ? 122 : 27);
    ToolBtn->setArrowType(Value ? Qt::RightArrow : Qt::LeftArrow);
    // The display takes the freed width before the traces are laid out.
    if (layout())
        layout()->activate();
    // Called directly, because the display's resize event lays nothing out while the window is
    // hidden, for instance during construction.
    SetPositions();
}

void TMyAnalyser::setFuellen(bool F)
{
    for (TKanalDisplay* k : Kanal) {
        k->WillsteFuellen = F;
        k->update();
    }
}

void TMyAnalyser::cb_FillClick() { setFuellen(cb_Fill->isChecked()); }

// Each of the three timebase handlers enables just the combo that belongs to its choice, if there
// is one, and clears the recording state and the progress bar.
void TMyAnalyser::RB_SystemClick()
{
    CB_Systemtakt->setEnabled(true);
    CB_TimeBase->setEnabled(false);
    SetAufnahme(false);
}

void TMyAnalyser::RB_TimeClick()
{
    CB_Systemtakt->setEnabled(false);
    CB_TimeBase->setEnabled(true);
    SetAufnahme(false);
}

void TMyAnalyser::RB_ExtClick()
{
    CB_Systemtakt->setEnabled(false);
    CB_TimeBase->setEnabled(false);
    SetAufnahme(false);
}

// The line cannot go left of the traces into the label column: they start at 60, so a mouse at 20
// still gives 60. The position is kept for SetPositions.
void TMyAnalyser::linieZeigen(int x)
{
    x = std::max(x, Kanal[0]->x());
    AlteLineXPos = x;
    HasteXorLine = true;
    CursorLinie->setGeometry(x, 0, 1, P_Display->height());
    CursorLinie->show();
    CursorLinie->raise();
}

// Only the right or middle button shows the line; HasteXorLine then tells DisplayMouseMove to
// follow until DisplayMouseUp clears it.
void TMyAnalyser::DisplayMouseDown(Qt::MouseButton Button, QPoint P)
{
    if (Button != Qt::RightButton && Button != Qt::MiddleButton)
        return;
    CursorLinie->hide();
    HasteXorLine = false;
    raise();
    linieZeigen(P.x());
}

void TMyAnalyser::DisplayMouseMove(QPoint P)
{
    if (HasteXorLine)
        linieZeigen(P.x());
}

void TMyAnalyser::DisplayMouseUp(Qt::MouseButton Button)
{
    if (Button != Qt::RightButton && Button != Qt::MiddleButton)
        return;
    CursorLinie->hide();
    HasteXorLine = false;
}

// --- print ---

void TMyAnalyser::Seite(QPainter& Canvas, bool SW, bool BK, bool Vorschau, QSize Flaeche)
{
    const int w = P_Display->width(), h = P_Display->height();
    const int n = int(Kommentar.size());
    Canvas.save();
    // What follows is drawn in the display's own pixels: the traces in 0..w by 0..h, the headline
    // above at negative y, the comment below h. While the dialog exists its offset counts,
    // otherwise the stored one.
    if (!InstrumentSeiteEinrichten(Canvas, *this, Dlg, Dlg ? Dlg->Verschiebung : PrintDlgVerschiebung, Vorschau, Flaeche,
                                   size(), QSize(w, h), PrintOffset)) {
        Canvas.restore();
        return;
    }
    QFont kopf(QStringLiteral("Arial"));
    kopf.setBold(true);
    const int kh = anaPassendeHoehe(kopf, 12, Headline, w);
    kopf.setPixelSize(kh);
    Canvas.setFont(kopf);
    Canvas.setPen(Qt::black);
    {
        const QFontMetrics fm(kopf);
        // drawText expects the baseline, so the ascent is added to the wanted top edge: a height
        // of 12 puts the top 18 pixels above the display.
        Canvas.drawText((w - fm.horizontalAdvance(Headline)) / 2, -anaRund(1.5 * kh) + fm.ascent(), Headline);
    }
    QFont zeile(QStringLiteral("Arial"));
    int zh = 10;
    for (int k = 1; k <= n; ++k) {
        zh = anaPassendeHoehe(zeile, zh, Kommentar[k - 1], w); // the shrinking accumulates
        zeile.setPixelSize(zh);
        Canvas.setFont(zeile);
        Canvas.drawText(0, h + k * zh + QFontMetrics(zeile).ascent(), Kommentar[k - 1]);
    }

    Canvas.setPen(QPen(Qt::black, 0));
    Canvas.setBrush(!BK ? QColor(Qt::white) : SW ? QColor(192, 192, 192) : P_Display->palette().color(QPalette::Window));
    Canvas.drawRect(QRect(0, 0, w, h));
    QFont name(QStringLiteral("Arial"));
    name.setPixelSize(12);
    Canvas.setFont(name);
    const QFontMetrics fm(name);
    for (int i = 0; i < 8; ++i) {
        const TKanalDisplay* k = Kanal[size_t(i)];
        Canvas.save();
        // Print and the label draw relative to the trace's corner, so each channel moves the
        // origin, and the restore brings it back.
        Canvas.translate(k->pos());
        const_cast<TKanalDisplay*>(k)->Print(Canvas, SW);
        Canvas.setBrush(Qt::NoBrush);
        const QColor farbe = BK && !SW ? Text[size_t(i)]->palette().color(QPalette::WindowText) : QColor(Qt::black);
        Canvas.setPen(farbe);
        const QString t = Text[size_t(i)]->text();
        // Right-aligned: the text ends ten pixels left of the trace, whatever its length.
        Canvas.drawText(-fm.horizontalAdvance(t) - 10, fm.ascent(), t);
        Canvas.restore();
    }
    Canvas.restore();
}

// PrintNow is passed as a function, so nothing is printed unless the preview calls it.
void TMyAnalyser::PrintBtnClick()
{
    InstrumentVorschau(this, *this, Dlg, [this](QPainter& c, bool SW, bool BK, bool V, QSize F) { Seite(c, SW, BK, V, F); },
                       [this] { return PrintNow(); });
}

bool TMyAnalyser::PrintNow()
{
    return InstrumentDrucken(this, *this, "Plot", [this](QPainter& c, bool SW, bool BK, bool V, QSize F) { Seite(c, SW, BK, V, F); });
}
