/*
 * Turns a value into a segmented bar or dot whose lit end moves towards a target. SetWert keeps
 * the value and asks for a frame; BildAuffrischen then leads through wertZeigen to setProzent,
 * which sets the target WertAusschlag. The shown end, AktAusschlag, jumps there or is moved by
 * DoAttack and DoDecay, and SetLeuchtbalken invalidates the difference to AltAusschlag for Paint.
 * These ends are pixel coordinates, so a change of size, orientation or range must be followed by
 * wertZeigen.
 */
#include "panel/elements/leuchtbalken.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/elements/ledbar.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QRgb lbSilber = qRgb(0xC0, 0xC0, 0xC0);
const QRgb lbGrau = qRgb(0x80, 0x80, 0x80);

QString lbKlasse() { return QStringLiteral("TLeuchtbalken"); }

// Lengths of 160 to 163 give 161, and 164 gives 165; a length already on the raster stays
// unchanged.
int lbRaster(int n) { return (n / 4) * 4 + 1; }

} // namespace

TLeuchtbalken::TLeuchtbalken(QWidget* AOwner)
    : TFP_Element(AOwner), Farbe1(qRgb(0xFF, 0xFF, 0)), Farbe2(qRgb(0xFF, 0x80, 0)), Farbe3(qRgb(0xFF, 0, 0)),
      GrundFarbe(qRgb(0x80, 0xFF, 0))
{
    SetKlassenName(QStringLiteral("TLeuchtbalken"));
    HintergrundWieFrontplatte = true;
    connect(&DecayTimer, &QTimer::timeout, this, &TLeuchtbalken::DoDecay);
    connect(&AttackTimer, &QTimer::timeout, this, &TLeuchtbalken::DoAttack);
    BalkenTimerSetzen(DecayTimer, fDecay);
    BalkenTimerSetzen(AttackTimer, fAttack);
    SetHint(SprachText("Leuchtbalken", "Luminous row", "Rampe lumineuse"));
    TFP_Element::SetBounds(x(), y(), 16, 160);
    wertZeigen();
}

// Only the length along the bar is rounded. The target is worked out again because the same
// percentage lies at another pixel once the length changes.
void TLeuchtbalken::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (BalkenSenkrecht(fOrientation))
        AHeight = lbRaster(AHeight);
    else
        AWidth = lbRaster(AWidth);
    TFP_Element::SetBounds(ALeft, ATop, AWidth, AHeight);
    wertZeigen();
    update();
}

// For LBoben and LBlinks 100 % lies at the small coordinate, so the share is reversed; the
// fraction is cut off. With height 161, Rand 2 and LBoben, 25 % gives 155 * 0.75 = 116.25 and so 2
// + 116 + 1 = 119, while 100 % gives 3.
int TLeuchtbalken::position(int32_t p) const
{
    const int R = Rand();
    const int laenge = BalkenSenkrecht(fOrientation) ? height() : width();
    const double a = (fOrientation == LBoben || fOrientation == LBlinks) ? (100 - p) / 100.0 : p / 100.0;
    return R + int((laenge - 2 * R - 2) * a) + 1;
}

// Compares coordinates, so a rise means a smaller number for LBoben and LBlinks. An equal target
// counts as not rising; callers test for equality first.
bool TLeuchtbalken::steigend(int Ziel) const
{
    return (fOrientation == LBoben || fOrientation == LBlinks) ? Ziel < AktAusschlag : Ziel > AktAusschlag;
}

void TLeuchtbalken::SetWert(long double W)
{
    fWert = W;
    BildAnfordern();
}

void TLeuchtbalken::BildAuffrischen() { wertZeigen(); }

void TLeuchtbalken::wertZeigen() { setProzent(BalkenProzent(fWert, fVon, fBis)); }

void TLeuchtbalken::setProzent(int32_t p)
{
    fProzent = int16_t(std::clamp(p, 0, 100));
    WertAusschlag = int16_t(position(fProzent));
    if (WertAusschlag == AktAusschlag) {
        SetLeuchtbalken(AktAusschlag); // the zone colours may have changed
        return;
    }
    // An interval of 0 stops the timer of that direction, so no tick would move the end and it has
    // to jump here. With the default attack 0 and decay 50, a rise shows at once and a fall is
    // left to DoDecay.
    const bool hoch = steigend(WertAusschlag);
    if ((hoch && fAttack == 0) || (!hoch && fDecay == 0)) {
        AktAusschlag = WertAusschlag;
        SetLeuchtbalken(AktAusschlag);
    }
}

void TLeuchtbalken::setAttack(int32_t ms)
{
    fAttack = int16_t(std::clamp(ms, 0, 32767));
    BalkenTimerSetzen(AttackTimer, fAttack);
}

void TLeuchtbalken::setDecay(int32_t ms)
{
    fDecay = int16_t(std::clamp(ms, 0, 32767));
    BalkenTimerSetzen(DecayTimer, fDecay);
}

void TLeuchtbalken::setModus(TModus m)
{
    fModus = m;
    setProzent(fProzent);
    update();
}

