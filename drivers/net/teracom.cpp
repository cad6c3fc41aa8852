/*
 * Turns level changes on a circuit's control pins into SNMP set requests and puts polled device
 * readings on status pins. The differences between the models sit in a table built once; the
 * driver's methods mostly walk that table, so a pin's position in it is also its position in the
 * port, in the object-id lists and, for control pins, its bit in Trigger. A pass looks for edges
 * first, then lets the base class run its query cycle, which comes back through BuildRequest and
 * OnReply or OnNoReply. Trigger and RueckLesen carry the pending work between these calls.
 * Whenever the base address or the pins change, the id lists or the stored pin pointers must be
 * renewed before the next request.
 */
#include "drivers/net/teracom.h"

#include "base/format.h"
#include "base/geheimzeile.h"
#include "base/propdialog.h"
#include "base/typedstream.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>

// How a status-read pin shows its value: high when not 0, the number, or the number / 10.
enum class TTcwArt : uint8_t { Logik, Wert, Zehntel };
// What a control pin's edge writes: its relay's state (-1: every relay), 1 to a pulse id, the
// relay's pulse length to its pulse id, or 1 to an all-relay id (written after the pulses).
enum class TTcwTat : uint8_t { Relais, Puls, PulsLaenge, Alle };

// A relay state the driver can write. Oid is only the suffix below the enterprise prefix;
// BuildOIDLists puts the selected prefix in front.
struct TTcwSchreibPin {
    QString Oid, Name, Kurz;
};
// A value the driver reads. Hoch goes to the pin as its high level: 5 for nearly every row, 100
// for the humidity pin of the TCW112.
struct TTcwLesePin {
    QString Oid, Name, Kurz;
    TTcwArt Art;
    long double Hoch = 5.0L;
};
// One control pin. A Relais row has an empty Oid, because its target comes from the Schreiben
// list; the other kinds carry the id they write. Relais counts from 0, so "Pulse REL1" has 0.
struct TTcwSteuerPin {
    QString Name, Kurz;
    TTcwTat Tat;
    int Relais = -1;
    QString Oid;
};

// One model's row. The order inside the lists matters: the position in Steuern is the bit number
// in Trigger, and the position in Lesen is the index by which OnReply finds a reading's pin.
// Inserting a row in the middle shifts both.
struct TTeracomModell {
    const char* Klasse;
    QString Name, Praefix, Beschriftung;
    bool Veraltet;
    QString Host;
    std::vector<TTcwSchreibPin> Schreiben;
    std::vector<TTcwLesePin> Lesen;
    std::vector<TTcwSteuerPin> Steuern; // "Busy" not counted
    bool BusyBleibt = false;          // "Busy" stays high after a query without answer
    bool Gruppen = false;             // reads one of three groups per query
};

const char* const TTeracomSNMP::kPrefixe[2] = {"1.3.6.1.4.1.17095", "1.3.6.1.4.1.38783"};

