/*
 * Checks TWriter, which packs values into a tagged byte form, and TReader, which turns that form
 * back into values, down to single bytes. The helpers run a lambda on a writer or reader over an
 * in-memory device and hand back the bytes or the error text, so that most tests are tables of
 * expected results. Both classes buffer their device, hence many tests use tiny buffers to push
 * values across a refill or flush. Object lifetime matters throughout: a writer must be flushed or
 * destroyed before its output is looked at, and a reader finished or destroyed before the device
 * is used directly again.
 */
#include "base/typedstream.h"

#include "tests/core/typedstream_testdevice.h"

#include <QBuffer>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Takes int rather than char so that a table can list 0x80 to 0xFF and character literals side by
// side; a braced list of char would reject such constants as narrowing where char is signed.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Returns the complete output of `body`. No caller has to flush, because the writer's destructor
// delivers what is still buffered.
QByteArray writeWith(const std::function<void(TWriter&)>& body, int bufSize = 4096)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer before `data` is returned. Without it the return value
        // could be copied while the last bytes still sat in the writer's buffer.
        TWriter writer(buffer, bufSize);
        body(writer);
    }
    return data;
}

// Copies the value in host byte order, so the result is little-endian only on a little-endian
// machine. Negative counts come out in two's complement: -1 gives FF FF FF FF.
QByteArray int32Le(int32_t v)
{
    QByteArray out(4, '\0');
    std::memcpy(out.data(), &v, 4);
    return out;
}

// Runs `body` on a reader over `data` and returns the message of the EReadError it raises.
QString readErrorOf(const QByteArray& data, const std::function<void(TReader&)>& body, int bufSize = 4096)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    TReader reader(buffer, bufSize);
    // Only EReadError is turned into text; another exception type leaves the helper and fails the
    // calling test. A body that succeeds yields the marker "<no error>", which differs from both
    // expected messages.
    try {
        body(reader);
    } catch (const EReadError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

const QString kInvalid = QString::fromUtf8(SInvalidPropertyValue);
const QString kReadError = QString::fromUtf8(SReadError);

QByteArray extendedBytes(long double v)
{
    unsigned char b[10];
    ExtendedToBytes(v, b);
    return QByteArray(reinterpret_cast<const char*>(b), 10);
}

} // namespace

TEST(TypedStream, ErrorTextsAreTheSystemsOwn)
{
    EXPECT_EQ(kInvalid, QStringLiteral("Ungültiger Eigenschaftswert"));
    EXPECT_EQ(kReadError, QStringLiteral("Stream-Lesefehler"));
    EXPECT_STREQ(EReadError(kReadError).what(), "Stream-Lesefehler");
}

