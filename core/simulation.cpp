// The passes of a running circuit. A pass calls Simuliere of every component in list order and
// then runs the macros' circuits; gates (components that name their logic in LogikKern) are
// evaluated right in the loop instead, from a list compiled once per run: a call costs more
// than a whole gate. Classes with a kernel (core/passkern.h) are called through it, without a
// virtual call or pin lookups. Nothing in a pass allocates, looks at texts or searches.
//
// An exception in a pass ends the run: the pass that catches it stops the components and
// reports it at once, and every pass around it (a driver waiting inside a component's pass runs
// passes of its own) returns as soon as its current call does.

#include "core/bauteil.h"
#include "core/bthardware.h"
#include "core/ddeclientdienst.h"
#include "hardware/iointerface.h"
#include "core/makro.h"
#include "core/platine.h"
#include "base/publics.h"
#include "core/segment.h"
#include "core/simdaten.h"
#include "base/translate.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstring>
#include <exception>

std::function<void()> DDEClientKonversationenFreigeben;

namespace {

// What an input reads where nothing drives it: high, turned by its inversion like any other.
TBauteilPin& simOffenerEingang()
{
    static TBauteilPin* pin = [] {
        auto* p = new TBauteilPin; // lives as long as the program: compiled passes point at it
        bauteil_detail::SetzePegel(p->Value.Ref(), true);
        return p;
    }();
    return *pin;
}

// GetBoolean of an input whose driver is Q.
[[gnu::always_inline]] inline bool simHoch(const TBauteilPin* Q, bool Inv)
{
    return Q->ZahlHoch() != Inv;
}

// The same for a driver that is known not to be a text pin: its value alone.
[[gnu::always_inline]] inline bool simHochWert(const long double* W, bool Inv)
{
    return bauteil_detail::PegelHoch(*W) != Inv;
}

void simEingangSetzen(TPassEingang& E, const TBauteilPin& Pin)
{
    E.Q = Pin.ConnectedTo ? Pin.ConnectedTo : &simOffenerEingang();
    E.W = &E.Q->Value.Ref();
    E.Inv = Pin.Invertiert;
}

// A gate is compiled only where nothing can change its wiring during the run: a component that
// may be edited while running keeps its own Simuliere, and so does an output that shares its
// net with others (the combining writer).
bool simKernFaehig(const TIOBauteil& B)
{
    return !B.RunTimeEditable && !B.A_Pin.empty() && B.A_Pin[0]->VerbundeneAusgaenge.size() < 2 &&
           B.E_Pin.size() <= 255 && B.LogikKern() != TLogikKern::Keiner;
}

// A driver whose value a compiled pass may read directly: any output that is not a text pin
// (whoever writes it, gate, kernel or a component's own Simuliere), and the stand-in of an open
// input. A label that makes a driver a text pin, or a number pin again, has the pass compiled
// anew before a compiled entry reads it (TPinText::Wechsel).
bool simFesteQuelle(const TBauteilPin* Q)
{
    return Q == &simOffenerEingang() || !Q->Text.istText();
}

// Where a compiled two-input gate reads input I: its driver, and the inversion that counts.
struct simZweiEingang {
    const TBauteilPin* Q;
    bool Inv;
};

// The truth table of a two-input gate: bit 2u + v is the output's level when its drivers give
// the levels u and v.
uint8_t simTafel(TLogikKern Kern, bool Inv0, bool Inv1, bool InvAus)
{
    uint8_t t = 0;
    for (unsigned u = 0; u < 2; ++u)
        for (unsigned v = 0; v < 2; ++v) {
            const bool a = bool(u) != Inv0, b = bool(v) != Inv1;
            bool r = false;
            switch (Kern) {
            case TLogikKern::Und: r = a && b; break;
            case TLogikKern::Nand: r = !(a && b); break;
            case TLogikKern::Oder: r = a || b; break;
            case TLogikKern::Nor: r = !(a || b); break;
            case TLogikKern::Exor: r = a != b; break;
            case TLogikKern::Keiner: break;
            }
            if (r != InvAus)
                t = uint8_t(t | (1u << (2 * u + v)));
        }
    return t;
}

bool simGatterUebersetzen(const TIOBauteil& B, const TWerteTabelle* Tab, TPassEintrag& E,
                          std::vector<TPassEingang>& Eingaenge)
{
    if (!simKernFaehig(B))
        return false;
    const TLogikKern kern = B.LogikKern();
    TBauteilPin& aus = *B.A_Pin[0];
    const size_t n = B.E_Pin.size();
    if (n <= 2) {
        // A missing input reads the neutral level: high for AND and NAND, low for the others.
        const bool neutralInv = kern != TLogikKern::Und && kern != TLogikKern::Nand;
        simZweiEingang ein[2];
        bool fest = true;
        for (size_t i = 0; i < 2; ++i) {
            TPassEingang e{&simOffenerEingang(), nullptr, neutralInv};
            if (i < n)
                simEingangSetzen(e, *B.E_Pin[i]);
            ein[i] = {e.Q, e.Inv};
            fest = fest && simFesteQuelle(e.Q);
        }
        E.Tafel = simTafel(kern, ein[0].Inv, ein[1].Inv, aus.Invertiert);
        E.Anzahl = uint8_t(n);
        if (fest && Tab) {
            // The open input's stand-in reads as the table's high slot.
            auto ort = [Tab](const TBauteilPin* Q) {
                return Tab->Versatz(Q == &simOffenerEingang() ? Tab->Hoch() : &Q->Value.Ref());
            };
            const int64_t o[3] = {Tab->Versatz(&aus.Value.Ref()), ort(ein[0].Q), ort(ein[1].Q)};
            if (o[0] >= 0 && o[1] >= 0 && o[2] >= 0) {
                E.Art = paTafel2;
                E.Ort[0] = uint32_t(o[0]);
                E.Ort[1] = uint32_t(o[1]);
                E.Erster = uint32_t(o[2]);
                return true;
            }
        }
        E.Art = paTafel2Text;
        E.Ziel = &aus.Value.Ref();
        E.Erster = uint32_t(Eingaenge.size());
        for (const simZweiEingang& e : ein)
            Eingaenge.push_back({e.Q, &e.Q->Value.Ref(), false});
        return true;
    }
    bool negiert = false;
    switch (kern) {
    case TLogikKern::Und:
    case TLogikKern::Nand:
        E.Art = paUnd;
        negiert = kern == TLogikKern::Nand;
        break;
    case TLogikKern::Oder:
    case TLogikKern::Nor:
        E.Art = paOder;
        negiert = kern == TLogikKern::Nor;
        break;
    case TLogikKern::Exor:
        E.Art = paExor;
        break;
    case TLogikKern::Keiner:
        return false;
    }
    E.Ziel = &aus.Value.Ref();
    E.InvAus = aus.Invertiert != negiert;
    E.Anzahl = uint8_t(n);
    E.Erster = uint32_t(Eingaenge.size());
    bool fest = true;
    for (const TBauteilPin* p : B.E_Pin) {
        TPassEingang e{};
        simEingangSetzen(e, *p);
        fest = fest && simFesteQuelle(e.Q);
        Eingaenge.push_back(e);
    }
    if (fest)
        E.Art = uint8_t(E.Art + (paUndWert - paUnd));
    return true;
}

// Where a compiled gate or source writes its output.
const void* simAusgabeOrt(const TPassEintrag& E, const TWerteTabelle* Tab)
{
    if (E.Art == paTafel2 || E.Art == paTafel2Kette)
        return reinterpret_cast<const char*>(Tab->Werte.get()) + E.Ort[0];
    if (E.Art == paPegel)
        return reinterpret_cast<const char*>(Tab->Werte.get()) + E.Erster;
    return E.Ziel;
}

// A chained gate's truth table as simKetteLaufen steps it. The level handed along the chain is
// kept as a shift count, 0 for low and 8 for high, so that one shift gives the next: byte
// 2v + u is the count for the output's level when input 1 has the level v and the chain u
// (bits 6 and 7 of each byte stay clear, so a 64-bit shift reads the count alone).
uint32_t simKettenCodes(uint8_t Tafel)
{
    uint32_t c = 0;
    for (unsigned v = 0; v < 2; ++v)
        for (unsigned u = 0; u < 2; ++u)
            if ((Tafel >> (2 * u + v)) & 1u)
                c |= 8u << (16 * v + 8 * u);
    return c;
}

// A gate reading, on a value-only input, the output of the gate just before it takes the level
// that gate computed. Input 1 becomes input 0 where only it reads that output: the truth table's
// halves swap with it.
void simKetteErkennen(const TPassEintrag& Vorher, TPassEintrag& E, const TWerteTabelle* Tab)
{
    const bool vorherGatter = Vorher.Art != paVirtuell && Vorher.Art != paKern;
    if (!vorherGatter || E.Art != paTafel2)
        return;
    const char* basis = reinterpret_cast<const char*>(Tab->Werte.get());
    const void* vorherAus = simAusgabeOrt(Vorher, Tab);
    if (basis + E.Erster == vorherAus && basis + E.Ort[1] != vorherAus) {
        std::swap(E.Ort[1], E.Erster);
        const unsigned t = E.Tafel;
        // bit 2u + v becomes bit 2v + u: bits 1 and 2 change places
        E.Tafel = uint8_t((t & 0b1001u) | ((t & 0b0010u) << 1) | ((t & 0b0100u) >> 1));
    }
    if (basis + E.Ort[1] == vorherAus) {
        E.Art = paTafel2Kette;
        E.Ort[1] = simKettenCodes(E.Tafel);
    }
}

uint64_t simTabellenStand = 1;

// The redraws of a pass when they are due: the levels on the wires, and the pin states or else
// the hardware's levels.
void simZeichnen(TPlatine& P, const TPlatine& Haupt)
{
    if (Haupt.WillsteHilo)
        P.HiloAktualisieren();
    if (Haupt.WillstePinStatus)
        P.PinStatusAktualisieren();
    else
        P.HardwarePegelAktualisieren();
}


// Zaehler % Teiler == 0, without a division in every pass: the remainder is carried on while
// the count goes up by one and the divisor stays, and worked out anew otherwise.
bool simAnzeigeFaellig(TSimDaten& D, int32_t Zaehler, int32_t Teiler)
{
    if (Teiler == D.AnzeigeTeiler && Zaehler == D.AnzeigeZaehler + 1)
        D.AnzeigeRest = D.AnzeigeRest + 1 == Teiler ? 0 : D.AnzeigeRest + 1;
    else
        D.AnzeigeRest = Zaehler % Teiler;
    D.AnzeigeTeiler = Teiler;
    D.AnzeigeZaehler = Zaehler;
    return D.AnzeigeRest == 0;
}

// The end of a small pass of a shown circuit: its redraw when due, caught here, since a small
// pass runs without the frame that catches what a pass raises. (P is the main circuit.)
[[gnu::noinline]] void simKleinAnzeigen(TPlatine& P, TSimDaten& H)
{
    const int32_t rate = SimFrequenz;
    if (rate <= 60 || !simAnzeigeFaellig(H, P.IdleCount, rate / 57))
        return;
    try {
        simZeichnen(P, P);
    } catch (...) {
        H.Aktuell = nullptr; // no component to name
        TSimDaten::FehlerMerken(H);
    }
}

// Where a circuit's list starts in its page (TSeitenAllocator). A load whose address has the low
// 12 bits of a store still in flight waits for that store: a chain of gates, which stores each
// output a few slots ahead of its entry, would then run a third slower, as the heap happened
// to lay out list and table. So the list is placed half a page from the outputs it stores,
// for the distance between entry and output slot that most of its gates have.
uint32_t simPassVersatz(const std::vector<TPassEintrag, TSeitenAllocator<TPassEintrag>>& Pass, const TWerteTabelle* Tab)
{
    if (!Tab)
        return 0;
    uint32_t haeufig[256] = {};
    for (size_t i = 0; i < Pass.size(); ++i)
        if (Pass[i].Art == paTafel2 || Pass[i].Art == paTafel2Kette)
            ++haeufig[(Pass[i].Ort[0] / sizeof(TPassEintrag) - i) & 255u];
    const uint32_t abstand = uint32_t(std::max_element(std::begin(haeufig), std::end(haeufig)) - std::begin(haeufig));
    const auto tabelle = uint32_t(reinterpret_cast<uintptr_t>(Tab->Werte.get()) & 4095u);
    return (tabelle + abstand * sizeof(TPassEintrag) + 2048u) & 4095u;
}

// A run of kernel calls of the pass, out of line so that the gates' loop keeps its registers.
[[gnu::noinline]] void simKernRufen(const TPassKernAufruf* K, uint32_t Anzahl)
{
    K->Reihe(K, Anzahl);
}

// The codes of a chained gate for a driver value that is neither 0.0 nor 5.0: X0 where it reads
// low, X1 where high. Out of line, so that the loop keeps its registers.
[[gnu::noinline, gnu::cold]] uint64_t simKetteLangsam(const char* Wert, uint64_t X0, uint64_t X1)
{
    return bauteil_detail::PegelBitSonst(*reinterpret_cast<const long double*>(Wert)) ? X1 : X0;
}

// A run of chained gates (paTafel2Kette) from E on, up to the first entry of another kind (the
// list ends in paEnde): one predictable branch per gate instead of the jump by kind, in a loop
// of its own so that its constants stay in registers. W is the level the gate before wrote,
// and then the last one's. The level travels as a shift count (simKettenCodes): from one gate
// to the next it waits for one shift alone. Input 1 is looked at as 0.0 or 5.0 first, the
// levels every gate, kernel and clock writes, without a branch; any other value takes the
// exact test out of line. Every level goes out in one 16-byte store. (What follows reads the
// level from a register; a gate reading the slot itself right away would wait a little longer
// for a store this wide.)
// Genau false: at an input 1 that is neither, the run ends before that gate instead, returning
// it (a chained entry still), for a caller that saves no registers around a call.
template <bool Genau = true>
[[gnu::always_inline]] inline const TPassEintrag* simKette(const TPassEintrag* E, char* Werte, bool& W)
{
    using Slot = unsigned long long __attribute__((vector_size(16), may_alias));
    const char* pegel = reinterpret_cast<const char*>(kernSlotPegel);
    uint64_t c = W ? 8u : 0u;
    uint64_t null = 0;
    // A zero and the levels' address the loop keeps in registers instead of making them anew.
    __asm__("" : "+r"(null), "+r"(pegel));
    do {
        uint64_t oben;
        std::memcpy(&oben, Werte + E->Erster + 2, 8);
        // The codes for input 1 low, and (2 bytes on) for input 1 high; the bytes above them do
        // not matter.
        uint64_t x, x1;
        std::memcpy(&x, reinterpret_cast<const char*>(E->Ort) + 4, 8);
        std::memcpy(&x1, reinterpret_cast<const char*>(E->Ort) + 6, 8);
        bauteil_detail::WennFuenf(oben, x, x1, null);
        if (oben != 0) [[unlikely]] {
            if constexpr (!Genau)
                break;
            x = simKetteLangsam(Werte + E->Erster, x, x1);
        }
        c = x >> (c & 63u); // its low 6 bits: the next count; the rest does not matter
        *reinterpret_cast<Slot*>(Werte + E->Ort[0]) = *reinterpret_cast<const Slot*>(pegel + 2 * (c & 8u));
        ++E;
    } while (E->Art == paTafel2Kette);
    W = (c & 8u) != 0;
    return E;
}

// The same out of line, for the pass that also calls components' own Simuliere: there the loop
// keeps its constants in registers of its own.
[[gnu::noinline, gnu::aligned(64)]] const TPassEintrag* simKetteLaufen(const TPassEintrag* E, char* Werte, bool& W)
{
    return simKette(E, Werte, W);
}

} // namespace

