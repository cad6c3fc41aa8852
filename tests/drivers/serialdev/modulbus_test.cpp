#include "drivers/serialdev/modulbus.h"

#include "base/propdialog.h"
#include "base/typedstream.h"
#include "core/bthardware.h"
#include "hardware/hardwaredienste.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/drivers/serialdev/rahmenvektoren_testhelper.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

using serialkit::FakeDevice;

namespace {

TEST(AD210Frame, AnswersAndPwmBytes)
{
    const auto vektoren = RahmenVektoren(QStringLiteral("ad210_frames.txt"));
    ASSERT_GE(vektoren.size(), 5u);
    for (const RahmenVektor& v : vektoren) {
        SCOPED_TRACE("ad210_frames.txt line " + std::to_string(v.zeile));
        ASSERT_EQ(v.bytes.size(), 2);
        const auto w = AD210Wert(uint8_t(v.bytes[0]), uint8_t(v.bytes[1]));
        ASSERT_EQ(w.has_value(), v.wert.has_value());
        if (w) {
            EXPECT_NEAR(double(*w), *v.wert, 1e-12);
        }
    }
    const struct {
        long double wert;
        uint8_t byte;
    } pwm[] = {{300, 255}, {-5, 0}, {127.5L, 128}, {128.5L, 128}, {0.5L, 0}, {254.6L, 255},
               {255, 255}, {std::numeric_limits<long double>::quiet_NaN(), 0}, {12.4L, 12}};
    for (const auto& f : pwm)
        EXPECT_EQ(AD210PwmByte(f.wert), f.byte) << double(f.wert);
}

TEST(ModulBusFrame, OutputModulesFillTheirTemplates)
{
    const TModulBusAusgabeArt& wr64 = *ModulBusAusgabeArt(QStringLiteral("TWR64"));
    const TModulBusAusgabeArt& relint = *ModulBusAusgabeArt(QStringLiteral("TRelInt"));
    auto bytes = [](const TModulBusRahmen& r) { return QByteArray(reinterpret_cast<const char*>(r.Bytes.data()), r.Anzahl); };
    EXPECT_EQ(bytes(ModulBusRahmen(wr64, 3, 2, 0x81)), hex("030281"));
    EXPECT_EQ(bytes(ModulBusRahmen(relint, 5, 7, 0x01)), hex("1b05400100"));
}

TEST(ModulBusFrame, Rd30Bytes)
{
    const struct {
        uint8_t b;
        int eingang, pegel;
    } faelle[] = {{0x85, 5, 1},  {0x45, 5, 0},  {0x05, 5, -1}, {0xC5, 5, 1}, {0x81, 1, 1},
                  {0x9E, 30, 1}, {0x5E, 30, 0}, {0x80, 0, -1}, {0x9F, 0, -1}, {0x40, 0, -1}, {0x1F, 0, -1}};
    for (const auto& f : faelle) {
        const TRD30Meldung m = RD30Meldung(f.b);
        EXPECT_EQ(m.Eingang, f.eingang) << int(f.b);
        if (m.Eingang) {
            EXPECT_EQ(m.Pegel, f.pegel) << int(f.b);
        }
    }
}

// The AD210 as it answers: "@" with its PWM byte silently, ":" and ";" with two bytes each,
// high first; nothing while `stumm`.
struct AD210Board {
    std::atomic<int> kanal[2] = {0, 0};
    std::atomic<int> pwm{-1};
    std::atomic<bool> stumm{false};
    std::atomic<int> beantwortet{0};

