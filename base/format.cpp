#include "base/format.h"

#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <locale.h>

namespace {

// Digit counts come from records; beyond this a format is refused ("?") instead of producing a
// run-away width.
constexpr int kFormatMaxDigits = 64;
constexpr int kFormatBufSize = 256;

enum class FormatLocalize : uint8_t { AsIs, PointOnly, PointAndComma };

// The number text is built in ASCII on the stack and turned into a QString once at the end.
struct FormatText {
    char s[kFormatBufSize];
    int n = 0;
    FormatLocalize localize = FormatLocalize::AsIs;

    void put(char c) { s[n++] = c; }
    void fill(char c, int count)
    {
        if (count <= 0)
            return;
        std::memset(s + n, c, std::size_t(count));
        n += count;
    }
    void append(const char* from, const char* to)
    {
        std::memcpy(s + n, from, std::size_t(to - from));
        n += int(to - from);
    }
};

enum class FormatStyle : uint8_t { None, Unformatted, Expo, Fixed, Float, Hexadecimal, Binary };

FormatStyle formatStyleOf(TFormatOptions o)
{
    if (o.contains(TFormatOption::Unformatted)) return FormatStyle::Unformatted;
    if (o.contains(TFormatOption::Expo)) return FormatStyle::Expo;
    if (o.contains(TFormatOption::Fixed)) return FormatStyle::Fixed;
    if (o.contains(TFormatOption::Float)) return FormatStyle::Float;
    if (o.contains(TFormatOption::Hexadecimal)) return FormatStyle::Hexadecimal;
    if (o.contains(TFormatOption::Binary)) return FormatStyle::Binary;
    return FormatStyle::None;
}

bool formatStyleTakesPlus(FormatStyle st)
{
    return st == FormatStyle::Fixed || st == FormatStyle::Float || st == FormatStyle::Expo;
}

// The long double conversion is slow; a value that a double holds exactly has the same decimal
// expansion, so it goes the fast way with identical digits.
std::to_chars_result formatToChars(char* first, char* last, long double x, std::chars_format fmt, int precision)
{
    const double d = double(x);
    if (static_cast<long double>(d) == x)
        return std::to_chars(first, last, d, fmt, precision);
    return std::to_chars(first, last, x, fmt, precision);
}

// General form: fixed notation unless the decimal exponent is below -4 or at least the
// precision, trailing zeros dropped; the exponent has no "+" and at least minExpDigits digits.
void formatGeneral(FormatText& out, long double x, int precision, int minExpDigits)
{
    if (std::isnan(x)) {
        out.append("NAN", "NAN" + 3);
        return;
    }
    if (std::isinf(x)) {
        if (x < 0)
            out.put('-');
        out.append("INF", "INF" + 3);
        return;
    }
    if (x == 0)
        x = 0; // no "-0"
    char t[64];
    const auto r = formatToChars(t, t + sizeof t, x, std::chars_format::general, precision);
    const char* e = std::find(t, r.ptr, 'e');
    out.append(t, e);
    if (e == r.ptr)
        return;
    out.put('E');
    const char* p = e + 1;
    if (*p == '-')
        out.put('-');
    ++p; // to_chars always writes the exponent's sign
    while (p < r.ptr - 1 && *p == '0')
        ++p;
    out.fill('0', minExpDigits - int(r.ptr - p));
    out.append(p, r.ptr);
}

// powl costs more than the whole conversion; w is at most 2 * kFormatMaxDigits + 2.
long double formatPowerOfTen(int k)
{
    static const auto table = [] {
        std::array<long double, 2 * kFormatMaxDigits + 3> t{};
        long double p = 1;
        for (long double& v : t) {
            v = p;
            p *= 10;
        }
        return t;
    }();
    return table[std::size_t(k)];
}

bool formatFixed(FormatText& out, bool noZero, int VK, int NK, long double x)
{
    if (VK < 0 || NK < 0 || VK > kFormatMaxDigits || NK > kFormatMaxDigits || std::isnan(x))
        return false;
    if (std::fabs(x) < 1e-99L)
        x = 0;
    const int w = NK == 0 ? VK + 1 : VK + NK + 2;
    auto overflow = [&](char first) {
        out.n = 0;
        out.put(first);
        out.fill('>', w - 1);
        out.localize = FormatLocalize::AsIs;
        return true;
    };
    // Anything this large is longer than w anyway; the test keeps the text inside the buffer.
    if (std::isinf(x) || std::fabs(x) >= formatPowerOfTen(w))
        return overflow(x < 0 ? '-' : ' ');

    char t[kFormatBufSize];
    const auto r = formatToChars(t, t + sizeof t, x, std::chars_format::fixed, NK);
    if (r.ec != std::errc())
        return false;
    const int len = int(r.ptr - t);
    const int L = std::max(len, w);
    char* s = out.s;
    out.n = 0;
    out.fill(' ', L - len);
    out.append(t, r.ptr);

    if (x < 0 && L > w)
        return overflow('-');
    if (x > 0 && (L > w || s[0] != ' '))
        return overflow(' ');
    for (int i = 1; i < L; ++i) {
        if (s[i] == '-' || s[i] == '+') {
            s[0] = s[i];
            s[i] = ' ';
        }
    }
    if (noZero) {
        // Moves the sign right next to the digits.
        for (int i = 1; i < L; ++i)
            if (s[i] == ' ')
                std::swap(s[i], s[i - 1]);
    } else {
        for (int i = 1; i < L; ++i)
            if (s[i] == ' ')
                s[i] = '0';
    }
    out.localize = FormatLocalize::PointAndComma;
    return true;
}

// VK significant digits; the decimals are cut from the text with VK decimals, not rounded again.
bool formatFloat(FormatText& out, int VK, long double x)
{
    if (VK > kFormatMaxDigits || std::isnan(x))
        return false;
    VK = std::max(VK, 2);
    if (std::fabs(x) < 1e-99L)
        x = 0;
    const char sign = x < 0 ? '-' : ' ';
    if (x > 1e12L || x < -1e12L) {
        out.put(sign);
        out.fill('>', VK + 1);
        return true;
    }
    char t[128];
    const auto r = formatToChars(t, t + sizeof t, x, std::chars_format::fixed, VK);
    if (r.ec != std::errc())
        return false;
    const char* digits = *t == '-' ? t + 1 : t;
    const char* end = r.ptr;
    const char* point = std::find(digits, end, '.');
    const int q = int(point - digits);
    const int decimals = VK - q;
    if (decimals < 0) {
        out.put(sign);
        out.fill('>', VK + 1);
        return true;
    }
    out.put(sign);
    out.append(digits, point);
    if (decimals > 0) {
        out.put('.');
        out.append(point + 1, point + 1 + decimals);
    } else {
        out.put(' '); // keeps the digits where a decimal comma would stand
    }
    out.localize = FormatLocalize::PointAndComma;
    return true;
}

bool formatExpo(FormatText& out, int VK, long double x)
{
    if (VK > kFormatMaxDigits || std::isnan(x))
        return false;
    VK = std::max(VK, 2);
    if (std::isinf(x)) {
        out.append(x < 0 ? "-INF" : " INF", (x < 0 ? "-INF" : " INF") + 4);
        return true;
    }
    if (x == 0)
        x = 0;
    if (x >= 0)
        out.put(' ');
    char t[128];
    const auto r = formatToChars(t, t + sizeof t, x, std::chars_format::scientific, VK - 1);
    if (r.ec != std::errc())
        return false;
    std::replace(t, r.ptr, 'e', 'E');
    out.append(t, r.ptr);
    out.localize = FormatLocalize::PointAndComma;
    return true;
}

bool formatHex(FormatText& out, int VK, long double x)
{
    if (VK > kFormatMaxDigits)
        return false;
    if (x >= 0 && x <= 4294967295.0L) {
        char t[8];
        const auto r = std::to_chars(t, t + sizeof t, uint32_t(x), 16);
        const int len = int(r.ptr - t);
        if (len <= VK) {
            out.fill('0', VK - len);
            for (const char* p = t; p < r.ptr; ++p)
                out.put(char(*p >= 'a' ? *p - 'a' + 'A' : *p));
            return true;
        }
    }
    out.fill('>', VK);
    return true;
}

bool formatBinary(FormatText& out, int VK, long double x)
{
    if (VK > kFormatMaxDigits)
        return false;
    if (VK <= 0)
        return true;
    if (x >= 0 && x < std::ldexp(1.0L, VK)) {
        const uint64_t v = uint64_t(x);
        for (int i = VK - 1; i >= 0; --i)
            out.put(char('0' + ((v >> i) & 1)));
    } else {
        out.fill('>', VK);
    }
    return true;
}

bool formatNumberRaw(TFormatOptions o, int VK, int NK, long double x, FormatText& out)
{
    switch (formatStyleOf(o)) {
    case FormatStyle::Unformatted:
        formatGeneral(out, x, 15, 0);
        out.localize = FormatLocalize::PointOnly;
        return true;
    case FormatStyle::Expo: return formatExpo(out, VK, x);
    case FormatStyle::Fixed: return formatFixed(out, o.contains(TFormatOption::NoZero), VK, NK, x);
    case FormatStyle::Float: return formatFloat(out, VK, x);
    case FormatStyle::Hexadecimal: return formatHex(out, VK, x);
    case FormatStyle::Binary: return formatBinary(out, VK, x);
    case FormatStyle::None: return true;
    }
    return false;
}

// One allocation: prefix, the number text with its separators localized, suffix.
QString formatAssemble(const QString& prefix, const char* s, int n, FormatLocalize loc, const QString& suffix)
{
    QString r(prefix.size() + n + suffix.size(), Qt::Uninitialized);
    QChar* d = r.data();
    std::copy(prefix.cbegin(), prefix.cend(), d);
    d += prefix.size();
    const QChar sep = DecimalSeparator;
    const bool localize = loc != FormatLocalize::AsIs && !sep.isNull();
    for (int i = 0; i < n; ++i) {
        const char c = s[i];
        if (localize && (c == '.' || (c == ',' && loc == FormatLocalize::PointAndComma)))
            *d++ = sep;
        else
            *d++ = QLatin1Char(c);
    }
    std::copy(suffix.cbegin(), suffix.cend(), d);
    return r;
}

bool formatIsHexDigit(char16_t c, unsigned& value)
{
    if (c >= u'0' && c <= u'9') value = c - u'0';
    else if (c >= u'A' && c <= u'F') value = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f') value = c - u'a' + 10;
    else return false;
    return true;
}

// Reads the run with the "C" conventions whatever LC_NUMERIC says; out of range: 1e99 for
// too large, the tiny value for too small.
long double formatReadDecimal(const char* from, const char* to)
{
    long double v = 0;
    const auto r = std::from_chars(from, to, v);
    if (r.ec == std::errc())
        return v;
    if (r.ec != std::errc::result_out_of_range)
        return 1e99L;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const std::string run(from, r.ptr);
    v = strtold_l(run.c_str(), nullptr, cLocale);
    return std::isinf(v) ? 1e99L : v;
}

} // namespace

