/*
 * Turns the settings of the module's channels into fixed-size requests, takes its replies apart
 * again, and stores the settings in a stream. TThermikConfig holds the channels, and Anfrage packs
 * the part that one letter selects. TThermikUpload.Start builds the whole series beforehand, then
 * Schritt sends one request at a time over a TThermikLeitung and goes on only after its reply.
 * ThermikUploadWarten drives the same steps in a blocking loop. Channels 12 to 15 are differences
 * of pairs of channels 6 to 11, so EnableDiffChannels has to run after settings change and before
 * requests are built.
 */
#include "drivers/modules/thermikconfig.h"

#include "base/format.h"
#include "base/typedstream.h"
#include "platform/ansicodepage.h"

#include <QBuffer>
#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr int thermikNameSlot = 6; // characters of a name on the LCD (bytes after substitution)
constexpr int thermikUnitSlot = 2;

// The text's bytes as sent, cut to what its slot holds.
QByteArray thermikSlotBytes(const QString& s, int max) { return ThermikReplaceChars(s).left(max); }

// A text read from a file, cut to the characters whose bytes fit the slot.
QString thermikSlotText(QString s, int max)
{
    // Measured again after each cut, because characters and bytes differ: "°C" is two characters
    // but one byte, so "12345°C" fits a slot of six uncut.
    while (!s.isEmpty() && ThermikReplaceChars(s).size() > max)
        s.chop(1);
    return s;
}

// Converts towards zero with saturation. The range is tested first because casting a NaN or an
// out-of-range double to int32_t is undefined in C++; NaN becomes 0.
int32_t thermikClampInt32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int32_t(v);
}

// Reads an integer that must lie in 0 .. max. Anything else ends the whole read with an exception,
// so enum values and table indices taken from a file stay in range.
int32_t thermikLiesBereich(TReader& r, int32_t max)
{
    const int32_t v = r.ReadInteger();
    if (v < 0 || v > max)
        throw EReadError(QString::fromUtf8(SInvalidPropertyValue));
    return v;
}

// Low byte first, negative values in two's complement: -2 is stored as FE FF.
void thermikPut16(TThermikAnfrage& a, int at, int32_t v)
{
    const auto u = uint16_t(v);
    a[size_t(at)] = uint8_t(u & 0xFF);
    a[size_t(at + 1)] = uint8_t(u >> 8);
}

// The four bytes of the single-precision pattern, low byte first whatever the host's byte order:
// 1.0 (3F800000) is stored as 00 00 80 3F.
void thermikPutFloat(TThermikAnfrage& a, int at, float f)
{
    const auto u = std::bit_cast<uint32_t>(f);
    for (int i = 0; i < 4; ++i)
        a[size_t(at + i)] = uint8_t(u >> (8 * i));
}

// Copies text and its terminating zero into a slot; what passes the request's end is left out.
void thermikPutSlot(TThermikAnfrage& a, int at, const QByteArray& text, int slot)
{
    for (int i = 0; i < slot && at + i < int(a.size()); ++i)
        a[size_t(at + i)] = i < text.size() ? uint8_t(text[i]) : 0;
}

// Searches by length, since the reply bytes carry no terminating zero. A word longer than the text
// is simply not found.
bool thermikEnthaelt(const uint8_t* d, int n, const char* wort)
{
    const int m = int(std::strlen(wort));
    for (int i = 0; i + m <= n; ++i)
        if (std::memcmp(d + i, wort, size_t(m)) == 0)
            return true;
    return false;
}

} // namespace

// ---- channel ---------------------------------------------------------------------------------

TChannelData::TChannelData(int32_t aChannelNo) : ChannelNo(aChannelNo)
{
    Name = DefaultChannelName();
    SensUnit = DefaultSensUnit();
}

