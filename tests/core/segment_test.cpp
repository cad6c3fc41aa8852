/*
 * Checks how a sheet keeps its wires in one canonical form while they are drawn, moved, deleted,
 * tidied and loaded, and how pins learn that they are wired. Most tests use a fixture with a fresh
 * sheet, drive it by clicks or direct calls, then compare a sorted list of plain wire values. The
 * random tests instead run a slow model of the rules beside the sheet and compare the list order
 * too. Loaded wires are first added raw and get their canonical form from one call afterwards, so
 * that call must follow the last wire.
 */
#include "core/segment.h"

#include "core/grundbt.h"
#include "core/platine.h"
#include "base/typedstream.h"

#include <QBuffer>
#include <QTransform>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

namespace {

// 2 inputs and 1 output at (300, 300): inputs end at (260, 340) and (260, 380), the output at
// (440, 360); the box runs from x 300 to 400.
class SegTestBaustein : public TGrundBT {
public:
    SegTestBaustein()
    {
        SetEingangsAnz(2);
        SetAusgangsAnz(1);
    }
    TPinAnzahl PinGrenze() const override { return {MaxPinAnzahl, MaxPinAnzahl}; } // counts as a setting
};

// A wire as the tests compare them: its ends and dots.
struct SegDraht {
    // a stands for Start and b for Stop, and equality does not try them the other way round.
    // Expected wires must therefore be written from left to right, or from top to bottom.
    QPoint a, b;
    bool lpA = false, lpB = false;
    friend bool operator==(const SegDraht& x, const SegDraht& y)
    {
        return x.a == y.a && x.b == y.b && x.lpA == y.lpA && x.lpB == y.lpB;
    }
};

// GoogleTest finds this by the argument's type and uses it in failure messages. A star follows an
// end with a dot, as in (100,100)-(300,100)*.
void PrintTo(const SegDraht& d, std::ostream* os)
{
    *os << "(" << d.a.x() << "," << d.a.y() << ")" << (d.lpA ? "*" : "") << "-(" << d.b.x() << "," << d.b.y()
        << ")" << (d.lpB ? "*" : "");
}

// Orders by the ends alone. The dots take no part, so two wires with the same ends but different
// dots have no fixed order.
bool segKleiner(const SegDraht& x, const SegDraht& y)
{
    return std::tuple(x.a.x(), x.a.y(), x.b.x(), x.b.y()) < std::tuple(y.a.x(), y.a.y(), y.b.x(), y.b.y());
}

class Verdrahtung : public ::testing::Test {
protected:
    // The wires of the sheet (pin segments left out), in a fixed order.
    std::vector<SegDraht> draehte() const
    {
        std::vector<SegDraht> r;
        for (TBauteil* b : pl.BauteilListe)
            if (auto* s = dynamic_cast<TSegment*>(b); s && !s->IstPinSegment())
                r.push_back({s->Start, s->Stop, s->StartLP, s->StopLP});
        std::sort(r.begin(), r.end(), segKleiner);
        return r;
    }
    // Takes its list by value, so expected wires can be written in braces in any order and
    // compared with draehte().
    static std::vector<SegDraht> sortiert(std::vector<SegDraht> v)
    {
        std::sort(v.begin(), v.end(), segKleiner);
        return v;
    }
    // A polyline drawn in wire mode: a click at every point, a right click at the end.
    void zeichne(std::initializer_list<QPoint> punkte)
    {
        // Set on each call, because a drag before it leaves the sheet in the resting mode.
        pl.EditMode = emLine;
        for (const QPoint& p : punkte)
            pl.LeitungsKlick(p);
        pl.LeitungsRechtsKlick();
    }
    // Moved before it is added, so its pins are already at their final places when the sheet takes
    // it in. Relative to pos the inputs end at (-40, 40) and (-40, 80) and the output at (140,
    // 60).
    SegTestBaustein* baustein(QPoint pos)
    {
        auto* b = new SegTestBaustein;
        b->verschieben(pos - b->Pos);
        pl.BauteilAufnehmen(b);
        return b;
    }
    // Matches the ends in stored order only, so a is the left or upper one. Gives nullptr when
    // there is no such wire.
    TSegment* drahtBei(QPoint a, QPoint b) const
    {
        for (TBauteil* x : pl.BauteilListe)
            if (auto* s = dynamic_cast<TSegment*>(x); s && s->Start == a && s->Stop == b)
                return s;
        return nullptr;
    }
    // The sheet wants a press in both board and pixel coordinates; this maps one to the other at
    // the start zoom, matching abb().
    static QPoint pixel(QPoint P) { return PlatinenAbbildung(StartZoom).map(P); }
    static QTransform abb() { return PlatinenAbbildung(StartZoom); }
    // A move drag with the mouse in the resting mode: press on P, move by d, release.
    void zieheMitMaus(QPoint P, QPoint d)
    {
        // The press itself selects what lies under P, so no selection is needed before. MausBewegt
        // takes the new pointer position, not the distance, hence P + d. A failed ASSERT leaves
        // only this helper.
        pl.EditMode = emStandard;
        ASSERT_EQ(pl.LinksRunter(P, pixel(P), abb(), false), TPlatine::maZiehen);
        pl.MausBewegt(P + d);
        pl.LinksHoch(nullptr);
    }
    // The tidy-up command as the main window runs it.
    void aufraeumen()
    {
        // The selection is cleared first because the tidy-up reports its result as a selection.
        // Each call may make room for another, so it repeats until nothing changes; the limit of
        // 1000 turns an endless loop into an ordinary test failure.
        pl.AllesMarkieren(false);
        for (int i = 0; i < 1000 && pl.RedundanzEntfernen(); ++i) {
        }
    }
    // Like draehte(), but only for selected wires. Pin segments are left out because they are
    // marked along with their component.
    std::vector<SegDraht> markierteDraehte() const
    {
        std::vector<SegDraht> r;
        for (TBauteil* b : pl.BauteilListe)
            if (auto* s = dynamic_cast<TSegment*>(b); s && s->istMarkiert() && !s->IstPinSegment())
                r.push_back({s->Start, s->Stop, s->StartLP, s->StopLP});
        std::sort(r.begin(), r.end(), segKleiner);
        return r;
    }

