/*
 * Checks the rotary control TPoti and its digital form TDPoti. The knob's state is a whole step
 * from 0 to the resolution, and GetWert derives the value from it through the two end values and
 * one of three laws. Mouse, wheel, keys, hotkeys, web clicks and settings are each tested by the
 * step they leave behind. Further tests cover records, the knob pictures, the area repainted after
 * a step, and the cached drawing.
 */
#include "panel/elements/poti.h"

#include "steller_testsupport.h"
#include "base/hotkey.h"
#include "panel/elements/rohfeld.h"
#include "platform/inifile.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

namespace {

TEST(Poti, ValueLawsAndSettingAValue)
{
    TPoti e;
    ASSERT_EQ(e.getAufloesung(), 200);
    e.SetStellung(100);
    EXPECT_DOUBLE_EQ(e.GetWert(), 50.0);
    // With 200 steps over 0 to 100 one step is worth 0.5. 33.3 lies between steps 66 and 67, and
    // the lower one is taken, so the value becomes 33.0.
    e.setWert(33.3);
    EXPECT_EQ(e.Stellung(), 66);
    EXPECT_DOUBLE_EQ(e.GetWert(), 33.0);
    e.setTyp(psRechtsLog);
    e.SetStellung(100);
    // Halfway round, the logarithmic law gives (10^0.5 - 1) / 9 = 0.24 of the range. The left-hand
    // law below mirrors it to about 76.
    EXPECT_NEAR(e.GetWert(), (std::sqrt(10.0) - 1) / 9 * 100, 1e-9);
    EXPECT_NEAR(e.GetWert(), 24.0, 0.05);
    e.setTyp(psLinksLog);
    EXPECT_NEAR(e.GetWert(), 100 - (std::sqrt(10.0) - 1) / 9 * 100, 1e-9);
    // Falling range: the step whose value is the largest not above x.
    e.setTyp(psLinear);
    // Equal ends are refused, so the range 0 to 100 cannot be turned round in two calls: a left
    // end of 100 would meet the right end of 100. The detour over 50 keeps the ends apart at each
    // call.
    e.setRendwert(50);
    e.setLendwert(100);
    e.setRendwert(0);
    e.setWert(33.3);
    EXPECT_DOUBLE_EQ(e.GetWert(), 33.0);
    // Step 134 is worth 100 - 134 * 0.5 = 33.0, while step 133 would be 33.5 and so above 33.3.
    EXPECT_EQ(e.Stellung(), 134);
    // Out of range and not a number: to the end, or nothing.
    e.setWert(500);
    // The range falls from 100 to 0, so the end nearest to 500 is the left one, step 0.
    EXPECT_EQ(e.Stellung(), 0);
    e.setWert(std::nan(""));
    EXPECT_EQ(e.Stellung(), 0);
    // The other end within 1e-16 is ignored; equal ends make setWert do nothing.
    e.setLendwert(0.0);
    EXPECT_EQ(e.getLendwert(), 100.0);
}

TEST(Poti, ResolutionLimitsAndDigitalMode)
{
    TPoti e;
    e.setAufloesung(5);
    EXPECT_EQ(e.getAufloesung(), 10);
    e.setAufloesung(2000);
    EXPECT_EQ(e.getAufloesung(), 1000);
    TDPoti d;
    EXPECT_TRUE(d.BisteDigital());
    EXPECT_EQ(d.getAufloesung(), 255);
    for (int s : {0, 1, 128, 255}) {
        d.SetStellung(s);
        // The digital form has 255 steps and a value equal to the step.
        EXPECT_DOUBLE_EQ(d.GetWert(), s);
    }
}

TEST(Poti, DragTurnsOneStepPerPixelHidesThePointerAndHoldsTheDetent)
{
    TPoti e;
    e.resize(48, 48);
    e.SetStellung(90);
    StMaus(&e, QEvent::MouseButtonPress, {24, 24});
    EXPECT_TRUE(e.aktiv);
    EXPECT_EQ(e.cursor().shape(), Qt::BlankCursor);
    StMaus(&e, QEvent::MouseMove, {27, 22}); // right 3, up 2
    // Right and up both count as plus, so 90 + 3 + 2 = 95.
    EXPECT_EQ(e.Stellung(), 95);
    StMaus(&e, QEvent::MouseMove, {25, 24});
    EXPECT_EQ(e.Stellung(), 91);

    e.WillsteMittelRaste = true;
    StMaus(&e, QEvent::MouseMove, {45, 24}); // would reach 111
    EXPECT_EQ(e.Stellung(), 100);
    // The pointer travels from x = 45 to 195 in these moves. The detent swallows that distance
    // instead of saving it up: the next move to 199 counts only 4 pixels and gives 104.
    for (int i = 0; i < 15; ++i)
        StMaus(&e, QEvent::MouseMove, {45 + 10 * (i + 1), 24});
    EXPECT_EQ(e.Stellung(), 100) << "the detent holds for 15 moves";
    StMaus(&e, QEvent::MouseMove, {45 + 10 * 15 + 4, 24});
    EXPECT_EQ(e.Stellung(), 104);
    StMaus(&e, QEvent::MouseButtonRelease, {0, 0});
    EXPECT_FALSE(e.aktiv);
    EXPECT_EQ(e.cursor().shape(), Qt::PointingHandCursor);
    StMaus(&e, QEvent::MouseMove, {200, 0});
    EXPECT_EQ(e.Stellung(), 104) << "no drag after the release";
}

TEST(Poti, WheelKeysAndHotkeys)
{
    TPoti e;
    e.setAufloesung(255);
    e.SetStellung(254);
    // 120 is one notch of the wheel and turns the knob by one step; the second notch meets the
    // upper end.
    StRad(&e, 120);
    StRad(&e, 120);
    EXPECT_EQ(e.Stellung(), 255);
    StTaste(&e, Qt::Key_PageDown);
    EXPECT_EQ(e.Stellung(), 254);
    StTaste(&e, Qt::Key_Home);
    EXPECT_EQ(e.Stellung(), 0);
    StTaste(&e, Qt::Key_PageDown);
    EXPECT_EQ(e.Stellung(), 0);
    StTaste(&e, Qt::Key_End);
    EXPECT_EQ(e.Stellung(), 255);
    struct Fall {
        int32_t Aktion;
        int16_t Vorher, Nachher;
    };
    e.Default = 51;
    // With 255 steps, action 3 goes to the middle, 255 / 2 = 127, and actions 1 and 2 go to the
    // ends. Action 4 goes to the default: 51 of 100 is 130.05 steps, so 130. Actions 5 and 6 move
    // one step up or down and stop at the ends, and 0 does nothing.
    for (const Fall& f : {Fall{3, 0, 127}, Fall{1, 50, 0}, Fall{2, 50, 255}, Fall{4, 0, 130}, Fall{5, 255, 255},
                          Fall{6, 0, 0}, Fall{5, 10, 11}, Fall{0, 10, 10}}) {
        e.SetStellung(f.Vorher);
        e.HotKeyList[0]->Action = f.Aktion;
        e.HotKey(e.HotKeyList[0].get());
        EXPECT_EQ(e.Stellung(), f.Nachher) << f.Aktion;
    }
}

TEST(Poti, WebTakesOnlyTheElevenAreas)
{
    TPoti e;
    e.SetStellung(7);
    // Areas 100 to 110 stand for tenths of the range, so 105 means 5 / 10 of 200 steps.
    e.OnWebAction(105);
    EXPECT_EQ(e.Stellung(), 100);
    e.OnWebAction(110);
    EXPECT_EQ(e.Stellung(), 200);
    for (int32_t a : {99, 111, -5, 1000, 2}) {
        e.SetStellung(33);
        e.OnWebAction(a);
        EXPECT_EQ(e.Stellung(), 33) << a;
    }
    e.SetHint(QStringLiteral("<b>\"x\""));
    e.Bezeichner = QStringLiteral("PT1");
    QStringList z;
    e.GetWebActions(z);
    // Eleven areas at index 2 to 12, two lines before them and the closing tag make 14.
    ASSERT_EQ(z.size(), 14);
    // The hint lands inside an HTML attribute, so its angle brackets and quotes have to be
    // escaped.
    EXPECT_TRUE(z[0].contains(QStringLiteral("alt=\"&lt;b&gt;&quot;x&quot;\""))) << z[0].toStdString();
    EXPECT_TRUE(z[2].contains(QStringLiteral("24,24,10,48,0,34"))) << z[2].toStdString();
    EXPECT_TRUE(z[12].contains(QStringLiteral("100%")));
    EXPECT_EQ(z.last(), QStringLiteral("</map>"));
    QStringList s;
    e.GetWebStatus(s);
    EXPECT_EQ(s, z);
}

TEST(Poti, RecordsRoundTripInEveryVersionAndRefuseDamage)
{
    TPoti a;
    a.setLendwert(-5);
    a.setRendwert(12.5);
    a.setAufloesung(300);
    a.setTyp(psLinksLog);
    a.Default = 3.25;
    a.SetKnopfID(7);
    a.SkalenTyp = steller::stLogAb;
    a.fSkalenteile = 17;
    a.fGrossStrich = 2;
    a.fGrossSchritt = 3;
    a.WillsteMittelRaste = true;
    a.PColor = qRgb(1, 2, 3);
    a.resize(64, 64);
    const QByteArray rec = StRecord(a, 0);
    TPoti b;
    ASSERT_TRUE(StLesen(b, rec));
    EXPECT_EQ(b.size(), QSize(64, 64));
    EXPECT_EQ(b.GetKnopfID(), 7);
    EXPECT_EQ(b.GetTyp(), psLinksLog);
    // Comparing the bytes covers the fields that are not compared one by one above, such as the
    // scale divisions and the detent.
    EXPECT_EQ(StBytes(b), StBytes(a));

    // Version 2 ends after the default: 40 x 40, silver knob.
    const QByteArray v2 = ElRecord([&](TWriter& w) {
        w.WriteInteger(int32_t(4)); // the element record of version 2: ZPos, transparent
        w.WriteBoolean(false);
        RohInt32Schreiben(w, 0xC0C0C0);
        RohDoubleSchreiben(w, 0);
        RohDoubleSchreiben(w, 10);
        RohInt16Schreiben(w, 100);
        RohByteSchreiben(w, 0);
        RohDoubleSchreiben(w, 5);
    });
    FuzzKorpusAblegen("stellerelemente", QByteArray(1, '\0') + char(2) + v2);
    TPoti c;
    c.SetKnopfID(4);
    // Size and knob are set to other values first, to show which of them the old record replaces:
    // the size becomes 40 x 40, the knob stays.
    c.resize(80, 80);
    ASSERT_TRUE(StLesen(c, v2, 2));
    EXPECT_EQ(c.size(), QSize(40, 40));
    EXPECT_EQ(c.GetKnopfID(), 4) << "an old record keeps the knob";
    // The default 5 in a range of 0 to 10 is half of the 100 steps.
    EXPECT_EQ(c.Stellung(), 50);
    TPoti d;
    ASSERT_TRUE(StLesen(d, v2, 2));
    EXPECT_EQ(d.GetKnopfID(), 0);

    // Law, scale law, knob, divisions, a negative size: refused, naming the class.
    const auto kaputt = [&](auto aendern) {
        TPoti q;
        aendern(q);
        return ElRecord([&](TWriter& w) { q.WriteToStream(w); });
    };
    struct Fall {
        const char* was;
        std::function<void(TPoti&)> f;
    };
    const Fall faelle[] = {
        {"law 3", [](TPoti& q) { q.fPotiTyp = TPotiTyp(3); }},
        {"scale 4", [](TPoti& q) { q.SkalenTyp = steller::TSkalenTyp(4); }},
        {"knob 10", [](TPoti& q) { q.KnopfID = 10; }},
        {"divisions", [](TPoti& q) { q.fSkalenteile = 5000; }},
    };
    for (const Fall& f : faelle) {
        TPoti z;
        try {
            StLesen(z, kaputt(f.f));
            // Reached only if reading did not throw, in which case the damage went unnoticed.
            ADD_FAILURE() << f.was;
        } catch (const EReadError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("TPoti"))) << f.was;
        }
    }
    // A negative width: patch the typed Integer that holds it.
    TPoti n;
    n.resize(50, 50);
    QByteArray neg = ElRecord([&](TWriter& w) { n.WriteToStream(w); });
    // A small Integer takes two bytes, a type and the number, and -50 needs as many as 50, so the
    // patch keeps the length of the record. Searching for width and height side by side from the
    // end finds the size and not a single 50 elsewhere; only the first of the two is replaced.
    const QByteArray breite = ElRecord([](TWriter& w) { w.WriteInteger(int32_t(50)); }).left(2);
    const QByteArray negativ = ElRecord([](TWriter& w) { w.WriteInteger(int32_t(-50)); }).left(2);
    const int pos = int(neg.lastIndexOf(breite + breite));
    ASSERT_GT(pos, 0);
    neg.replace(pos, 2, negativ);
    TPoti m;
    EXPECT_THROW(StLesen(m, neg), EReadError);
}

