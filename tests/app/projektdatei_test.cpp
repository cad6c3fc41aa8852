/*
 * Checks how project files are written and read back: the five header bytes, the optional prefix
 * of a compiled file, the refusal of foreign or newer files, the error texts and the names of
 * macro files. Files come from SchreibeProjektDatei, or from projSchreibRoh when a header must be
 * wrong or the content cut short. They are read again with LeseProjektDatei, or as plain bytes
 * with projLies. Writer and reader take the content as a callback and report failure by returning
 * false and filling an error text.
 */
#include "core/projektdatei.h"

#include "app_testsupport.h"
#include "base/typedstream.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so callers check the size or compare with
// known content.
QByteArray projLies(const QString& datei)
{
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes exactly as given, without a header, and also hands them to the fuzz corpus
// under two names. The ASSERT leaves only this helper, not the calling test. The file is closed on
// return, so it can be read at once.
void projSchreibRoh(const QString& datei, const QByteArray& bytes)
{
    FuzzKorpusAblegen("projekt", bytes);
    FuzzKorpusAblegen("form1datei", bytes);
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(DateiKennung, ASavedFileStartsWith02_00_00_2F_00)
{
    AppOrdner ordner;
    const QString datei = ordner.datei(QStringLiteral("Anlage.prj"));
    ASSERT_TRUE(SchreibeProjektDatei(datei, TDateiKennung{}, false, [](TWriter& w) { w.WriteInteger(int32_t(7)); }));
    const QByteArray b = projLies(datei);
    ASSERT_GE(b.size(), 5);
    EXPECT_EQ(b.left(5), QByteArray::fromHex("0200002F00"));
    // The integer 7 is stored as a type byte 02 and the value byte 07.
    EXPECT_EQ(b.mid(5), QByteArray::fromHex("0207")); // the content follows untouched
}

TEST(DateiKennung, TheCompiledPrefixIs59IntegersBelow30000InFrontOfTheHeader)
{
    AppOrdner ordner;
    const QString datei = ordner.datei(QStringLiteral("comp.mod"));
    // An empty content callback, so the file must end right after the header; EndOfStream below
    // relies on it.
    ASSERT_TRUE(SchreibeProjektDatei(datei, TDateiKennung{}, true, {}));
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    {
        TReader r(f);
        // The prefix has no fixed length in bytes, since a typed integer's size depends on its
        // value. It has to be read number by number to find the header.
        for (int i = 0; i < KompiliertPraefixAnzahl; ++i) {
            const int32_t z = r.ReadInteger();
            EXPECT_GE(z, 0);
            EXPECT_LT(z, 30000);
        }
        unsigned char kopf[5];
        // The header is five raw bytes without type tags, hence Read and not ReadInteger.
        r.Read(kopf, 5);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(kopf), 5), QByteArray::fromHex("0200002F00"));
        EXPECT_TRUE(r.EndOfStream());
    }
    f.close();
    // The reader skips the prefix only when told to.
    uint8_t version = 0;
    EXPECT_TRUE(LeseProjektDatei(datei, true, [&](TReader&, uint8_t v) { version = v; }));
    EXPECT_EQ(version, 47);
    QString fehler;
    EXPECT_FALSE(LeseProjektDatei(datei, false, {}, &fehler)); // typed integers are no header
}

// Each row is a bare header. The first byte must be 0, 1 or 2, the next two are not checked, and
// the last two are the version with the low byte first. So 2F00 is 47, 2700 is 39, 3000 is 48 and
// refused, 0001 is 256 and refused, and FFFF counts as negative.
TEST(DateiKennung, TheHeaderIsCheckedEditionAndVersion)
{
    AppOrdner ordner;
    struct Fall {
        const char* kopf;
        bool gelesen;
        uint8_t version;
    };
    const Fall faelle[] = {
        {"0000002F00", true, 47}, {"0100002F00", true, 47}, {"0212340000", true, 0}, {"0200002700", true, 39},
        {"0300002F00", false, 0}, {"FF00002F00", false, 0}, // not ours
        {"0200003000", false, 0}, {"0200000001", false, 0}, // newer
        {"020000FFFF", false, 0},                           // negative
    };
    const QString datei = ordner.datei(QStringLiteral("Kopf.prj"));
    for (const Fall& f : faelle) {
        projSchreibRoh(datei, QByteArray::fromHex(f.kopf));
        // A start value that no row expects. Version 0 is a valid result, so 0 could not show that
        // the callback had run.
        uint8_t version = 0xEE;
        bool geprueft = false;
        QString fehler;
        // The last callback gets the accepted header. It must run for exactly those files that are
        // read.
        const bool ok = LeseProjektDatei(
            datei, false, [&](TReader&, uint8_t v) { version = v; }, &fehler,
            [&](const TDateiKennung&) { geprueft = true; });
        EXPECT_EQ(ok, f.gelesen) << f.kopf;
        EXPECT_EQ(geprueft, f.gelesen) << f.kopf; // a refused header touches nothing
        if (f.gelesen)
            EXPECT_EQ(version, f.version) << f.kopf;
        else
            EXPECT_TRUE(fehler.contains(QStringLiteral("Kopf.prj"))) << fehler.toStdString();
    }
}

