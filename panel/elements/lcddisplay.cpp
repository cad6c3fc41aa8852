/*
 * Draws seven-segment digits as polygons into pictures, keeps them for later paints, and builds on
 * that an element showing a single digit. The setters of TLcdDisplay record a value and mark the
 * pictures stale where it affects them; zeichne, reached from paintEvent and Bild, has bilderBauen
 * renew them before it places them on the widget. T7Segment holds a TLcdDisplay as its child, fits
 * the digit to its own frame in Resize, hands on its background colour, and streams its size and
 * the two segment colours after the base data.
 */
#include "panel/elements/lcddisplay.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"

#include <QPainter>
#include <QPaintEvent>
#include <algorithm>

namespace {

// Segment bits: a b c d e f g.
constexpr uint8_t lcdZiffern[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Sizes a digit picture may take; anything else is no picture.
constexpr int lcdMaxSeite = MaxElementGroesse;

// Class name that starts the error text when ReadFromStream meets a bad size.
QString lcdKlasse() { return QStringLiteral("T7Segment"); }

} // namespace

// --- TLcdDisplay ---

TLcdDisplay::TLcdDisplay(QWidget* AOwner)
    : QWidget(AOwner), FBackGroundColor(qRgb(0x80, 0x80, 0)), FLightOnColor(qRgb(0, 0xFF, 0)),
      FLightOffColor(qRgb(0, 0x80, 0))
{
    resize(168, 36);
    setAttribute(Qt::WA_NoSystemBackground);
    regenBitMaps();
    // From here on bilderBauen builds from the segment flags, and zeichne puts that one picture in
    // each digit place whatever FValue is.
    fBisteSeg7 = true;
}

// The lower limit of 1 leaves zeichne at least one place to divide the width by. The count changes
// no picture, so nothing is marked stale.
void TLcdDisplay::SetNumDigits(int32_t n)
{
    FNumDigits = std::clamp(n, 1, 64);
    update();
}

void TLcdDisplay::SetValue(int32_t v)
{
    FValue = v;
    update();
}

// Takes h unchecked: for zero, a negative or a too large value ZiffernBild returns a null picture,
// and zeichne leaves the digit out.
void TLcdDisplay::SetDigitHeight(int32_t h)
{
    FDigitHeight = h;
    regenBitMaps();
    update();
}

void TLcdDisplay::SetDigitWidth(int32_t w)
{
    FDigitWidth = w;
    regenBitMaps();
    update();
}

void TLcdDisplay::SetDigitLineWidth(int32_t l)
{
    FLineWidth = l;
    regenBitMaps();
    update();
}

// Unlike the setters of the two segment colours this one asks for no paint; the colour shows with
// the next paint requested elsewhere.
void TLcdDisplay::SetBackgroundColor(QRgb c)
{
    FBackGroundColor = c;
    regenBitMaps();
}

void TLcdDisplay::SetLightOnColor(QRgb c)
{
    FLightOnColor = c;
    regenBitMaps();
    update();
}

void TLcdDisplay::SetLightOffColor(QRgb c)
{
    FLightOffColor = c;
    regenBitMaps();
    update();
}

// Only a real change marks the picture stale, and even that requests no paint: after switching
// segments the caller needs Repaint() to make them visible.
#define LCD_SEGMENT_SETTER(n)                                                                                          \
    void TLcdDisplay::SetSeg##n(bool b)                                                                                \
    {                                                                                                                  \
        if (b == fSeg##n)                                                                                              \
            return;                                                                                                    \
        fSeg##n = b;                                                                                                   \
        regenBitMaps();                                                                                                \
    }
LCD_SEGMENT_SETTER(1)
LCD_SEGMENT_SETTER(2)
LCD_SEGMENT_SETTER(3)
LCD_SEGMENT_SETTER(4)
LCD_SEGMENT_SETTER(5)
LCD_SEGMENT_SETTER(6)
LCD_SEGMENT_SETTER(7)
#undef LCD_SEGMENT_SETTER

uint8_t TLcdDisplay::Muster() const
{
    // Same bit order as lcdZiffern: with only fSeg2 and fSeg3 set the result is 2 | 4 = 0x06, the
    // entry for the digit 1. The value stays below 128 and so is a valid index into fMusterBilder.
    return uint8_t(fSeg1 | fSeg2 << 1 | fSeg3 << 2 | fSeg4 << 3 | fSeg5 << 4 | fSeg6 << 5 | fSeg7 << 6);
}

// Cheap to call repeatedly: Resize of the element marks three times, yet one bilderBauen at the
// next paint serves all three.
void TLcdDisplay::regenBitMaps()
{
    ++Neuaufbauten;
    fVeraltet = true;
}

// The flag holds back requests until paintEvent clears it, so NeuZeichnungen counts those that got
// through. The update() calls in the setters bypass the flag.
void TLcdDisplay::Repaint()
{
    if (fMalAusstehend)
        return;
    fMalAusstehend = true;
    ++NeuZeichnungen;
    update();
}

// Anything outside 0..9 gives 0, a digit with all segments off.
uint8_t TLcdDisplay::ZiffernMuster(int Ziffer) { return Ziffer >= 0 && Ziffer <= 9 ? lcdZiffern[Ziffer] : 0; }

// M is the middle row and h half the thickness. Neighbouring segments share their outer corners
// and have slanted ends that meet there. For W = 20, H = 30, L = 5, M is 15 and h is 2, so g runs
// from (0, 15) over (4, 13) and (15, 13) to (19, 15) and back through row 17.
QPolygon TLcdDisplay::SegmentPolygon(int k, int W, int H, int L)
{
    const int M = H / 2;
    const int h = L / 2;
    switch (k) {
    case 0: // a
        return QPolygon({QPoint(0, 0), QPoint(W - 1, 0), QPoint(W - L, L - 1), QPoint(L - 1, L - 1)});
    case 5: // f
        return QPolygon({QPoint(0, 0), QPoint(L - 1, L - 1), QPoint(L - 1, M - h), QPoint(0, M)});
    case 1: // b
        return QPolygon({QPoint(W - 1, 0), QPoint(W - 1, M), QPoint(W - L, M - h), QPoint(W - L, L - 1)});
    case 6: // g
        return QPolygon({QPoint(0, M), QPoint(L - 1, M - h), QPoint(W - L, M - h), QPoint(W - 1, M),
                         QPoint(W - L, M + h), QPoint(L - 1, M + h)});
    case 4: // e
        return QPolygon({QPoint(0, M), QPoint(L - 1, M + h), QPoint(L - 1, H - L), QPoint(0, H - 1)});
    case 2: // c
        return QPolygon({QPoint(W - 1, M), QPoint(W - 1, H - 1), QPoint(W - L, H - L), QPoint(W - L, M + h)});
    case 3: // d
        return QPolygon({QPoint(0, H - 1), QPoint(L - 1, H - L), QPoint(W - L, H - L), QPoint(W - 1, H - 1)});
    default:
        return {};
    }
}

// Draws all seven segments, the unlit ones in Aus. The one pixel outline in the background colour
// leaves a visible gap between segments that touch. Antialiasing has to stay off: blended edge
// pixels would not equal the background, and lcdDurchsichtig would leave them as a fringe.
QImage TLcdDisplay::ZiffernBild(int W, int H, int L, uint8_t Muster, QRgb Hintergrund, QRgb An, QRgb Aus)
{
    if (W <= 0 || H <= 0 || W > lcdMaxSeite || H > lcdMaxSeite)
        return {};
    QImage bild(W, H, QImage::Format_ARGB32_Premultiplied);
    bild.fill(QColor::fromRgb(Hintergrund));
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor::fromRgb(Hintergrund), 1));
    for (int k = 0; k < 7; ++k) {
        p.setBrush(QColor::fromRgb((Muster >> k) & 1 ? An : Aus));
        p.drawPolygon(SegmentPolygon(k, W, H, L));
    }
    return bild;
}