    int parse(const QByteArray& p, FakeDevice::Reply& r)
    {
        if (p[0] == '@') {
            if (p.size() < 2)
                return 0;
            pwm = uint8_t(p[1]);
            return 2;
        }
        if (p[0] != ':' && p[0] != ';')
            return -1;
        if (!stumm) {
            const int w = kanal[p[0] == ':' ? 0 : 1];
            QByteArray a;
            a += char(w >> 8);
            a += char(w);
            r = FakeDevice::Reply::whole(a);
            ++beantwortet;
        }
        return 1;
    }
};

class AD210Test : public BoardTest {
protected:
    AD210Test() { ruheZeitraffer = true; }
    TAD210& board()
    {
        dev->onParse([this](const QByteArray& p, FakeDevice::Reply& r) { return fake.parse(p, r); });
        return erzeuge<TAD210>("TAD210");
    }
    TAD210& drv() { return static_cast<TAD210&>(*treiber); }
    // Starts, lets the module settle its 500 ms and steps until the first request went out.
    void anlaufen()
    {
        start();
        treiber->MachEsJetzt();
        clock.clock.advanceMs(TAD210::AnlaufMs);
    }
    bool beantwortet(int n)
    {
        const int ziel = fake.beantwortet + n;
        return schritteBis([&] { return fake.beantwortet >= ziel && !drv().Requested(); });
    }
    AD210Board fake;
};

TEST_F(AD210Test, NamesPinsAndLine)
{
    serialkit::SimulatedLines lines;
    auto& t = board();
    EXPECT_EQ(t.Name, QStringLiteral("AD210"));
    EXPECT_EQ(t.Praefix(), QStringLiteral("AD210-"));
    EXPECT_FALSE(t.Veraltet);
    EXPECT_EQ(t.OutputAnz, 1);
    EXPECT_EQ(t.InputAnz(), 2);
    EXPECT_EQ(t.OutPinName(0), QStringLiteral("PWM [0..255]"));
    EXPECT_EQ(t.OutKurzName(0), QStringLiteral("D1"));
    EXPECT_EQ(t.InPinName(1), QStringLiteral("ADC 2"));
    EXPECT_EQ(t.InKurzName(1), QStringLiteral("A2"));
    EXPECT_EQ(t.PortListe[0]->Name, QStringLiteral("ADC"));
    EXPECT_EQ(t.PortListe[0]->PinListe[0]->ADHighValue, 1023);
    start();
    EXPECT_EQ(lines.settings().back().baud, 38400u);
    EXPECT_EQ(zuletztGesetzt(lines), tcflag_t(CS8));
    treiber->SimStop(); // before the simulated lines go
}

TEST_F(AD210Test, CycleOfPwmAndBothChannels)
{
    board();
    fake.kanal[0] = 0x0100;
    fake.kanal[1] = 0x03FF;
    treiber->setOutput(0, 127.5L);
    start();
    treiber->MachEsJetzt();
    clock.clock.advanceMs(TAD210::AnlaufMs - 1);
    schritte(3);
    EXPECT_TRUE(dev->received().isEmpty()) << "the module settles 500 ms first";
    clock.clock.advanceMs(1);
    ASSERT_TRUE(beantwortet(2));
    EXPECT_NEAR(eingang(0), 7.68, 1e-12);
    EXPECT_NEAR(eingang(1), 30.69, 1e-12);
    ASSERT_TRUE(beantwortet(1));
    EXPECT_EQ(dev->received(), hex("4080" "3a" "3b" "4080" "3a"));
}

TEST_F(AD210Test, RequestsKeepTheirDelay)
{
    auto& t = board();
    t.RequestDelay = 100;
    anlaufen();
    // A line known to trail nothing behind its answers: the delay alone paces the requests.
    CateTabelle.Nachlauf(Com).RuheMs = 0;
    ASSERT_TRUE(schritteBis([&] { return dev->received() == hex("4000"); })) << "the first at once";
    for (const char* naechste : {"3a", "3b", "4000", "3a"}) {
        const qsizetype n = dev->received().size();
        schritte(3);
        EXPECT_EQ(dev->received().size(), n) << "the next request waits for its 100 ms: " << naechste;
        clock.clock.advanceMs(99);
        schritte(2);
        EXPECT_EQ(dev->received().size(), n) << naechste;
        clock.clock.advanceMs(1);
        ASSERT_TRUE(schritteBis([&] { return dev->received().size() == n + qsizetype(strlen(naechste)) / 2; }));
        EXPECT_EQ(dev->received().mid(n), hex(naechste));
        schritteBis([&] { return !t.Requested(); });
    }
}

// A module that does not answer: after 2000 ms the same channel is asked again before anything
// else, and once that is in vain too the state says so; a changed PWM value never waits.
TEST_F(AD210Test, SilentModuleIsAskedAgainAndGetsItsPwm)
{
    board();
    fake.stumm = true;
    fake.kanal[0] = 0x0200;
    anlaufen();
    ASSERT_TRUE(schritteBis([&] { return dev->received() == hex("4000" "3a"); }));
    treiber->setOutput(0, 300);
    ASSERT_TRUE(schritteBis([&] { return fake.pwm == 255; })) << "the PWM byte does not wait";
    EXPECT_FALSE(drv().KeineAntwort());
    clock.clock.advanceMs(TAD210::AntwortFristMs);
    ASSERT_TRUE(schritteBis([&] { return dev->received().endsWith(hex("40ff" "3a")); }));
    EXPECT_FALSE(drv().KeineAntwort()) << "asked again first: its answer may just have been lost";
    EXPECT_EQ(dev->received(), hex("4000" "3a" "40ff" "3a"));
    clock.clock.advanceMs(TAD210::AntwortFristMs);
    ASSERT_TRUE(schritteBis([&] { return dev->received().endsWith(hex("3a" "3a")); }));
    EXPECT_TRUE(drv().KeineAntwort()) << "asked again in vain";
    EXPECT_EQ(eingang(0), 0.0);
    fake.stumm = false;
    clock.clock.advanceMs(TAD210::AntwortFristMs);
    ASSERT_TRUE(schritteBis([&] { return eingang(0) > 15; }));
    EXPECT_NEAR(eingang(0), 15.36, 1e-12);
    EXPECT_FALSE(drv().KeineAntwort());
}

TEST_F(AD210Test, OutOfRangeAndStrayBytesNeverBecomeInputs)
{
    board();
    fake.kanal[0] = 0x0400; // beyond the converter
    anlaufen();
    ASSERT_TRUE(schritteBis([&] { return treiber->VerworfeneAntworten == 1; }));
    EXPECT_EQ(eingang(0), 0.0);
    // The refused answer leaves its ask out: at its stale time the channel is asked again, and
    // its twins are awaited.
    fake.kanal[0] = 0x0100;
    clock.clock.advanceMs(TAD210::AntwortFristMs);
    ASSERT_TRUE(schritteBis([&] { return eingang(0) > 0; }));
    EXPECT_NEAR(eingang(0), 7.68, 1e-12);
    clock.clock.advanceMs(TAD210::SpaetMs);
    // A byte before the request for channel 1 is flushed.
    fake.kanal[1] = 0x0001;
    dev->send(hex("03"));
    ASSERT_TRUE(serialkit::waitUntil([&] { return wartend() > 0; }));
    ASSERT_TRUE(beantwortet(1));
    EXPECT_NEAR(eingang(1), 0.03, 1e-12);
}

TEST_F(AD210Test, RecordAndRow)
{
    auto& t = board();
    t.RequestDelay = 250;
    t.setComIndex(4);
    const QByteArray data = StreamBytes([&](TWriter& w) { t.writeToStream(w); });
    const QByteArray frame = StreamBytes([&](TWriter& w) { t.TSerialInterface::writeToStream(w); });
    EXPECT_EQ(data, frame + StreamBytes([](TWriter& w) { w.WriteInteger(250); }));
    FuzzKorpusAblegen("serialdev", data);
    for (const auto& [gespeichert, erwartet] : {std::pair{250, 250}, std::pair{-1, 0}, std::pair{9999, 5300}}) {
        TAD210 g;
        const QByteArray d = frame + StreamBytes([&](TWriter& w) { w.WriteInteger(gespeichert); });
        EXPECT_EQ(ReadBytes(d, [&](TReader& r) { g.readFromStream(r); }), 0);
        EXPECT_EQ(g.RequestDelay, erwartet) << gespeichert;
        EXPECT_EQ(g.ComIndex(), 4);
    }
}

// ---------------------------------------------------------------------------------------------

class AusgabeTest : public BoardTest {};

TEST_F(AusgabeTest, Wr64SendsItsByteOnceAndAgainAfterARestart)
{
    serialkit::SimulatedLines lines;
    auto& t = erzeuge<TModulBusAusgabe>("TWR64");
    EXPECT_EQ(t.OutKurzName(7), QStringLiteral("D7"));
    EXPECT_EQ(t.PortListe[0]->Name, QStringLiteral("DOUT"));
    t.DeviceAdr = 3;
    t.GroupAdr = 2;
    ausgaenge(8, {0, 7});
    start();
    EXPECT_EQ(zuletztGesetzt(lines), tcflag_t(CS8));
    EXPECT_EQ(gesendetNach(3), hex("030281"));
    schritte(5);
    EXPECT_EQ(dev->received(), hex("030281")) << "once while the pins stay";
    ausgaenge(8, {0});
    EXPECT_EQ(gesendetNach(6), hex("030281" "030201"));
    treiber->SimStop();
    start();
    EXPECT_EQ(gesendetNach(9).mid(6), hex("030201")) << "a run starts with the outputs as they are";
    treiber->SimStop(); // before the simulated lines go
}

TEST_F(AusgabeTest, RelIntFrameAndTwoStopBits)
{
    serialkit::SimulatedLines lines;
    auto& t = erzeuge<TModulBusAusgabe>("TRelInt");
    EXPECT_EQ(t.Name, QStringLiteral("RelInt"));
    EXPECT_EQ(t.BiboName(), QStringLiteral("Rel. Interface"));
    EXPECT_EQ(t.OutKurzName(0), QStringLiteral("REL1"));
    EXPECT_EQ(t.OutPinName(7), QStringLiteral("REL8"));
    t.DeviceAdr = 5;
    ausgaenge(8, {0});
    start();
    EXPECT_EQ(zuletztGesetzt(lines), tcflag_t(CS8 | CSTOPB));
    EXPECT_EQ(gesendetNach(5), hex("1b05400100"));
    treiber->SimStop(); // before the simulated lines go
}

// A port that is not there: nothing, a reconnect every 2000 ms, the reason in the resource line;
// once it opens, the outputs go out.
TEST_F(AusgabeTest, UnpluggedAdapterIsTriedAgainEveryTwoSeconds)
{
    erzeuge<TModulBusAusgabe>("TRelInt");
    box.pty(Com).unplug();
    ausgaenge(8, {1});
    start();
    treiber->getResources();
    EXPECT_TRUE(treiber->Resources.value(0).startsWith(QStringLiteral("RelInt: Com 3 (nicht geöffnet: ")))
        << treiber->Resources.value(0).toStdString();
    std::vector<int64_t> versuche;
    for (int i = 0; i < 12; ++i) {
        treiber->MachEsJetzt();
        if (versuche.empty() || versuche.back() != treiber->ReconnectTime)
            versuche.push_back(treiber->ReconnectTime);
        clock.clock.advanceMs(500);
    }
    ASSERT_GE(versuche.size(), 3u);
    for (size_t i = 2; i < versuche.size(); ++i)
        EXPECT_EQ(versuche[i] - versuche[i - 1], 2000);
    box.pty(Com).plug();
    clock.clock.advanceMs(2000);
    treiber->MachEsJetzt(); // the reconnect
    ausgaenge(8, {1});      // the next pass hands the pins over again
    EXPECT_EQ(gesendetNach(5), hex("1b01400200"));
    treiber->getResources();
    EXPECT_EQ(treiber->Resources.value(0), QStringLiteral("RelInt: Com 3"));
}

TEST_F(AusgabeTest, RecordsAndRows)
{
    for (const char* klasse : {"TWR64", "TRelInt"}) {
        SCOPED_TRACE(klasse);
        auto& t = erzeuge<TModulBusAusgabe>(klasse);
        const bool gruppe = t.Art().MitGruppe;
        t.DeviceAdr = 17;
        t.GroupAdr = 6;
        const QByteArray data = StreamBytes([&](TWriter& w) { t.writeToStream(w); });
        const QByteArray frame = StreamBytes([&](TWriter& w) { t.TSerialInterface::writeToStream(w); });
        EXPECT_EQ(data, frame + StreamBytes([&](TWriter& w) {
                            w.WriteInteger(17);
                            if (gruppe)
                                w.WriteInteger(6);
                        }));
        FuzzKorpusAblegen("serialdev", data);
        // Addresses out of range are clamped.
        TModulBusAusgabe g(t.Art());
        const QByteArray d = frame + StreamBytes([&](TWriter& w) {
                                 w.WriteInteger(0);
                                 if (gruppe)
                                     w.WriteInteger(9);
                             });
        EXPECT_EQ(ReadBytes(d, [&](TReader& r) { g.readFromStream(r); }), 0);
        EXPECT_EQ(g.DeviceAdr, 1);
        if (gruppe) {
            EXPECT_EQ(g.GroupAdr, 8);
        }

        QStringList zeilen;
        std::vector<std::pair<int, int>> grenzen;
        t.KonfigDlg = std::make_unique<BoardKonfigSkript>();
        t.getKonfigData();
        for (auto& row : dynamic_cast<TPropDialog&>(*t.KonfigDlg).PropScrollBox().PropList) {
            zeilen << row->Name;
            if (auto* s = dynamic_cast<TSpinProp*>(row.get()))
                grenzen.emplace_back(s->Min, s->Max);
        }
        t.KonfigDlg.reset();
        const QStringList erwartet = gruppe ? QStringList{"COM", "Adresse", "Gerät", "Gruppe"}
                                            : QStringList{"COM", "Adresse", "Gerät"};
        EXPECT_EQ(zeilen, erwartet);
        EXPECT_EQ(grenzen.front(), std::make_pair(1, 255));
        if (gruppe) {
            EXPECT_EQ(grenzen.back(), std::make_pair(1, 8));
        }
    }
}

// ---------------------------------------------------------------------------------------------

class RD30Test : public BoardTest {
protected:
    TRD30& board(const QByteArray& zustand)
    {
        for (int i = 0; i < 4; ++i)
            dev->on(QByteArray(1, char(0x20 + i)), FakeDevice::Reply::whole(zustand.mid(i, 1)));
        return erzeuge<TRD30>("TRD30");
    }
};

// The start asks for all inputs without stopping the pass: they come when the bytes do.
TEST_F(RD30Test, StartAsksForAllInputsWithoutBlocking)
{
    auto& t = board(hex("0f00 80 3f"));
    EXPECT_EQ(t.InKurzName(29), QStringLiteral("D30"));
    EXPECT_TRUE(t.Veraltet);
    start();
    treiber->MachEsJetzt();
    EXPECT_EQ(t.AktPhase(), TRD30::Phase::Vorlauf);
    schritte(3);
    EXPECT_TRUE(dev->received().isEmpty()) << "100 ms before the question";
    clock.clock.advanceMs(TRD30::VorlaufMs);
    ASSERT_TRUE(schritteBis([&] { return t.AktPhase() == TRD30::Phase::Meldungen; }));
    EXPECT_EQ(dev->received(), hex("20212223"));
    EXPECT_EQ(eingang(0), 5.0);
    EXPECT_EQ(eingang(3), 5.0);
    EXPECT_EQ(eingang(4), 0.0);
    EXPECT_EQ(eingang(23), 5.0);
    EXPECT_EQ(eingang(24), 5.0) << "b3 & 0x3F";
    EXPECT_EQ(eingang(29), 5.0);
    EXPECT_FALSE(t.KeineAntwort());
}

TEST_F(RD30Test, ReportsSetAndClearInputs)
{
    auto& t = board(hex("00000000"));
    start();
    treiber->MachEsJetzt();
    clock.clock.advanceMs(TRD30::VorlaufMs);
    ASSERT_TRUE(schritteBis([&] { return t.AktPhase() == TRD30::Phase::Meldungen; }));
    dev->send(hex("85"));
    ASSERT_TRUE(schritteBis([&] { return eingang(4) == 5.0; }));
    dev->send(hex("05" "9e"));
    ASSERT_TRUE(schritteBis([&] { return eingang(29) == 5.0; }));
    EXPECT_EQ(eingang(4), 5.0) << "0x05 changes nothing";
    dev->send(hex("45"));
    ASSERT_TRUE(schritteBis([&] { return eingang(4) == 0.0; }));
    // Inputs 0 and 31 do not exist: ignored and counted.
    dev->send(hex("80" "9f" "81"));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) == 5.0; }));
    EXPECT_EQ(t.VerworfeneAntworten, 2);
    EXPECT_EQ(eingang(29), 5.0);
}

