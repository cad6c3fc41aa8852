#include "drivers/serialdev/compulab.h"

#include "base/translate.h"

#include <cassert>

namespace {

constexpr TEinBytePinArt clabAnalogEin[] = {
    {"Analog A", "Analogue A", "Analogique A", "AIA", 5.0f},
    {"Analog B", "Analogue B", "Analogique B", "AIB", 5.0f},
};
constexpr TEinBytePortArt clabPorts[] = {
    {"Digitalausgänge", "Digital outputs", "Sorties digitales", false, {}},
    {"Digitaleingänge", "Digital inputs", "Entrées digitales", true, {}},
    {"Analogeingänge", "Analogue inputs", "Entrées analogiques", true, clabAnalogEin},
};
constexpr TEinByteBefehl clabAusgaben[] = {{0x48, 0, -1}};
constexpr uint8_t clabAusgabeFolge[] = {0};
// Digital and analog in turn; the analog channels in turn, B first.
constexpr TEinByteBefehl clabAbfragen[] = {{0x40, 1, -1}, {0x3A, 2, 1}, {0x40, 1, -1}, {0x3C, 2, 0}};

constexpr TEinBytePinArt siosAnalogAus[] = {
    {"Analog Ausgang A", "Analogue output A", "Sortie analogique A", "AOA", 5.0f},
    {"Analog Ausgang B", "Analogue output B", "Sortie analogique B", "AOB", 5.0f},
};
constexpr TEinBytePinArt siosAnalogEin[] = {
    {"Analogeingang A", "Analogue input A", "Entrée analogique A", "AIA", 5.0f},
    {"Analogeingang B", "Analogue input B", "Entrée analogique B", "AIB", 5.0f},
    {"Analogeingang C", "Analogue input C", "Entrée analogique C", "AIC", 2.5f},
    {"Analogeingang D", "Analogue input D", "Entrée analogique D", "AID", 2.5f},
};
constexpr TEinBytePortArt siosPorts[] = {
    {"Digitalausgänge", "Digital outputs", "Sorties digitales", false, {}},
    {"Analogausgänge", "Analogue outputs", "Sorties analogiques", false, siosAnalogAus},
    {"Digitaleingänge", "Digital inputs", "Entrées digitales", true, {}},
    {"Analogeingänge", "Analogue inputs", "Entrées analogiques", true, siosAnalogEin},
};
constexpr TEinByteBefehl siosAusgaben[] = {{0x10, 0, -1}, {0x40, 1, 0}, {0x41, 1, 1}};
// The digital port and the analog port take turns; the analog port writes A and B in turn.
constexpr uint8_t siosAusgabeFolge[] = {0, 1, 0, 2};
constexpr TEinByteBefehl siosAbfragen[] = {{0x20, 2, -1}, {0x30, 3, 0}, {0x20, 2, -1}, {0x31, 3, 1},
                                           {0x20, 2, -1}, {0x32, 3, 2}, {0x20, 2, -1}, {0x33, 3, 3}};
// Digital outputs off, both analog outputs to 0.
constexpr uint8_t siosReset[] = {0x10, 0x00, 0x40, 0x00, 0x41, 0x00};

constexpr TEinByteArt einByteArten[] = {
    {"TCompuLab", "CompuLAB-Interface", "CLAB", "CompuLAB RS232", "CompuLAB (RS232)", false, clabPorts,
     clabAusgaben, clabAusgabeFolge, clabAbfragen, {}},
    {"TSios", "SIOS-Interface", "SIOS", "SIOS", "SIOS", true, siosPorts, siosAusgaben, siosAusgabeFolge,
     siosAbfragen, siosReset},
};

} // namespace

std::span<const TEinByteArt> EinByteArten() { return einByteArten; }

const TEinByteArt* EinByteArt(const QString& klasse)
{
    for (const TEinByteArt& a : einByteArten)
        if (klasse.compare(QLatin1String(a.Klasse), Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

TCompuLab::TCompuLab(const TEinByteArt& art) : fArt(art)
{
    assert(art.Ausgaben.size() <= fGesendet.size());
    Veraltet = art.Veraltet;
    Name = QString::fromLatin1(art.Name);
    // A one-byte answer carries nothing of its request: a question is asked again until answered.
    Nachfrage.FristMs = AntwortFristMs;
    Nachfrage.SpaetMs = SpaetMs;
    for (const TEinBytePortArt& p : art.Ports) {
        std::unique_ptr<TSerialPort> port;
        if (p.Analog.empty()) {
            port = p.Eingang ? std::unique_ptr<TSerialPort>(std::make_unique<TSerialDInPort>())
                             : std::unique_ptr<TSerialPort>(std::make_unique<TSerialDOutPort>());
        } else {
            port = std::make_unique<TSerialPort>();
            port->KanalArt = TKanalArt::Analog;
            for (const TEinBytePinArt& a : p.Analog)
                port->neuerPin(SprachText(a.De, a.En, a.Fr), QString::fromLatin1(a.Kurz), 0, a.Hoch, true);
            port->setIstEingang(p.Eingang);
        }
        port->Name = SprachText(p.De, p.En, p.Fr);
        neuerPort(std::move(port));
    }
    getPinListe();
    SetBasisAdresse();
}

void TCompuLab::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br19200);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb2);
}

