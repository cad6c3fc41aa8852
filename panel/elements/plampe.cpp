/*
 * Shows a voltage as the brightness of a coloured lamp, drawn by a child LED that fills the
 * element. SetIstSpannung only keeps the voltage; at the next frame BildAuffrischen passes it to
 * spannungZeigen, which derives a shade from Farbe and the ratio to fNennSpannung and hands it to
 * the LED. Farbe itself stays the unshaded base colour, and AltSpannung remembers the voltage last
 * shown so that an unchanged one costs nothing. While fAusgerichtet is false, ausrichten leaves
 * the LED's size alone; reading a record and applying the dialog rely on that.
 */
#include "panel/elements/plampe.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/elements/iagaloled.h"
#include "panel/storedcolor.h"

#include <QtEndian>
#include <algorithm>
#include <functional>
#include <cmath>

namespace {

constexpr int32_t plampeMaxRand = 1000;
// The colour rule works with up to twice this voltage, which is still finite as a double.
constexpr long double plampeMaxNennSpannung = 1e300L;

// The lamp leaves the element's size alone while its own properties are set, and fills the
// element again afterwards, also when a record is refused half way.
class PlampeLoesen {
public:
    // Keeps a reference to the flag and a callback into the element, so it must not outlive the
    // element.
    PlampeLoesen(bool& ausgerichtet, std::function<void()> danach)
        : fAusgerichtet(ausgerichtet), fDanach(std::move(danach))
    {
        fAusgerichtet = false;
    }
    ~PlampeLoesen()
    {
        // The flag has to be back before the callback runs, because ausrichten does nothing while
        // it is false.
        fAusgerichtet = true;
        fDanach();
    }

private:
    bool& fAusgerichtet;
    std::function<void()> fDanach;
};

} // namespace

TPLampe::TPLampe(QWidget* AOwner) : TFP_Element(AOwner)
{
    Lampe = new TIAgaloLED(this);
    Lampe->SetLedPlasticDepth(1);
    // Mouse actions belong to the element.
    Lampe->setEnabled(false);
    Lampe->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumSize(16, 16);
    resize(32, 32);
    // Called directly because a widget not yet shown gets no resize event from resize().
    ausrichten();
    SetHint(SprachText("Plastiklampe", "Plastic lamp", "Lampe plastique"));
    Farbe = Lampe->LedPlasticColor();
}

TPLampe::~TPLampe() = default; // the lamp goes with its parent

void TPLampe::ausrichten()
{
    if (fAusgerichtet && Lampe)
        Lampe->SetBounds(0, 0, width(), height());
}

void TPLampe::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TFP_Element::SetBounds(ALeft, ATop, AWidth, AHeight);
    ausrichten(); // a hidden element gets its resize event only when shown
}

void TPLampe::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    ausrichten();
}

void TPLampe::SetIstSpannung(long double U)
{
    fNeueSpannung = U;
    BildAnfordern();
}

void TPLampe::BildAuffrischen() { spannungZeigen(fNeueSpannung); }

// Sign does not matter: -12 V looks like 12 V. A voltage equal to the last one returns before
// anything is touched, so a new Farbe alone does not show and a state set by setStatus stays.
void TPLampe::spannungZeigen(long double U)
{
    long double x = std::fabs(U);
    if (std::isnan(x))
        x = 0; // no colour can be made of it
    // Beyond twice the rated voltage the lamp gets no brighter; an infinite value ends here too.
    if (x > 2 * fNennSpannung)
        x = 2 * fNennSpannung;
    if (x < 0)
        x = 0;
    if (x == AltSpannung)
        return;
    AltSpannung = x;
    fIstSpannung = x;
    FEingeschaltet = true;
    Lampe->SetLedOn(true);

    int rgb[3] = {qRed(Farbe), qGreen(Farbe), qBlue(Farbe)};
    const double un = double(fNennSpannung);
    const double xd = double(x);
    if (xd <= un) {
        // Below half the rated voltage the lamp keeps a fixed glow of 30 %, even at 0 V. Rated at
        // 12 V with a red of 200, 9 V gives 150 and 5 V gives 60.
        double f = xd / un;
        if (f < 0.5)
            f = 0.3;
        for (int& t : rgb)
            t = std::max(0, int(std::nearbyint(t * f)));
    } else {
        // All channels get the same addition, limited by the one closest to 255, so none overflows
        // and their differences stay. (200, 40, 40) has a reserve of 55 and reaches (255, 95, 95)
        // at twice the rated voltage; a colour with a channel at 255 no longer changes.
        const int reserve = std::min({255 - rgb[0], 255 - rgb[1], 255 - rgb[2]});
        const double f = (xd - un) / un;
        for (int& t : rgb)
            t = std::min(255, int(std::nearbyint(reserve * f + t)));
    }
    Lampe->SetLedPlasticColor(qRgb(rgb[0], rgb[1], rgb[2]));
    Lampe->update();
}

// The negated tests also refuse a value that is not a number; a refused one leaves the old rating.
// An accepted one is shown as the present voltage, which gives Farbe unshaded.
void TPLampe::SetNennSpannung(long double U)
{
    // The colour rule divides by it in double precision, so it must stay well inside that range.
    if (!(U > 0) || !(U <= plampeMaxNennSpannung))
        return;
    fNennSpannung = U;
    spannungZeigen(U);
    Lampe->update();
}

// Leaves colour and AltSpannung alone, so switching on again brings back the last shade.
void TPLampe::setStatus(bool on)
{
    if (on == FEingeschaltet)
        return;
    FEingeschaltet = on;
    Lampe->SetLedOn(on);
    Lampe->update();
}

void TPLampe::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    Lampe->TransparentBitmap = BKBitmap;
}

