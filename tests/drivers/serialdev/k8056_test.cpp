/*
 * Tests the K8056 relay driver from its frame bytes up to its use inside a circuit component. The
 * fixture creates the driver by class name on a simulated COM 3, and a fake device collects what
 * is written. After a frame the driver pauses and calls OnSleeping while it waits; the fixture
 * uses that callback to move the fake clock and to run code in the middle of a pass. The callback
 * has to be bound again after each start, which start() does. Expected bytes are built with the
 * same frame function that the first test checks against fixed values.
 */
#include "drivers/serialdev/k8056.h"

#include "base/propdialog.h"
#include "base/typedstream.h"
#include "core/bthardware.h"
#include "hardware/hardwaredienste.h"
#include "hardware/treiberklassen.h"
#include "platform/inifile.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <memory>

using serialkit::FakeDevice;

namespace {

QByteArray rahmen(uint8_t adresse, uint8_t relais)
{
    const auto r = K8056Rahmen(adresse, relais);
    return QByteArray(reinterpret_cast<const char*>(r.data()), int(r.size()));
}

TEST(K8056Frame, BytesOnTheWire)
{
    // The relay byte is the pin word mirrored: bit 0 (relay 1) becomes bit 7, so pins 0x02 give
    // 0x40. The last byte brings the sum to zero modulo 256: 0d + 01 + 42 + 81 is 0xd1, and 0x100
    // - 0xd1 is 0x2f.
    const struct {
        uint8_t adresse;
        uint16_t pins; // bit i = relay i+1
        uint8_t relais;
        const char* hex;
    } faelle[] = {
        {1, 0x81, 0x81, "0d0142812f"}, // relays 1 and 8
        {1, 0x02, 0x40, "0d01424070"}, // relay 2 alone
        {1, 0x01, 0x80, "0d01428030"},
        {255, 0x00, 0x00, "0dff4200b2"},
        {7, 0xFF, 0xFF, "0d0742ffab"},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(K8056RelaisByte(f.pins), f.relais) << f.hex;
        EXPECT_EQ(rahmen(f.adresse, f.relais).toHex(), QByteArray(f.hex));
    }
    for (int a = 1; a < 256; a += 17)
        for (int r = 0; r < 256; r += 13) {
            const auto b = K8056Rahmen(uint8_t(a), uint8_t(r));
            // The addition is done in int; the cast keeps the low byte, which the checksum must
            // bring to zero.
            EXPECT_EQ(uint8_t(b[0] + b[1] + b[2] + b[3] + b[4]), 0) << a << ' ' << r;
        }
}

// A K8056 created by class name on COM 3, with a pty device that records what arrives. Its
// pause passes at once: every turn of the wait moves the fake clock on and may run a nested pass.
class K8056Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        dev = std::make_unique<FakeDevice>(box.attach(3));
        treiber.reset(static_cast<TK8056*>(TreiberKlassen().Create(QStringLiteral("TK8056"))));
        treiber->setComIndex(3);
    }
    void TearDown() override
    {
        // The driver goes first, while the device at the other end of its port still exists.
        treiber.reset();
        dev.reset();
    }
    void start()
    {
        treiber->SimStart();
        pauseBinden();
    }
    // A stop removes the sleep callbacks.
    void pauseBinden()
    {
        // Moving the clock here is what lets the pause run out. sleepTurns shows afterwards
        // whether there was a pause at all.
        port().OnSleeping = [this] {
            ++sleepTurns;
            clock.clock.advanceMs(10);
            // Calling an empty std::function would throw, and most tests leave it empty.
            if (waehrendPause)
                waehrendPause();
        };
    }
    // Looked up at each call instead of being kept, so it gives the port the driver has now, also
    // after a recovery.
    TK8056OutPort& port() { return static_cast<TK8056OutPort&>(*treiber->PortListe[0]); }
    // Takes relay numbers from 1 to 8 and switches the others off: relais({2}) after relais({1,
    // 8}) leaves relay 2 alone. No step runs in between, so the driver does not see the moment
    // with all relays off.
    void relais(std::initializer_list<int> an)
    {
        for (int i = 0; i < 8; ++i)
            treiber->setOutput(i, 0);
        for (int k : an)
            treiber->setOutput(k - 1, 5.0L);
    }
    // Returns everything received since the device was created, not just the latest frame, so
    // expected values grow through a test: 5 bytes, then 10, then 15. A wait that runs out is not
    // reported here but shows up in the caller's comparison.
    QByteArray empfangen(int anzahl)
    {
        dev->waitReceived(anzahl, 10000);
        return dev->received();
    }

    serialkit::ComPortSandbox box;
    platform::ScopedFakeClock clock;
    std::unique_ptr<FakeDevice> dev;
    std::unique_ptr<TK8056> treiber;
    std::function<void()> waehrendPause;
    int sleepTurns = 0;
};

