#include "drivers/serial/pacing.h"
#include "drivers/serial/serialinterface.h"

#include "platform/clock.h"
#include "tests/support/logfang.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

using serialkit::FakeDevice;

namespace {

// A device whose replies carry nothing of their question, each coming `spaet(n)` ms after the n-th
// ask (a reply that never comes: ~0); a driver asks questions 0 .. 7 in turn through TNachfrage.
// Every reply lands on the question the driver holds when it arrives; it must be the question it
// was asked for.
struct TLauf {
    uint32_t frist = 1000;
    std::function<uint64_t(int)> spaet;
    int gelandet = 0;   // replies taken
    int fremd = 0;      // replies taken for another question
    int fragen = 0;     // questions answered (first replies)
    int verworfen = 0;  // replies refused by the driver's check
    uint64_t luecke = 0; // the longest time between two new questions
    std::function<bool(int)> kaputt = [](int) { return false; }; // the n-th reply fails its check

    void laufen(uint64_t dauerMs)
    {
        TNachfrage n{frist, 6 * frist};
        struct TUnterwegs {
            uint64_t um;
            int frage;
            int nummer;
        };
        std::deque<TUnterwegs> unterwegs; // in the order they arrive
        int frage = 0, asks = 0;
        uint64_t neu = 0;
        for (uint64_t jetzt = 0; jetzt < dauerMs; jetzt += 10) {
            // What arrives now.
            for (auto it = unterwegs.begin(); it != unterwegs.end();) {
                if (it->um > jetzt) {
                    ++it;
                    continue;
                }
                if (n.Gehalten() && n.Stand(jetzt) != TNachfrage::TStand::Frei) {
                    if (kaputt(it->nummer)) {
                        ++verworfen;
                        n.Verworfen(jetzt);
                    } else {
                        ++gelandet;
                        // A twin is dropped, never applied: only an answer taken can be foreign.
                        if (!n.Zwilling(jetzt))
                            fremd += it->frage != n.Frage();
                        fragen += n.Beantwortet(jetzt);
                    }
                } // else: unasked bytes, dropped before the next question
                it = unterwegs.erase(it);
            }
            n.Abgelaufen(jetzt);
            const TNachfrage::TStand s = n.Stand(jetzt);
            if (s == TNachfrage::TStand::Frei || s == TNachfrage::TStand::Nochmal) {
                if (s == TNachfrage::TStand::Frei) {
                    frage = (frage + 1) % 8;
                    luecke = std::max(luecke, jetzt - neu);
                    neu = jetzt;
                }
                const uint64_t l = spaet(asks);
                if (l != ~uint64_t(0))
                    unterwegs.push_back({jetzt + l, frage, asks});
                ++asks;
                n.Gefragt(frage, jetzt);
            }
        }
    }
};

// Replies up to the tolerated lateness (SpaetMs, six stale times) land on their own question,
// whatever the pattern; lost and refused replies cost time, never a foreign value.
TEST(Nachfrage, AReplyUpToItsLatenessLandsOnlyOnItsOwnQuestion)
{
    const struct {
        const char* was;
        std::function<uint64_t(int)> spaet;
        std::function<bool(int)> kaputt;
    } faelle[] = {
        {"in time", [](int) { return uint64_t(300); }, nullptr},
        {"2 stale times late", [](int) { return uint64_t(2000); }, nullptr},
        {"3 stale times late", [](int) { return uint64_t(3000); }, nullptr},
        {"5 stale times late", [](int) { return uint64_t(5000); }, nullptr},
        {"jittered up to 5 stale times", [](int n) { return uint64_t((n * 7919u) % 5000u); }, nullptr},
        {"alternately quick and 4.1 stale times late", [](int n) { return uint64_t(n % 2 ? 4100 : 100); }, nullptr},
        {"every third reply lost", [](int n) { return n % 3 == 2 ? ~uint64_t(0) : uint64_t(1500); }, nullptr},
        {"in time, now and then one lost", [](int n) { return n % 40 == 39 ? ~uint64_t(0) : uint64_t(20); }, nullptr},
        {"in time, then just over a stale time late",
         [](int n) { return n < 100 ? uint64_t(20) : uint64_t(1050); }, nullptr},
        {"in time with one reply lost, then just over a stale time late",
         [](int n) { return n == 60 ? ~uint64_t(0) : n < 100 ? uint64_t(20) : uint64_t(1040); }, nullptr},
        {"in time, now and then one reply just over a stale time late",
         [](int n) { return n % 30 == 29 ? uint64_t(1080) : uint64_t(20); }, nullptr},
        {"every third reply spoiled, late", [](int) { return uint64_t(2500); }, [](int n) { return n % 3 == 0; }},
        {"every reply spoiled", [](int) { return uint64_t(200); }, [](int) { return true; }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        TLauf l;
        l.spaet = f.spaet;
        if (f.kaputt)
            l.kaputt = f.kaputt;
        l.laufen(200000);
        EXPECT_EQ(l.fremd, 0) << l.gelandet << " replies taken";
        if (std::string(f.was) != "every reply spoiled")
            EXPECT_GT(l.fragen, 8) << "questions answered";
        else
            EXPECT_GT(l.verworfen, 8);
    }
}

// One lost reply of a device that answers at once costs about a stale time (the give-up, and a
// wait for the twin as long as the device shows it answers), not the tolerated lateness; a
// device that turns late afterwards still gets its replies on their own questions.
TEST(Nachfrage, ALostReplyOfAPromptDeviceCostsAboutAStaleTime)
{
    TLauf l;
    l.spaet = [](int n) { return n % 40 == 39 ? ~uint64_t(0) : uint64_t(20); };
    l.laufen(100000);
    EXPECT_EQ(l.fremd, 0);
    EXPECT_LE(l.luecke, l.frist + l.frist / 4) << "the longest time between two new questions";
    EXPECT_GT(l.luecke, l.frist) << "a give-up came";

    TLauf wird;
    wird.spaet = [](int n) { return n < 200 ? uint64_t(20) : n % 40 == 39 ? ~uint64_t(0) : uint64_t(3000); };
    wird.laufen(300000);
    EXPECT_EQ(wird.fremd, 0) << wird.gelandet << " replies taken";
    EXPECT_GT(wird.fragen, 100);
}

// The limit: a device that answers later than SpaetMs gets replies taken for the next question.
// Nothing in such a reply tells the questions apart; the tolerance is where waiting stops.
TEST(Nachfrage, LaterThanItsLatenessNoLongerHelps)
{
    TLauf l;
    l.spaet = [](int n) { return uint64_t(n % 5 == 4 ? 7500 : 100); };
    l.laufen(200000);
    EXPECT_GT(l.fremd, 0);
}

// The states of one question: asked, given up and asked again, answered, twins awaited.
TEST(Nachfrage, StatesOfOneQuestion)
{
    using S = TNachfrage::TStand;
    TNachfrage n{1000, 6000};
    EXPECT_EQ(n.Stand(0), S::Frei);
    n.Gefragt(3, 0);
    EXPECT_EQ(n.Stand(999), S::Wartet);
    EXPECT_FALSE(n.Abgelaufen(999));
    EXPECT_TRUE(n.Abgelaufen(1000));
    EXPECT_FALSE(n.Abgelaufen(1001)) << "once";
    EXPECT_EQ(n.Stand(1000), S::Nochmal);
    n.Gefragt(3, 1000);
    EXPECT_EQ(n.Offen(), 2);
    EXPECT_TRUE(n.Beantwortet(1500));
    EXPECT_EQ(n.Stand(1500), S::Zwillinge) << "the reply to the other ask may come";
    EXPECT_EQ(n.Frage(), 3);
    EXPECT_EQ(n.Stand(6999), S::Zwillinge);
    EXPECT_EQ(n.Stand(7000), S::Frei) << "the last ask plus SpaetMs";

    // A twin that comes ends the wait at once. A refused reply is none: the ask stays out, and
    // the reply that comes after it answers the question.
    n.Gefragt(4, 8000);
    n.Abgelaufen(9000);
    n.Gefragt(4, 9000);
    EXPECT_TRUE(n.Beantwortet(9100));
    EXPECT_TRUE(n.Zwilling());
    EXPECT_FALSE(n.Beantwortet(9200)) << "a twin";
    EXPECT_EQ(n.Stand(9200), S::Frei);
    EXPECT_FALSE(n.Zwilling());
    n.Gefragt(5, 10000);
    n.Verworfen(10100);
    EXPECT_EQ(n.Stand(10100), S::Wartet);
    EXPECT_TRUE(n.Verweigert());
    EXPECT_TRUE(n.Beantwortet(10150));
    EXPECT_EQ(n.Stand(10150), S::Frei);

    // Asked for SpaetMs without an answer: no more asks, the late replies awaited as long again.
    n.Gefragt(6, 20000);
    for (uint64_t t = 21000; t < 26000; t += 1000) {
        ASSERT_TRUE(n.Abgelaufen(t));
        ASSERT_EQ(n.Stand(t), S::Nochmal);
        n.Gefragt(6, t);
    }
    EXPECT_TRUE(n.Abgelaufen(26000));
    EXPECT_EQ(n.Stand(26000), S::Zwillinge);
    EXPECT_EQ(n.Stand(30999), S::Zwillinge);
    EXPECT_EQ(n.Stand(31000), S::Frei);
}

// Two drivers of one line on the frame: a driver asks only through Fragen, which refuses what
// would let a late reply land elsewhere.
class FrageTreiber : public TSerialInterface {
public:
    FrageTreiber()
    {
        Name = QStringLiteral("Frage");
        Nachfrage.FristMs = 1000;
        Nachfrage.SpaetMs = 6000;
    }
};

class SerialFragen : public ::testing::Test {
protected:
    // After a run start an answer is followed by the longest quiet: a fifth of the stale time.
    static constexpr uint64_t kNachlaufMs = 200;
    void SetUp() override
    {
        dev = std::make_unique<FakeDevice>(box.attach(3));
        for (FrageTreiber* t : {&a, &b}) {
            t->setComIndex(3);
            t->SimStart();
        }
        ASSERT_TRUE(a.getCate()->isOpen());
    }
    void TearDown() override
    {
        a.SimStop();
        b.SimStop();
    }
    bool fragen(FrageTreiber& t, char frage, uint64_t jetzt)
    {
        return t.Fragen(*t.getCate(), &frage, 1, frage, jetzt);
    }
    // The clock moved on to `ms` (it starts at 1000), and that time.
    uint64_t bis(uint64_t ms)
    {
        uhr.clock.advanceMs(int64_t(ms) - int64_t(platform::passTickCount64()));
        return ms;
    }
    serialkit::ComPortSandbox box;
    platform::ScopedFakeClock uhr;
    std::unique_ptr<FakeDevice> dev;
    FrageTreiber a, b;
};

TEST_F(SerialFragen, AQuestionGivenUpHoldsTheLineOverEveryOtherQuestion)
{
    using S = TNachfrage::TStand;
    ASSERT_TRUE(fragen(a, 'x', 0));
    EXPECT_FALSE(fragen(a, 'y', 10)) << "one question out at a time";
    EXPECT_FALSE(fragen(b, 'z', 10)) << "the other driver waits for the line";
    // Given up in a step: in the same step only the same question may go, from no driver.
    EXPECT_EQ(a.FrageStand(1000), S::Nochmal);
    EXPECT_FALSE(a.KeineAntwort()) << "asked again first: its reply may just have been lost";
    EXPECT_FALSE(fragen(a, 'y', 1000)) << "the frame refuses a new question after a give-up";
    EXPECT_FALSE(fragen(b, 'z', 1000));
    ASSERT_TRUE(fragen(a, 'x', 1000));
    ASSERT_TRUE(dev->waitReceived(2));
    EXPECT_EQ(dev->received(), QByteArray("xx"));
    // The late reply answers it; the twin's time holds the line for both drivers.
    a.AntwortErhalten();
    EXPECT_EQ(a.FrageStand(1500), S::Zwillinge);
    EXPECT_FALSE(fragen(a, 'y', 1500));
    EXPECT_FALSE(fragen(b, 'z', 6999));
    EXPECT_EQ(a.FrageStand(7000), S::Frei);
    EXPECT_TRUE(fragen(b, 'z', 7000));
    EXPECT_FALSE(fragen(a, 'y', 7000)) << "now the line is the other driver's";
    b.AntwortErhalten();
    EXPECT_TRUE(fragen(a, 'y', 7010));
    ASSERT_TRUE(dev->waitReceived(4));
}

// How the device answers, as its held questions show it. A device that answered in time and
// misses one reply is not silent yet: the question is asked again. Answered at once then and no
// twin following, its reply was lost: counted, one log line. Answered later, or a twin following,
// it answers late; a give-up is then what it is known for, no outage, until a question stays
// unanswered past its tolerated lateness. Asked again in vain, a device answering in time is
// silent. An answer in time is answering again. One log line for each change, none for the rest.
TEST_F(SerialFragen, ADeviceThatAnswersLateIsShownAsLateNotAsSilent)
{
    using S = TNachfrage::TStand;
    using Z = TAntwortZustand;
    serialkit::LogFang log;
    const auto zusatz = [&] {
        a.getResources();
        return a.Resources.value(0).mid(QStringLiteral("Frage: Com 3").size());
    };
    // `frage` asked at t, given up and asked again every `frist` ms (the stale time; for a device
    // known to answer late, its lateness with a margin) until `bis(t) + frist * n`.
    const auto nochmal = [&](char frage, uint64_t t, int n, uint64_t frist = 1000) {
        ASSERT_TRUE(fragen(a, frage, bis(t)));
        for (int i = 1; i <= n; ++i) {
            if (frist > 1000)
                ASSERT_EQ(a.FrageStand(bis(t + frist * uint64_t(i) - 1)), S::Wartet) << i;
            ASSERT_EQ(a.FrageStand(bis(t + frist * uint64_t(i))), S::Nochmal) << i;
            ASSERT_TRUE(fragen(a, frage, t + frist * uint64_t(i))) << i;
        }
    };
    // The held question's state once its twins' time is up.
    const auto frei = [&](uint64_t ab) {
        for (uint64_t t = ab; t < ab + 8000; t += 100)
            if (a.FrageStand(bis(t)) == S::Frei)
                return true;
        return false;
    };

    // In time: answering, nothing to say.
    ASSERT_TRUE(fragen(a, 'a', bis(1000)));
    bis(1200);
    a.AntwortErhalten();
    EXPECT_EQ(a.FrageStand(1200), S::Frei);
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet);
    EXPECT_EQ(zusatz(), QString());

    // The first give-up: asked again, not silent. A reply a stale time and a half after the first
    // ask, half one after the second: late, or the second ask's after a lost one; the twin tells
    // it was late. A twin is dropped and counted.
    ASSERT_NO_FATAL_FAILURE(nochmal('b', 2000, 1));
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet);
    EXPECT_EQ(zusatz(), QString());
    bis(3500);
    a.AntwortErhalten();
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet) << "no twin yet";
    EXPECT_EQ(a.FrageStand(3500), S::Zwillinge);
    bis(4500);
    EXPECT_TRUE(a.Zwilling());
    EXPECT_EQ(a.Antworten.Zustand(), Z::Spaet);
    EXPECT_EQ(zusatz(), QStringLiteral(" (antwortet verspätet), verworfene Antworten: 1"));
    EXPECT_EQ(a.FrageStand(4500), S::Frei);
    EXPECT_FALSE(a.Zwilling()) << "no question held";

    // Late: give-ups answered late are what the device is known for. Its asks wait as long as
    // its late reply came (1500 ms, with a quarter), so fewer twins follow.
    ASSERT_NO_FATAL_FAILURE(nochmal('c', 6000, 1, 1875));
    EXPECT_EQ(a.Antworten.Zustand(), Z::Spaet);
    bis(8500);
    a.AntwortErhalten();
    EXPECT_TRUE(a.Zwilling());
    EXPECT_EQ(a.FrageStand(8500), S::Frei);
    EXPECT_EQ(a.Antworten.Zustand(), Z::Spaet);
    EXPECT_EQ(log.zeilen().size(), 1);

    // A question unanswered past its tolerated lateness (SpaetMs): silent. The late reply came
    // 2500 ms after its first ask: asks 3125 ms apart.
    ASSERT_NO_FATAL_FAILURE(nochmal('d', 10000, 1, 3125));
    EXPECT_EQ(a.Antworten.Zustand(), Z::Spaet) << "still within the lateness";
    EXPECT_EQ(a.FrageStand(bis(16250)), S::Zwillinge) << "asked no more";
    EXPECT_EQ(a.Antworten.Zustand(), Z::Stumm);
    EXPECT_EQ(zusatz(), QStringLiteral(" (keine Antwort), verworfene Antworten: 2"));
    EXPECT_EQ(a.FrageStand(bis(21000)), S::Frei);

    // In time again: answering.
    ASSERT_TRUE(fragen(a, 'e', 21000));
    bis(21100);
    a.AntwortErhalten();
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet);
    EXPECT_EQ(a.FrageStand(21100), S::Frei);

    // One reply lost: answered at once when asked again, no twin. Counted, one line, and the
    // device answers in time all along.
    ASSERT_NO_FATAL_FAILURE(nochmal('f', 22000, 1));
    bis(23050);
    a.AntwortErhalten();
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet);
    EXPECT_TRUE(frei(23100));
    EXPECT_EQ(a.VerloreneAntworten, 1);
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet);

    // Asked again in vain: silent.
    ASSERT_NO_FATAL_FAILURE(nochmal('g', 40000, 1));
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet);
    EXPECT_EQ(a.FrageStand(bis(42000)), S::Nochmal);
    EXPECT_EQ(a.Antworten.Zustand(), Z::Stumm);

    EXPECT_EQ(log.zeilen(), (QStringList{"Frage: antwortet verspätet", "Frage: keine Antwort", "Frage: antwortet wieder",
                                         "Frage: Antwort verloren (verlorene Antworten: 1)", "Frage: keine Antwort"}));
}

