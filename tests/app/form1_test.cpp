/*
 * Runs the main window and the front panel through start, saving, loading, macros, compiled
 * programs and closing, and checks what stays in memory and on disk. The fixture's starte() or
 * zeige() yields the window; a test then puts components on the main sheet, queues file names in
 * Dateien for the dialogs, calls the menu handlers directly, and reads Dialoge, Boxen and Fragen
 * to see what the user would have been shown. Those records pile up within a test, so some tests
 * clear them between steps. Where a second start is needed, the first window is taken down in the
 * middle of the test and the next one works in the same folder. Run state, language, mail settings
 * and port table live outside the window, so a change to them can reach beyond it.
 */
#include "app/form1.h"
#include "app/einstellungen.h"

#include "core/standbydatei.h"
#include "app_testsupport.h"
#include "components/logic/gatter.h"
#include "core/klassenregister.h"
#include "drivers/serial/comports.h"
#include "core/lauf.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/segment.h"
#include "base/typedstream.h"
#include "core/ui/platinenansicht.h"
#include "hardware/ui/scrollboxex.h"
#include "panel/design.h"
#include "panel/ledbauteile.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include "app/infodlg.h"
#include "components/system/systemaufruf.h"
#include "components/system/systemmail.h"
#include "tests/components/logic/schaltkreis_testhelper.h"
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Yields the same empty array for a file that cannot be opened as for an empty one, so a missing
// file shows up in the caller's comparison, not here.
QByteArray f1Lies(const QString& datei)
{
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the old content and succeeds only if the whole length was taken. The local QFile closes
// the file on return, so the next reader finds all the bytes.
bool f1Schreib(const QString& datei, const QByteArray& inhalt)
{
    QFile f(datei);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(inhalt) == inhalt.size();
}

// The title picture the editor shows while it starts, and how many splash windows are up.
void f1TitelBild(const QString& ordner)
{
    QImage bild(60, 20, QImage::Format_RGB32);
    bild.fill(Qt::blue);
    // A fatal assertion leaves only the function it stands in, and needs one that returns void. If
    // saving fails, the calling test is marked failed but runs on.
    ASSERT_TRUE(bild.save(ordner + QStringLiteral("TITEL.BMP"), "BMP"));
}

// Looks through all top-level widgets of the application, so a splash left by an earlier window
// would be counted too. An info dialog that is hidden or not in its small form does not count.
int f1Splashs()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TInfoDlg*>(w); d && d->isVisible() && d->BisteKlein) // the splash form
            ++n;
    return n;
}

// Puts a new component on the sheet with its Pos at p. The tests use the returned pointer to
// change or inspect the component and never delete it.
template <class T>
T* f1Neu(TPlatine& s, QPoint p)
{
    auto* b = new T;
    // verschieben takes a distance, not a target: a component whose Pos is (10, 20) has to move by
    // (390, 380) to reach (400, 400).
    b->verschieben(p - b->Pos);
    s.BauteilAufnehmen(b);
    return b;
}

// The objects on a sheet, without the pin segments that every component brings along.
std::vector<TBauteil*> f1Objekte(const TPlatine& s)
{
    // A component that is no segment passes, and so does a free segment; only pin segments drop
    // out. The order of BauteilListe is kept, which the tests rely on when they pick an object by
    // index or take the last one.
    std::vector<TBauteil*> o;
    for (TBauteil* b : s.BauteilListe)
        if (auto* seg = dynamic_cast<TSegment*>(b); !seg || !seg->IstPinSegment())
            o.push_back(b);
    return o;
}

// Names come in sheet order, so comparing against a list checks order and count as well as the
// classes.
QStringList f1Klassen(const TPlatine& s)
{
    QStringList k;
    for (TBauteil* b : f1Objekte(s))
        k << b->KlassenName();
    return k;
}

} // namespace

// Adds nothing to AppTest; it only gives these tests a suite name of their own.
class Form1Test : public AppTest {};

TEST_F(Form1Test, StartsWithTheMainCircuitTimersAndRegistry)
{
    f1TitelBild(ordner.pfad());
    // The first start value chooses between editor (false) and compiled program (true), the second
    // holds the command line arguments.
    TForm1& f = starte({false, {}, true});
    EXPECT_EQ(f1Splashs(), 1); // until the window shows
    EXPECT_EQ(Form1, &f);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tessel Vorrak 4.0"));
    ASSERT_NE(f.HauptSchaltung, nullptr);
    EXPECT_EQ(f.AktSchaltung, f.HauptSchaltung);
    EXPECT_EQ(f.SchaltungsListe, std::vector<TPlatine*>{f.HauptSchaltung});
    EXPECT_EQ(f.SimTimer->interval(), 1);
    EXPECT_EQ(f.LMDHiTimer1->interval(), 50);
    // At this point the timers are set up but idle; a start without a run must not set them
    // ticking.
    EXPECT_FALSE(f.SimTimer->isActive());
    EXPECT_FALSE(f.LMDHiTimer1->isActive());
    EXPECT_EQ(QPCFrequenz, platform::perfFrequency());
    // This number comes back as byte 3 of every header the tests below look at: 47 is 0x2F.
    EXPECT_EQ(f.DateiKennung.Version, 47);
    EXPECT_EQ(f.DateiKennung.Programm, TProgramm::Vorrak);
    EXPECT_TRUE(BauteilKlassen().Contains(QStringLiteral("TBTAnd")));
    EXPECT_TRUE(BauteilKlassen().Contains(QStringLiteral("TMakro")));
    EXPECT_EQ(ProgrammPfad, ordner.pfad());
    EXPECT_EQ(ProjektPfad, ordner.pfad());
    EXPECT_TRUE(f.Lauf().Schnell());
    EXPECT_EQ(f.cbSpeed->currentIndex(), 0);

    // Shows the window that starte() made, so f stays valid. What follows holds only once the
    // window is up.
    zeige();
    EXPECT_EQ(f1Splashs(), 0);
    EXPECT_EQ(f.HauptDesigner, frontplatte->MainModul);
    EXPECT_TRUE(frontplatte->isVisible());
    EXPECT_TRUE(f.Compilieren->isVisible()); // the editor offers the compiler
    EXPECT_TRUE(BauteilHinweise);             // fresh settings: component hints on
    EXPECT_TRUE(f.isMaximized());
    // The program's icon, also the panel's while it has none of its own: the thumbnail a
    // published panel leaves for the web server's home page shows it, not a blank square.
    const QImage symbol = frontplatte->windowIcon().pixmap(32, 32).toImage();
    // Collects the distinct colours of the icon. A blank square would give one, so more than four
    // shows that something is really drawn.
    QSet<QRgb> farben;
    for (int y = 0; y < symbol.height(); ++y)
        for (int x = 0; x < symbol.width(); ++x)
            farben.insert(symbol.pixel(x, y));
    EXPECT_GT(farben.size(), 4);
}

