/*
 * Pins down the exact text that TFormat and the free number functions give for a style, a width
 * and a value. Tables of FormatNumberCase run through one parameterized body that calls
 * FormatNumber; the remaining tests set up a TFormat and check what it adds around that text, or
 * send it through a stream and back. Two marks recur: '>' fills the places of a value that does
 * not fit, and '?' stands for settings that cannot be used. The decimal separator is a global, so
 * the fixture sets it before a test and puts it back afterwards.
 */
#include "base/format.h"

#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using O = TFormatOption;

// Formats run with the German separator unless a test says otherwise.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global outlives the test. Without the saved value, a test that switches to a point
        // would change the results of tests that run later in the same process.
        savedSeparator_ = DecimalSeparator;
        DecimalSeparator = QLatin1Char(',');
    }
    void TearDown() override { DecimalSeparator = savedSeparator_; }

private:
    QChar savedSeparator_;
};

// One row of the tables below. The rows are filled by position, so a new or moved field shifts the
// meaning of the values in each of them.
struct FormatNumberCase {
    TFormatOptions options;
    // The meaning depends on the style: significant digits for Float and Expo, digits before the
    // separator for Fixed, and the full number of digits for Hexadecimal and Binary.
    int VK;
    // Decimals for Fixed. Float and Expo take their decimals from VK instead: Float with VK 5 and
    // NK 2 shows 3,1415.
    int NK;
    long double x;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatNumberCase; otherwise a failing row is printed as raw bytes. The cast to double serves the
// message and plays no part in the comparison.
void PrintTo(const FormatNumberCase& c, std::ostream* os)
{
    *os << "options " << int(c.options.toByte()) << " VK " << c.VK << " NK " << c.NK << " x "
        << double(c.x);
}

// Joins the fixture with the row parameter, so each row gets its own SetUp and runs with the
// comma.
class FormatNumberTest : public FormatTest, public ::testing::WithParamInterface<FormatNumberCase> {};

TEST_P(FormatNumberTest, WritesTheStyle)
{
    const FormatNumberCase& c = GetParam();
    EXPECT_EQ(FormatNumber(c.options, c.VK, c.NK, c.x), QString::fromUtf8(c.expected));
}

const long double formatTestNaN = std::numeric_limits<long double>::quiet_NaN();
const long double formatTestInf = std::numeric_limits<long double>::infinity();

// The text is a sign column and VK digits, with the separator or a blank taking one more place:
// with VK 3, 123.4 gives " 123 ", and too large a value gives VK + 1 marks. The value is rounded
// to VK decimals first and then cut to VK digits, so 9.9996 becomes 10.000 and shows as 10,0. A
// negative zero shows no minus. With VK 14 even 2e12, a number of 13 digits, is expected as marks,
// so VK is not the sole limit.
INSTANTIATE_TEST_SUITE_P(Float, FormatNumberTest, ::testing::Values(
    FormatNumberCase{O::Float, 3, 2, 1.5L, " 1,50"},
    FormatNumberCase{O::Float, 3, 2, 123.4L, " 123 "},
    FormatNumberCase{O::Float, 3, 2, 1234, " >>>>"},
    FormatNumberCase{O::Float, 3, 2, -1.5L, "-1,50"},
    FormatNumberCase{O::Float, 3, 2, -1234, "->>>>"},
    FormatNumberCase{O::Float, 3, 2, 0, " 0,00"},
    FormatNumberCase{O::Float, 3, 2, -0.0L, " 0,00"},
    FormatNumberCase{O::Float, 3, 2, 1e-100L, " 0,00"},
    FormatNumberCase{O::Float, 3, 2, 99.99L, " 99,9"},   // cut, not rounded a second time
    FormatNumberCase{O::Float, 3, 2, 9.9996L, " 10,0"},  // rounding to VK decimals adds a digit
    FormatNumberCase{O::Float, 14, 2, 2e12L, " >>>>>>>>>>>>>>>"},
    FormatNumberCase{O::Float, 14, 2, -2e12L, "->>>>>>>>>>>>>>>"},
    FormatNumberCase{O::Float, 1, 2, 1.5L, " 1,5"},      // at least two digits
    FormatNumberCase{O::Float, 5, 2, 3.14159265L, " 3,1415"},
    FormatNumberCase{O::Float, 3, 2, formatTestInf, " >>>>"},
    FormatNumberCase{O::Float, 3, 2, formatTestNaN, "?"},
    FormatNumberCase{O::Float, 65, 2, 1, "?"}));

INSTANTIATE_TEST_SUITE_P(Fixed, FormatNumberTest, ::testing::Values(
    FormatNumberCase{O::Fixed, 3, 2, 1.5L, " 001,50"},
    FormatNumberCase{O::Fixed, 3, 2, -1.5L, "-001,50"},
    FormatNumberCase{O::Fixed | O::NoZero, 3, 2, 1.5L, "   1,50"},
    FormatNumberCase{O::Fixed | O::NoZero, 3, 2, -1.5L, "  -1,50"},
    FormatNumberCase{O::Fixed | O::NoZero, 3, 2, 0, "   0,00"},
    FormatNumberCase{O::Fixed, 3, 2, 0, " 000,00"},
    FormatNumberCase{O::Fixed, 3, 2, 1000, " >>>>>>"},
    FormatNumberCase{O::Fixed, 3, 2, -1000, "->>>>>>"},
    FormatNumberCase{O::Fixed, 3, 2, 999.994L, " 999,99"},
    FormatNumberCase{O::Fixed, 3, 2, 999.996L, " >>>>>>"}, // rounds up to four digits
    FormatNumberCase{O::Fixed, 3, 2, -123.45L, "-123,45"},
    FormatNumberCase{O::Fixed, 3, 2, -999.996L, "->>>>>>"},
    FormatNumberCase{O::Fixed, 3, 0, 12, " 012"},
    FormatNumberCase{O::Fixed, 3, 0, 12.5L, " 012"},        // ties go to even, on the exact binary value
    FormatNumberCase{O::Fixed, 3, 0, 13.5L, " 014"},
    FormatNumberCase{O::Fixed, 3, 0, 1000, " >>>"},
    FormatNumberCase{O::Fixed, 1, 2, 0.125L, " 0,12"},
    FormatNumberCase{O::Fixed, 3, 2, 1e300L, " >>>>>>"},
    FormatNumberCase{O::Fixed, 3, 2, -formatTestInf, "->>>>>>"},
    FormatNumberCase{O::Fixed, 3, 2, formatTestNaN, "?"},
    FormatNumberCase{O::Fixed, -1, 2, 1, "?"},
    FormatNumberCase{O::Fixed, 3, 65, 1, "?"}));

// VK counts the digits of the mantissa, with two as the least: VK 1 still gives 1,2E+03. The
// exponent has at least two digits and grows when it must, as in E+100, so the width is not fixed
// here.
INSTANTIATE_TEST_SUITE_P(Expo, FormatNumberTest, ::testing::Values(
    FormatNumberCase{O::Expo, 3, 2, 1234.5L, " 1,23E+03"},
    FormatNumberCase{O::Expo, 3, 2, -0.00012345L, "-1,23E-04"},
    FormatNumberCase{O::Expo, 3, 2, 0, " 0,00E+00"},
    FormatNumberCase{O::Expo, 1, 2, 1234.5L, " 1,2E+03"},
    FormatNumberCase{O::Expo, 3, 2, 1e100L, " 1,00E+100"},
    FormatNumberCase{O::Expo | O::Fixed, 3, 2, 1234.5L, " 1,23E+03"}, // Expo comes before Fixed
    FormatNumberCase{O::Expo, 3, 2, formatTestNaN, "?"}));

// There is no sign column, and the value is cut to a whole number, so 255.9 gives 00FF. The sign
// counts before the cut: -0.5 is refused although it would cut to 0. Hexadecimal ends at 32 bits:
// 4294967296 needs nine digits and has nine places, yet gives marks. Binary goes further, up to 64
// digits. NaN gives marks here, not the '?' of the other styles, and Hexadecimal wins over Binary.
INSTANTIATE_TEST_SUITE_P(HexAndBinary, FormatNumberTest, ::testing::Values(
    FormatNumberCase{O::Hexadecimal, 4, 2, 255, "00FF"},
    FormatNumberCase{O::Hexadecimal, 4, 2, 255.9L, "00FF"},
    FormatNumberCase{O::Hexadecimal, 4, 2, -1, ">>>>"},
    FormatNumberCase{O::Hexadecimal, 4, 2, -0.5L, ">>>>"},
    FormatNumberCase{O::Hexadecimal, 4, 2, 70000, ">>>>"},
    FormatNumberCase{O::Hexadecimal, 8, 2, 4294967295.0L, "FFFFFFFF"},
    FormatNumberCase{O::Hexadecimal, 9, 2, 4294967296.0L, ">>>>>>>>>"},
    FormatNumberCase{O::Hexadecimal, 1, 2, 0, "0"},
    FormatNumberCase{O::Hexadecimal, 4, 2, formatTestNaN, ">>>>"},
    FormatNumberCase{O::Hexadecimal, 100, 2, 1, "?"},
    FormatNumberCase{O::Binary, 8, 2, 5.9L, "00000101"},
    FormatNumberCase{O::Binary, 8, 2, 255, "11111111"},
    FormatNumberCase{O::Binary, 8, 2, 256, ">>>>>>>>"},
    FormatNumberCase{O::Binary, 8, 2, -1, ">>>>>>>>"},
    FormatNumberCase{O::Binary, 64, 2, 9223372036854775808.0L,
               "1000000000000000000000000000000000000000000000000000000000000000"},
    FormatNumberCase{O::Binary | O::Hexadecimal, 4, 2, 5, "0005"}));

// Unformatted ignores VK and NK and writes up to 15 significant digits, which is why the 18-digit
// number is rounded and gets an exponent. Small values change to an exponent between 0.0001 and
// 0.00001. NoZero alone is no style, so it gives an empty text just like an empty option set.
INSTANTIATE_TEST_SUITE_P(UnformattedAndNone, FormatNumberTest, ::testing::Values(
    FormatNumberCase{O::Unformatted, 3, 2, 1.5L, "1,5"},
    FormatNumberCase{O::Unformatted, 3, 2, 0.1L, "0,1"},
    FormatNumberCase{O::Unformatted, 3, 2, -2, "-2"},
    FormatNumberCase{O::Unformatted, 3, 2, 1e20L, "1E20"},
    FormatNumberCase{O::Unformatted, 3, 2, 1.5e-7L, "1,5E-7"},
    FormatNumberCase{O::Unformatted, 3, 2, 0.0001L, "0,0001"},
    FormatNumberCase{O::Unformatted, 3, 2, 0.00001L, "1E-5"},
    FormatNumberCase{O::Unformatted, 3, 2, 123456789012345678.0L, "1,23456789012346E17"},
    FormatNumberCase{O::Unformatted | O::Float, 3, 2, 1.5L, "1,5"},
    FormatNumberCase{TFormatOptions(), 3, 2, 1.5L, ""},
    FormatNumberCase{O::NoZero, 3, 2, 1.5L, ""}));

TEST_F(FormatTest, EnglishSeparator)
{
    // TearDown puts back the value SetUp saved, so this test need not restore it.
    DecimalSeparator = QLatin1Char('.');
    const TFormat fresh;
    EXPECT_EQ(fresh.Formatiere(1.5L), QStringLiteral(" 1.50"));
    EXPECT_EQ(FormatNumber(O::Fixed, 3, 2, 1.5L), QStringLiteral(" 001.50"));
    EXPECT_EQ(FormatNumber(O::Expo, 3, 2, 1234.5L), QStringLiteral(" 1.23E+03"));
    EXPECT_EQ(NumberToText(1.5L), QStringLiteral("1.5"));
}

TEST_F(FormatTest, FreshFormatIsFloatWithThreeDigits)
{
    const TFormat fresh;
    EXPECT_EQ(fresh.Options, TFormatOptions(O::Float));
    EXPECT_EQ(fresh.VK, 3);
    EXPECT_EQ(fresh.NK, 2);
    EXPECT_FALSE(fresh.PlusAnzeigen);
    EXPECT_EQ(fresh.Formatiere(1.5L), QStringLiteral(" 1,50"));
}

TEST_F(FormatTest, PrefixSuffixAndPlusSign)
{
    TFormat f;
    f.Prefix = QStringLiteral("U=");
    f.Suffix = QStringLiteral(" V");
    EXPECT_EQ(f.Formatiere(1.5L), QStringLiteral("U= 1,50 V"));

    // The plus takes the place of the blank in the sign column, so the text keeps its length and
    // negative numbers do not change.
    f.PlusAnzeigen = true;
    EXPECT_EQ(f.Formatiere(1.5L), QStringLiteral("U=+1,50 V"));
    EXPECT_EQ(f.Formatiere(-1.5L), QStringLiteral("U=-1,50 V"));

    f.Prefix.clear();
    f.Suffix.clear();
    f.Options = O::Fixed;
    EXPECT_EQ(f.Formatiere(1.5L), QStringLiteral("+001,50"));
    // A value that does not fit still shows its sign in front of the marks.
    EXPECT_EQ(f.Formatiere(1000), QStringLiteral("+>>>>>>"));
    f.Options = O::Fixed | O::NoZero;
    EXPECT_EQ(f.Formatiere(1.5L), QStringLiteral("  +1,50"));
    EXPECT_EQ(f.Formatiere(-1.5L), QStringLiteral("  -1,50"));
    f.Options = O::Expo;
    EXPECT_EQ(f.Formatiere(1234.5L), QStringLiteral("+1,23E+03"));
    // Hexadecimal has no sign column, so the plus has nowhere to go and the flag has no effect.
    f.Options = O::Hexadecimal;
    f.VK = 4;
    EXPECT_EQ(f.Formatiere(255), QStringLiteral("00FF"));
}

TEST_F(FormatTest, FailureKeepsPrefixAndSuffix)
{
    TFormat f;
    f.Options = O::Fixed;
    // A negative digit count makes the number come out as '?'. Prefix and suffix are still put
    // around it.
    f.VK = -3;
    f.Prefix = QStringLiteral("<");
    f.Suffix = QStringLiteral(">");
    EXPECT_EQ(f.Formatiere(1), QStringLiteral("<?>"));
}

// FormatiereString takes a finished number text. The plus replaces a leading blank and is not
// inserted otherwise, so "-12" and an empty text pass through without it.
TEST_F(FormatTest, FormatiereStringPutsThePlusOnALeadingBlank)
{
    TFormat f;
    f.Prefix = QStringLiteral("[");
    f.Suffix = QStringLiteral("]");
    EXPECT_EQ(f.FormatiereString(QStringLiteral(" 12")), QStringLiteral("[ 12]"));
    f.PlusAnzeigen = true;
    EXPECT_EQ(f.FormatiereString(QStringLiteral(" 12")), QStringLiteral("[+12]"));
    EXPECT_EQ(f.FormatiereString(QStringLiteral("-12")), QStringLiteral("[-12]"));
    EXPECT_EQ(f.FormatiereString(QString()), QStringLiteral("[]"));
    // With Binary the leading blank is kept even though PlusAnzeigen is still set.
    f.Options = O::Binary;
    EXPECT_EQ(f.FormatiereString(QStringLiteral(" 12")), QStringLiteral("[ 12]"));
}

TEST_F(FormatTest, FormatiereVollWritesWhatDoesNotFitInFull)
{
    // One value with its full text. -1 in Hexadecimal comes out as "-1", whereas Formatiere would
    // fill the places with marks, and infinity becomes INF behind the sign column.
    struct Fall {
        TFormatOptions options;
        int VK;
        int NK;
        long double x;
        const char* voll;
    };
    // What fits comes out as Formatiere writes it; what does not takes the digits it needs.
    for (const Fall& c : {Fall{O::Fixed, 4, 2, 12.5L, " 0012,50"}, Fall{O::Fixed, 4, 2, 123456.7L, " 123456,70"},
                          Fall{O::Fixed, 4, 2, -123456.7L, "-123456,70"},
                          Fall{O::Fixed | O::NoZero, 4, 2, 10000, " 10000,00"}, Fall{O::Fixed, 4, 0, 99999, " 99999"},
                          Fall{O::Float, 3, 2, 12345, " 12345 "}, Fall{O::Float, 3, 2, 2e13L, " 20000000000000"},
                          Fall{O::Hexadecimal, 2, 0, 0x1234, "1234"}, Fall{O::Hexadecimal, 2, 0, -1, "-1"},
                          Fall{O::Binary, 2, 0, 5, "101"}, Fall{O::Fixed, 4, 2, std::numeric_limits<long double>::infinity(), " INF"}}) {
        TFormat f;
        f.Options = c.options;
        f.VK = c.VK;
        f.NK = c.NK;
        EXPECT_EQ(f.FormatiereVoll(c.x), QString::fromLatin1(c.voll)) << double(c.x);
        // Where Formatiere shows no mark the value fits, and both methods must then agree to the
        // character. Prefix and suffix are empty here, so a '>' can only come from the number.
        if (!f.Formatiere(c.x).contains(QLatin1Char('>'))) {
            EXPECT_EQ(f.FormatiereVoll(c.x), f.Formatiere(c.x)) << double(c.x);
        }
    }
    TFormat f;
    f.Options = O::Fixed;
    f.VK = 2;
    f.PlusAnzeigen = true;
    f.Prefix = QStringLiteral("U=");
    f.Suffix = QStringLiteral(" V");
    EXPECT_EQ(f.FormatiereVoll(1234.5L), QStringLiteral("U=+1234,50 V"));
}

// Writes one format into a byte array for the stream tests and hands the same bytes to
// FuzzKorpusAblegen.
QByteArray formatRecord(const TFormat& f)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    TWriter w(buffer);
    f.WriteToStream(w);
    // The writer is still alive when data is returned, so bytes it still held back would be
    // missing from the record.
    w.FlushBuffer();
    FuzzKorpusAblegen("bytelist", data);
    return data;
}