    TPlatine pl;
};

// --- the segment itself ---

TEST(Segment, NormalisedAndGeometry)
{
    TSegment s;
    EXPECT_EQ(s.Start, QPoint(0, 0));
    EXPECT_EQ(s.Stop, QPoint(10, 10));
    EXPECT_EQ(s.Radius, 6);
    // Set the wrong way round on purpose: Normalize has to swap the ends and take the dot along
    // with its point.
    s.Start = QPoint(300, 100);
    s.Stop = QPoint(100, 100);
    s.StopLP = true;
    s.Normalize();
    EXPECT_EQ(s.Start, QPoint(100, 100));
    EXPECT_EQ(s.Stop, QPoint(300, 100));
    EXPECT_FALSE(s.BisteSenkrecht());
    EXPECT_TRUE(s.StartLP) << "the dot stays with its point";
    EXPECT_FALSE(s.StopLP);
    // The rectangle reaches 8 beyond the wire on each side: 100 - 8 = 92 and 300 + 8 = 308 along
    // it, 92 to 108 across it.
    EXPECT_EQ(s.MaxRect(), (TRect{92, 92, 308, 108}));
    EXPECT_TRUE(s.PunktAufSegment(QPoint(200, 100)));
    // The two ends do not count as on the segment, nor does a point one unit beside it or one
    // beyond its end. Wires meeting end to end are thus told apart from a wire ending inside
    // another.
    for (const QPoint p : {QPoint(100, 100), QPoint(300, 100), QPoint(200, 101), QPoint(320, 100)})
        EXPECT_FALSE(s.PunktAufSegment(p)) << p.x() << "," << p.y();

    // SetzeEnden orders the ends by itself, so no Normalize is needed: the smaller y, 20, becomes
    // Start.
    s.SetzeEnden(QPoint(40, 200), QPoint(40, 20));
    EXPECT_EQ(s.Start, QPoint(40, 20));
    EXPECT_TRUE(s.BisteSenkrecht());
    // One unit past the end is already inside.
    EXPECT_TRUE(s.PunktAufSegment(QPoint(40, 21)));
    s.verschieben(QPoint(20, -20));
    EXPECT_EQ(s.Start, QPoint(60, 0));
    EXPECT_EQ(s.Stop, QPoint(60, 180));
}

TEST(Segment, WireIsClickedInsideItsMaxRectPinSegmentNever)
{
    const QTransform abb = PlatinenAbbildung(StartZoom);
    TSegment s;
    s.SetzeEnden(QPoint(100, 100), QPoint(300, 100));
    // y 104 lies within the rectangle's 92 to 108 and y 120 lies outside it. The hit test works in
    // pixels, so the points are mapped first.
    EXPECT_TRUE(s.angeklickt(abb.map(QPoint(200, 104)), abb));
    EXPECT_FALSE(s.angeklickt(abb.map(QPoint(200, 120)), abb));

    SegTestBaustein b;
    // Belonging to a component is what makes it a pin segment. The point that hit the free wire
    // above must now miss.
    s.Bauteil = &b;
    EXPECT_FALSE(s.angeklickt(abb.map(QPoint(200, 104)), abb));
}

TEST(Segment, RecordRoundTripAndBytes)
{
    TSegment s;
    s.SetzeEnden(QPoint(100, 200), QPoint(300, 200));
    s.StartLP = true;
    QBuffer puffer;
    puffer.open(QIODevice::ReadWrite);
    {
        // The writer is gone at the end of this scope, before the bytes are looked at.
        TWriter w(puffer);
        s.WriteToStream(w);
    }
    // BauteilVersion 0, the four coordinates, then the dot at Start and the one at Stop.
    const QByteArray erwartet = QByteArray::fromHex("0200" "0264" "03c800" "032c01" "03c800" "09" "08");
    // Compared as hex text so that a difference can be read in the failure message.
    EXPECT_EQ(puffer.data().toHex(), erwartet.toHex());

    // Writing left the position at the end of the buffer; without going back the reader would find
    // nothing.
    puffer.seek(0);
    // A new segment runs from (0, 0) to (10, 10), so matching ends below can only have come from
    // the record.
    TSegment t;
    {
        TReader r(puffer);
        t.ReadFromStream(r, 47);
    }
    EXPECT_EQ(t.Start, s.Start);
    EXPECT_EQ(t.Stop, s.Stop);
    EXPECT_TRUE(t.StartLP);
    EXPECT_FALSE(t.StopLP);
}

// --- drawing wires: the canonical form ---

struct SegFall {
    // One drawing and the wiring it must end in; the name is what a failure prints.
    const char* name;
    std::vector<std::vector<QPoint>> linien; // polylines drawn in this order
    std::vector<SegDraht> ergebnis;
};

void PrintTo(const SegFall& f, std::ostream* os)
{
    *os << f.name;
}

class VerdrahtungFall : public Verdrahtung, public ::testing::WithParamInterface<SegFall> {};

TEST_P(VerdrahtungFall, GivesTheCanonicalWiring)
{
    // The clicks are repeated here because zeichne takes an initializer list and the case holds
    // vectors.
    const SegFall& f = GetParam();
    for (const auto& linie : f.linien) {
        pl.EditMode = emLine;
        for (const QPoint& p : linie)
            pl.LeitungsKlick(p);
        pl.LeitungsRechtsKlick();
    }
    EXPECT_EQ(draehte(), sortiert(f.ergebnis));
    // The touch list holds the wires involved in a step while it runs; one left in it could be
    // drawn into the next step.
    EXPECT_TRUE(pl.TouchList.empty());
}

// A, M and E lie on one horizontal line with M in the middle, and U lies 200 below M. Most cases
// turn on how many wire ends meet in M.
const QPoint segA(100, 100), segM(300, 100), segE(500, 100), segU(300, 300);

// Two collinear ends in a point merge, two at a corner stay without a dot, and three or more stay
// apart with dots. A mere crossing has no end in the point and connects nothing. In the last case
// (101, 98) snaps to (100, 100), and the second click gives x 300 but takes y 100 from the first,
// since the wire must be straight.
INSTANTIATE_TEST_SUITE_P(
    Faelle, VerdrahtungFall,
    ::testing::Values(
        SegFall{"EndInsideAWireSplitsItWithADot",
                {{segA, segE}, {segU, segM}},
                {{segA, segM, false, true}, {segM, segE, true, false}, {segM, segU, true, false}}},
        SegFall{"WireAcrossAnEndSplitsTheNewWire",
                {{segM, segU}, {segA, segE}},
                {{segA, segM, false, true}, {segM, segE, true, false}, {segM, segU, true, false}}},
        SegFall{"OntoTheEndOfACollinearWireMerges", {{segA, segM}, {segM, segE}}, {{segA, segE}}},
        SegFall{"CollinearPiecesOfOnePolylineMerge", {{segA, segM, segE}}, {{segA, segE}}},
        SegFall{"OverlappingCollinearWiresMerge", {{segA, segM}, {QPoint(200, 100), segE}}, {{segA, segE}}},
        SegFall{"WithAThirdWireAtThePointTheyStayApart",
                {{segA, segM}, {segM, segU}, {segM, segE}},
                {{segA, segM, false, true}, {segM, segE, true, false}, {segM, segU, true, false}}},
        SegFall{"ThirdWireAddedLaterSplitsTheMergedOne",
                {{segA, segM}, {segM, segE}, {segU, segM}},
                {{segA, segM, false, true}, {segM, segE, true, false}, {segM, segU, true, false}}},
        SegFall{"CrossingWithoutAnEndConnectsNothing",
                {{QPoint(100, 200), QPoint(500, 200)}, {segM, segU}},
                {{QPoint(100, 200), QPoint(500, 200)}, {segM, segU}}},
        SegFall{"CornerOfAPolylineKeepsTwoSegmentsWithoutDot", {{segA, segM, segU}}, {{segA, segM}, {segM, segU}}},
        SegFall{"FourWaysMeetWithDots",
                {{segA, segE}, {QPoint(300, -100), segM, segU}},
                {{segA, segM, false, true},
                 {segM, segE, true, false},
                 {QPoint(300, -100), segM, false, true},
                 {segM, segU, true, false}}},
        SegFall{"ClicksAreStraightenedAndSnapped",
                {{QPoint(101, 98), QPoint(309, 113)}},
                {{segA, segM}}}));

TEST_F(Verdrahtung, SegmentsOfTheSheetAreInItsSegmentList)
{
    zeichne({segA, segM, segU});
    // The corner at M keeps two wires, so two entries are expected.
    EXPECT_EQ(pl.SegmentListe.size(), 2u);
    // The segment list is a second view of objects that are also in the main list; one found only
    // here would have been left behind by a deletion.
    for (TSegment* s : pl.SegmentListe)
        EXPECT_TRUE(std::find(pl.BauteilListe.begin(), pl.BauteilListe.end(), s) != pl.BauteilListe.end());
    EXPECT_TRUE(pl.IstSegment(pl.SegmentListe.front()));
    EXPECT_EQ(pl.AnzahlMarkierte(), 0);
}

// --- pins ---

TEST_F(Verdrahtung, EveryPinHasAPinSegmentAtItsConnectionPoint)
{
    // Two inputs and one output give three pin segments, though no wire has been drawn.
    auto* b = baustein(QPoint(300, 300));
    ASSERT_EQ(pl.SegmentListe.size(), 3u);
    const TBauteilPin* pins[3] = {b->E_Pin[0], b->E_Pin[1], b->A_Pin[0]};
    for (int i = 0; i < 3; ++i) {
        const TSegment* s = pins[i]->S;
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->Bauteil, b);
        EXPECT_EQ(s->Eingang, i < 2);
        // Index counts separately for inputs and outputs, so the output starts again at 0.
        EXPECT_EQ(s->Index, i < 2 ? uint32_t(i) : 0u);
        // A pin segment has no length: both ends lie on the pin's connection point.
        EXPECT_EQ(s->Start, pins[i]->Pos);
        EXPECT_EQ(s->Stop, pins[i]->Pos);
        EXPECT_EQ(s->Pin(), pins[i]);
        EXPECT_FALSE(s->istMarkiert()) << "it follows its component";
    }
    EXPECT_EQ(pl.AnzahlMarkierte(), 0);
    // Selecting the component marks its pin segments too, but they are not counted, so the number
    // of selected objects stays 1.
    pl.BtMarkieren(b, true);
    for (const TBauteilPin* p : pins)
        EXPECT_TRUE(p->S->istMarkiert());
    EXPECT_EQ(pl.AnzahlMarkierte(), 1);
    EXPECT_EQ(pl.MarkiertesBauteil(), b);

