/*
 * Draws, edits and streams the block that stands for a macro on a sheet, and the pin component
 * placed inside the macro's own circuit. MakroPinsAbgleichen ties the two together: it collects
 * the pin components among the inner ones, sizes the block from their count and copies their
 * labels by number. Inputs and outputs live in E_Pin and A_Pin; the painters read the level of
 * each from Hilo_E and Hilo_A at the same index, so these lists have to stay in step. Reading a
 * stream has to follow the order of writing: base part, name or label, then the macro's hook data.
 */
#include "core/makro.h"

#include "core/platine.h"
#include "core/benoetigtedateien.h"
#include "base/propdialog.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include "core/leinwand.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <QPolygon>

namespace {

// The state source of macro pin i, none when the circuit has not filled that entry.
const TBauteilPin* makroHilo(const std::vector<TBauteilPin*>& liste, size_t i)
{
    // The source lists may be shorter than the pin lists, so a missing entry comes back as null
    // and each caller decides which level that means.
    return i < liste.size() ? liste[i] : nullptr;
}

} // namespace

// --- TMakro ---

TMakro::TMakro()
{
    SetKlassenName(QStringLiteral("TMakro")); // the project makes its macros directly
    // One pin a side is only the starting state; SetPinAnzahl sets the real number.
    SetEingangsAnz(1);
    SetAusgangsAnz(1);
    HasteDialog = true;
    HelpContext = 13010;
    Praefix = QStringLiteral("MCR");
}

TMakro::~TMakro() = default; // the two lists, then the pins

QString TMakro::BiboName() const
{
    if (!Name.isEmpty())
        return Name;
    return SprachText("Makro", "Macro", "Macro");
}

QString TMakro::HintText() const
{
    return BiboName() + QLatin1Char(' ') + QString::number(PRIndex()) + QLatin1Char('\r') + Name.str();
}

void TMakro::SetPinAnzahl(int32_t i)
{
    // An odd count goes up to the next even one, as both sides get the same number: 5 / 2 * 2 is
    // 4, less than 5, so 6 pins are made, 3 inputs and 3 outputs. Zero stays zero.
    if (i > 0 && i / 2 * 2 < i)
        ++i;
    fPinAnzahl = i;
    SetEingangsAnz(i / 2);
    SetAusgangsAnz(i / 2);
}

void TMakro::SetPinBezeichnung(int32_t Pin, const QString& S)
{
    // The list index as the pin lists would compute it; anything outside them is refused.
    const bool ausgang = Pin > fPinAnzahl / 2;
    // Pins count from 1, inputs first. With 6 pins, 3 of them inputs, pin 3 is E_Pin[2] and pin 4
    // is A_Pin[4 - 3 - 1], the first output. Pin 0 gives -1 and pin 7 gives 3, both refused below.
    const int32_t index = ausgang ? Pin - EingangsAnz() - 1 : Pin - 1;
    std::vector<TBauteilPin*>& liste = ausgang ? A_Pin : E_Pin;
    if (index < 0 || size_t(index) >= liste.size())
        throw EListError(index);
    liste[size_t(index)]->Text = S;
}

