/*
 * Connects the value-showing components of a circuit with their elements on the front panel. Two
 * tables register the component and element classes by name. Each component receives its element
 * through SetFrontplattenPointer() and keeps a typed pointer that may be null; Reset() brings the
 * element to its start state, and Simuliere() passes the inputs on in each step, in most cases
 * only when something changed. Paint() draws the component's symbol in the circuit. The numeric
 * display and the counter also show the live value there, which ZeichnePinStatus() refreshes when
 * the element's text differs from the last one drawn.
 */
#include "panel/wertanzeigen.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "core/klassenregister.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/elements/counter.h"
#include "panel/elements/ledbar.h"
#include "panel/elements/leuchtbalken.h"
#include "panel/elements/meter.h"
#include "panel/elements/numdisplay.h"
#include "panel/elements/rohfeld.h"

#include <QPainter>
#include <cmath>

namespace {

// Lime marks a live value in a symbol; silver is for the sample text shown in its place.
const QRgb wertLimone = qRgb(0, 0xFF, 0);
const QRgb wertSilber = qRgb(0xC0, 0xC0, 0xC0);
const QRgb wertGrau = qRgb(0x80, 0x80, 0x80);

// The names are the same strings the constructors pass to SetKlassenName(); a change to one side
// needs the same change on the other.
const TBauteilZeile wertKlassen[] = {
    {"TBTLedBar", &NeuesBauteil<TBTLedBar>, "anzeigen.bib"},
    {"TBTLeuchtbalken", &NeuesBauteil<TBTLeuchtbalken>, "anzeigen.bib"},
    {"TBTNumDisplay", &NeuesBauteil<TBTNumDisplay>, "anzeigen.bib"},
    {"TBTLEDDisplay", &NeuesBauteil<TBTLEDDisplay>, "anzeigen.bib"},
    {"TBTTextDisplay", &NeuesBauteil<TBTTextDisplay>, "anzeigen.bib"},
    {"TBTCounter", &NeuesBauteil<TBTCounter>, "anzeigen.bib"},
    {"TBTZeiger", &NeuesBauteil<TBTZeiger>, "anzeigen.bib"},
};

using TElementRegister = TKlassenRegister<TFP_Element, TDesign*>;
// These names reappear as FrontplattenTyp in the component constructors, so both have to be kept
// in step.
const TElementZeile wertElemente[] = {
    {"TMeter", &TElementRegister::Neu<TMeter>},
    {"TNumDisplay", &TElementRegister::Neu<TNumDisplay>},
    {"TLEDDisplay", &TElementRegister::Neu<TLEDDisplay>},
    {"TTDisplay", &TElementRegister::Neu<TTDisplay>},
    {"TLEDBAR", &TElementRegister::Neu<TLEDBAR>},
    {"TLeuchtbalken", &TElementRegister::Neu<TLeuchtbalken>},
    {"TCounter", &TElementRegister::Neu<TCounter>},
};

// Centres a w by h rectangle in the component's housing. With Left 10 and Right 110 the centre is
// 60, and a width of 70 starts at 25.
QRect wertMitte(const TIOBauteil& B, int w, int h)
{
    const int cx = (B.Gehaeuse.Left + B.Gehaeuse.Right) / 2;
    const int cy = (B.Gehaeuse.Top + B.Gehaeuse.Bottom) / 2;
    return QRect(cx - w / 2, cy - h / 2, w, h);
}

// Leaves its font and pen set in the painter; the callers enclose it in save() and restore().
void wertText(QPainter& p, const QRect& r, const QString& text, int hoehe, QRgb farbe)
{
    QFont f = SchriftMitHoehe(QStringLiteral("Arial"), hoehe);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor::fromRgb(farbe));
    p.drawText(r, Qt::AlignCenter, text);
}

void wertLabels(std::vector<TBauteilPin*>& Pins, std::initializer_list<const char*> Namen)
{
    // All or nothing: with fewer pins than names no pin is labelled, as the loop below would run
    // past the end. Pins beyond the names keep their text.
    if (Pins.size() < Namen.size())
        return;
    size_t i = 0;
    for (const char* n : Namen)
        Pins[i++]->Text = QString::fromLatin1(n);
}

