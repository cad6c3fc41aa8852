/*
 * Checks the commands behind the main window's menus, tool bar, hint box and mouse wheel, together
 * with free functions that work without a window. Items are looked up by object name and run with
 * trigger(), so the link from item to handler is tested along with its effect. A command that
 * opens a modal dialog does not return until the dialog closes, so the code that answers it must
 * be set up beforehand with WhenModal or a timer. Library search folders and TMPDIR belong to the
 * whole process and are put back by the tests that change them.
 */
#include "app/form1befehle.h"
#include "app/hardwaredlg.h"
#include "app_testsupport.h"
#include "core/bthardware.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/segment.h"
#include "core/ui/bibo.h"
#include "core/ui/platinenansicht.h"
#include "hardware/iointerface.h"
#include "panel/design.h"
#include "panel/fp_element.h"
#include "panel/hintbox.h"
#include "platform/inifile.h"
#include "platform/library.h"
#include "tests/support/whenmodal.h"

#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaMethod>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidgetAction>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Whether a signal of an object has a receiver (QObject keeps the question to itself).
struct BefehleSignalPruefer : QObject {
    // isSignalConnected is protected in QObject. Named through the derived class it becomes
    // reachable, and the member pointer still has QObject as its class, so it can be applied to an
    // object that is no BefehleSignalPruefer.
    static bool verbunden(const QObject* o, const QMetaMethod& m)
    {
        return (o->*(&BefehleSignalPruefer::isSignalConnected))(m);
    }
};

// Searches the whole tree below the menu bar. The result is null for an unknown name, and most
// callers use it without a check.
QAction* befehlePunkt(TForm1& f, const char* name)
{
    return f.menuBar()->findChild<QAction*>(QString::fromLatin1(name));
}