// A refused reply is no answer: its ask stays out and keeps the line's turn, over the other
// driver too, so its real reply, still on its way, answers it. Refused and nothing else coming,
// it is given up at its stale time and asked again, as after silence; no lost answer.
TEST_F(SerialFragen, ARefusedReplyKeepsItsQuestionsTurn)
{
    using S = TNachfrage::TStand;
    ASSERT_TRUE(fragen(a, 'x', bis(1000)));
    bis(1100);
    a.AntwortVerworfen();
    EXPECT_EQ(a.VerworfeneAntworten, 1);
    EXPECT_EQ(a.FrageStand(1100), S::Wartet) << "its reply may still come";
    EXPECT_FALSE(fragen(a, 'y', 1100));
    EXPECT_FALSE(fragen(b, 'z', 1100));
    bis(1150);
    a.AntwortErhalten(); // the real reply
    EXPECT_EQ(a.FrageStand(1150), S::Frei);
    ASSERT_TRUE(fragen(b, 'z', bis(1150 + kNachlaufMs)));
    b.AntwortErhalten();

    ASSERT_TRUE(fragen(a, 'w', bis(2000)));
    bis(2050);
    a.AntwortVerworfen();
    EXPECT_EQ(a.FrageStand(bis(3000)), S::Nochmal);
    EXPECT_FALSE(fragen(b, 'z', 3000));
    ASSERT_TRUE(fragen(a, 'w', 3000));
    bis(3010);
    a.AntwortErhalten();
    for (uint64_t t = 3100; t < 12000 && a.FrageStand(bis(t)) != S::Frei; t += 100) {
    }
    EXPECT_EQ(a.FrageStand(platform::passTickCount64()), S::Frei);
    EXPECT_EQ(a.VerloreneAntworten, 0);
    EXPECT_FALSE(a.KeineAntwort());
    ASSERT_TRUE(dev->waitReceived(4));
    EXPECT_EQ(dev->received(), QByteArray("xzww"));
}

