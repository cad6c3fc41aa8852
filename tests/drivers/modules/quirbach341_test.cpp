#include "drivers/modules/quirbach341.h"

#include "base/propdialog.h"
#include "base/typedstream.h"
#include "hardware/geraetesuche.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "tests/drivers/usb/usb_testhelper.h"
#include "tests/support/logfang.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

using standin::hub;

namespace {

// The converter behind CH341StreamI2C: each transfer returns the result of the command sent
// before (12 bits, left-aligned in two bytes) and takes the new one. Results come by command
// byte, else by channel code (the mode bits ignored), else from `naechste` in order.
class Wandler {
public:
    Wandler()
    {
        // The lambda keeps a pointer to this object, so the Wandler has to stay in place while
        // drivers step, and one created later takes over the hub.
        hub().setResponder([this](const QString& call) {
            if (!call.startsWith(QStringLiteral("CH341StreamI2C(")))
                return;
            // 15 is the length of "CH341StreamI2C(", and chopped drops the closing bracket. The
            // field at index 2 holds the written bytes in hex; the second byte is the command, or
            // 0 if fewer than two were sent.
            const QStringList teile = call.mid(15).chopped(1).split(QLatin1Char(','));
            const QByteArray gesendet = QByteArray::fromHex(teile.value(2).toLatin1());
            const auto kommando = uint8_t(gesendet.size() > 1 ? gesendet[1] : 0);
            int v = 0;
            // Looked up by the previous command, because this transfer delivers that command's
            // result. A value in proKommando goes out as it stands, one in proKanal is first
            // encoded for the mode asked for, and without a source the result is 0.
            if (auto it = proKommando.find(letztes); it != proKommando.end())
                v = it->second;
            else if (auto k = proKanal.find(kanalCode(letztes)); k != proKanal.end())
                v = kodiert(letztes, k->second);
            else if (!naechste.isEmpty())
                v = naechste.takeFirst();
            QByteArray antwort;
            // The upper eight bits go first and the lower four fill the top of the second byte:
            // 0x9BF goes out as 0x9B 0xF0.
            antwort.append(char(v >> 4)).append(char((v & 15) << 4));
            hub().setData(QStringLiteral("CH341StreamI2C"), antwort);
            // Set after the answer is built. Done earlier, a command would get its own result and
            // the lag of one transfer would be lost.
            letztes = kommando;
            kommandos << kommando;
        });
    }
    // Takes the lambda out of the hub before the maps and lists it uses are gone.
    ~Wandler() { hub().setResponder(nullptr); }
    // The converter's result for an input of x mV under a command: unipolar 0 .. 4095; bipolar
    // up to 2047, below 0 with bit 11 set (as the driver decodes it); a pair's polarity bit swaps.
    static int kodiert(uint8_t kommando, int x)
    {
        // Bit 7 clear marks a pair and bit 6 its swapped inputs, so -1600 mV under 0x48 becomes
        // 1600.
        if (!(kommando & 0x80) && (kommando & 0x40))
            x = -x;
        if (kommando & 0x08)
            return std::clamp(x, 0, 4095);
        if (x >= 0)
            return std::min(x, 2047);
        // -1600 gives 0x800 | 447 = 0x9BF. From -2047 downwards the offset is held at 0 and the
        // result stays 0x800.
        return 0x800 | std::max(x + 2047, 0);
    }
    // The channel code of a command: without the mode bit, and for a pair without its polarity.
    static uint8_t kanalCode(uint8_t k)
    {
        // 0xD8 gives 0xD0, and the pair commands 0x00 and 0x48 both give 0x00. One entry in
        // proKanal therefore serves a channel while the driver changes its mode.
        k &= 0xF0;
        return k & 0x80 ? k : uint8_t(k & ~0x40);
    }

