/*
 * Measures real time on the performance counter and turns it into sampling periods, filter steps
 * and waiting times for the components built on this base. A derived class passes a constant table
 * entry, from which the constructor sets names and pin counts. Its step function then compares the
 * time since the mark with the chosen period and moves the mark on. The period is kept twice, as
 * seconds for the steps and as a list index for the dialog, and the record carries both. The
 * low-pass has a mark of its own, so it can run in passes where no sample is due.
 */
#include "components/analog/zeitbasis.h"

#include "base/format.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/real48.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "platform/clock.h"

#include <QPainter>
#include <QPolygon>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct ZeitbasisZeile {
    const char* Text;
    long double Dezimal;
};

// The position in this list is what records store as the index, so a new entry in the middle would
// shift the choice shown for existing records.
const ZeitbasisZeile zeitbasisListe[ZeitbasisAnzahl] = {
    {"Max", -1},       {"1 ms", 0.001L},  {"2 ms", 0.002L},  {"5 ms", 0.005L},   {"10 ms", 0.01L},
    {"20 ms", 0.02L},  {"50 ms", 0.05L},  {"100 ms", 0.1L},  {"200 ms", 0.2L},   {"500 ms", 0.5L},
    {"1 s", 1},        {"2 s", 2},        {"5 s", 5},        {"10 s", 10},       {"30 s", 30},
    {"1 min", 60},     {"2 min", 120},    {"5 min", 300},    {"10 min", 600},    {"20 min", 1200},
    {"30 min", 1800},
};

// Names left out of a table entry are null pointers, so the count stops at the first of them:
// {"E", "/RST"} gives 2. The limit ends the loop when the array is full and has no null.
int32_t zeitAnzahl(const char* const* l, int32_t max)
{
    int32_t n = 0;
    while (n < max && l[n])
        ++n;
    return n;
}

} // namespace

long double ZeitbasisWert(int32_t i)
{
    if (i < 0 || i >= ZeitbasisAnzahl)
        return -1;
    // The detour through the 48-bit real gives the same value that a record gives back on loading,
    // so a period just chosen and a loaded one compare equal.
    return Real48Wert(Real48Aus(zeitbasisListe[i].Dezimal).value_or(TReal48{}));
}

QStringList ZeitbasisTexte()
{
    QStringList l;
    for (const auto& z : zeitbasisListe)
        l << QString::fromLatin1(z.Text);
    return l;
}

long double ZeitFrequenz()
{
    return static_cast<long double>(QPCFrequenz > 0 ? QPCFrequenz : platform::perfFrequency());
}

long double zeitbasis_detail::kehrwertNeu()
{
    const int64_t f = QPCFrequenz > 0 ? QPCFrequenz : platform::perfFrequency();
    // The cache belongs to the thread and starts with frequency 0, so each thread divides once for
    // itself. While QPCFrequenz is still 0 the inline caller comes here every time, and this
    // comparison saves the division.
    if (f != kehrwert.frequenz) {
        kehrwert.frequenz = f;
        kehrwert.wert = 1.0L / static_cast<long double>(f);
    }
    return kehrwert.wert;
}

// --- filter ---

long double TFilter::Schritt(long double sample)
{
    const int64_t jetzt = platform::passCounter();
    // k is the elapsed time in units of the filter's time constant: at 10 Hz a pass of 1 ms gives
    // 0.001 * 62.83 = 0.063. After a pause in which the filter was inactive k is large, and the
    // stages land on the sample.
    const long double k = static_cast<long double>(jetzt - Filter_T) * ZeitSekundenJeZaehler() * wGrenz;
    Filter_T = jetzt;
    // The exact response of the four-stage chain to the sample held over the interval: stage j
    // moves toward the sample by e^-k times its own and the earlier stages' distances weighted
    // k^m/m!. Equal to a first-order step per stage for small k, and never beyond the sample for
    // a large k, so a slow pass cannot make the stages swing.
    const long double e = k > 0 ? std::exp(-k) : 1.0L;
    const long double kk = k > 0 ? k : 0.0L;
    // All distances are taken before any stage is written, since stage j needs the old values of
    // stages 0 to j.
    long double abstand[4];
    for (int i = 0; i < 4; ++i)
        abstand[i] = FilterOut[i] - sample;
    for (int j = 0; j < 4; ++j) {
        long double summe = 0, gewicht = 1;
        // The weight runs through 1, k, k^2/2 and k^3/6. From cleared stages with sample 1 and k =
        // 1, stage 0 becomes 1 - 0.368 = 0.632 and stage 1 becomes 1 - 2 * 0.368 = 0.264.
        for (int m = 0; m <= j; ++m) {
            summe += abstand[j - m] * gewicht;
            gewicht *= kk / (m + 1);
        }
        FilterOut[j] = std::clamp(sample + e * summe, -Grenze, Grenze);
    }
    return FilterOut[3];
}

void TFilter::Reset()
{
    // Without a fresh mark the first step would cover all the time since the last step, or since
    // count 0.
    Filter_T = platform::passCounter();
    for (int32_t i = 0; i < Ordnung && i < 8; ++i)
        FilterOut[i] = 0;
}

void TFilter::WriteToStream(TWriter& w) const
{
    // The order and types must match ReadFromStream. Stages and mark are run-time state and stay
    // out of the record.
    w.WriteInteger(FilterVersion);
    w.WriteBoolean(Aktiv);
    w.WriteFloat(wGrenz);
    w.WriteInteger(Typ);
    w.WriteInteger(Ordnung);
}

