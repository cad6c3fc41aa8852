#include "core/segment.h"

#include "core/makro.h"
#include "core/platine.h"
#include "core/segmentindex.h"
#include "base/typedstream.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <utility>

namespace {

// Pin ends and inversion spots are hit within this many units (left and top edges in).
constexpr int32_t segmentFangweite = 10;

bool segmentImQuadrat(QPoint P, QPoint Mitte)
{
    return P.x() >= Mitte.x() - segmentFangweite && P.x() < Mitte.x() + segmentFangweite &&
           P.y() >= Mitte.y() - segmentFangweite && P.y() < Mitte.y() + segmentFangweite;
}

// Both on one horizontal or one vertical line; a zero-length piece counts as vertical.
bool segmentAufEinerLinie(const TSegment& a, const TSegment& b)
{
    if (a.BisteSenkrecht() != b.BisteSenkrecht())
        return false;
    if (a.BisteSenkrecht())
        return a.Start.x() == b.Start.x();
    return a.Start.y() == a.Stop.y() && b.Start.y() == b.Stop.y() && a.Start.y() == b.Start.y();
}

} // namespace

// --- TSegment ---

// Wires are drawn on the sheet, never made through the registry.
TSegment::TSegment() { SetKlassenName(QStringLiteral("TSegment")); }

TSegment::~TSegment()
{
    if (fIndex)
        fIndex->Entfernen(this);
}

