#pragma once
// ELV's SLA1 four-channel receiver: it sends its measurements on its own as frames from STX
// (0x02) to ETX (0x03), where DLE (0x10) makes the next byte data (DLE DLE is one DLE). A frame
// names its input (byte 1) and carries the value as a signed 32-bit integer in hundredths,
// least significant byte first (bytes 4 to 7). The driver only listens.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/rahmensammler.h"
#include "drivers/serialdev/serialboard.h"

#include <cstdint>
#include <optional>

struct TSLA1Wert {
    int Eingang; // 0 .. 3
    long double Wert;
};
// A frame as collected (STX included, ETX and escapes not): its input and value, or nothing when
// it does not begin with STX, is shorter than 8 bytes or names no input of the four.
std::optional<TSLA1Wert> SLA1Wert(const uint8_t* daten, int anzahl);
// The assembler's form of SLA1 frames.
TRahmenForm SLA1Form();

class TELV_SLA1 : public TEmpfaenger {
public:
    static constexpr uint32_t StilleMs = 2000;

    TELV_SLA1();
    QString ClassName() const override { return QStringLiteral("TELV_SLA1"); }
    QString Praefix() override { return QStringLiteral("SLA1-"); }
    QString BiboName() override { return QStringLiteral("ELV SLA1"); }
    QString Beschriftung() override { return QStringLiteral("ELV SLA1"); }

    // 9600 baud, 8N1; DTR is switched on with every line setting.
    void setComParams() override;
    // "BAUDRATE => 9600", then the frame's rows.
    void getKonfigData() override;

    TSerialPort* EingangPort;

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    TRahmenSammler fRahmen{SLA1Form()};
};
