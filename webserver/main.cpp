// TSWebServer10: the web link and the HTTP server in their window and tray icon, or without a
// window ("--headless", or no display; "--window" shows it also on the offscreen platform). SIGTERM,
// SIGINT and the end of the desktop session end it the way "Beenden" does, without the password:
// every panel is told, the panels' files go, the process ends. "--weblink-port 0" takes any free
// port; the ports are printed on standard output.

#include "webserver/webserver.h"

#include "platform/peercheck.h"
#include "platform/signalende.h"
#include "platform/webserverfolder.h"
#include "base/translate.h"
#include "webserver/httpinterface.h"
#include "webserver/ui/infodlg.h"
#include "webserver/ui/tswebserverform.h"
#include "webserver/weblink.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QHostAddress>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Decided before the application object exists, since that decides whether widgets are possible.
bool wantsHeadless(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            return true;
        if (std::strcmp(argv[i], "--window") == 0)
            return false;
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform == "offscreen" || platform == "minimal")
        return true;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// A failure on standard error, and in a message box when there is a window.
void report(bool headless, const QString& text)
{
    std::fprintf(stderr, "TSWebServer10: %s\n", qPrintable(text));
    if (!headless)
        QMessageBox::critical(nullptr, QStringLiteral("TSWebServer"), text);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's own event loop, not GLib's, on every thread of the server: it turns a socket's event
    // into a call with less work, and the server's threads do little else. Set before any thread
    // or the application object exists, as both read it when they are made.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    const bool headless = wantsHeadless(argc, argv);
    const std::unique_ptr<QCoreApplication> application(headless ? new QCoreApplication(argc, argv)
                                                                 : new QApplication(argc, argv));
    QCoreApplication& app = *application;
    app.setApplicationName(QStringLiteral("TSWebServer10"));

    QCommandLineParser options;
    options.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("weblink-port"), QStringLiteral("Port der Web-Verbindung (0: frei)"),
                                        QStringLiteral("port"), QString::number(TWebServer::DefaultWebLinkPort));
    options.addOption(portOption);
    const QCommandLineOption httpOption(QStringLiteral("http-port"), QStringLiteral("HTTP-Port (sonst aus den Einstellungen; 0: frei)"),
                                        QStringLiteral("port"));
    options.addOption(httpOption);
    const QCommandLineOption connectionsOption(QStringLiteral("connections"),
                                               QStringLiteral("Verbindungen der Browser insgesamt (jede Adresse teilt sie gleich mit den anderen)"),
                                               QStringLiteral("n"), QStringLiteral("256"));
    options.addOption(connectionsOption);
    options.addOption(QCommandLineOption(QStringLiteral("headless"), QStringLiteral("Ohne Fenster laufen")));
    options.addOption(QCommandLineOption(QStringLiteral("window"), QStringLiteral("Mit Fenster laufen, auch ohne Bildschirm")));
    options.process(app);
    bool ok = false;
    const uint port = options.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "TSWebServer10: kein gültiger Port: %s\n", qPrintable(options.value(portOption)));
        return 2;
    }

    // The signal path comes before anything can show a box. What a signal does depends on how far
    // the start has come, so its one receiver calls `onStop`, which each phase sets. TSignalEnde
    // says a signal once: a phase that comes after one was taken looks at Angefordert() (the
    // window's first showing serves events, so a signal may be taken before the window exists).
    // Until the server runs, a signal ends every event loop (a box's too) and the program then
    // ends the orderly way.
    platform::TSignalEnde stop;
    std::function<void()> onStop = [] { QCoreApplication::exit(0); };
    QObject::connect(&stop, &platform::TSignalEnde::Ende, &app, [&onStop] { onStop(); });
    const auto whenSignalled = [&](std::function<void()> then) {
        onStop = std::move(then);
        if (stop.Angefordert())
            QMetaObject::invokeMethod(&app, [&onStop] { onStop(); }, Qt::QueuedConnection);
    };

    // The language first: every message from here on is in it.
    const int language = ReadLanguageIndex();
    SprachIndex = uint8_t(language);
    if (!headless)
        QtTexteLaden(SprachIndex); // the boxes' buttons
    if (platform::instanceRunning(platform::instanceSocketPath(platform::webServerServiceName()))) {
        std::fprintf(stderr, "%s\n", qPrintable(ServerAlreadyRunningText()));
        if (!headless)
            QMessageBox::information(nullptr, QStringLiteral("TSWebServer"), ServerAlreadyRunningText());
        return 0;
    }
    TWebServer server;
    QString error;
    if (!server.Start(quint16(port), &error)) {
        report(headless, error);
        return stop.Angefordert() ? 0 : 1;
    }
    uint httpPort = uint(server.Settings.HTTPPort);
    if (options.isSet(httpOption))
        httpPort = options.value(httpOption).toUInt(&ok);
    if (!ok || httpPort > 65535) {
        std::fprintf(stderr, "TSWebServer10: kein gültiger Port: %s\n", qPrintable(options.value(httpOption)));
        return 2;
    }
    const int connections = options.value(connectionsOption).toInt(&ok);
    if (!ok || connections < 1 || connections > TWebServer::MaxHttpConnections) {
        std::fprintf(stderr, "TSWebServer10: keine gültige Zahl von Verbindungen (1 bis %d): %s\n", TWebServer::MaxHttpConnections,
                     qPrintable(options.value(connectionsOption)));
        return 2;
    }
    server.HttpConnections = connections;
    // Browsers on other machines are what the server is for: it listens on every address.
    const bool serving = server.StartHttp(QHostAddress::Any, quint16(httpPort), &error);
    if (serving)
        server.Pages()->SetLanguage(language);
    std::printf("TSWebServer10: http on port %u\n", unsigned(server.HttpPort()));
    std::printf("TSWebServer10: web link on port %u\n", unsigned(server.WebLink()->Port()));
    std::fflush(stdout);
    if (!serving) {
        report(headless, error);
        // With a window the settings still open, so another port can be chosen for the next start.
        if (headless && !stop.Angefordert())
            return 1;
    }
    if (stop.Angefordert()) {
        server.ShutDown();
        return 0;
    }
    // A signal from here on waits for the phase below to take it up.
    onStop = [] {};

    if (!headless) {
        auto* splash = new TInfoDlg(GetProgramFolder(), true);
        splash->setAttribute(Qt::WA_DeleteOnClose);
        splash->show();
        QTimer::singleShot(1200, splash, &QWidget::close);

        TTSWebServerForm form(server, language);
        form.ShowAtStart();
        if (serving && server.Settings.BrowseOnStart)
            form.Browse();
        // The session ends, or a signal asks: no password, just the orderly end.
        QObject::connect(qApp, &QGuiApplication::commitDataRequest, &form, &TTSWebServerForm::SessionEnds);
        whenSignalled([&form] { form.SessionEnds(); });
        return app.exec();
    }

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

    whenSignalled([&] {
        server.ShutDown();
        app.quit();
    });
    return app.exec();
}