TEST_F(FormatTest, RecordLayoutAndRoundTrip)
{
    TFormat f;
    f.Options = O::Fixed | O::NoZero;
    f.VK = 5;
    f.NK = 1;
    f.PlusAnzeigen = true;
    // The letters outside ASCII show that the texts survive the record unharmed.
    f.Prefix = QStringLiteral("Tür ");
    f.Suffix = QStringLiteral(" °C");
    QByteArray data = formatRecord(f);

    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        TReader r(buffer);
        EXPECT_EQ(r.ReadInteger(), 1);
        EXPECT_EQ(r.ReadInteger(), 5);
        EXPECT_EQ(r.ReadInteger(), 1);
        // The options are stored as seven separate booleans, not as their byte. Fixed and NoZero
        // are the first two; the boolean after the seven is PlusAnzeigen.
        const bool flags[7] = {true, true, false, false, false, false, false};
        for (bool flag : flags)
            EXPECT_EQ(r.ReadBoolean(), flag);
        EXPECT_TRUE(r.ReadBoolean());
        EXPECT_EQ(r.ReadString(), f.Prefix);
        EXPECT_EQ(r.ReadString(), f.Suffix);
        // Nothing may follow the suffix. A field added to the record makes this check fail.
        EXPECT_TRUE(r.EndOfStream());
    }

    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TReader r(buffer);
    TFormat back;
    back.ReadFromStream(r, 0);
    EXPECT_EQ(back.Options, f.Options);
    EXPECT_EQ(back.VK, 5);
    EXPECT_EQ(back.NK, 1);
    EXPECT_TRUE(back.PlusAnzeigen);
    EXPECT_EQ(back.Prefix, f.Prefix);
    EXPECT_EQ(back.Suffix, f.Suffix);
    EXPECT_EQ(back.Formatiere(-1.5L), f.Formatiere(-1.5L));
}

