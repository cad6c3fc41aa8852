#pragma once
// A driver of the encoder or FREQ module and the module's device end (a VexoModul): the network
// driver aimed at the loopback UDP fake module, the serial driver on COM 3 with the module on the
// pty. The run's clock is a fake one.

#include "drivers/modules/lanboxinterface.h"
#include "hardware/treiberklassen.h"
#include "tests/support/lanboxfake.h"
#include "tests/support/serialkit.h"
#include "tests/support/vexomodul.h"

#include <gtest/gtest.h>

#include <functional>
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

// The serial driver made by class name on COM 3; `schrittMs` moves the clock while a reply is
// awaited (for a driver that looks for it only every so often).
template <class T>
class VexoSerialTest : public ::testing::Test {
protected:
    VexoSerialTest(const char* klasse, serialkit::VexoModul::Art art, uint32_t schrittMs)
        : modul(art), fKlasse(klasse), fSchrittMs(schrittMs)
    {
    }
    void SetUp() override
    {
        dev = std::make_unique<serialkit::FakeDevice>(box.attach(3));
        modul.anPty(*dev);
        treiber.reset(static_cast<T*>(TreiberKlassen().Create(QString::fromLatin1(fKlasse))));
        ASSERT_TRUE(treiber);
        treiber->setComIndex(3);
        // Nothing driven: every output pin wired and low (the direction pins too).
        for (auto& port : treiber->PortListe)
            for (auto& pin : port->PinListe)
                if (pin->Direction == pdOutput) {
                    pin->angeschlossen = true;
                    pin->SetStatus(0);
                }
    }
    void TearDown() override
    {
        treiber->SimStop();
        treiber.reset();
        dev.reset();
    }
    void start()
    {
        treiber->SimStart();
        clock.clock.advanceMs(100); // the module's settling pause
    }
    // One request and its reply; the request's bytes.
    QByteArray austausch()
    {
        const size_t vorher = modul.anfragen().size();
        treiber->MachEsJetzt();
        EXPECT_TRUE(treiber->Ausstehend());
        EXPECT_TRUE(serialkit::waitUntil([&] { return modul.anfragen().size() > vorher; }));
        EXPECT_TRUE(nachsehenBis([&] { return !treiber->Ausstehend(); }));
        const auto a = modul.anfragen();
        return a.size() > vorher ? a.back() : QByteArray();
    }
    // Steps a look's time apart on the clock until `fertig` holds. A look takes only what the
    // port's event thread has reported arriving, which on a loaded machine may come well after
    // the bytes: after a look that leaves `fertig` open the clock moves on only once a new
    // arrival was reported (or a second passed), so the driver's time-out cannot overtake a reply
    // on its way.
    bool nachsehenBis(const std::function<bool()>& fertig)
    {
        return serialkit::waitUntil([&] {
            const uint32_t ankuenfte = treiber->getCate()->Ankuenfte();
            clock.clock.advanceMs(fSchrittMs);
            treiber->MachEsJetzt();
            if (fertig())
                return true;
            serialkit::waitUntil([&] { return treiber->getCate()->Ankuenfte() != ankuenfte; }, 1000);
            return false;
        });
    }

    serialkit::ComPortSandbox box;
    platform::ScopedFakeClock clock;
    std::unique_ptr<serialkit::FakeDevice> dev;
    serialkit::VexoModul modul;
    std::unique_ptr<T> treiber;

private:
    const char* fKlasse;
    uint32_t fSchrittMs;
};
