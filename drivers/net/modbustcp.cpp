/*
 * Runs one kind of Modbus request over a TCP client connection, and holds the data port and the
 * name tables that the RTU driver uses as well. A falling clock edge seen in MachEsJetzt arms the
 * driver, a later pass sends the request built from the data pins, and the passes after that look
 * for the reply until it comes or the time-out ends the wait. A good reply to a read goes back
 * into the data pins. The TCP drivers share ActiveModbusTCP and the transaction counter, so one
 * that finds another's request in flight keeps its trigger and waits.
 */
#include "drivers/net/modbustcp.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"

#include <QTcpSocket>
#include <algorithm>

// One counter for the TCP drivers together. As one request is in flight at a time, the last id
// given out is also the one ParseModbusResponse expects.
uint16_t ModbusTCPTransactionID = 0;
// The driver whose request awaits its reply, null when the way is free. It does not own the
// driver, so the destructor and SimStop must clear it.
TModbusTCP* ActiveModbusTCP = nullptr;

namespace {

// Sizes the value buffer in SendModbusRequest, which Werte fills without a bound. The RTU driver
// has its own buffer and spin limit of 64 for the same port, so a larger number here needs both
// changed there.
constexpr int kMaxKanaele = 64;

} // namespace

// ---- data port -------------------------------------------------------------------------------

TModbusDataPort::TModbusDataPort(const char* klasse) : fKlasse(klasse)
{
    Name = QStringLiteral("Transfer Data");
    KanalArt = TKanalArt::Kein; // a remote device's coils and registers, no channels of its own
}

// Throws the pins away and builds them anew, so their number becomes the quantity of the next
// request. The drivers call getPinListe afterwards. Functions 5 and 6 get one pin without a
// number, whatever kanaele says; for the others 0 becomes 1 and 100 becomes 64.
void TModbusDataPort::SetModbusFunktion(int funktion, int kanaele)
{
    fFunktion = funktion;
    const int n = (funktion == 5 || funktion == 6) ? 1 : std::clamp(kanaele, 1, kMaxKanaele);
    loeschePinListe();
    const bool einzeln = funktion == 5 || funktion == 6;
    for (int k = 1; k <= n; ++k) {
        const QString nr = einzeln ? QString() : QString::number(k);
        switch (funktion) {
        case 1:
        case 5:
        case 15:
            neuerPin(QStringLiteral("Coil status") + (einzeln ? QString() : QStringLiteral(" ") + nr),
                     QStringLiteral("CL") + nr, 0, funktion == 15 ? 65535.0L : 5.0L, false);
            break;
        case 2:
            neuerPin(QStringLiteral("Input status ") + nr, QStringLiteral("IN") + nr, 0, 5.0L, false);
            break;
        default:
            neuerPin(QStringLiteral("Register status") + (einzeln ? QString() : QStringLiteral(" ") + nr),
                     QStringLiteral("REG") + nr, 0, 65535.0L, false);
            break;
        }
    }
    // An unknown function counts as an input, like the reads; only 5, 6, 15 and 16 make the port
    // an output.
    setIstEingang(modbus::IstLeseFunktion(funktion) || !modbus::FunktionBekannt(funktion));
}

void TModbusDataPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    if (fFunktion == 5 || fFunktion == 6) {
        minAnzahl = maxAnzahl = 1;
        return;
    }
    minAnzahl = 1;
    maxAnzahl = kMaxKanaele;
}

// Writes one value per pin, so out must have room for the whole pin list. Reads call it too:
// AnfragePdu ignores their values, but the returned count is the quantity they ask for.
int TModbusDataPort::Werte(uint16_t* out) const
{
    const bool spulen = fFunktion == 5 || fFunktion == 15;
    int n = 0;
    // A coil becomes 0 or 1 by its voltage, a register the rounded and clamped number: 2.6 gives 1
    // as a coil and 3 as a register.
    for (const auto& p : PinListe)
        out[n++] = spulen ? uint16_t(modbus::SpuleWert(p->GetStatus())) : modbus::RegisterWert(p->GetStatus());
    return n;
}

