#include "drivers/serial/pacing.h"

#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <vector>

using serialkit::FakeDevice;
using serialkit::waitUntil;

namespace {

TEST(DelayForm, OneRequestPerDelayAndNoneWhileOneIsOut)
{
    // Each row: the tick of a step, whether the answer came before it, whether a request goes out.
    const struct {
        uint64_t jetzt;
        bool antwort;
        bool faellig;
    } schritte[] = {
        {10'000, false, true},  // the first of a run goes out at once
        {10'050, false, false}, // outstanding
        {10'600, false, false}, // outstanding, however long
        {10'700, true, true},   // answered, and the delay (500) passed
        {10'800, true, false},  // answered, delay not passed
        {11'199, false, false},
        {11'200, false, true},
        {11'300, true, false},
        {200, false, false},    // the tick went back: the wait starts again from here
        {699, false, false},
        {700, false, true},     // one delay after the wrap
    };
    TDelayForm f;
    f.RequestDelay = 500;
    f.Neustart();
    for (const auto& s : schritte) {
        if (s.antwort)
            f.Beantwortet();
        EXPECT_EQ(f.Faellig(s.jetzt), s.faellig) << s.jetzt;
    }
    EXPECT_EQ(f.RequestTime, 700u);
}

TEST(DelayForm, DelayNearTheTopOfTheCounter)
{
    TDelayForm f;
    f.RequestDelay = 1000;
    f.Neustart();
    const uint64_t oben = UINT64_MAX - 10;
    EXPECT_TRUE(f.Faellig(oben));
    f.Beantwortet();
    EXPECT_FALSE(f.Faellig(UINT64_MAX)) << "no overflow of RequestTime + RequestDelay";
    EXPECT_FALSE(f.Faellig(5)) << "wrapped: restarts the wait";
    EXPECT_TRUE(f.Faellig(1005));
}

TEST(StaleAnswer, GivesUpAfterItsTimeOut)
{
    TStaleAnswer s(2000);
    s.Start(50'000);
    EXPECT_FALSE(s.Abgelaufen(51'999));
    EXPECT_TRUE(s.Abgelaufen(52'000));
    s.Start(52'000);
    EXPECT_FALSE(s.Abgelaufen(100)) << "a tick below the start restarts the count";
    EXPECT_FALSE(s.Abgelaufen(2099));
    EXPECT_TRUE(s.Abgelaufen(2100));
}

// Whether a device answers: each row an event and whether the state changed (one log line) and
// to what. Late ends only by silence (a question past its lateness, or refused answers for the
// stale time) or by an answer in time; a driver without held questions never sees it.
TEST(AntwortStand, LateEndsBySilenceOrAnAnswerInTimeOnly)
{
    using Z = TAntwortZustand;
    enum Ereignis { Erhalten, ErhaltenSpaet, Nochmal, Ausgeblieben, Abgelehnt };
    const struct {
        Ereignis e;
        uint64_t um; // Abgelehnt
        bool wechsel;
        Z danach;
    } schritte[] = {
        {Ausgeblieben, 0, true, Z::Stumm},     {Ausgeblieben, 0, false, Z::Stumm},
        {Erhalten, 0, true, Z::Antwortet},     {Nochmal, 0, true, Z::Stumm},
        {Nochmal, 0, false, Z::Stumm},         {ErhaltenSpaet, 0, true, Z::Spaet},
        {Nochmal, 0, false, Z::Spaet},         {ErhaltenSpaet, 0, false, Z::Spaet},
        {Abgelehnt, 10'000, false, Z::Spaet},  {Abgelehnt, 11'999, false, Z::Spaet},
        {Abgelehnt, 12'000, true, Z::Stumm},   {ErhaltenSpaet, 0, true, Z::Spaet},
        {Ausgeblieben, 0, true, Z::Stumm},     {ErhaltenSpaet, 0, true, Z::Spaet},
        {Erhalten, 0, true, Z::Antwortet},     {ErhaltenSpaet, 0, true, Z::Spaet},
    };
    TAntwortStand a(2000);
    int i = 0;
    for (const auto& s : schritte) {
        bool w = false;
        switch (s.e) {
        case Erhalten: w = a.Angenommen(); break;
        case ErhaltenSpaet: w = a.Angenommen(true); break;
        case Nochmal: w = a.Aufgegeben(true); break;
        case Ausgeblieben: w = a.Ausgeblieben(); break;
        case Abgelehnt: w = a.Abgelehnt(s.um); break;
        }
        EXPECT_EQ(w, s.wechsel) << "row " << i;
        EXPECT_EQ(a.Zustand(), s.danach) << "row " << i;
        ++i;
    }
    a.Neustart();
    EXPECT_EQ(a.Zustand(), Z::Antwortet);
}

// The quiet line after a give-up: each row a look at the line (tick, bytes arrived since the last
// look) and whether the next request may go.
TEST(LeitungsRuhe, QuietForItsTimeSinceTheLastArrival)
{
    TLeitungsRuhe ruhe;
    ruhe.Abwarten(1000);
    EXPECT_FALSE(ruhe.Aktiv()) << "RuheMs 0: a device that speaks unasked is never held";
    ruhe.RuheMs = 500;
    ruhe.Abwarten(1000);
    const struct {
        uint64_t jetzt;
        bool gelesen;
        bool ruhig;
    } blicke[] = {
        {1200, false, false},
        {1300, true, false}, // a late answer: the wait starts again
        {1700, false, false},
        {900, false, false}, // the clock went back: from now
        {1399, false, false},
        {1400, false, true},
        {1401, true, true}, // the wait is over: bytes now are the next request's business
    };
    for (const auto& b : blicke)
        EXPECT_EQ(ruhe.Ruhig(b.jetzt, b.gelesen), b.ruhig) << b.jetzt;
    ruhe.Abwarten(2000);
    ruhe.Neustart();
    EXPECT_TRUE(ruhe.Ruhig(2001, true)) << "a run start forgets the wait";
}

// The quiet after an answer on a line with a stale time of 1000 ms: each row an answer taken at
// `antwort`, then looks at the line (tick, bytes arrived since the last look); the first look
// that lets the next question go, and the wait the line needs afterwards.
TEST(NachlaufRuhe, WaitsAsLongAsBytesTrailAnswersAndShrinksWhenNoneDo)
{
    TNachlaufRuhe r;
    r.Neustart();
    EXPECT_TRUE(r.Ruhig(0, true)) << "no answer taken: bytes now are not its business";
    struct TBlick {
        uint64_t jetzt;
        bool gelesen;
    };
    const struct {
        const char* fall;
        uint64_t antwort;
        std::vector<TBlick> blicke; // the last one lets the question go, the others do not
        uint32_t danach;
    } zeilen[] = {
        {"nothing known yet: a fifth of the stale time", 1000, {{1000, false}, {1199, false}, {1200, false}}, 187},
        {"nothing behind: a sixteenth less", 2000, {{2186, false}, {2187, false}}, 175},
        {"bytes a tenth of the stale time behind: twice that, from the last bytes",
         3000, {{3050, false}, {3100, true}, {3299, false}, {3300, false}}, 200},
        {"bytes behind again: no shorter than before", 4000, {{4010, true}, {4209, false}, {4210, false}}, 200},
        {"bytes later than half the most: the most", 5000, {{5150, true}, {5349, false}, {5350, false}}, 200},
        {"the clock went back: the wait from then", 7000, {{6500, false}, {6699, false}, {6700, false}}, 187},
    };
    for (const auto& z : zeilen) {
        SCOPED_TRACE(z.fall);
        r.Beantwortet(z.antwort, 1000);
        EXPECT_TRUE(r.Aktiv());
        for (size_t i = 0; i < z.blicke.size(); ++i)
            EXPECT_EQ(r.Ruhig(z.blicke[i].jetzt, z.blicke[i].gelesen), i + 1 == z.blicke.size()) << z.blicke[i].jetzt;
        EXPECT_FALSE(r.Aktiv());
        EXPECT_EQ(r.RuheMs, z.danach);
    }
    // Answers with nothing behind them: the wait shrinks, never below the longest delay bytes
    // showed behind an answer on this line (150 ms).
    uint64_t t = 10000;
    for (int i = 0; i < 200 && r.RuheMs > 150; ++i, t += 1000) {
        r.Beantwortet(t, 1000);
        EXPECT_TRUE(r.Ruhig(t + r.RuheMs, false));
    }
    EXPECT_EQ(r.RuheMs, 150u);
    r.Beantwortet(t, 1000);
    EXPECT_FALSE(r.Ruhig(t + 149, false));
    EXPECT_TRUE(r.Ruhig(t + 150, false));
    EXPECT_EQ(r.RuheMs, 150u);
    EXPECT_FALSE(r.Still(t + 149, t)) << "an answer is held as long";
    EXPECT_TRUE(r.Still(t + 150, t));
    // Another line: nothing it showed, no answer held.
    r.Neustart();
    EXPECT_TRUE(r.Still(t, t));
    r.Beantwortet(t, 500);
    EXPECT_FALSE(r.Ruhig(t + 99, false));
    EXPECT_TRUE(r.Ruhig(t + 100, false));
}

// Every byte that answers nothing teaches the wait behind answers, whenever it comes (trailing an
// answer, glued to one, a refused reply): twice its delay behind the last answer taken, at most a
// fifth of the stale time, never shorter than it was. Each row starts on a line that asks at once
// behind an answer, the last answer taken at 1000 ms.
TEST(NachlaufRuhe, EveryByteThatAnswersNothingTeachesTheWaitFromTheLastAnswerTaken)
{
    const struct {
        const char* fall;
        std::vector<uint64_t> bytes; // ticks of bytes that answer nothing (the last as a refused reply)
        uint32_t ruhe;
    } zeilen[] = {
        {"a stray 40 ms behind the answer, heading the next: twice 40 ms", {1040}, 80},
        {"one 1 ms behind, then one 40 ms behind: from the answer taken, not from the first", {1001, 1040}, 80},
        {"later than half the most: the most", {1150}, 200},
        {"a late one, then an early one: the longer stays", {1060, 1005}, 120},
    };
    for (const auto& z : zeilen) {
        SCOPED_TRACE(z.fall);
        TNachlaufRuhe r;
        r.Neustart();
        uint64_t t = 0;
        for (int i = 0; i < 300 && (i == 0 || r.Ruhe() > 0); ++i, t += 10) {
            r.Beantwortet(t, 1000);
            ASSERT_TRUE(r.Ruhig(t + r.Ruhe(), false));
        }
        ASSERT_EQ(r.Ruhe(), 0u);
        r.Beantwortet(1000, 1000);
        ASSERT_TRUE(r.Ruhig(1000, false)) << "at once behind the answer";
        for (size_t i = 0; i + 1 < z.bytes.size(); ++i)
            r.Lernen(z.bytes[i]);
        r.Verworfen(z.bytes.back(), 1000);
        EXPECT_EQ(r.Ruhe(), z.ruhe);
        EXPECT_FALSE(r.Ruhig(z.bytes.back() + z.ruhe - 1, false)) << "the next question waits behind the refused reply";
        EXPECT_TRUE(r.Ruhig(z.bytes.back() + z.ruhe, false));
    }
    // Before any answer of the run, a stray says nothing of its delay: the most.
    TNachlaufRuhe r;
    r.Neustart();
    r.Verworfen(500, 1000);
    EXPECT_EQ(r.Ruhe(), 200u);
}

TEST(ChangeGate, FirstAlwaysThenOnlyChanges)
{
    TChangeGate<uint8_t> g;
    EXPECT_TRUE(g.Anders(0)) << "nothing sent yet: even the zero value goes";
    g.Gesendet(0);
    EXPECT_FALSE(g.Anders(0));
    EXPECT_TRUE(g.Anders(7));
    g.Gesendet(7);
    g.Vergessen();
    EXPECT_TRUE(g.Anders(7)) << "a new run sends again";
    EXPECT_EQ(g.Alt(), 7);
}

TEST(ExpectForm, AsksOnlyWhenNoAnswerIsAwaited)
{
    TExpectForm e;
    EXPECT_TRUE(e.Fragen());
    EXPECT_FALSE(e.Fragen());
    e.Erhalten();
    EXPECT_TRUE(e.Fragen());
}

class AntwortPufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dev = std::make_unique<FakeDevice>(box.attach(2));
        cate.SetPort(Com2);
        ASSERT_TRUE(cate.isOpen());
    }
    void TearDown() override
    {
        cate.Close();
        dev.reset();
    }
    // Collects over steps until complete or nothing more comes.
    bool sammle(TAntwortPuffer& p, int erwarteteBytes)
    {
        // Generous: on a loaded machine the fake's pieces may be slow to come.
        waitUntil([&] { return cate.InQueLen() >= erwarteteBytes; }, 10000);
        // A look takes bytes only once the port's event thread reported their arrival, which may
        // come later still: a look that leaves the answer open waits for the next report.
        for (int i = 0; i < 20; ++i) {
            const uint32_t vorher = cate.Ankuenfte();
            if (p.Sammle(cate))
                break;
            waitUntil([&] { return cate.Ankuenfte() != vorher; }, 1000);
        }
        return p.Fertig();
    }
    QByteArray inhalt(const TAntwortPuffer& p) { return QByteArray(reinterpret_cast<const char*>(p.Daten()), p.Anzahl()); }

    serialkit::ComPortSandbox box;
    std::unique_ptr<FakeDevice> dev;
    TCate cate;
};

TEST_F(AntwortPufferTest, KnownLengthLeavesTheNextFrameQueued)
{
    TAntwortPuffer p;
    p.Erwarte(5);
    EXPECT_FALSE(p.Sammle(cate)) << "nothing there yet";
    dev->on("?", FakeDevice::Reply::split("ABCDEFG", {2, 2}));
    cate.Write("?", 1);
    ASSERT_TRUE(sammle(p, 7));
    EXPECT_EQ(inhalt(p), QByteArray("ABCDE"));
    EXPECT_FALSE(p.Ueberlang());
    EXPECT_EQ(cate.InQueLen(), 2);
}

TEST_F(AntwortPufferTest, TerminatorAndOverlongNoise)
{
    TAntwortPuffer p(16);
    p.Erwarte(0, '\r');
    dev->send("12\r34");
    ASSERT_TRUE(sammle(p, 5));
    EXPECT_EQ(inhalt(p), QByteArray("12\r"));
    EXPECT_EQ(cate.InQueLen(), 2);
    cate.FlushInQue();

    QByteArray rauschen = FakeDevice::Reply::noise(40, 3);
    rauschen.replace('\r', 'x');
    p.Erwarte(0, '\r');
    dev->send(rauschen);
    ASSERT_TRUE(sammle(p, 17));
    EXPECT_TRUE(p.Ueberlang()) << "noise without an end is refused, not kept growing";
    EXPECT_EQ(p.Anzahl(), 16);

    p.Erwarte(1000); // longer than the buffer: complete when full
    cate.FlushInQue();
    dev->send(FakeDevice::Reply::noise(20, 4));
    ASSERT_TRUE(sammle(p, 20));
    EXPECT_EQ(p.Anzahl(), 16);
}

TEST_F(AntwortPufferTest, QueueGateOpensOnAnEmptyTransmitQueue)
{
    EXPECT_TRUE(QueueGate(cate));
    cate.Close();
    EXPECT_FALSE(QueueGate(cate)) << "closed: no frames";
}

} // namespace
