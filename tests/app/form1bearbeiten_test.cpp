/*
 * Drives the main window's editing commands on a live TestForm1: macro tabs, clipboard, selection,
 * edit modes, context menu and keyboard focus. A test normally takes the window from bereit(),
 * fills HauptSchaltung through bearbNeu or makro, calls the command slots and reads the result
 * back through bearbObjekte. The clipboard is the window's AblageStream, so its content outlasts
 * the copied component and a change of AktSchaltung. A successful paste or duplicate leaves a drag
 * open, which has to be ended with VerschiebenEnde(false) before the next step.
 */
#include "app/form1.h"
#include "app/form1druck.h"
#include "app/slist.h"
#include "app_testsupport.h"
#include "components/logic/gatter.h"
#include "components/logic/takt.h"
#include "core/grundbt.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/segment.h"
#include "core/ui/platinenansicht.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/fp_element.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Creates a component and hands it to the circuit, which deletes it later. The returned pointer is
// for looking and marking only and dangles once the circuit has dropped the component.
template <class T>
T* bearbNeu(TPlatine& s, QPoint p)
{
    auto* b = new T;
    // Shifts by the difference, so the constructor's own start position does not matter: from Pos
    // (10,10) to p (400,400) the shift is (390,390).
    b->verschieben(p - b->Pos);
    s.BauteilAufnehmen(b);
    return b;
}

// Lists what a user would count as objects: components and free wires, without the segments that
// belong to pins. The result is a copy of the pointers, so it goes stale after a delete or a load
// and must be fetched again.
std::vector<TBauteil*> bearbObjekte(const TPlatine& s)
{
    std::vector<TBauteil*> o;
    // A null seg means the entry is no segment at all and is kept; IstPinSegment() is asked only
    // when the cast succeeded.
    for (TBauteil* b : s.BauteilListe)
        if (auto* seg = dynamic_cast<TSegment*>(b); !seg || !seg->IstPinSegment())
            o.push_back(b);
    return o;
}

// An element with nothing of its own, and a component that owns one.
class BearbTestElement : public TFP_Element {
public:
    explicit BearbTestElement(TDesign* d) : TFP_Element(d) {}
};

class BearbTestBT : public TGrundBT {
public:
    BearbTestBT()
    {
        // Must be the same string under which the test registers this class in BauteilKlassen.
        SetKlassenName(QStringLiteral("TBearbTestBT"));
        // Shows up again in the element's name: prefix "TE" and number 1 give "TE1".
        Praefix = QStringLiteral("TE");
        // Must match the name registered in ElementKlassen, since the panel element is expected to
        // be of that class.
        FrontplattenTyp = QStringLiteral("TBearbTestElement");
        SetEingangsAnz(1);
    }
};

} // namespace