void TSegment::Paint(QPainter& aCanvas)
{
    if (Bauteil)
        return; // pin segments are drawn by their component
    const QColor farbe = fMarkiert || (Simulation && SegmentPot) ? QColor(255, 0, 0) : QColor(0, 0, 0);
    aCanvas.setPen(QPen(farbe, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    aCanvas.drawLine(Start, Stop);
    if (!StartLP && !StopLP)
        return;
    aCanvas.setPen(Qt::NoPen);
    aCanvas.setBrush(farbe);
    // From centre - 6 to centre + 7, as the dot's bounding box is given.
    for (const auto& [ende, punkt] : {std::pair{StartLP, Start}, std::pair{StopLP, Stop}})
        if (ende)
            aCanvas.drawEllipse(QRect(punkt.x() - 6, punkt.y() - 6, 13, 13));
    aCanvas.setBrush(Qt::NoBrush);
}

TRect TSegment::MaxRect() const
{
    const int32_t d = Radius + 2;
    return {std::min(Start.x(), Stop.x()) - d, std::min(Start.y(), Stop.y()) - d, std::max(Start.x(), Stop.x()) + d,
            std::max(Start.y(), Stop.y()) + d};
}

bool TSegment::angeklickt(QPoint p, const QTransform& Abbildung) const
{
    if (Bauteil)
        return false; // a pin segment is never picked by a click
    const TRect r = MaxRect();
    const QPoint a = Abbildung.map(QPoint(r.Left, r.Top));
    const QPoint b = Abbildung.map(QPoint(r.Right, r.Bottom));
    const TRect geraet{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
    return geraet.Contains(p);
}

QPoint* TSegment::MausAufAnschluss(QPoint P, const QTransform&)
{
    if (!Bauteil || !segmentImQuadrat(P, Start))
        return nullptr;
    return &Start;
}

TBauteil* TSegment::MausInvertiertAnschluss(QPoint P, const QTransform&)
{
    if (!Bauteil || dynamic_cast<const TMakro*>(Bauteil))
        return nullptr;
    // Inputs meet the housing on its left edge, outputs on its right, unless swapped.
    const int32_t kante = (Eingang != Bauteil->PinTausch()) ? Bauteil->Gehaeuse.Left : Bauteil->Gehaeuse.Right;
    return segmentImQuadrat(P, QPoint(kante, Start.y())) ? this : nullptr;
}

void TSegment::verschieben(QPoint delta)
{
    SetzeEnden(Start + delta, Stop + delta);
}

void TSegment::SetzeEnden(QPoint A, QPoint B)
{
    Start = A;
    Stop = B;
    Normalize();
    if (fIndex)
        fIndex->Bewegt(this);
}

void TSegment::Normalize()
{
    if (Start.x() > Stop.x() || (Start.x() == Stop.x() && Start.y() > Stop.y())) {
        std::swap(Start, Stop);
        std::swap(StartLP, StopLP); // a dot stays with its point
        if (fIndex)
            fIndex->Bewegt(this);
    }
}

bool TSegment::PunktAufSegment(QPoint P) const
{
    if (Start.x() == Stop.x())
        return P.x() == Start.x() && P.y() > std::min(Start.y(), Stop.y()) && P.y() < std::max(Start.y(), Stop.y());
    if (Start.y() == Stop.y())
        return P.y() == Start.y() && P.x() > std::min(Start.x(), Stop.x()) && P.x() < std::max(Start.x(), Stop.x());
    return false; // a slanted piece (never drawn, only in damaged files) carries nothing
}

TBauteilPin* TSegment::Pin() const
{
    if (!Bauteil)
        return nullptr;
    const auto& liste = Eingang ? Bauteil->E_Pin : Bauteil->A_Pin;
    return Index < liste.size() ? liste[Index] : nullptr;
}

void TSegment::WriteToStream(TWriter& w)
{
    TBauteil::WriteToStream(w);
    w.WriteInteger(int32_t(Start.x()));
    w.WriteInteger(int32_t(Start.y()));
    w.WriteInteger(int32_t(Stop.x()));
    w.WriteInteger(int32_t(Stop.y()));
    w.WriteBoolean(StartLP);
    w.WriteBoolean(StopLP);
}

void TSegment::ReadFromStream(TReader& r, uint8_t Version)
{
    TBauteil::ReadFromStream(r, Version);
    const int32_t x1 = r.ReadInteger();
    const int32_t y1 = r.ReadInteger();
    const int32_t x2 = r.ReadInteger();
    const int32_t y2 = r.ReadInteger();
    StartLP = r.ReadBoolean();
    StopLP = r.ReadBoolean();
    Start = PlatinenPosition(x1, y1);
    Stop = PlatinenPosition(x2, y2);
    if (fIndex)
        fIndex->Bewegt(this);
}

// --- the sheet's wiring ---

TSegmentIndex& TPlatine::SegmentIndex()
{
    if (!fSegmentIndex)
        fSegmentIndex = std::make_unique<TSegmentIndex>();
    return *fSegmentIndex;
}

void TPlatine::SegmentAufnehmen(TSegment* S)
{
    S->Schaltung = this;
    S->fFolge = ++fSegmentFolge;
    S->Normalize();
    BauteilListe.push_back(S);
    SegmentListe.push_back(S);
    SegmentIndex().Aufnehmen(S);
    NeuZeichnen(S);
}

void TPlatine::SegmentEntfernen(TSegment* S)
{
    if (fWeg) {
        if (!Vorgemerkt(S)) {
            SegmentLoesen(S);
            Vormerken(S);
        }
        return;
    }
    const auto it = platine_detail::BeidseitigSuchen(BauteilListe, S);
    if (it == BauteilListe.end())
        return;
    BauteilListe.erase(it);
    if (const auto s = platine_detail::BeidseitigSuchen(SegmentListe, S); s != SegmentListe.end())
        SegmentListe.erase(s);
    SegmentFreigeben(S);
}

void TPlatine::SegmenteEntfernen(std::vector<TSegment*> Weg)
{
    if (Weg.empty())
        return;
    if (fWeg) {
        for (TSegment* s : Weg)
            SegmentEntfernen(s);
        return;
    }
    // One pass over each list for all of them: one at a time, a component with hundreds of
    // pins would shift the lists hundreds of times.
    std::vector<const TBauteil*> sortiert(Weg.begin(), Weg.end());
    std::sort(sortiert.begin(), sortiert.end());
    const auto geht = [&](const TBauteil* b) { return std::binary_search(sortiert.begin(), sortiert.end(), b); };
    std::erase_if(BauteilListe, geht);
    std::erase_if(SegmentListe, geht);
    for (TSegment* s : Weg)
        SegmentFreigeben(s);
}

void TPlatine::SegmentFreigeben(TSegment* S)
{
    SegmentLoesen(S);
    const TRect bereich = S->MaxRect();
    delete S;
    if (!NoPaint && OnNeuZeichnenBereich)
        OnNeuZeichnenBereich(bereich);
}

void TPlatine::SegmentLoesen(TSegment* S)
{
    if (S->fTouchPos >= 0 && size_t(S->fTouchPos) < TouchList.size() && TouchList[size_t(S->fTouchPos)] == S)
        TouchList[size_t(S->fTouchPos)] = nullptr; // the running step skips the gap
    S->fTouchPos = -1;
    if (fSegmentIndex)
        fSegmentIndex->Entfernen(S);
    if (TBauteilPin* p = S->Pin(); p && p->S == S)
        p->S = nullptr;
    if (AktBauteil == S)
        AktBauteil = nullptr;
}

void TPlatine::AddAnschluesse(TIOBauteil* B)
{
    if (!B)
        return;
    // The component marks its pin segments with itself.
    if (!OnSegmentMarkieren)
        OnSegmentMarkieren = [](TSegment* s, bool m) { s->Markieren(m); };
    for (int seite = 0; seite < 2; ++seite) {
        const bool eingang = seite == 0;
        const auto& liste = eingang ? B->E_Pin : B->A_Pin;
        for (size_t i = 0; i < liste.size(); ++i) {
            auto* s = new TSegment;
            s->Start = s->Stop = liste[i]->Pos;
            s->Bauteil = B;
            s->Eingang = eingang;
            s->Index = uint32_t(i);
            s->Markieren(true);
            liste[i]->S = s;
            SegmentAufnehmen(s);
        }
    }
}

void TPlatine::DeleteAnschluesse(TIOBauteil* B)
{
    if (!B || !fSegmentIndex)
        return;
    // Found through the index, not the pins: after a change of the pin count the pins that
    // pointed at them are gone already. The last made goes first: the index finds it at once.
    std::vector<TSegment*> weg = fSegmentIndex->PinSegmente(B);
    std::reverse(weg.begin(), weg.end());
    SegmenteEntfernen(std::move(weg));
    for (const auto* liste : {&B->E_Pin, &B->A_Pin})
        for (TBauteilPin* p : *liste)
            p->S = nullptr;
}

void TPlatine::TouchListAufnehmen(TSegment* S)
{
    if (S->fTouchPos >= 0)
        return;
    S->fTouchPos = int32_t(TouchList.size());
    TouchList.push_back(S);
}

void TPlatine::TouchListLeeren()
{
    for (TSegment* s : TouchList)
        if (s)
            s->fTouchPos = -1;
    TouchList.clear();
}

int32_t TPlatine::TouchZahl(QPoint P)
{
    // Every question asks for fewer than 3 or less: a point where thousands of ends meet is
    // not counted through for each of them.
    return SegmentIndex().EndenImSchritt(P, 3);
}

void TPlatine::FuelleTouchList(TSegment* S)
{
    std::vector<TSegment*> nachbarn;
    SegmentIndex().Verbundene(*S, nachbarn);
    for (TSegment* x : nachbarn)
        if (!x->istMarkiert())
            TouchListAufnehmen(x);
}

void TPlatine::LoetpunkteSetzen(TSegment* S)
{
    bool geaendert = false;
    const auto setze = [&](bool& lp, QPoint p) {
        const int32_t n = TouchZahl(p);
        const bool neu = n > 2 ? true : n == 2 ? false : lp;
        geaendert |= neu != lp;
        lp = neu;
    };
    setze(S->StartLP, S->Start);
    setze(S->StopLP, S->Stop);
    if (geaendert)
        NeuZeichnen(S);
}

void TPlatine::TouchListCheckLoetpunkte()
{
    for (size_t i = 0; i < TouchList.size(); ++i)
        if (TSegment* s = TouchList[i])
            LoetpunkteSetzen(s);
}

namespace {

// The segments of the sheet's TouchList among v, by their place in it.
void segmentNachTouchPos(std::vector<TSegment*>& v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](const TSegment* s) { return s->TouchPos() < 0; }), v.end());
    std::sort(v.begin(), v.end(), [](const TSegment* a, const TSegment* b) { return a->TouchPos() < b->TouchPos(); });
}

} // namespace

