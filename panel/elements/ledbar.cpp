/*
 * Shows a value as a row of LEDs with coloured zones, an optional peak marker and a delayed rise
 * and fall. SetWert stores the value and requests a frame; BildAuffrischen turns it into a
 * percentage and setProzent into a target LED. The shown position AktLED follows WertLED at once
 * or in timer steps, and SetLEDbar switches and repaints just the LEDs that differ. LEDs are
 * numbered from 1 at the high end of the scale to fLEDAnzahl at the low end, so a smaller number
 * means a higher reading.
 */
#include "panel/elements/ledbar.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

const QRgb ledbarSilber = qRgb(0xC0, 0xC0, 0xC0);
const QRgb ledbarGrau = qRgb(0x80, 0x80, 0x80);

QString ledbarKlasse() { return QStringLiteral("TLEDBAR"); }

} // namespace

// Position of W in the range as a whole percentage, limited to 0..100. For 0 to 5 a W of 2 gives
// 40. The negated comparisons also catch not-a-number, and the limits come before the cast so that
// a huge quotient never reaches int32_t.
int32_t BalkenProzent(long double W, double Von, double Bis)
{
    const long double spanne = std::fabs((long double)Bis - Von);
    if (!(spanne > 0) || std::isnan(W))
        return 0;
    const long double p = (W - Von) / spanne * 100;
    if (!(p > 0))
        return 0;
    if (p >= 100)
        return 100;
    return int32_t(std::nearbyint(double(p)));
}

TLEDBAR::TLEDBAR(QWidget* AOwner)
    : TFP_Element(AOwner), Farbe1(qRgb(0xFF, 0xFF, 0)), Farbe2(qRgb(0xFF, 0x80, 0)), Farbe3(qRgb(0xFF, 0, 0)),
      GrundFarbe(qRgb(0x80, 0xFF, 0))
{
    // Timers are connected before BalkenTimerSetzen can start them, and setLEDAnzahl colours the
    // zones from the initial limits.
    SetKlassenName(QStringLiteral("TLEDBAR"));
    HintergrundWieFrontplatte = true;
    setLEDAnzahl(10);
    connect(&DecayTimer, &QTimer::timeout, this, &TLEDBAR::DoDecay);
    connect(&AttackTimer, &QTimer::timeout, this, &TLEDBAR::DoAttack);
    BalkenTimerSetzen(DecayTimer, fDecay);
    BalkenTimerSetzen(AttackTimer, fAttack);
    SetHint(SprachText("LED-Bar", "LED bar", "Bargraph à leds"));
    resize(16, 160);
}

// q is the percentage at the lower edge of LED i, and a later limit overrides an earlier one. With
// ten LEDs and limits of 60, 80 and 90, LEDs 10 to 5 get GrundFarbe, 4 and 3 Farbe1, 2 Farbe2 and
// 1 Farbe3.
void TLEDBAR::zonenFarben()
{
    const int n = fLEDAnzahl;
    for (int i = 1; i <= n; ++i) {
        const double q = double(n - i) * 100 / n;
        QRgb c = Grenze1 > q ? GrundFarbe : Farbe1;
        if (q >= Grenze2)
            c = Farbe2;
        if (q >= Grenze3)
            c = Farbe3;
        LED[size_t(i)].farbe = c;
    }
}

// Changes the zones, but not WertLED or AktLED; those follow with the next setProzent.
void TLEDBAR::setLEDAnzahl(int32_t n)
{
    fLEDAnzahl = int16_t(std::clamp(n, 3, MaxLEDs));
    zonenFarben();
    update();
}

// The time is the interval between two steps of DoAttack, not the length of the whole rise. The
// clamp keeps it within int16_t; 0 stops the timer and makes setProzent jump instead.
void TLEDBAR::setAttack(int32_t ms)
{
    fAttack = int16_t(std::clamp(ms, 0, 32767));
    BalkenTimerSetzen(AttackTimer, fAttack);
}

