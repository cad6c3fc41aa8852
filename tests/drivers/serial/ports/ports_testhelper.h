#pragma once
// The port drivers' tests: a simulated port space, no port-I/O library, warnings and opened
// links collected.

#include "base/proprows.h"
#include "drivers/serial/portio.h"
#include "drivers/serial/ports/tvicinterface.h"
#include "platform/clock.h"
#include "platform/library.h"
#include "platform/portaccess.h"
#include "tests/drivers/serial/konfigdialog_testhelper.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cerrno>

class PortTreiberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPortIOState();
        PortWarnungAktiv = false;
        TVicPortLibName = QStringLiteral("/nonexistent/libTVicPort.so");
        KlibDrvLibName = QStringLiteral("/nonexistent/libKlibDrv.so");
        HardwareDienste() = THardwareDienste{};
        HardwareDienste().PortZugang = &NT40Zugang();
        HardwareDienste().Warnung = [this](const QString& caption, const QString& text) { warnings << caption + ": " + text; };
        HardwareDienste().OpenLink = [this](const QString& link) { links << link; };
        platform::setLibraryReporter([](const QString&) {});
    }
    void TearDown() override
    {
        ResetPortIOState();
        PortWarnungAktiv = false;
        platform::freeAllLibraries();
        platform::setLibraryReporter(nullptr);
        HardwareDienste() = THardwareDienste{};
        TVicPortLibName = QStringLiteral("libTVicPort.so");
        KlibDrvLibName = QStringLiteral("libKlibDrv.so");
    }
    // No way reaches any port: the backend refuses every grant and no library exists.
    void ohneZugriff() { sim.ports.setActivateError(EPERM); }

    platform::ScopedSimulatedPorts sim;
    QStringList warnings;
    QStringList links;
};

// A clock that moves a little at every reading, so a driver's pauses end without real waits.
class LaufendeUhr final : public platform::ClockSource {
public:
    int64_t counter() const override { return ns_ += 100'000, ns_ / 100; }
    int64_t frequency() const override { return 10'000'000; }
    uint64_t tickMs() const override { return uint64_t(ns_ / 1'000'000); }

private:
    mutable int64_t ns_ = 1'000'000'000;
};
