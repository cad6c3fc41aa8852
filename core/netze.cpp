// Preparing a run: component lists, net numbers across the macro hierarchy, the driver of every
// net and the outputs that share one. The nets are found by grouping coinciding segment ends
// and joining the groups (union-find), never by comparing every pair, so a sheet of a hundred
// thousand segments prepares in a fraction of a second. The numbers, drivers and lists come out
// as the depth-first flood over the sheets in list order would give them:
//  - nets are numbered in the order of their first segment, main circuit first, then each
//    macro's circuit (and its macros) in list order;
//  - the driver of a net is its first output in hierarchy order (a macro stands for the
//    components of its circuit, at its place in the list; macro pins never drive);
//  - a macro pin and the pin component with its number inside are one net.

#include "core/bauteil.h"
#include "core/bthardware.h"
#include "core/ddeclientdienst.h"
#include "hardware/iointerface.h"
#include "hardware/passrahmen.h"
#include "core/makro.h"
#include "core/platine.h"
#include "base/publics.h"
#include "core/segment.h"
#include "core/simdaten.h"
#include "base/translate.h"

#include <QPoint>
#include <algorithm>
#include <stdexcept>
#include <typeinfo>
#include <unordered_map>

namespace {

// Editing in the middle of a preparation (the main window is to block it) would pull objects
// away under the lists being built; this stops the preparation instead.
class ENetzeGeaendert : public std::runtime_error {
public:
    ENetzeGeaendert() : std::runtime_error("circuit changed during preparation") {}
};

// The operator stopped the start (TPassRahmen::StartAbbrechen): what was started stops again.
class EStartGestoppt : public std::runtime_error {
public:
    EStartGestoppt() : std::runtime_error("start stopped") {}
};

// The message pump of the main window, called every so many objects, and the progress window.
// Both end the preparation when the circuit changed meanwhile or the operator stopped the start.
class netzePumpe {
public:
    netzePumpe(TPlatine& Haupt, const std::vector<TPlatine*>& Kreise) : fHaupt(Haupt), fKreise(Kreise) {}

    void Schritt()
    {
        if (++fZaehler < Abstand)
            return;
        fZaehler = 0;
        Pumpen();
    }

    void Pumpen()
    {
        if (fHaupt.OnNachrichtenPumpen) {
            const uint64_t vorher = Signatur();
            fHaupt.OnNachrichtenPumpen();
            if (Signatur() != vorher)
                throw ENetzeGeaendert();
        }
        if (TPassRahmen::StartAbgebrochen())
            throw EStartGestoppt();
    }

    // Between two steps of the start that may take long (a driver's preparation or start): the
    // operator's input comes through here (TPassRahmen::StartGehtWeiter).
    void StartSchritt()
    {
        const uint64_t vorher = Signatur();
        const bool weiter = TPassRahmen::StartGehtWeiter();
        if (Signatur() != vorher)
            throw ENetzeGeaendert();
        if (!weiter)
            throw EStartGestoppt();
    }

    void Fortschritt(int32_t Position, const QString& Text)
    {
        fPosition = Position;
        fText = Text;
        if (fHaupt.OnFortschritt)
            fHaupt.OnFortschritt(Position, Text);
    }
    void Position(int32_t P)
    {
        if (P != fPosition)
            Fortschritt(P, fText);
    }

private:
    static constexpr int Abstand = 512;

    uint64_t Signatur() const
    {
        uint64_t s = reinterpret_cast<uintptr_t>(fHaupt.BauteilListe.data()) ^ fHaupt.BauteilListe.size();
        for (const TPlatine* k : fKreise)
            s = s * 1000003u + (reinterpret_cast<uintptr_t>(k->BauteilListe.data()) ^ k->BauteilListe.size());
        return s;
    }

