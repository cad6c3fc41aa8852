/*
 * Tests the drivers for the SERAI and CompuLAB USB boards without hardware. A fake USB backend
 * plays the controller, logs what is written to it in ereignisse and serves analog values and pins
 * that a test sets. The fixture installs that backend and a fake clock, creates the driver through
 * the class registry, and each step advances the clock before calling the driver. Tests then
 * compare the log, the input values and the collected warnings. A few tests exercise the record
 * parser, the id list, storage and the dialog without starting a run.
 */
#include "drivers/usb/ezusb.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/geraetesuche.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "platform/usblink.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

// An EZ-USB controller with the SERAI board behind it: vendor request 0xA0 reads and writes its
// RAM and registers; once its CPU runs a loaded program, the program keeps the analog values at
// 0x0200 and port C's output at 0x0210, and the port pins read at 0x7F99.
class SeraiFake final : public platform::UsbBackend {
public:
    // Holds a reference to the fake, so the fake must outlive any open link. State such as steckt
    // is read on each transfer, which lets a test unplug the board while the link is open.
    struct Link final : platform::UsbLink {
        explicit Link(SeraiFake& f) : fake(f) {}
        int controlOut(uint8_t request, uint16_t value, uint16_t, const uint8_t* data, int size, int) override
        {
            // An unplugged board fails each transfer with -1, the same answer as an unknown
            // request, so the driver notices the loss at its next access.
            if (!fake.steckt || request != 0xA0)
                return -1;
            // Bit 0 of this register holds the CPU: 1 logs "halt", 0 logs "lauf". The address lies
            // beyond the 0x2000 bytes of ram, so the copy loop below stores nothing for it.
            if (value == 0x7F92 && size == 1) {
                fake.ereignisse << QString::fromLatin1(data[0] & 1 ? "halt" : "lauf");
                fake.laeuft = !(data[0] & 1);
            } else if (value == 0x0210 && size == 1) {
                // Accepted while the CPU runs, unlike other RAM writes. The value is logged as two
                // hex digits, so 4 becomes "portC 04".
                fake.ereignisse << QStringLiteral("portC %1").arg(data[0], 2, 16, QLatin1Char('0'));
            } else {
                // Logged before the check, so a refused write also shows in the log. Address and
                // size are decimal: 250 bytes from address 0 give "ram 0+250".
                fake.ereignisse << QStringLiteral("ram %1+%2").arg(value).arg(size);
                if (fake.laeuft || value + size > int(fake.ram.size()))
                    return -1; // the program is written only while the CPU is held
            }
            for (int i = 0; i < size && value + i < int(fake.ram.size()); ++i)
                fake.ram[size_t(value + i)] = data[i];
            return size;
        }
        int controlIn(uint8_t request, uint16_t value, uint16_t, uint8_t* data, int size, int) override
        {
            // Reads are answered only while the CPU runs. A driver that forgets to release the CPU
            // after loading therefore gets -1 instead of plausible zeros.
            if (!fake.steckt || request != 0xA0 || !fake.laeuft)
                return -1;
            // Address and size must both match. A read of any other block fails, which pins down
            // the exact transfers the driver may make.
            if (value == 0x0200 && size == 16)
                std::copy(fake.analog.begin(), fake.analog.end(), data);
            else if (value == 0x7F99 && size == 3)
                std::copy(fake.pins.begin(), fake.pins.end(), data);
            else
                return -1;
            return size;
        }
        SeraiFake& fake;
    };

    std::vector<platform::UsbDeviceInfo> list() override
    {
        // The foreign device comes first, so a driver that took the first list entry, or counted
        // foreign devices in its board number, would fail.
        std::vector<platform::UsbDeviceInfo> r{{0x046D, 0xC52B, 1, 2}}; // a mouse
        if (steckt)
            r.push_back({0x0547, 0x2131, 1, 5});
        return r;
    }
    std::unique_ptr<platform::UsbLink> open(const platform::UsbDeviceInfo& d, QString& error) override
    {
        if (!steckt || d.vendorId != 0x0547) {
            error = QStringLiteral("gone");
            return nullptr;
        }
        // Opening leaves the CPU held. After a reconnect, reads fail until the driver has released
        // it again.
        laeuft = false;
        return std::make_unique<Link>(*this);
    }

