// CRC, joiner and byte components; the CRC routine against the check values of the common
// parameter catalogue, and its table form against the bitwise one.

#include "components/logic/strcrc.h"
#include "logik2_testhelper.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

// Drives a CRC component through its pins. It only refers to the component, which must outlive it,
// but owns the sources.
struct CrcPins {
    explicit CrcPins(TBTStrCRC& B) : b(B)
    {
        d = &s.Quelle(b, 0);
        d->Text = QStringLiteral("$");
    }
    // Inputs "C", "P", "I", "/R1", "/R2", "/R3", "FX"; nullopt leaves one open.
    uint32_t Rechne(const QString& Text, std::initializer_list<std::optional<long double>> Rest)
    {
        d->SetStringValue(Text);
        // i also advances over open inputs, so each value lands on the pin its position in the
        // list names.
        int32_t i = 1;
        for (const auto& w : Rest) {
            // An earlier call may have connected this input, so open means cutting the connection,
            // not just skipping the pin.
            if (w)
                s.Quelle(b, i, *w);
            else
                b.E_Pin[size_t(i)]->ConnectedTo = nullptr;
            ++i;
        }
        b.Simuliere();
        return uint32_t(b.A_Pin[0]->Value);
    }
    TBTStrCRC& b;
    TLogikPruefstand s;
    TBauteilPin* d = nullptr;
};

// A short name for the open inputs in the tables below.
constexpr std::nullopt_t crcOffen = std::nullopt;

TEST(StrCrc, CatalogueCheckValues)
{
    struct Fall {
        const char* name;
        // The list refers to an array that lives as long as faelle, since the cases are built in
        // place. A Fall copied out of the table would still point into it.
        std::initializer_list<std::optional<long double>> pins; // C, P, I, /R1, /R2, /R3, FX
        uint32_t check;
    };
    // The two MODBUS rows use the same polynomial: 32773 is 0x8005, and its 16 bits in reverse
    // order are 0xA001, which is 40961. Pulling /R2 low tells the component that the polynomial is
    // already reversed, so both give 19255. The last row shows that -1 counts as 32 set bits.
    const Fall faelle[] = {
        {"MODBUS", {16, 32773, 65535, 0, crcOffen, 0, 0}, 19255},
        {"MODBUS, reflected polynomial", {16, 40961, 65535, 0, 0, 0, 0}, 19255},
        {"CRC-32", {32, 79764919, 4294967295.0L, 0, crcOffen, 0, 4294967295.0L}, 3421780262u},
        {"CCITT-FALSE", {16, 4129, 65535, crcOffen, crcOffen, crcOffen, 0}, 10673},
        {"XMODEM", {16, 4129, 0, crcOffen, crcOffen, crcOffen, 0}, 12739},
        {"CRC-8", {8, 7, 0, crcOffen, crcOffen, crcOffen, 0}, 244},
        {"CRC-32, I and FX as -1", {32, 79764919, -1, 0, crcOffen, 0, -1}, 3421780262u},
    };
    for (const Fall& f : faelle) {
        TBTStrCRC b;
        CrcPins p(b);
        EXPECT_EQ(p.Rechne(QStringLiteral("123456789"), f.pins), f.check) << f.name;
    }
}

TEST(StrCrc, EmptyTextWidthAndHugeNumbers)
{
    // One component serves all calls, so each list has to set or open all seven inputs again.
    TBTStrCRC b;
    CrcPins p(b);
    // Empty text: I (reflected when /R3 is low) XOR FX.
    EXPECT_EQ(p.Rechne({}, {16, 4129, 65535, crcOffen, crcOffen, crcOffen, 0}), 65535u);
    // With /R3 low the start value 1 is reversed within 16 bits: bit 0 moves to bit 15, which is
    // 32768. In the next case nothing is reversed, and 1 XOR 6 gives 7.
    EXPECT_EQ(p.Rechne({}, {16, 4129, 1, crcOffen, crcOffen, 0, 0}), 32768u);
    EXPECT_EQ(p.Rechne({}, {16, 4129, 1, crcOffen, crcOffen, crcOffen, 6}), 7u);
    // FX is not cut to the width.
    EXPECT_EQ(p.Rechne({}, {8, 7, 0, crcOffen, crcOffen, crcOffen, 65536}), 65536u);

    // "C" open reads 0: one bit; 40 is 32 bits.
    EXPECT_EQ(p.Rechne(QStringLiteral("123456789"), {crcOffen, 1, 0, crcOffen, crcOffen, crcOffen, 0}),
              Crc(QStringLiteral("123456789"), 0, 0, 1, 1, 0));
    // A width of 40 is limited to 32, so the result is the CRC-32 check value from the table
    // above.
    EXPECT_EQ(p.Rechne(QStringLiteral("123456789"), {40, 79764919, 4294967295.0L, 0, crcOffen, 0, 4294967295.0L}), 3421780262u);

    // Numbers beyond 64 bits, NaN and infinities: the low 32 bits, or 0.
    struct Zahl {
        long double x;
        uint32_t low;
    };
    // 2 to the power of 63 is a multiple of 2 to the power of 32 and leaves 0; adding three times
    // that power and 5 leaves 5. These rows need a long double with a 64-bit mantissa, as a plain
    // double would lose the 5. Negative numbers count as two's complement.
    const Zahl zahlen[] = {
        {0x1p63L, 0},
        {0x1p63L + 4294967296.0L * 3 + 5, 5},
        {-0x1p63L - 1, 4294967295u},
        {1e30L, uint32_t(std::fmod(1e30L, 4294967296.0L))},
        {std::numeric_limits<long double>::quiet_NaN(), 0},
        {std::numeric_limits<long double>::infinity(), 0},
        {-std::numeric_limits<long double>::infinity(), 0},
        {2.5L, 2},
        {-1, 4294967295u},
    };
    for (const Zahl& z : zahlen)
        EXPECT_EQ(CrcNiedrige32(z.x), z.low) << double(z.x);
    // The component takes them too.
    EXPECT_EQ(p.Rechne({}, {16, std::numeric_limits<long double>::quiet_NaN(), 1e300L, crcOffen, crcOffen, crcOffen, 0x1p70L}), 0u);
}

