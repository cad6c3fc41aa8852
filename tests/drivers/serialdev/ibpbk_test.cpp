// The IBP measuring device and the BK Precision 1856D counter against pty devices; the pauses the
// devices need run on the fake clock, and a step inside a pause must send nothing.

#include "drivers/serialdev/bk1856d.h"
#include "drivers/serialdev/ibp.h"

#include "base/propdialog.h"
#include "core/bthardware.h"
#include "hardware/hardwaredienste.h"
#include "hardware/treiberklassen.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

using serialkit::FakeDevice;

namespace {

template <class T>
class GeraetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pty = &box.attach(3);
        dev = std::make_unique<FakeDevice>(*pty);
        treiber.reset(static_cast<T*>(TreiberKlassen().Create(klasse())));
        treiber->setComIndex(3);
    }
    void TearDown() override
    {
        treiber.reset();
        dev.reset();
    }
    static QString klasse();
    // The clock moves on by `ms` in steps of 10 ms, with a step of the driver after each.
    void laufen(int ms)
    {
        for (int t = 0; t < ms; t += 10) {
            clock.clock.advanceMs(10);
            treiber->MachEsJetzt();
        }
    }
    // What the device received, once it has at least `anzahl` bytes.
    QByteArray empfangen(int anzahl)
    {
        dev->waitReceived(anzahl, 10000);
        return dev->received();
    }

    serialkit::ComPortSandbox box;
    platform::ScopedFakeClock clock;
    serialkit::PtyDevice* pty = nullptr;
    std::unique_ptr<FakeDevice> dev;
    std::unique_ptr<T> treiber;
};

template <> QString GeraetTest<TIBP>::klasse() { return QStringLiteral("TIBP"); }
template <> QString GeraetTest<TBK1856D>::klasse() { return QStringLiteral("TBK1856D"); }

using IBPTest = GeraetTest<TIBP>;
// The counter answers every "D0" with the line set (nothing while it is empty).
class BK1856DTest : public GeraetTest<TBK1856D> {
protected:
    void antwortet(const QByteArray& zeile)
    {
        {
            std::lock_guard<std::mutex> l(lock);
            antwort = zeile;
        }
        if (geparst)
            return;
        geparst = true;
        dev->onParse([this](const QByteArray& p, FakeDevice::Reply& r) {
            const qsizetype cr = p.indexOf('\r');
            if (cr < 0)
                return 0;
            std::lock_guard<std::mutex> l(lock);
            r = p.left(cr) == "D0" && !antwort.isEmpty() ? FakeDevice::Reply::whole(antwort) : FakeDevice::Reply::silent();
            return int(cr) + 1;
        });
    }
    // As laufen, and a "D0" out is answered before the clock moves on.
    void laufenBeantwortet(int ms)
    {
        for (int t = 0; t < ms; t += 10) {
            clock.clock.advanceMs(10);
            treiber->MachEsJetzt();
            if (treiber->DataPort->Erwartet)
                EXPECT_TRUE(serialkit::waitUntil([&] {
                    treiber->MachEsJetzt();
                    return !treiber->DataPort->Erwartet;
                }));
        }
    }
    std::mutex lock;
    QByteArray antwort;
    bool geparst = false;
};

