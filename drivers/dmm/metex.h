#pragma once
// Meters that answer "D" with one fixed 14-character line per measuring channel: characters
// 1-2 mode, 3-9 value ("OL" or "O.L" on overload), 10-13 unit with prefix, 14 line end.
// TMetex: Metex standard and four-channel meters (last channel Overrange); TME32: the ME family,
// whose request goes out on a delay timer; TVC6x0: VC 630/650/670 (no Overrange channel, "Hz"
// outside mode "FG" means kHz).

#include "drivers/dmm/serialmultimeter.h"

#include <QByteArray>

class TMetex : public TSerialMultimeter {
public:
    explicit TMetex(TModell Modell);
    bool CreateMesswert() override;

protected:
    void ErsteAnfrage() override; // two requests: the first often goes unanswered
};

class TME32 : public TMetex {
public:
    explicit TME32(TModell Modell);
    ~TME32() override;
    // Starts KTimer; the "D" goes out on its tick.
    void Request_DMM_Data() override;
    void OnKTimer();
    void TimerStoppen() override;

    TMMTimer KTimer;
};

class TVC6x0 : public TMetex {
public:
    explicit TVC6x0(TModell Modell);
    bool CreateMesswert() override;
};

// The decoding of one buffer, apart from any port. Werte holds the `Kanaele` channel values
// before and after (with an Overrange channel, the last one); Text gets the display text.
// False for a buffer that is refused (length, a value text that is no number): then Werte and
// Text are unchanged.
enum class TMetexArt : uint8_t { Metex, VC6x0 };
constexpr int MetexZeile = 14;
constexpr int MetexMaxKanaele = 8;
bool MetexDekodieren(TMetexArt Art, const char* Daten, int Laenge, double* Werte, int Kanaele, QByteArray& Text);
