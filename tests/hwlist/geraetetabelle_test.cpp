/*
 * Checks how the device table is read, sorted, filtered, changed and refused when damaged, and how
 * a new one is written. The fixture writes the five standard rows to a temporary folder and loads
 * them, so expected results follow from those rows. Selections come back as row numbers into
 * geraete(), which the tests turn into device names. The damage tests work on altered copies in a
 * second file and load each into a fresh table.
 */
#include "hwlist/geraetequelle.h"
#include "hwlist/geraetetabelle.h"
#include "tests/hwlist/dbffixture.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <random>

namespace {

class GeraeteTabelleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on a
        // loaded table.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(hwtest::schreibeTabelle(dir.path()));
        datei = dir.filePath(QStringLiteral("DEVICES.DBF"));
        ASSERT_TRUE(tabelle.lade(datei)) << tabelle.fehler().toStdString();
    }
    // Turns the row numbers that auswahl() returns into BORD names, keeping their order. Each
    // number must be a valid index into geraete().
    std::vector<QString> boerde(const std::vector<int>& zeilen) const
    {
        std::vector<QString> b;
        for (int z : zeilen)
            b.push_back(tabelle.geraete()[z][TFeld::BORD]);
        return b;
    }
    QTemporaryDir dir;
    QString datei;
    TGeraeteTabelle tabelle;
};

TEST_F(GeraeteTabelleTest, ReadsCellsThroughTheAnsiCodePage)
{
    ASSERT_EQ(tabelle.geraete().size(), 5u);
    EXPECT_EQ(tabelle.geraete()[4][TFeld::MANUFACT], QStringLiteral("Bäcker"));
    EXPECT_EQ(tabelle.geraete()[4][TFeld::OTHER], QStringLiteral("Relais"));
    EXPECT_TRUE(tabelle.geraete()[1].veraltet());
    EXPECT_FALSE(tabelle.geraete()[0].veraltet());
}

TEST_F(GeraeteTabelleTest, OrdersByFieldWithTiesInFileOrder)
{
    const TFeld hersteller = TFeld::MANUFACT, anschluss = TFeld::CONNECTION;
    using V = std::vector<QString>;
    EXPECT_EQ(boerde(tabelle.auswahl({}, &hersteller)), (V{"A1", "A2", "B1", "OB", "Z1"}));
    // The order is LPT, RS232, USB. The three USB devices Z1, OB and A2 keep their order from the
    // file, which needs a stable sort.
    EXPECT_EQ(boerde(tabelle.auswahl({}, &anschluss)), (V{"A1", "B1", "Z1", "OB", "A2"}));
    EXPECT_EQ(boerde(tabelle.auswahl({}, nullptr)), (V{"Z1", "A1", "OB", "A2", "B1"}));
}

TEST_F(GeraeteTabelleTest, FilterConditions)
{
    struct Fall {
        const char* name;
        TGeraeteFilter filter;
        std::vector<QString> erwartet;
    };
    // Each inner list is satisfied by one filled field, but all inner lists must be satisfied. DI
    // or PIO finds Z1 (DI 8) and A1 (PIO 24); AI and COUNT finds only A2, since OB has AI but no
    // COUNT. Any text counts as filled, so the "#" in A2's VORRAK is enough.
    auto mit = [](std::vector<std::vector<TFeld>> gefuellt) {
        TGeraeteFilter f;
        f.gefuellt = std::move(gefuellt);
        return f;
    };
    TGeraeteFilter obrien;
    obrien.herstellerAktiv = true;
    obrien.hersteller = QStringLiteral("O'Brien");
    TGeraeteFilter usbAcme;
    // Both conditions must hold together: Z1 and OB are USB too and A1 is from Acme too, but only
    // A2 is both.
    usbAcme.anschlussAktiv = usbAcme.herstellerAktiv = true;
    usbAcme.anschluss = QStringLiteral("USB");
    usbAcme.hersteller = QStringLiteral("Acme");
    TGeraeteFilter ohneVeraltete;
    ohneVeraltete.veralteteAusblenden = true;
    const Fall faelle[] = {
        {"vorrak", mit({{TFeld::VORRAK}}), {"Z1", "OB", "A2"}},
        {"digital in counts programmable lines", mit({{TFeld::DI, TFeld::PIO}}), {"Z1", "A1"}},
        {"two boxes", mit({{TFeld::AI}, {TFeld::COUNT}}), {"A2"}},
        {"maker with an apostrophe", obrien, {"OB"}},
        {"connection and maker", usbAcme, {"A2"}},
        {"obsolete hidden", ohneVeraltete, {"Z1", "OB", "A2"}},
        {"nothing matches", mit({{TFeld::AO}, {TFeld::REL}}), {}},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(boerde(tabelle.auswahl(f.filter, nullptr)), f.erwartet) << f.name;
        EXPECT_TRUE(f.filter.aktiv()) << f.name;
    }
    EXPECT_FALSE(TGeraeteFilter{}.aktiv());
}

