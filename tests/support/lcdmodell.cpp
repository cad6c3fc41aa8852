/*
 * Turns register writes into display contents. Each write to the control register is compared with
 * the previous state; a falling edge of E passes the data byte on as a command or a character, so
 * data must be written before the edge. Commands set the address counter and modes that decide
 * where the next character lands.
 */
#include "tests/support/lcdmodell.h"

namespace serialkit {

LCDModell::LCDModell(uint16_t basis)
    : basis_(basis)
{
}

uint8_t LCDModell::in(uint16_t port)
{
    if (port == basis_)
        return daten_;
    if (port == basis_ + 2)
        return steuer_;
    return 0;
}

void LCDModell::out(uint16_t port, uint8_t value)
{
    if (port == basis_)
        daten(value);
    else if (port == basis_ + 2)
        steuer(value);
}

void LCDModell::daten(uint8_t value) { daten_ = value; }

void LCDModell::steuer(uint8_t value)
{
    // The bit is inverted, so E falls when it goes from 0 to 1: writing 0x06 and then 0x07 latches
    // the data byte as a character, 0x04 and 0x05 latch nothing.
    const bool eVorher = (steuer_ & 0x01) == 0;
    steuer_ = uint8_t((steuer_ & 0xF0) | (value & 0x0F));
    const bool eJetzt = (steuer_ & 0x01) == 0;
    const bool schreiben = (steuer_ & 0x02) != 0; // R/W inverted: a set bit is a write
    if (eVorher && !eJetzt && schreiben)
        latch();
}

void LCDModell::latch()
{
    if (steuer_ & 0x04) {
        // The counter stays within 0 .. 0x7F, the bounds of the RAM.
        ram_[size_t(ac_)] = daten_;
        ++zeichen_;
        weiter();
    } else {
        befehl(daten_);
    }
}

void LCDModell::weiter()
{
    if (vorwaerts_) {
        // Two lines occupy 0x00 .. 0x27 and 0x40 .. 0x67, so the counter jumps the gap.
        if (zweiZeilen_)
            ac_ = ac_ == 0x27 ? 0x40 : ac_ == 0x67 ? 0x00 : ac_ + 1;
        else
            ac_ = ac_ >= 0x4F ? 0 : ac_ + 1;
    } else {
        if (zweiZeilen_)
            ac_ = ac_ == 0x40 ? 0x27 : ac_ == 0x00 ? 0x67 : ac_ - 1;
        else
            ac_ = ac_ == 0 ? 0x4F : ac_ - 1;
    }
}

void LCDModell::befehl(uint8_t c)
{
    befehle_.push_back(c);
    // The highest set bit names the command, so the tests must run downwards: 0x38 is a function
    // set with 8 bits and two lines.
    if (c & 0x80) {
        ac_ = c & 0x7F;
    } else if (c & 0x40) {
        // character generator RAM address: no text
    } else if (c & 0x20) {
        achtBit_ = (c & 0x10) != 0;
        zweiZeilen_ = (c & 0x08) != 0;
    } else if (c & 0x10) {
        // cursor or display shift: the tests never shift
    } else if (c & 0x08) {
        anzeigeAn_ = (c & 0x04) != 0;
    } else if (c & 0x04) {
        vorwaerts_ = (c & 0x02) != 0;
    } else if (c & 0x02) {
        ac_ = 0;
    } else if (c & 0x01) {
        ram_.fill(' ');
        ac_ = 0;
        vorwaerts_ = true;
    }
}

std::string LCDModell::text(uint8_t adresse, int n) const
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += char(ram_[size_t((adresse + i) & 0x7F)]);
    return s;
}

std::vector<std::string> LCDModell::zeilen(const std::vector<uint8_t>& starts, int spalten) const
{
    std::vector<std::string> z;
    for (uint8_t a : starts)
        z.push_back(text(a, spalten));
    return z;
}

} // namespace serialkit