    std::map<uint8_t, int> proKommando;
    std::map<uint8_t, int> proKanal; // input in mV by channel code 0x80, 0xC0 ... (see kodiert)
    QList<int> naechste;
    QList<uint8_t> kommandos;
    // Before the first transfer there is no previous command; 0x80 lets that transfer answer for
    // channel 0 in bipolar mode.
    uint8_t letztes = 0x80;
};

// The D0-D5 levels of a run of CH341SetOutput calls, in order.
QList<int> pegel()
{
    QList<int> r;
    // The levels are the fourth argument, written in decimal.
    for (const QString& c : hub().callsOf(QStringLiteral("CH341SetOutput")))
        r << c.section(QLatin1Char(','), 3).chopped(1).toInt();
    return r;
}

// The bits a relay board's shift register takes: D5 at each rising edge of D3.
QList<int> geschoben(const QList<int>& p)
{
    QList<int> bits;
    // Starts at the second level, since an edge needs a predecessor. The highest output comes out
    // first: output 2 alone reads 0 0 0 0 0 1 0 0.
    for (int i = 1; i < p.size(); ++i)
        if ((p[i] & 0x08) && !(p[i - 1] & 0x08))
            bits << ((p[i] & 0x20) ? 1 : 0);
    return bits;
}

// The 24-bit words of a DAC bit stream: D4 sampled where D2 goes high, within each D0-low frame.
QList<uint32_t> worte(const QByteArray& strom)
{
    QList<uint32_t> r;
    uint32_t w = 0;
    int n = 0;
    for (int i = 0; i < strom.size(); ++i) {
        const auto b = uint8_t(strom[i]);
        // D0 high closes the frame. A word counts with exactly 24 clocks, so a cut or overlong
        // frame shows as a missing word and not as a wrong value; further bytes with D0 high find
        // n at 0 and add nothing.
        if (b & 0x01) {
            if (n == 24)
                r << w;
            w = 0;
            n = 0;
        } else if ((b & 0x04) && i > 0 && !(uint8_t(strom[i - 1]) & 0x04)) {
            w = (w << 1) | ((b & 0x10) ? 1u : 0u);
            ++n;
        }
    }
    return r;
}

// The bytes sent are the third argument of CH341BitStreamSPI, in hex.
QByteArray stromVon(const QString& call) { return QByteArray::fromHex(call.section(QLatin1Char(','), 2).chopped(1).toLatin1()); }

class QuirbaCh341Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unloading comes before the first driver is made, so that its start loads the library
        // from the path set here and not one kept from an earlier test.
        hub().reset();
        UnloadCh341Library();
        Ch341Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_CH341));
        schnell = SimSchnell;
        SimSchnell = true;
    }
    void TearDown() override
    {
        treiber.reset();
        hub().reset();
        UnloadCh341Library();
        Ch341Bibliothek().setPath(QString());
        SimSchnell = schnell;
    }
    // Makes the driver through the class registry and checks its type. The driver made before is
    // destroyed here, which ends the life of references from an earlier call. OnSleeping moves the
    // fake clock by 1 ms per call, so time passes while the driver waits.
    template <class T>
    T& neu(const char* klasse)
    {
        treiber.reset(TreiberKlassen().Create(QString::fromLatin1(klasse)));
        auto* t = dynamic_cast<T*>(treiber.get());
        EXPECT_NE(t, nullptr);
        treiber->OnSleeping = [this] { uhr.clock.advanceMs(1); };
        return *t;
    }
    // Hooks the clock in again after SimStart, so that the following steps have it whatever the
    // start does with OnSleeping.
    void start()
    {
        treiber->SimStart();
        treiber->OnSleeping = [this] { uhr.clock.advanceMs(1); };
    }
    void schritt() { treiber->MachEsJetzt(); }

    // Time stands still unless a test or OnSleeping advances it, which is what lets the tests
    // check limits to the millisecond.
    platform::ScopedFakeClock uhr;
    usbtest::Warnungen warnungen;
    std::unique_ptr<TIOInterface> treiber;
    bool schnell = false;
};

