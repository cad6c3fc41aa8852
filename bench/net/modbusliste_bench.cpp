// The Modbus request list: a sequence of 100 reads against Debian's pymodbus on loopback, each
// opening and closing its own connection on the worker thread, while the pass goes on; and the
// pass rate of the same loop with the driver idle, for the loss the running sequence costs.

#include "drivers/net/modbusliste.h"
#include "tests/drivers/net/net_testhelper.h"
#include "tests/support/serialkit.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

namespace {

// A pass as the fast run makes it: the event queue every 17th pass, the driver's step, and a
// share of circuit work (pins written and read).
struct MblSchleife {
    TModbusList& d;
    std::vector<std::unique_ptr<TPin>> pins;
    int64_t passes = 0;
    long double summe = 0;
    explicit MblSchleife(TModbusList& treiber) : d(treiber)
    {
        for (int i = 0; i < 200; ++i)
            pins.push_back(std::make_unique<TPin>());
    }
    void pass()
    {
        if (passes % 17 == 0)
            QCoreApplication::processEvents();
        d.MachEsJetzt();
        for (size_t i = 0; i < pins.size(); ++i) {
            pins[i]->SetStatus(summe + static_cast<long double>(i));
            summe += pins[i]->GetStatus() * 1e-9L;
        }
        ++passes;
    }
};

void BM_ModbusListe100Anfragen(benchmark::State& state)
{
    serialkit::ensureApplication();
    nettest::ModbusPeer peer;
    if (!peer.ok()) {
        state.SkipWithError("pymodbus did not start");
        return;
    }
    TModbusList d;
    for (int i = 0; i < 100; ++i) {
        TModbusRequest* q = d.Listen.SequenceList.AddNewRequest();
        q->Name = QStringLiteral("r") + QString::number(i);
        q->ModbusFunctionType = mbReadHoldingRegs;
        q->StartRegAddress = 1 + 10 * i;
        q->NumVars = 10;
        q->ConnectData->Port = peer.port();
    }
    d.BuildPins();
    d.SimStart();
    MblSchleife s(d);

    // The pass rate with the driver idle.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1000)
        s.pass();
    const double leerlauf = double(s.passes) / (double(t.nsecsElapsed()) / 1e9);

    double sekunden = 0;
    int64_t laufPasses = 0;
    int fehler = 0;
    for (auto _ : state) {
        const int64_t p0 = s.passes;
        t.restart();
        d.ClockPin().SetStatus(5.0L);
        s.pass();
        d.ClockPin().SetStatus(0);
        while (!d.Busy())
            s.pass();
        while (d.Busy())
            s.pass();
        const double dauer = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(dauer);
        sekunden += dauer;
        laufPasses += s.passes - p0;
        fehler += d.ErrorPin().getBoolStatus() ? 1 : 0;
    }
    const double lauf = double(laufPasses) / sekunden;
    state.counters["sequence_s"] = sekunden / double(state.iterations());
    state.counters["idle_passes/s"] = leerlauf;
    state.counters["running_passes/s"] = lauf;
    state.counters["pass_loss_%"] = 100.0 * (1.0 - lauf / leerlauf);
    state.counters["errors"] = fehler;
    d.SimStop();
}
BENCHMARK(BM_ModbusListe100Anfragen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
