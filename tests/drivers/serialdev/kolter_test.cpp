// Kolter's shift-register boards against a board model on the simulated lines of a pty: the
// V-Modul family on its own port (break or written-byte clock) and the mini USB modules on the
// shared port object.

#include "drivers/serialdev/kolterusb.h"
#include "drivers/serialdev/vmodul.h"
#include "hardware/treiberklassen.h"
#include "base/proprows.h"
#include "platform/inifile.h"
#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/support/serialkit.h"
#include "tests/support/wandlermodelle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using serialkit::LineChange;

constexpr int KolterCom = 3;

template <class T>
std::unique_ptr<T> erzeuge(const char* klasse)
{
    return std::unique_ptr<T>(static_cast<T*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
}

// COM 3 on a pty with simulated lines and a board behind them; the fake clock moves only when told.
class KolterTest : public ::testing::Test {
protected:
    KolterTest() { box.attach(KolterCom); }
    // A board on the lines for the rest of the test (or until the next one).
    serialkit::SchiebeBoard& brett(LineChange::Line takt)
    {
        auto b = std::make_unique<serialkit::SchiebeBoard>(takt);
        lines.setBoard(b.get());
        brett_ = std::move(b);
        return *brett_;
    }
    // The line changes since the last look.
    std::vector<LineChange> neu()
    {
        auto c = lines.changes();
        lines.clearChanges();
        return c;
    }
    static int zaehle(const std::vector<LineChange>& c, LineChange x)
    {
        int n = 0;
        for (const auto& e : c)
            n += e == x;
        return n;
    }

    serialkit::ComPortSandbox box;
    serialkit::SimulatedLines lines;
    platform::ScopedFakeClock uhr;
    std::unique_ptr<serialkit::SchiebeBoard> brett_;
};

// ---------------------------------------------------------------------------------------------
// V-Modul family

class VModulTest : public KolterTest {
protected:
    TVModul& starte(const char* klasse, int com = KolterCom)
    {
        treiber = erzeuge<TVModul>(klasse);
        treiber->BasisAdresse = com;
        treiber->SetBasisAdresse();
        treiber->SimStart();
        return *treiber;
    }
    void TearDown() override
    {
        if (treiber && treiber->SimGestartet)
            treiber->SimStop();
    }
    void ausgang(uint16_t w)
    {
        for (int i = 0; i < 16; ++i)
            treiber->setOutput(i, (w >> i) & 1 ? 5.0L : 0.0L);
    }
    std::unique_ptr<TVModul> treiber;
};

TEST_F(VModulTest, OutputWordIsOneFrameOfSixteenClocksLsbFirst)
{
    serialkit::SchiebeBoard& board = brett(LineChange::Break);
    TVModul& t = starte("TVModul");
    board.woerter.clear();
    board.befehle.clear();
    board.takte = 0;
    neu();
    ausgang(0x0003);
    static_cast<TVModulInPort&>(*t.PortListe[1]).t = platform::tickCount64(); // no read in this step
    t.MachEsJetzt();
    const auto c = neu();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.front(), (LineChange{LineChange::Rts, true}));
    EXPECT_EQ(c.back(), (LineChange{LineChange::Rts, false}));
    EXPECT_EQ(zaehle(c, {LineChange::Break, true}), 16);
    EXPECT_EQ(board.befehle, std::vector<std::string>{"1100000000000000"});
    EXPECT_EQ(board.woerter, std::vector<uint16_t>{3});
    EXPECT_FALSE(lines.breakOn());
}

// Unchanged outputs send nothing; the first step of every run sends the circuit's word, 1 too.
TEST_F(VModulTest, FirstStepOfEveryRunSendsTheWordThenOnlyChanges)
{
    for (const char* klasse : {"TVModul", "TVModulUSB", "TxcomUSB"})
        for (const uint16_t w : {uint16_t(0x0001), uint16_t(0xFFFF)}) {
            SCOPED_TRACE(std::string(klasse) + " " + std::to_string(w));
            serialkit::SchiebeBoard& board = brett(std::strcmp(klasse, "TVModul") == 0 ? LineChange::Break : LineChange::Start);
            TVModul& t = starte(klasse);
            for (int lauf = 0; lauf < 2; ++lauf) {
                board.woerter.clear();
                ausgang(w);
                t.MachEsJetzt();
                t.MachEsJetzt();
                ASSERT_EQ(board.woerter, std::vector<uint16_t>{w});
                ausgang(uint16_t(w ^ 0x8000));
                t.MachEsJetzt();
                EXPECT_EQ(board.woerter, (std::vector<uint16_t>{w, uint16_t(w ^ 0x8000)}));
                ausgang(w);
                t.SimStop();
                t.SimStart();
            }
            t.SimStop();
            }
}

