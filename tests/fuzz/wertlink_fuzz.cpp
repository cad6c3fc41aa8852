// The value link's server: a peer sends anything at all, once before proving itself and once
// after. Nothing but whole blocks of a proven peer changes a value or the requested channel, and
// the server never crashes or holds more than it bounds.

#include "base/typedstream.h"
#include "drivers/net/tsserver.h"
#include "platform/peercheck.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {

struct WertLinkFuzzUmgebung {
    QTemporaryDir Ordner; // runtime folder of the token
    std::unique_ptr<TTSServer> Server;
    QByteArray Token;
};

WertLinkFuzzUmgebung& wertLinkFuzzUmgebung()
{
    static WertLinkFuzzUmgebung* u = [] {
        static int argc = 1;
        static char name[] = "fuzz_wertlink";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        auto* neu = new WertLinkFuzzUmgebung;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(neu->Ordner.path()));
        for (uint16_t port = 41000; port < 41100 && !neu->Server; ++port) {
            neu->Server = std::make_unique<TTSServer>(port, QString());
            if (!neu->Server->SetActive(true))
                neu->Server.reset();
        }
        neu->Token = WertLinkBeweis(QString(), false);
        return neu;
    }();
    return *u;
}

bool wertLinkFuzzWarten(const std::function<bool()>& Bedingung, int ms)
{
    QDeadlineTimer frist(ms);
    while (!Bedingung()) {
        if (frist.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WertLinkFuzzUmgebung& u = wertLinkFuzzUmgebung();
    if (!u.Server)
        return 0;
    TTSServer& s = *u.Server;
    s.ReceivedData.fill(0.0);
    for (int k = 0; k < 256; ++k)
        s.AnfrageErledigt(uint8_t(k));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Unproven: whatever it sends changes nothing.
    {
        QTcpSocket roh;
        roh.connectToHost(QHostAddress::LocalHost, s.Port());
        if (wertLinkFuzzWarten([&] { return roh.state() == QAbstractSocket::ConnectedState; }, 2000)) {
            roh.write(bytes);
            roh.flush();
            wertLinkFuzzWarten([&] { return roh.state() != QAbstractSocket::ConnectedState; }, 50);
        }
        for (double v : s.ReceivedData)
            if (v != 0.0)
                std::abort();
        if (s.RequestedChannel != -1)
            std::abort();
    }

    // Proven: whole blocks count, a rest waits.
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, s.Port());
    platform::PeerCheck pruefung(platform::PeerCheck::Role::Client, u.Token);
    while (pruefung.state() == platform::PeerCheck::State::Waiting) {
        if (!wertLinkFuzzWarten([&] { return peer.canReadLine(); }, 2000))
            return 0;
        const QByteArray antwort = pruefung.take(peer.readLine().trimmed());
        if (!antwort.isEmpty())
            peer.write(antwort + "\r\n");
    }
    peer.write(bytes);
    peer.flush();
    const size_t bloecke = size / CommBlkBytes;
    if (bloecke > 0) {
        const uint8_t* letzter = data + (bloecke - 1) * CommBlkBytes;
        // The last whole block has been taken once its effect shows (or it had none).
        wertLinkFuzzWarten([&] {
            if (letzter[10] == cValue)
                return s.ReceivedData[letzter[11]] != 0.0 || BytesToExtended(letzter) == 0;
            if (letzter[10] == cChannelRequest)
                return s.RequestedChannel == letzter[11];
            return true;
        }, 100);
    }
    if (s.RequestedChannel < -1 || s.RequestedChannel > 255)
        std::abort();
    return 0;
}
