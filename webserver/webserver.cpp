/*
 * Starts and stops the server process around three layers: the local socket that marks a running
 * instance, the web link to the panels, and the browsers' HTTP side. Start must succeed before
 * StartHttp, because the page handler works on the web link and on the settings and paths loaded
 * there. A browser's request goes from the HTTP server to the page handler, which holds a
 * reference to the web link. Teardown therefore runs the other way round, each user going before
 * what it uses.
 */
#include "webserver/webserver.h"

#include "base/netz/netzfehler.h"
#include "base/translate.h"
#include "platform/peercheck.h"
#include "platform/webserverfolder.h"
#include "platform/winpath.h"
#include "webserver/httpinterface.h"
#include "webserver/httpserver.h"
#include "webserver/weblink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>

QString GetProgramFolder() { return platform::programDir(); }

QString ServerAlreadyRunningText()
{
    return SprachText("Der Server läuft bereits.", "Server already running.", "Le serveur fonctionne déjà.");
}

QString GetDataFolder() { return platform::prepareWebServerDataDir(GetProgramFolder()); }

TWebServer::TWebServer() = default;

TWebServer::~TWebServer()
{
    if (pages_)
        pages_->Stop();
    http_.reset();
    pages_.reset();
    webLink_.reset();
    instance_.reset();
    if (!tokenPath_.isEmpty())
        QFile::remove(tokenPath_);
}

bool TWebServer::Start(quint16 webLinkPort, QString* error)
{
    auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        // The token file's path is kept here, so after a late failure the destructor still deletes
        // the file.
        webLink_.reset();
        instance_.reset();
        return false;
    };
    const QString service = platform::webServerServiceName();
    // The main program asks this socket whether a server runs (instead of looking for a window).
    const QString socketPath = platform::instanceSocketPath(service);
    // Must come before removeServer, which would otherwise take the socket away from a server
    // still running.
    if (platform::instanceRunning(socketPath))
        return failed(ServerAlreadyRunningText());
    QLocalServer::removeServer(socketPath); // left behind by a server that did not end cleanly
    instance_ = std::make_unique<QLocalServer>();
    instance_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!instance_->listen(socketPath))
        return failed(SprachText("Der lokale Anschluss \"%1\" kann nicht geöffnet werden: %2",
                                 "The local socket \"%1\" cannot be opened: %2", "Le connecteur local « %1 » ne peut pas être ouvert : %2")
                          .arg(socketPath, NetzFehlerGrund(*instance_)));
    // Being able to connect is the whole answer, so each caller is disconnected at once and no
    // data is exchanged.
    QObject::connect(instance_.get(), &QLocalServer::newConnection, instance_.get(), [s = instance_.get()] {
        while (QLocalSocket* asked = s->nextPendingConnection())
            asked->disconnectFromServer();
    });

    const QString data = GetDataFolder();
    Settings = LoadSettings(data);
    // Joined without a separator, so this relies on the data folder ending in '/'.
    WebRootPath = data + QStringLiteral("wwwRoot/");

    QString why;
    tokenPath_ = platform::peerTokenPath(service);
    const QByteArray token = platform::createPeerToken(tokenPath_, &why);
    if (token.isEmpty()) {
        // With no token created, an empty path keeps the destructor from removing anything.
        tokenPath_.clear();
        return failed(why);
    }
    webLink_ = std::make_unique<TWebLinkServer>(WebRootPath, token);
    if (!webLink_->Listen(webLinkPort, &why))
        return failed(SprachText("Die Web-Verbindung kann auf Port %1 nicht lauschen: %2",
                                 "The web link cannot listen on port %1: %2", "La liaison web ne peut pas écouter sur le port %1 : %2")
                          .arg(webLinkPort)
                          .arg(why));
    return true;
}

void TWebServer::ShutDown(int graceMs)
{
    // Makes a second call, or one after a failed Start, do nothing.
    if (!webLink_)
        return;
    webLink_->ShutDown(graceMs);
    // Comes on top of the wait for writing: with graceMs 1000 the caller can be blocked for about
    // two seconds.
    QThread::msleep(static_cast<unsigned long>(graceMs));
    if (pages_)
        pages_->Stop();
    http_.reset();
    pages_.reset();
    webLink_.reset();
    ClearTempFiles(WebRootPath + QStringLiteral("TempFiles"));
    // Held until the pictures are deleted, so a server started meanwhile is still refused.
    instance_.reset();
    if (!tokenPath_.isEmpty())
        QFile::remove(tokenPath_);
    tokenPath_.clear();
}

void ClearTempFiles(const QString& folder)
{
    // QDir takes an empty path as the current directory, whose files would then be deleted.
    if (folder.isEmpty())
        return;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& f : files)
        if (!f.isSymLink())
            QFile::remove(f.absoluteFilePath());
}

bool TWebServer::StartHttp(const QHostAddress& address, quint16 port, QString* error)
{
    if (!webLink_)
        return false;
    if (pages_)
        pages_->Stop();
    // The old server's handler keeps a raw pointer to the old pages, so it goes before they are
    // replaced.
    http_.reset();
    pages_ = std::make_unique<THttpInterface>(*webLink_, WebRootPath, Settings);
    THttpLimits limits;
    // Out-of-range settings are pulled in: 0 becomes 1, 20000 becomes 16384.
    limits.MaxConnections = std::clamp(HttpConnections, 1, MaxHttpConnections);
    http_ = std::make_unique<THttpServer>([p = pages_.get()](std::shared_ptr<THttpExchange> x) {
        p->HTTPServerCommandGet(std::move(x));
    }, limits);
    QString why;
    if (!http_->Listen(address, port, &why)) {
        http_.reset();
        if (error)
            *error = SprachText("Der HTTP-Server kann Port %1 nicht öffnen: %2", "The HTTP server cannot open port %1: %2",
                                "Le serveur HTTP ne peut pas ouvrir le port %1 : %2")
                         .arg(port)
                         .arg(why);
        return false;
    }
    return true;
}

quint16 TWebServer::HttpPort() const { return http_ ? http_->Port() : 0; }
