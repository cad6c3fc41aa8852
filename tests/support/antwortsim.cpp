#include "tests/support/antwortsim.h"

#include "base/translate.h"
#include "drivers/net/modbusrtu.h"
#include "drivers/serial/comports.h"
#include "drivers/serial/serialinterface.h"
#include "drivers/serialdev/dlpio.h"
#include "drivers/serialdev/ftintelligent.h"
#include "drivers/serialdev/modulbus.h"
#include "drivers/serialdev/serialdevklassen.h"
#include "drivers/serialdev/usbio24.h"
#include "hardware/iopin.h"
#include "hardware/passrahmen.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "platform/serialport.h"
#include "tests/support/comsandbox.h"

#include <QElapsedTimer>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <sys/eventfd.h>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace antwortsim {

// ---------------------------------------------------------------------------------------------
// The rows: each device's requests and answers as its protocol gives them, and how its driver
// shows an answer. Every answer carries a code: the question's number in its low bits (from 1)
// and a generation above, so the value of one question is never another's, and a byte whose low
// bits are 0 (the strays and the noise here) is no answer of any. The generations of the faults
// and those after them are apart, so an answer taken after the faults ended shows as such.

using TAnfrage = int (*)(const uint8_t* p, int n, int& frage); // bytes of the request, 0: not all there, -1: none
using TCode = int64_t (*)(int frage, int gen);
using TAntwort = void (*)(int frage, int64_t code, std::vector<uint8_t>& aus);
using TGezeigt = int64_t (*)(TSerialInterface& d, int nr, int frage); // -1: the driver shows no such question
using TBauen = TSerialInterface* (*)(int nr);
using TVorSchritt = void (*)(TSerialInterface& d, uint64_t schritt);

struct Reihe {
    const char* name;
    std::vector<const char*> fragen;
    int laenge;        // bytes of an answer
    int genMax;        // generations an answer can carry
    int zweiTreiber;   // 0: one driver; 1: two on one line in one episode of four; 2: always two
    int ausgaenge;     // output pins the circuit changes (0 .. n-1)
    uint32_t extraMs;  // what the row adds to the cost after faults
    TAnfrage anfrage;
    TCode code;
    TAntwort antwort;
    TGezeigt gezeigt;
    TBauen bauen;
    TVorSchritt vorSchritt = nullptr;
    // The value a driver reads from `laenge` bytes, and the device's range: bytes of another
    // origin that read as a value in range could have been an answer (nullptr: the frame's own
    // check tells).
    int64_t (*lesen)(const uint8_t* p) = nullptr;
    int64_t maxWert = 0;
    uint64_t imTest = 250; // episodes in a test run: about seven seconds on one core
    bool gerahmt = false;  // a reply is a frame with its own check: bytes astray beside it leave it whole
};