TEST_F(IBPTest, ChannelsOneToFortyWithTheirNames)
{
    EXPECT_EQ(treiber->Praefix(), QStringLiteral("IBP-"));
    EXPECT_EQ(treiber->InputAnz(), 2);
    EXPECT_EQ(treiber->OutputAnz, 0);
    treiber->SimStart();
    const TCate* c = treiber->getCate();
    EXPECT_EQ(c->BaudRate(), TBaudRate::br9600);
    EXPECT_EQ(c->Databits(), TDataBits::db8);
    EXPECT_FALSE(c->Multimeter);
    treiber->SimStop();
    TIBPAInPort& p = *treiber->Port();
    const struct {
        int wunsch, ergebnis;
    } faelle[] = {{5, 5}, {0, 1}, {41, 40}, {3, 3}};
    for (const auto& f : faelle) {
        p.setChannelCount(f.wunsch);
        EXPECT_EQ(p.Pinanzahl(), f.ergebnis) << f.wunsch;
    }
    EXPECT_EQ(p.PinListe[2]->KurzName, QStringLiteral("CH3"));
    EXPECT_TRUE(p.PinListe[2]->Name.endsWith(QStringLiteral(" 3")));

    // The dialog's count reaches the pins; a stored driver brings its count back.
    treiber->CHInt = 7;
    treiber->ComInt = 3;
    treiber->setKonfigData();
    EXPECT_EQ(treiber->InputAnz(), 7);
    const QByteArray daten = StreamBytes([&](TWriter& w) { treiber->writeToStream(w); });
    TIBP gelesen;
    EXPECT_EQ(ReadBytes(daten, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.InputAnz(), 7);
    EXPECT_EQ(gelesen.ComIndex(), 3);
}

class IBPKonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

TEST_F(IBPTest, ChannelRowOfTheDialog)
{
    TBTHardware b(QStringLiteral("TIBP"));
    auto& ibp = static_cast<TIBP&>(*b.Hardware);
    TSpinProp* spin = nullptr;
    HardwareDienste().CreateKonfigDlg = [&](TIOInterface&) {
        auto d = std::make_unique<IBPKonfigSkript>();
        d->Script = [&](TScriptedPropDialog& dlg) {
            for (auto& row : dlg.PropScrollBox().PropList)
                if (auto* s = dynamic_cast<TSpinProp*>(row.get()))
                    spin = s;
            if (!spin)
                return 2;
            EXPECT_EQ(spin->Value(), 2);
            EXPECT_EQ(spin->Min, 1);
            EXPECT_EQ(spin->Max, 40);
            EXPECT_EQ(spin->Wdth, 90);
            spin->SetValue(12);
            return 1;
        };
        return std::unique_ptr<TKonfigDialog>(std::move(d));
    };
    EXPECT_EQ(b.ShowDlg(), 1);
    HardwareDienste().CreateKonfigDlg = nullptr;
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(ibp.InputAnz(), 12);
    EXPECT_EQ(b.A_Pin.size(), 12u);
}

TEST_F(IBPTest, StartsAsksAndSplitsTheLineOntoThePins)
{
    dev->on("hdm\r", FakeDevice::Reply::whole("12.5 / 7\n"));
    treiber->Port()->setChannelCount(3);
    treiber->getPinListe();
    treiber->SimStart();
    laufen(490);
    EXPECT_TRUE(dev->received().isEmpty()) << "the device's 500 ms before the start command";
    laufen(10);
    EXPECT_EQ(empfangen(7), QByteArray("HDMCMO\r"));
    treiber->MachEsJetzt();
    EXPECT_EQ(empfangen(11), QByteArray("HDMCMO\rhdm\r"));
    ASSERT_TRUE(serialkit::waitUntil([&] {
        treiber->MachEsJetzt();
        return treiber->getInput(0) == 12.5L;
    }));
    EXPECT_EQ(treiber->getInput(1), 7.0L);
    EXPECT_EQ(treiber->getInput(2), 0.0L);
    // 500 ms after the line: the steps meanwhile ask nothing.
    for (int i = 0; i < 1000; ++i)
        treiber->MachEsJetzt();
    laufen(490);
    EXPECT_EQ(dev->received().size(), 11);
    laufen(20);
    EXPECT_EQ(empfangen(15), QByteArray("HDMCMO\rhdm\rhdm\r"));
    treiber->SimStop(); // "HDMCMF" (the restart below shows it: a pty drops it with the stop's purge)
}

// Holds the driver's write of a request until the device's answer has arrived at the port: the
// quickest answer there can be, come before the write returns.
class SchnelleAntwort : public serialkit::LineBoard {
public:
    explicit SchnelleAntwort(const TCate& c) : cate_(c) {}
    void change(const serialkit::LineChange&) override
    {
        if (!scharf)
            return;
        scharf = false;
        const uint32_t vorher = cate_.Ankuenfte();
        serialkit::waitUntil([&] { return cate_.Ankuenfte() != vorher; }, 10000);
    }
    bool cts() const override { return false; }
    std::atomic<bool> scharf{false};

private:
    const TCate& cate_;
};

// Each answer is taken however quickly it comes; a field that is no number is no reading: the
// line counts as refused and every pin keeps its value.
TEST_F(IBPTest, QuickAnswersAreTakenAndFieldsAreNumbersOrNothing)
{
    const struct {
        QByteArray zeile;
        std::vector<long double> pins; // from 9, 9, 9
        int verworfen;
    } faelle[] = {
        {"1/2/3\n", {1, 2, 3}, 0},
        {" 1.5 / -2 \r\n", {1.5L, -2, 0}, 0},
        {"1/abc/3\n", {9, 9, 9}, 1}, // a refused line changes no pin
        {"2x.5/4\n", {9, 9, 9}, 1},
        {"/5/nan\n", {9, 9, 9}, 1},
    };
    serialkit::SimulatedLines lines;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.zeile.toStdString());
        // Each case on a line of its own: the stop command of the case before, which a pty
        // delivers or drops with the stop's purge as its scheduling falls, reaches no device.
        dev.reset();
        pty->replug();
        dev = std::make_unique<FakeDevice>(*pty);
        dev->on("hdm\r", FakeDevice::Reply::whole(f.zeile));
        treiber.reset(static_cast<TIBP*>(TreiberKlassen().Create(klasse())));
        treiber->setComIndex(3);
        treiber->Port()->setChannelCount(3);
        treiber->getPinListe();
        treiber->SimStart();
        SchnelleAntwort schnell(*treiber->getCate());
        lines.setBoard(&schnell);
        laufen(500);
        ASSERT_EQ(empfangen(7), QByteArray("HDMCMO\r"));
        for (auto& pin : treiber->Port()->PinListe)
            pin->SetStatus(9);
        schnell.scharf = true;
        treiber->MachEsJetzt(); // "hdm", answered before the write returns
        ASSERT_FALSE(schnell.scharf) << "asked";
        for (int i = 0; i < 3; ++i)
            treiber->MachEsJetzt();
        for (size_t k = 0; k < f.pins.size(); ++k)
            EXPECT_EQ(treiber->getInput(int(k)), f.pins[k]) << "CH" << k + 1;
        EXPECT_EQ(treiber->VerworfeneAntworten, f.verworfen);
        EXPECT_FALSE(treiber->KeineAntwort());
        lines.setBoard(nullptr);
        treiber->SimStop();
    }
}

