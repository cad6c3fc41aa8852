// Random bytes, truncated and mutated streams read with random sequences of reads: every read
// either succeeds or raises EReadError. Seeds are fixed so a failure repeats.

#include "base/typedstream.h"

#include "tests/core/typedstream_testdevice.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// The order matters: the first eight, Integer to Raw, can be written and are drawn with rng() % 8.
// The last four exist only for reading, so a new writable kind has to go before Skip and raise
// that 8.
enum class TypedStreamFuzzOp { Integer, Int64, Boolean, Float, String, AnsiString, Char, Raw, Skip, Peek, End, Finish };
// Must equal the number of enumerators, or the random reads would miss the last ones.
constexpr int kTypedStreamFuzzOpCount = 12;

// One value to write and expect back. op decides which field counts: integer also carries Int64
// and Boolean, and text carries both string kinds and Char.
struct TypedStreamFuzzValue {
    TypedStreamFuzzOp op;
    int64_t integer = 0;
    long double floating = 0;
    QString text;
    QByteArray raw;
};

QString typedStreamFuzzText(std::mt19937& rng)
{
    // Mixes characters of one to four UTF-8 bytes, including a surrogate pair and an embedded NUL,
    // so a length counted in the wrong unit shows up.
    static const QString alphabet[] = {QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("0"),
                                       QStringLiteral(" "), QStringLiteral("ä"), QStringLiteral("ß"),
                                       QStringLiteral("€"), QStringLiteral("Ж"), QStringLiteral("я"),
                                       QStringLiteral("\U0001F600"), QString(QChar(0))};
    // About one text in eight may run to 400 picks, well beyond the reader buffers of 16 to 63
    // bytes used below; the others stay at 12 or fewer.
    const int length = std::uniform_int_distribution<int>(0, rng() % 8 == 0 ? 400 : 12)(rng);
    QString s;
    for (int i = 0; i < length; ++i)
        s.append(alphabet[rng() % std::size(alphabet)]);
    return s;
}

std::vector<TypedStreamFuzzValue> typedStreamFuzzValues(std::mt19937& rng)
{
    std::vector<TypedStreamFuzzValue> values(std::uniform_int_distribution<int>(1, 20)(rng));
    for (TypedStreamFuzzValue& v : values) {
        v.op = static_cast<TypedStreamFuzzOp>(rng() % 8);
        switch (v.op) {
        case TypedStreamFuzzOp::Integer:
            // The shift keeps the sign and spreads the magnitudes, so small numbers come up as
            // well as full 32-bit ones. For example, 0x40000000 >> 24 is 64, and -256 >> 8 is -1.
            v.integer = static_cast<int32_t>(rng()) >> (rng() % 32);
            break;
        case TypedStreamFuzzOp::Int64:
            v.integer = static_cast<int64_t>((uint64_t(rng()) << 32) | rng()) >> (rng() % 64);
            break;
        case TypedStreamFuzzOp::Boolean:
            v.integer = rng() % 2;
            break;
        case TypedStreamFuzzOp::Float:
            v.floating = static_cast<long double>(static_cast<int32_t>(rng())) / (1 + rng() % 1000);
            break;
        case TypedStreamFuzzOp::Char:
            // Staying below 0xD000 avoids the surrogates from 0xD800 on, so a single QChar is a
            // whole character.
            v.text = QString(QChar(char16_t(rng() % 0xD000)));
            break;
        case TypedStreamFuzzOp::Raw:
            // One byte value repeated 0 to 39 times. An empty run is possible, so a stream may end
            // up with no bytes at all.
            v.raw = QByteArray(rng() % 40, static_cast<char>(rng()));
            break;
        default:
            v.text = typedStreamFuzzText(rng);
            break;
        }
    }
    return values;
}

