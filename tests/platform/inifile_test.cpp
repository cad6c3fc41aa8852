/*
 * Tests IniFile by writing values through one object and reading them back through another, or by
 * comparing the bytes on disk. Each test gets its own temporary folder from the fixture, whose
 * helpers put raw files in place and fetch them back. Changes collect in memory until updateFile()
 * or the destructor saves them, so many tests close a scope before they look at the file. The last
 * tests force a save to fail, through a blocked path, a file size limit or a read-only file, and
 * check the old content and the error text.
 */
#include "platform/inifile.h"

#include "tests/fuzz/korpus_testhelper.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cfloat>
#include <climits>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::IniFile;

namespace {

// Gives each test a fresh folder. The helpers work on names inside it, and test.ini is the usual
// default, so a test that needs one file need not name it.
class IniFileTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("test.ini")) const { return dir.filePath(name); }

    // The ASSERT leaves only this helper, not the calling test, which then goes on without the
    // file.
    void writeBytes(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray readBytes(const QString& name = QStringLiteral("test.ini")) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The written file as text, after checking it is UTF-16LE with BOM and CRLF line ends.
    QString writtenText(const QString& name = QStringLiteral("test.ini")) const
    {
        const QByteArray raw = readBytes(name);
        EXPECT_TRUE(raw.startsWith("\xFF\xFE"));
        EXPECT_EQ(raw.size() % 2, 0);
        // The first two bytes are the BOM, which must not show up in the text that callers
        // compare.
        const QString text = QStringDecoder(QStringConverter::Utf16LE)(raw.mid(2));
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n') {
                EXPECT_TRUE(i > 0 && text[i - 1] == u'\r') << "bare LF at " << i;
            }
        }
        return text;
    }

    // Runs while dir still exists, since members are destroyed only after TearDown. Files left at
    // the top level are handed on with their raw bytes; subfolders are not visited.
    void TearDown() override
    {
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            FuzzKorpusAblegen("inifile", readBytes(name));
    }

    QTemporaryDir dir;
};

TEST_F(IniFileTest, EveryKindOfValueSurvivesTheFile)
{
    // Extremes and values without an exact binary form, because the check below is for equality:
    // the text must carry enough digits to give back the identical double.
    const double floats[] = {0.1, -2.5, 3.141592653589793, 1e300, -1e-300, DBL_MIN, DBL_MAX, 0.0, 123456789.125};
    {
        IniFile ini(path());
        ini.writeString("Text", "Plain", "hello");
        ini.writeString("Text", "WithEquals", "a=b=c");
        ini.writeString("Text", "German", QStringLiteral("Größe ändern: 5 €"));
        ini.writeString("Text", "Empty", "");
        ini.writeString("Text", "Path", "C:\\Programme\\Tessel\\");
        ini.writeInteger("Num", "Zero", 0);
        ini.writeInteger("Num", "Min", INT_MIN);
        ini.writeInteger("Num", "Max", INT_MAX);
        ini.writeBool("Num", "Yes", true);
        ini.writeBool("Num", "No", false);
        for (int i = 0; i < int(std::size(floats)); ++i)
            ini.writeFloat("Float", QString("F%1").arg(i), floats[i]);
        ASSERT_TRUE(ini.updateFile()) << ini.errorString().toStdString();
        EXPECT_FALSE(ini.isDirty());
    }
    // A second object has only the file to go by, so these reads prove what was saved, not what
    // was in memory.
    IniFile ini(path());
    EXPECT_EQ(ini.readString("Text", "Plain", "x"), "hello");
    EXPECT_EQ(ini.readString("Text", "WithEquals", "x"), "a=b=c");
    EXPECT_EQ(ini.readString("Text", "German", "x"), QStringLiteral("Größe ändern: 5 €"));
    EXPECT_EQ(ini.readString("Text", "Empty", "x"), ""); // present but empty is not the default
    EXPECT_EQ(ini.readString("Text", "Path", "x"), "C:\\Programme\\Tessel\\");
    EXPECT_EQ(ini.readString("Text", "Missing", "x"), "x");
    EXPECT_EQ(ini.readInteger("Num", "Zero", 7), 0);
    EXPECT_EQ(ini.readInteger("Num", "Min", 7), INT_MIN);
    EXPECT_EQ(ini.readInteger("Num", "Max", 7), INT_MAX);
    EXPECT_TRUE(ini.readBool("Num", "Yes", false));
    EXPECT_FALSE(ini.readBool("Num", "No", true));
    EXPECT_EQ(ini.readString("Num", "Yes", ""), "1");
    EXPECT_EQ(ini.readString("Num", "No", ""), "0");
    for (int i = 0; i < int(std::size(floats)); ++i) {
        EXPECT_EQ(ini.readFloat("Float", QString("F%1").arg(i), -1), floats[i]) << i;
        EXPECT_FALSE(ini.readString("Float", QString("F%1").arg(i), "").contains(u',')) << i;
    }
    EXPECT_FALSE(ini.isDirty());
}

