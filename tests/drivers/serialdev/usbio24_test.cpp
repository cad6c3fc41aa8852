#include "drivers/serialdev/usbio24.h"

#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/logfang.h"

#include <atomic>

using serialkit::FakeDevice;

namespace {

// The module as it answers: direction and output commands taken silently, a read command
// answered with the port's byte (`doppelt`: twice), not at all for the ports in `stumm`.
struct USBIO24Modul {
    std::atomic<uint8_t> eingang[3] = {0, 0, 0};
    std::atomic<int> ausgang[3] = {-1, -1, -1};
    std::atomic<uint32_t> stumm{0}; // bit i: port i does not answer
    std::atomic<bool> doppelt{false};

    int parse(const QByteArray& p, FakeDevice::Reply& r)
    {
        const char c = p[0];
        if (c == '!')
            return p.size() >= 3 ? 3 : 0;
        if (c >= 'A' && c <= 'C') {
            if (p.size() < 2)
                return 0;
            ausgang[c - 'A'] = uint8_t(p[1]);
            return 2;
        }
        if (c >= 'a' && c <= 'c') {
            const int i = c - 'a';
            if (!(stumm & (1u << i))) {
                QByteArray a(doppelt ? 2 : 1, char(eingang[i]));
                if (doppelt)
                    a[1] = char(eingang[i] ^ 0xFF);
                r = FakeDevice::Reply::whole(a);
            }
            return 1;
        }
        return -1;
    }
};

class USBIO24Test : public BoardTest {
protected:
    USBIO24Test() { ruheZeitraffer = true; }
    TRavar_USB_IO24& modul(int32_t a = 0, int32_t b = 0, int32_t c = 0)
    {
        dev->onParse([this](const QByteArray& p, FakeDevice::Reply& r) { return fake.parse(p, r); });
        auto& t = erzeuge<TRavar_USB_IO24>("TRavar_USB_IO24");
        // The directions as the dialog sets them.
        t.KonfigDlg = std::make_unique<BoardKonfigSkript>();
        t.getKonfigData();
        t.DirAInt = a;
        t.DirBInt = b;
        t.DirCInt = c;
        t.setKonfigData();
        t.KonfigDlg.reset();
        return t;
    }
    // The read commands received so far.
    QByteArray lesebefehle()
    {
        QByteArray r;
        for (char c : dev->received())
            if (c >= 'a' && c <= 'c')
                r += c;
        return r;
    }
    USBIO24Modul fake;
};

TEST_F(USBIO24Test, NamesRowsAndPins)
{
    auto& t = modul(0, 1, 0);
    EXPECT_EQ(t.Praefix(), QStringLiteral("USB-IO"));
    EXPECT_EQ(t.BiboName(), QStringLiteral("Elexol\rUSB I/O 24 II"));
    EXPECT_FALSE(t.Veraltet);
    EXPECT_EQ(t.OutputAnz, 8);
    EXPECT_EQ(t.OutKurzName(0), QStringLiteral("B0"));
    EXPECT_EQ(t.OutPinName(7), QStringLiteral("Port B; Bit 7"));
    EXPECT_EQ(t.InKurzName(0), QStringLiteral("A0"));
    EXPECT_EQ(t.InKurzName(8), QStringLiteral("C0"));
    t.KonfigDlg = std::make_unique<BoardKonfigSkript>();
    t.getKonfigData();
    QStringList zeilen;
    for (auto& row : dynamic_cast<TPropDialog&>(*t.KonfigDlg).PropScrollBox().PropList)
        zeilen << row->Name;
    EXPECT_EQ(zeilen, (QStringList{"COM", "Digital", "Port A", "Port B", "Port C"}));
    EXPECT_EQ(t.DirBInt, 1);
    t.KonfigDlg.reset();
}

// Port B output: the start sets the directions, the output goes out once and again only when it
// changes.
TEST_F(USBIO24Test, DirectionsAtStartAndOutputsOnChange)
{
    modul(0, 1, 0);
    start();
    ausgaenge(8, {});
    const QByteArray richtungen = hex("21 41 ff" "21 42 00" "21 43 ff");
    ASSERT_TRUE(schritteBis([&] { return fake.ausgang[1] == 0; }));
    EXPECT_TRUE(dev->received().startsWith(richtungen + hex("42 00")));
    schritte(10);
    EXPECT_EQ(dev->received().mid(9).count(hex("42 00")), 1) << "an unchanged output is written once";
    ausgaenge(8, {0, 7});
    ASSERT_TRUE(schritteBis([&] { return fake.ausgang[1] == 0x81; }));
    EXPECT_EQ(fake.ausgang[0], -1);
    EXPECT_EQ(fake.ausgang[2], -1);
}

TEST_F(USBIO24Test, InputPortsArePolledInTurn)
{
    modul();
    fake.eingang[0] = 0x01;
    fake.eingang[1] = 0x02;
    fake.eingang[2] = 0x84;
    start();
    ASSERT_TRUE(schritteBis([&] { return lesebefehle().size() >= 4; }));
    EXPECT_EQ(lesebefehle().left(4), QByteArray("abca"));
    EXPECT_EQ(eingang(0), 5.0);  // A0
    EXPECT_EQ(eingang(9), 5.0);  // B1
    EXPECT_EQ(eingang(18), 5.0); // C2
    EXPECT_EQ(eingang(23), 5.0); // C7
    EXPECT_EQ(eingang(1), 0.0);
    EXPECT_EQ(treiber->VerworfeneAntworten, 0);
}

// Port A does not answer: its inputs stay, the module shows "no answer" for port A, A is asked
// again before any other port (its answer names no port) until the time for its late answers is
// up, then polling moves on, and A is asked again only every StummAbstandMs, so B keeps its pace.
TEST_F(USBIO24Test, SilentAnswerIsGivenUpAndAskedAgain)
{
    serialkit::SimulatedLines lines;
    Schluss schluss{treiber};
    auto& t = modul(0, 0, 1);
    zaehleMit(lines);
    fake.stumm = 1;
    fake.eingang[1] = 0xFF;
    start();
    ASSERT_TRUE(schritteBis([&] { return lesebefehle() == "a"; }));
    schritte(5);
    EXPECT_EQ(lesebefehle(), QByteArray("a")) << "no other port is asked before the stale time";
    ausgaenge(8, {3});
    ASSERT_TRUE(schritteBis([&] { return fake.ausgang[2] == 0x08; })) << "outputs go out meanwhile";
    clock.clock.advanceMs(TRavar_USB_IO24::AntwortFristMs);
    treiber->MachEsJetzt();
    EXPECT_FALSE(t.KeineAntwort()) << "asked again first: its answer may just have been lost";
    ASSERT_TRUE(schritteBis([&] { return lesebefehle().size() >= 2; }));
    EXPECT_EQ(lesebefehle(), QByteArray("aa")) << "A is asked again before any other port";
    ASSERT_TRUE(dev->waitReceived(int(lines.written())));
    clock.clock.advanceMs(TRavar_USB_IO24::AntwortFristMs);
    treiber->MachEsJetzt();
    EXPECT_TRUE(t.KeineAntwort()) << "asked again in vain";
    t.getResources();
    EXPECT_EQ(t.Resources.value(0), QStringLiteral("USB I/O 24 II: Com 3 (keine Antwort): Port A"));
    // A's time runs out; B's answer must not (the clock stands once B is asked). Whether B was
    // asked is seen once the device has every byte the driver wrote: on a loaded machine the pty
    // may still hold the request, and a clock moved on then would give B up.
    for (uint32_t z = 0; !lesebefehle().contains('b') && z < 3 * TRavar_USB_IO24::SpaetMs;
         z += TRavar_USB_IO24::AntwortFristMs) {
        EXPECT_LE(z, 2 * TRavar_USB_IO24::SpaetMs);
        clock.clock.advanceMs(TRavar_USB_IO24::AntwortFristMs);
        schritte(2);
        ASSERT_TRUE(dev->waitReceived(int(lines.written())));
    }
    ASSERT_TRUE(schritteBis([&] { return eingang(8) == 5.0; }));
    const int vorB = int(lesebefehle().size()) - 1;
    fake.stumm = 0;
    fake.eingang[0] = 0x10;
    ASSERT_TRUE(schritteBis([&] { return lesebefehle().size() >= vorB + 3; }));
    EXPECT_EQ(lesebefehle().mid(vorB, 3), QByteArray("bbb")) << "B keeps its pace";
    EXPECT_EQ(eingang(4), 0.0);
    // No request of B on its way when the time jumps, or B's time-out would overtake its answer:
    // steps until the device answered all it was sent and the driver took every byte of it.
    ASSERT_TRUE(schritteBis([&] { return dev->waitAnswered(int(lines.written()), 0) && lines.taken() >= dev->sent(); }));
    clock.clock.advanceMs(TRavar_USB_IO24::StummAbstandMs);
    ASSERT_TRUE(schritteBis([&] { return eingang(4) == 5.0; }));
    EXPECT_FALSE(t.KeineAntwort());
}

// Port A silent, B and C answering: A is asked again every StummAbstandMs, and each retry holds
// B and C only while A is asked again and its late answers may come: twice SpaetMs at most.
TEST_F(USBIO24Test, SilentPortsRetryHoldsTheOthersOnlyForTheAnswerTime)
{
    ruheZeitraffer = false; // the quiet line's length is what this is about
    serialkit::SimulatedLines lines;
    Schluss schluss{treiber};
    auto& t = modul();
    fake.stumm = 1;
    fake.eingang[1] = 0x01;
    start();
    uint64_t jetzt = 0, letztesB = 0, groessteLuecke = 0;
    int gesehen = 0;
    for (; jetzt < 3 * TRavar_USB_IO24::StummAbstandMs; jetzt += 10) {
        schritt();
        // The device answers what it got and the driver takes it before the time moves on.
        serialkit::waitUntil(
            [&] {
                treiber->MachEsJetzt();
                return dev->waitAnswered(int(lines.written()), 0) && lines.taken() >= dev->sent();
            },
            300);
        const QByteArray l = lesebefehle();
        for (; gesehen < l.size(); ++gesehen) {
            if (l[gesehen] != 'b')
                continue;
            if (letztesB > 0)
                groessteLuecke = std::max(groessteLuecke, jetzt - letztesB);
            letztesB = jetzt;
        }
        clock.clock.advanceMs(10);
    }
    EXPECT_GE(lesebefehle().count('a'), 3) << "A is asked again";
    EXPECT_TRUE(t.KeineAntwort());
    EXPECT_EQ(eingang(8), 5.0);
    EXPECT_LE(groessteLuecke, 2u * TRavar_USB_IO24::SpaetMs + 100u) << "B waited while A was retried";
}

// A stalled program: every step comes three stale times after the one before, and the module's
// answer to the port asked last has been waiting all that time. The module answered at once: no
// port is given up, nothing dropped, no log line, and every port shows its byte.
TEST_F(USBIO24Test, AStalledProgramIsNoSilentModule)
{
    serialkit::SimulatedLines lines;
    Schluss schluss{treiber};
    auto& t = modul();
    fake.eingang[0] = 0x01;
    fake.eingang[1] = 0x02;
    fake.eingang[2] = 0x84;
    serialkit::LogFang log;
    start();
    for (int i = 0; i < 12; ++i) {
        // What the driver wrote is answered and in its port object before the stall ends.
        ASSERT_TRUE(serialkit::waitUntil(
            [&] { return dev->waitAnswered(int(lines.written()), 0) && lines.taken() + wartend() >= dev->sent(); }, 10000));
        clock.clock.advanceMs(3 * TRavar_USB_IO24::AntwortFristMs);
        treiber->MachEsJetzt();
    }
    EXPECT_EQ(eingang(0), 5.0);  // A0
    EXPECT_EQ(eingang(9), 5.0);  // B1
    EXPECT_EQ(eingang(18), 5.0); // C2
    EXPECT_EQ(eingang(23), 5.0); // C7
    EXPECT_EQ(eingang(1), 0.0);
    EXPECT_EQ(t.VerworfeneAntworten, 0);
    EXPECT_FALSE(t.KeineAntwort());
    EXPECT_FALSE(t.Antworten.Spaet());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t.Port(i).Antworten.Zustand(), TAntwortZustand::Antwortet) << i;
    EXPECT_TRUE(log.zeilen().isEmpty()) << log.zeilen().join('\n').toStdString();
}

