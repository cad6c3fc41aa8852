/*
 * Checks the DMM driver from model lookup and pin layout to live readings. Each test picks a
 * protocol object with SetModell and a port with setComIndex, then reads the result through
 * getInput, getStringInput and the port table. Frame tests feed bytes by hand through vonHand and
 * frame; the end-to-end tests answer requests from a fake device on a pty while SimStart,
 * MachEsJetzt and SimStop drive the run. An error pin reads 5.0 until a valid frame arrives and
 * 0.0 afterwards. The port object is shared by the driver, its protocol object and CateTabelle, so
 * several tests compare those pointers.
 */
#include "drivers/dmm/dmminterface.h"

#include "base/propdialog.h"
#include "base/typedstream.h"
#include "drivers/dmm/metex.h"
#include "drivers/dmm/modelle.h"
#include "platform/clock.h"
#include "platform/serialport.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/support/serialkit.h"

#include <QBuffer>
#include <asm/termbits.h>
#include <gtest/gtest.h>

using serialkit::FakeDevice;
using serialkit::waitUntil;

namespace {


// Drivers are locals of the test bodies, so they are destroyed before the fixture's sandbox and
// its ptys.
class DMMInterfaceTest : public ::testing::Test {
protected:
    // The driver with model m on COM 3, a pty; its protocol object worked by hand.
    TSerialMultimeter& vonHand(TDMMInterface& d, TModell m)
    {
        // The model is set before the meter is taken, because SetModell replaces the protocol
        // object. The returned reference is therefore good only until the next SetModell on the
        // same driver.
        pty = &box.attach(3);
        d.SetModell(m);
        d.setComIndex(3);
        meterVonHand(*d.Multimeter(), *pty, 3);
        return *d.Multimeter();
    }
    // Needs vonHand first, since pty is null until then.
    void frame(TSerialMultimeter& m, const QByteArray& f, int erste) { meterFrame(m, *pty, f, erste); }

