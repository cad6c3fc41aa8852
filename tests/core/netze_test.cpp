/*
 * Checks what TPlatine::SimulationVorbereiten works out from pins, wires and nested macros: net
 * numbers, the driver of a net, outputs that share a net, and the component lists. NetzeReferenz
 * computes the nets a second time with a plain recursive flood, and netzeVergleichen holds the
 * prepared values against it, mainly on random sheets built from a seed. Further tests build small
 * circuits with known answers, prepare them and read numbers and pointers directly. The reference
 * walks lists that a preparation fills, so a circuit is prepared before it is compared. The last
 * tests cover start and reset, DDE connection, progress reports, and a preparation that is refused
 * or fails.
 */
#include "core/bthardware.h"
#include "core/ddeclientdienst.h"
#include "core/makro.h"
#include "core/platine.h"
#include "base/publics.h"
#include "core/segment.h"
#include "base/translate.h"
#include "netze_testhelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <unordered_map>

namespace {

// --- the flood as the circuit once did it: every pair compared, depth first ---

class NetzeReferenz {
public:
    explicit NetzeReferenz(TPlatine& Haupt) : fHaupt(Haupt)
    {
        // Must come before the numbering: Fluten looks up the outer circuit and macro in fAussen
        // whenever it tries to leave a circuit.
        Sammeln(Haupt, nullptr, nullptr);
        // Raised before use, so the first net is 1 and 0 stays free to mean "no net yet".
        uint32_t zaehler = 0;
        Nummerieren(Haupt, zaehler);
    }

    // Gives 0 for a segment the flood has not reached and also for a null pointer, so callers can
    // pass an unconnected pin's S without a check of their own.
    uint32_t Knoten(const TSegment* S) const
    {
        const auto it = fKnoten.find(S);
        return it == fKnoten.end() ? 0 : it->second;
    }

    // The first output of the hierarchy, in its order, whose pin segment carries the net.
    TBauteilPin* Treiber(uint32_t Netz) const
    {
        // Without this an unconnected pin would find a driver, since an output without a numbered
        // segment also has Knoten 0 and would compare equal.
        if (Netz == 0)
            return nullptr;
        for (TIOBauteil* b : Hierarchie())
            for (TBauteilPin* p : b->A_Pin)
                if (Knoten(p->S) == Netz)
                    return p;
        return nullptr;
    }

    // The outputs on P's net in hierarchy order. P itself is among them when it belongs to the
    // hierarchy, so a lone output yields a list of one, as the preparation is expected to store
    // it.
    std::vector<TBauteilPin*> Ausgaenge(const TBauteilPin* P) const
    {
        std::vector<TBauteilPin*> r;
        for (TIOBauteil* b : Hierarchie())
            for (TBauteilPin* q : b->A_Pin)
                if (Knoten(q->S) == Knoten(P->S))
                    r.push_back(q);
        return r;
    }

    // Walks SimListe from the main circuit down. Treiber takes the first match in this order, so
    // the order decides which of several outputs counts as the driver of a net.
    std::vector<TIOBauteil*> Hierarchie() const
    {
        std::vector<TIOBauteil*> r;
        Hierarchie(fHaupt, r);
        return r;
    }

    // The main circuit first, then each macro's circuit ahead of those nested in it, as Sammeln
    // visits them.
    std::vector<TPlatine*> Kreise;

private:
    // Records for each circuit where it is used. The main circuit gets a pair of null pointers,
    // which is how Fluten knows that there is no way further out.
    void Sammeln(TPlatine& C, TPlatine* Aussen, TMakro* M)
    {
        Kreise.push_back(&C);
        fAussen[&C] = {Aussen, M};
        for (TMakro* m : C.MakroListe)
            Sammeln(*m->Schaltung, &C, m);
    }

    // Expands a macro at its own place in the list. With a list of macro, then source, the outputs
    // inside the macro come before the source, although they lie deeper.
    void Hierarchie(const TPlatine& C, std::vector<TIOBauteil*>& r) const
    {
        for (TIOBauteil* b : C.SimListe) {
            if (auto* m = dynamic_cast<TMakro*>(b)) {
                Hierarchie(*m->Schaltung, r);
                // The macro itself is left out, so its A_Pin never counts as a driver; pin
                // components are dropped below for the same reason.
                continue;
            }
            if (!dynamic_cast<TBTPin*>(b))
                r.push_back(b);
        }
    }

