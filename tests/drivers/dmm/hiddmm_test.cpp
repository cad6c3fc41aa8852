#include "drivers/dmm/hiddmm.h"

#include "base/propdialog.h"
#include "base/typedstream.h"
#include "drivers/dmm/hidmodelle.h"
#include "drivers/dmm/metexhid.h"
#include "drivers/dmm/vc1008.h"
#include "platform/clock.h"
#include "tests/drivers/dmm/hid_testhelper.h"
#include "tests/support/hidstandin.h"

#include <QBuffer>
#include <gtest/gtest.h>

using hidkit::FakeHid;
using hidkit::HidStandIn;

namespace {

// A settings dialog without a user: it is handed to the driver as its TKonfigDialog, and
// ShowModal() is forwarded to the scripted base, so the test's Script takes the place of the
// clicks.
class HIDKonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
    TComboProp* zeile(const QString& name)
    {
        // Rows of other types fail the cast and are skipped. A missing row gives nullptr, which
        // the test of the dialog during a run relies on.
        for (auto& row : PropScrollBox().PropList)
            if (auto* c = dynamic_cast<TComboProp*>(row.get()); c && c->Name == name)
                return c;
        return nullptr;
    }
};

TEST(HIDDMM, ConstructionNamesAndPins)
{
    THID_DMM d;
    EXPECT_EQ(d.ClassName(), QStringLiteral("THID_DMM"));
    EXPECT_EQ(d.Name, QStringLiteral("Multimeter M-3890D USB"));
    EXPECT_EQ(d.Modell(), hidmulti::M3890D);
    EXPECT_NE(dynamic_cast<TMetexHID*>(d.Multimeter()), nullptr);
    EXPECT_EQ(d.Praefix(), QStringLiteral("DMM"));
    EXPECT_EQ(d.BiboName(), QStringLiteral("Multimeter\r(USB)"));
    EXPECT_EQ(d.GetHelpContext(), 36000);
    EXPECT_EQ(d.OutputAnz, 0);
    ASSERT_EQ(d.DMMPort->PinListe.size(), 5u);
    EXPECT_EQ(d.ErrorPinIndex(), 4);
    EXPECT_EQ(d.OLPinIndex(), 3);
    EXPECT_EQ(d.getInput(4), 5.0L) << "nothing read yet";
    EXPECT_EQ(d.DMMPort->Name, QStringLiteral("DMM-Kanäle"));
    ASSERT_EQ(d.DMMListe.size(), 13);
    EXPECT_EQ(d.DMMListe.first(), QStringLiteral("Multimeter M-3890D USB"));
    EXPECT_EQ(d.DMMListe[6], QStringLiteral("VC1008"));
    EXPECT_EQ(d.DMMListe.last(), QStringLiteral("UNI-T UT61E"));
}