// A run stopped while an ask is out: at the next start, no question of either driver on the line
// goes out before the old ask's reply may have come; what arrives meanwhile is dropped and
// counted.
TEST_F(SerialFragen, AStartWaitsForTheRepliesOfTheLastRunsAsks)
{
    ASSERT_TRUE(fragen(a, 'x', bis(1000)));
    ASSERT_TRUE(dev->waitReceived(1));
    a.SimStop();
    b.SimStop();
    bis(1500);
    a.SimStart();
    b.SimStart();
    ASSERT_TRUE(a.getCate()->isOpen());
    EXPECT_FALSE(fragen(a, 'y', 1500));
    EXPECT_FALSE(fragen(b, 'z', 1500)) << "the line is held for the old ask";
    dev->send("7");
    ASSERT_TRUE(serialkit::waitUntil([&] { return a.getCate()->InQueLen() == 1; }));
    EXPECT_FALSE(fragen(a, 'y', bis(3000)));
    EXPECT_EQ(a.VerworfeneAntworten, 1) << "the old run's reply";
    EXPECT_EQ(a.getCate()->InQueLen(), 0);
    // Before any answer, an ask's reply may come as late as tolerated (SpaetMs).
    EXPECT_FALSE(fragen(b, 'z', bis(6999)));
    EXPECT_TRUE(fragen(a, 'y', bis(7000)));
    a.AntwortErhalten();
    EXPECT_TRUE(fragen(b, 'z', bis(7000 + kNachlaufMs)));
    ASSERT_TRUE(dev->waitReceived(3));
    EXPECT_EQ(dev->received(), QByteArray("xyz"));
}

