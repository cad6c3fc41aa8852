#include "drivers/serial/pacing.h"
#include "drivers/serial/serialinterface.h"
#include "hardware/passrahmen.h"

#include "platform/clock.h"
#include "tests/support/logfang.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

using serialkit::FakeDevice;

namespace {

constexpr uint64_t kNie = ~uint64_t(0); // a reply that never comes

// A device whose replies carry nothing of their question: the n-th ask, sent at `jetzt`, is
// answered `spaet(n, jetzt)` ms later (kNie: never), spoiled when `kaputt(n)`. A driver asks
// questions 0 .. 7 in turn through TNachfrage and is stopped and started again every `stopAlle`
// ms (0: never), beginning anew with question 0 unless one is held. Every reply lands on the
// question held when it arrives; taken as an answer, it must be that question's.
struct TModell {
    uint32_t frist = 1000;
    uint32_t spaetMs = 6000;
    std::function<uint64_t(int, uint64_t)> spaet;
    std::function<bool(int)> kaputt = [](int) { return false; };
    uint64_t stopAlle = 0;

    int fremd = 0;     // answers taken for another question
    int antworten = 0; // answers taken
    int verworfen = 0; // replies refused
    uint64_t luecke = 0; // the longest time between two new questions
    uint64_t ungelesen = 0; // the longest time a question went without an answer