TEST_F(IniFileTest, AnIniInMemoryIsNeverWritten)
{
    // An object without a path might still leave a file in the working directory, so that is moved
    // into the empty test folder and later put back for the tests that follow.
    const QString vorher = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        IniFile ini;
        ini.writeInteger(QStringLiteral("S"), QStringLiteral("K"), 5);
        EXPECT_EQ(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 0), 5);
        EXPECT_TRUE(ini.updateFile());
    }
    QDir::setCurrent(vorher);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(IniFileTest, NamesDifferingOnlyInCaseAreOne)
{
    {
        IniFile ini(path());
        ini.writeString("Options", "Foo", "1");
        ini.writeString("OPTIONS", "FOO", "2");
        ini.writeString("options", "foo", "3");
        ini.writeString(QStringLiteral("Größe"), QStringLiteral("Schlüssel"), "u");
        EXPECT_EQ(ini.sections(), QStringList({"Options", QStringLiteral("Größe")}));
        EXPECT_EQ(ini.keys("oPtIoNs"), QStringList({"Foo"}));
        EXPECT_EQ(ini.readString("OpTiOnS", "fOO", ""), "3");
        // Case is compared letter by letter: ß does not equal SS, so GRÖSSE is another section and
        // the default comes back, while GRÖßE finds Größe.
        EXPECT_EQ(ini.readString(QStringLiteral("GRÖSSE"), QStringLiteral("SCHLÜSSEL"), "def"), "def");
        EXPECT_EQ(ini.readString(QStringLiteral("GRÖßE"), QStringLiteral("SCHLÜSSEL"), "def"), "u");
        EXPECT_TRUE(ini.valueExists("OPTIONS", "foo"));
        EXPECT_TRUE(ini.sectionExists("options"));
    }
    // The first spelling is the one on disk.
    const QString text = writtenText();
    EXPECT_TRUE(text.contains("[Options]\r\nFoo=3\r\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("FOO")) << text.toStdString();
}

TEST_F(IniFileTest, NumbersAndBooleansParseLikeTheOldConversions)
{
    struct Case {
        const char* text;
        int integer; // with default -7
        int boolean; // 1 true, 0 false, -1 default
    };
    // Hex counts as a 32-bit pattern, so 0xFFFFFFFF is -1, but 0x100000000 needs 33 bits and gives
    // the default, as does 2147483648 in decimal. A boolean is true for a nonzero integer and
    // false for 0; failing that, the words true and false count, while yes gives the default.
    const Case cases[] = {
        {"42", 42, 1},          {" 17 ", 17, 1},        {"-5", -5, 1},         {"+8", 8, 1},
        {"0", 0, 0},            {"0x1F", 31, 1},        {"0X1f", 31, 1},       {"$10", 16, 1},
        {"0xFFFFFFFF", -1, 1},  {"0x100000000", -7, -1}, {"2147483647", INT_MAX, 1},
        {"-2147483648", INT_MIN, 1}, {"2147483648", -7, -1}, {"99999999999", -7, -1},
        {"", -7, -1},           {"abc", -7, -1},        {"12abc", -7, -1},     {"1 2", -7, -1},
        {"--1", -7, -1},        {"0x", -7, -1},         {"true", -7, 1},       {"FALSE", -7, 0},
        {"yes", -7, -1},
        // Negating the hex pattern of INT_MIN must not overflow.
        {"-0x80000000", INT_MIN, 1}, {"-$80000000", INT_MIN, 1}, {"-0xFFFFFFFF", 1, 1}, {"-$1", -1, 1},
    };
    IniFile ini(path());
    for (const Case& c : cases) {
        ini.writeString("S", "K", c.text);
        EXPECT_EQ(ini.readInteger("S", "K", -7), c.integer) << c.text;
        // Run with both defaults, since with one alone a default could pass for a parsed value.
        EXPECT_EQ(ini.readBool("S", "K", true), c.boolean == -1 ? true : c.boolean == 1) << c.text;
        EXPECT_EQ(ini.readBool("S", "K", false), c.boolean == -1 ? false : c.boolean == 1) << c.text;
    }

    // A comma is taken as the decimal separator, but a second separator of either kind makes the
    // text invalid: 1.000,5 gives the default.
    const std::pair<const char*, double> floats[] = {
        {"1.5", 1.5}, {"1,5", 1.5}, {" -2.5e3 ", -2500}, {"7", 7}, {"abc", -1}, {"", -1}, {"1.5.5", -1}, {"1.000,5", -1},
    };
    for (const auto& [text, value] : floats) {
        ini.writeString("S", "F", text);
        EXPECT_EQ(ini.readFloat("S", "F", -1), value) << text;
    }
}

TEST_F(IniFileTest, ReadsEveryEncodingOfOldFiles)
{
    // Mixes CRLF and LF and puts spaces around one equals sign, so each encoding is also tested
    // for line splitting and trimming.
    const QString text = QStringLiteral("[Größe]\r\nSchlüssel=Wärme 20 €\nÖl = ÄÖÜ äöü ß\r\n");
    // The encoder writes no BOM by itself, so it is put in front by hand.
    auto utf16 = [&](QStringConverter::Encoding e, const char* bom) {
        return QByteArray(bom) + QStringEncoder(e)(text);
    };
    const std::pair<const char*, QByteArray> files[] = {
        {"utf8", text.toUtf8()},
        {"utf8bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf16le", utf16(QStringConverter::Utf16LE, "\xFF\xFE")},
        {"utf16be", utf16(QStringConverter::Utf16BE, "\xFE\xFF")},
        // Windows-1252: the euro sign is 0x80, the umlauts are 0xC4.. and 0xE4..
        {"ansi", QByteArray("[Gr\xF6\xDF" "e]\r\nSchl\xFC" "ssel=W\xE4rme 20 \x80\n\xD6l = \xC4\xD6\xDC \xE4\xF6\xFC \xDF\r\n")},
    };
    for (const auto& [name, bytes] : files) {
        writeBytes(name, bytes);
        IniFile ini(path(name));
        EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("Größe")})) << name;
        EXPECT_EQ(ini.readString(QStringLiteral("größe"), QStringLiteral("SCHLÜSSEL"), ""), QStringLiteral("Wärme 20 €")) << name;
        EXPECT_EQ(ini.readString(QStringLiteral("Größe"), QStringLiteral("öl"), ""), QStringLiteral("ÄÖÜ äöü ß")) << name;
    }
}

