#pragma once
// The base of the drivers that poll a network device over SNMPv1 on UDP: one request at a time
// to one agent, the answer handed to the subclass in the pass after it arrived. The pass never
// waits: a request goes out through a session whose socket the user-interface thread watches,
// and a pass that finds it still open only checks the 5000 ms reply time-out. Polls come every
// RequestDelay x 100 ms counted from the end of the last query, and at once when the subclass's
// GetTrigger asks for one.
//
// An answer is decoded by net-snmp. A datagram larger than the 10000-byte receive buffer, an
// answer with more bindings than were asked, or one with an error status counts as no reply.
// The communities travel in clear (SNMPv1); they are never logged.

#include "hardware/iointerface.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

class TSNMPSitzung;

// One numeric object id: ".1.3.6.1" or "1.3.6.1", nothing else. At most 64 sub-ids.
struct TSNMPOid {
    static constexpr int kMax = 64;
    uint32_t Teile[kMax] = {};
    int Laenge = 0; // 0: no valid id
    static TSNMPOid Aus(const QString& text);
    bool operator==(const TSNMPOid& o) const;
};

// A value of the answer: its object id, where it stands in ReadOIDList (-1: not there) and its
// text (numbers in decimal, strings as sent).
struct TSNMPWert {
    TSNMPOid Oid;
    int Index = -1;
    QString Text;
};

enum class TSNMPPdu : uint8_t { Get, Set };

// The query a subclass fills in BuildRequest.
struct TSNMPAnfrage {
    TSNMPPdu Typ = TSNMPPdu::Get;
    bool Schreibend = false; // the write community
    struct Bindung {
        TSNMPOid Oid;
        int32_t Wert = 0; // Set: an INTEGER; Get: NULL
    };
    std::vector<Bindung> Bindungen; // capacity kept across queries
    void Clear()
    {
        Typ = TSNMPPdu::Get;
        Schreibend = false;
        Bindungen.clear();
    }
    void Lesen(const TSNMPOid& oid) { Bindungen.push_back({oid, 0}); }
    void Schreiben(const TSNMPOid& oid, int32_t wert) { Bindungen.push_back({oid, wert}); }
};

struct TSNMPAntwort {
    int32_t FehlerStatus = 0; // the agent's error status; set for a missing answer too
    std::vector<TSNMPWert> Werte;
};

class TSNMPC : public TIOInterface {
public:
    static constexpr uint64_t kAntwortFrist = 5000; // ms
    static constexpr int kEmpfangsPuffer = 10000;   // bytes

    TSNMPC();
    ~TSNMPC() override;
    QString ClassName() const override { return QStringLiteral("TSNMPC"); }
    QString Praefix() override { return QStringLiteral("SNMPC"); }
    QString BiboName() override { return QStringLiteral("SNMP Client"); }
    QString Beschriftung() override { return QStringLiteral("SNMP"); }

    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;

    // The subclass's part: fill the query, take an answer, take a missing one, ask for a query
    // before the interval has passed.
    virtual void BuildRequest();
    virtual void OnReply() {}
    virtual void OnNoReply() {}
    virtual bool GetTrigger() { return false; }

    QString Host = QStringLiteral("127.0.0.1");
    int32_t Port = 161;
    QString IPString;   // sheet copies of Host and Port
    int32_t PortInt = 0;
    QString ReadCommunity = QStringLiteral("public");
    QString WriteCommunity = QStringLiteral("private");
    QStringList ReadOIDList, WriteOIDList;
    std::vector<TSNMPOid> ReadOIDs, WriteOIDs; // the lists parsed, kept beside them

    TSNMPAnfrage Anfrage;
    TSNMPAntwort Antwort;

    // Queries sent and answers handed on, for the status and the tests.
    uint64_t Gesendet = 0;
    uint64_t Beantwortet = 0;
    uint64_t OhneAntwort = 0;

    // Parses both lists into ReadOIDs and WriteOIDs; call after changing them.
    void OidListenUebernehmen();

protected:
    // Whether MachEsJetzt has more to do at `jetzt` than wait: an answer to hand on, the reply
    // time-out or the interval over, or the clock gone back. A trigger is the caller's to ask.
    // Few branches: every pass of every driver asks.
    bool StehtAn(uint64_t jetzt) const
    {
        if (fAntwortDa | fErsteAbfrage) // never both false and a first query out
            return true;
        const uint64_t seit = fUnterwegs ? fGesendetUm : RequestTime;
        const uint64_t frist = fUnterwegs ? kAntwortFrist : uint64_t(RequestDelay > 0 ? RequestDelay : 0) * 100;
        return jetzt < seit || jetzt - seit >= frist;
    }
    bool Unterwegs() const { return fUnterwegs; }

private:
    friend class TSNMPSitzung;
    void senden(uint64_t jetzt);
    void keineAntwort(uint64_t jetzt);
    // From the session, outside the pass.
    void antwortKam(bool ok);

    uint64_t fAntwortUm = 0;
    std::unique_ptr<TSNMPSitzung> fSitzung;
    int32_t fBasisBeimOeffnen = 0;
    QByteArray fLeseGem, fSchreibGem; // the communities as sent, taken at the start

    // What a pass reads to find nothing due, last and on a cache line of its own, so that the
    // subclass's own pass fields, declared first, share it: a waiting driver costs the pass one
    // line besides its class pointer.
public:
    alignas(64) int32_t RequestDelay = 10; // x 100 ms
    bool Requested = false; // a query is out or its answer waits to be handed on
    uint64_t RequestTime = 0;

private:
    bool fUnterwegs = false; // sent, no answer yet
    bool fAntwortDa = false; // an answer (or its failure) waits for the next pass
    bool fAntwortOk = false;
    bool fErsteAbfrage = false;
    uint64_t fGesendetUm = 0;
};
