#pragma once
// A meter's stream simulated with a clock of its own, driving the frame reader of a meter row on
// its COM port (the frame timer's bursts) or on its cable (the 200 ms ticks), through random
// mixes of what meters do: any pace from 0.2 to 4 s, function changes either way, frames that
// lost leading or trailing bytes, pieces and noise glued before a frame or alone, pauses inside a
// frame, replugs, reads split anywhere. Checked at every step:
// - no frame is read that the meter did not send whole (what is read is a value some frame had);
// - a whole frame whose three bounded predecessors were whole frames of its length, each within
//   one read of the reader, is read (a fault or a function change costs at most three frames).
// Left out, and counted: streams the reader cannot tell from another meter's. A unit is what lies
// between two bounds (a pause longer than a frame time or a quiet tick, the end bytes of a
// line; on a burst row, the UT70D, each of the frame timer's bursts). Bytes that came before a
// cable was replugged and were not read yet are lost with it. Where a unit that is no whole
// frame has a length the meter's frames have, or the same length other than a frame's comes
// three times among eight units in a row (units shorter than any frame of the row's shape are no
// frames and do not count), or, on a burst row, a burst is several frames long, the same bytes at
// the same times are what a meter of that length (or sending two frames at once) sends, and need
// another reading.

#include "drivers/dmm/hidmultimeter.h"
#include "drivers/dmm/modelle.h"
#include "drivers/dmm/serialmultimeter.h"
#include "drivers/dmm/vc850.h"
#include "drivers/dmm/vc9x0.h"
#include "platform/clock.h"
#include "tests/drivers/dmm/hid_testhelper.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace messstrom {

enum class TWeg : uint8_t { Com, StatusKabel, ZaehlKabel };

struct TReihe {
    const char* name;
    TWeg weg;
    TModell modell;          // the COM row (its shape and frame time)
    hidmulti::TModell kabel; // the cable's protocol number
    QByteArray ende;         // what ends a frame on the wire
    int laengeA, laengeB;    // the data of the meter's two functions
    // Random data of n bytes that the row reads as a frame.
    QByteArray (*daten)(std::mt19937& Zufall, int n, uint32_t Nummer);
};

// The rows the simulation drives.
inline const std::vector<TReihe>& reihen();

struct TErgebnis {
    uint64_t stroeme = 0;      // run
    uint64_t ausgelassen = 0;  // left out: another meter's bytes
    uint64_t frames = 0;       // whole frames sent
    uint64_t faellig = 0;      // whole frames that had to be read
    uint64_t gelesen = 0;      // frames read
    std::string fehler;        // the first finding, empty: none
};

// One stream of row `Reihe` from `Saat`; adds to `E` (and sets E.fehler at a finding).
inline void strom(const TReihe& Reihe, uint64_t Saat, TErgebnis& E);


namespace detail {

inline int zahl(std::mt19937& z, int von, int bis) { return bis <= von ? von : von + int(z() % uint32_t(bis - von + 1)); }

// Digits, the frame's number in the stream first: two frames never read alike.
inline QByteArray ziffern(std::mt19937& z, int n, uint32_t Nummer)
{
    QByteArray d(n, '0');
    for (int i = 0; i < n; ++i)
        d[i] = char('0' + (i < 4 ? (Nummer >> (4 * (3 - i))) & 7 : z() % 10));
    for (int i = 4; i < n && i < 8; ++i)
        d[i] = char('0' + z() % 10);
    return d;
}
inline QByteArray ut803(std::mt19937& z, int n, uint32_t Nummer)
{
    QByteArray d = ziffern(z, n, Nummer);
    d[5] = char(0x30 + z() % 16); // the function, '0' .. '?'
    return d;
}
// HyTec 82xxx: "P 250 Pa" (8 characters), "P 1013.2 hPa" (12).
inline QByteArray h82xxx(std::mt19937& z, int n, uint32_t Nummer)
{
    QByteArray d = n == 8 ? "P " + ziffern(z, 3, 0).right(3) + " Pa" : "P " + ziffern(z, 4, 0) + "." + ziffern(z, 1, 0) + " hPa";
    for (int i = 2; i < 5 && Nummer > 0; ++i)
        d[i] = char('0' + (Nummer >> (3 * (i - 2))) % 8 + (i == 2 ? 1 : 0));
    return d;
}
// UT70D: bytes 6 .. 9 digits as low nibbles; the others any but the lead-in first.
inline QByteArray ut70d(std::mt19937& z, int n, uint32_t Nummer)
{
    QByteArray d(n, '\0');
    for (int i = 0; i < n; ++i)
        d[i] = char(0x80 | (z() % 0x60));
    for (int i = 6; i < 10; ++i)
        d[i] = char(0x30 | (z() % 10));
    d[0] = char(0x80 | (Nummer & 0x3F));
    d[1] = char(0x80 | ((Nummer >> 6) & 0x3F));
    return d;
}

} // namespace detail

