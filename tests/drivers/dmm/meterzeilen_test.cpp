// Every meter row, on its COM port and through the USB cables that pass its lines, against frames
// written from its protocol's own words (tests/data/meterzeilen/): the shortest and the longest
// frame the protocol allows, bytes it leaves open set to many values, frames it refuses. Each
// frame is read whole, glued to others, behind and between noise, cut at every byte with the next
// frame behind it, and split over two reads at every byte; pieces and noise come before every
// frame from a meter's first burst on and again and again after it has settled; a meter starts
// mid-frame, changes its function and falls silent. After every read the meter shows a reading
// some whole frame fed so far gave (or what it showed before), never another one; every frame it
// drops is counted; every whole frame that comes alone after a pause is read.
//
// A meter sends one frame length. Where the protocol allows several, its frames of one length are
// one meter and a frame of another length meets a meter of its own (or one after an outage); a
// reader learns a meter's length from frames that came alone after a pause, so a frame glued to a
// piece or to noise is one of another length. Only a stream without start, end or pause (frames
// back to back) cannot tell a cut.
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
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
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
    Fest,    // a fixed length, or a line to its end bytes whose fields or longest length are fixed
    Mindest, // a line to its end bytes of at least some length
    Burst,   // no end bytes, at least some length: a frame is what comes in one go
    Offen,   // a frame runs from its start byte to the next frame's start byte
    Strom,   // a fixed length without a start or end byte: frames follow each other back to back,
             // and noise or a cut frame shifts every frame after it, which no reader can tell
};

struct Reihe {
    TModell modell;
    const char* datei;
    int kanaele;
    Art art;
    // Frames a new function, range or display may be held back (one per changed field): a meter
    // is settled on a frame first.
    int haelt = 0;
    int felder = 0;               // the bytes that hold every field the protocol reads; 0: all of a frame
    int mindest = 0;              // Burst: fewer bytes are no frame
    const char* rauschen = nullptr; // noise as it arrives between frames on this line; nullptr: none told apart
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
    // A cut before the first word's end glued to the next line is a line of the same shape (its
    // lines are as long as their words): the cut cannot be told and counted; the reading must
    // still be the next line's own.
    bool schnittUnsichtbar = false;
    // The protocol names no end: a piece of at least this many bytes at the end of a read is a
    // frame of its own (0: a piece never is, unless the row's kind says so).
    int stueckFrame = 0;
    // A meter that reads a line after a pause only when it is no rest of the piece before the
    // pause: the longest line (its end bytes included). A line shorter than the meter's own (one
    // read alone only) behind a piece may make such a line that reads otherwise; it may be lost.
    int restZeile = 0;
    // A refused read leaves the meter not ready until its next good frame (its values as they were).
    bool verwirftUnbereit = false;
};

const char kRauschen[] = "zq#\x7f";
const char kZeilenRauschen[] = "zq#\x7f\r\n";

