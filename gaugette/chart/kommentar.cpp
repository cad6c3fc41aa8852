/*
 * Lets a text label be dragged with the mouse and edited in a modal dialog. Press, move and
 * release share isMoving and Alt. A double click runs Bearbeiten, which copies the label's text,
 * point and font into the dialog, waits for it, and then copies them back or marks the label for
 * deletion. The outcome reaches the label's owner through OnPosChange and OnDelete, and both may
 * be unset.
 */
#include "gaugette/chart/kommentar.h"

#include "base/translate.h"
#include "gaugette/chart/chartmath.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace logger {

void TKommentar::mousePressEvent(QMouseEvent* e)
{
    isMoving = true;
    Alt = e->globalPosition().toPoint();
}

// Works in global coordinates because the label itself moves under the mouse, which would shift
// local ones. With Alt at (100,50) and the mouse now at (103,48), the label moves by (3,-2) and
// Alt follows.
void TKommentar::mouseMoveEvent(QMouseEvent* e)
{
    // The first move after the dialog ends any drag instead of moving: Alt still dates from before
    // the dialog, so the label would jump.
    if (DlgFlag) {
        DlgFlag = false;
        isMoving = false;
        return;
    }
    if (!isMoving)
        return;
    const QPoint p = e->globalPosition().toPoint();
    move(pos() + (p - Alt));
    Alt = p;
}

// A plain click without movement reports a position change too.
void TKommentar::mouseReleaseEvent(QMouseEvent*)
{
    isMoving = false;
    if (OnPosChange)
        OnPosChange(this);
}

void TKommentar::mouseDoubleClickEvent(QMouseEvent*) { Bearbeiten(); }

void TKommentar::Bearbeiten()
{
    DlgFlag = true;
    TKommentarDlg dlg;
    dlg.KommentarEdit->setText(text());
    dlg.xReal = PunktX;
    dlg.yReal = PunktY;
    dlg.Schriftart = font();
    // Must follow the assignments to xReal and yReal, since it formats them into the edits.
    dlg.FormShow();
    const int r = dlg.exec();
    // exec() runs its own event loop and the matching release may go elsewhere, so the drag is
    // ended here.
    isMoving = false;
    if (r == QDialog::Accepted) {
        setText(dlg.KommentarEdit->text());
        adjustSize();
        // On acceptance these hold the edited numbers, because done() parsed them before exec()
        // returned.
        PunktX = dlg.xReal;
        PunktY = dlg.yReal;
        setFont(dlg.Schriftart);
        if (OnPosChange)
            OnPosChange(this);
    } else if (r == TKommentarDlg::Loeschen) {
        // The label sets a mark and tells its owner rather than destroying itself, as this method
        // is still running on it.
        DeleteFlag = true;
        if (OnDelete)
            OnDelete(this);
    }
}

TKommentarDlg::TKommentarDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Beschriftung bearbeiten"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* gruppe = new QGroupBox(QStringLiteral("kommentierter Punkt"), this);
    auto* form = new QFormLayout(gruppe);
    xEdit = new QLineEdit(gruppe);
    yEdit = new QLineEdit(gruppe);
    KommentarEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("x-Wert:"), xEdit);
    form->addRow(QStringLiteral("y-Wert:"), yEdit);
    auto* defaultBtn = new QPushButton(QStringLiteral("&Standardtext"), this);
    auto* fontBtn = new QPushButton(QStringLiteral("Schri&ftart..."), this);
    auto* button2 = new QPushButton(QStringLiteral("&Beschriftung löschen"), this);
    auto* cancelBtn = new QPushButton(QStringLiteral("&Abbrechen"), this);
    auto* button1 = new QPushButton(QStringLiteral("&OK"), this);
    button1->setDefault(true);
    auto* text = new QFormLayout;
    text->addRow(QStringLiteral("Text:"), KommentarEdit);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(defaultBtn);
    knoepfe->addWidget(fontBtn);
    auto* unten = new QHBoxLayout;
    unten->addWidget(button2);
    unten->addStretch();
    unten->addWidget(cancelBtn);
    unten->addWidget(button1);
    auto* l = new QVBoxLayout(this);
    l->addWidget(gruppe);
    l->addLayout(text);
    l->addLayout(knoepfe);
    l->addLayout(unten);
    // SetzeSprache looks the widgets up by these names and uses the results unchecked, so the
    // names must match on both sides.
    setObjectName(QStringLiteral("TKommentarDlg"));
    button2->setObjectName(QStringLiteral("Button2"));
    cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    defaultBtn->setObjectName(QStringLiteral("defaultBtn"));
    fontBtn->setObjectName(QStringLiteral("FontBtn"));
    gruppe->setObjectName(QStringLiteral("GroupBox"));
    connect(defaultBtn, &QPushButton::clicked, this, [this] { defaultBtnClick(); });
    connect(fontBtn, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, Schriftart, this);
        // The font stays in the dialog until Bearbeiten applies it on acceptance, so cancelling
        // the dialog drops it.
        if (ok)
            Schriftart = f;
    });
    // Loeschen differs from Accepted, so done() skips the number check and a label can be deleted
    // while an edit holds unreadable text.
    connect(button2, &QPushButton::clicked, this, [this] { done(Loeschen); });
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TKommentarDlg::FormShow()
{
    xEdit->setText(Zahl4(xReal));
    yEdit->setText(Zahl4(yReal));
    SetzeSprache();
}

