#include "webserver/credentials.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QPasswordDigestor>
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
// credential waited (Overtaken). The stored hash has a tenth of the usual rounds: a check still
// takes far longer than a guess takes to come, so the checks wait in a line as long as in the
// server, and the line moves ten times as fast. The clock stands still unless a case moves it.
class CredentialRankTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.PasswordProtection = true;
        settings.UserName = QStringLiteral("Admin");
        const QByteArray salt = "rank-test-salt";
        settings.Password = QStringLiteral("$pbkdf2-sha256$6000$") + QString::fromLatin1(salt.toBase64()) + u'$'
                          + QString::fromLatin1(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "Geheim", salt, 6000, 32).toBase64());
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

    // The answer to a credential from `from`, asked again while every place is taken.
    std::optional<TLogin> answerTo(const QByteArray& pair, const QHostAddress& from)
    {
        std::optional<TLogin> answer;
        for (int tries = 0; tries < 1000 && answer.value_or(TLogin::Busy) == TLogin::Busy; ++tries) {
            answer.reset();
            check.Check(basic(pair), from, &context, [&answer](TLogin r) { answer = r; });
            EXPECT_TRUE(turnUntil([&answer] { return answer.has_value(); })) << pair.toStdString();
        }
        return answer;
    }

    // The user's i-th login from `from`, after a wrong password from there when `typoFirst`; how
    // many checks went ahead of the right one.
    quint64 logIn(int i, const QHostAddress& from, bool typoFirst = false)
    {
        static const char* const users[] = {"Admin", "admin", "ADMIN", "aDMIN", "AdMiN"};
        if (typoFirst)
            EXPECT_EQ(answerTo(users[i % 5] + QByteArray(":Geheinm"), from), TLogin::Refused) << "typo " << i + 1;
        EXPECT_EQ(answerTo(users[i % 5] + QByteArray(":Geheim"), from), TLogin::Accepted) << "login " << i + 1;
        return check.Overtaken(from);
    }

    platform::ScopedFakeClock clock; // before the check, which reads it until it is gone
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
    bool typoFirst = false; // each login follows a wrong password from its address
    // Other addresses of the user's /16 (/48) each gave a wrong password this long before the
    // attack.
    int oldFailures = 0;
    int oldFailureAgoMs = 0;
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
    // A user's own typo, and an old failure of its network, weigh nothing: it still waits only
    // behind what was waiting when it came, beside guessers that never failed before.
    {"every guess from a new /16, each login after a typo, its /16 failed once 90 s before", TCredentialCheck::MaxPending - 1,
     [](int, int, int n) { return QHostAddress(QStringLiteral("%1.%2.0.1").arg(11 + n / 256 % 200).arg(n % 256)); },
     [](int i) { return QHostAddress(QStringLiteral("10.30.0.%1").arg(i + 1)); }, 3, DocumentedMaxAhead, true, 1, 90000},
    // Wrong guesses fade: many of a network, long ago, weigh nothing now.
    {"every guess from a new /16, twenty addresses of its /16 failed ten minutes before", TCredentialCheck::MaxPending - 1,
     [](int, int, int n) { return QHostAddress(QStringLiteral("%1.%2.0.1").arg(11 + n / 256 % 200).arg(n % 256)); },
     [](int i) { return QHostAddress(QStringLiteral("10.30.0.%1").arg(i + 1)); }, 2, DocumentedMaxAhead, false, 20, 600000},
    {"every guess from a new /48, each login after a typo", TCredentialCheck::MaxPending - 1,
     [](int, int, int n) { return six(quint16(0x1000 + n % 0xe000), 0, 1); }, [](int i) { return six(0xbb, 0, quint16(i + 1)); }, 3,
     DocumentedMaxAhead, true},
    // Where the guessers can be told apart, a typo does not put the user behind them either.
    {"one IPv6 host, every guess from a new /64 of its /48, each login after a typo", 60,
     [](int, int, int n) { return six(0xaa, quint16(n), 1); }, [](int i) { return six(0xbb, 0, quint16(i + 1)); }, 3, 4, true},
};

class CredentialRankCaseTest : public CredentialRankTest, public ::testing::WithParamInterface<TRankCase> {};

// A user from a network that has not guessed is checked after at most a few guesses, from the
// attack's first checks on and while it goes on, however the guessers spread over the addresses
// of their networks; where nothing tells the user from the guessers, it waits behind no more than
// the documented line.
TEST_P(CredentialRankCaseTest, AUserFromAnotherNetworkWaitsBehindAtMostAFewGuesses)
{
    const TRankCase& k = GetParam();
    for (int j = 0; j < k.oldFailures; ++j) {
        const QHostAddress neighbour = k.user(0).protocol() == QAbstractSocket::IPv4Protocol
                                           ? QHostAddress(QStringLiteral("%1.200.%2").arg(k.user(0).toString().section(u'.', 0, 1)).arg(10 + j))
                                           : six(0xbb, 0xff, quint16(10 + j));
        EXPECT_EQ(answerTo("admin:alt", neighbour), TLogin::Refused);
    }
    clock.clock.advanceMs(k.oldFailureAgoMs);
    attack(k.guessers, k.guesser);
    // The first login once the first checks are made, before most guessers have failed.
    ASSERT_TRUE(turnUntil([this] { return refused >= 1; }));
    for (int i = 0; i < k.logins; ++i) {
        const int before = refused;
        const quint64 overtaken = logIn(i, k.user(i), k.typoFirst);
        std::printf("[ %s, login %d: %llu checks started before it; %d guesses refused meanwhile, %d turned away so far ]\n",
                    k.name, i + 1, static_cast<unsigned long long>(overtaken), refused - before, busy);
        EXPECT_LE(overtaken, k.maxOvertaken) << "login " << i + 1;
        const int until = refused + 10; // the next once more guesses have failed
        ASSERT_TRUE(turnUntil([this, until] { return refused >= until; }));
    }
    EXPECT_EQ(other, 0);
    if (k.maxOvertaken == DocumentedMaxAhead) {
        // The time that line takes: one check alone, of a hash as the server stores it, as the
        // docs give it.
        stopped = true;
        check.Stop();
        TServerSettings stored = settings;
        SetPassword(stored, QStringLiteral("Geheim"));
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 5; ++i)
            BasicCredentialsMatch(stored, basic("admin:rate"));
        const double ms = t.elapsed() / 5.0;
        std::printf("[ a check takes %.0f ms here: %llu of them on two threads take %.1f s ]\n", ms,
                    static_cast<unsigned long long>(DocumentedMaxAhead), ms * double(DocumentedMaxAhead) / 2000.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Spreads, CredentialRankCaseTest, ::testing::ValuesIn(rankCases),
                         [](const ::testing::TestParamInfo<TRankCase>& info) { return std::to_string(info.index); });

} // namespace
