// The character LCD: building a 4x20 screen of eight placeholders (the work of a pass whose
// inputs changed), an idle pass (queue empty, nothing changed), and a pass that writes one bus
// step on the simulated port space (its pause left out).

#include "drivers/serial/portio.h"
#include "drivers/serial/ports/lcd.h"
#include "hardware/hardwaredienste.h"
#include "platform/portaccess.h"

#include <benchmark/benchmark.h>

namespace {

// Eight placeholders on four lines of 20: numbers, a bar, a logic word and two texts.
void lcdBenchSchirm(TLCDScreen& sc)
{
    sc.LoescheAlleInserts();
    const struct {
        TInsertType art;
        int zeile, spalte, stellen;
    } zeilen[] = {
        {itText, 1, 1, 5},  {itInteger, 1, 10, 5}, {itFixed, 2, 1, 3}, {itHex, 2, 12, 4},
        {itBar, 3, 1, 20},  {itBool, 4, 1, 5},     {itFloat, 4, 8, 4}, {itString, 4, 15, 6},
    };
    int kanal = 0;
    for (const auto& z : zeilen) {
        TInsert* e = sc.NeuerInsert(z.art);
        e->Zeile = z.zeile;
        e->Spalte = z.spalte;
        e->Stellen = z.stellen;
        e->Kanal = kanal++;
    }
}

void BM_LCDBuildScreen(benchmark::State& state)
{
    TLCDScreen sc;
    lcdBenchSchirm(sc);
    long double werte[8] = {12.5L, 42, -3.25L, 255, 45, 3.3L, 0.125L, 0};
    QString texte[8];
    texte[7] = QStringLiteral("Status OK");
    const long double* pw[8];
    const QString* pt[8];
    for (int i = 0; i < 8; ++i) {
        pw[i] = &werte[i];
        pt[i] = &texte[i];
    }
    sc.Binden(pw, pt, 8);
    for (auto _ : state) {
        werte[1] += 1; // a changed value, as when the pass builds
        sc.BuildScreen();
        benchmark::DoNotOptimize(sc.TextZeile);
    }
}
BENCHMARK(BM_LCDBuildScreen);

// A running LCD on 0x378 of the simulated port space, its initialisation and first screen written.
struct LCDBenchLauf {
    platform::ScopedSimulatedPorts sim;
    TLCD lcd;
    LCDBenchLauf()
    {
        HardwareDienste().PortZugang = &NT40Zugang();
        lcdBenchSchirm(lcd.Screen[0]);
        lcd.ControlPort->LCDType = LCD4x20;
        lcd.BasisAdresse = 0x378;
        lcd.SetBasisAdresse();
        lcd.SimStart();
        lcd.ControlPort->SimGestartet = false; // pauses return at once
        for (int i = 0; i < 1000 && (i < 30 || lcd.ControlPort->Anzahl() > 0); ++i)
            lcd.MachEsJetzt();
    }
    ~LCDBenchLauf()
    {
        lcd.ControlPort->SimGestartet = true;
        lcd.SimStop();
        HardwareDienste().PortZugang = nullptr;
    }
};

void BM_LCDIdlePass(benchmark::State& state)
{
    LCDBenchLauf lauf;
    if (lauf.lcd.PortIOGestoert || lauf.lcd.ControlPort->Anzahl() != 0) {
        state.SkipWithError("the LCD did not settle");
        return;
    }
    for (auto _ : state)
        lauf.lcd.MachEsJetzt();
    if (lauf.lcd.ControlPort->Anzahl() != 0)
        state.SkipWithError("an idle pass queued steps");
}
BENCHMARK(BM_LCDIdlePass);

void BM_LCDBusStep(benchmark::State& state)
{
    LCDBenchLauf lauf;
    long double wert = 0;
    for (auto _ : state) {
        if (lauf.lcd.ControlPort->Anzahl() == 0) {
            state.PauseTiming();
            lauf.lcd.setOutput(8 + 1, wert += 1); // the integer on line 1: its line is written anew
            lauf.lcd.MachEsJetzt();
            lauf.sim.ports.clearWriteLog();
            state.ResumeTiming();
        }
        lauf.lcd.MachEsJetzt();
    }
}
BENCHMARK(BM_LCDBusStep);

} // namespace