void wertLeeren(std::vector<TBauteilPin*>& Pins)
{
    for (TBauteilPin* p : Pins)
        p->Text = QString();
}

// The start of a run shows the reset value at once, whatever the element's step times.
template <class Balken> void wertBalkenZurueck(Balken& b)
{
    // The step times are set to 0 so that the bar jumps to the start value instead of moving
    // there. The refresh has to come before they are restored, or the movement would apply after
    // all.
    const int32_t attack = b.getAttack(), decay = b.getDecay();
    b.setAttack(0);
    b.setDecay(0);
    // The same number the Reset() methods store in AltWert, so bar and component agree on the last
    // value sent.
    b.SetWert(-1.0E8L);
    b.bildAuffrischenJetzt();
    b.setAttack(attack);
    b.setDecay(decay);
}

} // namespace

void RegisterWertAnzeigen()
{
    RegisterBauteile(wertKlassen);
    ElementKlassen().Register(wertElemente);
}

// --- numeric display ---

TBTNumDisplay::TBTNumDisplay()
{
    SetKlassenName(QStringLiteral("TBTNumDisplay"));
    SetEingangsAnz(1);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TNumDisplay");
    Praefix = QStringLiteral("ND");
    HelpContext = 18030;
    HasteDialog = false;
}

QString TBTNumDisplay::BiboName() const
{
    return SprachText("Numerisches\rDisplay", "Numeric display", "Afficheur\rnumérique");
}

void TBTNumDisplay::ErsetzeEingangsnamen() { wertLeeren(E_Pin); }
void TBTNumDisplay::ErsetzeAusgangsnamen() { wertLeeren(A_Pin); }

void TBTNumDisplay::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    // WertZeigen() indexes E_Pin without a range check and counts on the one input being there.
    PinAnzahlPruefen(*this, 1, 0);
}

void TBTNumDisplay::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    // An element of another class gives null, and the component then simulates without showing
    // anything.
    fAnzeige = dynamic_cast<TNumDisplay*>(P);
}

TNumDisplay* TBTNumDisplay::Anzeige() const { return fAnzeige.data(); }

void TBTNumDisplay::Reset()
{
    if (TNumDisplay* d = fAnzeige.data())
        d->setValue(0);
}

// Shared with the LED display. Unformatted elements get the input as text, the others get a number
// they format themselves. In both cases the element is set only on a difference, which spares
// needless updates in a step that changes nothing.
void TBTNumDisplay::WertZeigen(TNumDisplay& d, int32_t i)
{
    // Compared with what the element holds, not with a value of our own.
    if (d.AnzeigeFormat.Options.contains(TFormatOption::Unformatted)) {
        // An unconnected input has no source pin and takes the GetString() path below.
        const TBauteilPin* q = E_Pin[size_t(i)]->ConnectedTo;
        // A source that carries text is read directly at its pin, so the text does not pass
        // through a numeric value.
        if (q && q->Text.istText()) {
            if (q->StringValue() != d.UserText())
                d.setUserText(q->StringValue());
            return;
        }
        const QString t = GetString(i);
        if (t != d.UserText())
            d.setUserText(t);
        return;
    }
    // Narrowed before the comparison, so a change too small for a double does not count as one.
    const double v = double(GetExtended(i));
    if (v != d.getValue())
        d.setValue(v);
}

void TBTNumDisplay::Simuliere()
{
    if (TNumDisplay* d = fAnzeige.data())
        WertZeigen(*d, 0);
}

void TBTNumDisplay::ZeichnePinStatus(QPainter& aCanvas)
{
    if (TNumDisplay* d = fAnzeige.data()) {
        if (d->DisplayString != sAlt) {
            // Stored before painting, because Paint() takes the live text from sAlt and not from
            // the element.
            sAlt = d->DisplayString;
            Paint(aCanvas);
        }
    }
    // Comes after the repaint, which would otherwise cover the pin states.
    TGrundBT::ZeichnePinStatus(aCanvas);
}

