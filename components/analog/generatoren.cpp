/*
 * Three sources compute their outputs anew in each pass from their input pins and the counter time
 * gone by. Reset takes the present counter reading as the origin and belongs before the first
 * pass, because the stored readings start at 0. The signal and pulse generators add up the time
 * between passes in Zeit, while the ramp measures it afresh from the reading stored at its
 * starting edge. All three draw their symbols through one shared polyline helper.
 */
#include "components/analog/generatoren.h"

#include "base/translate.h"
#include "core/bauteilhilfen.h"
#include "platform/clock.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The pin lists follow the index order the code uses: f and A are inputs 0 and 1, and the outputs
// run as A_SIN to A_DWN. Moving a name here means moving its index too.
const TZeitArt genSignal{"TBTFktGenerator", "SG", {"Signalgenerator", "Signal generator", "Générateur\rde signal"},
                         {"f", "A"}, {"SIN", "REC", "TRI", "SUP", "DWN"}, 18445, false, false};
const TZeitArt genPuls{"TBTPulse", "PG", {"Pulsgenerator", "Pulse generator", "Générateur\rde impulsion"},
                       {"TH", "TL"}, {"CLK"}, 18296, false, false};
const TZeitArt genRampe{"TBTRampenGenerator", "RG", {"Rampengenerator", "Ramp generator", "Rampe"},
                        {"Y1", "Y2", "T", "Y0", "|RUN"}, {"Y", "T", "RUN"}, 18446, false, false};

// Seconds between two counter readings.
double genSekunden(int64_t von, int64_t bis) { return double(bis - von) / double(ZeitFrequenz()); }

// A small symbol: the points (relative to o) as one line of width 2 in the symbol colour.
void genSymbol(QPainter& aCanvas, const TIOBauteil& B, QPoint o, std::initializer_list<QPoint> Punkte)
{
    QPolygon p;
    for (const QPoint& q : Punkte)
        p << q + o;
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(B), 2));
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.drawPolyline(p);
    aCanvas.restore();
}

} // namespace

// --- signal generator ---

TBTFktGenerator::TBTFktGenerator() : TBTZeitBT(genSignal)
{
    Praefix = SprachText("SG", "SG", "GS");
}

void TBTFktGenerator::Simuliere()
{
    const int64_t jetzt = platform::passCounter();
    Zeit += double(jetzt - AltZeit) * double(ZeitSekundenJeZaehler());
    AltZeit = jetzt;
    double fr = double(GetExtended(0));
    if (!(fr >= MinFrequenz)) // also NaN
        fr = MinFrequenz;
    double p = Zeit * fr; // the phase in periods
    // A pass later than a period keeps the phase within the period, so no wave leaves -A..A.
    if (p > 1) {
        // With f = 2 and Zeit = 0.6 the phase is 1.2; fmod by the period 0.5 leaves Zeit = 0.1 and
        // phase 0.2.
        Zeit = std::fmod(Zeit, 1 / fr);
        p = Zeit * fr;
    }
    p = std::min(p, 1.0); // a product rounded up at the period's end
    const long double A = GetExtended(1);
    const long double m = A * p;
    const long double s = A * std::sin(2 * std::numbers::pi * p);
    SetExtended(A_SIN, s);
    // For a positive A the sign of the sine tells the half of the period: the triangle climbs from
    // -A to A in the first and falls back in the second. With A = 5 and p = 0.2, m is 1, so TRI is
    // -1, SUP is -3 and DWN is 3.
    if (s >= 0) {
        SetExtended(A_REC, A);
        SetExtended(A_TRI, 4 * m - A);
    } else {
        SetExtended(A_REC, -A);
        SetExtended(A_TRI, 4 * (A - m) - A);
    }
    SetExtended(A_SUP, 2 * m - A);
    SetExtended(A_DWN, A - 2 * m);
}

void TBTFktGenerator::Reset()
{
    SetExtended(A_DWN, 0);
    StartZeit = AltZeit = platform::passCounter();
    Zeit = 0;
}

void TBTFktGenerator::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    // One sketch beside each output (40 units apart), 30 pixels inside the output side, from 40
    // pixels below the top edge; from the bottom edge upwards when the pins are swapped.
    const int schritt = 40;
    // 24 is the width of a sketch, so its right edge ends 30 pixels inside the housing.
    const int x = PinTausch() ? Gehaeuse.Left + 30 : Gehaeuse.Right - 30 - 24;
    QPoint o[5];
    for (int i = 0; i < 5; ++i)
        o[i] = PinTausch() ? QPoint(x, Gehaeuse.Bottom - 40 - i * schritt) : QPoint(x, Gehaeuse.Top + 40 + i * schritt);
    genSymbol(aCanvas, *this, o[0], {{0, 0}, {3, -4}, {6, -5}, {9, -4}, {12, 0}, {15, 4}, {18, 5}, {21, 4}, {24, 0}});
    genSymbol(aCanvas, *this, o[1], {{0, 4}, {0, -4}, {12, -4}, {12, 4}, {24, 4}, {24, -4}});
    genSymbol(aCanvas, *this, o[2], {{0, 4}, {6, -4}, {12, 4}, {18, -4}, {24, 4}});
    genSymbol(aCanvas, *this, o[3], {{0, 4}, {12, -4}, {12, 4}, {24, -4}});
    genSymbol(aCanvas, *this, o[4], {{0, -4}, {12, 4}, {12, -4}, {24, 4}});
}

