// The DDE server: a peer sends anything at all, once before proving itself and once after proving
// itself and linking. Unproven bytes change nothing. Proven bytes are taken frame by frame until
// the first frame the server must refuse; the item ends with the text of the last poke before it,
// as an independent reading of the frames says; the server never crashes and lets every connection
// go once its peer has gone.

#include "drivers/net/ddeconv.h"
#include "platform/ansicodepage.h"
#include "platform/peercheck.h"
#include "tests/support/comsandbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {

struct DdeFuzzUmgebung {
    QTemporaryDir Ordner; // runtime folder of the token and the socket
    std::unique_ptr<TDDEServerItem> Item;
    QByteArray Token;
};

DdeFuzzUmgebung& ddeFuzzUmgebung()
{
    static DdeFuzzUmgebung* u = [] {
        static int argc = 1;
        static char name[] = "fuzz_ddeconv";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        auto* neu = new DdeFuzzUmgebung;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(neu->Ordner.path()));
        SetDDEDienstName(QStringLiteral("ddefuzz"));
        if (!DDEServerConv().Lauschen())
            std::abort();
        neu->Item = std::make_unique<TDDEServerItem>(QStringLiteral("A"));
        DDEServerConv().Anhaengen(neu->Item.get());
        neu->Token = platform::sharedPeerToken(QStringLiteral("TesselDDE"), false);
        return neu;
    }();
    return *u;
}

// The item's text after the frames, read without the server's reader.
QString ddeFuzzErwartet(const QByteArray& b, const QString& vorher)
{
    QString text = vorher;
    qsizetype i = 0;
    while (b.size() - i >= 4) {
        const uint32_t n = uint8_t(b[i]) | uint32_t(uint8_t(b[i + 1])) << 8 | uint32_t(uint8_t(b[i + 2])) << 16 |
                           uint32_t(uint8_t(b[i + 3])) << 24;
        if (n < 2 || n > uint32_t(DDEMaxNutzlast))
            break;
        if (b.size() - i - 4 < qsizetype(n))
            break;
        const int art = uint8_t(b[i + 4]);
        const uint32_t nl = uint8_t(b[i + 5]);
        if (nl + 2 > n || art < 1 || art > 6 || art == 2 || art == 6)
            break;
        const QByteArray name = b.mid(i + 6, nl);
        QByteArray rest = b.mid(i + 6 + nl, n - 2 - nl);
        if (art == 1 && platform::fromAnsi(name).compare(QLatin1String("DDE"), Qt::CaseInsensitive) != 0)
            break;
        if (art == 5 && platform::fromAnsi(name).compare(QLatin1String("A"), Qt::CaseInsensitive) == 0) {
            if (const qsizetype z = rest.indexOf('\0'); z >= 0)
                rest.truncate(z);
            text = platform::fromAnsi(rest);
        }
        i += 4 + n;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DdeFuzzUmgebung& u = ddeFuzzUmgebung();
    TDDEServerConv& s = DDEServerConv();
    u.Item->SetText(QStringLiteral("0"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString pfad = DDESocketPfad(QStringLiteral("ddefuzz"));

    // Unproven: whatever it sends changes nothing.
    {
        QLocalSocket roh;
        roh.connectToServer(pfad);
        if (roh.waitForConnected(2000)) {
            roh.write(bytes);
            roh.flush();
            serialkit::waitUntil([&] { return roh.state() != QLocalSocket::ConnectedState; }, 20);
        }
        roh.abort();
        if (!serialkit::waitUntil([&] { return s.Verbindungen() == 0; }, 2000) || u.Item->Text() != QStringLiteral("0"))
            std::abort();
    }

    // Proven and linked: frames count until the first one refused.
    QLocalSocket peer;
    peer.connectToServer(pfad);
    if (!peer.waitForConnected(2000))
        std::abort();
    platform::PeerCheck pruefung(platform::PeerCheck::Role::Client, u.Token);
    while (pruefung.state() == platform::PeerCheck::State::Waiting) {
        if (!serialkit::waitUntil([&] { return peer.canReadLine(); }, 2000))
            std::abort();
        const QByteArray antwort = pruefung.take(peer.readLine().trimmed());
        if (!antwort.isEmpty())
            peer.write(antwort + "\r\n");
    }
    if (pruefung.state() != platform::PeerCheck::State::Passed)
        std::abort();
    peer.write(DDERahmen(TDDEArt::Link, "DDE") + bytes);
    peer.flush();
    const QString erwartet = ddeFuzzErwartet(bytes, QStringLiteral("0"));
    // Gone from this side: the server reads what came, then lets the connection go.
    peer.disconnectFromServer();
    if (peer.state() != QLocalSocket::UnconnectedState)
        peer.waitForDisconnected(1000);
    if (!serialkit::waitUntil([&] { return s.Verbindungen() == 0; }, 2000))
        std::abort();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (u.Item->Text() != erwartet)
        std::abort();
    return 0;
}
