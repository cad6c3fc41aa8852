#pragma once
// The Voltcraft PSP laboratory power supply: 3-byte frames (command, high byte, low byte) both
// ways. A round of requests sets the key lock, asks voltage, current and over-temperature, sends
// the limits and the output voltage, and switches the output when its pin changed; one frame per
// step, 100 ms apart. Until the supply answers, a round asks only for its model id. "ERROR" goes
// high after 10 rounds without an answer (the read pins fall to 0) and while the port is closed.
// An open OUTPUT ENABLE pin counts as off. With "Auto OFF" the stop switches the output off;
// it always unlocks the keys, through the driver's own port object, and says so once when the
// frames could not go out.
// Each answer is taken for the read command last sent only: it must start with that command and
// is complete at three bytes; bytes before it, after it, or of an answer cut short when the next
// frame goes out are dropped and counted, as is a reading beyond the model's range (5 % above).

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/netzgeraet.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <cstdint>

// The limits and factors of a model by its id (1 .. 3; anything else the largest).
struct TPSPModell {
    long double MaxVolt, MaxAmpere;
    long double UFaktor, UMaxFaktor, IFaktor, IDivisor;
};
const TPSPModell& PSPModell(uint8_t devID);
std::array<uint8_t, 3> PSPRahmen(uint8_t befehl, uint16_t wert = 0);

class TPSVC : public TSerialBoard {
public:
    static constexpr uint32_t PauseMs = 100;
    static constexpr int StilleRunden = 10;

    TPSVC();
    QString ClassName() const override { return QStringLiteral("TPSVC"); }
    QString Praefix() override { return QStringLiteral("PSP-"); }
    QString BiboName() override { return QStringLiteral("Voltcraft\rPSP Power Supply"); }
    QString Beschriftung() override { return QStringLiteral("PSP"); }
    // 2400 baud, 8N1, lines left as they are.
    void setComParams() override;
    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    // The driver record, the COM index as a tagged Int, "Auto OFF".
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    TSerialPort* SetPort;
    TSerialPort* GetPort;
    bool AutoOff = false;
    uint8_t DevID = 0;
    int32_t ERRCount = 0;   // rounds of the full sequence left since the last answer
    bool StartFlag = false; // output enable goes out in the next round whatever its level

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    void lesen(TCate& c);
    bool auswerten(); // the frame in fRahmen onto the pins; false when refused
    bool rundeSchritt(TCate& c); // the next frame of the round; false when the round is over
    void fehler(bool hoch);

    TSendePause fPause;
    int fSchritt = 0;     // the frame of the round that goes out next
    int fStille = StilleRunden; // rounds left before "ERROR"
    bool fFehler = false;
    TAnkunftsWache fWache;
    uint8_t fErwartet = 0; // the read command whose answer is awaited; 0: none
    std::array<uint8_t, 3> fRahmen{};
    int fRahmenN = 0; // bytes of the answer collected so far
};
