/*
 * Implements four components that read input pins and show them on a front-panel element.
 * SetFrontplattenPointer narrows the element to its own class; the pointer may be null, so
 * simulation, reset and drawing test it before use. Simuliere compares the pins with remembered
 * state and passes on only edges or changed values, and Reset puts that state and the element back
 * to their start together. Paint draws the symbol on the sheet, which for the hex and
 * seven-segment displays can also carry the live value.
 */
#include "panel/anzeigebauteile.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "core/bauteilhilfen.h"
#include "core/klassenregister.h"
#include "core/timetext.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/elements/hexdisplay.h"
#include "panel/elements/lcddisplay.h"
#include "panel/elements/tabelle.h"

#include <QDateTime>
#include <QPainter>
#include <chrono>

namespace {

const QRgb anzLimone = qRgb(0, 0xFF, 0);
const QRgb anzGrau = qRgb(0x80, 0x80, 0x80);
const QRgb anzSilber = qRgb(0xC0, 0xC0, 0xC0);

const TBauteilZeile anzeigeKlassen[] = {
    {"TBTHexDisplay", &NeuesBauteil<TBTHexDisplay>, "anzeigen.bib"},
    {"TBT7Segment", &NeuesBauteil<TBT7Segment>, "anzeigen.bib"},
    {"TBTASCII_Display", &NeuesBauteil<TBTASCII_Display>, "anzeigen.bib"},
    {"TBTTabelle", &NeuesBauteil<TBTTabelle>, "anzeigen.bib"},
};

// These names must match the FrontplattenTyp strings set in the constructors below, because the
// element is created by that name when its component enters a circuit.
const TElementZeile anzeigeElemente[] = {
    {"THexDisplay", &TKlassenRegister<TFP_Element, TDesign*>::Neu<THexDisplay>},
    {"T7Segment", &TKlassenRegister<TFP_Element, TDesign*>::Neu<T7Segment>},
    {"TASCII_Display", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TASCII_Display>},
    {"TTabelle", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TTabelle>},
};

void anzLabelsLeeren(std::vector<TBauteilPin*>& Pins)
{
    for (TBauteilPin* p : Pins)
        p->Text = QString();
}

// A box of w x h sheet units in the middle of the component's box.
QRect anzMitte(const TIOBauteil& B, int w, int h)
{
    const int cx = (B.Gehaeuse.Left + B.Gehaeuse.Right) / 2;
    const int cy = (B.Gehaeuse.Top + B.Gehaeuse.Bottom) / 2;
    return QRect(cx - w / 2, cy - h / 2, w, h);
}

void anzText(QPainter& p, const QRect& r, const QString& text, int hoehe, QRgb farbe, bool fett)
{
    QFont f(QStringLiteral("Arial"));
    // Qt accepts only pixel sizes above zero, hence the floor of 1.
    f.setPixelSize(std::max(hoehe, 1));
    f.setBold(fett);
    p.setFont(f);
    p.setPen(QColor::fromRgb(farbe));
    p.drawText(r, Qt::AlignCenter, text);
}

} // namespace

void RegisterAnzeigeBauteile()
{
    RegisterBauteile(anzeigeKlassen);
    ElementKlassen().Register(anzeigeElemente);
}

// --- TBTTabelle ---

TBTTabelle::TBTTabelle()
{
    SetKlassenName(QStringLiteral("TBTTabelle"));
    SetEingangsAnz(3);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TTabelle");
    Praefix = QStringLiteral("TAB");
    HelpContext = 18060;
    HasteDialog = true;
}

QString TBTTabelle::BiboName() const { return SprachText("Tabelle", "Table", "Table"); }

// The last two pins are the control inputs and those before them are channels: 5 pins are labelled
// E1, E2, E3, |Add, /RST. With fewer than 3 pins the labels stay as they are.
void TBTTabelle::ErsetzeEingangsnamen()
{
    const int32_t n = int32_t(E_Pin.size()) - 2;
    if (n < 1)
        return;
    for (int32_t i = 0; i < n; ++i)
        E_Pin[size_t(i)]->Text = QStringLiteral("E") + QString::number(i + 1);
    E_Pin[size_t(n)]->Text = QStringLiteral("|Add");
    E_Pin[size_t(n) + 1]->Text = QStringLiteral("/RST");
}