// Repeatedly the first pair (in TouchList order) that may become one segment is merged, and the
// search starts over. Only pairs touching what the merge changed can have become mergeable, so
// the search resumes at the first of those instead of at the top: the same pairs in the same
// order, without going over the whole list again after every merge.
void TPlatine::TouchListVerschmelzen()
{
    TSegmentIndex& index = SegmentIndex();
    const auto kann = [&](TSegment* a, TSegment* b) {
        if (a->Bauteil || b->Bauteil || !segmentAufEinerLinie(*a, *b))
            return false;
        for (const QPoint pa : {a->Start, a->Stop})
            for (const QPoint pb : {b->Start, b->Stop})
                if (pa == pb && TouchZahl(pa) < 3)
                    return true;
        for (const QPoint pa : {a->Start, a->Stop})
            if (b->PunktAufSegment(pa) && TouchZahl(pa) < 3)
                return true;
        for (const QPoint pb : {b->Start, b->Stop})
            if (a->PunktAufSegment(pb) && TouchZahl(pb) < 3)
                return true;
        return false;
    };

    std::vector<TSegment*> nachbarn, betroffen, weitere;
    int verschmolzen = 0;
    size_t i = 0;
    while (i < TouchList.size()) {
        TSegment* a = TouchList[i];
        if (!a || a->Bauteil) {
            ++i;
            continue;
        }
        index.Verbundene(*a, nachbarn, TSegmentIndex::TVerbindung::Verschmelzbar);
        segmentNachTouchPos(nachbarn);
        TSegment* b = nullptr;
        for (TSegment* x : nachbarn)
            if (size_t(x->fTouchPos) > i && kann(a, x)) {
                b = x;
                break;
            }
        if (!b) {
            ++i;
            continue;
        }

        // After a merge every dot counts anew; this step does that only where counts changed,
        // so the two pieces catch up before they hand their dots on.
        if (verschmolzen++ > 0) {
            LoetpunkteSetzen(a);
            LoetpunkteSetzen(b);
        }
        const QPoint geaendert[4] = {a->Start, a->Stop, b->Start, b->Stop};
        QPoint von, bis;
        if (a->BisteSenkrecht()) {
            const int32_t x = a->Start.x();
            von = QPoint(x, std::min({a->Start.y(), a->Stop.y(), b->Start.y(), b->Stop.y()}));
            bis = QPoint(x, std::max({a->Start.y(), a->Stop.y(), b->Start.y(), b->Stop.y()}));
        } else {
            const int32_t y = a->Start.y();
            von = QPoint(std::min({a->Start.x(), a->Stop.x(), b->Start.x(), b->Stop.x()}), y);
            bis = QPoint(std::max({a->Start.x(), a->Stop.x(), b->Start.x(), b->Stop.x()}), y);
        }
        // Each end keeps the dot of the piece it came from: a dot of the point where the two
        // met must not reappear at the far end.
        const auto punktVon = [&](QPoint p) {
            if (p == a->Start)
                return a->StartLP;
            if (p == a->Stop)
                return a->StopLP;
            if (p == b->Start)
                return b->StartLP;
            return p == b->Stop && b->StopLP;
        };
        const bool lpVon = punktVon(von), lpBis = punktVon(bis);
        a->SetzeEnden(von, bis);
        a->StartLP = lpVon;
        a->StopLP = lpBis;
        NeuZeichnen(a);
        SegmentEntfernen(b);

        // The dots of every segment ending where counts changed, and where to look again.
        betroffen.assign(1, a);
        for (const QPoint p : geaendert)
            for (TSegment* s : index.MitEnde(p))
                if (s->fTouchPos >= 0 && std::find(betroffen.begin(), betroffen.end(), s) == betroffen.end())
                    betroffen.push_back(s);
        size_t neuAb = i;
        for (TSegment* s : betroffen) {
            LoetpunkteSetzen(s);
            neuAb = std::min(neuAb, size_t(s->fTouchPos));
            index.Verbundene(*s, weitere);
            for (const TSegment* w : weitere)
                if (w->fTouchPos >= 0)
                    neuAb = std::min(neuAb, size_t(w->fTouchPos));
        }
        i = neuAb;
    }
}

