/*
 * Tests an I2C master that expands a program of words into a queue of single line steps and works
 * it off pass by pass. A falling edge at "|NOW" triggers the expansion with the address and text
 * present at that moment; the internal clock or edges at CLK then take the steps from the front.
 * The tests set input levels and look either at the queue, through Wartend and Schritt, or at the
 * outputs. I2CBusy is shared by the masters and stays set until the queue has run out or is reset.
 * Record tests cover saving and loading, including damaged data.
 */
#include "components/logic/i2cmaster.h"

#include "components/logic/logikregister.h"
#include "core/biboseiten.h"
#include "platform/clock.h"
#include "tests/components/logic/logik2_testhelper.h"
#include "tests/components/logic/schaltkreis_testhelper.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Input 1 (SCL) is missing here because the pass does not read it, so the tests give it no source.
enum : int32_t { Sda = 0, Adr = 2, Wr = 3, Clk = 4, Now = 5 };

// A master with a source on every input that the pass reads, reset as at a run start and idle.
class I2CTest : public testing::Test {
protected:
    void SetUp() override
    {
        sda = &bank.Quelle(m, Sda);
        adr = &bank.Quelle(m, Adr);
        wr = &bank.Quelle(m, Wr);
        wr->Text = "$WR";
        wr->SetStringValue(QString());
        clk = &bank.Quelle(m, Clk);
        now = &bank.Quelle(m, Now);
        TLogikPruefstand::Pegel(*now, true);
        m.Reset();
        Laufe(m, 3); // the reset queue releases both lines; "|NOW" high is no edge to act on
        ASSERT_EQ(m.Wartend(), 0u);
    }
    // Several tests end with steps still queued. The global flag would then make the next test
    // lose its trigger.
    void TearDown() override { I2CBusy = false; }

    static void Laufe(TBT_I2C_Master& b, int Durchlaeufe)
    {
        for (int i = 0; i < Durchlaeufe; ++i)
            b.Simuliere();
    }
    // A falling edge at "|NOW" (and "|NOW" high again in the pass after).
    void Ausloesen(TBT_I2C_Master& b, TBauteilPin& n)
    {
        TLogikPruefstand::Pegel(n, false);
        b.Simuliere();
        TLogikPruefstand::Pegel(n, true);
    }
    // The program expanded, without a step taken.
    void Erweitern(std::vector<int32_t> Programm, long double Adresse = 0x50, const char* Text = "")
    {
        m.ProgrammList = std::move(Programm);
        adr->Value = Adresse;
        wr->SetStringValue(QString::fromLatin1(Text));
        // With the internal clock off, the triggering pass fills the queue but takes no step, so
        // queue positions match the program from 0 on. A test that wants the queue to run has to
        // switch CLK_Internal on afterwards.
        m.CLK_Internal = false;
        Ausloesen(m, *now);
    }
    // The bytes that sending steps in the queue put on SDA, from queue position Ab on.
    std::vector<uint8_t> GesendeteBytes(size_t Ab, size_t Anzahl) const
    {
        std::vector<uint8_t> bytes;
        for (size_t b = 0; b < Anzahl; ++b) {
            uint8_t wert = 0;
            for (size_t k = 0; k < 8; ++k) {
                // A sent bit is three steps: set SDA, release SCL, pull SCL. A byte is therefore
                // 24 steps, and with b = 1 and k = 2 the bit starts at Ab + 24 + 6.
                const size_t i = Ab + b * 24 + k * 3;
                EXPECT_EQ(m.Schritt(i + 1), TBT_I2C_Master::SclFrei);
                EXPECT_EQ(m.Schritt(i + 2), TBT_I2C_Master::SclTief);
                wert = uint8_t(wert << 1 | (m.Schritt(i) == TBT_I2C_Master::SdaFrei ? 1 : 0));
            }
            bytes.push_back(wert);
        }
        return bytes;
    }
    QString Rd() const { return TLogikPruefstand::Oben(const_cast<TBT_I2C_Master&>(m), 2).StringValue(); }
    bool Bsy() { return TLogikPruefstand::Hoch(m, 3); }
    bool Err() { return TLogikPruefstand::Hoch(m, 4); }

