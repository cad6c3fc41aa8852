// Modbus: building and checking the largest read reply, and the request rate of one Modbus TCP
// master against Debian's pymodbus on loopback with the pass rate meanwhile.

#include "base/translate.h"
#include "core/klassenregister.h"
#include "drivers/net/modbusrahmen.h"
#include "drivers/net/modbustcp.h"
#include "drivers/net/netklassen.h"
#include "tests/drivers/net/net_testhelper.h"
#include "tests/support/serialkit.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

// A read of 125 holding registers: the request, the reply built around it, and every check the
// masters make before they take it.
template <bool Rtu> void BM_Modbus125Register(benchmark::State& state)
{
    std::array<uint8_t, modbus::MaxPdu> anfrage{};
    std::array<uint16_t, 1> keine{};
    std::array<uint8_t, modbus::MaxTcpAdu> rahmen{};
    std::array<uint8_t, modbus::MaxPdu> pdu{};
    uint16_t summe = 0;
    uint16_t basis = 0;
    for (auto _ : state) {
        const int n = modbus::AnfragePdu(3, 0x1000, 125, keine.data(), anfrage.data());
        pdu[0] = 3;
        pdu[1] = 250;
        for (int k = 0; k < 125; ++k) {
            pdu[size_t(2 + 2 * k)] = uint8_t((basis + k) >> 8);
            pdu[size_t(3 + 2 * k)] = uint8_t(basis + k);
        }
        int laenge;
        bool gut;
        const uint8_t* antwort;
        if constexpr (Rtu) {
            laenge = modbus::RtuRahmen(1, pdu.data(), 252, rahmen.data());
            gut = modbus::RtuAntwortLaenge(3, rahmen.data(), 3) == laenge && modbus::RtuCrcGut(rahmen.data(), laenge);
            antwort = rahmen.data() + 1;
            laenge -= 3;
        } else {
            laenge = modbus::TcpRahmen(basis, 1, pdu.data(), 252, rahmen.data());
            int l = 0;
            gut = modbus::MbapKopf(rahmen.data(), laenge, l) == modbus::TKopf::Gueltig && l == laenge;
            antwort = rahmen.data() + modbus::MbapKopfLaenge;
            laenge -= modbus::MbapKopfLaenge;
        }
        if (gut && modbus::PduPruefen(anfrage.data(), n, antwort, laenge) == modbus::TAntwort::Gut)
            for (int k = 0; k < 125; ++k)
                summe = uint16_t(summe + modbus::RegisterAus(antwort, k));
        benchmark::DoNotOptimize(summe);
        ++basis;
    }
}
BENCHMARK_TEMPLATE(BM_Modbus125Register, true)->Name("BM_Modbus125RegisterRtuFrame");
BENCHMARK_TEMPLATE(BM_Modbus125Register, false)->Name("BM_Modbus125RegisterTcpFrame");

// One master reading 10 registers as fast as its clock allows: the clock pin toggles every pass,
// the event queue is served every 17th pass as the fast run does.
void BM_ModbusTcpGegenPymodbus(benchmark::State& state)
{
    serialkit::ensureApplication();
    InitTranslations();
    RegisterKernKlassen();
    RegisterNetTreiber();
    nettest::ModbusPeer peer;
    if (!peer.ok()) {
        state.SkipWithError("pymodbus did not start");
        return;
    }
    TModbusTCP d(3);
    d.Hostname = QStringLiteral("127.0.0.1");
    d.TCP_Port = peer.port();
    d.DataPort->SetModbusFunktion(3, 10);
    d.getPinListe();
    d.SimStart();
    if (!nettest::passesUntil(d, [&] { return d.InPort->PinListe[1]->GetStatus() > 2.5L; })) {
        state.SkipWithError("no connection");
        return;
    }
    TPin& clk = *d.OutPort->PinListe[0];
    const int anfangAnfragen = d.GesendeteAnfragen;
    int64_t passes = 0;
    for (auto _ : state) {
        clk.SetStatus((passes & 1) ? 0 : 5.0L);
        if (passes % 17 == 0)
            QCoreApplication::processEvents();
        d.MachEsJetzt();
        ++passes;
    }
    state.counters["requests/s"] =
        benchmark::Counter(double(d.GesendeteAnfragen - anfangAnfragen), benchmark::Counter::kIsRate);
    state.counters["passes/s"] = benchmark::Counter(double(passes), benchmark::Counter::kIsRate);
    state.counters["error"] = double(d.InPort->PinListe[0]->GetStatus());
    d.SimStop();
    PureClients().Clear();
}
BENCHMARK(BM_ModbusTcpGegenPymodbus)->MinTime(3.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