    TPlatine& fHaupt;
    const std::vector<TPlatine*>& fKreise;
    int fZaehler = 0;
    int32_t fPosition = 0;
    QString fText;
};

// Disjoint sets of segment indices (union-find). Path halving keeps the trees flat without
// recursion; which member is the root does not matter, the numbering below looks at order.
class netzeMengen {
public:
    explicit netzeMengen(size_t n) : fEltern(n)
    {
        for (size_t i = 0; i < n; ++i)
            fEltern[i] = uint32_t(i);
    }
    uint32_t Wurzel(uint32_t i)
    {
        while (fEltern[i] != i) {
            fEltern[i] = fEltern[fEltern[i]]; // path halving: no recursion, short paths
            i = fEltern[i];
        }
        return i;
    }
    void Vereinige(uint32_t a, uint32_t b)
    {
        a = Wurzel(a);
        b = Wurzel(b);
        if (a == b)
            return;
        if (a < b)
            fEltern[b] = a;
        else
            fEltern[a] = b;
    }

private:
    std::vector<uint32_t> fEltern;
};

uint64_t netzePunkt(QPoint P)
{
    return (uint64_t(uint32_t(P.x())) << 32) | uint32_t(P.y());
}

// One circuit of the hierarchy and where its segments sit in the list of all.
struct netzeKreis {
    TPlatine* P;
    int32_t Aussen;   // index of the circuit holding its macro, -1 for the main circuit
    TMakro* Makro;    // the macro whose circuit it is
    uint32_t Anfang;  // its segments in the list of all
    uint32_t Ende;
};

struct netzeVorbereitung {
    TPlatine& Haupt;
    TSimDaten& H;
    netzePumpe& Pumpe;
    std::vector<netzeKreis> Kreise;
    std::unordered_map<const TBauteil*, TPlatine*> MakroKreis; // macro -> its prepared circuit
    std::vector<TSegment*> Alle;                               // every segment, numbering order
    std::vector<TBauteilPin*> Treiber;                         // per net number