const Reihe reihen[] = {
    {.modell = MetexStandard, .datei = "metex.txt", .kanaele = 2, .art = Art::Fest, .rauschen = kRauschen, .ganzOderNichts = true},
    {.modell = ME22, .datei = "metex.txt", .kanaele = 2, .art = Art::Fest, .rauschen = kRauschen, .ganzOderNichts = true},
    {.modell = ME32, .datei = "metex.txt", .kanaele = 2, .art = Art::Fest, .rauschen = kRauschen, .ganzOderNichts = true},
    {.modell = ME42, .datei = "metex.txt", .kanaele = 2, .art = Art::Fest, .rauschen = kRauschen, .ganzOderNichts = true},
    {.modell = Metex4Kanal, .datei = "metex4kanal.txt", .kanaele = 5, .art = Art::Fest, .rauschen = kRauschen},
    {.modell = VC6xxStandard, .datei = "vc6x0.txt", .kanaele = 1, .art = Art::Fest, .rauschen = kRauschen},
    {.modell = Protek506, .datei = "protek506.txt", .kanaele = 2, .art = Art::Fest, .rauschen = "zq#\x7f\r", .schnittUnsichtbar = true},
    {.modell = GDM7xx, .datei = "gdm.txt", .kanaele = 2, .art = Art::Offen, .felder = 25, .rauschen = "\x02zq#"},
    {.modell = Scope_DMM750, .datei = "gdm.txt", .kanaele = 2, .art = Art::Offen, .felder = 25, .rauschen = "\x02zq#"},
    {.modell = HyTec8903, .datei = "hytec8903.txt", .kanaele = 2, .art = Art::Burst, .felder = 16, .mindest = 16},
    {.modell = PCE910, .datei = "pce910.txt", .kanaele = 2, .art = Art::Burst, .felder = 15, .mindest = 16},
    {.modell = VC9x0, .datei = "vc9x0.txt", .kanaele = 1, .art = Art::Fest, .felder = 9, .rauschen = kRauschen, .ganzOderNichts = true, .stueckFrame = 9},
    {.modell = VC6x5Standard, .datei = "vc6x5.txt", .kanaele = 1, .art = Art::Fest, .rauschen = kZeilenRauschen, .restZeile = 16},
    {.modell = VC350alt, .datei = "vc350.txt", .kanaele = 2, .art = Art::Burst, .felder = 11, .mindest = 12},
    {.modell = VC350neu, .datei = "vc350.txt", .kanaele = 2, .art = Art::Burst, .felder = 11, .mindest = 12},
    {.modell = SartoriusWaage, .datei = "sartorius.txt", .kanaele = 2, .art = Art::Burst, .felder = 13, .mindest = 13},
    {.modell = HyTec8711, .datei = "hytec8711.txt", .kanaele = 2, .art = Art::Burst, .felder = 15, .mindest = 15},
    {.modell = HyTec8851, .datei = "hytec8851.txt", .kanaele = 1, .art = Art::Burst, .felder = 9, .mindest = 9},
    {.modell = HyTec8856, .datei = "hytec8856.txt", .kanaele = 2, .art = Art::Burst, .felder = 23, .mindest = 23},
    {.modell = HyTec82xxx, .datei = "hytec82xxx.txt", .kanaele = 1, .art = Art::Burst, .felder = 12, .mindest = 12},
    {.modell = VC8x0, .datei = "vc8x0.txt", .kanaele = 1, .art = Art::Fest, .rauschen = kRauschen},
    {.modell = UT803, .datei = "ut803.txt", .kanaele = 2, .art = Art::Fest, .rauschen = kRauschen},
    {.modell = UT803II, .datei = "ut803.txt", .kanaele = 2, .art = Art::Fest, .rauschen = kRauschen},
    {.modell = DPM8xx, .datei = "dpm8xx.txt", .kanaele = 1, .art = Art::Fest, .rauschen = kRauschen},
    {.modell = Benning_MM10, .datei = "benning.txt", .kanaele = 1, .art = Art::Strom},
    {.modell = PeakTech3430, .datei = "peaktech3430.txt", .kanaele = 2, .art = Art::Fest, .haelt = 1, .rauschen = kRauschen},
    {.modell = DT4000ZC, .datei = "dt4000zc.txt", .kanaele = 1, .art = Art::Fest, .rauschen = kRauschen},
    {.modell = VA18B, .datei = "dt4000zc.txt", .kanaele = 1, .art = Art::Offen},
    {.modell = PCET390, .datei = "pcet390.txt", .kanaele = 4, .art = Art::Strom, .felder = 15},
    {.modell = HC608, .datei = "hc608.txt", .kanaele = 1, .art = Art::Fest, .haelt = 1, .rauschen = kRauschen},
    {.modell = MetexMS1280, .datei = "ms1280.txt", .kanaele = 3, .art = Art::Strom, .verwirftUnbereit = true},
    {.modell = LX1108, .datei = "lx1108.txt", .kanaele = 4, .art = Art::Strom},
    {.modell = VC850, .datei = "vc850.txt", .kanaele = 2, .art = Art::Mindest, .felder = 11, .rauschen = kZeilenRauschen, .kabel = hidmulti::VC850, .zeilenKabel = true},
    {.modell = VC850, .datei = "vc850.txt", .kanaele = 2, .art = Art::Mindest, .felder = 11, .rauschen = kZeilenRauschen, .kabel = hidmulti::VC830, .zeilenKabel = true},
    {.modell = VC870, .datei = "vc870.txt", .kanaele = 3, .art = Art::Mindest, .haelt = 3, .felder = 21, .rauschen = kZeilenRauschen, .kabel = hidmulti::VC870, .zeilenKabel = true},
    {.modell = UT61E, .datei = "ut61e.txt", .kanaele = 2, .art = Art::Fest, .rauschen = kRauschen, .kabel = hidmulti::UT61E, .zeilenKabel = true},
    {.modell = UT803, .datei = "ut803.txt", .kanaele = 2, .art = Art::Fest, .rauschen = kRauschen, .kabel = hidmulti::UT803, .zeilenKabel = true},
    {.modell = UT803II, .datei = "ut803.txt", .kanaele = 2, .art = Art::Fest, .rauschen = kRauschen, .kabel = hidmulti::UT803II, .zeilenKabel = true},
    {.modell = VC8x0, .datei = "vc8x0.txt", .kanaele = 1, .art = Art::Fest, .rauschen = kRauschen, .kabel = hidmulti::VC8x0USB},
    {.modell = VC850, .datei = "vc850.txt", .kanaele = 2, .art = Art::Mindest, .felder = 11, .rauschen = kZeilenRauschen},
    {.modell = VC870, .datei = "vc870.txt", .kanaele = 3, .art = Art::Mindest, .haelt = 3, .felder = 21, .rauschen = kZeilenRauschen, .stueckFrame = 23},
    {.modell = UT61E, .datei = "ut61e.txt", .kanaele = 2, .art = Art::Fest, .rauschen = kRauschen},
    {.modell = UT70B, .datei = "ut70b.txt", .kanaele = 2, .art = Art::Burst, .felder = 7, .mindest = 12},
    {.modell = UT70D, .datei = "ut70d.txt", .kanaele = 2, .art = Art::Burst, .felder = 10, .mindest = 12},
    {.modell = PeakTech2025A, .datei = "peaktech2025a.txt", .kanaele = 2, .art = Art::Fest, .haelt = 1, .rauschen = kRauschen, .ganzOderNichts = true},
    {.modell = PeakTech2035A, .datei = "peaktech2025a.txt", .kanaele = 2, .art = Art::Fest, .haelt = 1, .rauschen = kRauschen, .ganzOderNichts = true},
    {.modell = PeakTech2040, .datei = "peaktech2025a.txt", .kanaele = 2, .art = Art::Fest, .haelt = 1, .rauschen = kRauschen, .ganzOderNichts = true},
};