    // Finds a pin component by its number, which starts at 1, and gives null when the circuit has
    // none with that number.
    static TBTPin* BTPin(TPlatine& C, int32_t Nr)
    {
        for (TBauteil* b : C.BauteilListe)
            if (auto* p = dynamic_cast<TBTPin*>(b); p && p->PRIndex() == Nr)
                return p;
        return nullptr;
    }

    // Numbers a whole circuit before going into its macros. A net that reaches into a macro
    // through a pin therefore already has its number there, and the inner pass finds just the nets
    // that stay inside.
    void Nummerieren(TPlatine& C, uint32_t& Zaehler)
    {
        // A fresh copy, because an earlier flood from outside may have blanked entries of this
        // circuit. Segments numbered by then are skipped through Knoten.
        fAlle[&C] = C.SegmentListe;
        for (TSegment* s : C.SegmentListe)
            if (Knoten(s) == 0) {
                ++Zaehler;
                Fluten(C, Position(C, s), Zaehler);
            }
        for (TMakro* m : C.MakroListe)
            Nummerieren(*m->Schaltung, Zaehler);
    }

    // Gives -1 for a segment that is missing or whose entry has been blanked; Fluten treats that
    // index as nothing to do.
    int Position(TPlatine& C, const TSegment* S)
    {
        const auto& alle = fAlle[&C];
        const auto it = std::find(alle.begin(), alle.end(), S);
        return it == alle.end() ? -1 : int(it - alle.begin());
    }

    // Enters a circuit at a given segment while a flood in another one is under way. The list is
    // copied anew, so numbered segments reappear in it, and the number check in Fluten keeps them
    // from being walked twice.
    void MitStart(TPlatine& C, TSegment* S, uint32_t Nr)
    {
        fAlle[&C] = C.SegmentListe;
        Fluten(C, Position(C, S), Nr);
    }

    // Compares end points and nothing else. A wire (0, 0)-(40, 0) meets one starting at (40, 0),
    // but not one starting at (20, 0) in its middle.
    static bool Beruehrt(const TSegment* a, const TSegment* b)
    {
        return a->Start == b->Start || a->Stop == b->Stop || a->Start == b->Stop || a->Stop == b->Start;
    }

    // Gives segment Index the number Nr, then spreads in three steps: to touching segments of the
    // same circuit, inward through macro pins, and outward through the pin components of this
    // circuit.
    void Fluten(TPlatine& C, int Index, uint32_t Nr)
    {
        if (Index < 0 || !fAlle[&C][size_t(Index)])
            return;
        TSegment* s = fAlle[&C][size_t(Index)];
        // Ends the recursion when MitStart has put numbered segments back into the list. Two pins
        // joined both inside and outside a macro would otherwise be followed round in circles.
        if (Knoten(s) == Nr)
            return;
        // Number and blanked entry are set before spreading, so that a neighbour touching s does
        // not lead straight back to it.
        fKnoten[s] = Nr;
        fAlle[&C][size_t(Index)] = nullptr;
        // Size and entry are read through the map on each pass, since a recursive call can leave
        // the circuit, come back through another pin and replace this vector.
        for (size_t j = 0; j < fAlle[&C].size(); ++j)
            if (TSegment* t = fAlle[&C][j]; t && Beruehrt(s, t))
                Fluten(C, int(j), Nr);
        // Inward step: pin components are numbered over inputs first, then outputs. With two
        // inputs and two outputs, k = 2 is A_Pin[0] outside and pin component 3 inside.
        for (TMakro* m : C.MakroListe) {
            const int32_t ein = int32_t(m->E_Pin.size());
            for (int32_t k = 0; k < int32_t(m->E_Pin.size() + m->A_Pin.size()); ++k) {
                const TBauteilPin* aussen = k < ein ? m->E_Pin[size_t(k)] : m->A_Pin[size_t(k - ein)];
                if (aussen->S != s)
                    continue;
                TBTPin* innen = BTPin(*m->Schaltung, k + 1);
                // A pin without a segment leads nowhere, and one with a number has been entered
                // before.
                if (innen && innen->E_Pin[0]->S && Knoten(innen->E_Pin[0]->S) == 0)
                    MitStart(*m->Schaltung, innen->E_Pin[0]->S, Nr);
            }
        }
        // Outward step, possible only from a circuit that sits in a macro.
        const auto [aussenKreis, makro] = fAussen[&C];
        if (!makro)
            return;
        for (TBauteil* b : C.BauteilListe) {
            auto* p = dynamic_cast<TBTPin*>(b);
            // Looks for pin components this net has reached by now. The one lying on s itself is
            // skipped: either the flood came in through it, or the call for the neighbour that led
            // here finds it after returning.
            if (!p || p->E_Pin[0]->S == s || Knoten(p->E_Pin[0]->S) != Nr)
                continue;
            const int32_t n = p->PRIndex();
            const int32_t ein = int32_t(makro->E_Pin.size());
            // Reverses the pin numbering: with two inputs, number 2 gives E_Pin[1] and number 3
            // gives A_Pin[3 - 2 - 1], the first output. A number beyond the macro's pins gives
            // null and is passed over.
            const TBauteilPin* aussen = n >= 1 && n <= ein ? makro->E_Pin[size_t(n - 1)]
                                        : n > ein && n - ein - 1 < int32_t(makro->A_Pin.size())
                                            ? makro->A_Pin[size_t(n - ein - 1)]
                                            : nullptr;
            if (aussen && aussen->S && Knoten(aussen->S) == 0)
                MitStart(*aussenKreis, aussen->S, Nr);
        }
    }