void TLEDBAR::setDecay(int32_t ms)
{
    fDecay = int16_t(std::clamp(ms, 0, 32767));
    BalkenTimerSetzen(DecayTimer, fDecay);
}

// Feeding the old percentage in again makes SetLEDbar judge the LEDs by the new mode.
void TLEDBAR::setModus(TModus m)
{
    fModus = m;
    setProzent(fProzent);
}

void TLEDBAR::setPeakHold(bool b)
{
    fPeakHold = b;
    setProzent(fProzent);
}

// Swaps width and height when the bar turns between upright and lying, so 16 x 160 becomes 160 x
// 16. Turning it end for end keeps the size.
void TLEDBAR::Drehen(TOrientation Alt, TOrientation Neu)
{
    if (BalkenSenkrecht(Alt) != BalkenSenkrecht(Neu))
        SetBounds(x(), y(), height(), width());
}

void TLEDBAR::SetWert(long double W)
{
    // The highest value since the last frame still sets the peak marker. (Not a number is never
    // higher.)
    if (!BildAngefordert() || W > fSpitze)
        fSpitze = W;
    fWert = W;
    BildAnfordern();
}

// If the frame saw 20, 90 and then 30 percent, the first call puts the peak marker at 90 and the
// second shows 30. The order matters: the fall to 30 leaves the marker standing. With fAttack 0
// the first call also lifts AktLED, so a slow decay starts from the peak.
void TLEDBAR::BildAuffrischen()
{
    if (fSpitze > fWert)
        setProzent(BalkenProzent(fSpitze, fVon, fBis));
    wertZeigen();
}

void TLEDBAR::wertZeigen() { setProzent(BalkenProzent(fWert, fVon, fBis)); }

// Maps the percentage to the topmost lit LED. With ten LEDs, 100 gives 1, 50 gives 6 and 0 gives
// 11, one past the last, so that nothing is lit.
void TLEDBAR::setProzent(int32_t p)
{
    const int a = WertLED;
    fProzent = int16_t(std::clamp(p, 0, 100));
    WertLED = int16_t(int((100 - fProzent) / 100.0 * fLEDAnzahl) + 1);
    // A value that rises or stays equal takes the peak marker along; a fall leaves it. Going from
    // 80 to 50 percent with ten LEDs moves WertLED from 3 to 6 and keeps PeakLED at 3.
    if (a >= WertLED)
        PeakLED = WertLED;
    // With a time of 0 no timer runs for that direction, so the jump must happen here. Otherwise
    // DoAttack or DoDecay closes the distance.
    if (fAttack == 0 && WertLED < AktLED) {
        AktLED = WertLED;
        SetLEDbar(AktLED);
    }
    if (fDecay == 0 && AktLED < WertLED) {
        AktLED = WertLED;
        SetLEDbar(AktLED);
    }
    // The peak marker and the mode may have changed without a move.
    SetLEDbar(AktLED);
}

// Moves a tenth of the remaining distance, at least one LED, so the bar slows down near the target
// and cannot overshoot. From 51 to a target of 1 the first steps are 5 and 4.
void TLEDBAR::DoAttack()
{
    if (WertLED < AktLED)
        AktLED = int16_t(AktLED - std::max(1, (AktLED - WertLED) / 10));
    SetLEDbar(AktLED);
}

// Mirror image of DoAttack for a falling value: AktLED grows towards WertLED.
void TLEDBAR::DoDecay()
{
    if (AktLED < WertLED)
        AktLED = int16_t(AktLED + std::max(1, (WertLED - AktLED) / 10));
    SetLEDbar(AktLED);
}

