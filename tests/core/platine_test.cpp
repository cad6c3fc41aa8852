/*
 * Tests the circuit sheet TPlatine as an editor: mapping and zoom, numbering, order, selection,
 * moving and pasting, clicks on pins, wires, properties, DDE names and painting. The fixture
 * Platine holds a main sheet and three sheets for macros, and neu and neuAuf place components
 * whose geometry is known, so positions and rectangles can be worked out by hand. Stub components
 * count dialogs, paints and server calls, while handlers on the sheet and in Dienste() record what
 * is reported and in which order. Those services are shared between tests and are reset after each
 * fixture test. Some tests go through the mouse entry points, others call the operation behind
 * them directly.
 */
#include "core/platine.h"
#include "tests/core/platinenobjekte_testhelper.h"

#include "core/dienste.h"
#include "core/bauteilhilfen.h"
#include "core/bthardware.h"
#include "core/ddeserverdienst.h"
#include "core/grundbt.h"
#include "core/leinwand.h"
#include "core/makro.h"
#include "core/textmarke.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "guiapp_testhelper.h"

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// 2 inputs and 1 output at Pos: box Pos .. Pos + (100, 120); inputs at (x - 40, y + 40) and
// (x - 40, y + 80), the output at (x + 140, y + 60); MaxRect (x - 68, y - 8) .. (x + 168, y + 128).
class PlTestBaustein : public TGrundBT {
public:
    // HasteDialog makes the component eligible for the properties command; one test clears it to
    // see the command refused.
    PlTestBaustein()
    {
        SetEingangsAnz(2);
        SetAusgangsAnz(1);
        Praefix = QStringLiteral("T");
        HasteDialog = true;
    }
    TPinAnzahl PinGrenze() const override { return {MaxPinAnzahl, MaxPinAnzahl}; } // counts as a setting
    // Wert goes after the inherited record, and ReadFromStream must take it in the same order. It
    // shows the tests whether a record was copied.
    void WriteToStream(TWriter& w) override
    {
        TGrundBT::WriteToStream(w);
        w.WriteInteger(Wert);
    }
    void ReadFromStream(TReader& r, uint8_t Version) override
    {
        TGrundBT::ReadFromStream(r, Version);
        Wert = r.ReadInteger();
    }
    // Returns a result the test can choose: 1 counts as accepted, 2 as cancelled.
    int32_t ShowDlg() override
    {
        ++Dialoge;
        return DlgErgebnis;
    }
    // The count tells a component that painted itself from one the sheet skipped or drew as an
    // outline.
    void Paint(QPainter& c) override
    {
        ++Gezeichnet;
        TGrundBT::Paint(c);
    }

    int32_t Wert = 0;
    int32_t DlgErgebnis = 1;
    int Dialoge = 0;
    int Gezeichnet = 0;
};

// Behaves the same but is a class of its own, for what goes by class: numbering and shared
// properties.
class PlAndererBaustein : public PlTestBaustein {};

// A macro whose inner circuit the main window has made.
class PlTestMakro : public TMakro {
public:
    // The circuit is set before the macro is placed, so the sheet finds it when it takes the macro
    // in.
    explicit PlTestMakro(TPlatine& innen) { Schaltung = &innen; }
};

// Makes no real servers. Aktiv holds the outcome of the last call, the two counters how often
// servers were freed and made.
class PlTestDDEServer : public TGrundBT, public TDDEServerDienst {
public:
    PlTestDDEServer()
    {
        SetEingangsAnz(1);
        Praefix = QStringLiteral("DDS");
    }
    void FreeServers() override
    {
        ++Freigegeben;
        Aktiv = false;
    }
    void CreateServers() override
    {
        ++Erzeugt;
        Aktiv = true;
    }
    int Freigegeben = 0;
    int Erzeugt = 0;
    bool Aktiv = false;
};

class PlTestHardware : public TBTHardware {
public:
    // Answers with 2; the tests look only at whether the dialog was asked for.
    int32_t ShowDlg() override
    {
        ++Dialoge;
        return 2;
    }
    int Dialoge = 0;
};

class Platine : public ::testing::Test {
protected:
    // The handlers of a test refer to its locals, which are gone when the sheet is destroyed.
    void TearDown() override
    {
        // The services outlive a single test, so a handler left here would be called later with
        // references to locals that are gone.
        Dienste() = TDienste{};
        for (TPlatine* p : {&pl, &innen1, &innen2, &tief}) {
            p->OnEntferneBauteil = nullptr;
            p->OnAktTools = nullptr;
            p->OnModeChange = nullptr;
            p->OnPopupRequest = nullptr;
            p->OnNeuZeichnenBereich = nullptr;
            p->OnNeuZeichnenAlles = nullptr;
        }
    }

    template <class T = PlTestBaustein, class... A>
    T* neu(QPoint pos, A&&... args)
    {
        return neuAuf<T>(pl, pos, std::forward<A>(args)...);
    }
    // verschieben takes a distance, hence the difference to the current Pos. Moving before the
    // component is taken in lets the sheet see it at its final place.
    template <class T = PlTestBaustein, class... A>
    static T* neuAuf(TPlatine& p, QPoint pos, A&&... args)
    {
        auto* b = new T(std::forward<A>(args)...);
        b->verschieben(pos - b->Pos);
        p.BauteilAufnehmen(b);
        return b;
    }
    // The pixel of a board point at the view's default zoom, for the click tests.
    static QPoint pixel(QPoint P) { return PlatinenAbbildung(StartZoom).map(P); }
    // The same mapping as in pixel, so a test's click and the sheet agree on the scale.
    static QTransform abb() { return PlatinenAbbildung(StartZoom); }

    // The selected objects, and all objects, leaving out wire and pin segments.
    std::vector<TBauteil*> markierte() const { return PlatinenObjekte(pl, true); }
    std::vector<TBauteil*> objekte() const { return PlatinenObjekte(pl); }

    // Macro circuits, which the main window keeps longer than the sheet holding the macros.
    TPlatine tief, innen2, innen1;
    TPlatine pl;
};

// --- mapping ---

struct PlZoomFall {
    double zoom;
    // The division drops the fraction. At zoom 1.1, 17.6 rounds to 18 and 360000 / 254 gives 1417.
    int64_t ausdehnung; // 20000 x round(16 zoom) / 254
    // In these cases the base spacing of 20 is doubled until lines are at least 10 pixels apart:
    // at zoom 5, 20 units would be 6.3 pixels, so 40 are used.
    int32_t raster;     // grid spacing drawn
};

// Lets googletest print a readable case in place of raw bytes.
void PrintTo(const PlZoomFall& f, std::ostream* os)
{
    *os << "zoom " << f.zoom;
}

class PlatineMassstab : public ::testing::TestWithParam<PlZoomFall> {};

TEST_P(PlatineMassstab, UnitControlExtentAndGrid)
{
    const PlZoomFall f = GetParam();
    EXPECT_DOUBLE_EQ(EinheitInPixel(f.zoom), 16.0 * f.zoom / 254.0);
    EXPECT_EQ(ControlAusdehnung(PlatinenGroesse, f.zoom), f.ausdehnung);
    EXPECT_EQ(RasterAbstand(20, f.zoom), f.raster);
    // 254 units come to 16 pixels at zoom 1, so half of that distance must give 8.
    const QPointF p = PlatinenAbbildung(f.zoom).map(QPointF(254, 127));
    EXPECT_DOUBLE_EQ(p.x(), 16.0 * f.zoom);
    EXPECT_DOUBLE_EQ(p.y(), 8.0 * f.zoom);
}

INSTANTIATE_TEST_SUITE_P(Zooms, PlatineMassstab,
                         ::testing::Values(PlZoomFall{0.5, 629, 320}, PlZoomFall{1.0, 1259, 160},
                                           PlZoomFall{1.1, 1417, 160}, PlZoomFall{2.5, 3149, 80},
                                           PlZoomFall{5.0, 6299, 40}, PlZoomFall{20.0, 25196, 20}));

TEST(PlatineZoom, StaysWithinHalfAndTwenty)
{
    EXPECT_EQ(ZoomBegrenzen(25.0), 20.0);
    EXPECT_EQ(ZoomBegrenzen(0.1), 0.5);
    EXPECT_EQ(ZoomBegrenzen(-3.0), 0.5);
    // Not-a-number fails ordinary comparisons and would slip through a careless limit; it has to
    // end at the lower bound.
    EXPECT_EQ(ZoomBegrenzen(std::nan("")), 0.5);
    EXPECT_EQ(ZoomBegrenzen(7.25), 7.25);
}

