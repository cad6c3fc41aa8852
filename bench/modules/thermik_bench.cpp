// The Thermik module: a status line into the twelve input pins, a pass of each driver while its
// reply is awaited, and a whole configuration upload over a pseudo-terminal.

#include "drivers/modules/thermik.h"
#include "tests/support/lanboxfake.h"
#include "tests/support/serialkit.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

QByteArray thermikBenchZeile()
{
    const char* const werte[16] = {"23.5\x02 ", "AUS", "EIN", "ERR", "-12.25", "100.0", "1.25", "OFF",
                                   "ON", "0.00", "4.99", "77.7", "1.0", "2.0", "3.0", "4.0"};
    QByteArray z;
    for (const char* w : werte)
        z += QByteArray("K00   ;") + QByteArray(w).leftJustified(6, ' ', true) + ';';
    return z + "\r\n";
}

// Fields found, values parsed, pins set: what a reply costs the pass that takes it.
void BM_ThermikStatusZeileInPins(benchmark::State& state)
{
    const QByteArray zeile = thermikBenchZeile();
    const auto* d = reinterpret_cast<const uint8_t*>(zeile.constData());
    TQUIRBA_Thermik drv;
    std::array<TThermikFeld, TThermikConfig::Kanaele> felder;
    for (auto _ : state) {
        ThermikFelder(d, int(zeile.size()), felder);
        for (size_t i = 0; i < 6; ++i) {
            drv.PortInB->PinListe[i]->SetStatus(ThermikPinWert(d + felder[i].Start, felder[i].Laenge));
            drv.PortInC->PinListe[i]->SetStatus(ThermikPinWert(d + felder[6 + i].Start, felder[6 + i].Laenge));
        }
        benchmark::DoNotOptimize(drv.PortInC->PinListe[5]->fStatus);
    }
}
BENCHMARK(BM_ThermikStatusZeileInPins);

// The serial driver's pass with its status request out and the module silent.
void BM_ThermikSeriellWartet(benchmark::State& state)
{
    serialkit::ensureApplication();
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(3);
    serialkit::FakeDevice dev(pty);
    dev.on("B", serialkit::FakeDevice::Reply::silent());
    TQUIRBA_Thermik drv;
    drv.AutoUpload = false;
    drv.setComIndex(3);
    drv.SimStart();
    drv.MachEsJetzt(); // the request goes out
    for (auto _ : state) {
        const platform::PassTime pass; // as in a run: one clock reading per pass
        drv.MachEsJetzt();
    }
    drv.SimStop();
}
BENCHMARK(BM_ThermikSeriellWartet);

// The network driver's pass with its status request out and the module silent.
void BM_ThermikNetzWartet(benchmark::State& state)
{
    serialkit::ensureApplication();
    serialkit::LanboxFake modul;
    modul.setSilent(true);
    TQUIRBA_ThermikNET drv;
    drv.AutoUpload = false;
    drv.DeviceHost = modul.address();
    drv.DevicePort = modul.port();
    drv.SimStart();
    drv.MachEsJetzt();
    for (auto _ : state) {
        const platform::PassTime pass;
        drv.MachEsJetzt();
    }
    drv.SimStop();
}
BENCHMARK(BM_ThermikNetzWartet);

// A whole upload (25 requests and replies, with the two 300 ms settling pauses) over a pty, the
// module answering each request with its 226-byte status line.
void BM_ThermikUploadPty(benchmark::State& state)
{
    serialkit::ensureApplication();
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    serialkit::FakeDevice dev(pty);
    const QByteArray zeile = thermikBenchZeile();
    dev.onParse([&zeile](const QByteArray& p, serialkit::FakeDevice::Reply& r) {
        if (p.size() < 21)
            return 0;
        r = serialkit::FakeDevice::Reply::whole(zeile);
        return 21;
    });
    TCate port;
    port.SetBaudRate(TBaudRate::br57600);
    port.SetPort(TPort(4));
    TThermikSerielleLeitung leitung;
    leitung.SetCate(&port);
    TThermikConfig config;
    for (auto _ : state) {
        const bool ok = ThermikUploadWarten(config, false, 0, leitung, [] { QCoreApplication::processEvents(); });
        if (!ok)
            state.SkipWithError("upload failed");
    }
    port.Close();
}
BENCHMARK(BM_ThermikUploadPty)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
