#include "drivers/daq/meids.h"

#include "base/propdialog.h"
#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <gtest/gtest.h>

#include <memory>

using standin::hub;

namespace {

class MeIdsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        // This flag is global, so TearDown sets it back to false for the tests that follow.
        SimSchnell = true;
        IdsBibliothek().unload();
        IdsBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_MEIDS));
        treiber.reset(static_cast<TIDSInterface*>(TreiberKlassen().Create(QStringLiteral("TIDSInterface"))));
    }
    void TearDown() override
    {
        treiber->SimStop();
        treiber.reset();
        SetDefaultDlg(nullptr);
        IdsBibliothek().unload();
        IdsBibliothek().setPath(QString());
        SimSchnell = false;
    }
    // Device 0, sub-device 0 of this type with n channels, chosen as the dialog does.
    void waehlen(int32_t typ, int n, int32_t caps = 0, int32_t sub = 0)
    {
        // All four answers are set before the dialog exists because the device and sub-device
        // choices are built from them.
        hub().setResult(QStringLiteral("meQuerySubdeviceType.0"), typ);
        hub().setResult(QStringLiteral("meQuerySubdeviceType.0.sub"), sub);
        hub().setResult(QStringLiteral("meQueryNumberChannels.0"), n);
        hub().setResult(QStringLiteral("meQuerySubdeviceCaps.0"), caps);
        usbtest::Dialog dlg(*treiber);
        auto* device = dlg.zeile<TComboProp>(QStringLiteral("Device"));
        // Going through entry 0 makes the next choice a real change even if the device was already
        // selected by an earlier call. Entry 0 is NONE, so entry 1 stands for device 0.
        device->SetItemIndex(0); // the user picks the device anew
        device->SetItemIndex(1);
        // A new device leaves the sub-device unselected, so it has to be chosen explicitly before
        // the dialog is accepted. The queries made on the way are then dropped from the record.
        dlg.zeile<TComboProp>(QStringLiteral("Subdevice"))->SetItemIndex(0);
        dlg.schliessen(true);
        hub().clearCalls();
    }
    QStringList aufrufe(const char* eintrag) { return hub().callsOf(QString::fromLatin1(eintrag)); }
    TPin& pin(size_t i) { return *treiber->IDS_Port->PinListe[i]; }

    usbtest::Warnungen warnungen;
    std::unique_ptr<TIDSInterface> treiber;
};

TEST_F(MeIdsTest, PinsPerSubDeviceType)
{
    struct Fall {
        int32_t typ;
        const char* name;
        const char* kurz;
        TPinDirection richtung;
        const char* port;
    };
    // The last row uses a type the driver does not handle: it still gets one pin per channel, but
    // as unconnected inputs under a port name that says so.
    const Fall faelle[] = {
        {ids::AO, "ANALOG OUT 1", "AO1", pdOutput, "SUBDEVICE 0: DAC OUT"},
        {ids::AI, "ANALOG IN 1", "AI1", pdInput, "SUBDEVICE 0: ADC IN"},
        {ids::DIO, "DIO 1", "D1", pdInput, "SUBDEVICE 0: DIGITAL I/O"},
        {ids::DO, "DIGITAL OUT 1", "DO1", pdOutput, "SUBDEVICE 0: DIGITAL OUT"},
        {ids::DI, "DIGITAL IN 1", "DI1", pdInput, "SUBDEVICE 0: DIGITAL IN"},
        {0x180009, "NICHT UNTERSTÜTZT1", "nc1", pdInput, "SUBDEVICE 0; NOT SUPPORTED"},
    };
    for (const Fall& f : faelle) {
        waehlen(f.typ, 4);
        ASSERT_EQ(treiber->IDS_Port->PinListe.size(), 4u) << f.name;
        // Pin 1 is checked instead of pin 0 to show that the numbers in the names count from 0.
        EXPECT_EQ(pin(1).Name, QString::fromUtf8(f.name));
        EXPECT_EQ(pin(1).KurzName, QString::fromLatin1(f.kurz));
        EXPECT_EQ(pin(1).Direction, f.richtung) << f.name;
        EXPECT_EQ(treiber->IDS_Port->Name, QString::fromLatin1(f.port));
    }
    waehlen(ids::CTR, 1, ids::CapsClk1MHz | ids::CapsClkExternal, ids::Ctr8254);
    QStringList kurz;
    for (auto& p : treiber->IDS_Port->PinListe)
        kurz << p->KurzName;
    // A counter channel has four pins of its own: the start value, the count read back, load and
    // reset.
    EXPECT_EQ(kurz, QStringList({"CW", "CR", "|LD", "|RST"}));
}

