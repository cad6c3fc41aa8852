/*
 * Checks the H-TRONIC USB and Bluetooth drivers against a scripted module on a pty. The fixture's
 * modul() loads the script into HTronicModul and creates the driver; start() sets it running, and
 * schritteBis() steps it until the answers chosen by parse() show up at the inputs. The script has
 * to stand before start(), while `stumm` may change during a run. Timeouts are reached by moving
 * the fake clock, and what the driver sent is judged by the bytes the device received.
 */
#include "drivers/serialdev/htronic.h"

#include "base/typedstream.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serialdev/board_testhelper.h"

#include <atomic>
#include <mutex>

using serialkit::FakeDevice;

namespace {

// The USB module's pins: 0 .. 2.047 over the converter's 0 .. 1023.
double usbVolt(int w) { return w * 2.047 / 1023; }

// A 17-byte answer with `kanal0` in the first two bytes, the other channels 0.
QByteArray antwort(const char* kanal0) { return hex(kanal0) + QByteArray(15, '\0'); }

// The module as it answers: the answers of the analog request in turn (the last one stays),
// six bytes for every output or watchdog frame; what it was told.
struct HTronicModul {
    std::mutex lock;
    std::vector<FakeDevice::Reply> analog;
    size_t naechste = 0;
    // Atomic because the device's callback counts here while the test reads it.
    std::atomic<int> fragen{0};
    // Stays -1 until an output frame arrives, so a frame with all outputs off (0) can be told from
    // no frame.
    std::atomic<int> ausgaenge{-1};
    std::atomic<bool> stumm{false};
    QByteArray anfrage = "s9";

