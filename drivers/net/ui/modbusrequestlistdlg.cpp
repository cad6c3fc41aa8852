/*
 * Edits the lists of a Modbus client, its devices, request presets and request sequence, as a tree
 * with a panel of fields beside it, and runs the sequence as a test. A tree node carries the kind
 * and address of the element it stands for. An edit goes from its control through changeHandler
 * straight into the selected elements, and ShowEntry then fills the controls again from them.
 * Buttons and drops change the lists first and then call UpdateTreeView, which builds all nodes
 * anew and selects what fNeuAuswahl names. DisableChangeHandler is shared by these paths: while it
 * is set, filling a control does not count as an edit.
 */
#include "drivers/net/ui/modbusrequestlistdlg.h"

#include "base/translate.h"
#include "drivers/serial/serialportlist.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The texts of these forms: German for German, English for every other language.
QString mbuText(const char* en, const char* de) { return QString::fromUtf8(SprachIndex == 0 ? de : en); }

// Two data roles on each node: the kind (a TKnoten as int) and the element's address as quintptr,
// 0 for the three roots. Art and Element read them back, so both must be set wherever a node is
// made.
constexpr int mbuArtRolle = Qt::UserRole;
constexpr int mbuZeigerRolle = Qt::UserRole + 1;

// An edit text as a number: unreadable counts as 0, negative as 0.
int32_t mbuZahl(const QString& t)
{
    // toInt also fails when the number does not fit an int, so "99999999999" gives 0 just as "12a"
    // does. ShowEntry then writes that 0 back into the field, which is how the user sees that the
    // text was not taken.
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    return ok && v > 0 ? v : 0;
}

// True for the functions that work on single bits (coils and discrete inputs) instead of 16-bit
// registers. For these changeHandler forces the variable type to WORD, and a newly chosen one also
// gets HEX output. mbReadInputs belongs here, mbReadInputRegs does not.
bool mbuSpulen(TModbusFunctionType f)
{
    return f == mbReadCoils || f == mbReadInputs || f == mbWriteSingleCoil || f == mbWriteCoils;
}

// Finds an element by its address, not by its content, so two entries with the same name are told
// apart. Gives -1 when the list does not hold it; callers that feed the result into begin() +
// index rely on the element being there.
template <class L, class E> int mbuIndex(const L& liste, const E* e)
{
    for (size_t i = 0; i < liste.size(); ++i)
        if (liste[i].get() == e)
            return int(i);
    return -1;
}

// Swaps the owning pointers only: the elements stay at their addresses, so an address kept in a
// node or in fNeuAuswahl still names the same element afterwards. An index out of range, such as
// the -1 of mbuIndex, leaves the list as it is.
template <class L> void mbuTauschen(L& liste, int a, int b)
{
    if (a >= 0 && b >= 0 && a < int(liste.size()) && b < int(liste.size()))
        std::swap(liste[size_t(a)], liste[size_t(b)]);
}

// Writes only a differing text, because setText moves the cursor to the end. changeHandler ends in
// ShowEntry, which comes through here after each typed character; without the comparison, typing
// in the middle of a name would throw the cursor to its end every time.
void mbuSetzeText(QLineEdit* e, const QString& t)
{
    if (e->text() != t)
        e->setText(t);
}

// The tree: several nodes selected, no editing in place; a drop goes to the editor's table.
class TModbusTree : public QTreeWidget {
public:
    explicit TModbusTree(TModbusRequestListDlg* dlg) : QTreeWidget(dlg), fDlg(dlg)
    {
        setHeaderHidden(true);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setDragEnabled(true);
        setAcceptDrops(true);
        // The mode only allows dragging inside this tree. The move itself is not left to Qt:
        // dropEvent hands it to the dialog, which changes the lists and builds the nodes again
        // from them.
        setDragDropMode(QAbstractItemView::InternalMove);
    }

protected:
    // Replaces the drop handling of QTreeWidget without calling it. The node to be moved is taken
    // from the selection, so a drop counts only with exactly one node selected and another node,
    // or a root, under the pointer; a drop on the empty area does nothing.
    void dropEvent(QDropEvent* event) override
    {
        const QList<QTreeWidgetItem*> gezogen = selectedItems();
        QTreeWidgetItem* ziel = itemAt(event->position().toPoint());
        // With a move action Qt would remove the dragged node itself once the drag returns.
        // IgnoreAction prevents that, since by then Ablegen may have rebuilt the whole tree.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        // Both nodes may be deleted by this call, as a successful Ablegen rebuilds the tree.
        // Neither pointer may be used after it.
        if (gezogen.size() == 1 && ziel)
            fDlg->Ablegen(gezogen.front(), ziel);
    }

private:
    TModbusRequestListDlg* fDlg;
};

} // namespace

// The labels that SetzeSprache names.
struct TModbusRequestListDlg::Labels {
    // Filled by label() while the constructor builds the forms. SetzeSprache dereferences all of
    // them, so it can run only after that, and a label added here needs a form row there.
    // ShowEntry also hides four of them together with their controls.
    QLabel *deviceName, *connectTimeout, *requestName, *function, *varType, *address, *numVars, *writeValue, *format,
        *timeout, *pause, *unitId, *connectType, *host, *port, *com, *baud, *dataBits, *parity, *stopBits, *flow;
};

// ---------------------------------------------------------------------------------------------
// Test dialog

TDlgModbusTest::TDlgModbusTest(QWidget* parent) : QDialog(parent)
{
    // The dialog only holds the log and the buttons; the run itself is whatever its creator
    // connects to AgainBtn. The first run is started by the timer, which clicks that button one
    // second after the dialog is shown, so the automatic and the manual start take the same path.
    setObjectName(QStringLiteral("DlgModbusTest"));
    setWindowTitle(QStringLiteral("Modbus Test"));
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    CloseBtn = new QPushButton(this);
    AgainBtn = new QPushButton(this);
    CloseBtn->setDefault(true);
    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, [this] {
        Timer->stop();
        AgainBtn->click();
    });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(AgainBtn);
    knoepfe->addWidget(CloseBtn);
    auto* l = new QVBoxLayout(this);
    l->addWidget(Memo);
    l->addLayout(knoepfe);
    resize(560, 380);
    SetzeSprache();
}

void TDlgModbusTest::SetzeSprache()
{
    CloseBtn->setText(mbuText("&Close", "&Schliessen"));
    AgainBtn->setText(mbuText("&TRY AGAIN", "&Nochmal"));
}

// Appends a line and lets it be painted at once, although the run occupies the user-interface
// thread. Timers and other events are handled inside this call too, only mouse and keyboard input
// is held back.
void TDlgModbusTest::Zeile(const QString& text)
{
    Memo->appendPlainText(text);
    // Shown line by line while the sequence runs; clicks wait until it is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TDlgModbusTest::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Starting here and not in the constructor means the window is already up when the first run
    // begins, and that the creator has had time to connect AgainBtn.
    Timer->start();
}

// ---------------------------------------------------------------------------------------------
// Editor

