/*
 * Runs an analogue multiplexer, a demultiplexer, an edge-driven counter and a random generator in
 * small circuits and compares their pins after explicit passes. Source outputs are wired to the
 * component's inputs, source values are set, and Pass must run before A_Pin shows their effect.
 * Record tests write one component and read the bytes into another, expecting either the same
 * shape or EReadError. Dialog tests install a script that edits property rows, which takes effect
 * when ShowDlg runs.
 */
#include "components/analog/analogmux.h"

#include "../logic/schaltkreis_testhelper.h"
#include "platform/inifile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace {

constexpr long double MuxH = 5.0L, MuxL = 0.0L;

TEST(AnalogMux, SelectsOneInput)
{
    Schaltkreis s;
    auto& q = s.Quelle(12);
    auto& m = s.Neu<TBTAnalogMux>();
    EXPECT_EQ(m.getMuxType(), Mux8);
    m.setMuxType(Mux4);
    ASSERT_EQ(m.EingangsAnz(), 7);
    EXPECT_EQ(m.E_Pin[2]->Text.str(), QStringLiteral("S1"));
    EXPECT_EQ(m.E_Pin[6]->Text.str(), QStringLiteral("I3"));
    // Each data input carries its own number, 10 + i at pin 3 + i, so the output tells which one
    // was chosen: I1 must give 11.
    for (int32_t i = 0; i < 4; ++i) {
        q.SetzeWert(3 + i, 10 + i);
        Schaltkreis::Verbinde(q, 3 + i, m, 3 + i);
    }
    // EN open, S0 high, S1 low: I1.
    q.SetzeWert(0, MuxH);
    q.SetzeWert(1, MuxL);
    Schaltkreis::Verbinde(q, 0, m, 1);
    Schaltkreis::Verbinde(q, 1, m, 2);
    s.Pass();
    EXPECT_EQ(m.A_Pin[0]->Value, 11.0L);
    // Pin 0 was unconnected so far and the multiplexer still passed its input; wired and low, it
    // must force the output to 0.
    q.SetzeWert(2, MuxL);
    Schaltkreis::Verbinde(q, 2, m, 0);
    s.Pass();
    EXPECT_EQ(m.A_Pin[0]->Value, 0.0L) << "EN low";
}

TEST(AnalogMux, DemultiplexerRoutesAndWritesOnlyOnChange)
{
    Schaltkreis s;
    auto& q = s.Quelle(6);
    auto& d = s.Neu<TBTAnalogDemux>();
    ASSERT_EQ(d.getMuxType(), Mux8);
    ASSERT_EQ(d.EingangsAnz(), 5);
    ASSERT_EQ(d.AusgangsAnz(), 8);
    EXPECT_EQ(d.A_Pin[7]->Text.str(), QStringLiteral("A0"));
    EXPECT_EQ(d.A_Pin[0]->Text.str(), QStringLiteral("A7"));
    for (int32_t i = 0; i < 5; ++i)
        Schaltkreis::Verbinde(q, i, d, i);
    // Channels run backwards over the pins: channel k is at pin 7 - k, so channel 5 is read from
    // A_Pin[2].
    const auto aus = [&](int32_t kanal) { return d.A_Pin[size_t(7 - kanal)]->Value; };
    // The inputs are EN, IN, S0, S1, S2 in this order. S0 and S2 high select channel 1 + 4 = 5.
    q.SetzeWert(0, MuxH);
    q.SetzeWert(1, 3.5L);
    q.SetzeWert(2, MuxH); // S0
    q.SetzeWert(3, MuxL); // S1
    q.SetzeWert(4, MuxH); // S2
    s.Start();
    s.Pass();
    for (int32_t k = 0; k < 8; ++k)
        EXPECT_EQ(aus(k), k == 5 ? 3.5L : 0.0L) << k;
    // An unchanged selection: only the selected output follows IN.
    d.A_Pin[size_t(7 - 2)]->Value = 99;
    q.SetzeWert(1, 4.0L);
    s.Pass();
    EXPECT_EQ(aus(5), 4.0L);
    // The 99 planted on unselected channel 2 survives, because the pass wrote channel 5 alone.
    EXPECT_EQ(aus(2), 99.0L);
    // A change of EN does rewrite every output, the planted 99 included.
    q.SetzeWert(0, MuxL);
    s.Pass();
    for (int32_t k = 0; k < 8; ++k)
        EXPECT_EQ(aus(k), 0.0L) << "EN low " << k;
}

