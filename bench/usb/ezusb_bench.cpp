// What the EZ-USB and HygroSens board drivers cost a pass: the relay card between its 100 ms
// transfers and at a transfer (on the tests' stand-in library, whose hub records each call), and
// a SERAI board that is not there (the real libusb finds none; the driver looks for it every 2 s).

#include "drivers/usb/ezusb.h"
#include "drivers/usb/hygrosensusb.h"
#include "platform/clock.h"
#include "platform/vendorlib.h"
#include "tests/support/standin.h"

#include "benchanwendung.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

struct RelaisKarte {
    RelaisKarte()
    {
        BenchAnwendung<QCoreApplication>("tessel_bench_usb");
        HardwareDienste().Warnung = [](const QString&, const QString&) {};
        standin::hub().reset();
        standin::hub().setResult(QStringLiteral("OpenDevice.2"), 0x103);
        Usb8ioBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_USB8IO));
        karte.BasisAdresse = 3;
        karte.SimPrepare();
        karte.SimStart();
    }
    ~RelaisKarte()
    {
        karte.SimStop();
        Usb8ioBibliothek().unload();
        HardwareDienste().Warnung = nullptr;
    }
    THT_USB_REL karte;
};

void HygroSensRelaisZwischenTransfers(benchmark::State& state)
{
    platform::ScopedFakeClock uhr;
    RelaisKarte r;
    r.karte.MachEsJetzt(); // the first transfer of the run
    const platform::PassTime pass;
    platform::passTickCount64();
    for (auto _ : state)
        r.karte.MachEsJetzt();
}
BENCHMARK(HygroSensRelaisZwischenTransfers);

void HygroSensRelaisTransfer(benchmark::State& state)
{
    platform::ScopedFakeClock uhr;
    RelaisKarte r;
    for (auto _ : state) {
        uhr.clock.advanceMs(101);
        r.karte.MachEsJetzt();
        standin::hub().clearCalls();
    }
}
BENCHMARK(HygroSensRelaisTransfer);

void SeraiNichtDa(benchmark::State& state)
{
    BenchAnwendung<QCoreApplication>("tessel_bench_usb");
    HardwareDienste().Warnung = [](const QString&, const QString&) {};
    TSerai812_USB s;
    s.BasisAdresse = 1;
    s.SimStart();
    const platform::PassTime pass;
    platform::passTickCount64();
    for (auto _ : state)
        s.MachEsJetzt();
    s.SimStop();
    HardwareDienste().Warnung = nullptr;
}
BENCHMARK(SeraiNichtDa);

} // namespace
