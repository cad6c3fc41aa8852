#include "webserver/httpinterface.h"

#include "tests/webserver/testpanel.h"
#include "webserver/credentials.h"
#include "webserver/httpserver.h"
#include "webserver/weblink.h"

#include "tests/fuzz/korpus_testhelper.h"
#include "tests/support/httpflood.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TReply {
    int Status = 0;
    QByteArray Head;
    QByteArray Body;
};

TReply parsed(const QByteArray& all)
{
    TReply r;
    const qsizetype end = all.indexOf("\r\n\r\n");
    r.Head = all.left(end);
    r.Body = end < 0 ? QByteArray() : all.mid(end + 4);
    r.Status = all.mid(9, 3).toInt();
    return r;
}

// What the server sends back for these bytes, until it hangs up.
// What the server sent until it closed, or until nothing came for `waitMs`; then `waitedOut`
// (if given) is set: the client gave up, the server had not closed.
QByteArray raw(quint16 port, const QByteArray& bytes, const QHostAddress& from = {}, int waitMs = TestPanel::WaitMs,
               bool* waitedOut = nullptr)
{
    QTcpSocket s;
    if (!from.isNull())
        s.bind(from);
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(TestPanel::WaitMs))
        return {};
    s.write(bytes);
    QByteArray all;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(waitMs))
        all += s.readAll();
    if (waitedOut)
        *waitedOut = s.state() == QAbstractSocket::ConnectedState;
    return all + s.readAll();
}

// A browser of the test's own: one request, the whole answer.
TReply get(quint16 port, const QByteArray& target, const QByteArray& headers = {})
{
    return parsed(raw(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                                + "\r\nConnection: close\r\n" + headers + "\r\n"));
}

// One whole answer at the front of `in`, taken off; none while it is incomplete.
std::optional<TReply> takeReply(QByteArray& in)
{
    const qsizetype end = in.indexOf("\r\n\r\n");
    const qsizetype at = in.indexOf("Content-Length: ");
    if (end < 0 || at < 0 || at > end)
        return std::nullopt;
    const qsizetype length = in.mid(at + 16, in.indexOf("\r\n", at) - at - 16).toLongLong();
    if (in.size() < end + 4 + length)
        return std::nullopt;
    TReply r = parsed(in.left(end + 4 + length));
    in.remove(0, end + 4 + length);
    return r;
}

