/*
 * Drives three ISA cards by port reads and writes, with one driver class per card that owns an
 * output port and an input port. The ports work with a BasisAdresse of their own, so
 * SetBasisAdresse follows every change of the driver's address. Each MachEsJetzt call is one step
 * of a run. The analogue ports keep their place in aktKanal between steps, and a failed access
 * ends the step without moving it, so the same channel is tried again. The two ADA8 ports also
 * share one control byte per base address.
 */
#include "drivers/serial/ports/elvkarten.h"

#include "base/typedstream.h"
#include "drivers/serial/ports/kartenio.h"

#include <array>

namespace {

// Full scale by resolution index, 65535 >> index: index 4 is 12 bits and gives 4095.
constexpr uint16_t adBitsHoch[8] = {65535, 32767, 16383, 8191, 4095, 2047, 1023, 511};

void analogPins(TIOPort& port, const char* kurz, long double low, long double high, uint16_t adHigh, bool einstellbar)
{
    for (int i = 0; i < 8; ++i)
        KartenPin(port, KartenKanal, kurz, i, low, high, adHigh, einstellbar);
}

// The PIO32's pins: connector 1 with 16 pins, connectors 2 and 3 with 8 each.
void pio32Pins(TIOPort& port, bool eingang)
{
    // The order of the pins is the order of the bits: connector 1 takes pins 0..15, connector 2
    // takes 16..23 and connector 3 takes 24..31. MachEsJetzt of both PIO32 ports relies on it.
    port.loeschePinListe();
    struct Stecker {
        int nr, ersterPin, anzahl;
    };
    // Inputs and outputs sit on different pins of the same connectors: on connector 1 the outputs
    // are pins 1..16 and the inputs 20..35, on the other two 2..9 and 15..22.
    const Stecker stecker[3] = {{1, eingang ? 20 : 1, 16}, {2, eingang ? 15 : 2, 8}, {3, eingang ? 15 : 2, 8}};
    for (const Stecker& s : stecker)
        for (int i = 0; i < s.anzahl; ++i) {
            const int pin = s.ersterPin + i;
            port.neuerPin(QStringLiteral("Bu %1 - Pin %2").arg(s.nr).arg(pin),
                          QStringLiteral("%1%2%3").arg(s.nr).arg(QChar(eingang ? u'E' : u'A')).arg(pin), 0, 5.0L, false);
        }
    port.setIstEingang(eingang);
}

void elvBasisUebernehmen(TIOInterface& d)
{
    d.BasisAdresse = HexTextToInt(d.BasisStr);
    d.SetBasisAdresse();
}

} // namespace

// One byte for every 16-bit address, so no index can miss the table. The reference stays valid for
// the whole program, and the image outlives a run: SimStart does not clear it.
uint8_t& ADA8Steuerwort(uint16_t basis)
{
    static std::array<uint8_t, 0x10000> bilder{};
    return bilder[basis];
}

// --- ADA8 ---

TADA8AOutPort::TADA8AOutPort() { analogPins(*this, "DA", 0, 2.55L, 255, true); }

void TADA8AOutPort::SimStart()
{
    TAOutPort::SimStart();
    Kanalgewaehlt = false;
    aktKanal = 0;
}

// Takes two steps per channel, so all eight outputs need sixteen. The first step raises bit 6,
// sets the channel and writes the value; the next one drops bit 6. With input channel 1 selected
// and output channel 5 due, the control byte goes 0x08, 0x48, 0x4D and then 0x0D.
void TADA8AOutPort::MachEsJetzt()
{
    if (BasisAdresse == 0)
        return;
    const int32_t steuer = BasisAdresse + 3;
    uint8_t& s = ADA8Steuerwort(uint16_t(BasisAdresse));
    // The flag falls only after a successful write, so a failed one is repeated in the next step
    // before another channel begins.
    if (Kanalgewaehlt) {
        s &= uint8_t(~0x40);
        if (KarteSchreiben(*this, steuer, s))
            Kanalgewaehlt = false;
        return;
    }
    const uint16_t w = PinListe[aktKanal]->getWandlerWert();
    // Bit 6 goes out while the old channel bits are still in place; the new channel follows in a
    // second write.
    s |= 0x40;
    if (!KarteSchreiben(*this, steuer, s))
        return;
    // Clears bits 0..2 alone, because bits 3..5 belong to the input port.
    s = uint8_t((s & ~0x07) | aktKanal);
    if (!KarteSchreiben(*this, steuer, s) || !KarteSchreiben(*this, BasisAdresse + 2, uint8_t(w)))
        return;
    aktKanal = uint8_t((aktKanal + 1) & 7);
    Kanalgewaehlt = true;
}

TADA8AInPort::TADA8AInPort() { analogPins(*this, "AD", 0, 2.55L, 255, true); }

void TADA8AInPort::SimStart()
{
    TAInPort::SimStart();
    aktKanal = 0;
}