// A module that answers twice: an answer longer than its one byte is none; both bytes are
// dropped and counted, never taken for this port or the next. The port's ask stays out (its
// answer may still come) and goes again at its stale time.
TEST_F(USBIO24Test, OnlyTheAnswerBytesCountTheRestIsDropped)
{
    serialkit::SimulatedLines lines;
    Schluss schluss{treiber};
    auto& t = modul();
    zaehleMit(lines); // each step's answers reach the port before the clock moves on
    fake.doppelt = true;
    fake.eingang[0] = 0x01;
    fake.eingang[1] = 0x00;
    start();
    for (int i = 0; i < 20 && lesebefehle().size() < 3; ++i) {
        schritte(3);
        clock.clock.advanceMs(TRavar_USB_IO24::AntwortFristMs);
    }
    ASSERT_GE(lesebefehle().size(), 3);
    ASSERT_TRUE(schritteBis([&] { return t.VerworfeneAntworten >= 2; }));
    EXPECT_EQ(eingang(0), 0.0);
    EXPECT_EQ(eingang(1), 0.0) << "the second byte (0xFE) is not A's value";
    EXPECT_EQ(eingang(8), 0.0) << "nor B's";
}

// The adapter was re-plugged during the run: the port is opened again and the module, powered
// anew, gets its directions again.
TEST_F(USBIO24Test, ReplugReopensAndSetsDirectionsAgain)
{
    modul(1, 0, 0);
    start();
    ASSERT_TRUE(schritteBis([&] { return fake.ausgang[0] == 0; }));
    box.pty(Com).replug();
    dev = std::make_unique<serialkit::FakeDevice>(box.pty(Com));
    dev->onParse([this](const QByteArray& p, FakeDevice::Reply& r) { return fake.parse(p, r); });
    fake.ausgang[0] = -1;
    ASSERT_TRUE(schritteBis([&] {
        clock.clock.advanceMs(100);
        return fake.ausgang[0] == 0;
    }));
    EXPECT_TRUE(dev->received().startsWith(hex("21 41 00" "21 42 ff" "21 43 ff" "41 00")));
}

TEST_F(USBIO24Test, DirectionsTravelInTheRecord)
{
    auto& t = modul(0, 0, 1);
    t.setComIndex(7);
    const QByteArray data = StreamBytes([&](TWriter& w) { t.writeToStream(w); });
    EXPECT_EQ(data.right(1), QByteArray(1, '\x07'));
    TRavar_USB_IO24 gelesen;
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.ComIndex(), 7);
    EXPECT_TRUE(gelesen.Port(0).istEingang());
    EXPECT_FALSE(gelesen.Port(2).istEingang());
    EXPECT_EQ(gelesen.OutputAnz, 8);
    EXPECT_EQ(gelesen.OutKurzName(0), QStringLiteral("C0"));
}

} // namespace