// A browser's session: its cookie, and the token the pages made for it carry.
struct TBrowserSession {
    QByteArray Cookie;
    QByteArray Token;
    QByteArray Header() const { return "Cookie: " + Cookie + "\r\n"; }
};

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
        write(QStringLiteral("HTML/favicon.ico"), "icon");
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
        // Renamed into place, as the panel writes its files: a request waiting for the name never
        // finds it created and still empty.
        QSaveFile f(root + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        ASSERT_TRUE(f.commit());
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

    // Opens panel n's page as a browser does: the cookie it is given, the token in its links.
    TBrowserSession open(TestPanel& p, int n)
    {
        const QByteArray number = QByteArray::number(n);
        auto front = fetch("/Front?ClientNo=" + number + "&FPLNo=0");
        EXPECT_TRUE(p.ServePage(0, "", {"<A HREF=\"/Details?ClientNo=" + number + "&FPLNo=0&Control=S1&Action=2\">S1</A>"}));
        const TReply r = front.get();
        TBrowserSession b;
        const QRegularExpressionMatch cookie = QRegularExpression(QStringLiteral("\r\nSet-Cookie: (tessel_session=[0-9a-f]{32}); "))
                                                   .match(QString::fromLatin1(r.Head));
        const QRegularExpressionMatch token = QRegularExpression(QStringLiteral("/Details\\?Token=([0-9a-f]{32})&ClientNo="))
                                                  .match(QString::fromLatin1(r.Body));
        EXPECT_TRUE(cookie.hasMatch()) << r.Head.toStdString();
        EXPECT_TRUE(token.hasMatch()) << r.Body.toStdString();
        b.Cookie = cookie.captured(1).toLatin1();
        b.Token = token.captured(1).toLatin1();
        return b;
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

TEST_F(HttpInterfaceTest, PanelPagesGiveEachBrowserASessionAndItsToken)
{
    TestPanel p;
    join(p, "Anlage", 1);
    const TBrowserSession first = open(p, 1);
    const TBrowserSession second = open(p, 1);
    EXPECT_NE(first.Cookie, second.Cookie);
    EXPECT_NE(first.Token, second.Token);
    // A browser that has its cookie keeps it, and its pages carry the same token.
    auto again = fetch("/Front?ClientNo=1&FPLNo=0", first.Header());
    ASSERT_TRUE(p.ServePage(0, "", {"<form action=\"/Submit\"><input name=\"Client1.FPL0.E1\"></form>"}));
    const TReply r = again.get();
    EXPECT_FALSE(r.Head.contains("Set-Cookie"));
    EXPECT_EQ(r.Body, "<form action=\"/Submit\"><input type=\"hidden\" name=\"Token\" value=\"" + first.Token
                          + "\"><input name=\"Client1.FPL0.E1\"></form>");
    EXPECT_TRUE(r.Head.contains("\r\nX-Frame-Options: DENY"));
    EXPECT_TRUE(r.Head.contains("\r\nContent-Security-Policy: frame-ancestors 'none'"));
}

TEST_F(HttpInterfaceTest, DetailsRelaysTheActionAndAnswersWithContentOrRedirect)
{
    TestPanel p;
    join(p, "Anlage", 3);
    const TBrowserSession b = open(p, 3);
    auto details = fetch("/Details?ClientNo=3&FPLNo=0&Control=LED1&Action=1&Token=" + b.Token, b.Header());
    EXPECT_EQ(p.Message(), QByteArray("Action!"));
    EXPECT_EQ(p.Line(), QByteArray("LED1"));
    EXPECT_EQ(p.Line(), QByteArray("1"));
    ASSERT_TRUE(p.ServePage(0, "LED1", {"<P>LED1 an</P>", "<A HREF=\"/Details?ClientNo=3&Action=2\">"}));
    const TReply one = details.get();
    EXPECT_EQ(one.Status, 200);
    EXPECT_EQ(one.Body, "<P>LED1 an</P><A HREF=\"/Details?Token=" + b.Token + "&ClientNo=3&Action=2\">");

    auto redirect = fetch("/Details?Token=" + b.Token + "&ClientNo=3&FPLNo=0&Control=LED1&Action=2", b.Header());
    EXPECT_EQ(p.Message(), QByteArray("Action!"));
    EXPECT_EQ(p.Line(), QByteArray("LED1"));
    EXPECT_EQ(p.Line(), QByteArray("2"));
    const TReply two = redirect.get();
    EXPECT_EQ(two.Status, 302);
    EXPECT_TRUE(two.Head.contains("\r\nLocation: /Front?ClientNo=3&FPLNo=0")) << two.Head.toStdString();
}

TEST_F(HttpInterfaceTest, SubmitRelaysTheEncodedFieldWithoutTheTokenAndRedirects)
{
    TestPanel p;
    join(p, "Anlage", 3);
    const TBrowserSession b = open(p, 3);
    // The token's field comes first, as the form puts it; anywhere else it is found as well.
    for (const QByteArray& query : {"Token=" + b.Token + "&Client3.FPL1.Edit1=5%25", "Client3.FPL1.Edit1=5%25&Token=" + b.Token}) {
        auto submit = fetch("/Submit?" + query, b.Header());
        EXPECT_EQ(p.Message(), QByteArray("Action!"));
        EXPECT_EQ(p.Line(), QByteArray("Edit1=5%25"));
        EXPECT_EQ(p.Line(), QByteArray("12"));
        const TReply r = submit.get();
        EXPECT_EQ(r.Status, 302);
        EXPECT_TRUE(r.Head.contains("\r\nLocation: /Front?ClientNo=3&FPLNo=1"));
    }
}

// Each of these answers without a word to the panel: the test panel would see any line.
TEST_F(HttpInterfaceTest, RefusedRequestsReachNoPanel)
{
    TestPanel p;
    join(p, "Anlage", 3);
    const TBrowserSession b = open(p, 3);
    const TBrowserSession other = open(p, 3);
    const QByteArray t = "&Token=" + b.Token;
    QDir(dir.path()).mkpath(QStringLiteral("../outside-") + QFileInfo(dir.path()).fileName());
    struct Case {
        QByteArray target;
        QByteArray headers;
        int status;
        const char* shows; // part of the page, or nothing
    } cases[] = {
        {"/../etc/passwd", {}, 404, nullptr},
        {"/%2e%2e/%2e%2e/etc/passwd", {}, 404, nullptr},
        {"/TempFiles%5c1.JPG", {}, 404, nullptr},
        {"/HTML/%2E%2E/%2E%2E/x", {}, 404, nullptr},
        {"/Details?ClientNo=3&FPLNo=0&Control=LED1%0D%0AShutDown!&Action=2" + t, b.Header(), 200, "Fehler"},
        {"/Details?ClientNo=3&FPLNo=0&Control=LED1&Action=1x" + t, b.Header(), 200, "Fehler"},
        {"/Submit?Token=" + b.Token, b.Header(), 200, "Fehler"},
        {"/Submit?Client3.FPLx.Edit1=5" + t, b.Header(), 200, "Fehler"},
        // Not from a page of ours: no token, another session's, no session, another site.
        {"/Details?ClientNo=3&FPLNo=0&Control=LED1&Action=2", b.Header(), 403, "ClientNo=3&amp;FPLNo=0"},
        {"/Details?ClientNo=3&FPLNo=0&Control=LED1&Action=2" + t, other.Header(), 403, "nicht ausgeführt"},
        {"/Details?ClientNo=3&FPLNo=0&Control=LED1&Action=2" + t, {}, 403, "nicht ausgeführt"},
        {"/Details?ClientNo=3&FPLNo=0&Control=LED1&Action=2&Token=" + QByteArray(32, '0'), b.Header(), 403, "nicht"},
        {"/Submit?Client3.FPL1.Edit1=5", b.Header(), 403, "ClientNo=3&amp;FPLNo=1"},
        {"/Submit?Client3.FPL1.Edit1=5" + t, "Cookie: tessel_session=" + QByteArray(32, 'a') + "\r\n", 403, "nicht"},
        {"/Details?ClientNo=3&FPLNo=0&Control=LED1&Action=2" + t, b.Header() + "Origin: http://evil.example\r\n", 403, "nicht"},
        {"/Submit?Client3.FPL1.Edit1=5" + t, b.Header() + "Referer: http://evil.example/page\r\n", 403, "nicht"},
        {"/Submit?Client3.FPL1.Edit1=5" + t, b.Header() + "Origin: null\r\n", 403, "nicht"},
    };
    for (const Case& c : cases) {
        const TReply r = get(http->Port(), c.target, c.headers);
        EXPECT_EQ(r.Status, c.status) << c.target.toStdString();
        if (c.shows)
            EXPECT_TRUE(r.Body.contains(c.shows)) << c.target.toStdString() << "\n" << r.Body.toStdString();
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
    auto home = fetch("/?Client=%22%3E%3Cscript%3E");
    ASSERT_EQ(p.Message(), QByteArray("Name?"));
    EXPECT_EQ(p.AnswerHandshake("<b>50% Öl</b>", 1), 1);
    const TReply r = home.get();
    EXPECT_EQ(r.Status, 200);
    EXPECT_TRUE(r.Head.contains("\r\nReferrer-Policy: same-origin\r\n"));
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
    // A user who cancels the browser's prompt reads why, in the server's language.
    EXPECT_TRUE(none.Body.contains("Für diese Seiten ist ein Passwort nötig.")) << none.Body.toStdString();
    EXPECT_TRUE(none.Head.contains("charset=utf-8"));
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG", basic("Admin:GEHEIM")).Status, 401);
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG", basic("Admin:Geheim ")).Status, 401);
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG", basic("ADMIN:Geheim")).Status, 200);
    pages->SetLanguage(1);
    EXPECT_TRUE(get(http->Port(), "/").Body.contains("A password is required for these pages."));
}

// Credentials with a control character are refused before any hash: the stored password followed
// by NULs, a tab, DEL; also in the user name.
TEST_F(HttpInterfaceTest, ControlCharactersInCredentialsAreRefused)
{
    settings.PasswordProtection = true;
    settings.UserName = QStringLiteral("Admin");
    SetPassword(settings, QStringLiteral("Se3cret"));
    pages->SetSettings(settings);
    const struct {
        QByteArray pair;
        int status;
    } cases[] = {
        {"Admin:Se3cret", 200},
        {QByteArray("Admin:Se3cret\0", 14), 401},
        {QByteArray("Admin:Se3cret\0\0\0", 16), 401},
        {"Admin:Se3cret\x01", 401},
        {"Admin:Se3cret\t", 401},
        {"Admin:Se3cret\x7f", 401},
        {QByteArray("Admin\0:Se3cret", 14), 401},
        {"Ad\rmin:Se3cret", 401},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG", "Authorization: Basic " + c.pair.toBase64() + "\r\n").Status, c.status)
            << c.pair.toHex().toStdString();
}

// Forty addresses guess at once: their checks are bounded, each address's and all together, and
// what does not fit is told to come back (503); a user's first login from another address is
// checked ahead of them and let in.
TEST_F(HttpInterfaceTest, FortyGuessingAddressesDoNotHoldUpANewLogin)
{
    settings.PasswordProtection = true;
    settings.UserName = QStringLiteral("Admin");
    SetPassword(settings, QStringLiteral("Geheim"));
    pages->SetSettings(settings);
    auto request = [](const QByteArray& pair) {
        return "GET /TempFiles/1.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: Basic " + pair.toBase64()
             + "\r\n\r\n";
    };
    QList<QHostAddress> guessers;
    for (int i = 0; i < 40; ++i)
        guessers.append(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + i)));
    // Each address has guessed wrong once.
    std::vector<std::future<QByteArray>> first;
    for (const QHostAddress& a : guessers)
        first.push_back(std::async(std::launch::async, [this, a, request] {
            // Forty checks in a row: the last may take long on a busy machine.
            return raw(http->Port(), request("admin:erst" + a.toString().toLatin1()), a, 120000);
        }));
    for (auto& f : first)
        EXPECT_EQ(parsed(f.get()).Status, 401);

    // Then five guesses at once from every one of them.
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (const QHostAddress& a : guessers)
        for (int k = 0; k < 5; ++k) {
            auto s = std::make_unique<QTcpSocket>();
            s->bind(a);
            s->connectToHost(QHostAddress::LocalHost, http->Port());
            ASSERT_TRUE(s->waitForConnected(TestPanel::WaitMs));
            s->write(request("admin:rate" + QByteArray::number(k) + a.toString().toLatin1()));
            flood.push_back(std::move(s));
        }
    for (auto& s : flood)
        s->waitForBytesWritten(TestPanel::WaitMs);
    QElapsedTimer clock;
    clock.start();
    const TReply user = parsed(raw(http->Port(), request("admin:Geheim"), QHostAddress(QStringLiteral("127.0.0.2"))));
    const qint64 waited = clock.elapsed();
    // Counted where the server decides, not timed: a loaded machine may take its time to carry
    // the request, but no more than a few of the guesses waiting go ahead of it.
    const quint64 overtaken = pages->Credentials().Overtaken(QHostAddress(QStringLiteral("127.0.0.2")));
    std::printf("[ the user's login was answered after %lld ms; %llu checks started before it ]\n",
                static_cast<long long>(waited), static_cast<unsigned long long>(overtaken));
    EXPECT_EQ(user.Status, 200);
    EXPECT_LE(overtaken, 4u);

    int refused = 0, busy = 0;
    for (auto& s : flood) {
        QByteArray in;
        while (s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(TestPanel::WaitMs))
            in += s->readAll();
        const TReply r = parsed(in + s->readAll());
        refused += r.Status == 401;
        if (r.Status == 503) {
            ++busy;
            EXPECT_TRUE(r.Head.contains("\r\nRetry-After: ")) << r.Head.toStdString();
        }
    }
    EXPECT_EQ(refused + busy, int(flood.size()));
    EXPECT_LE(refused, TCredentialCheck::MaxPendingGuessing) << "no more guesses were checked than the queue holds";
    EXPECT_GE(busy, int(flood.size()) - TCredentialCheck::MaxPendingGuessing);
}

// Guessers that keep guessing, each on its own connections, while a user logs in now and then
// from an address never seen before. What the user waited is printed: the machine's load decides
// it; what is checked is that the user is never turned away and is served before all but a few
// of the guesses that were waiting when it came.
class LoginUnderAttackTest : public HttpInterfaceTest {
protected:
    static QByteArray request(const QByteArray& pair)
    {
        return "GET /TempFiles/1.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: Basic " + pair.toBase64()
             + "\r\n\r\n";
    }

    void SetUp() override
    {
        HttpInterfaceTest::SetUp();
        settings.PasswordProtection = true;
        settings.UserName = QStringLiteral("Admin");
        SetPassword(settings, QStringLiteral("Geheim"));
        pages->SetSettings(settings);
    }

    void TearDown() override
    {
        stop = true;
        for (std::thread& t : guessers)
            t.join();
        pages->Stop(); // the checks still waiting answer no more: as the program ends
        HttpInterfaceTest::TearDown();
    }

    // `count` guessers; each takes its address from `address` for every guess, and starts
    // `startMs(g)` after the attack began.
    void attack(int count, std::function<QHostAddress(int guesser, int guess)> address,
                std::function<int(int guesser)> startMs = [](int) { return 0; }, int waitMs = TestPanel::WaitMs)
    {
        for (int g = 0; g < count; ++g)
            guessers.emplace_back([this, g, address, startMs, waitMs] {
                QThread::msleep(quint64(startMs(g)));
                for (int k = 0; !stop; ++k) {
                    bool waitedOut = false;
                    const TReply r = parsed(
                        raw(http->Port(), request("admin:rate" + QByteArray::number(g * 100000 + k)), address(g, k), waitMs, &waitedOut));
                    // 0: this guesser gave up waiting (waitMs), as a browser would, or was closed unanswered. A
                    // slow machine (a sanitizer's build on two cores) may keep guesses waiting for their
                    // checks longer than any browser waits; only a close without an answer is the server's.
                    (r.Status == 401   ? checked
                     : r.Status == 503 ? busy
                     : r.Status != 0   ? other
                     : waitedOut       ? gaveUp
                                       : closedUnanswered)++;
                }
            });
    }

    // Five logins, each from its own address of the network `net` (127.0.net.1 to 5), the first in
    // the attack's first second, then one every two seconds. The user name differs in case each
    // time (it is taken without regard to case): every login is a header not yet known, so each
    // is checked anew.
    void logIn(int net, int maxChecked)
    {
        static const char* const users[] = {"Admin", "admin", "ADMIN", "aDMIN", "AdMiN"};
        for (int i = 0; i < 5; ++i) {
            QThread::msleep(i == 0 ? 300 : 2000);
            const int before = checked;
            QElapsedTimer clock;
            clock.start();
            const TReply user = parsed(raw(http->Port(), request(users[i] + QByteArray(":Geheim")), userAddress(net, i), 120000));
            const qint64 waited = clock.elapsed();
            const int meanwhile = checked - before;
            // Counted where the server decides: the checks that started while the user's credential
            // waited. The guessers' answers that reach them meanwhile also count the time a loaded
            // machine takes to carry the request and its answer, and are only printed.
            const quint64 overtaken = pages->Credentials().Overtaken(userAddress(net, i));
            std::printf("[ login %d: answered %d after %lld ms; %llu checks started before it, %d guesses answered "
                        "meanwhile; so far %d checked, %d turned away, %d given up ]\n",
                        i + 1, user.Status, static_cast<long long>(waited), static_cast<unsigned long long>(overtaken),
                        meanwhile, int(checked), int(busy), int(gaveUp));
            EXPECT_EQ(user.Status, 200) << "login " << i + 1;
            EXPECT_LE(overtaken, quint64(maxChecked)) << "login " << i + 1;
        }
        EXPECT_EQ(other, 0);
    }

    static QHostAddress userAddress(int net, int i) { return QHostAddress(QStringLiteral("127.0.%1.%2").arg(net).arg(i + 1)); }

    std::atomic<bool> stop{false};
    std::atomic<int> checked{0};
    std::atomic<int> busy{0};
    std::atomic<int> gaveUp{0};
    std::atomic<int> closedUnanswered{0};
    std::atomic<int> other{0};
    std::vector<std::thread> guessers;
};

// Sixty addresses never seen before start guessing over the attack's first 600 ms, two
// connections each, and a user logs in at 300 ms, before most guessers have failed even once and
// while half of them are still to come: the guessers' network is busy with their checks, so the
// user's credential, from another network, is next.
TEST_F(LoginUnderAttackTest, ALoginInTheAttacksFirstSecondPassesAmongSixtyNewAddresses)
{
    attack(120, [](int g, int) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + g % 60)); },
           [](int g) { return g % 60 * 10; });
    logIn(1, 12);
}

