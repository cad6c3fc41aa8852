/*
 * Checks the helpers around standard dialogs: storing custom colours, choosing a colour, centring
 * a modal form over another widget, and opening help. Calls that block in a dialog are answered by
 * whenModal, which must be armed before the call. The helpers read global paths and the language
 * index, so the fixture and the tests point these at a temporary directory and put them back
 * afterwards.
 */
#include "hardware/ui/dialoghelpers.h"
#include "help/hilfefenster.h"

#include "base/publics.h"
#include "base/translate.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Each test gets its own empty directory as settings path, so no settings of the user are read or
// overwritten and no file is left over from another test.
class DialogHelpersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A process can have only one application object, and another suite in the same program
        // may have created it already.
        if (!QApplication::instance()) {
            // QApplication keeps references to argc and argv for as long as it lives, so they must
            // not be locals of this function.
            static int argc = 1;
            static char name[] = "test_core_ui";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives for the whole test program
        }
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedSettings_ = EinstellungsPfad;
        EinstellungsPfad = dir.path() + QLatin1Char('/');
    }
    void TearDown() override { EinstellungsPfad = savedSettings_; }

    // Runs action on the modal dialog as soon as it is up.
    static void whenModal(std::function<void(QWidget*)> action)
    {
        // Runs once an event loop is processing events, which is the case inside the blocking
        // call. If no modal widget is up yet, it queues itself again, so the action runs at most
        // once per call.
        QTimer::singleShot(0, [action] {
            QWidget* w = QApplication::activeModalWidget();
            if (w)
                action(w);
            else
                whenModal(action);
        });
    }

    QTemporaryDir dir;

private:
    QString savedSettings_;
};

