#pragma once
// The user name and password asked for before the settings open or the server ends.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswortDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswortDlg(QWidget* parent = nullptr);
    // Empties both fields, puts the texts into the language, focuses the user name.
    void Prepare(int language);

    QLineEdit* edUserName;
    QLineEdit* edPassword;

private:
    QLabel* userLabel_;
    QLabel* passwordLabel_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// The message box after wrong credentials or a refused password; no owner, OK and Cancel.
void ShowBadPassword(int language);
