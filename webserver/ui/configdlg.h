#pragma once
// The settings dialog of the web server. The password fields start empty: only the hash of the
// stored password is known, so it is kept when both fields stay empty.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
struct TServerSettings;

class TConfigDlg : public QDialog {
    Q_OBJECT
public:
    explicit TConfigDlg(QWidget* parent = nullptr);
    // Fills the fields from `settings` and sets the texts of `language`.
    void Prepare(const TServerSettings& settings, int language);
    // Writes the fields into `settings`; a new password only when one was typed.
    void TakeOver(TServerSettings& settings) const;

    void accept() override; // refuses differing or missing passwords while protection is on

    QLineEdit* edName;
    QSpinBox* sePort;
    QCheckBox* cbMinimize;
    QCheckBox* cbBrowse;
    QCheckBox* cbNoPassword;
    QLineEdit* edUserName;
    QLineEdit* edPassword;
    QLineEdit* edPassword2;

private:
    void cbNoPasswordClick();

    int language_ = 0;
    bool hasPassword_ = false; // a stored password the empty fields keep
    QLabel* labels_[5];
    QGroupBox* group_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