void TBTNumDisplay::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QRect r = wertMitte(*this, 70, 38);
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 2));
    aCanvas.setBrush(istMarkiert() ? QColor(Qt::red) : QColor::fromRgb(wertGrau));
    aCanvas.drawRect(r);
    const bool live = StatusZeichnen && fAnzeige;
    // The symbol has room for four characters: " 12.345" appears as "12.3". When no status is
    // drawn, or without an element, the sample text stands there.
    wertText(aCanvas, r, live ? sAlt.trimmed().left(4) : QStringLiteral("1,23"), 25, live ? wertLimone : wertSilber);
    aCanvas.restore();
}

// --- LED display ---

TBTLEDDisplay::TBTLEDDisplay()
{
    // The constructor of the numeric display has already run; this one replaces what differs and
    // keeps the rest, such as the missing outputs and HasteDialog.
    SetKlassenName(QStringLiteral("TBTLEDDisplay"));
    SetEingangsAnz(5);
    FrontplattenTyp = QStringLiteral("TLEDDisplay");
    Praefix = QStringLiteral("LD");
    HelpContext = 18044;
}

QString TBTLEDDisplay::BiboName() const
{
    return SprachText("LED-Display", "LED display", "Afficheur\rnumérique LED");
}

void TBTLEDDisplay::ErsetzeEingangsnamen() { wertLabels(E_Pin, {"IN", "R", "G", "B", "EN"}); }

void TBTLEDDisplay::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 5, 0);
}

void TBTLEDDisplay::Simuliere()
{
    auto* d = static_cast<TLEDDisplay*>(fAnzeige.data());
    if (!d)
        return;
    // The order matches the pins R, G and B, which are inputs 1 to 3; input 0 is the value itself.
    uint8_t* kanal[3] = {&d->Red, &d->Green, &d->Blue};
    for (int i = 0; i < 3; ++i) {
        // Maps 0 to 5 onto 0 to 255: an input of 1 gives 51, and 2.5 gives 127.5, which is rounded
        // to 128.
        long double c = GetDigitalExtended(i + 1) / 5 * 255;
        if (!(c >= 0)) // below 0, and not a number
            c = 0;
        // Both limits must hold before the conversion below, since turning a floating-point number
        // outside 0 to 255 into a uint8_t is undefined.
        if (c > 255)
            c = 255;
        *kanal[i] = uint8_t(std::nearbyint(double(c)));
    }
    d->setSchriftFarbe(qRgb(d->Red, d->Green, d->Blue));
    d->setPower(GetBoolean(4));
    // Runs whatever EN says, so the element already holds the current value when it is switched
    // on.
    WertZeigen(*d, 0);
}

// --- meter ---

TBTZeiger::TBTZeiger()
{
    SetKlassenName(QStringLiteral("TBTZeiger"));
    SetEingangsAnz(1);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TMeter");
    Praefix = QStringLiteral("M");
    HelpContext = 18055;
}

QString TBTZeiger::BiboName() const
{
    return SprachText("Zeigerinstrument", "Meter", "Afficheur\ranalogique");
}

void TBTZeiger::ErsetzeEingangsnamen() { wertLeeren(E_Pin); }
void TBTZeiger::ErsetzeAusgangsnamen() { wertLeeren(A_Pin); }

void TBTZeiger::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 0);
}

void TBTZeiger::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fMeter = dynamic_cast<TMeter*>(P);
}

TMeter* TBTZeiger::Meter() const { return fMeter.data(); }

void TBTZeiger::Reset()
{
    // Makes the first step pass on any input other than -1.0E8 itself, which the instrument has
    // been given here anyway.
    AltWert = -1.0E8L;
    if (TMeter* m = fMeter.data())
        m->setMesswert(-1.0E8); // the instrument clamps to its left end
}

void TBTZeiger::Simuliere()
{
    const long double x = GetExtended(0);
    // An exact comparison: the instrument is touched only when the value moved. Not-a-number is
    // unequal to everything, itself included, and so is passed on in each step.
    if (x == AltWert)
        return;
    if (TMeter* m = fMeter.data())
        m->setMesswert(double(x));
    AltWert = x;
}

