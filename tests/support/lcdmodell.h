#pragma once
// A character LCD with an HD44780 controller in 8-bit mode, as the display at the end of a
// parallel-port cable sees the lines: the data register, and on the control register E (bit 0,
// inverted), R/W (bit 1, inverted), RS (bit 2) and the backlight (on while bit 3 is clear). On
// every falling edge of E with R/W low it latches a command (RS low) or a character into its
// display RAM. Tests read the screen text back from the RAM, independent of the driver's tables.

#include "platform/portaccess.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace serialkit {

class LCDModell final : public platform::SimulatedPortDevice {
public:
    explicit LCDModell(uint16_t basis = 0x378);

    // The port-space side: data at basis, status at basis + 1 (reads 0), control at basis + 2.
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    // The lines as registers written through another path (ppdev): the control byte's low four bits.
    void daten(uint8_t value);
    void steuer(uint8_t value);

    // n characters of the display RAM from an address on (the address counter's wrap ignored).
    std::string text(uint8_t adresse, int n) const;
    // The text of each line of a display whose lines start at these addresses.
    std::vector<std::string> zeilen(const std::vector<uint8_t>& starts, int spalten) const;

    bool backlight() const { return (steuer_ & 0x08) == 0; }
    bool achtBit() const { return achtBit_; }       // a function set chose 8-bit data
    bool zweiZeilen() const { return zweiZeilen_; }
    bool anzeigeAn() const { return anzeigeAn_; }
    int adressZaehler() const { return ac_; }
    const std::vector<uint8_t>& befehle() const { return befehle_; } // every command latched
    int zeichenAnzahl() const { return zeichen_; }                 // characters latched
    void protokollLeeren()
    {
        befehle_.clear();
        zeichen_ = 0;
    }

private:
    void latch();
    void befehl(uint8_t c);
    void weiter();

    uint16_t basis_;
    uint8_t daten_ = 0;
    uint8_t steuer_ = 0x0B; // E, R/W, RS low, backlight off
    std::array<uint8_t, 128> ram_{};
    int ac_ = 0;
    bool vorwaerts_ = true;
    bool achtBit_ = false;
    bool zweiZeilen_ = false;
    bool anzeigeAn_ = false;
    std::vector<uint8_t> befehle_;
    int zeichen_ = 0;
};

} // namespace serialkit
