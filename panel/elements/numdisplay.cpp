/*
 * Turns a value into a row of characters and limits the repainting to what changed since the last
 * row. A setter keeps its input and asks for a frame through BildAnfordern, or calls DoDisplay at
 * once. DoDisplay formats into DisplayString, compares it with altNumbers and altEinheit and
 * invalidates rectangles; Paint later draws from DisplayString. Both walk the same x positions
 * built from zw and zwp, so a layout change in one has to be made in the other, and SetzeGroesse
 * must run after a change of font or number options. Text displays share this path, but Paint then
 * takes fUserString.
 */
#include "panel/elements/numdisplay.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "core/gradient.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"
#include "panel/zeichenbilder.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Forces the next update to draw the unit again.
const QString numNieEinheit = QStringLiteral("§§§§§§§");

// Ties go to the even number in the default rounding mode: 16.5 gives 16 and 19.5 gives 20.
int numRunde(double x) { return int(std::nearbyint(x)); }

// Dialog order (left, centre, right) and record order (left, right, centre) of the alignment.
int numAusrichtungZuZeile(TAusrichtung a) { return a == taLinks ? 0 : a == taMitte ? 1 : 2; }
// Row 1 is the centre while record number 1 is right, so the index cannot simply be cast. Rows
// other than 1 and 2 become left.
TAusrichtung numZeileZuAusrichtung(int i) { return i == 1 ? taMitte : i == 2 ? taRechts : taLinks; }

} // namespace

TNumDisplay::TNumDisplay(QWidget* AOwner) : TFP_Element(AOwner), SchriftFarbe(qRgb(0, 0, 0))
{
    // A virtual call in a constructor does not reach a derived class, so this sets the base name
    // and the derived constructors set theirs again.
    SetKlassenName(klasse());
    AnzeigeFormat.Options = TFormatOption::Float;
    AnzeigeFormat.VK = 6;
    AnzeigeFormat.NK = 2;
    fHintergrundfarbe = qRgb(0xC0, 0xC0, 0xC0);
    BevelOuter = bvLowered;
    BevelWidth = 2;
    Schrift = SchriftMitHoehe(QStringLiteral("Arial"), -20);
    Schrift.setBold(true);
    SetHint(SprachText("Anzeige", "Display", "Afficheur"));
    TFP_Element::SetBounds(x(), y(), 160, 32);
    SetzeGroesse();
    setUserText(QString());
    setValue(0);
}

// QRect takes both corners as inclusive. With a Rand() of 3 and a size of 160 x 32 they are (3, 3)
// and (155, 27), the same area DoDisplay invalidates.
QRect TNumDisplay::InnenRect() const
{
    const int r = Rand();
    return QRect(QPoint(r, r), QPoint(width() - r - 2, height() - r - 2));
}

void TNumDisplay::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TFP_Element::SetBounds(ALeft, ATop, AWidth, AHeight);
    SetzeGroesse();
}

void TNumDisplay::SetzeGroesse()
{
    const QFontMetrics fm(Schrift);
    int breite = 0;
    // The widest digit plus a tenth, cut to whole pixels, is the cell: 11 pixels give 12. One
    // width for all digits keeps the others in place when one changes.
    for (char16_t c = u'0'; c <= u'9'; ++c)
        breite = std::max(breite, int(1.1 * fm.horizontalAdvance(QChar(c))));
    // Letters get no extra tenth, so they widen the cell only when one is wider than the padded
    // digit.
    if (AnzeigeFormat.Options.contains(TFormatOption::Hexadecimal))
        for (char16_t c = u'A'; c <= u'F'; ++c)
            breite = std::max(breite, fm.horizontalAdvance(QChar(c)));
    zw = breite;
    zwp = fm.horizontalAdvance(QLatin1Char('+'));
}

// The cleared altNumbers differs in length from the next formatted value, which makes DoDisplay
// invalidate the whole inner area instead of single cells. This is also how a new text gets
// painted, although DoDisplay never looks at fUserString.
void TNumDisplay::allesNeu()
{
    altEinheit = numNieEinheit;
    altNumbers.clear();
    BildAnfordern();
}

