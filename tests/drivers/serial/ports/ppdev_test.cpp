/*
 * Tests that parallel port drivers go through the kernel's parport device when it owns their base
 * address, and through the raw port registers otherwise. A temporary folder plays the kernel's
 * list of ports, and a fake device records what is written to it. The tests run a driver and then
 * check which device was opened, what its registers hold and whether the simulated port space
 * stayed untouched. The last one sends the same display text both ways and compares the writes.
 */
#include "drivers/serial/ports/lcd.h"
#include "drivers/serial/ports/lptinterface.h"
#include "drivers/serial/ports/parallelgeraete.h"
#include "platform/parport.h"
#include "tests/drivers/serial/ports/ports_testhelper.h"
#include "tests/support/lcdmodell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The registers of a claimed port as the kernel keeps them: control writes reach only the four
// lines ppdev sets.
struct FakeParportZustand {
    uint8_t reg[3] = {0, 0, 0xC0};
    std::vector<std::pair<int, uint8_t>> writes;
};

// The driver's side receives and owns this object, while the registers live in the fixture, so a
// test can set the status and look at the writes from outside.
class FakeParport : public platform::ParportGeraet {
public:
    explicit FakeParport(FakeParportZustand& z)
        : z_(z)
    {
    }
    std::optional<uint8_t> lesen(int reg) override { return z_.reg[reg]; }
    bool schreiben(int reg, uint8_t value) override
    {
        // The value is logged as the driver sent it, before the mask. With 0xC0 in the register,
        // writing 0x0A leaves 0xCA; a write to register 1 is logged but changes nothing.
        z_.writes.push_back({reg, value});
        if (reg == 0)
            z_.reg[0] = value;
        else if (reg == 2)
            z_.reg[2] = uint8_t((z_.reg[2] & 0xF0) | (value & 0x0F));
        return true;
    }

private:
    FakeParportZustand& z_;
};

class PpdevTest : public PortTreiberTest {
protected:
    void SetUp() override
    {
        PortTreiberTest::SetUp();
        ASSERT_TRUE(proc.isValid());
        // parport0 at 0x3BC, parport1 at 0x378 (with its extended registers), a stray entry.
        procEintrag("parport0", "956\t1980\n");
        // The first number is the base address in decimal: 888 is 0x378.
        procEintrag("parport1", "888\t1912\n");
        procEintrag("default", "");
        // Every opening is noted by its path, so an empty list proves that the kernel's device was
        // left alone. All fakes share the one state.
        sim.ports.setParport(proc.path(), [this](const QString& device) -> std::unique_ptr<platform::ParportGeraet> {
            geoeffnet << device;
            return std::make_unique<FakeParport>(zustand);
        });
    }
    void procEintrag(const char* name, const char* baseAddr)
    {
        QDir(proc.path()).mkpath(QString::fromLatin1(name));
        QFile f(proc.filePath(QString::fromLatin1(name) + QStringLiteral("/base-addr")));
        // A fatal assertion in a helper leaves just the helper; SetUp itself would go on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(baseAddr);
    }

    QTemporaryDir proc;
    QStringList geoeffnet;
    FakeParportZustand zustand;
};

TEST_F(PpdevTest, BaseLookupPicksTheKernelsPort)
{
    // The result is the number in the entry's name. An address without an entry gives no value,
    // and the entry with the empty file must not disturb the search.
    EXPECT_EQ(platform::ParportFuerBasis(proc.path(), 0x378), 1);
    EXPECT_EQ(platform::ParportFuerBasis(proc.path(), 0x3BC), 0);
    EXPECT_EQ(platform::ParportFuerBasis(proc.path(), 0x278), std::nullopt);
}

TEST_F(PpdevTest, LPTLinesGoThroughTheDevice)
{
    TLPTInterface lpt;
    lpt.BasisStr = QStringLiteral("378");
    lpt.setKonfigData();
    lpt.SimStart();
    ASSERT_FALSE(lpt.PortIOGestoert);
    EXPECT_EQ(geoeffnet, QStringList{QStringLiteral("/dev/parport1")});

    zustand.reg[1] = 0x80;
    // AUTOFEED and SELECT IN are inverted, so low pins give 1 in bits 1 and 3: 0x0A, together with
    // the kept 0xC0 the 0xCA below.
    for (int i = 0; i < 11; ++i)
        lpt.setOutput(i, (i == 0 || i == 7) ? 5.0L : 0.0L); // D0, D7 high; AUTOFEED, INIT, SELECT IN low
    lpt.MachEsJetzt();
    EXPECT_EQ(zustand.reg[0], 0x81);
    EXPECT_EQ(zustand.reg[2], 0xCA); // the upper bits as the kernel keeps them
    EXPECT_EQ(lpt.getInput(4), 0.0L); // BUSY
    zustand.reg[1] = 0x08;
    lpt.MachEsJetzt();
    EXPECT_EQ(lpt.getInput(0), 5.0L); // ERROR
    EXPECT_EQ(lpt.getInput(4), 5.0L);
    EXPECT_EQ(sim.ports.ioCount(), 0); // nothing went to the raw registers
    lpt.SimStop();
}

