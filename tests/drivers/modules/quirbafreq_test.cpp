/*
 * Checks the FREQ module's protocol in two layers. The codec tests call the functions that turn
 * pin values into a ten-byte request, work out the generators' frequencies from it, and read a
 * 33-byte reply into frequency, period and count. The driver tests then run the same exchange over
 * a serial line and over a network box, with VexoModul playing the module and giving whole, split,
 * short or no replies. Time comes from a fake clock, so deadlines, quiet times and back-offs pass
 * when a test advances it.
 */
#include "drivers/modules/quirbafreq.h"

#include "base/typedstream.h"
#include "drivers/modules/pinnix.h"
#include "hardware/treiberklassen.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/support/logfang.h"
#include "tests/support/serialkit.h"
#include "tests/support/vexomodul.h"
#include "tests/drivers/modules/vexonetz_testhelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using serialkit::FakeDevice;
using serialkit::VexoModul;

namespace {

TEST(FreqCodec, RequestAndGeneratorValues)
{
    // Generator 1 runs from 18432000 Hz: mode 2 gives 18432000 / (2 * (99 + 1)) = 92160, mode 3
    // gives 18432000 / 256 = 72000. Its pulse width in modes 1 and 3 is CP1 / 256, so 64 is 25 %.
    // The mode byte holds the clock in the low bits, the reset edge in bit 3, MD1 from bit 4 and
    // TB2 from bit 6. Values out of range are held at the limit: SC1 9 becomes 7, MD1 5 becomes 3
    // and together they give 0x37.
    const struct {
        const char* fall;
        std::function<void(TFreqEingaben&)> setze;
        uint8_t control, modeSource, vref;
        long double f1, pw1, th2, tl2, pw2;
    } faelle[] = {
        {"clock 1, mode 2, CP1 99", [](TFreqEingaben& e) { e.SC1 = 1, e.MD1 = 2, e.CP1 = 99; }, 0, 0x21, 3, 92160, 50, 0, 0, 0},
        {"CP1 255 stops generator 1", [](TFreqEingaben& e) { e.SC1 = 1, e.MD1 = 2, e.CP1 = 255; }, 0, 0x21, 3, 0, 50, 0, 0, 0},
        {"mode 3, CP1 128", [](TFreqEingaben& e) { e.SC1 = 1, e.MD1 = 3, e.CP1 = 128; }, 0, 0x31, 3, 72000, 50, 0, 0, 0},
        {"mode 1, CP1 64", [](TFreqEingaben& e) { e.SC1 = 2, e.MD1 = 1, e.CP1 = 64; }, 0, 0x12, 3, 2304000.0L / 2 / 255, 25, 0, 0, 0},
        {"time base 1, 1000/3000", [](TFreqEingaben& e) { e.TB2 = 1, e.TH2 = 1000, e.TL2 = 3000; }, 0, 0x40, 3, 0, 50, 0.5L, 1.5L, 25},
        {"TL2 0: no pulse", [](TFreqEingaben& e) { e.TB2 = 1, e.TH2 = 1000, e.TL2 = 0; }, 0, 0x40, 3, 0, 50, 0, 0, 0},
        {"GT 3 with B2 and D6", [](TFreqEingaben& e) { e.GT = 3, e.DOUT[0] = e.DOUT[4] = true; }, 0x8B, 0, 3, 0, 50, 0, 0, 0},
        {"GT 12 stays a gate", [](TFreqEingaben& e) { e.GT = 12; }, 0x07, 0, 3, 0, 50, 0, 0, 0},
        {"GT -1, SC1 9, MD1 5", [](TFreqEingaben& e) { e.GT = -1, e.SC1 = 9, e.MD1 = 5; }, 0, 0x37, 3, 0, 0, 0, 0, 0},
        {"read only, internal 1.1 V", [](TFreqEingaben& e) { e.NurLesen = true; }, 0, 0, 0x83, 0, 50, 0, 0, 0},
        {"VCC", [](TFreqEingaben& e) { e.VRefSel = 1; }, 0, 0, 1, 0, 50, 0, 0, 0},
        {"EXTERNAL", [](TFreqEingaben& e) { e.VRefSel = 0; }, 0, 0, 0, 0, 50, 0, 0, 0},
        {"counter reset edge", [](TFreqEingaben& e) { e.ResetKante = true; }, 0, 0x08, 3, 0, 50, 0, 0, 0},
    };
    for (const auto& f : faelle) {
        // Fresh inputs for each row, so a row sets just what it is about.
        TFreqEingaben e;
        e.EC1 = true;
        f.setze(e);
        const quirbafreq::TRequest r = FreqAnfrage(e);
        // The gate time takes the low three bits and the outputs start at bit 3: 3 | 0x08 | 0x80 =
        // 0x8B. A gate of 12 written unchecked would switch B2, hence the limit of 7.
        EXPECT_EQ(r.Control, f.control) << f.fall;
        EXPECT_EQ(r.Gen1_Mode_Source, f.modeSource) << f.fall;
        EXPECT_EQ(r.VREFsel, f.vref) << f.fall;
        const TFreqGeneratoren g = FreqGeneratoren(r);
        EXPECT_NEAR(double(g.F1), double(f.f1), 1e-9) << f.fall;
        EXPECT_EQ(g.PW1, f.pw1) << f.fall;
        EXPECT_NEAR(double(g.TH2), double(f.th2), 1e-12) << f.fall;
        EXPECT_NEAR(double(g.TL2), double(f.tl2), 1e-12) << f.fall;
        EXPECT_EQ(g.PW2, f.pw2) << f.fall;
    }

    TFreqEingaben e;
    e.CP1 = 0x1FF; // low byte
    e.CP3 = 128;
    e.TH2 = 70000; // low 16 bits
    e.TL2 = 2.5L;  // halves to even
    e.CT2 = e.TriggerKante = e.B0Reset = e.B1Sync = e.B4Enable = e.D7Takt = true;
    e.DOUT[5] = true;
    const auto b = FreqAnfrage(e).Bytes();
    // Sixteen-bit values go low byte first: 70000 - 65536 = 4464 = 0x1170 is sent as 70 11, and
    // TL2 2.5 becomes 2, sent as 02 00. CP1 0x1FF leaves ff in the second byte.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.data()), 10).toHex(), QByteArray("00ff800070110200ff03"));
    // 128 / 256 = 50 %.
    EXPECT_EQ(FreqGeneratoren(FreqAnfrage(e)).PW3, 50);
}

TEST(FreqCodec, CounterReading)
{
    TResponse r;
    // One ramp step is 256 / 18432000 s, so 72 steps between the edges are 1 ms, or 1000 Hz. TE is
    // the time since the later edge, 100 - 72 = 28 steps.
    r.Flanke0 = 0, r.Flanke1 = 72, r.Rampe = 100, r.FreqCount = 555;
    TFreqMessung m = FreqMessung(r);
    EXPECT_NEAR(double(m.F), 1000, 1e-9) << "gate 0: unrounded";
    EXPECT_NEAR(double(m.T), 0.001, 1e-15);
    EXPECT_NEAR(double(m.TE), 28 * 256 / 18432000.0, 1e-15);
    EXPECT_EQ(m.CNT, 555);

    // With a gate time set, the frequency is rounded and CNT shows 0, although FreqCount still
    // holds 555.
    r.GateTime = 255;
    m = FreqMessung(r);
    EXPECT_NEAR(double(m.F), 1000, 1e-12) << "four digits";
    EXPECT_EQ(m.CNT, 0);

    // A gated count without a period: the count holds, whatever the elapsed time.
    r = TResponse{};
    r.GateTime = 100, r.FreqCount = 1234, r.Flanke0 = r.Flanke1 = 500, r.Rampe = 90000;
    m = FreqMessung(r);
    EXPECT_EQ(m.F, 1234);
    EXPECT_NEAR(double(m.T), 1.0 / 1234, 1e-15);
    EXPECT_TRUE(m.HatFrequenz);

    // No edge for more than ten periods: the signal stopped.
    r.Flanke0 = 0, r.Flanke1 = 72, r.Rampe = 72 + 721;
    EXPECT_EQ(FreqMessung(r).F, 0);
    r.Rampe = 72 + 720;
    EXPECT_NEAR(double(FreqMessung(r).F), 1000, 1e-9);

    // Nothing measured: T 0, TE not taken.
    EXPECT_FALSE(FreqMessung(TResponse{}).HatFrequenz);
    // No division by a frequency of 0: the period stays 0 as well.
    EXPECT_EQ(FreqMessung(TResponse{}).T, 0);
}

TEST(FreqCodec, DigitsByGateTime)
{
    // The digits are significant ones, so 123.4 with two becomes 120 and 99999.9 with four carries
    // over to 100000. Their number depends on the frequency too: at gate 255, 12345.678 keeps five
    // and 1234567 keeps seven.
    const struct {
        int gate;
        long double f, erwartet;
    } faelle[] = {
        {255, 12345.678L, 12346},      // 5 digits
        {3, 123.4L, 120},              // 2
        {63, 1234567, 1235000},        // 4
        {255, 1234567, 1234567},       // 7
        {100, 1234.5678L, 1234.568L},  // a gate outside the list: 7
        {7, 0.123456L, 0.12346L},      // 5
        {0, 0.0123456789L, 0.01234568L}, // below 0.1: 7 whatever the gate
        {0, 12.3456789L, 12.3456789L}, // gate 0: unrounded
        {31, 99999.9L, 100000},        // 4
        {15, 9.87654L, 9.877L},        // 4
    };
    for (const auto& f : faelle)
        EXPECT_NEAR(double(FrequenzRunden(f.gate, f.f)), double(f.erwartet), double(f.erwartet) * 1e-12)
            << f.gate << ' ' << double(f.f);
}

TEST(FreqCodec, OnlyWholeRepliesWithinRange)
{
    VexoModul::FreqStand s;
    s.adc = {0, 1, 512, 1023, 7, 9};
    QByteArray b = VexoModul::antwortBytes(s);
    ASSERT_EQ(b.size(), 33);
    TResponse r;
    const auto* d = reinterpret_cast<const uint8_t*>(b.constData());
    EXPECT_TRUE(FreqAntwortLesen(d, 33, r));
    EXPECT_EQ(r.ADC[3], 1023);
    EXPECT_FALSE(FreqAntwortLesen(d, 32, r));
    // 1023 is the highest value a ten-bit reading can have; 1024 makes the whole reply invalid,
    // not just this channel.
    s.adc[5] = 1024;
    b = VexoModul::antwortBytes(s);
    r.ADC[5] = 9;
    // The array was assigned anew, so the pointer is taken again and d is no longer used.
    EXPECT_FALSE(FreqAntwortLesen(reinterpret_cast<const uint8_t*>(b.constData()), 33, r));
    EXPECT_EQ(r.ADC[5], 9) << "a refused reply leaves the values";
}

// A TQuirbaFreq on COM 3 with the FREQ module's device end on the pty; it looks for the reply
// every PruefAbstandMs.
class FreqSerialTest : public VexoSerialTest<TQuirbaFreq> {
protected:
    FreqSerialTest() : VexoSerialTest("TQuirbaFreq", VexoModul::Freq, TQuirbaFreq::PruefAbstandMs) {}
    // Reaches a pin by its position in the port, which is how the tests below name inputs and
    // outputs.
    TPin& pin(TIOPort* p, int i) { return *p->PinListe[size_t(i)]; }
};

TEST_F(FreqSerialTest, PortsNamesLineAndRecord)
{
    EXPECT_EQ(treiber->Name, QStringLiteral("QUIRBA Vexo / FREQ"));
    EXPECT_EQ(treiber->BiboName(), QStringLiteral("Vexo / FREQ"));
    QStringList ports, kurz;
    for (auto& p : treiber->PortListe)
        ports << p->Name;
    EXPECT_EQ(ports, QStringList({"Zähler", "ADC", "Port B (read) ", "Port C (read) ", "Port D (read) ", "Digital OUT",
                                  "Generator 1 @D6", "Generator 2 @D3 Pulse", "Generator 3 @B3) 72KHz PWM"}));
    for (auto& p : treiber->Kern.CounterPort->PinListe)
        kurz << p->KurzName;
    EXPECT_EQ(kurz, QStringList({"F", "T", "TE", "CNT", "GT", "|RES"}));
    EXPECT_EQ(treiber->OutputAnz, 18);

    treiber->SimStart();
    TCate* c = treiber->getCate();
    EXPECT_EQ(c->BaudRate(), TBaudRate::br57600);
    ASSERT_TRUE(c->isOpen());
    treiber->setComParams();
    EXPECT_TRUE(c->isOpen()) << "other drivers on the line keep their port";
    treiber->SimStop();

    // Values other than the usual ones, and just one of the four switches on, so that swapped
    // fields in the record would be noticed.
    treiber->Kern.B4CounterEnableInput = true;
    treiber->Kern.ADPort->VRefSel = 1;
    treiber->Kern.ADPort->VREF = 5000;
    treiber->RequestDelay = 40;
    const QByteArray rec = StreamBytes([&](TWriter& w) { treiber->writeToStream(w); });
    const QByteArray basis = StreamBytes([&](TWriter& w) { treiber->TIOInterface::writeToStream(w); });
    // The base class part is cut off by writing it separately. What remains is the COM index, the
    // four switches, the request delay, the reference selection and the reference voltage in mV.
    EXPECT_EQ(rec.mid(basis.size()), StreamBytes([](TWriter& w) {
                  w.WriteInteger(3);
                  for (bool b : {false, true, false, false})
                      w.WriteBoolean(b);
                  for (int v : {40, 1, 5000})
                      w.WriteInteger(v);
              }));
    // A new driver reads the record back, so the values can come from nowhere but the stream.
    TQuirbaFreq b;
    EXPECT_EQ(ReadBytes(rec, [&](TReader& r) { b.readFromStream(r); }), 0);
    EXPECT_EQ(b.ComIndex(), 3);
    EXPECT_TRUE(b.Kern.B4CounterEnableInput);
    EXPECT_EQ(b.Kern.ADPort->VREF, 5000);
    EXPECT_EQ(b.RequestDelay, 40);
}

TEST_F(FreqSerialTest, RequestFromPinsReplyToPins)
{
    pin(treiber->Kern.CounterPort, 4).SetStatus(3); // GT
    pin(treiber->Kern.DOPort, 0).SetStatus(5);      // B2
    pin(treiber->Kern.DOPort, 4).SetStatus(5);      // D6
    pin(treiber->Kern.Gen1Port, 0).SetStatus(1);    // SC1
    pin(treiber->Kern.Gen1Port, 1).SetStatus(2);    // MD1
    pin(treiber->Kern.Gen1Port, 2).SetStatus(99);   // CP1
    VexoModul::FreqStand s;
    s.flanke1 = 72, s.rampe = 100, s.zaehlwert = 42;
    s.pinB = 0x3F, s.pinD = 0x84;
    s.adc = {1023, 512, 0, 0, 0, 0};
    modul.setFreq(s);
    start();
    // 8b is gate 3 with B2 and D6, 63 is CP1 99, and 21 is mode 2 with clock 1; the last byte 03
    // selects the internal reference.
    EXPECT_EQ(austausch().toHex(), QByteArray("8b630021000000002003"));
    // The driver shows the frequency worked out from the request on an output port's pin: 18432000
    // / 200.
    EXPECT_EQ(pin(treiber->Kern.Gen1Port, 4).GetStatus(), 92160);
    auto& z = treiber->Kern.CounterPort->PinListe;
    EXPECT_NEAR(double(z[0]->GetStatus()), 1000, 1e-9);
    EXPECT_NEAR(double(z[1]->GetStatus()), 0.001, 1e-15);
    EXPECT_EQ(z[3]->GetStatus(), 42);
    EXPECT_NEAR(double(treiber->Kern.ADPort->PinListe[0]->GetStatus()), 1.1, 1e-12);
    // 1023 stands for the full reference of 1.1 V, so 512 gives about 0.5505 V.
    EXPECT_NEAR(double(treiber->Kern.ADPort->PinListe[1]->GetStatus()), 1.1 * 512 / 1023, 1e-12);
    EXPECT_EQ(treiber->Kern.PortBIn->getPortWord(), 0x3F);
    // Port D starts at bit 2 of the byte: 0x84 >> 2 = 0x21.
    EXPECT_EQ(treiber->Kern.PortDIn->getPortWord(), 0x21);

    // "|RES" falls: bit 3 of byte 3 in the next request only.
    pin(treiber->Kern.CounterPort, 5).SetStatus(5);
    austausch();
    pin(treiber->Kern.CounterPort, 5).SetStatus(0);
    EXPECT_EQ(uint8_t(austausch()[3]), 0x29);
    EXPECT_EQ(uint8_t(austausch()[3]), 0x21);
}

TEST_F(FreqSerialTest, PiecesCompleteShortRepliesChangeNothingSilenceIsAskedAgain)
{
    VexoModul::FreqStand s;
    s.torzeit = 100, s.zaehlwert = 1234;
    modul.setFreq(s);
    modul.setForm(VexoModul::Stuecke);
    start();
    austausch();
    auto& f = *treiber->Kern.CounterPort->PinListe[0];
    EXPECT_EQ(f.GetStatus(), 1234);

    // The short reply would carry 999, so the 1234 still shown proves that its 20 bytes were not
    // used.
    s.zaehlwert = 999;
    modul.setFreq(s);
    modul.setForm(VexoModul::Kurz, 20);
    treiber->MachEsJetzt();
    ASSERT_TRUE(nachsehenBis([&] { return treiber->Gesammelt() == 20; }));
    EXPECT_TRUE(treiber->Ausstehend());
    // Up to the deadline the request stays open for the missing 13 bytes. Then the collected bytes
    // are dropped and counted as one discarded reply.
    clock.clock.advanceMs(treiber->Frist.FristMs);
    treiber->MachEsJetzt();
    EXPECT_FALSE(treiber->Ausstehend());
    EXPECT_EQ(f.GetStatus(), 1234);
    EXPECT_EQ(treiber->VerworfeneAntworten, 1);

    modul.setForm(VexoModul::Stumm);
    // The next request waits until the line has been quiet for the stale-answer time.
    treiber->MachEsJetzt();
    EXPECT_FALSE(treiber->Ausstehend());
    clock.clock.advanceMs(treiber->Ruhe.RuheMs);
    treiber->MachEsJetzt();
    // Through with the request (silent), before the form changes for the next.
    ASSERT_TRUE(dev->waitAnswered(30));
    clock.clock.advanceMs(treiber->Frist.FristMs);
    treiber->MachEsJetzt();
    treiber->getResources();
    EXPECT_TRUE(treiber->Resources.last().contains(QStringLiteral("(keine Antwort)")));
    modul.setForm(VexoModul::Ganz);
    // The silent request needs the quiet time too before another can be sent.
    clock.clock.advanceMs(treiber->Ruhe.RuheMs);
    austausch();
    EXPECT_EQ(f.GetStatus(), 999);
    // One complete reply ends the outage; no new start is needed.
    EXPECT_FALSE(treiber->KeineAntwort());
}

class FreqNetzTest : public VexoNetzTest<TQuirbaFreqNet> {
protected:
    FreqNetzTest() : VexoNetzTest(VexoModul::Freq, LanboxFreq) {}
    // A run whose first exchange read 500 on the first counter pin; that pin.
    TPin& gestartetMit500()
    {
        // With a gate time and both edges equal there is no period, so the pin shows the count
        // itself.
        st.torzeit = 100, st.zaehlwert = 500;
        modul.setFreq(st);
        start();
        austausch();
        auto& f = *treiber->Kern.CounterPort->PinListe[0];
        EXPECT_EQ(f.GetStatus(), 500);
        return f;
    }
    VexoModul::FreqStand st;
};

TEST_F(FreqNetzTest, ReadOnlyByDefaultRecordAndReply)
{
    EXPECT_EQ(treiber->BiboName(), QStringLiteral("Lanbox / FREQ"));
    EXPECT_EQ(treiber->LanboxTyp(), 3);
    EXPECT_TRUE(treiber->NurLesen);
    const QByteArray rec = StreamBytes([&](TWriter& w) { treiber->writeToStream(w); });
    const QByteArray basis = StreamBytes([&](TWriter& w) { treiber->TIOInterface::writeToStream(w); });
    // After the box's address and port come four switches, the request delay of 200 ms, the
    // reference selection 2 and 1100 mV, and last the read-only switch, which is on by default.
    EXPECT_EQ(rec.mid(basis.size()), StreamBytes([&](TWriter& w) {
                  w.WriteString(box.address());
                  w.WriteInteger(int32_t(box.port()));
                  for (int i = 0; i < 4; ++i)
                      w.WriteBoolean(false);
                  for (int v : {200, 2, 1100})
                      w.WriteInteger(v);
                  w.WriteBoolean(true);
              }));

    VexoModul::FreqStand st;
    // Equal edges and a long ramp: the gated count has to hold however much time has passed.
    st.torzeit = 100, st.zaehlwert = 1234, st.flanke0 = st.flanke1 = 7, st.rampe = 90000;
    st.adc = {0, 0, 0, 1023, 0, 0};
    modul.setFreq(st);
    start();
    // 0x80 marks the request as read only and 3 is the internal reference. Once NurLesen is off,
    // 0x03 remains.
    EXPECT_EQ(uint8_t(austausch()[9]), 0x83);
    auto& z = treiber->Kern.CounterPort->PinListe;
    EXPECT_EQ(z[0]->GetStatus(), 1234);
    EXPECT_NEAR(double(treiber->Kern.ADPort->PinListe[3]->GetStatus()), 1.1, 1e-12);

    treiber->NurLesen = false;
    EXPECT_EQ(uint8_t(austausch()[9]), 0x03);
    const auto rx = box.received();
    EXPECT_EQ(rx.last().mid(16).toHex(), QByteArray("2100")) << "reply length 33, extra 0";
}

// A silent module backs off 20 s; the counter pins keep their values; a reply out of range is
// dropped and counted, and ends no outage.
TEST_F(FreqNetzTest, SilenceKeepsTheCounterPins)
{
    auto& f = gestartetMit500();

    box.setSilent(true);
    box.clearReceived();
    // Lets the request delay of 200 ms pass, so that the next step sends.
    clock.clock.advanceMs(200);
    treiber->MachEsJetzt();
    ASSERT_TRUE(treiber->Requested);
    // The request has to reach the box before the clock passes the deadline, so that the outage
    // comes from the box's silence and not from a request still on its way.
    ASSERT_TRUE(serialkit::waitUntil([&] { return box.count("TXDATA") == 1; }));
    clock.clock.advanceMs(treiber->AntwortFrist);
    treiber->MachEsJetzt();
    EXPECT_TRUE(treiber->Stumm());
    EXPECT_EQ(treiber->WaitForReconnect, 20000);
    EXPECT_EQ(f.GetStatus(), 500);

    box.setSilent(false);
    // 2000 lies above 1023, so the reply has the right length but is refused.
    st.adc[0] = 2000;
    modul.setFreq(st);
    // The back-off of 20000 ms plus the request delay of 200 ms.
    clock.clock.advanceMs(20200);
    austausch();
    EXPECT_EQ(treiber->VerworfeneAntworten, 1);
    EXPECT_TRUE(treiber->Stumm()) << "a refused reply is no answer";
    st.adc[0] = 0;
    st.zaehlwert = 700;
    modul.setFreq(st);
    clock.clock.advanceMs(20200);
    austausch();
    EXPECT_FALSE(treiber->Stumm());
    EXPECT_EQ(f.GetStatus(), 700);
}

// A reply of the wrong length is none: dropped and counted, the exchange waits its time for its
// own, and the module is in an outage as if silent (back-off, one log line, the count on the
// resource line); the first good reply after the back-off ends it with one line.
TEST_F(FreqNetzTest, WrongLengthRepliesAreAnOutage)
{
    auto& f = gestartetMit500();

    serialkit::LogFang log;
    st.zaehlwert = 900;
    modul.setFreq(st);
    modul.setForm(VexoModul::Kurz, 20);
    // The outage shows only after the exchange's time is up, which can take several rounds; the
    // bound of 40 ends the test if it does not come.
    for (int i = 0; i < 40 && !treiber->Stumm(); ++i)
        austausch(100);
    EXPECT_TRUE(treiber->Stumm());
    EXPECT_EQ(treiber->WaitForReconnect, 20000);
    // The short reply counts once, however many rounds the wait took.
    EXPECT_EQ(treiber->VerworfeneAntworten, 1);
    EXPECT_EQ(f.GetStatus(), 500);
    treiber->getResources();
    EXPECT_TRUE(treiber->Resources.last().endsWith(
        QStringLiteral(" (keine Antwort), verworfene Antworten: %1").arg(treiber->VerworfeneAntworten)))
        << treiber->Resources.last().toStdString();
    // One line for the whole outage, not one per round.
    EXPECT_EQ(log.anzahl(QStringLiteral(": keine Antwort")), 1);

    modul.setForm(VexoModul::Ganz);
    clock.clock.advanceMs(20200);
    austausch();
    EXPECT_FALSE(treiber->Stumm());
    // 900 was already in the short replies; it appears now because a whole reply brought it.
    EXPECT_EQ(f.GetStatus(), 900);
    EXPECT_EQ(log.anzahl(QStringLiteral(": antwortet wieder")), 1);
}

} // namespace
