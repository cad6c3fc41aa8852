/*
 * Builds the dialog for the bounds and the unit of the y axis and translates it. It only collects
 * text and checks nothing: TYTGraf::ShowDlg fills the three fields before opening it and
 * interprets them after OK.
 */
#include "gaugette/yrangedlg.h"

#include "base/translate.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace logger {

TYRangeDlg::TYRangeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Y-Achse"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* aussen = new QVBoxLayout(this);
    Bereich = new QGroupBox(QStringLiteral("Bereich"), this);
    auto* f = new QFormLayout(Bereich);
    von = new QLineEdit(Bereich);
    bis = new QLineEdit(Bereich);
    f->addRow(QStringLiteral("Min:"), von);
    f->addRow(QStringLiteral("Max:"), bis);
    Beschriftung = new QGroupBox(QStringLiteral("Beschriftung"), this);
    auto* b = new QVBoxLayout(Beschriftung);
    Einheit = new QLineEdit(Beschriftung);
    b->addWidget(Einheit);
    aussen->addWidget(Bereich);
    aussen->addWidget(Beschriftung);
    auto* knoepfe = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    // As the default button OK also answers the Enter key, so a bound can be typed and confirmed
    // without the mouse.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Abbrechen"), this);
    knoepfe->addStretch();
    knoepfe->addWidget(OKBtn);
    knoepfe->addWidget(CancelBtn);
    aussen->addLayout(knoepfe);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Ties the window to its layout's size hint: the user cannot resize it, and it follows the
    // text lengths SetzeSprache brings in.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    SetzeSprache();
}

// Replaces only the texts that differ between the languages; "Min:", "Max:" and OK serve all
// three. With an index other than 1 or 2 the constructor's German texts stay.
void TYRangeDlg::SetzeSprache()
{
    if (SprachIndex == 1) {
        setWindowTitle(QStringLiteral("Y-Range"));
        Bereich->setTitle(QStringLiteral("Range"));
        Beschriftung->setTitle(QStringLiteral("Unit"));
        CancelBtn->setText(QStringLiteral("&Cancel"));
    } else if (SprachIndex == 2) {
        setWindowTitle(QStringLiteral("Gamme Y"));
        Bereich->setTitle(QStringLiteral("Gamme"));
        Beschriftung->setTitle(QStringLiteral("Unité"));
        CancelBtn->setText(QStringLiteral("&Annuler"));
    }
}

} // namespace logger
