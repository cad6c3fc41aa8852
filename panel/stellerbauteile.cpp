/*
 * Connects the operating elements of the front panel (knobs, sliders, hex selector, joystick,
 * thumbwheel) to circuit components that have outputs and no inputs. SetFrontplattenPointer keeps
 * the bound element under its own type, and Simuliere reads that element and writes its state to
 * the outputs; without a fitting element it has nothing to read. Apart from the joystick and the
 * wheel, the components remember the last value written and write again when it differs, and Reset
 * sets that memory, with the digital knob as the exception. The wheel instead turns queued events
 * into clock pulses. Output numbers in Simuliere must agree with the pin names set in
 * ErsetzeAusgangsnamen.
 */
#include "panel/stellerbauteile.h"

#include "base/translate.h"
#include "core/bauteilhilfen.h"
#include "core/klassenregister.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/elements/hexinput.h"
#include "panel/elements/joystick.h"
#include "panel/elements/poti.h"
#include "panel/elements/raendel.h"
#include "panel/elements/slider.h"

#include <QPainter>
#include <cmath>

namespace {

// The table needs a plain function without arguments; the template parameter fixes the
// constructor's bool, so that one class can serve two class names.
template <bool Slider> TBauteil* stbtNeuDigital() { return new TBTDigitalSteller(Slider); }

// The names equal those the constructors pass to SetKlassenName; a change to one needs the same
// change to the other.
const TBauteilZeile stellerKlassen[] = {
    {"TBTPoti", &NeuesBauteil<TBTPoti>, "bedien_a.bib"},
    {"TBTSlider", &NeuesBauteil<TBTSlider>, "bedien_a.bib"},
    {"TBTDPoti", &stbtNeuDigital<false>, "bedien_a.bib"},
    {"TBTDSlider", &stbtNeuDigital<true>, "bedien_a.bib"},
    {"TBTHexInput", &NeuesBauteil<TBTHexInput>, "bedien_a.bib"},
    {"TBTJoyst", &NeuesBauteil<TBTJoyst>, "bedien_a.bib"},
    {"TBTRaendel", &NeuesBauteil<TBTRaendel>, "bedien_a.bib"},
};

// These names are the ones the components put into FrontplattenTyp, so the two must be kept equal.
const TElementZeile stellerElemente[] = {
    {"TPoti", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TPoti>},
    {"TDPoti", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TDPoti>},
    {"TSlider", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TSlider>},
    {"TDSlider", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TDSlider>},
    {"THexInput", &TKlassenRegister<TFP_Element, TDesign*>::Neu<THexInput>},
    {"TFPJoystick", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TFPJoystick>},
    {"TFPRaendel", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TFPRaendel>},
};

// A rectangle of w by h around the middle of the housing: in a housing from 0 to 100 across and 0
// to 80 down, 50 by 20 gives the upper left corner (25, 30).
QRect stbtMitte(const TIOBauteil& B, int w, int h)
{
    const int cx = (B.Gehaeuse.Left + B.Gehaeuse.Right) / 2;
    const int cy = (B.Gehaeuse.Top + B.Gehaeuse.Bottom) / 2;
    return QRect(cx - w / 2, cy - h / 2, w, h);
}

// Leaves pen and brush changed on the painter, so the Paint methods put save() and restore()
// around the symbol functions. NoBrush makes drawRect draw an outline only.
void stbtStift(QPainter& p, const TIOBauteil& B, int Breite = 2)
{
    p.setPen(QPen(SymbolFarbe(B), Breite));
    p.setBrush(Qt::NoBrush);
}

// A resistor with a wiper arrow from above.
void stbtPotiSymbol(QPainter& p, const TIOBauteil& B, const QRect& r)
{
    stbtStift(p, B);
    p.drawRect(r);
    const int mx = r.center().x();
    p.drawLine(mx, r.top() - 16, mx, r.top() - 1);
    p.drawLine(mx - 5, r.top() - 7, mx, r.top() - 1);
    p.drawLine(mx + 5, r.top() - 7, mx, r.top() - 1);
}

// A slot with a knob across it.
void stbtSliderSymbol(QPainter& p, const TIOBauteil& B, const QRect& r)
{
    stbtStift(p, B);
    p.drawRect(r);
    const int mx = r.center().x();
    p.drawLine(mx, r.top() + 4, mx, r.bottom() - 4);
    // Spans mx - 10 to mx + 10, hence the odd width of 21, which keeps the knob centred on the
    // slot.
    p.fillRect(QRect(mx - 10, r.center().y() - 4, 21, 9), SymbolFarbe(B));
}

void stbtText(QPainter& p, const QRect& r, const QString& Text, int Hoehe, const QColor& Farbe, bool Fett)
{
    QFont f(QStringLiteral("Arial"));
    // A size in pixels keeps the text in proportion to the symbol, whose measures are pixels too;
    // a point size would depend on the device's resolution.
    f.setPixelSize(Hoehe);
    f.setBold(Fett);
    p.setFont(f);
    p.setPen(Farbe);
    p.drawText(r, Qt::AlignCenter, Text);
}

// The wheel's circle: white, 36 pixels, pen 3, in the upper half of the box.
void stbtRadSymbol(QPainter& p, const TIOBauteil& B)
{
    const int cx = (B.Gehaeuse.Left + B.Gehaeuse.Right) / 2;
    const int oben = B.Gehaeuse.Top + (B.Gehaeuse.Bottom - B.Gehaeuse.Top) / 4;
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(cx, oben), 18, 18);
}

} // namespace

