#pragma once
// What a prepared run keeps for each circuit: its pass compiled from SimListe (gates evaluated
// in the loop, everything else called), the circuits of its macros in order, and on the main
// circuit the state of the run itself. Shared by the preparation (core/netze.cpp) and the
// passes (core/simulation.cpp); nothing else includes it.

#include "core/bauteil.h"
#include "core/passkern.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

class TBauteil;
class TIOBauteil;
class TPlatine;

// How a pass handles one component.
enum TPassArt : uint8_t {
    paVirtuell, // its Simuliere
    // A gate with up to two inputs. Its logic, its inversions and the neutral level of a missing
    // input are folded into the truth table Tafel: the output's level is bit 2u + v, where u and
    // v are the levels its drivers give (before the inputs' own inversion).
    // Where the drivers are outputs of such gates (their labels cannot make them text pins
    // during the run) only the values are read, at the byte offsets Ort[0] (the output), Ort[1]
    // (input 0) and Erster (input 1) in the run's value table.
    paTafel2,
    // The same where input 0 reads what the entry just before wrote: that level is taken as it
    // was computed, without the round trip through memory. Ort[1] holds the truth table in the
    // form the chain's loop steps it (simKettenCodes in core/simulation.cpp).
    paTafel2Kette,
    // Any drivers (Eingaenge[Erster] and the one after it; a text pin is read as its number),
    // the output at Ziel.
    paTafel2Text,
    // A gate with more inputs: Anzahl of them from Eingaenge[Erster].
    paUnd,
    paOder,
    paExor,
    // The same where no driver can be a text pin: the values alone (TPassEingang::W).
    paUndWert,
    paOderWert,
    paExorWert,
    // A component's kernel (core/passkern.h): Kerne[Erster]. Not a gate: it hands no level on.
    // Ort[0]: how many kernel calls with the same function follow in a row, this one included;
    // the pass makes them in one and goes on after the last.
    paKern,
    // A source whose one output takes the level of a flag of its own (TPassKernBau::Pegel): Ziel
    // the flag, Erster the output's byte offset in the value table, InvAus its inversion. It
    // hands its level on like a gate.
    paPegel,
    // After the last component: the list ends in one, so that the pass looks at the kind alone.
    paEnde,
    paArten
};

struct TPassEingang {
    const TBauteilPin* Q; // the output read; a constant high pin where nothing drives the input
    const long double* W; // its value
    bool Inv;
};

// 16 bytes, so that a pass streams as little as it can.
struct TPassEintrag {
    union {
        void* Ziel;      // paVirtuell: the component; other gates: the value of their output
        uint32_t Ort[2]; // paTafel2, paTafel2Kette, paKern (see there)
    };
    uint32_t Erster; // more inputs, paTafel2Text; paTafel2 and paTafel2Kette: input 1's offset
    uint8_t Art;     // TPassArt
    uint8_t Anzahl;
    uint8_t Tafel;
    bool InvAus; // more inputs: output inversion, NAND and NOR included
};
static_assert(sizeof(TPassEintrag) == 16);

// A component whose pass does nothing during the run (TPassKernBau::OhnePass) has no entry.

// The values of every output of a run, one slot each, in the order the pass meets their
// components (main circuit, then the macros' circuits depth first), and after them one that
// always reads high (what an open input reads). Going, it gives every value still here back to
// its pin.
struct TWerteTabelle {
    TWerteTabelle() = default;
    TWerteTabelle(const TWerteTabelle&) = delete;
    TWerteTabelle& operator=(const TWerteTabelle&) = delete;
    ~TWerteTabelle() { Freigeben(); }
    void Freigeben();
    // One slot per pin, in this order; the values move in, and what the old table still holds
    // goes back to its pins.
    void Anlegen(const std::vector<TBauteilPin*>& Pins);
    // A compiled pass points into a table: one made or freed anywhere has every pass compiled
    // again before it runs.
    static uint64_t Stand();
    // The byte offset of X from Werte when X is one of the slots (the high one included), else
    // -1.
    int64_t Versatz(const long double* X) const;
    const long double* Hoch() const { return Werte ? &Werte[Anzahl] : nullptr; }

    std::unique_ptr<long double[]> Werte;  // Anzahl + 1
    std::unique_ptr<TPinWert*[]> Besitzer; // Anzahl
    size_t Anzahl = 0;
};

// Places what it allocates Versatz bytes past the start of a 4096-byte page (TSimDaten::Pass).
template <class T>
struct TSeitenAllocator {
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    TSeitenAllocator() = default;
    explicit TSeitenAllocator(uint32_t V) : Versatz(V) {}
    template <class U>
    TSeitenAllocator(const TSeitenAllocator<U>& A) : Versatz(A.Versatz)
    {
    }
    T* allocate(size_t n)
    {
        char* p = static_cast<char*>(::operator new(n * sizeof(T) + Versatz, std::align_val_t(4096)));
        return reinterpret_cast<T*>(p + Versatz);
    }
    void deallocate(T* p, size_t) { ::operator delete(reinterpret_cast<char*>(p) - Versatz, std::align_val_t(4096)); }
    friend bool operator==(const TSeitenAllocator& a, const TSeitenAllocator& b) { return a.Versatz == b.Versatz; }

    uint32_t Versatz = 0; // a multiple of alignof(T), below 4096
};