void TBTTabelle::ErsetzeAusgangsnamen() { anzLabelsLeeren(A_Pin); }

void TBTTabelle::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    // The input count varies with the channels, so it is held against a range: 3 pins for one
    // channel, up to MaxKanal + 2. The base class must have read the record first.
    EingangsAnzahlPruefen(*this, 3, TTabelle::MaxKanal + 2);
    PinAnzahlPruefen(*this, EingangsAnz(), 0);
}

TTabelle* TBTTabelle::Tabelle() const { return fTabelle.data(); }

void TBTTabelle::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    // The cast gives null for a null pointer and for an element of another class, so fTabelle
    // refers to a TTabelle or to nothing.
    fTabelle = dynamic_cast<TTabelle*>(P);
}

void TBTTabelle::Reset()
{
    // Starting from low, an |Add input that is low at the first step adds no row; it has to go
    // high and fall first.
    AddAlt = false;
    if (TTabelle* t = fTabelle.data()) {
        t->TabReset();
        // Lets the element append a row itself, through the same method as a falling edge on the
        // pin.
        t->OnAdd = [this](TTabelle*) { OnAdd(); };
    }
}

void TBTTabelle::Simuliere()
{
    // Pin n is |Add and pin n + 1 is /RST: with 5 inputs, pins 3 and 4. A low /RST empties the
    // table on each step and takes precedence over an edge on |Add.
    const int32_t n = EingangsAnz() - 2;
    const bool a = GetBoolean(n);
    if (!GetBoolean(n + 1)) {
        if (TTabelle* t = fTabelle.data())
            t->TabReset();
    } else if (AddAlt && !a) {
        OnAdd();
    }
    // Stored during a reset as well, so an |Add that fell while /RST was low does not add a row
    // once /RST goes high.
    AddAlt = a;
}

void TBTTabelle::OnAdd()
{
    TTabelle* t = fTabelle.data();
    if (!t)
        return;
    TMyStringGrid& g = *t->Tab;
    const int32_t n = t->fKanal;
    // Row 1 is the oldest entry. Removing it before the new row is added keeps the grid from
    // growing past MaxZeilen.
    if (g.RowCount() >= MaxZeilen)
        g.DeleteRow(1);
    // An empty first cell in row 1 means nothing has been recorded yet, so the first entry fills
    // that row instead of leaving a blank one above it.
    if (!g.Cells(0, 1).isEmpty())
        g.AddRow();
    const int32_t zeile = g.RowCount() - 1;
    // A channel the inputs do not reach (a table set wider than its component) stays empty.
    const int32_t kanaele = std::min(n, EingangsAnz() - 2);
    for (int32_t c = 0; c < kanaele; ++c) {
        const TFormat& f = t->Formate[size_t(c)];
        // Unformatted channels take the input as text, the others as a number.
        if (f.Options.contains(TFormatOption::Unformatted))
            g.SetCell(c, zeile, f.FormatiereString(GetString(c)));
        else
            g.SetCell(c, zeile, f.Formatiere(GetExtended(c)));
    }
    const int64_t sekunde =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Rows added within the same second share the two texts, which spares the formatting when |Add
    // runs fast. The start value -1 makes the first row build them.
    if (sekunde != fZeitSekunde) {
        fZeitSekunde = sekunde;
        const QDateTime jetzt = QDateTime::currentDateTime();
        // The integer division drops the milliseconds: 45296789 ms gives 45296 s, which is
        // 12:34:56.
        const double sekunden = jetzt.time().msecsSinceStartOfDay() / 1000;
        fZeitText = SecondsToTimeText(true, 0, sekunden);
        // Dates count in days from 30 December 1899, the zero day of Delphi's TDateTime; 1 January
        // 2000 is day 36526.
        fDatumText = SecondsToDateText(double(QDate(1899, 12, 30).daysTo(jetzt.date())), 0);
    }
    // Time and date go by the table's own channel count, not by kanaele, so they stay in the two
    // columns behind the channels even when some channels are left empty.
    g.SetCell(n, zeile, fZeitText);
    g.SetCell(n + 1, zeile, fDatumText);
    g.ZeigeLetzteZeile();
}