TEST_F(IniFileTest, RewritingKeepsLayoutCommentsAndOrder)
{
    writeBytes("test.ini", "; settings of the test\n"
                           "[Zeta]\n"
                           "  b = 2  \n"
                           "; about a\n"
                           "a=1\n"
                           "b=shadowed\n"
                           "not a key line\n"
                           "\n"
                           "[Alpha]\n"
                           "x=1\n"
                           "[zeta]\n"
                           "c=3\n");
    IniFile ini(path());
    // Joining sections and passing over the second b on load do not count as changes; otherwise
    // merely opening such a file would lead to a rewrite.
    EXPECT_FALSE(ini.isDirty());
    EXPECT_EQ(ini.sections(), QStringList({"Zeta", "Alpha"}));
    EXPECT_EQ(ini.keys("Zeta"), QStringList({"b", "a", "c"})); // a repeated section joins the first
    EXPECT_EQ(ini.readString("Zeta", "b", ""), "2");           // trimmed, and the first b wins

    ini.writeString("Zeta", "a", "1"); // the same value changes nothing
    EXPECT_FALSE(ini.isDirty());
    // New keys go after the last line of their section but before the blank line that parts it
    // from the next.
    ini.writeString("Zeta", "new", "n");
    ini.writeString("Beta", "y", "2");
    // Line breaks in a value become a space, so this stays one line and cannot open a section.
    // With the breaks kept, the forged x would come before the real one, and the first one wins.
    ini.writeString("Zeta", "evil", "1\r\n[Alpha]\nx=forged");
    ASSERT_TRUE(ini.updateFile()) << ini.errorString().toStdString();

    // Written back as it was read: UTF-8 with LF line ends.
    EXPECT_EQ(QString::fromUtf8(readBytes()), QStringLiteral("; settings of the test\n"
                                            "[Zeta]\n"
                                            "b=2\n"
                                            "; about a\n"
                                            "a=1\n"
                                            "not a key line\n"
                                            "c=3\n"
                                            "new=n\n"
                                            "evil=1 [Alpha] x=forged\n"
                                            "\n"
                                            "[Alpha]\n"
                                            "x=1\n"
                                            "\n"
                                            "[Beta]\n"
                                            "y=2\n"));
    IniFile again(path());
    EXPECT_EQ(again.readString("Alpha", "x", ""), "1");
}

