#pragma once
// A bench for logic components without a circuit sheet: sources that drive inputs, wires from
// outputs to inputs, shared nets and passes over a list of components, all by hand.

#include "core/bauteil.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class TLogikPruefstand {
public:
    // A source pin that drives input i of B; starts low.
    TBauteilPin& Quelle(TIOBauteil& B, int32_t i, long double Wert = 0.0L)
    {
        fQuellen.push_back(std::make_unique<TBauteilPin>());
        TBauteilPin& q = *fQuellen.back();
        q.Value = Wert;
        B.E_Pin[size_t(i)]->ConnectedTo = &q;
        return q;
    }
    // Sources for Anzahl inputs from Erstes on, returned in order (bit 0 first).
    std::vector<TBauteilPin*> Quellen(TIOBauteil& B, int32_t Erstes, int32_t Anzahl)
    {
        std::vector<TBauteilPin*> v;
        for (int32_t k = 0; k < Anzahl; ++k)
            v.push_back(&Quelle(B, Erstes + k));
        return v;
    }

    // Output k drawn from the top of Von wired to input i of Nach.
    static void Verbinde(TIOBauteil& Von, int32_t ObenK, TIOBauteil& Nach, int32_t i)
    {
        Nach.E_Pin[size_t(i)]->ConnectedTo = Von.A_Pin[size_t(Von.AusgangsAnz() - 1 - ObenK)];
    }
    // Outputs on one net: each knows all of them.
    static void Netz(std::initializer_list<TBauteilPin*> Ausgaenge)
    {
        for (TBauteilPin* p : Ausgaenge)
            p->VerbundeneAusgaenge.assign(Ausgaenge.begin(), Ausgaenge.end());
    }

    static void Pegel(TBauteilPin& q, bool hoch) { q.Value = hoch ? 5.0L : 0.0L; }
    static void Wort(const std::vector<TBauteilPin*>& Quellen, uint32_t w)
    {
        for (size_t k = 0; k < Quellen.size(); ++k)
            Pegel(*Quellen[k], (w >> k) & 1u);
    }

    // The output drawn k-th from the top.
    static TBauteilPin& Oben(TIOBauteil& B, int32_t k) { return *B.A_Pin[size_t(B.AusgangsAnz() - 1 - k)]; }
    static bool Hoch(TIOBauteil& B, int32_t k) { return Oben(B, k).Value >= 2.5L; }
    // The top Anzahl outputs as a number, the top one bit 0.
    static uint32_t LiesWort(TIOBauteil& B, int32_t Anzahl)
    {
        uint32_t w = 0;
        for (int32_t k = 0; k < Anzahl; ++k)
            w |= uint32_t(Hoch(B, k)) << k;
        return w;
    }

    // One pass over the components in list order.
    static void Durchlauf(std::initializer_list<TIOBauteil*> Liste)
    {
        for (TIOBauteil* b : Liste)
            b->Simuliere();
    }

private:
    std::vector<std::unique_ptr<TBauteilPin>> fQuellen;
};