TEST_F(VModulTest, InputsReadSixteenBitsAtMostEveryTenOrSixteenMs)
{
    struct {
        const char* klasse;
        LineChange::Line takt;
        int abstand; // ms after which the next read comes
    } const faelle[] = {{"TVModul", LineChange::Break, 11}, {"TVModulUSB", LineChange::Start, 16}, {"TxcomUSB", LineChange::Start, 16}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.klasse);
        serialkit::SchiebeBoard& board = brett(f.takt);
        board.wert[0] = 0x8005;
        TVModul& t = starte(f.klasse);
        t.MachEsJetzt();
        TIOPort& ein = *t.PortListe[1];
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(double(ein.PinListe[size_t(i)]->GetStatus()), i == 0 || i == 2 || i == 15 ? 5.0 : 0.0) << i;
        board.wert[0] = 0x0000;
        uhr.clock.advanceMs(f.abstand - 1);
        t.MachEsJetzt();
        EXPECT_EQ(double(ein.PinListe[0]->GetStatus()), 5.0) << "read too early";
        uhr.clock.advanceMs(1);
        t.MachEsJetzt();
        EXPECT_EQ(double(ein.PinListe[0]->GetStatus()), 0.0);
        t.SimStop();
    }
}

// The USB boards clock with the start bit of a byte 0x00 at 256000 baud, 7N1: every clock the
// board saw is a byte the pty received.
TEST_F(VModulTest, UsbClocksAreBytesWritten)
{
    serialkit::FakeDevice dev(box.pty(KolterCom));
    serialkit::SchiebeBoard& board = brett(LineChange::Start);
    TVModul& t = starte("TVModulUSB");
    ASSERT_FALSE(lines.settings().empty());
    EXPECT_EQ(lines.settings().back().baud, 256000u);
    EXPECT_EQ(lines.settings().back().dataBits, 7);
    EXPECT_EQ(lines.settings().back().handshake, platform::SerialHandshake::Off);
    ausgang(0x00F0);
    t.MachEsJetzt(); // one write of 16 bits and one read of 16 bits
    EXPECT_EQ(board.takte, 32);
    EXPECT_EQ(board.woerter.back(), 0x00F0);
    ASSERT_TRUE(serialkit::waitUntil([&] { return dev.received().size() >= 32; }));
    EXPECT_EQ(dev.received(), QByteArray(32, '\0'));
}

// One channel takes a request and, more than 8 ms later, its reading; after the last channel the
// first comes again. The USB boards' data line is inverted.
TEST_F(VModulTest, ADChannelsInTurnRequestThenReading)
{
    struct {
        const char* klasse;
        LineChange::Line takt;
        bool invertiert;
        int kanaele;
    } const faelle[] = {{"TVModulAD", LineChange::Break, false, 16}, {"TVModulADUSB", LineChange::Start, true, 16},
                        {"TMini_AD", LineChange::Start, true, 1}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.klasse);
        serialkit::SchiebeBoard& board = brett(f.takt);
        board.invertiert = f.invertiert;
        for (int k = 0; k < 16; ++k)
            board.wert[size_t(k)] = uint16_t(1000 * k + 7);
        board.laden = [](const serialkit::SchiebeBoard& b) {
            const uint16_t kanal = b.woerter.empty() ? 0 : b.woerter.back();
            return kanal >= 1 && kanal <= 16 ? b.wert[kanal - 1u] : uint16_t(0xDEAD);
        };
        TVModul& t = starte(f.klasse);
        board.woerter.clear();
        for (int i = 0; i < 2 * f.kanaele + 1; ++i) {
            uhr.clock.advanceMs(9);
            t.MachEsJetzt();
        }
        std::vector<uint16_t> erwartet;
        for (int k = 1; k <= f.kanaele; ++k)
            erwartet.push_back(uint16_t(k));
        erwartet.push_back(1);
        EXPECT_EQ(board.woerter, erwartet);
        TIOPort& p = *t.PortListe[0];
        for (int k = 0; k < f.kanaele; ++k)
            EXPECT_EQ(p.PinListe[size_t(k)]->getWandlerWert(), 1000 * k + 7) << k;
        t.SimStop();
    }
}