TEST(PlatineRaster, SnapsToNearestMultipleHalvesToEven)
{
    EXPECT_EQ(VPunktAufRaster(QPoint(29, 31)), QPoint(20, 40));
    // 10 / 20 = 0.5 goes to 0 and 30 / 20 = 1.5 to 2, the even neighbour each time, hence (0, 40).
    EXPECT_EQ(VPunktAufRaster(QPoint(10, 30)), QPoint(0, 40));
    EXPECT_EQ(VPunktAufRaster(QPoint(50, -29)), QPoint(40, -20));
    // The longer direction wins: 107 down against 31 across keeps x at 100 and snaps y from 207 to
    // 200. The next case is the same across, 191 to 200.
    EXPECT_EQ(MachGerade(QPoint(100, 100), QPoint(131, 207)), QPoint(100, 200));
    EXPECT_EQ(MachGerade(QPoint(100, 100), QPoint(191, 79)), QPoint(200, 100));
}

// --- numbering ---

TEST_F(Platine, NumbersEachClassInListOrder)
{
    // The two classes are placed in turn, so a count running over the whole list would give other
    // numbers.
    auto* a1 = neu(QPoint(300, 300));
    auto* b1 = neu<PlAndererBaustein>(QPoint(600, 300));
    auto* a2 = neu(QPoint(900, 300));
    auto* a3 = neu(QPoint(1200, 300));
    auto* b2 = neu<PlAndererBaustein>(QPoint(1500, 300));
    EXPECT_EQ(a1->PRIndex(), 1);
    EXPECT_EQ(a2->PRIndex(), 2);
    EXPECT_EQ(a3->PRIndex(), 3);
    EXPECT_EQ(b1->PRIndex(), 1);
    EXPECT_EQ(b2->PRIndex(), 2);
    EXPECT_EQ(a1->Schaltung, &pl);
}

TEST_F(Platine, DeletingRenumbersTheRemainingOfItsClassInListOrder)
{
    auto* a1 = neu(QPoint(300, 300));
    auto* a2 = neu(QPoint(600, 300));
    auto* a3 = neu(QPoint(900, 300));
    auto* b1 = neu<PlAndererBaustein>(QPoint(1200, 300));
    // Reordering alone keeps the numbers; the next deletion numbers by the new order.
    pl.BtMarkieren(a1, true);
    pl.btBringToFront();
    EXPECT_EQ(a1->PRIndex(), 1);

    std::vector<TIOBauteil*> entfernt, numeriert;
    pl.OnEntferneBauteil = [&](TPlatine* s, TIOBauteil* b) {
        EXPECT_EQ(s, &pl);
        entfernt.push_back(b);
    };
    Dienste().BauteilNumeriert = [&](TIOBauteil* b) { numeriert.push_back(b); };
    // a1 is still selected from the reordering and would be deleted along with a2.
    pl.AllesMarkieren(false);
    pl.BtMarkieren(a2, true);
    pl.OnDelete();

    EXPECT_EQ(entfernt, std::vector<TIOBauteil*>{a2});
    // After a1 went to the end the order was a2, a3, b1, a1; without a2 the class counts a3, a1.
    ASSERT_EQ(objekte(), (std::vector<TBauteil*>{a3, b1, a1}));
    EXPECT_EQ(a3->PRIndex(), 1);
    EXPECT_EQ(a1->PRIndex(), 2);
    EXPECT_EQ(b1->PRIndex(), 1);
    // b1 is not reported, because the deletion numbers only the class of the deleted component.
    EXPECT_EQ(numeriert, (std::vector<TIOBauteil*>{a3, a1}));
}

// A component placed after a reorder takes no number another one of its class still has: the
// class is numbered anew in list order, as a deletion would.
TEST_F(Platine, PlacingAfterAReorderNumbersTheClassInListOrder)
{
    // Reihenfolge holds indexes into a: moving a1 to the front gives a2, a3, a1, written as {1, 2,
    // 0}.
    const struct {
        const char* Name;
        int Markiert;
        void (TPlatine::*Umstellen)();
        std::vector<int> Reihenfolge; // of a1..a3 afterwards
    } faelle[] = {{"to the front", 0, &TPlatine::btBringToFront, {1, 2, 0}},
                  {"to the back", 2, &TPlatine::btSendToBack, {2, 0, 1}}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Name);
        TPlatine p;
        std::vector<TIOBauteil*> a;
        for (int i = 0; i < 3; ++i)
            a.push_back(neuAuf(p, QPoint(300 + 300 * i, 300)));
        auto* b1 = neuAuf<PlAndererBaustein>(p, QPoint(1200, 300));
        p.BtMarkieren(a[size_t(f.Markiert)], true);
        (p.*f.Umstellen)();
        p.AllesMarkieren(false);
        // Before this the numbers in list order are 2, 3, 1 in the first case. Placing a4 turns
        // them into 1, 2, 3 and gives it 4.
        TIOBauteil* a4 = neuAuf(p, QPoint(1500, 300));
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(a[size_t(f.Reihenfolge[k])]->PRIndex(), int32_t(k + 1));
        EXPECT_EQ(a4->PRIndex(), 4);
        // The other class was not reordered and simply counts on from b1.
        EXPECT_EQ(neuAuf<PlAndererBaustein>(p, QPoint(1800, 300))->PRIndex(), 2);
        EXPECT_EQ(b1->PRIndex(), 1);
        // Numbered in order again: the next one takes the number after the last.
        EXPECT_EQ(neuAuf(p, QPoint(2100, 300))->PRIndex(), 5);
    }
}

TEST_F(Platine, DeleteRunsTheHooksAroundAndReportsTools)
{
    neu(QPoint(300, 300));
    auto* b = neu(QPoint(600, 300));
    // One common log for all hooks, since their order is what matters: the web server is detached
    // before anything is removed and attached again at the very end.
    std::vector<QString> ablauf;
    Dienste().WebServerTrennen = [&] { ablauf.push_back(QStringLiteral("trennen")); };
    Dienste().WebServerVerbinden = [&] { ablauf.push_back(QStringLiteral("verbinden")); };
    pl.OnEntferneBauteil = [&](TPlatine*, TIOBauteil*) { ablauf.push_back(QStringLiteral("entfernt")); };
    pl.OnAktTools = [&](TPlatine*) { ablauf.push_back(QStringLiteral("tools")); };
    int neuZeichnen = 0;
    pl.OnNeuZeichnenAlles = [&] { ++neuZeichnen; };
    pl.BtMarkieren(b, true);
    pl.OnDelete();
    EXPECT_EQ(ablauf, (std::vector<QString>{QStringLiteral("trennen"), QStringLiteral("entfernt"),
                                            QStringLiteral("tools"), QStringLiteral("verbinden")}));
    EXPECT_EQ(objekte().size(), 1u);
    EXPECT_EQ(pl.BauteilListe.size(), 4u) << "the other one and its three pin segments";
    // A deletion leads to one full repaint, and NoPaint has to be off again afterwards, or the
    // sheet would stay blank.
    EXPECT_EQ(neuZeichnen, 1);
    EXPECT_FALSE(pl.NoPaint);
}

// --- ordering ---

TEST_F(Platine, BringToFrontKeepsOrderSendToBackReverses)
{
    std::vector<TBauteil*> b;
    for (int i = 0; i < 5; ++i)
        b.push_back(neu(QPoint(300 + 300 * i, 300)));
    // The first move takes b[1] and b[3] to the end in the order they have. The second puts them
    // at the beginning one after the other, so b[3], moved last, ends up before b[1].
    pl.BtMarkieren(b[1], true);
    pl.BtMarkieren(b[3], true);

    pl.btBringToFront();
    EXPECT_EQ(objekte(), (std::vector<TBauteil*>{b[0], b[2], b[4], b[1], b[3]}));
    pl.btSendToBack();
    EXPECT_EQ(objekte(), (std::vector<TBauteil*>{b[3], b[1], b[0], b[2], b[4]}));
}

// --- selection ---

