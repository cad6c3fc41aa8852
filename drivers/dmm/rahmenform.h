#pragma once
// Where a meter's frames begin and end in the bytes gathered from its line. A burst may hold a
// frame cut short by a late timer, bytes of line noise, or two and three frames at once; a frame
// is only ever decoded on its own, found by its own shape, and every piece of bytes that is no
// frame is dropped and counted.
//
// Four kinds of shape:
// - Lines: cut at every end (CR LF, or either of CR and LF). A line is a frame when its length
//   lies between the shortest and the longest the meter may send ("at least N" has no longest
//   but the bound every line has) and its fields pass; any other line is dropped and counted,
//   never read from a window of its last bytes. The tail without an end waits while the burst
//   goes on; once it is over (the frame timer's tick) the tail is a line cut short or noise and
//   is dropped and counted, never the head of a later line. It is kept only to know the rest of
//   that line when the next burst starts with it: a line cut at its front reads as another
//   reading, so a first line that completes the cut one is dropped and counted too. (The
//   caller forgets the tail when the next burst comes after a pause longer than a frame time:
//   that burst's first line is a new one.) A meter whose
//   protocol names no end (`EndeOffen`) may send its frame without one: a tail of a frame's
//   length whose fields pass is then its frame, unless the burst has no end at all and a cut
//   line's tail is held: then it is that line going on.
// - Bursts: a meter whose protocol fixes no end (its line end, if any, is one of its open bytes)
//   sends a frame in one go; what came when the burst is over (the frame timer's tick) is the
//   frame, at least the shortest length, else dropped and counted. Bytes of a burst never wait
//   for the next one. Where the fields are known, a burst whose fields do not fit at its start
//   (noise before the frame, a frame cut short with the next behind it) is read from the first
//   place where they fit, the bytes before it dropped and counted.
// - Frames that begin with a start byte (STX): each runs to the next start byte; the last waits.
// - Fixed-length frames (their fields may fix the last bytes, CR LF): tiled back from the end of
//   the gathered bytes (a meter's newest frame is the last one, and a cut frame lies before it),
//   then looked for from the front in what comes before; bytes at the end that make no frame
//   wait, or are dropped and counted once the burst is over (the meter paused: a frame cut
//   short). A request's answer is whole frames or none.

#include <QByteArrayView>
#include <algorithm>
#include <cstdint>

enum class TRahmenArt : uint8_t { Fest, Zeile, Start, Stoss };

struct TRahmenForm {
    TRahmenArt Art = TRahmenArt::Fest;
    uint16_t Laenge = 0;        // Fest: the frame's length; Zeile: the shortest line with its end; Start: the
                                // shortest frame with its start byte; Stoss: the shortest burst
    uint16_t MaxLaenge = 0;     // Zeile, Start: the longest (Zeile: a line); 0: RahmenMaxZeile; Stoss: none
    const char* Ende = nullptr; // Zeile: the end bytes; nullptr: CR or LF, either one ends a line
    int16_t Anfang = -1;        // the first byte; -1: any (Start: the start byte)
    int16_t Vorsatz = -1;       // Fest: a lead-in byte a meter may put before a frame: neither frame nor noise
    bool EndeOffen = false;     // Zeile: the end bytes are the meter's habit, not the protocol's
    bool EineLaenge = false;    // Zeile: a fixed layout, every line of one meter is as long as the next;
                                // once a length has clearly been the meter's, a line of another
                                // length is a cut one (a piece glued before a frame), dropped and counted
    bool Ganz = false;          // Fest: a burst is a request's answer, whole frames only; any other length
                                // is dropped and counted whole
    bool (*Pruefen)(QByteArrayView Rahmen) = nullptr; // the protocol's own fields; nullptr: none

    bool Leer() const { return Laenge == 0 && Art == TRahmenArt::Fest; }
    // The longest frame this shape takes.
    qsizetype Laengste() const;
};

// The longest line (or start frame) any meter sends; a tail without an end beyond it is noise.
constexpr int RahmenMaxZeile = 96;

// Cuts the frames out of `Puffer` and hands each to `Rahmen` in order. Returns how many bytes at
// the front are used up (frames and noise); the rest may become a frame with the next bytes.
// `Muell` is raised once per piece of bytes that is no frame. `StossZuEnde`: the line went quiet
// after these bytes (a frame timer's burst): a burst shape takes them as its frame; a line shape
// drops and counts its tail but leaves it at the front of the buffer as `Vorrest` for the next
// burst: a first line that makes a whole line with it is that cut line's rest (dropped and
// counted); any other first line is read from behind it.
template <class F>
qsizetype RahmenSchneiden(const TRahmenForm& Form, QByteArrayView Puffer, int& Muell, F&& Rahmen, bool StossZuEnde = false,
                          qsizetype Vorrest = 0);

