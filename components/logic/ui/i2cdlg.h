#pragma once
// The program dialog of the I2C master: the list of program words, one button per word, DELETE,
// UP and DOWN, the loop count and the clock choice. It edits a copy; OK gives it back.

#include "components/logic/i2cmaster.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QSpinBox;

class TI2C_Dlg : public QDialog {
public:
    // Tags of the buttons besides the program words 0..10.
    enum : int { TagDelete = 11, TagUp = 12, TagDown = 13 };

    explicit TI2C_Dlg(QWidget* parent = nullptr);

    // Shows the dialog for the master; returns 1 (OK, everything taken over) or 2 (Cancel).
    int32_t Zeigen(TBT_I2C_Master& B);
    // The one handler of every button: acts on the tag and the selected line.
    void KnopfClick(int Tag);
    // Fills the list from I2C_Programm and selects line Zeile (none when out of range).
    void FuelleListe(int Zeile);
    QPushButton* Knopf(int Tag) const { return fKnoepfe[size_t(Tag)]; }

    std::vector<int32_t> I2C_Programm;
    QGroupBox* GroupBox1;
    QListWidget* lbProgramm;
    QSpinBox* LoopSpin;
    QCheckBox* cb_CLK;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    bool event(QEvent* e) override;

private:
    std::vector<QPushButton*> fKnoepfe;
};

// Lets I2C masters open the dialog, with parent as its owner window.
void InstalliereI2CDialog(QWidget* parent);