    void laufen(uint64_t dauerMs)
    {
        TNachfrage n{frist, spaetMs};
        struct TUnterwegs {
            uint64_t um;
            int frage;
            int nummer;
        };
        std::deque<TUnterwegs> unterwegs;
        std::array<uint64_t, 8> gelesen{};
        int frage = 7, asks = 0;
        uint64_t neu = 0;
        for (uint64_t jetzt = 0; jetzt < dauerMs; jetzt += 10) {
            for (auto it = unterwegs.begin(); it != unterwegs.end();) {
                if (it->um > jetzt) {
                    ++it;
                    continue;
                }
                if (n.Gehalten() && n.Stand(jetzt) != TNachfrage::TStand::Frei) {
                    if (kaputt(it->nummer)) {
                        ++verworfen;
                        n.Verworfen(jetzt);
                    } else if (n.Zwilling()) {
                        n.Antwort(jetzt); // dropped, never applied
                    } else {
                        ++antworten;
                        fremd += it->frage != n.Frage();
                        gelesen[size_t(n.Frage())] = jetzt;
                        n.Antwort(jetzt);
                    }
                } // else: unasked bytes, dropped before the next question
                it = unterwegs.erase(it);
            }
            if (stopAlle > 0 && jetzt > 0 && jetzt % stopAlle == 0) {
                n.Fortsetzen(jetzt);
                frage = n.Gehalten() ? n.Frage() : 7; // the run starts again with question 0
            }
            n.Abgelaufen(jetzt);
            const TNachfrage::TStand s = n.Stand(jetzt);
            if (s == TNachfrage::TStand::Frei) {
                frage = (frage + 1) % 8;
                luecke = std::max(luecke, jetzt - neu);
                neu = jetzt;
            }
            if (n.Darf(frage, jetzt)) {
                const uint64_t l = spaet(asks, jetzt);
                if (l != kNie)
                    unterwegs.push_back({jetzt + l, frage, asks});
                ++asks;
                n.Gefragt(frage, jetzt);
            }
            for (uint64_t g : gelesen)
                ungelesen = std::max(ungelesen, jetzt - std::min(g, jetzt));
        }
    }
};

// Prompt for 5 s, then 1-2 stale times late (jittered) for 5 s, again and again.
uint64_t wendend(int n, uint64_t jetzt)
{
    if (jetzt / 5000 % 2 == 0)
        return 20;
    return 1000 + uint64_t(n) * 7919u % 1000u;
}

// Replies up to the tolerated lateness land only on their own question, whatever the lateness
// does: constant, jittered, turning, with replies lost or spoiled, and with the run stopped and
// started again while they are on their way. Lost and refused replies cost time, never a value.
TEST(Nachfrage, AReplyUpToItsLatenessLandsOnlyOnItsOwnQuestion)
{
    const struct {
        const char* was;
        std::function<uint64_t(int, uint64_t)> spaet;
        std::function<bool(int)> kaputt;
        uint64_t stopAlle;
    } faelle[] = {
        {"in time", [](int, uint64_t) { return uint64_t(300); }, nullptr, 0},
        {"2 stale times late", [](int, uint64_t) { return uint64_t(2000); }, nullptr, 0},
        {"5 stale times late", [](int, uint64_t) { return uint64_t(5000); }, nullptr, 0},
        {"jittered up to 5 stale times", [](int n, uint64_t) { return uint64_t((n * 7919u) % 5000u); }, nullptr, 0},
        {"alternately quick and 4.1 stale times late", [](int n, uint64_t) { return uint64_t(n % 2 ? 4100 : 100); },
         nullptr, 0},
        {"every third reply lost", [](int n, uint64_t) { return n % 3 == 2 ? kNie : uint64_t(1500); }, nullptr, 0},
        {"in time, now and then one lost", [](int n, uint64_t) { return n % 40 == 39 ? kNie : uint64_t(20); }, nullptr, 0},
        {"in time, now and then one just over a stale time late",
         [](int n, uint64_t) { return n % 30 == 29 ? uint64_t(1080) : uint64_t(20); }, nullptr, 0},
        {"in time at half a stale time, then at once", [](int n, uint64_t) { return n < 3 ? uint64_t(500) : uint64_t(20); },
         nullptr, 0},
        {"prompt for 5 s, then 1-2 stale times late, again and again", wendend, nullptr, 0},
        {"the same, stopped and started every 6 s", wendend, nullptr, 6000},
        {"the same, every ninth reply lost", [](int n, uint64_t t) { return n % 9 == 8 ? kNie : wendend(n, t); }, nullptr, 0},
        {"2.5 stale times late, stopped and started every 6 s", [](int, uint64_t) { return uint64_t(2500); }, nullptr, 6000},
        {"every third reply spoiled, late", [](int, uint64_t) { return uint64_t(2500); }, [](int n) { return n % 3 == 0; }, 0},
        {"every reply spoiled", [](int, uint64_t) { return uint64_t(200); }, [](int) { return true; }, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        TModell m;
        m.spaet = f.spaet;
        m.stopAlle = f.stopAlle;
        if (f.kaputt)
            m.kaputt = f.kaputt;
        m.laufen(200000);
        EXPECT_EQ(m.fremd, 0) << m.antworten << " answers taken";
        if (std::string(f.was) != "every reply spoiled")
            EXPECT_GT(m.antworten, 15) << "answers taken";
        else
            EXPECT_GT(m.verworfen, 15);
        // Nothing starves: the wait for a held question ends at its last ask plus the lateness
        // tolerated, and it is asked for at most that long.
        EXPECT_LE(m.luecke, 2 * m.spaetMs + m.frist) << "the longest time between two new questions";
    }
}

// What a lost reply costs: the question is asked again after its stale time, and the others wait
// until the first ask's reply can no longer come: the tolerated lateness after the ask again.
// A device known to answer late asks again as late as it answers, never sooner.
TEST(Nachfrage, ALostReplyCostsTheOthersTheToleratedLatenessAfterTheAskAgain)
{
    const struct {
        const char* was;
        std::function<uint64_t(int, uint64_t)> spaet;
        uint64_t hoechstens, wenigstens; // the longest time between two new questions
    } faelle[] = {
        {"prompt, one in 40 lost", [](int n, uint64_t) { return n % 40 == 39 ? kNie : uint64_t(20); }, 1000 + 6000 + 20, 7000},
        {"1.5 stale times late, one in 40 lost",
         [](int n, uint64_t) { return n % 40 == 39 ? kNie : uint64_t(1500); }, 1875 + 6000 + 10, 7000},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        TModell m;
        m.spaet = f.spaet;
        m.laufen(200000);
        EXPECT_EQ(m.fremd, 0);
        EXPECT_LE(m.luecke, f.hoechstens);
        EXPECT_GE(m.luecke, f.wenigstens) << "the others wait while the lost ask's reply may still come";
    }
}

// The limit: a device that answers later than SpaetMs gets replies taken for the next question.
// Nothing in such a reply tells the questions apart; the tolerance is where waiting stops.
TEST(Nachfrage, LaterThanItsLatenessNoLongerHelps)
{
    TModell m;
    m.spaet = [](int n, uint64_t) { return uint64_t(n % 5 == 4 ? 7500 : 100); };
    m.laufen(200000);
    EXPECT_GT(m.fremd, 0);
}

// The states of one question, step by step; each block a device of its own.
TEST(Nachfrage, StatesOfOneQuestion)
{
    using S = TNachfrage::TStand;
    using A = TNachfrage::TArt;
    {
        SCOPED_TRACE("asked once and answered in time: over at once, nothing out");
        TNachfrage n{1000, 6000};
        EXPECT_EQ(n.Stand(0), S::Frei);
        EXPECT_TRUE(n.Darf(3, 0));
        n.Gefragt(3, 0);
        EXPECT_FALSE(n.Darf(4, 10)) << "one question at a time";
        EXPECT_FALSE(n.Darf(3, 10)) << "nor the same while its ask is out and in time";
        EXPECT_TRUE(n.Antwort(300));
        EXPECT_EQ(n.Art(), A::Rechtzeitig);
        EXPECT_EQ(n.Stand(300), S::Frei);
        EXPECT_EQ(n.OffenBis(), 0u);
    }
    {
        SCOPED_TRACE("asked again: held until the last ask's reply can no longer come, whatever comes");
        TNachfrage n{1000, 6000};
        n.Gefragt(4, 1000);
        EXPECT_EQ(n.Stand(1999), S::Wartet);
        EXPECT_FALSE(n.Abgelaufen(1999));
        EXPECT_TRUE(n.Abgelaufen(2000));
        EXPECT_FALSE(n.Abgelaufen(2001)) << "once";
        EXPECT_EQ(n.Stand(2000), S::Nochmal);
        EXPECT_TRUE(n.Darf(4, 2000));
        EXPECT_FALSE(n.Darf(5, 2000));
        n.Gefragt(4, 2000);
        EXPECT_EQ(n.OffenBis(), 8000u);
        EXPECT_TRUE(n.Spaet());
        EXPECT_TRUE(n.Antwort(2500));
        EXPECT_EQ(n.Art(), A::Offen) << "the first ask's late reply, or the second's after a lost one";
        EXPECT_EQ(n.Stand(2500), S::Zwillinge);
        EXPECT_TRUE(n.Zwilling());
        EXPECT_FALSE(n.Antwort(3500)) << "a twin";
        EXPECT_TRUE(n.SpaetGezeigt()) << "every ask answered: the answer was the first ask's";
        EXPECT_FALSE(n.SpaetGezeigt()) << "once";
        EXPECT_EQ(n.Stand(3500), S::Zwillinge) << "a twin cannot be told from a stray byte: no end";
        EXPECT_FALSE(n.Darf(5, 7999));
        EXPECT_EQ(n.Stand(7999), S::Zwillinge);
        EXPECT_EQ(n.Stand(8000), S::Frei);
        EXPECT_EQ(n.Verloren(), 0);
        // Known to answer 1500 ms late now: asked again only after that, with a quarter; an
        // answer at its only ask past the stale time is late.
        n.Gefragt(5, 9000);
        EXPECT_FALSE(n.Abgelaufen(10000)) << "late from now on, but not asked again yet";
        EXPECT_TRUE(n.Spaet());
        EXPECT_FALSE(n.Faellig(10874));
        EXPECT_TRUE(n.Faellig(10875));
        EXPECT_TRUE(n.Antwort(10600));
        EXPECT_EQ(n.Art(), A::Spaet);
        EXPECT_EQ(n.Stand(10600), S::Frei);
    }
    {
        SCOPED_TRACE("asked again, answered, and no twin by the end: a reply lost, told once");
        TNachfrage n{1000, 6000};
        n.Gefragt(5, 10000);
        ASSERT_TRUE(n.Abgelaufen(11000));
        n.Gefragt(5, 11000);
        EXPECT_TRUE(n.Antwort(11020));
        EXPECT_EQ(n.Stand(16999), S::Zwillinge);
        EXPECT_EQ(n.Verloren(), 0) << "not before its end";
        EXPECT_EQ(n.Stand(17000), S::Frei);
        EXPECT_EQ(n.Verloren(), 1);
        EXPECT_EQ(n.Verloren(), 0) << "once";
    }
    {
        SCOPED_TRACE("refused bytes stand for no reply: asked again at once, held until the refused ask's reply "
                     "can no longer come; a refused piece is none");
        TNachfrage n{1000, 6000};
        n.Gefragt(6, 20000);
        n.Verworfen(20100, false);
        EXPECT_EQ(n.Stand(20100), S::Wartet) << "a piece: its reply may still come";
        n.Verworfen(20150);
        EXPECT_EQ(n.Stand(20150), S::Nochmal);
        EXPECT_EQ(n.OffenBis(), 26000u) << "the refused bytes may have been strays ahead of its reply";
        n.Gefragt(6, 20200);
        EXPECT_EQ(n.Gefragt(), 2) << "the refused ask stays out";
        EXPECT_TRUE(n.Antwort(20220));
        EXPECT_EQ(n.Art(), A::Offen);
        EXPECT_EQ(n.Stand(26199), S::Zwillinge);
        EXPECT_EQ(n.Stand(26200), S::Frei);
        EXPECT_EQ(n.Verloren(), 0) << "the refused ask's reply came, spoiled or astray: nothing lost";
        // Refused for a stale time: asked no more, held until the last ask's reply can no longer
        // come, unanswered.
        n.Gefragt(7, 30000);
        n.Verworfen(30100);
        n.Gefragt(7, 30200);
        n.Verworfen(31000);
        EXPECT_EQ(n.Stand(31000), S::Zwillinge);
        EXPECT_FALSE(n.Darf(7, 31000));
        EXPECT_EQ(n.Stand(36199), S::Zwillinge);
        EXPECT_EQ(n.Stand(36200), S::Frei);
        EXPECT_EQ(n.Verloren(), 0);
    }
    {
        SCOPED_TRACE("a checked frame of its own refused is its ask's reply, spoiled: asked again, over at the answer");
        TNachfrage n{1000, 6000, true};
        n.Gefragt(6, 20000);
        n.Verworfen(20150);
        EXPECT_EQ(n.Stand(20150), S::Nochmal);
        EXPECT_EQ(n.OffenBis(), 0u) << "nothing out";
        n.Gefragt(6, 20200);
        EXPECT_TRUE(n.Antwort(20220));
        EXPECT_EQ(n.Stand(20220), S::Frei);
    }
    {
        SCOPED_TRACE("unanswered: asked at each stale time for SpaetMs, then held as long again");
        TNachfrage n{1000, 6000};
        n.Gefragt(1, 30000);
        for (uint64_t t = 31000; t < 36000; t += 1000) {
            ASSERT_TRUE(n.Abgelaufen(t));
            ASSERT_EQ(n.Stand(t), S::Nochmal);
            n.Gefragt(1, t);
        }
        EXPECT_TRUE(n.Abgelaufen(36000));
        EXPECT_EQ(n.Stand(36000), S::Zwillinge);
        EXPECT_EQ(n.Stand(40999), S::Zwillinge);
        EXPECT_EQ(n.Stand(41000), S::Frei);
    }
    {
        SCOPED_TRACE("a device answering every frame in order: every ask's reply ends it, a possible copy does not");
        TNachfrage n{1000, 6000};
        n.Zaehlen = true;
        n.Gefragt(7, 40000);
        n.Gefragt(7, 40010);
        n.Gefragt(7, 40020);
        EXPECT_TRUE(n.Antwort(40050));
        EXPECT_FALSE(n.Antwort(40050, false)) << "the same bytes in the same look: maybe a copy";
        EXPECT_EQ(n.Stand(40050), S::Zwillinge);
        EXPECT_FALSE(n.Antwort(40060));
        EXPECT_EQ(n.Stand(40060), S::Zwillinge) << "the copy counted for none: one reply still owed";
        EXPECT_FALSE(n.Antwort(40070));
        EXPECT_EQ(n.Stand(40070), S::Frei) << "every ask's reply came";
    }
    {
        SCOPED_TRACE("read after a stall of the program, past its stale time but never given up: in time");
        TNachfrage n{1000, 6000};
        n.Gefragt(2, 50000);
        EXPECT_TRUE(n.Antwort(53000));
        EXPECT_EQ(n.Art(), A::Rechtzeitig);
        EXPECT_EQ(n.Stand(53000), S::Frei);
    }
}

// A stop leaves the question held: at the next start the same question may go at once (its
// replies are alike), any other waits until the last ask's reply can no longer come.
TEST(Nachfrage, AStopLeavesTheQuestionHeld)
{
    using S = TNachfrage::TStand;
    TNachfrage n{1000, 6000};
    n.Gefragt(2, 1000);
    n.Fortsetzen(1500); // stopped and started again
    EXPECT_EQ(n.Stand(1500), S::Nochmal);
    EXPECT_TRUE(n.Darf(2, 1500));
    EXPECT_FALSE(n.Darf(0, 1500));
    EXPECT_FALSE(n.Darf(0, 6999)) << "the old ask's reply may come until its tolerated lateness";
    EXPECT_TRUE(n.Darf(0, 7000));

    // Answered before the stop: held on, nothing asked again.
    n.Gefragt(3, 10000);
    ASSERT_TRUE(n.Abgelaufen(11000));
    n.Gefragt(3, 11000);
    n.Antwort(11500);
    n.Fortsetzen(12000);
    EXPECT_EQ(n.Stand(12000), S::Zwillinge);
    EXPECT_FALSE(n.Darf(3, 12000));
    EXPECT_FALSE(n.Darf(0, 16999));
    EXPECT_TRUE(n.Darf(0, 17000));
    EXPECT_EQ(n.Verloren(), 0) << "the twin may have come while stopped: the port's queues were emptied";

    // Stopped and started again and again while its replies stay away: asked again only until
    // its tolerated lateness after its first ask, so the others wait no longer than that.
    n.Gefragt(5, 30000);
    for (uint64_t start = 30500; start < 36000; start += 1000) {
        n.Fortsetzen(start);
        ASSERT_EQ(n.Stand(start), S::Nochmal) << start;
        n.Gefragt(5, start);
    }
    n.Fortsetzen(36000);
    EXPECT_EQ(n.Stand(36000), S::Zwillinge) << "asked no more";
    EXPECT_FALSE(n.Darf(5, 36000));
    EXPECT_FALSE(n.Darf(0, 41499));
    EXPECT_TRUE(n.Darf(0, 41500));

    // Without a stop the same missing twin is a lost reply.
    n.Gefragt(4, 50000);
    ASSERT_TRUE(n.Abgelaufen(51000));
    n.Gefragt(4, 51000);
    n.Antwort(51500);
    EXPECT_TRUE(n.Darf(0, 57000));
    EXPECT_EQ(n.Verloren(), 1);
}

// The hold behind an answer: an answer is taken no sooner after its ask than the device's last
// reply took and a quarter more, at least 0.1 ms, at most the tolerated lateness. Each row an ask answered after
// `antwort` counts; when it may be taken, counted from the ask, and the hold the next answer gets.
TEST(AntwortHalt, HoldsAsLongAsTheDevicesLastReplyTook)
{
    constexpr int64_t f = 10'000'000; // counts a second
    const struct {
        const char* was;
        int64_t antwort;
        int64_t ab, danach;
    } faelle[] = {
        {"at once: the least", 0, f / 10000, f / 10000},
        {"after 0.05 ms: the hold from before, then the least", f / 20000, f / 10000, f / 10000},
        {"after 1 ms: taken at once, then 1.25 ms", f / 1000, f / 1000, f / 800},
        {"after 1 s: taken at once, then 1.25 s", f, f, 5 * f / 4},
        {"after 3 s: taken at once, then the tolerated lateness", 3 * f, 3 * f, 2 * f},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.was);
        TAntwortHalt h;
        h.SpaetMs = 2000;
        h.Gefragt(1000);
        if (fall.ab > fall.antwort) {
            EXPECT_FALSE(h.Reif(1000 + fall.antwort, f));
            EXPECT_TRUE(h.Haelt());
            EXPECT_FALSE(h.Reif(1000 + fall.ab - 1, f));
        }
        EXPECT_TRUE(h.Reif(1000 + fall.ab, f));
        EXPECT_FALSE(h.Haelt());
        EXPECT_EQ(h.Moment(f), fall.danach);
    }
    // A refused answer's time does not count; a taken one sets the next hold, a prompt answer
    // after a slow one waits once as long as that one took.
    TAntwortHalt h;
    h.Gefragt(0);
    h.Reif(0, f);
    h.Ende();
    EXPECT_EQ(h.Moment(f), f / 10000);
    h.Gefragt(f);
    EXPECT_TRUE(h.Reif(f + f / 2, f));
    EXPECT_EQ(h.Moment(f), 5 * f / 8);
    h.Gefragt(2 * f);
    EXPECT_FALSE(h.Reif(2 * f + f / 1000, f));
    EXPECT_FALSE(h.Reif(2 * f + 5 * f / 8 - 1, f)) << "a prompt answer waits as long as the last took, a quarter more";
    EXPECT_TRUE(h.Reif(2 * f + 5 * f / 8, f));
    EXPECT_EQ(h.Moment(f), f / 800) << "then the prompt answer's time";
    // A stall between the ask and the look: the reply's time tells nothing, the hold stays.
    h.Blick(3000);
    h.Gefragt(3 * f);
    h.Blick(5000); // the driver's next look 2 s later
    EXPECT_TRUE(h.Reif(3 * f + 2 * f, f));
    EXPECT_EQ(h.Moment(f), f / 800);
    // Steps 50 ms apart are no stall.
    h.Blick(6000);
    h.Gefragt(6 * f);
    h.Blick(6050);
    EXPECT_TRUE(h.Reif(6 * f + f / 20, f));
    EXPECT_EQ(h.Moment(f), f / 16);
    // An ask more than the tolerated lateness after the last reply taken: nothing to go by.
    h.Gefragt(6 * f + f / 20 + 2 * f + 1);
    EXPECT_EQ(h.Moment(f), f / 10000);
    EXPECT_TRUE(h.Reif(6 * f + f / 20 + 2 * f + 1 + f / 10000, f));
    // A run start forgets it, and the reply to the last run's ask is not timed.
    h.Gefragt(7 * f);
    h.Vergessen();
    EXPECT_EQ(h.Moment(f), f / 10000);
    EXPECT_TRUE(h.Reif(7 * f + f, f));
    EXPECT_EQ(h.Moment(f), f / 10000);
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
        // A line of its own: what an earlier test's line showed (the wait behind its answers,
        // which the line keeps) says nothing of this one.
        CateTabelle.Nachlauf(3).Neustart();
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
    // `t` takes a one-byte reply of the device: held, then judged by the frame.
    TAntwortUrteil antwort(FrageTreiber& t, const QByteArray& bytes)
    {
        const int32_t vorher = t.getCate()->InQueLen();
        dev->send(bytes);
        if (!serialkit::waitUntil([&] { return t.getCate()->InQueLen() >= vorher + bytes.size(); }))
            return TAntwortUrteil::Halten;
        uint8_t b = 0;
        t.getCate()->Read(&b, 1);
        return t.AntwortPruefen(*t.getCate(), 1);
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
    // An answer, and its twin: the line stays held for both drivers until the last ask's reply
    // can no longer come.
    a.AntwortErhalten();
    EXPECT_EQ(a.FrageStand(1500), S::Zwillinge);
    a.AntwortErhalten();
    EXPECT_EQ(a.Zwillinge, 1);
    EXPECT_FALSE(fragen(a, 'y', 1500));
    EXPECT_FALSE(fragen(b, 'z', 6999));
    EXPECT_EQ(a.FrageStand(7000), S::Frei);
    EXPECT_TRUE(fragen(b, 'z', bis(7000 + kNachlaufMs)));
    EXPECT_FALSE(fragen(a, 'y', 7200)) << "now the line is the other driver's";
    b.AntwortErhalten();
    EXPECT_TRUE(fragen(a, 'y', bis(7400)));
    ASSERT_TRUE(dev->waitReceived(4));
}

// How the device answers, as its held questions show it; one log line for each change, and one
// for each lost reply, told once its question is over.
TEST_F(SerialFragen, ADeviceThatAnswersLateIsShownAsLateNotAsSilent)
{
    using S = TNachfrage::TStand;
    using Z = TAntwortZustand;
    serialkit::LogFang log;
    const auto zusatz = [&] {
        a.getResources();
        return a.Resources.value(0).mid(QStringLiteral("Frage: Com 3").size());
    };
    // `frage` asked at t, given up and asked again `n` times every `frist` ms.
    const auto nochmal = [&](char frage, uint64_t t, int n, uint64_t frist) {
        ASSERT_TRUE(fragen(a, frage, bis(t)));
        for (int i = 1; i <= n; ++i) {
            ASSERT_EQ(a.FrageStand(bis(t + frist * uint64_t(i) - 1)), S::Wartet) << i;
            ASSERT_EQ(a.FrageStand(bis(t + frist * uint64_t(i))), S::Nochmal) << i;
            ASSERT_TRUE(fragen(a, frage, t + frist * uint64_t(i))) << i;
        }
    };

    // In time: answering, nothing to say.
    ASSERT_TRUE(fragen(a, 'a', bis(1000)));
    bis(1200);
    a.AntwortErhalten();
    EXPECT_EQ(a.FrageStand(1200), S::Frei);
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet);
    EXPECT_EQ(zusatz(), QString());

    // One reply lost: the first give-up is no outage; asked again, answered at once, no twin by
    // the end. Counted, one line once it is over, and the device answers in time all along.
    ASSERT_NO_FATAL_FAILURE(nochmal('b', 2000, 1, 1000));
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet);
    bis(3050);
    a.AntwortErhalten();
    EXPECT_EQ(a.FrageStand(bis(8999)), S::Zwillinge);
    EXPECT_EQ(a.VerloreneAntworten, 0);
    EXPECT_EQ(a.FrageStand(bis(9000)), S::Frei);
    EXPECT_EQ(a.VerloreneAntworten, 1);
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet);

    // Asked again in vain: silent.
    ASSERT_NO_FATAL_FAILURE(nochmal('c', 10000, 1, 1000));
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet);
    EXPECT_EQ(a.FrageStand(bis(12000)), S::Nochmal);
    EXPECT_EQ(a.Antworten.Zustand(), Z::Stumm);
    EXPECT_EQ(zusatz(), QStringLiteral(" (keine Antwort)"));
    ASSERT_TRUE(fragen(a, 'c', 12000));

    // The replies of all three asks come, each 2.5 s late: the device answers again; whether
    // late, only the twins tell, and once every ask is answered they do.
    bis(12500);
    a.AntwortErhalten();
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet);
    bis(13500);
    a.AntwortErhalten();
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet);
    bis(14500);
    a.AntwortErhalten();
    EXPECT_EQ(a.Antworten.Zustand(), Z::Spaet);
    EXPECT_EQ(zusatz(), QStringLiteral(" (antwortet verspätet), verworfene Antworten: 2"));
    EXPECT_EQ(a.FrageStand(bis(17999)), S::Zwillinge);
    EXPECT_EQ(a.FrageStand(bis(18000)), S::Frei);

    // Known to answer 2.5 s late: asked again only after that with a quarter; a reply at its only
    // ask after the stale time is late.
    ASSERT_TRUE(fragen(a, 'd', bis(18000 + kNachlaufMs)));
    EXPECT_EQ(a.FrageStand(bis(20699)), S::Wartet);
    bis(20700);
    a.AntwortErhalten();
    EXPECT_EQ(a.FrageStand(20700), S::Frei);
    EXPECT_EQ(a.Antworten.Zustand(), Z::Spaet);

    // A question unanswered past its tolerated lateness: a device known to answer late is silent
    // only once it is asked no more.
    ASSERT_NO_FATAL_FAILURE(nochmal('e', 21000, 1, 3125));
    EXPECT_EQ(a.Antworten.Zustand(), Z::Spaet) << "still within the lateness";
    EXPECT_EQ(a.FrageStand(bis(27249)), S::Wartet);
    EXPECT_EQ(a.FrageStand(bis(27250)), S::Zwillinge) << "asked for SpaetMs: asked no more";
    EXPECT_EQ(a.Antworten.Zustand(), Z::Stumm);
    EXPECT_EQ(a.FrageStand(bis(30124)), S::Zwillinge);
    EXPECT_EQ(a.FrageStand(bis(30125)), S::Frei);

    // In time again: answering.
    ASSERT_TRUE(fragen(a, 'f', bis(34000)));
    bis(34100);
    a.AntwortErhalten();
    EXPECT_EQ(a.Antworten.Zustand(), Z::Antwortet);
    EXPECT_EQ(a.FrageStand(34100), S::Frei);

    EXPECT_EQ(log.zeilen(),
              (QStringList{"Frage: Antwort verloren (verlorene Antworten: 1)", "Frage: keine Antwort", "Frage: antwortet wieder",
                           "Frage: antwortet verspätet", "Frage: keine Antwort", "Frage: antwortet wieder"}));
}

