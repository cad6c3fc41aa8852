// What the drivers on maker libraries cost the pass: an idle step (the clock or trigger steady)
// of the VISA, EasyBus and WASCO drivers on their stand-in libraries, one WASCO register write
// per clock edge, and one VISA query from the edge to the answer on the pins (worker started,
// joined, answer handed over). The test kit's hub answers the stand-ins, recording nothing.

#include "drivers/daq/visa.h"
#include "drivers/daq/wasco.h"
#include "drivers/usb/easybus.h"
#include "platform/clock.h"
#include "platform/library.h"
#include "tests/support/standin.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct DaqBenchUmgebung {
    DaqBenchUmgebung()
    {
        HardwareDienste().Warnung = [](const QString&, const QString&) {};
        platform::setLibraryReporter([](const QString&) {});
        VisaBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_VISA));
        WascoBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_WASCO));
        EasyBusBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_B32E));
        standin::hub().setData(QStringLiteral("wasco_getBoardInfo.1"), QByteArrayLiteral("BENCH"));
        standin::hub().setQuiet(true);
    }
    ~DaqBenchUmgebung()
    {
        standin::hub().reset();
        standin::hub().setQuiet(false);
        HardwareDienste() = THardwareDienste{};
    }
};

void daqSchritte(benchmark::State& state, TIOInterface& treiber)
{
    const platform::PassTime pass;
    platform::passTickCount64();
    for (auto _ : state)
        treiber.MachEsJetzt();
}

void BM_VisaIdleStep(benchmark::State& state)
{
    DaqBenchUmgebung u;
    TVisaInterface t;
    t.OpenString = QStringLiteral("TCPIP::127.0.0.1::INSTR");
    t.setOutputAngeschlossen(0, true);
    t.setOutput(0, 5.0L);
    t.SimStart();
    if (!t.aSession || !t.aSession->vi_Active())
        state.SkipWithError("not open");
    daqSchritte(state, t);
    t.SimStop();
}
BENCHMARK(BM_VisaIdleStep);

void BM_VisaQueryEdgeToAnswer(benchmark::State& state)
{
    DaqBenchUmgebung u;
    TVisaInterface t;
    t.OpenString = QStringLiteral("TCPIP::127.0.0.1::INSTR");
    t.FunctionPort->WaitAfterQueryMS = 0;
    t.setOutputAngeschlossen(0, true);
    t.SimStart();
    for (auto _ : state) {
        t.setOutput(0, 5.0L);
        t.MachEsJetzt();
        t.setOutput(0, 0.0L);
        t.MachEsJetzt();
        while (t.FunctionPort->Busy)
            t.MachEsJetzt();
    }
    t.SimStop();
}
BENCHMARK(BM_VisaQueryEdgeToAnswer)->UseRealTime();

// The reference for the query above: a bare worker started, waited for by spinning, joined. On a
// loaded machine both are bound by how soon the new thread gets a core.
void BM_ThreadSpawnSpinJoin(benchmark::State& state)
{
    for (auto _ : state) {
        std::atomic<bool> fertig{false};
        std::thread t([&] { fertig.store(true, std::memory_order_release); });
        while (!fertig.load(std::memory_order_acquire)) {
        }
        t.join();
    }
}
BENCHMARK(BM_ThreadSpawnSpinJoin)->UseRealTime();

void BM_EasyBusIdleRingOfThree(benchmark::State& state)
{
    DaqBenchUmgebung u;
    std::vector<std::unique_ptr<TEasyBus>> ring;
    for (int i = 0; i < 3; ++i) {
        ring.push_back(std::make_unique<TEasyBus>());
        ring.back()->setOutputAngeschlossen(3, true);
        ring.back()->setOutput(3, 5.0L);
        ring.back()->SimStart();
    }
    if (TEasyBus::RingGroesse() != 3)
        state.SkipWithError("ring not built");
    const platform::PassTime pass;
    for (auto _ : state)
        for (auto& t : ring)
            t->MachEsJetzt();
    for (auto& t : ring)
        t->SimStop();
}
BENCHMARK(BM_EasyBusIdleRingOfThree);

void BM_WascoIdleStep(benchmark::State& state)
{
    DaqBenchUmgebung u;
    TWasco t;
    t.BasisAdresse = 0;
    t.setOutput(0, 5.0L);
    t.SimStart();
    daqSchritte(state, t);
    t.SimStop();
}
BENCHMARK(BM_WascoIdleStep);

// Board 1 is there (the hub below names it); each edge pair writes the 16 pins once.
void BM_WascoWordWritePerEdge(benchmark::State& state)
{
    DaqBenchUmgebung u;
    TWasco t;
    t.BasisAdresse = 1;
    t.WascoFunctionPort->SetWascoFunction(fkt_wasco_outportW);
    t.getPinListe();
    t.SimStart();
    if (WascoBoardHandle(1) == 0)
        state.SkipWithError("board not open");
    const int clk = t.OutputAnz - 1;
    for (int i = 0; i < clk; ++i)
        t.setOutput(i, i % 3 ? 5.0L : 0.0L);
    for (auto _ : state) {
        t.setOutput(clk, 5.0L);
        t.MachEsJetzt();
        t.setOutput(clk, 0.0L);
        t.MachEsJetzt();
    }
    t.SimStop();
}
BENCHMARK(BM_WascoWordWritePerEdge);

} // namespace
