#pragma once
// Converter boards on the handshake lines, as the test's side of the cable: each sees the line
// changes in order (LineBoard) and answers on CTS (and DSR). They hang on the simulated lines of
// a COM port (SimulatedLines::setBoard) or on a simulated UART in the port space (UartModell),
// so one board serves both ways a driver may reach it.

#include "platform/portaccess.h"
#include "tests/support/simlines.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace serialkit {

// A 8250/16550 UART in the simulated port space at base .. base+7: MCR bits 0/1 (DTR, RTS) and
// LCR bit 6 (break) drive the board, MSR bits 4/5 read its CTS and DSR. Other registers keep
// what was written. Every real line change is also listed, as SimulatedLines does.
class UartModell final : public platform::SimulatedPortDevice {
public:
    UartModell(platform::SimulatedPortSpace& ports, uint16_t base, LineBoard* board);
    ~UartModell() override;
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    std::vector<LineChange> changes() const { return changes_; }
    void clearChanges() { changes_.clear(); }
    int delayReads() const { return delayReads_; } // reads of +0
    uint8_t reg(int offset) const { return regs_[size_t(offset)]; }

private:
    void drive(LineChange::Line line, bool on);

    platform::SimulatedPortSpace& ports_;
    uint16_t base_;
    LineBoard* board_;
    std::array<uint8_t, 8> regs_{};
    std::vector<LineChange> changes_;
    int delayReads_ = 0;
};

// The common state of the boards: the converter value of every channel (what an input holds).
class WandlerBoard : public LineBoard {
public:
    std::array<uint16_t, 16> wert{};
    // Commands received in full, as the bits came (first bit first, '0'/'1').
    std::vector<std::string> befehle;
};

// SERAI 1-8: an RTS pulse loads the value of channel 0; each falling DTR edge shifts the next bit
// (MSB first) onto CTS.
class Serai18Board final : public WandlerBoard {
public:
    void change(const LineChange& c) override;
    bool cts() const override { return cts_; }

private:
    uint8_t schiebe_ = 0;
    bool cts_ = false;
    bool rts_ = false;
};

// SERAI 6-10 with a converter of `bits` bits (10 or 12): a frame is `bits` clocks (rising DTR);
// the first four sample RTS as the address (MSB first), each puts the next bit of the previous
// conversion on CTS. After the last clock of a frame it converts the address: 0 .. 5 the inputs,
// 11 half scale, 12 zero, 13 full scale. DSR is on unless `beschaeftigt`.
class Serai610Board final : public WandlerBoard {
public:
    explicit Serai610Board(int bits = 10) : bits_(bits) {}
    void change(const LineChange& c) override;
    bool cts() const override { return cts_; }
    bool dsr() const override { return !beschaeftigt; }
    bool beschaeftigt = false;
    std::vector<int> adressen; // every converted address, in order

private:
    int bits_;
    int takt_ = 0;
    int adresse_ = 0;
    uint16_t ergebnis_ = 0;
    bool rts_ = false;
    bool dtr_ = false;
    bool cts_ = false;
};

// SERAI 8-12: eight clocks (rising DTR) sample the control byte on RTS, then sixteen clocks
// shift out the conversion of its channel code (bits 6-4) as a 16-bit word, the 12-bit result
// followed by four zeros, MSB first; the bit stands on CTS after each falling DTR edge.
// `rohwort` set: the 16 bits sent instead (the two bytes of the board's answer).
class Serai812Board final : public WandlerBoard {
public:
    void change(const LineChange& c) override;
    bool cts() const override { return cts_; }
    int rohwort = -1;

private:
    int takt_ = 0;
    uint8_t befehl_ = 0;
    uint16_t wort_ = 0;
    bool rts_ = false;
    bool dtr_ = false;
    bool cts_ = false;
};

// Conrad 8-channel: twelve clocks (rising DTR) sample the command on RTS; with each, the next bit
// of the previous result (bit 11 first) stands on CTS inverted. RTS rising after the twelfth
// clock latches the command and converts the channel its pattern names.
class Conrad8Board final : public WandlerBoard {
public:
    void change(const LineChange& c) override;
    bool cts() const override { return cts_; }

private:
    int takt_ = 0;
    std::string befehl_;
    uint16_t ergebnis_ = 0;
    bool rts_ = false;
    bool dtr_ = false;
    bool cts_ = true;
};

// ADS12: break off selects the chip. A selection whose first clocked bit (rising RTS, data on
// DTR) is 1 carries a control byte: on deselection it converts the channel the byte names.
// Another selection reads: after each falling clock edge the next bit of the 16-bit word
// (result, then `schluss` in the four trailing slots) stands on CTS inverted.
class ADS12Board final : public WandlerBoard {
public:
    void change(const LineChange& c) override;
    bool cts() const override { return !dout_; }
    uint8_t schluss = 0;

private:
    bool gewaehlt_ = false;
    int takt_ = 0;
    std::string bits_;
    uint16_t wort_ = 0;
    bool rts_ = false;
    bool dtr_ = false;
    bool dout_ = false;
};

// ELV LTC2400: CTS is on while no conversion is finished (`fertig` false), else off; an RTS
// pulse (falling edge) loads `wort` (b1 in bit 31), whose b1 then stands on CTS; each falling
// DTR edge shifts the next bit onto it.
class LTC2400Board final : public LineBoard {
public:
    void change(const LineChange& c) override;
    bool cts() const override;
    uint32_t wort = 0;
    bool fertig = true;
    int takte = 0;

private:
    bool geladen_ = false;
    uint32_t schiebe_ = 0;
};

// A Kolter shift-register board. The clock is the rising break edge (`takt` Break) or the start
// bit of a written byte (Start). RTS on opens a write: each clock takes DTR as the next bit, least
// significant first; RTS off ends it (`woerter` the value, `befehle` the bits as they came). With
// RTS off a falling DTR edge loads the word `laden` gives, bit 0 on CTS (inverted when
// `invertiert`), and each clock shifts the next bit onto CTS.
class SchiebeBoard final : public WandlerBoard {
public:
    explicit SchiebeBoard(LineChange::Line takt) : takt_(takt) {}
    void change(const LineChange& c) override;
    bool cts() const override { return bool(schiebe_ & 1) != invertiert; }
    std::function<uint16_t(const SchiebeBoard&)> laden = [](const SchiebeBoard& b) { return b.wert[0]; };
    bool invertiert = false;
    std::vector<uint16_t> woerter;
    int takte = 0;
    int ladungen = 0;

private:
    LineChange::Line takt_;
    bool rts_ = false;
    bool dtr_ = false;
    std::string bits_;
    uint16_t schiebe_ = 0;
};

// The channel of an ADS12 control byte, -1 when it is none.
int ads12Kanal(uint8_t befehl);

} // namespace serialkit
