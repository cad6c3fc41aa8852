/*
 * Passes named texts between programs over local sockets, or directly between objects when the
 * named service is this program itself. The server conversation holds the published items, the
 * requests for hot links and the connections; a changed text goes from the item to its receivers,
 * either as a data frame on a socket or straight into a local client item. A client conversation
 * connects, passes the peer check, sends its link frame and, once that is granted, asks for the
 * items attached to it. Both ends share one frame format, and the server closes a connection that
 * sends any other frame before its link. Items and conversations point at each other without
 * owning, so each side detaches itself before it goes.
 */
#include "drivers/net/ddeconv.h"

#include "base/netz/netzfehler.h"
#include "base/publics.h"
#include "base/translate.h"
#include "core/ddeclientdienst.h"
#include "hardware/hardwaredienste.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"
#include "platform/peercheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>

namespace {

const QString kDDEThema = QStringLiteral("DDE");
const QString kDDETokenName = QStringLiteral("TesselDDE");
// A connect closed for want of room is made again this much later, within the same attempt.
constexpr int kDDENochmalMs = 10;

// Null until DDEServerConv() is first called. Teardown code tests this pointer instead of calling
// that function, which would create the conversation again.
TDDEServerConv* gDDEServerConv = nullptr;
std::vector<std::unique_ptr<TDDEClientConv>>* gDDEKonversationen = nullptr;

QString& ddeDienstNameGesetzt()
{
    // Local to the function so that it is built at first use, whatever the order in which static
    // objects of the program are built.
    static QString name;
    return name;
}

bool ddeGleich(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

void ddeMelden(const QString& Text) { IOWarnung(QStringLiteral("DDE"), Text); }

// A partner that takes nothing more: named by its process, with the bound it reached.
void ddeUeberlaufMelden(const QLocalSocket& s)
{
    // Where the process id cannot be had (zero or negative), the message shows a question mark
    // instead.
    const qint64 pid = platform::peerProcessId(s.socketDescriptor());
    const QString partner = pid > 0 ? QString::number(pid) : QStringLiteral("?");
    ddeMelden(SprachText("Ein DDE-Partner (Prozess %1) nimmt seine Daten nicht mehr ab; nach %2 KiB "
                         "ungesendeter Daten wurde die Verbindung getrennt.",
                         "A DDE partner (process %1) no longer takes its data; the connection was closed "
                         "after %2 KiB of unsent data.",
                         "Un partenaire DDE (processus %1) ne prend plus ses données ; la connexion a été "
                         "fermée après %2 Kio de données non envoyées.")
                  .arg(partner)
                  .arg(DDEMaxUngesendet / 1024));
}

void ddeKonversationenLeeren()
{
    // The list object itself stays for the next run; its conversations are destroyed and detach
    // their items.
    if (gDDEKonversationen)
        gDDEKonversationen->clear();
}

// Sockets must go while the application object still exists.
void ddeListenFreigeben()
{
    // The conversations' destructors still take their local items out of gDDEServerConv, so the
    // server conversation goes after them.
    delete gDDEKonversationen;
    gDDEKonversationen = nullptr;
    DDEServerConvFreigeben();
}

void ddeListenAnmelden()
{
    static bool angemeldet = false;
    // The flag is set only once an application object exists; a call made before that leaves it
    // unset, so a later one can still register.
    if (!angemeldet && QCoreApplication::instance()) {
        angemeldet = true;
        qAddPostRoutine(ddeListenFreigeben);
    }
}

} // namespace

// ---- frames ----------------------------------------------------------------------------------

QByteArray DDERahmen(TDDEArt Art, const QByteArray& Name, const QByteArray& Text)
{
    // Frame layout: four bytes of length, lowest first, then kind, name length, name and text.
    // Overlong names and texts are cut, not refused. The name's length travels in one byte, so
    // DDEMaxNameBytes must not exceed 255.
    const QByteArray n = Name.left(DDEMaxNameBytes);
    const QByteArray t = Text.left(DDEMaxTextBytes);
    // Counts what follows the length field: name "A" with text "1" gives 2 + 1 + 1 = 4, and the
    // whole frame takes 8 bytes.
    const uint32_t laenge = uint32_t(2 + n.size() + t.size());
    QByteArray out;
    out.reserve(int(4 + laenge));
    for (int i = 0; i < 4; ++i)
        out += char((laenge >> (8 * i)) & 0xFF);
    out += char(Art);
    out += char(n.size());
    out += n;
    out += t;
    return out;
}

// Takes one complete frame off the front of the buffer. On Unvollstaendig and Fehler both the
// buffer and N are left as they were, so a caller appends more bytes and asks again, or gives the
// connection up.
TDDELesen DDERahmenLesen(QByteArray& Puffer, TDDENachricht& N)
{
    if (Puffer.size() < 4)
        return TDDELesen::Unvollstaendig;
    uint32_t laenge = 0;
    for (int i = 0; i < 4; ++i)
        laenge |= uint32_t(uint8_t(Puffer[i])) << (8 * i);
    // Refused as soon as the length is known, before the body arrives, so a wrong length cannot
    // make the caller collect bytes for it. The lower bound guarantees that the kind and name
    // length read below exist.
    if (laenge < 2 || laenge > uint32_t(DDEMaxNutzlast))
        return TDDELesen::Fehler;
    if (Puffer.size() < qsizetype(4 + laenge))
        return TDDELesen::Unvollstaendig;
    const uint8_t art = uint8_t(Puffer[4]);
    const uint32_t nameLaenge = uint8_t(Puffer[5]);
    // The range test relies on Link being the first and Daten the last of the kinds. The name must
    // fit the frame: with a length of 4, a name length of 3 gives 5 and is an error; let through,
    // the unsigned subtraction for the text would wrap.
    if (art < uint8_t(TDDEArt::Link) || art > uint8_t(TDDEArt::Daten) || 2 + nameLaenge > laenge)
        return TDDELesen::Fehler;
    N.Art = TDDEArt(art);
    N.Name = Puffer.mid(6, nameLaenge);
    // With a length of 4 and a name of one byte, this takes 4 - 2 - 1 = 1 byte starting at
    // position 7.
    N.Text = Puffer.mid(6 + nameLaenge, laenge - 2 - nameLaenge);
    Puffer.remove(0, 4 + laenge);
    return TDDELesen::Fertig;
}

// ---- names -----------------------------------------------------------------------------------

QString DDEDienstName()
{
    // A name that was set wins; setting an empty one returns to the program file's name without
    // its last suffix.
    if (!ddeDienstNameGesetzt().isEmpty())
        return ddeDienstNameGesetzt();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void SetDDEDienstName(const QString& Name) { ddeDienstNameGesetzt() = Name; }

// Lower case lets names that differ only in case meet at the same socket, in keeping with
// ddeGleich: "Main" and "MAIN" both end in main.dde.
QString DDESocketPfad(const QString& Dienst) { return platform::peerRuntimeDir() + Dienst.toLower() + QStringLiteral(".dde"); }

// ---- server items ----------------------------------------------------------------------------

TDDEServerItem::TDDEServerItem(const QString& Name) : name_(Name), schluessel_(Name.toCaseFolded()) {}

TDDEServerItem::~TDDEServerItem()
{
    // The item may outlive the server conversation, in which case there is nothing left to detach
    // from.
    if (gDDEServerConv)
        gDDEServerConv->Abhaengen(this);
}

void TDDEServerItem::SetText(const QString& T)
{
    // An unchanged text reaches nobody, so setting the same value again and again puts no frames
    // on the sockets.
    if (T == text_)
        return;
    // Stored before the receivers are told, because they read the new text back from the item.
    text_ = T;
    // A receiver must not change this list while it is being walked; that is why a full connection
    // is closed later and not from within DDENeuerText.
    for (TDDEAbnehmer* a : Abnehmer)
        a->DDENeuerText(*this);
}

// ---- server conversation ---------------------------------------------------------------------

struct TDDEServerConv::Verbindung final : TDDEAbnehmer {
    Verbindung(TDDEServerConv& c, QLocalSocket* s, const QByteArray& token, uint64_t runde)
        : Conv(c), Socket(s), Pruefung(platform::PeerCheck::Role::Server, token), Runde(runde), Aktiv(platform::tickCount64())
    {
    }
    void DDENeuerText(const TDDEServerItem& I) override
    {
        // The closing is still queued at this point. Without this test each further update would
        // count, report and queue it again.
        if (Ueberlaufen)
            return;
        const QByteArray r = DDERahmen(TDDEArt::Daten, platform::toAnsi(I.Name()), platform::toAnsi(I.Text()));
        // The bound covers what is still unsent plus this frame. A frame that does not fit is left
        // out whole, so the stream never holds part of one.
        if (Socket->bytesToWrite() + r.size() > DDEMaxUngesendet) {
            Ueberlaufen = true;
            Conv.ueberlaufen(*this);
            return;
        }
        Socket->write(r);
    }

    TDDEServerConv& Conv;
    QLocalSocket* Socket;
    bool Ueberlaufen = false;
    platform::PeerCheck Pruefung;
    uint64_t Runde; // the turn that took it
    uint64_t Aktiv; // tick of the last bytes (of the connect before)
    // Set once the peer check has passed; from then on the time limits of the check no longer
    // close this connection.
    bool Bewiesen = false;
    // Set by a link frame with the right topic. Until then a frame of another kind closes the
    // connection.
    bool Verlinkt = false;
    QByteArray Puffer;
};

TDDEServerConv::TDDEServerConv() : server_(std::make_unique<QLocalServer>())
{
    // The access option and the backlog take effect in listen(), so they are set here, ahead of
    // Lauschen. Access is limited to the user who runs the program.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(DDEMaxVerbindungen);
    server_->setListenBacklogSize(platform::PeerListenBacklog);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { neueVerbindungen(); });
}

TDDEServerConv::~TDDEServerConv()
{
    // Closed first so that no newcomer is taken while the connections are being removed.
    server_->close();
    // schliessen erases the entry it is given, so the loop takes the last one until none is left.
    while (!verbindungen_.empty())
        schliessen(*verbindungen_.back());
    // The items belong to others and may live on. Local client items can still be in their lists,
    // and those pointers are dropped here.
    for (TDDEServerItem* i : items_)
        i->Abnehmer.clear();
}

// The item is not owned; it detaches itself in its destructor. Attaching it a second time changes
// nothing.
void TDDEServerConv::Anhaengen(TDDEServerItem* Item)
{
    if (std::find(items_.begin(), items_.end(), Item) != items_.end())
        return;
    items_.push_back(Item);
    // Hot links asked for before the item existed (a client linked while the server's items were
    // being rebuilt) take it now.
    for (auto& [name, a] : advises_)
        if (name == Item->Schluessel()) {
            Item->Abnehmer.push_back(a);
            a->DDENeuerText(*Item);
        }
}

void TDDEServerConv::Abhaengen(TDDEServerItem* Item)
{
    std::erase(items_, Item);
    Item->Abnehmer.clear();
}

// Names are compared case-folded. If two items carry the same name, the one attached first
// answers.
TDDEServerItem* TDDEServerConv::Suchen(const QString& Name) const
{
    const QString s = Name.toCaseFolded();
    for (TDDEServerItem* i : items_)
        if (i->Schluessel() == s)
            return i;
    return nullptr;
}

// The request is remembered even when no item of that name exists, so that Anhaengen can honour it
// later. If the item exists, its present text is delivered at once, also when the request is
// repeated.
void TDDEServerConv::Advise(TDDEAbnehmer* A, const QString& Item)
{
    const QString s = Item.toCaseFolded();
    // Keeping each pair once matters to Anhaengen, which adds a receiver to the new item for each
    // matching entry without checking for duplicates.
    if (std::find(advises_.begin(), advises_.end(), std::make_pair(s, A)) == advises_.end())
        advises_.emplace_back(s, A);
    if (TDDEServerItem* i = Suchen(Item)) {
        if (std::find(i->Abnehmer.begin(), i->Abnehmer.end(), A) == i->Abnehmer.end())
            i->Abnehmer.push_back(A);
        A->DDENeuerText(*i);
    }
}

void TDDEServerConv::Unadvise(TDDEAbnehmer* A, const QString& Item)
{
    // Both the remembered request and the entry in the item must go; a request left behind would
    // be taken up again when an item of that name is next attached.
    std::erase(advises_, std::make_pair(Item.toCaseFolded(), A));
    if (TDDEServerItem* i = Suchen(Item))
        std::erase(i->Abnehmer, A);
}

// Must run before a receiver is destroyed, since both the requests and the items hold plain
// pointers to it.
void TDDEServerConv::Entfernen(TDDEAbnehmer* A)
{
    std::erase_if(advises_, [A](const auto& p) { return p.second == A; });
    for (TDDEServerItem* i : items_)
        std::erase(i->Abnehmer, A);
}

void TDDEServerConv::Poke(const QString& Item, const QString& Text)
{
    // An unknown name is passed over silently. Otherwise the text goes out to all receivers of the
    // item, including the sender if it is linked to it.
    if (TDDEServerItem* i = Suchen(Item))
        i->SetText(Text);
}

bool TDDEServerConv::Lauscht() const { return server_->isListening(); }

bool TDDEServerConv::Lauschen()
{
    if (Lauscht())
        return true;
    // One attempt per conversation object: after a failure, later calls return false without
    // trying or reporting again.
    if (versucht_)
        return false;
    versucht_ = true;
    const QString dienst = DDEDienstName();
    const QString pfad = DDESocketPfad(dienst);
    // Asked before removeServer below, which would otherwise take the socket away from a program
    // that is still running.
    if (platform::instanceRunning(pfad)) {
        belegt_ = true;
        ddeMelden(SprachText("Ein anderes Programm namens \"%1\" stellt seine DDE-Objekte schon bereit; dieses stellt "
                             "keine bereit.",
                             "Another program named \"%1\" already serves its DDE items; this one serves none.",
                             "Un autre programme nommé « %1 » sert déjà ses objets DDE ; celui-ci n'en sert aucun.")
                      .arg(dienst));
        return false;
    }
    QString warum;
    token_ = platform::sharedPeerToken(kDDETokenName, true, &warum);
    // With an empty token nothing is opened, and the reason left in warum goes into the message
    // below. If listening fails, the socket's own reason replaces it.
    if (!token_.isEmpty()) {
        // Left behind by a program of this name that did not end cleanly.
        QLocalServer::removeServer(pfad);
        if (server_->listen(pfad))
            return true;
        warum = NetzFehlerGrund(*server_);
    }
    ddeMelden(SprachText("Die DDE-Objekte von \"%1\" können nicht bereitgestellt werden: %2",
                         "The DDE items of \"%1\" cannot be served: %2",
                         "Les objets DDE de « %1 » ne peuvent pas être servis : %2")
                  .arg(dienst, warum));
    return false;
}

void TDDEServerConv::neueVerbindungen()
{
    // Connections accepted in one pass share this number, which lets the choice of a place to free
    // tell this turn's arrivals from older ones.
    ++runde_;
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* s = server_->nextPendingConnection()) {
        if (int(verbindungen_.size()) >= DDEMaxVerbindungen) {
            // The longest idle stranger makes room, never a partner's link, nor a partner that
            // announced itself (platform/peercheck.h); when every place is so held, the newcomer goes.
            std::vector<platform::PeerPlace> plaetze;
            plaetze.reserve(verbindungen_.size());
            for (auto& v : verbindungen_)
                plaetze.push_back({v->Bewiesen, v->Pruefung.announced(), v->Runde == runde_, v->Aktiv, QString(),
                                   v->Socket->socketDescriptor()});
            // The places were listed in the order of verbindungen_, so the index found is valid
            // there too; a negative one means that none can be freed.
            const int opfer = platform::peerPlaceToFree(plaetze, platform::socketBytesWaiting(s->socketDescriptor()));
            // Counts either outcome, an older connection closed or the newcomer turned away.
            ++Verdraengt;
            if (opfer < 0) {
                s->abort();
                s->deleteLater();
                continue;
            }
            schliessen(*verbindungen_[size_t(opfer)]);
        }
        verbindungen_.push_back(std::make_unique<Verbindung>(*this, s, token_, runde_));
        Verbindung& v = *verbindungen_.back();
        // Handlers and timers look the connection up by its socket, because its entry may be gone
        // by the time they run. The loop returns right after the call, since that call may erase
        // from the list being walked.
        const auto finden = [this, s](auto&& tu) {
            for (auto& x : verbindungen_)
                if (x->Socket == s)
                    return tu(*x);
        };
        QObject::connect(s, &QLocalSocket::readyRead, server_.get(), [this, finden] { finden([this](Verbindung& x) { lesen(x); }); });
        QObject::connect(s, &QLocalSocket::disconnected, server_.get(), [this, finden] {
            finden([this](Verbindung& x) { schliessen(x); });
        });
        // Silence during the check closes the connection (one that announced itself has 30 s from
        // then to answer); the timer dies with the socket.
        QTimer::singleShot(PruefMs, s, [this, finden] {
            finden([this](Verbindung& x) {
                if (!x.Bewiesen && !x.Pruefung.announced()) {
                    ++Abgewiesen;
                    schliessen(x);
                }
            });
        });
        s->write(v.Pruefung.firstLine() + "\r\n");
        // Bytes that came in before the handler was connected may raise no further signal, so they
        // are read here. lesen may destroy the connection, so v is not used after it.
        if (s->bytesAvailable() > 0)
            lesen(v);
    }
}

