/*
 * Runs a request sequence step by step, driven by repeated calls of MachEsJetzt. A trigger raises
 * Busy and resets the counters; each later call that finds no worker starts the next request, and
 * Busy falls when none is left. The worker posts its result to the receiver's thread, where
 * OnRequestCallback ends the worker and sets the pins. Requests and pins are matched by order
 * alone, so BuildPins has to follow a change of the sequence. The run number fLauf decides whether
 * a result still counts.
 */
#include "drivers/net/modbusliste.h"

#include "base/format.h"
#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <QObject>

namespace {
TModbusListEditor* mblEditor = nullptr;
// Pins per kind a stored record may bring: far more than any sequence holds.
constexpr int mblMaxPins = 4096;
} // namespace

TModbusListEditor* ModbusRequestListDlg() { return mblEditor; }
void SetModbusRequestListDlg(TModbusListEditor* editor) { mblEditor = editor; }

TMB_ControlPort::TMB_ControlPort()
{
    Name = QStringLiteral("CONTROL");
    KanalArt = TKanalArt::Kein;
    PinsErzeugen();
}

void TMB_ControlPort::PinsErzeugen()
{
    loeschePinListe();
    setIstEingang(false);
    // The order is fixed: ClockPin, BusyPin, ErrorPin and LastErrorPin reach these pins by the
    // indexes 0 to 3.
    neuerPin(QStringLiteral("Clock"), QStringLiteral("|CLK"), 0, 5.0L, false)->Direction = pdOutput;
    neuerPin(QStringLiteral("Busy"), QStringLiteral("BSY"), 0, 5.0L, false)->Direction = pdInput;
    neuerPin(QStringLiteral("Error"), QStringLiteral("ERR"), 0, 5.0L, false)->Direction = pdInput;
    neuerPin(QStringLiteral("Last Error"), QStringLiteral("$ERR"), 0, 5.0L, false)->Direction = pdInput;
}

TMB_ReadPort::TMB_ReadPort()
{
    Name = QStringLiteral("READ request results");
    KanalArt = TKanalArt::Kein; // a remote device's coils and registers, no channels of its own
    setIstEingang(true);
}

void TMB_ReadPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    // Zero is allowed because a sequence may hold no read request at all.
    minAnzahl = 0;
    maxAnzahl = mblMaxPins;
}

TMB_WritePort::TMB_WritePort()
{
    Name = QStringLiteral("WRITE request values");
    KanalArt = TKanalArt::Kein; // a remote device's coils and registers, no channels of its own
    setIstEingang(false);
}

void TMB_WritePort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = 0;
    maxAnzahl = mblMaxPins;
}

// Lives on the user-interface thread; a result posted to it after it is gone is dropped by Qt.
class TModbusListEmpfaenger : public QObject {
public:
    explicit TModbusListEmpfaenger(TModbusList* d) : treiber(d) {}
    TModbusList* treiber;
};

TModbusList::TModbusList() : fEmpfaenger(std::make_unique<TModbusListEmpfaenger>(this))
{
    Name = QStringLiteral("Modbus Client");
    SetHelpContext(36012);
    ReadPort = neuerPort(std::make_unique<TMB_ReadPort>());
    WritePort = neuerPort(std::make_unique<TMB_WritePort>());
    ControlPort = neuerPort(std::make_unique<TMB_ControlPort>());
    // Needs all three ports, so it comes last. With the lists still empty it leaves just the
    // control pins.
    BuildPins();
}

TModbusList::~TModbusList()
{
    // The worker is joined before anything it could reach is freed.
    ++fLauf;
    currentThread.reset();
    // Goes after the join because the worker's callback holds its raw pointer. Calls still queued
    // for it are discarded with it.
    fEmpfaenger.reset();
}

QString TModbusList::BiboName()
{
    return Listen.ConnectDataList.size() == 1 ? Listen.ConnectDataList.front()->Name
                                              : QStringLiteral("Modbus Request List");
}

QString TModbusList::Beschriftung()
{
    return Listen.ConnectDataList.size() == 1 ? Listen.ConnectDataList.front()->Name : QStringLiteral("Modbus");
}

bool TModbusList::Busy() const { return ControlPort->PinListe[1]->getBoolStatus(); }

