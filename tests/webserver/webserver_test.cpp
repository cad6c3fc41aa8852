/*
 * Exercises the web server first as an object inside the test process, then as the built program
 * in a child process, from start to orderly end. The child gets temporary data and runtime folders
 * and is reached from outside: by a TestPanel on the web link, by curl over HTTP and by signals. A
 * panel can join only with the token that the running server leaves in the runtime folder, so the
 * start must be through before the token is read.
 */
#include "webserver/webserver.h"

#include "platform/peercheck.h"
#include "platform/webserverfolder.h"
#include "tests/webserver/testpanel.h"
#include "webserver/weblink.h"
#include "tests/support/prozesssignal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

// Start and end are checked from both sides: the socket answers and the token file can be read
// while the server runs, and neither is left after ShutDown. The last start shows that the same
// process can take up the service again.
TEST(WebServerTest, StartsOncePerUserAndLetsOnlyTokenHoldersIn)
{
    TWebServer server;
    QString error;
    ASSERT_TRUE(server.Start(0, &error)) << error.toStdString();
    EXPECT_EQ(server.Settings, TServerSettings());
    EXPECT_EQ(server.WebRootPath, platform::webServerDataDir() + QStringLiteral("wwwRoot/"));
    EXPECT_TRUE(QDir(server.WebRootPath + QStringLiteral("TempFiles")).exists());

    const QString service = platform::webServerServiceName();
    EXPECT_TRUE(platform::instanceRunning(platform::instanceSocketPath(service)));
    // Port 0 again, so a clash of ports cannot be what refuses the second server; it is the
    // instance already running for this user.
    TWebServer second;
    EXPECT_FALSE(second.Start(0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("läuft bereits"))) << error.toStdString();

    const QByteArray token = platform::readPeerToken(platform::peerTokenPath(service), &error);
    ASSERT_FALSE(token.isEmpty()) << error.toStdString();
    TestPanel p;
    ASSERT_TRUE(p.Connect(server.WebLink()->Port(), token));
    ASSERT_EQ(p.Message(), QByteArray("Name?"));
    QByteArray root;
    EXPECT_EQ(p.AnswerHandshake("Anlage", 0, &root), 1);
    EXPECT_EQ(root, server.WebRootPath.toUtf8());

    server.ShutDown(0);
    EXPECT_EQ(p.Message(), QByteArray("ShutDown!"));
    EXPECT_FALSE(QFile::exists(platform::peerTokenPath(service)));
    EXPECT_FALSE(platform::instanceRunning(platform::instanceSocketPath(service)));
    TWebServer again;
    EXPECT_TRUE(again.Start(0, &error)) << error.toStdString();
}

// The program on free ports, with data and runtime folders of its own; the ports it prints.
struct TRunningProgram {
    // A constructor cannot use ASSERT_*, so a failed start shows only as a port of 0; the tests
    // assert on the ports before they use them. The entries of more come after the two port
    // options.
    explicit TRunningProgram(const QStringList& more = {})
    {
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TESSEL_WEBSERVER_PROGRAM), QStringList{QStringLiteral("--weblink-port"), QStringLiteral("0"),
                                                                            QStringLiteral("--http-port"), QStringLiteral("0")}
                                                                    + more);
        // The closing newline matters as much as the text: output may arrive in pieces, and "web
        // link on port 40" followed later by "123" would otherwise be read as port 40. A program
        // that ends or stays silent for WaitMs breaks the loop.
        while (!said.contains("web link on port") || !said.endsWith('\n'))
            if (!program.waitForReadyRead(TestPanel::WaitMs))
                break;
            else
                said += program.readAllStandardOutput();
        Link = portAfter("web link on port ");
        Http = portAfter("http on port ");
    }

    // Takes the rest of the line behind the text: from "http on port 8080" and a newline it cuts
    // "8080" and returns 8080. A missing text, or one with no number behind it, gives 0, which no
    // listening port has.
    quint16 portAfter(const QByteArray& what) const
    {
        const qsizetype at = said.indexOf(what);
        return at < 0 ? 0 : quint16(said.mid(at + what.size()).split('\n').first().trimmed().toUInt());
    }

    // Declared before program and so destroyed after it: the destructor of QProcess kills a child
    // that still runs, and only then do its folders go.
    QTemporaryDir data, runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess program;
    QByteArray said;
    quint16 Link = 0;
    quint16 Http = 0;
};