// --- the value table ---

uint64_t TWerteTabelle::Stand()
{
    return simTabellenStand;
}

void TWerteTabelle::Freigeben()
{
    if (!Werte)
        return;
    for (size_t i = 0; i < Anzahl; ++i)
        if (TPinWert* w = Besitzer[i])
            w->Zurueck();
    Werte.reset();
    Besitzer.reset();
    Anzahl = 0;
    ++simTabellenStand;
}

void TWerteTabelle::Anlegen(const std::vector<TBauteilPin*>& Pins)
{
    const size_t n = Pins.size();
    auto werte = std::make_unique<long double[]>(n + 1);
    auto besitzer = std::make_unique<TPinWert*[]>(n);
    for (size_t i = 0; i < n; ++i)
        Pins[i]->Value.InSlot({&werte[i], &besitzer[i]});
    bauteil_detail::SetzePegel(werte[n], true);
    Freigeben();
    Werte = std::move(werte);
    Besitzer = std::move(besitzer);
    Anzahl = n;
    ++simTabellenStand;
}

int64_t TWerteTabelle::Versatz(const long double* X) const
{
    // Compared as addresses: X may lie anywhere.
    const auto x = reinterpret_cast<uintptr_t>(X), a = reinterpret_cast<uintptr_t>(Werte.get());
    if (!Werte || x < a || x > reinterpret_cast<uintptr_t>(Hoch()) || (x - a) % sizeof(long double) != 0 ||
        x - a > UINT32_MAX)
        return -1;
    return int64_t(x - a);
}

