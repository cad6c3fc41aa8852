/*
 * Draws a button with a colour gradient, a 3D frame and a caption, and turns mouse and key input
 * into clicks. Setters change a field and request an update; paintEvent then asks Bild for the
 * picture, and malen renders it anew when the key from schluessel differs from the last one. The
 * gradient painters take their colours from GradientStufe. With FSwapClr the pressed look
 * exchanges the two gradient colours in the fields themselves, so a swap on pressing needs its
 * counterpart on release.
 */
#include "panel/elements/gradbtn.h"

#include "panel/fp_element.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace {

// Linear step from a at i = 0 to b at i = n, cut to whole numbers: 0 to 128 at step 51 of 255
// gives 25. n must not be 0, which GradientStufe ensures.
int gradKanal(int a, int b, int i, int n) { return (a + int(int64_t(i) * (b - a) / n)) & 0xFF; }

void gradBaender(QPainter& p, int W, int H, QRgb A, QRgb B, bool Spalten)
{
    const int laenge = Spalten ? W : H;
    for (int i = 0; i < 256; ++i) {
        // Each band ends where the next begins, so no gap appears and the last one ends exactly at
        // laenge. Below 256 pixels some bands are empty: at 75 pixels bands 0 to 2 are skipped and
        // band 3 fills pixel 0.
        const int von = int(int64_t(i) * laenge / 256), bis = int(int64_t(i + 1) * laenge / 256);
        if (bis <= von)
            continue;
        const QColor c = QColor::fromRgb(GradientStufe(A, B, i, 255));
        p.fillRect(Spalten ? QRect(von, 0, bis - von, H) : QRect(0, von, W, bis - von), c);
    }
}

// Both edges in the start colour, the middle in the end colour.
void gradZurMitte(QPainter& p, int W, int H, QRgb A, QRgb B, bool Spalten)
{
    const int laenge = Spalten ? W : H;
    const int h = laenge / 2;
    for (int i = 0; i <= h; ++i) {
        const QColor c = QColor::fromRgb(GradientStufe(A, B, i, h));
        if (Spalten) {
            p.fillRect(QRect(i, 0, 1, H), c);
            p.fillRect(QRect(W - i - 1, 0, 1, H), c);
        } else {
            p.fillRect(QRect(0, i, W, 1), c);
            p.fillRect(QRect(0, H - i - 1, W, 1), c);
        }
    }
}

void gradEllipsen(QPainter& p, int W, int H, QRgb A, QRgb B)
{
    // The first ellipse reaches a third beyond each side and the later, smaller ones are painted
    // over it. At W = 75 the box starts at -25 to 100 and shrinks until left and right are both
    // 37.
    const int x1 = W / -3, x2 = W + W / 3, y1 = H / -3, y2 = H + H / 3;
    for (int i = 0; i <= 50; ++i) {
        const int dx = (x2 - x1) * i / 100, dy = (y2 - y1) * i / 100;
        p.setBrush(QColor::fromRgb(GradientStufe(A, B, i, 50)));
        p.drawEllipse(QRect(QPoint(x1 + dx, y1 + dy), QPoint(x2 - dx - 1, y2 - dy - 1)));
    }
}

void gradRechtecke(QPainter& p, int W, int H, QRgb A, QRgb B)
{
    // Kept as double, since a step is often less than a pixel: 75 / 510 is about 0.15.
    double l = 0, t = 0, r = W + 2, b = H + 2;
    const double sx = W / 2.0 / 255, sy = H / 2.0 / 255;
    for (int i = 0; i <= 255; ++i) {
        l += sx;
        r -= sx;
        t += sy;
        b -= sy;
        const QRect q(QPoint(int(l), int(t)), QPoint(int(r) - 1, int(b) - 1));
        // On large faces the edges cross at the end: with W = 510 the last step gives left 256 and
        // right 255, and is left out.
        if (q.isValid())
            p.fillRect(q, QColor::fromRgb(GradientStufe(A, B, i, 255)));
    }
}

} // namespace

