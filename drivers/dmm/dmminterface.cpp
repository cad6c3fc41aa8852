/*
 * Feeds the readings of a multimeter on a COM port into a circuit as input pins. The
 * measured-value port owns the protocol object and answers pin queries from it; the driver creates
 * and replaces that object and rebuilds the pins to match. A model name leads through FindeModell
 * to a protocol number and from there to a fresh object in multimeterErsetzen. That object's port
 * object, Comm, is also held by the COM table, fCate and the port's Cate, so portEintragen has to
 * run after a change of meter or COM number to keep them in step.
 */
#include "drivers/dmm/dmminterface.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/dmm/hiddmm.h"
#include "drivers/dmm/instrumenttreiber.h"
#include "drivers/dmm/meterpins.h"
#include "drivers/dmm/modelle.h"
#include "drivers/dmm/serialmultimeter.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"

#include <algorithm>

namespace {

const QString kStartName = QStringLiteral("M 3610 D");
constexpr int kHilfe = 36000;

QString dmmPortName() { return SprachText("DMM-Kanäle", "DMM channels", "Canaux DMM"); }

} // namespace

TDMMInPort::TDMMInPort()
{
    Name = dmmPortName();
    loeschePinListe();
    // No meter exists yet, so a single placeholder pin stands in until the driver calls
    // setKanalPins with a meter in place.
    neuerPin(SprachText("DMM-Kanal", "DMM channel", "Canal DMM"), QStringLiteral("Kx"), 0, 5.0L, true);
    setIstEingang(true);
}

TDMMInPort::~TDMMInPort()
{
    // Null when the driver has already freed the meter in its own destructor; otherwise the timers
    // stop before the unique_ptr destroys it.
    if (Multimeter) {
        Multimeter->TimerStoppen();
        Multimeter->setAnschluss(0);
    }
}

long double TDMMInPort::Fehlerwert() const
{
    // An absent meter, one that is not ready and one in overload give the same 5.0, so the error
    // pin alone does not tell them apart.
    if (!Multimeter || !Multimeter->Ready.load() || Multimeter->Ueberlauf())
        return 5.0L;
    return 0.0L;
}

void TDMMInPort::MachEsJetzt()
{
    // The relaxed load is the cheap test for a pass without a failure. The exchange then reads and
    // clears the flag in one step, so one noted failure raises one exception instead of one per
    // pass.
    if (Multimeter && Multimeter->PortFehler.load(std::memory_order_relaxed) && Multimeter->PortFehler.exchange(false))
        throw ECommError(QStringLiteral("Read error"), 0);
}

long double TDMMInPort::getInput(int index)
{
    return MeterEingang(Multimeter.get(), index, [this] { return Fehlerwert(); });
}

int64_t TDMMInPort::getTimeCount(int) { return platform::perfCounter(); }

void TDMMInPort::setKanalPins() { MeterPinsAnlegen(*this, Multimeter.get()); }

void TDMMStringPort::setKanalPins()
{
    TDMMInPort::setKanalPins();
    neuerPin(QStringLiteral("$Data"), QStringLiteral("$D"), 0, 5.0L, false);
    setIstEingang(true);
}

QString TDMMStringPort::getStringInput(int index)
{
    // The channels are inputs 0 to KanalAnz() - 1 and the error pin is KanalAnz(), so the text pin
    // follows at KanalAnz() + 1: with 3 channels the text is input 4.
    if (!Multimeter || index != Multimeter->KanalAnz() + 1)
        return TDMMInPort::getStringInput(index);
    if (Fehlerwert() >= 5.0L)
        return QStringLiteral("Error");
    return platform::fromAnsi(Multimeter->MesswertString());
}

// ---------------------------------------------------------------------------------------------

TDMMInterface::TDMMInterface() : TDMMInterface(std::make_unique<TDMMInPort>()) {}

TDMMInterface::TDMMInterface(std::unique_ptr<TDMMInPort> port)
{
    EnableExceptionHandler = true;
    // Virtual calls in a constructor reach this class's versions, not those of a derived class;
    // TTrumeter therefore sets its list and its meter again in its own constructor.
    setDMMListe(DMMListe);
    // The raw pointer is taken before neuerPort gets the ownership, which leaves port empty.
    DMMPort = port.get();
    DMMPort->Name = dmmPortName();
    DMMPort->Multimeter.reset(CreateMultimeter(MetexStandard));
    Name = kStartName;
    DMMPort->setKanalPins();
    neuerPort(std::move(port));
    portEintragen();
    getPinListe();
    OutputAnz = 0;
    SetBasisAdresse();
    SetHelpContext(kHilfe);
}

TDMMInterface::~TDMMInterface()
{
    if (TSerialMultimeter* m = Multimeter()) {
        m->TimerStoppen();
        m->setAnschluss(0);
        // Slots are compared by object, not by COM number, so a slot that meanwhile holds another
        // driver's port object keeps it.
        for (int com = 0; com < TCateTabelle::Anzahl; ++com)
            if (CateTabelle[com] == m->Comm)
                CateTabelle[com].reset();
    }
    fCate.reset();
    DMMPort->Cate.reset();
    DMMPort->Multimeter.reset();
}