// Addresses that have guessed before, and new ones: the known guessers wait out their delays, and
// the user is not put behind either.
TEST_F(LoginUnderAttackTest, ANewLoginPassesWhileKnownAndNewAddressesGuess)
{
    auto of = [](int g) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + g)); };
    std::vector<std::future<QByteArray>> earlier;
    for (int g = 0; g < 30; ++g)
        earlier.push_back(std::async(std::launch::async, [this, g, of] { return raw(http->Port(), request("admin:vorher"), of(g), 120000); }));
    for (auto& f : earlier)
        EXPECT_EQ(parsed(f.get()).Status, 401);
    attack(120, [of](int g, int) { return of(g % 60); });
    logIn(1, 12);
}

// Every guess from an address never seen before, sixty at a time: each new address shares its
// network's count of guesses, so the user is next here too.
TEST_F(LoginUnderAttackTest, ANewLoginPassesWhenEveryGuessComesFromANewAddress)
{
    std::atomic<int> next{0};
    attack(60, [&next](int, int) {
        const int n = next++;
        return QHostAddress(QStringLiteral("127.%1.%2.%3").arg(10 + n / 65000).arg(n / 250 % 250 + 2).arg(n % 250 + 2));
    });
    logIn(1, 12);
}

// Sixty guessers, each with a /24 of its own in one /16 and a new address of it for every guess:
// their /16 is busy with their checks from the first second on, so the user, from another /16,
// is next.
TEST_F(LoginUnderAttackTest, ANewLoginPassesAmongGuessersEachInA24OfItsOwn)
{
    attack(60, [](int g, int k) { return QHostAddress(QStringLiteral("127.20.%1.%2").arg(g + 2).arg(k % 250 + 2)); });
    logIn(1, 12);
}

// Each user mistyped once before the attack, from the address it logs in from: one typo puts it
// behind no guesser, and is not held against it as guessing.
TEST_F(LoginUnderAttackTest, AUsersOwnEarlierTypoDoesNotPutItBehindTheGuessers)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(parsed(raw(http->Port(), request("Admin:Geheim1"), userAddress(2, i), 120000)).Status, 401);
    attack(120, [](int g, int) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + g % 60)); });
    logIn(2, 12);
}

// Three hundred guessers, every guess from a new network, hold every place of the server and
// more: a user's login is answered all the same, let in or told to come back (503), and no
// guesser's request is closed unanswered either (a guess waits for its check as long as its
// client waits).
TEST_F(LoginUnderAttackTest, AFullTableAnswersEveryLogin)
{
    std::atomic<int> next{0};
    attack(
        300,
        [&next](int, int) {
            const int n = next++;
            return QHostAddress(QStringLiteral("127.%1.%2.%3").arg(n % 250 + 1).arg(n / 250 % 250 + 1).arg(n / 62500 % 250 + 2));
        },
        [](int) { return 0; }, 120000);
    QDeadlineTimer full(60000);
    while (http->ConnectionCount() < limits.MaxConnections && !full.hasExpired())
        QThread::msleep(5);
    ASSERT_GE(http->ConnectionCount(), limits.MaxConnections);
    // A user new to the server waits behind at most the checks already waiting (MaxPending - 1).
    // Each is a slow hash: on a sanitizer's build on two busy cores, about one a second, so the
    // user's client waits as long as that may take (ten minutes only guard against a hang).
    constexpr int userWaitMs = 600000;
    int in = 0, told = 0;
    for (int i = 0; i < 5; ++i) {
        const TReply user = parsed(raw(http->Port(), request("Admin:Geheim"), userAddress(1, i), userWaitMs));
        std::printf("[ login %d among 300 guessers: %d; so far %d guesses checked, %d told to come back ]\n", i + 1, user.Status,
                    int(checked), int(busy));
        EXPECT_TRUE(user.Status == 200 || user.Status == 503) << "login " << i + 1 << ": " << user.Status;
        in += user.Status == 200;
        told += user.Status == 503;
    }
    std::printf("[ five logins: %d let in, %d told to come back ]\n", in, told);
    stop = true;
    for (std::thread& t : guessers)
        t.join();
    guessers.clear();
    std::printf("[ guesses waited out by their clients: %d ]\n", int(gaveUp));
    EXPECT_EQ(closedUnanswered, 0) << "a guess closed without an answer";
    EXPECT_EQ(other, 0);
}

