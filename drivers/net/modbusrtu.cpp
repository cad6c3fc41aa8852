#include "drivers/net/modbusrtu.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"

#include <algorithm>
#include <utility>
#include <vector>
#include <cmath>

TModbusRTU* ActiveModbusRTU = nullptr;

namespace {
// The RTU driver that waited for another's request and goes next: without it, the driver passed
// first in every pass would take the line again and again once it is free.
TModbusRTU* WartendModbusRTU = nullptr;
// Every RTU driver, for who shares a line (and a reply's look) with whom.
std::vector<TModbusRTU*>& alleRtu()
{
    static std::vector<TModbusRTU*> alle;
    return alle;
}
} // namespace

TRTUOutPort::TRTUOutPort()
{
    Name = QStringLiteral("Control");
    KanalArt = TKanalArt::Kein;
    neuerPin(QStringLiteral("Unit-ID"), QStringLiteral("UID"), 0, 255.0L, false);
    neuerPin(QStringLiteral("Send Clock"), QStringLiteral("|CLK"), 0, 5.0L, false);
    setIstEingang(false);
}

TRTUInPort::TRTUInPort()
{
    Name = QStringLiteral("Status");
    KanalArt = TKanalArt::Kein;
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
    alleRtu().push_back(this);
    SetKlassenName(QString::fromLatin1(MbRtuKlassenName(funktion)));
    DataPort->SetModbusFunktion(funktion, 1);
    if (modbus::FunktionBekannt(funktion))
        Name += QStringLiteral("-") + Beschriftung();
    getPinListe();
    SetBasisAdresse();
}

TModbusRTU::~TModbusRTU()
{
    std::erase(alleRtu(), this);
    if (ActiveModbusRTU == this)
        ActiveModbusRTU = nullptr;
    if (WartendModbusRTU == this)
        WartendModbusRTU = nullptr;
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
    // A reply names its unit and function only: after a request is given up, a late reply could
    // pass for the next request of the same kind, this driver's or another's. So the same request
    // goes out again until answered, and this driver stays the active one until the replies of
    // every ask came or SpaetMs passed (TNachfrage): no RTU driver sends meanwhile.
    Nachfrage.FristMs = Antworten.FristMs;
    Nachfrage.SpaetMs = SpaetFaktor * Antworten.FristMs;
    // A reply names its unit and function, its CRC checked: where no other driver of the line
    // asks the same unit the same function, it names its request, and a request whose every
    // ask's checked reply came is over at once. Beside such a driver a reply may be the other's.
    Nachfrage.Gerahmt = std::none_of(alleRtu().begin(), alleRtu().end(), [this](const TModbusRTU* d) {
        return d != this && d->ComIndex() == ComIndex() && d->mbUnitID == mbUnitID && d->mbFunctionCode == mbFunctionCode;
    });
    ActiveModbusRTU = nullptr;
    Triggered = false;
    fEmpfangen = 0;
    fVerworfenGesagt = false;
}

void TModbusRTU::SimStop()
{
    if (ActiveModbusRTU == this)
        ActiveModbusRTU = nullptr;
    if (WartendModbusRTU == this)
        WartendModbusRTU = nullptr;
    TSerialInterface::SimStop();
}

void TModbusRTU::keineLeitung()
{
    Nachfrage.Neustart();
    anfrageEnde();
    fehlerPin().SetStatus(512);
    InPort->PinListe[1]->setBoolStatus(false);
    InPort->PinListe[2]->setBoolStatus(false);
}

void TModbusRTU::anfrageEnde()
{
    if (ActiveModbusRTU == this && !Nachfrage.Gehalten())
        ActiveModbusRTU = nullptr;
    fEmpfangen = 0;
}

bool TModbusRTU::senden(uint64_t jetzt)
{
    try {
        if (!Fragen(*getCate(), fAnfrageRahmen.data(), fAnfrageRahmenLaenge, 0, jetzt))
            return false;
    } catch (const ECommError&) {
        SerialExceptionHandler();
        keineLeitung();
        return false;
    }
    RequestTime = jetzt;
    ++GesendeteAnfragen;
    fEmpfangen = 0;
    return true;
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
    // While replies to the last run's requests may come, or another driver holds the line, a
    // request waits: an edge of the clock is kept for then.
    bool frei = false;
    try {
        const uint64_t jetzt = platform::tickCount64();
        // A request whose replies may still come (the last run's, or one asked again) keeps this
        // driver the active one: no RTU request of any driver goes before.
        if (!ActiveModbusRTU && FrageStand(jetzt) != TNachfrage::TStand::Frei)
            ActiveModbusRTU = this;
        const bool andererZuerst = WartendModbusRTU && WartendModbusRTU != this;
        if (Triggered && ActiveModbusRTU && ActiveModbusRTU != this && !WartendModbusRTU)
            WartendModbusRTU = this;
        frei = Triggered && !ActiveModbusRTU && !andererZuerst && FrageMoeglich(*getCate(), 0, jetzt);
    } catch (const ECommError&) {
        SerialExceptionHandler();
        keineLeitung();
        return;
    }
    if (ActiveModbusRTU == this) {
        ParseModbusResponse();
    } else if (frei) {
        SendModbusRequest();
        Triggered = false;
        return;
    }
    const TNachfrage::TStand stand = Nachfrage.Stand(platform::tickCount64());
    InPort->PinListe[2]->setBoolStatus(ActiveModbusRTU == this && stand != TNachfrage::TStand::Zwillinge);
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
    fAnfrageRahmenLaenge = modbus::RtuRahmen(fEinheit, fAnfrage.data(), fAnfrageLaenge, fAnfrageRahmen.data());
    // What waits now answers nothing we asked (the frame drops it): a late reply must not answer
    // this request.
    if (!senden(platform::tickCount64())) {
        keineLeitung();
        return false;
    }
    if (WartendModbusRTU == this)
        WartendModbusRTU = nullptr;
    if (fEinheit != 0) {
        InPort->PinListe[2]->setBoolStatus(true);
        ActiveModbusRTU = this;
    } else {
        Nachfrage.Neustart(); // a broadcast is never answered
        CateTabelle.Zug(ComIndex()).Abgeben(this);
        fehlerPin().SetStatus(0);
    }
    return true;
}

