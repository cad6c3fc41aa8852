#include "components/logic/takt.h"

#include "schaltkreis_testhelper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Lengths of the levels between successive edges, in ms.
std::vector<double> taktAbstaende(const std::vector<double>& t)
{
    std::vector<double> d;
    for (size_t i = 1; i < t.size(); ++i)
        d.push_back(t[i] - t[i - 1]);
    return d;
}

TEST(Taktgeber, IntervalOneGives50msPerLevel)
{
    Schaltkreis s;
    auto& g = s.Neu<TBTTaktgeber>();
    s.Start();
    const auto t = s.Flanken(g, 0, 1000);
    ASSERT_GE(t.size(), 18u);
    for (double d : taktAbstaende(t))
        EXPECT_DOUBLE_EQ(d, 50.0);
}

TEST(Taktgeber, LevelLastsTheIntervalAndSurvivesReset)
{
    Schaltkreis s;
    auto& g = s.Neu<TBTTaktgeber>();
    g.TaktFaktor = 3;
    s.Start();
    for (double d : taktAbstaende(s.Flanken(g, 0, 1000)))
        EXPECT_DOUBLE_EQ(d, 150.0);
    const bool pegel = g.Zustand;
    s.Stop();
    s.Start(); // a new run starts with the level the last one ended with
    s.Pass();
    EXPECT_EQ(Schaltkreis::Pegel(g, 0), pegel);
}

// The interval lowered below the count already reached toggles on the next tick, not after
// the count has wrapped.
TEST(Taktgeber, LoweredIntervalTakesEffectAtOnce)
{
    Schaltkreis s;
    auto& g = s.Neu<TBTTaktgeber>();
    g.TaktFaktor = 100;
    s.Start();
    s.Laufe(2000); // 40 ticks counted
    EXPECT_EQ(g.TaktCounter, 40);
    g.TaktFaktor = 10;
    const auto t = s.Flanken(g, 0, 1000);
    ASSERT_FALSE(t.empty());
    EXPECT_LE(t.front(), 2050.0);
    for (double d : taktAbstaende(t))
        EXPECT_DOUBLE_EQ(d, 500.0);
}

TEST(TaktgeberES, InputSetsTicksPerLevel)
{
    struct Fall {
        long double eingang;
        int32_t faktor;
        double msProPegel;
    };
    const Fall faelle[] = {
        {0.3L, 3, 200.0}, {0.0L, 1, 100.0}, {-4.0L, 1, 100.0}, {1.0L, 10, 550.0}, {5000.0L, 10000, 0.0},
        {1e30L, 10000, 0.0}, {std::nanl(""), 1, 100.0},
    };
    for (const Fall& f : faelle) {
        Schaltkreis s;
        auto& q = s.Quelle();
        auto& g = s.Neu<TBTTaktgeber_ES>();
        Schaltkreis::Verbinde(q, 0, g, 0);
        q.SetzeWert(0, f.eingang);
        s.Start();
        s.Pass();
        EXPECT_EQ(g.TaktFaktor, f.faktor) << double(f.eingang);
        if (f.msProPegel == 0.0)
            continue;
        for (double d : taktAbstaende(s.Flanken(g, 0, 3000)))
            EXPECT_DOUBLE_EQ(d, f.msProPegel) << double(f.eingang);
    }
}

TEST(TaktgeberES, LoweredInputTakesEffectOnTheNextTick)
{
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& g = s.Neu<TBTTaktgeber_ES>();
    Schaltkreis::Verbinde(q, 0, g, 0);
    q.SetzeWert(0, 10.0L);
    s.Start();
    s.Laufe(2000);
    q.SetzeWert(0, 0.5L);
    const auto t = s.Flanken(g, 0, 2000);
    ASSERT_FALSE(t.empty());
    EXPECT_LE(t.front(), 2100.0);
    for (double d : taktAbstaende(t))
        EXPECT_DOUBLE_EQ(d, 300.0);
}