    // Pin hit tests of the pin segment itself.
    TSegment* e0 = b->E_Pin[0]->S;
    // (269, 349) is 9 away from the pin end (260, 340) in both directions and hits; (270, 340) is
    // 10 away and misses. The result points at the segment's own Start, not at a copy.
    EXPECT_EQ(e0->MausAufAnschluss(QPoint(269, 349), abb()), &e0->Start);
    EXPECT_EQ(e0->MausAufAnschluss(QPoint(270, 340), abb()), nullptr);
    // The spot for inverting a pin is at the box, x 300, and apart from the connection point at x
    // 260, so one press cannot mean both.
    EXPECT_EQ(e0->MausInvertiertAnschluss(QPoint(300, 340), abb()), e0);
    EXPECT_EQ(e0->MausInvertiertAnschluss(QPoint(260, 340), abb()), nullptr);
}

TEST_F(Verdrahtung, WireEndOnAPinMarksItMovingOrDeletingTheWireClearsIt)
{
    auto* b = baustein(QPoint(300, 300));
    // Ends on the first input at (260, 340); the second input is 40 lower and must stay free.
    zeichne({QPoint(100, 340), QPoint(260, 340)});
    EXPECT_TRUE(b->E_Pin[0]->Belegt);
    EXPECT_FALSE(b->E_Pin[1]->Belegt);
    EXPECT_EQ(draehte(), (std::vector<SegDraht>{{QPoint(100, 340), QPoint(260, 340)}}));

    // Dragged away on a slant: the rubber band is off and the pin is free.
    zieheMitMaus(QPoint(180, 340), QPoint(-40, -40));
    EXPECT_FALSE(b->E_Pin[0]->Belegt);
    EXPECT_EQ(draehte(), (std::vector<SegDraht>{{QPoint(60, 300), QPoint(220, 300)}}));

    // Back onto the pin: connected again when the move ends.
    zieheMitMaus(QPoint(140, 300), QPoint(40, 40));
    EXPECT_TRUE(b->E_Pin[0]->Belegt);

    // The drag left its selection behind, so it is cleared before the wire alone is chosen for
    // deletion.
    pl.AllesMarkieren(false);
    pl.BtMarkieren(drahtBei(QPoint(100, 340), QPoint(260, 340)), true);
    pl.OnDelete();
    EXPECT_FALSE(b->E_Pin[0]->Belegt);
    EXPECT_TRUE(draehte().empty());
    EXPECT_EQ(pl.SegmentListe.size(), 3u) << "the pin segments stay";
}

TEST_F(Verdrahtung, StraightMoveAwayFromAPinLeavesARubberBandWire)
{
    auto* b = baustein(QPoint(300, 300));
    zeichne({QPoint(100, 340), QPoint(260, 340)});
    // Straight up: the band from the pin to the wire's new end becomes a wire of its own.
    zieheMitMaus(QPoint(180, 340), QPoint(0, -100));
    EXPECT_TRUE(b->E_Pin[0]->Belegt);
    EXPECT_EQ(draehte(), (std::vector<SegDraht>{{QPoint(100, 240), QPoint(260, 240)},
                                                {QPoint(260, 240), QPoint(260, 340)}}));
}

TEST_F(Verdrahtung, WireStartedAtAPinEndInTheRestingMode)
{
    auto* b = baustein(QPoint(300, 300));
    // (441, 362) is close enough to the output at (440, 360) for the press to start a wire at the
    // pin instead of dragging. That press is the first point, so one more click completes the
    // wire, and y 365 becomes 360.
    EXPECT_EQ(pl.LinksRunter(QPoint(441, 362), pixel(QPoint(441, 362)), abb(), false), TPlatine::maLeitung);
    EXPECT_EQ(pl.EditMode, emLine);
    pl.LeitungsKlick(QPoint(600, 365));
    pl.LeitungsRechtsKlick();
    EXPECT_TRUE(b->A_Pin[0]->Belegt);
    EXPECT_EQ(draehte(), (std::vector<SegDraht>{{QPoint(440, 360), QPoint(600, 360)}}));
}