void TNumDisplay::setUserText(const QString& Text)
{
    fUserString = Text;
    allesNeu();
}

void TNumDisplay::setValue(double v)
{
    fValue = v;
    BildAnfordern();
}

void TNumDisplay::setPower(bool B)
{
    if (B == fEingeschaltet)
        return;
    fEingeschaltet = B;
    allesNeu();
}

void TNumDisplay::setVorkomma(int32_t n)
{
    fVorkomma = int16_t(std::min(n, int32_t(MaxStellen)));
    SetzeGroesse();
}

void TNumDisplay::setNachkomma(int32_t n)
{
    fNachkomma = int16_t(std::min(n, int32_t(MaxStellen)));
    SetzeGroesse();
}

void TNumDisplay::setFormat(TFormatOptions o)
{
    AnzeigeFormat.Options = o;
    // Hexadecimal digits may change the cell width and so move every character; hence the full
    // update and not just the changed cells.
    SetzeGroesse();
    update();
    DoDisplay();
}

void TNumDisplay::setEinheit(const QString& s)
{
    // The record stores the unit as a short string of at most 255 characters.
    fEinheit = s.left(255);
    SetzeGroesse();
    DoDisplay();
}

void TNumDisplay::setSchriftFarbe(QRgb C)
{
    if (C == SchriftFarbe)
        return;
    SchriftFarbe = C;
    allesNeu();
}

void TNumDisplay::SetTransparent(bool B)
{
    fBisteTransparent = B;
    // Only the background depends on this, so the formatted characters stay valid.
    update();
}

void TNumDisplay::SetHintergrundfarbe(QRgb C)
{
    if (C == fHintergrundfarbe)
        return;
    fHintergrundfarbe = C;
    update();
}

// The steps run upwards and each one that fits overwrites the one before, so their order matters.
// For 0.0047 the steps n, µ and m fit and the last leaves 4.7 with m; -2500 becomes -2.5 with k,
// as the size is judged without the sign. A value that is not a number fits no step and stays so,
// with the prefix p.
void TNumDisplay::AutoRangeWert()
{
    const double v = fValue, a = std::fabs(v);
    ar_Value = v / 1e-12;
    QChar vorsatz = u'p';
    if (a >= 1e-9) {
        ar_Value = v / 1e-9;
        vorsatz = u'n';
    }
    if (a >= 1e-6) {
        ar_Value = v / 1e-6;
        vorsatz = QChar(0xB5);
    }
    if (a >= 1e-3) {
        ar_Value = v / 1e-3;
        vorsatz = u'm';
    }
    if (a >= 1) {
        ar_Value = v;
        vorsatz = QChar();
    }
    if (a >= 1000) {
        ar_Value = v / 1000;
        vorsatz = u'k';
    }
    if (a >= 1e6) {
        ar_Value = v / 1e6;
        vorsatz = u'M';
    }
    if (a >= 1e9) {
        ar_Value = v / 1e9;
        vorsatz = u'G';
    }
    // Must come last: it replaces the p set at the start, so that zero and tiny remains show a
    // plain 0 without a prefix.
    if (a <= 1e-12) {
        ar_Value = 0;
        vorsatz = QChar();
    }
    // Only a changed prefix makes a new text.
    const bool gleich = vorsatz.isNull() ? ar_Einheit == fEinheit
                                         : ar_Einheit.size() == fEinheit.size() + 1 && ar_Einheit[0] == vorsatz &&
                                               QStringView(ar_Einheit).mid(1) == fEinheit;
    // The comparison above works in place, so a frame with the same prefix and unit builds no
    // string. Its length test comes first and keeps the access to character 0 off an empty
    // ar_Einheit.
    if (!gleich)
        ar_Einheit = vorsatz.isNull() ? fEinheit : vorsatz + fEinheit;
}

void TNumDisplay::BildAuffrischen() { DoDisplay(); }

