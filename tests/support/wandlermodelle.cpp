/*
 * Answers line changes as converter boards would, so a test can compare what a driver sent with
 * what it read back. UartModell turns register writes into line changes for its board and asks the
 * board for CTS and DSR when the modem status is read. The boards advance in change() alone, and
 * most remember the last line levels to tell an edge from a repeat. On Serai610Board, Conrad8Board
 * and ADS12Board a conversion is read in the frame after the one that asked for it, while
 * Serai812Board answers within the same frame. Nothing here locks, so calls must not overlap.
 */
#include "tests/support/wandlermodelle.h"

namespace serialkit {

// The port space is used again by the destructor and must outlive this object.
UartModell::UartModell(platform::SimulatedPortSpace& ports, uint16_t base, LineBoard* board)
    : ports_(ports), base_(base), board_(board)
{
    ports_.attach(base, uint16_t(base + 7), this);
}

UartModell::~UartModell() { ports_.detach(this); }

void UartModell::drive(LineChange::Line line, bool on)
{
    changes_.push_back({line, on});
    if (board_)
        board_->change({line, on});
}

uint8_t UartModell::in(uint16_t port)
{
    const int r = port - base_;
    if (r == 0)
        ++delayReads_;
    if (r == 6) {
        uint8_t msr = 0;
        if (board_ && board_->cts())
            msr |= 0x10;
        if (board_ && board_->dsr())
            msr |= 0x20;
        return msr;
    }
    return regs_[size_t(r)];
}

void UartModell::out(uint16_t port, uint8_t value)
{
    const int r = port - base_;
    const uint8_t alt = regs_[size_t(r)];
    regs_[size_t(r)] = value;
    if (r == 4) {
        // Only toggled bits reach the board. If one write changes both, DTR goes first, so a board
        // that samples RTS on rising DTR still takes the old RTS level.
        if ((alt ^ value) & 0x01)
            drive(LineChange::Dtr, value & 0x01);
        if ((alt ^ value) & 0x02)
            drive(LineChange::Rts, value & 0x02);
    } else if (r == 3 && ((alt ^ value) & 0x40)) {
        drive(LineChange::Break, value & 0x40);
    }
}

void Serai18Board::change(const LineChange& c)
{
    if (c.line == LineChange::Rts) {
        if (c.on && !rts_)
            schiebe_ = uint8_t(wert[0]);
        rts_ = c.on;
    } else if (c.line == LineChange::Dtr && !c.on) {
        schiebe_ = uint8_t(schiebe_ << 1);
    }
    // Bit 7 stands on CTS right after the load, before any clock: 0xA5 shows 1, and the first
    // falling DTR makes it 0x4A and shows 0.
    cts_ = schiebe_ & 0x80;
}

void Serai610Board::change(const LineChange& c)
{
    if (c.line == LineChange::Rts)
        rts_ = c.on;
    if (c.line != LineChange::Dtr || c.on == dtr_)
        return;
    dtr_ = c.on;
    if (c.on) {
        ++takt_;
        if (takt_ <= 4)
            adresse_ = adresse_ * 2 + (rts_ ? 1 : 0);
        // With 10 bits, clock 1 shows bit 9 and clock 10 bit 0. The falling edge after the last
        // clock resets takt_, so the shift cannot go negative.
        cts_ = (ergebnis_ >> (bits_ - takt_)) & 1;
        return;
    }
    if (takt_ < bits_)
        return;
    adressen.push_back(adresse_);
    const uint16_t voll = uint16_t((1u << bits_) - 1);
    // For 10 bits, address 11 gives 512 and 13 gives 1023; addresses without a case give 0.
    ergebnis_ = adresse_ <= 5 ? uint16_t(wert[size_t(adresse_)] & voll)
              : adresse_ == 11 ? uint16_t(1u << (bits_ - 1))
              : adresse_ == 13 ? voll
                               : 0;
    takt_ = 0;
    adresse_ = 0;
}

void Serai812Board::change(const LineChange& c)
{
    if (c.line == LineChange::Rts)
        rts_ = c.on;
    if (c.line != LineChange::Dtr || c.on == dtr_)
        return;
    dtr_ = c.on;
    if (c.on) {
        if (++takt_ <= 8)
            befehl_ = uint8_t(befehl_ * 2 + (rts_ ? 1 : 0));
        if (takt_ == 8) {
            std::string b;
            for (int i = 7; i >= 0; --i)
                b += (befehl_ >> i) & 1 ? '1' : '0';
            befehle.push_back(b);
            // Control byte 0xA0 names channel 2; a value of 0x123 there becomes the word 0x1230.
            wort_ = rohwort >= 0 ? uint16_t(rohwort) : uint16_t((wert[(befehl_ >> 4) & 7] & 0xFFF) << 4);
        }
        return;
    }
    if (takt_ <= 8) {
        cts_ = false;
        return;
    }
    // Clock 9 shows bit 15 and clock 24 bit 0, after which the next clock starts a new control
    // byte.
    cts_ = (wort_ >> (24 - takt_)) & 1;
    if (takt_ == 24) {
        takt_ = 0;
        befehl_ = 0;
    }
}

void Conrad8Board::change(const LineChange& c)
{
    if (c.line == LineChange::Rts) {
        const bool steigend = c.on && !rts_;
        rts_ = c.on;
        // Before the twelfth clock a rising RTS is just the level of a data bit, so it must not
        // latch.
        if (!steigend || takt_ < 12)
            return;
        befehle.push_back(befehl_);
        // The pattern "11110111" + c8 c9 c10 + "1", received from its last character.
        const auto bit = [this](int i) { return befehl_[size_t(i)] == '1' ? 1 : 0; };
        const bool gueltig = befehl_[0] == '1' && befehl_.compare(4, 8, "11101111") == 0;
        // The three channel characters are not in order of weight: "1100" at the start gives
        // channel 1, "1001" channel 2 and "1010" channel 4. A command that misses the pattern is
        // still recorded, but converts to 0.
        const int kanal = bit(1) + 2 * bit(3) + 4 * bit(2);
        ergebnis_ = gueltig ? uint16_t(wert[size_t(kanal)] & 0xFFF) : 0;
        takt_ = 0;
        befehl_.clear();
        return;
    }
    if (c.line != LineChange::Dtr || c.on == dtr_)
        return;
    dtr_ = c.on;
    // Clocks past the twelfth are ignored until RTS latches, which keeps befehl_ at twelve
    // characters and the shift below in range.
    if (!c.on || takt_ >= 12)
        return;
    ++takt_;
    befehl_ += rts_ ? '1' : '0';
    cts_ = !((ergebnis_ >> (12 - takt_)) & 1);
}

// Bit 7 must be set and the low four bits be 1110. Bit 6 is the lowest channel bit, with bits 5-4
// above it: 0xCE is channel 1, 0x9E channel 2.
int ads12Kanal(uint8_t befehl)
{
    if ((befehl & 0x8F) != 0x8E)
        return -1;
    return ((befehl >> 6) & 1) | (((befehl >> 4) & 3) << 1);
}

void ADS12Board::change(const LineChange& c)
{
    if (c.line == LineChange::Dtr) {
        dtr_ = c.on;
        return;
    }
    if (c.line == LineChange::Break) {
        const bool gewaehlt = !c.on;
        if (gewaehlt == gewaehlt_)
            return;
        gewaehlt_ = gewaehlt;
        if (gewaehlt) {
            takt_ = 0;
            bits_.clear();
            return;
        }
        dout_ = false;
        if (bits_.size() >= 8 && bits_[0] == '1') {
            befehle.push_back(bits_.substr(0, 8));
            const int kanal = ads12Kanal(uint8_t(std::stoi(bits_.substr(0, 8), nullptr, 2)));
            // A value of 0x123 with schluss 5 gives 0x1235. A byte that names no channel gives a
            // zero result, still followed by schluss. The word is kept for a later reading
            // selection.
            wort_ = uint16_t(((kanal < 0 ? 0 : wert[size_t(kanal)]) & 0xFFF) << 4 | (schluss & 0xF));
        }
        return;
    }
    if (c.line != LineChange::Rts || c.on == rts_)
        return;
    // Tracked even while deselected, so that the first edge after selection is judged against the
    // real level.
    rts_ = c.on;
    if (!gewaehlt_)
        return;
    if (c.on) {
        bits_ += dtr_ ? '1' : '0';
        return;
    }
    ++takt_;
    // bits_ is empty if the chip was selected with RTS already on and RTS now falls before any bit
    // was sampled. Otherwise clock 1 shows bit 15 and clock 16 bit 0.
    if (!bits_.empty() && bits_[0] == '0' && takt_ <= 16)
        dout_ = (wort_ >> (16 - takt_)) & 1;
}

void LTC2400Board::change(const LineChange& c)
{
    if (c.line == LineChange::Rts && !c.on) {
        geladen_ = true;
        schiebe_ = wort;
    } else if (c.line == LineChange::Dtr && !c.on && geladen_) {
        schiebe_ <<= 1;
        // takte runs on across loads; with words read whole, clocks 32, 64 and so on end a word,
        // and CTS then stays off until the next load.
        if (++takte % 32 == 0)
            geladen_ = false;
    }
}

bool LTC2400Board::cts() const
{
    if (!fertig)
        return true;
    return geladen_ && (schiebe_ & 0x80000000u);
}

void SchiebeBoard::change(const LineChange& c)
{
    const bool takt = c.line == takt_ && c.on;
    if (c.line == LineChange::Rts) {
        if (c.on && !rts_)
            bits_.clear();
        if (!c.on && rts_ && !bits_.empty()) { // an RTS pulse without clocks carries nothing
            uint16_t w = 0;
            // The first bit received is bit 0, so "1100" gives 3. Bits after the sixteenth show up
            // in befehle but not in the value.
            for (size_t i = 0; i < bits_.size() && i < 16; ++i)
                if (bits_[i] == '1')
                    w = uint16_t(w | (1u << i));
            woerter.push_back(w);
            befehle.push_back(bits_);
        }
        rts_ = c.on;
    } else if (c.line == LineChange::Dtr) {
        // While RTS is on, DTR carries write data, so its falling edges must not load a new word.
        if (!c.on && dtr_ && !rts_) {
            schiebe_ = laden(*this);
            ++ladungen;
        }
        dtr_ = c.on;
    } else if (takt) {
        ++takte;
        if (rts_)
            bits_ += dtr_ ? '1' : '0';
        else
            schiebe_ = uint16_t(schiebe_ >> 1);
    }
}

} // namespace serialkit
