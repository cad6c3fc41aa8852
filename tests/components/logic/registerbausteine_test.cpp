/*
 * Checks clocked registers and transparent latches of 2 to 16 bits. A small bank wires sources to
 * reset, clock and data; the tests set levels, run passes and compare the output word. A clocked
 * register works in two steps, taking the data into VZ at the rising edge and showing them at the
 * falling one, while a latch follows its data as long as the clock is high. The remaining tests
 * cover reset, run boundaries, skipped writes and the state kept in an ini file.
 */
#include "components/logic/registerbausteine.h"
#include "base/translate.h"
#include "logik2_testhelper.h"
#include "platform/inifile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Wires one register completely and leaves it idle. It keeps a reference, so the register must
// outlive the bank. Clock and Data merely set levels; nothing reaches the register before Pass.
struct RegisterBank {
    explicit RegisterBank(TBTRegister& R) : r(R), bits(R.Art().Bits)
    {
        rst = &s.Quelle(r, TBTRegister::E_RST, 5.0L);
        ck = &s.Quelle(r, TBTRegister::E_CK, 0.0L);
        d = s.Quellen(r, TBTRegister::E_D0, bits);
        // Reset input high and clock low are run through one pass, so that the first Clock(true)
        // followed by Pass is seen as a rising edge.
        r.Reset();
        r.Simuliere();
    }
    void Pass() { r.Simuliere(); }
    void Clock(bool hoch) { TLogikPruefstand::Pegel(*ck, hoch); }
    void Data(uint32_t v) { TLogikPruefstand::Wort(d, v); }
    uint32_t Q() { return TLogikPruefstand::LiesWort(r, bits); }

    TLogikPruefstand s;
    TBTRegister& r;
    int32_t bits;
    TBauteilPin *rst, *ck;
    std::vector<TBauteilPin*> d;
};

TEST(Register, FamilyTable)
{
    struct Fall {
        std::unique_ptr<TBTRegister> r;
        const char* praefix;
        int32_t bits;
        bool getaktet;
        const char* biboFr;
    };
    // The class name passed in decides width and kind; the names ending in _T are the latches.
    // Inputs are reset, clock and the data bits, hence bits + 2.
    Fall faelle[] = {
        {std::make_unique<TBTRegister>("TBTREG2"), "2REG", 2, true, "Registre (2 bits)"},
        {std::make_unique<TBTRegister>("TBTREG4"), "4REG", 4, true, "Registre (4 bits)"},
        {std::make_unique<TBTRegister>("TBTREG8"), "8REG", 8, true, "Registre 8 bits"},
        {std::make_unique<TBTRegister>("TBTREG16"), "16REG", 16, true, "Registre 16 bits"},
        {std::make_unique<TBTRegister>("TBTREG2_T"), "2LAT", 2, false, "Latch (2 bits)"},
        {std::make_unique<TBTRegister>("TBTREG4_T"), "4LAT", 4, false, "Latch 4 bits"},
        {std::make_unique<TBTRegister>("TBTREG8_T"), "8LAT", 8, false, "Latch 8 bits"},
        {std::make_unique<TBTRegister>("TBTREG16_T"), "16LAT", 16, false, "Latch (16 bits)"},
    };
    const uint8_t sprache = SprachIndex;
    SprachIndex = 2;
    for (Fall& f : faelle) {
        TBTRegister& r = *f.r;
        SCOPED_TRACE(f.praefix);
        EXPECT_EQ(r.Praefix, QString::fromLatin1(f.praefix));
        EXPECT_EQ(r.EingangsAnz(), f.bits + 2);
        EXPECT_EQ(r.AusgangsAnz(), f.bits);
        EXPECT_EQ(r.BiboName(), QString::fromLatin1(f.biboFr));
        EXPECT_EQ(r.HelpContext, 25000);
        EXPECT_EQ(r.E_Pin[0]->Text.str(), QStringLiteral("/RST"));
        EXPECT_EQ(r.E_Pin[1]->Text.str(), f.getaktet ? QStringLiteral("|CK") : QStringLiteral("CK"));
        EXPECT_EQ(r.E_Pin[size_t(f.bits + 1)]->Text.str(), QStringLiteral("D%1").arg(f.bits - 1));
        // Outputs are stored top bit first: with 8 bits, A_Pin[0] is Q7 and A_Pin[7] is Q0.
        EXPECT_EQ(r.A_Pin[0]->Text.str(), QStringLiteral("Q%1").arg(f.bits - 1));
        EXPECT_EQ(r.A_Pin[size_t(f.bits - 1)]->Text.str(), QStringLiteral("Q0"));

        // The top bit travels through: the widest word each can hold.
        RegisterBank b(r);
        // All bits set: 4 bits give 15, 16 bits give 65535. One full clock pulse suits both kinds,
        // since the latch holds the word after the clock drops and the clocked register shows it
        // then.
        const uint32_t voll = (1u << f.bits) - 1;
        b.Data(voll);
        b.Clock(true);
        b.Pass();
        b.Clock(false);
        b.Pass();
        EXPECT_EQ(b.Q(), voll);
    }
    SprachIndex = sprache;
}

TEST(Register, ClockedTakesAtTheRisingShowsAtTheFallingEdge)
{
    TBTRegister r("TBTREG8");
    RegisterBank b(r);
    b.Data(5);
    b.Clock(true);
    b.Pass();
    EXPECT_EQ(b.Q(), 0u);
    // The data change while the clock is high, so a 9 at the output would mean that they were read
    // at the falling edge.
    b.Data(9);
    b.Clock(false);
    b.Pass();
    EXPECT_EQ(b.Q(), 5u);
    // Data alone change nothing.
    b.Pass();
    EXPECT_EQ(b.Q(), 5u);
}

