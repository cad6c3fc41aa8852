// The front panel's web link reader: a server that passed the peer check sends anything at all.
// The panel answers what it understands, ignores the rest and hangs up on overlong lines; it
// never crashes and never reads past what it bounds.

#include "base/translate.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/frontplatte.h"
#include "panel/weblink.h"
#include "platform/peercheck.h"
#include "platform/webserverfolder.h"

#include "fuzzanwendung.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

struct WebLinkFuzzUmgebung {
    QTemporaryDir Ordner; // data and runtime folders
    QTcpServer Server;
    QByteArray Token;
    TFrontplatte* Fenster = nullptr;
};

WebLinkFuzzUmgebung& webLinkFuzzUmgebung()
{
    static WebLinkFuzzUmgebung* u = [] {
        FuzzAnwendung<QApplication>("fuzz_weblink");
        auto* neu = new WebLinkFuzzUmgebung;
        qputenv("XDG_DATA_HOME", neu->Ordner.filePath(QStringLiteral("daten")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", neu->Ordner.path().toLocal8Bit());
        InitTranslations();
        RegisterDesignKlasse();
        neu->Token = platform::createPeerToken(platform::peerTokenPath(platform::webServerServiceName()));
        neu->Server.listen(QHostAddress::LocalHost, 0);
        neu->Fenster = new TFrontplatte;
        neu->Fenster->setWindowTitle(QStringLiteral("Fuzz"));
        neu->Fenster->WebLink().Port = neu->Server.serverPort();
        return neu;
    }();
    return *u;
}

bool webLinkFuzzWarten(const std::function<bool()>& Bedingung, int ms)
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
    WebLinkFuzzUmgebung& u = webLinkFuzzUmgebung();
    u.Fenster->SetWebPublishMode(2);
    if (!webLinkFuzzWarten([&] { return u.Server.hasPendingConnections(); }, 2000))
        return 0;
    QTcpSocket* panel = u.Server.nextPendingConnection();
    platform::PeerCheck pruefung(platform::PeerCheck::Role::Server, u.Token);
    panel->write(pruefung.firstLine() + "\r\n");
    // The panel's announcing line leaves the check waiting; its proof follows.
    QByteArray antwort;
    while (antwort.isEmpty() && pruefung.state() == platform::PeerCheck::State::Waiting &&
           webLinkFuzzWarten([&] { return panel->canReadLine(); }, 2000))
        antwort = pruefung.take(panel->readLine().trimmed());
    if (!antwort.isEmpty()) {
        panel->write(antwort + "\r\n");
        panel->write(reinterpret_cast<const char*>(data), qsizetype(size));
        panel->flush();
        // Until the panel has taken everything in and answered, or hung up.
        webLinkFuzzWarten([&] { return panel->state() != QAbstractSocket::ConnectedState; }, 50);
        panel->readAll();
    }
    u.Fenster->SetWebPublishMode(0);
    delete panel;
    return 0;
}