    bool steckt = true;
    bool laeuft = false;
    std::array<uint8_t, 0x2000> ram{};
    std::array<uint8_t, 16> analog{};
    std::array<uint8_t, 3> pins{};
    QStringList ereignisse;
};

// Members are destroyed in reverse order, so serai goes before the fake, the clock and the
// warnings it may still use.
class EzUsbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setUsbBackend(&fake);
        // The expected messages in these tests are English, which is index 1. TearDown sets 0
        // again so that later tests don't inherit the language.
        SprachIndex = 1;
    }
    void TearDown() override
    {
        // The board is stopped while the fake is still the installed backend. A test may have
        // stopped it already, so SimStop has to bear a second call, and a test that never called
        // neu leaves serai null.
        if (serai)
            serai->SimStop();
        platform::setUsbBackend(nullptr);
        SprachIndex = 0;
    }
    // Replaces the previous board and destroys it, so a reference from an earlier call dangles
    // afterwards. Board numbers count from 1 among the matching devices. With portCAus the board
    // has 8 outputs and 13 inputs, otherwise no outputs and 21 inputs.
    TSerai812_USB& neu(int board, bool portCAus = false)
    {
        // The cast is unchecked: it relies on the registry returning exactly this class for the
        // name.
        serai.reset(static_cast<TSerai812_USB*>(TreiberKlassen().Create(QStringLiteral("TSerai812_USB"))));
        serai->BasisAdresse = board;
        serai->SetPortCAusgang(portCAus);
        for (auto& port : serai->PortListe)
            for (auto& pin : port->PinListe)
                pin->angeschlossen = true;
        return *serai;
    }
    // Time moves before each call because the driver does nothing when called twice in the same
    // tick. The default of 1 ms suits plain steps; 100 ms passes the 2 s between searches for a
    // lost board in few calls.
    void schritte(int n, int ms = 1)
    {
        for (int i = 0; i < n; ++i) {
            uhr.clock.advanceMs(ms);
            serai->MachEsJetzt();
        }
    }

    platform::ScopedFakeClock uhr;
    SeraiFake fake;
    usbtest::Warnungen warnungen;
    std::unique_ptr<TSerai812_USB> serai;
};

QByteArray gespeichert(TIOInterface& t)
{
    QByteArray daten;
    QBuffer b(&daten);
    b.open(QIODevice::WriteOnly);
    TWriter w(b);
    t.writeToStream(w);
    // What the writer still holds must reach the buffer before the bytes are returned, or the
    // stored record would be cut short.
    w.FlushBuffer();
    return daten;
}

// Takes the bytes by value because QBuffer needs a pointer to an array it could modify.
void laden(TIOInterface& t, QByteArray daten)
{
    QBuffer b(&daten);
    b.open(QIODevice::ReadOnly);
    TReader r(b);
    t.readFromStream(r);
}

TEST_F(EzUsbTest, ProgramRecordsFollowPortCAndEndAtTheEndRecord)
{
    TSerai812_USB& t = neu(0);
    // Both directions run on the same object, so switching the port has to rewrite the affected
    // records and their checksums, or the parser would refuse them.
    for (bool aus : {false, true}) {
        SCOPED_TRACE(aus);
        t.SetPortCAusgang(aus);
        TEzUsbAbbild abbild{};
        int laenge = 0;
        QString fehler;
        QStringList records = t.Programmierung;
        // This record is valid in itself, its sum 01 + 55 + AA being 0x100. Had it been read,
        // abbild[0] would be 0x55 instead of 0x12.
        records << QStringLiteral(":0100000055AA"); // after the end: never read
        ASSERT_TRUE(EzUsbProgrammLesen(records, abbild, laenge, fehler)) << fehler.toStdString();
        // The length is the end of the highest data: 0xFA is 250, so the last program byte is at
        // 0xF9, checked below.
        EXPECT_EQ(laenge, 0xFA);
        EXPECT_EQ(abbild[0], 0x12);
        // Record 0: port C's direction register; record 10: where the program writes port C.
        EXPECT_EQ(abbild[0x0F], aus ? 0xFF : 0x00);
        // These two bytes form an address, high byte first: 0x7F98 when port C is an output,
        // 0x0210 when it is an input.
        EXPECT_EQ(abbild[0xF1], aus ? 0x7F : 0x02);
        EXPECT_EQ(abbild[0xF2], aus ? 0x98 : 0x10);
        EXPECT_EQ(abbild[0xF9], 0x22);
    }
}