TEST(StrCrc, TableAgreesWithTheBitwiseRoutine)
{
    std::mt19937 zufall(4711);
    // The one table object lives through all rounds, so it has to notice when width, polynomial or
    // flags differ from the round before.
    TCrcTabelle tabelle;
    for (int n = 0; n < 400; ++n) {
        // Widths run from 1 to 32, including those that are no whole number of bytes.
        const int32_t w = int32_t(zufall() % 32) + 1;
        const uint32_t poly = zufall();
        const uint32_t init = zufall();
        const uint32_t xorOut = zufall();
        const auto flags = uint8_t(zufall() % 8);
        QString text;
        const int laenge = int(zufall() % 20);
        for (int i = 0; i < laenge; ++i)
            text += QChar(char16_t(zufall() % 0x3000)); // above 255 only the low byte counts
        ASSERT_EQ(tabelle.Rechne(text, init, flags, w, poly, xorOut), Crc(text, init, flags, w, poly, xorOut))
            << "w " << w << " poly " << poly << " flags " << int(flags);
    }
    EXPECT_EQ(ReflectBits(0x1, 8), 0x80u);
    // Only the lowest 4 bits, 0001, are reversed to 1000; the bits above are dropped.
    EXPECT_EQ(ReflectBits(0xFFFFFF01u, 4), 0x8u);
    EXPECT_EQ(ReflectBits(0x80000000u, 32), 1u);
}

TEST(StrCsv, JoinsWithTheSeparator)
{
    TBTStrCSV b;
    EXPECT_EQ(b.EingangsAnz(), 4);
    EXPECT_EQ(b.E_Pin[3]->Text.str(), QStringLiteral("$4"));
    TLogikPruefstand s;
    // The null entry leaves the third input open. It must still give an empty field, or c would
    // move up one place.
    const char* texte[] = {"a", "b", nullptr, "c"};
    for (int32_t i = 0; i < 4; ++i)
        if (texte[i]) {
            TBauteilPin& q = s.Quelle(b, i);
            q.Text = QStringLiteral("$");
            q.SetStringValue(QString::fromLatin1(texte[i]));
        }
    b.Simuliere();
    EXPECT_EQ(b.A_Pin[0]->StringValue(), QStringLiteral("a;b;;c"));

    TBTStrCSV leer;
    // Character 9 is the tab. Four open inputs give four empty fields and therefore three
    // separators.
    leer.Trennzeichen = 9;
    leer.Simuliere();
    EXPECT_EQ(leer.A_Pin[0]->StringValue(), QStringLiteral("\t\t\t"));
}

TEST(StrBytes, SplitsAndJoinsThroughTheCodePage)
{
    TBTStrBytes b;
    EXPECT_EQ(b.EingangsAnz(), 9);
    EXPECT_EQ(b.AusgangsAnz(), 9);
    EXPECT_EQ(b.E_Pin[0]->Text.str(), QStringLiteral("$IN"));
    EXPECT_EQ(b.E_Pin[8]->Text.str(), QStringLiteral("B8"));
    EXPECT_EQ(TLogikPruefstand::Oben(b, 0).Text.str(), QStringLiteral("$OUT"));
    EXPECT_EQ(TLogikPruefstand::Oben(b, 1).Text.str(), QStringLiteral("B1"));

    // The counts include the text pin: 4 inputs are $IN and three bytes, 4 outputs are $OUT and
    // three bytes.
    b.SetEingangsAnz(4);
    b.SetAusgangsAnz(4);
    TLogikPruefstand s;
    TBauteilPin& in = s.Quelle(b, 0);
    in.Text = QStringLiteral("$");
    in.SetStringValue(QStringLiteral("AB"));
    s.Quelle(b, 1, 72);
    s.Quelle(b, 2, 105);
    // Values above 255 are limited, not wrapped: 300.7 becomes 255, which the code page maps to
    // U+00FF.
    s.Quelle(b, 3, 300.7L);
    b.Simuliere();
    EXPECT_EQ(TLogikPruefstand::Oben(b, 1).Value, 65);
    EXPECT_EQ(TLogikPruefstand::Oben(b, 2).Value, 66);
    // The text has two characters, so the third byte output falls to 0.
    EXPECT_EQ(TLogikPruefstand::Oben(b, 3).Value, 0);
    EXPECT_EQ(TLogikPruefstand::Oben(b, 0).StringValue(), QStringLiteral("Hi") + QChar(0xFF));

    struct Fall {
        long double v;
        char16_t c;
    };
    // Negative values and NaN become 0. Byte 128 becomes the euro sign, so the conversion goes
    // through the Windows code page and not through Latin-1, where 128 would stay U+0080.
    for (const Fall& f : {Fall{-3, 0}, Fall{128, 0x20AC}, Fall{2.5L, 2}, Fall{std::numeric_limits<long double>::quiet_NaN(), 0}}) {
        s.Quelle(b, 1, f.v);
        in.SetStringValue(QStringLiteral("€"));
        b.Simuliere();
        EXPECT_EQ(TLogikPruefstand::Oben(b, 0).StringValue().at(0).unicode(), f.c) << double(f.v);
        EXPECT_EQ(TLogikPruefstand::Oben(b, 1).Value, 128); // the euro sign's byte
    }
}

} // namespace
