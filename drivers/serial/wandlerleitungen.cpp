/*
 * Clocks converter and shift-register boards over handshake lines and puts the sampled bits
 * together as numbers. WandlerPinsAnlegen creates a board's pins in the index order that
 * WandlerSchritt stores to. A step picks the board's sequence, which talks only to the
 * TWandlerLeitungen seam, so the same code runs over the port object or the UART registers. On the
 * UART path a failure does not stop a sequence, the lines just read as off, so a step asks Ok()
 * before it stores. Channel counter and time stamp belong to the caller and must survive from step
 * to step.
 */
#include "drivers/serial/wandlerleitungen.h"

#include "base/translate.h"
#include "drivers/serial/cate.h"
#include "drivers/serial/portio.h"
#include "hardware/iointerface.h"
#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

void WandlerBereich(TIOPort& port, uint16_t hoch)
{
    for (auto& pin : port.PinListe) {
        pin->ADLowValue = 0;
        pin->ADHighValue = hoch;
    }
}

void WandlerPinsAnlegen(TIOPort& port, TWandlerBoard board, bool kurzJeSprache)
{
    const QString kanal = SprachText("Kanal ", "Channel ", "Canal ");
    port.KanalArt = TKanalArt::Analog;
    switch (board) {
    case TWandlerBoard::Serai18:
        port.neuerPin(SprachText("Eingang E1", "Input E1", "Entrée E1"), QStringLiteral("E1"), 0, 5.0L, true);
        WandlerBereich(port, 255);
        break;
    case TWandlerBoard::LTC2400: // the value is scaled to the pin's high value, no converter range
        port.neuerPin(SprachText("Eingang E1", "Input E1", "Entrée E1"), QStringLiteral("E1"), 0, 5.0L, true);
        break;
    // The index is the converter address and the name is two higher: address 0 is K2 with -5 .. 5,
    // address 5 is K7. Reordering the table would move readings to other terminals.
    case TWandlerBoard::Serai610: {
        static constexpr int bereich[6][2] = {{-5, 5}, {0, 10}, {-10, 10}, {-10, 10}, {0, 10}, {-5, 5}};
        for (int i = 0; i < 6; ++i) {
            const QString nr = QString::number(i + 2);
            port.neuerPin(SprachText("Klemme ", "Connector ", "Connecteur ") + nr, QStringLiteral("K") + nr, bereich[i][0],
                          bereich[i][1], true);
        }
        WandlerBereich(port, 1023);
        break;
    }
    case TWandlerBoard::Serai812: {
        const QString kurz = kurzJeSprache ? SprachText("K", "CH", "C") : QStringLiteral("CH");
        for (int i = 1; i <= 8; ++i)
            port.neuerPin(kanal + QString::number(i), kurz + QString::number(i), 0, 4.095L, true);
        WandlerBereich(port, 4095);
        break;
    }
    case TWandlerBoard::Conrad8:
        for (int i = 0; i < 8; ++i)
            port.neuerPin(kanal + QString::number(i), QStringLiteral("K%1").arg(i), 0, 5.0L, true);
        WandlerBereich(port, 4096); // full scale is 4096: 4095 shows 4.998779
        break;
    case TWandlerBoard::ADS12:
        for (int i = 0; i < 8; ++i)
            port.neuerPin(kanal + QString::number(i), QStringLiteral("IN%1").arg(i), 0, 4.095L, false);
        WandlerBereich(port, 4095);
        break;
    }
}

void TComLeitungen::Setze(TLinie linie, bool an)
{
    switch (linie) {
    case TLinie::Dtr: fCate.SetDTRState(an); break;
    case TLinie::Rts: fCate.SetRTSState(an); break;
    case TLinie::Break:
        if (fTakt.BreakOhneLeeren)
            fCate.SetBREAKLine(an);
        else
            fCate.SetBREAKState(an);
        break;
    }
    Warte(fTakt.NachAenderung);
}

bool TComLeitungen::Cts() { return fCate.CTS(); }
bool TComLeitungen::Dsr() { return fCate.DSR(); }
bool TComLeitungen::Ok() const { return fCate.isOpen(); }

void TComLeitungen::Startbit()
{
    static constexpr uint8_t null = 0;
    fCate.Write(&null, 1);
    Warte(fTakt.NachAenderung);
}