TEST_F(Platine, QueriesOnAnEmptySheet)
{
    EXPECT_EQ(pl.AnzahlMarkierte(), 0);
    EXPECT_EQ(pl.MarkiertesBauteil(), nullptr);
    // With nothing to enclose the result is the default rectangle.
    EXPECT_EQ(pl.MaxRect(false), TRect{});
    EXPECT_FALSE(pl.kannsteKopieren());
    EXPECT_FALSE(pl.kannsteEinfuegen());
    EXPECT_FALSE(pl.kannsteEigenschaften());
    EXPECT_FALSE(pl.kannsteTauschen());
    EXPECT_FALSE(pl.kannsteBearbeiten());
    EXPECT_FALSE(pl.KlickMarkieren(QPoint(10, 10), abb(), false));
    EXPECT_EQ(pl.AnschlussBei(QPoint(0, 0)), nullptr);
    EXPECT_EQ(pl.DDEName, QStringLiteral("MAIN"));
}

// Three components overlapping at (400, 360).
class PlatineUeberlappend : public Platine {
protected:
    void SetUp() override
    {
        // 20 units apart, so their rectangles overlap widely, but each reaches a little further
        // left than the next one.
        for (int i = 0; i < 3; ++i)
            b[i] = neu(QPoint(300 + 20 * i, 300));
    }
    PlTestBaustein* b[3];
};

TEST_F(PlatineUeberlappend, ClickWithNothingSelectedSelectsTheLastInListOrder)
{
    // Later objects in the list lie on top, so the one seen uppermost is taken.
    EXPECT_TRUE(pl.KlickMarkieren(pixel(QPoint(400, 360)), abb(), false));
    EXPECT_EQ(markierte(), std::vector<TBauteil*>{b[2]});
    EXPECT_EQ(pl.MarkiertesBauteil(), b[2]);
}

TEST_F(PlatineUeberlappend, ClickOnASelectedObjectKeepsTheSelection)
{
    pl.BtMarkieren(b[0], true);
    pl.BtMarkieren(b[2], true);
    // Lies far from the click, so it shows that a new selection also clears objects that were not
    // hit.
    neu(QPoint(3000, 3000))->Markieren(true);
    pl.KlickMarkieren(pixel(QPoint(400, 360)), abb(), false);
    // b[1] is the first unselected hit and clears the rest; b[2] is then hit unselected.
    EXPECT_EQ(markierte(), std::vector<TBauteil*>{b[2]});

    // Now all three hits are selected already. With no unselected hit nothing is cleared, and the
    // distant fourth stays selected too.
    pl.AllesMarkieren(true);
    pl.KlickMarkieren(pixel(QPoint(400, 360)), abb(), false);
    EXPECT_EQ(pl.AnzahlMarkierte(), 4);
}

TEST_F(PlatineUeberlappend, ShiftTogglesEveryHit)
{
    pl.BtMarkieren(b[1], true);
    // All three are hit: b[1] goes off, b[0] and b[2] come on.
    pl.KlickMarkieren(pixel(QPoint(400, 360)), abb(), true);
    EXPECT_EQ(markierte(), (std::vector<TBauteil*>{b[0], b[2]}));
    // A hit on only the first one toggles just that one.
    pl.KlickMarkieren(pixel(QPoint(240, 360)), abb(), true);
    EXPECT_EQ(markierte(), std::vector<TBauteil*>{b[2]});
}

TEST_F(Platine, RectangleSelectsWhatItsMaxRectMeets)
{
    auto* links = neu(QPoint(300, 300));    // MaxRect 232 .. 468
    auto* rechts = neu(QPoint(1000, 300));  // MaxRect 932 .. 1168
    auto* weit = neu(QPoint(5000, 5000));
    // Selected beforehand and outside the rectangle: rectangle selection adds to what is there.
    weit->Markieren(true);
    pl.RechteckMarkieren(TRect{460, 350, 940, 360});
    EXPECT_EQ(markierte(), (std::vector<TBauteil*>{links, rechts, weit}));

    pl.AllesMarkieren(false);
    pl.RechteckMarkieren(TRect{468, 0, 932, 5000}); // touching edges share no area
    EXPECT_EQ(pl.AnzahlMarkierte(), 0);
}

TEST_F(Platine, MaxRectIsTheUnionOfAllOrTheSelected)
{
    auto* a = neu(QPoint(300, 300));
    neu(QPoint(1000, 2000));
    // From 300 - 68 = 232 and 300 - 8 = 292 to 1000 + 168 = 1168 and 2000 + 128 = 2128.
    EXPECT_EQ(pl.MaxRect(false), (TRect{232, 292, 1168, 2128}));
    pl.BtMarkieren(a, true);
    EXPECT_EQ(pl.MaxRect(true), a->MaxRect());
}

TEST_F(Platine, SelectingReachesTheElementOfAComponentOnlyWhenItHasOne)
{
    // Set before the macro is placed, so the inner sheet already knows its outer one.
    innen1.BenutztVonSchaltung = &pl;
    auto* einfach = neu(QPoint(300, 300));
    auto* makro = neu<PlTestMakro>(QPoint(1000, 300), innen1);
    std::vector<std::pair<TIOBauteil*, bool>> gemeldet;
    Dienste().ElementMarkieren = [&](TIOBauteil* b, bool s) { gemeldet.emplace_back(b, s); };
    pl.AllesMarkieren(true);
    pl.BtMarkieren(makro, true); // no change, no call
    pl.AllesMarkieren(false);
    // The plain component is never reported, and the repeated selection of the macro leaves no
    // entry.
    EXPECT_EQ(gemeldet, (std::vector<std::pair<TIOBauteil*, bool>>{{makro, true}, {makro, false}}));
    EXPECT_FALSE(einfach->istMarkiert());
}

// --- moving ---

struct PlSchrittFall {
    // Distances from the start of the drag, which lies off the grid on purpose.
    QPoint maus;     // relative to the drag start
    // Each axis is snapped alone, halves to even: (29, 11) gives (20, 20), (10, 30) gives (0, 40).
    QPoint bewegung; // what the component moves
};

void PrintTo(const PlSchrittFall& f, std::ostream* os)
{
    *os << "mouse by (" << f.maus.x() << ", " << f.maus.y() << ")";
}

class PlatineVerschieben : public ::testing::TestWithParam<PlSchrittFall> {};

TEST_P(PlatineVerschieben, StepSnapsToTheGrid)
{
    TPlatine pl;
    auto* b = new PlTestBaustein;
    b->verschieben(QPoint(1000, 1000) - b->Pos);
    pl.BauteilAufnehmen(b);
    pl.BtMarkieren(b, true);
    // Starts at 1050, no multiple of 20: the distance moved is snapped, not the mouse position.
    pl.VerschiebenBeginnen(QPoint(1050, 1050));
    const PlSchrittFall f = GetParam();
    EXPECT_EQ(pl.Verschieben(QPoint(1050, 1050) + f.maus), !f.bewegung.isNull());
    EXPECT_EQ(b->Pos, QPoint(1000, 1000) + f.bewegung);
    // The reference point follows the component and not the mouse. After 29 units of mouse and a
    // step of 20, the remaining 9 count towards the next step.
    EXPECT_EQ(pl.TempVonPunkt, QPoint(1050, 1050) + f.bewegung);
    EXPECT_EQ(pl.WurdeVerschoben, !f.bewegung.isNull());
}

INSTANTIATE_TEST_SUITE_P(Schritte, PlatineVerschieben,
                         ::testing::Values(PlSchrittFall{{29, 11}, {20, 20}}, PlSchrittFall{{9, -9}, {0, 0}},
                                           PlSchrittFall{{10, 30}, {0, 40}}, PlSchrittFall{{50, -29}, {40, -20}},
                                           PlSchrittFall{{-231, 0}, {-240, 0}}));

