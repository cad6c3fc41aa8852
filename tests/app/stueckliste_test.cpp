// The bill of materials: counting by kind in palette order, macros by name, and its window.

#include "app/biboseitelader.h"
#include "app/form1druck.h"
#include "app/slist.h"
#include "app/stueckliste.h"
#include "app_testsupport.h"
#include "base/typedstream.h"
#include "components/logic/logikregister.h"
#include "core/bauteil.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/projektdatei.h"
#include "core/ui/bibo.h"

#include "tests/fuzz/korpus_testhelper.h"
#include <QBuffer>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A macro over a circuit that belongs to someone else. Several of them may share one inner
// circuit, as the tests with two equal macros need.
class StkTestMakro : public TMakro {
public:
    StkTestMakro(TPlatine& innen, const QString& name)
    {
        Schaltung = &innen;
        Name = name;
    }
};

// Makes a component by class name and puts it into s. The class must be registered and derive from
// TIOBauteil, because the result is used without a check. An eingaenge of 0 keeps the input count
// the class starts with.
TIOBauteil* stkNeu(TPlatine& s, const QString& klasse, int eingaenge = 0)
{
    auto* b = dynamic_cast<TIOBauteil*>(BauteilKlassen().Create(klasse));
    if (eingaenge > 0)
        b->SetEingangsAnz(eingaenge);
    s.BauteilAufnehmen(b);
    return b;
}

class StuecklisteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the first Create, which finds classes by their registered names.
        RegisterKernKlassen();
        RegisterLogikBauteile();
    }
    // Points every component's Schaltung back to the circuit that lists it. Members are destroyed
    // in reverse order, so innen goes before haupt, and a macro left as it was would still point
    // to the destroyed innen while haupt is taken down.
    void TearDown() override
    {
        // The macros do not own their circuits.
        for (TPlatine* s : {&haupt, &innen})
            for (TBauteil* b : s->BauteilListe)
                b->Schaltung = s;
        // The fixture owns the palette components. The pages only hold plain pointers to them, so
        // they must last until the test body is done.
        for (auto& p : palette)
            delete p;
    }
    // A palette page of the given classes.
    TStuecklistenSeite seite(const QString& name, const QStringList& klassen)
    {
        TStuecklistenSeite s{name, {}};
        for (const QString& k : klassen) {
            palette.push_back(BauteilKlassen().Create(k));
            s.Bauteile.push_back(palette.back());
        }
        return s;
    }
    // The label is taken from a throwaway instance, so the expected lines follow the label
    // function instead of repeating its texts here.
    QString name(const QString& klasse) const
    {
        std::unique_ptr<TBauteil> b(BauteilKlassen().Create(klasse));
        return TBibo::GetSListBeschriftung(b.get());
    }
    void makro(const QString& n) { haupt.BauteilAufnehmen(new StkTestMakro(innen, n)); }

    AppOrdner ordner;
    TPlatine haupt, innen;
    std::vector<TBauteil*> palette;
};

TEST_F(StuecklisteTest, GatesAreListedPerInputCount)
{
    // Three gates with two inputs and one with four are the same class, yet give two lines: "3x"
    // for the first kind and "1x" for the second.
    for (int i = 0; i < 3; ++i)
        stkNeu(haupt, QStringLiteral("TBTAnd"), 2);
    stkNeu(haupt, QStringLiteral("TBTAnd"), 4);
    const auto seiten = std::vector{seite(QStringLiteral("Gatter"), {QStringLiteral("TBTAnd")})};
    const QStringList z = Stueckliste(haupt, seiten, {});
    const QString und = name(QStringLiteral("TBTAnd"));
    // The list starts with a title and an empty line. The later tests skip these two with mid(2).
    EXPECT_EQ(z, (QStringList{QStringLiteral("Stückliste"), QString(), QStringLiteral("3x ") + und + QStringLiteral(", 2 Eingänge"),
                              QStringLiteral("1x ") + und + QStringLiteral(", 4 Eingänge")}));
}

