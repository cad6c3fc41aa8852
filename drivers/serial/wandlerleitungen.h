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
enum class TWandlerBoard : uint8_t { Serai18, Serai610, Serai812, Conrad8, ADS12 };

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
};

class TWandlerLeitungen {
public:
    virtual ~TWandlerLeitungen() = default;
    virtual void Setze(TLinie linie, bool an) = 0;
    virtual bool Cts() = 0;
    virtual bool Dsr() = 0;
    virtual void Warte(double ms) = 0;
    // False once the lines could not be reached: what a sequence then read is no reading.
    virtual bool Ok() const = 0;
};

// The lines of the port object (DTR, RTS, break; CTS, DSR). A line that cannot be set raises
// the port object's ECommError, which the serial frame turns into its recovery.
class TComLeitungen final : public TWandlerLeitungen {
public:
    TComLeitungen(TCate& cate, TIOPort& port, const TLeitungsTakt& takt) : fCate(cate), fPort(port), fTakt(takt) {}
    void Setze(TLinie linie, bool an) override;
    bool Cts() override;
    bool Dsr() override;
    void Warte(double ms) override;
    bool Ok() const override;

private:
    TCate& fCate;
    TIOPort& fPort;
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
