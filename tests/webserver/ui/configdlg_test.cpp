/*
 * Runs the settings dialog and the password dialog without a user and checks what they accept and
 * show. Each round fills a dialog through Prepare, sets its fields directly and presses OK through
 * accept; after a successful close, TakeOver carries the entries into a copy of the settings. A
 * refused OK brings a message box, so its handler has to be armed before accept is called.
 */
#include "webserver/ui/configdlg.h"

#include "tests/support/whenmodal.h"
#include "webserver/settings.h"
#include "webserver/ui/passwortdlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// OK is refused when protection is wanted but no password exists or is typed, and when the two
// fields differ. Two empty fields are fine once a password is stored: it stays. With "no password"
// ticked, the fields are disabled and do not count.
TEST(ConfigDlgTest, PasswordFieldsDecideWhetherOkCloses)
{
    struct Case {
        bool noPassword;
        bool stored; // a password was saved before
        const char* first;
        const char* second;
        bool closes;
    };
    for (const Case& c : {Case{false, false, "", "", false}, Case{false, false, "abc", "abd", false},
                          Case{false, true, "abc", "", false}, Case{false, false, "abc", "abc", true},
                          Case{false, true, "", "", true}, Case{true, false, "", "", true}}) {
        TServerSettings s;
        s.PasswordProtection = c.stored;
        if (c.stored)
            SetPassword(s, QStringLiteral("alt"));
        TConfigDlg d;
        d.Prepare(s, 0);
        d.cbNoPassword->setChecked(c.noPassword);
        EXPECT_EQ(d.edPassword->isEnabled(), !c.noPassword);
        d.edPassword->setText(QString::fromUtf8(c.first));
        d.edPassword2->setText(QString::fromUtf8(c.second));
        bool refusedBox = false;
        // Armed only where a refusal is expected. The handler has run by the time accept returns,
        // so refusedBox can be checked right after it.
        if (!c.closes)
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                refusedBox = box->text() == QStringLiteral("Wiederholen Sie den Vorgang!");
                box->reject();
            });
        d.open();
        d.accept();
        EXPECT_EQ(d.isVisible(), !c.closes) << c.first << " / " << c.second;
        EXPECT_EQ(refusedBox, !c.closes);

        if (c.closes) {
            // Starts from the old settings, so whatever TakeOver leaves alone keeps its former
            // value.
            TServerSettings taken = s;
            d.TakeOver(taken);
            EXPECT_EQ(taken.PasswordProtection, !c.noPassword);
            // An empty field means the old password still holds. That includes the last case:
            // switching protection off does not erase "alt".
            const QString expected = *c.first ? QString::fromUtf8(c.first) : QStringLiteral("alt");
            if (c.stored || *c.first) {
                EXPECT_TRUE(PasswordMatches(taken, expected));
            }
        }
    }
}

// The same two dialogs go through all three languages in turn, so each Prepare has to replace the
// texts of the language before.
TEST(ConfigDlgTest, TextsFollowTheLanguage)
{
    struct Case {
        int language;
        const char* title;
        const char* browse;
        const char* noPassword;
        const char* prompt;
        const char* cancel;
    };
    TConfigDlg config;
    TPasswortDlg password;
    for (const Case& c : {Case{0, "Einstellungen", "Beim Starten Browser öffnen", "Kein Passwort festlegen", "Passworteingabe", "&Abbrechen"},
                          Case{1, "Settings", "Open Browser on start", "No password required", "Password required", "&Cancel"},
                          Case{2, "Paramètres", "Ouvrir le navigateur au démarrage", "Aucun mot de passe", "Saisie du mot de passe", "&Annuler"}}) {
        SCOPED_TRACE(c.language);
        config.Prepare(TServerSettings(), c.language);
        password.Prepare(c.language);
        EXPECT_EQ(config.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(config.cbBrowse->text(), QString::fromUtf8(c.browse));
        EXPECT_EQ(config.cbNoPassword->text(), QString::fromUtf8(c.noPassword));
        EXPECT_EQ(password.windowTitle(), QString::fromUtf8(c.prompt));
        // The cancel button is looked up among all push buttons of the dialog by its full text,
        // including the & that marks the shortcut key.
        for (QDialog* d : {static_cast<QDialog*>(&config), static_cast<QDialog*>(&password)}) {
            QStringList buttons;
            for (QPushButton* b : d->findChildren<QPushButton*>())
                buttons << b->text();
            EXPECT_TRUE(buttons.contains(QString::fromUtf8(c.cancel))) << buttons.join(u' ').toStdString();
        }
    }
}

} // namespace
