/*
 * Runs the TPSVC driver over a simulated line against a small imitation of the supply, and checks
 * the frames it sends and the pins it fills. A test sets values in the imitation, lets the fixture
 * create the driver, starts it and steps a simulated clock until a pin or a received frame shows
 * the result. The imitation, the line and its byte counters are shared by the whole test, so frame
 * checks begin at a remembered offset. Error, stop and record behaviour follow the plain
 * read-back.
 */
#include "drivers/serialdev/psvc.h"

#include "base/proprows.h"
#include "base/typedstream.h"
#include "drivers/serialdev/ir365rf.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serialdev/geraete_testhelper.h"

#include <atomic>

using serialkit::FakeDevice;

namespace {

// Pin numbers as setOutput() and PinListe take them, and below those for eingang(); the order has
// to stay that of the driver's pins.
enum { outUO, outUM, outIM, outOE, outLCK };
enum { inU, inI, inTP, inDEV, inERR };

// The supply: answers the requests for model, voltage, current and temperature with 3-byte
// frames, takes the settings silently; nothing at all while `stumm`.
struct PSPGeraet {
    // Atomic, so that a test can change a value while parse() runs in another thread.
    std::atomic<uint8_t> devID{1};
    // 0x04D2 is 1234, which the read-back test expects as 12.34 or 6.17 V depending on the model.
    std::atomic<uint16_t> spannung{0x04D2};
    std::atomic<bool> stumm{false};

