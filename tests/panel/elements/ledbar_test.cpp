/*
 * Checks an LED bar from value to picture, with its records and dialog rows. LEDs count from 1 at
 * full scale up to the number of LEDs at the zero end, so AktLED grows while the bar falls, and
 * one more than the count means dark. SetWert hands over values and NaechstesBild runs the frame
 * that applies them; attack, decay and peak hold then decide what is lit. Tests that want an
 * immediate fall set the decay to 0 first.
 */
#include "panel/elements/ledbar.h"
#include "panel/elements/leuchtbalken.h"

#include "elements_testsupport.h"
#include "wertelemente_testhelper.h"
#include "panel/elements/rohfeld.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

// Lists the lit LEDs in ascending order, so the first entry is the one nearest to full scale.
std::vector<int> ledbarAn(const TLEDBAR& b)
{
    std::vector<int> an;
    for (int i = 1; i <= b.getLEDAnzahl(); ++i)
        if (b.LEDAn(i))
            an.push_back(i);
    return an;
}

std::vector<int> ledbarVon(int a, int e)
{
    std::vector<int> v;
    for (int i = a; i <= e; ++i)
        v.push_back(i);
    return v;
}

TEST(LEDBar, ValueLightsTheLEDsFromTheZeroEnd)
{
    struct Fall {
        long double wert;
        double von, bis;
        int prozent;
        std::vector<int> an;
    };
    // A started LED counts as lit: 55 % of 10 LEDs is 5.5, which lights six, numbers 5 to 10.
    // Exactly 50 % lights five, 6 to 10. Values beyond the range stop at its ends.
    const Fall faelle[] = {
        {55, 0, 100, 55, ledbarVon(5, 10)},
        {0, 0, 100, 0, {}},
        {100, 0, 100, 100, ledbarVon(1, 10)},
        {250, 0, 100, 100, ledbarVon(1, 10)},
        {-3, 0, 100, 0, {}},
        {5, 0, 10, 50, ledbarVon(6, 10)},
        {40, 5, 5, 0, {}},              // equal ends: 0 %, nothing divides by zero
        {std::nanl(""), 0, 100, 0, {}}, // not a number: 0 %
    };
    for (const Fall& f : faelle) {
        TLEDBAR b;
        b.setPeakHold(false);
        b.setDecay(0); // a new bar shows all its LEDs until it falls
        b.fVon = f.von;
        b.fBis = f.bis;
        b.SetWert(f.wert);
        NaechstesBild();
        EXPECT_EQ(b.getProzent(), f.prozent) << double(f.wert);
        EXPECT_EQ(ledbarAn(b), f.an) << double(f.wert);
    }
}

TEST(LEDBar, RisesAtOnceAndFallsATenthPerTick)
{
    TLEDBAR b;
    b.setLEDAnzahl(50);
    b.setPeakHold(false);
    b.SetWert(100);
    NaechstesBild();
    EXPECT_EQ(b.AktLED, 1) << "attack 0: at once";
    b.SetWert(0);
    NaechstesBild();
    EXPECT_EQ(b.AktLED, 1) << "decay 50: only the timer moves it";
    std::vector<int> schritte;
    // WertLED is the target and AktLED the LED reached so far. The loop ends only because each
    // tick moves at least one LED, even when a tenth of the remaining way is less than one.
    while (b.AktLED < b.WertLED) {
        b.DoDecay();
        schritte.push_back(b.AktLED);
    }
    ASSERT_GE(schritte.size(), 3u);
    EXPECT_EQ(schritte[0], 1 + 5) << "a tenth of 50";
    // The step is a tenth of the way still to go, cut to a whole number: 51 - 6 = 45 gives 4. The
    // fall therefore slows down towards the end.
    EXPECT_EQ(schritte[1], 6 + 4);
    EXPECT_EQ(schritte.back(), 51);
    EXPECT_TRUE(ledbarAn(b).empty());

    TLEDBAR a;
    a.setPeakHold(false);
    a.setDecay(0);
    // The bar has to be empty before the attack is set, since a new one starts fully lit and could
    // not rise.
    a.SetWert(0);
    NaechstesBild();
    a.setAttack(30);
    a.SetWert(100);
    NaechstesBild();
    EXPECT_TRUE(ledbarAn(a).empty()) << "attack 30: the timer brings it";
    a.DoAttack();
    // The way from 11, dark, to 1 is 10 LEDs, and a tenth of that is one step: 11 - 1 = 10.
    EXPECT_EQ(a.AktLED, 10);
}

