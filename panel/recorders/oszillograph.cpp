/*
 * Shows up to two channels as traces on a grid, with controls for trigger, time base and range
 * beside it, and prints them. Samples arrive through Add in Werte; AktIndex marks the newest one,
 * after which the trace has a gap. The screen picture lives in fBild: Add can patch a narrow band
 * of it, ZeichneKanaele redraws it in full, and the display widget copies from it. After Add
 * without DirectPaint the caller has to run ZeichneKanaele to make new samples visible. Seite
 * draws the same samples for both preview and printer.
 */
#include "panel/recorders/oszillograph.h"

#include "base/format.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "core/ui/druckerwahl.h"
#include "panel/fpprint.h"
#include "panel/previewdlg.h"
#include "panel/recorders/instrumentdruck.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr QRgb oszSilber = qRgb(192, 192, 192);
constexpr QRgb oszGrau = qRgb(128, 128, 128);
// Milliseconds for the entries of TimeBaseTexte, in the same order: index 9 reads 1 s and gives
// 1000. Both lists have to change together.
constexpr int oszZeitTabelle[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};

// std::nearbyint rounds halves to the even neighbour in the default rounding mode, so 2.5 becomes
// 2 and 3.5 becomes 4.
int oszRund(double v) { return int(std::nearbyint(v)); }

// The trigger-edge glyphs: a rising (0) or falling (1) step.
QIcon oszFlankenBild(bool Steigend)
{
    QPixmap b(16, 16);
    b.fill(Qt::transparent);
    QPainter p(&b);
    p.setPen(QPen(Qt::black, 2));
    const int unten = 13, oben = 3;
    const int a = Steigend ? unten : oben, e = Steigend ? oben : unten;
    p.drawLine(1, a, 8, a);
    p.drawLine(8, a, 8, e);
    p.drawLine(8, e, 15, e);
    return QIcon(b);
}

QComboBox* oszListe(QWidget* parent, const QString& Hint, const QStringList& Texte)
{
    auto* c = new QComboBox(parent);
    c->setToolTip(Hint);
    c->addItems(Texte);
    return c;
}

QToolButton* oszKnopf(QWidget* parent, const QString& Hint, const QString& Text = QString())
{
    auto* b = new QToolButton(parent);
    b->setToolTip(Hint);
    b->setText(Text);
    b->setAutoRaise(true);
    b->setFixedSize(23, 22);
    return b;
}

void oszFarbe(QWidget* w, QRgb c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(c));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

// --- display ---

TScopeDisplay::TScopeDisplay(TOscillograph& Owner, QWidget* parent) : QWidget(parent), fOwner(Owner)
{
    // Tells Qt not to clear the widget before painting; paintEvent has to cover the whole exposed
    // rectangle with image pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TScopeDisplay::paintEvent(QPaintEvent* event)
{
    if (fOwner.fBild.size() != size())
        fOwner.bildNeu();
    QPainter p(this);
    p.drawImage(event->rect(), fOwner.fBild, event->rect());
}

void TScopeDisplay::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
}

// --- window ---

const QStringList& TOscillograph::TimeBaseTexte()
{
    static const QStringList t{QStringLiteral("1 ms"),  QStringLiteral("2 ms"),  QStringLiteral("5 ms"),
                               QStringLiteral("10 ms"), QStringLiteral("20 ms"), QStringLiteral("50 ms"),
                               QStringLiteral("100 ms"), QStringLiteral("200 ms"), QStringLiteral("500 ms"),
                               QStringLiteral("1 s"),   QStringLiteral("2 s"),   QStringLiteral("5 s"),
                               QStringLiteral("10 s")};
    return t;
}

const QStringList& TOscillograph::RangeTexte()
{
    static const QStringList t = [] {
        QStringList l;
        const char* const einheiten[] = {"µV", "mV", "V", "kV"};
        const int stufen[] = {1, 2, 5, 10, 20, 50, 100, 200, 500};
        for (int e = 0; e < 4; ++e)
            for (int s : stufen) {
                // The list ends at 100 kV: three units with nine steps and seven steps in kV make
                // 34 entries. getRangeFromIndex computes the value from the position alone, so the
                // 1-2-5 order must have no gaps.
                if (e == 3 && s > 100)
                    break;
                l << QString::number(s) + QLatin1Char(' ') + QString::fromUtf8(einheiten[e]);
            }
        return l;
    }();
    return t;
}