TEST_F(Form1Test, StartReadsTheComPortTableOfTheSettingsFolder)
{
    // A number the user pointed at a path of his own is there once the window has started.
    const QString ini = EinstellungsDateiName(QStringLiteral("COMPORTS.INI"));
    // QFile creates no missing folders, so the settings folder has to be there before the file is
    // opened for writing.
    QDir().mkpath(QFileInfo(ini).absolutePath());
    {
        // The block closes the file before the window starts; otherwise the bytes could still sit
        // in the buffer when the start reads the table.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[COM]\r\nCOM7=/dev/tessel-test-port\r\n");
    }
    starte({false, {}, false});
    EXPECT_EQ(ComPorts().IniDatei(), ini);
    EXPECT_EQ(ComPorts().Pfad(7), QStringLiteral("/dev/tessel-test-port"));
    // The port table is reached through a free function and not through the window, so it is
    // loaded again without a file name to keep COM7 out of later tests.
    ComPorts().Laden(QString());
}

TEST_F(Form1Test, TheSpeedBoxFollowsAndWritesSpeedIni)
{
    TForm1& f = starte();
    f.cbSpeed->setCurrentIndex(1);
    EXPECT_FALSE(f.Lauf().Schnell());
    EXPECT_FALSE(LeseSimSchnell());
    // Both windows go before the second start, and f must not be used from here on. The new window
    // is expected to pick up the speed that the first one stored when the box changed.
    form.reset();
    frontplatte.reset();
    TForm1& g = starte();
    EXPECT_FALSE(g.Lauf().Schnell());
    EXPECT_EQ(g.cbSpeed->currentIndex(), 1);
}

TEST_F(Form1Test, SavingWritesTheHeaderTakesTheNameAndEntersTheHistory)
{
    TestForm1& f = zeige();
    f1Neu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    frontplatte->WillsteAutoSave = true; // its settings go beside the project
    const QString datei = ordner.datei(QStringLiteral("Anlage.prj"));
    // File dialogs take their answer from this queue, so the name has to be in place before the
    // command runs.
    f.Dateien.push_back(datei);
    f.Speichern1Click(); // no name yet: save as
    // The streamed text is evaluated only when the assertion fails, that is when Boxen has an
    // entry, so front() is valid there.
    ASSERT_TRUE(f.Boxen.empty()) << f.Boxen.front().Text.toStdString();
    EXPECT_EQ(f.Dialoge, std::vector<TDateiDialogArt>{TDateiDialogArt::ProjektSpeichern});
    // The header of an uncompiled file: byte 3 is 0x2F, the version 47 of DateiKennung. The failed
    // load test raises just this byte to get a newer file.
    EXPECT_EQ(f1Lies(datei).left(5), QByteArray::fromHex("0200002F00"));
    EXPECT_EQ(f.AktDatei(), datei);
    // Only the title shows the path in lower case; AktDatei and the history keep it as the user
    // typed it.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tessel Vorrak 4.0 - [") + datei.toLower() + QLatin1Char(']'));
    EXPECT_EQ(f.HistoryList.D[0], datei);
    EXPECT_EQ(ProjektDateiname, datei);
    // Save as also writes the retained state beside the project.
    const platform::IniFile beiseite(ordner.datei(QStringLiteral("ANLAGE_Default.set")));
    // The file name is built from the project's name in capitals: Anlage.prj gives
    // ANLAGE_Default.set.
    EXPECT_TRUE(beiseite.sectionExists(QStringLiteral("Tessel")));

    // Saving again goes to the same file without asking.
    f.Speichern1Click();
    // Dialoge keeps counting over the whole test, so a size still at 1 means the second save
    // opened no dialog.
    EXPECT_EQ(f.Dialoge.size(), 1u);
}

TEST_F(Form1Test, AProjectLoadsBackWithItsComponentsAndPanel)
{
    TestForm1& f = zeige();
    f1Neu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    f1Neu<TBTOr>(*f.HauptSchaltung, QPoint(800, 400));
    // A free line between two points, unlike the pin segments that come with the gates, has to be
    // stored and makes the third object after loading.
    f.HauptSchaltung->NeuesSegment(QPoint(1200, 1000), QPoint(1600, 1000));
    f.HauptSchaltung->Headline = QStringLiteral("Kopfzeile");
    frontplatte->TitelZeile = QStringLiteral("Meine Anlage");
    const QString datei = ordner.datei(QStringLiteral("Zwei.prj"));
    ASSERT_TRUE(f.SaveProjectFile(datei));

    f.NewProject(); // asks; the fixture answers No
    // With No as the answer the command goes on and drops the project, so the load below starts
    // from an empty sheet and the default panel title.
    EXPECT_EQ(f.Fragen, 1);
    EXPECT_TRUE(f.HauptSchaltung->BauteilListe.empty());
    EXPECT_TRUE(f.AktDatei().isEmpty());
    EXPECT_EQ(frontplatte->TitelZeile, QStringLiteral("Frontplatte"));

    ASSERT_TRUE(f.LoadProjectFile(datei));
    // Pin segments are made anew, not stored.
    EXPECT_EQ(f1Klassen(*f.HauptSchaltung), (QStringList{"TBTAnd", "TBTOr", "TSegment"}));
    EXPECT_EQ(f1Objekte(*f.HauptSchaltung)[1]->Pos, QPoint(800, 400));
    // The cast is unchecked and rests on the third object being the TSegment, as the class list
    // above expects.
    EXPECT_EQ(static_cast<TSegment*>(f1Objekte(*f.HauptSchaltung)[2])->Stop, QPoint(1600, 1000));
    // A freshly loaded sheet has no selection, so the next edit command cannot hit components the
    // user never picked.
    EXPECT_EQ(f.HauptSchaltung->AnzahlMarkierte(), 0);
    EXPECT_EQ(f.HauptSchaltung->Headline, QStringLiteral("Kopfzeile"));
    EXPECT_EQ(frontplatte->TitelZeile, QStringLiteral("Meine Anlage"));
    EXPECT_EQ(f.AktDatei(), datei);
    EXPECT_EQ(ProjektPfad, ordner.pfad());
    // The flag must be down again after the load, and the tests on failing loads ask the same of
    // that path.
    EXPECT_FALSE(f.LoadFlag);
    EXPECT_TRUE(frontplatte->isVisible());
}