TEST(LEDBar, PeakStaysUntilTheNextRise)
{
    TLEDBAR b;
    b.setDecay(0);
    b.SetWert(0);
    NaechstesBild();
    b.SetWert(80);
    NaechstesBild();
    b.SetWert(20);
    NaechstesBild();
    // 80 % reaches LED 3 and 20 % LEDs 9 and 10. The marker keeps LED 3 lit while the bar below it
    // falls.
    EXPECT_EQ(ledbarAn(b), (std::vector<int>{3, 9, 10})) << "the LED of 80 above the bar of 20";
    b.SetWert(30);
    NaechstesBild();
    // 30 is less than the held 80, but it is a rise against the 20 before, so the marker drops to
    // LED 8, where it coincides with the end of the bar.
    EXPECT_EQ(ledbarAn(b), ledbarVon(8, 10)) << "the rise moves the marker";
    b.setModus(Punkt);
    EXPECT_EQ(ledbarAn(b), (std::vector<int>{8})) << "a dot, no marker";
    b.SetWert(0);
    NaechstesBild();
    EXPECT_TRUE(ledbarAn(b).empty());
}

TEST(LEDBar, TheHighestValueBetweenTwoFramesMovesTheMarker)
{
    TLEDBAR b;
    b.setDecay(0);
    b.SetWert(20);
    NaechstesBild();
    // A peak of one pass among values of a frame: the bar shows the last, the marker the peak.
    for (long double w : {30.0L, 80.0L, std::nanl(""), 40.0L, 20.0L})
        b.SetWert(w);
    NaechstesBild();
    EXPECT_EQ(ledbarAn(b), (std::vector<int>{3, 9, 10}));
    b.SetWert(10);
    NaechstesBild();
    EXPECT_EQ(ledbarAn(b), (std::vector<int>{3, 10})) << "the marker stays until the next rise";
}

TEST(LEDBar, CountZonesAndTurning)
{
    TLEDBAR b;
    b.setLEDAnzahl(2);
    // Counts outside 3 to 50 are moved to the nearer limit rather than ignored.
    EXPECT_EQ(b.getLEDAnzahl(), 3);
    b.setLEDAnzahl(70);
    EXPECT_EQ(b.getLEDAnzahl(), 50);

    SkriptDialog dlg;
    TLEDBAR d;
    d.resize(16, 160);
    dlg.Skript(
        [](TPropSheet& s) {
            SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Orientierung"))->SetItemIndex(LBrechts);
            auto* r = SkriptDialog::Zeile<TRangeProp>(s, QStringLiteral("Bereich"));
            r->SetVonText(QStringLiteral("5"));
            r->SetBisText(QStringLiteral("5"));
        },
        true);
    d.ShowDlg();
    // Changing from upright to lying swaps width and height, so the bar keeps its proportions.
    EXPECT_EQ(d.size(), QSize(160, 16));
    EXPECT_EQ(d.getOrientation(), LBrechts);
    EXPECT_EQ(d.fVon, 0) << "an empty range keeps the old one";
    EXPECT_EQ(d.fBis, 100);
    // Full scale at the right for a bar that grows to the right.
    EXPECT_GT(d.GetLEDRect(0).left(), d.GetLEDRect(9).left());
}

TEST(LEDBar, PaintsLitLEDsInTheirZoneColour)
{
    TLEDBAR b;
    b.fTyp = Eckig;
    b.setPeakHold(false);
    b.SetWert(100);
    NaechstesBild();
    QImage bild = ElBild(b, 0);
    // The lambda holds bild by reference, so after the second ElBild it reads the new picture.
    const auto mitte = [&](int k) { return bild.pixel(b.GetLEDRect(k).center()); };
    EXPECT_EQ(mitte(0), qRgb(0xFF, 0, 0)) << "full scale red";
    // LED 5 stands for 60 % and LED 10 for 10 %; the zone colours follow the place of the LED, not
    // the current value.
    EXPECT_EQ(mitte(4), qRgb(0xFF, 0xFF, 0)) << "LED 5 yellow";
    EXPECT_EQ(mitte(9), qRgb(0x80, 0xFF, 0)) << "LED 10 green";
    // With the default decay the LEDs would stay lit until the timer moved them.
    b.setDecay(0);
    b.SetWert(0);
    NaechstesBild();
    bild = ElBild(b, 0);
    EXPECT_EQ(mitte(9), qRgb(0x80, 0x80, 0x80));
}