TEST(HIDDMM, ModelNamesAndPinsPerModel)
{
    THID_DMM d;
    // `kanaele` leaves out the error pin. The last entry, "VC 850" with a space, is in no model
    // list: it shows that an unknown name falls back to the M-3890D.
    const struct {
        const char* name;
        hidmulti::TModell modell;
        size_t kanaele;
    } faelle[] = {
        {"Multimeter M-3890D USB", hidmulti::M3890D, 4}, {"VC920 (@USB via Voltcraft 121598)", hidmulti::VC9x0USB, 1},
        {"VC960 (@USB via Voltcraft 121598)", hidmulti::VC9x0USB, 1}, {"VC820 (@USB via Voltcraft 121598)", hidmulti::VC8x0USB, 1},
        {"VC840 (@USB via Voltcraft 121598)", hidmulti::VC8x0USB, 1}, {"VC940 (@USB via Voltcraft 121598)", hidmulti::VC9x0USB, 1},
        {"VC1008", hidmulti::VC1008, 1},                          {"UNI-T UT803", hidmulti::UT803, 2},
        {"VC830 (@USB via Voltcraft 120317)", hidmulti::VC830, 2}, {"VC850 (@USB via Voltcraft 120317)", hidmulti::VC850, 2},
        {"VC870 (@USB via Voltcraft 120317)", hidmulti::VC870, 3}, {"UNI-T UT803-V2", hidmulti::UT803II, 2},
        {"UNI-T UT61E", hidmulti::UT61E, 2},                      {"VC 850", hidmulti::M3890D, 4},
    };
    for (const auto& f : faelle) {
        const hidmulti::TModell m = d.FindeModell(QString::fromLatin1(f.name));
        EXPECT_EQ(m, f.modell) << f.name;
        d.SetModell(m);
        // One pin more than the channels, the error pin last: a VC870 has 3 channels, so 4 pins,
        // and its error pin has index 3.
        EXPECT_EQ(d.DMMPort->PinListe.size(), f.kanaele + 1) << f.name;
        EXPECT_EQ(d.DMMPort->PinListe.back()->KurzName, QStringLiteral("ERR"));
        // A protocol not built here reads nothing: error pin 5.0, values 0.
        d.Multimeter()->ReceiveTimer->stop();
        d.Multimeter()->OnReceiveTimer();
        EXPECT_EQ(d.getInput(int(f.kanaele)), 5.0L) << f.name;
    }
}

class HIDDMMTest : public ::testing::Test {
protected:
    HIDDMMTest()
        : maus(hid.add("/dev/hidraw0", 0x046D, 0xC077, "Mouse")),
          kabel1(hid.add("/dev/hidraw1", 0x0925, 0x1234, "Meter")),
          kabel2(hid.add("/dev/hidraw2", 0x0925, 0x1234, "Meter"))
    {
        // Both cables answer the same request with the same two reports, so a reading alone can't
        // tell which one was opened; tests that care look at opens() or the path.
        for (FakeHid* k : {&kabel1, &kabel2})
            k->on(hex("004141"), {metexBericht1, metexBericht2});
    }

    // The dialog with the device row set to `eintrag` (and the model row to `modell`), OK.
    void waehlen(THID_DMM& d, int eintrag, const QString& modell = {})
    {
        // The driver owns the dialog after the move; the raw pointer `k` stays usable until
        // KonfigDlg is reset at the end.
        auto dlg = std::make_unique<HIDKonfigSkript>();
        HIDKonfigSkript* k = dlg.get();
        d.KonfigDlg = std::move(dlg);
        d.getKonfigData();
        // Capturing the parameters by reference is enough, because the script runs inside
        // DoKonfigDlg() below and is gone with the dialog before this helper returns.
        k->Script = [&, k](TScriptedPropDialog&) {
            k->zeile(QStringLiteral("Treiber [HID]"))->SetItemIndex(eintrag);
            if (!modell.isEmpty())
                k->zeile(QStringLiteral("Gerät"))->SetItemIndex(int32_t(d.ModellStrings.indexOf(modell)));
            return 1;
        };
        ASSERT_EQ(d.DoKonfigDlg(), 1);
        d.setKonfigData();
        d.KonfigDlg.reset();
    }

    // One receive tick of the driver's protocol object, the run's passes around it.
    void tick(THID_DMM& d)
    {
        // The pass comes before the reception, and the tests read getInput() straight after it, so
        // a new value has to show without a further pass.
        d.MachEsJetzt();
        d.Multimeter()->OnReceiveTimer();
    }

    // Must stay declared before the cable references: members are initialised in declaration
    // order, and each reference comes from hid.add().
    HidStandIn hid;
    FakeHid& maus;
    FakeHid& kabel1;
    FakeHid& kabel2;
};