int32_t TBTTabelle::ShowDlg()
{
    Default_Dlg->Caption = BiboName();
    Default_Dlg->HelpContext = HelpContext;
    QStringList zahlen;
    for (int i = 1; i <= TTabelle::MaxKanal; ++i)
        zahlen << QString::number(i);
    // The combo index is the channel count less one: 5 inputs mean 3 channels and index 2.
    int32_t wahl = EingangsAnz() - 3;
    Default_Dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Kanäle")), &wahl, zahlen, 64);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis == 1 && wahl >= 0 && wahl < TTabelle::MaxKanal) {
        const int32_t n = wahl + 1;
        // The table's channels and the component's pins change together, since OnAdd takes its
        // columns from the one and its inputs from the other.
        if (TTabelle* t = fTabelle.data())
            t->SetKanal(int16_t(n));
        SetEingangsAnz(n + 2);
    }
    return ergebnis;
}

void TBTTabelle::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QRect r = anzMitte(*this, 60, 44);
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 2));
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.drawRect(r);
    aCanvas.fillRect(QRect(r.left(), r.top(), r.width(), 10), SymbolFarbe(*this));
    for (int y = r.top() + 20; y < r.bottom(); y += 10)
        aCanvas.drawLine(r.left(), y, r.right(), y);
    aCanvas.restore();
}

// --- TBTHexDisplay ---

TBTHexDisplay::TBTHexDisplay()
{
    SetKlassenName(QStringLiteral("TBTHexDisplay"));
    SetEingangsAnz(4);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("THexDisplay");
    Praefix = QStringLiteral("HD");
    HelpContext = 18040;
}

QString TBTHexDisplay::BiboName() const { return SprachText("HEX-Display", "HEX display", "Afficheur HEX"); }

void TBTHexDisplay::ErsetzeEingangsnamen()
{
    // Numbered from 0, so that the label is also the bit position: E3 weighs 8.
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = QStringLiteral("E") + QString::number(i);
}

void TBTHexDisplay::ErsetzeAusgangsnamen() { anzLabelsLeeren(A_Pin); }

void TBTHexDisplay::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 4, 0);
}

THexDisplay* TBTHexDisplay::Anzeige() const { return fAnzeige.data(); }

void TBTHexDisplay::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fAnzeige = dynamic_cast<THexDisplay*>(P);
}

void TBTHexDisplay::Reset()
{
    if (THexDisplay* h = fAnzeige.data())
        h->SetStand(0);
}

void TBTHexDisplay::Simuliere()
{
    // E0 is the lowest bit. With E0, E2 and E3 high the code is 1 + 4 + 8 = 13, the digit D.
    const uint32_t v = uint32_t(GetBoolean(0)) | uint32_t(GetBoolean(1)) << 1 | uint32_t(GetBoolean(2)) << 2 |
                       uint32_t(GetBoolean(3)) << 3;
    if (THexDisplay* h = fAnzeige.data(); h && v != h->FStand)
        h->SetStand(v);
}

void TBTHexDisplay::ZeichnePinStatus(QPainter& aCanvas)
{
    if (THexDisplay* h = fAnzeige.data()) {
        // The symbol is painted again only when the digit differs from the one last drawn here. It
        // comes before the pin status, which would otherwise be painted over.
        if (h->DisplayChar != sAlt) {
            sAlt = h->DisplayChar;
            Paint(aCanvas);
        }
    }
    TGrundBT::ZeichnePinStatus(aCanvas);
}

