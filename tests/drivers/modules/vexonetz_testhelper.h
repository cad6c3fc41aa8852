#pragma once
// A network driver of the encoder or FREQ module aimed at the loopback UDP fake module, whose
// device end is a VexoModul; the run's clock is a fake one.

#include "drivers/modules/lanboxinterface.h"
#include "tests/support/lanboxfake.h"
#include "tests/support/serialkit.h"
#include "tests/support/vexomodul.h"

#include <gtest/gtest.h>

#include <memory>

template <class T>
class VexoNetzTest : public ::testing::Test {
protected:
    explicit VexoNetzTest(serialkit::VexoModul::Art art, int typ) : modul(art)
    {
        box.setType(uint8_t(typ));
        box.setDevice(modul.alsGeraet());
        treiber = std::make_unique<T>();
        treiber->DeviceHost = box.address();
        treiber->DevicePort = box.port();
        // The start's pause passes at once.
        treiber->OnSleeping = [this] { clock.clock.advanceMs(10); };
    }
    void TearDown() override { treiber->SimStop(); }
    void start()
    {
        treiber->SimStart();
        treiber->OnSleeping = [this] { clock.clock.advanceMs(10); };
    }
    // One request and its reply (or its end); the tunnelled frame sent.
    QByteArray austausch(int schrittMs = 15)
    {
        const size_t vorher = modul.anfragen().size();
        for (int i = 0; i < 100 && !treiber->Requested; ++i) {
            clock.clock.advanceMs(uint32_t(schrittMs));
            treiber->MachEsJetzt();
        }
        EXPECT_TRUE(treiber->Requested);
        EXPECT_TRUE(serialkit::waitUntil([&] { return modul.anfragen().size() > vorher; }));
        EXPECT_TRUE(serialkit::waitUntil([&] {
            clock.clock.advanceMs(uint32_t(schrittMs));
            treiber->MachEsJetzt();
            return !treiber->Requested;
        }));
        const auto a = modul.anfragen();
        return a.size() > vorher ? a.back() : QByteArray();
    }

    platform::ScopedFakeClock clock;
    serialkit::LanboxFake box;
    serialkit::VexoModul modul;
    std::unique_ptr<T> treiber;
};
