// The ELV M232 on a pty: a module that answers its ASCII requests as the module does.

#include "base/typedstream.h"
#include "core/bthardware.h"
#include "drivers/serialdev/m232.h"
#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/sprachwahl.h"

#include <QBuffer>
#include <atomic>
#include <mutex>

namespace {

using serialkit::FakeDevice;

// The module: SOH, letter, data, CR; ACK ends every answer. `stumm` leaves requests unanswered.
struct M232Modul {
    std::mutex lock;
    QByteArray linien = "A5";
    QByteArray analog = "3FF";
    std::atomic<bool> stumm{false};
    std::atomic<int> fragen{0};

    int parse(const QByteArray& p, FakeDevice::Reply& r)
    {
        if (p.isEmpty() || p[0] != M232_SOH)
            return -1;
        const int ende = p.indexOf(char(M232_CR));
        if (ende < 0)
            return 0;
        ++fragen;
        std::lock_guard g(lock);
        QByteArray antwort;
        if (p[1] == 't')
            antwort = linien;
        else if (p[1] == 'a')
            antwort = analog;
        r = stumm ? FakeDevice::Reply::silent() : FakeDevice::Reply::whole(antwort + char(M232_ACK));
        return ende + 1;
    }
};

class M232Test : public BoardTest {
protected:
    M232Test() { ruheZeitraffer = true; }
    TM232& modul()
    {
        dev->onParse([this](const QByteArray& p, FakeDevice::Reply& r) { return fake.parse(p, r); });
        return erzeuge<TM232>("TM232");
    }
    TM232& m() { return static_cast<TM232&>(*treiber); }
    // Steps until the driver has served the ports for `runden` full turns.
    bool runden(int n)
    {
        const int ziel = fake.fragen + 3 * n;
        return schritteBis([&] { return fake.fragen >= ziel && m().AktPort() == 0; });
    }
    static std::array<bool, 8> eingaenge(std::initializer_list<int> linien)
    {
        std::array<bool, 8> e{};
        for (int i : linien)
            e[size_t(i)] = true;
        return e;
    }
    M232Modul fake;
};

TEST_F(M232Test, NamesPinsAndLine)
{
    TestSprache sprache(1);
    serialkit::SimulatedLines lines;
    auto& t = modul();
    EXPECT_EQ(t.Name, QStringLiteral("M232-Interface"));
    EXPECT_EQ(t.Praefix(), QStringLiteral("M232-"));
    EXPECT_EQ(t.BiboName(), QStringLiteral("ELV - M232"));
    EXPECT_TRUE(t.Veraltet);
    EXPECT_EQ(t.Aus().PinListe.size(), 0u);
    ASSERT_EQ(t.Ein().PinListe.size(), 8u);
    EXPECT_EQ(t.Ein().PinListe[3]->Name, QStringLiteral("Digital I/O 3"));
    EXPECT_EQ(t.Ein().PinListe[3]->KurzName, QStringLiteral("I03"));
    ASSERT_EQ(t.Analog().PinListe.size(), 6u);
    EXPECT_EQ(t.Analog().PinListe[2]->Name, QStringLiteral("Analogue 2-Pin 3"));
    EXPECT_EQ(t.Analog().PinListe[2]->ADHighValue, 1024);
    start();
    ASSERT_FALSE(lines.settings().empty());
    EXPECT_EQ(lines.settings().back().baud, 2400);
    EXPECT_EQ(zuletztGesetzt(lines), tcflag_t(CS8));
    treiber->SimStop();
}

// Analog mode at the start, then the three ports in turn with their frames and answers.
TEST_F(M232Test, ServesItsThreePortsInTurn)
{
    auto& t = modul();
    // Lines 0 and 5 outputs; 0 on, 5 off.
    std::array<bool, 8> e;
    e.fill(true);
    e[0] = e[5] = false;
    t.SetRichtungen(e);
    ASSERT_EQ(t.Aus().PinListe.size(), 2u);
    t.Aus().PinListe[0]->SetStatus(5.0L);
    t.Aus().PinListe[1]->SetStatus(0.0L);
    EXPECT_EQ(M232AusgabeByte(e, t.Aus()), 0xDF);
    start();
    ASSERT_TRUE(runden(1));
    EXPECT_EQ(dev->received(), hex("014d300d") + hex("0157") + "DF" + hex("0d") + hex("01740d") + hex("0161300d"));
    EXPECT_NEAR(double(t.Analog().PinListe[0]->GetStatus()), 1023 * 5.0 / 1024, 1e-9);
    ASSERT_TRUE(runden(1));
    EXPECT_TRUE(dev->received().endsWith(hex("0157") + "DF" + hex("0d") + hex("01740d") + hex("0161310d")))
        << "the frame goes out every turn; the next channel";
}

// The line byte goes to the input pins by their lines: inputs 0, 2 and 7 take bits 0, 2, 7.
TEST_F(M232Test, LineByteToInputPins)
{
    auto& t = modul();
    t.SetRichtungen(eingaenge({0, 2, 7}));
    ASSERT_EQ(t.Ein().PinListe.size(), 3u);
    start();
    ASSERT_TRUE(runden(1));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(double(t.Ein().PinListe[size_t(i)]->GetStatus()), 5.0) << i;
    {
        std::lock_guard g(fake.lock);
        fake.linien = "7A"; // 0111 1010: bits 0 and 7 clear, 2 clear
    }
    ASSERT_TRUE(runden(1));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(double(t.Ein().PinListe[size_t(i)]->GetStatus()), 0.0) << i;
}

// Answers that are no hex number of their length are dropped and counted; the pins stay.
TEST_F(M232Test, BrokenAnswersChangeNothing)
{
    auto& t = modul();
    start();
    ASSERT_TRUE(runden(1));
    const double an0 = double(t.Analog().PinListe[0]->GetStatus());
    const double ein0 = double(t.Ein().PinListe[0]->GetStatus());
    struct {
        const char* linien;
        const char* analog;
    } const faelle[] = {{"G5", "3GF"}, {"5", "3F"}, {"A55", "3FFF"}, {"", "400"}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.linien);
        {
            std::lock_guard g(fake.lock);
            fake.linien = f.linien;
            fake.analog = f.analog;
        }
        const int verworfen = t.VerworfeneAntworten;
        ASSERT_TRUE(runden(6)); // every analog channel once
        EXPECT_EQ(t.VerworfeneAntworten, verworfen + 12);
        EXPECT_EQ(double(t.Analog().PinListe[0]->GetStatus()), an0);
        EXPECT_EQ(double(t.Ein().PinListe[0]->GetStatus()), ein0);
    }
}

