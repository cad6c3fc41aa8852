// What the LabJack drivers cost the pass: building one U3 request list with every line in use
// (analog inputs, digital inputs and outputs that change every pass, both DACs, the buzzer, two
// timers and both counters) on a stand-in box that answers at once; and an idle U12 between its
// exchanges, which come at most every 100 ms.

#include "drivers/daq/labjack.h"
#include "drivers/daq/labjacku12.h"
#include "hardware/hardwaredienste.h"
#include "platform/clock.h"
#include "platform/library.h"
#include "tests/support/standin.h"

#include <benchmark/benchmark.h>

namespace {

struct LJUmgebung {
    LJUmgebung()
    {
        HardwareDienste().Warnung = [](const QString&, const QString&) {};
        platform::setLibraryReporter([](const QString&) {});
    }
    ~LJUmgebung() { HardwareDienste() = THardwareDienste{}; }
};

TPin& ljPin(TLJBox& b, const char* kurz)
{
    for (auto& port : b.PortListe)
        for (auto& p : port->PinListe)
            if (p->KurzName == QString::fromLatin1(kurz))
                return *p;
    std::abort();
}

void BM_U3RequestList(benchmark::State& state)
{
    LJUmgebung u;
    LabJackUDBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_LABJACKUD_STILL));
    TLabJack_U3 b;
    b.NUMBER_TIMERS_ENABLED = 2;
    b.TimerModes = {0, 7, 10, 10, 10, 10};
    b.Counter0Enabled = true;
    b.Counter1Enabled = true;
    b.TIMER_COUNTER_PIN_OFFSET = 12; // EIO4..EIO7: FIO0..EIO3 stay free
    for (int i = 0; i < 4; ++i) {
        TPin& e = ljPin(b, qPrintable(QStringLiteral("EIO%1").arg(i)));
        e.Options[ljoModus] = ljmDigIn;
        TPin& c = ljPin(b, qPrintable(QStringLiteral("CIO%1").arg(i)));
        c.Options[ljoModus] = ljmDigOut;
        c.Direction = pdOutput;
        c.angeschlossen = true;
    }
    b.getPinListe();
    b.SimStart();
    if (!b.Offen)
        state.SkipWithError("not open");
    const platform::PassTime pass;
    long double wert = 0;
    for (auto _ : state) {
        // Every output changes, so every one of them goes into the list.
        wert = wert > 2.0L ? 0.5L : wert + 1.0L;
        for (auto& port : b.PortListe)
            for (auto& p : port->PinListe)
                if (p->Direction == pdOutput)
                    p->SetStatus(wert);
        for (auto& port : b.PortListe)
            static_cast<TLJPort&>(*port).Request();
        b.TimerCounterRequests();
    }
    b.SimStop();
}
BENCHMARK(BM_U3RequestList);

void BM_U12Idle(benchmark::State& state)
{
    LJUmgebung u;
    standin::hub().reset(); // the stand-in reports here
    LabJackU12Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_LABJACKU12));
    TLabJack_U12 t;
    t.SimStart();
    if (!LabJackU12Bibliothek().isLoaded())
        state.SkipWithError("no library");
    const platform::PassTime pass;
    platform::passTickCount64();
    for (auto _ : state)
        t.MachEsJetzt();
    t.SimStop();
}
BENCHMARK(BM_U12Idle);

} // namespace

