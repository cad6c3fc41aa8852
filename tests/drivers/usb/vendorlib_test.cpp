// The binding kit on the stand-in libraries: where a library is looked for, and the unload at
// the program's end.

#include "drivers/usb/ch341.h"
#include "drivers/usb/ftdi.h"
#include "platform/library.h"
#include "platform/vendorlib.h"
#include "platform/winpath.h"
#include "tests/drivers/usb/usb_testhelper.h"
#include "tests/support/standin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class VendorLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::unloadVendorLibraries();
        ASSERT_TRUE(ordner.isValid());
    }
    void TearDown() override
    {
        platform::unloadVendorLibraries();
        platform::setLibrarySearchDirs({});
        platform::setSettingsBaseDirOverride(QString());
        SprachIndex = 0;
        Ch341Bibliothek().setPath(QString());
        FtdiBibliothek().setPath(QString());
    }
    // The stand-in under the vendor's file name in a folder of its own.
    QString ablegen(const QString& unter, const char* standin, const char* name)
    {
        QDir().mkpath(ordner.filePath(unter));
        const QString ziel = ordner.filePath(unter + QLatin1Char('/') + QLatin1String(name));
        EXPECT_TRUE(QFile::copy(QString::fromLatin1(standin), ziel));
        return ziel;
    }
    QTemporaryDir ordner;
};

TEST_F(VendorLibTest, FoundInTheLibraryFoldersOnly)
{
    const QString imArbeitsordner = ablegen(QStringLiteral("arbeit"), TESSEL_STANDIN_CH341, Ch341LibName);
    const QString alt = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(ordner.filePath(QStringLiteral("arbeit"))));
    platform::setLibrarySearchDirs({ordner.filePath(QStringLiteral("leer")), QStringLiteral("relativ")});
    EXPECT_FALSE(LoadCh341Library()) << "the working folder is not searched";
    EXPECT_TRUE(Ch341Bibliothek().failure().contains(QLatin1String(Ch341LibName)));
    Ch341Bibliothek().setPath(QLatin1String(Ch341LibName));
    EXPECT_FALSE(LoadCh341Library()) << "a relative path the user set is refused";
    Ch341Bibliothek().setPath(QString());
    QDir::setCurrent(alt);

    // Tried again on the next call: now it is in a library folder.
    const QString pfad = ablegen(QStringLiteral("lib"), TESSEL_STANDIN_CH341, Ch341LibName);
    platform::setLibrarySearchDirs({ordner.filePath(QStringLiteral("leer")), ordner.filePath(QStringLiteral("lib"))});
    ASSERT_TRUE(LoadCh341Library());
    EXPECT_EQ(Ch341Bibliothek().resolvedPath(), pfad);
    EXPECT_TRUE(Ch341Bibliothek().failure().isEmpty());
    EXPECT_NE(Ch341Entry<ch341::Geraet>(ch341StreamSPI3), nullptr);
    EXPECT_FALSE(standin::isMapped(imArbeitsordner));
}

TEST_F(VendorLibTest, LibraryLackingAnEntryIsNotKept)
{
    Ch341Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_CH341_PARTIAL));
    EXPECT_FALSE(LoadCh341Library());
    EXPECT_TRUE(Ch341Bibliothek().failure().contains(QStringLiteral("CH341StreamSPI3")));
    EXPECT_FALSE(standin::isMapped(QStringLiteral(TESSEL_STANDIN_CH341_PARTIAL)));
    for (int e = 0; e < ch341EintragAnzahl; ++e)
        EXPECT_EQ(Ch341Bibliothek().entry(e), nullptr);
}

