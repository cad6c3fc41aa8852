/*
 * Cross-checks the class registers against the data that must keep step with them: palette pages,
 * the device table, saved records and the shipped help folders. Tests that walk the registers call
 * RegisterAlleKlassen() first and then compare names or bytes, so a new driver is covered as soon
 * as it is registered and on a palette page. The driver tests build each component and compare its
 * state after a round trip through a stream or after a run. The help tests check the pages on
 * disk, then press F1 in the main window and in driver dialogs. Global settings such as
 * SprachIndex and SimSchnell are shared state that the tests switch while they work.
 */
#include "app/klassenanmeldung.h"
#include "app_testsupport.h"
#include "core/biboseiten.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "drivers/serial/serialinterface.h"
#include "hardware/hardwaredienste.h"
#include "hardware/iointerface.h"
#include "help/hilfefenster.h"
#include "hwlist/geraetequelle.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/support/serialkit.h"

#include <QAction>
#include <QDirIterator>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <exception>

namespace {

// Driver classes a user can place: those on a palette page. The rest are the family bases.
QSet<QString> palettenTreiber()
{
    // The classes must be registered before this is called, because a palette name the driver
    // register does not know is dropped without a message. Storing the register's own spelling
    // merges repeated entries and lets the set be compared with names from other sources that went
    // through RegisteredName() too.
    QSet<QString> s;
    for (const TBiboSeite& p : BiboSeiten())
        for (const QString& k : p.Klassen)
            if (TreiberKlassen().Contains(k) && !BauteilKlassen().Contains(k))
                s.insert(TreiberKlassen().RegisteredName(k));
    return s;
}

TEST(GeraeteQuelle, EveryPlaceableDriverHasADeviceRowAndEveryRowNamesARegisteredDriver)
{
    RegisterAlleKlassen();
    std::vector<TGeraeteQuelle> quelle;
    QString fehler;
    ASSERT_TRUE(leseGeraeteQuelle(TESSEL_GERAETE_QUELLE, quelle, fehler)) << fehler.toStdString();
    QSet<QString> genannt;
    for (const TGeraeteQuelle& q : quelle)
        for (const QString& k : q.klassen) {
            // A name found in both registers counts as a component, not a driver, the same rule
            // palettenTreiber() uses. A family base passes here and is caught by the last loop of
            // the test.
            EXPECT_TRUE(TreiberKlassen().Contains(k) && !BauteilKlassen().Contains(k))
                << "line " << q.zeile << ": " << k.toStdString() << " is no registered driver class";
            genannt.insert(TreiberKlassen().RegisteredName(k));
        }
    const QSet<QString> treiber = palettenTreiber();
    // Guards against an empty pass: with no palette drivers found, the loop below would check
    // nothing and succeed.
    ASSERT_GT(treiber.size(), 100);
    for (const QString& k : treiber)
        EXPECT_TRUE(genannt.contains(k)) << k.toStdString() << " has no row in the device table";
    // Every named class is one a user can place.
    for (const QString& k : genannt)
        EXPECT_TRUE(treiber.contains(k)) << k.toStdString() << " is a base, not a device";
}

// A component placed fresh has the pins it has after its project was saved and loaded again,
// with the same names: wires drawn to the fresh one stay on their pins, under their labels.
TEST(TreiberPins, EveryPlaceableDriverHasTheSamePinsFreshAndLoaded)
{
    RegisterAlleKlassen();
    for (const QString& k : palettenTreiber()) {
        TBTHardware frisch(k);
        // ASSERT rather than EXPECT, as the steps below make no sense for a component without a
        // driver; the first such class ends the whole test.
        ASSERT_TRUE(frisch.Hardware) << k.toStdString();
        // Labelled as placing it labels it.
        frisch.ErsetzeEingangsnamen();
        frisch.ErsetzeAusgangsnamen();
        // The record is taken after both renaming calls, so the loaded copy has to bring back the
        // labels as well as the pins.
        const QByteArray daten = StreamBytes([&](TWriter& w) { frisch.WriteToStream(w); });
        TBTHardware geladen;
        ReadBytes(daten, [&](TReader& r) { geladen.ReadFromStream(r, 47); });
        ASSERT_TRUE(geladen.Hardware) << k.toStdString();
        EXPECT_EQ(frisch.E_Pin.size(), geladen.E_Pin.size()) << k.toStdString() << ": inputs";
        EXPECT_EQ(frisch.A_Pin.size(), geladen.A_Pin.size()) << k.toStdString() << ": outputs";
        // Lists the labels in pin order, so two pins that swapped places fail the comparison even
        // when the counts and the set of names agree.
        auto namen = [](const std::vector<TBauteilPin*>& pins) {
            QStringList n;
            for (const TBauteilPin* p : pins)
                n << p->Text.str();
            return n;
        };
        EXPECT_EQ(namen(frisch.E_Pin), namen(geladen.E_Pin)) << k.toStdString() << ": input names";
        EXPECT_EQ(namen(frisch.A_Pin), namen(geladen.A_Pin)) << k.toStdString() << ": output names";
    }
}

// A run alone changes no project: each placeable driver's component, made as the program makes
// it and on COM 5 where it speaks on a serial line, has the same record after a run's start, a
// pass and its stop as before, its pins' levels left out as the main window's comparison leaves
// them out. No device answers here; what a start writes into the record (ranges, modes, the
// port's number) shows all the same.
TEST(TreiberLauf, ARunLeavesEveryDriversRecordAsItWas)
{
    RegisterAlleKlassen();
    serialkit::ComPortSandbox box;
    // SimSchnell is global and outlives the test, so its value is kept here and put back after the
    // loop.
    const bool schnell = SimSchnell;
    SimSchnell = true;
    // Swallows warnings raised while no device answers; the handler is cleared again at the end.
    HardwareDienste().Warnung = [](const QString&, const QString&) {};
    for (const QString& k : palettenTreiber()) {
        std::unique_ptr<TBauteil> b = ErzeugeBauteil(k);
        auto* hw = dynamic_cast<TBTHardware*>(b.get());
        // The port number is set before the first snapshot. It therefore belongs to the state
        // before the run, and only a change made by the run itself shows up as a difference.
        ASSERT_TRUE(hw && hw->Hardware) << k.toStdString();
        // The Modrix names its line in its own settings (USB or network), which its run applies.
        if (auto* seriell = dynamic_cast<TSerialInterface*>(hw->Hardware.get()); seriell && k != QLatin1String("TQUIRBA_Modrix"))
            seriell->setComIndex(5);
        // Clears the levels in the live component, not in a copy, and then serialises it. The
        // first call therefore also gives the run pins with status 0 and no history. Both the
        // driver's own pins and those of every port in PortListe have to be cleared, or a level
        // changed by the pass would look like a changed record.
        auto stand = [&] {
            const auto ohnePegel = [](TIOPort& port) {
                for (const auto& pin : port.PinListe) {
                    pin->fStatus = 0;
                    pin->StatusHistory.clear();
                }
            };
            ohnePegel(*hw->Hardware);
            for (const auto& port : hw->Hardware->PortListe)
                ohnePegel(*port);
            return StreamBytes([&](TWriter& w) { hw->WriteToStream(w); });
        };
        const QByteArray vorher = stand();
        try {
            hw->Reset(); // the run's start
            hw->Simuliere();
        } catch (const std::exception&) {
            // A start that fails stops the run all the same; the record must stay as well.
        }
        // Stands outside the try block so that a run whose start threw is stopped too before the
        // second snapshot.
        hw->SimulationStop();
        const QByteArray nachher = stand();
        // Finds the first differing byte for the message. Records 01 02 03 and 01 05 03 give 1; if
        // one record is merely the beginning of the other, the count stops at the shorter length.
        qsizetype ab = 0;
        while (ab < vorher.size() && ab < nachher.size() && vorher[ab] == nachher[ab])
            ++ab;
        // Compares the whole arrays, so a record that only grew or shrank fails as well. The
        // message shows up to 24 bytes from the first difference.
        EXPECT_TRUE(nachher == vorher) << k.toStdString() << ": the record differs from byte " << ab << " on: "
                                       << vorher.mid(ab, 24).toHex(' ').toStdString() << " before, "
                                       << nachher.mid(ab, 24).toHex(' ').toStdString() << " after";
    }
    HardwareDienste().Warnung = nullptr;
    SimSchnell = schnell;
}

TEST(HilfeSeiten, EveryRegisteredClassHasATopicAtItsContextInBothLanguages)
{
    RegisterAlleKlassen();
    for (const char* sprache : {"de", "en"}) {
        const QString ordner = QDir(TESSEL_HILFE_ORDNER).filePath(QString::fromLatin1(sprache));
        // Starts with the component names and adds only the drivers not among them, so a name held
        // by both registers is checked once.
        QStringList klassen = BauteilKlassen().Names();
        for (const QString& k : TreiberKlassen().Names())
            if (!BauteilKlassen().Contains(k))
                klassen.append(k);
        for (const QString& k : klassen) {
            if (k == QLatin1String("TSegment")) // wires: not a component a user picks
                continue;
            EXPECT_TRUE(QFileInfo(QDir(ordner).filePath(k + QStringLiteral(".html"))).isFile())
                << sprache << ": no topic for " << k.toStdString();
        }
        // A marked component finds its topic through its context.
        std::unique_ptr<TBauteil> zaehler(BauteilKlassen().Create(QStringLiteral("TBTCNT4")));
        EXPECT_EQ(HilfeSeite(ordner, zaehler->HelpContext, QStringLiteral("TBTCNT4")), QStringLiteral("TBTCNT4.html"));
        // A driver's component is a TBTHardware around the driver, so its topic has to come from
        // the class HilfeKlasse() reports, here TK8055, and not from the class of the surrounding
        // component.
        auto k8055 = ErzeugeBauteil(QStringLiteral("TK8055"));
        EXPECT_EQ(HilfeSeite(ordner, k8055->HelpContext, HilfeKlasse(*k8055)), QStringLiteral("TK8055.html"));
    }
}

TEST(HilfeSeiten, EveryLinkResolvesAndTheFrenchFallBackIsSaid)
{
    static const QRegularExpression verweis(QStringLiteral("href=\"([^\"]*)\""));
    static const QRegularExpression anker(QStringLiteral("name=\"([^\"]*)\""));
    int seiten = 0;
    for (const char* sprache : {"de", "en"}) {
        const QDir ordner(QDir(TESSEL_HILFE_ORDNER).filePath(QString::fromLatin1(sprache)));
        // Without the Subdirectories flag only pages directly in the language folder are visited.
        QDirIterator it(ordner.path(), {QStringLiteral("*.html")}, QDir::Files);
        while (it.hasNext()) {
            const QString datei = it.next();
            QFile f(datei);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            ++seiten;
            for (auto m = verweis.globalMatch(text); m.hasNext();) {
                const QString ziel = m.next().captured(1);
                // Splits at the first '#': "TBTCNT4.html#pins" gives the path "TBTCNT4.html" and
                // the mark "pins". A bare "#pins" leaves the path empty, which resolves to the
                // folder and fails the file check, so even a link within a page must name its
                // page.
                const QString pfad = ziel.section(QLatin1Char('#'), 0, 0);
                const QString marke = ziel.section(QLatin1Char('#'), 1);
                // A colon would mean a scheme such as http: or mailto:, so this keeps the pages to
                // plain file links.
                ASSERT_FALSE(ziel.contains(QLatin1Char(':'))) << datei.toStdString() << ": " << ziel.toStdString();
                const QString zielDatei = ordner.filePath(pfad);
                EXPECT_TRUE(QFileInfo(zielDatei).isFile()) << datei.toStdString() << ": " << ziel.toStdString();
                if (!marke.isEmpty()) {
                    QFile z(zielDatei);
                    ASSERT_TRUE(z.open(QIODevice::ReadOnly));
                    // Looks for the anchor as the exact text name="…" in the target's UTF-8 bytes;
                    // an anchor written as id="…" would not count.
                    EXPECT_TRUE(z.readAll().contains(("name=\"" + marke + "\"").toUtf8())) << ziel.toStdString();
                }
            }
        }
    }
    // Counts both languages together. A missing or empty folder yields no files and no failures in
    // the loop, so this line is what notices it.
    EXPECT_GT(seiten, 900);
    QFile en(QDir(TESSEL_HILFE_ORDNER).filePath(QStringLiteral("en/index_fr.html")));
    ASSERT_TRUE(en.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(en.readAll()).contains(QStringLiteral("lang=\"fr\"")));
}

// Every palette page the menu offers shows components, and the help's contents tell pages with
// the same name apart.
TEST(BiboSeitenTest, EveryPageHasComponentsAndTheContentsNameEachPageOnce)
{
    RegisterAlleKlassen();
    const struct {
        const char* datei;
        std::vector<const char*> klassen;
    } seiten[] = {
        {"Vergleicher.bib", {"TBTAnalogVgl", "TBTRangeCheck", "TBTTrigger"}},
        {"Verstaerker.bib", {"TBTVerstaerker", "TBTGain", "TBTOffset"}},
        {"AMUX.bib", {"TBTAnalogMux", "TBTAnalogDemux", "TBTRelais"}},
    };
    for (const auto& seite : seiten) {
        const QStringList klassen = BiboSeitenKlassen(QString::fromLatin1(seite.datei));
        for (const char* k : seite.klassen)
            EXPECT_TRUE(klassen.contains(QString::fromLatin1(k))) << seite.datei << ": " << k;
    }
    for (const char* sprache : {"de", "en"}) {
        QFile f(QDir(TESSEL_HILFE_ORDNER).filePath(QString::fromLatin1(sprache) + QStringLiteral("/index.html")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Captures the text of contents entries whose link starts with "seite_". Titles containing
        // further markup do not match and would go unnoticed, which the minimum count below partly
        // guards against.
        static const QRegularExpression eintrag(QStringLiteral("<li><a href=\"seite_[^\"]*\">([^<]*)</a></li>"));
        QStringList titel;
        for (auto m = eintrag.globalMatch(text); m.hasNext();)
            titel << m.next().captured(1);
        ASSERT_GT(titel.size(), 40) << sprache;
        QStringList doppelt;
        // Collects each repeated title once for the message: A, B, A, A gives just A.
        for (const QString& t : titel)
            if (titel.count(t) > 1 && !doppelt.contains(t))
                doppelt << t;
        EXPECT_TRUE(doppelt.isEmpty()) << sprache << ": " << doppelt.join(QStringLiteral(", ")).toStdString();
    }
    // The second argument is the language, 0 for German and 1 for English. The first two titles
    // carry their group in brackets, while the counter page keeps its bare name.
    EXPECT_EQ(BiboSeitenTitelEindeutig(QStringLiteral("AMUX.bib"), 0), QStringLiteral("Multiplexer (Analoges)"));
    EXPECT_EQ(BiboSeitenTitelEindeutig(QStringLiteral("analog.bib"), 1), QStringLiteral("Miscellaneous (Analogue components)"));
    EXPECT_EQ(BiboSeitenTitelEindeutig(QStringLiteral("zaehler.bib"), 1), QStringLiteral("Counter"));
}

class HilfeF1Test : public AppTest {};

TEST_F(HilfeF1Test, F1AndHelpForOnAMarkedCounterOpenItsTopicInEachLanguage)
{
    // The shipped pages, in the program folder of the test.
    ASSERT_TRUE(QFile::link(TESSEL_HILFE_ORDNER, ordner.datei(QStringLiteral("help"))));
    TestForm1& f = zeige();
    // Qt fires window shortcuts only in the active window, so the form is made active before F1 is
    // sent.
    f.activateWindow();
    QApplication::setActiveWindow(&f);
    auto* zaehler = BauteilKlassen().Create(QStringLiteral("TBTCNT4"));
    f.HauptSchaltung->BauteilAufnehmen(zaehler);
    f.HauptSchaltung->BtMarkieren(zaehler, true);
    // Language 2 is expected to open the English pages.
    const struct {
        uint8_t sprache;
        const char* ordner;
    } faelle[] = {{0, "help/de"}, {1, "help/en"}, {2, "help/en"}};
    THilfeFenster& hilfe = THilfeFenster::Instanz();
    for (const auto& fall : faelle) {
        // The language changes while the same main window stays open, so the folder must be chosen
        // at each request and not once at start.
        SprachIndex = fall.sprache;
        const QString erwartet = ordner.datei(QString::fromLatin1(fall.ordner) + QStringLiteral("/TBTCNT4.html"));
        // Closed before the key press, so that the visibility check proves this F1 opened the
        // window and not an earlier one.
        hilfe.close();
        QTest::keyClick(&f, Qt::Key_F1);
        EXPECT_TRUE(hilfe.isVisible()) << int(fall.sprache);
        EXPECT_EQ(hilfe.AktuelleSeite(), erwartet) << int(fall.sprache);
        // Checks the loaded text as well as the page name; the pin label /RCO is the same in every
        // language.
        EXPECT_TRUE(hilfe.Browser()->toPlainText().contains(QStringLiteral("/RCO"))) << int(fall.sprache);

        // The popup's "Help for …" goes the same way.
        hilfe.close();
        f.PlatinePopupRequest(f.HauptSchaltung);
        f.BauteilMenu->findChild<QAction*>(QStringLiteral("Hilfe2"))->trigger();
        // An open popup would take the keyboard ahead of the main window and disturb the F1 of the
        // next pass.
        f.BauteilMenu->hide();
        EXPECT_EQ(hilfe.AktuelleSeite(), erwartet) << int(fall.sprache);
    }
    hilfe.close();
    // Without a component marked the contents page opens.
    f.HauptSchaltung->BtMarkieren(zaehler, false);
    SprachIndex = 1;
    QTest::keyClick(&f, Qt::Key_F1);
    EXPECT_EQ(hilfe.AktuelleSeite(), ordner.datei(QStringLiteral("help/en/index.html")));
    hilfe.close();
}

// F1 in a driver's dialog opens that driver's topic, also where many drivers share a context.
TEST_F(HilfeF1Test, F1InADriversDialogOpensItsTopic)
{
    ASSERT_TRUE(QFile::link(TESSEL_HILFE_ORDNER, ordner.datei(QStringLiteral("help"))));
    zeige();
    THilfeFenster& hilfe = THilfeFenster::Instanz();
    const struct {
        uint8_t sprache;
        const char* ordner;
    } sprachen[] = {{0, "help/de"}, {1, "help/en"}, {2, "help/en"}};
    for (const char* klasse : {"TK8056", "TK8055", "TOak_Feuchte"}) {
        auto b = ErzeugeBauteil(QString::fromLatin1(klasse));
        auto* hw = dynamic_cast<TBTHardware*>(b.get());
        ASSERT_TRUE(hw && hw->Hardware) << klasse;
        for (const auto& s : sprachen) {
            // Set before the dialog is created, so each language gets a new dialog built under it.
            SprachIndex = s.sprache;
            std::unique_ptr<TKonfigDialog> dlg = hw->Hardware->CreateKonfigDlg();
            ASSERT_NE(dynamic_cast<QWidget*>(dlg.get()), nullptr) << klasse;
            // The dialog is created straight from the driver here, so the test hands it the
            // driver's help context itself before pressing F1.
            dlg->SetHelpContext(hw->Hardware->GetHelpContext());
            hilfe.close();
            // TKonfigDialog is reached as a QWidget through a cross cast, checked for null above.
            // The key goes to the dialog, not to the main window.
            QTest::keyClick(dynamic_cast<QWidget*>(dlg.get()), Qt::Key_F1);
            EXPECT_TRUE(hilfe.isVisible()) << klasse;
            EXPECT_EQ(hilfe.AktuelleSeite(),
                      ordner.datei(QString::fromLatin1(s.ordner) + QLatin1Char('/') + QString::fromLatin1(klasse) +
                                   QStringLiteral(".html")))
                << klasse << " " << int(s.sprache);
        }
    }
    hilfe.close();
    // SprachIndex is global, so the last case's language must not carry over into later tests.
    SprachIndex = 0;
}

} // namespace
