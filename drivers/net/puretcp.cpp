/*
 * Turns raw TCP connections into a text link for a driver with input and output pins. Arriving
 * bytes pass from a socket through a per-connection cutter into the log of its client or server;
 * each driver pass moves at most one message from there to the pins. In the other direction, a
 * falling send clock writes prefix, text and suffix to the socket. Clients and servers belong to
 * two program-wide lists, so drivers with the same target share socket, receive settings and log,
 * and each keeps only its own read position. SimStart has to run before the passes, because it
 * parses the byte buffers and picks the client or server.
 */
#include "drivers/net/puretcp.h"

#include "base/netz/tcpannahme.h"
#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/bytelist.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <map>

namespace {

// A peer that does not read must not grow our memory: Qt stops reading a socket whose buffer
// holds this much, and TCP holds the sender back.
constexpr qint64 kLesePuffer = 256 * 1024;

// A level of exactly 2.5 already counts as high.
bool pinHoch(const TPin& p) { return p.GetStatus() >= 2.5L; }

} // namespace

// ---- messages --------------------------------------------------------------------------------

void TNachrichtenSchnitt::Einstellen(TRecMode modus, const QByteArray& trenner, int32_t anzahl)
{
    modus_ = modus;
    trenner_ = trenner;
    // The lower bound keeps the loop in Hinzu finite: with a count of 0, naechste would return
    // true without removing a byte. The upper bound limits what rest_ collects while waiting for a
    // full message.
    anzahl_ = std::clamp(anzahl, 1, MaxTcpNachricht);
}

// Takes one message off the front of rest_. Hinzu repeats the call until it returns false, so
// every path that returns true must shorten rest_.
bool TNachrichtenSchnitt::naechste(QByteArray& m)
{
    if (rest_.isEmpty())
        return false;
    switch (modus_) {
    case rmNBytes:
        // With a count of 4 and 10 waiting bytes, two messages go out and 2 bytes stay for the
        // next arrival.
        if (rest_.size() < anzahl_)
            return false;
        m = rest_.left(anzahl_);
        rest_.remove(0, anzahl_);
        return true;
    case rmSync:
        if (!trenner_.isEmpty()) {
            // The search covers the whole remainder, so a separator of several bytes that arrives
            // in two pieces is still found. Two separators in a row yield an empty message: with
            // "\r", the bytes "a\r\rb" give "a" and "", and "b" waits.
            const qsizetype i = rest_.indexOf(trenner_);
            if (i >= 0 && i <= MaxTcpNachricht) {
                m = rest_.left(i);
                rest_.remove(0, i + trenner_.size());
                return true;
            }
            if (rest_.size() < MaxTcpNachricht)
                return false;
            // No separator within the limit: the message is cut there.
            m = rest_.left(MaxTcpNachricht);
            rest_.remove(0, MaxTcpNachricht);
            return true;
        }
        [[fallthrough]]; // no separator: everything that came
    case rmAll:
    default: {
        // 150000 waiting bytes come out as 65536, 65536 and 18928.
        const qsizetype n = std::min<qsizetype>(rest_.size(), MaxTcpNachricht);
        m = rest_.left(n);
        rest_.remove(0, n);
        return true;
    }
    }
}

// Dropping the oldest entry raises erste_ by one, so the kept messages retain their numbers. After
// 300 messages the log holds 45 to 300.
void TNachrichtenLog::Hinzu(const QByteArray& m)
{
    log_.push_back(m);
    if (log_.size() > Max) {
        log_.pop_front();
        ++erste_;
    }
}

bool TNachrichtenLog::Naechste(uint64_t& gelesen, QByteArray& m) const
{
    if (log_.empty() || gelesen >= Letzte())
        return false;
    // A reader that fell behind jumps to the oldest message kept: with gelesen 10 and erste_ 45 it
    // gets number 45, at index 0. When there is nothing new, gelesen stays unchanged.
    const uint64_t n = std::max(gelesen + 1, erste_);
    m = log_[size_t(n - erste_)];
    gelesen = n;
    return true;
}

// ---- clients ---------------------------------------------------------------------------------

TPureClient::TPureClient(uint16_t port, const QString& host)
    : port_(port), host_(host), client_(std::make_unique<QTcpSocket>())
{
    client_->setReadBufferSize(kLesePuffer);
}

TPureClient::~TPureClient()
{
    if (client_)
        client_->abort();
}