namespace {

// Whatever has the background colour is see-through: the element behind shows through it.
QImage lcdDurchsichtig(QImage Bild)
{
    if (Bild.isNull())
        return Bild;
    // The lower left corner is the shared tip of segments d and e, covered by their background
    // outline, so it supplies the colour to remove. A segment whose colour equals the background
    // becomes see-through as well.
    const QRgb grund = Bild.pixel(0, Bild.height() - 1);
    const int w = Bild.width(), h = Bild.height();
    for (int j = 0; j < h; ++j) {
        auto* zeile = reinterpret_cast<QRgb*>(Bild.scanLine(j));
        for (int i = 0; i < w; ++i)
            if (zeile[i] == grund)
                zeile[i] = 0;
    }
    return Bild;
}

} // namespace

// Clears the stale mark first, then renews either the one segment picture or the ten digits. A
// null picture from an unusable size is stored like any other, and zeichne skips it.
void TLcdDisplay::bilderBauen()
{
    fVeraltet = false;
    const auto bauen = [this](uint8_t m) {
        return lcdDurchsichtig(
            ZiffernBild(FDigitWidth, FDigitHeight, FLineWidth, m, FBackGroundColor, FLightOnColor, FLightOffColor));
    };
    if (fBisteSeg7) {
        // A pattern shown before is taken from its picture, as long as size and colours stay.
        const std::array<int64_t, 6> form{FDigitWidth, FDigitHeight, FLineWidth, FBackGroundColor, FLightOnColor,
                                          FLightOffColor};
        if (form != fMusterForm) {
            fMusterForm = form;
            fMusterBilder = {};
        }
        // The reference writes a newly built picture straight into the cache. Handing it to
        // FDigit[0] shares the pixels, since QImage copies them only on a write.
        QImage& b = fMusterBilder[Muster()];
        if (b.isNull()) {
            b = bauen(Muster());
            ++Aufgebaut;
        }
        FDigit[0] = b;
        return;
    }
    for (int z = 0; z < 10; ++z)
        FDigit[z] = bauen(lcdZiffern[z]);
    // Counts the set of ten as one, while segment mode counts each picture.
    ++Aufgebaut;
}

