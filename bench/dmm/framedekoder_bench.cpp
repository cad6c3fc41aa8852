// The frame decoders of the VC 9x0, VC 8x0, UT803, VC 830/850, UT61E, UT70B, UT70D and VC 870:
// one frame each (a plain reading and an overload), and one frame taken by a cable object's
// tick from report bytes to channel values. The application object is dmm_bench.cpp's.

#include "drivers/dmm/dekodermeter.h"
#include "drivers/dmm/hidmodelle.h"
#include "drivers/dmm/ut61e.h"
#include "drivers/dmm/ut803.h"
#include "drivers/dmm/vc850.h"
#include "drivers/dmm/vc870.h"
#include "drivers/dmm/vc8x0.h"
#include "drivers/dmm/vc9x0.h"
#include "platform/hid.h"

#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>

namespace {

void dekodieren(benchmark::State& state, TFrameDekoder d, const char* frameHex)
{
    // The hex text holds the frame without its line end, which is added here: 18 digits give 9
    // bytes, 11 with CR and LF.
    const QByteArray frame = QByteArray::fromHex(frameHex) + "\r\n";
    TMeterAblesung a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d(frame, a));
        benchmark::DoNotOptimize(a.Wert);
    }
}

void BM_VC9x0Dekodieren(benchmark::State& s) { dekodieren(s, VC9x0Dekodieren, "313233343532343030"); }
BENCHMARK(BM_VC9x0Dekodieren);
// Same decoder as above with an overload frame; the two figures side by side show what that path
// costs.
void BM_VC9x0DekodierenUeberlauf(benchmark::State& s) { dekodieren(s, VC9x0Dekodieren, "313A33343531313030"); }
BENCHMARK(BM_VC9x0DekodierenUeberlauf);
void BM_VC8x0Dekodieren(benchmark::State& s) { dekodieren(s, VC8x0Dekodieren, "1C20354D5B617F8297A0B0C0D4E8"); }
BENCHMARK(BM_VC8x0Dekodieren);
void BM_VC8x0DekodierenUeberlauf(benchmark::State& s) { dekodieren(s, VC8x0Dekodieren, "10273D4F5D6678879DA0B2C4D0E8"); }
BENCHMARK(BM_VC8x0DekodierenUeberlauf);
void BM_UT803Dekodieren(benchmark::State& s) { dekodieren(s, UT803Dekodieren, "323132333433303030"); }
BENCHMARK(BM_UT803Dekodieren);
void BM_UT803DekodierenUeberlauf(benchmark::State& s) { dekodieren(s, UT803Dekodieren, "313132333431313030"); }
BENCHMARK(BM_UT803DekodierenUeberlauf);
void BM_VC850Dekodieren(benchmark::State& s) { dekodieren(s, VC850Dekodieren, "2B30313233300201004000"); }
BENCHMARK(BM_VC850Dekodieren);
void BM_VC850DekodierenUeberlauf(benchmark::State& s) { dekodieren(s, VC850Dekodieren, "2B3F303030300201000000"); }
BENCHMARK(BM_VC850DekodierenUeberlauf);
void BM_UT61EDekodieren(benchmark::State& s) { dekodieren(s, UT61EDekodieren, "343031323334333030303030"); }
BENCHMARK(BM_UT61EDekodieren);
void BM_UT61EDekodierenUeberlauf(benchmark::State& s) { dekodieren(s, UT61EDekodieren, "303030303030313130303030"); }
BENCHMARK(BM_UT61EDekodierenUeberlauf);
void BM_UT70BDekodieren(benchmark::State& s) { dekodieren(s, UT70BDekodieren, "313132333433303030303030"); }
BENCHMARK(BM_UT70BDekodieren);
void BM_UT70DDekodieren(benchmark::State& s) { dekodieren(s, UT70DDekodieren, "E280E0B2808030313233348080"); }
BENCHMARK(BM_UT70DDekodieren);
void BM_VC870Dekodieren(benchmark::State& s) { dekodieren(s, VC870Dekodieren, "393030303132333435303030303030303030303031"); }
BENCHMARK(BM_VC870Dekodieren);
void BM_VC870DekodierenUeberlauf(benchmark::State& s) { dekodieren(s, VC870Dekodieren, "303031303030303030303030303030313030303030"); }
BENCHMARK(BM_VC870DekodierenUeberlauf);

// A cable that hands out the same frame's reports again and again.
class SchleifenKabel final : public platform::HidDevice {
public:
    explicit SchleifenKabel(QList<QByteArray> b) : berichte(std::move(b)) {}
    // Hands out one report a call, cut to size if the caller's buffer is smaller, and returns 0
    // once the list is used up or while offen is false. It does not wait: the third argument is
    // ignored.
    int read(uint8_t* d, int size, int) override
    {
        if (!offen || i >= berichte.size())
            return 0;
        const QByteArray& r = berichte[i++];
        const int n = std::min(int(r.size()), size);
        std::memcpy(d, r.constData(), size_t(n));
        return n;
    }
    int write(const uint8_t*, int size) override { return size; }
    int sendFeatureReport(const uint8_t*, int size) override { return size; }

    QList<QByteArray> berichte;
    // Next report to hand out. The benchmark sets it back to 0 before each timed tick, which
    // replays the frame.
    qsizetype i = 0;
    // False at first, so starting the meter and its first tick, both outside the timed loop, find
    // an empty cable.
    bool offen = false;
};

// One tick of a VC 850 cable object taking one frame: count-byte reports to channel values.
void BM_VC850KabelTick(benchmark::State& state)
{
    const QByteArray zeile = QByteArray::fromHex("2B30313233300201004000") + "\r\n";
    QList<QByteArray> berichte;
    // The line is 11 + 2 = 13 bytes, so it makes two reports, of 7 and 6 payload bytes.
    for (qsizetype i = 0; i < zeile.size(); i += 7) {
        QByteArray r(9, '\0');
        const QByteArray teil = zeile.mid(i, 7);
        // Byte 1 carries the count in its low half: 0xF7 for the first report, 0xF6 for the
        // second. The payload begins at byte 2 and the rest stays zero.
        r[1] = char(0xF0 + teil.size());
        r.replace(2, teil.size(), teil);
        berichte << r;
    }
    auto eigen = std::make_unique<SchleifenKabel>(berichte);
    // Taken before the pointer is moved into geraet. The object itself stays where it is, so the
    // reference holds as long as the object lives.
    SchleifenKabel& kabel = *eigen;
    THIDGeraet geraet("/dev/hidraw-bench", std::move(eigen));
    std::unique_ptr<THIDMultimeter> m(hidmulti::NeuesMultimeter(hidmulti::VC850));
    m->ReceiveTimer->stop();
    m->Starten(&geraet);
    // Stopped again after Starten, so the ticks are the direct calls here and none comes from the
    // event loop.
    m->ReceiveTimer->stop();
    m->OnReceiveTimer();
    kabel.offen = true;
    for (auto _ : state) {
        kabel.i = 0;
        m->OnReceiveTimer();
    }
    // A replay that yields no frame would still give a time, so a channel at 0 is reported as an
    // error. The frame above must therefore hold a reading other than 0.
    if (m->GetMesswert(1) == 0)
        state.SkipWithError("no frame taken");
    m->Anhalten();
}
BENCHMARK(BM_VC850KabelTick);

} // namespace