TEST_F(FormatTest, RecordWithoutStyleFormatsAsEmptyText)
{
    TFormat f;
    f.Options = TFormatOptions();
    f.Prefix = QStringLiteral("a");
    f.Suffix = QStringLiteral("b");
    QByteArray data = formatRecord(f);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TReader r(buffer);
    TFormat back;
    back.ReadFromStream(r, 0);
    EXPECT_TRUE(back.Options.isEmpty());
    EXPECT_EQ(back.Formatiere(1.5L), QStringLiteral("ab"));
    EXPECT_EQ(back.Formatiere(-99), QStringLiteral("ab"));
}

TEST_F(FormatTest, BrokenRecordLeavesTheFormat)
{
    TFormat f;
    f.VK = 7;
    QByteArray data = formatRecord(f);
    // The integers stand at the front and at least ten more values follow them, so three missing
    // bytes leave VK readable. That back keeps its 9 shows that the fields are set only once the
    // whole record has been read.
    data.chop(3);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TReader r(buffer);
    TFormat back;
    back.VK = 9;
    EXPECT_THROW(back.ReadFromStream(r, 0), EReadError);
    EXPECT_EQ(back.VK, 9);
}

TEST_F(FormatTest, AssignCopiesEveryField)
{
    TFormat a;
    a.Options = O::Binary;
    a.VK = 12;
    a.NK = 0;
    a.PlusAnzeigen = true;
    a.Prefix = QStringLiteral("p");
    a.Suffix = QStringLiteral("s");
    TFormat b;
    b.assign(a);
    // Binary uses neither NK nor the plus, so this text cannot show whether those two were copied;
    // they are checked on their own below.
    EXPECT_EQ(b.Formatiere(5), QStringLiteral("p000000000101s"));
    EXPECT_TRUE(b.PlusAnzeigen);
    EXPECT_EQ(b.NK, 0);
}

