#include "components/logic/monoflop.h"

#include "platform/inifile.h"
#include "schaltkreis_testhelper.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A monoflop with trigger and /RST (and T for the dynamic one) driven by the test; the trigger
// rests high, /RST is released.
template <class MF> struct MfPruefling {
    Schaltkreis s;
    SkQuelle& q;
    MF& mf;
    int32_t rst;

    MfPruefling() : q(s.Quelle(3)), mf(s.Neu<MF>()), rst(mf.EingangsAnz() - 1)
    {
        for (int32_t i = 0; i < mf.EingangsAnz(); ++i)
            Schaltkreis::Verbinde(q, i, mf, i);
        q.Setze(0, true);
        q.Setze(rst, true);
    }
    bool Q() const
    {
        const bool q1 = Schaltkreis::Pegel(mf, 1);
        EXPECT_NE(q1, Schaltkreis::Pegel(mf, 0));
        return q1;
    }
    // A pass with the trigger high, one with it low (the falling edge), and the input back high
    // for the passes that follow.
    void trigger()
    {
        q.Setze(0, true);
        s.Schritt(1'000'000);
        q.Setze(0, false);
        s.Schritt(1'000'000);
        q.Setze(0, true);
    }
    // The time (ms since start) of the pass in which Q went low, within ms.
    double ende(int64_t ms)
    {
        const auto t = s.Flanken(mf, 1, ms);
        return t.empty() ? -1.0 : t.front();
    }
};

TEST(MonoFlop, PulseLengthAndRetrigger)
{
    struct Fall {
        bool retrigger;
        double endeMs;
    };
    // Triggered at 2 ms, again at 303 ms: with retrigger the pulse runs to 803 ms.
    for (const Fall f : {Fall{true, 803.0}, Fall{false, 502.0}}) {
        MfPruefling<TBTMonoFlop> t;
        t.mf.Zeitkonstante = 0.5L;
        t.mf.Retrigger = f.retrigger;
        t.s.Start();
        EXPECT_FALSE(t.Q());
        t.trigger();
        EXPECT_TRUE(t.Q());
        t.s.Laufe(299);
        EXPECT_TRUE(t.Q());
        t.trigger();
        EXPECT_DOUBLE_EQ(t.ende(1000), f.endeMs) << f.retrigger;
    }
}

TEST(MonoFlop, RisingEdgeOpenTriggerAndReset)
{
    MfPruefling<TBTMonoFlop> t;
    t.q.Setze(0, false);
    t.s.Start();
    t.s.Laufe(5);
    t.q.Setze(0, true);
    t.s.Laufe(5);
    EXPECT_FALSE(t.Q()) << "a rising edge triggers nothing";

    t.trigger();
    EXPECT_TRUE(t.Q());
    t.q.Setze(t.rst, false);
    t.s.Schritt(1'000'000);
    EXPECT_FALSE(t.Q()) << "/RST ends the pulse at once";
    t.trigger();
    EXPECT_FALSE(t.Q()) << "and blocks new ones";

    // An open trigger reads high and never falls; an open /RST is released.
    t.mf.E_Pin[0]->ConnectedTo = nullptr;
    t.mf.E_Pin[1]->ConnectedTo = nullptr;
    t.s.Laufe(2000);
    EXPECT_FALSE(t.Q());
}

TEST(MonoFlop, LengthZeroGivesNoVisiblePulse)
{
    MfPruefling<TBTMonoFlop> t;
    t.mf.Zeitkonstante = 0.0L;
    t.s.Start();
    t.trigger();
    EXPECT_FALSE(t.Q());
    EXPECT_FALSE(t.mf.Ausgeloest);

    MfPruefling<TBTMonoFlopDyn> d;
    d.q.SetzeWert(1, 0.0L);
    d.s.Start();
    d.trigger();
    EXPECT_FALSE(d.Q());
}