    serialkit::ComPortSandbox box;
    // Tests that attach their own pty use a local of the same name, which hides this one and
    // leaves it null.
    serialkit::PtyDevice* pty = nullptr;
};

// A dialog that is a driver's configuration dialog as well.
class KonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    // The qualified call runs the scripted dialog; an unqualified one would call this override
    // again without end.
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

// The lookup is exact and case-sensitive: "VC 830" gives VC850, while "vc 830", an unknown name
// and an empty one all fall back to MetexStandard.
TEST_F(DMMInterfaceTest, ModelNamesSelectTheirProtocol)
{
    TDMMInterface d;
    const struct {
        const char* name;
        TModell modell;
    } faelle[] = {
        {"VC 830", VC850}, {"VC 850", VC850}, {"MAS-345", ME42}, {"DVM 345 DI", ME42}, {"ME-42", ME42},
        {"UT60E", VC8x0},  {"M 4660", Metex4Kanal}, {"M 3610 D", MetexStandard}, {"ME-22", ME22},
        {"VC 650", VC6xxStandard}, {"PeakTech 2040", PeakTech2040}, {"Unbekannt 9000", MetexStandard},
        {"", MetexStandard}, {"vc 830", MetexStandard},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(d.FindeModell(QString::fromLatin1(f.name)), f.modell) << f.name;
    // Size, first and last entry pin down the table order. The dialog test expects 54 as well, so
    // a new model changes both places.
    ASSERT_EQ(d.DMMListe.size(), 54);
    EXPECT_EQ(d.DMMListe.first(), QStringLiteral("M 3610 D"));
    EXPECT_EQ(d.DMMListe.last(), QStringLiteral("PeakTech 2040"));
    // Every name maps to the number of its row in the table.
    for (const TModellName& m : ModellNamen())
        EXPECT_EQ(d.FindeModell(QString::fromLatin1(m.Name)), m.Modell) << m.Name;
}

// A one-channel MetexStandard meter has the value on pin 0, OL on 1 and Error on 2; the string
// driver appends its text pin as 3.
TEST_F(DMMInterfaceTest, ConstructionAndPins)
{
    TDMMInterface d;
    EXPECT_EQ(d.Name, QStringLiteral("M 3610 D"));
    EXPECT_EQ(d.Modell(), MetexStandard);
    EXPECT_EQ(d.Praefix(), QStringLiteral("DMM"));
    EXPECT_EQ(d.Beschriftung(), QStringLiteral("DMM"));
    EXPECT_EQ(d.OutputAnz, 0);
    EXPECT_EQ(d.GetHelpContext(), 36000);
    ASSERT_EQ(d.PortListe.size(), 1u);
    ASSERT_EQ(d.DMMPort->PinListe.size(), 3u);
    EXPECT_EQ(d.DMMPort->PinListe[1]->KurzName, QStringLiteral("OL"));
    EXPECT_EQ(d.DMMPort->PinListe[2]->Name, QStringLiteral("Error"));
    EXPECT_EQ(d.ErrorPinIndex(), 2);
    EXPECT_EQ(d.OLPinIndex(), 1);
    // -1 says that the plain driver has no text pin.
    EXPECT_EQ(d.StringPinIndex(), -1);
    EXPECT_EQ(d.getInput(2), 5.0L) << "no frame yet";
    EXPECT_EQ(d.getCate(), d.Multimeter()->Comm.get());
    EXPECT_FALSE(d.getCate()->isOpen());
    EXPECT_NE(CateTabelle[0].get(), d.getCate()) << "the shared slot of drivers without a port stays out of reach";

    TDMMStringInterface s;
    ASSERT_EQ(s.PortListe.size(), 1u);
    EXPECT_EQ(s.StringPort, s.DMMPort);
    EXPECT_EQ(s.StringPinIndex(), 3);
    EXPECT_FALSE(s.DMMPort->PinListe[3]->Einstellbar);
    EXPECT_TRUE(s.DMMPort->PinListe[2]->Einstellbar);
    EXPECT_EQ(s.getStringInput(3), QStringLiteral("Error"));
}

TEST_F(DMMInterfaceTest, NumberFortyIsAPlainMeter)
{
    TDMMInterface d;
    // CreateMultimeter hands over ownership, so the test has to delete the object; the driver's
    // own meter is not touched.
    std::unique_ptr<TSerialMultimeter> m(d.CreateMultimeter(40));
    EXPECT_EQ(m->KanalAnz(), 1);
    EXPECT_EQ(m->GetMesswert(1), 0.0L);
    d.SetModell(TModell(40));
    ASSERT_EQ(d.DMMPort->PinListe.size(), 2u);
    EXPECT_EQ(d.getInput(0), 0.0L);
    EXPECT_EQ(d.getInput(1), 5.0L);
}

TEST_F(DMMInterfaceTest, ReplacingTheProtocolMovesItsPortIntoTheTable)
{
    TDMMInterface d;
    d.setComIndex(3);
    EXPECT_EQ(d.getCate(), d.Multimeter()->Comm.get());
    EXPECT_EQ(CateTabelle[3].get(), d.Multimeter()->Comm.get());
    EXPECT_FALSE(CateTabelle[0]) << "the old slot lets it go";
    // A weak pointer watches the old port without keeping it alive. It expires only if the table
    // slot, the pin port and the old meter have all let go, so one forgotten reference fails the
    // check below.
    std::weak_ptr<TCate> alt = d.Multimeter()->Comm;
    d.SetModell(Metex4Kanal);
    EXPECT_TRUE(alt.expired()) << "the replaced object's port goes with it";
    EXPECT_EQ(CateTabelle[3].get(), d.Multimeter()->Comm.get());
    EXPECT_EQ(d.getCate(), d.Multimeter()->Comm.get());
    EXPECT_EQ(d.DMMPort->Cate.get(), d.Multimeter()->Comm.get());
    // Four channels on pins 0 to 3, overrange on 4 and error on 5.
    EXPECT_EQ(d.DMMPort->PinListe.size(), 6u);
}

// ModellInt is an index into the sorted ModellStrings, not a TModell value and not a position in
// DMMListe, so the expected list is sorted from a copy.
TEST_F(DMMInterfaceTest, DialogListsSortedNamesAndChangesTheModel)
{
    TDMMInterface d;
    d.setComIndex(2);
    auto dlg = std::make_unique<KonfigSkript>();
    // The raw pointer is taken before ownership moves to the driver; it and the row found below
    // stay valid until KonfigDlg is reset.
    KonfigSkript* k = dlg.get();
    d.KonfigDlg = std::move(dlg);
    d.getKonfigData();
    ASSERT_EQ(d.ModellStrings.size(), 54);
    QStringList sortiert = d.DMMListe;
    sortiert.sort();
    EXPECT_EQ(d.ModellStrings, sortiert);
    EXPECT_EQ(d.ModellStrings[d.ModellInt], QStringLiteral("M 3610 D"));
    EXPECT_FALSE(k->PinBtnVisible);
    TComboProp* geraet = nullptr;
    for (auto& row : k->PropScrollBox().PropList)
        if (auto* c = dynamic_cast<TComboProp*>(row.get()); c && c->Name == QStringLiteral("Gerät"))
            geraet = c;
    ASSERT_NE(geraet, nullptr);
    EXPECT_EQ(geraet->Wdth, 160);
    // The script stands in for the user while the dialog is shown: it selects ME-32, and its
    // return value 1 comes back from DoKonfigDlg.
    k->Script = [&](TScriptedPropDialog&) {
        geraet->SetItemIndex(int32_t(d.ModellStrings.indexOf(QStringLiteral("ME-32"))));
        return 1;
    };
    ASSERT_EQ(d.DoKonfigDlg(), 1);
    // Only this step carries the selection into the driver. The name, protocol object and baud
    // rate change, while port 2 stays and is bound to the new meter's port object.
    d.setKonfigData();
    EXPECT_EQ(d.Name, QStringLiteral("ME-32"));
    EXPECT_EQ(d.Modell(), ME32);
    EXPECT_NE(dynamic_cast<TME32*>(d.Multimeter()), nullptr);
    EXPECT_EQ(d.ComIndex(), 2);
    EXPECT_EQ(d.getCate(), d.Multimeter()->Comm.get());
    EXPECT_EQ(d.getCate()->BaudRate(), TBaudRate::br600);
    d.KonfigDlg.reset();
}

TEST_F(DMMInterfaceTest, RecordRestoresByNameNotByStoredNumber)
{
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    {
        // The inner scope ends the writing driver before the reading one takes slot 5, so the
        // table check at the end can only see the reader's port.
        TDMMInterface d;
        d.Name = QStringLiteral("M 4660");
        d.SetModell(ME32); // the stored number disagrees with the name
        d.setComIndex(5);
        TWriter w(b, 2000);
        d.writeToStream(w);
        // The writer buffers, so its bytes must reach the QBuffer before the position is set back
        // to 0 for reading.
        w.FlushBuffer();
    }
    b.seek(0);
    TDMMInterface e;
    TReader r(b, 2000);
    e.readFromStream(r);
    EXPECT_EQ(e.Name, QStringLiteral("M 4660"));
    // The name "M 4660" wins over the stored ME32, and the meter and pins are rebuilt to match:
    // five channels and six pins.
    EXPECT_EQ(e.Modell(), Metex4Kanal);
    EXPECT_EQ(e.Multimeter()->KanalAnz(), 5);
    EXPECT_EQ(e.DMMPort->PinListe.size(), 6u);
    EXPECT_EQ(e.ComIndex(), 5);
    EXPECT_EQ(e.getCate(), e.Multimeter()->Comm.get());
    EXPECT_EQ(CateTabelle[5].get(), e.Multimeter()->Comm.get());
}

// The error and text pins through a whole meter life, the handlers called by the test.
TEST_F(DMMInterfaceTest, ErrorAndTextPins)
{
    TDMMStringInterface d;
    TSerialMultimeter& m = vonHand(d, MetexStandard);
    const int err = d.ErrorPinIndex(), txt = d.StringPinIndex();
    ASSERT_EQ(err, 2);
    const auto pruefen = [&](long double fehler, const QString& text, const char* wann) {
        EXPECT_EQ(d.getInput(err), fehler) << wann;
        EXPECT_EQ(d.getStringInput(txt), text) << wann;
    };
    pruefen(5.0L, QStringLiteral("Error"), "before the first frame");
    frame(m, "DC  1.999   V\r", 5);
    pruefen(0.0L, QStringLiteral("DC  1.999   V\r"), "after a valid frame");
    EXPECT_DOUBLE_EQ(double(d.getInput(0)), 1.999);
    frame(m, "OH   O.L MOhm\r", 5);
    pruefen(5.0L, QStringLiteral("Error"), "overload");
    EXPECT_DOUBLE_EQ(double(d.getInput(0)), 1.999) << "the channel keeps its value";
    EXPECT_EQ(d.getInput(1), 5.0L);
    // The blank before the C becomes a degree sign in the text, so the string keeps its 14
    // characters.
    frame(m, "TE  21.50   C\r", 5);
    pruefen(0.0L, QString::fromUtf8("TE  21.50  °C\r"), "a normal frame again");
    // The first call still covers the period in which the last frame came, so two calls make one
    // silent period and the third call makes the second.
    m.OnReceiveTimer();
    m.OnReceiveTimer();
    pruefen(0.0L, QString::fromUtf8("TE  21.50  °C\r"), "one silent period");
    m.OnReceiveTimer();
    pruefen(5.0L, QStringLiteral("Error"), "two silent periods");
    // Silence clears the value to 0, whereas an overload holds the last one.
    EXPECT_EQ(d.getInput(0), 0.0L);
}

// This model has just a value on pin 0 and the error on pin 1. 12.00 mV is scaled to 0.012, which
// the overload frame then leaves in place.
TEST_F(DMMInterfaceTest, VC6x0OverloadTextSetsTheErrorPin)
{
    TDMMInterface d;
    TSerialMultimeter& m = vonHand(d, VC6xxStandard);
    frame(m, "DC  12.00  mV\r", 3);
    EXPECT_EQ(d.getInput(1), 0.0L);
    frame(m, "OH   OL  kOhm\r", 3);
    EXPECT_EQ(d.getInput(1), 5.0L);
    EXPECT_DOUBLE_EQ(double(d.getInput(0)), 0.012);
}

// An overload on any line of a four-channel meter holds that channel, sets the error pin and
// marks the text; value texts that are no numbers drop the frame and are counted.
TEST_F(DMMInterfaceTest, FourChannelErrorsFollowEveryLine)
{
    TDMMStringInterface d;
    TSerialMultimeter& m = vonHand(d, Metex4Kanal);
    const int err = d.ErrorPinIndex(), txt = d.StringPinIndex();
    ASSERT_EQ(err, 5);
    // A full valid frame first, so that channel 3 holds 12340 before its line reports an overload.
    frame(m, vierKanal, 7);
    ASSERT_EQ(d.getInput(err), 0.0L);
    frame(m, QByteArray("DC -1.000   V\r") + "AC  0.100  mV\r" + "OH   O.L MOhm\r" + "FR  2.000 kHz\r", 7);
    EXPECT_NEAR(double(d.getInput(0)), -1.0, 1e-9) << "the other lines follow";
    EXPECT_NEAR(double(d.getInput(3)), 2000, 1e-9);
    EXPECT_NEAR(double(d.getInput(2)), 12340, 1e-6) << "channel 3 keeps its value";
    EXPECT_EQ(d.getInput(4), 5.0L) << "Overrange";
    EXPECT_EQ(d.getInput(err), 5.0L);
    EXPECT_EQ(d.getStringInput(txt), QStringLiteral("Error"));
    // Each text is 7 characters wide, so the line stays 2 + 7 + 5 = 14 bytes and only the number
    // is wrong. mid(14) cuts the original first line and keeps the other three.
    for (const char* zahl : {"    inf", "   -inf", "    nan"}) {
        const int32_t verworfen = m.Verworfen();
        frame(m, QByteArray("DC") + zahl + "   V\r" + vierKanal.mid(14), 7);
        EXPECT_EQ(m.Verworfen(), verworfen + 1) << zahl;
        EXPECT_NEAR(double(d.getInput(0)), -1.0, 1e-9) << zahl;
    }
    frame(m, vierKanal, 7);
    EXPECT_EQ(d.getInput(err), 0.0L);
    // With four lines in the frame, the text pin shows the first one.
    EXPECT_EQ(d.getStringInput(txt), QStringLiteral("DC -1.234   V\r"));
}

// Unplugged in a run that steps fast: the reconnect attempts leave the receive timer alone, so
// the values clear after two silent receive periods whatever the step rate; back again, the
// meter is asked anew and counts as ready only with its first frame.
TEST_F(DMMInterfaceTest, ReconnectAttemptsLeaveTheReceiveTimerAlone)
{
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    dev.on("D", FakeDevice::Reply::whole(vierKanal));
    TDMMInterface d;
    d.SetModell(Metex4Kanal);
    d.setComIndex(3);
    d.SimStart();
    const int err = d.ErrorPinIndex();
    ASSERT_TRUE(waitUntil([&] { return d.getInput(err) == 0.0L; }, 10000));

    // The first frame is awaited on the real clock; from here the time for reconnect attempts
    // moves only by advanceMs, while the receive timer keeps running in real time.
    platform::ScopedFakeClock uhr;
    pty.unplug();
    ASSERT_TRUE(waitUntil([&] { return !d.getCate()->isOpen(); }));
    d.Multimeter()->ReceiveTimer->setInterval(100); // two silent periods in 200 ms
    int versuche = 0;
    // Were an attempt to restart the 100 ms receive timer, these rapid steps could keep it from
    // running out and the wait would end after 5000 ms.
    ASSERT_TRUE(waitUntil(
        [&] {
            uhr.clock.advanceMs(2000); // every step an attempt
            d.MachEsJetzt();
            ++versuche;
            return d.getInput(err) == 5.0L;
        },
        5000));
    EXPECT_GT(versuche, 2);
    EXPECT_EQ(d.getInput(0), 0.0L);

    // The long period is restored before the meter returns, so the 100 ms limit does not apply to
    // its first answer.
    d.Multimeter()->ReceiveTimer->setInterval(2000);
    pty.plug();
    // Another 2000 ms make the next step an attempt at once; the port must be open right after
    // that single call.
    uhr.clock.advanceMs(2000);
    d.MachEsJetzt();
    ASSERT_TRUE(d.getCate()->isOpen());
    EXPECT_FALSE(d.Multimeter()->Ready.load()) << "no frame yet";
    ASSERT_TRUE(waitUntil([&] { return d.getInput(err) == 0.0L; }, 10000));
    EXPECT_NEAR(double(d.getInput(0)), -1.234, 1e-9);
    d.SimStop();
}

// A four-channel meter answering "D" on a pty, with the real timers and the run's reconnect.
TEST_F(DMMInterfaceTest, EndToEndFourChannelMeter)
{
    // Created before SimStart so that it sees the line settings and the DTR and RTS states from
    // the opening of the port.
    serialkit::SimulatedLines lines;
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    dev.on("D", FakeDevice::Reply::whole(vierKanal));
    TDMMInterface d;
    d.SetModell(Metex4Kanal);
    d.Name = QStringLiteral("M 4660");
    d.setComIndex(3);
    d.SimStart();
    const int err = d.ErrorPinIndex();
    ASSERT_EQ(err, 5);
    // Both conditions count: the error pin must be clear and the first channel must read -1.234,
    // as -1.234 + 1.234 is 0 within 1e-9.
    const auto werteDa = [&] { return d.getInput(err) == 0.0L && std::abs(double(d.getInput(0)) + 1.234) < 1e-9; };
    ASSERT_TRUE(waitUntil(werteDa, 10000));
    EXPECT_NEAR(double(d.getInput(1)), 0.000567, 1e-12);
    EXPECT_NEAR(double(d.getInput(2)), 12340, 1e-6);
    EXPECT_NEAR(double(d.getInput(3)), 1000, 1e-9);
    EXPECT_EQ(d.getCate(), d.Multimeter()->Comm.get());

    // The line: DTR on, RTS off; 9600 baud, 7 data bits, 2 stop bits as termios takes them.
    EXPECT_TRUE(lines.dtr());
    EXPECT_FALSE(lines.rts());
    const auto settings = lines.settings();
    ASSERT_FALSE(settings.empty());
    // Settings are collected in order, so the last entry is the one in force.
    EXPECT_EQ(settings.back().baud, 9600u);
    EXPECT_EQ(settings.back().dataBits, 7);
    EXPECT_EQ(settings.back().stopBits, 2);
    // Starting from a zeroed structure, the flags tested below can come only from
    // applyLineSettings.
    termios2 t{};
    ASSERT_EQ(platform::applyLineSettings(t, settings.back()), 0);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS7));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & PARENB);

    // Unplugged: after two silent receive periods the error pin reads 5.0 and the values 0.
    pty.unplug();
    ASSERT_TRUE(waitUntil([&] { return d.getInput(err) == 5.0L; }, 15000));
    EXPECT_EQ(d.getInput(0), 0.0L);
    // Back again: the run's reconnect test opens the port anew and the values return.
    pty.plug();
    ASSERT_TRUE(waitUntil(
        [&] {
            // The reconnect test belongs to the run's step, so the poll has to call it each time;
            // waiting alone would not reopen the port.
            d.MachEsJetzt();
            return werteDa();
        },
        20000));
    d.SimStop();
    EXPECT_FALSE(d.getCate()->isOpen());
    EXPECT_FALSE(d.Multimeter()->MyTimer.Enabled());
}