QString FormatNumber(TFormatOptions options, int VK, int NK, long double x)
{
    FormatText t;
    if (!formatNumberRaw(options, VK, NK, x, t))
        return QStringLiteral("?");
    return formatAssemble(QString(), t.s, t.n, t.localize, QString());
}

namespace {

// The width marks a style writes when the number does not fit its digits.
bool formatUebergelaufen(const FormatText& t) { return std::memchr(t.s, '>', std::size_t(t.n)) != nullptr; }

// The style's text with the fewest digits (before the point, for a fixed style) that hold x;
// false when none up to the limit does.
bool formatBreiter(FormatText& out, TFormatOptions o, int VK, int NK, long double x)
{
    for (int vk = std::max(VK, 0) + 1; vk <= kFormatMaxDigits; ++vk) {
        out = FormatText{};
        if (!formatNumberRaw(o, vk, NK, x, out))
            return false;
        if (!formatUebergelaufen(out))
            return true;
    }
    return false;
}

// The number text with the format's plus sign, prefix and suffix.
QString formatMitRahmen(const TFormat& F, FormatText& t)
{
    if (F.PlusAnzeigen && formatStyleTakesPlus(formatStyleOf(F.Options))) {
        if (F.Options.contains(TFormatOption::NoZero)) {
            int i = 0;
            while (i < t.n && t.s[i] == ' ')
                ++i;
            if (i > 0 && i < t.n && t.s[i] != '-')
                t.s[i - 1] = '+';
        } else if (t.n > 0 && t.s[0] == ' ') {
            t.s[0] = '+';
        }
    }
    return formatAssemble(F.Prefix, t.s, t.n, t.localize, F.Suffix);
}

} // namespace

