#include "help/hilfefenster.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

void schreibe(const QTemporaryDir& d, const QString& name, const QByteArray& inhalt)
{
    QFile f(d.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
}

TEST(HilfeSeite, AContextLeadsToItsTopicItsClassOrTheContents)
{
    QTemporaryDir d;
    schreibe(d, "kontexte.txt", "1000\tTBauteil TIOBauteil\n24000\tTBTCNT4\n35500\ttreiber TK8055 TCH341A\n18030\tformat\n");
    const struct {
        int kontext;
        const char* klasse;
        const char* seite;
    } faelle[] = {
        {0, "", "index.html"},
        {1000, "", "index.html"},                  // the first topic, which 0 stands for
        {24000, "", "TBTCNT4.html"},
        {24000, "tbtcnt4", "TBTCNT4.html"},        // the class as the registry spells it
        {35500, "TCH341A", "TCH341A.html"},        // a shared context: the marked class's topic
        {35500, "", "kontext_35500.html"},         // or the page listing them
        {35500, "TUnbekannt", "kontext_35500.html"},
        {18030, "", "format.html"},
        {2400, "", "index.html"},                  // a prefix of a context is not that context
        {99999, "TBTCNT4", "index.html"},          // a context nobody has
    };
    for (const auto& f : faelle)
        EXPECT_EQ(HilfeSeite(d.path(), f.kontext, QString::fromLatin1(f.klasse)), QString::fromLatin1(f.seite))
            << f.kontext << " " << f.klasse;
    // Without the table every context opens the contents.
    QTemporaryDir leer;
    EXPECT_EQ(HilfeSeite(leer.path(), 24000), QStringLiteral("index.html"));
    // French readers have a contents page of their own beside the English topics; without it
    // they get the English one.
    EXPECT_EQ(HilfeSeite(d.path(), 0, {}, 2), QStringLiteral("index.html"));
    schreibe(d, "index_fr.html", "<html></html>");
    EXPECT_EQ(HilfeSeite(d.path(), 0, {}, 2), QStringLiteral("index_fr.html"));
    EXPECT_EQ(HilfeSeite(d.path(), 99999, {}, 2), QStringLiteral("index_fr.html"));
    EXPECT_EQ(HilfeSeite(d.path(), 24000, {}, 2), QStringLiteral("TBTCNT4.html"));
    EXPECT_EQ(HilfeSeite(d.path(), 0, {}, 0), QStringLiteral("index.html"));
}

TEST(HilfeSeite, GermanForZeroEnglishForTheOthers)
{
    EXPECT_EQ(HilfeOrdner("/p", 0), QStringLiteral("/p/help/de"));
    EXPECT_EQ(HilfeOrdner("/p", 1), QStringLiteral("/p/help/en"));
    EXPECT_EQ(HilfeOrdner("/p", 2), QStringLiteral("/p/help/en"));
}

TEST(HilfeFenster, FollowsLinksBetweenPagesAndKeepsAMissingPageOut)
{
    QTemporaryDir d;
    schreibe(d, "index.html", "<html><head><title>Inhalt</title></head><body><a href=\"a.html\">A</a></body></html>");
    schreibe(d, "a.html", "<html><head><title>Seite A</title></head><body>A</body></html>");
    THilfeFenster& f = THilfeFenster::Instanz();
    EXPECT_FALSE(f.Zeige(d.filePath("fehlt.html")));
    ASSERT_TRUE(f.Zeige(d.filePath("index.html")));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Inhalt"));
    emit f.Browser()->anchorClicked(QUrl("a.html"));
    EXPECT_EQ(f.AktuelleSeite(), d.filePath("a.html"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Seite A"));
    // A link to a page that does not exist leaves the page shown.
    emit f.Browser()->anchorClicked(QUrl("weg.html"));
    EXPECT_EQ(f.AktuelleSeite(), d.filePath("a.html"));
    f.Browser()->backward();
    EXPECT_EQ(f.AktuelleSeite(), d.filePath("index.html"));
    f.close();
}

// The pages' "Contents" link names index.html; a French reader gets the French contents there,
// the others the page itself.
TEST(HilfeFenster, TheContentsLinkLeadsToTheReadersContents)
{
    QTemporaryDir d;
    schreibe(d, "index.html", "<html><head><title>Contents</title></head><body>C</body></html>");
    schreibe(d, "index_fr.html", "<html><head><title>Sommaire</title></head><body>S</body></html>");
    schreibe(d, "a.html", "<html><head><title>A</title></head><body><a href=\"index.html\">Contents</a></body></html>");
    THilfeFenster& f = THilfeFenster::Instanz();
    const struct {
        int sprache;
        const char* inhalt;
    } faelle[] = {{2, "index_fr.html"}, {1, "index.html"}, {0, "index.html"}};
    for (const auto& fall : faelle) {
        f.SetzeSprache(fall.sprache);
        ASSERT_TRUE(f.Zeige(d.filePath("a.html")));
        emit f.Browser()->anchorClicked(QUrl("index.html"));
        EXPECT_EQ(f.AktuelleSeite(), d.filePath(QString::fromLatin1(fall.inhalt))) << fall.sprache;
    }
    f.SetzeSprache(1);
    f.close();
}

// F1 over a minimized help window brings it back up.
TEST(HilfeFenster, AMinimizedWindowComesBackOnTheNextPage)
{
    QTemporaryDir d;
    schreibe(d, "index.html", "<html><head><title>Inhalt</title></head><body>I</body></html>");
    THilfeFenster& f = THilfeFenster::Instanz();
    ASSERT_TRUE(f.Zeige(d.filePath("index.html")));
    f.showMinimized();
    ASSERT_TRUE(f.isMinimized());
    ASSERT_TRUE(f.Zeige(d.filePath("index.html")));
    EXPECT_FALSE(f.isMinimized());
    EXPECT_TRUE(f.isVisible());
    f.close();
}

} // namespace
