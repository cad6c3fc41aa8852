#include "webserver/weblink.h"

#include "tests/webserver/testpanel.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

namespace {

QByteArray randomToken()
{
    QByteArray t(32, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(t.data()), 8);
    return t;
}

// Waits for a condition another thread brings about; false only when it never comes.
template <typename F> bool eventually(F condition)
{
    for (int i = 0; i < 2000; ++i) {
        if (condition())
            return true;
        QThread::msleep(5);
    }
    return condition();
}

class WebLinkTest : public ::testing::Test {
protected:
    void start(TWebLinkLimits limits = {})
    {
        limits.PeerCheckMs = std::min(limits.PeerCheckMs, 1000);
        server = std::make_unique<TWebLinkServer>(root, token, limits);
        QString error;
        ASSERT_TRUE(server->Listen(0, &error)) << error.toStdString();
    }

    QStringList listed()
    {
        QStringList l = server->Applications();
        l.sort();
        return l;
    }

    // A page a browser asks for while the test plays the panel: its lines, none when it failed.
    std::future<std::optional<QByteArray>> fetch(int clientNo, int tab, const QByteArray& control = {})
    {
        auto answer = std::make_shared<std::promise<std::optional<QByteArray>>>();
        server->FPLContent(clientNo, tab, control, [answer](TPageReply page) {
            answer->set_value(page.Answer == TPanelAnswer::Ok ? std::optional(page.Body) : std::nullopt);
        });
        return answer->get_future();
    }
    std::future<TPanelAnswer> fetchAnswer(int clientNo, int tab)
    {
        auto answer = std::make_shared<std::promise<TPanelAnswer>>();
        server->FPLContent(clientNo, tab, {}, [answer](TPageReply page) { answer->set_value(page.Answer); });
        return answer->get_future();
    }
    std::future<TPanelAnswer> relay(int clientNo, const QByteArray& control, const QByteArray& action)
    {
        auto answer = std::make_shared<std::promise<TPanelAnswer>>();
        server->Action(clientNo, control, action, [answer](TPanelAnswer a) { answer->set_value(a); });
        return answer->get_future();
    }
    std::future<QList<TPanelInfo>> handshakeAll()
    {
        auto answer = std::make_shared<std::promise<QList<TPanelInfo>>>();
        server->HandshakeAll([answer](const QList<TPanelInfo>& panels) { answer->set_value(panels); });
        return answer->get_future();
    }