QRgb TOscillograph::Hintergrund(TFarbStil s)
{
    switch (s) {
    case fsGreen: return qRgb(0, 100, 100);
    case fsYellow: return qRgb(98, 98, 0);
    default: return qRgb(0, 0, 128);
    }
}

QRgb TOscillograph::Spur(TFarbStil s)
{
    switch (s) {
    case fsGreen: return qRgb(0, 255, 0);
    case fsYellow: return qRgb(255, 255, 0);
    default: return qRgb(0, 255, 255);
    }
}

QRgb TOscillograph::DunkleSpur(TFarbStil s)
{
    switch (s) {
    case fsGreen: return qRgb(0, 128, 0);
    case fsYellow: return qRgb(128, 128, 0);
    default: return qRgb(0, 0, 255);
    }
}

// Builds the widgets first and sets the initial state last, because the setters reach into
// finished parts: setTriggerIndex needs TriggerCombo and SB_Start, and SetFarbStil draws a picture
// at the size of PB_Display.
TOscillograph::TOscillograph(QWidget* parent) : QWidget(parent), TDruckEinstellungen(120, 1.0L, false)
{
    setWindowTitle(SprachText("Oszillogramm", "Oscillograph", "Oscillogramme"));
    setMinimumSize(300, 165);

    P_Display = new QWidget(this);
    PB_Display = new TScopeDisplay(*this, P_Display);
    auto* dl = new QVBoxLayout(P_Display);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(PB_Display);

    Panel2 = new QFrame(this);
    Panel2->setFixedWidth(112);
    Panel2->setFrameShape(QFrame::StyledPanel);
    // Its own face: the element around it takes any background, and the labels are black.
    Panel2->setAutoFillBackground(true);
    auto* tl = new QVBoxLayout(Panel2);
    tl->setContentsMargins(2, 2, 2, 2);
    tl->setSpacing(2);
    auto* knoepfe = new QHBoxLayout;
    PrintBtn = oszKnopf(Panel2, QStringLiteral("Print"), QStringLiteral("P"));
    ToolBtn = oszKnopf(Panel2, QString());
    SB_Start = oszKnopf(Panel2, QStringLiteral("Trigger"), QStringLiteral("T"));
    knoepfe->addWidget(ToolBtn);
    knoepfe->addWidget(PrintBtn);
    knoepfe->addWidget(SB_Start);
    knoepfe->addStretch();
    tl->addLayout(knoepfe);

    TriggerGroup = new QGroupBox(QStringLiteral("Trigger"), Panel2);
    auto* gl = new QGridLayout(TriggerGroup);
    gl->setContentsMargins(3, 3, 3, 3);
    TriggerBtn = oszKnopf(TriggerGroup, QStringLiteral("Trigger pos./neg."));
    SchwelleBtn = oszKnopf(TriggerGroup, QStringLiteral("Trigger Volt"), QStringLiteral("V"));
    P_Color = new QFrame(TriggerGroup);
    P_Color->setFixedSize(16, 16);
    oszFarbe(P_Color, qRgb(0, 128, 128));
    TriggerCombo = oszListe(TriggerGroup, QStringLiteral("Trigger"),
                            {QStringLiteral("OFF"), QStringLiteral("MAN"), QStringLiteral("A"), QStringLiteral("B"),
                             QStringLiteral("TRG")});
    gl->addWidget(TriggerBtn, 0, 0);
    gl->addWidget(SchwelleBtn, 0, 1);
    gl->addWidget(P_Color, 0, 2);
    gl->addWidget(TriggerCombo, 1, 0, 1, 3);
    tl->addWidget(TriggerGroup);

    TimebaseGroup = new QGroupBox(QStringLiteral("Time/Div"), Panel2);
    auto* zl = new QVBoxLayout(TimebaseGroup);
    zl->setContentsMargins(3, 3, 3, 3);
    CB_TimeBase = oszListe(TimebaseGroup, QStringLiteral("Timebase"), TimeBaseTexte());
    zl->addWidget(CB_TimeBase);
    tl->addWidget(TimebaseGroup);

    RangeGroup = new QGroupBox(QStringLiteral("V/Div"), Panel2);
    auto* rl = new QVBoxLayout(RangeGroup);
    rl->setContentsMargins(3, 3, 3, 3);
    RangeACombo = oszListe(RangeGroup, QStringLiteral("Channel A"), RangeTexte());
    RangeBCombo = oszListe(RangeGroup, QStringLiteral("Channel B"), RangeTexte());
    rl->addWidget(RangeACombo);
    rl->addWidget(RangeBCombo);
    tl->addWidget(RangeGroup);
    tl->addStretch();

    auto* haupt = new QHBoxLayout(this);
    haupt->setContentsMargins(0, 0, 0, 0);
    haupt->setSpacing(0);
    haupt->addWidget(P_Display, 1);
    haupt->addWidget(Panel2);

    connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
    connect(ToolBtn, &QToolButton::clicked, this, [this] { ToolBtnClick(); });
    connect(SB_Start, &QToolButton::clicked, this, [this] { SB_StartClick(); });
    connect(TriggerBtn, &QToolButton::clicked, this, [this] { TriggerBtnClick(); });
    connect(SchwelleBtn, &QToolButton::clicked, this, [this] { SchwelleBtnClick(); });
    // activated fires on a choice by the user and not on setCurrentIndex, so setTriggerIndex can
    // move the list without being called again through this connection.
    connect(TriggerCombo, &QComboBox::activated, this, [this] { TriggerComboChange(); });
    connect(CB_TimeBase, &QComboBox::activated, this, [this] { CB_TimeBaseChange(); });
    connect(RangeACombo, &QComboBox::activated, this, [this] { RangeAComboChange(); });
    connect(RangeBCombo, &QComboBox::activated, this, [this] { RangeBComboChange(); });

    resize(470, 310);
    CB_TimeBase->setCurrentIndex(0);
    // Entry 21 is 10 V: 18 entries of µV and mV come first, then 1, 2, 5 and 10 V. This moves the
    // list alone and leaves fRangeA as it is.
    RangeACombo->setCurrentIndex(21);
    RangeBCombo->setCurrentIndex(21);
    setTriggerIndex(0);
    setTriggerPositiv(true);
    setToolsVisible(true);
    SetFarbStil(fsBlue);
}

