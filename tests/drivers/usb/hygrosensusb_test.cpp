#include "drivers/usb/hygrosensusb.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <memory>

using standin::hub;

namespace {

class HygroSensUsbTest : public ::testing::Test {
protected:
    // A library is unloaded before its path changes, so that one loaded by an earlier test is not
    // used further. The language index is set because the tests compare message texts; TearDown
    // puts it back to 0.
    void SetUp() override
    {
        hub().reset();
        for (auto* lib : {&Usb8ioBibliothek, &Usb32ioBibliothek, &Usb8ioAddBibliothek})
            lib().unload();
        Usb8ioBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_USB8IO));
        Usb32ioBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_USB32IO));
        Usb8ioAddBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_USB8IOADD));
        SprachIndex = 1;
    }
    // The driver is stopped and destroyed while its library is still loaded, since stopping closes
    // the card through that library. The card finder test creates no driver, hence the null check.
    void TearDown() override
    {
        if (treiber)
            treiber->SimStop();
        treiber.reset();
        for (auto* lib : {&Usb8ioBibliothek, &Usb32ioBibliothek, &Usb8ioAddBibliothek}) {
            lib().unload();
            lib().setPath(QString());
        }
        SprachIndex = 0;
    }
    // Replaces the driver of an earlier call, so a reference from that call must not be used
    // afterwards. The class name must belong to a THygroSensUsb, as the cast is unchecked.
    THygroSensUsb& neu(const char* klasse, int karte)
    {
        treiber.reset(static_cast<THygroSensUsb*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
        treiber->BasisAdresse = karte;
        // There is no circuit here, so the pins are marked as wired by hand.
        for (auto& port : treiber->PortListe)
            for (auto& pin : port->PinListe)
                pin->angeschlossen = true;
        return *treiber;
    }
    // Card `karte` of the type in slot 3.
    void karteIn(int slot, int id) { hub().setResult(QStringLiteral("OpenDevice.%1").arg(slot), id); }
    // Calls made while searching for and opening the card are dropped, so the lists compared later
    // begin with the first pass.
    void starten()
    {
        treiber->SimPrepare();
        treiber->SimStart();
        hub().clearCalls();
    }
    // One pass every `ms` milliseconds.
    void schritte(int n, int ms)
    {
        // With ms = 0 the passes happen at the same moment.
        for (int i = 0; i < n; ++i) {
            uhr.clock.advanceMs(ms);
            treiber->MachEsJetzt();
        }
    }
    // Keeps the data transfers in call order and leaves out calls such as OpenDevice and
    // CloseDevice.
    QStringList transfers() const
    {
        QStringList r;
        for (const QString& c : hub().calls())
            if (c.startsWith(QLatin1String("PB_")) || c.startsWith(QLatin1String("I2C_")))
                r << c;
        return r;
    }

    platform::ScopedFakeClock uhr;
    usbtest::Warnungen warnungen;
    std::unique_ptr<THygroSensUsb> treiber;
};

// A card id is the type plus the card number: 0x105 is type 0x100, card 5. Slot 1 has the right
// number but the wrong type, so the search goes on and ends at slot 4, after five opens.
TEST_F(HygroSensUsbTest, CardFinderMatchesTypeAndNumberAndClosesEverySlot)
{
    karteIn(1, 0x205); // card 5, but an IN32-OUT32
    karteIn(4, 0x105);
    ASSERT_TRUE(LoadUsb8ioLibrary());
    EXPECT_EQ(HygroSensKarteSuchen(Usb8ioBibliothek(), 5, 0x100), 4);
    // Every slot opened was closed, the failing ones too.
    EXPECT_EQ(hub().callsOf(QStringLiteral("OpenDevice")).size(), 5);
    EXPECT_EQ(hub().callsOf(QStringLiteral("CloseDevice")),
              (QStringList{"CloseDevice(0)", "CloseDevice(1)", "CloseDevice(2)", "CloseDevice(3)", "CloseDevice(4)"}));
    hub().clearCalls();
    // 255 means not found, after all 32 slots were tried.
    EXPECT_EQ(HygroSensKarteSuchen(Usb8ioBibliothek(), 6, 0x100), 255);
    EXPECT_EQ(hub().callsOf(QStringLiteral("CloseDevice")).size(), 32);
}

