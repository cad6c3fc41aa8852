/*
 * Tests how two local programs prove to each other that they hold the same token, and what
 * surrounds that proof. The server's firstLine() is a challenge; the client's take() answers it,
 * the server's take() checks the answer and returns its own proof, and the client checks that
 * last. Each side ends as Passed or Failed, or stays Waiting when nothing more arrives. Further
 * tests cover the client's optional announcing line, the token file and its permissions, the
 * choice of connection a full server closes, and whether an instance listens on its socket.
 */
#include "platform/peercheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

using platform::PeerCheck;

// Runs both sides against each other; returns the two final states (server, client).
std::pair<PeerCheck::State, PeerCheck::State> converse(const QByteArray& serverToken, const QByteArray& clientToken)
{
    PeerCheck server(PeerCheck::Role::Server, serverToken);
    PeerCheck client(PeerCheck::Role::Client, clientToken);
    // Lines are handed over by direct calls, each side's return value being the other side's
    // input, so no socket is needed.
    QByteArray toClient = server.firstLine();
    const QByteArray toServer = client.take(toClient);
    toClient = server.take(toServer);
    // An empty return means the server has nothing to send. Passing it on would make the client
    // fail on a malformed line, whereas a real client would simply go on waiting.
    if (!toClient.isEmpty())
        client.take(toClient);
    return {server.state(), client.state()};
}

TEST(PeerCheckTest, OnlyTheSameTokenOnBothSidesPasses)
{
    const QByteArray token(32, 'k');
    // Differs in the last byte only, so a comparison that stopped short of all 32 bytes would be
    // noticed.
    QByteArray other = token;
    other[31] = 'l';
    using S = PeerCheck::State;
    struct Case {
        const char* what;
        QByteArray server, client;
        S serverEnds, clientEnds;
    };
    // With the wrong token only the server learns of it: it fails without replying, and the client
    // stays Waiting. Without a token the client already fails at the challenge.
    const Case cases[] = {
        {"same token", token, token, S::Passed, S::Passed},
        {"client with another token", token, other, S::Failed, S::Waiting},
        {"client without a token", token, {}, S::Failed, S::Failed},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto [server, client] = converse(k.server, k.client);
        EXPECT_EQ(server, k.serverEnds);
        EXPECT_EQ(client, k.clientEnds);
    }
}