void TBTHexDisplay::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QRect r = anzMitte(*this, 52, 62);
    const THexDisplay* h = fAnzeige.data();
    // Without status drawing or without an element the symbol shows a sample "F" in silver instead
    // of the current digit.
    const bool live = StatusZeichnen && h;
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 2));
    aCanvas.setBrush(Qt::black);
    aCanvas.drawRect(r);
    anzText(aCanvas, r.adjusted(0, -4, 0, -10), live ? QString(h->DisplayChar) : QStringLiteral("F"), 48,
            live ? anzLimone : anzSilber, true);
    anzText(aCanvas, QRect(r.left(), r.bottom() - 12, r.width(), 12), QStringLiteral("HEX"), 10, anzGrau, false);
    aCanvas.restore();
}

// --- TBT7Segment ---

TBT7Segment::TBT7Segment()
{
    SetKlassenName(QStringLiteral("TBT7Segment"));
    SetEingangsAnz(7);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("T7Segment");
    Praefix = QStringLiteral("7Seg");
    HelpContext = 18045;
}

QString TBT7Segment::BiboName() const
{
    return SprachText("7-Segment-\rAnzeige", "7-Segment \rDisplay", "Afficheur \r7 segments");
}

void TBT7Segment::ErsetzeEingangsnamen()
{
    for (size_t i = 0; i < E_Pin.size() && i < 7; ++i)
        E_Pin[i]->Text = QString(QChar(char16_t(u'a' + i)));
}

void TBT7Segment::ErsetzeAusgangsnamen() { anzLabelsLeeren(A_Pin); }

void TBT7Segment::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 7, 0);
}

T7Segment* TBT7Segment::Anzeige() const { return fAnzeige.data(); }

void TBT7Segment::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fAnzeige = dynamic_cast<T7Segment*>(P);
}

void TBT7Segment::Reset()
{
    // Has to be cleared along with the element: Simuliere skips a pattern equal to Segmente, so an
    // old value here would leave the display dark while the inputs stay unchanged.
    Segmente = 0;
    if (T7Segment* s = fAnzeige.data()) {
        TLcdDisplay& p = *s->Segment;
        p.SetSeg1(false);
        p.SetSeg2(false);
        p.SetSeg3(false);
        p.SetSeg4(false);
        p.SetSeg5(false);
        p.SetSeg6(false);
        p.SetSeg7(false);
        p.Repaint();
    }
}

void TBT7Segment::Simuliere()
{
    const bool a = GetBoolean(0), b = GetBoolean(1), c = GetBoolean(2), d = GetBoolean(3), e = GetBoolean(4),
               f = GetBoolean(5), g = GetBoolean(6);
    // Bit 0 is segment a and bit 6 is segment g; a, b and c high give 1 + 2 + 4 = 7.
    const int32_t muster = a | b << 1 | c << 2 | d << 3 | e << 4 | f << 5 | g << 6;
    if (muster == Segmente)
        return;
    Segmente = muster;
    if (T7Segment* s = fAnzeige.data()) {
        // Straight into the flags: the single setters would mark the picture stale seven times.
        TLcdDisplay& p = *s->Segment;
        p.fSeg1 = a;
        p.fSeg2 = b;
        p.fSeg3 = c;
        p.fSeg4 = d;
        p.fSeg5 = e;
        p.fSeg6 = f;
        p.fSeg7 = g;
        // Writing the flags directly bypasses the setters, so the pictures must be rebuilt here
        // before the repaint.
        p.regenBitMaps();
        p.Repaint();
    }
}

void TBT7Segment::ZeichnePinStatus(QPainter& aCanvas)
{
    if (T7Segment* s = fAnzeige.data()) {
        const uint8_t m = s->Segment->Muster();
        if (m != sAlt) {
            sAlt = m;
            Paint(aCanvas);
        }
    }
    TGrundBT::ZeichnePinStatus(aCanvas);
}