TEST_F(HIDDMMTest, DialogRowsAndTheSecondOfTwoEqualCables)
{
    THID_DMM d;
    auto dlg = std::make_unique<HIDKonfigSkript>();
    HIDKonfigSkript* k = dlg.get();
    d.KonfigDlg = std::move(dlg);
    d.getKonfigData();
    EXPECT_EQ(k->Caption, QStringLiteral("DMM (USB)"));
    EXPECT_FALSE(k->PinBtnVisible);
    TComboProp* geraet = k->zeile(QStringLiteral("Gerät"));
    TComboProp* treiber = k->zeile(QStringLiteral("Treiber [HID]"));
    ASSERT_TRUE(geraet && treiber);
    EXPECT_EQ(geraet->Wdth, 250);
    EXPECT_EQ(treiber->Wdth, 400);
    EXPECT_EQ(geraet->Items(), hidmulti::ModellNamenListe()) << "table order, not sorted";
    // Row 0 is "Kein", so the number in brackets is the row's own index. Only cables with the
    // meter's ids get it and the model name; the mouse does not.
    EXPECT_EQ(treiber->Items(), (QStringList{"Kein", "Mouse (/dev/hidraw0)", "Meter (/dev/hidraw1)[2] = M-3890D USB",
                                             "Meter (/dev/hidraw2)[3] = M-3890D USB"}));
    d.KonfigDlg.reset();

    waehlen(d, 3);
    EXPECT_EQ(d.WantedDevice.VendorID, 0x0925);
    EXPECT_EQ(d.WantedDevice.ProductID, 0x1234);
    // Not the row number: the index counts from 1 among devices with equal ids, so row 3 is the
    // second 0925:1234 cable.
    EXPECT_EQ(d.WantedDevice.DeviceIndex, 2);
    d.SimPrepare();
    d.SimStart();
    EXPECT_EQ(kabel2.opens(), 1);
    EXPECT_EQ(kabel1.opens(), 0);
    EXPECT_EQ(d.HUSB()->Pfad(), QByteArray("/dev/hidraw2"));
    d.SimStop();

    waehlen(d, 0);
    EXPECT_EQ(d.WantedDevice.VendorID, 0);
    EXPECT_EQ(d.WantedDevice.ProductID, 0);
    EXPECT_EQ(d.WantedDevice.DeviceIndex, 0);
    d.SimPrepare();
    d.SimStart();
    EXPECT_EQ(d.HUSB(), nullptr);
    // The one open is that of kabel2 in the first run; a run with "Kein" adds none.
    EXPECT_EQ(kabel1.opens() + kabel2.opens() + maus.opens(), 1);
    EXPECT_EQ(d.getInput(d.ErrorPinIndex()), 5.0L);
    d.SimStop();
}

TEST_F(HIDDMMTest, DialogChangesTheModel)
{
    THID_DMM d;
    // Row 1 is the mouse, which does no harm here: no run is started and only the model is
    // checked.
    waehlen(d, 1, QStringLiteral("VC1008"));
    EXPECT_EQ(d.Name, QStringLiteral("VC1008"));
    EXPECT_EQ(d.Modell(), hidmulti::VC1008);
    EXPECT_NE(dynamic_cast<TVC1008*>(d.Multimeter()), nullptr);
    EXPECT_EQ(d.DMMPort->PinListe.size(), 2u);
}

TEST_F(HIDDMMTest, RecordKeepsIdsRawAndIndexAsBaseAddress)
{
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    QByteArray ohneIds;
    {
        THID_DMM d;
        waehlen(d, 3, QStringLiteral("VC1008"));
        TWriter w(b, 2000);
        d.writeToStream(w);
        w.FlushBuffer();
        // The record has no field of its own for the device index; it travels in BasisAdresse,
        // here 2 for the second cable.
        EXPECT_EQ(d.BasisAdresse, 2);
    }
    // 0x0925 is stored as 25 09 and 0x1234 as 34 12.
    EXPECT_TRUE(b.data().endsWith(hex("25093412"))) << "vendor and product id, little-endian, after the record";
    b.seek(0);
    // A fresh driver starts as an M-3890D, so the VC1008 and the ids found below can only come
    // from the stream.
    THID_DMM e;
    TReader r(b, 2000);
    e.readFromStream(r);
    EXPECT_EQ(e.Name, QStringLiteral("VC1008"));
    EXPECT_EQ(e.Modell(), hidmulti::VC1008);
    EXPECT_EQ(e.WantedDevice.VendorID, 0x0925);
    EXPECT_EQ(e.WantedDevice.ProductID, 0x1234);
    EXPECT_EQ(e.WantedDevice.DeviceIndex, 2);
    EXPECT_EQ(e.DMMPort->PinListe.size(), 2u);
}

