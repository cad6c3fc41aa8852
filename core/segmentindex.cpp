/*
 * Files the segments of a sheet by end point and by the row or column they run along, and finds
 * those touching a given point or segment. Aufnehmen and Entfernen take a segment in and out,
 * while Bewegt only queues it until MitEnde or Verbundene asks and Nachfuehren works off the
 * queue. Sorting and removal go by the ends copied into the segment at its last entry
 * (fIndexStart, fIndexStop), so a segment moved since is still found at its old place. Verbundene
 * joins three searches: ends on ends, S's ends inside others, and others' ends inside S.
 */
#include "core/segmentindex.h"

#include "core/segment.h"

#include <algorithm>

namespace {

// Order-keeping map of a signed coordinate onto an unsigned one.
uint64_t segindexOhneVorzeichen(int32_t v)
{
    // Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFFFFFF and 0
    // becomes 0x80000000.
    return uint64_t(uint32_t(v) ^ 0x80000000u);
}

void segindexWeg(std::vector<TSegment*>& liste, TSegment* S)
{
    const auto it = std::find(liste.begin(), liste.end(), S);
    if (it == liste.end())
        return;
    *it = liste.back();
    liste.pop_back();
}

// A zero-length or slanted segment is neither horizontal nor vertical here, so it is filed by its
// ends alone.
bool segindexWaagerecht(QPoint a, QPoint b)
{
    return a.y() == b.y() && a.x() != b.x();
}

bool segindexSenkrecht(QPoint a, QPoint b)
{
    return a.x() == b.x() && a.y() != b.y();
}

void segindexSortiertRein(std::vector<int32_t>& v, int32_t x)
{
    // Points mostly come in ascending order (loading, placing row by row): the end is tried first.
    if (v.empty() || v.back() < x) {
        v.push_back(x);
        return;
    }
    v.insert(std::lower_bound(v.begin(), v.end(), x), x);
}

void segindexSortiertRaus(std::unordered_map<int32_t, std::vector<int32_t>>& m, int32_t k, int32_t x)
{
    const auto it = m.find(k);
    if (it == m.end())
        return;
    std::vector<int32_t>& v = it->second;
    const auto pos = std::lower_bound(v.begin(), v.end(), x);
    if (pos != v.end() && *pos == x)
        v.erase(pos);
    if (v.empty())
        m.erase(it);
}

} // namespace

TSegmentIndex::~TSegmentIndex()
{
    // Segments that outlive the index must not report to it any more.
    for (TSegment* s : fAlle) {
        s->fIndex = nullptr;
        s->fAllePos = -1;
        s->fPinNaechster = nullptr;
    }
}

TSegmentIndex::Schluessel TSegmentIndex::PunktSchluessel(int32_t x, int32_t y)
{
    // (3, -1) gives 0x7FFFFFFF80000003: y in the upper half, x in the lower, so no two points
    // share a key.
    return (segindexOhneVorzeichen(y) << 32) | segindexOhneVorzeichen(x);
}

void TSegmentIndex::Aufnehmen(TSegment* S)
{
    if (!S || S->fIndex == this)
        return;
    S->fIndex = this;
    S->fIndexVeraltet = false;
    Eintragen(S);
    S->fAllePos = int32_t(fAlle.size());
    fAlle.push_back(S);
    if (S->Bauteil) {
        const uint64_t k = BauteilSchluessel(S->Bauteil);
        const auto kopf = fPinSegmente.Finde(k);
        S->fPinNaechster = kopf.empty() ? nullptr : kopf[0];
        if (kopf.empty())
            fPinSegmente.Hinzu(k, S);
        else
            fPinSegmente.Ersetzen(k, kopf[0], S);
    }
}

