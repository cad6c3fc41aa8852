/*
 * Implements the decoration of the front panel: a text label, a filled shape, a frame or line, and
 * a scale, each with its painting, record and dialog. RegisterDekorElemente enters their factories
 * and that of the logo, so that surfaces can create them by class name. Each record starts with
 * the base part, and reading has to follow the written order field by field. Painting lets the
 * base draw first and then stays inside the frame. The dialogs convert between list positions and
 * stored values, for shapes and alignment through the tables at the top.
 */
#include "panel/elements/beschriftung.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/elements/logo.h"
#include "panel/elements/rohfeld.h"
#include "panel/fpshared.h"
#include "panel/storedcolor.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>

namespace {

// Projects store these names, so renaming an entry would leave elements saved under the old name
// without a factory.
const TElementZeile dekorElemente[] = {
    {"TBeschriftung", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TBeschriftung>},
    {"TFlaeche", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TFlaeche>},
    {"TRahmen", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TRahmen>},
    {"TLogo", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TLogo>},
    {"TSkale", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TSkale>},
};

// The dialogs' list entries in their order and the record value each stands for.
constexpr std::array<TShapeType, 6> dekorFormListe = {stCircle, stEllipse, stRectangle, stRoundRect, stSquare, stRoundSquare};
// The order must match the texts that TRahmen::ShowDlg builds: frame, panel, then the lines left,
// right, top and bottom. Records keep the enumeration value, so this order does not affect stored
// files.
constexpr std::array<TBevelShape, 6> dekorBevelListe = {bsFrame, bsBox, bsLeftLine, bsRightLine, bsTopLine, bsBottomLine};
constexpr std::array<TBeschriftung::TAusrichtung, 3> dekorAusrichtungListe = {TBeschriftung::Links, TBeschriftung::Zentriert,
                                                                             TBeschriftung::Rechts};

// A value missing from the list gives its size N, one past the last entry; the dialogs test the
// range before they index back.
template <class T, size_t N> int32_t dekorListenIndex(const std::array<T, N>& Liste, T Wert)
{
    return int32_t(std::find(Liste.begin(), Liste.end(), Wert) - Liste.begin());
}

QStringList dekorUebersetzt(std::initializer_list<const char*> Texte)
{
    QStringList l;
    for (const char* t : Texte)
        l << Translate(QString::fromUtf8(t));
    return l;
}

void dekorDialogBeginnen(const char* Caption)
{
    Default_Dlg->Caption = Translate(QString::fromUtf8(Caption));
    Default_Dlg->HelpContext = 0;
}

// The width and height fields that close most records.
void dekorGroesseSchreiben(TWriter& w, const QWidget& e)
{
    RohInt16Schreiben(w, int16_t(e.width()));
    RohInt16Schreiben(w, int16_t(e.height()));
}

// The element's interior, inside its frame.
QRect dekorInnen(const TFP_Element& e)
{
    const int r = e.Rand();
    // QRect counts both corners as inside: a width of 60 with a frame of 2 gives columns 2 to 57.
    // An element too small for its frame gives an invalid rectangle, which the painters test for.
    return QRect(QPoint(r, r), QPoint(e.width() - r - 1, e.height() - r - 1));
}

// Only one line is drawn: the text up to its first line break.
QString dekorErsteZeile(const QString& Text)
{
    const auto ende = std::find_if(Text.begin(), Text.end(), [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); });
    return Text.left(ende - Text.begin());
}

uint8_t dekorStilBits(const QFont& f)
{
    // ReadFromStream takes the same bits apart: bold and underlined is 1 + 4 = 5.
    return uint8_t((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0));
}

} // namespace

void RegisterDekorElemente() { ElementKlassen().Register(dekorElemente); }

bool TDekorElement::GetWebPublished() const { return false; }

