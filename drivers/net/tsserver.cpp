#include "drivers/net/tsserver.h"

#include "base/dateifehler.h"
#include "base/netz/netzfehler.h"
#include "base/netz/tcpannahme.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"
#include "platform/peercheck.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Lines of the peer check are short; blocks are taken as they complete. This bounds what a peer
// can make us hold.
constexpr qint64 kWertLinkLesePuffer = 4096;
// A connect closed for want of room is made again this much later, within the same attempt.
constexpr int kWertLinkNochmalMs = 10;

// Keeps the shared key apart from any other use of the same text.
QByteArray wertLinkKeyBeweis(const QString& key)
{
    return QCryptographicHash::hash(QByteArrayLiteral("Tessel value link\n") + key.toUtf8(), QCryptographicHash::Sha256);
}

// Every complete block waiting on the socket, handed over one by one.
template <class F> void wertLinkBloecke(QTcpSocket& s, F&& nimm)
{
    unsigned char roh[CommBlkBytes];
    while (s.bytesAvailable() >= CommBlkBytes) {
        if (s.read(reinterpret_cast<char*>(roh), CommBlkBytes) != CommBlkBytes)
            return;
        nimm(CommBlkDekodieren(roh));
    }
}

QMap<QString, QString> wertLinkSchluesselLesen()
{
    QFile f(WertLinkSchluesselDatei());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A file others can read is not trusted to hold a secret.
    constexpr auto andere = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (f.permissions() & andere)
        return {};
    return WertLinkSchluesselLesen(f);
}

} // namespace

// ---- blocks ----------------------------------------------------------------------------------

void CommBlkKodieren(const TCommBlk& b, unsigned char out[CommBlkBytes])
{
    ExtendedToBytes(b.Value, out);
    out[10] = b.Command;
    out[11] = b.ChannelNo;
}

TCommBlk CommBlkDekodieren(const unsigned char in[CommBlkBytes])
{
    TCommBlk b;
    b.Value = BytesToExtended(in);
    b.Command = in[10];
    b.ChannelNo = in[11];
    return b;
}

// ---- proofs and keys -------------------------------------------------------------------------

QString WertLinkTokenPfad() { return platform::peerTokenPath(QStringLiteral("TesselWertLink")); }

QByteArray WertLinkBeweis(const QString& sharedKey, bool server, QString* why)
{
    if (!sharedKey.isEmpty())
        return wertLinkKeyBeweis(sharedKey);
    // Every program of this user shares the one token, so a second server must not replace it.
    return platform::sharedPeerToken(QStringLiteral("TesselWertLink"), server, why);
}

QString WertLinkSchluesselDatei()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tessel/valuelink.keys");
}

QString WertLinkSchluesselName(bool server, const QString& host, uint16_t port)
{
    return server ? QStringLiteral("server/%1").arg(port) : QStringLiteral("client/%1:%2").arg(host).arg(port);
}

QString WertLinkSchluessel(const QString& name) { return wertLinkSchluesselLesen().value(name); }

QMap<QString, QString> WertLinkSchluesselLesen(QIODevice& Datei)
{
    // Whole lines, however long a key is; a file larger than the keys of many links is none of ours.
    constexpr qint64 maxGroesse = 1 << 20;
    QMap<QString, QString> m;
    if (!Datei.isSequential() && Datei.size() > maxGroesse)
        return m;
    const QByteArray text = Datei.readAll();
    if (text.size() > maxGroesse)
        return m;
    for (const QByteArray& roh : text.split('\n')) {
        const QByteArray zeile = roh.trimmed();
        const qsizetype i = zeile.indexOf('=');
        if (i > 0)
            m.insert(QString::fromUtf8(zeile.left(i)), QString::fromUtf8(QByteArray::fromHex(zeile.mid(i + 1))));
    }
    return m;
}

QByteArray WertLinkSchluesselText(const QMap<QString, QString>& Schluessel)
{
    QByteArray text;
    for (auto it = Schluessel.cbegin(); it != Schluessel.cend(); ++it)
        text += it.key().toUtf8() + '=' + it.value().toUtf8().toHex() + '\n';
    return text;
}