// Channels 0 to 5 are named B0 to B5 and 6 to 11 C0 to C5, followed by the mode's suffix: channel
// 8 with mode 1 gives "C2-TMP". The difference channels have fixed names whatever their mode. The
// test of Mode guards the suffix table; an unknown channel or mode gives an empty name.
QString TChannelData::DefaultChannelName() const
{
    static const char* const diff[] = {"C0-C1 ", "C0-C2 ", "C0-C3 ", "C4-C5 "};
    static const char* const modus[] = {"-DIS", "-TMP", "-INP", "-OUT", "-ALM", "-ADC"};
    if (ChannelNo >= 12 && ChannelNo <= 15)
        return QString::fromLatin1(diff[ChannelNo - 12]);
    if (ChannelNo < 0 || ChannelNo > 11 || Mode >= ThermikModeAnzahl)
        return {};
    return QLatin1Char(ChannelNo < 6 ? 'B' : 'C') + QString::number(ChannelNo % 6) + QLatin1String(modus[Mode]);
}

QString TChannelData::DefaultSensUnit() const
{
    if (Mode == cmTemp)
        return QStringLiteral("°");
    if (Mode == cmADC)
        return QStringLiteral("V");
    return {};
}

double TChannelData::DefaultHiLimit() const { return Mode == cmTemp ? 90.0 : Mode == cmADC ? 4.0 : 10.0; }
double TChannelData::DefaultLoLimit() const { return Mode == cmTemp ? 2.0 : 1.0; }

// Inverse of VoltsToValue. A SensFactor of 0 makes the result infinite or NaN, which ValueToInt
// catches with thermikClampInt32.
double TChannelData::ValueToVolts(double aValue) const
{
    return (aValue - double(SensOffset)) / double(SensFactor);
}

double TChannelData::VoltsToValue(double aValue) const
{
    return aValue * double(SensFactor) + double(SensOffset);
}

// A limit in the module's units: sixteenths for temperature, steps of 0 to 1023 over the reference
// voltage for ADC. With factor 1 and offset 0, 90.0 becomes 1440; in ADC mode 4.0 at 5000 mV gives
// 818.4, rounded to 818. Other modes have no scaled limit and give 0.
int32_t TChannelData::ValueToInt(double aValue) const
{
    switch (Mode) {
    case cmTemp: return thermikClampInt32(std::nearbyint(ValueToVolts(aValue) * 16));
    case cmADC: return thermikClampInt32(std::nearbyint(ValueToVolts(aValue) / (double(VRefmV) / 1000) * 1023));
    default: return 0;
    }
}

// Saturates instead of wrapping, so a limit that is too high does not turn negative: a temperature
// of 3000 would be 48000 and is sent as 32767.
int16_t TChannelData::ValueToInt16(double aValue) const
{
    return int16_t(std::clamp<int32_t>(ValueToInt(aValue), -32768, 32767));
}

// Decides whether two channels can form a difference. Factor and offset must match exactly; the
// reference settings count only in ADC mode, as no other mode scales by them.
bool TChannelData::HasEqualSettings(const TChannelData& o) const
{
    if (Mode != o.Mode || SensFactor != o.SensFactor || SensOffset != o.SensOffset || SensUnit != o.SensUnit)
        return false;
    return Mode != cmADC || (VRefmV == o.VRefmV && VrefSel == o.VrefSel);
}

// Takes over only how a value is measured and scaled. Number, name, limits, alarm settings and
// current value stay, so a difference channel keeps its own when it follows its pair.
void TChannelData::assign(const TChannelData& o)
{
    Mode = o.Mode;
    SensOffset = o.SensOffset;
    SensFactor = o.SensFactor;
    SensUnit = o.SensUnit;
    VRefmV = o.VRefmV;
    VrefSel = o.VrefSel;
}

// The order must match WriteToStream field by field, as the stream is read by position. An
// exception from a range check leaves this channel half filled; TThermikConfig therefore reads
// into temporary channels.
void TChannelData::ReadFromStream(TReader& r)
{
    ChannelNo = r.ReadInteger();
    Mode = thermik::TChannelMode(thermikLiesBereich(r, ThermikModeAnzahl - 1));
    Name = thermikSlotText(r.ReadString(), thermikNameSlot);
    HiLimit = double(r.ReadFloat());
    LoLimit = double(r.ReadFloat());
    AlarmCondition = uint8_t(thermikLiesBereich(r, 47));
    AlarmMode = uint8_t(thermikLiesBereich(r, 1));
    SensFactor = float(r.ReadFloat());
    SensOffset = float(r.ReadFloat());
    SensUnit = thermikSlotText(r.ReadString(), thermikUnitSlot);
    VrefSel = uint8_t(thermikLiesBereich(r, 2));
    VRefmV = r.ReadInteger();
}