TEST_F(EzUsbTest, BadRecordsAreRefused)
{
    // Each record is meant to fail for one reason. The bytes of the first add up to 0x354, which
    // needs checksum AC, not A7. The second and third have correct checksums, so only the type 02
    // and the address range up to 0x19C can be refused. The fifth announces two data bytes but has
    // no room left for a checksum.
    const struct {
        const char* record;
        const char* grund;
    } faelle[] = {
        {":0A00F000900210F0740112001F22A7", "wrong checksum"},
        {":020000021234B6", "unknown record type"},
        {":10018C000102030405060708090A0B0C0D0E0F10DB", "outside the program memory"},
        {":0200000012XY00", "not hexadecimal"},
        {":020000001234", "length does not match"},
        {"1800000012", "not a record"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.record);
        TEzUsbAbbild abbild{};
        int laenge = 0;
        QString fehler;
        EXPECT_FALSE(EzUsbProgrammLesen({QString::fromLatin1(f.record), QStringLiteral(":00000001FF")}, abbild, laenge, fehler));
        EXPECT_TRUE(fehler.contains(QLatin1String(f.grund))) << fehler.toStdString();
    }
    TEzUsbAbbild abbild{};
    int laenge = 0;
    QString fehler;
    // A valid data record alone isn't enough: a program whose end record is absent counts as
    // incomplete.
    EXPECT_FALSE(EzUsbProgrammLesen({QStringLiteral(":0100000055AA")}, abbild, laenge, fehler));
    EXPECT_TRUE(fehler.contains(QLatin1String("end record")));

    // A bad record stops the start with its message; nothing goes to the board.
    TSerai812_USB& t = neu(1);
    t.Programmierung[3].replace(57, 2, QStringLiteral("00"));
    t.SimStart();
    schritte(3);
    EXPECT_TRUE(fake.ereignisse.isEmpty()) << fake.ereignisse.join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QLatin1String("Line 3 of the board's program is bad: wrong checksum")))
        << warnungen.liste[0].toStdString();
}