TEST_F(FormatTest, OptionsAreOneByte)
{
    static_assert(sizeof(TFormatOptions) == 1);
    EXPECT_EQ(TFormatOptions(O::Fixed).toByte(), 0x01);
    EXPECT_EQ(TFormatOptions(O::Unformatted).toByte(), 0x40);
    EXPECT_EQ((O::Float | O::NoZero).toByte(), 0x06);
    // Seven options use the bits 0 to 6. fromByte drops the eighth, so 0xFF turns into 0x7F.
    EXPECT_EQ(TFormatOptions::fromByte(0xFF).toByte(), 0x7F);
}

// When several options are set, one name is chosen by rank: Unformatted comes before Expo, Expo
// before Binary, Hexadecimal before Float and Fixed before NoZero.
TEST_F(FormatTest, OptionTextNamesTheStrongestOption)
{
    InitTranslations();
    // The fixture does not look after the language, so the test has to put it back itself.
    const uint8_t saved = SprachIndex;
    SprachIndex = 1;
    EXPECT_EQ(FormatOptionText(O::Float), QStringLiteral("Float"));
    EXPECT_EQ(FormatOptionText(O::Fixed | O::NoZero), QStringLiteral("Fixed"));
    EXPECT_EQ(FormatOptionText(O::Hexadecimal | O::Float), QStringLiteral("Hexadecimal"));
    EXPECT_EQ(FormatOptionText(O::Expo | O::Binary), QStringLiteral("Exponential"));
    EXPECT_EQ(FormatOptionText(O::Unformatted | O::Expo), QStringLiteral("Unformatted/$String"));
    EXPECT_EQ(FormatOptionText(TFormatOptions()), QString());
    SprachIndex = 0;
    EXPECT_EQ(FormatOptionText(O::Binary), QStringLiteral("Binär"));
    SprachIndex = saved;
}

