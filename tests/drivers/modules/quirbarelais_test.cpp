#include "drivers/modules/quirbarelais.h"

#include "hardware/treiberklassen.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <memory>

using serialkit::FakeDevice;

namespace {

// A relay card on COM 4 (a pty that records what arrives); the pause after each step passes at
// once on the fake clock.
class QuirbaRelaisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dev = std::make_unique<FakeDevice>(box.attach(4));
        treiber.reset(static_cast<TQuirbaRelais*>(TreiberKlassen().Create(QStringLiteral("TQuirbaRelais"))));
        treiber->setComIndex(4);
    }
    void TearDown() override
    {
        treiber.reset();
        dev.reset();
    }
    void start()
    {
        treiber->SimStart();
        treiber->OutPort->OnSleeping = [this] {
            ++pausen;
            clock.clock.advanceMs(1);
        };
    }
    void schritte(int n)
    {
        for (int i = 0; i < n; ++i)
            treiber->MachEsJetzt();
    }
    // The bytes received since the last call, once `anzahl` of them are there.
    QByteArray empfangen(int anzahl)
    {
        dev->waitReceived(gesehen + anzahl);
        const QByteArray r = dev->received().mid(gesehen);
        gesehen += int(r.size());
        return r;
    }
    bool nichtsNeues() const { return dev->received().size() == gesehen; }

    serialkit::ComPortSandbox box;
    platform::ScopedFakeClock clock;
    std::unique_ptr<FakeDevice> dev;
    std::unique_ptr<TQuirbaRelais> treiber;
    int pausen = 0;
    int gesehen = 0;
};

TEST_F(QuirbaRelaisTest, NamesPinsAndLine)
{
    EXPECT_EQ(treiber->Praefix(), QStringLiteral("Relka1-"));
    EXPECT_EQ(treiber->OutputAnz, 8);
    EXPECT_EQ(treiber->OutKurzName(2), QStringLiteral("RL3"));
    EXPECT_TRUE(treiber->Veraltet);
    EXPECT_EQ(treiber->GetHelpContext(), 37000);
    const TCate* c = treiber->getCate();
    EXPECT_EQ(c->BaudRate(), TBaudRate::br9600);
    EXPECT_EQ(c->Parity(), TParity::None);
}

TEST_F(QuirbaRelaisTest, OneRelayPerStepOnChange)
{
    treiber->setOutput(2, 5.0L);
    start();
    schritte(8);
    // The first round tells the card every relay's state.
    EXPECT_EQ(empfangen(8).toHex(), QByteArray("0102830405060708"));
    EXPECT_GE(pausen, 8);
    schritte(8);
    EXPECT_TRUE(nichtsNeues());

    treiber->setOutput(2, 0.0L);
    schritte(8);
    EXPECT_EQ(empfangen(1).toHex(), QByteArray("03"));
    treiber->setOutput(2, 5.0L);
    schritte(8);
    EXPECT_EQ(empfangen(1).toHex(), QByteArray("83"));
    treiber->SimStop();

    // A new run starts the round again with every state.
    start();
    schritte(8);
    EXPECT_EQ(empfangen(8).toHex(), QByteArray("0102830405060708"));
    treiber->SimStop();
}

TEST_F(QuirbaRelaisTest, NoPortNoBytesNoPause)
{
    treiber->setComIndex(0);
    treiber->setOutput(0, 5.0L);
    start();
    schritte(8);
    EXPECT_EQ(pausen, 0);
    treiber->SimStop();
    EXPECT_TRUE(dev->received().isEmpty());
}

} // namespace