namespace {

QString tcwN(const char* text, int n) { return QString::fromUtf8(text) + QString::number(n); }

// Builds one model's row. The braces set the fixed fields and leave the three lists empty, which
// are then filled. A relay appears in Schreiben and Lesen with the same Oid; the constructor
// recognises a relay's read-back by that match.
TTeracomModell tcwModellBauen(TTeracomTyp typ)
{
    const QString standardHost = QStringLiteral("192.168.1.2");
    const QString temp = QStringLiteral("TEMP [°C]");
    auto L = TTcwArt::Logik;
    auto W = TTcwArt::Wert;
    auto Z = TTcwArt::Zehntel;
    TTeracomModell m{};
    switch (typ) {
    case TTeracomTyp::TCW100:
        m = {"TCW100", "Teracom TCW120", "TCW2B-", "TCW120", true, "192.168.32.182", {}, {}, {}, true, false};
        m.Schreiben = {{".3.1.1.0", "REL1", "RL1"}, {".3.1.2.0", "REL2", "RL2"}};
        m.Lesen = {{".3.1.1.0", "REL1", "RL1", L}, {".3.1.2.0", "REL2", "RL2", L}, {".3.3.1.0", "DIN1", "DI1", L},
                   {".3.3.2.0", "DIN2", "DI2", L}, {".3.2.1.0", "AIN1", "A1", W},  {".3.2.3.0", "AIN2", "A2", W},
                   {".3.4.0", temp, "T", W}};
        m.Steuern = {{"Set REL", "|SET", TTcwTat::Relais, -1, {}},
                     {"Pulse REL1", "|PR1", TTcwTat::Puls, 0, ".3.1.3.0"},
                     {"Pulse REL2", "|PR2", TTcwTat::Puls, 1, ".3.1.4.0"}};
        break;
    case TTeracomTyp::TCW110:
        m = {"TCW110", "Teracom TCW110", "TCW110-", "TCW110", true, standardHost, {}, {}, {}, true, false};
        m.Schreiben = {{".3.1.1.0", "REL1", "RL1"}};
        m.Lesen = {{".3.1.1.0", "REL", "RL", L}, {".3.3.1.0", "DIN", "DI", L}, {".3.2.1.0", "AIN", "AI", W},
                   {".3.4.0", temp, "T", W}};
        m.Steuern = {{"Set REL", "|SET", TTcwTat::Relais, -1, {}}, {"Pulse REL", "|PR1", TTcwTat::Puls, 0, ".3.1.3.0"}};
        break;
    case TTeracomTyp::TCW180:
    case TTeracomTyp::TCW181:
        if (typ == TTeracomTyp::TCW180)
            m = {"TCW180", "Teracom TCW180", "TCW180-", "TCW180", true, standardHost, {}, {}, {}, false, false};
        else
            m = {"TCW181", "Teracom TCW181", "TCW181-", "TCW181", false, standardHost, {}, {}, {}, false, false};
        // Relay n has its state at .3.(n+1).0 and its pulse at .3.(n+9).0: relay 1 uses .3.2.0 and
        // .3.10.0, relay 8 uses .3.9.0 and .3.17.0. Set and pulse pins alternate, so relay n takes
        // Trigger bits 2n-2 and 2n-1.
        for (int n = 1; n <= 8; ++n) {
            const QString oid = QStringLiteral(".3.%1.0").arg(n + 1);
            m.Schreiben.push_back({oid, tcwN("REL", n), tcwN("RL", n)});
            m.Lesen.push_back({oid, tcwN("REL", n), tcwN("RL", n), L});
            m.Steuern.push_back({tcwN("Set REL", n), tcwN("|SR", n), TTcwTat::Relais, n - 1, {}});
            m.Steuern.push_back(
                {tcwN("Pulse REL", n), tcwN("|PR", n), TTcwTat::Puls, n - 1, QStringLiteral(".3.%1.0").arg(n + 9)});
        }
        m.Lesen.push_back({".3.1.0", "DIN", "DI", L});
        // These follow the 16 relay pins and so hold Trigger bits 16, 17 and 18.
        m.Steuern.push_back({"ALL ON", "A1", TTcwTat::Alle, -1, ".3.18.0"});
        m.Steuern.push_back({"ALL OFF", "A0", TTcwTat::Alle, -1, ".3.19.0"});
        m.Steuern.push_back({"ALL PULSE", "AP", TTcwTat::Alle, -1, ".3.20.0"});
        break;
    case TTeracomTyp::TCW121:
    case TTeracomTyp::TCW122:
        if (typ == TTeracomTyp::TCW121)
            m = {"TCW121", "Teracom TCW121", "TCW121-", "TCW121", true, standardHost, {}, {}, {}, false, false};
        else
            m = {"TCW122", "Teracom TCW122", "TCW122-", "TCW122", false, standardHost, {}, {}, {}, false, false};
        m.Schreiben = {{".3.3.0", "REL1", "RL1"}, {".3.5.0", "REL2", "RL2"}};
        m.Lesen = {{".3.3.0", "REL1", "RL1", L},  {".3.5.0", "REL2", "RL2", L},  {".3.1.0", "DIN1", "DI1", L},
                   {".3.2.0", "DIN2", "DI2", L},  {".3.7.0", "Volt1", "V1", Z},  {".3.8.0", "Volt2", "V2", Z},
                   {".3.9.0", "Temp1", "T1", Z},  {".3.10.0", "Temp2", "T2", Z}, {".3.11.0", "Humi1", "H1", Z},
                   {".3.12.0", "Humi2", "H2", Z}};
        m.Steuern = {{"Set REL1", "|SR1", TTcwTat::Relais, 0, {}},
                     {"Pulse REL1", "|PR1", TTcwTat::Puls, 0, ".3.4.0"},
                     {"Set REL2", "|SR2", TTcwTat::Relais, 1, {}},
                     {"Pulse REL2", "|PR2", TTcwTat::Puls, 1, ".3.6.0"}};
        break;
    case TTeracomTyp::TCW112:
        m = {"TCW112", "Teracom TCW112", "TCW112-", "TCW112", false, standardHost, {}, {}, {}, true, false};
        m.Schreiben = {{".3.2.0", "REL1", "RL1"}};
        m.Lesen = {{".3.2.0", "REL", "RL", L},
                   {".3.1.0", "DIN", "DI", L},
                   {".3.4.0", "AIN", "AI", Z},
                   {".3.5.0", temp, "T", Z},
                   {".3.6.0", "HUM [%]", "RH", Z, 100.0L}};
        m.Steuern = {{"Set REL", "|SET", TTcwTat::Relais, -1, {}}, {"Pulse REL", "|PR1", TTcwTat::Puls, 0, ".3.3.0"}};
        break;
    case TTeracomTyp::TCW240B:
        m = {"TCW240B", "Teracom TCW240B", "TCW240B-", "TCW240B", true, standardHost, {}, {}, {}, false, true};
        // The order of the reading rows must fit tcwGruppen: 4 relays, 4 inputs and 4 voltages
        // fill positions 0 to 11.
        for (int n = 1; n <= 4; ++n) {
            const QString rel = QStringLiteral(".1.3.4.%1.1.0").arg(n);
            m.Schreiben.push_back({rel, tcwN("REL", n), tcwN("RL", n)});
            m.Lesen.push_back({rel, tcwN("REL", n), tcwN("RL", n), L});
            m.Steuern.push_back({tcwN("Set REL", n), tcwN("|SR", n), TTcwTat::Relais, n - 1, {}});
            m.Steuern.push_back({tcwN("Pulse REL", n), tcwN("|PR", n), TTcwTat::PulsLaenge, n - 1,
                                 QStringLiteral(".1.3.4.%1.2.0").arg(n)});
        }
        for (int n = 1; n <= 4; ++n)
            m.Lesen.push_back({QStringLiteral(".1.3.3.%1.0").arg(n), tcwN("DIN", n), tcwN("DI", n), L});
        for (int n = 1; n <= 4; ++n)
            m.Lesen.push_back({QStringLiteral(".1.3.2.%1.0").arg(n), tcwN("Volt", n), tcwN("V", n), Z});
        // The sensor half is the outer loop, so the "a" values fill positions 12 to 19 and the "b"
        // values 20 to 27, one group each. Swapping the loops would mix the two groups.
        for (int s = 1; s <= 2; ++s)
            for (int n = 1; n <= 8; ++n) {
                const QString ab = s == 1 ? QStringLiteral("a") : QStringLiteral("b");
                m.Lesen.push_back({QStringLiteral(".1.3.1.%1.%2.0").arg(n).arg(s), tcwN("Sens", n) + ab,
                                   tcwN("S", n) + ab, Z});
            }
        break;
    }
    return m;
}

const TTeracomModell& tcwModell(TTeracomTyp typ)
{
    // Built on first use and kept until the program ends, so the pointer each driver holds in
    // fModell stays valid. The array size must equal the number of TTeracomTyp values, since the
    // enum value is the index.
    static const std::array<TTeracomModell, 8> modelle = [] {
        std::array<TTeracomModell, 8> a;
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = tcwModellBauen(TTeracomTyp(i));
        return a;
    }();
    return modelle[size_t(typ)];
}

// The pins a TCW240B read asks for, by the group it moves to.
struct TTcwGruppe {
    // The range runs from von up to, but not including, bis.
    int von, bis;
};
constexpr TTcwGruppe tcwGruppen[3] = {{0, 12}, {12, 20}, {20, 28}}; // rtRelDIN, rtSENSA, rtSENSB

} // namespace