    TBT_I2C_Master m;
    TLogikPruefstand bank;
    TBauteilPin* sda = nullptr;
    TBauteilPin* adr = nullptr;
    TBauteilPin* wr = nullptr;
    TBauteilPin* clk = nullptr;
    TBauteilPin* now = nullptr;
};

} // namespace

TEST_F(I2CTest, WriteTransactionGoesOutMsbFirstWithSclReleasedAndPulled)
{
    Erweitern({I2CStart, I2CSendeSchreibAdresse, I2CWarteQuittung, I2CSendeDaten, I2CWarteQuittung, I2CStop},
              0x50, "A");
    // Start, byte, acknowledge, byte, acknowledge and stop take 4, 24, 4, 24, 4 and 3 steps. That
    // makes 63, which fits into the 70 passes allowed below.
    ASSERT_EQ(m.Wartend(), size_t(4 + 24 + 4 + 24 + 4 + 3));
    EXPECT_TRUE(I2CBusy);
    // The 7-bit address moves up by one to make room for the direction bit, 0 for writing: 0x50
    // becomes 0xA0.
    EXPECT_EQ(GesendeteBytes(4, 1), std::vector<uint8_t>{0xA0});
    EXPECT_EQ(GesendeteBytes(4 + 24 + 4, 1), std::vector<uint8_t>{0x41});

    // On the bus: SDA as it stands each time SCL is released (the slave acknowledges, SDA low).
    m.CLK_Internal = true;
    TLogikPruefstand::Pegel(*sda, false);
    std::vector<int> bits;
    bool sclGezogen = TLogikPruefstand::Hoch(m, 1);
    for (int i = 0; i < 70 && m.Wartend() > 0; ++i) {
        m.Simuliere();
        EXPECT_TRUE(Bsy());
        const bool gezogen = TLogikPruefstand::Hoch(m, 1);
        // A high output 0 or 1 means that the master pulls SDA or SCL low, so pulled to released
        // is a rising SCL, and the SDA bit is the inverse of output 0. The acknowledge clocks give
        // 1 because the master lets go of SDA there, even though the slave holds the input low.
        if (sclGezogen && !gezogen)
            bits.push_back(TLogikPruefstand::Hoch(m, 0) ? 0 : 1);
        sclGezogen = gezogen;
    }
    EXPECT_EQ(m.Wartend(), 0u);
    EXPECT_FALSE(I2CBusy);
    EXPECT_EQ(bits, (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0}))
        << "0xA0, the acknowledge clock, 0x41, the acknowledge clock, the stop";
    EXPECT_FALSE(TLogikPruefstand::Hoch(m, 0)) << "the stop leaves SDA released";
    EXPECT_FALSE(TLogikPruefstand::Hoch(m, 1)) << "and SCL released";
    // The queue is empty and the bus already free, but BSY drops only in this following pass.
    m.Simuliere();
    EXPECT_FALSE(Bsy());
    EXPECT_FALSE(Err());
}

TEST_F(I2CTest, AddressIsLimitedAndRounded)
{
    struct Fall {
        long double adresse;
        int32_t wort;
        uint8_t byte;
    };
    // The address is rounded and limited to 0..127, then shifted up with the direction bit below
    // it: 200 becomes 127 and goes out as 0xFE, 17.6 becomes 18 and goes out as 36, and 0x50 for
    // reading gives 0xA1.
    for (const Fall f : {Fall{200, I2CSendeSchreibAdresse, 0xFE}, Fall{-5, I2CSendeSchreibAdresse, 0x00},
                         Fall{0x50, I2CSendeLeseAdresse, 0xA1}, Fall{17.6L, I2CSendeSchreibAdresse, 36},
                         Fall{127, I2CSendeLeseAdresse, 0xFF}}) {
        // Erweitern leaves the internal clock off. Without switching it on, the two release steps
        // queued by Reset would not run off before the next case.
        m.CLK_Internal = true;
        m.Reset();
        Laufe(m, 3);
        Erweitern({f.wort}, f.adresse);
        ASSERT_EQ(m.Wartend(), 24u);
        EXPECT_EQ(GesendeteBytes(0, 1), std::vector<uint8_t>{f.byte}) << double(f.adresse);
    }
}

