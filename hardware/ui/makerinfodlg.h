#pragma once
// The maker-information dialog: up to three web addresses about a driver's device (product page,
// data sheet, dealer) that the user keeps per driver class, and a page area that shows the one
// chosen. The page area shows the address as a link; clicking it opens the page in the desktop's
// browser through HardwareDienste().OpenLink.

#include <QDialog>
#include <QString>
#include <array>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTextBrowser;

class THerstellerDlg : public QDialog {
    Q_OBJECT
public:
    explicit THerstellerDlg(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QLineEdit* LinkEdit1;
    QLineEdit* LinkEdit2;
    QLineEdit* LinkEdit3;
    QPushButton* ConnectBtn;
    QPushButton* Button2;
    QPushButton* Button3;
    QTextBrowser* WebBrowser1;

    void SetzeSprache();
    // Shows the address in the page area; an empty one shows nothing.
    void Navigate(const QString& address);
    const QString& CurrentAddress() const { return currentAddress_; }

    // However the dialog is closed, its result is OK, so the caller keeps the edited fields.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    QString currentAddress_;
};

// Runs the dialog modally and maximised, captioned, with the three links; they come back edited.
// Returns the modal result. Installed as HardwareDienste().HerstellerDlg by InstallHerstellerDlg().
int RunHerstellerDlg(const QString& caption, std::array<QString, 3>& links);
void InstallHerstellerDlg();
