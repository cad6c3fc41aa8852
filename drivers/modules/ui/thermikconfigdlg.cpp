/*
 * Edits the configuration of a Thermik module, by serial port or by network depending on fNetz,
 * and uploads it. ThermikConfig holds the data: handlers write each edit into it at once,
 * ShowChannel copies the selected channel back into the controls, and UpdateLimitLabels refreshes
 * the derived texts. Files and the upload work from the same object. The network variant also
 * polls the module by timer and shows its live values. Waiting loops keep handling events through
 * Warten, so fBeschaeftigt marks a running exchange and keeps the timer and a second upload out.
 */
#include "drivers/modules/ui/thermikconfigdlg.h"

#include "base/dateifehler.h"
#include "base/typedstream.h"
#include "drivers/modules/netconfig.h"
#include "drivers/serial/cate.h"
#include "drivers/serial/serialinterface.h"
#include "platform/clock.h"
#include "platform/winpath.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Indexed by the channel mode, with both languages in the same order. ADC stands last, which lets
// UpdateControls drop it for port B by building a list one entry shorter.
const char* const thermikModusDe[] = {"Deaktiviert", "DS18B20 Temp.-Sensor", "Digitaleingang", "Digitalausgang",
                                      "Alarmausgang", "ADC Sensoreingang"};
const char* const thermikModusEn[] = {"Disabled", "DS18B20 temp. sensor", "Digital input", "Digital output",
                                      "Alarm output", "ADC sensor input"};
// These four follow the twelve port channels in the channel list, so they have the numbers 12 to
// 15.
const char* const thermikDiffNamen[] = {"DIFF C0-C1", "DIFF C0-C2", "DIFF C0-C3", "DIFF C4-C5"};
const QString thermikRecent = QStringLiteral("Recent_Config.Thermik");
constexpr int thermikStandardCom = 3;

// Up to ten significant digits without trailing zeros: 25.0 becomes "25" and 0.5 stays "0.5".
QString thermikZahl(double v) { return QString::number(v, 'g', 10); }

// A number as typed, with a point or a comma; nullopt when unreadable.
std::optional<double> thermikLiesZahl(const QString& t)
{
    QString s = t.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Swaps the texts, for instance on a language change, and keeps the selected position. Signals are
// blocked so that handlers don't see the list while it is empty. An index that no longer fits
// becomes -1; a list that had no selection gets none, although filling an empty combo box would
// select its first entry.
void thermikSetzeItems(QComboBox* c, const QStringList& items)
{
    const int i = c->currentIndex();
    const QSignalBlocker sperre(c);
    c->clear();
    c->addItems(items);
    c->setCurrentIndex(i < items.size() ? i : -1);
}

} // namespace

QString ThermikConfigFolder()
{
    // Documents is used only if it exists; otherwise the folder goes under the settings directory.
    // The result ends with a slash, since callers append the file name directly.
    QString basis = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (basis.isEmpty() || !QDir(basis).exists())
        basis = platform::settingsBaseDir();
    QDir d(basis);
    d.mkpath(QStringLiteral("Thermik_CONFIG"));
    return d.filePath(QStringLiteral("Thermik_CONFIG")) + QLatin1Char('/');
}

void ErzeugeThermikDialoge(QWidget* parent)
{
    // The lambda keeps the parent pointer, so parent must live as long as forms can be requested.
    // Each form made becomes a child of parent and is deleted with it.
    SetThermikDialogFabrik([parent](bool netz) -> TThermikDialog* { return new TThermikConfigForm(netz, parent); });
}

TThermikConfigForm::TThermikConfigForm(bool netz, QWidget* parent) : QDialog(parent), fNetz(netz)
{
    // One step of a waiting loop: handle events for up to 5 ms, then sleep 1 ms to spare the
    // processor. Clicks and timer ticks therefore arrive in the middle of an exchange.
    Warten = [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    };
    // The order matters: bauen creates the controls, SetLanguageTexts fills the channel list
    // without selecting anything, and only then can channel 0 be chosen.
    bauen();
    SetLanguageTexts();
    channel_combo->setCurrentIndex(0);
    channelChange();
    // A missing or damaged recent file leaves the defaults.
    LoadConfigFile(ThermikConfigFolder() + thermikRecent);
}

TThermikConfigForm::~TThermikConfigForm() = default;