// Splits the width into equal places and centres a digit in each. With the initial 168 x 36 and
// six digits of 20 x 30, a place is 28 wide, the first digit starts at x = 4 and y is 3. A value
// of 42 is padded to 000042; a negative one gets no zeros.
void TLcdDisplay::zeichne(QPainter& p)
{
    if (fVeraltet)
        bilderBauen();
    QString text = QString::number(FValue);
    if (FValue >= 0)
        text = text.rightJustified(FNumDigits, QLatin1Char('0'));
    text.truncate(FNumDigits);
    const int platz = width() / std::max(FNumDigits, 1);
    int x = (platz - FDigitWidth) / 2;
    const int y = (height() - FDigitHeight) / 2;
    for (const QChar c : text) {
        // A minus sign has the digit value -1, so its place stays empty but still advances x.
        const int z = fBisteSeg7 ? 0 : c.digitValue();
        if (z >= 0 && z <= 9 && !FDigit[z].isNull())
            p.drawImage(x, y, FDigit[z]);
        x += platz;
    }
}

// Starts transparent because zeichne covers only the digits. It may renew stale pictures, but
// leaves a pending Repaint request pending.
QImage TLcdDisplay::Bild()
{
    QImage bild(size(), QImage::Format_ARGB32_Premultiplied);
    bild.fill(Qt::transparent);
    QPainter p(&bild);
    zeichne(p);
    return bild;
}

