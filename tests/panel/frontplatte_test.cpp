/*
 * Drives the panel window through its pages, its edit and run modes, keys, closing, hints,
 * toolbar, icon and settings dialog, mostly by calling its handlers directly and reading its
 * public state. The later part deals with operator input that arrives while a driver steps: a
 * table lists elements with a gesture and a way to read their value, and HaltenTest plays each
 * gesture without drivers, within one step and with a step per input. The end values must agree.
 * Input is held while a TPassRahmen and its TTreiberDienst are alive and is given back by the
 * event loop afterwards. Mode flags, language, project name and the default dialog are globals set
 * by the tests.
 */
#include "panel/frontplatte.h"

#include "base/hotkey.h"
#include "panel/elementklassen.h"
#include "panel/hintbox.h"
#include "panel/selectionframe.h"
#include "frontplatte_testsupport.h"
#include "hardware/hardwaredienste.h"
#include "hardware/passrahmen.h"
#include "hardware/ui/radweitergabe.h"
#include "panel/eingabebauteile.h"
#include "panel/elements/auswahlliste.h"
#include "panel/elements/eingabefeld.h"
#include "panel/elements/hexinput.h"
#include "panel/elements/joystick.h"
#include "panel/elements/poti.h"
#include "panel/elements/raendel.h"
#include "panel/elements/schalter.h"
#include "panel/elements/slider.h"
#include "panel/elements/tastatur.h"
#include "panel/elements/gradbtn.h"
#include "panel/elements/iagaloled.h"
#include "panel/schalterbauteile.h"
#include "panel/stellerbauteile.h"

#include <QAction>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace {

using B = TFormBorderStyle;

// Calls the pure rule function with the flags of each row, no window needed.
TEST(RahmenStil, FollowsTheOrderedRules)
{
    // The five flags stand in the argument order of BerechneRahmenStil, followed by the style and
    // the icons expected for them.
    struct Fall {
        bool R, C, S, T, F;
        TFormBorderStyle stil;
        bool icons;
    };
    // Rows with several flags show which rule goes first. The last flag gives bsNone once the
    // first or second is set too, whatever the third and fourth say; without those two it changes
    // nothing.
    const Fall faelle[] = {
        // editing
        {false, false, false, false, false, B::bsSizeable, true},
        {false, false, false, true, false, B::bsSizeToolWin, true},
        {false, false, true, true, false, B::bsSizeToolWin, true},
        {false, false, false, false, true, B::bsSizeable, true}, // full screen only at run time
        // running in the editor
        {true, false, false, false, false, B::bsSingle, false},
        {true, false, true, false, false, B::bsSizeable, true},
        {true, false, false, true, false, B::bsToolWindow, false},
        {true, false, true, true, false, B::bsSizeToolWin, true},
        {true, false, false, false, true, B::bsNone, false},
        {true, false, true, true, true, B::bsNone, false},
        // a compiled program outside a run: sizeable only as a small-title window
        {false, true, false, false, false, B::bsSingle, false},
        {false, true, true, false, false, B::bsSingle, true},
        {false, true, false, true, false, B::bsToolWindow, false},
        {false, true, true, true, false, B::bsSizeToolWin, true},
        {false, true, true, false, true, B::bsNone, false},
    };
    for (const Fall& f : faelle) {
        const TRahmenStil s = BerechneRahmenStil(f.R, f.C, f.S, f.T, f.F);
        // The flags are appended to a failure's message as digits, so 10111 names the row at once.
        EXPECT_EQ(int(s.Stil), int(f.stil)) << f.R << f.C << f.S << f.T << f.F;
        EXPECT_EQ(s.MinMaxIcons, f.icons) << f.R << f.C << f.S << f.T << f.F;
    }
}

class FrontplatteTest : public FensterTest {};

TEST_F(FrontplatteTest, StartsInEditModeWithOnePageAndTheWindowsServices)
{
    // The window enters itself and its hidden panel into globals that other code uses to reach
    // them.
    EXPECT_EQ(Frontplatte, fp.get());
    EXPECT_EQ(HiddenPanel, fp->HiddenPanel);
    EXPECT_EQ(fp->TabCount(), 1);
    EXPECT_EQ(fp->TabCaption(0), QStringLiteral("Frontplatte 1"));
    EXPECT_TRUE(fp->TabControl1->isHidden()); // one page: no tabs
    EXPECT_EQ(fp->AktiverDesigner, fp->MainModul);
    EXPECT_EQ(fp->MainModul->Bezeichner, QStringLiteral("Frontplatte"));
    EXPECT_EQ(HauptBezeichner, QStringLiteral("Frontplatte"));
    EXPECT_EQ(fp->windowTitle(), QStringLiteral("Frontplatte"));
    // The colour that a saved settings file shows as 14215660.
    EXPECT_EQ(FrontplattenFarbe, qRgb(236, 233, 216));
    EXPECT_EQ(RasterWeite, 16);
    EXPECT_FALSE(fp->Simulieren());
    EXPECT_TRUE(fp->MainModul->isEditing());
    EXPECT_TRUE(fp->MainModul->isEnabled()); // the shown surface must get the mouse
    EXPECT_EQ(fp->MainModul->PopupMenu(), fp->MainModul->FP_Popup());
    EXPECT_FALSE(fp->Statusbar->isHidden());
    // Nested surfaces are created by this class name, so it has to be known once a window exists.
    EXPECT_TRUE(ElementKlassen().Contains(QStringLiteral("TDesign")));
    EXPECT_TRUE(bool(OnDesignHint));
    EXPECT_EQ(fp->PrintZoom, 1.0);
    EXPECT_EQ(fp->PrintZoomPos, 100);
    EXPECT_EQ(fp->PrinterInt, -1);
    EXPECT_TRUE(fp->PrintMittig);
}