TEST_F(I2CTest, DataBytesAdvanceUpToTheLastCharacterAndStartRewinds)
{
    Erweitern({I2CSendeDaten, I2CSendeDaten, I2CSendeDaten, I2CStart, I2CSendeDaten}, 0, "AB");
    ASSERT_EQ(m.Wartend(), size_t(3 * 24 + 4 + 24));
    // The third send finds no further character and repeats the last one. After the start word,
    // sending begins at the first character again.
    EXPECT_EQ(GesendeteBytes(0, 3), (std::vector<uint8_t>{'A', 'B', 'B'}));
    EXPECT_EQ(GesendeteBytes(3 * 24 + 4, 1), std::vector<uint8_t>{'A'});
}

TEST_F(I2CTest, ReceivingShowsTheBytesWhenTheQueueHasRunOut)
{
    struct Fall {
        std::vector<int32_t> programm;
        uint32_t loops;
        QString erwartet;
    };
    // Each received byte becomes one character, so 0xFF shows up as the character with code 255.
    const QString ff(QChar(char16_t(255)));
    const Fall faelle[] = {
        {{I2CEmpfange}, 1, ff},
        {{I2CSchleifeAnfang, I2CEmpfange, I2CQuittiere, I2CSchleifeEnde, I2CKeineQuittung}, 3, ff + ff + ff},
        {{I2CSchleifeAnfang, I2CEmpfange, I2CSchleifeEnde}, 1, ff},
    };
    for (const Fall& f : faelle) {
        m.CLK_Internal = true;
        m.Reset();
        Laufe(m, 3);
        // The words between loop begin and loop end run LoopValue times: 3 gives three received
        // characters, while a word after the loop end runs once.
        m.LoopValue = f.loops;
        TLogikPruefstand::Pegel(*sda, true); // no slave drives SDA: it reads high
        Erweitern(f.programm);
        m.CLK_Internal = true;
        Laufe(m, 400);
        EXPECT_EQ(m.Wartend(), 0u);
        EXPECT_EQ(Rd(), f.erwartet) << f.loops;
    }
}

TEST_F(I2CTest, ReceivedBitsFollowSdaMsbFirst)
{
    Erweitern({I2CEmpfange});
    m.CLK_Internal = true;
    // 0x5A: SDA follows the bit the next sampling step reads.
    while (m.Wartend() > 0) {
        const uint8_t s = m.Schritt(0);
        // The sampling steps are numbered by bit from LiesBit0 on, so the distance is the bit to
        // supply: LiesBit0 + 6 gets (0x5A >> 6) & 1 = 1. SDA has to be set before Simuliere, which
        // takes the sample.
        if (s >= TBT_I2C_Master::LiesBit0 && s < TBT_I2C_Master::WarteQuittung)
            TLogikPruefstand::Pegel(*sda, (0x5A >> (s - TBT_I2C_Master::LiesBit0)) & 1);
        m.Simuliere();
    }
    // One more pass after the queue has emptied, before $RD is checked for the complete byte.
    m.Simuliere();
    EXPECT_EQ(Rd(), QString(QChar(char16_t(0x5A))));
}

