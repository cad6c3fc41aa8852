#pragma once
// The web server program without its window: settings, data folder, the single-instance socket,
// the peer token and the web link. Tests run it whole on a free port.

#include "webserver/settings.h"

#include <QString>
#include <memory>

class QHostAddress;
class QLocalServer;
class THttpInterface;
class THttpServer;
class TWebLinkServer;

// The folder of the running program file, with a trailing '/'.
QString GetProgramFolder();
// The server's data folder, prepared (folders made, templates copied where missing).
QString GetDataFolder();

// "Server already running." in the program's language (SprachIndex).
QString ServerAlreadyRunningText();

// Deletes the plain files directly in `folder`; folders, hidden files and symbolic links stay (a
// link is never followed).
void ClearTempFiles(const QString& folder);

// Its messages are in the program's language (SprachIndex).
class TWebServer {
public:
    static constexpr quint16 DefaultWebLinkPort = 31234;

    TWebServer();
    ~TWebServer();

    // Fails when another server of this user runs, or the web link cannot listen.
    bool Start(quint16 webLinkPort = DefaultWebLinkPort, QString* error = nullptr);
    // The browsers' side on `port` of `address`; the message names the port and the reason.
    bool StartHttp(const QHostAddress& address, quint16 port, QString* error = nullptr);
    quint16 HttpPort() const;
    THttpInterface* Pages() const { return pages_.get(); }
    // "ShutDown!" to every panel, then graceMs for them to let go, then everything stops and the
    // panels' files in "TempFiles" are deleted.
    void ShutDown(int graceMs = 1000);

    TServerSettings Settings;
    // The browsers' connections in all (StartHttp): every address's share grows with it.
    int HttpConnections = 256;
    static constexpr int MaxHttpConnections = 16384;
    QString WebRootPath; // absolute, '/' separators, ending in '/'
    TWebLinkServer* WebLink() const { return webLink_.get(); }

private:
    std::unique_ptr<QLocalServer> instance_;
    std::unique_ptr<TWebLinkServer> webLink_;
    std::unique_ptr<THttpInterface> pages_;
    std::unique_ptr<THttpServer> http_; // declared last: stops first, before the pages it calls
    QString tokenPath_;
};