TEST_F(StuecklisteTest, MacrosOfOneNameAreOneLineAndBrokenDownOnce)
{
    // One counter in the shared inner circuit, seen through two macros of the same name.
    stkNeu(innen, QStringLiteral("TBTCNT4"));
    makro(QStringLiteral("Zaehl"));
    makro(QStringLiteral("Zaehl"));
    const auto seiten = std::vector{seite(QStringLiteral("Zähler"), {QStringLiteral("TBTCNT4")})};
    const QString zaehler = name(QStringLiteral("TBTCNT4"));

    // The first flag asks for group headings, the second for the contents of the macros. With both
    // off, the macros are only counted.
    EXPECT_EQ(Stueckliste(haupt, seiten, {false, false}).mid(2), QStringList{QStringLiteral("2x Zaehl")});
    // The contents are those of a single macro, so the counter reads "1x" although the macro reads
    // "2x". They are indented by three blanks and closed by an empty line.
    EXPECT_EQ(Stueckliste(haupt, seiten, {false, true}).mid(2),
              (QStringList{QStringLiteral("2x Zaehl"), QStringLiteral("   1x ") + zaehler, QString()}));
    EXPECT_EQ(Stueckliste(haupt, seiten, {true, true}).mid(2),
              (QStringList{QString(), QStringLiteral("--- Makros ---"), QStringLiteral("2x Zaehl"), QString(),
                           QStringLiteral("   --- Zähler ---"), QStringLiteral("   1x ") + zaehler, QString()}));
}

TEST_F(StuecklisteTest, GroupHeadingsOnlyForWhatOccurs)
{
    stkNeu(haupt, QStringLiteral("TBTStrCopy"));
    const auto seiten = std::vector{seite(QStringLiteral("Gatter"), {QStringLiteral("TBTAnd")}),
                                    seite(QStringLiteral("Text"), {QStringLiteral("TBTStrCopy")})};
    // No macros: no macro heading, even with group headings.
    EXPECT_EQ(Stueckliste(haupt, seiten, {true, true}).mid(2),
              (QStringList{QString(), QStringLiteral("--- Text ---"), QStringLiteral("1x ") + name(QStringLiteral("TBTStrCopy"))}));
    // A class on no page handed in is not listed.
    EXPECT_EQ(Stueckliste(haupt, {seiten[0]}, {true, false}).size(), 2);
}

TEST_F(StuecklisteTest, AClassOnTwoPagesIsListedUnderBoth)
{
    // A single gate: each page counts for itself, so it appears as "1x" twice and is not marked as
    // already listed.
    stkNeu(haupt, QStringLiteral("TBTAnd"), 2);
    const auto seiten = std::vector{seite(QStringLiteral("Digitales"), {QStringLiteral("TBTAnd")}),
                                    seite(QStringLiteral("Logik"), {QStringLiteral("TBTAnd")})};
    const QStringList z = Stueckliste(haupt, seiten, {true, false});
    EXPECT_EQ(z.filter(QStringLiteral("1x ")).size(), 2);
    EXPECT_TRUE(z.contains(QStringLiteral("--- Digitales ---")));
    EXPECT_TRUE(z.contains(QStringLiteral("--- Logik ---")));
}

// The pages as the main window gets them: a library file in the folder, else the page built
// from the tables; entries 17 and 27 both name "digital.bib".
class StkFormTest : public AppTest {};

TEST_F(StkFormTest, MainWindowPagesComeFromLibraryFilesAndTables)
{
    TestForm1& f = starte();
    // Both entries must name the same file, otherwise the single library written below could not
    // fill two pages.
    ASSERT_EQ(f.BiboEintrag[17].Datei.toLower(), QStringLiteral("digital.bib"));
    ASSERT_EQ(f.BiboEintrag[27].Datei.toLower(), QStringLiteral("digital.bib"));
    ASSERT_TRUE(QDir(ordner.pfad()).mkpath(QStringLiteral("VOR_BIBO")));
    QFile d(ordner.datei(QStringLiteral("VOR_BIBO/digital.bib")));
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    {
        // The block ends the writer's life before the file is closed under it.
        TWriter w(d);
        WriteFileHeader(w, TDateiKennung{}, false);
        // The number of components that follow. Each one is stored as its class name and then its
        // own data, so this count must match what is written.
        w.WriteInteger(1);
        std::unique_ptr<TBauteil> o(BauteilKlassen().Create(QStringLiteral("TBTAnd")));
        w.WriteString(QStringLiteral("TBTAnd"));
        o->WriteToStream(w);
    }
    d.close();
    f.BiboVerz = platform::resolveWinPath(ProgrammPfad, QStringLiteral("VOR_BIBO\\"));

    // Declared before the pages and kept to the end of the test: the pages carry plain component
    // pointers, and halter holds the library objects handed out along with them.
    std::vector<std::unique_ptr<TBibo>> halter;
    const std::vector<TStuecklistenSeite> seiten = form1StuecklistenSeiten(f, halter);
    int und = 0, zaehler = 0;
    for (const TStuecklistenSeite& s : seiten)
        for (const TBauteil* b : s.Bauteile) {
            // The comparison adds 1 for a match and 0 otherwise.
            und += b->KlassenName() == QLatin1String("TBTAnd");
            zaehler += b->KlassenName() == QLatin1String("TBTCNT4");
        }
    EXPECT_GE(und, 2); // at least twice from the file
    EXPECT_GE(zaehler, 1); // a page built from the tables

    // One gate in the main circuit is enough to bring up the headings of both entries that share
    // the file.
    auto* und2 = dynamic_cast<TIOBauteil*>(BauteilKlassen().Create(QStringLiteral("TBTAnd")));
    f.HauptSchaltung->BauteilAufnehmen(und2);
    TStuecklistenOptionen o;
    o.Gruppen = true;
    const QStringList z = Stueckliste(*f.HauptSchaltung, seiten, o);
    EXPECT_TRUE(z.contains(QStringLiteral("--- ") + f.BiboEintrag[17].Name + QStringLiteral(" ---"))) << z.join('\n').toStdString();
    EXPECT_TRUE(z.contains(QStringLiteral("--- ") + f.BiboEintrag[27].Name + QStringLiteral(" ---")));
}