// One candidate of a fixed-length shape at position p (whole, within the buffer).
bool RahmenPasst(const TRahmenForm& Form, QByteArrayView Puffer, qsizetype p);
// One frame of a line, start or burst shape, with its end or start bytes.
bool ZeilePasst(const TRahmenForm& Form, QByteArrayView Zeile);
// How many end bytes of a line shape stand at position i (0: none).
qsizetype ZeilenEnde(const TRahmenForm& Form, QByteArrayView Puffer, qsizetype i);
// How many of the first end bytes of a line shape (fewer than all) stand at the end of Zeile.
qsizetype EndeAngefangen(const TRahmenForm& Form, QByteArrayView Zeile);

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
// VC 820/840: byte 13 is 232 or 225.
bool VC8x0Ende(QByteArrayView R);
// CR LF as the frame's last two bytes (fixed-length frames whose other bytes may be CR or LF).
bool CRLFAmEnde(QByteArrayView R);
// UT61E: CR LF at the end, the range and the function characters "0" .. "?".
bool UT61E(QByteArrayView R);
// Metex: lines of 14 characters whose value (characters 3 .. 9) is a number or an overload text.
bool MetexWerte(QByteArrayView R);
// VC 830/850 (11 bytes on): a prefix nibble (byte 9) of none, M, K, m or micro. (Digits that
// are none make the decoder's display error, which the meters refuse.)
bool VC850(QByteArrayView R);
// UT803 (7 bytes on): the function (byte 5) a character "0" .. "?".
bool UT803(QByteArrayView R);
// Bursts of text, each field where the protocol puts it (characters counted from 1):
// HyTec 8903: 1 .. 6 a number, 7 a prefix or blank, 9 .. 16 a number.
bool HyTec8903(QByteArrayView R);
// HyTec 8711: 1 .. 9 a number from 2 up to "C" or "F", 8 .. 15 one from 9 up to "%".
bool HyTec8711(QByteArrayView R);
// HyTec 8851 (1 .. 9) and 8856 (also 10 .. 23): a number, then "C" or "F" as the last character.
bool HyTec8851(QByteArrayView R);
bool HyTec8856(QByteArrayView R);
// Sartorius: 1 a sign or blank, 3 .. 10 a number, 12 .. 13 letters or blanks.
bool Sartorius(QByteArrayView R);
// PCE-910: 4 .. 5 a unit code of the table, 6 the sign "0" or "1", 7 .. 15 digits.
bool PCE910(QByteArrayView R);
// UT70B (12 bytes on): a function (byte 5, seven bits) the meter names a unit for, digits
// (bytes 1 .. 4) of low nibble 0 .. 9.
bool UT70B(QByteArrayView R);
// UT70D (12 bytes on, after a lead-in 0xE2): a function code (byte 1) the meter names a unit
// for, digits (bytes 6 .. 9) of low nibble 0 .. 9 (0xA on byte 6: the overload).
bool UT70D(QByteArrayView R);
// VC 350: 1 .. 8 digits, "." and "-" or an overload text, 9 .. 11 the unit's characters, 11 a
// blank or "z".
bool VC350(QByteArrayView R);
} // namespace rahmenfeld

// ---------------------------------------------------------------------------------------------

