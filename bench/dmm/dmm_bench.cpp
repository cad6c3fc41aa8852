// Multimeters: decoding a four-channel Metex buffer (alone and through the protocol object), the
// meter timer thread's processor time with eight meters polling on pseudo-terminals, and the
// time from a frame leaving the meter to its value on the driver's pin.

#include "drivers/dmm/dmminterface.h"
#include "drivers/dmm/lcdmeter.h"
#include "drivers/dmm/metex.h"
#include "drivers/dmm/modelle.h"
#include "drivers/dmm/pollmeter.h"
#include "tests/support/serialkit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <thread>
#include <time.h>
#include <vector>

namespace {

// Four records of 14 bytes, each closed by a carriage return, 56 bytes in all. BM_FrameBisPin
// overwrites bytes 3 to 8 of the first record, so a change to this layout must be carried over
// there.
const QByteArray vierKanal = QByteArray("DC -1.234   V\r") + "AC  0.567  mV\r" + "OH  12.34kOhm\r" + "FR  1.000 kHz\r";

void BM_MetexDekodieren(benchmark::State& state)
{
    double werte[5] = {};
    QByteArray text;
    for (auto _ : state) {
        const bool ok = MetexDekodieren(TMetexArt::Metex, vierKanal.constData(), int(vierKanal.size()), werte, 5, text);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(werte);
    }
}
BENCHMARK(BM_MetexDekodieren);

// With the atomics and the display text's hand-over.
void BM_MetexCreateMesswert(benchmark::State& state)
{
    serialkit::ComPortSandbox box;
    TMetex m(Metex4Kanal);
    m.DatenPuffer = vierKanal;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.CreateMesswert());
}
BENCHMARK(BM_MetexCreateMesswert);

