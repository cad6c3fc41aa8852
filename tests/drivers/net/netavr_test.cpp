/*
 * Drives a TNetAVRTCP through real loopback sockets against a small line server and checks the
 * commands sent, the pin values and the timing. Driver and server share one thread, so an answer
 * moves only while the event loop turns, which nettest::pass() does before each driver step. The
 * fixture hands the server's port to the driver in SetUp(), and starten() must have connected
 * before answers count. Progress is read from the driver's Dienste counters, where index 1 is the
 * output port and index 2 the digital inputs, served last in a round. Two tests replace the clock,
 * so that delays and timeouts pass without waiting.
 */
#include "drivers/net/netavr.h"

#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "tests/drivers/net/net_testhelper.h"

#include "tests/fuzz/korpus_testhelper.h"
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace {

using nettest::pass;
using nettest::passesUntil;

// The board's line server, of the test's own: records every command line and answers it by a
// table; a command without an answer gets none.
class AvrBoard {
public:
    AvrBoard()
    {
        // Port 0 lets the system choose a free port; SetUp() reads the chosen number back with
        // serverPort().
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++verbindungen;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    // One readyRead can bring several lines or only part of one. The loop takes
                    // every complete line, and a partial one stays buffered until its end arrives.
                    while (s->canReadLine()) {
                        const QByteArray zeile = s->readLine().trimmed();
                        // Recorded before verschlucken is asked, so zaehle() also counts a command
                        // that got no answer.
                        befehle.push_back(zeile);
                        if (verschlucken && verschlucken(zeile))
                            continue;
                        auto a = antworten.find(zeile);
                        // A command missing from the table is answered "ACK"; the SETPORT lines in
                        // these tests rely on that as their confirmation.
                        const QByteArray antwort = (a == antworten.end() ? QByteArray("ACK") : a->second) + "\r\n";
                        gesendet += antwort;
                        s->write(antwort);
                    }
                });
            }
        });
    }
    int zaehle(const QByteArray& befehl) const { return int(std::count(befehle.begin(), befehle.end(), befehl)); }
    QTcpServer server;
    std::vector<QByteArray> befehle;
    std::map<QByteArray, QByteArray> antworten;
    std::function<bool(const QByteArray&)> verschlucken; // true: no answer to this one
    int verbindungen = 0;
    QByteArray gesendet; // every answer, a seed of the fuzz target
};

class NetAvr : public ::testing::Test {
protected:
    void SetUp() override
    {
        d.reset(static_cast<TNetAVRTCP*>(TreiberKlassen().Create(QStringLiteral("TNetAVRTCP"))));
        d->Hostname = QStringLiteral("127.0.0.1");
        d->TCP_Port = board.server.serverPort();
    }
    void TearDown() override
    {
        d->SimStop();
        PureClients().Clear();
        // Only the first 4000 bytes are kept, which bounds the size of the seed.
        FuzzKorpusAblegen("netavr", board.gesendet.left(4000));
    }
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it.
    void starten()
    {
        d->SimStart();
        ASSERT_TRUE(passesUntil(*d, [&] { return d->TheClient->Verbunden(); }));
    }
    // Passes until the service under way (if any) is over.
    bool dienstEnde() { return passesUntil(*d, [&] { return !d->ImDienst(); }); }
    // Pins count from 0 and the board's commands from 1: ai(0) belongs to "GETADC 1", dout(7) to
    // "SETPORT 8.1".
    TPin& ai(int i) { return *d->AINPort->PinListe[size_t(i)]; }
    TPin& di(int i) { return *d->DINPort->PinListe[size_t(i)]; }
    TPin& dout(int i) { return *d->DOUTPort->PinListe[size_t(i)]; }

    // Declared before d, so the driver is destroyed first, while the server it talks to still
    // exists.
    AvrBoard board;
    std::unique_ptr<TNetAVRTCP> d;
};

TEST_F(NetAvr, ServesThePortsInTurnWithTheBoardsCommands)
{
    // Full scale is 1023 for 5 V, so 512 gives 512 / 1023 * 5 = 2.502 V. The 1024 and the "x" are
    // deliberately invalid and must leave their pins at the 3.25 V set below.
    board.antworten = {{"GETADC 1", "1023"}, {"GETADC 2", "512"}, {"GETADC 3", "0"}, {"GETADC 4", "1024"},
                       {"GETPORT 1", "1"},   {"GETPORT 2", "0"},  {"GETPORT 3", "x"}, {"GETPORT 4", "1"}};
    dout(0).SetStatus(5.0L);
    starten();
    ai(3).SetStatus(3.25L); // no answer has come yet
    di(2).SetStatus(3.25L);
    ASSERT_TRUE(passesUntil(*d, [&] { return d->Dienste[2] == 1 && !d->ImDienst(); }));
    const std::vector<QByteArray> erwartet = {"GETADC 1",  "GETADC 1",  "GETADC 2",  "GETADC 3",  "GETADC 4",
                                              "SETPORT 1.1", "GETPORT 1", "GETPORT 2", "GETPORT 3", "GETPORT 4"};
    EXPECT_EQ(board.befehle, erwartet); // outputs low since the start are not sent
    EXPECT_EQ(ai(0).GetStatus(), 5.0L);
    EXPECT_NEAR(double(ai(1).GetStatus()), 2.502, 0.0005);
    EXPECT_EQ(ai(2).GetStatus(), 0);
    EXPECT_EQ(ai(3).GetStatus(), 3.25L); // no reading of the 10-bit converter: unchanged
    EXPECT_GT(di(0).GetStatus(), 2.5L);
    EXPECT_EQ(di(1).GetStatus(), 0);
    EXPECT_EQ(di(2).GetStatus(), 3.25L);
    EXPECT_GT(di(3).GetStatus(), 2.5L);

    // The next round: the output is as confirmed, nothing goes out for it.
    ASSERT_TRUE(passesUntil(*d, [&] { return d->Dienste[2] == 2 && !d->ImDienst(); }));
    EXPECT_EQ(board.zaehle("SETPORT 1.1"), 1);
    dout(0).SetStatus(0);
    dout(7).SetStatus(5.0L);
    // Round two ended with the digital inputs, so the third service of the output port is the
    // first to see both changes.
    ASSERT_TRUE(passesUntil(*d, [&] { return d->Dienste[1] == 3 && !d->ImDienst(); }));
    EXPECT_EQ(board.zaehle("SETPORT 1.0"), 1);
    EXPECT_EQ(board.zaehle("SETPORT 8.1"), 1);
}