TModbusRequestListDlg::TModbusRequestListDlg(QWidget* parent) : QDialog(parent), fLabels(std::make_unique<Labels>())
{
    setObjectName(QStringLiteral("ModbusRequestListDlg"));
    setWindowTitle(QStringLiteral("Modbus Client"));
    // The click handlers ask, pick files and report only through the three callables set here,
    // never through a message box or file dialog of their own. An empty path from DateiWaehlen
    // means that the user cancelled.
    Bestaetigen = [this](const QString& text, const QString& title) {
        return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    DateiWaehlen = [this](bool speichern) {
        const QString filter = QStringLiteral("Modbus Definition (*.mbdef)");
        if (speichern) {
            // A dialog object instead of the static getSaveFileName, because only the object takes
            // a default suffix: "pump" typed without an extension is returned as "pump.mbdef" and
            // is found again by the filter when loading.
            QFileDialog d(this, QString(), ModbusClientOrdner(), filter);
            d.setAcceptMode(QFileDialog::AcceptSave);
            d.setDefaultSuffix(QStringLiteral("mbdef"));
            return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
        }
        return QFileDialog::getOpenFileName(this, QString(), ModbusClientOrdner(), filter);
    };
    Meldung = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };

    Tree = new TModbusTree(this);

    auto knopf = [this](QStyle::StandardPixmap bild) {
        auto* b = new QToolButton(this);
        b->setIcon(style()->standardIcon(bild));
        b->setAutoRaise(true);
        return b;
    };
    NewBtn = knopf(QStyle::SP_FileIcon);
    CopyBtn = knopf(QStyle::SP_FileDialogNewFolder);
    DeleteBtn = knopf(QStyle::SP_TrashIcon);
    UpBtn = knopf(QStyle::SP_ArrowUp);
    DownBtn = knopf(QStyle::SP_ArrowDown);
    SaveBtn = knopf(QStyle::SP_DialogSaveButton);
    LoadBtn = knopf(QStyle::SP_DialogOpenButton);
    ImportBtn = knopf(QStyle::SP_FileDialogToParent);
    TestBtn = knopf(QStyle::SP_MediaPlay);
    HelpBtn = knopf(QStyle::SP_DialogHelpButton);
    auto* leiste = new QHBoxLayout;
    for (QToolButton* b : {NewBtn, CopyBtn, DeleteBtn, UpBtn, DownBtn, SaveBtn, LoadBtn, ImportBtn, TestBtn, HelpBtn})
        leiste->addWidget(b);
    leiste->addStretch();

    // Makes a label, stores it in the field of Labels passed by reference and returns it, so that
    // one expression both fills the field and adds the form row. The texts come later from
    // SetzeSprache.
    auto label = [this](QLabel*& l) {
        l = new QLabel(this);
        return l;
    };
    Labels& L = *fLabels;

    // Request panel.
    RequestPanel = new QWidget(this);
    MultiLabel = new QLabel(QStringLiteral("  MULTI-EDIT!  "), RequestPanel);
    MultiLabel->setStyleSheet(QStringLiteral("background: yellow; color: maroon; font-weight: bold"));
    IDLabel = new QLabel(RequestPanel);
    edRequestName = new QLineEdit(RequestPanel);
    cbRequestFunction = new QComboBox(RequestPanel);
    // The index is cast straight to TModbusFunctionType in changeHandler, and the enum is used as
    // index in zeigeAnfrage. The entries must therefore keep the order of the enum; the same holds
    // for the variable type, output format and connection type boxes below.
    cbRequestFunction->addItems({"READ COILS (01)", "READ DISCRETE INPUTS (02)", "READ HOLDING REGISTERS (03)",
                                 "READ INPUT REGISTERS (04)", "WRITE SINGLE COIL (05)", "WRITE SINGLE REGISTER (06)",
                                 "WRITE MULTIPLE COILS (15)", "WRITE MULTIPLE REGISTERS (16)"});
    edStartRegister = new QLineEdit(RequestPanel);
    cbAddrOffset = new QCheckBox(RequestPanel);
    cbVarType = new QComboBox(RequestPanel);
    cbVarType->addItems({"WORD (UINT16)", "INTEGER (INT16)", "DWORD (UINT32)", "INTEGER (INT32)", "FLOAT (IEEE-754)"});
    spinNumVars = new QSpinBox(RequestPanel);
    // A stored count beyond this range is shown clamped, 40 as 32, while the request keeps its own
    // number: zeigeAnfrage runs with the change handler off, so the clamped value is not written
    // back.
    spinNumVars->setRange(1, 32);
    edTimeout = new QLineEdit(RequestPanel);
    cbFormat = new QComboBox(RequestPanel);
    cbFormat->addItems({"$DEC", "$HEX", "$BIN", "$BOOL", "$FLOAT"});
    edUnitID = new QLineEdit(RequestPanel);
    cbWordSwap = new QCheckBox(RequestPanel);
    cbByteSwap = new QCheckBox(RequestPanel);
    edPause = new QLineEdit(RequestPanel);
    edWriteValue = new QLineEdit(RequestPanel);
    PickRequestBtn = new QPushButton(QStringLiteral("..."), RequestPanel);
    PickRequestBtn->setMaximumWidth(30);
    RequestMenu = new QMenu(this);
    PickRequestBtn->setMenu(RequestMenu);
    auto* anfrageForm = new QFormLayout(RequestPanel);
    auto* kopf = new QHBoxLayout;
    kopf->addWidget(IDLabel);
    kopf->addWidget(MultiLabel);
    kopf->addStretch();
    anfrageForm->addRow(kopf);
    auto* nameZeile = new QHBoxLayout;
    nameZeile->addWidget(edRequestName);
    nameZeile->addWidget(PickRequestBtn);
    anfrageForm->addRow(label(L.requestName), nameZeile);
    anfrageForm->addRow(label(L.function), cbRequestFunction);
    auto* adresse = new QHBoxLayout;
    adresse->addWidget(edStartRegister);
    adresse->addWidget(cbAddrOffset);
    anfrageForm->addRow(label(L.address), adresse);
    anfrageForm->addRow(label(L.varType), cbVarType);
    auto* tausch = new QHBoxLayout;
    tausch->addWidget(cbByteSwap);
    tausch->addWidget(cbWordSwap);
    anfrageForm->addRow(QString(), tausch);
    anfrageForm->addRow(label(L.numVars), spinNumVars);
    anfrageForm->addRow(label(L.writeValue), edWriteValue);
    anfrageForm->addRow(label(L.format), cbFormat);
    anfrageForm->addRow(label(L.unitId), edUnitID);
    anfrageForm->addRow(label(L.timeout), edTimeout);
    anfrageForm->addRow(label(L.pause), edPause);

    // Connection panel; its TCP and serial parts at the bottom.
    connectDataPanel = new QWidget(this);
    edDeviceName = new QLineEdit(connectDataPanel);
    cbConnectType = new QComboBox(connectDataPanel);
    cbConnectType->addItems({"TCP", "RTU", "ASCII"});
    PickDeviceBtn = new QPushButton(QStringLiteral("..."), connectDataPanel);
    PickDeviceBtn->setMaximumWidth(30);
    DeviceMenu = new QMenu(this);
    PickDeviceBtn->setMenu(DeviceMenu);
    TcpPart = new QWidget(connectDataPanel);
    edHost = new QLineEdit(TcpPart);
    edPort = new QLineEdit(TcpPart);
    edConnectTimeout = new QLineEdit(TcpPart);
    auto* tcpForm = new QFormLayout(TcpPart);
    tcpForm->setContentsMargins(0, 0, 0, 0);
    tcpForm->addRow(label(L.host), edHost);
    tcpForm->addRow(label(L.port), edPort);
    tcpForm->addRow(label(L.connectTimeout), edConnectTimeout);
    SerialPart = new QWidget(connectDataPanel);
    cbCOM = new QComboBox(SerialPart);
    // Index 0 stands for no port and index n for COMn, so COM7 is entry 7. The index itself is
    // stored as the port, which is why "Kein" has to come first and the numbers run without gaps
    // up to 99.
    QStringList com{Translate(QStringLiteral("Kein"))};
    for (int i = 1; i <= 99; ++i)
        com << QStringLiteral("COM") + QString::number(i);
    AddFriendlyPortNames(com);
    cbCOM->addItems(com);
    cbBaud = new QComboBox(SerialPart);
    // The stored setting is the index, not the rate. That is why 230400 has to stay behind 256000:
    // sorting the list would change the rate of definitions that already exist. A new rate can
    // only go at the end.
    cbBaud->addItems({"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600",
                      "115200", "128000", "256000", "230400", "460800", "921600"});
    cbDataBits = new QComboBox(SerialPart);
    cbDataBits->addItems({"4", "5", "6", "7", "8"});
    cbParity = new QComboBox(SerialPart);
    cbParity->addItems({"None", "Odd", "Even", "Mark", "Space"});
    cbStopBits = new QComboBox(SerialPart);
    cbStopBits->addItems({"1", "1,5", "2"});
    cbFlowControl = new QComboBox(SerialPart);
    cbFlowControl->addItems({"None", "RTS / CTS", "DTR / DSR"});
    cbChecksum = new QCheckBox(SerialPart);
    auto* serForm = new QFormLayout(SerialPart);
    serForm->setContentsMargins(0, 0, 0, 0);
    serForm->addRow(label(L.com), cbCOM);
    serForm->addRow(label(L.baud), cbBaud);
    serForm->addRow(label(L.dataBits), cbDataBits);
    serForm->addRow(label(L.parity), cbParity);
    serForm->addRow(label(L.stopBits), cbStopBits);
    serForm->addRow(label(L.flow), cbFlowControl);
    serForm->addRow(QString(), cbChecksum);
    auto* verbForm = new QFormLayout(connectDataPanel);
    auto* geraetZeile = new QHBoxLayout;
    geraetZeile->addWidget(edDeviceName);
    geraetZeile->addWidget(PickDeviceBtn);
    verbForm->addRow(label(L.deviceName), geraetZeile);
    verbForm->addRow(label(L.connectType), cbConnectType);
    verbForm->addRow(TcpPart);
    verbForm->addRow(SerialPart);

    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    CancelBtn = new QPushButton(this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* rechts = new QVBoxLayout;
    rechts->addWidget(RequestPanel);
    rechts->addWidget(connectDataPanel);
    rechts->addStretch();
    auto* mitte = new QHBoxLayout;
    mitte->addWidget(Tree, 1);
    mitte->addLayout(rechts, 1);
    auto* unten = new QHBoxLayout;
    unten->addStretch();
    unten->addWidget(OKBtn);
    unten->addWidget(CancelBtn);
    auto* haupt = new QVBoxLayout(this);
    haupt->addLayout(leiste);
    haupt->addLayout(mitte, 1);
    haupt->addLayout(unten);
    resize(860, 600);

    // Connected after the boxes have their entries: adding the first entry moves the index from -1
    // to 0 and would already report a change.
    verbinden();
    SetzeSprache();
}

// Withdraws the registered pointer so that it does not outlive the dialog. The comparison keeps
// another dialog registered when one has taken this one's place in the meantime.
TModbusRequestListDlg::~TModbusRequestListDlg()
{
    if (ModbusRequestListDlg() == this)
        SetModbusRequestListDlg(nullptr);
}

// Ties the input controls to changeHandler, each passing itself, since the handler finds the field
// to write by comparing that pointer. A new control needs an entry in one of these lists and a
// branch in changeHandler or verbindungsFeld.
void TModbusRequestListDlg::verbinden()
{
    connect(Tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!DisableChangeHandler)
            ShowEntry();
    });
    for (QLineEdit* e : {edRequestName, edStartRegister, edTimeout, edUnitID, edPause, edWriteValue, edDeviceName, edHost,
                         edPort, edConnectTimeout})
        connect(e, &QLineEdit::textChanged, this, [this, e] { changeHandler(e); });
    for (QComboBox* c : {cbRequestFunction, cbVarType, cbFormat, cbConnectType, cbCOM, cbBaud, cbDataBits, cbParity,
                         cbStopBits, cbFlowControl})
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] { changeHandler(c); });
    for (QCheckBox* c : {cbAddrOffset, cbWordSwap, cbByteSwap, cbChecksum})
        connect(c, &QCheckBox::toggled, this, [this, c] { changeHandler(c); });
    connect(spinNumVars, &QSpinBox::valueChanged, this, [this] { changeHandler(spinNumVars); });
    connect(NewBtn, &QToolButton::clicked, this, &TModbusRequestListDlg::NeuClick);
    connect(CopyBtn, &QToolButton::clicked, this, &TModbusRequestListDlg::CopyClick);
    connect(DeleteBtn, &QToolButton::clicked, this, &TModbusRequestListDlg::DeleteClick);
    connect(UpBtn, &QToolButton::clicked, this, &TModbusRequestListDlg::UpClick);
    connect(DownBtn, &QToolButton::clicked, this, &TModbusRequestListDlg::DownClick);
    connect(SaveBtn, &QToolButton::clicked, this, &TModbusRequestListDlg::SaveClick);
    connect(LoadBtn, &QToolButton::clicked, this, &TModbusRequestListDlg::LoadClick);
    connect(ImportBtn, &QToolButton::clicked, this, &TModbusRequestListDlg::ImportClick);
    connect(TestBtn, &QToolButton::clicked, this, &TModbusRequestListDlg::TestClick);
    connect(HelpBtn, &QToolButton::clicked, this, &TModbusRequestListDlg::HelpClick);
}

