/*
 * Drives the editing surface TDesign through its own calls and through simulated mouse input, and
 * reads the outcome back from Liste, Sizers, the widget parents and the order of the child
 * widgets. The fixture builds a fresh surface for each test, which then fills it by class name
 * through neu and dekor. Elements are selected by their index in Liste, and selecting one moves it
 * into a TSizer frame, so its own position is relative to that frame until Deselect(-1) puts it
 * back on the surface. Grid width, language and hidden panel are globals that the surface reads,
 * so a test sets them before the call that depends on them.
 */
#include "panel/design.h"

#include "panel/elementklassen.h"
#include "panel/elements/beschriftung.h"
#include "panel/selectionframe.h"
#include "platform/inifile.h"
#include "panel_testsupport.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace {

// A tab control held in memory. AddTab does not touch the index and SetTabIndex does not count as
// a change, so the fields show exactly which calls the surface made.
class FakeTabs : public TPanelTabs {
public:
    int TabCount() const override { return int(tabs.size()); }
    QString TabCaption(int i) const override { return tabs[i]; }
    void AddTab(const QString& c) override { tabs << c; }
    void SetTabIndex(int i) override { index = i; }
    void TabChange(TDesign* s) override
    {
        // Counted as well as remembered, so that a test can require exactly one notification for
        // one move.
        ++changes;
        sender = s;
    }
    QStringList tabs;
    int index = 0;
    int changes = 0;
    TDesign* sender = nullptr;
};

// Remembers the section paths the surface hands down.
class TPfadElement : public TTestElement {
public:
    using TTestElement::TTestElement;
    // Keeps the path and writes nothing to the ini file; only the path handed down matters here.
    void SaveSetting(platform::IniFile&, const QString& S) override { gespeichert = S; }
    bool LoadSetting(platform::IniFile&, const QString& S, bool) override
    {
        geladen = S;
        return ladeErgebnis;
    }
    QString gespeichert, geladen;
    // Set to false, it makes this one element report failure, which shows whether the surface
    // passes the failure up.
    bool ladeErgebnis = true;
};

class DesignTest : public ::testing::Test {
protected:
    // CreateComponent finds classes by their registered name and throws EClassNotFound for others,
    // so the class must be known before the first test of the suite runs.
    static void SetUpTestSuite() { ElementKlassen().Register<TPfadElement>(QStringLiteral("TPfadElement")); }

    // The far drag limit follows from this size: 400 plus the frame margin of 6 gives 406.
    DesignTest() { d.resize(400, 300); }

    // The cast is unchecked and holds because the class name is fixed here.
    TTestElement* neu(QRect g) { return static_cast<TTestElement*>(dekor(g, "TTestElement")); }
    // An element of a registered class, a decorative one say.
    TFP_Element* dekor(QRect g, const char* klasse)
    {
        TFP_Element* e = d.CreateComponent(QString::fromLatin1(klasse));
        e->SetBounds(g.x(), g.y(), g.width(), g.height());
        return e;
    }
    // Liste runs from the bottom element to the top one, so an(0) is the lowest. The index is not
    // checked.
    TFP_Element* an(int i) const { return d.Liste[size_t(i)]->Komponente; }
    // Position among the surface's children: the stacking order, bottom first.
    int stapel(const QWidget* w) const { return int(d.children().indexOf(const_cast<QWidget*>(w))); }

    // Declared before the surface, so it is constructed first and destroyed last.
    PanelGlobals globals;
    TDesign d;
};

TEST_F(DesignTest, CreatesElementsByRegisteredNameOnTopOfTheList)
{
    // Set before creating anything: new elements take the number of the active front panel.
    d.setAktiveFrontPlatte(2);
    // The lookup ignores case, while KlassenName gives the registered spelling back.
    TFP_Element* a = d.CreateComponent(QStringLiteral("ttestelement"));
    TFP_Element* b = d.CreateComponent(QStringLiteral("TBeschriftung"));
    ASSERT_EQ(d.Liste.size(), 2u);
    EXPECT_EQ(an(1), b);
    EXPECT_EQ(a->KlassenName(), QStringLiteral("TTestElement"));
    EXPECT_EQ(a->ZPos, 1);
    EXPECT_EQ(b->ZPos, 2);
    EXPECT_EQ(a->FrontplattenNR(), 2);
    EXPECT_EQ(a->parentWidget(), &d);
    EXPECT_FALSE(a->isEnabled()); // edit mode: the surface takes the mouse
    EXPECT_TRUE(a->FUserEdit);
    EXPECT_TRUE(a->ShowHint);
    EXPECT_FALSE(b->ShowHint); // decorative
    EXPECT_TRUE(TDesign::BisteVisuellesElement(b));
    EXPECT_FALSE(TDesign::BisteVisuellesElement(a));

    // An unknown name throws and leaves no half-made entry in the list.
    EXPECT_THROW(d.CreateComponent(QStringLiteral("TUnbekannt")), EClassNotFound);
    EXPECT_EQ(d.Liste.size(), 2u);

    d.SetEditing(false);
    EXPECT_TRUE(d.CreateComponent(QStringLiteral("TTestElement"))->isEnabled());
}

