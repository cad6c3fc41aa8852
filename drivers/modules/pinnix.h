#pragma once
// The general-purpose I/O module "Pinnix": three 6-bit digital ports B, C, D (each pin an input or
// an output) and six 10-bit analog inputs with a selectable reference, over a serial port
// (TQUIRBA_Multi) or tunnelled through a network module (TQUIRBA_Pinnix_NET). Both speak the same
// frames: a 7-byte request (reference, directions, outputs) answered by 15 bytes (pin states and
// the six converter values); the network form adds a read-only request answered by 24 bytes that
// also report the module's pin directions.

#include "drivers/modules/lanboxinterface.h"
#include "drivers/serial/pacing.h"
#include "drivers/serial/serialinterface.h"

#include <array>
#include <cstdint>

// A digital port of the module by its letter: "B".."D" read, "H".."J" write (the letter six
// places before), "K".."M" direction (nine places before; a high pin makes that module pin an
// input).
class TQUIRBA_MultiDigitalPort : public TIOPort {
public:
    QString ClassName() const override { return QStringLiteral("TQUIRBA_MultiDigitalPort"); }
    void setPortChar(QChar c);
    QChar Buchstabe() const { return fBuchstabe; }
    // The Pinnix's read and write ports are its lines, whose directions its direction ports set;
    // so is the Rotix3's port D.
    bool RichtungWaehlbar(const TPin& p) const override { return Linien && p.PinType == ptDigital; }
    bool Linien = false;

private:
    QChar fBuchstabe;
};

class TQUIRBA_MultiAInPort : public TIOPort {
public:
    TQUIRBA_MultiAInPort();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_MultiAInPort"); }
    int32_t VRefSel = 2; // "EXTERNAL", "VCC", "INTERNAL 1.1 V"
    int32_t VREF = 1100; // mV: full scale of every pin
};

class TQUIRBA_Pinnix_NET_DIO : public TQUIRBA_MultiDigitalPort {
public:
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Pinnix_NET_DIO"); }
};

class TQUIRBA_Pinnix_NET_AIN : public TQUIRBA_MultiAInPort {
public:
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Pinnix_NET_AIN"); }
};

// The frames, apart from any port.
constexpr int PinnixAnfrageLaenge = 7;
constexpr int PinnixAntwortLaenge = 15;
constexpr int PinnixRueckleseLaenge = 24;
// Directions high = input (port D in bits 2..7), sent inverted over the whole byte; outputs as
// they are. `lesen` sets bit 7 of the reference code: a read-only request.
std::array<uint8_t, PinnixAnfrageLaenge> PinnixAnfrage(int32_t vrefSel, const std::array<uint8_t, 3>& richtung,
                                                       const std::array<uint8_t, 3>& ausgaenge, bool lesen);
// A reply's converter value of input i (0..5); above 1023 the reply is no reply of the module.
inline uint16_t PinnixWandlerWert(const uint8_t* antwort, int i)
{
    return uint16_t(antwort[3 + 2 * i] << 8 | antwort[4 + 2 * i]);
}
bool PinnixAntwortGueltig(const uint8_t* antwort);

// The ports of one module in the order of the port list, and what both drivers do with them.
struct TPinnixPorts {
    std::array<TQUIRBA_MultiDigitalPort*, 3> In{}, Out{}, Dir{};
    TQUIRBA_MultiAInPort* AIN = nullptr;
    // Makes the ten ports of `treiber`, the network classes when `netz`.
    void Bauen(TIOInterface& treiber, bool netz);
    // The direction (high = input) and output words of port p (0 B, 1 C, 2 D) as frame bytes.
    uint8_t RichtungsByte(int p) const;
    uint8_t AusgabeByte(int p) const;
    // A valid 15- or 24-byte reply: pin states and converter values.
    void Anwenden(const uint8_t* antwort);
    // The reference rows "ADC VREF", "SOURCE", "VREF [mV] ".
    void ReferenzZeilen(TIOInterface& treiber);
};

class TQUIRBA_Multi : public TSerialInterface {
public:
    // A reply not complete after this long is given up, and the next request goes out.
    static constexpr uint32_t AntwortFristMs = 2000;

    TQUIRBA_Multi();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Multi"); }
    QString Praefix() override { return QStringLiteral("Vexo"); }
    QString BiboName() override { return QStringLiteral("Vexo / Pinnix"); }
    QString Beschriftung() override { return QStringLiteral("Vexo / Pinnix"); }

    // 57600 baud, 8N1.
    void setComParams() override;
    void getKonfigData() override;
    void SimStart() override;
    // Every RequestDelay ms: input flushed, the request with the circuit's directions and
    // outputs; its reply is collected over the following passes and taken once whole.
    void MachEsJetzt() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    TPinnixPorts Ports;
    int32_t RequestDelay = 0;
    bool Requested() const { return fTakt.Ausstehend; }
    int Gesammelt() const { return fDaten.Anzahl(); } // bytes of the awaited reply so far

private:
    void anfragen(TCate& c, uint64_t jetzt);
    TDelayForm fTakt;
    TStaleAnswer fFrist{AntwortFristMs};
    TAntwortPuffer fDaten{PinnixAntwortLaenge};
};

class TQUIRBA_Pinnix_NET : public TLanboxInterface {
public:
    TQUIRBA_Pinnix_NET();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Pinnix_NET"); }
    QString Praefix() override { return QStringLiteral("Lanbox"); }
    QString BiboName() override { return QStringLiteral("Lanbox / Pinnix"); }
    QString Beschriftung() override { return QStringLiteral("Lanbox / Pinnix"); }
    int LanboxTyp() const override { return LanboxPinnix; }

    void getKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    TPinnixPorts Ports;
    bool NurLesen = true;   // write access prohibited: only read
    bool NoChanges = true;  // the last request carried no change
    std::array<uint8_t, 3> DirReadback{}; // the module's directions as read back, high = input
    bool HasteReadBack = false;           // a read-back came since the last request

protected:
    void Anfragen(uint64_t jetzt) override;
    int AntwortLaenge() const override { return NurLesen || NoChanges ? PinnixRueckleseLaenge : PinnixAntwortLaenge; }
    bool Beantwortet(const uint8_t* antwort, int laenge) override;

private:
    // A write whose reply did not come: the next request writes again.
    bool fSchreibenOffen = false;
    // No read-back since the driver was made: every direction pin counts as changed.
    bool fRichtungBekannt = false;
};
