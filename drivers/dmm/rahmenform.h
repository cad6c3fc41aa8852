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
//   A meter of a fixed layout (`EineLaenge`) whose protocol allows several lengths sends one of
//   them: its own length is learnt (TMeterLaenge) from lines whose both bounds it made (the
//   burst's start or the end of the line before, and the line's end bytes), and from bursts
//   without an end byte where its protocol names none. Until then no line is read; afterwards a
//   line of another length is a piece glued to a frame (or a piece alone), dropped and counted,
//   and a meter without end bytes has its bursts read as whole frames of its length. A frame
//   timer's tick ends a burst but bounds nothing the meter sent: a burst without end bytes is
//   read, and teaches, only once a pause behind it proves its end (TMeterLaenge::OhneEndeWartet).
// - Bursts: a meter whose protocol fixes no end (its line end, if any, is one of its open bytes)
//   sends a frame in one go; what came when the burst is over (the frame timer's tick) is the
//   frame, at least the shortest length, else dropped and counted. Bytes of a burst never wait
//   for the next one. A meter of a fixed layout (`EineLaenge`) has its own length learnt from
//   its bursts: afterwards a burst of whole frames of that length is read frame by frame, any
//   other (noise before a frame, a frame cut short with the next behind it, a piece) is dropped
//   and counted whole. Without one, where the fields are known, a burst whose fields do not fit
//   at its start is read from the first place where they fit, the bytes before it counted.
// - Frames that begin with a start byte (STX): each runs to the next start byte; the last waits.
// - Fixed-length frames (their fields may fix the last bytes, CR LF): tiled back from the end of
//   the gathered bytes (a meter's newest frame is the last one, and a cut frame lies before it),
//   then looked for from the front in what comes before; bytes at the end that make no frame
//   wait, or are dropped and counted once the burst is over (the meter paused: a frame cut
//   short). A request's answer is whole frames or none.

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <cstdint>
#include <utility>

enum class TRahmenArt : uint8_t { Fest, Zeile, Start, Stoss };

struct TRahmenForm {
    TRahmenArt Art = TRahmenArt::Fest;
    uint16_t Laenge = 0;        // Fest: the frame's length; Zeile: the shortest line with its end; Start: the
                                // shortest frame with its start byte; Stoss: the shortest burst
    uint16_t MaxLaenge = 0;     // Zeile, Start: the longest (Zeile: a line); 0: RahmenMaxZeile; Stoss: none
    const char* Ende = nullptr; // Zeile: the end bytes; nullptr: CR or LF, either one ends a line
    int16_t Anfang = -1;        // the first byte; -1: any (Start: the start byte)
    int16_t Vorsatz = -1;       // Fest, Stoss: a lead-in byte a meter may put before a frame: neither frame nor
                                // noise (a burst is read as if it were absent)
    bool EndeOffen = false;     // Zeile: the end bytes are the meter's habit, not the protocol's
    bool EineLaenge = false;    // Zeile, Stoss: a fixed layout, every frame of one meter is as long as the
                                // next: the meter's own length is learnt (TMeterLaenge), other lengths are pieces
    bool Ganz = false;          // Fest: a burst is a request's answer, whole frames only; any other length
                                // is dropped and counted whole
    bool (*Pruefen)(QByteArrayView Rahmen) = nullptr; // the protocol's own fields; nullptr: none

    bool Leer() const { return Laenge == 0 && Art == TRahmenArt::Fest; }
    // The longest frame this shape takes.
    qsizetype Laengste() const;
};

// The longest line (or start frame) any meter sends; a tail without an end beyond it is noise.
constexpr int RahmenMaxZeile = 96;

// What a cut dropped. A piece shorter than the meter's frame holds no frame of it (a line cut
// short, its rest, noise): what the meter shows now is still its newest whole frame. Bytes that
// may hold a frame (a line of another length than the meter's, a frame whose fields fail, an
// answer of the wrong length) leave what it shows now unknown.
struct TMuell {
    int Stuecke = 0;
    int Rahmen = 0;
    int Anzahl() const { return Stuecke + Rahmen; }
    // `Bytes` dropped, where the meter's frames are `RahmenLaenge` long.
    void Weg(qsizetype Bytes, qsizetype RahmenLaenge) { ++(Bytes < RahmenLaenge ? Stuecke : Rahmen); }
};