QByteArray typedStreamFuzzWrite(const std::vector<TypedStreamFuzzValue>& values, int bufSize)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    TWriter w(buffer, bufSize);
    for (const TypedStreamFuzzValue& v : values) {
        switch (v.op) {
        // The cast picks the 32-bit form of WriteInteger; the next case passes the full 64 bits.
        case TypedStreamFuzzOp::Integer: w.WriteInteger(static_cast<int32_t>(v.integer)); break;
        case TypedStreamFuzzOp::Int64: w.WriteInteger(v.integer); break;
        case TypedStreamFuzzOp::Boolean: w.WriteBoolean(v.integer != 0); break;
        case TypedStreamFuzzOp::Float: w.WriteFloat(v.floating); break;
        case TypedStreamFuzzOp::String: w.WriteString(v.text); break;
        case TypedStreamFuzzOp::AnsiString: w.WriteAnsiString(v.text); break;
        case TypedStreamFuzzOp::Char: w.WriteChar(v.text.at(0)); break;
        case TypedStreamFuzzOp::Raw: w.Write(v.raw.constData(), v.raw.size()); break;
        default: break;
        }
    }
    // Pushes out what the writer still buffers; without it the returned bytes could lack the end.
    w.FlushBuffer();
    return data;
}

// Reads what was written and checks it came back.
void typedStreamFuzzReadBack(TReader& r, const std::vector<TypedStreamFuzzValue>& values)
{
    // Has to read in the order of writing. A failed ASSERT leaves only this function, so callers
    // must check for it themselves.
    for (const TypedStreamFuzzValue& v : values) {
        switch (v.op) {
        case TypedStreamFuzzOp::Integer: ASSERT_EQ(r.ReadInteger(), v.integer); break;
        case TypedStreamFuzzOp::Int64: ASSERT_EQ(r.ReadInt64(), v.integer); break;
        case TypedStreamFuzzOp::Boolean: ASSERT_EQ(r.ReadBoolean(), v.integer != 0); break;
        // Compared without tolerance: the stream must keep every bit of the long double.
        case TypedStreamFuzzOp::Float: ASSERT_EQ(r.ReadFloat(), v.floating); break;
        case TypedStreamFuzzOp::String:
        case TypedStreamFuzzOp::AnsiString: ASSERT_EQ(r.ReadString(), v.text); break;
        case TypedStreamFuzzOp::Char: ASSERT_EQ(r.ReadChar(), v.text.at(0)); break;
        case TypedStreamFuzzOp::Raw: {
            // The length comes from the expected value, not from the stream.
            QByteArray back(v.raw.size(), '\0');
            r.Read(back.data(), back.size());
            ASSERT_EQ(back, v.raw);
            break;
        }
        default: break;
        }
    }
}

// Any sequence of reads on any bytes: only EReadError may come out.
void typedStreamFuzzRandomReads(TReader& r, std::mt19937& rng)
{
    // Up to 40 reads; the first EReadError leaves the loop and goes to the caller.
    for (int i = 0; i < 40; ++i) {
        switch (static_cast<TypedStreamFuzzOp>(rng() % kTypedStreamFuzzOpCount)) {
        case TypedStreamFuzzOp::Integer: r.ReadInteger(); break;
        case TypedStreamFuzzOp::Int64: r.ReadInt64(); break;
        case TypedStreamFuzzOp::Boolean: r.ReadBoolean(); break;
        case TypedStreamFuzzOp::Float: r.ReadFloat(); break;
        case TypedStreamFuzzOp::String:
        case TypedStreamFuzzOp::AnsiString: r.ReadString(); break;
        case TypedStreamFuzzOp::Char: r.ReadChar(); break;
        case TypedStreamFuzzOp::Raw: {
            char raw[64];
            // Asks for 0 to 63 bytes, which fits the local array.
            r.Read(raw, static_cast<int>(rng() % sizeof(raw)));
            break;
        }
        case TypedStreamFuzzOp::Skip: r.SkipValue(); break;
        case TypedStreamFuzzOp::Peek: r.NextValue(); break;
        case TypedStreamFuzzOp::End: r.EndOfStream(); break;
        // The loop carries on after this, so reads following FinishReading are tried too.
        case TypedStreamFuzzOp::Finish: r.FinishReading(); break;
        }
    }
}

QByteArray typedStreamFuzzMutate(QByteArray data, std::mt19937& rng)
{
    const int edits = 1 + rng() % 4;
    // A cut at position 0 empties the data, and the loop must then stop, as the next position is
    // taken modulo the size.
    for (int i = 0; i < edits && !data.isEmpty(); ++i) {
        const qsizetype at = rng() % data.size();
        switch (rng() % 4) {
        case 0: data[at] = static_cast<char>(rng()); break;             // any byte
        case 1: data[at] = static_cast<char>(rng() % 23); break;        // a tag
        case 2: data.truncate(at); break;                               // cut
        case 3: data.insert(at, static_cast<char>(0x80 | rng())); break; // a large length byte
        }
    }
    return data;
}

