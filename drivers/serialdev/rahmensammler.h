#pragma once
// The receivers' one assembler: the bytes of a frame or text line, collected across steps from a
// port object that never blocks, cut by length, by end characters, or by start and end markers
// with an escape byte. It is bounded: a line that outgrows its capacity is dropped whole (up to
// its next end character) and reported once, so a sender without line ends cannot grow it.
//
// Listening drivers read everything that waits and handle each frame as it completes; polled
// drivers flush the port and empty the assembler before each request, so bytes of an earlier
// answer never start the next one. Nothing here allocates after construction.

#include "drivers/serial/cate.h"
#include "drivers/serial/pacing.h"
#include "drivers/serialdev/serialboard.h"

#include <cstdint>
#include <optional>
#include <vector>

struct TRahmenForm {
    int Kapazitaet = 256; // bytes kept of one frame or line
    // Fixed length: complete at this many bytes; with an end character that byte must be the
    // last one, otherwise the frame is refused (end characters elsewhere are data).
    int Laenge = 0;
    // A byte that begins a frame; bytes outside a frame are dropped. Inside a fixed-length frame
    // it is data; a fixed-length frame that fails its end is looked at again from its next start
    // byte, so a cut frame before a whole one costs only the cut one.
    int Start = -1;
    // End characters (up to two, e.g. CR and LF); not kept in the frame. An end with nothing
    // before it (the LF of CR LF) is no frame.
    int Ende1 = -1;
    int Ende2 = -1;
    // The byte after this one is data, whatever it is; the escape itself is not kept.
    int Escape = -1;
    uint8_t Maske = 0xFF; // the bits kept of every byte (after the checks above)
};

enum class TSammelStand : uint8_t {
    Weiter,    // the frame goes on
    Fertig,    // complete: Daten/Anzahl until the next byte
    Verworfen, // refused (overlong, or a fixed-length frame without its end); counted by the caller
};

class TRahmenSammler {
public:
    explicit TRahmenSammler(const TRahmenForm& form);

    TSammelStand Byte(uint8_t b);
    // Drops the frame begun; the next byte starts afresh (before a request, at a start).
    void Leeren();
    // Leeren, and from now on frames of `laenge` bytes (within the capacity): a polled device
    // whose answers differ in length.
    void Erwarte(int laenge);

    const uint8_t* Daten() const { return puffer_.data(); }
    int Anzahl() const { return anzahl_; }
    // Bytes of a frame begun and not complete are held (after a complete frame: none yet).
    bool Angefangen() const { return !abgeschlossen_ && (anzahl_ > 0 || ueberlang_ || maskiert_); }
    const TRahmenForm& Form() const { return form_; }

    // Reads what waits in `c` (only after new arrivals; at most `hoechstens` bytes) and feeds it
    // through Byte; `rahmen`(stand, daten, anzahl) is called for every frame that completes or is
    // refused. True when anything was read.
    template <class F>
    bool Lies(TCate& c, F&& rahmen, int32_t hoechstens = 4096)
    {
        if (!wache_.Neu(c))
            return false;
        int32_t wartend = c.InQueLen();
        if (wartend <= 0)
            return false;
        if (wartend > hoechstens) {
            wartend = hoechstens;
            wache_.Nachsehen(); // the rest at the next step
        }
        uint8_t block[128];
        while (wartend > 0) {
            const int32_t n = c.Read(block, wartend < int32_t(sizeof block) ? wartend : int32_t(sizeof block));
            if (n <= 0)
                break;
            wartend -= n;
            for (int32_t i = 0; i < n; ++i) {
                const TSammelStand s = Byte(block[i]);
                if (s != TSammelStand::Weiter)
                    rahmen(s, Daten(), Anzahl());
            }
        }
        return true;
    }
    // Lies, taking no byte past the end of a frame of `laenge` bytes (what follows stays queued
    // for the caller to judge); true when that frame completed.
    bool LiesBisEnde(TCate& c, int laenge)
    {
        bool fertig = false;
        Lies(
            c,
            [&fertig](TSammelStand s, const uint8_t*, int) {
                if (s == TSammelStand::Fertig)
                    fertig = true;
            },
            laenge - Anzahl());
        return fertig;
    }

private:
    TRahmenForm form_;
    std::vector<uint8_t> puffer_;
    int anzahl_ = 0;
    bool drin_ = false;      // inside a frame (with a start byte)
    bool maskiert_ = false;  // the previous byte was the escape: this one is data
    bool ueberlang_ = false; // the line outgrew the capacity: skipped up to its end
    bool abgeschlossen_ = false; // the last byte ended a frame: the next one starts afresh
    TAnkunftsWache wache_;
};

// A receiver's port whose pin count follows the user's settings: a record with MinPins ..
// MaxPins pins brings its own pins, one with another count keeps those of the port.
class TKanalPort : public TSerialPort {
public:
    TKanalPort(int minPins, int maxPins) : MinPins(minPins), MaxPins(maxPins) {}
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override
    {
        minAnzahl = MinPins;
        maxAnzahl = MaxPins;
    }
    int MinPins, MaxPins;
};

// A receiver on the board step: "no answer" once no frame was taken for StilleMs.
class TEmpfaenger : public TSerialBoard {
protected:
    explicit TEmpfaenger(uint32_t stilleMs) : fStille(stilleMs) {}
    // After a step's frames: a taken one ends the silence, else the silence may have lasted.
    void Lebenszeichen(bool genommen, uint64_t jetzt)
    {
        if (genommen) {
            fStille.Start(jetzt);
            AntwortErhalten();
        } else if (fStille.Abgelaufen(jetzt)) {
            AntwortAusgeblieben();
        }
    }
    TStaleAnswer fStille; // Start at every (re)opening of the port
};

// Four upper- or lower-case hexadecimal digits as a 16-bit word; nothing for anything else.
std::optional<uint16_t> HexWort(const uint8_t* text);
// Two hexadecimal digits.
std::optional<uint8_t> HexByte(const uint8_t* text);
