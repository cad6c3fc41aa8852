/*
 * Drives the board view with synthetic mouse and wheel events and checks the result in the board
 * model, in the view's zoom and offset, and in grabbed pixels. The base fixture holds a board, a
 * scroll box and the view inside it; helpers turn board points into pixels and send press, move
 * and release. The board reports back through callbacks that the tests hook and record. At zoom 5
 * a board unit is about 0.315 pixels, and many expected positions follow from that scale and the
 * 20-unit grid. A derived fixture adds wire drawing and picture comparison.
 */
#include "core/ui/platinenansicht.h"
#include "tests/core/platinenobjekte_testhelper.h"

#include "core/dienste.h"
#include "core/grundbt.h"
#include "base/publics.h"
#include "hardware/ui/scrollboxex.h"
#include "core/segment.h"
#include "core/ui/selector.h"
#include "core/ui/templine.h"
#include "tests/hardware/ui/prop_testsupport.h"

#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// 2 inputs and 1 output: box Pos .. Pos + (100, 120), output end at Pos + (140, 60).
class PaTestBaustein : public TGrundBT {
public:
    PaTestBaustein()
    {
        SetEingangsAnz(2);
        SetAusgangsAnz(1);
        Praefix = QStringLiteral("T");
        HasteDialog = true;
    }
    int32_t ShowDlg() override
    {
        // Counts the call instead of opening a window, so the double-click test can demand exactly
        // one opening and nothing blocks the run.
        ++Dialoge;
        return 2;
    }
    QString HintText() const override { return QStringLiteral("Baustein %1").arg(PRIndex()); }
    int Dialoge = 0;
};

// Each test starts with an empty board shown at StartZoom and offset (0, 0).
class PlatinenAnsichtTest : public ::testing::Test {
protected:
    // The application must exist before the first widget. Pending events are handled after show()
    // so that the viewport has its real size before klient() is read.
    void SetUp() override
    {
        PropTestEnsureApp();
        BauteilHinweise = false;
        box = std::make_unique<TScrollBoxEx>();
        box->resize(820, 620);
        ansicht = new TPlatinenAnsicht(pl);
        box->setWidget(ansicht);
        box->show();
        QCoreApplication::processEvents();
        ansicht->SetZoom(StartZoom);
        ansicht->SetOoffset(QPoint(0, 0));
    }
    // Resetting the box destroys the view too, since setWidget() gave it ownership. The callbacks
    // are emptied because the tests hook lambdas that refer to locals of a test body that has
    // already returned. Dienste() and BauteilHinweise are shared and would carry over into later
    // tests.
    void TearDown() override
    {
        box.reset();
        Dienste() = TDienste{};
        pl.OnChanged = nullptr;
        pl.OnPopupRequest = nullptr;
        pl.OnModeChange = nullptr;
        pl.OnAktTools = nullptr;
        pl.OnHinweisText = nullptr;
        BauteilHinweise = false;
    }

    PaTestBaustein* neu(QPoint pos)
    {
        auto* b = new PaTestBaustein;
        b->verschieben(pos - b->Pos);
        pl.BauteilAufnehmen(b);
        return b;
    }
    // Where a board point lies on the control.
    QPoint px(QPoint P) const { return ansicht->BildSchirmPos(P); }
    // Size of the visible part, not of the sheet. Mouse events and px() count from the corner of
    // the view, PlatinenPos() and PixelPos() from the corner of the visible part. Client is view
    // plus Ooffset: at offset (-3000, -3000) the view point (3400, 3300) is client (400, 300).
    QSize klient() const { return box->viewport()->size(); }

