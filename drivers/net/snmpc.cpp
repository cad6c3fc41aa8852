/*
 * Parses numeric object ids, runs the net-snmp session behind TSNMPC and drives its poll cycle.
 * MachEsJetzt decides when a query is due; senden has BuildRequest fill Anfrage, and the session
 * turns it into a PDU. The answer comes later through the socket notifier: lesbar lets net-snmp
 * read it, rueckruf matches the request id, uebernehmen fills Antwort and antwortKam sets flags.
 * The next pass turns those flags into OnReply or OnNoReply.
 */
#include "drivers/net/snmpc.h"

#include "base/propdialog.h"
#include "base/typedstream.h"
#include "platform/clock.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstring>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>
#include <sys/socket.h>

// ---------------------------------------------------------------------------------------------

TSNMPOid TSNMPOid::Aus(const QString& text)
{
    // An empty text or a lone dot gives Laenge 0, as does a malformed one: "1..3" and "1.3." fail
    // because a part without digits leaves i at anfang.
    TSNMPOid o;
    qsizetype i = text.startsWith(u'.') ? 1 : 0;
    if (i >= text.size())
        return o;
    for (;;) {
        uint64_t teil = 0;
        const qsizetype anfang = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            teil = teil * 10 + uint64_t(text[i].unicode() - u'0');
            // Checked after each digit, so teil cannot overflow its 64 bits: 4294967295 passes,
            // 4294967296 is refused. The length test bounds runs of leading zeros, which the value
            // test would let through.
            if (teil > 0xFFFFFFFFu || i - anfang > 10)
                return TSNMPOid();
            ++i;
        }
        if (i == anfang || o.Laenge == kMax)
            return TSNMPOid();
        o.Teile[o.Laenge++] = uint32_t(teil);
        if (i == text.size())
            return o;
        if (text[i] != u'.')
            return TSNMPOid();
        ++i;
    }
}

// Two invalid ids compare equal, both having Laenge 0, so a search must rule out empty entries
// itself, as uebernehmen does.
bool TSNMPOid::operator==(const TSNMPOid& o) const
{
    return Laenge == o.Laenge && std::equal(Teile, Teile + Laenge, o.Teile);
}

// ---------------------------------------------------------------------------------------------
// The net-snmp session of one driver: opened for the agent at the start of a run, its socket
// watched by the user-interface thread. A query is sent without waiting; the answer (or a
// datagram too large to be one) ends it through TSNMPC::antwortKam.

class TSNMPSitzung {
public:
    explicit TSNMPSitzung(TSNMPC& d) : d_(d) {}
    ~TSNMPSitzung() { schliessen(); }
    // net-snmp holds the address of this object as callback data, and a copy would close the same
    // handle twice.
    TSNMPSitzung(const TSNMPSitzung&) = delete;
    TSNMPSitzung& operator=(const TSNMPSitzung&) = delete;

    bool oeffnen(const QString& host, int port);
    void schliessen();
    bool senden(const TSNMPAnfrage& a, const QByteArray& community);
    // The query in flight is given up: its late answer is ignored.
    void vergessen() { reqid_ = 0; }

private:
    static int rueckruf(int op, netsnmp_session* s, int reqid, netsnmp_pdu* pdu, void* magic);
    void lesbar();
    void uebernehmen(const netsnmp_pdu& pdu);

    TSNMPC& d_;
    void* h_ = nullptr;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> wache_;
    int reqid_ = 0;
    int gefragt_ = 0; // bindings of the query in flight
};

bool TSNMPSitzung::oeffnen(const QString& host, int port)
{
    schliessen();
    const QString h = host.trimmed();
    if (h.isEmpty() || port <= 0 || port > 65535)
        return false;
    // An IPv6 literal needs its brackets and the udp6 domain.
    const QByteArray peer = (h.contains(u':') ? "udp6:[" + h.toLatin1() + "]" : "udp:" + h.toLatin1()) + ":"
        + QByteArray::number(port);
    netsnmp_session s;
    snmp_sess_init(&s);
    s.version = SNMP_VERSION_1;
    // snmp_sess_open makes its own copy of the session, so peer only has to outlive that call.
    s.peername = const_cast<char*>(peer.constData());
    s.community = reinterpret_cast<u_char*>(const_cast<char*>("public"));
    s.community_len = 6;
    // net-snmp's own time-out only frees given-up requests; the driver keeps the time itself.
    s.timeout = long(TSNMPC::kAntwortFrist) * 1000;
    // The time-out above is in microseconds, 5000 * 1000 for 5 s. Without retries a lost datagram
    // is simply a missing reply.
    s.retries = 0;
    s.rcvMsgMaxSize = TSNMPC::kEmpfangsPuffer;
    s.callback = &TSNMPSitzung::rueckruf;
    s.callback_magic = this;
    h_ = snmp_sess_open(&s);
    if (!h_)
        return false;
    netsnmp_transport* t = snmp_sess_transport(h_);
    fd_ = t ? t->sock : -1;
    if (fd_ < 0) {
        schliessen();
        return false;
    }
    wache_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(wache_.get(), &QSocketNotifier::activated, [this] { lesbar(); });
    return true;
}

