#include "drivers/modules/rotix3.h"

#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/support/serialkit.h"
#include "tests/support/vexomodul.h"
#include "tests/drivers/modules/vexonetz_testhelper.h"

#include <gtest/gtest.h>

#include <memory>

using serialkit::FakeDevice;
using serialkit::VexoModul;

namespace {

QByteArray rotix3Bytes(uint8_t befehl, int32_t wert)
{
    const auto a = Rotix3Anfrage(befehl, wert);
    return QByteArray(reinterpret_cast<const char*>(a.data()), int(a.size()));
}

void setze(TPin& p, long double v)
{
    p.angeschlossen = true;
    p.SetStatus(v);
}

TEST(Rotix3Codec, RequestAndReplyBytes)
{
    EXPECT_EQ(rotix3Bytes('H', 1234).toHex(), QByteArray("48d2040000"));
    EXPECT_EQ(rotix3Bytes('G', -2).toHex(), QByteArray("47feffffff"));
    EXPECT_EQ(rotix3Bytes(0, 0).toHex(), QByteArray("0000000000"));

    const struct {
        uint16_t wort;
        uint8_t richtung;
    } richtungen[] = {{0x00, 0xFF}, {0x01, 0xFB}, {0x3F, 0x03}, {0x7F, 0x03}};
    for (const auto& f : richtungen)
        EXPECT_EQ(Rotix3Richtung(f.wort), f.richtung) << f.wort;
    EXPECT_EQ(Rotix3Ausgaenge(0x41), 0x04) << "the FREQ pin (bit 6) is no output of port D";

    QByteArray r(21, '\0');
    r[0] = char(0x15);
    r[2] = char(0xFC);
    r[3] = char(0xFE), r[4] = r[5] = r[6] = char(0xFF); // CN1 -2
    r[7] = char(0x10);                                   // CN2 16
    r[14] = char(0x80);                                  // CN3 INT32_MIN
    r[15] = r[16] = char(0xFF);                          // Z1 -1
    r[19] = char(0xFF), r[20] = char(0x7F);              // Z3 32767
    TRotix3Antwort a;
    ASSERT_TRUE(Rotix3AntwortLesen(reinterpret_cast<const uint8_t*>(r.constData()), 21, a));
    EXPECT_EQ(a.Zaehler, (std::array<int32_t, 6>{-2, 16, INT32_MIN, -1, 0, 32767}));
    EXPECT_EQ(a.PinB, 0x15);
    EXPECT_EQ(a.PinD, 0xFC);
    for (int n : {0, 20, 22})
        EXPECT_FALSE(Rotix3AntwortLesen(reinterpret_cast<const uint8_t*>(r.constData()), n, a)) << n;
}

// A TQUIRBA_Incr on COM 3 with the encoder module's device end on the pty.
class Rotix3SerialTest : public VexoSerialTest<TQUIRBA_Incr> {
protected:
    Rotix3SerialTest() : VexoSerialTest("TQUIRBA_Incr", VexoModul::Rotix3, 0) {}
    // One request and its reply; the command sent.
    char austausch()
    {
        const QByteArray a = VexoSerialTest::austausch();
        return a.isEmpty() ? '?' : a[0];
    }
    TQUIRBA_IncrCounterPort& zaehler(int i) { return *treiber->Kern.Zaehler[size_t(i)]; }
};

TEST_F(Rotix3SerialTest, PortsPinsNamesLineAndRecord)
{
    EXPECT_EQ(treiber->BiboName(), QStringLiteral("Vexo / Rotix3"));
    EXPECT_EQ(treiber->Praefix(), QStringLiteral("Vexo"));
    QStringList ports;
    for (auto& p : treiber->PortListe)
        ports << p->Name;
    EXPECT_EQ(ports, QStringList({"Counter CN1", "Counter CN2", "Counter CN3", "Counter Z1", "Counter Z2", "Counter Z3",
                                  "Port B (read) ", "Port C (read) ", "Port D (read) ", "Port D (write) ",
                                  "Data Direction D (HI=INPUT)"}));
    auto& z2 = zaehler(4);
    EXPECT_EQ(z2.PinListe[0]->Name, QStringLiteral("Count Z2 (read)"));
    EXPECT_EQ(z2.PinListe[1]->Name, QStringLiteral("Count Z2 (write)"));
    EXPECT_EQ(z2.PinListe[2]->KurzName, QStringLiteral("|LD2"));
    EXPECT_EQ(z2.PinListe[3]->Name, QStringLiteral("Reset Z2"));
    const auto& d = treiber->Kern.PortOutD->PinListe;
    ASSERT_EQ(d.size(), 7u);
    EXPECT_EQ(d[0]->Name, QStringLiteral("Port D (write) 2"));
    EXPECT_EQ(d[6]->Name, QStringLiteral("FREQ D6"));
    EXPECT_EQ(d[6]->HighValue, 255);
    EXPECT_EQ(treiber->Kern.PortDirD->PinListe[0]->KurzName, QStringLiteral("DRD2"));
    // Circuit-driven: write, load, reset of six counters, D2-D7 and FREQ, six directions.
    EXPECT_EQ(treiber->OutputAnz, 6 * 3 + 7 + 6);
    EXPECT_EQ(treiber->InputAnz(), 6 + 18);

    const TCate* c = treiber->getCate();
    EXPECT_EQ(c->BaudRate(), TBaudRate::br57600);
    EXPECT_EQ(c->Parity(), TParity::None);
    EXPECT_EQ(c->Stopbits(), TStopBits::sb1);

    treiber->RequestDelay = 250;
    const QByteArray rec = StreamBytes([&](TWriter& w) { treiber->writeToStream(w); });
    const QByteArray basis = StreamBytes([&](TWriter& w) { treiber->TIOInterface::writeToStream(w); });
    EXPECT_EQ(rec.mid(basis.size(), 1), QByteArray("\x03", 1)) << "the COM index as one raw byte";
    TQUIRBA_Incr b;
    EXPECT_EQ(ReadBytes(rec, [&](TReader& r) { b.readFromStream(r); }), 0);
    EXPECT_EQ(b.ComIndex(), 3);
    EXPECT_EQ(b.RequestDelay, 250);
}

// Every run begins with the directions, the outputs and FREQ, changed or not; then plain reads.
TEST_F(Rotix3SerialTest, EveryRunSendsDirectionsOutputsAndFreqFirst)
{
    setze(treiber->Kern.PortOutD->PinListe[6].operator*(), 17.4L);
    setze(*treiber->Kern.PortOutD->PinListe[1], 5); // D3
    for (int lauf = 0; lauf < 2; ++lauf) {
        modul.vergessen();
        start();
        for (int i = 0; i < 4; ++i)
            austausch();
        EXPECT_EQ(modul.befehle(), QByteArray("ZYX\0", 4)) << lauf;
        const auto a = modul.anfragen();
        EXPECT_EQ(a[0].toHex(), QByteArray("5aff000000")) << "all DRD low: every pin an output";
        EXPECT_EQ(a[1].toHex(), QByteArray("5908000000"));
        EXPECT_EQ(a[2].toHex(), QByteArray("5811000000"));
        treiber->SimStop();
    }
    start();
    modul.vergessen();
    setze(*treiber->Kern.PortDirD->PinListe[0], 5); // DRD2 high: D2 an input
    austausch();
    austausch();
    EXPECT_EQ(modul.anfragen()[0].toHex(), QByteArray("5afb000000"));
    EXPECT_EQ(modul.rotix3().richtung, 0xFB);
}

TEST_F(Rotix3SerialTest, FallingEdgesResetAndLoadOneCommandEach)
{
    start();
    for (int i = 0; i < 4; ++i)
        austausch();
    modul.vergessen();

    // Rising edges send nothing.
    setze(zaehler(0).Ruecksetzen(), 5);
    setze(zaehler(5).Ruecksetzen(), 5);
    setze(zaehler(1).Laden(), 5);
    austausch();
    EXPECT_EQ(modul.befehle(), QByteArray(1, '\0'));

    // CN1 and Z3 reset in one pass: "A" first, "F" with the next request.
    setze(zaehler(0).Ruecksetzen(), 0);
    setze(zaehler(5).Ruecksetzen(), 0);
    austausch();
    austausch();
    austausch();
    EXPECT_EQ(modul.befehle(), QByteArray("\0AF\0", 4));

    // The load pin of CN2 falls while its write pin holds 1234.4.
    modul.vergessen();
    setze(*zaehler(1).PinListe[1], 1234.4L);
    setze(zaehler(1).Laden(), 0);
    austausch();
    EXPECT_EQ(modul.anfragen()[0].toHex(), QByteArray("48d2040000"));
    EXPECT_EQ(modul.rotix3().zaehler[1], 1234);
}

TEST_F(Rotix3SerialTest, ReplySetsCountersAndPorts)
{
    VexoModul::Rotix3Stand s;
    s.zaehler = {-2, 7, 70000, -1, 2, 3};
    s.pinB = 0x21;
    s.pinC = 0x3F;
    s.pinD = 0xFC;
    modul.setRotix3(s);
    modul.setForm(VexoModul::Stuecke); // the reply in pieces: collected over passes
    start();
    austausch();
    EXPECT_EQ(zaehler(0).Wert().GetStatus(), -2);
    EXPECT_EQ(zaehler(2).Wert().GetStatus(), 70000);
    EXPECT_EQ(zaehler(3).Wert().GetStatus(), -1);
    EXPECT_EQ(treiber->Kern.PortInB->getPortWord(), 0x21);
    EXPECT_EQ(treiber->Kern.PortInC->getPortWord(), 0x3F);
    EXPECT_EQ(treiber->Kern.PortInD->getPortWord(), 0x3F);
}

// A short reply changes no pin; a silent module is asked again after the stale-answer time and
// shows it on its resource line; once it answers, values flow.
TEST_F(Rotix3SerialTest, ShortOrMissingRepliesChangeNoPinAndAreAskedAgain)
{
    VexoModul::Rotix3Stand s;
    s.zaehler = {5, 6, 7, 8, 9, 10};
    modul.setRotix3(s);
    modul.setForm(VexoModul::Kurz, 15);
    start();
    treiber->MachEsJetzt();
    ASSERT_TRUE(serialkit::waitUntil([&] {
        treiber->MachEsJetzt();
        return treiber->Gesammelt() == 15;
    }));
    EXPECT_TRUE(treiber->Ausstehend());
    clock.clock.advanceMs(treiber->Frist.FristMs);
    treiber->MachEsJetzt();
    EXPECT_FALSE(treiber->Ausstehend());
    EXPECT_EQ(zaehler(0).Wert().GetStatus(), 0);
    EXPECT_EQ(treiber->VerworfeneAntworten, 1);
    EXPECT_TRUE(treiber->KeineAntwort());

    modul.setForm(VexoModul::Stumm);
    modul.vergessen();
    // A reply carries nothing of its request: the next waits until the line has been quiet.
    for (int i = 0; i < 5; ++i)
        treiber->MachEsJetzt();
    EXPECT_TRUE(modul.anfragen().empty()) << "no request before the line was quiet";
    clock.clock.advanceMs(treiber->Ruhe.RuheMs);
    treiber->MachEsJetzt();
    ASSERT_TRUE(serialkit::waitUntil([&] { return modul.anfragen().size() == 1; }));
    for (int i = 0; i < 5; ++i)
        treiber->MachEsJetzt();
    EXPECT_EQ(modul.anfragen().size(), 1u) << "no new request while the reply may still come";
    clock.clock.advanceMs(treiber->Frist.FristMs);
    treiber->MachEsJetzt();
    treiber->getResources();
    EXPECT_TRUE(treiber->Resources.last().contains(QStringLiteral("Com 3 (keine Antwort)"))) << treiber->Resources.last().toStdString();
    clock.clock.advanceMs(treiber->Ruhe.RuheMs);
    treiber->MachEsJetzt();
    ASSERT_TRUE(serialkit::waitUntil([&] { return modul.anfragen().size() == 2; }));
    EXPECT_EQ(modul.befehle(), QByteArray("ZZ")) << "after a silence the module may have been powered anew";

    modul.setForm(VexoModul::Ganz);
    clock.clock.advanceMs(treiber->Frist.FristMs);
    treiber->MachEsJetzt();
    clock.clock.advanceMs(treiber->Ruhe.RuheMs); // the quiet line is over: the next step asks
    austausch();
    EXPECT_EQ(zaehler(0).Wert().GetStatus(), 5);
    EXPECT_EQ(zaehler(5).Wert().GetStatus(), 10);
    treiber->getResources();
    EXPECT_FALSE(treiber->Resources.last().contains(QStringLiteral("keine Antwort")));
}

class Rotix3NetzTest : public VexoNetzTest<TQUIRBA_Rotix3_NET> {
protected:
    Rotix3NetzTest() : VexoNetzTest(VexoModul::Rotix3, LanboxRotix3)
    {
        for (auto& port : treiber->PortListe)
            for (auto& pin : port->PinListe)
                if (pin->Direction == pdOutput)
                    setze(*pin, 0);
    }
    TQUIRBA_IncrCounterPort& zaehler(int i) { return *treiber->Kern.Zaehler[size_t(i)]; }
};

TEST_F(Rotix3NetzTest, NamesRecordAndTunnelledFrames)
{
    EXPECT_EQ(treiber->BiboName(), QStringLiteral("Lanbox / Rotix3"));
    EXPECT_EQ(treiber->LanboxTyp(), 4);
    EXPECT_EQ(treiber->RequestDelay, 200);
    treiber->RequestDelay = 70;
    const QByteArray rec = StreamBytes([&](TWriter& w) { treiber->writeToStream(w); });
    const QByteArray basis = StreamBytes([&](TWriter& w) { treiber->TIOInterface::writeToStream(w); });
    EXPECT_EQ(rec.mid(basis.size()), StreamBytes([&](TWriter& w) {
                  w.WriteString(box.address());
                  w.WriteInteger(int32_t(box.port()));
                  w.WriteInteger(70);
              }));

    start();
    austausch();
    const auto rx = box.received();
    ASSERT_FALSE(rx.isEmpty());
    EXPECT_EQ(rx.last().toHex(), QByteArray("545844415441") + "5aff000000" + "1500");
}

// Edges are taken in every pass, also while stopped; the start forgets those before it.
TEST_F(Rotix3NetzTest, EdgesBeforeTheStartAreForgottenThoseAfterItGoOut)
{
    setze(zaehler(0).Ruecksetzen(), 5);
    treiber->MachEsJetzt();
    setze(zaehler(0).Ruecksetzen(), 0);
    treiber->MachEsJetzt(); // CN1 reset taken while stopped
    start();
    setze(zaehler(1).Ruecksetzen(), 5);
    austausch();
    setze(zaehler(1).Ruecksetzen(), 0);
    for (int i = 0; i < 3; ++i)
        austausch();
    EXPECT_EQ(modul.befehle(), QByteArray("ZBYX"));
}

// A silent module: one request, its reply given up after the reply time, then nothing for
// 20 s plus the request delay; the pins keep their values and the resource line says why.
// Once it answers, values flow and the outputs go out anew.
TEST_F(Rotix3NetzTest, SilentModuleBacksOffThenValuesFlow)
{
    VexoModul::Rotix3Stand s;
    s.zaehler = {11, 0, 0, 0, 0, 0};
    modul.setRotix3(s);
    start();
    austausch();
    EXPECT_EQ(zaehler(0).Wert().GetStatus(), 11);

    box.setSilent(true);
    modul.vergessen();
    box.clearReceived();
    clock.clock.advanceMs(200);
    treiber->MachEsJetzt();
    ASSERT_TRUE(treiber->Requested);
    ASSERT_TRUE(serialkit::waitUntil([&] { return box.count("TXDATA") == 1; }));
    clock.clock.advanceMs(treiber->AntwortFrist);
    treiber->MachEsJetzt();
    EXPECT_FALSE(treiber->Requested);
    EXPECT_TRUE(treiber->Stumm());
    EXPECT_EQ(treiber->WaitForReconnect, 20000);
    treiber->getResources();
    EXPECT_TRUE(treiber->Resources.last().endsWith(QStringLiteral("(keine Antwort)"))) << treiber->Resources.last().toStdString();
    EXPECT_EQ(zaehler(0).Wert().GetStatus(), 11);

    box.setSilent(false);
    clock.clock.advanceMs(20000 + 200 - treiber->AntwortFrist - 1);
    treiber->MachEsJetzt();
    EXPECT_FALSE(treiber->Requested) << "still backing off";
    EXPECT_EQ(box.count("TXDATA"), 1);

    s.zaehler[0] = 12;
    modul.setRotix3(s);
    clock.clock.advanceMs(treiber->AntwortFrist + 1);
    austausch();
    EXPECT_EQ(zaehler(0).Wert().GetStatus(), 12);
    EXPECT_FALSE(treiber->Stumm());
    EXPECT_EQ(modul.befehle().left(1), QByteArray("Z")) << "the module may have been powered anew";
}

// A datagram of the wrong length is no reply: dropped and counted, no pin changes, and the
// exchange waits for its own; none comes, so the module is silent and backs off.
TEST_F(Rotix3NetzTest, AWrongLengthDatagramIsNoReplyAndTheExchangeWaitsForItsOwn)
{
    VexoModul::Rotix3Stand s;
    s.zaehler = {7, 0, 0, 0, 0, 0};
    modul.setRotix3(s);
    modul.setForm(VexoModul::Kurz, 20);
    start();
    austausch();
    EXPECT_EQ(treiber->VerworfeneAntworten, 1);
    EXPECT_EQ(treiber->WaitForReconnect, 20000);
    EXPECT_TRUE(treiber->Stumm());
    EXPECT_EQ(zaehler(0).Wert().GetStatus(), 0);
    modul.setForm(VexoModul::Ganz);
    clock.clock.advanceMs(20000);
    austausch();
    EXPECT_EQ(zaehler(0).Wert().GetStatus(), 7);
    EXPECT_FALSE(treiber->Stumm());
}

} // namespace
