#pragma once
// Modbus frames as every Modbus master of the system builds and checks them: the request PDU of
// functions 1 to 6, 15 and 16, its MBAP header (TCP) or unit and CRC-16 (RTU), and the checks of
// a reply against its request. Plain byte buffers, no allocation: the masters run in the pass.
//
// A reply is taken only when it answers its request: same unit and function (or the function
// with bit 7 set and an exception code), for reads a byte count that fits the quantity asked,
// for writes the echo of address and quantity (or value). Everything else is dropped.

#include <cstddef>
#include <cstdint>

namespace modbus {

constexpr int MaxPdu = 253;     // function code and data
constexpr int MaxTcpAdu = 260;  // 7-byte MBAP header and PDU
constexpr int MaxRtuAdu = 256;  // unit, PDU, CRC
constexpr int MbapKopfLaenge = 7;
constexpr int MaxLeseBits = 2000;    // functions 1 and 2
constexpr int MaxLeseRegister = 125; // functions 3 and 4
constexpr int MaxSchreibBits = 1968; // function 15
constexpr int MaxSchreibRegister = 123; // function 16

// CRC-16 with start 0xFFFF and the reflected polynomial 0xA001; on the line low byte first.
uint16_t Crc16(const uint8_t* p, size_t n);

// Whether the system's masters speak this function code (1 to 6, 15, 16).
bool FunktionBekannt(int funktion);
bool IstLeseFunktion(int funktion); // 1 to 4

// A pin value as a register: to the nearest integer (halfway to the even one), clamped to 0..65535.
uint16_t RegisterWert(long double v);
// A pin value as a coil: high above 2.5 V.
inline bool SpuleWert(long double v) { return v > 2.5L; }

// The request PDU into out (at least MaxPdu bytes); its length, or 0 for an unknown function or a
// quantity outside the function's range. start is the 0-based address. Reads (1 to 4) send the
// quantity `anzahl`; 5 sends werte[0] != 0 as 0xFF00 / 0x0000; 6 sends werte[0]; 15 sends
// `anzahl` coils werte[k] != 0, coil k in bit k mod 8 of byte k / 8; 16 sends `anzahl` registers.
int AnfragePdu(uint8_t funktion, uint16_t start, uint16_t anzahl, const uint16_t* werte, uint8_t* out);

// MBAP header and PDU into out (at least MaxTcpAdu bytes): transaction id, protocol id 0, length
// counted from the unit on, unit, PDU. Returns the frame length.
int TcpRahmen(uint16_t transaktion, uint8_t einheit, const uint8_t* pdu, int pduLaenge, uint8_t* out);
// Unit, PDU and CRC into out (at least MaxRtuAdu bytes). Returns the frame length.
int RtuRahmen(uint8_t einheit, const uint8_t* pdu, int pduLaenge, uint8_t* out);

// What the first bytes of a TCP stream say of the frame they begin.
enum class TKopf { Unvollstaendig, Ungueltig, Gueltig };
// With n >= MbapKopfLaenge bytes: protocol id 0 and a length of 2 .. MaxPdu + 1 make a frame of
// `rahmenLaenge` bytes (header included); anything else is no Modbus frame.
TKopf MbapKopf(const uint8_t* p, int n, int& rahmenLaenge);
inline uint16_t TransaktionVon(const uint8_t* mbap) { return uint16_t(mbap[0] << 8 | mbap[1]); }

// The length an RTU reply to `funktion` will have, judged from its first bytes: 0 while too few
// have come to tell (the byte count of a read is the third byte), -1 when the bytes cannot begin
// a reply to it (another function code).
int RtuAntwortLaenge(uint8_t funktion, const uint8_t* p, int n);
// The last two bytes are the CRC of the others.
bool RtuCrcGut(const uint8_t* p, int n);

enum class TAntwort { Gut, Ausnahme, Falsch };
// A reply PDU (function code first) against the request PDU it answers.
TAntwort PduPruefen(const uint8_t* anfrage, int anfrageLaenge, const uint8_t* antwort, int antwortLaenge);
inline uint8_t AusnahmeCode(const uint8_t* antwortPdu) { return antwortPdu[1]; }

// Item k of a checked read reply PDU: coil or input k (functions 1, 2), register k (3, 4).
inline bool BitAus(const uint8_t* antwortPdu, int k) { return (antwortPdu[2 + k / 8] >> (k % 8)) & 1; }
inline uint16_t RegisterAus(const uint8_t* antwortPdu, int k)
{
    return uint16_t(antwortPdu[2 + 2 * k] << 8 | antwortPdu[3 + 2 * k]);
}

} // namespace modbus
