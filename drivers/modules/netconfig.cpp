/*
 * Talks to the network modules over UDP, from finding them to configuring them and passing device
 * frames through them. TLanboxUdp owns the socket and filters what arrives by sender. TLanbox
 * borrows such a client, aims it at its own address before each command and decodes the replies
 * into its records. Discovery collects addresses from broadcast answers, then probes each one and
 * each entry of the external list with a short-lived client. A request that expects a reply drains
 * the socket first, so that an old datagram is not taken for the answer. Waiting times, port and
 * targets come from the one shared LanboxSuche object.
 */
#include "drivers/modules/netconfig.h"

#include "platform/ansicodepage.h"
#include "platform/winpath.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <poll.h>

#include <cstring>
#include <utility>

namespace {

const QByteArray lanboxFrage = QByteArrayLiteral("Lanbox?");
// Both texts are 7 bytes long; the probe and discovery rely on that when they compare the start of
// an answer and read the address behind it.
const QByteArray lanboxAntwort = QByteArrayLiteral("Lanbox!");

// Where discovery sends its query when the caller names no targets.
QList<QHostAddress> lanboxRundrufZiele()
{
    QList<QHostAddress> ziele{QHostAddress::Broadcast};
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        const auto f = nif.flags();
        if (!(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::CanBroadcast) ||
            (f & QNetworkInterface::IsLoopBack))
            continue;
        // Two interfaces in the same subnet share a broadcast address; the contains test keeps it
        // from being queried twice.
        for (const QNetworkAddressEntry& e : nif.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.broadcast().isNull() &&
                !ziele.contains(e.broadcast()))
                ziele << e.broadcast();
    }
    return ziele;
}

