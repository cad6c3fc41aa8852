/*
 * Asks for a user name and password, and shows the message for wrong ones. The dialog judges
 * nothing itself: it ends accepted or rejected, and the caller then reads the two public fields.
 * One object can serve many times if Prepare runs before each exec, since that removes what was
 * typed before.
 */
#include "webserver/ui/passwortdlg.h"

#include "webserver/ui/uitext.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

TPasswortDlg::TPasswortDlg(QWidget* parent)
    : QDialog(parent)
    , edUserName(new QLineEdit(this))
    , edPassword(new QLineEdit(this))
    , userLabel_(new QLabel(this))
    , passwordLabel_(new QLabel(this))
    , ok_(new QPushButton(this))
    , cancel_(new QPushButton(this))
{
    edPassword->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout(this);
    form->addRow(userLabel_, edUserName);
    form->addRow(passwordLabel_, edPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    form->addRow(buttons);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The labels and buttons were created without text; German stands in them until a caller
    // prepares another language.
    Prepare(0);
}

void TPasswortDlg::Prepare(int language)
{
    setWindowTitle(UiText(language, "Passworteingabe", "Password required", "Saisie du mot de passe"));
    userLabel_->setText(UiText(language, "Benutzername:", "User name:", "Nom d'utilisateur :"));
    passwordLabel_->setText(UiText(language, "Passwort:", "Password:", "Mot de passe :"));
    ok_->setText(QStringLiteral("&OK"));
    cancel_->setText(UiText(language, "&Abbrechen", "&Cancel", "&Annuler"));
    edUserName->clear();
    edPassword->clear();
    edUserName->setFocus();
}

void ShowBadPassword(int language)
{
    QMessageBox box(QMessageBox::Warning,
                    UiText(language, "Falsches Passwort!", "Bad password or user name!", "Mot de passe ou nom d'utilisateur incorrect !"),
                    UiText(language, "Wiederholen Sie den Vorgang!", "Please try again!", "Veuillez réessayer !"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    // The button pressed is not evaluated: OK and Cancel both just close the box.
    box.exec();
}