TEST(Poti, SettingsKeepTheValue)
{
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("a.set"));
    TPoti e;
    e.Bezeichner = QStringLiteral("PT1");
    e.SetStellung(120);
    {
        platform::IniFile f(datei);
        e.SaveSetting(f, QStringLiteral("MainModul"));
    }
    TPoti g;
    g.Bezeichner = QStringLiteral("PT1");
    platform::IniFile f(datei);
    EXPECT_TRUE(g.LoadSetting(f, QStringLiteral("MainModul"), true));
    EXPECT_FALSE(g.LoadSetting(f, QStringLiteral("Anders"), true));
    g.LoadSetting(f, QStringLiteral("MainModul"), false);
    EXPECT_EQ(g.Stellung(), 120);
}

TEST(Poti, TenKnobPicturesDrawnOnceAtTheirSizes)
{
    QSet<qint64> schluessel;
    for (int i = 0; i < 10; ++i) {
        const QImage& b = PotiKnopfBild(i);
        const int g = (i == 0 || i >= 6) ? 155 : 100;
        EXPECT_EQ(b.size(), QSize(g, g)) << i;
        EXPECT_EQ(qAlpha(b.pixel(0, 0)), 0) << "outside the round knob";
        EXPECT_EQ(qAlpha(b.pixel(g / 2, g / 2)), 255);
        // An equal cacheKey means the same image data, so a second call must return the stored
        // picture. The ten different keys below show that no two knobs share one.
        EXPECT_EQ(PotiKnopfBild(i).cacheKey(), b.cacheKey()) << "drawn once";
        schluessel.insert(b.cacheKey());
    }
    EXPECT_EQ(schluessel.size(), 10);
    EXPECT_TRUE(PotiKnopfBild(10).isNull());
}