bool WertLinkSchluesselSetzen(const QString& name, const QString& key, QString* why)
{
    // A name is written as it is: "=" or a line end in it (a host text) would give another name.
    if (name.contains(QLatin1Char('=')) || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))) {
        if (why)
            *why = QStringLiteral("Ungültiger Name der Verbindung für den Schlüssel: \"%1\"").arg(name);
        return false;
    }
    QMap<QString, QString> m = wertLinkSchluesselLesen();
    if (key.isEmpty())
        m.remove(name);
    else
        m.insert(name, key);
    const QString datei = WertLinkSchluesselDatei();
    QDir().mkpath(QFileInfo(datei).path());
    QSaveFile f(datei);
    // The rights are narrowed before the first key is written, on the file that is renamed later.
    bool ok = f.open(QIODevice::WriteOnly) && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ok = ok && f.write(WertLinkSchluesselText(m)) >= 0;
    if (ok && f.commit())
        return true;
    if (why)
        *why = SprachText("Die Schlüsseldatei \"%1\" kann nicht geschrieben werden: %2", "The key file \"%1\" cannot be written: %2",
                          "Le fichier de clé « %1 » ne peut pas être écrit : %2")
                   .arg(datei, DateiFehlerGrund(f));
    return false;
}

// ---- server ----------------------------------------------------------------------------------

struct TTSServer::Verbindung {
    QTcpSocket* Socket;
    platform::PeerCheck Pruefung;
    uint64_t Runde; // the turn that took it
    uint64_t Aktiv; // tick of the last bytes (of the connect before)
    bool Bewiesen = false;
};

TTSServer::TTSServer(uint16_t port, const QString& sharedKey)
    : port_(port), key_(sharedKey)
{
    // Newcomers in turns: a flood of connects never holds the thread (base/netz/tcpannahme.h).
    auto annahme = std::make_unique<TTcpAnnahme>();
    annahme->Wartende(MaxWertLinkVerbindungen);
    server_ = std::move(annahme);
    // Deep enough that a flood's connects never fill it: a full queue drops a partner's handshake
    // end, which TCP sends again only seconds later.
    server_->setListenBacklogSize(platform::PeerListenBacklog);
    QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { neueVerbindungen(); });
}

TTSServer::~TTSServer() { SetActive(false); }

bool TTSServer::SetActive(bool on, QString* why)
{
    if (!on) {
        server_->close();
        while (!verbindungen_.empty())
            schliessen(*verbindungen_.back());
        return true;
    }
    if (server_->isListening())
        return true;
    QString grund;
    beweis_ = WertLinkBeweis(key_, true, &grund);
    if (beweis_.isEmpty()) {
        if (why)
            *why = grund;
        return false;
    }
    // Without a shared key only programs of this machine (and of this user) may link.
    const QHostAddress wo = key_.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Any);
    if (!server_->listen(wo, port_)) {
        if (why)
            *why = NetzFehlerGrund(*server_);
        return false;
    }
    return true;
}

bool TTSServer::Lauscht() const { return server_->isListening(); }

int32_t TTSServer::ServerClients() const
{
    return int32_t(std::count_if(verbindungen_.begin(), verbindungen_.end(), [](const auto& v) { return v->Bewiesen; }));
}

void TTSServer::AnAlle(const TCommBlk& b)
{
    unsigned char roh[CommBlkBytes];
    CommBlkKodieren(b, roh);
    for (auto& v : verbindungen_)
        if (v->Bewiesen && v->Socket->state() == QAbstractSocket::ConnectedState)
            v->Socket->write(reinterpret_cast<const char*>(roh), CommBlkBytes);
}

void TTSServer::schliessen(Verbindung& v)
{
    QTcpSocket* s = v.Socket;
    QObject::disconnect(s, nullptr, server_.get(), nullptr);
    std::erase_if(verbindungen_, [s](const std::unique_ptr<Verbindung>& x) { return x->Socket == s; });
    s->abort();
    s->deleteLater();
}

bool TTSServer::platzMachen(qintptr neu)
{
    // A flood of strangers from a partner's address never cuts the partner's link, nor closes
    // the partner's new connection once it announced itself (platform/peercheck.h).
    std::vector<platform::PeerPlace> plaetze;
    plaetze.reserve(verbindungen_.size());
    for (auto& v : verbindungen_)
        plaetze.push_back({v->Bewiesen, v->Pruefung.announced(), v->Runde == runde_, v->Aktiv, v->Socket->peerAddress().toString(),
                           v->Socket->socketDescriptor()});
    const int opfer = platform::peerPlaceToFree(plaetze, platform::socketBytesWaiting(neu));
    ++Verdraengt;
    if (opfer < 0)
        return false;
    schliessen(*verbindungen_[size_t(opfer)]);
    return true;
}