void TChannelData::WriteToStream(TWriter& w) const
{
    w.WriteInteger(ChannelNo);
    w.WriteInteger(int32_t(Mode));
    w.WriteString(Name);
    w.WriteFloat(HiLimit);
    w.WriteFloat(LoLimit);
    w.WriteInteger(int32_t(AlarmCondition));
    w.WriteInteger(int32_t(AlarmMode));
    w.WriteFloat(SensFactor);
    w.WriteFloat(SensOffset);
    w.WriteString(SensUnit);
    w.WriteInteger(int32_t(VrefSel));
    w.WriteInteger(VRefmV);
}

// ---- LCD characters --------------------------------------------------------------------------

QByteArray ThermikReplaceChars(const QString& s)
{
    // The pairs must go before the lone degree sign, or "°C" would become code 2 followed by a "C"
    // and take two bytes instead of one. "20°C" ends as three bytes, the last being 3.
    QString t = s;
    t.replace(QStringLiteral("°C"), QString(QChar(3)));
    t.replace(QStringLiteral("°F"), QString(QChar(4)));
    t.replace(QStringLiteral("°K"), QString(QChar(5)));
    t.replace(QChar(0xB0), QChar(2));
    t.replace(QChar(0xB5), QChar(1));
    t.replace(QChar(0x20AC), QChar(6));
    return platform::toAnsi(t);
}

QString ThermikUnReplaceChars(const QByteArray& s)
{
    // Each code becomes a single character, so 3 gives only the degree sign, 4 only "F" and 5 only
    // "K".
    QString t = platform::fromAnsi(s);
    t.replace(QChar(3), QChar(0xB0));
    t.replace(QChar(4), QLatin1Char('F'));
    t.replace(QChar(5), QLatin1Char('K'));
    t.replace(QChar(2), QChar(0xB0));
    t.replace(QChar(1), QChar(0xB5));
    t.replace(QChar(6), QChar(0x20AC));
    return t;
}

// ---- configuration ---------------------------------------------------------------------------

const char ThermikUploadFolge[] = "IANOCDEFGHPQRSTUVWXYZ[\\]^";

TThermikConfig::TThermikConfig()
{
    for (int k = 0; k < Kanaele; ++k)
        ChannelData[size_t(k)] = TChannelData(k);
}

// The difference channels go first, numbered -1 in a copy so that the live numbers stay.
// ReadFromStream recognises this layout by the negative number in the first record.
void TThermikConfig::WriteToStream(TWriter& w) const
{
    for (int k = 12; k < Kanaele; ++k) {
        TChannelData c = ChannelData[size_t(k)];
        c.ChannelNo = -1;
        c.WriteToStream(w);
    }
    for (int k = 0; k < 12; ++k)
        ChannelData[size_t(k)].WriteToStream(w);
}

void TThermikConfig::ReadFromStream(TReader& r)
{
    // Everything is read into a separate array, so an exception midway leaves the present
    // configuration untouched.
    std::array<TChannelData, Kanaele> neu;
    TChannelData erster;
    erster.ReadFromStream(r);
    // A negative number means that the difference channels come first, then channels 0 to 11.
    // Otherwise the stream holds just those twelve, and the difference channels start from their
    // defaults.
    if (erster.ChannelNo < 0) {
        neu[12] = erster;
        for (int k = 13; k < Kanaele; ++k)
            neu[size_t(k)].ReadFromStream(r);
        for (int k = 0; k < 12; ++k)
            neu[size_t(k)].ReadFromStream(r);
    } else {
        neu[0] = erster;
        for (int k = 1; k < 12; ++k)
            neu[size_t(k)].ReadFromStream(r);
        for (int k = 12; k < Kanaele; ++k)
            neu[size_t(k)] = TChannelData(k);
    }
    // The position decides the number, not the stream: this also replaces the -1 markers, on which
    // names and requests could not be based.
    for (int k = 0; k < Kanaele; ++k)
        neu[size_t(k)].ChannelNo = k;
    ChannelData = std::move(neu);
    EnableDiffChannels();
}