// Runs the peer check first and then handles frames. V is destroyed by schliessen, so each such
// call is followed by an immediate return.
void TDDEServerConv::lesen(Verbindung& V)
{
    QLocalSocket& s = *V.Socket;
    V.Aktiv = platform::tickCount64();
    if (!V.Bewiesen) {
        // Noted before the check is fed, so that the longer time limit starts just once, in the
        // call in which the announcement arrives.
        const bool angemeldet = V.Pruefung.announced();
        const platform::PeerCheck::State st = platform::feedPeerCheck(s, V.Pruefung);
        if (st == platform::PeerCheck::State::Failed) {
            ++Abgewiesen;
            return schliessen(V);
        }
        if (!angemeldet && V.Pruefung.announced()) {
            QLocalSocket* z = &s;
            QTimer::singleShot(platform::PeerCheck::AnnouncedTimeoutMs, z, [this, z] {
                for (auto& x : verbindungen_)
                    if (x->Socket == z && !x->Bewiesen) {
                        ++Abgewiesen;
                        return schliessen(*x);
                    }
            });
        }
        if (st == platform::PeerCheck::State::Waiting)
            return;
        // No return here: whatever the check left in the socket is handled as frames in this same
        // call.
        V.Bewiesen = true;
    }
    // A frame is taken as it completes; no more than one frame and one read are ever held.
    while (s.bytesAvailable() > 0) {
        V.Puffer += s.read(DDEMaxTextBytes);
        for (;;) {
            TDDENachricht n;
            const TDDELesen l = DDERahmenLesen(V.Puffer, n);
            if (l == TDDELesen::Unvollstaendig)
                break;
            if (l == TDDELesen::Fehler) {
                ++Abgewiesen;
                return schliessen(V);
            }
            if (!V.Verlinkt && n.Art != TDDEArt::Link) {
                ++Abgewiesen;
                return schliessen(V);
            }
            switch (n.Art) {
            case TDDEArt::Link:
                // Every item is under the one topic.
                V.Verlinkt = ddeGleich(platform::fromAnsi(n.Name), kDDEThema);
                // The answer is sent for a wrong topic as well, so that the client can tell a
                // refusal from a lost connection.
                s.write(DDERahmen(TDDEArt::LinkAntwort, {}, V.Verlinkt ? "1" : "0"));
                if (!V.Verlinkt) {
                    // Unlike abort(), this lets the answer go out before the connection closes.
                    // The disconnected handler may run within this call and destroy V, so only the
                    // return follows.
                    s.disconnectFromServer();
                    return;
                }
                break;
            case TDDEArt::Advise:
                Advise(&V, platform::fromAnsi(n.Name));
                break;
            case TDDEArt::Unadvise:
                Unadvise(&V, platform::fromAnsi(n.Name));
                break;
            case TDDEArt::Poke: {
                // Sent as a zero-terminated string: the text ends at its first zero byte.
                const qsizetype ende = n.Text.indexOf('\0');
                Poke(platform::fromAnsi(n.Name), platform::fromAnsi(ende < 0 ? n.Text : n.Text.left(ende)));
                break;
            }
            default:
                // LinkAntwort and Daten are sent by the server side alone, so from a client they
                // end the connection.
                ++Abgewiesen;
                return schliessen(V);
            }
        }
    }
}