// The lengths a meter's frames came in, each frame with both bounds the meter made (a pause, its
// start byte, the end bytes of the frame before, and its own end). A length is taken, the first
// one as any later one, only when three such frames in a row came with it (and, for a change,
// none of the learnt one among them): damage that varies from frame to frame (a byte lost from
// one, a piece glued before another, longer or shorter) never teaches, however often it comes
// between the meter's frames, so a frame that lost its head is never read for the meter's; a
// meter whose frames are damaged so often that three whole ones never come in a row is not read
// (a guess costs time, never a reading). The first length is in force from the third of its
// frames on, which is read (a meter's first frame costs time, not its reading); a change takes
// effect at the next frame, so its three are dropped and the frames behind them are read. Two
// damaged frames in a row (each lost its first byte, or got the same number of bytes glued
// before it) teach nothing; the same damage on three in a row is what a meter of that length
// sends and is learnt. A frame whose start the meter did not bound (the first after the port
// opened while the meter may have been sending) teaches nothing. Lines and bursts without end
// bytes are learnt apart, but one of either kind between two of the other breaks their row.
// Only a port opened anew forgets (Vergessen): a pause is a bound, never a reason to learn the
// meter anew.
class TLaengenLerner {
public:
    // One frame of n bytes (`Begrenzt`: both its bounds the meter's); the length in force for
    // this frame (0: none yet).
    qsizetype Gesehen(qsizetype n, bool Begrenzt = true);
    qsizetype Laenge() const { return fLaenge; }
    void Vergessen() { *this = TLaengenLerner(); }
    // A bounded frame of the other kind came (a line between bursts without end bytes, or such a
    // burst between lines): the frames before it and after it are not in a row.
    void Unterbrochen()
    {
        fFolgeLaenge = 0;
        fFolge = 0;
    }

    // Bounded frames of one length in a row that teach it.
    static constexpr int kFolge = 3;

private:
    uint16_t fLaenge = 0;
    uint16_t fFolgeLaenge = 0; // the length of the newest bounded frames in a row ...
    uint8_t fFolge = 0;        // ... and how many came in a row
    uint16_t fNeu = 0;         // a length that takes over at the next frame, 0: none
};

// A meter of a fixed layout: its lines (with end bytes) and its bursts without an end byte (where
// its protocol names none, or a burst shape: all of a burst is its frame) teach apart. A meter
// whose bursts taught a length that its lines do not contradict sends no end bytes: its bursts
// are read by that length. Until a length is known nothing is read, but the shortest frame that
// came within bounds (the newest of that length) waits: once the length is learnt it was the
// meter's own when it has that length, and is read first (it came first), so a meter's first
// frame costs time, not its reading.
class TMeterLaenge {
public:
    void ZeileGesehen(qsizetype n, bool Begrenzt = true)
    {
        fZeilen.Gesehen(n, Begrenzt);
        if (Begrenzt)
            fStoesse.Unterbrochen();
    }
    // A line end with bytes behind it in one burst: the meter sends lines, and a burst without
    // an end byte is a piece of one (a meter that streams faster than the frame timer's bursts
    // sends such pieces of one length), never a frame of its own.
    void SendetZeilen()
    {
        fNurZeilen = true;
        fStoesse.Vergessen();
        fSchluss = -1;
        OffenStoss.clear();
    }
    bool StoesseMoeglich() const { return !fNurZeilen; }
    // A burst without an end byte, all of it one frame (`Begrenzt`: its start the meter's).
    void StossGesehen(QByteArrayView Stoss, bool Begrenzt = true)
    {
        if (fNurZeilen)
            return;
        const qsizetype vorher = fStoesse.Laenge();
        const qsizetype L = fStoesse.Gesehen(Stoss.size(), Begrenzt);
        if (Begrenzt)
            fZeilen.Unterbrochen();
        if (L != vorher)
            fSchluss = -1;
        if (L > 0 && Stoss.size() == L)
            SchlussGesehen(Stoss);
    }
    // A frame of the learnt length alone in its burst.
    void SchlussGesehen(QByteArrayView Rahmen)
    {
        const int16_t b = uint8_t(Rahmen.back());
        fSchluss = fSchluss == -1 || fSchluss == b ? b : -2;
    }
    // A frame cut from a burst by the length ends as the meter's frames have all ended so far (a
    // CR): two frames in one burst, not a piece glued to a frame. Where their last bytes differ,
    // nothing bounds two frames in one burst (no end byte, no pause): none is cut from it.
    bool SchlussPasst(QByteArrayView Rahmen) const { return fSchluss >= 0 && uint8_t(Rahmen.back()) == fSchluss; }
    // The line length in force (0: not known, or the meter sends no end bytes).
    qsizetype Zeile() const { return Stoss() > 0 ? 0 : fZeilen.Laenge(); }
    // The length of a meter's frames without end bytes (0: not known, or it sends end bytes).
    qsizetype Stoss() const
    {
        const qsizetype s = fStoesse.Laenge(), z = fZeilen.Laenge();
        return s > 0 && (z == 0 || z == s) ? s : 0;
    }
    // The length a frame of this meter has; `Kuerzeste` while none is known.
    qsizetype Bezug(qsizetype Kuerzeste) const
    {
        const qsizetype l = Stoss() > 0 ? Stoss() : Zeile();
        return l > 0 ? l : Kuerzeste;
    }
    void Vergessen()
    {
        fZeilen.Vergessen();
        fStoesse.Vergessen();
        fSchluss = -1;
        fNurZeilen = false;
        OffenZeile.clear();
        OffenStoss.clear();
        OffenUngebunden = false;
        LaengeEndete = false;
        OhneEndeWartet.clear();
    }

