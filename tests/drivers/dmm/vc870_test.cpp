#include "drivers/dmm/vc870.h"

#include "drivers/dmm/dmminterface.h"
#include "drivers/dmm/hiddmm.h"
#include "tests/drivers/dmm/hid_testhelper.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <cmath>

using serialkit::FakeDevice;
using serialkit::waitUntil;

namespace {

// 21 bytes: function 2, range 1, 1.2345 kOhm; the same with the sub display on (sub 0.5 kOhm);
// function 0, range 1, 12.345 V; function 0, range 1, overload.
const QByteArray vc870KOhm = hex("3230313132333435303030303030303030303030303030");
const QByteArray vc870KOhmSub = hex("3230313132333435303530303030303030303030313030");
const QByteArray vc870Volt = hex("3030313132333435303030303030303030303030303030");
const QByteArray vc870Ueber = hex("3030313030303030303030303030303130303030303030");

// After opening, and after every change of function, range or sub display, one frame per
// changed code only primes; a frame that keeps them shows its values.
TEST(TVC870, AChangedCodeCostsOneFrame)
{
    serialkit::ComPortSandbox box;
    TVC870 m(VC870);
    m.ReceiveTimer->stop();
    const auto frame = [&](const QByteArray& f) {
        m.DatenPuffer = f + "\r\n";
        return m.CreateMesswert();
    };
    m.SetMesswert(1, 7);
    EXPECT_FALSE(frame(vc870KOhm)) << "function differs from the initial 0";
    EXPECT_FALSE(frame(vc870KOhm)) << "range differs from the initial 0";
    EXPECT_EQ(m.GetMesswert(1), 7.0L) << "the first frames change nothing";
    EXPECT_TRUE(m.DatenPuffer.isEmpty()) << "a held-back frame is not counted as dropped";
    EXPECT_TRUE(frame(vc870KOhm));
    EXPECT_NEAR(double(m.GetMesswert(1)), 1234.5, 1e-9);
    EXPECT_EQ(m.GetMesswert(2), 0.0L);

    EXPECT_FALSE(frame(vc870KOhmSub)) << "the sub display came";
    EXPECT_TRUE(frame(vc870KOhmSub));
    EXPECT_NEAR(double(m.GetMesswert(2)), 500, 1e-9);
    EXPECT_FALSE(frame(vc870Volt)) << "another function";
    EXPECT_FALSE(frame(vc870Volt)) << "the same range code, the sub display went";
    EXPECT_TRUE(frame(vc870Volt));
    EXPECT_NEAR(double(m.GetMesswert(1)), 12.345, 1e-12);
    EXPECT_EQ(m.GetMesswert(2), 0.0L);

    m.DatenPuffer = vc870Volt.left(20) + "\r"; // 22 bytes: short on the line
    EXPECT_FALSE(m.CreateMesswert());
    EXPECT_FALSE(m.DatenPuffer.isEmpty()) << "the framework counts it";
    EXPECT_EQ(m.Verworfen(), 0);
}

// As a user runs it: the meter driver, three value pins and the error pin, the line, an overload.
TEST(TVC870, ReadsThroughTheDriver)
{
    serialkit::ComPortSandbox box;
    serialkit::SimulatedLines lines;
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    TDMMInterface d;
    d.SetModell(d.FindeModell(QStringLiteral("VC 870")));
    ASSERT_EQ(d.Modell(), VC870);
    d.setComIndex(3);
    d.SimStart();
    const int err = d.ErrorPinIndex();
    ASSERT_EQ(err, 3);
    ASSERT_EQ(d.OLPinIndex(), 2);

    // One frame at a time, each taken before the next goes, as the meter sends them.
    auto* m = dynamic_cast<TVC870*>(d.Multimeter());
    ASSERT_NE(m, nullptr);
    const auto senden = [&](const QByteArray& f, auto genommen) {
        dev.send(f + "\r\n");
        ASSERT_TRUE(waitUntil(genommen, 10000));
    };
    // The first frames wait until a third shows the meter's length (the first after the port
    // opened may have no known start); then they prime.
    for (int i = 0; i < 3; ++i)
        dev.send(vc870KOhmSub + "\r\n");
    senden(vc870KOhmSub, [&] { return m->Schalter.RangeAlt == '1'; });
    EXPECT_EQ(m->Schalter.DrehschalterAlt, '2');
    EXPECT_EQ(d.getInput(err), 5.0L) << "the first frames only prime";
    EXPECT_EQ(d.getInput(0), 0.0L);
    senden(vc870KOhmSub, [&] { return m->Schalter.SubDisplayAlt; });
    EXPECT_EQ(d.getInput(err), 5.0L);
    senden(vc870KOhmSub, [&] { return d.getInput(err) == 0.0L; });
    EXPECT_NEAR(double(d.getInput(0)), 1234.5, 1e-9);
    EXPECT_NEAR(double(d.getInput(1)), 500, 1e-9);
    EXPECT_EQ(d.getInput(2), 0.0L);
    EXPECT_EQ(d.Multimeter()->MesswertString(), QByteArray(" 1.2345 kOhm"));

    senden(vc870Ueber, [&] { return m->Schalter.DrehschalterAlt == '0'; });
    senden(vc870Ueber, [&] { return !m->Schalter.SubDisplayAlt; });
    senden(vc870Ueber, [&] { return d.getInput(2) == 5.0L; });
    EXPECT_EQ(d.Multimeter()->Verworfen(), 0);
    EXPECT_EQ(d.getInput(0), 0.0L);
    EXPECT_EQ(d.getInput(err), 5.0L);
    EXPECT_EQ(d.Multimeter()->MesswertString(), QByteArray(" O.L V"));

    erwarteMeterLeitung(lines, 9600, CS8, false, false);
    d.SimStop();
}

// Over the cable a line of more than 20 characters before CR LF is a frame; a line split across
// two ticks is lost, its pieces counted, and never joins the line of the next tick.
TEST(TVC870USB, LinesOfMoreThanTwentyCharacters)
{
    KabelMeter k(hidmulti::VC870);
    EXPECT_NE(dynamic_cast<TVC870USB*>(&k.m), nullptr);
    auto& vc = static_cast<TVC870USB&>(k.m);
    k.tick(countBerichte(vc870KOhm.left(20) + "\r\n"));
    EXPECT_EQ(k.m.Verworfen(), 1) << "20 characters";
    EXPECT_EQ(vc.Schalter.DrehschalterAlt, 0) << "not decoded";
    for (int i = 0; i < 3; ++i)
        k.tick(countBerichte(vc870KOhm + "\r\n"));
    EXPECT_FALSE(k.m.Ready.load()) << "function and range primed";
    const QList<QByteArray> berichte = countBerichte(vc870KOhm + "\r\n");
    k.tick(berichte.mid(0, 2));
    EXPECT_EQ(k.m.GetMesswert(1), 0.0L);
    k.tick(berichte.mid(2));
    EXPECT_FALSE(k.m.Ready.load());
    EXPECT_EQ(k.m.Verworfen(), 3) << "the head without its end, the tail too short";
    k.tick(berichte);
    k.tick();
    EXPECT_TRUE(k.m.Ready.load());
    EXPECT_NEAR(double(k.m.GetMesswert(1)), 1234.5, 1e-9);
    EXPECT_EQ(k.m.Verworfen(), 3);
}

// Through the USB meter driver by its model name: the set-up report, the three value pins.
TEST(TVC870USB, ReadsThroughTheDriver)
{
    KabelTreiber t("VC870 (@USB via Voltcraft 120317)");
    THID_DMM& d = t.d;
    ASSERT_EQ(d.Modell(), hidmulti::VC870);
    ASSERT_EQ(t.kabel.features().size(), 1);
    EXPECT_EQ(t.kabel.features()[0], hex("008025000008000000"));
    const int err = d.ErrorPinIndex();
    ASSERT_EQ(err, 3);
    const auto tick = [&](const QList<QByteArray>& berichte) { t.tick(berichte); };
    tick({}); // the run's first tick drops what came before
    for (int i = 0; i < 6; ++i)
        tick(countBerichte(vc870KOhmSub + "\r\n"));
    tick({});
    EXPECT_EQ(d.getInput(err), 0.0L);
    EXPECT_NEAR(double(d.getInput(0)), 1234.5, 1e-9);
    EXPECT_NEAR(double(d.getInput(1)), 500, 1e-9);
    EXPECT_EQ(d.getInput(2), 0.0L);
    tick(countBerichte(vc870Ueber + "\r\n"));
    tick(countBerichte(vc870Ueber + "\r\n"));
    tick(countBerichte(vc870Ueber + "\r\n"));
    EXPECT_EQ(d.getInput(2), 5.0L);
    EXPECT_EQ(d.getInput(err), 5.0L);
    d.SimStop();
}

} // namespace
