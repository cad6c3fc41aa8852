#pragma once
// The meter-type dialog: a meter on a COM port or on USB.

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace logger {

class TKonfig_Dlg : public QDialog {
public:
    explicit TKonfig_Dlg(QWidget* parent = nullptr);
    void SetzeSprache();

    QGroupBox* GroupBox1;
    QRadioButton* RB_COM;
    QRadioButton* RB_USB;
    QPushButton* OKBtn;
};

} // namespace logger
