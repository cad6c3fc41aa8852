#include "webserver/httpinterface.h"

#include "tests/webserver/testpanel.h"
#include "webserver/httpserver.h"
#include "webserver/weblink.h"

#include "tests/fuzz/korpus_testhelper.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <future>

namespace {

struct TReply {
    int Status = 0;
    QByteArray Head;
    QByteArray Body;
};

// A browser of the test's own: one request, the whole answer.
TReply get(quint16 port, const QByteArray& target, const QByteArray& headers = {})
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(TestPanel::WaitMs))
        return {};
    s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nConnection: close\r\n"
            + headers + "\r\n");
    QByteArray all;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(TestPanel::WaitMs))
        all += s.readAll();
    all += s.readAll();
    TReply r;
    const qsizetype end = all.indexOf("\r\n\r\n");
    r.Head = all.left(end);
    r.Body = end < 0 ? QByteArray() : all.mid(end + 4);
    r.Status = all.mid(9, 3).toInt();
    return r;
}

class HttpInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.path() + QStringLiteral("/");
        QDir(root).mkpath(QStringLiteral("HTML"));
        QDir(root).mkpath(QStringLiteral("TempFiles"));
        write(QStringLiteral("HTML/Error.html"), "<P>Fehler</P>\n");
        write(QStringLiteral("HTML/Welcome.html"), "<H1>Willkommen</H1>\n<P>Panels:</P>\n");
        write(QStringLiteral("TempFiles/1.JPG"), "jpeg-bytes");
        write(QStringLiteral("favicon.ico"), "icon"); // else a browser's icon request gets the home page
        link = std::make_unique<TWebLinkServer>(root, token);
        ASSERT_TRUE(link->Listen(0));
        settings.ServerName = QStringLiteral("Halle \"3\" <Ost>");
        pages = std::make_unique<THttpInterface>(*link, root, settings);
        pages->FileChecks = 3;
        http = std::make_unique<THttpServer>([this](std::shared_ptr<THttpExchange> x) { pages->HTTPServerCommandGet(x); }, limits);
        ASSERT_TRUE(http->Listen(QHostAddress::LocalHost, 0));
    }

    void TearDown() override
    {
        http.reset();
        pages.reset();
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        if (name.endsWith(QLatin1String(".html")))
            FuzzKorpusAblegen("webvorlage", bytes);
        QFile f(root + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Joins a panel of the given number.
    void join(TestPanel& p, const QByteArray& name, int number)
    {
        ASSERT_EQ(p.Join(link->Port(), token, name, number), number);
    }

    std::future<TReply> fetch(const QByteArray& target, const QByteArray& headers = {})
    {
        return std::async(std::launch::async, [this, target, headers] { return get(http->Port(), target, headers); });
    }

    QTemporaryDir dir;
    QString root;
    QByteArray token = QByteArray(32, 't');
    TServerSettings settings;
    THttpLimits limits;
    std::unique_ptr<TWebLinkServer> link;
    std::unique_ptr<THttpInterface> pages;
    std::unique_ptr<THttpServer> http;
};

TEST_F(HttpInterfaceTest, FrontFindsParameterNamesWithoutCase)
{
    TestPanel p;
    join(p, "Anlage", 1);
    auto reply = fetch("/Front?ClientNo=1&FplNo=2");
    ASSERT_TRUE(p.ServePage(2, "", {"<P>Tab 2</P>", "<B>x</B>"}));
    const TReply r = reply.get();
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "<P>Tab 2</P><B>x</B>");
    EXPECT_TRUE(r.Head.contains("charset=utf-8"));
}

