#include "drivers/usb/vc880.h"

#include "base/format.h"
#include "base/geraetezahl.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstring>

namespace {

using VA = TVCArt;

// Pins of the port.
enum : int { vcK1, vcOL, vcD, vcFLG, vcBAT, vcERR, vcErrS };

// Bytes gathered after the wait may take this long to make a frame; then the read timed out.
constexpr uint64_t kLeseMs = 1000;

constexpr uint8_t kKopf0 = 0xAB, kKopf1 = 0xCD;

// The request of the meter that answers: header, length, command, 16-bit sum high byte first.
constexpr uint8_t kAnfrage[6] = {0xAB, 0xCD, 0x03, 0x5E, 0x01, 0xD9};

// Display 1 (the reading) stands at the same place in both frames.
constexpr int kAnzeige1 = 6, kAnzeige1Laenge = 7;

QString anzeigeText(QByteArrayView f, int start, int laenge)
{
    return platform::fromAnsi(f.data() + start, laenge);
}

} // namespace

const TVCModell VC880Modell = {
    "Voltcraft VC880", "TVC880Port", false, 200, 41, {{{13, 7}, {20, 7}}}, 2, true, 32,
    {VA::V, VA::V, VA::MV, VA::Hz, VA::Prozent, VA::V, VA::OhmBereich, VA::V, VA::Ohm, VA::Kap, VA::GradC, VA::GradF, VA::UA,
     VA::UA, VA::MA, VA::MA, VA::A, VA::A, VA::V, VA::Keine},
};

const TVCModell VC890Modell = {
    "Voltcraft VC890", "TVC890Port", true, 1000, 63, {{{31, 8}, {39, 8}, {47, 3}, {50, 4}}}, 4, false, 58,
    {VA::V, VA::Lp, VA::V, VA::V, VA::MV, VA::Hz, VA::Prozent, VA::OhmBereich, VA::V, VA::V, VA::Kap, VA::GradC, VA::GradF, VA::UA,
     VA::UA, VA::MA, VA::MA, VA::A, VA::A, VA::Keine},
};

long double VCFaktor(TVCArt art, int r)
{
    switch (art) {
    case VA::MV: case VA::MA: return 0.001L;
    case VA::UA: return 1e-6L;
    case VA::Hz: return r >= 2 && r <= 4 ? 1000.0L : r >= 5 && r <= 6 ? 1e6L : 1.0L;
    case VA::OhmBereich: return r >= 1 && r <= 3 ? 1000.0L : r >= 4 && r <= 5 ? 1e6L : 1.0L;
    case VA::Kap: return r >= 0 && r <= 2 ? 1e-9L : r >= 3 && r <= 5 ? 1e-6L : r == 6 ? 0.001L : 1.0L;
    default: return 1.0L;
    }
}

const char* VCEinheit(TVCArt art, int r)
{
    switch (art) {
    case VA::Keine: return "";
    case VA::V: return "V";
    case VA::Lp: return "lp";
    case VA::MV: return "mV";
    case VA::Hz: return "Hz";
    case VA::Prozent: return "%";
    case VA::OhmBereich: return r >= 1 && r <= 3 ? "KOhm" : r >= 4 && r <= 5 ? "MOhm" : "Ohm";
    case VA::Ohm: return "Ohm";
    case VA::Kap: return r >= 0 && r <= 2 ? "nF" : r >= 3 && r <= 5 ? "uF" : r == 6 ? "mF" : "";
    case VA::GradC: return "°C";
    case VA::GradF: return "°F";
    case VA::UA: return "uA";
    case VA::MA: return "mA";
    case VA::A: return "A";
    }
    return "";
}

bool VCDekodieren(const TVCModell& M, QByteArrayView f, TVCAblesung& Ab)
{
    if (f.size() < M.FrameLaenge || uint8_t(f[0]) != kKopf0 || uint8_t(f[1]) != kKopf1)
        return false;
    const uint8_t funktion = uint8_t(f[4]);
    const int bereich = uint8_t(f[5]) & 0x0F;
    const TVCArt art = funktion < M.Funktionen.size() ? M.Funktionen[funktion] : VA::Keine;
    const QString anzeige1 = anzeigeText(f, kAnzeige1, kAnzeige1Laenge);
    const uint8_t s = uint8_t(f[M.StatusByte]);
    // The reading is display 1 when it holds one whole number ("1 2 3", "1.2.3.4", "12-34",
    // dashes, a blank display, an exponent beyond any number are none). Without one it is no
    // reading, unless the meter says overload: then it reads 0 as the overload it shows.
    const auto zahl = ZahlAusText(std::string_view(f.data() + kAnzeige1, size_t(kAnzeige1Laenge)));
    const bool ueber = (s & 0x0C) != 0;
    if (!zahl && !ueber)
        return false;
    Ab.Wert = zahl ? *zahl * VCFaktor(art, bereich) : 0.0L;
    QString d = anzeige1 + u';' + QString::fromUtf8(VCEinheit(art, bereich));
    for (int i = 0; i < M.AnzeigeAnzahl; ++i)
        d += u';' + anzeigeText(f, M.Anzeigen[size_t(i)][0], M.Anzeigen[size_t(i)][1]);
    if (M.Schlussstrich)
        d += u';';
    Ab.Anzeige = std::move(d);
    Ab.Ueberlauf = ueber;
    if (M.Anfrage) { // VC890
        Ab.Flags = s & 0x0F;
        Ab.Batterie = uint8_t(f[62]) & 0x03;
        Ab.BatterieSchwach = Ab.Batterie == 0;
    } else {
        Ab.Flags = (s & 0x0F) + (uint8_t(f[M.StatusByte + 1]) & 0x0F) * 16;
        Ab.Batterie = (s & 0x08) != 0 ? 5 : 0;
        Ab.BatterieSchwach = Ab.Batterie == 5;
    }
    return true;
}