TEST_F(QuirbaCh341Test, DacFramesOnlyWhenAChannelChanges)
{
    auto& t = neu<TQUIRBA_DAC>("TQUIRBA_DAC");
    EXPECT_EQ(t.OutputAnz, 2);
    EXPECT_EQ(t.OutKurzName(0), QStringLiteral("A"));
    // The index appears as the first argument of the library calls. A value other than 0 shows
    // that it is really passed on.
    t.BasisAdresse = 3;
    t.SetBasisAdresse();
    start();
    EXPECT_EQ(hub().calls(), (QStringList{"CH341OpenDevice(3)", "CH341Set_D5_D0(3,63,1)"}));

    hub().clearCalls();
    t.setOutput(0, 1.000L);
    t.setOutput(1, 4.095L);
    schritt();
    QStringList spi = hub().callsOf(QStringLiteral("CH341BitStreamSPI"));
    ASSERT_EQ(spi.size(), 1);
    EXPECT_TRUE(spi[0].startsWith(QStringLiteral("CH341BitStreamSPI(3,100,")));
    const QByteArray strom = stromVon(spi[0]);
    // Two frames of 50 bytes each, one per channel. D0 is low at the start of the first and high
    // again in its last byte, number 49.
    ASSERT_EQ(strom.size(), 100);
    EXPECT_EQ(uint8_t(strom[0]), 0x00);
    EXPECT_EQ(uint8_t(strom[49]), 0x01);
    // The top byte selects the channel, and below it stands the value in mV shifted left by four:
    // 1.000 V is 1000 * 16 = 0x3E80, and 4.095 V is 4095 * 16 = 0xFFF0.
    EXPECT_EQ(worte(strom), (QList<uint32_t>{0x003E80, 0x21FFF0}));

    hub().clearCalls();
    schritt();
    EXPECT_TRUE(hub().calls().isEmpty()) << "unchanged: nothing sent";

    t.setOutput(1, 2.0L);
    schritt();
    spi = hub().callsOf(QStringLiteral("CH341BitStreamSPI"));
    ASSERT_EQ(spi.size(), 1);
    EXPECT_EQ(worte(stromVon(spi[0])), (QList<uint32_t>{0x003E80, 0x217D00})) << "B alone changed: both frames";

    treiber->SimStop();
    for (const QString& c : hub().calls())
        EXPECT_TRUE(c.contains(QStringLiteral("(3,")) || c.endsWith(QStringLiteral("(3)"))) << c.toStdString();
    EXPECT_EQ(hub().calls().last(), QStringLiteral("CH341CloseDevice(3)"));
}

TEST_F(QuirbaCh341Test, RelayByteShiftedOutAndSentAgainEachRun)
{
    auto& t = neu<TQUIRBA_Lumbo>("TQUIRBA_Lumbo");
    EXPECT_EQ(t.OutputAnz, 8);
    EXPECT_EQ(t.OutKurzName(7), QStringLiteral("REL8"));
    t.setOutput(0, 5.0L);
    t.setOutput(7, 5.0L);
    start();
    hub().clearCalls();
    schritt();
    const QList<int> p = pegel();
    EXPECT_EQ(geschoben(p), (QList<int>{1, 0, 0, 0, 0, 0, 0, 1}));
    // The next checks reach back two levels, so a shorter run has to end the test here.
    ASSERT_GE(p.size(), 3);
    EXPECT_EQ(p[p.size() - 2], 0x01) << "latched with D0";
    EXPECT_EQ(p.last(), 0x00);
    // Outputs 0 and 7 are on: 0x01 | 0x80 = 0x81.
    EXPECT_EQ(t.OldByte(), 0x81);
    for (const QString& c : hub().callsOf(QStringLiteral("CH341SetOutput")))
        EXPECT_TRUE(c.startsWith(QStringLiteral("CH341SetOutput(0,63,63,"))) << c.toStdString();

    hub().clearCalls();
    schritt();
    EXPECT_TRUE(pegel().isEmpty()) << "unchanged: nothing sent";

    // The board may have been switched meanwhile: a new run sends the byte it has, even the same,
    // and a run with every relay off sends that too.
    treiber->SimStop();
    start();
    hub().clearCalls();
    schritt();
    EXPECT_EQ(geschoben(pegel()), (QList<int>{1, 0, 0, 0, 0, 0, 0, 1}));
    treiber->SimStop();
    t.setOutput(0, 0.0L);
    t.setOutput(7, 0.0L);
    start();
    hub().clearCalls();
    schritt();
    EXPECT_EQ(geschoben(pegel()), (QList<int>{0, 0, 0, 0, 0, 0, 0, 0}));
}

