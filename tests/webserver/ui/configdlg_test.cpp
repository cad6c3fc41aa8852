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
            TServerSettings taken = s;
            d.TakeOver(taken);
            EXPECT_EQ(taken.PasswordProtection, !c.noPassword);
            const QString expected = *c.first ? QString::fromUtf8(c.first) : QStringLiteral("alt");
            if (c.stored || *c.first) {
                EXPECT_TRUE(PasswordMatches(taken, expected));
            }
        }
    }
}

TEST(ConfigDlgTest, TextsFollowTheLanguage)
{
    TConfigDlg config;
    TPasswortDlg password;
    config.Prepare(TServerSettings(), 0);
    password.Prepare(0);
    EXPECT_EQ(config.windowTitle(), QStringLiteral("Einstellungen"));
    EXPECT_EQ(config.cbNoPassword->text(), QStringLiteral("Kein Passwort festlegen"));
    EXPECT_EQ(password.windowTitle(), QStringLiteral("Passworteingabe"));
    // Dialogs speak English for every language but German.
    for (int language : {1, 2}) {
        config.Prepare(TServerSettings(), language);
        password.Prepare(language);
        EXPECT_EQ(config.windowTitle(), QStringLiteral("Settings"));
        EXPECT_EQ(config.cbBrowse->text(), QStringLiteral("Open Browser on start"));
        EXPECT_EQ(password.windowTitle(), QStringLiteral("Password required"));
    }
}

} // namespace