TEST_F(Platine, StepThatWouldLeaveTheSheetIsIgnored)
{
    // Placed so that the rectangles touch the limits exactly: 68 - 68 = 0, 19832 + 168 = 20000 and
    // 19872 + 128 = 20000.
    auto* links = neu(QPoint(68, 300));        // MaxRect.Left 0
    auto* rechts = neu(QPoint(19832, 19872));  // MaxRect.Right and Bottom 20000
    pl.BtMarkieren(links, true);
    pl.VerschiebenBeginnen(QPoint(100, 350));
    // One grid step to the left would put the left edge at -20, so the whole step is dropped, not
    // shortened.
    EXPECT_FALSE(pl.Verschieben(QPoint(80, 350)));
    EXPECT_EQ(links->Pos, QPoint(68, 300));
    EXPECT_EQ(pl.TempVonPunkt, QPoint(100, 350)); // the next move tries again from here
    // Measured from the unchanged (100, 350) this is a step of (20, -20), which leads away from
    // the edge.
    EXPECT_TRUE(pl.Verschieben(QPoint(120, 330)));
    EXPECT_EQ(links->Pos, QPoint(88, 280));

    pl.AllesMarkieren(false);
    pl.BtMarkieren(rechts, true);
    pl.VerschiebenBeginnen(QPoint(19900, 19900));
    // Right and bottom are tried separately, since each limit must stop the move without help from
    // the other.
    EXPECT_FALSE(pl.Verschieben(QPoint(19920, 19900)));
    EXPECT_FALSE(pl.Verschieben(QPoint(19900, 19920)));
    EXPECT_TRUE(pl.Verschieben(QPoint(19880, 19880)));
    EXPECT_EQ(rechts->Pos, QPoint(19812, 19852));
}

TEST_F(Platine, MovingTakesTheWholeSelectionAndRepaintsOldAndNewPlace)
{
    auto* a = neu(QPoint(300, 300));
    auto* b = neu(QPoint(600, 300));
    auto* c = neu(QPoint(900, 300));
    pl.BtMarkieren(a, true);
    pl.BtMarkieren(c, true);
    std::vector<TRect> bereiche;
    pl.OnNeuZeichnenBereich = [&](const TRect& r) { bereiche.push_back(r); };
    pl.VerschiebenBeginnen(QPoint(400, 400));
    pl.Verschieben(QPoint(400, 440));
    EXPECT_EQ(a->Pos, QPoint(300, 340));
    EXPECT_EQ(b->Pos, QPoint(600, 300));
    EXPECT_EQ(c->Pos, QPoint(900, 340));
    ASSERT_EQ(bereiche.size(), 2u);
    // The rectangle spans both selected components, 232 to 1068, widened by 50 on each side. It
    // also covers b in between, which does not move.
    EXPECT_EQ(bereiche[0], (TRect{232 - 50, 292 - 50, 1068 + 50, 428 + 50}));
    // The same area 40 further down; repainting just one of the two would leave a stale image or
    // miss the new one.
    EXPECT_EQ(bereiche[1], (TRect{232 - 50, 332 - 50, 1068 + 50, 468 + 50}));
}

TEST_F(Platine, RubberBandPointIsValidWhileMovedAndStraight)
{
    // Valid means moved along exactly one axis: no movement and a diagonal both count as invalid.
    EXPECT_FALSE((TGummibandPoint{{100, 100}, {100, 100}}.Gueltig()));
    EXPECT_TRUE((TGummibandPoint{{100, 100}, {100, 160}}.Gueltig()));
    EXPECT_TRUE((TGummibandPoint{{100, 100}, {40, 100}}.Gueltig()));
    EXPECT_FALSE((TGummibandPoint{{100, 100}, {120, 120}}.Gueltig()));

    auto* a = neu(QPoint(300, 300));
    pl.BtMarkieren(a, true);
    // Starts at the end of a's output, (440, 360), the point a wire would hang on.
    pl.GummibandPoints = {{QPoint(440, 360), QPoint(440, 360)}};
    pl.VerschiebenBeginnen(QPoint(400, 400));
    pl.Verschieben(QPoint(400, 440));
    EXPECT_TRUE(pl.GummibandAktiv);
    EXPECT_EQ(pl.GummibandPoints[0].NewPos, QPoint(440, 400));
    pl.Verschieben(QPoint(440, 440)); // now diagonal: off for the rest of the drag
    EXPECT_FALSE(pl.GummibandAktiv);
    // The total movement is now (40, 0), straight again, yet the rubber band must not come back
    // during this drag.
    pl.Verschieben(QPoint(440, 400));
    EXPECT_FALSE(pl.GummibandAktiv);
    pl.VerschiebenEnde(false);
    EXPECT_TRUE(pl.GummibandPoints.empty());
    EXPECT_FALSE(pl.ZiehenFlag);
}

TEST_F(Platine, PasteDragEndedWithTheRightButtonDeletesTheDraggedObjects)
{
    auto* bleibt = neu(QPoint(3000, 3000));
    auto* a = neu(QPoint(300, 300));
    auto* b = neu(QPoint(600, 300));
    pl.BtMarkieren(a, true);
    pl.BtMarkieren(b, true);
    pl.EinfuegenBeginnen();
    // The mode before is kept in AltEditMode, and both ways of ending the paste return to it.
    EXPECT_EQ(pl.EditMode, emPaste);
    EXPECT_EQ(pl.AltEditMode, emStandard);
    EXPECT_EQ(pl.TempVonPunkt, QPoint((232 + 768) / 2, (292 + 428) / 2)); // centre of the block
    // Moves by (500, 640) from the centre of the block, whole grid steps, so both objects follow
    // exactly.
    pl.MausBewegt(QPoint(1000, 1000));
    EXPECT_EQ(a->Pos, QPoint(300 + 500, 300 + 640));

    // The right button abandons the paste: the dragged objects, still selected, are removed, while
    // the unselected one stays.
    pl.RechtsRunter(pixel(QPoint(1000, 1000)), abb(), false);
    EXPECT_EQ(objekte(), std::vector<TBauteil*>{bleibt});
    EXPECT_EQ(pl.BauteilListe.size(), 4u) << "with its pin segments";
    EXPECT_EQ(pl.EditMode, emStandard);
    EXPECT_FALSE(pl.ZiehenFlag);
}

TEST_F(Platine, PasteDragEndedWithTheLeftButtonDropsTheObjects)
{
    auto* a = neu(QPoint(300, 300));
    pl.BtMarkieren(a, true);
    // Starts from wire mode, to show that the end of a paste restores the earlier mode and does
    // not fall back to the standard one.
    pl.EditMode = pl.AltEditMode = emLine;
    pl.EinfuegenBeginnen();
    pl.MausBewegt(QPoint(1000, 1000));
    pl.LinksHoch(nullptr);
    EXPECT_EQ(objekte().size(), 1u);
    EXPECT_EQ(pl.EditMode, emLine);
    EXPECT_FALSE(pl.ZiehenFlag);
}

TEST_F(Platine, HardwareFromThePaletteAsksForItsSettingsWhenDropped)
{
    auto* hw = neu<PlTestHardware>(QPoint(300, 300));
    // The same component is dropped twice, first without and then with BiboPaste, so the count
    // goes from 0 to 1.
    for (bool ausPalette : {false, true}) {
        pl.BtMarkieren(hw, true);
        pl.BiboPaste = ausPalette;
        pl.EinfuegenBeginnen();
        pl.MausBewegt(QPoint(1000, 1000));
        pl.LinksHoch(nullptr);
        EXPECT_EQ(hw->Dialoge, ausPalette ? 1 : 0);
        // Has to be cleared by the drop, or a later ordinary paste would open the dialog as well.
        EXPECT_FALSE(pl.BiboPaste);
    }
}

// --- pin ends and inversion spots ---

TEST_F(Platine, PinEndStartsAWireEvenInReachOfAHousingEdge)
{
    // a's output ends at (440, 360); b's box edge at x 445 meets b's input at y 360.
    auto* a = neu(QPoint(300, 300));
    auto* b = neu(QPoint(445, 320));
    a->Markieren(true);
    int modusWechsel = 0;
    pl.OnModeChange = [&](TPlatine*) { ++modusWechsel; };

    // Cursor and click rank the two differently at this point: the cursor shows the inversion, the
    // click starts a wire and leaves the pin as it is.
    EXPECT_EQ(pl.CursorNummer(QPoint(440, 360)), 16); // the inversion cursor wins for the cursor
    EXPECT_EQ(pl.LinksRunter(QPoint(440, 360), pixel(QPoint(440, 360)), abb(), false), TPlatine::maLeitung);
    EXPECT_EQ(pl.EditMode, emLine);
    EXPECT_EQ(modusWechsel, 1);
    EXPECT_TRUE(pl.LeitungLaeuft());
    EXPECT_EQ(pl.TempVonPunkt, QPoint(440, 360));
    EXPECT_FALSE(b->E_Pin[0]->Invertiert);
    EXPECT_FALSE(a->istMarkiert()); // a wire starts with nothing selected
}

