/*
 * Works the OPC client dialog without showing it: each test builds one, fills it through Setzen,
 * uses its public widgets as a user would, and reads the outcome from those widgets or from
 * Auswahl. The texts depend on the global SprachIndex, which the language test sets before it
 * builds a dialog and the fixture puts back to 0 after each test. A QApplication has to exist
 * before the first widget, so the suite set-up makes one and loads the translations.
 */
#include "drivers/net/ui/opcclientdlg.h"

#include "base/translate.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

void opcApp()
{
    if (!QApplication::instance()) {
        // QApplication takes argc by reference and goes on using argv, so all three must live as
        // long as it does; hence static.
        static int argc = 1;
        static char name[] = "test_drivers_net_ui";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    InitTranslations();
}

QStringList opcGewaehlt(const TOPCclientDlg& d)
{
    QStringList r;
    for (int i = 0; i < d.lbUsedItems->count(); ++i)
        r << d.lbUsedItems->item(i)->text();
    return r;
}

class OpcClientDlg : public ::testing::Test {
protected:
    static void SetUpTestSuite() { opcApp(); }
    // Runs after a failed test too, so a language left by an aborted loop does not reach the next
    // test.
    void TearDown() override { SprachIndex = 0; }
};

TEST_F(OpcClientDlg, NoticeAndTextsInEachLanguage)
{
    struct Fall {
        uint8_t sprache;
        const char *hinweis, *gruppe1, *gruppe3, *add, *clear, *cancel;
    } faelle[] = {
        {0, "OPC DA 2.0 wird unter Linux nicht unterstützt.", "Verbinden mit Host (Name oder IP, leer für lokalen PC)",
         "Update rate", "&Hinzufügen", "Liste &löschen", "Abb&rechen"},
        {1, "OPC DA 2.0 is not supported on this system.", "Connect to host (Name or IP, empty for local host)",
         "Update rate", "&Add", "&Clear", "&Cancel"},
        {2, "OPC DA 2.0 n´est pas pris en charge sur ce système.", "Connexion hôte (Nom ou IP, vide pour hôte local)",
         "Freq. MAJ", "&Ajouter", "&Effacer liste", "&Annuler"},
    };
    for (const Fall& f : faelle) {
        // The cast is needed because a uint8_t prints as a character, not as a number.
        SCOPED_TRACE(int(f.sprache));
        SprachIndex = f.sprache;
        TOPCclientDlg d;
        d.Setzen({});
        EXPECT_EQ(d.Hinweis->text(), QString::fromUtf8(f.hinweis));
        EXPECT_EQ(d.GroupBox1->title(), QString::fromUtf8(f.gruppe1));
        EXPECT_EQ(d.GroupBox3->title(), QString::fromUtf8(f.gruppe3));
        EXPECT_EQ(d.AddBtn->text(), QString::fromUtf8(f.add));
        EXPECT_EQ(d.ClearBtn->text(), QString::fromUtf8(f.clear));
        EXPECT_EQ(d.CancelBtn->text(), QString::fromUtf8(f.cancel));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("OPC Data Access 2.0 Client"));
    }
}

TEST_F(OpcClientDlg, StoredChoiceShownAndItemButtonsActAsTheyShould)
{
    TOPCclientDlg d;
    d.Setzen({QStringLiteral("leitstand"), QStringLiteral("Srv.1"), 750,
              {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}});
    EXPECT_EQ(d.HostEdit->text(), QStringLiteral("leitstand"));
    EXPECT_EQ(d.cbServers->currentText(), QStringLiteral("Srv.1"));
    EXPECT_EQ(d.seUpdateRate->value(), 750);
    EXPECT_EQ(d.lbItems->count(), 0); // no server to browse
    EXPECT_FALSE(d.BrowseBtn->isEnabled());
    EXPECT_FALSE(d.AddBtn->isEnabled());
    // Nothing chosen: only Clear.
    EXPECT_FALSE(d.DelBtn->isEnabled());
    EXPECT_FALSE(d.UpBtn->isEnabled());
    EXPECT_FALSE(d.DownBtn->isEnabled());
    EXPECT_TRUE(d.ClearBtn->isEnabled());

    // Row 0 of four: nothing lies above it, so Up is off. Moving "a" down swaps it with "b", and
    // the selection goes along to row 1.
    d.lbUsedItems->setCurrentRow(0);
    EXPECT_FALSE(d.UpBtn->isEnabled());
    EXPECT_TRUE(d.DownBtn->isEnabled());
    d.DownBtn->click();
    EXPECT_EQ(opcGewaehlt(d), (QStringList{"b", "a", "c", "d"}));
    EXPECT_EQ(d.lbUsedItems->currentRow(), 1);
    d.lbUsedItems->setCurrentRow(3);
    EXPECT_FALSE(d.DownBtn->isEnabled());
    // "d" moves from row 3 to row 2 and stays selected, which is why the Del click after it
    // removes "d" and not "c".
    d.UpBtn->click();
    EXPECT_EQ(opcGewaehlt(d), (QStringList{"b", "a", "d", "c"}));
    d.DelBtn->click();
    EXPECT_EQ(opcGewaehlt(d), (QStringList{"b", "a", "c"}));

    d.HostEdit->setText(QString());
    // Typed in, not picked from the list: a server name counts even when no browsing found it.
    d.cbServers->setEditText(QStringLiteral("Srv.2"));
    d.seUpdateRate->setValue(20);
    const TOPCAuswahl a = d.Auswahl();
    EXPECT_TRUE(a.HostName.isEmpty());
    EXPECT_EQ(a.ServerName, QStringLiteral("Srv.2"));
    EXPECT_EQ(a.UpdateRate, 20);
    EXPECT_EQ(a.Items, (QStringList{"b", "a", "c"}));

    d.ClearBtn->click();
    EXPECT_EQ(d.lbUsedItems->count(), 0);
    EXPECT_FALSE(d.ClearBtn->isEnabled());
}

TEST_F(OpcClientDlg, RateOutsideTheRangeIsShownClampedAndKept)
{
    TOPCclientDlg d;
    // The box holds 10 to 100000. A stored 5 shows as 10 and 250000 as 100000, yet Auswahl hands
    // back the stored number while the box is untouched.
    for (int64_t gespeichert : {int64_t(5), int64_t(250000)}) {
        d.Setzen({{}, {}, gespeichert, {}});
        EXPECT_EQ(d.seUpdateRate->value(), gespeichert < 10 ? 10 : 100000);
        EXPECT_EQ(d.Auswahl().UpdateRate, gespeichert);
    }
    // Once the box is changed its own value counts, and the stored 250000 is dropped.
    d.seUpdateRate->setValue(11);
    EXPECT_EQ(d.Auswahl().UpdateRate, 11);
}

} // namespace