TEST_F(NetAvr, AnAnswerLongerThanAnyEndsTheServiceAndNoPieceOfItAnswersLater)
{
    // Cut into pieces, its end would read as the next answer, a reading of 512.
    board.antworten = {{"GETADC 1", "1" + QByteArray(1100, ' ') + "512"}, {"GETADC 2", "512"}};
    starten();
    ai(0).SetStatus(3.25L);
    // The driver is expected to drop the connection itself. The 3.25 V left on the pin shows that
    // neither the leading 1 nor the trailing 512 was taken as a reading.
    ASSERT_TRUE(passesUntil(*d, [&] { return !d->TheClient->Verbunden(); }));
    EXPECT_EQ(board.befehle, std::vector<QByteArray>{"GETADC 1"});
    EXPECT_EQ(ai(0).GetStatus(), 3.25L);
    EXPECT_EQ(d->PortSelect, 0); // served again once the board is back
}

TEST_F(NetAvr, RequestDelaySpacesTheSlots)
{
    // Only the driver's time stands still; the deadline in passesUntil() runs on QElapsedTimer and
    // still expires.
    platform::ScopedFakeClock uhr;
    d->RequestDelay = 300;
    starten();
    std::map<int, std::vector<int64_t>> zeiten; // port -> ms of each service
    const int64_t start = int64_t(platform::tickCount64());
    // Starting from zeros, a counter that already rose during starten() is logged in the first
    // pass, at 0 ms.
    std::array<int32_t, 3> vorher{};
    for (int t = 0; t <= 1500; t += 10) {
        pass(*d);
        // Finishes the service before the clock moves, so network delays cannot shift a slot and
        // the differences below can be compared exactly.
        ASSERT_TRUE(dienstEnde());
        for (int p = 0; p < 3; ++p)
            if (d->Dienste[size_t(p)] != vorher[size_t(p)])
                zeiten[p].push_back(int64_t(platform::tickCount64()) - start);
        vorher = d->Dienste;
        uhr.clock.advanceMs(10);
    }
    for (int p = 0; p < 3; ++p) {
        ASSERT_GE(zeiten[p].size(), 4u) << p;
        for (size_t i = 1; i < zeiten[p].size(); ++i)
            EXPECT_EQ(zeiten[p][i] - zeiten[p][i - 1], 300) << "port " << p;
    }
    // Three ports share the 300 ms, so neighbours are 300 / 3 = 100 ms apart.
    EXPECT_EQ(zeiten[1][0] - zeiten[0][0], 100);
}

TEST_F(NetAvr, AnOutputWhoseAnswerIsLostIsSentAgain)
{
    platform::ScopedFakeClock uhr;
    uhr.clock.setTimeOfDay(8, 0, 5);
    d->Timeout = 1000;
    bool erstes = true;
    // Swallows only the first "SETPORT 3.1"; the repeat after the reconnect is answered and can be
    // confirmed.
    board.verschlucken = [&](const QByteArray& z) {
        if (z == "SETPORT 3.1" && erstes) {
            erstes = false;
            return true;
        }
        return false;
    };
    dout(2).SetStatus(5.0L);
    starten();
    ASSERT_TRUE(passesUntil(*d, [&] { return board.zaehle("SETPORT 3.1") == 1; }));
    nettest::passes(*d, 10);
    EXPECT_TRUE(d->ImDienst()); // waiting for the answer
    // One millisecond past the Timeout of 1000, so a single pass is enough to give up.
    uhr.clock.advanceMs(1001);
    pass(*d);
    EXPECT_FALSE(d->TheClient->Verbunden());
    EXPECT_EQ(d->PortSelect, 1); // the same port is served again
    // Sending alone does not set the flag: without an answer the output stays unconfirmed, which
    // is why it goes out again.
    EXPECT_FALSE(d->DOUTPort->Gesendet[2]);
    nettest::passes(*d, 10);
    EXPECT_EQ(board.verbindungen, 1); // no reconnect before second 30
    uhr.clock.setTimeOfDay(8, 0, 30);
    ASSERT_TRUE(passesUntil(*d, [&] { return board.zaehle("SETPORT 3.1") == 2 && !d->ImDienst(); }));
    EXPECT_EQ(board.verbindungen, 2);
    EXPECT_TRUE(d->DOUTPort->Gesendet[2]);
}

} // namespace