TEST_F(K8056Test, CreatedByNameWithItsPinsAndNames)
{
    EXPECT_EQ(treiber->ClassName(), QStringLiteral("TK8056"));
    EXPECT_EQ(treiber->Praefix(), QStringLiteral("VREL"));
    EXPECT_EQ(treiber->BiboName(), QStringLiteral("Velleman K8056"));
    EXPECT_EQ(treiber->OutputAnz, 8);
    EXPECT_EQ(treiber->InputAnz(), 0);
    EXPECT_EQ(treiber->GetHelpContext(), 37000);
    // Pins count from 0 and relays from 1.
    EXPECT_EQ(treiber->OutKurzName(0), QStringLiteral("R1"));
    EXPECT_EQ(treiber->OutKurzName(7), QStringLiteral("R8"));
    EXPECT_EQ(treiber->KartenAdresse(), 1);
    const TCate* c = treiber->getCate();
    EXPECT_EQ(c->BaudRate(), TBaudRate::br2400);
    EXPECT_EQ(c->Databits(), TDataBits::db8);
    EXPECT_EQ(c->Parity(), TParity::None);
    EXPECT_EQ(c->Stopbits(), TStopBits::sb1);
    treiber->SimStart();
    EXPECT_FALSE(c->Multimeter) << "the lines stay as the device has them";
    treiber->SimStop();
}

TEST_F(K8056Test, SendsChangesOnlyWithTheBaudRateSetAgain)
{
    serialkit::SimulatedLines lines;
    start();
    relais({1, 8});
    treiber->MachEsJetzt();
    EXPECT_EQ(empfangen(5), rahmen(1, 0x81));
    // 0x81 reads the same mirrored, so the remembered pin word equals the relay byte on the wire.
    EXPECT_EQ(port().PortStatusAlt(), 0x81);
    EXPECT_GE(sleepTurns, 1) << "the pause after the frame";

    for (int i = 0; i < 5; ++i)
        treiber->MachEsJetzt();
    EXPECT_EQ(dev->received().size(), 5) << "unchanged relays send nothing";

    // Another device of the line switched the rate.
    treiber->getCate()->SetBaudRate(TBaudRate::br9600);
    relais({2});
    treiber->MachEsJetzt();
    EXPECT_EQ(empfangen(10), rahmen(1, 0x81) + rahmen(1, 0x40));
    ASSERT_FALSE(lines.settings().empty());
    // The last setting is 2400 again, so the driver sets its own rate before it writes and does
    // not rely on what the shared line was left at.
    EXPECT_EQ(lines.settings().back().baud, 2400);
    // `lines` is a local and goes before the fixture's TearDown runs, so the driver has to stop
    // here.
    treiber->SimStop();
}

TEST_F(K8056Test, PassesDuringThePauseSkipTheDriver)
{
    start();
    int verschachtelt = 0;
    waehrendPause = [&] {
        // Just the first turn of the wait starts a nested pass; later turns only count.
        if (verschachtelt++ == 0) {
            relais({3});
            treiber->MachEsJetzt(); // a pass that starts while the driver waits
        }
    };
    relais({1});
    treiber->MachEsJetzt();
    EXPECT_GT(verschachtelt, 0);
    // 0x80 is relay 1, written before the pause began. The nested change to relay 3 (0x20) has
    // reached the pins but not the line.
    EXPECT_EQ(empfangen(5), rahmen(1, 0x80)) << "nothing sent from inside the pause";
    // The callback refers to a local of this test and must not be called once the body has ended.
    waehrendPause = nullptr;
    treiber->MachEsJetzt();
    EXPECT_EQ(empfangen(10), rahmen(1, 0x80) + rahmen(1, 0x20)) << "the change goes at the next step";
    treiber->SimStop();
}

TEST_F(K8056Test, EveryRunSendsTheRelaysAtItsFirstStep)
{
    start();
    treiber->MachEsJetzt();
    EXPECT_EQ(empfangen(5), rahmen(1, 0x00)) << "all off goes out too";
    relais({4});
    treiber->MachEsJetzt();
    empfangen(10); // a stop purges what the device has not taken yet
    treiber->SimStop();

    start();
    treiber->MachEsJetzt();
    treiber->MachEsJetzt();
    // Relay 4 is 0x10. It appears twice because the new run sends the relays again although they
    // did not change; the second step of that run adds nothing.
    EXPECT_EQ(empfangen(15), rahmen(1, 0x00) + rahmen(1, 0x10) + rahmen(1, 0x10));
    treiber->SimStop();
}