void TThermikConfigForm::bauen()
{
    setWindowTitle(fNetz ? QStringLiteral("Lanbox /Thermik") : QStringLiteral("Vexo /Thermik"));
    auto* haupt = new QHBoxLayout(this);
    auto* links = new QVBoxLayout;
    auto* rechts = new QVBoxLayout;
    haupt->addLayout(links);
    haupt->addLayout(rechts);

    gbChannelSelect = new QGroupBox(this);
    auto* kg = new QGridLayout(gbChannelSelect);
    channel_combo = new QComboBox;
    Mode_Label = new QLabel;
    Mode_Combo = new QComboBox;
    NameLabel = new QLabel;
    Name_Edit = new QLineEdit;
    Name_Edit->setMaxLength(6);
    kg->addWidget(channel_combo, 0, 0, 1, 3);
    kg->addWidget(Mode_Label, 1, 0);
    kg->addWidget(Mode_Combo, 1, 1, 1, 2);
    kg->addWidget(NameLabel, 2, 0);
    kg->addWidget(Name_Edit, 2, 1);
    // These controls exist only in the network variant. Code used by both variants has to test
    // fNetz or the pointer before touching them.
    if (fNetz) {
        ToggleBtn = new QPushButton;
        ToggleBtn->setFixedWidth(28);
        DisplayLabel = new QLabel(QStringLiteral("--"));
        kg->addWidget(ToggleBtn, 2, 2);
        kg->addWidget(DisplayLabel, 3, 0, 1, 3);
    }
    links->addWidget(gbChannelSelect);

    gbLimits = new QGroupBox(this);
    auto* lg = new QGridLayout(gbLimits);
    HiLimLabel = new QLabel;
    LowLimLabel = new QLabel;
    High_Edit = new QLineEdit;
    Low_Edit = new QLineEdit;
    HighUnit_Label = new QLabel;
    LowUnit_Label = new QLabel;
    HighLimitLabel = new QLabel;
    LowLimitLabel = new QLabel;
    lg->addWidget(HiLimLabel, 0, 0);
    lg->addWidget(High_Edit, 0, 1);
    lg->addWidget(HighUnit_Label, 0, 2);
    lg->addWidget(HighLimitLabel, 0, 3);
    lg->addWidget(LowLimLabel, 1, 0);
    lg->addWidget(Low_Edit, 1, 1);
    lg->addWidget(LowUnit_Label, 1, 2);
    lg->addWidget(LowLimitLabel, 1, 3);
    links->addWidget(gbLimits);

    gbAlarm = new QGroupBox(this);
    auto* ag = new QGridLayout(gbAlarm);
    AlarmLabel = new QLabel;
    Alarm_Combo = new QComboBox;
    cbAlarmMode = new QComboBox;
    cbAlarmMode->addItems({QStringLiteral("Normal"), QStringLiteral("Blink")});
    ag->addWidget(AlarmLabel, 0, 0);
    ag->addWidget(Alarm_Combo, 0, 1);
    ag->addWidget(cbAlarmMode, 1, 1);
    if (fNetz) {
        AlarmValueLabel = new QLabel(QStringLiteral("--"));
        HLimitLabel = new QLabel(QStringLiteral("--"));
        LLimitLabel = new QLabel(QStringLiteral("--"));
        ag->addWidget(AlarmValueLabel, 2, 0, 1, 2);
        ag->addWidget(HLimitLabel, 3, 0, 1, 2);
        ag->addWidget(LLimitLabel, 4, 0, 1, 2);
    }
    links->addWidget(gbAlarm);

    gbSensor = new QGroupBox(this);
    auto* sg = new QGridLayout(gbSensor);
    FactorLabel = new QLabel;
    OffsetLabel = new QLabel;
    Unit_Label = new QLabel;
    RangeLabel = new QLabel;
    Factor_Edit = new QLineEdit;
    Offset_Edit = new QLineEdit;
    SensUnit_Edit = new QLineEdit;
    SensUnit_Edit->setMaxLength(2);
    HighRangeLabel = new QLabel;
    LowRangeLabel = new QLabel;
    sg->addWidget(FactorLabel, 0, 0);
    sg->addWidget(Factor_Edit, 0, 1);
    sg->addWidget(OffsetLabel, 1, 0);
    sg->addWidget(Offset_Edit, 1, 1);
    sg->addWidget(Unit_Label, 2, 0);
    sg->addWidget(SensUnit_Edit, 2, 1);
    sg->addWidget(RangeLabel, 3, 0);
    sg->addWidget(LowRangeLabel, 3, 1);
    sg->addWidget(HighRangeLabel, 3, 2);
    links->addWidget(gbSensor);

    gbVREF = new QGroupBox(QStringLiteral("VREF"), this);
    auto* vg = new QHBoxLayout(gbVREF);
    VRefCombo = new QComboBox;
    VRefCombo->addItems({QStringLiteral("VREF = External "), QStringLiteral("VREF = Internal 1.1V"), QStringLiteral("VREF = VCC")});
    VrefSpin = new QSpinBox;
    VrefSpin->setRange(1, 5500);
    VrefSpin->setSuffix(QStringLiteral(" mV"));
    vg->addWidget(VRefCombo);
    vg->addWidget(VrefSpin);
    links->addWidget(gbVREF);
    links->addStretch();

    auto* pins = new QHBoxLayout;
    SelectLabel = new QLabel;
    lbChannelSelect = new QListWidget;
    ListBox1 = new QListWidget;
    // Twelve fixed pin labels that stand row by row beside the twelve port channels, so their
    // order must match that list. Disabled, because they are only for reading.
    ListBox1->addItems({QStringLiteral("LCD EN<-D2"), QStringLiteral("LCD RS<-D3"), QStringLiteral("LCD D4<-D4"),
                        QStringLiteral("LCD D5<-D5"), QStringLiteral("LCD D6<-D6"), QStringLiteral("LCD D7<-D7"),
                        QStringLiteral("Ground GND"), QStringLiteral("Ext.  VREF"), QStringLiteral("Ground GND"),
                        QStringLiteral("Reset  RST"), QStringLiteral("Ground GND"), QStringLiteral("5V USB VCC")});
    ListBox1->setEnabled(false);
    pins->addWidget(lbChannelSelect);
    if (fNetz) {
        ValueList = new QListWidget;
        ValueList->setEnabled(false);
        pins->addWidget(ValueList);
    }
    pins->addWidget(ListBox1);
    rechts->addWidget(SelectLabel);
    rechts->addLayout(pins);

    auto* ug = new QGridLayout;
    cbMemSel = new QComboBox;
    SpracheLabel = new QLabel;
    cbSprache = new QComboBox;
    cbSprache->addItems({QStringLiteral("Deutsch"), QStringLiteral("English")});
    cbSprache->setCurrentIndex(0);
    ConnectLabel = new QLabel(fNetz ? QStringLiteral(" TIMEOUT! ") : QStringLiteral("Connect?"));
    ConnectLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    ConnectLabel->hide();
    int zeile = 0;
    if (fNetz) {
        IP_Edit = new QLineEdit(QStringLiteral("192.168.2.221"));
        IP_Edit->setToolTip(IP_Edit->text());
        Port_Edit = new QLineEdit(QStringLiteral("37155"));
        SearchDeviceBtn = new QPushButton(QStringLiteral("..."));
        ug->addWidget(IP_Edit, zeile, 0);
        ug->addWidget(Port_Edit, zeile, 1);
        ug->addWidget(SearchDeviceBtn, zeile, 2);
    } else {
        // The COM numbers with the devices behind them.
        com_Spin = new QComboBox;
        // The row number is the COM number itself: ComNummer returns the index and the default 3
        // selects row 3. The list must therefore keep one row per number.
        TSerialInterface::GetComStrings();
        com_Spin->addItems(ComListe);
        com_Spin->setCurrentIndex(thermikStandardCom);
        ug->addWidget(com_Spin, zeile, 0);
    }
    ug->addWidget(ConnectLabel, zeile++, 3);
    ug->addWidget(cbMemSel, zeile++, 0, 1, 4);
    UploadBtn = new QPushButton;
    ug->addWidget(UploadBtn, zeile++, 0, 1, 4);
    Progress = new QProgressBar;
    // Each response moves the bar by 5, so 26 responses fill it.
    Progress->setRange(0, 130);
    Progress->hide();
    ug->addWidget(Progress, zeile++, 0, 1, 4);
    ug->addWidget(SpracheLabel, zeile, 0);
    ug->addWidget(cbSprache, zeile++, 1);
    LoadBtn = new QPushButton;
    SaveBtn = new QPushButton;
    ug->addWidget(LoadBtn, zeile++, 0, 1, 4);
    ug->addWidget(SaveBtn, zeile++, 0, 1, 4);
    rechts->addLayout(ug);
    auto* knoepfe = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton;
    knoepfe->addStretch();
    knoepfe->addWidget(OKBtn);
    knoepfe->addWidget(CancelBtn);
    rechts->addLayout(knoepfe);

    // activated, like textEdited below, fires only on user input. ShowChannel can thus set these
    // controls without its values being written back into the configuration.
    connect(channel_combo, &QComboBox::activated, this, [this] { channelChange(); });
    connect(cbMemSel, &QComboBox::activated, this, [this] { channelChange(); });
    connect(lbChannelSelect, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        // The list runs from C5 at the top to B0 at the bottom: row 0 is channel 11, row 11 is
        // channel 0. Setting the index from code doesn't fire activated, so channelChange is
        // called by hand.
        channel_combo->setCurrentIndex(11 - lbChannelSelect->row(it));
        channelChange();
    });
    connect(Mode_Combo, &QComboBox::activated, this, [this] { modeChange(true); });
    connect(Name_Edit, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (Kanal() >= 0)
            ThermikConfig.ChannelData[size_t(Kanal())].Name = t;
        UpdateLimitLabels();
    });
    connect(High_Edit, &QLineEdit::textEdited, this, [this] { zahlAendern(High_Edit, &TChannelData::HiLimit, 0); });
    connect(Low_Edit, &QLineEdit::textEdited, this, [this] { zahlAendern(Low_Edit, &TChannelData::LoLimit, 0); });
    // Stored at every keystroke. While the text is unreadable, such as an empty field, the factor
    // counts as 1 and the offset below as 0.
    connect(Factor_Edit, &QLineEdit::textEdited, this, [this] {
        if (Kanal() >= 0)
            ThermikConfig.ChannelData[size_t(Kanal())].SensFactor = float(thermikLiesZahl(Factor_Edit->text()).value_or(1.0));
        UpdateLimitLabels();
    });
    connect(Offset_Edit, &QLineEdit::textEdited, this, [this] {
        if (Kanal() >= 0)
            ThermikConfig.ChannelData[size_t(Kanal())].SensOffset = float(thermikLiesZahl(Offset_Edit->text()).value_or(0.0));
        UpdateLimitLabels();
    });
    connect(SensUnit_Edit, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (Kanal() >= 0)
            ThermikConfig.ChannelData[size_t(Kanal())].SensUnit = t;
        HighUnit_Label->setText(t);
        LowUnit_Label->setText(t);
        UpdateLimitLabels();
    });
    connect(Alarm_Combo, &QComboBox::activated, this, [this](int i) {
        // 48 conditions: three kinds times sixteen channels, in the order SetLanguageTexts builds
        // them.
        if (Kanal() >= 0)
            ThermikConfig.ChannelData[size_t(Kanal())].AlarmCondition = uint8_t(std::clamp(i, 0, 47));
    });
    connect(cbAlarmMode, &QComboBox::activated, this, [this](int i) {
        if (Kanal() >= 0)
            ThermikConfig.ChannelData[size_t(Kanal())].AlarmMode = uint8_t(std::clamp(i, 0, 1));
    });
    connect(VRefCombo, &QComboBox::activated, this, [this] { vrefComboChange(); });
    // valueChanged also fires when code sets the value, unlike the signals above. fZeigt keeps
    // ShowChannel from writing back a value that the box has cut to its range of 1 to 5500.
    // vrefComboChange, on the other hand, relies on this handler to store its presets.
    connect(VrefSpin, &QSpinBox::valueChanged, this, [this](int v) {
        if (Kanal() >= 0 && !fZeigt)
            ThermikConfig.ChannelData[size_t(Kanal())].VRefmV = v;
        UpdateLimitLabels();
    });
    connect(cbSprache, &QComboBox::activated, this, [this](int i) {
        fSprache = i;
        SetLanguageTexts();
    });
    if (com_Spin)
        connect(com_Spin, &QComboBox::currentIndexChanged, this, [this] { ConnectLabel->hide(); });
    connect(UploadBtn, &QPushButton::clicked, this, [this] { DoUpload(); });
    connect(LoadBtn, &QPushButton::clicked, this, [this] { loadClick(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { saveClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { okClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    if (fNetz) {
        Timer1 = new QTimer(this);
        Timer1->setInterval(3000);
        connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
        connect(IP_Edit, &QLineEdit::textChanged, this, [this](const QString& t) { IP_Edit->setToolTip(t); });
        connect(SearchDeviceBtn, &QPushButton::clicked, this, [this] { searchClick(); });
        connect(ToggleBtn, &QPushButton::clicked, this, [this] { ToggleBtnClick(); });
        // The rows must exist before the first tick, because Timer1Timer and ShowModuleStatus
        // fetch them by number and use them without a check.
        ValueList->addItems(QStringList(12, QString()));
    }
}

// The selected channel: 0 to 5 for B0 to B5, 6 to 11 for C0 to C5, 12 to 15 for the differences.
// Without a valid selection it is -1, which callers must rule out before indexing ChannelData.
int TThermikConfigForm::Kanal() const
{
    const int c = channel_combo->currentIndex();
    return c >= 0 && c < TThermikConfig::Kanaele ? c : -1;
}

void TThermikConfigForm::SetComNummer(int32_t com)
{
    if (com_Spin)
        com_Spin->setCurrentIndex(std::clamp(com, 0, int32_t(com_Spin->count()) - 1));
}

// Gives 0 in the network variant and when nothing is selected, so it can be stored in a file in
// either case.
int32_t TThermikConfigForm::ComNummer() const { return com_Spin ? std::max(com_Spin->currentIndex(), 0) : 0; }

// Only fills the fields. The next timer tick compares them with the current module and probes
// again if they differ.
void TThermikConfigForm::SetAdresse(const QString& host, const QString& port)
{
    if (!fNetz)
        return;
    IP_Edit->setText(host);
    Port_Edit->setText(port);
}

QString TThermikConfigForm::Host() const { return IP_Edit ? IP_Edit->text() : QString(); }
QString TThermikConfigForm::PortText() const { return Port_Edit ? Port_Edit->text() : QString(); }

QString TThermikConfigForm::ModeName(int mode) const
{
    if (mode < 0 || mode >= ThermikModeAnzahl)
        return {};
    return QString::fromUtf8(fSprache == 0 ? thermikModusDe[mode] : thermikModusEn[mode]);
}

// Sets the texts for fSprache and rebuilds the lists that contain words, keeping their selected
// positions. It ends by showing the current channel again, because the mode names and limit lines
// depend on the language too.
void TThermikConfigForm::SetLanguageTexts()
{
    const bool de = fSprache == 0;
    auto t = [de](const char* d, const char* e) { return QString::fromUtf8(de ? d : e); };
    setWindowTitle((fNetz ? QStringLiteral("Lanbox /Thermik - ") : QStringLiteral("Vexo /Thermik - ")) +
                   t("Konfiguration", "Configuration"));
    gbChannelSelect->setTitle(t("Kanal", "Channel"));
    gbAlarm->setTitle(t("Alarmausgang", "Alarm output"));
    gbLimits->setTitle(t("Grenzwerte", "Limits"));
    gbSensor->setTitle(t("Sensoranpassung", "Sensor"));
    Mode_Label->setText(t("Modus:", "Mode:"));
    NameLabel->setText(QStringLiteral("Name:"));
    AlarmLabel->setText(t("Bedingung:", "Condition:"));
    HiLimLabel->setText(t("\"HOCH\"", "\"HIGH\""));
    LowLimLabel->setText(t("\"TIEF\"", "\"LOW\""));
    Unit_Label->setText(t("Einheit:", "Unit:"));
    FactorLabel->setText(t("Faktor:", "Factor:"));
    OffsetLabel->setText(QStringLiteral("Offset:"));
    SelectLabel->setText(t("Auswahl:", "Select:"));
    UploadBtn->setText(t("Konfiguration zum Gerät übertragen", "Upload configuration to device"));
    CancelBtn->setText(t("Abbrechen", "Cancel"));
    LoadBtn->setText(t("Konfiguration aus Datei laden...", "Load configuration from file..."));
    SaveBtn->setText(t("Konfiguration in Datei speichern...", "Save configuration to file..."));
    SpracheLabel->setText(t("Sprache:", "Language:"));
    RangeLabel->setText(t("Bereich:", "Range:"));
    thermikSetzeItems(cbMemSel, {t("Temporär in RAM übertragen", "Upload temporary to RAM"),
                                 t("Dauerhaft in EEPROM übertragen", "Upload permanent to EEPROM")});
    // On the first fill there is no selection to keep, so RAM becomes the default.
    if (cbMemSel->currentIndex() < 0)
        cbMemSel->setCurrentIndex(0);
    QStringList kanaele;
    const QString kanal = t("Kanal", "Channel");
    // The position in this list is the channel number used everywhere: C2 is 6 + 2 = 8. Each port
    // name ends in two characters such as "C2", which UpdateLimitLabels cuts off for the narrow
    // network list.
    for (const char port : {'B', 'C'})
        for (int n = 0; n < 6; ++n)
            kanaele << kanal + QLatin1Char(' ') + QLatin1Char(port) + QString::number(n);
    for (const char* d : thermikDiffNamen)
        kanaele << QString::fromLatin1(d);
    thermikSetzeItems(channel_combo, kanaele);
    QStringList alarme;
    const char* const art[3][2] = {{" ist hoch", " is high"}, {" ist tief", " is low"}, {" ist hoch oder tief", " is high or low"}};
    // The position is kind times 16 plus channel: "C2 is low" is 1 * 16 + 8 = 24. ShowModuleStatus
    // gets the channel back with % 16, so the number of channels per kind must stay at sixteen.
    for (const auto& a : art) {
        for (const char port : {'B', 'C'})
            for (int n = 0; n < 6; ++n)
                alarme << QLatin1Char(port) + QString::number(n) + t(a[0], a[1]);
        for (const char* d : thermikDiffNamen)
            alarme << QString::fromLatin1(d) + t(a[0], a[1]);
    }
    thermikSetzeItems(Alarm_Combo, alarme);
    UpdateControls();
    ShowChannel();
}

// Hides the optional groups, then shows those the mode needs. The mode is read from Mode_Combo and
// not from the configuration, so the result is right only once the combo box has been set to the
// channel's mode; modeChange calls this at that point.
void TThermikConfigForm::UpdateControls()
{
    const int c = Kanal();
    Mode_Combo->setEnabled(true);
    Name_Edit->setEnabled(true);
    gbSensor->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{gbAlarm, gbLimits, gbSensor, gbVREF, HighLimitLabel, LowLimitLabel})
        w->hide();
    if (c >= 0 && c < 12) {
        Mode_Combo->show();
        Mode_Label->show();
        switch (Mode_Combo->currentIndex()) {
        case cmTemp:
            gbLimits->show();
            gbSensor->show();
            HighLimitLabel->show();
            LowLimitLabel->show();
            break;
        case cmAlarmOut: gbAlarm->show(); break;
        case cmADC:
            gbLimits->show();
            gbSensor->show();
            gbVREF->show();
            HighLimitLabel->show();
            LowLimitLabel->show();
            break;
        default: break;
        }
    } else if (c >= 12) {
        // A difference channel has no mode or name of its own to edit. Its limits can be changed,
        // while the sensor values are shown but locked.
        Mode_Combo->setEnabled(false);
        Name_Edit->setEnabled(false);
        gbLimits->show();
        gbSensor->show();
        gbSensor->setEnabled(false);
        HighLimitLabel->show();
        LowLimitLabel->show();
    }
    if (ToggleBtn)
        ToggleBtn->setVisible(c >= 0 && c < 12 && Mode_Combo->currentIndex() == cmDigitalOut);
    // FillModeCombo: the ADC mode only on port C and the difference channels.
    QStringList modi;
    for (int m = 0; m < (c >= 6 ? ThermikModeAnzahl : ThermikModeAnzahl - 1); ++m)
        modi << ModeName(m);
    // If ADC was selected and the new channel is on port B, the index no longer fits and becomes
    // -1. modeChange sets it again from the configuration.
    thermikSetzeItems(Mode_Combo, modi);
}

void TThermikConfigForm::ShowChannel()
{
    const int c = Kanal();
    if (c < 0)
        return;
    // Blocks the handler of VrefSpin while the controls are filled.
    fZeigt = true;
    const TChannelData& k = ThermikConfig.ChannelData[size_t(c)];
    // The mode comes first, because modeChange(false) uses it to choose the visible groups and
    // rebuilds the mode list.
    Mode_Combo->setCurrentIndex(k.Mode);
    modeChange(false);
    Name_Edit->setText(k.Name);
    High_Edit->setText(thermikZahl(k.HiLimit));
    Low_Edit->setText(thermikZahl(k.LoLimit));
    Factor_Edit->setText(thermikZahl(k.SensFactor));
    Offset_Edit->setText(thermikZahl(k.SensOffset));
    Alarm_Combo->setCurrentIndex(k.AlarmCondition);
    cbAlarmMode->setCurrentIndex(k.AlarmMode);
    SensUnit_Edit->setText(k.SensUnit);
    HighUnit_Label->setText(k.SensUnit);
    LowUnit_Label->setText(k.SensUnit);
    VRefCombo->setCurrentIndex(k.VrefSel);
    // The internal reference is fixed at 1.1 V, so its voltage can't be edited.
    VrefSpin->setEnabled(k.VrefSel != 1);
    VrefSpin->setValue(k.VRefmV);
    fZeigt = false;
    UpdateLimitLabels();
}

// Refreshes what is derived from the channel: the converted limits, the sensor range and the mode
// names in the channel list. Each handler that changes one of these inputs has to call it.
void TThermikConfigForm::UpdateLimitLabels()
{
    const int c = Kanal();
    if (c < 0)
        return;
    const TChannelData& k = ThermikConfig.ChannelData[size_t(c)];
    // Converts a limit from the user's unit back to the sensor's own. In ADC mode the raw value
    // follows as four hex digits: 26 appears as "001Ah". The cast to 16 unsigned bits keeps
    // negative values at four digits, so -1 appears as "FFFFh".
    auto grenze = [&k](double v) {
        QString s = QString::number(k.ValueToVolts(v), 'f', 2) + QLatin1Char(' ') + k.DefaultSensUnit();
        if (k.Mode == cmADC)
            s += QStringLiteral(" = ") + QStringLiteral("%1").arg(uint16_t(k.ValueToInt16(v)), 4, 16, QLatin1Char('0')).toUpper() + QLatin1Char('h');
        return s;
    };
    HighLimitLabel->setText(grenze(k.HiLimit));
    LowLimitLabel->setText(grenze(k.LoLimit));
    if (k.Mode == cmTemp || k.Mode == cmADC) {
        // The ends of the sensor's range before factor and offset: -55 to 125 degrees for the
        // DS18B20, 0 to the reference voltage for ADC. A reference of 1100 mV gives 1.1 V.
        const double hoch = k.Mode == cmTemp ? 125.0 : k.VRefmV / 1000.0;
        const double tief = k.Mode == cmTemp ? -55.0 : 0.0;
        HighRangeLabel->setText(QString::number(k.VoltsToValue(hoch), 'f', 2) + QLatin1Char(' ') + k.SensUnit);
        LowRangeLabel->setText(QString::number(k.VoltsToValue(tief), 'f', 2) + QLatin1Char(' ') + k.SensUnit);
    }
    // The list is rebuilt completely, as a mode name may have changed; the selected row is
    // remembered and restored with signals blocked.
    const int auswahl = lbChannelSelect->currentRow();
    const QSignalBlocker sperre(lbChannelSelect);
    lbChannelSelect->clear();
    for (int i = 0; i < 12; ++i) {
        const int kk = 11 - i;
        const QString item = channel_combo->itemText(kk);
        const QString modus = ModeName(ThermikConfig.ChannelData[size_t(kk)].Mode);
        lbChannelSelect->addItem(fNetz ? item.right(2) + QLatin1Char('-') + modus : item + QStringLiteral(" - ") + modus);
    }
    lbChannelSelect->setCurrentRow(auswahl);
}

void TThermikConfigForm::channelChange()
{
    // Runs before ShowChannel so that the mode list has the right length for the new channel.
    // Otherwise ADC could not be selected when coming from port B. ShowChannel then updates the
    // groups again with the new channel's mode.
    UpdateControls();
    ShowChannel();
    const int c = Kanal();
    // Mirrors the row order of the list: channel 8 is row 3. The difference channels have no row
    // there, so the selection is removed.
    lbChannelSelect->setCurrentRow(c >= 0 && c < 12 ? 11 - c : -1);
    ThermikConfig.EnableDiffChannels();
}

// vomNutzer is true when the user picked a mode and false when ShowChannel merely displays one.
// Only the first case resets the channel's other values.
void TThermikConfigForm::modeChange(bool vomNutzer)
{
    const int c = Kanal();
    if (c < 0)
        return;
    TChannelData& k = ThermikConfig.ChannelData[size_t(c)];
    // An index of -1 means the list holds no matching entry; the stored mode is kept then.
    if (Mode_Combo->currentIndex() >= 0)
        k.Mode = thermik::TChannelMode(Mode_Combo->currentIndex());
    UpdateControls();
    // UpdateControls has rebuilt the list and may have lost the selection.
    Mode_Combo->setCurrentIndex(k.Mode);
    if (!vomNutzer || fZeigt)
        return;
    // Name, limits and sensor values belonged to the previous mode. The new mode is already stored
    // in k when the defaults are requested.
    k.Name = k.DefaultChannelName();
    k.HiLimit = k.DefaultHiLimit();
    k.LoLimit = k.DefaultLoLimit();
    k.SensFactor = 1;
    k.SensOffset = 0;
    k.SensUnit = k.DefaultSensUnit();
    ThermikConfig.EnableDiffChannels();
    // ShowChannel calls modeChange again, but with false, which returns before this point, so the
    // recursion ends there.
    ShowChannel();
}

// Shared by both limit fields; feld selects which member is written. While the text is unreadable,
// for instance just "-", the channel's default limit is stored in its place.
void TThermikConfigForm::zahlAendern(QLineEdit* edit, double TChannelData::*feld, double)
{
    const int c = Kanal();
    if (c < 0)
        return;
    TChannelData& k = ThermikConfig.ChannelData[size_t(c)];
    const double standard = feld == &TChannelData::HiLimit ? k.DefaultHiLimit() : k.DefaultLoLimit();
    k.*feld = thermikLiesZahl(edit->text()).value_or(standard);
    UpdateLimitLabels();
}

void TThermikConfigForm::vrefComboChange()
{
    const int c = Kanal();
    const int i = VRefCombo->currentIndex();
    if (c >= 0)
        ThermikConfig.ChannelData[size_t(c)].VrefSel = uint8_t(std::clamp(i, 0, 2));
    // Internal fixes 1100 mV and locks the box. VCC suggests 5000 mV, which can still be corrected
    // to the measured supply. External leaves the number as it was. The presets reach the
    // configuration through the valueChanged handler.
    VrefSpin->setEnabled(i != 1);
    if (i == 1)
        VrefSpin->setValue(1100);
    else if (i == 2)
        VrefSpin->setValue(5000);
}

// ---- files -----------------------------------------------------------------------------------

bool TThermikConfigForm::SaveConfigFile(const QString& path, QString* fehler)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the previous file intact.
    QSaveFile f(path);
    try {
        if (!f.open(QIODevice::WriteOnly))
            throw EWriteError(QString::fromUtf8(SWriteError), DateiFehlerGrund(f));
        TWriter w(f);
        // LoadConfigFile reads in exactly this order: configuration, COM number, language, memory
        // choice, then host and port in the network variant. A change here needs the same change
        // there.
        ThermikConfig.WriteToStream(w);
        w.WriteInteger(ComNummer());
        w.WriteInteger(int32_t(cbSprache->currentIndex()));
        w.WriteInteger(int32_t(cbMemSel->currentIndex()));
        if (fNetz) {
            w.WriteString(IP_Edit->text());
            w.WriteString(Port_Edit->text());
        }
        // The writer's buffer must be in the file before commit closes it.
        w.FlushBuffer();
        if (!f.commit())
            throw EWriteError(QString::fromUtf8(SWriteError), DateiFehlerGrund(f));
        return true;
    } catch (const EWriteError& e) {
        if (fehler)
            *fehler = QDir::toNativeSeparators(path) + QStringLiteral(": ") + e.message() + QStringLiteral(" (") + e.reason() + QLatin1Char(')');
        return false;
    }
}

bool TThermikConfigForm::LoadConfigFile(const QString& path, QString* fehler)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (fehler)
            *fehler = QDir::toNativeSeparators(path) + QStringLiteral(": ") + DateiFehlerGrund(f);
        return false;
    }
    QByteArray bytes = f.readAll();
    // The buffer works on bytes without a copy, so bytes has to outlive it and the reader.
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    TReader r(b);
    // Read into a separate object first: a damaged file returns false with the form's
    // configuration unchanged.
    TThermikConfig neu;
    try {
        neu.ReadFromStream(r);
    } catch (const std::exception& e) {
        if (fehler)
            *fehler = QDir::toNativeSeparators(path) + QStringLiteral(": ") + FehlerText(e);
        return false;
    }
    ThermikConfig.assign(neu);
    int com = thermikStandardCom, sprache = 0, speicher = 0;
    // A file that ends after the configuration still loads. If one of the three numbers can't be
    // read, all three take their defaults: COM 3, German, RAM.
    try {
        com = r.ReadInteger();
        sprache = r.ReadInteger();
        speicher = r.ReadInteger();
    } catch (const std::exception&) {
        com = thermikStandardCom;
        sprache = speicher = 0;
    }
    // The number had to be read in the network variant too, to reach the values behind it, but it
    // has no control to go to there.
    if (!fNetz)
        SetComNummer(std::clamp(com, 0, 100));
    fSprache = std::clamp(sprache, 0, 1);
    cbSprache->setCurrentIndex(fSprache);
    cbMemSel->setCurrentIndex(std::clamp(speicher, 0, 1));
    if (fNetz) {
        try {
            // Both strings are read before either field is set, so a file that breaks off between
            // them doesn't leave a new host with an old port.
            const QString host = r.ReadString();
            const QString port = r.ReadString();
            IP_Edit->setText(host);
            Port_Edit->setText(port);
        } catch (const std::exception&) {
        }
    }
    SetLanguageTexts();
    UpdateControls();
    ShowChannel();
    return true;
}