TEST_F(Platine, InversionSpotAwayFromPinEndsTogglesThePin)
{
    neu(QPoint(300, 300));
    auto* b = neu(QPoint(445, 320));
    // 12 units right of the output's end at 440, outside its reach, but still within 10 of the box
    // edge at 445.
    EXPECT_EQ(pl.PinKlick(QPoint(452, 360)), TPlatine::pkInvertiert);
    EXPECT_TRUE(b->E_Pin[0]->Invertiert);
    EXPECT_EQ(pl.EditMode, emStandard);
    // The click then selects as usual and starts a move.
    EXPECT_EQ(pl.LinksRunter(QPoint(452, 360), pixel(QPoint(452, 360)), abb(), false), TPlatine::maZiehen);
    EXPECT_FALSE(b->E_Pin[0]->Invertiert);
    EXPECT_TRUE(b->istMarkiert());
}

struct PlPinFall {
    bool tausch;
    QPoint klick;
    TPlatine::TPinKlick ergebnis;
    int pin; // 0, 1 inputs, 2 the output; -1 none
};

void PrintTo(const PlPinFall& f, std::ostream* os)
{
    *os << "click (" << f.klick.x() << ", " << f.klick.y() << ")" << (f.tausch ? ", swapped" : "");
}

class PlatinePinKlick : public ::testing::TestWithParam<PlPinFall> {};

TEST_P(PlatinePinKlick, ByDistanceAndSide)
{
    const PlPinFall f = GetParam();
    // Tests with parameters do not use the fixture, so they bring a sheet of their own.
    TPlatine pl;
    auto* b = new PlTestBaustein;
    b->verschieben(QPoint(300, 300) - b->Pos);
    b->SetPinTausch(f.tausch);
    pl.BauteilAufnehmen(b);
    EXPECT_EQ(pl.PinKlick(f.klick), f.ergebnis);
    const TBauteilPin* pins[3] = {b->E_Pin[0], b->E_Pin[1], b->A_Pin[0]};
    // Looks at all three pins, so that toggling a wrong one or a second one is noticed too.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pins[i]->Invertiert, i == f.pin && f.ergebnis == TPlatine::pkInvertiert) << i;
}

// Both targets are squares of 20 units around a centre. For the pin end at (260, 340) x runs from
// 250 to 269, so 269 still starts a wire and 270 does not. The inversion spot sits on the box edge
// at the height of its pin: (290, 330) is the first point of the one around (300, 340), and (309,
// 389) the last of the one around (300, 380).
INSTANTIATE_TEST_SUITE_P(
    Klicks, PlatinePinKlick,
    ::testing::Values(PlPinFall{false, {260, 340}, TPlatine::pkLeitung, -1},
                      PlPinFall{false, {269, 349}, TPlatine::pkLeitung, -1},
                      PlPinFall{false, {270, 340}, TPlatine::pkNichts, -1},   // right edge of the square is out
                      PlPinFall{false, {290, 330}, TPlatine::pkInvertiert, 0}, // left and top edges are in
                      PlPinFall{false, {309, 389}, TPlatine::pkInvertiert, 1},
                      PlPinFall{false, {400, 360}, TPlatine::pkInvertiert, 2},
                      PlPinFall{false, {350, 340}, TPlatine::pkNichts, -1},
                      // Swapped: E_Pin[0] is the lower input on the right, the output on the left.
                      PlPinFall{true, {400, 380}, TPlatine::pkInvertiert, 0},
                      PlPinFall{true, {300, 360}, TPlatine::pkInvertiert, 2},
                      PlPinFall{true, {440, 340}, TPlatine::pkLeitung, -1}));

TEST_F(Platine, MacrosHaveNoInversionSpots)
{
    innen1.BenutztVonSchaltung = &pl;
    auto* m = neu<PlTestMakro>(QPoint(300, 300), innen1);
    // Other components get the sheet they lie on as Schaltung. Overwriting a macro's would lose
    // its inner circuit.
    EXPECT_EQ(m->Schaltung, &innen1); // a macro keeps its own circuit
    EXPECT_EQ(pl.PinKlick(QPoint(300, m->E_Pin[0]->Pos.y())), TPlatine::pkNichts);
    EXPECT_FALSE(m->E_Pin[0]->Invertiert);
    // Wires can still be attached to the macro's pin, although it cannot be inverted.
    EXPECT_TRUE(pl.IstMausAufAnschluss(m->E_Pin[0]->Pos));
}