// Goes through the tool bar's own action list, so an action is found whichever object is its
// parent.
QAction* befehleKnopf(TForm1& f, const char* name)
{
    for (QAction* a : f.ToolBar1->actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

QMenu* befehleMenue(TForm1& f, const char* name)
{
    return f.menuBar()->findChild<QMenu*>(QString::fromLatin1(name));
}

// Sends one wheel event to the middle of the widget, with the given buttons held. A delta of 120
// is one notch away from the user, -120 one notch towards them. Delivery is immediate, so the
// effect can be checked on the next line.
void befehleRad(QWidget* w, int delta, Qt::MouseButtons knoepfe)
{
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(0, delta), knoepfe, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// A driver with one COM port in its section, as the serial drivers write it.
class BefehleComTreiber : public TIOInterface {
public:
    QString Praefix() override { return QStringLiteral("COMT"); }
    // Writes the section that the hardware links dialog shows; the value of COM travels through it
    // in both directions.
    void writeToIni(platform::IniFile& f, const QString& s) override
    {
        f.writeString(s, QStringLiteral("Name"), QStringLiteral("Zaehler"));
        f.writeInteger(s, QStringLiteral("COM"), Com);
    }
    void readFromIni(platform::IniFile& f, const QString& s) override
    {
        // The present value is the default, so a section without the key leaves the port as it is.
        Com = f.readInteger(s, QStringLiteral("COM"), Com);
    }
    int Com = 2;
};

} // namespace

class BefehleTest : public AppTest {};

// --- texts ---

TEST_F(BefehleTest, TextsOfTheHelpMenuAndTheComposedHintsByLanguage)
{
    // Each row gives the language number and the two help menu texts expected for it; only
    // language 2 has a translated update item.
    const struct {
        uint8_t Sprache;
        const char* Update;
        const char* Forum;
    } faelle[] = {
        {0, "Internet &Update...", "Internet &Forum..."},
        {1, "Internet &Update...", "Internet &Forum..."},
        {2, "&Mise à jour Internet...", "Internet &Forum..."},
    };
    // Writes the language choice into the test's folder. It has to happen before starte(), since
    // the window takes its texts from it while starting.
    const auto sprache = [&](int n) {
        platform::IniFile ini(ordner.datei(QStringLiteral("SPRACHE.INI")));
        ini.writeInteger(QStringLiteral("Sprache"), QStringLiteral("Sprache"), n);
    };
    for (const auto& fall : faelle) {
        sprache(fall.Sprache);
        TestForm1& f = starte();
        EXPECT_EQ(befehlePunkt(f, "InternetUpdate1")->text(), QString::fromUtf8(fall.Update)) << int(fall.Sprache);
        EXPECT_EQ(befehlePunkt(f, "InternetForum1")->text(), QString::fromUtf8(fall.Forum)) << int(fall.Sprache);
        if (fall.Sprache == 2)
            EXPECT_EQ(befehleKnopf(f, "tb_ConfigHW")->toolTip(), QStringLiteral("Configuration: Matériel..."));
        // Ends this window by hand so that the next turn starts a fresh one in another language; f
        // must not be used after it.
        TearDown();
    }
    // The loop ended with language 2, so the setting goes back to 0 for the German texts below.
    sprache(0);
    TestForm1& f = starte();
    // Composed in German too, replacing the resource texts.
    EXPECT_EQ(befehleKnopf(f, "tb_ConfigHW")->toolTip(), QStringLiteral("Konfiguration: Hardware..."));
    EXPECT_EQ(befehleKnopf(f, "tb_Config")->toolTip(), QStringLiteral("Konfiguration: Anwendung..."));
    EXPECT_EQ(befehlePunkt(f, "Hardware2")->text(), QStringLiteral("&Hardware..."));
}

TEST_F(BefehleTest, EveryMenuItemAndButtonHasAHandlerAndThePictures)
{
    TestForm1& f = zeige();
    const QMetaMethod ausgeloest = QMetaMethod::fromSignal(&QAction::triggered);
    const QMetaMethod geklickt = QMetaMethod::fromSignal(&QAbstractButton::clicked);
    const QMetaMethod umgeschaltet = QMetaMethod::fromSignal(&QAbstractButton::toggled);
    QStringList ohne;
    int geprueft = 0;
    // Collects items without a receiver, descending into submenus. It has to be a std::function
    // because the lambda calls itself, which an auto variable cannot do in its own initialiser.
    std::function<void(const QList<QAction*>&, const QString&)> walk = [&](const QList<QAction*>& liste, const QString& wo) {
        for (QAction* a : liste) {
            // Separators and embedded widgets are not commands, so they need no receiver and are
            // not counted.
            if (a->isSeparator() || qobject_cast<QWidgetAction*>(a))
                continue;
            if (a->menu()) {
                // An item with a submenu only opens it, so its children are checked instead and
                // the path grows by the menu's name for the failure message.
                walk(a->menu()->actions(), wo + QLatin1Char('/') + a->menu()->objectName());
                continue;
            }
            ++geprueft;
            const QString name = a->objectName().isEmpty() ? a->text() : a->objectName();
            if (!BefehleSignalPruefer::verbunden(a, ausgeloest))
                ohne << wo + QLatin1Char('/') + name;
        }
    };
    walk(f.menuBar()->actions(), QStringLiteral("menu"));
    walk(f.ToolBar1->actions(), QStringLiteral("toolbar"));
    walk(f.BauteilMenu->actions(), QStringLiteral("BauteilMenu"));
    walk(f.PopupBibo->actions(), QStringLiteral("PopupBibo"));
    for (QToolButton* b : {f.SB_Start, f.SB_Stop, f.SB_HILO, f.StandardBtn, f.LineBtn, f.ZoomBtn, f.SB_Front, f.SB_Status,
                           f.HintBtn, f.CloseBibo, f.cb_NurText, f.sb_BiboPlus, f.sb_BiboMinus, f.SearchBtn}) {
        ++geprueft;
        // Buttons may react to either signal: a push button to clicked, a switch to toggled. One
        // receiver is enough.
        if (!BefehleSignalPruefer::verbunden(b, geklickt) && !BefehleSignalPruefer::verbunden(b, umgeschaltet))
            ohne << QStringLiteral("button/") + b->toolTip();
    }
    // The names are gathered first and reported together, so one run shows every item that lacks a
    // handler.
    EXPECT_TRUE(ohne.isEmpty()) << ohne.join(QStringLiteral(", ")).toStdString();
    // Guards against an empty pass: if the walk found no items, the list of failures would be
    // empty too.
    EXPECT_GT(geprueft, 80);

    // The 21 pictures of the tool bar are our own resources and load.
    int bilder = 0;
    for (QAction* a : f.ToolBar1->actions())
        if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a)) {
            EXPECT_FALSE(a->icon().pixmap(20, 20).isNull()) << a->objectName().toStdString();
            ++bilder;
        }
    EXPECT_EQ(bilder, 21);
}

