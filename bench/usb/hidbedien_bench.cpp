// What the HID operator and sensor devices cost a pass when nothing new has come: the USB-BAT
// with its reader waiting for a report, an Oak sensor between its reads and one that reads every
// step with nothing arrived, and the game pad between its polls. The devices are the tests'
// stand-ins.

#include "drivers/usb/elvbat.h"
#include "drivers/usb/gamepad.h"
#include "drivers/usb/oak.h"
#include "platform/clock.h"
#include "tests/support/hidstandin.h"
#include "tests/support/joystickstandin.h"

#include "benchanwendung.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

template <class T>
void hidBenchStarten(T& t)
{
    t.WantedDevice.DeviceIndex = 1;
    t.SimPrepare();
    t.SimStart();
}

void ElvBatSchrittOhneBericht(benchmark::State& state)
{
    BenchAnwendung<QCoreApplication>("tessel_bench_usb");
    platform::ScopedFakeClock uhr; // still: the keep-alive report is not due
    hidkit::HidStandIn hid;
    hid.add("/dev/hidraw0", TELV_BAT::VID, TELV_BAT::PID);
    TELV_BAT bat;
    hidBenchStarten(bat);
    bat.MachEsJetzt(); // the start's display reports
    const platform::PassTime pass;
    platform::passTickCount64();
    for (auto _ : state)
        bat.MachEsJetzt();
    state.counters["reader"] = bat.LeserLaeuft() ? 1 : 0;
    bat.SimStop();
}
BENCHMARK(ElvBatSchrittOhneBericht);

template <class Oak>
void OakSchritt(benchmark::State& state, uint16_t produkt)
{
    BenchAnwendung<QCoreApplication>("tessel_bench_usb");
    platform::ScopedFakeClock uhr;
    hidkit::HidStandIn hid;
    hid.add("/dev/hidraw0", THID_OAK::VID, produkt);
    Oak oak;
    hidBenchStarten(oak);
    oak.MachEsJetzt();
    const platform::PassTime pass;
    platform::passTickCount64();
    for (auto _ : state)
        oak.MachEsJetzt();
    oak.SimStop();
}
void OakFeuchteZwischenLesungen(benchmark::State& state) { OakSchritt<TOak_Feuchte>(state, 1); }
BENCHMARK(OakFeuchteZwischenLesungen);
// Reads every step: what it costs is one look at the device that finds nothing.
void Oak10VOhneBericht(benchmark::State& state) { OakSchritt<TOak_10V>(state, 14); }
BENCHMARK(Oak10VOhneBericht);

void GamePadZwischenAbfragen(benchmark::State& state)
{
    BenchAnwendung<QCoreApplication>("tessel_bench_usb");
    platform::ScopedFakeClock uhr;
    serialkit::JoystickStandIn quelle;
    quelle.stecke(QStringLiteral("pad"), QStringLiteral("Pad"));
    TGamePad pad;
    pad.BasisAdresse = 1;
    pad.SetBasisAdresse();
    pad.SimStart();
    const platform::PassTime pass;
    platform::passTickCount64();
    for (auto _ : state)
        pad.MachEsJetzt();
    pad.SimStop();
}
BENCHMARK(GamePadZwischenAbfragen);

} // namespace