TEST_F(HygroSensUsbTest, RelayCardWritesEvery100msAndInputsFollowTheAnswer)
{
    karteIn(3, 0x105);
    THygroSensUsb& t = neu("THT_USB_REL", 5);
    EXPECT_EQ(t.OutputAnz, 8);
    EXPECT_EQ(t.OutKurzName(0), QStringLiteral("R1"));
    EXPECT_EQ(t.InKurzName(7), QStringLiteral("DI7"));
    starten();
    EXPECT_EQ(t.DeviceNumber, 3);
    // Output 1 is bit 1, hence the 2 in PB_ReadByte(3,2): the one call carries the relay byte out
    // and brings the input byte back.
    t.setOutput(1, 5.0L);
    hub().setResult(QStringLiteral("PB_ReadByte"), 0x81);
    // Passes every 40 ms: the first transfers, then one about every 100 ms, changed or not.
    schritte(1, 0);
    // The passes fall at 40, 80, 120 ms and so on up to 240. With the one at 0, transfers come at
    // 0, 120 and 240 ms, the first passes at least 100 ms after the previous transfer.
    schritte(6, 40);
    EXPECT_EQ(transfers(), (QStringList{"PB_ReadByte(3,2)", "PB_ReadByte(3,2)", "PB_ReadByte(3,2)"}));
    schritte(1, 0);
    // 0x81 has bits 0 and 7 set, so inputs 0 and 7 read 5 and input 1 reads 0.
    EXPECT_EQ(t.getInput(0), 5.0L);
    EXPECT_EQ(t.getInput(1), 0.0L);
    EXPECT_EQ(t.getInput(7), 5.0L);
    EXPECT_TRUE(warnungen.liste.isEmpty()) << warnungen.liste.join(QLatin1Char('\n')).toStdString();
    t.SimStop();
    EXPECT_EQ(hub().callsOf(QStringLiteral("CloseDevice")).last(), QStringLiteral("CloseDevice(3)"));
}

TEST_F(HygroSensUsbTest, In32Out32BlocksOnePortPerPass)
{
    karteIn(0, 0x207);
    THygroSensUsb& t = neu("THT_USB_32In32Out", 7);
    ASSERT_EQ(t.OutputAnz, 32);
    // The bytes 01 80 01 00 hold inputs 0-7, 8-15, 16-23 and 24-31, lowest bit first, so inputs 0,
    // 15 and 16 are high.
    hub().setData(QStringLiteral("PB_ReadBlockInc"), QByteArray::fromHex("01800100"));
    starten();
    // 17 = 2 * 8 + 1, so this is bit 1 of byte 2, the 02 in the expected write.
    t.setOutput(17, 5.0L);
    // The ports take turns, one per pass, and neither transfers in its first 100 ms: the pass at
    // 50 ms was the output port's, so the input port comes first.
    schritte(1, 50);
    EXPECT_TRUE(transfers().isEmpty());
    // Two passes, one for each port, both more than 100 ms after the port's start or last turn.
    schritte(2, 101);
    EXPECT_EQ(transfers(), (QStringList{"PB_ReadBlockInc(0,0,4)", "PB_WriteBlockInc(0,0,000002000000)"}));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(t.getInput(i), (i == 0 || i == 15 || i == 16) ? 5.0L : 0.0L) << i;
}

