// Every meter row, on its COM port and through the USB cables that pass its lines, against frames
// written from its protocol's own words (tests/data/meterzeilen/): the shortest and the longest
// frame the protocol allows, bytes it leaves open set to many values, frames it refuses. Each
// frame is read whole, glued to others, behind and between noise, cut at every byte with the next
// frame behind it, and split over two reads at every byte. After every read the meter shows a
// reading some whole frame of the input gave (or what it showed before), never another one;
// every frame it drops is counted. A piece of a frame, or noise, is never the head of a later
// frame: what a read leaves without its end is dropped and counted when the read ends (the frame
// timer's end, a poll tick, a USB tick).
//
// Only the bytes a meter sends are fed: a protocol whose frame is closed by the next frame's
// start shows a frame once the next one has begun.

#include "drivers/dmm/hidmodelle.h"
#include "drivers/dmm/modelle.h"
#include "drivers/dmm/serialmultimeter.h"
#include "drivers/dmm/textmeter.h"
#include "tests/drivers/dmm/hid_testhelper.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "platform/clock.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

// Named: the test files of this folder meet in one unity batch.
namespace meterzeilen_test {

// What a frame of a fixture file must do to the meter.
struct Soll {
    bool verworfen = false;                   // dropped and counted, nothing changes
    std::vector<std::optional<double>> werte; // per channel; nullopt: keeps what it showed
    bool ueberlauf = false;                   // the error pin shows an overload
};

struct Frame {
    std::string name;
    QByteArray bytes;
    Soll soll;
    bool allein = false; // its end cannot be told in a stream: read on its own only
};

// A fixture's frame column: hex byte pairs and "quoted text" (\r \n \t \\ \" \xHH), in any mix.
std::optional<QByteArray> frameBytes(const QByteArray& spalte)
{
    QByteArray b;
    qsizetype i = 0;
    const qsizetype n = spalte.size();
    while (i < n) {
        const char c = spalte[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '"') {
            ++i;
            while (i < n && spalte[i] != '"') {
                if (spalte[i] != '\\') {
                    b += spalte[i++];
                    continue;
                }
                if (++i >= n)
                    return std::nullopt;
                const char e = spalte[i++];
                if (e == 'r')
                    b += '\r';
                else if (e == 'n')
                    b += '\n';
                else if (e == 't')
                    b += '\t';
                else if (e == 'x' && i + 2 <= n) {
                    bool ok = false;
                    b += char(spalte.mid(i, 2).toUInt(&ok, 16));
                    if (!ok)
                        return std::nullopt;
                    i += 2;
                } else
                    b += e;
            }
            if (i >= n)
                return std::nullopt;
            ++i;
        } else {
            bool ok = false;
            b += char(spalte.mid(i, 2).toUInt(&ok, 16));
            if (!ok || i + 2 > n)
                return std::nullopt;
            i += 2;
        }
    }
    return b;
}

// Splits a fixture line at " | " outside quotes.
QList<QByteArray> spalten(const QByteArray& zeile)
{
    QList<QByteArray> s;
    QByteArray t;
    bool inText = false;
    for (qsizetype i = 0; i < zeile.size(); ++i) {
        const char c = zeile[i];
        if (c == '"' && (i == 0 || zeile[i - 1] != '\\'))
            inText = !inText;
        if (c == '|' && !inText) {
            s << t.trimmed();
            t.clear();
        } else
            t += c;
    }
    s << t.trimmed();
    return s;
}

// The frames of a fixture file; a line it cannot read fails the test by its number.
std::vector<Frame> fixture(const char* datei, int kanaele)
{
    std::vector<Frame> frames;
    QFile f(QStringLiteral(TESSEL_TEST_DATA "/meterzeilen/") + QString::fromLatin1(datei));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no fixture " << datei;
        return frames;
    }
    int nr = 0;
    while (!f.atEnd()) {
        QByteArray z = f.readLine();
        ++nr;
        while (z.endsWith('\n') || z.endsWith('\r'))
            z.chop(1);
        if (z.trimmed().isEmpty() || z.trimmed().startsWith('#'))
            continue;
        const QList<QByteArray> s = spalten(z);
        const auto bytes = s.size() >= 3 ? frameBytes(s[1]) : std::nullopt;
        if (!bytes || bytes->isEmpty()) {
            ADD_FAILURE() << datei << ":" << nr << ": no frame";
            continue;
        }
        Frame fr{s[0].toStdString(), *bytes, {}, s.size() >= 4 && s[3] == "allein"};
        const QList<QByteArray> w = s[2].simplified().split(' ');
        if (w.size() == 1 && w[0] == "refuse") {
            fr.soll.verworfen = true;
        } else if (w.size() == kanaele + 1 && (w.back() == "ok" || w.back() == "ol")) {
            fr.soll.ueberlauf = w.back() == "ol";
            for (int k = 0; k < kanaele; ++k) {
                bool ok = true;
                fr.soll.werte.push_back(w[k] == "=" ? std::nullopt : std::optional<double>(w[k].toDouble(&ok)));
                if (!ok)
                    ADD_FAILURE() << datei << ":" << nr << ": value " << w[k].toStdString();
            }
        } else {
            ADD_FAILURE() << datei << ":" << nr << ": expected " << kanaele << " values and ok/ol, or refuse";
            continue;
        }
        frames.push_back(fr);
    }
    return frames;
}