// Needs current zw and zwp. It only invalidates, and leaves DisplayString for Paint and altNumbers
// for the next comparison.
void TNumDisplay::DoDisplay()
{
    const int rd = Rand();
    const QRect R(QPoint(rd, rd), QPoint(width() - rd - 2, height() - rd - 2));
    if (AutoRange) {
        AutoRangeWert();
        DisplayString = AnzeigeFormat.Formatiere(ar_Value);
    } else {
        DisplayString = AnzeigeFormat.Formatiere(fValue);
    }
    // Starts three quarters of a cell left of the frame's inner edge, so the first step of zw puts
    // the first character a quarter cell inside. With rd 4 and zw 12, x goes from -5 to 7.
    int x = rd + (-3 * zw) / 4;
    // Equal lengths are also what makes altNumbers[i] valid in the loop below.
    if (DisplayString.size() != altNumbers.size()) {
        update(R);
    } else {
        // A changed character invalidates one and a half cells to each side of x, so its
        // neighbours are repainted too.
        const int halb = numRunde(1.5 * zw);
        for (qsizetype i = 0; i < DisplayString.size(); ++i) {
            const QChar c = DisplayString[i];
            x += zw;
            // The plus sign is moved right by the difference of the widths to stand close to the
            // next character. The shift is taken back afterwards, so the following cells keep
            // their places.
            if (c == u'+')
                x += zw - zwp;
            if (c != altNumbers[i])
                update(QRect(QPoint(x - halb, R.top()), QPoint(x + halb - 1, R.bottom())));
            if (c == u'+')
                x += zwp - zw;
        }
    }
    // After a change of length x has not passed over the characters and the unit's rectangle
    // starts further left, which does no harm because all of R is already invalid.
    x += 2 * zw;
    const QString& einheit = AutoRange ? ar_Einheit : fEinheit;
    if (einheit != altEinheit) {
        update(QRect(QPoint(x, R.top()), QPoint(R.right(), R.bottom())));
        altEinheit = einheit;
    }
    altNumbers = DisplayString;
}

void TNumDisplay::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    const int rd = Rand();
    const QRect innen(QPoint(rd, rd), QPoint(width() - rd - 1, height() - rd - 1));
    if (!GetTransparent() && !HintergrundWieFrontplatte) {
        const QColor grund = QColor::fromRgb(fHintergrundfarbe);
        GradientFillRect(Canvas, TRect{rd, rd, width() - rd, height() - rd}, grund, ScaleColor(grund, 0.92), true, true);
    }
    // Switched off, the display still shows its frame and background. Leaving before save() keeps
    // save and restore paired.
    if (!fEingeschaltet)
        return;
    Canvas.save();
    Canvas.setClipRect(innen, Qt::IntersectClip);
    Canvas.setFont(Schrift);
    Canvas.setPen(QColor::fromRgb(SchriftFarbe));
    const QFontMetrics fm(Schrift);
    // drawText expects the baseline, hence the ascent. At a height of 32 the text's top lies 1
    // pixel below the frame: 32 / 10 - 2.
    const int y = rd + height() / 10 - 2 + fm.ascent();
    const bool unformatiert = AnzeigeFormat.Options.contains(TFormatOption::Unformatted);
    // The Unformatted option sends a numeric display down the text path as well, with fUserString
    // passed through the format; a text display without it shows the string as it is.
    if (NurText || unformatiert) {
        const QString text = unformatiert ? AnzeigeFormat.FormatiereString(fUserString) : fUserString;
        const int breite = fm.horizontalAdvance(text);
        const int i = fm.horizontalAdvance(QLatin1Char('I'));
        int x = width() / 2 - breite / 2;
        if (Ausrichtung == taLinks)
            x = i + rd;
        else if (Ausrichtung == taRechts)
            x = width() - rd - breite - i;
        Canvas.drawText(x, y, text);
    } else {
        int x = rd + (-3 * zw) / 4;
        for (const QChar c : DisplayString) {
            x += zw;
            if (c == u'+') {
                x += zw - zwp;
                ZeichenMalen(Canvas, x, y, c, Schrift, SchriftFarbe);
                x += zwp - zw;
            } else if (c == u',' || c == u'.') {
                // Separators sit a quarter cell further right but still use up a full cell, as
                // DoDisplay assumes.
                ZeichenMalen(Canvas, x + zw / 4, y, c, Schrift, SchriftFarbe);
            } else {
                ZeichenMalen(Canvas, x, y, c, Schrift, SchriftFarbe);
            }
        }
        x += 2 * zw;
        Canvas.drawText(x, y, AutoRange ? ar_Einheit : fEinheit);
    }
    Canvas.restore();
}