TEST_F(Form1Test, AFailedLoadKeepsTheOpenProjectAndItsName)
{
    TestForm1& f = zeige();
    // A program start whose record brings one input less than its pass reads.
    f1Neu<TBTEXEPARAM>(*f.HauptSchaltung, QPoint(400, 400))->SetEingangsAnz(5);
    // Saved first, while the start component with five inputs is the only object; the sheet is
    // then emptied for the project that must survive.
    const QString kurz = ordner.datei(QStringLiteral("Kurz.prj"));
    ASSERT_TRUE(f.SaveProjectFile(kurz));
    f.ProjektLeeren();
    f1Neu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    const QString gut = ordner.datei(QStringLiteral("Gut.prj"));
    ASSERT_TRUE(f.SaveProjectFile(gut));
    // The title and the second gate are added after saving. If a failing load restored the project
    // from Gut.prj and did not leave it alone, both would be gone.
    frontplatte->TitelZeile = QStringLiteral("Gut");
    f1Neu<TBTOr>(*f.HauptSchaltung, QPoint(800, 400)); // unsaved change, kept too

    // Three ways to fail: a newer file, one that breaks off, one naming an unknown class.
    const QByteArray bytes = f1Lies(gut);
    QByteArray neuer = bytes;
    // Byte 3 holds the version, so 48 here is one above the 47 the program writes.
    neuer[3] = char(48);
    QByteArray unbekannt;
    {
        QBuffer b(&unbekannt);
        b.open(QIODevice::WriteOnly);
        TWriter w(b);
        // The five header bytes come from a good file, so this case gets past the version check
        // and fails at the class name.
        w.Write(bytes.constData(), 5);
        w.WriteInteger(int32_t(1));
        w.WriteString(QStringLiteral("TGibtEsNicht"));
    }
    const std::pair<const char*, QByteArray> faelle[] = {{"Neuer.prj", neuer},
                                                         {"Halb.prj", bytes.left(bytes.size() - 10)},
                                                         {"Fremd.prj", unbekannt},
                                                         {"Kurz.prj", f1Lies(kurz)}};
    // The project stays open over all cases: each pass has to leave it fit for the next one.
    for (const auto& [name, inhalt] : faelle) {
        const QString datei = ordner.datei(QString::fromLatin1(name));
        ASSERT_TRUE(f1Schreib(datei, inhalt));
        f.Boxen.clear();
        EXPECT_FALSE(f.LoadProjectFile(datei, false)) << name;
        EXPECT_EQ(f1Klassen(*f.HauptSchaltung), (QStringList{"TBTAnd", "TBTOr"})) << name;
        EXPECT_EQ(f.AktDatei(), gut) << name;
        EXPECT_EQ(frontplatte->TitelZeile, QStringLiteral("Gut")) << name;
        EXPECT_FALSE(f.LoadFlag);
        ASSERT_EQ(f.Boxen.size(), 1u) << name;
        EXPECT_TRUE(f.Boxen[0].Text.contains(QString::fromLatin1(name))) << f.Boxen[0].Text.toStdString();
        EXPECT_EQ(f.Boxen[0].Art, TMeldungsArt::Fehler) << name;
        // A file that could not be opened must not move to the top of the history.
        EXPECT_NE(f.HistoryList.D[0], datei);
    }
    // Boxen is cleared in each pass, so after the loop it holds the message of the last case,
    // Kurz.prj. It names the class and the number of inputs in the record.
    EXPECT_TRUE(f.Boxen[0].Text.contains(QStringLiteral("TBTEXEPARAM: 5 Eingänge"))) << f.Boxen[0].Text.toStdString();
}

// Tries each registered class with every smaller pin count. A record must either be refused by an
// exception, or leave a component whose simulation calls run without throwing. Classes with a
// fixed pin count that accept a short record must be just those listed in aeltere.
TEST_F(Form1Test, NoClassLoadsWithFewerPinsThanItsPassReads)
{
    zeige();
    // Older records some classes still read, with fewer pins than they make now: their passes
    // ask how many there are.
    const QStringList aeltere = {"TBTHexInput 0/4", "TBTStopUhr 3/1", "TBTSysTime 0/4", "TBTSysDate 0/4"};
    QStringList angenommen;
    for (const QString& k : BauteilKlassen().Names()) {
        // Hands out the component only if it has pins. The first owner lets go only after the cast
        // has succeeded; anything else is destroyed with b, and the caller gets null and skips the
        // class.
        const auto neu = [&k] {
            std::unique_ptr<TBauteil> b = ErzeugeBauteil(k);
            auto* io = dynamic_cast<TIOBauteil*>(b.get());
            if (io)
                b.release();
            return std::unique_ptr<TIOBauteil>(io);
        };
        const std::unique_ptr<TIOBauteil> vorlage = neu();
        if (!vorlage)
            continue;
        const int32_t ein = vorlage->EingangsAnz();
        const int32_t aus = vorlage->AusgangsAnz();
        // A class whose counts are a setting checks its range itself; the pass must still fit.
        const bool fest = vorlage->PinGrenze().Eingaenge == ein && vorlage->PinGrenze().Ausgaenge == aus;
        // Runs through all pairs up to the class's own counts and leaves out the full one. With 2
        // inputs and 1 output that is 3 * 2 - 1 = 5 short records.
        for (int32_t e = 0; e <= ein; ++e)
            for (int32_t a = 0; a <= aus; ++a) {
                if (e == ein && a == aus)
                    continue;
                // One object with reduced counts writes the record and a second, untouched one
                // reads it, so the reader starts with the pins its class normally makes.
                const std::unique_ptr<TIOBauteil> kurz = neu();
                kurz->SetEingangsAnz(e);
                kurz->SetAusgangsAnz(a);
                const QByteArray satz = SkSchreibe(*kurz);
                const std::unique_ptr<TIOBauteil> b = neu();
                try {
                    SkLese(*b, satz);
                } catch (const std::exception&) {
                    // Being refused is a good outcome; such a pair needs no run.
                    continue;
                }
                // This local name hides the fixture's window pointer inside the loop. The text,
                // such as "TBTHexInput 0/4", means class, inputs, outputs, the same form as the
                // entries in aeltere.
                const QString form = QStringLiteral("%1 %2/%3").arg(k).arg(e).arg(a);
                // A class that makes its own pins again after reading has them all.
                if (fest && (b->EingangsAnz() != ein || b->AusgangsAnz() != aus))
                    angenommen << form;
                // One source pin with a value feeds all inputs, so the calls below read through
                // real connections.
                SkQuelle quelle;
                quelle.SetzeWert(0, 5);
                for (TBauteilPin* p : b->E_Pin)
                    p->ConnectedTo = quelle.A_Pin[0];
                try {
                    // The calls follow the life of a run: start, reset, one pass, one clock, stop.
                    // The global flag is set around them as in a real run.
                    SimLaeuft = true;
                    b->SimulationStart();
                    b->Reset();
                    b->Simuliere();
                    b->Takt();
                    b->SimulationStop();
                } catch (const std::exception& x) {
                    // A throw is reported with the pair that caused it, and the loop goes on, so
                    // one test run shows all failing classes.
                    ADD_FAILURE() << form.toStdString() << ": " << x.what();
                }
                // Stands after the handler, so the flag also comes down when one of the calls
                // throws.
                SimLaeuft = false;
                // quelle is declared after b and so is destroyed first. Without this the inputs of
                // b would point at a dead pin while b is being destroyed.
                for (TBauteilPin* p : b->E_Pin)
                    p->ConnectedTo = nullptr;
            }
    }
    // The comparison depends on order: classes as the registry names them, then inputs, then
    // outputs.
    EXPECT_EQ(angenommen, aeltere);
}

