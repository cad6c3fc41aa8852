/*
 * Implements what placed components share: pins, geometry, marking, records and captions. Pos and
 * the two pin lists are the source of all geometry; BerechnePositionen derives the box and the pin
 * positions from them and has to run after any change to either. Changing a pin count discards
 * that side's pins and builds new ones, with one hook called before and one after. Reading a
 * record checks its counts and position first, then goes through these same setters, in exactly
 * the order in which WriteToStream wrote the fields.
 */
#include "core/bauteil.h"

#include "base/format.h"
#include "core/frontelement.h"
#include "base/publics.h"
#include "base/typedstream.h"
#include "core/leinwand.h"
#include "core/platine.h"

#include <QStringList>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTransform>

#include <algorithm>

std::function<void(TSegment*, bool)> OnSegmentMarkieren;

EListError::EListError(int32_t index)
    : std::out_of_range(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index).toStdString())
{
}

QPoint PlatinenPosition(int32_t x, int32_t y)
{
    // Both edges belong to the sheet: 0 and PlatinenGroesse themselves pass.
    if (x < 0 || y < 0 || x > PlatinenGroesse || y > PlatinenGroesse)
        throw EReadError(QStringLiteral("Position außerhalb der Platine (%1, %2)").arg(x).arg(y));
    return {x, y};
}

void TBauteilPin::SetStringValue(const QString& s)
{
    fStringValue = s;
    fStringZahl = TextToNumber(s);
    Value = s == QLatin1String("True") ? 5.0L : fStringZahl;
}

// --- TBauteil: the defaults every placed object inherits ---

TBauteil::~TBauteil() = default;
void TBauteil::Paint(QPainter&) {}
void TBauteil::Markieren(bool aStatus) { fMarkiert = aStatus; }
bool TBauteil::istMarkiert() const { return fMarkiert; }
bool TBauteil::angeklickt(QPoint, const QTransform&) const { return false; }
QPoint* TBauteil::MausAufAnschluss(QPoint, const QTransform&) { return nullptr; }
TBauteil* TBauteil::MausInvertiertAnschluss(QPoint, const QTransform&) { return nullptr; }
void TBauteil::verschieben(QPoint) {}
TRect TBauteil::MaxRect() const { return {}; } // every placed class has its own
void TBauteil::WriteToStream(TWriter& w) { w.WriteInteger(BauteilVersion); }
void TBauteil::ReadFromStream(TReader& r, uint8_t) { BauteilVersion = r.ReadInteger(); }
void TBauteil::Takt() {}
int32_t TBauteil::ShowDlg() { return 0; }
QString TBauteil::HintText() const { return {}; }
void TBauteil::SaveStandby(platform::IniFile&, const QString&) {}
bool TBauteil::LoadStandby(platform::IniFile&, const QString&, bool) { return false; }

// --- TIOBauteil ---

TIOBauteil::TIOBauteil()
{
    Pos = QPoint(300, 300);
    HelpContext = 1000;
    // There are no pins yet, so this gives a box of 100 by 80. A virtual call in a constructor
    // stays in this class: a derived BauteilBreite takes effect only when the positions are next
    // computed.
    BerechnePositionen();
}

TIOBauteil::~TIOBauteil()
{
    LoeschePins(E_Pin);
    LoeschePins(A_Pin);
}

// A pin whose value lies in a run's table clears its owner entry there as it is destroyed.
// Pointers to the pin itself, such as another component's ConnectedTo, are not reset here.
void TIOBauteil::LoeschePins(std::vector<TBauteilPin*>& Liste)
{
    for (TBauteilPin* p : Liste)
        delete p;
    Liste.clear();
}

void TIOBauteil::ListenIndexFehler(int32_t i)
{
    throw EListError(i);
}

void TIOBauteil::Simuliere() {}
void TIOBauteil::Reset() {}
void TIOBauteil::ErsetzeEingangsnamen() {}
void TIOBauteil::ErsetzeAusgangsnamen() {}
// A derived class that overrides this and still wants the reset at the end of a run has to call
// Reset itself.
void TIOBauteil::SimulationStop() { Reset(); }
void TIOBauteil::SimulationStart() {}
void TIOBauteil::setPRIndex(int32_t i) { fPRIndex = i; }
QString TIOBauteil::BiboName() const { return {}; }
QStringList TIOBauteil::AltePraefixe() const { return {}; }
QString TIOBauteil::getName() const { return fNameGesetzt ? fName : BiboName(); }
void TIOBauteil::SetFrontplattenPointer(TFrontElement* P) { fFrontPlattenPointer = P; }

