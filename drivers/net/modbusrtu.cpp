#include "drivers/net/modbusrtu.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>

TModbusRTU* ActiveModbusRTU = nullptr;

TRTUOutPort::TRTUOutPort()
{
    Name = QStringLiteral("Control");
    neuerPin(QStringLiteral("Unit-ID"), QStringLiteral("UID"), 0, 255.0L, false);
    neuerPin(QStringLiteral("Send Clock"), QStringLiteral("|CLK"), 0, 5.0L, false);
    setIstEingang(false);
}

TRTUInPort::TRTUInPort()
{
    Name = QStringLiteral("Status");
    neuerPin(QStringLiteral("Error"), QStringLiteral("ERR"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Connected"), QStringLiteral("CN"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Busy"), QStringLiteral("BSY"), 0, 5.0L, false);
    setIstEingang(true);
}

TModbusRTU::TModbusRTU(int funktion)
{
    EnableExceptionHandler = true;
    Name = QStringLiteral("Modbus/RTU");
    Veraltet = true;
    SetHelpContext(36010);
    OutPort = neuerPort(std::make_unique<TRTUOutPort>());
    InPort = neuerPort(std::make_unique<TRTUInPort>());
    DataPort = neuerPort(std::make_unique<TModbusRTUDataPort>());
    mbFunctionCode = funktion;
    SetKlassenName(QString::fromLatin1(MbRtuKlassenName(funktion)));
    DataPort->SetModbusFunktion(funktion, 1);
    if (modbus::FunktionBekannt(funktion))
        Name += QStringLiteral("-") + Beschriftung();
    getPinListe();
    SetBasisAdresse();
}

TModbusRTU::~TModbusRTU()
{
    if (ActiveModbusRTU == this)
        ActiveModbusRTU = nullptr;
}

QString TModbusRTU::BiboName()
{
    return Translate(QStringLiteral("Funktion")) + QStringLiteral(" ") + mbFunctionName().left(2) + QLatin1Char('\r') +
           Beschriftung();
}

void TModbusRTU::setComParams()
{
    // The line settings are the user's, kept on the port object; only the line flags are ours.
    TCate* c = getCate();
    c->Multimeter = false;
    c->BisteGDM = false;
}

void TModbusRTU::SimStart()
{
    TSerialInterface::SimStart();
    Antworten.FristMs = uint32_t(std::max(TimeOut, 0)); // the device's stale time is the reply's
    // A reply names its unit and function only: after one is given up or refused, a late one
    // could pass for the next request of the same kind. The line stays quiet for the time-out
    // first, and no RTU driver sends meanwhile (this one stays the active one).
    Ruhe.RuheMs = Antworten.FristMs;
    ActiveModbusRTU = nullptr;
    Triggered = false;
    fEmpfangen = 0;
}

void TModbusRTU::SimStop()
{
    if (ActiveModbusRTU == this)
        ActiveModbusRTU = nullptr;
    TSerialInterface::SimStop();
}

void TModbusRTU::keineLeitung()
{
    Ruhe.Neustart();
    anfrageEnde();
    fehlerPin().SetStatus(512);
    InPort->PinListe[1]->setBoolStatus(false);
    InPort->PinListe[2]->setBoolStatus(false);
}

void TModbusRTU::anfrageEnde()
{
    if (ActiveModbusRTU == this && !Ruhe.Aktiv())
        ActiveModbusRTU = nullptr;
    fEmpfangen = 0;
}

