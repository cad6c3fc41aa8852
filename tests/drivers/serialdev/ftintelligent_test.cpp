#include "drivers/serialdev/ftintelligent.h"

#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/sprachwahl.h"

#include <atomic>
#include <map>

using serialkit::FakeDevice;

namespace {

// The interface: every frame (2 bytes, 3 with the extension) answered with `antwort`, not at all
// while `stumm`; the codes of the frames kept.
struct FTInterface {
    explicit FTInterface(bool ext) : extension(ext) {}
    const bool extension;
    std::mutex lock;
    QByteArray antwort;
    std::map<char, QByteArray> jeCode; // answers of particular codes, before `antwort`
    QByteArray codes;
    std::atomic<bool> stumm{false};

    int parse(const QByteArray& p, FakeDevice::Reply& r)
    {
        const int n = extension ? 3 : 2;
        if (p.size() < n)
            return 0;
        std::lock_guard<std::mutex> l(lock);
        codes += p[0];
        if (!stumm) {
            const auto it = jeCode.find(p[0]);
            r = FakeDevice::Reply::whole(it != jeCode.end() ? it->second : antwort);
        }
        return n;
    }
    void setze(const QByteArray& a)
    {
        std::lock_guard<std::mutex> l(lock);
        antwort = a;
    }
    void setze(uint8_t code, const QByteArray& a)
    {
        std::lock_guard<std::mutex> l(lock);
        jeCode[char(code)] = a;
    }
    QByteArray gefragt()
    {
        std::lock_guard<std::mutex> l(lock);
        return codes;
    }
};

class FTTest : public BoardTest {
protected:
    FTTest() { ruheZeitraffer = true; }
    TFT_Intelligent& interface(bool extension)
    {
        fake = std::make_unique<FTInterface>(extension);
        dev->onParse([this](const QByteArray& p, FakeDevice::Reply& r) { return fake->parse(p, r); });
        auto& t = erzeuge<TFT_Intelligent>(extension ? "TFT_IntelligentExtension" : "TFT_Intelligent");
        zaehleMit(lines);
        return t;
    }
    TFT_Intelligent& ft() { return static_cast<TFT_Intelligent&>(*treiber); }
    // Steps a frame interval apart until `fertig` holds. The clock moves on once the answer to
    // the frame out is in, or once the line carried the frame and the interface said nothing
    // to it: never while the pty still holds either, however long a loaded machine takes.
    bool takte(const std::function<bool()>& fertig)
    {
        return serialkit::waitUntil(
            [&] {
                const int64_t genommen = lines.taken();
                schrittMitAntwort();
                if (!ft().Ausstehend() || (lines.taken() == genommen && wartend() == 0))
                    clock.clock.advanceMs(TFT_Intelligent::FrameAbstandMs);
                return fertig();
            },
            10000);
    }
    // With the clock standing still after one frame interval: exactly one frame goes out, and
    // its answer is not given up.
    bool einRahmen(const std::function<bool()>& fertig)
    {
        clock.clock.advanceMs(TFT_Intelligent::FrameAbstandMs);
        return schritteBis(fertig);
    }
    // The interface silent, started: its first frame (EY) out, and the motors changed, so that a
    // second frame asks EY again.
    bool zweimalGefragt()
    {
        interface(false);
        fake->stumm = true;
        start();
        if (!einRahmen([&] { return fake->gefragt().size() == 1; }))
            return false;
        ausgaenge(8, {0});
        return schritteBis([&] { return fake->gefragt().size() == 2; }) && fake->gefragt() == hex("c9c9");
    }
    // The interface sends `bytes` in one write; true once the port's event thread counted them.
    bool kommt(const QByteArray& bytes)
    {
        const uint32_t gesehen = treiber->getCate()->Ankuenfte();
        dev->send(bytes);
        return serialkit::waitUntil([&] { return treiber->getCate()->Ankuenfte() != gesehen; });
    }
    serialkit::SimulatedLines lines; // counts the line's bytes (zaehleMit), before any port opens
    std::unique_ptr<FTInterface> fake;
};

TEST_F(FTTest, PortsAndNames)
{
    TestSprache englisch(1);
    const struct {
        bool ext;
        const char* praefix;
        int ausgaenge;
        QStringList ports;
    } faelle[] = {
        {false, "FTI", 8, {"Motor outputs", "Digital inputs", "Analogue inputs"}},
        {true,
         "FTIE",
         16,
         {"Motor outputs", "Digital inputs", "Digital inputs (Extension)", "Motor outputs (Extension)", "Analogue inputs"}},
    };
    for (const auto& f : faelle) {
        auto& t = interface(f.ext);
        QStringList ports;
        for (auto& p : t.PortListe)
            ports << p->Name;
        EXPECT_EQ(ports, f.ports);
        EXPECT_EQ(t.Praefix(), QString::fromLatin1(f.praefix));
        EXPECT_TRUE(t.Veraltet);
        EXPECT_EQ(t.OutputAnz, f.ausgaenge);
        EXPECT_EQ(t.OutKurzName(1), QStringLiteral("M1R"));
        EXPECT_EQ(t.OutPinName(2), QStringLiteral("Motor 2 left"));
        EXPECT_EQ(t.InKurzName(7), QStringLiteral("E8"));
        EXPECT_EQ(t.InPinName(t.InputAnz() - 1), QStringLiteral("Analogue EY [%]"));
        if (f.ext) {
            EXPECT_EQ(t.OutKurzName(15), QStringLiteral("M8R"));
            EXPECT_EQ(t.InKurzName(8), QStringLiteral("E9"));
        }
    }
}

// M1L and M2R: motor byte 0x09; the first frame carries 201 (202 with the extension).
TEST_F(FTTest, FirstFrameCarriesTheMotorBytes)
{
    for (bool ext : {false, true}) {
        SCOPED_TRACE(ext);
        if (ext) {
            treiber->SimStop();
            dev = std::make_unique<FakeDevice>(box.pty(Com));
        }
        interface(ext);
        start();
        ausgaenge(ext ? 16 : 8, ext ? std::initializer_list<int>{0, 3, 15} : std::initializer_list<int>{0, 3});
        ASSERT_TRUE(einRahmen([&] { return dev->received().size() >= (ext ? 3 : 2); }));
        EXPECT_EQ(durch(), ext ? hex("ca0980") : hex("c909"));
    }
}

// 81 03 FF answers the first frame (201, EY): E1 and E8 high, EY 1023 of 1024. Each answer goes
// to the analog input its own frame asked for.
TEST_F(FTTest, AnswerGoesToTheAnalogValueItsFrameAskedFor)
{
    interface(false);
    fake->setze(201, hex("8103ff"));
    fake->setze(197, hex("000200"));
    start();
    ASSERT_TRUE(einRahmen([&] { return eingang(9) > 0; }));
    EXPECT_EQ(eingang(0), 5.0);
    EXPECT_EQ(eingang(7), 5.0);
    EXPECT_EQ(eingang(1), 0.0);
    EXPECT_NEAR(eingang(9), 1023 * 100.0 / 1024, 1e-9);
    EXPECT_EQ(eingang(8), 0.0) << "EX waits for a frame that asks for it";
    ASSERT_TRUE(einRahmen([&] { return eingang(8) > 0; }));
    EXPECT_NEAR(eingang(8), 50.0, 1e-9);
    EXPECT_EQ(eingang(0), 0.0);
    ASSERT_TRUE(takte([&] { return fake->gefragt().size() >= 6; }));
    EXPECT_NEAR(eingang(8), 50.0, 1e-9);
    EXPECT_NEAR(eingang(9), 1023 * 100.0 / 1024, 1e-9);
    EXPECT_EQ(fake->gefragt().left(4), hex("c9c5c9c5"));
    EXPECT_EQ(treiber->VerworfeneAntworten, 0);
}

// With the extension an answer has four bytes and is read as soon as they are there.
TEST_F(FTTest, ExtensionAnswerIsReadAtFourBytes)
{
    auto& t = interface(true);
    fake->stumm = true;
    start();
    ASSERT_TRUE(einRahmen([&] { return t.Ausstehend(); }));
    dev->send(hex("01800155"));
    ASSERT_TRUE(serialkit::waitUntil([&] { return wartend() == 4; }));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) == 5.0; })) << "E1";
    EXPECT_EQ(wartend(), 0);
    EXPECT_EQ(eingang(15), 5.0); // E16
    EXPECT_NEAR(eingang(17), 0x155 * 100.0 / 1024, 1e-9) << "202 asks for EY";
    EXPECT_EQ(t.VerworfeneAntworten, 0);
}