void TIOBauteil::setName(const QString& aName)
{
    fName = aName;
    // HintText separates its parts with carriage returns, so one inside a name would look like a
    // further part.
    fName.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // An empty name also counts as set; from here on getName no longer falls back to the caption.
    fNameGesetzt = true;
}

int32_t TIOBauteil::BauteilBreite() const
{
    // The fuller side decides the width: 4 pins give 100, 5 to 8 give 140, and 9 or more give 160.
    const int32_t m = std::max(fEingangsAnz, fAusgangsAnz);
    if (m < 5)
        return 100;
    return m <= 8 ? 140 : 160;
}

void TIOBauteil::SetEingangsAnz(int32_t Anz)
{
    if (OnOptimieren)
        OnOptimieren(this);
    if (Anz == fEingangsAnz)
        return;
    // The count is stored before the positions are computed because BauteilBreite works from the
    // counts, not from the lists.
    fEingangsAnz = Anz;
    LoeschePins(E_Pin);
    // A negative count would turn into a huge size_t; limited to 0 it just leaves the list empty.
    E_Pin.reserve(static_cast<size_t>(std::max(Anz, 0)));
    for (int32_t i = 0; i < Anz; ++i) {
        auto* p = new TBauteilPin;
        p->Text = QStringLiteral("E%1").arg(i);
        E_Pin.push_back(p);
    }
    // Runs after the default labels are in place, so an override may rename only some of the pins.
    ErsetzeEingangsnamen();
    BerechnePositionen();
    // Called last, when the new pins already have their labels and positions.
    if (OnAnschluesse)
        OnAnschluesse(this);
}

void TIOBauteil::SetAusgangsAnz(int32_t Anz)
{
    if (OnOptimieren)
        OnOptimieren(this);
    if (Anz == fAusgangsAnz)
        return;
    fAusgangsAnz = Anz;
    // The new pins start with default flags and no wiring; inversion and connections of the old
    // ones are not carried over.
    LoeschePins(A_Pin);
    A_Pin.reserve(static_cast<size_t>(std::max(Anz, 0)));
    for (int32_t i = 0; i < Anz; ++i) {
        auto* p = new TBauteilPin;
        p->Text = QStringLiteral("A%1").arg(i);
        A_Pin.push_back(p);
    }
    ErsetzeAusgangsnamen();
    BerechnePositionen();
    if (OnAnschluesse)
        OnAnschluesse(this);
}

void TIOBauteil::SetPinTausch(bool B)
{
    fPinTausch = B;
    BerechnePositionen();
}

void TIOBauteil::BerechnePositionen()
{
    const auto ein = static_cast<int32_t>(E_Pin.size());
    const auto aus = static_cast<int32_t>(A_Pin.size());
    int32_t m = std::max(ein, aus);
    // A box without pins is as high as one with a single pin.
    if (m == 0)
        m = 1;
    Gehaeuse = {Pos.x(), Pos.y(), Pos.x() + BauteilBreite(), Pos.y() + (m + 1) * 40};

    // Pins of one side spread evenly over the box, on the grid.
    const auto setzeSeite = [&](std::vector<TBauteilPin*>& liste, bool links, bool vonUnten) {
        const auto c = static_cast<int32_t>(liste.size());
        if (c == 0)
            return;
        // Only the first pin's offset depends on the count; the pins then follow 40 apart. With m
        // = 3 and the default grid of 20, three pins give 8 / 4 = 2 steps, so they sit at 40, 80
        // and 120 in a box 160 high, and a single pin gets 4 steps and sits at 80, the middle.
        const auto schritt = static_cast<int32_t>(std::nearbyint(double(2 * m + 2) / double(c + 1)));
        const int32_t offset = schritt * RasterMass;
        const int32_t x = links ? Gehaeuse.Left - 40 : Gehaeuse.Right + 40;
        for (int32_t j = 0; j < c; ++j) {
            TBauteilPin* p = liste[static_cast<size_t>(vonUnten ? c - 1 - j : j)];
            p->Pos = QPoint(x, Pos.y() + offset + 40 * j);
            p->Laenge = 40;
        }
    };
    if (!fPinTausch) {
        setzeSeite(E_Pin, true, false);
        setzeSeite(A_Pin, false, true);
    } else {
        // The counting direction belongs to the side, not to the list: the left side counts from
        // the top, the right side from the bottom. Swapping therefore also reverses the order of
        // inputs and outputs.
        setzeSeite(E_Pin, false, true);
        setzeSeite(A_Pin, true, false);
    }
}