// While editing, an element is disabled and lets the mouse through, so clicks reach the surface
// beneath, which selects and moves. A run turns both around.
TEST_F(FrontplatteTest, RunModeEnablesTheElementsAndShowsOnlyTheChosenButtons)
{
    TTestElement* e = element(0, {40, 40, 40, 20});
    EXPECT_FALSE(e->isEnabled());
    EXPECT_TRUE(e->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Two options on and two off, so neither showing nor hiding all buttons would pass.
    fp->WillsteOpenBtn = true;
    fp->WillsteSaveBtn = false;
    fp->WillsteHWBtn = false;
    fp->WillstePrintBtn = true;
    fp->SetSimulieren(true);
    EXPECT_TRUE(e->isEnabled());
    EXPECT_FALSE(e->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(fp->MainModul->isEditing());
    EXPECT_EQ(fp->MainModul->PopupMenu(), nullptr);
    EXPECT_TRUE(fp->Statusbar->isHidden());
    EXPECT_TRUE(fp->OpenBtn->isVisible());
    EXPECT_FALSE(fp->SaveBtn->isVisible());
    EXPECT_FALSE(fp->HWBtn->isVisible());
    EXPECT_TRUE(fp->PrintBtn->isVisible());
    EXPECT_TRUE(fp->ToolsVerfuegbar());
    // Agrees with the row of the frame table for a run in the editor with no other flag: a fixed
    // single frame.
    EXPECT_EQ(int(fp->RahmenStil().Stil), int(B::bsSingle));

    fp->SetSimulieren(false);
    EXPECT_TRUE(DesignerNeuZeichnen);
    EXPECT_FALSE(e->isEnabled());
    EXPECT_TRUE(fp->HWBtn->isVisible()); // every configuration button while editing
    // Hidden although WillsteOpenBtn is still true: that option counts in a run, not while
    // editing.
    EXPECT_FALSE(fp->OpenBtn->isVisible());
    EXPECT_FALSE(fp->ToolsVerfuegbar());
    EXPECT_EQ(int(fp->RahmenStil().Stil), int(B::bsSizeable));
}

// A surface inside the panel is taken out of its parent while it is shown, and must return to the
// same parent and place.
TEST_F(FrontplatteTest, ANestedSurfaceIsShownAloneAndGoesBackWhereItWas)
{
    auto* makro = static_cast<TDesign*>(fp->MainModul->CreateComponent(QStringLiteral("TDesign")));
    makro->Bezeichner = QStringLiteral("Regler");
    makro->setGeometry(50, 60, 120, 90);
    auto* innen = static_cast<TTestElement*>(makro->CreateComponent(QStringLiteral("TTestElement")));
    fp->show();
    // As long as it is a mere element of the panel, the nested surface passes the mouse on like
    // the others.
    EXPECT_TRUE(makro->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Reparents makro and notes the old parent and the bounds 50, 60, 120, 90, which the way back
    // needs because the surface now fills the scroll area.
    fp->AktiviereDesigner(makro);
    EXPECT_EQ(fp->AktiverDesigner, makro);
    EXPECT_EQ(fp->AlterParent, fp->MainModul);
    EXPECT_EQ(fp->AltRect, (TRect{50, 60, 120, 90}));
    EXPECT_NE(makro->parentWidget(), fp->MainModul);
    EXPECT_TRUE(makro->isEnabled());
    EXPECT_FALSE(makro->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(makro->size(), fp->ScrollBox->viewport()->size());
    // A nested surface shows its name in capitals, the panel's own surface its title as written.
    EXPECT_EQ(fp->windowTitle(), QStringLiteral("REGLER"));
    EXPECT_TRUE(fp->TabControl1->isHidden());

    // Run mode has to reach the elements inside the surface on show, not just those directly on
    // the panel.
    fp->SetSimulieren(true);
    EXPECT_TRUE(innen->isEnabled());
    fp->SetSimulieren(false);

    // Showing the main surface again is what puts makro back.
    fp->AktiviereDesigner(fp->MainModul);
    EXPECT_EQ(makro->parentWidget(), fp->MainModul);
    EXPECT_EQ(makro->geometry(), QRect(50, 60, 120, 90));
    EXPECT_TRUE(makro->testAttribute(Qt::WA_TransparentForMouseEvents)); // an element again
    EXPECT_EQ(fp->windowTitle(), QStringLiteral("Frontplatte"));
}

// Page k of n deleted: the later pages move down, the page shown is the one now at k (or the
// new last page), with its elements on the surface.
TEST_F(FrontplatteTest, DeletingAPageRenumbersTheLaterPagesAndKeepsTheRightPage)
{
    // n pages, page k deleted, and the index of the page shown afterwards.
    struct Fall {
        int n, k, erwartet;
    };
    // One case each for a page in the middle, the last and the first: of four pages, deleting 1
    // leaves 1 on show, deleting 3 falls back to 2.
    for (const Fall f : {Fall{4, 1, 1}, Fall{4, 3, 2}, Fall{3, 0, 0}}) {
        // A fresh window for each case, so page count and captions do not carry over.
        fp = std::make_unique<TFrontplatte>();
        seiten(f.n);
        // Indexed by the old page number. The slot of page k stays null, since a page with
        // elements on it would not be deleted.
        std::vector<TTestElement*> els(size_t(f.n), nullptr);
        for (int s = 0; s < f.n; ++s)
            if (s != f.k)
                els[size_t(s)] = element(s, {10 + s, 10, 20, 20});
        // Captions are noted before the deletion and the deleted one is struck out, which gives
        // the list expected afterwards.
        QStringList namen;
        for (int i = 0; i < f.n; ++i)
            namen << fp->TabCaption(i);
        zeigeSeite(f.k);
        fp->Lschen1Click();

        namen.removeAt(f.k);
        ASSERT_EQ(fp->TabCount(), f.n - 1);
        for (int i = 0; i < f.n - 1; ++i)
            EXPECT_EQ(fp->TabCaption(i), namen[i]);
        EXPECT_EQ(fp->TabIndex(), f.erwartet) << f.n << f.k;
        EXPECT_EQ(fp->MainModul->AktiveFrontplatte(), f.erwartet);
        for (int s = 0; s < f.n; ++s) {
            if (s == f.k)
                continue;
            // Pages behind the deleted one move down by one: with k = 1, pages 2 and 3 become 1
            // and 2 while page 0 stays.
            const int neu = s > f.k ? s - 1 : s;
            EXPECT_EQ(els[size_t(s)]->FrontplattenNR(), neu);
            // An element is a child of the surface exactly when its page is the one shown.
            EXPECT_EQ(els[size_t(s)]->parentWidget() == fp->MainModul, neu == f.erwartet) << f.k << " " << s;
        }
    }
}

TEST_F(FrontplatteTest, ANonEmptyPageIsNotDeleted)
{
    SprachIndex = 1;
    element(1, {10, 10, 20, 20});
    seiten(2);
    zeigeSeite(1);
    QString text, titel;
    // Armed before the click, as Lschen1Click does not return until the message is closed.
    PanelWhenModal<QMessageBox>([&](QMessageBox* m) {
        text = m->text();
        titel = m->windowTitle();
        m->accept();
    });
    fp->Lschen1Click();
    EXPECT_EQ(text, QStringLiteral("Only empty front panels can be deleted!"));
    EXPECT_EQ(titel, QStringLiteral("Delete front panel"));
    EXPECT_EQ(fp->TabCount(), 2);
    EXPECT_EQ(fp->TabIndex(), 1);

    // The last page is never deleted, empty or not.
    fp = std::make_unique<TFrontplatte>();
    // No answer is prepared here, so a message box would leave the test waiting.
    fp->Lschen1Click();
    EXPECT_EQ(fp->TabCount(), 1);
}

// Moving a page exchanges number and caption with the neighbour, and the view goes along with the
// page that was moved.
TEST_F(FrontplatteTest, MovingAPageSwapsItWithItsNeighbour)
{
    TTestElement* a = element(0, {10, 10, 20, 20});
    TTestElement* b = element(1, {10, 10, 20, 20});
    seiten(3);
    const QString name0 = fp->TabCaption(0), name1 = fp->TabCaption(1);
    zeigeSeite(0);
    // The handler that runs when the menu opens sets which directions are possible. It is called
    // by hand, as no menu is opened here.
    fp->FPopupPopup();
    EXPECT_FALSE(fp->Nachlinks1->isEnabled());
    EXPECT_TRUE(fp->Nachrechts1->isEnabled());

    fp->Nachrechts1Click();
    EXPECT_EQ(a->FrontplattenNR(), 1);
    EXPECT_EQ(b->FrontplattenNR(), 0);
    EXPECT_EQ(fp->TabCaption(0), name1);
    EXPECT_EQ(fp->TabCaption(1), name0);
    // The view followed page 0 to its new index 1, so a stays on the surface and b waits on the
    // hidden panel.
    EXPECT_EQ(fp->TabIndex(), 1);
    EXPECT_EQ(a->parentWidget(), fp->MainModul);
    EXPECT_EQ(b->parentWidget(), HiddenPanel);

    zeigeSeite(2);
    fp->FPopupPopup();
    EXPECT_TRUE(fp->Nachlinks1->isEnabled());
    EXPECT_FALSE(fp->Nachrechts1->isEnabled());
    // The empty page 2 goes to 1 and pushes a, which was on 1, to 2.
    fp->Nachlinks1Click();
    EXPECT_EQ(a->FrontplattenNR(), 2);
    EXPECT_EQ(fp->TabIndex(), 1);
}

TEST_F(FrontplatteTest, NewPagesTakeTheSelectionAndMissingPagesAreAdded)
{
    TTestElement* a = element(0, {10, 10, 20, 20});
    // The new page takes over what is selected, so the element has to be selected before the
    // click.
    fp->MainModul->select(0);
    fp->NeueFrontplatte1Click();
    EXPECT_EQ(fp->TabCount(), 2);
    EXPECT_EQ(fp->TabCaption(1), QStringLiteral("Frontplatte 2"));
    EXPECT_EQ(fp->TabIndex(), 1);
    EXPECT_EQ(a->FrontplattenNR(), 1);
    EXPECT_EQ(a->parentWidget(), fp->MainModul);
    EXPECT_FALSE(fp->TabControl1->isHidden());

    auto* b = static_cast<TTestElement*>(fp->MainModul->CreateComponent(QStringLiteral("TTestElement")));
    // Page 3 does not exist yet: with two pages, the check has to add 2 and 3 and then show the
    // last.
    b->setFrontplattenNr(3);
    fp->CheckeFrontplattenNummern();
    EXPECT_EQ(fp->TabCount(), 4);
    EXPECT_EQ(fp->TabIndex(), 3);
    EXPECT_EQ(b->parentWidget(), fp->MainModul);

    // A page number from a broken file does not make billions of tabs.
    b->setFrontplattenNr(INT32_MAX);
    fp->CheckeFrontplattenNummern();
    // The count stops at MaxFrontplatten, however large the number in the element is.
    EXPECT_EQ(fp->TabCount(), MaxFrontplatten);
    fp->NeueFrontplatte1Click();
    EXPECT_EQ(fp->TabCount(), MaxFrontplatten) << "nor by hand";
}

TEST_F(FrontplatteTest, AnActivateRequestShowsThePageAndPrintsItWithoutPreview)
{
    seiten(4);
    TTestElement* e = element(2, {30, 30, 60, 30});
    fp->show();
    // Sends the print job to a PDF file, so that the number of printed pages can be counted.
    const QString pdf = druckNachPdf();
    // A preview would wait for the user: none may come up.
    ModalWaechter waechter;
    // The low part is the page counted from one, so 3 shows index 2; 0x1000 on top of it is the
    // print bit.
    fp->wm_FPActivate(0x1003);
    EXPECT_EQ(waechter.Gesehen, 0);
    EXPECT_EQ(fp->TabIndex(), 2);
    EXPECT_EQ(fp->MainModul->AktiveFrontplatte(), 2);
    EXPECT_EQ(e->parentWidget(), fp->MainModul);
    EXPECT_EQ(PdfSeiten(pdf), 1);
    EXPECT_TRUE(fp->FormImage.isNull()); // freed after printing
    EXPECT_EQ(fp->NewToolPanel->height(), 2);

    // Without the print bit nothing is printed; a page the window lacks is not switched to.
    QFile::remove(pdf);
    fp->wm_FPActivate(1);
    EXPECT_EQ(fp->TabIndex(), 0);
    // Nine is beyond the four pages, so the page shown before stays.
    fp->wm_FPActivate(9);
    EXPECT_EQ(fp->TabIndex(), 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

// A key in run mode reaches the elements' and the hotkey components' bindings, the function
// keys too, also when their toolbar action ran.
TEST_F(FrontplatteTest, RunModeKeysReachElementsAndHotkeyReceivers)
{
    // Element and receiver get the same key in each case, so one key press must serve both.
    TTestElement* e = element(0, {10, 10, 20, 20});
    THotkey empfaenger;
    // Registered by its address although it is a local, so it must be signed off before the test
    // returns.
    HotkeyEmpfaengerAnmelden(&empfaenger);
    int elementDruck = 0, elementLos = 0, empfDruck = 0, empfLos = 0;
    // Press and release are counted apart: a key swallowed halfway or delivered twice shows in one
    // of the counters.
    e->HotKeyList[0]->OnPressed = [&](THotkey*) { ++elementDruck; };
    e->HotKeyList[0]->OnReleased = [&](THotkey*) { ++elementLos; };
    empfaenger.OnPressed = [&](THotkey*) { ++empfDruck; };
    empfaenger.OnReleased = [&](THotkey*) { ++empfLos; };
    // Only the options that open nothing modal; F7 opens the settings dialog, scripted here.
    fp->WillsteOpenBtn = fp->WillsteSaveBtn = fp->WillstePrintBtn = fp->WillsteCopyBtn = false;
    fp->WillsteDlgBtn = true;
    fp->WillsteHintBtn = true;
    // Stands in for the settings dialog, which would otherwise block the test at F7.
    TScriptedPropDialog dlg;
    SetDefaultDlg(&dlg);
    fp->show();
    fp->SetSimulieren(true);

    // The key as Qt names it beside the Windows key code that the hotkeys compare: F1 is 0x70, F8
    // is 0x77.
    struct Fall {
        Qt::Key qt;
        uint16_t vk;
        Qt::KeyboardModifiers mod;
    };
    const Fall faelle[] = {{Qt::Key_A, 'A', {}},         {Qt::Key_F1, 0x70, {}}, {Qt::Key_F2, 0x71, {}},
                           {Qt::Key_F3, 0x72, {}},       {Qt::Key_F4, 0x73, {}}, {Qt::Key_F5, 0x74, {}},
                           {Qt::Key_F6, 0x75, {}},       {Qt::Key_F7, 0x76, {}}, {Qt::Key_F8, 0x77, {}},
                           {Qt::Key_B, 'B', Qt::ControlModifier}};
    for (const Fall& f : faelle) {
        // Back to zero for each key, so the expected count is one every time.
        elementDruck = elementLos = empfDruck = empfLos = 0;
        e->HotKeyList[0]->TheKey = f.vk;
        e->HotKeyList[0]->TheShift = platform::ShiftStateFromQt(f.mod);
        empfaenger.TheKey = f.vk;
        empfaenger.TheShift = platform::ShiftStateFromQt(f.mod);
        // Sends press and release through the window, where the toolbar's shortcuts for the
        // function keys also listen.
        taste(f.qt, f.mod);
        EXPECT_EQ(elementDruck, 1) << f.vk;
        EXPECT_EQ(elementLos, 1) << f.vk;
        EXPECT_EQ(empfDruck, 1) << f.vk;
        EXPECT_EQ(empfLos, 1) << f.vk;
    }
    // Once over the whole table, although both bindings saw F7 as well.
    EXPECT_EQ(dlg.ShowCount, 1);           // F7
    EXPECT_FALSE(fp->FormShowHint());      // F8 switched the hints off
    EXPECT_FALSE(fp->HintBtn->isChecked());

    // In edit mode the panel keeps its keys to itself.
    fp->SetSimulieren(false);
    // Receiver and element are still bound to Ctrl+B from the last row. What matters here is that
    // keys pressed while editing do not reach the bindings.
    elementDruck = empfDruck = 0;
    taste(Qt::Key_A);
    EXPECT_EQ(elementDruck, 0);
    EXPECT_EQ(empfDruck, 0);
    HotkeyEmpfaengerAbmelden(&empfaenger);
}

// A key held while a driver's step was under way is given to the panel once the pass has
// returned, and acts once: F7 opens the settings once, also when the dialog took the focus away
// before the key went on to the field's parents (as a signal that ends the program closes it),
// and a letter typed into a field appears once.
TEST_F(FrontplatteTest, AKeyHeldDuringADriversStepActsOnce)
{
    // These buttons would open something modal; just the settings dialog is wanted, and that is
    // scripted.
    fp->WillsteOpenBtn = fp->WillsteSaveBtn = fp->WillstePrintBtn = fp->WillsteCopyBtn = false;
    fp->WillsteDlgBtn = true;
    TScriptedPropDialog dlg;
    // Takes the focus away while the dialog is up, which is the moment when a key on its way
    // through the parents could be handled a second time.
    dlg.Script = [](TScriptedPropDialog&) {
        if (QWidget* w = QApplication::focusWidget())
            w->clearFocus();
        return 0;
    };
    SetDefaultDlg(&dlg);
    auto* feld = new QLineEdit(fp.get());
    // A failed ASSERT inside the helper leaves the helper alone, not this test, hence the check
    // after it.
    laufendAktiv();
    if (HasFatalFailure())
        return;
    // A void lambda, as ASSERT_EQ returns without a value. It sets the focus afresh each time,
    // because the dialog's script has cleared it.
    const auto gehalten = [&](Qt::Key k) {
        feld->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), feld);
        {
            // Both objects live until the end of the block and mark a driver's step under way. The
            // key sent meanwhile has to wait.
            const TPassRahmen rahmen;
            const TPassRahmen::TTreiberDienst schritt;
            // Goes to the QWindow and not to the field, so it takes the route of real input, where
            // it can be held.
            QTest::keyClick(fp->windowHandle(), k);
            EXPECT_TRUE(TPassRahmen::BedienerWartet());
        }
        // The step is over, so the event loop now hands the held key to the panel.
        QCoreApplication::processEvents();
        EXPECT_FALSE(TPassRahmen::BedienerWartet());
    };
    gehalten(Qt::Key_F7);
    EXPECT_EQ(dlg.ShowCount, 1);
    gehalten(Qt::Key_X);
    // An "xx" would mean that the key acted both when it came and when it was given back.
    EXPECT_EQ(feld->text(), QStringLiteral("x"));
}

// Escape and F9 are passed out through callbacks in either mode; once while editing and once in a
// run makes two of each.
TEST_F(FrontplatteTest, EscapeAndF9GoToTheMainWindowInBothModes)
{
    int esc = 0, start = 0;
    fp->fOnEscape = [&](TFrontplatte* s) {
        EXPECT_EQ(s, fp.get());
        ++esc;
    };
    fp->fOnSimStart = [&](TFrontplatte*) { ++start; };
    fp->show();
    taste(Qt::Key_Escape);
    taste(Qt::Key_F9);
    fp->SetSimulieren(true);
    taste(Qt::Key_Escape);
    taste(Qt::Key_F9);
    EXPECT_EQ(esc, 2);
    EXPECT_EQ(start, 2);
}

// Arrows nudge the selection by the grid step; with Ctrl by exactly one pixel, and the grid
// step is the same afterwards.
TEST_F(FrontplatteTest, ArrowKeysNudgeTheSelectionInEditMode)
{
    TTestElement* e = element(0, {40, 40, 40, 20});
    fp->show();
    struct Fall {
        Qt::Key k;
        Qt::KeyboardModifiers m;
        QPoint nach;
    };
    // With Ctrl the element moves from 40 to 41 or 39, without it by the grid of 16 to 56 or 24.
    const Fall faelle[] = {
        {Qt::Key_Right, Qt::ControlModifier, {41, 40}}, {Qt::Key_Down, Qt::ControlModifier, {40, 41}},
        {Qt::Key_Left, Qt::ControlModifier, {39, 40}},  {Qt::Key_Up, Qt::ControlModifier, {40, 39}},
        {Qt::Key_Right, {}, {56, 40}},                  {Qt::Key_Up, {}, {40, 24}},
    };
    for (const Fall& f : faelle) {
        // Every case starts from the same place, so the moves do not add up.
        e->move(40, 40);
        fp->MainModul->select(0);
        taste(f.k, f.m);
        // The position is read after the selection has been dropped.
        fp->MainModul->Deselect(-1);
        EXPECT_EQ(e->pos(), f.nach) << f.k;
        EXPECT_EQ(RasterWeite, 16);
    }
    // Without snapping the step is 1.
    fp->SB_Raster->setChecked(false);
    // setChecked does not emit clicked in Qt, so the click handler is called by hand after it.
    fp->SB_RasterClick();
    EXPECT_EQ(RasterWeite, 1);
    EXPECT_FALSE(fp->SB_R16->isEnabled());
    fp->SB_Raster->setChecked(true);
    fp->SB_RasterClick();
    // Switching snapping on again brings back the 16 that was set before, not a step of 1.
    EXPECT_EQ(RasterWeite, 16);
}

TEST_F(FrontplatteTest, ClosingDuringARunStopsItInTheEditorAndEndsACompiledProgram)
{
    int esc = 0, ende = 0;
    // The two callbacks tell the endings apart: fOnEscape stops a run in the editor, OnEnde ends a
    // compiled program.
    fp->fOnEscape = [&](TFrontplatte*) { ++esc; };
    fp->OnEnde = [&](TFrontplatte*) { ++ende; };
    fp->show();
    fp->SetSimulieren(true);
    // close() returns false when the close event is refused. The window stays open and leaves the
    // stopping to the callback.
    EXPECT_FALSE(fp->close());
    EXPECT_TRUE(fp->isVisible());
    EXPECT_EQ(esc, 1);
    EXPECT_EQ(ende, 0);

    CompiledFlag = true;
    EXPECT_FALSE(fp->close());
    EXPECT_TRUE(fp->isVisible());
    EXPECT_EQ(ende, 1);
    // The compiled program did not go through fOnEscape as well.
    EXPECT_EQ(esc, 1);

    // Only with the program flag off and the run over does closing hide the window.
    CompiledFlag = false;
    fp->SetSimulieren(false);
    EXPECT_TRUE(fp->close());
    EXPECT_FALSE(fp->isVisible());
}

TEST_F(FrontplatteTest, TheHintBoxSitsAboveTheCursorInsideTheWindow)
{
    fp->show();
    // The box takes its place from the real cursor, which is set in screen coordinates; the checks
    // below convert back to those of the window.
    QCursor::setPos(fp->mapToGlobal(QPoint(100, 200)));
    // The global callback is what the design code calls; the window has hooked itself in.
    OnDesignHint(QStringLiteral("LED LED1"));
    ASSERT_TRUE(fp->HintBox->isVisible());
    EXPECT_EQ(fp->HintBox->Text(), QStringLiteral("LED LED1"));
    QRect box(fp->HintBox->mapTo(fp.get(), QPoint(0, 0)), fp->HintBox->size());
    EXPECT_EQ(box.left(), 100);
    // QRect::bottom() is the last row inside, so + 1 gives the lower edge: 195, five pixels above
    // the cursor at 200.
    EXPECT_EQ(box.bottom() + 1, 195);

    // Three pixels from the right edge the box has no room beside the cursor, so it is moved left
    // until it ends ten pixels before the edge.
    QCursor::setPos(fp->mapToGlobal(QPoint(fp->width() - 3, 200)));
    OnDesignHint(QStringLiteral("LED LED1"));
    box = QRect(fp->HintBox->mapTo(fp.get(), QPoint(0, 0)), fp->HintBox->size());
    EXPECT_EQ(box.right() + 1, fp->width() - 10);

    // An empty text is the signal to hide the box.
    OnDesignHint(QString());
    EXPECT_FALSE(fp->HintBox->isVisible());
}

// The script plays the user: it changes the rows by their captions and returns the button. Values
// may reach the panel after OK and not after Cancel.
TEST_F(FrontplatteTest, TheSettingsDialogAppliesItsRowsOnOK)
{
    TScriptedPropDialog dlg;
    SetDefaultDlg(&dlg);
    // Decides where the retained settings go: demo.prj leads to DEMO_Default.set in the same
    // folder.
    ProjektDateiname = ordner.filePath(QStringLiteral("demo.prj"));
    seiten(2);
    QStringList zeilen;
    // What the dialog returns: 1 is OK, 2 is Cancel. The script reads it by reference, so the
    // second showing can end differently.
    int32_t ergebnis = 1;
    dlg.Script = [&](TScriptedPropDialog& d) {
        // Emptied at each showing, so the checks see the rows of the latest dialog and none left
        // from the one before.
        zeilen.clear();
        // Rows are found by their German captions. The casts are unchecked, so a row that changes
        // its kind needs its branch changed too.
        for (const auto& p : d.PropScrollBox().PropList) {
            zeilen << p->Name;
            if (p->Name == QStringLiteral("Titel"))
                static_cast<TEditProp*>(p.get())->SetText(QStringLiteral("Mischpult"));
            else if (p->Name == QStringLiteral("Name"))
                static_cast<TEditProp*>(p.get())->SetText(QStringLiteral("Kanal A"));
            else if (p->Name == QStringLiteral("Werkzeugleiste"))
                static_cast<TComboProp*>(p.get())->SetItemIndex(2);
            else if (p->Name == QStringLiteral("Veröffentlichen"))
                static_cast<TComboProp*>(p.get())->SetItemIndex(1);
            else if (p->Name == QStringLiteral("Hinweistexte anzeigen"))
                static_cast<TCheckProp*>(p.get())->SetChecked(false);
            else if (p->Name == QStringLiteral("Letzte Einstellung merken"))
                static_cast<TCheckProp*>(p.get())->SetChecked(true);
        }
        return ergebnis;
    };
    fp->SetupBtnClick();
    EXPECT_EQ(dlg.ShownCaption, QStringLiteral("Frontplatte"));
    EXPECT_EQ(dlg.HelpContext, 5400);
    EXPECT_TRUE(zeilen.contains(QStringLiteral("Konfiguration: Frontplatte"))); // while editing
    EXPECT_TRUE(zeilen.contains(QStringLiteral("Refresh [s]")));
    EXPECT_EQ(fp->TitelZeile, QStringLiteral("Mischpult"));
    EXPECT_EQ(fp->windowTitle(), QStringLiteral("Mischpult"));
    EXPECT_EQ(fp->TabCaption(0), QStringLiteral("Kanal A"));
    // The third entry, index 2, stands for tm_Closed.
    EXPECT_EQ(fp->ToolbarMode, tm_Closed);
    EXPECT_EQ(fp->WebPublishMode(), 1);
    EXPECT_FALSE(fp->FormShowHint());
    EXPECT_TRUE(fp->WillsteAutoSave);
    // The window options went into the project's retained settings.
    EXPECT_TRUE(QFile::exists(ordner.filePath(QStringLiteral("DEMO_Default.set"))));

    // Cancel changes nothing; at run time the panel-configuration row is not offered.
    fp->SetSimulieren(true);
    ergebnis = 2;
    fp->SetupBtnClick();
    EXPECT_FALSE(zeilen.contains(QStringLiteral("Konfiguration: Frontplatte")));
    EXPECT_EQ(fp->TitelZeile, QStringLiteral("Mischpult"));
    EXPECT_EQ(fp->ToolbarMode, tm_Closed);
}

// Height 2 is the folded strip and 25 the open toolbar. Timer and mouse handlers are called
// directly, so nothing waits for real time.
TEST_F(FrontplatteTest, TheToolPanelFoldsAwayOnlyInTheClosingModes)
{
    fp->show();
    // Parks the pointer well below the toolbar, so that it does not count as being over it.
    QCursor::setPos(fp->mapToGlobal(QPoint(200, 200)));
    fp->ToolbarMode = tm_Auto;
    fp->Timer1Timer();
    EXPECT_EQ(fp->NewToolPanel->height(), 2);
    // In tm_Auto the mouse opens the strip again.
    fp->NewToolPanelMouseEnter();
    EXPECT_EQ(fp->NewToolPanel->height(), 25);

    fp->ToolbarMode = tm_Closed;
    // The closed mode is tested in a run, where entering with the mouse has no effect.
    fp->SetSimulieren(true);
    fp->Timer1Timer();
    fp->NewToolPanelMouseEnter(); // closed at run time: the mouse does not open it
    EXPECT_EQ(fp->NewToolPanel->height(), 2);

    fp->ToolbarMode = tm_open;
    fp->Timer1Timer();
    // tm_open unfolds at the next timer tick without any mouse.
    EXPECT_EQ(fp->NewToolPanel->height(), 25);
}

TEST_F(FrontplatteTest, AnIconFileThatCannotBeLoadedLeavesTheApplicationIcon)
{
    const QString ico = ordner.filePath(QStringLiteral("panel.png"));
    // The picture is made here, so the test needs no file from outside.
    QImage bild(16, 16, QImage::Format_ARGB32);
    bild.fill(Qt::red);
    ASSERT_TRUE(bild.save(ico));
    fp->SetIconFilename(ico);
    EXPECT_EQ(fp->IconFilename(), ico);
    EXPECT_FALSE(fp->windowIcon().isNull());

    // The name of an icon but text inside: the file exists, yet cannot be read as a picture.
    const QString kaputt = ordner.filePath(QStringLiteral("kaputt.ico"));
    QFile f(kaputt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kein Bild");
    // Closed before it is loaded, so that the text is really in the file.
    f.close();
    fp->SetIconFilename(kaputt);
    // The name is emptied as well, so the panel does not go on naming an icon it could not show. A
    // missing file ends the same way.
    EXPECT_TRUE(fp->IconFilename().isEmpty());
    fp->SetIconFilename(ordner.filePath(QStringLiteral("fehlt.ico")));
    EXPECT_TRUE(fp->IconFilename().isEmpty());
}

// --- input held while a driver steps ---

// One input as the window system hands it over: to the panel's window (never to a widget),
// marked as the window system's own, at a point of the window.
using TFensterEingabe = std::function<void(QWindow*)>;

// Delta is in Qt's eighths of a degree: 120 is one notch, negative turns it back. The event is
// built when the closure runs, so its screen position fits the window at that moment.
TFensterEingabe rad(QPoint p, int Delta, Qt::KeyboardModifiers m = {})
{
    return [=](QWindow* w) {
        QWheelEvent e(QPointF(p), w->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, Delta), Qt::NoButton, m,
                      Qt::NoScrollPhase, false);
        // Qt marks events from the window system as spontaneous. The helper from QtTest sets the
        // mark, which is protected otherwise.
        QSpontaneKeyEvent::setSpontaneous(&e);
        // notify and not sendEvent, because sendEvent would clear the spontaneous mark again.
        QCoreApplication::instance()->notify(w, &e);
    };
}
// A wheel turn the window system hands to a widget itself, as it does in some event loops of
// its own (a part of an element, say).
TFensterEingabe radAnTeil(QWidget* Teil, int Delta)
{
    // The window passed in is ignored. The part is held as a bare pointer, so its element has to
    // live until the closure has run.
    return [=](QWindow*) {
        const QPointF p = Teil->rect().center();
        QWheelEvent e(p, Teil->mapToGlobal(p), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        QCoreApplication::instance()->notify(Teil, &e);
    };
}
// Points are in window coordinates, so Qt itself finds the widget under the pointer, as it does
// for real input.
TFensterEingabe druck(QPoint p) { return [=](QWindow* w) { QTest::mousePress(w, Qt::LeftButton, {}, p); }; }
TFensterEingabe los(QPoint p) { return [=](QWindow* w) { QTest::mouseRelease(w, Qt::LeftButton, {}, p); }; }
TFensterEingabe hin(QPoint p) { return [=](QWindow* w) { QTest::mouseMove(w, p); }; }
TFensterEingabe klick(QPoint p) { return [=](QWindow* w) { QTest::mouseClick(w, Qt::LeftButton, {}, p); }; }
// The complete series of a double click in one input, so all of it can fall into one driver's
// step.
TFensterEingabe doppelklick(QPoint p) { return [=](QWindow* w) { QTest::mouseDClick(w, Qt::LeftButton, {}, p); }; }
// A finger on a touch screen put down or lifted.
TFensterEingabe finger(QPoint p, bool Auf)
{
    return [=](QWindow* w) {
        // Created at the first tap and kept for all later ones, so press and release come from the
        // same device.
        static QPointingDevice* const schirm = QTest::createTouchDevice();
        if (Auf)
            QTest::touchEvent(w, schirm).press(0, p, w);
        else
            QTest::touchEvent(w, schirm).release(0, p, w);
    };
}
// Returns the key as an input to be played later; the fixture's own taste, used in the tests
// above, sends it at once.
TFensterEingabe taste(Qt::Key k, Qt::KeyboardModifiers m = {})
{
    return [=](QWindow* w) { QTest::keyClick(w, k, m); };
}

// A point of a part in its window's coordinates.
QPoint bei(const QWidget* Teil, QPoint p) { return Teil->mapTo(Teil->window(), p); }
QPoint mitte(const QWidget* Teil) { return bei(Teil, Teil->rect().center()); }

// An element kind, the part of it under the pointer or with the focus, and what the operator
// does there; Wert reads the element's value.
struct TBedienFall {
    const char* Name;
    // The registered class name that bedient creates the element by.
    const char* Klasse;
    // Place on the surface for the first way of input; bedient shifts the other two to the right.
    QRect Ort;
    // Brings the element to a start value that the gesture can move away from; may be null.
    std::function<void(TFP_Element&)> Einrichten;
    // Called with the finished element, because the points depend on where its parts ended up.
    std::function<std::vector<TFensterEingabe>(TFP_Element&)> Geste;
    // A text, so that numbers, pairs and lists of steps can all be compared in the same way.
    std::function<QString(TFP_Element&)> Wert;
};

// Unchecked: T has to be the type that the row's class name creates, or a base of it.
template <class T>
T& als(TFP_Element& e)
{
    return static_cast<T&>(e);
}

// Ten significant digits, so that a small difference between two end values still shows.
QString zahl(double v) { return QString::number(v, 'g', 10); }

// The helpers at the top read the value or set a start away from the ends, so that turns up and
// down both have room to act.
std::vector<TBedienFall> bedienFaelle()
{
    const auto slider = [](TFP_Element& e) { return zahl(als<TSlider>(e).GetStellung()); };
    const auto sliderMitte = [](TFP_Element& e) { als<TSlider>(e).SetStellung(60); };
    const auto poti = [](TFP_Element& e) { return zahl(als<TPoti>(e).Stellung()); };
    const auto potiMitte = [](TFP_Element& e) { als<TPoti>(e).SetStellung(50); };
    const auto hex = [](TFP_Element& e) { return zahl(als<THexInput>(e).FStand); };
    // Both axes go into the text, as a lost move may change just one of them.
    const auto stick = [](TFP_Element& e) {
        const QPoint p = als<TFPJoystick>(e).GetWert();
        return zahl(p.x()) + u',' + zahl(p.y());
    };
    // The thumbwheel is judged by its recorded steps and not by a position, one letter each, so
    // their order counts too.
    const auto rad_ = [](TFP_Element& e) {
        QString s;
        for (const TWheelEvent& w : als<TFPRaendel>(e).WheelEvents)
            s += w.Direction ? u'U' : u'D';
        return s;
    };
    const auto schalter = [](TFP_Element& e) { return zahl(als<TSchalter>(e).FEingeschaltet); };
    return {
        {"fader: wheel on its knob", "TSlider", {40, 40, 32, 160}, sliderMitte,
         [](TFP_Element& e) {
             // The point is taken once, before the knob moves, so all four turns hit the same spot
             // of the window. Three up and one down do not cancel out.
             const QPoint k = mitte(als<TSlider>(e).Knopf);
             return std::vector<TFensterEingabe>{rad(k, 120), rad(k, 120), rad(k, 120), rad(k, -120)};
         },
         slider},
        {"fader: wheel handed to its knob itself", "TSlider", {40, 40, 32, 160}, sliderMitte,
         [](TFP_Element& e) {
             QWidget* k = als<TSlider>(e).Knopf;
             return std::vector<TFensterEingabe>{radAnTeil(k, 120), radAnTeil(k, 120)};
         },
         slider},
        {"fader: wheel on its groove", "TSlider", {40, 40, 32, 160}, sliderMitte,
         [](TFP_Element& e) {
             // 16 is the middle of the 32 pixel wide fader and 12 lies near its top, away from the
             // knob set to 60.
             const QPoint g = bei(&e, {16, 12});
             return std::vector<TFensterEingabe>{rad(g, -120), rad(g, -120)};
         },
         slider},
        {"fader: its knob dragged", "TSlider", {40, 40, 32, 160}, sliderMitte,
         [](TFP_Element& e) {
             // Two moves before the release: a drag whose moves were put out of order or lost
             // would end elsewhere than 19 pixels down.
             const QPoint k = mitte(als<TSlider>(e).Knopf);
             return std::vector<TFensterEingabe>{druck(k), hin(k + QPoint(0, 7)), hin(k + QPoint(1, 19)), los(k + QPoint(1, 19))};
         },
         slider},
        {"fader: pressed on its groove, the pointer to its knob and on", "TSlider", {40, 40, 32, 160}, sliderMitte,
         [](TFP_Element& e) {
             // Pressed 40 pixels below the knob and led across it. Qt gives the moves to the
             // widget that was pressed until the button is let go, and input given back later must
             // do the same.
             const QPoint k = mitte(als<TSlider>(e).Knopf);
             return std::vector<TFensterEingabe>{druck(k + QPoint(0, 40)), hin(k + QPoint(0, 20)), hin(k + QPoint(0, 2)),
                                                 hin(k + QPoint(0, -15)), los(k + QPoint(0, -15))};
         },
         slider},
        {"fader: a click on its knob, then Page Up twice and Page Down with Shift", "TSlider", {40, 40, 32, 160},
         sliderMitte,
         [](TFP_Element& e) {
             // The click brings the focus, without which the keys would go elsewhere. The Shift on
             // one key must still be with it when it is given back.
             return std::vector<TFensterEingabe>{klick(mitte(als<TSlider>(e).Knopf)), taste(Qt::Key_PageUp),
                                                 taste(Qt::Key_PageUp), taste(Qt::Key_PageDown, Qt::ShiftModifier),
                                                 taste(Qt::Key_PageUp)};
         },
         slider},
        {"fader: its hotkey Ctrl+1 twice", "TSlider", {40, 40, 32, 160},
         [sliderMitte](TFP_Element& e) {
             // Starts from the middle like the other rows, then binds Ctrl+1 to the first hotkey
             // of the element.
             sliderMitte(e);
             THotkey& h = *e.HotKeyList[0];
             h.TheKey = '1';
             h.TheShift = ssCtrl;
             h.Action = 5;
         },
         [](TFP_Element&) {
             // The last 1 comes without Ctrl, so each held key has to come back with its own
             // modifiers and not with those of its neighbour.
             return std::vector<TFensterEingabe>{taste(Qt::Key_1, Qt::ControlModifier), taste(Qt::Key_1, Qt::ControlModifier),
                                                 taste(Qt::Key_1)};
         },
         slider},
        {"digital fader: wheel on its knob", "TDSlider", {40, 40, 32, 160}, sliderMitte,
         [](TFP_Element& e) {
             // TDSlider is read and set through the TSlider helpers.
             const QPoint k = mitte(als<TSlider>(e).Knopf);
             return std::vector<TFensterEingabe>{rad(k, -120), rad(k, -120)};
         },
         slider},
        {"knob: wheel", "TPoti", {40, 40, 80, 80}, potiMitte,
         [](TFP_Element& e) {
             const QPoint m = mitte(&e);
             return std::vector<TFensterEingabe>{rad(m, 120), rad(m, 120), rad(m, 120)};
         },
         poti},
        {"knob: dragged right and up", "TPoti", {40, 40, 80, 80}, potiMitte,
         [](TFP_Element& e) {
             // Sideways first, then sideways and up, so that both directions take part in the
             // value.
             const QPoint m = mitte(&e);
             return std::vector<TFensterEingabe>{druck(m), hin(m + QPoint(6, 0)), hin(m + QPoint(9, -5)), los(m + QPoint(9, -5))};
         },
         poti},
        {"knob: a click, then End", "TPoti", {40, 40, 80, 80}, potiMitte,
         [](TFP_Element& e) { return std::vector<TFensterEingabe>{klick(mitte(&e)), taste(Qt::Key_End)}; }, poti},
        {"hex selector: two clicks on its + arrow", "THexInput", {40, 40, 27, 41}, nullptr,
         [](TFP_Element& e) {
             // The arrow is a part with its own mouse handling, so the click is aimed at it and
             // not at the middle of the element.
             const QPoint p = mitte(als<THexInput>(e).BPlus);
             return std::vector<TFensterEingabe>{klick(p), klick(p)};
         },
         hex},
        {"hex selector: a double click on its - arrow", "THexInput", {40, 40, 27, 41}, nullptr,
         [](TFP_Element& e) { return std::vector<TFensterEingabe>{doppelklick(mitte(als<THexInput>(e).BMinus))}; }, hex},
        {"hex selector: wheel on its + arrow", "THexInput", {40, 40, 27, 41}, nullptr,
         [](TFP_Element& e) {
             const QPoint p = mitte(als<THexInput>(e).BPlus);
             return std::vector<TFensterEingabe>{rad(p, 120), rad(p, 120), rad(p, 120)};
         },
         hex},
        {"hex selector: a click on its digit, then Page Down", "THexInput", {40, 40, 27, 41}, nullptr,
         [](TFP_Element& e) { return std::vector<TFensterEingabe>{klick(bei(&e, {13, 6})), taste(Qt::Key_PageDown)}; },
         hex},
        {"joystick: its knob dragged", "TFPJoystick", {40, 40, 96, 96},
         [](TFP_Element& e) { als<TFPJoystick>(e).WillsteMittelRaste = false; },
         [](TFP_Element& e) {
             // The setup switches WillsteMittelRaste off. The value is read after the release, and
             // it has to differ from the start.
             const QPoint k = mitte(als<TFPJoystick>(e).Knopf);
             return std::vector<TFensterEingabe>{druck(k), hin(k + QPoint(20, -10)), hin(k + QPoint(40, -30)),
                                                 los(k + QPoint(40, -30))};
         },
         stick},
        {"joystick: wheel with Shift and without on its knob", "TFPJoystick", {40, 40, 96, 96}, nullptr,
         [](TFP_Element& e) {
             // Two turns with Shift against one without: were the modifiers lost or mixed up, the
             // pair of values would differ.
             const QPoint k = mitte(als<TFPJoystick>(e).Knopf);
             return std::vector<TFensterEingabe>{rad(k, 120, Qt::ShiftModifier), rad(k, 120, Qt::ShiftModifier),
                                                 rad(k, 120)};
         },
         stick},
        {"thumbwheel: wheel on its knurl", "TFPRaendel", {40, 40, 30, 80}, nullptr,
         [](TFP_Element& e) {
             // Up, down, up: a changed order shows in the text, where a mere sum would hide it.
             const QPoint k = mitte(als<TFPRaendel>(e).Knopf);
             return std::vector<TFensterEingabe>{rad(k, 120), rad(k, -120), rad(k, 120)};
         },
         rad_},
        {"thumbwheel: its knurl dragged", "TFPRaendel", {40, 40, 30, 80}, nullptr,
         [](TFP_Element& e) {
             // The drag turns back, from -5 to +2, so steps in both directions are recorded.
             const QPoint k = mitte(als<TFPRaendel>(e).Knopf);
             return std::vector<TFensterEingabe>{druck(k), hin(k + QPoint(0, -3)), hin(k + QPoint(0, -5)),
                                                 hin(k + QPoint(0, 2)), los(k + QPoint(0, 2))};
         },
         rad_},
        {"switch: a click, then Space twice", "TSchalter", {40, 40, 40, 60}, nullptr,
         [](TFP_Element& e) {
             // A click and two spaces are three switchings. An even number would end where it
             // began and prove nothing.
             return std::vector<TFensterEingabe>{klick(mitte(&e)), taste(Qt::Key_Space), taste(Qt::Key_Space)};
         },
         schalter},
        // Below the other rows' clicks: a touch screen's taps are timed by the clock, not by the
        // test mouse, and one where a click just was could make a double click.
        {"switch: a tap on a touch screen", "TSchalter", {40, 160, 40, 60}, nullptr,
         [](TFP_Element& e) { return std::vector<TFensterEingabe>{finger(mitte(&e), true), finger(mitte(&e), false)}; },
         schalter},
        {"switch with a gradient face: a click on its button", "TSchalter", {40, 40, 40, 60},
         [](TFP_Element& e) { als<TSchalter>(e).SetSchalterTyp(1); },
         [](TFP_Element& e) { return std::vector<TFensterEingabe>{klick(mitte(als<TSchalter>(e).GButton))}; }, schalter},
        {"switch with a lamp face: wheel up on its lamp", "TSchalter", {40, 40, 40, 60},
         [](TFP_Element& e) { als<TSchalter>(e).SetSchalterTyp(3); },
         [](TFP_Element& e) { return std::vector<TFensterEingabe>{rad(mitte(als<TSchalter>(e).Lampe), 120)}; }, schalter},
        {"number field: a click into its text, then 4, 2 and Enter", "TNumEingabe", {40, 40, 120, 21}, nullptr,
         [](TFP_Element& e) {
             // The digits go where the click put the focus, and Enter takes the text 42 over as
             // the value.
             return std::vector<TFensterEingabe>{klick(mitte(als<TNumEingabe>(e).Edit)), taste(Qt::Key_4),
                                                 taste(Qt::Key_2), taste(Qt::Key_Return)};
         },
         [](TFP_Element& e) { return zahl(als<TNumEingabe>(e).Wert); }},
        {"number field: 5, Ctrl+A, 7 and a click on its button", "TNumEingabe", {40, 40, 120, 21}, nullptr,
         [](TFP_Element& e) {
             // Ctrl+A selects the 5 so that the 7 replaces it. If the Ctrl got lost on the way,
             // the 5 would stay in the text.
             auto& f = als<TNumEingabe>(e);
             return std::vector<TFensterEingabe>{klick(mitte(f.Edit)), taste(Qt::Key_5), taste(Qt::Key_A, Qt::ControlModifier),
                                                 taste(Qt::Key_7), klick(mitte(f.Button))};
         },
         [](TFP_Element& e) { return zahl(als<TNumEingabe>(e).Wert); }},
        {"selection list: wheel on it", "TAuswahlliste", {40, 40, 120, 21},
         [](TFP_Element& e) {
             // Starting at the first of four entries leaves room for two turns down.
             als<TAuswahlliste>(e).SetEintraege({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
             als<TAuswahlliste>(e).Waehle(0);
         },
         [](TFP_Element& e) {
             const QPoint p = mitte(als<TAuswahlliste>(e).Combobox);
             return std::vector<TFensterEingabe>{rad(p, -120), rad(p, -120)};
         },
         [](TFP_Element& e) { return zahl(als<TAuswahlliste>(e).Stand); }},
        {"keyboard field: a click, then a and Shift+B", "TTastatur", {40, 40, 120, 60}, nullptr,
         [](TFP_Element& e) {
             // The value is the character last typed, so the Shift on the B has to survive as
             // well.
             return std::vector<TFensterEingabe>{klick(mitte(&e)), taste(Qt::Key_A), taste(Qt::Key_B, Qt::ShiftModifier)};
         },
         [](TFP_Element& e) { return zahl(als<TTastatur>(e).Zeichen); }},
    };
}

// The window shown and active in a run; the element classes of the operator's elements.
class HaltenTest : public FensterTest {
protected:
    static void SetUpTestSuite()
    {
        // The rows create their elements by class name, so the three groups of classes are
        // registered before the first test.
        RegisterStellerBauteile();
        RegisterSchalterBauteile();
        RegisterEingabeBauteile();
    }
    void SetUp() override
    {
        // Hooks in the function that passes wheel turns on, before the window is active and can
        // get any.
        HardwareDienste().RadWeitergeben = &RadWeitergeben;
        fp->WillsteOpenBtn = fp->WillsteSaveBtn = fp->WillstePrintBtn = fp->WillsteCopyBtn = false;
        // Wide enough for the third place: a 120 pixel wide element at 40 + 2 * 150 = 340 ends at
        // 460.
        fp->resize(520, 320);
        // Shows the window active in a run. A fatal failure in SetUp keeps GoogleTest from running
        // the test body, so no further check is needed there.
        laufendAktiv();
    }

    // The hook is process-wide, so tests that follow must find it empty again.
    void TearDown() override { HardwareDienste().RadWeitergeben = nullptr; }

    // When the input comes: between the passes, or while a driver steps, all in one step or each
    // in a step of its own.
    enum class Wann { OhneTreiber, InEinemSchritt, JedesImSchritt };

    // The value of a new element of the row after its gesture; Anfang, before it. Each way of
    // giving the input has a place of its own, so no two taps at one place make a double click.
    QString bedient(const TBedienFall& f, Wann wann, QString& Anfang)
    {
        TFP_Element* e = fp->MainModul->CreateComponent(QString::fromLatin1(f.Klasse));
        // Shifts by 0, 150 or 300 pixels after the order of Wann: a fader at x = 40 stands at 40,
        // 190 and 340.
        e->SetBounds(f.Ort.x() + 150 * int(wann), f.Ort.y(), f.Ort.width(), f.Ort.height());
        if (f.Einrichten)
            f.Einrichten(*e);
        // Lets the new element settle before the gesture takes the positions of its parts.
        QCoreApplication::processEvents();
        Anfang = f.Wert(*e);
        QWindow* w = fp->windowHandle();
        // All points are worked out here, before the first input acts, so the three ways of giving
        // it start from the same plan.
        const std::vector<TFensterEingabe> eingaben = f.Geste(*e);
        if (wann == Wann::InEinemSchritt) {
            // Both need names: an unnamed object would end with its own statement and nothing
            // would be held.
            const TPassRahmen rahmen;
            const TPassRahmen::TTreiberDienst schritt;
            for (const TFensterEingabe& g : eingaben)
                g(w);
            // Proves that the input really was held. Without this, input that acted at once would
            // pass the comparison unnoticed.
            EXPECT_TRUE(TPassRahmen::BedienerWartet());
        } else {
            for (const TFensterEingabe& g : eingaben) {
                if (wann == Wann::JedesImSchritt) {
                    // The step ends with this inner block, before the events are processed, so the
                    // one input is given back ahead of the next.
                    const TPassRahmen rahmen;
                    const TPassRahmen::TTreiberDienst schritt;
                    g(w);
                } else {
                    g(w);
                }
                QCoreApplication::processEvents();
            }
        }
        // Held input may take several rounds of the event loop to come back; after five seconds
        // the test fails instead of hanging.
        EXPECT_TRUE(QTest::qWaitFor([] { return !TPassRahmen::BedienerWartet(); }, 5000));
        // Once more, for events that the last input given back has itself posted.
        QCoreApplication::processEvents();
        const QString wert = f.Wert(*e);
        // Removed so that it neither keeps the focus nor stands in the way of the next element.
        // The value was copied before.
        delete e;
        QCoreApplication::processEvents();
        return wert;
    }
};

TEST_F(HaltenTest, InputHeldWhileADriverStepsActsOnEveryElementAndPartAsWithoutDrivers)
{
    // Over every kind of element the operator sets, and over the parts it is made of (a fader's
    // knob, the hex selector's arrows, a switch's lamp, a field's text): wheel, clicks, double
    // clicks, drags and keys with and without modifiers, given to the window as the window system
    // does. Held while a driver steps and given back after it, they leave the element at the
    // value they leave without drivers.
    for (const TBedienFall& f : bedienFaelle()) {
        SCOPED_TRACE(f.Name);
        QString anfang;
        // The run without drivers is the yardstick, so no end values have to be written into the
        // table.
        const QString frei = bedient(f, Wann::OhneTreiber, anfang);
        // A gesture without effect would make the later comparisons true whatever happened to the
        // held input.
        EXPECT_NE(frei, anfang) << "the input acts without drivers";
        QString a1, a2;
        EXPECT_EQ(bedient(f, Wann::InEinemSchritt, a1), frei) << "all of it during one driver's step";
        EXPECT_EQ(bedient(f, Wann::JedesImSchritt, a2), frei) << "each input during a step of its own";
        // Equal end values say something only if all three elements began alike. a1 and a2 were
        // filled by the calls above.
        EXPECT_EQ(a1, anfang);
        EXPECT_EQ(a2, anfang);
    }
}


} // namespace