// Refused bytes stand for no reply: the question is asked again once the line was quiet behind
// them, and, since the refused ask's reply may still come, held until it can no longer come; the
// line's turn stays with it meanwhile.
TEST_F(SerialFragen, ARefusedReplyIsAskedAgainOnceTheLineIsQuiet)
{
    using S = TNachfrage::TStand;
    ASSERT_TRUE(fragen(a, 'x', bis(1000)));
    bis(1100);
    a.AntwortVerworfen();
    EXPECT_EQ(a.VerworfeneAntworten, 1);
    EXPECT_EQ(a.FrageStand(1100), S::Nochmal);
    EXPECT_FALSE(fragen(b, 'z', 1100)) << "the line's turn stays with the question";
    EXPECT_FALSE(fragen(a, 'y', 1100));
    EXPECT_FALSE(fragen(a, 'x', bis(1299))) << "the line quiet behind the refused reply first";
    ASSERT_TRUE(fragen(a, 'x', bis(1300)));
    bis(1320);
    a.AntwortErhalten();
    EXPECT_EQ(a.FrageStand(1320), S::Zwillinge) << "the refused ask's reply may still come";
    EXPECT_FALSE(fragen(b, 'z', bis(7299)));
    EXPECT_EQ(a.FrageStand(7300), S::Frei) << "the tolerated lateness after the last ask";
    EXPECT_EQ(a.VerloreneAntworten, 0);
    EXPECT_FALSE(a.KeineAntwort());
    ASSERT_TRUE(fragen(b, 'z', bis(7300 + kNachlaufMs)));
    ASSERT_TRUE(dev->waitReceived(3));
    EXPECT_EQ(dev->received(), QByteArray("xxz"));
}