void TSegmentIndex::Entfernen(TSegment* S)
{
    if (!S || S->fIndex != this)
        return;
    // Taken off the queue first, or Nachfuehren would later enter a segment again that has left
    // the index.
    if (S->fIndexVeraltet) {
        segindexWeg(fVeraltet, S);
        S->fIndexVeraltet = false;
    }
    Austragen(S);
    S->fIndex = nullptr;
    // The last segment fills the gap, so no search is needed. If S is itself the last, it is
    // written onto its own place, and setting fAllePos to -1 afterwards still leaves the right
    // value.
    TSegment* letztes = fAlle.back();
    fAlle[size_t(S->fAllePos)] = letztes;
    letztes->fAllePos = S->fAllePos;
    fAlle.pop_back();
    S->fAllePos = -1;
    if (S->Bauteil) {
        // A component's pin segments mostly go all together, the last made first.
        const uint64_t k = BauteilSchluessel(S->Bauteil);
        // With pin segments a, b, c made in that order the chain is c, b, a: taking out c only
        // changes the head, taking out a walks past c and b. S->Bauteil must still be what it was
        // in Aufnehmen, or the wrong chain is searched.
        const auto kopf = fPinSegmente.Finde(k);
        if (!kopf.empty() && kopf[0] == S) {
            if (S->fPinNaechster)
                fPinSegmente.Ersetzen(k, S, S->fPinNaechster);
            else
                fPinSegmente.Weg(k, S);
        } else if (!kopf.empty()) {
            TSegment* vor = kopf[0];
            while (vor->fPinNaechster && vor->fPinNaechster != S)
                vor = vor->fPinNaechster;
            if (vor->fPinNaechster == S)
                vor->fPinNaechster = S->fPinNaechster;
        }
        S->fPinNaechster = nullptr;
    }
}

std::vector<TSegment*> TSegmentIndex::PinSegmente(const TIOBauteil* B) const
{
    std::vector<TSegment*> r;
    const auto kopf = fPinSegmente.Finde(BauteilSchluessel(B));
    for (TSegment* s = kopf.empty() ? nullptr : kopf[0]; s; s = s->fPinNaechster)
        r.push_back(s);
    std::reverse(r.begin(), r.end()); // in the order they were made
    return r;
}

void TSegmentIndex::Bewegt(TSegment* S)
{
    if (!S || S->fIndex != this || S->fIndexVeraltet)
        return;
    // A drag moves a segment many times; it is indexed anew only when someone asks.
    S->fIndexVeraltet = true;
    fVeraltet.push_back(S);
}

void TSegmentIndex::Nachfuehren()
{
    // Austragen has to come first: it needs the old ends, which Eintragen overwrites.
    for (TSegment* s : fVeraltet) {
        Austragen(s);
        Eintragen(s);
        s->fIndexVeraltet = false;
    }
    fVeraltet.clear();
}

void TSegmentIndex::Eintragen(TSegment* S)
{
    S->fIndexStart = S->Start;
    S->fIndexStop = S->Stop;
    const auto punkt = [&](QPoint p) {
        if (fPunkte.Hinzu(PunktSchluessel(p.x(), p.y()), S)) {
            segindexSortiertRein(fZeilenX[p.y()], p.x());
            segindexSortiertRein(fSpaltenY[p.x()], p.y());
        }
    };
    punkt(S->Start);
    if (S->Stop != S->Start)
        punkt(S->Stop);
    if (segindexWaagerecht(S->Start, S->Stop))
        LinieRein(fWaagerecht[S->Start.y()], S, true);
    else if (segindexSenkrecht(S->Start, S->Stop))
        LinieRein(fSenkrecht[S->Start.x()], S, false);
}

namespace {

// Where an indexed straight segment begins and ends along its line, as one sortable number.
int64_t segindexStrecke(bool Waagerecht, const TSegment* S, QPoint A, QPoint B)
{
    (void)S;
    const int32_t a = Waagerecht ? A.x() : A.y(), b = Waagerecht ? B.x() : B.y();
    // Begin 10 and end 30 give 10 in the upper half and 0x8000001E in the lower. The flipped sign
    // bit lets negative ends sort before positive ones although the lower half compares as
    // unsigned.
    return (int64_t(std::min(a, b)) << 32) | int64_t(uint32_t(std::max(a, b)) ^ 0x80000000u);
}

int32_t segindexAnfangVon(int64_t Strecke)
{
    return int32_t(Strecke >> 32);
}

int32_t segindexEndeVon(int64_t Strecke)
{
    return int32_t(uint32_t(Strecke) ^ 0x80000000u);
}

} // namespace

int64_t TSegmentIndex::Strecke(const TSegment* S, bool Waagerecht)
{
    return segindexStrecke(Waagerecht, S, S->fIndexStart, S->fIndexStop);
}

void TSegmentIndex::LinieRein(TLinie& L, TSegment* S, bool Waagerecht)
{
    const int64_t strecke = Strecke(S, Waagerecht);
    // An upper bound is enough for LinieDurch: once the longest segment is gone, its search merely
    // starts further back than it must.
    L.MaxLaenge = std::max(L.MaxLaenge, segindexEndeVon(strecke) - segindexAnfangVon(strecke));
    std::vector<TSegment*>& v = L.Segmente;
    if (v.empty() || Strecke(v.back(), Waagerecht) <= strecke) {
        v.push_back(S);
        return;
    }
    const auto pos = std::upper_bound(v.begin(), v.end(), strecke,
                                      [&](int64_t w, const TSegment* x) { return w < Strecke(x, Waagerecht); });
    v.insert(pos, S);
}