void TThermikConfigForm::recentSpeichern()
{
    SaveConfigFile(ThermikConfigFolder() + thermikRecent); // a copy for convenience: errors ignored
}

void TThermikConfigForm::loadClick()
{
    const QString name = QFileDialog::getOpenFileName(this, QString(), ThermikConfigFolder(),
                                                      QStringLiteral("ThermikCONFIG [*.Thermik] (*.Thermik)"));
    if (name.isEmpty())
        return;
    QString fehler;
    if (!LoadConfigFile(name, &fehler))
        QMessageBox::warning(this, windowTitle(), fehler);
}

void TThermikConfigForm::saveClick()
{
    // The network variant suggests a name made of host and port, which keeps the files of several
    // modules apart.
    const QString vorschlag = fNetz ? IP_Edit->text() + QLatin1Char('-') + Port_Edit->text() + QStringLiteral(".Thermik") : QString();
    QString name = QFileDialog::getSaveFileName(this, QString(), ThermikConfigFolder() + vorschlag,
                                                QStringLiteral("ThermikCONFIG [*.Thermik] (*.Thermik)"));
    if (name.isEmpty())
        return;
    // "a" becomes "a.Thermik", while "a.thermik" stays as typed.
    if (!name.endsWith(QStringLiteral(".Thermik"), Qt::CaseInsensitive))
        name += QStringLiteral(".Thermik");
    QString fehler;
    if (!SaveConfigFile(name, &fehler))
        QMessageBox::warning(this, windowTitle(), fehler);
}