TEST(HiTakt, ThousandHertzAtFiveHundredPassesTogglesEveryPass)
{
    Schaltkreis s;
    auto& g = s.Neu<TBTHiTakt>();
    s.Start();
    EXPECT_FALSE(Schaltkreis::Pegel(g, 0));
    const auto t = s.Flanken(g, 0, 1000, 500);
    EXPECT_EQ(t.size(), 500u); // 250 periods in a second: 250 Hz
    for (double d : taktAbstaende(t))
        EXPECT_DOUBLE_EQ(d, 2.0);
}

// Toggle k is due k half periods after the reset, also across the moves of the origin after
// every 999 toggles; a frequency whose half period is no whole number of counts shows whether
// a move loses or adds time.
TEST(HiTakt, NoToggleLostOrAddedWhenTheOriginMoves)
{
    for (int32_t f : {7, 1000}) {
        Schaltkreis s;
        auto& g = s.Neu<TBTHiTakt>();
        g.Frequenz = f;
        s.Start();
        const int64_t passNs = 20'000; // 50 kHz
        const int64_t toggles = 2600;  // two moves of the origin
        const int64_t dauerMs = toggles * 1000 / (2 * f) + 1;
        const auto t = s.Flanken(g, 0, dauerMs, 1'000'000'000 / passNs);
        ASSERT_GE(int64_t(t.size()), toggles) << f;
        for (size_t k = 0; k < t.size(); ++k) {
            const double faellig = double(k + 1) * 1000.0 / (2.0 * f);
            EXPECT_GE(t[k], faellig - 1e-3) << f << " toggle " << k + 1;
            EXPECT_LT(t[k], faellig + passNs / 1e6 + 1e-3) << f << " toggle " << k + 1;
        }
    }
}

TEST(HiTakt, LatePassTogglesOnceAndCatchesUp)
{
    Schaltkreis s;
    auto& g = s.Neu<TBTHiTakt>();
    g.Frequenz = 100; // 5 ms half period
    s.Start();
    s.Schritt(22'000'000); // four toggles due
    EXPECT_EQ(g.Loop, 2);
    s.Schritt(100'000);
    s.Schritt(100'000);
    s.Schritt(100'000);
    EXPECT_EQ(g.Loop, 5);
    s.Schritt(100'000);
    EXPECT_EQ(g.Loop, 5);
}

TEST(HiTakt, DialogRecordAndHint)
{
    SkSprache de;
    SkriptDialog dlg;
    TBTHiTakt g;
    dlg.Skript(
        [](TPropSheet& sheet) {
            auto* row = SkriptDialog::Zeile<TSpinProp>(sheet, QStringLiteral("Frequenz [Hz]"));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->Min, 1);
            EXPECT_EQ(row->Max, 1000);
            row->SetValue(250);
        },
        true);
    EXPECT_EQ(g.ShowDlg(), 1);
    EXPECT_EQ(g.Frequenz, 250);
    EXPECT_EQ(dlg.helpContext, 18275);
    EXPECT_TRUE(g.HintText().endsWith(QStringLiteral("\rf = 250 Hz")));

    TBTHiTakt b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(g)));
    EXPECT_EQ(b.Frequenz, 250);

    // A frequency of 0 from a damaged file would divide by zero.
    g.Frequenz = 0;
    ASSERT_TRUE(SkLese(b, SkSchreibe(g)));
    EXPECT_EQ(b.Frequenz, 1);
}

TEST(TaktgeberDialog, IntervalRowOptionsOnlyWhileStopped)
{
    SkSprache en(1);
    SkriptDialog dlg;
    TBTTaktgeber g;
    g.setName(QStringLiteral("Blinker"));
    dlg.Skript(
        [](TPropSheet& sheet) {
            auto* row = SkriptDialog::Zeile<TSpinProp>(sheet, QStringLiteral("Interval [x100ms]"));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->Max, 9999);
            row->SetValue(5);
            SkriptDialog::Zeile<TEditProp>(sheet, QStringLiteral("Name"))->SetText(QStringLiteral("Takt A"));
            SkriptDialog::Zeile<TCheckProp>(sheet, QStringLiteral("Configurable at run-time"))->SetChecked(true);
        },
        true);
    EXPECT_EQ(g.ShowDlg(), 1);
    EXPECT_EQ(dlg.dlg.ShownCaption, QStringLiteral("Blinker")); // the own name, not the palette name
    EXPECT_EQ(dlg.namen, (QStringList{QStringLiteral("Interval [x100ms]"), QStringLiteral("Options"),
                                      QStringLiteral("Name"), QStringLiteral("Configurable at run-time")}));
    EXPECT_EQ(g.TaktFaktor, 5);
    EXPECT_EQ(g.getName(), QStringLiteral("Takt A"));
    EXPECT_TRUE(g.RunTimeEditable);
    EXPECT_TRUE(g.HintText().endsWith(QStringLiteral("\rT = 500 ms")));

    // During a run, and in a compiled program, the options stay out of the dialog.
    for (bool* flag : {&SimLaeuft, &CompiledFlag}) {
        *flag = true;
        dlg.Skript({}, false);
        g.ShowDlg();
        EXPECT_EQ(dlg.namen, QStringList{QStringLiteral("Interval [x100ms]")});
        *flag = false;
    }

    TBTTaktgeber b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(g)));
    EXPECT_EQ(b.TaktFaktor, 5);
    EXPECT_EQ(b.getName(), QStringLiteral("Takt A"));
}