TEST(AnalogMux, RecordsWhosePinsFitNoTypeAreRefused)
{
    for (TMuxType t : {Mux2, Mux4, Mux8, Mux16}) {
        TBTAnalogMux m;
        m.setMuxType(t);
        TBTAnalogMux m2;
        ASSERT_TRUE(SkLese(m2, SkSchreibe(m)));
        EXPECT_EQ(m2.getMuxType(), t);
        TBTAnalogDemux d;
        d.setMuxType(t);
        TBTAnalogDemux d2;
        ASSERT_TRUE(SkLese(d2, SkSchreibe(d)));
        EXPECT_EQ(d2.getMuxType(), t);
        EXPECT_EQ(d2.AusgangsAnz(), MuxKanaele(t));
    }
    TBTAnalogMux m;
    // Mux4 needs 7 inputs: EN, two selects and four data pins. Five inputs fit neither that nor
    // another type.
    m.SetEingangsAnz(5);
    TBTAnalogMux mZiel;
    EXPECT_THROW(SkLese(mZiel, SkSchreibe(m)), EReadError);
    TBTAnalogDemux d;
    d.SetAusgangsAnz(4); // 8 channels' inputs with 4 outputs
    TBTAnalogDemux dZiel;
    EXPECT_THROW(SkLese(dZiel, SkSchreibe(d)), EReadError);

    SkSprache sprache;
    SkriptDialog dlg;
    dlg.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TComboProp>(sh, QStringLiteral("Kanäle"))->SetItemIndex(3); }, true);
    // Starting from Mux2 makes the dialog's choice visible: entry 3 of the list is Mux16.
    d.setMuxType(Mux2);
    d.ShowDlg();
    EXPECT_EQ(dlg.caption, QStringLiteral("ADMX"));
    EXPECT_EQ(d.getMuxType(), Mux16);
    EXPECT_EQ(d.AusgangsAnz(), 16);
}

TEST(Inkrement, CountsOnFallingEdges)
{
    Schaltkreis s;
    auto& q = s.Quelle(5);
    auto& z = s.Neu<TBT_Inkretment>();
    // Pin 0 is the step width and pin 2 the clock. Direction (1) and /RST (3) stay open, which
    // must mean counting up without a reset.
    q.SetzeWert(0, 0.5L);
    Schaltkreis::Verbinde(q, 0, z, 0);
    Schaltkreis::Verbinde(q, 2, z, 2);
    s.Start();
    const auto takt = [&](bool hoch) {
        q.Setze(2, hoch);
        s.Pass();
        return z.A_Pin[0]->Value;
    };
    // Three full cycles give three falling edges: 3 * 0.5 = 1.5.
    for (int i = 0; i < 3; ++i) {
        takt(true);
        takt(false);
    }
    EXPECT_EQ(z.A_Pin[0]->Value, 1.5L);
    EXPECT_EQ(takt(true), 1.5L) << "a rising edge changes nothing";
    // The clock is still high from the call above, so the next takt(false) is a falling edge with
    // direction low: 1.5 - 0.5 = 1.0.
    q.Setze(1, false);
    Schaltkreis::Verbinde(q, 1, z, 1);
    EXPECT_EQ(takt(false), 1.0L) << "counting down";
    // Retained state.
    QTemporaryDir dir;
    platform::IniFile f(dir.filePath(QStringLiteral("x_Default.set")));
    // Saved while the count is 1.0, before the reset below replaces it with -7; loading must bring
    // back the 1.0.
    z.SaveStandby(f, QStringLiteral("MAIN"));
    q.SetzeWert(4, -7);
    q.Setze(3, false);
    Schaltkreis::Verbinde(q, 3, z, 3);
    Schaltkreis::Verbinde(q, 4, z, 4);
    s.Pass();
    EXPECT_EQ(z.A_Pin[0]->Value, -7.0L) << "/RST low takes RES at once";
    EXPECT_TRUE(z.LoadStandby(f, QStringLiteral("MAIN"), false));
    EXPECT_EQ(z.Zustand, 1.0L);
}

