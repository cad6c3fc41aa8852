#pragma once
// The memory editor of the RAM and ROM: a grid of the content in hexadecimal, binary or decimal
// display, the size, fill, load and save, and the content-file settings. It edits a copy; OK
// gives it back to the component.

#include "components/logic/speicher.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

class THexEditor : public QDialog {
public:
    explicit THexEditor(QWidget* parent = nullptr);

    // Shows the editor for the memory; returns 1 (OK, everything taken over) or 2 (Cancel).
    int32_t Zeigen(TBTSpeicher& B);

    void SetGrid();
    void TranslateCaptions();
    // Checks and normalises a cell; a valid one is taken into Daten, an invalid one is reported.
    bool CheckCell(int Zeile, int Spalte);
    void HexGridDblClick();
    void RB_HexClick(THexEditMode Modus);
    void cb_GroesseChange(int Eintrag);
    void Button5Click(); // fill
    void Button3Click(); // load
    void Button4Click(); // save

    // File choosers; tests put their own here.
    std::function<QString()> LadenDateiWaehlen;
    std::function<QString()> SpeichernDateiWaehlen;

    bool NoCheck = false;
    int32_t TopByte = 0;
    int32_t ByteAnz = 1024;
    THexEditMode HexEditMode = THexEditMode::Hex;
    std::array<uint8_t, SpeicherMaxBytes> Daten{};
    int32_t aTopic = 0;

    QLabel* Label1;
    QComboBox* cb_Groesse;
    QTableWidget* HexGrid;
    QLabel* Label2; // the binary hint
    QGroupBox* RadioGroup1;
    QRadioButton* RB_Hex;
    QRadioButton* RB_Bin;
    QRadioButton* RB_Dez;
    QLabel* Label3;
    QSpinBox* FuellWert;
    QPushButton* Button5;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QGroupBox* GroupBox1;
    QCheckBox* cb_AutoLoad;
    QLineEdit* ed_Datei;
    QPushButton* btn_Datei;
    QCheckBox* cb_RuntimeEdit;

protected:
    void done(int r) override;
    // The title bar's help command opens the help at aTopic.
    bool event(QEvent* e) override;

private:
    uint8_t CellValue(int Zeile, int Spalte) const;
    int ErsteSichtbareZeile() const;
    bool fGeschlossen = false;
};

// Lets RAM and ROM open the editor, with parent as its owner window.
void InstalliereSpeicherEditor(QWidget* parent);