    int parse(const QByteArray& p, FakeDevice::Reply& r)
    {
        // 0 takes no bytes, so an incomplete frame stays until its rest has come; 3 takes one
        // whole frame.
        if (p.size() < 3)
            return 0;
        const uint8_t b = uint8_t(p[0]);
        r = FakeDevice::Reply::silent();
        // A mute supply still consumes the request, otherwise old requests would pile up and be
        // answered late once `stumm` is cleared.
        if (stumm)
            return 3;
        // Command byte first, then the word with its high byte leading: 0xAE with 0x04D2 becomes
        // ae 04 d2.
        const auto frame = [](uint8_t c, uint16_t w) {
            const char r[3] = {char(c), char(w >> 8), char(w & 0xff)};
            return QByteArray(r, 3);
        };
        // The model number belongs in the first data byte, hence the shift: model 2 answers b2 02
        // 00. Frames with other command bytes keep the silent reply set above.
        if (b == 0xB2)
            r = FakeDevice::Reply::whole(frame(0xB2, uint16_t(devID << 8)));
        else if (b == 0xAE)
            r = FakeDevice::Reply::whole(frame(0xAE, spannung));
        else if (b == 0xAF)
            r = FakeDevice::Reply::whole(frame(0xAF, 500));
        else if (b == 0xB1)
            r = FakeDevice::Reply::whole(frame(0xB1, 0x0100));
        return 3;
    }
};

class PSPTest : public GeraeteTest {
protected:
    TPSVC& psp()
    {
        // The answers are in place before the driver exists, so not even its first request can go
        // unanswered by accident.
        dev->onParse([this](const QByteArray& p, FakeDevice::Reply& r) { return geraet.parse(p, r); });
        auto& t = erzeuge<TPSVC>("TPSVC");
        zaehleMit(lines); // the steps wait for the line, never for a moment of real time
        return t;
    }
    // Steps 100 ms apart (one frame each) until `fertig`.
    bool bis(const std::function<bool()>& fertig) { return taktBis(fertig, TPSVC::PauseMs); }
    // The frames the device received from byte `ab` on, as hex, once it has all the driver wrote.
    QByteArray rahmen(qsizetype ab)
    {
        // Waits before slicing, so the last frame written is included. The local name hides the
        // method bis() here.
        const qsizetype bis = bisher();
        return dev->received().mid(ab, bis - ab).toHex(' ');
    }
    // Where what comes next begins: past everything the driver wrote so far, once the device
    // has it (a quiet moment does not tell: a loaded pty may still hold the last request).
    qsizetype bisher()
    {
        EXPECT_TRUE(dev->waitReceived(int(lines.written())));
        return dev->received().size();
    }
    serialkit::SimulatedLines lines; // made before the driver opens its port, gone after it closed
    PSPGeraet geraet;
};

TEST_F(PSPTest, ReadBackScaledByModel)
{
    // The raw answers are the same for each model, 1234 and 500; only the scale differs. Models 1
    // and 3 give 1234 / 100 = 12.34 and 500 / 1000 = 0.5, model 2 gives 1234 / 200 = 6.17 and 500
    // / 500 = 1.0.
    const struct {
        uint8_t devID;
        double u, i;
    } faelle[] = {{1, 12.34, 0.5}, {2, 6.17, 1.0}, {3, 12.34, 0.5}};
    for (const auto& f : faelle) {
        geraet.devID = f.devID;
        auto& t = psp();
        start();
        // Inputs still at 0 count as not yet read, so the exact comparisons below wait until each
        // value has arrived.
        ASSERT_TRUE(bis([&] { return t.DevID == f.devID && eingang(inI) != 0 && eingang(inU) != 0 && eingang(inTP) != 0; })) << int(f.devID);
        // The first voltage may have been read with the model not yet known.
        ASSERT_TRUE(bis([&] { return std::abs(eingang(inU) - f.u) < 1e-9; })) << int(f.devID);
        EXPECT_EQ(eingang(inI), f.i);
        EXPECT_EQ(eingang(inTP), 5.0);
        EXPECT_EQ(eingang(inDEV), f.devID);
        EXPECT_EQ(eingang(inERR), 0.0);
        treiber->SimStop();
        // The next round creates a new driver, which has to learn the model afresh.
        treiber.reset();
    }
}

TEST_F(PSPTest, SettingsAreLimitedInThePinAndAnOpenOutputEnableIsOff)
{
    auto& t = psp();
    // Above the limit on purpose: 50 must become 40, and 40 × 100 = 4000 = 0x0FA0 gives the frame
    // aa 0f a0.
    treiber->setOutput(outUO, 50);
    treiber->setOutput(outOE, 5); // high, but the pin is not wired
    start();
    ASSERT_TRUE(bis([&] { return dev->received().contains(hex("ab0000")); }));
    const QByteArray r = dev->received();
    EXPECT_TRUE(r.contains(hex("aa0fa0"))) << "40 V × 100: " << r.toHex(' ').constData();
    EXPECT_FALSE(r.contains(hex("ab0100")));
    EXPECT_EQ(double(t.SetPort->PinListe[outUO]->GetStatus()), 40.0) << "the limit stays in the pin";
    EXPECT_TRUE(r.startsWith(hex("b20000"))) << "only the model is asked until the supply answers";
    // Wired and high: switched on, once.
    treiber->setOutputAngeschlossen(outOE, true);
    ASSERT_TRUE(bis([&] { return dev->received().contains(hex("ab0100")); }));
    // Counted from after the switch-on frame; two further model requests then span at least one
    // full round in which a repeated frame would show.
    const qsizetype ab = dev->received().size();
    ASSERT_TRUE(bis([&] { return dev->received().mid(ab).count(hex("b20000")) >= 2; }));
    // Looks for the single byte ab, so a switching frame with whatever data would be found.
    EXPECT_FALSE(dev->received().mid(ab).contains(hex("ab")));
}

TEST_F(PSPTest, ErrorAfterTenSilentRoundsAndWhileThePortIsClosed)
{
    auto& t = psp();
    start();
    ASSERT_TRUE(bis([&] { return eingang(inU) != 0; }));
    geraet.stumm = true;
    int runden = 0;
    // The model request marks a round. The baseline is taken after the supply went mute, so a
    // request already unanswered by then is not counted again; that is why the check below allows
    // 9 instead of 10.
    qsizetype gesehen = dev->received().count(hex("b20000"));
    ASSERT_TRUE(bis([&] {
        const qsizetype n = dev->received().count(hex("b20000"));
        if (n != gesehen) {
            runden += int(n - gesehen);
            gesehen = n;
            EXPECT_FALSE(eingang(inERR) != 0 && runden < 9) << "10 rounds first: " << runden;
        }
        return eingang(inERR) != 0;
    }));
    EXPECT_EQ(eingang(inU), 0.0) << "the read pins fall to 0";
    EXPECT_TRUE(t.KeineAntwort());
    geraet.stumm = false;
    // The driver recovers by itself: it goes on asking, and the first answers clear the error
    // without a restart.
    ASSERT_TRUE(bis([&] { return eingang(inERR) == 0 && eingang(inU) != 0; }));

    box.pty(Com).unplug();
    leitungsZaehler.reset(); // no device behind the line any more: nothing to count
    ASSERT_TRUE(bis([&] { return eingang(inERR) != 0; }));
    // Resources is filled by this call, so it has to come before the look at the last entry.
    t.getResources();
    EXPECT_TRUE(t.Resources.last().contains(QStringLiteral("Com 3"))) << t.Resources.last().toStdString();
}

TEST_F(PSPTest, AutoOffStopGoesThroughTheDriversPortAlsoWhenShared)
{
    lines.setReceived([&] { return int64_t(dev->received().size()); });
    for (bool geteilt : {false, true}) {
        auto& t = psp();
        t.AutoOff = true;
        std::unique_ptr<TIR365RF> anderer;
        if (geteilt) {
            // Opens the same port before the driver under test does, so that the second pass runs
            // on a shared port.
            anderer = std::make_unique<TIR365RF>();
            anderer->setComIndex(Com);
            anderer->SimStart();
        }
        start();
        ASSERT_TRUE(bis([&] { return eingang(inU) != 0; }));
        // Waits until the device has the requests already written; otherwise one of them could
        // land among the stop frames.
        const qsizetype ab = bisher();
        treiber->SimStop();
        // Output off comes before the key unlock, and each frame goes out twice: 4 × 3 = 12 bytes.
        EXPECT_EQ(rahmen(ab), QByteArray("ab 00 00 ab 00 00 b0 00 00 b0 00 00")) << geteilt;
        EXPECT_TRUE(warnungen.isEmpty());
        if (anderer) {
            EXPECT_TRUE(anderer->getCate()->isOpen()) << "the other driver keeps the port";
            anderer->SimStop();
        }
        treiber.reset();
    }
}

TEST_F(PSPTest, StopWithoutAutoOffUnlocksTheKeysAndWarnsWhenItCannot)
{
    lines.setReceived([&] { return int64_t(dev->received().size()); });
    psp();
    start();
    ASSERT_TRUE(bis([&] { return eingang(inU) != 0; }));
    const qsizetype ab = bisher();
    treiber->SimStop();
    // Without AutoOff the ab frames are missing: the output stays as it was and only the unlock
    // goes out, twice.
    EXPECT_EQ(rahmen(ab), QByteArray("b0 00 00 b0 00 00"));
    EXPECT_TRUE(warnungen.isEmpty());
    start();
    // The two unlock frames are 6 bytes, so anything beyond ab + 6 comes from the second run and
    // proves that its port was open.
    ASSERT_TRUE(bis([&] { return dev->received().size() > ab + 6; }));
    box.pty(Com).unplug();
    // The stop must find the port already closed; before that, the unlock might still be written
    // and no warning would be due.
    ASSERT_TRUE(serialkit::waitUntil([&] { return !treiber->getCate()->isOpen(); }));
    treiber->SimStop();
    EXPECT_EQ(warnungen.size(), 1);
}

TEST_F(PSPTest, RecordKeepsTaggedComIndexAndAutoOff)
{
    auto& t = psp();
    t.setComIndex(12);
    t.AutoOff = true;
    const QByteArray data = StreamBytes([&](TWriter& w) { t.writeToStream(w); });
    // The base class part alone, so that the comparison pins down what the driver appends, and in
    // which order: the COM index, then AutoOff.
    const QByteArray kopf = StreamBytes([&](TWriter& w) { t.TIOInterface::writeToStream(w); });
    EXPECT_EQ(data, kopf + StreamBytes([](TWriter& w) {
                        w.WriteInteger(12);
                        w.WriteBoolean(true);
                    }));
    TPSVC gelesen;
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.ComIndex(), 12);
    EXPECT_TRUE(gelesen.AutoOff);
    EXPECT_EQ(gelesen.InputAnz(), 5);

    // The dialog's row after the COM row.
    gelesen.KonfigDlg = std::make_unique<BoardKonfigSkript>();
    // Fills the dialog held in KonfigDlg, which therefore has to be set first.
    gelesen.getKonfigData();
    auto& rows = dynamic_cast<TPropDialog&>(*gelesen.KonfigDlg).PropScrollBox().PropList;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->Name, QStringLiteral("COM"));
    auto* autoOff = dynamic_cast<TCheckProp*>(rows[1].get());
    ASSERT_NE(autoOff, nullptr);
    EXPECT_EQ(autoOff->Name, QStringLiteral("Auto OFF"));
    EXPECT_TRUE(autoOff->Checked());
    autoOff->SetChecked(false);
    // The row holds its own state; WriteBack() is what carries it into AutoOff.
    autoOff->WriteBack();
    EXPECT_FALSE(gelesen.AutoOff);
    // The dialog owns its rows, so `rows` and `autoOff` must not be used after this.
    gelesen.KonfigDlg.reset();
}

} // namespace
