#pragma once
// The configuration form of the PWM/I/O module "Modrix": connects over the module's COM port or
// a network module, shows the 18 channels in a grid and sends every change of mode, value,
// source, name and ADC reference at once; OK stores the configuration in the module's EEPROM,
// Cancel makes the module reload it. One exchange at a time: a timer tick during one is skipped,
// and the window keeps painting. Its language (German or English) is its own.

#include "drivers/modules/quirba_modrix.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;
class TCate;

class TModrixConfigForm : public QDialog, public TModrixKonfigForm {
public:
    explicit TModrixConfigForm(QWidget* parent = nullptr);
    ~TModrixConfigForm() override;

    QObject* Dialog() override { return this; }
    void ConfigDialogShow(const TModrixVerbindung& v) override;
    TModrixVerbindung Verbindung() const override;

    void SetLanguageTexts();
    void UpdateControls();
    void UpdateResponseState();
    void RefreshGrid();
    void rbUSBClick();
    void rbNETClick();
    void ComComboChange();
    void CheckNetConnection();
    void Timer1Timer();
    void ChannelComboChange();
    void FillParamCombo(int mode);
    void FillSourceCombo(int mode);
    void ModeComboChange();
    void ParamComboChange();
    void SourceComboChange();
    void VrefComboSelect();
    void NameComboEnter();
    void sGridClick(int row);
    void SelectLanboxBtnClick();
    void SpracheBtnClick();
    void SaveExitBtnClick();
    void ExitBtnClick();

    int Sprache() const { return fSprache; }
    int Kanal() const; // the selected channel 1 .. 18
    bool Verbunden() const { return fVerbunden; }

    TModrix DialogModrix;
    int ReconnectCount = 0;
    std::unique_ptr<TLanbox> CurrentLanbox; // the network module probed at host and port

    QRadioButton* rbUSB;
    QRadioButton* rbNET;
    QComboBox* ComCombo;
    QLineEdit* IP_Edit;
    QLineEdit* Port_Edit;
    QPushButton* SelectLanboxBtn;
    QPushButton* SpracheBtn;
    QLabel* NoResponseLabel;
    QProgressBar* Progress;
    QLabel* Label1;
    QComboBox* ChannelCombo;
    QComboBox* ModeCombo;
    QComboBox* ParamCombo;
    QComboBox* SourceCombo;
    QComboBox* VrefCombo;
    QComboBox* NameCombo;
    QPushButton* SaveExitBtn;
    QPushButton* ExitBtn;
    QTableWidget* sGrid;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    void reject() override;

private:
    void namensVorschlaege(int kanal, int mode);
    void verbindungLesen(); // names and reference once, after connecting
    void portSchliessen();
    void waehle(QComboBox* c, int index);

    int fSprache = 1;
    bool fVerbunden = false;
    bool fBeschaeftigt = false; // an exchange runs: timer ticks are skipped
    bool fSperre = false;       // filling controls: their change handlers do nothing
    void lanboxFreigeben();
    QString fLanboxHost;
    int fLanboxPort = 0;
    std::shared_ptr<TCate> fCate; // the port object of the chosen COM number (the COM table's)
    int fCom = 0;
    TLanboxUdp fUDP; // the form's UDP client, aimed at the probed module
};

// Makes the program's one form on first use (parent: the main window).
void ModrixKonfigFormEinrichten(QWidget* parent);
