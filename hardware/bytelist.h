#pragma once
// Byte sequences written as text (sync bytes, prefixes and suffixes of serial and network links)
// and the small hexadecimal and decimal readers behind them. The one byte-list parser of the
// system: serial components and drivers call it directly.
//
// Syntax, read left to right: a blank separates items; a double quote opens a text constant
// whose characters (blanks included) are one byte each up to the next double quote or the end;
// "$" opens a hexadecimal item, any other character a decimal item, each running to the next
// blank. A text of n characters never gives more than n bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

// The bytes of an 8-bit (ANSI) text.
std::vector<uint8_t> ParseByteList(QByteArrayView text);
// The same for a text typed into a dialog: converted to the ANSI code page first.
std::vector<uint8_t> ParseByteList(const QString& text);

// The first at most 4 hexadecimal digits of the text, other characters ignored; 0 without any.
uint16_t HexTextToWord(QStringView text);
uint16_t HexTextToWord(QByteArrayView text);
// The same with at most 2 digits.
uint8_t HexTextToByte(QStringView text);
uint8_t HexTextToByte(QByteArrayView text);
// The decimal digits of the text, other characters ignored; 0 without any or above 65535.
uint16_t DecTextToWord(QStringView text);
uint16_t DecTextToWord(QByteArrayView text);

inline uint8_t HiNibble(uint8_t b) { return uint8_t(b >> 4); }
inline uint8_t LoNibble(uint8_t b) { return uint8_t(b & 0x0F); }

// " 0D 0A": a blank and two upper-case hexadecimal digits per byte (the dialogs' preview line).
QString ByteListHexText(const std::vector<uint8_t>& bytes);
// The sync dialog's preview of a typed sync text.
QString SyncPreviewText(const QString& syncText);
// The framing dialog's preview: prefix bytes, the value placeholder of the current language
// (" <Wert>", " <Data>", " <Donnée>"), suffix bytes.
QString FramePreviewText(const QString& prefix, const QString& suffix);