TEST(MonoFlopDyn, LengthFromTheInput)
{
    MfPruefling<TBTMonoFlopDyn> t;
    t.q.SetzeWert(1, 0.25L);
    t.s.Start();
    t.trigger();
    EXPECT_EQ(t.mf.Zeitkonstante, 250);
    EXPECT_DOUBLE_EQ(t.ende(1000), 252.0);

    // A longer T during the pulse moves its end.
    t.trigger();
    const double start = t.s.ZeitMs();
    t.s.Laufe(100);
    t.q.SetzeWert(1, 0.5L);
    EXPECT_DOUBLE_EQ(t.ende(1000), start + 500.0);
}

// The millisecond count is 64 bits: no input can make it overflow or go negative.
TEST(MonoFlopDyn, LengthIsKeptWithinTheCount)
{
    struct Fall {
        long double t;
        int64_t ms;
    };
    const int64_t ersatz = std::llround(TBTMonoFlopDyn::ErsatzSekunden * 1000.0L);
    EXPECT_NEAR(double(ersatz), 1073741823.5, 0.5);
    const Fall faelle[] = {
        {-1.0L, 0},
        {std::nanl(""), 0},
        {1.0e7L, 10'000'000'000},
        {2147483647.0L, 2'147'483'647'000},
        {3.0e9L, ersatz},
        {HUGE_VALL, ersatz},
    };
    for (const Fall& f : faelle) {
        MfPruefling<TBTMonoFlopDyn> t;
        t.q.SetzeWert(1, f.t);
        t.s.Start();
        t.trigger();
        EXPECT_EQ(t.mf.Zeitkonstante, f.ms) << double(f.t);
        EXPECT_EQ(t.Q(), f.ms > 0) << double(f.t);
    }
}

TEST(MonoFlopRecord, RoundTripAndFilesBeforeVersion40)
{
    TBTMonoFlop a;
    a.Zeitkonstante = 0.125L;
    a.Retrigger = false;
    TBTMonoFlop b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
    EXPECT_EQ(b.Zeitkonstante, 0.125L);
    EXPECT_FALSE(b.Retrigger);

    // Before version 40 the record ended with the length in 50 ms ticks (and the component
    // record had no name yet).
    QByteArray data;
    {
        QBuffer buf(&data);
        buf.open(QIODevice::WriteOnly);
        TWriter w(buf);
        w.WriteInteger(int32_t(0));
        w.WriteInteger(int32_t(300));
        w.WriteInteger(int32_t(300));
        w.WriteInteger(int32_t(2));
        w.WriteInteger(int32_t(2));
        w.WriteBoolean(false);
        for (int i = 0; i < 4; ++i)
            w.WriteBoolean(false);
        w.WriteInteger(int32_t(30)); // 1.5 s
        w.WriteInteger(int32_t(4711));
    }
    TBTMonoFlop c;
    ASSERT_TRUE(SkLese(c, data, 39));
    EXPECT_EQ(c.Zeitkonstante, 1.5L);
    EXPECT_TRUE(c.Retrigger);

    TBTMonoFlopDyn d;
    d.Retrigger = false;
    TBTMonoFlopDyn e;
    ASSERT_TRUE(SkLese(e, SkSchreibe(d)));
    EXPECT_FALSE(e.Retrigger);
}

TEST(MonoFlopDialog, LengthAsTextTakenOnlyOnOk)
{
    SkSprache de;
    SkriptDialog dlg;
    TBTMonoFlop m;
    m.Zeitkonstante = 1.0L;
    const auto setze = [](TPropSheet& sheet) {
        auto* dauer = SkriptDialog::Zeile<TEditProp>(sheet, QStringLiteral("Dauer [s]"));
        ASSERT_NE(dauer, nullptr);
        dauer->SetText(QStringLiteral("0,5"));
        SkriptDialog::Zeile<TCheckProp>(sheet, QStringLiteral("Retrigger"))->SetChecked(false);
    };
    dlg.Skript(setze, false);
    EXPECT_EQ(m.ShowDlg(), 2);
    EXPECT_EQ(m.Zeitkonstante, 1.0L);
    EXPECT_TRUE(m.Retrigger);
    EXPECT_EQ(dlg.namen, (QStringList{QStringLiteral("Dauer [s]"), QStringLiteral("Retrigger"),
                                      QStringLiteral("Optionen"), QStringLiteral("Name"),
                                      QStringLiteral("Zur Laufzeit einstellbar")}));
    EXPECT_EQ(dlg.helpContext, 18280);

    dlg.Skript(setze, true);
    EXPECT_EQ(m.ShowDlg(), 1);
    EXPECT_EQ(m.Zeitkonstante, 0.5L);
    EXPECT_FALSE(m.Retrigger);
    EXPECT_TRUE(m.HintText().endsWith(QStringLiteral("\r0,5 s")));
}

TEST(MonoFlopStandby, ARunningPulseRunsAgainInFull)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("p_Default.set")));
    {
        MfPruefling<TBTMonoFlop> t;
        t.mf.Zeitkonstante = 0.5L;
        t.s.Start();
        t.trigger();
        t.mf.SaveStandby(ini, QStringLiteral("MAIN"));
    }
    EXPECT_TRUE(ini.readBool(QStringLiteral("MAIN.MF1"), QStringLiteral("Triggered"), false));

    MfPruefling<TBTMonoFlop> t;
    t.mf.Zeitkonstante = 0.5L;
    t.s.Start();
    t.s.Laufe(100);
    t.mf.LoadStandby(ini, QStringLiteral("MAIN"), false);
    EXPECT_TRUE(t.Q());
    EXPECT_DOUBLE_EQ(t.ende(1000), 600.0);

    // Nothing stored: not triggered.
    TBTMonoFlopDyn d;
    d.LoadStandby(ini, QStringLiteral("MAIN"), false);
    EXPECT_FALSE(d.Ausgeloest);
    EXPECT_FALSE(Schaltkreis::Pegel(d, 1));
}