// Copies by way of the stream, so the copy passes the same range checks and slot cuts as a file
// and can throw likewise. What the stream does not carry, such as ChannelValue, is not taken over.
void TThermikConfig::assign(const TThermikConfig& other)
{
    QByteArray bytes;
    {
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        TWriter w(b);
        other.WriteToStream(w);
        // The writer buffers its output; without the flush the reader below could find the bytes
        // incomplete.
        w.FlushBuffer();
    }
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    TReader r(b);
    ReadFromStream(r);
}

// Channel 12 follows 6 and 7, 13 follows 6 and 8, 14 follows 6 and 9, 15 follows 10 and 11. Each
// is active only while both partners are set alike and not disabled; otherwise just its mode is
// switched off and its scaling stays.
void TThermikConfig::EnableDiffChannels()
{
    static constexpr int paare[4][2] = {{6, 7}, {6, 8}, {6, 9}, {10, 11}};
    for (int d = 0; d < 4; ++d) {
        const TChannelData& a = ChannelData[size_t(paare[d][0])];
        TChannelData& diff = ChannelData[size_t(12 + d)];
        if (a.HasEqualSettings(ChannelData[size_t(paare[d][1])]) && a.Mode != cmDisabled)
            diff.assign(a);
        else
            diff.Mode = cmDisabled;
    }
}

// Sets every channel's value text; a field missing from the reply gives an empty one. The length
// is capped because TThermikFeld keeps its positions in 16 bits.
void TThermikConfig::DecodeResponse(const QByteArray& response)
{
    std::array<TThermikFeld, Kanaele> felder;
    const auto* d = reinterpret_cast<const uint8_t*>(response.constData());
    ThermikFelder(d, int(std::min<qsizetype>(response.size(), 32767)), felder);
    for (int k = 0; k < Kanaele; ++k)
        ChannelData[size_t(k)].ChannelValue =
            platform::fromAnsi(response.constData() + felder[size_t(k)].Start, felder[size_t(k)].Laenge);
}

