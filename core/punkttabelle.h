#pragma once
// Segments by the point where they end, in one flat table: open addressing with linear probing,
// no node per point and no heap block for the one or two segments most points hold. A sheet of
// 100,000 components has several hundred thousand points; the table is the part of the segment
// index (core/segmentindex.h) every placement, load and question goes through.
//
// A point's segments keep the order they came in, and one that goes is replaced by the last one,
// as a vector erased by swapping would do. Streuung maps a key onto 64 well-mixed bits; tests give
// it a bad one to make every key collide.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <utility>

namespace punkttabelle_detail {
// Zeroed memory for a table. Large ones (a sheet of 100,000 components) are probed at random:
// in huge pages they take a few page faults and TLB entries instead of thousands.
void* Nullspeicher(size_t Bytes);
} // namespace punkttabelle_detail

struct TPunktStreuung {
    uint64_t operator()(uint64_t k) const
    {
        // The two coordinates sit in the halves of the key: mix them before the top bits are taken.
        k ^= k >> 29;
        k *= 0xBF58476D1CE4E5B9u;
        k ^= k >> 32;
        return k * 0x9E3779B97F4A7C15u;
    }
};

template <class T, class Streuung = TPunktStreuung>
class TPunktTabelle {
public:
    TPunktTabelle() = default;
    ~TPunktTabelle() { Leeren(); }
    TPunktTabelle(const TPunktTabelle&) = delete;
    TPunktTabelle& operator=(const TPunktTabelle&) = delete;

    // The entries at key K, empty when there are none.
    std::span<T* const> Finde(uint64_t K) const
    {
        if (fAnzahl == 0)
            return {};
        for (size_t i = Platz(K);; i = (i + 1) & fMaske) {
            const Eintrag& e = fPlaetze[i];
            if (e.Anzahl == 0)
                return {};
            if (e.Schluessel == K)
                return {e.Daten(), e.Anzahl};
        }
    }

    // X appended at K; true when K had none before.
    bool Hinzu(uint64_t K, T* X)
    {
        if ((fAnzahl + 1) * 4 > (fMaske + 1) * 3)
            Wachsen();
        size_t i = Platz(K);
        while (fPlaetze[i].Anzahl != 0 && fPlaetze[i].Schluessel != K)
            i = (i + 1) & fMaske;
        Eintrag& e = fPlaetze[i];
        const bool neu = e.Anzahl == 0;
        if (neu) {
            e.Schluessel = K;
            ++fAnzahl;
        }
        e.Anhaengen(X);
        return neu;
    }

    // X taken from K, the last one of K in its place; true when K has none left.
    bool Weg(uint64_t K, T* X)
    {
        if (fAnzahl == 0)
            return false;
        size_t i = Platz(K);
        for (;; i = (i + 1) & fMaske) {
            if (fPlaetze[i].Anzahl == 0)
                return false;
            if (fPlaetze[i].Schluessel == K)
                break;
        }
        Eintrag& e = fPlaetze[i];
        T** d = e.Daten();
        uint32_t j = 0;
        while (j < e.Anzahl && d[j] != X)
            ++j;
        if (j == e.Anzahl)
            return false;
        d[j] = d[e.Anzahl - 1];
        if (--e.Anzahl > 0) {
            e.Verkleinern();
            return false;
        }
        e.Freigeben();
        --fAnzahl;
        Luecke(i);
        return true;
    }

    // Alt at K replaced by Neu in its place; false when K does not hold Alt.
    bool Ersetzen(uint64_t K, T* Alt, T* Neu)
    {
        const auto liste = Finde(K);
        for (T* const& x : liste)
            if (x == Alt) {
                const_cast<T*&>(x) = Neu;
                return true;
            }
        return false;
    }

    size_t Anzahl() const { return fAnzahl; }