QString TFormat::Formatiere(long double aValue) const
{
    FormatText t;
    if (!formatNumberRaw(Options, VK, NK, aValue, t))
        return formatAssemble(Prefix, "?", 1, FormatLocalize::AsIs, Suffix);
    return formatMitRahmen(*this, t);
}

QString TFormat::FormatiereVoll(long double aValue) const
{
    FormatText t;
    if (!formatNumberRaw(Options, VK, NK, aValue, t))
        return formatAssemble(Prefix, "?", 1, FormatLocalize::AsIs, Suffix);
    if (formatUebergelaufen(t) && !formatBreiter(t, Options, VK, NK, aValue)) {
        t = FormatText{};
        if (aValue >= 0)
            t.put(' '); // the sign's place, as the styles keep it
        formatGeneral(t, aValue, 15, 0);
        t.localize = FormatLocalize::PointOnly;
    }
    return formatMitRahmen(*this, t);
}


QString TFormat::FormatiereString(const QString& aString) const
{
    QString r;
    r.reserve(Prefix.size() + aString.size() + Suffix.size());
    r += Prefix;
    r += aString;
    if (PlusAnzeigen && formatStyleTakesPlus(formatStyleOf(Options)) && aString.startsWith(QLatin1Char(' ')))
        r[Prefix.size()] = QLatin1Char('+');
    r += Suffix;
    return r;
}