TEST(Register, ClockedResetKeepsTheTakenValue)
{
    TBTRegister r("TBTREG4");
    RegisterBank b(r);
    b.Data(7);
    b.Clock(true);
    b.Pass();
    b.Clock(false);
    b.Pass();
    // The reset below proves something only if the outputs are not already zero, so the test stops
    // here otherwise.
    ASSERT_EQ(b.Q(), 7u);

    // A short reset between the edges: cleared, then the falling edge shows what the rising one
    // took, since VZ survives.
    b.Data(3);
    b.Clock(true);
    b.Pass();
    TLogikPruefstand::Pegel(*b.rst, false);
    b.Pass();
    EXPECT_EQ(b.Q(), 0u);
    TLogikPruefstand::Pegel(*b.rst, true);
    b.Pass();
    EXPECT_EQ(b.Q(), 0u);
    b.Clock(false);
    b.Pass();
    EXPECT_EQ(b.Q(), 3u);

    // A falling edge while reset is low is lost, and reset wins over the clock.
    b.Data(12);
    b.Clock(true);
    b.Pass();
    // Reset and the falling edge arrive in the same pass. Once reset is released the clock is
    // already low, no edge is left to show the 12, and the output stays 0.
    TLogikPruefstand::Pegel(*b.rst, false);
    b.Clock(false);
    b.Pass();
    TLogikPruefstand::Pegel(*b.rst, true);
    b.Pass();
    EXPECT_EQ(b.Q(), 0u);
}

TEST(Register, ClockHighAcrossRunsGivesNoEdge)
{
    TBTRegister r("TBTREG2");
    RegisterBank b(r);
    b.Data(2);
    b.Clock(true);
    b.Pass();
    // Unlike the reset input, the method Reset also clears VZ, so the 2 taken above is gone.
    r.Reset(); // the run ends with the clock high
    EXPECT_EQ(r.VZ, 0);
    // The two values tell the possible mistakes apart: a 2 at the end would mean VZ outlived the
    // run, a 1 that the high clock was counted as a rising edge.
    b.Data(1);
    b.Pass(); // first pass of the next run, clock still high
    b.Clock(false);
    b.Pass();
    EXPECT_EQ(b.Q(), 0u) << "nothing was taken in this run";
}

TEST(Register, LatchPassesWhileTheClockIsHigh)
{
    TBTRegister r("TBTREG8_T");
    RegisterBank b(r);
    b.Clock(true);
    for (uint32_t v : {1u, 200u, 77u}) {
        b.Data(v);
        b.Pass();
        EXPECT_EQ(b.Q(), v);
    }
    // Clock and data change in one pass. The low clock already counts, so the 4 is not let through
    // and 77 stays.
    b.Clock(false);
    b.Data(4);
    b.Pass();
    EXPECT_EQ(b.Q(), 77u);
    TLogikPruefstand::Pegel(*b.rst, false);
    b.Clock(true);
    b.Pass();
    EXPECT_EQ(b.Q(), 0u) << "reset wins over the clock";
}

TEST(Register, OutputsAreWrittenOnlyWhenTheValueChanges)
{
    TBTRegister r("TBTREG4_T");
    RegisterBank b(r);
    b.Clock(true);
    b.Data(1);
    b.Pass();
    // 3.0 is a marker that no pass would write. It stays while the word is still 1; going from 1
    // to 2 clears bit 0 and overwrites it with 0.0.
    TLogikPruefstand::Oben(r, 0).Value = 3.0L;
    b.Pass();
    EXPECT_EQ(TLogikPruefstand::Oben(r, 0).Value, 3.0L);
    b.Data(2);
    b.Pass();
    EXPECT_EQ(TLogikPruefstand::Oben(r, 0).Value, 0.0L);
}

TEST(Register, RetainedState)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("P_Default.set")));
    TBTRegister a("TBTREG8");
    a.setPRIndex(2);
    // State and VZ get different values, so that mixing them up on saving or loading would show.
    a.Zustand = 0x81;
    a.VZ = 0x18;
    a.SaveStandby(ini, QStringLiteral("MAIN"));
    TBTRegister l("TBTREG8_T");
    l.setPRIndex(1);
    l.Zustand = 6;
    l.SaveStandby(ini, QStringLiteral("MAIN"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("MAIN.8REG2"), QStringLiteral("StateInternal"), -1), 0x18);
    // A latch has no second stage to keep, so it writes no StateInternal entry.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("MAIN.8LAT1"), QStringLiteral("StateInternal")));

    TBTRegister b("TBTREG8");
    // The section name is built from the given name, the prefix and this number, as in MAIN.8REG2;
    // a fresh register needs the same number to find it. Loading also drives the outputs, without
    // a pass.
    b.setPRIndex(2);
    b.LoadStandby(ini, QStringLiteral("MAIN"), false);
    EXPECT_EQ(b.Zustand, 0x81);
    EXPECT_EQ(b.VZ, 0x18);
    EXPECT_EQ(TLogikPruefstand::LiesWort(b, 8), 0x81u);

    TBTRegister m("TBTREG8_T");
    m.setPRIndex(1);
    m.LoadStandby(ini, QStringLiteral("MAIN"), false);
    EXPECT_EQ(TLogikPruefstand::LiesWort(m, 8), 6u);
}

} // namespace
