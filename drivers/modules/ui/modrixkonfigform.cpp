/*
 * Lets the user set up a Modrix module channel by channel, over a serial port or over UDP. The
 * shared DialogModrix object holds the settings and does the exchanges; the form copies them into
 * its lists and grid, and a choice in a list is stored there first and then sent at once. A
 * two-second timer finds the network module, polls the channel states and retries a silent
 * connection. Two flags keep this in order: fSperre silences handlers while controls are being
 * filled, and fBeschaeftigt makes a timer tick return while an exchange runs. Closing the dialog
 * stops the timer and gives up both connections.
 */
#include "drivers/modules/ui/modrixkonfigform.h"

#include "base/translate.h"
#include "drivers/modules/netconfig.h"
#include "drivers/serial/cate.h"
#include "drivers/serial/serialinterface.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shown in the port field at first, and used in place of a port text that ModrixUdpPort does not
// accept.
constexpr int kModrixStandardPort = LanboxStandardPort;

// Language 0 is German, any other number English. The literals are read as UTF-8 because of the
// umlauts.
QString modrixText(int sprache, const char* de, const char* en)
{
    return QString::fromUtf8(sprache == 0 ? de : en);
}

// Handlers of controls that are being filled stay quiet.
class ModrixSperre {
public:
    // The previous state is kept, so a lock taken while the flag is already true puts back true
    // and does not open the outer one.
    explicit ModrixSperre(bool& flag) : flag_(flag), alt_(flag) { flag_ = true; }
    ~ModrixSperre() { flag_ = alt_; }

private:
    bool& flag_;
    bool alt_;
};

} // namespace