void TBTZeiger::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QRect r = wertMitte(*this, 64, 40);
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 2));
    aCanvas.setBrush(Qt::white);
    aCanvas.drawRect(r);
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock: the scale
    // runs from 45 to 135 degrees, the top quarter of the ellipse.
    aCanvas.drawArc(r.adjusted(6, 10, -6, 30), 45 * 16, 90 * 16);
    aCanvas.drawLine(r.center().x(), r.bottom() - 4, r.center().x() + 12, r.top() + 10);
    aCanvas.restore();
}

// --- LED bar ---

TBTLedBar::TBTLedBar()
{
    SetKlassenName(QStringLiteral("TBTLedBar"));
    SetEingangsAnz(1);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TLEDBAR");
    Praefix = QStringLiteral("LB");
    HelpContext = 18020;
}

QString TBTLedBar::BiboName() const { return SprachText("LED-Bar", "LED bar", "Bar-Graph Led"); }

void TBTLedBar::ErsetzeEingangsnamen() { wertLeeren(E_Pin); }
void TBTLedBar::ErsetzeAusgangsnamen() { wertLeeren(A_Pin); }

void TBTLedBar::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 0);
}

void TBTLedBar::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fBar = dynamic_cast<TLEDBAR*>(P);
}

TLEDBAR* TBTLedBar::Bar() const { return fBar.data(); }

void TBTLedBar::Reset()
{
    AltWert = -1.0E8L;
    if (TLEDBAR* b = fBar.data()) {
        // Peak hold is off while the bar goes to its start value, so that the reset is not held
        // back as a peak, and then gets its former setting again.
        const bool peak = b->getPeakHold();
        b->setPeakHold(false);
        wertBalkenZurueck(*b);
        b->setPeakHold(peak);
    }
}

void TBTLedBar::Simuliere()
{
    const long double x = GetExtended(0);
    // After Reset() the last value is -1.0E8, so the first real input of a run gets through.
    if (x == AltWert)
        return;
    if (TLEDBAR* b = fBar.data())
        b->SetWert(x);
    AltWert = x;
}

void TBTLedBar::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    // Four lamps of 16 pixels, one every 17: they begin at 0, 17, 34 and 51, which leaves a pixel
    // between neighbours.
    const QRect r = wertMitte(*this, 4 * 17, 17);
    const QRgb farben[4] = {qRgb(0, 0xFF, 0), qRgb(0, 0xFF, 0), qRgb(0xFF, 0xFF, 0), qRgb(0xFF, 0, 0)};
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 1));
    for (int i = 0; i < 4; ++i) {
        aCanvas.setBrush(QColor::fromRgb(farben[i]));
        aCanvas.drawEllipse(QRect(r.left() + 17 * i, r.top(), 16, 16));
    }
    aCanvas.restore();
}

// --- light bar ---

TBTLeuchtbalken::TBTLeuchtbalken()
{
    SetKlassenName(QStringLiteral("TBTLeuchtbalken"));
    SetEingangsAnz(1);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TLeuchtbalken");
    Praefix = QStringLiteral("LE");
    HelpContext = 18025;
}

QString TBTLeuchtbalken::BiboName() const
{
    return SprachText("Leuchtbalken", "Luminous row", "Rampe lumineuse");
}

void TBTLeuchtbalken::ErsetzeEingangsnamen() { wertLeeren(E_Pin); }
void TBTLeuchtbalken::ErsetzeAusgangsnamen() { wertLeeren(A_Pin); }

void TBTLeuchtbalken::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 0);
}

void TBTLeuchtbalken::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fBalken = dynamic_cast<TLeuchtbalken*>(P);
}

TLeuchtbalken* TBTLeuchtbalken::Balken() const { return fBalken.data(); }

void TBTLeuchtbalken::Reset()
{
    // Matches the value wertBalkenZurueck() sends, so Simuliere() compares with what the bar
    // really got.
    AltWert = -1.0E8L;
    if (TLeuchtbalken* b = fBalken.data())
        wertBalkenZurueck(*b);
}

void TBTLeuchtbalken::Simuliere()
{
    const long double x = GetExtended(0);
    if (x == AltWert)
        return;
    if (TLeuchtbalken* b = fBalken.data())
        b->SetWert(x);
    AltWert = x;
}

