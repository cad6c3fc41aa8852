#include "components/analog/messglieder.h"

#include "base/proprows.h"
#include "base/real48.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "platform/clock.h"

#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

const TZeitArt messMittelwert{"TBTMittelwert", "MW", {"Mittelwert", "Mean value", "Valeur moyenne"}, {"E"}, {"A"}, 18435, false, false};
const TZeitArt messDelay{"TBT_AnalogDelay", "ADL", {"Analogverzögerung", "Analogue delay", "Délai analogique"},
                         {"IN", "|CLK"}, {"OUT"}, 18427, false, false};
const TZeitArt messFreq{"TBTFreqCount", "FC", {"Frequenzzähler", "Frequency\rcounter", "Compteur\rfréquence"},
                        {"CLK"}, {"f"}, 18510, false, false};

struct MessPeriode {
    const char* Text;
    long double Sekunden;
};

const MessPeriode messPerioden[MittelwertPeriodenAnzahl] = {
    {"0.1 s", 0.1L}, {"0.2 s", 0.2L}, {"0.5 s", 0.5L}, {"1 s", 1},         {"2 s", 2},          {"5 s", 5},           {"10 s", 10},
    {"30 s", 30},    {"1 min", 60},   {"2 min", 120},  {"5 min", 300},     {"10 min", 600},     {"20 min", 1200},     {"30 min", 1800},
};

QPoint messMitte(const TRect& g) { return {(g.Left + g.Right) / 2, (g.Top + g.Bottom) / 2}; }

} // namespace

long double MittelwertPeriode(int32_t i)
{
    if (i < 0 || i >= MittelwertPeriodenAnzahl)
        return -1;
    return Real48Wert(Real48Aus(messPerioden[i].Sekunden).value_or(TReal48{}));
}

QStringList MittelwertTexte()
{
    QStringList l;
    for (const auto& p : messPerioden)
        l << QString::fromLatin1(p.Text);
    return l;
}

// --- mean value ---

TBTMittelwert::TBTMittelwert() : TBTZeitBT(messMittelwert)
{
    Praefix = SprachText("MW", "MV", "VM");
    HasteDialog = true;
    WillsteTakt = true;
    CBTimebaseIndex = 0;
    SetTimebase(MittelwertPeriode(0));
}

void TBTMittelwert::SetTimebase(long double Periode)
{
    Timebase = Periode;
    // A period from a record may be anything: at least one tick, at most what 16 bits count.
    const long double t = std::round(Periode * TakteProSekunde);
    Teiler = t >= 65535 ? uint16_t(65535) : t >= 1 ? uint16_t(t) : uint16_t(1);
    TeilerCount = uint16_t(Teiler - 1);
}

void TBTMittelwert::Takt()
{
    TeilerCount = uint16_t(TeilerCount + 1);
    if (TeilerCount < Teiler)
        return;
    MWerte[MWCount] = GetExtended(0);
    ++MWCount;
    // The mean is formed anew from the ring at every sample, so no rounding error accumulates.
    const int32_t n = ResetFlag ? MWCount : MWAnz;
    long double summe = 0;
    for (int32_t i = 0; i < n; ++i)
        summe += MWerte[i];
    SetExtended(0, summe / n);
    if (MWCount >= MWAnz) {
        ResetFlag = false;
        MWCount = 0; // the next sample overwrites the oldest
    }
    TeilerCount = 0;
}

void TBTMittelwert::Reset()
{
    SetExtended(0, GetExtended(0));
    TeilerCount = uint16_t(Teiler - 1); // the first tick after the reset takes a sample
    ResetFlag = true;
    MWCount = 0;
    std::fill(std::begin(MWerte), std::end(MWerte), 0.0L);
}

void TBTMittelwert::WriteToStream(TWriter& w)
{
    TBTZeitBT::WriteToStream(w);
    const TReal48 b = Real48Aus(Timebase).value_or(TReal48{});
    w.Write(b.data(), 6);
    const int16_t le = qToLittleEndian(CBTimebaseIndex);
    w.Write(&le, 2);
    w.WriteInteger(MWAnz);
}

void TBTMittelwert::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTZeitBT::ReadFromStream(r, Version);
    TReal48 b{};
    r.Read(b.data(), 6);
    int16_t i = 0;
    r.Read(&i, 2);
    CBTimebaseIndex = qFromLittleEndian(i);
    MWAnz = std::clamp(r.ReadInteger(), 2, MaxWerte); // the ring holds MaxWerte samples
    SetTimebase(Real48Wert(b));
}