// Reads the PDU without checking its length, so PduPruefen must have accepted it first. That check
// ties the byte count to the quantity asked, which came from the number of pins. Replies to writes
// change no pin.
void TModbusDataPort::Anwenden(const uint8_t* pdu)
{
    const int n = int(PinListe.size());
    if (fFunktion == 1 || fFunktion == 2)
        for (int k = 0; k < n; ++k)
            PinListe[size_t(k)]->setBoolStatus(modbus::BitAus(pdu, k));
    else if (fFunktion == 3 || fFunktion == 4)
        for (int k = 0; k < n; ++k)
            PinListe[size_t(k)]->SetStatus(modbus::RegisterAus(pdu, k));
}

// ---- names -----------------------------------------------------------------------------------

QString MbTcpFunktionName(int f)
{
    // Keep two digits and a blank in front: BiboName takes the first two characters, and
    // Beschriftung drops the first three.
    switch (f) {
    case 1: return QStringLiteral("01 Read Coils");
    case 2: return QStringLiteral("02 Read Inputs");
    case 3: return QStringLiteral("03 Rd Hld Regs");
    case 4: return QStringLiteral("04 Rd Inp Regs");
    case 5: return QStringLiteral("05 Write Coil");
    case 6: return QStringLiteral("06 Write Register");
    case 15: return QStringLiteral("15 Write Coils");
    case 16: return QStringLiteral("16 Write Registers");
    default: return QStringLiteral("Unsupported function ") + QString::number(f);
    }
}

QString MbRtuFunktionName(int f)
{
    switch (f) {
    case 1: return QStringLiteral("01 Read Coils");
    case 2: return QStringLiteral("02 Read Discrete Inputs");
    case 3: return QStringLiteral("03 Read Holding Registers");
    case 4: return QStringLiteral("04 Read Input Registers");
    case 5: return QStringLiteral("05 Write Single Coil");
    case 6: return QStringLiteral("06 Write Single Register");
    case 15: return QStringLiteral("15 Write Multiple Coils");
    case 16: return QStringLiteral("16 Write Multiple Registers");
    default: return QStringLiteral("00 Unsupported function ") + QString::number(f);
    }
}

QString MbRtuBeschriftung(int f)
{
    // The RTU driver has captions of its own, while the TCP driver cuts them out of
    // MbTcpFunktionName.
    switch (f) {
    case 1: return QStringLiteral("Read Coils");
    case 2: return QStringLiteral("Read Inputs");
    case 3: return QStringLiteral("Rd Hld Regs");
    case 4: return QStringLiteral("Rd Inp Regs");
    case 5: return QStringLiteral("Write Coil");
    case 6: return QStringLiteral("Write Reg");
    case 15: return QStringLiteral("Write Coils");
    case 16: return QStringLiteral("Write Regs");
    default: return QStringLiteral("Unsupported ") + QString::number(f);
    }
}

const char* MbTcpKlassenName(int f)
{
    switch (f) {
    case 1: return "TModbus_ReadCoils";
    case 2: return "TModbus_ReadDiscreteInputs";
    case 3: return "TModbus_ReadRegs";
    case 4: return "TModbus_ReadInputRegs";
    case 5: return "TModbus_WriteSingleCoil";
    case 6: return "TModbus_WriteSingleReg";
    case 15: return "TModbus_WriteCoils";
    case 16: return "TModbus_WriteRegs";
    default: return "TModbusTCP";
    }
}

const char* MbRtuKlassenName(int f)
{
    switch (f) {
    case 1: return "TModbusRTU_ReadCoils";
    case 2: return "TModbusRTU_ReadDiscreteInputs";
    case 3: return "TModbusRTU_ReadRegs";
    case 4: return "TModbusRTU_ReadInputRegs";
    case 5: return "TModbusRTU_WriteSingleCoil";
    case 6: return "TModbusRTU_WriteSingleReg";
    case 15: return "TModbusRTU_WriteCoils";
    case 16: return "TModbusRTU_WriteRegs";
    default: return "TModbusRTU";
    }
}

