#include "drivers/serialdev/compulab.h"

#include "base/typedstream.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/logfang.h"
#include "tests/support/sprachwahl.h"

#include <atomic>

using serialkit::FakeDevice;

namespace {

// The boards as they answer, byte for byte: output commands take one data byte and are never
// answered, input commands are answered with one byte. `stumm` makes a board deaf; `zugabe`
// puts a stray byte before its next answer, `muell` before every answer.
struct EinByteBoard {
    bool sios = false;
    std::atomic<uint8_t> digital{0};
    std::atomic<uint8_t> analog[4] = {};
    std::atomic<bool> stumm{false};
    std::atomic<int> zugabe{-1};
    std::atomic<bool> muell{false};
    std::atomic<int> beantwortet{0}; // input requests answered

    int parse(const QByteArray& p, FakeDevice::Reply& r)
    {
        const uint8_t b = uint8_t(p[0]);
        const bool ausgabe = sios ? (b == 0x10 || b == 0x40 || b == 0x41) : b == 0x48;
        if (ausgabe)
            return p.size() < 2 ? 0 : 2;
        int wert = -1;
        if (sios && b == 0x20)
            wert = digital;
        else if (sios && b >= 0x30 && b <= 0x33)
            wert = analog[b - 0x30];
        else if (!sios && b == 0x40)
            wert = digital;
        else if (!sios && (b == 0x3C || b == 0x3A))
            wert = analog[b == 0x3C ? 0 : 1];
        if (wert < 0)
            return -1;
        if (!stumm) {
            QByteArray a(1, char(wert));
            if (const int z = zugabe.exchange(-1); z >= 0)
                a.prepend(char(z));
            if (muell)
                a.prepend("\xA5\xA5");
            r = FakeDevice::Reply::whole(a);
            ++beantwortet;
        }
        return 1;
    }
};

class CompuLabTest : public BoardTest {
protected:
    CompuLabTest() { ruheZeitraffer = true; }
    // The steps wait for the bytes on the line (zaehleMit), never for a quiet time.
    TCompuLab& board(bool sios)
    {
        fake.sios = sios;
        dev->onParse([this](const QByteArray& p, FakeDevice::Reply& r) { return fake.parse(p, r); });
        auto& t = erzeuge<TCompuLab>(sios ? "TSios" : "TCompuLab");
        zaehleMit(lines);
        return t;
    }
    // The other board of a table: the last one's driver stopped, a fresh device behind the line
    // once the last one has everything its driver wrote.
    TCompuLab& neuesBoard(bool sios)
    {
        if (treiber) {
            treiber->SimStop();
            EXPECT_TRUE(leitungDurch());
        }
        dev.reset();
        dev = std::make_unique<FakeDevice>(box.pty(Com));
        return board(sios);
    }
    TCompuLab& drv() { return static_cast<TCompuLab&>(*treiber); }
    // Steps until `n` more requests were answered by the board.
    // `ms`: the clock moves on that much at each look (an answer on a line that has shown stray
    // bytes is held until the line was quiet behind it).
    bool antworten(int n, int ms = 0)
    {
        const int ziel = fake.beantwortet + n;
        return antwortSchritteBis([&] {
            if (fake.beantwortet >= ziel && !drv().ErwartetWerte())
                return true;
            if (ms > 0)
                clock.clock.advanceMs(ms);
            return false;
        });
    }
    serialkit::SimulatedLines lines; // counts the line's bytes, before any port opens
    EinByteBoard fake;
};

TEST_F(CompuLabTest, NamesPinsAndLineOfBothBoards)
{
    TestSprache sprache(1);
    const struct {
        const char* klasse;
        const char* name;
        const char* praefix;
        const char* bibo;
        bool veraltet;
        int ausgaenge, eingaenge;
        const char* letzterAusgang;
        const char* letzterEingang;
        const char* letzterEingangName;
    } faelle[] = {
        {"TCompuLab", "CompuLAB-Interface", "CLAB", "CompuLAB RS232", false, 8, 10, "DO7", "AIB", "Analogue B"},
        {"TSios", "SIOS-Interface", "SIOS", "SIOS", true, 10, 12, "AOB", "AID", "Analogue input D"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.klasse);
        auto& t = erzeuge<TCompuLab>(f.klasse);
        EXPECT_EQ(t.ClassName(), QLatin1String(f.klasse));
        EXPECT_EQ(t.Name, QLatin1String(f.name));
        EXPECT_EQ(t.Praefix(), QLatin1String(f.praefix));
        EXPECT_EQ(t.BiboName(), QLatin1String(f.bibo));
        EXPECT_EQ(t.Veraltet, f.veraltet);
        EXPECT_EQ(t.OutputAnz, f.ausgaenge);
        EXPECT_EQ(t.InputAnz(), f.eingaenge);
        EXPECT_EQ(t.OutKurzName(f.ausgaenge - 1), QLatin1String(f.letzterAusgang));
        EXPECT_EQ(t.InKurzName(f.eingaenge - 1), QLatin1String(f.letzterEingang));
        EXPECT_EQ(t.InPinName(f.eingaenge - 1), QLatin1String(f.letzterEingangName));
        EXPECT_EQ(t.InKurzName(0), QStringLiteral("DI0"));
        EXPECT_EQ(t.PortListe[0]->Name, QStringLiteral("Digital outputs"));
        const TCate* c = t.getCate();
        EXPECT_EQ(c->BaudRate(), TBaudRate::br19200);
        EXPECT_EQ(c->Databits(), TDataBits::db8);
        EXPECT_EQ(c->Parity(), TParity::None);
        EXPECT_EQ(c->Stopbits(), TStopBits::sb2);
    }
    TestSprache deutsch(0);
    auto& t = erzeuge<TCompuLab>("TSios");
    EXPECT_EQ(t.InPinName(11), QStringLiteral("Analogeingang D"));
    EXPECT_EQ(t.OutPinName(8), QStringLiteral("Analog Ausgang A"));
    EXPECT_EQ(t.PortListe[3]->Name, QStringLiteral("Analogeingänge"));
}

TEST_F(CompuLabTest, CompuLabWritesOutputsWithEachRequestAndReadsInTurn)
{
    board(false);
    fake.digital = 0xA5;
    fake.analog[0] = 51;  // A
    fake.analog[1] = 255; // B
    start();
    ausgaenge(8, {0, 7});
    ASSERT_TRUE(antworten(1));
    EXPECT_EQ(dev->received(), hex("488140")) << "outputs, then the digital request";
    EXPECT_EQ(eingang(0), 5.0);
    EXPECT_EQ(eingang(1), 0.0);
    EXPECT_EQ(eingang(7), 5.0);
    ASSERT_TRUE(antworten(3));
    EXPECT_DOUBLE_EQ(eingang(8), 1.0) << "AIA: 51 of 255 on 0 .. 5";
    EXPECT_DOUBLE_EQ(eingang(9), 5.0);
    EXPECT_EQ(dev->received(), hex("488140" "48813a" "488140" "48813c")) << "B first, then A";
    EXPECT_FALSE(drv().KeineAntwort());
}

TEST_F(CompuLabTest, SiosTakesTurnsWithItsOutputPortsAndAnalogInputs)
{
    board(true);
    const uint8_t analog[4] = {255, 0, 255, 102};
    for (int i = 0; i < 4; ++i)
        fake.analog[i] = analog[i];
    start();
    ausgaenge(10, {1});
    treiber->setOutput(8, 5.0L); // AOA: 255
    treiber->setOutput(9, 2.0L); // AOB: 102
    ASSERT_TRUE(antworten(8));
    EXPECT_DOUBLE_EQ(eingang(8), 5.0);
    EXPECT_DOUBLE_EQ(eingang(9), 0.0);
    EXPECT_DOUBLE_EQ(eingang(10), 2.5) << "C and D scale to 0 .. 2.5";
    EXPECT_DOUBLE_EQ(eingang(11), 1.0);

    // From here on nothing changes: one output goes with each request, in turn.
    const qsizetype ab = dev->received().size();
    ASSERT_TRUE(antworten(8));
    QByteArray ausgaben, anfragen;
    const QByteArray r = dev->received().mid(ab);
    for (qsizetype i = 0; i < r.size(); ++i) {
        const uint8_t b = uint8_t(r[i]);
        if (b == 0x10 || b == 0x40 || b == 0x41) {
            ausgaben += r.mid(i, 2);
            ++i;
        } else {
            anfragen += char(b);
        }
    }
    ASSERT_EQ(ausgaben.size(), 16);
    ASSERT_EQ(anfragen.size(), 8);
    const QByteArray digital = hex("1002");
    const int d = ausgaben.startsWith(digital) ? 0 : 2; // where the digital port's turns are
    for (int k = 0; k < 8; ++k) {
        const QByteArray frame = ausgaben.mid(2 * k, 2);
        if (k % 2 == d / 2)
            EXPECT_EQ(frame, digital) << k;
        else
            EXPECT_TRUE(frame == hex("40ff") || frame == hex("4166")) << k;
    }
    EXPECT_NE(ausgaben.mid(2 * (1 - d / 2), 2), ausgaben.mid(2 * (3 - d / 2), 2)) << "A and B in turn";
    // Digital and analog requests in turn, the analog channels A .. D in order.
    const int a = anfragen[0] == 0x20 ? 1 : 0;
    for (int k = 0; k < 8; ++k)
        if (k % 2 != a) {
            EXPECT_EQ(uint8_t(anfragen[k]), 0x20) << k;
        }
    for (int k = a + 2; k < 8; k += 2)
        EXPECT_EQ(uint8_t(anfragen[k]), 0x30 + (uint8_t(anfragen[k - 2]) - 0x30 + 1) % 4) << k;
}

TEST_F(CompuLabTest, SiosResetTurnsItsOutputsOff)
{
    board(true);
    start();
    ASSERT_TRUE(antworten(1));
    const int vorher = int(durch().size());
    treiber->reset();
    EXPECT_EQ(gesendetNach(vorher + 6).mid(vorher, 6), hex("100040004100"));
}

// A board that falls silent keeps its inputs, shows it, is asked again after 2000 ms, and its
// outputs still go out; once it answers again and the twins' time is up, all is as before.
// Behind an answer the line waits for what may trail it before the next request; an output that
// changes meanwhile goes out at once.
TEST_F(CompuLabTest, OutputsDoNotWaitBehindAnAnswer)
{
    ruheZeitraffer = false; // the clock stands: the wait goes on
    for (const bool sios : {false, true}) {
        SCOPED_TRACE(sios ? "SIOS" : "CompuLAB");
        neuesBoard(sios);
        const int aus = sios ? 10 : 8;
        start();
        ausgaenge(aus, {});
        ASSERT_TRUE(antworten(1));
        ASSERT_TRUE(CateTabelle.Nachlauf(Com).Aktiv());
        const QByteArray vorher = durch();
        ausgaenge(aus, {2});
        const QByteArray frame = sios ? hex("1004") : hex("4804");
        EXPECT_EQ(gesendetNach(int(vorher.size()) + 2).mid(vorher.size(), 2), frame) << "the output does not wait";
        const int gefragt = fake.beantwortet;
        schritte(3);
        durch();
        EXPECT_EQ(fake.beantwortet, gefragt) << "no request while the line waits";
    }
}

TEST_F(CompuLabTest, SilentBoardIsAskedAgainAndItsOutputsStillChange)
{
    for (const bool sios : {false, true}) {
        SCOPED_TRACE(sios ? "SIOS" : "CompuLAB");
        neuesBoard(sios);
        const int aus = sios ? 10 : 8;
        fake.digital = 0x0F;
        start();
        ausgaenge(aus, {});
        ASSERT_TRUE(antworten(1));
        EXPECT_EQ(eingang(3), 5.0);
        fake.stumm = true;
        fake.digital = 0xF0;
        schritte(3);
        ASSERT_TRUE(drv().ErwartetWerte());
        const QByteArray vorher = durch();
        ausgaenge(aus, {2});
        const QByteArray frame = sios ? hex("1004") : hex("4804");
        EXPECT_EQ(gesendetNach(int(vorher.size()) + 2).mid(vorher.size()), frame) << "the output does not wait";
        EXPECT_FALSE(drv().KeineAntwort());

        clock.clock.advanceMs(TCompuLab::AntwortFristMs);
        const int gefragt = int(durch().size());
        EXPECT_TRUE(antwortSchritteBis([&] { return dev->received().size() > gefragt; })) << "asked again";
        EXPECT_FALSE(drv().KeineAntwort()) << "its answer may just have been lost";
        clock.clock.advanceMs(TCompuLab::AntwortFristMs);
        const int nochmal = int(durch().size());
        EXPECT_TRUE(antwortSchritteBis([&] { return dev->received().size() > nochmal; })) << "asked again";
        EXPECT_TRUE(drv().KeineAntwort()) << "asked again in vain";
        treiber->getResources();
        EXPECT_EQ(treiber->Resources.value(0), treiber->Name + QStringLiteral(": Com 3 (keine Antwort)"));
        EXPECT_EQ(eingang(3), 5.0) << "inputs keep their last values";
        EXPECT_EQ(eingang(7), 0.0);

        fake.stumm = false;
        clock.clock.advanceMs(TCompuLab::AntwortFristMs);
        // The request asked three times is answered; the next waits for the other two answers
        // (a late one would pass for its answer) until their time is up. Time goes on meanwhile,
        // as in a run: which ask the board answered first is up to its thread, and an answer to
        // an ask already given up holds the line until its time.
        // Each step's bytes and the board's answers are through before the clock moves on.
        ASSERT_TRUE(antwortSchritteBis([&] {
            if (!drv().KeineAntwort())
                return true;
            clock.clock.advanceMs(20);
            return false;
        }));
        const int zuvor = int(durch().size());
        schritte(3);
        EXPECT_EQ(dev->received().size(), zuvor) << "nothing asked while its twins may come";
        clock.clock.advanceMs(TCompuLab::SpaetMs);
        ASSERT_TRUE(antwortSchritteBis([&] { return eingang(7) == 5.0; }));
        EXPECT_FALSE(drv().KeineAntwort());
        treiber->getResources();
        // A twin that came glued to its sibling's answer is refused and counted.
        EXPECT_TRUE(treiber->Resources.value(0).startsWith(treiber->Name + QStringLiteral(": Com 3")));
        EXPECT_FALSE(treiber->Resources.value(0).contains(QStringLiteral("keine Antwort")));
    }
}

// Bytes nobody asked for are never an input value: what waits before a request is flushed and
// counted, and an answer of more than one byte is dropped and counted.
TEST_F(CompuLabTest, StrayBytesNeverBecomeInputs)
{
    board(false);
    fake.digital = 0x01;
    start();
    ASSERT_TRUE(antworten(4));
    EXPECT_EQ(eingang(0), 5.0);
    // A late byte of the board, waiting before the next digital request.
    dev->send(hex("ff"));
    ASSERT_TRUE(serialkit::waitUntil([&] { return wartend() > 0; }));
    ASSERT_TRUE(antworten(1, 10));
    EXPECT_EQ(drv().AktAbfrage(), 1);
    EXPECT_EQ(eingang(7), 0.0) << "0xFF was flushed";
    EXPECT_EQ(treiber->VerworfeneAntworten, 1) << "and counted";

    // A stray byte in front of the answer.
    ASSERT_TRUE(antworten(3, 10));
    fake.zugabe = 0xFF;
    fake.digital = 0x02;
    ASSERT_TRUE(antwortSchritteBis([&] { return treiber->VerworfeneAntworten == 2; }));
    EXPECT_EQ(eingang(7), 0.0);
    EXPECT_EQ(eingang(0), 5.0) << "the inputs stay as they were";
    // Its ask stays out (the answer may have been behind the stray byte) until its stale time.
    for (int i = 0; i < 60 && eingang(1) != 5.0; ++i) {
        antwortSchritteBis([&] { return eingang(1) == 5.0; }, 3);
        clock.clock.advanceMs(100);
    }
    EXPECT_EQ(eingang(1), 5.0) << "asked again, answered";
}

// A board whose every answer is refused is a board that does not answer: within its stale time
// it shows "no answer" with the count of refused answers, the log has one line, the inputs stay;
// once it answers properly again, one line says so and the inputs follow.
TEST_F(CompuLabTest, RefusedAnswersAreNoAnswerUntilTheBoardAnswersAgain)
{
    board(false);
    fake.digital = 0x01;
    start();
    ASSERT_TRUE(antworten(4));
    ASSERT_EQ(eingang(0), 5.0);

    serialkit::LogFang log;
    fake.muell = true;
    fake.digital = 0x02;
    // The clock moves on once the line carried what the steps wrote and the board answered.
    uint32_t vergangen = 0;
    while (!treiber->KeineAntwort() && vergangen < 6000) {
        for (int i = 0; i < 3; ++i)
            schrittMitAntwort();
        clock.clock.advanceMs(100);
        vergangen += 100;
    }
    ASSERT_TRUE(treiber->KeineAntwort());
    EXPECT_LE(vergangen, 2 * TCompuLab::AntwortFristMs);
    EXPECT_EQ(eingang(0), 5.0);
    EXPECT_EQ(eingang(1), 0.0);
    treiber->getResources();
    const int verworfen = treiber->VerworfeneAntworten;
    EXPECT_GT(verworfen, 1);
    EXPECT_EQ(treiber->Resources.value(0),
              QStringLiteral("CompuLAB-Interface: Com 3 (keine Antwort), verworfene Antworten: %1").arg(verworfen));
    EXPECT_EQ(log.zeilen().size(), 1) << log.zeilen().join('\n').toStdString();
    EXPECT_EQ(log.anzahl(QStringLiteral("CompuLAB-Interface: keine Antwort")), 1);

    // The refused replies left their asks out: the question is asked again each stale time, its
    // late replies awaited (SpaetMs twice at most), before the next one goes.
    fake.muell = false;
    vergangen = 0;
    while (eingang(1) != 5.0 && vergangen < 3 * TCompuLab::SpaetMs) {
        antwortSchritteBis([&] { return eingang(1) == 5.0; }, 3);
        clock.clock.advanceMs(100);
        vergangen += 100;
    }
    ASSERT_EQ(eingang(1), 5.0);
    EXPECT_FALSE(treiber->KeineAntwort());
    EXPECT_EQ(log.anzahl(QStringLiteral("CompuLAB-Interface: antwortet wieder")), 1);
    treiber->getResources();
    EXPECT_TRUE(treiber->Resources.value(0).startsWith(QStringLiteral("CompuLAB-Interface: Com 3, verworfene Antworten: ")));
}

TEST_F(CompuLabTest, RecordIsTheFramesOwn)
{
    auto& t = erzeuge<TCompuLab>("TSios");
    t.setComIndex(7);
    const QByteArray data = StreamBytes([&](TWriter& w) { t.writeToStream(w); });
    EXPECT_EQ(data, StreamBytes([&](TWriter& w) { t.TIOInterface::writeToStream(w); }) + QByteArray(1, '\x07'));
    TCompuLab gelesen(*EinByteArt(QStringLiteral("TSios")));
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.ComIndex(), 7);
}

} // namespace
