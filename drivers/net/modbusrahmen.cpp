/*
 * Builds Modbus requests and judges the replies to them, in buffers the caller owns and without
 * keeping state between calls. A request starts in AnfragePdu, and TcpRahmen or RtuRahmen puts the
 * transport's bytes around that PDU. On the way back MbapKopf or RtuAntwortLaenge tells how long
 * the frame is, RtuCrcGut checks an RTU frame, and PduPruefen compares the reply with the request
 * PDU, which the caller must therefore keep until the reply is in.
 */
#include "drivers/net/modbusrahmen.h"

#include <array>
#include <cmath>

namespace modbus {
namespace {

// Eight tables: the CRC takes eight bytes per step (slicing), a 256-byte frame in well under a
// microsecond. Table 0 is the byte-wise one.
using CrcTabellen = std::array<std::array<uint16_t, 256>, 8>;
constexpr CrcTabellen crcTabellen = [] {
    CrcTabellen t{};
    for (int i = 0; i < 256; ++i) {
        uint16_t c = uint16_t(i);
        for (int b = 0; b < 8; ++b)
            c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
        t[0][size_t(i)] = c;
    }
    // Entry t[k][i] is what byte i followed by k zero bytes leaves in the CRC, made by pushing the
    // entry of table k - 1 through one more zero byte. Table 0 must be complete first.
    for (size_t k = 1; k < 8; ++k)
        for (size_t i = 0; i < 256; ++i)
            t[k][i] = uint16_t((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}();

void wort(uint8_t* p, uint16_t w)
{
    p[0] = uint8_t(w >> 8);
    p[1] = uint8_t(w);
}

uint16_t wortAus(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

} // namespace

uint16_t Crc16(const uint8_t* p, size_t n)
{
    const CrcTabellen& t = crcTabellen;
    uint16_t crc = 0xFFFF;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // The running CRC is 16 bits wide, so it mixes into the first two bytes only. The first
        // byte has seven more behind it in this step and takes table 7, the last takes table 0.
        const uint16_t c = uint16_t(crc ^ (p[i] | p[i + 1] << 8));
        crc = uint16_t(t[7][c & 0xFF] ^ t[6][c >> 8] ^ t[5][p[i + 2]] ^ t[4][p[i + 3]] ^ t[3][p[i + 4]] ^
                       t[2][p[i + 5]] ^ t[1][p[i + 6]] ^ t[0][p[i + 7]]);
    }
    // Takes the 0 to 7 bytes left over; with n = 0 the start value 0xFFFF comes back.
    for (; i < n; ++i)
        crc = uint16_t((crc >> 8) ^ t[0][(crc ^ p[i]) & 0xFF]);
    return crc;
}

bool FunktionBekannt(int f) { return (f >= 1 && f <= 6) || f == 15 || f == 16; }
bool IstLeseFunktion(int f) { return f >= 1 && f <= 4; }

uint16_t RegisterWert(long double v)
{
    if (!(v > 0)) // negative and NaN
        return 0;
    if (v >= 65535)
        return 65535;
    return uint16_t(std::nearbyint(double(v))); // the default rounding: halfway to even
}

int AnfragePdu(uint8_t f, uint16_t start, uint16_t anzahl, const uint16_t* werte, uint8_t* out)
{
    // These three bytes are written before the quantity is checked, so out is changed even when 0
    // is returned.
    out[0] = f;
    wort(out + 1, start);
    switch (f) {
    case 1:
    case 2:
        if (anzahl < 1 || anzahl > MaxLeseBits)
            return 0;
        wort(out + 3, anzahl);
        return 5;
    case 3:
    case 4:
        if (anzahl < 1 || anzahl > MaxLeseRegister)
            return 0;
        wort(out + 3, anzahl);
        return 5;
    case 5:
        wort(out + 3, werte[0] ? 0xFF00 : 0x0000);
        return 5;
    case 6:
        wort(out + 3, werte[0]);
        return 5;
    case 15: {
        if (anzahl < 1 || anzahl > MaxSchreibBits)
            return 0;
        // Rounds up to whole bytes: 10 coils give (10 + 7) / 8 = 2 and a PDU of 8 bytes.
        const int bytes = (anzahl + 7) / 8;
        wort(out + 3, anzahl);
        out[5] = uint8_t(bytes);
        // The bits are ORed in below, so the bytes must start at 0; this also leaves the spare
        // high bits of the last byte 0.
        for (int i = 0; i < bytes; ++i)
            out[6 + i] = 0;
        for (int k = 0; k < anzahl; ++k)
            if (werte[k])
                out[6 + k / 8] |= uint8_t(1u << (k % 8));
        return 6 + bytes;
    }
    case 16:
        if (anzahl < 1 || anzahl > MaxSchreibRegister)
            return 0;
        wort(out + 3, anzahl);
        out[5] = uint8_t(2 * anzahl);
        for (int k = 0; k < anzahl; ++k)
            wort(out + 6 + 2 * k, werte[k]);
        return 6 + 2 * anzahl;
    default:
        return 0;
    }
}

int TcpRahmen(uint16_t transaktion, uint8_t einheit, const uint8_t* pdu, int pduLaenge, uint8_t* out)
{
    wort(out, transaktion);
    wort(out + 2, 0);
    // The unit counts too: a 5-byte PDU gives length 6 and a frame of 12 bytes.
    wort(out + 4, uint16_t(pduLaenge + 1));
    out[6] = einheit;
    for (int i = 0; i < pduLaenge; ++i)
        out[7 + i] = pdu[i];
    return 7 + pduLaenge;
}

int RtuRahmen(uint8_t einheit, const uint8_t* pdu, int pduLaenge, uint8_t* out)
{
    out[0] = einheit;
    for (int i = 0; i < pduLaenge; ++i)
        out[1 + i] = pdu[i];
    const uint16_t crc = Crc16(out, size_t(1 + pduLaenge));
    out[1 + pduLaenge] = uint8_t(crc);
    out[2 + pduLaenge] = uint8_t(crc >> 8);
    return 3 + pduLaenge;
}

TKopf MbapKopf(const uint8_t* p, int n, int& rahmenLaenge)
{
    if (n < MbapKopfLaenge)
        return TKopf::Unvollstaendig;
    const int laenge = wortAus(p + 4);
    if (wortAus(p + 2) != 0 || laenge < 2 || laenge > MaxPdu + 1)
        return TKopf::Ungueltig;
    // The length field counts from the unit on, so the six bytes before it are added: 6 gives 12,
    // and the largest allowed, 254, gives MaxTcpAdu. The other results leave rahmenLaenge alone.
    rahmenLaenge = 6 + laenge;
    return TKopf::Gueltig;
}

int RtuAntwortLaenge(uint8_t funktion, const uint8_t* p, int n)
{
    if (n < 2)
        return 0;
    if (p[1] == (funktion | 0x80))
        return 5;
    if (p[1] != funktion)
        return -1;
    switch (funktion) {
    case 1:
    case 2:
    case 3:
    case 4:
        // Unit, function, byte count and CRC make the 5: ten registers announce 20 and give 25. A
        // count above 251 passes MaxRtuAdu, which the caller has to check.
        return n < 3 ? 0 : 5 + p[2];
    default:
        return 8;
    }
}

bool RtuCrcGut(const uint8_t* p, int n)
{
    if (n < 4)
        return false;
    const uint16_t crc = Crc16(p, size_t(n - 2));
    return p[n - 2] == uint8_t(crc) && p[n - 1] == uint8_t(crc >> 8);
}

TAntwort PduPruefen(const uint8_t* anfrage, int anfrageLaenge, const uint8_t* antwort, int antwortLaenge)
{
    if (anfrageLaenge < 5 || antwortLaenge < 2)
        return TAntwort::Falsch;
    const uint8_t f = anfrage[0];
    if (antwort[0] == (f | 0x80))
        return antwortLaenge == 2 ? TAntwort::Ausnahme : TAntwort::Falsch;
    if (antwort[0] != f)
        return TAntwort::Falsch;
    const int anzahl = wortAus(anfrage + 3);
    switch (f) {
    case 1:
    case 2: {
        const int bytes = (anzahl + 7) / 8;
        // Both the announced count and the real length must fit, since BitAus reads without a
        // bound: 12 coils need a count of 2 and a PDU of 4 bytes.
        return antwort[1] == bytes && antwortLaenge == 2 + bytes ? TAntwort::Gut : TAntwort::Falsch;
    }
    case 3:
    case 4:
        return antwort[1] == 2 * anzahl && antwortLaenge == 2 + 2 * anzahl ? TAntwort::Gut : TAntwort::Falsch;
    case 5:
    case 6:
    case 15:
    case 16:
        // The echo: address and value (5, 6) or address and quantity (15, 16).
        if (antwortLaenge != 5)
            return TAntwort::Falsch;
        // For 15 and 16 the request goes on with a byte count and data, which the reply does not
        // repeat.
        for (int i = 1; i < 5; ++i)
            if (antwort[i] != anfrage[i])
                return TAntwort::Falsch;
        return TAntwort::Gut;
    default:
        return TAntwort::Falsch;
    }
}

} // namespace modbus
