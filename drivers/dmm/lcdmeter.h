#pragma once
// Meters that send an image of their display rather than a number. TDT_4000ZC and TVA18B: 14 or
// 15 bytes, each with its index in the high nibble and four LCD segment bits in the low one;
// THC608 (VC 608): the whole LCD as a bit map in nibble pairs between "[" and "]"; TMetexMS1280:
// a 9-byte frame of BCD digits and a unit code for its main and sub display. Digits, point, sign,
// prefix and unit are rebuilt from the segment and unit tables. A digit outside the tables is no
// reading: the frame is dropped and counted (the VC 608 shows such a display as " O.L").
//
// The decoders stand apart from any port: each takes the frame bytes and writes the channels and
// display text of a meter object only for a frame it accepts.

#include "drivers/dmm/serialmultimeter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

// The number of a display as the meters show it, with the system's number format: `Nachkomma`
// decimals, with thousands separators when `Tausender`.
QByteArray AnzeigeZahl(double Wert, int Nachkomma, bool Tausender);

// The segment frames of the DT 4000 ZC and the VA18B (the VA18B's variant 1 is the DT 4000 ZC's
// without "hFE"; variant 2 is its 15-byte frame with other segment weights).
enum class TSegmentArt : uint8_t { DT4000ZC, VA18B1, VA18B2 };
// A digit from the two bytes of its segments; blank reads 0; -1 when the pattern is no digit.
int SegmentZiffer(TSegmentArt Art, uint8_t Byte1, uint8_t Byte2);
// `Frame` holds index byte k at k - 1; at least 14 bytes whose indices run 1, 2, ... .
TFrameErgebnis SegmentDekodieren(TSegmentArt Art, QByteArrayView Frame, TMultimeter& M);

// The VC 608's bit map. A digit from its seven segment bits (a 1 .. g 64); blank reads 0; 255 for
// a pattern that is no digit.
uint8_t HC608Segment(uint8_t Bits);
// The bytes of a bracketed frame "[" ... "]" and what follows (the pairs of characters, the
// second of each pair the high nibble).
QByteArray HC608Bytes(QByteArrayView Klammer);
// PAlt: the point position of the previous frame; a new one holds the frame back.
TFrameErgebnis HC608Dekodieren(QByteArrayView Bytes, int32_t& PAlt, TMultimeter& M);

// The MS-1280's 9 bytes into its main value, sub value and Overrange (three channels).
constexpr int MS1280Laenge = 9;
TFrameErgebnis MS1280Dekodieren(QByteArrayView Frame, TMultimeter& M);
// The unit of a unit code for display 0 (main) or 1 (sub); empty for codes not in the table.
QByteArray MS1280Einheit(uint8_t Code, int Anzeige);

class TDT_4000ZC : public TSerialMultimeter {
public:
    explicit TDT_4000ZC(TModell Modell);
    bool CreateMesswert() override;
    void Request_DMM_Data() override {}
    // Takes every waiting byte and decodes each whole 14-byte frame in turn.
    void CommRXChar(int32_t Count) override;
};

class TVA18B : public TSerialMultimeter {
public:
    explicit TVA18B(TModell Modell);
    ~TVA18B() override;
    bool CreateMesswert() override;
    void Request_DMM_Data() override {}
    // The poll: frames are cut at the wrap of the byte index; 15-byte frames switch to variant 2
    // and a 100 ms poll. Once a frame was read, an index past its length is noise until the
    // meter falls silent. Ten ticks without a frame clear the values and the learnt length.
    void OnReceiveTimer() override;

    int32_t numTXbytes = 0;
    int32_t ByteNoAlt = 0;
    uint8_t Variante = 1;
    uint8_t rxBytes[15] = {};

private:
    bool fLauf = false;    // rxBytes holds 1 .. ByteNoAlt of one frame without a gap
    bool fGelesen = false; // that frame was decoded already
};

class THC608 : public TSerialMultimeter {
public:
    explicit THC608(TModell Modell);
    bool CreateMesswert() override;
    void Request_DMM_Data() override {}
    void CommRXChar(int32_t Count) override;

    QByteArray StreamedData;
    int32_t PAlt = 0;
};

class TMetexMS1280 : public TSerialMultimeter {
public:
    explicit TMetexMS1280(TModell Modell);
    // 9-byte frames back to back, each decoded in turn; a burst of any other length flushes the
    // port and shows "----" until the next good frame.
    bool CreateMesswert() override;
    // Starts the frame timer, whose tick reads the frame.
    void CommRXChar(int32_t Count) override;
};
