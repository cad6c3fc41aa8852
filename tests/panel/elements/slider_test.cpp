/*
 * Drives a TSlider through wheel, keys, mouse, a hotkey and web actions, and checks how it
 * converts between the knob's pixel position (Stellung) and the value (Wert). The position runs
 * from SlideMin to SlideMax and counts from the bottom of a vertical slider, so the mouse tests
 * aim at y = 160 - position. The later tests cover the value laws, the settings dialog and the
 * stream record, after whose reading the stored default is the current value.
 */
#include "panel/elements/slider.h"

#include "steller_testsupport.h"
#include "base/hotkey.h"
#include "panel/elements/rohfeld.h"
#include "tests/support/whenmodal.h"

#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

TEST(Slider, GrooveAndTravelOfANewSlider)
{
    TSlider e;
    EXPECT_EQ(e.size(), QSize(32, 160));
    EXPECT_EQ(e.Rand(), 2);
    EXPECT_EQ(e.SlideRect.Left, 14);
    EXPECT_EQ(e.SlideRect.Top, 5);
    EXPECT_EQ(e.SlideRect.Right, 17);
    EXPECT_EQ(e.SlideRect.Bottom, 154);
    // The travel is 149 - 11 = 138 pixels, and its low end stands for the value 0.
    EXPECT_EQ(e.SlideMin, 11);
    EXPECT_EQ(e.SlideMax, 149);
    EXPECT_EQ(e.GetStellung(), 11);
    EXPECT_EQ(e.GetWert(), 0);
    // 138 pixels for 255 values: the wheel moves a pixel at a time.
    StRad(&e, 120);
    EXPECT_EQ(e.GetStellung(), 12);
    // Web action 110 lands on 11 + 138 / 2 = 80 and 120 on the top end, 149. The numbers 99 and
    // 121, just outside that scale, and 4 leave the position alone.
    e.OnWebAction(110);
    EXPECT_EQ(e.GetStellung(), 80) << "the middle of the travel";
    for (int32_t a : {99, 121, 4}) {
        e.OnWebAction(a);
        EXPECT_EQ(e.GetStellung(), 80) << a;
    }
    e.OnWebAction(120);
    EXPECT_EQ(e.GetStellung(), 149);
}

TEST(Slider, HorizontalWholeNumbersStepByOneValue)
{
    TSlider e;
    e.SetSenkrecht(false);
    // With 300 pixels for the values 0 to 100 one pixel is less than one value, so a wheel notch
    // or a page key moves by a whole value here. The travel is recalculated for the new bounds
    // before range and value are set.
    e.SetBounds(0, 0, 300, 32);
    e.BerechneBahn();
    e.SetMaxWert(100);
    e.SetWert(40);
    EXPECT_EQ(e.GetWert(), 40);
    StRad(&e, 120);
    EXPECT_EQ(e.GetWert(), 41);
    StTaste(&e, Qt::Key_PageUp);
    EXPECT_EQ(e.GetWert(), 42);
    StTaste(&e, Qt::Key_PageDown);
    StRad(&e, -120);
    EXPECT_EQ(e.GetWert(), 40);
    StTaste(&e, Qt::Key_End);
    EXPECT_EQ(e.GetWert(), 100);
    StTaste(&e, Qt::Key_Home);
    EXPECT_EQ(e.GetWert(), 0);
    // Hotkey action 3 goes to the middle of the travel, the same place web action 110 reaches in a
    // vertical slider.
    e.HotKeyList[0]->Action = 3;
    e.HotKey(e.HotKeyList[0].get());
    EXPECT_EQ(e.GetStellung(), e.SlideMin + (e.SlideMax - e.SlideMin) / 2);
}