// --- compiled passes ---

TSimDaten& TSimDaten::Von(TPlatine& P)
{
    if (!P.fSim)
        P.fSim = std::make_shared<TSimDaten>();
    return *P.fSim;
}

bool TSimDaten::ImLauf(const TPlatine* P, const TPlatine* Haupt)
{
    return P && P->fSim && Haupt && Haupt->fSim && P->fSim->Haupt == Haupt && P->fSim->Lauf == Haupt->fSim->Lauf;
}

void TSimDaten::Uebersetzen(TPlatine& P)
{
    TSimDaten& d = Von(P);
    d.Pass.clear();
    d.Eingaenge.clear();
    d.Innere.clear();
    d.Kerne.clear();
    d.Pass.reserve(P.SimListe.size() + 1);
    TPassKernBau kerne(&simOffenerEingang(), &simFesteQuelle);
    const TPlatine* haupt = d.Haupt ? d.Haupt : &P;
    const TWerteTabelle* tab = haupt->fSim && haupt->fSim->Werte.Werte ? &haupt->fSim->Werte : nullptr;
    for (TIOBauteil* b : P.SimListe) {
        TPassEintrag e{};
        if (!simGatterUebersetzen(*b, tab, e, d.Eingaenge)) {
            e = TPassEintrag{};
            TPassKernAufruf k;
            const bool kern = kerne.Uebersetzen(*b, k);
            if (kern && kerne.KeinPass())
                continue;
            const bool* pegel = kern ? kerne.PegelQuelle() : nullptr;
            const int64_t pegelOrt = pegel && tab ? tab->Versatz(&b->A_Pin[0]->Value.Ref()) : -1;
            if (pegelOrt >= 0) {
                e.Art = paPegel;
                e.Ziel = const_cast<bool*>(pegel);
                e.Erster = uint32_t(pegelOrt);
                e.InvAus = b->A_Pin[0]->Invertiert;
            } else if (kern && !pegel) {
                e.Art = paKern;
                e.Erster = uint32_t(d.Kerne.size());
                d.Kerne.push_back(k);
            } else {
                e.Art = paVirtuell;
                e.Ziel = b;
            }
        }
        if (!d.Pass.empty())
            simKetteErkennen(d.Pass.back(), e, tab);
        d.Pass.push_back(e);
    }
    TPassEintrag schluss{};
    schluss.Art = paEnde;
    d.Pass.push_back(schluss);
    // Kernel calls of one kind in a row run as one (Ort[0]: how many from this one on).
    for (size_t i = d.Pass.size() - 1; i-- > 0;) {
        TPassEintrag& e = d.Pass[i];
        if (e.Art != paKern)
            continue;
        const TPassEintrag& n = d.Pass[i + 1];
        const bool weiter = n.Art == paKern && d.Kerne[n.Erster].Fn == d.Kerne[e.Erster].Fn;
        e.Ort[0] = weiter ? n.Ort[0] + 1 : 1;
    }
    const uint32_t versatz = simPassVersatz(d.Pass, tab);
    if (versatz != d.Pass.get_allocator().Versatz)
        d.Pass = {d.Pass.begin(), d.Pass.end(), TSeitenAllocator<TPassEintrag>(versatz)};
    // Empty calls after the last, so the pass may look ahead without a check.
    static const char simKeinBlock = 0;
    d.Kerne.insert(d.Kerne.end(), KernVorlauf, TPassKernAufruf{nullptr, nullptr, &simKeinBlock, nullptr});
    for (TMakro* m : P.MakroListe) {
        TPlatine* innen = P.InnereSchaltung(m);
        if (innen && innen != haupt && ImLauf(innen, haupt))
            d.Innere.push_back(innen);
    }
    const bool klein = d.Haupt == &P && d.Kreise.size() == 1 && d.Kreise[0] == &P && d.Innere.empty() &&
                       std::none_of(d.Pass.begin(), d.Pass.end(), [](const TPassEintrag& e) { return e.Art == paVirtuell; });
    const bool nurGatter = std::all_of(d.Pass.begin(), d.Pass.end(), [](const TPassEintrag& e) {
        return e.Art == paTafel2 || e.Art == paTafel2Kette || e.Art == paPegel || e.Art == paEnde;
    });
    d.KleinLauf = !klein ? nullptr : nurGatter ? &TSimDaten::GatterLauf : &TSimDaten::KreisLauf<true>;
    d.QuellListe = P.SimListe.data();
    d.QuellEnde = P.SimListe.data() + P.SimListe.size();
    d.QuellMakros = P.MakroListe.data() + P.MakroListe.size();
    d.QuellTexte = TPinText::Wechsel();
    d.QuellStaende = TWerteTabelle::Stand() + d.QuellTexte;
    ++d.Fassung;
    d.Veraltet = false;
}

