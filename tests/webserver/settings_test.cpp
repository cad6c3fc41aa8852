/*
 * Checks how the server settings turn into bytes and back, and how the stored password behaves.
 * The first tests stay in memory: bytesOf writes a TServerSettings to a buffer, readBytes reads
 * one back, and the damaged or foreign variants are mostly cut from kDefaultFile. The
 * SettingsFileTest cases go through LoadSettings and SaveSettings in a temporary folder and look
 * at file rights, hashing and error text. A failed read must leave the defaults in its target, so
 * targets are filled with other values first.
 */
#include "webserver/settings.h"

#include "base/typedstream.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Also hands each written file to the fuzz corpus helper, so the cases below double as samples
// there.
QByteArray bytesOf(const TServerSettings& s)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    WriteSettings(b, s);
    FuzzKorpusAblegen("webserversettings", b.data());
    return b.data();
}

bool readBytes(const QByteArray& bytes, TServerSettings& out)
{
    QByteArray copy = bytes;
    // QBuffer works on the array it points to and takes no const one, hence the copy; declared
    // first, it outlives the buffer.
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return ReadSettings(b, out);
}

// Three booleans (08 false, 09 true), the server name as tag 06 with a one-byte length (hex 14 =
// 20), two empty strings, and the port as tag 02 with one byte (hex 50 = 80). Tests below cut by
// offset: 3 bytes of booleans, then 22 of name (tag, length, 20 characters), then the rest.
const QByteArray kDefaultFile = QByteArray::fromHex("080908") + "\x06\x14" "Tessel WebServer 1.0"
                              + QByteArray::fromHex("0600" "0600" "0250");

TEST(SettingsTest, DefaultsAreWrittenByteForByte)
{
    EXPECT_EQ(bytesOf(TServerSettings()), kDefaultFile);
}

// Numbers are little-endian: 80 fits one byte, 8080 is hex 1f90 and takes two (90 1f), 70000 is
// hex 11170 and takes four. The umlaut name is UTF-8 and its length counts bytes: 9 characters,
// but 10 bytes (0a). 300 ASCII characters exceed a one-byte length, so tag 0c carries four (2c 01
// 00 00).
TEST(SettingsTest, ValuesTakeTheirSmallestTaggedForm)
{
    struct Case {
        const char* what;
        std::function<void(TServerSettings&)> set;
        QByteArray expected; // somewhere in the file
    };
    const Case cases[] = {
        {"port 80", [](TServerSettings& s) { s.HTTPPort = 80; }, QByteArray::fromHex("0250")},
        {"port 8080", [](TServerSettings& s) { s.HTTPPort = 8080; }, QByteArray::fromHex("03901f")},
        {"port 70000", [](TServerSettings& s) { s.HTTPPort = 70000; }, QByteArray::fromHex("0470110100")},
        {"umlaut name", [](TServerSettings& s) { s.ServerName = QStringLiteral("Prüfstand"); },
         QByteArray::fromHex("140a000000") + "Pr\xc3\xbc" "fstand"},
        {"long ASCII name", [](TServerSettings& s) { s.ServerName = QString(300, u'n'); },
         QByteArray::fromHex("0c2c010000") + QByteArray(300, 'n')},
        {"start minimized", [](TServerSettings& s) { s.StartMinimized = true; }, QByteArray::fromHex("090908")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TServerSettings s;
        k.set(s);
        const QByteArray bytes = bytesOf(s);
        EXPECT_TRUE(bytes.contains(k.expected)) << bytes.toHex().toStdString();
        TServerSettings back;
        // A port that no case uses: with the default 80 still in place, the port 80 case would
        // pass even if nothing were read.
        back.HTTPPort = -1;
        ASSERT_TRUE(readBytes(bytes, back));
        EXPECT_EQ(back, s);
    }
}

TEST(SettingsTest, AnyFileCutShortGivesAllDefaults)
{
    TServerSettings s;
    s.StartMinimized = true;
    s.ServerName = QStringLiteral("Prüfstand");
    s.UserName = QStringLiteral("werk");
    s.HTTPPort = 8080;
    const QByteArray whole = bytesOf(s);
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        // Starts out equal to the written settings, so a value left over from before the failed
        // read shows up. Cut 0 is the empty file, and the last cut lacks just one byte.
        TServerSettings back = s;
        EXPECT_FALSE(readBytes(whole.left(cut), back)) << "cut at " << cut;
        EXPECT_EQ(back, TServerSettings()) << "cut at " << cut;
    }
}

TEST(SettingsTest, ValuesOfAnotherKindGiveAllDefaultsExceptBooleans)
{
    // A boolean is true only for its true tag; a string or integer of another tag spoils the file.
    TServerSettings back;
    // Tags 0a and 00 stand where booleans belong and both read as false, while the third byte, 09,
    // is true; the read still succeeds.
    ASSERT_TRUE(readBytes(QByteArray::fromHex("0a0009") + kDefaultFile.mid(3), back));
    EXPECT_FALSE(back.StartMinimized);
    EXPECT_FALSE(back.BrowseOnStart);
    EXPECT_TRUE(back.PasswordProtection);

    QByteArray portAsString = kDefaultFile;
    // Swaps the port's two bytes (02 50) for the one-character string "8": text is not converted
    // to a number.
    portAsString.replace(portAsString.size() - 2, 2, QByteArray::fromHex("060138"));
    back.ServerName = QStringLiteral("x");
    EXPECT_FALSE(readBytes(portAsString, back));
    EXPECT_EQ(back, TServerSettings());

    // Puts the integer 7 where the name belongs; skipping 3 + 22 bytes leaves the rest of the file
    // intact.
    QByteArray nameAsInteger = QByteArray::fromHex("080908" "0207") + kDefaultFile.mid(3 + 22);
    EXPECT_FALSE(readBytes(nameAsInteger, back));

    // The 16-bit string form of other writers is read too.
    QByteArray wide = QByteArray::fromHex("080908" "1202000000") + QByteArray("P\0\xfc\0", 4) + kDefaultFile.mid(3 + 22);
    // Tag 12 counts characters, not bytes: length 2 is followed by four bytes, low byte first.
    ASSERT_TRUE(readBytes(wide, back));
    EXPECT_EQ(back.ServerName, QStringLiteral("Pü"));
}

class SettingsFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Ends in a slash because the file name is appended directly.
    QString folder() const { return dir.path() + u'/'; }
    QString file() const { return folder() + QStringLiteral("Settings.sst"); }
};

TEST_F(SettingsFileTest, AMissingFileGivesDefaultsAndCreatesNothing)
{
    EXPECT_EQ(LoadSettings(folder()), TServerSettings());
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(SettingsFileTest, SavedOwnerOnlyWithTheHashNeverTheClearPassword)
{
    TServerSettings s;
    s.PasswordProtection = true;
    s.UserName = QStringLiteral("werk");
    // The password is hashed here already, not first on saving: the loaded settings are later
    // compared with s as a whole.
    SetPassword(s, QStringLiteral("Geheim-42"));
    QString error;
    ASSERT_TRUE(SaveSettings(s, folder(), &error)) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &st), 0);
    // The mask takes in the setuid, setgid and sticky bits too, so exactly read and write for the
    // owner may be set.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("Geheim"));

    const TServerSettings back = LoadSettings(folder());
    EXPECT_EQ(back, s);
    struct Case {
        QString tried;
        bool matches;
    };
    // PBKDF2 pads a short key with zeros: the password followed by NULs must not match.
    const Case cases[] = {{"Geheim-42", true},
                          {"geheim-42", false},
                          {"Geheim-4", false},
                          {"Geheim-42 ", false},
                          {"", false},
                          {QStringLiteral("Geheim-42") + QChar(0), false},
                          {QStringLiteral("Geheim-42") + QChar(0) + QChar(0), false},
                          {QStringLiteral("Geheim-42\t"), false},
                          {QStringLiteral("Geheim-42\x7f"), false}};
    for (const Case& k : cases)
        EXPECT_EQ(PasswordMatches(back, k.tried), k.matches) << k.tried.toStdString();
}

TEST_F(SettingsFileTest, AClearPasswordOfAnOlderFileWorksUntilTheNextSave)
{
    TServerSettings old;
    old.Password = QStringLiteral("Alt");
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // WriteSettings stores the password as it stands, whereas SaveSettings hashes it; this is
        // how a file with clear text comes about. The block closes the file before it is loaded.
        WriteSettings(f, old);
    }
    TServerSettings s = LoadSettings(folder());
    EXPECT_EQ(s.Password, QStringLiteral("Alt"));
    EXPECT_TRUE(PasswordMatches(s, QStringLiteral("Alt")));
    EXPECT_FALSE(PasswordMatches(s, QStringLiteral("alt")));
    ASSERT_TRUE(SaveSettings(s, folder()));
    // SaveSettings changes the settings passed to it: the clear password in s is replaced by its
    // hash as well.
    EXPECT_TRUE(PasswordIsHashed(s.Password));
    const TServerSettings back = LoadSettings(folder());
    EXPECT_TRUE(PasswordIsHashed(back.Password));
    EXPECT_TRUE(PasswordMatches(back, QStringLiteral("Alt")));

    // With no password stored, the empty one matches and nothing else does.
    TServerSettings none;
    EXPECT_TRUE(PasswordMatches(none, QString()));
    EXPECT_FALSE(PasswordMatches(none, QStringLiteral("Alt")));
}

TEST_F(SettingsFileTest, AFailedSaveLeavesThePreviousFileAndSaysWhy)
{
    TServerSettings s;
    ASSERT_TRUE(SaveSettings(s, folder()));
    s.HTTPPort = 8080;
    QString error;
    // The subfolder does not exist, so the save has to fail; the file saved before keeps port 80,
    // not the 8080 in memory.
    EXPECT_FALSE(SaveSettings(s, folder() + QStringLiteral("fehlt/"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("fehlt/Settings.sst"))) << error.toStdString();
    // The server's messages are German: the system's reason is too.
    EXPECT_TRUE(error.endsWith(QStringLiteral(": Datei oder Ordner nicht vorhanden"))) << error.toStdString();
    EXPECT_EQ(LoadSettings(folder()).HTTPPort, 80);
}

// Each string begins like a hash but is unusable. Trying the empty password catches a damaged hash
// taken for "no password"; trying the stored string itself catches one compared as clear text.
TEST_F(SettingsFileTest, DamagedHashesNeverMatch)
{
    TServerSettings s;
    for (const char* stored : {"$pbkdf2-sha256$", "$pbkdf2-sha256$0$AAAA$AAAA", "$pbkdf2-sha256$999999999$AAAA$AAAA",
                               "$pbkdf2-sha256$10$$", "$pbkdf2-sha256$10$AAAA$AAAA"}) {
        s.Password = QString::fromLatin1(stored);
        EXPECT_FALSE(PasswordMatches(s, QString())) << stored;
        EXPECT_FALSE(PasswordMatches(s, QString::fromLatin1(stored))) << stored;
    }
}

} // namespace