// Saves and closes without uploading. The constructor of the next form loads this recent file
// again.
void TThermikConfigForm::okClick()
{
    recentSpeichern();
    accept();
}

// ---- module exchange -------------------------------------------------------------------------

void TThermikConfigForm::warten200()
{
    const uint64_t start = platform::tickCount64();
    // Waits 200 ms while events go on being handled. A clock that falls below start ends the wait.
    while (platform::tickCount64() >= start && platform::tickCount64() - start < 200)
        Warten();
}

// Sends the configuration to RAM or EEPROM and returns whether the module took it. It returns only
// when the exchange is over, yet events run meanwhile, so a call during another exchange is
// refused at once.
bool TThermikConfigForm::DoUpload()
{
    if (fBeschaeftigt)
        return false;
    fBeschaeftigt = true;
    // The periodic status request uses the same line as the upload and must not get in between.
    if (Timer1)
        Timer1->stop();
    ThermikConfig.EnableDiffChannels();
    ConnectLabel->show();
    UploadBtn->setEnabled(false);
    OKBtn->setEnabled(false);
    Progress->setValue(0);
    Progress->show();
    // Called by the exchange for each response. The connection label shown above disappears with
    // the first one. The callback captures this form and is removed after the upload.
    ThermikConfig.OnResponse = [this] {
        if (fNetz)
            warten200();
        ConnectLabel->hide();
        Progress->setValue(Progress->value() + 5);
        Progress->repaint();
    };
    const bool eeprom = cbMemSel->currentIndex() == 1;
    bool ok = false;
    if (fNetz) {
        // Needs a module found by the timer. The UDP client is aimed at it again, and a failure
        // there leaves ok false without sending the upload.
        if (LanboxDeviceValid(CurrentLanbox.get()) && fUdp.Ziel(CurrentLanbox->GetHost(), uint16_t(CurrentLanbox->GetPort())))
            ok = ThermikUploadWarten(ThermikConfig, eeprom, fSprache, fLeitung, Warten);
        if (ok)
            recentSpeichern();
    } else {
        // The port is open just for this upload. It is declared before leitung, which points to
        // it, and so outlives it.
        TCate port;
        port.SetBaudRate(TBaudRate::br57600);
        port.SetDatabits(TDataBits::db8);
        port.SetParity(TParity::None);
        port.SetStopbits(TStopBits::sb1);
        port.Multimeter = false;
        port.BisteGDM = false;
        try {
            // An error on opening is not reported here: isOpen below decides, ok stays false and
            // the connection label appears.
            port.SetPort(TPort(std::clamp(ComNummer(), 0, 100)));
        } catch (const ECommError&) {
        }
        TThermikSerielleLeitung leitung;
        leitung.SetCate(&port);
        if (port.isOpen())
            ok = ThermikUploadWarten(ThermikConfig, eeprom, fSprache, leitung, Warten);
        port.Close();
    }
    Progress->hide();
    ThermikConfig.OnResponse = nullptr;
    OKBtn->setEnabled(true);
    // With serial, another try is possible at once. With the network, a valid module must be known
    // first.
    UploadBtn->setEnabled(!fNetz || LanboxDeviceValid(CurrentLanbox.get()));
    if (!ok)
        ConnectLabel->show();
    fBeschaeftigt = false;
    // The form may have been closed while the upload waited; hideEvent has then stopped the timer,
    // and it must stay stopped.
    if (Timer1 && isVisible())
        Timer1->start();
    return ok;
}