TEST_F(HygroSensUsbTest, AddaConverterModesAndControlByte)
{
    karteIn(2, 0x401);
    THygroSensUsb& t = neu("THT_USB_8841", 1);
    auto& adda = static_cast<THT_USB_8841&>(t);
    struct Fall {
        TADInputMode modus;
        const char* kontroll;
        QStringList kurz;
    };
    // From one mode to the next the control byte grows by 0x10, and the number of analog pins
    // changes with it: 4, 3, 3 and 2.
    const Fall faelle[] = {
        {AD4SE, "44", {"AD0", "AD1", "AD2", "AD3"}},
        {AD3DIFF, "54", {"AD03", "AD13", "AD23"}},
        {AD2SE2DIFF, "64", {"AD0", "AD1", "AD23"}},
        {AD2DIFF, "74", {"AD01", "AD23"}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(int(f.modus));
        // The mode change rebuilds the analog pins, so it is made between runs and the pin count
        // is checked before the start.
        adda.InputModeChange(f.modus);
        // Outputs DO1..DO8 and DA; inputs DI0..DI7, then the analog pins.
        ASSERT_EQ(t.InputAnz(), 8 + f.kurz.size());
        for (int i = 0; i < f.kurz.size(); ++i)
            EXPECT_EQ(t.InKurzName(8 + i), f.kurz[i]);
        // Output 8 comes after the eight digital ones. 2.5 becomes the ff behind the control byte.
        t.setOutput(8, 2.5L); // DA full scale
        starten();
        schritte(1, 0);
        EXPECT_EQ(hub().callsOf(QStringLiteral("I2C_WriteBlock")),
                  QStringList{QStringLiteral("I2C_WriteBlock(2,144,%1ff)").arg(QLatin1String(f.kontroll))});
        // The read asks for one byte more than there are analog pins: 5 bytes for four channels, 3
        // for two.
        EXPECT_EQ(hub().callsOf(QStringLiteral("I2C_ReadBlock")),
                  QStringList{QStringLiteral("I2C_ReadBlock(2,144,%1)").arg(f.kurz.size() + 1)});
        t.SimStop();
    }
    // 2 single-ended, 1 differential: 0xFF reads 255 single-ended, -1 differential.
    adda.InputModeChange(AD2SE2DIFF);
    // The leading 33 reaches no pin. The bytes after it go to AD0, AD1 and AD23 in that order.
    hub().setData(QStringLiteral("I2C_ReadBlock"), QByteArray::fromHex("33ff00ff"));
    starten();
    schritte(1, 0);
    EXPECT_EQ(t.getInput(8), 255.0L);
    EXPECT_EQ(t.getInput(9), 0.0L);
    EXPECT_EQ(t.getInput(10), -1.0L);
}

// Writes a driver with a non-default mode to a stream and reads it into a fresh one, which must
// rebuild its pins from the stored mode: 8 digital and 3 differential make 11.
TEST_F(HygroSensUsbTest, AddaModeTravelsInTheRecordWithItsPins)
{
    THygroSensUsb& t = neu("THT_USB_8841", 4);
    static_cast<THT_USB_8841&>(t).InputModeChange(AD3DIFF);
    QByteArray daten;
    {
        QBuffer b(&daten);
        b.open(QIODevice::WriteOnly);
        TWriter w(b);
        t.writeToStream(w);
        // Without the flush, bytes still held by the writer would be missing from daten.
        w.FlushBuffer();
    }
    std::unique_ptr<TIOInterface> neu2(TreiberKlassen().Create(QStringLiteral("THT_USB_8841")));
    QBuffer b(&daten);
    b.open(QIODevice::ReadOnly);
    TReader r(b);
    neu2->readFromStream(r);
    EXPECT_EQ(neu2->BasisAdresse, 4);
    EXPECT_EQ(static_cast<THygroSensUsb&>(*neu2).AnalogEingang()->fADInputMode, AD3DIFF);
    ASSERT_EQ(neu2->InputAnz(), 11);
    EXPECT_EQ(neu2->InKurzName(10), QStringLiteral("AD23"));
    for (auto& pin : static_cast<THygroSensUsb&>(*neu2).AnalogEingang()->PinListe)
        EXPECT_EQ(pin->InputMode, imDifferential);
}

TEST_F(HygroSensUsbTest, LibraryMissingCardAbsentOrLostAreReportedOnce)
{
    // Missing or incomplete library: one message per run naming the driver; nothing called.
    struct Fall {
        const char* pfad;
        const char* grund;
    };
    // The first path has no file behind it. The second library loads but lacks an entry, and the
    // message has to name that entry.
    for (const Fall& f : {Fall{"/nonexistent/libusb8io.so", "/nonexistent/libusb8io.so"},
                          Fall{TESSEL_STANDIN_USB8IO_PARTIAL, "GetDeviceError"}}) {
        SCOPED_TRACE(f.grund);
        Usb8ioBibliothek().unload();
        Usb8ioBibliothek().setPath(QString::fromLatin1(f.pfad));
        THygroSensUsb& t = neu("THT_USB_REL", 0);
        // The second run shows that the message is given once per run and not once per driver. The
        // list is emptied before each start.
        for (int lauf = 0; lauf < 2; ++lauf) {
            warnungen.liste.clear();
            starten();
            schritte(3, 150);
            t.SimStop();
            ASSERT_EQ(warnungen.liste.size(), 1);
            EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("USB relay card | ")));
            EXPECT_TRUE(warnungen.liste[0].contains(QLatin1String(f.grund))) << warnungen.liste[0].toStdString();
        }
        EXPECT_TRUE(hub().calls().isEmpty()) << hub().calls().join(QLatin1Char(' ')).toStdString();
    }
    Usb8ioBibliothek().unload();
    Usb8ioBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_USB8IO));

    // No card 9: reported, inactive.
    THygroSensUsb& t = neu("THT_USB_REL", 9);
    warnungen.liste.clear();
    starten();
    schritte(3, 150);
    EXPECT_EQ(warnungen.liste, QStringList{QStringLiteral("USB relay card | Card #9 was not found.")});
    EXPECT_TRUE(transfers().isEmpty());
    t.SimStop();

    // Unplugged in a run: reported once, the inputs keep their values, no more transfers; the
    // next start finds it again.
    karteIn(6, 0x109);
    // 0x04 is bit 2, so input 2 goes high after the first transfer.
    hub().setResult(QStringLiteral("PB_ReadByte"), 0x04);
    warnungen.liste.clear();
    starten();
    schritte(1, 150);
    EXPECT_EQ(t.getInput(2), 5.0L);
    hub().setResult(QStringLiteral("Getrennt"), 1);
    // Were this answer still taken, input 2 would drop to 0. That it stays at 5 shows that the
    // failed transfer changed nothing.
    hub().setResult(QStringLiteral("PB_ReadByte"), 0);
    // The first of these passes makes the second transfer, which fails. The other three make none,
    // so the total stays at 2.
    schritte(4, 150);
    EXPECT_EQ(transfers().size(), 2);
    EXPECT_EQ(t.getInput(2), 5.0L);
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QLatin1String("stopped responding"))) << warnungen.liste[0].toStdString();
    t.SimStop();
    // Plugging the card back in is followed by a new start, which searches the slots again and
    // finds slot 6.
    hub().setResult(QStringLiteral("Getrennt"), 0);
    starten();
    schritte(1, 150);
    EXPECT_EQ(transfers(), QStringList{QStringLiteral("PB_ReadByte(6,0)")});
}