QRgb GradientStufe(QRgb Begin, QRgb End, int i, int n)
{
    // Reached with n = 0 when gradZurMitte paints a face one pixel long; guards the division in
    // gradKanal.
    if (n <= 0)
        return Begin;
    return qRgb(gradKanal(qRed(Begin), qRed(End), i, n), gradKanal(qGreen(Begin), qGreen(End), i, n),
                gradKanal(qBlue(Begin), qBlue(End), i, n));
}

QString OhneAkzeleratoren(const QString& Caption)
{
    QString s;
    s.reserve(Caption.size());
    for (qsizetype i = 0; i < Caption.size(); ++i) {
        // An ampersand at the very end marks nothing and stays: "&Save && Exit&" becomes "Save &
        // Exit&".
        const bool markiert = Caption[i] == QLatin1Char('&') && i + 1 < Caption.size();
        if (markiert && Caption[i + 1] != QLatin1Char('&'))
            continue;
        s += Caption[i];
        if (markiert)
            ++i; // "&&" is one "&"
    }
    return s;
}

QChar Akzelerator(const QString& Caption)
{
    for (qsizetype i = 0; i + 1 < Caption.size(); ++i)
        if (Caption[i] == QLatin1Char('&')) {
            if (Caption[i + 1] != QLatin1Char('&'))
                return Caption[i + 1];
            // Skips the second half of "&&", which would otherwise mark the letter after it:
            // "A&&B&C" gives C.
            ++i;
        }
    return QChar();
}

TGradBtn::TGradBtn(QWidget* AOwner)
    : QWidget(AOwner), FDisabledColor(KnopfSchatten), FBtnHiliteClr(KnopfLicht), FBtnShadowClr(KnopfSchatten),
      FTxtHiliteClr(KnopfLicht), FTxtShadowClr(KnopfSchatten), FBeginClr(qRgb(0, 0, 0x80)), FEndClr(qRgb(0, 0xFF, 0xFF)),
      FFontColor(qRgb(0, 0, 0))
{
    resize(75, 25);
    setAttribute(Qt::WA_OpaquePaintEvent); // the face covers every pixel
    setFocusPolicy(Qt::StrongFocus);
}

TGradBtn::~TGradBtn() = default;

// Takes the colour field by reference, so the setters share the test that avoids a needless
// repaint.
void TGradBtn::setzeFarbe(QRgb& Feld, QRgb C)
{
    if (Feld == C)
        return;
    Feld = C;
    update();
}

void TGradBtn::SetDisabledColor(QRgb C) { setzeFarbe(FDisabledColor, C); }
void TGradBtn::SetBtnHiliteClr(QRgb C) { setzeFarbe(FBtnHiliteClr, C); }
void TGradBtn::SetBtnShadowClr(QRgb C) { setzeFarbe(FBtnShadowClr, C); }
void TGradBtn::SetTxtHiliteClr(QRgb C) { setzeFarbe(FTxtHiliteClr, C); }
void TGradBtn::SetTxtShadowClr(QRgb C) { setzeFarbe(FTxtShadowClr, C); }
void TGradBtn::SetBeginColor(QRgb C) { setzeFarbe(FBeginClr, C); }
void TGradBtn::SetEndColor(QRgb C) { setzeFarbe(FEndClr, C); }
void TGradBtn::SetFontColor(QRgb C) { setzeFarbe(FFontColor, C); }

void TGradBtn::SetGradientStyle(TGradientStyle S)
{
    if (S == FGradientStyle || S >= GradientStyleAnzahl)
        return;
    FGradientStyle = S;
    update();
}

void TGradBtn::SetTextStyle(TTextStyle S)
{
    if (S == FTextStyle || S > tsInset)
        return;
    FTextStyle = S;
    update();
}

void TGradBtn::SetCaption(const QString& S)
{
    if (S == FCaption)
        return;
    FCaption = S;
    // Kept in step with FCaption; malen measures this text but draws the marked one.
    FCaption2 = OhneAkzeleratoren(S);
    update();
}