TEST_F(Form1Test, ADamagedProjectLeavesTheOpenOneWithItsMacrosPanelAndViewsUntouched)
{
    TestForm1& f = zeige();
    // A macro holding an LED, beside a gate and an LED of the main circuit; both LEDs get their
    // elements when the project is read.
    f1Neu<TBTPin>(*f.HauptSchaltung, QPoint(200, 200));
    // The pins are what allows a sheet to serve as a macro, so they belong to the circuit saved as
    // Lampe.mak.
    f1Neu<TBTPin>(*f.HauptSchaltung, QPoint(200, 600));
    f1Neu<TBTLed>(*f.HauptSchaltung, QPoint(800, 400));
    const QString makro = ordner.datei(QStringLiteral("Lampe.mak"));
    ASSERT_TRUE(f.SaveProjectFile(makro));
    f.ProjektLeeren();
    f1Neu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    f1Neu<TBTLed>(*f.HauptSchaltung, QPoint(1200, 400));
    ASSERT_TRUE(f.ImportMacro(makro, false, f.HauptSchaltung));
    const QString offen = ordner.datei(QStringLiteral("Offen.prj"));
    ASSERT_TRUE(f.SaveProjectFile(offen));
    // Replaces all objects with those read from the file, so the macro is looked up only
    // afterwards; a pointer taken earlier would be dead.
    ASSERT_TRUE(f.LoadProjectFile(offen, false));
    auto* m = dynamic_cast<TMakro*>(f1Objekte(*f.HauptSchaltung).back());
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->Designer, nullptr);
    EXPECT_FALSE(AlsDesign(m->Designer)->isEmpty());
    // Opens a second tab for the macro's circuit. The failing loads below must leave both tabs
    // standing.
    f.MakroFensterOeffnen(m);
    f.TabSet->setCurrentIndex(0);
    // Saved once more with the macro view open. These bytes are the yardstick for the saves after
    // each failed load.
    ASSERT_TRUE(f.SaveProjectFile(offen));
    const QByteArray bytes = f1Lies(offen);

    // Broken off inside the macro's circuit, an unknown class inside the macro, an unknown class
    // on the main circuit.
    const qsizetype imMakro = bytes.indexOf("TBTLed", bytes.indexOf("TMakro"));
    ASSERT_GT(imMakro, 0);
    QByteArray fremdInnen = bytes;
    // Changes one letter and no length: "TBTLed" becomes "TBTLex", so the file stays well formed
    // up to a class nobody registered.
    fremdInnen[imMakro + 5] = 'x';
    QByteArray fremdAussen = bytes;
    fremdAussen[bytes.indexOf("TBTAnd") + 5] = 'x';
    // The first case ends right after "TBT" of the inner LED's name, when the gate, the outer LED
    // and part of the macro have already been read.
    const std::pair<const char*, QByteArray> faelle[] = {
        {"Halb.prj", bytes.left(imMakro + 3)}, {"FremdInnen.prj", fremdInnen}, {"FremdAussen.prj", fremdAussen}};

    // Addresses are kept, not just contents: a project torn down and rebuilt the same way would
    // still fail the comparisons.
    TPlatine* haupt = f.HauptSchaltung;
    TPlatinenAnsicht* ansicht = f.Ansicht;
    TDesign* flaeche = frontplatte->MainModul;
    const size_t elemente = flaeche->Liste.size();
    for (const auto& [name, inhalt] : faelle) {
        const QString datei = ordner.datei(QString::fromLatin1(name));
        ASSERT_TRUE(f1Schreib(datei, inhalt));
        // While the box is up the window shows the open project as it was.
        int gesehen = 0;
        // Called while the message box would be open, the moment when a half-finished load could
        // be seen. The counter then proves that the checks ran exactly once.
        f.BeiMeldung = [&] {
            ++gesehen;
            EXPECT_EQ(f.HauptSchaltung, haupt);
            EXPECT_EQ(f.Ansicht, ansicht);
            EXPECT_TRUE(f.PlatineScrollbox->isVisible());
            EXPECT_EQ(f.TabSet->count(), 2);
            EXPECT_EQ(frontplatte->MainModul, flaeche);
            EXPECT_TRUE(frontplatte->isVisible());
        };
        f.Boxen.clear();
        EXPECT_FALSE(f.LoadProjectFile(datei, false)) << name;
        // The lambda refers to a local of this pass, so it is taken out before that local is gone.
        f.BeiMeldung = nullptr;
        EXPECT_EQ(gesehen, 1) << name;
        EXPECT_EQ(f.AktDatei(), offen) << name;
        EXPECT_NE(f.HistoryList.D[0], datei) << name;
        // The main circuit and the macro's inner circuit; a leftover from the failed load would
        // make it more.
        EXPECT_EQ(f.SchaltungsListe.size(), 2u) << name;
        EXPECT_EQ(flaeche->Liste.size(), elemente) << name;
        // m was taken before the loop, so this also needs the macro object itself to have
        // survived.
        EXPECT_EQ(m->Schaltung, f.SchaltungsListe[1]) << name;
        ASSERT_EQ(f.Boxen.size(), 1u) << name;
        EXPECT_TRUE(f.Boxen[0].Text.contains(QString::fromLatin1(name))) << f.Boxen[0].Text.toStdString();
        const QString wieder = ordner.datei(QStringLiteral("Wieder.prj"));
        ASSERT_TRUE(f.SaveProjectFile(wieder));
        // Saving again must give the same file byte for byte, which covers state that the checks
        // above do not name.
        EXPECT_EQ(f1Lies(wieder), bytes) << name;
        // The save to Wieder.prj made that the current file. Without setting it back, the check of
        // AktDatei would fail in the next pass.
        f.SetAktDatei(offen);
    }
}