// Takes the lists to edit; null is allowed and leaves a tree of empty roots in which the buttons
// have no effect. The dialog works directly on the object and does not delete it, so it has to
// live as long as it is set here. The language is applied again because it may have changed since
// the dialog was built; the tree's root texts follow in UpdateTreeView.
void TModbusRequestListDlg::SetListen(TModbusListen* listen, const QString& caption)
{
    Listen = listen;
    if (!caption.isEmpty())
        setWindowTitle(caption);
    SetzeSprache();
    UpdateTreeView();
}

// Gives 1 for OK and 2 for any other way of closing. The edits are in the lists by then in both
// cases, as there is no working copy: the result only tells the caller which way the dialog ended.
int TModbusRequestListDlg::Bearbeiten() { return exec() == QDialog::Accepted ? 1 : 2; }

void TModbusRequestListDlg::SetzeSprache()
{
    struct Hinweis {
        QWidget* w;
        const char* en;
        const char* de;
    };
    const Hinweis hinweise[] = {
        {NewBtn, "NEW List Entry", "Neuer Listeneintrag"}, {CopyBtn, "Dublicate", "Duplizieren"},
        {DeleteBtn, "Delete", "Löschen"}, {UpBtn, "Up", "Aufwärts"}, {DownBtn, "Down", "Abwärts"},
        {SaveBtn, "Save to File", "Speichern in Datei"}, {LoadBtn, "Load from File", "Aus Datei laden"},
        {ImportBtn, "Import File", "Datei importieren"}, {TestBtn, "Test Sequence", "Ablaufsequenz testen"},
        {HelpBtn, "Help", "Hilfe"}, {PickDeviceBtn, "Pick device...", "Gerät wählen..."},
        {PickRequestBtn, "Pick request...", "Abfrage wählen..."},
    };
    for (const Hinweis& h : hinweise)
        h.w->setToolTip(mbuText(h.en, h.de));
    Labels& L = *fLabels;
    const struct {
        QLabel* l;
        const char* en;
        const char* de;
    } texte[] = {
        {L.deviceName, "Device Name:", "Gerätename:"},
        {L.connectTimeout, "Connect Timeout:", "Auf Verbindung warten:"},
        {L.requestName, "Request Name:", "Name der Abfrage:"},
        {L.function, "Function:", "Funktion:"},
        {L.varType, "Var.Type:", "Variablentyp:"},
        {L.address, "Register Address:", "Registeradresse:"},
        {L.numVars, "Number of Vars:", "Anzahl der Variablen:"},
        {L.writeValue, "Default Write Value:", "Vorgabe (Schreiben):"},
        {L.format, "Output Format:", "Ausgabeformat:"},
        {L.timeout, "Response Timeout:", "Auf Antwort warten:"},
        {L.pause, "Pause after Request:", "Nach Abfrage pausieren:"},
        {L.unitId, "Unit ID:", "Unit ID:"},
        {L.connectType, "Connection:", "Verbindung:"},
        {L.host, "Host:", "Host:"},
        {L.port, "Port:", "Port:"},
        {L.com, "COM:", "COM:"},
        {L.baud, "Baud:", "Baud:"},
        {L.dataBits, "Data Bits:", "Datenbits:"},
        {L.parity, "Parity:", "Parität:"},
        {L.stopBits, "Stop Bits:", "Stoppbits:"},
        {L.flow, "Flow Control:", "Flusssteuerung:"},
    };
    for (const auto& t : texte)
        t.l->setText(mbuText(t.en, t.de));
    cbByteSwap->setText(mbuText("Swap BYTES", "BYTES tauschen"));
    cbWordSwap->setText(mbuText("Swap WORDS", "WORDS tauschen"));
    cbAddrOffset->setText(mbuText("1-based", "1-basiert"));
    cbChecksum->setText(mbuText("Checksum", "Prüfsumme"));
    // Only the text of the first entry changes, not its place, so the stored port numbers keep
    // their meaning and the selection stays.
    cbCOM->setItemText(0, Translate(QStringLiteral("Kein")));
    CancelBtn->setText(mbuText("&Cancel", "&Abbrechen"));
}

