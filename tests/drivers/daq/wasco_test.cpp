/*
 * Checks the WASCO port driver against a test library that records its calls. A test creates
 * drivers with neu(), may choose operation and register with funktion(), starts them and clocks
 * them with takt(); the falling edge leads to one library call, whose arguments and effect on the
 * pins are compared. Drivers on the same board share one open handle, so start and stop of all of
 * them matter together. The remaining tests cover the register table, the dialog and the stored
 * settings.
 */
#include "drivers/daq/wasco.h"

#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "platform/inifile.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using standin::hub;

namespace {

class WascoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        UnloadWascoLibrary();
        WascoBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_WASCO));
        // Only boards 1 and 2 have a name here. Any higher number counts as a board that is not
        // there, which the tests for the missing board and the dialog list rely on.
        hub().setData(QStringLiteral("wasco_getBoardInfo.1"), "WITIO-48");
        hub().setData(QStringLiteral("wasco_getBoardInfo.2"), "OPTOIO-32");
    }
    void TearDown() override
    {
        // All drivers stop before any is destroyed or the library is unloaded, because the last
        // one to stop closes the board through the library.
        for (auto& t : treiber)
            t->SimStop();
        treiber.clear();
        UnloadWascoLibrary();
        WascoBibliothek().setPath(QString());
        hub().reset();
    }
    TWasco& neu(int board = 1)
    {
        // The vector holds pointers, so references returned earlier stay valid when further
        // drivers are added. Unlike a single slot, this lets two drivers share a board.
        treiber.emplace_back(static_cast<TWasco*>(TreiberKlassen().Create(QStringLiteral("TWasco"))));
        treiber.back()->BasisAdresse = board;
        return *treiber.back();
    }
    static void funktion(TWasco& t, TWascoFunction f, const char* reg)
    {
        t.WascoFunctionPort->SetWascoFunction(f);
        // WascoPortOffset is an index into the register table, not the offset itself: DAOUT3_16
        // has index 77 and offset 4. It starts one past the end, so a misspelt name does not
        // quietly leave the previous register selected.
        t.WascoFunctionPort->WascoPortOffset = int(WascoRegister().size());
        for (size_t i = 0; i < WascoRegister().size(); ++i)
            if (QLatin1String(WascoRegister()[i].name) == QLatin1String(reg))
                t.WascoFunctionPort->WascoPortOffset = int(i);
        // The number of pins depends on the operation, so the list is rebuilt before anything sets
        // an output or looks for the clock.
        t.getPinListe();
    }
    // The clock is the last output; the write pins come before it.
    static void takt(TWasco& t, bool hoch)
    {
        // A read operation has the clock alone at index 0; a byte write has its data on 0 to 7 and
        // the clock on 8.
        t.setOutput(t.OutputAnz - 1, hoch ? 5.0L : 0.0L);
        t.MachEsJetzt();
    }
    QStringList aufrufe(const char* eintrag) { return hub().callsOf(QString::fromLatin1(eintrag)); }

    usbtest::Warnungen warnungen;
    std::vector<std::unique_ptr<TWasco>> treiber;
};

TEST_F(WascoTest, RegisterTable)
{
    const auto regs = WascoRegister();
    ASSERT_EQ(regs.size(), 129u);
    QSet<QString> namen;
    for (const TWascoRegister& r : regs)
        namen.insert(QString::fromLatin1(r.name));
    // A set drops duplicates, so 129 entries prove that every name is unique.
    EXPECT_EQ(namen.size(), 129);
    // Settings store the index, so a moved or inserted entry would change the meaning of stored
    // ones. Offsets alone would not reveal it, as several registers share 0; index, name and
    // offset are therefore checked together.
    const struct {
        int member;
        const char* name;
        uint16_t offset;
    } stichproben[] = {{0, "AD_CON_1", 0},         {4, "AD_CON_5", 14},         {15, "OPTO_IN_A", 0},
                       {20, "OPTO_INT_CTRL", 33},  {22, "OPT1_INT_RESET", 33},  {60, "AD_SWTRIG", 0},
                       {61, "AD_ADDAT", 0},        {77, "DAOUT3_16", 4},        {106, "TIMER_INT_RESET_16", 190},
                       {125, "TIMER_INT_RESET_32", 188}, {128, "DIGIN_RESET_32", 192}};
    for (const auto& s : stichproben) {
        EXPECT_STREQ(regs[size_t(s.member)].name, s.name);
        EXPECT_EQ(TWascoFunctionPort::GetWascoOffset(s.member), s.offset) << s.name;
    }
    // An index just outside either end gives 0, which is also the offset of real registers and so
    // does not mark an error by itself.
    EXPECT_EQ(TWascoFunctionPort::GetWascoOffset(129), 0);
    EXPECT_EQ(TWascoFunctionPort::GetWascoOffset(-1), 0);
}