TEST_F(GeraeteTabelleTest, WritesACellIntoTheFile)
{
    ASSERT_TRUE(tabelle.schreibe(2, TFeld::OTHER, QStringLiteral("Zähler")));
    // A second table reads the file again, so the check sees what reached the disk and not the
    // first table's memory.
    TGeraeteTabelle neu;
    ASSERT_TRUE(neu.lade(datei));
    EXPECT_EQ(neu.geraete()[2][TFeld::OTHER], QStringLiteral("Zähler"));
    EXPECT_EQ(neu.geraete()[3][TFeld::OTHER], QString());
    // Writing must leave no helper file beside the table.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"DEVICES.DBF"});
}

TEST_F(GeraeteTabelleTest, MissingFileKeepsTheTableAndNamesIt)
{
    const QString fehlt = dir.filePath(QStringLiteral("NONE.DBF"));
    EXPECT_FALSE(tabelle.lade(fehlt));
    // The list's messages are German: the system's reason is too.
    EXPECT_EQ(tabelle.fehler(),
              QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: Datei oder Ordner nicht vorhanden").arg(fehlt));
    // The five rows from SetUp are still there: a failed load does not clear what was loaded
    // before.
    EXPECT_EQ(tabelle.geraete().size(), 5u);
}

// Overwrites consecutive bytes from pos on. Multi-byte numbers in a DBF header are little-endian,
// so callers list the low byte first.
void setzeBytes(QByteArray& b, int pos, std::initializer_list<int> werte)
{
    for (int w : werte)
        b[pos++] = char(w);
}

TEST_F(GeraeteTabelleTest, RefusesHeadersThatDoNotFitTheFile)
{
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray gut = f.readAll();
    f.close();
    struct Fall {
        const char* name;
        std::function<void(QByteArray&)> schaden;
    };
    // The header holds the record count at byte 4, its own length at 8 and the record length at
    // 10; field descriptors of 32 bytes start at 32, with the width at offset 16. For 16 fields of
    // 20 characters the header is 32 + 16 * 32 + 1 = 545 bytes and a record 1 + 16 * 20 = 321, so
    // lengths of 16 and 32 cannot fit.
    const Fall faelle[] = {
        {"record count too high", [](QByteArray& b) { setzeBytes(b, 4, {0xFF, 0xFF, 0, 0}); }},
        {"record count huge", [](QByteArray& b) { setzeBytes(b, 4, {0xFF, 0xFF, 0xFF, 0xFF}); }},
        {"header length beyond the file", [](QByteArray& b) { setzeBytes(b, 8, {0xFF, 0xFF}); }},
        {"header length too short", [](QByteArray& b) { setzeBytes(b, 8, {0x10, 0}); }},
        {"record length differs from the fields", [](QByteArray& b) { setzeBytes(b, 10, {0x20, 0}); }},
        {"field width zero", [](QByteArray& b) { b[32 + 16] = 0; }},
        {"truncated in the records", [](QByteArray& b) { b.chop(50); }},
        {"truncated in the header", [](QByteArray& b) { b.truncate(20); }},
    };
    for (const Fall& fall : faelle) {
        QByteArray b = gut;
        fall.schaden(b);
        const QString kaputt = dir.filePath(QStringLiteral("BROKEN.DBF"));
        QFile k(kaputt);
        ASSERT_TRUE(k.open(QIODevice::WriteOnly | QIODevice::Truncate));
        k.write(b);
        k.close();
        // A fresh table for each case, so that rows found after the failure could only come from
        // the damaged file.
        TGeraeteTabelle t;
        EXPECT_FALSE(t.lade(kaputt)) << fall.name;
        EXPECT_TRUE(t.fehler().contains(kaputt)) << fall.name;
        EXPECT_TRUE(t.geraete().empty()) << fall.name;
    }
}

TEST_F(GeraeteTabelleTest, SeededFlipsAndTruncationsEndInATableOrAMessage)
{
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray gut = f.readAll();
    f.close();
    // The fixed seed gives the same damage on each run, so the round number in a failure message
    // is enough to repeat it.
    std::mt19937 zufall(45);
    const QString kaputt = dir.filePath(QStringLiteral("FUZZ.DBF"));
    for (int runde = 0; runde < 200; ++runde) {
        QByteArray b = gut;
        // Odd rounds cut the file to between 0 and size - 1 bytes. An empty result is possible,
        // and the loop below checks for it because b.size() is its divisor.
        if (runde % 2)
            b.truncate(int(zufall() % b.size()));
        for (int n = 1 + int(zufall() % 4); n > 0 && !b.isEmpty(); --n)
            b[int(zufall() % b.size())] = char(zufall());
        QFile k(kaputt);
        ASSERT_TRUE(k.open(QIODevice::WriteOnly | QIODevice::Truncate));
        k.write(b);
        k.close();
        TGeraeteTabelle t;
        // Either outcome is allowed, since a changed byte inside a cell's text leaves a readable
        // table. A refusal must give a reason, and a success must not invent rows beyond the
        // original five.
        if (!t.lade(kaputt))
            EXPECT_FALSE(t.fehler().isEmpty()) << runde;
        else
            EXPECT_LE(t.geraete().size(), 5u) << runde;
    }
}

} // namespace

