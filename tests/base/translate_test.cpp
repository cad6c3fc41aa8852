/*
 * Checks the lookup that turns German key texts into the chosen language, and the reading of that
 * language from an ini file. The language is the global SprachIndex (0 German, 1 English, 2
 * French), which the tests set and put back afterwards. The translation table is shared as well,
 * so a test that empties it has to fill it again. Further tests cover Qt's own button texts, the
 * library loader's messages and the decimal sign in texts.
 */
#include "base/translate.h"

#include "base/translationtable.h"
#include "platform/library.h"
#include "platform/winpath.h"
#include "tests/base/anwendung_testhelper.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TranslateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitTranslations();
        // Saved here and put back in TearDown, which runs even when an assertion ends the test
        // early.
        saved_ = SprachIndex;
    }
    void TearDown() override { SprachIndex = saved_; }

    // Leaves SprachIndex at the given language. That is harmless between calls, as each call sets
    // it again before translating.
    QString in(uint8_t language, const QString& text)
    {
        SprachIndex = language;
        return Translate(text);
    }

private:
    uint8_t saved_ = 0;
};

TEST_F(TranslateTest, GivesTheTextOfEachLanguage)
{
    EXPECT_EQ(in(0, QStringLiteral("Eingänge")), QStringLiteral("Eingänge"));
    EXPECT_EQ(in(1, QStringLiteral("Eingänge")), QStringLiteral("Inputs"));
    EXPECT_EQ(in(2, QStringLiteral("Eingänge")), QStringLiteral("Entrées"));
    EXPECT_EQ(in(1, QStringLiteral("Verschlüsselung")), QStringLiteral("Encryption"));
    EXPECT_EQ(in(2, QStringLiteral("Abtastrate")), QStringLiteral("Taux d´echantillonage"));
}

TEST_F(TranslateTest, MarksTextsOutsideTheTable)
{
    // Case and accents count.
    EXPECT_EQ(in(1, QStringLiteral("eingänge")), QStringLiteral("??? <eingänge>"));
    EXPECT_EQ(in(0, QStringLiteral("Eingange")), QStringLiteral("??? <Eingange>"));
    // Even an empty text gets the mark, not an empty result.
    EXPECT_EQ(in(1, QString()), QStringLiteral("??? <>"));
}

TEST_F(TranslateTest, CarriageReturnMatchesABlank)
{
    const QString withCr = QStringLiteral("Anzahl der Messwerte zur Bildung\rdes Mittelwertes");
    EXPECT_EQ(in(1, withCr), QStringLiteral("Number of samples for mean value"));
    EXPECT_EQ(in(0, withCr), QStringLiteral("Anzahl der Messwerte zur Bildung des Mittelwertes"));
    // The mark keeps the text as it was given.
    EXPECT_EQ(in(1, QStringLiteral("Zeile\rzwei")), QStringLiteral("??? <Zeile\rzwei>"));
}

TEST_F(TranslateTest, LanguageIndexBeyondFrenchReadsAsFrench)
{
    // 3 is the first index past French and 255 the largest a uint8_t can hold.
    EXPECT_EQ(in(3, QStringLiteral("Ausgänge")), QStringLiteral("Sorties"));
    EXPECT_EQ(in(255, QStringLiteral("Ausgänge")), QStringLiteral("Sorties"));
    EXPECT_EQ(in(7, QStringLiteral("gibt es nicht")), QStringLiteral("??? <gibt es nicht>"));
}

TEST_F(TranslateTest, TableHasEveryRowOnceAndComplete)
{
    // SetUp fills the table before each test, so this count also shows that repeated calls to
    // InitTranslations add no second set of rows.
    EXPECT_EQ(TranslationCount(), 385);
    // Fatal on a mismatch, because the fixed index 384 below relies on this size.
    ASSERT_EQ(BuiltinTranslationCount, 385u);
    QSet<QString> keys;
    for (std::size_t i = 0; i < BuiltinTranslationCount; ++i) {
        const TTranslationText& row = BuiltinTranslations[i];
        const QString de = QString::fromUtf8(row.de);
        // A repeated key would leave its second row unreachable, since the lookup takes the first.
        EXPECT_FALSE(keys.contains(de)) << row.de;
        keys.insert(de);
        EXPECT_FALSE(QString::fromUtf8(row.uk).isEmpty()) << row.de;
        EXPECT_FALSE(QString::fromUtf8(row.fr).isEmpty()) << row.de;
        // Every key finds its own row.
        EXPECT_EQ(in(1, de), QString::fromUtf8(row.uk)) << row.de;
    }
    // The first and last rows pin the order of the table; 384 is the last index of 385 rows.
    EXPECT_EQ(QString::fromUtf8(BuiltinTranslations[0].de), QStringLiteral("Abfolgen"));
    EXPECT_EQ(QString::fromUtf8(BuiltinTranslations[384].de), QStringLiteral("Verschlüsselung"));
}

TEST_F(TranslateTest, FirstRowOfAKeyWins)
{
    // This row comes after the built-in one with the same key, so the lookup must not reach it.
    AddTranslation(QStringLiteral("Eingänge"), QStringLiteral("later"), QStringLiteral("plus tard"));
    EXPECT_EQ(in(1, QStringLiteral("Eingänge")), QStringLiteral("Inputs"));
    FreeTranslations();
    EXPECT_FALSE(TranslationsExist());
    EXPECT_EQ(in(1, QStringLiteral("Eingänge")), QStringLiteral("??? <Eingänge>"));
    // Fills the table again for whatever runs next. The count of 385 also shows that the row added
    // above is gone.
    InitTranslations();
    EXPECT_EQ(TranslationCount(), 385);
}

