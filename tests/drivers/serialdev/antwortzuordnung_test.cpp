// Every answer belongs to its request. A device fake answers each request with that channel's
// own value, and the line between them spoils the answers in one way per case: late past the
// driver's stale time (1.5, 2, 3 and 5 times it), jittered around it and up to 5 times it, stray
// bytes behind (in the answer's write, or a tenth of the stale time after it in a write of their
// own, after every answer or now and then), the run stopped and started again while answers are
// late, one answer lost among prompt ones, and for a driver that asks a question again until it
// is answered: lateness that turns (prompt, then 1-1.9 stale times late, again and again; also
// with stray bytes behind the late answers), one stray byte behind one answer after 150 clean
// ones, noise beginning mid-run, a stop right after the device turned late; garbage before, one
// byte lost (the last, and one at each position of the answer), two answers glued, a twin (a request asked again is answered twice: the late answer to its first
// ask comes after the prompt one to the second), and, where the frame carries a check byte, an
// echo or a channel, every other answer with another value and a wrong check. Every channel's own
// value is distinct and not 0, so a value on a foreign channel always shows. Whatever the line
// does, no input may ever show another channel's or another request's value; the state and the
// count of refused answers are on the resource line, and the log has one line per outage and one
// when the device answers again.

#include "drivers/modules/anabo.h"
#include "drivers/modules/pinnix.h"
#include "drivers/modules/quirba_modrix.h"
#include "drivers/modules/quirbafreq.h"
#include "drivers/modules/rotix3.h"
#include "drivers/modules/thermik.h"
#include "drivers/serial/serialinterface.h"
#include "drivers/serialdev/elvinterface.h"
#include "drivers/serialdev/ibp.h"

#include "tests/drivers/modules/thermik_testhelper.h"
#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/logfang.h"
#include "tests/support/modrixfake.h"
#include "tests/support/vexomodul.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <random>
#include <vector>

using serialkit::FakeDevice;