TEST_F(Verdrahtung, MovingAComponentTakesItsPinSegmentsAlong)
{
    auto* b = baustein(QPoint(300, 300));
    auto* c = baustein(QPoint(800, 300));
    zeichne({QPoint(440, 360), QPoint(600, 360)});
    ASSERT_TRUE(b->A_Pin[0]->Belegt);
    // c dropped with its first input on the wire's loose end.
    pl.AllesMarkieren(false);
    pl.BtMarkieren(c, true);
    // c's first input is at (760, 340). Moving the grip from (800, 300) to (640, 320) shifts it by
    // (-160, 20), onto the wire's loose end at (600, 360).
    pl.VerschiebenBeginnen(QPoint(800, 300));
    pl.Verschieben(QPoint(640, 320));
    // false ends the move and keeps the objects; true would delete them.
    pl.VerschiebenEnde(false);
    EXPECT_EQ(c->E_Pin[0]->Pos, QPoint(600, 360));
    // The pin segment is a separate object, so it is checked apart from the pin: if it stayed
    // behind, wires would connect at the old place.
    EXPECT_EQ(c->E_Pin[0]->S->Start, QPoint(600, 360));
    EXPECT_TRUE(c->E_Pin[0]->Belegt);
    EXPECT_FALSE(c->E_Pin[1]->Belegt);
}

TEST_F(Verdrahtung, DeletingAComponentTakesItsPinSegmentsAndFreesTheWire)
{
    auto* b = baustein(QPoint(300, 300));
    zeichne({QPoint(440, 360), QPoint(600, 360)});
    pl.AllesMarkieren(false);
    pl.BtMarkieren(b, true);
    pl.OnDelete();
    // The three pin segments go with the component and only the wire is left. It keeps its full
    // length although one end now touches nothing.
    EXPECT_EQ(pl.SegmentListe.size(), 1u);
    EXPECT_EQ(draehte(), (std::vector<SegDraht>{{QPoint(440, 360), QPoint(600, 360)}}));
}

TEST_F(Verdrahtung, ChangedPinsGetNewPinSegmentsThatConnect)
{
    auto* b = baustein(QPoint(300, 300));
    // A wire ending where a third input will be.
    zeichne({QPoint(100, 420), QPoint(260, 420)});
    // The new count renews the pins while the component is on the sheet. Their pin segments must
    // be made anew and tested against wires already lying there, or the waiting wire would stay
    // unconnected.
    b->SetEingangsAnz(3); // inputs at y 340, 380, 420
    ASSERT_EQ(b->E_Pin[2]->Pos, QPoint(260, 420));
    EXPECT_TRUE(b->E_Pin[2]->Belegt);
    EXPECT_FALSE(b->E_Pin[0]->Belegt);
    EXPECT_EQ(pl.SegmentListe.size(), 5u); // four pins and the wire
    for (const auto* liste : {&b->E_Pin, &b->A_Pin})
        for (const TBauteilPin* p : *liste) {
            // Checked for the first two inputs and the output as well, because they are affected
            // by the change too, not just the added pin.
            ASSERT_NE(p->S, nullptr);
            EXPECT_EQ(p->S->Start, p->Pos);
            EXPECT_FALSE(p->S->istMarkiert());
        }
}

TEST_F(Verdrahtung, PinSwapRebuildsThePinSegments)
{
    auto* b = baustein(QPoint(300, 300));
    zeichne({QPoint(100, 340), QPoint(260, 340)});
    pl.AllesMarkieren(false);
    pl.BtMarkieren(b, true);
    // The inputs change to the right side and the output to the left, at (260, 360). The wire
    // still ends at (260, 340), 20 above it, so nothing is connected any more.
    pl.OnTauschen();
    EXPECT_FALSE(b->E_Pin[0]->Belegt);
    for (const auto* liste : {&b->E_Pin, &b->A_Pin})
        for (const TBauteilPin* p : *liste)
            EXPECT_EQ(p->S->Start, p->Pos);
    EXPECT_EQ(b->A_Pin[0]->Pos, QPoint(260, 360));
}

// A dialog that swaps the pin sides without renewing the pins.
class SegTauschDialog : public SegTestBaustein {
public:
    // Without this flag the properties command would have no dialog to run.
    SegTauschDialog() { HasteDialog = true; }
    int32_t ShowDlg() override
    {
        // Moves the pins only; bringing the pin segments along is left to the sheet, and that is
        // what the test below checks. No window is opened.
        SetPinTausch(!PinTausch());
        return 1;
    }
};

TEST_F(Verdrahtung, PinsMovedByADialogTakeTheirPinSegmentsAlong)
{
    auto* b = new SegTauschDialog;
    // Placed by hand because baustein() creates the plain component.
    b->verschieben(QPoint(300, 300) - b->Pos);
    pl.BauteilAufnehmen(b);
    zeichne({QPoint(100, 340), QPoint(260, 340)});
    ASSERT_TRUE(b->E_Pin[0]->Belegt);
    pl.AllesMarkieren(false);
    pl.BtMarkieren(b, true);
    // After the dialog the sheet must compare the pins with their segments again. The wire's end
    // at (260, 340) then meets neither the inputs, now on the right, nor the output at y 360.
    pl.OnEigenschaften();
    for (const auto* liste : {&b->E_Pin, &b->A_Pin})
        for (const TBauteilPin* p : *liste) {
            ASSERT_NE(p->S, nullptr);
            EXPECT_EQ(p->S->Start, p->Pos);
            EXPECT_FALSE(p->Belegt);
        }
}

TEST_F(Verdrahtung, AssignedPropertiesRewireOnlyWhereTheComponentsAre)
{
    auto* vorlage = baustein(QPoint(300, 300));
    auto* ziel = baustein(QPoint(300, 800));
    zeichne({QPoint(100, 840), QPoint(260, 840)}); // on ziel's first input
    ASSERT_TRUE(ziel->E_Pin[0]->Belegt);
    pl.AllesMarkieren(false);
    pl.BtMarkieren(vorlage, true);
    pl.BtMarkieren(ziel, true);
    // With three inputs against two the record cannot be applied to ziel without replacing its
    // pins, so the sheet has to wire them again.
    vorlage->SetEingangsAnz(3); // the record renews ziel's pins too
    pl.EigenschaftenUebernehmen(vorlage);
    ASSERT_EQ(ziel->EingangsAnz(), 3);
    // The wire at (260, 840) did not move, so the renewed first input must find it again.
    EXPECT_TRUE(ziel->E_Pin[0]->Belegt);
    EXPECT_FALSE(ziel->E_Pin[1]->Belegt);
    // The wired state follows from what lies at each component's own place and must not be carried
    // from one to the other.
    for (const TBauteilPin* p : vorlage->E_Pin)
        EXPECT_FALSE(p->Belegt) << "nothing was wired at the template";
    for (const auto* liste : {&ziel->E_Pin, &ziel->A_Pin})
        for (const TBauteilPin* p : *liste)
            EXPECT_EQ(p->S->Start, p->Pos);
    EXPECT_TRUE(ziel->OnAnschluesse && ziel->OnOptimieren) << "its events are bound again";
}