void TTSServer::neueVerbindungen()
{
    ++runde_;
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        if (int(verbindungen_.size()) >= MaxWertLinkVerbindungen && !platzMachen(s->socketDescriptor())) {
            s->abort();
            s->deleteLater();
            continue;
        }
        s->setReadBufferSize(kWertLinkLesePuffer);
        const uint64_t jetzt = platform::tickCount64();
        verbindungen_.push_back(
            std::make_unique<Verbindung>(Verbindung{s, platform::PeerCheck(platform::PeerCheck::Role::Server, beweis_), runde_, jetzt}));
        Verbindung& v = *verbindungen_.back();
        QObject::connect(s, &QTcpSocket::readyRead, server_.get(), [this, s] {
            for (auto& x : verbindungen_)
                if (x->Socket == s)
                    return lesen(*x);
        });
        QObject::connect(s, &QTcpSocket::disconnected, server_.get(), [this, s] {
            for (auto& x : verbindungen_)
                if (x->Socket == s)
                    return schliessen(*x);
        });
        // Silence during the proof closes the connection (one that announced itself has 30 s from
        // then to answer); the timer dies with the socket.
        QTimer::singleShot(WertLinkPruefMs, s, [this, s] {
            for (auto& x : verbindungen_)
                if (x->Socket == s && !x->Bewiesen && !x->Pruefung.announced())
                    return abweisen(*x);
        });
        s->write(v.Pruefung.firstLine() + "\r\n");
        if (s->bytesAvailable() > 0)
            lesen(v);
    }
}

void TTSServer::abweisen(Verbindung& v)
{
    ++Abgewiesen;
    LetzterAbgewiesen = v.Socket->peerAddress().toString();
    // One line per address: a peer retrying with a wrong key does not flood the log.
    if (!gemeldet_.contains(LetzterAbgewiesen) && gemeldet_.size() < 256) {
        gemeldet_ << LetzterAbgewiesen;
        qWarning().noquote() << QStringLiteral("Value link port %1: peer %2 refused (no valid proof)")
                                    .arg(port_)
                                    .arg(LetzterAbgewiesen);
    }
    schliessen(v);
}

void TTSServer::lesen(Verbindung& v)
{
    QTcpSocket& s = *v.Socket;
    v.Aktiv = platform::tickCount64();
    if (!v.Bewiesen) {
        const bool angemeldet = v.Pruefung.announced();
        const platform::PeerCheck::State st = platform::feedPeerCheck(s, v.Pruefung);
        if (st == platform::PeerCheck::State::Failed)
            return abweisen(v);
        if (!angemeldet && v.Pruefung.announced()) {
            QTcpSocket* z = &s;
            QTimer::singleShot(platform::PeerCheck::AnnouncedTimeoutMs, z, [this, z] {
                for (auto& x : verbindungen_)
                    if (x->Socket == z && !x->Bewiesen)
                        return abweisen(*x);
            });
        }
        if (st == platform::PeerCheck::State::Waiting)
            return;
        v.Bewiesen = true;
    }
    wertLinkBloecke(s, [this](const TCommBlk& b) {
        if (b.Command == cValue)
            ReceivedData[b.ChannelNo] = double(b.Value);
        else if (b.Command == cChannelRequest) {
            angefragt_[b.ChannelNo / 64] |= uint64_t(1) << (b.ChannelNo % 64);
            RequestedChannel = b.ChannelNo;
        }
    });
}

void TTSServer::AnfrageErledigt(uint8_t kanal)
{
    angefragt_[kanal / 64] &= ~(uint64_t(1) << (kanal % 64));
    if (angefragt_ == std::array<uint64_t, 4>{})
        RequestedChannel = -1;
}

TServers::~TServers() { Clear(); }

TTSServer* TServers::getServer(uint16_t port, const QString& sharedKey)
{
    for (auto& s : liste_)
        if (s->Port() == port)
            return s.get();
    liste_.push_back(std::make_unique<TTSServer>(port, sharedKey));
    if (factive)
        liste_.back()->SetActive(true);
    return liste_.back().get();
}

