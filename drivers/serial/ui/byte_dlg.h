#pragma once
// The byte-sequence dialog of the sequence-sending COM component: a grid of 256 byte-list texts
// (one per index value) with a hexadecimal preview of the row being edited. One instance for
// the program, made at start (ErzeugeByte_Dlg).

#include "drivers/serial/cominterface.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TByte_Dlg : public QDialog, public TBytefolgenDialog {
public:
    explicit TByte_Dlg(QWidget* parent = nullptr);
    ~TByte_Dlg() override;

    QObject* Dialog() override { return this; }
    void SetSpalte(const QStringList& spalte) override;
    QStringList Spalte() const override;

    // Cells of the grid: row 0 and column 0 are the fixed headings.
    QString Zelle(int spalte, int zeile) const;
    void SetZelle(int spalte, int zeile, const QString& text);

    // The preview of the current row's text.
    void setMonitor();

    QLabel* Label3;
    QPlainTextEdit* MonitorMemo;
    QPlainTextEdit* Memo2; // help
    QTableWidget* Grid;
    QPushButton* Button1; // cancel
    QPushButton* Button2; // OK

protected:
    void showEvent(QShowEvent* event) override;
};

// Makes the program's dialog and installs it as Byte_Dlg (until it is destroyed).
TByte_Dlg* ErzeugeByte_Dlg(QWidget* parent);