TEST_F(I2CTest, AcknowledgeTimeOutOnTheFakeClock)
{
    platform::ScopedFakeClock uhr;
    uhr.clock.advanceMs(5000);
    TLogikPruefstand::Pegel(*sda, true);
    // Each wait is four steps: release SDA, release SCL, wait for SDA low, pull SCL.
    Erweitern({I2CWarteQuittung, I2CWarteQuittung});
    m.CLK_Internal = true;
    Laufe(m, 3); // SDA released, SCL released, waiting
    ASSERT_EQ(m.Schritt(0), TBT_I2C_Master::WarteQuittung);
    uhr.clock.advanceMs(1000);
    Laufe(m, 5);
    EXPECT_EQ(m.Schritt(0), TBT_I2C_Master::WarteQuittung) << "1000 ms are not more than 1000 ms";
    EXPECT_TRUE(Bsy());
    EXPECT_FALSE(Err());
    // At 1001 ms the limit is exceeded. ERR rises and the wait is given up, so a silent slave
    // cannot hold the queue forever.
    uhr.clock.advanceMs(1);
    m.Simuliere();
    EXPECT_TRUE(Err());
    EXPECT_EQ(m.Schritt(0), TBT_I2C_Master::SclTief) << "the queue goes on";
    // The second wait sees SDA high and ends at once: the time-out is still running.
    Laufe(m, 4);
    // The four passes pulled SCL for the first wait, released SDA, released SCL and ended the
    // second wait.
    EXPECT_EQ(m.Schritt(0), TBT_I2C_Master::SclTief);
    EXPECT_TRUE(Err());

    // An acknowledge clears the error and the clock.
    m.Simuliere();
    Erweitern({I2CWarteQuittung});
    m.CLK_Internal = true;
    TLogikPruefstand::Pegel(*sda, false);
    Laufe(m, 3);
    EXPECT_FALSE(Err());
    EXPECT_EQ(m.Schritt(0), TBT_I2C_Master::SclTief);
    TLogikPruefstand::Pegel(*sda, true);
    Laufe(m, 2);
    Erweitern({I2CWarteQuittung});
    m.CLK_Internal = true;
    // The fake clock has not moved since the time-out, so a timer still running from then would
    // end this wait at once. The acknowledge before it must have cleared the timer.
    Laufe(m, 4);
    EXPECT_EQ(m.Schritt(0), TBT_I2C_Master::WarteQuittung) << "a fresh wait has its full second";
}

TEST_F(I2CTest, ExternalClockStepsOnEveryEdgeOnly)
{
    Erweitern({I2CStop});
    ASSERT_EQ(m.Wartend(), 3u);
    Laufe(m, 10);
    EXPECT_EQ(m.Wartend(), 3u) << "no edge, no step";
    TLogikPruefstand::Pegel(*clk, true);
    // Four passes with CLK held high take one step, since the edge counts and not the level. The
    // falling edge further down takes the next one.
    Laufe(m, 4);
    EXPECT_EQ(m.Wartend(), 2u);
    EXPECT_TRUE(Bsy());
    TLogikPruefstand::Pegel(*clk, false);
    m.Simuliere();
    EXPECT_EQ(m.Wartend(), 1u);
    Laufe(m, 10);
    EXPECT_EQ(m.Wartend(), 1u);
    EXPECT_TRUE(Bsy()) << "busy stays shown while the queue waits for the clock";
    EXPECT_TRUE(I2CBusy);
}

TEST_F(I2CTest, OneTransactionAtATimeAcrossMasters)
{
    TBT_I2C_Master b;
    TLogikPruefstand bankB;
    TBauteilPin& nowB = bankB.Quelle(b, Now);
    TLogikPruefstand::Pegel(nowB, true);
    b.ProgrammList = {I2CStop};
    b.Reset();
    Laufe(b, 3);

    Erweitern({I2CStop}); // m holds the bus, its clock stands
    ASSERT_TRUE(I2CBusy);
    Ausloesen(b, nowB);
    EXPECT_EQ(b.Wartend(), 0u) << "the trigger is lost";
    // With its clock running, m finishes the three stop steps and gives up the bus.
    m.CLK_Internal = true;
    Laufe(m, 4);
    EXPECT_FALSE(I2CBusy);
    Laufe(b, 3);
    EXPECT_EQ(b.Wartend(), 0u) << "and is not taken later";
    // Unlike m after Erweitern, b keeps its internal clock on, so the triggering pass also takes
    // the first of the three stop steps.
    Ausloesen(b, nowB);
    EXPECT_EQ(b.Wartend(), 2u) << "a new edge is taken (one step already done)";
}