// A client's announcing line, taken by the server before the challenge is answered: only a right
// one announces, and only once (a copy seen on the wire announces nothing); none changes the
// exchange, whose answer alone decides.
TEST(PeerCheckTest, AnAnnouncingLineCountsOnlyWithTheTokenAndOnlyOnce)
{
    const QByteArray token(32, 'k');
    QByteArray other = token;
    other[0] = 'x';
    {
        PeerCheck alt(PeerCheck::Role::Client, token);
        EXPECT_TRUE(alt.announceLine().startsWith("TesselPeer! "));
        EXPECT_TRUE(alt.announceLine().isEmpty()) << "once per connection";
    }
    // Each call makes a new client, because one client announces only once.
    const auto neu = [&](const QByteArray& t) { return PeerCheck(PeerCheck::Role::Client, t).announceLine(); };
    // Must be used up by the server in the next block before the table runs. The copy case then
    // meets a different server object, so the memory of used lines has to outlive a single
    // PeerCheck.
    const QByteArray gesehen = neu(token); // taken by an earlier connection below
    {
        PeerCheck server(PeerCheck::Role::Server, token);
        server.firstLine();
        server.take(gesehen);
        EXPECT_TRUE(server.announced());
    }
    enum Zeile { Richtig, Falsch, Kurz, Kopie };
    const struct {
        const char* what;
        std::vector<Zeile> before; // sent before the answer
        bool announced;
    } cases[] = {
        {"none: the exchange as ever", {}, false},
        {"a right one", {Richtig}, true},
        {"another token's", {Falsch}, false},
        {"cut short", {Kurz}, false},
        {"a wrong one after a right one", {Richtig, Falsch}, true},
        {"a copy of another connection's line", {Kopie}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PeerCheck server(PeerCheck::Role::Server, token);
        PeerCheck client(PeerCheck::Role::Client, token);
        const QByteArray challenge = server.firstLine();
        for (const Zeile z : c.before) {
            // Made anew for each step, so that a right line is never mistaken for a copy of one
            // used before.
            const QByteArray richtig = neu(token);
            const QByteArray zeile = z == Richtig ? richtig
                                     : z == Falsch ? neu(other)
                                     : z == Kurz   ? richtig.left(richtig.size() - 1)
                                                   : gesehen;
            // No announcing line gets a reply, not even a wrong or shortened one, and none makes
            // the server fail as other malformed lines do.
            EXPECT_TRUE(server.take(zeile).isEmpty());
            if (z == Richtig)
                server.take(zeile); // twice on one connection: it stays announced
        }
        EXPECT_EQ(server.announced(), c.announced);
        // The challenge was issued before the announcing lines were taken and must still be valid
        // after them.
        const QByteArray answer = server.take(client.take(challenge));
        EXPECT_EQ(server.state(), PeerCheck::State::Passed);
        client.take(answer);
        EXPECT_EQ(client.state(), PeerCheck::State::Passed);
    }
    PeerCheck server(PeerCheck::Role::Server, token);
    EXPECT_TRUE(server.announceLine().isEmpty()) << "a server does not announce";
}

TEST(PeerCheckTest, TheTokenNeverCrossesTheWire)
{
    // Varied bytes instead of one repeated letter, so that a match in a line could not come about
    // by chance.
    const QByteArray token = QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    PeerCheck server(PeerCheck::Role::Server, token);
    PeerCheck client(PeerCheck::Role::Client, token);
    const QByteArray a = server.firstLine();
    const QByteArray b = client.take(a);
    const QByteArray c = server.take(b);
    // These three lines are the whole exchange. The token is looked for both as raw bytes and as
    // lower-case hex digits.
    for (const QByteArray& line : {a, b, c}) {
        EXPECT_FALSE(line.contains(token));
        EXPECT_FALSE(line.contains(token.toHex()));
    }
}

TEST(PeerCheckTest, AServerProofIsNotTakenForAClientProof)
{
    // Whatever a listener hears from a real client cannot be sent back to it as the server's proof.
    const QByteArray token(32, 'k');
    PeerCheck server(PeerCheck::Role::Server, token);
    PeerCheck client(PeerCheck::Role::Client, token);
    const QByteArray clientLine = client.take(server.firstLine());
    // The client's line is 32 hex digits, a space and 64 digits of proof, so mid(33) leaves the
    // proof alone. Sent back, it must fail, which requires the two directions to be computed
    // differently from the same token and challenges.
    client.take(clientLine.mid(33));
    EXPECT_EQ(client.state(), PeerCheck::State::Failed);
}

TEST(PeerCheckTest, MalformedLinesFail)
{
    const QByteArray token(32, 'k');
    const QByteArray hex32(32, 'a'), hex64(64, 'b');
    // Each line breaks the form in its own way: empty, foreign text, no space, upper-case digits,
    // a trailing space, a letter that is no hex digit, and far too long.
    for (const QByteArray& line : {QByteArray(), QByteArray("Name?"), hex32 + hex64, hex32 + ' ' + hex64.toUpper(),
                                   hex32 + ' ' + hex64 + ' ', hex32.left(31) + "g " + hex64, QByteArray(300, 'a')}) {
        // A new server for each line, as a failed one would hide what the next line does. The
        // challenge has to be issued before an answer is taken.
        PeerCheck server(PeerCheck::Role::Server, token);
        server.firstLine();
        EXPECT_TRUE(server.take(line).isEmpty());
        EXPECT_EQ(server.state(), PeerCheck::State::Failed) << line.toStdString();
    }
    // The same for the challenge: the third line is two digits short, the fourth lacks the space
    // after the word.
    for (const QByteArray& line : {QByteArray(), QByteArray("Name?"), "TesselPeer " + hex32.left(30), "TesselPeer" + hex32}) {
        PeerCheck client(PeerCheck::Role::Client, token);
        EXPECT_TRUE(client.take(line).isEmpty());
        EXPECT_EQ(client.state(), PeerCheck::State::Failed) << line.toStdString();
    }
}

TEST(PeerTokenTest, WrittenOwnerOnlyAndReadOnlyFromSuchAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dienst.token"));
    QString error;
    const QByteArray token = platform::createPeerToken(path, &error);
    ASSERT_EQ(token.size(), 32) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type but keeps the special bits, so the mode must be exactly read
    // and write for the owner.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(platform::readPeerToken(path, &error), token);
    EXPECT_NE(platform::createPeerToken(path), token); // a fresh one each start

    // The content is still a valid token; group read permission alone makes the file unacceptable.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    EXPECT_TRUE(platform::readPeerToken(path, &error).isEmpty());
    EXPECT_TRUE(error.contains(path));
    EXPECT_TRUE(platform::readPeerToken(dir.filePath(QStringLiteral("fehlt")), &error).isEmpty());

    QFile f(dir.filePath(QStringLiteral("kaputt.token")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kein Schlüssel\n");
    f.close();
    // Owner-only again, so that the refusal comes from the content and not from the permissions.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(platform::readPeerToken(f.fileName()).isEmpty());
}

TEST(PeerTokenTest, TokenAndSocketLieInTheRuntimeFolder)
{
    QTemporaryDir dir;
    // Set for the whole process and read when the paths are asked for; only EXPECT checks follow,
    // so the line that unsets it is reached.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(platform::peerTokenPath(QStringLiteral("TSWebServer10")), dir.path() + QStringLiteral("/TSWebServer10.token"));
    EXPECT_EQ(platform::instanceSocketPath(QStringLiteral("TSWebServer10")), dir.path() + QStringLiteral("/TSWebServer10.socket"));
    qunsetenv("XDG_RUNTIME_DIR");
}

// Which connection a full server closes for a newcomer.
TEST(PeerPlaceTest, StrangersGoFirstSaveThoseOfTheSameTurnAndThoseThatSpoke)
{
    using platform::PeerPlace;
    // The byte is never read, so sv[0] stays readable for every case that names it. Places without
    // a descriptor count as having nothing waiting.
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_EQ(::write(sv[1], "a", 1), 1); // bytes wait unread on sv[0]
    const QString a = QStringLiteral("10.0.0.1"), b = QStringLiteral("10.0.0.2");
    constexpr bool J = true, N = false;
    // proven, announced, fresh, activeMs, address, descriptor
    const struct {
        const char* what;
        std::vector<PeerPlace> places;
        // Index into places of the connection to close, or -1 when the newcomer is refused.
        int expected;
    } cases[] = {
        {"the address holding the most strangers gives up its longest idle one",
         {{N, N, N, 500, a}, {N, N, N, 400, b}, {N, N, N, 300, a}, {J, N, N, 100, b}}, 2},
        {"never a proven link nor an announced peer while a stranger may go, however idle",
         {{J, N, N, 0, a}, {N, J, N, 0, a}, {N, N, N, 900, a}, {J, N, N, 1, a}}, 2},
        {"strangers of the newcomer's own turn stay: the newcomer is refused",
         {{N, N, J, 100, a}, {J, N, N, 0, a}}, -1},
        {"bytes waiting spare the idlest", {{N, N, N, 100, a, sv[0]}, {N, N, N, 200, a}}, 1},
        {"bytes waiting spare the only stranger", {{N, N, N, 100, a, sv[0]}, {J, N, N, 0, a}}, -1},
        {"an announced peer still proving stays", {{N, J, N, 0, a}, {J, N, N, 0, a}}, -1},
        {"every place a proven link: the address holding the most gives up its longest idle",
         {{J, N, N, 50, b}, {J, N, N, 700, a}, {J, N, N, 600, a}}, 2},
    };
    // In the first case address a holds two strangers and b one, the proven link not being
    // counted. Of a's two, 300 is the older activity against 500, so index 2 goes, although it is
    // not the first listed.
    for (const auto& c : cases)
        EXPECT_EQ(platform::peerPlaceToFree(c.places), c.expected) << c.what;
    // A newcomer whose bytes wait already (its announcing line may be among them) may push out a
    // silent stranger of its own turn, not one whose bytes wait too.
    EXPECT_EQ(platform::peerPlaceToFree({{N, N, J, 100, a}, {J, N, N, 0, a}}, true), 0);
    // The waiting byte on sv[0] is the only difference from the call above, and it turns 0 into
    // -1.
    EXPECT_EQ(platform::peerPlaceToFree({{N, N, J, 100, a, sv[0]}, {J, N, N, 0, a}}, true), -1);
    ::close(sv[0]);
    ::close(sv[1]);
}

TEST(InstanceTest, RunningOnlyWhileSomeoneListens)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dienst.socket"));
    EXPECT_FALSE(platform::instanceRunning(path));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The address was zeroed and the last byte is left out of the copy, so the path always ends in
    // a zero.
    std::strncpy(a.sun_path, QFile::encodeName(path).constData(), sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Binding alone creates the file but accepts no connection. Nothing here calls accept; waiting
    // in the backlog is enough to count as running.
    ASSERT_EQ(::listen(fd, 1), 0);
    EXPECT_TRUE(platform::instanceRunning(path));
    ::close(fd);
    EXPECT_FALSE(platform::instanceRunning(path)); // the socket file stays behind, nobody answers
    // 200 characters do not fit into sun_path; the answer must be false, not a test of some
    // shortened path.
    EXPECT_FALSE(platform::instanceRunning(QString(200, u'x')));
}

} // namespace