void TBTLeuchtbalken::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QRect r = wertMitte(*this, 60, 16);
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 1));
    aCanvas.setBrush(QColor::fromRgb(qRgb(0x80, 0xFF, 0)));
    // 36 of the 60 pixels are lit; the grey part takes the remaining 24.
    aCanvas.drawRect(r.left(), r.top(), 36, r.height());
    aCanvas.setBrush(QColor::fromRgb(wertGrau));
    aCanvas.drawRect(r.left() + 36, r.top(), r.width() - 36, r.height());
    aCanvas.restore();
}

// --- text display ---

TBTTextDisplay::TBTTextDisplay()
{
    SetKlassenName(QStringLiteral("TBTTextDisplay"));
    // Four inputs select one of the sixteen texts in TextStrings.
    SetEingangsAnz(4);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TTDisplay");
    Praefix = QStringLiteral("TD");
    HelpContext = 18035;
    HasteDialog = true;
}

QString TBTTextDisplay::BiboName() const { return SprachText("Text-Display", "Text display", "Afficheur texte"); }

void TBTTextDisplay::ErsetzeEingangsnamen() { wertLabels(E_Pin, {"E0", "E1", "E2", "E3"}); }
void TBTTextDisplay::ErsetzeAusgangsnamen() { wertLeeren(A_Pin); }

void TBTTextDisplay::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fAnzeige = dynamic_cast<TNumDisplay*>(P);
}

void TBTTextDisplay::ElementEinrichten(TFP_Element& E)
{
    if (auto* d = dynamic_cast<TNumDisplay*>(&E))
        d->NurText = true;
}

TNumDisplay* TBTTextDisplay::Anzeige() const { return fAnzeige.data(); }

void TBTTextDisplay::Reset()
{
    // Stands until the first step replaces it with the text the inputs select.
    if (TNumDisplay* d = fAnzeige.data())
        d->setUserText(Translate(QStringLiteral("Text")));
}

void TBTTextDisplay::Simuliere()
{
    TNumDisplay* d = fAnzeige.data();
    if (!d)
        return;
    // Reads the inputs as a binary number with E0 as the lowest bit: E0 and E2 on give 1 + 4 = 5.
    // Four bits reach 15 at most, so the index always fits the sixteen texts.
    const int code = int(GetBoolean(0)) | int(GetBoolean(1)) << 1 | int(GetBoolean(2)) << 2 | int(GetBoolean(3)) << 3;
    const QString& t = TextStrings[size_t(code)];
    if (t != d->UserText())
        d->setUserText(t);
}

void TBTTextDisplay::WriteToStream(TWriter& w)
{
    // The texts follow the base data without a count. ReadFromStream() relies on this order and on
    // there being exactly sixteen.
    TBTFront::WriteToStream(w);
    for (const QString& t : TextStrings)
        w.WriteString(t);
}

void TBTTextDisplay::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 4, 0);
    // Read into a local array and taken over at the end, so an exception halfway leaves the former
    // texts complete.
    std::array<QString, 16> texte;
    // From version 47 on the texts are stored as WriteToStream() writes them; older data goes
    // through the short-string reader, which is given MaxTextLaenge.
    for (QString& t : texte)
        t = Version >= 47 ? r.ReadString() : RohShortStringLesen(r, MaxTextLaenge, KlassenName());
    TextStrings = texte;
}

int32_t TBTTextDisplay::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    TPropSheet& s = dlg.Sheet();
    s.AddCaptionProp(Translate(QStringLiteral("Text")));
    // The dialog edits this copy through pointers to its entries, so the array has to live until
    // Zeigen() has returned.
    std::array<QString, 16> texte = TextStrings;
    // The labels run from "E = 0" to "E = 15", the same number Simuliere() forms from the inputs.
    for (size_t i = 0; i < texte.size(); ++i)
        s.AddEditProp(QStringLiteral("E = %1").arg(i), &texte[i], MaxTextLaenge, 180);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    // Any result other than 1 discards the edited copy.
    if (ergebnis == 1)
        TextStrings = texte;
    return ergebnis;
}

void TBTTextDisplay::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QRect r = wertMitte(*this, 70, 32);
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 2));
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.drawRect(r);
    wertText(aCanvas, r, QStringLiteral("TXT"), 22, wertSilber);
    aCanvas.restore();
}