TEST_F(Form1Test, ATruncatedProjectSaysWhereOnceAndNamesOnlyAClassItRead)
{
    TestForm1& f = zeige();
    f1Neu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    f1Neu<TBTOr>(*f.HauptSchaltung, QPoint(800, 400));
    const QString gut = ordner.datei(QStringLiteral("Gut.prj"));
    ASSERT_TRUE(f.SaveProjectFile(gut));
    const QByteArray bytes = f1Lies(gut);
    const qsizetype oder = bytes.indexOf("TBTOr");
    ASSERT_GT(oder, 0);
    // Both cases cut the file at the second object. Ending 3 bytes into "TBTOr" leaves "TBT", so
    // no class is known and none may be named. Ending at 12 leaves the five letters and 7 bytes
    // more, so the name was read, the record breaks off, and the message must give the class.
    const struct {
        const char* Name;
        qsizetype Laenge;
        const char* ImText;
        const char* NichtImText;
    } faelle[] = {
        {"Name.prj", oder + 3, "(Objekt 2 von 2) (bei Byte", "Klasse"},
        {"Satz.prj", oder + 12, "(Objekt 2 von 2, Klasse \"TBTOr\") (bei Byte", "Klasse \"\""},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        const QString datei = ordner.datei(QString::fromLatin1(fall.Name));
        QFile d(datei);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write(bytes.left(fall.Laenge));
        // Closed before loading, so that the shortened file is complete on disk.
        d.close();
        f.Boxen.clear();
        EXPECT_FALSE(f.LoadProjectFile(datei, false));
        ASSERT_EQ(f.Boxen.size(), 1u);
        const QString& text = f.Boxen[0].Text;
        EXPECT_TRUE(text.contains(QString::fromUtf8(fall.ImText))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf8(fall.NichtImText))) << text.toStdString();
        // The position may appear only once, even if the error passes through several levels on
        // its way to the box.
        EXPECT_EQ(text.count(QStringLiteral("Byte")), 1) << text.toStdString();
    }
}

TEST_F(Form1Test, OnlyEditsMakeTheSaveQuestionCome)
{
    TestForm1& f = zeige();
    TBTAnd* und = f1Neu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    EXPECT_TRUE(f.ProjektGeaendert()); // new and not empty
    const QString a = ordner.datei(QStringLiteral("A.prj"));
    f.Dateien.push_back(a);
    f.Speichernals1Click();
    EXPECT_FALSE(f.ProjektGeaendert());

    // What a project file does not hold is no edit: the selection, the panel window's place,
    // size and page.
    f.HauptSchaltung->AllesMarkieren(true);
    frontplatte->move(frontplatte->pos() + QPoint(37, 21));
    frontplatte->resize(frontplatte->size() + QSize(40, 30));
    frontplatte->AddTab(QStringLiteral("Zwei"));
    const QString b = ordner.datei(QStringLiteral("B.prj"));
    f.Dateien.push_back(b);
    // The new panel page is stored with B.prj, so only the switch to that page comes after the
    // save.
    f.Speichernals1Click();
    frontplatte->SetTabIndex(1);
    EXPECT_FALSE(f.ProjektGeaendert());

    // Moving a component is one; saving under the current name makes the project unchanged.
    und->verschieben(QPoint(40, 0));
    // The fixture's No lets the command go on, hence true, and the project still counts as changed
    // until it is saved.
    EXPECT_TRUE(f.AskSave());
    EXPECT_EQ(f.Fragen, 1);
    f.Speichern1Click();
    EXPECT_FALSE(f.ProjektGeaendert());

    // Opening asks nothing about an unchanged project, and what was opened is unchanged.
    f.Dateien.push_back(a);
    f.ffnen2Click();
    EXPECT_EQ(f.AktDatei(), a);
    EXPECT_EQ(f.Fragen, 1);
    EXPECT_FALSE(f.ProjektGeaendert());
    // So is a history entry.
    ASSERT_EQ(f.HistoryList.D[0], b);
    // The argument counts from 1 as in the menu, so 1 opens the entry in D[0].
    f.HistoryClick(1);
    EXPECT_EQ(f.AktDatei(), b);
    EXPECT_EQ(f.Fragen, 1);
    EXPECT_FALSE(f.ProjektGeaendert());

    // A load that fails keeps the project as it was, changed or not.
    const QString kaputt = ordner.datei(QStringLiteral("Kaputt.prj"));
    {
        QFile d(kaputt);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        // Twelve bytes hold the header and little more, so the load breaks off early.
        d.write(f1Lies(b).left(12));
    }
    EXPECT_FALSE(f.LoadProjectFile(kaputt));
    EXPECT_EQ(f.Fragen, 1);
    EXPECT_FALSE(f.ProjektGeaendert());
    // Now the failing load meets a changed project. It must not take over a new comparison state
    // and so hide the unsaved title.
    frontplatte->TitelZeile = QStringLiteral("Neu"); // the panel's title is part of the project
    EXPECT_TRUE(f.ProjektGeaendert());
    EXPECT_FALSE(f.LoadProjectFile(kaputt, false));
    EXPECT_TRUE(f.ProjektGeaendert());

    // Yes with a save that fails: the command does not go on, the project stays changed.
    f.SetAktDatei(ordner.datei(QStringLiteral("fehlt/B.prj")));
    f.Antwort = QMessageBox::Yes;
    f.Boxen.clear();
    EXPECT_FALSE(f.AskSave());
    ASSERT_EQ(f.Boxen.size(), 1u);
    EXPECT_EQ(f.Boxen[0].Art, TMeldungsArt::Fehler);
    EXPECT_TRUE(f.ProjektGeaendert());

    // Beenden right after opening asks nothing.
    f.Antwort = QMessageBox::Cancel;
    ASSERT_TRUE(f.LoadProjectFile(a, false));
    const int fragen = f.Fragen;
    EXPECT_TRUE(f.close());
    EXPECT_EQ(f.Fragen, fragen);
}