class BearbeitenTest : public AppTest {
protected:
    // Shows the window and makes it the active one. Commands such as Loeschen1Click do nothing
    // while another window is active, so a test without this step could see its delete ignored.
    TestForm1& bereit()
    {
        TestForm1& f = zeige();
        f.activateWindow();
        // activateWindow() is only a request to the window system and may take effect late or not
        // at all; this call sets Qt's own idea of the active window at once.
        QApplication::setActiveWindow(&f);
        return f;
    }
    // A macro with Pins pin components, imported into Ziel from a file of its own.
    TMakro* makro(TestForm1& f, TPlatine& Ziel, const QString& Name, int Pins)
    {
        // The file is written once per name and test folder. A second call with the same Name only
        // imports it again, and Pins is then ignored.
        const QString datei = ordner.datei(Name + QStringLiteral(".mak"));
        if (!QFileInfo::exists(datei)) {
            // Kept so that the current circuit is the same after writing the file as before it.
            TPlatine* vorher = f.AktSchaltung;
            // Written from the main circuit as the window writes a macro file.
            std::vector<TBTPin*> pins;
            // Pins stand 200 apart in a column: i = 0 gives P1 at y 200, i = 1 gives P2 at y 400.
            for (int i = 0; i < Pins; ++i)
            {
                pins.push_back(bearbNeu<TBTPin>(*f.HauptSchaltung, QPoint(200, 200 + 200 * i)));
                pins.back()->Bezeichnung = QStringLiteral("P%1").arg(i + 1);
            }
            EXPECT_TRUE(f.SaveProjectFile(datei));
            // The pins were needed only while the file was written; left in place, they would be
            // counted by the tests as objects of the main circuit.
            for (TBTPin* p : pins)
                f.HauptSchaltung->deleteBauteil(p);
            f.AktSchaltung = vorher;
        }
        // The search below starts at the old end of the list, so with Alpha already present an
        // import of Beta returns Beta and not the first macro found.
        const size_t vorher = Ziel.BauteilListe.size();
        // On failure the last message box explains why. Boxen is checked for empty first because
        // back() on an empty vector is undefined.
        EXPECT_TRUE(f.ImportMacro(datei, false, &Ziel)) << (f.Boxen.empty() ? "" : f.Boxen.back().Text.toStdString());
        for (size_t i = vorher; i < Ziel.BauteilListe.size(); ++i)
            if (auto* m = dynamic_cast<TMakro*>(Ziel.BauteilListe[i]))
                return m;
        // Null when the import added no macro; callers have to check before they use the result.
        return nullptr;
    }
};

TEST_F(BearbeitenTest, MacroTabsOpenOnceAndCloseToTheNeighbour)
{
    TestForm1& f = bereit();
    TMakro* a = makro(f, *f.HauptSchaltung, QStringLiteral("Alpha"), 2);
    TMakro* b = makro(f, *f.HauptSchaltung, QStringLiteral("Beta"), 2);
    TMakro* c = makro(f, *f.HauptSchaltung, QStringLiteral("Gamma"), 2);
    ASSERT_TRUE(a && b && c);
    // Each macro's panel surface is named by its number and name.
    ASSERT_TRUE(a->Designer && c->Designer);
    EXPECT_EQ(AlsDesign(a->Designer)->Bezeichner, QStringLiteral("Makro 1: Alpha"));
    EXPECT_EQ(AlsDesign(c->Designer)->Bezeichner, QStringLiteral("Makro 3: Gamma"));

    // Opening a macro has to switch three things together: the current circuit, the circuit drawn
    // by the view and the active panel surface.
    f.MakroFensterOeffnen(a);
    EXPECT_EQ(f.AktSchaltung, a->Schaltung);
    EXPECT_EQ(&f.Ansicht->Platine(), a->Schaltung);
    EXPECT_EQ(f.AktDesigner, AlsDesign(a->Designer));
    f.MakroFensterOeffnen(b);
    f.MakroFensterOeffnen(c);
    // The main circuit's tab plus one for each of the three macros. SchaltungsListe runs parallel
    // to the tabs, so both must keep the same order.
    ASSERT_EQ(f.TabSet->count(), 4);
    EXPECT_EQ(f.TabSet->tabText(2), QStringLiteral(" Beta "));
    EXPECT_EQ(f.SchaltungsListe, (std::vector<TPlatine*>{f.HauptSchaltung, a->Schaltung, b->Schaltung, c->Schaltung}));

    // Opened again (from anywhere): its tab is selected, no second one.
    f.MakroFensterOeffnen(a);
    EXPECT_EQ(f.TabSet->count(), 4);
    // Tab 0 is the main circuit, and a was the first macro opened, hence index 1.
    EXPECT_EQ(f.TabSet->currentIndex(), 1);
    EXPECT_EQ(f.AktSchaltung, a->Schaltung);

    // A middle tab gives way to the one after it.
    f.TabSet->setCurrentIndex(2);
    // The tabs are main, a, b, c with b current at index 2. Closing b lets c slide into index 2,
    // so the index stays the same while the circuit behind it changes.
    f.Makrofensterschliessen1Click();
    EXPECT_EQ(f.TabSet->count(), 3);
    EXPECT_EQ(f.AktSchaltung, c->Schaltung);
    EXPECT_EQ(f.TabSet->currentIndex(), 2);
    // The last one to the one before it.
    f.Makrofensterschliessen1Click();
    // Before this close the tabs were main, a, c with c current at index 2. Nothing follows c, so
    // a at index 1 takes over.
    EXPECT_EQ(f.TabSet->count(), 2);
    EXPECT_EQ(f.AktSchaltung, a->Schaltung);
    EXPECT_EQ(&f.Ansicht->Platine(), a->Schaltung);
    // Nothing on the main tab; next goes round.
    f.Naechstes1Click();
    // With two tabs and index 1 current, the next index would be 2, which wraps to 0.
    EXPECT_EQ(f.AktSchaltung, f.HauptSchaltung);
    EXPECT_EQ(f.AktDesigner, f.HauptDesigner);
    f.Makrofensterschliessen1Click();
    EXPECT_EQ(f.TabSet->count(), 2);
    f.Naechstes1Click();
    EXPECT_EQ(f.AktSchaltung, a->Schaltung);
}

