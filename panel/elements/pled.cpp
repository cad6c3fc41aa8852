/*
 * Draws and stores an LED that is a single-colour, a duo or an RGB LED, depending on two flags set
 * once in the constructor. The state setters change a field and go through neuZeichnen, which
 * counts the request and asks for a new picture. Paint then takes the colour from StatusFarbe and
 * passes it as the brush to DrawLEDShape. Shape, colours, text and font come from the dialog or
 * the stream, where reading has to follow the writing order field by field. The mouse handlers
 * keep flags for the buttons and the pointer.
 */
#include "panel/elements/pled.h"

#include "core/bauteil.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QtEndian>
#include <cmath>

namespace {

const QRgb pledGrau = qRgb(0x80, 0x80, 0x80);
const QRgb pledSilber = qRgb(0xC0, 0xC0, 0xC0);

} // namespace

// Right and bottom of R lie just outside, so the flat side of the upward and the left triangle is
// pulled in by one pixel to stay visible. An R of 0,0 to 20,20 gives Dreieck_Oben the corners
// (0,19), (10,0) and (20,19).
QPolygon LEDShapePolygon(const TRect& R, TLEDTyp Shape)
{
    const int l = R.Left, t = R.Top, r = R.Right, b = R.Bottom;
    switch (Shape) {
    case Eckig: return QPolygon({QPoint(l, t), QPoint(r, t), QPoint(r, b), QPoint(l, b)});
    case Dreieck_Oben: return QPolygon({QPoint(l, b - 1), QPoint(l + (r - l) / 2, t), QPoint(r, b - 1)});
    case Dreieck_Unten: return QPolygon({QPoint(l, t), QPoint(l + (r - l) / 2, b), QPoint(r, t)});
    case Dreieck_Links: return QPolygon({QPoint(r - 1, t), QPoint(l, t + (b - t) / 2), QPoint(r - 1, b)});
    case Dreieck_Rechts: return QPolygon({QPoint(l, t), QPoint(r, t + (b - t) / 2), QPoint(l, b)});
    case Rund:
    case Leuchttext: break;
    }
    return {};
}

void DrawLEDShape(QPainter& Canvas, const TRect& R, TLEDTyp Shape, const QFont& Font, QRgb FontColor,
                  const QString& Text)
{
    // Right and bottom are the first points outside, as the ellipse and rectangle take them.
    const QRect innen(R.Left, R.Top, R.Width() - 1, R.Height() - 1);
    // Leuchttext has no body: its brush colour is used further down as the text colour. The
    // default branch takes the four triangles.
    switch (Shape) {
    case Rund: Canvas.drawEllipse(innen); break;
    case Eckig: Canvas.drawRect(innen); break;
    case Leuchttext: break;
    default: Canvas.drawPolygon(LEDShapePolygon(R, Shape)); break;
    }
    if (Text.isEmpty())
        return;
    // Pen and brush are put back at the end, so a caller painting several shapes in a row need not
    // set them again. The font stays changed.
    const QBrush pinsel = Canvas.brush();
    const QPen stift = Canvas.pen();
    Canvas.setFont(Font);
    // The lit text shines in the state colour.
    Canvas.setPen(QColor::fromRgb(Shape == Leuchttext ? pinsel.color().rgb() : FontColor));
    Canvas.setBrush(Qt::NoBrush);
    const QFontMetrics fm(Font);
    // Text wider than R gives a negative offset and sticks out equally on both sides; it is not
    // clipped here. A width of 16 and a text of 10 start it 3 pixels in.
    const int x = R.Left + (R.Width() - fm.horizontalAdvance(Text)) / 2;
    const int y = R.Top + (R.Height() - fm.height()) / 2;
    // drawText wants the baseline, not the top edge, hence the ascent.
    Canvas.drawText(QPoint(x, y + fm.ascent()), Text);
    Canvas.setBrush(pinsel);
    Canvas.setPen(stift);
}

// Art survives only as the two flags, the class name and the hint. fDuoLEDStatus starts at 1, so a
// single-colour LED that is switched on shows Farbe without any further call.
TPLED::TPLED(QWidget* AOwner, TLedArt Art)
    : TFP_Element(AOwner), BisteDuoLED(Art == TLedArt::Duo), BisteRGBLED(Art == TLedArt::RGB),
      Farbe(qRgb(0, 0xFF, 0)), Farbe2(qRgb(0xFF, 0, 0)), Farbe3(qRgb(0xFF, 0xFF, 0)),
      fRGBFarbe(qRgb(0, 0, 0)), SchriftFarbe(qRgb(0, 0, 0))
{
    resize(16, 16);
    BorderWidth = 1;
    SetTransparent(true);
    // Without tracking Qt sends move events only while a button is down, and MouseIsSensed would
    // miss a pointer that merely passes over.
    setMouseTracking(true);
    switch (Art) {
    case TLedArt::Einfach: SetKlassenName(QStringLiteral("TPLED")); SetHint(QStringLiteral("LED")); break;
    case TLedArt::Duo: SetKlassenName(QStringLiteral("TDuoLED")); SetHint(QStringLiteral("Duo-LED")); break;
    case TLedArt::RGB: SetKlassenName(QStringLiteral("TRGBLED")); SetHint(QStringLiteral("RGB-LED")); break;
    }
}