TEST_F(EzUsbTest, StartDownloadsThenStepsReadAnalogAndPins)
{
    TSerai812_USB& t = neu(1);
    ASSERT_EQ(t.OutputAnz, 0);
    // 8 analog inputs, 2 pins of port A, 3 of port B and 8 of port C make 21; the digital ones
    // start at index 8.
    ASSERT_EQ(t.InputAnz(), 21);
    EXPECT_EQ(t.InKurzName(0), QStringLiteral("An0"));
    EXPECT_EQ(t.InPinName(1), QStringLiteral("Analogue 1 (S1-2)"));
    EXPECT_EQ(t.InKurzName(13), QStringLiteral("PC0"));
    t.SimStart();
    // The order matters: the fake refuses the program while the CPU runs, and the CPU may start
    // only once the program is complete. It goes over in a single transfer.
    EXPECT_EQ(fake.ereignisse, (QStringList{"halt", "ram 0+250", "lauf"}));
    TEzUsbAbbild abbild{};
    int laenge = 0;
    QString fehler;
    ASSERT_TRUE(EzUsbProgrammLesen(t.Programmierung, abbild, laenge, fehler));
    EXPECT_TRUE(std::equal(abbild.begin(), abbild.begin() + laenge, fake.ram.begin()));

    // Two bytes for each channel: the first counts 16, the second 1, and one step is 0.001.
    // Channel 2 has 0x80 and 0, so 16 * 128 = 2048 gives 2.048.
    fake.analog = {0xFF, 0x0F, 0x00, 0x01, 0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02};
    // One byte for each port, A to C. 0x30 sets PA4 and PA5, 0xA0 sets PB5 and PB7, and 0x81 sets
    // PC0 and PC7. A set bit reads as 5.0, a clear one as 0.0.
    fake.pins = {0x30, 0xA0, 0x81};
    schritte(1);
    EXPECT_EQ(t.getInput(0), 4.095L);            // 16 * 255 + 15 = 4095
    EXPECT_NEAR(double(t.getInput(1)), 0.001, 1e-9);
    EXPECT_NEAR(double(t.getInput(2)), 2.048, 1e-9);
    EXPECT_NEAR(double(t.getInput(7)), 0.018, 1e-9);
    EXPECT_EQ(t.getInput(8), 5.0L);  // PA4
    EXPECT_EQ(t.getInput(9), 5.0L);  // PA5
    EXPECT_EQ(t.getInput(10), 5.0L); // PB5
    EXPECT_EQ(t.getInput(11), 0.0L); // PB6
    EXPECT_EQ(t.getInput(12), 5.0L); // PB7
    EXPECT_EQ(t.getInput(13), 5.0L); // PC0
    EXPECT_EQ(t.getInput(20), 5.0L); // PC7
    EXPECT_EQ(t.getInput(14), 0.0L);
    EXPECT_TRUE(warnungen.liste.isEmpty());
    t.SimStop();
    // Stopping holds the CPU again, so the program doesn't run on after the simulation.
    EXPECT_EQ(fake.ereignisse.last(), QStringLiteral("halt"));
}

TEST_F(EzUsbTest, PortCOutputWrittenInFirstStepThenOnlyOnChange)
{
    TSerai812_USB& t = neu(1, true);
    ASSERT_EQ(t.OutputAnz, 8);
    EXPECT_EQ(t.OutKurzName(0), QStringLiteral("PC0"));
    // The second run must write "portC 00" again although the first ended with that value: the
    // last written value may not survive a stop.
    for (int lauf = 0; lauf < 2; ++lauf) {
        fake.ereignisse.clear();
        t.SimStart();
        schritte(3);
        // Output 2 is bit 2, so the port byte becomes 0x04.
        t.setOutput(2, 5.0L);
        schritte(1);
        // If this call made a step, or if unchanged values were sent again, extra entries would
        // appear in the log compared below.
        serai->MachEsJetzt(); // same tick: no step
        t.setOutput(2, 0.0L);
        schritte(2);
        QStringList portC;
        for (const QString& e : fake.ereignisse)
            if (e.startsWith(QLatin1String("portC")))
                portC << e;
        EXPECT_EQ(portC, (QStringList{"portC 00", "portC 04", "portC 00"})) << lauf;
        t.SimStop();
    }
}

TEST_F(EzUsbTest, RecordWithPortCOutputRestoresItsOutputs)
{
    TSerai812_USB& t = neu(3, true);
    const QByteArray daten = gespeichert(t);
    std::unique_ptr<TIOInterface> zweiter(TreiberKlassen().Create(QStringLiteral("TSerai812_USB")));
    // A new board has no outputs, so the 8 expected after loading can come only from the stored
    // port direction.
    ASSERT_EQ(zweiter->OutputAnz, 0);
    laden(*zweiter, daten);
    EXPECT_EQ(zweiter->BasisAdresse, 3);
    ASSERT_EQ(zweiter->OutputAnz, 8);
    EXPECT_EQ(zweiter->InputAnz(), 13);
    EXPECT_EQ(zweiter->OutKurzName(7), QStringLiteral("PC7"));
    EXPECT_EQ(static_cast<TSerai812_USB&>(*zweiter).Programmierung, t.Programmierung);
    // Storing the loaded board must give the same bytes, which also covers fields not compared one
    // by one.
    EXPECT_EQ(gespeichert(*zweiter), daten);
}