// In Balken mode lights LED k and those below it plus the held peak, otherwise k alone. A k of
// fLEDAnzahl + 1 matches no LED.
void TLEDBAR::SetLEDbar(int k)
{
    for (int j = fLEDAnzahl; j >= 1; --j) {
        const bool an = fModus == Balken ? (j >= k || (j == PeakLED && fPeakHold)) : j == k;
        if (LED[size_t(j)].an != an) {
            LED[size_t(j)].an = an;
            // GetLEDRect counts from 0, the LED array from 1.
            update(GetLEDRect(j - 1));
        }
    }
}

// Rectangle of the LED with zero-based index k, where 0 is the high end of the scale. The same
// cells serve Paint and the partial updates of SetLEDbar, so both must use this method.
QRect TLEDBAR::GetLEDRect(int k) const
{
    const int rd = Rand();
    const int L = rd, T = rd, R = width() - rd, B = height() - rd;
    const int n = fLEDAnzahl;
    const int g = fLEDAbstand;
    const bool senkrecht = BalkenSenkrecht(fOrientation);
    const int S = senkrecht ? B - T : R - L;
    // Length of one LED after taking off the gaps, rounded down; m shares the leftover pixels
    // between both ends. With S = 158, ten LEDs and a gap of 2, l is 14 and m is 0.
    const int l = int((S - g * (n - 1)) / double(n));
    const int m = (S - n * l - g * (n - 1)) / 2;
    const int o = n - k - 1;
    int a = 0, e = 0;
    // LBunten and LBrechts count from the far end through o. For LBoben with T = 1 and the numbers
    // above, k = 0 spans 1 to 15 and k = 1 spans 17 to 31, each end excluded.
    switch (fOrientation) {
    case LBoben: a = T + m + k * (l + g); e = T + m + k * g + (k + 1) * l; break;
    case LBunten: a = T + m + o * (l + g); e = T + m + o * g + (n - k) * l; break;
    case LBrechts: a = L + m + o * (l + g); e = L + m + o * g + (n - k) * l; break;
    case LBlinks: a = L + m + k * (l + g); e = L + m + k * g + (k + 1) * l; break;
    }
    int q1, q2;
    if (fTyp != Rund) {
        q1 = senkrecht ? L : T;
        q2 = senkrecht ? R : B;
    } else {
        // A round LED gets a square cell of side l, centred across the bar; with a width of 16 and
        // l = 14 it runs from 1 to 15.
        const int quer = senkrecht ? width() : height();
        q1 = (quer - l) / 2;
        q2 = (quer + l) / 2;
    }
    // Right and bottom are the first points outside.
    return senkrecht ? QRect(QPoint(q1, a), QPoint(q2 - 1, e - 1)) : QRect(QPoint(a, q1), QPoint(e - 1, q2 - 1));
}

void TLEDBAR::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setPen(QColor::fromRgb(ledbarSilber));
    const QFont schrift;
    for (int k = 0; k < fLEDAnzahl; ++k) {
        const TLedZustand& z = LED[size_t(k + 1)];
        Canvas.setBrush(QColor::fromRgb(z.an ? z.farbe : ledbarGrau));
        const QRect r = GetLEDRect(k);
        // QRect has inclusive right and bottom edges while TRect takes the first point outside,
        // hence the + 1.
        DrawLEDShape(Canvas, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, fTyp, schrift, 0, QString());
    }
    Canvas.restore();
}

// Field order and widths must match ReadFromStream. The gap stands last because the reader expects
// it only from version 40 on.
void TLEDBAR::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    for (QRgb c : {Farbe1, Farbe2, Farbe3, GrundFarbe})
        RohInt32Schreiben(w, ColorToStored(c));
    RohInt16Schreiben(w, Grenze1);
    RohInt16Schreiben(w, Grenze2);
    RohInt16Schreiben(w, Grenze3);
    RohByteSchreiben(w, fTyp);
    RohInt16Schreiben(w, fLEDAnzahl);
    RohByteSchreiben(w, fModus);
    RohByteSchreiben(w, fPeakHold ? 1 : 0);
    RohInt16Schreiben(w, fAttack);
    RohInt16Schreiben(w, fDecay);
    RohByteSchreiben(w, fOrientation);
    RohInt16Schreiben(w, 0);
    RohDoubleSchreiben(w, fVon);
    RohDoubleSchreiben(w, fBis);
    RohInt16Schreiben(w, fLEDAbstand);
}