// The main window's end frees every bound library once; a second call has nothing left to do.
TEST_F(VendorLibTest, UnloadAtTheEndFreesWhatWasLoadedOnce)
{
    Ch341Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_CH341));
    FtdiBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_FTD2XX));
    ASSERT_TRUE(LoadCh341Library());
    ASSERT_TRUE(LoadCh341Library());
    ASSERT_TRUE(LoadFtdiLibrary());
    const int ch341Frei = Ch341Bibliothek().unloadCount();
    const int ftdiFrei = FtdiBibliothek().unloadCount();
    EXPECT_TRUE(standin::isMapped(QStringLiteral(TESSEL_STANDIN_CH341)));
    EXPECT_TRUE(standin::isMapped(QStringLiteral(TESSEL_STANDIN_FTD2XX)));

    platform::unloadVendorLibraries();
    platform::unloadVendorLibraries();
    EXPECT_FALSE(Ch341Loaded());
    EXPECT_FALSE(FtdiLoaded());
    EXPECT_EQ(Ch341Bibliothek().unloadCount(), ch341Frei + 1);
    EXPECT_EQ(FtdiBibliothek().unloadCount(), ftdiFrei + 1);
    EXPECT_FALSE(standin::isMapped(QStringLiteral(TESSEL_STANDIN_CH341)));
    EXPECT_FALSE(standin::isMapped(QStringLiteral(TESSEL_STANDIN_FTD2XX)));
    EXPECT_EQ(Ch341Entry<ch341::Geraet>(ch341OpenDevice), nullptr);
}

// The settings folder's LIBRARIES.INI: a path the user set for a library file comes first, and
// folders of his own are searched after the program's; a relative path is refused.
TEST_F(VendorLibTest, PathsAndFoldersOfTheSettingsAreUsed)
{
    platform::setSettingsBaseDirOverride(ordner.filePath(QStringLiteral("einst")));
    const QString eigen = ablegen(QStringLiteral("eigen"), TESSEL_STANDIN_CH341, "wch-bruecke.so");
    QString fehler;
    ASSERT_TRUE(platform::setConfiguredLibraryPath(QLatin1String(Ch341LibName), eigen, &fehler)) << fehler.toStdString();
    EXPECT_EQ(Ch341Bibliothek().chosenPath(), eigen);
    ASSERT_TRUE(LoadCh341Library());
    EXPECT_EQ(Ch341Bibliothek().resolvedPath(), eigen);
    EXPECT_FALSE(platform::setConfiguredLibraryPath(QLatin1String(Ch341LibName), QStringLiteral("rel/libch341.so")));
    EXPECT_EQ(platform::configuredLibraryPath(QLatin1String(Ch341LibName)), eigen) << "the refused path changed nothing";

    // A folder of the user's, added by hand to the file.
    const QString ftdi = ablegen(QStringLiteral("hersteller"), TESSEL_STANDIN_FTD2XX, FtdiLibName);
    {
        QFile ini(platform::libraryPathsFile());
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("Folders=/nirgends;" + ordner.filePath(QStringLiteral("hersteller")).toUtf8() + "\n");
    }
    EXPECT_EQ(platform::librarySearchDirs().mid(2),
              (QStringList{QStringLiteral("/nirgends/"), ordner.filePath(QStringLiteral("hersteller/"))}));
    ASSERT_TRUE(LoadFtdiLibrary());
    EXPECT_EQ(FtdiBibliothek().resolvedPath(), ftdi);
}

// A library that is not there: the one message names the file and the folders searched, in the
// user's language; one that lacks an entry names the entry.
TEST_F(VendorLibTest, TheMessageSaysWhatIsMissingAndWhere)
{
    platform::setLibrarySearchDirs({ordner.filePath(QStringLiteral("a")), ordner.filePath(QStringLiteral("b"))});
    usbtest::Warnungen warnungen;
    const struct {
        int sprache;
        const char* text;
    } faelle[] = {{0, "wurde nicht gefunden"}, {1, "was not found"}, {2, "est introuvable"}};
    for (const auto& f : faelle) {
        SprachIndex = uint8_t(f.sprache);
        warnungen.liste.clear();
        TCH341A t;
        EXPECT_FALSE(t.CheckDLL());
        ASSERT_EQ(warnungen.liste.size(), 1);
        const QString& m = warnungen.liste[0];
        EXPECT_TRUE(m.contains(QStringLiteral("\"libch341.so\""))) << m.toStdString();
        EXPECT_TRUE(m.contains(QString::fromUtf8(f.text))) << m.toStdString();
        EXPECT_TRUE(m.contains(ordner.filePath(QStringLiteral("a"))) && m.contains(ordner.filePath(QStringLiteral("b"))))
            << m.toStdString();
    }
    SprachIndex = 0;
    Ch341Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_CH341_PARTIAL));
    warnungen.liste.clear();
    TCH341A t;
    EXPECT_FALSE(t.CheckDLL());
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral(TESSEL_STANDIN_CH341_PARTIAL)));
    EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral("Einsprungpunkt CH341StreamSPI3")));
}

} // namespace