namespace {

constexpr int Com = 3;

int byteAus(TSerialInterface& d, int erster)
{
    int b = 0;
    for (int i = 0; i < 8; ++i)
        if (d.getInput(erster + i) > 2.5L)
            b |= 1 << i;
    return b;
}
int64_t wortAus(TSerialInterface& d, int eingang, double voll, double stufen)
{
    return std::llround(double(d.getInput(eingang)) * stufen / voll);
}

TSerialInterface* nachKlasse(const char* klasse)
{
    auto* d = static_cast<TSerialInterface*>(TreiberKlassen().Create(QString::fromLatin1(klasse)));
    d->setComIndex(Com);
    return d;
}

void einByte(int, int64_t code, std::vector<uint8_t>& aus) { aus.push_back(uint8_t(code)); }
void zweiByteHoch(int, int64_t code, std::vector<uint8_t>& aus)
{
    aus.push_back(uint8_t(code >> 8));
    aus.push_back(uint8_t(code & 0xFF));
}

// CompuLAB: 0x48 and the output byte (no answer); 0x40 digital inputs, 0x3A analog B, 0x3C
// analog A, each one byte.
const Reihe compulab{
    "CompuLAB",
    {"DI", "AIB", "AIA"},
    1,
    63,
    1,
    8,
    0,
    [](const uint8_t* p, int n, int& f) {
        switch (p[0]) {
        case 0x48: return n >= 2 ? 2 : 0;
        case 0x40: f = 0; return 1;
        case 0x3A: f = 1; return 1;
        case 0x3C: f = 2; return 1;
        default: return -1;
        }
    },
    [](int f, int gen) -> int64_t { return (gen << 2) | (f + 1); },
    einByte,
    [](TSerialInterface& d, int, int f) -> int64_t {
        switch (f) {
        case 0: return byteAus(d, 0);
        case 1: return wortAus(d, 9, 5.0, 255);
        default: return wortAus(d, 8, 5.0, 255);
        }
    },
    [](int) { return nachKlasse("TCompuLab"); },
    nullptr,
    [](const uint8_t* p) -> int64_t { return p[0]; },
    255,
    130,
};

// SIOS: 0x10, 0x40, 0x41 with their byte (no answer); 0x20 digital inputs, 0x30 + n analog input
// n (C and D read 0 .. 2.5 V), each one byte.
const Reihe sios{
    "SIOS",
    {"DI", "AIA", "AIB", "AIC", "AID"},
    1,
    31,
    1,
    10,
    0,
    [](const uint8_t* p, int n, int& f) {
        const uint8_t b = p[0];
        if (b == 0x10 || b == 0x40 || b == 0x41)
            return n >= 2 ? 2 : 0;
        if (b == 0x20) {
            f = 0;
            return 1;
        }
        if (b >= 0x30 && b <= 0x33) {
            f = 1 + b - 0x30;
            return 1;
        }
        return -1;
    },
    [](int f, int gen) -> int64_t { return (gen << 3) | (f + 1); },
    einByte,
    [](TSerialInterface& d, int, int f) -> int64_t {
        if (f == 0)
            return byteAus(d, 0);
        return wortAus(d, 8 + f - 1, f <= 2 ? 5.0 : 2.5, 255);
    },
    [](int) { return nachKlasse("TSios"); },
    nullptr,
    [](const uint8_t* p) -> int64_t { return p[0]; },
    255,
    120,
};

// Elexol USB I/O 24, every port an input: "!" with port letter and direction, "A".."C" with a
// byte (no answer); "a" "b" "c" read a port, answered with its byte.
const Reihe usbio24{
    "USB I/O 24",
    {"port A", "port B", "port C"},
    1,
    63,
    1,
    0,
    TRavar_USB_IO24::StummAbstandMs, // a port shown silent is asked again only after this pause
    [](const uint8_t* p, int n, int& f) {
        const char c = char(p[0]);
        if (c == '!')
            return n >= 3 ? 3 : 0;
        if (c >= 'A' && c <= 'C')
            return n >= 2 ? 2 : 0;
        if (c >= 'a' && c <= 'c') {
            f = c - 'a';
            return 1;
        }
        return -1;
    },
    [](int f, int gen) -> int64_t { return (gen << 2) | (f + 1); },
    einByte,
    [](TSerialInterface& d, int, int f) -> int64_t { return byteAus(d, 8 * f); },
    [](int) { return nachKlasse("TRavar_USB_IO24"); },
    nullptr,
    [](const uint8_t* p) -> int64_t { return p[0]; },
    255,
};

// DLP-IO8, every channel analog: "Z" "X" "C" "V" "B" "N" "M" "," read channels 1..8, answered
// with ten bits in two bytes, high byte first; "\" and the outputs "1".."8", "Q".."I" have none.
const Reihe dlpio8{
    "DLP-IO8",
    {"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"},
    2,
    62,
    1,
    0,
    0,
    [](const uint8_t* p, int, int& f) {
        static const char analog[] = "ZXCVBNM,";
        static const char sonst[] = "\\12345678QWERTYUI";
        for (int i = 0; i < 8; ++i)
            if (char(p[0]) == analog[i]) {
                f = i;
                return 1;
            }
        for (const char* s = sonst; *s; ++s)
            if (char(p[0]) == *s)
                return 1;
        return -1;
    },
    [](int f, int gen) -> int64_t { return (gen << 4) | (f + 1); },
    zweiByteHoch,
    [](TSerialInterface& d, int, int f) -> int64_t { return wortAus(d, f, 5.0, 1023); },
    [](int) { return nachKlasse("TDLP_IO8"); },
    nullptr,
    [](const uint8_t* p) -> int64_t { return p[0] << 8 | p[1]; },
    1023,
};

// AD210: "@" and the PWM byte (no answer); ":" channel 1, ";" channel 2, each answered with ten
// bits of 0.03 V in two bytes, high byte first.
const Reihe ad210{
    "AD210",
    {"A1", "A2"},
    2,
    255,
    1,
    0,
    0,
    [](const uint8_t* p, int n, int& f) {
        switch (p[0]) {
        case '@': return n >= 2 ? 2 : 0;
        case ':': f = 0; return 1;
        case ';': f = 1; return 1;
        default: return -1;
        }
    },
    [](int f, int gen) -> int64_t { return (gen << 2) | (f + 1); },
    zweiByteHoch,
    [](TSerialInterface& d, int, int f) -> int64_t { return std::llround(double(d.getInput(f)) / 0.03); },
    [](int) { return nachKlasse("TAD210"); },
    nullptr,
    [](const uint8_t* p) -> int64_t { return p[0] << 8 | p[1]; },
    1023,
};

// fischertechnik Intelligent Interface: 197 (EX) or 201 (EY) and the motor byte, every frame
// answered with the inputs E1..E8 and the analog value, high byte first. The inputs are the same
// in every answer: a third question, whose only answer is that byte.
constexpr uint8_t FtEingaenge = 0x96;
const Reihe ftIntelligent{
    "fischertechnik",
    {"EX", "EY", "E1..E8"},
    3,
    255,
    0,
    8,
    0,
    [](const uint8_t* p, int n, int& f) {
        if (p[0] != 197 && p[0] != 201)
            return -1;
        if (n < 2)
            return 0;
        f = p[0] == 197 ? 0 : 1;
        return 2;
    },
    [](int f, int gen) -> int64_t { return (gen << 2) | (f + 1); },
    [](int, int64_t code, std::vector<uint8_t>& aus) {
        aus.push_back(FtEingaenge);
        aus.push_back(uint8_t(code >> 8));
        aus.push_back(uint8_t(code & 0xFF));
    },
    [](TSerialInterface& d, int, int f) -> int64_t {
        if (f == 2)
            return byteAus(d, 0);
        return wortAus(d, 8 + f, 100.0, 1024);
    },
    [](int) { return nachKlasse("TFT_Intelligent"); },
    nullptr,
    [](const uint8_t* p) -> int64_t { return p[1] << 8 | p[2]; },
    1024,
    1000,
};

// Modbus RTU: two drivers reading two holding registers of unit 1 each, at addresses 0 and 10;
// the reply carries unit, function, byte count and CRC, nothing of the address. Shown: the two
// registers as one number.
uint16_t crc16(const uint8_t* p, int n)
{
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < n; ++i) {
        uint8_t b = p[i];
        for (int k = 0; k < 8; ++k) {
            crc = ((b ^ crc) & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
            b >>= 1;
        }
    }
    return crc;
}
const Reihe modbusRtu{
    "Modbus RTU",
    {"registers 1-2", "registers 11-12"},
    9,
    1000,
    2,
    0,
    0,
    [](const uint8_t* p, int n, int& f) {
        if (p[0] != 0x01)
            return -1;
        if (n < 8)
            return 0;
        if (p[1] != 0x03 || crc16(p, 6) != (p[6] | p[7] << 8))
            return -1;
        const int adresse = p[2] << 8 | p[3];
        f = adresse == 0 ? 0 : adresse == 10 ? 1 : -1;
        return 8;
    },
    [](int f, int gen) -> int64_t {
        const int64_t a = (gen << 3) | (f + 1);
        return a << 16 | (a ^ 0x1000);
    },
    [](int, int64_t code, std::vector<uint8_t>& aus) {
        const size_t anfang = aus.size();
        for (int x : {0x01, 0x03, 0x04})
            aus.push_back(uint8_t(x));
        for (int s : {24, 16, 8, 0})
            aus.push_back(uint8_t(code >> s));
        const uint16_t crc = crc16(aus.data() + anfang, 7);
        aus.push_back(uint8_t(crc & 0xFF));
        aus.push_back(uint8_t(crc >> 8));
    },
    [](TSerialInterface& d, int nr, int f) -> int64_t {
        if (f != nr)
            return -1;
        auto& m = static_cast<TModbusRTU&>(d);
        const int64_t a = std::llround(double(m.DataPort->PinListe[0]->GetStatus()));
        const int64_t b = std::llround(double(m.DataPort->PinListe[1]->GetStatus()));
        return a << 16 | b;
    },
    [](int nr) -> TSerialInterface* {
        auto* d = new TModbusRTU(3);
        d->setComIndex(Com);
        d->getCate()->SetBaudRate(TBaudRate::br115200);
        d->mbRegisterAdress = nr == 0 ? 1 : 11;
        d->TimeOut = 1000;
        d->DataPort->SetModbusFunktion(3, 2);
        d->getPinListe();
        return d;
    },
    // Unit 1; the send clock falls every other step.
    [](TSerialInterface& d, uint64_t schritt) {
        d.setOutput(0, 1);
        d.setOutput(1, schritt % 2 ? 0 : 5.0L);
    },
    // A whole reply of unit 1 with its CRC: any such frame could answer either read.
    [](const uint8_t* p) -> int64_t {
        if (p[0] != 0x01 || p[1] != 0x03 || p[2] != 0x04 || crc16(p, 7) != (p[7] | p[8] << 8))
            return -1;
        return int64_t(p[3]) << 24 | p[4] << 16 | p[5] << 8 | p[6];
    },
    INT64_MAX,
    250,
    true,
};

// ---------------------------------------------------------------------------------------------
// The line.

enum class Herkunft : uint8_t { Antwort, Streu, Rauschen, Vorlauf };

struct TByte {
    uint8_t wert;
    Herkunft herkunft;
    int frage = -1;   // of an answer
    int nr = 0;       // the ask it answers (per question, from 1)
    int64_t code = 0; // of an answer
    int64_t log = -1; // its entry in the deliveries
};

// One write of the device.
struct TPost {
    uint64_t um;
    std::vector<TByte> bytes;
    uint64_t gefragtUm = 0; // of an answer: when its question was asked
    bool antwort = false;
    int frage = -1;
    int64_t code = 0;
};

class Sim;

class Geraet final : public platform::SerialDevice {
public:
    explicit Geraet(Sim& sim);
    ~Geraet() override;
    // Readable once per arrival: the port's event thread counts it (Ankuenfte), which tells the
    // drivers to look at the queue.
    int fd() const override { return fd_; }
    void ankunft()
    {
        const uint64_t eins = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd_, &eins, sizeof eins);
    }
    int64_t read(void* buffer, size_t count) override;
    int64_t write(const void* buffer, size_t count) override;
    int64_t inQueue() override;
    int64_t outQueue() override { return 0; } // asked by the event thread too: no shared state
    int flush(bool input, bool output) override;
    int setLine(const platform::SerialLineSettings&) override { return 0; }
    bool handshakeOn() override { return false; }
    int modemLines(uint32_t& lines) override
    {
        lines = 0;
        return 0;
    }
    int setModemLines(uint32_t, uint32_t) override { return 0; }
    int waitLineChange(uint32_t) override { return ENOTTY; }
    int setBreak(bool) override { return 0; }
    int setOutputFlow(bool) override { return 0; }
    int counters(platform::SerialCounters& c) override
    {
        c = {};
        return 0;
    }

private:
    Sim& sim_;
    int fd_;
};

// The faults of an episode.
struct Mischung {
    enum class Spaet { Prompt, Konstant, Zitter, Wendend, Jenseits, Langsam } spaet = Spaet::Prompt;
    double faktor = 0, von = 0, bis = 0; // stale times
    uint32_t promptVon = 1, promptBis = 3; // ms of a prompt answer
    uint32_t wendeVon = 2000, wendeBis = 5000; // ms of each turn's phase
    enum class Verlust { Keiner, JedesNte, Erste, NachWende } verlust = Verlust::Keiner;
    int verlustN = 0;
    // Stray bytes behind answers.
    enum class Streu { Keine, Immer, AbMitte, Jede } streu = Streu::Keine;
    int streuAnzahl = 1;
    uint32_t streuVon = 0, streuBis = 0; // ms behind the answer; 0 .. 0: in the answer's write
    int streuJede = 1;
    int streuAb = 0;
    uint32_t langsamStreuMs = 40; // Langsam: its stray's distance behind each answer
    int langsamStreu = 1;         // 1: 01, 2: A0 50
    uint32_t rauschenMs = 0;      // mean distance of noise bytes (0: none)
    int doppeltJede = 0;
    bool geteilt = false;
    int vorlaufJede = 0;
    uint32_t stopMs = 0;          // mean distance of stops (0: none)
    bool stopBeiAntwort = false;  // the stop comes while a reply waits in the queue
    bool abStopBeiAntwort = true; // the same for the stop after the faults (else at a random moment)
    bool mitAbStop = true;        // that stop and start is made
    bool abAbbruch = false;       // between them, a start the operator stops before its first pass
    uint32_t ausgabeMs = 0;       // outputs change every ... (0: never)
    bool zweiTreiber = false;
    uint32_t passMs = 1;
    uint64_t dauerMs = 0;         // of the faults