TEST_F(HttpInterfaceTest, DetailsRelaysTheActionAndAnswersWithContentOrRedirect)
{
    TestPanel p;
    join(p, "Anlage", 3);
    auto details = fetch("/Details?ClientNo=3&FPLNo=0&Control=LED1&Action=1");
    EXPECT_EQ(p.Message(), QByteArray("Action!"));
    EXPECT_EQ(p.Line(), QByteArray("LED1"));
    EXPECT_EQ(p.Line(), QByteArray("1"));
    ASSERT_TRUE(p.ServePage(0, "LED1", {"<P>LED1 an</P>"}));
    const TReply one = details.get();
    EXPECT_EQ(one.Status, 200);
    EXPECT_EQ(one.Body, "<P>LED1 an</P>");

    auto redirect = fetch("/Details?ClientNo=3&FPLNo=0&Control=LED1&Action=2");
    EXPECT_EQ(p.Message(), QByteArray("Action!"));
    EXPECT_EQ(p.Line(), QByteArray("LED1"));
    EXPECT_EQ(p.Line(), QByteArray("2"));
    const TReply two = redirect.get();
    EXPECT_EQ(two.Status, 302);
    EXPECT_TRUE(two.Head.contains("\r\nLocation: /Front?ClientNo=3&FPLNo=0")) << two.Head.toStdString();
}

TEST_F(HttpInterfaceTest, SubmitRelaysTheEncodedFieldAndRedirects)
{
    TestPanel p;
    join(p, "Anlage", 3);
    auto submit = fetch("/Submit?Client3.FPL1.Edit1=5%25");
    EXPECT_EQ(p.Message(), QByteArray("Action!"));
    EXPECT_EQ(p.Line(), QByteArray("Edit1=5%25"));
    EXPECT_EQ(p.Line(), QByteArray("12"));
    const TReply r = submit.get();
    EXPECT_EQ(r.Status, 302);
    EXPECT_TRUE(r.Head.contains("\r\nLocation: /Front?ClientNo=3&FPLNo=1"));
}

// Each of these answers without a word to the panel: the test panel would see any line.
TEST_F(HttpInterfaceTest, RefusedRequestsReachNoPanel)
{
    TestPanel p;
    join(p, "Anlage", 3);
    QDir(dir.path()).mkpath(QStringLiteral("../outside-") + QFileInfo(dir.path()).fileName());
    struct Case {
        QByteArray target;
        QByteArray headers;
        int status;
        bool errorPage;
    } cases[] = {
        {"/../etc/passwd", {}, 404, false},
        {"/%2e%2e/%2e%2e/etc/passwd", {}, 404, false},
        {"/TempFiles%5c1.JPG", {}, 404, false},
        {"/HTML/%2E%2E/%2E%2E/x", {}, 404, false},
        {"/Details?ClientNo=3&FPLNo=0&Control=LED1%0D%0AShutDown!&Action=2", {}, 200, true},
        {"/Details?ClientNo=3&FPLNo=0&Control=LED1&Action=1x", {}, 200, true},
        {"/Details?ClientNo=3&FPLNo=0&Control=LED1&Action=2", "Origin: http://evil.example\r\n", 403, false},
        {"/Submit?Client3.FPL1.Edit1=5", "Referer: http://evil.example/page\r\n", 403, false},
        {"/Submit", {}, 200, true},
        {"/Submit?Client3.FPLx.Edit1=5", {}, 200, true},
    };
    for (const Case& c : cases) {
        const TReply r = get(http->Port(), c.target, c.headers);
        EXPECT_EQ(r.Status, c.status) << c.target.toStdString();
        EXPECT_EQ(r.Body.contains("Fehler"), c.errorPage) << c.target.toStdString();
    }
    // The panel heard nothing but keep-alives.
    p.socket.waitForReadyRead(200);
    EXPECT_FALSE(p.socket.readAll().contains("Action!"));
}

TEST_F(HttpInterfaceTest, FilesComeFromTheWebRootAlsoInAnotherCase)
{
    const TReply exact = get(http->Port(), "/TempFiles/1.JPG");
    EXPECT_EQ(exact.Status, 200);
    EXPECT_EQ(exact.Body, "jpeg-bytes");
    EXPECT_TRUE(exact.Head.contains("image/jpeg"));
    EXPECT_EQ(get(http->Port(), "/tempfiles/1.jpg").Body, "jpeg-bytes");
    // A link out of the web root is no way out.
    QFile::link(QStringLiteral("/etc/hostname"), root + QStringLiteral("TempFiles/2.JPG"));
    EXPECT_EQ(get(http->Port(), "/TempFiles/2.JPG").Status, 404);
}