// One polling step: find the module at the entered address if none is known, ask for its status,
// and clear the live display if no answer came. Skipped while another exchange runs.
void TThermikConfigForm::Timer1Timer()
{
    if (!fNetz || fBeschaeftigt)
        return;
    const QString host = IP_Edit->text().trimmed();
    bool ok = false;
    int port = Port_Edit->text().trimmed().toInt(&ok);
    // An empty or unreadable port field means the standard port.
    if (!ok)
        port = LanboxStandardPort;
    // The address was edited since the last tick, so the known module no longer applies and a new
    // probe follows.
    if (CurrentLanbox && (CurrentLanbox->GetHost() != host || CurrentLanbox->GetPort() != port))
        CurrentLanbox.reset();
    if (!CurrentLanbox) {
        fBeschaeftigt = true;
        CurrentLanbox = ProbeLanboxDevice(host, port, true);
        fBeschaeftigt = false;
        if (CurrentLanbox)
            CurrentLanbox->UDP = nullptr; // the probe's socket is gone; the form's own is aimed below
        fUdp.Ziel(host, uint16_t(std::clamp(port, 0, 65535)));
    }
    // Assume no module. Only an answered request in ShowModuleStatus sets this to true, so one
    // block below covers no module, the wrong type and no answer.
    fModulDa = false;
    if (LanboxDeviceValid(CurrentLanbox.get())) {
        if (CurrentLanbox->DeviceInfo.DevType == LanboxThermik) {
            // A request of 21 characters: "B", one 'x' for each of the twelve port channels, then
            // eight '-'. ToggleBtnClick builds the same request with a digit in place of one 'x'.
            QByteArray s("B");
            s += QByteArray(12, 'x');
            s += QByteArray(8, '-');
            ShowModuleStatus(s);
        } else {
            // A module of another type is dropped, so the next tick probes the address again.
            CurrentLanbox.reset();
        }
    }
    if (!fModulDa) {
        DisplayLabel->clear();
        ConnectLabel->show();
        UploadBtn->setEnabled(false);
        for (int i = 0; i < ValueList->count(); ++i)
            ValueList->item(i)->setText(QString());
        AlarmValueLabel->clear();
    }
}

