#include "drivers/usb/gamepad.h"

#include "hardware/iopin.h"
#include "platform/clock.h"
#include "tests/drivers/usb/usb_testhelper.h"
#include "tests/support/joystickstandin.h"

#include <gtest/gtest.h>

namespace {

// Inputs: X Y Z U V R, then PL PR PU PD POV, then BTN.
enum { gX, gY, gZ, gU, gV, gR, gPL, gPR, gPU, gPD, gPOV, gBTN };

class GamePadTest : public ::testing::Test {
protected:
    // The number has to be in place before SetBasisAdresse and SimStart, which work from it.
    void starten(int nummer)
    {
        pad.BasisAdresse = nummer;
        pad.SetBasisAdresse();
        pad.SimStart();
    }
    // Time moves before the pass, so the pass already sees the new time.
    void schritt(int ms)
    {
        uhr.clock.advanceMs(ms);
        pad.MachEsJetzt();
    }
    platform::ScopedFakeClock uhr;
    serialkit::JoystickStandIn quelle;
    usbtest::Warnungen warnungen;
    TGamePad pad;
};

TEST_F(GamePadTest, AxesHatAndButtons)
{
    auto& stick = quelle.stecke(QStringLiteral("/dev/input/by-id/pad-event-joystick"), QStringLiteral("Pad"));
    starten(1);
    ASSERT_TRUE(pad.Aktiv());
    // Raw axes run from 0 to 65535 and come out as -100 to 100. Y is turned round: raw 0 gives
    // +100 there but -100 on U.
    stick.Stand.Achsen = {uint16_t(32768), uint16_t(0), uint16_t(65535), uint16_t(0), std::nullopt, uint16_t(32768)};
    stick.Stand.Knoepfe = 0b1010;
    // The hat angle is in hundredths of a degree. A diagonal such as 4500 sets none of the four
    // direction pins, and a centred hat reads 655.35, which is 65535 / 100.
    const struct {
        std::optional<uint16_t> pov;
        int links, rechts, auf, ab;
        long double grad;
    } faelle[] = {
        {uint16_t(4500), 0, 0, 0, 0, 45},
        {uint16_t(27000), 5, 0, 0, 0, 270},
        {uint16_t(9000), 0, 5, 0, 0, 90},
        {uint16_t(0), 0, 0, 5, 0, 0},
        {uint16_t(18000), 0, 0, 0, 5, 180},
        {std::nullopt, 0, 0, 0, 0, 655.35L},
    };
    for (const auto& f : faelle) {
        stick.Stand.Pov = f.pov;
        schritt(25);
        EXPECT_EQ(pad.getInput(gPL), f.links);
        EXPECT_EQ(pad.getInput(gPR), f.rechts);
        EXPECT_EQ(pad.getInput(gPU), f.auf);
        EXPECT_EQ(pad.getInput(gPD), f.ab);
        EXPECT_NEAR(double(pad.getInput(gPOV)), double(f.grad), 1e-9);
    }
    // 32768 * 200 / 65535 - 100 is about 0.0015, as the range has no exact middle.
    EXPECT_NEAR(double(pad.getInput(gX)), 0.0015, 1e-4);
    EXPECT_EQ(pad.getInput(gY), 100.0L);
    EXPECT_EQ(pad.getInput(gZ), 100.0L);
    EXPECT_EQ(pad.getInput(gU), -100.0L);
    EXPECT_EQ(pad.getInput(gV), 0.0L) << "an axis the pad lacks stays";
    EXPECT_EQ(pad.getInput(gBTN), 10.0L);
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

TEST_F(GamePadTest, PollsAtMostEvery25Ms)
{
    auto& stick = quelle.stecke(QStringLiteral("a"), QStringLiteral("Pad"));
    starten(1);
    // Counted from here, so polls made during the start don't matter.
    const int vorher = stick.Abfragen;
    schritt(25);
    schritt(10);
    EXPECT_EQ(stick.Abfragen - vorher, 1);
    // 10 + 15 ms make up the 25 ms since the last poll.
    schritt(15);
    EXPECT_EQ(stick.Abfragen - vorher, 2);
}

// Gone during the run: reported once, the pins keep their values, looked for every 2 s.
TEST_F(GamePadTest, StickThatGoesAwayIsReportedOnceAndFoundAgain)
{
    auto& stick = quelle.stecke(QStringLiteral("a"), QStringLiteral("Pad"));
    starten(1);
    stick.Stand.Knoepfe = 3;
    schritt(25);
    stick.Gesteckt = false;
    // 40 passes make 1000 ms, too short for the 2 s search to come round.
    for (int i = 0; i < 40; ++i)
        schritt(25);
    EXPECT_FALSE(pad.Aktiv());
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste.value(0).contains(QStringLiteral("Joystick #1 (Pad)")));
    EXPECT_EQ(pad.getInput(gBTN), 3.0L);
    stick.Gesteckt = true;
    stick.Stand.Knoepfe = 4;
    // 90 passes make 2250 ms, enough for one search.
    for (int i = 0; i < 90; ++i)
        schritt(25);
    EXPECT_TRUE(pad.Aktiv());
    EXPECT_EQ(pad.getInput(gBTN), 4.0L);
    EXPECT_EQ(warnungen.liste.size(), 1);
    pad.SimStop();
}

TEST_F(GamePadTest, NoStickOrNoneChosen)
{
    starten(0);
    schritt(100);
    EXPECT_FALSE(pad.Aktiv());
    EXPECT_TRUE(warnungen.liste.isEmpty());
    pad.SimStop();
    // Number 2 with nothing plugged in: 5 s of searching still give one warning.
    starten(2);
    for (int i = 0; i < 200; ++i)
        schritt(25);
    EXPECT_EQ(warnungen.liste.size(), 1) << "once per run";
    pad.SimStop();
}

TEST_F(GamePadTest, DialogChoosesTheStickByNumber)
{
    quelle.stecke(QStringLiteral("a"), QStringLiteral("Pad A"));
    quelle.stecke(QStringLiteral("b"), QStringLiteral("Pad B"));
    usbtest::Dialog d(pad);
    auto* zeile = d.zeile<TComboProp>(QStringLiteral("Joystick"));
    ASSERT_NE(zeile, nullptr);
    ASSERT_EQ(pad.JoyStrings.Texte.size(), 3);
    EXPECT_EQ(pad.JoyStrings.Texte[0], QStringLiteral("Kein"));
    // Entry 0 is "Kein", so the list index equals the stick number.
    zeile->SetItemIndex(2);
    d.schliessen(true);
    EXPECT_EQ(pad.BasisAdresse, 2);
    EXPECT_EQ(pad.PortListe[1]->BasisAdresse, 2);
}

} // namespace