void TModbusRTU::MachEsJetzt()
{
    for (auto& p : PortListe)
        if (p->isSleeping)
            return;
    if (TryReconnect())
        return;
    if (!getCate()->isOpen()) {
        // No line: the data pins keep what was read, the error says why, nothing is sent; an
        // edge of the clock is seen and not kept for later.
        keineLeitung();
        FallendeFlanke(*OutPort->PinListe[1], OutPort->SNDCLK_Alt);
        Triggered = false;
        return;
    }
    const long double uid = OutPort->PinListe[0]->GetStatus();
    mbUnitID = uid <= 0 ? 0 : uid >= 255 ? 255 : int32_t(std::nearbyint(double(uid)));
    if (ActiveModbusRTU == this && Ruhe.Aktiv()) {
        if (LeitungRuhig(*getCate(), platform::passTickCount64()))
            anfrageEnde();
    } else if (ActiveModbusRTU == this) {
        ParseModbusResponse();
    } else if (Triggered && !ActiveModbusRTU) {
        SendModbusRequest();
        Triggered = false;
        return;
    }
    InPort->PinListe[2]->setBoolStatus(ActiveModbusRTU == this && !Ruhe.Aktiv());
    if (FallendeFlanke(*OutPort->PinListe[1], OutPort->SNDCLK_Alt))
        Triggered = true;
}

bool TModbusRTU::SendModbusRequest()
{
    std::array<uint16_t, 64> werte{};
    const int n = DataPort->Werte(werte.data());
    const uint16_t start = uint16_t(std::clamp(mbRegisterAdress, 1, 65536) - 1);
    fAnfrageLaenge = modbus::AnfragePdu(uint8_t(mbFunctionCode), start, uint16_t(n), werte.data(), fAnfrage.data());
    if (fAnfrageLaenge == 0)
        return false;
    fEinheit = uint8_t(mbUnitID);
    const int laenge = modbus::RtuRahmen(fEinheit, fAnfrage.data(), fAnfrageLaenge, fRahmen.data());
    // What waits now answers nothing we asked: a late reply must not answer this request.
    UngefragtVerwerfen(*getCate());
    RequestTime = platform::tickCount64();
    if (CateWrite(fRahmen.data(), laenge) != laenge) {
        keineLeitung();
        return false;
    }
    ++GesendeteAnfragen;
    fEmpfangen = 0;
    if (fEinheit != 0) {
        InPort->PinListe[2]->setBoolStatus(true);
        ActiveModbusRTU = this;
    } else {
        fehlerPin().SetStatus(0);
    }
    return true;
}

bool TModbusRTU::ParseModbusResponse()
{
    TCate* c = getCate();
    // The reply's length is known from its first three bytes; nothing past it is read.
    for (;;) {
        int laenge = modbus::RtuAntwortLaenge(uint8_t(mbFunctionCode), fRahmen.data(), fEmpfangen);
        if (laenge < 0 || laenge > modbus::MaxRtuAdu) {
            // Not a reply to this function: dropped with whatever follows it.
            c->FlushInQue();
            AntwortVerworfen();
            fehlerPin().SetStatus(512);
            InPort->PinListe[1]->setBoolStatus(true);
            anfrageEnde();
            return true;
        }
        if (laenge > 0 && fEmpfangen >= laenge) {
            const uint8_t* pdu = fRahmen.data() + 1;
            const bool gut = modbus::RtuCrcGut(fRahmen.data(), laenge) && fRahmen[0] == fEinheit;
            const modbus::TAntwort a =
                gut ? modbus::PduPruefen(fAnfrage.data(), fAnfrageLaenge, pdu, laenge - 3) : modbus::TAntwort::Falsch;
            InPort->PinListe[1]->setBoolStatus(true);
            if (a == modbus::TAntwort::Gut) {
                AntwortErhalten();
                fehlerPin().SetStatus(0);
                DataPort->Anwenden(pdu);
            } else if (a == modbus::TAntwort::Ausnahme) {
                AntwortErhalten(); // the device answered: it refused the request
                fehlerPin().SetStatus(256 + modbus::AusnahmeCode(pdu));
            } else {
                c->FlushInQue(); // the rest of a refused reply goes with it
                AntwortVerworfen();
                fehlerPin().SetStatus(512);
            }
            // Bytes already behind the frame are no part of it: dropped and counted, and the line
            // must be quiet before the next request.
            NachlaufVerwerfen(*c);
            anfrageEnde();
            return true;
        }
        const int q = c->InQueLen();
        if (q <= 0)
            break;
        const int fehlt = (laenge > 0 ? laenge : 3) - fEmpfangen;
        const int n = CateRead(fRahmen.data() + fEmpfangen, std::min(q, fehlt));
        if (n <= 0)
            break;
        fEmpfangen += n;
    }
    if (platform::tickCount64() - RequestTime > uint64_t(std::max(TimeOut, 0))) {
        if (fEmpfangen > 0)
            AntwortVerworfen(); // a frame cut short
        else if (fEinheit != 0)
            AntwortAusgeblieben(); // a broadcast is never answered
        fehlerPin().SetStatus(512);
        InPort->PinListe[1]->setBoolStatus(false);
        anfrageEnde();
        return true;
    }
    return false;
}