TOscillograph::~TOscillograph() = default;

// Lives as long as its component: the user cannot close it.
void TOscillograph::closeEvent(QCloseEvent* event) { event->ignore(); }

void TOscillograph::SetAufnahme(bool Value)
{
    fAufnahme = Value;
    oszFarbe(P_Color, Value ? qRgb(255, 0, 0) : oszSilber);
}

// Maps a value to a row, with zero in the middle and Range per tenth of the height h. With h = 200
// and Range = 5 a unit is 4 pixels, so v = 10 lands on row 100 - 40 = 60. Rows beyond the edges
// are pinned one pixel outside, to -1 or Hoehe + 1, so a huge value cannot overflow the int.
int TOscillograph::ZeilePixel(long double v, double Range, int h, int Hoehe)
{
    const double skala = (h / 10.0) / Range;
    const double y = double(h / 2) - double(v) * skala;
    // The negated comparison also catches NaN, which would otherwise reach the rounding.
    if (!(y >= 0))
        return -1;
    if (y > Hoehe)
        return Hoehe + 1;
    return oszRund(y);
}

// Spreads the samples 0 to 100 over the width W, index 100 landing on column W; with W = 300 index
// 50 is column 150.
int TOscillograph::SpaltePixel(int j, int W)
{
    const float schritt = float(W) / 100.0f; // held in single precision
    return oszRund(double(float(j) * schritt));
}

void TOscillograph::rasterBand(QPainter& c, int x1, int x2, int W, int H) const
{
    const float dy = float(H) / 10.0f, dx = float(W) / 10.0f;
    for (int i = 1; i <= 9; ++i) {
        c.setPen(QPen(QColor::fromRgb(i == 5 ? oszSilber : oszGrau), 0));
        const int y = oszRund(double(float(i) * dy));
        c.drawLine(x1 - 1, y, x2 + 1, y);
        const int s = oszRund(double(float(i) * dx));
        // Half open, so a vertical line on the edge between two bands is drawn by the left one
        // alone: with edges 27, 30 and 33 a line on 30 belongs to the first band.
        if (x1 < s && s <= x2)
            c.drawLine(s, 0, s, H);
    }
}