// A run stopped while an ask is out: the port stays open and its ask keeps its time, so the next
// start asks nothing before that ask's stale time; any other question, of either driver on the
// line, waits until the old ask's reply can no longer come (the lateness tolerated), whatever the
// device showed of its lateness before.
TEST_F(SerialFragen, AStartAsksOnlyTheHeldQuestionUntilTheLastRunsRepliesCanNoLongerCome)
{
    // Prompt answers first: a short lateness shown, which must not shorten the wait.
    for (uint64_t t = 1200; t < 2700; t += 300) {
        ASSERT_TRUE(fragen(a, 'w', bis(t)));
        a.AntwortErhalten();
    }
    ASSERT_TRUE(fragen(a, 'x', bis(3000)));
    ASSERT_TRUE(dev->waitReceived(6));
    a.SimStop();
    b.SimStop();
    bis(3500);
    a.SimStart();
    b.SimStart();
    ASSERT_TRUE(a.getCate()->isOpen());
    EXPECT_FALSE(fragen(b, 'z', 3500)) << "the line is held for the old ask";
    EXPECT_FALSE(fragen(a, 'y', 3500));
    EXPECT_FALSE(fragen(a, 'x', 3500)) << "its ask keeps its time: nothing restarts the wait";
    a.FrageStand(bis(4000));
    ASSERT_TRUE(fragen(a, 'x', 4000)) << "given up at its stale time: asked again";
    a.AntwortErhalten(); // the old ask's reply, or the new one's
    EXPECT_FALSE(fragen(b, 'z', bis(9999)));
    EXPECT_FALSE(fragen(a, 'y', 9999));
    EXPECT_TRUE(fragen(a, 'y', bis(10000 + kNachlaufMs)));
    ASSERT_TRUE(dev->waitReceived(8));
    EXPECT_EQ(dev->received().right(3), QByteArray("xxy"));
}

