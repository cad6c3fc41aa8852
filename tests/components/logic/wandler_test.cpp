// AD and DA converters and the integer components.

#include "components/logic/intops.h"
#include "components/logic/wandler.h"
#include "logik2_testhelper.h"
#include "schaltkreis_testhelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Puts x on the input, runs one pass and reads all outputs as one binary number. The width follows
// AusgangsAnz, so it works for any resolution set before.
uint32_t adcCode(TBTADC& b, long double x)
{
    TLogikPruefstand s;
    s.Quelle(b, 0, x);
    b.Simuliere();
    return TLogikPruefstand::LiesWort(b, b.AusgangsAnz());
}

TEST(Wandler, AnalogToDigital)
{
    TBTADC b;
    EXPECT_EQ(b.AusgangsAnz(), 8);
    // Oben counts from the lowest bit, so index 0 is D0 and the last index the highest bit.
    EXPECT_EQ(TLogikPruefstand::Oben(b, 0).Text.str(), QStringLiteral("D0"));
    EXPECT_EQ(TLogikPruefstand::Oben(b, 7).Text.str(), QStringLiteral("D7"));
    b.Reset();
    struct Fall {
        long double x;
        uint32_t code;
    };
    // Over the range 0 to 5 the code is x / 5 * 255, rounded and limited to 0 ... 255. So 2.5
    // gives 127.5 and becomes 128; 0.0098 gives 0.4998 and stays 0, while 0.0099 gives 0.5049 and
    // becomes 1. NaN yields 0.
    for (const Fall& f : {Fall{-1, 0}, Fall{6, 255}, Fall{2.5L, 128}, Fall{5, 255}, Fall{0.0098L, 0}, Fall{0.0099L, 1},
                          Fall{std::numeric_limits<long double>::quiet_NaN(), 0}})
        EXPECT_EQ(adcCode(b, f.x), f.code) << double(f.x);

    // Upper end below the lower one: every bit high for any input.
    b.AMin = 5;
    b.AMax = 0;
    b.Reset();
    for (long double x : {-10.0L, 0.0L, 2.5L, 5.0L, 100.0L})
        EXPECT_EQ(adcCode(b, x), 255u) << double(x);

    // Equal ends: one code, no division.
    b.AMin = b.AMax = 1;
    b.Reset();
    for (long double x : {-10.0L, 1.0L, 100.0L})
        EXPECT_EQ(adcCode(b, x), 0u);

    // 16 bits over a wide range stays within the 16-bit code.
    b.SetAufloesung(16);
    b.AMin = -1e30L;
    b.AMax = 1e30L;
    b.Reset();
    // The upper end gives the largest 16-bit code, 2^16 - 1, and must not run over to 65536.
    EXPECT_EQ(adcCode(b, 1e30L), 65535u);
}

TEST(Wandler, DigitalToAnalog)
{
    TBTDAC b;
    EXPECT_EQ(b.EingangsAnz(), 8);
    EXPECT_EQ(b.E_Pin[7]->Text.str(), QStringLiteral("D7"));
    EXPECT_EQ(b.A_Pin[0]->Text.str(), QStringLiteral("A"));
    b.Reset();
    b.Simuliere(); // all open: the upper end
    EXPECT_EQ(b.A_Pin[0]->Value, 5.0L);
    TLogikPruefstand s;
    // Connects eight sources to inputs 0 to 7; Wort then sets them together as a binary number,
    // lowest bit first.
    const auto bits = s.Quellen(b, 0, 8);
    TLogikPruefstand::Wort(bits, 1);
    b.Simuliere();
    // One step is the range divided by the largest code, 5 / 255, not 5 / 256; only so does code
    // 255 reach the upper end exactly.
    EXPECT_EQ(b.A_Pin[0]->Value, 5.0L / 255);
    TLogikPruefstand::Wort(bits, 0);
    b.Simuliere();
    EXPECT_EQ(b.A_Pin[0]->Value, 0.0L);
    b.AMin = b.AMax = 2;
    b.Reset();
    // With equal ends the code no longer matters: 77 is an arbitrary one and the output must be 2.
    TLogikPruefstand::Wort(bits, 77);
    b.Simuliere();
    EXPECT_EQ(b.A_Pin[0]->Value, 2.0L);
}

