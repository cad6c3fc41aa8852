// The value link's server: a peer sends anything at all, once before proving itself and once
// after. Nothing but whole blocks of a proven peer changes a value or the requested channel; those
// blocks all count, in order (the last value of each channel, the last channel asked for); and
// the server never crashes or holds more than it bounds. Each input meets a fresh server.

#include "base/typedstream.h"
#include "drivers/net/tsserver.h"
#include "platform/peercheck.h"
#include "tests/support/comsandbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <cstring>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WertLinkFuzzUmgebung& u = wertLinkFuzzUmgebung();
    if (!u.Server)
        return 0;
    TTSServer& s = *u.Server;
    // Every input meets a server as it is after a start: no connection of an earlier input is
    // left to deliver its bytes now, no value and no request is left over.
    s.SetActive(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    if (!s.SetActive(true))
        std::abort();
    s.ReceivedData.fill(0.0);
    for (int k = 0; k < 256; ++k)
        s.AnfrageErledigt(uint8_t(k));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Unproven: whatever it sends changes nothing.
    {
        QTcpSocket roh;
        roh.connectToHost(QHostAddress::LocalHost, s.Port());
        if (serialkit::waitUntil([&] { return roh.state() == QAbstractSocket::ConnectedState; }, 2000)) {
            roh.write(bytes);
            roh.flush();
            serialkit::waitUntil([&] { return roh.state() != QAbstractSocket::ConnectedState; }, 50);
        }
        for (double v : s.ReceivedData)
            if (v != 0.0)
                std::abort();
        if (s.RequestedChannel != -1)
            std::abort();
    }

    // Proven: every whole block counts, in order; a rest waits.
    std::array<double, 256> werte{};
    int32_t angefragt = -1;
    for (size_t b = 0; b + CommBlkBytes <= size; b += CommBlkBytes) {
        const TCommBlk blk = CommBlkDekodieren(data + b);
        if (blk.Command == cValue)
            werte[blk.ChannelNo] = double(blk.Value);
        else if (blk.Command == cChannelRequest)
            angefragt = blk.ChannelNo;
    }
    const auto gleich = [&] {
        for (size_t k = 0; k < werte.size(); ++k)
            if (std::memcmp(&werte[k], &s.ReceivedData[k], sizeof(double)) != 0)
                return false;
        return s.RequestedChannel == angefragt;
    };
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, s.Port());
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
    peer.write(bytes);
    peer.flush();
    // Client and server share this thread: the blocks are taken within a few turns of the loop.
    if (!serialkit::waitUntil(gleich, 900))
        std::abort();
    return 0;
}