// Frames at most every 21 ms, one out at a time; a silent interface is asked again with the same
// code after the stale time and still gets its motor bytes; a piece of an answer is dropped and
// counted.
TEST_F(FTTest, PacingAndSilence)
{
    auto& t = interface(false);
    fake->stumm = true;
    start();
    ASSERT_TRUE(einRahmen([&] { return fake->gefragt().size() == 1; }));
    clock.clock.advanceMs(TFT_Intelligent::FrameAbstandMs);
    schritte(3);
    EXPECT_EQ(fake->gefragt().size(), 1) << "one frame out at a time";
    ausgaenge(8, {7});
    const uint32_t gesehen = treiber->getCate()->Ankuenfte();
    dev->send(hex("ff03"));
    // Queued, and its arrival counted by the port's event thread: the next step looks then.
    ASSERT_TRUE(serialkit::waitUntil([&] { return wartend() == 2 && treiber->getCate()->Ankuenfte() != gesehen; }));
    schritte(2);
    clock.clock.advanceMs(TFT_Intelligent::AntwortFristMs);
    ASSERT_TRUE(schritteBis([&] { return dev->received().size() >= 4; }));
    // The same code again with the motors that changed: given up, or, when the step saw the
    // change before the piece, at once (motors never wait for an answer).
    const QByteArray danach = dev->received().mid(2);
    EXPECT_TRUE(danach == dev->received().left(1) + hex("80") || danach == (dev->received().left(1) + hex("80")).repeated(2))
        << danach.toHex().toStdString();
    EXPECT_FALSE(t.KeineAntwort()) << "asked again first: its answer may just have been lost";
    EXPECT_EQ(eingang(0), 0.0);
    EXPECT_EQ(t.VerworfeneAntworten, 1);
    fake->stumm = false;
    fake->setze(hex("010000"));
    clock.clock.advanceMs(TFT_Intelligent::AntwortFristMs);
    ASSERT_TRUE(takte([&] { return eingang(0) == 5.0; }));
    EXPECT_FALSE(t.KeineAntwort());
}