int32_t TeracomPulsLaenge(long double wert)
{
    // Limiting comes before dividing, so the result lies between 1 and 864000 and fits the
    // integer. For example 40 is raised to 100 and gives 1, 250 gives 2 and 350 gives 4.
    const long double ms = std::clamp(wert, 100.0L, 86400000.0L);
    return int32_t(std::nearbyint(ms / 100.0L)); // the default rounding: halves to the even one
}

// Creates the ports and pins from the model's row in the row's order, which the request and reply
// code relies on. The base address is set before the id lists are built, because it selects their
// prefix.
TTeracomSNMP::TTeracomSNMP(TTeracomTyp typ) : fTyp(typ), fModell(&tcwModell(typ))
{
    const TTeracomModell& m = *fModell;
    SetKlassenName(QString::fromLatin1(m.Klasse));
    Name = m.Name;
    Veraltet = m.Veraltet;
    Host = m.Host;
    loeschePortListe();
    OutPort = neuerPort(std::make_unique<TIOPort>());
    OutPort->Name = QStringLiteral("Status (Write)");
    OutPort->KanalArt = TKanalArt::Relais;
    for (const auto& p : m.Schreiben)
        OutPort->neuerPin(p.Name, p.Kurz, 0, 5.0L, false);
    OutPort->setIstEingang(false);
    InPort = neuerPort(std::make_unique<TIOPort>());
    InPort->Name = QStringLiteral("Status (Read)");
    // A relay's state read back is counted where it is set; inputs and readings are channels.
    for (const auto& p : m.Lesen) {
        InPort->neuerPin(p.Name, p.Kurz, 0, p.Hoch, false);
        // Matching by object id finds the relays among the readings, so they get no channel of
        // their own here.
        const bool relais =
            std::any_of(m.Schreiben.begin(), m.Schreiben.end(), [&](const auto& s) { return s.Oid == p.Oid; });
        InPort->KanalFolge.push_back({1, relais                     ? TKanalArt::Kein
                                         : p.Art == TTcwArt::Logik ? TKanalArt::Digital
                                                                   : TKanalArt::Analog});
    }
    InPort->setIstEingang(true);
    ControlPort = neuerPort(std::make_unique<TIOPort>());
    ControlPort->Name = QStringLiteral("Control");
    ControlPort->KanalArt = TKanalArt::Kein;
    for (const auto& p : m.Steuern)
        ControlPort->neuerPin(p.Name, p.Kurz, 0, 5.0L, false);
    ControlPort->setIstEingang(false);
    // Added after the table's pins because Busy() takes the port's last pin and the control bits
    // count from the first. It gets its own direction, as the driver sets it while the rest of the
    // port is read.
    ControlPort->neuerPin(QStringLiteral("Busy"), QStringLiteral("BSY"), 0, 5.0L, false)->Direction = pdInput;
    getPinListe();
    BasisAdresse = 1;
    SetBasisAdresse();
    BuildOIDLists();
}