// --- front panel ---

TEST_F(BefehleTest, FrontPanelMenuFollowsTheActiveSurfaceAndTheTabCount)
{
    TestForm1& f = zeige();
    QMenu* m = befehleMenue(f, "Frontplatte1");
    ASSERT_NE(m, nullptr);
    QAction* hinzu = befehlePunkt(f, "NeueFrontplatteerzeugen1");
    QAction* eigen = befehlePunkt(f, "Eigenschaften1");
    QAction* loeschen = befehlePunkt(f, "Lschen3");

    // A macro's nested panel is active.
    TDesign innen;
    // innen lives on the stack, so the pointer to it must be replaced before the test ends; that
    // happens a few lines below.
    frontplatte->AktiverDesigner = &innen;
    // The items are brought up to date when the menu is about to show. Emitting the signal by hand
    // does this without opening a popup.
    emit m->aboutToShow();
    EXPECT_FALSE(hinzu->isEnabled());
    EXPECT_FALSE(eigen->isEnabled());
    frontplatte->AktiverDesigner = frontplatte->MainModul;
    emit m->aboutToShow();
    EXPECT_TRUE(hinzu->isEnabled());
    EXPECT_TRUE(eigen->isEnabled());

    // One tab: deleting is disabled and does nothing even when run.
    ASSERT_EQ(frontplatte->TabCount(), 1);
    EXPECT_FALSE(loeschen->isEnabled());
    // Qt ignores trigger() on a disabled action, so this alone would not reach the command. The
    // direct call after it shows that the command itself refuses to remove the only tab.
    loeschen->trigger();
    form1FrontplatteLoeschen(f);
    EXPECT_EQ(frontplatte->TabCount(), 1);
    EXPECT_TRUE(f.Boxen.empty());

    // Adding moves exactly the selected elements and leaves nothing selected.
    TDesign* haupt = frontplatte->MainModul;
    // Three elements on page 0, of which the first and the third get selected. After adding a
    // panel, their pages must read 1, 0, 1.
    for (int i = 0; i < 3; ++i)
        haupt->CreateComponent(QStringLiteral("TRahmen"));
    haupt->select(0);
    haupt->select(2);
    ASSERT_TRUE(haupt->Selected(haupt->Liste[size_t(0)]->Komponente));
    hinzu->trigger();
    EXPECT_EQ(frontplatte->TabCount(), 2);
    // The new tab becomes the current one; indexes start at 0, so the second tab has index 1.
    EXPECT_EQ(frontplatte->TabIndex(), 1);
    EXPECT_EQ(haupt->Liste[size_t(0)]->Komponente->FrontplattenNR(), 1);
    EXPECT_EQ(haupt->Liste[size_t(1)]->Komponente->FrontplattenNR(), 0);
    EXPECT_EQ(haupt->Liste[size_t(2)]->Komponente->FrontplattenNR(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(haupt->Selected(haupt->Liste[size_t(i)]->Komponente)) << i;
    EXPECT_TRUE(frontplatte->isVisible());
    emit m->aboutToShow();
    EXPECT_TRUE(loeschen->isEnabled());

    // Nothing selected: the next panel is empty.
    hinzu->trigger();
    EXPECT_EQ(frontplatte->TabCount(), 3);
    // The third panel has number 2. With nothing selected, no element may have moved there.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(haupt->Liste[size_t(i)]->Komponente->FrontplattenNR(), 2) << i;
    // The empty last panel can go.
    loeschen->trigger();
    EXPECT_EQ(frontplatte->TabCount(), 2);
}

// --- hint box ---

TEST(BefehleHinweis, PlaceKeepsTenPixelsToTheRightAndIsNotClampedAtTheTop)
{
    // In a window 1000 wide, x is at most 1000 - 10 - 100 = 890, and y is the mouse minus the box
    // height and 5 pixels. A mouse at (891, 300) gives (890, 275), one at (200, 10) gives (200,
    // -15).
    const QSize box(100, 20);
    const struct {
        QPoint Maus;
        QPoint Platz;
    } faelle[] = {
        {{200, 300}, {200, 275}},  // fits
        {{890, 300}, {890, 275}},  // right edge exactly 10 px inside
        {{891, 300}, {890, 275}},  // one pixel more: moved left
        {{990, 300}, {890, 275}},  // at the edge
        {{200, 10}, {200, -15}},   // near the top: negative
    };
    for (const auto& f : faelle)
        EXPECT_EQ(form1HinweisPlatz(f.Maus, box, 1000), f.Platz) << f.Maus.x() << "," << f.Maus.y();
}

namespace {
struct BefehleMalZaehler : QObject {
    int Mal = 0;
    int Versteckt = 0;
    // Counts paint and hide events and passes them on, so the box behaves as usual while it is
    // watched.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++Mal;
        if (e->type() == QEvent::Hide)
            ++Versteckt;
        return false;
    }
};
} // namespace

TEST_F(BefehleTest, HintBoxFollowsTheMouseAndRepaintsOnlyForANewText)
{
    TestForm1& f = zeige();
    BefehleMalZaehler zaehler;
    f.HintBox->installEventFilter(&zaehler);

    // Three pixels from the right edge, where the box cannot fit beside the mouse and has to move
    // left.
    QCursor::setPos(f.mapToGlobal(QPoint(f.width() - 3, 200)));
    // Read back instead of assumed, because the platform may not put the cursor exactly where it
    // was asked to.
    const QPoint maus = f.mapFromGlobal(QCursor::pos());
    f.HauptSchaltung->OnHinweisText(QStringLiteral("Zähler"));
    EXPECT_TRUE(f.HintBox->isVisible());
    EXPECT_EQ(f.HintBox->Text(), QStringLiteral("Zähler"));
    const QRect r(f.HintBox->mapTo(&f, QPoint(0, 0)), f.HintBox->size());
    // The right edge is tested only if the cursor really ended up near the border; otherwise the
    // box is not pushed.
    if (maus.x() + r.width() > f.width() - 10) {
        // QRect::right() is left + width - 1, so the 1 is added to get the true edge; bottom()
        // below works the same way.
        EXPECT_EQ(r.right() + 1, f.width() - 10);
    }
    EXPECT_EQ(r.bottom() + 1, maus.y() - 5);
    // Lets outstanding paint events run now, so that they are not counted after the reset below.
    QCoreApplication::processEvents();

    // A new text: the box goes, takes the text and its size, and comes back drawn.
    zaehler.Mal = zaehler.Versteckt = 0;
    f.HauptSchaltung->OnHinweisText(QStringLiteral("Zähler\rzweite Zeile"));
    // Hiding delivers its event at once, so the count is already right without running the event
    // loop.
    EXPECT_EQ(zaehler.Versteckt, 1);
    EXPECT_GT(f.HintBox->height(), r.height());
    QCoreApplication::processEvents();

    // The same text again: only moved, neither hidden nor drawn at once.
    zaehler.Mal = zaehler.Versteckt = 0;
    // Another place for the same text, so a box that simply stayed where it was would fail the
    // position check below.
    QCursor::setPos(f.mapToGlobal(QPoint(40, 220)));
    const QPoint maus2 = f.mapFromGlobal(QCursor::pos());
    f.HauptSchaltung->OnHinweisText(QStringLiteral("Zähler\rzweite Zeile"));
    EXPECT_EQ(zaehler.Versteckt, 0);
    // No events were processed since the call, so this catches a repaint made directly inside it,
    // not one merely queued.
    EXPECT_EQ(zaehler.Mal, 0);
    EXPECT_TRUE(f.HintBox->isVisible());
    EXPECT_EQ(f.HintBox->mapTo(&f, QPoint(0, 0)), form1HinweisPlatz(maus2, f.HintBox->size(), f.width()));

    // An empty text is the signal to take the box away.
    f.HauptSchaltung->OnHinweisText(QString());
    EXPECT_FALSE(f.HintBox->isVisible());
    // zaehler is a local object and must be off the box before it goes out of scope.
    f.HintBox->removeEventFilter(&zaehler);
}

// --- wheel ---

TEST_F(BefehleTest, WheelOverThePaletteTurnsPagesWithTheMiddleButtonElseScrollsByTenths)
{
    TestForm1& f = zeige();
    f.BiboSeiteClick(nullptr);
    const int seite = f.BiboButtonTag;
    QWidget* palette = f.SB_Bibliothek->viewport();

    // With the middle button held, one notch towards the user leads to another page and one notch
    // back returns to the first.
    befehleRad(palette, -120, Qt::MiddleButton);
    const int naechste = f.BiboButtonTag;
    EXPECT_NE(naechste, seite);
    befehleRad(palette, 120, Qt::MiddleButton);
    EXPECT_EQ(f.BiboButtonTag, seite);

    // Makes the palette much taller than its viewport so that there is a real range to scroll. The
    // assertion below wants more than 100, so a tenth of it cannot round down to 0.
    f.Bibo->resize(f.Bibo->width(), 5000);
    QCoreApplication::processEvents();
    QScrollBar* s = f.SB_Bibliothek->verticalScrollBar();
    ASSERT_GT(s->maximum(), 100);
    s->setValue(0);
    befehleRad(palette, -120, Qt::NoButton);
    // Whole-number division: a range of 4500 would give 450 for one notch.
    EXPECT_EQ(s->value(), (s->maximum() - s->minimum()) / 10);
    befehleRad(palette, 120, Qt::NoButton);
    EXPECT_EQ(s->value(), 0);
    // Scrolling without the button must not have turned the page.
    EXPECT_EQ(f.BiboButtonTag, seite);
}

TEST_F(BefehleTest, WheelOverTheCircuitZoomsOnlyInStandardAndZoomMode)
{
    TestForm1& f = zeige();
    const struct {
        TEditMode Modus;
        bool Zoomt;
    } faelle[] = {{emStandard, true}, {emZoom, true}, {emLine, false}, {emText, false}};
    for (const auto& fall : faelle) {
        f.AktSchaltung->EditMode = fall.Modus;
        const double vorher = f.Ansicht->Zoom();
        befehleRad(f.Ansicht, 120, Qt::NoButton);
        // Compares the fact of a change with the expectation, so a zoom in line or text mode fails
        // just as a missing one in standard mode does.
        EXPECT_EQ(f.Ansicht->Zoom() != vorher, fall.Zoomt) << int(fall.Modus);
    }
    f.AktSchaltung->EditMode = emStandard;
}

// --- hardware list ---

TEST_F(BefehleTest, HardwareListCallsTheLibraryWithItsEditionFlagsAndFreesIt)
{
    TestForm1& f = zeige();
    // One library has the entry point and must be called once; the other lacks it and must lead to
    // KeinEinsprung with no call.
    const struct {
        const char* Bibliothek;
        THardwareListeErgebnis Ergebnis;
        int Aufrufe;
    } faelle[] = {
        {TESSEL_VORRAK_STANDIN, THardwareListeErgebnis::Gezeigt, 1},
        {TESSEL_VORRAK_OHNE, THardwareListeErgebnis::KeinEinsprung, 0},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Bibliothek);
        // The test's own handle keeps the library's counters readable after the command freed it.
        void* eigen = dlopen(fall.Bibliothek, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(eigen, nullptr);
        // Cleared in each turn, so the count of boxes below belongs to this library alone.
        f.Boxen.clear();
        EXPECT_EQ(form1HardwareListe(f, QString::fromUtf8(fall.Bibliothek)), fall.Ergebnis);
        // The loader returns the same loaded copy for the same file, so the counter read through
        // the test's handle is the one the command's call has raised.
        EXPECT_EQ(*static_cast<int*>(dlsym(eigen, "vorrak_aufrufe")), fall.Aufrufe);
        if (fall.Aufrufe) {
            // Looked up only after a call, since the flags mean nothing in the library that was
            // never entered.
            const bool* flags = static_cast<bool*>(dlsym(eigen, "vorrak_flags"));
            EXPECT_EQ((std::vector<bool>{flags[0], flags[1], flags[2], flags[3]}),
                      (std::vector<bool>{true, false, false, false}));
            EXPECT_TRUE(f.Boxen.empty());
        } else {
            EXPECT_EQ(f.Boxen.size(), 1u);
        }
        dlclose(eigen);
        // RTLD_NOLOAD gives a handle only if the library is still in memory. The test has closed
        // its own handle, so null here proves that the command closed its handle too.
        EXPECT_EQ(dlopen(fall.Bibliothek, RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";
    }

    // Nothing in the program's library folders: one message, nothing called.
    f.Boxen.clear();
    // This folder was never created in the test, so the search finds nothing there.
    platform::setLibrarySearchDirs({ordner.datei(QStringLiteral("lib"))});
    EXPECT_EQ(form1HardwareListe(f), THardwareListeErgebnis::KeineBibliothek);
    // The search folders hold for the whole process and would otherwise affect later tests.
    platform::setLibrarySearchDirs({});
    ASSERT_EQ(f.Boxen.size(), 1u);
    EXPECT_TRUE(f.Boxen[0].Text.contains(QStringLiteral("DLL_Vorrak.so")));
}

TEST_F(BefehleTest, HardwareListMenuShowsTheRealLibraryFromTheProgramFolder)
{
    ASSERT_TRUE(QDir(ordner.pfad()).mkpath(QStringLiteral("lib")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSEL_VORRAK_ECHT), ordner.datei(QStringLiteral("lib/DLL_Vorrak.so"))));
    // Set before the window is made and cleared after the command has run.
    platform::setLibrarySearchDirs({ordner.datei(QStringLiteral("lib/")), ordner.pfad()});
    TestForm1& f = zeige();
    int liste = 0;
    // The dialog runs its own event loop inside trigger(), and the timer keeps firing there. That
    // is the only way to close a dialog while the call that opened it is still waiting.
    QTimer zu;
    // Closes whatever is modal: a note about the device table this folder lacks, then the list.
    QObject::connect(&zu, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Only the list itself is counted; any other dialog is closed without being counted,
            // so the final count must be exactly 1.
            if (w->objectName() == QLatin1String("Form_Hardware"))
                ++liste;
            w->close();
        }
    });
    zu.start(10);
    befehlePunkt(f, "UntersttzeHardware1")->trigger();
    zu.stop();
    platform::setLibrarySearchDirs({});
    EXPECT_EQ(liste, 1);
    EXPECT_TRUE(f.Boxen.empty());
}

