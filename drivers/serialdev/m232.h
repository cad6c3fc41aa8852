#pragma once
// The ELV M232 module: eight digital lines, each an input or an output as the user sets it, and
// six 10-bit analog inputs, on a short ASCII protocol at 2400 baud. A request is SOH, a letter,
// its data and CR; an answer ends with ACK. The driver serves its three ports in turn: the
// outputs ("W" and the output byte in two hex digits), the digital lines ("t", two hex digits
// back) and one analog channel per turn ("a" and the channel, three hex digits back). A module
// that stops answering is given up after the stale time; the next turn asks again.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <cstdint>
#include <optional>

constexpr uint8_t M232_SOH = 0x01, M232_CR = 0x0D, M232_ACK = 0x06;

// The output byte: every line 1 but the output lines whose pin is at 2.5 or below; the output
// pins go, in order, to the lines that are no input.
uint8_t M232AusgabeByte(const std::array<bool, 8>& bisteEingang, const TIOPort& aus);
// The value of `anzahl` hexadecimal digits; nothing when one is missing or no hex digit.
std::optional<uint16_t> M232Hex(const uint8_t* daten, int anzahl, int stellen);

class TM232DOutPort : public TSerialDOutPort {
public:
    QString ClassName() const override { return QStringLiteral("TM232DOutPort"); }
    // Each line is an input or an output as the dialog sets it.
    bool RichtungWaehlbar(const TPin&) const override { return true; }
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
    bool ErwartetWerte = false;
};

class TM232DInPort : public TSerialDInPort {
public:
    QString ClassName() const override { return QStringLiteral("TM232DInPort"); }
    // Each line is an input or an output as the dialog sets it.
    bool RichtungWaehlbar(const TPin&) const override { return true; }
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
    bool ErwartetWerte = false;
};

class TM232AInPort : public TSerialPort {
public:
    QString ClassName() const override { return QStringLiteral("TM232AInPort"); }
    bool ErwartetWerte = false;
    uint8_t aktKanal = 0;
};

class TM232 : public TSerialBoard {
public:
    TM232();
    QString ClassName() const override { return QStringLiteral("TM232"); }
    QString Praefix() override { return QStringLiteral("M232-"); }
    QString BiboName() override { return QStringLiteral("ELV - M232"); }
    QString Beschriftung() override { return QStringLiteral("ELV - M232"); }

    // 2400 baud, 8N1.
    void setComParams() override;
    void getKonfigData() override;
    void setKonfigData() override;
    // The frame's record, then the eight directions.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    // The turn starts again at the outputs; an awaited line or analog answer is forgotten.
    void reset() override;

    // The directions; the digital ports hold one pin per line of their direction, in line order.
    void SetRichtungen(const std::array<bool, 8>& eingang);
    const std::array<bool, 8>& Richtungen() const { return bisteEingang; }
    int AktPort() const { return fAktPort; }
    TM232DOutPort& Aus() { return *fAus; }
    TM232DInPort& Ein() { return *fEin; }
    TM232AInPort& Analog() { return *fAnalog; }

    std::array<int32_t, 8> DirInt{}; // the drop-downs while the dialog is open: 0 input, 1 output

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    void digitalPinsBauen();
    void frage(TCate& c, uint64_t jetzt, const uint8_t* bytes, int anzahl);
    // The reply of the port asked goes to its pins; false when it does not check.
    bool auswerten();
    void weiter();

    std::array<bool, 8> bisteEingang{true, true, true, true, true, true, true, true};
    TM232DOutPort* fAus;
    TM232DInPort* fEin;
    TM232AInPort* fAnalog;
    int fAktPort = 0;
    bool fModusAus = false; // the analog mode request awaits its ACK
    TStaleAnswer fFrist;
    TAntwortPuffer fAntwort{16};
};