// Repeatedly the first pair where an end of one lies on the inside of the other (and not both
// are selected) cuts the other there. The search resumes as the merging does.
void TPlatine::TouchListTrennen()
{
    TSegmentIndex& index = SegmentIndex();
    std::vector<TSegment*> nachbarn, weitere;
    size_t i = 0;
    while (i < TouchList.size()) {
        TSegment* a = TouchList[i];
        if (!a) {
            ++i;
            continue;
        }
        index.Verbundene(*a, nachbarn, TSegmentIndex::TVerbindung::Teilend);
        segmentNachTouchPos(nachbarn);
        TSegment* zuTeilen = nullptr;
        QPoint punkt;
        for (TSegment* x : nachbarn) {
            if (size_t(x->fTouchPos) <= i || (a->istMarkiert() && x->istMarkiert()))
                continue;
            for (const auto& [teilt, wird] : {std::pair{a, x}, std::pair{x, a}}) {
                for (const QPoint p : {teilt->Start, teilt->Stop})
                    if (wird->PunktAufSegment(p)) {
                        zuTeilen = wird;
                        punkt = p;
                        break;
                    }
                if (zuTeilen)
                    break;
            }
            if (zuTeilen)
                break;
        }
        if (!zuTeilen) {
            ++i;
            continue;
        }

        // It keeps its start and now ends at the point; the rest becomes a new segment.
        const QPoint altStop = zuTeilen->Stop;
        zuTeilen->SetzeEnden(zuTeilen->Start, punkt);
        NeuZeichnen(zuTeilen);
        auto* rest = new TSegment;
        rest->Start = punkt;
        rest->Stop = altStop;
        SegmentAufnehmen(rest);
        TouchListAufnehmen(rest);

        size_t neuAb = std::min(i, size_t(zuTeilen->fTouchPos));
        for (TSegment* s : {zuTeilen, rest}) {
            index.Verbundene(*s, weitere);
            for (const TSegment* w : weitere)
                if (w->fTouchPos >= 0)
                    neuAb = std::min(neuAb, size_t(w->fTouchPos));
        }
        i = neuAb;
    }
}