// Meters that answer a request: an answer cut short is an answer refused, not a piece.
bool fragt(const Reihe& r)
{
    static const std::set<TModell> fragende{MetexStandard, Metex4Kanal, ME22, ME32, ME42, VC6xxStandard, Protek506,
                                            VC350alt, VC350neu, SartoriusWaage, UT70D, MetexMS1280};
    return r.kabel < 0 && fragende.contains(r.modell);
}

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

// What the meter shows: its channels, its overload and whether it is ready.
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

bool alleNull(const Stand& s)
{
    return std::ranges::all_of(s.werte, [](double w) { return w == 0.0; });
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

bool gleicheSoll(const Soll& a, const Soll& b) { return a.verworfen == b.verworfen && a.werte == b.werte && a.ueberlauf == b.ueberlauf; }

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
    // The line stays quiet after the last read: a frame that only a pause ends is read now.
    virtual void ausklingen() {}
    // One receive period with nothing on the line (the meter's silence count, a poll, a USB tick).
    virtual void stille() = 0;
    // The meter plugged in again (its port opened anew, its cable back): what comes first has no
    // known start, and the meter's length is learnt anew.
    virtual void eingesteckt() = 0;
    // Every channel at kVorher, ready, no overload (on a COM port, half-read bytes gone).
    virtual void vorher() = 0;
    virtual Stand stand() const = 0;
    virtual int32_t verworfen() const = 0;
    // What came last was a refused frame: what the meter shows is not known.
    virtual bool neuesterVerworfen() const = 0;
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
    ZeilenMeter(TModell modell, serialkit::PtyDevice& pty) : PtyMeter(modell, pty), fLeitung(pty) {}
    void liest(const QByteArray& bytes) override { PtyMeter::liest(bytes); }
    void pause() override { PtyMeter::pause(); }
    void ausklingen() override
    {
        if (m->PauseBeweisAussteht())
            PtyMeter::pause();
    }
    void stille() override
    {
        m->OnReceiveTimer();
        fLeitung.readAvailable(); // requests
        m->TimerStoppen();
    }
    void eingesteckt() override
    {
        m->setAnschluss(4); // the port PtyMeter opened
        fLeitung.readAvailable(); // requests
        m->TimerStoppen();
    }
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
    bool neuesterVerworfen() const override { return m->NeuesterVerworfen(); }
    int kanaele() const override { return m->KanalAnz(); }

private:
    serialkit::PtyDevice& fLeitung;
};

// The same meter through its USB cable: each read is one tick of the cable's reports.
class KabelZeilenMeter : public Messgeraet {
public:
    KabelZeilenMeter(hidmulti::TModell modell, bool zeilen) : k(modell), fZeilen(zeilen) {}
    void liest(const QByteArray& bytes) override { k.tick(fZeilen ? countBerichte(bytes) : statusBerichte(bytes)); }
    void pause() override { k.tick(); }
    void stille() override { k.tick(); }
    void eingesteckt() override { k.m.GeraetWeg(); }
    // What the cable gathered stays: after whole frames it is at most the line feed that ended
    // the last one, where the next frame begins.
    void vorher() override
    {
        k.m.TimeOut = 30;
        markieren(k.m);
    }
    Stand stand() const override { return ablesen(k.m, k.m.Anzeigefehler()); }
    int32_t verworfen() const override { return k.m.Verworfen(); }
    bool neuesterVerworfen() const override { return k.m.NeuesterVerworfen(); }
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
    bool ausfall = false; // ... after the meter was silent for longer than its stale time
};

Stueck ganz(const Frame& f, bool neu = false) { return {f.bytes, &f, neu}; }
Stueck roh(const QByteArray& b, bool neu = false) { return {b, nullptr, neu}; }
Stueck rohNachPause(const QByteArray& b) { return {b, nullptr, true, true}; }
Stueck vielleicht(const QByteArray& b, const Frame& f) { return {b, nullptr, false, false, &f}; }
Stueck nachPause(const Frame& f) { return {f.bytes, &f, true, true}; }
// After an outage, the meter back with the tail of `f` (which may read as `f`).
Stueck nachAusfall(const QByteArray& b, const Frame& f) { return {b, nullptr, true, true, &f, true}; }
Stueck neueLesungNachPause(Stueck s)
{
    s.neueLesung = s.pause = true;
    return s;
}

struct Fall {
    std::string name;
    std::vector<Stueck> stuecke;
    const Frame* bezug;            // the frame the meter is settled on first; nullptr: a new meter
    bool genau = true;             // the end shows exactly the last frame (or, Offen, the one before)
    bool mussZaehlen = false;      // a drop must be counted
    bool darfNichtZaehlen = false; // only whole frames: none may be counted
    const Frame* frame = nullptr;  // the fixture frame the case is about; nullptr: bezug
    bool neuesterBleibt = false;   // a piece after the last whole frame leaves that frame the newest
};

// Frames alone after pauses until a reader that has learnt nothing yet, or holds a new range
// back, must show one: a meter's length is learnt from frames that each came alone.
int bisGelernt(const Reihe& r) { return r.haelt + 3; }

// The meter of a row through a row's cases. A meter of another length, or one that starts anew,
// replaces the one on the line.
class Lauf {
public:
    using Neu = std::function<std::unique_ptr<Messgeraet>()>;
    Lauf(const Reihe& r, Neu neu, platform::FakeClock& uhr) : fR(r), fNeu(std::move(neu)), fUhr(uhr) {}

    void neuerMeter()
    {
        fZm.reset(); // one meter on the line at a time
        fZm = fNeu();
    }
    Messgeraet& meter()
    {
        if (!fZm)
            neuerMeter();
        return *fZm;
    }