TEST_F(K8056Test, WriteErrorRecoversAndSendsAgain)
{
    serialkit::SimulatedLines lines;
    start();
    relais({5});
    lines.failNext(serialkit::SimulatedLines::Op::Write, EIO);
    treiber->MachEsJetzt();
    EXPECT_EQ(treiber->VerworfeneAntworten, 0);
    EXPECT_TRUE(treiber->getCate()->isOpen()) << "reopened on a fresh port object";
    // The recovery leaves the port without the sleep callback, and the pause after the next frame
    // needs it.
    pauseBinden();
    relais({5}); // the next pass hands the pins over again
    treiber->MachEsJetzt();
    // Relay 5 is pin bit 4, mirrored to bit 3, hence 0x08. Nothing stands before it: the failed
    // write did not reach the device.
    EXPECT_EQ(empfangen(5), rahmen(1, 0x08));
    treiber->SimStop();
}

TEST_F(K8056Test, NoPortSendsNothing)
{
    treiber->setComIndex(0);
    start();
    relais({1, 2});
    for (int i = 0; i < 3; ++i) {
        treiber->MachEsJetzt();
        // The clock is moved by hand here, because without a frame there is no pause whose
        // callback would do it.
        clock.clock.advanceMs(2500);
    }
    EXPECT_EQ(sleepTurns, 0);
    EXPECT_TRUE(dev->received().isEmpty());
    treiber->SimStop();
}

TEST_F(K8056Test, RecordAddressFirstComIndexAsTaggedIntLast)
{
    treiber->SetKartenAdresse(7);
    treiber->setComIndex(12);
    const QByteArray data = StreamBytes([&](TWriter& w) { treiber->writeToStream(w); });
    const QByteArray basis = StreamBytes([&](TWriter& w) { treiber->TIOInterface::writeToStream(w); });
    // Written with the stream's own writer, so the expected bytes include the tag it puts before
    // an integer.
    const QByteArray adresse = StreamBytes([](TWriter& w) { w.WriteInteger(int32_t(7)); });
    const QByteArray com = StreamBytes([](TWriter& w) { w.WriteInteger(int32_t(12)); });
    EXPECT_EQ(data, adresse + basis + com);
    FuzzKorpusAblegen("serialdev", data);
    // A second corpus entry of another shape: no address in front, and the COM index as one bare
    // byte, 0x0c = 12.
    FuzzKorpusAblegen("serialdev", basis + QByteArray(1, '\x0c'));

    TK8056 gelesen;
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.KartenAdresse(), 7);
    EXPECT_EQ(gelesen.ComIndex(), 12);
    EXPECT_EQ(gelesen.BasisAdresse, 12);

    // Addresses out of range are clamped; a COM index out of range is ignored.
    const struct {
        int32_t adresse, com;
        int32_t erwartetAdresse, erwartetCom;
    } faelle[] = {{0, 4, 1, 4}, {300, 5, 255, 5}, {-9, 101, 1, 0}, {255, 100, 255, 100}};
    // The address is held within 1 to 255: 0 and -9 become 1, 300 becomes 255. COM 100 is still
    // taken; 101 is not, and the new driver keeps its 0.
    for (const auto& f : faelle) {
        const QByteArray d = StreamBytes([&](TWriter& w) {
            w.WriteInteger(f.adresse);
            treiber->TIOInterface::writeToStream(w);
            w.WriteInteger(f.com);
        });
        TK8056 t;
        ReadBytes(d, [&](TReader& r) { t.readFromStream(r); });
        EXPECT_EQ(t.KartenAdresse(), f.erwartetAdresse) << f.adresse;
        EXPECT_EQ(t.ComIndex(), f.erwartetCom) << f.com;
    }
}

// Joins the scripted dialog with the interface the component expects. The override sends a
// ShowModal call made through TKonfigDialog to the scripted version, which runs Script.
class KonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