void TServers::setActive(bool on)
{
    factive = on;
    for (auto& s : liste_) {
        QString why;
        if (!s->SetActive(on, &why))
            qWarning("Value link port %u: %s", unsigned(s->Port()), qPrintable(why));
    }
}

void TServers::Clear() { liste_.clear(); }

// ---- client ----------------------------------------------------------------------------------

struct TTSClient::Pruefung {
    platform::PeerCheck Check;
};

TTSClient::TTSClient(uint16_t port, const QString& host, const QString& sharedKey)
    : port_(port), host_(host), key_(sharedKey), socket_(std::make_unique<QTcpSocket>()), frist_(std::make_unique<QTimer>())
{
    socket_->setReadBufferSize(kWertLinkLesePuffer);
    frist_->setSingleShot(true);
    QObject::connect(frist_.get(), &QTimer::timeout, socket_.get(), [this] {
        if (!bewiesen_)
            aufgeben(SprachText("Zeitüberschreitung", "Timed out", "Délai dépassé"));
    });
    QObject::connect(socket_.get(), &QTcpSocket::connected, socket_.get(), [this] { verbunden(); });
    QObject::connect(socket_.get(), &QTcpSocket::readyRead, socket_.get(), [this] { lesen(); });
    QObject::connect(socket_.get(), &QTcpSocket::disconnected, socket_.get(), [this] {
        // A server hangs up on a proof it does not take: the key (or the token) was refused.
        if (!bewiesen_ && beweisGesendet_) {
            abgewiesen_ = true;
            Fehler = key_.isEmpty()
                         ? SprachText("Der Server hat die Verbindung abgewiesen: Er gehört einem anderen Benutzer "
                                      "oder verlangt einen gemeinsamen Schlüssel.",
                                      "The server refused the connection: it belongs to another user or asks for a "
                                      "shared key.",
                                      "Le serveur a refusé la connexion : il appartient à un autre utilisateur ou "
                                      "demande une clé partagée.")
                         : SprachText("Der Server hat den gemeinsamen Schlüssel abgewiesen.",
                                      "The server refused the shared key.", "Le serveur a refusé la clé partagée.");
        }
        // A server full of strangers' connections closes a newcomer before its proof went out (or
        // makes no room for it at all): the attempt connects again while its time lasts, and keeps
        // its place once its announcing line is in. Otherwise this attempt is over; the next one
        // comes from the driver.
        const bool keinPlatz = !bewiesen_ && !beweisGesendet_ && platform::tickCount64() < versuchBis_;
        frist_->stop();
        bewiesen_ = false;
        beweisGesendet_ = false;
        pruefung_.reset();
        if (keinPlatz)
            QTimer::singleShot(kWertLinkNochmalMs, socket_.get(), [this] { nochmal(); });
    });
    QObject::connect(socket_.get(), &QTcpSocket::errorOccurred, socket_.get(), [this](QAbstractSocket::SocketError) {
        // The attempt is over: its deadline must not later call a refusal a time-out.
        if (!bewiesen_) {
            frist_->stop();
            Fehler = NetzFehlerGrund(*socket_);
        }
    });
}

TTSClient::~TTSClient()
{
    frist_->stop();
    socket_->abort();
}

void TTSClient::Verbinden(int32_t timeoutMs)
{
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        return;
    ++Versuche;
    QString why;
    const QByteArray beweis = WertLinkBeweis(key_, false, &why);
    if (beweis.isEmpty()) {
        Fehler = why;
        return;
    }
    pruefung_ = std::make_unique<Pruefung>(Pruefung{platform::PeerCheck(platform::PeerCheck::Role::Client, beweis)});
    bewiesen_ = false;
    beweisGesendet_ = false;
    versuchBis_ = platform::tickCount64() + uint64_t(std::max(timeoutMs, WertLinkPruefMs));
    frist_->start(std::max(timeoutMs, 1));
    socket_->connectToHost(host_, port_);
}

void TTSClient::nochmal()
{
    const uint64_t jetzt = platform::tickCount64();
    if (socket_->state() != QAbstractSocket::UnconnectedState || bewiesen_ || jetzt >= versuchBis_)
        return;
    const QByteArray beweis = WertLinkBeweis(key_, false, &Fehler);
    if (beweis.isEmpty())
        return;
    ++Nachgeholt;
    pruefung_ = std::make_unique<Pruefung>(Pruefung{platform::PeerCheck(platform::PeerCheck::Role::Client, beweis)});
    frist_->start(int(versuchBis_ - jetzt));
    socket_->connectToHost(host_, port_);
}