TEST(Slider, APressBesideTheKnobWaitsUntilThePointerIsNear)
{
    TSlider e;
    e.SetWert(128);
    const int knopf = e.GetStellung();
    const int x = 4; // beside the knob, across the slider
    // The press is 30 pixels away from the knob, so it only arms WaitForTouch; the knob does not
    // jump to the pointer.
    StMaus(&e, QEvent::MouseButtonPress, {x, 160 - (knopf + 30)});
    EXPECT_TRUE(e.WaitForTouch);
    StMaus(&e, QEvent::MouseMove, {x, 160 - (knopf + 5)});
    EXPECT_EQ(e.GetStellung(), knopf);
    EXPECT_FALSE(e.Ziehen);
    // Five pixels away is still too far, four pixels start the drag. The knob stays where it is at
    // that moment and follows the pointer from the next move on, without keeping the four pixels
    // as an offset.
    StMaus(&e, QEvent::MouseMove, {x, 160 - (knopf + 4)});
    EXPECT_TRUE(e.Ziehen);
    EXPECT_EQ(e.GetStellung(), knopf);
    StMaus(&e, QEvent::MouseMove, {x, 160 - (knopf + 20)});
    EXPECT_EQ(e.GetStellung(), knopf + 20);
    StMaus(&e, QEvent::MouseButtonRelease, {x, 0});
    EXPECT_FALSE(e.Ziehen);
    // A press on the knob itself drags at once.
    StMaus(e.Knopf, QEvent::MouseButtonPress, {5, 5});
    EXPECT_TRUE(e.Ziehen);
    StMaus(e.Knopf, QEvent::MouseButtonRelease, {5, 5});
}

TEST(Slider, CentreDetentHoldsTenMoves)
{
    TSlider e;
    e.WillsteMittelRaste = true;
    // The drag starts below the centre, so the first move has to cross it: c = 149 + (11 - 149) /
    // 2 = 80, and the pointer goes from the knob at 60 to 90.
    e.SetStellung(60);
    StMaus(e.Knopf, QEvent::MouseButtonPress, {5, 5});
    const int c = e.SlideMax + (e.SlideMin - e.SlideMax) / 2;
    StMaus(&e, QEvent::MouseMove, {4, 160 - (c + 10)});
    // The knob is caught at the centre instead of following to 90. The expected position goes
    // through the value and back, because rounding to a value may shift it from c itself.
    EXPECT_EQ(e.GetStellung(), e.LinearWertToStellung(e.StellungToWert(c)));
    const int gerastet = e.GetStellung();
    // Ten moves are swallowed while the detent holds; the eleventh, to the same point, frees the
    // knob.
    for (int i = 0; i < 10; ++i)
        StMaus(&e, QEvent::MouseMove, {4, 160 - (c + 20)});
    EXPECT_EQ(e.GetStellung(), gerastet);
    StMaus(&e, QEvent::MouseMove, {4, 160 - (c + 20)});
    EXPECT_NE(e.GetStellung(), gerastet);
    StMaus(&e, QEvent::MouseButtonRelease, {4, 0});
}

TEST(Slider, TurningToHorizontalKeepsSizeAndValue)
{
    TSlider e;
    e.SetWert(200);
    const long double vorher = e.GetWert();
    e.SetSenkrecht(false);
    EXPECT_EQ(e.size(), QSize(160, 32));
    EXPECT_EQ(e.Knopf->size(), QSize(10, 26));
    EXPECT_EQ(e.GetWert(), vorher);
    e.SetSenkrecht(true);
    EXPECT_EQ(e.size(), QSize(32, 160));
    EXPECT_EQ(e.GetWert(), vorher);
}

TEST(Slider, LogarithmicLawsAndValuesOutsideTheRange)
{
    TSlider e;
    e.FGanzWert = false;
    e.SetMaxWert(100);
    for (TSliderType t : {sLogAuf, sLogAb}) {
        e.SliderTyp = t;
        for (long double v : {0.0L, 10.0L, 50.0L, 100.0L}) {
            e.SetWert(v);
            // The value is set through a whole pixel position, 138 pixels for a range of 100, so
            // it comes back near the given one and not exactly.
            EXPECT_NEAR(double(e.GetWert()), double(v), 0.6) << int(t) << " " << double(v);
        }
        // Below the range by more than a ninth no position exists: the end is taken.
        e.SetWert(-50);
        EXPECT_EQ(e.GetStellung(), e.SlideMin) << int(t);
        e.SetWert(1000);
        EXPECT_EQ(e.GetStellung(), e.SlideMax) << int(t);
    }
    // No range: every position reads the minimum, no division by zero.
    e.SetMaxWert(0);
    EXPECT_EQ(e.GetWert(), 0);
    e.SetWert(5);
    EXPECT_EQ(e.GetStellung(), e.SlideMin);
}

