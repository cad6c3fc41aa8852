/*
 * Runs bus requests for several driver instances over one serial line, spread over the passes of
 * the simulation. SimStart puts a driver into a shared ring and opens the line if it is not open
 * yet; SimStop takes the driver out and closes the line once the ring is empty. In between,
 * MachEsJetzt watches the trigger pin in each pass, but starts a worker and collects its result
 * only while the driver holds the token. Once a finished result has been copied to the input pins
 * or reported as an error, the token moves on.
 */
#include "drivers/usb/easybus.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/serialinterface.h"
#include "hardware/bytelist.h"
#include "platform/inifile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Symbol names in the order of TEasyBusEintrag: the enum value is the slot that easyBusEntry asks
// for, so both lists have to change together.
const char* const easyBusNamen[easyBusEintragAnzahl] = {"EBOpenCom", "EBCloseCom", "EBTransmit", "GetType", "GetUnit"};

// The function codes that have a name; the others show their number alone.
const char* const easyBusFunktionsNamen[] = {
    "0 EB_GetValue",
    "1 EB_SetValue",
    "3 EB_GetStatus",
    "6 EB_GetMinValue",
    "7 EB_GetMaxValue",
    "12 EB_GetSerialNumber",
    "13 EB_SetNewAddress",
    "14 EB_GetAddress",
    "22 EB_GetMinAlarm",
    "23 EB_GetMaxAlarm",
    "24 EB_GetAlarmdelay",
    "25 EB_GetAlarmfunction",
    "32 EB_GetConfigFlag",
    "100 EB_SetStatus",
    "102 EB_SetMinAlarm",
    "103 EB_SetMaxAlarm",
    "104 EB_SetAlarmdelay",
    "105 EB_SetAlarmfunction",
    "160 EB_SetConfigFlag",
    "174 EB_ClearMinValue",
    "175 EB_ClearMaxValue",
    "176 EB_GetMinRange",
    "177 EB_GetMaxRange",
    "178 EB_GetUnitCode",
    "179 EB_GetDecimalPoint",
    "180 EB_GetMeasCode",
    "191 EB_SetDispMeasCode",
    "192 EB_SetDispMinRange",
    "193 EB_SetDispMaxRange",
    "194 EB_SetDispUnitCode",
    "195 EB_SetDispDecPoint",
    "199 EB_GetDispMeasuring",
    "200 EB_GetDispMinRange",
    "201 EB_GetDispMaxRange",
    "202 EB_GetDispUnitCode",
    "203 EB_GetBatteryState",
    "204 EB_GetDispDecPoint",
    "208 EB_GetChannelcount",
    "210 EB_GetElectrodeState",
    "214 EB_GetSlopeCorrection",
    "215 EB_SetSlopeCorrection",
    "216 EB_GetOffsetCorrection",
    "217 EB_SetOffsetCorrection",
    "218 EB_GetCorrFactor",
    "219 EB_SetCorrFactor",
    "220 EB_GetAltitude",
    "221 EB_SetAltitude",
    "222 EB_GetPowerOffTime",
    "223 EB_SetPowerOffTime",
    "224 EB_GetLoggerData",
    "225 EB_GetLoggerCycle",
    "226 EB_SetLoggerCycle",
    "227 EB_StartLogger",
    "228 EB_GetLoggerCount",
    "229 EB_GetLoggerstate",
    "233 EB_GetRealtimeClock",
    "234 EB_SetRealtimeClock",
    "236 EB_GetLoggerSize",
    "240 EB_Reset",
    "248 EB_ModuleSpecific",
    "254 EB_GetSoftwareInfo"};

// The started drivers in start order and the index of the one that may use the bus. Touched on
// the user-interface thread only.
struct EasyBusRing {
    // Not owned. SimStop, which the destructor also calls, takes a driver out before its object is
    // gone.
    std::vector<TEasyBus*> liste;
    // Index into liste: below its size, or 0 while the list is empty.
    size_t token = 0;
    bool offen = false; // EBOpenCom called, EBCloseCom not yet
};

// One ring for all instances, built at the first call, so it does not depend on the order in which
// static objects are initialised.
EasyBusRing& easyBusRing()
{
    static EasyBusRing ring;
    return ring;
}

// Fn has to be the signature that namespace easybus declares for the same slot, since the compiler
// cannot check the pairing.
template <typename Fn>
Fn easyBusEntry(TEasyBusEintrag e)
{
    return EasyBusBibliothek().entry<Fn>(e);
}