namespace {

// Whether P's pass no longer fits the lists and labels it was compiled from. In line: a small
// circuit's pass costs little more than these loads.
[[gnu::always_inline]] inline bool simVeraltet(const TPlatine& P, const TSimDaten& d)
{
    return d.Veraltet || d.QuellListe != P.SimListe.data() || d.QuellEnde != P.SimListe.data() + P.SimListe.size() ||
           d.QuellMakros != P.MakroListe.data() + P.MakroListe.size() ||
           d.QuellStaende != simTabellenStand + TPinText::Wechsel();
}

[[gnu::always_inline]] inline bool simPassErlaubt(const TPlatine& Haupt, const TSimDaten& H)
{
    // Until the nets are numbered the inputs still point where the last run left them.
    return !H.Abbruch && (!Haupt.VorbereitungLaeuft || H.NetzeFertig);
}

} // namespace

void TSimDaten::KreisPruefen(TPlatine& P)
{
    if (simVeraltet(P, Von(P)))
        Uebersetzen(P);
}

void TSimDaten::Pruefen(TSimDaten& H)
{
    for (TPlatine* p : H.Kreise)
        if (!p->fSim || simVeraltet(*p, *p->fSim))
            Uebersetzen(*p);
}

bool TSimDaten::PassErlaubt(const TPlatine& Haupt, const TSimDaten& H)
{
    return simPassErlaubt(Haupt, H);
}