// --- moving wires ---

TEST_F(Verdrahtung, MovedWireEndingInsideAnotherSplitsItWhenTheMoveEnds)
{
    zeichne({segA, segE});
    zeichne({QPoint(300, 200), QPoint(300, 400)});
    // The upper end goes from (300, 200) to (300, 100), which is inside the long wire, so that
    // wire is cut there and three ends meet with dots.
    zieheMitMaus(QPoint(300, 300), QPoint(0, -100));
    EXPECT_EQ(draehte(), sortiert({{segA, segM, false, true}, {segM, segE, true, false}, {segM, segU, true, false}}));
}

TEST_F(Verdrahtung, MovingABranchAwayMergesWhatStays)
{
    zeichne({segA, segE});
    zeichne({segU, segM});
    ASSERT_EQ(draehte().size(), 3u);
    // Slanted, so no rubber band: the junction is left with two collinear pieces.
    zieheMitMaus(QPoint(300, 200), QPoint(100, 60));
    EXPECT_EQ(draehte(), sortiert({{segA, segE}, {QPoint(400, 160), QPoint(400, 360)}}));
}

TEST_F(Verdrahtung, RightButtonEndsADragByDeleting)
{
    zeichne({segA, segM});
    pl.EditMode = emStandard;
    ASSERT_EQ(pl.LinksRunter(segA + QPoint(100, 0), pixel(QPoint(200, 100)), abb(), false), TPlatine::maZiehen);
    pl.MausBewegt(QPoint(200, 200));
    // true deletes what is being dragged, so the wire is neither dropped at y 200 nor put back.
    pl.VerschiebenEnde(true);
    EXPECT_TRUE(draehte().empty());
}

// --- tidy up ---

TEST_F(Verdrahtung, TidyUpSelectsNothingWhenEveryEndMeetsSomething)
{
    auto* b = baustein(QPoint(300, 300));
    auto* c = baustein(QPoint(800, 300));
    // Three wires run from the output at (440, 360) by way of two corners to the input at (760,
    // 340), so each end meets a wire or a pin.
    zeichne({b->A_Pin[0]->Pos, QPoint(600, 360), QPoint(600, 340), c->E_Pin[0]->Pos});
    // A click twice on one point leaves a zero-length wire; tidying takes it away.
    zeichne({QPoint(600, 340), QPoint(600, 340)});
    ASSERT_EQ(draehte().size(), 4u);
    aufraeumen();
    // The wire without length is deleted outright, not just selected, which brings four wires down
    // to three.
    EXPECT_EQ(draehte().size(), 3u);
    EXPECT_TRUE(markierteDraehte().empty());
    EXPECT_EQ(pl.AnzahlMarkierte(), 0);
}

TEST_F(Verdrahtung, TidyUpSelectsADanglingChainAsAWhole)
{
    auto* b = baustein(QPoint(300, 300));
    auto* c = baustein(QPoint(800, 300));
    zeichne({b->A_Pin[0]->Pos, QPoint(600, 360), QPoint(600, 340), c->E_Pin[0]->Pos});
    const std::vector<SegDraht> haengend = {{QPoint(440, 360), QPoint(440, 500)},
                                            {QPoint(440, 500), QPoint(540, 500)},
                                            {QPoint(540, 500), QPoint(540, 600)}};
    // Branches off at the output, and its last end at (540, 600) meets nothing. Only that last
    // wire hangs loose at first; the two before it count as dangling because they lead nowhere
    // else.
    zeichne({QPoint(440, 360), QPoint(440, 500), QPoint(540, 500), QPoint(540, 600)});
    aufraeumen();
    std::vector<SegDraht> gewaehlt = markierteDraehte();
    // Where the chain leaves the output the pin and two wires meet, so dots may be set there. This
    // test is about which wires are chosen, so they are cleared.
    for (SegDraht& d : gewaehlt)
        d.lpA = d.lpB = false;
    EXPECT_EQ(gewaehlt, sortiert(haengend));
    EXPECT_FALSE(b->istMarkiert());
    EXPECT_FALSE(c->istMarkiert());
    // Nothing else was deleted; deleting the selection leaves the connection.
    EXPECT_EQ(draehte().size(), 6u);
    pl.OnDelete();
    EXPECT_EQ(draehte().size(), 3u);
    EXPECT_TRUE(b->A_Pin[0]->Belegt);
    EXPECT_TRUE(c->E_Pin[0]->Belegt);
}

// --- loading ---

TEST_F(Verdrahtung, LoadedWiresAreMergedAndSplitAndPinsConnected)
{
    // As a file may hold them: two collinear pieces, a wire ending inside another, one on a pin.
    auto* b = baustein(QPoint(300, 300));
    // Adds a wire without merging or splitting, so the sheet holds the raw pieces until the call
    // that follows.
    const auto leg = [&](QPoint p, QPoint q) {
        auto* s = new TSegment;
        s->Start = p;
        s->Stop = q;
        pl.BauteilAufnehmen(s);
    };
    leg(QPoint(100, 600), QPoint(300, 600));
    leg(QPoint(300, 600), QPoint(500, 600));
    leg(QPoint(100, 800), QPoint(500, 800));
    leg(QPoint(300, 800), QPoint(300, 900));
    leg(QPoint(440, 360), QPoint(440, 500));
    pl.AllesMarkieren(false);
    // Five wires go in and five come out: the first two join into one, and the one at y 800 is cut
    // in two at x 300.
    pl.OptimiereGeladeneDatei();
    // Only the geometry is compared, so the dots are cleared on the copy.
    std::vector<SegDraht> geometrie = draehte();
    for (SegDraht& d : geometrie)
        d.lpA = d.lpB = false;
    EXPECT_EQ(geometrie, sortiert({{QPoint(100, 600), QPoint(500, 600)},
                                    {QPoint(100, 800), QPoint(300, 800)},
                                    {QPoint(300, 800), QPoint(500, 800)},
                                    {QPoint(300, 800), QPoint(300, 900)},
                                    {QPoint(440, 360), QPoint(440, 500)}}));
    EXPECT_TRUE(b->A_Pin[0]->Belegt);
}

