#pragma once
// ChromoFlex LED controllers: one USP3 frame per falling edge of the Clock pin, with the 24-bit
// module address, a command byte and a data text. The frame (0xCA, address high byte first,
// length of the data, command, data, CRC-16 over all of it) goes out with every byte after the
// first escaped: 0xCA as CB 00, 0xCB as CB 01. The driver only sends.
//
// A frame holds at most ChromoFlexMaxDaten data bytes; a longer text sends nothing, and the
// driver says so once (log and resource line) until a text fits again.

#include "drivers/serialdev/serialboard.h"

#include <array>
#include <cstdint>

constexpr int ChromoFlexRahmenGroesse = 1001;                         // the unescaped frame
constexpr int ChromoFlexMaxDaten = ChromoFlexRahmenGroesse - 9;       // 992
constexpr int ChromoFlexMaxLeitung = 1 + 2 * (ChromoFlexRahmenGroesse - 1); // every byte escaped

// The frame's address and command from pin values: limited to 0 .. 16777215 and 0 .. 255,
// rounded to the nearest integer (ties to even); not a number gives 0.
uint32_t ChromoFlexAdresse(long double wert);
uint8_t ChromoFlexBefehl(long double wert);
// The escaped frame as it goes on the line, into `leitung` (ChromoFlexMaxLeitung bytes); its
// length, or -1 when the data (one byte per character, its low byte) does not fit a frame.
int ChromoFlexRahmen(uint32_t adresse, uint8_t befehl, const uint16_t* daten, int n, uint8_t* leitung);

class TChromoFlexOutPort : public TSerialPort {
public:
    TChromoFlexOutPort();
    QString ClassName() const override { return QStringLiteral("TChromoFlexOutPort"); }
    enum Pins { Address, Command, Data, Clock };
};

class TChromoFlex : public TSerialBoard {
public:
    TChromoFlex();
    QString ClassName() const override { return QStringLiteral("TChromoFlex"); }
    QString Praefix() override { return QStringLiteral("USP3-"); }
    QString BiboName() override { return QStringLiteral("ChromoFlex"); }
    QString Beschriftung() override { return QStringLiteral("ChromoFlex"); }
    // 9600 baud, 8N1.
    void setComParams() override;
    // The driver record, then the COM index as a tagged integer.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;
    // The frame's line, with the refused data text while there is one.
    void getResources() override;

    int Gesendet() const { return fGesendet; }
    // The length of the data text last refused; 0 while the texts fit.
    int ZuLang() const { return fZuLang; }

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    TChromoFlexOutPort* fPort;
    bool fTakt = false; // the Clock level last seen
    int fGesendet = 0;
    int fZuLang = 0;
    std::array<uint8_t, ChromoFlexMaxLeitung> fLeitung{};
};