// --- hardware links ---

TEST_F(BefehleTest, HardwareLinksDialogChangesTheDriverAndLeavesNoFile)
{
    // An empty folder of its own serves as TMPDIR, so any temporary file the dialog leaves behind
    // can be seen at the end.
    QTemporaryDir tmp;
    // A null array means the variable was not set, which differs from an empty value; the end of
    // the test needs this to restore it properly.
    const QByteArray altTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toUtf8());
    TestForm1& f = zeige();
    auto* b = new TBTHardware();
    auto t = std::make_unique<BefehleComTreiber>();
    // Taken before the driver is moved into the component, which owns it from then on; the plain
    // pointer is kept only to read Com.
    BefehleComTreiber* treiber = t.get();
    b->SetzeTreiber(std::move(t));
    f.HauptSchaltung->BauteilAufnehmen(b);

    QString gesehen;
    // Must be set up before the trigger, which blocks until the dialog is closed. Grid and
    // Schluessel share the row index, and column 3 holds the value: it shows 2 from the driver and
    // is changed to 7.
    WhenModal<THardware_Dlg>([&](THardware_Dlg* d) {
        for (size_t i = 1; i < d->Grid.size(); ++i)
            if (d->Schluessel[i] == QLatin1String("COM")) {
                gesehen = d->Grid[i][3];
                d->Grid[i][3] = QStringLiteral("7");
            }
        d->OK_Btn->click();
    });
    befehlePunkt(f, "Hardware2")->trigger();
    EXPECT_EQ(gesehen, QStringLiteral("2"));
    // The new value has come back through readFromIni into the same driver object, not into a
    // replacement.
    EXPECT_EQ(treiber->Com, 7);

    // Cancel keeps the driver as it is.
    WhenModal<THardware_Dlg>([&](THardware_Dlg* d) {
        // Fills in 9 everywhere, so a value taken over in spite of Cancel would show as something
        // other than 7.
        for (size_t i = 1; i < d->Grid.size(); ++i)
            d->Grid[i][3] = QStringLiteral("9");
        d->CancelBtn->click();
    });
    befehleKnopf(f, "tb_ConfigHW")->trigger();
    EXPECT_EQ(treiber->Com, 7);

    // Hidden files are included, so a leftover whose name starts with a dot is noticed as well.
    EXPECT_TRUE(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    if (altTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", altTmp);
}

// --- macros, examples, tidying ---

TEST_F(BefehleTest, DeletingAMacroAsksWithItsNameAndDeletesOnlyOnOk)
{
    TestForm1& f = zeige();
    ASSERT_TRUE(QDir(ordner.pfad()).mkpath(QStringLiteral("meine")));
    f.HauptSchaltung->BauteilAufnehmen(new TBTPin);
    const QString datei = ordner.datei(QStringLiteral("meine/Lauflicht.mak"));
    ASSERT_TRUE(f.SaveProjectFile(datei));
    // The pin has done its work once the macro file is written; the window goes on with an empty
    // project.
    f.ProjektLeeren();
    f.MakroPfad = ordner.datei(QStringLiteral("meine/"));
    f.MakroClick();
    // The folder holds one macro file, so the palette must show exactly one entry, which the loop
    // below uses.
    ASSERT_EQ(f.Bibo->BauteilListe.size(), 1u);

    // Not over a macro: the item is hidden.
    emit f.PopupBibo->aboutToShow();
    EXPECT_FALSE(f.Del1->isVisible());

    // Cancel has to come first, because Ok deletes the file and leaves no macro for a second turn.
    for (const auto antwort : {QMessageBox::Cancel, QMessageBox::Ok}) {
        // Stands for the macro under the mouse. Opening the menu takes it over and sets it back to
        // null, so it must be set anew in each turn, while the item still remembers which macro to
        // delete.
        f.Bibo->MakroBauteil = dynamic_cast<TMakro*>(f.Bibo->BauteilListe[0]);
        emit f.PopupBibo->aboutToShow();
        EXPECT_TRUE(f.Del1->isVisible());
        EXPECT_TRUE(f.Del1->text().startsWith(QStringLiteral("Makro löschen: "))) << f.Del1->text().toStdString();
        EXPECT_EQ(f.Bibo->MakroBauteil, nullptr);
        QString frage;
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            frage = box->text();
            box->button(antwort)->click();
        });
        f.Del1->trigger();
        EXPECT_TRUE(frage.startsWith(QStringLiteral("Möchten Sie das Makro \""))) << frage.toStdString();
        EXPECT_TRUE(frage.endsWith(QStringLiteral("\" wirklich löschen?"))) << frage.toStdString();
        EXPECT_TRUE(frage.contains(QStringLiteral("Lauflicht")));
        EXPECT_FALSE(frage.contains(QLatin1Char('/'))) << "only the file name";
        // After Cancel the file must still be there, after Ok it must be gone; one comparison
        // covers both.
        EXPECT_EQ(QFile::exists(datei), antwort == QMessageBox::Cancel);
    }
    EXPECT_TRUE(f.Bibo->BauteilListe.empty());
}