void TDDEServerConv::ueberlaufen(Verbindung& V)
{
    ++Ueberlaufen;
    ddeUeberlaufMelden(*V.Socket);
    // Closed once the update that found it full is done with its list of hot links.
    QLocalSocket* s = V.Socket;
    // Only the socket's address is kept and compared: if the connection has closed in the
    // meantime, nothing is found and nothing happens. The call is dropped if the server object
    // goes first.
    QMetaObject::invokeMethod(
        server_.get(),
        [this, s] {
            for (auto& x : verbindungen_)
                if (x->Socket == s)
                    return schliessen(*x);
        },
        Qt::QueuedConnection);
}

void TDDEServerConv::schliessen(Verbindung& V)
{
    // Kept apart because V is destroyed by the erase below.
    QLocalSocket* s = V.Socket;
    // Comes first, while V still exists, so that neither items nor requests keep a pointer to it.
    Entfernen(&V);
    // Cut before abort(), whose disconnected signal would otherwise lead back into this method.
    QObject::disconnect(s, nullptr, server_.get(), nullptr);
    std::erase_if(verbindungen_, [s](const std::unique_ptr<Verbindung>& x) { return x->Socket == s; });
    s->abort();
    // Deleted later, since this may be running inside one of the socket's own signals.
    s->deleteLater();
}

