#pragma once
// The correction table's dialog: a grid of the pairs, two edit boxes for one pair, buttons to
// add, change, delete and clear pairs and to import them from a text file. It edits a copy; OK
// gives the copy back to the component.

#include "components/analog/korrekturtabelle.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TKorrekturtabelleDlg : public QDialog {
public:
    explicit TKorrekturtabelleDlg(QWidget* parent = nullptr);

    // Shows the dialog for the component; OK takes the pairs and the run-time flag over.
    int32_t Zeigen(TBTKorrekturtabelle& B);

    void FillGrid();
    void UpdateButtons();
    void SetzeSprache();

    void AddBtnClick();
    void ChangeBtnClick();
    void DeleteBtnClick();
    void DeleteAllBtnClick();
    void ImportBtnClick();
    // The file the import reads; a file dialog unless a test puts its own chooser here.
    std::function<QString()> ImportDateiWaehlen;

    TKorrekturwerte KorrekturWerte;
    bool EditAnpassen = true;

    QLabel* Label3;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QTableWidget* Grid;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* E_Edit;
    QLineEdit* A_Edit;
    QPushButton* AddBtn;
    QPushButton* DeleteBtn;
    QPushButton* DeleteAllBtn;
    QPushButton* ChangeBtn;
    QPushButton* ImportBtn;
    QCheckBox* cb_RuntimeEdit;

private:
    void GridClick();
    void E_EditChange();
    int32_t ZeileAuswahl() const;
    void ZeileWaehlen(int32_t zeile);
    bool fFuellen = false;
};

// Puts the dialog behind the correction table's ShowDlg (parent: the main window).
void InstalliereKorrekturtabelleDlg(QWidget* parent);