TEST_F(BearbeitenTest, DeletingAMacroClosesItsTabAndFreesItsCircuitAndPanel)
{
    TestForm1& f = bereit();
    TMakro* m = makro(f, *f.HauptSchaltung, QStringLiteral("Weg"), 2);
    ASSERT_NE(m, nullptr);
    f.MakroFensterOeffnen(m);
    ASSERT_EQ(f.TabSet->count(), 2);
    // A QPointer turns null when its object is destroyed, so it can prove later that the surface
    // is gone; a raw pointer would just dangle.
    QPointer<TDesign> flaeche = AlsDesign(m->Designer);
    // Back to the main tab first, because the delete command works on the current circuit and m
    // lies in the main one.
    f.TabSet->setCurrentIndex(0);
    f.HauptSchaltung->AllesMarkieren(false);
    f.HauptSchaltung->BtMarkieren(m, true);
    f.Loeschen1Click();
    EXPECT_TRUE(bearbObjekte(*f.HauptSchaltung).empty());
    EXPECT_EQ(f.TabSet->count(), 1);
    // No entry may remain for the macro's circuit, which is freed together with the macro.
    EXPECT_EQ(f.SchaltungsListe, std::vector<TPlatine*>{f.HauptSchaltung});
    EXPECT_TRUE(flaeche.isNull());

    // Also while its own window is the one shown.
    m = makro(f, *f.HauptSchaltung, QStringLiteral("Weg"), 2);
    // The macro's tab stays current this time, so the circuit about to be freed is the very one
    // that AktSchaltung and the view point to.
    f.MakroFensterOeffnen(m);
    f.HauptSchaltung->AllesMarkieren(true);
    // Called on the main circuit directly, since the window's delete command would act on the
    // macro shown.
    f.HauptSchaltung->OnDelete();
    EXPECT_EQ(f.TabSet->count(), 1);
    EXPECT_EQ(f.AktSchaltung, f.HauptSchaltung);
    EXPECT_EQ(&f.Ansicht->Platine(), f.HauptSchaltung);
}

