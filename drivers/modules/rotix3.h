#pragma once
// The maker's encoder module "Rotix3": counters CN1-CN3 (32 bits) and Z1-Z3 (16 bits), each
// reset or loaded by a falling edge of its pin, ports B, C and D as inputs, port D as outputs
// with settable directions, and one 8-bit value FREQ. A 5-byte request (command, 32-bit value)
// gets a 21-byte reply. TQUIRBA_Incr reaches it on a COM port, TQUIRBA_Rotix3_NET through a
// network module; both share the codec, the ports and the command choice below.

#include "drivers/modules/lanboxinterface.h"
#include "drivers/modules/pinnix.h"
#include "drivers/modules/vexoseriell.h"
#include "drivers/serial/pacing.h"

#include <array>
#include <cstdint>

constexpr int Rotix3AnfrageLaenge = 5;
constexpr int Rotix3AntwortLaenge = 21;

// Commands: 0 read only, 'A'+i reset counter i, 'G'+i load counter i (CN1 .. CN3, Z1 .. Z3),
// 'Z' directions of port D, 'Y' outputs of port D, 'X' the FREQ value.
std::array<uint8_t, Rotix3AnfrageLaenge> Rotix3Anfrage(uint8_t befehl, int32_t wert);

struct TRotix3Antwort {
    uint8_t PinB = 0, PinC = 0, PinD = 0;
    std::array<int32_t, 6> Zaehler{}; // CN1 .. CN3, Z1 .. Z3 (the 16-bit ones sign-extended)
};
// False unless exactly 21 bytes.
bool Rotix3AntwortLesen(const uint8_t* daten, int anzahl, TRotix3Antwort& a);

// The "Z" byte: direction pins D2-D7 (high = input) to the module's bits 2-7, 1 = output.
inline uint8_t Rotix3Richtung(uint16_t richtungsWort) { return uint8_t(~((richtungsWort & 0x3F) << 2)); }
inline uint8_t Rotix3Ausgaenge(uint16_t ausgangsWort) { return uint8_t((ausgangsWort & 0x3F) << 2); }

// A counter port (1-3: "CN" 1-3, 4-6: "Z" 1-3): the count, the value to load, load and reset.
class TQUIRBA_IncrCounterPort : public TIOPort {
public:
    QString ClassName() const override { return QStringLiteral("TQUIRBA_IncrCounterPort"); }
    void setCounterNo(int n);
    TPin& Wert() { return *PinListe[0]; }
    TPin& Laden() { return *PinListe[2]; }
    TPin& Ruecksetzen() { return *PinListe[3]; }
    // The load value: the write pin rounded to an integer, halves to even, within 32 bits.
    int32_t LadeWert() const;
};

// The digital ports, built by their letter as those of the general-purpose I/O module.
class TQUIRBA_IncrDigitalPort : public TQUIRBA_MultiDigitalPort {
public:
    QString ClassName() const override { return QStringLiteral("TQUIRBA_IncrDigitalPort"); }
};

// What both encoder drivers share: the ports in their order, the edge flags, the last values
// sent and the command choice.
class TRotix3Kern {
public:
    // Builds the ports into the driver's port list.
    void PortsBauen(TIOInterface& treiber);

    // Takes the falling edges of the load and reset pins into flags (a rising edge is only
    // recorded); a flag stays until its command is sent.
    void KantenErfassen();
    // Every flag cleared: edges taken before this are not sent.
    void FlagsLoeschen();
    // Directions, outputs and FREQ count as unknown: the next requests send "Z", "Y", "X".
    void Neustart();
    // The next command, first match wins: a reset, a load, "Z", "Y", "X", else 0 (read only).
    // The flag or the value sent is taken as done.
    uint8_t BefehlWaehlen(int32_t& wert);
    // A command that never left: its flag or value is due again.
    void Zuruecknehmen(uint8_t befehl);
    void Anwenden(const TRotix3Antwort& a);
    // The rows "Optionen" and "Request Delay [ms] " of both drivers' dialogs.
    static void KonfigOptionen(TIOInterface& t, int32_t* requestDelay);

    std::array<TQUIRBA_IncrCounterPort*, 6> Zaehler{};
    TQUIRBA_IncrDigitalPort *PortInB = nullptr, *PortInC = nullptr, *PortInD = nullptr;
    TQUIRBA_IncrDigitalPort *PortOutD = nullptr, *PortDirD = nullptr;
    std::array<bool, 6> ResetFlag{}, LoadFlag{};
    TChangeGate<uint8_t> PortDirAlt, PortDAlt, FreqAlt;
};

class TQUIRBA_Incr : public TVexoSerial {
public:
    TQUIRBA_Incr();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Incr"); }
    QString Praefix() override { return QStringLiteral("Vexo"); }
    QString BiboName() override { return QStringLiteral("Vexo / Rotix3"); }
    QString Beschriftung() override { return QStringLiteral("Vexo / Rotix3"); }

    void MachEsJetzt() override;
    void SimStart() override;
    void getKonfigData() override;
    void setKonfigData() override;
    // The frame's record (COM index as a raw byte), then RequestDelay.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    TRotix3Kern Kern;

private:
    TRotix3Antwort fAntwort;
};

// The same module tunnelled through a network module. Edges are taken into flags in every pass,
// also outside a run, so none is lost while a request is out; every request waits for the gate.
class TQUIRBA_Rotix3_NET : public TLanboxInterface {
public:
    TQUIRBA_Rotix3_NET();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Rotix3_NET"); }
    QString Praefix() override { return QStringLiteral("Lanbox"); }
    QString BiboName() override { return QStringLiteral("Lanbox / Rotix3"); }
    QString Beschriftung() override { return QStringLiteral("Lanbox / Rotix3"); }
    int LanboxTyp() const override { return LanboxRotix3; }

    void MachEsJetzt() override;
    // Flags of edges before the start are not sent; directions, outputs and FREQ go out anew.
    void SimStart() override;
    void getKonfigData() override;
    // Host, port (the frame's record), then RequestDelay.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    TRotix3Kern Kern;

private:
    TRotix3Antwort fAntwort;
};