TSerialMultimeter* TDMMInterface::Multimeter() const { return DMMPort->Multimeter.get(); }

void TDMMInterface::setDMMListe(QStringList& Liste) { Liste = ModellNamenListe(); }

TModell TDMMInterface::FindeModell(const QString& Name)
{
    TModell m = MetexStandard;
    const auto namen = ModellNamen();
    // i indexes both lists, so DMMListe has to keep the order of ModellNamen(). There is no break:
    // the last equal name wins.
    for (int i = 0; i < DMMListe.size(); ++i)
        if (DMMListe[i] == Name && i < int(namen.size()))
            m = namen[size_t(i)].Modell;
    return m;
}

TSerialMultimeter* TDMMInterface::CreateMultimeter(int Modell) { return NeuesMultimeter(Modell); }

void TDMMInterface::SetModell(TModell m)
{
    fModell = m;
    multimeterErsetzen();
}

void TDMMInterface::multimeterErsetzen()
{
    // The old meter is moved into a local and lives until the function returns, so its Comm stays
    // valid while table, fCate and Cate still refer to it; portEintragen then replaces those
    // references.
    std::unique_ptr<TSerialMultimeter> alt = std::move(DMMPort->Multimeter);
    if (alt) {
        alt->TimerStoppen();
        alt->setAnschluss(0);
        for (int com = 0; com < TCateTabelle::Anzahl; ++com)
            if (CateTabelle[com] == alt->Comm)
                CateTabelle[com].reset();
    }
    // The new meter must be in place before portEintragen, which dereferences it, and before
    // setKanalPins, since another model may have another number of channels.
    DMMPort->Multimeter.reset(CreateMultimeter(fModell));
    portEintragen();
    DMMPort->setKanalPins();
    getPinListe();
}

void TDMMInterface::portEintragen()
{
    // Slot 0 is shared by every driver without a port, whose line settings would reach the
    // meter's: without a number the meter keeps its port object to itself.
    const std::shared_ptr<TCate>& comm = DMMPort->Multimeter->Comm;
    // Releases a slot left over from an earlier COM number: after a change from 3 to 5, slot 3 is
    // emptied and slot 5 takes the object, replacing whatever it held.
    for (int com = 0; com < TCateTabelle::Anzahl; ++com)
        if (com != fComIndex && CateTabelle[com] == comm)
            CateTabelle[com].reset();
    if (fComIndex != 0)
        CateTabelle[fComIndex] = comm;
    else if (CateTabelle[0] == comm)
        CateTabelle[0].reset();
    fCate = comm;
    DMMPort->Cate = comm;
    RecoverCate.reset();
}

TCate* TDMMInterface::getCate()
{
    // Called every pass: the table is searched only when the slot holds another object (a new
    // COM number, a recovery).
    const std::shared_ptr<TCate>& comm = DMMPort->Multimeter->Comm;
    // The slot comparison is skipped for COM number 0, which has no slot of its own; fCate still
    // reveals a replaced meter there.
    if ((fComIndex != 0 && CateTabelle[fComIndex] != comm) || fCate != comm)
        portEintragen();
    return comm.get();
}

void TDMMInterface::SetBasisAdresse()
{
    TSerialInterface::SetBasisAdresse();
    // During SimStart the meter is left alone here, because SimStart connects it itself once the
    // base class has started.
    if (!imStart_)
        Multimeter()->setAnschluss(uint8_t(fComIndex));
}

void TDMMInterface::SimStart()
{
    // A dialog or a recovery may have put another object into the slot.
    portEintragen();
    Multimeter()->ReceiveTimerStarten();
    imStart_ = true;
    TSerialInterface::SimStart(); // opens the port once
    imStart_ = false;
    Multimeter()->setAnschluss(uint8_t(fComIndex));
}

void TDMMInterface::Wiederverbunden()
{
    TSerialInterface::Wiederverbunden();
    // From here Fehlerwert gives 5.0 until the meter sets Ready again, so a value from before the
    // interruption does not pass as current.
    Multimeter()->Ready.store(false);
    Multimeter()->setAnschluss(uint8_t(fComIndex));
}

void TDMMInterface::SimStop()
{
    TSerialInterface::SimStop();
    // The timers stop before the port closes, the same order as in the destructor and in
    // multimeterErsetzen.
    Multimeter()->TimerStoppen();
    Multimeter()->setAnschluss(0);
}

QString TDMMInterface::BiboName()
{
    return SprachIndex == 2 ? QStringLiteral("Multimètre\r(COM)") : QStringLiteral("Multimeter\r(COM)");
}