// How a row's frames end, which decides what a reader can tell apart.
enum class Art {
    Fest,    // a fixed length, or a line to its end bytes whose fields or longest length are fixed:
             // glued and cut frames can be told apart
    Mindest, // a line to its end bytes of at least some length: a cut frame glued to the next is
             // itself a longer line; only a cut behind the frame's fields is checked glued
    Burst,   // no end bytes, at least some length: a frame is what comes in one go; glued frames
             // cannot be told from one long frame, so a cut frame is read on its own
    Offen,   // a frame runs from its start byte to the next frame's start byte
    Strom,   // a fixed length without a start or end byte: frames follow each other, and noise or
             // a cut frame shifts every frame after it, which no reader can tell
};

struct Reihe {
    TModell modell;
    const char* datei;
    int kanaele;
    Art art;
    bool haelt;          // a new range or function is held back one frame: settle on the frame first
    int felder;          // the bytes that hold every field the protocol reads; 0: all of a frame
    int mindest;         // Burst: fewer bytes are no frame
    const char* rauschen; // noise as it arrives between frames on this line; nullptr: none told apart
    // Through a USB cable (a HID protocol number) instead of a COM port: count-byte reports of
    // lines to CR LF (one line a tick: of glued lines any may show), or status-byte reports.
    int kabel = -1;
    bool zeilenKabel = false;
    // A read that holds a refused frame beside a good one may show neither: an answer of the
    // wrong length is left whole (Metex), the refused frame's open bytes may end a line where
    // the good one's fields stand (PeakTech 2025A), or a frame cut short before its end makes
    // one line too long with the good one (VC 9x0). Nothing else may show, and the drop is
    // counted, at the latest with the next read.
    bool ganzOderNichts = false;
    // A cut before the first word's end glued to the next line is a line of the same shape: its
    // first word's letters are not fixed, so the cut cannot be told and counted; the reading
    // must still be the next line's own.
    bool schnittUnsichtbar = false;
    // Burst: the reader looks for the frame whose fields fit, so a burst of a cut frame and the
    // next, or noise and a frame, reads as the frame or not at all.
    bool felderPassen = false;
    // ... but a frame cut after these bytes (bit k: after k bytes) with the next one behind it
    // in the same burst still fits: the fields are free text (or, with no end and no length,
    // open bytes and nibbles any byte fills), and the cut frame's bytes and the next one's make
    // fields of the right kind. No reader can tell; only at these cuts may such a burst read as
    // a frame no whole one gave. The cut frame is not read in the other cases.
    uint32_t schnittBlind = 0;
    // The protocol names no end: a piece of at least this many bytes at the end of a read is a
    // frame of its own (0: a piece never is, unless the row's kind says so).
    int stueckFrame = 0;
    // A refused read leaves the meter not ready until its next good frame (its values as they were).
    bool verwirftUnbereit = false;
    // Burst: noise before a frame in one burst (bit i: kRauschenVarianten[i]) that makes a frame
    // whose fields fit, for the same reason; elsewhere noise never reads.
    uint32_t rauschenBlind = 0;
};

const char kRauschen[] = "zq#\x7f";

