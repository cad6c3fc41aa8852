// One step of the ME-iDS driver on a 32-channel analog input sub-device of a PCI card, the
// library's stand-in answering at once (built without its call record): what the driver itself
// costs the pass. And an Open Layers driver without a board, as it idles in every pass. The
// test kit's hub answers the stand-in's questions: one device with 32 analog input channels.

#include "drivers/daq/meids.h"
#include "drivers/daq/openlayers.h"
#include "hardware/hardwaredienste.h"
#include "platform/clock.h"
#include "platform/library.h"
#include "tests/support/standin.h"

#include <benchmark/benchmark.h>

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
    standin::hub().setResult(QStringLiteral("meQueryNumberChannels.0"), 32);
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