    void pruefe(const Fall& f)
    {
        if (fFehler[art(f)] >= 2)
            return; // two failures of a kind on one frame tell enough
        const bool neu = f.bezug == nullptr;
        if (neu)
            neuerMeter();
        Messgeraet& zm = meter();
        if (!neu) {
            // Settled on the reference frame, each one alone after a pause, then every channel
            // at kVorher.
            for (int i = 0; i < bisGelernt(fR); ++i) {
                pausieren();
                zm.liest(f.bezug->bytes);
                if (fR.art == Art::Offen)
                    zm.liest(f.bezug->bytes);
            }
            zm.ausklingen();
            zm.vorher();
        }
        const Stand vorher = zm.stand();
        const int32_t verworfen = zm.verworfen();

        // What may show: the reading before and after any run of the whole frames fed so far, in
        // order (and, for a meter that refuses by not being ready, the same not ready).
        std::vector<Stand> erlaubt;
        const auto istErlaubt = [&](const Stand& s) {
            return std::ranges::any_of(erlaubt, [&](const Stand& e) { return gleich(s, e); });
        };
        const auto erlauben = [&](const Stand& s) {
            if (!istErlaubt(s))
                erlaubt.push_back(s);
            Stand u = s;
            u.ready = false;
            if ((fR.verwirftUnbereit || fR.kabel >= 0) && !istErlaubt(u))
                erlaubt.push_back(u);
        };
        erlauben(vorher);
        Stand ganz = vorher, vorLetztem = vorher;
        bool vielleicht = false;

        QByteArray alles, lesung;
        int lesungNr = 0;
        bool pause = !neu;
        const auto lesen = [&]() {
            if (lesung.isEmpty())
                return true;
            if (pause)
                pausieren();
            if (std::exchange(fEingesteckt, false))
                fZm->eingesteckt(); // the port opened as the meter came back
            pause = false;
            zm.liest(lesung);
            lesung.clear();
            ++lesungNr;
            const Stand s = zm.stand();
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
            if (s.ausfall) {
                ausfallen();
                const Stand a = zm.stand();
                if (!istErlaubt(a) && !alleNull(a)) {
                    melden(f, alles, "after the outage a reading no whole frame gave: " + zeigen(a));
                    return;
                }
                erlauben(a);
                ganz = vorLetztem = a;
            }
            pause = pause || s.pause;
            lesung += s.bytes;
            alles += s.bytes;
            const Frame* fr = s.frame ? s.frame : s.vielleicht;
            vielleicht = vielleicht || s.vielleicht;
            if (fr && !fr->soll.verworfen)
                for (size_t i = 0, n = erlaubt.size(); i < n; ++i)
                    erlauben(nach(erlaubt[i], fr->soll));
            if (s.frame && !s.frame->soll.verworfen) {
                vorLetztem = ganz;
                ganz = nach(ganz, s.frame->soll);
            }
        }
        if (!lesen())
            return;
        zm.ausklingen();
        const Stand ende = zm.stand();
        const int32_t neuVerworfen = zm.verworfen() - verworfen;
        // A cable's meter turns ready at the tick after its first frame.
        Stand endeBereit = ende;
        endeBereit.ready = endeBereit.ready || fR.kabel >= 0;
        if (f.genau && !gleich(endeBereit, ganz) && !(fR.art == Art::Offen && gleich(endeBereit, vorLetztem))) {
            melden(f, alles, "shows " + zeigen(ende) + ", expected " + zeigen(ganz));
            return;
        }
        // Bytes that may read as a frame need no count once a reading showed.
        if (f.mussZaehlen && neuVerworfen <= 0 && !(vielleicht && !gleich(ende, vorher))) {
            melden(f, alles, "the dropped bytes are not counted (reading " + zeigen(ende) + ")");
            return;
        }
        if (f.darfNichtZaehlen && neuVerworfen > 0) {
            melden(f, alles, std::to_string(neuVerworfen) + " drop(s) counted for whole frames");
            return;
        }
        if (f.neuesterBleibt && zm.neuesterVerworfen())
            melden(f, alles, "the piece marks the meter's newest frame as refused (reading " + zeigen(ende) + ")");
    }

private:
    static std::string art(const Fall& f) { return (f.frame ? f.frame : f.bezug)->name + "/" + f.name.substr(0, f.name.find(' ')); }
    void pausieren()
    {
        fUhr.advanceMs(1000);
        fZm->pause();
    }
    // Silent for longer than any row's stale time (two receive periods, a poll's time-out, a
    // cable's reload), then plugged in again as the next read comes: a pause alone is a bound,
    // so a meter that comes back mid-frame is one whose port or cable was opened anew.
    void ausfallen()
    {
        for (int i = 0; i < 60; ++i) {
            fUhr.advanceMs(500);
            fZm->stille();
        }
        fEingesteckt = true;
    }
    void melden(const Fall& f, const QByteArray& bytes, const std::string& was)
    {
        ++fFehler[art(f)];
        ADD_FAILURE() << modellName(fR) << " (" << fR.datei << "), frame \"" << (f.frame ? f.frame : f.bezug)->name
                      << "\", " << f.name << ": " << was << "\n  bytes in: " << bytes.toHex(' ').toStdString();
    }

    const Reihe& fR;
    Neu fNeu;
    platform::FakeClock& fUhr;
    std::unique_ptr<Messgeraet> fZm;
    std::map<std::string, int> fFehler;
    bool fEingesteckt = false; // plugged in again, before the next read
};