// --- counter ---

TBTCounter::TBTCounter()
{
    SetKlassenName(QStringLiteral("TBTCounter"));
    SetEingangsAnz(3);
    SetAusgangsAnz(1);
    FrontplattenTyp = QStringLiteral("TCounter");
    Praefix = QStringLiteral("CO");
    HelpContext = 18050;
}

QString TBTCounter::BiboName() const { return SprachText("Zähler", "Counter", "Compteur"); }

// Ignores the requested number: a counter has one output, its count.
void TBTCounter::SetAusgangsAnz(int32_t) { TBTFront::SetAusgangsAnz(1); }

void TBTCounter::ErsetzeEingangsnamen() { wertLabels(E_Pin, {"|UP", "|DN", "/RST"}); }
void TBTCounter::ErsetzeAusgangsnamen() { wertLabels(A_Pin, {"Z"}); }

void TBTCounter::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 3, 1);
}

void TBTCounter::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fZaehler = dynamic_cast<TCounter*>(P);
}

TCounter* TBTCounter::Zaehler() const { return fZaehler.data(); }

void TBTCounter::Reset()
{
    // Both inputs count as low before the first step, so one that is already high at the start
    // causes no count until it falls.
    Z_UP_Alt = false;
    Z_DN_Alt = false;
    // The count itself is left alone; the output merely takes over what the element holds.
    if (TCounter* z = fZaehler.data())
        SetExtended(0, z->getStand());
    StartFlag = true;
}

void TBTCounter::Simuliere()
{
    TCounter* z = fZaehler.data();
    // All three inputs are read once, so the edge tests and the states stored at the end use the
    // same values.
    const bool a = GetBoolean(0), b = GetBoolean(1), r = GetBoolean(2);
    if (z) {
        if (StartFlag) {
            SetExtended(0, z->getStand());
            StartFlag = false;
        }
        // The reset input works inverted: high lets the counter run, low holds it at its preset.
        if (r) {
            // Counts on the falling edge. The inputs low, high, high, low over four steps give one
            // count, in the fourth. If both inputs fall in the same step, up is applied first and
            // then down.
            if (Z_UP_Alt && !a)
                z->CountUp();
            if (Z_DN_Alt && !b)
                z->CountDown();
        } else {
            // Repeated in each step while reset is low, so edges in that time have no effect.
            z->setStand(z->Ziffern->Vorgabe);
        }
        SetExtended(0, z->getStand());
    }
    // Followed during reset and without an element too; otherwise an edge from that time would be
    // counted late, once reset is released.
    Z_UP_Alt = a;
    Z_DN_Alt = b;
}

void TBTCounter::ZeichnePinStatus(QPainter& aCanvas)
{
    if (TCounter* z = fZaehler.data()) {
        // Compares the digits the element shows, so the symbol is redrawn only when they change.
        if (z->Ziffern->altZiffern != sAlt) {
            sAlt = z->Ziffern->altZiffern;
            Paint(aCanvas);
        }
    }
    TGrundBT::ZeichnePinStatus(aCanvas);
}

void TBTCounter::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QRect r = wertMitte(*this, 80, 32);
    const bool live = StatusZeichnen && fZaehler;
    // Must yield at least four characters, since the loop below reads text[0] to text[3]: "7"
    // becomes "0007", and "12345" is cut to its last digits "2345".
    const QString text = live ? sAlt.right(4).rightJustified(4, QLatin1Char('0')) : QStringLiteral("0001");
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 2));
    aCanvas.setBrush(Qt::black);
    aCanvas.drawRect(r);
    for (int i = 0; i < 4; ++i) {
        // Four cells of 20 pixels fill the width of 80; a dividing line precedes each cell but the
        // first.
        const QRect zelle(r.left() + 20 * i, r.top(), 20, r.height());
        if (i > 0)
            aCanvas.drawLine(zelle.topLeft(), zelle.bottomLeft());
        wertText(aCanvas, zelle, QString(text[i]), 22, live ? wertLimone : qRgb(0xFF, 0xFF, 0xFF));
    }
    aCanvas.restore();
}