void TSegmentIndex::LinieRaus(std::unordered_map<int32_t, TLinie>& Linien, int32_t Nr, TSegment* S, bool Waagerecht)
{
    const auto it = Linien.find(Nr);
    if (it == Linien.end())
        return;
    std::vector<TSegment*>& v = it->second.Segmente;
    const int64_t strecke = Strecke(S, Waagerecht);
    // Several segments may share the same begin and end, so the binary search finds the first of
    // them and the loop goes on to S itself.
    auto pos = std::lower_bound(v.begin(), v.end(), strecke,
                                [&](const TSegment* x, int64_t w) { return Strecke(x, Waagerecht) < w; });
    while (pos != v.end() && *pos != S && Strecke(*pos, Waagerecht) == strecke)
        ++pos;
    if (pos != v.end() && *pos == S)
        v.erase(pos);
    if (v.empty())
        Linien.erase(it);
}

void TSegmentIndex::PunktAustragen(QPoint P, TSegment* S)
{
    // The result of Weg decides whether the coordinates go too. While other segments end at the
    // point they must stay, or EndenInnen would miss those segments.
    if (fPunkte.Weg(PunktSchluessel(P.x(), P.y()), S)) {
        segindexSortiertRaus(fZeilenX, P.y(), P.x());
        segindexSortiertRaus(fSpaltenY, P.x(), P.y());
    }
}

void TSegmentIndex::Austragen(TSegment* S)
{
    const QPoint a = S->fIndexStart, b = S->fIndexStop;
    PunktAustragen(a, S);
    if (b != a)
        PunktAustragen(b, S);
    if (segindexWaagerecht(a, b))
        LinieRaus(fWaagerecht, a.y(), S, true);
    else if (segindexSenkrecht(a, b))
        LinieRaus(fSenkrecht, a.x(), S, false);
}

std::span<TSegment* const> TSegmentIndex::MitEnde(QPoint P)
{
    Nachfuehren();
    return fPunkte.Finde(PunktSchluessel(P.x(), P.y()));
}

// Every segment with an end strictly inside S, with that end.
template <class F>
void TSegmentIndex::EndenInnen(const TSegment& S, F f)
{
    const QPoint a = S.Start, b = S.Stop;
    const bool waagerecht = segindexWaagerecht(a, b);
    if (!waagerecht && !segindexSenkrecht(a, b))
        return;
    // Along the line: the coordinate that runs, between the ends.
    const int32_t v0 = waagerecht ? std::min(a.x(), b.x()) : std::min(a.y(), b.y());
    const int32_t v1 = waagerecht ? std::max(a.x(), b.x()) : std::max(a.y(), b.y());
    if (v1 - v0 < 2)
        return;
    const auto& linien = waagerecht ? fZeilenX : fSpaltenY;
    const auto linie = linien.find(waagerecht ? a.y() : a.x());
    if (linie == linien.end())
        return;
    const std::vector<int32_t>& v = linie->second;
    // Both ends are left out: for a segment from 10 to 30 the range is 11 to 29. A segment lying
    // wholly inside S is reported twice, once for each end, and f has to cope with that.
    const auto bis = std::upper_bound(v.begin(), v.end(), v1 - 1);
    for (auto it = std::lower_bound(v.begin(), v.end(), v0 + 1); it < bis; ++it) {
        const QPoint p = waagerecht ? QPoint(*it, a.y()) : QPoint(a.x(), *it);
        for (TSegment* s : fPunkte.Finde(PunktSchluessel(p.x(), p.y())))
            f(s, p);
    }
}

// Every segment on whose inside P lies.
template <class F>
void TSegmentIndex::Durch(QPoint P, F f)
{
    LinieDurch(fWaagerecht, P.y(), P.x(), P, f);
    LinieDurch(fSenkrecht, P.x(), P.y(), P, f);
}