TEST_F(BearbeitenTest, AMacroPinPastedIntoAnOpenMacroCountsAndOneDeletedUncounts)
{
    TestForm1& f = bereit();
    TMakro* m = makro(f, *f.HauptSchaltung, QStringLiteral("Zwei"), 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->PinAnzahl(), 2);
    // Serves only as a source for the clipboard: it is marked, copied and deleted again before the
    // macro is opened.
    auto* pin = bearbNeu<TBTPin>(*f.HauptSchaltung, QPoint(2000, 2000));
    pin->Bezeichnung = QStringLiteral("NEU");
    f.HauptSchaltung->AllesMarkieren(false);
    f.HauptSchaltung->BtMarkieren(pin, true);
    f.Kopieren1Click();
    f.HauptSchaltung->deleteBauteil(pin);

    f.MakroFensterOeffnen(m);
    f.Einfuegen1Click();
    f.AktSchaltung->VerschiebenEnde(false); // the paste drag ends where it began
    // Three pin components make four pins; the unnumbered fourth has no name.
    EXPECT_EQ(m->PinAnzahl(), 4);
    ASSERT_EQ(m->E_Pin.size(), 2u);
    ASSERT_EQ(m->A_Pin.size(), 2u);
    // The components P1, P2 and NEU are rounded up to four pins and split in halves. The first two
    // go to E_Pin, so the third, NEU, opens A_Pin and the slot after it stays unnamed.
    EXPECT_EQ(m->E_Pin[0]->Text.str(), QStringLiteral("P1"));
    EXPECT_EQ(m->A_Pin[0]->Text.str(), QStringLiteral("NEU"));
    EXPECT_TRUE(m->A_Pin[1]->Text.isEmpty());

    // Deleting one pin component in the open macro: the removed one no longer counts.
    for (TBauteil* b : m->Schaltung->BauteilListe)
        b->Markieren(false);
    // The assignment inside the condition below is intended: each failed cast leaves null, and the
    // loop stops at the first pin component found.
    TBTPin* erster = nullptr;
    for (TBauteil* b : m->Schaltung->BauteilListe)
        if ((erster = dynamic_cast<TBTPin*>(b)))
            break;
    // Everything was unmarked before, the pasted pin included, so exactly one component goes and
    // three become two, which need no filler pin.
    m->Schaltung->BtMarkieren(erster, true);
    f.Loeschen1Click();
    EXPECT_EQ(m->PinAnzahl(), 2);
}