const Reihe reihen[] = {
    {MetexStandard, "metex.txt", 2, Art::Fest, false, 0, 0, kRauschen, -1, false, true},
    {ME22, "metex.txt", 2, Art::Fest, false, 0, 0, kRauschen, -1, false, true},
    {ME32, "metex.txt", 2, Art::Fest, false, 0, 0, kRauschen, -1, false, true},
    {ME42, "metex.txt", 2, Art::Fest, false, 0, 0, kRauschen, -1, false, true},
    {Metex4Kanal, "metex4kanal.txt", 5, Art::Fest, false, 0, 0, kRauschen},
    {VC6xxStandard, "vc6x0.txt", 1, Art::Fest, false, 0, 0, kRauschen},
    {Protek506, "protek506.txt", 2, Art::Fest, false, 0, 0, "zq#\x7f\r", -1, false, false, true},
    {GDM7xx, "gdm.txt", 2, Art::Offen, false, 25, 0, "\x02zq#"},
    {Scope_DMM750, "gdm.txt", 2, Art::Offen, false, 25, 0, "\x02zq#"},
    {HyTec8903, "hytec8903.txt", 2, Art::Burst, false, 16, 16, nullptr, -1, false, false, false, true, 0xfe00},
    {PCE910, "pce910.txt", 2, Art::Burst, false, 15, 16, nullptr, -1, false, false, false, true, 0x7fc0},
    {VC9x0, "vc9x0.txt", 1, Art::Fest, false, 9, 0, kRauschen, -1, false, true, false, false, 0, 9},
    {VC6x5Standard, "vc6x5.txt", 1, Art::Fest, false, 0, 0, "zq#\x7f\r\n"},
    {VC350alt, "vc350.txt", 2, Art::Burst, false, 11, 12, nullptr, -1, false, false, false, true, 0x782},
    {VC350neu, "vc350.txt", 2, Art::Burst, false, 11, 12, nullptr, -1, false, false, false, true, 0x782},
    {SartoriusWaage, "sartorius.txt", 2, Art::Burst, false, 13, 13, nullptr, -1, false, false, false, true, 0x1c3e},
    {HyTec8711, "hytec8711.txt", 2, Art::Burst, false, 15, 15, nullptr, -1, false, false, false, true},
    {HyTec8851, "hytec8851.txt", 1, Art::Burst, false, 9, 9, nullptr, -1, false, false, false, true},
    {HyTec8856, "hytec8856.txt", 2, Art::Burst, false, 23, 23, nullptr, -1, false, false, false, true, 0x7e00},
    {VC8x0, "vc8x0.txt", 1, Art::Fest, false, 0, 0, kRauschen},
    {UT803, "ut803.txt", 2, Art::Fest, false, 0, 0, kRauschen},
    {UT803II, "ut803.txt", 2, Art::Fest, false, 0, 0, kRauschen},
    {DPM8xx, "dpm8xx.txt", 1, Art::Fest, false, 0, 0, kRauschen},
    {Benning_MM10, "benning.txt", 1, Art::Strom, false, 0, 0, nullptr},
    {PeakTech3430, "peaktech3430.txt", 2, Art::Fest, true, 0, 0, kRauschen},
    {DT4000ZC, "dt4000zc.txt", 1, Art::Fest, false, 0, 0, kRauschen},
    {VA18B, "dt4000zc.txt", 1, Art::Offen, false, 0, 0, nullptr},
    {PCET390, "pcet390.txt", 4, Art::Strom, false, 15, 0, nullptr},
    {HC608, "hc608.txt", 1, Art::Fest, true, 0, 0, kRauschen},
    {MetexMS1280, "ms1280.txt", 3, Art::Strom, false, 0, 0, nullptr, -1, false, false, false, false, 0, 0, true},
    {LX1108, "lx1108.txt", 4, Art::Strom, false, 0, 0, nullptr},
    {VC850, "vc850.txt", 2, Art::Mindest, false, 11, 0, "zq#\x7f\r\n", hidmulti::VC850, true},
    {VC850, "vc850.txt", 2, Art::Mindest, false, 11, 0, "zq#\x7f\r\n", hidmulti::VC830, true},
    {VC870, "vc870.txt", 3, Art::Mindest, true, 21, 0, "zq#\x7f\r\n", hidmulti::VC870, true},
    {UT61E, "ut61e.txt", 2, Art::Fest, false, 0, 0, kRauschen, hidmulti::UT61E, true},
    {UT803, "ut803.txt", 2, Art::Fest, false, 0, 0, kRauschen, hidmulti::UT803, true},
    {UT803II, "ut803.txt", 2, Art::Fest, false, 0, 0, kRauschen, hidmulti::UT803II, true},
    {VC8x0, "vc8x0.txt", 1, Art::Fest, false, 0, 0, kRauschen, hidmulti::VC8x0USB, false},
    {VC850, "vc850.txt", 2, Art::Mindest, false, 11, 0, "zq#\x7f\r\n"},
    {VC870, "vc870.txt", 3, Art::Mindest, true, 21, 0, "zq#\x7f\r\n", -1, false, false, false, false, 0, 23},
    {UT61E, "ut61e.txt", 2, Art::Fest, false, 0, 0, kRauschen},
    {UT70B, "ut70b.txt", 2, Art::Burst, false, 7, 12, nullptr, -1, false, false, false, false, 0x7e, 0, false, 0xf},
    {UT70D, "ut70d.txt", 2, Art::Burst, false, 10, 12, nullptr, -1, false, false, false, false, 0x7fe},
    {PeakTech2025A, "peaktech2025a.txt", 2, Art::Fest, true, 0, 0, kRauschen, -1, false, true},
    {PeakTech2035A, "peaktech2025a.txt", 2, Art::Fest, true, 0, 0, kRauschen, -1, false, true},
    {PeakTech2040, "peaktech2025a.txt", 2, Art::Fest, true, 0, 0, kRauschen, -1, false, true},
};

const char* modellName(const Reihe& r)
{
    if (r.kabel >= 0) {
        for (const hidmulti::TModellName& n : hidmulti::ModellNamen())
            if (n.Modell == r.kabel)
                return n.Name;
        return hidmulti::ProtokollZeile(hidmulti::TModell(r.kabel)).Klasse;
    }
    const TModell m = r.modell;
    for (const TModellName& n : ModellNamen())
        if (n.Modell == m)
            return n.Name;
    return ProtokollZeile(m).Klasse;
}

// What the meter shows: its channels and its overload; it stays ready throughout.
struct Stand {
    bool ready = true;
    std::vector<double> werte;
    bool ueberlauf = false;
};

bool gleich(const Stand& a, const Stand& b)
{
    if (a.ready != b.ready || a.ueberlauf != b.ueberlauf || a.werte.size() != b.werte.size())
        return false;
    for (size_t k = 0; k < a.werte.size(); ++k)
        if (std::fabs(a.werte[k] - b.werte[k]) > 1e-9 * std::max({1.0, std::fabs(a.werte[k]), std::fabs(b.werte[k])}))
            return false;
    return true;
}

std::string zeigen(const Stand& s)
{
    std::string t = s.ready ? "[" : "not ready [";
    for (size_t k = 0; k < s.werte.size(); ++k)
        t += (k ? " " : "") + QByteArray::number(s.werte[k], 'g', 12).toStdString();
    return t + (s.ueberlauf ? "] overload" : "]");
}

