#pragma once
// Answers in order, over every driver that asks a question whose answer carries nothing of it.
// A device fake gives each answer its channel and its generation (how often that channel has been
// asked), both readable from the value the input shows: an input may show only its own channel's
// values, and never an older generation after a newer one. The line spoils the answers in one way
// per case, as real lines do (late, jittered, lateness that turns, lost answers, stray bytes and
// noise behind answers, junk and echoes before them, split and doubled replies, stalls of the
// program, stops while answers are late or were just refused), and turns healthy afterwards:
// every channel is then read again. A device that answers every question within its tolerated
// lateness is never shown silent, and a loss is logged only where an answer was lost.
//
// Time is the test's clock, moved a tick (a tenth of the stale time, at most 100 ms) at a time.
// Within a tick the drivers step, the device sees their questions, and what is due goes out and
// reaches the port before the drivers step again: first the bytes that answer nothing (the drivers
// step once they arrived, as when they come a moment before an answer), then the answers. A write
// of its own is one due at another tick. Nothing here depends on how fast the machine is.
//
// The rows live in antwortgeraete_testhelper.h, the cases in antwortfolge_test.cpp (time: late,
// lost, stopped, stalled, unplugged) and antwortstreu_test.cpp (bytes: stray, noise, junk, echoes,
// split and doubled replies).

#include "drivers/serial/serialinterface.h"
#include "drivers/usb/elvusb.h"
#include "drivers/usb/ftdi.h"
#include "drivers/usb/ftdimodule.h"
#include "platform/clock.h"
#include "platform/vendorlib.h"

#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/drivers/usb/ftdistandin_testhelper.h"
#include "tests/support/logfang.h"
#include "tests/support/standin.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <deque>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace antwortfolge {

using serialkit::FakeDevice;

inline QByteArray fgBytes(std::initializer_list<int> bytes)
{
    QByteArray a;
    for (int x : bytes)
        a.append(char(uint8_t(x)));
    return a;
}

// The device's code of an answer: its generation above its channel (numbered from 1, so that a
// code is never 0, the value of an input not yet read).
inline int fgCode(int kanal, int gen, int schieben) { return (gen << schieben) | (kanal + 1); }

// Generations run from 1 to the highest the answer can carry and start again: `a` is older than
// `b` when it lies less than half the round behind it (0: nothing read yet, older than all).
inline bool fgAelter(int a, int b, int runde)
{
    if (b == 0)
        return false;
    const int d = ((b - a) % runde + runde) % runde;
    return d > 0 && d < runde / 2;
}

// The eight inputs from `erster` on as the byte of their bits.
inline int fgByte(TIOInterface& t, int erster)
{
    int b = 0;
    for (int i = 0; i < 8; ++i)
        if (t.getInput(erster + i) > 2.5L)
            b |= 1 << i;
    return b;
}

// An input's value back as the converter word (`stufen` steps over `voll`).
inline int fgWort(TIOInterface& t, int eingang, double voll, double stufen)
{
    return int(std::lround(double(t.getInput(eingang)) * stufen / voll));
}

