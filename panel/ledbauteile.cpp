/*
 * Passes the input levels of LED and lamp components to their front-panel elements and draws the
 * matching sheet symbols. In a simulation pass the plain and the duo LED compare their inputs with
 * Zustand and call the element on a change, while the RGB LED and the lamp hand their value on in
 * each pass. Going the other way, ZeichnePinStatus compares what the element shows with what was
 * noted at the last redraw and repaints the symbol if they differ; the RGB LED has no such step.
 * An element pointer can be null, so it is tested before use.
 */
#include "panel/ledbauteile.h"
#include "core/bauteilhilfen.h"

#include "core/klassenregister.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "panel/bedienbauteil.h"
#include "panel/design.h"
#include "panel/eingabebauteile.h"
#include "panel/elementklassen.h"
#include "panel/elements/iagaloled.h"
#include "panel/elements/plampe.h"
#include "panel/elements/pled.h"
#include "panel/fpshared.h"
#include "panel/schalterbauteile.h"

#include <QPainter>
#include <cmath>

namespace {

const QRgb ledbtGrau = qRgb(0x80, 0x80, 0x80);
const QRgb ledbtKastanie = qRgb(0x80, 0, 0);

// Sheet units: the box of a one-pin component is 80 high.
constexpr int ledbtKreis = 42;
// In a box 80 high the square leaves 3 units above and below, the circle 19.
constexpr int ledbtQuadrat = 74;

void ledbtSymbol(QPainter& aCanvas, const TIOBauteil& B, QRgb Fuellung, bool Kreis)
{
    // The shape is centred on the box with integer halves: a box from 0 to 80 has its centre at
    // 40, so the circle runs from 19 to 61.
    const int d = Kreis ? ledbtKreis : ledbtQuadrat;
    const int cx = (B.Gehaeuse.Left + B.Gehaeuse.Right) / 2;
    const int cy = (B.Gehaeuse.Top + B.Gehaeuse.Bottom) / 2;
    const QRect r(cx - d / 2, cy - d / 2, d, d);
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(B), 2));
    aCanvas.setBrush(QColor::fromRgb(Fuellung));
    if (Kreis)
        aCanvas.drawEllipse(r);
    else
        aCanvas.drawRect(r);
    aCanvas.restore();
}

void ledbtLabelsLeeren(std::vector<TBauteilPin*>& Pins)
{
    for (TBauteilPin* p : Pins)
        p->Text = QString();
}

// Turns a voltage into a colour byte. 2.5 V gives 127.5, which rounds to the even 128; 7 V gives
// 357 and is cut to 255; -1 V gives 0.
uint32_t ledbtKanal(long double v)
{
    long double c = v / 5 * 255;
    if (!(c >= 0)) // below 0, and not a number
        c = 0;
    if (c > 255)
        c = 255;
    // The limits above must come first: converting a negative or non-numeric value to an unsigned
    // integer is undefined.
    return uint32_t(std::nearbyint(double(c)));
}

// The names equal those the constructors pass to SetKlassenName, so a renamed class has to change
// in both places.
const TBauteilZeile ledKlassen[] = {
    {"TBTLed", &NeuesBauteil<TBTLed>, "anzeigen.bib"},
    {"TBTDuoLED", &NeuesBauteil<TBTDuoLED>, "anzeigen.bib"},
    {"TBTRGB_LED", &NeuesBauteil<TBTRGB_LED>, "anzeigen.bib"},
    {"TBTLampe", &NeuesBauteil<TBTLampe>, "anzeigen.bib"},
};

// The kind is a template argument, so each kind gets a plain function of its own whose address
// fits the table; all of them create a TPLED.
template <TLedArt Art> TFP_Element* ledbtNeueLed(TDesign* D) { return new TPLED(D, Art); }

const TElementZeile ledElemente[] = {
    {"TPLED", &ledbtNeueLed<TLedArt::Einfach>},
    {"TDuoLED", &ledbtNeueLed<TLedArt::Duo>},
    {"TRGBLED", &ledbtNeueLed<TLedArt::RGB>},
    {"TPLampe", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TPLampe>},
};

} // namespace

// One call here also enters the switch and input components, which have registration functions of
// their own. A new LED class needs a row in ledKlassen, a new element class one in ledElemente.
void RegisterBedienBauteile()
{
    RegisterBauteile(ledKlassen);
    ElementKlassen().Register(ledElemente);
    RegisterSchalterBauteile();
    RegisterEingabeBauteile();
}

// --- LED symbol base ---

void TBTLedBasis::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    // The cast gives null for a null pointer and for an element of another class, and the QPointer
    // turns null when the element is destroyed. The component then goes on without an element.
    fLed = dynamic_cast<TPLED*>(P);
}

TPLED* TBTLedBasis::Led() const { return fLed.data(); }