// One address holds every place of the password server and hundreds of connections more: 256
// pipeliners without a credential that never read, and 400 silent, trickling and half-open ones.
// Users from other addresses are asked for the password at once (401 with the page saying so),
// none is told to come back and none is closed unanswered.
TEST_F(LoginUnderAttackTest, UsersAreAskedForThePasswordBesideAFloodFromOneAddress)
{
    const QByteArray bare = "GET /TempFiles/1.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::vector<QString> from{QStringLiteral("127.0.0.2")};
    httpflood::Flood flood;
    ASSERT_EQ(flood.Open(httpflood::Kind::Pipeliner, 256, from, http->Port(), bare, 200), 256);
    flood.Open(httpflood::Kind::Silent, 130, from, http->Port(), {});
    flood.Open(httpflood::Kind::Trickler, 130, from, http->Port(), {});
    flood.Open(httpflood::Kind::HalfOpen, 140, from, http->Port(), bare);
    QDeadlineTimer full(30000);
    while (http->ConnectionCount() < limits.MaxConnections && !full.hasExpired())
        QThread::msleep(5);
    ASSERT_GE(http->ConnectionCount(), limits.MaxConnections);
    for (int i = 0; i < 10; ++i) {
        flood.Trickle();
        bool waitedOut = false;
        const TReply user = parsed(httpflood::ask(QStringLiteral("127.0.2.%1").arg(1 + i), http->Port(),
                                                  "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 30000, &waitedOut));
        EXPECT_EQ(user.Status, 401) << "user " << i << (waitedOut ? " waited out" : "");
        EXPECT_TRUE(user.Body.contains("Passwort")) << user.Body.toStdString();
        QThread::msleep(100);
    }
}

// Guesses whose clients hang up at once cost no check and hold no place: more of them than the
// checks waiting may number, then a user, who is let in.
TEST_F(LoginUnderAttackTest, GuessersThatHangUpHoldNoPlace)
{
    for (int i = 0; i < TCredentialCheck::MaxPending + 100; ++i) {
        QTcpSocket s;
        s.bind(QHostAddress(QStringLiteral("127.1.%1.%2").arg(i / 250 + 2).arg(i % 250 + 2)));
        s.connectToHost(QHostAddress::LocalHost, http->Port());
        ASSERT_TRUE(s.waitForConnected(TestPanel::WaitMs));
        s.write(request("admin:weg" + QByteArray::number(i)));
        s.waitForBytesWritten(TestPanel::WaitMs);
        // Hung up with a reset: a client that only ends its input still waits for its answer.
        const linger reset{1, 0};
        ::setsockopt(int(s.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        s.abort();
    }
    const TReply user = parsed(raw(http->Port(), request("Admin:Geheim"), QHostAddress(QStringLiteral("127.0.1.1")), 120000));
    EXPECT_EQ(user.Status, 200);
}

// A name that no panel is writing is not found at once, in the server's language, however long
// the looks for a panel's picture may last; the picture of a connected panel is waited for (by a
// timer: another browser is served meanwhile), and the browser's icon is the program's.
TEST_F(HttpInterfaceTest, MissingNamesAreNotFoundAtOnceAnnouncedPicturesAwaited)
{
    pages->FileChecks = 1000000; // an answer after the looks would never come
    QElapsedTimer clock;
    clock.start();
    const TReply missing = get(http->Port(), "/nichts.png");
    std::printf("[ a missing name answered in %lld ms ]\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(missing.Status, 404);
    EXPECT_TRUE(missing.Body.contains("Diese Seite gibt es nicht.")) << missing.Body.toStdString();
    EXPECT_TRUE(missing.Head.contains("text/html; charset=utf-8"));
    EXPECT_EQ(get(http->Port(), "/TempFiles/7.JPG").Status, 404) << "no panel 7 is connected";
    pages->SetLanguage(2);
    EXPECT_TRUE(get(http->Port(), "/front").Body.contains("Cette page n'existe pas."));
    pages->SetLanguage(0);

    const TReply icon = get(http->Port(), "/favicon.ico");
    EXPECT_EQ(icon.Status, 200);
    EXPECT_EQ(icon.Body, "icon");
    EXPECT_TRUE(icon.Head.contains("Content-Type: image/x-icon"));

    // A browser's picture rate, alone and while another asks for missing names 120 times a second
    // (as every browser asks for its icon); printed, as the machine's load decides the figures.
    auto pictures = [this](qint64 forMs) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, http->Port());
        s.waitForConnected(TestPanel::WaitMs);
        QElapsedTimer t;
        t.start();
        int count = 0;
        for (; !t.hasExpired(forMs); ++count) {
            s.write("GET /TempFiles/1.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QByteArray in;
            while (!takeReply(in) && s.waitForReadyRead(TestPanel::WaitMs))
                in += s.readAll();
        }
        return count * 1000.0 / std::max<qint64>(1, t.elapsed());
    };
    const double alone = pictures(300);
    std::atomic<bool> asking{true};
    std::atomic<int> missingAnswers{0};
    std::thread other([&] {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, http->Port());
        s.waitForConnected(TestPanel::WaitMs);
        while (asking) {
            s.write("GET /nichts.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QByteArray in;
            std::optional<TReply> r;
            while (!(r = takeReply(in)) && s.waitForReadyRead(TestPanel::WaitMs))
                in += s.readAll();
            missingAnswers += r && r->Status == 404;
            QThread::msleep(8);
        }
    });
    const double withMissing = pictures(300);
    asking = false;
    other.join();
    std::printf("[ pictures: %.0f/s alone, %.0f/s while %d missing names were answered ]\n", alone, withMissing, int(missingAnswers));
    EXPECT_GT(missingAnswers, 0);

    TestPanel p;
    join(p, "Anlage", 2);
    auto picture = fetch("/TempFiles/2.JPG");
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG").Body, "jpeg-bytes") << "served while the other waits";
    // As a panel writes it: whole, renamed into place.
    QSaveFile late2(root + QStringLiteral("TempFiles/2.JPG"));
    ASSERT_TRUE(late2.open(QIODevice::WriteOnly));
    late2.write("spät");
    ASSERT_TRUE(late2.commit());
    const TReply late = picture.get();
    EXPECT_EQ(late.Status, 200);
    EXPECT_EQ(late.Body, "spät");
}

// A file is served from memory while it is unchanged; a panel's new picture is read anew, and one
// replaced by a link out of the web root is refused.
TEST_F(HttpInterfaceTest, AChangedFileIsReadAgain)
{
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG").Body, "jpeg-bytes");
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG").Body, "jpeg-bytes");
    write(QStringLiteral("TempFiles/1.JPG"), "JPEG-BYTES"); // the same size
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG").Body, "JPEG-BYTES");
    write(QStringLiteral("TempFiles/1.JPG"), "neu und länger");
    EXPECT_EQ(get(http->Port(), "/tempfiles/1.jpg").Body, "neu und länger");
    QFile::remove(root + QStringLiteral("TempFiles/1.JPG"));
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG").Status, 404);
    QFile::link(QStringLiteral("/etc/hostname"), root + QStringLiteral("TempFiles/1.JPG"));
    EXPECT_EQ(get(http->Port(), "/TempFiles/1.JPG").Status, 404);
}

// Every answer keeps its address to itself when the browser goes elsewhere.
TEST_F(HttpInterfaceTest, EveryPageSaysItsReferrerPolicy)
{
    for (const QByteArray& target : {"/", "/TempFiles/1.JPG", "/favicon.ico", "/nichts", "/Front?ClientNo=9&FPLNo=0",
                                     "/Details?ClientNo=9&FPLNo=0&Control=S1&Action=2", "/Submit?x"}) {
        const TReply r = get(http->Port(), target);
        EXPECT_TRUE(r.Head.contains("\r\nReferrer-Policy: same-origin")) << target.toStdString() << "\n" << r.Head.toStdString();
    }
}

// The error page of a panel comes back as often as the panel's own page would; a panel started
// again under a new number is found by its old one.
TEST_F(HttpInterfaceTest, AWallDisplayReturnsToItsPanel)
{
    auto p = std::make_unique<TestPanel>();
    join(*p, "Kessel", 1);
    auto page = fetch("/Front?ClientNo=1&FPLNo=0");
    ASSERT_TRUE(p->ServePage(0, "", {"<head><meta http-equiv=\"refresh\" content=\"7\"></head>", "<P>Kessel</P>"}));
    EXPECT_EQ(page.get().Status, 200);
    p.reset(); // the main program ends
    TReply gone;
    for (QDeadlineTimer until(TestPanel::WaitMs); !until.hasExpired() && gone.Body.isEmpty();) {
        const TReply r = get(http->Port(), "/Front?ClientNo=1&FPLNo=0");
        if (r.Body.contains("Fehler"))
            gone = r;
    }
    EXPECT_TRUE(gone.Head.contains("\r\nRefresh: 7\r\n")) << gone.Head.toStdString();
    EXPECT_TRUE(get(http->Port(), "/Front?ClientNo=5&FPLNo=0").Head.contains("\r\nRefresh: 5\r\n")) << "the panels' default";

    TestPanel again;
    join(again, "Kessel", 2);
    const TReply back = get(http->Port(), "/Front?ClientNo=1&FPLNo=0");
    EXPECT_EQ(back.Status, 302);
    EXPECT_TRUE(back.Head.contains("\r\nLocation: /Front?ClientNo=2&FPLNo=0\r\n")) << back.Head.toStdString();
}

// A panel that has gone leads its wall displays only to the same program started again, never to
// another program's panel that has the same title. The other program here is socat, relaying a
// panel of the test's own; socat started again with the same arguments is the same program.
TEST_F(HttpInterfaceTest, AGonePanelLeadsOnlyToItsOwnProgramsSuccessor)
{
    auto relay = [this](quint16 listen) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral("socat"), {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(listen),
                                           QStringLiteral("TCP:127.0.0.1:%1").arg(link->Port())});
        return p;
    };
    auto joinThrough = [this](TestPanel& panel, quint16 listen, int number) {
        for (QDeadlineTimer until(TestPanel::WaitMs); !until.hasExpired();) {
            panel.socket.connectToHost(QHostAddress::LocalHost, listen);
            if (panel.socket.waitForConnected(TestPanel::WaitMs))
                break;
            panel.socket.abort();
            QThread::msleep(20); // socat is not listening yet
        }
        ASSERT_TRUE(platform::clientPeerCheck(panel.socket, token, TestPanel::WaitMs));
        ASSERT_EQ(panel.Message(), QByteArray("Name?"));
        ASSERT_EQ(panel.AnswerHandshake("Kessel", number), number);
    };
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 listen = probe.serverPort();
    probe.close();
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        GTEST_SKIP() << "socat is not installed";

    auto first = relay(listen);
    auto relayed = std::make_unique<TestPanel>();
    joinThrough(*relayed, listen, 1);
    TestPanel other; // the test's own program, the same title
    join(other, "Kessel", 2);
    relayed.reset();
    first->waitForFinished(TestPanel::WaitMs);
    TReply gone;
    for (QDeadlineTimer until(TestPanel::WaitMs); !until.hasExpired() && !gone.Body.contains("Fehler");)
        gone = get(http->Port(), "/Front?ClientNo=1&FPLNo=0");
    EXPECT_NE(gone.Status, 302) << gone.Head.toStdString();
    EXPECT_TRUE(gone.Body.contains("Fehler"));

    auto second = relay(listen);
    TestPanel again;
    joinThrough(again, listen, 3);
    const TReply back = get(http->Port(), "/Front?ClientNo=1&FPLNo=0");
    EXPECT_EQ(back.Status, 302);
    EXPECT_TRUE(back.Head.contains("\r\nLocation: /Front?ClientNo=3&FPLNo=0\r\n")) << back.Head.toStdString();
    again.socket.abort();
    second->waitForFinished(TestPanel::WaitMs);
}

// Only a picture a connected panel has announced is waited for: its thumbnail, or a name its page
// links. Any other name, also one that starts with the panel's number, is not found at once.
TEST_F(HttpInterfaceTest, OnlyAnnouncedPicturesAreAwaited)
{
    pages->FileChecks = 1000000; // a name waited for would not be answered before it is written
    TestPanel p;
    join(p, "Anlage", 2);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(get(http->Port(), "/TempFiles/2.anything.JPG").Status, 404);
    EXPECT_EQ(get(http->Port(), "/TempFiles/2.MainModul.S1.JPG").Status, 404) << "not linked yet";
    std::printf("[ names not announced answered in %lld ms ]\n", static_cast<long long>(clock.elapsed()));

    auto page = fetch("/Front?ClientNo=2&FPLNo=0");
    ASSERT_TRUE(p.ServePage(0, "", {"<IMG SRC=\"\\TempFiles\\2.MainModul.S%31.jpg\">", "<a href=\"/TempFiles/Hilfe.pdf\">?</a>"}));
    EXPECT_EQ(page.get().Status, 200);
    auto picture = fetch("/TempFiles/2.mainmodul.s1.JPG");
    auto help = fetch("/TempFiles/Hilfe.pdf");
    EXPECT_EQ(get(http->Port(), "/TempFiles/2.other.JPG").Status, 404) << "answered while the linked ones wait";
    write(QStringLiteral("TempFiles/Hilfe.pdf"), "pdf");
    QSaveFile late(root + QStringLiteral("TempFiles/2.MainModul.S1.JPG"));
    ASSERT_TRUE(late.open(QIODevice::WriteOnly));
    late.write("bild");
    ASSERT_TRUE(late.commit());
    EXPECT_EQ(picture.get().Body, "bild");
    EXPECT_EQ(help.get().Body, "pdf");
}

// A web-root name swapped again and again for a link out of the root, for a FIFO and back for its
// file, while browsers ask for it 10,000 times: every answer is the file or not found, never a
// byte from outside, and every request is answered (no HTTP thread waits on the FIFO).
TEST_F(HttpInterfaceTest, ARacedNameNeverServesForeignBytes)
{
    QTemporaryDir outside;
    QFile secret(outside.path() + QStringLiteral("/geheim"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("GEHEIM-GEHEIM");
    secret.close();
    const QByteArray name = QFile::encodeName(root + QStringLiteral("TempFiles/tausch.JPG"));
    const QByteArray link = QFile::encodeName(root + QStringLiteral("TempFiles/.link"));
    const QByteArray fifo = QFile::encodeName(root + QStringLiteral("TempFiles/.fifo"));
    const QByteArray file = QFile::encodeName(root + QStringLiteral("TempFiles/.file"));
    write(QStringLiteral("TempFiles/tausch.JPG"), "echtes-bild");
    std::atomic<bool> swapping{true};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (swapping) {
            ::symlink(QFile::encodeName(secret.fileName()).constData(), link.constData());
            ::rename(link.constData(), name.constData());
            QFile f(QFile::decodeName(file));
            if (f.open(QIODevice::WriteOnly)) {
                f.write("echtes-bild");
                f.close();
                ::rename(file.constData(), name.constData());
            }
            ::mkfifo(fifo.constData(), 0600);
            ::rename(fifo.constData(), name.constData());
            ++swaps;
        }
    });
    std::atomic<int> served{0}, missing{0}, foreign{0}, unanswered{0};
    std::vector<std::thread> browsers;
    for (int b = 0; b < 4; ++b)
        browsers.emplace_back([&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, http->Port());
            if (!s.waitForConnected(TestPanel::WaitMs))
                return void(unanswered += 2500);
            QByteArray in;
            for (int i = 0; i < 2500; ++i) {
                s.write("GET /TempFiles/tausch.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                std::optional<TReply> r;
                while (!(r = takeReply(in)) && s.waitForReadyRead(TestPanel::WaitMs))
                    in += s.readAll();
                if (!r) {
                    unanswered += 2500 - i;
                    return;
                }
                foreign += r->Body.contains("GEHEIM");
                if (r->Status == 200)
                    served += r->Body == "echtes-bild";
                else
                    missing += r->Status == 404;
            }
        });
    for (std::thread& t : browsers)
        t.join();
    swapping = false;
    swapper.join();
    std::printf("[ %d swaps; %d answers the file, %d not found ]\n", int(swaps), int(served), int(missing));
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(unanswered, 0);
    EXPECT_EQ(served + missing, 10000);
    EXPECT_GT(swaps, 0);
    ::unlink(name.constData()); // perhaps the FIFO: the test would wait on it
    write(QStringLiteral("TempFiles/tausch.JPG"), "echtes-bild");
    EXPECT_EQ(get(http->Port(), "/TempFiles/tausch.JPG").Body, "echtes-bild");
}

// The detail page only shows: it needs no token. Refused from another site, it says so without
// speaking of an action.
TEST_F(HttpInterfaceTest, TheDetailPageNeedsNoToken)
{
    TestPanel p;
    join(p, "Anlage", 3);
    auto details = fetch("/Details?ClientNo=3&FPLNo=0&Control=LED1&Action=1");
    EXPECT_EQ(p.Message(), QByteArray("Action!"));
    EXPECT_EQ(p.Line(), QByteArray("LED1"));
    EXPECT_EQ(p.Line(), QByteArray("1"));
    ASSERT_TRUE(p.ServePage(0, "LED1", {"<P>LED1 an</P>"}));
    EXPECT_EQ(details.get().Body, "<P>LED1 an</P>");

    const TReply foreign = get(http->Port(), "/Details?ClientNo=3&FPLNo=0&Control=LED1&Action=1", "Origin: http://evil.example\r\n");
    EXPECT_EQ(foreign.Status, 403);
    EXPECT_TRUE(foreign.Body.contains("Diese Seite öffnet sich nur von den Seiten dieses Servers aus.")) << foreign.Body.toStdString();
    EXPECT_FALSE(foreign.Body.contains("Aktion"));
}

// 50 browsers with the right credential, keep-alive, four requests each: the slow hash runs once.
TEST_F(HttpInterfaceTest, AStoredPasswordIsCheckedOncePerCredential)
{
    settings.PasswordProtection = true;
    settings.UserName = QStringLiteral("Admin");
    SetPassword(settings, QStringLiteral("Geheim"));
    pages->SetSettings(settings);
    const QByteArray request = "GET /TempFiles/1.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic "
                             + QByteArray("admin:Geheim").toBase64() + "\r\n\r\n";
    std::vector<std::unique_ptr<QTcpSocket>> browsers;
    for (int i = 0; i < 50; ++i) {
        browsers.push_back(std::make_unique<QTcpSocket>());
        browsers.back()->connectToHost(QHostAddress::LocalHost, http->Port());
        ASSERT_TRUE(browsers.back()->waitForConnected(TestPanel::WaitMs));
    }
    const int64_t before = PasswordDerivations();
    for (int round = 0; round < 4; ++round) {
        for (auto& b : browsers)
            b->write(request);
        for (auto& b : browsers) {
            QByteArray in;
            std::optional<TReply> r;
            while (!(r = takeReply(in)) && b->waitForReadyRead(TestPanel::WaitMs))
                in += b->readAll();
            ASSERT_TRUE(r);
            EXPECT_EQ(r->Status, 200);
            EXPECT_EQ(r->Body, "jpeg-bytes");
        }
    }
    EXPECT_EQ(PasswordDerivations() - before, 1);
    // Another credential is another check; a changed password forgets what was accepted.
    get(http->Port(), "/TempFiles/1.JPG", "Authorization: Basic " + QByteArray("admin:falsch").toBase64() + "\r\n");
    EXPECT_EQ(PasswordDerivations() - before, 2);
    pages->SetSettings(settings);
    browsers.front()->write(request);
    ASSERT_TRUE(browsers.front()->waitForReadyRead(TestPanel::WaitMs));
    EXPECT_EQ(PasswordDerivations() - before, 3);
}

// An address that guesses wrong again and again waits longer each time; a browser at another
// address is let in meanwhile.
TEST_F(HttpInterfaceTest, WrongPasswordsSlowOnlyTheirOwnAddress)
{
    settings.PasswordProtection = true;
    settings.UserName = QStringLiteral("Admin");
    SetPassword(settings, QStringLiteral("Geheim"));
    pages->SetSettings(settings);
    const QHostAddress guesser(QStringLiteral("127.0.0.2"));
    auto request = [](const QByteArray& pair) {
        return "GET /TempFiles/1.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: Basic " + pair.toBase64()
             + "\r\n\r\n";
    };
    for (int i = 0; i < TCredentialCheck::FreeFailures + 2; ++i)
        EXPECT_EQ(parsed(raw(http->Port(), request("admin:rate" + QByteArray::number(i)), guesser)).Status, 401);

    QTcpSocket guess, user;
    guess.bind(guesser);
    for (QTcpSocket* s : {&guess, &user}) {
        s->connectToHost(QHostAddress::LocalHost, http->Port());
        ASSERT_TRUE(s->waitForConnected(TestPanel::WaitMs));
    }
    guess.write(request("admin:nochmal"));
    ASSERT_TRUE(guess.waitForBytesWritten(TestPanel::WaitMs));
    user.write(request("admin:Geheim"));
    ASSERT_TRUE(user.waitForReadyRead(TestPanel::WaitMs));
    EXPECT_EQ(parsed(user.readAll()).Status, 200);
    EXPECT_EQ(guess.bytesAvailable(), 0) << "the guesser still waits";
    ASSERT_TRUE(guess.waitForReadyRead(TestPanel::WaitMs));
    EXPECT_EQ(parsed(guess.readAll()).Status, 401);
}

// Names of other sites, pointed at this machine, never reach a page; addresses and our own names do.
TEST_F(HttpInterfaceTest, OnlyOurOwnNamesReachThePages)
{
    const QByteArray port = QByteArray::number(http->Port());
    const QByteArray host = QHostInfo::localHostName().toUtf8();
    struct Case {
        QByteArray host;
        int status;
    } cases[] = {
        {"127.0.0.1:" + port, 200}, {"localhost:" + port, 200}, {"LOCALHOST.", 200}, {"[::1]:" + port, 200},
        {"192.168.7.7", 200},       {host, 200},                {"evil.example:" + port, 421},
        {"evil.example", 421},      {"localhost.evil.example", 421}, {host + ".evil.example", 421},
        {"127.0.0.1:80x", 421},     {"[::1", 421},
    };
    for (const Case& c : cases) {
        const TReply r = parsed(raw(http->Port(), "GET /TempFiles/1.JPG HTTP/1.1\r\nHost: " + c.host + "\r\nConnection: close\r\n\r\n"));
        EXPECT_EQ(r.Status, c.status) << c.host.toStdString();
        EXPECT_EQ(r.Body == "jpeg-bytes", c.status == 200) << c.host.toStdString();
    }
}

// The corners of the protocol, on raw connections.
TEST_F(HttpInterfaceTest, HeadLengthsBodiesAndHostAsTheProtocolAsks)
{
    // HEAD: the head of a GET without its body, so the next answer on the connection reads right.
    const QByteArray both = raw(http->Port(), "HEAD /TempFiles/1.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                                              "GET /TempFiles/1.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const qsizetype headEnd = both.indexOf("\r\n\r\n") + 4;
    EXPECT_TRUE(both.left(headEnd).contains("Content-Length: 10"));
    QByteArray in = both.mid(headEnd);
    EXPECT_TRUE(in.startsWith("HTTP/1.1 200 OK\r\n")) << both.toStdString();
    EXPECT_EQ(takeReply(in).value_or(TReply()).Body, "jpeg-bytes");

    struct Case {
        const char* what;
        QByteArray bytes;
        int status;
    } cases[] = {
        {"two different lengths", "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde", 400},
        {"a list of lengths", "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3, 5\r\n\r\nabcde", 400},
        {"length and coding", "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"HTTP/1.1 without Host", "GET /TempFiles/1.JPG HTTP/1.1\r\n\r\n", 400},
        {"two Hosts", "GET /TempFiles/1.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: localhost\r\n\r\n", 400},
        {"HTTP/1.0 without Host", "GET /TempFiles/1.JPG HTTP/1.0\r\n\r\n", 200},
        {"the same length twice", "POST /TempFiles/1.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 2\r\n"
                                  "Content-Length: 2\r\n\r\nab", 200},
    };
    for (const Case& c : cases) {
        const TReply r = parsed(raw(http->Port(), c.bytes));
        EXPECT_EQ(r.Status, c.status) << c.what;
        EXPECT_TRUE(r.Head.contains("Connection: close")) << c.what;
    }

    // A body beyond the bound: answered at once and cut off, not read to its end.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, http->Port());
    ASSERT_TRUE(s.waitForConnected(TestPanel::WaitMs));
    s.write("POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(limits.MaxBody + 1) + "\r\n\r\n");
    s.write(QByteArray(1000, 'b'));
    ASSERT_TRUE(s.waitForReadyRead(TestPanel::WaitMs));
    EXPECT_TRUE(s.readAll().startsWith("HTTP/1.1 413 "));
    EXPECT_TRUE(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(TestPanel::WaitMs));
}

// Requests one behind the other on one connection, a bad one among them at every place, the good
// ones with and without a credential: each request before the bad one is answered on its own
// credential (200) or for want of one (401), the bad one gets 400, and the connection ends there.
// Every bad request carries the right credential and "Connection: close" ahead of what makes it
// bad, and no Host (a later request may so take its headers without two Hosts), so a header of it
// lent to a later request would show as a 200 or an early end.
TEST_F(HttpInterfaceTest, ABadRequestAmongPipelinedOnesEndsTheConnectionAndLendsNothing)
{
    settings.PasswordProtection = true;
    settings.UserName = QStringLiteral("Admin");
    SetPassword(settings, QStringLiteral("Geheim"));
    pages->SetSettings(settings);
    const QByteArray credential = "Authorization: Basic " + QByteArray("Admin:Geheim").toBase64() + "\r\n";
    auto good = [&](bool withCredential) {
        return "GET /TempFiles/1.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (withCredential ? credential : QByteArray()) + "\r\n";
    };
    const QByteArray lent = "GET /TempFiles/1.JPG HTTP/1.1\r\n" + credential + "Connection: close\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
    } bads[] = {
        {"bad request line", "BLAH /TempFiles/1.JPG\r\n" + credential + "Connection: close\r\n\r\n"},
        {"control character in a header", lent + "X-Note: a\x01" "b\r\n\r\n"},
        {"oversized header", lent + "X-Big: " + QByteArray(limits.MaxHeaders + 1, 'a') + "\r\n\r\n"},
        {"bad Content-Length", lent + "Content-Length: 1x\r\n\r\n"},
    };
    const struct {
        const char* what;
        bool (*withCredential)(int request);
    } patterns[] = {
        {"none with a credential", [](int) { return false; }},
        {"all with a credential", [](int) { return true; }},
        {"every other with a credential", [](int i) { return i % 2 == 1; }},
    };
    constexpr int Requests = 4;
    for (const auto& bad : bads)
        for (const auto& pattern : patterns)
            for (int at = 0; at < Requests; ++at) {
                SCOPED_TRACE(std::string(bad.what) + ", " + pattern.what + ", bad request " + std::to_string(at + 1));
                QByteArray bytes;
                std::vector<int> expected;
                for (int i = 0; i < Requests; ++i) {
                    bytes += i == at ? bad.bytes : good(pattern.withCredential(i));
                    if (i < at)
                        expected.push_back(pattern.withCredential(i) ? 200 : 401);
                }
                expected.push_back(400);
                QByteArray in = raw(http->Port(), bytes);
                std::vector<int> answered;
                while (const std::optional<TReply> r = takeReply(in)) {
                    answered.push_back(r->Status);
                    EXPECT_EQ(r->Body == "jpeg-bytes", r->Status == 200);
                    EXPECT_EQ(r->Head.contains("Connection: close"), r->Status == 400) << r->Head.toStdString();
                }
                EXPECT_EQ(answered, expected);
                EXPECT_TRUE(in.isEmpty()) << in.toStdString();
            }

    // As a user met them: a request without a credential behind one whose header is bad (it is
    // never served on that one's credential); a bad line the client waits behind (answered at
    // once); a bad request saying "Connection: close" before its bad line, two requests behind it.
    const struct {
        const char* what;
        QByteArray bytes;
        std::vector<int> expected;
    } met[] = {
        {"401, then a bad header, then no credential",
         good(false) + "GET /TempFiles/1.JPG HTTP/1.1\r\n" + credential + "X-Note: a\x01" "b\r\n\r\n" + good(false),
         {401, 400}},
        {"a request, then BLAH", good(true) + "BLAH\r\n", {200, 400}},
        {"a request, a bad one saying close, two requests",
         good(true) + "GET /TempFiles/1.JPG HTTP/1.1\r\nConnection: close\r\nX-Note: a\x7f" "b\r\n\r\n" + good(true)
             + good(true),
         {200, 400}},
    };
    for (const auto& m : met) {
        QByteArray in = raw(http->Port(), m.bytes);
        std::vector<int> answered;
        while (const std::optional<TReply> r = takeReply(in))
            answered.push_back(r->Status);
        EXPECT_EQ(answered, m.expected) << m.what;
        EXPECT_TRUE(in.isEmpty()) << m.what;
    }
}

// One panel holds twenty requests and answers none: the other panel and the home page are served
// meanwhile, and what the hung panel cannot hold is refused at once with 503.
TEST_F(HttpInterfaceTest, AHungPanelHoldsUpNoOtherPage)
{
    TestPanel hung, other;
    join(hung, "hängt", 1);
    join(other, "läuft", 2);
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < 20; ++i) {
        flood.push_back(std::make_unique<QTcpSocket>());
        flood.back()->connectToHost(QHostAddress::LocalHost, http->Port());
        ASSERT_TRUE(flood.back()->waitForConnected(TestPanel::WaitMs));
        flood.back()->write("GET /Front?ClientNo=1&FPLNo=" + QByteArray::number(i) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_TRUE(flood.back()->waitForBytesWritten(TestPanel::WaitMs));
    }
    // The first to arrive is in hand, and stays unanswered.
    const std::optional<QByteArray> inHand = hung.Message();
    ASSERT_TRUE(inHand && inHand->startsWith("FPL="));
    const size_t first = size_t(inHand->mid(4).toInt());
    ASSERT_LT(first, flood.size());
    std::vector<QByteArray> answers(flood.size());
    int refused = 0;
    for (QDeadlineTimer until(TestPanel::WaitMs); refused < 12 && !until.hasExpired();) {
        for (size_t i = 0; i < flood.size(); ++i) {
            if (flood[i]->waitForReadyRead(5))
                answers[i] += flood[i]->readAll();
        }
        refused = int(std::count_if(answers.begin(), answers.end(), [](const QByteArray& a) { return a.startsWith("HTTP/1.1 503 "); }));
    }
    EXPECT_EQ(refused, 20 - 8);
    for (const QByteArray& a : answers)
        if (!a.isEmpty())
            EXPECT_TRUE(a.contains("\r\nRetry-After: 5\r\n"));

    auto page = fetch("/Front?ClientNo=2&FPLNo=0");
    ASSERT_TRUE(other.ServePage(0, "", {"<P>läuft</P>"}));
    EXPECT_EQ(page.get().Body, "<P>läuft</P>");
    auto home = fetch("/");
    ASSERT_EQ(other.Message(), QByteArray("Name?"));
    EXPECT_EQ(other.AnswerHandshake("läuft", 2), 2);
    const TReply homePage = home.get();
    EXPECT_TRUE(homePage.Body.contains("hängt</A>")) << homePage.Body.toStdString();
    EXPECT_TRUE(homePage.Body.contains("läuft</A>"));
    EXPECT_EQ(std::count_if(answers.begin(), answers.end(), [](const QByteArray& a) { return a.isEmpty(); }), 8)
        << "the held requests are all still waiting";

    // Late, the hung panel answers: what it held was kept.
    EXPECT_EQ(hung.Line(), QByteArray());
    hung.Send("1");
    hung.Send("<P>endlich</P>");
    ASSERT_TRUE(flood[first]->waitForReadyRead(TestPanel::WaitMs));
    EXPECT_TRUE(flood[first]->readAll().endsWith("<P>endlich</P>"));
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
        limits.IdleAfterMs = 0; // a connection that sends nothing is idle at once
        HttpInterfaceTest::SetUp();
    }
};

TEST_F(HttpLimitsTest, SlowAndOversizedClientsAreCutOffOthersServed)
{
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, http->Port());
    ASSERT_TRUE(slow.waitForConnected(TestPanel::WaitMs));
    bool cut = false;
    for (char c : QByteArray("GET /TempFiles/1.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\n")) {
        slow.write(&c, 1);
        slow.waitForBytesWritten(100);
        // A write after the cut may be what finds it: the socket is then closed already.
        if (slow.state() == QAbstractSocket::UnconnectedState || slow.waitForDisconnected(100)) {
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
    other.write("GET /TempFiles/1.JPG HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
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
        s.write("GET /Front?ClientNo=1&FPLNo=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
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

// Runs headless Chromium on `url` while this thread plays panel 1: every page request gets the
// next of `pages` (the last one again once they are used up), every action is noted. The page's
// DOM as the browser ends with it. Its virtual time ends before a panel page reloads itself (5 s),
// so the dump never falls into that reload.
// The tab stays in one renderer process even where it changes sites: a change of sites otherwise
// moves it to a fresh process (site isolation, and the back-forward cache's swap), the virtual
// time runs out amid that move, and the dump comes back empty, the more often the busier the
// machine. What the browser sends (cookies, Sec-Fetch headers) does not depend on its processes.
QByteArray browse(const QString& chromium, const QString& url, TestPanel& p, const QList<QList<QByteArray>>& pages,
                  QList<QByteArray>& actions)
{
    QTemporaryDir profile;
    QProcess browser;
    browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                             QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                             QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                             QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile.path(),
                             QStringLiteral("--disable-site-isolation-trials"),
                             QStringLiteral("--disable-features=IsolateOrigins,site-per-process,BackForwardCache,"
                                            "ProactivelySwapBrowsingInstance,RenderDocument"),
                             QStringLiteral("--virtual-time-budget=3000"), QStringLiteral("--dump-dom"), url});
    int served = 0;
    for (QDeadlineTimer until(60000); !browser.waitForFinished(1) && !until.hasExpired();) {
        if (!p.socket.canReadLine() && !p.socket.waitForReadyRead(20))
            continue;
        const std::optional<QByteArray> line = p.Line();
        if (!line)
            break;
        if (line->startsWith("FPL=")) {
            p.Line(); // the control line
            const QList<QByteArray>& page = pages[std::min<qsizetype>(served++, pages.size() - 1)];
            p.Send(QByteArray::number(page.size()));
            for (const QByteArray& l : page)
                p.Send(l);
        } else if (*line == "Action!") {
            const std::optional<QByteArray> control = p.Line();
            const std::optional<QByteArray> action = p.Line();
            actions.append(control.value_or("") + ' ' + action.value_or(""));
        }
    }
    if (browser.state() != QProcess::NotRunning) {
        browser.kill();
        browser.waitForFinished(5000);
    }
    return browser.readAllStandardOutput();
}

// A real browser. A page of another site tries the switch's action by picture, fetch and form
// while the browser holds a session of ours: the panel hears nothing. The panel's own page,
// clicked, still switches it, and the browser follows the redirect to the fresh page.
TEST_F(HttpInterfaceTest, ChromiumActsOnlyFromOurOwnPages)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/deps.sh)";
    TestPanel p;
    join(p, "Anlage", 1);
    const QByteArray ours = "http://127.0.0.1:" + QByteArray::number(http->Port());

    // The other site: Python's own HTTP server on "localhost", another site than 127.0.0.1.
    QTemporaryDir site;
    QFile attack(site.filePath(QStringLiteral("attack.html")));
    ASSERT_TRUE(attack.open(QIODevice::WriteOnly));
    const QByteArray details = ours + "/Details?ClientNo=1&FPLNo=0&Control=S1&Action=";
    attack.write("<!DOCTYPE html><html><head><meta name=\"referrer\" content=\"no-referrer\"></head><body>"
                 "<img referrerpolicy=\"no-referrer\" src=\"" + details + "2\">"
                 "<img referrerpolicy=\"no-referrer\" src=\"" + ours + "/Submit?Client1.FPL0.S1=1\">"
                 "<form id=\"f\" method=\"GET\" action=\"" + ours + "/Details\"><input name=\"ClientNo\" value=\"1\">"
                 "<input name=\"FPLNo\" value=\"0\"><input name=\"Control\" value=\"S1\"><input name=\"Action\" value=\"4\">"
                 "</form><script>fetch(\"" + details + "3\", {mode: \"no-cors\", credentials: \"include\"}).finally("
                 "function() { setTimeout(function() { document.getElementById(\"f\").submit(); }, 200); });</script>"
                 "</body></html>");
    attack.close();
    quint16 sitePort = 0;
    {
        QTcpServer free;
        ASSERT_TRUE(free.listen(QHostAddress::LocalHost, 0));
        sitePort = free.serverPort();
    }
    QProcess other;
    other.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("--bind"),
                                                       QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), site.path(),
                                                       QString::number(sitePort)});
    ASSERT_TRUE(other.waitForStarted(5000));
    QTcpSocket probe;
    for (QDeadlineTimer until(10000); !until.hasExpired(); QThread::msleep(50)) {
        probe.connectToHost(QHostAddress::LocalHost, sitePort);
        if (probe.waitForConnected(200))
            break;
    }
    ASSERT_EQ(probe.state(), QAbstractSocket::ConnectedState) << "the other site did not start";
    probe.abort();

    // Our page first, so the browser holds a session of ours, then off to the other site.
    QList<QByteArray> actions;
    const QByteArray goAway = "<P>S1: AUS</P><script>setTimeout(function() { location.href = \"http://localhost:"
                            + QByteArray::number(sitePort) + "/attack.html\"; }, 50);</script>";
    const QByteArray attacked = browse(chromium, QString::fromLatin1(ours + "/Front?ClientNo=1&FPLNo=0"), p, {{goAway}}, actions);
    other.terminate();
    other.waitForFinished(5000);
    EXPECT_TRUE(actions.isEmpty()) << actions.join(" | ").toStdString();
    EXPECT_TRUE(attacked.contains("nicht ausgeführt")) << "the form's attempt was refused: " << attacked.toStdString();

    const QByteArray clicking = "<A id=\"s\" HREF=\"/Details?ClientNo=1&FPLNo=0&Control=S1&Action=2\">S1: AUS</A><script>"
                                "if (!sessionStorage.getItem(\"done\")) { sessionStorage.setItem(\"done\", \"1\");"
                                " document.getElementById(\"s\").click(); }</script>";
    const QByteArray switched = browse(chromium, QString::fromLatin1(ours + "/Front?ClientNo=1&FPLNo=0"), p,
                                       {{clicking}, {"<P>S1: EIN</P>"}}, actions);
    EXPECT_EQ(actions, QList<QByteArray>{"S1 2"});
    EXPECT_TRUE(switched.contains("S1: EIN")) << switched.toStdString();
}