TEST(FrontplattenVorgabePlatz, BesideOrBelowTheMainWindowNeverOverItsMenuAndToolBar)
{
    const QSize panel(511, 380);
    // Three cases worked out for the 511 x 380 panel. Beside: 800 + 511 = 1311 fits in 1920.
    // Below: 1200 + 511 is too wide for 1280, but 500 + 380 = 880 fits in 1024. Little room: moved
    // up to 1024 - 380 = 644 it covers 56 rows of the main window, 511 * 56 = 28616 pixels,
    // against 231 * 380 = 87780 at the right edge.
    const struct {
        const char* Fall;
        QRect Haupt;
        QRect Bildschirm;
        QPoint Platz;
    } faelle[] = {
        {"room beside", {0, 0, 800, 600}, {0, 0, 1920, 1080}, {800, 0}},
        {"room below only", {0, 0, 1200, 500}, {0, 0, 1280, 1024}, {0, 500}},
        // Neither fits whole: below covers less of the main window than beside would.
        {"little room", {0, 0, 1000, 700}, {0, 0, 1280, 1024}, {0, 644}},
        // Filling the screen: at the right edge, below the tool bar.
        {"full screen", {0, 0, 1280, 1024}, {0, 0, 1280, 1024}, {769, 71}},
        {"second screen", {1920, 100, 800, 600}, {1920, 0, 1280, 1024}, {2689, 171}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Fall);
        // The last row taken by menu and tool bar. With the window at the top of the screen it is
        // 70, so a panel below the bars starts at 71; on the second screen 100 + 70 + 1 = 171, and
        // x is 1920 + 1280 - 511 = 2689.
        const int leisten = f.Haupt.top() + 70;
        const QPoint p = FrontplattenVorgabePlatz(f.Haupt, leisten, panel, f.Bildschirm);
        EXPECT_EQ(p, f.Platz);
        const QRect r(p, panel);
        EXPECT_TRUE(f.Bildschirm.contains(r));
        // The height needs the extra 1 because the row leisten itself belongs to the bars. A panel
        // starting on the very next row touches them but does not overlap.
        EXPECT_FALSE(r.intersects(QRect(f.Haupt.left(), f.Haupt.top(), f.Haupt.width(), leisten - f.Haupt.top() + 1)));
    }
}

TEST_F(Form1Test, WithoutAProjectThePanelOpensClearOfTheMenuAndToolBar)
{
    TestForm1& f = zeige();
    ASSERT_TRUE(frontplatte->isVisible());
    // A QRect made from two points includes both corners, hence the - 1 in each direction. The
    // area reaches over the full window width, also where the tool bar is shorter.
    const QRect leisten(f.mapToGlobal(QPoint(0, 0)), f.ToolBar1->mapToGlobal(QPoint(f.width() - 1, f.ToolBar1->height() - 1)));
    // The frame is checked, not just the client area, because the panel's title bar could cover
    // the menu as well.
    EXPECT_FALSE(frontplatte->frameGeometry().intersects(leisten))
        << frontplatte->frameGeometry().x() << "," << frontplatte->frameGeometry().y();
}

TEST_F(Form1Test, CancelInTheSaveQuestionKeepsTheProject)
{
    TestForm1& f = zeige();
    f1Neu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    f.Antwort = QMessageBox::Cancel;
    // Cancel stops the command before anything is cleared; the same answer keeps the window open
    // at close().
    f.NewProject();
    EXPECT_EQ(f1Objekte(*f.HauptSchaltung).size(), 1u);
    EXPECT_FALSE(f.close());
    EXPECT_EQ(f1Objekte(*f.HauptSchaltung).size(), 1u);
    // Yes saves first (here: save as, with a name from the dialog).
    f.Antwort = QMessageBox::Yes;
    f.Dateien.push_back(ordner.datei(QStringLiteral("Ja.prj")));
    // The project has no name yet, so Yes leads to the dialog, and only after the file is written
    // is the sheet emptied.
    f.NewProject();
    EXPECT_TRUE(QFile::exists(ordner.datei(QStringLiteral("Ja.prj"))));
    EXPECT_TRUE(f.HauptSchaltung->BauteilListe.empty());
}

TEST_F(Form1Test, SavingAMacroMakesItTheCurrentFileButNotAHistoryEntry)
{
    TestForm1& f = zeige();
    f1Neu<TBTPin>(*f.HauptSchaltung, QPoint(200, 200));
    f1Neu<TBTPin>(*f.HauptSchaltung, QPoint(200, 400));
    f1Neu<TBTAnd>(*f.HauptSchaltung, QPoint(600, 300));
    // Dialogs return the path as it is, so the folder must exist before the macro is saved into
    // it.
    ASSERT_TRUE(QDir(ordner.dir.path()).mkpath(QStringLiteral("makros")));
    const QString datei = ordner.datei(QStringLiteral("makros/Verknuepfung.mak"));
    f.Dateien.push_back(datei);
    f.MakroSpeichern1Click();
    EXPECT_EQ(f.Dialoge, std::vector<TDateiDialogArt>{TDateiDialogArt::MakroSpeichern});
    EXPECT_TRUE(f.Boxen.empty());
    EXPECT_EQ(f1Lies(datei).left(5), QByteArray::fromHex("0200002F00"));
    EXPECT_EQ(f.AktDatei(), datei);
    EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral("verknuepfung.mak]")));
    EXPECT_TRUE(f.HistoryList.D[0].isEmpty());
    // The folder of the saved macro is remembered, with a slash at its end.
    EXPECT_EQ(f.MakroPfad, ordner.pfad() + QStringLiteral("makros/"));
    // The save command now writes to the macro file.
    f.Speichern1Click();
    // No second dialog: the macro file is the current file, although it is missing from the
    // history.
    EXPECT_EQ(f.Dialoge.size(), 1u);
}

TEST_F(Form1Test, SaveAsMacroWithoutMacroPinsShowsTheBoxAndWritesNothing)
{
    TestForm1& f = zeige();
    f1Neu<TBTAnd>(*f.HauptSchaltung, QPoint(600, 300));
    f.Dateien.push_back(ordner.datei(QStringLiteral("Nie.mak")));
    f.MakroSpeichern1Click();
    // The pins are checked before a name is asked for, so the queued Nie.mak is never taken.
    EXPECT_TRUE(f.Dialoge.empty());
    ASSERT_EQ(f.Boxen.size(), 1u);
    EXPECT_EQ(f.Boxen[0].Titel, QStringLiteral("Als Makro speichern ( Hauptschaltung )"));
    // A notice that explains, not a failure: the information icon.
    EXPECT_EQ(f.Boxen[0].Art, TMeldungsArt::Hinweis);
    EXPECT_TRUE(f.Boxen[0].Text.startsWith(QStringLiteral("Diese Schaltung hat keine Pins für Makros definiert.")));
    EXPECT_FALSE(QFile::exists(ordner.datei(QStringLiteral("Nie.mak"))));
    EXPECT_TRUE(f.AktDatei().isEmpty());

    // English, and with pins but a second panel page: the other box.
    SprachIndex = 1;
    f.Boxen.clear();
    f.MakroSpeichern1Click();
    EXPECT_TRUE(f.Boxen[0].Text.startsWith(QStringLiteral("Missing macro pins!")));
    // One pin gets past the first check; only then can the second panel page bring up its own box.
    f1Neu<TBTPin>(*f.HauptSchaltung, QPoint(200, 200));
    frontplatte->AddTab(QStringLiteral("Zwei"));
    f.Boxen.clear();
    f.MakroSpeichern1Click();
    ASSERT_EQ(f.Boxen.size(), 1u);
    EXPECT_TRUE(f.Boxen[0].Text.startsWith(QStringLiteral("This circuit contains more than one front panel.")));
    EXPECT_TRUE(f.Dialoge.empty());
}