Stand nach(const Stand& vorher, const Soll& soll)
{
    Stand s = vorher;
    s.ready = true;
    for (size_t k = 0; k < soll.werte.size() && k < s.werte.size(); ++k)
        if (soll.werte[k])
            s.werte[k] = *soll.werte[k];
    s.ueberlauf = soll.ueberlauf;
    return s;
}

// The reading before each case: every channel at a value no frame shows.
constexpr double kVorher = 7.25;

// A meter of a row, its reception driven by the test.
class Messgeraet {
public:
    virtual ~Messgeraet() = default;
    // One read of the meter: the bytes arrive, then its reception runs as its timers would.
    virtual void liest(const QByteArray& bytes) = 0;
    // The line is quiet for longer than a frame.
    virtual void pause() {}
    // Half-read bytes gone, every channel at kVorher, ready, no overload.
    virtual void vorher() = 0;
    virtual Stand stand() const = 0;
    virtual int32_t verworfen() const = 0;
    virtual int kanaele() const = 0;
};

template <class M> void markieren(M& m)
{
    for (int k = 1; k <= m.KanalAnz(); ++k)
        m.SetMesswert(k, kVorher);
    m.SetMesswertString({});
    m.Ready.store(true);
}

template <class M> Stand ablesen(const M& m, bool anzeigefehler)
{
    Stand s;
    s.ready = m.Ready.load();
    for (int k = 1; k <= m.KanalAnz(); ++k)
        s.werte.push_back(double(m.GetMesswert(k)));
    s.ueberlauf = m.Ueberlauf() || anzeigefehler;
    return s;
}

// One meter of a row on a pty, its handlers called by the test.
class ZeilenMeter : public Messgeraet, public PtyMeter {
public:
    ZeilenMeter(TModell modell, serialkit::PtyDevice& pty) : PtyMeter(modell, pty) {}
    void liest(const QByteArray& bytes) override { PtyMeter::liest(bytes); }
    void pause() override { PtyMeter::pause(); }
    void vorher() override
    {
        m->EmpfangLeeren();
        m->DatenPuffer.clear();
        if (auto* g = dynamic_cast<TGDM70x*>(m.get()))
            g->ReceiveString.clear();
        markieren(*m);
    }
    Stand stand() const override { return ablesen(*m, false); }
    int32_t verworfen() const override { return m->Verworfen(); }
    int kanaele() const override { return m->KanalAnz(); }
};

// The same meter through its USB cable: each read is one tick of the cable's reports.
class KabelZeilenMeter : public Messgeraet {
public:
    KabelZeilenMeter(hidmulti::TModell modell, bool zeilen) : k(modell), fZeilen(zeilen) {}
    void liest(const QByteArray& bytes) override { k.tick(fZeilen ? countBerichte(bytes) : statusBerichte(bytes)); }
    void pause() override { k.tick(); }
    void vorher() override
    {
        k.m.DatenPuffer.clear();
        k.m.USBDaten.clear();
        k.m.TimeOut = 30;
        markieren(k.m);
    }
    Stand stand() const override { return ablesen(k.m, k.m.Anzeigefehler()); }
    int32_t verworfen() const override { return k.m.Verworfen(); }
    int kanaele() const override { return k.m.KanalAnz(); }

private:
    KabelMeter k;
    bool fZeilen;
};

// A piece of a case's input: a whole frame (with what it must do), or bytes that are none.
struct Stueck {
    QByteArray bytes;
    const Frame* frame = nullptr; // nullptr: noise or a cut frame
    bool neueLesung = false;      // a new read begins with this piece
    bool pause = false;           // ... after the line was quiet for longer than a frame
    // Bytes that are no whole frame but may read as this one: a cut frame whose fields all came,
    // a frame's first part that the reader joins with its rest.
    const Frame* vielleicht = nullptr;
};

struct Fall {
    std::string name;
    std::vector<Stueck> stuecke;
    const Frame* bezug;         // the frame the meter is settled on first
    bool genau = true;          // the end shows exactly the last frame (or, Offen, the one before)
    bool mussZaehlen = false;   // a drop must be counted
    bool darfNichtZaehlen = false; // only whole frames: none may be counted
    const Frame* frame = nullptr;  // the fixture frame the case is about; nullptr: bezug
};

class Lauf {
public:
    Lauf(const Reihe& r, Messgeraet& zm, platform::FakeClock& uhr) : fR(r), fZm(zm), fUhr(uhr) {}