TEST(DateiKennung, ANewerVersionIsRefusedWithAClearMessage)
{
    AppOrdner ordner;
    const QString datei = ordner.datei(QStringLiteral("Neu.prj"));
    // 3000 is version 48, one above the 47 that is written now. The zero bytes give the file some
    // content behind the header.
    projSchreibRoh(datei, QByteArray::fromHex("0200003000") + QByteArray(20, '\0'));
    QString fehler;
    EXPECT_FALSE(LeseProjektDatei(datei, false, {}, &fehler));
    EXPECT_TRUE(fehler.contains(QStringLiteral("neueren Programmversion"))) << fehler.toStdString();
    EXPECT_TRUE(fehler.contains(QStringLiteral("48")));
    // The message language is looked up at each call, so the same file now gives the English text.
    SprachIndex = 1;
    EXPECT_FALSE(LeseProjektDatei(datei, false, {}, &fehler));
    EXPECT_TRUE(fehler.contains(QStringLiteral("newer program version"))) << fehler.toStdString();
}

TEST(ProjektDatei, AFailedSaveLeavesTheOldFileAndSaysWhy)
{
    AppOrdner ordner;
    const QString datei = ordner.datei(QStringLiteral("Anlage.prj"));
    ASSERT_TRUE(SchreibeProjektDatei(datei, TDateiKennung{}, false, [](TWriter& w) { w.WriteString(QStringLiteral("alt")); }));
    const QByteArray alt = projLies(datei);

    QString fehler;
    // The content callback throws after it has already written something. The exception must not
    // leave SchreibeProjektDatei: it becomes false, and its text goes into fehler behind the file
    // name.
    EXPECT_FALSE(SchreibeProjektDatei(
        datei, TDateiKennung{}, false,
        [](TWriter& w) {
            w.WriteString(QStringLiteral("neu, aber nur halb"));
            throw std::runtime_error("Klasse kaputt");
        },
        &fehler));
    // Byte for byte the first save, so the half-written content never reached the project's file.
    EXPECT_EQ(projLies(datei), alt);
    EXPECT_TRUE(fehler.contains(QStringLiteral("Anlage.prj")));
    EXPECT_TRUE(fehler.contains(QStringLiteral("Klasse kaputt")));
    // Nothing of the attempt is left beside it.
    EXPECT_EQ(QDir(ordner.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Anlage.prj")});

    // A folder that cannot be written to.
    EXPECT_FALSE(SchreibeProjektDatei(ordner.datei(QStringLiteral("fehlt/nicht/da.prj")), TDateiKennung{}, false, {},
                                      &fehler));
    EXPECT_TRUE(fehler.contains(QStringLiteral("da.prj")));
}

TEST(ProjektDatei, AReadErrorNamesFileWhatAndWhere)
{
    AppOrdner ordner;
    const QString datei = ordner.datei(QStringLiteral("Kurz.prj"));
    // A valid header followed by 06, the type byte of a string, and then the end of the file.
    projSchreibRoh(datei, QByteArray::fromHex("0200002F00") + QByteArray::fromHex("06"));
    QString fehler;
    EXPECT_FALSE(LeseProjektDatei(datei, false, [](TReader& r, uint8_t) { r.ReadString(); }, &fehler));
    EXPECT_TRUE(fehler.contains(QStringLiteral("Kurz.prj"))) << fehler.toStdString();
    EXPECT_TRUE(fehler.contains(QString::fromUtf8(SReadError))) << fehler.toStdString();
    // The string tag was taken, its length was missing.
    EXPECT_TRUE(fehler.contains(QStringLiteral("Byte 6"))) << fehler.toStdString();

    // A file that does not exist fails in the same way, and fehler then holds the new message.
    EXPECT_FALSE(LeseProjektDatei(ordner.datei(QStringLiteral("gibtsnicht.prj")), false, {}, &fehler));
    EXPECT_TRUE(fehler.contains(QStringLiteral("gibtsnicht.prj")));
}

TEST(ProjektDatei, MacroFilesAndTheirNames)
{
    // The ending is compared without regard to case but as a whole, so .make does not pass.
    EXPECT_TRUE(IstMakroDatei(QStringLiteral("/m/Zaehler.mak")));
    EXPECT_TRUE(IstMakroDatei(QStringLiteral("/m/Zaehler.MAK")));
    EXPECT_FALSE(IstMakroDatei(QStringLiteral("/m/Zaehler.prj")));
    EXPECT_FALSE(IstMakroDatei(QStringLiteral("/m/Zaehler.make")));
    EXPECT_EQ(MakroNameAusDatei(QStringLiteral("/m/Zaehler.mak")), QStringLiteral("Zaehler"));
    // The name is cut to ten characters: Lauflichtsteuerung becomes Lauflichts.
    EXPECT_EQ(MakroNameAusDatei(QStringLiteral("/m/Lauflichtsteuerung.mak")), QStringLiteral("Lauflichts"));
    // Backslashes separate folders too, whatever the platform, so a Windows path yields just the
    // file's name.
    EXPECT_EQ(MakroNameAusDatei(QStringLiteral("C:\\Makros\\TTL\\7490Zaehler4Bit.mak")), QStringLiteral("7490Zaehle"));
}
