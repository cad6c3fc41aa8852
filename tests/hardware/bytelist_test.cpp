/*
 * Checks how typed text becomes a byte sequence, and how such sequences are shown again as hex
 * previews. A table of text and expected bytes runs through both overloads of the parser, raw
 * bytes and QString, which must agree. Separate tests then cover the output size, the code page,
 * the single number readers and the previews, whose wording depends on the global SprachIndex.
 */
#include "hardware/bytelist.h"
#include "base/translate.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct ByteListCase {
    const char* text;
    std::vector<uint8_t> bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ByteListCase; failures then name the text instead of dumping the struct's raw bytes.
void PrintTo(const ByteListCase& c, std::ostream* os) { *os << "text '" << c.text << "'"; }

class ByteListParse : public testing::TestWithParam<ByteListCase> {};

TEST_P(ByteListParse, GivesTheBytes)
{
    const ByteListCase& c = GetParam();
    FuzzKorpusAblegen("bytelist", QByteArray(c.text));
    EXPECT_EQ(ParseByteList(QByteArrayView(c.text)), c.bytes) << "text: " << c.text;
    // A dialog's text takes the same way through the code page.
    EXPECT_EQ(ParseByteList(QString::fromLatin1(c.text)), c.bytes) << "text: " << c.text;
}

// A number yields its low byte: 300 - 256 = 44, and $1234 gives 0x34 = 52. Decimals above 65535
// give 0, so 70000 is not reduced to its low byte 112. Hex stops after four digits, so $12345 also
// gives 52. An unclosed quote runs to the end of the text.
INSTANTIATE_TEST_SUITE_P(Cases, ByteListParse, testing::Values(
    ByteListCase{"$0D $0A", {13, 10}},
    ByteListCase{"300", {44}},
    ByteListCase{"\"AB\" 13", {65, 66, 13}},
    ByteListCase{"$1234", {52}},
    ByteListCase{"70000", {0}},
    ByteListCase{"65535", {255}},
    ByteListCase{"99999999999999999999999", {0}},
    ByteListCase{"1x2", {12}},
    ByteListCase{"$G", {0}},
    ByteListCase{"$", {0}},
    ByteListCase{"$00FF", {255}},
    ByteListCase{"$FF", {255}},
    ByteListCase{"$12345", {52}},
    ByteListCase{"\"a\"\"b\"", {'a', 'b'}},
    ByteListCase{"\"a b", {'a', ' ', 'b'}},
    ByteListCase{"\"", {}},
    ByteListCase{"\"\"", {}},
    ByteListCase{"", {}},
    ByteListCase{"   ", {}},
    ByteListCase{"  1   2  ", {1, 2}},
    ByteListCase{"\"A\"13", {65, 13}}));

TEST(ByteList, NeverMoreBytesThanCharacters)
{
    // The dialogs' preview relied on a 256-byte buffer for 200 characters.
    const QByteArray worst[] = {QByteArray(200, '1'), QByteArray(199, ' ').prepend('"'),
                                QByteArray("1 ").repeated(100), QByteArray("\"\"").repeated(100)};
    for (const QByteArray& text : worst)
        EXPECT_LE(ParseByteList(QByteArrayView(text)).size(), size_t(text.size()));
}

TEST(ByteList, AnsiCodePage)
{
    // "é" is one byte (0xE9) in the 8-bit code page, also inside a text constant.
    EXPECT_EQ(ParseByteList(QStringLiteral("\"\u00e9\"")), std::vector<uint8_t>{0xE9});
}

TEST(ByteList, NumberReaders)
{
    EXPECT_EQ(HexTextToWord(u"$1a2B"), 0x1A2B);
    // Characters that are no hex digits are skipped, and reading ends at the fourth digit, so the
    // 5 is ignored.
    EXPECT_EQ(HexTextToWord(u"x12y345"), 0x1234);
    EXPECT_EQ(HexTextToWord(u"zz"), 0);
    // Leading zeros count towards the four digits, which leaves the last F unread.
    EXPECT_EQ(HexTextToWord(QByteArrayView("0FFFF")), 0x0FFF);
    EXPECT_EQ(HexTextToByte(u"ABC"), 0xAB);
    EXPECT_EQ(HexTextToByte(QByteArrayView("$7")), 7);
    EXPECT_EQ(DecTextToWord(u"6 5 5 3 5"), 65535);
    EXPECT_EQ(DecTextToWord(u"65536"), 0);
    EXPECT_EQ(DecTextToWord(u"abc"), 0);
    // The minus sign is skipped like any other non-digit.
    EXPECT_EQ(DecTextToWord(QByteArrayView("-12")), 12);
    EXPECT_EQ(HiNibble(0xA5), 0xA);
    EXPECT_EQ(LoNibble(0xA5), 0x5);
}

TEST(ByteList, Previews)
{
    // SprachIndex is shared by the whole process, so it is put back at the end for later tests.
    const uint8_t saved = SprachIndex;
    EXPECT_EQ(SyncPreviewText(QStringLiteral("$0D $0a \"A\"")), QStringLiteral(" 0D 0A 41"));
    EXPECT_EQ(SyncPreviewText(QString()), QString());

    SprachIndex = 0;
    EXPECT_EQ(FramePreviewText(QString(), QString()), QStringLiteral(" <Wert>"));
    EXPECT_EQ(FramePreviewText(QStringLiteral("2"), QStringLiteral("$0D $0A")),
              QStringLiteral(" 02 <Wert> 0D 0A"));
    SprachIndex = 1;
    EXPECT_EQ(FramePreviewText(QString(), QString()), QStringLiteral(" <Data>"));
    SprachIndex = 2;
    EXPECT_EQ(FramePreviewText(QString(), QStringLiteral("3")), QStringLiteral(" <Donnée> 03"));
    SprachIndex = saved;
}

} // namespace