namespace {

// The first header (0xAB 0xCD, or 0xAB as the last byte) from `ab` on; n when there is none.
int naechsterKopf(const uint8_t* p, int n, int ab)
{
    int i = ab;
    while (i < n && !(p[i] == kKopf0 && (i + 1 == n || p[i + 1] == kKopf1)))
        ++i;
    return i;
}

} // namespace

TVCFund VCRahmenSuchen(const TVCModell& M, const uint8_t* p, int n)
{
    const int kopf = naechsterKopf(p, n, 0);
    if (kopf > 0)
        return {kopf, 0}; // bytes before a header belong to no frame we can read
    const int L = M.FrameLaenge;
    // The next frame's header inside this one, up to its last byte: this one was cut short and
    // the next glued to it. A 0xAB as the very last byte of what came may still be a frame byte.
    for (int i = 2; i < std::min(L, n); ++i)
        if (p[i] == kKopf0 && (i + 1 < n ? p[i + 1] == kKopf1 : i + 1 < L))
            return {i, 0};
    if (n < L)
        return {};
    // The meter that sends by itself sends frames of its length back to back: bytes after one
    // that start no header make it longer than the model's frame.
    if (!M.Anfrage && n > L && !(p[L] == kKopf0 && (n == L + 1 || p[L + 1] == kKopf1)))
        return {naechsterKopf(p, n, L), 0};
    return {0, L};
}

TVCPort::TVCPort(const QString& name, const char* klasse) : fKlasse(klasse)
{
    Name = name;
    KanalFolge = {{1, TKanalArt::Analog}}; // the reading; the display, flags and errors are none
    KanalArt = TKanalArt::Kein;
    const char* const namen[7][2] = {{"Value", "K1"}, {"Overload", "OL"}, {"$Display strings", "$D"},
                                     {"Flags", "FLG"}, {"Battery status", "BAT"}, {"Error", "ERR"},
                                     {"$Error text", "$ERR"}};
    for (int i = 0; i < 7; ++i) {
        TPin* p = neuerPin(QString::fromLatin1(namen[i][0]), QString::fromLatin1(namen[i][1]), 0, i == 0 ? 0 : 5.0L,
                           false);
        p->Direction = pdInput;
    }
}

TVCMeter::TVCMeter(const TVCModell& M) : fModell(M)
{
    Name = QString::fromLatin1(M.Name);
    DMMPort = neuerPort(std::make_unique<TVCPort>(Name, M.PortKlasse));
    getPinListe();
    OutputAnz = 0;
}

void TVCMeter::fehler(const char* text, bool werteLoeschen)
{
    auto& p = DMMPort->PinListe;
    if (werteLoeschen) {
        p[vcK1]->SetStatus(0);
        p[vcOL]->setBoolStatus(false);
        p[vcD]->StringStatus.clear();
        p[vcFLG]->SetStatus(0);
        p[vcBAT]->SetStatus(0);
    }
    p[vcERR]->setBoolStatus(true);
    p[vcErrS]->StringStatus = QString::fromLatin1(text);
}

void TVCMeter::SimStart()
{
    Verworfen = 0;
    Dekodiert = 0;
    fPufferLaenge = 0;
    RequestPending = false;
    fehler("not open", true);
    THIDUARTDevice::SimStart(); // calls GeraetOffen when the chip opened
}

void TVCMeter::GeraetOffen()
{
    RequestPending = false;
    fPufferLaenge = 0;
    HidUartEntry<hiduart::SetUartConfig>(huSetUartConfig)(DeviceHandle, 9600, 3, 0, 0, 0);
    // Reads return at once with what has arrived: the step never waits on the meter.
    HidUartEntry<hiduart::SetTimeouts>(huSetTimeouts)(DeviceHandle, 0, 100);
    auto& p = DMMPort->PinListe;
    p[vcErrS]->StringStatus = QStringLiteral("open");
    p[vcERR]->setBoolStatus(false);
}