// A file keeps the encoding and line ends it was read in, so a line a user appends by hand in
// that encoding is read at the next start; a new file takes the encoding its owner chose.
TEST_F(IniFileTest, WrittenBackInTheEncodingItWasRead)
{
    const QString text = QStringLiteral("[S]\r\nK=W\u00e4rme\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray kopf; // what the written file begins with
        QStringConverter::Encoding kodierung;
        const char* zusatz; // a character for the value written
    } faelle[] = {
        {"utf8", text.toUtf8(), "[S]", QStringConverter::Utf8, "\u20ac"},
        {"utf8lf", text.toUtf8().replace("\r\n", "\n"), "[S]", QStringConverter::Utf8, "\u20ac"},
        {"utf8bom", "\xEF\xBB\xBF" + text.toUtf8(), "\xEF\xBB\xBF[S]", QStringConverter::Utf8, "x"},
        {"utf16le", "\xFF\xFE" + QStringEncoder(QStringConverter::Utf16LE)(text), QByteArray("\xFF\xFE[\0", 4),
         QStringConverter::Utf16LE, "x"},
        {"utf16be", "\xFE\xFF" + QStringEncoder(QStringConverter::Utf16BE)(text), QByteArray("\xFE\xFF\0[", 4),
         QStringConverter::Utf16BE, "x"},
        {"ansi", "[S]\r\nK=W\xE4rme\r\n", "[S]", QStringConverter::Latin1, "x"},
        // A character Windows-1252 lacks: UTF-8 with BOM rather than a '?'.
        {"ansi-zeichen", "[S]\r\nK=W\xE4rme\r\n", "\xEF\xBB\xBF[S]", QStringConverter::Utf8, "\u0161\u2192"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString name = QString::fromLatin1(f.name) + QStringLiteral(".ini");
        writeBytes(name, f.bytes);
        // The added characters decide the last row: Windows-1252 has no arrow, so the whole file
        // moves to UTF-8.
        const QString wert = QStringLiteral("neu") + QString::fromUtf8(f.zusatz);
        {
            IniFile ini(path(name));
            ini.writeString(QStringLiteral("S"), QStringLiteral("Neu"), wert);
            ASSERT_TRUE(ini.updateFile());
        }
        QByteArray raw = readBytes(name);
        EXPECT_TRUE(raw.startsWith(f.kopf)) << raw.toHex().toStdString();
        const bool lf = QByteArray(f.name) == "utf8lf";
        // In UTF-16 a line end takes four bytes, two of them zero, so the length is given; a C
        // string would stop at the first zero.
        const QByteArray zeilenende = f.kodierung == QStringConverter::Utf16LE ? QByteArray("\r\0\n\0", 4)
                                      : f.kodierung == QStringConverter::Utf16BE ? QByteArray("\0\r\0\n", 4)
                                      : lf                                        ? QByteArray("\n")
                                                                                  : QByteArray("\r\n");
        EXPECT_TRUE(raw.endsWith(zeilenende)) << raw.toHex().toStdString();
        if (lf) {
            EXPECT_FALSE(raw.contains('\r'));
        }
        // A line appended by hand in the file's own encoding.
        const QString anhang = QStringLiteral("Hand=1") + (lf ? QStringLiteral("\n") : QStringLiteral("\r\n"));
        // The appended text is plain ASCII, so Latin-1 gives the same bytes as Windows-1252.
        if (f.kodierung == QStringConverter::Latin1)
            raw += anhang.toLatin1();
        else
            raw += QStringEncoder(f.kodierung)(anhang);
        writeBytes(name, raw);
        IniFile ini(path(name));
        // The umlaut from the original file, the value saved by the program and the line added by
        // hand must be readable together, which needs the whole file to be in one encoding.
        EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("K"), QString()), QStringLiteral("W\u00e4rme"));
        EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("Neu"), QString()), wert);
        EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("Hand"), QString()), QStringLiteral("1"));
    }

    // New files: UTF-16LE with BOM by default, or UTF-8 with LF as the owner chooses.
    {
        // Nothing calls updateFile() here; the file appears when the scope ends.
        IniFile ini(path(QStringLiteral("neu8.ini")), IniFile::Encoding::Utf8);
        ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("\u00e4"));
    }
    EXPECT_EQ(readBytes(QStringLiteral("neu8.ini")), QByteArray("[S]\nK=\xC3\xA4\n"));
    {
        IniFile ini(path(QStringLiteral("neu16.ini")));
        ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    }
    EXPECT_EQ(writtenText(QStringLiteral("neu16.ini")), QStringLiteral("[S]\r\nK=v\r\n"));
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey)
{
    {
        IniFile ini(path());
        ini.writeInteger("One", "a", 1);
        ini.writeInteger("One", "b", 2);
        ini.writeInteger("Two", "c", 3);
        ini.writeInteger("Three", "d", 4);
        // Saving clears the dirty flag, so the isDirty() check below is down to the deletions
        // alone.
        ASSERT_TRUE(ini.updateFile());

        ini.deleteKey("ONE", "A");
        ini.eraseSection("two");
        ini.deleteKey("Missing", "x"); // harmless
        ini.eraseSection("Missing");
        EXPECT_TRUE(ini.isDirty());
        EXPECT_EQ(ini.sections(), QStringList({"One", "Three"}));
        EXPECT_EQ(ini.keys("One"), QStringList({"b"}));
        EXPECT_TRUE(ini.keys("Two").isEmpty());
        EXPECT_FALSE(ini.valueExists("One", "a"));
        EXPECT_EQ(ini.readInteger("Three", "d", 0), 4); // indices after the erased section still hold
        ini.writeInteger("Two", "c", 5);                // comes back at the end
        EXPECT_EQ(ini.sections(), QStringList({"One", "Three", "Two"}));
    } // the destructor writes what is pending
    IniFile ini(path());
    EXPECT_EQ(ini.sections(), QStringList({"One", "Three", "Two"}));
    EXPECT_FALSE(ini.valueExists("One", "a"));
    EXPECT_EQ(ini.readInteger("One", "b", 0), 2);
    EXPECT_EQ(ini.readInteger("Two", "c", 0), 5);
}