TThermikAnfrage TThermikConfig::Anfrage(char letter, int sprache, const platform::LocalTime& zeit) const
{
    // Zero-filled, so unused bytes go out as 0 and a letter without data of its own, such as '_',
    // is sent as the letter alone.
    TThermikAnfrage a{};
    a[0] = uint8_t(letter);
    const auto& c = ChannelData;
    switch (letter) {
    case 'I':
        a[1] = uint8_t(zeit.hour);
        a[2] = uint8_t(zeit.minute);
        a[3] = uint8_t(zeit.second);
        a[4] = uint8_t(zeit.day);
        a[5] = uint8_t(zeit.month);
        a[6] = uint8_t(zeit.year - 2000);
        break;
    case 'A':
        for (int k = 0; k < Kanaele; ++k)
            a[size_t(1 + k)] = uint8_t(c[size_t(k)].Mode);
        a[17] = uint8_t(sprache);
        break;
    case 'N':
        // Only channels 6 to 11 have a reference here: six 16-bit voltages in bytes 1 to 12, then
        // six selections in bytes 13 to 18. VRefmV is read from files unchecked, hence the clamp.
        for (int i = 0; i < 6; ++i) {
            thermikPut16(a, 1 + 2 * i, std::clamp(c[size_t(6 + i)].VRefmV, 0, 65535));
            a[size_t(13 + i)] = c[size_t(6 + i)].VrefSel;
        }
        break;
    case 'O':
    case 'P':
        for (int k = 0; k < 12; ++k)
            a[size_t(1 + k)] = letter == 'O' ? c[size_t(k)].AlarmCondition : c[size_t(k)].AlarmMode;
        break;
    case 'C': case 'D': case 'E': case 'F': case 'G': case 'H': {
        // 'C' to 'E' carry the high limits, 'F' to 'H' the low ones, each for channels 0 to 5, 6
        // to 11 and 12 to 15. 'G' is 4 after 'C', 4 % 3 = 1, so it holds the low limits of
        // channels 6 to 11.
        const bool hoch = letter <= 'E';
        const int erster = 6 * ((letter - 'C') % 3);
        const int anzahl = erster == 12 ? 4 : 6;
        for (int i = 0; i < anzahl; ++i) {
            const TChannelData& k = c[size_t(erster + i)];
            thermikPut16(a, 1 + 2 * i, k.ValueToInt16(hoch ? k.HiLimit : k.LoLimit));
        }
        break;
    }
    case 'Q': case 'R': case 'S': case 'T': case 'U': case 'V': case 'W': case 'X': {
        // 'Q' to 'T' carry factors, 'U' to 'X' offsets, four channels each: 'V' is 5 after 'Q', 5
        // % 4 = 1, so it holds the offsets of channels 4 to 7.
        const bool faktor = letter <= 'T';
        const int erster = 4 * ((letter - 'Q') % 4);
        for (int i = 0; i < 4; ++i) {
            const TChannelData& k = c[size_t(erster + i)];
            thermikPutFloat(a, 1 + 4 * i, faktor ? k.SensFactor : k.SensOffset);
        }
        break;
    }
    case 'Y':
    case 'Z':
        for (int i = 0; i < 6; ++i)
            thermikPutSlot(a, 1 + 3 * i, thermikSlotBytes(c[size_t((letter - 'Y') * 6 + i)].SensUnit, thermikUnitSlot), 3);
        break;
    // Three names a request, each in seven bytes for six characters and a zero: '\\' carries
    // channels 3 to 5, starting at bytes 1, 8 and 15.
    case '[': case '\\': case ']': case '^':
        for (int i = 0; i < 3; ++i)
            thermikPutSlot(a, 1 + 7 * i, thermikSlotBytes(c[size_t((letter - '[') * 3 + i)].Name, thermikNameSlot), 7);
        break;
    default: break;
    }
    return a;
}

// `zeichen` is exactly twelve characters, one per pin, and needs no terminating zero; the padding
// fills what follows them.
TThermikAnfrage ThermikStatusAnfrage(const char zeichen[12], uint8_t padding)
{
    TThermikAnfrage a;
    a.fill(padding);
    a[0] = 'B';
    std::memcpy(a.data() + 1, zeichen, 12);
    return a;
}

// Each value has its own opening and closing ';', and text between two pairs is skipped.
// ";12.5;;ON;" gives start 1, length 4 and start 7, length 2. Fields beyond the end get start 0
// and length 0. n must not exceed 32767, as positions are stored in 16 bits.
void ThermikFelder(const uint8_t* d, int n, std::array<TThermikFeld, TThermikConfig::Kanaele>& felder)
{
    int i = 0;
    for (auto& f : felder) {
        f = {};
        while (i < n && d[i] != ';')
            ++i;
        if (i >= n)
            continue;
        const int start = ++i;
        while (i < n && d[i] != ';')
            ++i;
        if (i >= n) {
            f.Start = int16_t(start);
            continue; // no closing ';': no value
        }
        f.Start = int16_t(start);
        f.Laenge = int16_t(i - start);
        ++i;
    }
}

