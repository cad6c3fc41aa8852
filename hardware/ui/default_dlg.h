#pragma once
// The properties dialog of components, panel elements and drivers: a property sheet over a bar
// with OK, Cancel and, for drivers, the pins button. It fits itself to its rows and opens at
// the mouse cursor. One shared instance serves components and panel elements (Default_Dlg);
// every driver configuration gets its own.

#include "hardware/hardwaredienste.h"
#include "base/propdialog.h"

#include <QDialog>
#include <QImage>
#include <QList>

class QPushButton;
class QToolButton;
class QWidget;
class TPropScrollbox;

class TDefault_Dlg : public QDialog, public TPropDialog, public TKonfigDialog {
public:
    explicit TDefault_Dlg(QWidget* parent = nullptr);
    ~TDefault_Dlg() override;

    QWidget* Panel1;      // the bottom bar
    QToolButton* PinBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QList<QImage> MeterBitmaps; // the meter styles offered by the meter element's properties
    int DefaultFontSize;
    TPropScrollbox* PropScrollBoxWidget;

    TPropSheet& PropScrollBox() override;
    // Shows the dialog at the mouse cursor; 1 after OK (rows written back), else 2. The rows
    // are freed when it closes.
    int ShowModal() override;
    void SetHelpContext(int context) override { HelpContext = context; }
    // The class whose topic F1 opens: a driver's dialog names its driver, so a help context
    // that many drivers share still opens this one's topic. Empty for other dialogs.
    QString HilfeKlasse;

    // Fits the dialog to its rows: width of the rows, height of the rows within three quarters
    // of the screen, 18 px wider when a scroll bar is needed.
    void RecalcHeight();
    // The properties dialog being shown; dialog rows centre their dialogs over it.
    static TDefault_Dlg* OpenDialog();

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void OKBtnClicked();
    void PinBtnClick();
    QRect workArea() const;
};

// Creates the program's shared Default_Dlg and PinPortDlg and lets drivers create their
// configuration dialogs as TDefault_Dlg; FreePropDialogs undoes it.
void InstallPropDialogs();
void FreePropDialogs();
