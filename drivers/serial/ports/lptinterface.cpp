/*
 * Drives a parallel port through direct register access: an output port turns its pin states into
 * a data byte and a control byte, and an input port turns the status byte into pin voltages.
 * TLPTInterface owns one of each and takes the base address from a hex text in the property
 * dialog. While that address is below 255 both ports stay idle. A failed register access is
 * reported through PortIOAusfall and ends that port's step. The control and status bits are tied
 * to pin positions, so the pin order set in the constructors must hold.
 */
#include "drivers/serial/ports/lptinterface.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serial/portio.h"

namespace {

// A pin counts as high above 2.5 V, half of the 5 V level; a position past the end of the list
// reads as low instead of failing.
bool pinHoch(const TIOPort& port, size_t i) { return i < port.PinListe.size() && port.PinListe[i]->GetStatus() > 2.5L; }

} // namespace

void StrobePinsEntfernen(TIOPort& port)
{
    auto& pins = port.PinListe;
    // Running from the back keeps the positions still to be checked valid after an erase; an empty
    // list ends the loop at once.
    for (size_t i = pins.size(); i-- > 0;)
        if (pins[i]->KurzName == QLatin1String("STR"))
            pins.erase(pins.begin() + std::ptrdiff_t(i));
    // The remaining pins close the gaps, so each PinIndex must again equal the position in the
    // list.
    for (size_t i = 0; i < pins.size(); ++i)
        pins[i]->PinIndex = int(i);
}

void LptAdressZeilen(TPropDialog& dlg, QString& basisStr)
{
    dlg.PropScrollBox().AddCaptionProp(QStringLiteral("LPT1=0378 LPT2=0278 LPT3=03BC"));
    dlg.PropScrollBox().AddEditProp(Translate(QStringLiteral("Adresse")) + QStringLiteral(" [LPT]"), &basisStr, 4, 50);
}

TLPTInterfaceDOutPort::TLPTInterfaceDOutPort()
{
    loeschePinListe();
    // Data bit i sits on connector pin i + 2, so D0 is pin 2 and D7 is pin 9. The control pins
    // below then take list positions 8 to 10, which MachEsJetzt relies on.
    for (int i = 0; i < 8; ++i)
        neuerPin(QStringLiteral("Pin %1  - DATA %2").arg(i + 2).arg(i), QStringLiteral("D%1").arg(i), 0, 5.0L, false);
    neuerPin(QStringLiteral("Pin 14 - AUTOFEED"), QStringLiteral("AF"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Pin 16 - INIT"), QStringLiteral("IT"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Pin 17 - SELECT IN"), QStringLiteral("SLI"), 0, 5.0L, false);
    setIstEingang(false);
}

void TLPTInterfaceDOutPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    const uint16_t base = uint16_t(BasisAdresse);
    // Only the eight data pins belong in this byte; the control pins from position 8 up are masked
    // off.
    if (!WritePortByte(base, uint8_t(PinsHoch(*this) & 0xFF))) {
        PortIOAusfall(base);
        return;
    }
    // The control register is read first so that its upper four bits can be written back
    // unchanged; the lower four are built anew, with bit 0 left at 0.
    const auto alt = ReadPortByte(uint16_t(base + 2));
    if (!alt) {
        PortIOAusfall(uint16_t(base + 2));
        return;
    }
    // The card inverts AUTOFEED and SELECT IN: a high pin gives a high line on all three.
    uint8_t steuer = uint8_t(*alt & 0xF0);
    // With all three pins high only 0x04 is set; with all three low the inverted pair gives 0x02 +
    // 0x08 = 0x0A.
    if (!pinHoch(*this, 8))
        steuer |= 0x02;
    if (pinHoch(*this, 9))
        steuer |= 0x04;
    if (!pinHoch(*this, 10))
        steuer |= 0x08;
    if (!WritePortByte(uint16_t(base + 2), steuer))
        PortIOAusfall(uint16_t(base + 2));
}

void TLPTInterfaceDOutPort::readFromStream(TReader& r)
{
    TDOutPort::readFromStream(r);
    // This must follow the base read: a strobe pin left in front of the control pins would shift
    // them away from positions 8 to 10.
    StrobePinsEntfernen(*this);
}

void TLPTInterfaceDOutPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = 11;
    maxAnzahl = 12; // with the old strobe pin
}

TLPTInterfaceDInPort::TLPTInterfaceDInPort()
{
    loeschePinListe();
    neuerPin(QStringLiteral("Pin 15 - ERROR"), QStringLiteral("ERR"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Pin 13 - SELECT"), QStringLiteral("SLT"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Pin 12 - PE"), QStringLiteral("PE"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Pin 10 - ACK"), QStringLiteral("ACK"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Pin 11 - BUSY"), QStringLiteral("BSY"), 0, 5.0L, false);
    setIstEingang(true);
}

void TLPTInterfaceDInPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    const uint16_t adresse = uint16_t(BasisAdresse + 1);
    // A failed read returns before any pin is touched, so the inputs keep their last values.
    const auto s = ReadPortByte(adresse);
    if (!s) {
        PortIOAusfall(adresse);
        return;
    }
    // The masks follow the pin order of the constructor: ERR, SLT, PE, ACK. A status of 0x90 puts
    // SLT at 5 V and ERR, PE and ACK at 0 V, and its set top bit puts BSY at 0 V.
    static constexpr uint8_t masken[] = {0x08, 0x10, 0x20, 0x40};
    for (size_t i = 0; i < std::size(masken) && i < PinListe.size(); ++i)
        PinListe[i]->SetStatus((*s & masken[i]) ? 5.0L : 0.0L);
    // BUSY is inverted by the card.
    if (PinListe.size() > 4)
        PinListe[4]->SetStatus((*s & 0x80) ? 0.0L : 5.0L);
}

TLPTInterface::TLPTInterface()
{
    Name = BiboName();
    neuerPort(std::make_unique<TLPTInterfaceDOutPort>());
    neuerPort(std::make_unique<TLPTInterfaceDInPort>());
    getPinListe();
    OutputAnz = 11;
    BasisAdresse = 0;
    SetBasisAdresse();
    SetHelpContext(18750);
}

QString TLPTInterface::BiboName() { return SprachText("LPT-Port", "LPT port", "Port LPT"); }

void TLPTInterface::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    if (dlg)
        LptAdressZeilen(*dlg, BasisStr);
}

void TLPTInterface::setKonfigData()
{
    TIOInterface::setKonfigData();
    // The text is read as hex, so "378" becomes 0x378; SetBasisAdresse has to follow the new
    // value.
    BasisAdresse = HexTextToInt(BasisStr);
    SetBasisAdresse();
}

void TLPTInterface::getResources()
{
    Resources.clear();
    // This is the same limit as in the ports' steps: a driver whose ports stay idle reports
    // "keine".
    if (BasisAdresse > 254) {
        if (BasisAdresse == 0x378)
            Resources << Name + QStringLiteral(": LPT 1");
        else if (BasisAdresse == 0x278)
            Resources << Name + QStringLiteral(": LPT 2");
    } else {
        Resources << Name + QStringLiteral(": keine");
    }
}