TBeschriftung::TBeschriftung(QWidget* AOwner)
    : TDekorElement(AOwner), TextString(QStringLiteral("Text")), Schrift(SchriftMitHoehe(QStringLiteral("Arial"), -12)),
      SchriftFarbe(qRgb(0, 0, 0))
{
    resize(60, 20);
    HintergrundWieFrontplatte = true;
    WebShowCaption = false;
}

// Gives the top left corner of the drawn line, not its baseline. For a label 60 wide with a frame
// of 2 and a text 24 wide, x is 2 at the left, 18 centred and 34 at the right. A text wider than
// the label gets a negative x when centred, and the clipping in Paint cuts both ends.
QPoint TBeschriftung::TextPosition() const
{
    const QFontMetrics fm(Schrift);
    const int breite = fm.horizontalAdvance(dekorErsteZeile(TextString));
    const int y = (height() - fm.height()) / 2;
    switch (Ausrichtung) {
    case Rechts: return QPoint(width() - Rand() - breite, y);
    case Zentriert: return QPoint((width() - breite) / 2, y);
    case Links: break;
    }
    return QPoint(Rand(), y);
}

void TBeschriftung::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    const QRect innen = dekorInnen(*this);
    if (!innen.isValid())
        return;
    Canvas.save();
    Canvas.setClipRect(innen);
    Canvas.setFont(Schrift);
    Canvas.setPen(QColor::fromRgb(SchriftFarbe));
    const QPoint p = TextPosition();
    // drawText wants the baseline, so the ascent is added to the top edge.
    Canvas.drawText(p.x(), p.y() + QFontMetrics(Schrift).ascent(), dekorErsteZeile(TextString));
    Canvas.restore();
}

void TBeschriftung::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohShortStringSchreiben(w, Schrift.family(), 31);
    // The record has 16 bits for the height; clamping keeps an extreme value from wrapping to the
    // other sign.
    RohInt16Schreiben(w, int16_t(std::clamp<int32_t>(SchriftHoehe(Schrift), INT16_MIN, INT16_MAX)));
    RohByteSchreiben(w, dekorStilBits(Schrift));
    RohInt32Schreiben(w, ColorToStored(SchriftFarbe));
    RohInt32Schreiben(w, Ausrichtung);
    w.WriteString(TextString);
    dekorGroesseSchreiben(w, *this);
}

void TBeschriftung::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const QString klasse = KlassenName();
    const QString name = RohShortStringLesen(r, 31, klasse);
    QFont f = SchriftMitHoehe(name, RohInt16Lesen(r));
    const uint8_t stil = RohByteLesen(r);
    f.setBold(stil & 1);
    f.setItalic(stil & 2);
    f.setUnderline(stil & 4);
    f.setStrikeOut(stil & 8);
    SchriftFarbe = ColorFromStored(RohInt32Lesen(r));
    const int32_t ausrichtung = RohInt32Lesen(r);
    // The field is read in every version to keep the stream in step, but applied only above
    // version 2 and when it lies in the valid range; otherwise the present alignment stays.
    if (Version > 2 && ausrichtung >= Links && ausrichtung <= Zentriert)
        Ausrichtung = TAusrichtung(ausrichtung);
    // Records from version 47 on hold the text as a string, older ones as a short string read with
    // the limit 60. WriteToStream writes only the newer form.
    TextString = Version >= 47 ? r.ReadString() : RohShortStringLesen(r, 60, klasse);
    const int breite = RohGroesseLesen(r, klasse);
    const int hoehe = RohGroesseLesen(r, klasse);
    Schrift = f;
    SetBounds(x(), y(), breite, hoehe);
    update();
}