// Joins the samples of each connected channel by straight lines, up to index 100 on the screen and
// 99 in print. R gives position and scale, Hoehe the row below which values are pinned.
void TOscillograph::spuren(QPainter& c, QRect R, int Hoehe, bool Druck) const
{
    const int letzte = Druck ? 99 : 100;
    const bool an[2] = {AngeschlossenA, AngeschlossenB};
    const double bereich[2] = {fRangeA, fRangeB};
    for (int k = 0; k < 2; ++k) {
        if (!an[k])
            continue;
        QPoint alt(R.left(), R.top() + ZeilePixel(Werte[k][0], bereich[k], R.height(), Hoehe));
        for (int j = 1; j <= letzte; ++j) {
            const QPoint p(R.left() + oszRund(double(j) * R.width() / 100.0),
                           R.top() + ZeilePixel(Werte[k][j], bereich[k], R.height(), Hoehe));
            // With AktIndex = 40 the piece from 40 to 41 stays out, as it would join the newest
            // sample to an older one. alt still moves on, so the trace resumes at 41.
            if (j != AktIndex + 1) // the gap after the newest sample
                c.drawLine(alt, p);
            alt = p;
        }
    }
}

void TOscillograph::ZeichneDisplay(QPainter& aCanvas, QRect PaintRect, bool MitRaster)
{
    aCanvas.save();
    aCanvas.setClipRect(PaintRect);
    aCanvas.fillRect(PaintRect, QColor::fromRgb(Hintergrund(fFarbstil)));
    if (MitRaster) {
        aCanvas.save();
        // rasterBand counts from 0, so the painter is shifted for it; spuren adds the offset of
        // its rectangle itself and needs the unshifted painter again.
        aCanvas.translate(PaintRect.topLeft());
        rasterBand(aCanvas, 0, PaintRect.width(), PaintRect.width(), PaintRect.height());
        aCanvas.restore();
    }
    aCanvas.setPen(QPen(QColor::fromRgb(Spur(fFarbstil)), 0));
    spuren(aCanvas, PaintRect, PB_Display->height(), false);
    aCanvas.restore();
}

void TOscillograph::bildNeu()
{
    const QSize s = PB_Display->size();
    // A display without area still gets an image of one pixel, because QPainter cannot start on a
    // null image.
    if (fBild.size() != s)
        fBild = QImage(s.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&fBild);
    ZeichneDisplay(p, QRect(QPoint(0, 0), s), true);
    ++VolleBilder;
}

void TOscillograph::ZeichneKanaele()
{
    bildNeu();
    PB_Display->update();
}

// Takes one sample for index 0 to 100 and channel 0 or 1; anything else is ignored. With
// DirectPaint the picture is patched around this index instead of being redrawn, which keeps the
// cost per sample small.
void TOscillograph::Add(int Index, int Channel, long double Wert, bool DirectPaint)
{
    if (Index < 0 || Index > 100 || Channel < 0 || Channel > 1)
        return;
    auto& w = Werte[size_t(Channel)];
    if (!DirectPaint) {
        w[size_t(Index)] = float(Wert);
        AktIndex = Index;
        return;
    }
    if (fBild.size() != PB_Display->size())
        bildNeu();
    const int W = PB_Display->width(), H = PB_Display->height();
    const double bereich = Channel == 0 ? fRangeA : fRangeB;
    const int d = SpaltePixel(Index, W), e = SpaltePixel(Index + 1, W);
    {
        QPainter c(&fBild);
        rasterBand(c, d, e, W, H);
        if (Index < 100) {
            c.setPen(QPen(QColor::fromRgb(Hintergrund(fFarbstil)), 0));
            // The old piece from Index to Index + 1 is painted over in the background colour. This
            // must happen before the new value is stored, as the old one is needed to hit the same
            // pixels.
            c.drawLine(d, ZeilePixel(w[size_t(Index)], bereich, H, H), e, ZeilePixel(w[size_t(Index) + 1], bereich, H, H));
            w[size_t(Index)] = float(Wert);
            // Draws the new piece from the previous sample. Its old version was removed by the
            // call for Index - 1, so directly painted samples have to come in ascending order.
            if (Index > 0) {
                c.setPen(QPen(QColor::fromRgb(Spur(fFarbstil)), 0));
                c.drawLine(SpaltePixel(Index - 1, W), ZeilePixel(w[size_t(Index) - 1], bereich, H, H), d,
                           ZeilePixel(w[size_t(Index)], bereich, H, H));
            }
        }
    }
    ++Baender;
    // Covers both pieces touched, from the column of Index - 1 to that of Index + 1, with one
    // pixel more on each side: with W = 300 and Index = 10 that is 26 to 34.
    PB_Display->update(QRect(SpaltePixel(std::max(Index - 1, 0), W) - 1, 0, e - SpaltePixel(std::max(Index - 1, 0), W) + 3, H + 1));
    AktIndex = Index;
}