// In, with on delay 20 ticks (1 s) and off delay 0.
struct DlyPruefling {
    Schaltkreis s;
    SkQuelle& q;
    TBTOnOffDelay& d;

    DlyPruefling() : q(s.Quelle()), d(s.Neu<TBTOnOffDelay>())
    {
        Schaltkreis::Verbinde(q, 0, d, 0);
        d.OnDelay = 20;
        d.OffDelay = 0;
        q.Setze(0, false);
    }
    bool Out() const { return Schaltkreis::Pegel(d, 0); }
};

TEST(OnOffDelay, ShortPulseIsSwallowedLongOneComesLate)
{
    DlyPruefling t;
    t.s.Start();
    EXPECT_FALSE(t.Out());
    t.s.Laufe(20);
    t.q.Setze(0, true);
    t.s.Laufe(500);
    EXPECT_FALSE(t.Out());
    t.q.Setze(0, false);
    t.s.Laufe(2000);
    EXPECT_FALSE(t.Out());

    // Risen in the pass at 2521 ms: Out goes high on the 20th clock tick after that (the first
    // comes at 2550 ms), so after 19 to 20 ticks.
    t.q.Setze(0, true);
    const double start = t.s.ZeitMs() + 1.0;
    const auto flanken = t.s.Flanken(t.d, 0, 2000);
    ASSERT_EQ(flanken.size(), 1u);
    EXPECT_DOUBLE_EQ(flanken[0], 3500.0);
    EXPECT_GT(flanken[0] - start, 950.0);
    EXPECT_LE(flanken[0] - start, 1000.0);
    t.q.Setze(0, false);
    t.s.Schritt(1'000'000);
    EXPECT_FALSE(t.Out()) << "low in the pass in which In falls";
}

TEST(OnOffDelay, StartsWithOutEqualToIn)
{
    DlyPruefling t;
    t.q.Setze(0, true);
    t.s.Start();
    EXPECT_TRUE(t.Out());
    t.s.Laufe(3000);
    EXPECT_TRUE(t.Out());
}

// A delay lowered below the count already reached ends on the next tick, not after a wrap.
TEST(OnOffDelay, LoweredDelayTakesEffectAtOnce)
{
    DlyPruefling t;
    t.d.OnDelay = 200;
    t.s.Start();
    t.q.Setze(0, true);
    t.s.Laufe(2000);
    EXPECT_FALSE(t.Out());
    t.d.OnDelay = 5;
    t.s.Laufe(50);
    EXPECT_TRUE(t.Out());
}

