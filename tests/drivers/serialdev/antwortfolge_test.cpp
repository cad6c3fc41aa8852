// Answers in order, over every driver that asks a question again until it is answered. A device
// fake gives each answer its channel and its generation (how often that channel has been asked),
// both readable from the value the input shows: an input may show only its own channel's values,
// and never an older generation after a newer one. The line spoils the answers in one way per
// case: stray bytes behind an answer (in a write of their own, a tenth of the stale time later),
// a stall of the program while an answer waits, a late twin of a question asked again, a stop
// and a new start while answers are late, one answer lost among answers in time. The DLP-IO8's
// output changes go out within the step that sees them, whatever its inputs' answers do.

#include "drivers/net/modbusrtu.h"
#include "drivers/serial/comports.h"
#include "drivers/serial/serialinterface.h"
#include "drivers/serialdev/dlpio.h"
#include "platform/clock.h"

#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/logfang.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <vector>

using serialkit::FakeDevice;

namespace {

QByteArray fgBytes(std::initializer_list<int> bytes)
{
    QByteArray a;
    for (int x : bytes)
        a.append(char(uint8_t(x)));
    return a;
}

// The device's code of an answer: its generation above its channel (numbered from 1, so that a
// code is never 0, the value of an input not yet read).
int fgCode(int kanal, int gen, int schieben) { return (gen << schieben) | (kanal + 1); }

// Generations run from 1 to the highest the answer can carry and start again: `a` is older than
// `b` when it lies less than half the round behind it (0: nothing read yet, older than all).
bool fgAelter(int a, int b, int runde)
{
    if (b == 0)
        return false;
    const int d = ((b - a) % runde + runde) % runde;
    return d > 0 && d < runde / 2;
}

// The eight inputs from `erster` on as the byte of their bits.
int fgByte(TSerialInterface& t, int erster)
{
    int b = 0;
    for (int i = 0; i < 8; ++i)
        if (t.getInput(erster + i) > 2.5L)
            b |= 1 << i;
    return b;
}

// An input's value back as the converter word (`stufen` steps over `voll`).
int fgWort(TSerialInterface& t, int eingang, double voll, double stufen)
{
    return int(std::lround(double(t.getInput(eingang)) * stufen / voll));
}

// CRC-16 of a Modbus RTU frame: start 0xFFFF, each byte's bits from bit 0 on against 0xA001.
QByteArray fgMitCrc(QByteArray f)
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

class AntwortFolge;
using TFgTreiber = std::vector<TSerialInterface*>;

// A device of the table: its channels, its requests and answers, and how the drivers show them.
struct TFgGeraet {
    const char* name;
    std::vector<const char*> kanaele; // the channels' inputs, for messages
    int schieben;                     // code = generation << schieben | channel + 1
    int genMax;                       // the highest generation the answer can carry (then 1 again)
    // How many bytes make the next request (0: not all there, -1: the first byte starts none);
    // `kanal`: the channel it asks, -1 a request the device does not answer, -2 one it answers
    // `fest` at once (an acknowledgement, outside the cases).
    std::function<int(const QByteArray& p, int& kanal)> frage;
    // The answer to an ask of `kanal` in generation `gen`.
    std::function<QByteArray(int kanal, int gen)> antwort;
    // Every channel's code as the drivers' inputs show it (0: not read yet; -1: no channel's).
    std::function<std::vector<int>(TFgTreiber&)> codes;
    // Makes the drivers of the case on the fixture's COM port (the first is `treiber`).
    std::function<void(AntwortFolge&)> bauen;
    // Before each step of the drivers (the clock edge of a triggered driver), with its number.
    std::function<void(TFgTreiber&, int)> vorSchritt = {};
    QByteArray fest = {};
    std::vector<int> feste = {}; // channels whose value never changes (not counted as reading)
    int breite = 1;              // channels one answer carries, from the channel asked on
    std::vector<int> geglaettet = {}; // channels that show the median of their last answers
    std::vector<int> ausgaenge = {};  // channels that are outputs: never asked, never shown
};

enum class TFgArt {
    Puenktlich, // every answer at once
    Nachlauf,   // stray bytes (`streu` of them) a tenth of the stale time behind every `jede`-th answer
    Stau,       // at once; now and then the clock jumps three stale times while an answer waits
    Zwilling,   // a first ask `zehntel` tenths late, an ask again while it waits at once
    Neustart,   // 2 to 3 stale times late, stopped and started three times; then at once
    EinVerlust, // at once; one answer lost; later every answer 2 stale times late
    Spaet,      // every answer `zehntel` tenths late
    Verluste,   // every `jede`-th answer lost
};

struct TFgFall {
    TFgArt art;
    int streu = 0;
    int jede = 1;
    int zehntel = 0;
    std::string name() const
    {
        const std::string z = std::to_string(zehntel / 10) + (zehntel % 10 ? "." + std::to_string(zehntel % 10) : "");
        switch (art) {
        case TFgArt::Puenktlich: return "answers at once";
        case TFgArt::Nachlauf:
            return std::to_string(streu) + " stray byte(s) behind " +
                   (jede == 1 ? std::string("every answer") : "every " + std::to_string(jede) + "th answer");
        case TFgArt::Stau: return "stall of three stale times with the answer waiting";
        case TFgArt::Zwilling: return "twin: first ask " + z + " stale times late, the ask again at once";
        case TFgArt::Neustart: return "stop and start while answers are 2-3 stale times late";
        case TFgArt::EinVerlust: return "one answer lost, then answers 2 stale times late";
        case TFgArt::Spaet: return "answers " + z + " stale times late";
        case TFgArt::Verluste: return "every " + std::to_string(jede) + "th answer lost";
        }
        return {};
    }
    // Ticks of the run, in stale times.
    int dauer() const
    {
        switch (art) {
        case TFgArt::Puenktlich: return 4;
        case TFgArt::Zwilling: return 6 + (zehntel + 9) / 10;
        case TFgArt::Neustart: return 16;
        case TFgArt::EinVerlust: return 18;
        default: return 9;
        }
    }
};

// What a run measured.
struct TFgErgebnis {
    int64_t wiederLesenMs = -1; // EinVerlust: from the lost ask to another channel's new value
    uint32_t frist = 0, takt = 0;
    QStringList verlustLog; // EinVerlust: the driver's log lines from the lost ask until the answers turn late
};

class AntwortFolge : public BoardTest {
public:
    std::vector<std::unique_ptr<TSerialInterface>> weitere; // more drivers on the same line

