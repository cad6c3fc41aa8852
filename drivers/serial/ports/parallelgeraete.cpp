#include "drivers/serial/ports/parallelgeraete.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serial/portio.h"
#include "platform/clock.h"

namespace {

// One register access of a port step; a failed one marks the port (the driver then stays
// inactive and its inputs keep their values).
bool schreibe(TIOPort& port, int versatz, uint8_t wert)
{
    const uint16_t adresse = uint16_t(port.BasisAdresse + versatz);
    if (WritePortByte(adresse, wert))
        return true;
    port.PortIOAusfall(adresse);
    return false;
}

std::optional<uint8_t> lies(TIOPort& port, int versatz)
{
    const uint16_t adresse = uint16_t(port.BasisAdresse + versatz);
    const auto wert = ReadPortByte(adresse);
    if (!wert)
        port.PortIOAusfall(adresse);
    return wert;
}

constexpr int Daten = 0, Status = 1, Steuer = 2;
constexpr uint8_t StatusAck = 0x40;

// A port's own pins in place of the base port's eight: "<name>n" and "<kurz>n", n from 1,
// 0 to 5 V, not adjustable.
void eigenePins(TIOPort& port, const QString& portName, int anzahl, const QString& name, const QString& kurz, bool eingang)
{
    port.loeschePinListe();
    port.Name = portName;
    for (int n = 1; n <= anzahl; ++n)
        port.neuerPin(name + QString::number(n), kurz + QString::number(n), 0, 5.0L, false);
    port.setIstEingang(eingang);
}

// A parallel-port driver built on TLPTInterface: its two ports replaced by the device's own.
template <class Aus, class Ein>
void eigenePorts(TIOInterface& treiber, const QString& name, int ausgaenge)
{
    treiber.loeschePortListe();
    treiber.Name = name;
    treiber.neuerPort(std::make_unique<Aus>());
    treiber.neuerPort(std::make_unique<Ein>());
    treiber.getPinListe();
    treiber.OutputAnz = ausgaenge;
    treiber.BasisAdresse = 0;
    treiber.SetBasisAdresse();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ELV analyzer

TELVAnalyserDOutPort::TELVAnalyserDOutPort()
{
    eigenePins(*this, SprachText("Digitalausgänge", "Digital outputs", "Sorties digitales"), 12,
               SprachText("Ausgang", "Output", "Sortie") + QStringLiteral(" A"), QStringLiteral("A"), false);
}

void TELVAnalyserDOutPort::MachEsJetzt()
{
    if (!SimGestartet || BasisAdresse < 255)
        return;
    const uint16_t w = PinsHoch(*this);
    // Each byte is latched by control 0 then 6 (the second with 5 then 6).
    if (!schreibe(*this, Daten, uint8_t(w)) || !schreibe(*this, Steuer, 0) || !schreibe(*this, Steuer, 6) ||
        !schreibe(*this, Daten, uint8_t(w >> 8)) || !schreibe(*this, Steuer, 5) || !schreibe(*this, Steuer, 6))
        return;
    mySleep(1);
    schreibe(*this, Daten, 0);
}

TELVAnalyserDInPort::TELVAnalyserDInPort()
{
    eigenePins(*this, SprachText("Digitaleingänge", "Digital inputs", "Entrées digitales"), 12,
               SprachText("Eingang", "Input", "Entrée") + QStringLiteral(" E"), QStringLiteral("E"), true);
}

void TELVAnalyserDInPort::MachEsJetzt()
{
    if (!SimGestartet || BasisAdresse < 255)
        return;
    uint16_t bits = 0;
    for (int n = 11; n >= 0; --n) {
        const uint8_t auswahl = n < 8 ? uint8_t(0x80 + n) : uint8_t(0x08 + 16 * (n - 8));
        if (!schreibe(*this, Daten, auswahl) || !schreibe(*this, Steuer, 0) || !schreibe(*this, Steuer, 6))
            return;
        mySleep(1);
        // A run stopped during the wait leaves the inputs as they were, not half read.
        if (!SimGestartet)
            return;
        const auto s = lies(*this, Status);
        if (!s || !schreibe(*this, Daten, 0))
            return;
        bits = uint16_t(bits << 1 | ((*s & StatusAck) ? 0 : 1));
    }
    for (size_t i = 0; i < 12 && i < PinListe.size(); ++i)
        PinListe[i]->SetStatus((bits >> i) & 1 ? 5.0L : 0.0L);
}

TELVAnalyser::TELVAnalyser()
{
    eigenePorts<TELVAnalyserDOutPort, TELVAnalyserDInPort>(*this, QStringLiteral("ELV-Analyzer"), 12);
    Veraltet = true;
}

void TELVAnalyser::MachEsJetzt()
{
    if (PortIOGestoert || PortListe.size() < 2)
        return;
    // A nested pass during a port's wait must not enter either port.
    if (PortListe[0]->isSleeping || PortListe[1]->isSleeping)
        return;
    TIOPort& port = *PortListe[Ausgeben ? 0 : 1];
    port.MachEsJetzt();
    if (port.PortIOGestoert) {
        PortIOAusfall(port.PortIOAdresse);
        return;
    }
    Ausgeben = !Ausgeben;
}

void TELVAnalyser::reset()
{
    const bool warGestartet = SimGestartet;
    if (!warGestartet)
        SimStart();
    TIOInterface::reset();
    if (!warGestartet)
        SimStop();
}

void TELVAnalyser::SimStop()
{
    if (!SimGestartet)
        return;
    // Control 4 parks the analyzer; written while the run's port access still holds.
    if (!PortIOGestoert && BasisAdresse >= 255)
        (void)WritePortByte(uint16_t(BasisAdresse + Steuer), 4);
    TLPTInterface::SimStop();
}

// ---------------------------------------------------------------------------------------------
// ELV CSI 7001

TCSI7001DOutPort::TCSI7001DOutPort()
{
    KanalArt = TKanalArt::Relais;
    eigenePins(*this, SprachText("Relaisaugänge", "Relay outputs", "Sorties relais"), 8,
               SprachText("Relais", "Relay", "Relais") + u' ', QStringLiteral("R"), false);
}

void TCSI7001DOutPort::MachEsJetzt()
{
    if (BasisAdresse > 254)
        schreibe(*this, Daten, uint8_t(PinsHoch(*this)));
}

void TCSI7001DOutPort::readFromStream(TReader& r)
{
    TDOutPort::readFromStream(r);
    StrobePinsEntfernen(*this);
}

void TCSI7001DOutPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = 8;
    maxAnzahl = 9; // with the old strobe pin
}

TCSI7001DInPort::TCSI7001DInPort()
{
    eigenePins(*this, SprachText("Optoeingänge", "Opto inputs", "Entrées opto"), 8,
               SprachText("Optoeingang ", "Input ", "Entrée "), QStringLiteral("IN"), true);
}

void TCSI7001DInPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    const auto alt = lies(*this, Steuer);
    if (!alt)
        return;
    // AUTOFEED pulsed loads the inputs; each STROBE pulse shifts the next onto ACK.
    uint8_t steuer = uint8_t(*alt | 0x02);
    if (!schreibe(*this, Steuer, steuer))
        return;
    steuer &= 0x0D;
    if (!schreibe(*this, Steuer, steuer))
        return;
    uint16_t w = 0;
    for (int i = 0; i < 8; ++i) {
        const auto s = lies(*this, Status);
        if (!s)
            return;
        w = uint16_t(w << 1 | ((*s & StatusAck) ? 0 : 1));
        steuer |= 0x01;
        if (!schreibe(*this, Steuer, steuer))
            return;
        steuer &= 0x0E;
        if (!schreibe(*this, Steuer, steuer))
            return;
    }
    SetPortWord(w);
}

