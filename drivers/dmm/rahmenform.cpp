/*
 * Decides whether bytes cut from a meter's line are one of its frames, and learns how long one
 * meter's frames are. The cutting templates in the header probe positions and ends through these
 * functions; RahmenPasst and ZeilePasst check the length and first byte, then hand the view to the
 * form's Pruefen, whose signature the rahmenfeld tests share. Those tests read nothing but the
 * view they get and keep no state. TLaengenLerner does carry state from frame to frame, so Gesehen
 * has to be called once per frame, in the order of arrival.
 */
#include "drivers/dmm/rahmenform.h"

#include "drivers/dmm/hidmultimeter.h"
#include "drivers/dmm/multimeter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

qsizetype TRahmenForm::Laengste() const
{
    if (Art == TRahmenArt::Fest)
        return Laenge;
    // A burst without a maximum is unbounded, so the limit of 96 that lines and start frames fall
    // back on must not reach it.
    if (Art == TRahmenArt::Stoss && MaxLaenge == 0)
        return std::numeric_limits<qsizetype>::max();
    return MaxLaenge > 0 ? MaxLaenge : RahmenMaxZeile;
}

qsizetype TLaengenLerner::Gesehen(qsizetype n, bool Begrenzt)
{
    // Runs before the bounds test, so a pending change takes over even at an unbounded frame.
    // Lengths 14, 14, 14 return 0, 0, 14; then 15, 15, 15 still return 14, and the next call
    // returns 15.
    if (fNeu > 0)
        fLaenge = std::exchange(fNeu, uint16_t(0)); // three in a row came: from this frame on
    // An unbounded frame leaves the row as it was, neither extending nor breaking it. Lengths
    // above 0xFFFF would not fit the fields.
    if (n <= 0 || n > 0xFFFF || !Begrenzt)
        return fLaenge;
    if (n == fFolgeLaenge) {
        // Stops at 255; a wrap to 0 would put a long row below kFolge again.
        fFolge = uint8_t(std::min(fFolge + 1, 255));
    } else {
        fFolgeLaenge = uint16_t(n);
        fFolge = 1;
    }
    if (fFolge >= kFolge && n != fLaenge) {
        // Damage that differs from frame to frame (a byte lost from one, a piece glued before
        // another) never comes three times in a row with one length; the meter's own frames do.
        if (fLaenge == 0)
            fLaenge = uint16_t(n); // the first: this frame is the meter's
        else
            fNeu = uint16_t(n);
    }
    return fLaenge;
}

bool RahmenPasst(const TRahmenForm& Form, QByteArrayView Puffer, qsizetype p)
{
    const qsizetype L = Form.Laenge;
    // The backward tiling in Fest probes q - L without checking it, so a negative p has to end
    // here as a plain no.
    if (p < 0 || p + L > Puffer.size() || L == 0)
        return false;
    const QByteArrayView r = Puffer.sliced(p, L);
    if (Form.Anfang >= 0 && uint8_t(r[0]) != uint8_t(Form.Anfang))
        return false;
    return !Form.Pruefen || Form.Pruefen(r);
}

bool ZeilePasst(const TRahmenForm& Form, QByteArrayView Zeile)
{
    // The size counts the end bytes too. The empty test protects the read of Zeile[0] when Laenge
    // is 0.
    if (Zeile.isEmpty() || Zeile.size() < Form.Laenge || Zeile.size() > Form.Laengste())
        return false;
    if (Form.Art != TRahmenArt::Start && Form.Anfang >= 0 && uint8_t(Zeile[0]) != uint8_t(Form.Anfang))
        return false;
    return !Form.Pruefen || Form.Pruefen(Zeile);
}