// Creates the conversation at first use but does not open the socket; that takes a call of
// Lauschen.
TDDEServerConv& DDEServerConv()
{
    if (!gDDEServerConv) {
        gDDEServerConv = new TDDEServerConv;
        ddeListenAnmelden();
    }
    return *gDDEServerConv;
}

bool DDEServerConvDa() { return gDDEServerConv != nullptr; }

void DDEServerConvFreigeben()
{
    delete gDDEServerConv;
    gDDEServerConv = nullptr;
}

// ---- client items ----------------------------------------------------------------------------

TDDEClientItem::~TDDEClientItem()
{
    SetDdeConv(nullptr);
    // A local client item is a receiver in the server conversation itself and has to be taken out
    // there too.
    if (gDDEServerConv)
        gDDEServerConv->Entfernen(this);
}

void TDDEClientItem::SetDdeConv(TDDEClientConv* Conv)
{
    if (conv_ == Conv)
        return;
    // The old conversation is left while the item still carries its name, which is needed to
    // withdraw the hot link.
    if (conv_)
        conv_->abhaengen(this);
    conv_ = Conv;
    if (conv_)
        conv_->anhaengen(this);
}

void TDDEClientItem::SetDdeItem(const QString& Item)
{
    const bool verbunden = conv_ && conv_->verbunden_;
    // Withdrawn before item_ changes, because unadvise reads the old name from it. A change of
    // case alone keeps the hot link.
    if (verbunden && !item_.isEmpty() && !ddeGleich(item_, Item))
        conv_->unadvise(this);
    item_ = Item;
    // Setting the same name again asks again and so brings the present text once more. While there
    // is no link, the request is made up for in verbundenSetzen.
    if (verbunden && !item_.isEmpty())
        conv_->advise(this);
}