    TSerialInterface& neuerTreiber(const char* klasse) { return erzeuge<TSerialInterface>(klasse); }
    std::unique_ptr<TSerialInterface>& ersterPlatz() { return treiber; }

    TFgTreiber alle()
    {
        TFgTreiber v{treiber.get()};
        for (auto& d : weitere)
            v.push_back(d.get());
        return v;
    }

    // Runs the drivers of `g` for the case with the device behind the line; `jeTakt` (when given)
    // runs at the end of each tick and ends the run by returning false.
    void lauf(const TFgGeraet& g, const TFgFall& fall, TFgErgebnis& erg,
              const std::function<bool(int)>& jeTakt = {});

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
            serialkit::waitUntil([] { return false; }, 3);
        }
    }
    int schrittNr = 0;
};

void AntwortFolge::lauf(const TFgGeraet& g, const TFgFall& fall, TFgErgebnis& erg, const std::function<bool(int)>& jeTakt)
{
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
    dev.reset();
    box.pty(Com).replug();
    serialkit::SimulatedLines lines;
    std::mutex lock;
    struct TFgAnfrage {
        int kanal, gen;
    };
    std::deque<TFgAnfrage> neu;
    const int kanaele = int(g.kanaele.size());
    std::vector<int> zaehler(size_t(kanaele), 0);
    dev = std::make_unique<FakeDevice>(box.pty(Com));
    struct GeraetAus { // the device goes before what its thread uses
        std::unique_ptr<FakeDevice>& d;
        ~GeraetAus() { d.reset(); }
    } geraetAus{dev};
    dev->onParse([&](const QByteArray& p, FakeDevice::Reply& r) {
        int kanal = -1;
        const int n = g.frage(p, kanal);
        r = FakeDevice::Reply::silent(); // the test lets the answers out, when the case says
        if (n <= 0)
            return n;
        if (kanal == -2)
            r = FakeDevice::Reply::whole(g.fest);
        if (kanal >= 0) {
            std::lock_guard<std::mutex> gs(lock);
            int& z = zaehler[size_t(kanal)];
            z = z % g.genMax + 1;
            neu.push_back({kanal, z});
        }
        return n;
    });

    g.bauen(*this);
    TFgTreiber ds = alle();
    for (auto* d : ds)
        d->OnSleeping = [this] { clock.clock.advanceMs(1); }; // a pause passes on the test's clock
    serialkit::LogFang log;
    for (auto* d : ds)
        d->SimStart();
    const uint32_t frist = treiber->Antworten.FristMs;
    ASSERT_GT(frist, 0u) << g.name;
    // A tick of the clock: a tenth of the stale time, at most 100 ms.
    const uint32_t takt = std::clamp<uint32_t>(frist / 10, 5, 100);
    erg.frist = frist;
    erg.takt = takt;
    const int jeFrist = int(frist / takt); // ticks per stale time

    struct TFgPost {
        uint64_t um;
        QByteArray bytes;
        int kanal; // -1: stray bytes
        int gen;
    };
    std::vector<TFgPost> plan;
    std::vector<int> letzte(size_t(kanaele), 0); // the generation each channel showed last
    std::mt19937 zufall(149);
    const int maske = (1 << g.schieben) - 1;
    int nummer = 0;       // asks so far
    int streuGesendet = 0, streuFrueh = 0; // stray writes; those before the last two stale times
    int zwillinge = 0;    // late twins sent before the last two stale times
    std::vector<int> gesendetGen(size_t(kanaele), 0);
    int staus = 0;
    bool stumm = false;
    int verlustTakt = -1; // EinVerlust: the tick of the lost ask
    uint64_t verlustUm = 0;
    int verlustKanal = -1;
    int logVorVerlust = 0;
    std::vector<int> standBeiVerlust;
    std::vector<int> standVorSchluss; // the generations three stale times before the end
    const int takte = fall.dauer() * jeFrist;
    const int spaetAb = 9 * jeFrist; // EinVerlust: answers late from here
    const int neustartBis = 10 * jeFrist;

    const auto zeigtNeu = [&](int c) { // `c` reads anew since the loss (its own reading)
        return std::find(g.feste.begin(), g.feste.end(), c) == g.feste.end() &&
               (c < verlustKanal || c >= verlustKanal + g.breite) && letzte[size_t(c)] != standBeiVerlust[size_t(c)];
    };

    for (int nr = 0; nr < takte; ++nr) {
        if (fall.art == TFgArt::Neustart && (nr == 3 * jeFrist || nr == 11 * jeFrist / 2 || nr == 8 * jeFrist)) {
            // The operator stops the run and starts it again at once.
            for (auto* d : ds)
                d->SimStop();
            clock.clock.advanceMs(takt);
            for (auto* d : ds)
                d->SimStart();
        }
        const uint64_t jetzt = platform::passTickCount64();
        alleSchritte(g, ds, 2);
        ASSERT_TRUE(dev->waitAnswered(int(lines.written()))) << g.name;
        std::deque<TFgAnfrage> gekommen;
        {
            std::lock_guard<std::mutex> gs(lock);
            gekommen.swap(neu);
        }
        int stauKanal = -1, stauCode = 0;
        for (const TFgAnfrage& a : gekommen) {
            const QByteArray antwort = g.antwort(a.kanal, a.gen);
            const uint64_t zehntel = uint64_t(fall.zehntel) * frist / 10;
            const bool fest = std::find(g.feste.begin(), g.feste.end(), a.kanal) != g.feste.end() ||
                              std::find(g.geglaettet.begin(), g.geglaettet.end(), a.kanal) != g.geglaettet.end();
            ++nummer;
            auto post = [&](uint64_t um) { plan.push_back({um, antwort, a.kanal, a.gen}); };
            switch (fall.art) {
            case TFgArt::Puenktlich: post(jetzt); break;
            case TFgArt::Nachlauf:
                post(jetzt);
                if (nummer % fall.jede == 0)
                    plan.push_back({jetzt + frist / 10, fgBytes({0xA0, 0x50}).left(fall.streu), -1, 0});
                break;
            case TFgArt::Stau:
                post(jetzt);
                if (staus < 3 && stauKanal < 0 && !fest && nummer >= 10 * (staus + 1)) {
                    stauKanal = a.kanal;
                    stauCode = fgCode(a.kanal, a.gen, g.schieben);
                }
                break;
            case TFgArt::Zwilling:
                // An ask again while the answer to the first still waits is answered at once;
                // that late answer then comes as the twin.
                if (std::any_of(plan.begin(), plan.end(), [&](const TFgPost& p) { return p.kanal == a.kanal; }))
                    post(jetzt);
                else
                    post(jetzt + zehntel);
                break;
            case TFgArt::Neustart:
                post(nr < neustartBis ? jetzt + std::uniform_int_distribution<uint64_t>(2 * frist, 3 * frist)(zufall) : jetzt);
                break;
            case TFgArt::EinVerlust:
                if (nr >= spaetAb)
                    post(jetzt + 2 * frist);
                else if (verlustTakt < 0 && nr >= 3 * jeFrist && !fest) {
                    verlustTakt = nr; // never answered
                    verlustUm = jetzt;
                    verlustKanal = a.kanal;
                    logVorVerlust = int(log.zeilen().size());
                } else
                    post(jetzt);
                break;
            case TFgArt::Spaet: post(jetzt + zehntel); break;
            case TFgArt::Verluste:
                if (nummer % fall.jede != 0)
                    post(jetzt);
                break;
            }
        }
        // What is due goes out, each in a write of its own, in the order planned.
        for (auto it = plan.begin(); it != plan.end();) {
            if (it->um > jetzt) {
                ++it;
                continue;
            }
            dev->send(it->bytes);
            if (it->kanal < 0) {
                ++streuGesendet;
                if (nr < takte - 2 * jeFrist)
                    ++streuFrueh;
            } else {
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
        if (stauKanal >= 0) {
            // The answer is in the driver's queue; the program stalls before its next step.
            ASSERT_TRUE(serialkit::waitUntil([&] { return lines.taken() + std::max(wartend(), 0) >= dev->sent(); }, 2000))
                << g.name << ": the answer did not reach the port";
            clock.clock.advanceMs(3 * frist);
            ++staus;
        }
        // The drivers take what was sent before the time moves on.
        QElapsedTimer gewartet;
        gewartet.start();
        serialkit::waitUntil(
            [&] {
                for (auto* d : ds)
                    d->MachEsJetzt();
                return lines.taken() >= dev->sent() ||
                       (gewartet.elapsed() >= 30 && lines.taken() + std::max(wartend(), 0) >= dev->sent());
            },
            300);
        // Every input its own channel's value, never an older one after a newer.
        const std::vector<int> codes = g.codes(ds);
        for (int c = 0; c < kanaele; ++c) {
            const int code = codes[size_t(c)];
            if (code == 0)
                continue;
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
            if (fall.art == TFgArt::Stau && !stumm && d->KeineAntwort()) {
                stumm = true;
                ADD_FAILURE() << g.name << ": a stall with the answer waiting reads as silence (tick " << nr << ")";
            }
        if (verlustTakt >= 0 && nr == verlustTakt)
            standBeiVerlust = letzte;
        if (verlustTakt >= 0 && nr > verlustTakt && erg.wiederLesenMs < 0) {
            for (int c = 0; c < kanaele; ++c)
                if (zeigtNeu(c))
                    erg.wiederLesenMs = int64_t(platform::passTickCount64() - verlustUm);
        }
        if (fall.art == TFgArt::EinVerlust && nr == spaetAb - 1 && verlustTakt >= 0)
            erg.verlustLog = log.zeilen().mid(logVorVerlust).filter(treiber->Name);
        if (nr == takte - 3 * jeFrist - 1)
            standVorSchluss = letzte;
        if (jeTakt && !jeTakt(nr))
            return;
        clock.clock.advanceMs(takt);
    }

    // Bytes that answer nothing are dropped and counted; a stray write may come with the next.
    int32_t verworfen = 0;
    for (auto* d : ds)
        verworfen += d->VerworfeneAntworten;
    const QStringList zeilen = log.zeilen();
    // Whatever the line does, a device that answers is still read at the end.
    bool liest = false;
    for (int c = 0; c < kanaele && !standVorSchluss.empty(); ++c)
        liest = liest || letzte[size_t(c)] != standVorSchluss[size_t(c)];
    EXPECT_TRUE(liest || standVorSchluss.empty()) << g.name << ", " << fall.name()
                                                  << ": no input changed in the last three stale times";
    if (fall.art == TFgArt::Puenktlich) {
        for (int c = 0; c < kanaele; ++c)
            if (std::find(g.ausgaenge.begin(), g.ausgaenge.end(), c) == g.ausgaenge.end())
                EXPECT_GT(letzte[size_t(c)], 0) << g.name << ": " << g.kanaele[size_t(c)] << " never showed its value";
        EXPECT_EQ(verworfen, 0) << g.name << ": answers in time were refused";
    }
    if (fall.art == TFgArt::Stau)
        EXPECT_EQ(staus, 3) << g.name << ": the run saw too few questions for its stalls";
    if (fall.art == TFgArt::Nachlauf) {
        EXPECT_GE(2 * verworfen, streuFrueh) << g.name << ", " << fall.name() << ": " << streuGesendet
                                             << " stray writes, refused answers counted " << verworfen;
    }
    if (fall.art == TFgArt::Zwilling) {
        EXPECT_GE(2 * verworfen, zwillinge) << g.name << ", " << fall.name() << ": " << zwillinge
                                            << " late twins, refused answers counted " << verworfen;
    }
    if (fall.art == TFgArt::Nachlauf || fall.art == TFgArt::Stau) {
        // The device answered every question in time: its state never changed.
        for (auto* d : ds) {
            const std::vector<int> folge = log.folge({AntwortLogZeile(d->Name, TAntwortLog::Keine),
                                                      AntwortLogZeile(d->Name, TAntwortLog::Spaet),
                                                      AntwortLogZeile(d->Name, TAntwortLog::Wieder)});
            EXPECT_TRUE(folge.empty()) << g.name << ", " << fall.name() << ": the log has state lines:\n"
                                       << zeilen.join('\n').toStdString();
        }
    }
}

// ---- The devices --------------------------------------------------------------------------------

// CompuLAB: digital outputs 0x48 and their byte (never answered); digital inputs 0x40, analog
// B 0x3A and analog A 0x3C, each answered with one byte.
const TFgGeraet fgCompulab{
    "CompuLAB",
    {"DI0..DI7", "AIB", "AIA"},
    2,
    63,
    [](const QByteArray& p, int& k) {
        switch (uint8_t(p[0])) {
        case 0x48: return p.size() >= 2 ? 2 : 0;
        case 0x40: k = 0; return 1;
        case 0x3A: k = 1; return 1;
        case 0x3C: k = 2; return 1;
        default: return -1;
        }
    },
    [](int k, int gen) { return fgBytes({fgCode(k, gen, 2)}); },
    [](TFgTreiber& ds) {
        TSerialInterface& t = *ds[0];
        return std::vector<int>{fgByte(t, 0), fgWort(t, 9, 5.0, 255), fgWort(t, 8, 5.0, 255)};
    },
    [](AntwortFolge& f) { f.neuerTreiber("TCompuLab"); },
};

// SIOS: outputs 0x10, 0x40, 0x41 with their byte (never answered); digital inputs 0x20, analog
// inputs A..D 0x30..0x33, each answered with one byte (C and D read 0 .. 2.5).
const TFgGeraet fgSios{
    "SIOS",
    {"DI0..DI7", "AIA", "AIB", "AIC", "AID"},
    3,
    31,
    [](const QByteArray& p, int& k) {
        const uint8_t b = uint8_t(p[0]);
        if (b == 0x10 || b == 0x40 || b == 0x41)
            return p.size() >= 2 ? 2 : 0;
        if (b == 0x20) {
            k = 0;
            return 1;
        }
        if (b >= 0x30 && b <= 0x33) {
            k = 1 + b - 0x30;
            return 1;
        }
        return -1;
    },
    [](int k, int gen) { return fgBytes({fgCode(k, gen, 3)}); },
    [](TFgTreiber& ds) {
        TSerialInterface& t = *ds[0];
        return std::vector<int>{fgByte(t, 0), fgWort(t, 8, 5.0, 255), fgWort(t, 9, 5.0, 255), fgWort(t, 10, 2.5, 255),
                                fgWort(t, 11, 2.5, 255)};
    },
    [](AntwortFolge& f) { f.neuerTreiber("TSios"); },
};

// DLP-IO8: "\" (binary answers) once; outputs "1".."8" and "Q".."I" (never answered); the
// analog reads "Z" "X" "C" "V" "B" "N" "M" "," of channels 1..8, answered with 10 bits in two
// bytes, high byte first. Every channel an analog input here.
int fgDlpFrage(const QByteArray& p, int& k)
{
    static const QByteArray analog = "ZXCVBNM,", sonst = "\\12345678QWERTYUI";
    k = int(analog.indexOf(p[0]));
    return k >= 0 || sonst.contains(p[0]) ? 1 : -1;
}
QByteArray fgDlpAntwort(int k, int gen)
{
    const int c = fgCode(k, gen, 4);
    return fgBytes({c >> 8, c & 0xFF});
}
const TFgGeraet fgDlpio8{
    "DLP-IO8",
    {"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"},
    4,
    62,
    fgDlpFrage,
    fgDlpAntwort,
    [](TFgTreiber& ds) {
        std::vector<int> c;
        for (int i = 0; i < 8; ++i)
            c.push_back(fgWort(*ds[0], i, 5.0, 1023));
        return c;
    },
    [](AntwortFolge& f) { f.neuerTreiber("TDLP_IO8"); },
};

// DLP-IO8 with answers of every length: CH2 a digital input (one byte, always 0: a high input
// shows a foreign byte), CH3 a DS18B20 temperature in degrees Celsius (two bytes, low byte
// first, sixteenths of a degree: the code in degrees), the others analog.
int fgDlpMischFrage(const QByteArray& p, int& k)
{
    static const QByteArray analog = "ZXCVBNM,", digital = "ASDFGHJK", temperatur = "90-=OP[]", sonst = "\\12345678QWERTYUI";
    for (const QByteArray* t : {&analog, &digital, &temperatur})
        if (t->contains(p[0]))
            k = int(t->indexOf(p[0]));
    return k >= 0 || sonst.contains(p[0]) ? 1 : -1;
}
const TFgGeraet fgDlpio8Gemischt = [] {
    TFgGeraet g = fgDlpio8;
    g.name = "DLP-IO8 mixed";
    g.kanaele[1] = "CH2 (digital)";
    g.kanaele[2] = "CH3 (temperature)";
    g.frage = fgDlpMischFrage;
    g.antwort = [](int k, int gen) {
        if (k == 1)
            return fgBytes({0x00});
        if (k == 2) {
            const int roh = fgCode(k, gen, 4) * 16;
            return fgBytes({roh & 0xFF, roh >> 8});
        }
        return fgDlpAntwort(k, gen);
    };
    g.codes = [](TFgTreiber& ds) {
        TSerialInterface& t = *ds[0];
        std::vector<int> c;
        for (int i = 0; i < 8; ++i)
            c.push_back(i == 1 ? (t.getInput(1) > 2.5L ? -1 : fgCode(1, 1, 4))
                        : i == 2 ? int(std::lround(double(t.getInput(2))))
                                 : fgWort(t, i, 5.0, 1023));
        return c;
    };
    g.bauen = [](AntwortFolge& f) {
        auto& t = static_cast<TDLP_IO8&>(f.neuerTreiber("TDLP_IO8"));
        TPin& digital = *t.Port().PinListe[1];
        digital.PinType = ptDigital;
        TPin& temperatur = *t.Port().PinListe[2];
        temperatur.PinType = ptTemperature;
        temperatur.Options[DLPOptSensor] = dlpDS18B20;
        temperatur.Options[DLPOptEinheit] = dlpCelsius;
        t.getPinListe();
    };
    g.feste = {1};
    g.geglaettet = {2};
    return g;
}();

// AD210: "@" and the PWM byte (never answered); ":" channel 1 and ";" channel 2, each answered
// with two bytes, high byte first, 10 bits of 0.03 V.
const TFgGeraet fgAd210{
    "AD210",
    {"A1", "A2"},
    2,
    255,
    [](const QByteArray& p, int& k) {
        switch (p[0]) {
        case '@': return p.size() >= 2 ? 2 : 0;
        case ':': k = 0; return 1;
        case ';': k = 1; return 1;
        default: return -1;
        }
    },
    [](int k, int gen) {
        const int c = fgCode(k, gen, 2);
        return fgBytes({c >> 8, c & 0xFF});
    },
    [](TFgTreiber& ds) {
        TSerialInterface& t = *ds[0];
        return std::vector<int>{int(std::lround(double(t.getInput(0)) / 0.03)), int(std::lround(double(t.getInput(1)) / 0.03))};
    },
    [](AntwortFolge& f) { f.neuerTreiber("TAD210"); },
};

// fischertechnik Intelligent Interface: code 197 (EX) or 201 (EY) and the motor byte, answered
// with the inputs E1..E8 and the analog value, high byte first (0 .. 1024 for 0 .. 100 %). The
// inputs are the same in every answer (0x96): they count as a channel that never changes.
constexpr int fgFtEingaenge = 0x96;
const TFgGeraet fgFtIntelligent{
    "fischertechnik Intelligent Interface",
    {"EX", "EY", "E1..E8"},
    2,
    255,
    [](const QByteArray& p, int& k) {
        const uint8_t code = uint8_t(p[0]);
        if (code != 197 && code != 201)
            return -1;
        if (p.size() < 2)
            return 0;
        k = code == 197 ? 0 : 1;
        return 2;
    },
    [](int k, int gen) {
        const int c = fgCode(k, gen, 2);
        return fgBytes({fgFtEingaenge, c >> 8, c & 0xFF});
    },
    [](TFgTreiber& ds) {
        TSerialInterface& t = *ds[0];
        const int e = fgByte(t, 0);
        return std::vector<int>{fgWort(t, 8, 100.0, 1024), fgWort(t, 9, 100.0, 1024),
                                e == 0 ? 0 : e == fgFtEingaenge ? fgCode(2, 1, 2) : -1};
    },
    [](AntwortFolge& f) { f.neuerTreiber("TFT_Intelligent"); },
    {},
    {},
    {2},
};

// Motech LPS-300: text commands ending in CR; every setting answered "OK", the queries "VOUT1",
// "VOUT2" with the voltage (code in hundredths of a volt: from "0.05" to five characters) and
// "STATUS" with the status word 677 (bits 0, 2, 5, 7, 9); lines end in CR LF.
constexpr int fgMotechStatus = 677;
int fgMotechMuster(TSerialInterface& t)
{
    int m = 0;
    for (int i = 2; i <= 12; ++i)
        if (t.getInput(i) > 2.5L)
            m |= 1 << i;
    return m;
}
int fgMotechErwartet()
{
    // Pins 2, 3: bits 0, 1; pins 4, 5: the tracking mode of bits 2, 3 (1: neither); 6..12: bits 4..10.
    int m = 0;
    for (int b = 0; b < 2; ++b)
        if (fgMotechStatus & (1 << b))
            m |= 1 << (2 + b);
    const int modus = (fgMotechStatus >> 2) & 3;
    if (modus == 2)
        m |= 1 << 4;
    if (modus == 3)
        m |= 1 << 5;
    for (int b = 4; b <= 10; ++b)
        if (fgMotechStatus & (1 << b))
            m |= 1 << (b + 2);
    return m;
}
const TFgGeraet fgMotech{
    "Motech LPS-300",
    {"V1+", "V2-", "status"},
    2,
    749,
    [](const QByteArray& p, int& k) {
        const int cr = int(p.indexOf('\r'));
        if (cr < 0)
            return p.size() < 24 ? 0 : -1;
        const QByteArray befehl = p.left(cr);
        k = befehl == "VOUT1" ? 0 : befehl == "VOUT2" ? 1 : befehl == "STATUS" ? 2 : -2;
        return cr + 1;
    },
    [](int k, int gen) {
        if (k == 2)
            return QByteArray::number(fgMotechStatus) + "\r\n";
        return QByteArray::number(fgCode(k, gen, 2) / 100.0, 'f', 2) + "\r\n";
    },
    [](TFgTreiber& ds) {
        TSerialInterface& t = *ds[0];
        const int m = fgMotechMuster(t);
        return std::vector<int>{int(std::lround(double(t.getInput(0)) * 100)), int(std::lround(double(t.getInput(1)) * 100)),
                                m == 0 ? 0 : m == fgMotechErwartet() ? fgCode(2, 1, 2) : -1};
    },
    [](AntwortFolge& f) { f.neuerTreiber("TMotech_LPS305"); },
    {},
    "OK\r\n",
    {2},
};

// Modbus RTU: two drivers reading holding registers of unit 1 on one line, registers 1-2 and
// 11-12 (addresses 0 and 10 on the wire), each register a channel; a read is answered with
// unit, function, byte count, the registers high byte first and the CRC.
TModbusRTU& fgModbusTreiber(std::unique_ptr<TSerialInterface>& platz, int com, int start)
{
    auto* d = new TModbusRTU(3);
    platz.reset(d);
    d->setComIndex(com);
    d->getCate()->SetBaudRate(TBaudRate::br115200);
    d->mbRegisterAdress = start;
    d->TimeOut = 1000;
    d->DataPort->SetModbusFunktion(3, 2);
    d->getPinListe();
    return *d;
}
const TFgGeraet fgModbusRtu{
    "Modbus RTU (two drivers on one line)",
    {"register 1", "register 2", "register 11", "register 12"},
    3,
    8000,
    [](const QByteArray& p, int& k) {
        if (p[0] != 0x01)
            return -1;
        if (p.size() < 8)
            return 0;
        if (p[1] != 0x03 || fgMitCrc(p.left(6)) != p.left(8))
            return -1;
        const int adresse = (uint8_t(p[2]) << 8) | uint8_t(p[3]);
        k = adresse == 0 ? 0 : adresse == 10 ? 2 : -1;
        return 8;
    },
    [](int k, int gen) {
        const int a = fgCode(k, gen, 3), b = fgCode(k + 1, gen, 3);
        return fgMitCrc(fgBytes({0x01, 0x03, 0x04, a >> 8, a & 0xFF, b >> 8, b & 0xFF}));
    },
    [](TFgTreiber& ds) {
        std::vector<int> c;
        for (auto* d : ds)
            for (int r = 0; r < 2; ++r)
                c.push_back(int(std::lround(double(static_cast<TModbusRTU*>(d)->DataPort->PinListe[size_t(r)]->GetStatus()))));
        return c;
    },
    [](AntwortFolge& f) {
        std::unique_ptr<TSerialInterface> zweiter;
        fgModbusTreiber(f.ersterPlatz(), 3, 1);
        fgModbusTreiber(zweiter, 3, 11);
        f.weitere.push_back(std::move(zweiter));
    },
    // Unit 1; the send clock falls every other step.
    [](TFgTreiber& ds, int schritt) {
        for (auto* d : ds) {
            d->setOutput(0, 1);
            d->setOutput(1, schritt % 2 ? 0 : 5.0L);
        }
    },
    {},
    {},
    2,
};

const TFgGeraet* const fgGeraete[] = {&fgDlpio8, &fgDlpio8Gemischt, &fgCompulab, &fgSios, &fgAd210, &fgFtIntelligent, &fgMotech, &fgModbusRtu};

class AntwortFolgeJe : public AntwortFolge, public ::testing::WithParamInterface<int> {
protected:
    const TFgGeraet& geraet() { return *fgGeraete[GetParam()]; }
    // A run with answers at once first: the fake and the inputs agree.
    void gesund()
    {
        TFgErgebnis e;
        lauf(geraet(), {TFgArt::Puenktlich}, e);
    }
};

TEST_P(AntwortFolgeJe, StrayBytesBehindAnswersAreRefusedAndCounted)
{
    const TFgGeraet& g = geraet();
    gesund();
    for (const TFgFall& f : {TFgFall{TFgArt::Nachlauf, 1, 1}, TFgFall{TFgArt::Nachlauf, 2, 1}, TFgFall{TFgArt::Nachlauf, 2, 7}}) {
        SCOPED_TRACE(f.name());
        TFgErgebnis e;
        lauf(g, f, e);
    }
}

TEST_P(AntwortFolgeJe, StallWithTheAnswerWaitingIsNoSilence)
{
    TFgErgebnis e;
    lauf(geraet(), {TFgArt::Stau}, e);
}

TEST_P(AntwortFolgeJe, LateTwinNeverOverwritesTheNewerAnswer)
{
    TFgErgebnis e;
    lauf(geraet(), {TFgArt::Zwilling, 0, 1, 25}, e);
}

TEST_P(AntwortFolgeJe, StopAndStartWhileAnswersAreLate)
{
    TFgErgebnis e;
    lauf(geraet(), {TFgArt::Neustart}, e);
}

// One answer lost among answers in time costs about a stale time: another channel reads again
// within two, and the loss is one log line, not a late device.
TEST_P(AntwortFolgeJe, OneLostAnswerCostsAboutAStaleTime)
{
    const TFgGeraet& g = geraet();
    TFgErgebnis e;
    lauf(g, {TFgArt::EinVerlust}, e);
    if (HasFatalFailure() || HasNonfatalFailure())
        return;
    ASSERT_GE(e.wiederLesenMs, 0) << g.name << ": no other channel read again after the lost answer";
    EXPECT_LE(e.wiederLesenMs, int64_t(2 * e.frist + 2 * e.takt))
        << g.name << ": another channel read again " << e.wiederLesenMs << " ms (" << e.wiederLesenMs / e.takt
        << " ticks of " << e.takt << " ms) after the lost answer, stale time " << e.frist << " ms";
    EXPECT_FALSE(e.verlustLog.join('\n').contains(QStringLiteral("antwortet verspätet")))
        << g.name << ": the lost answer reads as a late device:\n" << e.verlustLog.join('\n').toStdString();
    EXPECT_EQ(e.verlustLog.size(), 1) << g.name << ": the lost answer should be one log line:\n"
                                      << e.verlustLog.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Geraete, AntwortFolgeJe, ::testing::Range(0, int(std::size(fgGeraete))),
                         [](const ::testing::TestParamInfo<int>& i) {
                             std::string n;
                             for (char c : std::string(fgGeraete[i.param]->name))
                                 if (std::isalnum(uint8_t(c)))
                                     n += c;
                                 else if (c == '(')
                                     break;
                             return n;
                         });

// The DLP-IO8 with channel 1 a digital output and channels 2..8 analog inputs.
const TFgGeraet fgDlpAusgang{
    "DLP-IO8 with an output",
    {"CH1 (output)", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"},
    4,
    62,
    fgDlpFrage,
    fgDlpAntwort,
    [](TFgTreiber& ds) {
        std::vector<int> c{0};
        for (int i = 0; i < 7; ++i)
            c.push_back(fgWort(*ds[0], i, 5.0, 1023));
        return c;
    },
    [](AntwortFolge& f) {
        auto& t = static_cast<TDLP_IO8&>(f.neuerTreiber("TDLP_IO8"));
        TPin& aus = *t.Port().PinListe[0];
        aus.PinType = ptDigital;
        aus.Direction = pdOutput;
        t.getPinListe();
        t.setOutput(0, 0);
    },
    {},
    {},
    {},
    1,
    {},
    {0},
};

// A write carries no answer: an output changed goes out in the step that sees the change,
// whatever question the inputs hold, while they answer late or lose answers.
TEST_F(AntwortFolge, DlpIo8OutputChangeGoesOutInTheStepThatSeesIt)
{
    for (const TFgFall& f : {TFgFall{TFgArt::Puenktlich}, TFgFall{TFgArt::Spaet, 0, 1, 25}, TFgFall{TFgArt::Verluste, 0, 5}}) {
        SCOPED_TRACE(f.name());
        bool hoch = false;
        int wechsel = 0, spaete = 0;
        int offenSeit = -1; // the tick of a change not on the line yet
        qsizetype vorher = 0;
        TFgErgebnis e;
        const auto gesehen = [&] { return dev->received().count(hoch ? '1' : 'Q') > vorher; };
        lauf(fgDlpAusgang, f, e, [&](int nr) {
            if (offenSeit >= 0) {
                if (!gesehen())
                    return true;
                ADD_FAILURE() << "change " << wechsel << " of CH1 (to " << (hoch ? "high" : "low")
                              << ") was not on the line after the step that saw it; it went out " << nr - offenSeit
                              << " ticks later (a tick every " << e.takt << " ms, stale time " << e.frist << " ms)";
                offenSeit = -1;
                return ++spaete < 3;
            }
            if (nr % 4 != 3)
                return true;
            hoch = !hoch;
            vorher = dev->received().count(hoch ? '1' : 'Q');
            treiber->setOutput(0, hoch ? 5.0L : 0.0L);
            treiber->MachEsJetzt();
            ++wechsel;
            if (!serialkit::waitUntil(gesehen, 1000))
                offenSeit = nr;
            return true;
        });
        EXPECT_LT(offenSeit, 0) << "change " << wechsel << " of CH1 never went out in the run";
        if (spaete == 0)
            EXPECT_GE(wechsel, 10) << "the run saw too few changes";
    }
}

} // namespace
