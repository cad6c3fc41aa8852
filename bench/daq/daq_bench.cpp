// The one-component-per-call drivers (Quancom QLIB, Deditec DELIB, ETDL) in a pass: twenty
// components whose libraries are there (the tests' stand-ins) and whose devices are not, so every
// one stays idle for the run. What they cost a pass in all.

#include "drivers/daq/delib.h"
#include "drivers/daq/etdl.h"
#include "drivers/daq/qlib32.h"
#include "drivers/daq/quancom.h"
#include "drivers/daq/quancomusb.h"
#include "hardware/hardwaredienste.h"
#include "platform/clock.h"
#include "platform/vendorlib.h"
#include "tests/support/standin.h"

#include "benchanwendung.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void IdleTwentyPass(benchmark::State& state)
{
    BenchAnwendung<QCoreApplication>("tessel_bench_daq");
    HardwareDienste().Warnung = [](const QString&, const QString&) {}; // "not found", once per driver
    Qlib32Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_QLIB));
    DelibBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_DELIB));
    EtdlBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_ETDL));
    standin::hub().setResult(QStringLiteral("QAPIExtOpenCard"), 0);
    standin::hub().setResult(QStringLiteral("DapiOpenModule"), 0);
    standin::hub().setResult(QStringLiteral("ETDL_Connect"), 1);

    std::vector<std::unique_ptr<TIOInterface>> k;
    k.push_back(std::make_unique<TQuancom_USBREL8>());
    for (int i = 0; i < 2; ++i) {
        k.push_back(std::make_unique<TQuancom_ReadDI>());
        k.push_back(std::make_unique<TQuancom_WriteDO>());
        k.push_back(std::make_unique<TQuancom_WriteDA>());
        k.push_back(std::make_unique<TDEDITEC_ReadDI>());
        k.push_back(std::make_unique<TDEDITEC_WriteDO>());
    }
    k.push_back(std::make_unique<TQuancom_ReadAD>());
    k.push_back(std::make_unique<TQuancom_SpecialFunc>());
    k.push_back(std::make_unique<TDEDITEC_WriteDA>());
    k.push_back(std::make_unique<TDEDITEC_ReadAD>());
    k.push_back(std::make_unique<TDEDITEC_Timeout>());
    k.push_back(std::make_unique<TDEDITEC_GetCounter>());
    k.push_back(std::make_unique<TETDL_ReadDI>());
    k.push_back(std::make_unique<TETDL_WriteDO>());
    k.push_back(std::make_unique<TETDL_ReadAI>());
    for (auto& t : k) {
        if (auto* d = dynamic_cast<TDEDITECInterface*>(t.get()))
            d->CardID = 14;
        t->SimStart();
    }
    for (auto _ : state) {
        platform::PassTime pass;
        for (auto& t : k)
            t->MachEsJetzt();
    }
    state.counters["components"] = double(k.size());
    for (auto& t : k)
        t->SimStop();
    HardwareDienste().Warnung = nullptr;
}
BENCHMARK(IdleTwentyPass);

} // namespace

// One step of the ME-iDS driver on a 32-channel analog input sub-device of a PCI card, the
// library's stand-in answering at once (built without its call record): what the driver itself
// costs the pass. And an Open Layers driver without a board, as it idles in every pass. The
// program answers the stand-in's questions itself: one device with 32 analog input channels.

#include "drivers/daq/meids.h"
#include "drivers/daq/openlayers.h"
#include "hardware/hardwaredienste.h"
// What the drivers on maker libraries cost the pass: an idle step (the clock or trigger steady)
// of the VISA, EasyBus and WASCO drivers on their stand-in libraries, one WASCO register write
// per clock edge, and one VISA query from the edge to the answer on the pins (worker started,
// joined, answer handed over). The program answers the stand-ins' reports itself, with nothing.

#include "drivers/daq/visa.h"
#include "drivers/daq/wasco.h"
#include "drivers/usb/easybus.h"
#include "platform/clock.h"
#include "platform/library.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

struct DaqUmgebung {
    DaqUmgebung()
    {
        HardwareDienste().Warnung = [](const QString&, const QString&) {};
        platform::setLibraryReporter([](const QString&) {});
    }
    ~DaqUmgebung() { HardwareDienste() = THardwareDienste{}; }
};

void BM_IdsAnalogIn32(benchmark::State& state)
{
    DaqUmgebung u;
    IdsBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_MEIDS_QUIET));
    TIDSInterface t;
    t.IDS_Port->SubDeviceType = ids::AI;
    t.IDS_Port->SetNumChannels(32);
    t.getPinListe();
    t.DeviceNo = 1;
    t.SimStart();
    if (t.Aktiv.size() != 32 || t.Aktiv[31] == 0 || t.BusType != ids::BusPci)
        state.SkipWithError("not configured");
    const platform::PassTime pass;
    platform::passTickCount64();
    for (auto _ : state)
        t.MachEsJetzt();
    if (t.IDS_Port->PinListe[31]->GetStatus() <= -10.0L)
        state.SkipWithError("no values read");
    t.SimStop();
}
BENCHMARK(BM_IdsAnalogIn32);

void BM_OpenLayersNoBoard(benchmark::State& state)
{
    DaqUmgebung u;
    OpenLayersBibliothek().setPath(QStringLiteral("/nonexistent/liboldaapi32.so"));
    TOpenLayer_AD t;
    t.OpenLayerPort->SetNumChannels(32);
    t.SimStart();
    const platform::PassTime pass;
    for (auto _ : state)
        t.MachEsJetzt();
    t.SimStop();
}
BENCHMARK(BM_OpenLayersNoBoard);

} // namespace

extern "C" {
void standin_record(const char*) {}
long long standin_result(const char* key, long long fallback)
{
    return std::strcmp(key, "meQueryNumberChannels.0") == 0 ? 32 : fallback;
}
size_t standin_data(const char*, void*, size_t) { return 0; }
#include <algorithm>
#include <cstring>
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
    }
    ~DaqBenchUmgebung() { HardwareDienste() = THardwareDienste{}; }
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

// The stand-ins' hub: nothing recorded, every default answer.
extern "C" {
void standin_record(const char*) {}
long long standin_result(const char*, long long fallback) { return fallback; }
size_t standin_data(const char* key, void* buffer, size_t max)
{
    static const char board[] = "BENCH";
    if (std::strcmp(key, "wasco_getBoardInfo.1") != 0)
        return 0;
    std::memcpy(buffer, board, std::min(max, sizeof board - 1));
    return sizeof board - 1;
}
size_t standin_take(const char*, void*, size_t) { return 0; }
}

BENCHMARK_MAIN();