void TVCMeter::GeraetWeg()
{
    // The last reading stays; the error pins say that there is no meter.
    fehler("not open", false);
}

void TVCMeter::startRequest(uint64_t jetzt)
{
    if (fModell.Anfrage) {
        // A late answer to the last request must not answer this one.
        fPufferLaenge = 0;
        if (HidUartEntry<hiduart::FlushBuffers>(huFlushBuffers)(DeviceHandle, 0, 1) != 0) {
            GeraetVerloren();
            return;
        }
        uint32_t geschrieben = 0;
        if (HidUartEntry<hiduart::Write>(huWrite)(DeviceHandle, kAnfrage, sizeof kAnfrage, &geschrieben) != 0 ||
            geschrieben != sizeof kAnfrage) {
            GeraetVerloren();
            return;
        }
    }
    RequestTime = jetzt;
    RequestPending = true;
}

void TVCMeter::zeigen(const TVCAblesung& Ab)
{
    auto& p = DMMPort->PinListe;
    p[vcK1]->SetStatus(Ab.Wert);
    p[vcOL]->setBoolStatus(Ab.Ueberlauf);
    p[vcD]->StringStatus = Ab.Anzeige;
    p[vcFLG]->SetStatus(Ab.Flags);
    p[vcBAT]->SetStatus(Ab.Batterie);
    p[vcERR]->setBoolStatus(false);
    const char* text = Ab.BatterieSchwach ? "low bat" : Ab.Ueberlauf ? "overload" : "ok";
    p[vcErrS]->StringStatus = QString::fromLatin1(text);
}

void TVCMeter::lesen(uint64_t jetzt)
{
    const uint32_t frei = uint32_t(fPuffer.size() - size_t(fPufferLaenge));
    uint32_t gelesen = 0;
    const hiduart::Status st =
        HidUartEntry<hiduart::Read>(huRead)(DeviceHandle, fPuffer.data() + fPufferLaenge, frei, &gelesen);
    if (st != 0 && st != hiduart::ReadTimedOut) {
        GeraetVerloren();
        return;
    }
    GeraetAntwortet();
    fPufferLaenge += int(std::min(gelesen, frei));

    bool genommen = false;
    for (;;) {
        const TVCFund f = VCRahmenSuchen(fModell, fPuffer.data(), fPufferLaenge);
        if (f.Verwerfen > 0) {
            ++Verworfen;
            verbrauchen(f.Verwerfen);
            continue;
        }
        if (f.Laenge == 0)
            break; // the rest comes with a later read
        if (fModell.Anfrage) {
            // A whole answer behind this one: this one answered an earlier request, late. The
            // newest is read; the older is dropped and counted.
            const int kopf = naechsterKopf(fPuffer.data(), fPufferLaenge, f.Laenge);
            const TVCFund danach = VCRahmenSuchen(fModell, fPuffer.data() + kopf, fPufferLaenge - kopf);
            if (danach.Verwerfen == 0 && danach.Laenge > 0) {
                ++Verworfen;
                verbrauchen(kopf);
                continue;
            }
        }
        TVCAblesung Ab;
        if (VCDekodieren(fModell, QByteArrayView(fPuffer.data(), f.Laenge), Ab)) {
            ++Dekodiert;
            zeigen(Ab);
        } else {
            // A display that holds no reading: dropped and counted, and the pins show the
            // no-reading state the driver gives a frame that did not come.
            ++Verworfen;
            fehler("timeout", true);
        }
        RequestPending = false;
        if (fModell.Anfrage) {
            // The rest of an answer (bytes the decoder does not read) belongs to no later request.
            verbrauchen(fPufferLaenge);
            return;
        }
        // A meter that sends by itself: every whole frame that came is decoded in turn, so the
        // newest shows.
        verbrauchen(f.Laenge);
        genommen = true;
    }
    if (genommen)
        return;
    if (jetzt - RequestTime < fModell.WartenMs + kLeseMs)
        return;
    // Timed out. A frame cut short is dropped and the reading stays; silence clears it.
    const bool teil = fPufferLaenge > 0;
    if (teil)
        ++Verworfen;
    fPufferLaenge = 0;
    fehler("timeout", !teil);
    RequestPending = false;
}

void TVCMeter::verbrauchen(int n)
{
    n = std::clamp(n, 0, fPufferLaenge);
    std::memmove(fPuffer.data(), fPuffer.data() + n, size_t(fPufferLaenge - n));
    fPufferLaenge -= n;
}

void TVCMeter::MachEsJetzt()
{
    THIDUARTDevice::MachEsJetzt();
    if (!isOpen) [[unlikely]]
        return;
    const uint64_t jetzt = platform::passTickCount64();
    if (!RequestPending) {
        startRequest(jetzt);
        return;
    }
    if (jetzt < RequestTime) { // the clock went back
        RequestTime = jetzt;
        return;
    }
    if (jetzt - RequestTime > fModell.WartenMs)
        lesen(jetzt);
}