QString TTeracomSNMP::ClassName() const { return QString::fromLatin1(fModell->Klasse); }
QString TTeracomSNMP::Praefix() { return fModell->Praefix; }
QString TTeracomSNMP::BiboName() { return fModell->Name; }
QString TTeracomSNMP::Beschriftung() { return fModell->Beschriftung; }

QString TTeracomSNMP::MapID(const QString& aOID) const
{
    return QString::fromLatin1(kPrefixe[BasisAdresse == 0 ? 0 : 1]) + aOID;
}

void TTeracomSNMP::BuildOIDLists()
{
    // Both prefixes' lists are made once; switching copies them into storage of the same size.
    const size_t wahl = BasisAdresse == 0 ? 0 : 1;
    // The reference is to the stored set, so what is filled in below remains for later switches
    // between the prefixes.
    TTcwOidSatz& satz = fSaetze[wahl];
    if (!satz.Fertig) {
        const TTeracomModell& m = *fModell;
        const QString prefix = QString::fromLatin1(kPrefixe[wahl]);
        for (const auto& p : m.Schreiben)
            satz.Schreiben << prefix + p.Oid;
        for (const auto& p : m.Lesen)
            satz.Lesen << prefix + p.Oid;
        for (const QString& t : satz.Schreiben)
            satz.SchreibOids.push_back(TSNMPOid::Aus(t));
        for (const QString& t : satz.Lesen)
            satz.LeseOids.push_back(TSNMPOid::Aus(t));
        // A pin without an id still gets an empty entry; otherwise the entries after it would no
        // longer line up with their control pins.
        for (const auto& p : m.Steuern)
            satz.SteuerOids.push_back(p.Oid.isEmpty() ? TSNMPOid() : TSNMPOid::Aus(prefix + p.Oid));
        satz.Fertig = true;
    }
    WriteOIDList = satz.Schreiben;
    ReadOIDList = satz.Lesen;
    WriteOIDs = satz.SchreibOids;
    ReadOIDs = satz.LeseOids;
    fSteuerOids = satz.SteuerOids;
}