    void pruefe(const Fall& f)
    {
        if (fFehler[art(f)] >= 2)
            return; // two failures of a kind on one frame tell enough
        // Settled on the reference frame, then every channel at kVorher.
        for (int i = 0; i < (fR.haelt ? 3 : 2); ++i) {
            fZm.liest(f.bezug->bytes);
            if (fR.art == Art::Offen)
                fZm.liest(f.bezug->bytes);
        }
        fZm.vorher();
        const Stand vorher = fZm.stand();
        const int32_t verworfen = fZm.verworfen();

        // What may show: the reading before and after any run of the input's whole frames in order.
        std::vector<Stand> erlaubt{vorher};
        Stand ganz = vorher, vorLetztem = vorher;
        bool vielleicht = false;
        for (const Stueck& s : f.stuecke) {
            const Frame* fr = s.frame ? s.frame : s.vielleicht;
            vielleicht = vielleicht || s.vielleicht;
            if (!fr || fr->soll.verworfen)
                continue;
            const size_t n = erlaubt.size();
            for (size_t i = 0; i < n; ++i)
                erlaubt.push_back(nach(erlaubt[i], fr->soll));
            if (!s.frame)
                continue;
            vorLetztem = ganz;
            ganz = nach(ganz, s.frame->soll);
        }
        if (fR.verwirftUnbereit)
            for (size_t i = 0, n = erlaubt.size(); i < n; ++i) {
                erlaubt.push_back(erlaubt[i]);
                erlaubt.back().ready = false;
            }
        const auto istErlaubt = [&](const Stand& s) {
            for (const Stand& e : erlaubt)
                if (gleich(s, e))
                    return true;
            return false;
        };

        QByteArray alles, lesung;
        int lesungNr = 0;
        bool pause = false;
        const auto lesen = [&]() {
            if (lesung.isEmpty())
                return true;
            if (pause) {
                fUhr.advanceMs(1000);
                fZm.pause();
            }
            pause = false;
            fZm.liest(lesung);
            lesung.clear();
            ++lesungNr;
            const Stand s = fZm.stand();
            if (!istErlaubt(s)) {
                melden(f, alles, "after read " + std::to_string(lesungNr) + " a reading no whole frame gave: " + zeigen(s) +
                                     " (before " + zeigen(vorher) + ", last whole frame " + zeigen(ganz) + ")");
                return false;
            }
            return true;
        };
        for (const Stueck& s : f.stuecke) {
            if (s.neueLesung && !lesen())
                return;
            pause = pause || s.pause;
            lesung += s.bytes;
            alles += s.bytes;
        }
        if (!lesen())
            return;
        const Stand ende = fZm.stand();
        const int32_t neu = fZm.verworfen() - verworfen;
        if (f.genau && !gleich(ende, ganz) && !(fR.art == Art::Offen && gleich(ende, vorLetztem))) {
            melden(f, alles, "shows " + zeigen(ende) + ", expected " + zeigen(ganz));
            return;
        }
        // Bytes that may read as a frame need no count once a reading showed.
        if (f.mussZaehlen && neu <= 0 && !(vielleicht && !gleich(ende, vorher))) {
            melden(f, alles, "the dropped bytes are not counted (reading " + zeigen(ende) + ")");
            return;
        }
        if (f.darfNichtZaehlen && neu > 0)
            melden(f, alles, std::to_string(neu) + " drop(s) counted for whole frames");
    }

private:
    static std::string art(const Fall& f) { return (f.frame ? f.frame : f.bezug)->name + "/" + f.name.substr(0, f.name.find(' ')); }
    void melden(const Fall& f, const QByteArray& bytes, const std::string& was)
    {
        ++fFehler[art(f)];
        ADD_FAILURE() << modellName(fR) << " (" << fR.datei << "), frame \"" << (f.frame ? f.frame : f.bezug)->name
                      << "\", " << f.name
                      << ": " << was << "\n  bytes in: " << bytes.toHex(' ').toStdString();
    }

    const Reihe& fR;
    Messgeraet& fZm;
    platform::FakeClock& fUhr;
    std::map<std::string, int> fFehler;
};

Stueck ganz(const Frame& f, bool neu = false) { return {f.bytes, &f, neu}; }
Stueck roh(const QByteArray& b, bool neu = false) { return {b, nullptr, neu}; }
Stueck vielleicht(const QByteArray& b, const Frame& f) { return {b, nullptr, false, false, &f}; }
Stueck nachPause(const Frame& f) { return {f.bytes, &f, true, true}; }