// A start stopped by the operator closes every device it opened: a port whose question is held
// is not kept for the next start then, as it is at a run's stop.
TEST_F(SerialFragen, AStoppedStartClosesThePortEvenWithAQuestionHeld)
{
    ASSERT_TRUE(fragen(a, 'x', bis(1000)));
    ASSERT_TRUE(dev->waitReceived(1));
    {
        const TPassRahmen::TStart start;
        TPassRahmen::StartAbbrechen();
        a.SimStop();
        b.SimStop();
    }
    EXPECT_FALSE(a.getCate()->isOpen());
    a.SimStart();
    b.SimStart();
    ASSERT_TRUE(a.getCate()->isOpen());
    ASSERT_TRUE(fragen(a, 'x', bis(1100)));
    a.SimStop();
    b.SimStop();
    EXPECT_TRUE(a.getCate()->isOpen()) << "a run's stop keeps it for the held question";
}

// A reply already in the driver's buffer, held its moment, when the run stops: the next start
// takes it for its question, however long the stop lasted, instead of giving the question up and
// asking it again over it (which would cost the others the tolerated lateness).
TEST_F(SerialFragen, AnAnswerHeldAtAStopIsTakenAtTheNextStartHoweverLongTheStop)
{
    using S = TNachfrage::TStand;
    ASSERT_TRUE(fragen(a, 'x', bis(1000)));
    ASSERT_EQ(antwort(a, "A"), TAntwortUrteil::Halten);
    a.SimStop();
    b.SimStop();
    bis(3000); // twice the stale time
    a.SimStart();
    b.SimStart();
    EXPECT_EQ(a.FrageStand(3000), S::Wartet) << "not given up: its answer is in hand";
    ASSERT_EQ(a.AntwortPruefen(*a.getCate(), 1), TAntwortUrteil::Nehmen);
    a.AntwortErhalten();
    EXPECT_EQ(a.FrageStand(3000), S::Frei);
    EXPECT_EQ(a.VerloreneAntworten, 0);
    ASSERT_TRUE(dev->waitReceived(1));
    EXPECT_EQ(dev->received(), QByteArray("x")) << "asked once";
}