TPin* easyBusPin(TIOPort& port, const char* name, const char* kurz, TPinDirection richtung)
{
    TPin* p = port.neuerPin(QString::fromLatin1(name), QString::fromLatin1(kurz), 0, 5.0L, false);
    p->Direction = richtung;
    return p;
}

int32_t easyBusGanz(long double v)
{
    // Rounded, and kept within 32 bits: the pins may carry any value.
    const long double r = std::round(v);
    // 2.5 becomes 3 and -2.5 becomes -3; 3e9 is cut to 2147483647. Without the limits the
    // conversion of such a value to int32_t would be undefined.
    return int32_t(std::clamp<long double>(r, INT32_MIN, INT32_MAX));
}

const QStringList& easyBusKonverter()
{
    static const QStringList items = [] {
        QStringList r;
        // Each row begins with its own index, with or without a model behind it: row 8 reads "8
        // GRS3100, ...", row 2 just "2 ".
        for (int i = 0; i < 20; ++i)
            r << QString::number(i) + u' ';
        r[0] += QStringLiteral("EB2000");
        r[1] += QStringLiteral("EB3000");
        r[6] += QStringLiteral("EBW1,EBW64,EBW240");
        r[7] += QStringLiteral("EBW64E (universal Echo)");
        r[8] += QStringLiteral("GRS3100, GRS3105 (for hand-held devices)");
        return r;
    }();
    return items;
}

const QStringList& easyBusFunktionen()
{
    static const QStringList items = [] {
        QStringList r;
        // Rows 0 to MaxFunktion first get their bare number. Then the number in front of each name
        // picks the row to replace: "12 EB_GetSerialNumber" goes to row 12. A new name therefore
        // needs a leading number from 0 to MaxFunktion, followed by a space.
        for (int i = 0; i <= easybus::MaxFunktion; ++i)
            r << QString::number(i);
        for (const char* text : easyBusFunktionsNamen) {
            const QString t = QString::fromLatin1(text);
            r[t.section(u' ', 0, 0).toInt()] = t;
        }
        return r;
    }();
    return items;
}

} // namespace

platform::VendorLibrary& EasyBusBibliothek()
{
    static platform::VendorLibrary lib(EasyBusLibName, easyBusNamen);
    return lib;
}

bool LoadEasyBusLibrary() { return EasyBusBibliothek().load(); }

// --- worker --------------------------------------------------------------------------------

TTransmitThread::TTransmitThread(int32_t adresse, int32_t funktion, int32_t prio, double wert, int32_t ganz)
    : EsyAdresse(adresse), EsyFunction(funktion), EsyInteger(prio), EsyDouble(wert), EsyLongInt(ganz),
      fArbeiter([this] { Execute(); })
{
}

// Runs on the worker. The library gets pointers to this object's own members and writes its
// answers over the request values, so the driver reads them only after fertig(). An entry that
// cannot be found counts as a failed transaction with the result -1.
void TTransmitThread::Execute()
{
    auto transmit = easyBusEntry<easybus::Transmit>(ebTransmit);
    Ergebnis = transmit ? transmit(EsyAdresse, EsyFunction, &EsyInteger, &EsyDouble, &EsyLongInt) : -1;
}

// --- ports ---------------------------------------------------------------------------------

TEasyBusOutPort::TEasyBusOutPort()
{
    Name = QStringLiteral("Send");
    KanalArt = TKanalArt::Kein; // a transaction's request
    // The order of creation fixes the indexes that MachEsJetzt uses: 0 value, 1 integer, 2
    // priority, 3 trigger.
    easyBusPin(*this, "Floating point value", "VAL", pdOutput);
    easyBusPin(*this, "Integer value", "INT", pdOutput);
    easyBusPin(*this, "Priority value", "PRI", pdOutput);
    easyBusPin(*this, "Trigger transmission", "|TRG", pdOutput);
}

TEasyBusInPort::TEasyBusInPort()
{
    Name = QStringLiteral("Receive");
    KanalFolge = {{1, TKanalArt::Analog}}; // the instrument's value; its integer and priority are none
    KanalArt = TKanalArt::Kein;
    // Same order as on the sending port, so a result returns at the index its request came from;
    // index 3 is the busy signal.
    easyBusPin(*this, "Floating point value", "VAL", pdInput);
    easyBusPin(*this, "Integer value", "INT", pdInput);
    easyBusPin(*this, "Priority value", "PRI", pdInput);
    easyBusPin(*this, "Busy", "BSY", pdInput);
    fIstEingang = true;
}