void TBTLedBasis::ZeichneLed(QPainter& aCanvas, QRgb Fuellung) { ledbtSymbol(aCanvas, *this, Fuellung, true); }

// --- TBTLed ---

TBTLed::TBTLed()
{
    SetKlassenName(QStringLiteral("TBTLed"));
    SetEingangsAnz(1);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TPLed");
    Praefix = QStringLiteral("LED");
    HelpContext = 18005;
    // ShowDlg supplies this dialog; it is where the component gets its three outputs, as it starts
    // with none.
    HasteDialog = true;
}

QString TBTLed::BiboName() const { return SprachText("LED", "LED", "Led"); }

void TBTLed::ErsetzeEingangsnamen() { ledbtLabelsLeeren(E_Pin); }

void TBTLed::ErsetzeAusgangsnamen()
{
    // Without the sensor outputs there are no pins to label, and the indices below would be out of
    // range.
    if (A_Pin.size() != 3)
        return;
    // Outputs are kept bottom first.
    A_Pin[2]->Text = QStringLiteral("L");
    A_Pin[1]->Text = QStringLiteral("R");
    A_Pin[0]->Text = QStringLiteral("S");
}

void TBTLed::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    // The numbers match the one input and the none or three outputs that ShowDlg can set.
    PinAnzahlPruefen(*this, 1, 0, 3);
}

// Element and Zustand go dark together. If Zustand stayed true, a high input in the next pass
// would look unchanged and the element would stay dark.
void TBTLed::Reset()
{
    if (TPLED* l = fLed.data())
        l->setStatus(false);
    Zustand = false;
}

void TBTLed::Simuliere()
{
    // The element may be missing: Zustand still follows the input, and the sensor outputs go low
    // further down.
    TPLED* l = fLed.data();
    const bool b = GetBoolean(0);
    if (b != Zustand) {
        if (l)
            l->setStatus(b);
        Zustand = b;
    }
    if (AusgangsAnz() != 3)
        return;
    if (!l) {
        SetBoolean(2, false);
        SetBoolean(1, false);
        SetBoolean(0, false);
        return;
    }
    // A button held while the page was switched away must not stay reported.
    if (HiddenPanel && l->parentWidget() == HiddenPanel) {
        // The element's own flags are cleared before they are read below, so the outputs go low in
        // this same pass. The test for a null HiddenPanel keeps an element without a parent from
        // matching it.
        l->LeftMouseIsDown = false;
        l->RightMouseIsDown = false;
        l->MouseIsSensed = false;
    }
    SetBoolean(2, l->LeftMouseIsDown);
    SetBoolean(1, l->RightMouseIsDown);
    SetBoolean(0, l->MouseIsSensed);
}

int32_t TBTLed::ShowDlg()
{
    Default_Dlg->Caption = BiboName();
    Default_Dlg->HelpContext = HelpContext;
    // The check box gets the address of this local, so it has to live until ShowModal has
    // returned. An untouched box leads to the same 0 or 3 outputs as before.
    bool sensor = AusgangsAnz() > 0;
    Default_Dlg->PropScrollBox().AddCheckProp(Translate(QStringLiteral("Sensorausgänge")), &sensor);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    SetAusgangsAnz(sensor ? 3 : 0);
    return ergebnis;
}

void TBTLed::ZeichnePinStatus(QPainter& aCanvas)
{
    // isOn holds what the symbol last showed and is separate from Zustand, the last input level.
    // The symbol is repainted before the base class draws, so the pin status lands on top of it.
    if (TPLED* l = fLed.data()) {
        if (l->FEingeschaltet != isOn) {
            isOn = l->FEingeschaltet;
            Paint(aCanvas);
        }
    }
    TGrundBT::ZeichnePinStatus(aCanvas);
}

void TBTLed::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const TPLED* l = fLed.data();
    // Grey stands for both cases without a state to show: status drawing is off, or no element is
    // bound.
    ZeichneLed(aCanvas, StatusZeichnen && l ? l->StatusFarbe() : ledbtGrau);
}

// --- TBTDuoLED ---

TBTDuoLED::TBTDuoLED()
{
    SetKlassenName(QStringLiteral("TBTDuoLED"));
    SetEingangsAnz(2);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TDuoLED");
    Praefix = QStringLiteral("DLED");
    HelpContext = 18010;
}

QString TBTDuoLED::BiboName() const { return SprachText("Duo-LED", "Duo-LED", "Led double"); }

void TBTDuoLED::ErsetzeEingangsnamen()
{
    if (E_Pin.size() != 2)
        return;
    E_Pin[0]->Text = QStringLiteral("L1");
    E_Pin[1]->Text = QStringLiteral("L2");
}

void TBTDuoLED::ErsetzeAusgangsnamen() { ledbtLabelsLeeren(A_Pin); }

void TBTDuoLED::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 2, 0);
}

void TBTDuoLED::Reset()
{
    if (TPLED* l = fLed.data())
        l->setStatus(false);
    Zustand = 0;
}