// The order of drawing matters: the state lines go over the stubs at the same place, the filled
// body then covers whatever of them reaches under it, and the captions come last so that the body
// does not hide them.
void TMakro::Paint(QPainter& aCanvas)
{
    QFont f = SchriftMitHoehe(QStringLiteral("Arial"), 26);
    f.setItalic(true);
    aCanvas.setFont(f);
    aCanvas.setPen(leinwand::Stift(leinwand::Schwarz, 3));
    aCanvas.setBackgroundMode(Qt::TransparentMode);

    // Measured while the italic font is set, the one the stub labels are drawn in; the right
    // alignment on the left side depends on that width.
    const QFontMetrics fm = aCanvas.fontMetrics();
    const auto stub = [&](const TBauteilPin& p, bool links) {
        QColor stift = p.Belegt ? leinwand::Schwarz : leinwand::Silber;
        QColor schrift = p.Belegt ? leinwand::Kastanie : leinwand::Silber;
        if (fMarkiert)
            stift = schrift = leinwand::Rot;
        // The later assignment wins: printing is black even for a marked macro, and marking hides
        // whether the pin is occupied.
        if (PrintFlag)
            stift = schrift = leinwand::Schwarz;
        aCanvas.setPen(leinwand::Stift(stift, 3));
        aCanvas.drawLine(p.Pos, QPoint(p.Pos.x() + (links ? 40 : -40), p.Pos.y()));
        aCanvas.setPen(schrift);
        const QString& t = p.Text.str();
        const int x = links ? Gehaeuse.Left - fm.horizontalAdvance(t) - 6 : Gehaeuse.Right + 6;
        leinwand::TextOben(aCanvas, x, p.Pos.y() - 26, t);
    };
    if (!PinTausch()) {
        for (const TBauteilPin* p : E_Pin)
            stub(*p, true);
        for (const TBauteilPin* p : A_Pin)
            stub(*p, false);
    } else {
        // Swapped, the outputs take the left side and the inputs the right. Each stub's place
        // comes from its own Pos, so the order of the walk only decides which one lies on top
        // where they overlap.
        for (auto it = A_Pin.rbegin(); it != A_Pin.rend(); ++it)
            stub(**it, true);
        for (const TBauteilPin* p : E_Pin)
            stub(*p, false);
    }

    f.setItalic(false);
    aCanvas.setFont(f);
    if (Simulation)
        ZeichneZustand(aCanvas);

    // The body: a black block with a notch in the middle of its top edge (bottom edge when the
    // pins are swapped, the figure turned by 180 degrees).
    aCanvas.setPen(leinwand::Stift(leinwand::Schwarz, 8));
    aCanvas.setBrush(PrintFlag ? leinwand::Weiss : leinwand::Schwarz);
    const int l = Gehaeuse.Left;
    const int r = Gehaeuse.Right;
    const int o = Gehaeuse.Top;
    const int u = Gehaeuse.Bottom - 1;
    const int cx = (l + r) / 2;
    QPolygon koerper;
    // The notch is 40 wide and 20 deep. With l = 0 and r = 200, cx is 100 and the notch runs from
    // 80 to 120; the swapped figure mirrors each x as l + r - x, so 80 becomes 120.
    if (!PinTausch())
        koerper << QPoint(l, o) << QPoint(cx - 20, o) << QPoint(cx - 20, o + 20) << QPoint(cx + 20, o + 20)
                << QPoint(cx + 20, o) << QPoint(r, o) << QPoint(r, u) << QPoint(l, u);
    else
        koerper << QPoint(r, u) << QPoint(l + r - (cx - 20), u) << QPoint(l + r - (cx - 20), u - 20)
                << QPoint(l + r - (cx + 20), u - 20) << QPoint(l + r - (cx + 20), u) << QPoint(l, u) << QPoint(l, o)
                << QPoint(r, o);
    aCanvas.drawPolygon(koerper);
    aCanvas.setBrush(Qt::NoBrush);

    ZeichneBeschriftung(aCanvas, Name, PrintFlag ? leinwand::Schwarz : leinwand::Weiss);

    if (!Praefix.isEmpty()) {
        // Praefix only decides whether the number is shown; the text itself is fixed. The width is
        // taken after the font is italic again, or the centring would be off.
        const QString t = QStringLiteral("MCR") + QString::number(PRIndex());
        f.setItalic(true);
        aCanvas.setFont(f);
        aCanvas.setPen(PrintFlag ? leinwand::Schwarz : leinwand::Silber);
        const int tw = aCanvas.fontMetrics().horizontalAdvance(t);
        leinwand::TextOben(aCanvas, Gehaeuse.Left + (Gehaeuse.Width() - tw) / 2, Gehaeuse.Bottom - 30, t);
    }
}