bool lanboxGleicheAdresse(const QHostAddress& a, const QHostAddress& b)
{
    // The tolerant comparison treats an IPv4 address and its IPv6-mapped form as equal, so a
    // sender reported in the mapped form still matches the IPv4 target.
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

// A wait of up to `ms` for the socket to become readable, windows painting meanwhile.
void lanboxWarteRunde(QUdpSocket& s, int ms)
{
    // Sleeps at most 10 ms at a time, so a wait of 3000 ms is cut into short slices with event
    // processing in between; a negative remainder becomes 0, since poll would take it as an
    // endless wait.
    pollfd p{int(s.socketDescriptor()), POLLIN, 0};
    ::poll(&p, 1, ms < 0 ? 0 : ms > 10 ? 10 : ms);
    // Clicks and keys stay queued, so the user cannot start a second command in the middle of this
    // wait. Timers and socket signals do run, and their handlers may be entered from here.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QByteArray lanboxBytes(const char* befehl, std::initializer_list<uint8_t> daten)
{
    QByteArray b(befehl);
    // The bytes are appended one by one because a value may be 0, which would end a C string
    // early.
    for (uint8_t d : daten)
        b.append(char(d));
    return b;
}

} // namespace

TLanboxSuche& LanboxSuche()
{
    // Created on the first call and shared from then on, so a change to a field affects later
    // probes and searches.
    static TLanboxSuche suche;
    return suche;
}

// ---- the UDP client

TLanboxUdp::TLanboxUdp() = default;

// Defined here, where QUdpSocket is a complete type; the header only declares it, and unique_ptr
// could not delete it there.
TLanboxUdp::~TLanboxUdp() = default;

QUdpSocket& TLanboxUdp::sock()
{
    // Made on first use, so a driver that is only created (palette, project, tables) holds none;
    // bound at once, so replies wake the socket's signal.
    if (!socket_) {
        socket_ = std::make_unique<QUdpSocket>();
        socket_->bind(QHostAddress::AnyIPv4, 0);
        // The socket is also the context object, so the connection ends with it. The lambda keeps
        // `this`, which stays valid because the class cannot be copied and owns the socket.
        QObject::connect(socket_.get(), &QUdpSocket::readyRead, socket_.get(), [this] { eingetroffen_ = true; });
    }
    return *socket_;
}

bool TLanboxUdp::Ziel(const QString& host, uint16_t port)
{
    host_ = host.trimmed();
    port_ = port;
    // The old target is dropped before anything is checked, so after a failed call Senden refuses
    // instead of still sending to the previous module.
    ziel_.clear();
    if (host_.isEmpty() || port_ == 0)
        return false;
    QHostAddress a(host_);
    if (a.isNull()) {
        // Reached only when the text is not a literal address. The lookup blocks the calling
        // thread, and the first IPv4 result is taken because the socket is bound to IPv4.
        const QHostInfo info = QHostInfo::fromName(host_);
        for (const QHostAddress& x : info.addresses())
            if (x.protocol() == QAbstractSocket::IPv4Protocol) {
                a = x;
                break;
            }
    }
    if (a.isNull() || a.protocol() != QAbstractSocket::IPv4Protocol || a == QHostAddress::AnyIPv4)
        return false;
    ziel_ = a;
    return true;
}

bool TLanboxUdp::Senden(const QByteArray& daten)
{
    if (ziel_.isNull())
        return false;
    // writeDatagram returns -1 on failure, which never equals the size, so an error counts as not
    // sent.
    return sock().writeDatagram(daten, ziel_, port_) == daten.size();
}

bool TLanboxUdp::Rundsenden(const QByteArray& daten, const QList<QHostAddress>& ziele, uint16_t port)
{
    bool eins = false;
    // The write stands left of `||` on purpose: the other way round, the first success would
    // short-circuit the sends to the remaining addresses.
    for (const QHostAddress& z : ziele)
        eins = sock().writeDatagram(daten, z, port) == daten.size() || eins;
    return eins;
}

int TLanboxUdp::Leeren()
{
    eingetroffen_ = false;
    if (!socket_)
        return 0;
    // At least one read, also of nothing: it arms the socket's signal (see Abholen).
    int vomModul = 0;
    do {
        // One byte is enough, as only the sender matters here; the rest of the datagram is
        // discarded with it. If nothing was waiting, the result is invalid and adds 0.
        const QNetworkDatagram d = socket_->receiveDatagram(1);
        vomModul += d.isValid() && !ziel_.isNull() && d.senderPort() == port_ && lanboxGleicheAdresse(d.senderAddress(), ziel_);
    } while (socket_->hasPendingDatagrams());
    // Cleared a second time because the signal may have been raised during the loop for datagrams
    // that are already thrown away.
    eingetroffen_ = false;
    return vomModul;
}

TLanboxUdp::TErgebnis TLanboxUdp::Abholen(uint8_t* puffer, int laenge, int* gelesen)
{
    // Reads and clears the flag in one step, before the socket is looked at, so a signal raised
    // later is kept for the next call.
    const bool signalisiert = std::exchange(eingetroffen_, false);
    if (!socket_)
        return TErgebnis::Fehlt;
    if (!socket_->hasPendingDatagrams()) {
        // A signal with nothing to read: under Qt's glib event dispatcher a readiness polled
        // before a pass took the datagram may be delivered after it. QUdpSocket signals again
        // only after a read, so an empty read arms it. Not on a mere look (no signal): a read
        // would take a datagram that came in between, and the look needs no signal.
        if (signalisiert)
            socket_->receiveDatagram(0);
        return TErgebnis::Fehlt;
    }
    while (socket_->hasPendingDatagrams()) {
        // One byte more than expected shows a longer datagram as what it is.
        const int max = laenge == 255 ? 256 : laenge + 1;
        const QNetworkDatagram d = socket_->receiveDatagram(max);
        if (ziel_.isNull() || d.senderPort() != port_ || !lanboxGleicheAdresse(d.senderAddress(), ziel_))
            continue; // not from the module asked
        const QByteArray daten = d.data();
        // For an 8-byte reply up to 9 bytes are read, so a 12-byte datagram shows up as 9 and is
        // refused. With 255 the limit is 256, and a size of 256 means too long. The caller's
        // buffer must hold `laenge` bytes.
        const bool passt = laenge == 255 ? daten.size() >= 1 && daten.size() <= 255 : daten.size() == laenge;
        if (!passt)
            return TErgebnis::Falsch;
        std::memcpy(puffer, daten.constData(), size_t(daten.size()));
        if (gelesen)
            *gelesen = int(daten.size());
        return TErgebnis::Da;
    }
    return TErgebnis::Fehlt;
}

void TLanboxUdp::Erwarten(uint64_t jetzt, uint32_t fristMs)
{
    // Both times start together, so without a signal the first look at the socket comes
    // NachsehenMs after the request.
    erwartetSeit_ = nachgesehenUm_ = jetzt;
    frist_ = fristMs;
}

TLanboxUdp::TStand TLanboxUdp::Nachsehen(uint8_t* puffer, int laenge, uint64_t jetzt, int32_t& fremde, TForm form)
{
    // The times are unsigned: with a request at 1000 and a clock set back to 990, the difference
    // would wrap to a huge number and end the wait at once. Moving the start back restarts the
    // time limit instead.
    if (jetzt < erwartetSeit_)
        erwartetSeit_ = jetzt;
    if (jetzt < nachgesehenUm_)
        nachgesehenUm_ = jetzt;
    const bool abgelaufen = jetzt - erwartetSeit_ >= frist_;
    // With a request at 1000 and a limit of 100, a step at 1004 returns here, one at 1010 asks the
    // socket, and one at 1100 asks it a last time before giving up.
    if (!eingetroffen_ && !abgelaufen && jetzt - nachgesehenUm_ < NachsehenMs)
        return TStand::Wartet;
    nachgesehenUm_ = jetzt;
    for (;;) {
        int n = laenge;
        const TErgebnis e = Abholen(puffer, laenge, &n);
        if (e == TErgebnis::Fehlt)
            break;
        // A stray datagram is no answer to this request; the reply may still come behind it.
        if (e == TErgebnis::Da && (!form || form(puffer, n)))
            return TStand::Da;
        // Counts wrong lengths as well as replies that `form` refused. The latter were already
        // copied, so the buffer may hold their bytes when the result is not Da.
        ++fremde;
    }
    // Decided only after the socket has been emptied, so a reply that is already there at the end
    // of the time still counts.
    return abgelaufen ? TStand::Ausgeblieben : TStand::Wartet;
}

TLanboxUdp::TErgebnis TLanboxUdp::Warten(uint8_t* puffer, int laenge, int ms, int* gelesen)
{
    const QDeadlineTimer frist(ms);
    for (;;) {
        // The socket is asked before the deadline is checked, so even a wait of 0 ms takes a
        // datagram that is already there. Unlike in Nachsehen, a reply of the wrong length ends
        // the wait.
        const TErgebnis e = Abholen(puffer, laenge, gelesen);
        if (e != TErgebnis::Fehlt || frist.hasExpired())
            return e;
        lanboxWarteRunde(sock(), int(frist.remainingTime()));
    }
}

QByteArray TLanboxUdp::WartenAufJeden(int ms, QHostAddress* von)
{
    const QDeadlineTimer frist(ms);
    QUdpSocket& s = sock();
    for (;;) {
        while (s.hasPendingDatagrams()) {
            const QNetworkDatagram d = s.receiveDatagram(256);
            // An empty datagram is skipped because an empty result tells the caller that the time
            // ran out.
            if (d.data().isEmpty())
                continue;
            if (von)
                *von = d.senderAddress();
            return d.data();
        }
        if (frist.hasExpired())
            return {};
        lanboxWarteRunde(s, int(frist.remainingTime()));
    }
}

// ---- records

TConfigData TConfigData::Aus(const uint8_t* b)
{
    TConfigData c;
    // The port is put together from single bytes, so the result does not depend on the machine's
    // byte order: 0x23, 0x91 gives 0x9123, which is 37155. `b` must point to at least Groesse
    // bytes.
    c.UDPPort = uint16_t(b[0] | b[1] << 8);
    std::memcpy(c.IP.data(), b + 2, 4);
    std::memcpy(c.MAC.data(), b + 6, 6);
    std::memcpy(c.Gateway_IP.data(), b + 12, 4);
    std::memcpy(c.GateWay_MAC.data(), b + 16, 6);
    std::memcpy(c.friendlyname.data(), b + 22, 18);
    return c;
}

QByteArray TConfigData::Bytes() const
{
    // The reverse of Aus with the same offsets: port 0, address 2, MAC 6, gateway 12, gateway MAC
    // 16, name 22 to 39. A change to one has to be made in the other.
    QByteArray b(Groesse, '\0');
    b[0] = char(UDPPort & 0xFF);
    b[1] = char(UDPPort >> 8);
    std::memcpy(b.data() + 2, IP.data(), 4);
    std::memcpy(b.data() + 6, MAC.data(), 6);
    std::memcpy(b.data() + 12, Gateway_IP.data(), 4);
    std::memcpy(b.data() + 16, GateWay_MAC.data(), 6);
    std::memcpy(b.data() + 22, friendlyname.data(), 18);
    return b;
}

TVersInfo TVersInfo::Aus(const uint8_t* b)
{
    TVersInfo v;
    v.Version = b[0];
    v.DevType = b[1];
    std::memcpy(v.FactoryMAC.data(), b + 2, 6);
    return v;
}

QByteArray TVersInfo::Bytes() const
{
    QByteArray b(Groesse, '\0');
    b[0] = char(Version);
    b[1] = char(DevType);
    std::memcpy(b.data() + 2, FactoryMAC.data(), 6);
    return b;
}

QString LanboxDeviceTypeName(int typ)
{
    static const char* const namen[] = {"CLEAR", "Thermik", "Pinnix", "FREQ", "Rotix3", "Modrix", "(ALL)"};
    // The range test must follow the table's length, as the type may be any byte a module
    // reported.
    return typ >= 0 && typ <= 6 ? QString::fromLatin1(namen[typ]) : QStringLiteral("UNKNOWN");
}

// ---- the module client

QString TLanbox::GetHost() const { return IpToDottedText(ConfigData.IP); }

int32_t TLanbox::GetPort() const { return ConfigData.UDPPort; }

// Points the shared client at this module before a send; false when there is no client, no usable
// port or no resolvable host.
bool TLanbox::zielen()
{
    if (!UDP)
        return false;
    const int32_t port = GetPort();
    // Checked before the cast to 16 bits, which would turn 65537 into port 1.
    if (port <= 0 || port > 65535)
        return false;
    // Aims again only when something changed or the last attempt found no target, because Ziel may
    // cost a name lookup.
    if (UDP->Host() != GetHost() || UDP->Port() != uint16_t(port) || !UDP->HatZiel())
        UDP->Ziel(GetHost(), uint16_t(port));
    return UDP->HatZiel();
}

bool TLanbox::SendCommand(const QByteArray& aCommand)
{
    if (!zielen())
        return false;
    // Removes late replies to earlier commands, which could otherwise be read as the answer to
    // this one.
    UDP->Leeren();
    return UDP->Senden(aCommand);
}

// For commands whose reply is not read here, so nothing is drained before sending.
bool TLanbox::binaer(const QByteArray& befehl) { return zielen() && UDP->Senden(befehl); }

TVersInfo TLanbox::GetVersInfo(const TVersInfo& alt)
{
    if (!SendCommand(QByteArrayLiteral("VERSINFO"))) {
        // All 0xFF marks a request that was never sent, as opposed to `alt`, which means no
        // fitting reply came.
        TVersInfo fehler;
        fehler.Version = fehler.DevType = 0xFF;
        fehler.FactoryMAC.fill(0xFF);
        return fehler;
    }
    uint8_t b[TVersInfo::Groesse];
    if (UDP->Warten(b, TVersInfo::Groesse, LanboxSuche().AntwortMs) == TLanboxUdp::TErgebnis::Da)
        return TVersInfo::Aus(b);
    return alt;
}

bool TLanbox::GetAuxStatus(uint16_t& wert)
{
    if (!SendCommand(QByteArrayLiteral("GETAUX")))
        return false;
    uint8_t b[4];
    if (UDP->Warten(b, 4, LanboxSuche().AuxMs) != TLanboxUdp::TErgebnis::Da)
        return false;
    // The reply is text, not binary: the four characters "01F4" give 500.
    wert = uint16_t(ParseHexWord(QString::fromLatin1(reinterpret_cast<const char*>(b), 4)));
    return true;
}

bool TLanbox::ToggleLED() { return SendCommand(QByteArrayLiteral("LEDTOGGLE")); }

bool TLanbox::changeName(const QString& newName)
{
    const QString name = newName.leftJustified(18, QLatin1Char(' '), true);
    QByteArray ansi = platform::toAnsi(name);
    // Filled up or cut again after the conversion, since a multi-byte code page can change the
    // length. The command and the copy below both need exactly 18 bytes.
    ansi = ansi.leftJustified(18, ' ', true);
    if (!SendCommand(QByteArrayLiteral("CHANGENAME") + ansi))
        return false;
    std::memcpy(ConfigData.friendlyname.data(), ansi.constData(), 18);
    return true;
}

bool TLanbox::changeMAC(const T_MAC& NewMAC)
{
    // The first byte always goes out as 0x02: a locally administered unicast address.
    if (!binaer(lanboxBytes("CHANGEMAC", {0x02, NewMAC[1], NewMAC[2], NewMAC[3], NewMAC[4], NewMAC[5]})))
        return false;
    ConfigData.MAC = NewMAC;
    return true;
}

bool TLanbox::changeFactoryMAC(const T_MAC& NewMAC, uint8_t aVersion, uint8_t aDevType)
{
    return binaer(lanboxBytes("FACTORMAC",
                              {aVersion, aDevType, 0x02, NewMAC[1], NewMAC[2], NewMAC[3], NewMAC[4], NewMAC[5]}));
}

bool TLanbox::changePort(uint16_t NewPort)
{
    // Low byte first, as in TConfigData: 37155 goes out as 0x23, 0x91.
    return binaer(lanboxBytes("CHANGEPORT", {uint8_t(NewPort & 0xFF), uint8_t(NewPort >> 8)}));
}

bool TLanbox::changeIP(const T_IP& newIP)
{
    if (!binaer(lanboxBytes("CHANGEIP", {newIP[0], newIP[1], newIP[2], newIP[3]})))
        return false;
    // From here GetHost of a plain TLanbox gives the new address, so the next command aims the
    // client there. A TExtLanbox keeps using its Hostname.
    ConfigData.IP = newIP;
    return true;
}

bool TLanbox::changeGateway(const T_IP& NewGatway)
{
    QByteArray b = lanboxBytes("GATEWAY", {NewGatway[0], NewGatway[1], NewGatway[2], NewGatway[3]});
    // The module gets the gateway's MAC along with its address; it is the one from the
    // configuration read last.
    b.append(reinterpret_cast<const char*>(ConfigData.GateWay_MAC.data()), 6);
    if (!binaer(b))
        return false;
    ConfigData.Gateway_IP = NewGatway;
    return true;
}

bool TLanbox::StringToMAC(const QString& aString)
{
    const QStringList gruppen = aString.split(QLatin1Char('-'));
    // Only the number of groups decides the result. "02-1F-zz" stores 02, 1F, 01, 00, 00, 00 and
    // returns false; six groups with a bad one among them return true.
    bool ganz = gruppen.size() == 6;
    for (int i = 0; i < 6; ++i) {
        if (i >= gruppen.size()) {
            ConfigData.MAC[size_t(i)] = 0;
            continue;
        }
        bool ok = false;
        const uint v = gruppen[i].trimmed().toUInt(&ok, 16);
        ConfigData.MAC[size_t(i)] = ok && v <= 0xFF ? uint8_t(v) : 1;
    }
    return ganz;
}

// ---- probe and discovery

std::unique_ptr<TLanbox> ProbeLanboxDevice(const QString& host, int32_t port, bool external)
{
    std::unique_ptr<TLanbox> obj;
    if (external) {
        auto ext = std::make_unique<TExtLanbox>();
        ext->Hostname = host;
        ext->UDPPort = port;
        obj = std::move(ext);
    } else {
        obj = std::make_unique<TLanbox>();
    }
    const auto ergebnis = [&]() -> std::unique_ptr<TLanbox> {
        // The client is a local of this function, so its pointer must be cleared before the object
        // leaves. An external entry is returned even without an answer, with ConfigData.UDPPort
        // still 0 if no configuration was read.
        obj->UDP = nullptr;
        return external ? std::move(obj) : nullptr;
    };
    TLanboxUdp client;
    obj->UDP = &client;
    const TLanboxSuche& s = LanboxSuche();
    if (port <= 0 || port > 65535 || !client.Ziel(host, uint16_t(port)))
        return ergebnis();
    client.Leeren();
    if (!client.Senden(lanboxFrage))
        return ergebnis();
    // A module answers the query with "Lanbox!", to a broadcast also with its address.
    uint8_t antwort[256];
    int n = 0;
    // Asked for with 255 because two lengths are valid: 7 bytes, or 11 with the address appended.
    if (client.Warten(antwort, 255, s.AntwortMs, &n) != TLanboxUdp::TErgebnis::Da || (n != 7 && n != 11) ||
        std::memcmp(antwort, lanboxAntwort.constData(), 7) != 0)
        return ergebnis(); // no module there
    // A doubled answer to the query has the wrong length for a configuration and would end the
    // next wait as Falsch.
    client.Leeren();
    uint8_t cfg[TConfigData::Groesse];
    if (!client.Senden(QByteArrayLiteral("GETCONFIG")) ||
        client.Warten(cfg, TConfigData::Groesse, s.AntwortMs) != TLanboxUdp::TErgebnis::Da) {
        obj->DeviceInfo.Version = 0;
        return ergebnis();
    }
    obj->ConfigData = TConfigData::Aus(cfg);
    // A module found by broadcast is reached at the address it answered from; a configuration
    // that names another one is not followed.
    if (!external && IpToDottedText(obj->ConfigData.IP) != client.Host())
        return nullptr;
    // A module that does not answer this is still returned, with version and type 0.
    obj->DeviceInfo = obj->GetVersInfo(TVersInfo{});
    obj->UDP = nullptr;
    return obj;
}

// Looks at the port in the received configuration, not at the one the external list gave; it stays
// 0 until a configuration has been read.
bool LanboxDeviceValid(const TLanbox* obj) { return obj && !(obj->Extern() && obj->ConfigData.UDPPort == 0); }

std::vector<TLanboxAdresse> LeseExternalDeviceList(const QString& datei)
{
    std::vector<TLanboxAdresse> liste;
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return liste;
    // A list of modules, not a data file: its size is bounded.
    constexpr qint64 maxBytes = 256 * 1024;
    constexpr size_t maxZeilen = 1000;
    const QByteArray inhalt = f.read(maxBytes);
    for (const QByteArray& roh : inhalt.split('\n')) {
        const QString zeile = platform::fromAnsi(roh).trimmed();
        if (zeile.isEmpty())
            continue;
        if (liste.size() >= maxZeilen)
            break;
        const QStringList felder = zeile.split(QLatin1Char(','));
        TLanboxAdresse a;
        // Counted from the end, so leading fields are free: "Hall,boxa,37155" gives host "boxa"
        // and port 37155. A line with one field has a port but an empty host.
        const QString portText = felder.last().trimmed().left(100);
        a.Host = felder.size() >= 2 ? felder[felder.size() - 2].trimmed().left(100) : QString();
        bool ok = false;
        a.Port = portText.toInt(&ok, 10);
        // toInt would accept a sign, so it is refused separately. The entry stays in the list, and
        // its port 0 makes the probe give up before any lookup.
        if (!ok || portText.startsWith(QLatin1Char('+')) || portText.startsWith(QLatin1Char('-'))) {
            a.Host = QStringLiteral("invalid");
            a.Port = 0;
        }
        liste.push_back(a);
    }
    return liste;
}

QString LanboxConfigFolder()
{
    const QString ordner = platform::settingsBaseDir() + QStringLiteral("LANBOX_CONFIG/");
    QDir().mkpath(ordner);
    return ordner;
}

TLanboxListe FindLanboxDevices(int devType)
{
    const TLanboxSuche& s = LanboxSuche();
    TLanboxListe ergebnis;
    // Takes ownership, and drops what does not match the type. An external entry that never
    // answered has type 0, so it appears only in a search for type 0 or for all.
    const auto aufnehmen = [&](std::unique_ptr<TLanbox> m) {
        if (m && (devType == LanboxAlle || m->DeviceInfo.DevType == devType))
            ergebnis.push_back(std::move(m));
    };
    QStringList adressen;
    {
        TLanboxUdp client;
        client.Leeren();
        client.Rundsenden(lanboxFrage, s.Ziele.isEmpty() ? lanboxRundrufZiele() : s.Ziele, s.Port);
        for (;;) {
            QHostAddress von;
            // The time starts anew with each datagram: at 1000 ms, with answers after 200 and 900
            // ms, the search ends after about 1900 ms.
            const QByteArray d = client.WartenAufJeden(s.SucheMs, &von);
            if (d.isEmpty())
                break;
            // 7 bytes of text and 4 of address; the query itself, heard back through the
            // broadcast, fails this test.
            if (d.size() != 11 || !d.startsWith(lanboxAntwort))
                continue;
            T_IP ip;
            std::memcpy(ip.data(), d.constData() + 7, 4);
            const QString text = IpToDottedText(ip);
            // Only a module's own address: an answer naming another host is not followed.
            if (!lanboxGleicheAdresse(QHostAddress(text), von) || adressen.contains(text))
                continue;
            adressen << text;
        }
    }
    // Probed only after the discovery client is gone, one after another, which keeps the order of
    // the answers.
    for (const QString& a : adressen)
        aufnehmen(ProbeLanboxDevice(a, s.Port, false));
    const QString datei =
        s.ListenDatei.isEmpty() ? LanboxConfigFolder() + QStringLiteral("ExternalDeviceList.csv") : s.ListenDatei;
    for (const TLanboxAdresse& a : LeseExternalDeviceList(datei))
        aufnehmen(ProbeLanboxDevice(a.Host, a.Port, true));
    return ergebnis;
}

// ---- selection

namespace {
TLanboxAuswahl* lanboxAuswahl = nullptr;
}

TLanboxAuswahl* LanboxAuswahl() { return lanboxAuswahl; }

void SetLanboxAuswahl(TLanboxAuswahl* auswahl) { lanboxAuswahl = auswahl; }

bool SelectLanboxDevice(int devType, QString& host, int32_t& port)
{
    // Without an installed dialog this is false and host and port stay as they were.
    return lanboxAuswahl && lanboxAuswahl->Auswaehlen(devType, host, port);
}

// ---- tunnelling

bool LanboxSendTxData(TLanboxUdp& client, const uint8_t* frame, int frameLen, int replyLen, uint8_t extra)
{
    client.Leeren();
    QByteArray d = QByteArrayLiteral("TXDATA");
    d.append(reinterpret_cast<const char*>(frame), frameLen);
    // The reply length travels as one byte, so it must lie within 0 to 255. A 3-byte frame makes a
    // datagram of 6 + 3 + 1 + 1 = 11 bytes.
    d.append(char(uint8_t(replyLen)));
    d.append(char(extra));
    return client.Senden(d);
}

bool LanboxReceiveData(TLanboxUdp& client, uint8_t* buffer, int replyLen, int* gelesen)
{
    return client.Warten(buffer, replyLen, LanboxSuche().AntwortMs, gelesen) == TLanboxUdp::TErgebnis::Da;
}

bool LanboxTransfer(TLanboxUdp& client, const uint8_t* frame, int frameLen, uint8_t* buffer, int replyLen,
                    uint8_t extra)
{
    // A failed send skips the wait, which could otherwise last the full AntwortMs.
    return LanboxSendTxData(client, frame, frameLen, replyLen, extra) && LanboxReceiveData(client, buffer, replyLen);
}

// ---- helpers

void DrainUdpInput(TLanboxUdp& client) { client.Leeren(); }

int32_t ParseHexWord(const QString& text)
{
    const QString t = text.toUpper();
    // Eight digits just fill the 32 bits, so the loop cannot overflow; "FFFFFFFF" comes out as -1.
    if (t.size() > 8)
        return 0;
    uint32_t v = 0;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        // A character that is no digit counts as 0 but still shifts the rest: "1G2" gives 1 * 256
        // + 0 * 16 + 2 = 258.
        const uint32_t z = u >= '0' && u <= '9' ? uint32_t(u - '0') : u >= 'A' && u <= 'F' ? uint32_t(u - 'A' + 10) : 0;
        v = v * 16 + z;
    }
    return int32_t(v);
}

QString IpToDottedText(const T_IP& ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
}

QByteArray CommandToBytes(const QString& text) { return platform::toAnsi(text); }