// A new question drops what waits (nobody asked for it) and counts it; the question given up,
// asked again, leaves it: it may be its own late reply. Behind an answer, what waits trails it.
TEST_F(SerialFragen, WaitingBytesGoBeforeANewQuestionOnly)
{
    ASSERT_TRUE(fragen(a, 'x', 0));
    a.FrageStand(1000);
    dev->send("1");
    ASSERT_TRUE(serialkit::waitUntil([&] { return a.getCate()->InQueLen() == 1; }));
    ASSERT_TRUE(fragen(a, 'x', 1000));
    EXPECT_EQ(a.getCate()->InQueLen(), 1);
    EXPECT_EQ(a.VerworfeneAntworten, 0);
    a.getCate()->FlushInQue();
    a.AntwortErhalten();
    ASSERT_EQ(a.FrageStand(7000), TNachfrage::TStand::Frei);
    dev->send("2");
    ASSERT_TRUE(serialkit::waitUntil([&] { return a.getCate()->InQueLen() == 1; }));
    EXPECT_FALSE(fragen(a, 'y', 7000)) << "bytes behind the answer: the line must be quiet first";
    EXPECT_EQ(a.getCate()->InQueLen(), 0);
    EXPECT_EQ(a.VerworfeneAntworten, 1);
    ASSERT_TRUE(a.FrageMoeglich(*a.getCate(), 'y', 7000 + kNachlaufMs));
    dev->send("3");
    ASSERT_TRUE(serialkit::waitUntil([&] { return a.getCate()->InQueLen() == 1; }));
    ASSERT_TRUE(fragen(a, 'y', 7000 + kNachlaufMs));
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

    // Nothing behind the answers: the wait shrinks by a sixteenth an answer, never below the
    // longest delay bytes showed behind an answer (read 100 ms after it).
    uint64_t t = 2000;
    int wartend = 0;
    for (; wartend < 200 && CateTabelle.Nachlauf(3).Ruhe() > 100; ++wartend, t += 1000) {
        ASSERT_TRUE(fragen(b, 'z', bis(t))) << wartend;
        b.AntwortErhalten();
    }
    EXPECT_GE(wartend, 5) << "the wait shrinks by a sixteenth an answer";
    for (int i = 0; i < 20; ++i, t += 1000) {
        ASSERT_TRUE(fragen(b, 'z', bis(t))) << i;
        b.AntwortErhalten();
    }
    EXPECT_EQ(CateTabelle.Nachlauf(3).Ruhe(), 100u) << "never below the longest delay behind an answer";
    ASSERT_TRUE(fragen(b, 'z', bis(t)));
    b.AntwortErhalten();
    EXPECT_FALSE(fragen(b, 'z', bis(t + 99)));
    EXPECT_TRUE(fragen(b, 'z', bis(t + 100)));
    b.AntwortErhalten();
    EXPECT_EQ(a.VerworfeneAntworten + b.VerworfeneAntworten, 1);
    EXPECT_TRUE(log.zeilen().isEmpty()) << log.zeilen().join('\n').toStdString();
}