TEST(BefehleBeispiele, FolderBesideTheProgramFoundCaseInsensitively)
{
    QTemporaryDir dir;
    // The function is given the folder with a slash at the end, while the fallback result is
    // expected without it.
    const QString p = dir.path() + QLatin1Char('/');
    // None: the program folder.
    EXPECT_EQ(form1BeispielOrdner(p, 0), dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("EXAMPLES")));
    // Only the English folder: every language finds it.
    for (int sprache : {0, 1, 2})
        EXPECT_EQ(form1BeispielOrdner(p, sprache), dir.filePath(QStringLiteral("EXAMPLES"))) << sprache;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("beispiele")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Exemples")));
    // With all three folders present, each language gets its own. EXAMPLES and Exemples differ in
    // their third letter, so ignoring case does not mix them up.
    EXPECT_EQ(form1BeispielOrdner(p, 0), dir.filePath(QStringLiteral("beispiele")));
    EXPECT_EQ(form1BeispielOrdner(p, 1), dir.filePath(QStringLiteral("EXAMPLES")));
    EXPECT_EQ(form1BeispielOrdner(p, 2), dir.filePath(QStringLiteral("Exemples")));
}

TEST_F(BefehleTest, ExamplesCommandOpensTheChosenProject)
{
    TestForm1& f = zeige();
    f.HauptSchaltung->BauteilAufnehmen(new TBTPin);
    const QString datei = ordner.datei(QStringLiteral("Beispiel.prj"));
    ASSERT_TRUE(f.SaveProjectFile(datei));
    f.ProjektLeeren();
    // Queues the answer for the next file dialog. It is used up by the first call, so the second
    // one finds none and counts as cancelled.
    f.Dateien.push_back(datei);
    befehlePunkt(f, "Beispiele1")->trigger();
    // Checked before the second trigger, which asks again.
    ASSERT_EQ(f.Dialoge.size(), 1u);
    EXPECT_EQ(f.Dialoge[0], TDateiDialogArt::Beispiele);
    EXPECT_EQ(f.AktDatei(), datei);
    // Cancel leaves the project.
    befehlePunkt(f, "Beispiele1")->trigger();
    EXPECT_EQ(f.AktDatei(), datei);
}