    // Returns how many bytes of `p` are used up. 0 leaves an unfinished frame in place until more
    // of it has come.
    int parse(const QByteArray& p, FakeDevice::Reply& r)
    {
        if (p.startsWith(anfrage)) {
            ++fragen;
            std::lock_guard g(lock);
            // The index stops at the last answer, which then repeats. While the module is silent
            // `naechste` does not move, so no scripted answer is lost; the test for an empty
            // script also keeps size() - 1 from wrapping around.
            r = stumm || analog.empty() ? FakeDevice::Reply::silent() : analog[std::min(naechste++, analog.size() - 1)];
            return int(anfrage.size());
        }
        if (p.startsWith("c19")) {
            if (p.size() < 5)
                return 0;
            // Byte 3 carries the outputs as bits and byte 4 their complement: 05 FA means outputs
            // 0 and 2 on. Only byte 3 is kept here; the tests compare the complement in the
            // received bytes.
            ausgaenge = uint8_t(p[3]);
            r = stumm ? FakeDevice::Reply::silent() : FakeDevice::Reply::whole("c19ok\r");
            return 5;
        }
        if (p.startsWith("c10")) {
            // The watchdog frame is "c10" and one character, "1" for on or "0" for off, hence four
            // bytes.
            if (p.size() < 4)
                return 0;
            r = stumm ? FakeDevice::Reply::silent() : FakeDevice::Reply::whole("c10ok\r");
            return 4;
        }
        return p.size() < 3 && QByteArray("c09s9").contains(p) ? 0 : -1;
    }
};

class HTronicTest : public BoardTest {
protected:
    HTronicTest() { ruheZeitraffer = true; }
    template <class T>
    T& modul(const char* klasse, std::vector<FakeDevice::Reply> antworten, const char* frage)
    {
        // Filled before onParse installs the callback, so parse() cannot run while the script is
        // being replaced.
        fake.analog = std::move(antworten);
        fake.anfrage = frage;
        dev->onParse([this](const QByteArray& p, FakeDevice::Reply& r) { return fake.parse(p, r); });
        return erzeuge<T>(klasse);
    }
    HTronicModul fake;
};

TEST(HTronicFrame, ChannelsOfTheSeventeenBytes)
{
    // Each channel is a word with its high byte first, and the mask is applied to that high byte.
    // For 1A2B, 1A & 03 leaves 02 (0x22B), while 1A & 0F leaves 0A (0xA2B).
    const QByteArray a = hex("07FF 1A2B 0000 0001 0300 0FFF 0000 0000 00");
    const auto usb = HTronicKanaele(reinterpret_cast<const uint8_t*>(a.constData()), 0x03);
    const auto bt = HTronicKanaele(reinterpret_cast<const uint8_t*>(a.constData()), 0x0F);
    EXPECT_EQ(usb[0], 1023);
    EXPECT_EQ(usb[1], 0x22B) << "the USB module keeps 10 bits";
    EXPECT_EQ(bt[1], 0xA2B) << "the Bluetooth modules keep 12 bits";
    EXPECT_EQ(bt[4], 0x300);
    EXPECT_EQ(bt[5], 4095);
}

TEST_F(HTronicTest, UsbAnswerGivesTheConverterValue)
{
    serialkit::SimulatedLines lines;
    auto& t = modul<THTronic_USB_Modul>("THTronic_USB_Modul", {FakeDevice::Reply::whole(antwort("07FF"))}, "s9");
    EXPECT_EQ(t.InputAnz(), 8);
    EXPECT_EQ(t.OutputAnz, 0);
    EXPECT_EQ(t.InKurzName(7), QStringLiteral("IN7"));
    start();
    EXPECT_EQ(lines.settings().back().baud, 115200u);
    // 07FF masked to 10 bits is 1023, the converter's full scale, so the input must reach 2.047.
    ASSERT_TRUE(schritteBis([&] { return eingang(0) > 2.0; }));
    EXPECT_NEAR(eingang(0), 2.047, 1e-9);
    EXPECT_EQ(eingang(1), 0.0);
    treiber->SimStop();
}

TEST_F(HTronicTest, UsbSplitAnswerIsAssembled)
{
    modul<THTronic_USB_Modul>("THTronic_USB_Modul", {FakeDevice::Reply::split(antwort("0200"), {3, 6, 5})}, "s9");
    start();
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0.0; }));
    EXPECT_NEAR(eingang(0), usbVolt(0x200), 1e-9);
    EXPECT_EQ(fake.fragen.load(), 1) << "no new request while the answer comes";
}

// Thirty bytes at once: an answer is its seventeen bytes and nothing after them, so none of it
// can be told apart; it is dropped and counted, and the next answer is read from its first byte.
TEST_F(HTronicTest, UsbSurplusBytesDoNotMisalignTheNextAnswer)
{
    auto& t = modul<THTronic_USB_Modul>("THTronic_USB_Modul",
                                        {FakeDevice::Reply::whole(antwort("01FF") + QByteArray(13, '\x03')),
                                         FakeDevice::Reply::whole(antwort("0064"))},
                                        "s9");
    start();
    ASSERT_TRUE(schritteBis([&] { return t.VerworfeneAntworten == 1; }));
    // The first seventeen bytes alone would have been a valid answer with 0x1FF in channel 0; the
    // surplus makes the driver refuse them too.
    EXPECT_EQ(eingang(0), 0.0);
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0.0; }));
    EXPECT_NEAR(eingang(0), usbVolt(100), 1e-9);
    // Leftover bytes read as a channel would give 0x0303 = 771, about 1.54 V, instead of 0.
    EXPECT_EQ(eingang(1), 0.0) << "the surplus 03 bytes are no channel values";
    EXPECT_EQ(t.VerworfeneAntworten, 1);
}

