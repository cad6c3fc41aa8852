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
    // These three answers stand for an absent device: 0 from the two open calls, but 1 from the
    // connect call.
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
        // The cast gives null for the Quancom and ETDL drivers, so just the eight Deditec ones get
        // the card number, and they get it before they start.
        if (auto* d = dynamic_cast<TDEDITECInterface*>(t.get()))
            d->CardID = 14;
        t->SimStart();
    }
    for (auto _ : state) {
        // A new PassTime covers the twenty steps of one iteration, so making it counts towards the
        // measured time.
        platform::PassTime pass;
        for (auto& t : k)
            t->MachEsJetzt();
    }
    state.counters["components"] = double(k.size());
    // The warning handler is cleared after the last driver has stopped, so a warning raised while
    // stopping still finds it.
    for (auto& t : k)
        t->SimStop();
    HardwareDienste().Warnung = nullptr;
}
BENCHMARK(IdleTwentyPass);

} // namespace

// Benchmarks register themselves during static initialisation, so this main also runs those from
// other sources linked into the program.
BENCHMARK_MAIN();