// (One copy each: its jump table holds labels, which no copy in line could share.)
template <bool Klein>
void TSimDaten::KreisLauf(TPlatine& P, TSimDaten& H)
{
    TSimDaten& d = Klein ? H : *P.fSim; // a small pass is the main circuit's
    // Labels changed since the outermost pass began (in a pass this one is nested in, or in an
    // outer circuit before its macros run). A small pass (Klein) was checked just before.
    if (!Klein && d.QuellTexte != TPinText::Wechsel()) [[unlikely]]
        KreisPruefen(P);
    const TPassEintrag* anfang = d.Pass.data();
    const TPassEintrag* e = anfang;
    const TPassEingang* eingaenge = d.Eingaenge.data();
    uint32_t fassung = d.Fassung;
    char* const werte = reinterpret_cast<char*>(H.Werte.Werte.get());
    // Jumped to by the kind of each entry (GCC's labels as values): one indirect jump per
    // component instead of a switch's range check and table arithmetic.
    static const void* const sprung[paArten] = {&&virtuell, &&tafel2,   &&tafel2Kette, &&tafel2Text,
                                                &&und,      &&oder,     &&exor,        &&undWert,
                                                &&oderWert, &&exorWert, &&kern,        &&pegel,
                                                &&fertig};
    static_assert(paArten == 13);
    bool r;
    bool w = false; // the level the last gate wrote
    const TPassEingang* q;
#define SIM_WEITER goto* sprung[(++e)->Art]
#define SIM_PEGEL(Versatz) bauteil_detail::PegelBitSchnell(*reinterpret_cast<const long double*>(werte + (Versatz)))
#define SIM_SCHREIBEN_NACH(Ort)                                                                                        \
    bauteil_detail::SetzePegel(*reinterpret_cast<long double*>(Ort), w);                                               \
    SIM_WEITER
#define SIM_SCHREIBEN                                                                                                  \
    w = r != e->InvAus;                                                                                                \
    SIM_SCHREIBEN_NACH(e->Ziel)

    goto* sprung[e->Art];

virtuell: {
    if constexpr (Klein)
        __builtin_unreachable(); // a small pass has no such entry
    auto* b = static_cast<TIOBauteil*>(e->Ziel);
    H.Aktuell = b;
    b->Simuliere();
    if (H.Abbruch) [[unlikely]]
        return;
    if (d.Fassung != fassung || d.QuellTexte != TPinText::Wechsel()) [[unlikely]] {
        // A label changed in that call, or a pass inside it compiled this circuit anew: the rest
        // of this pass runs from the list as it is compiled now (labels change no entry's place:
        // which components have one, in list order, depends on their classes and nets alone).
        const ptrdiff_t i = e - anfang;
        KreisPruefen(P);
        anfang = d.Pass.data();
        e = anfang + i;
        eingaenge = d.Eingaenge.data();
        fassung = d.Fassung;
    }
    SIM_WEITER;
}
kern:
    simKernRufen(d.Kerne.data() + e->Erster, e->Ort[0]);
    e += e->Ort[0];
    goto* sprung[e->Art];
pegel:
    w = *static_cast<const bool*>(e->Ziel) != e->InvAus;
    SIM_SCHREIBEN_NACH(werte + e->Erster);
tafel2:
    w = (e->Tafel >> (2 * unsigned(SIM_PEGEL(e->Ort[1])) + unsigned(SIM_PEGEL(e->Erster)))) & 1u;
    SIM_SCHREIBEN_NACH(werte + e->Ort[0]);
tafel2Kette:
    // A small pass has the loop in line: its few gates do not pay for a call. (The kind that
    // ended the run is read again for the jump, so that the loop's test stays one instruction.)
    if constexpr (Klein) {
        e = simKette(e, werte, w);
        __asm__("" : "+r"(e));
    } else
        e = simKetteLaufen(e, werte, w);
    goto* sprung[e->Art];
tafel2Text:
    q = eingaenge + e->Erster;
    w = (e->Tafel >> (2 * unsigned(q[0].Q->ZahlHoch()) + unsigned(q[1].Q->ZahlHoch()))) & 1u;
    SIM_SCHREIBEN_NACH(e->Ziel);
und:
    q = eingaenge + e->Erster;
    r = true;
    for (uint32_t i = 0; i < e->Anzahl; ++i)
        r &= simHoch(q[i].Q, q[i].Inv);
    SIM_SCHREIBEN;
oder:
    q = eingaenge + e->Erster;
    r = false;
    for (uint32_t i = 0; i < e->Anzahl; ++i)
        r |= simHoch(q[i].Q, q[i].Inv);
    SIM_SCHREIBEN;
exor:
    q = eingaenge + e->Erster;
    r = false;
    for (uint32_t i = 0; i < e->Anzahl; ++i)
        r ^= simHoch(q[i].Q, q[i].Inv);
    SIM_SCHREIBEN;
undWert:
    q = eingaenge + e->Erster;
    r = true;
    for (uint32_t i = 0; i < e->Anzahl; ++i)
        r &= simHochWert(q[i].W, q[i].Inv);
    SIM_SCHREIBEN;
oderWert:
    q = eingaenge + e->Erster;
    r = false;
    for (uint32_t i = 0; i < e->Anzahl; ++i)
        r |= simHochWert(q[i].W, q[i].Inv);
    SIM_SCHREIBEN;
exorWert:
    q = eingaenge + e->Erster;
    r = false;
    for (uint32_t i = 0; i < e->Anzahl; ++i)
        r ^= simHochWert(q[i].W, q[i].Inv);
    SIM_SCHREIBEN;
#undef SIM_SCHREIBEN
#undef SIM_SCHREIBEN_NACH
#undef SIM_PEGEL
#undef SIM_WEITER

fertig:
    // By index: a pass nested in a macro's may compile this circuit anew.
    if constexpr (!Klein)
        for (size_t i = 0; i < d.Innere.size(); ++i) {
            Kreis(*d.Innere[i], H);
            if (H.Abbruch) [[unlikely]]
                return;
        }
    // About 57 redraws a second, and only above 60 passes a second; below that the clock pass
    // redraws.
    if (P.Sichtbar) {
        if constexpr (Klein)
            simKleinAnzeigen(P, H);
        else {
            const TPlatine& haupt = *H.Haupt;
            const int32_t rate = SimFrequenz;
            if (rate > 60 && simAnzeigeFaellig(d, haupt.IdleCount, rate / 57))
                simZeichnen(P, haupt);
        }
    }
}

