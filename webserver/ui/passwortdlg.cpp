#include "webserver/ui/passwortdlg.h"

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
    Prepare(0);
}

void TPasswortDlg::Prepare(int language)
{
    const bool de = language == 0;
    setWindowTitle(de ? QStringLiteral("Passworteingabe") : QStringLiteral("Password required"));
    userLabel_->setText(de ? QStringLiteral("Benutzername:") : QStringLiteral("User name:"));
    passwordLabel_->setText(de ? QStringLiteral("Passwort:") : QStringLiteral("Password:"));
    ok_->setText(QStringLiteral("&OK"));
    cancel_->setText(de ? QStringLiteral("&Abbrechen") : QStringLiteral("&Cancel"));
    edUserName->clear();
    edPassword->clear();
    edUserName->setFocus();
}

void ShowBadPassword(int language)
{
    const bool de = language == 0;
    QMessageBox box(QMessageBox::Warning, de ? QStringLiteral("Falsches Passwort!") : QStringLiteral("Bad password or user name!"),
                    de ? QStringLiteral("Wiederholen Sie den Vorgang!") : QStringLiteral("Please try again!"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.exec();
}