TEST_F(BearbeitenTest, CtrlCHeldDownCopiesOnce)
{
    TestForm1& f = bereit();
    auto* und = bearbNeu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    f.HauptSchaltung->BtMarkieren(und, true);
    // Empties the clipboard and rewinds it, so that a size above 0 afterwards can only come from a
    // new copy.
    const auto leeren = [&] {
        f.AblageStream->buffer().clear();
        f.AblageStream->seek(0);
    };
    // A press without a release leaves the key down. The window remembers this in
    // TasteNochGedrueckt and ignores further presses until the release clears it.
    QTest::keyPress(&f, Qt::Key_C, Qt::ControlModifier);
    EXPECT_GT(f.AblageStream->size(), 0);
    leeren();
    QTest::keyPress(&f, Qt::Key_C, Qt::ControlModifier); // still held: the key repeats
    EXPECT_EQ(f.AblageStream->size(), 0);
    EXPECT_TRUE(f.TasteNochGedrueckt);
    QTest::keyRelease(&f, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(f.TasteNochGedrueckt);
    QTest::keyPress(&f, Qt::Key_C, Qt::ControlModifier);
    EXPECT_GT(f.AblageStream->size(), 0);
    // The last press is released as well, so that no key stays down at the end.
    QTest::keyRelease(&f, Qt::Key_C, Qt::ControlModifier);
}

TEST_F(BearbeitenTest, CutPasteAndDuplicateGoThroughTheSharedClipboard)
{
    TestForm1& f = bereit();
    auto* und = bearbNeu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    f.HauptSchaltung->BtMarkieren(und, true);
    // Duplicating leaves the copy hanging on a drag, as a paste does; ending it at once puts it
    // down and leaves two gates.
    f.Duplizieren1Click();
    f.HauptSchaltung->VerschiebenEnde(false);
    EXPECT_EQ(bearbObjekte(*f.HauptSchaltung).size(), 2u);
    f.HauptSchaltung->AllesMarkieren(true);
    f.Ausschneiden1Click();
    EXPECT_TRUE(bearbObjekte(*f.HauptSchaltung).empty());
    EXPECT_TRUE(f.HauptSchaltung->kannsteEinfuegen());
    // One clipboard for every circuit: what was cut here pastes into a macro.
    TMakro* m = makro(f, *f.HauptSchaltung, QStringLiteral("Ziel"), 2);
    f.MakroFensterOeffnen(m);
    // Counted after the import, because the macro brings pin components of its own. The difference
    // of 2 is then exactly the two gates that were cut.
    const size_t vorher = bearbObjekte(*m->Schaltung).size();
    f.Einfuegen1Click();
    f.AktSchaltung->VerschiebenEnde(false);
    EXPECT_EQ(bearbObjekte(*m->Schaltung).size(), vorher + 2);
}

TEST_F(BearbeitenTest, AComponentGetsItsElementWhichComesBackFromTheFileAndGoesWithIt)
{
    // The guards here and below keep a repeated run in the same process from registering a name
    // twice.
    if (!ElementKlassen().Contains(QStringLiteral("TBearbTestElement")))
        ElementKlassen().Register<BearbTestElement>(QStringLiteral("TBearbTestElement"));
    if (!BauteilKlassen().Contains(QStringLiteral("TBearbTestBT")))
        BauteilKlassen().Register<BearbTestBT>(QStringLiteral("TBearbTestBT"));
    TestForm1& f = bereit();
    auto* b = bearbNeu<BearbTestBT>(*f.HauptSchaltung, QPoint(400, 400));
    f.HauptSchaltung->BtMarkieren(b, true);
    // The component added by hand is only the source. The checks look at the instance the paste
    // creates by its registered class name, which is the one that must have received an element.
    f.Kopieren1Click();
    f.HauptSchaltung->deleteBauteil(b);
    f.Einfuegen1Click();
    f.HauptSchaltung->VerschiebenEnde(false);
    ASSERT_EQ(bearbObjekte(*f.HauptSchaltung).size(), 1u);
    auto* neu = dynamic_cast<BearbTestBT*>(bearbObjekte(*f.HauptSchaltung)[0]);
    ASSERT_NE(neu, nullptr);
    auto* element = dynamic_cast<BearbTestElement*>(neu->FrontplattenPointer());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Bauteil, neu);
    EXPECT_EQ(element->Designer, f.HauptDesigner);
    EXPECT_EQ(element->Bezeichner, QStringLiteral("TE1"));
    // An index of 0 or more means that the surface really lists the element, not just that the
    // element points to the surface.
    EXPECT_GE(f.HauptDesigner->GetListenIndex(element), 0);

    // Selected with its component; saved with its element, loaded back with one.
    EXPECT_TRUE(f.HauptDesigner->Selected(element));
    f.HauptSchaltung->AllesMarkieren(false);
    EXPECT_FALSE(f.HauptDesigner->Selected(element));
    // An uneven position that no default is likely to produce, so a match after loading must come
    // from the file.
    element->move(33, 44);
    const QString datei = ordner.datei(QStringLiteral("Element.prj"));
    ASSERT_TRUE(f.SaveProjectFile(datei));
    ASSERT_TRUE(f.LoadProjectFile(datei, false)) << (f.Boxen.empty() ? "" : f.Boxen.back().Text.toStdString());
    ASSERT_EQ(bearbObjekte(*f.HauptSchaltung).size(), 1u);
    // Loading replaced the old component, so neu and element both have to be fetched again before
    // use.
    neu = dynamic_cast<BearbTestBT*>(bearbObjekte(*f.HauptSchaltung)[0]);
    element = dynamic_cast<BearbTestElement*>(neu->FrontplattenPointer());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->pos(), QPoint(33, 44));
    // Moving the element on the panel is an edit of the project.
    EXPECT_FALSE(f.ProjektGeaendert());
    // The project counts as unchanged right after the load, so the flag seen next is caused by
    // this move alone.
    element->move(50, 60);
    EXPECT_TRUE(f.ProjektGeaendert());

    // A second one on another page: reading the next element leaves the first one's page alone.
    element->setFrontplattenNr(1);
    f.HauptSchaltung->AllesMarkieren(false);
    f.HauptSchaltung->BtMarkieren(neu, true);
    f.Duplizieren1Click();
    f.HauptSchaltung->VerschiebenEnde(false);
    f.HauptSchaltung->AllesMarkieren(false);
    ASSERT_TRUE(f.SaveProjectFile(datei));
    ASSERT_TRUE(f.LoadProjectFile(datei, false));
    ASSERT_EQ(bearbObjekte(*f.HauptSchaltung).size(), 2u);
    // Collects the page of each element in list order. The first entry must still be 1 after the
    // second element has been read.
    std::vector<int32_t> seiten;
    for (TBauteil* b : bearbObjekte(*f.HauptSchaltung))
        seiten.push_back(dynamic_cast<TFP_Element*>(dynamic_cast<TIOBauteil*>(b)->FrontplattenPointer())->FrontplattenNR());
    EXPECT_EQ(seiten[0], 1);
    // Another load has taken place, so the pointers from before it are stale again.
    neu = dynamic_cast<BearbTestBT*>(bearbObjekte(*f.HauptSchaltung)[0]);
    element = dynamic_cast<BearbTestElement*>(neu->FrontplattenPointer());

    // Deleting the component takes the element off the panel.
    QPointer<BearbTestElement> weg = element;
    f.HauptSchaltung->AllesMarkieren(false);
    f.HauptSchaltung->BtMarkieren(neu, true);
    f.Loeschen1Click();
    EXPECT_TRUE(weg.isNull());
}