void TComLeitungen::Warte(double ms)
{
    if (ms == 0)
        return;
    if (fPort) {
        fPort->mySleep(ms);
        return;
    }
    // Short waits spin: a sleep of the system lasts 50 us and more. Longer ones sleep.
    using namespace std::chrono;
    const auto dauer = duration<double, std::milli>(std::fabs(ms));
    if (dauer >= milliseconds(1)) {
        std::this_thread::sleep_for(dauer);
        return;
    }
    const auto ende = steady_clock::now() + duration_cast<steady_clock::duration>(dauer);
    while (steady_clock::now() < ende) {
    }
}

// The first failed write ends the repetitions and reports the port once; the delay reads then
// return without touching the hardware, because Lies checks the same flag.
void TUartLeitungen::Schreibe(uint16_t offset, uint8_t wert)
{
    for (int i = 0; fOk && i < fTakt.Schreibungen; ++i)
        if (!WritePortByte(uint16_t(fBasis + offset), wert)) {
            fOk = false;
            fPort.PortIOAusfall(uint16_t(fBasis + offset));
        }
    Verzoegere(fTakt.Verzoegerungen);
}

uint8_t TUartLeitungen::Lies(uint16_t offset)
{
    if (!fOk)
        return 0;
    const auto b = ReadPortByte(uint16_t(fBasis + offset));
    if (b)
        return *b;
    fOk = false;
    fPort.PortIOAusfall(uint16_t(fBasis + offset));
    return 0;
}

void TUartLeitungen::Verzoegere(int lesungen)
{
    for (int i = 0; i < lesungen; ++i)
        Lies(Daten);
}

void TUartLeitungen::Setze(TLinie linie, bool an)
{
    const uint16_t reg = linie == TLinie::Break ? Lcr : Mcr;
    const uint8_t bit = linie == TLinie::Dtr ? 0x01 : linie == TLinie::Rts ? 0x02 : 0x40;
    const uint8_t alt = Lies(reg);
    // After a failed read `alt` is only a substitute 0, and writing it back would clear the
    // register's other bits. After a good one they survive: break on turns 0x03 into 0x43, break
    // off turns it back.
    if (!fOk)
        return;
    Schreibe(reg, an ? uint8_t(alt | bit) : uint8_t(alt & ~bit));
    Warte(fTakt.NachAenderung);
}

bool TUartLeitungen::Cts() { return Lies(Msr) & 0x10; }
bool TUartLeitungen::Dsr() { return Lies(Msr) & 0x20; }

void TUartLeitungen::Warte(double ms)
{
    if (ms != 0 && fOk)
        fPort.mySleep(ms);
}

// ---------------------------------------------------------------------------------------------

uint8_t Serai18Lesen(TWandlerLeitungen& l, const TLeitungsTakt& t)
{
    l.Setze(TLinie::Rts, true);
    l.Setze(TLinie::Rts, false);
    uint8_t r = 0;
    for (int maske = 0x80; maske; maske >>= 1) {
        const bool cts = l.Cts();
        l.Setze(TLinie::Dtr, true);
        l.Warte(t.TaktHoch);
        l.Setze(TLinie::Dtr, false);
        if (cts)
            r |= uint8_t(maske);
    }
    return r;
}

uint16_t Serai610Lesen(TWandlerLeitungen& l, uint8_t adresse, int bits)
{
    l.Setze(TLinie::Dtr, false);
    // The 4-bit address moves to the top so that bit 7 is the next to send: 12 becomes 0xC0 and
    // goes out as 1, 1, 0, 0. From the fifth clock on RTS stays off while the remaining result
    // bits come in.
    uint8_t a = uint8_t(adresse << 4);
    uint16_t r = 0;
    for (int i = 0; i < bits; ++i) {
        l.Setze(TLinie::Rts, a & 0x80);
        a = uint8_t(a << 1);
        l.Setze(TLinie::Dtr, true);
        r = uint16_t(r * 2 + (l.Cts() ? 1 : 0));
        l.Setze(TLinie::Dtr, false);
    }
    return r;
}

namespace {

// Four transfers give one value: the first sends the address, the other three bring its
// conversions. The division drops the remainder, so 511, 512, 512 averages to 511.
int mittel(TWandlerLeitungen& l, uint8_t adresse, int bits)
{
    Serai610Lesen(l, adresse, bits); // still the previous address's conversion
    int summe = 0;
    for (int i = 0; i < 3; ++i)
        summe += Serai610Lesen(l, adresse, bits);
    return summe / 3;
}

} // namespace