void TGradBtn::SetBtnFrameSize(int V)
{
    // Leaves room for the caption: a button 25 high takes a frame of at most 7.
    if (V == FBtnFrameSize || V > width() / 2 - 5 || V > height() / 2 - 5)
        return;
    FBtnFrameSize = V;
    update();
}

// Requests no repaint itself; the callers do that.
void TGradBtn::farbenTauschen() { std::swap(FBeginClr, FEndClr); }

// Leaves mUp alone; mousePressEvent clears it afterwards. update() merely schedules the painting,
// so the picture already sees the new state.
void TGradBtn::druecken()
{
    if (FSwapClr)
        farbenTauschen();
    update();
}

void TGradBtn::loslassen()
{
    // Without this a second release would swap the colours once more.
    if (mUp)
        return;
    if (FSwapClr)
        farbenTauschen();
    mUp = true;
    update();
}

void TGradBtn::SetDown(bool Value)
{
    if (Value != fDown)
        farbenTauschen();
    fDown = Value;
    if (Value)
        druecken();
    else
        loslassen();
    mUp = Value;
    update();
}

void TGradBtn::Click()
{
    if (FBisteKnopf)
        return;
    // Tells mouseReleaseEvent that the release, colours included, has been done here.
    Clicking = true;
    if (FSwapClr)
        farbenTauschen();
    mUp = true;
    repaint(); // the released look before whatever the click starts
    emit clicked();
}

bool TGradBtn::DialogChar(QChar C)
{
    const QChar a = Akzelerator(FCaption);
    // Click does not test isEnabled itself, so a disabled button has to be turned away here. Upper
    // and lower case count as the same.
    if (a.isNull() || !isEnabled() || a.toUpper() != C.toUpper())
        return false;
    Click();
    return true;
}

// Holds what malen depends on. A new property that affects the picture has to be added here as
// well, or Bild keeps returning the old picture.
TGradBtn::Schluessel TGradBtn::schluessel() const
{
    Schluessel k;
    k.Groesse = size();
    k.Up = mUp;
    k.Aktiv = isEnabled();
    k.Begin = FBeginClr;
    k.End = FEndClr;
    k.BtnHilite = FBtnHiliteClr;
    k.BtnShadow = FBtnShadowClr;
    k.TxtHilite = FTxtHiliteClr;
    k.Disabled = FDisabledColor;
    k.Schrift = FFontColor;
    k.Rahmen = FBtnFrameSize;
    k.Verlauf = FGradientStyle;
    k.Text = FTextStyle;
    k.Caption = FCaption;
    k.Font = font().key();
    return k;
}

const QImage& TGradBtn::Bild()
{
    const Schluessel k = schluessel();
    if (fGemaltGueltig && k == fGemalt)
        return bm;
    fGemalt = k;
    fGemaltGueltig = true;
    // Gives a null image, which paintEvent recognises and skips.
    if (k.Groesse.isEmpty()) {
        bm = QImage();
        return bm;
    }
    // An image of the right size is reused with its old content, so the gradient has to cover the
    // whole face.
    if (bm.size() != k.Groesse)
        bm = QImage(k.Groesse, QImage::Format_RGB32);
    malen(bm);
    ++fNeuzeichnungen;
    return bm;
}