bool TPureClient::Verbunden() const { return client_->state() == QAbstractSocket::ConnectedState; }

void TPureClient::Verbinden(int32_t timeoutMs)
{
    // A call during a running connect changes nothing, so repeated calls cannot push its time-out
    // further back.
    if (client_->state() != QAbstractSocket::UnconnectedState)
        return;
    schnitt_.Einstellen(aRecMode, aSyncStr, aNumBytes);
    // Half a message left from the previous connection must not be joined to the first bytes of
    // the new one.
    schnitt_.Leeren();
    connectStart_ = platform::tickCount64();
    connectTimeout_ = timeoutMs;
    ++Versuche;
    client_->connectToHost(host_, port_);
}

void TPureClient::Pruefen()
{
    const auto s = client_->state();
    // A negative time-out would turn into a huge number in the unsigned comparison and the connect
    // would not be given up; max makes it 0. After the abort the socket is unconnected, so
    // Verbinden can start again.
    if ((s == QAbstractSocket::HostLookupState || s == QAbstractSocket::ConnectingState)
        && platform::tickCount64() - connectStart_ >= uint64_t(std::max(connectTimeout_, 0)))
        client_->abort();
}

void TPureClient::Trennen()
{
    client_->disconnectFromHost();
    // With bytes still to be sent, disconnectFromHost leaves the socket closing. The abort drops
    // them, so that a Verbinden right afterwards is not turned away.
    if (client_->state() != QAbstractSocket::UnconnectedState)
        client_->abort();
}

void TPureClient::Empfangen()
{
    if (client_->bytesAvailable() <= 0)
        return;
    // The settings are taken over at each read, so a change made by ClientEinstellen on an open
    // connection applies from the next bytes on. Until a pass calls this method, data waits in the
    // socket.
    schnitt_.Einstellen(aRecMode, aSyncStr, aNumBytes);
    schnitt_.Hinzu(client_->readAll(), [this](const QByteArray& m) { Log.Hinzu(m); });
}

TPureClients::~TPureClients() { Clear(); }

TPureClient* TPureClients::getClient(uint16_t port, const QString& host)
{
    for (auto& c : liste_)
        if (c->Port() == port && c->Host() == host)
            return c.get();
    liste_.push_back(std::make_unique<TPureClient>(port, host));
    return liste_.back().get();
}

// Destroys the clients; pointers obtained from getClient must not be used after this.
void TPureClients::Clear() { liste_.clear(); }

// ---- servers ---------------------------------------------------------------------------------

TPureServer::TPureServer(uint16_t port) : port_(port)
{
    // Newcomers in turns: a flood of connects never holds the thread (base/netz/tcpannahme.h).
    auto annahme = std::make_unique<TTcpAnnahme>();
    annahme->Wartende(MaxServerVerbindungen);
    server_ = std::move(annahme);
    QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { neueVerbindungen(); });
}

TPureServer::~TPureServer() { SetActive(false); }

bool TPureServer::SetActive(bool on)
{
    if (!on) {
        server_->close();
        while (!verbindungen_.empty()) {
            QTcpSocket* s = verbindungen_.back()->Socket;
            verbindungen_.pop_back();
            // The signals go before the abort: it emits disconnected, whose handler would
            // otherwise call entfernen and change verbindungen_ in the middle of this loop.
            QObject::disconnect(s, nullptr, server_.get(), nullptr);
            s->abort();
            s->deleteLater();
        }
        return true;
    }
    // QTcpServer refuses a second listen while it is listening, so a repeated switch-on is
    // answered here.
    if (server_->isListening())
        return true;
    // All addresses: the peers are devices of the user's network.
    const bool ok = server_->listen(QHostAddress::Any, port_);
    if (!ok)
        qWarning("TCP port %u: %s", unsigned(port_), qPrintable(server_->errorString()));
    return ok;
}

bool TPureServer::Lauscht() const { return server_->isListening(); }

// The settings are kept for connections still to come and passed to the open ones. Drivers on one
// port share them, and the last call holds.
void TPureServer::Einstellen(TRecMode modus, const QByteArray& trenner, int32_t anzahl)
{
    RecMode = modus;
    SyncStr = trenner;
    NumBytes = anzahl;
    for (auto& v : verbindungen_)
        v->Schnitt.Einstellen(modus, trenner, anzahl);
}

