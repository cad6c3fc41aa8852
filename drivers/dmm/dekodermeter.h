#pragma once
// Meters that send one reading by themselves, readable on a COM port and through a USB-HID
// cable. Each family has one pure decoder (frame bytes in, a reading or a refusal out); the two
// shells here only move bytes: the serial one decodes what the framework gathered for a frame,
// the cable one cuts frames out of the reports (status-byte framing with the family's end test,
// or count-byte lines with a length test), reloads the staleness count-down only for a frame the
// decoder took, and counts every frame it drops.

#include "drivers/dmm/hidmultimeter.h"
#include "drivers/dmm/serialmultimeter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <string_view>

// One decoded frame.
struct TMeterAblesung {
    double Wert = 0;            // channel 1, base units; 0 on overload or when no number shows
    bool Overrange = false;     // the meter's own overload signal: the "Overrange" channel, error pin
    bool Anzeigefehler = false; // the display shows no number (a digit code that is none): error pin
    QByteArray Text;            // the display text (8-bit)
    double Sub = 0;             // channel 2 of a meter with a second display, base units
};

// False for a frame that is refused (too short, a wrong end byte); A is then unchanged.
using TFrameDekoder = bool (*)(QByteArrayView Frame, TMeterAblesung& A);

// Fills A from a number text as the display shows it ("O.L" reads 0; a text that is no number
// reads 0 and marks the display error) and its unit: Text := Zahl, a blank, Einheit; Overrange
// cleared.
void AblesungSetzen(TMeterAblesung& A, std::string_view Zahl, std::string_view Einheit);

// The meter's own overload signal: Overrange set, Text := " O.L ", the unit.
void AblesungUeberlauf(TMeterAblesung& A, std::string_view Einheit);

// An accepted reading onto the meter: channel 1, the second display (channel 2 of three), the
// Overrange channel (the last one) where there is one, the display text; the error pin follows
// an overload in the text, Overrange or the display error.
void AblesungAnwenden(TMultimeter& M, const TMeterAblesung& A);

// A row of display digits as text: Vorzeichen (none when 0), then the N digits ('0' + each
// byte's low nibble) with "." after the first D of them when D < Grenze, else a blank after the
// first min(D, N). T has room for N + 2 characters; returns the length written.
int ZiffernText(char* T, const uint8_t* Ziffern, int N, int D, int Grenze, char Vorzeichen);

// Unit text := Praefix (none when 0) + Einheit, in U (room for 8 characters).
std::string_view EinheitText(char* U, char Praefix, const char* Einheit);

// A meter on a COM port that sends by itself: the line, channels and timer of its row.
class TDekoderMeter : public TSerialMultimeter {
public:
    TDekoderMeter(TModell Modell, TFrameDekoder Dekoder);
    bool CreateMesswert() override;
    void Request_DMM_Data() override {}

protected:
    // A decoded frame the family holds back: nothing shown, counted neither as data nor dropped.
    virtual bool Zurueckhalten(QByteArrayView) { return false; }

private:
    TFrameDekoder fDekoder;
};

// The same meter through its cable. Status-byte cables override FrameEnde; count-byte cables
// call ZeilenKabel in their constructor.
class TDekoderHIDMeter : public THIDMultimeter {
public:
    TDekoderHIDMeter(hidmulti::TModell Modell, TFrameDekoder Dekoder);
    // The staleness count-down, with or without a device.
    void Request_DMM_Data() override { TimeOutZaehlen(); }
    void Receive_DMM_Data() override;
    // DatenPuffer decoded: taken (values, text, reload) or dropped and counted.
    bool CreateMesswert() override;

protected:
    virtual bool Zurueckhalten(QByteArrayView) { return false; }
    // Count-byte framing: the line before CR LF is decoded (with its CR LF, as the meter sent
    // it) when it holds Min .. Max characters; other lengths are dropped and counted.
    void ZeilenKabel(bool SechsBit, int Min, int Max);

private:
    TFrameDekoder fDekoder;
    bool fZeilen = false;
    bool fSechsBit = false;
    int fMin = 0, fMax = 0;
};