TEST(Wandler, RecordHoldsTheRangeAsTenRawBytes)
{
    TBTADC a;
    a.AMin = -2.5L;
    a.AMax = 1.0L / 3;
    a.SetAufloesung(12);
    const QByteArray rec = SkSchreibe(a);
    // An x87 long double has 10 bytes of value, and the rest of its storage is padding. Copying
    // just those 10 keeps undefined padding out of the search pattern.
    auto roh = [](long double x) {
        QByteArray b(10, '\0');
        std::memcpy(b.data(), &x, 10);
        return b;
    };
    // The component record, then both values as 10 bytes each with no type tag before them.
    const qsizetype p = rec.indexOf(roh(-2.5L) + roh(1.0L / 3));
    // indexOf gives -1 when the pattern is missing; without this stop the offsets below would be
    // meaningless.
    ASSERT_GT(p, 0);
    TBTADC leer;
    const QByteArray basis = SkSchreibe(leer);
    // The untouched converter has the range 0 to 5, so its record is searched for those two
    // values.
    const qsizetype q = basis.indexOf(roh(0) + roh(5));
    ASSERT_GT(q, 0);
    // Skips both values, 2 * 10 bytes, in each record; what remains must be equal despite the
    // different range and resolution.
    EXPECT_EQ(rec.mid(p + 20), basis.mid(q + 20)); // only the sentinel follows
    // 12 outputs against 8 make four more flags of one byte each, which shift the range by 4.
    EXPECT_EQ(p, q + 4);                          // four more pin flags before them

    TBTADC b;
    ASSERT_TRUE(SkLese(b, rec));
    EXPECT_EQ(b.AusgangsAnz(), 12);
    EXPECT_EQ(b.AMin, -2.5L);
    // Compared exactly: 1/3 has no finite binary form, so a detour through double would lose bits
    // and fail here.
    EXPECT_EQ(b.AMax, 1.0L / 3);
}

TEST(Wandler, HintShowsRangeAndCodes)
{
    SkSprache sprache;
    TBTADC b;
    const QStringList zeilen = b.HintText().split(QLatin1Char('\r'));
    ASSERT_GE(zeilen.size(), 3);
    // The hint ends with the range and then the codes, separated by carriage returns. Codes have
    // four hex digits at every resolution, so the 8-bit maximum 255 appears as 00FFh.
    EXPECT_EQ(zeilen.at(zeilen.size() - 2), QStringLiteral("0 ... 5"));
    EXPECT_EQ(zeilen.last(), QStringLiteral("0000h ... 00FFh"));
    TBTDAC d;
    d.SetAufloesung(16);
    EXPECT_TRUE(d.HintText().endsWith(QStringLiteral("0000h ... FFFFh")));
}

// --- integers ---

