// FTDI modules on the D2XX stand-in of the tests: the pass's cost of a driver with nothing to do
// (no module chosen; a UDA7, Super-4 and Top16 output whose values have not changed), and one
// frame encoded or decoded by the ELV and CSI 8 codecs.

#include "drivers/usb/elvusb.h"
#include "drivers/usb/ftdimodule.h"
#include "platform/clock.h"
#include "tests/support/standin.h"

#include <benchmark/benchmark.h>

namespace {

void standin(const char* geraete)
{
    standin::hub().reset();
    standin::hub().setData(QStringLiteral("devices"), geraete);
    FtdiBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_FTD2XX));
    FtdiBasicBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_FTD2XX));
}

// The steps with nothing to do, inside one pass whose clock reading is taken (the pass reads the
// clock once for all its components).
void messen(benchmark::State& state, TIOInterface& t)
{
    standin::hub().clearCalls();
    {
        platform::PassTime pass;
        platform::passTickCount64();
        for (auto _ : state)
            t.MachEsJetzt();
    }
    if (!standin::hub().calls().isEmpty())
        state.SkipWithError("the driver called the library while idle");
    t.SimStop();
}

// Steps until the driver has sent what it had to, then measures the steps with nothing to do.
void leerlauf(benchmark::State& state, TIOInterface& t)
{
    t.SimStart();
    for (int i = 0; i < 2000; ++i) // past the start's pauses, every channel sent
        t.MachEsJetzt();
    messen(state, t);
}

void BM_FtdiLeerKein(benchmark::State& state)
{
    standin("ELV USB-DA-Wandler");
    TUDA7 t; // "Kein"
    leerlauf(state, t);
}
BENCHMARK(BM_FtdiLeerKein);

void BM_FtdiLeerUDA7(benchmark::State& state)
{
    standin("ELV USB-DA-Wandler");
    TUDA7 t;
    t.BasisAdresse = 1;
    leerlauf(state, t);
}
BENCHMARK(BM_FtdiLeerUDA7);

void BM_FtdiLeerSuper4(benchmark::State& state)
{
    standin("TCTEC USB RELAY");
    TSuper4Rel t;
    t.BasisAdresse = 1;
    t.SimStart();
    // Past the first second: the first write is done, the relays do not change.
    while (t.StatusAlt < 0)
        t.MachEsJetzt();
    messen(state, t);
}
BENCHMARK(BM_FtdiLeerSuper4);

void BM_FtdiLeerTop16Ausgang(benchmark::State& state)
{
    standin("TCTEC TOP16DIO");
    TTop16 t;
    t.BasisAdresse = 1;
    t.SetRequestType(rqDOUT);
    t.SimStart();
    // The first level goes out once; no answer comes, so the turn is given up after 500 ms.
    while (t.DOUTAlt < 0)
        t.MachEsJetzt();
    while (t.Wache.Zeitueberschreitungen == 0)
        t.MachEsJetzt();
    messen(state, t);
}
BENCHMARK(BM_FtdiLeerTop16Ausgang);

void BM_ElvRahmenKodieren(benchmark::State& state)
{
    uint8_t wert = 0;
    uint8_t rahmen[elvrahmen::MaxRahmen(1)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(elvrahmen::kodieren(0x6F, &wert, 1, rahmen));
        benchmark::DoNotOptimize(rahmen);
        wert = uint8_t(wert + 1);
    }
}
BENCHMARK(BM_ElvRahmenKodieren);

void BM_ElvRahmenDekodieren(benchmark::State& state)
{
    const uint8_t rahmen[] = {0x02, 0x49, 0x05, 0x13, 0x03};
    uint8_t wert = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(elvrahmen::dekodieren(rahmen, 5, 0x49, &wert, 1));
        benchmark::DoNotOptimize(wert);
    }
}
BENCHMARK(BM_ElvRahmenDekodieren);

void BM_Csi8Kodieren(benchmark::State& state)
{
    uint8_t wert = 0;
    uint8_t rahmen[8];
    for (auto _ : state) {
        benchmark::DoNotOptimize(csi8::ausgabe(wert, rahmen));
        benchmark::DoNotOptimize(rahmen);
        wert = uint8_t(wert + 1);
    }
}
BENCHMARK(BM_Csi8Kodieren);

void BM_Csi8Dekodieren(benchmark::State& state)
{
    const uint8_t antwort[] = {0x10, 0x14};
    for (auto _ : state)
        benchmark::DoNotOptimize(csi8::eingabe(antwort, 2));
}
BENCHMARK(BM_Csi8Dekodieren);

} // namespace
