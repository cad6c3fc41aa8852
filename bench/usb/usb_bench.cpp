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

void VC880FrameDecode(benchmark::State& state)
{
    const QByteArray f = vcFrame(41);
    TVCAblesung a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VCDekodieren(VC880Modell, f, a));
        benchmark::DoNotOptimize(a.Wert);
    }
}
BENCHMARK(VC880FrameDecode);

void VC890FrameDecode(benchmark::State& state)
{
    const QByteArray f = vcFrame(70);
    TVCAblesung a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VCDekodieren(VC890Modell, f, a));
        benchmark::DoNotOptimize(a.Wert);
    }
}
BENCHMARK(VC890FrameDecode);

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