namespace {

// The header's date of last update (bytes 1-3: years since 1900, month, day) is the day the
// table is written, or the day SOURCE_DATE_EPOCH names for a reproducible build.
TEST(GeraeteQuelleSchreiben, TheHeaderCarriesTheDayTheTableWasWritten)
{
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("DEVICES.DBF"));
    TGeraet g;
    g.zelle[int(TFeld::BORD)] = QStringLiteral("B1");
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. The restore at the end uses this to tell the two apart.
    const QByteArray alt = qgetenv("SOURCE_DATE_EPOCH");
    const struct {
        const char* epoche;
        QDate tag;
    } faelle[] = {{"1767225600", QDate(2026, 1, 1)}, {"", QDateTime::currentDateTimeUtc().date()}};
    // 1767225600 seconds after 1970 is midnight UTC on 1 January 2026. The empty entry stands for
    // an unset variable, where today's date in UTC is expected.
    for (const auto& f : faelle) {
        if (*f.epoche)
            qputenv("SOURCE_DATE_EPOCH", f.epoche);
        else
            qunsetenv("SOURCE_DATE_EPOCH");
        QString fehler;
        ASSERT_TRUE(schreibeGeraeteTabelle(datei, {g}, fehler)) << fehler.toStdString();
        QFile d(datei);
        ASSERT_TRUE(d.open(QIODevice::ReadOnly));
        const QByteArray kopf = d.read(4);
        ASSERT_EQ(kopf.size(), 4);
        // The casts matter where char is signed: 2026 is stored as 126, but 2028 gives 128, which
        // would read as -128.
        EXPECT_EQ(QDate(1900 + uint8_t(kopf[1]), uint8_t(kopf[2]), uint8_t(kopf[3])), f.tag) << f.epoche;
    }
    if (alt.isNull())
        qunsetenv("SOURCE_DATE_EPOCH");
    else
        qputenv("SOURCE_DATE_EPOCH", alt);
}

} // namespace