void TLcdDisplay::paintEvent(QPaintEvent*)
{
    // Cleared before the size check, otherwise a paint at zero size would block later Repaint
    // calls.
    fMalAusstehend = false;
    if (width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    zeichne(p);
}

// --- T7Segment ---

T7Segment::T7Segment(QWidget* AOwner) : TFP_Element(AOwner)
{
    BevelOuter = bvNone;
    BevelWidth = 1;
    Segment = new TLcdDisplay(this);
    Segment->SetNumDigits(1);
    Segment->SetBackgroundColor(qRgb(0, 0, 0));
    // Mouse actions belong to the element.
    Segment->setEnabled(false);
    // Lets mouse events pass through the child, which covers the whole element, to the element
    // below it.
    Segment->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetHintergrundfarbe(qRgb(0, 0, 0));
    HintergrundWieFrontplatte = false;
    setMinimumSize(10, 16);
    TFP_Element::SetBounds(x(), y(), 32, 64);
    Resize();
    SetHint(SprachText("7-Segment-Anzeige", "7 segment display", "Afficheur 7 segments"));
}

T7Segment::~T7Segment() = default; // the painter goes with its parent

// Leaves two pixels of air inside the frame on each side. At 32 x 64 and a Rand() of 1 the digit
// is 26 x 58 with a thickness of 62 / 10 + 2 = 8. Segment is null until the constructor has made
// it.
void T7Segment::Resize()
{
    if (!Segment)
        return;
    Segment->setGeometry(rect());
    const int r = Rand();
    Segment->SetDigitHeight(std::max(height() - 2 * r - 4, 0));
    Segment->SetDigitWidth(std::max(width() - 2 * r - 4, 0));
    Segment->SetDigitLineWidth(std::max((height() - 2 * r) / 10 + 2, 1));
}

void T7Segment::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TFP_Element::SetBounds(ALeft, ATop, AWidth, AHeight);
    Resize(); // a hidden element gets its resize event only when shown
}

void T7Segment::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    Resize();
}

// The comparison avoids a needless rebuild; the base class gets the colour in either case.
void T7Segment::SetHintergrundfarbe(QRgb C)
{
    if (Segment && Segment->BackgroundColor() != C)
        Segment->SetBackgroundColor(C);
    TFP_Element::SetHintergrundfarbe(C);
}

void T7Segment::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    w.WriteInteger(int32_t(width()));
    w.WriteInteger(int32_t(height()));
    RohInt32Schreiben(w, ColorToStored(Segment->LightOnColor()));
    RohInt32Schreiben(w, ColorToStored(Segment->LightOffColor()));
}

// Reads in the order WriteToStream writes. The size is checked before the colours are read, and
// nothing reaches Segment until all four values are in. The position stays as it is after the base
// part.
void T7Segment::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int32_t breite = r.ReadInteger();
    const int32_t hoehe = r.ReadInteger();
    if (breite < 0 || hoehe < 0)
        throw EReadError(QStringLiteral("%1: ungültige Größe (%2 x %3)").arg(lcdKlasse()).arg(breite).arg(hoehe));
    const int32_t an = RohInt32Lesen(r);
    const int32_t aus = RohInt32Lesen(r);
    SetBounds(x(), y(), ElementGroesse(breite), ElementGroesse(hoehe));
    Segment->SetLightOnColor(ColorFromStored(an));
    Segment->SetLightOffColor(ColorFromStored(aus));
}

// The rows edit local copies, which must live until ShowModal returns; only RunTimeEditable is
// bound directly. Comparing the colours afterwards spares a rebuild when they are unchanged.
int32_t T7Segment::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18045;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    QRgb an = Segment->LightOnColor();
    QRgb aus = Segment->LightOffColor();
    s.AddColorProp(QStringLiteral("Segment [H]"), &an);
    s.AddColorProp(QStringLiteral("Segment [L]"), &aus);
    QString hinweis = Hint();
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    SetHint(hinweis);
    if (an != Segment->LightOnColor())
        Segment->SetLightOnColor(an);
    if (aus != Segment->LightOffColor())
        Segment->SetLightOffColor(aus);
    Segment->Repaint();
    return ergebnis;
}