TEST_F(MeIdsTest, DialogRowsFollowTheSubDevice)
{
    hub().setResult(QStringLiteral("meQuerySubdeviceType.0"), ids::DIO);
    hub().setResult(QStringLiteral("meQueryNumberChannels.0"), 32);
    // Directions by 8 and by 16 lines are both offered. The finer one decides, so 32 channels give
    // four direction rows.
    hub().setResult(QStringLiteral("meQuerySubdeviceCaps.0"), ids::CapsDir8 | ids::CapsDir16);
    hub().setResult(QStringLiteral("meQuerySubdeviceType.1"), ids::CTR);
    hub().setResult(QStringLiteral("meQuerySubdeviceType.1.sub"), ids::Ctr8254);
    hub().setResult(QStringLiteral("meQuerySubdeviceCaps.1"), ids::CapsClk10MHz | ids::CapsClkPrevious);
    hub().setResult(QStringLiteral("meQueryNumberSubdevices.count"), 2);
    usbtest::Dialog dlg(*treiber);
    auto* device = dlg.zeile<TComboProp>(QStringLiteral("Device"));
    EXPECT_EQ(device->Items(), QStringList({"NONE", "DEVICE 0: ME-STANDIN 0"}));
    EXPECT_EQ(dlg.dlg->Caption, QStringLiteral("Meilhaus IDS"));
    device->SetItemIndex(1);
    // The choice belongs to the previous device and must not be carried over to the new one.
    EXPECT_EQ(dlg.zeile<TComboProp>(QStringLiteral("Subdevice"))->ItemIndex(), -1) << "a new device: nothing chosen";
    EXPECT_EQ(dlg.dlg->Caption, QStringLiteral("IDS DEVICE 0: ME-STANDIN 0"));
    auto* sub = dlg.zeile<TComboProp>(QStringLiteral("Subdevice"));
    EXPECT_EQ(sub->Items(), QStringList({"SUBDEVICE 0: DIGITAL I/O; CHANNELS: 32", "SUBDEVICE 1: COUNTER; CHANNELS: 8"}));
    sub->SetItemIndex(0);
    // The rows exist for all sub-device types and are shown or hidden, so only the visible ones
    // are compared.
    QStringList sichtbar;
    for (auto& row : dlg.dlg->PropScrollBox().PropList)
        if (row->Visible)
            sichtbar << row->Name;
    EXPECT_EQ(sichtbar, QStringList({"Device", "Subdevice", "DIR  0..7", "DIR  8..15", "DIR 16..23", "DIR 24..31",
                                     "Bibliothek"}));
    sub->SetItemIndex(1);
    auto* quelle = dlg.zeile<TComboProp>(QStringLiteral("Clock source"));
    EXPECT_TRUE(quelle->Visible);
    // The list holds just the sources the sub-device reports. The row's index therefore has to be
    // translated: entry 1 is ClkPrevious here because only two sources are offered.
    EXPECT_EQ(quelle->Items(), QStringList({"INTERNAL 10MHz", "PREVIOUS"}));
    quelle->SetItemIndex(1);
    EXPECT_EQ(treiber->CounterSource, ids::ClkPrevious);
    dlg.schliessen(false);
}