inline const std::vector<TReihe>& reihen()
{
    static const std::vector<TReihe> r = {
        {"VC 940", TWeg::Com, VC9x0, hidmulti::VC9x0USB, "\r\n", 9, 11, detail::ziffern},
        {"VC 850", TWeg::Com, VC850, hidmulti::VC850, "\r\n", 11, 12, detail::ziffern},
        {"VC 870", TWeg::Com, VC870, hidmulti::VC870, "\r\n", 21, 23, detail::ziffern},
        {"UT803", TWeg::Com, UT803, hidmulti::UT803, "\r\n", 7, 9, detail::ut803},
        {"HyTec 82xxx", TWeg::Com, HyTec82xxx, hidmulti::VC850, "\r", 8, 12, detail::h82xxx},
        {"VC 940 cable", TWeg::StatusKabel, VC9x0, hidmulti::VC9x0USB, "\r\x8A", 9, 11, detail::ziffern},
        {"VC 850 cable", TWeg::ZaehlKabel, VC850, hidmulti::VC850, "\r\n", 11, 12, detail::ziffern},
        // Bursts without end bytes, some with the lead-in 0xE2 before them (no cable).
        {"UT70D", TWeg::Com, UT70D, hidmulti::UT61E, "", 12, 14, detail::ut70d},
    };
    return r;
}

namespace detail {

constexpr int kTickMs = 200;
const QByteArray kRauschen("zq#<>^~");

// What a reader handed on, as the meter's data: without end bytes (of a row that has them) and
// lead-in.
inline QByteArray normal(QByteArray f, bool Ende, bool Vorsatz)
{
    while (Ende && !f.isEmpty() && (f.back() == '\r' || f.back() == '\n' || uint8_t(f.back()) == 0x8A))
        f.chop(1);
    if (Vorsatz && !f.isEmpty() && uint8_t(f.front()) == 0xE2)
        f.remove(0, 1);
    return f;
}

// The COM row's reader: every frame it reads is recorded, as it came.
class ComLeser : public TSerialMultimeter {
public:
    explicit ComLeser(TModell Modell)
    {
        ZeileAnwenden(ProtokollZeile(Modell));
        TimerStoppen();
    }
    bool CreateMesswert() override
    {
        gelesen.push_back(DatenPuffer);
        return true;
    }
    using TSerialMultimeter::StossBeginnt;
    using TSerialMultimeter::StossEndet;
    std::vector<QByteArray> gelesen;
};

template <class B> class KabelLeser : public B {
public:
    explicit KabelLeser(hidmulti::TModell Modell) : B(Modell) {}
    bool CreateMesswert() override
    {
        gelesen.push_back(this->DatenPuffer);
        return true;
    }
    std::vector<QByteArray> gelesen;
};

struct TByte {
    uint64_t t;
    char b;
    int frame;  // -1: noise or a piece
    int lesung; // the read it came in
};
struct TFrame {
    QByteArray daten;
    bool ganz = true;        // all its data went out (what a reader may show)
    bool vollstaendig = true; // ... and all its end bytes
};

} // namespace detail