// With its window (here on the offscreen platform) as without: SIGTERM and SIGINT end the program
// the way "Beenden" does, the panels told first. The window's close event must not hold it. A
// signal as soon as the ports are out mostly comes while the window is first shown, which serves
// events before the window is there to take the signal: it is taken up all the same.
TEST(WebServerProgramTest, SignalsTellEveryPanelAndEndTheProgram)
{
    struct Case {
        const char* what;
        QStringList arguments;
        int signal;
        // False sends the signal straight after the ports are read, with no panel joined. That
        // case depends on timing, hence its repetitions with a window.
        bool panel;
    } cases[] = {
        {"window, SIGTERM", {QStringLiteral("--window")}, SIGTERM, true},
        {"window, SIGINT", {QStringLiteral("--window")}, SIGINT, true},
        {"no window, SIGTERM", {QStringLiteral("--headless")}, SIGTERM, true},
        {"window, SIGTERM at once", {QStringLiteral("--window")}, SIGTERM, false},
        {"window, SIGTERM at once, again", {QStringLiteral("--window")}, SIGTERM, false},
        {"window, SIGTERM at once, a third time", {QStringLiteral("--window")}, SIGTERM, false},
        {"no window, SIGTERM at once", {QStringLiteral("--headless")}, SIGTERM, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New folders and a new program for every case, so no token or socket of an earlier case
        // can be mistaken for this one's.
        TRunningProgram run(c.arguments);
        QProcess& program = run.program;
        ASSERT_NE(run.Link, 0) << run.said.toStdString() << program.readAllStandardError().toStdString();
        const QString tokenFile = run.runtime.filePath(QStringLiteral("TSWebServer10.token"));
        TestPanel p;
        if (c.panel) {
            EXPECT_EQ(p.Join(run.Link, platform::readPeerToken(tokenFile), "Anlage", 0), 1);
            // The templates beside the program went into the web root.
            EXPECT_TRUE(QFile::exists(run.data.filePath(QStringLiteral("TSWebServer10/wwwRoot/HTML/Welcome.html"))));
        }

        QElapsedTimer clock;
        clock.start();
        signalSenden(program.processId(), c.signal);
        if (c.panel) {
            EXPECT_EQ(p.Message(), QByteArray("ShutDown!"));
        }
        const bool ended = program.waitForFinished(TestPanel::WaitMs);
        if (!ended) {
            program.kill();
            program.waitForFinished(TestPanel::WaitMs);
        }
        ASSERT_TRUE(ended) << "the program holds on after the signal";
        std::printf("[ %s ended %lld ms after the signal ]\n", c.what, static_cast<long long>(clock.elapsed()));
        // A process that dies of the signal's default action counts as CrashExit, so NormalExit
        // with code 0 shows that the program caught the signal and left by itself.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(tokenFile));
        EXPECT_FALSE(platform::instanceRunning(run.runtime.filePath(QStringLiteral("TSWebServer10.socket"))));
    }
}

// The HTTP port is taken: the program says so in a box and waits for it. A signal meanwhile ends
// it all the same, the orderly way, within two seconds.
TEST(WebServerProgramTest, ASignalEndsTheProgramWhileItsStartUpBoxIsOpen)
{
    // Holds a port the system chose until the test is over, so the child given the same number
    // cannot listen on it.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    QTemporaryDir data, runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels); // the port line and the message, in one stream
    program.start(QStringLiteral(TESSEL_WEBSERVER_PROGRAM), {QStringLiteral("--window"), QStringLiteral("--weblink-port"), QStringLiteral("0"),
                                                             QStringLiteral("--http-port"), QString::number(taken.serverPort())});
    QByteArray said;
    while (!said.contains("nicht öffnen") && program.waitForReadyRead(TestPanel::WaitMs))
        said += program.readAllStandardOutput();
    ASSERT_TRUE(said.contains("nicht öffnen")) << said.toStdString();
    QThread::msleep(300); // the box is open by now
    EXPECT_EQ(program.state(), QProcess::Running) << "the box holds the program";
    QElapsedTimer clock;
    clock.start();
    signalSenden(program.processId(), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(TestPanel::WaitMs));
    std::printf("[ ended %lld ms after the signal ]\n", static_cast<long long>(clock.elapsed()));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(runtime.filePath(QStringLiteral("TSWebServer10.token"))));
}