// ReadFromStream takes the fields in exactly this order and with these widths.
void TNumDisplay::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohShortStringSchreiben(w, Schrift.family(), 31);
    RohInt16Schreiben(w, int16_t(SchriftHoehe(Schrift)));
    // One bit per style: bold and underlined gives 1 + 4 = 5.
    RohByteSchreiben(w, uint8_t(Schrift.bold() | Schrift.italic() << 1 | Schrift.underline() << 2 |
                                Schrift.strikeOut() << 3));
    RohInt32Schreiben(w, ColorToStored(SchriftFarbe));
    RohInt32Schreiben(w, ColorToStored(fHintergrundfarbe));
    RohByteSchreiben(w, AutoRange ? 1 : 0);
    RohShortStringSchreiben(w, fEinheit, 255);
    RohByteSchreiben(w, AnzeigeFormat.Options.toByte());
    RohInt16Schreiben(w, fVorkomma);
    RohInt16Schreiben(w, fNachkomma);
    RohInt16Schreiben(w, int16_t(width()));
    RohInt16Schreiben(w, int16_t(height()));
    AnzeigeFormat.WriteToStream(w);
    w.WriteInteger(int32_t(Ausrichtung));
}

// Everything is read into locals and checked before the first own property changes, so a refused
// record leaves these as they were; the base class has taken its part by then.
void TNumDisplay::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const QString name = RohShortStringLesen(r, 31, klasse());
    const int16_t hoehe = RohInt16Lesen(r);
    const uint8_t stil = RohByteLesen(r);
    const int32_t farbe = RohInt32Lesen(r);
    const int32_t grund = RohInt32Lesen(r);
    const bool autoRange = RohByteLesen(r) != 0;
    const QString einheit = RohShortStringLesen(r, 255, klasse());
    const uint8_t optionen = RohByteLesen(r);
    const int16_t vk = RohInt16Lesen(r);
    const int16_t nk = RohInt16Lesen(r);
    const int breite = RohGroesseLesen(r, klasse());
    const int hoch = RohGroesseLesen(r, klasse());
    // Starts as a copy, so what an older record does not hold keeps its present setting.
    TFormat format = AnzeigeFormat;
    format.Options = TFormatOptions::fromByte(optionen);
    format.VK = std::max<int>(vk, 0);
    format.NK = std::max<int>(nk, 0);
    TAusrichtung ausrichtung = Ausrichtung;
    // Older records end with the size; their format comes from the option byte and the two digit
    // counts, and the alignment stays.
    if (Version >= 40) {
        format.ReadFromStream(r, Version);
        const int32_t a = r.ReadInteger();
        if (a < 0 || a > taMitte)
            throw EReadError(QStringLiteral("%1: Ausrichtung %2 ungültig").arg(klasse()).arg(a));
        ausrichtung = TAusrichtung(a);
    }
    QFont f = SchriftMitHoehe(name, hoehe);
    f.setBold(stil & 1);
    f.setItalic(stil & 2);
    f.setUnderline(stil & 4);
    f.setStrikeOut(stil & 8);
    Schrift = f;
    // A negative stored colour keeps the present one.
    if (farbe >= 0)
        SchriftFarbe = ColorFromStored(farbe);
    if (grund >= 0)
        SetHintergrundfarbe(ColorFromStored(grund));
    AutoRange = autoRange;
    AnzeigeFormat.assign(format);
    fVorkomma = vk;
    fNachkomma = nk;
    Ausrichtung = ausrichtung;
    SetzeGroesse();
    // Formats at once, so AutoRange and the format have to be in place before it.
    setEinheit(einheit);
    SetBounds(x(), y(), breite, hoch);
    update();
}