void TDMMInterface::getKonfigData()
{
    if (ModellStrings.isEmpty()) {
        ModellStrings = DMMListe;
        // ModellInt counts rows of this sorted copy, not of DMMListe: with a list of B, A the name
        // A is row 0 here but index 1 there. The way back to a model therefore goes through the
        // name.
        ModellStrings.sort();
    }
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (dlg) {
        dlg->PinBtnVisible = false;
        dlg->PinPortListe = &PortListe;
    }
    // Preselects the row of the current name; a name that is not in the list leaves ModellInt as
    // it was.
    for (int i = 0; i < ModellStrings.size(); ++i)
        if (ModellStrings[i] == Name)
            ModellInt = i;
    if (dlg && !Simulieren && !BisteCompiler)
        dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Gerät")), &ModellInt, ModellStrings, 160);
    TSerialInterface::getKonfigData();
}

void TDMMInterface::setKonfigData()
{
    TSerialInterface::setKonfigData();
    // The same sorted list as in getKonfigData, needed when no dialog has filled it before;
    // ModellInt would otherwise point into an empty list.
    if (ModellStrings.isEmpty()) {
        ModellStrings = DMMListe;
        ModellStrings.sort();
    }
    if (!Simulieren && !BisteCompiler && ModellInt >= 0 && ModellInt < ModellStrings.size()) {
        const QString gewaehlt = ModellStrings[ModellInt];
        fModell = FindeModell(gewaehlt);
        Name = gewaehlt;
    }
    // Runs even when the model is unchanged, so confirming the dialog always yields a fresh meter
    // and drops the old one's state.
    multimeterErsetzen();
}

void TDMMInterface::writeToStream(TWriter& w)
{
    TSerialInterface::writeToStream(w);
    // readFromStream takes these two integers in the same order, after the base class's data.
    w.WriteInteger(int32_t(fModell));
    w.WriteInteger(int32_t(fComIndex));
}

void TDMMInterface::readFromStream(TReader& r)
{
    TSerialInterface::readFromStream(r);
    fModell = FindeModell(Name);
    // The value is unused but must be consumed, or the next read would take the model number for
    // the COM number.
    r.ReadInteger(); // the stored number: the name decides
    multimeterErsetzen();
    setComIndex(r.ReadInteger());
    // multimeterErsetzen entered the new port object under the previous COM number; this moves it
    // to the slot of the number just read.
    portEintragen();
}

void TDMMInterface::readFromIni(platform::IniFile& f, const QString& s)
{
    TSerialInterface::readFromIni(f, s);
    // The base class may have read another COM number, so the slot is brought into line
    // afterwards.
    portEintragen();
}

int32_t TDMMInterface::letzterPin(const QString& kurz) const { return LetzterEingangsPin(PinListe, kurz); }

TDMMStringInterface::TDMMStringInterface() : TDMMInterface(std::make_unique<TDMMStringPort>())
{
    // The cast holds because the constructor above passed a TDMMStringPort itself.
    StringPort = static_cast<TDMMStringPort*>(DMMPort);
}

TTrumeter::TTrumeter()
{
    // The base constructor has already filled the list and built a MetexStandard meter; both are
    // replaced here, with fModell set before multimeterErsetzen reads it.
    setDMMListe(DMMListe);
    DMMPort->Name = QStringLiteral("Trumeter");
    fModell = DPM8xx;
    multimeterErsetzen();
    Name = QStringLiteral("DPM822");
    OutputAnz = 0;
    SetBasisAdresse();
}

void TTrumeter::setDMMListe(QStringList& Liste) { Liste = {QStringLiteral("DPM812"), QStringLiteral("DPM822")}; }

// Both list names share one protocol, so the choice in the dialog changes Name but not the kind of
// meter.
TModell TTrumeter::FindeModell(const QString&) { return DPM8xx; }

void TTrumeter::getKonfigData()
{
    TDMMInterface::getKonfigData();
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->Caption = QStringLiteral("Trumeter");
}

namespace {

const TTreiberZeile dmmTreiber[] = {
    {"TDMMInterface", &TKlassenRegister<TIOInterface>::Neu<TDMMInterface>, "dmm.bib"},
    {"THID_DMM", &TKlassenRegister<TIOInterface>::Neu<THID_DMM>, "dmm.bib"},
    {"TTrumeter", &TKlassenRegister<TIOInterface>::Neu<TTrumeter>, "dmm.bib"},
    {"THygrotecInterface", &TKlassenRegister<TIOInterface>::Neu<THygrotecInterface>, "dmm.bib"},
    {"TSartoriusInterface", &TKlassenRegister<TIOInterface>::Neu<TSartoriusInterface>, "dmm.bib"},
    {"TPCEInterface", &TKlassenRegister<TIOInterface>::Neu<TPCEInterface>, "dmm.bib"},
};

} // namespace

// The span refers to a static array and stays valid for the whole run of the program.
std::span<const TTreiberZeile> DMMTreiberZeilen() { return dmmTreiber; }

void RegisterDMMTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(DMMTreiberZeilen()); }