bool Serai610Synchronisieren(TWandlerLeitungen& l, int bits)
{
    for (int versuch = 0; versuch < 11 && l.Ok(); ++versuch) {
        const int lo = mittel(l, 12, bits);
        const int hi = mittel(l, 13, bits);
        const int mitte = mittel(l, 11, bits);
        // Half the span of the outer references must lie near the middle one: 0, 1023 and 511 give
        // a difference of 0 and pass. Lines stuck at 0 pass that test too and fail only at hi >
        // 512.
        if (std::abs((hi - lo) / 2 - mitte) < 10 && lo < 512 && hi > 512)
            return true;
        // An attempt clocks twelve whole readings, which leaves the bit framing where it was; this
        // single extra pulse shifts it by one bit for the next attempt.
        l.Setze(TLinie::Dtr, true);
        l.Setze(TLinie::Dtr, false);
    }
    return false;
}

// The table fills bits 4 to 6, which are clear in 0x8E: channel 0 gives 0x8E + 0x70 = 0xFE,
// channel 1 gives 0xBE, channel 7 gives 0x8E. The mask wraps channel 8 to 0.
uint8_t Serai812Steuerbyte(int kanal)
{
    static constexpr uint8_t code[8] = {7, 3, 6, 2, 5, 1, 4, 0};
    return uint8_t(0x8E + code[kanal & 7] * 16);
}

uint16_t Serai812Lesen(TWandlerLeitungen& l, const TLeitungsTakt& t, int kanal)
{
    const uint8_t befehl = Serai812Steuerbyte(kanal);
    for (int maske = 0x80; maske; maske >>= 1) {
        l.Setze(TLinie::Rts, befehl & maske);
        l.Setze(TLinie::Dtr, true);
        l.Setze(TLinie::Dtr, false);
    }
    l.Setze(TLinie::Rts, false);
    l.Warte(t.Wandlung);
    uint16_t r = 0;
    for (int i = 0; i < 16; ++i) {
        l.Setze(TLinie::Dtr, true);
        l.Setze(TLinie::Dtr, false);
        // Unlike in Serai18Lesen the sample follows the pulse. The first pulse brings bit 11
        // (2048), the twelfth bit 0; the last four are clocked, but their samples are dropped.
        if (l.Cts() && i < 12)
            r = uint16_t(r | (2048 >> i));
    }
    return r;
}

const char* Conrad8Befehl(int kanal)
{
    static const char* const befehle[8] = {"111101110001", "111101110011", "111101111001", "111101111011",
                                           "111101110101", "111101110111", "111101111101", "111101111111"};
    return befehle[kanal & 7];
}

uint16_t Conrad8Lesen(TWandlerLeitungen& l, int kanal)
{
    const char* befehl = Conrad8Befehl(kanal);
    uint16_t r = 0;
    // The number 12 - i picks both the command character and the result bit, so one clock sends
    // and receives: i = 1 sends character 11 and fills bit 11, i = 12 does the same for 0.
    for (int i = 1; i <= 12; ++i) {
        l.Setze(TLinie::Dtr, false);
        l.Setze(TLinie::Rts, befehl[12 - i] != '0');
        l.Setze(TLinie::Dtr, true);
        if (!l.Cts())
            r = uint16_t(r | (1u << (12 - i)));
    }
    // This RTS pulse comes while DTR is still on, so it is no data clock, and it leaves RTS on
    // between readings.
    l.Setze(TLinie::Rts, false);
    l.Setze(TLinie::Rts, true);
    return r;
}

// Channel bits 1 and 2 go to bits 4 and 5, channel bit 0 goes to bit 6: channel 3 gives 0x8E + 16
// + 64 = 0xDE.
uint8_t ADS12Steuerbyte(int kanal) { return uint8_t(0x8E + (kanal & 6) * 8 + (kanal & 1) * 64); }