// These accessors return null when the bound element is of another class; of the digital
// adjustor's two, at most one is set.
TPoti* TBTPoti::Poti() const { return fPoti.data(); }
TSlider* TBTSlider::Slider() const { return fSlider.data(); }
TPoti* TBTDigitalSteller::Poti() const { return fPoti.data(); }
TSlider* TBTDigitalSteller::Slider() const { return fSlider.data(); }
THexInput* TBTHexInput::Eingabe() const { return fEingabe.data(); }
TFPJoystick* TBTJoyst::Joystick() const { return fJoystick.data(); }
TFPRaendel* TBTRaendel::Rad() const { return fRad.data(); }

void RegisterStellerBauteile()
{
    RegisterBauteile(stellerKlassen);
    ElementKlassen().Register(stellerElemente);
}

// --- TBTPoti ---

TBTPoti::TBTPoti()
{
    SetKlassenName(QStringLiteral("TBTPoti"));
    // The counts here are the ones ReadFromStream checks after loading, so both places change
    // together.
    SetEingangsAnz(0);
    SetAusgangsAnz(1);
    FrontplattenTyp = QStringLiteral("TPoti");
    Praefix = QStringLiteral("PT");
    HelpContext = 18150;
}

QString TBTPoti::BiboName() const
{
    return SprachText("Einsteller analog\r(Potentiometer)", "Adjustor analogue\r(Potentiometer)",
                      "Ajusteur analog.\r(Potentiomètre)");
}

void TBTPoti::ErsetzeAusgangsnamen()
{
    // A single output needs no label, so its text is emptied.
    for (TBauteilPin* p : A_Pin)
        p->Text = QString();
}

void TBTPoti::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    // The base class has read the pins from the record by now. The check must follow, since
    // Simuliere writes output 0 without asking how many there are.
    PinAnzahlPruefen(*this, 0, 1);
}

void TBTPoti::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    // The cast gives null for an element of another class and for a null P, and Simuliere then
    // leaves the output alone.
    fPoti = dynamic_cast<TPoti*>(P);
}

// Differs from 0 on purpose of the comparison in Simuliere: a knob standing at 0 still counts as
// changed in the first pass and gets written.
void TBTPoti::Reset() { WertAlt = 1.0E-8; }

void TBTPoti::Simuliere()
{
    const TPoti* e = fPoti.data();
    if (!e)
        return;
    const double v = e->GetWert();
    // The output is written at a change, not in every pass; the comparison is exact, so the
    // smallest turn counts.
    if (v != WertAlt) {
        SetExtended(0, v);
        WertAlt = v;
    }
}

void TBTPoti::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    aCanvas.save();
    // Moved down by 8 because the wiper arrow rises 16 pixels above the resistor.
    stbtPotiSymbol(aCanvas, *this, stbtMitte(*this, 50, 20).translated(0, 8));
    aCanvas.restore();
}

// --- TBTSlider ---

TBTSlider::TBTSlider()
{
    SetKlassenName(QStringLiteral("TBTSlider"));
    SetEingangsAnz(0);
    SetAusgangsAnz(1);
    FrontplattenTyp = QStringLiteral("TSlider");
    Praefix = QStringLiteral("SR");
    HelpContext = 18155;
}

QString TBTSlider::BiboName() const
{
    return SprachText("Einsteller analog\r(Schieber)", "Adjustor analogue\r(Slider)", "Ajusteur analog.\r(Curseur)");
}