// Records the regions the element repaints.
class PotiMaler : public QObject {
public:
    QRegion Bereich;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            Bereich += static_cast<QPaintEvent*>(e)->region();
        // Returning false lets the paint event go on to the element, so watching does not change
        // what is drawn.
        return false;
    }
};

TEST(Poti, AStepRepaintsOnlyTheDot)
{
    QWidget tafel;
    tafel.resize(200, 200);
    auto* e = new TPoti(&tafel);
    e->setGeometry(10, 10, 96, 96);
    tafel.show();
    // The first full paint has to be over before the filter is installed, or it would be counted
    // as part of the step.
    QApplication::processEvents();
    PotiMaler maler;
    e->installEventFilter(&maler);
    e->SetStellung(e->Stellung() + 1);
    QApplication::processEvents();
    ASSERT_FALSE(maler.Bereich.isEmpty());
    // A step clears the old dot and draws the new one. Each lies in a square of side 2 * r + 1,
    // and the limit allows two of them side by side plus 2 pixels.
    const int r = e->PunktRadius() + 2;
    EXPECT_LE(maler.Bereich.boundingRect().width(), 2 * (2 * r + 1) + 2) << "only the dot's squares";
    EXPECT_LE(maler.Bereich.boundingRect().height(), 2 * (2 * r + 1) + 2);
    EXPECT_TRUE(maler.Bereich.boundingRect().contains(e->PunktPos()));
}