void TMakro::ZeichneZustand(QPainter& aCanvas)
{
    const auto zeichne = [&](const std::vector<TBauteilPin*>& pins, const std::vector<TBauteilPin*>& hilo,
                             bool links) {
        for (size_t i = 0; i < pins.size(); ++i) {
            const TBauteilPin* q = makroHilo(hilo, i);
            // A pin without a source is drawn as high here; otherwise 2.5 is the lowest value that
            // counts as high.
            const bool hoch = !q || q->Value >= 2.5L;
            const TBauteilPin& p = *pins[i];
            aCanvas.setPen(leinwand::Stift(hoch ? leinwand::Rot : leinwand::Schwarz, 3));
            aCanvas.drawLine(p.Pos, QPoint(p.Pos.x() + (links ? 40 : -40), p.Pos.y()));
        }
    };
    zeichne(E_Pin, Hilo_E, !PinTausch());
    zeichne(A_Pin, Hilo_A, PinTausch());
}

void TMakro::ZeichnePinStatus(QPainter& aCanvas)
{
    for (size_t i = 0; i < E_Pin.size(); ++i) {
        const TBauteilPin* q = makroHilo(Hilo_E, i);
        // An input without a source counts as high, whereas an output below needs a source to be
        // high. With no run under way both are low.
        DrawPinStatus(aCanvas, *E_Pin[i], SimLaeuft && (!q || q->Value >= 2.5L), true);
    }
    for (size_t i = 0; i < A_Pin.size(); ++i) {
        const TBauteilPin* q = makroHilo(Hilo_A, i);
        DrawPinStatus(aCanvas, *A_Pin[i], SimLaeuft && q && q->Value >= 2.5L, false);
    }
}

void TMakro::DrawPinStatus(QPainter& aCanvas, const TBauteilPin& P, bool Status, bool BisteEingang)
{
    // The same mark as a drawn component's.
    const int d = PinTausch() ? -7 : 7;
    const bool an = Status && SimLaeuft;
    aCanvas.setPen(QPen(an ? leinwand::Grau : leinwand::Schwarz, 1));
    aCanvas.setBrush(an ? leinwand::Limone : leinwand::Silber);
    // Inputs sit on the left edge and outputs on the right, exchanged when the pins are swapped.
    // The sign of d turns the triangle along: an input's mark points into the block on either
    // side, an output's out of it.
    const int kante = BisteEingang != PinTausch() ? Gehaeuse.Left : Gehaeuse.Right;
    const int y = P.Pos.y();
    aCanvas.drawPolygon(QPolygon({QPoint(kante - d, y - d), QPoint(kante + d, y), QPoint(kante - d, y + d)}));
}

int32_t TMakro::ShowDlg()
{
    // The dialog row gets the address of this copy, so it has to live until ShowModal has
    // returned.
    QString name = Name;
    Default_Dlg->Caption = BiboName();
    Default_Dlg->HelpContext = HelpContext;
    Default_Dlg->PropScrollBox().AddEditProp(Translate(QStringLiteral("Bezeichnung")), &name,
                                             TKurzText<10>::MaxLaenge, 120);
    const int32_t r = Default_Dlg->ShowModal();
    // Taken over whatever the dialog returned, and the hook is called even when the name is the
    // same; the result is only handed on to the caller.
    Name = name;
    if (OnNeuerName)
        OnNeuerName(this);
    return r;
}

void TMakro::WriteToStream(TWriter& w)
{
    TIOBauteil::WriteToStream(w);
    w.WriteString(Name);
    // The hook's data follows the name with no length or mark written here, so OnRead has to take
    // exactly what OnWrite put there, or all that follows is read from the wrong place.
    if (OnWrite)
        OnWrite(this, w);
}

void TMakro::ReadFromStream(TReader& r, uint8_t Version)
{
    TIOBauteil::ReadFromStream(r, Version);
    Name = r.ReadString();
    if (OnRead)
        OnRead(this, r, Version);
}

// --- TBTPin ---

TBTPin::TBTPin()
{
    SetKlassenName(QStringLiteral("TBTPin"));
    IstMakroPin = true;
    SetEingangsAnz(1);
    Praefix = QStringLiteral("Pin");
    HasteDialog = true;
    HelpContext = 18520;
}

QString TBTPin::BiboName() const
{
    return SprachText("Pin (Makros)", "Macro pin", "Broche macro");
}

