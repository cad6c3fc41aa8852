#pragma once
// The properties dialog as components, panel elements and drivers see it: a caption, a help
// topic, a sheet of rows and a modal run that writes the rows back on OK and frees them when it
// closes. The program puts its window (TDefault_Dlg, core/ui/default_dlg.h) behind Default_Dlg;
// without one (tests, headless runs) a scripted dialog stands in, so a component's dialog can be
// built, edited and confirmed with no window system.

#include "base/proprows.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TIOPort;
class TPin;

class TPropDialog {
public:
    TPropDialog() = default;
    virtual ~TPropDialog();
    TPropDialog(const TPropDialog&) = delete;
    TPropDialog& operator=(const TPropDialog&) = delete;

    // Shown on one line: the first carriage return becomes a blank.
    QString Caption;
    int32_t HelpContext = 0;
    // The pins button (driver dialogs): opens the pins and ports dialog on the driver's ports,
    // read when the button is clicked.
    bool PinBtnVisible = false;
    const std::vector<std::unique_ptr<TIOPort>>* PinPortListe = nullptr;
    // When set, the pins dialog's configure button runs it (with the pin shown) instead of the
    // built-in range and direction dialog. Belongs to this dialog only, so a pins dialog shown
    // for another driver never runs it.
    std::function<void(TPin* activePin)> OnPinConfigClick;
    // When set, the pins dialog's information line shows this text for an adjustable pin
    // instead of its range (drivers whose pins carry settings other than a range).
    std::function<QString(const TPin& pin)> PinInfoText;

    virtual TPropSheet& PropScrollBox() = 0;
    // Runs the dialog: 1 (OK, the rows were written back) or 2 (cancel). The rows are gone
    // afterwards, so each showing starts from an empty sheet.
    virtual int32_t ShowModal() = 0;

    // The OK button: every row writes back.
    void OKBtnClick() { PropScrollBox().WriteBack(); }
    // The dialog closed, whatever the result: rows freed, pins button hidden, ports let go.
    void FormClose();
};

// The dialog without a window. ShowModal hands the sheet to Script, which edits the rows as a
// user would and returns the modal result; no script means Cancel.
class TScriptedPropDialog : public TPropDialog {
public:
    TPropSheet& PropScrollBox() override { return sheet_; }
    int32_t ShowModal() override;

    std::function<int32_t(TScriptedPropDialog&)> Script;
    int32_t ShowCount = 0;
    QString ShownCaption; // the caption as the last showing put it on screen

private:
    TPropSheet sheet_;
};

// The shared properties dialog of components and panel elements. Never null: without a window
// it is a scripted dialog that cancels.
extern TPropDialog* Default_Dlg;
// Installs the program's dialog (not owned); nullptr returns to the headless one.
void SetDefaultDlg(TPropDialog* dialog);

// Placement of dialogs opened at the mouse cursor; pure, so they are tested without a screen.
// The properties dialog: its right edge at the cursor when it is narrower than the cursor's x,
// else its left edge there; its top at the cursor, raised so it ends inside the work area.
// Always kept inside the work area.
QPoint PropDialogPosAtCursor(QPoint cursor, QSize dialog, const QRect& workArea);
// Other dialogs: centred on the cursor, kept inside the work area.
QPoint FormPosAtCursor(QPoint cursor, QSize form, const QRect& workArea);
// A caption as the dialog shows it: the first carriage return becomes a blank.
QString PropDialogCaption(const QString& caption);
