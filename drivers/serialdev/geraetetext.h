#pragma once
// Text answers of instruments and power supplies: lines collected over steps from a port object
// that never blocks, and numbers read as the device writes them (a point, whatever the user's
// language). Nothing here allocates: it runs in the pass.

#include "base/geraetezahl.h"
#include "drivers/serial/cate.h"
#include "drivers/serial/pacing.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>


// Reads what the port object holds, at most `max` bytes (the rest stays queued for the next
// step); asks the queue only after new data arrived or while bytes were left, so an idle step
// makes no system call.
class TEmpfang {
public:
    int32_t Lies(TCate& c, uint8_t* ziel, int32_t max)
    {
        if (!wache_.Neu(c))
            return 0;
        const int32_t wartend = c.InQueLen();
        if (wartend <= 0)
            return 0;
        const int32_t n = wartend < max ? wartend : max;
        wache_.Nachsehen(n < wartend);
        return c.Read(ziel, n);
    }
    void Vergessen() { wache_.Nachsehen(); }

private:
    TAnkunftsWache wache_;
};

// Lines ended by a carriage return. A line feed after it is dropped with it (also when it comes
// in a later step). Text that runs past the capacity without a carriage return is no line of
// the device: it is dropped whole (Ueberlauf counts it).
template <int Kapazitaet>
class TZeilenPuffer {
public:
    void Anhaengen(const uint8_t* daten, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) {
            if (anzahl_ == Kapazitaet) {
                anzahl_ = 0;
                ++Ueberlauf;
            }
            puffer_[anzahl_++] = char(daten[i]);
        }
    }
    // The next complete line, cut to `maxLaenge` characters; valid until the next call.
    bool Zeile(std::string_view& zeile, int maxLaenge)
    {
        int anfang = 0;
        while (anfang < anzahl_ && puffer_[anfang] == '\n')
            ++anfang;
        const void* cr = std::memchr(puffer_ + anfang, '\r', size_t(anzahl_ - anfang));
        if (!cr) {
            entfernen(anfang);
            return false;
        }
        const int ende = int(static_cast<const char*>(cr) - puffer_);
        int laenge = ende - anfang;
        if (laenge > maxLaenge)
            laenge = maxLaenge;
        std::memcpy(zeile_, puffer_ + anfang, size_t(laenge));
        entfernen(ende + 1);
        zeile = std::string_view(zeile_, size_t(laenge));
        return true;
    }
    // What waits at the port (through Empfang, into Lesen) appended, then each complete line,
    // cut to `maxLaenge`, handed to f in order.
    template <size_t N, class F>
    void Lesen(TEmpfang& Empfang, TCate& c, std::array<uint8_t, N>& Lesen, int maxLaenge, F&& f)
    {
        const int32_t n = Empfang.Lies(c, Lesen.data(), int32_t(N));
        if (n <= 0)
            return;
        Anhaengen(Lesen.data(), n);
        std::string_view zeile;
        while (Zeile(zeile, maxLaenge))
            f(zeile);
    }
    void Leeren() { anzahl_ = 0; }
    int Anzahl() const { return anzahl_; }
    int32_t Ueberlauf = 0;

private:
    void entfernen(int n)
    {
        if (n <= 0)
            return;
        std::memmove(puffer_, puffer_ + n, size_t(anzahl_ - n));
        anzahl_ -= n;
    }
    char puffer_[Kapazitaet];
    char zeile_[Kapazitaet];
    int anzahl_ = 0;
};
