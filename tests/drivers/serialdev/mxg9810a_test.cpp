#include "drivers/serialdev/mxg9810a.h"

#include "tests/drivers/serialdev/geraete_testhelper.h"
#include "tests/support/simlines.h"

using serialkit::FakeDevice;

namespace {

// Figure (10), unit (3), channel, blank, gate time (2), kind (3), hold, attenuator (2): 23.
QByteArray mxg(const char* figur = "1.23456789", const char* einheit = "MHz", const char* art = "FRQ",
               const char* rest = "A 01", const char* ende = "HA ")
{
    return QByteArray(figur) + einheit + rest + art + ende;
}

TEST(MXGZeile, FieldsAndRefusals)
{
    const auto a = MXGZeile(mxg().toStdString());
    ASSERT_TRUE(a.has_value());
    EXPECT_NEAR(double(a->Frequenz), 1234567.89, 1e-6);
    EXPECT_EQ(a->Torzeit, 1.0L);
    EXPECT_TRUE(a->KanalA);
    EXPECT_TRUE(a->Halten);
    EXPECT_TRUE(a->Abschwaecher);
    const struct {
        QByteArray zeile;
        double frequenz;
    } einheiten[] = {{mxg("  12.5    ", "KHz"), 12500}, {mxg("0.5       ", "GHz"), 5e8}, {mxg("50        ", "Hz "), 50}};
    for (const auto& e : einheiten)
        EXPECT_NEAR(double(MXGZeile(e.zeile.toStdString())->Frequenz), e.frequenz, 1e-6) << e.zeile.constData();
    const auto per = MXGZeile(mxg("1.2x456789", "MHz", "PER").toStdString());
    ASSERT_TRUE(per.has_value()) << "another kind is an answer whose figure does not count";
    EXPECT_FALSE(per->Frequenzmessung);
    for (const QByteArray& z : {mxg().left(22), mxg() + ' ', mxg("1.2x456789"), mxg("1,23456789"),
                                mxg("1.23456789", "MHz", "FRQ", "A  x")})
        EXPECT_FALSE(MXGZeile(z.toStdString()).has_value()) << z.constData();
}

class MXGTest : public GeraeteTest {
protected:
    // Its steps wait for the line's bytes (zaehleMit): the clock never runs past a request or an
    // answer the pty still holds.
    TVoltcraft_MXG9810A& zaehler()
    {
        auto& t = erzeuge<TVoltcraft_MXG9810A>("TVoltcraft_MXG9810A");
        zaehleMit(lines);
        return t;
    }
    // Outlives the driver's port, which the fixture closes after the test.
    serialkit::SimulatedLines lines;
};

TEST_F(MXGTest, ReadsTheQueueEvery200Ms)
{
    auto& t = zaehler();
    // The answer comes a little later, so the step that asks surely finds the queue empty.
    dev->on("D", FakeDevice::Reply::delayed(mxg() + '\r', 50));
    start();
    EXPECT_TRUE(lines.dtr());
    const uint32_t vorher = treiber->getCate()->Ankuenfte();
    schritte(1); // asks, and finds the queue empty
    // The answer in the queue, and seen arriving by the port's event thread: a step looks at
    // the queue only after that.
    ASSERT_TRUE(serialkit::waitUntil([&] { return wartend() == 24 && treiber->getCate()->Ankuenfte() != vorher; }));
    schritte(5);
    EXPECT_EQ(eingang(0), 0.0) << "not yet 200 ms since the queue was looked at";
    clock.clock.advanceMs(TVoltcraft_MXG9810A::LeseAbstandMs);
    schritte(1);
    EXPECT_NEAR(eingang(0), 1234567.89, 1e-6);
    EXPECT_EQ(eingang(2), 5.0);
    EXPECT_EQ(eingang(1), 1.0);
    EXPECT_EQ(gesendetNach(2), QByteArray("DD")) << "the answer releases the next request";
    t.SimStop();
}

TEST_F(MXGTest, ShortLineChangesNothingAndPollingResumesAfterTheStaleTime)
{
    auto& t = zaehler();
    dev->on("D", FakeDevice::Reply::whole(mxg("2.0       ").left(22) + '\r'));
    start();
    ASSERT_TRUE(taktBis([&] { return t.VerworfeneAntworten == 1; }, 200));
    takte(3, 200);
    ASSERT_TRUE(dev->waitReceived(int(lines.written())));
    EXPECT_EQ(dev->received(), QByteArray("D")) << "the line must be quiet before the next request";
    EXPECT_EQ(eingang(0), 0.0);
    clock.clock.advanceMs(TVoltcraft_MXG9810A::AntwortFristMs);
    // Steps until the driver asks again, and no further: the device then has both requests.
    ASSERT_TRUE(taktBis([&] { return lines.written() >= 2; }, 200));
    ASSERT_TRUE(dev->waitReceived(int(lines.written())));
    EXPECT_EQ(dev->received(), QByteArray("DD"));
    // Refused lines for the stale time are no answer.
    ASSERT_TRUE(taktBis([&] { return t.VerworfeneAntworten == 2; }, 20));
    EXPECT_TRUE(t.KeineAntwort());
    ASSERT_TRUE(leitungDurch()) << "the old device has all that was written";
    dev.reset();
    dev = std::make_unique<FakeDevice>(box.pty(Com));
    dev->on("D", FakeDevice::Reply::whole(mxg("3.0       ") + '\r'));
    zaehleMit(lines);
    clock.clock.advanceMs(TVoltcraft_MXG9810A::AntwortFristMs);
    ASSERT_TRUE(taktBis([&] { return eingang(0) == 3e6; }, 200));
    EXPECT_FALSE(t.KeineAntwort());
}

} // namespace