// Selecting puts a TSizer between surface and element. The frame must take over the element's
// place among the children, or merely selecting something would change what covers what.
TEST_F(DesignTest, SelectedElementSitsInItsFrameAndKeepsItsStackingPlace)
{
    TTestElement* a = neu({40, 30, 40, 20});
    TTestElement* b = neu({100, 30, 40, 20});
    TTestElement* c = neu({160, 30, 40, 20});
    const int platz = stapel(b);
    d.select(1);
    TSizer* s = d.FindSizer(b);
    ASSERT_NE(s, nullptr);
    // The frame reaches 6 pixels past the element on each side: 100 - 6 = 94, 30 - 6 = 24, 40 + 12
    // = 52, 20 + 12 = 32.
    EXPECT_EQ(s->geometry(), QRect(94, 24, 52, 32));
    EXPECT_EQ(b->parentWidget(), s);
    EXPECT_EQ(b->pos(), QPoint(6, 6));
    EXPECT_EQ(stapel(s), platz);
    EXPECT_TRUE(s->isSizeable());

    d.select(0);
    EXPECT_FALSE(s->isSizeable()); // handles only for a single selection
    EXPECT_FALSE(d.FindSizer(a)->isSizeable());
    // Selecting an element twice neither toggles it nor adds a second frame.
    d.select(0);
    EXPECT_EQ(d.Sizers.size(), 2);

    // -1 deselects everything; each element goes back to the surface with its old coordinates and
    // stacking place.
    d.Deselect(-1);
    EXPECT_TRUE(d.Sizers.isEmpty());
    EXPECT_EQ(b->parentWidget(), &d);
    EXPECT_EQ(b->pos(), QPoint(100, 30));
    EXPECT_LT(stapel(a), stapel(b));
    EXPECT_LT(stapel(b), stapel(c));
}

// With a single selection, Ausrichten snaps to the grid instead of to another element. Directions
// used here: 0 left edge, 1 right edge, 2 top edge, 4 horizontal centre.
TEST_F(DesignTest, AligningOneElementSnapsItToTheGridHalvesToEven)
{
    struct Fall {
        int raster, richtung, links, breite, erwartet;
    };
    // Left edges with grid 16: 23 / 16 = 1.44 gives 16, 24 / 16 = 1.5 goes to the even 2 and gives
    // 32, and 40 / 16 = 2.5 goes to 2 as well, again 32. Grid 1 leaves 23 alone.
    const Fall faelle[] = {
        {16, 0, 23, 40, 16}, {16, 0, 24, 40, 32}, {16, 0, 40, 40, 32}, {1, 0, 23, 40, 23},
        {16, 1, 23, 40, 24}, // right edge 63 -> 64
        {16, 4, 23, 41, 28}, // centre 43.5 -> 48, minus 20.5 -> 20
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.raster << ' ' << f.richtung << ' ' << f.links);
        RasterWeite = f.raster;
        TTestElement* e = neu({f.links, 50, f.breite, 20});
        d.Deselect(-1);
        // Elements of earlier cases stay on the surface, so the index grows and has to be looked
        // up.
        d.select(d.GetListenIndex(e));
        d.Ausrichten(uint8_t(f.richtung));
        const TSizer* s = d.FindSizer(e);
        ASSERT_NE(s, nullptr); // selected again afterwards
        // The element is inside its frame at this point, so its surface position is the frame's
        // plus the margin of 6.
        EXPECT_EQ(s->x() + 6, f.erwartet);
        d.Deselect(-1);
        EXPECT_EQ(e->x(), f.erwartet);
        EXPECT_EQ(e->y(), 50);
    }
    RasterWeite = 16;
    TTestElement* e = neu({10, 23, 40, 20});
    d.select(d.GetListenIndex(e));
    d.Ausrichten(2);
    d.Deselect(-1);
    // The top edge follows the same rounding: 23 / 16 = 1.44 gives 16.
    EXPECT_EQ(e->y(), 16);
}

// With several selected, the one selected last stays put and the others move to its edge or
// centre. The grid plays no part.
TEST_F(DesignTest, AligningSeveralFollowsTheElementSelectedLast)
{
    TTestElement* a = neu({10, 10, 30, 20});
    TTestElement* b = neu({50, 40, 60, 20});
    TTestElement* c = neu({90, 70, 45, 20});
    d.select(0);
    d.select(2);
    d.select(1); // the reference: right edge 110
    d.Ausrichten(1);
    // Unlike the single case, the selection is gone afterwards, so positions can be read from the
    // elements directly. They end at x = 80, 50 and 65, each with its right edge at 110.
    EXPECT_TRUE(d.Sizers.isEmpty());
    for (const TTestElement* e : {a, b, c})
        EXPECT_EQ(e->x() + e->width(), 110);

    d.select(0);
    d.select(2);
    d.Ausrichten(5); // vertical centres on c's: 70 + 10
    EXPECT_EQ(a->y(), 70);
}

// The selection moves as one block. Once one frame is at the limit the others stop too, otherwise
// the distances between the elements would change.
TEST_F(DesignTest, DraggingASelectionStopsWhenTheFirstFrameReachesMinusSix)
{
    // A grid of 1 lets the frames follow the mouse pixel by pixel, without rounding.
    RasterWeite = 1;
    TTestElement* a = neu({40, 30, 40, 20});
    TTestElement* b = neu({100, 60, 40, 20});
    d.select(0);
    d.select(1);
    TSizer* sa = d.FindSizer(a);
    TSizer* sb = d.FindSizer(b);
    // The press is in frame coordinates. The frame sits at (34, 24), so on the surface the mouse
    // is at (54, 40).
    PanelPress(sa, {20, 16});
    for (QPoint ziel : {QPoint(40, 30), QPoint(20, 20), QPoint(0, 0), QPoint(-50, -50)})
        PanelMove(sa, sa->mapFromParent(ziel)); // the frame moves with the mouse
    // -6 is the margin: the element itself then lies at (0, 0), just inside the surface.
    EXPECT_EQ(sa->pos(), QPoint(-6, -6));
    // The starting distance, (94, 54) - (34, 24), is unchanged.
    EXPECT_EQ(sb->pos() - sa->pos(), QPoint(60, 30));
    PanelRelease(sa, sa->mapFromParent(QPoint(0, 0)));
    EXPECT_FALSE(sa->isMoving);
    d.Deselect(-1);
    EXPECT_EQ(a->pos(), QPoint(0, 0));
    EXPECT_EQ(b->pos(), QPoint(60, 30));
    EXPECT_EQ(EinfuegePunkt, QPoint(32, 32)); // a move starts the insertion pattern again
}