void TBTSlider::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QString();
}

void TBTSlider::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 1);
}

void TBTSlider::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fSlider = dynamic_cast<TSlider*>(P);
}

// As with the analogue knob, a start value other than 0 makes the first pass write a slider that
// stands at 0.
void TBTSlider::Reset() { AltWert = 1.0E-8L; }

void TBTSlider::Simuliere()
{
    const TSlider* e = fSlider.data();
    if (!e)
        return;
    // The element supplies a long double, while the output is given a double.
    const long double v = e->GetWert();
    if (v != AltWert) {
        const double w = double(v);
        SetExtended(0, w);
        AltWert = w;
    }
}

void TBTSlider::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    aCanvas.save();
    stbtSliderSymbol(aCanvas, *this, stbtMitte(*this, 50, 20).translated(0, 8));
    aCanvas.restore();
}

// --- TBTDigitalSteller ---

TBTDigitalSteller::TBTDigitalSteller(bool Slider) : ZAlt(Slider ? 0 : -1), fIstSlider(Slider)
{
    SetKlassenName(Slider ? QStringLiteral("TBTDSlider") : QStringLiteral("TBTDPoti"));
    SetEingangsAnz(0);
    SetAusgangsAnz(8);
    FrontplattenTyp = Slider ? QStringLiteral("TDSlider") : QStringLiteral("TDPoti");
    Praefix = Slider ? QStringLiteral("DSR") : QStringLiteral("DPT");
    HelpContext = Slider ? 18115 : 18110;
}

QString TBTDigitalSteller::BiboName() const
{
    if (fIstSlider)
        return SprachText("Einsteller digital\r(Schieber)", "Slider (digital)", "Curseur (digital)");
    return SprachText("Einsteller digital\r(Potentiometer)", "Adjustor digital\r(Potentiometer)",
                      "Ajusteur digital\r(Potentiomètre)");
}

void TBTDigitalSteller::ErsetzeAusgangsnamen()
{
    const size_t n = A_Pin.size();
    // The lowest bit belongs to the last pin: with eight outputs D0 is pin 7 and D7 is pin 0, as
    // Simuliere writes them. Counting from the actual size keeps the index valid for a record with
    // another number of pins.
    for (size_t i = 0; i < n; ++i)
        A_Pin[n - 1 - i]->Text = QStringLiteral("D") + QString::number(i);
}

void TBTDigitalSteller::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 8);
}

void TBTDigitalSteller::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    // One of the two pointers is cleared at every binding, so Simuliere can ask for the knob first
    // and cannot meet an element from an earlier binding of the other kind.
    fPoti = fIstSlider ? nullptr : dynamic_cast<TPoti*>(P);
    fSlider = fIstSlider ? dynamic_cast<TSlider*>(P) : nullptr;
}

void TBTDigitalSteller::ElementEinrichten(TFP_Element& E)
{
    // The element's own class decides here, not fIstSlider; an element that is neither knob nor
    // slider stays as it is.
    if (auto* p = qobject_cast<TPoti*>(&E))
        p->SetBisteDigital(true);
    else if (auto* s = qobject_cast<TSlider*>(&E))
        s->SetBisteDigital(true);
}

void TBTDigitalSteller::Reset()
{
    // The knob keeps its last code across runs; the slider writes in the first pass of each.
    if (fIstSlider)
        ZAlt = -1;
}

void TBTDigitalSteller::Simuliere()
{
    long double v;
    if (const TPoti* p = fPoti.data())
        v = p->GetWert();
    else if (const TSlider* s = fSlider.data())
        v = s->GetWert();
    else
        return;
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    const long double g = std::nearbyint(v);
    // Converting a value outside the range of int32_t is undefined, so it is clamped first: 1e12
    // becomes 2147483647. Infinity and NaN give 0.
    const int32_t z = std::isfinite(double(g)) ? int32_t(std::clamp(g, -2147483648.0L, 2147483647.0L)) : 0;
    if (z == ZAlt)
        return;
    // Bit b goes to output 7 - b: code 5 sets outputs 7 and 5 (D0 and D2) and clears the others.
    // Bits above the eighth are dropped, so 256 clears all eight.
    for (int32_t b = 0; b < 8; ++b)
        SetBoolean(7 - b, (z >> b) & 1);
    ZAlt = z;
}