// Another good frame of the meter on the line (the same length) to glue to frames[i], one that
// reads otherwise where there is one; a meter that holds new ranges back meets the frame itself.
const Frame* partner(const Reihe& r, const std::vector<Frame>& frames, size_t i)
{
    const Frame& x = frames[i];
    if (r.haelt > 0)
        return &x;
    const Frame* y = nullptr;
    for (size_t j = 1; j < frames.size(); ++j) {
        const Frame& z = frames[(i + j) % frames.size()];
        if (z.soll.verworfen || z.allein || z.bytes.size() != x.bytes.size())
            continue;
        if (!y)
            y = &z;
        if (!gleicheSoll(z.soll, x.soll))
            return &z;
    }
    return y ? y : &x;
}

// A good frame of the same length that reads otherwise than frames[i]; nullptr: none.
const Frame* anderer(const std::vector<Frame>& frames, size_t i)
{
    const Frame& x = frames[i];
    for (size_t j = 1; j < frames.size(); ++j) {
        const Frame& z = frames[(i + j) % frames.size()];
        if (!z.soll.verworfen && !z.allein && z.bytes.size() == x.bytes.size() && !gleicheSoll(z.soll, x.soll))
            return &z;
    }
    return nullptr;
}

// A good frame of the meter on the line when frames[i] comes: the nearest good frame before it
// (its meter's length), else after it.
const Frame* guterVorgaenger(const std::vector<Frame>& frames, size_t i)
{
    for (size_t j = i; j-- > 0;)
        if (!frames[j].soll.verworfen && !frames[j].allein)
            return &frames[j];
    for (size_t j = i + 1; j < frames.size(); ++j)
        if (!frames[j].soll.verworfen && !frames[j].allein)
            return &frames[j];
    return nullptr;
}

// Whether the first k bytes of a frame, at the end of a read, may be a frame of their own.
bool stueckIstFrame(const Reihe& r, qsizetype k)
{
    if (r.art == Art::Burst)
        return k >= std::max(r.felder, r.mindest);
    if (r.art == Art::Offen)
        return r.felder > 0 && k >= r.felder; // closed by the next frame's start
    return r.stueckFrame > 0 && k >= r.stueckFrame;
}

// Whether x after a pause, behind a piece of k bytes, may be lost as the piece's rest (Reihe::restZeile).
bool restVerloren(const Reihe& r, const Frame& x, qsizetype k) { return x.allein && k + x.bytes.size() <= r.restZeile; }

// The first k bytes of y with x behind them in the same read. Closed by x's start, a piece that
// holds every field is a frame of its own; in a stream without start or end, a piece whose bytes
// and x's begin as y's fields is y; else it is a piece glued to a frame: a frame of another length
// than the meter's, never read.
Stueck geklebt(const Reihe& r, const QByteArray& teil, const Frame& y, const Frame& x)
{
    if (r.art == Art::Offen && r.felder > 0 && teil.size() >= r.felder)
        return vielleicht(teil, y);
    if (r.art == Art::Strom) {
        const qsizetype yFelder = r.felder > 0 ? std::min(y.bytes.size(), qsizetype(r.felder)) : y.bytes.size();
        if ((teil + x.bytes).left(yFelder) == y.bytes.left(yFelder))
            return vielleicht(teil, y);
    }
    return roh(teil);
}

