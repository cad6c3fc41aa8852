// TSWebServer10 without its window: runs the web link until SIGTERM or SIGINT, then tells every
// panel it closes. "--weblink-port 0" takes any free port; the port is printed on standard output.

#include "webserver/webserver.h"

#include "platform/peercheck.h"
#include "platform/webserverfolder.h"
#include "webserver/httpinterface.h"
#include "webserver/weblink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

int gSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &b, 1); // all a handler may do
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("TSWebServer10"));

    QCommandLineParser options;
    options.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("weblink-port"), QStringLiteral("Port der Web-Verbindung (0: frei)"),
                                        QStringLiteral("port"), QString::number(TWebServer::DefaultWebLinkPort));
    options.addOption(portOption);
    const QCommandLineOption httpOption(QStringLiteral("http-port"), QStringLiteral("HTTP-Port (sonst aus den Einstellungen; 0: frei)"),
                                        QStringLiteral("port"));
    options.addOption(httpOption);
    options.process(app);
    bool ok = false;
    const uint port = options.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "TSWebServer10: kein gültiger Port: %s\n", qPrintable(options.value(portOption)));
        return 2;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return 1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    if (platform::instanceRunning(platform::instanceSocketPath(platform::webServerServiceName()))) {
        std::fprintf(stderr, "Server already running.\n");
        return 0;
    }
    TWebServer server;
    QString error;
    if (!server.Start(quint16(port), &error)) {
        std::fprintf(stderr, "TSWebServer10: %s\n", qPrintable(error));
        return 1;
    }
    uint httpPort = uint(server.Settings.HTTPPort);
    if (options.isSet(httpOption))
        httpPort = options.value(httpOption).toUInt(&ok);
    if (!ok || httpPort > 65535) {
        std::fprintf(stderr, "TSWebServer10: kein gültiger Port: %s\n", qPrintable(options.value(httpOption)));
        return 2;
    }
    // Browsers on other machines are what the server is for: it listens on every address.
    if (!server.StartHttp(QHostAddress::Any, quint16(httpPort), &error)) {
        std::fprintf(stderr, "TSWebServer10: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("TSWebServer10: http on port %u\n", unsigned(server.HttpPort()));
    std::printf("TSWebServer10: web link on port %u\n", unsigned(server.WebLink()->Port()));
    std::fflush(stdout);

    // The browsers seen lately; one goes every 15 s. Without a window they are shown on the
    // standard output as they change.
    TRecentClients recent;
    QObject::connect(server.Pages(), &THttpInterface::BrowserSeen, &app, [&recent](const QString& address) {
        const QStringList before = recent.Entries();
        recent.Add(address);
        if (recent.Entries() != before) {
            std::printf("TSWebServer10: recent %s\n", qPrintable(recent.Entries().join(QLatin1Char(' '))));
            std::fflush(stdout);
        }
    });
    QTimer expiry;
    QObject::connect(&expiry, &QTimer::timeout, &app, [&recent] { recent.RemoveOldest(); });
    expiry.start(TRecentClients::ExpiryMs);

    QSocketNotifier stop(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
        stop.setEnabled(false);
        server.ShutDown();
        app.quit();
    });
    return app.exec();
}