TEST_F(Verdrahtung, RecordsOfASheetRebuildTheSameWiring)
{
    auto* b = baustein(QPoint(300, 300));
    zeichne({segA, segE});
    zeichne({segU, segM});
    zeichne({b->A_Pin[0]->Pos, QPoint(600, 360), QPoint(600, 500)});

    // Every wire written as the stream writes it, pin segments not at all.
    QBuffer puffer;
    puffer.open(QIODevice::ReadWrite);
    int anzahl = 0;
    {
        TWriter w(puffer);
        // Pin segments are skipped because each component makes its own when it is added; written
        // as wires they would come back twice.
        for (TBauteil* x : pl.BauteilListe)
            if (auto* s = dynamic_cast<TSegment*>(x); s && !s->IstPinSegment()) {
                s->WriteToStream(w);
                ++anzahl;
            }
    }
    TPlatine neu;
    auto* b2 = new SegTestBaustein;
    // Put at the place of the first component, since the pins find their wires by position alone.
    b2->verschieben(b->Pos - b2->Pos);
    neu.BauteilAufnehmen(b2);
    puffer.seek(0);
    {
        TReader r(puffer);
        // The records carry no count, so exactly as many are read as were written.
        for (int i = 0; i < anzahl; ++i) {
            auto* s = new TSegment;
            s->ReadFromStream(r, 47);
            neu.BauteilAufnehmen(s);
        }
    }
    neu.AllesMarkieren(false);
    neu.OptimiereGeladeneDatei();

    std::vector<SegDraht> wieder;
    for (TBauteil* x : neu.BauteilListe)
        if (auto* s = dynamic_cast<TSegment*>(x); s && !s->IstPinSegment())
            wieder.push_back({s->Start, s->Stop, s->StartLP, s->StopLP});
    // Here the dots are compared as well, because the records hold them.
    EXPECT_EQ(sortiert(wieder), draehte());
    EXPECT_TRUE(b2->A_Pin[0]->Belegt);
    EXPECT_FALSE(b2->E_Pin[0]->Belegt);
}

// --- the index gives the same wiring as looking at every pair ---

// The wiring rules done the plain way, over the whole list, pair after pair from the top.
class SegReferenz {
public:
    // a must be the left or upper end; the tests for points inside depend on it.
    struct S {
        QPoint a, b;
        bool lpA = false, lpB = false;
        bool senkrecht() const { return a.x() == b.x(); }
        // The ends themselves are outside: (100, 100) to (300, 100) holds (200, 100) but not (100,
        // 100). A wire of no length counts as vertical and holds no point at all.
        bool auf(QPoint p) const
        {
            if (a.x() == b.x())
                return p.x() == a.x() && p.y() > a.y() && p.y() < b.y();
            return p.y() == a.y() && p.x() > a.x() && p.x() < b.x();
        }
        bool endeGleich(const S& o) const { return a == o.a || a == o.b || b == o.a || b == o.b; }
    };

    // Only wires connected to the new one take part, in list order with the new one last. They are
    // merged, then split, and the dots are counted at the end because a split adds ends to a
    // point.
    void neuesSegment(QPoint p, QPoint q)
    {
        S s{p, q};
        if (s.a.x() > s.b.x() || (s.a.x() == s.b.x() && s.a.y() > s.b.y()))
            std::swap(s.a, s.b);
        liste.push_back(s);
        const size_t neu = liste.size() - 1;
        touch.clear();
        for (size_t i = 0; i < neu; ++i)
            if (verbunden(liste[i], liste[neu]))
                touch.push_back(i);
        touch.push_back(neu);
        verschmelzen();
        trennen();
        for (size_t t : touch)
            punkte(t);
    }

    // A loaded sheet: every segment at once, merged, dotted, then split.
    void geladen(const std::vector<std::pair<QPoint, QPoint>>& Segmente)
    {
        for (const auto& [p, q] : Segmente) {
            S s{p, q};
            if (s.a.x() > s.b.x() || (s.a.x() == s.b.x() && s.a.y() > s.b.y()))
                std::swap(s.a, s.b);
            liste.push_back(s);
        }
        touch.clear();
        for (size_t i = 0; i < liste.size(); ++i)
            touch.push_back(i);
        verschmelzen();
        for (size_t t : touch)
            punkte(t);
        trennen();
    }

    // Its order is part of the result: a merge keeps the earlier wire's place and a split appends
    // the new piece.
    std::vector<S> liste;

private:
    // Connected means a common end, or an end of one inside the other. Two wires crossing in their
    // middles are not.
    static bool verbunden(const S& x, const S& y)
    {
        return x.endeGleich(y) || y.auf(x.a) || y.auf(x.b) || x.auf(y.a) || x.auf(y.b);
    }
    // Counts wires, not ends, so a wire of no length counts once at its point. Only the touched
    // wires are looked at.
    int zahl(QPoint p) const
    {
        int n = 0;
        for (size_t t : touch)
            n += liste[t].a == p || liste[t].b == p;
        return n;
    }
    // Three or more wires set the dot and exactly two clear it. A single one leaves it alone, so
    // an end that meets nothing in the touch list keeps what it had.
    void punkte(size_t t)
    {
        S& s = liste[t];
        for (auto [p, lp] : {std::pair{s.a, &s.lpA}, std::pair{s.b, &s.lpB}}) {
            const int n = zahl(p);
            if (n > 2)
                *lp = true;
            else if (n == 2)
                *lp = false;
        }
    }
    // Both must lie on the same line and meet in a point, at an end or inside, where fewer than
    // three wires end. With A to M, M to E and M to U the count in M is 3, so the first two stay
    // apart; without the third it is 2 and they join.
    bool kann(const S& x, const S& y) const
    {
        if (x.senkrecht() != y.senkrecht())
            return false;
        if (x.senkrecht() ? x.a.x() != y.a.x() : x.a.y() != y.a.y())
            return false;
        for (QPoint p : {x.a, x.b})
            for (QPoint q : {y.a, y.b})
                if (p == q && zahl(p) < 3)
                    return true;
        for (QPoint p : {x.a, x.b})
            if (y.auf(p) && zahl(p) < 3)
                return true;
        for (QPoint q : {y.a, y.b})
            if (x.auf(q) && zahl(q) < 3)
                return true;
        return false;
    }
    // Erasing moves the later wires down by one, so the larger indices must follow: with 2, 5 and
    // 7 touched, removing 5 leaves 2 and 6.
    void entferne(size_t idx)
    {
        liste.erase(liste.begin() + long(idx));
        std::vector<size_t> neu;
        for (size_t t : touch)
            if (t != idx)
                neu.push_back(t > idx ? t - 1 : t);
        touch = neu;
    }
    void verschmelzen()
    {
        // After each merge the search starts again from the first pair, because the indices and
        // the counts in the points have changed. Which pair comes first matters for the result and
        // for the list order.
        for (bool weiter = true; weiter;) {
            weiter = false;
            for (size_t i = 0; i < touch.size() && !weiter; ++i)
                for (size_t j = i + 1; j < touch.size() && !weiter; ++j) {
                    S& x = liste[touch[i]];
                    const S y = liste[touch[j]];
                    if (!kann(x, y))
                        continue;
                    // Each end keeps the dot of the piece it came from.
                    const S alt = x;
                    if (x.senkrecht()) {
                        x.a.setY(std::min({x.a.y(), y.a.y()}));
                        x.b.setY(std::max({x.b.y(), y.b.y()}));
                    } else {
                        x.a.setX(std::min({x.a.x(), y.a.x()}));
                        x.b.setX(std::max({x.b.x(), y.b.x()}));
                    }
                    // Where both pieces end in the point, the dot of the earlier one, x, is taken.
                    const auto dot = [&](QPoint p) {
                        if (p == alt.a)
                            return alt.lpA;
                        if (p == alt.b)
                            return alt.lpB;
                        return p == y.a ? y.lpA : y.lpB;
                    };
                    x.lpA = dot(x.a);
                    x.lpB = dot(x.b);
                    entferne(touch[j]);
                    // One wire less ends in the points concerned, so the dots are counted again
                    // before the next pair is tried.
                    for (size_t t : touch)
                        punkte(t);
                    weiter = true;
                }
        }
    }
    void trennen()
    {
        for (bool weiter = true; weiter;) {
            weiter = false;
            for (size_t i = 0; i < touch.size() && !weiter; ++i)
                for (size_t j = i + 1; j < touch.size() && !weiter; ++j) {
                    // Each pair is tried both ways round, since either wire may end inside the
                    // other.
                    for (auto [teilt, wird] : {std::pair{touch[i], touch[j]}, std::pair{touch[j], touch[i]}}) {
                        for (QPoint p : {liste[teilt].a, liste[teilt].b})
                            if (liste[wird].auf(p)) {
                                // The old far end is saved before it is overwritten. A wire from
                                // 100 to 500 cut at 300 becomes 100 to 300 in its old place, and
                                // 300 to 500 goes to the end of the list.
                                const QPoint alt = liste[wird].b;
                                liste[wird].b = p;
                                // Growing the list can move its contents, so this method works
                                // with indices and copied points and holds no reference across
                                // this line.
                                liste.push_back(S{p, alt});
                                touch.push_back(liste.size() - 1);
                                weiter = true;
                                break;
                            }
                        // Leaves the pair once a cut is made, so that the search starts over with
                        // the new piece in the touch list.
                        if (weiter)
                            break;
                    }
                }
        }
    }

