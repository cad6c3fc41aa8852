#pragma once
// Meters and instruments that send their reading as a line of text: the fields are found by
// separators or by position in the gathered text. Each protocol is a pure decoder over that text
// (a row of the table in textmeter.cpp: decoder, request bytes, overrange channel, channel
// names), so the meter object only gathers and applies. A line that is no reading (a value text
// that is no number, a unit code outside the table, a line that fails its test) is dropped and
// counted; the values stay as they were. Overload texts stay overload readings.
//
// TTextMeter: every protocol that uses the framework's frame cycle (Protek 506, VC 350, the B+B
// instruments, the Sartorius balance, PCE-910, LX 1108). TVC6x5 gathers up to LF itself;
// TGDM70x polls the port from its own 10 ms receive timer and decodes every frame from its STX to
// the next; TPCE_T390
// cuts the stream into 16-byte blocks, one per probe, and finds its step again after a bad one.

#include "drivers/dmm/serialmultimeter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

constexpr int TextMaxKanaele = 4;

// One gathered text of protocol `Modell` into the channel values (Werte: TextMaxKanaele values,
// before and after) and the display text (8-bit). False: the text is refused and Werte and Text
// are unchanged. Models without a text decoder refuse everything.
bool TextDekodieren(TModell Modell, QByteArrayView Daten, double* Werte, QByteArray& Text);

// The display text a PCE-T390 builds over one cycle of four probes.
struct TT390Zustand {
    char Text[4 * 24 + 8];
    int Laenge = 0;
};
// One 16-byte block of the PCE-T390. True when it was taken (a value or "-----;"); Fertig is set
// when probe 4 completed the display text (then Text holds it and the state starts anew).
bool T390Block(QByteArrayView Block, TT390Zustand& Z, double* Werte, QByteArray& Text, bool& Fertig);

class TTextMeter : public TSerialMultimeter {
public:
    explicit TTextMeter(TModell Modell);
    bool CreateMesswert() override;
    void Request_DMM_Data() override; // the row's request bytes; nothing for meters that send alone

protected:
    void ErsteAnfrage() override;
    // Decodes Daten and applies the values and the text; false when refused.
    bool Anwenden(QByteArrayView Daten);

    const TModell fModell;
};

class TVC6x5 : public TTextMeter {
public:
    explicit TVC6x5(TModell Modell);
    // Appends what is waiting; every LF ends a line that is decoded at once. Bytes that waited
    // through a pause longer than a frame are a line cut short: dropped, and the first line after
    // them is read only when it is no line's rest (the dropped head and it make no line that
    // reads otherwise).
    void CommRXChar(int32_t Count) override;
    static constexpr qsizetype MaxPuffer = 64; // a few lines; without LF the oldest bytes go

private:
    bool IstRest(QByteArrayView Zeile) const;
    uint64_t fLetzteBytes = 0; // when bytes came last (the system clock's ms)
    QByteArray fKopf;          // the head of a line a pause cut, until the line after it ends
};

class TGDM70x : public TTextMeter {
public:
    explicit TGDM70x(TModell Modell);
    // Every 10 ms: takes what is waiting and decodes each frame an STX closes, in turn; after
    // 100 ticks without data the meter is no longer ready (the values stay).
    void OnReceiveTimer() override;

    int32_t TimeOutCount = 0;
    QByteArray ReceiveString; // from the newest STX on, bounded by the row's shape
};

class TPCE_T390 : public TTextMeter {
public:
    explicit TPCE_T390(TModell Modell);
    void setAnschluss(uint8_t Port) override; // a new port starts the blocks and the text anew
    bool CreateMesswert() override;

    QByteArray Puffer; // received bytes not yet cut into blocks
    TT390Zustand MWS;
    int32_t Uebersprungen = 0; // bytes passed over since the last good block
    uint64_t LetzteBytesMs = 0; // when the last bytes came
};