void TSNMPSitzung::schliessen()
{
    // The notifier goes first: it must not watch a descriptor that snmp_sess_close has already
    // closed.
    wache_.reset();
    if (h_)
        snmp_sess_close(h_);
    h_ = nullptr;
    fd_ = -1;
    reqid_ = 0;
}

// Builds the PDU and hands it to net-snmp. After a successful send the library owns and frees it;
// when the send returns 0 it still belongs to this method.
bool TSNMPSitzung::senden(const TSNMPAnfrage& a, const QByteArray& community)
{
    if (!h_)
        return false;
    snmp_sess_timeout(h_); // frees requests given up before
    netsnmp_pdu* pdu = snmp_pdu_create(a.Typ == TSNMPPdu::Set ? SNMP_MSG_SET : SNMP_MSG_GET);
    if (!pdu)
        return false;
    // snmp_free_pdu releases the community with free, so it has to come from malloc. At least one
    // byte is asked for, since malloc(0) may return null and would look like a failed allocation.
    pdu->community = static_cast<u_char*>(malloc(size_t(std::max<qsizetype>(community.size(), 1))));
    if (!pdu->community) {
        snmp_free_pdu(pdu);
        return false;
    }
    memcpy(pdu->community, community.constData(), size_t(community.size()));
    pdu->community_len = size_t(community.size());
    oid name[TSNMPOid::kMax];
    for (const auto& b : a.Bindungen) {
        for (int i = 0; i < b.Oid.Laenge; ++i)
            name[i] = b.Oid.Teile[i];
        if (a.Typ == TSNMPPdu::Set) {
            // net-snmp expects a long behind ASN_INTEGER, so the 32-bit value is widened before
            // its address is passed.
            const long wert = b.Wert;
            snmp_pdu_add_variable(pdu, name, size_t(b.Oid.Laenge), ASN_INTEGER, &wert, sizeof wert);
        } else {
            snmp_add_null_var(pdu, name, size_t(b.Oid.Laenge));
        }
    }
    gefragt_ = int(a.Bindungen.size());
    const int id = snmp_sess_async_send(h_, pdu, &TSNMPSitzung::rueckruf, this);
    if (id == 0) {
        snmp_free_pdu(pdu);
        reqid_ = 0;
        return false;
    }
    reqid_ = id;
    return true;
}

// Drains the socket until recv reports that nothing is left. MSG_TRUNC makes recv return the full
// datagram length although the buffer holds one byte, so 10000 bytes go on to net-snmp and 10001
// are dropped.
void TSNMPSitzung::lesbar()
{
    for (;;) {
        char b;
        const ssize_t laenge = recv(fd_, &b, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (laenge < 0)
            return;
        if (laenge > TSNMPC::kEmpfangsPuffer) {
            // Larger than the receive buffer: no answer of the agent. Taken off the socket.
            recv(fd_, &b, 1, MSG_DONTWAIT);
            if (reqid_ != 0) {
                reqid_ = 0;
                d_.antwortKam(false);
            }
            continue;
        }
        netsnmp_large_fd_set fds;
        // Sized by the descriptor, because a plain fd_set cannot hold one from FD_SETSIZE upwards.
        netsnmp_large_fd_set_init(&fds, fd_ + 1);
        NETSNMP_LARGE_FD_SET(fd_, &fds);
        snmp_sess_read2(h_, &fds); // one datagram; an answer to the query calls rueckruf
        netsnmp_large_fd_set_cleanup(&fds);
        if (!h_)
            return;
    }
}

// Returning 1 tells net-snmp that the request is done with. The id is cleared before the driver
// hears of the result, so a duplicate answer no longer matches. Time-outs and failed sends
// reported by the library end as a missing answer.
int TSNMPSitzung::rueckruf(int op, netsnmp_session*, int reqid, netsnmp_pdu* pdu, void* magic)
{
    auto* self = static_cast<TSNMPSitzung*>(magic);
    if (reqid == 0 || reqid != self->reqid_)
        return 1; // a query given up before
    self->reqid_ = 0;
    if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu && pdu->command == SNMP_MSG_RESPONSE) {
        self->uebernehmen(*pdu);
        return 1;
    }
    self->d_.antwortKam(false);
    return 1;
}