TEST_F(MeIdsTest, DifferentialInTheFirstHalfOnlyAndItsRange)
{
    waehlen(ids::AI, 32);
    TScriptedPropDialog d;
    SetDefaultDlg(&d);
    QStringList zeilen;
    // The list is emptied on each opening, so it describes the last dialog only. Returning 2
    // cancels, which leaves the pin as it was.
    d.Script = [&](TScriptedPropDialog& s) {
        zeilen.clear();
        for (auto& row : s.PropScrollBox().PropList)
            zeilen << row->Name;
        return 2;
    };
    // With 32 channels, 0 to 15 can each form a pair with a channel of the upper half. Pin 15 is
    // the last to offer the mode row; pin 16 has only the range.
    treiber->PinConfigClick(&pin(15));
    EXPECT_EQ(zeilen, QStringList({"Bereich", "Modus"}));
    treiber->PinConfigClick(&pin(16));
    EXPECT_EQ(zeilen, QStringList{"Bereich"});

    // Both pins ask for differential mode with range entry 3. On channel 2 the start honours the
    // mode but moves the range to entry 2, with 10/3 V as the upper limit. Channel 20 lies in the
    // second half, so it is configured single-ended and keeps range 3.
    pin(2).InputMode = imDifferential;
    pin(2).Options[9] = 3;
    pin(20).InputMode = imDifferential; // second half: stays single-ended
    pin(20).Options[9] = 3;
    treiber->SimStart();
    const QStringList config = aufrufe("meIOSingleConfig");
    ASSERT_EQ(config.size(), 32);
    EXPECT_EQ(config[2], QStringLiteral("meIOSingleConfig(0,0,2,0x2,0x50002,0x70001,0x80001,0,0)"));
    EXPECT_EQ(config[20], QStringLiteral("meIOSingleConfig(0,0,20,0x3,0x50001,0x70001,0x80001,0,0)"));
    EXPECT_EQ(pin(2).Options[9], 2);
    EXPECT_NEAR(double(pin(2).HighValue), 10.0 / 3, 1e-9);
}

TEST_F(MeIdsTest, ByteWiseDirectionsConfigureTheirChannel)
{
    waehlen(ids::DIO, 32, ids::CapsDir8);
    usbtest::Dialog dlg(*treiber);
    // The second direction row covers pins 8 to 15, so its neighbours 7 and 16 must stay inputs.
    dlg.zeile<TComboProp>(QStringLiteral("DIR  8..15"))->SetItemIndex(1);
    dlg.schliessen(true);
    EXPECT_EQ(pin(7).Direction, pdInput);
    EXPECT_EQ(pin(8).Direction, pdOutput);
    EXPECT_EQ(pin(15).Direction, pdOutput);
    EXPECT_EQ(pin(16).Direction, pdInput);
    hub().clearCalls();
    treiber->SimStart();
    const QStringList config = aufrufe("meIOSingleConfig");
    // There is one call per pin, but the channel argument is the byte, pin / 8: pin 8 goes to
    // channel 1 and pin 31 to channel 3.
    ASSERT_EQ(config.size(), 32);
    EXPECT_EQ(config[0], QStringLiteral("meIOSingleConfig(0,0,0,0xd0001,0x0,0x0,0x0,0,0)"));
    EXPECT_EQ(config[8], QStringLiteral("meIOSingleConfig(0,0,1,0xd0002,0x0,0x0,0x0,0,0)"));
    EXPECT_EQ(config[31], QStringLiteral("meIOSingleConfig(0,0,3,0xd0001,0x0,0x0,0x0,0,0)"));
}

TEST_F(MeIdsTest, CounterResetLoadsAndReadsNothing)
{
    waehlen(ids::CTR, 1, ids::CapsClkExternal, ids::Ctr8254);
    treiber->CounterMode = 3;
    treiber->SimStart();
    EXPECT_EQ(aufrufe("meIOSingleConfig"), QStringList{"meIOSingleConfig(0,0,0,0xe0004,0x40004,0x70001,0x0,0,0)"});
    for (int i = 0; i < 3; ++i)
        treiber->setOutputAngeschlossen(i, true); // an open /LOAD or /RESET reads high
    // With load and reset both high, a step does nothing but read the counter.
    treiber->setOutput(1, 5.0L);
    treiber->setOutput(2, 5.0L);
    hub().setResult(QStringLiteral("meIOSingle.0"), 1234);
    hub().clearCalls();
    treiber->MachEsJetzt();
    EXPECT_EQ(hub().calls(), QStringList{"meIOSingle(1,0) 0:in:0"});
    EXPECT_EQ(treiber->getInput(0), 1234.0L);

    // A falling reset resets the sub-device and loads 65535. The step makes no read call, because
    // the channel is used for output this time.
    treiber->setOutput(2, 0.0L);
    hub().clearCalls();
    treiber->MachEsJetzt();
    EXPECT_EQ(hub().calls(), QStringList({"meIOResetSubdevice(0,0,0)", "meIOSingle(1,0) 0:out:65535"}));

    // Reset is still low here, yet no second reset follows: it acts on the falling edge and not on
    // the level. The falling load writes 300.4 rounded to 300, again without a read in the same
    // step.
    treiber->setOutput(0, 300.4L);
    treiber->setOutput(1, 0.0L);
    hub().clearCalls();
    treiber->MachEsJetzt();
    EXPECT_EQ(hub().calls(), QStringList{"meIOSingle(1,0) 0:out:300"});
}