    // The line, and the burst without end bytes, that waits for the meter's length.
    QByteArray OffenZeile, OffenStoss;
    // ... and its start is not known to be the meter's (the first bytes after the port opened):
    // it yields to any frame that is.
    bool OffenUngebunden = false;
    // The burst just cut was taken for a frame without end bytes: it ended at the frame timer's
    // tick, no bound the meter made, so the next burst begins at one only after a pause.
    bool LaengeEndete = false;
    // A burst taken for a frame without end bytes (a line of the meter's length, a burst of a
    // meter that sends none, or its tiles) waits whole for the next burst: the frame timer cut
    // it, and only a pause behind it ends it (`PauseDavor`, set by the reader at each burst's
    // first bytes). What it was taken for, whether its start was a bound, and whether the
    // meter's length was known then (else it teaches, and counts as a piece while none is).
    enum class TWarten : uint8_t { Zeile, Stoss, Kacheln };
    QByteArray OhneEndeWartet;
    TWarten OhneEndeArt = TWarten::Zeile;
    bool OhneEndeGebunden = false;
    bool OhneEndeZaehlen = false;
    bool PauseDavor = false;

private:
    TLaengenLerner fZeilen, fStoesse;
    int16_t fSchluss = -1; // the last byte of every frame of the learnt burst length; -1 none yet, -2 they differ
    bool fNurZeilen = false;
};


// Cuts the frames out of `Puffer` and hands each to `Rahmen` in order. Returns how many bytes at
// the front are used up (frames and noise); the rest may become a frame with the next bytes.
// `Muell` counts once per piece of bytes that is no frame. `StossZuEnde`: the line went quiet
// after these bytes (a frame timer's burst): a burst shape takes them as its frame; a line shape
// drops and counts its tail but leaves it at the front of the buffer as `Vorrest` for the next
// burst: a first line that makes a whole line with it is that cut line's rest (dropped and
// counted); any other first line is read from behind it. `Laenge`: the meter's learnt length,
// for shapes of one length a meter (`EineLaenge`); without it every length the shape allows is read.
// `AnfangOffen`: the burst's start is no bound the meter made (the port opened while it was
// sending, or the burst before was read by the meter's line length without end bytes and no
// pause came since): a line or burst shape takes nothing before the first bound in it, learns
// nothing, and reads no line of a learnt length before it.
template <class F>
qsizetype RahmenSchneiden(const TRahmenForm& Form, QByteArrayView Puffer, TMuell& Muell, F&& Rahmen, bool StossZuEnde = false,
                          qsizetype Vorrest = 0, TMeterLaenge* Laenge = nullptr, bool AnfangOffen = false);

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
// UT803 (7 bytes on): the function (byte 5) a character "0" .. "?".
bool UT803(QByteArrayView R);
// Bursts of text, each field where the protocol puts it (characters counted from 1), accepting
// whatever the protocol's decoding reads: a field read through its extracted number may carry a
// unit or anything else around the number; a character the protocol does not read is not checked.
// HyTec 8903: the numbers extracted from 1 .. 7 and 9 .. 16.
bool HyTec8903(QByteArrayView R);
// HyTec 8711: 1 .. 9 a number from 2 up to "C" or "F", 8 .. 15 one from 9 up to "%".
bool HyTec8711(QByteArrayView R);
// HyTec 8851 (1 .. 9) and 8856 (also 10 .. 23): "C" or "F" in the field and its extracted number.
bool HyTec8851(QByteArrayView R);
bool HyTec8856(QByteArrayView R);
// Sartorius: 3 .. 10 a number (the sign in 1 and the unit in 12 .. 13 may be anything).
bool Sartorius(QByteArrayView R);
// PCE-910: 4 .. 5 a unit code of the table, 7 the point's digit, 8 .. 15 a number (6 is "1" for
// negative, else positive).
bool PCE910(QByteArrayView R);
// UT70B (12 bytes on): digits (bytes 1 .. 4) of low nibble 0 .. 9, or the overload bit (byte 6);
// any function (one without a unit reads none).
bool UT70B(QByteArrayView R);
// UT70D (12 bytes on, a lead-in 0xE2 among them): digits (bytes 6 .. 9) of low nibble 0 .. 9,
// or 0xA on byte 6 (the overload); any function code.
bool UT70D(QByteArrayView R);
// VC 350: an overload text anywhere; else 1 .. 8 a number of digits, "." and "-", 9 .. 11 the
// unit's characters, 11 a blank or "z".
bool VC350(QByteArrayView R);
} // namespace rahmenfeld