void TDDEClientItem::DDENeuerText(const TDDEServerItem& Item) { Empfangen(Item.Text()); }

void TDDEClientItem::Empfangen(const QString& T)
{
    Text = T;
    // Counts arrivals, not changes, so a reader who compares the count also notices a text equal
    // to the last one.
    ++Stand;
}

// ---- client conversation ---------------------------------------------------------------------

struct TDDEClientConv::Pruefung {
    platform::PeerCheck Check;
    bool Bewiesen = false;
};

TDDEClientConv::TDDEClientConv(const QString& Dienst, const QString& Thema)
    : dienst_(Dienst), thema_(Thema), lokal_(ddeGleich(Dienst, DDEDienstName()))
{
    // A local conversation has neither socket nor timer, which is why other methods test both for
    // null. Whether it is local is settled here; a service name set later does not change it.
    if (lokal_)
        return;
    socket_ = std::make_unique<QLocalSocket>();
    frist_ = std::make_unique<QTimer>();
    frist_->setSingleShot(true);
    QObject::connect(frist_.get(), &QTimer::timeout, socket_.get(), [this] {
        if (!verbunden_)
            aufgeben(SprachText("Zeitüberschreitung", "Timed out", "Délai dépassé"));
    });
    // Said at once, so a server full of strangers keeps this connection's place (ddeconv.h).
    QObject::connect(socket_.get(), &QLocalSocket::connected, socket_.get(), [this] {
        if (pruefung_) {
            socket_->write(pruefung_->Check.announceLine() + "\r\n");
            socket_->flush();
        }
    });
    QObject::connect(socket_.get(), &QLocalSocket::readyRead, socket_.get(), [this] { lesen(); });
    QObject::connect(socket_.get(), &QLocalSocket::disconnected, socket_.get(), [this] {
        // Asked before verloren() clears verbunden_, since a link that was made and then lost is
        // no case of missing room.
        const bool keinPlatz = ohnePlatz();
        frist_->stop();
        pruefung_.reset();
        if (verbunden_)
            verloren();
        // The timer belongs to the socket, so a pending retry ends with the conversation.
        if (keinPlatz)
            QTimer::singleShot(kDDENochmalMs, socket_.get(), [this] { nochmal(); });
    });
    QObject::connect(socket_.get(), &QLocalSocket::errorOccurred, socket_.get(), [this](QLocalSocket::LocalSocketError e) {
        if (verbunden_)
            return;
        // Closed by a server full of strangers before the proof went out: connected again
        // (disconnected), not given up.
        if (e == QLocalSocket::PeerClosedError && ohnePlatz())
            return;
        // No program of that name, or it went before the link was made: tried again later.
        frist_->stop();
        pruefung_.reset();
        const bool keiner = e == QLocalSocket::ServerNotFoundError || e == QLocalSocket::ConnectionRefusedError;
        aufgeben(keiner ? SprachText("Kein Programm dieses Namens läuft", "No program of that name is running",
                                     "Aucun programme de ce nom ne tourne")
                        : NetzFehlerGrund(*socket_));
    });
}