// The cases of one frame of a row.
std::vector<Fall> faelle(const Reihe& r, const std::vector<Frame>& frames, size_t i)
{
    std::vector<Fall> fs;
    const Frame& x = frames[i];
    // Another good frame to glue before it: the next good one in the file (a meter that holds
    // new ranges back meets the same frame again).
    const Frame* y = &x;
    const Frame* ersterGuter = nullptr;
    for (size_t j = 1; j <= frames.size(); ++j) {
        const Frame& k = frames[(i + j) % frames.size()];
        if (!k.soll.verworfen && !k.allein && !ersterGuter)
            ersterGuter = &k;
    }
    if (!r.haelt && ersterGuter)
        y = ersterGuter;
    const bool offen = r.art == Art::Offen;

    if (x.soll.verworfen) {
        if (!ersterGuter)
            return fs;
        const Frame& g = *ersterGuter;
        // A frame of fixed length may be the start of a longer run of bytes: it is known to be
        // none once the next frame has come.
        const bool fest = r.art == Art::Fest || r.art == Art::Strom;
        if (r.art != Art::Offen)
            fs.push_back({"refused alone", {ganz(x)}, &g, true, !fest, false, &x});
        if (r.art == Art::Burst || x.allein)
            return fs;
        // A line cable reads one line a tick and drops the others unseen; a cable whose frame
        // ends only at an end byte spoils the frame after one that has none.
        fs.push_back({"refused after a good frame", {ganz(g), ganz(x)}, &g, !r.ganzOderNichts,
                      !offen && !fest && !r.zeilenKabel, false, &x});
        fs.push_back({"refused before a good frame", {ganz(x), ganz(g)}, &g, r.kabel < 0 && !r.ganzOderNichts, true, false, &x});
        return fs;
    }
    if (offen)
        fs.push_back({"whole (twice)", {ganz(x), ganz(x)}, &x, true, false, true});
    else
        fs.push_back({"whole", {ganz(x)}, &x, true, false, true});
    for (qsizetype k = 1; k < x.bytes.size(); ++k) {
        // A burst's tail long enough to be a frame of its own is one: no reader can tell.
        if (r.art == Art::Burst && x.bytes.size() - k >= r.mindest)
            continue;
        Fall f{"split after byte " + std::to_string(k), {vielleicht(x.bytes.left(k), x), roh(x.bytes.mid(k), true)}, &x, false};
        f.mussZaehlen = !offen; // showing nothing, a meter must have dropped something
        fs.push_back(f);
    }
    // A piece of the frame, the line quiet for longer than a frame, then the whole frame: the
    // piece is a frame cut short (or, long enough for a burst, a frame of its own) and never
    // the head of the next one. Where lines are of at least some length, the piece and the next
    // line make a line too: that line may be the rest of the cut one, and is dropped and counted.
    const bool folgeUnsicher = r.art == Art::Mindest || r.schnittUnsichtbar;
    for (qsizetype k = 1; k < x.bytes.size(); ++k) {
        // A piece that holds every field may read as the frame (a burst long enough, a line
        // whose end the protocol does not fix, a frame its next start closes).
        const bool eigenerRahmen = r.felder > 0 && k >= std::max(r.felder, r.mindest);
        fs.push_back({"piece of " + std::to_string(k) + " bytes, a pause, then the whole frame",
                      {eigenerRahmen ? vielleicht(x.bytes.left(k), x) : roh(x.bytes.left(k)), nachPause(x)}, &x,
                      !folgeUnsicher, true});
    }
    if (x.allein)
        return fs;
    // A meter that streams while the reads cut its frames: the rest of a frame cut at the end of
    // one read, the next frame behind it in the next read. The rest is never read on its own (from
    // its middle it would show another reading), and the cut is counted. (A meter whose read is a
    // request's answer drops an answer of another length whole, the next frame with it.)
    if (r.art == Art::Fest || r.art == Art::Mindest)
        for (qsizetype k = 1; k < x.bytes.size(); ++k)
            fs.push_back({"split after byte " + std::to_string(k) + ", the next frame behind the rest",
                          {vielleicht(x.bytes.left(k), x), roh(x.bytes.mid(k), true), ganz(*y)}, &x, false,
                          !r.schnittUnsichtbar});
    if (r.felderPassen) {
        // Noise in the same burst before a frame: the frame whose fields fit, or nothing.
        fs.push_back({"noise before (one burst)", {roh(kRauschen), ganz(x)}, &x, false, true});
    }
    const bool genau = r.art != Art::Burst && !r.zeilenKabel;
    fs.push_back({"glued after another", {ganz(*y), ganz(x)}, &x, genau, false, genau});
    fs.push_back({"glued after two others", {ganz(*y), ganz(*y), ganz(x)}, &x, genau, false, genau});
    if (r.rauschen) {
        const QByteArray n(r.rauschen);
        fs.push_back({"noise before", {roh(n), ganz(x)}, &x, false, true});
        fs.push_back({"noise between", {ganz(*y), roh(n), ganz(x)}, &x, false, !r.zeilenKabel});
        fs.push_back({"noise between three", {ganz(*y), roh(n), ganz(*y), roh(n), ganz(x)}, &x, false, !r.zeilenKabel});
    }
    // y cut after k bytes, x behind it.
    for (qsizetype k = 1; k < y->bytes.size(); ++k) {
        const QByteArray teil = y->bytes.left(k);
        const std::string name = "cut after byte " + std::to_string(k) + " of " + y->name;
        switch (r.art) {
        case Art::Strom:
            break;
        case Art::Fest:
        case Art::Offen:
            // Its fields all came: its reading, or dropped and counted.
            fs.push_back({name + ", next glued", {r.felder > 0 && k >= r.felder ? vielleicht(teil, *y) : roh(teil), ganz(x)},
                          &x, false, !r.schnittUnsichtbar});
            break;
        case Art::Mindest:
            // A cut before the fields end glued to the next frame makes a line of a length the
            // protocol allows: no reader can tell; behind the fields it must read the cut frame's
            // own fields or drop it.
            if (k >= r.felder)
                fs.push_back({name + ", next glued", {vielleicht(teil, *y), ganz(x)}, &x, false});
            break;
        case Art::Burst: {
            // Long enough, it is a frame of its own.
            const Stueck stueck = k >= std::max(r.felder, r.mindest) ? vielleicht(teil, *y) : roh(teil);
            fs.push_back({name + ", next in the next read", {stueck, ganz(x, true)}, &x, false, k < r.mindest});
            // In one burst with the next: the frame whose fields fit, never a reading of both.
            // Every field of the cut frame came: it may read as that frame.
            if (r.felderPassen && !((r.schnittBlind >> k) & 1))
                fs.push_back({name + ", next in the same burst", {k >= r.felder ? vielleicht(teil, *y) : roh(teil), ganz(x)},
                              &x, false, true});
            break;
        }
        }
    }
    return fs;
}