void TPureServer::platzMachen()
{
    // The address holding the most connections gives up its longest idle one.
    std::map<QString, int> jeAdresse;
    for (auto& v : verbindungen_)
        ++jeAdresse[v->Socket->peerAddress().toString()];
    int meiste = 0;
    for (auto& [a, n] : jeAdresse)
        meiste = std::max(meiste, n);
    Verbindung* opfer = nullptr;
    // Addresses with equal counts compete as one group: with 32 connections each from two
    // addresses, the longest idle of all 64 goes. On equal ticks the one accepted earlier is
    // chosen.
    for (auto& v : verbindungen_)
        if (jeAdresse[v->Socket->peerAddress().toString()] == meiste && (!opfer || v->Aktiv < opfer->Aktiv))
            opfer = v.get();
    if (!opfer)
        return;
    QTcpSocket* s = opfer->Socket;
    // This destroys the record opfer points to, hence the socket pointer copied before. It also
    // cuts the signals, so the abort does not run the disconnected handler.
    entfernen(s);
    ++Verdraengt;
    s->abort();
    s->deleteLater();
}

void TPureServer::neueVerbindungen()
{
    // One signal can stand for several waiting connections, so the queue is emptied. Making room
    // before each insertion keeps the list within its limit.
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        if (int(verbindungen_.size()) >= MaxServerVerbindungen)
            platzMachen();
        s->setReadBufferSize(kLesePuffer);
        // The idle time starts at acceptance, so a newcomer that has sent nothing yet is not taken
        // for the longest idle one.
        auto v = std::make_unique<Verbindung>(Verbindung{s, {}, platform::tickCount64()});
        v->Schnitt.Einstellen(RecMode, SyncStr, NumBytes);
        verbindungen_.push_back(std::move(v));
        QObject::connect(s, &QTcpSocket::readyRead, server_.get(), [this, s] { lesen(s); });
        QObject::connect(s, &QTcpSocket::disconnected, server_.get(), [this, s] {
            entfernen(s);
            s->deleteLater();
        });
        // Bytes that arrived before readyRead was connected may not be signalled again, so they
        // are fetched now.
        lesen(s);
    }
}

// Drops only the record and the signal connections; deleting the socket is left to the caller.
void TPureServer::entfernen(QTcpSocket* s)
{
    QObject::disconnect(s, nullptr, server_.get(), nullptr);
    std::erase_if(verbindungen_, [s](const std::unique_ptr<Verbindung>& v) { return v->Socket == s; });
}

void TPureServer::lesen(QTcpSocket* s)
{
    for (auto& v : verbindungen_)
        if (v->Socket == s) {
            if (s->bytesAvailable() <= 0)
                return;
            // Only received bytes renew the idle time, sending does not. Each connection has its
            // own cutter, so partial messages of two peers do not mix, while finished ones go to
            // the one log in order of completion.
            v->Aktiv = platform::tickCount64();
            v->Schnitt.Hinzu(s->readAll(), [this](const QByteArray& m) { Log.Hinzu(m); });
            return;
        }
}

// The write only queues the bytes in each socket and does not wait for a peer.
void TPureServer::AnAlle(const QByteArray& bytes)
{
    for (auto& v : verbindungen_)
        if (v->Socket->state() == QAbstractSocket::ConnectedState)
            v->Socket->write(bytes);
}

TPureServers::~TPureServers() { Clear(); }

TPureServer* TPureServers::getServer(uint16_t port)
{
    for (auto& s : liste_)
        if (s->Port() == port)
            return s.get();
    liste_.push_back(std::make_unique<TPureServer>(port));
    // The server is returned even when listening fails; setActive(true) tries again.
    if (factive)
        liste_.back()->SetActive(true);
    return liste_.back().get();
}

void TPureServers::setActive(bool on)
{
    // Remembered as well for servers that getServer makes later.
    factive = on;
    for (auto& s : liste_)
        s->SetActive(on);
}

void TPureServers::Clear() { liste_.clear(); }

namespace {

TPureServers* gServers = nullptr;
TPureClients* gClients = nullptr;

// Sockets must go while the application object still exists.
void netzListenFreigeben()
{
    delete gServers;
    delete gClients;
    // Cleared so that a later access builds new lists instead of handing out deleted ones.
    gServers = nullptr;
    gClients = nullptr;
}

void netzListenAnlegen()
{
    if (gServers)
        return;
    gServers = new TPureServers;
    gClients = new TPureClients;
    // Qt runs the routine when the application object is destroyed. The early return above keeps
    // it to one registration per pair of lists.
    if (QCoreApplication::instance())
        qAddPostRoutine(netzListenFreigeben);
}

} // namespace