namespace {

// The usual value text, a plain decimal among blanks and LCD bytes (no letter, no exponent, no
// '$' or '%' in front), read as the number reader reads it: blanks dropped, ',' for '.', from the
// first digit, negative after a '-'. The digits and the power of ten are exact, so the one
// division rounds as the reader's conversion does. False for anything else.
bool thermikSchnellerWert(const uint8_t* feld, int n, long double& wert)
{
    int i = 0;
    while (i < n && feld[i] == ' ')
        ++i;
    if (i < n && (feld[i] == '$' || feld[i] == '%'))
        return false;
    uint8_t vorher = 0; // the last non-blank before the first digit
    int erste = -1;
    for (int k = 0; k < n; ++k) {
        // Setting bit 0x20 folds upper to lower case, so one range test finds letters of both
        // cases. A letter anywhere, even behind the number, leaves the text to the reader.
        const uint8_t b = feld[k];
        if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z')
            return false;
        if (erste < 0 && b >= '0' && b <= '9')
            erste = k;
        else if (erste < 0 && b != ' ')
            vorher = b;
    }
    if (erste < 0) {
        wert = 0;
        return true;
    }
    uint64_t ziffern = 0;
    uint64_t teiler = 1;
    bool punkt = false;
    // Digits gather in one integer and the divisor grows with each decimal: "-12,5" gives 125 and
    // 10, so 12.5, negated at the end because '-' was the last non-blank before the digits.
    for (int k = erste; k < n; ++k) {
        const uint8_t b = feld[k];
        if (b == ' ')
            continue;
        if (b >= '0' && b <= '9') {
            ziffern = ziffern * 10 + (b - '0');
            if (punkt)
                teiler *= 10;
        } else if ((b == '.' || b == ',') && !punkt) {
            punkt = true;
        } else if (b == '.' || b == ',' || b == '+' || b == '-') {
            return false; // more of a number than a plain decimal: the reader decides
        } else {
            break;
        }
    }
    wert = static_cast<long double>(ziffern) / static_cast<long double>(teiler);
    if (vorher == '-')
        wert = -wert;
    return true;
}

} // namespace

// The number a pin shows for its value text: an empty field gives 0 and one containing "ERR" gives
// 1e12. The fast path may come first because it refuses letters and so cannot hide an "ERR" or a
// word such as "ON".
long double ThermikPinWert(const uint8_t* feld, int n)
{
    long double schnell;
    // At most twelve bytes means at most twelve digits, so neither the digits nor the divisor can
    // overflow 64 bits.
    if (n <= 12 && thermikSchnellerWert(feld, n, schnell))
        return schnell;
    if (thermikEnthaelt(feld, n, "ERR"))
        return 1e12L;
    // The text as the circuit's number reader sees it once "AUS"/"OFF" read "false" and
    // "EIN"/"ON" read "true".
    QVarLengthArray<char16_t, 64> t;
    for (int i = 0; i < n;) {
        const char* ersatz = nullptr;
        int laenge = 0;
        if (i + 3 <= n && (std::memcmp(feld + i, "AUS", 3) == 0 || std::memcmp(feld + i, "OFF", 3) == 0)) {
            ersatz = "false";
            laenge = 3;
        } else if (i + 3 <= n && std::memcmp(feld + i, "EIN", 3) == 0) {
            ersatz = "true";
            laenge = 3;
        } else if (i + 2 <= n && std::memcmp(feld + i, "ON", 2) == 0) {
            ersatz = "true";
            laenge = 2;
        }
        if (ersatz) {
            for (const char* p = ersatz; *p; ++p)
                t.append(char16_t(*p));
            i += laenge;
        } else {
            t.append(char16_t(feld[i++]));
        }
    }
    // fromRawData does not copy, so `t` has to live until the number has been read.
    return ParseNumberText(QString::fromRawData(reinterpret_cast<const QChar*>(t.constData()), t.size()));
}

// ---- upload ----------------------------------------------------------------------------------