namespace {

// The device: how many bytes make its next request (0: not all there yet, -1: the first byte
// starts none) and the answer to it (empty: it answers none).
using TZuFrage = std::function<int(const QByteArray& p, QByteArray& antwort)>;

struct TZuGeraet {
    const char* klasse;
    TZuFrage frage;
    std::vector<int> frei = {}; // inputs that report the device's state, not a channel
    std::function<void(TSerialInterface&)> einrichten = {}; // settings before the start
    // Requests answered at once, outside the cases (a module's identification at the start).
    std::function<bool(const QByteArray& p)> sofort = {};
    // The frame carries a check byte, echo or channel: the answer `a` with another value and that
    // check wrong (empty: nothing to check).
    std::function<QByteArray(const QByteArray& a)> falsch = {};
    // A text line without a check: a lost byte can leave another well-formed number, which only
    // must not be another channel's value.
    bool lueckeLesbar = false;
};

enum class TZuStoerung {
    Keine,
    Spaet,      // every answer `mass` tenths of the stale time late
    Zitternd,   // alternately 0.7 and 1.3 times the stale time late
    Zufaellig,  // between 0 and `mass` tenths of the stale time late, drawn anew for each answer
    Nachlauf,
    Vorlauf,
    Verloren,   // the last byte (the one before a closing CR)
    VerlorenAn, // the byte at position `mass` of every answer longer than that
    Verklebt,
    Zwilling,   // a first ask answered `mass` tenths late, an ask again while it waits at once
    Falsch,     // every other answer another value with a wrong check (TZuGeraet::falsch)
    Nachzuegler, // `mass` stray bytes a tenth of the stale time after every answer, on their own
    Manchmal,    // two stray bytes a tenth of the stale time after every third answer
    StopStart,   // every answer `mass` tenths late; the run stopped and started every 6 stale times
    EinVerloren, // every answer at once but one, which never comes
    // Lateness that turns: at once for five stale times, then 1-1.9 stale times late (drawn anew
    // for each answer) for five, again and again; with `mass` stray bytes a tenth of the stale
    // time behind each late answer, in a write of their own.
    Wendend,
    EinStreuner, // one stray byte a tenth of the stale time behind one answer, after 150 clean ones
    Rauschen,    // from the sixth stale time on, a noise byte in one clock step of eight, at random
    // At once, then 1.5-2.5 stale times late from the fourth stale time on; the run stopped and
    // started one clock step after the device turned late, and every three stale times after.
    StopWende,
};

struct TZuFall {
    TZuStoerung art;
    int mass = 0;
    std::string name() const
    {
        const std::string zehntel = std::to_string(mass / 10) + (mass % 10 ? "." + std::to_string(mass % 10) : "");
        switch (art) {
        case TZuStoerung::Keine: return "none";
        case TZuStoerung::Spaet: return "late " + zehntel + " times the stale time";
        case TZuStoerung::Zitternd: return "jittered 0.7/1.3 times the stale time";
        case TZuStoerung::Zufaellig: return "jittered up to " + zehntel + " times the stale time";
        case TZuStoerung::Nachlauf: return "stray bytes behind";
        case TZuStoerung::Vorlauf: return "garbage before";
        case TZuStoerung::Verloren: return "one byte lost (the last)";
        case TZuStoerung::VerlorenAn: return "byte " + std::to_string(mass) + " (from 0) lost";
        case TZuStoerung::Verklebt: return "two answers glued";
        case TZuStoerung::Zwilling: return "twin: first ask " + zehntel + " times the stale time late, again at once";
        case TZuStoerung::Falsch: return "every other answer a wrong check";
        case TZuStoerung::Nachzuegler: return std::to_string(mass) + " stray bytes a tenth of the stale time after";
        case TZuStoerung::Manchmal: return "two stray bytes a tenth of the stale time after every third answer";
        case TZuStoerung::StopStart: return "late " + zehntel + " times the stale time, stopped and started again";
        case TZuStoerung::EinVerloren: return "one answer lost among prompt ones";
        case TZuStoerung::Wendend:
            return std::string("prompt, then 1-1.9 stale times late, again and again") +
                   (mass ? ", " + std::to_string(mass) + " stray bytes behind each late answer" : "");
        case TZuStoerung::EinStreuner: return "one stray byte behind one answer after 150 clean ones";
        case TZuStoerung::Rauschen: return "noise beginning mid-run";
        case TZuStoerung::StopWende: return "stopped and started right after the device turned late";
        }
        return {};
    }
    // Stale times the run lasts beyond the answers' lateness.
    uint64_t dauer() const
    {
        switch (art) {
        case TZuStoerung::Spaet:
        case TZuStoerung::Zufaellig:
        case TZuStoerung::Zwilling: return 6 + uint64_t(mass + 9) / 10;
        case TZuStoerung::VerlorenAn: return 4; // one of many positions: a give-up and its quiet line
        case TZuStoerung::StopStart: return 20;
        case TZuStoerung::EinVerloren: return 8;
        case TZuStoerung::Wendend: return 20;
        case TZuStoerung::EinStreuner: return 6; // after the stray
        case TZuStoerung::Rauschen: return 14;
        case TZuStoerung::StopWende: return 16;
        default: return 6;
        }
    }
};

QByteArray zuBytes(std::initializer_list<int> bytes)
{
    QByteArray a;
    for (int x : bytes)
        a.append(char(uint8_t(x)));
    return a;
}

// CompuLAB: output command and its byte (never answered); digital inputs, analog B, analog A.
int zuCompulab(const QByteArray& p, QByteArray& a)
{
    switch (uint8_t(p[0])) {
    case 0x48: return p.size() >= 2 ? 2 : 0;
    case 0x40: a = zuBytes({0x81}); return 1;
    case 0x3A: a = zuBytes({0x66}); return 1;
    case 0x3C: a = zuBytes({0x33}); return 1;
    default: return -1;
    }
}

// DLP-IO8: binary mode; the analog reads of channels 1 .. 8, each its own 10-bit value.
int zuDlpio8(const QByteArray& p, QByteArray& /*a*/, int& kanal)
{
    static const QByteArray analog = "ZXCVBNM,";
    kanal = analog.indexOf(p[0]);
    return p[0] == '\\' || kanal >= 0 ? 1 : -1;
}

// AD210: "@" with the PWM byte (no answer), channel 1 ":", channel 2 ";".
int zuAd210(const QByteArray& p, QByteArray& a)
{
    switch (p[0]) {
    case '@': return p.size() >= 2 ? 2 : 0;
    case ':': a = zuBytes({0x01, 0x2C}); return 1; // 300
    case ';': a = zuBytes({0x02, 0xBC}); return 1; // 700
    default: return -1;
    }
}

// Elexol: directions ("!", letter, byte), then reads 'a', 'b', 'c'.
int zuElexol(const QByteArray& p, QByteArray& a)
{
    switch (p[0]) {
    case '!': return p.size() >= 3 ? 3 : 0;
    case 'a': a = zuBytes({0x11}); return 1;
    case 'b': a = zuBytes({0x22}); return 1;
    case 'c': a = zuBytes({0x44}); return 1;
    default: return -1;
    }
}

// PSP: three-byte frames; the reads answered with their command: model 1 (40 V, 5 A), 31.00 V,
// 3.000 A, the protection active (the low bytes of the model and protection answers carry nothing
// and are not 0).
int zuPsp(const QByteArray& p, QByteArray& a)
{
    if (p.size() < 3)
        return 0;
    switch (uint8_t(p[0])) {
    case 0xB2: a = zuBytes({0xB2, 0x01, 0x33}); break;
    case 0xAE: a = zuBytes({0xAE, 0x0C, 0x1C}); break;
    case 0xAF: a = zuBytes({0xAF, 0x0B, 0xB8}); break;
    case 0xB1: a = zuBytes({0xB1, 0x01, 0x55}); break;
    default: break;
    }
    return 3;
}

// A PSP answer that echoes a read not asked for, with another value.
QByteArray zuPspFalsch(const QByteArray& a)
{
    return zuBytes({uint8_t(a[0]) == 0xAE ? 0xAF : 0xAE, 0x13, 0x57});
}

// BK 1856D: commands of two characters and CR; "D0" answered with the display.
int zuBk1856d(const QByteArray& p, QByteArray& a)
{
    const int cr = p.indexOf('\r');
    if (cr < 0)
        return p.size() < 3 ? 0 : -1;
    if (p.left(cr) == "D0")
        a = "12345.6789 kHz\r";
    return cr + 1;
}

// ELV M232: SOH, letter, data, CR; every answer ends in ACK: the lines as two hex digits, an
// analog channel as three (channel n: 100 (n + 1)), an output or mode frame the ACK alone.
int zuM232(const QByteArray& p, QByteArray& a)
{
    if (p[0] != 0x01)
        return -1;
    const int ende = p.indexOf('\r');
    if (ende < 0)
        return 0;
    if (p.size() > 1 && p[1] == 't')
        a = "A5";
    else if (p.size() > 2 && p[1] == 'a')
        a = QByteArray::number(100 * (p[2] - '0' + 1), 16).toUpper().rightJustified(3, '0');
    a += '\x06';
    return ende + 1;
}

// ELV IO88: STX, letter, data, ETX; the input request answered with the inputs 0x41.
int zuIO88(const QByteArray& p, QByteArray& a)
{
    if (p[0] != 0x02)
        return -1;
    const int ende = p.indexOf('\x03');
    if (ende < 0)
        return 0;
    if (p.size() > 1 && p[1] == 'I')
        a = zuBytes({0x02, 0x49, 0x41, 0x03});
    return ende + 1;
}

// An IO88 reply with the output frame's letter instead of the request's, and other inputs.
QByteArray zuIO88Falsch(const QByteArray&) { return zuBytes({0x02, 0x6F, 0x5A, 0x03}); }

// ---- Instruments -----------------------------------------------------------------------------

// Motech LPS-300: text commands ending in CR; a setting is answered "OK", each query with its own
// value: V1 12.34 V, V2 5.67 V, the status word 72 (lines end in CR LF).
int zuMotech(const QByteArray& p, QByteArray& a)
{
    const int cr = p.indexOf('\r');
    if (cr < 0)
        return p.size() < 20 ? 0 : -1;
    const QByteArray befehl = p.left(cr);
    if (befehl == "VOUT1")
        a = "12.34\r\n";
    else if (befehl == "VOUT2")
        a = "5.67\r\n";
    else if (befehl == "STATUS")
        a = "72\r\n";
    else
        a = "OK\r\n";
    return cr + 1;
}

// MXG-9810A: "D" asks for the display: 12.34567 MHz on channel A, gate time 1 s, hold, attenuator.
int zuMxg(const QByteArray& p, QByteArray& a)
{
    if (p[0] != 'D')
        return -1;
    a = QByteArray("  12.34567") + "MHz" + "A" + " " + "01" + "FRQ" + "H" + "A " + '\r';
    return 1;
}

// H-Tronic: eight channels, each its own value (channel k: `schritt` (k + 1)), high byte first;
// byte 17 unused.
QByteArray zuHtronicKanaele(int schritt)
{
    QByteArray a;
    for (int k = 0; k < 8; ++k) {
        const int v = schritt * (k + 1);
        a.append(char(v >> 8)).append(char(v & 0xFF));
    }
    return a.append('\0');
}

// H-Tronic USB: "s9" asks for the 10-bit channels.
int zuHtronicUsb(const QByteArray& p, QByteArray& a)
{
    if (p[0] != 's')
        return -1;
    if (p.size() < 2)
        return 0;
    if (p[1] == '9')
        a = zuHtronicKanaele(100);
    return 2;
}

// H-Tronic HB628: "c09" asks for the 12-bit channels; the watchdog ("c10", 0/1) and the outputs
// ("c19", byte, inverted byte) are acknowledged with six bytes.
int zuHtronicBt(const QByteArray& p, QByteArray& a)
{
    if (p[0] != 'c')
        return -1;
    if (p.size() < 3)
        return 0;
    if (p.mid(1, 2) == "09") {
        a = zuHtronicKanaele(300);
        return 3;
    }
    const int n = p.mid(1, 2) == "10" ? 4 : p.mid(1, 2) == "19" ? 5 : -1;
    if (n < 0 || p.size() < n)
        return n;
    a = "c1OK\r\n";
    return n;
}

// fischertechnik Intelligent Interface: code and motor byte; the inputs E1 and E3 with EX (code
// 197: 291) or EY (code 201: 581).
int zuFtIntelligent(const QByteArray& p, QByteArray& a)
{
    const uint8_t code = uint8_t(p[0]);
    if (code != 197 && code != 201)
        return -1;
    if (p.size() < 2)
        return 0;
    a = code == 197 ? zuBytes({0x05, 0x01, 0x23}) : zuBytes({0x05, 0x02, 0x45});
    return 2;
}

// LCR 4080: "N" CR LF asks for a record: R with Q, 1 kHz, 1.234 kiloohms.
int zuLcr4080(const QByteArray& p, QByteArray& a)
{
    if (p[0] != 'N')
        return -1;
    if (p.size() < 3)
        return 0;
    a = QByteArray("RQAPA") + "01234" + '3' + "0000" + '1' + ' ' + "10001" + "10002" + "SFH" + "       " + "\r\n";
    return 3;
}

// ---- end of the instruments' fakes -------------------------------------------------------------

// SIOS: outputs (digital, analog A, analog B) with their byte, never answered; the digital
// inputs and analog channels A .. D, each its own byte.
int zuSios(const QByteArray& p, QByteArray& a)
{
    switch (uint8_t(p[0])) {
    case 0x10:
    case 0x40:
    case 0x41: return p.size() >= 2 ? 2 : 0;
    case 0x20: a = zuBytes({0x81}); return 1;
    case 0x30: a = zuBytes({0x33}); return 1;
    case 0x31: a = zuBytes({0x66}); return 1;
    case 0x32: a = zuBytes({0x99}); return 1;
    case 0x33: a = zuBytes({0xCC}); return 1;
    default: return -1;
    }
}

// ELV PC-IO 16 and CSI 7002: SOH, letter, data, check, EOT; a set or initialise frame answered
// with EOT, the read frame with SOH, the inputs (PC-IO: 0xA23C, CSI: 0x3C), a check and EOT.
int zuElv(const TELVArt& art, const QByteArray& p, QByteArray& a)
{
    if (p[0] != char(ELV_SOH))
        return -1;
    const int ende = int(p.indexOf(char(ELV_EOT)));
    if (ende < 0)
        return 0;
    if (p.size() > 1 && uint8_t(p[1]) == art.Lesen) {
        const uint8_t daten[2] = {0x3C, 0xA2};
        const TELVRahmen r = ELVRahmen(art, 0, std::span(daten, size_t(art.Bits / 8)));
        a = QByteArray(reinterpret_cast<const char*>(r.Bytes.data()), r.Anzahl);
        a.remove(1, 1); // no letter in an answer
    } else {
        a = QByteArray(1, char(ELV_EOT));
    }
    return ende + 1;
}

// An ELV read answer with other inputs (0x695A, none of them escaped) whose check byte is wrong.
// The check of an answer is the exclusive or of SOH and its data (an answer has no letter).
QByteArray zuElvFalsch(const TELVArt& art, const QByteArray& a)
{
    if (a.size() < 2)
        return a; // an acknowledgement carries no check
    const uint8_t daten[2] = {0x5A, 0x69};
    const TELVRahmen r = ELVRahmen(art, 0, std::span(daten, size_t(art.Bits / 8)));
    QByteArray f(reinterpret_cast<const char*>(r.Bytes.data()), r.Anzahl);
    f.remove(1, 1);
    f[f.size() - 2] = char(uint8_t(f[f.size() - 2]) ^ 0x81);
    return f;
}

// Dostmann P500: "A" answered with the temperature line.
int zuP500(const QByteArray& p, QByteArray& a)
{
    if (p[0] != 'A')
        return -1;
    a = "21.5\r\n";
    return 1;
}

// IBP: commands ended by CR; "hdm" answered with both channels' values, start and stop never.
int zuIbp(const QByteArray& p, QByteArray& a)
{
    const int cr = int(p.indexOf('\r'));
    if (cr < 0)
        return p.size() < 8 ? 0 : -1;
    if (p.left(cr) == "hdm")
        a = "1.5/2.5\n";
    return cr + 1;
}

// Serial Pinnix: a 7-byte request answered by 15 bytes: ports B, C, D, then the six converter
// values high byte first, each channel its own.
int zuPinnix(const QByteArray& p, QByteArray& a)
{
    if (p.size() < PinnixAnfrageLaenge)
        return 0;
    a = zuBytes({0x21, 0x12, 0x84});
    for (int k = 0; k < 6; ++k)
        a += zuBytes({(100 * (k + 1) + k) >> 8, (100 * (k + 1) + k) & 0xFF});
    return PinnixAnfrageLaenge;
}

// Serial Rotix3: a 5-byte request answered by 21 bytes: ports B, C, D and six counters.
int zuRotix3(const QByteArray& p, QByteArray& a)
{
    if (p.size() < 5)
        return 0;
    serialkit::VexoModul::Rotix3Stand s;
    s.pinB = 0x21;
    s.pinC = 0x12;
    s.pinD = 0x84;
    s.zaehler = {100001, 200002, 300003, 4004, 5005, 6006};
    a = serialkit::VexoModul::antwortBytes(s);
    return 5;
}

// Serial FREQ: a 10-byte request answered by 33 bytes; the converter channels and ports each
// their own value.
int zuFreq(const QByteArray& p, QByteArray& a)
{
    if (p.size() < 10)
        return 0;
    serialkit::VexoModul::FreqStand s;
    s.pinB = 0x21;
    s.pinC = 0x12;
    s.pinD = 0x84;
    s.adc = {101, 202, 303, 404, 505, 606};
    a = serialkit::VexoModul::antwortBytes(s);
    return 10;
}

// Serial Thermik: a 21-byte status request answered by the 226-byte status line, each record
// its own value.
int zuThermik(const QByteArray& p, QByteArray& a)
{
    if (p.size() < 21)
        return 0;
    std::array<QByteArray, 16> werte;
    for (int k = 0; k < 16; ++k)
        werte[size_t(k)] = QByteArray::number(k + 1) + ".5";
    a = ThermikStatusZeile(werte);
    return 21;
}

// Modrix on its virtual COM port: 20-byte requests answered with their command, channel and the
// module's image; every channel has its own value.
int zuModrix(const QByteArray& p, QByteArray& a)
{
    static serialkit::ModrixFake modul;
    static const bool eingerichtet = [] {
        modul.Aendern([](serialkit::ModrixFake::Bild& b, serialkit::ModrixFake::Bild&) {
            for (int i = 0; i < 18; ++i)
                b.werte[size_t(i)] = uint8_t(10 * i + 7);
        });
        return true;
    }();
    (void)eingerichtet;
    if (p.size() < 20)
        return 0;
    a = modul.Antwort(p.left(20));
    return 20;
}

// A Modrix reply that echoes another command, with other values in every channel.
QByteArray zuModrixFalsch(const QByteArray& a)
{
    QByteArray f = a;
    f[0] = f[0] == 'T' ? 'G' : 'T';
    f.replace(2, 18, QByteArray(18, char(0xA5)));
    return f;
}

// Anabo: "S" and "K" (its identification at the start) answered with its serial number and key;
// "D" with a line of ten hexadecimal fields, each channel its own value.
int zuAnabo(const QByteArray& p, QByteArray& a)
{
    switch (p[0]) {
    case 'S': a = QByteArray("anabo-000000000000000003") + QByteArray(2, '\0'); break;
    case 'K': a = QByteArray("KEY123456789") + QByteArray(2, '\0'); break;
    case 'D':
        for (int k = 0; k < 10; ++k)
            a += QByteArray::number(100 * (k + 1) + k, 16).toUpper().rightJustified(3, '0') + (k < 9 ? ";" : "\r\n");
        a = a.leftJustified(41, '\0');
        break;
    default: return -1;
    }
    return 1;
}

class AntwortZuordnung : public BoardTest {
protected:
    // The maker's serial modules come from their own library, not the serial device table.
    static void SetUpTestSuite()
    {
        auto& k = TreiberKlassen();
        k.Register<TQUIRBA_Multi>(QStringLiteral("TQUIRBA_Multi"));
        k.Register<TQUIRBA_Incr>(QStringLiteral("TQUIRBA_Incr"));
        k.Register<TQuirbaFreq>(QStringLiteral("TQuirbaFreq"));
        k.Register<TQUIRBA_Thermik>(QStringLiteral("TQUIRBA_Thermik"));
        k.Register<TQUIRBA_Modrix>(QStringLiteral("TQUIRBA_Modrix"));
        k.Register<TADC_Anabo>(QStringLiteral("TADC_Anabo"));
    }