class LanguageIndexTest : public ::testing::Test {
protected:
    // Drops the override before the fixture's temporary folder is deleted, so no later test looks
    // for its program folder there.
    void TearDown() override { platform::setProgramDirOverride({}); }

    void writeIni(const QByteArray& text)
    {
        // WriteOnly truncates, so each call replaces the previous ini text. The file is closed
        // when f goes out of scope, before the index is read.
        QFile f(dir.filePath(QStringLiteral("SPRACHE.INI")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir;
};

TEST_F(LanguageIndexTest, ReadsTheLowByteOfTheKey)
{
    ASSERT_TRUE(dir.isValid());
    platform::setProgramDirOverride(dir.path());
    EXPECT_EQ(ReadLanguageIndex(), 0); // no file
    writeIni("[Sprache]\r\nSprache=2\r\n");
    EXPECT_EQ(ReadLanguageIndex(), 2);
    // 257 is 0x101, whose low byte is 1.
    writeIni("[Sprache]\r\nSprache=257\r\n");
    EXPECT_EQ(ReadLanguageIndex(), 1);
    // The key counts only in its own section; elsewhere it is ignored and the index stays 0.
    writeIni("[Andere]\r\nSprache=1\r\n");
    EXPECT_EQ(ReadLanguageIndex(), 0);
}

// Qt's own texts (Debian's qt6-translations-l10n, which scripts/deps.sh installs) follow the
// language: the buttons of every message box take theirs from here. English is Qt's own.
TEST(QtTexteTest, QtsOwnTextsFollowTheLanguage)
{
    BaseTestAnwendung(); // translators need one
    // Looks the texts up anew on each call, so it shows the translator loaded last. The mnemonic
    // mark is removed so that only the words are compared.
    const auto knoepfe = [] {
        QStringList texte;
        for (const char* t : {"&Yes", "&No", "Cancel"})
            texte << QCoreApplication::translate("QPlatformTheme", t).remove(QLatin1Char('&'));
        return texte;
    };
    ASSERT_TRUE(QtTexteLaden(0));
    EXPECT_EQ(knoepfe(), (QStringList{"Ja", "Nein", "Abbrechen"}));
    ASSERT_TRUE(QtTexteLaden(2));
    EXPECT_EQ(knoepfe(), (QStringList{"Oui", "Non", "Annuler"}));
    // English comes after the other two, which shows that loading it takes the French texts away
    // again.
    ASSERT_TRUE(QtTexteLaden(1));
    EXPECT_EQ(knoepfe(), (QStringList{"Yes", "No", "Cancel"}));
}

// The library loader below the translation table speaks the user's language too.
TEST(QtTexteTest, LibraryMessagesFollowTheLanguage)
{
    BaseTestAnwendung();
    InitTranslations();
    QTemporaryDir ordner;
    // The only search folder is empty, so the lookup by bare name has to fail.
    platform::setLibrarySearchDirs({ordner.path()});
    QString gemeldet;
    // The reporter holds a reference to the local gemeldet and must be removed before this test
    // returns.
    platform::setLibraryReporter([&gemeldet](const QString& text) { gemeldet = text; });
    const struct {
        uint8_t sprache;
        const char* fehlt;
        const char* relativ;
    } faelle[] = {
        {0, "Die Bibliothek \"libfehlt0.so\" konnte nicht geladen werden: Sie wurde in keinem der Bibliotheksordner",
         "Die Bibliothek \"relativ.so\" wird nicht geladen: nur Bibliotheken mit absolutem Pfad sind erlaubt."},
        {1, "The library \"libfehlt1.so\" could not be loaded: It was found in none of the library folders",
         "The library \"relativ.so\" is not loaded: only libraries with an absolute path are allowed."},
        {2, "La bibliothèque « libfehlt2.so » n´a pas pu être chargée : Elle n´a été trouvée dans aucun",
         "La bibliothèque « relativ.so » n´est pas chargée : seules les bibliothèques avec un chemin absolu sont permises."},
    };
    const uint8_t alt = SprachIndex;
    for (const auto& f : faelle) {
        SprachIndex = f.sprache;
        // Cleared so that a message from the previous language cannot pass for this one.
        gemeldet.clear();
        EXPECT_EQ(platform::acquireLibrary(QStringLiteral("libfehlt%1.so").arg(f.sprache)), nullptr);
        // Only the start is compared, because the message goes on after the fixed part.
        EXPECT_TRUE(gemeldet.startsWith(QString::fromUtf8(f.fehlt))) << gemeldet.toStdString();
        platform::SharedLibrary lib;
        EXPECT_FALSE(lib.load(QStringLiteral("relativ.so")));
        // Here the text is taken from the object's errorString, not from the reporter.
        EXPECT_EQ(lib.errorString(), QString::fromUtf8(f.relativ));
    }
    SprachIndex = alt;
    platform::setLibraryReporter(nullptr);
    platform::setLibrarySearchDirs({});
}

} // namespace

TEST(SprachZahlTextTest, EnglishWritesTheDecimalPointOnlyBetweenDigits)
{
    const uint8_t vorher = SprachIndex;
    // Holds both kinds of comma: those in 10,0 and 2,5 stand between digits and change, while the
    // one after the first V is punctuation and stays.
    const QString text = QStringLiteral("+/- 10,0 V, 0 .. 2,5 V");
    SprachIndex = 1;
    EXPECT_EQ(SprachZahlText(text), QStringLiteral("+/- 10.0 V, 0 .. 2.5 V"));
    for (uint8_t sprache : {uint8_t(0), uint8_t(2)}) {
        SprachIndex = sprache;
        EXPECT_EQ(SprachZahlText(text), text);
    }
    SprachIndex = vorher;
}