// Five periods of a request without its line: the device is stopped, and started again once the
// line has been quiet for the stale time (a line carries nothing of its request).
TEST_F(IBPTest, ASilentDeviceIsRestartedAfterAQuietLineAndKeepsItsValues)
{
    dev->on("hdm\r", FakeDevice::Reply::whole("1/2\n"));
    treiber->SimStart();
    laufen(510);
    ASSERT_TRUE(serialkit::waitUntil([&] {
        treiber->MachEsJetzt();
        return treiber->getInput(1) == 2.0L;
    }));
    dev.reset(); // from here on nobody answers
    dev = std::make_unique<FakeDevice>(*pty);
    laufen(4000);
    EXPECT_EQ(empfangen(4), QByteArray("hdm\r"));
    laufen(1500); // the periods count from the request, not from the pause before it
    EXPECT_EQ(empfangen(11), QByteArray("hdm\rHDMCMF\r")) << "five periods without a line";
    EXPECT_TRUE(treiber->KeineAntwort());
    laufen(4900);
    EXPECT_EQ(dev->received(), QByteArray("hdm\rHDMCMF\r")) << "the line is quiet first";
    laufen(200);
    EXPECT_TRUE(empfangen(22).startsWith("hdm\rHDMCMF\rHDMCMO\rhdm\r")) << "then the start and a request";
    EXPECT_EQ(treiber->getInput(0), 1.0L) << "the values stay";
    laufen(5000);
    EXPECT_EQ(empfangen(29).count("HDMCMF\r"), 2) << "and again five periods of a request on";
    treiber->SimStop();
}

TEST_F(BK1856DTest, CommandsOnePerHundredMillisecondsInTheirOrder)
{
    enum { GATE, MODE, HOLD, REMOTE };
    antwortet("10.0000000 kHz\r");
    EXPECT_EQ(treiber->Praefix(), QStringLiteral("BKP-"));
    EXPECT_EQ(treiber->OutputAnz, 4);
    EXPECT_EQ(treiber->InputAnz(), 3);
    treiber->SimStart();
    EXPECT_TRUE(treiber->getCate()->Multimeter);
    treiber->setOutput(REMOTE, 5.0L);
    treiber->setOutput(MODE, 1.0L);
    treiber->setOutput(GATE, -1.0L);
    treiber->MachEsJetzt();
    for (int i = 0; i < 1000; ++i) // the pass rate stays: steps inside the pause send nothing
        treiber->MachEsJetzt();
    EXPECT_EQ(empfangen(3), QByteArray("R1\r"));
    laufenBeantwortet(100);
    laufenBeantwortet(100);
    laufenBeantwortet(100);
    EXPECT_EQ(empfangen(12), QByteArray("R1\rF2\rG0\rD0\r"));
    EXPECT_EQ(treiber->OutputState(GATE), 0.0L) << "limited and written back";

    // Unchanged: only the display request; MODE 7 goes out as 4.
    laufenBeantwortet(100);
    treiber->setOutput(MODE, 7.0L);
    laufenBeantwortet(200);
    EXPECT_EQ(empfangen(21), QByteArray("R1\rF2\rG0\rD0\rD0\rF5\rD0\r"));
    EXPECT_EQ(treiber->OutputState(MODE), 4.0L);

    // REMOTE off and on again sends MODE and GATE anew; /HOLD low sends H1.
    treiber->setOutput(REMOTE, 0.0L);
    laufenBeantwortet(200);
    treiber->setOutput(REMOTE, 5.0L);
    laufenBeantwortet(300);
    treiber->setOutput(HOLD, 5.0L);
    laufenBeantwortet(200);
    EXPECT_EQ(empfangen(42).mid(21), QByteArray("R0\rD0\rR1\rF5\rG0\rH0\rD0\r"));
    treiber->SimStop();
}