TEST_F(WascoTest, NewDriverReadsAByteFromOptoInA)
{
    // Board 0 means no board: the driver has its default pins but nothing to call.
    TWasco& t = neu(0);
    EXPECT_EQ(t.BasisAdresse, 0);
    EXPECT_EQ(t.WascoFunctionPort->fWascoFunction, fkt_wasco_inportB);
    EXPECT_EQ(t.WascoFunctionPort->WascoPortOffset, po_OPTO_IN_A);
    EXPECT_EQ(t.BiboName(), QStringLiteral("WASCO\rPCI PORT"));
    EXPECT_EQ(t.Praefix(), QStringLiteral("WSCO-"));
    ASSERT_EQ(t.OutputAnz, 1);
    EXPECT_EQ(t.OutKurzName(0), QStringLiteral("|CLK"));
    ASSERT_EQ(t.InputAnz(), 8);
    EXPECT_EQ(t.InKurzName(7), QStringLiteral("RB7"));
    t.SimStart();
    takt(t, true);
    takt(t, false);
    EXPECT_TRUE(aufrufe("wasco_inport").isEmpty()) << "no board, no call";
}

// Every operation on a falling edge: the entry, the register's offset and the pins as bits.
TEST_F(WascoTest, EachOperationOnAFallingEdge)
{
    // The calls show the handle 7, the register's offset and, for writes, the value. The pattern
    // 0xA5A5A5A5 gives 165 on 8 pins, 42405 on 16 and 2779096485 on 32.
    const struct {
        TWascoFunction f;
        const char* reg;
        int pins;
        const char* erwartet;
    } faelle[] = {
        {fkt_wasco_inportB, "PIO_PORT_B", 8, "wasco_inportB(7,5)"},
        {fkt_wasco_inportW, "OPTO_IN_B_16", 16, "wasco_inportW(7,2)"},
        {fkt_wasco_inportD, "TTL_IN_C_32", 32, "wasco_inportD(7,72)"},
        {fkt_wasco_outportB, "PIO_PORT_A", 8, "wasco_outportB(7,4,165)"},
        {fkt_wasco_outportW, "DAOUT3_16", 16, "wasco_outportW(7,4,42405)"},
        {fkt_wasco_outportD, "TTL_OUT_E_32", 32, "wasco_outportD(7,112,2779096485)"},
    };
    hub().setResult(QStringLiteral("wasco_inportB.5"), 0x1A5); // only the low byte counts
    // The word and double word results set only the highest and lowest bit, so a value cut short
    // or shifted shows at the ends.
    hub().setResult(QStringLiteral("wasco_inportW.2"), 0x8001);
    hub().setResult(QStringLiteral("wasco_inportD.72"), 0x80000001LL);
    for (const auto& f : faelle) {
        TWasco& t = neu();
        funktion(t, f.f, f.reg);
        // Relies on the write operations coming after all read operations in the enumeration.
        const bool schreibt = f.f >= fkt_wasco_outportB;
        ASSERT_EQ(schreibt ? t.OutputAnz - 1 : t.InputAnz(), f.pins) << f.reg;
        if (schreibt) // 0xA5A5A5A5, cut to the width
            for (int i = 0; i < f.pins; ++i)
                t.setOutput(i, (0xA5A5A5A5u >> i) & 1 ? 5.0L : 0.0L);
        // The clock is high before the start, because a low clock would already trigger the
        // operation in the first pass.
        takt(t, true);
        t.SimStart();
        // Drops the calls that opened the board, so that only the operation remains to be
        // compared.
        hub().clearCalls();
        takt(t, true);
        EXPECT_TRUE(hub().calls().isEmpty()) << "a rising edge calls nothing";
        takt(t, false);
        EXPECT_EQ(hub().calls(), QStringList{QString::fromLatin1(f.erwartet)});
        takt(t, false);
        EXPECT_EQ(hub().calls().size(), 1) << "a clock held low calls nothing more";
        if (!schreibt) {
            // The byte read returned 0x1A5; bit 8 lies outside the eight pins, which leaves 0xA5.
            // Pin i carries bit i.
            const uint32_t wert = f.f == fkt_wasco_inportB ? 0xA5 : f.f == fkt_wasco_inportW ? 0x8001 : 0x80000001u;
            for (int i = 0; i < f.pins; ++i)
                EXPECT_EQ(t.getInput(i), (wert >> i) & 1 ? 5.0L : 0.0L) << f.reg << " bit " << i;
        }
        // Releases the board, so the next case opens it anew although the stopped driver still
        // exists.
        t.SimStop();
    }
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

TEST_F(WascoTest, ClockLowAtStartRunsOnceInTheFirstStep)
{
    TWasco& t = neu();
    // The driver takes the clock as high before its first pass, so a level that is already low
    // counts as one falling edge. The second pass sees no change.
    t.setOutput(0, 0.0L);
    t.SimStart();
    hub().clearCalls();
    t.MachEsJetzt();
    t.MachEsJetzt();
    EXPECT_EQ(hub().calls(), QStringList{"wasco_inportB(7,0)"});
}

// Opened at the start, shared by the drivers on one board, closed when the last of them stops.
TEST_F(WascoTest, BoardOpensOnceAndClosesWithItsLastDriver)
{
    TWasco& a = neu(1);
    TWasco& b = neu(1);
    a.SimStart();
    b.SimStart();
    // The board is opened by the name the library reported for its number. The second start finds
    // it open and only joins in.
    EXPECT_EQ(aufrufe("wasco_openBoard"), QStringList{"wasco_openBoard(WITIO-48)"});
    EXPECT_EQ(WascoBoardHandle(1), 7);
    a.SimStop();
    EXPECT_TRUE(aufrufe("wasco_closeBoard").isEmpty());
    b.SimStop();
    EXPECT_EQ(aufrufe("wasco_closeBoard"), QStringList{"wasco_closeBoard(7)"});
    // 0 stands for a board that is not open.
    EXPECT_EQ(WascoBoardHandle(1), 0);
}

TEST_F(WascoTest, MissingBoardIsReportedAndTheDriverKeepsItsPins)
{
    TWasco& t = neu(5);
    t.SimStart();
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral("#5")));
    // The failed start leaves the port marked, and the edge that follows then makes no library
    // call.
    EXPECT_TRUE(t.WascoFunctionPort->Fehler);
    takt(t, true);
    takt(t, false);
    EXPECT_TRUE(aufrufe("wasco_openBoard").isEmpty());
    EXPECT_TRUE(aufrufe("wasco_inportB").isEmpty());
}