TRect TIOBauteil::MaxRect() const
{
    // The stubs reach 40 units beyond the box; the 60 added on a side with pins takes them in with
    // room to spare.
    TRect r = Gehaeuse.Inflated(8);
    const bool hatEin = !E_Pin.empty();
    const bool hatAus = !A_Pin.empty();
    if (hatEin) {
        if (fPinTausch)
            r.Right += 60;
        else
            r.Left -= 60;
    }
    if (hatAus) {
        if (fPinTausch)
            r.Left -= 60;
        else
            r.Right += 60;
    }
    if (!hatEin && !hatAus)
        r.Left -= 60;
    return r;
}

bool TIOBauteil::angeklickt(QPoint p, const QTransform& Abbildung) const
{
    const TRect r = MaxRect();
    const QPoint a = Abbildung.map(QPoint(r.Left, r.Top));
    const QPoint b = Abbildung.map(QPoint(r.Right, r.Bottom));
    // A transform that mirrors or turns can exchange the corners, so the edges are sorted again
    // before the test.
    const TRect geraet{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                       std::max(a.y(), b.y())};
    return geraet.Contains(p);
}

void TIOBauteil::verschieben(QPoint delta)
{
    Pos += delta;
    BerechnePositionen();
}

void TIOBauteil::Markieren(bool aStatus)
{
    // The state is kept even when no hook is installed, since painting reads it too.
    fMarkiert = aStatus;
    if (!OnSegmentMarkieren)
        return;
    for (const auto* liste : {&E_Pin, &A_Pin})
        for (TBauteilPin* p : *liste)
            if (p->S)
                OnSegmentMarkieren(p->S, fMarkiert);
}

QString TIOBauteil::HintText() const
{
    QString s;
    const QString bibo = BiboName();
    if (!Praefix.isEmpty())
        s += Praefix + QLatin1Char(' ') + QString::number(fPRIndex) + QLatin1Char('\r');
    const QString name = getName();
    if (name != bibo)
        s += name + QLatin1Char('\r');
    return s + bibo;
}

QString TIOBauteil::GetString(int32_t i) const
{
    const TBauteilPin* q = Eingang(i).ConnectedTo;
    if (!q)
        return {};
    // The label of the driving output decides between text and number, not the label of this
    // input. The input's inversion is not applied here.
    if (q->Text.istText())
        return q->StringValue();
    return NumberToText(q->Value);
}

void TIOBauteil::WriteToStream(TWriter& w)
{
    TBauteil::WriteToStream(w);
    w.WriteInteger(int32_t(Pos.x()));
    w.WriteInteger(int32_t(Pos.y()));
    w.WriteInteger(static_cast<int32_t>(E_Pin.size()));
    w.WriteInteger(static_cast<int32_t>(A_Pin.size()));
    w.WriteBoolean(fPinTausch);
    for (const TBauteilPin* p : E_Pin)
        w.WriteBoolean(p->Invertiert);
    for (const TBauteilPin* p : A_Pin)
        w.WriteBoolean(p->Invertiert);
    w.WriteBoolean(RunTimeEditable);
    // A component that was never named is stored under its caption, and once read back that
    // caption counts as a set name.
    w.WriteString(getName());
}

void TIOBauteil::ReadFromStream(TReader& r, uint8_t Version)
{
    TBauteil::ReadFromStream(r, Version);
    const int32_t x = r.ReadInteger();
    const int32_t y = r.ReadInteger();
    const int32_t ein = r.ReadInteger();
    const int32_t aus = r.ReadInteger();
    // A damaged record must not make more pins than the class can have or index past the lists.
    const TPinAnzahl grenze = PinGrenze();
    if (ein < 0 || ein > std::min(grenze.Eingaenge, MaxPinAnzahl))
        throw EReadError(QStringLiteral("Ungültige Anzahl der Eingänge (%1)").arg(ein));
    if (aus < 0 || aus > std::min(grenze.Ausgaenge, MaxPinAnzahl))
        throw EReadError(QStringLiteral("Ungültige Anzahl der Ausgänge (%1)").arg(aus));
    // From version 3 on a flag per pin follows: the stream must still hold them.
    if (Version >= 3)
        r.CheckCount(int64_t(ein) + aus);
    // The position has to be in place before the counts are set, because both setters compute the
    // geometry from it.
    Pos = PlatinenPosition(x, y);
    SetEingangsAnz(ein);
    SetAusgangsAnz(aus);
    SetPinTausch(r.ReadBoolean());

    if (Version >= 3) {
        // As many flags as the record counted: a class that keeps its own pin count (a counter
        // keeps one output) reads the stream in step and sets only the pins it has.
        for (int32_t k = 0; k < ein; ++k) {
            const bool b = r.ReadBoolean();
            if (static_cast<size_t>(k) < E_Pin.size())
                E_Pin[static_cast<size_t>(k)]->Invertiert = b;
        }
        for (int32_t k = 0; k < aus; ++k) {
            const bool b = r.ReadBoolean();
            if (static_cast<size_t>(k) < A_Pin.size())
                A_Pin[static_cast<size_t>(k)]->Invertiert = b;
        }
    } else {
        // When the counts match those the component already had, its pins were not rebuilt and may
        // still carry flags, so they are cleared explicitly.
        for (const auto* liste : {&E_Pin, &A_Pin})
            for (TBauteilPin* p : *liste)
                p->Invertiert = false;
    }

    if (Version >= 40) {
        RunTimeEditable = r.ReadBoolean();
        // The name is read even during an import, where it is dropped, so that the stream stays in
        // step for whatever follows.
        const QString name = r.ReadString();
        if (!ImportModus)
            setName(name);
    } else {
        RunTimeEditable = false;
        setName(BiboName());
    }
    BerechnePositionen();
}

