/*
 * Exercises the frame that a design surface puts around a selected element, by sending it mouse
 * events and reading back sizes, positions and pixels. The fixture puts one element on the
 * surface, selects it and hands out its frame; a drag is then a press, a move and a release in the
 * frame's own coordinates. While selected, the element is a child of the frame at (6, 6), so its
 * place on the surface can be read only after it has been deselected. Grid width, grid colour and
 * visibility are globals that the tests set before they drag or grab.
 */
#include "panel/selectionframe.h"

#include "panel_testsupport.h"

namespace {

class SizerTest : public ::testing::Test {
protected:
    SizerTest() { d.resize(400, 300); }

    // One element, selected: its frame is the only one and has its handles.
    TSizer* gewaehlt(TTestElement*& e, QRect g)
    {
        e = static_cast<TTestElement*>(d.CreateComponent(QStringLiteral("TTestElement")));
        e->SetBounds(g.x(), g.y(), g.width(), g.height());
        // Empties the selection first; a second selected element would turn the handles grey and
        // make a press on them move the selection.
        d.Deselect(-1);
        d.select(d.GetListenIndex(e));
        return d.FindSizer(e);
    }
    // Press at a, move to b, release at b: a handle drag in frame coordinates.
    static void ziehe(TSizer* s, QPoint a, QPoint b, Qt::KeyboardModifiers m = {})
    {
        // All three events carry the same modifiers, so Ctrl or Shift counts as held for the whole
        // drag.
        PanelPress(s, a, m);
        PanelMove(s, b, m);
        PanelRelease(s, b, m);
    }

