/*
 * Shows a modal choice of three languages and keeps the result as a number in an INI file.
 * ChooseLanguage runs the dialog and passes an accepted choice to WriteLanguageIndex before
 * returning it. The position of a combo entry is the stored number, so reordering the entries
 * would change the meaning of existing files.
 */
#include "hwlist/sprachdlg.h"

#include "platform/inifile.h"
#include "platform/winpath.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TDlgSprache::TDlgSprache(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgSprache"));
    setWindowTitle(QStringLiteral("Sprache"));
    SpracheCombo = new QComboBox(this);
    SpracheCombo->setObjectName(QStringLiteral("SpracheCombo"));
    SpracheCombo->addItems({QStringLiteral("Deutsch"), QStringLiteral("English"), QStringLiteral("Francaise")});
    auto* knoepfe = new QDialogButtonBox(this);
    knoepfe->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    knoepfe->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole);
    connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SpracheCombo);
    layout->addWidget(knoepfe);
}

bool WriteLanguageIndex(const QString& ordner, int sprache)
{
    platform::IniFile ini(platform::resolveWinPath(ordner, QStringLiteral("SPRACHE.INI")));
    ini.writeInteger(QStringLiteral("Sprache"), QStringLiteral("Sprache"), sprache);
    return ini.updateFile();
}

int ChooseLanguage(const QString& ordner, int gespeichert, QWidget* parent)
{
    TDlgSprache dlg(parent);
    // A stored number outside 0 to 2 selects nothing (index -1). OK without a pick then counts
    // like Cancel: the number comes back as it was and nothing is written.
    dlg.SpracheCombo->setCurrentIndex(gespeichert >= 0 && gespeichert <= 2 ? gespeichert : -1);
    if (dlg.exec() != QDialog::Accepted || dlg.SpracheCombo->currentIndex() < 0)
        return gespeichert;
    const int sprache = dlg.SpracheCombo->currentIndex();
    WriteLanguageIndex(ordner, sprache);
    return sprache;
}
