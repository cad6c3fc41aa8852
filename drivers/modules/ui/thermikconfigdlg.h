#pragma once
// The Thermik configuration dialog: one form for the serial module ("Vexo /Thermik") and, as
// its network variant ("Lanbox /Thermik"), the module on the network with its live values every
// 3 s, the output toggle and the module search. It edits its configuration channel by channel,
// saves and loads "*.Thermik" files in "Thermik_CONFIG/" under the user's documents and uploads
// to the module, painting on while it waits. Its language is its own: it changes its texts and
// the module's display language, never the program's.

#include "drivers/modules/thermik.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

class TThermikConfigForm : public QDialog, public TThermikDialog {
public:
    TThermikConfigForm(bool netz, QWidget* parent = nullptr);
    ~TThermikConfigForm() override;

    QObject* Dialog() override { return this; }
    TThermikConfig& Config() override { return ThermikConfig; }
    void SetComNummer(int32_t com) override;
    int32_t ComNummer() const override;
    void SetAdresse(const QString& host, const QString& port) override;
    QString Host() const override;
    QString PortText() const override;

    bool Netz() const { return fNetz; }
    int Sprache() const { return fSprache; }
    int Kanal() const; // channel_combo's item index, -1 none

    void SetLanguageTexts();
    void UpdateControls();
    void ShowChannel();
    void UpdateLimitLabels();
    QString ModeName(int mode) const;

    // Saves atomically; false with the reason in `fehler`.
    bool SaveConfigFile(const QString& path, QString* fehler = nullptr);
    // Reads the file aside: a damaged configuration changes nothing and `fehler` names the file.
    bool LoadConfigFile(const QString& path, QString* fehler = nullptr);
    // Uploads to the module (serial: on COM com_Spin), its progress shown. True on success.
    bool DoUpload();
    // Network: looks at the address in the edits and shows the module's values.
    void Timer1Timer();
    // Network: one status request `s` (21 characters) and its values shown; false without reply.
    bool ShowModuleStatus(const QByteArray& s);
    void ToggleBtnClick();

    // Called while the form waits for the module (events pumped, a short sleep); tests move
    // their clock here.
    std::function<void()> Warten;

    TThermikConfig ThermikConfig;
    QComboBox* channel_combo;
    QListWidget* lbChannelSelect;
    QListWidget* ListBox1;
    QComboBox* Mode_Combo;
    QLineEdit* Name_Edit;
    QGroupBox *gbChannelSelect, *gbLimits, *gbAlarm, *gbSensor, *gbVREF;
    QLineEdit *High_Edit, *Low_Edit;
    QLabel *HighUnit_Label, *LowUnit_Label, *HighLimitLabel, *LowLimitLabel, *HiLimLabel, *LowLimLabel;
    QComboBox *Alarm_Combo, *cbAlarmMode;
    QLineEdit *Factor_Edit, *Offset_Edit, *SensUnit_Edit;
    QLabel *HighRangeLabel, *LowRangeLabel, *RangeLabel;
    QComboBox* VRefCombo;
    QSpinBox* VrefSpin;
    QComboBox *cbMemSel, *cbSprache;
    QComboBox* com_Spin = nullptr; // item index = COM number
    QLabel* ConnectLabel;
    QPushButton *UploadBtn, *LoadBtn, *SaveBtn, *OKBtn, *CancelBtn;
    QProgressBar* Progress;
    QLabel *Mode_Label, *NameLabel, *AlarmLabel, *Unit_Label, *FactorLabel, *OffsetLabel, *SelectLabel, *SpracheLabel;
    // Network variant.
    QLineEdit *IP_Edit = nullptr, *Port_Edit = nullptr;
    QPushButton *SearchDeviceBtn = nullptr, *ToggleBtn = nullptr;
    QLabel *DisplayLabel = nullptr, *AlarmValueLabel = nullptr, *HLimitLabel = nullptr, *LLimitLabel = nullptr;
    QListWidget* ValueList = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void bauen();
    void channelChange();
    void modeChange(bool vomNutzer);
    void zahlAendern(QLineEdit* edit, double TChannelData::*feld, double standard);
    void vrefComboChange();
    void okClick();
    void loadClick();
    void saveClick();
    void searchClick();
    void recentSpeichern();
    void warten200();

    bool fNetz;
    int fSprache = 0;
    bool fZeigt = false;     // ShowChannel fills the controls: their handlers reset nothing
    bool fBeschaeftigt = false;
    bool fModulDa = false;   // the last status request was answered
    TLanboxUdp fUdp;
    TThermikLanboxLeitung fLeitung{&fUdp};

public:
    // The module probed at the address of the edits (network); one that never answered stays
    // here and is not probed again until the address changes.
    std::unique_ptr<TLanbox> CurrentLanbox;
};

// The folder of the configuration files, with a trailing '/': "Thermik_CONFIG/" under the
// user's documents, else under the settings folder; made when missing.
QString ThermikConfigFolder();
// Installs the factory that makes each form once, on the first driver sheet that needs it.
void ErzeugeThermikDialoge(QWidget* parent);