    bool fragtNach = false; // the driver of the last run asks a question again until answered
    // In the last run, stray bytes behind an answer came within a fifth of the stale time (the
    // longest a line that asks again waits for what trails an answer).
    bool nachzueglerNah = false;

    // Runs the driver for the case's time on its clock with the device behind `s`; the inputs
    // after each step are checked against `eigen` (each input its own value or its start value
    // 0). The healthy run (TZuStoerung::Keine) fills `eigen` and `laengste` (the longest answer).
    void lauf(const TZuGeraet& g, const TZuFall& fall, std::vector<double>& eigen, int& laengste)
    {
        const TZuStoerung s = fall.art;
        dev.reset();
        box.pty(Com).replug();
        dev = std::make_unique<FakeDevice>(box.pty(Com));
        serialkit::SimulatedLines lines;
        Schluss schluss{treiber};
        std::mutex lock;
        struct TZuAnfrage {
            QByteArray frage, antwort;
        };
        std::deque<TZuAnfrage> antworten; // in the order of the requests
        const TZuFrage frage = g.frage;
        const auto sofort = g.sofort;
        dev->onParse([&, frage, sofort](const QByteArray& p, FakeDevice::Reply& r) {
            QByteArray a;
            const int n = frage(p, a);
            r = FakeDevice::Reply::silent(); // the test lets the answer out, when the case says
            if (n > 0 && sofort && sofort(p)) {
                r = FakeDevice::Reply::whole(a);
                return n;
            }
            if (n > 0 && !a.isEmpty()) {
                std::lock_guard<std::mutex> g(lock);
                antworten.push_back({p.left(n), a});
            }
            return n;
        });
        serialkit::LogFang log;
        auto& t = erzeuge<TSerialInterface>(g.klasse);
        if (g.einrichten)
            g.einrichten(t);
        t.OnSleeping = [this] { clock.clock.advanceMs(1); }; // a start pause passes on the test's clock
        const uint32_t frist = t.Antworten.FristMs;
        fragtNach = t.Nachfrage.SpaetMs > 0;
        // A step of the clock: 100 ms, or a twentieth of a long stale time.
        const uint32_t takt = std::max<uint32_t>(100, frist / 20);
        // Stray bytes a tenth of the stale time behind an answer come at the clock's next step
        // after that: for a short stale time, as late as the next answer.
        nachzueglerNah = (frist / 10 + takt - 1) / takt * takt < frist / 5;
        start();
        struct TZuFaellig {
            uint64_t um;
            QByteArray bytes;
            QByteArray frage; // the request it answers
        };
        std::vector<TZuFaellig> plan;
        QByteArray vorige;
        int nummer = 0;
        int reste = 0; // spoiled answers of which some bytes came
        std::mt19937 zufall(142);
        const uint64_t anfang = platform::passTickCount64();
        const int eingaenge = t.InputAnz();
        // The lost answer (EinVerloren): the clock step of its request, and of the first request
        // of another question after it.
        constexpr int verlorenNummer = 40;
        int takte = 0, verlorenBei = -1, wiederBei = -1;
        qsizetype logAb = 0; // the log's lines of the run as it was last started
        QByteArray verlorenFrage;
        // EinStreuner: the answer the stray trails, and when it came (the run goes on from there).
        constexpr int streunerNummer = 150;
        int64_t streunerUm = -1;
        const uint64_t wendeAb = 4 * uint64_t(frist); // StopWende: late from here
        const auto weiter = [&](uint64_t jetzt) {
            if (s == TZuStoerung::EinStreuner)
                return (streunerUm < 0 && takte < 2000) || (streunerUm >= 0 && jetzt - uint64_t(streunerUm) < fall.dauer() * frist);
            return jetzt - anfang < fall.dauer() * frist || (s == TZuStoerung::EinVerloren && wiederBei < 0 && takte < 600);
        };
        for (uint64_t jetzt = anfang; weiter(jetzt); jetzt = platform::passTickCount64(), ++takte) {
            const bool stop = (s == TZuStoerung::StopStart && takte > 0 && takte % int(6 * frist / takt) == 0) ||
                              (s == TZuStoerung::StopWende && jetzt - anfang > wendeAb &&
                               (jetzt - anfang - wendeAb - takt) % (3 * frist) < takt);
            if (stop) {
                t.SimStop(); // an operator's stop and start, the late answers still on their way
                t.SimStart();
                logAb = log.zeilen().size();
            }
            schritte(2);
            ASSERT_TRUE(dev->waitAnswered(int(lines.written())));
            {
                std::lock_guard<std::mutex> gesperrt(lock);
                for (; !antworten.empty(); antworten.pop_front(), ++nummer) {
                    const QByteArray a = antworten.front().antwort;
                    const QByteArray& anfrage = antworten.front().frage;
                    if (verlorenBei >= 0 && wiederBei < 0 && anfrage != verlorenFrage)
                        wiederBei = takte;
                    QByteArray raus = a;
                    uint64_t um = jetzt;
                    const uint64_t zehntel = uint64_t(fall.mass) * frist / 10;
                    switch (s) {
                    case TZuStoerung::Keine: laengste = std::max(laengste, int(a.size())); break;
                    case TZuStoerung::Spaet: um += zehntel; break;
                    case TZuStoerung::Zitternd: um += nummer % 2 ? frist * 13 / 10 : frist * 7 / 10; break;
                    case TZuStoerung::Zufaellig: um += std::uniform_int_distribution<uint64_t>(0, zehntel)(zufall); break;
                    case TZuStoerung::Nachlauf: raus += zuBytes({0xA5, 0x5A}); break;
                    case TZuStoerung::Vorlauf: raus.prepend(zuBytes({0xA5, 0x5A, 0xA5})); break;
                    case TZuStoerung::Verloren: raus.remove(a.endsWith('\r') ? a.size() - 2 : a.size() - 1, 1); break;
                    case TZuStoerung::VerlorenAn:
                        if (a.size() > fall.mass)
                            raus.remove(fall.mass, 1);
                        break;
                    case TZuStoerung::Verklebt: raus += vorige.isEmpty() ? a : vorige; break;
                    case TZuStoerung::Zwilling:
                        // An ask again while the answer to the first still waits is answered at
                        // once; that late answer then comes as the twin.
                        if (std::none_of(plan.begin(), plan.end(), [&](const TZuFaellig& f) { return f.frage == anfrage; }))
                            um += zehntel;
                        break;
                    case TZuStoerung::Falsch:
                        if (nummer % 2)
                            raus = g.falsch(a);
                        break;
                    case TZuStoerung::StopStart: um += zehntel; break;
                    case TZuStoerung::EinVerloren:
                        if (nummer == verlorenNummer) {
                            raus.clear();
                            verlorenBei = takte;
                            verlorenFrage = anfrage;
                        }
                        break;
                    case TZuStoerung::Nachzuegler:
                    case TZuStoerung::Manchmal:
                    case TZuStoerung::EinStreuner:
                    case TZuStoerung::Rauschen: break;
                    case TZuStoerung::Wendend:
                        if ((jetzt - anfang) / (5 * frist) % 2 == 1)
                            um += frist + std::uniform_int_distribution<uint64_t>(0, 9 * frist / 10)(zufall);
                        break;
                    case TZuStoerung::StopWende:
                        if (jetzt - anfang >= wendeAb)
                            um += std::uniform_int_distribution<uint64_t>(15 * frist / 10, 25 * frist / 10)(zufall);
                        break;
                    }
                    if (raus != a && !raus.isEmpty())
                        ++reste;
                    vorige = a;
                    plan.push_back({um, raus, anfrage});
                    // Stray bytes in a write of their own, as an adapter or a device may trail
                    // its answers.
                    if (s == TZuStoerung::Nachzuegler || (s == TZuStoerung::Manchmal && nummer % 3 == 0)) {
                        ++reste;
                        plan.push_back({um + frist / 10, zuBytes({0xA5, 0x5A}).left(s == TZuStoerung::Manchmal ? 2 : fall.mass), {}});
                    }
                    if (s == TZuStoerung::Wendend && fall.mass > 0 && um > jetzt) {
                        ++reste;
                        plan.push_back({um + frist / 10, zuBytes({0x03, 0x5A}).left(fall.mass), {}});
                    }
                    if (s == TZuStoerung::EinStreuner && nummer == streunerNummer) {
                        ++reste;
                        streunerUm = int64_t(um);
                        plan.push_back({um + frist / 10, zuBytes({0x5A}), {}});
                    }
                }
            }
            // Noise at random: a byte now, ahead of what is due or behind it.
            if (s == TZuStoerung::Rauschen && jetzt - anfang >= 6 * uint64_t(frist) && zufall() % 8 == 0) {
                ++reste;
                const TZuFaellig rauschen{jetzt, zuBytes({int(zufall() % 256)}), {}};
                plan.insert(zufall() % 2 ? plan.begin() : plan.end(), rauschen);
            }
            for (auto it = plan.begin(); it != plan.end();) {
                if (it->um > jetzt) {
                    ++it;
                    continue;
                }
                if (!it->bytes.isEmpty()) {
                    dev->send(it->bytes);
                    // Stray bytes come on their own: the driver has them before what follows,
                    // the answer to the question it asks meanwhile.
                    if (it->frage.isEmpty())
                        ASSERT_TRUE(serialkit::waitUntil([&] {
                            treiber->MachEsJetzt();
                            return lines.taken() + std::max(wartend(), 0) >= dev->sent();
                        })) << "the stray never reached the driver's port";
                }
                it = plan.erase(it);
            }
            // The driver takes what was sent before the time moves on (or drops it at its next
            // request); a device's answer still in the pty would otherwise be overtaken. A driver
            // that reads only at its own pace (after a pause, every few hundred ms) finds it
            // waiting at its end.
            QElapsedTimer gewartet;
            gewartet.start();
            ASSERT_TRUE(serialkit::waitUntil([&] {
                treiber->MachEsJetzt();
                return lines.taken() >= dev->sent() ||
                       (gewartet.elapsed() >= 30 && lines.taken() + std::max(wartend(), 0) >= dev->sent());
            })) << "what the device sent never reached the driver's port";
            // A text line that lost a byte, or has a noise byte at its head (a line carries no
            // start of its own), may read as another number of its own channel; it only must not
            // be another channel's value.
            const bool nurFremde = g.lueckeLesbar && (s == TZuStoerung::Verloren || s == TZuStoerung::VerlorenAn ||
                                                      s == TZuStoerung::Rauschen);
            for (int i = 0; i < eingaenge; ++i) {
                if (std::find(g.frei.begin(), g.frei.end(), i) != g.frei.end())
                    continue;
                const double v = eingang(i);
                if (s == TZuStoerung::Keine) {
                    eigen[size_t(i)] = v;
                    continue;
                }
                if (std::fabs(v) < 1e-9 || std::fabs(v - eigen[size_t(i)]) < 1e-6)
                    continue;
                // Whose value it is: a high bit (5 V) names no channel, it came from another byte.
                const bool bit = std::fabs(v - 5.0) < 1e-9;
                int fremd = -1;
                for (int k = 0; k < eingaenge && fremd < 0 && !bit; ++k)
                    if (k != i && std::fabs(v - eigen[size_t(k)]) < 1e-6)
                        fremd = k;
                if (nurFremde && fremd < 0)
                    continue;
                FAIL() << g.klasse << ", " << fall.name() << ": input " << i << " ("
                       << t.InKurzName(i).toStdString() << ") shows " << v << ", its own value is "
                       << eigen[size_t(i)]
                       << (fremd >= 0 ? ", the value of input " + std::to_string(fremd) + " (" +
                                            t.InKurzName(fremd).toStdString() + ")"
                           : bit      ? std::string(", a bit of another byte or answer")
                                      : std::string(", no channel's value"))
                       << " (at " << (jetzt - anfang) << " ms of the run, stale time " << frist << " ms)";
            }
            clock.clock.advanceMs(takt);
        }
        t.getResources();
        const QString zeile = t.Resources.value(0);
        const QString alles = log.zeilen().join('\n');
        if (s == TZuStoerung::Keine) {
            EXPECT_EQ(t.VerworfeneAntworten, 0) << alles.toStdString();
            EXPECT_FALSE(t.KeineAntwort()) << zeile.toStdString();
            return;
        }
        // Bytes that came but answer no request are dropped and counted, not dropped unseen; a
        // lost byte may leave nothing that came (a one-byte answer), or a text line that reads. A
        // driver that asks a question again until answered takes a late answer as its own.
        const bool verloren = s == TZuStoerung::Verloren || s == TZuStoerung::VerlorenAn;
        const bool spaetAngenommen =
            t.Nachfrage.SpaetMs > 0 && (s == TZuStoerung::Spaet || s == TZuStoerung::Zitternd || s == TZuStoerung::Zufaellig ||
                                        s == TZuStoerung::StopStart || s == TZuStoerung::StopWende ||
                                        (s == TZuStoerung::Wendend && fall.mass == 0));
        if (verloren ? reste > 0 && !g.lueckeLesbar
                     : s != TZuStoerung::Zwilling && s != TZuStoerung::EinVerloren && !spaetAngenommen) {
            EXPECT_GT(t.VerworfeneAntworten, 0)
                << g.klasse << ", " << fall.name() << ": nothing of the spoiled answers was counted (" << reste
                << " spoiled)";
        }
        EXPECT_EQ(zeile.contains(QStringLiteral("(keine Antwort)")), t.KeineAntwort()) << zeile.toStdString();
        EXPECT_EQ(zeile.contains(QStringLiteral("(antwortet verspätet)")), t.Antworten.Spaet()) << zeile.toStdString();
        if (t.VerworfeneAntworten > 0)
            EXPECT_TRUE(zeile.contains(QRegularExpression(QStringLiteral("verworfene Antworten: %1\\b").arg(t.VerworfeneAntworten))))
                << zeile.toStdString();
        // One line for each change of the answer state, the last one the state it is in.
        const std::vector<int> folge = log.folge({AntwortLogZeile(t.Name, TAntwortLog::Keine),
                                                  AntwortLogZeile(t.Name, TAntwortLog::Spaet),
                                                  AntwortLogZeile(t.Name, TAntwortLog::Wieder)},
                                                 logAb);
        EXPECT_TRUE(std::adjacent_find(folge.begin(), folge.end()) == folge.end()) << alles.toStdString();
        const int zuletzt = t.KeineAntwort() ? 0 : t.Antworten.Spaet() ? 1 : 2;
        EXPECT_EQ(folge.empty() ? 2 : folge.back(), zuletzt) << alles.toStdString();
        // Stray bytes that trail every third answer in a write of their own: the device answered
        // every question, and a driver that asks again (whose answers carry nothing of their
        // question) never calls it silent or late for them, when they come a little later (later,
        // they are garbage before the next answer). Behind every answer, inside the wait the line
        // learnt, they refuse each answer they trail: then the device may be shown silent.
        if (fragtNach && nachzueglerNah && s == TZuStoerung::Manchmal) {
            EXPECT_TRUE(folge.empty()) << g.klasse << ", " << fall.name() << ":\n" << alles.toStdString();
            EXPECT_FALSE(t.KeineAntwort()) << zeile.toStdString();
        }
        // A driver that asks again names one lost answer as such, once its question is over: the
        // other questions wait until the lost ask's reply can no longer come (its tolerated
        // lateness after the ask again), and no longer.
        if (s == TZuStoerung::EinVerloren && t.Nachfrage.SpaetMs > 0) {
            EXPECT_GE(verlorenBei, 0) << "the lost answer's request";
            EXPECT_GE(wiederBei, 0) << "no other question after the lost answer";
            if (verlorenBei >= 0 && wiederBei >= 0) {
                EXPECT_GE(int64_t(wiederBei - verlorenBei) * takt, int64_t(t.Nachfrage.SpaetMs))
                    << "another question while the lost ask's reply could still come";
                EXPECT_LE(int64_t(wiederBei - verlorenBei) * takt, int64_t(frist + t.Nachfrage.SpaetMs + 3 * takt))
                    << "clock steps of " << takt << " ms from the lost answer to the next question";
            }
            EXPECT_EQ(t.VerloreneAntworten, 1) << alles.toStdString();
            EXPECT_TRUE(folge.empty()) << "a lost answer is no outage nor lateness:\n" << alles.toStdString();
        }
        // A device that answers every question is never called silent: not while its lateness
        // turns, not for a stray byte behind an answer, not for noise on the line (where the
        // clock's step resolves a lateness of 1-1.9 stale times).
        if (fragtNach && frist >= 5 * takt &&
            (s == TZuStoerung::Wendend || s == TZuStoerung::EinStreuner || s == TZuStoerung::Rauschen)) {
            EXPECT_EQ(log.anzahl(AntwortLogZeile(t.Name, TAntwortLog::Keine)), 0) << alles.toStdString();
            EXPECT_EQ(t.VerloreneAntworten, 0) << "nothing was lost:\n" << alles.toStdString();
        }
        if (s == TZuStoerung::EinStreuner)
            EXPECT_GE(streunerUm, 0) << "the run reached the stray";
        // Unplugged, the port is not open: what was refused stays on the line.
        const int32_t verworfen = t.VerworfeneAntworten;
        dev.reset();
        box.pty(Com).unplug();
        QString zu;
        EXPECT_TRUE(serialkit::waitUntil(
            [&] {
                schritte(1);
                clock.clock.advanceMs(500);
                t.getResources();
                zu = t.Resources.value(0);
                return zu.contains(QStringLiteral("nicht geöffnet"));
            }))
            << zu.toStdString();
        if (verworfen > 0)
            EXPECT_TRUE(zu.contains(QStringLiteral("verworfene Antworten: %1").arg(t.VerworfeneAntworten)))
                << zu.toStdString();
    }
};

const TZuGeraet zuGeraete[] = {
    {"TCompuLab", zuCompulab},
    {"TDLP_IO8",
     [](const QByteArray& p, QByteArray& a) {
         int kanal = -1;
         const int n = zuDlpio8(p, a, kanal);
         if (kanal >= 0)
             a = zuBytes({(100 * (kanal + 1) + kanal) >> 8, (100 * (kanal + 1) + kanal) & 0xFF});
         return n;
     }},
    {"TAD210", zuAd210},
    {"TRavar_USB_IO24", zuElexol},
    {"TPSVC", zuPsp, {4}, {}, {}, zuPspFalsch}, // ERROR
    {"TBK1856D", zuBk1856d, {}, {}, {}, {}, true},
    {"TM232", zuM232},
    {"TIO88", zuIO88, {}, {}, {}, zuIO88Falsch},
    // Instruments.
    {"TMotech_LPS305", zuMotech, {}, {}, {}, {}, true},
    {"TVoltcraft_MXG9810A", zuMxg},
    {"THTronic_USB_Modul", zuHtronicUsb},
    {"THTronic_HB628", zuHtronicBt},
    {"TFT_Intelligent", zuFtIntelligent},
    {"TLCR4080", zuLcr4080},
    // End of the instruments.
    // Serial boards and modules.
    {"TSios", zuSios},
    {"TELVInterface", [](const QByteArray& p, QByteArray& a) { return zuElv(*ELVArt("TELVInterface"), p, a); }, {}, {},
     {}, [](const QByteArray& a) { return zuElvFalsch(*ELVArt("TELVInterface"), a); }},
    {"TCSI7002", [](const QByteArray& p, QByteArray& a) { return zuElv(*ELVArt("TCSI7002"), p, a); }, {}, {}, {},
     [](const QByteArray& a) { return zuElvFalsch(*ELVArt("TCSI7002"), a); }},
    {"TP500", zuP500, {}, {}, {}, {}, true},
    {"TIBP", zuIbp, {}, {}, {}, {}, true},
    {"TQUIRBA_Multi", zuPinnix},
    {"TQUIRBA_Incr", zuRotix3},
    {"TQuirbaFreq", zuFreq},
    {"TQUIRBA_Thermik", zuThermik, {},
     [](TSerialInterface& t) { static_cast<TQUIRBA_Thermik&>(t).AutoUpload = false; }},
    {"TQUIRBA_Modrix", zuModrix, {},
     [](TSerialInterface& t) {
         auto& m = static_cast<TQUIRBA_Modrix&>(t);
         m.DeviceIsUSB = true;
         m.DeviceCOM = m.ComIndex(); // the virtual COM port of the table
     },
     {}, zuModrixFalsch},
    {"TADC_Anabo", zuAnabo, {10}, {}, [](const QByteArray& p) { return p[0] != 'D'; }}, // SYNC
};

// One driver of the table per case, so that they run side by side.
class AntwortZuordnungJe : public AntwortZuordnung, public ::testing::WithParamInterface<int> {};

TEST_P(AntwortZuordnungJe, NoInputEverShowsAnotherRequestsValue)
{
    const TZuGeraet& g = zuGeraete[GetParam()];
    SCOPED_TRACE(g.klasse);
    std::vector<double> eigen(64, 0.0);
    int laengste = 0;
    lauf(g, {TZuStoerung::Keine}, eigen, laengste);
    ASSERT_TRUE(std::any_of(eigen.begin(), eigen.end(), [](double v) { return v != 0; }))
        << "the healthy device's values reached the inputs";
    std::vector<TZuFall> faelle = {
        {TZuStoerung::Spaet, 15},     {TZuStoerung::Spaet, 20},     {TZuStoerung::Spaet, 30},
        {TZuStoerung::Spaet, 50},     {TZuStoerung::Zitternd},      {TZuStoerung::Zufaellig, 50},
        {TZuStoerung::Nachlauf},      {TZuStoerung::Vorlauf},       {TZuStoerung::Verloren},
        {TZuStoerung::Verklebt},      {TZuStoerung::Zwilling, 25},  {TZuStoerung::Nachzuegler, 2},
        {TZuStoerung::Manchmal},      {TZuStoerung::EinVerloren},
    };
    // One stray byte alone cannot be told from a one-byte answer that carries no check, unless it
    // comes while the line waits for what trails an answer (a driver that asks again).
    if (laengste > 1 || (fragtNach && nachzueglerNah))
        faelle.push_back({TZuStoerung::Nachzuegler, 1});
    // Only a driver that asks again keeps its questions over a stop while answers are late.
    if (fragtNach)
        faelle.push_back({TZuStoerung::StopStart, 25});
    // What a driver that asks again meets on a line where answers carry nothing of their
    // question: lateness that turns (also with strays behind the late answers), a stray after
    // many clean answers, noise beginning mid-run, a stop right after the device turned late.
    if (fragtNach)
        for (const TZuFall f : {TZuFall{TZuStoerung::Wendend}, TZuFall{TZuStoerung::Wendend, 2},
                                TZuFall{TZuStoerung::EinStreuner}, TZuFall{TZuStoerung::Rauschen},
                                TZuFall{TZuStoerung::StopWende}})
            faelle.push_back(f);
    // A byte lost at each position of the answer; of an answer longer than 8 bytes its first and
    // last three and those at its quarters.
    std::vector<int> stellen;
    for (int k = 0; k < laengste; ++k)
        if (laengste <= 8 || k < 3 || k >= laengste - 3 || k % (laengste / 4) == 0)
            stellen.push_back(k);
    for (int k : stellen)
        faelle.push_back({TZuStoerung::VerlorenAn, k});
    if (g.falsch)
        faelle.push_back({TZuStoerung::Falsch});
    for (const TZuFall& f : faelle) {
        SCOPED_TRACE(f.name());
        lauf(g, f, eigen, laengste);
    }
}

INSTANTIATE_TEST_SUITE_P(Treiber, AntwortZuordnungJe, ::testing::Range(0, int(std::size(zuGeraete))),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(zuGeraete[i.param].klasse + 1); });

} // namespace
