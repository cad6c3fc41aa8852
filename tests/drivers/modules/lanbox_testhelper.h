#pragma once
// What the module tests share: discovery aimed at loopback fakes with short waits, put back
// after each test.

#include "drivers/modules/netconfig.h"
#include "tests/support/lanboxfake.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class LanboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        alt_ = LanboxSuche();
        LanboxSuche().AntwortMs = 300;
        LanboxSuche().AuxMs = 300;
        LanboxSuche().SucheMs = 300;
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
