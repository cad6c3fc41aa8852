#include "components/logic/zaehler.h"
#include "base/translate.h"
#include "logik2_testhelper.h"
#include "platform/inifile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A counter with every control input on a source: clock low, all others high (counting up,
// enabled, no reset, no load).
struct ZaehlerBank {
    explicit ZaehlerBank(TBTZaehler& Z) : z(Z), bits(Z.Art().Bits)
    {
        ck = &s.Quelle(z, TBTZaehler::E_CK, 0.0L);
        rst = &s.Quelle(z, TBTZaehler::E_RST, 5.0L);
        ud = &s.Quelle(z, TBTZaehler::E_UD, 5.0L);
        ent = &s.Quelle(z, TBTZaehler::E_ENT, 5.0L);
        enp = &s.Quelle(z, TBTZaehler::E_ENP, 5.0L);
        if (Z.Art().Ladbar) {
            ld = &s.Quelle(z, TBTZaehler::E_LD, 5.0L);
            d = s.Quellen(z, TBTZaehler::E_D0, bits);
        }
        z.Reset();
        z.Simuliere();
    }
    void Pass() { z.Simuliere(); }
    // A clock pulse: one pass high, one pass low (the count steps in the second).
    void Puls()
    {
        TLogikPruefstand::Pegel(*ck, true);
        Pass();
        TLogikPruefstand::Pegel(*ck, false);
        Pass();
    }
    uint32_t Q() { return TLogikPruefstand::LiesWort(z, bits); }
    bool Carry() { return TLogikPruefstand::Hoch(z, bits); } // "/RCO" is drawn last
    // Loads v through the load inputs and releases the load again.
    void Lade(uint32_t v)
    {
        TLogikPruefstand::Wort(d, v);
        TLogikPruefstand::Pegel(*ld, false);
        Pass();
        TLogikPruefstand::Pegel(*ld, true);
        Pass();
    }

    TLogikPruefstand s;
    TBTZaehler& z;
    int32_t bits;
    TBauteilPin *ck, *rst, *ud, *ent, *enp, *ld = nullptr;
    std::vector<TBauteilPin*> d;
};

TEST(Zaehler, FamilyTable)
{
    struct Fall {
        std::unique_ptr<TBTZaehler> z;
        const char* praefix;
        int32_t eingaenge, ausgaenge, maximum;
        const char* biboEn;
    };
    Fall faelle[] = {
        {std::make_unique<TBTZaehler>("TBTCNT4"), "ZBIN", 5, 5, 15, "Counter\r(4 bit)"},
        {std::make_unique<TBTZaehler>("TBTCNT8"), "Z8BIN", 5, 9, 255, "Counter\r(8 bit)"},
        {std::make_unique<TBTZaehler>("TBTCNT16"), "Z16BIN", 5, 17, 65535, "Counter\r(16 bit)"},
        {std::make_unique<TBTZaehler>("TBTCNT4D"), "ZDEK", 5, 5, 9, "Decade counter\r(4 bit)"},
        {std::make_unique<TBTZaehler>("TBTCNTLD"), "ZDEKL", 10, 5, 9, "Decade counter\rwith load"},
        {std::make_unique<TBTZaehler>("TBTCNTL"), "ZBINL", 10, 5, 15, "Counter\rwith load (4 bit)"},
        {std::make_unique<TBTZaehler>("TBTCNTL8"), "Z8BINL", 14, 9, 255, "Counter (8 bit)\rwith load"},
        {std::make_unique<TBTZaehler>("TBTCNTL16"), "Z16BINL", 22, 17, 65535, "Counter (16 bit)\rwith load"},
    };
    const uint8_t sprache = SprachIndex;
    SprachIndex = 1;
    for (Fall& f : faelle) {
        TBTZaehler& z = *f.z;
        SCOPED_TRACE(f.praefix);
        EXPECT_EQ(z.Praefix, QString::fromLatin1(f.praefix));
        EXPECT_EQ(z.EingangsAnz(), f.eingaenge);
        EXPECT_EQ(z.AusgangsAnz(), f.ausgaenge);
        EXPECT_EQ(z.BiboName(), QString::fromLatin1(f.biboEn));
        EXPECT_EQ(z.HelpContext, 24000);
        EXPECT_FALSE(z.HasteDialog);
        EXPECT_EQ(z.E_Pin[0]->Text.str(), QStringLiteral("|CK"));
        EXPECT_EQ(z.E_Pin[4]->Text.str(), QStringLiteral("/ENP"));
        if (f.eingaenge > 5) {
            EXPECT_EQ(z.E_Pin[5]->Text.str(), QStringLiteral("/LD"));
            EXPECT_EQ(z.E_Pin[size_t(f.eingaenge - 1)]->Text.str(), QStringLiteral("D%1").arg(f.eingaenge - 7));
        }
        EXPECT_EQ(z.A_Pin[0]->Text.str(), QStringLiteral("/RCO"));
        EXPECT_EQ(z.A_Pin[size_t(f.ausgaenge - 1)]->Text.str(), QStringLiteral("Q0"));
        EXPECT_EQ(z.A_Pin[1]->Text.str(), QStringLiteral("Q%1").arg(f.ausgaenge - 2));

        // Up across the maximum to 0, down across 0 to the maximum; the carry at both ends.
        ZaehlerBank b(z);
        z.ZStand = f.maximum - 1;
        b.Puls();
        EXPECT_EQ(b.Q(), uint32_t(f.maximum) & ((1u << b.bits) - 1));
        b.Pass();
        EXPECT_TRUE(b.Carry());
        b.Puls();
        EXPECT_EQ(b.Q(), 0u);
        TLogikPruefstand::Pegel(*b.ud, false);
        b.Pass();
        b.Pass();
        EXPECT_TRUE(b.Carry()) << "down: carry at 0";
        b.Puls();
        EXPECT_EQ(b.Q(), uint32_t(f.maximum));
        EXPECT_EQ(z.ZStand, f.maximum);
    }
    SprachIndex = sprache;
}

