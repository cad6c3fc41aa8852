#pragma once
// The projector's dialog: the tray as a grid (number and file name), buttons to add, delete and
// reorder pictures, a preview of the selected one, the hint and the run-time switch. Works on
// its own copy of the list; the element takes it back on OK.

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TProjektor_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit TProjektor_Dlg(QWidget* parent = nullptr);

    // Fills the grid and the button states from PictureFiles.
    void FillGrid();
    void UpdateButtons();
    // The grid row selected (row r is entry r - 1).
    int AktuelleZeile() const;
    void ZeileWaehlen(int r);
    void AddBtnClick();
    void DelBtnClick();
    void UpBtnClick();
    void DownBtnClick();
    // Whether the preview shows a picture now.
    bool VorschauZeigt() const;

    // The open-picture dialog; a test may replace it. Empty: cancelled.
    std::function<QString(QWidget*)> BildWaehlen;

    QStringList PictureFiles;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QGroupBox* GroupBox3;
    QPushButton* AddBtn;
    QPushButton* DelBtn;
    QPushButton* UpBtn;
    QPushButton* DownBtn;
    QTableWidget* Grid;
    QGroupBox* GB_Hint;
    QLineEdit* HintEdit;
    QCheckBox* cb_Editierbar;
    QGroupBox* GroupBox1;
    QLabel* Image1;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void vorschau(int Eintrag);
    void zelleGewaehlt(int r);
};