void ADS12Starten(TWandlerLeitungen& l, int kanal)
{
    const uint8_t befehl = ADS12Steuerbyte(kanal);
    l.Setze(TLinie::Break, true);
    l.Setze(TLinie::Rts, false);
    l.Setze(TLinie::Dtr, false);
    l.Setze(TLinie::Break, false);
    l.Setze(TLinie::Break, false);
    for (int maske = 0x80; maske; maske >>= 1) {
        l.Setze(TLinie::Dtr, befehl & maske);
        l.Setze(TLinie::Rts, true);
        l.Setze(TLinie::Rts, false);
    }
    l.Setze(TLinie::Dtr, false);
    l.Setze(TLinie::Break, true);
}

uint16_t ADS12Auswerten(TWandlerLeitungen& l, const TLeitungsTakt& t)
{
    l.Setze(TLinie::Dtr, false);
    l.Setze(TLinie::Break, false);
    uint16_t r = 0;
    for (int n = 15; n >= 0; --n) {
        l.Setze(TLinie::Rts, true);
        l.Warte(t.TaktHoch);
        l.Setze(TLinie::Rts, false);
        l.Warte(t.TaktTief);
        if (l.Cts())
            continue; // data out low
        // Clocks 15 to 4 fill bits 11 to 0; a one at n = 3 .. 0 replaces the whole result. Nothing
        // overwrites that value afterwards, because these four slots come last.
        r = n >= 4 ? uint16_t(r | (1u << (n - 4))) : ADS12Ungueltig;
    }
    l.Setze(TLinie::Break, true);
    l.Setze(TLinie::Dtr, false);
    return r;
}

void LTC2400Starten(TWandlerLeitungen& l)
{
    l.Setze(TLinie::Break, true);
    l.Setze(TLinie::Break, false);
    l.Setze(TLinie::Break, true);
    l.Warte(-10);
    l.Setze(TLinie::Rts, true);
    l.Setze(TLinie::Rts, false);
}

int32_t LTC2400Lesen(TWandlerLeitungen& l)
{
    l.Setze(TLinie::Rts, true);
    l.Setze(TLinie::Rts, false);
    uint32_t wort = 0; // b1 in bit 31
    for (int i = 0; i < 32; ++i) {
        wort = (wort << 1) | (l.Cts() ? 1u : 0u);
        l.Setze(TLinie::Dtr, true);
        l.Setze(TLinie::Dtr, false);
    }
    int32_t v = int32_t(wort & 0x0FFFFFFFu);
    // 0x28000000 has the sign bit and gives 0x08000000, about half of full scale. Without the sign
    // bit a value part of 0x0FFFFFFF becomes -1. With both bits set the largest result is 2 *
    // 0x0FFFFFFF, which still fits int32_t.
    if (!(wort & 0x20000000u)) // b3: sign, 1 for positive
        v -= 0x10000000;
    else if (wort & 0x10000000u) // b4: extended range
        v += 0x0FFFFFFF;
    return v;
}

void SchiebeTakten(TWandlerLeitungen& l, TSchiebeTakt takt)
{
    switch (takt) {
    case TSchiebeTakt::BreakPuls:
        l.Setze(TLinie::Break, false);
        l.Setze(TLinie::Break, true);
        l.Setze(TLinie::Break, false);
        break;
    case TSchiebeTakt::BreakAusNull:
        l.Setze(TLinie::Break, false);
        // A line held in break already has the level of a start bit, so the byte would give no
        // edge; that is why break goes off first.
        l.Startbit();
        break;
    // Leaves break alone and so relies on it being off already, as SchiebeFreigeben leaves it.
    case TSchiebeTakt::Null: l.Startbit(); break;
    }
}

void SchiebeFreigeben(TWandlerLeitungen& l)
{
    l.Setze(TLinie::Break, false);
    l.Setze(TLinie::Dtr, false);
    l.Setze(TLinie::Rts, false);
    l.Warte(-5);
    // Eight empty frames: break does not change and no byte is sent, so no data is clocked. All
    // waits together ask for 5 + 8 * 3 = 29 ms.
    for (int i = 0; i < 8; ++i) {
        l.Setze(TLinie::Dtr, false);
        l.Setze(TLinie::Rts, true);
        l.Warte(-3);
        l.Setze(TLinie::Dtr, false);
        l.Setze(TLinie::Rts, false);
    }
}

void SchiebeAus(TWandlerLeitungen& l, TSchiebeTakt takt, uint16_t wort, int bits)
{
    l.Setze(TLinie::Rts, true);
    for (int i = 0; i < bits; ++i) {
        l.Setze(TLinie::Dtr, (wort >> i) & 1);
        SchiebeTakten(l, takt);
    }
    l.Setze(TLinie::Rts, false);
}