qsizetype ZeilenEnde(const TRahmenForm& Form, QByteArrayView Puffer, qsizetype i)
{
    // Without a fixed end, CR LF counts as two ends of one byte; the second yields an empty line,
    // which Zeilen skips. i must lie inside the buffer.
    if (!Form.Ende)
        return Puffer[i] == '\r' || Puffer[i] == '\n' ? 1 : 0;
    const QByteArrayView ende(Form.Ende);
    return Puffer.sliced(i).startsWith(ende) ? ende.size() : 0;
}

qsizetype EndeAngefangen(const TRahmenForm& Form, QByteArrayView Zeile)
{
    if (!Form.Ende)
        return 0;
    const QByteArrayView ende(Form.Ende);
    // Tries the longest incomplete end first. With CR LF as the end, "12" and CR gives 1, while a
    // complete CR LF gives 0.
    for (qsizetype k = std::min(ende.size() - 1, Zeile.size()); k > 0; --k)
        if (Zeile.endsWith(ende.first(k)))
            return k;
    return 0;
}

namespace rahmenfeld {

bool Zeichen0bis6(QByteArrayView R)
{
    if (R.size() < 7)
        return false;
    for (int i = 0; i < 7; ++i)
        if ((uint8_t(R[i]) & 0xF0) != 0x30)
            return false;
    return true;
}

namespace {

bool zwischenraum(char c) { return c == ' ' || c == '\r' || c == '\n'; }

} // namespace

bool DreiWorte(QByteArrayView R)
{
    int worte = 0;
    // Counts word starts, so repeated blanks and a trailing CR LF add nothing: "DC  1.23 V" has
    // three.
    for (qsizetype i = 0; i < R.size(); ++i)
        if (!zwischenraum(R[i]) && (i == 0 || zwischenraum(R[i - 1])))
            ++worte;
    return worte == 3;
}

bool EineZahl(QByteArrayView R)
{
    const auto zahlZeichen = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
    int laeufe = 0;
    // Counts run starts: "-12.5 mV" has one, "1.2 3" has two. A lone point is a run as well.
    for (qsizetype i = 0; i < R.size(); ++i)
        if (zahlZeichen(R[i]) && (i == 0 || !zahlZeichen(R[i - 1])))
            ++laeufe;
    return laeufe == 1;
}

bool IndexNibbles(QByteArrayView R)
{
    // A high nibble ends at 15, so a sixteenth byte can't match; an empty view passes.
    for (qsizetype i = 0; i < R.size(); ++i)
        if ((uint8_t(R[i]) >> 4) != i + 1)
            return false;
    return true;
}

bool VC8x0Ende(QByteArrayView R) { return R.size() == 14 && (uint8_t(R[13]) == 232 || uint8_t(R[13]) == 225); }

bool CRLFAmEnde(QByteArrayView R) { return R.endsWith("\r\n"); }

bool UT61E(QByteArrayView R)
{
    return R.size() == 14 && CRLFAmEnde(R) && (uint8_t(R[0]) & 0xF0) == 0x30 && (uint8_t(R[6]) & 0xF0) == 0x30;
}

bool MetexWerte(QByteArrayView R)
{
    // Checks whole blocks of 14; a shorter remainder is not looked at, and a view under 14 bytes
    // passes.
    for (qsizetype z = 0; z + 14 <= R.size(); z += 14) {
        QByteArrayView wert = R.sliced(z + 2, 7).trimmed();
        if (wert.contains("OL") || wert.contains("O.L"))
            continue;
        double w = 0;
        if (!hidmulti::MesswertZahl(wert, w))
            return false;
    }
    return true;
}

bool UT803(QByteArrayView R) { return R.size() >= 7 && (uint8_t(R[5]) & 0xF0) == 0x30; }

namespace {

// Characters von .. bis, counted from 1.
QByteArrayView zeichen(QByteArrayView R, int von, int bis) { return R.sliced(von - 1, bis - von + 1); }

bool zahl(QByteArrayView T)
{
    double w = 0;
    return hidmulti::MesswertZahl(T, w);
}

// A thermometer's field: its number extracted, with "C" or "F" anywhere in it.
bool temperatur(QByteArrayView T) { return (T.contains('C') || T.contains('F')) && zahl(ZahlTextVon(T)); }

} // namespace

bool HyTec8903(QByteArrayView R)
{
    // The size test comes first because zeichen slices without checking.
    return R.size() >= 16 && zahl(ZahlTextVon(zeichen(R, 1, 7))) && zahl(ZahlTextVon(zeichen(R, 9, 16)));
}

bool HyTec8711(QByteArrayView R)
{
    if (R.size() < 15)
        return false;
    const QByteArrayView temperatur = zeichen(R, 1, 9), feuchte = zeichen(R, 8, 15);
    qsizetype c = temperatur.indexOf('C');
    if (c < 0)
        c = temperatur.indexOf('F');
    const qsizetype p = feuchte.indexOf('%');
    // The first character of each field is skipped: in " 23.5C" c is 5, and the four characters
    // from index 1 give "23.5". Requiring at least 1 keeps the slice length from going negative.
    return c >= 1 && p >= 1 && zahl(temperatur.sliced(1, c - 1)) && zahl(feuchte.sliced(1, p - 1));
}

bool HyTec8851(QByteArrayView R) { return R.size() >= 9 && temperatur(zeichen(R, 1, 9)); }

bool HyTec8856(QByteArrayView R) { return R.size() >= 23 && HyTec8851(R) && temperatur(zeichen(R, 10, 23)); }

bool Sartorius(QByteArrayView R) { return R.size() >= 13 && zahl(zeichen(R, 3, 10)); }

bool PCE910(QByteArrayView R)
{
    if (R.size() < 16)
        return false;
    static constexpr const char* codes[] = {"23", "25", "26", "77", "78", "79", "80", "86"};
    const QByteArrayView code = zeichen(R, 4, 5);
    if (std::none_of(std::begin(codes), std::end(codes), [&](const char* c) { return code == QByteArrayView(c); }))
        return false;
    return R[6] >= '0' && R[6] <= '9' && zahl(zeichen(R, 8, 15));
}

bool UT70B(QByteArrayView R)
{
    if (R.size() < 12)
        return false;
    // An overload shows " O.L" whatever the digits hold.
    return (uint8_t(R[6]) & 0x01) || std::all_of(R.begin() + 1, R.begin() + 5, [](char c) { return (uint8_t(c) & 0x0F) <= 9; });
}

bool UT70D(QByteArrayView R)
{
    if (R.size() < 12)
        return false;
    // Twelve bytes less the lead-in leave eleven, still enough for the highest index read, 9.
    if (uint8_t(R[0]) == 0xE2)
        R = R.sliced(1); // the lead-in; the frame's fields read from behind it
    if ((uint8_t(R[6]) & 0x0F) == 0xA)
        return true; // the overload: " O.L" whatever the other digits hold
    return std::all_of(R.begin() + 6, R.begin() + 10, [](char c) { return (uint8_t(c) & 0x0F) <= 9; });
}

bool VC350(QByteArrayView R)
{
    // Tested before the length, so a short overload text passes too.
    if (R.contains("OL") || R.contains("O.L"))
        return true; // the overload, wherever it stands
    if (R.size() < 12 || (R[10] != ' ' && R[10] != 'z'))
        return false;
    const QByteArrayView wert = zeichen(R, 1, 8).trimmed();
    // Narrows what zahl accepts: a plus sign or an exponent fails here.
    if (!zahl(wert) || !std::all_of(wert.begin(), wert.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }))
        return false;
    // The cast matters: isalpha is undefined for negative char values, and the comparisons with
    // 0xEA and 0xF8 would fail where char is signed.
    for (const char c : zeichen(R, 9, 11))
        if (c != ' ' && !std::isalpha(uint8_t(c)) && uint8_t(c) != 0xEA && uint8_t(c) != 0xF8)
            return false;
    return true;
}

} // namespace rahmenfeld