    TPlatine& fHaupt;
    // A missing entry counts as net 0.
    std::unordered_map<const TSegment*, uint32_t> fKnoten;
    // Working copy of each circuit's segment list; a null entry has been visited. Positions stay
    // those of SegmentListe because entries are blanked and not removed.
    std::map<TPlatine*, std::vector<TSegment*>> fAlle;
    // For each circuit the one around it and the macro that holds it.
    std::map<TPlatine*, std::pair<TPlatine*, TMakro*>> fAussen;
};

// Everything the preparation fills, compared with the reference.
void netzeVergleichen(TPlatine& Haupt)
{
    // Call this after a successful preparation. A failed ASSERT leaves just this function, so a
    // caller with more to do has to ask HasFatalFailure.
    const NetzeReferenz ref(Haupt);
    for (TPlatine* c : ref.Kreise) {
        for (TSegment* s : c->SegmentListe) {
            ASSERT_EQ(s->Knoten, ref.Knoten(s));
            ASSERT_EQ(s->PotentialPtr, ref.Treiber(ref.Knoten(s)));
        }
        for (TIOBauteil* b : c->SimListe) {
            if (auto* m = dynamic_cast<TMakro*>(b)) {
                // The size is checked first because the loop below indexes Hilo_E by the macro's
                // input pins.
                ASSERT_EQ(m->Hilo_E.size(), m->E_Pin.size());
                for (size_t i = 0; i < m->E_Pin.size(); ++i)
                    ASSERT_EQ(m->Hilo_E[i], ref.Treiber(ref.Knoten(m->E_Pin[i]->S)));
                for (size_t i = 0; i < m->A_Pin.size(); ++i)
                    ASSERT_EQ(m->Hilo_A[i], ref.Treiber(ref.Knoten(m->A_Pin[i]->S)));
                continue;
            }
            if (dynamic_cast<TBTPin*>(b))
                continue;
            for (TBauteilPin* p : b->E_Pin)
                ASSERT_EQ(p->ConnectedTo, ref.Treiber(ref.Knoten(p->S)));
            // Compares content and order, so the outputs must be listed as the hierarchy has them.
            for (TBauteilPin* p : b->A_Pin)
                ASSERT_EQ(p->VerbundeneAusgaenge, ref.Ausgaenge(p));
        }
    }
}

class Netze : public ::testing::Test {
protected:
    NetzTestKreise k; // outlives the main circuit
    TPlatine haupt;