// --- driver --------------------------------------------------------------------------------

TEasyBus::TEasyBus()
{
    Name = QStringLiteral("EasyBus - EBTransmit");
    OutPort = neuerPort(std::make_unique<TEasyBusOutPort>());
    InPort = neuerPort(std::make_unique<TEasyBusInPort>());
    ConverterType = 8;
    getPinListe();
    OutputAnz = 4;
    BasisAdresse = 0;
    SetBasisAdresse();
}

// Joins a running worker and leaves the ring even if the run was never stopped; otherwise the ring
// would keep a pointer to a destroyed driver.
TEasyBus::~TEasyBus() { TEasyBus::SimStop(); }

void TEasyBus::GetRequiredExtFiles(QStringList& FilesRequired)
{
    BibliothekVerlangen(FilesRequired, EasyBusBibliothek());
}

void TEasyBus::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    TSerialInterface::GetComStrings();
    static QStringList comItems;
    comItems = ComListe.mid(0, 31); // "Kein" and COM 1 .. 30
    TPropSheet& s = dlg->PropScrollBox();
    s.AddComboProp(QStringLiteral("COM"), &ComPortNo, comItems, 140);
    s.AddComboProp(QStringLiteral("Converter"), &ConverterType, easyBusKonverter(), 400);
    s.AddSpinProp(Translate(QStringLiteral("Adresse")) + QStringLiteral(" [0..255]"), &BasisInt, 0, 31, 140);
    s.AddComboProp(QStringLiteral("Function"), &FunctionCode, easyBusFunktionen(), 285);
    BibliothekZeile.Hinzufuegen(s, EasyBusBibliothek());
}

void TEasyBus::setKonfigData()
{
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(EasyBusBibliothek(), Name, Simulieren);
    // The dialog edits BasisInt, so the address in use has to be taken over from it here.
    BasisAdresse = BasisInt;
    SetBasisAdresse();
}

void TEasyBus::SimPrepare()
{
    TIOInterface::SimPrepare();
    LoadEasyBusLibrary();
}

// False for a driver outside the ring, for instance one whose library was not found at the start.
bool TEasyBus::HatToken() const
{
    const EasyBusRing& ring = easyBusRing();
    return fImRing && ring.token < ring.liste.size() && ring.liste[ring.token] == this;
}

int TEasyBus::RingGroesse() { return int(easyBusRing().liste.size()); }

// Wraps at the end: with three drivers the token goes 0, 1, 2, 0. With a single driver it comes
// straight back to that driver.
void TEasyBus::TokenWeiter()
{
    EasyBusRing& ring = easyBusRing();
    if (++ring.token >= ring.liste.size())
        ring.token = 0;
}

void TEasyBus::SimStart()
{
    // A request left from before the start is dropped, and clearing fGemeldet allows one new error
    // warning for this run.
    Triggered = false;
    Fehler = false;
    FehlerCode = 0;
    fGemeldet = false;
    SetBasisAdresse();
    // The library is checked once per run; without it the driver stays out of the ring.
    if (!BibliothekPruefen(EasyBusBibliothek(), Name))
        return;
    EasyBusRing& ring = easyBusRing();
    // A second start without a stop in between must not list the driver twice, because SimStop
    // removes one entry only.
    if (!fImRing) {
        ring.liste.push_back(this);
        fImRing = true;
    }
    ring.token = 0;
    // The driver that finds the line closed opens it with its own port and converter. Those that
    // join later share this connection, so their own two settings have no effect on it.
    if (!ring.offen) {
        easyBusEntry<easybus::OpenCom>(ebOpenCom)(ComPortNo, easybus::Baud, ConverterType);
        ring.offen = true;
    }
    TIOInterface::SimStart();
}