int32_t TBTMittelwert::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    int32_t index = CBTimebaseIndex;
    dlg.Sheet().AddComboProp(Translate(QStringLiteral("Abtastrate")), &index, MittelwertTexte(), 64);
    dlg.Sheet().AddSpinProp(Translate(QStringLiteral("Anzahl der Messwerte zur Bildung des Mittelwertes")), &MWAnz, 2, MaxWerte, 64);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    MWAnz = std::clamp(MWAnz, 2, MaxWerte);
    CBTimebaseIndex = int16_t(index);
    if (index >= 0 && index < MittelwertPeriodenAnzahl)
        SetTimebase(MittelwertPeriode(index));
    Reset(); // the averaging starts anew, also during a run
    return ergebnis;
}

void TBTMittelwert::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QPoint m = messMitte(Gehaeuse);
    SymbolText(aCanvas, *this, 40, m.x() - 32, m.y() - 34, SprachText("MW", "MV", "VM"));
}

// --- analog delay ---

TBT_AnalogDelay::TBT_AnalogDelay() : TBTZeitBT(messDelay)
{
    HasteDialog = true;
    setSpeicherAnz(100);
}

void TBT_AnalogDelay::setSpeicherAnz(int32_t n)
{
    n = std::clamp(n, 1, MaxVerzoegerung);
    ClearSpeicher();
    Speicher.assign(size_t(n) + 1, 0.0L);
    fSpeicherAnz = n;
    Position = 0;
}

void TBT_AnalogDelay::Simuliere()
{
    const bool clk = GetBoolean(1);
    if (!clk && CKAlt) {
        SetExtended(0, Speicher[size_t(Position)]);
        Speicher[size_t(Position)] = GetExtended(0);
        if (++Position >= fSpeicherAnz)
            Position = 0;
    }
    CKAlt = clk;
}

void TBT_AnalogDelay::Reset()
{
    std::fill(Speicher.begin(), Speicher.end(), 0.0L);
    Position = 0;
}

void TBT_AnalogDelay::WriteToStream(TWriter& w)
{
    TBTZeitBT::WriteToStream(w);
    w.WriteInteger(fSpeicherAnz);
}

void TBT_AnalogDelay::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTZeitBT::ReadFromStream(r, Version);
    setSpeicherAnz(r.ReadInteger());
}

int32_t TBT_AnalogDelay::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    int32_t n = fSpeicherAnz;
    dlg.Sheet().AddSpinProp(Translate(QStringLiteral("Verzögerung")) + QStringLiteral(" [x CLK]"), &n, 1, MaxVerzoegerung, 64);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    setSpeicherAnz(n); // also on Cancel: the line starts empty
    return ergebnis;
}

void TBT_AnalogDelay::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, QStringLiteral("ADL"), Qt::black);
}

// --- frequency counter ---

TBTFreqCount::TBTFreqCount() : TBTZeitBT(messFreq) {}

void TBTFreqCount::Simuliere()
{
    const int64_t jetzt = platform::passCounter();
    const bool clk = GetBoolean(0);
    if (clk && !CLKAlt) {
        if (T1 != jetzt) {
            // The edge period's reciprocal, weighted 0.9999 new against 0.0001 old.
            const long double periode = static_cast<long double>(jetzt - T1) / ZeitFrequenz();
            Frequenz = (9999 / periode + Frequenz) / 10000;
        }
        ++Count;
        T1 = jetzt;
    }
    CLKAlt = clk;
    // The gate: one second to within 10 us.
    if (std::llround(Vergangen(jetzt) * 100000) >= 100000) {
        // A gate without an edge has no period to show: a signal that stopped reads 0, not
        // the frequency of its last edges.
        if (Count == 0)
            Frequenz = 0;
        SetExtended(0, Frequenz > 100 ? Frequenz : static_cast<long double>(Count));
        Count = 0;
        QPC_T = jetzt;
    }
}

// The first edge of a run is measured from the run's start, not from the last run or the
// counter's origin, and a level already present at the start (an open input reads high) is no
// edge.
void TBTFreqCount::Reset()
{
    QPC_T = T1 = platform::passCounter();
    CLKAlt = GetBoolean(0);
    Count = 0;
    SetExtended(0, 0);
    Frequenz = 0;
}

void TBTFreqCount::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QPoint m = messMitte(Gehaeuse);
    QFont f = SchriftMitHoehe(QStringLiteral("Arial"), 60);
    f.setItalic(true);
    aCanvas.save();
    aCanvas.setFont(f);
    aCanvas.setPen(SymbolFarbe(*this));
    aCanvas.setBackgroundMode(Qt::TransparentMode);
    aCanvas.drawText(QPoint(m.x() - 10, m.y() - 42 + aCanvas.fontMetrics().ascent()), QStringLiteral("f"));
    aCanvas.restore();
}
