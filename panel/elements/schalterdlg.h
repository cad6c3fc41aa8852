#pragma once
// The property dialog of the switch element: the face (standard picture, gradient button, own
// pictures, plastic lamp) with a page for each, the default state, the hint and the hotkeys. The
// preview blinks between off and on once a second. Nothing reaches the element before OK, except
// hotkey edits confirmed in their own dialog.

#include "panel/elements/schalter.h"

#include <QDialog>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QToolButton;
class TColorShape;
class TGradBtn;
class THotkey;
class TIAgaloLED;

class TSchalterDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSchalterDlg(QWidget* AOwner = nullptr);
    ~TSchalterDlg() override;

    // Before showing: every control from the element.
    void Fuellen(TSchalter& E);
    // After OK: the values into the element.
    void Uebernehmen(TSchalter& E);

    void TypComboChange();
    void VorschauTimerTimer();
    void BitBtn1Click(); // one quarter turn back
    void BitBtn2Click(); // one quarter turn on
    // Loads the off (Tag 0) or the on picture (Tag 1) from a file; false when it is no picture.
    bool BildLaden(int Tag, const QString& Datei);
    void BitBtn5Click(int Tag); // turns both own pictures: 0 anticlockwise, 1 clockwise
    void cb_TransparentClick();
    void SE_RandChange();
    void CB_FormChange();
    void cbWinkelChange();
    void HotBtnClick();
    // The face-1 preview from the caption, font, effect, direction and colour controls.
    void AktualisiereVorschau();
    // The face-3 controls from the preview lamp.
    void SetFields();
    // The face-0 and face-2 previews as now shown.
    void ZeigeVorschau();

    bool VorschauStatus = false;
    QImage BM;
    uint8_t Rotation = 0;
    TSchalterBitmap EinBitmap, AusBitmap;
    std::vector<std::unique_ptr<THotkey>>* HotKeyList = nullptr;
    QStringList* ActionStrings = nullptr;
    TIAgaloLED* Lampe = nullptr;

    QComboBox* TypCombo;
    QGroupBox* DefaultBox;
    QRadioButton* RB_DefOn;
    QRadioButton* RB_DefOff;
    QStackedWidget* Seiten;
    QGroupBox* GB_Bitmap;
    QGroupBox* GB_Button;
    QGroupBox* GB_Btmap3;
    QGroupBox* GB_Plastik;
    QListWidget* Typ;
    QComboBox* Farbe;
    QLabel* Image1;
    QToolButton* BitBtn1;
    QToolButton* BitBtn2;
    QLineEdit* Text;
    QFontComboBox* cbFontName;
    QComboBox* cbFontSize;
    QToolButton* BoldBtn;
    QToolButton* ItalicBtn;
    QToolButton* UnderlineBtn;
    QToolButton* StrikeoutBtn;
    QComboBox* cbFontFX;
    TColorShape* FontColShape;
    TColorShape* VonColShape;
    QComboBox* cbVerlauf;
    TColorShape* bisColShape;
    TGradBtn* GradBtn1;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    QLabel* Image2;
    QToolButton* BitBtn5;
    QToolButton* BitBtn6;
    QCheckBox* cb_Transparent;
    TColorShape* PlastikColShape;
    QComboBox* CB_Form;
    QComboBox* cbWinkel;
    QSpinBox* SE_Rand;
    QGroupBox* GB_LampenVorschau;
    QLineEdit* HintEdit;
    QCheckBox* cb_Editierbar;
    QPushButton* HotBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QTimer* VorschauTimer;

protected:
    void showEvent(QShowEvent* event) override;
    // The title bar's help button opens the dialog's help page.
    bool event(QEvent* event) override;

private:
    void fontGeaendert();
    void farbeWaehlen(TColorShape* Feld);
};
