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
}

BENCHMARK_MAIN();