namespace {

// The small pass of gates and levels alone (TSimDaten::GatterLauf) from E on, W the level the
// entry before E wrote. Not Genau: it calls nothing but at its ends, so it lives in the
// registers a call may spoil and saves none; at the first input that is neither 0.0 nor 5.0 it
// hands the rest of the pass to the exact one. A kind is found by two compares, which the few
// entries of a small circuit make predictable.
void simGatterGenau(TPlatine& P, TSimDaten& H, const TPassEintrag* E, bool W);

template <bool Genau>
[[gnu::always_inline]] inline void simGatterLauf(TPlatine& P, TSimDaten& H, const TPassEintrag* E, bool W)
{
    char* const werte = reinterpret_cast<char*>(H.Werte.Werte.get());
    for (;;) {
        const uint8_t art = E->Art;
        if (art == paTafel2Kette) {
            E = simKette<Genau>(E, werte, W);
            if (!Genau && E->Art == paTafel2Kette) [[unlikely]]
                return simGatterGenau(P, H, E, W);
            continue;
        }
        if (art == paPegel)
            W = *static_cast<const bool*>(E->Ziel) != E->InvAus;
        else if (art == paTafel2) {
            const auto* u = reinterpret_cast<const long double*>(werte + E->Ort[1]);
            const auto* v = reinterpret_cast<const long double*>(werte + E->Erster);
            unsigned a, b;
            if constexpr (Genau) {
                a = bauteil_detail::PegelBitSchnell(*u);
                b = bauteil_detail::PegelBitSchnell(*v);
            } else {
                // Plain compares: no register held for the asm's constants.
                uint64_t ou, ov;
                std::memcpy(&ou, reinterpret_cast<const char*>(u) + 2, 8);
                std::memcpy(&ov, reinterpret_cast<const char*>(v) + 2, 8);
                a = ou == bauteil_detail::ObenFuenf;
                b = ov == bauteil_detail::ObenFuenf;
                if ((ou != 0 && !a) || (ov != 0 && !b)) [[unlikely]]
                    return simGatterGenau(P, H, E, W);
            }
            W = (E->Tafel >> (2 * a + b)) & 1u;
        } else
            break;
        // In two stores, the 8 bytes a reader of input 1 loads among them: sources and
        // unchained gates are read that way, often right after.
        bauteil_detail::SetzePegel(*reinterpret_cast<long double*>(werte + (art == paPegel ? E->Erster : E->Ort[0])), W);
        ++E;
    }
    if (P.Sichtbar) [[unlikely]]
        simKleinAnzeigen(P, H);
}

[[gnu::noinline]] void simGatterGenau(TPlatine& P, TSimDaten& H, const TPassEintrag* E, bool W)
{
    simGatterLauf<true>(P, H, E, W);
}

} // namespace

void TSimDaten::GatterLauf(TPlatine& P, TSimDaten& H)
{
    simGatterLauf<false>(P, H, H.Pass.data(), false);
}