TEST_F(I2CTest, ProgramsWithoutStepsLeaveTheBusFree)
{
    struct Fall {
        std::vector<int32_t> programm;
        const char* text;
    };
    for (const Fall& f : {Fall{{}, "A"}, Fall{{I2CSchleifeAnfang, I2CSchleifeEnde}, "A"}, Fall{{I2CSendeDaten}, ""}}) {
        Erweitern(f.programm, 0, f.text);
        EXPECT_EQ(m.Wartend(), 0u);
        EXPECT_FALSE(I2CBusy) << f.programm.size();
    }
}

TEST_F(I2CTest, ResetReleasesTheLinesAndFreesTheBus)
{
    Erweitern({I2CStart, I2CSendeSchreibAdresse});
    m.CLK_Internal = true;
    // Six passes take the four start steps and two of the address byte, so the reset comes in the
    // middle of a byte with 22 steps left.
    Laufe(m, 6);
    ASSERT_TRUE(I2CBusy);
    m.Reset();
    EXPECT_FALSE(I2CBusy);
    EXPECT_FALSE(Bsy());
    EXPECT_FALSE(Err());
    // Two release steps replace the old queue. SCL comes first, so an SDA still held low rises
    // while SCL is high, which is the stop condition on an I2C bus.
    EXPECT_EQ(m.Wartend(), 2u);
    EXPECT_EQ(m.Schritt(0), TBT_I2C_Master::SclFrei);
    EXPECT_EQ(m.Schritt(1), TBT_I2C_Master::SdaFrei);
    EXPECT_EQ(m.LOOPCOUNT, 0);
}

TEST_F(I2CTest, LongLoopsAreQueuedAndRunawayProgramsStopTheRun)
{
    m.LoopValue = TBT_I2C_Master::MaxLoopValue;
    Erweitern({I2CSchleifeAnfang, I2CEmpfange, I2CQuittiere, I2CSchleifeEnde});
    // A received byte is 24 steps and its acknowledge 4, so each round of the loop adds 28, and
    // the largest loop count is still accepted.
    EXPECT_EQ(m.Wartend(), size_t(TBT_I2C_Master::MaxLoopValue) * 28);
    m.Reset();
    m.Simuliere(); // "|NOW" high seen

    std::vector<int32_t> lang{I2CSchleifeAnfang};
    // Thirty receives make 720 steps per round instead of 28. At the largest loop count that is
    // too long: the expansion throws, and the bus must not stay taken.
    lang.insert(lang.end(), 30, I2CEmpfange);
    lang.push_back(I2CSchleifeEnde);
    m.ProgrammList = lang;
    TLogikPruefstand::Pegel(*now, false);
    EXPECT_THROW(m.Simuliere(), std::runtime_error);
    EXPECT_FALSE(I2CBusy);
}

// --- record, pins, registration ---

TEST(I2CRecord, RoundTripAndRefusedValues)
{
    TBT_I2C_Master a;
    a.CLK_Internal = false;
    a.LoopValue = 7;
    a.ProgrammList = {I2CStart, I2CSchleifeAnfang, I2CEmpfange, I2CSchleifeEnde, I2CStop};
    TBT_I2C_Master b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
    FuzzKorpusAblegen("speicher", QByteArray(1, char(2)) + char(Schaltkreis::AktuelleVersion) + SkSchreibe(a));
    EXPECT_FALSE(b.CLK_Internal);
    EXPECT_EQ(b.LoopValue, 7u);
    EXPECT_EQ(b.ProgrammList, a.ProgrammList);

    struct Fall {
        uint32_t loops;
        std::vector<int32_t> programm;
    };
    // Refused are loop counts outside the range, unknown words and unpaired loop marks, such as
    // two begins with one end or an end without a begin. SkSchreibe writes these values as they
    // are, so the check belongs to reading.
    for (const Fall& f : {Fall{0, {}}, Fall{100001, {}}, Fall{1, {11}}, Fall{1, {-1}},
                          Fall{1, {I2CSchleifeAnfang, I2CEmpfange, I2CSchleifeAnfang, I2CSchleifeEnde}},
                          Fall{1, {I2CSchleifeEnde, I2CSchleifeEnde}}}) {
        a.LoopValue = f.loops;
        a.ProgrammList = f.programm;
        TBT_I2C_Master c;
        // The preset program reveals a read that overwrites the object before its checks are
        // through.
        c.ProgrammList = {I2CStop};
        EXPECT_THROW(SkLese(c, SkSchreibe(a)), EReadError) << f.loops;
        EXPECT_EQ(c.ProgrammList, std::vector<int32_t>{I2CStop}) << "a refused record changes nothing";
    }
}