// The answers a preparation needs about an object's class, found once per class.
struct TSimArt {
    bool Segment = false;
    bool IO = false;       // a component with pins
    bool Hardware = false;
    bool BTPin = false;
    bool Makro = false;
    bool DDEClient = false;
};
const TSimArt& SimArtVon(const TBauteil* B);

struct TSimDaten {
    TPlatine* Haupt = nullptr; // the main circuit of the run this circuit was prepared for
    uint32_t Lauf = 0;         // which preparation of Haupt; older ones are not part of the run

    // One entry per component of SimListe, then paEnde; placed in its page so that the gates'
    // outputs never share the low 12 address bits with entries the pass reads soon after
    // (core/simulation.cpp, simPassVersatz).
    std::vector<TPassEintrag, TSeitenAllocator<TPassEintrag>> Pass;
    std::vector<TPassEingang> Eingaenge;
    std::vector<TPlatine*> Innere; // the macros' circuits, in MakroListe order
    std::vector<TPassKernAufruf> Kerne;
    // What Pass was compiled from; a changed list is compiled again before the next pass, and
    // changed labels before the next entry that reads values directly.
    bool Veraltet = true;
    // Set for a small circuit (IstKlein): a main circuit whose pass is the whole run's and calls
    // no component's own Simuliere (every component is a gate, a kernel, a level or has no
    // pass), without macros. Such a pass reads no clock, raises nothing and runs no pass inside,
    // and TPlatine::Simuliere runs it without the frame through this: GatterLauf where every
    // entry is a two-input gate or a level, else KleinKreis. Null for any other circuit.
    void (*KleinLauf)(TPlatine& P, TSimDaten& H) = nullptr;
    bool IstKlein() const { return KleinLauf != nullptr; }
    const void* QuellListe = nullptr;
    const void* QuellEnde = nullptr;
    const void* QuellMakros = nullptr; // where MakroListe ended
    // TWerteTabelle::Stand() + TPinText::Wechsel(): both only count up, so the sum changes
    // whenever either does, and one compare sees both.
    uint64_t QuellStaende = 0;
    uint64_t QuellTexte = 0; // TPinText::Wechsel()
    uint32_t Fassung = 0;       // counts the compilations, so that a pass sees one made under it
    // The main circuit's pass count, the redraw interval and the count modulo the interval at
    // this circuit's last pass while shown.
    int32_t AnzeigeZaehler = 0;
    int32_t AnzeigeTeiler = 0;
    int32_t AnzeigeRest = 0;

    // --- main circuit only ---
    std::vector<TPlatine*> Kreise; // the prepared hierarchy, this one first, macros depth first
    uint32_t Netze = 0;
    bool NetzeFertig = false;       // the preparation has reached the resets
    int32_t Tiefe = 0;              // passes and clock passes running, nested ones included
    bool Abbruch = false;           // an exception ended the run: no passes until the next preparation
    QString Meldung;
    const TBauteil* Aktuell = nullptr; // whose Simuliere or Takt was called last, for the message
    TWerteTabelle Werte;               // the outputs' values of the whole run

    // The data of P, made on first use.
    static TSimDaten& Von(TPlatine& P);
    // Whether P was prepared in Haupt's last preparation.
    static bool ImLauf(const TPlatine* P, const TPlatine* Haupt);
    // Pass, Eingaenge and Innere of P from its SimListe and MakroListe.
    static void Uebersetzen(TPlatine& P);
    // Before the outermost pass: every circuit of the run whose lists changed compiled again.
    static void Pruefen(TSimDaten& H);
    static void KreisPruefen(TPlatine& P);
    // No passes after an error, nor while a preparation has not yet pointed the inputs anew.
    static bool PassErlaubt(const TPlatine& Haupt, const TSimDaten& H);
    // A pass and a clock pass of P and its macros, as TPlatine::Simuliere and Takt run them
    // (Durchlauf, core/simulation.cpp).
    // Klein: the pass of a circuit marked Klein, without what only other passes need.
    template <bool Klein>
    static void KreisLauf(TPlatine& P, TSimDaten& H);
    static void Kreis(TPlatine& P, TSimDaten& H) { KreisLauf<false>(P, H); }
    // TPlatine::Simuliere where the circuit is not Klein: the whole frame (Durchlauf).
    [[gnu::noinline]] static void VollerPass(TPlatine& P);
    // TPlatine::Takt the same two ways.
    [[gnu::noinline]] static void KleinTakt(TPlatine& P, TSimDaten& H);
    [[gnu::noinline]] static void VollerTakt(TPlatine& P);
    static void KleinKreis(TPlatine& P, TSimDaten& H) { KreisLauf<true>(P, H); }
    // The small pass of a circuit marked NurGatter: what a user's few gates on a clock
    // generator cost is mostly the frame around them, so this one has next to none.
    [[gnu::noinline]] static void GatterLauf(TPlatine& P, TSimDaten& H);
    static void TaktKreis(TPlatine& P, TSimDaten& H);
    template <void (*Lauf)(TPlatine&, TSimDaten&), bool Pass>
    static void Durchlauf(TPlatine& P);
    // An exception in a pass (called in its catch): the run is stopped and reported at once.
    static void FehlerMerken(TSimDaten& H);
    static void StopKreis(TPlatine& P, std::vector<const TPlatine*>& Besucht);
    static void ResetKreis(TPlatine& P, std::vector<const TPlatine*>& Besucht, const std::function<void()>& NachJedem);
};

// The message of an exception in flight, in the current language, naming the component.
QString SimFehlerText(const TBauteil* Bauteil);