void TBTDuoLED::Simuliere()
{
    // Input 0 counts 1 and input 1 counts 2, so the state runs from 0 to 3; both inputs high give
    // 3.
    const uint8_t s = uint8_t((GetBoolean(0) ? 1 : 0) + (GetBoolean(1) ? 2 : 0));
    if (s == Zustand)
        return;
    if (TPLED* l = fLed.data())
        l->setDuoLEDStatus(s);
    Zustand = s;
}

void TBTDuoLED::ZeichnePinStatus(QPainter& aCanvas)
{
    if (TPLED* l = fLed.data()) {
        // sAlt is the state at the last redraw of the symbol, compared with the element's own
        // state and not with Zustand.
        if (l->fDuoLEDStatus != sAlt) {
            sAlt = l->fDuoLEDStatus;
            Paint(aCanvas);
        }
    }
    TGrundBT::ZeichnePinStatus(aCanvas);
}

void TBTDuoLED::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const TPLED* l = fLed.data();
    ZeichneLed(aCanvas, StatusZeichnen && l ? l->StatusFarbe() : ledbtGrau);
}

// --- TBTRGB_LED ---

TBTRGB_LED::TBTRGB_LED()
{
    SetKlassenName(QStringLiteral("TBTRGB_LED"));
    SetEingangsAnz(3);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TRGBLED");
    Praefix = QStringLiteral("RGB");
    HelpContext = 18012;
}

QString TBTRGB_LED::BiboName() const { return SprachText("RGB-LED", "RGB-LED", "Led RGB"); }

void TBTRGB_LED::ErsetzeEingangsnamen()
{
    if (E_Pin.size() != 3)
        return;
    E_Pin[0]->Text = QStringLiteral("R");
    E_Pin[1]->Text = QStringLiteral("G");
    E_Pin[2]->Text = QStringLiteral("B");
}

void TBTRGB_LED::ErsetzeAusgangsnamen() { ledbtLabelsLeeren(A_Pin); }

void TBTRGB_LED::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 3, 0);
}

// Red sits in the lowest byte: 5 V, 2.5 V and 0 V give 255, 128 and 0, together 0x0080FF.
uint32_t TBTRGB_LED::Farbe(long double R, long double G, long double B)
{
    return ledbtKanal(R) | (ledbtKanal(G) << 8) | (ledbtKanal(B) << 16);
}

void TBTRGB_LED::Simuliere()
{
    // The bytes are taken apart and rebuilt because QRgb keeps red in the third byte and blue in
    // the lowest; handing c over directly would swap the two.
    const uint32_t c = Farbe(GetExtended(0), GetExtended(1), GetExtended(2));
    // The element repaints only when the colour changed.
    if (TPLED* l = fLed.data())
        l->setRGBFarbe(qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
}

void TBTRGB_LED::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    // The symbol has a fixed colour and does not follow the element, so this class needs no
    // ZeichnePinStatus.
    ZeichneLed(aCanvas, ledbtKastanie);
}

// --- TBTLampe ---

TBTLampe::TBTLampe()
{
    SetKlassenName(QStringLiteral("TBTLampe"));
    SetEingangsAnz(1);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TPLampe");
    Praefix = QStringLiteral("LA");
    HelpContext = 18015;
}

QString TBTLampe::BiboName() const { return SprachText("Plastikleuchte", "Plastic lamp", "Lampe plastique"); }

void TBTLampe::ErsetzeEingangsnamen() { ledbtLabelsLeeren(E_Pin); }
void TBTLampe::ErsetzeAusgangsnamen() { ledbtLabelsLeeren(A_Pin); }

void TBTLampe::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    // As with the LEDs, an element of another class leaves the pointer null.
    fLampe = dynamic_cast<TPLampe*>(P);
}

TPLampe* TBTLampe::Lampe() const { return fLampe.data(); }

void TBTLampe::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 0);
}

void TBTLampe::Simuliere()
{
    // The element skips a voltage it already shows.
    if (TPLampe* l = fLampe.data())
        l->SetIstSpannung(GetExtended(0));
}

void TBTLampe::ZeichnePinStatus(QPainter& aCanvas)
{
    if (TPLampe* l = fLampe.data()) {
        // The colour is compared, not the voltage, so a voltage change that leaves the colour the
        // same causes no redraw.
        const QRgb c = l->Lampe->LedPlasticColor();
        if (c != sAlt) {
            sAlt = c;
            Paint(aCanvas);
        }
    }
    TGrundBT::ZeichnePinStatus(aCanvas);
}

void TBTLampe::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const TPLampe* l = fLampe.data();
    // The last argument selects the square, which tells the lamp from the round LEDs on the sheet.
    ledbtSymbol(aCanvas, *this, StatusZeichnen && l ? l->Lampe->LedPlasticColor() : ledbtGrau, false);
}
