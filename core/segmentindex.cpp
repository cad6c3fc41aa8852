#include "core/segmentindex.h"

#include "core/segment.h"

#include <algorithm>

namespace {

// Order-keeping map of a signed coordinate onto an unsigned one.
uint64_t segindexOhneVorzeichen(int32_t v)
{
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

bool segindexWaagerecht(QPoint a, QPoint b)
{
    return a.y() == b.y() && a.x() != b.x();
}

bool segindexSenkrecht(QPoint a, QPoint b)
{
    return a.x() == b.x() && a.y() != b.y();
}

} // namespace

TSegmentIndex::~TSegmentIndex()
{
    // Segments that outlive the index must not report to it any more.
    for (TSegment* s : fAlle) {
        s->fIndex = nullptr;
        s->fAllePos = -1;
        s->fPinPos = -1;
    }
}

TSegmentIndex::Schluessel TSegmentIndex::ZeilenSchluessel(int32_t x, int32_t y)
{
    return (segindexOhneVorzeichen(y) << 32) | segindexOhneVorzeichen(x);
}

TSegmentIndex::Schluessel TSegmentIndex::SpaltenSchluessel(int32_t x, int32_t y)
{
    return (segindexOhneVorzeichen(x) << 32) | segindexOhneVorzeichen(y);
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
        std::vector<TSegment*>& pins = fPinSegmente[S->Bauteil];
        S->fPinPos = int32_t(pins.size());
        pins.push_back(S);
    }
}

void TSegmentIndex::Entfernen(TSegment* S)
{
    if (!S || S->fIndex != this)
        return;
    if (S->fIndexVeraltet) {
        segindexWeg(fVeraltet, S);
        S->fIndexVeraltet = false;
    }
    Austragen(S);
    S->fIndex = nullptr;
    TSegment* letztes = fAlle.back();
    fAlle[size_t(S->fAllePos)] = letztes;
    letztes->fAllePos = S->fAllePos;
    fAlle.pop_back();
    S->fAllePos = -1;
    if (S->Bauteil) {
        // Each knows its place, so a component's hundreds of pin segments go in linear time.
        const auto it = fPinSegmente.find(S->Bauteil);
        const size_t platz = size_t(S->fPinPos);
        if (it != fPinSegmente.end() && platz < it->second.size() && it->second[platz] == S) {
            std::vector<TSegment*>& pins = it->second;
            TSegment* letzterPin = pins.back();
            pins[platz] = letzterPin;
            letzterPin->fPinPos = S->fPinPos;
            pins.pop_back();
            if (pins.empty())
                fPinSegmente.erase(it);
        }
        S->fPinPos = -1;
    }
}

std::vector<TSegment*> TSegmentIndex::PinSegmente(const TIOBauteil* B) const
{
    const auto it = fPinSegmente.find(B);
    return it == fPinSegmente.end() ? std::vector<TSegment*>() : it->second;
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
        auto& liste = fZeilen[ZeilenSchluessel(p.x(), p.y())];
        if (liste.empty())
            fSpalten.insert(SpaltenSchluessel(p.x(), p.y()));
        liste.push_back(S);
    };
    punkt(S->Start);
    if (S->Stop != S->Start)
        punkt(S->Stop);
    if (segindexWaagerecht(S->Start, S->Stop))
        fWaagerecht[S->Start.y()].push_back(S);
    else if (segindexSenkrecht(S->Start, S->Stop))
        fSenkrecht[S->Start.x()].push_back(S);
}

void TSegmentIndex::PunktAustragen(QPoint P, TSegment* S)
{
    const auto it = fZeilen.find(ZeilenSchluessel(P.x(), P.y()));
    if (it == fZeilen.end())
        return;
    segindexWeg(it->second, S);
    if (it->second.empty()) {
        fZeilen.erase(it);
        fSpalten.erase(SpaltenSchluessel(P.x(), P.y()));
    }
}