TEST_F(IniFileTest, FailedSaveNamesTheFile)
{
    writeBytes("blocker", "I am a file, not a folder");
    // The path leads through a plain file, so no folder can be made there and the save must fail,
    // even for root.
    const QString name = path("blocker/Settings/test.ini");
    {
        IniFile ini(name);
        ini.writeString("S", "K", "V");
        EXPECT_FALSE(ini.updateFile());
        EXPECT_TRUE(ini.errorString().contains(name)) << ini.errorString().toStdString();
        // The changes stay pending after a failure, so a later save can still write them.
        EXPECT_TRUE(ini.isDirty());
    } // the destructor tries again and must stay quiet
    EXPECT_EQ(readBytes("blocker"), "I am a file, not a folder");
}

TEST_F(IniFileTest, FailedSaveKeepsTheOldFile)
{
    {
        IniFile ini(path());
        ini.writeString("S", "K", "old");
        ASSERT_TRUE(ini.updateFile());
    }
    // Compared after the failed save, to show the file was not truncated or half written.
    const QByteArray before = readBytes();

    // A file size limit makes the write fail even for root.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; an ordinary user could not raise the hard limit again.
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = true;
    QString error;
    {
        IniFile ini(path());
        // 10,000 characters take at least 10,000 bytes, well over the limit of 4096.
        ini.writeString("S", "K", QString(10000, u'x'));
        ok = ini.updateFile();
        // Copied out because the object must be gone before the limit is lifted: its destructor
        // tries again, and without the limit it would overwrite the old file.
        error = ini.errorString();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains(path())) << error.toStdString();
    EXPECT_EQ(readBytes(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"test.ini"})); // no temporary left behind
}

