#pragma once
// The auxiliary lines every network module carries besides the device it tunnels for: six
// digital outputs D2..D7, an LED and six inputs C0..C5, switched by text commands ("AUXD4ON",
// "LEDOFF") and read with "GETAUX" (four hexadecimal characters).
//
// An output change stays pending until its command went out; an output whose read-back differs
// from its pin is sent again, so a dropped command is repaired by the next status.

#include "drivers/modules/lanboxinterface.h"

#include <cstdint>

// "R": the port "READ" (C0..C5, D2..D7, LED; set by the driver); "W": "WRITE" (D2..D7, LED).
class TQUIRBA_Sidebox_NET_DIO : public TIOPort {
public:
    TQUIRBA_Sidebox_NET_DIO() { setPortChar(QLatin1Char('R')); }
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Sidebox_NET_DIO"); }
    void setPortChar(QChar aChar);
};

// The "READ" port word of a GETAUX value: C0..C5 (bits 8..13) to bits 0..5, D2..D7 (bits 2..7)
// to bits 6..11, the LED (bit 0) to bit 12.
uint16_t SideboxPortWort(uint16_t aux);
// The command that switches output i of "WRITE" (0..5: D2..D7, 6: the LED).
QByteArray SideboxBefehl(int i, bool hoch);

class TQUIRBA_Sidebox_NET : public TLanboxInterface {
public:
    TQUIRBA_Sidebox_NET();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Sidebox_NET"); }
    QString Praefix() override { return QStringLiteral("Lanbox"); }
    QString BiboName() override { return QStringLiteral("Lanbox / AUX"); }
    QString Beschriftung() override { return QStringLiteral("Lanbox / AUX"); }
    int LanboxTyp() const override { return LanboxAlle; }

    void getKonfigData() override;
    void SimStart() override;
    // The frame's record (host, port), then RequestDelay and NurLesen.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    TQUIRBA_Sidebox_NET_DIO* StatusPort = nullptr;
    TQUIRBA_Sidebox_NET_DIO* OutPort = nullptr;
    bool NurLesen = true;

protected:
    // Changed outputs, each its own datagram, then "GETAUX".
    void Anfragen(uint64_t jetzt) override;
    int AntwortLaenge() const override { return 4; }
    bool Beantwortet(const uint8_t* antwort, int laenge) override;

private:
    // Outputs changed and not yet sent (bit i: pin i of "WRITE").
    uint8_t fOffen = 0;
};