// A module that stops answering holds the driver only for the stale time: it then asks the next
// port, shows "no answer", and reads again once the module is back.
TEST_F(M232Test, SilentModuleIsAskedAgain)
{
    auto& t = modul();
    start();
    ASSERT_TRUE(runden(1));
    fake.stumm = true;
    const int vorher = fake.fragen;
    ASSERT_TRUE(schritteBis([&] { return fake.fragen > vorher; }));
    schritte(5);
    EXPECT_EQ(fake.fragen, vorher + 1) << "waits for the answer";
    clock.clock.advanceMs(2000);
    ASSERT_TRUE(schritteBis([&] { return fake.fragen > vorher + 1; }));
    EXPECT_TRUE(t.KeineAntwort());
    t.getResources();
    EXPECT_TRUE(t.Resources.last().contains(QStringLiteral("(keine Antwort)")));
    fake.stumm = false;
    clock.clock.advanceMs(2000);
    ASSERT_TRUE(runden(1));
    EXPECT_FALSE(t.KeineAntwort());
}

// The directions are stored after the frame's record; pins and directions come back together.
TEST_F(M232Test, DirectionsInTheRecord)
{
    TBTHardware a(QStringLiteral("TM232"));
    static_cast<TM232&>(*a.Hardware).SetRichtungen(eingaenge({1, 3}));
    QByteArray daten;
    {
        QBuffer b(&daten);
        b.open(QIODevice::WriteOnly);
        TWriter w(b, 2000);
        a.Hardware->writeToStream(w);
        w.FlushBuffer();
    }
    TBTHardware b(QStringLiteral("TM232"));
    QBuffer rb(&daten);
    rb.open(QIODevice::ReadOnly);
    TReader r(rb, 2000);
    b.Hardware->readFromStream(r);
    auto& m = static_cast<TM232&>(*b.Hardware);
    EXPECT_EQ(m.Richtungen(), eingaenge({1, 3}));
    EXPECT_EQ(m.Ein().PinListe.size(), 2u);
    EXPECT_EQ(m.Aus().PinListe.size(), 6u);
    EXPECT_EQ(m.Aus().PinListe[1]->Name, QStringLiteral("Digital I/O 2"));
    EXPECT_EQ(m.OutputAnz, 6);
}

// The drop-downs move the pins at once; OK keeps them, Cancel restores directions and pins
// together, so the ports always hold one pin per line of their direction.
TEST_F(M232Test, DirectionRowsOkAndCancel)
{
    TestSprache sprache(0);
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        TBTHardware b(QStringLiteral("TM232"));
        auto& m = static_cast<TM232&>(*b.Hardware);
        HardwareDienste().CreateKonfigDlg = [&](TIOInterface&) {
            auto d = std::make_unique<BoardKonfigSkript>();
            d->Script = [&](TScriptedPropDialog& dlg) {
                std::vector<TComboProp*> combos;
                for (auto& row : dlg.PropScrollBox().PropList)
                    if (auto* c = dynamic_cast<TComboProp*>(row.get()); c && row->Name.startsWith(QStringLiteral("Digital")))
                        combos.push_back(c);
                EXPECT_EQ(combos.size(), 8u);
                if (combos.size() != 8)
                    return 2;
                EXPECT_EQ(combos[4]->Name, QStringLiteral("Digital 4"));
                EXPECT_EQ(combos[4]->Wdth, 130);
                combos[4]->SetItemIndex(1);
                combos[6]->SetItemIndex(1);
                EXPECT_EQ(m.Aus().PinListe.size(), 2u) << "the pins follow at once";
                EXPECT_EQ(m.Ein().PinListe.size(), 6u);
                return ok ? 1 : 2;
            };
            return std::unique_ptr<TKonfigDialog>(std::move(d));
        };
        b.ShowDlg();
        HardwareDienste().CreateKonfigDlg = nullptr;
        const size_t ausgaenge = ok ? 2 : 0;
        EXPECT_EQ(m.Aus().PinListe.size(), ausgaenge);
        EXPECT_EQ(m.Ein().PinListe.size(), 8 - ausgaenge);
        EXPECT_EQ(m.Richtungen()[4], !ok);
        EXPECT_EQ(m.OutputAnz, int(ausgaenge));
    }
}

} // namespace