// Reads all eight channels in one step, unlike the output port. After a failed access the
// remaining pins keep their values and the next step resumes at the channel that failed.
void TADA8AInPort::MachEsJetzt()
{
    if (BasisAdresse == 0)
        return;
    uint8_t& s = ADA8Steuerwort(uint16_t(BasisAdresse));
    for (int n = 0; n < 8; ++n) {
        // Select the channel, let the multiplexer settle, start; the conversion takes 0.3 ms.
        s = uint8_t((s & ~0x38) | (aktKanal << 3));
        if (!KarteSchreiben(*this, BasisAdresse + 3, s))
            return;
        mySleep(-0.1);
        // The base address serves both ways: the write starts the conversion and the read below
        // fetches its result.
        if (!KarteSchreiben(*this, BasisAdresse, 0))
            return;
        mySleep(-0.3);
        uint8_t w = 0;
        if (!KarteLesen(*this, BasisAdresse, w))
            return;
        PinListe[aktKanal]->setWandlerWert(w);
        aktKanal = uint8_t((aktKanal + 1) & 7);
    }
}

TADA8::TADA8()
{
    Name = SprachText("ELV ADA8 Wandlerkarte", "ELV ADA8 extension card", "Carte d´exetension ELV ADA8");
    neuerPort(std::make_unique<TADA8AOutPort>());
    neuerPort(std::make_unique<TADA8AInPort>());
    OutputAnz = 8;
    BasisAdresse = 0x300;
    SetBasisAdresse();
    getPinListe();
}

void TADA8::getKonfigData()
{
    if (TPropDialog* dlg = KonfigDialog())
        BasisAdressZeile(*dlg, BasisStr);
}

void TADA8::setKonfigData()
{
    TTVicInterface::setKonfigData();
    elvBasisUebernehmen(*this);
}

void TADA8::SimStart()
{
    TTVicInterface::SimStart();
    SetBasisAdresse();
}

// --- ADA16-2 ---

TADA162AOutPort::TADA162AOutPort() { analogPins(*this, "DA", -2.0L, 2.0L, 4095, false); }

void TADA162AOutPort::SimStart()
{
    aktKanal = 0;
    TAOutPort::SimStart();
}

// Sends one channel per step as two bytes: the channel and the upper four bits to base+2, then the
// low byte to base+1. Channel 3 with 2500 (0x9C4) gives 0x39 and 0xC4.
void TADA162AOutPort::MachEsJetzt()
{
    if (BasisAdresse == 0)
        return;
    const uint16_t w = PinListe[aktKanal]->getWandlerWert();
    if (!KarteSchreiben(*this, BasisAdresse + 2, uint8_t(16 * aktKanal + ((w >> 8) & 0x0F))) ||
        !KarteSchreiben(*this, BasisAdresse + 1, uint8_t(w & 0xFF)))
        return;
    aktKanal = uint8_t((aktKanal + 1) & 7);
}

TADA162AInPort::TADA162AInPort()
{
    analogPins(*this, "AD", 0, 2.0L, 65535, false);
    setADBits(0);
}

// Sets the index and the full scale of all pins together. They must agree, since the index goes to
// the card with each start while setWandlerWert scales by ADHighValue.
void TADA162AInPort::setADBits(int B)
{
    if (B < 0 || B > 7)
        return;
    fAD_Bits = uint8_t(B);
    for (auto& pin : PinListe) {
        pin->ADLowValue = 0;
        pin->ADHighValue = adBitsHoch[B];
    }
}

void TADA162AInPort::SimStart()
{
    WandlerGestartet = false;
    aktKanal = 0;
    TAInPort::SimStart();
}

// The upper half of the byte is the resolution index, the lower half the channel: 12 bits (index
// 4) on channel 3 is 0x43.
bool TADA162AInPort::MessungStarten() { return KarteSchreiben(*this, BasisAdresse, uint8_t(16 * fAD_Bits + aktKanal)); }

void TADA162AInPort::MachEsJetzt()
{
    if (BasisAdresse == 0)
        return;
    if (!WandlerGestartet) {
        if (!MessungStarten())
            return;
        mySleep(2);
        WandlerGestartet = true;
        return;
    }
    // Bit 0 of the status reports a finished conversion.
    if (!KarteLesen(*this, BasisAdresse + 2, ADStatus) || !(ADStatus & 0x01))
        return; // still converting: look again next step
    TPin& pin = *PinListe[aktKanal];
    // Full scale stands when status bit 1 reports over range; the data bytes are then not read.
    uint16_t w = pin.ADHighValue;
    if (!(ADStatus & 0x02)) {
        uint8_t hi = 0, lo = 0;
        if (!KarteLesen(*this, BasisAdresse + 1, hi) || !KarteLesen(*this, BasisAdresse, lo))
            return;
        w = uint16_t(256 * hi + lo);
        // Over range has its own status bit, so a reading of all ones is not taken for full scale
        // but stored as 0.
        if (w == 0xFFFF)
            w = 0;
    }
    pin.setWandlerWert(w);
    // The data bytes carry the magnitude alone, and a clear bit 2 means negative. The sign is
    // turned after setWandlerWert, which has just set the status from the magnitude.
    if (!(ADStatus & 0x04))
        pin.SetStatus(-pin.GetStatus());
    aktKanal = uint8_t((aktKanal + 1) & 7);
    WandlerGestartet = false;
    if (MessungStarten())
        mySleep(1);
}

