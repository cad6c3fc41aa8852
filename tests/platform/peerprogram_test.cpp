#include "platform/peerprogram.h"

#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

struct Ende {
    sockaddr_in a{};
};

Ende adresse(int fd, bool gegenueber)
{
    Ende e;
    socklen_t n = sizeof e.a;
    if (gegenueber)
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&e.a), &n);
    else
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&e.a), &n);
    return e;
}

// The program at the other end of a loopback connection is found on a busy machine too, whose
// connection table runs over many pages: here a few hundred connections of this test's own come
// before the one asked about.
TEST(PeerProgram, FoundBehindPagesOfOtherConnections)
{
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(server, 512), 0);
    socklen_t n = sizeof a;
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&a), &n), 0);
    std::vector<int> offen{server};
    int angenommen = -1;
    for (int i = 0; i < 300; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(c, 0);
        ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        angenommen = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(angenommen, 0);
        offen.push_back(c);
        offen.push_back(angenommen);
    }
    const Ende hier = adresse(angenommen, false), dort = adresse(angenommen, true);
    const QByteArray program = platform::localPeerProgram(ntohl(dort.a.sin_addr.s_addr), ntohs(dort.a.sin_port),
                                                          ntohl(hier.a.sin_addr.s_addr), ntohs(hier.a.sin_port));
    for (const int fd : offen)
        ::close(fd);
    // The executable's path, a zero, then the command line.
    ASSERT_FALSE(program.isEmpty());
    const QByteArray exe = program.left(program.indexOf('\0'));
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(exe)).canonicalFilePath(),
              QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
}

TEST(PeerProgram, NoneForAConnectionThatDoesNotExist)
{
    EXPECT_TRUE(platform::localPeerProgram(0x7F000001u, 1, 0x7F000001u, 2).isEmpty());
}

} // namespace