int32_t TOscillograph::GetTimerInterval() const
{
    // currentIndex is -1 when nothing is selected; that and an index past the table give 1.
    const int i = CB_TimeBase->currentIndex();
    return i >= 0 && i < int(std::size(oszZeitTabelle)) ? oszZeitTabelle[i] : 1;
}

void TOscillograph::setTriggerPositiv(bool Positiv)
{
    fTriggerPositiv = Positiv;
    TriggerBtn->setIcon(oszFlankenBild(Positiv));
}

void TOscillograph::setTriggerIndex(int i)
{
    // The mode is kept as given while the list shows the nearest valid entry: 7 stays 7 for
    // getTriggerIndex but shows TRG, entry 4.
    fTriggerModus = i;
    TriggerCombo->setCurrentIndex(std::clamp(i, 0, std::max(0, TriggerCombo->count() - 1)));
    SB_Start->setVisible(i == 1);
}

int TOscillograph::getTriggerIndex() const { return fTriggerModus; }

void TOscillograph::SetRangeA(double Value)
{
    fRangeA = Value;
    ZeichneKanaele();
}

void TOscillograph::SetRangeB(double Value)
{
    fRangeB = Value;
    ZeichneKanaele();
}

// Three steps make a decade, starting at 1 µV: index 4 is 2 * 10^(1 - 6) = 20 µV and index 21 is 1
// * 10^(7 - 6) = 10 V. Without a selection, index -1, the range is 5.
double TOscillograph::getRangeFromIndex(int i)
{
    if (i < 0)
        return 5;
    static const double m[] = {1, 2, 5};
    return m[i % 3] * std::pow(10.0, i / 3 - 6);
}

void TOscillograph::SetFarbStil(int32_t Value)
{
    fFarbstil = Value == fsGreen || Value == fsYellow ? TFarbStil(Value) : fsBlue;
    oszFarbe(P_Display, Hintergrund(fFarbstil));
    ZeichneKanaele();
}

void TOscillograph::setToolsVisible(bool Value)
{
    fToolsVisible = Value;
    TriggerGroup->setVisible(Value);
    TimebaseGroup->setVisible(Value);
    RangeGroup->setVisible(Value);
    Panel2->setFixedWidth(Value ? 112 : 27);
    ToolBtn->setArrowType(Value ? Qt::RightArrow : Qt::LeftArrow);
}

void TOscillograph::TriggerComboChange() { setTriggerIndex(TriggerCombo->currentIndex()); }

void TOscillograph::CB_TimeBaseChange()
{
    if (fAufnahme)
        SetAufnahme(false);
    ZeichneKanaele();
}

void TOscillograph::RangeAComboChange() { SetRangeA(getRangeFromIndex(RangeACombo->currentIndex())); }

void TOscillograph::RangeBComboChange() { SetRangeB(getRangeFromIndex(RangeBCombo->currentIndex())); }