TEST_F(FormatTest, NumberToTextGeneralForm)
{
    const struct {
        long double x;
        const char* expected;
    } cases[] = {
        {1.5L, "1,5"},
        {-2.5L, "-2,5"},
        {0, "0"},
        {-0.0L, "0"},
        {1.0L / 3, "0,33333333"},
        {12345678, "12345678"},
        {123456789, "1,2345679E0008"},
        {99999999.5L, "1E0008"},
        {0.0001L, "0,0001"},
        {0.00001L, "1E-0005"},
        {1e100L, "1E0100"},
        {-1e-100L, "-1E-0100"},
        {1e1000L, "1E1000"},
        {formatTestNaN, "NAN"},
        {-formatTestInf, "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberToText(c.x), QString::fromUtf8(c.expected)) << double(c.x);
}

// Text around the number is skipped, and a comma and a point both count as separator. "$" reads 32
// bits with a sign, so eight F give -1; if that reading fails, the decimal digits count, as in
// "$1G". "%" stops at the first digit that is not binary: "%102" gives 2. The words true and false
// win over digits, and too large an exponent is held at 1e99.
TEST_F(FormatTest, ParseNumberText)
{
    const struct {
        const char* text;
        // The comparison is exact, so "1.2.3" has to give the long double 1.2L; a result that went
        // through a narrower double would differ where long double is wider.
        long double expected;
    } cases[] = {
        {"U = -3,5 V", -3.5L},
        {"abc", 0},
        {"", 0},
        {"$1F", 31},
        {"$1f", 31},
        {"$FFFFFFFF", -1},
        {"$100000000", 100000000}, // too long for 32 bits: read as decimal text
        {"$1G", 1},
        {"%101", 5},
        {"%1 0 1", 5},
        {"%102", 2},
        {"%", 0},
        {"true", 5.0L},
        {"Ist FALSE 7", 0},
        {"1e3", 1000},
        {"x=1,5E3y", 1500},
        {"1.2.3", 1.2L},
        {"- 5", -5},
        {"a-5", -5},
        {"5-3", 5},
        {"1e5000", 1e99L},
        {"Tür 12 °C", 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseNumberText(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_EQ(ParseNumberText(QStringLiteral("1e-5000")), 0.0L);
}

TEST_F(FormatTest, TextToNumber)
{
    EXPECT_EQ(TextToNumber(QStringLiteral("$")), 0);
    EXPECT_EQ(TextToNumber(QStringLiteral("1e3")), 1000);
    EXPECT_EQ(TextToNumber(QStringLiteral("Ist true")), 5.0L);
    EXPECT_EQ(TextToNumber(QStringLiteral("$1F")), 31);
    EXPECT_EQ(TextToNumber(QStringLiteral("%11TRUE")), 5.0L); // TRUE wins over every reading
    EXPECT_EQ(TextToNumber(QStringLiteral("3,25")), 3.25L);
    // Any case, at the very end too; a near miss or a letter that only looks alike is no TRUE.
    EXPECT_EQ(TextToNumber(QStringLiteral("7 tRuE")), 5.0L);
    EXPECT_EQ(TextToNumber(QStringLiteral("7 tru")), 7);
    EXPECT_EQ(TextToNumber(QStringLiteral("7 TRÜE")), 7);
    EXPECT_EQ(TextToNumber(QStringLiteral("7 faLSe")), 0);
    EXPECT_EQ(TextToNumber(QStringLiteral("7 FALſE")), 0); // the long s folds to s
}

TEST_F(FormatTest, IntToBinText)
{
    // The second argument is the number of low bits to write, highest first, behind a "%". -1 with
    // three bits gives 111, and zero bits leave just the sign.
    EXPECT_EQ(IntToBinText(5, 4), QStringLiteral("%0101"));
    EXPECT_EQ(IntToBinText(255, 10), QStringLiteral("%0011111111"));
    EXPECT_EQ(IntToBinText(-1, 3), QStringLiteral("%111"));
    EXPECT_EQ(IntToBinText(6, 0), QStringLiteral("%"));
}

TEST_F(FormatTest, LocalizeDecimalSeparator)
{
    // Points and commas are both replaced, wherever they stand; a thousands point therefore
    // becomes a comma as well.
    EXPECT_EQ(LocalizeDecimalSeparator(QStringLiteral("1.234,5")), QStringLiteral("1,234,5"));
    DecimalSeparator = QLatin1Char('.');
    EXPECT_EQ(LocalizeDecimalSeparator(QStringLiteral("1,5")), QStringLiteral("1.5"));
    // A null separator switches the replacement off, so the text stays as it is.
    DecimalSeparator = QChar();
    EXPECT_EQ(LocalizeDecimalSeparator(QStringLiteral("1,5")), QStringLiteral("1,5"));
}

} // namespace