TEST_F(BearbeitenTest, EditingKeysWaitWhileAnotherWindowIsActiveOrARunLasts)
{
    TestForm1& f = bereit();
    auto* und = bearbNeu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    f.HauptSchaltung->BtMarkieren(und, true);
    // The gate is marked, so a delete would remove it; only the active front panel window holds
    // the command back.
    QApplication::setActiveWindow(frontplatte.get());
    f.Loeschen1Click();
    EXPECT_EQ(bearbObjekte(*f.HauptSchaltung).size(), 1u);
    QApplication::setActiveWindow(&f);

    // A text field being typed in keeps Delete and the clipboard keys.
    auto* feld = new QLineEdit(f.P_TabSet);
    feld->show();
    // Focus decides who gets Delete and Ctrl+C here: the marked gate must survive and the
    // clipboard must stay empty although both keys have a meaning for the circuit.
    feld->setFocus();
    QTest::keyClick(feld, Qt::Key_Delete);
    QTest::keyClick(feld, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(bearbObjekte(*f.HauptSchaltung).size(), 1u);
    EXPECT_EQ(f.AblageStream->size(), 0);
    // Removed so that the later key presses are not claimed by a text field.
    delete feld;

    // During a run the keys that change the circuit wait.
    f.cbSpeed->setCurrentIndex(1);
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    QApplication::setActiveWindow(&f); // the start brought the front panel up
    // Marked once more, so that the run is the only reason why Delete has no effect.
    f.HauptSchaltung->BtMarkieren(und, true);
    QTest::keyClick(&f, Qt::Key_Delete);
    EXPECT_EQ(bearbObjekte(*f.HauptSchaltung).size(), 1u);
    f.SB_StopClick();
    QApplication::setActiveWindow(&f);
    // The same key on the same gate now works, which shows that the earlier presses failed because
    // of the run and not for lack of a selection.
    QTest::keyClick(&f, Qt::Key_Delete);
    EXPECT_TRUE(bearbObjekte(*f.HauptSchaltung).empty());
}

TEST_F(BearbeitenTest, TheEditModeButtonsSetEveryOpenCircuit)
{
    TestForm1& f = bereit();
    TMakro* m = makro(f, *f.HauptSchaltung, QStringLiteral("Modus"), 2);
    f.MakroFensterOeffnen(m);
    f.EditModeBtnClick(3);
    EXPECT_EQ(f.HauptSchaltung->EditMode, emLine);
    EXPECT_EQ(m->Schaltung->EditMode, emLine);
    // AltEditMode has to follow too, not only the mode in force.
    EXPECT_EQ(m->Schaltung->AltEditMode, emLine);
    EXPECT_TRUE(f.LineBtn->isChecked());
    EXPECT_FALSE(f.StandardBtn->isChecked());
    // The sheet switching by itself (a click on a pin end) moves the buttons along.
    f.EditModeBtnClick(1);
    // Setting the field by itself tells nobody. The callback on the next line informs the window,
    // which then checks the matching button and passes the mode on to the other open circuits.
    m->Schaltung->EditMode = emZoom;
    m->Schaltung->OnModeChange(m->Schaltung);
    EXPECT_TRUE(f.ZoomBtn->isChecked());
    EXPECT_EQ(f.HauptSchaltung->EditMode, emZoom);
}

TEST_F(BearbeitenTest, TheContextMenuFollowsTheSelection)
{
    TestForm1& f = bereit();
    auto* takt = bearbNeu<TBTTaktgeber>(*f.HauptSchaltung, QPoint(400, 400));
    bearbNeu<TBTAnd>(*f.HauptSchaltung, QPoint(1000, 400));
    // Looks an item up by object name, so the strings must match the names in use letter by
    // letter; a wrong one gives null and crashes the test.
    const auto punkt = [&](const char* name) { return f.BauteilMenu->findChild<QAction*>(QString::fromLatin1(name)); };

    f.HauptSchaltung->BtMarkieren(takt, true);
    f.PlatinePopupRequest(f.HauptSchaltung);
    EXPECT_TRUE(punkt("Kopieren")->isEnabled());
    // Nothing has been copied yet in this test, so there is nothing to insert.
    EXPECT_FALSE(punkt("Einfgen")->isEnabled());
    EXPECT_TRUE(punkt("Hilfe2")->isVisible());
    EXPECT_EQ(punkt("Hilfe2")->text(), QStringLiteral("Hilfe zu ´Taktgenerator 0,1s...1000s´"));
    EXPECT_FALSE(punkt("HerstellerDatenblattVertrieb1")->isVisible()); // only for hardware
    // Closed before each new request, so that the item states seen next belong to the new
    // selection.
    f.BauteilMenu->hide();

    // Two marked: no help item; nothing marked: nothing to copy.
    f.HauptSchaltung->AllesMarkieren(true);
    f.PlatinePopupRequest(f.HauptSchaltung);
    EXPECT_FALSE(punkt("Hilfe2")->isVisible());
    f.BauteilMenu->hide();
    f.HauptSchaltung->AllesMarkieren(false);
    f.PlatinePopupRequest(f.HauptSchaltung);
    EXPECT_FALSE(punkt("Kopieren")->isEnabled());
    f.BauteilMenu->hide();
}

TEST_F(BearbeitenTest, ADamagedPasteStreamIsReportedAndPastesNothing)
{
    TestForm1& f = bereit();
    auto* und = bearbNeu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    f.HauptSchaltung->BtMarkieren(und, true);
    f.Kopieren1Click();
    // Cut short in the middle of the gate's record.
    QByteArray& daten = f.AblageStream->buffer();
    // Makes sure that half of the data is still more than a few bytes. The reference is to the
    // stream's own buffer, so truncating it damages the clipboard itself.
    ASSERT_GT(daten.size(), 12);
    daten.truncate(daten.size() / 2);
    // Cleared so that the single box expected below must come from this paste.
    f.Boxen.clear();
    f.Einfuegen1Click();
    ASSERT_EQ(f.Boxen.size(), 1u);
    EXPECT_FALSE(f.Boxen.back().Text.isEmpty());
    EXPECT_EQ(f.Boxen.back().Art, TMeldungsArt::Fehler);
    // Only the original gate remains; a component read halfway must not stay in the circuit.
    EXPECT_EQ(bearbObjekte(*f.HauptSchaltung).size(), 1u);
}

TEST_F(BearbeitenTest, AnOpenedProjectOffersZoomToAllObjectsAtOnce)
{
    TestForm1& f = bereit();
    QAction* zoomAlle = nullptr;
    for (QAction* a : f.ToolBar1->actions())
        if (a->objectName() == QLatin1String("tb_ZoomObjects"))
            zoomAlle = a;
    ASSERT_NE(zoomAlle, nullptr);
    EXPECT_FALSE(zoomAlle->isEnabled());
    bearbNeu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    const QString datei = ordner.datei(QStringLiteral("Zoom.prj"));
    ASSERT_TRUE(f.SaveProjectFile(datei));
    f.NewProject();
    // Switched off again by the empty project, so the enabled state after loading cannot be left
    // over from before.
    EXPECT_FALSE(zoomAlle->isEnabled());
    // No click on the sheet in between.
    ASSERT_TRUE(f.LoadProjectFile(datei, false));
    EXPECT_TRUE(zoomAlle->isEnabled());
}

TEST_F(BearbeitenTest, MacroShortcutsActWhileThePaletteSearchIsTypedIn)
{
    TestForm1& f = bereit();
    bearbNeu<TBTPin>(*f.HauptSchaltung, QPoint(200, 200));
    f.SearchBtnClick();
    ASSERT_TRUE(f.SearchEdit->isVisible());
    f.SearchEdit->setFocus();
    // Without the focus in the search field, the test would not show that the shortcuts get past
    // it.
    ASSERT_EQ(QApplication::focusWidget(), f.SearchEdit);
    QTest::keyClick(f.SearchEdit, Qt::Key_J, Qt::ControlModifier);
    QTest::keyClick(f.SearchEdit, Qt::Key_M, Qt::ControlModifier);
    // The window records the dialogs in the order requested: Ctrl+J asks for the macro to import,
    // Ctrl+M for the name to save under.
    EXPECT_EQ(f.Dialoge, (std::vector<TDateiDialogArt>{TDateiDialogArt::MakroImportieren, TDateiDialogArt::MakroSpeichern}));
    EXPECT_TRUE(f.SearchEdit->text().isEmpty());
}

namespace {

// Counts the tool-tip events that get past the program's filter to a widget.
class BearbTipZaehler : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip)
            ++anzahl;
        // Returning false lets the event go on to the widget, so counting changes nothing.
        return false;
    }
    int anzahl = 0;
};

} // namespace

// "Hinweistexte" switches the tool tips of the main window and of the bill of materials off.
TEST_F(BearbeitenTest, TheHintOptionGovernsTheBillOfMaterialsToo)
{
    TestForm1& f = zeige();
    TSList& liste = form1SList(f);
    // Sends one tool-tip event and returns how many reach the widget. Qt runs filters on the
    // application before those on the object, so a tip swallowed there gives 0 and one let through
    // gives 1.
    const auto tipp = [](QWidget* w) {
        BearbTipZaehler z;
        w->installEventFilter(&z);
        QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        // sendEvent delivers at once, so the count is complete when it returns.
        QApplication::sendEvent(w, &e);
        w->removeEventFilter(&z);
        return z.anzahl;
    };
    EXPECT_EQ(tipp(liste.SB_Print), 1);
    EXPECT_EQ(tipp(f.StandardBtn), 1);
    // The command toggles: this call turns the tips off in both windows, the second one below
    // turns them on again.
    f.HinweistexteClick();
    EXPECT_EQ(tipp(liste.SB_Print), 0);
    EXPECT_EQ(tipp(f.StandardBtn), 0);
    f.HinweistexteClick();
    EXPECT_EQ(tipp(liste.SB_Print), 1);
}