// A new question drops what waits (nobody asked for it) and counts it; the question given up,
// asked again, leaves it: it may be its own late reply. Behind an answer, what waits trails it.
TEST_F(SerialFragen, WaitingBytesGoBeforeANewQuestionOnly)
{
    ASSERT_TRUE(fragen(a, 'x', 0));
    a.FrageStand(1000);
    dev->send("12");
    ASSERT_TRUE(serialkit::waitUntil([&] { return a.getCate()->InQueLen() == 2; }));
    ASSERT_TRUE(fragen(a, 'x', 1000));
    EXPECT_EQ(a.getCate()->InQueLen(), 2);
    EXPECT_EQ(a.VerworfeneAntworten, 0);
    a.AntwortErhalten();
    a.AntwortErhalten();
    ASSERT_EQ(a.FrageStand(1100), TNachfrage::TStand::Frei);
    EXPECT_FALSE(fragen(a, 'y', 1100)) << "bytes behind the answer: the line must be quiet first";
    EXPECT_EQ(a.getCate()->InQueLen(), 0);
    EXPECT_EQ(a.VerworfeneAntworten, 1);
    ASSERT_TRUE(a.FrageMoeglich(*a.getCate(), 'y', 1100 + kNachlaufMs));
    dev->send("3");
    ASSERT_TRUE(serialkit::waitUntil([&] { return a.getCate()->InQueLen() == 1; }));
    ASSERT_TRUE(fragen(a, 'y', 1100 + kNachlaufMs));
    EXPECT_EQ(a.getCate()->InQueLen(), 0);
    EXPECT_EQ(a.VerworfeneAntworten, 2);
}