    // The index of a segment of the run, or -1; Knoten holds index + 1 until the nets are numbered.
    int64_t Index(const TSegment* S) const
    {
        if (!S)
            return -1;
        const uint32_t k = S->Knoten;
        if (k == 0 || k > Alle.size() || Alle[k - 1] != S)
            return -1;
        return int64_t(k) - 1;
    }
    bool InKreis(int64_t i, const netzeKreis& K) const
    {
        return i >= int64_t(K.Anfang) && i < int64_t(K.Ende);
    }
    // The net of a segment once numbered; 0 for none (no segment, or one outside the run).
    uint32_t Netz(const TSegment* S) const
    {
        const int64_t i = Index(S);
        return i < 0 ? 0 : NetzVon[size_t(i)];
    }
    std::vector<uint32_t> NetzVon; // per index into Alle
    uint32_t Netze = 0;
};

void netzeBauteileVorbereiten(netzeVorbereitung& V, TPlatine& C, int32_t Aussen, TMakro* Makro)
{
    TSimDaten& d = TSimDaten::Von(C);
    d.Haupt = &V.Haupt;
    d.Lauf = V.H.Lauf;
    d.Veraltet = true;
    const int32_t ich = int32_t(V.Kreise.size());
    V.Kreise.push_back({&C, Aussen, Makro, 0, 0});
    V.H.Kreise.push_back(&C);

    C.SimListe.clear();
    C.HardwareListe.clear();
    C.TaktListe.clear();
    C.MakroListe.clear();
    C.SegmentListe.clear();
    const bool hilo = V.Haupt.WillsteHilo;
    TPlatine* haupt = &V.Haupt;
    // Objects may be added by a start operation; only those there at the start take part.
    const size_t anzahl = C.BauteilListe.size();
    for (size_t i = 0; i < anzahl && i < C.BauteilListe.size(); ++i) {
        V.Pumpe.Schritt();
        TBauteil* b = C.BauteilListe[i];
        const TSimArt& art = SimArtVon(b);
        if (art.Hardware) {
            C.HardwareListe.push_back(static_cast<TBTHardware*>(b));
            // While a driver waits the circuit keeps its pace: its waits run passes of the main
            // circuit, which step no driver (TIOPort::mySleep).
            if (TIOInterface* hw = static_cast<TBTHardware*>(b)->Hardware.get()) {
                const auto wecken = [haupt] { haupt->Simuliere(); };
                hw->OnSleeping = wecken;
                for (auto& port : hw->PortListe)
                    port->OnSleeping = wecken;
            }
        }
        if (art.IO) {
            auto* io = static_cast<TIOBauteil*>(b);
            C.SimListe.push_back(io);
            io->SimulationStart();
        }
        if (art.BTPin)
            static_cast<TBTPin*>(b)->HiloPointer = nullptr;
        if (b->WillsteTakt)
            C.TaktListe.push_back(b);
        if (art.Makro) {
            auto* m = static_cast<TMakro*>(b);
            C.MakroListe.push_back(m);
            m->Hilo_E.assign(m->E_Pin.size(), nullptr);
            m->Hilo_A.assign(m->A_Pin.size(), nullptr);
        }
        if (art.Segment) {
            auto* s = static_cast<TSegment*>(b);
            C.SegmentListe.push_back(s);
            s->PotentialPtr = nullptr;
            s->Knoten = 0;
        }
        b->Simulation = hilo;
        b->ZustandZeichnenFlag = false;
    }
    for (TIOBauteil* b : C.SimListe)
        if (SimArtVon(b).Hardware)
            if (TIOInterface* hw = static_cast<TBTHardware*>(b)->Hardware.get()) {
                {
                    // Input its library serves meanwhile waits for the step's end, as in a run.
                    const TPassRahmen::TTreiberDienst dienst;
                    hw->SimPrepare();
                }
                V.Pumpe.StartSchritt();
            }
    for (TMakro* m : C.MakroListe) {
        TPlatine* innen = C.InnereSchaltung(m);
        // A circuit met again (a damaged hierarchy) is not entered twice.
        if (!innen || TSimDaten::ImLauf(innen, &V.Haupt))
            continue;
        V.MakroKreis[m] = innen;
        netzeBauteileVorbereiten(V, *innen, ich, m);
    }
}

void netzeKnotenNummerieren(netzeVorbereitung& V)
{
    // Every segment of the run gets its index; the circuits keep their ranges.
    for (netzeKreis& k : V.Kreise) {
        k.Anfang = uint32_t(V.Alle.size());
        for (TSegment* s : k.P->SegmentListe) {
            V.Alle.push_back(s);
            s->Knoten = uint32_t(V.Alle.size());
        }
        k.Ende = uint32_t(V.Alle.size());
    }
    netzeMengen mengen(V.Alle.size());

    // Segments of one circuit are connected where their ends coincide.
    std::vector<std::pair<uint64_t, uint32_t>> enden;
    for (const netzeKreis& k : V.Kreise) {
        enden.clear();
        for (uint32_t i = k.Anfang; i < k.Ende; ++i) {
            const TSegment* s = V.Alle[i];
            enden.emplace_back(netzePunkt(s->Start), i);
            if (s->Stop != s->Start)
                enden.emplace_back(netzePunkt(s->Stop), i);
        }
        std::sort(enden.begin(), enden.end());
        for (size_t j = 1; j < enden.size(); ++j) {
            if (enden[j].first == enden[j - 1].first)
                mengen.Vereinige(enden[j - 1].second, enden[j].second);
            V.Pumpe.Schritt();
        }
    }

    // A macro pin is one net with the pin component of its number inside the macro (the first
    // one in the list when a damaged file numbers two alike).
    for (const netzeKreis& k : V.Kreise) {
        if (k.Aussen < 0 || !k.Makro)
            continue;
        const netzeKreis& aussen = V.Kreise[size_t(k.Aussen)];
        std::unordered_map<int32_t, const TBTPin*> pins;
        for (const TBauteil* b : k.P->BauteilListe)
            if (SimArtVon(b).BTPin) {
                const auto* p = static_cast<const TBTPin*>(b);
                pins.emplace(p->PRIndex(), p);
            }
        const TMakro& m = *k.Makro;
        const int32_t eingaenge = int32_t(m.E_Pin.size());
        const int32_t alle = eingaenge + int32_t(m.A_Pin.size());
        for (int32_t nr = 1; nr <= alle; ++nr) {
            const TBauteilPin* aussenPin = nr <= eingaenge ? m.E_Pin[size_t(nr - 1)] : m.A_Pin[size_t(nr - eingaenge - 1)];
            const auto it = pins.find(nr);
            if (it == pins.end() || it->second->E_Pin.empty())
                continue;
            const int64_t a = V.Index(aussenPin->S);
            const int64_t i = V.Index(it->second->E_Pin[0]->S);
            if (V.InKreis(a, aussen) && V.InKreis(i, k))
                mengen.Vereinige(uint32_t(a), uint32_t(i));
        }
    }

    // Numbers in the order of each net's first segment.
    std::vector<uint32_t> nummer(V.Alle.size(), 0);
    uint32_t zaehler = 0;
    for (const netzeKreis& k : V.Kreise) {
        if (k.Makro)
            V.Pumpe.Fortschritt(0, k.Makro->Name);
        for (uint32_t i = k.Anfang; i < k.Ende; ++i) {
            const uint32_t w = mengen.Wurzel(i);
            if (nummer[w] == 0)
                nummer[w] = ++zaehler;
            V.Pumpe.Schritt();
        }
    }
    V.NetzVon.resize(V.Alle.size());
    for (uint32_t i = 0; i < V.Alle.size(); ++i)
        V.NetzVon[i] = nummer[mengen.Wurzel(i)];
    V.Netze = zaehler;
    V.H.Netze = zaehler;
}

// Components with pins of the hierarchy in the driver order: a macro stands for the components
// of its circuit; pin components are left out.
template <class F>
void netzeHierarchie(const netzeVorbereitung& V, const TPlatine& C, F&& f)
{
    for (TIOBauteil* b : C.SimListe) {
        const TSimArt& art = SimArtVon(b);
        if (art.Makro) {
            const auto it = V.MakroKreis.find(b);
            if (it != V.MakroKreis.end())
                netzeHierarchie(V, *it->second, f);
            continue;
        }
        if (!art.BTPin)
            f(*b);
    }
}

void netzeTreiberFinden(netzeVorbereitung& V)
{
    V.Treiber.assign(size_t(V.Netze) + 1, nullptr);
    netzeHierarchie(V, V.Haupt, [&](TIOBauteil& b) {
        for (TBauteilPin* p : b.A_Pin) {
            const uint32_t n = V.Netz(p->S);
            if (n && !V.Treiber[n])
                V.Treiber[n] = p;
        }
        V.Pumpe.Schritt();
    });
}

void netzeBelegeAllePointer(netzeVorbereitung& V)
{
    const QString titel =
        SprachText("Schaltung vorbereiten... ", "Preparing... ", "Pr\xc3\xa9paration... ");
    for (const netzeKreis& k : V.Kreise) {
        V.Pumpe.Fortschritt(0, k.Makro ? titel + k.Makro->Name.str() : titel);
        TPlatine& c = *k.P;
        for (TIOBauteil* b : c.SimListe) {
            const TSimArt& art = SimArtVon(b);
            if (art.Makro) {
                auto* m = static_cast<TMakro*>(b);
                for (size_t i = 0; i < m->E_Pin.size() && i < m->Hilo_E.size(); ++i)
                    m->Hilo_E[i] = V.Treiber[V.Netz(m->E_Pin[i]->S)];
                for (size_t i = 0; i < m->A_Pin.size() && i < m->Hilo_A.size(); ++i)
                    m->Hilo_A[i] = V.Treiber[V.Netz(m->A_Pin[i]->S)];
            } else if (!art.BTPin) {
                for (TBauteilPin* p : b->E_Pin)
                    p->ConnectedTo = V.Treiber[V.Netz(p->S)];
            }
            V.Pumpe.Schritt();
        }
        const uint32_t n = k.Ende - k.Anfang;
        for (uint32_t i = k.Anfang; i < k.Ende; ++i) {
            V.Alle[i]->PotentialPtr = V.Treiber[V.NetzVon[i]];
            if (((i - k.Anfang) & 1023) == 0)
                V.Pumpe.Position(int32_t(uint64_t(i - k.Anfang) * 100 / n));
            V.Pumpe.Schritt();
        }
    }
}

void netzeInitDDEClients(netzeVorbereitung& V)
{
    const bool alt = DDEAufbau;
    DDEAufbau = true;
    try {
        for (const netzeKreis& k : V.Kreise) {
            TPlatine& c = *k.P;
            for (size_t i = 0; i < c.BauteilListe.size(); ++i)
                if (SimArtVon(c.BauteilListe[i]).DDEClient)
                    if (auto* client = dynamic_cast<TDDEClientDienst*>(c.BauteilListe[i]))
                        client->DDEClientVerbinden(c);
        }
    } catch (...) {
        DDEAufbau = alt;
        throw;
    }
    DDEAufbau = alt;
}

void netzeVerbundeneAusgaenge(netzeVorbereitung& V)
{
    for (const netzeKreis& k : V.Kreise)
        for (TIOBauteil* b : k.P->SimListe)
            if (!SimArtVon(b).BTPin)
                for (TBauteilPin* p : b->A_Pin)
                    p->VerbundeneAusgaenge.clear();

    // The outputs of each net in hierarchy order, side by side.
    std::vector<uint32_t> anfang(size_t(V.Netze) + 2, 0);
    netzeHierarchie(V, V.Haupt, [&](TIOBauteil& b) {
        for (const TBauteilPin* p : b.A_Pin)
            ++anfang[V.Netz(p->S) + 1];
    });
    for (size_t n = 1; n < anfang.size(); ++n)
        anfang[n] += anfang[n - 1];
    std::vector<TBauteilPin*> ausgaenge(anfang.back());
    std::vector<uint32_t> frei(anfang.begin(), anfang.end() - 1);
    netzeHierarchie(V, V.Haupt, [&](TIOBauteil& b) {
        for (TBauteilPin* p : b.A_Pin)
            ausgaenge[frei[V.Netz(p->S)]++] = p;
    });
    netzeHierarchie(V, V.Haupt, [&](TIOBauteil& b) {
        for (TBauteilPin* p : b.A_Pin) {
            const uint32_t n = V.Netz(p->S);
            if (n == 0)
                p->VerbundeneAusgaenge.assign(1, p); // no net: only itself
            else
                p->VerbundeneAusgaenge.assign(ausgaenge.begin() + anfang[n], ausgaenge.begin() + anfang[n + 1]);
        }
        V.Pumpe.Schritt();
    });
}

// Every output of the run gets its slot in the value table in the order the pass meets it, so a
// pass walks one table front to back however the components were allocated or loaded.
void netzeWerteAnlegen(netzeVorbereitung& V)
{
    std::vector<TBauteilPin*> pins;
    for (const netzeKreis& k : V.Kreise)
        for (TIOBauteil* b : k.P->SimListe)
            pins.insert(pins.end(), b->A_Pin.begin(), b->A_Pin.end());
    V.H.Werte.Anlegen(pins);
}

} // namespace