TEST_F(Form1Test, ALongMacroFileNameImportsAsAMacroNamedByItsFirstTenCharacters)
{
    TestForm1& f = zeige();
    auto* e = f1Neu<TBTPin>(*f.HauptSchaltung, QPoint(200, 200));
    f1Neu<TBTPin>(*f.HauptSchaltung, QPoint(200, 400));
    f1Neu<TBTPin>(*f.HauptSchaltung, QPoint(800, 300));
    e->Bezeichnung = QStringLiteral("EIN");
    const QString datei = ordner.datei(QStringLiteral("Lauflichtsteuerung.mak"));
    ASSERT_TRUE(f.SaveProjectFile(datei));
    f.ProjektLeeren();

    ASSERT_TRUE(f.ImportMacro(datei, false, f.HauptSchaltung)) << (f.Boxen.empty() ? "" : f.Boxen[0].Text.toStdString());
    ASSERT_EQ(f1Objekte(*f.HauptSchaltung).size(), 1u);
    auto* m = dynamic_cast<TMakro*>(f1Objekte(*f.HauptSchaltung)[0]);
    ASSERT_NE(m, nullptr);
    // "Lauflichtsteuerung" has 18 letters, and the first ten give "Lauflichts". Filename still
    // holds the full path.
    EXPECT_EQ(QString(m->Name), QStringLiteral("Lauflichts"));
    EXPECT_EQ(m->Filename, datei);
    EXPECT_TRUE(m->istMarkiert());
    // Three pin components make four pins, two in and two out; the fourth has no name.
    EXPECT_EQ(m->PinAnzahl(), 4);
    EXPECT_EQ(m->E_Pin.size(), 2u);
    EXPECT_EQ(m->A_Pin.size(), 2u);
    // The inner circuit and the macro point at each other, and both directions are checked.
    TPlatine* innen = f.HauptSchaltung->InnereSchaltung(m);
    ASSERT_NE(innen, nullptr);
    EXPECT_EQ(f1Objekte(*innen).size(), 3u);
    EXPECT_EQ(innen->BenutztVonMakro, m);
    ASSERT_NE(m->Designer, nullptr);
    EXPECT_EQ(m->ParentDesigner, frontplatte->MainModul);

    // Deleting the macro takes its circuit and surface along.
    QPointer<TDesign> flaeche = AlsDesign(m->Designer);
    f.ProjektLeeren();
    EXPECT_TRUE(f.HauptSchaltung->BauteilListe.empty());
    EXPECT_TRUE(flaeche.isNull());
}

TEST_F(Form1Test, TheCommandLineLoadsTheProjectAndRunAsksForTheRun)
{
    // A project in a folder with a blank in its name.
    ASSERT_TRUE(QDir(ordner.dir.path()).mkpath(QStringLiteral("mit blank")));
    const QString datei = ordner.datei(QStringLiteral("mit blank/Anlage.prj"));
    {
        TestForm1& f = starte();
        f1Neu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
        ASSERT_TRUE(f.SaveProjectFile(datei));
        // Empties the sheet after saving, so a component found after the next start must come from
        // the file.
        f.HauptSchaltung->AllesMarkieren(true);
        f.HauptSchaltung->OnDelete();
        // Ends the first window inside the block, where f also goes out of scope. GoogleTest calls
        // TearDown once more at the end of the test, so it has to bear repeated calls.
        TearDown();
    }
    // The switch must work in either case, and without it the project loads but no run starts.
    for (const QString& schalter : {QStringLiteral("/run"), QStringLiteral("/RUN"), QString()}) {
        // Splits the path at the blank, as a shell does without quotes: one argument ends in
        // "/mit", the next is "blank/Anlage.prj". The program has to join them again.
        QStringList argumente = datei.split(u' ');
        if (!schalter.isEmpty())
            argumente << schalter;
        TestForm1& f = starte({false, argumente, false});
        int starts = 0;
        // Takes the place of the real start of a run, so the test counts requests and nothing is
        // simulated.
        f.StartErsatz = [&] { ++starts; };
        f.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.AktDatei(), datei);
        EXPECT_EQ(f1Objekte(*f.HauptSchaltung).size(), 1u);
        EXPECT_EQ(f.AutoRun, !schalter.isEmpty());
        EXPECT_EQ(starts, schalter.isEmpty() ? 0 : 1);
        TearDown();
    }
}

TEST_F(Form1Test, ACompiledProgramWithoutCompModClosesAtOnce)
{
    // No comp.mod was put into the folder, so the compiled program has nothing to run.
    TestForm1& f = starte({true, {}, true});
    int starts = 0;
    f.StartErsatz = [&] { ++starts; };
    bool geschlossen = false;
    f.OnGeschlossen = [&] { geschlossen = true; };
    f.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.SofortGeschlossen());
    EXPECT_TRUE(geschlossen);
    EXPECT_FALSE(f.isVisible());
    // Closing must come instead of the run, not after it, and without a question.
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(f.Fragen, 0);
}

TEST_F(Form1Test, ACompiledProgramLoadsCompModAndStartsTheRun)
{
    // The compiler writes comp.mod with the compiled prefix.
    {
        TestForm1& f = starte();
        f1Neu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
        // The flag changes what SaveProjectFile writes, so it is raised for this one file and
        // lowered at once.
        f.Compiling = true;
        ASSERT_TRUE(f.SaveProjectFile(ordner.datei(QStringLiteral("comp.mod"))));
        f.Compiling = false;
        EXPECT_TRUE(f.HistoryList.D[0].isEmpty()); // comp.mod never enters the history
        f.HauptSchaltung->AllesMarkieren(true);
        f.HauptSchaltung->OnDelete();
        TearDown();
    }
    // Taken before the compiled start and compared after closing. Should the file not exist, both
    // reads give an empty array, so the check then says that none was created.
    const QByteArray vorher = f1Lies(ordner.datei(QStringLiteral("Settings/VORTES.INI")));
    // A title picture is there to be shown, so the missing splash is due to the compiled start.
    f1TitelBild(ordner.pfad());
    TestForm1& f = starte({true, {}, true});
    EXPECT_TRUE(CompiledFlag);
    EXPECT_EQ(f1Splashs(), 0);
    int starts = 0;
    f.StartErsatz = [&] { ++starts; };
    f.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.SofortGeschlossen());
    EXPECT_EQ(f1Objekte(*f.HauptSchaltung).size(), 1u);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(f.Compilieren->isVisible()); // no compiler in a compiled program
    // The main window is hidden only after a further round of events, once the run has been asked
    // for.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.isHidden()); // only the front panel is seen
    EXPECT_TRUE(f.HistoryList.D[0].isEmpty());

    // Closing asks nothing and writes the hardware settings, not the editor's settings.
    EXPECT_TRUE(f.close());
    EXPECT_EQ(f.Fragen, 0);
    EXPECT_EQ(f1Lies(ordner.datei(QStringLiteral("Settings/VORTES.INI"))), vorher);
}