    void Leeren()
    {
        for (size_t i = 0; fPlaetze && i <= fMaske; ++i)
            fPlaetze[i].Freigeben();
        std::free(fPlaetze);
        fPlaetze = nullptr;
        fMaske = 0;
        fAnzahl = 0;
    }

private:
    // Up to two entries in place, more in a block of their own.
    struct Eintrag {
        uint64_t Schluessel;
        uint32_t Anzahl;    // 0: the slot is free
        uint32_t Kapazitaet; // of the block; 0 while the entries are in place
        union {
            T* Innen[2];
            T** Aussen;
        };

        T** Daten() { return Kapazitaet ? Aussen : Innen; }
        T* const* Daten() const { return Kapazitaet ? Aussen : Innen; }
        void Anhaengen(T* X)
        {
            if (Kapazitaet == 0 && Anzahl < 2) {
                Innen[Anzahl++] = X;
                return;
            }
            if (Kapazitaet == 0 || Anzahl == Kapazitaet) {
                const uint32_t neu = Kapazitaet ? Kapazitaet * 2 : 4;
                auto** block = static_cast<T**>(std::malloc(sizeof(T*) * neu));
                if (!block)
                    throw std::bad_alloc();
                std::memcpy(block, Daten(), sizeof(T*) * Anzahl);
                if (Kapazitaet)
                    std::free(Aussen);
                Aussen = block;
                Kapazitaet = neu;
            }
            Aussen[Anzahl++] = X;
        }
        // Back in place once one is left (not at two, so a point going between two and three
        // does not take and free a block each time).
        void Verkleinern()
        {
            if (Kapazitaet == 0 || Anzahl > 1)
                return;
            T** block = Aussen;
            std::memcpy(Innen, block, sizeof(T*) * Anzahl);
            std::free(block);
            Kapazitaet = 0;
        }
        void Freigeben()
        {
            if (Kapazitaet)
                std::free(Aussen);
            Kapazitaet = 0;
            Anzahl = 0;
        }
    };

    size_t Platz(uint64_t K) const { return size_t(Streuung()(K) >> fVerschiebung) & fMaske; }

    void Wachsen()
    {
        const size_t alt = fPlaetze ? fMaske + 1 : 0;
        const size_t neu = alt ? alt * 2 : 16;
        auto* plaetze = static_cast<Eintrag*>(punkttabelle_detail::Nullspeicher(neu * sizeof(Eintrag)));
        Eintrag* vorher = fPlaetze;
        fPlaetze = plaetze;
        fMaske = neu - 1;
        fVerschiebung = 64 - uint32_t(__builtin_ctzll(neu));
        for (size_t i = 0; i < alt; ++i) {
            if (vorher[i].Anzahl == 0)
                continue;
            size_t j = Platz(vorher[i].Schluessel);
            while (fPlaetze[j].Anzahl != 0)
                j = (j + 1) & fMaske;
            std::memcpy(static_cast<void*>(&fPlaetze[j]), &vorher[i], sizeof(Eintrag));
        }
        std::free(vorher);
    }

    // Slot I became free: later entries of its run move up, so a search never stops short.
    void Luecke(size_t I)
    {
        size_t frei = I;
        for (size_t j = (I + 1) & fMaske; fPlaetze[j].Anzahl != 0; j = (j + 1) & fMaske) {
            const size_t heim = Platz(fPlaetze[j].Schluessel);
            // It may fill the gap when its home is not within (frei, j], cyclically.
            const bool zwischen = frei <= j ? (heim > frei && heim <= j) : (heim > frei || heim <= j);
            if (zwischen)
                continue;
            std::memcpy(static_cast<void*>(&fPlaetze[frei]), &fPlaetze[j], sizeof(Eintrag));
            fPlaetze[j].Anzahl = 0;
            fPlaetze[j].Kapazitaet = 0;
            frei = j;
        }
    }

    Eintrag* fPlaetze = nullptr;
    size_t fMaske = 0;
    uint32_t fVerschiebung = 64;
    size_t fAnzahl = 0;
};