// Bytes that trail an answer in a write of their own come while the line waits for them, for both
// drivers of the line: dropped and counted, never the head of the next question's answer, and
// never an outage. The next question goes once the line has been quiet for twice as long as they
// came behind the answer, first the other driver's that waited meanwhile; answers with nothing
// behind shorten the wait until a question goes out in the step that took the answer before.
TEST_F(SerialFragen, BytesTrailingAnAnswerNeverHeadTheNextQuestionsAnswer)
{
    serialkit::LogFang log;
    ASSERT_TRUE(fragen(a, 'x', bis(1000)));
    a.AntwortErhalten();
    EXPECT_FALSE(fragen(b, 'z', bis(1050))) << "the line waits for what trails the answer";
    dev->send(QByteArray("\xA0\x50", 2));
    ASSERT_TRUE(serialkit::waitUntil([&] { return b.getCate()->InQueLen() == 2; }));
    EXPECT_FALSE(fragen(b, 'z', bis(1100)));
    EXPECT_EQ(b.getCate()->InQueLen(), 0);
    EXPECT_EQ(b.VerworfeneAntworten, 1);
    EXPECT_FALSE(fragen(a, 'y', bis(1299))) << "quiet for twice their lateness since they came";
    EXPECT_FALSE(fragen(a, 'y', bis(1300))) << "the driver that waited goes first";
    ASSERT_TRUE(fragen(b, 'z', 1300));
    ASSERT_TRUE(dev->waitReceived(2));
    EXPECT_EQ(dev->received(), QByteArray("xz"));
    b.AntwortErhalten();
    // Should the other driver not ask when its turn comes, the next look goes.
    EXPECT_FALSE(fragen(a, 'y', bis(1400)));
    EXPECT_FALSE(fragen(b, 'z', bis(1600)));
    ASSERT_TRUE(fragen(b, 'z', 1600));
    b.AntwortErhalten();
    EXPECT_FALSE(a.KeineAntwort());
    EXPECT_FALSE(b.KeineAntwort());

    // Nothing behind the answers: the wait shrinks to none.
    uint64_t t = 2000;
    int wartend = 0;
    for (; wartend < 200; ++wartend, t += 1000) {
        ASSERT_TRUE(fragen(b, 'z', bis(t))) << wartend;
        b.AntwortErhalten();
        if (fragen(b, 'z', t))
            break;
    }
    EXPECT_LT(wartend, 200) << "the line still waits after every answer";
    EXPECT_GT(wartend, 10) << "the wait shrinks by a sixteenth an answer";
    EXPECT_EQ(a.VerworfeneAntworten + b.VerworfeneAntworten, 1);
    EXPECT_TRUE(log.zeilen().isEmpty()) << log.zeilen().join('\n').toStdString();
}

// A driver with the quiet line after a give-up (Ruhe) cannot ask within the step either.
TEST_F(SerialFragen, TheQuietLineRefusesARequestInTheSameStep)
{
    a.Nachfrage.SpaetMs = 0;
    a.Ruhe.RuheMs = 1000;
    ASSERT_TRUE(fragen(a, 'x', 0));
    uhr.clock.advanceMs(1000);
    a.AntwortAusgeblieben();
    EXPECT_FALSE(fragen(a, 'y', platform::passTickCount64()));
    uhr.clock.advanceMs(1000);
    EXPECT_TRUE(fragen(a, 'y', platform::passTickCount64()));
}

} // namespace