TPLED::~TPLED() = default;

// The counter rises with each request, not with each paint carried out.
void TPLED::neuZeichnen()
{
    ++NeuZeichnungen;
    BildAnfordern();
}

// An unchanged state returns early, so a caller may report it in every pass without causing
// repaints.
void TPLED::setStatus(bool B)
{
    if (B == FEingeschaltet)
        return;
    FEingeschaltet = B;
    neuZeichnen();
}

// Keeps FEingeschaltet in step with the status: 2 switches on and shows Farbe2, while 7 becomes 0
// and shows grey.
void TPLED::setDuoLEDStatus(uint8_t B)
{
    if (B > 3)
        B = 0;
    fDuoLEDStatus = B;
    FEingeschaltet = B != 0;
    neuZeichnen();
}

void TPLED::setRGBFarbe(QRgb C)
{
    if (C == fRGBFarbe)
        return;
    fRGBFarbe = C;
    neuZeichnen();
}

// The order of the tests matters: an RGB LED shows its colour whatever FEingeschaltet says, and
// only then does the on state decide between grey and the colour picked by the duo status.
QRgb TPLED::StatusFarbe() const
{
    if (BisteRGBLED)
        return fRGBFarbe;
    if (!FEingeschaltet)
        return pledGrau;
    switch (fDuoLEDStatus) {
    case 1: return Farbe;
    case 2: return Farbe2;
    case 3: return Farbe3;
    // Reached with status 0, for instance when setStatus(true) follows setDuoLEDStatus(0).
    default: return pledGrau;
    }
}

double TPLED::WidthHeightRatio() const { return Typ == Rund ? 1.0 : 0.0; }

void TPLED::Paint(QPainter& Canvas)
{
    // The base paints first, since the shape goes on top of it.
    TFP_Element::Paint(Canvas);
    const int rand = Rand();
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 is Qt's cosmetic pen: one pixel wide at any scale of the painter.
    Canvas.setPen(QPen(QColor::fromRgb(pledSilber), 0));
    Canvas.setBrush(QColor::fromRgb(StatusFarbe()));
    DrawLEDShape(Canvas, TRect{rand, rand, width() - rand, height() - rand}, Typ, Schrift, SchriftFarbe, TextString);
    Canvas.restore();
}

// The record has no field names, so order and width of each field must match ReadFromStream. The
// font colour is a typed integer, while the other colours are raw 32-bit values.
void TPLED::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohInt32Schreiben(w, ColorToStored(Farbe));
    RohInt32Schreiben(w, ColorToStored(Color));
    const uint8_t typ = Typ;
    w.Write(&typ, 1);
    // Holds the place of the old size field. Current records carry their size elsewhere, and the
    // reader skips over this value from version 40 on.
    const int16_t alteGroesse = 0;
    w.Write(&alteGroesse, 2);
    RohInt32Schreiben(w, ColorToStored(Farbe2));
    RohInt32Schreiben(w, ColorToStored(Farbe3));
    w.WriteString(TextString);
    w.WriteString(Schrift.family());
    w.WriteInteger(SchriftHoehe(Schrift));
    w.WriteBoolean(Schrift.bold());
    w.WriteBoolean(Schrift.italic());
    w.WriteBoolean(Schrift.underline());
    w.WriteBoolean(Schrift.strikeOut());
    w.WriteInteger(ColorToStored(SchriftFarbe));
}