TDDEClientConv::~TDDEClientConv()
{
    for (TDDEClientItem* i : items_) {
        // Set directly and not through SetDdeConv, which would erase from items_ while it is being
        // walked.
        i->conv_ = nullptr;
        if (i->LinkOK)
            *i->LinkOK = false;
        if (lokal_ && gDDEServerConv)
            gDDEServerConv->Entfernen(i);
    }
    if (frist_)
        frist_->stop();
    if (socket_) {
        // The handlers are cut off first, so that abort() cannot call into an object that is being
        // destroyed.
        QObject::disconnect(socket_.get(), nullptr, nullptr, nullptr);
        socket_->abort();
    }
}

// Returns true only if the link stands now. With another program it is completed later in lesen,
// so a first call normally returns false and the caller asks again.
bool TDDEClientConv::SetLink()
{
    if (verbunden_)
        return true;
    ++Versuche;
    if (lokal_) {
        if (ddeGleich(thema_, kDDEThema)) {
            verbundenSetzen();
            return true;
        }
        aufgeben(SprachText("Thema unbekannt", "Unknown topic", "Sujet inconnu"));
        return false;
    }
    // An attempt already under way is left alone.
    if (socket_->state() != QLocalSocket::UnconnectedState)
        return false;
    QString warum;
    const QByteArray token = platform::sharedPeerToken(kDDETokenName, false, &warum);
    if (token.isEmpty()) {
        aufgeben(warum);
        return false;
    }
    pruefung_ = std::make_unique<Pruefung>(Pruefung{platform::PeerCheck(platform::PeerCheck::Role::Client, token)});
    puffer_.clear();
    geantwortet_ = false;
    // Fixes the end of the whole attempt; reconnecting within it does not move this point.
    versuchBis_ = platform::tickCount64() + DDEPruefMs;
    frist_->start(DDEPruefMs);
    socket_->connectToServer(DDESocketPfad(dienst_));
    return verbunden_;
}