void TTeracomSNMP::getKonfigData()
{
    // The base class goes first so that the dialog exists; if it is not a property dialog, no rows
    // are added.
    TSNMPC::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& p = dlg->PropScrollBox();
    p.AddCaptionProp(QStringLiteral("SNMP"));
    p.AddEditProp(QStringLiteral("Read Community"), &ReadCommunity, 0, 120);
    AddSecretEditProp(p, QStringLiteral("Write Community"), &WriteCommunity, 0, 120);
}

// Reading a record replaces the pins and may change the base address, so what depends on either is
// redone here: the direction of "Busy", the pin list, the stored pointers and the id lists. The
// selector is corrected before the lists are built from it.
void TTeracomSNMP::readFromStream(TReader& r)
{
    TSNMPC::readFromStream(r);
    // Only two prefixes exist; any other stored selector takes the default.
    if (BasisAdresse != 0 && BasisAdresse != 1)
        BasisAdresse = 1;
    SetBasisAdresse();
    // Busy() takes the last pin, which an empty list does not have.
    if (!ControlPort->PinListe.empty())
        Busy().Direction = pdInput;
    getPinListe();
    steuerPinsMerken(); // the old pins are gone
    BuildOIDLists();
}

void TTeracomSNMP::SimStart()
{
    // These two models drop edges still waiting from before the start; for the others Trigger is
    // left as it stands here.
    if (fTyp == TTeracomTyp::TCW180 || fTyp == TTeracomTyp::TCW181)
        Trigger = 0;
    RueckLesen = false;
    fAlleFlanken = true;
    steuerPinsMerken();
    TSNMPC::SimStart();
    // With the remembered level low, a pin that is low at the start gives no falling edge, while
    // one that is already high counts as a rise in the first look, which stores its pulse length.
    // This has to follow the base class's start.
    if (fModell->Gruppen)
        for (size_t i = 0; i < fSteuerAnzahl; ++i)
            fSteuerPins[i]->AltBoolStatus = false;
}