// Must be asked before the result of Element is cast: kGeraet means a TModbusConnectData, kAnfrage
// and kPreset a TModbusRequest, and the roots have no element at all.
TModbusRequestListDlg::TKnoten TModbusRequestListDlg::Art(const QTreeWidgetItem* item)
{
    return TKnoten(item->data(0, mbuArtRolle).toInt());
}

// Null for the three roots, which is how the callers tell them from entries. The address is only
// good while the list still holds the element; after an erase it may be compared but not
// dereferenced until the tree is rebuilt.
void* TModbusRequestListDlg::Element(const QTreeWidgetItem* item)
{
    return reinterpret_cast<void*>(item->data(0, mbuZeigerRolle).value<quintptr>());
}

// Finds the node of a list element, or a root when given the root's own address. Looking at the
// roots and their direct children is enough, as the tree is two levels deep. The stored addresses
// are only compared, so asking for an element already deleted is allowed and normally gives null.
QTreeWidgetItem* TModbusRequestListDlg::Knoten(const void* element) const
{
    for (QTreeWidgetItem* wurzel : {ConnectDataRootNode, PresetsRootNode, SequenceRootNode}) {
        if (!wurzel)
            continue;
        if (element == wurzel)
            return wurzel;
        for (int i = 0; i < wurzel->childCount(); ++i)
            if (Element(wurzel->child(i)) == element)
                return wurzel->child(i);
    }
    return nullptr;
}

QList<QTreeWidgetItem*> TModbusRequestListDlg::auswahl() const { return Tree->selectedItems(); }

// Selects exactly one node and shows it. An element that has no node, a deleted one or null, leads
// to the sequence root, so after a rebuild there is always a selection.
void TModbusRequestListDlg::auswaehlen(const void* element)
{
    QTreeWidgetItem* k = Knoten(element);
    if (!k)
        k = SequenceRootNode;
    // Clearing and selecting would each report a changed selection and fill the panels; with the
    // handler off it is done once, by the ShowEntry at the end. The flag is off afterwards,
    // whatever it was before the call.
    DisableChangeHandler = true;
    Tree->clearSelection();
    if (k) {
        k->setSelected(true);
        // Moves the keyboard position along with the selection. NoUpdate keeps this call from
        // changing the selection that was just set.
        Tree->setCurrentItem(k, 0, QItemSelectionModel::NoUpdate);
    }
    DisableChangeHandler = false;
    ShowEntry();
}

// Builds all nodes again from the lists and restores the selection. fNeuAuswahl goes first and is
// used up here, so a caller sets it just before; otherwise the first selected node is kept. Call
// it after each change to what the lists contain or to their order. Node pointers taken before the
// call are invalid after it.
void TModbusRequestListDlg::UpdateTreeView()
{
    const void* gemerkt = fNeuAuswahl;
    fNeuAuswahl = nullptr;
    if (!gemerkt) {
        const auto a = auswahl();
        if (!a.isEmpty())
            gemerkt = Element(a.front()) ? Element(a.front()) : static_cast<const void*>(a.front());
    }
    // A root is remembered by its node, which is rebuilt: by its kind then.
    TKnoten wurzelArt = kSequenzWurzel;
    // Has to be settled before Tree->clear(), which deletes the old roots: their addresses mean
    // nothing afterwards, while the kind still finds the new root.
    bool istWurzel = false;
    for (QTreeWidgetItem* w : {ConnectDataRootNode, PresetsRootNode, SequenceRootNode})
        if (w && gemerkt == w) {
            istWurzel = true;
            wurzelArt = Art(w);
        }
    // Clearing the tree changes the selection. Without the flag ShowEntry would run in the middle
    // of the rebuild, with root pointers to nodes already deleted.
    DisableChangeHandler = true;
    Tree->clear();
    auto wurzel = [this](const char* en, const char* de, TKnoten art) {
        auto* w = new QTreeWidgetItem(Tree, {mbuText(en, de)});
        w->setData(0, mbuArtRolle, int(art));
        w->setData(0, mbuZeigerRolle, quintptr(0));
        // Roots take drops but cannot be dragged; the entries below allow both.
        w->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
        return w;
    };
    ConnectDataRootNode = wurzel("DEVICE PRESETS", "Vordefinierte GERÄTE", kGeraeteWurzel);
    PresetsRootNode = wurzel("REQUEST PRESETS", "Vordefinierte ABFRAGEN", kPresetWurzel);
    SequenceRootNode = wurzel("REQUEST SEQUENCE", "ABLAUFSEQUENZ", kSequenzWurzel);
    auto kind = [](QTreeWidgetItem* w, const QString& text, TKnoten art, const void* e) {
        auto* k = new QTreeWidgetItem(w, {text});
        k->setData(0, mbuArtRolle, int(art));
        k->setData(0, mbuZeigerRolle, quintptr(e));
        k->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    };
    if (Listen) {
        for (const auto& c : Listen->ConnectDataList)
            kind(ConnectDataRootNode, c->Name, kGeraet, c.get());
        for (const auto& p : Listen->PresetList)
            kind(PresetsRootNode, p->Name, kPreset, p.get());
        // Reads and writes are counted apart, in list order: a sequence of read, write, read gets
        // $R1, $W1, $R2. The numbers are given anew at each rebuild, so moving or deleting a
        // request renumbers those behind it.
        int r = 0, w = 0;
        for (const auto& q : Listen->SequenceList) {
            q->IDString = q->isReadRequest() ? QStringLiteral("$R") + QString::number(++r)
                                             : QStringLiteral("$W") + QString::number(++w);
            kind(SequenceRootNode, q->Name, kAnfrage, q.get());
        }
    }
    Tree->expandAll();
    DisableChangeHandler = false;
    if (istWurzel)
        auswaehlen(wurzelArt == kGeraeteWurzel ? ConnectDataRootNode
                   : wurzelArt == kPresetWurzel ? PresetsRootNode
                                                : SequenceRootNode);
    else
        auswaehlen(gemerkt);
}