using Faelle = std::vector<Fall> (*)(const Reihe&, const std::vector<Frame>&, size_t);

// Every frame of every built row through the cases the generators make of it.
void pruefeReihen(std::span<const Reihe> rs, std::initializer_list<Faelle> erzeuger)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    platform::ScopedFakeClock uhr; // a pause passes at once
    for (const Reihe& r : rs) {
        SCOPED_TRACE(std::string(modellName(r)) + " (" + r.datei + ")");
        // A row here is a protocol with frames to read: a row that lost its reader fails, it is
        // not passed over.
        ASSERT_TRUE(r.kabel >= 0 ? hidmulti::ProtokollZeile(hidmulti::TModell(r.kabel)).Erzeuge != nullptr
                                 : ProtokollZeile(r.modell).Erzeuge != nullptr);
        std::vector<Frame> frames = fixture(r.datei, r.kanaele);
        ASSERT_FALSE(frames.empty());
        if (r.zeilenKabel) // the cable cuts at the first CR LF: a frame with one inside is two lines there
            std::erase_if(frames, [](const Frame& f) { return f.bytes.indexOf("\r\n") < f.bytes.size() - 2; });
        const auto neuerMeter = [&]() -> std::unique_ptr<Messgeraet> {
            if (r.kabel >= 0)
                return std::make_unique<KabelZeilenMeter>(hidmulti::TModell(r.kabel), r.zeilenKabel);
            return std::make_unique<ZeilenMeter>(r.modell, pty);
        };
        std::unique_ptr<Messgeraet> zm;
        std::optional<Lauf> lauf;
        for (size_t i = 0; i < frames.size(); ++i) {
            // A frame read on its own only is another meter's (a meter of a fixed layout sends
            // one length): it meets a meter that has not learnt the row's usual frames, and the
            // frames after it meet one that has not learnt it.
            if (!zm || frames[i].allein || (i > 0 && frames[i - 1].allein)) {
                lauf.reset();
                zm.reset(); // one meter on the line at a time
                zm = neuerMeter();
                ASSERT_EQ(zm->kanaele(), r.kanaele) << modellName(r);
                lauf.emplace(r, *zm, uhr.clock);
            }
            for (Faelle f : erzeuger)
                for (const Fall& fall : f(r, frames, i))
                    lauf->pruefe(fall);
        }
    }
}

TEST(MeterZeilenTabelle, EveryRowReadsFramesAsItsProtocolDefinesThem)
{
    pruefeReihen(reihen, {faelle});
}

// Garbage as a moved cable or a noisy line brings it: a few bytes, none a line end or a start or
// end byte of any row, none a digit as text or as a low nibble but for one zero byte (a frame is
// never a C string), so a frame they are glued to can be told from one the meter sent.
const QByteArray kRauschenVarianten[] = {
    QByteArray("|;*:"),
    QByteArray("\xfb\xec\xda\xcb"),
    QByteArray("<>^~Z"),
    QByteArray("\x00;|.", 4),
};

bool gleicheSoll(const Soll& a, const Soll& b) { return a.verworfen == b.verworfen && a.werte == b.werte && a.ueberlauf == b.ueberlauf; }

// Whether the first k bytes of a frame, at the end of a read, may be a frame of their own.
bool stueckIstFrame(const Reihe& r, qsizetype k)
{
    if (r.art == Art::Burst)
        return k >= std::max(r.felder, r.mindest);
    if (r.art == Art::Offen)
        return r.felder > 0 && k >= r.felder; // closed by the next frame's start
    return r.stueckFrame > 0 && k >= r.stueckFrame;
}