TEST_F(WascoTest, MissingLibraryIsReportedAndTheDialogStillOpens)
{
    WascoBibliothek().setPath(QStringLiteral("/nonexistent/libwasco.so"));
    TWasco& t = neu();
    t.SimStart();
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("Wasco | ")));
    takt(t, true);
    takt(t, false);
    usbtest::Dialog d(t);
    auto* board = d.zeile<TComboProp>(QStringLiteral("Board"));
    ASSERT_TRUE(board);
    // Without the library no board can be asked for, so a single entry is left in the list.
    EXPECT_EQ(board->Items().size(), 1);
    d.schliessen(false);
}

// The board list ends at the first board the library does not know; OK applies the operation and
// the register and rebuilds the pins.
TEST_F(WascoTest, DialogListsTheBoardsAndAppliesTheChoice)
{
    TWasco& t = neu(0);
    auto d = std::make_unique<usbtest::KonfigSkript>();
    // Runs in place of the user while DoKonfigDlg() is active; returning 1 means OK.
    d->Script = [](TScriptedPropDialog& dlg) {
        for (auto& row : dlg.PropScrollBox().PropList) {
            auto* combo = dynamic_cast<TComboProp*>(row.get());
            if (!combo)
                continue;
            if (row->Name == QLatin1String("Board")) {
                // The first entry stands for no board, so the index in the list is the board
                // number. The list ends with board 2 because board 3 has no name.
                EXPECT_EQ(combo->Items(), QStringList({"Kein", "WITIO-48", "OPTOIO-32"}));
                combo->SetItemIndex(2);
            } else if (combo->Items().size() == 6) {
                combo->SetItemIndex(fkt_wasco_outportW);
            } else if (combo->Items().size() == 129) {
                combo->SetItemIndex(77);
            }
        }
        return 1;
    };
    t.KonfigDlg = std::move(d);
    // The order is fixed: the settings go into the dialog before it is shown, and the choices go
    // to the driver after OK.
    t.getKonfigData();
    ASSERT_EQ(t.DoKonfigDlg(), 1);
    t.setKonfigData();
    t.KonfigDlg.reset();
    EXPECT_EQ(t.BasisAdresse, 2);
    EXPECT_EQ(t.WascoFunctionPort->fWascoFunction, fkt_wasco_outportW);
    EXPECT_EQ(t.WascoFunctionPort->WascoPortOffset, 77);
    // Sixteen write pins and the clock, which moves to index 16.
    EXPECT_EQ(t.OutputAnz, 17);
    EXPECT_EQ(t.OutKurzName(0), QStringLiteral("WB0"));
    EXPECT_EQ(t.OutKurzName(16), QStringLiteral("|CLK"));
}