// ---- driver ----------------------------------------------------------------------------------

TModbusTCP::TModbusTCP(int funktion)
{
    Name = QStringLiteral("Modbus/TCP");
    TCP_Port = 502;
    RecMode = rmAll;
    Veraltet = true;
    SetHelpContext(36010);
    OutPort->Name = QStringLiteral("Control");
    // The ports come from the base class with its pins, which are replaced here. The driver
    // reaches the new ones by index, so their order matters: Send Clock is 0 on OutPort; Error,
    // Connected and Busy are 0, 1 and 2 on InPort.
    OutPort->loeschePinListe();
    OutPort->neuerPin(QStringLiteral("Send Clock"), QStringLiteral("|CLK"), 0, 5.0L, false);
    OutPort->setIstEingang(false);
    InPort->Name = QStringLiteral("Status");
    InPort->loeschePinListe();
    InPort->neuerPin(QStringLiteral("Error"), QStringLiteral("ERR"), 0, 5.0L, false);
    InPort->neuerPin(QStringLiteral("Connected"), QStringLiteral("CN"), 0, 5.0L, false);
    InPort->neuerPin(QStringLiteral("Busy"), QStringLiteral("BSY"), 0, 5.0L, false);
    InPort->setIstEingang(true);
    DataPort = neuerPort(std::make_unique<TModbusTCPDataPort>());
    // Must be set before Beschriftung is called below, which derives the caption from it.
    mbFunctionCode = funktion;
    SetKlassenName(QString::fromLatin1(MbTcpKlassenName(funktion)));
    DataPort->SetModbusFunktion(funktion, 1);
    if (modbus::FunktionBekannt(funktion))
        Name += QStringLiteral("-") + Beschriftung();
    getPinListe();
}

TModbusTCP::~TModbusTCP()
{
    // Otherwise the pointer would dangle and the other drivers would wait for a reply nobody
    // reads.
    if (ActiveModbusTCP == this)
        ActiveModbusTCP = nullptr;
}

QString TModbusTCP::Beschriftung() { return mbFunctionName().mid(3, 50); }

QString TModbusTCP::BiboName()
{
    return Translate(QStringLiteral("Funktion")) + QStringLiteral(" ") + mbFunctionName().left(2) + QLatin1Char('\r') +
           Beschriftung();
}

void TModbusTCP::SimStart()
{
    RecMode = rmAll;
    csType = csClient;
    // An edge seen in an earlier run must not send a request in this one.
    Triggered = false;
    TPureTCP::SimStart();
    ActiveModbusTCP = nullptr;
}

void TModbusTCP::SimStop()
{
    if (ActiveModbusTCP == this)
        ActiveModbusTCP = nullptr;
    TPureTCP::SimStop();
}

// Frees the way for the other drivers and ends Busy. Error is left alone, so the caller decides
// what it shows.
void TModbusTCP::anfrageEnde()
{
    if (ActiveModbusTCP == this)
        ActiveModbusTCP = nullptr;
    InPort->PinListe[2]->setBoolStatus(false);
}