TEST(Zaehler, ResetAndLoad)
{
    TBTZaehler z("TBTCNTL8");
    ZaehlerBank b(z);

    // Reset wins over load.
    TLogikPruefstand::Wort(b.d, 0x5A);
    TLogikPruefstand::Pegel(*b.ld, false);
    TLogikPruefstand::Pegel(*b.rst, false);
    b.Pass();
    EXPECT_EQ(b.Q(), 0u);

    // The load is level-sensitive: the count follows the data while "/LD" is low.
    TLogikPruefstand::Pegel(*b.rst, true);
    b.Pass();
    EXPECT_EQ(b.Q(), 0x5Au);
    TLogikPruefstand::Wort(b.d, 0x33);
    b.Pass();
    EXPECT_EQ(b.Q(), 0x33u);

    // A falling edge while loading does not count.
    b.Puls();
    EXPECT_EQ(b.Q(), 0x33u);

    TLogikPruefstand::Pegel(*b.ld, true);
    b.Puls();
    EXPECT_EQ(b.Q(), 0x34u);

    // A rising edge alone changes nothing.
    TLogikPruefstand::Pegel(*b.ck, true);
    b.Pass();
    EXPECT_EQ(b.Q(), 0x34u);
}

TEST(Zaehler, EnablesAndCarry)
{
    TBTZaehler z("TBTCNTL8");
    ZaehlerBank b(z);
    b.Lade(254);

    // ENP low holds the count; the carry still follows it.
    TLogikPruefstand::Pegel(*b.enp, false);
    b.Puls();
    EXPECT_EQ(b.Q(), 254u);
    b.Lade(255);
    b.Pass();
    EXPECT_TRUE(b.Carry());
    TLogikPruefstand::Pegel(*b.ud, false); // down: the carry is taken at 0
    b.Pass();
    b.Pass();
    EXPECT_FALSE(b.Carry());
    TLogikPruefstand::Pegel(*b.ud, true);

    // ENT low holds the count and the carry.
    TLogikPruefstand::Pegel(*b.enp, true);
    TLogikPruefstand::Pegel(*b.ent, false);
    b.Lade(254);
    b.Puls();
    b.Pass();
    EXPECT_EQ(b.Q(), 254u);
    EXPECT_FALSE(b.Carry());
    TLogikPruefstand::Pegel(*b.ent, true);

    // 254 -> 255: the count shows at once, the carry one pass later, and falls one pass after
    // the count left 255.
    TLogikPruefstand::Pegel(*b.ck, true);
    b.Pass();
    TLogikPruefstand::Pegel(*b.ck, false);
    b.Pass();
    EXPECT_EQ(b.Q(), 255u);
    EXPECT_FALSE(b.Carry());
    b.Pass();
    EXPECT_TRUE(b.Carry());
    TLogikPruefstand::Pegel(*b.ck, true);
    b.Pass();
    TLogikPruefstand::Pegel(*b.ck, false);
    b.Pass();
    EXPECT_EQ(b.Q(), 0u);
    EXPECT_TRUE(b.Carry());
    b.Pass();
    EXPECT_FALSE(b.Carry());
}