// Damaged records end in an error or a master whose program the pass can run, never in a crash
// (run under the sanitizers too).
TEST(I2CRecord, TruncatedAndFlippedRecordsAreRefusedOrSound)
{
    // The fixed seed gives the same damaged records on each run, so a failure can be repeated.
    std::mt19937 zufall(107);
    TBT_I2C_Master a;
    a.LoopValue = 3;
    a.ProgrammList = {I2CStart, I2CSendeSchreibAdresse, I2CWarteQuittung, I2CSchleifeAnfang, I2CSendeDaten,
                      I2CWarteQuittung, I2CSchleifeEnde, I2CStop};
    const QByteArray rec = SkSchreibe(a);
    auto probiere = [](const QByteArray& d) {
        TBT_I2C_Master b;
        try {
            SkLese(b, d);
        } catch (const EReadError&) {
            // EReadError is the one accepted way to refuse a record; another exception leaves the
            // lambda and fails the test.
            return;
        }
        ASSERT_EQ(b.EingangsAnz(), 6);
        ASSERT_EQ(b.AusgangsAnz(), 5);
        EXPECT_GE(b.LoopValue, 1u);
        EXPECT_LE(b.LoopValue, TBT_I2C_Master::MaxLoopValue);
        for (const int32_t w : b.ProgrammList)
            EXPECT_TRUE(w >= 0 && w < I2CWortAnzahl) << w;
        // A record that loads also has to run, so the master goes through a reset and some passes.
        b.Reset();
        for (int i = 0; i < 4; ++i)
            b.Simuliere();
        // There is no fixture to clear the flag here, and a master destroyed in mid-transfer must
        // not block the next one.
        I2CBusy = false;
    };
    // Tries each proper prefix, from the empty record to the one lacking just its last byte.
    for (qsizetype n = 0; n < rec.size(); ++n)
        probiere(rec.left(n));
    for (int k = 0; k < 500; ++k) {
        QByteArray d = rec;
        d[qsizetype(zufall() % uint32_t(d.size()))] = char(zufall());
        probiere(d);
    }
}

TEST(I2CMaster, PinsIdentityAndPalettePage)
{
    TBT_I2C_Master m;
    QStringList ein, aus;
    for (const TBauteilPin* p : m.E_Pin)
        ein << p->Text;
    for (int k = 0; k < m.AusgangsAnz(); ++k)
        aus << TLogikPruefstand::Oben(m, k).Text;
    EXPECT_EQ(ein, (QStringList{"SDA", "SCL", "ADR", "$WR", "CLK", "|NOW"}));
    EXPECT_EQ(aus, (QStringList{"/SDA", "/SCL", "$RD", "BSY", "ERR"}));
    EXPECT_EQ(m.Praefix, QStringLiteral("I2CM"));
    EXPECT_EQ(m.HelpContext, 18757);
    EXPECT_TRUE(m.CLK_Internal);
    EXPECT_EQ(m.LoopValue, 1u);
    // The name has to be the same under each of the three language settings.
    for (uint8_t sprache : {0, 1, 2}) {
        SkSprache s(sprache);
        EXPECT_EQ(m.BiboName(), QStringLiteral("I²C Master"));
    }
    RegisterLogikBauteile();
    EXPECT_TRUE(BiboSeitenKlassen(QStringLiteral("digital.bib")).contains(QStringLiteral("TBT_I2C_Master")));
}