TEST_F(EzUsbTest, AbsentOrUnpluggedReportedOnceInputsKeptAndFoundAgain)
{
    // Absent at the start: reported once, nothing sent, inputs keep their values.
    fake.steckt = false;
    TSerai812_USB& t = neu(1);
    // A value that neither a failed read nor a cleared input would leave behind, so an overwritten
    // input is noticed.
    t.PortListe[0]->PinListe[0]->SetStatus(1.5L);
    t.SimStart();
    schritte(5);
    EXPECT_EQ(warnungen.liste, QStringList{QStringLiteral("SERAI 8/12 USB | SERAI USB board #1 was not found; the inputs keep their values.")});
    EXPECT_EQ(t.getInput(0), 1.5L);
    EXPECT_FALSE(t.Offen());
    t.SimStop();

    // Board 2 of one present board: not found either.
    fake.steckt = true;
    warnungen.liste.clear();
    TSerai812_USB& t2 = neu(2);
    t2.SimStart();
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(fake.ereignisse.isEmpty());
    t2.SimStop();

    // Unplugged in a run: reported once, inputs kept; plugged again, it is opened and loaded anew
    // within 2 s.
    warnungen.liste.clear();
    TSerai812_USB& t1 = neu(1);
    t1.SimStart();
    // 16 * 0x10 is 256, hence 0.256. After unplugging, the fake's value is set to 0, so a later
    // read that got through would show.
    fake.analog[0] = 0x10;
    schritte(1);
    EXPECT_NEAR(double(t1.getInput(0)), 0.256, 1e-9);
    fake.steckt = false;
    fake.analog[0] = 0;
    // 30 steps of 100 ms are 3 s. At least one new search falls into this time, and it must fail
    // silently.
    schritte(30, 100);
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QLatin1String("stopped responding"))) << warnungen.liste[0].toStdString();
    EXPECT_NEAR(double(t1.getInput(0)), 0.256, 1e-9);
    fake.steckt = true;
    fake.ereignisse.clear();
    // 21 steps make 2.1 s, just over the 2 s between searches.
    schritte(21, 100);
    EXPECT_EQ(fake.ereignisse.mid(0, 3), (QStringList{"halt", "ram 0+250", "lauf"}));
    EXPECT_EQ(t1.getInput(0), 0.0L);
    EXPECT_EQ(warnungen.liste.size(), 1);
}

// Unplugged, back and unplugged again in one run, stepped as a run steps it: each change is told
// once in the board's notice (failed, back, failed), the first as often as the second.
TEST_F(EzUsbTest, EachChangeOfTheBoardIsToldOnce)
{
    TSerai812_USB& t = neu(1);
    t.SimStart();
    // Wraps each step in a TSchritt, which lives until the end of the if statement and so spans
    // the call. When it converts to false, the step is skipped.
    const auto lauf = [&](int n) {
        for (int i = 0; i < n; ++i) {
            uhr.clock.advanceMs(100);
            if (const TIOInterface::TSchritt schritt{t})
                t.MachEsJetzt();
        }
    };
    lauf(3);
    for (bool steckt : {false, true, false}) {
        fake.steckt = steckt;
        lauf(30); // beyond the 2 s between looks
    }
    const QStringList& gesagt = warnungen.zustaende;
    ASSERT_EQ(gesagt.size(), 3) << warnungen.liste.join(u'\n').toStdString();
    EXPECT_EQ(warnungen.liste.size(), 3) << warnungen.liste.join(u'\n').toStdString();
    // The second loss must read exactly like the first.
    EXPECT_EQ(gesagt[0], gesagt[2]);
    EXPECT_EQ(gesagt[1], QStringLiteral("SERAI 8/12 USB | #1 | ") + GeraetAntwortetWieder(QStringLiteral("#1")));
}

TEST_F(EzUsbTest, RealLibusbListsNoBoardAndOpensNothing)
{
    // Null puts the real backend in place of the fake. The test therefore needs a machine with no
    // SERAI board plugged in.
    platform::setUsbBackend(nullptr);
    platform::UsbBackend& usb = platform::usbBackend();
    const auto ids = SeraiUsbIds();
    ASSERT_EQ(ids.size(), 1u);
    for (const platform::UsbDeviceInfo& d : usb.list())
        EXPECT_FALSE(d.vendorId == ids[0].first && d.productId == ids[0].second);
    QString fehler;
    // Bus 250 with address 127 is meant to name no device, so opening must return null and fill in
    // the error text.
    EXPECT_EQ(usb.open({0x0547, 0x2131, 250, 127}, fehler), nullptr);
    EXPECT_FALSE(fehler.isEmpty());

    TSerai812_USB& t = neu(1);
    t.SimStart();
    schritte(2);
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_FALSE(t.Offen());
}