QString TBTPin::HintText() const
{
    QString s = TGrundBT::HintText();
    if (!Bezeichnung.isEmpty())
        s += QLatin1Char('\r') + Bezeichnung.str();
    return s;
}

void TBTPin::Simuliere() {}

// Blanks the texts of the input pins; the output counterpart leaves its pins as they are.
void TBTPin::ErsetzeEingangsnamen()
{
    for (TBauteilPin* p : E_Pin)
        p->Text = QString();
}

void TBTPin::ErsetzeAusgangsnamen() {}

void TBTPin::ZeichnePinStatus(QPainter&) {}

void TBTPin::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    // Five wide letters are wider than the box: the font shrinks until the label fits inside.
    const int platz = Gehaeuse.Width() - 8;
    int hoehe = 26;
    aCanvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), hoehe));
    int tw = aCanvas.fontMetrics().horizontalAdvance(Bezeichnung);
    // Each step is measured anew, from 26 down to 8 at the lowest, which also bounds the loop. A
    // label still too wide at 8 is drawn all the same and sticks out equally on both sides.
    while (tw > platz && hoehe > 8) {
        aCanvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), --hoehe));
        tw = aCanvas.fontMetrics().horizontalAdvance(Bezeichnung);
    }
    aCanvas.setPen(fMarkiert ? leinwand::Rot : FunctionColor);
    leinwand::TextOben(aCanvas, Gehaeuse.Left + (Gehaeuse.Width() - tw) / 2, (Gehaeuse.Top + Gehaeuse.Bottom) / 2 - 24,
                       Bezeichnung);
}

int32_t TBTPin::ShowDlg()
{
    QString text = Bezeichnung;
    Default_Dlg->Caption = BiboName();
    Default_Dlg->HelpContext = 18520;
    Default_Dlg->PropScrollBox().AddEditProp(Translate(QStringLiteral("Bezeichnung")), &text,
                                             TKurzText<5>::MaxLaenge, 120);
    const int32_t r = Default_Dlg->ShowModal();
    // As with the macro's name, the text is taken over and the hook called whatever the result.
    Bezeichnung = text;
    if (OnBezeichnungChanged)
        OnBezeichnungChanged(this);
    return r;
}

void TBTPin::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteString(Bezeichnung);
}

void TBTPin::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    Bezeichnung = r.ReadString();
}

// --- the main window's pin update ---

void MakroPinsAbgleichen(TMakro& Makro, const std::vector<TBauteil*>& InnereBauteile)
{
    std::vector<const TBTPin*> pins;
    for (const TBauteil* b : InnereBauteile)
        if (const auto* p = dynamic_cast<const TBTPin*>(b))
            pins.push_back(p);
    // The count may be rounded up, so the loop runs to PinAnzahl() and not to the number of pins
    // found.
    Makro.SetPinAnzahl(static_cast<int32_t>(pins.size()));
    for (int32_t n = 1; n <= Makro.PinAnzahl(); ++n) {
        QString label;
        // Pins match by number, not by place in the list, and the first with a number wins. Three
        // pins numbered 1, 2 and 5 give a block of four: 3 and 4 get an empty label, which also
        // clears an old one, and 5 does not appear.
        for (const TBTPin* p : pins)
            if (p->PRIndex() == n) {
                label = p->Bezeichnung;
                break;
            }
        Makro.SetPinBezeichnung(n, label);
    }
}

namespace {

// What the components of the inner circuit need. Schaltung is the inner circuit only once the
// project made it; before that it is the sheet the macro stands on, which its own walk covers.
void makroBenoetigt(const TBauteil& B, TBenoetigteDateien& D)
{
    const TPlatine* innen = B.Schaltung;
    // Finding the macro itself in the list shows that this is the outer sheet. Walking it would
    // come back to this macro and never end.
    if (!innen || std::find(innen->BauteilListe.begin(), innen->BauteilListe.end(), &B) != innen->BauteilListe.end())
        return;
    for (const TBauteil* b : innen->BauteilListe)
        b->BenoetigteDateien(D);
}


} // namespace

void TMakro::BenoetigteDateien(TBenoetigteDateien& D) const { makroBenoetigt(*this, D); }