QString chromiumOrSkip()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

// A real browser holds a page of ours; a token of another session, or its own from before its
// session was renewed, is refused, and the panel hears nothing.
TEST_F(HttpInterfaceTest, ChromiumRefusesAnotherSessionsTokenAndARenewedOne)
{
    const QString chromium = chromiumOrSkip();
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/deps.sh)";
    TestPanel p;
    join(p, "Anlage", 1);
    const TBrowserSession other = open(p, 1);
    const QByteArray ours = "http://127.0.0.1:" + QByteArray::number(http->Port());
    QList<QByteArray> actions;
    // Built in the script, so the page's own token is not put in front of it.
    const QByteArray foreign = "<P>S1</P><script>if (!sessionStorage.getItem(\"done\")) { sessionStorage.setItem(\"done\", \"1\");"
                               " location.href = \"/Det\" + \"ails?Token=" + other.Token
                             + "&ClientNo=1&FPLNo=0&Control=S1&Action=2\"; }</script>";
    const QByteArray refused = browse(chromium, QString::fromLatin1(ours + "/Front?ClientNo=1&FPLNo=0"), p, {{foreign}}, actions);
    EXPECT_TRUE(actions.isEmpty()) << actions.join(" | ").toStdString();
    EXPECT_TRUE(refused.contains("nicht ausgeführt")) << refused.toStdString();

    // Every page renews the session: the link kept from the first page is worth nothing on the second.
    pages->SetSessionTimes(0, TActionTokens::LifetimeMs);
    const QByteArray keeping = "<A id=\"s\" HREF=\"/Details?ClientNo=1&FPLNo=0&Control=S1&Action=2\">S1</A><script>"
                               "var kept = sessionStorage.getItem(\"kept\");"
                               "if (!kept) { sessionStorage.setItem(\"kept\", document.getElementById(\"s\").href); location.reload(); }"
                               "else if (!sessionStorage.getItem(\"done\")) { sessionStorage.setItem(\"done\", \"1\"); location.href = kept; }"
                               "</script>";
    const QByteArray renewed = browse(chromium, QString::fromLatin1(ours + "/Front?ClientNo=1&FPLNo=0"), p, {{keeping}}, actions);
    EXPECT_TRUE(actions.isEmpty()) << actions.join(" | ").toStdString();
    EXPECT_TRUE(renewed.contains("nicht ausgeführt")) << renewed.toStdString();
}

// The English server's home page and error page, as a browser shows them.
TEST_F(HttpInterfaceTest, ChromiumShowsTheEnglishServerInEnglish)
{
    const QString chromium = chromiumOrSkip();
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/deps.sh)";
    write(QStringLiteral("HTML/Error.en.html"), "<P>The page is not available</P>\n");
    write(QStringLiteral("HTML/Welcome.en.html"), "<H1>Welcome</H1>\n");
    pages->SetLanguage(1);
    TestPanel p;
    join(p, "Anlage", 1);
    const QByteArray ours = "http://127.0.0.1:" + QByteArray::number(http->Port());
    QList<QByteArray> actions;
    const QByteArray home = browse(chromium, QString::fromLatin1(ours + "/"), p, {{}}, actions);
    EXPECT_TRUE(home.contains("<h1>Welcome</h1>")) << home.toStdString();
    EXPECT_FALSE(home.contains("Willkommen"));
    const QByteArray error = browse(chromium, QString::fromLatin1(ours + "/Front?ClientNo=9&FPLNo=0"), p, {{}}, actions);
    EXPECT_TRUE(error.contains("The page is not available")) << error.toStdString();
    EXPECT_FALSE(error.contains("Fehler"));
}

} // namespace