    // Indices into liste of the wires that take part in the current step; they must be adjusted
    // when an entry is erased.
    std::vector<size_t> touch;
};

class VerdrahtungZufall : public Verdrahtung, public ::testing::WithParamInterface<unsigned> {};

TEST_P(VerdrahtungZufall, IndexedWiringMatchesThePlainRulesOnRandomDrawings)
{
    // The seed is the parameter, so a failing drawing can be repeated.
    std::mt19937 zufall(GetParam());
    // A small grid, so wires meet, cross, overlap and branch all the time.
    std::uniform_int_distribution<int> koordinate(0, 10), laenge(-6, 6), richtung(0, 1);
    SegReferenz ref;
    for (int n = 0; n < 400; ++n) {
        const QPoint p(koordinate(zufall) * 20, koordinate(zufall) * 20);
        // Lengths run from -120 to 120 in steps of 20. Negative ones give the ends in reverse
        // order, and 0 gives a wire without length, so both sides must cope with these too.
        const int l = laenge(zufall) * 20;
        const QPoint q = richtung(zufall) ? p + QPoint(l, 0) : p + QPoint(0, l);
        pl.NeuesSegment(p, q);
        ref.neuesSegment(p, q);

        // Same segments, in the same list order, with the same dots.
        std::vector<SegDraht> ist;
        // There are no components on this sheet, so no pin segments have to be left out.
        for (TBauteil* b : pl.BauteilListe)
            if (auto* s = dynamic_cast<TSegment*>(b))
                ist.push_back({s->Start, s->Stop, s->StartLP, s->StopLP});
        std::vector<SegDraht> soll;
        for (const auto& s : ref.liste)
            soll.push_back({s.a, s.b, s.lpA, s.lpB});
        // Prints both lists side by side from the first difference, sheet on the left and model on
        // the right, and then the wire that caused it.
        if (ist != soll) {
            for (size_t k = 0; k < std::max(ist.size(), soll.size()); ++k)
                if (k >= ist.size() || k >= soll.size() || !(ist[k] == soll[k])) {
                    std::cerr << "first difference at " << k << "\n";
                    for (size_t m = k; m < std::max(ist.size(), soll.size()); ++m) {
                        if (m < ist.size())
                            PrintTo(ist[m], &std::cerr);
                        std::cerr << "   |   ";
                        if (m < soll.size())
                            PrintTo(soll[m], &std::cerr);
                        std::cerr << "\n";
                    }
                    break;
                }
            std::cerr << "wire " << p.x() << "," << p.y() << " - " << q.x() << "," << q.y() << "\n";
        }
        // Stops at the first difference, because later wires would build on two different
        // drawings.
        ASSERT_EQ(ist, soll) << "after wire " << n;
    }
    EXPECT_EQ(pl.SegmentListe.size(), ref.liste.size());
}

// Both random tests of this class run once with each of these seeds.
INSTANTIATE_TEST_SUITE_P(Saaten, VerdrahtungZufall, ::testing::Values(4711u, 1u, 2u, 3u));

// A loaded file as it may come: few points, so many ends meet in each, duplicates, overlaps and
// pieces that only touch in a line.
TEST_P(VerdrahtungZufall, LoadedWiringWithCrowdedPointsMatchesThePlainRules)
{
    std::mt19937 zufall(GetParam());
    // Five by five points and lengths of at most 40 for 120 wires, so many wires must share their
    // ends.
    std::uniform_int_distribution<int> koordinate(0, 4), laenge(-2, 2), richtung(0, 1);
    std::vector<std::pair<QPoint, QPoint>> segmente;
    for (int n = 0; n < 120; ++n) {
        const QPoint p(koordinate(zufall) * 20, koordinate(zufall) * 20);
        const int l = laenge(zufall) * 20;
        segmente.emplace_back(p, richtung(zufall) ? p + QPoint(l, 0) : p + QPoint(0, l));
    }
    // The ends go in unordered and no rule is applied yet; ordering them is part of what the load
    // call has to do.
    for (const auto& [p, q] : segmente) {
        auto* s = new TSegment;
        s->Start = p;
        s->Stop = q;
        pl.BauteilAufnehmen(s);
    }
    pl.AllesMarkieren(false);
    pl.OptimiereGeladeneDatei();
    SegReferenz ref;
    ref.geladen(segmente);

    std::vector<SegDraht> ist, soll;
    for (TBauteil* b : pl.BauteilListe)
        if (auto* s = dynamic_cast<TSegment*>(b))
            ist.push_back({s->Start, s->Stop, s->StartLP, s->StopLP});
    for (const auto& s : ref.liste)
        soll.push_back({s.a, s.b, s.lpA, s.lpB});
    // Compared unsorted, so the load must also leave the wires in the same list order as the
    // model.
    EXPECT_EQ(ist, soll);
}