TEST(Zaehler, DecadeLoadedAboveNine)
{
    for (bool auf : {true, false}) {
        TBTZaehler z("TBTCNTLD");
        ZaehlerBank b(z);
        TLogikPruefstand::Pegel(*b.ud, auf);
        b.Lade(12);
        EXPECT_EQ(b.Q(), 12u);
        // Up, the carry announces the wrap the next step makes; down it is taken at 0 only.
        EXPECT_EQ(b.Carry(), auf);
        b.Puls();
        EXPECT_EQ(b.Q(), 0u) << auf;
    }
}

TEST(Zaehler, InvertedClockCountsOnTheRisingEdge)
{
    TBTZaehler z("TBTCNT4");
    ZaehlerBank b(z);
    z.E_Pin[TBTZaehler::E_CK]->Invertiert = true;
    b.Pass(); // the wire is low: the inverted input reads high
    TLogikPruefstand::Pegel(*b.ck, true);
    b.Pass();
    EXPECT_EQ(b.Q(), 1u);
    TLogikPruefstand::Pegel(*b.ck, false);
    b.Pass();
    EXPECT_EQ(b.Q(), 1u);
}

TEST(Zaehler, ResetKeepsTheClockMemory)
{
    TBTZaehler z("TBTCNT8");
    ZaehlerBank b(z);
    b.Puls();
    b.Puls();
    TLogikPruefstand::Pegel(*b.ck, true);
    b.Pass();
    b.Pass();
    EXPECT_EQ(b.Q(), 2u);

    z.Reset(); // end of a run with the clock high
    EXPECT_EQ(z.ZStand, 0);
    EXPECT_FALSE(z.RCO);
    for (TBauteilPin* p : z.A_Pin)
        EXPECT_EQ(p->Value, 0.0L);

    TLogikPruefstand::Pegel(*b.ck, false); // low in the first pass of the next run
    b.Pass();
    EXPECT_EQ(b.Q(), 1u);
}

TEST(Zaehler, OutputsAreWrittenOnlyWhenTheCountChanges)
{
    TBTZaehler z("TBTCNT8");
    ZaehlerBank b(z);
    b.Puls();
    ASSERT_EQ(b.Q(), 1u);
    // Marks no pass of the counter would write.
    TLogikPruefstand::Oben(z, 0).Value = 4.0L;
    TLogikPruefstand::Oben(z, 1).Value = 1.0L;
    b.Pass();
    TLogikPruefstand::Pegel(*b.ck, true);
    b.Pass();
    EXPECT_EQ(TLogikPruefstand::Oben(z, 0).Value, 4.0L);
    EXPECT_EQ(TLogikPruefstand::Oben(z, 1).Value, 1.0L);
    TLogikPruefstand::Pegel(*b.ck, false);
    b.Pass();
    EXPECT_EQ(b.Q(), 2u);
    EXPECT_EQ(TLogikPruefstand::Oben(z, 0).Value, 0.0L);
    EXPECT_EQ(TLogikPruefstand::Oben(z, 1).Value, 5.0L);
}

TEST(Zaehler, RetainedCount)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("P_Default.set")));
    TBTZaehler a("TBTCNTL16");
    a.setPRIndex(3);
    ZaehlerBank ba(a);
    ba.Lade(0x1234);
    a.SaveStandby(ini, QStringLiteral("MAIN"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("MAIN.Z16BINL3"), QStringLiteral("Z"), -1), 0x1234);

    TBTZaehler b("TBTCNTL16");
    b.setPRIndex(3);
    b.LoadStandby(ini, QStringLiteral("MAIN"), false);
    EXPECT_EQ(b.ZStand, 0x1234);
    EXPECT_EQ(TLogikPruefstand::LiesWort(b, 16), 0x1234u);

    // Another number finds no section: 0.
    TBTZaehler c("TBTCNTL16");
    c.setPRIndex(4);
    c.ZStand = 9;
    c.LoadStandby(ini, QStringLiteral("MAIN"), false);
    EXPECT_EQ(c.ZStand, 0);

    // A retained count out of range steps to 0, also at the ends of the integer range.
    for (int32_t wert : {300, 2147483647, -2147483647 - 1}) {
        TBTZaehler z("TBTCNT8");
        ZaehlerBank bz(z);
        z.ZStand = wert;
        bz.Puls();
        EXPECT_EQ(z.ZStand, wert < 0 ? 255 : 0) << wert;
    }
}

} // namespace
