#include "app/apptexte.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The buttons of a message box, as the user reads them.
QStringList apptexteKnoepfe()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tessel"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QStringList texte;
    for (const QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        texte << box.button(b)->text().remove(QLatin1Char('&'));
    return texte;
}

// Qt's own texts (Debian's qt6-translations-l10n, which scripts/deps.sh installs) follow the
// language; English is Qt's own.
TEST(AppTexte, QtsOwnTextsFollowTheLanguage)
{
    ASSERT_TRUE(QtTexteLaden(0));
    EXPECT_EQ(apptexteKnoepfe(), (QStringList{"Ja", "Nein", "Abbrechen"}));
    ASSERT_TRUE(QtTexteLaden(2));
    EXPECT_EQ(apptexteKnoepfe(), (QStringList{"Oui", "Non", "Annuler"}));
    ASSERT_TRUE(QtTexteLaden(1));
    EXPECT_EQ(apptexteKnoepfe(), (QStringList{"Yes", "No", "Cancel"}));
    // Back to the language every other test starts with.
    QtTexteLaden(0);
}

} // namespace