int32_t TBeschriftung::ShowDlg()
{
    dekorDialogBeginnen("Text");
    TPropSheet& s = Default_Dlg->PropScrollBox();
    QString text = TextString;
    QFont schrift = Schrift;
    int32_t ausrichtung = dekorListenIndex(dekorAusrichtungListe, Ausrichtung);
    s.AddEditProp(Translate(QStringLiteral("Text")), &text, 0, 190);
    s.AddFontNameProp(Translate(QStringLiteral("Schriftart")), &schrift);
    s.AddFontStyleProp(Translate(QStringLiteral("Stil")), &schrift);
    s.AddColorProp(Translate(QStringLiteral("Farbe")), &SchriftFarbe);
    if (!HintergrundWieFrontplatte && !GetTransparent())
        s.AddColorProp(Translate(QStringLiteral("Hintergrund")), &fHintergrundfarbe);
    s.AddComboProp(Translate(QStringLiteral("Ausrichtung")), &ausrichtung, dekorUebersetzt({"Links", "Mitte", "Rechts"}), 80);
    if (FUserEdit)
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    TextString = text;
    Schrift = schrift;
    if (ausrichtung >= 0 && ausrichtung < int32_t(dekorAusrichtungListe.size()))
        Ausrichtung = dekorAusrichtungListe[size_t(ausrichtung)];
    update();
    return ergebnis;
}

TFlaeche::TFlaeche(QWidget* AOwner) : TDekorElement(AOwner), Fuellfarbe(qRgb(255, 255, 255)), Stiftfarbe(qRgb(0, 0, 0))
{
    resize(65, 65);
}

void TFlaeche::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    const QRect innen = dekorInnen(*this);
    if (!innen.isValid())
        return;
    // The pen runs inside the area: half of it on each side of the outline.
    const int stift = std::clamp<int>(Stiftbreite, 0, 100);
    // An interior of 65 and a pen of 5 give w = 60 and an outline from 2.5 to 62.5, so the ink
    // covers exactly 0 to 65. The half pixel that odd pens need is added in the rectangle below.
    const int halb = stift / 2;
    int w = innen.width() - stift, h = innen.height() - stift;
    if (stift == 0) {
        w = innen.width() - 1;
        h = innen.height() - 1;
    }
    int x = innen.left() + halb, y = innen.top() + halb;
    const int s = std::min(w, h);
    if (Form == stSquare || Form == stRoundSquare || Form == stCircle) {
        // Centres the shape: an outline of 98 by 58 becomes 58 by 58 and moves right by 20.
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    // A pen thicker than the interior leaves a negative size; then nothing is drawn.
    if (w < 0 || h < 0)
        return;
    Canvas.save();
    Canvas.setClipRect(innen);
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    // A QPen of width 0 still draws a line one pixel wide, so a shape without outline needs NoPen.
    Canvas.setPen(stift == 0 ? QPen(Qt::NoPen) : QPen(QColor::fromRgb(Stiftfarbe), stift));
    Canvas.setBrush(QColor::fromRgb(Fuellfarbe));
    const QRectF r(x + (stift % 2 ? 0.5 : 0.0), y + (stift % 2 ? 0.5 : 0.0), w, h);
    switch (Form) {
    case stRectangle:
    case stSquare: Canvas.drawRect(r); break;
    case stRoundRect:
    case stRoundSquare: Canvas.drawRoundedRect(r, s / 8.0, s / 8.0); break;
    case stEllipse:
    case stCircle: Canvas.drawEllipse(r); break;
    }
    Canvas.restore();
}

void TFlaeche::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohByteSchreiben(w, Form);
    RohInt32Schreiben(w, ColorToStored(Fuellfarbe));
    RohInt32Schreiben(w, ColorToStored(Stiftfarbe));
    RohInt16Schreiben(w, Stiftbreite);
    dekorGroesseSchreiben(w, *this);
}

void TFlaeche::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const uint8_t form = RohByteLesen(r);
    // Tested before the cast, because the switch in Paint has no branch for other values.
    if (form > stCircle)
        throw EReadError(QStringLiteral("%1: unbekannte Form (%2)").arg(KlassenName()).arg(form));
    Form = TShapeType(form);
    Fuellfarbe = ColorFromStored(RohInt32Lesen(r));
    Stiftfarbe = ColorFromStored(RohInt32Lesen(r));
    Stiftbreite = RohInt16Lesen(r);
    const int breite = RohGroesseLesen(r, KlassenName());
    const int hoehe = RohGroesseLesen(r, KlassenName());
    SetBounds(x(), y(), breite, hoehe);
    update();
}