// Many ends in one point: the wires stay apart and every one carries the dot there, and a pin
// on that point counts as wired.
TEST_F(Verdrahtung, ManyEndsInOnePointStayApartWithTheirDots)
{
    auto* b = baustein(QPoint(300, 300));
    const QPoint mitte = b->A_Pin[0]->Pos;
    const QPoint richtung[4] = {{200, 0}, {-200, 0}, {0, 200}, {0, -200}};
    // A hundred equal wires in each of four directions. The middle point has 400 ends and each
    // outer point 100, so nothing may merge, not even equal or opposite wires, and both ends of
    // each wire carry a dot.
    for (int i = 0; i < 400; ++i) {
        auto* s = new TSegment;
        s->Start = mitte;
        s->Stop = mitte + richtung[i % 4];
        pl.BauteilAufnehmen(s);
    }
    pl.AllesMarkieren(false);
    pl.OptimiereGeladeneDatei();
    const std::vector<SegDraht> alle = draehte();
    ASSERT_EQ(alle.size(), 400u);
    for (const SegDraht& d : alle)
        EXPECT_TRUE(d.lpA && d.lpB) << d.a.x() << "," << d.a.y();
    EXPECT_TRUE(b->A_Pin[0]->Belegt);
}

// Deleting a selection in one command leaves the sheet as deleting its objects one at a time:
// the same wires and dots, numbers, wired pins and pin segments, and the hook called in list order.
TEST(VerdrahtungLoeschen, ASelectionGoesAsItsObjectsOneByOne)
{
    // What is compared between the two ways of deleting. It holds values and places rather than
    // pointers, since the two sheets have different objects.
    struct Stand {
        std::vector<SegDraht> draehte;
        std::vector<int32_t> nummern;
        std::vector<bool> belegt;
        std::vector<size_t> entfernt; // by place on the sheet before
        size_t objekte = 0, segmente = 0;
    };
    // Builds the same sheet on each call and deletes the same objects, either one at a time or as
    // a single selection, then records what is left.
    const auto bauen = [](TPlatine& p, bool einzeln) {
        std::vector<TBauteil*> alle, weg;
        // 4 x 4 components, each output wired to the first input of the next column, and a
        // vertical wire through the bends of every column, so wires branch with dots.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                auto* b = new SegTestBaustein;
                b->verschieben(QPoint(300 + 400 * c, 300 + 300 * r) - b->Pos);
                p.BauteilAufnehmen(b);
                alle.push_back(b);
                // Picks places 0, 3, 6, 9, 12 and 15, so six of the sixteen components go.
                if ((r * 4 + c) % 3 == 0)
                    weg.push_back(b);
            }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) {
                // aus is the output in column c and ein the first input in column c + 1: 300 + 400
                // - 40 = 660 for c = 0. The wire bends at x 560, between the two.
                const QPoint aus(440 + 400 * c, 360 + 300 * r), ein(660 + 400 * c, 340 + 300 * r);
                p.NeuesSegment(aus, QPoint(560 + 400 * c, aus.y()));
                p.NeuesSegment(QPoint(560 + 400 * c, aus.y()), QPoint(560 + 400 * c, ein.y()));
                p.NeuesSegment(QPoint(560 + 400 * c, ein.y()), ein);
            }
        // Runs from the highest bend, y 340 in the first row, to the lowest, y 1260 in the last,
        // and so passes through the bends of the rows between.
        for (int c = 0; c < 3; ++c)
            p.NeuesSegment(QPoint(560 + 400 * c, 340), QPoint(560 + 400 * c, 1260));
        // Loose wires touching nothing go too.
        for (int i = 0; i < 3; ++i) {
            p.NeuesSegment(QPoint(3000, 300 + 100 * i), QPoint(3200, 300 + 100 * i));
            // The wire just made is the current object. Since it touches nothing it cannot be
            // merged into another, so the pointer stays good until the deletion.
            weg.push_back(p.AktBauteil);
        }
        p.AllesMarkieren(false);
        Stand st;
        // The pointer is only compared with those noted while building. An object that is not
        // among them would show as 16, one past the last place.
        p.OnEntferneBauteil = [&](TPlatine*, TIOBauteil* b) {
            st.entfernt.push_back(size_t(std::find(alle.begin(), alle.end(), b) - alle.begin()));
        };
        if (einzeln) {
            // Clearing the selection each time makes sure that each command deletes one object
            // only.
            for (TBauteil* b : weg) {
                p.AllesMarkieren(false);
                p.BtMarkieren(b, true);
                p.OnDelete();
            }
        } else {
            for (TBauteil* b : weg)
                p.BtMarkieren(b, true);
            p.OnDelete();
        }
        // The hook refers to local variables of this function, so it must be gone before they are.
        p.OnEntferneBauteil = nullptr;
        for (TBauteil* b : p.BauteilListe) {
            auto* s = dynamic_cast<TSegment*>(b);
            if (s && !s->IstPinSegment())
                st.draehte.push_back({s->Start, s->Stop, s->StartLP, s->StopLP});
            auto* io = dynamic_cast<TIOBauteil*>(b);
            // Only components have numbers and pins to record; segments were dealt with above.
            if (!io || s)
                continue;
            st.nummern.push_back(io->PRIndex());
            for (const auto* liste : {&io->E_Pin, &io->A_Pin})
                for (TBauteilPin* pin : *liste) {
                    st.belegt.push_back(pin->Belegt);
                    // Each pin keeps a pin segment of its own on the sheet, where the pin is.
                    EXPECT_TRUE(pin->S && pin->S->Bauteil == io && pin->S->Start == pin->Pos);
                    EXPECT_NE(std::find(p.SegmentListe.begin(), p.SegmentListe.end(), pin->S), p.SegmentListe.end());
                }
        }
        std::sort(st.draehte.begin(), st.draehte.end(), segKleiner);
        st.objekte = p.BauteilListe.size();
        st.segmente = p.SegmentListe.size();
        // The current object was the last loose wire, which is now deleted, so a pointer kept here
        // would lead to freed memory.
        EXPECT_EQ(p.AktBauteil, nullptr);
        return st;
    };
    TPlatine a, b;
    const Stand gesammelt = bauen(a, false), einzeln = bauen(b, true);
    EXPECT_EQ(gesammelt.draehte, einzeln.draehte);
    EXPECT_EQ(gesammelt.nummern, einzeln.nummern);
    EXPECT_EQ(gesammelt.belegt, einzeln.belegt);
    EXPECT_EQ(gesammelt.entfernt, einzeln.entfernt);
    // Also checked against fixed places, since two equal but wrong results would pass the
    // comparison above.
    EXPECT_EQ(gesammelt.entfernt, (std::vector<size_t>{0, 3, 6, 9, 12, 15}));
    EXPECT_EQ(gesammelt.objekte, einzeln.objekte);
    EXPECT_EQ(gesammelt.segmente, einzeln.segmente);
    // Sixteen components less the six deleted.
    EXPECT_EQ(gesammelt.nummern.size(), 10u);
    // Wires that lost a component on one end stay, without the dot that component's pin gave.
    EXPECT_NE(std::find(gesammelt.belegt.begin(), gesammelt.belegt.end(), false), gesammelt.belegt.end());
}

} // namespace