// A server full of strangers' connections closes a newcomer before its proof went out: the
// attempt connects again while its time lasts, and keeps its place once its announcing line is in.
bool TDDEClientConv::ohnePlatz() const
{
    // geantwortet_ ends the retries: once the server has answered, a close no longer counts as
    // lack of room.
    return !verbunden_ && !geantwortet_ && platform::tickCount64() < versuchBis_;
}

void TDDEClientConv::nochmal()
{
    const uint64_t jetzt = platform::tickCount64();
    // Things may have changed during the short delay: a new attempt may be running, or the time
    // may be up.
    if (!socket_ || socket_->state() != QLocalSocket::UnconnectedState || verbunden_ || jetzt >= versuchBis_)
        return;
    QString warum;
    const QByteArray token = platform::sharedPeerToken(kDDETokenName, false, &warum);
    if (token.isEmpty())
        return aufgeben(warum);
    ++Nachgeholt;
    pruefung_ = std::make_unique<Pruefung>(Pruefung{platform::PeerCheck(platform::PeerCheck::Role::Client, token)});
    puffer_.clear();
    geantwortet_ = false;
    // Gives the retry only what remains: 300 ms into the attempt, the timer gets DDEPruefMs - 300.
    frist_->start(int(versuchBis_ - jetzt));
    socket_->connectToServer(DDESocketPfad(dienst_));
}

void TDDEClientConv::aufgeben(const QString& Warum)
{
    // Renewed at each failure, whereas the message below appears only for the first.
    Fehler = Warum;
    if (!gemeldet_) {
        // Once per conversation, which lives for one run.
        gemeldet_ = true;
        ddeMelden(SprachText("Keine DDE-Verbindung zu \"%1\", Thema \"%2\": %3",
                             "No DDE link to \"%1\", topic \"%2\": %3",
                             "Pas de liaison DDE avec « %1 », sujet « %2 » : %3")
                      .arg(dienst_, thema_, Warum));
    }
    if (socket_ && socket_->state() != QLocalSocket::UnconnectedState) {
        pruefung_.reset();
        frist_->stop();
        // If the link stood, the disconnected handler called from here marks it as lost. The check
        // is gone afterwards, so lesen returns straight after aufgeben.
        socket_->abort();
    }
}

void TDDEClientConv::verbundenSetzen()
{
    // Set before the items are asked for, because senden drops frames while there is no link.
    verbunden_ = true;
    Fehler.clear();
    if (frist_)
        frist_->stop();
    for (TDDEClientItem* i : items_) {
        if (i->LinkOK)
            *i->LinkOK = true;
        // Makes up for names set and items attached before the link stood, and asks again after a
        // lost link.
        if (!i->item_.isEmpty())
            advise(i);
    }
}

void TDDEClientConv::verloren()
{
    // The items stay attached, so the next link asks for them again.
    verbunden_ = false;
    // A close while the circuit links its clients belongs to that set-up, not to a lost partner.
    if (!DDEAufbau)
        for (TDDEClientItem* i : items_)
            if (i->LinkOK)
                *i->LinkOK = false;
}

void TDDEClientConv::Trennen()
{
    if (lokal_ && gDDEServerConv)
        for (TDDEClientItem* i : items_)
            gDDEServerConv->Entfernen(i);
    if (socket_) {
        frist_->stop();
        pruefung_.reset();
        socket_->abort();
    }
    // With a socket, the disconnected handler has normally done this already; a local conversation
    // has no such signal.
    if (verbunden_)
        verloren();
}

void TDDEClientConv::senden(TDDEArt Art, const QString& Name, const QByteArray& Text)
{
    // Without a link the frame is dropped, not kept for later.
    if (!socket_ || !verbunden_)
        return;
    const QByteArray r = DDERahmen(Art, platform::toAnsi(Name), Text);
    if (socket_->bytesToWrite() + r.size() > DDEMaxUngesendet) {
        // The server takes nothing: the link is dropped and made again later.
        ddeUeberlaufMelden(*socket_);
        socket_->abort();
        return;
    }
    socket_->write(r);
}

// True means that a link stood and the text was handed on; it does not tell whether an item of
// that name exists.
bool TDDEClientConv::PokeData(const QString& Item, const QByteArray& Text)
{
    if (!verbunden_)
        return false;
    if (lokal_) {
        // Cut at the first zero byte, as the server does with a poke from a socket: the bytes
        // "12", zero, "7" arrive as "12".
        const qsizetype ende = Text.indexOf('\0');
        DDEServerConv().Poke(Item, platform::fromAnsi(ende < 0 ? Text : Text.left(ende)));
        return true;
    }
    senden(TDDEArt::Poke, Item, Text);
    return true;
}

