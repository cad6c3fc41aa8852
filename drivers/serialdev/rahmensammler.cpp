/*
 * Turns single bytes into frames or lines, one call to Byte per byte, and reads hexadecimal text.
 * Byte settles escape, start and end characters first, then stores the masked byte, and checks a
 * fixed length last. A finished frame stays in the buffer until the next byte arrives, so a caller
 * must use it before feeding more.
 */
#include "drivers/serialdev/rahmensammler.h"

#include "base/hexziffer.h"

#include <algorithm>

TRahmenSammler::TRahmenSammler(const TRahmenForm& form)
    : form_(form), puffer_(size_t(form.Kapazitaet > 0 ? form.Kapazitaet : 1))
{
    // Keeps the length within the buffer, so a fixed-length frame reaches its length check before
    // the overflow branch in Byte.
    if (form_.Laenge > int(puffer_.size()))
        form_.Laenge = int(puffer_.size());
}

void TRahmenSammler::Leeren()
{
    anzahl_ = 0;
    drin_ = false;
    maskiert_ = false;
    ueberlang_ = false;
    abgeschlossen_ = false;
}

void TRahmenSammler::Erwarte(int laenge)
{
    Leeren();
    form_.Laenge = laenge < int(puffer_.size()) ? laenge : int(puffer_.size());
}

TSammelStand TRahmenSammler::Byte(uint8_t b)
{
    if (abgeschlossen_) {
        anzahl_ = 0;
        drin_ = false;
        abgeschlossen_ = false;
    }
    if (maskiert_) {
        maskiert_ = false; // the escape covers this byte only
    } else {
        if (int(b) == form_.Escape) {
            maskiert_ = true;
            return TSammelStand::Weiter;
        }
        if (int(b) == form_.Start && (!drin_ || form_.Laenge == 0)) {
            anzahl_ = 0;
            drin_ = true;
            ueberlang_ = false;
        } else if (form_.Laenge == 0 && (int(b) == form_.Ende1 || int(b) == form_.Ende2)) {
            if (ueberlang_) {
                ueberlang_ = false;
                anzahl_ = 0;
                return TSammelStand::Weiter; // refused when it overflowed
            }
            if (anzahl_ == 0)
                return TSammelStand::Weiter;
            abgeschlossen_ = true;
            return TSammelStand::Fertig;
        }
    }
    if (form_.Start >= 0 && !drin_)
        return TSammelStand::Weiter;
    if (ueberlang_)
        return TSammelStand::Weiter;
    if (anzahl_ >= int(puffer_.size())) {
        // Only lines get here: a fixed length ends at its length.
        ueberlang_ = true;
        anzahl_ = 0;
        drin_ = false;
        return TSammelStand::Verworfen;
    }
    puffer_[size_t(anzahl_++)] = uint8_t(b & form_.Maske);
    if (form_.Laenge > 0 && anzahl_ >= form_.Laenge) {
        const bool mitEnde = form_.Ende1 < 0 || int(b) == form_.Ende1 || int(b) == form_.Ende2;
        if (mitEnde || form_.Start < 0) {
            abgeschlossen_ = true;
            return mitEnde ? TSammelStand::Fertig : TSammelStand::Verworfen;
        }
        // Again from the next start byte inside, if there is one.
        int ab = 1;
        // With length 4, start 2 and end 3, the bytes 2 10 2 11 are refused: ab stops at 2, and 2
        // 11 stay as the first two bytes of the next frame. Without another start byte ab reaches
        // anzahl_ and nothing is kept.
        while (ab < anzahl_ && puffer_[size_t(ab)] != uint8_t(form_.Start & form_.Maske))
            ++ab;
        std::copy(puffer_.begin() + ab, puffer_.begin() + anzahl_, puffer_.begin());
        anzahl_ -= ab;
        drin_ = anzahl_ > 0;
        // Daten and Anzahl now describe the kept rest, not the refused frame.
        return TSammelStand::Verworfen;
    }
    return TSammelStand::Weiter;
}

std::optional<uint8_t> HexByte(const uint8_t* text)
{
    const int h = HexZiffer(text[0]);
    const int l = HexZiffer(text[1]);
    if (h < 0 || l < 0)
        return std::nullopt;
    return uint8_t(h * 16 + l);
}

std::optional<uint16_t> HexWort(const uint8_t* text)
{
    // Both halves are read before either is checked, so text must hold four bytes; "01F4" gives 1
    // * 256 + 244 = 500.
    const auto h = HexByte(text);
    const auto l = HexByte(text + 2);
    if (!h || !l)
        return std::nullopt;
    return uint16_t(*h * 256 + *l);
}