// The frame alone after a pause, `mal` times (a frame closed by the next one's start once more).
void alleinDanach(Fall& f, const Reihe& r, const Frame& x, int mal)
{
    for (int i = 0; i < mal + (r.art == Art::Offen ? 1 : 0); ++i)
        f.stuecke.push_back(nachPause(x));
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
// Noise of 1 to 5 bytes is a prefix of these.
const QByteArray kRauschenReihen[] = {
    QByteArray("<>^~Z"),
    QByteArray("\xfb\xec\xda\xcb\xbd"),
};

std::string alsHex(const QByteArray& b) { return b.toHex(' ').toStdString(); }

// The cases of one frame of a row.
std::vector<Fall> faelle(const Reihe& r, const std::vector<Frame>& frames, size_t i)
{
    std::vector<Fall> fs;
    const Frame& x = frames[i];
    const bool offen = r.art == Art::Offen;

    if (x.soll.verworfen) {
        const Frame* gp = guterVorgaenger(frames, i);
        if (!gp)
            return fs;
        const Frame& g = *gp;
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
    const Frame* y = partner(r, frames, i);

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
    // the head of the next one. The pause bounds the whole frame, which is read.
    for (qsizetype k = 1; k < x.bytes.size(); ++k) {
        // A piece that holds every field may read as the frame (a burst long enough, a line
        // whose end the protocol does not fix, a frame its next start closes).
        const bool eigenerRahmen = r.felder > 0 && k >= std::max(r.felder, r.mindest);
        fs.push_back({"piece of " + std::to_string(k) + " bytes, a pause, then the whole frame",
                      {eigenerRahmen ? vielleicht(x.bytes.left(k), x) : roh(x.bytes.left(k)), nachPause(x)}, &x,
                      !restVerloren(r, x, k), true});
    }
    // The frame's head, the line quiet for longer than a frame, then its rest: the rest is no
    // frame (its start was not where the meter made a boundary), never read from its start; only
    // the frame's own reading may show (where the frame's bytes prove their places, or its first
    // field is free). The next whole frame after a pause is read.
    for (qsizetype k = 1; k < x.bytes.size(); ++k) {
        const bool eigenerRahmen = r.felder > 0 && k >= std::max(r.felder, r.mindest);
        fs.push_back({"head of " + std::to_string(k) + " bytes, a pause, the rest, a pause, then the whole frame",
                      {eigenerRahmen ? vielleicht(x.bytes.left(k), x) : roh(x.bytes.left(k)), {x.bytes.mid(k), nullptr, true, true, &x},
                       nachPause(x)},
                      &x, true, true});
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
    if (r.art == Art::Burst) // noise in the same burst before a frame: glued, a burst of another length
        fs.push_back({"noise before (one burst)", {roh(kRauschen), ganz(x)}, &x, false, true});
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
        case Art::Mindest:
            // A line of another length than the meter's, or a frame whose start or fields do not
            // fit: dropped and counted; closed by x's start, a cut frame holding its fields is one.
            fs.push_back({name + ", next glued", {geklebt(r, teil, *y, x), ganz(x)}, &x, false, !r.schnittUnsichtbar});
            break;
        case Art::Burst: {
            // Long enough, it is a frame of its own.
            const Stueck stueck = k >= std::max(r.felder, r.mindest) ? vielleicht(teil, *y) : roh(teil);
            fs.push_back({name + ", next in the next read", {stueck, ganz(x, true)}, &x, false, k < r.mindest});
            // In one burst with the next: a burst of another length than the meter's, never read.
            fs.push_back({name + ", next in the same burst", {roh(teil), ganz(x)}, &x, false, true});
            break;
        }
        }
    }
    return fs;
}

using Faelle = std::vector<Fall> (*)(const Reihe&, const std::vector<Frame>&, size_t);

// A piece of a frame is never the head of a later one: over every length, a piece of another
// frame, then after a pause (the end of a read: the frame timer's end, a poll tick, a USB tick) a
// whole frame, which reads its own value; the same piece glued to the frame in one read (rows
// whose own cases above glue no cut frame in one read); noise before the frame, in the same read
// or before a pause. Never a value no whole frame gave, every drop counted. A piece after a whole
// frame leaves that frame the newest: it is no refused frame.
std::vector<Fall> stueckFaelle(const Reihe& r, const std::vector<Frame>& frames, size_t i)
{
    std::vector<Fall> fs;
    const Frame& x = frames[i];
    if (x.soll.verworfen)
        return fs;
    const Frame* y = partner(r, frames, i);
    const bool offen = r.art == Art::Offen;
    // A frame closed by the next one's start shows once the next has begun.
    const auto mitX = [&](std::vector<Stueck> st, bool pause) {
        st.push_back(pause ? nachPause(x) : ganz(x));
        if (offen)
            st.push_back(ganz(x));
        return st;
    };
    const bool behaelt = std::ranges::any_of(x.soll.werte, [](const std::optional<double>& w) { return !w; });
    // Where the last frame ends at its end bytes or its length, and the meter does not answer
    // requests (an answer cut short is one refused).
    const bool neuester = r.kabel >= 0 || ((r.art == Art::Fest || r.art == Art::Mindest) && !fragt(r));
    for (qsizetype k = 1; k < y->bytes.size(); ++k) {
        const QByteArray teil = y->bytes.left(k);
        const bool frame = stueckIstFrame(r, k);
        const std::string von = std::to_string(k) + " bytes of " + y->name;
        // A piece read as its frame changes the channels x keeps.
        fs.push_back({"pause: a piece of " + von + ", then after a pause the whole frame",
                      mitX({frame ? vielleicht(teil, *y) : roh(teil)}, true), &x, !(frame && behaelt) && !restVerloren(r, x, k), true,
                      false, &x});
        // Fixed frames, lines and frames closed by the next start meet this among their own cases.
        if (r.art == Art::Burst || r.art == Art::Strom)
            fs.push_back({"glued: a piece of " + von + " and the whole frame in one read",
                          mitX({r.art == Art::Burst ? roh(teil) : geklebt(r, teil, *y, x)}, false), &x, false, true, false, &x});
        if (neuester && !frame)
            fs.push_back({"newest: the whole frame, then after a pause a piece of " + von + " in a read of its own",
                          {nachPause(x), rohNachPause(teil)}, &x, true, false, false, &x, true});
    }
    if (x.allein)
        return fs;
    for (const QByteArray& rauschen : kRauschenVarianten) {
        const std::string was = "noise " + alsHex(rauschen);
        fs.push_back({"noise-glued: " + was + " before the frame in one read", mitX({roh(rauschen)}, false), &x, false,
                      !r.schnittUnsichtbar, false, &x});
        fs.push_back({"noise-pause: " + was + ", then after a pause the whole frame", mitX({roh(rauschen)}, true), &x, true, true,
                      false, &x});
    }
    return fs;
}

// From a meter's first burst on, every frame comes in one burst with a piece of another frame
// (the pieces longer and longer) or with noise (1 to 5 bytes). A reader that has not learnt the
// meter's length must not take it from a glued burst: nothing but the frame's own reading may
// show. Once the frame comes alone after pauses (as often as a reader needs to learn a length
// from frames that each came alone), it is read. A stream without start, end or pause cannot tell.
std::vector<Fall> ersteFaelle(const Reihe& r, const std::vector<Frame>& frames, size_t i)
{
    std::vector<Fall> fs;
    const Frame& x = frames[i];
    if (x.soll.verworfen || x.allein || r.art == Art::Strom)
        return fs;
    const Frame* y = partner(r, frames, i);
    Fall f{"first: pieces of 1 to " + std::to_string(y->bytes.size() - 1) + " bytes of " + y->name +
               ", each in one burst with the whole frame, from the meter's first burst on",
           {}, nullptr, true, false, false, &x};
    for (qsizetype k = 1; k < y->bytes.size(); ++k) {
        f.stuecke.push_back(neueLesungNachPause(geklebt(r, y->bytes.left(k), *y, x)));
        f.stuecke.push_back(ganz(x));
    }
    alleinDanach(f, r, x, bisGelernt(r));
    fs.push_back(f);
    for (const QByteArray& rauschen : kRauschenReihen) {
        Fall g{"first: noise " + alsHex(rauschen) + ", its first 1 to 5 bytes before every frame in one burst, from the meter's first burst on",
               {}, nullptr, true, false, false, &x};
        for (qsizetype n = 1; n <= rauschen.size(); ++n) {
            g.stuecke.push_back(rohNachPause(rauschen.left(n)));
            g.stuecke.push_back(ganz(x));
        }
        alleinDanach(g, r, x, bisGelernt(r));
        fs.push_back(g);
    }
    return fs;
}

// Settled on a frame that came alone, the meter then sends it twice in one burst with the same
// piece of another frame (every length) or the same noise (1 to 5 bytes): fewer glued bursts in a
// row than teach a reader another length (three), never one of them read from its start or its
// end, every one counted. The frame alone after a pause is read at once: the meter's length
// was not lost to the glued ones.
std::vector<Fall> wiederFaelle(const Reihe& r, const std::vector<Frame>& frames, size_t i)
{
    std::vector<Fall> fs;
    const Frame& x = frames[i];
    if (x.soll.verworfen || x.allein || r.art == Art::Strom)
        return fs;
    constexpr int kMal = 2; // a third in a row would be a meter of the glued length
    const Frame* y = partner(r, frames, i);
    for (qsizetype k = 1; k < y->bytes.size(); ++k) {
        Fall f{"again: a piece of " + std::to_string(k) + " bytes of " + y->name + " before the frame in one burst, " +
                   std::to_string(kMal) + " times",
               {}, &x, true, !r.schnittUnsichtbar, false, &x};
        for (int n = 0; n < kMal; ++n) {
            f.stuecke.push_back(neueLesungNachPause(geklebt(r, y->bytes.left(k), *y, x)));
            f.stuecke.push_back(ganz(x));
        }
        alleinDanach(f, r, x, 1);
        fs.push_back(f);
    }
    for (const QByteArray& rauschen : kRauschenReihen)
        for (qsizetype n = 1; n <= rauschen.size(); ++n) {
            const QByteArray teil = rauschen.left(n);
            Fall f{"again: noise " + alsHex(teil) + " before the frame in one burst, " + std::to_string(kMal) + " times", {}, &x, true,
                   !r.schnittUnsichtbar, false, &x};
            for (int m = 0; m < kMal; ++m) {
                f.stuecke.push_back(rohNachPause(teil));
                f.stuecke.push_back(ganz(x));
            }
            alleinDanach(f, r, x, 1);
            fs.push_back(f);
        }
    return fs;
}

// A meter that starts sending mid-frame: the first read of its port is the frame's tail (every
// length), alone or, where the meter streams on, with the next frame behind it. The port's
// opening is no boundary the meter made: nothing but whole frames shows (a tail that still holds
// every field may read as its frame); the frames that follow alone after pauses are read.
std::vector<Fall> startFaelle(const Reihe& r, const std::vector<Frame>& frames, size_t i, bool mitFrame)
{
    std::vector<Fall> fs;
    const Frame& x = frames[i];
    if (x.soll.verworfen || x.allein || (mitFrame && r.art == Art::Strom))
        return fs;
    for (qsizetype k = 1; k < x.bytes.size(); ++k) {
        const QByteArray rest = x.bytes.mid(k);
        Fall f{"start: the meter's first read is the frame's last " + std::to_string(rest.size()) + " bytes" +
                   (mitFrame ? " and the whole frame" : ""),
               {{rest, nullptr, true, false, &x}}, nullptr, true, false, false, &x};
        if (mitFrame)
            f.stuecke.push_back(ganz(x));
        alleinDanach(f, r, x, bisGelernt(r));
        fs.push_back(f);
    }
    return fs;
}
std::vector<Fall> startAlleinFaelle(const Reihe& r, const std::vector<Frame>& frames, size_t i) { return startFaelle(r, frames, i, false); }
std::vector<Fall> startGeklebtFaelle(const Reihe& r, const std::vector<Frame>& frames, size_t i) { return startFaelle(r, frames, i, true); }

// A function change: settled on a frame, the meter sends another of its length alone after
// pauses; that one shows (a meter that holds a new range back shows it once it came again).
// An outage longer than the stale time (a meter switched off, a cable replugged): the meter comes
// back mid-frame, then whole frames show; a meter of another length after an outage is read, its
// length learnt anew.
std::vector<Fall> wechselFaelle(const Reihe& r, const std::vector<Frame>& frames, size_t i)
{
    std::vector<Fall> fs;
    const Frame& x = frames[i];
    if (x.soll.verworfen)
        return fs;
    if (!x.allein) {
        const Frame* z = anderer(frames, i);
        if (z) {
            Fall f{"change: then \"" + z->name + "\" alone after pauses", {}, &x, true, false, true, z};
            alleinDanach(f, r, *z, bisGelernt(r));
            fs.push_back(f);
        }
        const qsizetype k = x.bytes.size() / 2;
        Fall g{"outage: silent for longer than the stale time, then the frame's last " + std::to_string(x.bytes.size() - k) +
                   " bytes, then whole frames",
               {nachAusfall(x.bytes.mid(k), x)}, &x, true, false, false, &x};
        alleinDanach(g, r, x, bisGelernt(r));
        fs.push_back(g);
    }
    // A meter of another length after an outage: the nearest good frame of another length first.
    for (size_t j = 1; j < frames.size(); ++j) {
        const Frame& z = frames[(i + frames.size() - j) % frames.size()];
        if (z.soll.verworfen || z.bytes.size() == x.bytes.size())
            continue;
        Fall f{"outage: settled on \"" + z.name + "\" (" + std::to_string(z.bytes.size()) +
                   " bytes), silent for longer than the stale time, then the frame alone after pauses",
               {}, &z, true, false, false, &x};
        Stueck s = nachPause(x);
        s.ausfall = true;
        f.stuecke.push_back(s);
        alleinDanach(f, r, x, bisGelernt(r)); // behind the first, which has no known start
        fs.push_back(f);
        break;
    }
    return fs;
}

// Every frame of every built row through the cases the generators make of it. The frames of one
// length are one meter; a frame of another length, and the frames after one read on its own
// only, meet a meter of their own.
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
        Lauf lauf(
            r,
            [&]() -> std::unique_ptr<Messgeraet> {
                if (r.kabel >= 0)
                    return std::make_unique<KabelZeilenMeter>(hidmulti::TModell(r.kabel), r.zeilenKabel);
                return std::make_unique<ZeilenMeter>(r.modell, pty);
            },
            uhr.clock);
        ASSERT_EQ(lauf.meter().kanaele(), r.kanaele) << modellName(r);
        qsizetype laenge = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            const Frame& x = frames[i];
            if (x.allein || (i > 0 && frames[i - 1].allein) || (!x.soll.verworfen && laenge > 0 && x.bytes.size() != laenge))
                lauf.neuerMeter();
            if (!x.soll.verworfen)
                laenge = x.bytes.size();
            for (Faelle f : erzeuger)
                for (const Fall& fall : f(r, frames, i))
                    lauf.pruefe(fall);
        }
    }
}

