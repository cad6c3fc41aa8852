/*
 * Checks the exported ShowVorrak, first loaded into the test process itself, then through a host
 * program run as a child process. The call returns only after its modal windows are closed, so a
 * timer has to work them in both cases. The host is copied under a chosen name into the folder
 * that holds the table, since name and folder decide what it shows, and its printed lines are
 * compared.
 */
#include "platform/library.h"
#include "tests/hwlist/dbffixture.h"
#include "hwlist/geraetetabelle.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using ShowVorrakFn = void (*)(bool, bool, bool, bool);

TEST(ShowVorrak, LoadedTwiceInOneProcessAndClosedFromATimer)
{
    // The library object ends with each round, so the second round loads it afresh while the
    // application object lives on.
    for (int runde = 0; runde < 2; ++runde) {
        platform::SharedLibrary lib;
        ASSERT_TRUE(lib.load(QStringLiteral(TESSEL_VORRAK_LIB))) << lib.errorString().toStdString();
        auto show = lib.function<ShowVorrakFn>("ShowVorrak");
        ASSERT_NE(show, nullptr);
        // Nothing but the export is visible.
        EXPECT_EQ(lib.symbol("_Z16ReadLanguageIndexv"), nullptr);
        EXPECT_EQ(lib.symbol("SprachIndex"), nullptr);
        int geschlossen = 0;
        QTimer timer;
        // Closes whatever is modal (a message about the table this folder lacks, then the window).
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* w = QApplication::activeModalWidget()) {
                // Only the hardware window is counted, so a message box closed on the way does not
                // upset the expected 1.
                if (w->objectName() == QLatin1String("Form_Hardware"))
                    ++geschlossen;
                w->close();
            }
        });
        timer.start(10);
        show(true, false, false, false);
        timer.stop();
        EXPECT_EQ(geschlossen, 1) << runde;
    }
}

class VorrakHost : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(hwtest::schreibeTabelle(dir.path())); }
    QStringList starte(const QString& name, const QStringList& flags, bool bearbeiten = false)
    {
        const QString host = dir.filePath(name);
        // QFile::copy refuses to overwrite, and one test starts the same name several times.
        QFile::remove(host);
        EXPECT_TRUE(QFile::copy(QStringLiteral(TESSEL_VORRAK_HOST), host));
        QProcess p;
        QStringList args{QStringLiteral(TESSEL_VORRAK_LIB)};
        args << flags;
        if (bearbeiten)
            args << "edit";
        p.start(host, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    QTemporaryDir dir;
};

TEST_F(VorrakHost, EditionFlagFiltersTheList)
{
    // Of the five devices the first flag leaves three and the fourth leaves one. With no flag set
    // all five show and the reset button has nothing to undo, so it is disabled.
    EXPECT_EQ(starte("tessel40", {"1", "0", "0", "0"}), (QStringList{"rows=3", "reset=1", "alt=hidden"}));
    EXPECT_EQ(starte("tessel40", {"0", "0", "0", "1"}), (QStringList{"rows=1", "reset=1", "alt=hidden"}));
    EXPECT_EQ(starte("tessel40", {"0", "0", "0", "0"}), (QStringList{"rows=5", "reset=0", "alt=hidden"}));
}

TEST_F(VorrakHost, HostNamedVorrakExeMaintainsTheTable)
{
    // Under this name the extra column is visible and the host edits column 10 of the first row
    // shown. Loading the table again proves the edit reached the file, where that device is the
    // second record.
    EXPECT_EQ(starte("vorrak.exe", {"0", "0", "0", "0"}, true),
              (QStringList{"rows=5", "reset=0", "alt=visible", "edit=1"}));
    TGeraeteTabelle t;
    ASSERT_TRUE(t.lade(dir.filePath("DEVICES.DBF")));
    EXPECT_EQ(t.geraete()[1][TFeld::OTHER], QStringLiteral("Edited")); // first row by maker: A1
    EXPECT_TRUE(QFile::exists(dir.filePath("SPRACHE.INI"))); // the language dialog's OK stored it
}

} // namespace