TEST_F(VModulTest, ADPausesOnlyUntilItsNextGate)
{
    serialkit::SchiebeBoard& board = brett(LineChange::Break);
    TVModul& t = starte("TVModulAD");
    auto& p = static_cast<TVModulADAInPort&>(*t.PortListe[0]);
    board.woerter.clear();
    t.MachEsJetzt(); // tDelay 0 at start: the first step asks at once
    ASSERT_EQ(board.woerter.size(), 1u);
    uhr.clock.advanceMs(8);
    t.MachEsJetzt();
    EXPECT_EQ(board.ladungen, 0) << "within 8 ms";
    // A tick below the remembered one (a clock set back, a count that wrapped): one pause, then on.
    p.tDelay = platform::tickCount64() + 100000;
    uhr.clock.advanceMs(1);
    t.MachEsJetzt();
    EXPECT_EQ(board.ladungen, 0);
    uhr.clock.advanceMs(9);
    t.MachEsJetzt();
    EXPECT_EQ(board.ladungen, 1);
}

TEST_F(VModulTest, RangeJumperGivesThePinRange)
{
    TVModul& t = *(treiber = erzeuge<TVModul>("TVModulAD"));
    TIOPort& p = *t.PortListe[0];
    struct {
        TADSpannung bereich;
        uint16_t wert;
        double erwartet;
    } const faelle[] = {{VoltPM5, 32768, 0.0}, {VoltPM10, 65535, 10.0}, {Volt2Komma5, 65535, 2.5}, {Strom25, 0, 0.0}};
    for (const auto& f : faelle) {
        t.VoltInt = f.bereich;
        t.BasisInt = 0;
        t.setKonfigData();
        p.PinListe[3]->setWandlerWert(f.wert);
        EXPECT_NEAR(double(p.PinListe[3]->GetStatus()), f.erwartet, 1e-3) << f.bereich;
    }
    // The range travels in the record; a range the table does not have is refused.
    QByteArray rec = ComRecordBytes(t);
    auto zweiter = erzeuge<TVModul>("TVModulAD");
    ComRecordLesen(*zweiter, rec);
    EXPECT_EQ(zweiter->ADSpannung, Strom25);
    EXPECT_EQ(double(zweiter->PortListe[0]->PinListe[0]->HighValue), 25.0);
    ASSERT_EQ(int(rec[1]), int(Strom25)); // the tagged integer's value
    rec[1] = 9;
    EXPECT_THROW(ComRecordLesen(*zweiter, rec), EReadError);
}

// COM 0, a number with no device, and a port another driver holds: the step does nothing, the
// pins keep their values, the resource line says why.
TEST_F(VModulTest, WithoutAnOpenPortNothingIsReadOrSent)
{
    auto erster = erzeuge<TVModul>("TVModul");
    erster->BasisAdresse = KolterCom;
    erster->SimStart(); // holds COM 3
    struct {
        int com;
        const char* grund; // in the resource line
    } const faelle[] = {{0, "keine"}, {7, "nicht geöffnet: COM 7"}, {KolterCom, "Gerät oder Datei belegt"}};
    for (const auto& f : faelle)
        for (const TVModulArt& art : VModulArten) {
            SCOPED_TRACE(std::string(art.Klasse) + " COM " + std::to_string(f.com));
            TVModul& t = starte(art.Klasse, f.com);
            neu();
            for (auto& port : t.PortListe)
                for (auto& pin : port->PinListe)
                    pin->SetStatus(1.25L);
            uhr.clock.advanceMs(20);
            t.MachEsJetzt();
            EXPECT_TRUE(neu().empty());
            for (auto& port : t.PortListe)
                for (auto& pin : port->PinListe)
                    EXPECT_EQ(double(pin->GetStatus()), 1.25);
            t.getResources();
            ASSERT_EQ(t.Resources.size(), 1);
            EXPECT_TRUE(t.Resources[0].contains(QString::fromUtf8(f.grund))) << t.Resources[0].toStdString();
            t.SimStop();
        }
    erster->SimStop();
    starte("TVModul");
    EXPECT_TRUE(treiber->NichtOffen.isEmpty()) << "free again once the first stopped";
}

// A line that fails during the run closes the port, said once; the pins stay. The port is tried
// again 2000 ms later, and the board then gets the circuit's outputs afresh.
TEST_F(VModulTest, LineFailureClosesThePortUntilItOpensAgain)
{
    serialkit::SchiebeBoard& board = brett(LineChange::Break);
    board.wert[0] = 0xFFFF;
    TVModul& t = starte("TVModul");
    lines.failAlways(serialkit::SimulatedLines::Op::SetModemLines, EIO);
    t.MachEsJetzt();
    EXPECT_FALSE(t.NichtOffen.isEmpty());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(double(t.PortListe[1]->PinListe[size_t(i)]->GetStatus()), 0.0);
    lines.clearFailures();
    neu();
    uhr.clock.advanceMs(1999);
    t.MachEsJetzt();
    EXPECT_TRUE(neu().empty());
    uhr.clock.advanceMs(1);
    t.MachEsJetzt(); // opens and resets the board
    EXPECT_TRUE(t.NichtOffen.isEmpty());
    board.woerter.clear();
    t.MachEsJetzt();
    EXPECT_EQ(board.woerter, std::vector<uint16_t>{0}) << "the outputs are sent again";
    EXPECT_EQ(double(t.PortListe[1]->PinListe[0]->GetStatus()), 5.0);
}

