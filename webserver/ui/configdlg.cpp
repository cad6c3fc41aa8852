/*
 * Lets the user edit the server's settings in a dialog. Prepare fills the fields from the
 * settings, accept refuses to close on an unusable password, and TakeOver copies the fields back;
 * it checks nothing itself, so it belongs after an accepted dialog. The check box states the
 * opposite of PasswordProtection and is inverted on the way in and out. The stored password is
 * never shown: empty password fields stand for keeping it.
 */
#include "webserver/ui/configdlg.h"

#include "webserver/ui/uitext.h"

#include "webserver/settings.h"
#include "webserver/ui/passwortdlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TConfigDlg::TConfigDlg(QWidget* parent)
    : QDialog(parent)
    , edName(new QLineEdit(this))
    , sePort(new QSpinBox(this))
    , cbMinimize(new QCheckBox(this))
    , cbBrowse(new QCheckBox(this))
    , cbNoPassword(new QCheckBox(this))
    , edUserName(new QLineEdit(this))
    , edPassword(new QLineEdit(this))
    , edPassword2(new QLineEdit(this))
    , group_(new QGroupBox(this))
    , ok_(new QPushButton(this))
    , cancel_(new QPushButton(this))
{
    // The loop variable is a reference to the pointer, so the new labels land in labels_, where
    // the rows below and Prepare find them by index.
    for (QLabel*& l : labels_)
        l = new QLabel(this);
    // The spin box clamps what Prepare sets: a stored port of 40000 shows as 30000, and TakeOver
    // then hands back 30000.
    sePort->setRange(1, 30000);
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword2->setEchoMode(QLineEdit::Password);

    auto* top = new QVBoxLayout(this);
    auto* general = new QFormLayout;
    general->addRow(labels_[0], edName);
    general->addRow(labels_[1], sePort);
    general->addRow(cbMinimize);
    general->addRow(cbBrowse);
    top->addLayout(general);
    auto* protection = new QFormLayout(group_);
    protection->addRow(cbNoPassword);
    protection->addRow(labels_[2], edUserName);
    protection->addRow(labels_[3], edPassword);
    protection->addRow(labels_[4], edPassword2);
    top->addWidget(group_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    top->addLayout(buttons);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &TConfigDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbNoPassword, &QCheckBox::toggled, this, &TConfigDlg::cbNoPasswordClick);
    // Gives every text and field a defined state from the start; a later Prepare replaces it with
    // the real settings and language.
    Prepare(TServerSettings(), 0);
}

void TConfigDlg::Prepare(const TServerSettings& settings, int language)
{
    language_ = language;
    // All texts are set anew on each call, so the same dialog can be shown again in another
    // language.
    auto text = [language](const char* de, const char* en, const char* fr) { return UiText(language, de, en, fr); };
    setWindowTitle(text("Einstellungen", "Settings", "Paramètres"));
    labels_[0]->setText(text("Name:", "Name:", "Nom :"));
    labels_[1]->setText(text("Port (default = 80)", "Port (default = 80)", "Port (par défaut = 80)"));
    cbMinimize->setText(text("Beim Starten minimieren", "Minimize on start", "Réduire au démarrage"));
    cbBrowse->setText(text("Beim Starten Browser öffnen", "Open Browser on start", "Ouvrir le navigateur au démarrage"));
    group_->setTitle(text("Passwortschutz", "Password protection", "Protection par mot de passe"));
    cbNoPassword->setText(text("Kein Passwort festlegen", "No password required", "Aucun mot de passe"));
    labels_[2]->setText(text("Benutzername:", "User name", "Nom d'utilisateur :"));
    labels_[3]->setText(text("Passwort:", "Password:", "Mot de passe :"));
    labels_[4]->setText(text("Passwort (Wiederholung):", "Password (retype):", "Mot de passe (répétition) :"));
    ok_->setText(QStringLiteral("&OK"));
    cancel_->setText(text("&Abbrechen", "&Cancel", "&Annuler"));

    edName->setText(settings.ServerName);
    sePort->setValue(settings.HTTPPort);
    cbMinimize->setChecked(settings.StartMinimized);
    cbBrowse->setChecked(settings.BrowseOnStart);
    edUserName->setText(settings.UserName);
    // Emptied each time, so nothing typed in an earlier round is taken for a new password.
    edPassword->clear();
    edPassword2->clear();
    hasPassword_ = !settings.Password.isEmpty();
    cbNoPassword->setChecked(!settings.PasswordProtection);
    // The toggled signal comes only when the box changes. If it already had the wanted state, the
    // three fields would otherwise keep whatever state they had.
    cbNoPasswordClick();
}

void TConfigDlg::cbNoPasswordClick()
{
    const bool on = !cbNoPassword->isChecked();
    edUserName->setEnabled(on);
    edPassword->setEnabled(on);
    edPassword2->setEnabled(on);
}

void TConfigDlg::accept()
{
    if (!cbNoPassword->isChecked()) {
        // With a password stored, leaving both fields empty keeps it. Without one, protection
        // needs a new password, so two empty fields are refused, as are two that differ.
        const bool keepsStored = hasPassword_ && edPassword->text().isEmpty() && edPassword2->text().isEmpty();
        if (!keepsStored && (edPassword->text() != edPassword2->text() || edPassword->text().isEmpty())) {
            ShowBadPassword(language_);
            // Returning without the base class's accept keeps the dialog open with the entries
            // still in it.
            return;
        }
    }
    QDialog::accept();
}

void TConfigDlg::TakeOver(TServerSettings& settings) const
{
    settings.ServerName = edName->text();
    settings.HTTPPort = sePort->value();
    settings.StartMinimized = cbMinimize->isChecked();
    settings.BrowseOnStart = cbBrowse->isChecked();
    settings.UserName = edUserName->text();
    settings.PasswordProtection = !cbNoPassword->isChecked();
    // An empty field leaves the stored password alone, also when protection is switched off, so it
    // can be switched on again later without typing a new one. A typed password is hashed at once,
    // and the settings never hold it in clear.
    if (!edPassword->text().isEmpty())
        SetPassword(settings, edPassword->text());
}
