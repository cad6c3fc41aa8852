// USB-HID meters: a receive tick with nothing waiting (the user-interface thread's cost of a
// silent cable), one status-byte report framed, one count-byte report framed, and the frame
// decoders of the M-3890D and the VC 1008. The application object is dmm_bench.cpp's.

#include "drivers/dmm/hidmultimeter.h"
#include "drivers/dmm/metexhid.h"
#include "drivers/dmm/vc1008.h"
#include "platform/hid.h"

#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A device with nothing to say that takes every report: what is measured is the meter's side.
class StillesGeraet final : public platform::HidDevice {
public:
    int read(uint8_t*, int, int) override { return 0; }
    int write(const uint8_t*, int size) override { return size; }
    int sendFeatureReport(const uint8_t*, int size) override { return size; }
};

template <class T>
void tickLeer(benchmark::State& state, hidmulti::TModell modell)
{
    THIDGeraet geraet("/dev/hidraw-bench", std::make_unique<StillesGeraet>());
    T m(modell);
    m.ReceiveTimer->stop();
    m.Starten(&geraet);
    m.ReceiveTimer->stop();
    for (auto _ : state)
        m.OnReceiveTimer();
    m.Anhalten();
}

void BM_HIDTickLeerVC1008(benchmark::State& state) { tickLeer<TVC1008>(state, hidmulti::VC1008); }
BENCHMARK(BM_HIDTickLeerVC1008);
void BM_HIDTickLeerM3890D(benchmark::State& state) { tickLeer<TMetexHID>(state, hidmulti::M3890D); }
BENCHMARK(BM_HIDTickLeerM3890D);

// One 9-byte report in, one cut off (the one before it waited), two payload bytes handed on.
void BM_StatusByteBericht(benchmark::State& state)
{
    const QByteArray bericht = QByteArray::fromHex("00F2410D0000000000");
    QByteArray usb = bericht;
    usb.reserve(64);
    int summe = 0;
    for (auto _ : state) {
        hidmulti::StatusByteFraming(usb, bericht, [&](uint8_t b) { summe += b; });
        benchmark::DoNotOptimize(summe);
    }
}
BENCHMARK(BM_StatusByteBericht);

// One count-byte report of a cable that completes a line with it.
void BM_CountByteBericht(benchmark::State& state)
{
    const QByteArray bericht = QByteArray::fromHex("0731323334350D0A");
    QByteArray usb, zeile;
    usb.reserve(512);
    zeile.reserve(64);
    for (auto _ : state) {
        benchmark::DoNotOptimize(hidmulti::CountByteFraming(usb, bericht, false, false, zeile));
    }
}
BENCHMARK(BM_CountByteBericht);

void BM_MetexHIDDekodieren(benchmark::State& state)
{
    const QByteArray frame = QByteArray::fromHex("000200123403210000" "0000005678000000FA");
    TMetexHIDWerte w;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MetexHIDDekodieren(reinterpret_cast<const uint8_t*>(frame.constData()), MetexHIDFrame, w));
        benchmark::DoNotOptimize(w.Wert);
    }
}
BENCHMARK(BM_MetexHIDDekodieren);

void BM_VC1008Dekodieren(benchmark::State& state)
{
    const QByteArray frame("VC1008 DCV AUTO RNG  4.700k? Z");
    double wert = 0;
    QByteArray text;
    for (auto _ : state) {
        TVC1008Zustand z{3, 0, 0};
        benchmark::DoNotOptimize(VC1008Dekodieren(frame, z, wert, text));
    }
}
BENCHMARK(BM_VC1008Dekodieren);

} // namespace