void TTSClient::verbunden()
{
    // The proof has as long again as the connect had.
    frist_->start(std::max(frist_->interval(), WertLinkPruefMs));
    // Said at once, so a server full of strangers keeps this connection's place (tsserver.h).
    if (pruefung_) {
        socket_->write(pruefung_->Check.announceLine() + "\r\n");
        socket_->flush();
    }
    if (socket_->bytesAvailable() > 0)
        lesen();
}

void TTSClient::aufgeben(const QString& why)
{
    Fehler = why;
    bewiesen_ = false;
    beweisGesendet_ = false;
    pruefung_.reset();
    frist_->stop();
    socket_->abort();
}

void TTSClient::Trennen()
{
    frist_->stop();
    bewiesen_ = false;
    beweisGesendet_ = false;
    pruefung_.reset();
    socket_->abort();
}

bool TTSClient::Senden(const TCommBlk& b)
{
    if (!bewiesen_)
        return false;
    unsigned char roh[CommBlkBytes];
    CommBlkKodieren(b, roh);
    return socket_->write(reinterpret_cast<const char*>(roh), CommBlkBytes) == CommBlkBytes;
}

void TTSClient::lesen()
{
    while (!bewiesen_) {
        if (!pruefung_)
            return (void)socket_->readAll();
        QByteArray zeile;
        bool zuLang = false;
        if (!platform::readPeerCheckLine(*socket_, zeile, zuLang)) {
            if (zuLang)
                aufgeben(SprachText("Die Gegenstelle antwortet nicht wie erwartet",
                                    "The peer does not answer as expected", "Le correspondant ne répond pas comme prévu"));
            return;
        }
        const QByteArray antwort = pruefung_->Check.take(zeile);
        if (pruefung_->Check.state() == platform::PeerCheck::State::Failed)
            return aufgeben(SprachText("Die Gegenstelle hat sich nicht ausgewiesen", "The peer did not prove itself",
                                       "Le correspondant ne s'est pas identifié"));
        if (!antwort.isEmpty()) {
            socket_->write(antwort + "\r\n");
            beweisGesendet_ = true;
        }
        if (pruefung_->Check.state() == platform::PeerCheck::State::Passed) {
            bewiesen_ = true;
            abgewiesen_ = false;
            Fehler.clear();
            frist_->stop();
        }
    }
    wertLinkBloecke(*socket_, [this](const TCommBlk& b) {
        // A channel request has no meaning for a client.
        if (b.Command == cValue)
            ReceivedData[b.ChannelNo] = double(b.Value);
    });
}

TClients::~TClients() { Clear(); }

TTSClient* TClients::getClient(uint16_t port, const QString& host, const QString& sharedKey)
{
    for (auto& c : liste_)
        if (c->Port() == port && c->Host() == host)
            return c.get();
    liste_.push_back(std::make_unique<TTSClient>(port, host, sharedKey));
    return liste_.back().get();
}

void TClients::Anmelden(TTSClient* client)
{
    if (client)
        ++client->Nutzer;
}

void TClients::Abmelden(TTSClient* client)
{
    if (!client || client->Nutzer <= 0)
        return;
    if (--client->Nutzer == 0)
        client->Trennen();
}

void TClients::Clear() { liste_.clear(); }

namespace {

TServers* gWertServers = nullptr;
TClients* gWertClients = nullptr;

// Sockets must go while the application object still exists.
void wertLinkListenFreigeben()
{
    delete gWertServers;
    delete gWertClients;
    gWertServers = nullptr;
    gWertClients = nullptr;
}

void wertLinkListenAnlegen()
{
    if (gWertServers)
        return;
    gWertServers = new TServers;
    gWertClients = new TClients;
    if (QCoreApplication::instance())
        qAddPostRoutine(wertLinkListenFreigeben);
}

} // namespace

TServers& LinkServers()
{
    wertLinkListenAnlegen();
    return *gWertServers;
}

TClients& LinkClients()
{
    wertLinkListenAnlegen();
    return *gWertClients;
}