// --- pulse generator ---

TBTPulse::TBTPulse() : TBTZeitBT(genPuls) {}

void TBTPulse::Simuliere()
{
    const int64_t jetzt = platform::passCounter();
    Zeit += genSekunden(AltZeit, jetzt);
    AltZeit = jetzt;
    // 0.0 has to be the first argument: a NaN input then gives 0, as the comparison 0.0 < NaN is
    // false. A negative time would otherwise add to Zeit when subtracted below.
    const double th = std::max(0.0, double(GetExtended(0)));
    const double tl = std::max(0.0, double(GetExtended(1)));
    // The time beyond the switching instant carries over, so the times stay exact on average;
    // at most one edge per pass.
    if (Status) {
        // With TH = 0.5 and Zeit = 0.52 the output falls and 0.02 s count towards the low time, so
        // TL = 0.3 ends after another 0.28 s.
        if (Zeit > th) {
            Zeit -= th;
            Status = false;
            SetBoolean(0, false);
        }
    } else if (Zeit > tl) {
        Zeit -= tl;
        Status = true;
        SetBoolean(0, true);
    }
}

void TBTPulse::Reset()
{
    SetBoolean(0, false);
    StartZeit = AltZeit = platform::passCounter();
    Zeit = 0;
    // The output starts low, so the first rising edge comes once TL has passed.
    Status = false;
}

void TBTPulse::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QPoint m((Gehaeuse.Left + Gehaeuse.Right) / 2, (Gehaeuse.Top + Gehaeuse.Bottom) / 2);
    genSymbol(aCanvas, *this, m + QPoint(-24, 8),
              {{0, 0}, {8, 0}, {8, -16}, {16, -16}, {16, 0}, {32, 0}, {32, -16}, {40, -16}, {40, 0}, {48, 0}});
}

// --- ramp generator ---

TBTRampenGenerator::TBTRampenGenerator() : TBTZeitBT(genRampe) {}

void TBTRampenGenerator::Simuliere()
{
    const bool run = GetBoolean(E_RUN);
    // A pass that sees an edge only switches the state and RUN; Y and T follow from the next pass
    // on.
    if (run != AltClk) {
        AltClk = run;
        if (!run) {
            StartZeit = platform::passCounter();
            Running = true;
            SetBoolean(A_RUN, true);
            Y1 = GetExtended(E_Y1);
            Y2 = GetExtended(E_Y2);
            Tn = GetExtended(E_T);
        } else {
            Running = false;
            SetBoolean(A_RUN, false);
        }
        return;
    }
    // Y0 is not latched: while no ramp runs, Y follows it in each pass.
    if (!Running) {
        SetExtended(A_Y, GetExtended(E_Y0));
        return;
    }
    Zeit = genSekunden(StartZeit, platform::passCounter());
    // The ending pass sets T to exactly Tn, not to the later time measured, and leaves Y alone;
    // the next pass returns Y to Y0.
    if (Tn < Zeit) {
        SetBoolean(A_RUN, false);
        Running = false;
        SetExtended(A_T, Tn);
        return;
    }
    // Tn = 0 gets here only while Zeit is still 0, and the test avoids 0 / 0. With Y1 = 2, Y2 = 10
    // and Tn = 4, Y is 4 after 1 s.
    SetExtended(A_Y, Tn == 0 ? Y2 : Y1 + (Y2 - Y1) * Zeit / Tn);
    SetExtended(A_T, Zeit);
}

void TBTRampenGenerator::Reset()
{
    SetBoolean(A_RUN, false);
    StartZeit = platform::passCounter();
    Zeit = 0;
    Running = false;
    // The remembered level is low, so an input already low after Reset starts nothing; it must go
    // high first.
    AltClk = false;
}

void TBTRampenGenerator::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QPoint m((Gehaeuse.Left + Gehaeuse.Right) / 2, (Gehaeuse.Top + Gehaeuse.Bottom) / 2);
    genSymbol(aCanvas, *this, m + QPoint(-24, 8), {{0, 0}, {12, 0}, {36, -24}, {48, -24}});
}