// The window with scripted dialogs.
class TestSList : public TSList {
public:
    // The answer of the file dialog, for saving and loading alike.
    QString Datei;
    // While empty, the print dialog counts as cancelled; a path makes it accept and print to that
    // PDF.
    QString PdfDatei;
    // Keeps the last reported error, so a test can read it and no message box blocks the run.
    QString Fehler;

protected:
    bool DruckDialog(QPrinter& p) override
    {
        if (PdfDatei.isEmpty())
            return false;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(PdfDatei);
        return true;
    }
    QString DateiWaehlen(bool) override { return Datei; }
    void FehlerMelden(const QString& t) override { Fehler = t; }
};

// The "-" makes pdftotext write to standard output, which is read once the process has ended or 30
// seconds are over.
QString stkPdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(SListTest, PrintsSavesAndLoadsTheList)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    QTemporaryDir dir;
    TestSList s;
    const QStringList zeilen{QStringLiteral("Stückliste"), QString(), QStringLiteral("3x UND, 2 Eingänge"),
                             QStringLiteral("   1x Zähler 4 Bit")};
    s.SetZeilen(zeilen);

    // Cancelled print dialog: nothing printed.
    s.SB_PrintClick();
    s.PdfDatei = dir.filePath(QStringLiteral("liste.pdf"));
    s.SB_PrintClick();
    ASSERT_TRUE(QFileInfo::exists(s.PdfDatei));
    const QString text = stkPdfText(s.PdfDatei);
    // Lines are compared without their indentation, since the layout of the extracted text need
    // not keep leading blanks.
    for (const QString& z : zeilen)
        EXPECT_TRUE(text.contains(z.trimmed())) << z.toStdString() << " in " << text.toStdString();

    s.Datei = dir.filePath(QStringLiteral("LISTE.TXT"));
    s.SB_SaveClick();
    // The list as just saved also serves as a sample for the fuzz corpus.
    if (QFile f(s.Datei); f.open(QIODevice::ReadOnly))
        FuzzKorpusAblegen("stueckliste", f.readAll());
    // Replaced by other text, so the comparison after loading shows that the lines came from the
    // file.
    s.SetZeilen({QStringLiteral("anders")});
    s.SB_LoadClick();
    EXPECT_EQ(s.Zeilen(), zeilen);
    EXPECT_TRUE(s.Fehler.isEmpty());

    // A file that cannot be read leaves the list as it is and says why.
    s.Datei = dir.filePath(QStringLiteral("fehlt.txt"));
    s.SB_LoadClick();
    EXPECT_EQ(s.Zeilen(), zeilen);
    EXPECT_TRUE(s.Fehler.contains(QStringLiteral("fehlt.txt")));
}

TEST(SListTest, TheOptionsRebuildTheList)
{
    TestSList s;
    int n = 0;
    // Clicked while no callback is set: this must do no harm and is not counted. Of the three
    // clicks, only the two after the assignment reach n.
    s.CB_Makros->click();
    s.fAktualisieren = [&n] { ++n; };
    s.CB_Makros->click();
    s.CB_Gruppen->click();
    EXPECT_EQ(n, 2);
}

} // namespace