// The dialog: the COM row, and on the A/D boards the range jumper; taking it applies both.
TEST_F(VModulTest, DialogRows)
{
    for (const TVModulArt& art : VModulArten) {
        SCOPED_TRACE(art.Klasse);
        auto t = erzeuge<TVModul>(art.Klasse);
        t->KonfigDlg = std::make_unique<BoardKonfigSkript>();
        t->getKonfigData();
        auto& dlg = dynamic_cast<TPropDialog&>(*t->KonfigDlg);
        std::vector<TComboProp*> combos;
        for (auto& row : dlg.PropScrollBox().PropList)
            if (auto* c = dynamic_cast<TComboProp*>(row.get()))
                combos.push_back(c);
        ASSERT_EQ(combos.size(), art.AD ? 2u : 1u);
        EXPECT_EQ(combos[0]->Name, QStringLiteral("COM"));
        EXPECT_EQ(combos[0]->Wdth, 130);
        EXPECT_EQ(combos[0]->Items().value(3).left(5), QStringLiteral("COM 3"));
        t->BasisInt = 3;
        if (art.AD) {
            EXPECT_EQ(combos[1]->Name, QStringLiteral("Bereich [Jumper]"));
            EXPECT_EQ(combos[1]->Items().size(), ADSpannungAnzahl);
            EXPECT_EQ(combos[1]->Items()[2], QStringLiteral("+/-  5,0 V"));
            t->VoltInt = Volt5;
        }
        t->setKonfigData();
        EXPECT_EQ(t->BasisAdresse, 3);
        EXPECT_EQ(t->PortListe[0]->BasisAdresse, 3);
        if (art.AD)
            EXPECT_EQ(double(t->PortListe[0]->PinListe[0]->HighValue), 5.0);
        t->KonfigDlg.reset();
    }
}

TEST_F(VModulTest, IniKeepsTheComNumber)
{
    platform::IniFile ini(box.dir() + QStringLiteral("/hw.ini"));
    auto a = erzeuge<TVModul>("TMini_AD");
    a->BasisAdresse = 12;
    a->writeToIni(ini, QStringLiteral("X"));
    EXPECT_EQ(ini.readString(QStringLiteral("X"), QStringLiteral("Name"), {}), QStringLiteral("VModul A/D-USB -mini-"));
    auto b = erzeuge<TVModul>("TMini_AD");
    b->readFromIni(ini, QStringLiteral("X"));
    EXPECT_EQ(b->BasisAdresse, 12);
    EXPECT_EQ(b->PortListe[0]->BasisAdresse, 12);
}

// ---------------------------------------------------------------------------------------------
// Kolter USB interface and mini modules

class KolterUSBTest : public KolterTest {
protected:
    KolterUSBTest() : board(brett(LineChange::Break)) {}
    TKolterUSBInterface& starte(const char* klasse)
    {
        treiber = erzeuge<TKolterUSBInterface>(klasse);
        treiber->setComIndex(KolterCom);
        treiber->SimStart();
        return *treiber;
    }
    void TearDown() override
    {
        if (treiber && treiber->SimGestartet)
            treiber->SimStop();
    }
    // One step per port (they take turns); what was written meanwhile.
    std::vector<uint16_t> runde()
    {
        board.woerter.clear();
        for (size_t i = 0; i < treiber->PortListe.size(); ++i)
            treiber->MachEsJetzt();
        return board.woerter;
    }

    serialkit::SchiebeBoard& board;
    std::unique_ptr<TKolterUSBInterface> treiber;
};

TEST_F(KolterUSBTest, CounterReadsBothHalves)
{
    board.laden = [](const serialkit::SchiebeBoard& b) {
        return !b.woerter.empty() && b.woerter.back() == 0x8000 ? uint16_t(0x0001) : uint16_t(0x1234);
    };
    TKolterUSBInterface& t = starte("TMini_Counter");
    EXPECT_EQ(runde(), (std::vector<uint16_t>{0, 0x8000}));
    EXPECT_EQ(double(t.Port(0).PinListe[0]->GetStatus()), 70196.0);
    EXPECT_EQ(lines.settings().back().baud, 256000u);
    EXPECT_EQ(lines.settings().back().dataBits, 7);
}