int32_t TFlaeche::ShowDlg()
{
    dekorDialogBeginnen("Fläche");
    TPropSheet& s = Default_Dlg->PropScrollBox();
    int32_t form = dekorListenIndex(dekorFormListe, Form);
    int32_t stift = std::clamp<int32_t>(Stiftbreite, 0, 20);
    s.AddComboProp(Translate(QStringLiteral("Stil")), &form,
                   dekorUebersetzt({"Kreis", "Ellipse", "Rechteck", "Rechteck, abgerundet", "Quadrat", "Quadrat, abgerundet"}), 130);
    s.AddSpinProp(Translate(QStringLiteral("Stiftbreite")), &stift, 0, 20, 64);
    s.AddColorProp(Translate(QStringLiteral("Stiftfarbe")), &Stiftfarbe);
    s.AddColorProp(Translate(QStringLiteral("Füllfarbe")), &Fuellfarbe);
    AddElementEndRows(s);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    // Taken over only with result 1: stift was clamped to 20 for the spin row, so a stored width
    // of 50 would otherwise shrink although the dialog was not confirmed.
    if (ergebnis == 1)
        Stiftbreite = int16_t(std::clamp<int32_t>(stift, 0, 20));
    if (form >= 0 && form < int32_t(dekorFormListe.size()))
        Form = dekorFormListe[size_t(form)];
    update();
    return ergebnis;
}

TRahmen::TRahmen(QWidget* AOwner) : TDekorElement(AOwner)
{
    resize(50, 50);
    HintergrundWieFrontplatte = true;
}

void TRahmen::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    QRect r = dekorInnen(*this);
    if (!r.isValid())
        return;
    // The first colour is the one towards the top left.
    const QRgb a = Stil == bsLowered ? KnopfSchatten : KnopfLicht;
    const QRgb b = Stil == bsLowered ? KnopfLicht : KnopfSchatten;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    const auto linie = [&](QRgb c, QPoint von, QPoint bis) {
        // Width 0 is Qt's cosmetic pen, one pixel wide at any scaling.
        Canvas.setPen(QPen(QColor::fromRgb(c), 0));
        Canvas.drawLine(von, bis);
    };
    const int l = r.left(), t = r.top(), rr = r.right(), bb = r.bottom();
    switch (Form) {
    case bsBox: ZeichneRahmen3D(Canvas, r, a, b, 1); break;
    case bsFrame: {
        // An etched outline: a line in the first colour with one in the second beside it.
        QRect aussen(QPoint(l, t), QPoint(rr - 1, bb - 1));
        QRect innen(QPoint(l + 1, t + 1), QPoint(rr, bb));
        ZeichneRahmen3D(Canvas, innen, b, b, 1);
        // Drawn last, so the first colour wins where the two outlines cross. With an interior of 0
        // to 49 this one runs from 0 to 48 and the other from 1 to 49.
        ZeichneRahmen3D(Canvas, aussen, a, a, 1);
        break;
    }
    // Each of the four line forms is a pair of adjacent lines lying against its edge of the
    // interior, the first colour towards the top left.
    case bsTopLine: linie(a, {l, t}, {rr, t}); linie(b, {l, t + 1}, {rr, t + 1}); break;
    case bsBottomLine: linie(a, {l, bb - 1}, {rr, bb - 1}); linie(b, {l, bb}, {rr, bb}); break;
    case bsLeftLine: linie(a, {l, t}, {l, bb}); linie(b, {l + 1, t}, {l + 1, bb}); break;
    case bsRightLine: linie(a, {rr - 1, t}, {rr - 1, bb}); linie(b, {rr, t}, {rr, bb}); break;
    }
    Canvas.restore();
}

