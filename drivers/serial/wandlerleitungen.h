#pragma once
// Converter boards that hang on the handshake lines of a COM port: the driver clocks them with
// DTR or RTS, shifts command bits out on the other line or the break state, and reads their
// serial output on CTS (and their ready flag on DSR). Each board's bit sequence is written once
// against a small line seam; a path (the port object, or the UART's registers by port I/O) is
// a backend of the seam, and its pacing (register writes repeated, delay reads, waits) is a
// parameter of the path. The order of line changes is the board's and the same on every path.

#include <cstdint>

class TCate;
class TIOPort;

enum class TLinie : uint8_t { Dtr, Rts, Break };

// The boards; the drivers of both paths are rows over them.
enum class TWandlerBoard : uint8_t { Serai18, Serai610, Serai812, Conrad8, ADS12, LTC2400 };

// The input pins of a board with their value and converter ranges. `kurzJeSprache`: the SERAI
// 8-12's short names follow the language ("K", "CH", "C"), else they are "CH" + n.
void WandlerPinsAnlegen(TIOPort& port, TWandlerBoard board, bool kurzJeSprache);
// The converter range of the pins: 0 .. hoch.
void WandlerBereich(TIOPort& port, uint16_t hoch);

// How a path paces a board. Waits are ms on the board's port (TIOPort::mySleep: a negative time
// waits without processing messages); 0 does not wait.
struct TLeitungsTakt {
    int Schreibungen = 1;     // every register write is issued this many times
    int Verzoegerungen = 0;   // delay reads (register +0, result dropped) after each register write
    double NachAenderung = 0; // after every line change
    double TaktHoch = 0;      // after the clock went on
    double TaktTief = 0;      // after the clock went off (in a reading)
    double Wandlung = 0;      // between the start of a conversion and its reading
    double NachLesung = 0;    // after one reading, before the step ends
    uint32_t Abstand = 0;     // ms from one reading to the next at least (time-gated boards)
    // The port object's break call purges both queues; a board clocked by written bytes sets
    // the break state alone, so no clock byte still on its way is dropped.
    bool BreakOhneLeeren = false;
};

class TWandlerLeitungen {
public:
    virtual ~TWandlerLeitungen() = default;
    virtual void Setze(TLinie linie, bool an) = 0;
    virtual bool Cts() = 0;
    virtual bool Dsr() = 0;
    // One byte 0x00 on the transmit line: its start bit clocks the boards clocked that way.
    virtual void Startbit() = 0;
    virtual void Warte(double ms) = 0;
    // False once the lines could not be reached: what a sequence then read is no reading.
    virtual bool Ok() const = 0;
};

// The lines of the port object (DTR, RTS, break; CTS, DSR). A line that cannot be set raises
// the port object's ECommError, which the serial frame turns into its recovery. With a board's
// port, waits are that port's (TIOPort::mySleep); without one they are waits on the wall clock
// that process nothing, for transfers that must run whole inside one pass.
class TComLeitungen final : public TWandlerLeitungen {
public:
    TComLeitungen(TCate& cate, TIOPort& port, const TLeitungsTakt& takt) : fCate(cate), fPort(&port), fTakt(takt) {}
    TComLeitungen(TCate& cate, const TLeitungsTakt& takt) : fCate(cate), fPort(nullptr), fTakt(takt) {}
    void Setze(TLinie linie, bool an) override;
    bool Cts() override;
    bool Dsr() override;
    void Startbit() override;
    void Warte(double ms) override;
    bool Ok() const override;

private:
    TCate& fCate;
    TIOPort* fPort;
    const TLeitungsTakt& fTakt;
};

// The lines of a PC UART (8250/16550 registers) at `basis`: DTR and RTS are bits 0 and 1 of the
// modem control register (+4), break is bit 6 of the line control register (+3), CTS and DSR are
// bits 4 and 5 of the modem status register (+6). Every line change is a read-modify-write of
// one register. The first access that fails marks the port (TIOPort::PortIOAusfall) and ends
// every later access of this object, so no reading is made up from a failed read.
class TUartLeitungen final : public TWandlerLeitungen {
public:
    static constexpr uint16_t Daten = 0, Ier = 1, Lcr = 3, Mcr = 4, Msr = 6;

    TUartLeitungen(uint16_t basis, TIOPort& port, const TLeitungsTakt& takt) : fBasis(basis), fPort(port), fTakt(takt) {}
    void Setze(TLinie linie, bool an) override;
    bool Cts() override;
    bool Dsr() override;
    void Startbit() override { Schreibe(Daten, 0); }
    void Warte(double ms) override;
    bool Ok() const override { return fOk; }