// ME22 is served by a TME32 object, whose KTimer runs beside the receive timer; SimStop has to
// stop both and close the port.
TEST_F(DMMInterfaceTest, SimStopStopsTheRequestTimerOfAnMEMeter)
{
    serialkit::PtyDevice& pty = box.attach(3);
    TDMMInterface d;
    d.SetModell(ME22);
    d.setComIndex(3);
    d.SimStart();
    auto* me = dynamic_cast<TME32*>(d.Multimeter());
    ASSERT_NE(me, nullptr);
    EXPECT_TRUE(me->KTimer.Enabled()) << "the first request waits on it";
    d.SimStop();
    EXPECT_FALSE(me->KTimer.Enabled());
    EXPECT_FALSE(me->ReceiveTimer->isActive());
    EXPECT_FALSE(d.getCate()->isOpen());
    pty.readAvailable();
}

TEST(DMMTreiber, RegisteredWithItsPage)
{
    TKlassenRegister<TIOInterface> r;
    RegisterDMMTreiber(r);
    EXPECT_TRUE(r.Contains(QStringLiteral("TDMMInterface")));
    EXPECT_TRUE(r.Contains(QStringLiteral("THID_DMM")));
    EXPECT_TRUE(r.Contains(QStringLiteral("TTrumeter")));
    ASSERT_EQ(DMMTreiberZeilen().size(), 6u);
    for (const TTreiberZeile& z : DMMTreiberZeilen())
        EXPECT_STREQ(z.Seite, "dmm.bib");
    // This test has no fixture and brings its own sandbox, declared before the driver so that it
    // is destroyed after it.
    serialkit::ComPortSandbox box;
    std::unique_ptr<TIOInterface> d(r.Create(QStringLiteral("TDMMInterface")));
    EXPECT_EQ(d->ClassName(), QStringLiteral("TDMMInterface"));
    EXPECT_NE(dynamic_cast<TDMMInterface*>(d.get()), nullptr);
}

} // namespace
