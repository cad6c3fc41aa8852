#pragma once
// What the module tests share: discovery aimed at loopback fakes, put back after each test; a
// network driver of class T aimed at a fake module, on the fake clock.

#include "drivers/modules/netconfig.h"
#include "platform/clock.h"
#include "tests/support/lanboxfake.h"
#include "tests/support/sprachwahl.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class LanboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        alt_ = LanboxSuche();
        // The windows count wall-clock time: long enough that an answer from a fake whose
        // thread a stalled machine stops for a while still falls into them. An answer ends its
        // wait at once; only a silent module, and the end of a discovery, take the whole window.
        LanboxSuche().AntwortMs = 5000;
        LanboxSuche().AuxMs = 5000;
        LanboxSuche().SucheMs = 3000;
        LanboxSuche().Ziele.clear();
        LanboxSuche().ListenDatei = dir.path() + QStringLiteral("/ExternalDeviceList.csv");
    }
    void TearDown() override { LanboxSuche() = alt_; }
    // Discovery sends its query to these fakes, on the port of the first.
    void sucheBei(std::initializer_list<const serialkit::LanboxFake*> fakes)
    {
        for (const auto* f : fakes) {
            LanboxSuche().Ziele << QHostAddress(f->address());
            LanboxSuche().Port = (*fakes.begin())->port();
        }
    }
    QTemporaryDir dir;

private:
    TLanboxSuche alt_;
};

template <class T>
class LanboxTreiberTest : public LanboxTest {
protected:
    void SetUp() override
    {
        LanboxTest::SetUp();
        d.DeviceHost = box.address();
        d.DevicePort = box.port();
    }
    void TearDown() override
    {
        if (d.SimGestartet)
            d.SimStop();
        LanboxTest::TearDown();
    }
    // The start's pause passes at once (a stop lets go of the sleep handler).
    void starte()
    {
        d.OnSleeping = [this] { uhr.clock.advanceMs(1); };
        d.SimStart();
    }
    // One pass: the event queue (the socket's signal), then the driver's step.
    void pass()
    {
        QCoreApplication::processEvents();
        platform::PassTime p;
        d.MachEsJetzt();
    }
    TestSprache sprache{1};
    platform::ScopedFakeClock uhr;
    serialkit::LanboxFake box;
    T d;
};