TEST_F(Form1Test, TheCaFileSettingReachesTheMail)
{
    QDir().mkpath(ordner.datei(QStringLiteral("Settings")));
    ASSERT_TRUE(f1Schreib(ordner.datei(QStringLiteral("Settings/VORTES.INI")),
                          "[Internet]\r\nCAFile=/etc/tessel/firma-ca.pem\r\n"));
    zeige();
    EXPECT_EQ(MailCaDatei(), QStringLiteral("/etc/tessel/firma-ca.pem"));
    // The window goes first; after it the mail setting, which is kept outside the window, is
    // emptied for the tests that follow.
    TearDown();
    SetMailCaDatei(QString());
}

TEST_F(Form1Test, ClosingClearsTheProjectAndWritesTheSettings)
{
    TestForm1& f = zeige();
    f.HauptSchaltung->WillsteRaster = true;
    const QString datei = ordner.datei(QStringLiteral("Letzte.prj"));
    ASSERT_TRUE(f.SaveProjectFile(datei));
    // Added after saving, so closing has something to ask about; the fixture's No lets it go on
    // without storing the gate.
    f1Neu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    bool geschlossen = false;
    f.OnGeschlossen = [&] { geschlossen = true; };
    EXPECT_TRUE(f.close());
    EXPECT_EQ(f.Fragen, 1);
    EXPECT_TRUE(geschlossen);
    // The window object still exists here, but its circuit is already gone; code that runs after
    // closing must expect a null pointer.
    EXPECT_EQ(f.HauptSchaltung, nullptr);
    const platform::IniFile ini(ordner.datei(QStringLiteral("Settings/VORTES.INI")));
    // The settings count from 1: D1 holds the entry at index 0 of the list.
    EXPECT_EQ(ini.readString(QStringLiteral("History"), QStringLiteral("D1"), {}), datei);
    EXPECT_EQ(ini.readInteger(QStringLiteral("OPTIONS"), QStringLiteral("FPGrid"), 0), 16);
    EXPECT_TRUE(ini.readBool(QStringLiteral("OPTIONS"), QStringLiteral("COMPONENTHINT"), false));
    EXPECT_TRUE(ini.readBool(QStringLiteral("HAUPTFENSTER"), QStringLiteral("MAX"), false));
    EXPECT_EQ(ini.readString(QStringLiteral("DIRECTORIES"), QStringLiteral("PROJECTS"), {}), ordner.pfad());
    // The sheet's grid is written from the cleared main circuit.
    EXPECT_TRUE(ini.readBool(QStringLiteral("OPTIONS"), QStringLiteral("RASTER"), false));

    // The next start finds the history and the options.
    TearDown();
    // A new window on the same folder, so the history can be read back from the settings just
    // written.
    TestForm1& g = starte();
    EXPECT_EQ(g.HistoryList.D[0], datei);
    EXPECT_EQ(g.History[0]->text(), QStringLiteral("&1 ") + datei.toLower());
}

TEST_F(Form1Test, ClosingDuringARunStopsItAndClosesASecondLater)
{
    TestForm1& f = zeige();
    int stops = 0;
    // Takes the place of the real stop and clears the flag itself, so that the later close finds
    // no run.
    f.StopErsatz = [&] {
        ++stops;
        SimLaeuft = false;
    };
    // Only pretends that a run is going on; nothing is simulated.
    SimLaeuft = true;
    EXPECT_FALSE(f.close());
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(f.CloseTimer->isActive());
    // The first close is refused and just starts the timer, so the circuit must live until that
    // timer fires.
    EXPECT_NE(f.HauptSchaltung, nullptr);
    // Calls the timer's handler directly to spare the test the wait; it stops the timer and closes
    // for good.
    f.CloseTimerTimer();
    EXPECT_FALSE(f.CloseTimer->isActive());
    EXPECT_EQ(f.HauptSchaltung, nullptr);
}

TEST_F(Form1Test, TheWebLinkTimerConnectsByPublishMode)
{
    TestForm1& f = zeige();
    // The panel window answers "not connected" until the web link exists; connecting is its job.
    frontplatte->SetWebPublishMode(0);
    f.Timer10SecTimer();
    // The timer must keep running after a tick that had nothing to connect, or a later change of
    // mode would go unnoticed.
    EXPECT_TRUE(f.Timer10Sec->isActive());
}

TEST_F(Form1Test, StartupScreenshot)
{
    // Writes pictures only where the variable names a folder; without it the test counts as
    // skipped, not as passed.
    const QByteArray ziel = qgetenv("TESSEL_SCREENSHOT_DIR");
    if (ziel.isEmpty())
        GTEST_SKIP() << "TESSEL_SCREENSHOT_DIR not set";
    TestForm1& f = zeige();
    f1Neu<TBTAnd>(*f.HauptSchaltung, QPoint(2000, 2000));
    f1Neu<TBTOr>(*f.HauptSchaltung, QPoint(2000, 2600));
    // The window starts maximized, so it is brought back to normal before a fixed size can take
    // effect.
    f.showNormal();
    f.resize(1000, 700);
    frontplatte->resize(500, 380);
    // Lets the new sizes reach the layout before zooming to the objects, and the events after it
    // let the zoomed view settle before it is grabbed.
    QCoreApplication::processEvents();
    f.Ansicht->ZoomObjects(false);
    QCoreApplication::processEvents();
    const QString ordnerName = QString::fromLocal8Bit(ziel);
    EXPECT_TRUE(f.grab().save(ordnerName + QStringLiteral("/tessel40_start.png")));
    EXPECT_TRUE(frontplatte->grab().save(ordnerName + QStringLiteral("/tessel40_frontplatte.png")));
}

// The tables the program fills at its start hold every class the registry lists, components and
// drivers: the check tessel40 makes at its start finds nothing missing.
TEST_F(Form1Test, TheProgramRegistersEveryClassTheRegistryLists)
{
    // The tables are filled during the start, so the question makes sense only after it. Comparing
    // against an empty list prints the names of missing classes when it fails.
    starte();
    EXPECT_EQ(FehlendeKlassen(), QStringList());
}