void TKommentarDlg::SetzeSprache()
{
    // Index 0 keeps the German texts from the constructor; every other index gets English here.
    if (SprachIndex == 0)
        return;
    setWindowTitle(QStringLiteral("Comment"));
    findChild<QGroupBox*>(QStringLiteral("GroupBox"))->setTitle(QStringLiteral("Comment on point"));
    auto* form = static_cast<QFormLayout*>(findChild<QGroupBox*>(QStringLiteral("GroupBox"))->layout());
    if (auto* l = qobject_cast<QLabel*>(form->labelForField(xEdit)))
        l->setText(QStringLiteral("X value:"));
    if (auto* l = qobject_cast<QLabel*>(form->labelForField(yEdit)))
        l->setText(QStringLiteral("Y value:"));
    findChild<QPushButton*>(QStringLiteral("CancelBtn"))->setText(QStringLiteral("&Cancel"));
    findChild<QPushButton*>(QStringLiteral("Button2"))->setText(QStringLiteral("&Delete comment"));
    findChild<QPushButton*>(QStringLiteral("defaultBtn"))->setText(QStringLiteral("D&efault text"));
    findChild<QPushButton*>(QStringLiteral("FontBtn"))->setText(QStringLiteral("&Font..."));
}

// Stores both values or neither: one bad edit leaves xReal and yReal as they were.
bool TKommentarDlg::ZahlenLesen()
{
    // Either decimal separator is taken: the edits show the system's.
    auto zahl = [](const QLineEdit* e, bool& ok) {
        QString t = e->text().trimmed();
        // "3,5" is read as 3.5, while "1.234,5" turns into "1.234.5" and is refused, as is empty
        // text.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        const double v = t.toDouble(&ok);
        ok = ok && std::isfinite(v);
        return v;
    };
    bool okX = false, okY = false;
    const double x = zahl(xEdit, okX);
    const double y = zahl(yEdit, okY);
    if (!okX || !okY) {
        Fehler = SprachText("Bitte eine Zahl eingeben.", "Please enter a number.", "Veuillez entrer un nombre.");
        return false;
    }
    xReal = x;
    yReal = y;
    return true;
}

void TKommentarDlg::defaultBtnClick()
{
    if (!ZahlenLesen()) {
        QMessageBox::warning(this, windowTitle(), Fehler);
        return;
    }
    KommentarEdit->setText("x=" + Zahl4(xReal) + " ; y=" + Zahl4(yReal));
}

// accept() and reject() both end here, so OK cannot bypass the check. Returning without
// QDialog::done() keeps exec() waiting.
void TKommentarDlg::done(int r)
{
    // Closing reads both numbers; a text that is no number is refused and the dialog stays.
    if (r == QDialog::Accepted && !ZahlenLesen()) {
        // A dialog that isn't shown gets no message box, which would block; the text remains in
        // Fehler.
        if (isVisible())
            QMessageBox::warning(this, windowTitle(), Fehler);
        return;
    }
    QDialog::done(r);
}

} // namespace logger
