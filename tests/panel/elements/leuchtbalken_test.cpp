/*
 * Checks the bar indicator from its geometry to its stored record: a value becomes a percentage,
 * the percentage a pixel position, and the drawn deflection follows that position. Timer steps are
 * taken by calling DoDecay and DoAttack directly, so nothing here waits for real time.
 * NaechstesBild has to come between setting a value and reading what was derived from it.
 */
#include "panel/elements/leuchtbalken.h"

#include "elements_testsupport.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <gtest/gtest.h>

namespace {

TEST(Leuchtbalken, PositionsAlongTheBar)
{
    TLeuchtbalken b;
    b.SetBounds(0, 0, 16, 161);
    ASSERT_EQ(b.Rand(), 0);
    EXPECT_EQ(b.position(100), 1);
    // Height 161 without a border leaves pixels 1 to 160, so 0..100 % spans 159 steps; 50 % falls
    // at 80.5 and is cut to 80.
    EXPECT_EQ(b.position(0), 160);
    EXPECT_EQ(b.position(50), 80);
    b.setOrientation(LBunten);
    EXPECT_EQ(b.position(100), 160);
    EXPECT_EQ(b.position(0), 1);
}

TEST(Leuchtbalken, HeightKeepsToTheSegmentRaster)
{
    TLeuchtbalken b;
    b.SetBounds(0, 0, 16, 100);
    // The length snaps to a multiple of 4 plus 1: 100 becomes 4 * 25 + 1 = 101, and 50 becomes 4 *
    // 12 + 1 = 49.
    EXPECT_EQ(b.height(), 101);
    b.setOrientation(LBrechts);
    b.SetBounds(0, 0, 50, 16);
    EXPECT_EQ(b.size(), QSize(49, 16));
}

TEST(Leuchtbalken, ValueToPercentAndMotion)
{
    struct Fall {
        long double wert;
        double von, bis;
        int prozent;
    };
    // Values outside the range clamp to 0 or 100 %, and the empty range 7..7 gives 0 %.
    const Fall faelle[] = {{50, 0, 100, 50}, {-20, 0, 100, 0}, {150, 0, 100, 100}, {3, 7, 7, 0}, {2.5, 0, 5, 50}};
    for (const Fall& f : faelle) {
        TLeuchtbalken b;
        b.fVon = f.von;
        b.fBis = f.bis;
        b.SetWert(f.wert);
        NaechstesBild();
        EXPECT_EQ(b.getProzent(), f.prozent) << double(f.wert);
    }

    TLeuchtbalken b;
    b.SetBounds(0, 0, 16, 161);
    b.SetWert(100);
    NaechstesBild();
    EXPECT_EQ(b.AktAusschlag, 1) << "attack 0: at once";
    b.SetWert(0);
    NaechstesBild();
    EXPECT_EQ(b.AktAusschlag, 1) << "decay: the timer moves it";
    b.DoDecay();
    // 159 / 10 is cut to 15, so the first step falls from 1 to 16.
    EXPECT_EQ(b.AktAusschlag, 1 + 15) << "a tenth of 159";
    b.DoAttack();
    EXPECT_EQ(b.AktAusschlag, 16) << "the attack timer does not fall";
    for (int i = 0; i < 200; ++i)
        b.DoDecay();
    EXPECT_EQ(b.AktAusschlag, 160) << "never overshoots";
}

TEST(Leuchtbalken, DotIsFourPixelsInTheTargetZoneColour)
{
    TLeuchtbalken b;
    b.setDecay(0); // a new bar stands full until it falls
    b.SetBounds(0, 0, 16, 161);
    b.setModus(Punkt);
    b.SetWert(90);
    NaechstesBild();
    const QImage bild = ElBild(b, 0);
    int lit = 0;
    for (int y = 0; y < bild.height(); ++y)
        lit += bild.pixel(8, y) == qRgb(0xFF, 0, 0);
    // Segment lines every 4 pixels may cross the dot.
    EXPECT_GE(lit, 3);
    EXPECT_LE(lit, 4);

    TLeuchtbalken balken;
    balken.setDecay(0);
    balken.SetBounds(0, 0, 16, 161);
    balken.SetWert(50);
    NaechstesBild();
    const QImage voll = ElBild(balken, 0);
    EXPECT_EQ(voll.pixel(8, 158), qRgb(0x80, 0xFF, 0)) << "bottom zone green";
    // Pixel 83 lies (160 - 83) / 159 = 48 % up the bar, just below the value 50; pixel 30 is at 82
    // % and stays unlit.
    EXPECT_EQ(voll.pixel(8, 83), qRgb(0xFF, 0xFF, 0)) << "40..50 % yellow";
    EXPECT_EQ(voll.pixel(8, 30), qRgb(0x80, 0x80, 0x80)) << "unlit grey";
}

TEST(Leuchtbalken, DialogTurnsTheBarAndKeepsAnEmptyRange)
{
    SkriptDialog dlg;
    TLeuchtbalken b;
    b.SetBounds(0, 0, 16, 161);
    dlg.Skript(
        [](TPropSheet& s) {
            SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Orientierung"))->SetItemIndex(LBrechts);
            auto* r = SkriptDialog::Zeile<TRangeProp>(s, QStringLiteral("Bereich"));
            // Ends only 0.00001 apart count as an empty range, so the old end 100 is kept.
            r->SetVonText(QStringLiteral("3"));
            r->SetBisText(QStringLiteral("3,00001"));
        },
        true);
    b.ShowDlg();
    EXPECT_EQ(b.size(), QSize(161, 16));
    EXPECT_EQ(b.fBis, 100);
    EXPECT_EQ(dlg.helpContext, 18025);
}

TEST(Leuchtbalken, RecordRoundTripAndDamage)
{
    TLeuchtbalken a;
    a.SetBounds(0, 0, 20, 81);
    a.setDecay(7);
    a.setModus(Punkt);
    a.fVon = -10;
    a.Grenze2 = 77;
    const QByteArray satz = ElRecord([&](TWriter& w) { a.WriteToStream(w); });
    FuzzKorpusAblegen("wertanzeigen", QByteArray(1, '\5') + char(47) + satz);
    TLeuchtbalken b;
    ASSERT_TRUE(ElRead(satz, [&](TReader& r) { b.ReadFromStream(r, 47); }));
    EXPECT_EQ(ElRecord([&](TWriter& w) { b.WriteToStream(w); }), satz);
    EXPECT_EQ(b.size(), QSize(20, 81));
    // The unary plus turns each lambda into a plain function pointer, which gives the list a
    // single element type. The writer stores the bad value as it is, and the reader has to refuse
    // it.
    for (auto schaden : {+[](TLeuchtbalken& x) { x.setModus(TModus(2)); },
                         +[](TLeuchtbalken& x) { x.setOrientation(TOrientation(5)); }}) {
        TLeuchtbalken x;
        schaden(x);
        const QByteArray kaputt = ElRecord([&](TWriter& w) { x.WriteToStream(w); });
        TLeuchtbalken y;
        EXPECT_THROW(ElRead(kaputt, [&](TReader& r) { y.ReadFromStream(r, 47); }), EReadError);
    }
}

} // namespace
