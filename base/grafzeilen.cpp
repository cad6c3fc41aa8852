/*
 * Reads and writes text that holds one value per line. Every typed reader takes its line through
 * Roh, so a line is used up even when its content then makes the reader throw. The writers append
 * CR LF lines; real numbers have a fixed width, so a block of them can be sized first and filled
 * through a pointer.
 */
#include "base/grafzeilen.h"

#include "platform/ansicodepage.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

TGrafZeilen::TGrafZeilen(const QByteArray& Text, bool ZahlAmAnfang) : fText(Text), fZahlAmAnfang(ZahlAmAnfang)
{
    // A last line without a line feed counts, but a final line feed opens no further line: "a\nb"
    // and "a\nb\n" both give 2.
    const char* p = Text.constData();
    const char* const ende = p + Text.size();
    while (p < ende) {
        const void* n = std::memchr(p, '\n', size_t(ende - p));
        ++fAnzahl;
        if (!n)
            break;
        p = static_cast<const char*>(n) + 1;
    }
}

QByteArrayView TGrafZeilen::Roh()
{
    if (fPos >= fAnzahl) {
        ++fPos;
        throw std::runtime_error("Unerwartetes Dateiende");
    }
    ++fPos;
    const char* const a = fText.constData() + fStart;
    const qsizetype rest = fText.size() - fStart;
    const void* n = std::memchr(a, '\n', size_t(rest));
    qsizetype e = n ? static_cast<const char*>(n) - a : rest;
    // The start moves past the line feed before the CR is dropped: "12\r\n" advances by 4 and
    // yields "12".
    fStart += n ? e + 1 : e;
    if (e > 0 && a[e - 1] == '\r')
        --e;
    return QByteArrayView(a, e);
}

QString TGrafZeilen::Text()
{
    const QByteArrayView z = Roh();
    return platform::fromAnsi(z.data(), z.size());
}

// The number at the start of a line (blanks skipped) when the rest of the line may follow it.
QByteArrayView TGrafZeilen::zahlTeil(QByteArrayView z, bool reell) const
{
    z = z.trimmed();
    if (!fZahlAmAnfang)
        return z;
    qsizetype i = 0;
    const auto ziffern = [&] {
        while (i < z.size() && z[i] >= '0' && z[i] <= '9')
            ++i;
    };
    if (i < z.size() && (z[i] == '+' || z[i] == '-'))
        ++i;
    ziffern();
    if (reell) {
        if (i < z.size() && (z[i] == '.' || z[i] == ',')) {
            ++i;
            ziffern();
        }
        // An exponent counts only with a digit behind it: "7Ex" gives "7", "2.5E-3 m" gives
        // "2.5E-3".
        if (i < z.size() && (z[i] == 'E' || z[i] == 'e')) {
            qsizetype j = i + 1;
            if (j < z.size() && (z[j] == '+' || z[j] == '-'))
                ++j;
            if (j < z.size() && z[j] >= '0' && z[j] <= '9') {
                i = j;
                ziffern();
            }
        }
    }
    return z.first(i);
}

int64_t TGrafZeilen::Ganz()
{
    QByteArrayView z = zahlTeil(Roh(), false);
    // std::from_chars accepts a minus but no plus.
    if (!z.isEmpty() && z[0] == '+')
        z = z.sliced(1);
    int64_t v = 0;
    const auto [p, ec] = std::from_chars(z.data(), z.data() + z.size(), v);
    if (z.isEmpty() || ec != std::errc() || p != z.data() + z.size())
        throw std::runtime_error("Keine ganze Zahl");
    return v;
}

double TGrafZeilen::Reell()
{
    QByteArrayView z = zahlTeil(Roh(), true);
    // Declared outside the branch because z points into it until the conversion is done.
    QByteArray kopie;
    if (z.contains(',')) { // written with a decimal comma
        kopie = z.toByteArray().replace(',', '.');
        z = kopie;
    }
    if (!z.isEmpty() && z[0] == '+')
        z = z.sliced(1);
    double v = 0;
    const auto [p, ec] = std::from_chars(z.data(), z.data() + z.size(), v);
    if (z.isEmpty() || ec != std::errc() || p != z.data() + z.size() || !std::isfinite(v))
        throw std::runtime_error("Keine Zahl");
    return v;
}

int64_t TGrafZeilen::Anzahl(int Zeilen)
{
    const int64_t n = Ganz();
    // Dividing avoids the overflow that n * Zeilen could have: with 10 lines left and 3 per entry,
    // at most 3 pass.
    if (n < 0 || n > Rest() / Zeilen)
        throw std::runtime_error("Ungültige Anzahl");
    return n;
}

// Writes exactly 23 characters without a terminator: -1234.5 becomes "-1.23450000000000E+0003".
// Infinity and NaN are written as zero.
void GrafZahl(double x, char* aus)
{
    if (!std::isfinite(x))
        x = 0;
    char puffer[48];
    const auto [p, ec] = std::to_chars(puffer, puffer + sizeof puffer, std::fabs(x), std::chars_format::scientific, 14);
    // p - puffer is 16 digits and point, then e, sign and at least two digits.
    int exponent = 0;
    if (ec == std::errc())
        std::from_chars(puffer + (puffer[17] == '+' ? 18 : 17), p, exponent); // to_chars writes no zero
    aus[0] = std::signbit(x) && x != 0 ? '-' : ' ';
    std::memcpy(aus + 1, puffer, 16);
    aus[17] = 'E';
    aus[18] = exponent < 0 ? '-' : '+';
    int rest = std::abs(exponent);
    // Filled from the right, so short exponents get leading zeros.
    for (int i = 22; i >= 19; --i, rest /= 10)
        aus[i] = char('0' + rest % 10);
}

QByteArray GrafZahlText(double x)
{
    char aus[23];
    GrafZahl(x, aus);
    return QByteArray(aus, 23);
}

void GrafZeileGanz(QByteArray& t, int64_t v)
{
    t += QByteArray::number(qlonglong(v));
    t += "\r\n";
}

void GrafZeileReell(QByteArray& t, double v)
{
    char aus[GrafZahlZeile];
    GrafZahlZeileIn(v, aus);
    t.append(aus, GrafZahlZeile);
}

void GrafZeileText(QByteArray& t, const QString& s)
{
    // s must hold no line feed, or Roh would read it back as several lines.
    t += platform::toAnsi(s);
    t += "\r\n";
}

char* GrafZeilenPlatz(QByteArray& t, qsizetype Count)
{
    // The caller must fill all Count lines; the pointer holds only until t is next resized.
    const qsizetype a = t.size();
    t.resize(a + Count * GrafZahlZeile);
    return t.data() + a;
}

char* GrafZahlZeileIn(double x, char* aus)
{
    GrafZahl(x, aus);
    aus[23] = '\r';
    aus[24] = '\n';
    // Returns the place of the next line, so calls can be chained through a block from
    // GrafZeilenPlatz.
    return aus + GrafZahlZeile;
}