TEST_F(HIDDMMTest, ARunReadsTheMeter)
{
    THID_DMM d;
    waehlen(d, 2);
    d.SimPrepare();
    d.SimStart();
    vonHand(*d.Multimeter());
    EXPECT_EQ(kabel1.written().size(), 1) << "the run's first request";
    EXPECT_EQ(d.getInput(d.ErrorPinIndex()), 5.0L);
    tick(d);
    // The two reports hold 123.4 kOhm and the pin gives the base unit: 123.4 * 1000 = 123400 Ohm.
    // Pin 3, the overrange pin, stays 0.
    EXPECT_EQ(d.getInput(0), 123400.0L);
    EXPECT_EQ(d.getInput(3), 0.0L);
    EXPECT_EQ(d.getInput(d.ErrorPinIndex()), 0.0L);
    d.SimStop();
    EXPECT_EQ(kabel1.openHandles(), 0);
    EXPECT_EQ(d.Multimeter()->HUSB, nullptr);
}

TEST_F(HIDDMMTest, TwoDriversShareOneMeter)
{
    THID_DMM a, b;
    waehlen(a, 2);
    waehlen(b, 2);
    // The second start must join the handle the first one opened. It is closed only when the last
    // driver stops, hence no close after a.SimStop() and one after b.SimStop().
    for (THID_DMM* d : {&a, &b}) {
        d->SimPrepare();
        d->SimStart();
        vonHand(*d->Multimeter());
    }
    EXPECT_EQ(kabel1.opens(), 1);
    EXPECT_EQ(a.HUSB(), b.HUSB());
    a.SimStop();
    tick(b);
    EXPECT_EQ(b.getInput(0), 123400.0L) << "one stopping leaves the other reading";
    EXPECT_EQ(kabel1.closes(), 0);
    b.SimStop();
    EXPECT_EQ(kabel1.closes(), 1);
}

// Unplugged in a run: values 0 and error pin at once, one report, no spin; back: readings resume.
TEST_F(HIDDMMTest, UnplugAndReplugInARun)
{
    platform::ScopedFakeClock uhr;
    kabel2.unplug(); // with two equal cables, the second would be the first while one is away
    THID_DMM d;
    waehlen(d, 2);
    d.SimPrepare();
    d.SimStart();
    vonHand(*d.Multimeter());
    tick(d);
    ASSERT_EQ(d.getInput(0), 123400.0L);
    // Static because a message handler is a plain function pointer and its lambda can't capture.
    // The assignment below resets the count when the test is repeated in one process.
    static int meldungen = 0;
    meldungen = 0;
    // From here to the handler's restoration only EXPECT is used: a failing ASSERT would return
    // early and leave this handler installed for later tests.
    const QtMessageHandler alt = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (m.endsWith(QStringLiteral(") getrennt")))
            ++meldungen;
    });
    kabel1.unplug();
    const int enumerationen = hid.enumerations();
    for (int i = 0; i < 50; ++i) { // 10 s of ticks
        tick(d);
        EXPECT_EQ(d.getInput(0), 0.0L);
        EXPECT_EQ(d.getInput(d.ErrorPinIndex()), 5.0L);
        uhr.clock.advanceMs(200);
    }
    EXPECT_EQ(meldungen, 1);
    // 50 ticks may cause at most 6 searches of the device list, so the driver has to space its
    // attempts out instead of searching on each tick.
    EXPECT_LE(hid.enumerations() - enumerationen, 6);
    EXPECT_EQ(kabel1.openHandles(), 0);
    kabel1.plug();
    // Allows 15 * 200 ms = 3 s for the next search to find the cable, and stops at the first
    // reading.
    for (int i = 0; i < 15 && d.getInput(0) == 0.0L; ++i) {
        tick(d);
        uhr.clock.advanceMs(200);
    }
    qInstallMessageHandler(alt);
    EXPECT_EQ(d.getInput(0), 123400.0L);
    EXPECT_EQ(d.getInput(d.ErrorPinIndex()), 0.0L);
    EXPECT_EQ(meldungen, 1);
    d.SimStop();
}