void TOscillograph::SchwelleBtnClick()
{
    if (!Default_Dlg)
        return;
    Default_Dlg->Caption = QStringLiteral("Trigger");
    Default_Dlg->HelpContext = 18075;
    // The dialog is given a pointer to this local text, so it has to live until ShowModal returns.
    // TriggerSchwelle changes on result 1 only.
    QString text = NumberToText(TriggerSchwelle);
    Default_Dlg->PropScrollBox().AddEditProp(Translate(QStringLiteral("Schwelle")), &text, 0, 64);
    if (Default_Dlg->ShowModal() == 1)
        TriggerSchwelle = TextToNumber(text);
}

// --- print ---

void TOscillograph::Seite(QPainter& Canvas, bool SW, bool BK, bool Vorschau, QSize Flaeche)
{
    const int w = PB_Display->width(), h = PB_Display->height();
    const int n = int(Kommentar.size());
    Canvas.save();
    // When the setup reports failure nothing more is drawn, but the saved painter state still has
    // to be restored.
    if (!InstrumentSeiteEinrichten(Canvas, *this, Dlg, Dlg ? Dlg->Verschiebung : PrintDlgVerschiebung, Vorschau, Flaeche,
                                   size(), QSize(w, h), PrintOffset)) {
        Canvas.restore();
        return;
    }
    Canvas.setPen(QPen(Qt::black, 1));
    QFont kopf(QStringLiteral("Arial"));
    kopf.setBold(true);
    kopf.setPixelSize(12);
    Canvas.setFont(kopf);
    {
        const QFontMetrics fm(kopf);
        Canvas.drawText((w - fm.horizontalAdvance(Headline)) / 2, -oszRund(1.5 * 12) + fm.ascent(), Headline);
    }
    QFont zeile(QStringLiteral("Arial"));
    zeile.setPixelSize(10);
    Canvas.setFont(zeile);
    const QFontMetrics fm(zeile);
    const QString info = QStringLiteral("T: ") + CB_TimeBase->currentText() + QStringLiteral("/div    A: ") +
                         RangeACombo->currentText() + QStringLiteral("/div    B: ") + RangeBCombo->currentText() +
                         QStringLiteral("/div    ");
    Canvas.drawText(0, h + 10 + fm.ascent(), info);
    // Comment lines start 30 pixels below the picture and follow every 10 pixels, the pixel size
    // of the font.
    for (int i = 0; i < n; ++i)
        Canvas.drawText(0, h + (i + 3) * 10 + fm.ascent(), Kommentar[i]);

    if (BK)
        Canvas.fillRect(QRect(0, 0, w, h), SW ? QColor::fromRgb(oszSilber) : QColor::fromRgb(Hintergrund(fFarbstil)));
    for (int i = 1; i <= 9; ++i) {
        Canvas.setPen(QPen(SW ? QColor(Qt::black) : QColor::fromRgb(i == 5 ? oszGrau : oszSilber), 0));
        const int y = oszRund(double(i) * h / 10);
        Canvas.drawLine(0, y, w, y);
        const int c = oszRund(double(i) * w / 10);
        if (1 < c && c <= w - 1)
            Canvas.drawLine(c, 0, c, h);
    }
    // Black in monochrome, the bright screen colour on a filled background, and the darker variant
    // when the paper stays bare.
    const QRgb spur = SW ? qRgb(0, 0, 0) : BK ? Spur(fFarbstil) : DunkleSpur(fFarbstil);
    Canvas.setPen(QPen(QColor::fromRgb(spur), 0));
    spuren(Canvas, QRect(0, 0, w, h), h, true);
    Canvas.setPen(QPen(Qt::black, 0));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(QRect(0, 0, w, h));
    Canvas.restore();
}

void TOscillograph::PrintBtnClick()
{
    // The preview receives Seite as its page painter and PrintNow as its way to print. Both
    // callbacks capture this, so the window has to outlive their use.
    InstrumentVorschau(this, *this, Dlg, [this](QPainter& c, bool SW, bool BK, bool V, QSize F) { Seite(c, SW, BK, V, F); },
                       [this] { return PrintNow(); });
}

bool TOscillograph::PrintNow()
{
    return InstrumentDrucken(this, *this, "OSC", [this](QPainter& c, bool SW, bool BK, bool V, QSize F) { Seite(c, SW, BK, V, F); });
}