TEST_F(MeIdsTest, FortyChannelsGoInCallsOfAtMost32)
{
    waehlen(ids::AI, 40);
    // The highest raw value is put on the last channel. It must arrive at pin 39 as 10 V, while
    // the untouched channels read 0 and show -10 V, so the second call's results have to be
    // assigned with an offset of 32.
    hub().setResult(QStringLiteral("meIOSingle.39"), 65535);
    treiber->SimStart();
    hub().clearCalls();
    treiber->MachEsJetzt();
    const QStringList calls = aufrufe("meIOSingle");
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("meIOSingle(32,0) 0:in:0 1:in:0")));
    EXPECT_TRUE(calls[1].startsWith(QStringLiteral("meIOSingle(8,0) 32:in:0")));
    EXPECT_TRUE(calls[1].endsWith(QStringLiteral(" 39:in:0")));
    EXPECT_EQ(pin(39).GetStatus(), 10.0L);
    EXPECT_EQ(pin(0).GetStatus(), -10.0L);
}

TEST_F(MeIdsTest, UsbBusWaitsPerChannelOnTheFakeClock)
{
    waehlen(ids::AI, 16);
    hub().setResult(QStringLiteral("meQueryInfoDevice.bus"), ids::BusUsb);
    platform::ScopedFakeClock uhr;
    treiber->SimStart();
    // The fake clock stands still by itself. Each pass of the wait loop advances it by 10 µs,
    // without which the wait would not end.
    treiber->IDS_Port->OnSleeping = [&] { uhr.clock.advanceNs(10'000); };
    hub().clearCalls();
    const int64_t vorher = platform::perfCounter();
    treiber->MachEsJetzt();
    const int64_t dauer = platform::perfCounter() - vorher;
    // On USB, channels are read one by one instead of in a joint call. At 0.1 ms each, 16 channels
    // need at least 1.6 ms.
    EXPECT_EQ(aufrufe("meIOSingle").size(), 16);
    // Ticks times 1000 divided by the frequency is whole milliseconds, so 1.6 ms counts as 1 here.
    // The next check compares in seconds without rounding.
    EXPECT_GE(dauer * 1000 / platform::perfFrequency(), 1) << "at least 1.6 ms";
    EXPECT_GE(double(dauer) / double(platform::perfFrequency()), 0.0016);
}

TEST_F(MeIdsTest, RefusedCountsAndFailingCalls)
{
    waehlen(ids::AI, 8);
    // The library now reports fewer channels and ranges than the pins were made for.
    hub().setResult(QStringLiteral("meQueryNumberChannels.0"), 6);
    // Only range entries 0 and 1 are left, so entry 2 on pin 1 is invalid and that channel is
    // skipped without a configuration call.
    hub().setResult(QStringLiteral("meQueryNumberRanges.count"), 2);
    pin(1).Options[9] = 2;          // beyond the two ranges
    hub().setResult(QStringLiteral("meIOSingleConfig.3"), 7); // channel 3's configuration fails
    treiber->SimStart();
    EXPECT_EQ(aufrufe("meIOSingleConfig").size(), 5) << "channels 0, 2, 3, 4 and 5 are tried, 1 is refused";
    EXPECT_EQ(warnungen.liste.size(), 1) << warnungen.liste.join('\n').toStdString();
    hub().clearCalls();
    hub().setResult(QStringLiteral("meIOSingle.0"), 65535);
    treiber->MachEsJetzt();
    // Only channels that were configured take part: 1 was refused, 3 failed, and 6 and 7 no longer
    // exist. The list has gaps, so results must go to the pin by channel number and not by
    // position.
    EXPECT_EQ(aufrufe("meIOSingle"), QStringList{"meIOSingle(4,0) 0:in:0 2:in:0 4:in:0 5:in:0"});
    EXPECT_EQ(pin(0).GetStatus(), 10.0L);

    // A failing exchange keeps the values, reported with the first failure of the run only.
    hub().setResult(QStringLiteral("meIOSingle"), 9);
    // A raw value of 0 would show as -10 V, so the unchanged 10 V proves that results of a failed
    // call are discarded.
    hub().setResult(QStringLiteral("meIOSingle.0"), 0);
    treiber->MachEsJetzt();
    EXPECT_EQ(pin(0).GetStatus(), 10.0L);
    hub().setResult(QStringLiteral("meIOSingle"), 0);
    // The call itself succeeds now, but channel 0 carries an error of its own. That must also keep
    // the pin's value, and its code replaces the earlier one in the run's error state without a
    // new warning.
    hub().setResult(QStringLiteral("meIOSingle.error.0"), 4);
    treiber->MachEsJetzt();
    EXPECT_EQ(pin(0).GetStatus(), 10.0L);
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(treiber->Fehler.Fehler);
    EXPECT_EQ(treiber->Fehler.Code, 4);
}

TEST_F(MeIdsTest, MissingLibraryOrEntry)
{
    // The second path is a library that lacks an entry. It must be treated just like a missing
    // file, with no call reaching the part that is there.
    for (const char* pfad : {"/nonexistent/libMEiDS.so", TESSEL_STANDIN_MEIDS_PARTIAL}) {
        IdsBibliothek().unload();
        IdsBibliothek().setPath(QString::fromLatin1(pfad));
        warnungen.liste.clear();
        hub().clearCalls();
        usbtest::Dialog dlg(*treiber);
        EXPECT_TRUE(dlg.namen().isEmpty());
        EXPECT_EQ(treiber->DoKonfigDlg(), 2) << "no dialog";
        dlg.schliessen(false);
        EXPECT_EQ(warnungen.liste.size(), 1) << "one message for the dialog";
        // With a device selected, the start needs the library and reports its absence a second
        // time, apart from the dialog's message.
        treiber->DeviceNo = 1;
        treiber->SimStart();
        ASSERT_EQ(warnungen.liste.size(), 2) << pfad;
        EXPECT_TRUE(warnungen.liste[1].startsWith(QStringLiteral("Meilhaus IDS (libMEiDS.so) | ")));
        treiber->MachEsJetzt();
        treiber->SimStop();
        EXPECT_TRUE(hub().calls().isEmpty());
    }
}

TEST_F(MeIdsTest, RecordRoundTrip)
{
    waehlen(ids::AI, 4);
    // Values that differ from each other make it visible if two fields were swapped in the record.
    treiber->CounterMode = 5;
    treiber->IOFlags = 0x77;
    pin(3).Options[9] = 2;
    QByteArray daten = StreamBytes([&](TWriter& w) { treiber->writeToStream(w); });
    // Reading goes into a fresh object, so its pins and port name have to come from the record.
    TIDSInterface neu;
    EXPECT_EQ(ReadBytes(daten, [&](TReader& r) { neu.readFromStream(r); }), 0);
    EXPECT_EQ(neu.DeviceNo, 1);
    EXPECT_EQ(neu.CounterMode, 5);
    EXPECT_EQ(neu.IOFlags, 0x77);
    ASSERT_EQ(neu.IDS_Port->PinListe.size(), 4u);
    EXPECT_EQ(neu.IDS_Port->PinListe[3]->Options[9], 2);
    EXPECT_EQ(neu.IDS_Port->Name, QStringLiteral("SUBDEVICE 0: ADC IN"));

    // Device numbers start at 0 for NONE, so -1 cannot come from the dialog and reading must
    // refuse it.
    treiber->DeviceNo = -1;
    daten = StreamBytes([&](TWriter& w) { treiber->writeToStream(w); });
    TIDSInterface kaputt;
    EXPECT_THROW(ReadBytes(daten, [&](TReader& r) { kaputt.readFromStream(r); }), EReadError);
}

} // namespace