    const QByteArray token = randomToken();
    const QString root = QStringLiteral("/home/u/.local/share/TSWebServer10/wwwRoot/");
    std::unique_ptr<TWebLinkServer> server;
};

TEST_F(WebLinkTest, NewPanelsCountUpAndClaimedNumbersStay)
{
    start();
    QByteArray webRoot;
    TestPanel a, b, c, d;
    ASSERT_TRUE(a.Connect(server->Port(), token));
    ASSERT_EQ(a.Message(), QByteArray("Name?"));
    EXPECT_EQ(a.AnswerHandshake("Anlage A", 0, &webRoot), 1);
    EXPECT_EQ(webRoot, root.toUtf8());
    EXPECT_EQ(b.Join(server->Port(), token, "Anlage B", 0), 2);
    EXPECT_EQ(c.Join(server->Port(), token, "Anlage C", 5), 5);
    EXPECT_EQ(server->LastClientNo(), 2);
    // A second claim of 5 while the first holder is still connected.
    EXPECT_EQ(d.Join(server->Port(), token, "Anlage D", 5), 3);
    EXPECT_TRUE(eventually([&] { return listed() == QStringList({"Anlage A", "Anlage B", "Anlage C", "Anlage D"}); }));
    EXPECT_EQ(server->PanelCount(), 4);
}

TEST_F(WebLinkTest, NewNumbersSkipThoseOldPanelsStillHold)
{
    start();
    // After a restart of the server, panels from before come back with their numbers.
    TestPanel old1, old3, fresh1, fresh2;
    EXPECT_EQ(old1.Join(server->Port(), token, "alt 1", 1), 1);
    EXPECT_EQ(old3.Join(server->Port(), token, "alt 3", 3), 3);
    EXPECT_EQ(fresh1.Join(server->Port(), token, "neu", 0), 2);
    EXPECT_EQ(fresh2.Join(server->Port(), token, "neu", 0), 4);
}

TEST_F(WebLinkTest, PageRequestsRelayTheCountedLines)
{
    struct Case {
        const char* what;
        QList<QByteArray> reply; // count line, then the HTML lines
        QByteArray body;
    };
    const Case cases[] = {
        {"no lines", {"0"}, ""},
        {"negative count", {"-1"}, ""},
        {"three lines joined without separator", {"3", "<p>", "Wert: 3,5 V", "</p>"}, "<p>Wert: 3,5 V</p>"},
        {"empty lines count", {"2", "", "x"}, "x"},
    };
    start();
    TestPanel p;
    ASSERT_EQ(p.Join(server->Port(), token, "Anlage", 0), 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto page = fetch(1, 2);
        EXPECT_EQ(p.Message(), QByteArray("FPL=2"));
        EXPECT_EQ(p.Line(), QByteArray()); // the whole tab: an empty control line
        for (const QByteArray& line : k.reply)
            p.Send(line);
        const std::optional<QByteArray> end = p.Message();
        ASSERT_TRUE(end);
        EXPECT_FALSE(end->isEmpty());
        EXPECT_EQ(page.get(), std::optional<QByteArray>(k.body));
    }
    auto details = fetch(1, 0, "Schalter1");
    EXPECT_TRUE(p.ServePage(0, "Schalter1", {"<b>Schalter1</b>"}));
    EXPECT_EQ(details.get(), std::optional<QByteArray>("<b>Schalter1</b>"));
}

TEST_F(WebLinkTest, ABadReplyFailsThePageAndCutsOffOnlyThatPanel)
{
    struct Case {
        const char* what;
        QList<QByteArray> reply;
    };
    const Case cases[] = {
        {"count not a number", {"x"}},
        {"empty count", {""}},
        {"count beyond the bound", {"1000000000"}},
        {"count beyond 32 bits", {"99999999999"}},
        {"line beyond the bound", {"1", QByteArray(4096, 'a')}},
        {"page beyond the bound", {"20", QByteArray(900, 'a'), QByteArray(900, 'b'), QByteArray(900, 'c')}},
    };
    TWebLinkLimits limits;
    limits.MaxLineBytes = 1024;
    limits.MaxPageBytes = 2048;
    start(limits);
    TestPanel other;
    ASSERT_EQ(other.Join(server->Port(), token, "andere", 0), 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestPanel p;
        const int n = p.Join(server->Port(), token, "Anlage", 0);
        ASSERT_GT(n, 1);
        auto page = fetch(n, 1);
        EXPECT_EQ(p.Message(), QByteArray("FPL=1"));
        EXPECT_EQ(p.Line(), QByteArray());
        for (const QByteArray& line : k.reply)
            p.Send(line);
        EXPECT_EQ(page.get(), std::nullopt);
        EXPECT_TRUE(p.ClosedByServer());

        // The remaining panel is asked again for its name, then served as before.
        ASSERT_EQ(other.Message(), QByteArray("Name?"));
        EXPECT_EQ(other.AnswerHandshake("andere", 1), 1);
        auto fine = fetch(1, 0);
        EXPECT_TRUE(other.ServePage(0, {}, {"ok"}));
        EXPECT_EQ(fine.get(), std::optional<QByteArray>("ok"));
    }
}

TEST_F(WebLinkTest, APanelThatDoesNotAnswerIsCutOffSoNoLateReplyIsTaken)
{
    TWebLinkLimits limits;
    limits.LineMs = 200;
    start(limits);
    TestPanel p;
    ASSERT_EQ(p.Join(server->Port(), token, "langsam", 0), 1);
    auto page = fetch(1, 0);
    EXPECT_EQ(p.Message(), QByteArray("FPL=0"));
    EXPECT_EQ(page.get(), std::nullopt);
    EXPECT_TRUE(p.ClosedByServer());
    EXPECT_EQ(fetch(1, 0).get(), std::nullopt);
}

TEST_F(WebLinkTest, ASlowPanelHoldsUpOnlyItsOwnPages)
{
    start();
    TestPanel slow, quick;
    ASSERT_EQ(slow.Join(server->Port(), token, "langsam", 0), 1);
    ASSERT_EQ(quick.Join(server->Port(), token, "schnell", 0), 2);
    auto waiting = fetch(1, 0);
    EXPECT_EQ(slow.Message(), QByteArray("FPL=0"));
    EXPECT_EQ(slow.Line(), QByteArray());
    auto served = fetch(2, 0);
    EXPECT_TRUE(quick.ServePage(0, {}, {"schnell"}));
    EXPECT_EQ(served.get(), std::optional<QByteArray>("schnell"));
    // A second page of the slow panel waits behind the first; nothing of it is written yet. A
    // browser asking for the same page meanwhile shares its answer; one asking for the page in
    // hand gets one built after it asked.
    auto queued = fetch(1, 3);
    auto sameQueued = fetch(1, 3);
    auto sameAsFirst = fetch(1, 0);
    slow.Send("1");
    slow.Send("erste");
    EXPECT_EQ(waiting.get(), std::optional<QByteArray>("erste"));
    EXPECT_EQ(slow.Message(), QByteArray("OK"));
    EXPECT_TRUE(slow.ServePage(3, {}, {"dritte"}));
    EXPECT_EQ(queued.get(), std::optional<QByteArray>("dritte"));
    EXPECT_EQ(sameQueued.get(), std::optional<QByteArray>("dritte"));
    EXPECT_TRUE(slow.ServePage(0, {}, {"neu"}));
    EXPECT_EQ(sameAsFirst.get(), std::optional<QByteArray>("neu"));
}

// A panel holds only a few browsers' requests: more are busy at once, and one that waits its turn
// too long gives up while the panel goes on with the one in hand. What gave up is never sent.
TEST_F(WebLinkTest, APanelHoldsFewRequestsAndEachOnlySoLong)
{
    TWebLinkLimits limits;
    limits.MaxWaiting = 3;
    limits.LineMs = 400;
    limits.KeepAliveMs = 20; // the queue is looked at this often
    start(limits);
    TestPanel p;
    ASSERT_EQ(p.Join(server->Port(), token, "zäh", 0), 1);
    auto first = fetch(1, 0);
    EXPECT_EQ(p.Message(), QByteArray("FPL=0"));
    EXPECT_EQ(p.Line(), QByteArray());
    auto second = fetchAnswer(1, 1);
    auto third = relay(1, "Schalter1", "2");
    EXPECT_EQ(fetchAnswer(1, 2).get(), TPanelAnswer::Busy); // at once: the panel holds three

    // The panel works on its page, each line in time, until the two behind it have given up.
    constexpr int lines = 200;
    p.Send(QByteArray::number(lines));
    int sent = 0;
    for (; sent < lines && second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++sent) {
        p.Send("<p>");
        QThread::msleep(20);
    }
    ASSERT_LT(sent, lines) << "the waiting requests never gave up";
    EXPECT_EQ(second.get(), TPanelAnswer::Busy);
    EXPECT_EQ(third.get(), TPanelAnswer::Busy);
    for (; sent < lines; ++sent)
        p.Send("<p>");
    EXPECT_EQ(first.get(), std::optional<QByteArray>(QByteArray("<p>").repeated(lines)));
    EXPECT_EQ(p.Message(), QByteArray("OK"));
    auto next = fetch(1, 5);
    EXPECT_TRUE(p.ServePage(5, {}, {"weiter"})) << "nothing of what gave up reached the panel";
    EXPECT_EQ(next.get(), std::optional<QByteArray>("weiter"));
}

// The home page waits for no panel: it lists them as last seen at once, and the handshakes go on
// behind it, to every panel not busy with a page; the next home page shows their answers.
TEST_F(WebLinkTest, TheHomePageListsPanelsAsLastSeenAtOnce)
{
    start();
    TestPanel busy, silent, quick;
    ASSERT_EQ(busy.Join(server->Port(), token, "beschäftigt", 0), 1);
    ASSERT_EQ(silent.Join(server->Port(), token, "still", 0), 2);
    ASSERT_EQ(quick.Join(server->Port(), token, "flink", 0), 3);
    auto page = fetch(1, 0);
    ASSERT_EQ(busy.Message(), QByteArray("FPL=0"));
    QList<TPanelInfo> panels = handshakeAll().get(); // while the silent panel has not even been asked
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(panels[0].Name, QStringLiteral("beschäftigt"));
    EXPECT_EQ(panels[1].Name, QStringLiteral("still"));
    EXPECT_EQ(panels[1].ClientNo, 2);
    EXPECT_EQ(panels[2].Name, QStringLiteral("flink"));
    ASSERT_EQ(quick.Message(), QByteArray("Name?"));
    EXPECT_EQ(quick.AnswerHandshake("flink neu", 3), 3);
    ASSERT_EQ(silent.Message(), QByteArray("Name?"));
    panels = handshakeAll().get();
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(panels[2].Name, QStringLiteral("flink neu"));

    // The busy panel was not asked: its page goes on where it was.
    EXPECT_EQ(busy.Line(), QByteArray());
    busy.Send("1");
    busy.Send("fertig");
    EXPECT_EQ(page.get(), std::optional<QByteArray>("fertig"));
    EXPECT_EQ(busy.Message(), QByteArray("OK"));
}

TEST_F(WebLinkTest, APageThatTricklesBeyondItsTimeIsCutOff)
{
    TWebLinkLimits limits;
    limits.PageMs = 300; // each line comes in time, the page as a whole does not
    start(limits);
    TestPanel p;
    ASSERT_EQ(p.Join(server->Port(), token, "tröpfelnd", 0), 1);
    auto page = fetch(1, 0);
    EXPECT_EQ(p.Message(), QByteArray("FPL=0"));
    p.Line();
    p.Send("100");
    for (int i = 0; i < 100 && p.socket.state() == QAbstractSocket::ConnectedState; ++i) {
        p.Send("<p>");
        p.socket.waitForReadyRead(50);
    }
    EXPECT_EQ(page.get(), std::nullopt);
    EXPECT_TRUE(p.ClosedByServer());
}

TEST_F(WebLinkTest, UnknownPanelsAndLineBreaksInRelayedTextAreRefused)
{
    start();
    TestPanel p;
    ASSERT_EQ(p.Join(server->Port(), token, "Anlage", 0), 1);
    EXPECT_EQ(relay(7, "Schalter1", "1").get(), TPanelAnswer::Failed);
    EXPECT_EQ(fetch(7, 0).get(), std::nullopt);
    EXPECT_EQ(relay(1, "Schalter1\r\nShutDown!", "1").get(), TPanelAnswer::Failed);
    EXPECT_EQ(relay(1, "Schalter1", "1\n").get(), TPanelAnswer::Failed);
    EXPECT_EQ(fetch(1, 0, "a\nb").get(), std::nullopt);
    EXPECT_EQ(relay(1, "Schalter1", "12").get(), TPanelAnswer::Ok);
    EXPECT_EQ(p.Message(), QByteArray("Action!")); // the refused ones sent nothing
    EXPECT_EQ(p.Line(), QByteArray("Schalter1"));
    EXPECT_EQ(p.Line(), QByteArray("12"));
}

TEST_F(WebLinkTest, KeepAlivesNeverFallInsideAnAction)
{
    TWebLinkLimits limits;
    limits.KeepAliveMs = 1;
    start(limits);
    TestPanel p;
    ASSERT_EQ(p.Join(server->Port(), token, "Anlage", 0), 1);
    constexpr int count = 1000;
    auto browser = std::async(std::launch::async, [&] {
        int relayed = 0;
        for (int i = 0; i < count; ++i)
            relayed += relay(1, "Knopf" + QByteArray::number(i), QByteArray::number(i % 13 + 1)).get() == TPanelAnswer::Ok;
        return relayed;
    });
    int keepAlives = 0;
    for (int i = 0; i < count; ++i) {
        std::optional<QByteArray> line = p.Line();
        for (; line && line->isEmpty(); line = p.Line())
            ++keepAlives;
        ASSERT_EQ(line, QByteArray("Action!")) << "action " << i;
        ASSERT_EQ(p.Line(), "Knopf" + QByteArray::number(i)) << "action " << i;
        ASSERT_EQ(p.Line(), QByteArray::number(i % 13 + 1)) << "action " << i;
    }
    EXPECT_EQ(browser.get(), count);
    // Keep-alives went on meanwhile, so the test really interleaved them.
    while (keepAlives == 0 && p.Line() == QByteArray())
        ++keepAlives;
    EXPECT_GT(keepAlives, 0);
}

TEST_F(WebLinkTest, WhenAPanelLeavesTheListIsRebuiltFromTheOthers)
{
    start();
    TestPanel a, b, c;
    ASSERT_EQ(a.Join(server->Port(), token, "Anlage A", 0), 1);
    ASSERT_EQ(b.Join(server->Port(), token, "Anlage B", 0), 2);
    ASSERT_EQ(c.Join(server->Port(), token, "Anlage C", 0), 3);
    ASSERT_TRUE(eventually([&] { return listed().size() == 3; }));

    b.socket.disconnectFromHost();
    // The refresh hands back the number as the panel sends it and changes nothing.
    ASSERT_EQ(a.Message(), QByteArray("Name?"));
    EXPECT_EQ(a.AnswerHandshake("Anlage A (neu)", 1), 1);
    ASSERT_EQ(c.Message(), QByteArray("Name?"));
    EXPECT_EQ(c.AnswerHandshake("Anlage C", 0), 0);
    EXPECT_TRUE(eventually([&] { return listed() == QStringList({"Anlage A (neu)", "Anlage C"}); }));
    EXPECT_EQ(server->PanelCount(), 2);
    EXPECT_EQ(server->LastClientNo(), 3);

    auto page = fetch(3, 0);
    EXPECT_TRUE(c.ServePage(0, {}, {}));
    EXPECT_EQ(page.get(), std::optional<QByteArray>(""));
}

TEST_F(WebLinkTest, TheHomePageHandshakesWithEveryPanelInOrder)
{
    start();
    TestPanel a, b;
    ASSERT_EQ(a.Join(server->Port(), token, "A", 0), 1);
    ASSERT_EQ(b.Join(server->Port(), token, "B", 0), 2);
    auto all = handshakeAll();
    // Answered in the other order: each panel's exchange runs on its own.
    ASSERT_EQ(b.Message(), QByteArray("Name?"));
    EXPECT_EQ(b.AnswerHandshake("B2", 2), 2);
    ASSERT_EQ(a.Message(), QByteArray("Name?"));
    EXPECT_EQ(a.AnswerHandshake("A2", 0), 3); // a panel without a number gets one here too
    EXPECT_EQ(all.get().size(), 2);
    const QList<TPanelInfo> panels = handshakeAll().get();
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[0].ClientNo, 3);
    EXPECT_EQ(panels[0].Name, QStringLiteral("A2"));
    EXPECT_EQ(panels[1].ClientNo, 2);
    EXPECT_EQ(panels[1].Name, QStringLiteral("B2"));
    EXPECT_TRUE(server->Publishes(3));
    EXPECT_FALSE(server->Publishes(1));