// One byte where one is expected. A reply is held a moment before it is taken; a byte that comes
// meanwhile makes two where one was expected, and both are refused, the question asked again.
// A stray byte after hundreds of clean answers, when the line asks at once behind an answer,
// lands ahead of the next answer: refused with it, and the wait behind answers learns twice the
// stray's delay behind the last answer (from its arrival, not from the moment it was taken after
// its hold), so the next stray falls inside that wait.
TEST_F(SerialFragen, AStrayAfterCleanAnswersIsRefusedWithTheAnswerItHeadsAndTheWaitLearnsIt)
{
    using S = TNachfrage::TStand;
    uint64_t t = 1000;
    // Clean answers until the line asks at once behind an answer.
    for (int i = 0; i < 300 && (i == 0 || CateTabelle.Nachlauf(3).Ruhe() > 0); ++i) {
        const uint64_t gefragt = bis(t + CateTabelle.Nachlauf(3).Ruhe());
        ASSERT_TRUE(fragen(a, 'q', gefragt));
        ASSERT_EQ(antwort(a, "A"), TAntwortUrteil::Halten) << "held a moment first";
        t = bis(gefragt + 1);
        ASSERT_EQ(a.AntwortPruefen(*a.getCate(), 1), TAntwortUrteil::Nehmen);
        a.AntwortErhalten();
    }
    ASSERT_EQ(CateTabelle.Nachlauf(3).Ruhe(), 0u);
    // The last answer at t; the next question goes 40 ms later, and a stray 40 ms behind that
    // answer comes right after it, the real answer right behind the stray.
    ASSERT_TRUE(fragen(a, 'r', bis(t + 40)));
    EXPECT_EQ(antwort(a, "s"), TAntwortUrteil::Halten) << "the stray, held: the device had no time to answer yet";
    dev->send("R");
    ASSERT_TRUE(serialkit::waitUntil([&] { return a.getCate()->InQueLen() == 1; }));
    EXPECT_EQ(a.AntwortPruefen(*a.getCate(), 1), TAntwortUrteil::Verworfen) << "two bytes where one was expected";
    EXPECT_EQ(a.FrageStand(t + 40), S::Nochmal);
    // The last answer came at t - 1 and was taken at t, after its hold.
    EXPECT_EQ(CateTabelle.Nachlauf(3).RuheMs, 82u) << "twice the delay behind the last answer's arrival";
    EXPECT_FALSE(a.KeineAntwort());
    // Asked again once the line was quiet. Since the line has shown a stray, an answer is held
    // until the line was quiet behind it that long too: the next stray 40 ms behind the answer
    // comes inside it, and both are refused.
    EXPECT_FALSE(fragen(a, 'r', bis(t + 40 + 81)));
    ASSERT_TRUE(fragen(a, 'r', bis(t + 40 + 82)));
    uint64_t u = platform::passTickCount64();
    EXPECT_EQ(antwort(a, "R"), TAntwortUrteil::Halten);
    EXPECT_EQ(a.AntwortPruefen(*a.getCate(), 1), TAntwortUrteil::Halten) << "quiet behind it for no time yet";
    bis(u + 40);
    dev->send("s");
    ASSERT_TRUE(serialkit::waitUntil([&] { return a.getCate()->InQueLen() == 1; }));
    EXPECT_EQ(a.AntwortPruefen(*a.getCate(), 1), TAntwortUrteil::Verworfen) << "a stray behind it: two bytes";
    // Which of the two answered nothing is not known: behind the last answer taken they came
    // more than 100 ms late, so the wait is the most, a fifth of the stale time.
    EXPECT_EQ(CateTabelle.Nachlauf(3).Ruhe(), 200u);
    // An answer with nothing behind it for the wait is taken.
    EXPECT_FALSE(fragen(a, 'r', bis(u + 40 + 199)));
    ASSERT_TRUE(fragen(a, 'r', bis(u + 40 + 200)));
    u = platform::passTickCount64();
    EXPECT_EQ(antwort(a, "R"), TAntwortUrteil::Halten);
    bis(u + 199);
    EXPECT_EQ(a.AntwortPruefen(*a.getCate(), 1), TAntwortUrteil::Halten);
    bis(u + 200);
    EXPECT_EQ(a.AntwortPruefen(*a.getCate(), 1), TAntwortUrteil::Nehmen);
    a.AntwortErhalten();
    EXPECT_EQ(a.FrageStand(u + 200), S::Zwillinge) << "the refused asks' replies may still come";
    EXPECT_FALSE(fragen(a, 'q', u + 200));
    EXPECT_FALSE(a.KeineAntwort());
}