void TEasyBus::SimStop()
{
    TIOInterface::SimStop();
    // A transaction under way ends first: the bus is closed only after its worker.
    TransmitThread.reset();
    Triggered = false;
    // Ends a repeated stop or the stop of a driver that never joined. Past this point the search
    // below is certain to find the driver, which erase needs.
    if (!fImRing)
        return;
    EasyBusRing& ring = easyBusRing();
    const auto it = std::find(ring.liste.begin(), ring.liste.end(), this);
    const size_t platz = size_t(it - ring.liste.begin());
    ring.liste.erase(it);
    fImRing = false;
    // Erasing moves the later entries down by one, so the index follows its driver: in A, B, C
    // with the token on C (2), removing B gives 1, still C. If the holder itself leaves, the index
    // stays and names its successor.
    if (ring.token > platz)
        --ring.token;
    // The holder was the last entry, so the token goes back to the front.
    if (ring.token >= ring.liste.size())
        ring.token = 0;
    if (ring.liste.empty() && ring.offen) {
        ring.offen = false;
        if (auto close = easyBusEntry<easybus::CloseCom>(ebCloseCom))
            close();
    }
}

void TEasyBus::MachEsJetzt()
{
    if (!SimGestartet)
        return;
    TPin& trg = *OutPort->PinListe[3];
    // The edge is taken before the token is looked at, so a request made while another driver has
    // its turn is remembered. Triggered is a flag, not a counter: several edges before the
    // transaction completes make one request.
    const bool hoch = trg.getBoolStatus();
    if (hoch != trg.AltBoolStatus) {
        trg.AltBoolStatus = hoch;
        if (!hoch)
            Triggered = true;
    }
    // Busy covers the wait for the token as well as the transaction itself.
    InPort->PinListe[3]->setBoolStatus(Triggered);
    if (!HatToken())
        return;
    if (!TransmitThread) {
        // A holder without a request gives up its turn at once, so idle drivers do not hold up the
        // others for longer than a pass.
        if (!Triggered) {
            TokenWeiter();
            return;
        }
        // The values are read when the transaction starts, not at the trigger edge: a pin that
        // changes while the driver waits for the token is sent with its new value.
        auto& aus = OutPort->PinListe;
        TransmitThread = std::make_unique<TTransmitThread>(OutPort->BasisAdresse, FunctionCode,
                                                           easyBusGanz(aus[2]->GetStatus()),
                                                           double(aus[0]->GetStatus()),
                                                           easyBusGanz(aus[1]->GetStatus()));
        return;
    }
    // Still on the bus: the pass returns without waiting and the token stays where it is.
    if (!TransmitThread->fertig())
        return;
    // The worker is done, so its values may now be read here without a lock.
    const TTransmitThread& t = *TransmitThread;
    if (t.Ergebnis == 0) {
        InPort->PinListe[0]->SetStatus(t.EsyDouble);
        InPort->PinListe[1]->SetStatus(t.EsyLongInt);
        InPort->PinListe[2]->SetStatus(t.EsyInteger);
    } else {
        // A failed transaction leaves the values as they were; the next comes at the frame's pace.
        TIOInterface::AufrufFehlgeschlagen();
        Fehler = true;
        FehlerCode = t.Ergebnis;
        ++FehlerAnzahl;
        // Later failures of the same run are only counted, so a silent module does not fill the
        // log in pass after pass.
        if (!fGemeldet) {
            fGemeldet = true;
            IOWarnung(Name, SprachText("EBTransmit meldet den Fehler %1 (Adresse %2, Funktion %3). Die Werte bleiben, "
                                       "wie sie waren.",
                                       "EBTransmit reports error %1 (address %2, function %3). The values stay as they "
                                       "were.",
                                       "EBTransmit signale l'erreur %1 (adresse %2, fonction %3). Les valeurs restent "
                                       "inchangées.")
                                .arg(t.Ergebnis)
                                .arg(t.EsyAdresse)
                                .arg(t.EsyFunction));
        }
    }
    // Ends the life of t, so it must come after the last use of its values. The empty pointer lets
    // the next request start.
    TransmitThread.reset();
    TokenWeiter();
    Triggered = false; // BSY falls in the next pass
}

void TEasyBus::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    // readFromStream takes these three in the same order; a change to one has to be made in the
    // other.
    w.WriteInteger(ConverterType);
    w.WriteInteger(ComPortNo);
    w.WriteInteger(FunctionCode);
}

void TEasyBus::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    ConverterType = r.ReadInteger();
    ComPortNo = r.ReadInteger();
    FunctionCode = r.ReadInteger();
    SetBasisAdresse();
}

void TEasyBus::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("Device"), HexWord4(BasisAdresse));
}

void TEasyBus::readFromIni(platform::IniFile& f, const QString& s)
{
    // The address is stored as hexadecimal text; a missing entry gives address 0.
    BasisAdresse = HexTextToWord(f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")));
    SetBasisAdresse();
}