void TFilter::ReadFromStream(TReader& r)
{
    FilterVersion = r.ReadInteger();
    Aktiv = r.ReadBoolean();
    wGrenz = r.ReadFloat();
    Typ = r.ReadInteger();
    Ordnung = std::clamp(r.ReadInteger(), 0, 8);
}

// --- time-based frame ---

TBTZeitBT::TBTZeitBT(const TZeitArt& Art) : fArt(Art)
{
    // The entry is held by reference, so it has to outlive the component.
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    Praefix = QString::fromLatin1(Art.Praefix);
    HasteDialog = Art.MitZeitbasis;
    HelpContext = Art.HelpContext;
    SetEingangsAnz(zeitAnzahl(Art.Eingaenge, 6));
    SetAusgangsAnz(zeitAnzahl(Art.Ausgaenge, 5));
}

QString TBTZeitBT::BiboName() const { return SprachText(fArt.Bibo[0], fArt.Bibo[1], fArt.Bibo[2]); }

void TBTZeitBT::ErsetzeEingangsnamen()
{
    const int32_t n = zeitAnzahl(fArt.Eingaenge, 6);
    for (size_t i = 0; i < E_Pin.size() && int32_t(i) < n; ++i)
        E_Pin[i]->Text = QString::fromUtf8(fArt.Eingaenge[i]);
}

void TBTZeitBT::ErsetzeAusgangsnamen()
{
    const int32_t n = zeitAnzahl(fArt.Ausgaenge, 5);
    for (size_t i = 0; i < A_Pin.size() && int32_t(i) < n; ++i)
        A_Pin[i]->Text = QString::fromUtf8(fArt.Ausgaenge[i]);
}

void TBTZeitBT::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    if (!fArt.MitZeitbasis)
        return;
    // The period is always a list value, which the 48-bit real holds.
    const TReal48 b = Real48Aus(Timebase).value_or(TReal48{});
    w.Write(b.data(), 6);
    const int16_t le = qToLittleEndian(CBTimebaseIndex);
    w.Write(&le, 2);
}

void TBTZeitBT::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, zeitAnzahl(fArt.Eingaenge, 6), zeitAnzahl(fArt.Ausgaenge, 5));
    if (!fArt.MitZeitbasis)
        return;
    TReal48 b{};
    r.Read(b.data(), 6);
    Timebase = Real48Wert(b);
    int16_t i = 0;
    r.Read(&i, 2);
    CBTimebaseIndex = qFromLittleEndian(i);
    // An old index 0 becomes 7, which is "100 ms" in the present list. The seconds were read
    // directly and need no shift.
    if (fArt.IndexAltPlus7 && Version < 3)
        CBTimebaseIndex = int16_t(CBTimebaseIndex + 7);
}

int64_t TBTZeitBT::PeriodeZaehler(long double Perioden) const
{
    // Rounding comes after the multiplication, so 999 periods are rounded once and not 999 times.
    // A period of 10 ms on a 10 MHz counter gives 100000 counts.
    return static_cast<int64_t>(std::llround(Timebase * Perioden * ZeitFrequenz()));
}

int32_t TBTZeitBT::ZeitDialog(TFilter* Filter)
{
    TBauteilDialog dlg(*this, getName());
    int32_t index = CBTimebaseIndex;
    dlg.Sheet().AddComboProp(Translate(QStringLiteral("Abtastrate")), &index, ZeitbasisTexte(), 64);
    bool aktiv = Filter ? Filter->Aktiv : false;
    QString fo;
    if (Filter) {
        // The filter keeps an angular frequency while the row shows hertz: 62.83 appears as 10,
        // and the same factor turns the text back after the dialog.
        fo = NumberToText(Filter->wGrenz / (2 * std::numbers::pi_v<long double>));
        dlg.Sheet().AddCaptionProp(Translate(QStringLiteral("Filter")));
        dlg.Sheet().AddCheckProp(Translate(QStringLiteral("Aktivieren")), &aktiv);
        dlg.Sheet().AddEditProp(Translate(QStringLiteral("Filter")) + QStringLiteral(" fo [Hz]"), &fo, 0, 64);
    }
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    if (Filter) {
        Filter->Aktiv = aktiv;
        Filter->wGrenz = TextToNumber(fo) * 2 * std::numbers::pi_v<long double>;
    }
    CBTimebaseIndex = int16_t(index);
    if (index >= 0 && index < ZeitbasisAnzahl)
        Timebase = ZeitbasisWert(index);
    return ergebnis;
}

void TBTZeitBT::ZeichneAntwort(QPainter& aCanvas, std::initializer_list<QPoint> Punkte)
{
    const QPoint m((Gehaeuse.Left + Gehaeuse.Right) / 2, (Gehaeuse.Top + Gehaeuse.Bottom) / 2);
    aCanvas.save();
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.setPen(Qt::black);
    // Both corners belong to the rectangle, which makes it 80 by 80. The points use the same
    // centre as origin with y growing downwards, so a rising curve has falling y values.
    aCanvas.drawRect(QRect(QPoint(m.x() - 40, m.y() - 54), QPoint(m.x() + 39, m.y() + 25)));
    QPolygon p;
    for (const QPoint& q : Punkte)
        p << q + m;
    aCanvas.setPen(QPen(Qt::red, 2));
    aCanvas.drawPolyline(p);
    aCanvas.restore();
}