void TModbusTCP::MachEsJetzt()
{
    if (isSleeping || !TheClient)
        return;
    TheClient->Pruefen();
    if (TheClient->Verbunden()) {
        // One trigger gives one attempt, as it is cleared whatever SendModbusRequest returns.
        // While another driver's request is in flight it stays set.
        if (Triggered && !ActiveModbusTCP) {
            SendModbusRequest();
            Triggered = false;
            InPort->PinListe[1]->setBoolStatus(true);
            return;
        }
        if (ActiveModbusTCP == this) {
            // The reply is looked for before the clock is, so one that is already here counts even
            // when the pass comes late. The time-out must be exceeded: with 2000 the wait ends at
            // 2001 ms. A negative value is taken as 0, since it would turn into a huge unsigned
            // number.
            if (ParseModbusResponse()) {
                anfrageEnde();
            } else if (platform::tickCount64() - fSendeZeit > uint64_t(std::max(Timeout, 0))) {
                anfrageEnde();
                // Replaces the 512 that ParseModbusResponse left while it waited.
                fehlerPin().SetStatus(5.0L);
            }
        }
        // Tested after the sending above, so an edge goes out in a later pass at the earliest.
        // Several edges during one request leave a single trigger.
        if (FallendeFlanke(*OutPort->PinListe[0], OutPort->SNDCLK_Alt))
            Triggered = true;
    } else {
        // A request cut off by the closed connection is given up, so other masters go on.
        if (ActiveModbusTCP == this)
            anfrageEnde();
        // Triggered is not cleared here, so a request armed before the connection broke goes out
        // once it is back.
        fehlerPin().SetStatus(768);
        Wiederverbinden(3000);
    }
    InPort->PinListe[1]->setBoolStatus(TheClient->Verbunden());
}

bool TModbusTCP::SendModbusRequest()
{
    // Runs from 1 to 30000 and then starts at 1 again, so 0 is not sent. A new id for each request
    // lets a late reply to the one before be told apart.
    ModbusTCPTransactionID = ModbusTCPTransactionID >= 30000 ? 1 : uint16_t(ModbusTCPTransactionID + 1);
    std::array<uint16_t, kMaxKanaele> werte{};
    const int n = DataPort->Werte(werte.data());
    // The user counts addresses from 1, the wire from 0: 1 becomes 0 and 65536 becomes 65535,
    // which just fits 16 bits.
    const uint16_t start = uint16_t(std::clamp(mbRegisterAdress, 1, 65536) - 1);
    fAnfrageLaenge = modbus::AnfragePdu(uint8_t(mbFunctionCode), start, uint16_t(n), werte.data(), fAnfrage.data());
    if (fAnfrageLaenge == 0)
        return false;
    const int laenge = modbus::TcpRahmen(ModbusTCPTransactionID, uint8_t(mbUnitID), fAnfrage.data(),
                                         fAnfrageLaenge, fRahmen.data());
    QTcpSocket* s = TheClient->Client();
    // What waits now answers nothing we asked: a late reply must not answer this request.
    if (s->bytesAvailable() > 0) {
        s->skip(s->bytesAvailable());
        // Counts once, however many frames were waiting.
        ++VerworfeneAntworten;
    }
    if (s->write(reinterpret_cast<const char*>(fRahmen.data()), laenge) != laenge)
        return false;
    ++GesendeteAnfragen;
    fSendeZeit = platform::tickCount64();
    InPort->PinListe[2]->setBoolStatus(true);
    // Claimed only after the whole frame was accepted for writing; the earlier returns leave the
    // way free for other drivers.
    ActiveModbusTCP = this;
    return true;
}