TPureServers& PureServers()
{
    netzListenAnlegen();
    return *gServers;
}

TPureClients& PureClients()
{
    netzListenAnlegen();
    return *gClients;
}

// ---- ports -----------------------------------------------------------------------------------

TPureTCPOutPort::TPureTCPOutPort()
{
    Name = QStringLiteral("Transmit");
    KanalArt = TKanalArt::Kein; // data and its clocks, no channels
    // The passes address the pins by index: 0 is the text, 1 the send clock, 2 the receive clock.
    // A changed order would swap their roles.
    neuerPin(QStringLiteral("Transmit Data"), QStringLiteral("$TX"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Send clock"), QStringLiteral("|SND"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Receive clock"), QStringLiteral("|REC"), 0, 5.0L, false);
    setIstEingang(false);
}

TPureTCPInPort::TPureTCPInPort()
{
    Name = QStringLiteral("Receive");
    KanalArt = TKanalArt::Kein; // data and its clocks, no channels
    // Here too the index counts: 0 takes the received text, 1 the connection state, 2 the busy
    // state.
    neuerPin(QStringLiteral("Receive Data"), QStringLiteral("$RX"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Connected"), QStringLiteral("CN"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Busy"), QStringLiteral("BSY"), 0, 5.0L, false);
    setIstEingang(true);
}

// Levels 0, 5, 0, 0 on successive calls give false, false, true, false. Each call updates alt, so
// an edge is reported once, and a second call in the same pass would miss it.
bool FallendeFlanke(const TPin& pin, bool& alt)
{
    const bool hoch = pinHoch(pin);
    const bool fallend = alt && !hoch;
    alt = hoch;
    return fallend;
}

bool SendeTaktAbtasten()
{
    static int64_t letzte = 0;
    const int64_t jetzt = platform::perfCounter();
    const int64_t ms = platform::perfFrequency() / 1000;
    // At 10000000 counts per second, ms is 10000, and a call within 10000 counts of the last
    // sample is refused. A counter that has gone backwards is accepted as a new sample instead of
    // blocking until it catches up.
    if (letzte != 0 && jetzt - letzte < ms && jetzt >= letzte)
        return false;
    letzte = jetzt;
    return true;
}

// ---- driver ----------------------------------------------------------------------------------

TPureTCP::TPureTCP()
{
    Name = QStringLiteral("$TCP");
    OutPort = neuerPort(std::make_unique<TPureTCPOutPort>());
    InPort = neuerPort(std::make_unique<TPureTCPInPort>());
    getPinListe();
    BasisAdresse = 3389;
    SetBasisAdresse();
    SetHelpContext(35990);
}

// Sync bytes 13, 10, 0, 7 give the separator 13, 10. An empty result makes the cutter in rmSync
// pass on everything that came.
QByteArray TPureTCP::Trenner() const
{
    QByteArray t;
    for (uint8_t b : SyncBuffer) {
        if (b == 0)
            break;
        t.append(char(b));
    }
    return t;
}

// Writes to the shared client, so among drivers with the same host and port the last caller's
// receive settings hold.
void TPureTCP::ClientEinstellen()
{
    if (!TheClient)
        return;
    TheClient->aRecMode = RecMode;
    TheClient->aNumBytes = NBytes;
    TheClient->aSyncStr = Trenner();
}

QByteArray TPureTCP::Sendetext() const
{
    QByteArray b;
    // The 64 bytes are only an allowance for the text; a longer one makes the array grow.
    b.reserve(qsizetype(PrefixBuffer.size() + SuffixBuffer.size()) + 64);
    b.append(reinterpret_cast<const char*>(PrefixBuffer.data()), qsizetype(PrefixBuffer.size()));
    b.append(platform::toAnsi(OutPort->PinListe[0]->StringStatus));
    b.append(reinterpret_cast<const char*>(SuffixBuffer.data()), qsizetype(SuffixBuffer.size()));
    return b;
}