TEST_F(HTronicTest, UsbShortAnswerIsAskedAgainAfterTheStaleTime)
{
    serialkit::SimulatedLines lines;
    // Declared after `lines`, so it is destroyed first, also when an ASSERT leaves the test early.
    Schluss schluss{treiber};
    auto& t = modul<THTronic_USB_Modul>(
        "THTronic_USB_Modul",
        {FakeDevice::Reply::partial(antwort("0300"), 5), FakeDevice::Reply::whole(antwort("0001"))}, "s9");
    zaehleMit(lines);
    start();
    ASSERT_TRUE(schritteBis([&] { return fake.fragen == 1; }));
    // Each step once the short answer and whatever the step wrote went over the line.
    schritte(3);
    EXPECT_EQ(fake.fragen.load(), 1) << "the short answer keeps the request out";
    EXPECT_EQ(eingang(0), 0.0);
    // A single step after the deadline must both report the missing answer and throw the five
    // bytes away, counted as one refused answer.
    clock.clock.advanceMs(THTronic_USB_Modul::AntwortFristMs);
    treiber->MachEsJetzt();
    EXPECT_TRUE(t.KeineAntwort());
    EXPECT_EQ(t.VerworfeneAntworten, 1);
    treiber->getResources();
    EXPECT_EQ(treiber->Resources.value(0), QStringLiteral("H-TRONIC USB: Com 3 (keine Antwort), verworfene Antworten: 1"));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0.0; }));
    // Had the five old bytes stayed in front of the new answer, channel 0 would read 0x0300 = 768,
    // about 1.54 V, and not the value for 1.
    EXPECT_NEAR(eingang(0), usbVolt(1), 1e-9);
    EXPECT_FALSE(t.KeineAntwort());
}

TEST_F(HTronicTest, BluetoothAnalogValuesAndOutputFrame)
{
    serialkit::SimulatedLines lines;
    auto& t = modul<THTronic_BT_Modul>("THTronic_BT_Modul",
                                       {FakeDevice::Reply::split(hex("0FFF 1A2B") + QByteArray(13, '\0'), {4, 7})}, "c09");
    EXPECT_EQ(t.InputAnz(), 8);
    EXPECT_EQ(t.OutputAnz, 8);
    EXPECT_EQ(t.InKurzName(0), QStringLiteral("AIN0"));
    EXPECT_EQ(t.OutKurzName(7), QStringLiteral("DO7"));
    // Set before start() so that the first frame already carries them: bits 0 and 2 give 05, with
    // FA as its complement.
    ausgaenge(8, {0, 2});
    start();
    EXPECT_EQ(lines.settings().back().baud, 9600u);
    ASSERT_TRUE(schritteBis([&] { return eingang(1) != 0.0; }));
    // Twelve bits count in steps of 0.001: 0x0FFF = 4095 gives 4.095, and 0x1A2B masked to 0xA2B =
    // 2603 gives 2.603.
    EXPECT_NEAR(eingang(0), 4.095, 1e-9);
    EXPECT_NEAR(eingang(1), 2.603, 1e-9);
    EXPECT_TRUE(dev->received().startsWith(hex("633139 05 FA") + "c09")) << "outputs first after a start";
    EXPECT_EQ(fake.ausgaenge.load(), 5);
    // A change goes out between two analog requests.
    ausgaenge(8, {7});
    // The new list replaces the old one, so outputs 0 and 2 go off as 7 comes on: 0x80, not 0x85.
    ASSERT_TRUE(schritteBis([&] { return fake.ausgaenge == 0x80; }));
    EXPECT_TRUE(dev->received().contains(hex("633139 80 7F")));
    treiber->SimStop();
}

TEST_F(HTronicTest, HB628SendsItsWatchdogBeforeTheFirstOutputFrame)
{
    auto& t = modul<THTronic_BT_Modul>("THTronic_HB628", {FakeDevice::Reply::whole(antwort("0001"))}, "c09");
    t.WillsteWatchdog = true;
    ausgaenge(8, {0});
    start();
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0.0; }));
    // The order matters: watchdog on ("c101"), then output 0 with its complement (01 FE), and only
    // then the first analog request.
    EXPECT_TRUE(dev->received().startsWith(QByteArray("c101") + "c19" + hex("01FE") + "c09"))
        << dev->received().toHex().toStdString();
}