TEST_F(HttpInterfaceTest, HomePageListsPanelsWithEscapedNames)
{
    const TReply empty = get(http->Port(), "/");
    EXPECT_TRUE(empty.Body.contains("Keine Inhalte vorhanden.")) << empty.Body.toStdString();
    EXPECT_TRUE(empty.Body.contains("<TITLE>Halle &quot;3&quot; &lt;Ost&gt;</TITLE>"));
    EXPECT_TRUE(empty.Body.contains("<H1>Willkommen</H1><P>Panels:</P>"));

    TestPanel p;
    join(p, "<b>50% Öl</b>", 1);
    auto home = fetch("/front?Client=%22%3E%3Cscript%3E");
    ASSERT_EQ(p.Message(), QByteArray("Name?"));
    EXPECT_EQ(p.AnswerHandshake("<b>50% Öl</b>", 1), 1);
    const TReply r = home.get();
    EXPECT_EQ(r.Status, 200);
    EXPECT_FALSE(r.Body.contains("<b>"));
    EXPECT_FALSE(r.Body.contains("<script>"));
    EXPECT_TRUE(r.Body.contains("&lt;b&gt;50% Öl&lt;/b&gt;</A></br></br>")) << r.Body.toStdString();
    EXPECT_TRUE(r.Body.contains("<IMG SRC=\"\\TempFiles\\1.JPG\""));
    EXPECT_TRUE(r.Body.contains("ClientNo=1&amp;Fpl=&amp;FplNo=0"));
}

TEST_F(HttpInterfaceTest, PasswordIsExactUserNameWithoutCase)
{
    settings.PasswordProtection = true;
    settings.UserName = QStringLiteral("Admin");
    SetPassword(settings, QStringLiteral("Geheim"));
    pages->SetSettings(settings);
    auto basic = [](const char* pair) { return "Authorization: Basic " + QByteArray(pair).toBase64() + "\r\n"; };
    const TReply none = get(http->Port(), "/TempFiles/1.JPG");
    EXPECT_EQ(none.Status, 401);
    EXPECT_TRUE(none.Head.contains("WWW-Authenticate: Basic realm=\"Halle \\\"3\\\" <Ost>\""));
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG", basic("Admin:GEHEIM")).Status, 401);
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG", basic("Admin:Geheim ")).Status, 401);
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG", basic("ADMIN:Geheim")).Status, 200);
}

TEST(RecentClientsTest, KeepsFourDistinctAddressesOldestFirst)
{
    TRecentClients list;
    for (const char* a : {"10.0.0.1", "10.0.0.2", "10.0.0.1", "10.0.0.3", "10.0.0.4", "10.0.0.5"})
        list.Add(QString::fromLatin1(a));
    EXPECT_EQ(list.Entries(), QStringList({"10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"}));
    list.RemoveOldest();
    EXPECT_EQ(list.Entries().first(), QStringLiteral("10.0.0.3"));
}

class HttpLimitsTest : public HttpInterfaceTest {
protected:
    void SetUp() override
    {
        limits.CompleteMs = 500;
        limits.MaxConnections = 4;
        HttpInterfaceTest::SetUp();
    }
};

