/*
 * Turns typed byte lists into bytes and bytes back into hexadecimal text. The two digit readers
 * are templates, so UTF-16 and 8-bit text follow the same rules; they skip what is no digit, so
 * malformed input yields a value, not an error. ParseByteList cuts the text into items and hands
 * each unquoted one to a reader. The previews run through the same parser, so a dialog shows the
 * bytes that ParseByteList gives for that text.
 */
#include "hardware/bytelist.h"

#include "base/hexziffer.h"
#include "base/translate.h"
#include "platform/ansicodepage.h"

namespace {

char16_t byteListCharAt(QStringView text, qsizetype i) { return text[i].unicode(); }
// Goes through uint8_t because char may be signed: byte 0xE9 must become 0x00E9, not 0xFFE9.
char16_t byteListCharAt(QByteArrayView text, qsizetype i) { return char16_t(uint8_t(text[i])); }

template <typename View>
uint16_t byteListHex(View text, int maxDigits)
{
    uint32_t value = 0;
    int digits = 0;
    // The limit counts digits, not characters, and keeps the leading ones: with 4, "12345" gives
    // 0x1234.
    for (qsizetype i = 0; i < text.size() && digits < maxDigits; ++i) {
        const int d = HexZiffer(byteListCharAt(text, i));
        if (d >= 0) {
            value = value * 16 + uint32_t(d);
            ++digits;
        }
    }
    return uint16_t(value);
}

template <typename View>
uint16_t byteListDec(View text)
{
    uint32_t value = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = byteListCharAt(text, i);
        if (c >= '0' && c <= '9') {
            value = value * 10 + uint32_t(c - '0');
            // Tested after each digit, so value peaks at 655359 and cannot wrap, however long the
            // text.
            if (value > 65535)
                return 0;
        }
    }
    return uint16_t(value);
}

} // namespace

std::vector<uint8_t> ParseByteList(QByteArrayView text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(text.size()));
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
        } else if (c == '"') {
            ++i;
            // An empty constant adds no byte. A quote inside an unquoted item never gets here:
            // 12"5" is the decimal item 125.
            while (i < n && text[i] != '"')
                bytes.push_back(uint8_t(text[i++]));
            if (i < n)
                ++i; // the closing quote
        } else {
            // text[i] is no blank, so end passes i and the outer loop advances; a lone "$" gives
            // the reader an empty view, hence byte 0.
            qsizetype end = i;
            while (end < n && text[end] != ' ')
                ++end;
            const uint16_t value = c == '$' ? byteListHex(text.sliced(i + 1, end - i - 1), 4)
                                            : byteListDec(text.sliced(i, end - i));
            // Only the low byte counts: "300" gives 44 and "$1234" gives 0x34.
            bytes.push_back(uint8_t(value & 0xFF));
            i = end;
        }
    }
    return bytes;
}

std::vector<uint8_t> ParseByteList(const QString& text)
{
    const QByteArray ansi = platform::toAnsi(text);
    return ParseByteList(QByteArrayView(ansi));
}

uint16_t HexTextToWord(QStringView text) { return byteListHex(text, 4); }
uint16_t HexTextToWord(QByteArrayView text) { return byteListHex(text, 4); }
uint8_t HexTextToByte(QStringView text) { return uint8_t(byteListHex(text, 2)); }
uint8_t HexTextToByte(QByteArrayView text) { return uint8_t(byteListHex(text, 2)); }
uint16_t DecTextToWord(QStringView text) { return byteListDec(text); }
uint16_t DecTextToWord(QByteArrayView text) { return byteListDec(text); }

QString ByteListHexText(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString line;
    line.reserve(qsizetype(bytes.size()) * 3);
    for (uint8_t b : bytes) {
        line += QLatin1Char(' ');
        line += QLatin1Char(digits[HiNibble(b)]);
        line += QLatin1Char(digits[LoNibble(b)]);
    }
    return line;
}

QString SyncPreviewText(const QString& syncText)
{
    return ByteListHexText(ParseByteList(syncText));
}

QString FramePreviewText(const QString& prefix, const QString& suffix)
{
    QString placeholder;
    switch (SprachIndex) {
    case 1: placeholder = QStringLiteral(" <Data>"); break;
    case 2: placeholder = QStringLiteral(" <Donnée>"); break;
    default: placeholder = QStringLiteral(" <Wert>"); break;
    }
    // Each part brings its own leading blank, so they join without separators: "$02" and "13" give
    // " 02 <Wert> 0D".
    return ByteListHexText(ParseByteList(prefix)) + placeholder + ByteListHexText(ParseByteList(suffix));
}
