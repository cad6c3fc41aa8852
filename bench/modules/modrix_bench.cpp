// The PWM/I/O module: a request built and a reply applied, a pass of a driver that awaits its
// reply (COM port and network), and the form's read of the 18 names over a pty.

#include "drivers/modules/quirba_modrix.h"
#include "tests/support/lanboxfake.h"
#include "tests/support/modrixfake.h"
#include "tests/support/serialkit.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_ModrixAnfrageBauen(benchmark::State& state)
{
    TQUIRBA_Modrix t;
    t.NurLesen = false;
    t.aModrix.DeviceConfig.Port_Mode.fill(Pm_blink1s);
    long double v = 0;
    for (auto _ : state) {
        platform::PassTime pass; // as in a run: the pass reads the clock once
        t.PortOutB->PinListe[3]->SetStatus(v += 1.25L); // one timed channel changed each time
        benchmark::DoNotOptimize(t.BaueAnfrage());
    }
}
BENCHMARK(BM_ModrixAnfrageBauen);

void BM_ModrixAntwortAnwenden(benchmark::State& state)
{
    TQUIRBA_Modrix t;
    TRequest antwort = TModrix::Anfrage('T', 0);
    for (auto _ : state) {
        platform::PassTime pass;
        ++antwort.Params[5];
        t.AntwortAnwenden(antwort);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ModrixAntwortAnwenden);

// Passes of a driver whose request is out and stays unanswered.
void modrixWartendeSchritte(benchmark::State& state, TQUIRBA_Modrix& t)
{
    for (auto _ : state) {
        platform::PassTime pass;
        t.MachEsJetzt();
    }
    if (!t.Requested)
        state.SkipWithError("the wait ended");
    t.SimStop();
}

// A pass while the request is out: before the module's 100 ms (arg 0) and after them, with the
// silent module's reply still missing (arg 1). The clock stands still.
void BM_ModrixWartetSeriell(benchmark::State& state)
{
    serialkit::ensureApplication();
    platform::ScopedFakeClock clock;
    serialkit::ComPortSandbox box;
    serialkit::FakeDevice dev(box.attach(3));
    dev.on(QByteArray(1, 'E'), serialkit::FakeDevice::Reply::silent());
    TQUIRBA_Modrix t;
    t.DeviceIsUSB = true;
    t.DeviceCOM = 3;
    t.SimStart();
    clock.clock.advanceMs(500);
    t.MachEsJetzt();
    if (!t.Requested)
        state.SkipWithError("no request went out");
    if (state.range(0) == 1) {
        clock.clock.advanceMs(150);
        t.MachEsJetzt();
    }
    modrixWartendeSchritte(state, t);
}
BENCHMARK(BM_ModrixWartetSeriell)->Arg(0)->Arg(1);

void BM_ModrixWartetNetz(benchmark::State& state)
{
    serialkit::ensureApplication();
    platform::ScopedFakeClock clock;
    serialkit::LanboxFake lanbox;
    lanbox.silent("TXDATA");
    TQUIRBA_Modrix t;
    t.DeviceHost = lanbox.address();
    t.DevicePort = lanbox.port();
    t.SimStart();
    t.MachEsJetzt();
    clock.clock.advanceMs(150);
    modrixWartendeSchritte(state, t);
}
BENCHMARK(BM_ModrixWartetNetz);

// What the form waits for when it connects: 18 names, each at least the module's 100 ms.
void BM_ModrixNamenLesen(benchmark::State& state)
{
    serialkit::ensureApplication();
    serialkit::ComPortSandbox box;
    serialkit::FakeDevice dev(box.attach(3));
    serialkit::ModrixFake modul;
    modul.Auf(dev);
    TCate cate;
    cate.SetBaudRate(TBaudRate::br57600);
    cate.SetPort(Com3);
    TModrix m;
    m.Cate = &cate;
    for (auto _ : state)
        if (!m.GetChannelNames())
            state.SkipWithError("a name was not answered");
    cate.Close();
}
BENCHMARK(BM_ModrixNamenLesen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