TEST(Poti, DialogTakesItsRowsAndIgnoresTheNextPress)
{
    ElSprache sprache(1);
    SkriptDialog dlg;
    TPoti e;
    e.FUserEdit = true;
    dlg.Skript(
        [](TPropSheet& s) {
            SkriptDialog::Zeile<TRangeProp>(s, QStringLiteral("Range"))->SetVonText(QStringLiteral("10"));
            SkriptDialog::Zeile<TRangeProp>(s, QStringLiteral("Range"))->SetBisText(QStringLiteral("20"));
            SkriptDialog::Zeile<TEditProp>(s, QStringLiteral("Default"))->SetText(QStringLiteral("15"));
            SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Button"))->SetItemIndex(3);
        },
        true);
    e.ShowDlg();
    for (const QString& n : dlg.namen)
        EXPECT_FALSE(n.contains(QStringLiteral("???"))) << n.toStdString();
    EXPECT_EQ(dlg.helpContext, 18150);
    EXPECT_EQ(e.getLendwert(), 10.0);
    EXPECT_EQ(e.getRendwert(), 20.0);
    EXPECT_EQ(e.GetKnopfID(), 3);
    // Taking over the dialog also moves the knob to the new default, 15 in the range 10 to 20.
    EXPECT_DOUBLE_EQ(e.GetWert(), 15.0);
    EXPECT_TRUE(e.DlgFlag);
    StMaus(&e, QEvent::MouseButtonPress, {24, 24});
    EXPECT_FALSE(e.aktiv) << "the press after the dialog is ignored";
    // The ignored press clears the flag, so it swallows just one press.
    EXPECT_FALSE(e.DlgFlag);
    StMaus(&e, QEvent::MouseButtonRelease, {24, 24});
}

} // namespace