TEST_F(HygroSensUsbTest, DialogCardNumberAndAddaModeRows)
{
    THygroSensUsb& t = neu("THT_USB_8841", 2);
    usbtest::Dialog d(t);
    TSpinProp* karte = nullptr;
    TComboProp* modus = nullptr;
    // The card row is known by the range at the end of its name, the mode row by being a combo
    // box.
    for (auto& row : d.dlg->PropScrollBox().PropList) {
        if (row->Name.endsWith(QLatin1String(" # [0..31]")))
            karte = dynamic_cast<TSpinProp*>(row.get());
        if (auto* c = dynamic_cast<TComboProp*>(row.get()))
            modus = c;
    }
    ASSERT_NE(karte, nullptr) << d.namen().join(QLatin1Char('|')).toStdString();
    ASSERT_NE(modus, nullptr);
    // Choosing a mode shows its pins while the dialog is open.
    modus->SetItemIndex(AD2DIFF);
    EXPECT_EQ(t.InputAnz(), 10);
    karte->SetValue(12);
    d.schliessen(true);
    EXPECT_EQ(t.BasisAdresse, 12);
    EXPECT_EQ(t.AnalogEingang()->fADInputMode, AD2DIFF);
    EXPECT_EQ(t.InKurzName(9), QStringLiteral("AD23"));
}

} // namespace