// The actions hold list indexes, not addresses, so the menus are right only for the order of the
// lists at the time of filling. ShowEntry fills them each time, and as every rebuild of the tree
// ends there, they follow each added, moved or deleted entry.
void TModbusRequestListDlg::menusFuellen()
{
    DeviceMenu->clear();
    RequestMenu->clear();
    if (!Listen)
        return;
    for (size_t i = 0; i < Listen->ConnectDataList.size(); ++i)
        DeviceMenu->addAction(Listen->ConnectDataList[i]->Name, this, [this, i] { GeraetWaehlen(int(i)); });
    for (size_t i = 0; i < Listen->PresetList.size(); ++i)
        RequestMenu->addAction(Listen->PresetList[i]->Name, this, [this, i] { AbfrageWaehlen(int(i)); });
}

// Fills the request panel from one request. Setting the controls sends their change signals, so it
// may run only while DisableChangeHandler is set; otherwise the first control set would write into
// the selected requests.
void TModbusRequestListDlg::zeigeAnfrage(const TModbusRequest& q)
{
    mbuSetzeText(edRequestName, q.Name);
    cbRequestFunction->setCurrentIndex(q.ModbusFunctionType);
    mbuSetzeText(edStartRegister, QString::number(q.StartRegAddress));
    cbAddrOffset->setChecked(q.AddrOffset);
    cbVarType->setCurrentIndex(q.VarType);
    spinNumVars->setValue(q.NumVars);
    mbuSetzeText(edTimeout, QString::number(q.ResponseTimeout));
    cbFormat->setCurrentIndex(q.OutputFormat);
    mbuSetzeText(edUnitID, QString::number(q.UnitID));
    cbWordSwap->setChecked(q.SwapWords);
    cbByteSwap->setChecked(q.SwapBytes);
    mbuSetzeText(edPause, QString::number(q.PauseAfter));
    mbuSetzeText(edWriteValue, q.DefaultWriteValue);
    IDLabel->setText(q.IDString);
}

void TModbusRequestListDlg::zeigeVerbindung(const TModbusConnectData& c)
{
    mbuSetzeText(edDeviceName, c.Name);
    cbConnectType->setCurrentIndex(c.ConnectionType);
    mbuSetzeText(edHost, c.Host);
    mbuSetzeText(edPort, QString::number(c.Port));
    mbuSetzeText(edConnectTimeout, QString::number(c.ConnectTimeOut));
    // A port number beyond the list is shown as the last entry and a negative one as the first.
    // This touches the display only, the stored number stays.
    cbCOM->setCurrentIndex(std::clamp(c.COM, 0, cbCOM->count() - 1));
    cbBaud->setCurrentIndex(c.Baud);
    cbDataBits->setCurrentIndex(c.DataBits);
    cbParity->setCurrentIndex(c.Parity);
    cbStopBits->setCurrentIndex(c.StopBits);
    cbFlowControl->setCurrentIndex(c.FlowControl);
    cbChecksum->setChecked(c.ChecksumEnabled);
    TcpPart->setVisible(c.ConnectionType == mbTCP);
    SerialPart->setVisible(c.ConnectionType != mbTCP);
}

// Brings the panels and buttons in line with the selection. A panel appears only when all selected
// nodes are of one kind: requests show both panels, presets the request panel, devices the
// connection panel, and roots or a mixture none. With several nodes the values shown are those of
// the first, in dark red as a warning that an edit goes to all of them.
void TModbusRequestListDlg::ShowEntry()
{
    // The old state is restored at the end instead of simply clearing the flag, so a caller that
    // had the handler off finds it off again.
    const bool alt = DisableChangeHandler;
    DisableChangeHandler = true;
    const auto a = auswahl();
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, a.size() > 1 ? QColor(128, 0, 0) : QColor(Qt::black));
    pal.setColor(QPalette::Text, a.size() > 1 ? QColor(128, 0, 0) : QColor(Qt::black));
    RequestPanel->setPalette(pal);
    connectDataPanel->setPalette(pal);

    bool eineArt = !a.isEmpty();
    for (QTreeWidgetItem* k : a)
        eineArt = eineArt && Art(k) == Art(a.front());
    const TKnoten art = a.isEmpty() ? kSequenzWurzel : Art(a.front());
    const bool anfragen = eineArt && (art == kAnfrage || art == kPreset);
    const bool verbindung = eineArt && art == kGeraet;
    MultiLabel->setVisible(eineArt && a.size() > 1);
    RequestPanel->setVisible(anfragen);
    connectDataPanel->setVisible((anfragen && art == kAnfrage) || verbindung);

    if (anfragen) {
        auto* erste = static_cast<TModbusRequest*>(Element(a.front()));
        zeigeAnfrage(*erste);
        if (art == kAnfrage)
            zeigeVerbindung(*erste->ConnectData);
        // A control stays only when its rule holds for every selected request.
        bool format = true, typ = true, wort = true, anzahl = true, schreiben = true;
        for (QTreeWidgetItem* k : a) {
            const auto* q = static_cast<const TModbusRequest*>(Element(k));
            const TModbusFunctionType f = q->ModbusFunctionType;
            // The rules: no format for the two multiple writes, a variable type only for register
            // functions, a word swap only where all values have 32 bits, a count for all but the
            // single writes, a write value only for writes. With a DWORD read and a WORD read
            // selected together, the type stays and the word swap goes.
            format = format && f != mbWriteCoils && f != mbWriteRegs;
            typ = typ && (f == mbReadHoldingRegs || f == mbReadInputRegs || f == mbWriteSingleReg || f == mbWriteRegs);
            wort = wort && q->Ist32Bit();
            anzahl = anzahl && f != mbWriteSingleCoil && f != mbWriteSingleReg;
            schreiben = schreiben && !q->isReadRequest();
        }
        Labels& L = *fLabels;
        cbFormat->setVisible(format);
        L.format->setVisible(format);
        cbVarType->setVisible(typ);
        L.varType->setVisible(typ);
        cbWordSwap->setVisible(typ && wort);
        spinNumVars->setVisible(anzahl);
        L.numVars->setVisible(anzahl);
        edWriteValue->setVisible(schreiben);
        L.writeValue->setVisible(schreiben);
    } else if (verbindung) {
        zeigeVerbindung(*static_cast<TModbusConnectData*>(Element(a.front())));
    }
    menusFuellen();
    // isVisibleTo instead of isVisible: before the dialog is on screen isVisible is false for
    // every child, while this tells what will be seen once it is. The pick buttons appear only
    // with both panels, that is for requests of the sequence, onto which a preset or a device can
    // be copied.
    const bool beide = RequestPanel->isVisibleTo(this) && connectDataPanel->isVisibleTo(this);
    PickDeviceBtn->setEnabled(Listen && !Listen->ConnectDataList.empty());
    PickRequestBtn->setEnabled(Listen && !Listen->PresetList.empty());
    PickDeviceBtn->setVisible(beide);
    PickRequestBtn->setVisible(beide);

    // Judged by the first selected node alone. Roots elsewhere in the selection do no harm, as the
    // copy and delete handlers skip nodes without an element.
    const bool element = !a.isEmpty() && Element(a.front());
    bool erstes = false, letztes = false;
    // Moving needs a single entry and a neighbour on that side. An only child has index 0 and is
    // also the last, so both arrows are off.
    if (a.size() == 1 && element) {
        QTreeWidgetItem* eltern = a.front()->parent();
        const int i = eltern->indexOfChild(a.front());
        erstes = i == 0;
        letztes = i == eltern->childCount() - 1;
    }
    UpBtn->setEnabled(a.size() == 1 && element && !erstes);
    DownBtn->setEnabled(a.size() == 1 && element && !letztes);
    DeleteBtn->setEnabled(element);
    CopyBtn->setEnabled(element);
    DisableChangeHandler = alt;
}