// A reply doubled in one write while a motor frame asked the same code again: the copy is no
// reply of that frame, so the code stays held until the frame's own reply came. That reply goes
// to the same analog value, never to the next code's.
TEST_F(FTTest, ADoubledReplyIsNoReplyOfTheFrameAfterIt)
{
    ASSERT_TRUE(zweimalGefragt());
    ASSERT_TRUE(kommt(hex("8103ff8103ff")));
    ASSERT_TRUE(schritteBis([&] { return wartend() == 0 && !treiber->Halt.Haelt() && eingang(9) > 99; }));
    schritte(3);
    clock.clock.advanceMs(TFT_Intelligent::FrameAbstandMs);
    schritte(3);
    EXPECT_EQ(fake->gefragt().size(), 2) << "EX waits: the second frame's reply is still owed";
    dev->send(hex("000200"));
    ASSERT_TRUE(schritteBis([&] { return eingang(9) < 99; }));
    EXPECT_NEAR(eingang(9), 50.0, 1e-9) << "the second frame's reply is EY's";
    EXPECT_EQ(eingang(8), 0.0);
    fake->setze(197, hex("000100"));
    fake->stumm = false;
    ASSERT_TRUE(takte([&] { return eingang(8) > 0; }));
    EXPECT_NEAR(eingang(8), 25.0, 1e-9);
    EXPECT_NEAR(eingang(9), 50.0, 1e-9);
}

// Motors that change faster than the interface answers ask the held code again only while one
// frame is out: with two out, a change waits for their replies, so the code's count of replies
// ends it and the next code goes (with the motors as they are then) instead of the code being
// held for the tolerated lateness.
TEST_F(FTTest, MotorsFasterThanTheAnswersWaitForTwoFramesReplies)
{
    ASSERT_TRUE(zweimalGefragt());
    ausgaenge(8, {2});
    schritte(3);
    EXPECT_EQ(fake->gefragt(), hex("c9c9")) << "two frames out: the change waits";
    ASSERT_TRUE(kommt(hex("000100")));
    ASSERT_TRUE(schritteBis([&] { return fake->gefragt().size() == 3; })) << "one out again: the change goes";
    EXPECT_EQ(fake->gefragt(), hex("c9c9c9"));
    dev->send(hex("000100"));
    dev->send(hex("000100"));
    fake->setze(197, hex("000200"));
    fake->stumm = false;
    ASSERT_TRUE(takte([&] { return eingang(8) > 0; })) << "every frame's reply came: EX is asked";
    EXPECT_NEAR(eingang(8), 50.0, 1e-9);
    EXPECT_NEAR(eingang(9), 25.0, 1e-9);
    EXPECT_EQ(dev->received().mid(6, 2), hex("c504")) << "EX's frame carries the motors as they are";
}

// A port error in the extension's step is recovered like the interface's: the port is opened
// again and the frames go on.
TEST_F(FTTest, PortErrorInTheExtensionStepRecovers)
{
    interface(true);
    fake->setze(hex("00000000"));
    start();
    ASSERT_TRUE(takte([&] { return fake->gefragt().size() >= 2; }));
    const int geoeffnet = lines.opened();
    lines.failNext(serialkit::SimulatedLines::Op::Write, EIO);
    ASSERT_TRUE(takte([&] { return lines.opened() > geoeffnet; }));
    EXPECT_TRUE(treiber->getCate()->isOpen());
    const qsizetype bisher = fake->gefragt().size();
    ASSERT_TRUE(takte([&] { return fake->gefragt().size() >= bisher + 2; }));
    treiber->SimStop();
}

} // namespace