void TSegmentIndex::Austragen(TSegment* S)
{
    const QPoint a = S->fIndexStart, b = S->fIndexStop;
    PunktAustragen(a, S);
    if (b != a)
        PunktAustragen(b, S);
    if (segindexWaagerecht(a, b)) {
        const auto it = fWaagerecht.find(a.y());
        if (it != fWaagerecht.end()) {
            segindexWeg(it->second, S);
            if (it->second.empty())
                fWaagerecht.erase(it);
        }
    } else if (segindexSenkrecht(a, b)) {
        const auto it = fSenkrecht.find(a.x());
        if (it != fSenkrecht.end()) {
            segindexWeg(it->second, S);
            if (it->second.empty())
                fSenkrecht.erase(it);
        }
    }
}

const std::vector<TSegment*>& TSegmentIndex::MitEnde(QPoint P)
{
    Nachfuehren();
    const auto it = fZeilen.find(ZeilenSchluessel(P.x(), P.y()));
    return it == fZeilen.end() ? fLeer : it->second;
}

// Every segment with an end strictly inside S, with that end.
template <class F>
void TSegmentIndex::EndenInnen(const TSegment& S, F f)
{
    const QPoint a = S.Start, b = S.Stop;
    if (segindexWaagerecht(a, b)) {
        const int32_t x0 = std::min(a.x(), b.x()), x1 = std::max(a.x(), b.x());
        if (x1 - x0 < 2)
            return;
        const auto bis = fZeilen.upper_bound(ZeilenSchluessel(x1 - 1, a.y()));
        for (auto it = fZeilen.lower_bound(ZeilenSchluessel(x0 + 1, a.y())); it != bis; ++it) {
            const QPoint p(int32_t(uint32_t(it->first) ^ 0x80000000u), a.y());
            for (TSegment* s : it->second)
                f(s, p);
        }
    } else if (segindexSenkrecht(a, b)) {
        const int32_t y0 = std::min(a.y(), b.y()), y1 = std::max(a.y(), b.y());
        if (y1 - y0 < 2)
            return;
        const auto bis = fSpalten.upper_bound(SpaltenSchluessel(a.x(), y1 - 1));
        for (auto it = fSpalten.lower_bound(SpaltenSchluessel(a.x(), y0 + 1)); it != bis; ++it) {
            const int32_t y = int32_t(uint32_t(*it) ^ 0x80000000u);
            const auto z = fZeilen.find(ZeilenSchluessel(a.x(), y));
            if (z != fZeilen.end())
                for (TSegment* s : z->second)
                    f(s, QPoint(a.x(), y));
        }
    }
}

// Every segment on whose inside P lies.
template <class F>
void TSegmentIndex::Durch(QPoint P, F f)
{
    if (const auto it = fWaagerecht.find(P.y()); it != fWaagerecht.end())
        for (TSegment* s : it->second)
            if (s->PunktAufSegment(P))
                f(s);
    if (const auto it = fSenkrecht.find(P.x()); it != fSenkrecht.end())
        for (TSegment* s : it->second)
            if (s->PunktAufSegment(P))
                f(s);
}

int32_t TSegmentIndex::EndenImSchritt(QPoint P, int32_t Bis)
{
    int32_t n = 0;
    for (const TSegment* s : MitEnde(P))
        if (s->fTouchPos >= 0 && ++n >= Bis)
            break;
    return n;
}

void TSegmentIndex::Verbundene(const TSegment& S, std::vector<TSegment*>& Ergebnis, TVerbindung Art)
{
    Nachfuehren();
    Ergebnis.clear();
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
    const auto punktZaehlt = [&](QPoint p) {
        return Art != TVerbindung::Verschmelzbar || EndenImSchritt(p, 3) < 3;
    };
    for (const QPoint p : {S.Start, S.Stop}) {
        if (!punktZaehlt(p))
            continue;
        if (Art != TVerbindung::Teilend) {
            const auto it = fZeilen.find(ZeilenSchluessel(p.x(), p.y()));
            if (it != fZeilen.end())
                for (TSegment* s : it->second)
                    nimm(s);
        }
        Durch(p, nimm);
    }
    EndenInnen(S, [&](TSegment* s, QPoint p) {
        if (punktZaehlt(p))
            nimm(s);
    });
    std::sort(Ergebnis.begin(), Ergebnis.end(),
              [](const TSegment* a, const TSegment* b) { return a->fFolge < b->fFolge; });
}