    // One register, for a board's own set-up.
    void Schreibe(uint16_t offset, uint8_t wert);
    uint8_t Lies(uint16_t offset);
    void Verzoegere(int lesungen);

private:
    uint16_t fBasis;
    TIOPort& fPort;
    const TLeitungsTakt& fTakt;
    bool fOk = true;
};

// ---------------------------------------------------------------------------------------------
// The boards' sequences.

// SERAI 1-8: a start pulse on RTS, then eight clocks on DTR, CTS taken before each (MSB first).
uint8_t Serai18Lesen(TWandlerLeitungen& l, const TLeitungsTakt& t);

// SERAI 6-10 (pipelined): shifts the 4-bit address out on RTS and `bits` result bits in on CTS,
// MSB first; the result is the conversion of the address sent by the previous reading.
uint16_t Serai610Lesen(TWandlerLeitungen& l, uint8_t adresse, int bits);
// The converter's reference channels: low 12, high 13, middle 11. At most 11 attempts (a clock
// pulse between them); true when the three readings fit a converter of `bits` bits.
bool Serai610Synchronisieren(TWandlerLeitungen& l, int bits);

// SERAI 8-12: control byte of pin k (0 .. 7), then sixteen clocks of which the first twelve
// carry the result, MSB first.
uint8_t Serai812Steuerbyte(int kanal);
uint16_t Serai812Lesen(TWandlerLeitungen& l, const TLeitungsTakt& t, int kanal);

// Conrad 8-channel converter (pipelined): the channel's 12-character command, sent from its last
// character, while the result of the previous command comes in on CTS inverted (bit 11 first).
const char* Conrad8Befehl(int kanal);
uint16_t Conrad8Lesen(TWandlerLeitungen& l, int kanal);

// ADS12: clock RTS, data to the converter DTR, chip select the break state (on: deselected),
// data from the converter CTS inverted.
constexpr uint16_t ADS12Ungueltig = 10000; // a one in the four trailing bit slots
uint8_t ADS12Steuerbyte(int kanal);
void ADS12Starten(TWandlerLeitungen& l, int kanal);
uint16_t ADS12Auswerten(TWandlerLeitungen& l, const TLeitungsTakt& t);

// One step of a board on `port`'s pins: one channel (the ADS12 all eight), the pipelined boards'
// value on the pin of the address sent the reading before. SERAI 6-10 and the Conrad converter
// read only when Abstand passed since the last step that passed the gate (`startZeit`, 32-bit
// ms); SERAI 6-10 also only with DSR on, and with `bits610` 0 (no converter) never. Nothing is
// stored once the lines failed.
void WandlerSchritt(TWandlerLeitungen& l, const TLeitungsTakt& t, TWandlerBoard board, TIOPort& port, uint8_t& aktKanal,
                    uint32_t& startZeit, int bits610);

// ELV LTC2400 board: break on, off, on (the break stays on), 10 ms, then an RTS pulse.
void LTC2400Starten(TWandlerLeitungen& l);
// One conversion word: an RTS pulse, then 32 clocks on DTR with CTS sampled before each (b1
// first). The signed count: b5 .. b32 as the value, b3 the sign (0: minus 2^28), b4 the extended
// range above full scale (plus 0x0FFFFFFF).
int32_t LTC2400Lesen(TWandlerLeitungen& l);
constexpr long double LTC2400Vollausschlag = 268435455.0L;

// ---------------------------------------------------------------------------------------------
// Shift-register boards (Kolter V-Modul family and mini modules): RTS frames a transfer, DTR
// carries data to the board, CTS data from it, and one clock moves the registers one bit.

enum class TSchiebeTakt : uint8_t {
    BreakPuls,    // break off, on, off: the RS232 boards
    BreakAusNull, // break off, then one byte 0x00, whose start bit clocks: the USB I/O boards
    Null,         // one byte 0x00: the USB A/D boards
};
void SchiebeTakten(TWandlerLeitungen& l, TSchiebeTakt takt);
// The boards' line reset: break off, DTR off, RTS off, 5 ms; then 8 times DTR off, RTS on,
// 3 ms, DTR off, RTS off.
void SchiebeFreigeben(TWandlerLeitungen& l);
// One register write: RTS on; `bits` bits of `wort`, least significant first, each put on DTR
// and clocked; RTS off.
void SchiebeAus(TWandlerLeitungen& l, TSchiebeTakt takt, uint16_t wort, int bits);
// The board loads its input register: DTR on, DTR off.
void SchiebeLaden(TWandlerLeitungen& l);
// One register read after the load: `bits` bits, least significant first, each CTS sampled
// (bit 1 when on), then one clock.
uint16_t SchiebeEin(TWandlerLeitungen& l, TSchiebeTakt takt, int bits);