// Reads and writes are numbered separately in sequence order: read, write, read gives $R1, $W1,
// $R2. MachEsJetzt counts the pins off in the same way.
void TModbusList::BuildPins()
{
    ReadPort->loeschePinListe();
    WritePort->loeschePinListe();
    int r = 0, w = 0;
    for (auto& q : Listen.SequenceList) {
        if (q->isReadRequest()) {
            q->IDString = QStringLiteral("$R") + QString::number(++r);
            ReadPort->neuerPin(q->Name, q->IDString, 0, 5.0L, false)->Direction = pdInput;
        } else {
            q->IDString = QStringLiteral("$W") + QString::number(++w);
            WritePort->neuerPin(q->Name, q->IDString, 0, 5.0L, false)->Direction = pdOutput;
        }
    }
    ControlPort->PinsErzeugen();
    getPinListe();
}

int TModbusList::EditModbusList()
{
    TModbusListEditor* e = ModbusRequestListDlg();
    // Without an installed editor the answer is 2, the same as cancel.
    if (!e)
        return 2;
    e->SetListen(&Listen, Name);
    const int ergebnis = e->Bearbeiten();
    if (ergebnis == 1)
        BuildPins();
    return ergebnis;
}

bool TModbusList::IsTriggered()
{
    const bool clk = ClockPin().getBoolStatus();
    // High at the last look and low now. MachEsJetzt asks only while Busy is off, so a pulse that
    // rises and falls within a run goes unnoticed.
    const bool flanke = fClockAlt && !clk;
    fClockAlt = clk;
    if (flanke)
        return true;
    if (!AutoWrite)
        return false;
    bool geaendert = false;
    // No early exit: each changed pin is marked as seen in one pass, so three changed texts start
    // one run instead of three.
    for (auto& p : WritePort->PinListe)
        if (p->StringStatus != p->AltStringStatus) {
            p->AltStringStatus = p->StringStatus;
            geaendert = true;
        }
    return geaendert;
}

void TModbusList::MachEsJetzt()
{
    if (!SimGestartet)
        return;
    if (BusyPin().getBoolStatus()) {
        if (RequestNo < int(Listen.SequenceList.size())) {
            // One request at a time: until OnRequestCallback has removed the worker, further calls
            // do nothing.
            if (currentThread)
                return;
            // The number moves on at the start, so a failed request is not repeated and the
            // sequence continues with the next one.
            TModbusRequest& q = *Listen.SequenceList[size_t(RequestNo++)];
            currentName = q.Name;
            currentPin = -1;
            if (q.isReadRequest()) {
                // For read, write, read, currentPin becomes 0, -1 and 1; the -1 tells the callback
                // that there is no result pin.
                currentPin = ReadPinNo++;
            } else {
                if (WritePinNo < int(WritePort->PinListe.size())) {
                    TPin& p = *WritePort->PinListe[size_t(WritePinNo)];
                    q.WriteValues = p.StringStatus;
                    // The text being sent counts as seen; otherwise AutoWrite would take it for a
                    // change and start another run.
                    p.AltStringStatus = p.StringStatus;
                }
                ++WritePinNo;
            }
            // The callback runs on the worker thread, so it gets the run number by value and does
            // nothing but post. Pins and counters are touched only when the queued call is
            // delivered.
            const uint64_t lauf = fLauf;
            QObject* empfaenger = fEmpfaenger.get();
            TModbusList* self = this;
            currentThread = std::make_unique<TModbusThread>(q, [=](const QString& ergebnis) {
                QMetaObject::invokeMethod(
                    empfaenger, [self, lauf, ergebnis] { self->OnRequestCallback(lauf, ergebnis); },
                    Qt::QueuedConnection);
            });
            // The thread took its own copy: the next execution starts from the default again.
            q.WriteValues.clear();
        } else if (!currentThread) {
            // Reached only when the last worker is gone, so Busy also covers the wait for the
            // final result.
            BusyPin().setBoolStatus(false);
        }
        return;
    }
    if (IsTriggered()) {
        BusyPin().setBoolStatus(true);
        // Only prepares the run; the first request starts with the next call.
        RequestNo = ReadPinNo = WritePinNo = 0;
        ErrorPin().setBoolStatus(false);
    }
}