TEST_F(WascoTest, RecordRestoresOperationAndRegisterAndRebuildsThePins)
{
    TWasco& t = neu(2);
    funktion(t, fkt_wasco_outportD, "TTL_OUT_B_32");
    const QByteArray bytes = ComRecordBytes(t);
    TWasco kopie;
    EXPECT_EQ(ReadBytes(bytes, [&](TReader& r) { kopie.readFromStream(r); }), 0) << "the whole record read";
    EXPECT_EQ(kopie.WascoFunctionPort->fWascoFunction, fkt_wasco_outportD);
    // Compared through the offset, 100 for TTL_OUT_B_32, so the test needs no knowledge of the
    // index.
    EXPECT_EQ(TWascoFunctionPort::GetWascoOffset(kopie.WascoFunctionPort->WascoPortOffset), 100);
    EXPECT_EQ(kopie.OutputAnz, 33);
    EXPECT_EQ(kopie.InputAnz(), 0);
    EXPECT_EQ(kopie.BasisAdresse, 2);

    // A register number no table holds is refused.
    TWasco falsch;
    // Valid numbers run from 0 to 128.
    falsch.WascoFunctionPort->WascoPortOffset = 200;
    TWasco verweigert;
    EXPECT_THROW(ComRecordLesen(verweigert, ComRecordBytes(falsch)), EReadError);
}

TEST_F(WascoTest, BoardNumberFromTheIniIsChecked)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("links.ini")));
    // The entry is read as hexadecimal: 012C is 300. That is refused, the old board 1 stays, and
    // the warning gives the number in decimal.
    ini.writeString(QStringLiteral("A"), QStringLiteral("Basisadresse"), QStringLiteral("012C")); // 300
    ini.writeString(QStringLiteral("B"), QStringLiteral("Basisadresse"), QStringLiteral("0003"));
    TWasco& t = neu(1);
    t.readFromIni(ini, QStringLiteral("A"));
    EXPECT_EQ(t.BasisAdresse, 1);
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral("300")));
    t.readFromIni(ini, QStringLiteral("B"));
    EXPECT_EQ(t.BasisAdresse, 3);
    // The function port keeps its own board number, which has to follow the driver's.
    EXPECT_EQ(t.WascoFunctionPort->BasisAdresse, 3);
}

} // namespace
