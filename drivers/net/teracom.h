#pragma once
// Teracom's Ethernet I/O controllers, read and switched over SNMPv1. Every model is a row of one
// table: its object ids (below one of two enterprise prefixes, chosen by the base address), its
// pins and what each control pin's falling edge writes.
//
// Three ports: "Status (Write)" (relay states from the circuit), "Status (Read)" (what the device
// reports), "Control" (falling edges that switch or pulse relays; its last pin "Busy" is set by
// the driver while a query is out). Edges are looked at in every pass. A set request takes the
// edges it carries; once its answer came, one read request follows at once to read the states
// back, then polls go on at the interval. A query without answer shows "no reply" on every
// status pin and switches to the other enterprise prefix, so a device that answers on one of
// them is found within two queries.

#include "drivers/net/snmpc.h"

#include <array>

enum class TTeracomTyp : uint8_t { TCW100, TCW110, TCW180, TCW181, TCW121, TCW122, TCW112, TCW240B };

enum TRequestType : uint8_t { rtRelDIN, rtSENSA, rtSENSB };

struct TTeracomModell;

class TTeracomSNMP : public TSNMPC {
    // What every pass reads, declared first: it follows the base's pass fields on their line.
    bool fAlleFlanken = true;    // the run's first look takes every control pin
    bool fSteuerGemeldet = true; // a control pin's level may have changed since the last look

public:
    bool RueckLesen = false; // a read-back is due after the set request's answer
    int32_t Trigger = 0;     // control pins whose falling edge waits for a set request

    explicit TTeracomSNMP(TTeracomTyp typ);
    QString ClassName() const override;
    QString Praefix() override;
    QString BiboName() override;
    QString Beschriftung() override;

    void getKonfigData() override;
    void readFromStream(TReader& r) override;
    void SimStart() override;
    void MachEsJetzt() override;
    void BuildRequest() override;
    void OnReply() override;
    void OnNoReply() override;
    bool GetTrigger() override { return (Trigger != 0) | RueckLesen; }

    // The enterprise prefix the base address selects (0 or 1), with the suffix appended.
    QString MapID(const QString& aOID) const;
    // Fills both object-id lists (and the control pins' ids) for the selected prefix.
    void BuildOIDLists();

    TTeracomTyp Typ() const { return fTyp; }
    const TTeracomModell& Modell() const { return *fModell; }

    TIOPort* InPort = nullptr;      // "Status (Read)"
    TIOPort* OutPort = nullptr;     // "Status (Write)"
    TIOPort* ControlPort = nullptr; // "Control", "Busy" last
    // Pins are rebuilt when a record is read: reached through the port every time.
    TPin& Busy() { return *ControlPort->PinListe.back(); }
    TRequestType RequestType = rtRelDIN;
    std::array<int32_t, 4> pulslen{}; // pulse length per relay (TCW240B)

    static const char* const kPrefixe[2];

private:
    void steuerPinsMerken();
    void flankenPruefen();
    [[gnu::noinline]] void schritt(bool pinsGemeldet);
    // Nothing to do now: no answer to hand on, neither time-out nor interval over, and no set
    // request or read-back waiting unless a query is out.
    bool nichtsFaellig() const;

    TTeracomTyp fTyp;
    const TTeracomModell* fModell;
    // The control pins, taken at the start of a run and whenever a record rebuilds them, so the
    // edge check of every pass goes to them directly.
    uint8_t fSteuerAnzahl = 0;
    std::array<TPin*, 31> fSteuerPins{};
    std::vector<TSNMPOid> fSteuerOids; // per control pin: the id a pulse or all-relay bit writes
    struct TTcwOidSatz {
        bool Fertig = false;
        QStringList Schreiben, Lesen;
        std::vector<TSNMPOid> SchreibOids, LeseOids, SteuerOids;
    };
    std::array<TTcwOidSatz, 2> fSaetze; // per enterprise prefix
};

// A pulse input's value as a length in 100 ms steps: limited to 100 .. 86400000 ms, then to the
// nearest step, halves to the even one.
int32_t TeracomPulsLaenge(long double wert);