void TGradBtn::malen(QImage& Bild) const
{
    const int W = Bild.width(), H = Bild.height();
    QPainter p(&Bild);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    switch (FGradientStyle) {
    case gsHorizontal: gradBaender(p, W, H, FBeginClr, FEndClr, true); break;
    case gsVertical: gradBaender(p, W, H, FBeginClr, FEndClr, false); break;
    case gsElliptic:
        p.fillRect(Bild.rect(), QColor::fromRgb(FBeginClr)); // the corners the ellipses leave
        gradEllipsen(p, W, H, FBeginClr, FEndClr);
        break;
    case gsRectangle:
        p.fillRect(Bild.rect(), QColor::fromRgb(FBeginClr));
        gradRechtecke(p, W, H, FBeginClr, FEndClr);
        break;
    case gsVertCenter: gradZurMitte(p, W, H, FBeginClr, FEndClr, false); break;
    case gsHorizCenter: gradZurMitte(p, W, H, FBeginClr, FEndClr, true); break;
    }

    QRect r = Bild.rect();
    // The two edge colours change places with mUp, which turns the frame from raised to sunken or
    // back.
    ZeichneRahmen3D(p, r, mUp ? FBtnShadowClr : FBtnHiliteClr, mUp ? FBtnHiliteClr : FBtnShadowClr, FBtnFrameSize);
    if (FCaption.isEmpty())
        return;
    // With mUp false the caption moves one pixel up and left.
    const int d = mUp ? 0 : -1;
    p.setFont(font());
    const QFontMetrics fm(font());
    // Measured without the marks, because TextShowMnemonic draws them as an underline that takes
    // no width.
    const int tw = fm.horizontalAdvance(FCaption2), th = fm.height();
    const int x = d + (W - tw) / 2, y = d + (H - th) / 2;
    const auto kopie = [&](int dx, int dy, QRgb c) {
        p.setPen(QColor::fromRgb(c));
        p.drawText(QRect(x + dx, y + dy, tw, th), Qt::AlignCenter | Qt::TextShowMnemonic, FCaption);
    };
    // A disabled button gets the inset look whatever its text style is. The highlight copy is
    // drawn first so that the caption itself lies on top.
    if (!isEnabled() || FTextStyle == tsInset) {
        kopie(1, 1, FTxtHiliteClr);
        kopie(0, 0, isEnabled() ? FFontColor : FDisabledColor);
    } else if (FTextStyle == tsRaised) {
        kopie(-1, -1, FTxtHiliteClr);
        kopie(0, 0, FFontColor);
    } else {
        kopie(0, 0, FFontColor);
    }
}

void TGradBtn::paintEvent(QPaintEvent*)
{
    const QImage& b = Bild();
    if (b.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, b);
    const QWidget* eltern = parentWidget();
    // The focus mark is drawn over the finished picture and is not part of its key, so a focus
    // change costs no new rendering.
    if (hasFocus() || (eltern && eltern->hasFocus())) {
        p.setPen(QPen(Qt::red, 0));
        p.setBrush(Qt::red);
        const QPoint ecken[3] = {QPoint(3, 0), QPoint(5, 5), QPoint(0, 3)};
        p.drawPolygon(ecken, 3);
    }
}

void TGradBtn::mousePressEvent(QMouseEvent* event)
{
    emit mouseDown(event->button());
    if (event->button() != Qt::LeftButton)
        return;
    // With FBisteKnopf the button latches: one press puts it down, the next brings it up, and the
    // release changes nothing.
    if (FBisteKnopf && !mUp) {
        loslassen();
    } else if (mUp) {
        druecken();
        mUp = false;
    }
}

void TGradBtn::mouseReleaseEvent(QMouseEvent* event)
{
    // Leaving the button before letting go cancels the click; loslassen below then restores the
    // look. For a completed click the signals come as mouseDown, clicked, mouseUp.
    if (event->button() == Qt::LeftButton && !FBisteKnopf && rect().contains(event->position().toPoint()))
        Click();
    emit mouseUp(event->button());
    if (FBisteKnopf)
        return;
    if (Clicking)
        Clicking = false;
    else
        loslassen();
}

void TGradBtn::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Click();
        return;
    }
    // Keys such as Shift carry no text, so at(0) needs the test before it.
    if (!event->text().isEmpty() && DialogChar(event->text().at(0)))
        return;
    QWidget::keyPressEvent(event);
}

void TGradBtn::changeEvent(QEvent* event)
{
    // Requesting a repaint is enough, as the enabled state and the font are part of the picture's
    // key.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void TGradBtn::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void TGradBtn::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}