// Does nothing without a worker, so SimStart and SimStop can call it in any state.
void TModbusList::anfrageBeenden()
{
    if (currentThread) {
        // A worker still waiting is cut short; one that has delivered ends at once.
        currentThread->Abbrechen();
        currentThread->Warten();
        currentThread.reset();
    }
}

void TModbusList::OnRequestCallback(uint64_t lauf, const QString& ergebnis)
{
    // fLauf changes when the simulation starts or stops, not with each trigger. A request begun
    // under 1 and delivered after SimStop has made it 2 is dropped here.
    if (lauf != fLauf || !currentThread)
        return;
    const QString name = currentName;
    const bool lesen = currentPin >= 0;
    const int pin = currentPin;
    anfrageBeenden();
    // Failure is recognised by the word "error" in the text, in any case. The read pin then keeps
    // its former value, and Error stays set until the next trigger or simulation start.
    if (ergebnis.contains(QLatin1String("error"), Qt::CaseInsensitive)) {
        ErrorPin().setBoolStatus(true);
        LastErrorPin().StringStatus = name + QStringLiteral(": ") + ergebnis;
        return;
    }
    // The pins may have been rebuilt while the request ran, so the index is checked again.
    if (lesen && pin < int(ReadPort->PinListe.size())) {
        TPin& p = *ReadPort->PinListe[size_t(pin)];
        p.StringStatus = ergebnis;
        p.SetStatus(ParseNumberText(ergebnis));
    }
    LastErrorPin().StringStatus = QStringLiteral("OK");
}

void TModbusList::SimStart()
{
    // Raised before the worker is ended, so that a result it has already queued is void.
    ++fLauf;
    anfrageBeenden();
    BusyPin().setBoolStatus(false);
    ErrorPin().setBoolStatus(false);
    LastErrorPin().StringStatus.clear();
    RequestNo = int32_t(Listen.SequenceList.size());
    // Takes the present level as the starting point. A leftover high from the last run with a low
    // clock now would otherwise pass for a falling edge.
    fClockAlt = ClockPin().getBoolStatus();
    TIOInterface::SimStart();
    // Until its first result arrives, a read pin shows its own name.
    for (auto& p : ReadPort->PinListe)
        p->StringStatus = p->Name;
}

void TModbusList::SimStop()
{
    // Results still on their way belong to the run that ends here.
    ++fLauf;
    anfrageBeenden();
    TIOInterface::SimStop();
}

void TModbusList::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddCaptionProp(QStringLiteral("MODBUS"));
    TModbusListEditor* e = ModbusRequestListDlg();
    // Starts as cancel, so the pins are rebuilt only after the dialog has stored 1.
    fEditorErgebnis = 2;
    TDialogProp* row = s.AddDialogProp(Translate(QStringLiteral("Konfiguration")), &fEditorErgebnis,
                                       e ? e->Dialog() : nullptr);
    const QString caption = dlg->Caption;
    row->OnDialogShow = [this, e, caption](TDialogProp&) {
        // The one installed editor is pointed at this driver's lists at the moment it opens.
        if (e)
            e->SetListen(&Listen, caption);
    };
    row->OnDialogClose = [this](TDialogProp& d) {
        if (*d.PVar == 1)
            BuildPins();
    };
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddCheckProp(QStringLiteral("AutoWrite"), &AutoWrite);
}

void TModbusList::setKonfigData()
{
    BuildPins();
    TIOInterface::setKonfigData();
}

// The order is the base record, the lists, then AutoWrite; readFromStream relies on it.
void TModbusList::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    ModbusListenSchreiben(w, Listen);
    w.WriteBoolean(AutoWrite);
}

void TModbusList::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    TModbusListen neu;
    ModbusListenLesen(r, neu);
    // Read before anything is replaced: a raise up to here leaves Listen and AutoWrite as they
    // were.
    const bool autoWrite = r.ReadBoolean();
    // A run's request works on its own copy; the lists may be replaced under it.
    Listen.Leeren();
    Listen.Anhaengen(std::move(neu));
    AutoWrite = autoWrite;
    BuildPins();
    // Has to follow the new lists, because BiboName takes the name from a single connection.
    Name = BiboName();
}