// The VCO at 10 Hz, then at 1 Hz: the next toggle comes at the first point at or after the step
// on a 0.5 s grid that starts one old half period (50 ms) before the last toggle.
TEST(VCO, StepToLowerFrequencyTogglesOnTheNewGrid)
{
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& v = s.Neu<TBTVCO>();
    Schaltkreis::Verbinde(q, 0, v, 0);
    q.SetzeWert(0, 10.0L);
    v.Frequenz = 10.0L; // so the grid starts at the reset, not carried over from 1000 Hz
    s.Start();
    const auto vorher = s.Flanken(v, 0, 1020);
    ASSERT_EQ(vorher.size(), 20u);
    for (double d : taktAbstaende(vorher))
        EXPECT_DOUBLE_EQ(d, 50.0);
    const double letzte = vorher.back(); // 1000 ms

    q.SetzeWert(0, 1.0L);
    const double schritt = s.ZeitMs() + 1.0;
    const auto nachher = s.Flanken(v, 0, 3000);
    ASSERT_GE(nachher.size(), 3u);
    const double anker = letzte - 50.0;
    const double erwartet = anker + std::ceil((schritt - anker) / 500.0) * 500.0;
    EXPECT_DOUBLE_EQ(nachher[0], erwartet);
    for (double d : taktAbstaende(nachher))
        EXPECT_DOUBLE_EQ(d, 500.0);
}

TEST(VCO, BelowTheLowestFrequencyOrOpenItHoldsItsLevel)
{
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& offen = s.Neu<TBTVCO>();
    auto& v = s.Neu<TBTVCO>();
    Schaltkreis::Verbinde(q, 0, v, 0);
    q.SetzeWert(0, 100.0L);
    s.Start();
    s.Laufe(1000);
    EXPECT_FALSE(Schaltkreis::Pegel(offen, 0));
    for (bool hoch : {false, true}) {
        while (Schaltkreis::Pegel(v, 0) != hoch)
            s.Schritt(1'000'000);
        q.SetzeWert(0, 0.0L);
        EXPECT_TRUE(s.Flanken(v, 0, 5000).empty());
        EXPECT_TRUE(s.Flanken(offen, 0, 10).empty());
        q.SetzeWert(0, 100.0L);
        s.Laufe(600); // the 500 s half period gives way once the input rises again
        EXPECT_EQ(s.Flanken(v, 0, 100).size(), 20u);
    }
}

TEST(VCO, KeepsNoFrequencyInItsRecord)
{
    TBTVCO v;
    v.Frequenz = 3.0L;
    TBTVCO b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(v)));
    EXPECT_EQ(b.Frequenz, 1000.0L);
}

} // namespace