// Takes direct pointers to the control pins, without "Busy", and has them report level changes
// into fSteuerGemeldet. The pointers last only as long as the pins, so this must run again after a
// rebuild. The limit of 31 pins keeps the shifts in Trigger clear of the sign bit.
void TTeracomSNMP::steuerPinsMerken()
{
    fSteuerAnzahl = uint8_t(std::min(fModell->Steuern.size(), fSteuerPins.size()));
    for (size_t i = 0; i < fSteuerAnzahl; ++i) {
        fSteuerPins[i] = ControlPort->PinListe[i].get();
        fSteuerPins[i]->Aenderungsmeldung = &fSteuerGemeldet;
    }
    fSteuerGemeldet = true; // pins new to the driver: the next pass looks at each
}

// Compares control pins with their remembered level. A fall sets the pin's bit in Trigger; several
// falls before the next set request merge into one. A rise matters only for pulse-length pins,
// whose value must be taken while it is still there: "Pulse REL2" of the TCW240B rising to 2500
// stores 25 in pulslen[1], and its fall sets bit 3.
void TTeracomSNMP::flankenPruefen()
{
    const bool alle = fAlleFlanken;
    // Both flags are cleared before the pins are read, so a change reported from here on causes
    // another look.
    fAlleFlanken = false;
    fSteuerGemeldet = false;
    for (size_t i = 0; i < fSteuerAnzahl; ++i) {
        TPin& p = *fSteuerPins[i];
        // Only a pin set to another value since the last look can show an edge; a pin that
        // filters its values through a history may change its level without one.
        if (!p.getStatusChanged() && !alle && p.StatusHistory.empty())
            continue;
        const bool hoch = p.getBoolStatus();
        if (hoch == p.AltBoolStatus)
            continue;
        const auto& steuern = fModell->Steuern;
        if (!hoch)
            Trigger |= int32_t(1) << i;
        else if (steuern[i].Tat == TTcwTat::PulsLaenge)
            pulslen[size_t(steuern[i].Relais)] = TeracomPulsLaenge(p.GetStatus());
        p.AltBoolStatus = hoch;
    }
}

inline bool TTeracomSNMP::nichtsFaellig() const
{
    // With a query out, a waiting edge is not yet due; it stays in Trigger until the query has
    // ended. With none out, an edge or a read-back is due at once, without waiting for the
    // interval.
    return !StehtAn(platform::passTickCount64()) & (Unterwegs() | (Trigger == 0 && !RueckLesen));
}

void TTeracomSNMP::MachEsJetzt()
{
    // Most passes find no control pin changed, no set request waiting, and a query out or the
    // interval running: nothing to do, and nothing read but the fields on the pass line. The
    // rest is out of line, so that this path saves no registers.
    const bool pinsGemeldet = fSteuerGemeldet | fAlleFlanken;
    if (!pinsGemeldet && nichtsFaellig())
        return;
    schritt(pinsGemeldet);
}

void TTeracomSNMP::schritt(bool pinsGemeldet)
{
    // A stopped driver does nothing; its flag is only read when something is due.
    if (!SimGestartet)
        return;
    // Edges count in every pass, also while a query is out or the interval is 0. A control pin
    // whose level may have changed raises fSteuerGemeldet; without it there is no edge to see.
    if (pinsGemeldet) {
        flankenPruefen();
        // The look may have found no edge, or one that must wait for the query now out.
        if (nichtsFaellig())
            return;
    }
    TSNMPC::MachEsJetzt();
}