void TCompuLab::reset()
{
    fAbfrage = 0;
    fAusgabe = 0;
    fAbfrageAus.Erhalten();
    TSerialInterface::reset();
    TCate* c = getCate();
    if (!fArt.ResetBytes.empty() && c->isOpen())
        c->Write(fArt.ResetBytes.data(), int32_t(fArt.ResetBytes.size()));
}

void TCompuLab::SimStart()
{
    reset();
    TSerialBoard::SimStart();
    for (auto& port : PortListe)
        if (!port->istEingang())
            AusgaengeBeobachten(*port);
}

void TCompuLab::PortGeoeffnet(TCate&, uint64_t)
{
    // A question whose replies may still come stays the board's question: asked again first, or
    // waited for.
    fAbfrageAus.ErwartetWerte = Nachfrage.Gehalten();
    if (fAbfrageAus.ErwartetWerte)
        fAbfrage = Nachfrage.Frage() % int(fArt.Abfragen.size());
    for (auto& g : fGesendet)
        g.Vergessen();
}

uint8_t TCompuLab::wert(const TEinByteBefehl& b) const
{
    const TIOPort& port = *PortListe[b.Port];
    return b.Pin < 0 ? uint8_t(port.getPortDWord()) : uint8_t(port.PinListe[size_t(b.Pin)]->getWandlerWert());
}

void TCompuLab::schreibe(TCate& c, const TEinByteBefehl& b)
{
    const uint8_t w = wert(b);
    const uint8_t rahmen[2] = {b.Befehl, w};
    c.Write(rahmen, 2);
    fGesendet[size_t(&b - fArt.Ausgaben.data())].Gesendet(w);
}

void TCompuLab::antwort(const TEinByteBefehl& b, uint8_t w)
{
    TIOPort& port = *PortListe[b.Port];
    if (b.Pin < 0)
        port.SetPortWord(w);
    else
        port.PinListe[size_t(b.Pin)]->setWandlerWert(w);
}

void TCompuLab::Austausch(TCate& c, uint64_t jetzt)
{
    using S = TNachfrage::TStand;
    // The question is over once answered and its twins come or their time up.
    const auto vorbei = [this] {
        if (Nachfrage.Gehalten() || !fAbfrageAus.ErwartetWerte)
            return;
        fAbfrageAus.Erhalten();
        fAbfrage = (fAbfrage + 1) % int(fArt.Abfragen.size());
    };
    // No question goes out now: an output that changed goes out all the same.
    const auto ausgaben = [&] {
        if (!AusgabeGemeldet)
            return;
        for (const TEinByteBefehl& b : fArt.Ausgaben) {
            if (fGesendet[size_t(&b - fArt.Ausgaben.data())].Anders(wert(b))) {
                if (QueueGate(c))
                    schreibe(c, b);
                return;
            }
        }
        AusgabeGemeldet = false;
    };
    const S stand = FrageStand(jetzt);
    vorbei();
    if (stand == S::Wartet || stand == S::Zwillinge) {
        // A one-byte answer carries nothing of its request: while the question is held, every
        // answer is its own, the late one and its twin alike.
        if (fAntwort.Sammle(c)) {
            // One byte where one is expected; two are both refused (AntwortPruefen).
            const TAntwortUrteil urteil = AntwortPruefen(c, 1);
            if (urteil == TAntwortUrteil::Halten) {
                ausgaben();
                return;
            }
            if (urteil == TAntwortUrteil::Nehmen) {
                antwort(fArt.Abfragen[size_t(fAbfrage)], fAntwort.Daten()[0]);
                AntwortErhalten();
            }
            fAntwort.Erwarte(1);
            vorbei();
            return;
        }
        ausgaben(); // the answer is awaited
        return;
    }
    // A new question, or the one given up asked again before any other.
    if (!QueueGate(c))
        return;
    if (!FrageMoeglich(c, fAbfrage, jetzt)) {
        ausgaben(); // the line waits (behind an answer, for the last run's replies)
        return;
    }
    schreibe(c, fArt.Ausgaben[fArt.AusgabeFolge[size_t(fAusgabe)]]);
    fAusgabe = (fAusgabe + 1) % int(fArt.AusgabeFolge.size());
    const uint8_t frage = fArt.Abfragen[size_t(fAbfrage)].Befehl;
    if (!Fragen(c, &frage, 1, fAbfrage, jetzt))
        return;
    fAbfrageAus.ErwartetWerte = true;
    fAntwort.Erwarte(1);
}
