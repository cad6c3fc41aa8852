#include "hardware/iointerface.h"

#include <benchmark/benchmark.h>

namespace {

class IOBenchDioDriver : public TIOInterface {
public:
    IOBenchDioDriver()
    {
        neuerPort(std::make_unique<TDOutPort>());
        neuerPort(std::make_unique<TDInPort>());
        getPinListe();
    }
};

// What the hardware component does for a driver in every pass: hand over the outputs, step,
// read the inputs back.
void driverPass(IOBenchDioDriver& d, long double& v)
{
    const int outs = d.OutputAnz;
    for (int i = 0; i < outs; ++i)
        d.setOutput(i, (i & 1) ? 5.0L : 0.0L);
    d.MachEsJetzt();
    const int ins = d.InputAnz();
    for (int k = 0; k < ins; ++k)
        v += d.getInput(ins - 1 - k);
}

void BM_DriverPass16Pins(benchmark::State& state)
{
    IOBenchDioDriver d;
    long double v = 0;
    for (auto _ : state)
        driverPass(d, v);
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_DriverPass16Pins);

// The same through the frame's guard, as the hardware component steps a driver.
void BM_DriverPass16PinsImRahmen(benchmark::State& state)
{
    IOBenchDioDriver d;
    long double v = 0;
    for (auto _ : state) {
        const TIOInterface::TSchritt schritt(d);
        if (schritt)
            driverPass(d, v);
    }
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_DriverPass16PinsImRahmen);

void BM_PinMedianHistory(benchmark::State& state)
{
    TPin pin;
    pin.HistoryLen = int(state.range(0));
    long double x = 0;
    for (auto _ : state) {
        pin.SetStatus(x);
        x += 0.37L;
        benchmark::DoNotOptimize(pin.GetStatus());
    }
}
BENCHMARK(BM_PinMedianHistory)->Arg(5)->Arg(99);

} // namespace