// Writes the one field that belongs to control c and leaves the others, so an edit on several
// nodes does not level their remaining settings. Serves devices and the connection data inside a
// request alike. False when c is not a connection control. A port of 70000 becomes 65535; a box
// without a selection (index -1) counts as entry 0.
bool TModbusRequestListDlg::verbindungsFeld(QObject* c, TModbusConnectData& d)
{
    if (c == edDeviceName)
        d.Name = edDeviceName->text();
    else if (c == cbConnectType)
        d.ConnectionType = TModbusConnectionType(std::max(cbConnectType->currentIndex(), 0));
    else if (c == edHost)
        d.Host = edHost->text();
    else if (c == edPort)
        d.Port = std::min(mbuZahl(edPort->text()), 65535);
    else if (c == edConnectTimeout)
        d.ConnectTimeOut = mbuZahl(edConnectTimeout->text());
    else if (c == cbCOM)
        d.COM = std::max(cbCOM->currentIndex(), 0);
    else if (c == cbBaud)
        d.Baud = std::max(cbBaud->currentIndex(), 0);
    else if (c == cbDataBits)
        d.DataBits = std::max(cbDataBits->currentIndex(), 0);
    else if (c == cbParity)
        d.Parity = std::max(cbParity->currentIndex(), 0);
    else if (c == cbStopBits)
        d.StopBits = std::max(cbStopBits->currentIndex(), 0);
    else if (c == cbFlowControl)
        d.FlowControl = std::max(cbFlowControl->currentIndex(), 0);
    else if (c == cbChecksum)
        d.ChecksumEnabled = cbChecksum->isChecked();
    else
        return false;
    return true;
}

// Carries one changed control into all selected elements, then shows them again, because the
// change may alter which controls apply or may have been corrected. The address typed as "050",
// for instance, is stored as 50 and comes back as "50". Nothing happens while the controls are
// being filled or without lists.
void TModbusRequestListDlg::changeHandler(QObject* c)
{
    if (DisableChangeHandler || !Listen)
        return;
    for (QTreeWidgetItem* k : auswahl()) {
        const TKnoten art = Art(k);
        if (art == kGeraet) {
            auto* d = static_cast<TModbusConnectData*>(Element(k));
            // The node text of a device is its name, so it is changed in place. A rebuild would do
            // the same but would reduce a multiple selection to one node.
            if (verbindungsFeld(c, *d) && c == edDeviceName)
                k->setText(0, d->Name);
            continue;
        }
        if (art != kAnfrage && art != kPreset)
            continue;
        auto* q = static_cast<TModbusRequest*>(Element(k));
        if (c == edRequestName) {
            q->Name = edRequestName->text();
            k->setText(0, q->Name);
        } else if (c == cbRequestFunction) {
            q->ModbusFunctionType = TModbusFunctionType(std::max(cbRequestFunction->currentIndex(), 0));
            // The count goes back to 1 on each change of function: for the single writes its
            // control is hidden, so a count of 8 left from a read could not be corrected there.
            q->NumVars = 1;
            if (mbuSpulen(q->ModbusFunctionType))
                q->OutputFormat = ofHEX;
        } else if (c == edStartRegister) {
            // 65536 is let through because with 1-based addresses the registers run from 1 to
            // 65536.
            q->StartRegAddress = std::min(mbuZahl(edStartRegister->text()), 65536);
        } else if (c == cbAddrOffset) {
            q->AddrOffset = cbAddrOffset->isChecked();
        } else if (c == cbVarType) {
            q->VarType = TModbusVarType(std::max(cbVarType->currentIndex(), 0));
        } else if (c == spinNumVars) {
            q->NumVars = spinNumVars->value();
        } else if (c == edTimeout) {
            q->ResponseTimeout = mbuZahl(edTimeout->text());
        } else if (c == cbFormat) {
            q->OutputFormat = TModbusOutputFormat(std::max(cbFormat->currentIndex(), 0));
        } else if (c == edUnitID) {
            q->UnitID = mbuZahl(edUnitID->text());
        } else if (c == cbWordSwap) {
            q->SwapWords = cbWordSwap->isChecked();
        } else if (c == cbByteSwap) {
            q->SwapBytes = cbByteSwap->isChecked();
        } else if (c == edPause) {
            q->PauseAfter = mbuZahl(edPause->text());
        } else if (c == edWriteValue) {
            q->DefaultWriteValue = edWriteValue->text();
        } else if (art == kAnfrage) {
            // Reached when no request field matched. Presets are left out, as their connection
            // panel is not shown.
            verbindungsFeld(c, *q->ConnectData);
        }
        // These two rules are applied after any change, whichever field caused it. Bit functions
        // have no visible type control, so the type is set to WORD for them. A 1-based address
        // cannot be 0: ticking the box at address 0 gives 1, and so does typing 0 while it is
        // ticked.
        if (mbuSpulen(q->ModbusFunctionType))
            q->VarType = mbWORD;
        if (q->AddrOffset && q->StartRegAddress == 0)
            q->StartRegAddress = 1;
    }
    ShowEntry();
}