void TSimDaten::TaktKreis(TPlatine& P, TSimDaten& H)
{
    for (size_t i = 0; i < P.TaktListe.size(); ++i) {
        TBauteil* b = P.TaktListe[i];
        H.Aktuell = b;
        b->Takt();
        if (H.Abbruch) [[unlikely]]
            return;
    }
    for (size_t i = 0; i < P.fSim->Innere.size(); ++i) {
        TaktKreis(*P.fSim->Innere[i], H);
        if (H.Abbruch) [[unlikely]]
            return;
    }
    if (P.Sichtbar) {
        if (H.Haupt->WillsteHilo)
            P.HiloAktualisieren();
        if (H.Haupt->WillstePinStatus)
            P.PinStatusAktualisieren();
        else
            P.HardwarePegelAktualisieren();
    }
}

void TSimDaten::FehlerMerken(TSimDaten& H)
{
    if (H.Abbruch)
        return; // the first error is the one reported
    H.Abbruch = true;
    H.Meldung = SimFehlerText(H.Aktuell);
    // Stopped at once, also inside a pass that a waiting driver runs: the stopped drivers end
    // their waits, and every pass around this one returns as soon as its current call does.
    TPlatine& haupt = *H.Haupt;
    haupt.SimulationsFehler = H.Meldung;
    try {
        if (haupt.OnSimulationsFehler)
            haupt.OnSimulationsFehler(H.Meldung);
        else
            haupt.SimulationStop();
    } catch (...) {
        // Stopping the rest still matters more than why one stop failed.
    }
}

QString SimFehlerText(const TBauteil* Bauteil)
{
    QString grund;
    try {
        throw;
    } catch (const std::exception& e) {
        grund = QString::fromUtf8(e.what());
    } catch (...) {
        grund = SprachText("Unbekannter Fehler", "Unknown error", "Erreur inconnue");
    }
    QString text = SprachText("Die Simulation wurde wegen eines Fehlers angehalten",
                           "The simulation was stopped because of an error",
                           "La simulation a \xc3\xa9t\xc3\xa9 arr\xc3\xaat\xc3\xa9" "e \xc3\xa0 cause d'une erreur");
    if (const auto* io = dynamic_cast<const TIOBauteil*>(Bauteil))
        text += QStringLiteral(" (%1%2)").arg(io->Praefix).arg(io->PRIndex());
    return text + QStringLiteral(": ") + grund;
}

// --- the passes ---

// A pass (Kreis) or clock pass (TaktKreis) of P as TPlatine::Simuliere and Takt start it. In
// line in both, with the step it runs known: a pass of a small circuit is mostly this.
template <void (*Lauf)(TPlatine&, TSimDaten&), bool Pass>
[[gnu::always_inline]] inline void TSimDaten::Durchlauf(TPlatine& P)
{
    const platform::PassTime passZeit; // one clock reading for every component of this pass
    TSimDaten* const eigene = P.fSim.get();
    if (eigene && eigene->Haupt && eigene->Haupt != &P) [[unlikely]] {
        // A macro's circuit on its own; the main circuit's pass runs it as part of itself.
        TSimDaten& h = Von(*eigene->Haupt);
        if (!simPassErlaubt(*eigene->Haupt, h))
            return;
        if (h.Tiefe == 0)
            KreisPruefen(P);
        Lauf(P, h);
        return;
    }
    TSimDaten& h = eigene ? *eigene : Von(P);
    if (!simPassErlaubt(P, h)) [[unlikely]]
        return;
    if (!h.Haupt) [[unlikely]] {
        h.Haupt = &P; // never prepared: this circuit's own lists as they are
        h.Kreise.assign(1, &P);
    }
    if (h.Tiefe == 0) {
        for (TPlatine* p : h.Kreise)
            if (!p->fSim || simVeraltet(*p, *p->fSim)) [[unlikely]]
                Uebersetzen(*p);
    }
    if (Pass)
        ++P.IdleCount;
    ++h.Tiefe;
    // The component whose wait runs this pass, if nested; the clock pass names nobody.
    const TBauteil* aussen = h.Aktuell;
    if (!Pass)
        h.Aktuell = nullptr;
    try {
        Lauf(P, h);
    } catch (...) {
        FehlerMerken(h);
    }
    h.Aktuell = aussen;
    --h.Tiefe;
}

void TSimDaten::VollerPass(TPlatine& P)
{
    Durchlauf<&TSimDaten::Kreis, true>(P);
}

void TPlatine::Simuliere()
{
    // A main circuit whose pass calls no component's own Simuliere and has no macros (Klein):
    // nothing in its pass reads the clock, raises or runs a pass of its own, so the frame is
    // the checks alone, and both ways on are jumps. On a small circuit the whole frame would
    // cost as much as its gates. Also inside a clock pass: such a pass is the same there, and
    // its list, checked here, is not compiled anew under it.
    TSimDaten* const d = fSim.get();
    if (d && d->KleinLauf && !simVeraltet(*this, *d) && simPassErlaubt(*this, *d)) [[likely]] {
        ++IdleCount;
        d->KleinLauf(*this, *d);
        return;
    }
    TSimDaten::VollerPass(*this);
}

void TSimDaten::VollerTakt(TPlatine& P)
{
    Durchlauf<&TSimDaten::TaktKreis, false>(P);
}

void TSimDaten::KleinTakt(TPlatine& P, TSimDaten& H)
{
    // What a clock pass calls may read the clock, raise or wait: its instant, its depth and
    // the catch stay; the hierarchy's checks and walks are gone (Klein: one circuit).
    const platform::PassTime passZeit;
    ++H.Tiefe;
    const TBauteil* aussen = H.Aktuell;
    H.Aktuell = nullptr;
    try {
        TaktKreis(P, H);
    } catch (...) {
        FehlerMerken(H);
    }
    H.Aktuell = aussen;
    --H.Tiefe;
}