// One pipelined step from a given state: what is stored, the mode afterwards, the commands sent.
TEST_F(QuirbaCh341Test, AdcScanStep)
{
    auto& t = neu<TQUIRBA_ADC>("TQUIRBA_ADC");
    start();
    // The mode columns hold the command bits themselves: 8 for unipolar, 0x40 for swapped inputs.
    // Channel 9 is sent as 0x10, and after its change as 0x10 | 0x40 | 0x08 = 0x58. A second
    // command in a row means that the mode changed within the step and the channel was asked
    // again. A result at the end of a range, such as bipolar 2047 or unipolar 0, changes the mode
    // without being stored.
    const struct {
        const char* fall;
        int kanal;
        uint8_t unipolar, inverted;
        int roh;
        int32_t ergebnis;
        uint8_t unipolarDanach, invertedDanach;
        QList<uint8_t> kommandos;
    } faelle[] = {
        {"bipolar 800", 0, 0, 0, 0x320, 800, 0, 0, {0x80}},
        {"bipolar 1600 goes unipolar, sent again", 0, 0, 0, 0x640, 1600, 8, 0, {0x80, 0x88}},
        {"unipolar 400 goes bipolar", 0, 8, 0, 400, 400, 0, 0, {0x88, 0x80}},
        {"bit 11 as the formula gives it", 0, 0, 0, 0xF9C, -99, 0, 0, {0x80}},
        {"bipolar 2047 not stored", 0, 0, 0, 0x7FF, 111, 8, 0, {0x80, 0x88}},
        {"unipolar 0 not stored", 3, 8, 0, 0, 111, 0, 0, {0xD8, 0xD0}},
        {"pair -1600 goes unipolar inverted", 8, 0, 0, 0x9BF, -1600, 8, 0x40, {0x00, 0x48}},
        {"pair unipolar inverted 1700", 8, 8, 0x40, 1700, -1700, 8, 0x40, {0x48}},
        {"pair -2046 not stored", 9, 0, 0, 0x801, 111, 8, 0x40, {0x10, 0x58}},
        {"pair unipolar 300 back to bipolar", 11, 8, 0x40, 300, -300, 0, 0, {0x78, 0x30}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // A new converter per row, so the recorded commands start empty. It holds one result; a
        // second transfer in the same step gets 0, which must not replace the stored value.
        Wandler w;
        w.naechste = {f.roh};
        auto& port = *t.ADCPort;
        port.ReadChannel = f.kanal;
        port.ChannelCount = f.kanal;
        port.Unipolar.fill(0);
        port.Inverted.fill(0);
        port.Unipolar[size_t(f.kanal)] = f.unipolar;
        // Inverted has entries for the pairs alone, so channel 8 is at index 0.
        if (f.kanal >= 8)
            port.Inverted[size_t(f.kanal - 8)] = f.inverted;
        // 111 marks an untouched entry: rows that expect it show that the reading was not stored.
        port.ReadResults.fill(111);
        ASSERT_TRUE(port.ScanNextChannel());
        EXPECT_EQ(port.ReadResults[size_t(f.kanal)], f.ergebnis);
        EXPECT_EQ(port.Unipolar[size_t(f.kanal)], f.unipolarDanach);
        if (f.kanal >= 8) {
            EXPECT_EQ(port.Inverted[size_t(f.kanal - 8)], f.invertedDanach);
        }
        EXPECT_EQ(w.kommandos, f.kommandos);
        EXPECT_EQ(port.ReadChannel, f.kanal);
    }
}

TEST_F(QuirbaCh341Test, AdcPinsFollowTheScanAndDisabledChannelsAreSkipped)
{
    auto& t = neu<TQUIRBA_ADC>("TQUIRBA_ADC");
    EXPECT_EQ(t.InputAnz(), 12);
    EXPECT_EQ(t.InKurzName(8), QStringLiteral("DIF01"));
    // Leaves channels 0 and 1 in the scan.
    for (int k = 2; k < 12; ++k)
        t.ADCPort->PinListe[size_t(k)]->Options[QuirbaOptionAus] = 1;
    // A value left over from before, which the start has to clear although the channel is not
    // read.
    t.ADCPort->PinListe[5]->SetStatus(3.0L);
    t.getPinListe();
    Wandler w;
    w.proKanal = {{0x80, 0x320}, {0xC0, 0x100}};
    start();
    EXPECT_EQ(t.getInput(5), 0.0L) << "a disabled channel shows 0 from the start";
    EXPECT_TRUE(hub().calls().contains(QStringLiteral("CH341SetStream(0,2)")));
    // A step that finds no channel before the end of the list only starts it again.
    for (int i = 0; i < 9; ++i)
        schritt();
    // Nine steps give six commands, because one step in three goes to starting the list again. The
    // readings 0x320 = 800 mV and 0x100 = 256 mV must reach their own pins although the converter
    // answers one transfer late.
    EXPECT_EQ(w.kommandos, (QList<uint8_t>{0x80, 0xC0, 0x80, 0xC0, 0x80, 0xC0}));
    EXPECT_NEAR(double(t.getInput(0)), 0.800, 1e-9);
    EXPECT_NEAR(double(t.getInput(1)), 0.256, 1e-9);
}

TEST_F(QuirbaCh341Test, RequestDelayOnThePerformanceCounter)
{
    auto& t = neu<TQUIRBA_ADC>("TQUIRBA_ADC");
    t.RequestDelay = 50;
    Wandler w;
    start();
    // The first step sends at once and the second is held back. 49 ms later the line is still
    // quiet; at 50 ms the next command is due.
    schritt();
    schritt();
    EXPECT_EQ(w.kommandos.size(), 1);
    uhr.clock.advanceMs(49);
    schritt();
    EXPECT_EQ(w.kommandos.size(), 1);
    uhr.clock.advanceMs(1);
    schritt();
    EXPECT_EQ(w.kommandos.size(), 2);
}

TEST_F(QuirbaCh341Test, Pt100Formula)
{
    // u1 is the voltage over thermometer and shunt, u2 the one over the shunt. The resistance is
    // (u1 - u2) / u2 * shunt: (2000 - 1375) / 1375 * 220 = 100 ohms, which is 0 °C. With u2 at 0
    // there is no current to divide by, and the function returns false.
    const struct {
        int32_t u1, u2;
        long double shunt;
        bool gibt;
        double grad;
    } faelle[] = {
        {2000, 1375, 220, true, 0.0},
        {3585, 2200, 220, true, 100.0}, // 138.5 ohms
        {1000, 0, 220, false, 0},
        {5, 1, 1.0e12L, false, 0}, // far beyond the curve: no real solution
    };
    for (const auto& f : faelle) {
        long double t = -1;
        EXPECT_EQ(TQUIRBA_ADC_PT100::Temperatur(f.u1, f.u2, f.shunt, t), f.gibt) << f.u1 << '/' << f.u2;
        if (f.gibt) {
            EXPECT_NEAR(double(t), f.grad, 1e-6);
        }
    }
}

TEST_F(QuirbaCh341Test, Pt100PassEndsAtAZeroShuntVoltage)
{
    auto& t = neu<TQUIRBA_ADC_PT100>("TQUIRBA_ADC_PT100");
    EXPECT_EQ(t.InputAnz(), 4);
    EXPECT_EQ(t.InKurzName(0), QStringLiteral("T1"));
    Wandler w;
    // 138.5 ohms on every thermometer (100 °C), but T2's shunt voltage is 0.
    w.proKanal = {{0x80, 3585}, {0xC0, 2200}, {0x90, 3585}, {0xD0, 0},   {0xA0, 3585},
                  {0xE0, 2200}, {0xB0, 3585}, {0xF0, 2200}};
    // The first passes end early: an odd input not yet read (or read at the end of the bipolar
    // range, which is not stored) counts as 0 until its unipolar reading comes in.
    start();
    for (int i = 0; i < 30; ++i)
        schritt();
    EXPECT_NEAR(double(t.getInput(0)), 100.0, 1e-6);
    EXPECT_EQ(t.getInput(1), 0.0L) << "no temperature where U2 is 0";
    EXPECT_NEAR(double(t.getInput(2)), 100.0, 1e-6) << "the next pass goes on after it";
    EXPECT_NEAR(double(t.getInput(3)), 100.0, 1e-6);
    // At most 26 transfers per step on average, so a pass that went round without end would be
    // noticed.
    EXPECT_LE(w.kommandos.size(), 30 * 13 * 2);
    // With a shunt voltage again, T2 has to recover without a new start.
    w.proKanal[0xD0] = 2200;
    for (int i = 0; i < 30; ++i)
        schritt();
    EXPECT_NEAR(double(t.getInput(1)), 100.0, 1e-6);
}

// A thermometer disabled in its pin dialog is not read: its two channels are skipped and it
// shows 0.
TEST_F(QuirbaCh341Test, Pt100SkipsADisabledThermometer)
{
    auto& t = neu<TQUIRBA_ADC_PT100>("TQUIRBA_ADC_PT100");
    t.ADCPort->PinListe[1]->Options[QuirbaOptionAus] = 1;
    Wandler w;
    w.proKanal = {{0x80, 3585}, {0xC0, 2200}, {0x90, 3585}, {0xD0, 2200}, {0xA0, 3585},
                  {0xE0, 2200}, {0xB0, 3585}, {0xF0, 2200}};
    start();
    for (int i = 0; i < 30; ++i)
        schritt();
    EXPECT_NEAR(double(t.getInput(0)), 100.0, 1e-6);
    EXPECT_EQ(t.getInput(1), 0.0L);
    // T3 still gets the readings of its own channels 0xA0 and 0xE0; leaving T2 out must not shift
    // the later ones.
    EXPECT_NEAR(double(t.getInput(2)), 100.0, 1e-6);
    EXPECT_FALSE(w.kommandos.contains(uint8_t(0x90)) || w.kommandos.contains(uint8_t(0xD0)))
        << "channels 2 and 3 are never asked";
}

TEST_F(QuirbaCh341Test, ModuleFailingMidRunIsReportedOnceAndReopened)
{
    auto& t = neu<TQUIRBA_ADC>("TQUIRBA_ADC");
    for (int k = 2; k < 12; ++k)
        t.ADCPort->PinListe[size_t(k)]->Options[QuirbaOptionAus] = 1;
    Wandler w;
    w.proKanal = {{0x80, 0x320}, {0xC0, 0x100}};
    start();
    for (int i = 0; i < 4; ++i)
        schritt();
    // A copy, to compare with the array after the failure.
    const auto vorher = t.ADCPort->ReadResults;
    hub().setResult(QStringLiteral("CH341StreamI2C"), 0);
    hub().clearCalls();
    // Other inputs than before, so that a result stored in spite of the failure would differ from
    // the copy.
    w.proKanal = {{0x80, 0x111}, {0xC0, 0x222}};
    for (int i = 0; i < 5; ++i)
        schritt();
    EXPECT_EQ(t.ADCPort->ReadResults, vorher) << "a failed transfer stores nothing";
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_EQ(hub().callsOf(QStringLiteral("CH341StreamI2C")).size(), 1) << "closed after the failure";
    EXPECT_EQ(hub().callsOf(QStringLiteral("CH341CloseDevice")).size(), 1);
    EXPECT_NEAR(double(t.getInput(0)), 0.800, 1e-9) << "inputs kept";

    hub().setResult(QStringLiteral("CH341StreamI2C"), 1);
    hub().clearCalls();
    uhr.clock.advanceMs(1999);
    schritt();
    EXPECT_TRUE(hub().calls().isEmpty()) << "reopened at most every 2000 ms";
    uhr.clock.advanceMs(1);
    schritt();
    // The stream mode is set again after opening, before the next transfer.
    EXPECT_EQ(hub().calls().mid(0, 2), (QStringList{"CH341OpenDevice(0)", "CH341SetStream(0,2)"}));
    // Enough steps for several rounds over both channels, since the first result after the
    // reopening may belong to an earlier command.
    for (int i = 0; i < 9; ++i)
        schritt();
    EXPECT_NEAR(double(t.getInput(0)), 0x111 / 1000.0, 1e-9);
    EXPECT_NEAR(double(t.getInput(1)), 0x222 / 1000.0, 1e-9);
    ASSERT_EQ(warnungen.liste.size(), 2) << "failing, and back";
    EXPECT_TRUE(warnungen.liste[1].endsWith(GeraetAntwortetWieder(QStringLiteral("#0"))));
}

TEST_F(QuirbaCh341Test, DacSendsAnewOnceTheModuleIsBack)
{
    auto& t = neu<TQUIRBA_DAC>("TQUIRBA_DAC");
    // The module is missing from the start, yet the run goes on and the output set meanwhile has
    // to go out after the reopening.
    hub().setResult(QStringLiteral("CH341OpenDevice"), 0);
    start();
    EXPECT_EQ(warnungen.liste.size(), 1) << "not there at the start: said once";
    t.setOutput(0, 1.0L);
    schritt();
    EXPECT_TRUE(hub().callsOf(QStringLiteral("CH341BitStreamSPI")).isEmpty());
    hub().setResult(QStringLiteral("CH341OpenDevice"), 1);
    uhr.clock.advanceMs(2000);
    schritt();
    ASSERT_EQ(hub().callsOf(QStringLiteral("CH341BitStreamSPI")).size(), 1);

    EXPECT_EQ(warnungen.liste.size(), 2) << "back";
    hub().setResult(QStringLiteral("CH341BitStreamSPI"), 0);
    t.setOutput(0, 2.0L);
    schritt();
    schritt();
    EXPECT_EQ(warnungen.liste.size(), 3) << "one notice per change: failing again";
    hub().setResult(QStringLiteral("CH341BitStreamSPI"), 1);
    hub().clearCalls();
    uhr.clock.advanceMs(2000);
    schritt();
    const QStringList spi = hub().callsOf(QStringLiteral("CH341BitStreamSPI"));
    ASSERT_EQ(spi.size(), 1);
    // The 2.0 V whose transfer failed is sent without a new change of the output. B was not set
    // and goes along as 0.
    EXPECT_EQ(worte(stromVon(spi[0])), (QList<uint32_t>{0x007D00, 0x210000}));
}

// The relay board's open asks nothing of it, so only a relay byte that went through shows it
// back: a bus that fails for seconds, the board opened again every 2 s meanwhile, is one outage
// (one line, one notice), and back once, when the relays went out again.
TEST_F(QuirbaCh341Test, LumboWhoseBusFailsIsToldOncePerChange)
{
    auto& t = neu<TQUIRBA_Lumbo>("TQUIRBA_Lumbo");
    serialkit::LogFang log;
    // folge gives the positions in this list in the order the lines were logged: 0 for the outage,
    // 1 for the return.
    const QStringList zeilen = {GeraetAusfallZeile(t.Name, QStringLiteral("#0")),
                                GeraetWiederOffenZeile(t.Name, QStringLiteral("#0"))};
    t.setOutput(2, 5.0L);
    start();
    schritt();
    ASSERT_EQ(geschoben(pegel()), (QList<int>{0, 0, 0, 0, 0, 1, 0, 0}));
    hub().setResult(QStringLiteral("CH341SetOutput"), 0);
    // 12 s at one try every 2 s, so several reopenings fall into one outage, and none of them may
    // count as a return.
    for (const uint64_t bis = uhr.clock.tickMs() + 12000; uhr.clock.tickMs() < bis; uhr.clock.advanceMs(10))
        schritt();
    EXPECT_GE(hub().callsOf(QStringLiteral("CH341OpenDevice")).size(), 5) << "looked for every 2 s";
    EXPECT_EQ(log.folge(zeilen), std::vector<int>({0}));
    EXPECT_EQ(warnungen.zustaende.size(), 1) << warnungen.zustaende.join(u'\n').toStdString();

    hub().clearResult(QStringLiteral("CH341SetOutput"));
    hub().clearCalls();
    for (const uint64_t bis = uhr.clock.tickMs() + 4000; uhr.clock.tickMs() < bis; uhr.clock.advanceMs(10))
        schritt();
    // Compares the first byte sent after the return.
    EXPECT_EQ(geschoben(pegel()).mid(0, 8), (QList<int>{0, 0, 0, 0, 0, 1, 0, 0})) << "the relays the circuit holds";
    EXPECT_EQ(log.folge(zeilen), std::vector<int>({0, 1}));
    ASSERT_EQ(warnungen.zustaende.size(), 2);
    EXPECT_TRUE(warnungen.zustaende[1].endsWith(GeraetAntwortetWieder(QStringLiteral("#0"))));
}

TEST_F(QuirbaCh341Test, MissingLibraryIsReportedNamingTheModule)
{
    Ch341Bibliothek().setPath(QStringLiteral("/nonexistent/libch341.so"));
    UnloadCh341Library();
    const struct {
        const char* klasse;
        const char* name;
    } faelle[] = {{"TQUIRBA_DAC", "USB DAC"}, {"TQUIRBA_Lumbo", "USB Lumbo"}, {"TQUIRBA_ADC", "USB ADC"},
                  {"TQUIRBA_ADC_PT100", "USB ADC(PT100)"}};
    for (const auto& f : faelle) {
        // Counted per class: the start and the step together give one notice.
        warnungen.liste.clear();
        neu<TIOInterface>(f.klasse);
        start();
        schritt();
        ASSERT_EQ(warnungen.liste.size(), 1) << f.klasse;
        EXPECT_TRUE(warnungen.liste[0].startsWith(QString::fromLatin1(f.name) + QStringLiteral(" |")))
            << warnungen.liste[0].toStdString();
        treiber->SimStop();
        EXPECT_TRUE(hub().calls().isEmpty());
    }
}

TEST_F(QuirbaCh341Test, DialogRowsAndPinDialog)
{
    auto& t = neu<TQUIRBA_ADC_PT100>("TQUIRBA_ADC_PT100");
    {
        usbtest::Dialog d(t);
        const QStringList namen = d.namen();
        // The four rows have to follow each other in this order; rows before or after them are
        // left open.
        EXPECT_EQ(namen.mid(namen.indexOf(QStringLiteral("Gerät")), 4),
                  (QStringList{"Gerät", "Optionen", "Request Delay [ms]", "Bibliothek"}));
        d.zeile<TSpinProp>(QStringLiteral("Gerät"))->SetValue(7);
        d.zeile<TSpinProp>(QStringLiteral("Request Delay [ms]"))->SetValue(200);
        d.schliessen(true);
    }
    EXPECT_EQ(t.BasisAdresse, 7);
    EXPECT_EQ(t.RequestDelay, 200);

    auto* dlg = dynamic_cast<TScriptedPropDialog*>(Default_Dlg);
    ASSERT_NE(dlg, nullptr);
    TPin& pin = *t.ADCPort->PinListe[1];
    QStringList zeilen;
    // Runs in place of the user when the pin dialog opens. Returning 1 accepts the changes, 2
    // cancels them.
    dlg->Script = [&](TScriptedPropDialog& d) {
        for (auto& row : d.PropScrollBox().PropList) {
            zeilen << row->Name;
            if (auto* c = dynamic_cast<TCheckProp*>(row.get()))
                c->SetChecked(true);
            if (auto* s = dynamic_cast<TSpinProp*>(row.get()))
                s->SetValue(330);
        }
        return 1;
    };
    t.ConfigClick(&pin);
    EXPECT_EQ(zeilen, (QStringList{"Kanal deaktivieren", "R shunt [OHM]"}));
    EXPECT_EQ(pin.Options[QuirbaOptionAus], 1);
    EXPECT_EQ(pin.Options[QuirbaOptionShunt], 330);
    dlg->Script = [&](TScriptedPropDialog& d) {
        for (auto& row : d.PropScrollBox().PropList)
            if (auto* c = dynamic_cast<TCheckProp*>(row.get()))
                c->SetChecked(false);
        return 2;
    };
    t.ConfigClick(&pin);
    // The script refers to local variables of this test and must not stay in the shared dialog
    // after it.
    dlg->Script = nullptr;
    EXPECT_EQ(pin.Options[QuirbaOptionAus], 1) << "Cancel changes nothing";
}

TEST_F(QuirbaCh341Test, AdcRecordKeepsReferenceAndDelay)
{
    auto& t = neu<TQUIRBA_ADC>("TQUIRBA_ADC");
    t.VREF = 2500;
    t.RequestDelay = 300;
    t.BasisAdresse = 4;
    QByteArray bytes;
    {
        // The writer is flushed before the block ends; otherwise bytes still in its buffer would
        // be missing from the record.
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        TWriter w(b);
        t.writeToStream(w);
        w.FlushBuffer();
    }
    TQUIRBA_ADC u;
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    TReader r(b);
    u.readFromStream(r);
    EXPECT_EQ(u.VREF, 2500);
    EXPECT_EQ(u.RequestDelay, 300);
    EXPECT_EQ(u.BasisAdresse, 4);
    // The reader must take exactly what was written, or the data following in a larger stream
    // would be read from the wrong place.
    EXPECT_TRUE(r.EndOfStream());
}

} // namespace