// A file the user may not replace says why, not a bare "write error" (QSaveFile's own text,
// "Existing file ... is not writable", is no reason the user's language knows). Root may replace
// any file, so the save runs in a child process as an ordinary user when the test runs as root.
TEST_F(IniFileTest, AFileThatMayNotBeReplacedSaysTheRealReason)
{
    writeBytes("Projekt.set", "[Tessel]\r\nAutoSave=0\r\n");
    ASSERT_EQ(chmod(QFile::encodeName(path("Projekt.set")).constData(), 0444), 0);
    // The child may run as another user, who needs access to the folder. As the folder is open to
    // everyone, the file's own mode is the obstacle being tested.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    int rohr[2];
    ASSERT_EQ(pipe(rohr), 0);
    // Check results recorded in the child would be lost to the parent, so the child sends the
    // outcome as text through the pipe and the parent does the checking.
    const pid_t kind = fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        close(rohr[0]);
        // The group goes first: once the user is no longer root, the process has no right to
        // change it. Exit code 2 means this step failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        IniFile ini(path("Projekt.set"));
        ini.writeString("Tessel", "AutoSave", "1");
        const QByteArray text = ini.updateFile() ? QByteArray("saved") : ini.errorString().toUtf8();
        const bool ok = write(rohr[1], text.constData(), size_t(text.size())) == text.size();
        // _exit skips destructors; a normal return would run the QTemporaryDir destructor in the
        // child and delete the folder under the parent. Code 3 stands for an incomplete write to
        // the pipe.
        _exit(ok ? 0 : 3);
    }
    // While the parent holds a write end, the read loop below never sees the end of the data.
    close(rohr[1]);
    QByteArray text;
    char puffer[512];
    // Reading until the pipe closes comes before waitpid, so a child with more text than the pipe
    // holds cannot block both.
    for (ssize_t n; (n = read(rohr[0], puffer, sizeof puffer)) > 0;)
        text.append(puffer, n);
    close(rohr[0]);
    int status = 0;
    ASSERT_EQ(waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const QString meldung = QString::fromUtf8(text);
    EXPECT_TRUE(meldung.contains(QStringLiteral("Zugriff verweigert"))) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(path("Projekt.set"))) << meldung.toStdString();
    EXPECT_FALSE(meldung.contains(QStringLiteral("Schreibfehler"))) << meldung.toStdString();
    EXPECT_EQ(readBytes("Projekt.set"), "[Tessel]\r\nAutoSave=0\r\n");
}

} // namespace