void TPureTCP::SimStart()
{
    PrefixBuffer = ParseByteList(PrefixString);
    SuffixBuffer = ParseByteList(SuffixString);
    // Has to be parsed before the settings are handed on below, because Trenner reads SyncBuffer.
    SyncBuffer = ParseByteList(QByteArrayView(SyncString));
    fBusy = false;
    TheServer = nullptr;
    TheClient = nullptr;
    if (csType == csClient) {
        TheClient = PureClients().getClient(TCP_Port, Hostname);
        if (!TheClient->Verbunden()) {
            TheClient->ReadTimeout = Timeout;
            ClientEinstellen();
            TheClient->Verbinden(20000);
        }
        // Needed for a connection that is already open, where the branch above is skipped.
        ClientEinstellen();
        // Starting at the newest number means only messages arriving from now on reach the pins,
        // not those another driver's run left in the log.
        fGelesen = TheClient->Log.Letzte();
    } else {
        TheServer = PureServers().getServer(TCP_Port);
        TheServer->Einstellen(RecMode, Trenner(), NBytes);
        fGelesen = TheServer->Log.Letzte();
    }
    TIOInterface::SimStart();
}

void TPureTCP::SimStop()
{
    // This closes the connection for other drivers sharing the client too. A server is left as it
    // is.
    if (SimGestartet && csType == csClient && TheClient && TheClient->Verbunden())
        TheClient->Trennen();
    TIOInterface::SimStop();
}

void TPureTCP::MachEsJetzt()
{
    if (csType == csClient)
        MachClient();
    else
        MachServer();
}

// Takes one message per pass, so a burst of three needs three passes. Busy goes high on the
// falling receive clock and low with the next message; if both fall into one pass it stays low.
// Messages are put out without a receive clock as well.
void TPureTCP::nachrichtNehmen(const TNachrichtenLog& log)
{
    if (FallendeFlanke(*OutPort->PinListe[2], OutPort->RECCLK_Alt))
        fBusy = true;
    QByteArray m;
    if (log.Naechste(fGelesen, m)) {
        InPort->PinListe[0]->StringStatus = platform::fromAnsi(m);
        fBusy = false;
    }
    InPort->PinListe[2]->setBoolStatus(fBusy);
}

void TPureTCP::Wiederverbinden(int32_t connectTimeoutMs)
{
    if (platform::secondOfMinute() % 30 != 0)
        return;
    TheClient = PureClients().getClient(TCP_Port, Hostname);
    const int64_t sekunde = platform::msOfDay() / 1000;
    // The second is stored in the client, so drivers sharing it make one attempt together. At
    // 12:00:30 it is 43230, and further passes within that second return here.
    if (TheClient->Verbunden() || TheClient->WiederverbindenSekunde == sekunde)
        return;
    TheClient->WiederverbindenSekunde = sekunde;
    TheClient->ReadTimeout = Timeout;
    ClientEinstellen();
    TheClient->Verbinden(connectTimeoutMs);
}

void TPureTCP::MachClient()
{
    if (!TheClient)
        return;
    // Comes first so that an expired connect is already closed when the state is read below.
    TheClient->Pruefen();
    if (TheClient->Verbunden()) {
        TheClient->Empfangen();
        nachrichtNehmen(TheClient->Log);
        if (FallendeFlanke(*OutPort->PinListe[1], OutPort->SNDCLK_Alt))
            TheClient->Client()->write(Sendetext());
    } else {
        Wiederverbinden(10000);
    }
    InPort->PinListe[1]->setBoolStatus(TheClient->Verbunden());
}

// Unlike the client, the server reads by signals, so the log is already filled when the pass gets
// here.
void TPureTCP::MachServer()
{
    if (!TheServer)
        return;
    nachrichtNehmen(TheServer->Log);
    InPort->PinListe[1]->setBoolStatus(TheServer->ServerClients() > 0);
    // The sampling is asked first: when it refuses, SNDCLK_Alt stays untouched, and the fall can
    // still be found by a later sample while the pin is low.
    if (SendeTaktAbtasten() && FallendeFlanke(*OutPort->PinListe[1], OutPort->SNDCLK_Alt))
        TheServer->AnAlle(Sendetext());
}