// Builds either a set request or a read request; waiting edges go first. A set leaves RueckLesen
// on, so GetTrigger stays true and the following request, if no new edge came in, is a read. Edges
// that arrive meanwhile collect in the emptied Trigger for the next set.
void TTeracomSNMP::BuildRequest()
{
    TSNMPC::BuildRequest();
    Busy().setBoolStatus(true);
    const auto& steuern = fModell->Steuern;
    if (Trigger != 0) {
        // The set request takes the edges it carries; the read-back follows its answer.
        const int32_t bits = Trigger;
        Trigger = 0;
        RueckLesen = true;
        Anfrage.Typ = TSNMPPdu::Set;
        Anfrage.Schreibend = true;
        // Writes each relay at most once, however many set pins name it. Bit 0 of the TCW100 ("Set
        // REL", relay -1) writes both relays; bit 2 of the TCW121 ("Set REL2") writes only the
        // second. The state is the level on the write port now, not at the time of the edge.
        for (size_t r = 0; r < WriteOIDs.size(); ++r) {
            bool schreiben = false;
            for (size_t i = 0; i < steuern.size(); ++i)
                if ((bits >> i & 1) && steuern[i].Tat == TTcwTat::Relais
                    && (steuern[i].Relais < 0 || size_t(steuern[i].Relais) == r))
                    schreiben = true;
            if (schreiben)
                Anfrage.Schreiben(WriteOIDs[r], OutPort->PinListe[r]->getBoolStatus() ? 1 : 0);
        }
        for (size_t i = 0; i < steuern.size(); ++i) {
            if (!(bits >> i & 1))
                continue;
            if (steuern[i].Tat == TTcwTat::Puls)
                Anfrage.Schreiben(fSteuerOids[i], 1);
            else if (steuern[i].Tat == TTcwTat::PulsLaenge)
                Anfrage.Schreiben(fSteuerOids[i], pulslen[size_t(steuern[i].Relais)]);
        }
        for (size_t i = 0; i < steuern.size(); ++i)
            if ((bits >> i & 1) && steuern[i].Tat == TTcwTat::Alle)
                Anfrage.Schreiben(fSteuerOids[i], 1);
        return;
    }
    RueckLesen = false;
    int von = 0;
    int bis = int(ReadOIDs.size());
    if (fModell->Gruppen) {
        // The group advances before it is used, so the first read of a new driver asks for
        // positions 12 to 19, the next for 20 to 27, then 0 to 11.
        RequestType = TRequestType((int(RequestType) + 1) % 3);
        von = tcwGruppen[RequestType].von;
        bis = std::min(bis, tcwGruppen[RequestType].bis);
    }
    for (int i = von; i < bis; ++i)
        Anfrage.Lesen(ReadOIDs[size_t(i)]);
}

// Puts the answer's values on their pins; pins the answer does not mention keep what they had, so
// the groups not asked for stay visible.
void TTeracomSNMP::OnReply()
{
    Busy().setBoolStatus(false);
    const auto& lesen = fModell->Lesen;
    for (const TSNMPWert& w : Antwort.Werte) {
        // The pins may come from a record and the rows from the table, so the index is checked
        // against both.
        if (w.Index < 0 || size_t(w.Index) >= InPort->PinListe.size() || size_t(w.Index) >= lesen.size())
            continue;
        TPin& p = *InPort->PinListe[size_t(w.Index)];
        // The pin's text stays as received while its number is scaled: "235" in a tenths row shows
        // as text 235 and value 23.5.
        p.StringStatus = w.Text;
        const long double zahl = ParseNumberText(w.Text);
        switch (lesen[size_t(w.Index)].Art) {
        case TTcwArt::Logik: p.SetStatus(zahl != 0 ? 5.0L : 0.0L); break;
        case TTcwArt::Wert: p.SetStatus(zahl); break;
        case TTcwArt::Zehntel: p.SetStatus(zahl / 10.0L); break;
        }
    }
}

void TTeracomSNMP::OnNoReply()
{
    // On models with BusyBleibt the pin stays high until an answer arrives, which makes a silent
    // device visible in the circuit.
    if (!fModell->BusyBleibt)
        Busy().setBoolStatus(false);
    static const QString keineAntwortText = QStringLiteral("no reply");
    // Clears every reading, including those of groups the failed query did not ask for.
    for (auto& p : InPort->PinListe) {
        p->StringStatus = keineAntwortText;
        p->SetStatus(0);
    }
    // Nothing was confirmed, so no read-back is due. The edges of an unanswered set request
    // already left Trigger and are not sent again; those that came in since then go out under the
    // other prefix.
    RueckLesen = false;
    // The other enterprise prefix for the next query.
    BasisAdresse = BasisAdresse == 0 ? 1 : 0;
    SetBasisAdresse();
    BuildOIDLists();
}