int32_t TNumDisplay::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    // The class is asked first because a TTDisplay has NurText set too.
    Default_Dlg->HelpContext = klasse() == QLatin1String("TTDisplay") ? 18042 : NurText ? 18035 : 18030;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    const auto t = [](const char* x) { return Translate(QString::fromUtf8(x)); };
    s.AddCaptionProp(t("Farbe"));
    // The rows get pointers to locals, which must live until ShowModal returns. Where a row is
    // left out, the local keeps the old value and writing it back changes nothing.
    QRgb text = SchriftFarbe, grund = fHintergrundfarbe;
    if (!BisteLEDDisplay)
        s.AddColorProp(t("Text"), &text);
    if (!HintergrundWieFrontplatte && !GetTransparent())
        s.AddColorProp(t("Hintergrund"), &grund);
    s.AddCaptionProp(t("Schriftart"));
    QFont schrift = Schrift;
    s.AddFontNameProp(t("Schriftart"), &schrift);
    s.AddFontStyleProp(t("Stil"), &schrift);
    int32_t zeile = numAusrichtungZuZeile(Ausrichtung);
    TFormat format = AnzeigeFormat;
    QString einheit = fEinheit;
    bool autoRange = AutoRange;
    if (NurText) {
        s.AddComboProp(t("Ausrichtung"), &zeile, {t("Links"), t("Mitte"), t("Rechts")}, 80);
    } else {
        s.AddCaptionProp(t("Anzeige"));
        s.AddFormatProp(t("Format"), &format);
        s.AddEditProp(t("Einheit"), &einheit, 10, 64);
        s.AddCheckProp(QStringLiteral("AutoRange"), &autoRange);
    }
    s.AddCaptionProp(t("Optionen"));
    QString hinweis = Hint();
    s.AddEditProp(t("Hinweistext"), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(t("Zur Laufzeit einstellbar"), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    SetHint(hinweis);
    SchriftFarbe = text;
    SetHintergrundfarbe(grund);
    Schrift = schrift;
    AutoRange = autoRange;
    AnzeigeFormat.assign(format);
    SetzeGroesse();
    // Makes the DoDisplay inside setEinheit treat all characters as new, since font and cell width
    // may have changed.
    altNumbers.clear();
    setEinheit(einheit);
    Ausrichtung = numZeileZuAusrichtung(zeile);
    update();
    return ergebnis;
}

// --- TLEDDisplay ---

TLEDDisplay::TLEDDisplay(QWidget* AOwner) : TNumDisplay(AOwner)
{
    SetKlassenName(klasse());
    BisteLEDDisplay = true;
}

void TLEDDisplay::WriteToStream(TWriter& w)
{
    TNumDisplay::WriteToStream(w);
    // Appended behind the base record and read back in the same order, whatever the version.
    for (int32_t v : {IntA, IntB, IntC, IntD})
        w.WriteInteger(v);
}

void TLEDDisplay::ReadFromStream(TReader& r, uint8_t Version)
{
    TNumDisplay::ReadFromStream(r, Version);
    IntA = r.ReadInteger();
    IntB = r.ReadInteger();
    IntC = r.ReadInteger();
    IntD = r.ReadInteger();
}

// --- TTDisplay ---

TTDisplay::TTDisplay(QWidget* AOwner) : TNumDisplay(AOwner)
{
    SetKlassenName(klasse());
    // From here on Paint shows fUserString and the dialog offers the alignment in place of format
    // and unit. The record is the base class's without additions.
    NurText = true;
    setUserText(Translate(QStringLiteral("Text")));
}