TCSI7001::TCSI7001()
{
    eigenePorts<TCSI7001DOutPort, TCSI7001DInPort>(*this, QStringLiteral("ELV-CSI 7001"), 8);
    Veraltet = true;
}

// ---------------------------------------------------------------------------------------------
// Relay card with watchdog

TWatchdogRelOutPort::TWatchdogRelOutPort()
{
    KanalArt = TKanalArt::Relais;
    eigenePins(*this, SprachText("Relais", "Relays", "Relais"), 8,
               SprachText("Relais ", "Relay ", "Relais "), QStringLiteral("R"), false);
}

void TWatchdogRelOutPort::SimStart()
{
    TDOutPort::SimStart();
    RefreshTime = platform::passTickCount64();
}

void TWatchdogRelOutPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    // The card holds its relays only while pulses come: at most one every 6 ms, and only
    // while the run steps, so a stopped or stalled run lets them drop.
    const uint64_t jetzt = platform::passTickCount64();
    if (RefreshTime + 5 >= jetzt)
        return;
    RefreshTime = jetzt;
    if (!schreibe(*this, Daten, uint8_t(PinsHoch(*this))) || !schreibe(*this, Steuer, 1))
        return;
    mySleep(2);
    schreibe(*this, Steuer, 0);
}

TWatchdogRelInPort::TWatchdogRelInPort()
{
    eigenePins(*this, SprachText("Eingänge (220V!)", "Inputs (220V!)", "Entrées (220V!)"), 4,
               SprachText("Eingang ", "Input ", "Entrée "), SprachText("E", "I", "I"), true);
}

void TWatchdogRelInPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    const auto s = lies(*this, Status);
    if (!s)
        return;
    // PAPER END, SELECT, BUSY (inverted by the port), ERROR.
    const bool hoch[] = {(*s & 0x20) != 0, (*s & 0x10) != 0, (*s & 0x80) == 0, (*s & 0x08) != 0};
    for (size_t i = 0; i < std::size(hoch) && i < PinListe.size(); ++i)
        PinListe[i]->SetStatus(hoch[i] ? 5.0L : 0.0L);
}

TWatchdogRel::TWatchdogRel()
{
    eigenePorts<TWatchdogRelOutPort, TWatchdogRelInPort>(
        *this, SprachText("Relaiskarte mit Watchdog", "Relay card with watchdog", "Carte relais avec watchdog"), 8);
    SetHelpContext(37000);
}

QString TWatchdogRel::BiboName()
{
    return SprachText("B+B Relais\rmit Watchdog", "B+B Relay\rwith Watchdog", "Relais B+B\ravec Watchdog");
}

QString TWatchdogRel::Beschriftung() { return SprachText("B+B Relais", "B+B relay", "Relais B+B"); }

void TWatchdogRel::getKonfigData()
{
    if (TPropDialog* dlg = KonfigDialog())
        LptAdressZeilen(*dlg, BasisStr);
}

void TWatchdogRel::setKonfigData()
{
    BasisAdresse = HexTextToInt(BasisStr);
    SetBasisAdresse();
    TIOInterface::setKonfigData();
}