// No exchange with the module happens here: the radio button handlers or the timer start it later.
// The connections come after the first filling of the lists, and the fill and update calls at the
// end need every widget to exist.
TModrixConfigForm::TModrixConfigForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Modrix"));
    fSprache = ModrixSprache();
    DialogModrix.NoResponse = true; // not connected yet

    rbUSB = new QRadioButton(QStringLiteral("Vexo:"), this);
    rbNET = new QRadioButton(QStringLiteral("Lanbox:"), this);
    rbNET->setChecked(true);
    ComCombo = new QComboBox(this);
    // Must run before ComListe is used. The position in the list serves as the COM number later,
    // with entry 0 standing for no port.
    TSerialInterface::GetComStrings(); // the COM numbers with their devices
    ComCombo->addItems(ComListe);
    IP_Edit = new QLineEdit(QStringLiteral("192.168.2.221"), this);
    Port_Edit = new QLineEdit(QString::number(kModrixStandardPort), this);
    SelectLanboxBtn = new QPushButton(QStringLiteral("..."), this);
    SelectLanboxBtn->setMaximumWidth(30);
    // The button names the language it switches to, so it reads "UK" while the form is German.
    // SpracheBtnClick relies on this text as its state.
    SpracheBtn = new QPushButton(fSprache == 0 ? QStringLiteral("UK") : QStringLiteral("DE"), this);
    NoResponseLabel = new QLabel(this);
    NoResponseLabel->setStyleSheet(QStringLiteral("QLabel { color: white; background: red; font-weight: bold; }"));
    Progress = new QProgressBar(this);
    Progress->setRange(0, ModrixKanaele);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    Label1 = new QLabel(this);
    ChannelCombo = new QComboBox(this);
    // Entry 0 is channel 1; Kanal() adds the one back.
    for (int c = 1; c <= ModrixKanaele; ++c)
        ChannelCombo->addItem(TModrix::ChannelID(c));
    ModeCombo = new QComboBox(this);
    ParamCombo = new QComboBox(this);
    SourceCombo = new QComboBox(this);
    VrefCombo = new QComboBox(this);
    // The order is fixed: the position is stored as DeviceConfig.VREF and selected from it again.
    VrefCombo->addItems({QStringLiteral("Vref ext."), QStringLiteral("Vref 5V"), QStringLiteral("Vref 1.1V")});
    NameCombo = new QComboBox(this);
    NameCombo->setEditable(true);
    // Without this, Return would add each typed name to the list of suggestions.
    NameCombo->setInsertPolicy(QComboBox::NoInsert);
    NameCombo->lineEdit()->setMaxLength(ModrixNamenLaenge - 1);
    SaveExitBtn = new QPushButton(QStringLiteral("&OK"), this);
    ExitBtn = new QPushButton(this);
    // One row more than there are channels: row 0 carries the headings, so the row number equals
    // the channel number.
    sGrid = new QTableWidget(ModrixKanaele + 1, 6, this);
    sGrid->horizontalHeader()->hide();
    sGrid->verticalHeader()->hide();
    sGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    sGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    const int breiten[6] = {28, 35, 160, 70, 65, 200};
    // Starts with 4 spare pixels and adds the columns: 28 + 35 + 160 + 70 + 65 + 200 + 4 = 562 as
    // the minimum width.
    int gridBreite = 4;
    for (int i = 0; i < 6; ++i) {
        sGrid->setColumnWidth(i, breiten[i]);
        gridBreite += breiten[i];
    }
    for (int r = 0; r <= ModrixKanaele; ++r) {
        sGrid->setRowHeight(r, 20);
        // Every cell gets its item now, because item() returns null for an empty cell and the
        // later setText calls do not check.
        for (int k = 0; k < 6; ++k)
            sGrid->setItem(r, k, new QTableWidgetItem);
    }
    sGrid->setMinimumSize(gridBreite, 20 * (ModrixKanaele + 1) + 4);
    Timer1 = new QTimer(this);
    // The timer is only set here; showEvent starts it.
    Timer1->setInterval(2000);

    auto* links = new QGridLayout;
    // Running row number: z++ stands in the last widget of a row, so the port field and its button
    // share one.
    int z = 0;
    links->addWidget(rbUSB, z, 0);
    links->addWidget(ComCombo, z++, 1, 1, 2);
    links->addWidget(rbNET, z, 0);
    links->addWidget(IP_Edit, z++, 1, 1, 2);
    links->addWidget(Port_Edit, z, 1);
    links->addWidget(SelectLanboxBtn, z++, 2);
    links->addWidget(SpracheBtn, z, 0);
    links->addWidget(NoResponseLabel, z++, 1, 1, 2);
    links->addWidget(Progress, z++, 0, 1, 3);
    links->addWidget(Label1, z++, 0, 1, 3);
    for (QWidget* w : {static_cast<QWidget*>(ChannelCombo), static_cast<QWidget*>(ModeCombo),
                       static_cast<QWidget*>(ParamCombo), static_cast<QWidget*>(SourceCombo),
                       static_cast<QWidget*>(VrefCombo), static_cast<QWidget*>(NameCombo)})
        links->addWidget(w, z++, 0, 1, 3);
    // The empty stretched row takes the spare height and keeps the buttons at the bottom.
    links->setRowStretch(z++, 1);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(SaveExitBtn);
    knoepfe->addWidget(ExitBtn);
    links->addLayout(knoepfe, z, 0, 1, 3);
    auto* haupt = new QHBoxLayout(this);
    haupt->setContentsMargins(12, 12, 12, 12);
    haupt->setSpacing(24);
    haupt->addLayout(links);
    haupt->addWidget(sGrid, 1);

    // repaint() draws at once, so the bar moves even when the event loop does not get a turn
    // during the exchange.
    DialogModrix.Fortschritt = [this](int fertig) {
        Progress->setValue(fertig);
        Progress->repaint();
    };

    connect(rbUSB, &QRadioButton::clicked, this, [this] { rbUSBClick(); });
    connect(rbNET, &QRadioButton::clicked, this, [this] { rbNETClick(); });
    // activated and clicked come from the user and not from setCurrentIndex or setChecked, so
    // filling these controls starts nothing.
    connect(ComCombo, &QComboBox::activated, this, [this] { ComComboChange(); });
    connect(SelectLanboxBtn, &QPushButton::clicked, this, [this] { SelectLanboxBtnClick(); });
    connect(SpracheBtn, &QPushButton::clicked, this, [this] { SpracheBtnClick(); });
    // currentIndexChanged also fires when the program moves the selection, hence the look at
    // fSperre.
    connect(ChannelCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!fSperre)
            ChannelComboChange();
    });
    connect(ModeCombo, &QComboBox::activated, this, [this] { ModeComboChange(); });
    connect(ParamCombo, &QComboBox::activated, this, [this] { ParamComboChange(); });
    connect(SourceCombo, &QComboBox::activated, this, [this] { SourceComboChange(); });
    connect(VrefCombo, &QComboBox::activated, this, [this] { VrefComboSelect(); });
    connect(NameCombo, &QComboBox::activated, this, [this] { NameComboEnter(); });
    connect(NameCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] { NameComboEnter(); });
    connect(sGrid, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (!fSperre)
            sGridClick(row);
    });
    connect(SaveExitBtn, &QPushButton::clicked, this, [this] { SaveExitBtnClick(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtnClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    SetLanguageTexts();
    {
        ModrixSperre s(fSperre);
        ChannelCombo->setCurrentIndex(0);
    }
    FillParamCombo(0);
    FillSourceCombo(0);
    UpdateControls();
    UpdateResponseState();
    RefreshGrid();
    adjustSize(); // the size is known before the first showing centres the form
}

// After done() the port is already given up and this changes nothing; it matters when the form is
// destroyed without having been closed that way.
TModrixConfigForm::~TModrixConfigForm() { portSchliessen(); }

// Takes over a stored connection. setChecked emits no clicked signal, so the handler is called by
// hand. With USB this connects immediately, while the network connection waits for the timer.
void TModrixConfigForm::ConfigDialogShow(const TModrixVerbindung& v)
{
    IP_Edit->setText(v.Host);
    Port_Edit->setText(v.PortText);
    // A stored COM position outside the present list leaves the current choice as it is.
    if (v.Com >= 0 && v.Com < ComCombo->count())
        ComCombo->setCurrentIndex(v.Com);
    if (v.USB) {
        rbUSB->setChecked(true);
        rbUSBClick();
    } else {
        rbNET->setChecked(true);
        rbNETClick();
    }
}

// The counterpart of ConfigDialogShow. The port is returned as typed, without a check.
TModrixVerbindung TModrixConfigForm::Verbindung() const
{
    return {IP_Edit->text().trimmed(), Port_Edit->text().trimmed(), ComCombo->currentIndex(), rbUSB->isChecked()};
}

// Channel numbers start at 1, the arrays in DeviceConfig at 0, so callers subtract one for an
// index.
int TModrixConfigForm::Kanal() const { return ChannelCombo->currentIndex() + 1; }

void TModrixConfigForm::SetLanguageTexts()
{
    const int s = fSprache;
    NoResponseLabel->setText(modrixText(s, " KEINE VERBINDUNG ", " NO RESPONSE! "));
    Label1->setText(modrixText(s, "KANAL-KONFIGURATION", "CHANNEL CONFIGURATION"));
    ExitBtn->setText(modrixText(s, "&Abbrechen", "&Cancel"));
    ChannelCombo->setToolTip(modrixText(s, "Kanalauswahl", "channel select"));
    sGrid->setToolTip(modrixText(s, "Kanalauswahl", "channel select"));
    ModeCombo->setToolTip(modrixText(s, "Modusauswahl", "mode select"));
    SourceCombo->setToolTip(modrixText(s, "Trigger wählen", "trigger select"));
    ParamCombo->setToolTip(modrixText(s, "Wert wählen", "value"));
    NameCombo->setToolTip(modrixText(s, "Benutzdefinierte Kanalname", "user-defined channel name"));
    VrefCombo->setToolTip(modrixText(s, "Vref (für alle ADC-Kanäle)", "Vref (for all adc channels)"));
    const char* kopfDe[6] = {"ID", "I/O", "MODUS", "WERT", "TRIGGER", "NAME"};
    const char* kopfEn[6] = {"ID", "I/O", "MODE", "VALUE", "TRIGGER", "NAME"};
    for (int k = 0; k < 6; ++k)
        sGrid->item(0, k)->setText(modrixText(s, kopfDe[k], kopfEn[k]));
    // The mode list follows the language too.
    if (ModeCombo->count() == ModrixModi) {
        // Changing the texts in place keeps the selected mode; clearing and refilling would lose
        // it. During construction the list is still empty and this is skipped.
        const int c = Kanal();
        for (int m = 0; m < ModrixModi; ++m)
            ModeCombo->setItemText(m, TModrix::ModeToString(c, m, true, s));
    }
}

void TModrixConfigForm::UpdateControls()
{
    const bool usb = rbUSB->isChecked();
    ComCombo->setEnabled(usb);
    IP_Edit->setEnabled(!usb);
    Port_Edit->setEnabled(!usb);
    SelectLanboxBtn->setEnabled(!usb);
}

// The connection controls and the cancel button are not in this list, so another address can be
// tried or the form closed while the module is silent.
void TModrixConfigForm::UpdateResponseState()
{
    const bool antwortet = !DialogModrix.NoResponse;
    NoResponseLabel->setVisible(!antwortet);
    for (QWidget* w : {static_cast<QWidget*>(ChannelCombo), static_cast<QWidget*>(ModeCombo),
                       static_cast<QWidget*>(ParamCombo), static_cast<QWidget*>(SourceCombo),
                       static_cast<QWidget*>(NameCombo), static_cast<QWidget*>(sGrid),
                       static_cast<QWidget*>(SaveExitBtn)})
        w->setEnabled(antwortet);
}

// Shows what DialogModrix holds and asks the module nothing. Without a response the columns after
// the ID are blanked, so no stale values are left standing.
void TModrixConfigForm::RefreshGrid()
{
    const TDeviceConfig& d = DialogModrix.DeviceConfig;
    for (int c = 1; c <= ModrixKanaele; ++c) {
        const size_t i = size_t(c - 1);
        sGrid->item(c, 0)->setText(TModrix::ChannelID(c));
        const bool leer = DialogModrix.NoResponse;
        const int m = d.Port_Mode[i];
        // The analogue input is an input as well.
        const bool ein = m == Pm_adc_input || m == Pm_open_input || m == Pm_pullup_input;
        sGrid->item(c, 1)->setText(leer ? QString() : ein ? QStringLiteral("IN") : QStringLiteral("OUT"));
        sGrid->item(c, 2)->setText(leer ? QString() : TModrix::ModeToString(c, m, false, fSprache));
        sGrid->item(c, 3)->setText(leer ? QString() : TModrix::ParamToString(m, d.Port_Stat[i], fSprache));
        sGrid->item(c, 4)->setText(leer ? QString() : TModrix::SourceToString(m, d.Port_Source[i], fSprache));
        sGrid->item(c, 5)->setText(leer ? QString() : DialogModrix.Name(c - 1));
    }
}

void TModrixConfigForm::portSchliessen()
{
    // Cleared before the port is given up, so that DialogModrix keeps no pointer to a port the
    // form no longer holds.
    DialogModrix.Cate = nullptr;
    if (!fCate)
        return;
    // A port a running driver also uses stays open for it.
    if (CateTabelle.Laufnutzer(fCom) <= 0) {
        // An error while closing is swallowed, so the form's own hold on the port is dropped in
        // any case.
        try {
            fCate->SetPort(NoPort);
        } catch (const ECommError&) {
        }
    }
    // Ends this form's share of the object; the one in CateTabelle is a separate share and keeps
    // it alive for the drivers.
    fCate.reset();
    fCom = 0;
}

void TModrixConfigForm::rbUSBClick()
{
    // The network path is taken away first, so DialogModrix has one path at a time.
    lanboxFreigeben();
    ComComboChange();
    UpdateControls();
}

// Only resets the state; the next timer tick looks for the module. The counter starts at zero so
// that the first search gets its full ten ticks.
void TModrixConfigForm::rbNETClick()
{
    portSchliessen();
    DialogModrix.NoResponse = true;
    ReconnectCount = 0;
    UpdateControls();
    UpdateResponseState();
    RefreshGrid();
}

// First reading after a connection was made, by either path. The timer is stopped for it and runs
// again if it ran before or the form is visible; otherwise showEvent starts it.
void TModrixConfigForm::verbindungLesen()
{
    const bool lief = Timer1->isActive();
    Timer1->stop();
    fBeschaeftigt = true;
    // The reference is asked for only when the names came, so a silent module costs one failed
    // exchange and not two.
    if (DialogModrix.GetChannelNames() && DialogModrix.GetVREF()) {
        ModrixSperre s(fSperre);
        VrefCombo->setCurrentIndex(DialogModrix.DeviceConfig.VREF);
    }
    fBeschaeftigt = false;
    if (lief || isVisible())
        Timer1->start();
    RefreshGrid();
    // Loads modes, states and sources and fills the lists for the selected channel, which makes
    // sense only with a module that answers.
    if (!DialogModrix.NoResponse)
        ChannelComboChange();
    UpdateResponseState();
}

// Runs on a new choice of port, on the change to USB, and again from the timer while the USB
// module is silent. Each run gives up the old port and starts over.
void TModrixConfigForm::ComComboChange()
{
    if (!rbUSB->isChecked())
        return;
    const int com = ComCombo->currentIndex();
    portSchliessen();
    DialogModrix.NoResponse = true;
    if (com > 0 && com < TCateTabelle::Anzahl) {
        // A reference, so a newly made object lands in the table itself and a driver on the same
        // COM number shares it.
        std::shared_ptr<TCate>& slot = CateTabelle[com];
        if (!slot) {
            slot = std::make_shared<TCate>();
            slot->SetReadBufferSize(16000);
        }
        fCate = slot;
        fCom = com;
        try {
            fCate->Multimeter = false;
            fCate->BisteGDM = false;
            fCate->SetBaudRate(TBaudRate::br57600);
            fCate->SetParity(TParity::None);
            fCate->SetStopbits(TStopBits::sb1);
            fCate->SetDatabits(TDataBits::db8);
            // A port that is already open is taken as it is; SetPort would open it a second time.
            if (!fCate->isOpen())
                fCate->SetPort(TPort(com));
        } catch (const ECommError&) {
        }
        // The exceptions above are ignored because this test decides: a port that did not open
        // falls through to the "no response" display.
        if (fCate->isOpen()) {
            DialogModrix.Cate = fCate.get();
            DialogModrix.Warten(500); // the module's USB part settles after opening
            verbindungLesen();
            return;
        }
    }
    UpdateResponseState();
    RefreshGrid();
}

// DialogModrix loses its UDP path before the device is dropped. The next CheckNetConnection then
// probes afresh.
void TModrixConfigForm::lanboxFreigeben()
{
    DialogModrix.aUDP = nullptr;
    CurrentLanbox.reset();
}

// Called on each network tick. A changed host or port drops the present device; an unchanged one
// returns early, so the probing and the full reading happen once per connection.
void TModrixConfigForm::CheckNetConnection()
{
    const QString host = IP_Edit->text().trimmed();
    const int port = ModrixUdpPort(Port_Edit->text()).value_or(kModrixStandardPort);
    if (CurrentLanbox && (host != fLanboxHost || port != fLanboxPort))
        lanboxFreigeben();
    if (CurrentLanbox)
        return;
    CurrentLanbox = ProbeLanboxDevice(host, port, true);
    // Nothing found: the next tick tries again.
    if (!CurrentLanbox)
        return;
    fLanboxHost = host;
    fLanboxPort = port;
    fUDP.Ziel(host, uint16_t(port));
    // The device is kept even if the test below rejects it. That stops a new probe on every tick;
    // Timer1Timer drops it after ten silent ones.
    CurrentLanbox->UDP = &fUDP;
    // Another kind of module, or one that never answered: nothing is read from it.
    if (!LanboxDeviceValid(CurrentLanbox.get()) || CurrentLanbox->DeviceInfo.DevType != LanboxModrix)
        return;
    DialogModrix.aUDP = &fUDP;
    verbindungLesen();
}

void TModrixConfigForm::Timer1Timer()
{
    // A tick that arrives during an exchange is skipped, so two requests do not mix on one
    // connection.
    if (fBeschaeftigt)
        return;
    fBeschaeftigt = true;
    if (rbNET->isChecked()) {
        CheckNetConnection();
        if (!DialogModrix.NoResponse) {
            DialogModrix.GetChannelStats();
        } else if (++ReconnectCount >= 10) {
            // Ten silent ticks at 2000 ms are about 20 seconds; then the device is dropped and the
            // next tick probes again.
            ReconnectCount = 0;
            lanboxFreigeben();
        }
    } else {
        DialogModrix.GetChannelStats();
    }
    fBeschaeftigt = false;
    RefreshGrid();
    // A silent serial module is reconnected by closing and opening its port again.
    if (DialogModrix.NoResponse && rbUSB->isChecked())
        ComComboChange();
    UpdateResponseState();
    const int m = ModeCombo->currentIndex();
    // For PWM and servo the value list shows while the first source or none is selected; with
    // source 2, for example, it is hidden.
    if (m == Pm_pwm || m == Pm_servo)
        ParamCombo->setVisible(SourceCombo->currentIndex() <= 0);
}

// Reads the selected channel from the module and rebuilds its lists. The mode must be read first,
// because the value and source lists depend on it. The lock lasts to the end of the method.
void TModrixConfigForm::ChannelComboChange()
{
    ModrixSperre sperre(fSperre);
    const int c = Kanal();
    const size_t i = size_t(c - 1);
    sGrid->selectRow(c);
    ModeCombo->clear();
    for (int m = 0; m < ModrixModi; ++m)
        ModeCombo->addItem(TModrix::ModeToString(c, m, true, fSprache));
    NameCombo->setEditText(DialogModrix.Name(c - 1));
    fBeschaeftigt = true;
    DialogModrix.GetChannelModes();
    const int mode = DialogModrix.DeviceConfig.Port_Mode[i];
    // A mode number beyond the known ones selects nothing, and ModeComboChange ignores an empty
    // selection.
    ModeCombo->setCurrentIndex(mode < ModrixModi ? mode : -1);
    DialogModrix.GetChannelStats();
    FillParamCombo(mode);
    waehle(ParamCombo, DialogModrix.DeviceConfig.Port_Stat[i]);
    DialogModrix.GetChannelSources();
    FillSourceCombo(mode);
    waehle(SourceCombo, DialogModrix.DeviceConfig.Port_Source[i]);
    fBeschaeftigt = false;
    namensVorschlaege(c, mode);
    RefreshGrid();
    UpdateResponseState();
}

// An index outside the list leaves the selection alone: a state of 5 for an output, whose list
// holds LOW and HIGH, stays on LOW after filling.
void TModrixConfigForm::waehle(QComboBox* c, int index)
{
    if (index >= 0 && index < c->count())
        c->setCurrentIndex(index);
}

void TModrixConfigForm::namensVorschlaege(int kanal, int mode)
{
    // clear() empties the edit field of an editable list as well, so the name is saved here and
    // put back at the end.
    const QString text = NameCombo->currentText();
    const QString id = TModrix::ChannelID(kanal);
    const QString kurz = TModrix::ModeToString(kanal, mode, false, fSprache);
    NameCombo->clear();
    NameCombo->addItems({id, kurz, id + QStringLiteral(": ") + kurz});
    // Without this the first suggestion would count as selected.
    NameCombo->setCurrentIndex(-1);
    NameCombo->setEditText(text);
}

// The position in the list is the value itself, which ParamComboChange stores without converting.
// Analogue input and the modes from Pm_pwm up get 256 entries for 0 to 255, an output two, other
// modes none.
void TModrixConfigForm::FillParamCombo(int mode)
{
    VrefCombo->setVisible(mode == Pm_adc_input);
    ParamCombo->clear();
    if (mode == Pm_adc_input || mode >= Pm_pwm) {
        QStringList l;
        l.reserve(256);
        for (int v = 0; v < 256; ++v)
            l << TModrix::ParamToString(mode, v, fSprache);
        ParamCombo->addItems(l);
    } else if (mode == Pm_output) {
        ParamCombo->addItems({QStringLiteral("LOW"), QStringLiteral("HIGH")});
    }
    // Both conditions count: a mode below Pm_output keeps the list hidden even if it was filled.
    ParamCombo->setVisible(mode >= Pm_output && ParamCombo->count() > 0);
}

// Stops at the first source without a text, so there are no gaps and the position equals the
// source number. A mode without sources gives an empty, hidden list.
void TModrixConfigForm::FillSourceCombo(int mode)
{
    SourceCombo->clear();
    QStringList l;
    for (int q = 0; q <= 6; ++q) {
        const QString t = TModrix::SourceToString(mode, q, fSprache);
        if (t.isEmpty())
            break;
        // The list names the lines; the falling edge is shown in the grid.
        l << (q == 0 || mode == Pm_pwm || mode == Pm_servo ? t : TModrix::ChannelID(q));
    }
    SourceCombo->addItems(l);
    SourceCombo->setVisible(!l.isEmpty());
}

void TModrixConfigForm::ModeComboChange()
{
    if (fSperre)
        return;
    const int c = Kanal();
    const size_t i = size_t(c - 1);
    int m = ModeCombo->currentIndex();
    if (m < 0)
        return;
    // "-" marks a mode this channel does not have; the choice then falls back to mode 0 in the
    // list and in what is sent.
    if (TModrix::ModeToString(c, m, false, fSprache) == QStringLiteral("-")) {
        m = 0;
        ModrixSperre s(fSperre);
        ModeCombo->setCurrentIndex(0);
    }
    TDeviceConfig& d = DialogModrix.DeviceConfig;
    // Stored before the call, because SetChannelModes is given the channel number and not the
    // mode.
    d.Port_Mode[i] = uint8_t(m);
    fBeschaeftigt = true;
    DialogModrix.SetChannelModes(c);
    fBeschaeftigt = false;
    ModrixSperre s(fSperre);
    FillParamCombo(m);
    // Value and source of the old mode mean nothing in the new one, so both start at 0 in the
    // stored settings and in the lists.
    d.Port_Stat[i] = 0;
    waehle(ParamCombo, 0);
    FillSourceCombo(m);
    d.Port_Source[i] = 0;
    waehle(SourceCombo, 0);
    namensVorschlaege(c, m);
    RefreshGrid();
    UpdateResponseState();
}

void TModrixConfigForm::ParamComboChange()
{
    if (fSperre || ParamCombo->currentIndex() < 0)
        return;
    const int c = Kanal();
    // Fits a byte, as the list has at most 256 entries.
    DialogModrix.DeviceConfig.Port_Stat[size_t(c - 1)] = uint8_t(ParamCombo->currentIndex());
    fBeschaeftigt = true;
    DialogModrix.SetChannelStats(c);
    fBeschaeftigt = false;
    RefreshGrid();
    UpdateResponseState();
}

void TModrixConfigForm::SourceComboChange()
{
    if (fSperre || SourceCombo->currentIndex() < 0)
        return;
    const int c = Kanal();
    DialogModrix.DeviceConfig.Port_Source[size_t(c - 1)] = uint8_t(SourceCombo->currentIndex());
    fBeschaeftigt = true;
    DialogModrix.SetChannelSources(c);
    fBeschaeftigt = false;
    RefreshGrid();
    ModrixSperre s(fSperre);
    // Selects the value again from the stored state once the exchange is over.
    waehle(ParamCombo, DialogModrix.DeviceConfig.Port_Stat[size_t(c - 1)]);
    UpdateResponseState();
}

void TModrixConfigForm::VrefComboSelect()
{
    if (fSperre || VrefCombo->currentIndex() < 0)
        return;
    DialogModrix.DeviceConfig.VREF = uint8_t(VrefCombo->currentIndex());
    fBeschaeftigt = true;
    DialogModrix.SetVREF();
    fBeschaeftigt = false;
    UpdateResponseState();
}

void TModrixConfigForm::NameComboEnter()
{
    if (fSperre)
        return;
    // Names are addressed from 0, unlike modes, states and sources, whose Set calls take the
    // channel number from 1.
    const int ch = Kanal() - 1;
    const QString text = NameCombo->currentText();
    // An unchanged name is not sent, so pressing Return repeatedly costs no exchange.
    if (text == DialogModrix.Name(ch))
        return;
    DialogModrix.SetName(ch, text);
    fBeschaeftigt = true;
    DialogModrix.SetChannelName(ch);
    fBeschaeftigt = false;
    RefreshGrid();
    UpdateResponseState();
}

void TModrixConfigForm::sGridClick(int row)
{
    // Row 0 holds the headings and is no channel.
    if (row < 1 || row > ModrixKanaele)
        return;
    {
        // Locked so that the signal does not load the channel as well. The call below loads it
        // once, also when the clicked row was already selected and no signal would come.
        ModrixSperre s(fSperre);
        ChannelCombo->setCurrentIndex(row - 1);
    }
    ChannelComboChange();
}

void TModrixConfigForm::SelectLanboxBtnClick()
{
    QString host = IP_Edit->text().trimmed();
    int32_t port = ModrixUdpPort(Port_Edit->text()).value_or(kModrixStandardPort);
    if (!SelectLanboxDevice(LanboxModrix, host, port))
        return;
    // Changing the fields is enough: the next tick sees the difference and connects to the new
    // address.
    IP_Edit->setText(host);
    Port_Edit->setText(QString::number(port));
}

void TModrixConfigForm::SpracheBtnClick()
{
    // The form's own language: the program's stays as it is.
    if (SpracheBtn->text() == QStringLiteral("DE")) {
        SpracheBtn->setText(QStringLiteral("UK"));
        fSprache = 0;
    } else {
        SpracheBtn->setText(QStringLiteral("DE"));
        fSprache = 1;
    }
    SetLanguageTexts();
    RefreshGrid();
}

void TModrixConfigForm::SaveExitBtnClick()
{
    // CheckNetConnection replaces a bad port text with the standard port, so the module may well
    // answer; Verbindung() would still hand out the bad text.
    if (rbNET->isChecked() && !ModrixUdpPort(Port_Edit->text())) {
        QMessageBox::warning(this, windowTitle(),
                             modrixText(fSprache, "Der Port muss eine Zahl von 1 bis 65535 sein.",
                                        "The port must be a number from 1 to 65535."));
        return;
    }
    fBeschaeftigt = true;
    const bool gespeichert = DialogModrix.WriteToEEPROM();
    fBeschaeftigt = false;
    UpdateResponseState();
    // The form stays open without a confirmation, so the user can try again or cancel.
    if (!gespeichert) {
        QMessageBox::warning(this, windowTitle(),
                             modrixText(fSprache, "Das Modul hat das Speichern nicht bestätigt.",
                                        "The module did not confirm the save."));
        return;
    }
    Timer1->stop();
    accept();
}

void TModrixConfigForm::ExitBtnClick()
{
    Timer1->stop();
    fBeschaeftigt = true;
    // Choices were sent to the module as they were made, so cancelling needs this call and cannot
    // just drop the local values.
    DialogModrix.ReadFromEEPROM();
    fBeschaeftigt = false;
    // Named with its class because the form's own reject() calls this method; a plain reject()
    // would recurse without end.
    QDialog::reject();
}

// Qt sends Escape and the window's close button here, so both act like the cancel button.
void TModrixConfigForm::reject() { ExitBtnClick(); }

void TModrixConfigForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    adjustSize();
    // The first tick comes two seconds after showing, and with it the first search for a network
    // module.
    Timer1->start();
}

// QDialog's accept() and reject() both end here, so the EEPROM calls have run before the
// connections are given up.
void TModrixConfigForm::done(int r)
{
    // Closed: no ticks, the port free for the drivers, the next showing connects anew.
    Timer1->stop();
    portSchliessen();
    lanboxFreigeben();
    QDialog::done(r);
}

void ModrixKonfigFormEinrichten(QWidget* parent)
{
    // Each call makes a new form as a child of parent, so Qt deletes it with parent at the latest.
    // The pointer is captured, so parent must live as long as forms are made.
    SetModrixKonfigFormMacher([parent]() -> TModrixKonfigForm* { return new TModrixConfigForm(parent); });
}
