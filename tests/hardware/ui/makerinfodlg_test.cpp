/*
 * Tests the dialog that holds three maker links and shows the address of one of them. On opening
 * it goes to the first link that is filled in, and its buttons switch to the others.
 * RunHerstellerDlg wraps it in a modal call that writes the edited links back into the caller's
 * array, and InstallHerstellerDlg makes the dialog reachable through HardwareDienste(). Language
 * and services are globals, which the fixture resets after each test.
 */
#include "hardware/ui/makerinfodlg.h"

#include "hardware/hardwaredienste.h"
#include "base/translate.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class MakerInfoDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QApplication::instance()) {
            // Static because QApplication refers to argc and argv during its whole life.
            static int argc = 1;
            static char name[] = "test_core_ui";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives for the whole test program
        }
    }
    // A test may leave a service that captures its own local variables by reference, so the
    // services are replaced by empty ones before those could be called again.
    void TearDown() override
    {
        SprachIndex = 0;
        HardwareDienste() = THardwareDienste{};
    }
};

TEST_F(MakerInfoDlgTest, OpensTheFirstFilledLink)
{
    // Only the third filled, the second filled ahead of the third, and none filled, where the
    // address stays empty.
    const struct {
        const char* links[3];
        const char* shown;
    } cases[] = {{{"", "", "https://example.com/haendler"}, "https://example.com/haendler"},
                 {{"", "https://example.com/datenblatt", "https://example.com/c"}, "https://example.com/datenblatt"},
                 {{"", "", ""}, ""}};
    for (const auto& c : cases) {
        THerstellerDlg dlg;
        dlg.LinkEdit1->setText(c.links[0]);
        dlg.LinkEdit2->setText(c.links[1]);
        dlg.LinkEdit3->setText(c.links[2]);
        // The start address is chosen on showing, so the fields must be filled before.
        dlg.show();
        EXPECT_EQ(dlg.CurrentAddress(), c.shown);
        EXPECT_EQ(dlg.WebBrowser1->toPlainText().trimmed(), c.shown);
        dlg.close();
    }
}

TEST_F(MakerInfoDlgTest, ButtonsNavigateAndLinksOpenOutside)
{
    THerstellerDlg dlg;
    dlg.LinkEdit1->setText("https://example.com/a");
    // Taken as markup, the tag would vanish from the page; the plain text must still contain it.
    dlg.LinkEdit2->setText("https://example.com/<b>");
    dlg.show();
    dlg.Button2->click();
    EXPECT_EQ(dlg.CurrentAddress(), "https://example.com/<b>");
    EXPECT_EQ(dlg.WebBrowser1->toPlainText().trimmed(), "https://example.com/<b>") << "the address is shown as text";
    dlg.Button3->click();
    EXPECT_EQ(dlg.CurrentAddress(), "") << "an empty field navigates too";

    QString opened;
    HardwareDienste().OpenLink = [&](const QString& link) { opened = link; };
    dlg.ConnectBtn->click();
    // Emitted by hand in place of a mouse click on the link. The address goes to the OpenLink
    // service, here a recorder, so no browser is started.
    emit dlg.WebBrowser1->anchorClicked(QUrl("https://example.com/a"));
    EXPECT_EQ(opened, "https://example.com/a");
    dlg.close();
}

TEST_F(MakerInfoDlgTest, ClosingKeepsEditsAndCaptionLosesLineBreak)
{
    std::array<QString, 3> links{"https://example.com/a", "", ""};
    QString title;
    // Queued before the modal call below, whose event loop runs it.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<THerstellerDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        title = dlg->windowTitle();
        dlg->LinkEdit2->setText("https://example.com/neu");
        dlg->reject(); // the window's close button or Escape
    });
    const int result = RunHerstellerDlg("Relais\rkarte", links);
    // There is no way to discard: even reject() ends with 1, and the changed link is in the array.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(links[1], "https://example.com/neu");
    // The carriage return in the caption becomes a space in the title.
    EXPECT_EQ(title, "Relais karte");
}

TEST_F(MakerInfoDlgTest, GroupCaptionByLanguage)
{
    const std::pair<uint8_t, const char*> cases[] = {
        {0, "Internet aufrufen..."}, {1, "Retrieve information from..."}, {2, "Recherchez l´information de..."}};
    for (auto [sprache, caption] : cases) {
        // Must be set before the dialog is constructed. Only the group caption differs here;
        // window title and button text are the same in the three languages.
        SprachIndex = sprache;
        THerstellerDlg dlg;
        EXPECT_EQ(dlg.GroupBox1->title(), QString::fromUtf8(caption));
        EXPECT_EQ(dlg.windowTitle(), "HerstellerInfo");
        EXPECT_EQ(dlg.Button3->text(), "Link 3");
    }
}

TEST_F(MakerInfoDlgTest, InstallsItselfAsTheMakerDialog)
{
    InstallHerstellerDlg();
    ASSERT_TRUE(bool(HardwareDienste().HerstellerDlg));
    std::array<QString, 3> links;
    QTimer::singleShot(0, [] {
        // Closing the window is enough to end the modal call with 1.
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    EXPECT_EQ(HardwareDienste().HerstellerDlg("Karte", links), 1);
}

} // namespace