void TFormat::WriteToStream(TWriter& w) const
{
    w.WriteInteger(int32_t(1));
    w.WriteInteger(int32_t(VK));
    w.WriteInteger(int32_t(NK));
    for (int o = 0; o <= int(TFormatOption::Unformatted); ++o)
        w.WriteBoolean(Options.contains(TFormatOption(o)));
    w.WriteBoolean(PlusAnzeigen);
    w.WriteString(Prefix);
    w.WriteString(Suffix);
}

void TFormat::ReadFromStream(TReader& r, int /*Version*/)
{
    // Read completely before taking anything over, so a broken record leaves the format as it was.
    r.ReadInteger(); // record version, always 1
    TFormat f;
    f.VK = r.ReadInteger();
    f.NK = r.ReadInteger();
    f.Options = TFormatOptions();
    for (int o = 0; o <= int(TFormatOption::Unformatted); ++o)
        if (r.ReadBoolean())
            f.Options.include(TFormatOption(o));
    f.PlusAnzeigen = r.ReadBoolean();
    f.Prefix = r.ReadString();
    f.Suffix = r.ReadString();
    assign(f);
}

void TFormat::assign(const TFormat& aFormat)
{
    VK = aFormat.VK;
    NK = aFormat.NK;
    Options = aFormat.Options;
    PlusAnzeigen = aFormat.PlusAnzeigen;
    Prefix = aFormat.Prefix;
    Suffix = aFormat.Suffix;
}

QString FormatOptionText(TFormatOptions options)
{
    // Later tests win over earlier ones, so the strongest option is looked at first.
    if (options.contains(TFormatOption::Unformatted))
        return Translate(QStringLiteral("Unformatiert")) + QLatin1String("/$String");
    if (options.contains(TFormatOption::Expo))
        return Translate(QStringLiteral("Exponentiell"));
    if (options.contains(TFormatOption::Binary))
        return Translate(QStringLiteral("Binär"));
    if (options.contains(TFormatOption::Hexadecimal))
        return Translate(QStringLiteral("Hexadezimal"));
    if (options.contains(TFormatOption::Fixed))
        return Translate(QStringLiteral("Fest"));
    if (options.contains(TFormatOption::Float))
        return Translate(QStringLiteral("Fliesskomma"));
    return QString();
}

