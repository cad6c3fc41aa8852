/*
 * Prints the device report to PDF and reads the file back with pdftotext, pdfinfo and pdftoppm, so
 * the checks work on the text, page count and pixels that really reach the page. The fixture loads
 * a DBF table from a temporary folder, waehle puts group, rows and the obsolete flag into the
 * report, and speicherePdf writes report.pdf. The reading helpers take whatever that file holds at
 * the moment, so a change to the report shows only after another save. The tests at the end need
 * no PDF and parse the data file with the report's texts into its sections.
 */
#include "hwlist/qrform1.h"
#include "tests/hwlist/dbffixture.h"

#include <QImage>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class QRForm1Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hwtest::schreibeTabelle(dir.path()));
        ASSERT_TRUE(tabelle.lade(dir.filePath("DEVICES.DBF")));
        // The texts are indexed by language: 0 German, 1 English, 2 French. Tests that leave
        // report.sprache alone expect the English ones.
        report.texte.hersteller = {QStringList{"Hersteller-Zeile"}, QStringList{"Maker list line"}, QStringList{"Ligne des fabricants"}};
        report.texte.hinweis = {"Hinweis zum Schluss", "Closing note", "Note finale"};
        report.texte.spalten = {"Spalten", "Columns explained", "Colonnes"};
    }
    // Stands in for the user's choice of filter and group; without a group, auswahl gets a null
    // pointer instead of a field. The report keeps the selected rows, so a later change to the
    // table needs another call.
    void waehle(const TGeraeteFilter& filter, std::optional<TFeld> gruppe)
    {
        report.gruppe = gruppe;
        report.zeilen = tabelle.auswahl(filter, gruppe ? &*gruppe : nullptr);
        // The report's flag is the inverse of the filter's: hiding obsolete devices also has to
        // drop the note about them.
        report.veraltetDrucken = !filter.veralteteAusblenden;
    }
    QString pdf() const { return dir.filePath("report.pdf"); }
    // Blocks for up to 60 seconds. A tool that cannot start or does not finish fails the test
    // here, yet the output read so far is still returned.
    static QString ausgabe(const QString& programm, const QStringList& argumente)
    {
        QProcess p;
        p.start(programm, argumente);
        EXPECT_TRUE(p.waitForFinished(60000)) << programm.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Page 0 means the whole document; any other number goes in as both first and last page. The
    // closing "-" sends the text to standard output, where ausgabe collects it.
    QString text(int seite = 0) const
    {
        QStringList a{"-layout"};
        if (seite)
            a << "-f" << QString::number(seite) << "-l" << QString::number(seite);
        return ausgabe("pdftotext", a << pdf() << "-");
    }
    int seiten() const
    {
        const QString info = ausgabe("pdfinfo", {pdf()});
        const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
        // Without a "Pages:" line the count is 0, which fails each page check in the tests.
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    // Pixels drawn in the silver of obsolete devices (no antialiasing, so text keeps its colour).
    int silberPixel() const
    {
        const QString basis = dir.filePath("seite");
        ausgabe("pdftoppm", {"-png", "-r", "100", "-aa", "no", "-aaVector", "no", "-f", "1", "-l", "1", pdf(), basis});
        QImage bild;
        // pdftoppm adds the page number to the base name itself, so the picture is looked up by
        // pattern.
        for (const QString& name : QDir(dir.path()).entryList({"seite*.png"}))
            bild.load(dir.filePath(name));
        EXPECT_FALSE(bild.isNull());
        int n = 0;
        // The mask removes the alpha byte before the comparison, and each match adds 1.
        for (int y = 0; y < bild.height(); ++y)
            for (int x = 0; x < bild.width(); ++x)
                n += (bild.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0;
        return n;
    }

    QTemporaryDir dir;
    TGeraeteTabelle tabelle;
    TQRForm1 report{tabelle};
};

TEST_F(QRForm1Test, OneGroupTitlePerValueInOrder)
{
    struct Fall {
        TFeld feld;
        std::vector<std::pair<QString, int>> gruppen; // value, rows in the group
    };
    const Fall faelle[] = {
        {TFeld::MANUFACT, {{"Acme", 2}, {"Bäcker", 1}, {"O'Brien", 1}, {"Zeta", 1}}},
        {TFeld::CONNECTION, {{"LPT", 1}, {"RS232", 1}, {"USB", 3}}},
    };
    for (const Fall& fall : faelle) {
        waehle({}, fall.feld);
        ASSERT_TRUE(report.speicherePdf(pdf()));
        const QString t = text();
        qsizetype vorher = -1;
        for (const auto& [wert, zeilen] : fall.gruppen) {
            // Only whole words count: a letter, digit, underscore or apostrophe directly beside
            // the value rules a match out.
            const QRegularExpression wort("(?<![\\w'])" + QRegularExpression::escape(wert) + "(?![\\w'])");
            // The value stands once in the group title and once in each row of the group, so Acme
            // with two devices must appear three times.
            EXPECT_EQ(t.count(wort), 1 + zeilen) << wert.toStdString() << "\n" << t.toStdString();
            const qsizetype erst = t.indexOf(wort);
            // Starting from -1 lets a title at position 0 pass, while a missing value, also -1,
            // fails.
            EXPECT_GT(erst, vorher) << wert.toStdString();
            vorher = erst;
        }
    }
}

TEST_F(QRForm1Test, ObsoleteRowsInSilverWithTheirNoteOnlyWhenShown)
{
    waehle({}, TFeld::MANUFACT);
    ASSERT_TRUE(report.speicherePdf(pdf()));
    EXPECT_TRUE(text().contains("Obsolete devices appear in light gray."));
    EXPECT_GT(silberPixel(), 50);

    // The second half hides the obsolete devices, A1 among them; their text, their note and their
    // colour must all vanish together.
    TGeraeteFilter ohne;
    ohne.veralteteAusblenden = true;
    waehle(ohne, TFeld::MANUFACT);
    ASSERT_TRUE(report.speicherePdf(pdf()));
    EXPECT_FALSE(text().contains("Obsolete devices"));
    EXPECT_FALSE(text().contains("A1"));
    EXPECT_EQ(silberPixel(), 0);
}

TEST_F(QRForm1Test, EmptyTableStillPrintsTitleSummaryAndFooter)
{
    report.zeilen.clear();
    ASSERT_TRUE(report.speicherePdf(pdf()));
    const QString t = text();
    EXPECT_TRUE(t.contains(report.ueberschrift));
    EXPECT_TRUE(t.contains("Maker list line"));
    EXPECT_TRUE(t.contains("Closing note"));
    // The page number must stand alone on its line. The form feed is accepted as an end because
    // pdftotext closes each page with one.
    EXPECT_TRUE(QRegularExpression("(^|\\n)\\s*1\\s*(\\n|\\f|$)").match(t).hasMatch()) << t.toStdString();
    EXPECT_EQ(seiten(), 1);
}

TEST_F(QRForm1Test, GroupHeaderRepeatsOnEveryPage)
{
    // All 150 rows share the connection USB, so every page after the first starts in the middle of
    // the same group and shows its header only if that is repeated.
    std::vector<hwtest::Zeile> viele(150, hwtest::Zeile{"Acme", "A", "USB", "1", "", "", "", "", "", "", "",
                                                       "", "", "10", "", ""});
    ASSERT_TRUE(hwtest::schreibeTabelle(dir.path(), viele));
    // SetUp has already loaded the default rows, so the rewritten file must be read again before
    // selecting.
    ASSERT_TRUE(tabelle.lade(dir.filePath("DEVICES.DBF")));
    waehle({}, TFeld::CONNECTION);
    ASSERT_TRUE(report.speicherePdf(pdf()));
    const int n = seiten();
    ASSERT_GE(n, 2);
    for (int s = 1; s <= n; ++s) {
        const QString t = text(s);
        EXPECT_TRUE(t.contains("Samples per second")) << s;
        EXPECT_TRUE(t.contains("SCOPEWELL")) << s;
        EXPECT_TRUE(t.contains(QString::number(s))) << s;
    }
}

TEST_F(QRForm1Test, GermanAndFrenchTexts)
{
    struct Fall {
        int sprache;
        std::vector<const char*> texte;
    };
    const Fall faelle[] = {
        {0, {"Abtastrate pro Sekunde", "Legende", "Anzahl der Hardwarezähler", "Veraltete Geräte erscheinen hellgrau.",
             "Hinweis zum Schluss", "Hersteller-Zeile"}},
        {2, {"Taux d´echantillonage par seconde", "Légende", "Entrées/Sorties programmable", "Note finale",
             "Ligne des fabricants"}},
    };
    // One selection serves both languages; only the language changes, and each change is followed
    // by a new save.
    waehle({}, TFeld::MANUFACT);
    for (const Fall& fall : faelle) {
        report.sprache = fall.sprache;
        ASSERT_TRUE(report.speicherePdf(pdf()));
        const QString t = text();
        for (const char* s : fall.texte)
            EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << fall.sprache << " " << s;
        EXPECT_FALSE(t.contains("Maker list line")) << fall.sprache;
    }
}

TEST(BerichtTexte, SectionsOfTheDataFile)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("t.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A heading without a number fills language 0, and a trailing 2 fills index 2. The line under
    // the unknown heading must be dropped: were it added to the section before, hinweis[2] would
    // read "une deux x".
    f.write("; comment\n[Kontakt]\nFirm\nStreet\n\n[Hinweis 2]\nune\ndeux\n[Unbekannt]\nx\n[Hersteller]\nM1\n"
            "[Hersteller 2]\nF1\nF2\n");
    f.close();
    const TBerichtTexte t = ladeBerichtTexte(f.fileName());
    EXPECT_EQ(t.kontakt, (QStringList{"Firm", "Street"}));
    // A language's own maker lines, else the shared ones.
    EXPECT_EQ(t.hersteller[0], QStringList{"M1"});
    EXPECT_EQ(t.hersteller[1], QStringList{"M1"});
    EXPECT_EQ(t.hersteller[2], (QStringList{"F1", "F2"}));
    EXPECT_EQ(t.hinweis[2], "une deux");
    EXPECT_TRUE(t.hinweis[0].isEmpty());
    // A missing file gives empty texts, not an error.
    EXPECT_TRUE(ladeBerichtTexte(dir.filePath("none.txt")).kontakt.isEmpty());
}

TEST(BerichtTexte, ShippedFileHasEveryLanguage)
{
    const TBerichtTexte t = ladeBerichtTexte(QStringLiteral(TESSEL_TEST_DATA "/../../hwlist/DLL_Vorrak.txt"));
    EXPECT_FALSE(t.kontakt.isEmpty());
    for (int s = 0; s < 3; ++s) {
        // The fallback to the shared maker lines counts here, so a language passes without a
        // section of its own.
        EXPECT_FALSE(t.hersteller[s].isEmpty()) << s;
        EXPECT_FALSE(t.spalten[s].isEmpty()) << s;
        EXPECT_FALSE(t.hinweis[s].isEmpty()) << s;
    }
}

} // namespace