void TPureTCP::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& p = dlg->PropScrollBox();
    TypeStrings = {QStringLiteral("Client"), QStringLiteral("Server")};
    RecModeStrings = {Translate(QStringLiteral("Trennzeichen")), Translate(QStringLiteral("Fest")) + QStringLiteral(" (n Bytes)")};
    TypeInt = csType;
    RecModeInt = RecMode == rmNBytes ? 1 : 0;
    PortStr = QString::number(TCP_Port);
    p.AddCaptionProp(QStringLiteral("TCP"));
    // Stays null while the type may not be changed; DialogChange then goes by csType.
    TypeCombo = nullptr;
    if (!Simulieren && !BisteCompiler) {
        TypeCombo = p.AddComboProp(Translate(QStringLiteral("Typ")), &TypeInt, TypeStrings, 120);
        TypeCombo->OnChange = [this](TProp&) { DialogChange(); };
    }
    HostZeile = p.AddEditProp(QStringLiteral("Host"), &Hostname, 0, 120);
    p.AddEditProp(QStringLiteral("Port [TCP]"), &PortStr, 6, 60);
    p.AddCaptionProp(QStringLiteral("RX"));
    ModusCombo = p.AddComboProp(QStringLiteral("Synchronisation"), &RecModeInt, RecModeStrings, 120);
    ModusCombo->OnChange = [this](TProp&) { DialogChange(); };
    TrennZeile = p.AddSyncProp(Translate(QStringLiteral("Trennzeichen")), &SyncString);
    AnzahlZeile = p.AddSpinProp(Translate(QStringLiteral("Fest")) + QStringLiteral(" (n Bytes)"), &NBytes, 1, 1000, 60);
    p.AddCaptionProp(QStringLiteral("TX"));
    p.AddFrameProp(Translate(QStringLiteral("Rahmen")), &PrefixString, &SuffixString);
    p.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    // Called once all rows exist, to give them their first enabled state.
    DialogChange();
}

void TPureTCP::DialogChange()
{
    // A server listens on every interface: the host is a client's. The separator and the byte
    // count each belong to one receive mode.
    if (!HostZeile || !ModusCombo)
        return;
    // The combo is asked because csType changes only in setKonfigData.
    const bool server = TypeCombo ? TypeCombo->ItemIndex() == 1 : csType == csServer;
    HostZeile->SetEnabled(!server);
    const bool trenner = ModusCombo->ItemIndex() != 1;
    TrennZeile->SetEnabled(trenner);
    AnzahlZeile->SetEnabled(!trenner);
}

void TPureTCP::setKonfigData()
{
    TIOInterface::setKonfigData();
    // SimStart chose TheServer or TheClient by the type, so it must not change during a run: the
    // pass would find the other pointer null and do nothing.
    if (!Simulieren && !BisteCompiler)
        csType = TypeInt == 1 ? csServer : csClient;
    bool ok = false;
    const uint32_t port = PortStr.trimmed().toUInt(&ok);
    // Text such as "abc" or "70000" leaves the previous port in place.
    if (ok && port <= 65535)
        TCP_Port = uint16_t(port);
    RecMode = RecModeInt == 1 ? rmNBytes : rmSync;
    NBytes = std::clamp(NBytes, 1, 1000);
    SetBasisAdresse();
}

// The order of these fields is the stored format; readFromStream must read them in the same order.
void TPureTCP::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteInteger(int32_t(csType));
    w.WriteString(Hostname);
    w.WriteInteger(int32_t(TCP_Port));
    w.WriteInteger(int32_t(RecMode));
    w.WriteInteger(NBytes);
    w.WriteString(platform::fromAnsi(SyncString));
    w.WriteString(PrefixString);
    w.WriteString(SuffixString);
    w.WriteInteger(Timeout);
}

void TPureTCP::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    csType = r.ReadInteger() == 1 ? csServer : csClient;
    Hostname = r.ReadString();
    // Clamped before the cast: 70000 becomes 65535, where a bare cast would give 4464.
    TCP_Port = uint16_t(std::clamp(r.ReadInteger(), 0, 65535));
    const int32_t modus = r.ReadInteger();
    // The stored numbers are the enum values 0, 1 and 2; an unknown one falls back to the
    // separator mode.
    RecMode = modus == 1 ? rmNBytes : modus == 2 ? rmAll : rmSync;
    NBytes = std::clamp(r.ReadInteger(), 1, 1000);
    SyncString = platform::toAnsi(r.ReadString());
    PrefixString = r.ReadString();
    SuffixString = r.ReadString();
    Timeout = std::clamp(r.ReadInteger(), 0, 600000);
}

void TPureTCP::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("ADDRESS"), Hostname);
}

void TPureTCP::readFromIni(platform::IniFile& f, const QString& s)
{
    Hostname = f.readString(s, QStringLiteral("ADDRESS"), QStringLiteral("0"));
}