// The real program with curl as the browser: page, refused path, second start, and the panels'
// files gone after the end.
TEST(WebServerProgramTest, ServesPanelsToCurlAndClearsTheirFilesAtTheEnd)
{
    TRunningProgram run;
    QProcess& program = run.program;
    const QProcessEnvironment& env = run.env;
    QTemporaryDir& data = run.data;
    QTemporaryDir& runtime = run.runtime;
    const quint16 link = run.Link;
    const quint16 http = run.Http;
    ASSERT_NE(link, 0) << run.said.toStdString();
    ASSERT_NE(http, 0) << run.said.toStdString();

    // Returns curl while it still runs, because this same thread must play the panel that answers
    // the page. --path-as-is stops curl from folding "/../" away before sending, and -w puts a
    // newline and the status behind the body, so a file holding "jpeg" gives "jpeg", a newline and
    // "200".
    auto curl = [&](const QString& path, QStringList extra = {}) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral("curl"), extra << QStringLiteral("-s") << QStringLiteral("--path-as-is")
                                             << QStringLiteral("-w") << QStringLiteral("\n%{http_code}")
                                             << QStringLiteral("http://127.0.0.1:%1%2").arg(http).arg(path));
        return p;
    };
    auto result = [](QProcess& p) {
        p.waitForFinished(TestPanel::WaitMs);
        return p.readAllStandardOutput();
    };

    TestPanel p;
    ASSERT_EQ(p.Join(link, platform::readPeerToken(runtime.filePath(QStringLiteral("TSWebServer10.token"))), "Anlage", 1), 1);
    auto front = curl(QStringLiteral("/Front?ClientNo=1&FplNo=0"));
    // Stands between curl's start and the wait for its result: waiting first would block until the
    // timeout, as the page comes from this panel.
    ASSERT_TRUE(p.ServePage(0, "", {"<P>Pumpe an</P>"}));
    EXPECT_EQ(result(*front), "<P>Pumpe an</P>\n200");
    auto outside = curl(QStringLiteral("/../../etc/passwd"));
    EXPECT_TRUE(result(*outside).endsWith("</html>\n404"));

    // The same environment means the same runtime folder, where the first program is found; HTTP
    // port 0 keeps a taken HTTP port from being the reason.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(TESSEL_WEBSERVER_PROGRAM), {QStringLiteral("--http-port"), QStringLiteral("0")});
    ASSERT_TRUE(second.waitForFinished(TestPanel::WaitMs));
    // In the program's language: German, as no SPRACHE.INI lies beside the built program.
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardError()), QStringLiteral("Der Server läuft bereits.\n"));

    const QString temp = data.filePath(QStringLiteral("TSWebServer10/wwwRoot/TempFiles/"));
    QFile thumbnail(temp + QStringLiteral("1.JPG"));
    ASSERT_TRUE(thumbnail.open(QIODevice::WriteOnly));
    thumbnail.write("jpeg");
    thumbnail.close();
    // Lies outside the web root and is reached from TempFiles only by a link: the clearing at the
    // end must not remove the file a link points to.
    QFile kept(data.filePath(QStringLiteral("kept.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    QFile::link(kept.fileName(), temp + QStringLiteral("link.JPG"));
    // Asked for in lower case although the names on disk are TempFiles and 1.JPG; the server finds
    // the file all the same.
    auto file = curl(QStringLiteral("/tempfiles/1.jpg"));
    EXPECT_EQ(result(*file), "jpeg\n200");

    program.terminate();
    EXPECT_EQ(p.Message(), QByteArray("ShutDown!"));
    ASSERT_TRUE(program.waitForFinished(TestPanel::WaitMs));
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("1.JPG")));
    EXPECT_TRUE(QFile::exists(kept.fileName()));
}

} // namespace
