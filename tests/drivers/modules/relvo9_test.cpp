/*
 * Runs a nine-output USB driver against a substitute library that records its calls in hub(). Each
 * test sets output pins, starts a run and steps it with MachEsJetzt; it then compares the recorded
 * open, write and close calls, the warnings or the log lines. A step writes only when the data
 * word has changed or a run or connection is new. Time is a fake clock, so the 2000 ms between
 * reopen attempts passes only when a test advances it or the driver sleeps.
 */
#include "drivers/modules/relvo9.h"

#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "tests/drivers/usb/usb_testhelper.h"
#include "tests/support/logfang.h"
#include "tests/support/sprachwahl.h"

#include <gtest/gtest.h>

#include <memory>

using standin::hub;

namespace {

// hub(), the loaded library with its path, and SimSchnell are shared beyond one fixture object, so
// SetUp puts them in a known state and TearDown resets or restores them.
class Relvo9Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        Relvo9Bibliothek().unload();
        Relvo9Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_RELVO9));
        schnell = SimSchnell;
        SimSchnell = true;
        treiber.reset(static_cast<TRelvo9*>(TreiberKlassen().Create(QStringLiteral("TRelvo9"))));
    }
    void TearDown() override
    {
        // The driver goes first, while the library and the recorder it calls are still in place.
        treiber.reset();
        hub().reset();
        Relvo9Bibliothek().unload();
        Relvo9Bibliothek().setPath(QString());
        SimSchnell = schnell;
    }
    // Each sleep of the driver moves the fake clock by 1 ms, so pauses end without real waiting.
    // The hook is set after SimStart.
    void start()
    {
        treiber->SimStart();
        treiber->OnSleeping = [this] { uhr.clock.advanceMs(1); };
    }
    // Bit k drives output k, 5 V for a set bit: 0x101 raises outputs 0 and 8 and pulls the other
    // seven to 0 V.
    void pins(uint32_t wort)
    {
        for (int k = 0; k < 9; ++k)
            treiber->setOutput(k, (wort >> k) & 1 ? 5.0L : 0.0L);
    }
    QStringList schreiben() { return hub().callsOf(QStringLiteral("CH341SetOutput")); }

    platform::ScopedFakeClock uhr;
    usbtest::Warnungen warnungen;
    std::unique_ptr<TRelvo9> treiber;
    bool schnell = false;
};

TEST_F(Relvo9Test, DataWordOfThePins)
{
    // The word is not a plain shift. Pin bit 0 lands on bit 10 and bit 8 on bit 17, so 0x101 gives
    // 0x400 + 0x20000 = 0x20400. All nine pins fill bits 8 to 17 except bit 12.
    const struct {
        uint32_t pins, wort;
    } faelle[] = {{0x101, 0x20400}, {0x1FF, 0x3EF00}, {0x000, 0}, {0x002, 0x02000}, {0x040, 0x10000}};
    for (const auto& f : faelle)
        EXPECT_EQ(Relvo9Datenwort(f.pins), f.wort) << std::hex << f.pins;
    EXPECT_EQ(treiber->OutKurzName(8), QStringLiteral("OUT8"));
    EXPECT_EQ(treiber->OutPort->PinListe[0]->Name, QStringLiteral("OUT 0  - Pin 10"));
    EXPECT_TRUE(treiber->Veraltet);
}

TEST_F(Relvo9Test, WritesOnChangeOnly)
{
    treiber->BasisAdresse = 2;
    treiber->SetBasisAdresse();
    pins(0x101);
    start();
    treiber->MachEsJetzt();
    // Comparing the whole list also proves the order, a single open before the write, and that
    // device index 2 reaches both calls.
    EXPECT_EQ(hub().calls(), (QStringList{"CH341OpenDevice(2)", "CH341SetOutput(2,ffffffff,ffffffff,20400)"}));
    hub().clearCalls();
    treiber->MachEsJetzt();
    EXPECT_TRUE(hub().calls().isEmpty()) << "unchanged: no call";
    pins(0x1FF);
    treiber->MachEsJetzt();
    EXPECT_EQ(schreiben(), (QStringList{"CH341SetOutput(2,ffffffff,ffffffff,3ef00)"}));
    treiber->SimStop();
    EXPECT_EQ(hub().calls().last(), QStringLiteral("CH341CloseDevice(2)"));

    // A new run writes at its first step whatever the outputs are.
    hub().clearCalls();
    // The pins still hold 0x1FF from the last run, so this write shows that the last word sent is
    // not carried over.
    start();
    treiber->MachEsJetzt();
    EXPECT_EQ(schreiben().size(), 1);
}