TEST(OnOffDelay, DialogAndRecord)
{
    SkSprache en(1);
    SkriptDialog dlg;
    TBTOnOffDelay d;
    dlg.Skript(
        [](TPropSheet& sheet) {
            auto* ein = SkriptDialog::Zeile<TSpinProp>(sheet, QStringLiteral("On delay [x 50ms]"));
            auto* aus = SkriptDialog::Zeile<TSpinProp>(sheet, QStringLiteral("Off delay [x 50ms]"));
            ASSERT_TRUE(ein && aus);
            EXPECT_EQ(ein->Max, 9999);
            ein->SetValue(7);
            aus->SetValue(9);
        },
        true);
    EXPECT_EQ(d.ShowDlg(), 1);
    TBTOnOffDelay b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(d)));
    EXPECT_EQ(b.OnDelay, 7);
    EXPECT_EQ(b.OffDelay, 9);
}

TEST(Verzoegerung, ValueOfPassNIsAtTheOutputInPassNPlusDelay)
{
    for (int32_t n : {1, 3, 100}) {
        Schaltkreis s;
        auto& q = s.Quelle();
        auto& v = s.Neu<TBTVerzoegerung>();
        Schaltkreis::Verbinde(q, 0, v, 0);
        v.VerzTakte = n;
        s.Start();
        for (int32_t pass = 1; pass <= 3 * n + 5; ++pass) {
            q.SetzeWert(0, 1000.0L + pass);
            s.Pass();
            const long double erwartet = pass > n ? 1000.0L + pass - n : 0.0L;
            EXPECT_EQ(v.A_Pin[0]->Value, erwartet) << n << " pass " << pass;
        }
    }
}

TEST(Verzoegerung, InvertedAndOpenInputsGiveLevels)
{
    Schaltkreis s;
    auto& v = s.Neu<TBTVerzoegerung>();
    s.Start();
    s.Pass();
    s.Pass();
    EXPECT_EQ(v.A_Pin[0]->Value, 5.0L);
    v.E_Pin[0]->Invertiert = true;
    s.Pass();
    s.Pass();
    EXPECT_EQ(v.A_Pin[0]->Value, 0.0L);
    s.Stop();
    EXPECT_EQ(v.Zustand[0], 0.0L); // the ring is cleared
}

// The ring holds 100 values: a record asking for more, or for none, is refused.
TEST(Verzoegerung, RecordRoundTripAndDelaysOutsideTheRing)
{
    TBTVerzoegerung a;
    a.VerzTakte = 42;
    TBTVerzoegerung b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
    EXPECT_EQ(b.VerzTakte, 42);
    EXPECT_TRUE(b.HintText().endsWith(QStringLiteral("\r= 42")));
    for (int32_t n : {0, -1, 101, 1 << 30}) {
        a.VerzTakte = n;
        TBTVerzoegerung c;
        EXPECT_THROW(SkLese(c, SkSchreibe(a)), EReadError) << n;
        EXPECT_EQ(c.VerzTakte, 1);
    }
}

TEST(PowerOnReset, OneLowPulseOfMoreThan10msAfterTheFirstPass)
{
    Schaltkreis s;
    auto& p = s.Neu<TBTPowerOnReset>();
    s.Start();
    EXPECT_TRUE(Schaltkreis::Pegel(p, 0));
    const auto t = s.Flanken(p, 0, 1000, 1000);
    // First pass at 1 ms; low in the first pass more than 10 ms later, high again more than
    // 10 ms after that.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_DOUBLE_EQ(t[0], 12.0);
    EXPECT_DOUBLE_EQ(t[1], 23.0);
    EXPECT_FALSE(p.Aktiv);

    // The next run pulses again; the stop leaves the output high.
    s.Stop();
    EXPECT_TRUE(Schaltkreis::Pegel(p, 0));
    s.Start();
    EXPECT_EQ(s.Flanken(p, 0, 100, 60).size(), 2u);
}

} // namespace