    // A panel that answers with no number is cut off; the other stays listed.
    ASSERT_EQ(a.Message(), QByteArray("Name?"));
    a.Line();
    a.Send("A3");
    a.Send("drei");
    ASSERT_EQ(b.Message(), QByteArray("Name?"));
    EXPECT_EQ(b.AnswerHandshake("B3", 2), 2);
    EXPECT_TRUE(a.ClosedByServer());
    EXPECT_EQ(b.Message(), QByteArray("Name?")); // the refresh after a panel went
    EXPECT_EQ(b.AnswerHandshake("B3", 2), 2);
    EXPECT_FALSE(server->Publishes(3));
    EXPECT_EQ(handshakeAll().get().size(), 1);

    // Started again, the panel of number 3 comes with a new one: its old number leads there.
    EXPECT_EQ(server->Successor(3), std::nullopt);
    TestPanel again;
    ASSERT_EQ(again.Join(server->Port(), token, "A2", 0), 4);
    EXPECT_EQ(server->Successor(3), std::optional<int>(4));
    EXPECT_EQ(server->Successor(2), std::nullopt) << "a connected panel is its own";
    EXPECT_EQ(server->Successor(99), std::nullopt);
}

TEST_F(WebLinkTest, ShutDownReachesEveryPanel)
{
    start();
    TestPanel a, b;
    ASSERT_EQ(a.Join(server->Port(), token, "A", 0), 1);
    ASSERT_EQ(b.Join(server->Port(), token, "B", 0), 2);
    server->ShutDown(TestPanel::WaitMs);
    EXPECT_EQ(a.Message(), QByteArray("ShutDown!"));
    EXPECT_EQ(b.Message(), QByteArray("ShutDown!"));
}