// Returns true once the request is answered, by data or by an exception. It loops because foreign
// or late frames may lie ahead of the wanted one; each is dropped and the next tried.
bool TModbusTCP::ParseModbusResponse()
{
    QTcpSocket* s = TheClient->Client();
    for (;;) {
        const qint64 n = s->bytesAvailable();
        if (n < modbus::MbapKopfLaenge)
            break;
        int rahmen = 0;
        // Only peeked, so a frame that is still incomplete keeps its header in the socket and is
        // measured again in the next pass. A reply with three registers has a PDU of 8 bytes and
        // needs 15 in all.
        s->peek(reinterpret_cast<char*>(fRahmen.data()), modbus::MbapKopfLaenge);
        if (modbus::MbapKopf(fRahmen.data(), modbus::MbapKopfLaenge, rahmen) != modbus::TKopf::Gueltig) {
            // No frame boundary can be found in what follows: all of it goes.
            s->skip(n);
            ++VerworfeneAntworten;
            break;
        }
        if (n < rahmen)
            break;
        s->read(reinterpret_cast<char*>(fRahmen.data()), rahmen);
        const uint8_t* pdu = fRahmen.data() + modbus::MbapKopfLaenge;
        const int pduLaenge = rahmen - modbus::MbapKopfLaenge;
        // fRahmen held the request frame and now holds the reply, which is why the check below
        // uses the request PDU kept in fAnfrage.
        if (modbus::TransaktionVon(fRahmen.data()) != ModbusTCPTransactionID || fRahmen[6] != uint8_t(mbUnitID)) {
            ++VerworfeneAntworten;
            continue;
        }
        switch (modbus::PduPruefen(fAnfrage.data(), fAnfrageLaenge, pdu, pduLaenge)) {
        case modbus::TAntwort::Falsch:
            ++VerworfeneAntworten;
            continue;
        case modbus::TAntwort::Ausnahme:
            // The device's code is added to 256, so exception 2 shows as 258. The data pins keep
            // their values.
            fehlerPin().SetStatus(256 + modbus::AusnahmeCode(pdu));
            return true;
        case modbus::TAntwort::Gut:
            fehlerPin().SetStatus(0);
            DataPort->Anwenden(pdu);
            return true;
        }
    }
    // Shown while the reply is outstanding, not only after a bad frame; a later answer or the
    // time-out replaces it.
    fehlerPin().SetStatus(512);
    return false;
}

void TModbusTCP::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& p = dlg->PropScrollBox();
    // The dialog edits these two as copies, and setKonfigData carries them over to TCP_Port and
    // the pin list. The other fields are bound directly.
    PortStr = QString::number(TCP_Port);
    ChannelInt = int32_t(DataPort->PinListe.size());
    p.AddCaptionProp(QStringLiteral("TCP"));
    p.AddEditProp(QStringLiteral("Host [IP]"), &Hostname, 0, 285);
    p.AddEditProp(QStringLiteral("Port [TCP]"), &PortStr, 6, 80);
    p.AddCaptionProp(Translate(QStringLiteral("Funktion")) + QStringLiteral(" ") + mbFunctionName());
    p.AddSpinProp(QStringLiteral("Start address"), &mbRegisterAdress, 1, 65536, 80);
    if (mbFunctionCode != 5 && mbFunctionCode != 6)
        p.AddSpinProp(Translate(QStringLiteral("Kanäle")), &ChannelInt, 1, kMaxKanaele, 80);
    p.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    p.AddSpinProp(QStringLiteral("Unit ID"), &mbUnitID, 0, 255, 80);
    p.AddSpinProp(QStringLiteral("Response timeout [ms]"), &Timeout, 0, 20000, 80);
}

void TModbusTCP::setKonfigData()
{
    TIOInterface::setKonfigData();
    bool ok = false;
    const uint32_t port = PortStr.trimmed().toUInt(&ok);
    // Text that is no number, or one above 65535, leaves the old port in place.
    if (ok && port <= 65535)
        TCP_Port = uint16_t(port);
    csType = csClient;
    RecMode = rmAll;
    mbUnitID = std::clamp(mbUnitID, 0, 255);
    mbRegisterAdress = std::clamp(mbRegisterAdress, 1, 65536);
    DataPort->SetModbusFunktion(mbFunctionCode, ChannelInt);
    getPinListe();
    SetBasisAdresse();
}

void TModbusTCP::writeToStream(TWriter& w)
{
    TPureTCP::writeToStream(w);
    // readFromStream takes these in the same order after the base class's data, so both must
    // change together.
    w.WriteInteger(mbUnitID);
    w.WriteInteger(mbRegisterAdress);
}

void TModbusTCP::readFromStream(TReader& r)
{
    TPureTCP::readFromStream(r);
    mbUnitID = std::clamp(r.ReadInteger(), 0, 255);
    mbRegisterAdress = std::clamp(r.ReadInteger(), 1, 65536);
    // Set after the base class has read its part, so the driver is a client whatever the stream
    // held.
    csType = csClient;
    RecMode = rmAll;
}