// The state's bytes look like reports: a state missing or cut short is asked again, and a late
// one (the reply to either ask) is taken as the state, never as a report; reports come after it
// and its twin.
TEST_F(RD30Test, MissingOrPartialStateIsAskedAgainBeforeAnyReport)
{
    for (const bool teil : {false, true}) {
        SCOPED_TRACE(teil ? "partial" : "missing");
        if (treiber)
            treiber->SimStop();
        dev.reset();
        dev = std::make_unique<FakeDevice>(box.pty(Com));
        // A partial state answers the first ask only.
        std::atomic<bool> teilAn{teil};
        dev->onParse([&](const QByteArray& p, FakeDevice::Reply& r) {
            r = p[0] == 0x20 && teilAn.exchange(false) ? FakeDevice::Reply::whole(hex("ff")) : FakeDevice::Reply::silent();
            return 1;
        });
        auto& t = erzeuge<TRD30>("TRD30");
        start();
        treiber->MachEsJetzt();
        clock.clock.advanceMs(TRD30::VorlaufMs);
        ASSERT_TRUE(schritteBis([&] { return dev->received().size() == 4; }));
        if (teil) {
            // The byte written is not yet the byte the driver has: it must have taken it before
            // its time runs out, or the state counts as missing.
            ASSERT_TRUE(schritteBis([&] { return t.ZustandBytes() == 1; }));
        }
        schritte(3);
        EXPECT_EQ(t.AktPhase(), TRD30::Phase::Zustand);
        clock.clock.advanceMs(TRD30::ZustandFristMs);
        ASSERT_TRUE(schritteBis([&] { return dev->received().size() == 8; })) << "the state is asked again";
        EXPECT_EQ(dev->received().mid(4), hex("20212223"));
        EXPECT_EQ(t.AktPhase(), TRD30::Phase::Zustand);
        EXPECT_EQ(eingang(0), 0.0) << "part of the state is no state";
        EXPECT_EQ(t.VerworfeneAntworten, teil ? 1 : 0);
        EXPECT_FALSE(t.KeineAntwort()) << "asked again first: its answer may just have been lost";
        // The late state: D3 and D30 high, which as reports would read "D4 high" and "D30 low".
        dev->send(hex("04000020"));
        ASSERT_TRUE(schritteBis([&] { return eingang(2) == 5.0; }));
        EXPECT_EQ(eingang(29), 5.0);
        EXPECT_EQ(eingang(3), 0.0);
        EXPECT_FALSE(t.KeineAntwort());
        // Asked twice: the other answer is a state too, whenever it comes, until the last ask's
        // reply can no longer come; no report before.
        EXPECT_EQ(t.AktPhase(), TRD30::Phase::Zustand);
        if (!teil) {
            dev->send(hex("04000020"));
            // Stepped until the driver took it, however long the pty holds it.
            ASSERT_TRUE(schritteBis([&] { return t.Zwillinge == 1; }));
            EXPECT_EQ(t.AktPhase(), TRD30::Phase::Zustand);
        }
        clock.clock.advanceMs(TRD30::SpaetMs);
        ASSERT_TRUE(schritteBis([&] { return t.AktPhase() == TRD30::Phase::Meldungen; }));
        dev->send(hex("43"));
        ASSERT_TRUE(schritteBis([&] { return eingang(2) == 0.0; })) << "reports follow";
    }
}