TEST_F(KolterUSBTest, CounterResetOnFallingEdgeOnly)
{
    TKolterUSBInterface& t = starte("TMini_Counter");
    TPin& rst = *t.Port(1).PinListe[0];
    struct {
        double pegel;
        std::vector<uint16_t> gesendet;
    } const schritte[] = {{5.0, {}}, {0.0, {0x6000, 0x0000}}, {0.0, {}}, {5.0, {}}};
    for (const auto& s : schritte) {
        rst.SetStatus(s.pegel);
        auto erwartet = s.gesendet;
        erwartet.insert(erwartet.end(), {0, 0x8000}); // the counter's read follows in the round
        EXPECT_EQ(runde(), erwartet) << s.pegel;
    }
}

TEST_F(KolterUSBTest, DacSendsTheInvertedCodeAndEveryRunSendsAgain)
{
    TKolterUSBInterface& t = starte("TMini_DAC");
    TPin& dac = *t.Port(0).PinListe[0];
    struct {
        double volt;
        uint16_t tief, hoch; // what may be sent
    } const faelle[] = {{10.0, 0x0000, 0x0000}, {-10.0, 0xFFFF, 0xFFFF}, {0.0, 0x7FFF, 0x8000}};
    for (const auto& f : faelle) {
        dac.SetStatus(f.volt);
        const auto w = runde();
        ASSERT_EQ(w.size(), 1u) << f.volt;
        EXPECT_GE(w[0], f.tief);
        EXPECT_LE(w[0], f.hoch);
        EXPECT_TRUE(runde().empty()) << "unchanged";
    }
    dac.HighValue = 5; // the board's range comes back
    EXPECT_TRUE(runde().empty());
    EXPECT_EQ(double(dac.HighValue), 10.0);
    t.SimStop();
    t.SimStart();
    EXPECT_EQ(runde().size(), 1u) << "a new run sends the value the board may have lost";
}

TEST_F(KolterUSBTest, DigitalPortsAsRegisters)
{
    struct {
        const char* klasse;
        std::vector<int> hoch;          // output pins set high
        uint16_t eingang;               // what the board loads
        std::vector<std::string> bits;  // the writes, as clocked
        std::vector<int> eingaenge;     // input pins high afterwards
    } const faelle[] = {
        {"TMini_IO", {1}, 0x2, {"01"}, {1}},
        {"TOpto4Out", {0, 3}, 0, {"1001"}, {}},
        {"TOpto4In", {}, 0x5, {}, {0, 2}},
        {"TMini_Proto", {15}, 0x8001, {"0000000000000001"}, {0, 15}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.klasse);
        board.wert[0] = f.eingang;
        TKolterUSBInterface& t = starte(f.klasse);
        for (int i : f.hoch)
            t.setOutput(i, 5.0L);
        board.befehle.clear();
        runde();
        std::vector<std::string> bits;
        for (const auto& b : board.befehle)
            if (!b.empty())
                bits.push_back(b);
        EXPECT_EQ(bits, f.bits);
        for (auto& port : t.PortListe)
            if (port->istEingang())
                for (size_t i = 0; i < port->PinListe.size(); ++i) {
                    const bool erwartet = std::find(f.eingaenge.begin(), f.eingaenge.end(), int(i)) != f.eingaenge.end();
                    EXPECT_EQ(double(port->PinListe[i]->GetStatus()), erwartet ? 5.0 : 0.0) << i;
                }
        t.SimStop();
    }
}

TEST_F(KolterUSBTest, WithoutAnOpenPortThePinsStay)
{
    for (const TKolterModulArt& art : KolterModulArten) {
        SCOPED_TRACE(art.Klasse);
        auto t = erzeuge<TKolterUSBInterface>(art.Klasse);
        t->setComIndex(7);
        t->SimStart();
        for (auto& port : t->PortListe)
            for (auto& pin : port->PinListe)
                pin->SetStatus(1.25L);
        neu();
        t->MachEsJetzt();
        t->MachEsJetzt();
        EXPECT_TRUE(neu().empty());
        for (auto& port : t->PortListe)
            for (auto& pin : port->PinListe)
                EXPECT_EQ(double(pin->GetStatus()), 1.25);
        t->getResources();
        EXPECT_TRUE(t->Resources.join(' ').contains(QStringLiteral("nicht geöffnet"))) << t->Resources.join(' ').toStdString();
        t->SimStop();
    }
}

} // namespace