// Copies the settings of a predefined device into the selected requests. It is a copy, not a link:
// later edits of the device do not reach the requests. The index comes from the menu and is
// checked again against the list.
void TModbusRequestListDlg::GeraetWaehlen(int index)
{
    if (!Listen || index < 0 || index >= int(Listen->ConnectDataList.size()))
        return;
    const TModbusConnectData& quelle = *Listen->ConnectDataList[size_t(index)];
    for (QTreeWidgetItem* k : auswahl())
        if (Art(k) == kAnfrage)
            static_cast<TModbusRequest*>(Element(k))->ConnectData->assign(quelle);
    ShowEntry();
}

// Copies a preset over the selected requests and presets. The node texts are set here because the
// tree is not rebuilt, which also keeps a multiple selection.
void TModbusRequestListDlg::AbfrageWaehlen(int index)
{
    if (!Listen || index < 0 || index >= int(Listen->PresetList.size()))
        return;
    const TModbusRequest& quelle = *Listen->PresetList[size_t(index)];
    for (QTreeWidgetItem* k : auswahl()) {
        if (Art(k) != kAnfrage && Art(k) != kPreset)
            continue;
        auto* q = static_cast<TModbusRequest*>(Element(k));
        q->assign(quelle);
        k->setText(0, q->Name);
    }
    ShowEntry();
}

// Adds one entry per selected node, to the list that node belongs to: three selected requests give
// three new ones, and an empty selection gives none. The nodes stay valid through the loop, as the
// tree is rebuilt only after it.
void TModbusRequestListDlg::NeuClick()
{
    if (!Listen)
        return;
    const auto a = auswahl();
    for (int i = int(a.size()) - 1; i >= 0; --i) {
        QTreeWidgetItem* k = a[i];
        // An entry is judged by its parent, a root by itself, so the button works the same on
        // both.
        QTreeWidgetItem* wurzel = k->parent() ? k->parent() : k;
        switch (Art(wurzel)) {
        case kPresetWurzel: fNeuAuswahl = Listen->PresetList.AddNewPreset(); break;
        case kSequenzWurzel: fNeuAuswahl = Listen->SequenceList.AddNewRequest(); break;
        case kGeraeteWurzel: fNeuAuswahl = Listen->ConnectDataList.AddNewConnectData(); break;
        default: break;
        }
    }
    UpdateTreeView();
}

void TModbusRequestListDlg::CopyClick()
{
    if (!Listen)
        return;
    auto name = [](const QString& n) {
        // "Pump" becomes "Pump (Copy)"; a copy of that keeps the name, so the suffix does not pile
        // up.
        return n.contains(QLatin1String("Copy")) ? n : n + QStringLiteral(" (Copy)");
    };
    const auto a = auswahl();
    // Runs from the last selected to the first, so the copy selected afterwards is that of the
    // first. Requests and presets are appended in that order: with A and B selected, B's copy
    // comes before A's.
    for (int i = int(a.size()) - 1; i >= 0; --i) {
        QTreeWidgetItem* k = a[i];
        void* e = Element(k);
        if (!e)
            continue;
        if (Art(k) == kGeraet) {
            auto* c = Listen->ConnectDataList.AddNewConnectData();
            c->assign(*static_cast<TModbusConnectData*>(e));
            c->Name = name(c->Name);
            fNeuAuswahl = c;
        } else {
            auto kopie = static_cast<TModbusRequest*>(e)->Kopie();
            kopie->Name = name(kopie->Name);
            // Taken before the move in the next statement, after which kopie is empty.
            fNeuAuswahl = kopie.get();
            (Art(k) == kPreset ? Listen->PresetList : Listen->SequenceList).push_back(std::move(kopie));
        }
    }
    UpdateTreeView();
}

void TModbusRequestListDlg::DeleteClick()
{
    if (!Listen)
        return;
    const auto a = auswahl();
    // Each entry is confirmed on its own; a No skips only that one. The nodes of deleted entries
    // keep a dead address until the rebuild, so nothing in this loop may call ShowEntry.
    for (int i = int(a.size()) - 1; i >= 0; --i) {
        QTreeWidgetItem* k = a[i];
        void* e = Element(k);
        if (!e)
            continue;
        const QString n = k->text(0);
        const bool ja = SprachIndex == 0
                            ? Bestaetigen(QStringLiteral("\"") + n + QStringLiteral("\" löschen?"),
                                          QStringLiteral("Löschen besatätigen"))
                            : Bestaetigen(QStringLiteral("DELETE \"") + n + QStringLiteral("\"?"),
                                          QStringLiteral("Confirm DELETE"));
        if (!ja)
            continue;
        if (Art(k) == kGeraet) {
            // The element came from a node of this very list, so mbuIndex finds it. The erase also
            // frees it, and e must not be dereferenced from here on. If it was the selected one,
            // the rebuild finds no node for it and falls back to the sequence root.
            auto& l = Listen->ConnectDataList;
            l.erase(l.begin() + mbuIndex(l, static_cast<TModbusConnectData*>(e)));
        } else {
            auto& l = Art(k) == kPreset ? Listen->PresetList : Listen->SequenceList;
            l.erase(l.begin() + mbuIndex(l, static_cast<TModbusRequest*>(e)));
        }
    }
    UpdateTreeView();
}

namespace {
// Moves an element by one place, -1 up and 1 down: from index 2 with -1 it swaps with index 1. At
// either end, or when the element is not in the list, mbuTauschen finds an index out of range and
// nothing moves.
template <class L, class E> void mbuVerschieben(L& l, E* e, int richtung)
{
    const int i = mbuIndex(l, e);
    mbuTauschen(l, i, i + richtung);
}
} // namespace

void TModbusRequestListDlg::UpClick()
{
    const auto a = auswahl();
    if (!Listen || a.size() != 1 || !Element(a.front()))
        return;
    void* e = Element(a.front());
    if (Art(a.front()) == kGeraet)
        mbuVerschieben(Listen->ConnectDataList, static_cast<TModbusConnectData*>(e), -1);
    else
        mbuVerschieben(Art(a.front()) == kPreset ? Listen->PresetList : Listen->SequenceList,
                       static_cast<TModbusRequest*>(e), -1);
    // The element keeps its address when moved, so the rebuild selects it at its new place and the
    // button can be pressed again for the next step.
    fNeuAuswahl = e;
    UpdateTreeView();
}

void TModbusRequestListDlg::DownClick()
{
    const auto a = auswahl();
    if (!Listen || a.size() != 1 || !Element(a.front()))
        return;
    void* e = Element(a.front());
    if (Art(a.front()) == kGeraet)
        mbuVerschieben(Listen->ConnectDataList, static_cast<TModbusConnectData*>(e), 1);
    else
        mbuVerschieben(Art(a.front()) == kPreset ? Listen->PresetList : Listen->SequenceList,
                       static_cast<TModbusRequest*>(e), 1);
    fNeuAuswahl = e;
    UpdateTreeView();
}

void TModbusRequestListDlg::SaveClick()
{
    if (!Listen)
        return;
    const QString pfad = DateiWaehlen(true);
    if (pfad.isEmpty())
        return;
    QString fehler;
    if (!ModbusDateiSpeichern(pfad, *Listen, fehler))
        Meldung(fehler);
}

void TModbusRequestListDlg::LoadClick()
{
    if (!Listen)
        return;
    const QString pfad = DateiWaehlen(false);
    if (pfad.isEmpty())
        return;
    QString fehler;
    // Empties the selection before the lists are read, so the panels no longer show an element
    // that reading may replace, and the rebuild remembers no old address but ends at the sequence
    // root.
    Tree->clearSelection();
    if (!ModbusDateiLesen(pfad, *Listen, false, fehler))
        Meldung(fehler);
    // Also after a failure, so that the tree shows whatever the lists hold now.
    UpdateTreeView();
}