TEST_F(DesignTest, DraggingStopsAtTheFarEdgeButAFrameBeyondItMayComeBack)
{
    RasterWeite = 1;
    TTestElement* a = neu({300, 100, 40, 20}); // frame right edge 352; the limit is 406
    d.select(0);
    TSizer* s = d.FindSizer(a);
    // 294 + 70 plus the frame width of 52 gives 416, past the limit of 406. The step is dropped as
    // a whole, not shortened to fit.
    s->deltaX = 70;
    s->deltaY = 0;
    d.SizerChange(s);
    EXPECT_EQ(s->x(), 294); // would pass the edge: no step at all
    // The pending step is cleared even when it is refused, so it cannot be applied again by the
    // next call.
    EXPECT_EQ(s->deltaX, 0);

    d.resize(200, 300); // the surface shrank under the frame
    // The frame is still beyond the new edge after this step, yet a step back towards the surface
    // has to be allowed, or the element could not be reached again.
    s->deltaX = -10;
    d.SizerChange(s);
    EXPECT_EQ(s->x(), 284);
}

// Restacking moves the selected elements together to one end and keeps their order among
// themselves. Liste, ZPos and the widget order must agree afterwards.
TEST_F(DesignTest, RestackingKeepsTheOrderOfTheSelection)
{
    for (int i = 0; i < 6; ++i)
        neu({20 + 10 * i, 20, 30, 20});
    // The pointers are taken now because an(i) means another element after each restacking.
    std::vector<TFP_Element*> e;
    for (int i = 0; i < 6; ++i)
        e.push_back(an(i));

    d.select(2);
    d.select(4);
    d.NachHinten();
    const std::vector<TFP_Element*> hinten = {e[2], e[4], e[0], e[1], e[3], e[5]};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(an(i), hinten[size_t(i)]) << i;
        // ZPos is renumbered from 1 without gaps, following the list.
        EXPECT_EQ(an(i)->ZPos, i + 1);
    }
    // A selected element is a child of its frame, so its stacking place on the surface is that of
    // the frame.
    EXPECT_LT(stapel(d.FindSizer(e[2])), stapel(d.FindSizer(e[4])));
    EXPECT_LT(stapel(d.FindSizer(e[4])), stapel(e[0]));

    d.NachVorn();
    const std::vector<TFP_Element*> vorn = {e[0], e[1], e[3], e[5], e[2], e[4]};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(an(i), vorn[size_t(i)]) << i;
    EXPECT_LT(stapel(e[5]), stapel(d.FindSizer(e[2])));
    EXPECT_LT(stapel(d.FindSizer(e[2])), stapel(d.FindSizer(e[4])));

    // The stream's stacking order comes back when the list is sorted by ZPos.
    d.Deselect(-1);
    // 9 is above the other values, which run from 1 to 6, so sorting puts this element last in the
    // list and on top of the widgets.
    e[0]->ZPos = 9;
    d.SetzeZPositionen();
    EXPECT_EQ(an(5), e[0]);
    EXPECT_GT(stapel(e[0]), stapel(e[4]));
}

// The name of a new tab carries the tab count plus one, here 2 + 1 = 3, in the language chosen by
// SprachIndex.
TEST_F(DesignTest, TabNamesAndProjectNames)
{
    FakeTabs tabs;
    tabs.tabs = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    d.aTabControl = &tabs;
    const char* const namen[] = {"Frontplatte 3", "Front panel 3", "Panneau de contrôle 3"};
    for (uint8_t sprache = 0; sprache < 3; ++sprache) {
        SprachIndex = sprache;
        EXPECT_EQ(d.GetNewTabName(), QString::fromUtf8(namen[sprache]));
    }
    struct Fall {
        const char* datei;
        const char* name;
    };
    // Both kinds of path separator are accepted, only the last extension is cut off, and the rest
    // is put in upper case. An empty name stays empty.
    const Fall faelle[] = {{"C:\\Data\\demo.prj", "DEMO"}, {"/home/u/Mein.Projekt.prj", "MEIN.PROJEKT"},
                           {"ohne", "OHNE"}, {"", ""}};
    for (const Fall& f : faelle)
        EXPECT_EQ(ExtractProjectName(QString::fromUtf8(f.datei)), QString::fromUtf8(f.name)) << f.datei;
}