TEST_F(WebLinkTest, WithoutTheTokenNoNameIsAsked)
{
    start();
    struct Case {
        const char* what;
        std::function<void(TestPanel&)> act;
    };
    const Case cases[] = {
        {"wrong token", [&](TestPanel& p) { EXPECT_FALSE(platform::clientPeerCheck(p.socket, randomToken(), TestPanel::WaitMs)); }},
        {"no token", [&](TestPanel& p) { EXPECT_FALSE(platform::clientPeerCheck(p.socket, {}, TestPanel::WaitMs)); }},
        {"silence", [&](TestPanel&) {}},
        {"a made-up proof", [&](TestPanel& p) {
             p.Line();
             p.Send(QByteArray(32, 'a') + ' ' + QByteArray(64, 'b'));
         }},
        {"Name? skipped", [&](TestPanel& p) {
             p.Line();
             p.Send("Anlage");
             p.Send("0");
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestPanel p;
        p.socket.connectToHost(QHostAddress::LocalHost, server->Port());
        ASSERT_TRUE(p.socket.waitForConnected(TestPanel::WaitMs));
        k.act(p);
        EXPECT_TRUE(p.ClosedByServer());
        EXPECT_FALSE(p.rest.contains("Name?"));
    }
    EXPECT_EQ(server->PanelCount(), 0);
    EXPECT_EQ(server->LastClientNo(), 0);
}

TEST_F(WebLinkTest, APanelThatAnnouncedItselfIsWaitedForAndStrangersPushOutEachOther)
{
    TWebLinkLimits limits;
    limits.MaxUncheckedConnections = 4;
    start(limits);
    struct Case {
        const char* what;
        QByteArray announcedWith;
        bool waitedFor;
    };
    const Case cases[] = {
        {"announced with the token", token, true},
        {"announced with another token", randomToken(), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestPanel p;
        p.socket.connectToHost(QHostAddress::LocalHost, server->Port());
        ASSERT_TRUE(p.socket.waitForConnected(TestPanel::WaitMs));
        platform::PeerCheck announcing(platform::PeerCheck::Role::Client, k.announcedWith);
        p.Send(announcing.announceLine());
        // Longer than a stranger is given, and more strangers behind it than the server keeps
        // unproven (each taken in before the next).
        QThread::msleep(1500);
        std::vector<std::unique_ptr<TestPanel>> strangers;
        for (int i = 0; i < 6; ++i) {
            strangers.push_back(std::make_unique<TestPanel>());
            strangers.back()->socket.connectToHost(QHostAddress::LocalHost, server->Port());
            ASSERT_TRUE(strangers.back()->socket.waitForConnected(TestPanel::WaitMs));
            ASSERT_TRUE(strangers.back()->Line());
        }
        if (!k.waitedFor) {
            EXPECT_TRUE(p.ClosedByServer());
            EXPECT_FALSE(p.rest.contains("Name?"));
            continue;
        }
        // The proof comes late, and with the token: the panel is in.
        platform::PeerCheck check(platform::PeerCheck::Role::Client, token);
        const std::optional<QByteArray> challenge = p.Line();
        ASSERT_TRUE(challenge);
        p.Send(check.take(*challenge));
        const std::optional<QByteArray> proof = p.Line();
        ASSERT_TRUE(proof);
        check.take(*proof);
        EXPECT_EQ(check.state(), platform::PeerCheck::State::Passed);
        ASSERT_EQ(p.Message(), QByteArray("Name?"));
        EXPECT_EQ(p.AnswerHandshake("spät", 0), 1);
    }
}

// A listener of the test's own that plays the server's part with what it is given.
void listenerSays(QTcpServer& listener, std::function<void(QTcpSocket&)> play)
{
    ASSERT_TRUE(listener.waitForNewConnection(TestPanel::WaitMs));
    std::unique_ptr<QTcpSocket> s(listener.nextPendingConnection());
    play(*s);
    s->waitForBytesWritten(TestPanel::WaitMs);
    s->waitForReadyRead(500);
}

TEST(WebLinkClientTest, TheClientRefusesAListenerWithoutTheToken)
{
    const QByteArray token = randomToken();
    struct Case {
        const char* what;
        QByteArray listenerToken; // empty: no check at all
        bool passes;
    };
    const Case cases[] = {
        {"the same token", token, true},
        {"another token", randomToken(), false},
        {"no check, straight to Name?", {}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
        auto client = std::async(std::launch::async, [&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, listener.serverPort());
            return s.waitForConnected(TestPanel::WaitMs) && platform::clientPeerCheck(s, token, 1000);
        });
        listenerSays(listener, [&](QTcpSocket& s) {
            if (k.listenerToken.isEmpty()) {
                s.write("Name?\r\n/tmp/\r\n");
                return;
            }
            platform::PeerCheck check(platform::PeerCheck::Role::Server, k.listenerToken);
            s.write(check.firstLine() + "\r\n");
            // The client's announcing line leaves the check waiting; its proof follows. A listener
            // with another token answers anyway, with what its token makes of it.
            QByteArray answer;
            while (check.state() == platform::PeerCheck::State::Waiting && answer.isEmpty()) {
                while (!s.canReadLine() && s.waitForReadyRead(TestPanel::WaitMs)) {}
                if (!s.canReadLine())
                    break;
                answer = check.take(s.readLine().trimmed());
            }
            s.write((answer.isEmpty() ? QByteArray(64, '0') : answer) + "\r\n");
        });
        EXPECT_EQ(client.get(), k.passes);
    }
}

} // namespace