// Collects the fields in locals and checks shape, mode and orientation before assigning, so a bad
// value throws with this class's own fields unchanged; the base part has been read by then.
void TLEDBAR::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    QRgb farben[4];
    for (QRgb& c : farben)
        c = ColorFromStored(RohInt32Lesen(r));
    const int16_t g1 = RohInt16Lesen(r), g2 = RohInt16Lesen(r), g3 = RohInt16Lesen(r);
    uint8_t typ = RohByteLesen(r);
    const int16_t anzahl = RohInt16Lesen(r);
    const uint8_t modus = RohByteLesen(r);
    const uint8_t peak = RohByteLesen(r);
    const int16_t attack = RohInt16Lesen(r);
    const int16_t decay = RohInt16Lesen(r);
    const uint8_t orientierung = RohByteLesen(r);
    // Skips the slot that WriteToStream fills with 0; without this read the range would be taken
    // from the wrong bytes.
    RohInt16Lesen(r);
    const double von = RohDoubleLesen(r);
    const double bis = RohDoubleLesen(r);
    const auto falsch = [](const char* was, int wert) {
        return EReadError(QStringLiteral("%1: %2 %3 ungültig").arg(ledbarKlasse(), QLatin1String(was)).arg(wert));
    };
    if (typ > Dreieck_Rechts)
        throw falsch("Form", typ);
    if (modus > Punkt)
        throw falsch("Modus", modus);
    if (orientierung > LBlinks)
        throw falsch("Orientierung", orientierung);
    int16_t abstand;
    if (Version >= 40) {
        abstand = RohInt16Lesen(r);
    } else {
        // Older streams carry no gap: round LEDs get 2, others 0, and shape number 2 is turned
        // into Eckig.
        abstand = typ == Rund ? 2 : 0;
        if (typ == 2)
            typ = Eckig;
    }
    Farbe1 = farben[0];
    Farbe2 = farben[1];
    Farbe3 = farben[2];
    GrundFarbe = farben[3];
    Grenze1 = g1;
    Grenze2 = g2;
    Grenze3 = g3;
    fTyp = TLEDTyp(typ);
    fModus = TModus(modus);
    // Set directly rather than through Drehen, so the bounds are not swapped on loading.
    fOrientation = TOrientation(orientierung);
    fVon = von;
    fBis = bis;
    fLEDAbstand = abstand;
    setPeakHold(peak != 0);
    setAttack(attack);
    setDecay(decay);
    // Comes after the colours and limits because it computes the zones from them; it also clamps
    // the count from the stream.
    setLEDAnzahl(anzahl);
}

void BalkenTimerSetzen(QTimer& t, int ms)
{
    // An interval of 0 means the timer does not run (a Qt timer of 0 would fire all the time).
    t.setInterval(ms);
    if (ms > 0)
        t.start();
    else
        t.stop();
}

// The dialog rows point at the copies in this object, so it must stay alive until the dialog
// closes, and the referenced variables until Uebernehmen. Four colours alternate with the three
// limits between them.
TBalkenZonenZeilen::TBalkenZonenZeilen(TPropSheet& S, QRgb& Grund, QRgb& F1, QRgb& F2, QRgb& F3, int16_t& G1,
                                       int16_t& G2, int16_t& G3)
    : fFarbZiel{&Grund, &F1, &F2, &F3}, fGrenzZiel{&G1, &G2, &G3}, fFarbe{Grund, F1, F2, F3}, fGrenze{G1, G2, G3}
{
    const auto t = [](const char* x) { return Translate(QString::fromUtf8(x)); };
    S.AddCaptionProp(t("Farbe"));
    for (int i = 0; i < 4; ++i) {
        S.AddColorProp(t("Farbe") + QStringLiteral(" %1").arg(i + 1), &fFarbe[i]);
        if (i < 3)
            S.AddSpinProp(t("Grenze") + QStringLiteral(" %1 [%]").arg(i + 1), &fGrenze[i], 1, 100, 64);
    }
}