    // Declared before the surface, so it is constructed first and destroyed last.
    PanelGlobals globals;
    TDesign d;
};

TEST_F(SizerTest, FrameIsTwelveLargerAndCarriesEightHandles)
{
    TTestElement* e;
    TSizer* s = gewaehlt(e, {50, 40, 40, 20});
    EXPECT_EQ(s->size(), QSize(52, 32));
    s->GetSizeRectPos();
    // Index 0 is a dummy because handles count from 1. For the 52 x 32 frame the middle handles
    // start at (52 - 5) / 2 = 23 and (32 - 5) / 2 = 13, both rounded down.
    const TRect erwartet[9] = {{},
                               {0, 0, 5, 5},
                               {0, 13, 5, 18},
                               {0, 26, 5, 31},
                               {23, 0, 28, 5},
                               {23, 26, 28, 31},
                               {46, 13, 51, 18},
                               {46, 0, 51, 5},
                               {46, 26, 51, 31}};
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(s->SizeRect[i], erwartet[i]) << i;

    struct Fall {
        QPoint p;
        int handle;
    };
    // Right and bottom edges are exclusive: handle 6 spans x 46 to 50 and y 13 to 17, so 51 and 18
    // miss it. A miss gives 0.
    const Fall faelle[] = {{{46, 13}, 6}, {{50, 17}, 6}, {{51, 17}, 0}, {{45, 13}, 0}, {{46, 18}, 0},
                           {{0, 0}, 1},   {{25, 28}, 5}, {{20, 15}, 0}};
    for (const Fall& f : faelle)
        EXPECT_EQ(s->GetSizeRect(f.p), f.handle) << f.p.x() << ',' << f.p.y();
}

TEST_F(SizerTest, FixedHeightLeavesOnlyTheSideHandles)
{
    TTestElement* e;
    TSizer* s = gewaehlt(e, {50, 40, 40, 20});
    e->HoeheFrei = false;
    // Worked out again after the height was fixed, before the handles are hit-tested and drawn.
    s->GetSizeRectPos();
    const QImage bild = s->grab().toImage();
    for (int i = 1; i <= 8; ++i) {
        const TRect& r = s->SizeRect[i];
        const QPoint mitte(r.Left + 2, r.Top + 2);
        const bool aktiv = i == 2 || i == 6;
        EXPECT_EQ(s->GetSizeRect(mitte) != 0, aktiv) << i;
        EXPECT_EQ(bild.pixel(mitte), aktiv ? qRgb(0, 0, 0) : qRgb(0x80, 0x80, 0x80)) << i;
    }
    RasterWeite = 1;
    // Handle 6 is pulled by 10 both ways, but only the width takes it. The frame is then 62 wide
    // and its bottom handle starts at x = 28, which is why the next drag presses at x = 30.
    ziehe(s, {48, 15}, {58, 25});
    EXPECT_EQ(e->size(), QSize(50, 20));
    ziehe(s, {30, 28}, {30, 40}); // the bottom handle does nothing: the frame moves instead
    EXPECT_EQ(e->size(), QSize(50, 20));
}

TEST_F(SizerTest, SizingFollowsTheGridUnlessCtrlIsHeld)
{
    RasterWeite = 8;
    struct Fall {
        Qt::KeyboardModifiers mod;
        QSize groesse;
    };
    for (const Fall& f : {Fall{{}, QSize(72, 56)}, Fall{Qt::ControlModifier, QSize(70, 50)}}) {
        TTestElement* e;
        TSizer* s = gewaehlt(e, {50, 50, 40, 40});
        const QPoint ort = s->pos();
        // The corner moves 30 right and 10 down, so 40 x 40 becomes 70 x 50 with Ctrl; at grid 8
        // it becomes 72 x 56, the next multiples of 8.
        ziehe(s, {47, 47}, {77, 57}, f.mod);
        EXPECT_EQ(e->size(), f.groesse);
        EXPECT_EQ(s->pos(), ort);
        EXPECT_EQ(s->size(), f.groesse + QSize(12, 12)); // the handles stay outside the element
        EXPECT_EQ(e->pos(), QPoint(6, 6));
        EXPECT_FALSE(s->hasteRect);
        EXPECT_EQ(s->SizeMode, 0);
        // Clears the surface, so that the second case starts without the first one's element.
        d.DeleteComponent(e);
    }
}

TEST_F(SizerTest, TopLeftHandleMovesTheFrameWithTheEdges)
{
    RasterWeite = 1;
    TTestElement* e;
    TSizer* s = gewaehlt(e, {50, 50, 40, 20});
    // The corner goes 10 left and 5 up: the size grows by that much while the opposite corner
    // stays at (90, 70).
    ziehe(s, {2, 2}, {-8, -3});
    EXPECT_EQ(e->size(), QSize(50, 25));
    d.Deselect(-1);
    EXPECT_EQ(e->pos(), QPoint(40, 45));
}

TEST_F(SizerTest, FixedRatioFollowsTheLargerMouseMovement)
{
    RasterWeite = 1;
    TTestElement* e;
    TSizer* s = gewaehlt(e, {50, 50, 40, 20});
    e->Verhaeltnis = 2;
    e->BorderWidth = 1; // c = 2
    const QPoint o = s->pos();

    PanelPress(s, {47, 27});
    PanelMove(s, {52, 47}); // dx 5, dy 20: the height leads
    // The band is in surface coordinates, hence the subtraction of the frame's position. Its
    // bottom comes to 47 here, and the width follows from the height at ratio 2: 7 + 2 * 40 = 87.
    EXPECT_EQ(s->theRect.Bottom - o.y(), 32 + 20 - 5);
    EXPECT_EQ(s->theRect.Right - o.x(), 5 + 2 + 2 * (47 - 5 - 2));
    EXPECT_EQ(s->theRect.Left - o.x(), 5);
    PanelMove(s, {78, 30}); // dx 31, dy 3: the width leads
    EXPECT_EQ(s->theRect.Right - o.x(), 52 + 31 - 5);
    EXPECT_EQ(s->theRect.Bottom - o.y(), 5 + 2 + 36); // (78 - 5 - 2) / 2 = 35.5 goes to the even 36
    PanelRelease(s, {78, 30});
    // The band runs from 5 to 78 across and from 5 to 43 down, so it is 73 x 38 and leaves an
    // element of 71 x 36.
    EXPECT_EQ(e->size(), QSize(73 - 2, 38 - 2)); // one pixel inside the band on every side
}

TEST_F(SizerTest, ShiftPutsTheDraggedEdgeOnAGridLine)
{
    TTestElement* e;
    TSizer* s = gewaehlt(e, {50, 40, 40, 20});
    // The right edge starts at 90 and is pulled 23 to 113; it settles on 112 = 7 * 16. The left
    // edge stays at 50, off the grid.
    ziehe(s, {47, 15}, {70, 17}, Qt::ShiftModifier);
    d.Deselect(-1);
    EXPECT_EQ(e->x(), 50);
    EXPECT_EQ((e->x() + e->width()) % 16, 0);
    EXPECT_EQ(e->x() + e->width(), 112);
}

TEST_F(SizerTest, AnElementThatKeepsItsSizeGetsTheFrameBack)
{
    RasterWeite = 1;
    TTestElement* e;
    TSizer* s = gewaehlt(e, {50, 40, 40, 20});
    e->FesteGroesse = QSize(40, 20);
    // The frame must not keep the dragged size when the element refuses it, or the 6 pixel margin
    // would be lost.
    ziehe(s, {47, 27}, {80, 50});
    EXPECT_EQ(e->size(), QSize(40, 20));
    EXPECT_EQ(s->size(), QSize(52, 32));
}

TEST_F(SizerTest, PressWhereAnotherElementLiesOnTopSelectsThatOne)
{
    TTestElement* a;
    TSizer* s = gewaehlt(a, {50, 50, 40, 20});
    auto* b = static_cast<TTestElement*>(d.CreateComponent(QStringLiteral("TTestElement")));
    b->SetBounds(60, 30, 40, 22); // over the top border of a's frame
    // The surface point (70, 50) lies inside both a's frame and b. The press is sent to the frame,
    // which has to pass the selection on to b.
    PanelPress(s, s->mapFromParent(QPoint(70, 50)));
    EXPECT_TRUE(d.Selected(b));
    EXPECT_FALSE(d.Selected(a));
    EXPECT_TRUE(s->Freigegeben());
    PanelMove(s, {0, 0}); // the old frame is out of the game
    PanelRelease(s, {0, 0});
    EXPECT_EQ(b->parentWidget(), d.FindSizer(b));
    EXPECT_EQ(d.FindSizer(b)->pos(), QPoint(54, 24));
}

TEST_F(SizerTest, ShiftPressDeselectsTheElement)
{
    TTestElement* e;
    TSizer* s = gewaehlt(e, {50, 50, 40, 20});
    PanelPress(s, {20, 15}, Qt::ShiftModifier);
    PanelRelease(s, {20, 15}, Qt::ShiftModifier);
    EXPECT_FALSE(d.Selected(e));
    // Deselecting hands the element back to the surface and turns its position from frame into
    // surface coordinates again.
    EXPECT_EQ(e->parentWidget(), &d);
    EXPECT_EQ(e->pos(), QPoint(50, 50));
}

TEST_F(SizerTest, DoubleClickOpensTheDialogAndItsPressIsIgnored)
{
    TTestElement* e;
    // 33 x 20 does not match the ratio 2 set below; the dialog's end keeps the height and makes
    // the width 2 * 20 = 40.
    TSizer* s = gewaehlt(e, {50, 50, 33, 20});
    e->Verhaeltnis = 2;
    QTest::mouseDClick(s, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(e->DlgAufrufe, 1);
    EXPECT_FALSE(s->DlgFlag); // spent on the press of the double-click
    EXPECT_FALSE(s->isMoving);
    PanelRelease(s, {20, 15});
    EXPECT_EQ(e->size(), QSize(40, 20)); // fitted to its ratio
    EXPECT_EQ(s->size(), QSize(52, 32));

    // Called directly, without a press of its own, so the flag is still set: it swallows the next
    // press, and the one after that moves the frame again.
    s->DblClick();
    PanelPress(s, {20, 15});
    EXPECT_FALSE(s->isMoving);
    PanelRelease(s, {20, 15});
    PanelPress(s, {20, 15});
    EXPECT_TRUE(s->isMoving);
    PanelRelease(s, {20, 15});
}

TEST_F(SizerTest, HandlesAreGreyForASelectionOfSeveralAndHiddenWhileMoving)
{
    TTestElement* a;
    TSizer* s = gewaehlt(a, {50, 50, 40, 20});
    // (48, 15) is the middle of handle 6, the one on the right side.
    EXPECT_EQ(s->grab().toImage().pixel(48, 15), qRgb(0, 0, 0));
    auto* b = d.CreateComponent(QStringLiteral("TTestElement"));
    b->SetBounds(200, 50, 40, 20);
    d.select(d.GetListenIndex(b));
    EXPECT_EQ(s->grab().toImage().pixel(48, 15), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(s->GetSizeRect({48, 15}), 6); // under the mouse, but a press moves the selection
    PanelPress(s, {48, 15});
    EXPECT_TRUE(s->isMoving);
    EXPECT_TRUE(d.FindSizer(b)->isMoving);
    EXPECT_EQ(s->grab().toImage().pixel(48, 15), s->Farbe);
    PanelRelease(s, {48, 15});
    EXPECT_FALSE(d.FindSizer(b)->isMoving);
}

TEST_F(SizerTest, FrameGridContinuesTheSurfaceGrid)
{
    RasterSichtbar = true;
    RasterFarbe = qRgb(0, 0, 0);
    TTestElement* e;
    TSizer* s = gewaehlt(e, {50, 50, 40, 60}); // frame at 44: offset -12, lines at 4, 20, ...
    EXPECT_EQ(s->GetRasterOffset(), QPoint(-12, -12));
    const QImage bild = s->grab().toImage();
    // x = 20 in the frame is 64 on the surface, a multiple of 16. Row 3 is surface row 47, between
    // two horizontal lines and above the element, so only the vertical line can colour it.
    EXPECT_EQ(bild.pixel(20, 3), qRgb(0, 0, 0));
    EXPECT_EQ(bild.pixel(21, 3), s->Farbe);
}

} // namespace