// The segments of one line through Entlang: of those beginning before it, and not further back
// than the line's longest, each group with one beginning is searched for the ones ending after
// it. So a point where thousands of equal wires end is not gone over for each of them.
template <class F>
void TSegmentIndex::LinieDurch(const std::unordered_map<int32_t, TLinie>& Linien, int32_t Nr, int32_t Entlang, QPoint P, F f)
{
    const auto it = Linien.find(Nr);
    if (it == Linien.end())
        return;
    // The map's address tells the direction, so callers must pass the member itself and not a
    // copy.
    const bool waagerecht = &Linien == &fWaagerecht;
    const auto strecke = [waagerecht](const TSegment* x) { return Strecke(x, waagerecht); };
    const auto vor = [&](const TSegment* x, int64_t w) { return strecke(x) < w; };
    const std::vector<TSegment*>& v = it->second.Segmente;
    // With Entlang 50 and MaxLaenge 30 the search starts at begin 20, as nothing that begins
    // earlier can reach past 50. The clamp keeps the begin within 32 bits, so the key built from
    // it fits in 64.
    const int64_t ab = std::max<int64_t>(int64_t(Entlang) - it->second.MaxLaenge, INT32_MIN);
    auto pos = std::lower_bound(v.begin(), v.end(), ab * (int64_t(1) << 32), vor);
    while (pos != v.end()) {
        const int32_t anfang = segindexAnfangVon(strecke(*pos));
        if (anfang >= Entlang)
            break;
        // Take begin 30 with ends 40, 50 and 60 and Entlang 50: the search for an end of at least
        // 51 lands on 60, and naechste is the first segment beginning at 31 or later.
        const int64_t gruppe = int64_t(anfang) * (int64_t(1) << 32);
        // The first of this beginning that ends after Entlang, and the end of the group.
        auto drin = std::lower_bound(pos, v.end(), gruppe | int64_t(uint32_t(Entlang + 1) ^ 0x80000000u), vor);
        const auto naechste = std::lower_bound(drin, v.end(), (int64_t(anfang) + 1) * (int64_t(1) << 32), vor);
        for (; drin != naechste; ++drin)
            if ((*drin)->PunktAufSegment(P))
                f(*drin);
        pos = naechste;
    }
}

int32_t TSegmentIndex::EndenImSchritt(QPoint P, int32_t Bis)
{
    int32_t n = 0;
    // Segments outside the step have fTouchPos -1 and are passed over. Five in the step with Bis 3
    // give 3, as counting stops there.
    for (const TSegment* s : MitEnde(P))
        if (s->fTouchPos >= 0 && ++n >= Bis)
            break;
    return n;
}

void TSegmentIndex::Verbundene(const TSegment& S, std::vector<TSegment*>& Ergebnis, TVerbindung Art)
{
    // Needed before the searches: punktZaehlt reaches Nachfuehren again through MitEnde while
    // EndenInnen is walking the sorted lists. With the queue already empty, that call changes
    // nothing under the loop.
    Nachfuehren();
    Ergebnis.clear();
    // A new number per question makes earlier marks stale without touching the segments. 0 is
    // skipped because it is the mark a new segment starts with.
    if (++fBesuch == 0) {
        // The marks wrapped: forget the old ones.
        for (TSegment* s : fAlle)
            s->fBesuch = 0;
        fBesuch = 1;
    }
    const uint32_t marke = fBesuch;
    const auto nimm = [&](TSegment* s) {
        if (s == &S || s->fBesuch == marke)
            return;
        s->fBesuch = marke;
        Ergebnis.push_back(s);
    };
    // For Verschmelzbar a point with three or more ends in the step is left out entirely, even for
    // wires that run through it. S itself counts when it is in the step.
    const auto punktZaehlt = [&](QPoint p) {
        return Art != TVerbindung::Verschmelzbar || EndenImSchritt(p, 3) < 3;
    };
    const QPoint enden[2] = {S.Start, S.Stop};
    for (int e = 0; e < (S.Start == S.Stop ? 1 : 2); ++e) { // a zero-length segment has one point
        const QPoint p = enden[e];
        if (!punktZaehlt(p))
            continue;
        if (Art != TVerbindung::Teilend)
            for (TSegment* s : fPunkte.Finde(PunktSchluessel(p.x(), p.y())))
                nimm(s);
        Durch(p, nimm);
    }
    EndenInnen(S, [&](TSegment* s, QPoint p) {
        if (punktZaehlt(p))
            nimm(s);
    });
    // The searches yield hits by place, so the order of arrival has to be restored here.
    std::sort(Ergebnis.begin(), Ergebnis.end(),
              [](const TSegment* a, const TSegment* b) { return a->fFolge < b->fFolge; });
}