// A driver with the quiet line after a give-up (Ruhe) cannot ask within the step either.
// The bytes of one reply come within a stale time of each other: a piece that had nothing more
// for longer is no beginning of what comes after it. It is refused as a piece (its ask stays
// out), and the bytes that came begin the answer anew.
TEST_F(SerialFragen, APieceAStaleTimeOldIsNoBeginningOfWhatComesAfterIt)
{
    using S = TNachfrage::TStand;
    // Known to answer 1500 ms late, so an ask is not given up within 1875 ms.
    ASSERT_TRUE(fragen(a, 'x', bis(1000)));
    EXPECT_EQ(a.FrageStand(bis(2000)), S::Nochmal);
    bis(2500);
    a.AntwortErhalten();
    ASSERT_EQ(a.FrageStand(2500), S::Frei);
    TAntwortPuffer puffer;
    puffer.Erwarte(2);
    ASSERT_TRUE(fragen(a, 'y', bis(3000)));
    const auto kommt = [&](const QByteArray& bytes) {
        const int32_t vorher = a.getCate()->InQueLen();
        dev->send(bytes);
        return serialkit::waitUntil([&] { return a.getCate()->InQueLen() >= vorher + bytes.size(); });
    };
    ASSERT_TRUE(kommt("\x01"));
    EXPECT_EQ(a.FrageStand(bis(3100), puffer), S::Wartet);
    EXPECT_FALSE(puffer.Sammle(*a.getCate()));
    EXPECT_EQ(a.FrageStand(bis(3200), puffer), S::Wartet);
    ASSERT_TRUE(kommt("\x02\x03"));
    EXPECT_EQ(a.FrageStand(bis(4150), puffer), S::Wartet) << "950 ms on: still the same reply's";
    EXPECT_EQ(puffer.Anzahl(), 1);
    EXPECT_EQ(a.FrageStand(bis(4250), puffer), S::Wartet) << "the ask stays out";
    EXPECT_EQ(puffer.Anzahl(), 0) << "the piece is refused";
    EXPECT_EQ(a.VerworfeneAntworten, 1);
    ASSERT_TRUE(puffer.Sammle(*a.getCate()));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(puffer.Daten()), 2), QByteArray("\x02\x03"));
}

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
