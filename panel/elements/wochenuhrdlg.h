#pragma once
// The dialog of the weekly and daily time switches: the program's switching times (add, change,
// delete one, delete all), the drawing and background colours with a preview, the hint and the
// run-time editability. It edits its own copy of the list; the element takes it after OK.

#include "panel/elements/schaltzeit.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TColorShape;

class TWochenUhr_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit TWochenUhr_Dlg(QWidget* AOwner = nullptr);

    // Showing: the preview's date and time, the first weekday, the list.
    void Vorbereiten();
    void Refresh();
    void NeuBtnClick();
    void DeleteBtnClick();
    // Asks first; true when the list was cleared.
    bool DeleteAllBtnClick();
    void ListClick(int Zeile);
    // A change of an edit control takes the selected entry along.
    void EditChange();
    // Sets the colours and shows them in the preview.
    void SetZeichenFarbe(QRgb C);
    void SetHintergrund(QRgb C);
    QRgb ZeichenFarbe() const;
    QRgb Hintergrund() const;

    QGroupBox* GroupBox3;
    QLabel* Label4;
    QSpinBox* STD;
    QSpinBox* MIN;
    QSpinBox* SEK;
    QComboBox* TagCombo;
    QRadioButton* RB_Ein;
    QRadioButton* RB_Aus;
    QPushButton* NeuBtn;
    QPushButton* DeleteBtn;
    QPushButton* DeleteAllBtn;
    QLabel* Label3;
    QListWidget* ZeitenListbox;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLabel* Label2;
    TColorShape* S_Zeichen;
    TColorShape* S_BK;
    QGroupBox* GroupBox2;
    QWidget* S_Vorschau;
    QLabel* L_Vorschau;
    QLabel* L_Vorschau2;
    QGroupBox* GB_Hint;
    QLineEdit* HintEdit;
    QCheckBox* cb_Editierbar;
    QPushButton* Button1;
    QPushButton* Button2;

    bool AntiRekursion = false;
    TSchaltzeitListe Schaltzeiten;
    // The weekday field is shown (weekly switch).
    bool MitTag() const { return fMitTag; }
    void SetMitTag(bool B);

protected:
    bool event(QEvent* e) override;

private:
    TSchaltZeit ausEditor() const;
    int ausgewaehlt() const;
    bool fMitTag = true;
};