namespace rahmenform_ {

template <class F>
qsizetype Zeilen(const TRahmenForm& Form, QByteArrayView Puffer, int& Muell, F& Rahmen, bool StossZuEnde, qsizetype Vorrest)
{
    const qsizetype n = Puffer.size();
    Vorrest = std::clamp<qsizetype>(Vorrest, 0, n);
    qsizetype p = 0; // where the current line begins
    // Held first bytes of an end that this burst does not complete end the line before (its
    // open bytes, or a cut line's): no part of this burst's first line.
    if (Vorrest > 0 && EndeAngefangen(Form, Puffer.first(Vorrest)) == Vorrest && ZeilenEnde(Form, Puffer, 0) == 0) {
        p = Vorrest;
        Vorrest = 0;
    }
    for (qsizetype i = p; i < n;) {
        const qsizetype el = ZeilenEnde(Form, Puffer, i);
        if (el == 0) {
            ++i;
            continue;
        }
        QByteArrayView zeile = Puffer.sliced(p, i + el - p);
        const bool ersteNachSchnitt = p == 0 && Vorrest > 0;
        i += el;
        p = i;
        if (ersteNachSchnitt) {
            if (ZeilePasst(Form, zeile)) {
                ++Muell; // the rest of the line cut short before: read from its middle it would lie
                continue;
            }
            if (i - el < Vorrest)
                continue; // the cut line's own end, split from it
            zeile = Puffer.sliced(Vorrest, i - Vorrest);
        }
        if (zeile.size() == el)
            continue; // an empty line (the LF of CR LF where either ends a line) is no frame, nor noise
        if (ZeilePasst(Form, zeile))
            Rahmen(zeile);
        else
            ++Muell;
    }
    if (p == n)
        return n;
    if (StossZuEnde) {
        // The meter paused: nothing that came before the pause belongs to a later line. This
        // burst's tail begins behind an older one still held.
        const qsizetype a = p == 0 ? Vorrest : p;
        const QByteArrayView rest = Puffer.sliced(a);
        if (rest.isEmpty())
            return n;
        // Behind a piece still held, a tail without an end goes on with that piece's line: read
        // from there it is a frame's middle, never a frame of its own.
        if (Form.EndeOffen && a == p && ZeilePasst(Form, rest)) {
            Rahmen(rest);
            // An end split by the pause: its first bytes are held, so its rest in the next burst
            // is known as the end of this line, not glued to the line after it.
            return n - EndeAngefangen(Form, rest);
        }
        ++Muell;
        return rest.size() > Form.Laengste() ? n : a;
    }
    if (n - p > Form.Laengste()) {
        ++Muell; // no end in sight: noise
        return n;
    }
    return p;
}

template <class F> qsizetype Starts(const TRahmenForm& Form, QByteArrayView Puffer, int& Muell, F& Rahmen)
{
    const char start = char(Form.Anfang);
    qsizetype p = Puffer.indexOf(start);
    if (p < 0) {
        // No frame begins here: noise, unless nothing came.
        if (!Puffer.isEmpty())
            ++Muell;
        return Puffer.size();
    }
    if (p > 0)
        ++Muell;
    for (qsizetype q = Puffer.indexOf(start, p + 1); q >= 0; q = Puffer.indexOf(start, p + 1)) {
        const QByteArrayView rahmen = Puffer.sliced(p, q - p);
        if (ZeilePasst(Form, rahmen))
            Rahmen(rahmen);
        else
            ++Muell;
        p = q;
    }
    if (Puffer.size() - p > Form.Laengste()) {
        ++Muell; // no next start in sight: noise
        return Puffer.size();
    }
    return p;
}

template <class F> qsizetype Fest(const TRahmenForm& Form, QByteArrayView Puffer, int& Muell, F& Rahmen, bool StossZuEnde)
{
    const qsizetype L = Form.Laenge;
    const qsizetype n = Puffer.size();
    if (Form.Ganz && StossZuEnde && n % L != 0) {
        ++Muell;
        return n;
    }
    // A lead-in directly before a frame is part of neither.
    const auto vorsatz = [&](qsizetype p) { return Form.Vorsatz >= 0 && uint8_t(Puffer[p]) == uint8_t(Form.Vorsatz); };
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
            if (rest && p + L > bis)
                break; // may become a frame with the next bytes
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
        vorwaerts(anfang, false);
        while (k > 0)
            Rahmen(Puffer.sliced(kette[--k], L));
        return n;
    }
    // Bytes at the end that make no frame yet wait for the next bytes, unless the burst is over:
    // the meter paused, so they are a frame cut short.
    return vorwaerts(n, !StossZuEnde);
}

} // namespace rahmenform_

template <class F>
qsizetype RahmenSchneiden(const TRahmenForm& Form, QByteArrayView Puffer, int& Muell, F&& Rahmen, bool StossZuEnde,
                          qsizetype Vorrest)
{
    switch (Form.Art) {
    case TRahmenArt::Zeile:
        return rahmenform_::Zeilen(Form, Puffer, Muell, Rahmen, StossZuEnde, Vorrest);
    case TRahmenArt::Start:
        return rahmenform_::Starts(Form, Puffer, Muell, Rahmen);
    case TRahmenArt::Stoss:
        if (!StossZuEnde || Puffer.isEmpty())
            return 0;
        if (!Form.Pruefen) {
            // Nothing but a length: the burst from its start, or nothing.
            if (ZeilePasst(Form, Puffer))
                Rahmen(Puffer);
            else
                ++Muell;
            return Puffer.size();
        }
        // From its start; where the fields do not fit there (noise before the frame, a frame cut
        // short with the next one behind it), from the first place where they do.
        for (qsizetype p = 0; p + Form.Laenge <= Puffer.size(); ++p) {
            if (ZeilePasst(Form, Puffer.sliced(p))) {
                if (p > 0)
                    ++Muell;
                Rahmen(Puffer.sliced(p));
                return Puffer.size();
            }
        }
        ++Muell;
        return Puffer.size();
    case TRahmenArt::Fest:
        break;
    }
    if (Form.Laenge == 0)
        return 0;
    return rahmenform_::Fest(Form, Puffer, Muell, Rahmen, StossZuEnde);
}
