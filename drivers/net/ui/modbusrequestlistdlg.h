#pragma once
// The request-list editor ("Modbus Client"): a tree of device presets, request presets and the
// request sequence, panels that edit every selected node at once, presets picked from menus,
// drag and drop between the lists, "*.mbdef" files, and the test dialog that runs the sequence
// once. It works on the lists it is handed, in place. One instance for the program, made at
// start (ErzeugeModbusRequestListDlg).

#include "drivers/net/modbusliste.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TDlgModbusTest : public QDialog {
public:
    explicit TDlgModbusTest(QWidget* parent = nullptr);
    void SetzeSprache();
    void Zeile(const QString& text);

    QPlainTextEdit* Memo;
    QPushButton* CloseBtn;
    QPushButton* AgainBtn;
    QTimer* Timer; // 1000 ms after showing: one click on AgainBtn

protected:
    void showEvent(QShowEvent* event) override;
};

class TModbusRequestListDlg : public QDialog, public TModbusListEditor {
public:
    // What a tree node stands for.
    enum TKnoten { kGeraeteWurzel, kPresetWurzel, kSequenzWurzel, kGeraet, kPreset, kAnfrage };

    explicit TModbusRequestListDlg(QWidget* parent = nullptr);
    ~TModbusRequestListDlg() override;

    QObject* Dialog() override { return this; }
    void SetListen(TModbusListen* listen, const QString& caption) override;
    int Bearbeiten() override;

    void SetzeSprache();
    void UpdateTreeView();
    void ShowEntry();

    // Tool bar.
    void NeuClick();
    void CopyClick();
    void DeleteClick();
    void UpClick();
    void DownClick();
    void SaveClick();
    void LoadClick();
    void ImportClick();
    void TestClick();
    void HelpClick();
    // The node `gezogen` dropped on `ziel`; false when the target takes nothing of it.
    bool Ablegen(QTreeWidgetItem* gezogen, QTreeWidgetItem* ziel);
    // Picks of the two "..." menus.
    void GeraetWaehlen(int index);
    void AbfrageWaehlen(int index);
    void RunTestSequence(TDlgModbusTest& dlg);

    // The node of an element (or a root); nullptr when it is not in the tree.
    QTreeWidgetItem* Knoten(const void* element) const;
    static TKnoten Art(const QTreeWidgetItem* item);
    static void* Element(const QTreeWidgetItem* item);

    // Questions and file choices go through these, so tests answer them.
    std::function<bool(const QString& text, const QString& title)> Bestaetigen;
    std::function<QString(bool speichern)> DateiWaehlen;
    std::function<void(const QString& text)> Meldung;

    TModbusListen* Listen = nullptr;
    bool DisableChangeHandler = false;

    QTreeWidget* Tree;
    QTreeWidgetItem* ConnectDataRootNode = nullptr;
    QTreeWidgetItem* PresetsRootNode = nullptr;
    QTreeWidgetItem* SequenceRootNode = nullptr;
    QToolButton *NewBtn, *CopyBtn, *DeleteBtn, *UpBtn, *DownBtn, *SaveBtn, *LoadBtn, *ImportBtn, *TestBtn, *HelpBtn;
    QPushButton *PickDeviceBtn, *PickRequestBtn, *OKBtn, *CancelBtn;
    QMenu *DeviceMenu, *RequestMenu;

    QWidget* RequestPanel;
    QLabel *MultiLabel, *IDLabel;
    QLineEdit* edRequestName;
    QComboBox* cbRequestFunction;
    QLineEdit* edStartRegister;
    QCheckBox* cbAddrOffset;
    QComboBox* cbVarType;
    QSpinBox* spinNumVars;
    QLineEdit* edTimeout;
    QComboBox* cbFormat;
    QLineEdit* edUnitID;
    QCheckBox* cbWordSwap;
    QCheckBox* cbByteSwap;
    QLineEdit* edPause;
    QLineEdit* edWriteValue;

    QWidget* connectDataPanel;
    QWidget *TcpPart, *SerialPart;
    QLineEdit* edDeviceName;
    QComboBox* cbConnectType;
    QLineEdit* edHost;
    QLineEdit* edPort;
    QLineEdit* edConnectTimeout;
    QComboBox *cbCOM, *cbBaud, *cbDataBits, *cbParity, *cbStopBits, *cbFlowControl;
    QCheckBox* cbChecksum;

private:
    struct Labels;
    void changeHandler(QObject* control);
    void verbinden();
    QList<QTreeWidgetItem*> auswahl() const;
    void auswaehlen(const void* element);
    void zeigeAnfrage(const TModbusRequest& q);
    void zeigeVerbindung(const TModbusConnectData& c);
    bool verbindungsFeld(QObject* c, TModbusConnectData& d);
    void menusFuellen();
    std::unique_ptr<Labels> fLabels;
    const void* fNeuAuswahl = nullptr;
};

// Makes the program's editor and installs it for the list drivers (until it is destroyed).
TModbusRequestListDlg* ErzeugeModbusRequestListDlg(QWidget* parent);