void TModbusRequestListDlg::ImportClick()
{
    if (!Listen)
        return;
    const QString pfad = DateiWaehlen(false);
    if (pfad.isEmpty())
        return;
    QString fehler;
    // The same reader as in LoadClick with its flag set. The selection is left alone here: the
    // rebuild selects the same element again if it is still in its list.
    if (!ModbusDateiLesen(pfad, *Listen, true, fehler))
        Meldung(fehler);
    UpdateTreeView();
}

// Runs the requests one after another in the calling thread and logs each result as a line like 1.
// Name: "result". The number of requests is taken once at the start, so the list must not change
// during the run; Zeile holds back user input while it updates the window.
void TModbusRequestListDlg::RunTestSequence(TDlgModbusTest& dlg)
{
    dlg.Memo->clear();
    dlg.Zeile(QString());
    const int n = Listen ? int(Listen->SequenceList.size()) : 0;
    dlg.Zeile(QString::number(n) + mbuText(" request(s) in sequence...", " Abfrage(n) in Ablaufsequenz..."));
    dlg.Zeile(QString());
    for (int i = 0; i < n; ++i) {
        TModbusRequest& q = *Listen->SequenceList[size_t(i)];
        // The default write value is what a test sends.
        q.WriteValues.clear();
        // Execute works on the request of the list itself, not on a copy, so the write values
        // cleared above stay cleared after the test.
        const QString ergebnis = q.Execute();
        dlg.Zeile(QString::number(i + 1) + QStringLiteral(". ") + q.Name + QStringLiteral(":") + QStringLiteral(" \"") +
                  ergebnis + QStringLiteral("\""));
        // Each request is disconnected before the next has its turn, whatever its result was.
        q.ConnectData->DataDisconnect();
    }
    dlg.Zeile(QString());
    dlg.Zeile(mbuText("Done.", "Fertig."));
}

void TModbusRequestListDlg::TestClick()
{
    TDlgModbusTest dlg(this);
    // Connected before exec, since the dialog's timer clicks this button for the first run. The
    // dialog is also the context of the connection, which therefore ends with it, before the
    // captured reference could go stale.
    connect(dlg.AgainBtn, &QPushButton::clicked, &dlg, [this, &dlg] { RunTestSequence(dlg); });
    dlg.exec();
}

void TModbusRequestListDlg::HelpClick()
{
    // The manual is looked for beside the executable, not in the working directory, which may be
    // any folder.
    const QString pdf = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ModbusClient.pdf"));
    if (QFileInfo::exists(pdf))
        QDesktopServices::openUrl(QUrl::fromLocalFile(pdf));
    else
        Meldung(mbuText("Help file not found: ", "Hilfedatei nicht gefunden: ") + pdf);
}

// Decides by the kinds of the two nodes what a drop means: copy settings, add an entry, insert one
// or swap two. A pair without a branch, such as a device on a preset, gives false and changes
// nothing. On true the tree has been rebuilt, so both nodes passed in are gone.
bool TModbusRequestListDlg::Ablegen(QTreeWidgetItem* gezogen, QTreeWidgetItem* ziel)
{
    if (!Listen || !gezogen || !ziel || gezogen == ziel)
        return false;
    const TKnoten von = Art(gezogen), nach = Art(ziel);
    void* e = Element(gezogen);
    // Null when the target is a root; z is therefore used only in the branches whose target is an
    // entry.
    void* z = Element(ziel);
    auto& seq = Listen->SequenceList;
    auto& presets = Listen->PresetList;
    auto& geraete = Listen->ConnectDataList;
    const void* neu = nullptr;
    if (von == kGeraet && nach == kSequenzWurzel) {
        // A device dropped on the sequence root is copied into all requests of the sequence,
        // replacing the connection settings of each.
        for (auto& q : seq)
            q->ConnectData->assign(*static_cast<TModbusConnectData*>(e));
        neu = e;
    } else if (von == kPreset && nach == kSequenzWurzel) {
        TModbusRequest* q = seq.AddNewRequest();
        q->assign(*static_cast<TModbusRequest*>(e));
        neu = q;
    } else if ((von == kAnfrage || von == kPreset) && nach == kPresetWurzel) {
        TModbusRequest* p = presets.AddNewPreset();
        p->assign(*static_cast<TModbusRequest*>(e));
        neu = p;
    } else if (von == kPreset && nach == kPreset) {
        mbuTauschen(presets, mbuIndex(presets, static_cast<TModbusRequest*>(e)),
                    mbuIndex(presets, static_cast<TModbusRequest*>(z)));
        neu = e;
    } else if (von == kPreset && nach == kAnfrage) {
        auto q = std::make_unique<TModbusRequest>();
        q->assign(*static_cast<TModbusRequest*>(e));
        // The new request takes the connection of the one it was dropped on, so it talks to the
        // same device as its neighbour.
        q->ConnectData->assign(*static_cast<TModbusRequest*>(z)->ConnectData);
        // The address is taken before the move, which leaves q empty. The insertion is in front of
        // the target: dropped on index 2, the new request becomes index 2 and the target 3.
        neu = q.get();
        seq.insert(seq.begin() + mbuIndex(seq, static_cast<TModbusRequest*>(z)), std::move(q));
    } else if (von == kAnfrage && nach == kPreset) {
        // Made as a TPreset, the kind this list is given, and filled from the request. It too goes
        // in front of the target.
        auto p = std::make_unique<TPreset>();
        p->assign(*static_cast<TModbusRequest*>(e));
        neu = p.get();
        presets.insert(presets.begin() + mbuIndex(presets, static_cast<TModbusRequest*>(z)), std::move(p));
    } else if (von == kAnfrage && nach == kAnfrage) {
        // An exchange, not an insertion: dropping the request at index 1 on the one at index 4
        // swaps these two, and those between keep their places.
        mbuTauschen(seq, mbuIndex(seq, static_cast<TModbusRequest*>(e)), mbuIndex(seq, static_cast<TModbusRequest*>(z)));
        neu = e;
    } else if (von == kGeraet && nach == kGeraet) {
        mbuTauschen(geraete, mbuIndex(geraete, static_cast<TModbusConnectData*>(e)),
                    mbuIndex(geraete, static_cast<TModbusConnectData*>(z)));
        neu = e;
    } else if (von == kGeraet && nach == kAnfrage) {
        static_cast<TModbusRequest*>(z)->ConnectData->assign(*static_cast<TModbusConnectData*>(e));
        // The target is selected, not the dragged device, so the panel shows the connection it has
        // just received.
        neu = z;
    } else {
        return false;
    }
    fNeuAuswahl = neu;
    UpdateTreeView();
    return true;
}

// Makes the dialog and registers it as the one ModbusRequestListDlg() returns, in place of any
// registered before. The destructor takes the registration back. With a parent the dialog is
// deleted along with it; without one that is left to the caller.
TModbusRequestListDlg* ErzeugeModbusRequestListDlg(QWidget* parent)
{
    auto* dlg = new TModbusRequestListDlg(parent);
    SetModbusRequestListDlg(dlg);
    return dlg;
}