bool TModbusRTU::ParseModbusResponse()
{
    TCate* c = getCate();
    const uint64_t jetzt = platform::tickCount64();
    using S = TNachfrage::TStand;
    const bool wartete = Nachfrage.Stand(jetzt) == S::Wartet;
    const S stand = FrageStand(jetzt, fEmpfangen > 0);
    if (wartete && stand != S::Wartet) {
        // Given up (a frame cut short counts as refused): the same request goes out again.
        fehlerPin().SetStatus(512);
        InPort->PinListe[1]->setBoolStatus(false);
        fEmpfangen = 0;
    }
    if (stand == S::Frei) {
        anfrageEnde();
        return true;
    }
    if (stand == S::Nochmal) {
        senden(jetzt);
        return false;
    }
    // The reply's length is known from its first three bytes; nothing past it is read. While the
    // request is held, every reply is its own, the late one and its twins alike.
    for (;;) {
        int laenge = modbus::RtuAntwortLaenge(uint8_t(mbFunctionCode), fRahmen.data(), fEmpfangen);
        if (laenge < 0 || laenge > modbus::MaxRtuAdu) {
            // Not a reply to this function: dropped with whatever follows it.
            c->FlushInQue();
            verworfen();
            break;
        }
        if (laenge > 0 && fEmpfangen >= laenge) {
            // Only a checked frame is a reply (a twin too): a spoiled one is none, and the ask it
            // failed stays out.
            const uint8_t* pdu = fRahmen.data() + 1;
            const modbus::TAntwort a = modbus::RtuCrcGut(fRahmen.data(), laenge) && fRahmen[0] == fEinheit
                                           ? modbus::PduPruefen(fAnfrage.data(), fAnfrageLaenge, pdu, laenge - 3)
                                           : modbus::TAntwort::Falsch;
            if (a == modbus::TAntwort::Falsch) {
                c->FlushInQue();
                verworfen();
                break;
            }
            // Bytes behind it make it no reply of its own; a stray ahead of it fails its CRC.
            const TAntwortUrteil urteil = AntwortPruefen(*c, laenge, false);
            if (urteil == TAntwortUrteil::Halten)
                return false;
            InPort->PinListe[1]->setBoolStatus(true);
            fEmpfangen = 0;
            if (urteil == TAntwortUrteil::Verworfen) {
                verworfen(false);
                break;
            }
            if (urteil == TAntwortUrteil::Zwilling)
                break; // a twin of the reply taken, perhaps older: the data pins keep the answer
            fVerworfenGesagt = false;
            if (a == modbus::TAntwort::Gut) {
                fehlerPin().SetStatus(0);
                DataPort->Anwenden(pdu);
                AntwortErhalten();
            } else { // an exception reply (a spoiled one was refused above)
                fehlerPin().SetStatus(256 + modbus::AusnahmeCode(pdu));
                AntwortErhalten(); // the device answered: it refused the request
            }
            break;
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
    if (Nachfrage.Gehalten())
        return false;
    anfrageEnde();
    return true;
}

void TModbusRTU::verworfen(bool zaehlen)
{
    fehlerPin().SetStatus(512);
    InPort->PinListe[1]->setBoolStatus(true); // bytes came: the unit is there
    fEmpfangen = 0;
    if (zaehlen)
        AntwortVerworfen();
    // Spoiled or glued: asked again at once (Error shows 512 until answered), and said once
    // when refusals begin.
    if (!std::exchange(fVerworfenGesagt, true))
        qWarning().noquote() << AntwortLogZeile(LogName(), TAntwortLog::Verworfen, VerworfeneAntworten);
}

QString TModbusRTU::LogName() const
{
    // Several drivers of one function may share a line: the unit and address tell them apart.
    return Name + QStringLiteral(" (ID %1, %2)").arg(mbUnitID).arg(mbRegisterAdress);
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