// Elements of other tabs are not just hidden but moved to another parent widget. They stay in
// Liste all the same, so list indices do not change with the tab.
TEST_F(DesignTest, InactiveTabsAreParkedOnTheHiddenPanel)
{
    // As their parent, this widget also owns the elements parked on it and deletes them if they
    // are still there when it goes out of scope.
    QWidget versteck;
    HiddenPanel = &versteck;
    FakeTabs tabs;
    tabs.tabs = QStringList{QStringLiteral("Frontplatte 1"), QStringLiteral("Frontplatte 2")};
    d.aTabControl = &tabs;
    d.VersetzenErlaubt = true;
    TTestElement* a = neu({10, 10, 30, 20});
    TTestElement* b = neu({50, 10, 30, 20});
    TTestElement* c = neu({90, 10, 30, 20});

    d.select(1);
    // Moves the selected elements to tab 1 and ends the selection.
    d.ElementeVersetzen(1);
    EXPECT_TRUE(d.Sizers.isEmpty());
    EXPECT_EQ(b->FrontplattenNR(), 1);

    d.setAktiveFrontPlatte(1);
    EXPECT_EQ(a->parentWidget(), &versteck);
    EXPECT_EQ(c->parentWidget(), &versteck);
    EXPECT_EQ(b->parentWidget(), &d);
    // The point lies inside the rectangle of a, which is parked at this moment.
    EXPECT_EQ(d.FindElement({20, 20}), -1); // parked elements are not hit
    // Selecting a parked element does nothing: it must not be pulled back onto the surface by a
    // frame.
    d.select(0);
    EXPECT_TRUE(d.Sizers.isEmpty());

    d.setAktiveFrontPlatte(0);
    EXPECT_EQ(a->parentWidget(), &d);
    EXPECT_EQ(c->parentWidget(), &d);
    EXPECT_EQ(b->parentWidget(), &versteck);
    // Both were moved away and back; their order must survive that.
    EXPECT_LT(stapel(a), stapel(c));

    // "Move to a new panel": the selection goes to tab 3, which is added and shown.
    d.select(0);
    d.FPLMenuKlick(-2);
    EXPECT_EQ(a->FrontplattenNR(), 2);
    EXPECT_EQ(tabs.tabs.last(), QStringLiteral("Frontplatte 3"));
    EXPECT_EQ(tabs.index, 2);
    EXPECT_EQ(tabs.changes, 1);
    EXPECT_EQ(tabs.sender, &d);

    d.select(d.GetListenIndex(c));
    // A value from 0 up is the index of an existing tab. The tab control is told to show it, too.
    d.FPLMenuKlick(1);
    EXPECT_EQ(c->FrontplattenNR(), 1);
    EXPECT_EQ(tabs.index, 1);
}

// OnPopup rebuilds the submenu of tabs and sets which entries are enabled, from the current tabs
// and selection. It has to run before each look at the menu.
TEST_F(DesignTest, ContextMenuOffersEveryTabToMoveTo)
{
    FakeTabs tabs;
    for (int i = 1; i <= 4; ++i)
        tabs.tabs << QStringLiteral("Seite %1").arg(i);
    d.aTabControl = &tabs;
    d.VersetzenErlaubt = true;
    SprachIndex = 1;
    neu({10, 10, 30, 20});
    dekor({50, 10, 30, 20}, "TBeschriftung");
    dekor({90, 10, 30, 20}, "TFlaeche");

    // Searches afresh on every call, since OnPopup may have replaced the action, and checks on the
    // way that there is only one.
    const auto untermenue = [&]() -> QAction* {
        QAction* gefunden = nullptr;
        for (QAction* a : d.FP_Popup()->actions())
            if (a->objectName() == QLatin1String("FPLSUB")) {
                EXPECT_EQ(gefunden, nullptr) << "added twice";
                gefunden = a;
            }
        return gefunden;
    };
    d.OnPopup();
    // The second call shows that the submenu is replaced and not added again.
    d.OnPopup();
    QAction* sub = untermenue();
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->menu(), nullptr);
    QList<int> tags;
    QStringList texte;
    for (QAction* a : sub->menu()->actions()) {
        tags << a->data().toInt();
        texte << a->text();
    }
    // The two negative values are fixed commands; after them each tab has its index as its value.
    // The captions therefore start at the third entry.
    EXPECT_EQ(tags, (QList<int>{-2, -1, 0, 1, 2, 3}));
    EXPECT_EQ(texte.mid(2), tabs.tabs);
    EXPECT_EQ(texte[0], QStringLiteral("Add new front panel"));
    EXPECT_FALSE(sub->isEnabled()); // nothing selected

    // The selection as indices into Liste, and the expected enabled state of the entries for
    // properties, frame and deletion.
    struct Fall {
        std::vector<int> auswahl;
        bool eigenschaften, rahmen, loeschen;
    };
    // Index 0 is a plain test element, 1 and 2 are decorative. Properties need one class at most,
    // and deletion needs a selection made up of decorative elements only.
    const Fall faelle[] = {{{}, true, true, false},
                           {{0}, true, true, false},
                           {{1, 2}, false, false, true}, // two decorative classes
                           {{0, 1}, false, false, false}};
    for (const Fall& f : faelle) {
        d.Deselect(-1);
        for (int i : f.auswahl)
            d.select(i);
        d.OnPopup();
        const QList<QAction*> a = d.FP_Popup()->actions();
        // The entries are addressed by position below, so a new menu entry placed before them
        // shifts these indices.
        ASSERT_GE(a.size(), 19);
        EXPECT_EQ(a[0]->isEnabled(), f.eigenschaften) << f.auswahl.size();
        EXPECT_EQ(a[1]->isEnabled(), f.rahmen);
        EXPECT_EQ(a[4]->isEnabled(), !f.auswahl.empty());
        EXPECT_EQ(a[13]->isEnabled(), f.loeschen);
        EXPECT_EQ(a[15]->isEnabled(), f.loeschen);
        EXPECT_EQ(untermenue()->isEnabled(), !f.auswahl.empty());
    }
    EXPECT_EQ(d.FP_Popup()->actions()[5]->text(), QStringLiteral("Nach hinten setzen")); // made with the surface
}