void TPlatine::SetzeBauteilAnschluesse()
{
    for (size_t i = 0; i < TouchList.size(); ++i) {
        TSegment* s = TouchList[i];
        if (!s || !s->Bauteil || TouchZahl(s->Start) <= 1)
            continue;
        if (TBauteilPin* p = s->Pin(); p && !p->Belegt) {
            p->Belegt = true;
            NeuZeichnen(s->Bauteil);
        }
    }
}

void TPlatine::EntferneBauteilAnschluesse()
{
    for (size_t i = 0; i < TouchList.size(); ++i) {
        TSegment* s = TouchList[i];
        if (!s || !s->Bauteil || TouchZahl(s->Start) >= 2)
            continue;
        if (TBauteilPin* p = s->Pin(); p && p->Belegt) {
            p->Belegt = false;
            NeuZeichnen(s->Bauteil);
        }
    }
}

namespace {

// The selected segments of a sheet in the order they came onto it.
std::vector<TSegment*> segmentMarkierte(const TSegmentIndex& index)
{
    std::vector<TSegment*> r;
    for (TSegment* s : index.Alle())
        if (s->istMarkiert())
            r.push_back(s);
    std::sort(r.begin(), r.end(), [](const TSegment* a, const TSegment* b) { return a->Folge() < b->Folge(); });
    return r;
}

} // namespace