void TBTDigitalSteller::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    aCanvas.save();
    // Raised by 10 to leave room for the range text below; the knob's box also starts 20 pixels
    // lower, for its arrow.
    const QRect r = stbtMitte(*this, 36, 100).translated(0, -10);
    if (fIstSlider)
        stbtSliderSymbol(aCanvas, *this, r);
    else
        stbtPotiSymbol(aCanvas, *this, r.adjusted(0, 20, 0, 0));
    stbtText(aCanvas, QRect(r.left() - 20, r.bottom() + 2, r.width() + 40, 14), QStringLiteral("h00...hFF"), 11,
             SymbolFarbe(*this), false);
    aCanvas.restore();
}

// --- TBTHexInput ---

TBTHexInput::TBTHexInput()
{
    SetKlassenName(QStringLiteral("TBTHexInput"));
    SetEingangsAnz(0);
    SetAusgangsAnz(5);
    FrontplattenTyp = QStringLiteral("THexInput");
    Praefix = QStringLiteral("HI");
    HelpContext = 18120;
    // The sixteen digits "0" to "F" are prepared once, so that Simuliere need not build a string
    // for the usual positions.
    for (int i = 0; i < 16; ++i)
        fHexText[i] = QString::number(i, 16).toUpper();
}

QString TBTHexInput::BiboName() const { return SprachText("Einsteller\rhexadezimal", "HEX selector", "Sélecteur HEX"); }

void TBTHexInput::ErsetzeAusgangsnamen()
{
    // Named while a record is read, before its counts are checked: any count may come.
    for (size_t b = 0; b < 4; ++b)
        if (3 - b < A_Pin.size())
            A_Pin[3 - b]->Text = QStringLiteral("D") + QString::number(b);
    // The text output is missing in a four-pin component, so it is named only where it exists.
    if (A_Pin.size() > 4)
        A_Pin[4]->Text = QStringLiteral("$");
}

void TBTHexInput::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    // An older record has only "D0".."D3".
    PinAnzahlPruefen(*this, 0, 5, 4);
}

void TBTHexInput::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fEingabe = dynamic_cast<THexInput*>(P);
}

// A position of 0 differs from -1, so the first pass after a reset writes it.
void TBTHexInput::Reset() { StandAlt = -1; }

void TBTHexInput::Simuliere()
{
    const THexInput* e = fEingabe.data();
    if (!e)
        return;
    const int32_t v = e->FStand;
    if (v == StandAlt)
        return;
    // A component loaded with four outputs has no output 4, hence the test. Positions beyond 15
    // are written out in full: 26 gives "1A", while the four bits below carry just its low digit,
    // 1010.
    if (AusgangsAnz() > 4)
        SetString(4, v >= 0 && v < 16 ? fHexText[v] : QString::number(uint32_t(v), 16).toUpper());
    // D0 is output 3 and D3 is output 0: position 10 sets outputs 2 and 0.
    for (int32_t b = 0; b < 4; ++b)
        SetBoolean(3 - b, (v >> b) & 1);
    StandAlt = v;
}

void TBTHexInput::ZeichnePinStatus(QPainter& aCanvas)
{
    // The symbol is painted again when the character has changed, not at each status drawing. It
    // comes before the pin states so that it does not cover them.
    if (const THexInput* e = fEingabe.data(); e && e->DisplayChar != sAlt) {
        sAlt = e->DisplayChar;
        Paint(aCanvas);
    }
    TGrundBT::ZeichnePinStatus(aCanvas);
}

void TBTHexInput::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QRect r = stbtMitte(*this, 52, 62);
    const THexInput* e = fEingabe.data();
    // The element is read for drawing only when live is true, which includes the null test.
    // Otherwise a grey "F" stands in for the digit.
    const bool live = StatusZeichnen && e;
    aCanvas.save();
    stbtText(aCanvas, QRect(r.left(), r.top() - 14, r.width(), 12), QStringLiteral("HEX"), 10, SymbolFarbe(*this), false);
    aCanvas.setPen(QPen(SymbolFarbe(*this), 2));
    aCanvas.setBrush(Qt::black);
    aCanvas.drawRect(r);
    // The text area ends 14 pixels above the lower edge and so stays clear of the two small frames
    // drawn there.
    stbtText(aCanvas, r.adjusted(0, -2, 0, -14), live ? QString(e->DisplayChar) : QStringLiteral("F"), 48,
             live ? QColor(0, 0xFF, 0) : QColor(0xC0, 0xC0, 0xC0), true);
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.drawRect(QRect(r.left() + 6, r.bottom() - 12, 16, 9));
    aCanvas.drawRect(QRect(r.right() - 22, r.bottom() - 12, 16, 9));
    aCanvas.restore();
}

