#include "drivers/modules/sidebox.h"

#include "platform/clock.h"
#include "tests/drivers/modules/lanbox_testhelper.h"
#include "tests/support/serialkit.h"

#include <QCoreApplication>

namespace {

using serialkit::LanboxFake;

class SideboxTest : public LanboxTreiberTest<TQUIRBA_Sidebox_NET> {
protected:
    // One request and its reply, the clock moved on past the delay first.
    void runde()
    {
        uhr.clock.advanceMs(d.RequestDelay);
        pass();
        ASSERT_TRUE(d.Requested);
        ASSERT_TRUE(serialkit::waitUntil([&] {
            pass();
            return !d.Requested;
        }));
        ASSERT_FALSE(d.Stumm());
    }
    // The commands that reached the module, GETAUX included, in order.
    QList<QByteArray> befehle() const { return box.received(); }
    void ausgang(int i, bool hoch) { d.OutPort->PinListe[size_t(i)]->SetStatus(hoch ? 5.0L : 0.0L); }
};

TEST_F(SideboxTest, StatusWordSetsTheReadPins)
{
    box.setAux(0x3F05);
    starte();
    runde();
    const uint16_t w = d.StatusPort->getPortWord();
    EXPECT_EQ(w & 0x3F, 0x3F);   // C0..C5
    EXPECT_EQ(w >> 6 & 0x3F, 0x01); // D2 high, D3..D7 low
    EXPECT_EQ(w >> 12 & 1, 1);   // LED
    EXPECT_EQ(d.StatusPort->PinListe[12]->KurzName, QStringLiteral("LED"));
    EXPECT_EQ(d.OutPort->PinListe[0]->Name, QStringLiteral("D2"));
    EXPECT_EQ(befehle(), QList<QByteArray>{"GETAUX"});
}

TEST_F(SideboxTest, ChangedOutputsGoOutBeforeTheStatusAndStayPendingUntilSeen)
{
    d.NurLesen = false;
    starte();
    runde();
    EXPECT_EQ(befehle(), QList<QByteArray>{"GETAUX"}); // nothing changed, nothing to repair

    box.clearReceived();
    ausgang(2, true); // D4
    runde();
    EXPECT_EQ(befehle(), (QList<QByteArray>{"AUXD4ON", "GETAUX"}));
    EXPECT_EQ(box.aux(), 1u << 4);

    // Lost on the way: the module's status disagrees, so it goes out again.
    box.clearReceived();
    box.setAux(0);
    ausgang(6, true);
    box.dropNext("LEDON");
    runde();
    EXPECT_EQ(befehle(), (QList<QByteArray>{"LEDON", "GETAUX"}));
    box.clearReceived();
    runde();
    EXPECT_EQ(befehle(), (QList<QByteArray>{"AUXD4ON", "LEDON", "GETAUX"})); // D4 was reset meanwhile
    box.clearReceived();
    ausgang(6, false);
    runde();
    EXPECT_EQ(befehle(), (QList<QByteArray>{"LEDOFF", "GETAUX"}));
    box.clearReceived();
    runde();
    EXPECT_EQ(befehle(), QList<QByteArray>{"GETAUX"});
}

TEST_F(SideboxTest, ReadOnlyKeepsChangesPendingAndASilentModuleBacksOff)
{
    starte();
    ausgang(0, true);
    runde();
    EXPECT_EQ(befehle(), QList<QByteArray>{"GETAUX"});

    box.silent("GETAUX");
    uhr.clock.advanceMs(d.RequestDelay);
    pass();
    uhr.clock.advanceMs(d.AntwortFrist);
    pass();
    EXPECT_TRUE(d.Stumm());
    EXPECT_EQ(d.WaitForReconnect, 20000);
    uhr.clock.advanceMs(10000);
    pass();
    EXPECT_FALSE(d.Requested);
    d.SimStop();

    // Writes allowed at the next start: the change made while reading goes out.
    box.silent("GETAUX", false);
    box.clearReceived();
    d.NurLesen = false;
    starte();
    runde();
    EXPECT_EQ(befehle(), (QList<QByteArray>{"AUXD2ON", "GETAUX"}));
}

} // namespace