QString NumberToText(long double x)
{
    FormatText t;
    formatGeneral(t, x, 8, 4);
    return formatAssemble(QString(), t.s, t.n, FormatLocalize::PointAndComma, QString());
}

QString GeneralNumberText(long double x, int Precision, int ExpDigits)
{
    FormatText t;
    formatGeneral(t, x, std::clamp(Precision, 1, 18), std::clamp(ExpDigits, 0, 4));
    return formatAssemble(QString(), t.s, t.n, FormatLocalize::PointAndComma, QString());
}

QString LocalizeDecimalSeparator(const QString& s)
{
    if (DecimalSeparator.isNull())
        return s;
    QString r = s;
    for (QChar& c : r)
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            c = DecimalSeparator;
    return r;
}

QString IntToBinText(int64_t v, int n)
{
    QString r(std::max(n, 0) + 1, Qt::Uninitialized);
    QChar* d = r.data();
    *d++ = QLatin1Char('%');
    for (int i = n - 1; i >= 0; --i)
        *d++ = QLatin1Char(((i < 64 ? v >> i : v >> 63) & 1) ? '1' : '0');
    return r;
}

// Wort (lower-case ASCII) in any case anywhere in the text. Of the other characters only the
// long s folds to one of these letters, so this is the case-insensitive search without its cost:
// every text written to a text pin passes here.
static bool formatEnthaeltWort(const QString& s, const char* Wort)
{
    const auto m = qsizetype(std::strlen(Wort));
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i + m <= n; ++i) {
        qsizetype k = 0;
        for (; k < m; ++k) {
            const char16_t c = p[i + k] == u'\u017F' ? u's' : p[i + k];
            if (c > 0x7F || (c | 0x20) != char16_t(Wort[k]))
                break;
        }
        if (k == m)
            return true;
    }
    return false;
}

long double ParseNumberText(const QString& s)
{
    if (s.isEmpty())
        return 0;
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();

    if (p[0] == u'$') {
        // A signed 32-bit integer in hexadecimal; anything else falls through to the text rules.
        uint64_t v = 0;
        bool ok = n > 1;
        for (qsizetype i = 1; ok && i < n; ++i) {
            unsigned d = 0;
            ok = formatIsHexDigit(p[i], d);
            v = v * 16 + d;
            ok = ok && v <= 0xFFFFFFFFu;
        }
        if (ok)
            return int32_t(uint32_t(v));
    } else if (p[0] == u'%') {
        uint32_t v = 0;
        for (qsizetype i = 1; i < n; ++i) {
            if (p[i] == u' ')
                continue;
            if (p[i] != u'0' && p[i] != u'1')
                break;
            v = (v << 1) | uint32_t(p[i] - u'0');
        }
        return v;
    }

    if (formatEnthaeltWort(s, "true"))
        return 5.0L;
    if (formatEnthaeltWort(s, "false"))
        return 0;

    QVarLengthArray<char, 128> buf;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c == u' ')
            continue;
        buf.append(c == u',' ? '.' : c < 0x80 ? char(c) : '\x01');
    }
    const char* b = buf.constData();
    const char* end = b + buf.size();
    const char* first = std::find_if(b, end, [](char c) { return c >= '0' && c <= '9'; });
    if (first == end)
        return 0;
    const char* last = std::find_if(first, end, [](char c) {
        return !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e');
    });
    long double v = formatReadDecimal(first, last);
    if (first > b && first[-1] == '-')
        v = -v;
    return v;
}

long double TextToNumber(const QString& s)
{
    long double v = s == QLatin1String("$") ? 0 : ParseNumberText(s);
    if (formatEnthaeltWort(s, "true"))
        v = 5.0L;
    return v;
}