// Sends one request, waits for the answer and shows the values in it. Used both by the timer and
// for switching an output, so the display follows a switch without waiting for the next tick.
bool TThermikConfigForm::ShowModuleStatus(const QByteArray& s)
{
    TThermikAnfrage a{};
    // Copies no more than the request holds; the rest of a shorter one stays zero.
    std::memcpy(a.data(), s.constData(), size_t(std::min<qsizetype>(s.size(), qsizetype(a.size()))));
    fBeschaeftigt = true;
    const bool ok = ThermikAustauschWarten(fLeitung, a, Warten);
    fBeschaeftigt = false;
    fModulDa = ok;
    // Without an answer the module counts as gone, and the next tick starts with a probe.
    if (!ok)
        CurrentLanbox.reset();
    // Takes the channel out of the alarm condition: 24, "C2 is low", gives 8. No selection counts
    // as 0.
    const int alarm = std::max(Alarm_Combo->currentIndex(), 0) % 16;
    if (ok) {
        const auto* d = reinterpret_cast<const char*>(fLeitung.Antwort());
        // The answer has a block of 14 bytes per channel with the six-character value at offset 7.
        // For channel 8 that is 14 * 8 + 7, bytes 119 to 124.
        auto v = [d](int k) { return ThermikUnReplaceChars(QByteArray(d + 14 * k + 7, 6)); };
        DisplayLabel->setText(Kanal() >= 0 ? v(Kanal()) : QString());
        ConnectLabel->hide();
        UploadBtn->setEnabled(true);
        // Same reversed order as the channel list beside it: row 0 shows channel 11.
        for (int i = 0; i < 12; ++i)
            ValueList->item(i)->setText(v(11 - i));
        AlarmValueLabel->setText(channel_combo->itemText(alarm) + QStringLiteral(" = ") + v(alarm));
    }
    // The limits come from the form's configuration and not from the answer, so they are shown
    // even when the exchange failed.
    const TChannelData& k = ThermikConfig.ChannelData[size_t(alarm)];
    HLimitLabel->setText(HiLimLabel->text() + QStringLiteral(" > ") + thermikZahl(k.HiLimit) + QLatin1Char(' ') + k.SensUnit);
    LLimitLabel->setText(LowLimLabel->text() + QStringLiteral(" < ") + thermikZahl(k.LoLimit) + QLatin1Char(' ') + k.SensUnit);
    return ok;
}