TEST(Slider, DialogConvertsEveryTextBeforeTakingAny)
{
    SkriptDialog dlg;
    struct Fall {
        const char *von, *bis, *vorgabe;
        int16_t min, max, standard;
        bool meldung;
    };
    // The first three columns are typed in, the rest is what the slider holds afterwards. A
    // refused case expects 0, 255, 0, the state of a new slider, so a lower bound of 5 taken
    // before the bad text was found would show. 40000 is above 32767, the largest int16_t.
    const Fall faelle[] = {
        {"-10", "50", "70", -10, 50, 50, false},  // the default kept within the range
        {"5", "x", "3", 0, 255, 0, true},         // a wrong text changes nothing
        {"5", "60", "drei", 0, 255, 0, true},
        {"7", "7", "7", 0, 255, 0, true},         // no range
        {"40000", "7", "7", 0, 255, 0, true},
    };
    for (const Fall& f : faelle) {
        TSlider e;
        dlg.Skript(
            [&](TPropSheet& s) {
                auto* b = SkriptDialog::Zeile<TRangeProp>(s, QStringLiteral("Bereich"));
                b->SetVonText(QString::fromLatin1(f.von));
                b->SetBisText(QString::fromLatin1(f.bis));
                SkriptDialog::Zeile<TEditProp>(s, QStringLiteral("Vorgabe"))->SetText(QString::fromLatin1(f.vorgabe));
            },
            true);
        // The message box is modal and opens inside ShowDlg, so the code that accepts it has to be
        // armed beforehand.
        if (f.meldung)
            WhenModal<QMessageBox>([](QMessageBox* m) { m->accept(); });
        e.ShowDlg();
        EXPECT_EQ(e.FMinWert, f.min) << f.von;
        EXPECT_EQ(e.FMaxWert, f.max) << f.von;
        EXPECT_EQ(e.Default, f.standard) << f.von;
        EXPECT_EQ(!e.LetzteMeldung.isEmpty(), f.meldung) << f.von;
        for (const QString& n : dlg.namen)
            EXPECT_FALSE(n.contains(QStringLiteral("???"))) << n.toStdString();
    }
}

TEST(Slider, RecordsRoundTripAndOldVersionsKeepDefaults)
{
    TSlider a;
    a.SetSenkrecht(false);
    a.SetMaxWert(90);
    a.SetMinWert(-30);
    a.Default = 12;
    a.SliderTyp = sLogAb;
    a.SkalenTyp = steller::stKeine;
    a.fSkalenteile = 9;
    a.WillsteMittelRaste = true;
    // The 1 is the class byte which StRecord puts before version and record in the fuzz seed.
    const QByteArray rec = StRecord(a, 1);
    TSlider b;
    ASSERT_TRUE(StLesen(b, rec));
    EXPECT_EQ(b.size(), QSize(160, 32));
    EXPECT_FALSE(b.Senkrecht());
    // SetWert was not called on a, so the 12 can only come from the stored default.
    EXPECT_EQ(b.GetWert(), 12);
    // Comparing the rewritten bytes also covers the fields without a check of their own, such as
    // scale type and detent.
    EXPECT_EQ(StBytes(b), StBytes(a));
    // Version 2 ends with the default.
    const QByteArray v2 = ElRecord([](TWriter& w) {
        w.WriteInteger(int32_t(4)); // the element record of version 2: ZPos, transparent
        w.WriteBoolean(false);
        RohInt32Schreiben(w, 0x808080);
        RohInt32Schreiben(w, 0xC0C0C0);
        RohByteSchreiben(w, 1);
        // This 100 comes back as FMaxWert, and the 30 written last as the value.
        RohInt16Schreiben(w, 100);
        RohInt16Schreiben(w, 0);
        RohByteSchreiben(w, 1);
        RohInt16Schreiben(w, 160);
        RohInt16Schreiben(w, 32);
        w.WriteInteger(int32_t(30));
    });
    FuzzKorpusAblegen("stellerelemente", QByteArray(1, '\1') + char(2) + v2);
    TSlider c;
    // Set before reading, so that a reader which reset the missing fields would be noticed.
    c.SliderTyp = sLogAuf;
    ASSERT_TRUE(StLesen(c, v2, 2));
    EXPECT_EQ(c.GetWert(), 30);
    EXPECT_EQ(c.FMaxWert, 100);
    EXPECT_EQ(c.SliderTyp, sLogAuf) << "an old record keeps the law";
    EXPECT_EQ(c.fSkalenteile, 20);
    // A law above 2 is refused.
    a.SliderTyp = TSliderType(3);
    TSlider d;
    EXPECT_THROW(StLesen(d, ElRecord([&](TWriter& w) { a.WriteToStream(w); })), EReadError);
}

} // namespace