// A piece of a frame is never the head of a later one: over every length, a piece of another
// frame, then after a pause (the end of a read: the frame timer's end, a poll tick, a USB tick) a
// whole frame, which reads its own value; the same piece glued to the frame in one read (rows
// whose own cases above glue no cut frame in one read); noise before the frame, in the same read
// or before a pause. Never a value no whole frame gave, every drop counted.
std::vector<Fall> stueckFaelle(const Reihe& r, const std::vector<Frame>& frames, size_t i)
{
    std::vector<Fall> fs;
    const Frame& x = frames[i];
    if (x.soll.verworfen)
        return fs;
    // The piece comes from a frame that reads otherwise where there is one: joined to x it shows
    // a value neither gives. A meter that holds new ranges back meets x itself.
    const Frame* y = &x;
    if (!r.haelt) {
        for (size_t j = 1; j < frames.size(); ++j) {
            const Frame& z = frames[(i + j) % frames.size()];
            if (z.soll.verworfen || z.allein)
                continue;
            if (y == &x)
                y = &z;
            if (!gleicheSoll(z.soll, x.soll)) {
                y = &z;
                break;
            }
        }
    }
    const bool offen = r.art == Art::Offen;
    // A frame closed by the next one's start shows once the next has begun.
    const auto mitX = [&](std::vector<Stueck> st, bool pause) {
        st.push_back(pause ? nachPause(x) : ganz(x));
        if (offen)
            st.push_back(ganz(x));
        return st;
    };
    // Where x is glued to a piece in one read and x's fields begin as the rest of the piece's
    // frame's do, the read holds that frame's fields whole: no reader can tell it from that frame.
    const qsizetype yFelder = r.felder > 0 ? std::min(y->bytes.size(), qsizetype(r.felder)) : y->bytes.size();
    const bool behaelt = std::ranges::any_of(x.soll.werte, [](const std::optional<double>& w) { return !w; });
    for (qsizetype k = 1; k < y->bytes.size(); ++k) {
        const QByteArray teil = y->bytes.left(k);
        const bool frame = stueckIstFrame(r, k);
        const std::string von = std::to_string(k) + " bytes of " + y->name;
        // A piece read as its frame changes the channels x keeps.
        fs.push_back({"pause: a piece of " + von + ", then after a pause the whole frame",
                      mitX({frame ? vielleicht(teil, *y) : roh(teil)}, true), &x, !(frame && behaelt), true, false, &x});
        // Fixed frames, lines and frames closed by the next start meet this among their own cases.
        if ((r.art == Art::Burst || r.art == Art::Strom) && !((r.schnittBlind >> k) & 1)) {
            const bool wieY = frame || (teil + x.bytes).left(yFelder) == y->bytes.left(yFelder);
            fs.push_back({"glued: a piece of " + von + " and the whole frame in one read",
                          mitX({wieY ? vielleicht(teil, *y) : roh(teil)}, false), &x, false, true, false, &x});
        }
    }
    if (x.allein)
        return fs;
    for (size_t v = 0; v < std::size(kRauschenVarianten); ++v) {
        const QByteArray& rauschen = kRauschenVarianten[v];
        const std::string was = "noise " + rauschen.toHex(' ').toStdString();
        if (!((r.rauschenBlind >> v) & 1))
            fs.push_back({"noise-glued: " + was + " before the frame in one read", mitX({roh(rauschen)}, false), &x, false,
                          !r.schnittUnsichtbar, false, &x});
        fs.push_back({"noise-pause: " + was + ", then after a pause the whole frame", mitX({roh(rauschen)}, true), &x, true, true,
                      false, &x});
    }
    return fs;
}

TEST(MeterZeilenTabelle, APieceOfAFrameIsNeverTheHeadOfALaterOne)
{
    pruefeReihen(reihen, {stueckFaelle});
}

// VC 870 frames sent without a line end: a read is a frame.
const Reihe ohneZeilenende[] = {
    {VC870, "vc870ohnezeile.txt", 3, Art::Burst, true, 21, 23, nullptr, -1, false, false, false, false, 0x1ffffe},
};

TEST(MeterZeilenTabelle, Vc870FramesWithoutLineEndReadAsAWholeRead)
{
    pruefeReihen(ohneZeilenende, {faelle, stueckFaelle});
}

// The VC 9x0 through its USB cable: frames from the line feed before them to their CR.
const Reihe vc9x0Kabel[] = {
    {VC9x0, "vc9x0kabel.txt", 1, Art::Fest, false, 0, 0, kRauschen, hidmulti::VC9x0USB, false},
};

TEST(MeterZeilenTabelle, Vc9x0CableReadsFramesAsItsProtocolDefinesThem)
{
    pruefeReihen(vc9x0Kabel, {faelle, stueckFaelle});
}

// A VC 608 that starts sending, its first read the tail of a frame (or a whole frame): nothing
// shows and the error pin stays up until a whole frame gives a reading; the tail is counted.
// Each fault is told once a frame, with the starts that show it.
TEST(MeterZeilenTabelle, Vc608StartingToSendShowsNothingBeforeItsFirstWholeFrame)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    const std::vector<Frame> frames = fixture("hc608.txt", 1);
    const Stand keiner{false, {0.0}, false};
    for (const Frame& x : frames) {
        if (x.soll.verworfen)
            continue;
        SCOPED_TRACE(x.name);
        const Stand soll = nach(keiner, x.soll);
        std::map<std::string, std::string> fehler; // what went wrong -> the starts (bytes into the frame)
        for (qsizetype k = 0; k < x.bytes.size(); ++k) {
            ZeilenMeter zm(HC608, pty);
            ASSERT_TRUE(gleich(zm.stand(), keiner)) << zeigen(zm.stand());
            const auto pruefe = [&](bool gut, const std::string& was) {
                if (!gut)
                    fehler[was + ": " + zeigen(zm.stand())] += " " + std::to_string(k);
            };
            if (k > 0) {
                zm.liest(x.bytes.mid(k));
                pruefe(gleich(zm.stand(), keiner), "a reading after the tail");
                pruefe(zm.verworfen() > 0, "the tail is not counted");
            }
            // A frame with a new point position is held back: nothing, or its own reading.
            zm.liest(x.bytes);
            pruefe(gleich(zm.stand(), keiner) || gleich(zm.stand(), soll), "after the first whole frame");
            zm.liest(x.bytes);
            pruefe(gleich(zm.stand(), soll), "after the second whole frame, expected " + zeigen(soll));
        }
        for (const auto& [was, wo] : fehler)
            ADD_FAILURE() << was << ", starting at bytes" << wo;
    }
}

} // namespace meterzeilen_test