// --- class answers ---

const TSimArt& SimArtVon(const TBauteil* B)
{
    // dynamic_cast costs more than the rest of a preparation step; the answer depends on the
    // class alone.
    static const std::type_info* letzte = nullptr;
    static const TSimArt* letzteArt = nullptr;
    static std::unordered_map<const std::type_info*, TSimArt> bekannt;
    const std::type_info* t = &typeid(*B);
    if (t == letzte)
        return *letzteArt;
    auto it = bekannt.find(t);
    if (it == bekannt.end()) {
        TSimArt a;
        a.Segment = dynamic_cast<const TSegment*>(B) != nullptr;
        a.IO = dynamic_cast<const TIOBauteil*>(B) != nullptr;
        a.Hardware = dynamic_cast<const TBTHardware*>(B) != nullptr;
        a.BTPin = dynamic_cast<const TBTPin*>(B) != nullptr;
        a.Makro = dynamic_cast<const TMakro*>(B) != nullptr;
        a.DDEClient = dynamic_cast<const TDDEClientDienst*>(B) != nullptr;
        it = bekannt.emplace(t, a).first;
    }
    letzte = t;
    letzteArt = &it->second;
    return it->second;
}

// --- the preparation ---

bool TPlatine::SimulationVorbereiten()
{
    TSimDaten& h = TSimDaten::Von(*this);
    if (VorbereitungLaeuft || h.Tiefe > 0)
        return false;
    VorbereitungLaeuft = true;
    ++h.Lauf;
    h.Haupt = this;
    h.Abbruch = false;
    h.Meldung.clear();
    h.Kreise.clear();
    h.Netze = 0;
    h.NetzeFertig = false;
    h.Aktuell = nullptr;
    SimulationsFehler.clear();

    netzePumpe pumpe(*this, h.Kreise);
    bool ok = true;
    try {
        pumpe.Fortschritt(0, QStringLiteral("Start..."));
        pumpe.Pumpen();
        AllesMarkieren(false);
        netzeVorbereitung v{*this, h, pumpe, {}, {}, {}, {}, {}, 0};
        netzeBauteileVorbereiten(v, *this, -1, nullptr);
        netzeKnotenNummerieren(v);
        netzeTreiberFinden(v);
        netzeBelegeAllePointer(v);
        netzeInitDDEClients(v);
        netzeVerbundeneAusgaenge(v);
        netzeWerteAnlegen(v);
        // Until here Knoten held each segment's place in the run, so that a pin's segment was
        // found without a search.
        for (size_t i = 0; i < v.Alle.size(); ++i)
            v.Alle[i]->Knoten = v.NetzVon[i];
        // A driver that waits in its start runs passes from here on.
        h.NetzeFertig = true;
        RReset([&pumpe] { pumpe.StartSchritt(); });
    } catch (const EStartGestoppt&) {
        ok = false; // the operator's: nothing to report
    } catch (const ENetzeGeaendert&) {
        ok = false;
        SimulationsFehler = SprachText("Die Schaltung wurde w\xc3\xa4hrend der Vorbereitung ge\xc3\xa4ndert.",
                                      "The circuit was changed while it was being prepared.",
                                      "Le circuit a \xc3\xa9t\xc3\xa9 modifi\xc3\xa9 pendant la pr\xc3\xa9paration.");
    } catch (...) {
        ok = false;
        SimulationsFehler = SimFehlerText(nullptr);
    }
    if (!ok) {
        // Whatever was started is stopped again; nothing of this preparation runs.
        h.Abbruch = true;
        try {
            SimulationStop();
        } catch (...) {
        }
    }
    VorbereitungLaeuft = false;
    if (OnFortschrittEnde)
        OnFortschrittEnde();
    return ok;
}

uint32_t TPlatine::NetzAnzahl() const
{
    const TPlatine* h = fSim && fSim->Haupt ? fSim->Haupt : this;
    return h->fSim ? h->fSim->Netze : 0;
}

bool TPlatine::BearbeitungGesperrt() const
{
    const TPlatine* h = fSim && fSim->Haupt ? fSim->Haupt : Haupt();
    return h->VorbereitungLaeuft || (h->fSim && h->fSim->Tiefe > 0);
}