TEST(IntOps, MakeDWORD)
{
    struct Fall {
        long double x;
        uint32_t w;
    };
    // Halves go to the even neighbour: 3.5 becomes 4 and 2.5 becomes 2. Negative values wrap, so
    // -1 gives 2^32 - 1. Values far outside the range end at fixed results: all bits set on the
    // positive side, 2^31 on the negative side.
    const Fall faelle[] = {
        {-1, 4294967295u}, {3.5L, 4}, {2.5L, 2}, {1e20L, 4294967295u}, {-1e20L, 2147483648u},
        {-0.3L, 0}, // 2^32 - 0.3 rounds to 2^32: its low 32 bits
        {std::numeric_limits<long double>::quiet_NaN(), 0}, {std::numeric_limits<long double>::infinity(), 4294967295u},
        {-std::numeric_limits<long double>::infinity(), 2147483648u},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(MakeDWORD(f.x), f.w) << double(f.x);
}

TEST(IntOps, RoundingAgreesWithNearbyint)
{
    // nearbyint rounds halves to even in the default mode, so 0.5 gives 0 and 1.5 gives 2. The
    // large values lie around and beyond the limits of a 64-bit integer, where rounding by way of
    // such an integer would fail.
    for (long double x : {0.5L, 1.5L, 2.5L, -0.5L, -1.5L, -2.5L, 127.5L, 0.49999999999999999L, 4294967295.5L,
                          -2147483648.5L, 0x1p62L + 0.5L, 0x1p63L - 1, -0x1p63L + 1, 0x1p64L, 1e300L, 3.25L, -7.75L})
        EXPECT_EQ(TabRunde(x), std::nearbyint(x)) << double(x);
    // NaN is unequal even to itself, so it cannot be part of the comparison above.
    EXPECT_TRUE(std::isnan(TabRunde(std::numeric_limits<long double>::quiet_NaN())));
}

TEST(IntOps, FormatConversion)
{
    struct Fall {
        int32_t sIn, bIn, sOut, bOut;
        long double x, y;
    };
    // The input is first limited to its own format: 40000 as signed 16 bit becomes 32767. At equal
    // width the bits are reinterpreted, so unsigned 65535 becomes -1. A narrower output limits
    // instead, giving 127 for signed 8 bit. Signed 8-bit -1 becomes 255 even in 16 bits, without
    // sign extension. With equal formats 2.5 passes unrounded.
    const Fall faelle[] = {
        {1, 16, 0, 16, -32768, 32768}, {1, 16, 0, 16, 40000, 32767}, {0, 16, 1, 16, 65535, -1},
        {0, 16, 1, 8, 65535, 127},     {1, 8, 0, 8, -1, 255},         {1, 8, 0, 16, -1, 255},
        {0, 8, 0, 8, 2.5L, 2.5L},      {0, 32, 1, 32, 4294967295.0L, -1},
        {1, 32, 0, 32, -2147483648.0L, 2147483648.0L},
    };
    for (const Fall& f : faelle) {
        TBTIntConv b;
        b.SignedIn = f.sIn;
        b.NumInBits = f.bIn;
        b.SignedOut = f.sOut;
        b.NumOutBits = f.bOut;
        TLogikPruefstand s;
        s.Quelle(b, 0, f.x);
        b.Simuliere();
        EXPECT_EQ(b.A_Pin[0]->Value, f.y) << double(f.x) << " " << f.sIn << f.bIn << "->" << f.sOut << f.bOut;
    }
}

TEST(IntOps, OperationsBytesAndBits)
{
    struct Op {
        int32_t op;
        long double a, b, r;
    };
    // Results are unsigned 32-bit values: -1 enters XOR as FFFFFFFFh, and with 1 gives FFFFFFFEh =
    // 4294967294. For 12 and 10, binary 1100 and 1010, AND is 1000 = 8 and OR is 1110 = 14.
    for (const Op& o : {Op{IntNand, 0, 0, 4294967295.0L}, Op{IntXor, -1, 1, 4294967294.0L}, Op{IntAnd, 12, 10, 8},
                        Op{IntOr, 12, 10, 14}, Op{IntNor, 0, 1, 4294967294.0L}}) {
        TBTIntOp b;
        b.OpType = o.op;
        TLogikPruefstand s;
        s.Quelle(b, 0, o.a);
        s.Quelle(b, 1, o.b);
        b.Simuliere();
        EXPECT_EQ(b.A_Pin[0]->Value, o.r) << o.op;
    }

    struct Bytes {
        long double v;
        uint32_t b0, b1, b2, b3;
    };
    // Byte 0 is the lowest: 258 is 0102h and splits into 2 and 1, while -2 is FFFFFFFEh and gives
    // 254 followed by three times 255.
    for (const Bytes& f : {Bytes{258, 2, 1, 0, 0}, Bytes{-2, 254, 255, 255, 255}}) {
        TBTIntToBytes b;
        TLogikPruefstand s;
        s.Quelle(b, 0, f.v);
        b.Simuliere();
        EXPECT_EQ(TLogikPruefstand::Oben(b, 0).Value, f.b0);
        EXPECT_EQ(TLogikPruefstand::Oben(b, 1).Value, f.b1);
        EXPECT_EQ(TLogikPruefstand::Oben(b, 2).Value, f.b2);
        EXPECT_EQ(TLogikPruefstand::Oben(b, 3).Value, f.b3);
    }

    TBTIntFromBytes von;
    TLogikPruefstand s;
    // Only the low 8 bits of an input count, so 300 contributes 300 - 256 = 44; the open inputs
    // add nothing.
    s.Quelle(von, 0, 300);
    von.Simuliere();
    EXPECT_EQ(von.A_Pin[0]->Value, 44);
    // Input 0 stays connected, so the sum is 255 * 2^24 + 44 = 4278190124.
    s.Quelle(von, 3, 255);
    von.Simuliere();
    EXPECT_EQ(von.A_Pin[0]->Value, 4278190124.0L);

    TBTIntCheckBit chk;
    // Bit 31 is the sign bit of the 32-bit value and therefore set for -1; the second case takes
    // bit 0 of 2, which is clear.
    chk.BitNo = 31;
    s.Quelle(chk, 0, -1);
    chk.Simuliere();
    EXPECT_TRUE(TLogikPruefstand::Hoch(chk, 0));
    chk.BitNo = 0;
    s.Quelle(chk, 0, 2);
    chk.Simuliere();
    EXPECT_FALSE(TLogikPruefstand::Hoch(chk, 0));

    TBTIntBit bit;
    // The output is the value of the chosen bit, 2^31 = 2147483648. It must stay positive and not
    // turn into a negative signed number; a low EN gives 0.
    bit.BitNo = 31;
    bit.Simuliere(); // EN open reads high
    EXPECT_EQ(bit.A_Pin[0]->Value, 2147483648.0L);
    s.Quelle(bit, 0, 0);
    bit.Simuliere();
    EXPECT_EQ(bit.A_Pin[0]->Value, 0);
}

} // namespace
