/*
 * Switches eight relays over a serial line with one-byte commands. Each call of the port's
 * MachEsJetzt handles a single relay and advances to the next, so a changed input is sent within
 * eight calls. TQuirbaRelais supplies the port, the line settings and the stored COM index.
 */
#include "drivers/modules/quirbarelais.h"

#include "base/translate.h"
#include "base/typedstream.h"

namespace {

QString quirbaRelaisName() { return SprachText("USB-Relaiskarte", "USB relay card", "Carte relais USB"); }

} // namespace

TQuirbaRelaisOutPort::TQuirbaRelaisOutPort()
{
    Name = Translate(QStringLiteral("Relais"));
    KanalArt = TKanalArt::Relais;
    for (int n = 1; n <= 8; ++n)
        neuerPin(SprachText("Relais ", "Relay ", "Relais ") + QString::number(n), QStringLiteral("RL%1").arg(n), 0, 5.0L,
                 false);
    setIstEingang(false);
}

void TQuirbaRelaisOutPort::SimStart()
{
    TSerialPort::SimStart();
    fUnbekannt = 0xFF;
}

void TQuirbaRelaisOutPort::MachEsJetzt()
{
    if (!Cate || Cate->Port() == NoPort)
        return;
    // Relais is public, so a value outside 1 to 8 falls back to 1 before it serves as index and
    // shift count.
    const uint8_t r = Relais >= 1 && Relais <= 8 ? Relais : 1;
    TPin& pin = *PinListe[r - 1];
    const bool b = pin.getBoolStatus();
    const uint8_t bit = uint8_t(1u << (r - 1));
    if (b != pin.AltBoolStatus || (fUnbekannt & bit)) {
        // Relay 3 is switched on with 0x83 and off with 0x03.
        const uint8_t kommando = b ? uint8_t(r + 0x80) : r;
        Cate->Write(&kommando, 1);
        // Recorded only after Write has returned: if it throws, the relay still counts as unsent
        // and is tried again on its next turn.
        pin.AltBoolStatus = b;
        fUnbekannt = uint8_t(fUnbekannt & ~bit);
    }
    Relais = r >= 8 ? 1 : uint8_t(r + 1);
    mySleep(10);
}

TQuirbaRelais::TQuirbaRelais()
{
    EnableExceptionHandler = true;
    Veraltet = true;
    Name = quirbaRelaisName();
    OutPort = neuerPort(std::make_unique<TQuirbaRelaisOutPort>());
    getPinListe();
    SetBasisAdresse();
    SetHelpContext(37000);
}

QString TQuirbaRelais::BiboName() { return quirbaRelaisName(); }

void TQuirbaRelais::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br9600);
    c->SetDatabits(TDataBits::db8);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
    c->Multimeter = false;
    c->BisteGDM = false;
}

void TQuirbaRelais::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteInteger(int32_t(fComIndex));
}

void TQuirbaRelais::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    setComIndex(r.ReadInteger());
    SetBasisAdresse();
}