TEST_F(HTronicTest, HB627OnlyReads)
{
    auto& t = modul<THTronic_BT_Modul>("THTronic_HB627", {FakeDevice::Reply::whole(antwort("0001"))}, "c09");
    EXPECT_EQ(t.OutputAnz, 0);
    EXPECT_EQ(t.DigitalPort, nullptr);
    EXPECT_EQ(t.Praefix(), QStringLiteral("HB627"));
    start();
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0.0; }));
    // The next request reaches the module when it reaches it: waited for, not a count of steps.
    ASSERT_TRUE(schritteBis([&] { return dev->received().size() >= 6; }));
    EXPECT_TRUE(dev->received().startsWith("c09c09")) << dev->received().toStdString();
    // Both "c10" and "c19" begin with "c1", so one search rules out both frames.
    EXPECT_FALSE(dev->received().contains("c1")) << "neither outputs nor a watchdog";
}

// A module silent for 5000 ms is started afresh: its watchdog and outputs go out again, and
// the inputs keep their values meanwhile.
TEST_F(HTronicTest, SilentBluetoothModuleIsRestartedAfterFiveSeconds)
{
    auto& t = modul<THTronic_BT_Modul>("THTronic_HB628", {FakeDevice::Reply::whole(antwort("0001"))}, "c09");
    start();
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0.0; }));
    fake.stumm = true;
    ASSERT_TRUE(schritteBis([&] { return fake.fragen >= 2; }));
    schritte(2);
    // One millisecond short of the limit nothing may be restarted; the last millisecond below
    // brings the restart, so the limit itself already counts as too late.
    clock.clock.advanceMs(THTronic_BT_Modul::AntwortFristMs - 1);
    schritte(2);
    EXPECT_EQ(t.Neustarts, 0);
    clock.clock.advanceMs(1);
    treiber->MachEsJetzt();
    EXPECT_EQ(t.Neustarts, 1);
    EXPECT_TRUE(t.KeineAntwort());
    EXPECT_NEAR(eingang(0), 0.001, 1e-9);
    fake.stumm = false;
    // Remembered so that the check below looks only at bytes from after the restart, not at the
    // same frames from the first start.
    const int vorher = int(dev->received().size());
    // Nine bytes are the watchdog frame (4) and the output frame (5). The watchdog was not asked
    // for, yet "c100" is sent to switch it off explicitly.
    ASSERT_TRUE(schritteBis([&] { return !t.KeineAntwort() && dev->received().size() >= vorher + 9; }));
    EXPECT_TRUE(dev->received().mid(vorher).startsWith(QByteArray("c100") + "c19" + hex("00FF")))
        << dev->received().toHex().toStdString() << " from " << vorher;
}

TEST_F(HTronicTest, HB628RecordCarriesTheWatchdog)
{
    auto& t = modul<THTronic_BT_Modul>("THTronic_HB628", {}, "c09");
    t.WillsteWatchdog = true;
    t.setComIndex(7);
    const QByteArray data = StreamBytes([&](TWriter& w) { t.writeToStream(w); });
    // Read into a fresh object of the same kind, so the flag and the port can only come from the
    // record.
    THTronic_BT_Modul gelesen(HTronicBTArten()[2]);
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_TRUE(gelesen.WillsteWatchdog);
    EXPECT_EQ(gelesen.ComIndex(), 7);
    THTronic_BT_Modul bt;
    const QByteArray ohne = StreamBytes([&](TWriter& w) { bt.writeToStream(w); });
    // The plain Bluetooth module writes the base record and one zero byte. A further field written
    // for this kind too would lengthen the record and fail here.
    EXPECT_EQ(ohne, StreamBytes([&](TWriter& w) { bt.TIOInterface::writeToStream(w); }) + QByteArray(1, '\0'));
}

} // namespace