void TADA162AInPort::writeToStream(TWriter& w)
{
    TAInPort::writeToStream(w);
    w.WriteInteger(fAD_Bits);
}

// The index follows the inherited fields, as it was written. It goes through setADBits so that the
// pins just read get the matching full scale.
void TADA162AInPort::readFromStream(TReader& r)
{
    TAInPort::readFromStream(r);
    setADBits(KartenIndexLesen(r, 7, "ADA16-2 Auflösung"));
}

TADA162::TADA162()
{
    Name = SprachText("ELV ADA16-2 Karte", "ELV ADA16-2 card", "Carte ELV ADA16-2");
    neuerPort(std::make_unique<TADA162AOutPort>());
    fEin = neuerPort(std::make_unique<TADA162AInPort>());
    OutputAnz = 8;
    BasisAdresse = 0x300;
    SetBasisAdresse();
    getPinListe();
}

void TADA162::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    // The row number is the resolution index, so the order must match adBitsHoch. The rows are
    // filled once, even when there is no dialog.
    if (ResStrings.isEmpty())
        ResStrings << QStringLiteral("16 Bit") << QStringLiteral("15 Bit") << QStringLiteral("14 Bit")
                   << QStringLiteral("13 Bit") << QStringLiteral("12 Bit") << QStringLiteral("11 Bit")
                   << QStringLiteral("10 Bit") << QStringLiteral("  9 Bit");
    if (!dlg)
        return;
    BasisAdressZeile(*dlg, BasisStr);
    ResInt = fEin->fAD_Bits;
    dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Auflösung")), &ResInt, ResStrings, 90);
}

void TADA162::setKonfigData()
{
    BasisAdresse = HexTextToInt(BasisStr);
    fEin->setADBits(ResInt);
    getPinListe();
    SetBasisAdresse();
    TTVicInterface::setKonfigData();
}

void TADA162::SimStart()
{
    TTVicInterface::SimStart();
    SetBasisAdresse();
}

// --- PIO32 ---

TPIO32DOutPort::TPIO32DOutPort() { pio32Pins(*this, false); }

// Writes the 32 outputs as two words, connector 1 at the base and connectors 2 and 3 at base+2. An
// address below 255 means no card is set, as with the default 0.
void TPIO32DOutPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    if (KarteSchreibenWort(*this, BasisAdresse, KartenPinsHoch(*this, 0)))
        (void)KarteSchreibenWort(*this, BasisAdresse + 2, KartenPinsHoch(*this, 16));
}

TPIO32DInPort::TPIO32DInPort() { pio32Pins(*this, true); }

// Collects four bytes, lowest first, and sets the pins only when all have been read, so a failure
// never mixes old and new inputs. The bytes 0x01, 0, 0x80, 0 give 0x00800001, pins 0 and 23.
void TPIO32DInPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b = 0;
        if (!KarteLesen(*this, BasisAdresse + i, b))
            return;
        // Widened before the shift: a byte shifted by 24 as a plain int could reach the sign bit.
        bits |= uint32_t(b) << (8 * i);
    }
    SetPortDWord(bits);
}

TPIO32::TPIO32()
{
    Name = SprachText("ELV-PIO32-Karte", "ELV-PIO32 extension card", "Carte d´extension ELV-PIO32");
    neuerPort(std::make_unique<TPIO32DOutPort>());
    neuerPort(std::make_unique<TPIO32DInPort>());
    OutputAnz = 32;
    BasisAdresse = 0;
    SetBasisAdresse();
    getPinListe();
}

void TPIO32::getKonfigData()
{
    if (TPropDialog* dlg = KonfigDialog())
        BasisAdressZeile(*dlg, BasisStr);
}

void TPIO32::setKonfigData()
{
    elvBasisUebernehmen(*this);
    TTVicInterface::setKonfigData();
}

void TPIO32::getResources()
{
    Resources.clear();
    // The same limit as in the ports' MachEsJetzt: below 255 they touch no address. At 0x300 the
    // list names 0x300 to 0x303.
    if (BasisAdresse <= 254) {
        Resources << Name + QStringLiteral(": keine");
        return;
    }
    for (int i = 0; i < 4; ++i)
        Resources << Name + QStringLiteral(": $") + HexWord4(BasisAdresse + i);
}