// The component's dialog: the frame's COM row, the address row, OK takes both.
TEST_F(K8056Test, AddressRowOfTheSharedDialog)
{
    TBTHardware b(QStringLiteral("TK8056"));
    auto& k = static_cast<TK8056&>(*b.Hardware);
    k.SetKartenAdresse(9);
    QStringList zeilen;
    TSpinProp* spin = nullptr;
    HardwareDienste().CreateKonfigDlg = [&](TIOInterface&) {
        auto d = std::make_unique<KonfigSkript>();
        d->Script = [&](TScriptedPropDialog& dlg) {
            for (auto& row : dlg.PropScrollBox().PropList) {
                zeilen << row->Name;
                if (auto* s = dynamic_cast<TSpinProp*>(row.get()))
                    spin = s;
            }
            // Without the address row the script ends with a result other than the 1 for OK, so
            // the check on ShowDlg fails instead of a null pointer being used.
            if (!spin)
                return 2;
            EXPECT_EQ(spin->Value(), 9);
            EXPECT_EQ(spin->Min, 1);
            EXPECT_EQ(spin->Max, 255);
            EXPECT_EQ(spin->Wdth, 90);
            spin->SetValue(42);
            k.ComPortCombo->SetItemIndex(5);
            return 1;
        };
        return std::unique_ptr<TKonfigDialog>(std::move(d));
    };
    EXPECT_EQ(b.ShowDlg(), 1);
    // The factory is shared state and its lambda refers to locals of this test, so it must be gone
    // before they are.
    HardwareDienste().CreateKonfigDlg = nullptr;
    // Stops the test before the two index accesses below if rows are missing.
    ASSERT_GE(zeilen.size(), 2);
    EXPECT_EQ(zeilen[0], QStringLiteral("COM"));
    EXPECT_EQ(zeilen[1], QStringLiteral("Adresse (Karte)"));
    EXPECT_EQ(k.KartenAdresse(), 42);
    EXPECT_EQ(k.ComIndex(), 5);
    EXPECT_EQ(k.BasisAdresse, 5);
    EXPECT_EQ(b.E_Pin.size(), 8u);
}

TEST_F(K8056Test, HardwareIniKeys)
{
    platform::IniFile ini(box.dir() + QStringLiteral("/hw.ini"));
    treiber->writeToIni(ini, QStringLiteral("HW1"));
    EXPECT_EQ(ini.readString(QStringLiteral("HW1"), QStringLiteral("Name"), QString()), QStringLiteral("Velleman K8056"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("HW1"), QStringLiteral("COM"), 0), 3);
    TK8056 t;
    t.readFromIni(ini, QStringLiteral("HW1"));
    EXPECT_EQ(t.ComIndex(), 3);
}

// The driver in a circuit component: stored in the project and driven by the passes.
TEST_F(K8056Test, RunsInsideTheHardwareComponent)
{
    // The fixture's own driver also has COM 3 but is not started in this test, so the port is free
    // for the component.
    TBTHardware b(QStringLiteral("TK8056"));
    ASSERT_NE(b.Hardware, nullptr);
    auto& k = static_cast<TK8056&>(*b.Hardware);
    k.setComIndex(3);
    k.SetKartenAdresse(2);
    const QByteArray projekt = StreamBytes([&](TWriter& w) { b.WriteToStream(w); });

    TBTHardware c;
    ReadBytes(projekt, [&](TReader& r) { c.ReadFromStream(r, 47); });
    ASSERT_NE(c.Hardware, nullptr);
    ASSERT_EQ(c.Hardware->ClassName(), QStringLiteral("TK8056"));
    auto& geladen = static_cast<TK8056&>(*c.Hardware);
    EXPECT_EQ(geladen.KartenAdresse(), 2);
    EXPECT_EQ(geladen.ComIndex(), 3);
    ASSERT_EQ(c.E_Pin.size(), 8u);

    TBauteilPin hoch;
    hoch.Value = 5.0L;
    TBauteilPin tief;
    // Each pin needs a connection to read from: all go to the low pin first, then pin 1 to the
    // high one. That is relay 2, so the frame carries 0x40 for card 2.
    for (auto* p : c.E_Pin)
        p->ConnectedTo = &tief;
    c.E_Pin[1]->ConnectedTo = &hoch;
    c.Reset();
    // pauseBinden serves the fixture's driver, not this one, so the callback is bound by hand,
    // after Reset just as start() binds it after SimStart.
    geladen.PortListe[0]->OnSleeping = [this] { clock.clock.advanceMs(10); };
    c.Simuliere();
    c.Simuliere();
    EXPECT_EQ(empfangen(5), rahmen(2, 0x40));
    c.SimulationStop();
    EXPECT_FALSE(geladen.getCate()->isOpen());
}

} // namespace