    // Without a circuit given, the component goes on the main one.
    NetzTestBauteil* teil(int32_t ein, int32_t aus, QPoint pos, TPlatine* p = nullptr)
    {
        return NetzTestKreise::Setzen(p ? *p : haupt, new NetzTestBauteil(ein, aus), pos);
    }
    bool vorbereiten() { return haupt.SimulationVorbereiten(); }
};

// --- random sheets against the reference ---

// Pins and wire ends on a small grid, so pins meet pins, wires meet pins and wires end on each
// other in every combination; macros nested two deep with pin components wired among themselves.
void netzeZufallsBlatt(NetzTestKreise& K, TPlatine& P, std::mt19937& Zufall, int Tiefe)
{
    // Six by six points, 20 apart, from 0 to 100. So few places make pins and wire ends coincide
    // often.
    const auto punkt = [&] { return QPoint(int(Zufall() % 6) * 20, int(Zufall() % 6) * 20); };
    // Scatters the pins one by one, regardless of where the component stands, so two pins of one
    // component may even share a point.
    const auto pinsSetzen = [&](TIOBauteil& b) {
        for (auto* liste : {&b.E_Pin, &b.A_Pin})
            for (TBauteilPin* p : *liste)
                p->Pos = punkt();
    };
    // Two to ten objects on a sheet.
    const int anzahl = 2 + int(Zufall() % 9);
    for (int i = 0; i < anzahl; ++i) {
        const int art = int(Zufall() % 10);
        // Kinds 0 and 1 make a macro, 2 to 6 a component, 7 to 9 a wire. At depth 2 the macro
        // kinds fall through to the component, which ends the recursion.
        if (art < 2 && Tiefe < 2) {
            // Two, four or six, always even.
            const int32_t pins = 2 + int32_t(Zufall() % 3) * 2;
            auto* m = new TMakro;
            TPlatine& ziel = K.Projekt.MakroSchaltungAnlegen(*m, P);
            for (int32_t j = 0; j < pins; ++j) {
                auto* bt = new TBTPin;
                pinsSetzen(*bt);
                ziel.BauteilAufnehmen(bt);
            }
            // Follows the inner pin components, from which the macro gets its pins, and precedes
            // pinsSetzen(*m), which needs those pins to exist.
            MakroPinsAbgleichen(*m, ziel.BauteilListe);
            netzeZufallsBlatt(K, ziel, Zufall, Tiefe + 1);
            pinsSetzen(*m);
            P.BauteilAufnehmen(m);
        } else if (art < 7) {
            // Zero to two inputs and outputs; a component without pins is wanted as well.
            auto* b = new NetzTestBauteil(int32_t(Zufall() % 3), int32_t(Zufall() % 3));
            pinsSetzen(*b);
            P.BauteilAufnehmen(b);
        } else {
            NetzTestKreise::Draht(P, punkt(), punkt());
        }
    }
}

TEST_F(Netze, RandomSheetsGiveWhatTheFloodGives)
{
    // The sheet depends on the seed alone, so a failing one can be built again by itself.
    for (uint32_t saat = 1; saat <= 500; ++saat) {
        NetzTestKreise kreise;
        TPlatine p;
        std::mt19937 zufall(saat);
        netzeZufallsBlatt(kreise, p, zufall, 0);
        ASSERT_TRUE(p.SimulationVorbereiten());
        // Adds the seed to the message of a failure inside netzeVergleichen.
        SCOPED_TRACE(saat);
        netzeVergleichen(p);
        if (HasFatalFailure())
            return;
    }
}

// --- what the numbers and pointers mean ---

TEST_F(Netze, NetsAreNumberedInListOrderMainCircuitFirst)
{
    auto* a = teil(0, 1, QPoint(400, 400));
    auto* b = teil(1, 0, QPoint(1200, 400));
    std::vector<TBTPin*> pins;
    TMakro* m = k.Makro(haupt, 2, QPoint(2000, 400), &pins);
    TPlatine& innen = NetzTestKreise::Innen(m);
    // Lies far from the pin components at y 400, so it touches nothing and must get a net of its
    // own.
    TSegment* innenDraht = NetzTestKreise::Draht(innen, QPoint(20, 2000), QPoint(60, 2000)); // alone
    TSegment* draht = NetzTestKreise::Draht(haupt, a->A_Pin[0], b->E_Pin[0]);
    ASSERT_TRUE(vorbereiten());

    // The main circuit's segments in list order: a's pin, b's pin (same net as a's), the
    // macro's two pins, the wire (a's net); then the macro's circuit.
    EXPECT_EQ(a->A_Pin[0]->S->Knoten, 1u);
    EXPECT_EQ(b->E_Pin[0]->S->Knoten, 1u);
    EXPECT_EQ(draht->Knoten, 1u);
    EXPECT_EQ(m->E_Pin[0]->S->Knoten, 2u);
    EXPECT_EQ(m->A_Pin[0]->S->Knoten, 3u);
    EXPECT_EQ(pins[0]->E_Pin[0]->S->Knoten, 2u); // through the macro pin
    EXPECT_EQ(pins[1]->E_Pin[0]->S->Knoten, 3u);
    EXPECT_EQ(innenDraht->Knoten, 4u);
    // The nets are 1 to 4: the wired pair, the two macro pins with their inner ends, and the lone
    // wire.
    EXPECT_EQ(haupt.NetzAnzahl(), 4u);
    EXPECT_EQ(b->E_Pin[0]->ConnectedTo, a->A_Pin[0]);
    EXPECT_EQ(draht->PotentialPtr, a->A_Pin[0]);
}

TEST_F(Netze, TwoOutputsOnOneNetCombineAndInputsPointAtTheFirst)
{
    // The later output sits inside a macro placed before the earlier one: hierarchy order
    // counts, not list position of the outer component.
    std::vector<TBTPin*> pins;
    TMakro* m = k.Makro(haupt, 2, QPoint(400, 400), &pins);
    TPlatine& innen = NetzTestKreise::Innen(m);
    auto* innenQuelle = teil(0, 1, QPoint(400, 1200), &innen);
    // With two pins, the second pin component stands for the macro's first output, so this puts
    // the inner source on the outer net.
    NetzTestKreise::Draht(innen, innenQuelle->A_Pin[0], pins[1]->E_Pin[0]);
    auto* quelle = teil(0, 1, QPoint(1600, 400));
    auto* leser = teil(1, 0, QPoint(2400, 400));
    NetzTestKreise::Draht(haupt, m->A_Pin[0]->Pos, quelle->A_Pin[0]->Pos);
    NetzTestKreise::Draht(haupt, quelle->A_Pin[0], leser->E_Pin[0]);
    ASSERT_TRUE(vorbereiten());

    // The macro comes before quelle in the list, so the output inside it is met first.
    EXPECT_EQ(leser->E_Pin[0]->ConnectedTo, innenQuelle->A_Pin[0]);
    const std::vector<TBauteilPin*> beide{innenQuelle->A_Pin[0], quelle->A_Pin[0]};
    EXPECT_EQ(innenQuelle->A_Pin[0]->VerbundeneAusgaenge, beide);
    EXPECT_EQ(quelle->A_Pin[0]->VerbundeneAusgaenge, beide);
    EXPECT_EQ(m->Hilo_A[0], innenQuelle->A_Pin[0]);

    const struct {
        bool a, b, oder;
    } logik[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& f : logik) {
        // Two outputs on one net act as a logical OR; the numeric values below add up, 1.25 + 2.5
        // = 3.75.
        innenQuelle->SetBoolean(0, f.a);
        quelle->SetBoolean(0, f.b);
        EXPECT_EQ(leser->GetBoolean(0), f.oder) << f.a << f.b;
    }
    innenQuelle->SetExtended(0, 1.25L);
    quelle->SetExtended(0, 2.5L);
    EXPECT_EQ(leser->GetExtended(0), 3.75L);
}

TEST_F(Netze, AWireInsideAMacroJoinsTheOuterNetsOfItsPins)
{
    std::vector<TBTPin*> pins;
    TMakro* m = k.Makro(haupt, 2, QPoint(1200, 400), &pins);
    // Joins the macro's input and output inside, so the flood has to go in through one pin and
    // come out through the other.
    NetzTestKreise::Draht(NetzTestKreise::Innen(m), pins[0]->E_Pin[0], pins[1]->E_Pin[0]);
    auto* quelle = teil(0, 1, QPoint(400, 400));
    auto* leser = teil(1, 0, QPoint(2400, 400));
    NetzTestKreise::Draht(haupt, quelle->A_Pin[0], m->E_Pin[0]);
    NetzTestKreise::Draht(haupt, m->A_Pin[0], leser->E_Pin[0]);
    ASSERT_TRUE(vorbereiten());

    EXPECT_EQ(m->E_Pin[0]->S->Knoten, m->A_Pin[0]->S->Knoten);
    EXPECT_EQ(quelle->A_Pin[0]->S->Knoten, leser->E_Pin[0]->S->Knoten);
    // Both outer wires and the inner one fall together into a single net.
    EXPECT_EQ(haupt.NetzAnzahl(), 1u);
    EXPECT_EQ(leser->E_Pin[0]->ConnectedTo, quelle->A_Pin[0]);
    EXPECT_EQ(m->Hilo_E[0], quelle->A_Pin[0]);
    EXPECT_EQ(m->Hilo_A[0], quelle->A_Pin[0]);
}

TEST_F(Netze, AComponentInsideAMacroReadsWhatDrivesTheMacroPinOutside)
{
    std::vector<TBTPin*> pins;
    TMakro* m = k.Makro(haupt, 2, QPoint(1200, 400), &pins);
    TPlatine& innen = NetzTestKreise::Innen(m);
    auto* innenLeser = teil(1, 0, QPoint(800, 1600), &innen);
    NetzTestKreise::Draht(innen, pins[0]->E_Pin[0], innenLeser->E_Pin[0]);
    auto* quelle = teil(0, 1, QPoint(400, 400));
    NetzTestKreise::Draht(haupt, quelle->A_Pin[0], m->E_Pin[0]);
    ASSERT_TRUE(vorbereiten());

    EXPECT_EQ(innenLeser->E_Pin[0]->ConnectedTo, quelle->A_Pin[0]);
    quelle->SetBoolean(0, false);
    // A driven low must read false; an input with no driver would read true.
    EXPECT_FALSE(innenLeser->GetBoolean(0));
    quelle->SetExtended(0, 7.0L);
    EXPECT_EQ(innenLeser->GetExtended(0), 7.0L);
    // The pin components and the macro's own pins never drive and are never pointed at.
    EXPECT_EQ(pins[0]->HiloPointer, nullptr);
}

TEST_F(Netze, AnInputWithoutADriverReadsHighAndZero)
{
    auto* offen = teil(1, 0, QPoint(400, 400));
    auto* leser = teil(2, 0, QPoint(1200, 400));
    // Stands apart from offen to show that being wired makes no difference as long as no output is
    // on the net.
    auto* leser2 = teil(1, 0, QPoint(2000, 400));
    // Two inputs on one wire with no output.
    NetzTestKreise::Draht(haupt, leser->E_Pin[0], leser2->E_Pin[0]);
    leser->E_Pin[1]->Invertiert = true;
    ASSERT_TRUE(vorbereiten());
    for (NetzTestBauteil* b : {offen, leser, leser2})
        EXPECT_EQ(b->E_Pin[0]->ConnectedTo, nullptr);
    EXPECT_TRUE(offen->GetBoolean(0));
    EXPECT_EQ(offen->GetExtended(0), 0.0L);
    EXPECT_TRUE(leser->GetBoolean(0));
    EXPECT_FALSE(leser->GetBoolean(1)); // inverted
    EXPECT_EQ(leser2->GetExtended(0), 0.0L);
}

TEST_F(Netze, PreparingAgainStartsFromScratchAndGivesTheSameNumbers)
{
    auto* a = teil(0, 1, QPoint(400, 400));
    auto* b = teil(1, 1, QPoint(1200, 400));
    auto* c = teil(1, 0, QPoint(2000, 400));
    NetzTestKreise::Draht(haupt, a->A_Pin[0], b->E_Pin[0]);
    TSegment* bc = NetzTestKreise::Draht(haupt, b->A_Pin[0], c->E_Pin[0]);
    k.Makro(haupt, 4, QPoint(400, 2000));
    ASSERT_TRUE(vorbereiten());
    std::vector<uint32_t> erste;
    for (TSegment* s : haupt.SegmentListe)
        erste.push_back(s->Knoten);

    // Leftovers of the run are overwritten, not reused.
    for (TSegment* s : haupt.SegmentListe) {
        // Deliberately wrong values in what a preparation fills; the extra entry pushed below
        // would show up if the list were appended to and not rebuilt.
        s->Knoten = 99;
        s->PotentialPtr = a->A_Pin[0];
    }
    c->E_Pin[0]->ConnectedTo = a->A_Pin[0];
    b->A_Pin[0]->VerbundeneAusgaenge.push_back(a->A_Pin[0]);
    ASSERT_TRUE(vorbereiten());
    std::vector<uint32_t> zweite;
    for (TSegment* s : haupt.SegmentListe)
        zweite.push_back(s->Knoten);
    EXPECT_EQ(zweite, erste);
    EXPECT_EQ(c->E_Pin[0]->ConnectedTo, b->A_Pin[0]);
    EXPECT_EQ(bc->PotentialPtr, b->A_Pin[0]);
    EXPECT_EQ(b->A_Pin[0]->VerbundeneAusgaenge, std::vector<TBauteilPin*>{b->A_Pin[0]});

    // An edit between two runs shows in the second.
    haupt.deleteBauteil(bc);
    ASSERT_TRUE(vorbereiten());
    // The removed wire was the only link between b and c, so c loses its driver.
    EXPECT_EQ(c->E_Pin[0]->ConnectedTo, nullptr);
    netzeVergleichen(haupt);
}

TEST_F(Netze, AVeryLongWireIsOneNet)
{
    // Far more segments than a recursive flood would survive.
    auto* a = teil(0, 1, QPoint(400, 400));
    auto* b = teil(1, 0, QPoint(1200, 400));
    QPoint p = a->A_Pin[0]->Pos;
    // Each wire starts where the last one ended, a chain of 100000 links; a call per link would
    // exhaust the stack.
    for (int i = 0; i < 100000; ++i) {
        const QPoint q = p + QPoint(0, 1);
        NetzTestKreise::Draht(haupt, p, q);
        p = q;
    }
    NetzTestKreise::Draht(haupt, p, b->E_Pin[0]->Pos);
    ASSERT_TRUE(vorbereiten());
    EXPECT_EQ(haupt.NetzAnzahl(), 1u);
    EXPECT_EQ(b->E_Pin[0]->ConnectedTo, a->A_Pin[0]);
}

// --- the rest of a preparation ---

TEST_F(Netze, ComponentsAreStartedListedAndResetAfterTheNets)
{
    auto* a = teil(0, 1, QPoint(400, 400));
    auto* b = teil(1, 0, QPoint(1200, 400));
    b->WillsteTakt = true;
    NetzTestKreise::Draht(haupt, a->A_Pin[0], b->E_Pin[0]);
    std::vector<TBTPin*> pins;
    TMakro* m = k.Makro(haupt, 2, QPoint(400, 2000), &pins);
    auto* innen = teil(1, 1, QPoint(800, 1600), &NetzTestKreise::Innen(m));
    const TBauteilPin* beimReset = nullptr;
    // Notes the driver at the moment of the reset, which shows that the nets are finished before
    // components are reset.
    b->BeimReset = [&](NetzTestBauteil& x) { beimReset = x.E_Pin[0]->ConnectedTo; };
    haupt.WillsteHilo = true;
    a->ZustandZeichnenFlag = true;
    ASSERT_TRUE(vorbereiten());

    // Segments do not appear in SimListe, while the macro does, at its place in the list.
    EXPECT_EQ(haupt.SimListe, (std::vector<TIOBauteil*>{a, b, m}));
    EXPECT_EQ(haupt.TaktListe, std::vector<TBauteil*>{b});
    EXPECT_EQ(haupt.MakroListe, std::vector<TMakro*>{m});
    EXPECT_EQ(NetzTestKreise::Innen(m).SimListe, (std::vector<TIOBauteil*>{pins[0], pins[1], innen}));
    for (NetzTestBauteil* t : {a, b, innen}) {
        EXPECT_EQ(t->Starts, 1);
        EXPECT_EQ(t->Resets, 1);
    }
    EXPECT_EQ(beimReset, a->A_Pin[0]);
    EXPECT_TRUE(a->Simulation);
    EXPECT_TRUE(innen->Simulation);
    EXPECT_FALSE(a->ZustandZeichnenFlag);
    // The main circuit's segments, pin segments included, in list order.
    size_t segmente = 0;
    for (TBauteil* x : haupt.BauteilListe)
        segmente += dynamic_cast<TSegment*>(x) != nullptr;
    EXPECT_EQ(haupt.SegmentListe.size(), segmente);
}

class NetzeDDEClient : public NetzTestBauteil, public TDDEClientDienst {
public:
    NetzeDDEClient(std::vector<std::pair<NetzeDDEClient*, TPlatine*>>& Log) : NetzTestBauteil(1, 0), fLog(Log) {}
    void DDEClientVerbinden(TPlatine& Schaltung) override
    {
        // DDEAufbau is set while clients are being connected; the test checks that it is cleared
        // again afterwards.
        EXPECT_TRUE(DDEAufbau);
        fLog.emplace_back(this, &Schaltung);
    }

private:
    std::vector<std::pair<NetzeDDEClient*, TPlatine*>>& fLog;
};

TEST_F(Netze, DDEClientsAreConnectedInListOrderAcrossTheHierarchy)
{
    std::vector<std::pair<NetzeDDEClient*, TPlatine*>> log;
    auto* eins = NetzTestKreise::Setzen(haupt, new NetzeDDEClient(log), QPoint(400, 400));
    TMakro* m = k.Makro(haupt, 2, QPoint(400, 2000));
    auto* drei = NetzTestKreise::Setzen(NetzTestKreise::Innen(m), new NetzeDDEClient(log), QPoint(800, 1600));
    auto* zwei = NetzTestKreise::Setzen(haupt, new NetzeDDEClient(log), QPoint(1200, 400));
    ASSERT_TRUE(vorbereiten());
    // The main circuit is finished before its macros are entered: zwei comes before drei although
    // the macro was placed earlier. This differs from the search for drivers, which expands a
    // macro in place.
    const std::vector<std::pair<NetzeDDEClient*, TPlatine*>> erwartet{
        {eins, &haupt}, {zwei, &haupt}, {drei, &NetzTestKreise::Innen(m)}};
    EXPECT_EQ(log, erwartet);
    EXPECT_FALSE(DDEAufbau);
}

// --- staying responsive ---

TEST_F(Netze, ALargeCircuitPumpsMessagesAndBlocksEditingMeanwhile)
{
    // Rows of 50, so 3000 components fill 60 rows down to y 18100 and stay clear of the macro at
    // 19000.
    for (int i = 0; i < 3000; ++i)
        teil(1, 1, QPoint(400 + (i % 50) * 300, 400 + (i / 50) * 300));
    TMakro* m = k.Makro(haupt, 2, QPoint(400, 19000), nullptr, QStringLiteral("Innen"));
    (void)m;
    int pumpen = 0;
    bool immerGesperrt = true;
    haupt.OnNachrichtenPumpen = [&] {
        ++pumpen;
        // Once false it stays false, so a single unlocked pump fails the test.
        immerGesperrt = immerGesperrt && haupt.BearbeitungGesperrt();
    };
    std::vector<QString> texte;
    haupt.OnFortschritt = [&](int32_t pos, const QString& t) {
        EXPECT_GE(pos, 0);
        EXPECT_LE(pos, 100);
        // Keeps a text only when it changes, since many steps report the same one.
        if (texte.empty() || texte.back() != t)
            texte.push_back(t);
    };
    int ende = 0;
    haupt.OnFortschrittEnde = [&] { ++ende; };
    // Fixes the language, as the expected texts are compared literally.
    SprachIndex = 0;
    ASSERT_TRUE(vorbereiten());
    EXPECT_GT(pumpen, 10);
    EXPECT_TRUE(immerGesperrt);
    EXPECT_FALSE(haupt.BearbeitungGesperrt());
    EXPECT_EQ(ende, 1);
    ASSERT_FALSE(texte.empty());
    EXPECT_EQ(texte.front(), "Start...");
    EXPECT_NE(std::find(texte.begin(), texte.end(), QStringLiteral("Innen")), texte.end());
    EXPECT_NE(std::find(texte.begin(), texte.end(), QStringLiteral("Schaltung vorbereiten... ")), texte.end());
    EXPECT_NE(std::find(texte.begin(), texte.end(), QStringLiteral("Schaltung vorbereiten... Innen")), texte.end());

    // A preparation asked for from inside the pump is refused.
    bool nochmal = true;
    // Stays true only if every nested call was refused; the outer preparation still has to
    // succeed.
    haupt.OnNachrichtenPumpen = [&] { nochmal = nochmal && !haupt.SimulationVorbereiten(); };
    ASSERT_TRUE(vorbereiten());
    EXPECT_TRUE(nochmal);
}

TEST_F(Netze, EditingThatSlipsThroughStopsThePreparation)
{
    for (int i = 0; i < 2000; ++i)
        teil(1, 1, QPoint(400 + (i % 50) * 300, 400 + (i / 50) * 300));
    haupt.OnNachrichtenPumpen = [&] {
        // Deletes during the preparation although editing is locked. The limit of 10 keeps the
        // list from running empty.
        if (haupt.BauteilListe.size() > 10)
            haupt.deleteBauteil(haupt.BauteilListe.front());
    };
    EXPECT_FALSE(vorbereiten());
    EXPECT_FALSE(haupt.SimulationsFehler.isEmpty());
    EXPECT_FALSE(haupt.BearbeitungGesperrt());
    // Nothing of it runs.
    haupt.OnNachrichtenPumpen = nullptr;
    // IdleCount standing still shows that Simuliere did nothing after the failed preparation.
    const int32_t vorher = haupt.IdleCount;
    haupt.Simuliere();
    EXPECT_EQ(haupt.IdleCount, vorher);
}

TEST_F(Netze, AStartThatFailsStopsEverythingAgain)
{
    auto* a = teil(0, 1, QPoint(400, 400));
    auto* b = teil(1, 0, QPoint(1200, 400));
    // Thrown from the reset, when components have already been started.
    b->BeimReset = [](NetzTestBauteil&) { throw std::runtime_error("Gerät fehlt"); };
    EXPECT_FALSE(vorbereiten());
    EXPECT_TRUE(haupt.SimulationsFehler.contains(QStringLiteral("Gerät fehlt"))) << haupt.SimulationsFehler.toStdString();
    // Both are stopped once, the one whose reset threw included.
    EXPECT_EQ(a->Stops, 1);
    EXPECT_EQ(b->Stops, 1);
    haupt.Simuliere();
    EXPECT_EQ(a->Paesse, 0);
    // The next preparation runs again.
    b->BeimReset = nullptr;
    EXPECT_TRUE(vorbereiten());
    EXPECT_TRUE(haupt.SimulationsFehler.isEmpty());
    haupt.Simuliere();
    EXPECT_EQ(a->Paesse, 1);
}

} // namespace