// Version decides which fields exist: the second and third colour from 3 on, text and font from 40
// on. Reading a field the record lacks would shift everything behind it.
void TPLED::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    Farbe = ColorFromStored(RohInt32Lesen(r));
    const int32_t farbe = RohInt32Lesen(r);
    // A negative stored value leaves Color as it is.
    if (farbe >= 0)
        Color = ColorFromStored(farbe);
    uint8_t typ = 0;
    r.Read(&typ, 1);
    // Checked before the cast, so Typ can only take one of the seven shapes.
    if (typ >= LEDTypAnzahl)
        throw EReadError(QStringLiteral("Ungültige LED-Form (%1)").arg(typ));
    Typ = TLEDTyp(typ);
    int16_t le = 0;
    r.Read(&le, 2);
    const int16_t alteGroesse = qFromLittleEndian(le);
    if (Version >= 3) {
        Farbe2 = ColorFromStored(RohInt32Lesen(r));
        Farbe3 = ColorFromStored(RohInt32Lesen(r));
    }
    if (Version >= 40) {
        TextString = r.ReadString();
        const QString name = r.ReadString();
        const int32_t hoehe = r.ReadInteger();
        QFont f = SchriftMitHoehe(name, hoehe);
        f.setBold(r.ReadBoolean());
        f.setItalic(r.ReadBoolean());
        f.setUnderline(r.ReadBoolean());
        f.setStrikeOut(r.ReadBoolean());
        Schrift = f;
        SchriftFarbe = ColorFromStored(r.ReadInteger());
    } else {
        // Older records sized the LED by one number.
        if (alteGroesse < 0)
            throw EReadError(QStringLiteral("Ungültige LED-Größe (%1)").arg(alteGroesse));
        // A size of 20 gives a circle of 20 x 20 and a rectangle of 20 x 10. The remaining
        // triangles keep the bounds they have.
        const int s = alteGroesse;
        if (Typ == Rund)
            SetBounds(x(), y(), s, s);
        else if (Typ == Eckig)
            SetBounds(x(), y(), s, s / 2);
        else if (Typ == Dreieck_Oben) {
            // In these records the value of Dreieck_Oben stood for an upright rectangle: size 20
            // becomes 10 x 20, and the shape is turned into Eckig.
            SetBounds(x(), y(), s / 2, s);
            Typ = Eckig;
        }
    }
    update();
}

// Most rows point straight at the members; shape and hint go through locals and are taken over
// after ShowModal, whatever it returned.
int32_t TPLED::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = BisteDuoLED ? 18010 : BisteRGBLED ? 18012 : 18005;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    const QString farbe = Translate(QStringLiteral("Farbe"));
    if (BisteDuoLED) {
        s.AddColorProp(farbe + QStringLiteral(" [LED1]"), &Farbe);
        s.AddColorProp(farbe + QStringLiteral(" [LED2]"), &Farbe2);
        s.AddColorProp(farbe + QStringLiteral(" [LED1 + LED2]"), &Farbe3);
    } else {
        s.AddColorProp(farbe, &Farbe);
    }
    if (!GetTransparent() && !HintergrundWieFrontplatte)
        s.AddColorProp(Translate(QStringLiteral("Hintergrund")), &fHintergrundfarbe);
    int32_t typ = Typ;
    QStringList formen;
    // The order must equal that of TLEDTyp, because the chosen index is cast to it.
    for (const char* f : {"Rund", "Eckig", "Dreieck oben", "Dreieck unten", "Dreieck links", "Dreieck rechts",
                          "Leuchttext"})
        formen << Translate(QString::fromUtf8(f));
    s.AddComboProp(Translate(QStringLiteral("Stil")), &typ, formen, 190);
    s.AddCaptionProp(Translate(QStringLiteral("Text")));
    s.AddEditProp(Translate(QStringLiteral("Text")), &TextString, 0, 190);
    s.AddFontNameProp(Translate(QStringLiteral("Schriftart")), &Schrift);
    s.AddFontStyleProp(Translate(QStringLiteral("Stil")), &Schrift);
    s.AddColorProp(farbe, &SchriftFarbe);
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    QString hinweis = Hint();
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    // An index outside the list, such as -1, keeps the old shape.
    if (typ >= 0 && typ < LEDTypAnzahl)
        Typ = TLEDTyp(typ);
    SetHint(hinweis);
    // Calls update directly, so NeuZeichnungen counts only the state setters.
    update();
    return ergebnis;
}

void TPLED::mousePressEvent(QMouseEvent* event)
{
    // Qt keeps the mouse with the pressed widget until release, as the capture did.
    if (event->button() == Qt::LeftButton)
        LeftMouseIsDown = true;
    else if (event->button() == Qt::RightButton)
        RightMouseIsDown = true;
    event->accept(); // the LED's own; the surface behind it has nothing to do with it
}

void TPLED::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        LeftMouseIsDown = false;
    else if (event->button() == Qt::RightButton)
        RightMouseIsDown = false;
    event->accept();
}

void TPLED::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // During a drag Qt keeps sending moves from outside the LED, so the position has to be tested.
    // The edges count as inside: on a width of 16, x = 16 is in and 17 is out.
    MouseIsSensed = !(p.x() < 0 || p.y() < 0 || p.x() > width() || p.y() > height());
    TFP_Element::mouseMoveEvent(event);
}

void TPLED::leaveEvent(QEvent* event)
{
    // Without a capture the pointer leaving is the window's leave event.
    MouseIsSensed = false;
    TFP_Element::leaveEvent(event);
}