TEST_F(BK1856DTest, ReplyGivesValueDataAndUnitABadOneIsCounted)
{
    antwortet("10.0000000 kHz\r");
    treiber->SimStart();
    ASSERT_TRUE(serialkit::waitUntil([&] {
        treiber->MachEsJetzt();
        return treiber->getInput(0) == 10000.0L;
    }));
    EXPECT_EQ(treiber->getStringInput(1), QStringLiteral("10.0000000"));
    EXPECT_EQ(treiber->getStringInput(2), QStringLiteral(" kHz"));
    // Each refused reply keeps the next "D0" back until the line has been quiet.
    for (const QByteArray& schlecht : {QByteArray("--------   MHz\r"), QByteArray(70, 'x') + '\r'}) {
        antwortet(schlecht);
        const int vorher = treiber->VerworfeneAntworten;
        laufenBeantwortet(100);
        ASSERT_TRUE(serialkit::waitUntil([&] {
            treiber->MachEsJetzt();
            return treiber->VerworfeneAntworten > vorher;
        }));
        clock.clock.advanceMs(treiber->Ruhe.RuheMs);
    }
    antwortet("1.5000000  MHz\r");
    ASSERT_TRUE(serialkit::waitUntil([&] {
        laufenBeantwortet(10);
        return treiber->getInput(0) == 1.5e6L;
    }));
    EXPECT_EQ(treiber->VerworfeneAntworten, 3) << "no number, a reply longer than any and its rest";
    // A line nobody asked for is no reading.
    dev->send("2.0000000  MHz\r");
    ASSERT_TRUE(serialkit::waitUntil([&] {
        treiber->MachEsJetzt();
        return treiber->VerworfeneAntworten == 4;
    }));
    EXPECT_EQ(treiber->getInput(0), 1.5e6L);
    treiber->getResources();
    EXPECT_FALSE(treiber->Resources.last().contains(QStringLiteral("(keine Antwort)")));
    antwortet({}); // the counter falls silent: VALUE stays, the resources say so
    clock.clock.advanceMs(treiber->Ruhe.RuheMs);
    laufen(2100);
    treiber->getResources();
    EXPECT_TRUE(treiber->Resources.last().contains(QStringLiteral("(keine Antwort), verworfene Antworten: 4")))
        << treiber->Resources.last().toStdString();
    EXPECT_EQ(treiber->getInput(0), 1.5e6L);
    treiber->SimStop();

    const struct {
        const char* anzeige;
        const char* einheit;
        long double wert;
    } faelle[] = {{"10.0000000", " kHz", 10000}, {"  2.500000", " mHz", 2.5e-3L}, {"  1.000000", " GHz", 1e9L},
                  {"  3.000000", " us ", 3e-6L}, {" 50.000000", " ns ", 5e-8L}, {"  7.000000", " Hz ", 7}};
    for (const auto& f : faelle) {
        long double w = 0;
        ASSERT_TRUE(BK1856DWert(f.anzeige, f.einheit, w)) << f.einheit;
        EXPECT_NEAR(double(w), double(f.wert), double(f.wert) * 1e-12) << f.einheit;
    }
}

TEST_F(BK1856DTest, RecordComIndexAsTaggedInt)
{
    const QByteArray data = StreamBytes([&](TWriter& w) { treiber->writeToStream(w); });
    const QByteArray basis = StreamBytes([&](TWriter& w) { treiber->TIOInterface::writeToStream(w); });
    const QByteArray com = StreamBytes([](TWriter& w) { w.WriteInteger(int32_t(3)); });
    EXPECT_EQ(data, basis + com);
    FuzzKorpusAblegen("serialdev", data);
    TBK1856D gelesen;
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.ComIndex(), 3);
}

} // namespace