TEST(Zufall, RangesOutputsAndRecord)
{
    Schaltkreis s;
    auto& r = s.Neu<TBTRandom>();
    r.Saat(1);
    // With Bis below Von the range still starts at Von and is as wide as their distance: 5 up to,
    // but not including, 5 + 4 = 9.
    r.Von = 5;
    r.Bis = 1;
    s.Pass();
    EXPECT_EQ(r.A_Pin[0]->Value, 0.0L) << "nothing before the fifth pass";
    for (int i = 0; i < 2000; ++i) {
        s.Pass();
        const long double a = r.A_Pin[0]->Value;
        // One pass ran before the loop, so i = 3 is the fifth pass, the first that must show a
        // number.
        if (i >= 3) {
            ASSERT_GE(a, 5.0L);
            ASSERT_LT(a, 9.0L);
        }
    }

    struct Fall {
        int32_t bis;
        int32_t ausgaenge;
    };
    // The count is the number of bits Bis needs: 255 fits in 8, 256 takes 9. A negative Bis still
    // gets one output.
    for (const Fall f : {Fall{1, 1}, Fall{7, 3}, Fall{255, 8}, Fall{256, 9}, Fall{-3, 1}})
        EXPECT_EQ(TBTRandom::DigitalAusgaenge(f.bis), f.ausgaenge) << f.bis;

    // Digital 0..7: three bits showing a number in range; Bis = Von - 1 always gives Von.
    SkSprache sprache;
    SkriptDialog d;
    d.Skript([](TPropSheet& sh) {
        SkriptDialog::Zeile<TComboProp>(sh, QStringLiteral("Ausgang"))->SetItemIndex(1);
        SkriptDialog::Zeile<TSpinProp>(sh, QStringLiteral("Bereich [min]"))->SetValue(0);
        SkriptDialog::Zeile<TSpinProp>(sh, QStringLiteral("Bereich [max]"))->SetValue(7);
    }, true);
    r.ShowDlg();
    ASSERT_EQ(r.AusgangsAnz(), 3);
    EXPECT_EQ(r.A_Pin[2]->Text.str(), QStringLiteral("B0"));
    EXPECT_EQ(r.HintText().section(QLatin1Char('\r'), -1), QStringLiteral("digital"));
    // Reads the pins as a binary number, B0 being the last pin and 2.5 the threshold for high.
    // High, high, low gives 6.
    const auto zahl = [&] {
        int v = 0;
        for (int k = 0; k < 3; ++k)
            v |= int(r.A_Pin[size_t(2 - k)]->Value >= 2.5L) << k;
        return v;
    };
    std::set<int> gesehen;
    for (int i = 0; i < 500; ++i) {
        s.Pass();
        gesehen.insert(zahl());
    }
    EXPECT_EQ(gesehen.size(), 8u);
    r.Von = 6;
    r.Bis = 5;
    for (int i = 0; i < 50; ++i) {
        s.Pass();
        // The first passes may still show a number drawn from the old range.
        if (i > 5) {
            ASSERT_EQ(zahl(), 6);
        }
    }

    // A digital component from a record shows the bit labels.
    TBTRandom neu;
    ASSERT_TRUE(SkLese(neu, SkSchreibe(r)));
    EXPECT_TRUE(neu.BisteDigital);
    ASSERT_EQ(neu.AusgangsAnz(), 3);
    EXPECT_EQ(neu.A_Pin[0]->Text.str(), QStringLiteral("B2"));
    TBTRandom kaputt;
    kaputt.SetAusgangsAnz(3); // analog with three outputs
    EXPECT_THROW(SkLese(neu, SkSchreibe(kaputt)), EReadError);
    // With the digital flag set several outputs are legal, so this refusal must come from the
    // count 33 itself.
    kaputt.BisteDigital = true;
    kaputt.SetAusgangsAnz(33);
    EXPECT_THROW(SkLese(neu, SkSchreibe(kaputt)), EReadError);
}

} // namespace