void TModbusRTU::getKonfigData()
{
    TSerialInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& p = dlg->PropScrollBox();
    ChannelInt = int32_t(DataPort->PinListe.size());
    p.AddEditProp(Translate(QStringLiteral("Basisadresse")), &BasisStr, 4, 60);
    p.AddCaptionProp(Translate(QStringLiteral("Parameter")));
    p.AddComboProp(QStringLiteral("Baud"), &KonfigBaudRate, BaudRateListe, 90);
    p.AddComboProp(QStringLiteral("Data"), &KonfigDatabits, DatabitsListe, 90);
    p.AddComboProp(QStringLiteral("Parity"), &KonfigParity, ParityListe, 90);
    p.AddComboProp(QStringLiteral("Stop"), &KonfigStopbits, StopbitsListe, 90);
    p.AddCaptionProp(Translate(QStringLiteral("Funktion")) + QStringLiteral(" ") + mbFunctionName());
    p.AddSpinProp(QStringLiteral("Start address"), &mbRegisterAdress, 1, 65536, 60);
    if (mbFunctionCode != 5 && mbFunctionCode != 6)
        p.AddSpinProp(Translate(QStringLiteral("Kanäle")), &ChannelInt, 1, 64, 60);
    p.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    p.AddSpinProp(QStringLiteral("Response timeout [ms]"), &TimeOut, 0, 20000, 60);
}

void TModbusRTU::setKonfigData()
{
    TSerialInterface::setKonfigData();
    mbRegisterAdress = std::clamp(mbRegisterAdress, 1, 65536);
    TimeOut = std::clamp(TimeOut, 0, 20000);
    DataPort->SetModbusFunktion(mbFunctionCode, ChannelInt);
    getPinListe();
}

void TModbusRTU::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    TCate* c = getCate();
    w.WriteInteger(mbUnitID);
    w.WriteInteger(mbRegisterAdress);
    w.WriteInteger(TimeOut);
    w.WriteInteger(int32_t(fComIndex));
    w.WriteInteger(int32_t(c->BaudRate()));
    w.WriteInteger(int32_t(c->Parity()));
    w.WriteInteger(int32_t(c->Databits()));
    w.WriteInteger(int32_t(c->Stopbits()));
}

void TModbusRTU::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    mbUnitID = std::clamp(r.ReadInteger(), 0, 255);
    mbRegisterAdress = std::clamp(r.ReadInteger(), 1, 65536);
    TimeOut = std::clamp(r.ReadInteger(), 0, 600000);
    setComIndex(r.ReadInteger());
    const int32_t baud = r.ReadInteger(), parity = r.ReadInteger(), daten = r.ReadInteger(), stop = r.ReadInteger();
    TCate* c = getCate();
    try {
        c->SetBaudRate(TBaudRate(std::clamp(baud, 0, BaudRateAnzahl - 1)));
        c->SetParity(TParity(std::clamp(parity, 0, 4)));
        c->SetDatabits(TDataBits(std::clamp(daten, 0, 4)));
        c->SetStopbits(TStopBits(std::clamp(stop, 0, 2)));
    } catch (const ECommError&) {
        SerialExceptionHandler();
    }
    SetBasisAdresse();
}