// The state answered 1.5 s late (its time is 1 s): the driver asks for it again, and the late
// four bytes are never taken for change reports, even when the answer to the second question came
// first. As reports they would set D5 and clear it and set D30; as the state they set D1, D3, D8,
// D9, D11, D15, D18 .. D21 and D24 and clear the others.
TEST_F(RD30Test, LateStateIsAskedAgainAndNeverTakenForReports)
{
    serialkit::SimulatedLines lines;
    Schluss schluss{treiber};
    const QByteArray zustand = hex("85459e00");
    std::atomic<int> gefragt{0};
    SpaetePost post;
    dev->onParse([&](const QByteArray& p, FakeDevice::Reply& r) {
        const int i = uint8_t(p[0]) - 0x20;
        if (i < 0 || i > 3)
            return -1;
        if (gefragt++ < 4) {
            r = FakeDevice::Reply::silent();
            post.halten(zustand.mid(i, 1), 1500);
        } else {
            r = FakeDevice::Reply::whole(zustand.mid(i, 1));
        }
        return 1;
    });
    auto& t = erzeuge<TRD30>("TRD30");
    start();
    const uint64_t anfang = platform::passTickCount64();
    for (uint64_t jetzt = anfang; jetzt - anfang < 8000; jetzt = platform::passTickCount64()) {
        ASSERT_NO_FATAL_FAILURE(spaeterTakt(post, lines));
        treiber->MachEsJetzt();
        for (int d : {5, 30})
            ASSERT_EQ(eingang(d - 1), 0.0) << "D" << d << " at " << (jetzt - anfang) << " ms: the state taken for reports";
        clock.clock.advanceMs(100);
    }
    EXPECT_EQ(dev->received().left(8), hex("20212223" "20212223")) << "the state asked again";
    EXPECT_EQ(t.AktPhase(), TRD30::Phase::Meldungen);
    for (int d = 1; d <= 30; ++d) {
        const bool hoch = (d == 1 || d == 3 || d == 8 || d == 9 || d == 11 || d == 15 || (d >= 18 && d <= 21) || d == 24);
        EXPECT_EQ(eingang(d - 1), hoch ? 5.0 : 0.0) << "D" << d << " after the second answer";
    }
    EXPECT_FALSE(t.KeineAntwort());
    dev->send(hex("9d"));
    ASSERT_TRUE(schritteBis([&] { return eingang(28) == 5.0; })) << "reports go on";
}

} // namespace