// --- TBTJoyst ---

TBTJoyst::TBTJoyst()
{
    SetKlassenName(QStringLiteral("TBTJoyst"));
    SetEingangsAnz(0);
    SetAusgangsAnz(3);
    FrontplattenTyp = QStringLiteral("TFPJoystick");
    Praefix = QStringLiteral("JST");
    HelpContext = 18175;
}

QString TBTJoyst::BiboName() const { return QStringLiteral("Joystick\r(virt.)"); }

void TBTJoyst::ErsetzeAusgangsnamen()
{
    // The names can be set while a record is read, before its pin count is checked; with another
    // count the fixed indexes below could reach outside A_Pin.
    if (A_Pin.size() != 3)
        return;
    A_Pin[2]->Text = QStringLiteral("X");
    A_Pin[1]->Text = QStringLiteral("Y");
    A_Pin[0]->Text = QStringLiteral("MOV");
}

void TBTJoyst::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 3);
}

void TBTJoyst::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fJoystick = dynamic_cast<TFPJoystick*>(P);
}

// Keeps no last value, unlike the knobs: the three outputs are written in every pass, so there is
// nothing for a Reset to prepare.
void TBTJoyst::Simuliere()
{
    TFPJoystick* e = fJoystick.data();
    if (!e)
        return;
    // Read once, so that X and Y come from the same position.
    const QPoint p = e->GetWert();
    SetExtended(2, p.x());
    SetExtended(1, p.y());
    SetBoolean(0, e->Moving);
}

void TBTJoyst::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    aCanvas.save();
    stbtRadSymbol(aCanvas, *this);
    aCanvas.restore();
}

// --- TBTRaendel ---

TBTRaendel::TBTRaendel()
{
    SetKlassenName(QStringLiteral("TBTRaendel"));
    SetEingangsAnz(0);
    SetAusgangsAnz(2);
    FrontplattenTyp = QStringLiteral("TFPRaendel");
    Praefix = QStringLiteral("RDL");
    HelpContext = 18135;
}

QString TBTRaendel::BiboName() const { return SprachText("Einstellrad", "Thumbwheel", "Molette"); }

void TBTRaendel::ErsetzeAusgangsnamen()
{
    // As for the joystick, the count may still be unchecked when the names are set.
    if (A_Pin.size() != 2)
        return;
    A_Pin[1]->Text = QStringLiteral("U/D");
    A_Pin[0]->Text = QStringLiteral("|CLK");
}

void TBTRaendel::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 2);
}

void TBTRaendel::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fRad = dynamic_cast<TFPRaendel*>(P);
}

// Drops the wheel events still queued, so that turns made before the reset produce no pulses after
// it, and lets the first pass act without waiting.
void TBTRaendel::Reset()
{
    CLK_High = false;
    CLK_Count = 0;
    if (TFPRaendel* e = fRad.data())
        e->WheelEvents.clear();
}

// Sends each wheel event as one pulse on output 0, with the direction on output 1. After an edge
// CLK_Count is 5: the next five passes count it down and the sixth acts. A pulse is therefore high
// for six passes and low for at least six, which lets the circuit see both levels, and a queued
// event follows twelve passes after the one before.
void TBTRaendel::Simuliere()
{
    if (CLK_Count > 0) {
        --CLK_Count;
        return;
    }
    TFPRaendel* e = fRad.data();
    if (CLK_High) {
        // The event stays at the front while the clock is high and is removed with the falling
        // edge. The queue is tested again because the element may have gone or its queue been
        // emptied since the rising edge.
        if (e && !e->WheelEvents.empty())
            e->WheelEvents.pop_front();
        SetBoolean(0, false);
        CLK_High = false;
    } else {
        // With nothing queued CLK_Count stays 0, so the next pass looks again at once.
        if (!e || e->WheelEvents.empty())
            return;
        SetBoolean(0, true);
        // The direction keeps its level until the next event, so it still holds at the falling
        // edge of the clock.
        SetBoolean(1, e->WheelEvents.front().Direction);
        CLK_High = true;
    }
    CLK_Count = 5;
}

void TBTRaendel::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    aCanvas.save();
    // The wheel shares the joystick's symbol, a white circle.
    stbtRadSymbol(aCanvas, *this);
    aCanvas.restore();
}