namespace {

// A type not listed or a missing value gives an empty string. The unsigned types are cut to 32
// bits; a Counter64 is joined from its halves, so high 1 and low 0 give 4294967296.
QString snmpWertText(const netsnmp_variable_list& v)
{
    switch (v.type) {
    case ASN_INTEGER:
        return v.val.integer ? QString::number(*v.val.integer) : QString();
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
    case ASN_UINTEGER:
        return v.val.integer ? QString::number(uint32_t(*v.val.integer)) : QString();
    case ASN_COUNTER64:
        return v.val.counter64
            ? QString::number((uint64_t(v.val.counter64->high) << 32) | uint32_t(v.val.counter64->low))
            : QString();
    case ASN_OCTET_STR:
        return v.val.string ? QString::fromUtf8(reinterpret_cast<const char*>(v.val.string), qsizetype(v.val_len))
                            : QString();
    case ASN_IPADDRESS:
        if (v.val.string && v.val_len == 4)
            return QStringLiteral("%1.%2.%3.%4")
                .arg(v.val.string[0])
                .arg(v.val.string[1])
                .arg(v.val.string[2])
                .arg(v.val.string[3]);
        return QString();
    case ASN_OBJECT_ID: {
        QString t;
        // val_len counts bytes: with 8-byte sub-ids, 80 bytes are ten of them.
        for (size_t i = 0; v.val.objid && i < v.val_len / sizeof(oid); ++i)
            t += u'.' + QString::number(v.val.objid[i]);
        return t;
    }
    default:
        return QString();
    }
}

} // namespace

// Copies the answer, because net-snmp frees the PDU after the callback. An answer with an error
// status is still reported as arrived; MachEsJetzt sorts it out by FehlerStatus.
void TSNMPSitzung::uebernehmen(const netsnmp_pdu& pdu)
{
    TSNMPAntwort& a = d_.Antwort;
    a.Werte.clear();
    a.FehlerStatus = int32_t(pdu.errstat);
    int n = 0;
    for (const netsnmp_variable_list* v = pdu.variables; v; v = v->next_variable)
        ++n;
    if (n > gefragt_) {
        // More than was asked: not an answer to this query.
        d_.antwortKam(false);
        return;
    }
    for (const netsnmp_variable_list* v = pdu.variables; v; v = v->next_variable) {
        TSNMPWert w;
        // A longer id would not fit Teile; its value is kept with an empty Oid and Index -1.
        if (v->name_length <= size_t(TSNMPOid::kMax)) {
            w.Oid.Laenge = int(v->name_length);
            for (size_t i = 0; i < v->name_length; ++i)
                w.Oid.Teile[i] = uint32_t(v->name[i]);
            // The first match wins when an id is listed twice. OidListenUebernehmen keeps an entry
            // for invalid texts too, so the position is the same in ReadOIDs and ReadOIDList.
            for (size_t i = 0; i < d_.ReadOIDs.size(); ++i)
                if (d_.ReadOIDs[i].Laenge > 0 && d_.ReadOIDs[i] == w.Oid) {
                    w.Index = int(i);
                    break;
                }
        }
        w.Text = snmpWertText(*v);
        a.Werte.push_back(std::move(w));
    }
    d_.antwortKam(true);
}

// ---------------------------------------------------------------------------------------------

TSNMPC::TSNMPC()
{
    Name = QStringLiteral("SNMP Client");
    fSitzung = std::make_unique<TSNMPSitzung>(*this);
    Anfrage.Bindungen.reserve(32);
    Antwort.Werte.reserve(32);
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
}

// Defined here, where TSNMPSitzung is complete: the unique_ptr needs that to delete it.
TSNMPC::~TSNMPC() = default;

void TSNMPC::OidListenUebernehmen()
{
    ReadOIDs.clear();
    WriteOIDs.clear();
    for (const QString& t : ReadOIDList)
        ReadOIDs.push_back(TSNMPOid::Aus(t));
    for (const QString& t : WriteOIDList)
        WriteOIDs.push_back(TSNMPOid::Aus(t));
}

// senden does not empty Anfrage itself: an override must call this or Clear first, or the bindings
// of earlier queries would go out again.
void TSNMPC::BuildRequest() { Anfrage.Clear(); }

void TSNMPC::getKonfigData()
{
    TIOInterface::getKonfigData();
    fBasisBeimOeffnen = BasisAdresse;
    IPString = Host;
    PortInt = Port;
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    TPropSheet& p = dlg->PropScrollBox();
    p.AddCaptionProp(QStringLiteral("Host"));
    p.AddEditProp(QStringLiteral("IP"), &IPString, 0, 120);
    p.AddSpinProp(QStringLiteral("SNMP Port"), &PortInt, 0, 65535, 120);
    p.AddSpinProp(QStringLiteral("Request Delay [x 100ms]"), &RequestDelay, 0, 65535, 120);
}