void TPlatine::Takt()
{
    // As Simuliere: a small circuit's clock pass has the checks alone around it.
    TSimDaten* const d = fSim.get();
    if (d && d->KleinLauf && d->Tiefe == 0 && !simVeraltet(*this, *d) && simPassErlaubt(*this, *d)) [[likely]] {
        TSimDaten::KleinTakt(*this, *d);
        return;
    }
    TSimDaten::VollerTakt(*this);
}

// --- stop and reset ---

void TSimDaten::StopKreis(TPlatine& P, std::vector<const TPlatine*>& Besucht)
{
    Besucht.push_back(&P);
    for (size_t i = 0; i < P.BauteilListe.size(); ++i) {
        TBauteil* b = P.BauteilListe[i];
        const TSimArt& art = SimArtVon(b);
        if (art.IO)
            static_cast<TIOBauteil*>(b)->SimulationStop();
        if (art.Hardware)
            if (TIOInterface* hw = static_cast<TBTHardware*>(b)->Hardware.get()) {
                hw->OnSleeping = nullptr;
                for (auto& port : hw->PortListe)
                    port->OnSleeping = nullptr;
            }
    }
    // Every macro on the sheet, prepared or not, so a stop after a failed start misses none.
    for (size_t i = 0; i < P.BauteilListe.size(); ++i) {
        TPlatine* innen = P.InnereSchaltung(P.BauteilListe[i]);
        if (innen && std::find(Besucht.begin(), Besucht.end(), innen) == Besucht.end())
            StopKreis(*innen, Besucht);
    }
    if (DDEClientKonversationenFreigeben)
        DDEClientKonversationenFreigeben();
}

void TPlatine::SimulationStop()
{
    std::vector<const TPlatine*> besucht;
    TSimDaten::StopKreis(*this, besucht);
}

void TSimDaten::ResetKreis(TPlatine& P, std::vector<const TPlatine*>& Besucht, const std::function<void()>& NachJedem)
{
    Besucht.push_back(&P);
    for (size_t i = 0; i < P.SimListe.size(); ++i) {
        P.SimListe[i]->Reset();
        if (NachJedem)
            NachJedem();
    }
    Von(P).Veraltet = true; // a reset may have given a component other pins
    for (size_t i = 0; i < P.MakroListe.size(); ++i) {
        TPlatine* innen = P.InnereSchaltung(P.MakroListe[i]);
        if (innen && std::find(Besucht.begin(), Besucht.end(), innen) == Besucht.end())
            ResetKreis(*innen, Besucht, NachJedem);
    }
}

void TPlatine::RReset(const std::function<void()>& NachJedem)
{
    std::vector<const TPlatine*> besucht;
    TSimDaten::ResetKreis(*this, besucht, NachJedem);
}

// --- display ---

void TPlatine::HiloAktualisieren()
{
    for (TSegment* s : SegmentListe) {
        const TBauteilPin* q = s->PotentialPtr;
        const bool hoch = !q || bauteil_detail::PegelHoch(q->Value.Ref());
        if (hoch == s->SegmentPot)
            continue;
        s->SegmentPot = hoch;
        NeuZeichnen(s);
        if (s->Bauteil) {
            s->Bauteil->ZustandZeichnenFlag = true;
            s->Bauteil->PinStatusZeichnenFlag = true;
        }
    }
    for (TIOBauteil* b : SimListe)
        if (b->ZustandZeichnenFlag) {
            NeuZeichnen(b);
            b->ZustandZeichnenFlag = false;
        }
}

void TPlatine::HardwarePegelAktualisieren()
{
    for (TBTHardware* b : HardwareListe)
        if (b->PegelGeaendert())
            NeuZeichnen(b);
}

void TPlatine::PinStatusAktualisieren()
{
    // Every component redraws its pin states, marked or not: one repaint of the whole view.
    for (TIOBauteil* b : SimListe)
        b->PinStatusZeichnenFlag = false;
    if (!SimListe.empty())
        Invalidate();
}

namespace {

template <class F>
void simAnzeigeRekursiv(TPlatine& P, std::vector<const TPlatine*>& Besucht, F&& f)
{
    Besucht.push_back(&P);
    if (!f(P))
        return;
    for (size_t i = 0; i < P.BauteilListe.size(); ++i) {
        TPlatine* innen = P.BauteilListe[i] ? P.InnereSchaltung(P.BauteilListe[i]) : nullptr;
        if (innen && std::find(Besucht.begin(), Besucht.end(), innen) == Besucht.end())
            simAnzeigeRekursiv(*innen, Besucht, f);
    }
}

} // namespace

void TPlatine::HiloAnzeigen(bool on)
{
    std::vector<const TPlatine*> besucht;
    simAnzeigeRekursiv(*this, besucht, [on](TPlatine& p) {
        for (TBauteil* b : p.BauteilListe) {
            b->Simulation = on;
            b->ZustandZeichnenFlag = false;
        }
        if (p.Sichtbar)
            p.Invalidate();
        return true;
    });
}

void TPlatine::PinStatusAnzeigen(bool on)
{
    std::vector<const TPlatine*> besucht;
    simAnzeigeRekursiv(*this, besucht, [on](TPlatine& p) {
        for (TBauteil* b : p.BauteilListe) {
            if (!b)
                return false;
            b->StatusZeichnen = on;
            b->PinStatusZeichnenFlag = false;
        }
        if (p.Sichtbar)
            p.Invalidate();
        return true;
    });
}