void TThermikConfigForm::ToggleBtnClick()
{
    const int c = Kanal();
    if (!fNetz || c < 0 || c >= 12)
        return;
    // The new state is the opposite of the one last displayed, in either language. If the display
    // shows neither on nor off, for example before the first answer, nothing is sent.
    const QString anzeige = DisplayLabel->text();
    char zeichen = 0;
    if (anzeige.contains(QStringLiteral("OFF")) || anzeige.contains(QStringLiteral("AUS")))
        zeichen = '1';
    else if (anzeige.contains(QStringLiteral("ON")) || anzeige.contains(QStringLiteral("EIN")))
        zeichen = '0';
    if (!zeichen)
        return;
    QByteArray s("B");
    s += QByteArray(12, 'x');
    s += QByteArray(8, '-');
    // Position 0 holds the "B", so channel 8 is character 9. The other channels keep their 'x'.
    s[1 + c] = zeichen;
    ShowModuleStatus(s);
}

void TThermikConfigForm::searchClick()
{
    QString host = IP_Edit->text();
    int32_t port = Port_Edit->text().toInt();
    // A cancelled selection leaves both fields as they were. A new address is picked up by the
    // next timer tick.
    if (SelectLanboxDevice(LanboxThermik, host, port)) {
        IP_Edit->setText(host);
        Port_Edit->setText(QString::number(port));
    }
}

void TThermikConfigForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The driver hands its configuration over before showing: the controls follow it.
    UpdateControls();
    ShowChannel();
    if (com_Spin) {
        // Adapters come and go: the list names the devices of now.
        TSerialInterface::GetComStrings();
        // Must be read before the list is cleared, since an empty list has no index and would give
        // 0. Blocked signals keep the refill from looking like a new choice.
        const int com = ComNummer();
        const QSignalBlocker sperre(com_Spin);
        com_Spin->clear();
        com_Spin->addItems(ComListe);
        SetComNummer(com);
    }
    ConnectLabel->hide();
    UploadBtn->setEnabled(true);
    if (fNetz) {
        // The first probe can take a while, so it waits until the event loop runs again after
        // showing. The form may be closed during the probe, so the timer starts only if it is
        // still visible.
        QTimer::singleShot(0, this, [this] {
            Timer1Timer();
            if (isVisible())
                Timer1->start();
        });
    }
}

void TThermikConfigForm::hideEvent(QHideEvent* e)
{
    // A hidden form must not go on polling the module.
    if (Timer1)
        Timer1->stop();
    QDialog::hideEvent(e);
}