    std::string text() const
    {
        std::string t;
        char b[160];
        switch (spaet) {
        case Spaet::Prompt: std::snprintf(b, sizeof b, "prompt %u-%u ms", promptVon, promptBis); break;
        case Spaet::Konstant: std::snprintf(b, sizeof b, "late %.1f stale times", faktor); break;
        case Spaet::Zitter: std::snprintf(b, sizeof b, "jittered %.1f-%.1f stale times", von, bis); break;
        case Spaet::Wendend:
            std::snprintf(b, sizeof b, "turning (prompt, then %.1f-%.1f stale times late, phases %u-%u ms)", von, bis,
                          wendeVon, wendeBis);
            break;
        case Spaet::Jenseits: std::snprintf(b, sizeof b, "beyond the tolerance %.1f-%.1f stale times", von, bis); break;
        case Spaet::Langsam:
            std::snprintf(b, sizeof b, "slower (%s) with %s %u ms behind each", bis > 0 ? "0.3-0.6 stale times" : "5-15 ms",
                          langsamStreu == 1 ? "01" : "A0 50", langsamStreuMs);
            break;
        }
        t += b;
        switch (verlust) {
        case Verlust::Keiner: break;
        case Verlust::JedesNte: t += ", one answer in " + std::to_string(verlustN) + " lost"; break;
        case Verlust::Erste: t += ", the first answer of each start lost"; break;
        case Verlust::NachWende: t += ", the first answer after turning late lost"; break;
        }
        if (streu != Streu::Keine) {
            std::snprintf(b, sizeof b, ", %d stray byte(s) %s behind %s", streuAnzahl,
                          streuBis == 0 ? "in the same write" : (std::to_string(streuVon) + "-" + std::to_string(streuBis) + " ms").c_str(),
                          streu == Streu::Immer ? "every answer"
                          : streu == Streu::AbMitte ? ("every answer from the " + std::to_string(streuAb) + "th on").c_str()
                                                    : ("every " + std::to_string(streuJede) + "th answer").c_str());
            t += b;
        }
        if (rauschenMs)
            t += ", noise every ~" + std::to_string(rauschenMs) + " ms";
        if (doppeltJede)
            t += ", every " + std::to_string(doppeltJede) + "th reply doubled";
        if (geteilt)
            t += ", replies split in two";
        if (vorlaufJede)
            t += ", two junk bytes 3 ms before every " + std::to_string(vorlaufJede) + "th reply";
        if (stopMs)
            t += std::string(", stop/start every ~") + std::to_string(stopMs) + " ms" + (stopBeiAntwort ? " with a reply waiting" : "");
        if (ausgabeMs)
            t += ", outputs every " + std::to_string(ausgabeMs) + " ms";
        if (zweiTreiber)
            t += ", two drivers on the line";
        if (mitAbStop)
            t += std::string(abStopBeiAntwort ? "; then a stop as a reply came, " : "; then a stop at a random moment, ") +
                 (abAbbruch ? "a start stopped at once, and a start" : "and a start");
        t += ", pass " + std::to_string(passMs) + " ms, faults for " + std::to_string(dauerMs) + " ms";
        return t;
    }
};

struct TGeliefert { // a delivery to the host's queue, for the judgement and the timeline
    uint64_t um;
    TByte byte;
    int postLaenge;
    bool gesehen = false; // read or dropped by the drivers (not by a stop or an opening)
};

class Sim : public platform::SerialDeviceFactory {
public:
    Sim(const Reihe& r, uint64_t saat, bool zeigen, bool gesund, bool stops)
        : r_(r), rng_(saat), saat_(saat), zeigen_(zeigen), gesund_(gesund), stops_(stops)
    {
        platform::setClockSource(&uhr_);
        platform::setSerialDeviceFactory(this);
        ComPorts().SetPfad(Com, QStringLiteral("/antwortsim/ttySIM3"));
        // Every episode is a line of its own: what the last one's line showed is not this one's.
        CateTabelle.Nachlauf(Com).Neustart();
        const size_t n = r.fragen.size();
        fragen_.resize(n);
    }
    ~Sim()
    {
        for (auto& d : treiber_)
            if (laeuft_)
                d->SimStop();
        treiber_.clear();
        CateTabelle.Freigeben();
        platform::setSerialDeviceFactory(nullptr);
        platform::setClockSource(nullptr);
    }

    std::unique_ptr<platform::SerialDevice> open(const QString&, int&) override { return std::make_unique<Geraet>(*this); }

    Ergebnis lauf();

