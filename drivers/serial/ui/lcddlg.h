#pragma once
// The screen editor of the character LCD: the 256 screens' placeholders with a live preview in
// the chosen display geometry, and the format dialog of one placeholder. It works on its own
// copies of the screens; the driver takes them back only after OK. One instance for the program,
// made at start (ErzeugeLCDDlg).

#include "drivers/serial/ports/lcd.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

class TLCDFormatDLG : public QDialog {
public:
    explicit TLCDFormatDLG(QWidget* parent = nullptr);

    QLabel* StellenLabel;
    QSpinBox* StellenEdit;
    QLabel* NachkommaLabel;
    QSpinBox* NachkommaEdit;
    QCheckBox* cbVorzeichen;
    QCheckBox* cbNullen;
    QCheckBox* cbRechtsbuendig;
    QLineEdit* HTextEdit;
    QLineEdit* LTextEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

class TLCDDlg;

// The preview: the selected screen's placeholders as the display would show them.
class TLCDVorschau : public QWidget {
public:
    struct Zeichen {
        QPoint Ort;
        QChar Z;
        bool Fett;
    };
    explicit TLCDVorschau(TLCDDlg& dlg, QWidget* parent);
    // What a paint draws, in drawing order.
    std::vector<Zeichen> Inhalt() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TLCDDlg& fDlg;
};

class TLCDDlg : public QDialog, public TLCDEditor {
public:
    explicit TLCDDlg(QWidget* parent = nullptr);
    ~TLCDDlg() override;

    QObject* Dialog() override { return this; }
    void Setzen(const TLCDEntwurf& e) override;
    void Holen(TLCDEntwurf& e) const override;

    // The selected screen and placeholder; nullptr when none.
    TLCDScreen* AktuellerScreen();
    TInsert* AktuellerInsert();

    void FormShow();
    void TypeComboChange();
    void AddBtnClick();
    void DelBtnClick();
    void TextEditChange();
    void seZeileChange();
    void cbKanalChange();
    void FormatBtnClick();
    void Refresh();

    std::unique_ptr<std::array<TLCDScreen, TLCD::ScreenAnzahl>> Screen;
    int LCDType = LCD4x16;
    bool istErweitert = false;

    QPushButton* OKBtn;
    QPushButton* Button2;
    QGroupBox* gbLCD;
    QComboBox* TypeCombo;
    QGroupBox* gbDisplay;
    QWidget* Display;
    TLCDVorschau* PaintBox1;
    QGroupBox* gb_Screen;
    QComboBox* cbScreen;
    QGroupBox* gbProgramm;
    QListWidget* lbInsertType;
    QPushButton* AddBtn;
    QPushButton* DelBtn;
    QListWidget* lbProgramm;
    QPushButton* FormatBtn;
    QLineEdit* TextEdit;
    QLabel* ParamLabel;
    QComboBox* cbKanal;
    QLabel* ZeileLabel;
    QSpinBox* seZeile;
    QLabel* SpalteLabel;
    QSpinBox* seSpalte;
    QCheckBox* cb_clearOnStop;

protected:
    void showEvent(QShowEvent* event) override;
};

// Makes the program's editor and installs it for the LCD drivers (until it is destroyed).
TLCDDlg* ErzeugeLCDDlg(QWidget* parent);