TEST_F(DialogHelpersTest, CustomColoursRoundTrip)
{
    const QString file = CustomColorsFileName();
    EXPECT_TRUE(file.startsWith(dir.path()));
    EXPECT_FALSE(LoadCustomColors(file)); // optional file
    // Slots 0 and 15 are the first and the last of the 16 custom colours of QColorDialog.
    QColorDialog::setCustomColor(0, QColor(0x12, 0x34, 0x56));
    QColorDialog::setCustomColor(15, QColor(0xAB, 0xCD, 0xEF));
    ASSERT_TRUE(SaveCustomColors(file));
    // The slots are global to QColorDialog. Overwriting them makes sure the values checked below
    // come from the file.
    QColorDialog::setCustomColor(0, Qt::black);
    QColorDialog::setCustomColor(15, Qt::black);
    ASSERT_TRUE(LoadCustomColors(file));
    EXPECT_EQ(QColorDialog::customColor(0), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(QColorDialog::customColor(15), QColor(0xAB, 0xCD, 0xEF));

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Slot 0 comes first, as one line of hexadecimal digits: 0x12, 0x34, 0x56 gives #123456.
    EXPECT_TRUE(f.readAll().startsWith("#123456\n"));
}

TEST_F(DialogHelpersTest, SelectColorReturnsTheChoiceAndKeepsCustomColours)
{
    QColorDialog::setCustomColor(3, QColor(1, 2, 3));
    whenModal([](QWidget* w) {
        auto* dlg = qobject_cast<QColorDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->setCurrentColor(QColor(10, 20, 30));
        dlg->accept();
    });
    EXPECT_EQ(SelectColor(qRgb(200, 100, 0)), qRgb(10, 20, 30));
    // Nothing in this test saves the colours itself and the directory was empty, so SelectColor
    // has written the file.
    EXPECT_TRUE(QFile::exists(CustomColorsFileName()));

    // After a cancelled dialog the colour passed in comes back unchanged.
    whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(SelectColor(qRgb(200, 100, 0)), qRgb(200, 100, 0));
}

TEST_F(DialogHelpersTest, ShowModalCenteredPlacesTheFormOverTheOther)
{
    // Without a form there is nothing to show, and the result is 0.
    EXPECT_EQ(ShowModalCentered(nullptr, nullptr), 0);
    QWidget over;
    over.setGeometry(100, 100, 400, 300);
    over.show();
    QDialog form;
    form.resize(100, 50);
    // Taken while the form is on screen, since the position is what the call decides.
    QPoint shownCentre;
    whenModal([&](QWidget* w) {
        shownCentre = w->geometry().center();
        // An unusual result code, to show that it is passed through as the return value.
        static_cast<QDialog*>(w)->done(5);
    });
    EXPECT_EQ(ShowModalCentered(&form, &over), 5);
    // The other widget spans 100 to 499 by 100 to 399, so its centre is (299, 249) in whole
    // pixels. Two pixels of difference are allowed for rounding.
    EXPECT_LE((shownCentre - over.geometry().center()).manhattanLength(), 2);
    EXPECT_EQ(form.size(), QSize(100, 50));
}

TEST_F(DialogHelpersTest, AMissingHelpFileIsSaidWithItsPath)
{
    const QString saved = ProgrammPfad;
    // The directory holds no help folder, so the lookup must fail.
    ProgrammPfad = dir.path() + QLatin1Char('/');
    EXPECT_EQ(HelpFileName(), dir.filePath(QStringLiteral("help/de/index.html")));
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    ShowHelpContext(0);
    EXPECT_TRUE(text.contains(QStringLiteral("Hilfedatei fehlt"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(HelpFileName()))) << text.toStdString();
    EXPECT_EQ(icon, QMessageBox::Warning);
    // A compiled program has no help and says nothing.
    CompiledFlag = true;
    // No handler is armed here, so a message box would block the test.
    ShowHelpContext(18030);
    // Both globals must be put back, or later tests would run as a compiled program with a wrong
    // path.
    CompiledFlag = false;
    ProgrammPfad = saved;
}

// Builds small German and English help folders and asks for the same contexts in each of three
// languages.
TEST_F(DialogHelpersTest, AContextOpensItsTopicInTheHelpWindowOfTheLanguage)
{
    const QString saved = ProgrammPfad;
    const uint8_t sprache = SprachIndex;
    ProgrammPfad = dir.path() + QLatin1Char('/');
    for (const char* s : {"de", "en"}) {
        QDir(dir.path()).mkpath(QStringLiteral("help/") + QLatin1String(s));
        for (const char* seite : {"index.html", "TBTCNT4.html"}) {
            QFile f(dir.filePath(QStringLiteral("help/%1/%2").arg(QLatin1String(s), QLatin1String(seite))));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<html><body>x</body></html>");
        }
        // Each line maps a context number to a topic, separated by a tab: 24000 leads to TBTCNT4,
        // which is opened as TBTCNT4.html.
        QFile k(dir.filePath(QStringLiteral("help/%1/kontexte.txt").arg(QLatin1String(s))));
        ASSERT_TRUE(k.open(QIODevice::WriteOnly));
        k.write("24000\tTBTCNT4\n");
    }
    // French readers' contents beside the English topics.
    QFile fr(dir.filePath(QStringLiteral("help/en/index_fr.html")));
    ASSERT_TRUE(fr.open(QIODevice::WriteOnly));
    fr.write("<html><body>fr</body></html>");
    // The object lives until the end of the test, so it is closed here to get the buffered text
    // onto the disk before the page is opened.
    fr.close();
    // One window serves all passes; it is closed at the end of each so that the next must show it
    // again.
    THilfeFenster& hilfe = THilfeFenster::Instanz();
    // Language 2 shares the topics of help/en and differs only in its contents page.
    for (uint8_t s : {0, 1, 2}) {
        SprachIndex = s;
        ShowHelpContext(24000);
        EXPECT_TRUE(hilfe.isVisible());
        EXPECT_EQ(hilfe.AktuelleSeite(), dir.filePath(s == 0 ? "help/de/TBTCNT4.html" : "help/en/TBTCNT4.html"));
        // Context 0 stands for the contents page.
        ShowHelpContext(0);
        EXPECT_EQ(hilfe.AktuelleSeite(),
                  dir.filePath(s == 0 ? "help/de/index.html" : s == 1 ? "help/en/index.html" : "help/en/index_fr.html"));
        hilfe.close();
    }
    SprachIndex = sprache;
    ProgrammPfad = saved;
}

} // namespace