void TSNMPC::setKonfigData()
{
    // The sheet has no row for the base address: it stays as it was.
    BasisAdresse = fBasisBeimOeffnen;
    Host = IPString.trimmed();
    Port = std::clamp(PortInt, 0, 65535);
    RequestDelay = std::clamp(RequestDelay, 0, 65535);
    SetBasisAdresse();
    TIOInterface::setKonfigData();
}

// readFromStream reads the same fields in the same order, so a change here needs its counterpart
// there.
void TSNMPC::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteString(Host);
    w.WriteInteger(Port);
    w.WriteInteger(RequestDelay);
    w.WriteString(ReadCommunity);
    w.WriteString(WriteCommunity);
}

void TSNMPC::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    Host = r.ReadString();
    Port = std::clamp(r.ReadInteger(), 0, 65535);
    RequestDelay = std::clamp(r.ReadInteger(), 0, 65535);
    ReadCommunity = r.ReadString();
    WriteCommunity = r.ReadString();
}

void TSNMPC::SimStart()
{
    Requested = fUnterwegs = fAntwortDa = false;
    // The first poll is due at once, whatever the interval.
    fErsteAbfrage = true;
    RequestTime = platform::tickCount64();
    fLeseGem = ReadCommunity.toUtf8();
    fSchreibGem = WriteCommunity.toUtf8();
    // If the session does not open, its senden returns false and each query ends at once in
    // keineAntwort.
    fSitzung->oeffnen(Host, Port);
    TIOInterface::SimStart();
}

void TSNMPC::SimStop()
{
    TIOInterface::SimStop();
    fSitzung->schliessen();
    Requested = fUnterwegs = fAntwortDa = false;
}

// Without a query in flight the call has no effect, so one query yields at most one result.
void TSNMPC::antwortKam(bool ok)
{
    if (!fUnterwegs)
        return;
    fUnterwegs = false;
    fAntwortDa = true;
    fAntwortOk = ok;
    fAntwortUm = platform::tickCount64();
}

// Ends a query that timed out or could not be sent, within the same pass. The session forgets its
// id first, so a late answer cannot overwrite Antwort. RequestTime is set after OnNoReply and
// replaces what a subclass may have put there.
void TSNMPC::keineAntwort(uint64_t jetzt)
{
    fSitzung->vergessen();
    fUnterwegs = fAntwortDa = false;
    Requested = false;
    Antwort.FehlerStatus = SNMP_ERR_GENERR;
    ++OhneAntwort;
    OnNoReply();
    RequestTime = jetzt;
}

// BuildRequest runs before Antwort is emptied, so a subclass can still look at the previous
// values. Gesendet counts failed sends too; OhneAntwort then matches them.
void TSNMPC::senden(uint64_t jetzt)
{
    BuildRequest();
    Antwort.FehlerStatus = 0;
    Antwort.Werte.clear();
    ++Gesendet;
    fErsteAbfrage = false;
    if (!fSitzung->senden(Anfrage, Anfrage.Schreibend ? fSchreibGem : fLeseGem)) {
        keineAntwort(jetzt);
        return;
    }
    fUnterwegs = Requested = true;
    fGesendetUm = jetzt;
}

// One pass handles one state: an answer to hand on, a query in flight or the wait for the next.
// Returning after an answer puts the next query into a later pass even with RequestDelay 0.
void TSNMPC::MachEsJetzt()
{
    if (!SimGestartet)
        return;
    const uint64_t jetzt = platform::passTickCount64();
    if (fAntwortDa) {
        // The answer that came since the last pass; the interval counts from its arrival.
        fAntwortDa = Requested = false;
        RequestTime = fAntwortUm;
        if (fAntwortOk && Antwort.FehlerStatus == 0) {
            ++Beantwortet;
            OnReply();
        } else {
            ++OhneAntwort;
            OnNoReply();
        }
        return;
    }
    if (fUnterwegs) {
        // The subtraction below is unsigned: a start time after jetzt would wrap to a huge age and
        // end the query at once.
        if (jetzt < fGesendetUm)
            fGesendetUm = jetzt;
        if (jetzt - fGesendetUm >= kAntwortFrist)
            keineAntwort(jetzt);
        return;
    }
    if (jetzt < RequestTime)
        RequestTime = jetzt; // the clock went back: the interval starts again
    // With RequestDelay 10 and an answer at 5200 ms the next query is due from 6200 ms. A negative
    // delay counts as 0 instead of wrapping to a huge one.
    const bool faellig = fErsteAbfrage || jetzt - RequestTime >= uint64_t(std::max(RequestDelay, 0)) * 100;
    if (!faellig && !GetTrigger())
        return;
    senden(jetzt);
}