// --- drawing ---

QFont SchriftMitHoehe(const QString& Familie, int Hoehe)
{
    QFont f(Familie);
    if (Hoehe < 0) {
        f.setPixelSize(-Hoehe);
        return f;
    }
    // Qt sizes by the character height; the cell is taller by the font's own ratio.
    static QHash<QString, qreal> zellenAnteil;
    // Each family is measured once, at 100 pixels. If ascent and descent add up to 115, the ratio
    // is about 0.87 and a cell height of 32 becomes 28 pixels. The table has no lock, so callers
    // must not run in parallel.
    auto it = zellenAnteil.constFind(Familie);
    if (it == zellenAnteil.constEnd()) {
        QFont probe(Familie);
        probe.setPixelSize(100);
        const QFontMetricsF fm(probe);
        const qreal zelle = fm.ascent() + fm.descent();
        it = zellenAnteil.insert(Familie, zelle > 0 ? 100.0 / zelle : 1.0);
    }
    // Qt does not accept a pixel size of 0, which a very small height could round to.
    f.setPixelSize(std::max(1, qRound(Hoehe * it.value())));
    return f;
}

namespace {

// Draws Txt with its top-left corner at the painter's origin, as the canvas text output does.
void bauteilTextOben(QPainter& p, const QString& Txt)
{
    // Qt places text by its baseline, so the ascent moves the top edge to the origin.
    p.drawText(QPointF(0, p.fontMetrics().ascent()), Txt);
}

} // namespace

void TIOBauteil::DrehTextOut(QPainter& ACanvas, int X, int Y, int Winkel, const QString& Txt)
{
    if (!leinwand::TextLesbar(ACanvas))
        return;
    ACanvas.save();
    QFont f = ACanvas.font(); // keeps its size, in whatever unit it was given
    f.setFamily(QStringLiteral("Arial"));
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    f.setStyleStrategy(QFont::PreferOutline);
    ACanvas.setFont(f);
    ACanvas.translate(X, Y);
    ACanvas.rotate(-Winkel); // counter-clockwise on screen, as the escapement turns
    bauteilTextOben(ACanvas, Txt);
    ACanvas.restore();
}

void TIOBauteil::ZeichneBeschriftung(QPainter& aCanvas, const QString& S, const QColor& Farbe)
{
    // The caption runs along the box height. Three pins on the fuller side make the box 160 high
    // and leave 85; one pin leaves only 5.
    const int platz = Gehaeuse.Height() - 75;
    int hoehe = 32;
    QFont f = SchriftMitHoehe(QStringLiteral("Arial"), hoehe);
    const int texthoehe = QFontMetrics(f).height();
    auto breite = [&] { return QFontMetrics(f).horizontalAdvance(S); };
    while (breite() > platz && hoehe > 5) {
        --hoehe;
        f = SchriftMitHoehe(QStringLiteral("Arial"), hoehe);
    }
    // One step below the size that fitted leaves a little air; even a short caption is therefore
    // drawn at 31, not 32.
    --hoehe;
    f = SchriftMitHoehe(QStringLiteral("Arial"), hoehe);
    const int w = breite();
    // A caption still too long at the smallest size is left out rather than drawn over the edge.
    if (w > platz)
        return;
    const int mx = (Gehaeuse.Left + Gehaeuse.Right) / 2;
    const int my = (Gehaeuse.Top + Gehaeuse.Bottom) / 2;
    aCanvas.save();
    aCanvas.setFont(f);
    aCanvas.setPen(fMarkiert ? QColor(Qt::red) : Farbe);
    // After the quarter turn the text runs upwards from this point, so it starts half its width
    // below the middle; the 10 shifts the whole caption up a little.
    aCanvas.translate(mx - texthoehe / 2, my - 10 + w / 2);
    aCanvas.rotate(-90);
    bauteilTextOben(aCanvas, S);
    aCanvas.restore();
}
