/*
 * Lists the network modules that answer a discovery and gives the chosen one's host and port to
 * the caller. Auswaehlen runs the whole path: Fuellen searches and fills the list, exec shows the
 * dialog, Gewaehlt reads the choice. List rows and fModule are filled in the same order, so a row
 * number is also the index of its module.
 */
#include "drivers/modules/ui/selectlanboxdlg.h"

#include "base/translate.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TSelectLanboxDlg::TSelectLanboxDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Lanbox"));
    resize(420, 260);
    auto* layout = new QVBoxLayout(this);
    SelectList = new QListWidget(this);
    layout->addWidget(SelectList);
    Panel1 = new QWidget(this);
    auto* knoepfe = new QHBoxLayout(Panel1);
    knoepfe->addStretch();
    OKBtn = new QPushButton(QStringLiteral("&OK"), Panel1);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), Panel1);
    knoepfe->addWidget(OKBtn);
    knoepfe->addWidget(CancelBtn);
    layout->addWidget(Panel1);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A list row can be current without being selected, so OK follows the selection itself.
    connect(SelectList, &QListWidget::itemSelectionChanged, this,
            [this] { OKBtn->setEnabled(!SelectList->selectedItems().isEmpty()); });
    connect(SelectList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

TSelectLanboxDlg::~TSelectLanboxDlg()
{
    // Deregisters only while this dialog is still the installed selection; one installed later
    // stays in place, and no dangling pointer is left.
    if (LanboxAuswahl() == this)
        SetLanboxAuswahl(nullptr);
}

void TSelectLanboxDlg::SetzeSprache()
{
    CancelBtn->setText(SprachIndex == 0 ? QStringLiteral("&Abbrechen") : QStringLiteral("&Cancel"));
}

void TSelectLanboxDlg::showEvent(QShowEvent* e)
{
    SetzeSprache();
    QDialog::showEvent(e);
}

QString TSelectLanboxDlg::Zeile(const TLanbox& m)
{
    // The name sits in a fixed array and need not end with a zero, so the length stops at the
    // first zero or at the array's end.
    const auto& n = m.ConfigData.friendlyname;
    int laenge = 0;
    while (laenge < int(n.size()) && n[size_t(laenge)] != '\0')
        ++laenge;
    return QStringLiteral("Lanbox / ") + LanboxDeviceTypeName(m.DeviceInfo.DevType) + QStringLiteral(": ") +
           QString::fromLatin1(n.data(), laenge) + QStringLiteral(" (") + m.GetHost() + QStringLiteral(" - ") +
           QString::number(m.GetPort()) + QLatin1Char(')');
}

void TSelectLanboxDlg::Fuellen(int devType)
{
    if (SprachIndex <= 1)
        setWindowTitle(QStringLiteral("Lanbox / ") + LanboxDeviceTypeName(devType));
    SelectList->clear();
    OKBtn->setEnabled(false);
    // Rows and modules are both empty during the search, so an event handled meanwhile finds no
    // stale choice.
    fModule.clear();
    // Discovery takes a second or more; the windows keep painting meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fModule = FindLanboxDevices(devType);
    QApplication::restoreOverrideCursor();
    for (const auto& m : fModule)
        SelectList->addItem(Zeile(*m));
    OKBtn->setEnabled(false);
}

// Leaves host and port untouched when it returns false.
bool TSelectLanboxDlg::Gewaehlt(QString& host, int32_t& port) const
{
    const int i = SelectList->currentRow();
    if (result() != QDialog::Accepted || SelectList->selectedItems().isEmpty() || i < 0 || i >= int(fModule.size()))
        return false;
    host = fModule[size_t(i)]->GetHost();
    port = fModule[size_t(i)]->GetPort();
    return true;
}

bool TSelectLanboxDlg::Auswaehlen(int devType, QString& host, int32_t& port)
{
    Fuellen(devType);
    exec();
    // Must run before fModule is cleared, because the choice is looked up there.
    const bool ok = Gewaehlt(host, port);
    fModule.clear();
    return ok;
}

TSelectLanboxDlg* ErzeugeSelectLanboxDlg(QWidget* parent)
{
    auto* dlg = new TSelectLanboxDlg(parent);
    SetLanboxAuswahl(dlg);
    return dlg;
}