// The signed range decides the width, and the payload is little-endian. 127 still fits one byte
// after tag 2, while 128 does not and becomes tag 3 with 80 00; 32768 in turn needs tag 4 with
// four bytes.
TEST(TypedStreamWriter, IntegersTakeTheSmallestForm)
{
    struct Case {
        // Kept as 64 bits so that the same row can feed both the 32-bit and the 64-bit call below.
        int64_t value;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {0, bytesOf({2, 0})},
        {127, bytesOf({2, 0x7F})},
        {-128, bytesOf({2, 0x80})},
        {128, bytesOf({3, 0x80, 0x00})},
        {-129, bytesOf({3, 0x7F, 0xFF})},
        {32767, bytesOf({3, 0xFF, 0x7F})},
        {-32768, bytesOf({3, 0x00, 0x80})},
        {32768, bytesOf({4, 0x00, 0x80, 0x00, 0x00})},
        {-32769, bytesOf({4, 0xFF, 0x7F, 0xFF, 0xFF})},
        {2147483647, bytesOf({4, 0xFF, 0xFF, 0xFF, 0x7F})},
        {-2147483647 - 1, bytesOf({4, 0x00, 0x00, 0x00, 0x80})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(writeWith([&](TWriter& w) { w.WriteInteger(static_cast<int32_t>(c.value)); }), c.bytes);
        // 64-bit values inside the 32-bit range use exactly the same forms.
        EXPECT_EQ(writeWith([&](TWriter& w) { w.WriteInteger(c.value); }), c.bytes);
    }
}

// One step past either end of the 32-bit range switches to tag 19 with eight bytes. 2147483648 is
// 0x80000000, so its low half reads 00 00 00 80 and its high half is zero; the 32-bit form would
// have read back as a negative number.
TEST(TypedStreamWriter, Int64OutsideThe32BitRangeTakesInt64)
{
    struct Case {
        int64_t value;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {2147483648LL, bytesOf({19, 0x00, 0x00, 0x00, 0x80, 0, 0, 0, 0})},
        {-2147483649LL, bytesOf({19, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF})},
        {std::numeric_limits<int64_t>::max(), bytesOf({19, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        {std::numeric_limits<int64_t>::min(), bytesOf({19, 0, 0, 0, 0, 0, 0, 0, 0x80})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(writeWith([&](TWriter& w) { w.WriteInteger(c.value); }), c.bytes);
        // qint64 is long long, whereas int64_t is plain long on some platforms. Both spellings
        // have to compile and end in the same encoding.
        EXPECT_EQ(writeWith([&](TWriter& w) { w.WriteInteger(static_cast<qint64>(c.value)); }), c.bytes);
    }
}

TEST(TypedStreamWriter, BooleansAreBareTags)
{
    EXPECT_EQ(writeWith([](TWriter& w) {
                  w.WriteBoolean(true);
                  w.WriteBoolean(false);
              }),
              bytesOf({9, 8}));
}

// 5.0 is 1.25 * 2^2. The mantissa carries its leading 1 explicitly, so its top byte is A0, and the
// exponent is stored as 16383 + 2 = 0x4001, written as 01 40.
TEST(TypedStreamWriter, FloatFiveIsTenExtendedBytes)
{
    EXPECT_EQ(writeWith([](TWriter& w) { w.WriteFloat(5.0L); }),
              bytesOf({5, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x01, 0x40}));
    // Never narrowed to double: the low mantissa bits of 1/3 survive.
    const QByteArray third = writeWith([](TWriter& w) { w.WriteFloat(1.0L / 3.0L); });
    // One tag byte plus the ten bytes of the value. The comparison after this relies on long
    // double having more mantissa bits than double.
    ASSERT_EQ(third.size(), 11);
    EXPECT_EQ(third.mid(1), extendedBytes(1.0L / 3.0L));
    EXPECT_NE(third.mid(1), extendedBytes(static_cast<double>(1.0L / 3.0L)));
}

// Pure ASCII takes the short form up to 255 characters and the long form from 256. Other text
// becomes UTF-8 only if that is strictly smaller than two bytes per UTF-16 unit: "Größe" needs 7
// bytes against 10 and goes out as UTF-8, but "€a" needs 4 against 4, and the tie goes to the wide
// form. Empty text also takes the wide form, with count 0.
TEST(TypedStreamWriter, TextForms)
{
    struct Case {
        const char* name;
        QString text;
        TValueType tag;
        int64_t count; // length byte, byte count or UTF-16 count
    };
    const std::vector<Case> cases = {
        {"ascii", QStringLiteral("abc"), vaString, 3},
        {"255 ascii", QString(255, QLatin1Char('x')), vaString, 255},
        {"256 ascii", QString(256, QLatin1Char('x')), vaLString, 256},
        {"two umlauts in five", QStringLiteral("Ölbär"), vaUTF8String, 7},
        {"sharp s and umlaut", QStringLiteral("Größe"), vaUTF8String, 7},
        {"long with umlaut", QString(300, QLatin1Char('a')) + QStringLiteral("ä"), vaUTF8String, 302},
        {"cyrillic only", QStringLiteral("Привет"), vaWString, 6},
        {"u equals 2n", QStringLiteral("€a"), vaWString, 2},
        {"single umlaut", QStringLiteral("ä"), vaWString, 1},
        {"surrogate pair", QStringLiteral("\U0001F600"), vaWString, 2},
        {"empty", QString(), vaWString, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = writeWith([&](TWriter& w) { w.WriteString(c.text); });
        // Has to stop the test here, since the next line indexes the first byte.
        ASSERT_FALSE(data.isEmpty());
        EXPECT_EQ(static_cast<uint8_t>(data[0]), c.tag);
        // The short form has a one-byte length, so its text starts at offset 2. The other forms
        // have a four-byte count and start at offset 5.
        if (c.tag == vaString) {
            EXPECT_EQ(static_cast<uint8_t>(data[1]), c.count);
            EXPECT_EQ(data.mid(2), c.text.toLatin1());
        } else if (c.tag == vaWString) {
            // The count is in UTF-16 units, not bytes or visible characters: the surrogate pair
            // counts as 2 and is followed by 4 bytes.
            EXPECT_EQ(data.mid(1, 4), int32Le(static_cast<int32_t>(c.count)));
            EXPECT_EQ(data.mid(5), QByteArray(reinterpret_cast<const char*>(c.text.utf16()), 2 * c.text.size()));
        } else {
            EXPECT_EQ(data.mid(1, 4), int32Le(static_cast<int32_t>(c.count)));
            EXPECT_EQ(data.mid(5), c.text.toUtf8());
        }
    }
    EXPECT_EQ(writeWith([](TWriter& w) { w.WriteString(QString()); }), bytesOf({18, 0, 0, 0, 0}));
    EXPECT_EQ(writeWith([](TWriter& w) { w.WriteString(QStringLiteral("abc")); }), bytesOf({6, 3, 'a', 'b', 'c'}));
}

// A character follows the same choice of form as a text of length one. U+00E4 would need two UTF-8
// bytes, which ties with one UTF-16 unit, so the wide form is used.
TEST(TypedStreamWriter, CharIsAOneCharacterText)
{
    EXPECT_EQ(writeWith([](TWriter& w) { w.WriteChar(QLatin1Char('x')); }), bytesOf({6, 1, 'x'}));
    EXPECT_EQ(writeWith([](TWriter& w) { w.WriteChar(QChar(0xE4)); }), bytesOf({18, 1, 0, 0, 0, 0xE4, 0}));
}

// Here non-ASCII text becomes UTF-8 even where WriteString would pick the wide form, as for "ä" or
// "Привет". Empty text differs too: it is the short form with length 0, bytes 6 0.
TEST(TypedStreamWriter, AnsiTextNeverTakesWString)
{
    struct Case {
        const char* name;
        QString text;
        TValueType tag;
    };
    const std::vector<Case> cases = {
        {"ascii", QStringLiteral("abc"), vaString},
        {"255 ascii", QString(255, QLatin1Char('y')), vaString},
        {"256 ascii", QString(256, QLatin1Char('y')), vaLString},
        {"umlaut", QStringLiteral("ä"), vaUTF8String},
        {"cyrillic", QStringLiteral("Привет"), vaUTF8String},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = writeWith([&](TWriter& w) { w.WriteAnsiString(c.text); });
        EXPECT_EQ(static_cast<uint8_t>(data[0]), c.tag);
        // ReadString goes by the tag, so it must restore the text whichever of the writer's two
        // text methods produced it.
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        TReader reader(buffer);
        EXPECT_EQ(reader.ReadString(), c.text);
    }
    EXPECT_EQ(writeWith([](TWriter& w) { w.WriteAnsiString(QString()); }), bytesOf({6, 0}));
}

// The output must not reveal where the buffer was flushed. The reference buffer of 64 KiB holds
// the whole output of about 2 KB, while the sizes tried below, from 1 to 1000, force flushes
// between and inside values; 11 is exactly the size of one stored float.
TEST(TypedStreamWriter, BufferSizeDoesNotChangeTheBytes)
{
    const auto body = [](TWriter& w) {
        for (int i = -70000; i <= 70000; i += 997)
            w.WriteInteger(i);
        w.WriteInteger(int64_t(1) << 40);
        w.WriteString(QString(1000, QLatin1Char('q')));
        w.WriteString(QStringLiteral("Größe"));
        w.WriteFloat(2.5L);
        const QByteArray raw(100, 'R');
        // Raw bytes go out without tag or length, so they mix freely with tagged values.
        w.Write(raw.constData(), raw.size());
        w.WriteBoolean(true);
        w.WriteAnsiString(QStringLiteral("Straße"));
    };
    const QByteArray reference = writeWith(body, 1 << 16);
    for (int bufSize : {1, 2, 11, 16, 100, 1000})
        EXPECT_EQ(writeWith(body, bufSize), reference) << bufSize;
}

TEST(TypedStreamWriter, AllBytesAreInTheDeviceAfterFlush)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    TWriter writer(buffer, 64);
    writer.WriteInteger(5);
    // The two bytes fit the 64-byte buffer, so nothing reaches the device until the explicit
    // flush.
    EXPECT_TRUE(data.isEmpty());
    writer.FlushBuffer();
    EXPECT_EQ(data, bytesOf({2, 5}));
}

TEST(TypedStreamWriter, RefusedWriteRaisesWriteError)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly); // the device refuses every write
    TWriter writer(buffer, 16);
    // Fits the 16-byte buffer and therefore succeeds although the device takes no data; the
    // refusal surfaces only at the flush.
    writer.WriteInteger(1);
    try {
        writer.FlushBuffer();
        FAIL() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Stream-Schreibfehler"));
    }
    // A block larger than the buffer goes to the device at once.
    const QByteArray big(100, 'x');
    EXPECT_THROW(writer.Write(big.constData(), big.size()), EWriteError);
    writer.WriteInteger(2); // left in the buffer: the destructor only logs
}

// ReadInteger has to sign-extend the one-byte and two-byte forms. The eleven values take 38 bytes,
// so the 16-byte buffer is refilled on the way. Both lists must stay in the same order.
TEST(TypedStreamReader, IntegerForms)
{
    const QByteArray data = writeWith([](TWriter& w) {
        for (int64_t v : {0LL, 127LL, -128LL, 128LL, -129LL, 32767LL, -32768LL, 32768LL, -32769LL, 2147483647LL,
                          -2147483648LL})
            w.WriteInteger(v);
    });
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    TReader reader(buffer, 16);
    for (int64_t v : {0LL, 127LL, -128LL, 128LL, -129LL, 32767LL, -32768LL, 32768LL, -32769LL, 2147483647LL,
                      -2147483648LL})
        EXPECT_EQ(reader.ReadInteger(), v);
    EXPECT_TRUE(reader.EndOfStream());
}

// Conversion goes one way and is narrow. ReadInteger refuses the 64-bit tag whatever the value,
// ReadInt64 takes the smaller integer forms as well, and ReadBoolean refuses a stored integer 1.
// ReadFloat takes integers and doubles but not the single form.
TEST(TypedStreamReader, TagsTheReadsAccept)
{
    // A float field may come from a stored integer, an integer field never from a float.
    struct Case {
        const char* name;
        QByteArray data;
        std::function<void(TReader&)> read;
        QString error; // empty: the read succeeds
    };
    const auto readInt = [](TReader& r) { r.ReadInteger(); };
    const auto readInt64 = [](TReader& r) { r.ReadInt64(); };
    const auto readBool = [](TReader& r) { r.ReadBoolean(); };
    const auto readFloat = [](TReader& r) { r.ReadFloat(); };
    const auto readString = [](TReader& r) { r.ReadString(); };
    const QByteArray aFloat = bytesOf({5}) + extendedBytes(3.0L);
    // The 1 sits in the fifth payload byte, which makes the value 2^32, beyond the 32-bit range.
    const QByteArray anInt64 = bytesOf({19, 0, 0, 0, 0, 1, 0, 0, 0});
    // The payload is 0x4004000000000000 read from its low byte up, which is the double 2.5.
    const QByteArray aDouble = bytesOf({21, 0, 0, 0, 0, 0, 0, 0x04, 0x40});
    const std::vector<Case> cases = {
        {"integer from float", aFloat, readInt, kInvalid},
        {"integer from int64", anInt64, readInt, kInvalid},
        {"integer from text", bytesOf({6, 1, '3'}), readInt, kInvalid},
        {"integer from boolean", bytesOf({9}), readInt, kInvalid},
        {"int64 from int64", anInt64, readInt64, {}},
        {"int64 from int16", bytesOf({3, 0, 1}), readInt64, {}},
        {"int64 from float", aFloat, readInt64, kInvalid},
        {"boolean from integer", bytesOf({2, 1}), readBool, kInvalid},
        {"float from double", aDouble, readFloat, {}},
        {"float from int64", anInt64, readFloat, {}},
        {"float from int8", bytesOf({2, 3}), readFloat, {}},
        {"float from single", bytesOf({15, 0, 0, 0x80, 0x3F}), readFloat, kInvalid},
        {"float from text", bytesOf({6, 1, '3'}), readFloat, kInvalid},
        {"text from integer", bytesOf({2, 3}), readString, kInvalid},
        {"text from ident", bytesOf({7, 1, 'a'}), readString, kInvalid},
        {"text from unknown tag", bytesOf({200}), readString, kInvalid},
        {"char from two chars", bytesOf({6, 2, 'a', 'b'}), [](TReader& r) { r.ReadChar(); }, kInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readErrorOf(c.data, c.read), c.error.isEmpty() ? QStringLiteral("<no error>") : c.error);
    }
}

TEST(TypedStreamReader, FloatFromOtherForms)
{
    QBuffer buffer;
    // The three integers reach ReadFloat as 8-bit, 64-bit and 32-bit forms, -40000 being below the
    // 16-bit limit. The double is appended by hand because WriteFloat stores the ten-byte form.
    buffer.setData(writeWith([](TWriter& w) {
                       w.WriteInteger(3);
                       w.WriteInteger(int64_t(1) << 40);
                       w.WriteInteger(-40000);
                   })
                   + bytesOf({21, 0, 0, 0, 0, 0, 0, 0x04, 0x40}));
    buffer.open(QIODevice::ReadOnly);
    TReader reader(buffer);
    EXPECT_EQ(reader.ReadFloat(), 3.0L);
    EXPECT_EQ(reader.ReadFloat(), 1099511627776.0L);
    EXPECT_EQ(reader.ReadFloat(), -40000.0L);
    EXPECT_EQ(reader.ReadFloat(), 2.5L);
}

// Covers values that a detour through double or through arithmetic could change: signed zeros,
// denormals, infinities and NaNs, including a signaling one.
TEST(TypedStreamReader, ExtendedRoundTripKeepsEveryBit)
{
    using L = std::numeric_limits<long double>;
    const std::vector<long double> values = {0.0L,        -0.0L,        5.0L,           1.0L / 3.0L,    L::max(),
                                             L::lowest(), L::min(),     L::denorm_min(), -L::denorm_min(),
                                             L::infinity(), -L::infinity(), L::quiet_NaN(), -L::quiet_NaN(),
                                             L::signaling_NaN()};
    const QByteArray data = writeWith([&](TWriter& w) {
        for (long double v : values)
            w.WriteFloat(v);
    }, 16);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    TReader reader(buffer, 16);
    for (long double v : values) {
        const long double back = reader.ReadFloat();
        // Compares images, since the NaN entries would fail any == test. The hex form makes a
        // mismatch readable in the test output.
        EXPECT_EQ(extendedBytes(back).toHex(), extendedBytes(v).toHex());
    }
    // The temporary byte array lives until the end of the full expression, so the pointer into it
    // stays valid during the call.
    EXPECT_TRUE(std::isnan(BytesToExtended(reinterpret_cast<const unsigned char*>(extendedBytes(L::quiet_NaN()).constData()))));
}

// Bytes from 0x80 to 0x9F tell Windows-1252 from Latin-1: 0x80 must become € and 0x84 the low
// quotation mark, where Latin-1 would give control characters. Both the short and the long form
// are covered.
TEST(TypedStreamReader, EightBitTextReadsThroughTheAnsiCodePage)
{
    QBuffer buffer;
    buffer.setData(bytesOf({6, 3, 0x80, 'a', 0xE4}) + bytesOf({12}) + int32Le(2) + bytesOf({0x84, 0xFC}));
    buffer.open(QIODevice::ReadOnly);
    TReader reader(buffer);
    EXPECT_EQ(reader.ReadString(), QStringLiteral("€aä"));
    EXPECT_EQ(reader.ReadString(), QStringLiteral("„ü"));
}

TEST(TypedStreamReader, Chars)
{
    QBuffer buffer;
    buffer.setData(writeWith([](TWriter& w) {
        w.WriteChar(QLatin1Char('x'));
        w.WriteChar(QChar(0x416));
        w.WriteString(QString());
        w.WriteString(QStringLiteral("ab"));
    }));
    buffer.open(QIODevice::ReadOnly);
    TReader reader(buffer);
    EXPECT_EQ(reader.ReadChar(), QLatin1Char('x'));
    EXPECT_EQ(reader.ReadChar(), QChar(0x416));
    // Empty text is accepted as a character and yields U+0000, whereas two characters are an
    // error.
    EXPECT_EQ(reader.ReadChar(), QChar(0));
    try {
        reader.ReadChar();
        FAIL() << "two characters accepted";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.message(), kInvalid);
    }
}

namespace {

// One value of every kind the records write, with a check of what comes back.
struct TypedStreamSample {
    // The two functions form a pair: readAndCheck must consume exactly the bytes that write
    // produced, because the samples are stored back to back and a difference would derail those
    // after it.
    std::function<void(TWriter&)> write;
    std::function<void(TReader&)> readAndCheck;
};

// To cover a new kind of value, add one pair here; the round trip then runs it with each buffer
// size and on the pipe.
std::vector<TypedStreamSample> typedStreamSamples()
{
    static const QString longAscii = [] {
        QString s;
        for (int i = 0; i < 5000; ++i)
            s.append(QLatin1Char('a' + i % 26));
        return s;
    }();
    // 10003 UTF-16 units and 10007 UTF-8 bytes, so this is a long UTF-8 text. The Cyrillic text
    // needs 6000 bytes either way and goes out wide from WriteString but as UTF-8 from
    // WriteAnsiString.
    static const QString longMixed = longAscii + QStringLiteral("äöü€") + longAscii;
    static const QString longCyrillic = QString(3000, QChar(0x44F));
    // Static, so the captureless lambdas below can use it after this function has returned. Steps
    // of 7 run through all 256 byte values before repeating, which makes lost or shifted bytes
    // show up.
    static const QByteArray raw = [] {
        QByteArray r(777, '\0');
        for (int i = 0; i < r.size(); ++i)
            r[i] = static_cast<char>(i * 7);
        return r;
    }();
    std::vector<TypedStreamSample> s;
    for (int64_t v : {int64_t(0), int64_t(-1), int64_t(300), int64_t(-70000), int64_t(1) << 50}) {
        s.push_back({[v](TWriter& w) { w.WriteInteger(v); }, [v](TReader& r) { EXPECT_EQ(r.ReadInt64(), v); }});
    }
    s.push_back({[](TWriter& w) { w.WriteInteger(int32_t(-5)); }, [](TReader& r) { EXPECT_EQ(r.ReadInteger(), -5); }});
    s.push_back({[](TWriter& w) { w.WriteBoolean(true); }, [](TReader& r) { EXPECT_TRUE(r.ReadBoolean()); }});
    s.push_back({[](TWriter& w) { w.WriteBoolean(false); }, [](TReader& r) { EXPECT_FALSE(r.ReadBoolean()); }});
    s.push_back({[](TWriter& w) { w.WriteFloat(-12.75L); }, [](TReader& r) { EXPECT_EQ(r.ReadFloat(), -12.75L); }});
    for (const QString& text : {QString(), QStringLiteral("abc"), QStringLiteral("Größe"), QStringLiteral("Привет"),
                                QStringLiteral("a\U0001F600b"), longAscii, longMixed, longCyrillic}) {
        s.push_back({[text](TWriter& w) { w.WriteString(text); }, [text](TReader& r) { EXPECT_EQ(r.ReadString(), text); }});
        s.push_back({[text](TWriter& w) { w.WriteAnsiString(text); }, [text](TReader& r) { EXPECT_EQ(r.ReadString(), text); }});
    }
    s.push_back({[](TWriter& w) { w.WriteChar(QChar(0xDF)); }, [](TReader& r) { EXPECT_EQ(r.ReadChar(), QChar(0xDF)); }});
    // A raw block records no length, so the reader has to ask for the same count. At 777 bytes it
    // is far larger than the smallest buffers used.
    s.push_back({[](TWriter& w) { w.Write(raw.constData(), raw.size()); },
                 [](TReader& r) {
                     QByteArray back(raw.size(), '\0');
                     r.Read(back.data(), back.size());
                     EXPECT_EQ(back, raw);
                 }});
    s.push_back({[](TWriter& w) { w.Write("\x01\x02\x03", 3); },
                 [](TReader& r) {
                     char back[3];
                     r.Read(back, 3);
                     EXPECT_EQ(QByteArray(back, 3), QByteArray("\x01\x02\x03", 3));
                 }});
    return s;
}

} // namespace

// Sizes 16 and 17 place the refills at different offsets within the values, and 1 << 20 holds all
// the data at once. EndOfStream at the end proves that no byte was left over.
TEST(TypedStreamReader, RoundTripAcrossBufferBoundaries)
{
    const std::vector<TypedStreamSample> samples = typedStreamSamples();
    const QByteArray data = writeWith([&](TWriter& w) {
        for (const TypedStreamSample& s : samples)
            s.write(w);
    }, 16);
    for (int bufSize : {16, 17, 1000, 1 << 20}) {
        SCOPED_TRACE(bufSize);
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        TReader reader(buffer, bufSize);
        for (const TypedStreamSample& s : samples)
            s.readAndCheck(reader);
        EXPECT_TRUE(reader.EndOfStream());
    }
    TypedStreamPipeDevice pipe(data);
    // Declared after the pipe and thus destroyed before it, as a reader still works on its device
    // when it is destroyed.
    TReader reader(pipe, 16);
    for (const TypedStreamSample& s : samples)
        s.readAndCheck(reader);
    EXPECT_TRUE(reader.EndOfStream());
}

// Each value is followed by the integer 42. Skipping one byte too few or too many would make the
// next read miss it.
TEST(TypedStreamReader, SkipValueSkipsEveryTag)
{
    const QByteArray ext = extendedBytes(1.5L);
    // Lists run until a 0 tag, nested ones included. A set is a run of length-prefixed names
    // closed by an empty one: 2 'a' 'b', 1 'c', 0. The wide text counts units, so its count of 2
    // stands for 4 bytes.
    const std::vector<std::pair<const char*, QByteArray>> values = {
        {"null", bytesOf({0})},
        {"list", bytesOf({1, 2, 5, 6, 1, 'x', 1, 9, 0, 0})},
        {"int8", bytesOf({2, 1})},
        {"int16", bytesOf({3, 1, 2})},
        {"int32", bytesOf({4, 1, 2, 3, 4})},
        {"extended", bytesOf({5}) + ext},
        {"string", bytesOf({6, 2, 'a', 'b'})},
        {"ident", bytesOf({7, 3, 'a', 'b', 'c'})},
        {"false", bytesOf({8})},
        {"true", bytesOf({9})},
        {"binary", bytesOf({10}) + int32Le(3) + "xyz"},
        {"set", bytesOf({11, 2, 'a', 'b', 1, 'c', 0})},
        {"lstring", bytesOf({12}) + int32Le(300) + QByteArray(300, 'l')},
        {"nil", bytesOf({13})},
        {"collection", bytesOf({14, 1, 2, 7, 0, 0})},
        {"single", bytesOf({15, 0, 0, 0x80, 0x3F})},
        {"currency", bytesOf({16, 1, 2, 3, 4, 5, 6, 7, 8})},
        {"date", bytesOf({17, 1, 2, 3, 4, 5, 6, 7, 8})},
        {"wstring", bytesOf({18}) + int32Le(2) + bytesOf({'a', 0, 'b', 0})},
        {"int64", bytesOf({19, 1, 2, 3, 4, 5, 6, 7, 8})},
        {"utf8", bytesOf({20}) + int32Le(2) + "\xC3\xA4"},
        {"double", bytesOf({21, 1, 2, 3, 4, 5, 6, 7, 8})},
    };
    for (const auto& [name, bytes] : values) {
        SCOPED_TRACE(name);
        QBuffer buffer;
        buffer.setData(bytes + bytesOf({2, 42}));
        buffer.open(QIODevice::ReadOnly);
        TReader reader(buffer, 16);
        reader.SkipValue();
        EXPECT_EQ(reader.ReadInteger(), 42);
    }
    // 22 is the first tag beyond the table and is refused as invalid rather than skipped.
    EXPECT_EQ(readErrorOf(bytesOf({22}), [](TReader& r) { r.SkipValue(); }), kInvalid);
}

// The stream is cut after each possible number of bytes, inside tags, counts and payloads alike.
// The result must be the read error, not the invalid-value error and not a shortened value.
TEST(TypedStreamReader, DataRunningOutIsAReadError)
{
    const QByteArray full = writeWith([](TWriter& w) {
        w.WriteInteger(1000);
        w.WriteString(QStringLiteral("Größe"));
        w.WriteFloat(5.0L);
        w.WriteString(QStringLiteral("Привет"));
        w.WriteInteger(int64_t(1) << 40);
        w.WriteString(QStringLiteral("abc"));
    });
    const auto readAll = [](TReader& r) {
        r.ReadInteger();
        r.ReadString();
        r.ReadFloat();
        r.ReadString();
        r.ReadInt64();
        r.ReadString();
    };
    // Baseline: the uncut data reads without error, so the failures below come from the cut alone.
    EXPECT_EQ(readErrorOf(full, readAll), QStringLiteral("<no error>"));
    for (int cut = 0; cut < full.size(); ++cut)
        EXPECT_EQ(readErrorOf(full.left(cut), readAll, 16), kReadError) << cut;
    EXPECT_EQ(readErrorOf(QByteArray("ab"), [](TReader& r) {
                  char out[3];
                  r.Read(out, 3);
              }),
              kReadError);
    // Peeking needs a byte as well, so on an empty device it raises instead of returning a tag.
    EXPECT_EQ(readErrorOf(QByteArray(), [](TReader& r) { r.NextValue(); }), kReadError);
}

TEST(TypedStreamReader, ForgedCountsAreRefusedBeforeAllocating)
{
    // Lengths up to 4 GiB in a few bytes of file: refused at once, nothing allocated.
    struct Case {
        const char* name;
        QByteArray data;
    };
    // The huge wide text claims 2147483647 units, or 4294967294 bytes, which overflows a signed
    // 32-bit size once doubled. The last row is the tightest case: 4 bytes announced, 3 present.
    const std::vector<Case> cases = {
        {"negative lstring", bytesOf({12}) + int32Le(-1) + "abc"},
        {"negative utf8", bytesOf({20}) + int32Le(-100)},
        {"negative wstring", bytesOf({18}) + int32Le(std::numeric_limits<int32_t>::min())},
        {"huge lstring", bytesOf({12}) + int32Le(std::numeric_limits<int32_t>::max()) + "abc"},
        {"huge wstring", bytesOf({18}) + int32Le(std::numeric_limits<int32_t>::max()) + "abcd"},
        {"one too many", bytesOf({20}) + int32Le(4) + "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readErrorOf(c.data, [](TReader& r) { r.ReadString(); }), kReadError);
        EXPECT_EQ(readErrorOf(c.data, [](TReader& r) { r.SkipValue(); }), kReadError);
        TypedStreamWatchedBuffer buffer(c.data);
        {
            TReader reader(buffer, 16);
            EXPECT_THROW(reader.ReadString(), EReadError);
        }
        // 16 is the reader's own buffer size, so a larger request would mean that the forged count
        // had reached the device.
        EXPECT_LE(buffer.largestRequest(), 16);
        // A pipe has no known size: the payload grows only as data arrives.
        TypedStreamPipeDevice pipe(c.data);
        {
            TReader reader(pipe, 16);
            EXPECT_THROW(reader.ReadString(), EReadError);
        }
        EXPECT_LE(pipe.largestRequest(), 1 << 16);
    }
    EXPECT_EQ(readErrorOf(bytesOf({10}) + int32Le(-5), [](TReader& r) { r.SkipValue(); }), kReadError);
    // A negative length for a raw read is refused as well, although the device still holds 100
    // bytes.
    EXPECT_EQ(readErrorOf(QByteArray(100, 'x'), [](TReader& r) { r.Read(nullptr, -1); }), kReadError);
}

TEST(TypedStreamReader, DeeplyNestedListsDoNotExhaustTheStack)
{
    // About a million lists opened inside each other, then closed by as many 0 tags. One recursive
    // call per level would need a million stack frames, so the skip has to track depth in another
    // way.
    const QByteArray data = QByteArray(1 << 20, '\x01') + QByteArray(1 << 20, '\0') + bytesOf({2, 7});
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    TReader reader(buffer);
    reader.SkipValue();
    EXPECT_EQ(reader.ReadInteger(), 7);
    // The same depth with no closing tags must end in the ordinary read error.
    EXPECT_EQ(readErrorOf(QByteArray(1 << 20, '\x01'), [](TReader& r) { r.SkipValue(); }), kReadError);
}

namespace {

// The tagged values take 3 + 12 + 11 = 26 bytes, so the raw block occupies offsets 26 to 29 and
// the whole is 30 bytes long.
QByteArray typedStreamValuesThenRaw()
{
    return writeWith([](TWriter& w) {
        w.WriteInteger(12345);
        w.WriteString(QStringLiteral("Größe"));
        w.WriteFloat(5.0L);
        w.Write("RAW!", 4);
    });
}

} // namespace

TEST(TypedStreamReader, ReleasedReaderLeavesTheDeviceAtTheFirstUnconsumedByte)
{
    // The padding gives the 4096-byte buffer something to read ahead into; without it the device
    // could not get past offset 30.
    const QByteArray data = typedStreamValuesThenRaw() + QByteArray(5000, 'z');
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    {
        TReader reader(buffer, 4096);
        EXPECT_EQ(reader.ReadInteger(), 12345);
        EXPECT_EQ(reader.ReadString(), QStringLiteral("Größe"));
        EXPECT_EQ(reader.ReadFloat(), 5.0L);
        EXPECT_GT(buffer.pos(), 30); // it did read ahead
    }
    // The reader's destructor has moved the device back from its read-ahead position to offset 26.
    EXPECT_EQ(buffer.read(4), QByteArray("RAW!"));

    // A peeked tag is not consumed; reading may go on after FinishReading.
    buffer.seek(0);
    TReader reader(buffer, 16);
    EXPECT_EQ(reader.NextValue(), vaInt16);
    reader.FinishReading();
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_EQ(reader.ReadInteger(), 12345);
    reader.FinishReading();
    // Tag plus two payload bytes of 12345. The reader remains usable and continues from here with
    // the next value.
    EXPECT_EQ(buffer.pos(), 3);
    EXPECT_EQ(reader.ReadString(), QStringLiteral("Größe"));
}

TEST(TypedStreamReader, WorksOnFilesFromTheirCurrentPosition)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("HEAD");
    {
        TWriter writer(file, 16);
        writer.WriteInteger(-7);
        writer.WriteString(QString(100, QLatin1Char('k')));
        writer.Write("RAW!", 4);
    }
    // Must follow the end of the writer's block. While the writer lives, some of its bytes may
    // still be buffered, and "tail" would land in front of them.
    file.write("tail");
    // Skips "HEAD": the reader starts at the file's current position, not at its beginning.
    file.seek(4);
    {
        TReader reader(file, 16);
        EXPECT_EQ(reader.ReadInteger(), -7);
        EXPECT_EQ(reader.ReadString(), QString(100, QLatin1Char('k')));
    }
    EXPECT_EQ(file.read(8), QByteArray("RAW!tail"));
}

// Such a device cannot be repositioned, so bytes that were read ahead but not consumed have to be
// handed back to it when the reader goes away. The final atEnd check shows that they come back
// once and with nothing extra.
TEST(TypedStreamReader, SequentialDeviceGetsPeekedBytesBack)
{
    TypedStreamPipeDevice pipe(typedStreamValuesThenRaw());
    {
        TReader reader(pipe, 4096);
        EXPECT_EQ(reader.ReadInteger(), 12345);
        EXPECT_EQ(reader.ReadString(), QStringLiteral("Größe"));
        EXPECT_EQ(reader.NextValue(), vaExtended);
        EXPECT_EQ(reader.ReadFloat(), 5.0L);
        EXPECT_FALSE(reader.EndOfStream()); // peeks the 'R'
    }
    EXPECT_EQ(pipe.read(4), QByteArray("RAW!"));
    EXPECT_TRUE(pipe.atEnd());
}

// Asking must not consume anything: after the first check the integer is still read in full, and
// only then does the answer change.
TEST(TypedStreamReader, EndOfStream)
{
    QBuffer buffer;
    buffer.setData(bytesOf({2, 1}));
    buffer.open(QIODevice::ReadOnly);
    TReader reader(buffer);
    EXPECT_FALSE(reader.EndOfStream());
    EXPECT_EQ(reader.ReadInteger(), 1);
    EXPECT_TRUE(reader.EndOfStream());
}