void TRahmen::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    dekorGroesseSchreiben(w, *this);
    RohByteSchreiben(w, Form);
    RohByteSchreiben(w, Stil);
}

void TRahmen::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int breite = RohGroesseLesen(r, KlassenName());
    const int hoehe = RohGroesseLesen(r, KlassenName());
    const uint8_t form = RohByteLesen(r);
    const uint8_t stil = RohByteLesen(r);
    // Both bytes are checked before either is taken over, so a bad record leaves shape and style
    // as they were.
    if (form > bsRightLine || stil > bsRaised)
        throw EReadError(QStringLiteral("%1: unbekannte Rahmenform (%2, %3)").arg(KlassenName()).arg(form).arg(stil));
    Form = TBevelShape(form);
    Stil = TBevelStyle(stil);
    SetBounds(x(), y(), breite, hoehe);
    update();
}

int32_t TRahmen::ShowDlg()
{
    dekorDialogBeginnen("Rahmen");
    TPropSheet& s = Default_Dlg->PropScrollBox();
    int32_t form = dekorListenIndex(dekorBevelListe, Form);
    // The list names raised first, so position and style are converted here and back again after
    // the dialog.
    int32_t stil = Stil == bsRaised ? 0 : 1;
    QStringList formen = dekorUebersetzt({"Rahmen", "Panel"});
    const QString linie = Translate(QStringLiteral("Linie")) + QLatin1Char(' ');
    // These fill positions 2 to 5, in the order of dekorBevelListe.
    for (const char* seite : {"Links", "Rechts", "Oben", "Unten"})
        formen << linie + Translate(QString::fromUtf8(seite));
    s.AddComboProp(Translate(QStringLiteral("Stil")), &form, formen, 130);
    s.AddComboProp(Translate(QStringLiteral("Linie")), &stil, dekorUebersetzt({"Erhöhung", "Vertiefung"}), 130);
    AddElementEndRows(s);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis == 1) {
        if (form >= 0 && form < int32_t(dekorBevelListe.size()))
            Form = dekorBevelListe[size_t(form)];
        if (stil == 0 || stil == 1)
            Stil = stil == 0 ? bsRaised : bsLowered;
    }
    update();
    return ergebnis;
}

TSkale::TSkale(QWidget* AOwner) : TDekorElement(AOwner), Farbe(qRgb(0, 0, 0)) { resize(200, 30); }

void TSkale::setOrientierung(TOrientierung O)
{
    fOrientierung = O;
    update();
}

void TSkale::setTeile(int V)
{
    // The dialog's spin rows have the same range of 1 to 100. ReadFromStream bypasses the setters,
    // so Paint and LangerStrich must cope with zero and negative values.
    fTeile = int16_t(std::clamp(V, 1, 100));
    update();
}

void TSkale::setGStart(int V)
{
    fGrossStart = int16_t(std::clamp(V, 1, 100));
    update();
}

void TSkale::setGSchritt(int V)
{
    fGrossSchritt = int16_t(std::clamp(V, 1, 100));
    update();
}

bool TSkale::LangerStrich(int i) const
{
    // Marks count from 1: start 3 and step 5 make marks 3, 8 and 13 long. The step is tested
    // first, as a zero from a record would otherwise be a division by zero.
    return fGrossSchritt > 0 && i >= fGrossStart && (i - fGrossStart) % fGrossSchritt == 0;
}