void TBT7Segment::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QRect r = anzMitte(*this, 36, 60);
    const T7Segment* s = fAnzeige.data();
    // A pattern of 0 draws all segments grey, which is the symbol's look without status drawing or
    // element.
    const uint8_t m = StatusZeichnen && s ? s->Segment->Muster() : 0;
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 1));
    for (int k = 0; k < 7; ++k) {
        aCanvas.setBrush(QColor::fromRgb((m >> k) & 1 ? anzLimone : anzGrau));
        aCanvas.drawPolygon(TLcdDisplay::SegmentPolygon(k, r.width(), r.height(), 6).translated(r.topLeft()));
    }
    // The letters beside their segments.
    const QPoint orte[7] = {{r.center().x(), r.top() - 6}, {r.right() + 6, r.top() + 15}, {r.right() + 6, r.bottom() - 15},
                            {r.center().x(), r.bottom() + 6}, {r.left() - 6, r.bottom() - 15}, {r.left() - 6, r.top() + 15},
                            {r.center().x(), r.center().y() - 8}};
    // Letter k belongs to segment k, so orte must keep the order a to g. Each letter is centred in
    // a 12 x 12 box around its point.
    for (int k = 0; k < 7; ++k)
        anzText(aCanvas, QRect(orte[k].x() - 6, orte[k].y() - 6, 12, 12), QString(QChar(char16_t(u'a' + k))), 10,
                SymbolFarbe(*this).rgb(), false);
    aCanvas.restore();
}

// --- TBTASCII_Display ---

TBTASCII_Display::TBTASCII_Display()
{
    SetKlassenName(QStringLiteral("TBTASCII_Display"));
    SetEingangsAnz(10);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TASCII_Display");
    Praefix = QStringLiteral("ASCII");
    HelpContext = 18090;
}

QString TBTASCII_Display::BiboName() const { return SprachText("ASCII-Display", "ASCII display", "Afficheur ASCII"); }

void TBTASCII_Display::ErsetzeEingangsnamen()
{
    // The labels fit only the full set of ten pins: eight data lines, clock and clear.
    if (E_Pin.size() != 10)
        return;
    for (size_t i = 0; i < 8; ++i)
        E_Pin[i]->Text = QStringLiteral("D") + QString::number(i);
    E_Pin[8]->Text = QStringLiteral("CLK");
    E_Pin[9]->Text = QStringLiteral("/CLR");
}

void TBTASCII_Display::ErsetzeAusgangsnamen() { anzLabelsLeeren(A_Pin); }

void TBTASCII_Display::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 10, 0);
}

TASCII_Display* TBTASCII_Display::Anzeige() const { return fAnzeige.data(); }

void TBTASCII_Display::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fAnzeige = dynamic_cast<TASCII_Display*>(P);
}

void TBTASCII_Display::Reset()
{
    if (TASCII_Display* a = fAnzeige.data())
        a->Leeren();
    // A clock that is already high at the first step therefore counts as a rising edge and latches
    // the bus.
    CLKAlt = false;
    LatchZeichen = 0;
}

// A character takes two edges: the rising clock latches the data pins and the falling clock writes
// the latched byte. A low /CLR overrides both.
void TBTASCII_Display::Simuliere()
{
    const bool k = GetBoolean(8);
    if (!GetBoolean(9)) {
        if (TASCII_Display* a = fAnzeige.data())
            a->Leeren();
        LatchZeichen = 0;
        // Following the clock during a clear means that releasing /CLR with the clock high is no
        // rising edge. The fall after it writes nothing, as the latch is 0.
        CLKAlt = k;
        return;
    }
    if (k == CLKAlt)
        return;
    CLKAlt = k;
    if (k) {
        uint8_t z = 0;
        // D0 is the lowest bit: D0 and D6 high give 65, the letter A. Later changes on the bus
        // have no effect until the next rising edge.
        for (int i = 0; i < 8; ++i)
            z |= uint8_t(GetBoolean(i) << i);
        LatchZeichen = z;
    } else if (LatchZeichen != 0) {
        // Zero stands for an empty latch, so a latched zero byte is not written either.
        if (TASCII_Display* a = fAnzeige.data())
            a->WriteChar(LatchZeichen);
    }
}

void TBTASCII_Display::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QRect r = anzMitte(*this, 70, 32);
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 2));
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.drawRect(r);
    anzText(aCanvas, r, QStringLiteral("TXT"), 22, anzSilber, true);
    aCanvas.restore();
}