    // The device end.
    int64_t lesen(uint8_t* p, size_t n)
    {
        size_t k = 0;
        while (k < n && !host_.empty()) {
            geliefert_[size_t(host_.front().log)].gesehen = true;
            p[k++] = host_.front().wert;
            host_.pop_front();
        }
        if (k && zeigen_)
            zeile("host reads " + std::to_string(k) + " byte(s)");
        return int64_t(k);
    }
    int64_t schreiben(const uint8_t* p, size_t n)
    {
        if (zeigen_)
            zeile("host writes " + hex(p, n));
        puffer_.insert(puffer_.end(), p, p + n);
        for (;;) {
            if (puffer_.empty())
                break;
            int frage = -1;
            const int k = r_.anfrage(puffer_.data(), int(puffer_.size()), frage);
            if (k == 0)
                break;
            if (k < 0) {
                puffer_.erase(puffer_.begin());
                continue;
            }
            puffer_.erase(puffer_.begin(), puffer_.begin() + k);
            if (frage >= 0)
                gefragt(frage);
        }
        return int64_t(n);
    }
    int64_t warteschlange() const { return int64_t(host_.size()); }
    // The port opened its device (nullptr: closed it). What waits is an arrival for the new device,
    // told before the next pass.
    void geoeffnet(Geraet* g)
    {
        geraet_ = g;
        signalOffen_ = g && !host_.empty();
    }
    // Bytes arrived: the port's event thread sees them before the drivers step again, as it would
    // long before a pass ends on a real line.
    void melden()
    {
        signalOffen_ = false;
        if (!geraet_)
            return;
        const std::shared_ptr<TCate>& c = CateTabelle[Com];
        if (!c) {
            geraet_->ankunft();
            return;
        }
        const uint32_t vorher = c->Ankuenfte();
        geraet_->ankunft();
        // A moment of spinning catches the thread's wake-up on another core; a machine without a
        // free core gets the processor handed over.
        for (int i = 0; i < 20000; ++i) {
            if (c->Ankuenfte() != vorher)
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        QElapsedTimer uhr;
        uhr.start();
        while (c->Ankuenfte() == vorher) {
            if (uhr.elapsed() > 30000) {
                std::fprintf(stderr, "antwortsim: the port's event thread never saw an arrival\n");
                std::abort();
            }
            std::this_thread::yield();
        }
    }
    void leeren()
    {
        if (!host_.empty() && zeigen_)
            zeile("port purged: " + std::to_string(host_.size()) + " byte(s) dropped");
        if (laufwechsel_ && std::string_view(laufwechsel_) != "end" && stopFehler_.empty())
            for (const TByte& b : host_)
                if (b.herkunft == Herkunft::Antwort) {
                    stopFehler_ = "at " + std::to_string(jetzt()) + " ms the " + laufwechsel_ + " discarded a reply waiting (" +
                                  frageName(b.frage) + " #" + std::to_string(b.nr) + ")";
                    break;
                }
        if (!laufwechsel_)
            for (const TByte& b : host_)
                geliefert_[size_t(b.log)].gesehen = true; // dropped by a driver, which learns from it
        host_.clear();
    }

private:
    uint64_t jetzt() const { return uhr_.tickMs() - start_; }
    uint32_t zufall(uint32_t von, uint32_t bis) { return von >= bis ? von : von + uint32_t(rng_() % (bis - von + 1)); }
    double zufallD(double von, double bis) { return std::uniform_real_distribution<double>(von, bis)(rng_); }
    bool wurf(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    static std::string hex(const uint8_t* p, size_t n)
    {
        std::string s;
        char b[4];
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
            s += b;
        }
        return s;
    }
    void zeile(const std::string& text)
    {
        char b[32];
        std::snprintf(b, sizeof b, "%8llu ms  ", static_cast<unsigned long long>(jetzt()));
        zeitleiste_ += b + text + "\n";
    }
    std::string frageName(int f) const { return r_.fragen[size_t(f)]; }

    void mischen();
    void bauen();
    void gefragt(int frage);
    uint32_t lateness();
    void post(TPost p);
    void liefern();
    void rauschen();
    void ausgaben(uint64_t schritt);
    void heilen();
    void stoppen();
    void starten();
    void abgebrochenStarten();
    bool pruefen(Ergebnis& e);
    // spaeteWarten: with the wait for a one-byte answer no sooner than the last answer took.
    bool unentscheidbar(int frage, int64_t wert, std::string& warum, bool spaeteWarten = true) const;
    bool jenseits(int frage, int64_t wert, std::string& warum) const;
    // What a line that has shown bytes answering nothing costs every answer after: held the wait
    // it learnt, at most a fifth of the stale time, each question of each driver once a round.
    uint64_t streuKosten() const { return streuDa_ ? fragen_.size() * treiber_.size() * (frist_ / 5) : 0; }
    // What a device that answered late costs once it turns prompt: its first prompt answer is
    // held as long as the late ones took and a quarter more, at most the tolerated lateness (a
    // checked frame is not held).
    uint64_t haltKosten() const
    {
        if (r_.gerahmt)
            return 0;
        uint64_t l = 0;
        for (const TAngekommen& a : latenzen_)
            if (!geheilt_ || a.um - a.latenz < endeFehlerUm_)
                l = std::max(l, a.latenz);
        return std::min<uint64_t>(l + l / 4, spaetMs_);
    }
    bool streuDa_ = false; // a byte that answers nothing reached the host
    std::string herkunft(int frage, int64_t wert) const;
    int64_t neuerCode(int frage);

    const Reihe& r_;
    std::mt19937_64 rng_;
    uint64_t saat_;
    bool zeigen_;
    bool gesund_; // no faults: prompt answers only, no stops, the outputs still
    bool stops_;  // with gesund_: the operator's stops and starts all the same
    platform::FakeClock uhr_;
    uint64_t start_ = uhr_.tickMs();
    Mischung m_;
    std::vector<std::unique_ptr<TSerialInterface>> treiber_;
    bool laeuft_ = false;
    bool geheilt_ = false;
    uint64_t endeFehlerUm_ = 0;
    uint32_t frist_ = 0, spaetMs_ = 0;

    const char* laufwechsel_ = nullptr; // "stop" or "start" while one is under way
    std::string stopFehler_;            // a stop or start discarded a reply
    Geraet* geraet_ = nullptr;    // the device the port has open
    bool signalOffen_ = false;    // bytes wait that its event thread was not told of
    std::vector<uint8_t> puffer_; // what the device received, not yet a whole request
    std::deque<TByte> host_;      // at the host's port
    std::vector<TPost> unterwegs_; // the device's writes still to come, by time
    uint64_t frei_ = 0;            // the device's line is free again (answers go in order)

    struct Frage {
        std::unordered_set<int64_t> geliefert; // codes of answers at the host
        std::unordered_map<int64_t, uint64_t> zuletzt; // when each code last came
        std::vector<uint64_t> gefragt;         // when asked
        std::vector<uint64_t> beantwortet;     // when an answer's bytes were all at the host
        int gen = 0;
        int nr = 0;
    };
    std::vector<Frage> fragen_;
    std::vector<TGeliefert> geliefert_; // every byte that reached the host
    uint64_t antworten_ = 0;            // answers sent
    uint64_t antwortenSeitStart_ = 0;
    int wendePhase_ = 0;                // 0 prompt, 1 late
    uint64_t wendeBis_ = 0;
    bool wendeVerlust_ = false;
    uint64_t naechstesRauschen_ = 0;
    uint64_t naechsterStop_ = 0;
    uint64_t wiederStart_ = 0;
    uint64_t naechsteAusgabe_ = 0;
    uint64_t abStopUm_ = 0;  // after the faults: the operator's stop with the device on time
    uint64_t abStartUm_ = 0; // and the start after it
    uint64_t abAbbruchUm_ = 0; // before it, a start stopped at once (0: none)
    bool antwortAbwarten_ = true; // that stop comes as a reply has just come
    bool antwortGeliefert_ = false; // in this pass
    struct TAngekommen {
        uint64_t um;     // all its bytes at the host
        uint64_t latenz; // since its ask
        int frage;
        int64_t code;
    };
    std::vector<TAngekommen> latenzen_; // every answer at the host
    std::vector<std::vector<uint64_t>> geheiltUm_; // per driver and question: answered again (0: not yet)
    std::string zeitleiste_;
};

Geraet::Geraet(Sim& sim) : sim_(sim), fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { sim_.geoeffnet(this); }
Geraet::~Geraet()
{
    sim_.geoeffnet(nullptr);
    ::close(fd_);
}
int64_t Geraet::read(void* buffer, size_t count) { return sim_.lesen(static_cast<uint8_t*>(buffer), count); }
int64_t Geraet::write(const void* buffer, size_t count) { return sim_.schreiben(static_cast<const uint8_t*>(buffer), count); }
int64_t Geraet::inQueue() { return sim_.warteschlange(); }
int Geraet::flush(bool input, bool)
{
    if (input)
        sim_.leeren();
    return 0;
}

void Sim::mischen()
{
    using S = Mischung::Spaet;
    Mischung& m = m_;
    const uint32_t passe[] = {1, 1, 2, 5, 10};
    m.passMs = passe[rng_() % 5];
    if (wurf(0.5)) {
        m.promptVon = 5;
        m.promptBis = 15;
    }
    m.abStopBeiAntwort = wurf(0.5);
    // From the seed apart from the draws: every other seed's mix stays what it was.
    m.abAbbruch = ((saat_ * 0x9E3779B97F4A7C15ull) >> 63) != 0;
    if (gesund_) {
        m.zweiTreiber = r_.zweiTreiber == 2 || (r_.zweiTreiber == 1 && wurf(0.5));
        m.mitAbStop = stops_;
        if (stops_) {
            m.stopMs = zufall(300, 4000);
            m.stopBeiAntwort = wurf(0.5);
        }
        return;
    }
    switch (rng_() % 7) {
    case 0: m.spaet = S::Prompt; break;
    case 1: {
        const double f[] = {0.5, 1, 2, 3, 5};
        m.spaet = S::Konstant;
        m.faktor = f[rng_() % 5];
        break;
    }
    case 2:
        m.spaet = S::Zitter;
        m.von = wurf(0.5) ? 0 : 1;
        m.bis = m.von + 2;
        break;
    case 3:
    case 4:
        m.spaet = S::Wendend;
        m.von = 1;
        m.bis = 2;
        m.wendeVon = 2000;
        m.wendeBis = 5000;
        break;
    case 5:
        m.spaet = S::Langsam;
        if (wurf(0.5)) {
            m.von = 0.3;
            m.bis = 0.6;
        }
        m.langsamStreu = wurf(0.5) ? 1 : 2;
        break;
    default:
        m.spaet = S::Jenseits;
        m.von = 7;
        m.bis = 10;
        break;
    }
    if (wurf(0.4)) {
        const int n[] = {5, 20, 30, 100, 400};
        switch (rng_() % 3) {
        case 0:
            m.verlust = Mischung::Verlust::JedesNte;
            m.verlustN = n[rng_() % 5];
            break;
        case 1: m.verlust = Mischung::Verlust::Erste; break;
        default:
            m.verlust = m.spaet == S::Wendend ? Mischung::Verlust::NachWende : Mischung::Verlust::JedesNte;
            m.verlustN = n[rng_() % 5];
            break;
        }
    }
    if (m.spaet != S::Langsam && wurf(0.45)) {
        const int art = int(rng_() % 3);
        m.streu = art == 0 ? Mischung::Streu::Immer : art == 1 ? Mischung::Streu::AbMitte : Mischung::Streu::Jede;
        m.streuAnzahl = wurf(0.5) ? 1 : 2;
        if (wurf(0.5)) {
            m.streuVon = m.streuBis = 0;
        } else {
            m.streuVon = zufall(5, 200);
            m.streuBis = wurf(0.5) ? m.streuVon : zufall(m.streuVon, 200);
        }
        m.streuJede = wurf(0.5) ? 3 : 7;
        m.streuAb = int(zufall(20, 300));
    }
    if (wurf(0.15))
        m.rauschenMs = zufall(200, 3000);
    if (wurf(0.15))
        m.doppeltJede = int(zufall(1, 4));
    if (r_.laenge > 1 && wurf(0.2))
        m.geteilt = true;
    if (wurf(0.15))
        m.vorlaufJede = 3;
    if (wurf(0.35)) {
        m.stopMs = zufall(1500, 8000);
        m.stopBeiAntwort = wurf(0.5);
    }
    if (r_.ausgaenge && wurf(0.6)) {
        const uint32_t takt[] = {1, 20, 100, 300, 1000};
        m.ausgabeMs = takt[rng_() % 5];
    }
    m.zweiTreiber = r_.zweiTreiber == 2 || (r_.zweiTreiber == 1 && rng_() % 4 == 0);
}

void Sim::bauen()
{
    const int n = m_.zweiTreiber ? 2 : 1;
    for (int i = 0; i < n; ++i) {
        treiber_.emplace_back(r_.bauen(i));
        TSerialInterface* d = treiber_.back().get();
        // A driver that waits inside its step lets the line go on, a millisecond a turn.
        d->OnSleeping = [this] {
            uhr_.advanceMs(1);
            liefern();
        };
    }
    geheiltUm_.assign(size_t(n), std::vector<uint64_t>(r_.fragen.size(), 0));
}

int64_t Sim::neuerCode(int frage)
{
    // Generations 1 .. half before the faults end, the upper half after.
    Frage& f = fragen_[size_t(frage)];
    const int halb = r_.genMax / 2;
    if (!geheilt_)
        f.gen = f.gen % halb + 1;
    else
        f.gen = f.gen <= halb ? halb + 1 : (f.gen - halb) % (r_.genMax - halb) + halb + 1;
    return r_.code(frage, f.gen);
}

uint32_t Sim::lateness()
{
    using S = Mischung::Spaet;
    const uint32_t prompt = zufall(m_.promptVon, m_.promptBis);
    if (geheilt_)
        return prompt;
    switch (m_.spaet) {
    case S::Prompt: return prompt;
    case S::Konstant: return uint32_t(m_.faktor * frist_);
    case S::Zitter:
    case S::Jenseits: return uint32_t(zufallD(m_.von, m_.bis) * frist_);
    case S::Wendend: return wendePhase_ ? uint32_t(zufallD(m_.von, m_.bis) * frist_) : prompt;
    case S::Langsam: return m_.bis > 0 ? uint32_t(zufallD(m_.von, m_.bis) * frist_) : zufall(5, 15);
    }
    return prompt;
}

void Sim::post(TPost p)
{
    auto it = std::upper_bound(unterwegs_.begin(), unterwegs_.end(), p.um,
                               [](uint64_t um, const TPost& q) { return um < q.um; });
    unterwegs_.insert(it, std::move(p));
}

void Sim::gefragt(int frage)
{
    const uint64_t t = jetzt();
    Frage& f = fragen_[size_t(frage)];
    f.gefragt.push_back(t);
    const int nr = ++f.nr;
    if (zeigen_)
        zeile("ask " + frageName(frage) + " #" + std::to_string(nr));
    // Lateness that turns: its phases by the clock.
    if (m_.spaet == Mischung::Spaet::Wendend && !geheilt_) {
        if (wendeBis_ == 0)
            wendeBis_ = t + zufall(m_.wendeVon, m_.wendeBis);
        while (t >= wendeBis_) {
            wendePhase_ ^= 1;
            wendeBis_ += zufall(m_.wendeVon, m_.wendeBis);
            if (wendePhase_)
                wendeVerlust_ = true;
        }
    }
    ++antworten_;
    ++antwortenSeitStart_;
    bool verloren = false;
    if (!geheilt_) {
        switch (m_.verlust) {
        case Mischung::Verlust::Keiner: break;
        case Mischung::Verlust::JedesNte: verloren = rng_() % uint32_t(m_.verlustN) == 0; break;
        case Mischung::Verlust::Erste: verloren = antwortenSeitStart_ == 1; break;
        case Mischung::Verlust::NachWende:
            verloren = wendeVerlust_;
            wendeVerlust_ = false;
            break;
        }
    }
    const int64_t code = neuerCode(frage);
    if (verloren) {
        if (zeigen_)
            zeile("  (its answer is lost)");
        return;
    }
    const uint64_t um = std::max(t + std::max<uint32_t>(1, lateness()), frei_);
    frei_ = um;
    std::vector<uint8_t> bytes;
    r_.antwort(frage, code, bytes);
    TPost a;
    a.um = um;
    a.gefragtUm = t;
    a.antwort = true;
    a.frage = frage;
    a.code = code;
    for (uint8_t b : bytes)
        a.bytes.push_back({b, Herkunft::Antwort, frage, nr, code});
    if (!geheilt_ && m_.doppeltJede && antworten_ % uint64_t(m_.doppeltJede) == 0) {
        const std::vector<TByte> noch = a.bytes;
        a.bytes.insert(a.bytes.end(), noch.begin(), noch.end());
    }
    if (!geheilt_ && m_.vorlaufJede && antworten_ % uint64_t(m_.vorlaufJede) == 0 && um >= 3) {
        TPost v;
        v.um = um - 3;
        v.bytes = {{0xA0, Herkunft::Vorlauf}, {0x50, Herkunft::Vorlauf}};
        post(std::move(v));
    }
    // Strays behind the answer.
    std::vector<TByte> streu;
    uint32_t streuMs = 0;
    if (!geheilt_) {
        if (m_.spaet == Mischung::Spaet::Langsam) {
            streuMs = m_.langsamStreuMs;
            if (m_.langsamStreu == 1)
                streu = {{0x01, Herkunft::Streu}};
            else
                streu = {{0xA0, Herkunft::Streu}, {0x50, Herkunft::Streu}};
        } else if (m_.streu != Mischung::Streu::Keine) {
            const bool dran = m_.streu == Mischung::Streu::Immer ||
                              (m_.streu == Mischung::Streu::AbMitte && antworten_ >= uint64_t(m_.streuAb)) ||
                              (m_.streu == Mischung::Streu::Jede && antworten_ % uint64_t(m_.streuJede) == 0);
            if (dran) {
                streu = {{0xA0, Herkunft::Streu}};
                if (m_.streuAnzahl == 2)
                    streu.push_back({0x50, Herkunft::Streu});
                streuMs = m_.streuBis ? zufall(m_.streuVon, m_.streuBis) : 0;
            }
        }
    }
    if (!geheilt_ && m_.geteilt && a.bytes.size() > 1 && a.bytes.size() == size_t(r_.laenge)) {
        // The reply in two pieces, the second a moment later (within the stale time); the answer
        // is whole with its last piece, and strays in its write come with that.
        TPost erste = a;
        const size_t teil = 1 + rng_() % (a.bytes.size() - 1);
        erste.bytes.resize(teil);
        erste.antwort = false;
        post(std::move(erste));
        a.bytes.erase(a.bytes.begin(), a.bytes.begin() + long(teil));
        a.um = um + zufall(1, std::max<uint32_t>(1, frist_ / 4));
        frei_ = a.um;
    }
    if (!streu.empty() && streuMs == 0) {
        a.bytes.insert(a.bytes.end(), streu.begin(), streu.end());
        streu.clear();
    }
    if (!streu.empty()) {
        TPost s;
        s.um = a.um + streuMs;
        s.bytes = streu;
        post(std::move(s));
    }
    post(std::move(a));
}

void Sim::liefern()
{
    const uint64_t t = jetzt();
    size_t i = 0;
    for (; i < unterwegs_.size() && unterwegs_[i].um <= t; ++i) {
        TPost& p = unterwegs_[i];
        if (zeigen_) {
            std::string s = "device sends";
            for (const TByte& b : p.bytes) {
                char x[8];
                std::snprintf(x, sizeof x, " %02X", b.wert);
                s += x;
                switch (b.herkunft) {
                case Herkunft::Antwort: s += "(" + frageName(b.frage) + "#" + std::to_string(b.nr) + ")"; break;
                case Herkunft::Streu: s += "(stray)"; break;
                case Herkunft::Rauschen: s += "(noise)"; break;
                case Herkunft::Vorlauf: s += "(junk)"; break;
                }
            }
            zeile(s);
        }
        for (TByte b : p.bytes) {
            b.log = int64_t(geliefert_.size());
            streuDa_ = streuDa_ || b.herkunft != Herkunft::Antwort;
            geliefert_.push_back({t, b, int(p.bytes.size())});
            host_.push_back(b);
        }
        // A reply doubled: its copy answers nothing, so the line has shown bytes to trail answers.
        if (p.antwort && p.bytes.size() > size_t(r_.laenge) && r_.laenge > 0)
            streuDa_ = true;
        if (p.antwort) {
            Frage& f = fragen_[size_t(p.frage)];
            f.geliefert.insert(p.code);
            f.zuletzt[p.code] = t;
            f.beantwortet.push_back(t);
            latenzen_.push_back({t, t - p.gefragtUm, p.frage, p.code});
            antwortGeliefert_ = true;
            if (r_.name == ftIntelligent.name) // every answer carries the inputs too
                fragen_[2].geliefert.insert(FtEingaenge);
        }
    }
    unterwegs_.erase(unterwegs_.begin(), unterwegs_.begin() + long(i));
    if (i)
        melden();
}

void Sim::rauschen()
{
    if (!m_.rauschenMs || geheilt_)
        return;
    const uint64_t t = jetzt();
    if (naechstesRauschen_ == 0)
        naechstesRauschen_ = t + zufall(m_.rauschenMs / 2, m_.rauschenMs * 3 / 2);
    if (t < naechstesRauschen_)
        return;
    naechstesRauschen_ = t + zufall(m_.rauschenMs / 2, m_.rauschenMs * 3 / 2);
    TPost p;
    p.um = t;
    p.bytes = {{uint8_t(zufall(1, 15) << 4), Herkunft::Rauschen}}; // low bits 0: no answer's code
    post(std::move(p));
}

void Sim::ausgaben(uint64_t schritt)
{
    for (auto& d : treiber_)
        if (r_.vorSchritt)
            r_.vorSchritt(*d, schritt);
    if (!m_.ausgabeMs)
        return;
    const uint64_t t = jetzt();
    if (t < naechsteAusgabe_)
        return;
    naechsteAusgabe_ = t + m_.ausgabeMs;
    for (auto& d : treiber_)
        for (int i = 0; i < r_.ausgaenge; ++i)
            d->setOutput(i, wurf(0.5) ? 5.0L : 0.0L);
}

void Sim::stoppen()
{
    if (zeigen_)
        zeile("STOP (" + std::to_string(host_.size()) + " byte(s) waiting)");
    laufwechsel_ = "stop";
    for (auto& d : treiber_)
        d->SimStop();
    laufwechsel_ = nullptr;
    laeuft_ = false;
}

void Sim::starten()
{
    if (zeigen_)
        zeile("START (" + std::to_string(host_.size()) + " byte(s) waiting)");
    antwortenSeitStart_ = 0;
    laufwechsel_ = "start";
    for (auto& d : treiber_)
        d->SimStart();
    laufwechsel_ = nullptr;
    laeuft_ = true;
}

// F9 and Escape at once: the start ends before any pass ran, after none, some or all of the
// drivers started (the Escape came before their steps, among them or after them); every driver
// is stopped, as a start stopped between its steps ends.
void Sim::abgebrochenStarten()
{
    const size_t gestartet = size_t((saat_ * 0xC2B2AE3D27D4EB4Full) >> 40) % (treiber_.size() + 1);
    if (zeigen_)
        zeile("START stopped at once after " + std::to_string(gestartet) + " driver(s) started (" +
              std::to_string(host_.size()) + " byte(s) waiting)");
    {
        TPassRahmen::TStart start;
        laufwechsel_ = "start";
        for (size_t i = 0; i < gestartet; ++i)
            treiber_[i]->SimStart();
        TPassRahmen::StartAbbrechen();
        laufwechsel_ = "stopped start";
        for (auto& d : treiber_)
            d->SimStop();
    }
    laufwechsel_ = nullptr;
}

void Sim::heilen()
{
    // The faults end: prompt answers from now on, nothing astray; what is on its way beyond the
    // tolerance never comes, strays on their way neither.
    geheilt_ = true;
    endeFehlerUm_ = jetzt();
    if (zeigen_)
        zeile("FAULTS END");
    std::vector<TPost> rest;
    for (TPost& p : unterwegs_) {
        std::erase_if(p.bytes, [](const TByte& b) { return b.herkunft != Herkunft::Antwort; });
        if (p.bytes.empty())
            continue;
        if (p.bytes.front().herkunft == Herkunft::Antwort && p.um > p.gefragtUm + spaetMs_ && p.gefragtUm)
            continue;
        rest.push_back(std::move(p));
    }
    unterwegs_ = std::move(rest);
    frei_ = 0;
    for (const TPost& p : unterwegs_)
        frei_ = std::max(frei_, p.um);
    if (!laeuft_)
        starten();
}

std::string Sim::herkunft(int frage, int64_t wert) const
{
    for (size_t f = 0; f < fragen_.size(); ++f)
        if (int(f) != frage && fragen_[f].geliefert.count(wert))
            return "the answer to " + frageName(int(f));
    for (auto it = geliefert_.rbegin(); it != geliefert_.rend(); ++it)
        if (it->byte.herkunft != Herkunft::Antwort && it->byte.wert == wert) {
            const char* art = it->byte.herkunft == Herkunft::Streu ? "a stray byte" : it->byte.herkunft == Herkunft::Rauschen ? "a noise byte" : "a junk byte";
            return std::string(art) + " sent at " + std::to_string(it->um) + " ms";
        }
    return "no answer of it (pieces of replies, or bytes astray, read as one)";
}

// Whether the value could as well be the answer. The bytes it reads from came, in a row, after the
// question's ask and alone since (nothing else came after the ask before them), while no other
// question's ask could still be answered; nothing followed them within the wait the matching owes
// behind an answer (the longest a stray trailed an answer so far; for a one-byte answer also no
// sooner than the last answer took); and they read as a value in the device's range. Then another
// fault mix (they were the answer, the real one was lost or came later as noise) gives the same
// bytes at the same times: no matching can tell the two apart.
bool Sim::unentscheidbar(int frage, int64_t wert, std::string& warum, bool spaeteWarten) const
{
    const int L = r_.laenge;
    if (!r_.lesen || wert > r_.maxWert || int(geliefert_.size()) < L)
        return false;
    const Frage& f = fragen_[size_t(frage)];
    for (int e = int(geliefert_.size()) - 1; e >= L - 1; --e) {
        const int b = e - L + 1;
        uint8_t bytes[32];
        bool eigene = true;
        for (int k = 0; k < L; ++k) {
            const TGeliefert& g = geliefert_[size_t(b + k)];
            bytes[k] = g.byte.wert;
            eigene = eigene && g.byte.herkunft == Herkunft::Antwort && g.byte.frage == frage &&
                     g.byte.nr == geliefert_[size_t(b)].byte.nr;
        }
        if (eigene || r_.lesen(bytes) != wert)
            continue;
        const uint64_t anfang = geliefert_[size_t(b)].um, ende = geliefert_[size_t(e)].um;
        // The question's ask before them, within its tolerated lateness.
        uint64_t gefragt = 0;
        bool da = false;
        for (uint64_t a : f.gefragt)
            if (a <= anfang) {
                gefragt = a;
                da = true;
            }
        if (!da || ende - gefragt > spaetMs_)
            return false;
        // The wait behind an answer: the longest a byte trailed one so far.
        uint64_t nachlauf = 0, letzte = 0;
        bool antwort = false;
        for (const TGeliefert& g : geliefert_) {
            if (g.um >= anfang)
                break;
            if (g.byte.herkunft == Herkunft::Antwort) {
                letzte = g.um;
                antwort = true;
            } else if (antwort && g.gesehen) {
                nachlauf = std::max(nachlauf, g.um - letzte);
            }
        }
        // The wait is bounded (a fifth of the stale time, as the docs give its cost): a byte
        // later than that behind an answer is unasked noise, not a trail any wait could cover.
        nachlauf = std::min<uint64_t>(nachlauf, frist_ / 5);
        // For a one-byte answer: no sooner after the ask than the last answer took.
        uint64_t latenz = 0;
        for (const TAngekommen& a : latenzen_)
            if (a.um < anfang)
                latenz = a.latenz;
        const uint64_t reif = gefragt + std::min<uint64_t>(latenz, spaetMs_);
        // Alone since the ask, but for bytes refused as a whole: stretches (each byte within the
        // wait of the one before, or a one-byte answer's byte followed before it was due) longer
        // than an answer stand for no reply, so the real one may still come after them.
        const auto zusammen = [&](int k) {
            const uint64_t vor = geliefert_[size_t(k)].um, nach = geliefert_[size_t(k + 1)].um;
            return nach - vor <= nachlauf || (L == 1 && spaeteWarten && nach <= reif);
        };
        for (int k = b - 1, lang = 0; k >= 0 && geliefert_[size_t(k)].um > gefragt; --k) {
            ++lang;
            const bool anfangDerStrecke = k == 0 || geliefert_[size_t(k - 1)].um <= gefragt || !zusammen(k - 1);
            if (k == b - 1 && zusammen(k))
                return false; // glued to what came before: refused with it
            if (anfangDerStrecke) {
                if (lang <= L)
                    return false; // a stretch that could be taken as the answer
                lang = 0;
            }
        }
        // No byte of an answer whose ask could still be answered by another question's reply.
        for (int k = b; k <= e; ++k) {
            const TByte& x = geliefert_[size_t(k)].byte;
            if (x.herkunft == Herkunft::Antwort && x.frage != frage &&
                ende - fragen_[size_t(x.frage)].gefragt[size_t(x.nr - 1)] <= spaetMs_)
                return false;
        }
        uint64_t bis = ende + nachlauf;
        if (L == 1 && spaeteWarten)
            bis = std::max(bis, reif); // (capped at the tolerated lateness: a wait past it is the driver's to end)
        // What came behind them, or is on its way and comes before the wait is over (noise drawn
        // later is not known yet: the judgement leans to the driver there). Only whole answers,
        // one for each further ask still out (a question asked again is owed twins), leave them
        // an answer.
        std::vector<uint8_t> hinter;
        for (size_t k = size_t(e) + 1; k < geliefert_.size() && geliefert_[k].um <= bis; ++k)
            hinter.push_back(geliefert_[k].byte.wert);
        for (const TPost& p : unterwegs_)
            if (p.um <= bis)
                for (const TByte& x : p.bytes)
                    hinter.push_back(x.wert);
        if (!hinter.empty()) {
            int aus = 0;
            for (uint64_t a : f.gefragt)
                if (a <= ende && ende - a <= spaetMs_)
                    ++aus;
            int ganze = 0;
            if (r_.gerahmt) {
                for (size_t k = 0; k + size_t(L) <= hinter.size();) {
                    const int64_t w = r_.lesen(hinter.data() + k);
                    if (w >= 0 && w <= r_.maxWert) {
                        ++ganze;
                        k += size_t(L);
                    } else {
                        ++k;
                    }
                }
            } else {
                if (hinter.size() % size_t(L) != 0)
                    return false;
                for (size_t k = 0; k < hinter.size(); k += size_t(L)) {
                    const int64_t w = r_.lesen(hinter.data() + k);
                    if (w < 0 || w > r_.maxWert)
                        return false;
                    ++ganze;
                }
            }
            if (1 + ganze > aus)
                return false;
        }
        warum = "bytes that read as " + std::to_string(wert) + " alone at " + std::to_string(anfang) + "-" +
                std::to_string(ende) + " ms, " + std::to_string(anfang - gefragt) + " ms after the ask of " +
                frageName(frage) + ", nothing behind them up to " + std::to_string(bis) + " ms";
        return true;
    }
    return false;
}

// Whether the value is another question's answer that came later than the tolerated lateness
// after its ask: such a reply counts as one that can no longer come, and the device broke the
// bound the matching rests on, so what it is taken for is not judged.
bool Sim::jenseits(int frage, int64_t wert, std::string& warum) const
{
    for (auto it = geliefert_.rbegin(); it != geliefert_.rend(); ++it) {
        const TByte& x = it->byte;
        if (x.herkunft != Herkunft::Antwort || x.frage == frage || x.code != wert)
            continue;
        const uint64_t gefragt = fragen_[size_t(x.frage)].gefragt[size_t(x.nr - 1)];
        if (it->um - gefragt <= spaetMs_)
            return false;
        warum = "the answer to " + frageName(x.frage) + " #" + std::to_string(x.nr) + ", " + std::to_string(it->um - gefragt) +
                " ms after its ask (tolerated " + std::to_string(spaetMs_) + " ms)";
        return true;
    }
    return false;
}

bool Sim::pruefen(Ergebnis& e)
{
    const uint64_t t = jetzt();
    for (size_t i = 0; i < treiber_.size(); ++i) {
        TSerialInterface& d = *treiber_[i];
        for (size_t f = 0; f < fragen_.size(); ++f) {
            const int64_t w = r_.gezeigt(d, int(i), int(f));
            if (w <= 0)
                continue;
            if (!fragen_[f].geliefert.count(w)) {
                std::string warum;
                if (jenseits(int(f), w, warum) || unentscheidbar(int(f), w, warum)) {
                    e.ausgelassen = true;
                    e.fehler = warum;
                    if (zeigen_)
                        zeile("LEFT OUT: " + warum);
                    return false;
                }
                char b[64];
                std::snprintf(b, sizeof b, "%lld (0x%llX)", static_cast<long long>(w), static_cast<long long>(w));
                e.falsch = true;
                e.art = Ergebnis::Art::Wert;
                e.fehler = std::string("at ") + std::to_string(t) + " ms driver " + std::to_string(i + 1) + " shows " + b +
                           " for " + frageName(int(f)) + ": " + herkunft(int(f), w);
                std::string ohne;
                if (unentscheidbar(int(f), w, ohne, false)) {
                    e.nurSpaeteWarten = true;
                    e.fehler += " (taken before the answers' recent lateness had passed)";
                }
                if (zeigen_)
                    zeile("WRONG: " + e.fehler);
                return false;
            }
            if (geheilt_ && !geheiltUm_[i][f]) {
                // An answer of after the faults: its generation is in the upper half.
                const int halb = r_.genMax / 2;
                for (int g = halb + 1; g <= r_.genMax; ++g)
                    if (r_.code(int(f), g) == w) {
                        geheiltUm_[i][f] = std::max<uint64_t>(1, t - endeFehlerUm_);
                        if (zeigen_)
                            zeile("answered again: " + frageName(int(f)) + " (driver " + std::to_string(i + 1) + ")");
                        break;
                    }
                if (f == 2 && r_.name == ftIntelligent.name && w == FtEingaenge)
                    geheiltUm_[i][f] = std::max<uint64_t>(1, t - endeFehlerUm_);
            }
        }
    }
    return true;
}

Ergebnis Sim::lauf()
{
    Ergebnis e;
    mischen();
    bauen();
    // Stale time and tolerated lateness as the driver has them after its start.
    starten();
    frist_ = treiber_[0]->Nachfrage.FristMs;
    spaetMs_ = treiber_[0]->Nachfrage.SpaetMs;
    if (!frist_)
        frist_ = treiber_[0]->Antworten.FristMs;
    if (!spaetMs_)
        spaetMs_ = 6 * frist_;
    m_.dauerMs = uint64_t(zufall(8, 16)) * frist_;
    m_.dauerMs = std::min<uint64_t>(m_.dauerMs, 24000);
    e.mischung = m_.text();
    if (zeigen_)
        zeile("mix: " + e.mischung + "; stale " + std::to_string(frist_) + " ms, tolerated " + std::to_string(spaetMs_) + " ms");
    // Outputs that ask the held question again keep it held until the tolerated lateness after
    // its first ask; then one output frame waits until the line was quiet that long: once more the
    // tolerated lateness.
    const uint64_t grenze = spaetMs_ + HeilFristen * frist_ + r_.extraMs + (m_.ausgabeMs && r_.ausgaenge ? spaetMs_ : 0);
    e.grenzeMs = grenze;
    const uint64_t ende = m_.dauerMs + grenze + frist_;
    if (m_.stopMs)
        naechsterStop_ = zufall(m_.stopMs / 2, m_.stopMs * 3 / 2);
    uint64_t schritt = 0;
    // One pass: the clock, the line, the run's stops, the drivers' steps, the judgement. False
    // once the episode is decided.
    const auto durchlauf = [&]() -> bool {
        uhr_.advanceMs(m_.passMs);
        if (!geheilt_ && jetzt() >= m_.dauerMs)
            heilen();
        antwortGeliefert_ = false;
        rauschen();
        liefern();
        if (!geheilt_ && m_.stopMs) {
            const uint64_t n = jetzt();
            if (laeuft_ && n >= naechsterStop_ && (!m_.stopBeiAntwort || antwortGeliefert_ || n >= naechsterStop_ + 2 * frist_)) {
                stoppen();
                wiederStart_ = n + zufall(20, 1500);
                naechsterStop_ = wiederStart_ + zufall(m_.stopMs / 2, m_.stopMs * 3 / 2);
            } else if (!laeuft_ && n >= wiederStart_) {
                starten();
            }
        }
        if (abStopUm_ && laeuft_ && !abStartUm_ && jetzt() >= abStopUm_ &&
            (!antwortAbwarten_ || antwortGeliefert_ || jetzt() >= abStopUm_ + frist_)) {
            stoppen(); // before the drivers step: the reply just come waits in the queue
            abStartUm_ = jetzt() + zufall(20, 500);
            if (m_.abAbbruch) {
                abAbbruchUm_ = abStartUm_;
                abStartUm_ = abAbbruchUm_ + zufall(20, 1500);
            }
        } else if (abAbbruchUm_ && !laeuft_ && jetzt() >= abAbbruchUm_) {
            abgebrochenStarten();
            abAbbruchUm_ = 0;
        } else if (abStartUm_ && !laeuft_ && jetzt() >= abStartUm_) {
            starten();
        }
        if (!stopFehler_.empty() && e.stopVerwarf.empty()) {
            // Counted, and the run goes on: what the driver shows after it is judged as well.
            e.stopVerwarf = stopFehler_;
            if (zeigen_)
                zeile("WRONG: " + e.stopVerwarf);
        }
        if (signalOffen_)
            melden();
        if (!laeuft_)
            return true;
        ausgaben(schritt);
        {
            platform::PassTime pass;
            for (auto& d : treiber_)
                d->MachEsJetzt();
        }
        ++schritt;
        return pruefen(e);
    };
    while (jetzt() < ende + streuKosten() + haltKosten())
        if (!durchlauf())
            break;
    e.schritte = schritt;
    if (!e.falsch && !e.ausgelassen) {
        uint64_t schlimmste = 0;
        std::string welche;
        for (size_t i = 0; i < treiber_.size(); ++i)
            for (size_t f = 0; f < fragen_.size(); ++f) {
                if (r_.gezeigt(*treiber_[i], int(i), int(f)) < 0)
                    continue;
                const uint64_t h = geheiltUm_[i][f] ? geheiltUm_[i][f] : UINT64_MAX;
                if (h > schlimmste) {
                    schlimmste = h;
                    welche = frageName(int(f)) + " (driver " + std::to_string(i + 1) + ")";
                }
            }
        e.heilMs = schlimmste;
        const uint64_t bis = grenze + streuKosten() + haltKosten();
        e.grenzeMs = bis;
        if (schlimmste > bis) {
            e.falsch = true;
            e.art = Ergebnis::Art::Kosten;
            e.fehler = welche + (schlimmste == UINT64_MAX ? std::string(" not answered again") :
                                                           " answered again only after " + std::to_string(schlimmste) + " ms") +
                       " of the faults' end (bound " + std::to_string(bis) + " ms)";
            if (zeigen_)
                zeile("WRONG: " + e.fehler);
        }
    }
    if (!e.falsch && !e.ausgelassen && m_.mitAbStop) {
        // Escape and F9 with the device on time, the stop at a random moment (a reply may wait
        // in the queue): from the start, every question answered within two stale times.
        abStopUm_ = jetzt() + zufall(0, frist_);
        if (!m_.abStopBeiAntwort)
            antwortAbwarten_ = false;
        while (!abStartUm_)
            if (!durchlauf())
                break;
        if (!e.falsch && !e.ausgelassen) {
            const uint64_t bis = abStartUm_ + 3 * frist_ + streuKosten();
            std::vector<std::vector<uint64_t>> wieder(treiber_.size(), std::vector<uint64_t>(fragen_.size(), 0));
            while (jetzt() < bis) {
                if (!durchlauf())
                    break;
                if (!laeuft_)
                    continue;
                for (size_t i = 0; i < treiber_.size(); ++i)
                    for (size_t f = 0; f < fragen_.size(); ++f) {
                        const int64_t w = r_.gezeigt(*treiber_[i], int(i), int(f));
                        if (w <= 0 || wieder[i][f])
                            continue;
                        const auto z = fragen_[f].zuletzt.find(w);
                        if (z != fragen_[f].zuletzt.end() && z->second >= abStartUm_)
                            wieder[i][f] = std::max<uint64_t>(1, jetzt() - abStartUm_);
                    }
            }
            uint64_t schlimmste = 0;
            std::string welche;
            for (size_t i = 0; i < treiber_.size(); ++i)
                for (size_t f = 0; f < fragen_.size(); ++f) {
                    if (r_.gezeigt(*treiber_[i], int(i), int(f)) < 0)
                        continue;
                    if (f == 2 && r_.name == ftIntelligent.name)
                        continue; // the inputs' byte is the same in every answer: no new one to tell
                    const uint64_t h = wieder[i][f] ? wieder[i][f] : UINT64_MAX;
                    if (h > schlimmste) {
                        schlimmste = h;
                        welche = frageName(int(f)) + " (driver " + std::to_string(i + 1) + ")";
                    }
                }
            e.startMs = schlimmste;
            if (!e.falsch && !e.ausgelassen && schlimmste > HeilFristen * frist_ + streuKosten()) {
                e.falsch = true;
                e.art = Ergebnis::Art::Start;
                e.fehler = welche + (schlimmste == UINT64_MAX ? std::string(" not answered") :
                                                               " answered only after " + std::to_string(schlimmste) + " ms") +
                           " of a start with the device on time (bound " + std::to_string(HeilFristen * frist_ + streuKosten()) + " ms)";
                if (zeigen_)
                    zeile("WRONG: " + e.fehler);
            }
        }
    }
    if (!e.falsch && !e.ausgelassen && !e.stopVerwarf.empty()) {
        e.falsch = true;
        e.art = Ergebnis::Art::Stop;
        e.fehler = e.stopVerwarf;
    }
    if (laeuft_) {
        laufwechsel_ = "end"; // the end of the episode is no stop to judge
        for (auto& d : treiber_)
            d->SimStop();
        laeuft_ = false;
    }
    e.zeitleiste = std::move(zeitleiste_);
    return e;
}

void stumm(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

const std::vector<const Reihe*>& reihen()
{
    static const std::vector<const Reihe*> tabelle = {&compulab, &sios, &usbio24, &dlpio8, &ad210, &ftIntelligent, &modbusRtu};
    return tabelle;
}
std::string reihenName(const Reihe& r) { return r.name; }
uint64_t episodenImTest(const Reihe& r) { return r.imTest; }

const Reihe* reiheNach(const std::string& name)
{
    if (name.empty())
        return nullptr;
    char* ende = nullptr;
    const unsigned long i = std::strtoul(name.c_str(), &ende, 10);
    if (ende && *ende == 0)
        return i < reihen().size() ? reihen()[i] : nullptr;
    const QString n = QString::fromStdString(name);
    for (const Reihe* r : reihen())
        if (QString::fromLatin1(r->name).startsWith(n, Qt::CaseInsensitive))
            return r;
    return nullptr;
}

Ergebnis episode(const Reihe& r, uint64_t saat, bool zeigen, bool gesund, bool stops)
{
    vorbereiten();
    serialkit::ComPortSandbox box;
    const QtMessageHandler alt = qInstallMessageHandler(&stumm); // drivers log every outage
    Ergebnis e;
    {
        Sim sim(r, saat, zeigen, gesund, stops);
        e = sim.lauf();
    }
    qInstallMessageHandler(alt);
    return e;
}

Einstellung ausUmgebung()
{
    Einstellung s;
    if (const char* r = std::getenv("TESSEL_ANTWORTSIM_REIHE"))
        s.reihe = reiheNach(r);
    if (const char* z = std::getenv("TESSEL_ANTWORTSIM_SAAT"); z && *z) {
        s.saatGesetzt = true;
        s.saat = std::strtoull(z, nullptr, 0);
    }
    if (const char* n = std::getenv("TESSEL_ANTWORTSIM_EPISODEN"))
        s.episoden = std::strtoull(n, nullptr, 10);
    if (const char* a = std::getenv("TESSEL_ANTWORTSIM_AB"))
        s.ab = std::strtoull(a, nullptr, 10);
    if (const char* z = std::getenv("TESSEL_ANTWORTSIM_ZEIGEN"))
        s.zeigen = *z && *z != '0';
    return s;
}

std::string wiederholung(const Reihe& r, uint64_t saat)
{
    return "TESSEL_ANTWORTSIM_REIHE='" + std::string(r.name) + "' TESSEL_ANTWORTSIM_SAAT=" + std::to_string(saat) +
           " TESSEL_ANTWORTSIM_ZEIGEN=1";
}

void vorbereiten()
{
    static const bool einmal = [] {
        serialkit::ensureApplication();
        InitTranslations();
        RegisterSerialDevTreiber();
        return true;
    }();
    (void)einmal;
}

} // namespace antwortsim