// One frame of each display-image and digit-frame meter through its decoder into a meter object.
void BM_AnzeigeDekodieren(benchmark::State& state, int art)
{
    // The position in this list is the art that the switch below and the BENCHMARK_CAPTURE lines
    // use, so the three must keep the same order. The last entry passes its length, 8 + 3 + 3 =
    // 14, because it holds zero bytes at which a constructor taking only the text would stop.
    static const QByteArray frames[] = {
        QByteArray::fromHex("102035455b697f8297a2b0c4d0e0"),   // DT 4000 ZC, 12.340 KOhm
        QByteArray::fromHex("10283f495f6e7b8e9ba0b0c0d2e0f0"), // VA18B variant 2
        QByteArray("[0=0=0=0=0=0<5==:3=0=0=94240=2=]"),           // VC 608 (as received)
        QByteArray::fromHex("000108123404050000"),               // MS-1280
        QByteArray("61234?0xx\r\n"),                             // DPM
        QByteArray("2123430abcd"),                                // Benning MM10
        QByteArray("0123451000" "00\r\n"),                        // PeakTech 3430
        QByteArray("+0123000\x00\x00\x80" "0\r\n", 14),            // PeakTech 2025A
    };
    TMultimeter m;
    m.SetKanalAnz(3);
    const QByteArray& f = frames[art];
    int32_t zustand = 0;
    for (auto _ : state) {
        TFrameErgebnis e = TFrameErgebnis::Verworfen;
        switch (art) {
        case 0: e = SegmentDekodieren(TSegmentArt::DT4000ZC, f, m); break;
        case 1: e = SegmentDekodieren(TSegmentArt::VA18B2, f, m); break;
        // HC608Bytes runs inside the loop, so its conversion counts in this figure.
        case 2: e = HC608Dekodieren(HC608Bytes(f), zustand, m); break;
        case 3: e = MS1280Dekodieren(f, m); break;
        case 4: e = DPMDekodieren(f, m); break;
        case 5: e = BenningDekodieren(f, m); break;
        case 6: e = PeakTech3430Dekodieren(f, zustand, m); break;
        case 7: e = PeakTech2025ADekodieren(f, zustand, m); break;
        }
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK_CAPTURE(BM_AnzeigeDekodieren, DT4000ZC, 0);
BENCHMARK_CAPTURE(BM_AnzeigeDekodieren, VA18B, 1);
BENCHMARK_CAPTURE(BM_AnzeigeDekodieren, VC608, 2);
BENCHMARK_CAPTURE(BM_AnzeigeDekodieren, MS1280, 3);
BENCHMARK_CAPTURE(BM_AnzeigeDekodieren, DPM, 4);
BENCHMARK_CAPTURE(BM_AnzeigeDekodieren, Benning, 5);
BENCHMARK_CAPTURE(BM_AnzeigeDekodieren, PeakTech3430, 6);
BENCHMARK_CAPTURE(BM_AnzeigeDekodieren, PeakTech2025A, 7);

// The thread the meter timers tick on, found through one tick.
clockid_t meterThreadUhr()
{
    // Set after faden in the tick and read before it here: the atomic store and load make the
    // thread id visible to the waiting thread.
    std::atomic<bool> da{false};
    pthread_t faden{};
    TMMTimer t;
    t.OnTimer = [&](TMMTimer& s) {
        faden = pthread_self();
        da = true;
    };
    t.SetInterval(1);
    t.SetEnabled(true);
    while (!da)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    t.SetEnabled(false);
    clockid_t uhr{};
    // Yields a clock of the processor time that one thread has used. Another thread may read it,
    // but only while the timer thread lives; main ends that thread after the benchmarks.
    pthread_getcpuclockid(faden, &uhr);
    return uhr;
}

double sekunden(clockid_t uhr)
{
    timespec ts;
    clock_gettime(uhr, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void laufen(double s)
{
    const auto ende = std::chrono::steady_clock::now() + std::chrono::duration<double>(s);
    // The deadline is checked between calls, so a run can last longer than s by one round of
    // events. Without pending events the call returns at once and the loop spins, which loads the
    // calling thread and not the timer thread.
    while (std::chrono::steady_clock::now() < ende)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Eight four-channel meters answering every request, read by eight drivers in a run.
void BM_AchtMeterTimerThread(benchmark::State& state)
{
    serialkit::ComPortSandbox box;
    // Devices before drivers: locals go in reverse order, so the drivers are destroyed while the
    // devices and the sandbox still exist.
    std::vector<std::unique_ptr<serialkit::FakeDevice>> geraete;
    std::vector<std::unique_ptr<TDMMInterface>> treiber;
    for (int com = 1; com <= 8; ++com) {
        geraete.push_back(std::make_unique<serialkit::FakeDevice>(box.attach(com)));
        geraete.back()->on("D", serialkit::FakeDevice::Reply::whole(vierKanal));
        treiber.push_back(std::make_unique<TDMMInterface>());
        treiber.back()->SetModell(Metex4Kanal);
        treiber.back()->setComIndex(com);
        treiber.back()->SimStart();
    }
    const clockid_t uhr = meterThreadUhr();
    // Half a second to settle, so the start of the drivers stays out of the figures.
    laufen(0.5);
    double prozent = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const int vorher = geraete[0]->answered();
        const double cpu0 = sekunden(uhr);
        const auto t0 = std::chrono::steady_clock::now();
        laufen(3.0);
        const double wand = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Divided by the time really passed, since laufen can overrun its 3 s: 0.03 s of processor
        // time in 3.0 s gives 1 percent.
        prozent = 100.0 * (sekunden(uhr) - cpu0) / wand;
        frames = geraete[0]->answered() - vorher;
    }
    for (auto& t : treiber)
        t->SimStop();
    state.counters["timer_thread_cpu_percent"] = prozent;
    state.counters["frames_per_meter_in_3s"] = double(frames);
}
// One iteration, as the body itself runs for three seconds and the counters keep just the last
// iteration's values.
BENCHMARK(BM_AchtMeterTimerThread)->Iterations(1)->Unit(benchmark::kMillisecond);

// A meter that sends by itself: from the write of a frame to its value on the pin.
void BM_FrameBisPin(benchmark::State& state)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(1);
    TDMMInterface d;
    d.SetModell(Metex4Kanal);
    d.setComIndex(1);
    d.SimStart();
    double summe = 0, hoechst = 0;
    int n = 0;
    for (auto _ : state) {
        // Runs from 1 to 9 and then starts again at 1, so no frame carries the value of the one
        // before and the pin has to change. Whole numbers are exact in a double, which lets the
        // wait below compare with !=.
        const double wert = 1.0 + n % 9;
        QByteArray frame = vierKanal;
        // For 1.0 the text "1.000" is padded to six bytes and takes the place of "-1.234", so the
        // frame keeps its 56 bytes.
        frame.replace(3, 6, QByteArray::number(wert, 'f', 3).rightJustified(6, ' '));
        laufen(0.3); // the previous frame's cycle is over
        pty.readAvailable();
        // Timed by hand from the write on, because the library's own iteration time also holds the
        // 0.3 s pause.
        const auto t0 = std::chrono::steady_clock::now();
        pty.write(frame);
        while (d.getInput(0) != wert)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        summe += ms;
        hoechst = std::max(hoechst, ms);
        ++n;
    }
    d.SimStop();
    state.counters["frame_to_pin_ms_mean"] = summe / std::max(n, 1);
    state.counters["frame_to_pin_ms_max"] = hoechst;
    state.counters["frame_timer_ms"] = 200;
}
BENCHMARK(BM_FrameBisPin)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // After the last benchmark that uses a meter timer, and while the application object still
    // exists.
    MeterTimerThreadBeenden();
    return 0;
}