TEST(LEDBar, RecordRoundTripVersionGateAndDamage)
{
    TLEDBAR a;
    a.fTyp = Dreieck_Links;
    a.setLEDAnzahl(23);
    a.setModus(Punkt);
    a.setAttack(3);
    a.setOrientation(LBlinks);
    a.fVon = -1.5;
    a.fBis = 2.5;
    a.fLEDAbstand = 4;
    a.Farbe2 = qRgb(1, 2, 3);
    const QByteArray satz = ElRecord([&](TWriter& w) { a.WriteToStream(w); });
    FuzzKorpusAblegen("wertanzeigen", QByteArray(1, '\4') + char(47) + satz);
    TLEDBAR b;
    ASSERT_TRUE(ElRead(satz, [&](TReader& r) { b.ReadFromStream(r, 47); }));
    EXPECT_EQ(ElRecord([&](TWriter& w) { b.WriteToStream(w); }), satz);
    EXPECT_EQ(b.getLEDAnzahl(), 23);
    EXPECT_EQ(b.getAttack(), 3);

    // Before version 40 there is no gap: 2 for circles, 0 otherwise; shape 2 read as 1.
    for (TLEDTyp typ : {Rund, Dreieck_Oben}) {
        // The old record is written field by field, and as fields are found by position alone,
        // order and widths must match what the reader expects for version 39. The last two doubles
        // are the ends of the range, checked through fBis below.
        const QByteArray alt = ElRecord([&](TWriter& w) {
            AlterElementSatz(w, 39, 16, 160);
            for (int i = 0; i < 4; ++i)
                RohInt32Schreiben(w, 0xFF);
            for (int16_t g : {40, 60, 80})
                RohInt16Schreiben(w, g);
            RohByteSchreiben(w, typ);
            RohInt16Schreiben(w, 12);
            RohByteSchreiben(w, 0);
            RohByteSchreiben(w, 1);
            RohInt16Schreiben(w, 0);
            RohInt16Schreiben(w, 50);
            RohByteSchreiben(w, 0);
            RohInt16Schreiben(w, 0);
            RohDoubleSchreiben(w, 0);
            RohDoubleSchreiben(w, 10);
        });
        TLEDBAR d;
        ASSERT_TRUE(ElRead(alt, [&](TReader& r) { d.ReadFromStream(r, 39); }));
        EXPECT_EQ(d.fLEDAbstand, typ == Rund ? 2 : 0);
        // Circles keep their shape, while the triangle is read as a rectangle.
        EXPECT_EQ(d.fTyp, typ == Rund ? Rund : Eckig);
        EXPECT_EQ(d.getLEDAnzahl(), 12);
        EXPECT_EQ(d.fBis, 10);
    }

    struct Fall {
        std::function<void(TLEDBAR&)> schaden;
        const char* was;
    };
    const Fall faelle[] = {
        {[](TLEDBAR& x) { x.fTyp = Leuchttext; }, "Form"},
        {[](TLEDBAR& x) { x.setModus(TModus(2)); }, "Modus"},
        {[](TLEDBAR& x) { x.setOrientation(TOrientation(4)); }, "Orientierung"},
    };
    // The damaged bar is written by its normal writer, which does not refuse the value, so the
    // check under test is the one in the reader. Its message has to name both the class and the
    // field.
    for (const Fall& f : faelle) {
        TLEDBAR x;
        f.schaden(x);
        const QByteArray kaputt = ElRecord([&](TWriter& w) { x.WriteToStream(w); });
        TLEDBAR y;
        try {
            ElRead(kaputt, [&](TReader& r) { y.ReadFromStream(r, 47); });
            // Unlike a fatal failure, this lets the loop go on to the remaining rows.
            ADD_FAILURE() << f.was;
        } catch (const EReadError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("TLEDBAR"))) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(f.was))) << e.what();
        }
    }
}

} // namespace

TEST(LEDBar, ZoneRowsOfBothBarsWriteBackOnOkOnly)
{
    // The LED bar and the light bar share their colour-zone rows.
    for (bool ok : {true, false}) {
        // The defaults are 40, 60 and 80. One limit is edited per dialog: with OK it changes and
        // its neighbours stay, with Cancel it keeps its default.
        SkriptDialog dlg;
        dlg.Skript(
            [](TPropSheet& s) { SkriptDialog::Zeile<TSpinProp>(s, QStringLiteral("Grenze 2 [%]"))->SetValue(70); },
            ok);
        TLEDBAR d;
        d.ShowDlg();
        EXPECT_EQ(d.Grenze2, ok ? 70 : 60) << ok;
        EXPECT_EQ(d.Grenze1, 40);
        EXPECT_EQ(d.Grenze3, 80);
        dlg.Skript(
            [](TPropSheet& s) { SkriptDialog::Zeile<TSpinProp>(s, QStringLiteral("Grenze 3 [%]"))->SetValue(90); },
            ok);
        TLeuchtbalken l;
        l.ShowDlg();
        EXPECT_EQ(l.Grenze3, ok ? 90 : 80) << ok;
        EXPECT_EQ(l.Grenze2, 60);
    }
}