TEST_F(Relvo9Test, FailedWriteReportedOnceAndWrittenAgainOnceBack)
{
    start();
    treiber->MachEsJetzt();
    hub().setResult(QStringLiteral("CH341SetOutput"), 0);
    pins(0x001);
    treiber->MachEsJetzt();
    pins(0x003);
    treiber->MachEsJetzt();
    EXPECT_EQ(warnungen.liste.size(), 1);
    // The two writes are the good one of the first step and the failed one for 0x001; 0x003 is set
    // while the device is closed.
    EXPECT_EQ(schreiben().size(), 2) << "closed after the failure: no further writes";
    hub().setResult(QStringLiteral("CH341SetOutput"), 1);
    hub().clearCalls();
    uhr.clock.advanceMs(2000);
    treiber->MachEsJetzt();
    // The reopened device gets the current pins, not the word that failed: 0x003 is bit 10 plus
    // bit 13, 0x2400.
    EXPECT_EQ(hub().calls(), (QStringList{"CH341OpenDevice(0)", "CH341SetOutput(0,ffffffff,ffffffff,2400)"}));
    EXPECT_EQ(warnungen.liste.size(), 2) << "failing, and back";
}

// A module that opens again but whose bus still fails is the same outage: one line that it
// fails, none at every look (every 2000 ms); once a write goes through, one line that it is back,
// in the user's language.
TEST_F(Relvo9Test, BackIsLoggedOnceWhenAWriteGoesThrough)
{
    const char* nicht[] = {": #0 antwortet nicht", ": #0 does not respond", " : #0 ne répond pas"};
    const char* wieder[] = {": #0 wieder geöffnet", ": #0 open again", " : #0 de nouveau ouvert"};
    for (uint8_t sprache = 0; sprache < 3; ++sprache) {
        SCOPED_TRACE(int(sprache));
        TestSprache gewaehlt(sprache);
        serialkit::LogFang log;
        pins(0x000);
        start();
        treiber->MachEsJetzt();
        hub().setResult(QStringLiteral("CH341SetOutput"), 0);
        pins(0x001);
        for (int i = 0; i < 20; ++i) { // ten seconds of a failing bus
            treiber->MachEsJetzt();
            uhr.clock.advanceMs(500);
        }
        // One open at the start plus looks at about 2, 4, 6 and 8 s make at least five.
        EXPECT_GE(hub().callsOf(QStringLiteral("CH341OpenDevice")).size(), 5) << "looked for every 2000 ms";
        const QString aus = treiber->Name + QString::fromUtf8(nicht[sprache]);
        EXPECT_EQ(log.zeilen(), QStringList{aus});
        hub().setResult(QStringLiteral("CH341SetOutput"), 1);
        // Five seconds cover the next look and leave steps over, which would reveal a repeated
        // line.
        for (int i = 0; i < 10; ++i) {
            treiber->MachEsJetzt();
            uhr.clock.advanceMs(500);
        }
        EXPECT_EQ(log.zeilen(), (QStringList{aus, treiber->Name + QString::fromUtf8(wieder[sprache])}));
        treiber->SimStop();
        // Clears the recorded calls, so the next language counts its opens from zero.
        hub().reset();
    }
}

TEST_F(Relvo9Test, LibraryMissingOrIncomplete)
{
    for (const char* pfad : {"/nirgends/librelvo9.so", TESSEL_STANDIN_RELVO9_PARTIAL}) {
        SCOPED_TRACE(pfad);
        warnungen.liste.clear();
        Relvo9Bibliothek().unload();
        Relvo9Bibliothek().setPath(QString::fromLatin1(pfad));
        start();
        treiber->MachEsJetzt();
        // ASSERT rather than EXPECT, because the next line indexes the first entry.
        ASSERT_EQ(warnungen.liste.size(), 1);
        EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("Relvo9 |")));
        EXPECT_FALSE(treiber->SimGestartet) << "not even the base start";
        treiber->SimStop();
        EXPECT_TRUE(hub().calls().isEmpty());
    }
}

TEST_F(Relvo9Test, DialogSetsTheDeviceIndex)
{
    usbtest::Dialog d(*treiber);
    auto* geraet = d.zeile<TSpinProp>(QStringLiteral("Gerät"));
    ASSERT_NE(geraet, nullptr);
    EXPECT_EQ(geraet->Max, 32);
    geraet->SetValue(12);
    d.schliessen(true);
    EXPECT_EQ(treiber->BasisAdresse, 12);
    // The index must reach the output port as well as the driver.
    EXPECT_EQ(treiber->OutPort->BasisAdresse, 12);
}

TEST_F(Relvo9Test, IniDeviceInHex)
{
    platform::IniFile ini;
    ini.writeString(QStringLiteral("R"), QStringLiteral("Device"), QStringLiteral("000A"));
    treiber->readFromIni(ini, QStringLiteral("R"));
    EXPECT_EQ(treiber->BasisAdresse, 10);
    EXPECT_EQ(treiber->OutPort->BasisAdresse, 10);
    // Only the driver's own field is set here, so the 001F written below, four hex digits for 31,
    // comes from it.
    treiber->BasisAdresse = 31;
    treiber->writeToIni(ini, QStringLiteral("S"));
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("Device"), QString()), QStringLiteral("001F"));
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("Name"), QString()), QStringLiteral("Relvo9"));
}

} // namespace
