#pragma once
// Gaps in a recording, for every chart that draws one. Samples are taken at multiples of a time
// base; a sample that could not be taken (a meter unplugged, a run paused, a tick the run did not
// reach) is left out, and the times jump. A chart draws its curve thinned out, from some of the
// samples: between two drawn samples that have samples missing between them it breaks the line
// instead of joining them with a straight line that would look like a signal.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

class TKurvenLuecken {
public:
    // Between drawn samples at times xa and xb, `Positionen` list positions apart in the full
    // list: samples are missing when the time between them is more than one and a half steps a
    // position, and more than `Erlaubt` steps beyond their own. A recorder whose run misses a
    // tick or three now and then (a loaded machine, a meter answering late) is drawn whole with
    // FehlTakte; thinned out, a gap breaks once it is about half a drawn point's spacing wide. A
    // chart that fills its own late ticks (Erlaubt 0) has no tick to miss: every sample missing
    // between two drawn ones is an outage, and breaks the line.
    static constexpr int FehlTakte = 3;
    static bool Luecke(double xa, double xb, int64_t Positionen, double Schritt, int Erlaubt = FehlTakte)
    {
        const double d = xb - xa, n = double(Positionen);
        if (Positionen <= 0)
            return false;
        if (Erlaubt == 0)
            return d > (n + 0.5) * Schritt;
        return d > 1.5 * n * Schritt && d > (n + Erlaubt) * Schritt;
    }

    // The step the samples came at, from n drawn samples (the k-th at list position Pos(k) and
    // time X(k)): the time base, or the usual time a position of the drawn samples when that is
    // wider. A run whose passes come slower than its time base leaves ticks out all along: that
    // is its pace, not a gap. A handful of drawn samples says too little: the time base then.
    template <class PosF, class XF>
    double Schritt(size_t n, double TimeBase, PosF Pos, XF X)
    {
        fSchritte.clear();
        for (size_t k = 1; k < n; ++k) {
            const int64_t d = int64_t(Pos(k)) - int64_t(Pos(k - 1));
            if (d > 0)
                fSchritte.push_back((double(X(k)) - double(X(k - 1))) / double(d));
        }
        if (fSchritte.size() < kMindestens)
            return TimeBase;
        // The lower median: gaps are few and wide, so they never decide it.
        const auto mitte = fSchritte.begin() + std::ptrdiff_t((fSchritte.size() - 1) / 2);
        std::nth_element(fSchritte.begin(), mitte, fSchritte.end());
        const double ueblich = *mitte;
        return std::isfinite(ueblich) && ueblich > TimeBase ? ueblich : TimeBase;
    }

private:
    static constexpr size_t kMindestens = 4;
    std::vector<double> fSchritte; // reused from drawing to drawing
};