void TLeuchtbalken::setOrientation(TOrientation o)
{
    if (o == fOrientation)
        return;
    fOrientation = o;
    wertZeigen();
    update();
}

// Moves the end by a tenth of the remaining distance, at least one pixel, so it slows down without
// overshooting: from 100 pixels away the steps are 10, 9, 8. Both timers may run together;
// steigend lets only one handler move the end. SetLeuchtbalken is called even without a move, so a
// new zone colour still shows.
void TLeuchtbalken::DoAttack()
{
    const int schritt = std::max(1, std::abs((AktAusschlag - WertAusschlag) / 10));
    if (WertAusschlag != AktAusschlag && steigend(WertAusschlag))
        AktAusschlag = int16_t(AktAusschlag + (WertAusschlag > AktAusschlag ? schritt : -schritt));
    SetLeuchtbalken(AktAusschlag);
}

void TLeuchtbalken::DoDecay()
{
    const int schritt = std::max(1, std::abs((AktAusschlag - WertAusschlag) / 10));
    if (WertAusschlag != AktAusschlag && !steigend(WertAusschlag))
        AktAusschlag = int16_t(AktAusschlag + (WertAusschlag > AktAusschlag ? schritt : -schritt));
    SetLeuchtbalken(AktAusschlag);
}

// A limit itself still belongs to the zone below: with 40, 60 and 80, 40 % keeps GrundFarbe and 41
// % gives Farbe1. The target percentage decides, so the colour can change before the end arrives.
QRgb TLeuchtbalken::zonenFarbe() const
{
    QRgb c = GrundFarbe;
    if (fProzent > Grenze1)
        c = Farbe1;
    if (fProzent > Grenze2)
        c = Farbe2;
    if (fProzent > Grenze3)
        c = Farbe3;
    return c;
}

// The ends may come in either order, and both are included in the rectangle.
QRect TLeuchtbalken::spanne(int a, int b) const
{
    const int R = Rand();
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (BalkenSenkrecht(fOrientation))
        return QRect(QPoint(R + 1, lo), QPoint(width() - R - 2, hi));
    return QRect(QPoint(lo, R + 1), QPoint(hi, height() - R - 2));
}

void TLeuchtbalken::SetLeuchtbalken(int L)
{
    const QRgb zone = zonenFarbe();
    if (L == AltAusschlag && zone == fGemaltZone)
        return;
    // A zone change can recolour pixels far from the end, so the full length is invalidated.
    if (zone != fGemaltZone) {
        update(spanne(position(0), position(100)));
    } else if (fModus == Balken) {
        update(spanne(AltAusschlag, L));
    } else {
        // These are the four pixels Paint fills for a dot, once at the old place and once at the
        // new one.
        update(spanne(AltAusschlag - 2, AltAusschlag + 1));
        update(spanne(L - 2, L + 1));
    }
    fGemaltZone = zone;
    AltAusschlag = int16_t(L);
}

void TLeuchtbalken::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    const int R = Rand();
    const bool senkrecht = BalkenSenkrecht(fOrientation);
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.fillRect(QRect(QPoint(R + 1, R + 1), QPoint(width() - R - 2, height() - R - 2)), QColor::fromRgb(lbGrau));
    const auto fuellen = [&](int a, int b, QRgb c) { Canvas.fillRect(spanne(a, b), QColor::fromRgb(c)); };
    const int L = AktAusschlag;
    const auto P = [this](int p) { return position(p); };
    if (fModus == Balken) {
        // The zones follow the target percentage; the lit length is the moving end.
        const int g[3] = {Grenze1, Grenze2, Grenze3};
        const QRgb f[4] = {GrundFarbe, Farbe1, Farbe2, Farbe3};
        int zone = 0;
        while (zone < 3 && fProzent > g[zone])
            ++zone;
        int anfang = P(0);
        // Each zone passed is filled up to its limit: at 70 % with limits 40, 60 and 80,
        // GrundFarbe runs to 40, Farbe1 to 60 and Farbe2 on to L.
        for (int z = 0; z < zone; ++z) {
            fuellen(anfang, P(g[z]), f[z]);
            anfang = P(g[z]);
        }
        fuellen(anfang, L, f[zone]);
        // The unlit part: from full scale to the end, the end itself lit.
        const bool vorn = fOrientation == LBoben || fOrientation == LBlinks;
        // Needed while the end lags behind: with the target at 90 % and the end at 10 %, the zone
        // fills already reach the 80 % mark, and this grey covers them again beyond L.
        if (vorn ? L > P(100) : L < P(100))
            fuellen(P(100), vorn ? L - 1 : L + 1, lbGrau);
    } else {
        fuellen(L - 2, L + 1, zonenFarbe());
    }
    // Drawn last, so the lines cut the fill into segments of three visible pixels.
    Canvas.setPen(QColor::fromRgb(lbSilber));
    if (senkrecht) {
        for (int k = 0; k <= (height() - 2 * R - 2) / 4; ++k)
            Canvas.drawLine(R + 1, R + 1 + 4 * k, width() - R - 2, R + 1 + 4 * k);
    } else {
        for (int k = 0; k <= (width() - 2 * R - 2) / 4; ++k)
            Canvas.drawLine(R + 1 + 4 * k, R + 1, R + 1 + 4 * k, height() - R - 2);
    }
    Canvas.restore();
    AltAusschlag = int16_t(L);
}