void TPlatine::NeuesSegment(QPoint A, QPoint B)
{
    auto* s = new TSegment;
    s->Start = A;
    s->Stop = B;
    SegmentAufnehmen(s);
    AktBauteil = s;
    FuelleTouchList(s);
    TouchListAufnehmen(s);
    TouchListVerschmelzen();
    TouchListTrennen();
    TouchListCheckLoetpunkte();
    SetzeBauteilAnschluesse();
    TouchListLeeren();
}

void TPlatine::OptimiereNurMarkierte()
{
    if (!fSegmentIndex)
        return;
    for (TSegment* s : segmentMarkierte(*fSegmentIndex)) {
        FuelleTouchList(s);
        TouchListAufnehmen(s);
    }
    TouchListVerschmelzen();
    TouchListTrennen();
    TouchListCheckLoetpunkte();
    SetzeBauteilAnschluesse();
    TouchListLeeren();
}

void TPlatine::OptimiereOhneMarkierte()
{
    if (!fSegmentIndex)
        return;
    for (TSegment* s : segmentMarkierte(*fSegmentIndex)) {
        FuelleTouchList(s);
        if (s->StartLP || s->StopLP) {
            s->StartLP = s->StopLP = false;
            NeuZeichnen(s);
        }
        if (TBauteilPin* p = s->Pin(); p && p->Belegt) {
            p->Belegt = false;
            NeuZeichnen(s->Bauteil);
        }
    }
    TouchListVerschmelzen();
    TouchListTrennen();
    TouchListCheckLoetpunkte();
    EntferneBauteilAnschluesse();
    TouchListLeeren();
}

void TPlatine::OptimiereGeladeneDatei()
{
    if (fSegmentIndex) {
        std::vector<TSegment*> alle = fSegmentIndex->Alle();
        std::sort(alle.begin(), alle.end(),
                  [](const TSegment* a, const TSegment* b) { return a->fFolge < b->fFolge; });
        for (TSegment* s : alle)
            TouchListAufnehmen(s);
        TouchListVerschmelzen();
        TouchListCheckLoetpunkte();
        TouchListTrennen();
        SetzeBauteilAnschluesse();
        TouchListLeeren();
    }
    // What the tools offer (zooming to the objects, copying) changed with the whole sheet.
    MeldeAktTools();
}

bool TPlatine::RedundanzEntfernen()
{
    if (!fSegmentIndex)
        return false;
    std::vector<TSegment*> nullLang;
    for (TSegment* s : fSegmentIndex->Alle())
        if (!s->Bauteil && s->Start == s->Stop)
            nullLang.push_back(s);
    for (TSegment* s : nullLang)
        SegmentEntfernen(s);

    const auto loseEnde = [&](TSegment* s, QPoint p) {
        for (const TSegment* x : fSegmentIndex->MitEnde(p))
            if (x != s && !x->istMarkiert())
                return false;
        return true;
    };
    for (auto it = BauteilListe.rbegin(); it != BauteilListe.rend(); ++it) {
        auto* s = dynamic_cast<TSegment*>(*it);
        if (!s || s->Bauteil || s->istMarkiert())
            continue;
        if (loseEnde(s, s->Start) || loseEnde(s, s->Stop)) {
            BtMarkieren(s, true);
            return true;
        }
    }
    return false;
}

void TPlatine::GummibandSammeln()
{
    GummibandPoints.clear();
    if (!fSegmentIndex)
        return;
    for (TSegment* s : segmentMarkierte(*fSegmentIndex))
        for (const QPoint p : {s->Start, s->Stop}) {
            const auto& dort = fSegmentIndex->MitEnde(p);
            const bool trifft =
                std::any_of(dort.begin(), dort.end(), [](const TSegment* x) { return !x->istMarkiert(); });
            const bool schon = std::any_of(GummibandPoints.begin(), GummibandPoints.end(),
                                           [p](const TGummibandPoint& g) { return g.Pos == p; });
            if (trifft && !schon)
                GummibandPoints.push_back({p, p});
        }
}