    // Mouse events go straight to the view, as the window system would deliver them.
    void maus(QEvent::Type art, QPoint pos, Qt::MouseButton taste, Qt::MouseButtons tasten,
              Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QMouseEvent e(art, pos, ansicht->mapToGlobal(pos), taste, tasten, keys);
        QApplication::sendEvent(ansicht, &e);
    }
    void druecke(QPoint pos, Qt::KeyboardModifiers keys = Qt::NoModifier, Qt::MouseButton taste = Qt::LeftButton)
    {
        maus(QEvent::MouseButtonPress, pos, taste, taste, keys);
    }
    void loese(QPoint pos, Qt::KeyboardModifiers keys = Qt::NoModifier, Qt::MouseButton taste = Qt::LeftButton)
    {
        maus(QEvent::MouseButtonRelease, pos, taste, Qt::NoButton, keys);
    }
    void bewege(QPoint pos, Qt::MouseButtons tasten = Qt::NoButton, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        maus(QEvent::MouseMove, pos, Qt::NoButton, tasten, keys);
    }
    // The distance goes in as the angle delta, without a pixel delta. One notch of a usual wheel
    // is 120; positive values zoom in, negative ones out.
    void rad(QPoint pos, int delta)
    {
        QWheelEvent e(pos, ansicht->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(ansicht, &e);
    }
    void klick(QPoint pos, Qt::KeyboardModifiers keys = Qt::NoModifier, Qt::MouseButton taste = Qt::LeftButton)
    {
        druecke(pos, keys, taste);
        loese(pos, keys, taste);
    }
    // The selected objects, and all objects, leaving out wire and pin segments.
    std::vector<TBauteil*> markierte() const { return PlatinenObjekte(pl, true); }
    std::vector<TBauteil*> objekte() const { return PlatinenObjekte(pl); }

    TPlatine pl; // outlives the view
    std::unique_ptr<TScrollBoxEx> box;
    // Owned by box after setWidget(), so it must not be deleted here and dangles once the box is
    // reset.
    TPlatinenAnsicht* ansicht = nullptr;
};

TEST_F(PlatinenAnsichtTest, ClickSelectsTheTopmostAndShiftToggles)
{
    PaTestBaustein* b[3];
    // The boxes overlap, covering x 300..400, 320..420 and 340..440. A click at x 400 meets all
    // three, and the one added last wins.
    for (int i = 0; i < 3; ++i)
        b[i] = neu(QPoint(300 + 20 * i, 300));
    int tools = 0;
    pl.OnAktTools = [&](TPlatine*) { ++tools; };

    klick(px(QPoint(400, 360)));
    EXPECT_EQ(markierte(), std::vector<TBauteil*>{b[2]});
    EXPECT_EQ(tools, 1);
    EXPECT_FALSE(pl.ZiehenFlag);

    // The point lies left of b[0]'s box, which begins at 300, but inside its outer rectangle,
    // which begins at 232; those of the others begin at 252 and 272. The result comes in board
    // order, not in the order of the clicks.
    klick(px(QPoint(240, 360)), Qt::ShiftModifier); // only b[0] lies there
    EXPECT_EQ(markierte(), (std::vector<TBauteil*>{b[0], b[2]}));
    klick(px(QPoint(240, 360)), Qt::ShiftModifier);
    EXPECT_EQ(markierte(), std::vector<TBauteil*>{b[2]});

    klick(px(QPoint(3000, 1500))); // empty place: everything deselected
    EXPECT_TRUE(markierte().empty());
}

TEST_F(PlatinenAnsichtTest, RubberRectangleSelectsEveryObjectItMeets)
{
    auto* a = neu(QPoint(300, 300));  // MaxRect 232 .. 468 x 292 .. 428
    auto* b = neu(QPoint(1000, 300)); // MaxRect 932 .. 1168
    auto* c = neu(QPoint(2000, 1000));
    const QPoint start = px(QPoint(450, 100));
    const QPoint ende = px(QPoint(950, 350));
    // The press has to miss the components, or a move would begin instead of the frame; y 100 is
    // clear of a, whose outer rectangle starts at 292. The finished frame spans x 450..950 and
    // reaches 18 units into a and 18 into b, so partial overlap is enough.
    druecke(start, Qt::NoModifier, Qt::LeftButton);
    ASSERT_NE(ansicht->Selektor(), nullptr);
    bewege(ende, Qt::LeftButton);
    EXPECT_EQ(ansicht->Selektor()->DrawRect, (TRect{start.x(), start.y(), ende.x(), ende.y()}));
    // The frame shows while dragged: the top edge differs from the background there.
    const QImage bild = ansicht->grab(QRect(start.x(), start.y() - 1, 40, 1)).toImage();
    int anders = 0;
    for (int x = 0; x < bild.width(); ++x)
        anders += bild.pixelColor(x, 0) != QColor(255, 255, 246);
    EXPECT_GT(anders, 0);
    loese(ende, Qt::NoModifier, Qt::LeftButton);
    EXPECT_EQ(ansicht->Selektor(), nullptr);
    EXPECT_EQ(markierte(), (std::vector<TBauteil*>{a, b}));
    EXPECT_FALSE(c->istMarkiert());
}

TEST_F(PlatinenAnsichtTest, ShiftDrawsASquareCtrlDrawsFromTheCentre)
{
    const QPoint s(400, 300);
    druecke(s, Qt::NoModifier, Qt::LeftButton);
    // Both moves go to the same point, 30 left of and 10 below the start. Shift uses the longer
    // side for both axes and keeps the directions: x 370..400, y 300..330. Ctrl takes the start as
    // the centre and mirrors the distances: 370..430 by 290..310. The second result doesn't build
    // on the first.
    bewege(s + QPoint(-30, 10), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(ansicht->Selektor()->DrawRect, (TRect{370, 300, 400, 330}));
    bewege(s + QPoint(-30, 10), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(ansicht->Selektor()->DrawRect, (TRect{370, 290, 430, 310}));
    loese(s, Qt::NoModifier, Qt::LeftButton);
}

TEST_F(PlatinenAnsichtTest, DragMovesTheSelectionOnTheGrid)
{
    auto* a = neu(QPoint(300, 300));
    auto* b = neu(QPoint(1000, 300));
    pl.BtMarkieren(b, true);
    const QPoint start = px(QPoint(400, 360));
    druecke(start, Qt::ShiftModifier, Qt::LeftButton); // a joins the selection
    EXPECT_TRUE(pl.ZiehenFlag);
    EXPECT_TRUE(ansicht->WillsteAutoScroll);
    bewege(start + QPoint(30, -13), Qt::LeftButton);
    loese(start + QPoint(30, -13), Qt::NoModifier, Qt::LeftButton);
    // The distance is rounded to multiples of 20, so 95 becomes 100 and -41 becomes -40. b has to
    // move by the same amount, or the selection would lose its shape.
    const QPoint d = a->Pos - QPoint(300, 300);
    EXPECT_EQ(d.x() % 20, 0);
    EXPECT_EQ(d.y() % 20, 0);
    EXPECT_EQ(d, QPoint(100, -40)); // 30 pixels are 95 units, 13 are 41
    EXPECT_EQ(b->Pos, QPoint(1000, 300) + d);
    EXPECT_FALSE(pl.ZiehenFlag);
    EXPECT_FALSE(ansicht->WillsteAutoScroll);
}

TEST_F(PlatinenAnsichtTest, PasteDragEndedWithTheRightButtonDeletesWhatWasDragged)
{
    // Left unselected, to show that the cancelled paste removes the dragged objects and spares the
    // rest.
    auto* bleibt = neu(QPoint(2000, 1000));
    auto* a = neu(QPoint(300, 300));
    pl.BtMarkieren(a, true);
    ansicht->EinfuegenBeginnen();
    QCoreApplication::processEvents(); // the pointer put into the middle may move the block there
    EXPECT_EQ(pl.EditMode, emPaste);
    const QPoint vorher = a->Pos;
    const QPoint hier = px(QPoint(1200, 800));
    bewege(hier);
    EXPECT_NE(a->Pos, vorher);
    EXPECT_EQ(a->Pos.x() % 20, 0);
    druecke(hier, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(objekte(), std::vector<TBauteil*>{bleibt});
    EXPECT_EQ(pl.EditMode, emStandard);
    EXPECT_FALSE(ansicht->WillsteAutoScroll);
    loese(hier, Qt::NoModifier, Qt::RightButton);
}

TEST_F(PlatinenAnsichtTest, PinEndStartsAWireInversionSpotTogglesThePin)
{
    ansicht->SetZoom(20);
    ansicht->SetOoffset(QPoint(0, 0));
    neu(QPoint(300, 300));              // its output ends at (440, 360)
    auto* b = neu(QPoint(445, 320));    // its box edge at x 445 meets its input at y 360
    std::vector<TEditMode> modi;
    pl.OnModeChange = [&](TPlatine* s) { modi.push_back(s->EditMode); };

    // Pin end and inversion spot are 5 units apart, at x 440 and 445. 452 is 7 units from the box
    // edge and 12 from the pin end, so the pin is inverted. At 440 both are near and the pin end
    // has to win. Zoom 20 spreads the 5 units over about 6 pixels.
    klick(px(QPoint(452, 360)));
    EXPECT_TRUE(b->E_Pin[0]->Invertiert);
    EXPECT_EQ(pl.EditMode, emStandard);

    klick(px(QPoint(440, 360)));
    EXPECT_EQ(pl.EditMode, emLine);
    EXPECT_EQ(modi, std::vector<TEditMode>{emLine});
    EXPECT_TRUE(pl.LeitungLaeuft());
    EXPECT_EQ(pl.TempVonPunkt, QPoint(440, 360));
    EXPECT_TRUE(b->E_Pin[0]->Invertiert); // untouched by the wire start
    EXPECT_TRUE(markierte().empty());

    // Right click drops the wire, a second one leaves wire mode.
    klick(px(QPoint(600, 400)), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(pl.EditMode, emLine);
    klick(px(QPoint(600, 400)), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(pl.EditMode, emStandard);
    EXPECT_EQ(modi, (std::vector<TEditMode>{emLine, emStandard}));
}

TEST_F(PlatinenAnsichtTest, CursorFollowsPinEndsAndInversionSpots)
{
    ansicht->SetZoom(20);
    neu(QPoint(300, 300));
    std::vector<int32_t> nummern;
    ansicht->CursorFuerNummer = [&](int32_t n) {
        nummern.push_back(n);
        return QCursor(Qt::ArrowCursor);
    };
    // The first input leaves the box at (300, 340) and ends 40 units further left. The moves visit
    // that pin end, the inversion spot at the box edge and a place above the component, which ask
    // for cursors 14, 16 and 0.
    bewege(px(QPoint(260, 340)));
    bewege(px(QPoint(300, 340)));
    bewege(px(QPoint(350, 200)));
    EXPECT_EQ(nummern, (std::vector<int32_t>{14, 16, 0}));
}

TEST_F(PlatinenAnsichtTest, WheelZoomsByTenthsWithinLimitsAroundTheMouse)
{
    ansicht->SetOoffset(QPoint(-3000, -3000));
    ASSERT_EQ(ansicht->Ooffset, QPoint(-3000, -3000));
    int geaendert = 0;
    pl.OnChanged = [&](TPlatine*) { ++geaendert; };
    const QPoint maus(3400, 3300); // client (400, 300)
    const double s = EinheitInPixel(StartZoom);
    // Board point under the mouse before zooming, roughly (10800, 10480). Afterwards it is
    // expected in the middle of the visible part, not under the mouse. The allowed 4 units are
    // less than 2 pixels at zoom 5.5.
    const QPoint unterMaus(std::lround(maus.x() / s), std::lround(maus.y() / s));

    rad(maus, 120);
    EXPECT_DOUBLE_EQ(ansicht->Zoom(), StartZoom * 1.1);
    EXPECT_EQ(ansicht->width(), ControlAusdehnung(PlatinenGroesse, ansicht->Zoom()));
    EXPECT_GE(geaendert, 1);
    const QPoint mitte = ansicht->PlatinenPos(QPoint(klient().width() / 2, klient().height() / 2));
    EXPECT_LE(std::abs(mitte.x() - unterMaus.x()), 4);
    EXPECT_LE(std::abs(mitte.y() - unterMaus.y()), 4);

    // Ooffset can change with each step, so the middle of the visible part is converted to view
    // coordinates anew in each pass. Both loops run past the limits: the sheet is about 40 times
    // wider at the highest zoom than at the lowest, while 1.1 to the power of 60 is about 300.
    for (int i = 0; i < 40; ++i)
        rad(QPoint(klient().width() / 2, klient().height() / 2) - ansicht->Ooffset, 120);
    EXPECT_EQ(ansicht->Zoom(), MaxZoom);
    for (int i = 0; i < 60; ++i)
        rad(QPoint(10, 10), -120);
    EXPECT_EQ(ansicht->Zoom(), MinZoom);
    EXPECT_EQ(ansicht->width(), 629);
}

TEST_F(PlatinenAnsichtTest, ToolZoomAndSetZoomStayWithinLimits)
{
    ansicht->ZoomToolPlus(QPoint(10000, 10000));
    EXPECT_DOUBLE_EQ(ansicht->Zoom(), StartZoom * 1.4);
    // Eleven steps of 1.4 from StartZoom would multiply it by about 40, and twenty steps back
    // divide by more than 800, so both loops reach a limit and must rest there exactly.
    for (int i = 0; i < 10; ++i)
        ansicht->ZoomToolPlus(QPoint(10000, 10000));
    EXPECT_EQ(ansicht->Zoom(), MaxZoom);
    EXPECT_EQ(ansicht->width(), 25196);
    for (int i = 0; i < 20; ++i)
        ansicht->ZoomToolMinus(QPoint(10000, 10000));
    EXPECT_EQ(ansicht->Zoom(), MinZoom);
    ansicht->SetZoom(100);
    EXPECT_EQ(ansicht->Zoom(), MaxZoom);
    ansicht->SetZoom(0.01);
    EXPECT_EQ(ansicht->Zoom(), MinZoom);
    ansicht->SetZoom(1.1);
    EXPECT_EQ(ansicht->width(), 1417);
    EXPECT_EQ(ansicht->height(), 1417);
}

TEST_F(PlatinenAnsichtTest, ZoomRectangleFitsTheClientArea)
{
    pl.EditMode = emZoom;
    ansicht->SetOoffset(QPoint(-2000, -2000));
    // The frame is half as wide and half as high as the visible part, so fitting it doubles the
    // zoom.
    const QPoint a(2100, 2100), b(2100 + klient().width() / 2, 2100 + klient().height() / 2);
    // Adding Ooffset turns the view point into the client point that PlatinenPos() expects. It
    // must be read before the drag, which changes the zoom.
    const QPoint mitteBoard = ansicht->PlatinenPos((a + b) / 2 + ansicht->Ooffset);
    druecke(a, Qt::NoModifier, Qt::LeftButton);
    bewege(b, Qt::LeftButton);
    loese(b, Qt::NoModifier, Qt::LeftButton);
    EXPECT_NEAR(ansicht->Zoom(), 2 * StartZoom, 0.1);
    EXPECT_EQ(ansicht->Selektor(), nullptr);
    const QPoint mitte = ansicht->PlatinenPos(QPoint(klient().width() / 2, klient().height() / 2));
    EXPECT_LE((mitte - mitteBoard).manhattanLength(), 10);

    // A plain click zooms in by 1.4, a right click out by 1.4.
    const double z = ansicht->Zoom();
    klick(QPoint(10, 10) - ansicht->Ooffset);
    EXPECT_DOUBLE_EQ(ansicht->Zoom(), z * 1.4);
    klick(QPoint(10, 10) - ansicht->Ooffset, Qt::NoModifier, Qt::RightButton);
    EXPECT_NEAR(ansicht->Zoom(), z, 1e-9);
}

TEST_F(PlatinenAnsichtTest, ZoomAllShowsTheWholeSheetZoomObjectsFitsThem)
{
    neu(QPoint(5000, 5000));
    neu(QPoint(6000, 5500));
    ansicht->ZoomObjects(false);
    const TRect r = pl.MaxRect(false);
    const double s = EinheitInPixel(ansicht->Zoom());
    // The axis that limits the fit fills the visible part less 30 pixels, so the smaller ratio is
    // 1 and the other may be larger.
    EXPECT_NEAR(std::min((klient().width() - 30) / (r.Width() * s), (klient().height() - 30) / (r.Height() * s)), 1.0,
                0.01);
    const QSize k = klient(); // before the scroll bars come or go
    ansicht->ZoomAll();
    EXPECT_DOUBLE_EQ(ansicht->Zoom(), ZoomBegrenzen(std::min(15.0 * k.width() / 20000, 15.0 * k.height() / 20000)));
    EXPECT_EQ(ansicht->Ooffset, QPoint(0, 0));
}

TEST_F(PlatinenAnsichtTest, BackgroundAndGridWhileEditingAndRunning)
{
    const auto farbe = [&](QPoint p) { return ansicht->grab(QRect(p, QSize(1, 1))).toImage().pixelColor(0, 0); };
    EXPECT_EQ(farbe(QPoint(50, 50)), QColor(255, 255, 246));
    pl.WillsteRaster = true;
    ansicht->update();
    // Zoom 5: grid every 40 units, 12.6 pixels; the 4th line lies at 37.8.
    const QImage zeile = ansicht->grab(QRect(0, 6, 60, 1)).toImage();
    // Row 6 lies between the horizontal grid lines at 0 and 12.6, so the grey pixels in it belong
    // to vertical lines. These fall at 0, 12.6, 25.2, 37.8 and 50.4, five within 60 pixels. Whole
    // pixel columns make the gaps uneven, hence the tolerance.
    std::vector<int> spalten;
    for (int x = 0; x < zeile.width(); ++x)
        if (zeile.pixelColor(x, 0) == QColor(230, 230, 230))
            spalten.push_back(x);
    ASSERT_EQ(spalten.size(), 5u);
    for (size_t i = 1; i < spalten.size(); ++i)
        EXPECT_NEAR(spalten[i] - spalten[i - 1], 12.6, 1.0);
    pl.SimFlag = true;
    EXPECT_EQ(farbe(QPoint(50, 50)), QColor(234, 236, 239));
    EXPECT_EQ(farbe(QPoint(spalten[1], 6)), QColor(234, 236, 239)); // no grid while running
}

TEST_F(PlatinenAnsichtTest, AutoScrollNearTheEdgeMovesTheOffset)
{
    neu(QPoint(300, 300));
    int geaendert = 0;
    pl.OnChanged = [&](TPlatine*) { ++geaendert; };
    const QPoint start = px(QPoint(400, 360));
    druecke(start, Qt::NoModifier, Qt::LeftButton);
    // The offset is still (0, 0), so view and client coordinates agree and the point is 5 pixels
    // from the right edge. The tick is called by hand, so one call means one step and no timer has
    // to be awaited.
    bewege(QPoint(klient().width() - 5, 200), Qt::LeftButton);
    EXPECT_EQ(ansicht->AutoScrollDirection, sdRechts);
    ansicht->ScrollTimerTick();
    EXPECT_EQ(ansicht->Ooffset, QPoint(-10, 0)); // round(2 x zoom) pixels
    EXPECT_EQ(box->horizontalScrollBar()->value(), 10);
    EXPECT_EQ(geaendert, 1);
    bewege(QPoint(200, 3), Qt::LeftButton);
    EXPECT_EQ(ansicht->AutoScrollDirection, sdOben);
    bewege(QPoint(200, 200), Qt::LeftButton);
    EXPECT_EQ(ansicht->AutoScrollDirection, sdNone);
    loese(QPoint(200, 200), Qt::NoModifier, Qt::LeftButton);
    EXPECT_FALSE(ansicht->WillsteAutoScroll);
    ansicht->ScrollTimerTick();
    EXPECT_EQ(ansicht->Ooffset, QPoint(-10, 0));
}

TEST_F(PlatinenAnsichtTest, ScrollingTheBoxUpdatesTheOffset)
{
    box->horizontalScrollBar()->setValue(250);
    box->verticalScrollBar()->setValue(120);
    // The offset is the negative of the scroll bar values. The visible corner now shows board
    // point (794, 381), and board point (1000, 1000) appears at client (65, 195).
    EXPECT_EQ(ansicht->Ooffset, QPoint(-250, -120));
    const double s = EinheitInPixel(StartZoom);
    EXPECT_EQ(ansicht->PlatinenPos(QPoint(0, 0)), QPoint(std::lround(250 / s), std::lround(120 / s)));
    EXPECT_EQ(ansicht->PixelPos(QPoint(1000, 1000)), QPoint(std::lround(1000 * s) - 250, std::lround(1000 * s) - 120));
    // An offset beyond the sheet is clamped by the box.
    ansicht->SetOoffset(QPoint(100, 100));
    EXPECT_EQ(ansicht->Ooffset, QPoint(0, 0));
}

TEST_F(PlatinenAnsichtTest, RightClickAsksForThePopupDoubleClickOpensProperties)
{
    auto* a = neu(QPoint(300, 300));
    int popups = 0;
    pl.OnPopupRequest = [&](TPlatine*) { ++popups; };
    klick(px(QPoint(400, 360)), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(a->istMarkiert()); // the right click selects too

    // Qt delivers a double click as press, release, double click, release; klick() supplies the
    // first pair. The presses could also start a drag, so the flag is checked at the end.
    klick(px(QPoint(400, 360)));
    maus(QEvent::MouseButtonDblClick, px(QPoint(400, 360)), Qt::LeftButton, Qt::LeftButton);
    loese(px(QPoint(400, 360)), Qt::NoModifier, Qt::LeftButton);
    EXPECT_EQ(a->Dialoge, 1);
    EXPECT_FALSE(pl.ZiehenFlag);
}

TEST_F(PlatinenAnsichtTest, HintFollowsTheMouseWhileHintsAreOn)
{
    neu(QPoint(300, 300));
    std::vector<QString> hinweise;
    pl.OnHinweisText = [&](const QString& t) { hinweise.push_back(t); };
    bewege(px(QPoint(400, 360)));
    BauteilHinweise = true;
    bewege(px(QPoint(400, 360)));
    bewege(px(QPoint(3000, 1500)));
    EXPECT_EQ(hinweise, (std::vector<QString>{QString(), QStringLiteral("Baustein 1"), QString()}));
}

// --- wire mode ---

class PaWire : public PlatinenAnsichtTest {
protected:
    // Wires as pairs of start and end, in board order. Segments that belong to pins are in the
    // same list and have to be skipped, or components would add entries.
    std::vector<std::pair<QPoint, QPoint>> draehte() const
    {
        std::vector<std::pair<QPoint, QPoint>> r;
        for (TBauteil* b : pl.BauteilListe)
            if (auto* s = dynamic_cast<TSegment*>(b); s && !s->IstPinSegment())
                r.emplace_back(s->Start, s->Stop);
        return r;
    }
    QImage bild() const { return ansicht->grab(QRect(QPoint(0, 0), klient())).toImage(); }
};

TEST_F(PaWire, PolylineDrawnWithTheMouse)
{
    // Set before OnModeChange is hooked, so the list has to stay empty until wire mode is left.
    pl.EditMode = emLine;
    std::vector<TEditMode> modi;
    pl.OnModeChange = [&](TPlatine* s) { modi.push_back(s->EditMode); };

    bewege(px(QPoint(1008, 993)));
    ASSERT_NE(ansicht->FadenKreuz(), nullptr);
    EXPECT_TRUE(ansicht->FadenKreuz()->isVisible);
    EXPECT_EQ(ansicht->FadenKreuz()->AltPos, QPoint(1000, 1000)) << "on the nearest grid point";
    EXPECT_EQ(ansicht->TempLine(), nullptr);

    klick(px(QPoint(1000, 1000)));
    ASSERT_NE(ansicht->TempLine(), nullptr);
    // The leg is mostly vertical, so x is pulled back to 1000, and 1185 goes to the grid line at
    // 1180. The next leg is horizontal and keeps y 1180, although the mouse is at 1190.
    bewege(px(QPoint(1003, 1185)));
    EXPECT_TRUE(ansicht->TempLine()->isVisible);
    EXPECT_EQ(ansicht->TempLine()->fvon, QPoint(1000, 1000));
    EXPECT_EQ(ansicht->TempLine()->fnach, QPoint(1000, 1180)) << "straightened and on the grid";
    klick(px(QPoint(1003, 1185)));
    bewege(px(QPoint(1300, 1190)));
    klick(px(QPoint(1300, 1190)));
    EXPECT_EQ(ansicht->TempLine()->fvon, QPoint(1300, 1180)) << "the polyline goes on";

    // Ends the polyline but not wire mode. The two clicked legs stay as wires, and nothing is
    // added for the one still following the mouse.
    klick(px(QPoint(1300, 1190)), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(ansicht->TempLine(), nullptr);
    EXPECT_FALSE(ansicht->FadenKreuz()->isVisible);
    EXPECT_EQ(pl.EditMode, emLine);
    EXPECT_EQ(draehte(), (std::vector<std::pair<QPoint, QPoint>>{{QPoint(1000, 1000), QPoint(1000, 1180)},
                                                                  {QPoint(1000, 1180), QPoint(1300, 1180)}}));
    EXPECT_TRUE(modi.empty());

    klick(px(QPoint(1300, 1190)), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(pl.EditMode, emStandard);
    EXPECT_EQ(modi, std::vector<TEditMode>{emStandard});
}

TEST_F(PaWire, WireFromAPinEndMarksBothPins)
{
    ansicht->SetZoom(10);
    ansicht->SetOoffset(QPoint(0, 0));
    auto* a = neu(QPoint(300, 300));   // output ends at (440, 360)
    auto* b = neu(QPoint(800, 300));   // first input ends at (760, 340)
    klick(px(QPoint(440, 360)));
    EXPECT_EQ(pl.EditMode, emLine);
    // The path runs (440, 360), (600, 360), (600, 340), (760, 340) and makes the three wires
    // counted below. The mouse is a few units off at each corner, and the legs have to be
    // straightened for the last one to meet the input.
    bewege(px(QPoint(600, 362)));
    klick(px(QPoint(600, 362)));
    bewege(px(QPoint(603, 340)));
    klick(px(QPoint(603, 340)));
    bewege(px(QPoint(760, 341)));
    klick(px(QPoint(760, 341)));
    klick(px(QPoint(760, 341)), Qt::NoModifier, Qt::RightButton);
    EXPECT_TRUE(a->A_Pin[0]->Belegt);
    EXPECT_TRUE(b->E_Pin[0]->Belegt);
    EXPECT_FALSE(b->E_Pin[1]->Belegt);
    EXPECT_EQ(draehte().size(), 3u);
}

TEST_F(PaWire, CrosshairAndRubberLineLeaveThePictureAsItWas)
{
    neu(QPoint(300, 300));
    pl.EditMode = emLine;
    QCoreApplication::processEvents();
    // Taken in wire mode before the mouse has moved, as the reference for the rest of the test.
    const QImage vorher = bild();

    bewege(px(QPoint(1000, 1000)));
    const QImage mitKreuz = bild();
    EXPECT_NE(mitKreuz, vorher);
    // The crosshair runs across the view through the grid point.
    const QPoint k = px(QPoint(1000, 1000));
    // Close to the left and upper edges, far from the crossing at about pixel (315, 315), where a
    // small cross at the mouse wouldn't reach.
    EXPECT_NE(mitKreuz.pixelColor(5, k.y()), vorher.pixelColor(5, k.y()));
    EXPECT_NE(mitKreuz.pixelColor(k.x(), 5), vorher.pixelColor(k.x(), 5));

    klick(px(QPoint(1000, 1000)));
    bewege(px(QPoint(1600, 1000)));
    const QImage mitLinie = bild();
    const QPoint mitte = px(QPoint(1300, 1000));
    EXPECT_NE(mitLinie.pixelColor(mitte), vorher.pixelColor(mitte));

    // The wire dropped and the mode left: nothing of either stays.
    klick(px(QPoint(1600, 1000)), Qt::NoModifier, Qt::RightButton);
    klick(px(QPoint(1600, 1000)), Qt::NoModifier, Qt::RightButton);
    // Whole pictures are compared, so a single pixel left by the crosshair or the line fails the
    // test.
    EXPECT_EQ(bild(), vorher);
}

TEST_F(PaWire, WiresAreDrawnBlackWithJunctionDots)
{
    ansicht->SetZoom(20);
    ansicht->SetOoffset(QPoint(0, 0));
    pl.NeuesSegment(QPoint(100, 100), QPoint(500, 100));
    pl.NeuesSegment(QPoint(300, 300), QPoint(300, 100));
    pl.EditMode = emStandard;
    const QImage b = bild();
    const QPoint draht = px(QPoint(200, 100));
    EXPECT_EQ(b.pixelColor(draht), QColor(0, 0, 0));
    // The dot is wider than the wire: black beside the wire at the junction, not elsewhere.
    const QPoint nebenPunkt = px(QPoint(300, 100)) + QPoint(0, 5);
    const QPoint nebenDraht = draht + QPoint(0, 5);
    EXPECT_EQ(b.pixelColor(nebenPunkt), QColor(0, 0, 0));
    EXPECT_NE(b.pixelColor(nebenDraht), QColor(0, 0, 0));

    // Selected, a wire is red.
    pl.BtMarkieren(pl.SegmentListe.front(), true);
    EXPECT_EQ(bild().pixelColor(draht), QColor(255, 0, 0));

    // Far out, where components are drawn as outlines, wires are still drawn.
    ansicht->SetZoom(1);
    ansicht->SetOoffset(QPoint(0, 0));
    const QImage fern = bild();
    const QPoint w = px(QPoint(300, 200));
    // At zoom 1 a unit is about 0.06 pixels, so rounding can put the wire a column beside the
    // computed one. One coloured pixel among the three is enough.
    int farbig = 0;
    for (int dx = -1; dx <= 1; ++dx)
        farbig += fern.pixelColor(w + QPoint(dx, 0)) != pl.HintergrundFarbe();
    EXPECT_GT(farbig, 0);
}

} // namespace