TEST_F(PpdevTest, ParallelDevicesReachTheKernelsPortToo)
{
    TCSI7001 csi;
    csi.BasisStr = QStringLiteral("378");
    csi.setKonfigData();
    csi.SimStart();
    ASSERT_FALSE(csi.PortIOGestoert);
    EXPECT_EQ(geoeffnet, QStringList{QStringLiteral("/dev/parport1")});
    zustand.reg[1] = 0x00; // ACK low: every clocked input high
    csi.setOutput(0, 5.0L);
    csi.setOutput(7, 5.0L);
    csi.MachEsJetzt();
    EXPECT_EQ(zustand.reg[0], 0x81);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(csi.getInput(i), 5.0L) << i;
    EXPECT_EQ(sim.ports.ioCount(), 0);
    csi.SimStop();
}

TEST_F(PpdevTest, PortTheKernelDoesNotDriveUsesTheBackend)
{
    TLPTInterface lpt;
    lpt.BasisStr = QStringLiteral("278");
    lpt.setKonfigData();
    lpt.SimStart();
    ASSERT_FALSE(lpt.PortIOGestoert);
    // Output 1 is data bit 1, hence 0x02 at the simulated port.
    lpt.setOutput(1, 5.0L);
    lpt.MachEsJetzt();
    EXPECT_TRUE(geoeffnet.isEmpty());
    EXPECT_TRUE(zustand.writes.empty());
    EXPECT_EQ(sim.ports.peek(0x278), 0x02);
    lpt.SimStop();
}

TEST_F(PpdevTest, LCDBytesArriveAsOnThePortSpace)
{
    LaufendeUhr uhr;
    // The clock source is global and points to a local object, so it has to be reset before the
    // test returns.
    platform::setClockSource(&uhr);
    // The same screen once through the kernel's port (0x378), once on the raw registers (0x278).
    const auto lauf = [](TLCD& lcd, const char* adresse) {
        lcd.Screen[0].Inserts.front()->TextString = QStringLiteral("ppdev");
        lcd.ControlPort->LCDType = LCD2x16;
        lcd.BasisStr = QString::fromLatin1(adresse);
        lcd.setKonfigData();
        lcd.setOutput(16, 5.0L);
        lcd.SimStart();
        for (int i = 0; i < 29 + 53 + 53; ++i)
            lcd.MachEsJetzt();
        EXPECT_FALSE(lcd.PortIOGestoert) << adresse;
        lcd.SimStop();
    };
    TLCD ueberPpdev, direkt;
    lauf(ueberPpdev, "378");
    EXPECT_EQ(geoeffnet, QStringList{QStringLiteral("/dev/parport1")});
    // From here on the log holds just the second run, while zustand.writes keeps the first.
    sim.ports.clearWriteLog();
    lauf(direkt, "278");
    platform::setClockSource(nullptr);

    serialkit::LCDModell anzeige;
    std::vector<std::pair<int, uint8_t>> roh;
    // Both logs are brought to the same form, register number and value. Of control values just
    // the lower four bits are compared, as the upper ones are not among the lines ppdev sets.
    for (const auto& [reg, wert] : zustand.writes) {
        roh.push_back({reg, uint8_t(reg == 2 ? wert & 0x0F : wert)});
        // The display model is fed from the kernel's side, so the text check also proves that
        // those writes form valid display traffic.
        reg == 0 ? anzeige.daten(wert) : anzeige.steuer(wert);
    }
    std::vector<std::pair<int, uint8_t>> ports;
    for (const auto& w : sim.ports.writeLog())
        ports.push_back({w.port - 0x278, uint8_t(w.port == 0x27A ? w.value & 0x0F : w.value)});
    EXPECT_EQ(roh, ports);
    EXPECT_EQ(anzeige.text(0, 16), "ppdev           ");
    EXPECT_TRUE(anzeige.backlight());
}

} // namespace