// Field order and widths must match ReadFromStream. The colour written is Farbe, not the shade the
// LED shows at the moment.
void TPLampe::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    w.WriteInteger(int32_t(width()));
    w.WriteInteger(int32_t(height()));
    const int32_t farbe = qToLittleEndian(ColorToStored(Farbe));
    w.Write(&farbe, 4);
    const uint8_t form = Lampe->LedClass();
    w.Write(&form, 1);
    w.WriteInteger(int32_t(Lampe->Angle()));
    w.WriteInteger(int32_t(Lampe->OuterBorderDepth()));
    const uint8_t stil = Lampe->OuterBorderStyle();
    w.Write(&stil, 1);
    w.WriteFloat(fNennSpannung);
}

void TPLampe::ReadFromStream(TReader& r, uint8_t Version)
{
    {
        // The inner block ends its life before the rated voltage is read, and also when an
        // exception leaves it, so the LED fills the element again in both cases.
        PlampeLoesen loesen(fAusgerichtet, [this] { ausrichten(); });
        TFP_Element::ReadFromStream(r, Version);
        const int32_t breite = r.ReadInteger();
        const int32_t hoehe = r.ReadInteger();
        if (breite < 0 || hoehe < 0)
            throw EReadError(QStringLiteral("Ungültige Größe der Lampe (%1 x %2)").arg(breite).arg(hoehe));
        int32_t farbe = 0;
        r.Read(&farbe, 4);
        uint8_t form = 0;
        r.Read(&form, 1);
        const int32_t winkel = r.ReadInteger();
        const int32_t rand = r.ReadInteger();
        uint8_t stil = 0;
        r.Read(&stil, 1);
        // Checked before the bytes are cast to enumerations and before the LED is touched.
        if (form > ialcTrapezium || stil > iablsNone || rand < 0 || rand > plampeMaxRand)
            throw EReadError(
                QStringLiteral("Ungültige Form der Lampe (%1, %2, %3)").arg(form).arg(stil).arg(rand));
        TFP_Element::SetBounds(x(), y(), ElementGroesse(breite), ElementGroesse(hoehe));
        Farbe = ColorFromStored(qFromLittleEndian(farbe));
        Lampe->SetLedClass(TIALedClass(form));
        Lampe->SetAngle(winkel);
        Lampe->SetOuterBorderDepth(rand);
        Lampe->SetOuterBorderStyle(TIABorderLedStyle(stil));
    }
    // Records up to version 2 hold no rated voltage; the present one stays.
    if (Version > 2)
        SetNennSpannung(r.ReadFloat());
}

int32_t TPLampe::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18015;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    QString spannung = RealToStr(fNennSpannung);
    s.AddEditProp(Translate(QStringLiteral("Spannung")) + QStringLiteral(" [V]"), &spannung, 0, 64);
    s.AddColorProp(Translate(QStringLiteral("Farbe")), &Farbe);
    int32_t form = Lampe->LedClass();
    const QStringList formen = {
        SprachText("Rechteck", "Rectangle", "Rectangle"), SprachText("Kreis", "Circle", "Cercle"),
        SprachText("Raute", "Rhomb", "Losange"),          SprachText("Halbkreis", "Semicircle", "Demi-cercle"),
        SprachText("Dreieck", "Triangle", "Triangle"),    SprachText("Trapez", "Trapezium", "Trapèze")};
    s.AddComboProp(Translate(QStringLiteral("Form")), &form, formen, 120);
    // The LED counts 900 per quarter turn, the combo box rows count quarter turns. An angle of
    // -900 gives -1 and, after adding 4, row 3 for 270°.
    int32_t drehung = Lampe->Angle() / 900;
    while (drehung < 0)
        drehung += 4;
    s.AddComboProp(Translate(QStringLiteral("Drehung")), &drehung,
                   {QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"), QStringLiteral("270°")}, 64);
    s.AddCaptionProp(Translate(QStringLiteral("Rand")));
    int32_t stil = Lampe->OuterBorderStyle();
    const QStringList stile = {SprachText("Erhöhung", "Raised", "Surélevée"),
                               SprachText("Vertiefung", "Lowered", "Sous jacente"), SprachText("Kein", "None", "Aucun")};
    s.AddComboProp(Translate(QStringLiteral("Stil")), &stil, stile, 120);
    int32_t breite = Lampe->OuterBorderDepth();
    s.AddSpinProp(Translate(QStringLiteral("Breite")), &breite, 0, 6, 64);
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    QString hinweis = Hint();
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();

    SetHint(hinweis);
    // Recoloured at the rated voltage even when the value stayed: first one volt above it.
    const long double u = StrToReal(spannung);
    // The dialog writes straight into Farbe, and spannungZeigen would skip an unchanged voltage.
    // With 12 entered, 13 is shown first, so AltSpannung differs and 12 is coloured anew.
    if (u > 0) {
        SetNennSpannung(u + 1);
        SetNennSpannung(u);
    }
    // Lives until the function returns, so the LED is fitted once, after all its properties are
    // set.
    PlampeLoesen loesen(fAusgerichtet, [this] { ausrichten(); });
    // A row outside the list leaves the LED's setting as it is; the same holds for rotation and
    // border style.
    if (form >= ialcRect && form <= ialcTrapezium)
        Lampe->SetLedClass(TIALedClass(form));
    if (drehung >= 0 && drehung <= 3)
        Lampe->SetAngle(drehung * 900);
    if (stil >= iablsUp && stil <= iablsNone)
        Lampe->SetOuterBorderStyle(TIABorderLedStyle(stil));
    Lampe->SetOuterBorderDepth(breite);
    update();
    return ergebnis;
}