// Reads `data` through a random-access or a pipe device and checks the reader hands the device
// back at a sane place.
template<typename Body>
void typedStreamFuzzWithDevice(const QByteArray& data, bool pipe, int bufSize, Body body)
{
    // Declared outside the reader's block so that it outlives the reader.
    std::unique_ptr<QIODevice> device;
    if (pipe) {
        device = std::make_unique<TypedStreamPipeDevice>(data);
    } else {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(data);
        buffer->open(QIODevice::ReadOnly);
        device = std::move(buffer);
    }
    {
        // The inner block destroys the reader before the position is checked, since only then has
        // it given the device back.
        TReader reader(*device, bufSize);
        body(reader);
    }
    // Only the random-access buffer has its position checked against the data.
    if (!pipe) {
        EXPECT_GE(device->pos(), 0);
        EXPECT_LE(device->pos(), data.size());
    }
}

} // namespace

TEST(TypedStreamFuzz, ValidStreamsRoundTrip)
{
    std::mt19937 rng(20240501);
    for (int round = 0; round < 300; ++round) {
        const std::vector<TypedStreamFuzzValue> values = typedStreamFuzzValues(rng);
        // A writer buffer of 1 to 64 bytes forces flushes in the middle of values; the bytes must
        // equal those written through one of 4096.
        const QByteArray data = typedStreamFuzzWrite(values, 1 + rng() % 64);
        ASSERT_EQ(data, typedStreamFuzzWrite(values, 4096)) << round;
        const bool pipe = rng() % 2;
        typedStreamFuzzWithDevice(data, pipe, 16 + rng() % 48, [&](TReader& r) {
            typedStreamFuzzReadBack(r, values);
            EXPECT_TRUE(r.EndOfStream());
        });
        // A fatal failure in the helper does not end this test, so it is passed on here with the
        // round's number.
        if (HasFatalFailure())
            FAIL() << "round " << round;
    }
}

TEST(TypedStreamFuzz, TruncatedStreamsRaiseReadError)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const std::vector<TypedStreamFuzzValue> values = typedStreamFuzzValues(rng);
        const QByteArray data = typedStreamFuzzWrite(values, 4096);
        if (data.isEmpty())
            continue;
        // Keeps 0 to size - 1 bytes, so at least the last byte is missing and some read has to run
        // short. The check above keeps the modulo from dividing by zero.
        const QByteArray cut = data.left(rng() % data.size());
        typedStreamFuzzWithDevice(cut, rng() % 2, 16 + rng() % 48, [&](TReader& r) {
            try {
                typedStreamFuzzReadBack(r, values);
                // Reached only when no exception came, which means the reader made up data or
                // stopped early on a wrong value.
                ADD_FAILURE() << "round " << round << ": a cut stream read to the end";
            } catch (const EReadError& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(SReadError)) << round;
            }
        });
    }
}

TEST(TypedStreamFuzz, MutatedAndRandomBytesOnlyRaiseReadErrors)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 3000; ++round) {
        QByteArray data;
        // Every third round uses 0 to 199 random bytes, with about a quarter of them forced below
        // 23 so that tags turn up often. The other rounds damage a valid stream, which gets the
        // reader further in.
        if (round % 3 == 0) {
            data.resize(rng() % 200);
            for (char& c : data)
                c = static_cast<char>(rng() % 4 == 0 ? rng() % 23 : rng());
        } else {
            data = typedStreamFuzzMutate(typedStreamFuzzWrite(typedStreamFuzzValues(rng), 4096), rng);
        }
        // The reads get a generator of their own. How many happen before an error then has no
        // effect on the data of later rounds.
        const uint32_t readSeed = rng();
        typedStreamFuzzWithDevice(data, rng() % 2, 16 + rng() % 48, [&](TReader& r) {
            std::mt19937 readRng(readSeed);
            try {
                // Finishing without an error is fine as well. An exception of another type is not
                // caught here and fails the test.
                typedStreamFuzzRandomReads(r, readRng);
            } catch (const EReadError&) {
            }
        });
    }
}