// The dialog during a run (device row only): the list is rebuilt with the meter open, and OK
// leaves the new protocol object reading the same device.
TEST_F(HIDDMMTest, DialogDuringARunKeepsTheMeterReading)
{
    THID_DMM d;
    waehlen(d, 2);
    d.SimPrepare();
    d.SimStart();
    vonHand(*d.Multimeter());
    tick(d);
    ASSERT_EQ(d.getInput(0), 123400.0L);
    // Has to be set before getKonfigData(), which leaves out the model row while this flag is on.
    d.Simulieren = true;
    auto dlg = std::make_unique<HIDKonfigSkript>();
    HIDKonfigSkript* k = dlg.get();
    d.KonfigDlg = std::move(dlg);
    d.getKonfigData();
    EXPECT_EQ(k->zeile(QStringLiteral("Gerät")), nullptr) << "no model row during a run";
    // The rebuilt list must still contain the open meter, and the preselected row must be its own,
    // since the script confirms without touching anything.
    EXPECT_EQ(d.TreiberInt, 2);
    k->Script = [](TScriptedPropDialog&) { return 1; };
    ASSERT_EQ(d.DoKonfigDlg(), 1);
    d.setKonfigData();
    d.KonfigDlg.reset();
    // The protocol object was replaced on OK and brings a timer of its own, so it has to be
    // stopped again.
    vonHand(*d.Multimeter());
    // Still the first open and no close: the new object takes over the open device.
    EXPECT_EQ(kabel1.opens(), 1);
    EXPECT_EQ(kabel1.closes(), 0);
    tick(d);
    EXPECT_EQ(d.getInput(0), 123400.0L);
    d.Simulieren = false;
    d.SimStop();
}

// Absent at the start: nothing read, error pin 5.0; plugged in later, it is found.
TEST_F(HIDDMMTest, ADeviceAbsentAtTheStartIsLookedFor)
{
    platform::ScopedFakeClock uhr;
    // Otherwise this equal cable would move up to index 1 once kabel1 is gone, and the driver
    // would find it instead of nothing.
    kabel2.unplug();
    THID_DMM d;
    waehlen(d, 2);
    // Unplugged only after the choice, because the dialog lists just the devices present.
    kabel1.unplug();
    d.SimPrepare();
    d.SimStart();
    vonHand(*d.Multimeter());
    tick(d);
    EXPECT_EQ(d.HUSB(), nullptr);
    EXPECT_EQ(d.getInput(d.ErrorPinIndex()), 5.0L);
    d.getResources();
    EXPECT_TRUE(d.Resources.value(0).endsWith(QStringLiteral("(nicht gefunden)"))) << d.Resources.value(0).toStdString();
    kabel1.plug();
    for (int i = 0; i < 15 && d.getInput(0) == 0.0L; ++i) {
        // The clock moves before the tick here, so each try already sees 200 ms more; the limit is
        // again 3 s.
        uhr.clock.advanceMs(200);
        tick(d);
    }
    EXPECT_EQ(d.getInput(0), 123400.0L);
    d.SimStop();
}

} // namespace
