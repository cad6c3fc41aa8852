#pragma once
// The dialogs of the sync and framing rows: a byte-list text (core/bytelist.h) with a live
// hexadecimal preview of the bytes it gives.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TSync_Dlg : public QDialog {
public:
    explicit TSync_Dlg(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* SynchronEdit;
    QLabel* Monitor;
    QPlainTextEdit* MonitorMemo;
    QPlainTextEdit* Memo1; // help
    QPushButton* Button1;  // cancel
    QPushButton* Button2;  // OK

    void SynchronEditChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetzeSprache();
};

class TFrame_Dlg : public QDialog {
public:
    explicit TFrame_Dlg(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* PrefixEdit;
    QLabel* Label2;
    QLineEdit* SuffixEdit;
    QLabel* Monitor;
    QPlainTextEdit* MonitorMemo;
    QPlainTextEdit* Memo1;
    QPushButton* Button1;
    QPushButton* Button2;

    void PrefixEditChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetzeSprache();
};