void TDDEClientConv::anhaengen(TDDEClientItem* I)
{
    items_.push_back(I);
    if (verbunden_ && !I->item_.isEmpty())
        advise(I);
}

void TDDEClientConv::abhaengen(TDDEClientItem* I)
{
    // Done while the item still has its name; unadvise then looks for others in the list that want
    // the same item.
    if (verbunden_ && !I->item_.isEmpty())
        unadvise(I);
    std::erase(items_, I);
}

void TDDEClientConv::advise(TDDEClientItem* I)
{
    if (lokal_)
        DDEServerConv().Advise(I, I->item_);
    else
        senden(TDDEArt::Advise, I->item_);
}

void TDDEClientConv::unadvise(TDDEClientItem* I)
{
    if (lokal_) {
        // Here nothing is created: without a server conversation there is no request to withdraw.
        if (gDDEServerConv)
            gDDEServerConv->Unadvise(I, I->item_);
        return;
    }
    // The other program holds one hot link per item and connection.
    for (TDDEClientItem* x : items_)
        if (x != I && ddeGleich(x->item_, I->item_))
            return;
    // With two client items on MAIN_DDES1_S0, the first to leave sends nothing and the second
    // sends this.
    senden(TDDEArt::Unadvise, I->item_);
}

void TDDEClientConv::lesen()
{
    // The check object is kept for as long as the connection is in use; once it is gone the
    // connection has been given up, and late bytes are thrown away.
    if (!pruefung_)
        return (void)socket_->readAll();
    if (!pruefung_->Bewiesen) {
        const platform::PeerCheck::State st = platform::feedPeerCheck(*socket_, pruefung_->Check, &geantwortet_);
        if (st == platform::PeerCheck::State::Failed)
            return aufgeben(SprachText("Die Gegenstelle hat sich nicht ausgewiesen", "The peer did not prove itself",
                                       "Le correspondant ne s'est pas identifié"));
        if (st == platform::PeerCheck::State::Waiting)
            return;
        pruefung_->Bewiesen = true;
        // Sent as soon as the server has proved itself, since it accepts no other frame first.
        socket_->write(DDERahmen(TDDEArt::Link, platform::toAnsi(thema_)));
    }
    while (socket_->bytesAvailable() > 0) {
        puffer_ += socket_->read(DDEMaxTextBytes);
        for (;;) {
            TDDENachricht n;
            const TDDELesen l = DDERahmenLesen(puffer_, n);
            if (l == TDDELesen::Unvollstaendig)
                break;
            if (l == TDDELesen::Fehler)
                return aufgeben(SprachText("Die Gegenstelle antwortet nicht wie erwartet",
                                           "The peer does not answer as expected",
                                           "Le correspondant ne répond pas comme prévu"));
            // A second link answer, data before the link and frames of other kinds are passed over
            // without closing the connection.
            if (n.Art == TDDEArt::LinkAntwort && !verbunden_) {
                if (n.Text != "1")
                    return aufgeben(SprachText("Thema unbekannt", "Unknown topic", "Sujet inconnu"));
                verbundenSetzen();
            } else if (n.Art == TDDEArt::Daten && verbunden_) {
                const QString item = platform::fromAnsi(n.Name);
                const QString text = platform::fromAnsi(n.Text);
                // Goes to each item of that name, which is why one hot link per name is enough for
                // several client items.
                for (TDDEClientItem* i : items_)
                    if (ddeGleich(i->item_, item))
                        i->Empfangen(text);
            }
        }
    }
}

// Clients of the same service and topic share one conversation, compared without regard to case.
// The list owns it, and the pointer holds until the list is emptied; adding further conversations
// does not move it.
TDDEClientConv* DDEKonversation(const QString& Dienst, const QString& Thema)
{
    if (!gDDEKonversationen) {
        gDDEKonversationen = new std::vector<std::unique_ptr<TDDEClientConv>>;
        ddeListenAnmelden();
    }
    // The circuit empties the list at the end of every run.
    if (!DDEClientKonversationenFreigeben)
        DDEClientKonversationenFreigeben = ddeKonversationenLeeren;
    for (auto& k : *gDDEKonversationen)
        if (ddeGleich(k->Dienst(), Dienst) && ddeGleich(k->Thema(), Thema))
            return k.get();
    gDDEKonversationen->push_back(std::make_unique<TDDEClientConv>(Dienst, Thema));
    return gDDEKonversationen->back().get();
}

size_t DDEKonversationenAnzahl() { return gDDEKonversationen ? gDDEKonversationen->size() : 0; }