TEST_F(DesignTest, PressesSelectAndARubberBandAddsWhatItTouches)
{
    TTestElement* a = neu({50, 50, 40, 20});
    TTestElement* b = neu({200, 50, 40, 20});
    TTestElement* c = neu({50, 200, 40, 20});

    PanelPress(&d, {60, 55});
    PanelRelease(&d, {60, 55});
    EXPECT_TRUE(d.Selected(a));
    PanelPress(&d, {60, 205}, Qt::ShiftModifier);
    PanelRelease(&d, {60, 205}, Qt::ShiftModifier);
    EXPECT_TRUE(d.Selected(a));
    EXPECT_TRUE(d.Selected(c));

    PanelPress(&d, {150, 20}, Qt::ShiftModifier); // empty surface: the selection stays
    EXPECT_EQ(d.Sizers.size(), 2);
    // The band runs from (150, 20) to (260, 120). It meets b, which covers x 200 to 240 and y 50
    // to 70, and leaves out a and c, which end at x = 90.
    PanelMove(&d, {260, 120}, Qt::ShiftModifier);
    EXPECT_TRUE(d.HasteRect);
    PanelRelease(&d, {260, 120}, Qt::ShiftModifier);
    EXPECT_FALSE(d.HasteRect);
    EXPECT_TRUE(d.Selected(b));
    EXPECT_EQ(d.Sizers.size(), 3);

    PanelPress(&d, {300, 250}); // empty surface without Shift
    PanelRelease(&d, {300, 250});
    EXPECT_TRUE(d.Sizers.isEmpty());
}

// All events go to the surface, although the press puts a frame under the mouse. The surface has
// to hand the movement on to that frame, or selecting and dragging would take two presses.
TEST_F(DesignTest, APressOnAnElementGoesOnAsADragOfItsFrame)
{
    TTestElement* a = neu({50, 50, 40, 20});
    PanelPress(&d, {60, 55});
    PanelMove(&d, {80, 75});  // over the new frame: the move starts here
    PanelMove(&d, {100, 95}); // 20 pixels on: one grid step of 16
    PanelRelease(&d, {100, 95});
    d.Deselect(-1);
    // The element moves by whole grid steps and is not snapped to the grid: 50 + 16 = 66.
    EXPECT_EQ(a->pos(), QPoint(66, 66));
}

TEST_F(DesignTest, PlacementRecordUsesSurfaceCoordinatesAndPastedElementsTakeTheSurfacePanel)
{
    TTestElement* a = neu({50, 60, 40, 20});
    a->setFrontplattenNr(3);
    a->Wert = 8;
    // Selected on purpose: inside the frame the element's own position is (6, 6), but the record
    // must hold 50 and 60.
    d.select(0);
    const QByteArray data = StreamBytes([&](TWriter& w) { d.WriteToStream(a, w); });
    EXPECT_TRUE(d.Selected(a)); // writing leaves the selection alone
    ReadBytes(data, [](TReader& r) {
        EXPECT_EQ(r.ReadInteger(), 50);
        EXPECT_EQ(r.ReadInteger(), 60);
    });

    // Sets the field alone, without the change of tab that setAktiveFrontPlatte brings.
    d.fFrontplattenNr = 1;
    TTestElement* b = neu({0, 0, 10, 10});
    d.select(d.GetListenIndex(b));
    // Reading into a selected element takes it out of its frame first, so that the stored
    // coordinates apply to the surface.
    ReadBytes(data, [&](TReader& r) { d.ReadFromStream(b, r, 47); });
    EXPECT_FALSE(d.Selected(b));
    EXPECT_EQ(b->geometry(), QRect(50, 60, 40, 20));
    EXPECT_EQ(b->Wert, 8);
    EXPECT_EQ(b->FrontplattenNR(), 1); // pasted: onto the surface's panel

    // The last argument keeps the stored panel number even when reading from memory.
    ReadBytes(data, [&](TReader& r) { d.ReadFromStream(b, r, 47, true); });
    EXPECT_EQ(b->FrontplattenNR(), 3);

    QTemporaryFile datei;
    ASSERT_TRUE(datei.open());
    datei.write(data);
    // Writing leaves the position at the end; the reader has to start at the beginning.
    datei.seek(0);
    b->setFrontplattenNr(0);
    {
        TReader r(datei);
        d.ReadFromStream(b, r, 47);
    }
    EXPECT_EQ(b->FrontplattenNR(), 3); // from a file: as stored

    TTestElement fremd;
    // An element that is not in the surface's list produces no bytes at all.
    EXPECT_TRUE(StreamBytes([&](TWriter& w) { d.WriteToStream(&fremd, w); }).isEmpty());
}