TEST_F(Platine, MacroPinsOfAMacroSheet)
{
    TMakro makro;
    // Two inputs and two outputs, so pin component 2 belongs to E_Pin[1].
    makro.SetPinAnzahl(4);
    innen1.BenutztVonMakro = &makro;
    auto* p1 = neuAuf<TBTPin>(innen1, QPoint(300, 300));
    auto* p2 = neuAuf<TBTPin>(innen1, QPoint(300, 600));
    neuAuf(innen1, QPoint(600, 300));
    EXPECT_EQ(innen1.GetPinAnzahl(), 2);
    EXPECT_EQ(innen1.GetBTPin(2), p2);
    EXPECT_EQ(innen1.GetBTPin(3), nullptr);

    // An edited label goes to the macro's pin of the same number.
    p2->Bezeichnung = QStringLiteral("CLK");
    // Called by hand, as an edit of the label would do; the sheet must have hooked itself in when
    // it took the pin component.
    p2->OnBezeichnungChanged(p2);
    EXPECT_EQ(innen1.GetPinBezeichnung(2), QStringLiteral("CLK"));
    EXPECT_EQ(makro.E_Pin[1]->Text.str(), QStringLiteral("CLK"));
    // The macro has a fourth pin, but the sheet has no pin component 4, so the text is empty.
    EXPECT_EQ(innen1.GetPinBezeichnung(4), QString());

    // The main window's handler sees while a pin component is being deleted.
    std::vector<bool> beimEntfernen;
    // Reads the flag during the call, as it holds just while a pin component is being removed:
    // true for p2, false for the ordinary component.
    innen1.OnEntferneBauteil = [&](TPlatine* s, TIOBauteil*) { beimEntfernen.push_back(s->MakroPinAktualisieren); };
    innen1.AllesMarkieren(true);
    innen1.BtMarkieren(p1, false);
    innen1.OnDelete();
    EXPECT_EQ(beimEntfernen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(innen1.MakroPinAktualisieren);
    EXPECT_EQ(p1->PRIndex(), 1);
    // The macro is a local of this test and goes before the sheet, which must not keep pointing at
    // it.
    innen1.BenutztVonMakro = nullptr;
}

// The main window's handler counts the pin components left on a macro's sheet: deleting several
// in one command, each deletion finds the ones before it gone.
TEST_F(Platine, MacroPinsDeletedTogetherLeaveTheSheetOneAfterAnother)
{
    TMakro makro;
    innen1.BenutztVonMakro = &makro;
    std::vector<TBTPin*> pins;
    for (int i = 0; i < 4; ++i)
        pins.push_back(neuAuf<TBTPin>(innen1, QPoint(300, 300 + 300 * i)));
    neuAuf(innen1, QPoint(600, 300));
    std::vector<int32_t> uebrig;
    innen1.OnEntferneBauteil = [&](TPlatine* s, TIOBauteil* b) {
        if (!dynamic_cast<TBTPin*>(b))
            return;
        int32_t n = 0;
        // Leaves out b itself, so the count is right whether or not b is still in the list during
        // the call.
        for (const TBauteil* x : s->BauteilListe)
            n += x != b && dynamic_cast<const TBTPin*>(x) != nullptr;
        uebrig.push_back(n);
    };
    innen1.AllesMarkieren(true);
    innen1.BtMarkieren(pins[2], false);
    innen1.OnDelete();
    // Four pin components, three of them selected. Were they taken out together at the end, the
    // counts would not fall one at a time.
    EXPECT_EQ(uebrig, (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(innen1.GetPinAnzahl(), 1);
    // It was number 3 and is the only one left.
    EXPECT_EQ(pins[2]->PRIndex(), 1);
    innen1.BenutztVonMakro = nullptr;
}

TEST_F(Platine, WireModeClicks)
{
    auto* a = neu(QPoint(300, 300));
    a->Markieren(true);
    pl.EditMode = emLine;
    int modusWechsel = 0;
    pl.OnModeChange = [&](TPlatine*) { ++modusWechsel; };
    // The start is snapped to the nearest grid point: 1009 and 991 both go to 1000.
    pl.LeitungsKlick(QPoint(1009, 991));
    EXPECT_EQ(pl.TempVonPunkt, QPoint(1000, 1000));
    EXPECT_FALSE(a->istMarkiert());
    pl.MausBewegt(QPoint(1031, 1185));
    // 185 down against 31 across makes the wire vertical, and 1185 snaps to 1180.
    EXPECT_EQ(pl.TempNachPunkt, QPoint(1000, 1180));
    // Ends one piece and starts the next at its end, so a wire with corners is drawn click by
    // click.
    pl.LeitungsKlick(QPoint(1031, 1185));
    EXPECT_EQ(pl.TempVonPunkt, QPoint(1000, 1180));
    pl.LeitungsRechtsKlick(); // drops the wire, stays in wire mode
    EXPECT_FALSE(pl.ZiehenFlag);
    EXPECT_EQ(pl.EditMode, emLine);
    EXPECT_EQ(modusWechsel, 0);
    // With no wire under way the second right click leaves wire mode, and only now is the change
    // reported.
    pl.LeitungsRechtsKlick();
    EXPECT_EQ(pl.EditMode, emStandard);
    EXPECT_EQ(modusWechsel, 1);
}

TEST_F(Platine, RightClickInTextModeFallsBackAndAsksForThePopup)
{
    int popups = 0;
    pl.OnPopupRequest = [&](TPlatine*) { ++popups; };
    pl.EditMode = emText;
    // The click hits empty space, so the popup is asked for even with nothing selected.
    pl.RechtsRunter(pixel(QPoint(5000, 5000)), abb(), false);
    EXPECT_EQ(pl.EditMode, emStandard);
    EXPECT_EQ(popups, 1);
}

// --- properties ---

TEST_F(Platine, AssignAllPropertiesCopiesTheRecordIntoLaterOnesOfItsClass)
{
    auto* davor = neu(QPoint(300, 300));
    auto* vorlage = neu(QPoint(600, 300));
    auto* danach = neu(QPoint(900, 600));
    auto* fremd = neu<PlAndererBaustein>(QPoint(1200, 300));
    auto* unmarkiert = neu(QPoint(1500, 300));
    // All but unmarkiert are selected. Of these just danach qualifies: davor stands before the
    // template in the list and fremd is of another class.
    for (TBauteil* b : std::vector<TBauteil*>{davor, vorlage, danach, fremd})
        pl.BtMarkieren(b, true);
    vorlage->Wert = 42;
    vorlage->SetPinTausch(true);
    vorlage->SetEingangsAnz(3);
    vorlage->setName(QStringLiteral("Vorlage"));
    // An inversion on the third input can be carried over only if the number of inputs is taken
    // along with it.
    vorlage->E_Pin[2]->Invertiert = true;

    pl.EigenschaftenUebernehmen(vorlage);

    EXPECT_EQ(danach->Wert, 42);
    EXPECT_TRUE(danach->PinTausch());
    EXPECT_EQ(danach->EingangsAnz(), 3);
    EXPECT_TRUE(danach->E_Pin[2]->Invertiert);
    EXPECT_EQ(danach->getName(), QStringLiteral("Vorlage"));
    EXPECT_EQ(danach->Pos, QPoint(900, 600));
    EXPECT_EQ(danach->Gehaeuse.Left, 900); // the geometry follows its own position
    // The swapped sides came with the record, so the inputs now end on the right, at 900 + 100 +
    // 40 = 1040.
    EXPECT_EQ(danach->E_Pin[0]->Pos.x(), 900 + 100 + 40);
    EXPECT_EQ(davor->Wert, 0);
    EXPECT_EQ(fremd->Wert, 0);
    EXPECT_EQ(unmarkiert->Wert, 0);
    EXPECT_EQ(danach->PRIndex(), 3); // numbers are not part of the record
}

TEST_F(Platine, PropertiesAskBeforeAssigningToSeveral)
{
    // Needed for the wording of the question, which is compared literally below.
    InitTranslations();
    auto* a = neu(QPoint(300, 300));
    auto* b = neu(QPoint(600, 300));
    a->Wert = 7;
    std::vector<QString> gefragt;
    bool antwort = false;
    // Captures antwort by reference, so changing the variable later changes the reply to the next
    // question.
    Dienste().Frage = [&](const QString& c, const QString& t) {
        gefragt.push_back(c + QLatin1Char('|') + t);
        return antwort;
    };

    pl.BtMarkieren(a, true);
    ASSERT_TRUE(pl.kannsteEigenschaften());
    pl.OnEigenschaften(); // one selected: no question
    EXPECT_EQ(a->Dialoge, 1);
    EXPECT_TRUE(gefragt.empty());

    pl.BtMarkieren(b, true);
    pl.OnEigenschaften();
    // The question appears after the dialog is accepted, and its title and text are joined here by
    // a bar.
    ASSERT_EQ(gefragt.size(), 1u);
    EXPECT_EQ(gefragt[0], QStringLiteral("Eigenschaften|Sämtliche Eigenschaften für gewählte Objekte übernehmen?"));
    EXPECT_EQ(b->Wert, 0); // answered No

    antwort = true;
    a->DlgErgebnis = 2;
    pl.OnEigenschaften(); // cancelled: no question
    EXPECT_EQ(gefragt.size(), 1u);
    a->DlgErgebnis = 1;
    pl.OnEigenschaften();
    EXPECT_EQ(b->Wert, 7);
}

TEST_F(Platine, PropertiesNeedOneClassWhenSeveralAreSelected)
{
    auto* a = neu(QPoint(300, 300));
    auto* b = neu(QPoint(600, 300));
    auto* c = neu<PlAndererBaustein>(QPoint(900, 300));
    pl.BtMarkieren(a, true);
    pl.BtMarkieren(b, true);
    EXPECT_TRUE(pl.kannsteEigenschaften());
    // Swapping works on one component, even when several of one class are selected.
    EXPECT_FALSE(pl.kannsteTauschen());
    pl.BtMarkieren(c, true);
    EXPECT_FALSE(pl.kannsteEigenschaften());
    pl.AllesMarkieren(false);
    pl.BtMarkieren(c, true);
    c->HasteDialog = false;
    EXPECT_FALSE(pl.kannsteEigenschaften());
    // Swapping needs no dialog, so it stays available where the properties are not.
    EXPECT_TRUE(pl.kannsteTauschen());
    EXPECT_FALSE(pl.kannsteBearbeiten());
}

TEST_F(Platine, SwapTogglesPinSidesOfTheSelectedComponent)
{
    auto* a = neu(QPoint(300, 300));
    // Stands for a pin in use. The swap moves the pin away from whatever it met, so the mark must
    // be cleared.
    a->E_Pin[0]->Belegt = true;
    pl.BtMarkieren(a, true);
    pl.OnTauschen();
    EXPECT_TRUE(a->PinTausch());
    EXPECT_EQ(a->E_Pin[0]->Pos.x(), 440);
    EXPECT_FALSE(a->E_Pin[0]->Belegt);
}

TEST_F(Platine, HintComesFromTheFirstObjectUnderTheMouse)
{
    auto* a = neu(QPoint(300, 300));
    neu(QPoint(320, 300));
    // Both components lie under the mouse. The hint takes the first in the list, while a click
    // would select the last.
    EXPECT_EQ(pl.HinweisBei(pixel(QPoint(400, 360)), abb()), a->HintText());
    EXPECT_EQ(pl.HinweisBei(pixel(QPoint(5000, 5000)), abb()), QString());
}

// --- DDE names ---

class PlatineDDE : public Platine {
protected:
    // Two macro sheets on the main one and a third inside the second, enough for names of three
    // levels.
    void SetUp() override
    {
        innen1.BenutztVonSchaltung = &pl;
        innen2.BenutztVonSchaltung = &pl;
        tief.BenutztVonSchaltung = &innen2;
    }
};

TEST_F(PlatineDDE, MacroSheetsAreNamedOuterNamePrefixAndNumber)
{
    neu<PlTestMakro>(QPoint(300, 300), innen1);
    auto* m2 = neu<PlTestMakro>(QPoint(600, 300), innen2);
    neuAuf<PlTestMakro>(innen2, QPoint(300, 300), tief);
    pl.SetDDENames(QStringLiteral("MAIN"));
    // Outer name, underscore, the macro's prefix MCR and its number; the deepest sheet repeats
    // this on the name of innen2.
    EXPECT_EQ(innen1.DDEName, QStringLiteral("MAIN_MCR1"));
    EXPECT_EQ(innen2.DDEName, QStringLiteral("MAIN_MCR2"));
    EXPECT_EQ(tief.DDEName, QStringLiteral("MAIN_MCR2_MCR1"));
    EXPECT_FALSE(pl.kannsteBearbeiten());
    pl.BtMarkieren(m2, true);
    EXPECT_TRUE(pl.kannsteBearbeiten());

    // Deleting the first macro renumbers the second and renames its sheets.
    pl.AllesMarkieren(false);
    // The first object of the list is the macro placed first, the one holding innen1.
    pl.BtMarkieren(pl.BauteilListe[0], true);
    pl.OnDelete();
    EXPECT_EQ(innen2.DDEName, QStringLiteral("MAIN_MCR1"));
    EXPECT_EQ(tief.DDEName, QStringLiteral("MAIN_MCR1_MCR1"));
}

TEST_F(PlatineDDE, ServerComponentsGetTheNameAndMakeTheirItems)
{
    auto* aussen = neu<PlTestDDEServer>(QPoint(300, 300));
    auto* drinnen = neuAuf<PlTestDDEServer>(innen1, QPoint(300, 300));
    // innen1 is marked as used by pl but has no name of its own yet. Making items now would put
    // them under the name of the main sheet.
    EXPECT_EQ(drinnen->Erzeugt, 0); // a macro sheet still named MAIN makes nothing
    EXPECT_EQ(aussen->DDEString, QStringLiteral("MAIN"));
    EXPECT_EQ(aussen->Erzeugt, 1);

    // Placing the macro names its sheet, and only that lets the server inside make its items.
    neu<PlTestMakro>(QPoint(600, 300), innen1);
    EXPECT_EQ(drinnen->DDEString, QStringLiteral("MAIN_MCR1"));
    EXPECT_GE(drinnen->Freigegeben, 1);
    EXPECT_EQ(drinnen->Erzeugt, 1);
    const int frei = aussen->Freigegeben;
    pl.SetDDENames(QStringLiteral("X"));
    EXPECT_EQ(aussen->DDEString, QStringLiteral("X"));
    // A new name frees the old items exactly once before they are made again.
    EXPECT_EQ(aussen->Freigegeben, frei + 1);
    EXPECT_EQ(drinnen->DDEString, QStringLiteral("X_MCR1"));
}

// Placing and deleting inside a batch ends with the numbers, names and servers one by one gives.
TEST_F(PlatineDDE, BatchEndsAsOneByOne)
{
    // What both ways must agree on, collected after the work is done.
    struct Stand {
        std::vector<int32_t> nummern;     // every component with pins, in list order
        std::vector<int32_t> gemeldet;    // the last number reported for each of them
        std::vector<QString> server;      // name and state of every server
        QString makro1, makro2;
    };
    // Runs the same steps on a sheet, either one by one or within a TStapel, so that a difference
    // in the result can only come from the batch.
    const auto bauen = [](TPlatine& s, TPlatine& m1, TPlatine& m2, bool gesammelt) {
        m1.BenutztVonSchaltung = &s;
        m2.BenutztVonSchaltung = &s;
        std::map<const TIOBauteil*, int32_t> gemeldet;
        Dienste().BauteilNumeriert = [&](TIOBauteil* b) { gemeldet[b] = b->PRIndex(); };
        std::vector<TBauteil*> weg;
        {
            // The batch ends with this block, and what it put off is settled by then. Reading the
            // state inside the block could show unfinished numbers.
            std::optional<TPlatine::TStapel> stapel;
            if (gesammelt)
                stapel.emplace(s);
            int x = 300;
            const auto setze = [&](TBauteil* b) {
                b->verschieben(QPoint(x, 300) - b->Pos);
                x += 300;
                s.BauteilAufnehmen(b);
                return b;
            };
            // Of the objects to be deleted, one has a later namesake, one is a macro whose removal
            // renames m2, and one is a text.
            weg.push_back(setze(new PlTestBaustein));
            setze(new PlAndererBaustein);
            setze(new PlTestDDEServer);
            weg.push_back(setze(new PlTestMakro(m1)));
            setze(new PlTestBaustein);
            weg.push_back(setze(new TText));
            setze(new PlTestDDEServer);
            setze(new PlTestMakro(m2));
            setze(new PlAndererBaustein);
            setze(new PlTestBaustein);
            neuAuf<PlTestDDEServer>(m2, QPoint(300, 300));
            // Deletes inside the batch as well, so objects placed and removed within it are
            // covered.
            for (TBauteil* b : weg)
                s.deleteBauteil(b);
        }
        Stand st;
        for (TBauteil* b : s.BauteilListe) {
            if (auto* srv = dynamic_cast<PlTestDDEServer*>(b))
                st.server.push_back(srv->DDEString + (srv->Aktiv ? "+" : "-"));
            // Pin segments share the list and are left out. A component that was never reported
            // gets -1, which no real number equals.
            if (auto* io = dynamic_cast<TIOBauteil*>(b); io && !s.IstSegment(b)) {
                st.nummern.push_back(io->PRIndex());
                st.gemeldet.push_back(gemeldet.count(io) ? gemeldet[io] : -1);
            }
        }
        for (TBauteil* b : m2.BauteilListe)
            if (auto* srv = dynamic_cast<PlTestDDEServer*>(b))
                st.server.push_back(srv->DDEString + (srv->Aktiv ? "+" : "-"));
        st.makro1 = m1.DDEName;
        st.makro2 = m2.DDEName;
        // The handler refers to the map above, which ends with this call.
        Dienste().BauteilNumeriert = nullptr;
        return st;
    };
    const Stand einzeln = bauen(pl, innen1, innen2, false);
    TPlatine g1, g2; // outlive the sheet holding their macros
    TPlatine gesammelt;
    const Stand stapel = bauen(gesammelt, g1, g2, true);
    EXPECT_EQ(stapel.nummern, einzeln.nummern);
    // What stays is one of the other class, a server, a test component, a server, a macro, one of
    // the other class and a test component, counted per class.
    EXPECT_EQ(stapel.nummern, (std::vector<int32_t>{1, 1, 1, 2, 1, 2, 2}));
    EXPECT_EQ(stapel.gemeldet, einzeln.gemeldet);
    EXPECT_EQ(stapel.server, einzeln.server);
    // The deleted macro was number 1, so the remaining one moves up from 2 and its server is
    // renamed with it.
    EXPECT_EQ(stapel.server, (std::vector<QString>{"MAIN+", "MAIN+", "MAIN_MCR1+"}));
    EXPECT_EQ(stapel.makro2, einzeln.makro2);
    EXPECT_EQ(stapel.makro2, QStringLiteral("MAIN_MCR1"));
    for (TPlatine* s : {&gesammelt, &g1, &g2})
        s->NoPaint = true;
}

// --- painting ---

class PlatineZeichnen : public Platine {
protected:
    void SetUp() override
    {
        // Fonts and painting in Qt need an application object.
        ASSERT_TRUE(ensureTestGuiApplication());
        FarbigZeichnen = true;
    }
    QImage zeichne(double zoom, QSize groesse = QSize(200, 200), QPoint ursprung = QPoint())
    {
        QImage bild(groesse, QImage::Format_RGB32);
        // Black is none of the sheet's background colours, so pixels left unpainted can be told
        // apart.
        bild.fill(Qt::black);
        QPainter p(&bild);
        // Shifts the drawing so that the image shows the part of the view starting at ursprung;
        // the same rectangle is given to Paint as the visible area.
        p.translate(-ursprung);
        pl.Paint(p, zoom, QRect(ursprung, groesse));
        return bild;
    }
    // Counts pixels of exactly the grid colour in one row. The row must lie between two horizontal
    // lines, or all of it would count.
    static int gitterSpalten(const QImage& bild, int y)
    {
        int n = 0;
        for (int x = 0; x < bild.width(); ++x)
            n += bild.pixelColor(x, y) == QColor(230, 230, 230);
        return n;
    }
};

TEST_F(PlatineZeichnen, BackgroundWhileEditingAndWhileRunning)
{
    TPlatine innen;
    // The inner sheet takes its state from here. The check at the end sets just its own SimFlag,
    // and the background stays that of editing.
    innen.Hauptschaltung = &pl;
    EXPECT_EQ(zeichne(5).pixelColor(50, 50), QColor(255, 255, 246));
    pl.SimFlag = true;
    EXPECT_EQ(zeichne(5).pixelColor(50, 50), QColor(234, 236, 239));
    // A macro's sheet follows the main circuit.
    EXPECT_EQ(innen.HintergrundFarbe(), QColor(234, 236, 239));
    innen.SimFlag = false;
    pl.SimFlag = false;
    innen.SimFlag = true;
    EXPECT_EQ(innen.HintergrundFarbe(), QColor(255, 255, 246));
}

TEST_F(PlatineZeichnen, GridSpacingAndOnlyWhileEditing)
{
    EXPECT_EQ(gitterSpalten(zeichne(5), 6), 0);
    pl.WillsteRaster = true;
    // Zoom 5: 40 units = 12.6 pixels, lines at 0, 12.6, ... 189: 16 columns in 200 pixels.
    EXPECT_EQ(gitterSpalten(zeichne(5), 6), 16);
    // Zoom 1: 160 units = 10.08 pixels.
    EXPECT_EQ(gitterSpalten(zeichne(1), 5), 20);
    // Zoom 20: 20 units = 25.2 pixels.
    EXPECT_EQ(gitterSpalten(zeichne(20), 12), 8);
    // The grid ends with the sheet: at zoom 0.5 the sheet is 630 pixels wide and the 320-unit
    // lines at 504, 514, ... 625 are its last ones.
    const QImage rand = zeichne(0.5, QSize(200, 20), QPoint(500, 0));
    EXPECT_EQ(gitterSpalten(rand, 5), 13);
    // Row 0 is itself a grid line: pixel 620 of the view still belongs to it, pixel 640 lies
    // beyond the sheet.
    EXPECT_EQ(rand.pixelColor(120, 0), QColor(230, 230, 230));
    EXPECT_EQ(rand.pixelColor(140, 0), QColor(255, 255, 246));
    pl.SimFlag = true;
    EXPECT_EQ(gitterSpalten(zeichne(5), 6), 0);
}

TEST_F(PlatineZeichnen, PaintsOnlyObjectsMeetingTheVisibleArea)
{
    auto* sichtbar = neu(QPoint(300, 300));
    auto* amRand = neu(QPoint(700, 300));   // MaxRect from 632: reaches into 0 .. 635 units
    auto* draussen = neu(QPoint(760, 300)); // MaxRect from 692
    zeichne(5); // 200 pixels = 635 units
    EXPECT_EQ(sichtbar->Gezeichnet, 1);
    EXPECT_EQ(amRand->Gezeichnet, 1);
    EXPECT_EQ(draussen->Gezeichnet, 0);
    // A paint on the screen must not leave the component marked as printing.
    EXPECT_FALSE(sichtbar->PrintFlag);
}

TEST_F(PlatineZeichnen, FarOutViewDrawsOutlinesInsteadOfTheComponents)
{
    auto* a = neu(QPoint(1000, 1000));
    const QImage fern = zeichne(1);
    EXPECT_EQ(a->Gezeichnet, 0);
    // The box 1000 .. 1100 x 1000 .. 1120 lies at 63 .. 69 x 63 .. 70 pixels.
    const QColor mitte = fern.pixelColor(66, 66);
    EXPECT_NE(mitte, QColor(255, 255, 246));
    // Compared with some tolerance, because the drawn tone need not come out exactly.
    EXPECT_LT(std::abs(mitte.red() - 237), 3);
    pl.BtMarkieren(a, true);
    const QImage markiert = zeichne(1);
    int rot = 0;
    // Looks at several columns, since the edge falls between pixels and may be drawn in either
    // neighbour.
    for (int x = 61; x <= 65; ++x)
        rot += markiert.pixelColor(x, 66) == QColor(255, 0, 0);
    EXPECT_GE(rot, 1); // the left edge of the box, red

    // A symbol of 60 units can be read from 8 pixels: from zoom 2.12 on the component paints
    // itself.
    zeichne(2.1);
    EXPECT_EQ(a->Gezeichnet, 0);
    zeichne(2.15);
    EXPECT_EQ(a->Gezeichnet, 1);
    pl.PrintFlag = true;
    // The same zoom gave an outline on the screen; for printing the component paints itself
    // regardless of size.
    zeichne(1);
    EXPECT_EQ(a->Gezeichnet, 2);
}

TEST_F(PlatineZeichnen, SymbolsShowOnceReadableLabelsOnlyFromFivePixels)
{
    // A gate-like component: its symbol in blue, its number label in grey below it.
    struct Symbolbaustein : PlTestBaustein {
        // Blue occurs nowhere else on this sheet, so it marks the symbol.
        Symbolbaustein() { FunctionColor = QColor(0, 0, 255); }
        void Paint(QPainter& c) override
        {
            PlTestBaustein::Paint(c);
            SymbolText(c, *this, 60, Pos.x() + 30, Pos.y() + 30, QStringLiteral("&"));
        }
    };
    neu<Symbolbaustein>(QPoint(200, 200));
    const auto blau = [](const QImage& bild) {
        int n = 0;
        for (int y = 0; y < bild.height(); ++y)
            for (int x = 0; x < bild.width(); ++x)
                n += bild.pixelColor(x, y).blue() > 200 && bild.pixelColor(x, y).red() < 100;
        return n;
    };
    EXPECT_EQ(blau(zeichne(2.0)), 0); // 7.6 pixels: an outline
    EXPECT_GT(blau(zeichne(2.2)), 0); // 8.3 pixels: the symbol

    // Labels: a 26-unit line comes out 5 pixels high at zoom 3.05.
    QImage bild(10, 10, QImage::Format_RGB32);
    QPainter p(&bild);
    p.setFont(SchriftMitHoehe(QStringLiteral("Arial"), 26));
    p.scale(EinheitInPixel(2.9), EinheitInPixel(2.9));
    EXPECT_FALSE(leinwand::TextLesbar(p));
    // Scaling adds to what is already set, so the painter is reset before the next zoom.
    p.resetTransform();
    p.scale(EinheitInPixel(3.2), EinheitInPixel(3.2));
    EXPECT_TRUE(leinwand::TextLesbar(p));
    // A check that read only the vertical scale factor would see 0 after this turn.
    p.rotate(90); // turned text is as high
    EXPECT_TRUE(leinwand::TextLesbar(p));
}

TEST_F(PlatineZeichnen, AViewFullOfComponentsDrawsOutlinesWhereSymbolsCouldBeRead)
{
    // 1500 components in view paint themselves; one more and the view draws outlines, which
    // keeps a paint of a dense sheet within a frame.
    std::vector<PlTestBaustein*> alle;
    // All at one place, so that every one of them is in view.
    for (int i = 0; i < 1500; ++i)
        alle.push_back(neu(QPoint(200, 200)));
    zeichne(5);
    EXPECT_EQ(alle.front()->Gezeichnet, 1);
    neu(QPoint(200, 200));
    zeichne(5);
    // Still 1: the additional component turned this paint into outlines, although the zoom is
    // large enough for symbols.
    EXPECT_EQ(alle.front()->Gezeichnet, 1);
    // Printing draws everything.
    pl.PrintFlag = true;
    // The limit on the number of components does not apply to printing, so the first one paints
    // itself a second time.
    zeichne(5);
    EXPECT_EQ(alle.front()->Gezeichnet, 2);
}

TEST_F(PlatineZeichnen, NothingWhileNoPaint)
{
    pl.NoPaint = true;
    // The fill from zeichne is untouched, so not even the background was drawn.
    EXPECT_EQ(zeichne(5).pixelColor(50, 50), QColor(0, 0, 0));
}

} // namespace
