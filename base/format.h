#pragma once
// Number display formats and the rules that turn numbers into texts and pin texts into numbers.

#include <QString>
#include <cstdint>

class TWriter;
class TReader;

enum class TFormatOption : uint8_t { Fixed, NoZero, Float, Expo, Binary, Hexadecimal, Unformatted };

// A set of TFormatOption in one byte: bit n is option n, the layout records and dialogs share.
class TFormatOptions {
public:
    constexpr TFormatOptions() = default;
    constexpr TFormatOptions(TFormatOption o) : bits_(bit(o)) {}

    static constexpr TFormatOptions fromByte(uint8_t b)
    {
        TFormatOptions r;
        r.bits_ = b & 0x7F;
        return r;
    }
    constexpr uint8_t toByte() const { return bits_; }

    constexpr bool contains(TFormatOption o) const { return (bits_ & bit(o)) != 0; }
    constexpr bool isEmpty() const { return bits_ == 0; }
    constexpr void include(TFormatOption o) { bits_ |= bit(o); }
    constexpr void exclude(TFormatOption o) { bits_ &= uint8_t(~bit(o)); }

    constexpr TFormatOptions operator|(TFormatOptions o) const { return fromByte(bits_ | o.bits_); }
    constexpr TFormatOptions& operator|=(TFormatOptions o)
    {
        bits_ |= o.bits_;
        return *this;
    }
    constexpr bool operator==(const TFormatOptions&) const = default;

private:
    static constexpr uint8_t bit(TFormatOption o) { return uint8_t(1u << unsigned(o)); }
    uint8_t bits_ = 0;
};

constexpr TFormatOptions operator|(TFormatOption a, TFormatOption b)
{
    return TFormatOptions(a) | TFormatOptions(b);
}

class TFormat {
public:
    TFormatOptions Options = TFormatOption::Float;
    int32_t VK = 3; // Fixed: digits before the point; other styles: digits
    int32_t NK = 2; // Fixed: digits after the point
    QString Prefix;
    QString Suffix;
    bool PlusAnzeigen = false;

    QString Formatiere(long double aValue) const;
    // As Formatiere, but a number too wide for the digits is written in full instead of ">>>":
    // with the fewest more digits (before the point, in a fixed format) that hold it, else in
    // the general form with 15 digits. A number that fits comes out exactly as Formatiere's.
    QString FormatiereVoll(long double aValue) const;
    QString FormatiereString(const QString& aString) const;
    void WriteToStream(TWriter& w) const;
    // The record has its own version field; Version (the file's) is not needed to read it.
    void ReadFromStream(TReader& r, int Version);
    void assign(const TFormat& aFormat);
};

// The formatter behind TFormat::Formatiere; "?" when the style cannot be written.
QString FormatNumber(TFormatOptions options, int VK, int NK, long double x);
QString FormatOptionText(TFormatOptions options);

// General form with at most 8 significant digits, localized.
QString NumberToText(long double x);
// General form with Precision significant digits and at least ExpDigits exponent digits,
// localized: the axis, cursor and label texts of the charts.
QString GeneralNumberText(long double x, int Precision, int ExpDigits);
long double TextToNumber(const QString& s);
long double ParseNumberText(const QString& s);
QString IntToBinText(int64_t v, int n);
QString LocalizeDecimalSeparator(const QString& s);