TEST(MeterZeilenTabelle, EveryRowReadsFramesAsItsProtocolDefinesThem)
{
    pruefeReihen(reihen, {faelle});
}

TEST(MeterZeilenTabelle, APieceOfAFrameIsNeverTheHeadOfALaterOne)
{
    pruefeReihen(reihen, {stueckFaelle});
}

TEST(MeterZeilenTabelle, PiecesAndNoiseBeforeEveryFrameFromTheFirstBurstOnShowNoOtherReading)
{
    pruefeReihen(reihen, {ersteFaelle});
}

TEST(MeterZeilenTabelle, PiecesAndNoiseBeforeFrameAfterFrameNeverTeachTheGluedLength)
{
    pruefeReihen(reihen, {wiederFaelle});
}

TEST(MeterZeilenTabelle, AMeterStartingMidFrameShowsOnlyWholeFrames)
{
    pruefeReihen(reihen, {startAlleinFaelle});
}

TEST(MeterZeilenTabelle, AMeterStartingMidFrameAndStreamingOnShowsOnlyWholeFrames)
{
    pruefeReihen(reihen, {startGeklebtFaelle});
}

TEST(MeterZeilenTabelle, FunctionChangesOutagesAndAnotherLengthShowOnlyWholeFrames)
{
    pruefeReihen(reihen, {wechselFaelle});
}

