#include "drivers/usb/cp2110.h"
#include "drivers/usb/vc880.h"

#include "base/typedstream.h"
#include "hardware/geraetesuche.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/drivers/usb/usb_testhelper.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/support/logfang.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

using standin::hub;

namespace {

enum { K1, OL, D, FLG, BAT, ERR, ERRS };

// A frame of n bytes with the header, function, range, display 1 and the given bytes set.
QByteArray frame(int n, uint8_t funktion, uint8_t bereich, const char* anzeige1)
{
    // The frame is filled with spaces, 0x20, not zeros. A test that depends on a flag or battery
    // byte has to set it itself.
    QByteArray f(n, ' ');
    f[0] = char(0xAB);
    f[1] = char(0xCD);
    // 38 for a frame of 41 bytes and 67 for one of 70.
    f[2] = char(n - 3);
    f[3] = 0;
    f[4] = char(funktion);
    f[5] = char(bereich);
    // The display takes bytes 6 to 12. A text shorter than seven characters leaves spaces behind
    // it, so "1" fills byte 6 only.
    for (int i = 0; i < 7 && anzeige1[i]; ++i)
        f[6 + i] = anzeige1[i];
    return f;
}

class VCTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        UnloadHidUartLibrary();
        HidUartBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_HIDUART));
        // This has to follow the reset, which also removes the planted chip list.
        chips({"CP2110 HID USB-to-UART Bridge"});
    }
    void TearDown() override
    {
        treiber.reset();
        UnloadHidUartLibrary();
        HidUartBibliothek().setPath(QString());
    }
    // Plants one product string per chip, numbered from 0, and then the count. With an empty list
    // only the count changes, to 0, and no chip is found.
    void chips(std::initializer_list<const char*> namen)
    {
        int i = 0;
        for (const char* n : namen)
            hub().setData(QStringLiteral("HidUart_GetString.%1").arg(i++), QByteArray(n));
        hub().setResult(QStringLiteral("HidUart_GetNumDevices.count"), i);
    }
    TVCMeter& neu(const char* klasse)
    {
        treiber.reset(static_cast<TVCMeter*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
        return *treiber;
    }
    // The device number counts the matching chips from 1, and 0 means none. Calls made while
    // opening are cleared, so tests see only those of the later steps.
    TVCMeter& gestartet(const char* klasse, int geraet = 1)
    {
        neu(klasse).BasisAdresse = geraet;
        treiber->SimStart();
        hub().clearCalls();
        return *treiber;
    }
    // The time moves first and the driver runs once afterwards. A step of 0 ms lets it act again
    // at the same moment, for instance to begin a new wait.
    void schritt(int64_t ms = 0)
    {
        uhr.clock.advanceMs(ms);
        treiber->MachEsJetzt();
    }
    // Plants the bytes for the next read. They are used up by it, which the silence cases rely on.
    void empfangen(const QByteArray& b) { hub().setData(QStringLiteral("HidUart_Read"), b); }

    // Time moves only through schritt, so waits of several seconds take no real time and their
    // limits can be hit to the millisecond.
    platform::ScopedFakeClock uhr;
    usbtest::Warnungen warnungen;
    std::unique_ptr<TVCMeter> treiber;
};