// The section holds the decorative elements followed by the surface's own frame, colour and web
// settings. Loading into a second surface shows that the values come from the stream.
TEST_F(DesignTest, DecorativeElementsAndTheSurfaceFrameRoundTrip)
{
    auto* text = static_cast<TBeschriftung*>(dekor({10, 20, 30, 40}, "TBeschriftung"));
    text->TextString = QStringLiteral("fünf");
    neu({50, 20, 30, 40}); // belongs to a component: written with it, not here
    dekor({90, 20, 30, 40}, "TLogo");
    d.BorderWidth = 3;
    d.BevelOuter = bvRaised;
    d.Color = qRgb(1, 2, 3);
    d.HintergrundWieFrontplatte = false;
    d.WebIndex = 4;
    d.WebFooter = QStringList{QStringLiteral("<hr>")};
    const QByteArray data = StreamBytes([&](TWriter& w) { d.AlleVisuellenFPElementeSpeichern(w); });

    TDesign zwei;
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { zwei.AlleVisuellenFPElementeLaden(r, 47); }), 0);
    ASSERT_EQ(zwei.Liste.size(), 2u);
    EXPECT_EQ(zwei.Liste[0]->Komponente->KlassenName(), QStringLiteral("TBeschriftung"));
    EXPECT_EQ(zwei.Liste[1]->Komponente->KlassenName(), QStringLiteral("TLogo"));
    EXPECT_EQ(zwei.Liste[0]->Komponente->geometry(), QRect(10, 20, 30, 40));
    EXPECT_EQ(static_cast<TBeschriftung*>(zwei.Liste[0]->Komponente)->TextString, QStringLiteral("fünf"));
    EXPECT_EQ(zwei.BorderWidth, 3);
    EXPECT_EQ(zwei.BevelOuter, bvRaised);
    EXPECT_EQ(zwei.Color, qRgb(1, 2, 3));
    EXPECT_FALSE(zwei.HintergrundWieFrontplatte);
    EXPECT_EQ(zwei.WebIndex, 4);
    EXPECT_EQ(zwei.WebFooter, QStringList{QStringLiteral("<hr>")});

    d.AlleVisuellenFPElementeLoeschen();
    // Only the two decorative elements are deleted; the test element stays.
    EXPECT_EQ(d.Liste.size(), 1u);
}

// Builds the older section by hand. It has no web index, so loading takes the surface's ZPos for
// it.
TEST_F(DesignTest, Version41SurfaceStreamTakesZPosAsWebIndex)
{
    const QByteArray data = StreamBytes([](TWriter& w) {
        // The number of elements, none here.
        w.WriteInteger(0);
        // The colours are stored with red in the lowest byte: 0x00FF00 is green and 0x0000FF is
        // red.
        for (int32_t v : {2, 1, int(bvNone), int(bvLowered), 0x00FF00, 0x0000FF})
            w.WriteInteger(v);
        w.WriteBoolean(false);
        w.WriteBoolean(false);
        w.WriteInteger(777); // what follows the section
    });
    d.ZPos = 5;
    d.WebIndex = 1;
    ReadBytes(data, [&](TReader& r) {
        d.AlleVisuellenFPElementeLaden(r, 41);
        // Reaching this value shows that the loader consumed exactly the older section. One field
        // too many would put everything behind it out of step.
        EXPECT_EQ(r.ReadInteger(), 777);
    });
    EXPECT_EQ(d.BorderWidth, 2);
    EXPECT_EQ(d.BevelOuter, bvLowered);
    EXPECT_EQ(d.fHintergrundfarbe, qRgb(0, 255, 0));
    EXPECT_EQ(d.Color, qRgb(255, 0, 0));
    EXPECT_FALSE(d.RahmenWieFrontplatte);
    // The 1 set before loading is replaced by ZPos.
    EXPECT_EQ(d.WebIndex, 5);

    const QByteArray negativ = StreamBytes([](TWriter& w) { w.WriteInteger(-1); });
    // A negative element count is refused with EReadError.
    EXPECT_THROW(ReadBytes(negativ, [&](TReader& r) { d.AlleVisuellenFPElementeLaden(r, 47); }), EReadError);
}

TEST_F(DesignTest, DuplicatingGivesAnUnselectedCopyFourPixelsDownRight)
{
    auto* text = static_cast<TBeschriftung*>(dekor({30, 40, 50, 20}, "TBeschriftung"));
    text->TextString = QStringLiteral("zwölf");
    text->SetHint(QStringLiteral("Titel"));
    text->fHintergrundfarbe = qRgb(9, 9, 9);
    // Takes index 1, so the copy is found at index 2 with ZPos 3.
    neu({200, 200, 10, 10});
    d.select(0);
    d.DublicateKlick();
    EXPECT_TRUE(d.Sizers.isEmpty());
    ASSERT_EQ(d.Liste.size(), 3u);
    auto* kopie = static_cast<TBeschriftung*>(an(2));
    EXPECT_NE(kopie, text);
    EXPECT_EQ(kopie->KlassenName(), QStringLiteral("TBeschriftung"));
    EXPECT_EQ(kopie->geometry(), QRect(34, 44, 50, 20));
    EXPECT_EQ(kopie->TextString, QStringLiteral("zwölf"));
    EXPECT_EQ(kopie->Hint(), QStringLiteral("Titel"));
    EXPECT_EQ(kopie->fHintergrundfarbe, qRgb(9, 9, 9));
    EXPECT_EQ(kopie->ZPos, 3);

    d.select(0);
    d.select(2);
    // Both selected elements are decorative and go together with their frames.
    d.DeleteKlick();
    ASSERT_EQ(d.Liste.size(), 1u);
    EXPECT_EQ(an(0)->KlassenName(), QStringLiteral("TTestElement"));
}

// An element may be deleted by its parent widget or by other code. Liste and Sizers must then drop
// it, or they would hold dangling pointers.
TEST_F(DesignTest, AnElementFreedElsewhereLeavesNoEntry)
{
    QWidget versteck;
    HiddenPanel = &versteck;
    TTestElement* a = neu({10, 10, 20, 20});
    neu({40, 10, 20, 20});
    a->setFrontplattenNr(1);
    // Parks the element, so that it is deleted while its parent is not the surface.
    d.MachElementeSichtbar(0);
    ASSERT_EQ(a->parentWidget(), &versteck);
    delete a; // with the hidden panel, say
    ASSERT_EQ(d.Liste.size(), 1u);

    d.select(0);
    // This one is deleted from within its frame, and the frame has to go as well.
    delete an(0);
    EXPECT_TRUE(d.Liste.empty());
    EXPECT_TRUE(d.Sizers.isEmpty());
}