TEST_F(HttpLimitsTest, SlowAndOversizedClientsAreCutOffOthersServed)
{
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, http->Port());
    ASSERT_TRUE(slow.waitForConnected(TestPanel::WaitMs));
    bool cut = false;
    for (char c : QByteArray("GET /TempFiles/1.JPG HTTP/1.1\r\nHost: x\r\n")) {
        slow.write(&c, 1);
        slow.waitForBytesWritten(100);
        if (slow.waitForDisconnected(100)) {
            cut = true;
            break;
        }
    }
    EXPECT_TRUE(cut);
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG").Body, "jpeg-bytes");

    const TReply longLine = get(http->Port(), "/" + QByteArray(9000, 'a'));
    EXPECT_EQ(longLine.Status, 400);
    const TReply longHeaders = get(http->Port(), "/TempFiles/1.JPG", "X-A: " + QByteArray(17000, 'b') + "\r\n");
    EXPECT_EQ(longHeaders.Status, 400);

    // More idle connections than allowed: the oldest make room, a new browser still gets through.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 6; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, http->Port());
        ASSERT_TRUE(idle.back()->waitForConnected(TestPanel::WaitMs));
    }
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG").Body, "jpeg-bytes");
    EXPECT_LE(http->ConnectionCount(), limits.MaxConnections);

    // One address past its share makes room among its own: the other address keeps its place.
    QTcpSocket other;
    other.bind(QHostAddress(QStringLiteral("127.0.0.2")));
    other.connectToHost(QHostAddress::LocalHost, http->Port());
    ASSERT_TRUE(other.waitForConnected(TestPanel::WaitMs));
    for (auto& s : idle) {
        s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, http->Port());
        ASSERT_TRUE(s->waitForConnected(TestPanel::WaitMs));
        s->waitForDisconnected(20);
    }
    EXPECT_FALSE(other.waitForDisconnected(200));
    other.write("GET /TempFiles/1.JPG HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(other.waitForReadyRead(TestPanel::WaitMs));
    EXPECT_TRUE(other.readAll().endsWith("jpeg-bytes"));
}

TEST_F(HttpInterfaceTest, BrowserLeavingBeforeItsPageHarmsNothing)
{
    TestPanel p;
    join(p, "Anlage", 1);
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, http->Port());
        ASSERT_TRUE(s.waitForConnected(TestPanel::WaitMs));
        s.write("GET /Front?ClientNo=1&FPLNo=0 HTTP/1.1\r\nHost: x\r\n\r\n");
        s.waitForBytesWritten(TestPanel::WaitMs);
        ASSERT_EQ(p.Message(), QByteArray("FPL=0"));
        s.abort();
    }
    EXPECT_EQ(p.Line(), QByteArray(""));
    p.Send("1");
    p.Send("<P>spät</P>");
    EXPECT_TRUE(p.Message().has_value());
    auto again = fetch("/Front?ClientNo=1&FPLNo=0");
    ASSERT_TRUE(p.ServePage(0, "", {"<P>neu</P>"}));
    EXPECT_EQ(again.get().Body, "<P>neu</P>");
}

// A real browser: headless Chromium loads the home page and an action link, as a click does,
// and follows the redirect to the panel page.
TEST_F(HttpInterfaceTest, ChromiumFollowsAnActionLinkToTheFreshPage)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/deps.sh)";
    QTemporaryDir profile;
    auto dump = [&](const QByteArray& target) {
        auto p = std::make_unique<QProcess>();
        p->start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                            QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                            QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                            QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile.path(),
                            QStringLiteral("--dump-dom"),
                            QStringLiteral("http://127.0.0.1:%1").arg(http->Port()) + QString::fromLatin1(target)});
        return p;
    };
    auto dom = [](QProcess& p) {
        p.waitForFinished(60000);
        return p.readAllStandardOutput();
    };

    TestPanel p;
    join(p, "Anlage <1>", 1);
    auto home = dump("/");
    ASSERT_EQ(p.Message(), QByteArray("Name?"));
    EXPECT_EQ(p.AnswerHandshake("Anlage <1>", 1), 1);
    const QByteArray homeDom = dom(*home);
    EXPECT_TRUE(homeDom.contains("Anlage &lt;1&gt;")) << homeDom.toStdString();
    EXPECT_TRUE(homeDom.contains("TempFiles")) << homeDom.toStdString();

    auto click = dump("/Details?ClientNo=1&FPLNo=0&Control=Schalter1&Action=2");
    EXPECT_EQ(p.Message(), QByteArray("Action!"));
    EXPECT_EQ(p.Line(), QByteArray("Schalter1"));
    EXPECT_EQ(p.Line(), QByteArray("2"));
    ASSERT_TRUE(p.ServePage(0, "", {"<P id=\"s\">Schalter1: EIN</P>"}));
    EXPECT_TRUE(dom(*click).contains("Schalter1: EIN"));
}

} // namespace
