#pragma once
// The Y-range dialog of the logging panel: bottom, top and unit of the value axis.

#include <QDialog>

class QLineEdit;
class QGroupBox;
class QPushButton;

namespace logger {

class TYRangeDlg : public QDialog {
public:
    explicit TYRangeDlg(QWidget* parent = nullptr);
    void SetzeSprache();

    QGroupBox* Bereich;
    QGroupBox* Beschriftung;
    QLineEdit* von;
    QLineEdit* bis;
    QLineEdit* Einheit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

} // namespace logger