TEST_F(BefehleTest, CleanUpSelectsTheLooseWiringUntilNothingIsLeft)
{
    TestForm1& f = zeige();
    TPlatine& s = *f.AktSchaltung;
    // A chain of three wires with a loose end, and a wire of zero length.
    s.NeuesSegment(QPoint(100, 100), QPoint(200, 100));
    s.NeuesSegment(QPoint(200, 100), QPoint(200, 200));
    s.NeuesSegment(QPoint(200, 200), QPoint(300, 200));
    s.NeuesSegment(QPoint(400, 400), QPoint(400, 400));
    s.AllesMarkieren(true);
    befehlePunkt(f, "Aufrumen1")->trigger();
    // Four wires were drawn. The one whose start equals its stop must be gone, and the other three
    // must remain and be marked.
    int draehte = 0;
    for (TBauteil* b : s.BauteilListe)
        if (auto* seg = dynamic_cast<TSegment*>(b); seg && !seg->IstPinSegment()) {
            ++draehte;
            EXPECT_TRUE(seg->istMarkiert());
            EXPECT_NE(seg->Start, seg->Stop);
        }
    EXPECT_EQ(draehte, 3);
}

// --- forum ---

TEST(BefehleForum, OnlyHttpAndHttpsAddressesAreOpened)
{
    QTemporaryDir dir;
    // Pairs a setting with the address expected from it: spaces around it are cut off, an unset
    // value gives the default, and another scheme, a plain path or a scheme without a host gives
    // an empty string.
    const struct {
        const char* Wert; // nullptr: not set
        const char* Adresse;
    } faelle[] = {
        {nullptr, "https://www.example.org/forum/"},
        {"http://forum.example.net/tessel", "http://forum.example.net/tessel"},
        {"  https://forum.example.net/  ", "https://forum.example.net/"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"/usr/bin/xterm", ""},
        {"https://", ""},
    };
    for (const auto& fall : faelle) {
        platform::IniFile ini(dir.filePath(QStringLiteral("VORTES.INI")));
        // The same file serves all cases, so the value of the previous one is removed first; the
        // unset case depends on this.
        ini.eraseSection(QStringLiteral("Internet"));
        if (fall.Wert)
            ini.writeString(QStringLiteral("Internet"), QStringLiteral("Forum"), QString::fromUtf8(fall.Wert));
        EXPECT_EQ(form1ForumAdresse(ini), QString::fromUtf8(fall.Adresse)) << (fall.Wert ? fall.Wert : "(none)");
    }
}
