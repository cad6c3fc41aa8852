#pragma once
// The OPC client dialog ("OPC Data Access 2.0 Client"): host, server, update rate and the ordered
// list of items an OPC driver uses. Without OPC DA on this system the server list and the item
// browser stay empty and the buttons that need them are off; the stored choice can still be
// edited (host, server, rate; delete, clear and reorder items). One instance for the program,
// made at start (ErzeugeOPCclientDlg).

#include "drivers/net/opcclient.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

class TOPCclientDlg : public QDialog, public TOPCclientEditor {
public:
    explicit TOPCclientDlg(QWidget* parent = nullptr);

    QObject* Dialog() override { return this; }
    void Setzen(const TOPCAuswahl& auswahl) override;
    TOPCAuswahl Auswahl() const override;

    // The texts of the current language.
    void FormCreate();
    void AddBtnClick();
    void DelBtnClick();
    void ClearBtnClick();
    void UpBtnClick();
    void DownBtnClick();
    void UpdateButtons();

    QLabel* Hinweis;
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5;
    QLineEdit* HostEdit;
    QPushButton* BrowseBtn;
    QComboBox* cbServers;
    QSpinBox* seUpdateRate;
    QLabel* Label1;
    QListWidget* lbItems;
    QListWidget* lbUsedItems;
    QPushButton *AddBtn, *DelBtn, *ClearBtn, *UpBtn, *DownBtn, *OKBtn, *CancelBtn;

private:
    void tauschen(int von, int nach);
    int64_t fGespeicherteRate = 500; // kept when the user leaves the rate as shown
};

TOPCclientDlg* ErzeugeOPCclientDlg(QWidget* parent);