TEST_F(EzUsbTest, IdListAndDialog)
{
    // Entries are hexadecimal in either case, separated by comma or semicolon, with blanks
    // ignored. "x:1" is dropped as not hexadecimal and "12345:1" because it exceeds 16 bits, while
    // ffff still fits; a bad entry doesn't spoil the others.
    const auto ids = platform::parseUsbIdList(QStringLiteral(" 0547:2131; 04b4:8613 ,x:1, 12345:1,ffff:0"));
    EXPECT_EQ(ids, (std::vector<std::pair<uint16_t, uint16_t>>{{0x0547, 0x2131}, {0x04B4, 0x8613}, {0xFFFF, 0}}));

    TSerai812_USB& t = neu(4);
    usbtest::Dialog d(t);
    auto* geraet = d.zeile<TComboProp>(QStringLiteral("Device"));
    auto* portC = d.zeile<TComboProp>(QStringLiteral("Port C"));
    ASSERT_TRUE(geraet && portC) << d.namen().join(QLatin1Char('|')).toStdString();
    // The list index equals the board number. Board 4 stays selected although only one board is
    // connected.
    EXPECT_EQ(geraet->ItemIndex(), 4);
    geraet->SetItemIndex(2);
    portC->SetItemIndex(1);
    // Closing with true accepts the dialog; only then are the board number and port direction
    // checked.
    d.schliessen(true);
    EXPECT_EQ(t.BasisAdresse, 2);
    EXPECT_TRUE(t.fPortCalsAusgang);
    EXPECT_EQ(t.OutputAnz, 8);
}

TEST_F(EzUsbTest, CompulabIsKeptNotDriven)
{
    std::unique_ptr<TCompulab_USB> c(
        static_cast<TCompulab_USB*>(TreiberKlassen().Create(QStringLiteral("TCompulab_USB"))));
    ASSERT_EQ(c->OutputAnz, 8);
    ASSERT_EQ(c->InputAnz(), 11);
    EXPECT_EQ(c->InKurzName(10), QStringLiteral("C"));
    c->BasisAdresse = 2;
    c->AD4bis7 = true;
    // This status travels through the stored record: input 3 of the second object still has it at
    // the end of the test.
    c->PortListe[1]->PinListe[3]->SetStatus(5.0L);
    const QByteArray daten = gespeichert(*c);
    std::unique_ptr<TCompulab_USB> zweiter(
        static_cast<TCompulab_USB*>(TreiberKlassen().Create(QStringLiteral("TCompulab_USB"))));
    laden(*zweiter, daten);
    EXPECT_TRUE(zweiter->AD4bis7);
    EXPECT_FALSE(zweiter->AD0bis3);
    EXPECT_EQ(gespeichert(*zweiter), daten);

    {
        usbtest::Dialog d(*zweiter);
        EXPECT_TRUE(d.namen().contains(QStringLiteral("This device is not supported on this system.")))
            << d.namen().join(QLatin1Char('|')).toStdString();
        EXPECT_NE(d.zeile<TComboProp>(QStringLiteral("DI4 .. DI7")), nullptr);
        d.schliessen(false);
    }

    // Start, output and three steps together may give one message only, and the steps must leave
    // the loaded input values alone.
    zweiter->SimStart();
    zweiter->setOutput(0, 5.0L);
    for (int i = 0; i < 3; ++i)
        zweiter->MachEsJetzt();
    zweiter->SimStop();
    EXPECT_EQ(warnungen.liste, QStringList{QStringLiteral("CompuLAB USB | This device is not supported on this system.")});
    EXPECT_EQ(zweiter->getInput(3), 5.0L);
}

} // namespace
