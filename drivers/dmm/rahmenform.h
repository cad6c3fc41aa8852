#pragma once
// Where a meter's frames begin and end in the bytes gathered from its line. A burst may hold a
// frame cut short by a late timer, bytes of line noise, or two and three frames at once; a frame
// is only ever decoded on its own, found by its own shape: its length, its end bytes, its first
// byte and the fields its protocol fixes. What lies between frames is dropped and counted.
//
// Fixed-length frames are tiled back from the end of the gathered bytes first (a meter's newest
// frame is the last one, and a cut frame lies before it), then looked for from the front in what
// comes before; bytes at the end that make no frame yet wait for the next burst. Lines (frames
// of any length up to their end bytes) are cut at every end; the tail waits.

#include <QByteArrayView>
#include <cstdint>
#include <string>

struct TRahmenForm {
    uint16_t Laenge = 0;         // the whole frame with its end bytes; 0: lines of any length
    const char* Ende = nullptr;  // end bytes (1 or 2); nullptr: none (fixed length only)
    int16_t Anfang = -1;         // the first byte; -1: any
    uint8_t Zeilen = 1;          // lines of Laenge / Zeilen bytes, each with the end (Metex channels)
    bool EndeNurAmEnde = false;  // text: the end bytes stand nowhere else in a frame
    int16_t Vorsatz = -1;        // a lead-in byte a meter may put before a frame: neither frame nor noise
    bool (*Pruefen)(QByteArrayView Rahmen) = nullptr; // the protocol's own fields; nullptr: none

    bool Leer() const { return Laenge == 0 && Ende == nullptr; }
};

// The longest tail of a line kept while its end has not come.
constexpr int RahmenMaxZeile = 96;

// Cuts the frames out of `Puffer` and hands each to `Rahmen` in order. Returns how many bytes at
// the front are used up (frames and noise); the rest may become a frame with the next bytes.
// `Muell` is raised once per run of bytes that belong to no frame.
template <class F> qsizetype RahmenSchneiden(const TRahmenForm& Form, QByteArrayView Puffer, int& Muell, F&& Rahmen);

// One candidate of a fixed-length shape at position p (whole, within the buffer).
bool RahmenPasst(const TRahmenForm& Form, QByteArrayView Puffer, qsizetype p);
// One line (with its end bytes) of a line shape.
bool ZeilePasst(const TRahmenForm& Form, QByteArrayView Zeile);

// Field tests the rows use.
namespace rahmenfeld {
// Every byte of 0 .. 6 a character '0' .. '?' (range, four digits, function, status).
bool Zeichen0bis6(QByteArrayView R);
// A text line of exactly three words (mode, value, unit).
bool DreiWorte(QByteArrayView R);
// A text line with exactly one run of digits and points (the one reading).
bool EineZahl(QByteArrayView R);
// Bytes whose high nibble counts 1, 2, 3 ... (segment frames with their index).
bool IndexNibbles(QByteArrayView R);
// Sartorius: a line of 13 to 16 characters before CR LF that begins with its sign, the only one.
bool Sartorius(QByteArrayView R);
// VC 820/840: byte 13 is 232 or 225.
bool VC8x0Ende(QByteArrayView R);
} // namespace rahmenfeld

// ---------------------------------------------------------------------------------------------

template <class F> qsizetype RahmenSchneiden(const TRahmenForm& Form, QByteArrayView Puffer, int& Muell, F&& Rahmen)
{
    const qsizetype n = Puffer.size();
    if (Form.Laenge == 0) {
        if (!Form.Ende)
            return 0;
        const QByteArrayView ende(Form.Ende);
        qsizetype p = 0;
        for (qsizetype e = Puffer.indexOf(ende, p); e >= 0; e = Puffer.indexOf(ende, p)) {
            const QByteArrayView zeile = Puffer.sliced(p, e + ende.size() - p);
            if (ZeilePasst(Form, zeile))
                Rahmen(zeile);
            else if (zeile.size() > ende.size())
                ++Muell; // an empty line is no frame, nor noise
            p = e + ende.size();
        }
        if (n - p > RahmenMaxZeile) {
            ++Muell; // no end in sight: noise
            p = n;
        }
        return p;
    }
    const qsizetype L = Form.Laenge;
    // A lead-in directly before a frame is part of neither.
    const auto vorsatz = [&](qsizetype p) { return Form.Vorsatz >= 0 && uint8_t(Puffer[p]) == uint8_t(Form.Vorsatz); };
    // Text whose end stands where no line of a frame starting at p ends: no frame starts there.
    const auto zuFrueh = [&](qsizetype p, qsizetype bis) {
        if (!Form.EndeNurAmEnde || !Form.Ende)
            return false;
        const qsizetype zl = L / (Form.Zeilen > 0 ? Form.Zeilen : 1);
        const qsizetype el = qsizetype(std::char_traits<char>::length(Form.Ende));
        for (qsizetype i = p; i < bis; ++i)
            if (Puffer[i] == Form.Ende[0] && (i - p) % zl != zl - el)
                return true;
        return false;
    };
    // From the front over [0, bis): frames where they fit, a run of noise counted once.
    const auto vorwaerts = [&](qsizetype bis, bool rest) {
        qsizetype p = 0;
        bool laeuft = false;
        while (p < bis) {
            if (p + L <= bis && RahmenPasst(Form, Puffer, p)) {
                Rahmen(Puffer.sliced(p, L));
                p += L;
                laeuft = false;
                continue;
            }
            // May become a frame with the next bytes, unless text ends in it too soon.
            if (rest && p + L > bis && !zuFrueh(p, bis))
                break;
            if (!laeuft && !(vorsatz(p) && p + 1 + L <= bis && RahmenPasst(Form, Puffer, p + 1))) {
                ++Muell;
                laeuft = true;
            }
            ++p;
        }
        return p;
    };
    if (n >= L && RahmenPasst(Form, Puffer, n - L)) {
        // Back from the end, frame by frame (over a lead-in between them); at most the newest
        // kKette are handed on, older ones are superseded anyway.
        constexpr int kKette = 32;
        qsizetype kette[kKette];
        int k = 0;
        qsizetype q = n - L;
        for (;;) {
            if (k < kKette)
                kette[k++] = q;
            if (q >= 1 && vorsatz(q - 1) && RahmenPasst(Form, Puffer, q - 1 - L))
                q -= 1 + L;
            else if (RahmenPasst(Form, Puffer, q - L))
                q -= L;
            else
                break;
        }
        const qsizetype anfang = q >= 1 && vorsatz(q - 1) ? q - 1 : q;
        if (Form.Zeilen > 1 && Form.Ende) {
            // Whole lines before frames of several lines: which line begins a frame cannot be
            // told, so none is read.
            TRahmenForm eine = Form;
            eine.Laenge = uint16_t(L / Form.Zeilen);
            eine.Zeilen = 1;
            eine.Pruefen = nullptr;
            if (RahmenPasst(eine, Puffer, anfang - eine.Laenge)) {
                ++Muell;
                return n;
            }
        }
        vorwaerts(anfang, false);
        while (k > 0)
            Rahmen(Puffer.sliced(kette[--k], L));
        return n;
    }
    return vorwaerts(n, true);
}