TEST_F(VCTest, DeviceListFiltersByProductStringAndOpensItsIndex)
{
    chips({"Other bridge", "CP2110 HID USB-to-UART Bridge"});
    TVCMeter& t = neu("TVC880");
    {
        usbtest::Dialog dlg(t);
        // The other product is left out, and #1 counts the matches, not the chips.
        EXPECT_EQ(t.GeraeteItems, (QStringList{"Kein", "CP2110 HID USB-to-UART Bridge #1"}));
        dlg.zeile<TComboProp>(QStringLiteral("Gerät"))->SetItemIndex(1);
        dlg.schliessen(true);
    }
    EXPECT_EQ(t.BasisAdresse, 1);
    t.SimStart();
    // The first argument is the library's own index. The first match sits at 1 because the other
    // bridge holds 0.
    EXPECT_EQ(hub().callsOf(QStringLiteral("HidUart_Open")), QStringList{"HidUart_Open(1,10c4,ea80)"});
    EXPECT_EQ(hub().callsOf(QStringLiteral("HidUart_SetUartConfig")), QStringList{"HidUart_SetUartConfig(2,9600,3,0,0,0)"});
    EXPECT_EQ(t.getStringInput(ERRS), QStringLiteral("open"));
    EXPECT_EQ(t.getInput(ERR), 0.0L);
    t.SimStop();
    EXPECT_EQ(hub().callsOf(QStringLiteral("HidUart_Close")), QStringList{"HidUart_Close(2)"});
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

TEST_F(VCTest, StoredChipBeyondTheListShowsKeinAndStoresZero)
{
    TVCMeter& t = neu("TVC880");
    // Only one chip is listed, so the stored 3 has no item to select, and accepting the dialog
    // then overwrites it with 0.
    t.BasisAdresse = 3;
    usbtest::Dialog dlg(t);
    EXPECT_EQ(dlg.zeile<TComboProp>(QStringLiteral("Gerät"))->ItemIndex(), 0);
    dlg.schliessen(true);
    EXPECT_EQ(t.BasisAdresse, 0);
}

TEST_F(VCTest, AbsentChipIsReportedOnceAndLookedForEveryTwoSeconds)
{
    chips({});
    TVCMeter& t = gestartet("TVC880");
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_EQ(t.getStringInput(ERRS), QStringLiteral("not open"));
    EXPECT_EQ(t.getInput(ERR), 5.0L);
    // One second after the failed start it is too early to look again. The second step reaches
    // 2000 ms and the chips are counted.
    schritt(1000);
    EXPECT_TRUE(hub().callsOf(QStringLiteral("HidUart_GetNumDevices")).isEmpty());
    schritt(1000);
    EXPECT_FALSE(hub().callsOf(QStringLiteral("HidUart_GetNumDevices")).isEmpty());
    chips({"CP2110 HID USB-to-UART Bridge"});
    // The chip is found at the next look, and its return adds no second warning.
    schritt(2000);
    EXPECT_EQ(t.getStringInput(ERRS), QStringLiteral("open"));
    EXPECT_EQ(warnungen.liste.size(), 1);
}

TEST_F(VCTest, MissingLibraryOrEntryShowsKeinAndDoesNotStart)
{
    for (const char* pfad : {"/nonexistent/libslabhidtouart.so", TESSEL_STANDIN_HIDUART_PARTIAL}) {
        UnloadHidUartLibrary();
        HidUartBibliothek().setPath(QString::fromLatin1(pfad));
        warnungen.liste.clear();
        TVCMeter& t = neu("TVC890");
        {
            usbtest::Dialog dlg(t);
            EXPECT_EQ(t.GeraeteItems, QStringList{"Kein"}) << pfad;
            dlg.schliessen(false);
        }
        // Opening the dialog may have warned as well, so the list is emptied to count the start
        // alone.
        warnungen.liste.clear();
        t.BasisAdresse = 1;
        t.SimStart();
        EXPECT_FALSE(t.SimGestartet) << pfad;
        EXPECT_EQ(warnungen.liste.size(), 1) << pfad;
        // A driver that did not start must not come up later, however much time passes.
        schritt(5000);
        EXPECT_EQ(t.getStringInput(ERRS), QStringLiteral("not open"));
    }
}

TEST_F(VCTest, VC880ResistanceAndWaitAndSplitFrame)
{
    TVCMeter& t = gestartet("TVC880");
    QByteArray f = frame(41, 6, 2, " 1.2345");
    // Bytes 13 to 19 are the field that appears after the unit in the text result.
    f.replace(13, 7, "  AUTO ");
    empfangen(f.left(20));
    schritt();    // the wait begins
    schritt(100); // within 200 ms: nothing is read
    schritt(100);
    // The wait has to be exceeded: at exactly 200 ms nothing is read, at 201 ms the read happens.
    EXPECT_TRUE(hub().callsOf(QStringLiteral("HidUart_Read")).isEmpty());
    schritt(1);   // reads the first part
    EXPECT_EQ(hub().callsOf(QStringLiteral("HidUart_Read")).size(), 1);
    EXPECT_EQ(t.Dekodiert, 0u);
    empfangen(f.mid(20));
    // The rest of a begun frame is fetched without another 200 ms wait.
    schritt(10);
    EXPECT_EQ(t.Dekodiert, 1u);
    // Range 2 of this function is KOhm, so 1.2345 times 1000 gives 1234.5.
    EXPECT_NEAR(double(t.getInput(K1)), 1234.5, 1e-9);
    EXPECT_TRUE(t.getStringInput(D).startsWith(QStringLiteral(" 1.2345;KOhm;  AUTO ;")));
    EXPECT_EQ(t.getStringInput(ERRS), QStringLiteral("ok"));
    schritt(10); // a new wait; nothing more to decode
    schritt(300);
    EXPECT_EQ(t.Dekodiert, 1u);
}

TEST_F(VCTest, VC880FrequencyGarbageAndSilence)
{
    TVCMeter& t = gestartet("TVC880");
    // The three stray bytes before the header are dropped together and count as one.
    empfangen(QByteArray("\x01\x02\x03", 3) + frame(41, 3, 5, "  0.050"));
    schritt();
    schritt(201);
    EXPECT_EQ(t.Verworfen, 1u);
    // Range 5 has the factor 1e6, so 0.050 becomes 50000 Hz.
    EXPECT_NEAR(double(t.getInput(K1)), 50000.0, 1e-6);
    EXPECT_EQ(t.getStringInput(D).section(u';', 1, 1), QStringLiteral("Hz"));
    // Silence: the read times out, the meter's error values.
    schritt();
    schritt(201);
    schritt(1000);
    EXPECT_EQ(t.getInput(ERR), 5.0L);
    EXPECT_EQ(t.getStringInput(ERRS), QStringLiteral("timeout"));
    // Silence sets the reading to 0. After a frame cut short the last reading stays instead, as
    // the last case of the next test shows.
    EXPECT_EQ(t.getInput(K1), 0.0L);
}

// The VC880 streams; a frame is whole by its own length byte. Each case: what arrives in the reads
// of consecutive waits, then the reading, the frames dropped and decoded, and the error text.
TEST_F(VCTest, VC880ResynchronisesOnTheFramesOwnStartAndLength)
{
    const QByteArray a = frame(41, 0, 0, " 1.000 "), b = frame(41, 0, 0, " 2.000 ");
    // Byte 2 is no length: a frame reads whatever it holds there.
    QByteArray byte2klein = b, byte2gross = b;
    // 0x25 is 37, one below the 38 that frame() writes, and 0x60 is 96, far beyond the frame. Both
    // frames still have to be decoded as 41 bytes.
    byte2klein[2] = char(0x25);
    byte2gross[2] = char(0x60);
    QByteArray mitCD = b; // a frame whose bytes hold 0xCD, but no header
    mitCD[33] = char(0xCD);
    const struct {
        const char* was;
        // One entry for each read. An empty entry is a read that finds nothing and lets the time
        // for the rest of a frame run out.
        QList<QByteArray> lesungen;
        double k1;
        uint32_t verworfen, dekodiert;
        const char* fehler;
    } faelle[] = {
        {"whole", {a}, 1.0, 0, 1, "ok"},
        {"cut short with the next glued to it: the cut one is dropped", {a.left(20) + b}, 2.0, 1, 1, "ok"},
        {"cut, its rest lost, the next in a later read", {a.left(30), b}, 2.0, 1, 1, "ok"},
        {"cut at its last byte, the next glued to it", {a.left(40) + b}, 2.0, 1, 1, "ok"},
        {"cut at its last byte, the next in a later read", {a.left(40), b}, 2.0, 1, 1, "ok"},
        {"longer than the model's frame: bytes after it start no header", {a + "xyz" + b}, 2.0, 1, 1, "ok"},
        {"byte 2 below 38", {byte2klein}, 2.0, 0, 1, "ok"},
        {"byte 2 above the frame's length", {a + byte2gross}, 2.0, 0, 2, "ok"},
        {"zero bytes and 0xCD are frame bytes", {mitCD}, 2.0, 0, 1, "ok"},
        {"three frames in one read: each in turn, the last shows", {a + a + b}, 2.0, 0, 3, "ok"},
        // Noise right after a frame cannot be told from a longer frame: both go.
        {"noise before and between", {"zq#" + a + "zq#" + b}, 2.0, 2, 1, "ok"},
        {"cut short and nothing after it: dropped, the reading stays", {a, a.left(25), {}, {}, {}, {}, {}, {}}, 1.0, 1, 1, "timeout"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        FuzzKorpusAblegen("usbrahmen", char(12 << 2) + f.lesungen.join()); // VC880, reads of 13 bytes
        // Bytes left over from the previous case are cleared here. The chip list goes with them
        // and has to be planted again.
        hub().reset();
        chips({"CP2110 HID USB-to-UART Bridge"});
        TVCMeter& t = gestartet("TVC880");
        schritt(); // the first wait begins
        for (const QByteArray& l : f.lesungen) {
            empfangen(l);
            schritt(201);
            schritt(); // a new wait begins when a frame was taken
        }
        EXPECT_NEAR(double(t.getInput(K1)), f.k1, 1e-9);
        EXPECT_EQ(t.Verworfen, f.verworfen);
        EXPECT_EQ(t.Dekodiert, f.dekodiert);
        EXPECT_EQ(t.getStringInput(ERRS), QString::fromLatin1(f.fehler));
        // The comparison goes through string_view because comparing two char pointers would
        // compare addresses.
        EXPECT_EQ(t.getInput(ERR), std::string_view(f.fehler) == "ok" ? 0.0L : 5.0L);
    }
}

TEST_F(VCTest, VC890RequestCapacitanceBatteryAndShortFrame)
{
    TVCMeter& t = gestartet("TVC890");
    schritt();
    // The last two bytes are the sum of the first four: 0xAB + 0xCD + 0x03 + 0x5E is 0x1D9.
    EXPECT_EQ(hub().callsOf(QStringLiteral("HidUart_Write")), QStringList{"HidUart_Write(1,abcd035e01d9)"});
    QByteArray f = frame(70, 10, 4, "  22.00");
    f[58] = 0;
    // Byte 62 is the battery level. At 0 the reading is still shown, but the error text says so.
    f[62] = 0;
    empfangen(f);
    // This meter's wait is 1000 ms, against 200 ms for the VC880.
    schritt(1001);
    // Range 4 is uF, so 22.00 times 1e-6 gives 2.2e-5.
    EXPECT_NEAR(double(t.getInput(K1)), 2.2e-5, 1e-15);
    EXPECT_EQ(t.getStringInput(D).section(u';', 1, 1), QStringLiteral("uF"));
    EXPECT_EQ(t.getInput(BAT), 0.0L);
    EXPECT_EQ(t.getStringInput(ERRS), QStringLiteral("low bat"));

    f[62] = 3;
    f[5] = 3;
    // The request goes out in this step, and the answer is planted only afterwards.
    schritt();
    empfangen(f);
    schritt(1001);
    EXPECT_EQ(t.getInput(BAT), 3.0L);
    EXPECT_EQ(t.getStringInput(ERRS), QStringLiteral("ok"));
    const long double vorher = t.getInput(K1);

    // Cut short: dropped and counted once its time is up, the reading stays.
    schritt();
    empfangen(f.left(40));
    schritt(1001);
    // The step before read 40 of the 70 bytes. This one uses up the time allowed for the rest.
    schritt(1000);
    EXPECT_EQ(t.Verworfen, 1u);
    EXPECT_EQ(t.getInput(K1), vorher);
    EXPECT_EQ(t.getInput(ERR), 5.0L);
}

// A late answer and the one to the newest request in one read: the newest is read, the late one
// dropped and counted.
TEST_F(VCTest, VC890TwoAnswersInOneReadShowTheNewest)
{
    TVCMeter& t = gestartet("TVC890");
    schritt();
    empfangen(frame(70, 10, 4, "  11.00") + frame(70, 10, 4, "  22.00"));
    schritt(1001);
    EXPECT_NEAR(double(t.getInput(K1)), 2.2e-5, 1e-15);
    EXPECT_EQ(t.Verworfen, 1u);
}

// A chip whose reads fail is reopened every 2 s, but a chip that opens and fails at once is
// still the same outage: one line and one notice that it fails, none that it is open again
// until a read goes through; a second outage in the run is said again.
TEST_F(VCTest, FailingChipIsReportedOncePerOutage)
{
    serialkit::LogFang log;
    TVCMeter& t = gestartet("TVC880");
    empfangen(frame(41, 0, 0, " 5.000 "));
    schritt();
    schritt(201);
    ASSERT_EQ(t.getInput(K1), 5.0L);
    // The positions in this list are what folge returns: 0 for the failure line and 1 for the line
    // that the chip is open again.
    const QStringList zeilen = {QStringLiteral("Voltcraft VC880: #1 antwortet nicht"),
                                QStringLiteral("Voltcraft VC880: #1 wieder geöffnet")};
    const auto ausfall = [&] {
        hub().setResult(QStringLiteral("HidUart_Read"), 0x14);
        // Opening succeeds during the outage and only the reads fail, so the reopens alone must
        // not count as a recovery.
        for (int i = 0; i < 20; ++i) // six seconds: two reopens
            schritt(300);
    };
    ausfall();
    EXPECT_GE(hub().callsOf(QStringLiteral("HidUart_Open")).size(), 2) << "looked for again";
    EXPECT_EQ(log.folge(zeilen), std::vector<int>({0}));
    ASSERT_EQ(warnungen.zustaende.size(), 1);
    EXPECT_EQ(warnungen.zustaende[0], QStringLiteral("Voltcraft VC880 | #1 | ") + GeraetAntwortetNicht(QStringLiteral("#1")));
    // A failing chip keeps the last reading, unlike silence from the meter, which sets it to 0.
    EXPECT_EQ(t.getInput(K1), 5.0L) << "inputs kept";
    EXPECT_EQ(t.getInput(ERR), 5.0L);

    hub().setResult(QStringLiteral("HidUart_Read"), 0);
    empfangen(frame(41, 0, 0, " 6.000 "));
    for (int i = 0; i < 10; ++i)
        schritt(300);
    EXPECT_EQ(t.getInput(K1), 6.0L);
    EXPECT_EQ(log.folge(zeilen), std::vector<int>({0, 1}));
    ASSERT_EQ(warnungen.zustaende.size(), 2);
    EXPECT_EQ(warnungen.zustaende[1], QStringLiteral("Voltcraft VC880 | #1 | ") + GeraetAntwortetWieder(QStringLiteral("#1")));

    ausfall();
    EXPECT_EQ(log.folge(zeilen), std::vector<int>({0, 1, 0}));
    EXPECT_EQ(warnungen.zustaende.size(), 3);
    // The three notices are the same ones counted above: failure, recovery and second failure.
    EXPECT_EQ(warnungen.liste.size(), 3) << "no other notice";
}

TEST_F(VCTest, StreamRecordEndsWithTheIdsAndKeepsThePins)
{
    TVCMeter& t = neu("TVC890");
    t.BasisAdresse = 2;
    // The value differs from the default 0xEA80, so finding it in the copy proves that it was
    // stored.
    t.thePID = 0xEA81;
    TVC890 zurueck;
    EXPECT_EQ(ReadBytes(ComRecordBytes(t), [&](TReader& r) { zurueck.readFromStream(r); }), 0);
    EXPECT_EQ(zurueck.BasisAdresse, 2);
    EXPECT_EQ(zurueck.theVID, 0x10C4);
    EXPECT_EQ(zurueck.thePID, 0xEA81);
    EXPECT_EQ(zurueck.InKurzName(6), QStringLiteral("$ERR"));
}

// A display that holds no number is no reading on either meter, unless the meter says overload:
// then it reads 0 with the overload pin high.
TEST(VCDekoder, DisplaysThatAreNoNumberAreNoReading)
{
    // The exponent in " 1E2345" and the comma in "1,5    " are refused too, although a more
    // lenient conversion might accept part of them.
    const char* const keineZahl[] = {" 1 2 3 ", "1.2.3.4", " 12-34 ", "-------", "       ", "  O.L  ", " 1E2345", "1,5    "};
    for (const TVCModell* m : {&VC880Modell, &VC890Modell}) {
        for (const char* anzeige : keineZahl) {
            SCOPED_TRACE(std::string(m->Name) + " \"" + anzeige + "\"");
            QByteArray f = frame(m->FrameLaenge, 0, 0, anzeige);
            // The space written by frame() is replaced so that the overload bit, 0x04, is tested
            // from a clear byte.
            f[m->StatusByte] = 0;
            TVCAblesung a;
            // A value no display here gives, so a failed decode that still writes the result is
            // noticed.
            a.Wert = 7;
            EXPECT_FALSE(VCDekodieren(*m, f, a));
            EXPECT_EQ(a.Wert, 7.0L) << "unchanged";
            // With this bit set the display text no longer matters: decoding succeeds even for
            // "-------".
            f[m->StatusByte] = 0x04; // overload
            ASSERT_TRUE(VCDekodieren(*m, f, a));
            EXPECT_EQ(a.Wert, 0.0L);
            EXPECT_TRUE(a.Ueberlauf);
        }
        QByteArray f = frame(m->FrameLaenge, 0, 0, " -1.5  ");
        f[m->StatusByte] = 0;
        TVCAblesung a;
        ASSERT_TRUE(VCDekodieren(*m, f, a));
        EXPECT_EQ(a.Wert, -1.5L);
    }
}

// Through the driver: such a frame is dropped and counted, and the pins show no reading.
TEST_F(VCTest, VC880DisplayWithoutANumberShowsNoReading)
{
    TVCMeter& t = gestartet("TVC880");
    schritt();
    empfangen(frame(41, 0, 0, " 1.500 "));
    schritt(201);
    EXPECT_EQ(t.getInput(K1), 1.5L);
    schritt();
    empfangen(frame(41, 0, 0, "-------"));
    // The dropped frame replaces the 1.5 with 0 in this same step, without the further second that
    // silence needs.
    schritt(201);
    EXPECT_EQ(t.Verworfen, 1u);
    EXPECT_EQ(t.getInput(K1), 0.0L);
    EXPECT_EQ(t.getInput(ERR), 5.0L);
    EXPECT_EQ(t.getStringInput(ERRS), QStringLiteral("timeout"));
}

TEST(VCDekoder, RangeFactorsAndUnits)
{
    // Range 7 of the capacitance lies past the known units and gives the factor 1 and an empty
    // unit, not a failure.
    const struct {
        TVCArt art;
        int r;
        long double f;
        const char* e;
    } faelle[] = {{TVCArt::Hz, 1, 1, "Hz"},          {TVCArt::Hz, 5, 1e6L, "Hz"},       {TVCArt::OhmBereich, 0, 1, "Ohm"},
                  {TVCArt::OhmBereich, 4, 1e6L, "MOhm"}, {TVCArt::Kap, 6, 0.001L, "mF"}, {TVCArt::Kap, 7, 1, ""},
                  {TVCArt::UA, 0, 1e-6L, "uA"}};
    for (const auto& c : faelle) {
        EXPECT_EQ(VCFaktor(c.art, c.r), c.f);
        EXPECT_STREQ(VCEinheit(c.art, c.r), c.e);
    }
    TVCAblesung a;
    // The battery byte has index 62, so a frame needs at least 63 bytes.
    EXPECT_FALSE(VCDekodieren(VC890Modell, frame(62, 0, 0, "1"), a)) << "one byte short of the battery byte";
    // This length is enough and the display holds a number, so the overwritten second header byte
    // is what makes the decode fail.
    QByteArray f = frame(63, 0, 0, "1");
    f[1] = 0;
    EXPECT_FALSE(VCDekodieren(VC890Modell, f, a));
}

} // namespace
