#include "webserver/credentials.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

QByteArray basic(const QByteArray& pair) { return "Basic " + pair.toBase64(); }

// Guessers that each keep one wrong credential waiting at all times, every guess from the address
// the case gives, beside a user who logs in now and then. The checks are the real ones, so the
// order they run in is the server's; the addresses are made up here, as no test can own an IPv6
// network. What is counted is where the server decides: the checks that started while the user's
// credential waited (Overtaken).
class CredentialRankTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.PasswordProtection = true;
        settings.UserName = QStringLiteral("Admin");
        SetPassword(settings, QStringLiteral("Geheim"));
        check.SetSettings(settings);
    }

    void TearDown() override
    {
        stopped = true;
        check.Stop();
        QCoreApplication::processEvents(); // answers still on their way reach nobody
    }

    // Until `done` holds, the answers coming in as they come.
    static bool turnUntil(const std::function<bool()>& done, int ms = 300000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.hasExpired(ms))
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(100);
        }
        return true;
    }

    void attack(int count, QHostAddress (*address)(int guesser, int guess, int n))
    {
        this->address = address;
        guesses.assign(size_t(count), 0);
        for (int g = 0; g < count; ++g)
            guess(g);
    }

    // Each guess is made on a later turn than the answer to the last, as a client's would be.
    void guess(int g)
    {
        if (stopped)
            return;
        const int k = guesses[size_t(g)]++;
        check.Check(basic("admin:rate" + QByteArray::number(g) + "." + QByteArray::number(k)), address(g, k, total++), &context,
                    [this, g](TLogin r) {
                        (r == TLogin::Refused ? refused : r == TLogin::Busy ? busy : other)++;
                        QMetaObject::invokeMethod(&context, [this, g] { guess(g); }, Qt::QueuedConnection);
                    });
    }

    // The user's i-th login from `from`, told to come back while every place is taken; how many
    // checks went ahead of it.
    quint64 logIn(int i, const QHostAddress& from)
    {
        static const char* const users[] = {"Admin", "admin", "ADMIN", "aDMIN", "AdMiN"};
        std::optional<TLogin> answer;
        for (int tries = 0; tries < 1000 && answer.value_or(TLogin::Busy) == TLogin::Busy; ++tries) {
            answer.reset();
            check.Check(basic(users[i % 5] + QByteArray(":Geheim")), from, &context, [&answer](TLogin r) { answer = r; });
            EXPECT_TRUE(turnUntil([&answer] { return answer.has_value(); })) << "login " << i + 1;
        }
        EXPECT_EQ(answer, TLogin::Accepted) << "login " << i + 1;
        return check.Overtaken(from);
    }

    TServerSettings settings;
    TCredentialCheck check;
    QObject context;
    QHostAddress (*address)(int, int, int) = nullptr;
    std::vector<int> guesses;
    int total = 0;
    int refused = 0;
    int busy = 0;
    int other = 0;
    bool stopped = false;
};

struct TRankCase {
    const char* name;
    int guessers;
    // The address of a guesser's guess; `n` counts the guesses of the whole attack.
    QHostAddress (*guesser)(int guesser, int guess, int n);
    QHostAddress (*user)(int login);
    int logins;
    quint64 maxOvertaken;
};

void PrintTo(const TRankCase& k, std::ostream* os) { *os << k.name; }

QHostAddress six(quint16 site, quint16 subnet, quint16 host)
{
    return QHostAddress(QStringLiteral("2001:db8:%1:%2::%3").arg(site, 0, 16).arg(subnet, 0, 16).arg(host, 0, 16));
}

// The longest line of guesses a new login may wait behind, as docs/webserver.md gives it.
constexpr quint64 DocumentedMaxAhead = 255;

const TRankCase rankCases[] = {
    {"one IPv6 host, every guess from a new /64 of its /48", 60, [](int, int, int n) { return six(0xaa, quint16(n), 1); },
     [](int i) { return six(0xbb, 0, quint16(i + 1)); }, 5, 4},
    // Many unrelated networks, each guessing once: nothing tells them from a user, so the oldest
    // goes first, and a new login waits behind those that were waiting when it came.
    {"every guess from a new /16", TCredentialCheck::MaxPending - 1,
     [](int, int, int n) { return QHostAddress(QStringLiteral("%1.%2.0.1").arg(11 + n / 256 % 200).arg(n % 256)); },
     [](int i) { return QHostAddress(QStringLiteral("10.30.0.%1").arg(i + 1)); }, 2, DocumentedMaxAhead},
};

class CredentialRankCaseTest : public CredentialRankTest, public ::testing::WithParamInterface<TRankCase> {};

// A user from a network that has not guessed is checked after at most a few guesses, from the
// attack's first checks on and while it goes on, however the guessers spread over the addresses
// of their networks; where nothing tells the user from the guessers, it waits behind no more than
// the documented line.
TEST_P(CredentialRankCaseTest, AUserFromAnotherNetworkWaitsBehindAtMostAFewGuesses)
{
    const TRankCase& k = GetParam();
    attack(k.guessers, k.guesser);
    // The first login once the first checks are made, before most guessers have failed.
    ASSERT_TRUE(turnUntil([this] { return refused >= 1; }));
    for (int i = 0; i < k.logins; ++i) {
        const int before = refused;
        const quint64 overtaken = logIn(i, k.user(i));
        std::printf("[ %s, login %d: %llu checks started before it; %d guesses refused meanwhile, %d turned away so far ]\n",
                    k.name, i + 1, static_cast<unsigned long long>(overtaken), refused - before, busy);
        EXPECT_LE(overtaken, k.maxOvertaken) << "login " << i + 1;
        const int until = refused + 10; // the next once more guesses have failed
        ASSERT_TRUE(turnUntil([this, until] { return refused >= until; }));
    }
    EXPECT_EQ(other, 0);
    if (k.maxOvertaken == DocumentedMaxAhead) {
        // The time that line takes: one check alone, as the docs give it.
        stopped = true;
        check.Stop();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 5; ++i)
            BasicCredentialsMatch(settings, basic("admin:rate"));
        const double ms = t.elapsed() / 5.0;
        std::printf("[ a check takes %.0f ms here: %llu of them on two threads take %.1f s ]\n", ms,
                    static_cast<unsigned long long>(DocumentedMaxAhead), ms * double(DocumentedMaxAhead) / 2000.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Spreads, CredentialRankCaseTest, ::testing::ValuesIn(rankCases),
                         [](const ::testing::TestParamInfo<TRankCase>& info) { return std::to_string(info.index); });

} // namespace