void SchiebeLaden(TWandlerLeitungen& l)
{
    l.Setze(TLinie::Dtr, true);
    l.Setze(TLinie::Dtr, false);
}

uint16_t SchiebeEin(TWandlerLeitungen& l, TSchiebeTakt takt, int bits)
{
    uint16_t r = 0;
    for (int i = 0; i < bits; ++i) {
        // Bit 0 is on CTS before the first clock; sampling after the clock would lose it and shift
        // the rest down. CTS on, off, on gives 5.
        if (l.Cts())
            r = uint16_t(r | (1u << i));
        SchiebeTakten(l, takt);
    }
    return r;
}

namespace {

void speichere(TIOPort& port, int pin, uint16_t wert)
{
    if (pin >= 0 && size_t(pin) < port.PinListe.size())
        port.PinListe[size_t(pin)]->setWandlerWert(wert);
}

uint8_t naechster(uint8_t kanal, int anzahl) { return kanal + 1 >= anzahl ? 0 : uint8_t(kanal + 1); }

} // namespace

// The channel counter moves on only behind the Ok() test, so a channel whose reading failed is
// taken again at the next step.
void WandlerSchritt(TWandlerLeitungen& l, const TLeitungsTakt& t, TWandlerBoard board, TIOPort& port, uint8_t& aktKanal,
                    uint32_t& startZeit, int bits610)
{
    if (board == TWandlerBoard::Serai610 || board == TWandlerBoard::Conrad8) {
        const uint32_t jetzt = platform::tickCount();
        // The unsigned difference survives the wrap of the 32-bit counter: from 0xFFFFFFF0 to 0x10
        // it is 32 ms.
        if (jetzt - startZeit < t.Abstand)
            return;
        startZeit = jetzt;
    }
    switch (board) {
    case TWandlerBoard::LTC2400: {
        if (l.Cts())
            return; // no conversion finished: the pin keeps its value
        const int32_t v = LTC2400Lesen(l);
        if (!l.Ok() || port.PinListe.empty())
            return;
        TPin& pin = *port.PinListe[0];
        pin.SetStatus(v / LTC2400Vollausschlag * pin.HighValue);
        return;
    }
    case TWandlerBoard::Serai18: {
        const uint8_t w = Serai18Lesen(l, t);
        if (!l.Ok())
            return;
        speichere(port, 0, w);
        l.Warte(t.NachLesung);
        return;
    }
    case TWandlerBoard::Serai610: {
        // startZeit was already renewed above, so a board that is not ready is asked again only
        // after another Abstand.
        if (bits610 == 0 || !l.Dsr())
            return;
        const uint16_t w = Serai610Lesen(l, aktKanal, bits610);
        if (!l.Ok())
            return;
        // The pin is that of the address sent one reading earlier: 5 when aktKanal is 0, 2 when it
        // is 3.
        speichere(port, aktKanal == 0 ? 5 : aktKanal - 1, w);
        aktKanal = naechster(aktKanal, 6);
        return;
    }
    case TWandlerBoard::Serai812: {
        const uint16_t w = Serai812Lesen(l, t, aktKanal);
        if (!l.Ok())
            return;
        speichere(port, aktKanal, w);
        l.Warte(t.NachLesung);
        aktKanal = naechster(aktKanal, 8);
        return;
    }
    case TWandlerBoard::Conrad8: {
        const uint16_t w = Conrad8Lesen(l, aktKanal);
        // On failed UART lines CTS reads as off, which the inverted sampling would turn into
        // 0xFFF; the test keeps that off the pin.
        if (!l.Ok())
            return;
        speichere(port, aktKanal == 0 ? 7 : aktKanal - 1, w);
        aktKanal = naechster(aktKanal, 8);
        return;
    }
    case TWandlerBoard::ADS12:
        for (int i = 0; i < 8 && l.Ok(); ++i) {
            ADS12Starten(l, aktKanal);
            l.Warte(t.Wandlung);
            const uint16_t w = ADS12Auswerten(l, t);
            if (!l.Ok())
                return;
            speichere(port, aktKanal, w);
            aktKanal = naechster(aktKanal, 8);
        }
        return;
    }
}