inline void strom(const TReihe& R, uint64_t Saat, TErgebnis& E)
{
    using namespace detail;
    std::mt19937 z(uint32_t(Saat ^ (Saat >> 32)));
    const int frameMs = R.weg == TWeg::Com ? int(ProtokollZeile(R.modell).FrameMs) : kTickMs;
    const bool stoss = R.ende.isEmpty();
    const int pace = zahl(z, 200, 4000);
    const int anzahl = zahl(z, 10, 30);
    const int fehlerProzent = zahl(z, 0, 50);
    std::vector<TByte> bytes;
    std::vector<TFrame> frames;
    std::vector<uint64_t> stecken; // replugs (the port or cable opened anew), the first at 0
    stecken.push_back(0);
    int lesung = 0;
    uint64_t t = uint64_t(zahl(z, 0, pace));
    const auto senden = [&](uint64_t Ab, const QByteArray& b, int Frame, bool Teilen) {
        // Reads split anywhere: up to three, a few ms apart.
        std::vector<int> schnitte{0, int(b.size())};
        if (Teilen)
            for (int k = zahl(z, 0, 2); k > 0 && b.size() > 1; --k)
                schnitte.push_back(zahl(z, 1, int(b.size()) - 1));
        std::sort(schnitte.begin(), schnitte.end());
        uint64_t u = Ab;
        for (size_t s = 0; s + 1 < schnitte.size(); ++s) {
            if (schnitte[s] == schnitte[s + 1])
                continue;
            ++lesung;
            for (int i = schnitte[s]; i < schnitte[s + 1]; ++i)
                bytes.push_back({u, b[i], Frame, lesung});
            u += uint64_t(zahl(z, 1, 12));
        }
        return u;
    };
    const auto stueck = [&](int L) {
        if (z() % 2)
            return kRauschen.left(zahl(z, 1, 5));
        return R.daten(z, L, uint32_t(z() % 4096)).left(zahl(z, 1, L - 1));
    };
    bool b = false;
    for (int k = 0; k < anzahl; ++k) {
        if (z() % 8 == 0)
            b = !b; // a function change
        const int L = b ? R.laengeB : R.laengeA;
        TFrame f;
        f.daten = R.daten(z, L, uint32_t(k + 1));
        QByteArray draht = f.daten + R.ende;
        if (R.modell == UT70D && R.weg == TWeg::Com && z() % 3 == 0)
            draht.prepend('\xE2'); // the lead-in some frames carry
        if (k == 0 && z() % 2)
            draht = draht.mid(zahl(z, 1, int(draht.size()) - 1)), f.ganz = f.vollstaendig = false; // the port opened mid-frame
        int fehler = int(z() % 100) < fehlerProzent ? zahl(z, 0, 5) : -1;
        uint64_t pauseMitte = 0;
        qsizetype teil = draht.size();
        switch (fehler) {
        case 0: // lost leading bytes
            draht.remove(0, zahl(z, 1, 2));
            f.ganz = f.vollstaendig = false;
            break;
        case 1: // lost trailing bytes
            draht.chop(zahl(z, 1, 2));
            f.ganz = draht.size() >= f.daten.size() + (draht.startsWith('\xE2') && R.modell == UT70D ? 1 : 0);
            f.vollstaendig = false;
            break;
        case 2: // a piece or noise glued before it, in its read
            t = senden(t, stueck(L), -1, false);
            break;
        case 3: // a piece or noise alone, between frames
            if (pace > 2 * frameMs + 200) {
                const uint64_t vorher = uint64_t(zahl(z, frameMs + 50, pace - frameMs - 100));
                if (t > vorher)
                    senden(t - vorher, stueck(L), -1, z() % 2);
            }
            break;
        case 4: // a pause inside the frame
            teil = zahl(z, 1, int(draht.size()) - 1);
            pauseMitte = uint64_t(zahl(z, 2 * frameMs + 50, 1500));
            break;
        case 5: // replugged: the port or cable opened anew, the meter maybe mid-frame
            stecken.push_back(t - std::min<uint64_t>(t, uint64_t(zahl(z, 1, 40))));
            if (z() % 2)
                draht = draht.mid(zahl(z, 1, int(draht.size()) - 1)), f.ganz = f.vollstaendig = false;
            break;
        default:
            break;
        }
        if (draht.isEmpty())
            continue;
        frames.push_back(f);
        const int id = int(frames.size()) - 1;
        uint64_t u = senden(t, draht.left(teil), id, true);
        if (teil < draht.size())
            senden(u + pauseMitte, draht.mid(teil), id, true);
        t += uint64_t(pace) * uint64_t(zahl(z, 95, 105)) / 100 + pauseMitte;
    }
    std::stable_sort(bytes.begin(), bytes.end(), [](const TByte& a, const TByte& c) { return a.t < c.t; });

    // The reader, its reads as its timers make them; each byte's read (burst or tick) noted.
    std::vector<int> leseStoss(bytes.size(), -1);
    std::vector<QByteArray> gelesen;
    std::vector<size_t> gelesenBis; // how many bytes had come when each read ended
    const uint64_t kabelPhase = uint64_t(zahl(z, 1, kTickMs)); // the cable's first tick
    std::map<int, uint64_t> stossZuletzt; // COM: when the reader last had bytes of each burst
    std::vector<bool> verloren(bytes.size(), false); // cable: gone with the cable before a tick read them
    {
        platform::ScopedFakeClock uhr;
        // The stream's times from the clock's start: a clock never goes back.
        const uint64_t basis = uhr.clock.tickMs();
        const auto stellen = [&](uint64_t T) { uhr.clock.advanceMs(int64_t(basis + T) - int64_t(uhr.clock.tickMs())); };
        size_t naechsterStecker = 1;
        if (R.weg == TWeg::Com) {
            ComLeser m(R.modell);
            m.setAnschluss(0);
            const auto festhalten = [&](size_t Bis) {
                for (size_t g = gelesen.size(); g < m.gelesen.size(); ++g) {
                    gelesen.push_back(m.gelesen[g]);
                    gelesenBis.push_back(Bis);
                }
            };
            int stossNr = 0;
            bool offen = false;
            uint64_t anfang = 0;
            uint64_t bis = 0;
            QByteArray dazu;
            const auto ende = [&](size_t Bis) {
                stellen(bis);
                m.StossEndet(dazu, basis + bis);
                stossZuletzt[stossNr] = dazu.isEmpty() ? anfang : bis;
                dazu.clear();
                offen = false;
                ++stossNr;
                festhalten(Bis);
            };
            for (size_t i = 0; i < bytes.size();) {
                if (offen && bytes[i].t > bis)
                    ende(i);
                if (naechsterStecker < stecken.size() && stecken[naechsterStecker] <= bytes[i].t) {
                    if (offen)
                        ende(i);
                    stellen(stecken[naechsterStecker]);
                    m.setAnschluss(0);
                    ++naechsterStecker;
                    continue;
                }
                // One read: the bytes that came at this moment.
                size_t j = i;
                QByteArray lesen;
                for (; j < bytes.size() && bytes[j].lesung == bytes[i].lesung; ++j) {
                    lesen += bytes[j].b;
                    leseStoss[j] = stossNr;
                }
                if (offen) {
                    dazu += lesen;
                } else {
                    stellen(bytes[i].t);
                    m.StossBeginnt(lesen, basis + bytes[i].t);
                    anfang = bytes[i].t;
                    offen = true;
                    bis = bytes[i].t + uint64_t(frameMs);
                }
                i = j;
            }
            if (offen)
                ende(bytes.size());
        } else {
            hidkit::HidStandIn hid;
            hidkit::FakeHid& kabel = hid.add("/dev/hidraw5", 0x1A86, 0xE008, "USB-Serial Cable");
            std::unique_ptr<THIDMultimeter> mp;
            std::vector<QByteArray>* liste = nullptr;
            if (R.weg == TWeg::StatusKabel) {
                auto* k = new KabelLeser<TVC9x0USB>(R.kabel);
                liste = &k->gelesen;
                mp.reset(k);
            } else {
                auto* k = new KabelLeser<TVC850USB>(R.kabel);
                liste = &k->gelesen;
                mp.reset(k);
            }
            THIDMultimeter& m = *mp;
            vonHand(m);
            QString fehlerText;
            THIDGeraet geraet("/dev/hidraw5", hid.open("/dev/hidraw5", fehlerText));
            m.Starten(&geraet);
            m.OnReceiveTimer(); // the run's first tick drops what came before
            const uint64_t phase = kabelPhase;
            size_t i = 0;
            const uint64_t letzte = bytes.empty() ? 0 : bytes.back().t;
            for (uint64_t T = phase, tick = 0; !bytes.empty() && T <= letzte + 2 * kTickMs; T += kTickMs, ++tick) {
                for (; naechsterStecker < stecken.size() && stecken[naechsterStecker] <= T; ++naechsterStecker) {
                    // What came before the cable went away and was not read yet is lost with it.
                    for (; i < bytes.size() && bytes[i].t < stecken[naechsterStecker]; ++i)
                        verloren[i] = true;
                    m.GeraetWeg();
                }
                QList<QByteArray> berichte;
                for (; i < bytes.size() && bytes[i].t <= T;) {
                    size_t j = i;
                    QByteArray lesen;
                    for (; j < bytes.size() && bytes[j].lesung == bytes[i].lesung; ++j) {
                        lesen += bytes[j].b;
                        leseStoss[j] = int(tick);
                    }
                    berichte += R.weg == TWeg::StatusKabel ? statusBerichte(lesen) : countBerichte(lesen);
                    i = j;
                }
                kabel.reports(berichte);
                kabel.report(hex("00F000000000000000"));
                m.OnReceiveTimer();
                for (size_t g = gelesen.size(); g < liste->size(); ++g) {
                    gelesen.push_back((*liste)[g]);
                    gelesenBis.push_back(i);
                }
            }
            m.Anhalten();
        }
    }

    if (std::getenv("TESSEL_MESSSTROM_ZEIGEN")) {
        // The stream as the reader met it: each read with its time and frame, then what was read.
        for (size_t j = 0; j < bytes.size();) {
            size_t k = j;
            QByteArray l;
            for (; k < bytes.size() && bytes[k].lesung == bytes[j].lesung; ++k)
                l += bytes[k].b;
            std::fprintf(stderr, "%8llu ms  frame %3d  read %3d: %s\n", (unsigned long long)bytes[j].t, bytes[j].frame, leseStoss[j],
                         l.toHex(' ').constData());
            j = k;
        }
        for (size_t st = 1; st < stecken.size(); ++st)
            std::fprintf(stderr, "replug at %llu ms\n", (unsigned long long)stecken[st]);
        for (size_t g = 0; g < gelesen.size(); ++g)
            std::fprintf(stderr, "read after byte %zu: %s\n", gelesenBis[g], gelesen[g].toHex(' ').constData());
    }
    // Bytes the reader never had are no part of the stream it met: their frames are not whole.
    for (size_t j = 0; j < bytes.size(); ++j)
        if (verloren[j] && bytes[j].frame >= 0)
            frames[size_t(bytes[j].frame)].ganz = frames[size_t(bytes[j].frame)].vollstaendig = false;
    for (size_t j = bytes.size(); j-- > 0;)
        if (verloren[j]) {
            bytes.erase(bytes.begin() + ptrdiff_t(j));
            leseStoss.erase(leseStoss.begin() + ptrdiff_t(j));
        }
    // Safety: every frame read is one the meter sent whole.
    std::set<QByteArray> gesendet;
    for (const TFrame& f : frames)
        if (f.ganz)
            gesendet.insert(f.daten);
    ++E.stroeme;

    // The units between bounds, as the reader may know them.
    struct TEinheit {
        size_t von, bis;
        int frame = -1; // the whole frame it is, -1: none
        bool gebunden = true;
        bool eineLesung = true;
        int stecker = 0;
    };
    std::vector<TEinheit> einheiten;
    const auto endeBei = [&](size_t j) { // the bytes up to j end a line
        if (stoss)
            return false;
        if (R.ende.size() == 1)
            return bytes[j].b == '\r' || bytes[j].b == '\n';
        return j >= 1 && bytes[j - 1].b == R.ende[0] && bytes[j].b == R.ende[1];
    };
    {
        // The replug a byte came behind, and whether it is the first byte since.
        const auto stecker = [&](size_t j) {
            return int(std::upper_bound(stecken.begin(), stecken.end(), bytes[j].t) - stecken.begin()) - 1;
        };
        size_t s = 0;
        for (size_t j = 1; j <= bytes.size(); ++j) {
            bool grenze = j == bytes.size();
            if (!grenze) {
                // On the COM port a pause counts from when the reader last had bytes: bytes that came
                // after a burst's first read are known at its tick only.
                const uint64_t zuletzt = stossZuletzt.count(leseStoss[j - 1]) && leseStoss[j] != leseStoss[j - 1]
                                             ? std::max(bytes[j - 1].t, stossZuletzt[leseStoss[j - 1]])
                                             : bytes[j - 1].t;
                const uint64_t luecke = bytes[j].t - zuletzt;
                // A burst row takes each of the frame timer's bursts as its frame: every burst
                // begins at a bound.
                if (R.weg != TWeg::Com)
                    grenze = leseStoss[j] - leseStoss[j - 1] >= 2;
                else
                    grenze = stoss ? leseStoss[j] != leseStoss[j - 1] : luecke > uint64_t(frameMs);
                grenze = grenze || endeBei(j - 1) || stecker(j) != stecker(j - 1);
            }
            if (!grenze)
                continue;
            TEinheit e{s, j};
            e.stecker = stecker(s);
            const uint64_t offen = stecken[size_t(e.stecker)];
            if (s == 0 || bytes[s - 1].t < offen) {
                // The first bytes since the port or cable opened: bounded only behind a pause.
                if (R.weg == TWeg::Com)
                    e.gebunden = bytes[s].t - offen > uint64_t(frameMs);
                else
                    e.gebunden = int64_t(leseStoss[s]) > (int64_t(offen) - int64_t(kabelPhase) + kTickMs - 1) / kTickMs;
            }
            const int f = bytes[s].frame;
            bool ganz = f >= 0 && frames[size_t(f)].vollstaendig;
            for (size_t q = s; q < j && ganz; ++q)
                ganz = bytes[q].frame == f;
            if (ganz) {
                // All of the frame's bytes, and none of them elsewhere.
                size_t alle = 0;
                for (const TByte& x : bytes)
                    alle += x.frame == f ? 1 : 0;
                ganz = alle == j - s;
            }
            e.frame = ganz ? f : -1;
            for (size_t q = s; q < j; ++q)
                e.eineLesung = e.eineLesung && leseStoss[q] == leseStoss[s];
            if (R.weg == TWeg::ZaehlKabel) // alone in its tick
                e.eineLesung = e.eineLesung && (s == 0 || leseStoss[s - 1] != leseStoss[s]) &&
                               (j == bytes.size() || leseStoss[j] != leseStoss[s]);
            if (R.weg == TWeg::StatusKabel)
                e.eineLesung = true;
            einheiten.push_back(e);
            s = j;
        }
    }

    // A unit's length as the reader takes it: without a lead-in.
    const auto laenge = [&](const TEinheit& e) {
        return int(e.bis - e.von) - (R.modell == UT70D && stoss && e.bis - e.von > 1 && uint8_t(bytes[e.von].b) == 0xE2 ? 1 : 0);
    };
    if (std::getenv("TESSEL_MESSSTROM_ZEIGEN"))
        for (const TEinheit& e : einheiten)
            std::fprintf(stderr, "unit at %llu ms: %d bytes, frame %d, bounded %d, one read %d, plug %d\n",
                         (unsigned long long)bytes[e.von].t, laenge(e), e.frame, int(e.gebunden), int(e.eineLesung), e.stecker);
    // Left out: the same bytes at the same times as another meter's.
    {
        const std::set<int> laengen{R.laengeA + int(R.ende.size()), R.laengeB + int(R.ende.size())};
        for (size_t a = 0; a < einheiten.size(); ++a) {
            const TEinheit& e = einheiten[a];
            if (e.frame >= 0)
                continue;
            const int n = laenge(e);
            // Units shorter than any frame the row's shape allows are no frames: they do not
            // break a row of frames (a meter of length n with pieces between its frames).
            const int kuerzeste = int(ProtokollZeile(R.modell).Form.Laenge);
            int gleich = 0;
            for (size_t c = a, gezaehlt = 0; c < einheiten.size() && gezaehlt < 8; ++c) {
                if (laenge(einheiten[c]) < kuerzeste)
                    continue;
                ++gezaehlt;
                gleich += einheiten[c].frame < 0 && laenge(einheiten[c]) == n ? 1 : 0;
            }
            // On a burst row a burst of several frames' length is what a meter that sends two
            // frames within one frame time sends.
            const bool mehrere = stoss && std::any_of(laengen.begin(), laengen.end(), [&](int l) { return l > 0 && n > l && n % l == 0; });
            if (laengen.count(n) || gleich >= 3 || mehrere) {
                ++E.ausgelassen;
                return;
            }
        }
    }
    E.frames += gesendet.size();
    E.gelesen += gelesen.size();
    for (size_t g = 0; g < gelesen.size(); ++g) {
        if (!gesendet.count(normal(gelesen[g], !stoss, R.modell == UT70D))) {
            if (E.fehler.empty())
                E.fehler = std::string(R.name) + ", stream " + std::to_string(Saat) + ": read " + gelesen[g].toHex(' ').toStdString() +
                           ", which no frame sent whole had (read " + std::to_string(g + 1) + ")";
            return;
        }
    }
    // Whole frames are read again within the cost: behind three whole frames of its length.
    std::set<QByteArray> gelesenMenge;
    for (const QByteArray& g : gelesen)
        gelesenMenge.insert(normal(g, !stoss, R.modell == UT70D));
    for (size_t a = 3; a < einheiten.size(); ++a) {
        bool faellig = true;
        for (size_t c = a - 3; c <= a && faellig; ++c) {
            const TEinheit& e = einheiten[c];
            faellig = e.frame >= 0 && e.gebunden && e.eineLesung && e.stecker == einheiten[a].stecker &&
                      laenge(e) == laenge(einheiten[a]);
        }
        if (!faellig)
            continue;
        ++E.faellig;
        if (!gelesenMenge.count(frames[size_t(einheiten[a].frame)].daten)) {
            if (E.fehler.empty())
                E.fehler = std::string(R.name) + ", stream " + std::to_string(Saat) + ": frame " +
                           frames[size_t(einheiten[a].frame)].daten.toHex(' ').toStdString() +
                           " not read behind three whole frames of its length (pace " + std::to_string(pace) + " ms)";
            return;
        }
    }
}

} // namespace messstrom