const std::initializer_list<Faelle> alleFaelle = {faelle,           stueckFaelle,       ersteFaelle, wiederFaelle,
                                                   startAlleinFaelle, startGeklebtFaelle, wechselFaelle};

// VC 870 frames sent without a line end: a read is a frame.
const Reihe ohneZeilenende[] = {
    {.modell = VC870, .datei = "vc870ohnezeile.txt", .kanaele = 3, .art = Art::Burst, .haelt = 3, .felder = 21, .mindest = 23},
};

TEST(MeterZeilenTabelle, Vc870FramesWithoutLineEndReadAsAWholeRead)
{
    pruefeReihen(ohneZeilenende, alleFaelle);
}

// The VC 9x0's frame as its protocol gives it: 9 bytes, no end bytes; a read is a frame.
const Reihe vc9x0OhneEnde[] = {
    {.modell = VC9x0, .datei = "vc9x0roh.txt", .kanaele = 1, .art = Art::Burst, .felder = 9, .mindest = 9},
};

TEST(MeterZeilenTabelle, Vc9x0FramesWithoutEndBytesReadAsAWholeRead)
{
    pruefeReihen(vc9x0OhneEnde, alleFaelle);
}

// The VC 9x0 through its USB cable: frames from the line feed before them to their CR.
const Reihe vc9x0Kabel[] = {
    {.modell = VC9x0, .datei = "vc9x0kabel.txt", .kanaele = 1, .art = Art::Fest, .rauschen = kRauschen, .kabel = hidmulti::VC9x0USB},
};

TEST(MeterZeilenTabelle, Vc9x0CableReadsFramesAsItsProtocolDefinesThem)
{
    pruefeReihen(vc9x0Kabel, alleFaelle);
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
