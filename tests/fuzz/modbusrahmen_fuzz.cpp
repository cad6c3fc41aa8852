// Modbus replies as a peer may send them: the input is a request choice (function, quantity)
// followed by the bytes that came back, read as a TCP stream of MBAP frames and as one RTU
// reply. A reply is taken only when every check holds, and then its data lies inside the frame.
// The same bytes go through the raw TCP message cutter: no message beyond 64 KiB.

#include "drivers/net/modbusrahmen.h"
#include "drivers/net/puretcp.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr uint8_t kFunktionen[] = {1, 2, 3, 4, 5, 6, 15, 16};

void antwortPruefen(const uint8_t* anfrage, int anfrageLaenge, const uint8_t* pdu, int n)
{
    const modbus::TAntwort a = modbus::PduPruefen(anfrage, anfrageLaenge, pdu, n);
    if (a != modbus::TAntwort::Gut)
        return;
    const int anzahl = anfrage[3] << 8 | anfrage[4];
    volatile unsigned summe = 0;
    if (anfrage[0] == 1 || anfrage[0] == 2) {
        if (2 + (anzahl + 7) / 8 > n)
            std::abort();
        for (int k = 0; k < anzahl; ++k)
            summe = summe + modbus::BitAus(pdu, k);
    } else if (anfrage[0] == 3 || anfrage[0] == 4) {
        if (2 + 2 * anzahl > n)
            std::abort();
        for (int k = 0; k < anzahl; ++k)
            summe = summe + modbus::RegisterAus(pdu, k);
    }
}

// The bytes as replies to the request: a TCP stream of MBAP frames, and one RTU reply.
void antwortenPruefen(uint8_t f, const uint8_t* anfrage, int anfrageLaenge, const uint8_t* p, int n)
{
    // TCP: frames one after another as the MBAP lengths cut them.
    int pos = 0;
    while (n - pos >= modbus::MbapKopfLaenge) {
        int rahmen = 0;
        if (modbus::MbapKopf(p + pos, n - pos, rahmen) != modbus::TKopf::Gueltig)
            break;
        if (rahmen < modbus::MbapKopfLaenge + 1 || rahmen > modbus::MaxTcpAdu)
            std::abort();
        if (n - pos < rahmen)
            break;
        antwortPruefen(anfrage, anfrageLaenge, p + pos + modbus::MbapKopfLaenge, rahmen - modbus::MbapKopfLaenge);
        pos += rahmen;
    }

    // RTU: the length the first bytes announce, then the checks on that many.
    const int laenge = modbus::RtuAntwortLaenge(f, p, n);
    if (laenge > 0 && laenge <= n && laenge <= modbus::MaxRtuAdu && modbus::RtuCrcGut(p, laenge))
        antwortPruefen(anfrage, anfrageLaenge, p + 1, laenge - 3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t f = kFunktionen[data[0] % 8];
    const uint16_t anzahl = uint16_t(1 + data[1] % 125);
    // One value per coil: function 15 reads as many as it writes.
    std::array<uint16_t, modbus::MaxSchreibBits> werte{};
    std::array<uint8_t, modbus::MaxPdu> anfrage{};
    const int anfrageLaenge = modbus::AnfragePdu(f, 0, anzahl, werte.data(), anfrage.data());
    // A quantity beyond what the function may carry (124 and 125 registers to write) is refused,
    // and only such a one.
    const bool zuViele = f == 16 && anzahl > modbus::MaxSchreibRegister;
    if ((anfrageLaenge <= 0) != zuViele)
        std::abort();
    const uint8_t* p = data + 2;
    const int n = int(size - 2);
    if (!zuViele)
        antwortenPruefen(f, anfrage.data(), anfrageLaenge, p, n);

    // The raw link's cutter in each mode.
    const QByteArray bytes(reinterpret_cast<const char*>(p), n);
    for (TRecMode modus : {rmSync, rmNBytes, rmAll}) {
        TNachrichtenSchnitt s;
        s.Einstellen(modus, QByteArray("\r\n"), 1 + data[1] % 7);
        s.Hinzu(bytes, [](const QByteArray& m) {
            if (m.size() > MaxTcpNachricht)
                std::abort();
        });
    }
    return 0;
}