TEST_F(DesignTest, NestedSurfacesShowOnlyWhenTheyHoldSomething)
{
    auto* innen = static_cast<TDesign*>(d.CreateComponent(QStringLiteral("TDesign")));
    // A nested surface does not count as content while it is empty itself; the question runs down
    // through all levels.
    EXPECT_TRUE(d.isEmpty());
    d.SetisVisible(true);
    EXPECT_TRUE(innen->isHidden());
    innen->CreateComponent(QStringLiteral("TTestElement"));
    EXPECT_FALSE(d.isEmpty());
    d.SetisVisible(true);
    EXPECT_FALSE(innen->isHidden());
    d.SetisVisible(false);
    EXPECT_TRUE(innen->isHidden());
}

// Each surface appends a dot and its Bezeichner to the path it receives and passes the result to
// its elements. An element's control path ends with its own Bezeichner.
TEST_F(DesignTest, SettingsAndControlPathsRunThroughNestedSurfaces)
{
    d.Bezeichner = QStringLiteral("Demo");
    auto* innen = static_cast<TDesign*>(d.CreateComponent(QStringLiteral("TDesign")));
    innen->Bezeichner = QStringLiteral("Makro: M");
    auto* led = static_cast<TPfadElement*>(innen->CreateComponent(QStringLiteral("TPfadElement")));
    led->Bezeichner = QStringLiteral("LED1");
    auto* oben = static_cast<TPfadElement*>(d.CreateComponent(QStringLiteral("TPfadElement")));
    oben->Bezeichner = QStringLiteral("LED2");
    oben->ladeErgebnis = false;

    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("x.EST")));
    d.SaveSetting(ini, QStringLiteral("MainModul"));
    EXPECT_EQ(led->gespeichert, QStringLiteral("MainModul.Demo.Makro: M"));
    EXPECT_EQ(oben->gespeichert, QStringLiteral("MainModul.Demo"));
    // One element reporting failure makes the result of the whole surface false.
    EXPECT_FALSE(d.LoadSetting(ini, QStringLiteral("MainModul"), true));
    EXPECT_EQ(led->geladen, QStringLiteral("MainModul.Demo.Makro: M")); // every element is asked

    // Besides finding the path, the call stores the control path in the surfaces and elements it
    // passes.
    EXPECT_TRUE(d.ConfirmExistance(QStringLiteral("MainModul"), QStringLiteral("MainModul.Demo.Makro: M.LED1")));
    EXPECT_EQ(d.fControlIDS, QStringLiteral("MainModul.Demo"));
    EXPECT_EQ(led->fControlIDS, QStringLiteral("MainModul.Demo.Makro: M.LED1"));
    // The path of the surface alone is not accepted; it has to lead to an element.
    EXPECT_FALSE(d.ConfirmExistance(QStringLiteral("MainModul"), QStringLiteral("MainModul.Demo")));

    d.Bezeichner.clear();
    d.SaveSetting(ini, QStringLiteral("MainModul"));
    // A surface without a Bezeichner adds neither a name nor a dot.
    EXPECT_EQ(oben->gespeichert, QStringLiteral("MainModul"));
}

TEST_F(DesignTest, DefaultsAndHotkeysReachEveryElement)
{
    TTestElement* a = neu({10, 10, 20, 20});
    auto* innen = static_cast<TDesign*>(d.CreateComponent(QStringLiteral("TDesign")));
    auto* b = static_cast<TTestElement*>(innen->CreateComponent(QStringLiteral("TTestElement")));
    d.SetDefault();
    EXPECT_EQ(a->DefaultAufrufe, 1);
    EXPECT_EQ(b->DefaultAufrufe, 1);
    int gedrueckt = 0;
    b->HotKeyList[0]->TheKey = 'Q';
    b->HotKeyList[0]->OnPressed = [&](THotkey*) { ++gedrueckt; };
    d.HotKeyPressed('Q', {});
    // The release has to reach the nested element too, or its key would stay marked as pressed.
    d.HotKeyReleased('Q', {});
    EXPECT_EQ(gedrueckt, 1);
    EXPECT_FALSE(b->HotKeyList[0]->isPressed);
}

TEST_F(DesignTest, PropertiesOfTheFirstSelectedMayGoToAllSelected)
{
    TTestElement* a = neu({10, 10, 33, 20});
    TTestElement* b = neu({60, 10, 40, 20});
    auto* c = static_cast<TBeschriftung*>(dekor({120, 10, 40, 20}, "TBeschriftung"));
    a->Verhaeltnis = 2; // fitted before its dialog: width 2 x 20
    a->DlgErgebnis = 1;
    a->OnDlg = [](TTestElement& e) {
        EXPECT_EQ(e.width(), 40);
        e.Wert = 42;
        e.SetHint(QStringLiteral("neu"));
    };
    // The order counts: the first element selected shows its dialog and supplies the values for
    // the others.
    d.select(0);
    d.select(1);
    d.select(2);
    // Has to be set up before the call, because the message box blocks until it is answered.
    PanelWhenModal<QMessageBox>([](QMessageBox* m) {
        EXPECT_EQ(m->text(), QStringLiteral("Sämtliche Eigenschaften für gewählte Objekte übernehmen?"));
        m->button(QMessageBox::Yes)->click();
    });
    d.EigenschaftenKlick();
    EXPECT_EQ(a->DlgAufrufe, 1);
    EXPECT_EQ(b->Wert, 42);
    EXPECT_EQ(b->Hint(), QStringLiteral("neu"));
    EXPECT_EQ(c->TextString, QStringLiteral("Text")); // another class keeps its own
    EXPECT_TRUE(d.Sizers.isEmpty());

    d.select(0);
    d.select(1);
    a->OnDlg = [](TTestElement& e) { e.Wert = 1; };
    PanelWhenModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::No)->click(); });
    d.EigenschaftenKlick();
    // After No, only a has the new value 1, while b keeps 42.
    EXPECT_EQ(b->Wert, 42);

    int setup = 0;
    d.OnFPSetupClick = [&](TDesign* s) {
        EXPECT_EQ(s, &d);
        ++setup;
    };
    // With nothing selected, the properties are those of the surface, and the call goes to the
    // handler for its setup.
    d.EigenschaftenKlick();
    EXPECT_EQ(setup, 1);
}