namespace {

// Only an X11 session lets a program move the pointer: there the drag puts it back.
TEST(Poti, PointerComesBackAfterADragOnX11)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X11 session (xvfb-run with QT_QPA_PLATFORM=xcb)";
    TPoti e;
    e.resize(96, 96);
    e.show();
    QApplication::processEvents();
    const QPoint start = e.mapToGlobal(QPoint(48, 48));
    QCursor::setPos(start);
    QApplication::processEvents();
    StMaus(&e, QEvent::MouseButtonPress, {48, 48});
    // The press stores where the pointer was; the release has to bring it back there, although it
    // was moved by (30, -20) in between.
    EXPECT_EQ(e.AltCursorPos, QCursor::pos());
    QCursor::setPos(start + QPoint(30, -20));
    QApplication::processEvents();
    StMaus(&e, QEvent::MouseButtonRelease, {78, 28});
    QApplication::processEvents();
    EXPECT_EQ(QCursor::pos(), e.AltCursorPos);
}

} // namespace

namespace {

// The cached frame and knob follow every change of the look, not only of the size.
TEST(Poti, CachedPictureFollowsColoursScaleAndKnob)
{
    TPoti e;
    e.resize(64, 64);
    e.HintergrundWieFrontplatte = false;
    e.SetHintergrundfarbe(qRgb(10, 20, 30));
    // A point just inside the border in the corner shows the background and not the round knob.
    const QPoint ecke(e.Rand() + 1, e.Rand() + 1);
    EXPECT_EQ(ElBild(e, qRgb(0, 0, 0)).pixel(ecke), qRgb(10, 20, 30));
    e.SetHintergrundfarbe(qRgb(200, 0, 0));
    EXPECT_EQ(ElBild(e, qRgb(0, 0, 0)).pixel(ecke), qRgb(200, 0, 0));
    const QImage mitSkale = ElBild(e, qRgb(0, 0, 0));
    // The field is changed without a setter, so painting itself has to notice that the stored
    // picture no longer fits.
    e.SkalenTyp = steller::stKeine;
    EXPECT_NE(ElBild(e, qRgb(0, 0, 0)), mitSkale);
    const QImage silber = ElBild(e, qRgb(0, 0, 0));
    e.SetKnopfID(4);
    EXPECT_NE(ElBild(e, qRgb(0, 0, 0)).pixel(32, 32), silber.pixel(32, 32));
}

} // namespace