// ---------------------------------------------------------------------------------------------

namespace rahmenform_ {

// A meter without end bytes whose length is known sends whole frames between pauses: a burst of
// whole frames is read frame by frame, any other burst is a frame cut short or glued to a piece,
// dropped and counted whole. A frame alone in its burst has both bounds from the meter; frames
// cut from a longer burst must end as the meter's frames end.
template <class F> void Kacheln(const TRahmenForm& Form, QByteArrayView Puffer, TMeterLaenge& Laenge, TMuell& Muell, F& Rahmen)
{
    const qsizetype L = Laenge.Stoss();
    if (Puffer.size() % L != 0) {
        Muell.Weg(Puffer.size(), L);
        return;
    }
    const bool allein = Puffer.size() == L;
    if (allein)
        Laenge.SchlussGesehen(Puffer);
    for (qsizetype a = 0; a < Puffer.size(); a += L) {
        const QByteArrayView r = Puffer.sliced(a, L);
        if ((allein || Laenge.SchlussPasst(r)) && ZeilePasst(Form, r))
            Rahmen(r);
        else
            Muell.Weg(L, L);
    }
}

// A burst without end bytes of a meter whose length is being learnt (`Zaehlen`: counted now, else
// counted by the caller as a piece): it teaches; once the length is known it is read by it, and
// the burst that waited for the length before it is read first. A burst whose start is not known
// to be the meter's (`Begrenzt` false) only waits, and yields to any burst that is.
template <class F>
void Stoss(const TRahmenForm& Form, QByteArrayView Puffer, TMeterLaenge& Laenge, TMuell& Muell, F& Rahmen, bool Zaehlen, bool Begrenzt = true)
{
    const qsizetype n = Puffer.size();
    const bool bekannt = Laenge.Stoss() > 0;
    if (n >= Form.Laenge && n <= Form.Laengste())
        Laenge.StossGesehen(Puffer, Begrenzt);
    if (Laenge.Stoss() == 0) {
        // The shortest waits (pieces and noise only lengthen), the newest of that length.
        const bool wartet = n >= Form.Laenge && n <= Form.Laengste() &&
                            (Laenge.OffenStoss.isEmpty() || Laenge.OffenUngebunden || n <= Laenge.OffenStoss.size());
        if (wartet) {
            if (Zaehlen && !Laenge.OffenStoss.isEmpty() && Laenge.OffenStoss.size() != n) // the newer supersedes
                Muell.Weg(Laenge.OffenStoss.size(), Form.Laenge);
            Laenge.OffenStoss = Puffer.toByteArray();
            Laenge.OffenUngebunden = !Begrenzt;
        } else if (Zaehlen) {
            Muell.Weg(n, Form.Laenge);
        }
        return;
    }
    if (!bekannt) {
        const QByteArray offen = std::exchange(Laenge.OffenStoss, QByteArray());
        if (!offen.isEmpty() && offen.size() % Laenge.Stoss() == 0 && !Laenge.OffenUngebunden)
            Kacheln(Form, offen, Laenge, Muell, Rahmen);
    }
    Kacheln(Form, Puffer, Laenge, Muell, Rahmen);
}

// The burst taken for a frame without end bytes (TMeterLaenge::OhneEndeWartet), ended where the
// frame timer cut it, which bounds nothing: a line that lost its end with the next line's first
// bytes behind it, cut there, looks the same. A pause behind it (`PauseDavor`) ends it: the
// meter's frame; without one it ran on into the next bytes: a piece, dropped and counted,
// teaching nothing. Called at the next burst, or when the reader found the line quiet a frame
// time long.
template <class F> void OhneEndeAufloesen(const TRahmenForm& Form, TMeterLaenge& Laenge, TMuell& Muell, F& Rahmen)
{
    if (Laenge.OhneEndeWartet.isEmpty())
        return;
    const QByteArray w = std::exchange(Laenge.OhneEndeWartet, QByteArray());
    using W = TMeterLaenge::TWarten;
    // Read by a length known then, it needs a bound before it too (a burst that began where the
    // one before ran on has none).
    const bool gelesen = Laenge.OhneEndeArt != W::Stoss || Laenge.OhneEndeZaehlen;
    if (!Laenge.PauseDavor || (gelesen && !Laenge.OhneEndeGebunden)) {
        Muell.Weg(w.size(), Laenge.Bezug(Form.Laenge));
    } else if (Laenge.OhneEndeArt == W::Zeile) {
        Rahmen(QByteArrayView(w));
    } else if (Laenge.OhneEndeArt == W::Kacheln) {
        if (Laenge.Stoss() > 0 && w.size() % Laenge.Stoss() == 0)
            Kacheln(Form, QByteArrayView(w), Laenge, Muell, Rahmen);
        else
            Muell.Weg(w.size(), Laenge.Bezug(Form.Laenge));
    } else {
        Stoss(Form, QByteArrayView(w), Laenge, Muell, Rahmen, Laenge.OhneEndeZaehlen, Laenge.OhneEndeGebunden);
        if (!Laenge.OhneEndeZaehlen && Laenge.Stoss() == 0)
            Muell.Weg(w.size(), Form.Laenge); // no length yet: a piece of a line as well
    }
}

template <class F>
qsizetype Zeilen(const TRahmenForm& Form, QByteArrayView Puffer, TMuell& Muell, F& Rahmen, bool StossZuEnde, qsizetype Vorrest,
                 TMeterLaenge* Laenge, bool AnfangOffen)
{
    const qsizetype n = Puffer.size();
    Vorrest = std::clamp<qsizetype>(Vorrest, 0, n);
    TMeterLaenge* const ml = Form.EineLaenge ? Laenge : nullptr;
    // Lines are read; with a meter whose length is being learnt, only those of its length.
    bool lesen = true;
    if (ml && StossZuEnde)
        ml->LaengeEndete = false;
    bool stumm = false; // this burst's tail is counted when its wait for a pause ends
    if (ml && StossZuEnde && Form.EndeOffen && Form.Ende) {
        OhneEndeAufloesen(Form, *ml, Muell, Rahmen);
        // This burst, behind a piece of the last one still held.
        const QByteArrayView stoss = Puffer.sliced(Vorrest);
        const bool ohneEnde = !Puffer.contains(QByteArrayView(Form.Ende));
        // It ends at the timer's tick, no bound the meter made: the next burst begins at one
        // only after a pause.
        const auto warten = [&](TMeterLaenge::TWarten Art, bool Gebunden, bool Zaehlen) {
            ml->OhneEndeWartet = stoss.toByteArray();
            ml->OhneEndeArt = Art;
            ml->OhneEndeGebunden = Gebunden;
            ml->OhneEndeZaehlen = Zaehlen;
            ml->LaengeEndete = true;
        };
        if (ohneEnde && Vorrest == 0 && !AnfangOffen && ml->Zeile() > 0 && stoss.size() == ml->Zeile()) {
            // As long as the meter's lines, from a bound it made: its frame, whose open bytes
            // stand where its lines have their end (a piece of a line of this length from a line's
            // start would hold that end), once a pause ends it. It ends at its length, no bound
            // the meter made: the next burst begins at one only after a pause.
            if (ZeilePasst(Form, stoss))
                warten(TMeterLaenge::TWarten::Zeile, true, true);
            else
                Muell.Weg(stoss.size(), ml->Zeile());
            ml->LaengeEndete = true;
            return n;
        }
        if (ml->StoesseMoeglich() && ohneEnde && ml->Zeile() == 0 && !stoss.isEmpty()) {
            // A frame of a meter that sends no end bytes, or a piece of a line: once a pause ends
            // it, it teaches, and is read once the meter is known to send none; until then it is
            // also held below as a piece of a line.
            const bool bekannt = ml->Stoss() > 0;
            warten(TMeterLaenge::TWarten::Stoss, !AnfangOffen, bekannt);
            if (bekannt)
                return n;
            stumm = true; // counted when the wait ends
        } else if (ml->Stoss() > 0) {
            // Its frames end at their length: a burst with an end byte in it tiles (its open
            // bytes) once a pause ends it, or it is dropped. Its lines still teach (a meter that
            // sends end bytes after all), but are not read.
            if (stoss.size() % ml->Stoss() == 0) {
                warten(TMeterLaenge::TWarten::Kacheln, !AnfangOffen, true);
                return n;
            }
            Muell.Weg(stoss.size(), ml->Stoss());
            lesen = false;
        }
    }
    const auto weg = [&](qsizetype Bytes) {
        if (lesen)
            Muell.Weg(Bytes, ml ? ml->Bezug(Form.Laenge) : Form.Laenge);
    };
    // A line of the meter's learnt length, or any the shape allows.
    const auto ganz = [&](QByteArrayView z) {
        if (!ml)
            return ZeilePasst(Form, z);
        return ml->Zeile() > 0 && z.size() == ml->Zeile() && ZeilePasst(Form, z);
    };
    const auto erlaubt = [&](qsizetype Laenge) { return Laenge >= Form.Laenge && Laenge <= Form.Laengste(); };
    // A line whose both bounds the meter made teaches its length: it is read once the length
    // is known, and the line that waited for it is read first. False when it was not read. A
    // line whose start is not known to be the meter's (`gebunden` false) only waits, and yields
    // to any line that is.
    const auto begrenzteZeile = [&](QByteArrayView z, bool gebunden) {
        const qsizetype Laenge = z.size();
        if (!erlaubt(Laenge)) {
            weg(z.size());
            return false;
        }
        // A meter without end bytes whose frame holds them where its open bytes stand: a line of
        // its frames' length is its frame.
        const auto zeilenLaenge = [&] { return ml->Zeile() > 0 ? ml->Zeile() : ml->Stoss(); };
        const bool bekannt = zeilenLaenge() > 0;
        ml->ZeileGesehen(Laenge, gebunden);
        const qsizetype L = zeilenLaenge();
        if (!lesen)
            return false;
        if (L == 0) {
            // The shortest waits (pieces and noise only lengthen), the newest of that length.
            if (!ml->OffenZeile.isEmpty() && !ml->OffenUngebunden && ml->OffenZeile.size() < z.size()) {
                weg(z.size());
                return false;
            }
            if (!ml->OffenZeile.isEmpty() && ml->OffenZeile.size() != z.size()) // the newer supersedes
                Muell.Weg(ml->OffenZeile.size(), Form.Laenge);
            ml->OffenZeile = z.toByteArray();
            ml->OffenUngebunden = !gebunden;
            return false;
        }
        if (!gebunden) {
            weg(z.size()); // its start may be a frame's middle
            return false;
        }
        if (!bekannt) {
            // Read only where its start was a bound: one without (after a port opened, behind a
            // burst that ran on) may be a frame's tail as long as a frame.
            const QByteArray offen = std::exchange(ml->OffenZeile, QByteArray());
            if (offen.size() == L && !ml->OffenUngebunden && ZeilePasst(Form, offen))
                Rahmen(QByteArrayView(offen));
            else if (!offen.isEmpty())
                weg(offen.size());
        }
        if (Laenge == L && ZeilePasst(Form, z)) {
            Rahmen(z);
            return true;
        }
        weg(z.size());
        return false;
    };
    qsizetype p = 0;          // where the current line begins
    bool frei = Vorrest == 0 && !AnfangOffen; // ... at a bound the meter made: the burst's start, the end before
    // Held first bytes of an end that this burst does not complete end the line before (its
    // open bytes, or a cut line's): no part of this burst's first line. Its start is no bound
    // the meter made (an end is all its bytes; the caller drops them after a pause).
    if (Vorrest > 0 && EndeAngefangen(Form, Puffer.first(Vorrest)) == Vorrest && ZeilenEnde(Form, Puffer, 0) == 0) {
        p = Vorrest;
        Vorrest = 0;
        frei = false;
    }
    for (qsizetype i = p; i < n;) {
        const qsizetype el = ZeilenEnde(Form, Puffer, i);
        if (el == 0) {
            ++i;
            continue;
        }
        if (ml && i + el < n)
            ml->SendetZeilen();
        QByteArrayView zeile = Puffer.sliced(p, i + el - p);
        const bool ersteNachSchnitt = p == 0 && Vorrest > 0;
        const bool ersteOhneAnfang = p == 0 && AnfangOffen; // its start may lie before the port opened
        bool begrenzt = frei;
        i += el;
        p = i;
        frei = true;
        if (ersteNachSchnitt) {
            if (ganz(zeile)) {
                // The rest of the line cut short before: read from its middle it would lie.
                if (lesen)
                    ++Muell.Stuecke;
                continue;
            }
            if (i - el < Vorrest)
                continue; // the cut line's own end, split from it
            zeile = Puffer.sliced(Vorrest, i - Vorrest);
            begrenzt = false;
        }
        if (zeile.size() == el)
            continue; // an empty line (the LF of CR LF where either ends a line) is no frame, nor noise
        if (ml && (begrenzt || ersteOhneAnfang))
            begrenzteZeile(zeile, !ersteOhneAnfang);
        else if (ersteOhneAnfang)
            weg(zeile.size());
        else if (lesen && ganz(zeile) && !(ml && !begrenzt))
            Rahmen(zeile); // a line of a meter's length not at a bound (behind a cut one) may be a frame that lost its head

        else
            weg(zeile.size());
    }
    if (p == n || !lesen)
        return n;
    if (StossZuEnde) {
        // The meter paused: nothing that came before the pause belongs to a later line. This
        // burst's tail begins behind an older one still held.
        const qsizetype a = p == 0 ? Vorrest : p;
        const QByteArrayView rest = Puffer.sliced(a);
        if (rest.isEmpty())
            return n;
        if (Form.EndeOffen && a == p) {
            // Behind a piece still held, a tail without an end goes on with that piece's line:
            // read from there it is a frame's middle, never a frame of its own. Elsewhere a tail
            // whose end began is its line, the end split by the pause; its first bytes are held,
            // so its rest in the next burst is known as the end of this line, not glued to the
            // line after it. (A tail without any end byte from a meter of one length is a piece
            // of a line, or a frame of a meter without end bytes, read by its length above.)
            const qsizetype angefangen = EndeAngefangen(Form, rest);
            if (ml) {
                // Read when it has the meter's length with all its end; it teaches nothing (the
                // CR may be an open byte of a line going on).
                const qsizetype mitEnde = rest.size() - angefangen + QByteArrayView(Form.Ende).size();
                if (angefangen > 0 && frei && ml->Zeile() > 0 && mitEnde == ml->Zeile() && ZeilePasst(Form, rest)) {
                    Rahmen(rest);
                    return n - angefangen;
                }
            } else if (frei && ZeilePasst(Form, rest)) {
                Rahmen(rest);
                return n - angefangen;
            }
        }
        if (!stumm)
            weg(rest.size());
        // Held, so the next burst begins at a bound only after a pause; of a tail longer than
        // any line, its last bytes.
        return std::max(a, n - Form.Laengste());
    }
    if (n - p > Form.Laengste()) {
        weg(n - p); // no end in sight: noise
        return n;
    }
    return p;
}

template <class F> qsizetype Starts(const TRahmenForm& Form, QByteArrayView Puffer, TMuell& Muell, F& Rahmen)
{
    const char start = char(Form.Anfang);
    qsizetype p = Puffer.indexOf(start);
    if (p < 0) {
        // No frame begins here: noise, unless nothing came.
        if (!Puffer.isEmpty())
            Muell.Weg(Puffer.size(), Form.Laenge);
        return Puffer.size();
    }
    if (p > 0)
        Muell.Weg(p, Form.Laenge);
    for (qsizetype q = Puffer.indexOf(start, p + 1); q >= 0; q = Puffer.indexOf(start, p + 1)) {
        const QByteArrayView rahmen = Puffer.sliced(p, q - p);
        if (ZeilePasst(Form, rahmen))
            Rahmen(rahmen);
        else
            Muell.Weg(rahmen.size(), Form.Laenge);
        p = q;
    }
    if (Puffer.size() - p > Form.Laengste()) {
        Muell.Weg(Puffer.size() - p, Form.Laenge); // no next start in sight: noise
        return Puffer.size();
    }
    return p;
}

template <class F> qsizetype Fest(const TRahmenForm& Form, QByteArrayView Puffer, TMuell& Muell, F& Rahmen, bool StossZuEnde)
{
    const qsizetype L = Form.Laenge;
    const qsizetype n = Puffer.size();
    if (Form.Ganz && StossZuEnde && n % L != 0) {
        Muell.Weg(n, L);
        return n;
    }
    // A lead-in directly before a frame is part of neither.
    const auto vorsatz = [&](qsizetype p) { return Form.Vorsatz >= 0 && uint8_t(Puffer[p]) == uint8_t(Form.Vorsatz); };
    // From the front over [0, bis): frames where they fit, a run of noise counted once.
    const auto vorwaerts = [&](qsizetype bis, bool rest) {
        qsizetype p = 0;
        qsizetype lauf = -1; // where the current run of noise began
        const auto laufEnde = [&](qsizetype e) {
            if (lauf >= 0)
                Muell.Weg(e - lauf, L);
            lauf = -1;
        };
        while (p < bis) {
            if (p + L <= bis && RahmenPasst(Form, Puffer, p)) {
                laufEnde(p);
                Rahmen(Puffer.sliced(p, L));
                p += L;
                continue;
            }
            if (rest && p + L > bis)
                break; // may become a frame with the next bytes
            if (lauf < 0 && !(vorsatz(p) && p + 1 + L <= bis && RahmenPasst(Form, Puffer, p + 1)))
                lauf = p;
            ++p;
        }
        laufEnde(p);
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
qsizetype RahmenSchneiden(const TRahmenForm& Form, QByteArrayView Puffer, TMuell& Muell, F&& Rahmen, bool StossZuEnde,
                          qsizetype Vorrest, TMeterLaenge* Laenge, bool AnfangOffen)
{
    switch (Form.Art) {
    case TRahmenArt::Zeile:
        return rahmenform_::Zeilen(Form, Puffer, Muell, Rahmen, StossZuEnde, Vorrest, Laenge, AnfangOffen);
    case TRahmenArt::Start:
        return rahmenform_::Starts(Form, Puffer, Muell, Rahmen);
    case TRahmenArt::Stoss:
        if (!StossZuEnde || Puffer.isEmpty())
            return 0;
        if (Form.EineLaenge && Laenge) {
            // All of a burst is the meter's frame(s): it teaches, and it is read by the length.
            // A lead-in before it is no part of it.
            const bool vorsatz = Form.Vorsatz >= 0 && Puffer.size() > 1 && uint8_t(Puffer[0]) == uint8_t(Form.Vorsatz);
            rahmenform_::Stoss(Form, vorsatz ? Puffer.sliced(1) : Puffer, *Laenge, Muell, Rahmen, true, !AnfangOffen);
            return Puffer.size();
        }
        if (AnfangOffen) {
            // The tail of a burst the opening cut, or a whole one: no bound tells.
            Muell.Weg(Puffer.size(), Form.Laenge);
            return Puffer.size();
        }
        if (!Form.Pruefen) {
            // Nothing but a length: the burst from its start, or nothing.
            if (ZeilePasst(Form, Puffer))
                Rahmen(Puffer);
            else
                Muell.Weg(Puffer.size(), Form.Laenge);
            return Puffer.size();
        }
        // From its start; where the fields do not fit there (noise before the frame, a frame cut
        // short with the next one behind it), from the first place where they do.
        for (qsizetype p = 0; p + Form.Laenge <= Puffer.size(); ++p) {
            if (ZeilePasst(Form, Puffer.sliced(p))) {
                if (p > 0)
                    Muell.Weg(p, Form.Laenge);
                Rahmen(Puffer.sliced(p));
                return Puffer.size();
            }
        }
        Muell.Weg(Puffer.size(), Form.Laenge);
        return Puffer.size();
    case TRahmenArt::Fest:
        break;
    }
    if (Form.Laenge == 0)
        return 0;
    return rahmenform_::Fest(Form, Puffer, Muell, Rahmen, StossZuEnde);
}

// The frame without end bytes that waits for a pause behind it (TMeterLaenge::OhneEndeWartet):
// read when `Laenge.PauseDavor` says one came, else dropped and counted.
template <class F> void RahmenOhneEndeAufloesen(const TRahmenForm& Form, TMeterLaenge& Laenge, TMuell& Muell, F&& Rahmen)
{
    rahmenform_::OhneEndeAufloesen(Form, Laenge, Muell, Rahmen);
}
