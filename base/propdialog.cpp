#include "base/propdialog.h"

#include <algorithm>

TPropDialog::~TPropDialog() = default;

void TPropDialog::FormClose()
{
    PropScrollBox().Clear();
    PinBtnVisible = false;
    PinPortListe = nullptr;
    OnPinConfigClick = nullptr;
    PinInfoText = nullptr;
}

int32_t TScriptedPropDialog::ShowModal()
{
    ++ShowCount;
    ShownCaption = PropDialogCaption(Caption);
    const int32_t result = Script ? Script(*this) : 2;
    if (result == 1)
        OKBtnClick();
    FormClose();
    return result;
}

namespace {

TScriptedPropDialog& propDialogHeadless()
{
    static TScriptedPropDialog dialog;
    return dialog;
}

// Keeps a rectangle of the given size at pos inside area; the top-left corner wins when it is
// larger than the area.
QPoint propDialogKeepInside(QPoint pos, QSize size, const QRect& area)
{
    const int x = std::max(area.left(), std::min(pos.x(), area.left() + area.width() - size.width()));
    const int y = std::max(area.top(), std::min(pos.y(), area.top() + area.height() - size.height()));
    return {x, y};
}

} // namespace

TPropDialog* Default_Dlg = &propDialogHeadless();

void SetDefaultDlg(TPropDialog* dialog) { Default_Dlg = dialog ? dialog : &propDialogHeadless(); }

QPoint PropDialogPosAtCursor(QPoint cursor, QSize dialog, const QRect& workArea)
{
    // x relative to the work area, as the cursor test compares with the dialog's width.
    const int cx = cursor.x() - workArea.left();
    const int x = dialog.width() < cx ? cursor.x() - dialog.width() : cursor.x();
    return propDialogKeepInside({x, cursor.y()}, dialog, workArea);
}

QPoint FormPosAtCursor(QPoint cursor, QSize form, const QRect& workArea)
{
    return propDialogKeepInside({cursor.x() - form.width() / 2, cursor.y() - form.height() / 2}, form, workArea);
}

QString PropDialogCaption(const QString& caption)
{
    QString shown = caption;
    const qsizetype cr = shown.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        shown[cr] = QLatin1Char(' ');
    return shown;
}