void TThermikUpload::Start(TThermikConfig& config, bool eeprom, int sprache, TThermikLeitung& l, uint64_t jetzt)
{
    // Must precede the building of requests, since the modes and scaling of channels 12 to 15 are
    // sent along.
    config.EnableDiffChannels();
    const platform::LocalTime zeit = platform::clockSource().localTime();
    fAnzahl = 0;
    // All requests are built now from one clock reading, so later edits of the configuration do
    // not mix into a running upload.
    for (const char* p = ThermikUploadFolge; *p; ++p)
        fAnfragen[size_t(fAnzahl++)] = config.Anfrage(*p, sprache, zeit);
    if (eeprom)
        fAnfragen[size_t(fAnzahl++)] = config.Anfrage('_', sprache, zeit);
    fEepromOhneAntwort = eeprom && !l.EepromMitAntwort();
    fNaechste = fAntworten = 0;
    fWartet = false;
    fSeit = jetzt;
    // A line with lead-in waits VorlaufMs twice before the first request.
    fVorlauf = l.MitVorlauf() ? 2 : 0;
    fStand = l.Offen() ? Stand::Laeuft : Stand::Fehlgeschlagen;
}

// Never blocks: each call does what is possible now and returns the state. Once finished or failed
// it stays so until the next Start.
TThermikUpload::Stand TThermikUpload::Schritt(TThermikLeitung& l, uint64_t jetzt)
{
    if (fStand != Stand::Laeuft)
        return fStand;
    if (fVorlauf > 0) {
        // If the clock went back, the unsigned difference would be huge and end the wait at once;
        // the wait starts over instead.
        if (jetzt < fSeit)
            fSeit = jetzt;
        if (jetzt - fSeit < VorlaufMs)
            return fStand;
        // Input is dropped between the two waits, and the second lets the line rest before the
        // first request goes out.
        if (--fVorlauf == 1)
            l.Leeren();
        fSeit = jetzt;
        if (fVorlauf > 0)
            return fStand;
    }
    if (fWartet) {
        const TThermikLeitung::Empfang e = l.Empfangen(jetzt);
        if (e == TThermikLeitung::Empfang::Wartet)
            return fStand;
        // Any result other than a reply ends the upload; no request is repeated here.
        if (e != TThermikLeitung::Empfang::Da)
            return fStand = Stand::Fehlgeschlagen;
        // Counted before OnResponse runs. The next request can go out in this same step, and after
        // the last reply the step already reports Fertig.
        fWartet = false;
        ++fAntworten;
        ++fNaechste;
        if (OnResponse)
            OnResponse();
    }
    if (fNaechste >= fAnzahl)
        return fStand = Stand::Fertig;
    // Nothing has advanced yet, so the same request is tried again in the next step.
    if (!l.Bereit(jetzt))
        return fStand;
    if (!l.Senden(fAnfragen[size_t(fNaechste)], jetzt))
        return fStand = Stand::Fehlgeschlagen;
    // The last request is the '_' one here. On a line that gives no reply to it, sending it
    // completes the upload; waiting would end in failure.
    if (fEepromOhneAntwort && fNaechste == fAnzahl - 1) {
        ++fNaechste;
        return fStand = Stand::Fertig;
    }
    fWartet = true;
    return fStand;
}

// Blocks until the upload finishes or fails, calling `warten` between steps. Error is cleared at
// the start and set from the outcome, so it is the opposite of the result.
bool ThermikUploadWarten(TThermikConfig& config, bool eeprom, int sprache, TThermikLeitung& l,
                         const std::function<void()>& warten)
{
    TThermikUpload u;
    u.OnResponse = config.OnResponse;
    config.Error = false;
    u.Start(config, eeprom, sprache, l, platform::tickCount64());
    while (u.Schritt(l, platform::tickCount64()) == TThermikUpload::Stand::Laeuft)
        warten();
    config.Error = u.stand() != TThermikUpload::Stand::Fertig;
    return !config.Error;
}

// One request and its reply, without asking Bereit or emptying the line first. The loop has no
// time limit of its own: it ends when Empfangen reports something other than Wartet.
bool ThermikAustauschWarten(TThermikLeitung& l, const TThermikAnfrage& anfrage, const std::function<void()>& warten)
{
    if (!l.Senden(anfrage, platform::tickCount64()))
        return false;
    for (;;) {
        switch (l.Empfangen(platform::tickCount64())) {
        case TThermikLeitung::Empfang::Wartet: warten(); break;
        case TThermikLeitung::Empfang::Da: return true;
        default: return false;
        }
    }
}
