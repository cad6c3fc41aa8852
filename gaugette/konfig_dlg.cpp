/*
 * Builds the fixed-size choice between a COM and a USB meter and puts its texts into the current
 * language. Nothing is stored or applied here: OK only accepts the dialog, and the choice is left
 * in the public radio buttons.
 */
#include "gaugette/konfig_dlg.h"

#include "base/translate.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace logger {

TKonfig_Dlg::TKonfig_Dlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Multimeter"));
    auto* l = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("Typ"), this);
    auto* g = new QVBoxLayout(GroupBox1);
    RB_COM = new QRadioButton(QStringLiteral("Multimeter an COM"), GroupBox1);
    RB_USB = new QRadioButton(QStringLiteral("Multimeter an USB"), GroupBox1);
    // COM is the preset; a caller that wants USB shown has to check RB_USB before opening the
    // dialog.
    RB_COM->setChecked(true);
    g->addWidget(RB_COM);
    g->addWidget(RB_USB);
    l->addWidget(GroupBox1);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    l->addWidget(OKBtn, 0, Qt::AlignHCenter);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    l->setSizeConstraint(QLayout::SetFixedSize);
    // Comes last because it writes to widgets that must already exist.
    SetzeSprache();
}

// An index other than 1 or 2 keeps the German texts the constructor set.
void TKonfig_Dlg::SetzeSprache()
{
    if (SprachIndex == 1) {
        setWindowTitle(QStringLiteral("Setup"));
        GroupBox1->setTitle(QStringLiteral("Device type"));
        RB_COM->setText(QStringLiteral("COM-Multimeter"));
        RB_USB->setText(QStringLiteral("USB-Multimeter"));
    } else if (SprachIndex == 2) {
        setWindowTitle(QStringLiteral("Multimètre..."));
        GroupBox1->setTitle(QStringLiteral("Type"));
        RB_COM->setText(QStringLiteral("Multimètre COM"));
        RB_USB->setText(QStringLiteral("Multimètre USB"));
    }
}

} // namespace logger
