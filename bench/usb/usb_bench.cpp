// The CP2110 meters and IO-Warrior drivers: one meter frame decoded, and what a driver without
// its device costs a pass (the library is absent here, so the drivers stay idle).

#include "drivers/usb/iowarrior.h"
#include "drivers/usb/vc880.h"
#include "platform/vendorlib.h"

#include "benchanwendung.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

QByteArray vcFrame(int n)
{
    QByteArray f(n, ' ');
    f[0] = char(0xAB);
    f[1] = char(0xCD);
    f[4] = 6;
    f[5] = 2;
    f.replace(6, 7, " 1.2345");
    return f;
}

void FrameDecode(benchmark::State& state, const TVCModell* m, int laenge)
{
    const QByteArray f = vcFrame(laenge);
    TVCAblesung a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VCDekodieren(*m, f, a));
        benchmark::DoNotOptimize(a.Wert);
    }
}
BENCHMARK_CAPTURE(FrameDecode, VC880, &VC880Modell, 41);
BENCHMARK_CAPTURE(FrameDecode, VC890, &VC890Modell, 70);

template <class T>
void IdleStep(benchmark::State& state)
{
    BenchAnwendung<QCoreApplication>("tessel_bench_usb");
    T t;
    t.BasisAdresse = 1;
    t.SimStart(); // no library here: stays idle
    for (auto _ : state)
        t.MachEsJetzt();
    t.SimStop();
}
BENCHMARK(IdleStep<TVC880>)->Name("IdleVC880Step");
BENCHMARK(IdleStep<TWarrior>)->Name("IdleWarriorStep");

} // namespace

BENCHMARK_MAIN();