// CRC-16 of a Modbus RTU frame: start 0xFFFF, each byte's bits from bit 0 on against 0xA001.
inline QByteArray fgMitCrc(QByteArray f)
{
    uint16_t crc = 0xFFFF;
    for (char c : f) {
        uint8_t b = uint8_t(c);
        for (int i = 0; i < 8; ++i) {
            crc = ((b ^ crc) & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
            b >>= 1;
        }
    }
    return f.append(char(crc & 0xFF)).append(char(crc >> 8));
}

// Bytes behind an answer that answer nothing. As one-byte answers they name no channel (their
// low bits are 0), so a driver that takes one shows "no channel's value".
inline QByteArray fgStreu(int n) { return fgBytes({0xA0, 0x50}).left(n); }

// What a driver shows of its device's answers, whichever frame it sits on.
inline TFtdiWache* fgWache(TIOInterface* d)
{
    if (auto* e = dynamic_cast<TElvUsbModul*>(d))
        return &e->Wache;
    if (auto* m = dynamic_cast<TFtdiModul*>(d))
        return &m->Wache;
    return nullptr;
}
inline int32_t fgVerworfen(TIOInterface* d)
{
    if (auto* s = dynamic_cast<TSerialInterface*>(d))
        return s->VerworfeneAntworten;
    const TFtdiWache* w = fgWache(d);
    return w ? w->VerworfenImLauf : 0;
}

// The name a driver's log lines carry: drivers of one function on one line may tell theirs apart
// by more than the driver's name.
template <class S = TSerialInterface>
QString fgLogName(TIOInterface* d)
{
    if constexpr (requires(S& s) { s.LogName(); }) {
        if (auto* s = dynamic_cast<S*>(d))
            return s->LogName();
    }
    return d->Name;
}
// Whether a log line is the driver's: it begins with its name, or with its name and what it asks.
inline bool fgLogVon(const QString& zeile, TIOInterface* d)
{
    const QString name = fgLogName(d);
    const QString kopf = zeile.left(zeile.indexOf(QStringLiteral(": ")));
    return kopf == name || kopf.startsWith(name + u' ');
}
// The driver's state lines of these kinds in the order logged, each as its index in `arten`
// (a line may go on, as with a count of refused answers).
inline std::vector<int> fgZustaende(const QStringList& zeilen, TIOInterface* d, std::initializer_list<TAntwortLog> arten)
{
    std::vector<int> f;
    for (const QString& z : zeilen) {
        if (!fgLogVon(z, d))
            continue;
        const QString text = z.mid(z.indexOf(QStringLiteral(": ")) + 2);
        int i = 0;
        for (TAntwortLog art : arten) {
            // The kind's text as a line of any driver logs it.
            const QString muster = AntwortLogZeile(QStringLiteral("x"), art).mid(3);
            if (text.startsWith(muster)) {
                f.push_back(i);
                break;
            }
            ++i;
        }
    }
    return f;
}
inline int fgZustandAnzahl(const QStringList& zeilen, TIOInterface* d, TAntwortLog art)
{
    return int(fgZustaende(zeilen, d, {art}).size());
}

class AntwortFolge;
using TFgTreiber = std::vector<TIOInterface*>;

enum class TFgLeitungsArt { Pty, Ftdi };

// A device of the table: its channels, its requests and answers, and how the drivers show them.
struct TFgGeraet {
    const char* name;
    std::vector<const char*> kanaele; // the channels' inputs, for messages
    int schieben;                     // code = generation << schieben | channel + 1
    int genMax;                       // the highest generation the answer can carry (then 1 again)
    // How many bytes make the next request (0: not all there, -1: the first byte starts none);
    // `kanal`: the channel it asks, -1 a request the device does not answer, -2 one it answers
    // with `fest` at once, whatever the case (an acknowledgement).
    std::function<int(const QByteArray& p, int& kanal)> frage;
    // The answer to an ask of `kanal` in generation `gen`.
    std::function<QByteArray(int kanal, int gen)> antwort;
    // Every channel's code as the drivers' inputs show it (0: not read yet; -1: no channel's).
    std::function<std::vector<int>(TFgTreiber&)> codes;
    // Makes the drivers of the case (on the fixture's COM port, or on the module behind the
    // D2XX stand-in).
    std::function<void(AntwortFolge&)> bauen;
    // Before each step of the drivers (the clock edge of a triggered driver), with its number.
    std::function<void(TFgTreiber&, int)> vorSchritt = {};
    QByteArray fest = {};
    std::vector<int> feste = {}; // channels whose value never changes (not counted as reading)
    int breite = 1;              // channels one answer carries, from the channel asked on
    std::vector<int> geglaettet = {}; // channels that show the median of their last answers
    std::vector<int> ausgaenge = {};  // channels that are outputs: never asked, never shown
    // Another request of the device, as an echo before the reply to `kanal`'s.
    std::function<QByteArray(int kanal)> echo = {};
    TFgLeitungsArt leitung = TFgLeitungsArt::Pty;
    const char* ftdiGeraete = "";  // the D2XX stand-in's devices and serial numbers
    const char* ftdiSerien = "";
    uint32_t fristMs = 0;          // the stale time of a driver off the COM frame
    int spaet = 6;                 // the tolerated lateness, in stale times
    bool nurBeimStart = false;     // asks only after its port opened (a state, then reports)
    uint32_t stummAbstandMs = 0;   // a channel shown silent is asked again only after this
    // Its reply names its one question: an answer ends the question at once, and a lost reply
    // costs one stale time and goes untold (no later reply is awaited that would tell it).
    bool benannt = false;
};

enum class TFgArt {
    Puenktlich,    // every answer at once
    Nachlauf,      // `streu` stray bytes `verzug` ms (-1: a tenth of the stale time; 0: in the same
                   // write) behind every `jede`-th answer, from the `ab`-th answer on
    Stau,          // at once; now and then the clock jumps three stale times while an answer waits
    Zwilling,      // a first ask `zehntel` tenths late, an ask again while it waits at once
    Neustart,      // 2 to 3 stale times late, stopped and started three times
    EinVerlust,    // at once; one answer lost; later every answer 2 stale times late
    Spaet,         // every answer `zehntel` tenths late
    Zitter,        // every answer late by a draw from `zehntel` to `bis` tenths
    Verluste,      // every `jede`-th answer lost
    ErsteVerloren, // the first answer of the run lost, the others at once
    Wechsel,       // 5 stale times at once, 5 stale times 1 to 2 late (jittered), and again; `streu`
                   // stray bytes in a write of their own behind every late answer
    WechselVerlust, // the same, the first answer after each turn to late lost
    EinStreu,      // one stray byte 40 ms behind the `ab`-th answer, all answers at once
    Rauschen,      // from the `ab`-th answer on, 1 to 3 bytes of noise 1 to 3 ticks behind each
    StopNachWende, // at once; the device turns 1 to 2 stale times late and the operator stops and
                   // starts right after its first late question was given up (`jede` 0) or its
                   // first late reply, a stray byte glued to it, was refused (1); twice
    Davor,         // `streu` bytes of junk just before every `jede`-th reply
    Echo,          // another request of the device echoed just before every `jede`-th reply
    Geteilt,       // every reply late, in two pieces (within the stale time)
    Doppelt,       // every `jede`-th reply twice in one write
    Umstecken,     // 1 to 2 stale times late; the adapter unplugged and plugged in again while
                   // answers are on their way (those still due come on the new line)
};

struct TFgFall {
    TFgArt art;
    int streu = 0;
    int jede = 1;
    int zehntel = 0;
    int bis = 0;
    int verzug = -1;
    int ab = 0;
    // Replies come later than the tolerated lateness: past it another question may go, so a reply
    // is judged only once the last of them came and the tolerated lateness passed again.
    bool jenseits = false;
    // The faulty part lasts at least this long (ms).
    uint32_t mindestensMs = 0;
    std::string name() const
    {
        const auto st = [](int z) {
            return std::to_string(z / 10) + (z % 10 ? "." + std::to_string(z % 10) : "");
        };
        const std::string jeder = jede == 1 ? std::string("every answer") : "every " + std::to_string(jede) + "th answer";
        const std::string nach = verzug == 0 ? " in the same write" : verzug < 0 ? " a tenth of the stale time later"
                                                                               : " " + std::to_string(verzug) + " ms later";
        switch (art) {
        case TFgArt::Puenktlich: return "answers at once";
        case TFgArt::Nachlauf:
            return std::to_string(streu) + " stray byte(s)" + nach + " behind " + jeder +
                   (ab ? " from answer " + std::to_string(ab) + " on" : "");
        case TFgArt::Stau: return "stall of three stale times with the answer waiting";
        case TFgArt::Zwilling: return "twin: first ask " + st(zehntel) + " stale times late, the ask again at once";
        case TFgArt::Neustart: return "stop and start while answers are 2-3 stale times late";
        case TFgArt::EinVerlust: return "one answer lost, then answers 2 stale times late";
        case TFgArt::Spaet:
            return "answers " + st(zehntel) + " stale times late" + (streu ? ", " + std::to_string(streu) + " stray byte(s)" + nach + " behind each" : "");
        case TFgArt::Zitter:
            return "answers " + st(zehntel) + "-" + st(bis) + " stale times late, jittered" +
                   (streu ? ", " + std::to_string(streu) + " stray byte(s)" + nach + " behind each" : "");
        case TFgArt::Verluste: return "every " + std::to_string(jede) + "th answer lost";
        case TFgArt::ErsteVerloren: return "the first answer of the run lost";
        case TFgArt::Wechsel:
            return "lateness that turns (at once, then 1-2 stale times late)" +
                   (streu ? ", " + std::to_string(streu) + " stray byte(s) behind each late answer" : std::string());
        case TFgArt::WechselVerlust: return "lateness that turns, the answer after each turn lost";
        case TFgArt::EinStreu: return "one stray byte 40 ms behind answer " + std::to_string(ab) + " of clean ones";
        case TFgArt::Rauschen: return "noise behind every answer from answer " + std::to_string(ab) + " on";
        case TFgArt::StopNachWende:
            return jede ? "stop and start right after the first late reply was refused"
                        : "stop and start right after the device turned late";
        case TFgArt::Davor: return std::to_string(streu) + " bytes of junk before " + jeder;
        case TFgArt::Echo: return "an echo of another request before " + jeder;
        case TFgArt::Geteilt: return "every reply late in two pieces";
        case TFgArt::Doppelt: return "every " + std::to_string(jede) + "th reply doubled";
        case TFgArt::Umstecken: return "unplugged and plugged in again while late answers are on their way";
        }
        return {};
    }
    // The faulty part of the run, in stale times (from the `ab`-th answer on).
    int dauer() const
    {
        switch (art) {
        case TFgArt::Puenktlich: return 8;
        case TFgArt::Zwilling: return 6 + (zehntel + 9) / 10;
        case TFgArt::Neustart: return 10;
        case TFgArt::Wechsel:
        case TFgArt::WechselVerlust: return 30;
        case TFgArt::EinStreu:
        case TFgArt::ErsteVerloren: return 4;
        case TFgArt::Zitter: return 14;
        case TFgArt::Rauschen: return 12;
        case TFgArt::StopNachWende: return 1000; // the cycles end it
        case TFgArt::EinVerlust:                 // the loss ends it
        case TFgArt::Verluste: return 1000;      // two losses end it
        default: return 9;
        }
    }
    // The device answers every question within its tolerated lateness and is asked often
    // enough, and not every answer is trailed by bytes (which refuse it): it is never shown
    // silent.
    bool nieStumm() const
    {
        switch (art) {
        case TFgArt::Puenktlich:
        case TFgArt::Stau:
        case TFgArt::EinStreu:
        case TFgArt::Geteilt:
        case TFgArt::Davor:
        case TFgArt::Echo:
        case TFgArt::Doppelt:
        case TFgArt::Verluste: return true;
        case TFgArt::Nachlauf: return verzug != 0 && jede > 1;
        case TFgArt::Wechsel: return streu == 0;
        case TFgArt::Spaet: return zehntel < 10 && streu == 0;
        default: return false;
        }
    }
    // The case spoils questions asked during the run, not only those after the port opened.
    bool laufendeFragen() const
    {
        switch (art) {
        case TFgArt::Spaet:
        case TFgArt::Zitter: return streu > 0;
        case TFgArt::Puenktlich:
        case TFgArt::Zwilling:
        case TFgArt::Neustart:
        case TFgArt::StopNachWende:
        case TFgArt::ErsteVerloren:
        case TFgArt::Geteilt: return false;
        default: return true;
        }
    }
    // Every ask is answered: no answer is lost.
    bool nichtsVerloren() const
    {
        switch (art) {
        case TFgArt::Puenktlich:
        case TFgArt::Stau:
        case TFgArt::Zwilling:
        case TFgArt::Geteilt: return true;
        case TFgArt::Spaet:
        case TFgArt::Wechsel: return streu == 0;
        case TFgArt::Zitter: return !jenseits && streu == 0;
        default: return false;
        }
    }
};

// What a run measured.
struct TFgErgebnis {
    int64_t wiederLesenMs = -1; // EinVerlust: from the lost ask to another channel's new value
    int64_t eigenMs = -1;       // EinVerlust: from the lost ask to the asked channel's new value
    uint32_t frist = 0, takt = 0;
    int spaet = 0;
    int fehlerBis = std::numeric_limits<int>::max(); // the tick the fault ends at, once known
    QStringList verlustLog; // EinVerlust: the drivers' log lines from the lost ask until the answers turn late
};

// The device's end of the line: what the drivers asked, and the bytes the device sends back.
class TFgLeitung {
public:
    virtual ~TFgLeitung() = default;
    virtual void senden(const QByteArray& bytes) = 0;
    // The device has seen every byte the drivers wrote.
    virtual bool gelesen() = 0;
    // Every byte sent is within the drivers' reach.
    virtual bool angekommen() = 0;
    // The drivers took every byte sent.
    virtual bool genommen() = 0;
    // The adapter goes (what it holds is lost) and comes back.
    virtual void trennen() = 0;
    virtual void verbinden() = 0;
    // The drivers' end is open: what the device sends reaches them.
    virtual bool offen() = 0;
    // The line's counts, for a message.
    virtual std::string zustand() { return {}; }
    // Every byte the device received so far.
    virtual QByteArray empfangen() = 0;
};

// A COM port: the device fake on the pty behind it.
class TFgPty : public TFgLeitung {
public:
    // How long a loaded machine may take to move bytes between the device and the port.
    static constexpr int FristEchtMs = 30000;
    TFgPty(FakeDevice& d, serialkit::PtyDevice& p, serialkit::SimulatedLines& l, std::function<TCate*()> cate)
        : fDev(d), fPty(p), fLines(l), fCate(std::move(cate))
    {
    }
    void senden(const QByteArray& bytes) override
    {
        if (!fSendet && fCate() && fCate()->isOpen())
            fAnkuenfte = fCate()->Ankuenfte();
        fSendet = true;
        fDev.send(bytes);
    }
    bool gelesen() override
    {
        // What the drivers write to the line before they opened it again is lost.
        if (fOeffnungen >= 0 && fLines.opened() <= fOeffnungen) {
            fGeschriebenVerloren = fLines.written() - fDev.received().size();
            return true;
        }
        return fDev.waitAnswered(int(fLines.written() - fGeschriebenVerloren), FristEchtMs);
    }
    // In the port's queue, and its event thread saw it come (a driver looks at its queue when it did).
    bool angekommen() override
    {
        const bool gesendet = std::exchange(fSendet, false);
        return serialkit::waitUntil(
            [&] {
                TCate* c = fCate();
                return fLines.taken() + std::max(wartend(), 0) >= fDev.sent() - fVerloren &&
                       (!gesendet || !c || !c->isOpen() || c->Ankuenfte() != fAnkuenfte);
            },
            FristEchtMs);
    }
    bool genommen() override { return fLines.taken() >= fDev.sent() - fVerloren; }
    void trennen() override
    {
        // What the drivers wrote has reached the device; what waits for them goes with the adapter.
        fDev.waitAnswered(int(fLines.written()), FristEchtMs);
        fVerloren = fDev.sent() - fLines.taken();
        fOeffnungen = fLines.opened();
        fPty.unplug();
        // The port sees the hang-up on its own thread.
        serialkit::waitUntil([&] { return !fCate() || !fCate()->isOpen(); }, FristEchtMs);
    }
    void verbinden() override { fPty.plug(); }
    QByteArray empfangen() override { return fDev.received(); }
    // Once the drivers opened the new line.
    bool offen() override { return fPty.plugged() && fLines.opened() > fOeffnungen && fCate() && fCate()->isOpen(); }
    std::string zustand() override
    {
        return "written " + std::to_string(fLines.written()) + ", received " + std::to_string(fDev.received().size()) +
               ", sent " + std::to_string(fDev.sent()) + ", taken " + std::to_string(fLines.taken()) + ", waiting " +
               std::to_string(wartend());
    }

private:
    int32_t wartend() { return fCate() ? fCate()->InQueLen() : -1; }
    FakeDevice& fDev;
    serialkit::PtyDevice& fPty;
    serialkit::SimulatedLines& fLines;
    std::function<TCate*()> fCate;
    int64_t fVerloren = 0; // sent, lost with an adapter unplugged
    int fOeffnungen = -1;  // the opens of the line before it was unplugged
    int64_t fGeschriebenVerloren = 0; // written by the drivers, lost with the adapter
    bool fSendet = false;             // sent since the last look whether it came
    uint32_t fAnkuenfte = 0;          // the port's count of arrivals before
};

// A module behind the D2XX stand-in (the first device, handle 1000): what the drivers write
// reaches the parser, what the module sends waits in the handle's receive queue.
class TFgFtdi : public TFgLeitung {
public:
    TFgFtdi(const TFgGeraet& g, std::function<void(const QByteArray&)> geschrieben, std::function<bool()> gefunden)
        : fGefunden(std::move(gefunden))
    {
        usbtest::ftdiAufStandin();
        standin::hub().setData(QStringLiteral("devices"), g.ftdiGeraete);
        standin::hub().setData(QStringLiteral("serials"), g.ftdiSerien);
        standin::hub().setResponder([this, geschrieben = std::move(geschrieben)](const QString& call) {
            if (!call.startsWith(QLatin1String("FT_Write(1000,")) || call.endsWith(QLatin1String("=fail")))
                return;
            const QByteArray b = QByteArray::fromHex(call.section(QLatin1Char(','), 2).chopped(1).toLatin1());
            fEmpfangen += b;
            geschrieben(b);
        });
    }
    ~TFgFtdi() override
    {
        standin::hub().setResponder({});
        usbtest::ftdiLoesen();
    }
    void senden(const QByteArray& bytes) override { standin::hub().push(QStringLiteral("rx.1000"), bytes); }
    bool gelesen() override { return true; }
    bool angekommen() override { return true; }
    bool genommen() override { return standin::hub().data("rx.1000").isEmpty(); }
    void trennen() override
    {
        standin::hub().setResult(QStringLiteral("unplugged"), 1);
        standin::hub().take("rx.1000", size_t(1) << 20);
        fGetrennt = true;
    }
    void verbinden() override
    {
        standin::hub().setResult(QStringLiteral("unplugged"), 0);
        fGetrennt = false;
    }
    bool offen() override { return !fGetrennt && fGefunden(); }
    QByteArray empfangen() override { return fEmpfangen; }

private:
    std::function<bool()> fGefunden;
    QByteArray fEmpfangen;
    bool fGetrennt = false;
};

class AntwortFolge : public BoardTest {
public:
    std::vector<std::unique_ptr<TIOInterface>> weitere; // more drivers on the same line

    TSerialInterface& neuerTreiber(const char* klasse) { return erzeuge<TSerialInterface>(klasse); }
    std::unique_ptr<TSerialInterface>& ersterPlatz() { return treiber; }

    TFgTreiber alle()
    {
        TFgTreiber v;
        if (treiber)
            v.push_back(treiber.get());
        for (auto& d : weitere)
            v.push_back(d.get());
        return v;
    }

    // Runs the drivers of `g` for the case with the device behind the line; `jeTakt` (when given)
    // runs at the end of each tick and ends the run by returning false.
    void lauf(const TFgGeraet& g, const TFgFall& fall, TFgErgebnis& erg,
              const std::function<bool(int)>& jeTakt = {});
    // The line of the run going on (in `jeTakt`).
    TFgLeitung* leitung = nullptr;

protected:
    void TearDown() override
    {
        for (auto& d : weitere)
            d->SimStop();
        weitere.clear();
        BoardTest::TearDown();
    }
    void alleSchritte(const TFgGeraet& g, TFgTreiber& ds, int n)
    {
        for (int i = 0; i < n; ++i) {
            if (g.vorSchritt)
                g.vorSchritt(ds, schrittNr);
            ++schrittNr;
            for (auto* d : ds)
                d->MachEsJetzt();
        }
    }
    int schrittNr = 0;
};

inline void AntwortFolge::lauf(const TFgGeraet& g, const TFgFall& fall, TFgErgebnis& erg, const std::function<bool(int)>& jeTakt)
{
    const bool pty = g.leitung == TFgLeitungsArt::Pty;
    dev.reset();
    if (pty) {
        box.pty(Com).replug();
        // A line of its own: what the last case's line showed (the wait behind its answers, kept
        // over stops) says nothing of this device.
        CateTabelle.Nachlauf(Com).Neustart();
    }
    serialkit::SimulatedLines lines;
    std::mutex lock;
    struct TFgAnfrage {
        int kanal, gen;
    };
    std::deque<TFgAnfrage> neu;
    const int kanaele = int(g.kanaele.size());
    std::vector<int> zaehler(size_t(kanaele), 0);
    // The device takes a request: an answer it will give is counted as the channel's next
    // generation (an acknowledgement as none); the test lets it out when the case says.
    const auto nimm = [&](const QByteArray& p) {
        int kanal = -1;
        const int n = g.frage(p, kanal);
        if (n <= 0 || kanal == -1)
            return n;
        std::lock_guard<std::mutex> gs(lock);
        if (kanal == -2) {
            neu.push_back({-2, 0});
            return n;
        }
        int& z = zaehler[size_t(kanal)];
        z = z % g.genMax + 1;
        neu.push_back({kanal, z});
        return n;
    };
    std::unique_ptr<TFgLeitung> eigeneLeitung;
    struct GeraetAus { // the device goes before what its thread uses
        std::unique_ptr<FakeDevice>& d;
        std::unique_ptr<TFgLeitung>& l;
        TFgLeitung*& sichtbar;
        ~GeraetAus()
        {
            sichtbar = nullptr;
            l.reset();
            d.reset();
        }
    } geraetAus{dev, eigeneLeitung, leitung};
    // The drivers stop before their line goes.
    struct SchlussAlle {
        AntwortFolge& f;
        ~SchlussAlle()
        {
            for (auto& d : f.weitere)
                d->SimStop();
            f.weitere.clear();
            if (f.treiber)
                f.treiber->SimStop();
            f.treiber.reset();
        }
    } schluss{*this};
    QByteArray ftdiOffen; // bytes written to the module not yet a whole request
    if (pty) {
        dev = std::make_unique<FakeDevice>(box.pty(Com));
        dev->onParse([&](const QByteArray& p, FakeDevice::Reply& r) {
            r = FakeDevice::Reply::silent();
            return nimm(p);
        });
        eigeneLeitung = std::make_unique<TFgPty>(*dev, box.pty(Com), lines, [this]() -> TCate* {
            return treiber ? treiber->getCate() : nullptr;
        });
    } else {
        eigeneLeitung = std::make_unique<TFgFtdi>(g, [&](const QByteArray& b) {
            ftdiOffen += b;
            for (;;) {
                if (ftdiOffen.isEmpty())
                    return;
                const int n = nimm(ftdiOffen);
                if (n == 0)
                    return;
                ftdiOffen.remove(0, n < 0 ? 1 : n);
            }
        }, [this] {
            for (auto& d : weitere)
                if (const TFtdiWache* w = fgWache(d.get()); w && w->verloren())
                    return false;
            return true;
        });
    }

    leitung = eigeneLeitung.get();
    g.bauen(*this);
    TFgTreiber ds = alle();
    // A pause passes on the test's clock, a millisecond a look, during the run a twentieth of a tick.
    uint32_t schlafMs = 1;
    for (auto* d : ds)
        d->OnSleeping = [this, &schlafMs] { clock.clock.advanceMs(schlafMs); };
    serialkit::LogFang log;
    for (auto* d : ds)
        d->SimStart();
    const uint32_t frist = g.fristMs ? g.fristMs : treiber->Antworten.FristMs;
    ASSERT_GT(frist, 0u) << g.name;
    // A tick of the clock: a tenth of the stale time, at most 100 ms.
    const uint32_t takt = std::clamp<uint32_t>(frist / 10, 5, 100);
    erg.frist = frist;
    erg.takt = takt;
    erg.spaet = g.spaet;
    const int jeFrist = int(frist / takt); // ticks per stale time
    schlafMs = std::max<uint32_t>(1, takt / 20);

    struct TFgPost {
        uint64_t um;
        QByteArray bytes;
        int kanal; // -1: bytes that answer nothing; -2: a piece of an answer, an acknowledgement
        int gen;
    };
    std::vector<TFgPost> plan;
    // The device answers in order: whatever it sends in reply (an answer, a piece of one, an
    // acknowledgement) goes no earlier than what it sent in reply before.
    uint64_t geraetZuletzt = 0;
    const auto inOrdnung = [&](uint64_t um) {
        geraetZuletzt = std::max(geraetZuletzt, um);
        return geraetZuletzt;
    };
    std::vector<int> letzte(size_t(kanaele), 0); // the generation each channel showed last
    std::mt19937 zufall(149);
    const auto ziehen = [&](uint64_t von, uint64_t bis) { return std::uniform_int_distribution<uint64_t>(von, bis)(zufall); };
    const int maske = (1 << g.schieben) - 1;
    const auto liest = [&](int c) { // `c` is an input whose value changes with each answer
        return std::find(g.feste.begin(), g.feste.end(), c) == g.feste.end() &&
               std::find(g.ausgaenge.begin(), g.ausgaenge.end(), c) == g.ausgaenge.end();
    };
    int nummer = 0;       // asks answered or lost so far
    int streuGesendet = 0, streuFrueh = 0; // stray writes; those before the last two stale times
    int zwillinge = 0;    // late twins sent before the last two stale times
    std::vector<int> gesendetGen(size_t(kanaele), 0);
    int staus = 0;
    bool stumm = false;
    int verlustTakt = -1; // EinVerlust: the tick of the lost ask
    uint64_t verlustUm = 0;
    int verlustKanal = -1;
    int logVorVerlust = 0;
    int spaetAb = -1;     // EinVerlust: answers late from here
    std::vector<int> standBeiVerlust;
    std::vector<int> standVorSchluss; // the generations three stale times before the end
    // Six before: a channel that shows the median of its last answers moves only after two.
    std::vector<int> standVorSchluss6;
    const int neustartBis = 10 * jeFrist;
    // The run: the fault from the `ab`-th answer on for its time, then healthy until the last late
    // reply came and the tolerated lateness passed (or a channel shown silent is asked again), and
    // three stale times more, in which every channel is read. Replies later than tolerated: the
    // last may come this many stale times after the fault; the values are judged from then on,
    // each channel once it was read again.
    const int nachzuegler = fall.jenseits ? (fall.bis + 9) / 10 + 1 : 0;
    const int wiederFragen = int((g.stummAbstandMs + frist - 1) / frist);
    const int schwanz = fall.art == TFgArt::Puenktlich ? 0 : (nachzuegler + std::max(g.spaet, wiederFragen) + 4) * jeFrist;
    const int anlaufHoechstens = 100 * jeFrist; // the `ab`-th answer must come before
    std::vector<int> codeBeimUrteil; // the codes shown when judging began
    int abTakt = fall.ab == 0 ? 0 : -1;
    const int dauer = std::max<int>(fall.dauer(), int((fall.mindestensMs + frist - 1) / frist)); // stale times
    int fehlerBis = abTakt < 0 || dauer >= 1000 ? std::numeric_limits<int>::max() / 2 : dauer * jeFrist;
    int takte = abTakt < 0 || fehlerBis >= std::numeric_limits<int>::max() / 2 ? std::numeric_limits<int>::max() / 2
                                                                               : fehlerBis + schwanz;
    const auto fehlerEnde = [&](int nr) {
        fehlerBis = nr;
        takte = nr + schwanz;
    };
    // Lateness that turns: its phase, and whether the turn's first answer is gone.
    bool wendeVerloren = false;
    // StopNachWende: at once, late, or after the new start; the cycles done; the tick to stop at.
    enum class TWende { Bereit, Spaet, NachStart } wende = TWende::Bereit;
    int wendeSeit = 0, wendeZyklen = 0, stopBei = -1;
    bool ersteSpaete = false;

    for (int nr = 0; nr < takte; ++nr) {
        if (nr > 400 * jeFrist) {
            ADD_FAILURE() << g.name << ", " << fall.name() << ": the fault never ended (" << nummer << " answers)";
            return;
        }
        if (abTakt < 0 && nr > anlaufHoechstens) {
            ADD_FAILURE() << g.name << ", " << fall.name() << ": only " << nummer << " answers in " << nr << " ticks, "
                          << fall.ab << " wanted";
            return;
        }
        const bool fehler = abTakt >= 0 && nr >= abTakt && nr < fehlerBis;
        bool neustart = (fall.art == TFgArt::Neustart && (nr == 3 * jeFrist || nr == 11 * jeFrist / 2 || nr == 8 * jeFrist)) ||
                        nr == stopBei;
        if (nr == stopBei) {
            wende = TWende::NachStart;
            wendeSeit = nr;
            ++wendeZyklen;
        }
        if (fall.art == TFgArt::StopNachWende && fehler) {
            if (wende == TWende::Bereit && nr - wendeSeit >= 3 * jeFrist) {
                wende = TWende::Spaet;
                wendeSeit = nr;
                ersteSpaete = true;
                // A device that asks only once its port opened asks again at a new start.
                neustart = neustart || g.nurBeimStart;
            } else if (wende == TWende::NachStart && nr - wendeSeit >= (g.spaet + 2) * jeFrist) {
                if (wendeZyklen >= 2)
                    fehlerEnde(nr);
                wende = TWende::Bereit;
                wendeSeit = nr;
            }
        }
        if (fall.art == TFgArt::Umstecken && nr == 4 * jeFrist)
            leitung->trennen();
        if (fall.art == TFgArt::Umstecken && nr == 4 * jeFrist + 1)
            leitung->verbinden();
        if (neustart) {
            // The operator stops the run and starts it again at once.
            for (auto* d : ds)
                d->SimStop();
            clock.clock.advanceMs(takt);
            for (auto* d : ds)
                d->SimStart();
        }
        const uint64_t jetzt = platform::passTickCount64();
        alleSchritte(g, ds, 2);
        ASSERT_TRUE(leitung->gelesen()) << g.name << ": the device did not get what the drivers wrote (tick " << nr
                                         << "; " << leitung->zustand() << ")";
        std::deque<TFgAnfrage> gekommen;
        {
            std::lock_guard<std::mutex> gs(lock);
            gekommen.swap(neu);
        }
        int stauKanal = -1, stauCode = 0;
        for (const TFgAnfrage& a : gekommen) {
            if (a.kanal == -2) { // acknowledged at once, whatever the case
                plan.push_back({inOrdnung(jetzt), g.fest, -2, 0});
                continue;
            }
            const QByteArray antwort = g.antwort(a.kanal, a.gen);
            const bool fest = std::find(g.feste.begin(), g.feste.end(), a.kanal) != g.feste.end() ||
                              std::find(g.geglaettet.begin(), g.geglaettet.end(), a.kanal) != g.geglaettet.end();
            ++nummer;
            if (abTakt < 0 && nummer >= fall.ab) {
                abTakt = nr;
                if (dauer < 1000)
                    fehlerEnde(nr + dauer * jeFrist);
            }
            const bool jetztFehler = abTakt >= 0 && nr >= abTakt && nr < fehlerBis;
            auto post = [&](uint64_t um, const QByteArray& bytes) { plan.push_back({inOrdnung(um), bytes, a.kanal, a.gen}); };
            auto nichts = [&](uint64_t um, const QByteArray& bytes) { plan.push_back({um, bytes, -1, 0}); };
            const uint64_t einsBisZwei = frist + ziehen(0, frist - 2 * takt); // 1 to 2 stale times, short of 2 by a tick the ask may have waited
            if (!jetztFehler) {
                post(jetzt, antwort);
                continue;
            }
            switch (fall.art) {
            case TFgArt::Puenktlich: post(jetzt, antwort); break;
            case TFgArt::Nachlauf:
                if (nummer % fall.jede != 0)
                    post(jetzt, antwort);
                else if (fall.verzug == 0)
                    post(jetzt, antwort + fgStreu(fall.streu));
                else {
                    post(jetzt, antwort);
                    nichts(jetzt + uint64_t(fall.verzug < 0 ? frist / 10 : uint32_t(fall.verzug)), fgStreu(fall.streu));
                }
                break;
            case TFgArt::Stau:
                post(jetzt, antwort);
                if (staus < 3 && stauKanal < 0 && !fest && nummer >= 5 * (staus + 1)) {
                    stauKanal = a.kanal;
                    stauCode = fgCode(a.kanal, a.gen, g.schieben);
                }
                break;
            case TFgArt::Zwilling:
                // An ask again while the answer to the first still waits is answered at once;
                // that late answer then comes as the twin.
                if (std::any_of(plan.begin(), plan.end(), [&](const TFgPost& p) { return p.kanal == a.kanal; }))
                    post(jetzt, antwort);
                else
                    post(jetzt + uint64_t(fall.zehntel) * frist / 10, antwort);
                break;
            case TFgArt::Neustart: post(nr < neustartBis ? jetzt + ziehen(2 * frist, 3 * frist) : jetzt, antwort); break;
            case TFgArt::EinVerlust:
                if (spaetAb >= 0 && nr >= spaetAb && nr < spaetAb + 4 * jeFrist)
                    post(jetzt + 2 * frist, antwort);
                else if (verlustTakt < 0 && nr >= 3 * jeFrist && !fest) {
                    verlustTakt = nr; // never answered
                    verlustUm = jetzt;
                    verlustKanal = a.kanal;
                    logVorVerlust = int(log.zeilen().size());
                    spaetAb = nr + (g.spaet + 3) * jeFrist;
                    fehlerEnde(spaetAb + 4 * jeFrist);
                } else
                    post(jetzt, antwort);
                break;
            case TFgArt::Spaet:
            case TFgArt::Zitter: {
                const uint64_t um = jetzt + (fall.art == TFgArt::Spaet ? uint64_t(fall.zehntel) * frist / 10
                                                                       : ziehen(uint64_t(fall.zehntel) * frist / 10,
                                                                                uint64_t(fall.bis) * frist / 10));
                post(um, antwort);
                if (fall.streu && nummer % fall.jede == 0)
                    nichts(um + uint64_t(fall.verzug < 0 ? frist / 10 : uint32_t(fall.verzug)), fgStreu(fall.streu));
                break;
            }
            case TFgArt::Verluste:
                if (nummer % fall.jede != 0)
                    post(jetzt, antwort);
                if (nummer >= 2 * fall.jede + 1 && nr >= std::max<int>(9 * jeFrist, int(fall.mindestensMs / takt)))
                    fehlerEnde(nr + 1); // two lost at least
                break;
            case TFgArt::ErsteVerloren:
                if (nummer > 1)
                    post(jetzt, antwort);
                break;
            case TFgArt::Wechsel:
            case TFgArt::WechselVerlust:
                if ((nr - abTakt) / (5 * jeFrist) % 2 == 0) {
                    wendeVerloren = false;
                    post(jetzt, antwort);
                } else if (fall.art == TFgArt::WechselVerlust && !wendeVerloren) {
                    wendeVerloren = true; // lost right after the turn
                } else {
                    post(jetzt + einsBisZwei, antwort);
                    if (fall.streu)
                        nichts(jetzt + einsBisZwei + takt, fgStreu(fall.streu));
                }
                break;
            case TFgArt::EinStreu:
                post(jetzt, antwort);
                if (nummer == fall.ab)
                    nichts(jetzt + 40, fgStreu(1));
                break;
            case TFgArt::Rauschen: {
                post(jetzt, antwort);
                QByteArray rauschen;
                for (uint64_t i = ziehen(1, 3); i > 0; --i)
                    rauschen.append(char(ziehen(0, 255)));
                nichts(jetzt + ziehen(1, 3) * takt, rauschen);
                break;
            }
            case TFgArt::StopNachWende:
                // After the new start the device answers within a tick or two: time enough for a
                // reply to the last run's question to come first.
                if (wende == TWende::NachStart)
                    post(jetzt + ziehen(1, 2) * takt, antwort);
                else if (wende != TWende::Spaet)
                    post(jetzt, antwort);
                else if (!ersteSpaete)
                    post(jetzt + einsBisZwei, antwort);
                else {
                    ersteSpaete = false;
                    if (fall.jede == 0) {
                        post(jetzt + einsBisZwei, antwort);
                        stopBei = nr + jeFrist + 1; // its stale time passed, it was given up
                    } else {
                        post(jetzt + einsBisZwei, antwort + fgStreu(1));
                        stopBei = nr + int((einsBisZwei + takt - 1) / takt) + 1;
                    }
                }
                break;
            case TFgArt::Davor:
            case TFgArt::Echo:
                if (nummer % fall.jede == 0)
                    nichts(jetzt, fall.art == TFgArt::Echo && g.echo ? g.echo(a.kanal) : fgBytes({0x55, 0xAA}).left(fall.streu));
                post(jetzt, antwort);
                break;
            case TFgArt::Geteilt:
                if (antwort.size() >= 2) {
                    plan.push_back({inOrdnung(jetzt + 2 * uint64_t(takt)), antwort.left(antwort.size() / 2), -2, 0});
                    post(jetzt + 7 * uint64_t(takt), antwort.mid(antwort.size() / 2));
                } else {
                    post(jetzt + 7 * uint64_t(takt), antwort);
                }
                break;
            case TFgArt::Doppelt: post(jetzt, nummer % fall.jede == 0 ? antwort + antwort : antwort); break;
            case TFgArt::Umstecken: post(jetzt + einsBisZwei, antwort); break;
            }
        }
        // What is due goes out, each in a write of its own, in the order planned: first the bytes
        // that answer nothing, which the drivers meet alone (they step once they arrived), then
        // the answers and their pieces.
        for (const bool vorab : {true, false}) {
            bool gesendet = false;
            for (auto it = plan.begin(); it != plan.end();) {
                // While the adapter is away, and until the drivers opened it again, it waits.
                if (it->um > jetzt || (it->kanal == -1) != vorab || !leitung->offen()) {
                    ++it;
                    continue;
                }
                leitung->senden(it->bytes);
                gesendet = true;
                if (it->kanal == -1) {
                    ++streuGesendet;
                    if (nr < takte - 2 * jeFrist)
                        ++streuFrueh;
                } else if (it->kanal >= 0) {
                    // An answer older than one already sent for its channel: the late twin.
                    int& zuletzt = gesendetGen[size_t(it->kanal)];
                    if (fgAelter(it->gen, zuletzt, g.genMax)) {
                        if (nr < takte - 2 * jeFrist)
                            ++zwillinge;
                    } else {
                        zuletzt = it->gen;
                    }
                }
                it = plan.erase(it);
            }
            // It reaches the port before the drivers step again.
            ASSERT_TRUE(leitung->angekommen())
                << g.name << ": what the device sent did not reach the port (tick " << nr << "; " << leitung->zustand() << ")";
            if (vorab && gesendet)
                alleSchritte(g, ds, 2);
        }
        if (stauKanal >= 0) {
            // The answer is in the driver's queue; the program stalls before its next step.
            clock.clock.advanceMs(3 * frist);
            ++staus;
        }
        // The drivers take what came in the passes before the time moves on (a driver that reads in
        // turns, or only at times, takes it in a later tick).
        for (int i = 0; i < 4 && !leitung->genommen(); ++i)
            for (auto* d : ds)
                d->MachEsJetzt();
        // Every input its own channel's value, never an older one after a newer.
        const std::vector<int> codes = g.codes(ds);
        const bool urteilen = !fall.jenseits || nr >= fehlerBis + nachzuegler * jeFrist;
        if (urteilen && fall.jenseits && codeBeimUrteil.empty()) {
            codeBeimUrteil = codes;
            std::fill(letzte.begin(), letzte.end(), 0);
        }
        for (int c = 0; c < kanaele && urteilen; ++c) {
            const int code = codes[size_t(c)];
            if (code == 0 || (!codeBeimUrteil.empty() && code == codeBeimUrteil[size_t(c)]))
                continue;
            if (!codeBeimUrteil.empty())
                codeBeimUrteil[size_t(c)] = 0; // read again: judged from now on
            const int k = code < 0 ? -1 : (code & maske) - 1;
            const int gen = code < 0 ? 0 : code >> g.schieben;
            if (k != c) {
                ADD_FAILURE() << g.name << ", " << fall.name() << ": " << g.kanaele[size_t(c)] << " shows "
                              << (k >= 0 && k < kanaele ? std::string("the value of ") + g.kanaele[size_t(k)] +
                                                              " (generation " + std::to_string(gen) + ")"
                                                        : "no channel's value (code " + std::to_string(code) + ")")
                              << " at tick " << nr << " (tick " << takt << " ms, stale time " << frist << " ms)";
                return;
            }
            if (fgAelter(gen, letzte[size_t(c)], g.genMax)) {
                ADD_FAILURE() << g.name << ", " << fall.name() << ": " << g.kanaele[size_t(c)] << " went back from answer "
                              << letzte[size_t(c)] << " to the older answer " << gen << " at tick " << nr
                              << " (stale time " << frist << " ms)";
                return;
            }
            letzte[size_t(c)] = gen;
        }
        if (stauKanal >= 0) {
            EXPECT_EQ(codes[size_t(stauKanal)], stauCode)
                << g.name << ": the answer of " << g.kanaele[size_t(stauKanal)]
                << " that waited through the stall was not applied (tick " << nr << ")";
        }
        for (auto* d : ds)
            if (fall.art == TFgArt::Stau && !stumm) {
                auto* s = dynamic_cast<TSerialInterface*>(d);
                const TFtdiWache* w = fgWache(d);
                if ((s && s->KeineAntwort()) || (w && w->stumm())) {
                    stumm = true;
                    ADD_FAILURE() << g.name << ": a stall with the answer waiting reads as silence (tick " << nr << ")";
                }
            }
        if (verlustTakt >= 0 && nr == verlustTakt)
            standBeiVerlust = letzte;
        if (verlustTakt >= 0 && nr > verlustTakt) {
            for (int c = 0; c < kanaele; ++c) {
                if (!liest(c) || letzte[size_t(c)] == standBeiVerlust[size_t(c)])
                    continue;
                const int64_t ms = int64_t(platform::passTickCount64() - verlustUm);
                const bool eigen = c >= verlustKanal && c < verlustKanal + g.breite;
                int64_t& ziel = eigen ? erg.eigenMs : erg.wiederLesenMs;
                if (ziel < 0)
                    ziel = ms;
            }
        }
        if (fall.art == TFgArt::EinVerlust && nr == spaetAb - 1 && verlustTakt >= 0) {
            // Each line once, though drivers on one line may share a name.
            const QStringList seit = log.zeilen().mid(logVorVerlust);
            for (const QString& z : seit)
                if (std::any_of(ds.begin(), ds.end(), [&](TIOInterface* d) { return fgLogVon(z, d); }))
                    erg.verlustLog += z;
        }
        if (nr == takte - 3 * jeFrist - 1)
            standVorSchluss = letzte;
        if (nr == takte - 6 * jeFrist - 1)
            standVorSchluss6 = letzte;
        erg.fehlerBis = fehlerBis;
        if (jeTakt && !jeTakt(nr))
            return;
        clock.clock.advanceMs(takt);
    }

    // Bytes that answer nothing are dropped and counted; a stray write may come with the next.
    int32_t verworfen = 0;
    for (auto* d : ds)
        verworfen += fgVerworfen(d);
    const QStringList zeilen = log.zeilen();
    const std::string logText = zeilen.join('\n').toStdString();
    // Whatever the line did, a device that answers is read again: every channel in the last three
    // stale times (a device that asks only after its port opened: once since).
    for (int c = 0; c < kanaele && !standVorSchluss.empty(); ++c) {
        if (!liest(c))
            continue;
        if (g.nurBeimStart) {
            // Its question over unanswered, it asks no more until the next start.
            if (!fall.jenseits)
                EXPECT_GT(letzte[size_t(c)], 0) << g.name << ", " << fall.name() << ": " << g.kanaele[size_t(c)]
                                            << " was never read";
        } else if (std::find(g.geglaettet.begin(), g.geglaettet.end(), c) != g.geglaettet.end() &&
                   !standVorSchluss6.empty()) {
            EXPECT_NE(letzte[size_t(c)], standVorSchluss6[size_t(c)])
                << g.name << ", " << fall.name() << ": " << g.kanaele[size_t(c)] << " was not read in the last six stale times";
        } else {
            EXPECT_NE(letzte[size_t(c)], standVorSchluss[size_t(c)])
                << g.name << ", " << fall.name() << ": " << g.kanaele[size_t(c)] << " was not read in the last three stale times";
        }
    }
    if (fall.art == TFgArt::Puenktlich) {
        for (int c = 0; c < kanaele; ++c)
            if (std::find(g.ausgaenge.begin(), g.ausgaenge.end(), c) == g.ausgaenge.end())
                EXPECT_GT(letzte[size_t(c)], 0) << g.name << ": " << g.kanaele[size_t(c)] << " never showed its value";
        EXPECT_EQ(verworfen, 0) << g.name << ": answers in time were refused";
    }
    if (fall.art == TFgArt::Stau)
        EXPECT_EQ(staus, 3) << g.name << ": the run saw too few questions for its stalls";
    if (fall.art == TFgArt::Nachlauf && fall.ab == 0) {
        EXPECT_GE(2 * verworfen, streuFrueh) << g.name << ", " << fall.name() << ": " << streuGesendet
                                             << " stray writes, refused answers counted " << verworfen;
    }
    if (fall.art == TFgArt::EinStreu)
        EXPECT_GE(verworfen, 1) << g.name << ": the stray byte was not counted";
    if (fall.art == TFgArt::Zwilling) {
        EXPECT_GE(2 * verworfen, zwillinge) << g.name << ", " << fall.name() << ": " << zwillinge
                                            << " late twins, refused answers counted " << verworfen;
    }
    // The state shown is the device's: one that answers every question is never silent, one whose
    // replies come later than it tolerates is silent or late, and where no answer was lost none is
    // logged as lost. Drivers on one line share its device: the one whose question waited shows
    // its state (the others' questions wait behind it and are not answered late).
    if (fall.jenseits) {
        int zustand = 0;
        for (auto* d : ds)
            zustand += fgZustandAnzahl(zeilen, d, TAntwortLog::Keine) + fgZustandAnzahl(zeilen, d, TAntwortLog::Spaet);
        EXPECT_GT(zustand, 0) << g.name << ", " << fall.name()
                              << ": replies later than tolerated showed neither as silence nor as late:\n" << logText;
    }
    for (auto* d : ds) {
        if (fall.nieStumm())
            EXPECT_EQ(fgZustandAnzahl(zeilen, d, TAntwortLog::Keine), 0)
                << g.name << ", " << fall.name() << ": an answering device is logged silent:\n" << logText;
        if (fall.nichtsVerloren())
            EXPECT_EQ(fgZustandAnzahl(zeilen, d, TAntwortLog::Verloren), 0)
                << g.name << ", " << fall.name() << ": no answer was lost, yet one is logged lost:\n" << logText;
    }
    if ((fall.art == TFgArt::Nachlauf && fall.nieStumm() && fall.ab == 0) || fall.art == TFgArt::Stau) {
        // The device answered every question in time and some answers stood: its state never changed.
        for (auto* d : ds) {
            const std::vector<int> folge = fgZustaende(zeilen, d, {TAntwortLog::Keine, TAntwortLog::Spaet, TAntwortLog::Wieder});
            EXPECT_TRUE(folge.empty()) << g.name << ", " << fall.name() << ": the log has state lines:\n" << logText;
        }
    }
}

} // namespace antwortfolge