// Order and field widths must match ReadFromStream exactly; the current value is not stored.
void TLeuchtbalken::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    w.WriteInteger(int32_t(width()));
    w.WriteInteger(int32_t(height()));
    for (QRgb c : {Farbe1, Farbe2, Farbe3, GrundFarbe})
        RohInt32Schreiben(w, ColorToStored(c));
    RohInt16Schreiben(w, Grenze1);
    RohInt16Schreiben(w, Grenze2);
    RohInt16Schreiben(w, Grenze3);
    RohByteSchreiben(w, fModus);
    RohInt16Schreiben(w, fAttack);
    RohInt16Schreiben(w, fDecay);
    RohByteSchreiben(w, fOrientation);
    RohDoubleSchreiben(w, fVon);
    RohDoubleSchreiben(w, fBis);
}

void TLeuchtbalken::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int32_t breite = r.ReadInteger();
    const int32_t hoehe = r.ReadInteger();
    if (breite < 0 || hoehe < 0)
        throw EReadError(QStringLiteral("%1: ungültige Größe (%2 x %3)").arg(lbKlasse()).arg(breite).arg(hoehe));
    QRgb farben[4];
    for (QRgb& c : farben)
        c = ColorFromStored(RohInt32Lesen(r));
    const int16_t g1 = RohInt16Lesen(r), g2 = RohInt16Lesen(r), g3 = RohInt16Lesen(r);
    const uint8_t modus = RohByteLesen(r);
    const int16_t attack = RohInt16Lesen(r);
    const int16_t decay = RohInt16Lesen(r);
    const uint8_t orientierung = RohByteLesen(r);
    const double von = RohDoubleLesen(r);
    const double bis = RohDoubleLesen(r);
    // Everything is read into locals and checked before the first assignment, so an invalid mode
    // or orientation leaves the members of this class as they were.
    if (modus > Punkt)
        throw EReadError(QStringLiteral("%1: Modus %2 ungültig").arg(lbKlasse()).arg(modus));
    if (orientierung > LBlinks)
        throw EReadError(QStringLiteral("%1: Orientierung %2 ungültig").arg(lbKlasse()).arg(orientierung));
    Farbe1 = farben[0];
    Farbe2 = farben[1];
    Farbe3 = farben[2];
    GrundFarbe = farben[3];
    Grenze1 = g1;
    Grenze2 = g2;
    Grenze3 = g3;
    fModus = TModus(modus);
    fOrientation = TOrientation(orientierung);
    fVon = von;
    fBis = bis;
    setAttack(attack);
    setDecay(decay);
    // A stored size that is not on the segment raster is kept as stored.
    TFP_Element::SetBounds(x(), y(), ElementGroesse(breite), ElementGroesse(hoehe));
    wertZeigen();
    update();
}

int32_t TLeuchtbalken::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18025;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    const auto t = [](const char* x) { return Translate(QString::fromUtf8(x)); };
    QString von = RealToStr(fVon), bis = RealToStr(fBis);
    s.AddRangeProp(t("Bereich"), &von, &bis, 20);
    int32_t orientierung = fOrientation;
    s.AddComboProp(t("Orientierung"), &orientierung, {t("Auf"), t("Ab"), t("Rechts"), t("Links")}, 120);
    int32_t modus = fModus;
    s.AddComboProp(t("Modus"), &modus, {t("Balken"), t("Punkt")}, 120);
    int32_t attack = fAttack, decay = fDecay;
    s.AddSpinProp(t("Anstiegszeit"), &attack, 0, 10, 64);
    s.AddSpinProp(t("Abfallzeit"), &decay, 0, 10, 64);
    TBalkenZonenZeilen zonen(s, GrundFarbe, Farbe1, Farbe2, Farbe3, Grenze1, Grenze2, Grenze3);
    s.AddCaptionProp(t("Optionen"));
    QString hinweis = Hint();
    s.AddEditProp(t("Hinweistext"), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(t("Zur Laufzeit einstellbar"), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    SetHint(hinweis);
    zonen.Uebernehmen();
    setAttack(attack);
    setDecay(decay);
    fModus = TModus(std::clamp(modus, 0, 1));
    const auto neu = TOrientation(std::clamp(orientierung, 0, 3));
    // Only a turn between vertical and horizontal swaps the sides: 16 x 161 becomes 161 x 16,
    // while a change from up to down keeps the size.
    if (BalkenSenkrecht(neu) != BalkenSenkrecht(fOrientation)) {
        const int w = width(), h = height();
        fOrientation = neu;
        TFP_Element::SetBounds(x(), y(), h, w);
    }
    fOrientation = neu;
    const double v = double(StrToReal(von)), b = double(StrToReal(bis));
    // An empty, reversed or nearly empty range is ignored and the old one stays.
    if (b > v && b - v > 1e-4) {
        fVon = v;
        fBis = b;
    }
    wertZeigen();
    update();
    return ergebnis;
}
