/*
 * Turns a list of placeholders into four lines of display bytes and saves or loads that list.
 * Binden hands each placeholder the addresses of its pin's value and text, BuildScreen asks each
 * one for its text through GetString and copies the bytes into TextZeile, and Loesen takes the
 * addresses away again. GetString picks one formatting helper per kind and works on a sample while
 * no address is set. Pointers are kept rather than values, so each build shows what the pins hold
 * at that moment, and the pins must outlive the binding.
 */
#include "drivers/serial/ports/lcdscreen.h"

#include "base/format.h"
#include "base/typedstream.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

// Nearest integer, halves to the even neighbour, as a 32-bit integer; none when the value is no
// number or lies outside that range (shown as overflow, never as a made-up number).
std::optional<int32_t> lcdGerundet(long double v)
{
    // NaN would pass the range test below, because both comparisons are false for it, and the cast
    // would then be undefined.
    if (!std::isfinite(v))
        return std::nullopt;
    const long double r = std::nearbyint(v);
    if (r < (long double)std::numeric_limits<int32_t>::min() || r > (long double)std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(r);
}

QString lcdUeberlauf(int stellen) { return QString(std::max(stellen, 0), u'>'); }

// Pads on the left only and never shortens: a text wider than laenge stays as it is, and a
// left-aligned one gets no trailing blanks.
void lcdAuffuellen(QString& s, int laenge, bool rechtsbuendig)
{
    if (rechtsbuendig && s.size() < laenge)
        s.prepend(QString(laenge - s.size(), u' '));
}

// "99999", "-99999" ...: the widest number of the kind.
long double lcdNeunen(int stellen, bool negativ)
{
    long double v = 0;
    for (int i = 0; i < stellen; ++i)
        v = v * 10 + 9;
    return negativ ? -v : v;
}

// The sample value shown while no pin is bound. With Stellen 5 and Nachkomma 2, INT gives 99999,
// FIXED 99999.99 and FLOAT 9999.9, made negative when a sign position is reserved.
long double lcdBeispiel(const TInsert& e)
{
    switch (e.InsertType) {
    case itInteger:
    case itHex: return lcdNeunen(e.Stellen, e.InsertType == itInteger && e.Vorzeichen);
    case itFixed: {
        const long double nach = lcdNeunen(e.Nachkomma, false);
        const long double v = lcdNeunen(e.Stellen, false) + nach / std::pow(10.0L, (long double)std::max(e.Nachkomma, 0));
        return e.Vorzeichen ? -v : v;
    }
    case itFloat: {
        const long double v = lcdNeunen(std::max(e.Stellen - 1, 0), false) + 0.9L;
        return e.Vorzeichen ? -v : v;
    }
    case itExponent: return -1.2345678E12L;
    case itBar: return 100;
    default: return 0;
    }
}

// For stellen 5 this gives "$ABBCC", one character more than asked; GetString cuts it to "$ABBC".
// At the largest width, 50, the letters just reach Z.
QString lcdBeispielText(int stellen)
{
    QString s(QStringLiteral("$"));
    for (int q = 1; q <= stellen; ++q)
        s += QChar(char16_t(65 + q / 2));
    return s;
}

QString lcdInteger(const TInsert& e, long double wert)
{
    std::optional<int32_t> v = lcdGerundet(wert);
    // Without a sign position any negative value shows as 0, even one too large for 32 bits.
    if (!e.Vorzeichen && wert < 0)
        v = 0;
    bool negativ = false;
    QString s;
    if (v) {
        s = QString::number(qint64(*v));
        if (s.startsWith(u'-')) {
            s.remove(0, 1);
            negativ = true;
        }
    }
    // Only the digits count against Stellen, as the minus was taken off above: 1234 in three
    // places becomes ">>>".
    if (!v || s.size() > e.Stellen)
        s = lcdUeberlauf(e.Stellen);
    else if (e.Nullen)
        s.prepend(QString(e.Stellen - s.size(), u'0'));
    // The sign goes in after the zeros so that it stands in front of them: -42 in five places with
    // Nullen gives "-00042". A positive number gets a blank there, which keeps the digits in the
    // same columns when the sign changes.
    if (e.Vorzeichen)
        s.prepend(negativ ? u'-' : u' ');
    lcdAuffuellen(s, e.Vorzeichen ? e.Stellen + 1 : e.Stellen, e.Rechtsbuendig);
    return s;
}

// Fixed, floating and exponent texts: trimmed, the minus dropped without a sign position, padded.
QString lcdZahlText(const TInsert& e, QString s, long double wert, int breite)
{
    s = s.trimmed();
    if (!e.Vorzeichen && wert < 0 && s.startsWith(u'-'))
        s.remove(0, 1);
    lcdAuffuellen(s, e.Vorzeichen ? breite + 1 : breite, e.Rechtsbuendig);
    return s;
}

// Stellen counts significant digits, one before the point: 5 turns the sample into -1.2346E+12. At
// the largest width, 50, sign, digits and exponent still fit the 64 bytes.
QString lcdExponent(int stellen, long double wert)
{
    char puffer[64];
    std::snprintf(puffer, sizeof puffer, "%.*LE", std::max(stellen - 1, 0), wert);
    return LocalizeDecimalSeparator(QString::fromLatin1(puffer));
}

// Negative values appear in two's complement: -1 is FFFFFFFF and needs eight places, otherwise it
// shows as overflow. Shorter results are filled with zeros whatever Nullen says, so 255 in four
// places is 00FF.
QString lcdHex(const TInsert& e, long double wert)
{
    const std::optional<int32_t> v = lcdGerundet(wert);
    if (!v)
        return lcdUeberlauf(e.Stellen);
    QString s = QString::number(uint32_t(*v), 16).toUpper();
    if (s.size() > e.Stellen)
        return lcdUeberlauf(e.Stellen);
    return s.rightJustified(e.Stellen, u'0');
}

// Takes the placeholder non-const because empty texts are replaced in it for good, and a later
// writeToStream stores them. Only the first character of each text is used.
QString lcdBin(TInsert& e, long double wert)
{
    if (e.HiText.isEmpty())
        e.HiText = QStringLiteral("1");
    if (e.LoText.isEmpty())
        e.LoText = QStringLiteral("0");
    const std::optional<int32_t> r = lcdGerundet(wert);
    // The shift is done in 64 bits and only below 32 places; from there on every non-negative
    // 32-bit value fits. Four places show 5 as 0101 and 16 as ">>>>".
    if (!r || *r < 0 || (e.Stellen < 32 && int64_t(*r) >= (int64_t(1) << e.Stellen)))
        return lcdUeberlauf(e.Stellen);
    QString s(e.Stellen, e.LoText.at(0));
    for (int i = 0; i < e.Stellen && i < 31; ++i)
        if ((*r >> i) & 1)
            s[e.Stellen - 1 - i] = e.HiText.at(0);
    return s;
}

QString lcdBalken(const TInsert& e, long double wert)
{
    // Written as a negated test so that NaN also ends up as overflow.
    if (!(wert >= 0 && wert <= 100))
        return lcdUeberlauf(e.Stellen);
    // Scales 0 to 100 percent to the width: 37 on 20 places is 7.4, so 7 blocks.
    const int n = int(std::nearbyint((long double)e.Stellen / 100.0L * wert));
    QString s(n, QChar(char16_t(0xFF))); // the full block of the display's character set
    lcdAuffuellen(s, e.Stellen, e.Rechtsbuendig);
    return s;
}

QDateTime lcdJetzt()
{
    const platform::LocalTime t = platform::localTime();
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

} // namespace

QString TInsert::GetString()
{
    const long double wert = PValue ? *PValue : lcdBeispiel(*this);
    switch (InsertType) {
    case itText: return TextString;
    case itInteger: return lcdInteger(*this, wert);
    case itFixed:
        return lcdZahlText(*this,
                           FormatNumber(TFormatOptions::fromByte(Nullen ? 1 : 3), Stellen, Nachkomma, wert),
                           wert, Stellen + Nachkomma + 1);
    case itFloat:
        return lcdZahlText(*this, FormatNumber(TFormatOptions::fromByte(Nullen ? 4 : 6), Stellen, 0, wert), wert,
                           Stellen + 1);
    case itExponent: return lcdZahlText(*this, lcdExponent(Stellen, wert), wert, Stellen + 5);
    case itHex: return lcdHex(*this, wert);
    // Exactly 2.5 still counts as low, and so does the sample value 0.
    case itBool: return wert > 2.5L ? HiText : LoText;
    case itBin: return lcdBin(*this, wert);
    case itBar: return lcdBalken(*this, wert);
    case itTime: return QLocale().toString(lcdJetzt().time(), QLocale::ShortFormat);
    case itDate: return QLocale().toString(lcdJetzt().date(), QLocale::ShortFormat);
    case itString: {
        QString s = (PStringValue ? *PStringValue : lcdBeispielText(Stellen)).left(Stellen);
        lcdAuffuellen(s, Stellen, Rechtsbuendig);
        return s;
    }
    }
    return QString();
}

QString TInsert::Name() const
{
    // Indexed by TInsertType, so the order must follow the enumeration; the null entry belongs to
    // itText, which is handled before the table is used.
    static const char* const namen[] = {nullptr, "INT", "FIXED", "FLOAT", "EXP", "HEX", "BOOL", "BIN", "%BAR"};
    switch (InsertType) {
    case itText: return QStringLiteral("TEXT(\"") + TextString + QStringLiteral("\")");
    case itTime: return QStringLiteral("TIME");
    case itDate: return QStringLiteral("DATE");
    case itString: return QStringLiteral("$STRING");
    default:
        if (InsertType > itText && InsertType <= itBar)
            return QString::fromLatin1(namen[InsertType]) + QStringLiteral("(IN") + QString::number(Kanal) + u')';
        return QStringLiteral("???");
    }
}

// The order of the fields is the record format and must match readFromStream. The bound pin
// pointers are not stored.
void TInsert::writeToStream(TWriter& w) const
{
    w.WriteInteger(Zeile);
    w.WriteInteger(Spalte);
    w.WriteInteger(int32_t(InsertType));
    w.WriteString(TextString);
    w.WriteInteger(Kanal);
    w.WriteInteger(Stellen);
    w.WriteInteger(Nachkomma);
    w.WriteBoolean(Vorzeichen);
    w.WriteBoolean(Nullen);
    w.WriteBoolean(Rechtsbuendig);
    w.WriteString(HiText);
    w.WriteString(LoText);
}

void TInsert::readFromStream(TReader& r)
{
    const auto bereich = [](const char* was, int32_t v, int32_t min, int32_t max) {
        if (v < min || v > max)
            throw EReadError(QStringLiteral("LCD: %1 %2").arg(QLatin1String(was)).arg(v));
        return v;
    };
    Zeile = r.ReadInteger();
    Spalte = r.ReadInteger();
    // Checked before the cast, since the kind later selects a formatter and indexes the table in
    // Name.
    InsertType = TInsertType(bereich("InsertType", r.ReadInteger(), 0, InsertTypeAnzahl - 1));
    TextString = r.ReadString();
    Kanal = bereich("Kanal", r.ReadInteger(), 0, MaxKanal);
    // The formatters size strings and a fixed buffer by this width, so the limit has to hold
    // before the first GetString.
    Stellen = bereich("Stellen", r.ReadInteger(), 0, MaxStellen);
    Nachkomma = bereich("Nachkomma", r.ReadInteger(), 0, MaxNachkomma);
    Vorzeichen = r.ReadBoolean();
    Nullen = r.ReadBoolean();
    Rechtsbuendig = r.ReadBoolean();
    HiText = r.ReadString();
    LoText = r.ReadString();
}

// ---------------------------------------------------------------------------------------------

TLCDScreen::TLCDScreen()
{
    for (auto& z : TextZeile)
        z.fill(' ');
    NeuerInsert(itText);
}

// The copies also take over PValue and PStringValue, so a copy of a bound screen reads the same
// pins until Loesen or another Binden. Pointers to the old placeholders become invalid.
void TLCDScreen::Assign(const TLCDScreen& other)
{
    if (&other == this)
        return;
    TextZeile = other.TextZeile;
    std::vector<std::unique_ptr<TInsert>> neu;
    neu.reserve(other.Inserts.size());
    for (const auto& e : other.Inserts)
        neu.push_back(std::make_unique<TInsert>(*e));
    Inserts = std::move(neu);
}

// The list owns the new placeholder. The returned pointer survives further additions, as only the
// unique_ptrs move, but not clearing, Assign or readFromStream.
TInsert* TLCDScreen::NeuerInsert(TInsertType art)
{
    auto e = std::make_unique<TInsert>();
    e->InsertType = art;
    // A bit pattern reads as ones and zeros until the user names other characters.
    if (art == itBin) {
        e->HiText.clear();
        e->LoText.clear();
    }
    Inserts.push_back(std::move(e));
    return Inserts.back().get();
}

void TLCDScreen::BuildScreen()
{
    for (auto& z : TextZeile)
        z.fill(' ');
    for (const auto& e : Inserts) {
        if (e->Zeile < 1 || e->Zeile > Zeilen || e->Spalte < 1 || e->Spalte > Spalten)
            continue;
        const QByteArray text = platform::toAnsi(e->GetString());
        auto& zeile = TextZeile[size_t(e->Zeile - 1)];
        // Room from the start column to the end of the line: column 48 leaves 3 bytes. Padding
        // blanks are copied like other characters and cover what an earlier placeholder put there.
        const qsizetype platz = Spalten - (e->Spalte - 1);
        for (qsizetype i = 0; i < text.size() && i < platz; ++i)
            zeile[size_t(e->Spalte - 1 + i)] = text[i];
    }
}

QString TLCDScreen::Zeile(int n) const
{
    if (n < 1 || n > Zeilen)
        return QString();
    const auto& z = TextZeile[size_t(n - 1)];
    return platform::fromAnsi(z.data(), Spalten);
}

// Both arrays need at least anzahl entries. A channel beyond them, or a null entry, leaves the
// placeholder showing its sample.
void TLCDScreen::Binden(const long double* const werte[], const QString* const texte[], int anzahl)
{
    for (auto& e : Inserts) {
        const bool da = e->Kanal >= 0 && e->Kanal < anzahl;
        e->PValue = da ? werte[e->Kanal] : nullptr;
        e->PStringValue = da ? texte[e->Kanal] : nullptr;
    }
}

// To be called before the bound pins go away, since GetString reads through these pointers
// whenever they are set.
void TLCDScreen::Loesen()
{
    for (auto& e : Inserts) {
        e->PValue = nullptr;
        e->PStringValue = nullptr;
    }
}

void TLCDScreen::writeToStream(TWriter& w) const
{
    w.WriteInteger(int32_t(Inserts.size()));
    for (const auto& e : Inserts)
        e->writeToStream(w);
}

void TLCDScreen::readFromStream(TReader& r)
{
    const int32_t n = r.ReadInteger();
    if (n < 0 || n > MaxInserts)
        throw EReadError(QStringLiteral("LCD: %1 placeholders").arg(n));
    r.CheckCount(qint64(n) * 12);
    std::vector<std::unique_ptr<TInsert>> neu;
    neu.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        auto e = std::make_unique<TInsert>();
        e->readFromStream(r);
        neu.push_back(std::move(e));
    }
    // Reached only when every record was read, so a throw above leaves the old list intact.
    // TextZeile keeps the old lines until the next BuildScreen, and the new placeholders are
    // unbound until Binden.
    Inserts = std::move(neu);
}
