#include "platform/ansicodepage.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(AnsiCodePage, KnownCharacters)
{
    const std::pair<unsigned char, char16_t> pairs[] = {
        {0x41, u'A'},     {0x80, 0x20AC}, {0x84, 0x201E}, {0x93, 0x201C}, {0x99, 0x2122}, {0x9F, 0x0178},
        {0xA0, 0x00A0},   {0xB0, 0x00B0}, {0xB5, 0x00B5}, {0xC4, u'Ä'},   {0xD6, u'Ö'},   {0xDC, u'Ü'},
        {0xDF, u'ß'},     {0xE4, u'ä'},   {0xF6, u'ö'},   {0xFC, u'ü'},   {0xFF, u'ÿ'},
    };
    for (const auto& [byte, ch] : pairs) {
        const char c = static_cast<char>(byte);
        EXPECT_EQ(fromAnsi(&c, 1), QString(QChar(ch))) << int(byte);
        EXPECT_EQ(toAnsi(QString(QChar(ch))), QByteArray(1, c)) << int(byte);
    }
    EXPECT_EQ(fromAnsi(QByteArray("Gr\xF6\xDF" "e 5 \x80")), QStringLiteral("Größe 5 €"));
    EXPECT_EQ(fromAnsi(QByteArray()), QString());
}

TEST(AnsiCodePage, EveryByteRoundTrips)
{
    // Including NUL and the five bytes Windows-1252 leaves unassigned, which keep their C1 code.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString text = fromAnsi(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_FALSE(text.contains(u'\xFFFD'));
    EXPECT_EQ(toAnsi(text), all);
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text[b].unicode(), b);
}

TEST(AnsiCodePage, CharactersWithoutAByteBecomeQuestionMarks)
{
    EXPECT_EQ(toAnsi(QStringLiteral("Ω=π")), QByteArray("?=?"));
    EXPECT_EQ(toAnsi(QStringLiteral("a\u0100b")), QByteArray("a?b"));
    // One character beyond the BMP is one '?', as on Windows, not one per UTF-16 half.
    EXPECT_EQ(toAnsi(QStringLiteral("x\U0001F600y")), QByteArray("x?y"));
    // A stray surrogate half is still one character.
    EXPECT_EQ(toAnsi(QString(QChar(0xD800)) + u'z'), QByteArray("?z"));
}

} // namespace