TEST_F(DesignTest, HintNamesTheElementUnderTheMouse)
{
    QStringList gezeigt;
    OnDesignHint = [&](const QString& t) { gezeigt << t; };
    TTestElement* a = neu({50, 50, 40, 20});
    a->SetHint(QStringLiteral("Lampe"));
    a->Bezeichner = QStringLiteral("LED1");
    neu({150, 50, 40, 20}); // neither hint nor id

    PanelHover(&d, {60, 60});
    PanelHover(&d, {10, 10});
    PanelHover(&d, {160, 60});
    // Three moves but two reports: the nameless element gives an empty hint like the bare surface
    // before it, and an unchanged hint is not sent again.
    EXPECT_EQ(gezeigt, (QStringList{QStringLiteral("Lampe LED1"), QString()}));

    d.select(0);
    TSizer* s = d.FindSizer(a);
    gezeigt.clear();
    // The element fills x 6 to 46 and y 6 to 26 of its frame, so (47, 27) is in the margin and
    // (20, 15) is on the element.
    PanelHover(s, {47, 27}); // over a handle of the frame: no hint
    PanelHover(s, {20, 15});
    EXPECT_EQ(gezeigt, (QStringList{QString(), QStringLiteral("Lampe LED1")}));
}

TEST_F(DesignTest, RunModeEnablesTheElementsAndDropsTheSelection)
{
    TTestElement* a = neu({50, 50, 40, 20});
    d.select(0);
    d.SetEditing(false);
    EXPECT_TRUE(d.Sizers.isEmpty());
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(a->FUserEdit);
    // In run mode the element takes the mouse itself, so events must no longer pass through to the
    // surface.
    EXPECT_FALSE(a->testAttribute(Qt::WA_TransparentForMouseEvents));
    PanelPress(&d, {5, 5});
    PanelRelease(&d, {5, 5});
    EXPECT_FALSE(d.HasteRect);

    d.SetEditing(true);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(a->FUserEdit);
}

TEST_F(DesignTest, BoundingRectangleOfAllElements)
{
    EXPECT_EQ(d.GetMaxRect(), TRect{});
    neu({50, 60, 40, 20});
    neu({10, 100, 5, 5});
    d.select(0);
    // Left, top, right, bottom: the smallest x is 10 and y is 60, the largest right edge 50 + 40 =
    // 90, the largest bottom edge 100 + 5 = 105. The call ends the selection.
    EXPECT_EQ(d.GetMaxRect(), (TRect{10, 60, 90, 105}));
    EXPECT_TRUE(d.Sizers.isEmpty());
}

TEST_F(DesignTest, TransparentElementsOfOtherTabsStayHidden)
{
    TTestElement* a = neu({10, 10, 20, 20});
    TTestElement* b = neu({40, 10, 20, 20});
    a->SetTransparent(true);
    b->SetTransparent(true);
    b->setFrontplattenNr(1);
    // Shows transparent elements only if they belong to the active tab.
    d.MachTransparent();
    EXPECT_FALSE(a->isHidden());
    EXPECT_TRUE(b->isHidden());
    d.setAktiveFrontPlatte(1);
    d.TransparentRequest = true;
    PanelHover(&d, {300, 250}); // the request is served at the next mouse move
    EXPECT_FALSE(d.TransparentRequest);
    EXPECT_FALSE(b->isHidden());
}

TEST_F(DesignTest, OnlyTheTopSurfaceDrawsTheGrid)
{
    RasterSichtbar = true;
    RasterWeite = 16;
    RasterFarbe = qRgb(0, 0, 0);
    FrontplattenFarbe = qRgb(200, 200, 200);
    auto* innen = static_cast<TDesign*>(d.CreateComponent(QStringLiteral("TDesign")));
    innen->setGeometry(100, 100, 100, 100);
    innen->show();
    const QImage bild = d.grab().toImage();
    // x = 16 is a grid line, while y = 5 lies between two horizontal ones; x = 8 is half way
    // between two lines.
    EXPECT_EQ(bild.pixel(16, 5), qRgb(0, 0, 0));
    EXPECT_EQ(bild.pixel(8, 5), FrontplattenFarbe);
    // 144 is 9 x 16, so the pixel would be black if the nested surface let the grid show through.
    EXPECT_EQ(bild.pixel(144, 150), FrontplattenFarbe); // a grid line of the top, under the nested one

    // While the simulation runs, the grid is not drawn even if it is switched on.
    SimLaeuft = true;
    EXPECT_EQ(d.grab().toImage().pixel(16, 5), FrontplattenFarbe);
    SimLaeuft = false;
    RasterSichtbar = false;
}

} // namespace