void TSkale::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    const int n = fTeile;
    if (n <= 0)
        return; // a damaged record: nothing to divide
    const int R = Rand(), W = width(), H = height();
    const bool senkrecht = fOrientierung == rechts || fOrientierung == links;
    // Distance between the first and the last mark: a width of 200 without a frame gives 199. The
    // 64 bits leave room for the product in the loop.
    const int64_t spanne = (senkrecht ? H : W) - 2 * int64_t(R) - 1;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setPen(QPen(QColor::fromRgb(Farbe), 0));
    // n divisions need n + 1 marks.
    for (int i = 1; i <= n + 1; ++i) {
        // Multiplying before dividing keeps rounding errors from adding up: with n = 10 and spanne
        // 199 the marks fall on 0, 19, 39 and so on, and the last exactly on 199.
        const int p = int(R + spanne * (i - 1) / n);
        if (senkrecht) {
            if (LangerStrich(i))
                Canvas.drawLine(R, p, W - R, p);
            // Short marks run from one edge to the middle: rechts starts at the left edge, links
            // at the right, and below, oben starts at the bottom and unten at the top.
            Canvas.drawLine(fOrientierung == rechts ? R : W - R, p, W / 2, p);
        } else {
            if (LangerStrich(i))
                Canvas.drawLine(p, R, p, H - R);
            Canvas.drawLine(p, fOrientierung == oben ? H - R : R, p, H / 2);
        }
    }
    Canvas.restore();
}

void TSkale::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohInt16Schreiben(w, fTeile);
    RohInt16Schreiben(w, fGrossStart);
    RohInt16Schreiben(w, fGrossSchritt);
    RohByteSchreiben(w, fOrientierung);
    dekorGroesseSchreiben(w, *this);
    // The colour comes last because records up to version 39 have none; ReadFromStream then keeps
    // the present colour.
    w.WriteInteger(ColorToStored(Farbe));
}

void TSkale::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int16_t teile = RohInt16Lesen(r);
    const int16_t start = RohInt16Lesen(r);
    const int16_t schritt = RohInt16Lesen(r);
    const uint8_t orientierung = RohByteLesen(r);
    if (orientierung > unten)
        throw EReadError(QStringLiteral("%1: unbekannte Orientierung (%2)").arg(KlassenName()).arg(orientierung));
    const int breite = RohGroesseLesen(r, KlassenName());
    const int hoehe = RohGroesseLesen(r, KlassenName());
    if (Version > 39)
        Farbe = ColorFromStored(r.ReadInteger());
    fTeile = teile;
    fGrossStart = start;
    fGrossSchritt = schritt;
    fOrientierung = TOrientierung(orientierung);
    SetBounds(x(), y(), breite, hoehe);
    update();
}

int32_t TSkale::ShowDlg()
{
    dekorDialogBeginnen("Skale");
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // The value serves directly as the list position, so the four texts must stay in the order of
    // TOrientierung.
    int32_t orientierung = fOrientierung;
    int32_t teile = fTeile, schritt = fGrossSchritt, start = fGrossStart;
    s.AddComboProp(Translate(QStringLiteral("Orientierung")), &orientierung,
                   dekorUebersetzt({"Rechts", "Links", "Auf", "Ab"}), 120);
    s.AddSpinProp(Translate(QStringLiteral("Teilungen")), &teile, 1, 100, 64);
    s.AddSpinProp(Translate(QStringLiteral("Abstand")), &schritt, 1, 100, 64);
    s.AddSpinProp(Translate(QStringLiteral("Start")), &start, 1, 100, 64);
    s.AddColorProp(Translate(QStringLiteral("Farbe")), &Farbe);
    AddElementEndRows(s);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    setTeile(teile);
    setGSchritt(schritt);
    setGStart(start);
    if (orientierung >= rechts && orientierung <= unten) {
        const auto senkrecht = [](int o) { return o == rechts || o == links; };
        // Turning between upright and level swaps the sides: 200 by 30 becomes 30 by 200. The
        // comparison needs the old orientation, so setOrientierung has to come after it.
        if (senkrecht(orientierung) != senkrecht(fOrientierung))
            SetBounds(x(), y(), height(), width());
        setOrientierung(TOrientierung(orientierung));
    }
    return ergebnis;
}