// Writes the edited copies back; until then the targets keep their old values.
void TBalkenZonenZeilen::Uebernehmen()
{
    for (int i = 0; i < 3; ++i)
        *fGrenzZiel[i] = int16_t(fGrenze[i]);
    for (int i = 0; i < 4; ++i)
        *fFarbZiel[i] = fFarbe[i];
}

int32_t TLEDBAR::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18020;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    QString von = RealToStr(fVon), bis = RealToStr(fBis);
    s.AddRangeProp(Translate(QStringLiteral("Bereich")), &von, &bis, 20);
    const auto t = [](const char* x) { return Translate(QString::fromUtf8(x)); };
    int32_t orientierung = fOrientation;
    s.AddComboProp(t("Orientierung"), &orientierung, {t("Auf"), t("Ab"), t("Rechts"), t("Links")}, 120);
    int32_t modus = fModus;
    s.AddComboProp(t("Modus"), &modus, {t("Balken"), t("Punkt")}, 120);
    int32_t attack = fAttack, decay = fDecay;
    s.AddSpinProp(t("Anstiegszeit"), &attack, 0, 10, 64);
    s.AddSpinProp(t("Abfallzeit"), &decay, 0, 10, 64);
    bool peak = fPeakHold;
    s.AddCheckProp(QStringLiteral("Peak hold"), &peak);
    s.AddCaptionProp(QStringLiteral("LEDs"));
    int32_t anzahl = fLEDAnzahl, abstand = fLEDAbstand;
    s.AddSpinProp(t("Anzahl") + QStringLiteral(" [LEDs]"), &anzahl, 3, 50, 64);
    s.AddSpinProp(t("Abstand"), &abstand, 0, 50, 64);
    int32_t form = fTyp;
    s.AddComboProp(t("Form"), &form,
                   {t("Kreis"), t("Rechteck"), t("Dreieck") + u' ' + t("Auf"), t("Dreieck") + u' ' + t("Ab"),
                    t("Dreieck") + u' ' + t("Links"), t("Dreieck") + u' ' + t("Rechts")},
                   120);
    TBalkenZonenZeilen zonen(s, GrundFarbe, Farbe1, Farbe2, Farbe3, Grenze1, Grenze2, Grenze3);
    s.AddCaptionProp(t("Optionen"));
    QString hinweis = Hint();
    s.AddEditProp(t("Hinweistext"), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(t("Zur Laufzeit einstellbar"), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    SetHint(hinweis);
    // Has to run before setLEDAnzahl, which derives the LED colours from the new limits.
    zonen.Uebernehmen();
    setAttack(attack);
    setDecay(decay);
    setModus(TModus(std::clamp(modus, 0, 1)));
    fPeakHold = peak;
    fTyp = TLEDTyp(std::clamp(form, 0, int(Dreieck_Rechts)));
    const auto neu = TOrientation(std::clamp(orientierung, 0, 3));
    // Needs the old orientation for its comparison, so fOrientation is assigned afterwards.
    Drehen(fOrientation, neu);
    fOrientation = neu;
    setLEDAnzahl(anzahl);
    fLEDAbstand = int16_t(abstand);
    const double v = double(StrToReal(von)), b = double(StrToReal(bis));
    // Accepts a range only if its end lies above its start by more than 0.0001; for 5 to 5 or 10
    // to 0 the previous range stays.
    if (b - v > 1e-4) {
        fVon = v;
        fBis = b;
    }
    // A new range or LED count moves WertLED, so the stored value is mapped again.
    wertZeigen();
    update();
    return ergebnis;
}
