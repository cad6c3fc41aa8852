#include "base/typedstream.h"

#include "base/dateifehler.h"
#include "platform/ansicodepage.h"

#include <QIODevice>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <limits>

// Floats go to the stream as the ten bytes of the x87 extended format, exactly as held in memory.
static_assert(std::numeric_limits<long double>::digits == 64, "long double must be the 80-bit x87 format");
static_assert(sizeof(long double) >= 10);
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the stream's UTF-16 and float payloads are copied as they lie");

const char* const SInvalidPropertyValue = "Ungültiger Eigenschaftswert";
const char* const SReadError = "Stream-Lesefehler";
const char* const SWriteError = "Stream-Schreibfehler";

EReadError::EReadError(const QString& message)
    : std::runtime_error(message.toStdString())
    , message_(message)
{
}

EWriteError::EWriteError(const QString& message, const QString& reason)
    : std::runtime_error((reason.isEmpty() ? message : message + QStringLiteral(": ") + reason).toStdString())
    , message_(message)
    , reason_(reason)
{
}

void ExtendedToBytes(long double v, unsigned char out[10])
{
    std::memcpy(out, &v, 10);
}

long double BytesToExtended(const unsigned char in[10])
{
    long double v = 0; // the padding bytes stay zero
    std::memcpy(&v, in, 10);
    return v;
}

namespace {

constexpr qint64 kTypedStreamMaxInt32 = std::numeric_limits<int32_t>::max();
// Payloads from devices of unknown size grow by this much at a time, so a forged length costs at
// most one step of memory before the data runs out: a few bytes must not cost a megabyte.
constexpr qint64 kTypedStreamSequentialStep = qint64(1) << 16;

bool typedStreamHasHighByte(const QByteArray& bytes)
{
    return std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
}

[[noreturn]] void typedStreamTextTooLong()
{
    throw EWriteError(QString::fromUtf8(SWriteError), QStringLiteral("Text länger als 2 GB"));
}

} // namespace

// ---------------------------------------------------------------------------------------------

TWriter::TWriter(QIODevice& stream, int bufSize)
    : stream_(stream)
    , bufSize_(std::max(bufSize, 1))
{
    buffer_.reserve(bufSize_);
}

TWriter::~TWriter()
{
    try {
        FlushBuffer();
    } catch (const std::exception& e) {
        // A destructor must not throw; savers flush explicitly and see the error there.
        qWarning("TWriter: %s", e.what());
    }
}

void TWriter::writeDevice(const char* data, qint64 count)
{
    while (count > 0) {
        const qint64 written = stream_.write(data, count);
        if (written <= 0)
        {
            // The reason in the program's language: it ends up in messages the user reads.
            const auto* datei = qobject_cast<const QFileDevice*>(&stream_);
            throw EWriteError(QString::fromUtf8(SWriteError), datei ? DateiFehlerGrund(*datei)
                                                                     : DateiFehlerGrund(QFileDevice::WriteError, stream_.errorString()));
        }
        data += written;
        count -= written;
    }
}

void TWriter::FlushBuffer()
{
    if (buffer_.isEmpty())
        return;
    // Drop the bytes before writing: after a refused write they must not be offered again by the
    // destructor behind later data.
    const QByteArray pending = std::exchange(buffer_, QByteArray());
    buffer_.reserve(bufSize_);
    writeDevice(pending.constData(), pending.size());
}

void TWriter::put(const void* data, qint64 count)
{
    if (count <= 0)
        return;
    if (buffer_.size() + count > bufSize_)
        FlushBuffer();
    if (count >= bufSize_)
        writeDevice(static_cast<const char*>(data), count);
    else
        buffer_.append(static_cast<const char*>(data), count);
}

void TWriter::putInt32(int32_t v)
{
    const int32_t le = qToLittleEndian(v);
    put(&le, 4);
}

void TWriter::putBytesWithInt32Length(TValueType tag, const QByteArray& bytes)
{
    if (bytes.size() > kTypedStreamMaxInt32)
        typedStreamTextTooLong();
    WriteValueType(tag);
    putInt32(static_cast<int32_t>(bytes.size()));
    put(bytes.constData(), bytes.size());
}

void TWriter::WriteValueType(TValueType t)
{
    const uint8_t b = t;
    put(&b, 1);
}

void TWriter::WriteInteger(int32_t v)
{
    if (v >= -128 && v <= 127) {
        const uint8_t bytes[2] = {vaInt8, static_cast<uint8_t>(static_cast<int8_t>(v))};
        put(bytes, 2);
    } else if (v >= -32768 && v <= 32767) {
        WriteValueType(vaInt16);
        const int16_t le = qToLittleEndian(static_cast<int16_t>(v));
        put(&le, 2);
    } else {
        WriteValueType(vaInt32);
        putInt32(v);
    }
}

void TWriter::WriteInteger(int64_t v)
{
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        WriteInteger(static_cast<int32_t>(v));
        return;
    }
    WriteValueType(vaInt64);
    const int64_t le = qToLittleEndian(v);
    put(&le, 8);
}

void TWriter::WriteBoolean(bool v)
{
    WriteValueType(v ? vaTrue : vaFalse);
}

void TWriter::WriteFloat(long double v)
{
    unsigned char bytes[11];
    bytes[0] = vaExtended;
    ExtendedToBytes(v, bytes + 1);
    put(bytes, 11);
}

void TWriter::WriteString(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    const qint64 u = utf8.size();
    const qint64 n = s.size();
    if (u < 2 * n) {
        if (typedStreamHasHighByte(utf8)) {
            putBytesWithInt32Length(vaUTF8String, utf8);
        } else if (u > 255) {
            putBytesWithInt32Length(vaLString, utf8);
        } else {
            const uint8_t head[2] = {vaString, static_cast<uint8_t>(u)};
            put(head, 2);
            put(utf8.constData(), u);
        }
        return;
    }
    // Empty text and text whose every character needs two or more UTF-8 bytes.
    if (n > kTypedStreamMaxInt32)
        typedStreamTextTooLong();
    WriteValueType(vaWString);
    putInt32(static_cast<int32_t>(n));
    put(s.utf16(), 2 * n);
}

void TWriter::WriteChar(QChar c)
{
    WriteString(QString(c));
}

void TWriter::WriteAnsiString(const QString& s)
{
    // The UTF-8 bytes equal the 8-bit bytes exactly when every character is ASCII.
    const QByteArray utf8 = s.toUtf8();
    if (typedStreamHasHighByte(utf8) || utf8.size() != s.size()) {
        putBytesWithInt32Length(vaUTF8String, utf8);
    } else if (utf8.size() > 255) {
        putBytesWithInt32Length(vaLString, utf8);
    } else {
        const uint8_t head[2] = {vaString, static_cast<uint8_t>(utf8.size())};
        put(head, 2);
        put(utf8.constData(), utf8.size());
    }
}

void TWriter::Write(const void* data, int count)
{
    if (count < 0)
        throw std::invalid_argument("TWriter::Write: negative count");
    put(data, count);
}

// ---------------------------------------------------------------------------------------------

TReader::TReader(QIODevice& stream, int bufSize)
    : stream_(stream)
    , bufSize_(std::max(bufSize, 16))
{
    bufStart_ = stream_.isSequential() ? 0 : stream_.pos();
}

TReader::~TReader()
{
    FinishReading();
}

void TReader::invalid()
{
    throw EReadError(QString::fromUtf8(SInvalidPropertyValue));
}

void TReader::readError()
{
    throw EReadError(QString::fromUtf8(SReadError));
}

void TReader::FinishReading()
{
    if (stream_.isSequential()) {
        // Without read-ahead only a peeked byte or two can be left; hand them back in order.
        for (qsizetype i = buffer_.size() - 1; i >= pos_; --i)
            stream_.ungetChar(buffer_[i]);
    } else {
        stream_.seek(bufStart_ + pos_);
    }
    bufStart_ += pos_;
    buffer_.clear();
    pos_ = 0;
}

// Makes at least `needed` unconsumed bytes available in the buffer; false when the device has
// no more. Random-access devices are read ahead by a whole buffer, sequential ones only by what
// is needed, so their position never runs ahead of the reader by more than a peeked byte.
bool TReader::fill(qint64 needed)
{
    if (buffer_.size() - pos_ >= needed)
        return true;
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        bufStart_ += pos_;
        pos_ = 0;
    }
    const bool sequential = stream_.isSequential();
    while (buffer_.size() < needed) {
        const qsizetype old = buffer_.size();
        const qint64 want = sequential ? needed - old : std::max<qint64>(needed, bufSize_) - old;
        buffer_.resize(old + want);
        const qint64 got = stream_.read(buffer_.data() + old, want);
        buffer_.resize(old + std::max<qint64>(got, 0));
        if (got <= 0)
            return false;
    }
    return true;
}

void TReader::need(void* out, qint64 count)
{
    if (count < 0)
        readError();
    if (count == 0)
        return;
    auto* dst = static_cast<char*>(out);
    if (count <= bufSize_ || count <= buffer_.size() - pos_) {
        if (!fill(count))
            readError();
        std::memcpy(dst, buffer_.constData() + pos_, count);
        pos_ += count;
        return;
    }
    // Large blocks go straight from the device into the caller's memory.
    const qint64 avail = buffer_.size() - pos_;
    if (avail > 0)
        std::memcpy(dst, buffer_.constData() + pos_, avail);
    dst += avail;
    count -= avail;
    bufStart_ += buffer_.size();
    buffer_.clear();
    pos_ = 0;
    while (count > 0) {
        const qint64 got = stream_.read(dst, count);
        if (got <= 0)
            readError();
        bufStart_ += got;
        dst += got;
        count -= got;
    }
}

// A count from the stream is refused before anything is allocated for it: negative, or more than
// a device of known size still holds.
void TReader::checkCount(qint64 count)
{
    if (count < 0)
        readError();
    // Most counts lie within what is buffered; only longer ones ask the device for its size.
    if (count <= qint64(buffer_.size()) - pos_)
        return;
    if (!stream_.isSequential()) {
        const qint64 left = (buffer_.size() - pos_) + std::max<qint64>(0, stream_.size() - stream_.pos());
        if (count > left)
            readError();
    }
}

QByteArray TReader::readPayload(qint64 count)
{
    checkCount(count);
    if (!stream_.isSequential() || count <= kTypedStreamSequentialStep) {
        QByteArray out(count, Qt::Uninitialized);
        need(out.data(), count);
        return out;
    }
    QByteArray out;
    qint64 got = 0;
    while (got < count) {
        const qint64 step = std::min(count - got, kTypedStreamSequentialStep);
        out.resize(got + step);
        need(out.data() + got, step);
        got += step;
    }
    return out;
}

void TReader::skipBytes(qint64 count)
{
    checkCount(count);
    while (count > 0) {
        if (buffer_.size() - pos_ == 0 && !fill(std::min<qint64>(count, bufSize_)))
            readError();
        const qint64 take = std::min<qint64>(count, buffer_.size() - pos_);
        pos_ += take;
        count -= take;
    }
}

uint8_t TReader::readByte()
{
    if (!fill(1))
        readError();
    return static_cast<uint8_t>(buffer_[pos_++]);
}

int32_t TReader::readInt32()
{
    int32_t v;
    need(&v, 4);
    return qFromLittleEndian(v);
}

TValueType TReader::ReadValue()
{
    return static_cast<TValueType>(readByte());
}

TValueType TReader::NextValue()
{
    if (!fill(1))
        readError();
    return static_cast<TValueType>(static_cast<uint8_t>(buffer_[pos_]));
}

bool TReader::EndOfStream()
{
    return !fill(1);
}

void TReader::Read(void* data, int count)
{
    need(data, count);
}

int32_t TReader::ReadInteger()
{
    switch (ReadValue()) {
    case vaInt8:
        return static_cast<int8_t>(readByte());
    case vaInt16: {
        int16_t v;
        need(&v, 2);
        return qFromLittleEndian(v);
    }
    case vaInt32:
        return readInt32();
    default:
        invalid();
    }
}

int64_t TReader::ReadInt64()
{
    if (NextValue() != vaInt64)
        return ReadInteger();
    ReadValue();
    int64_t v;
    need(&v, 8);
    return qFromLittleEndian(v);
}

bool TReader::ReadBoolean()
{
    switch (ReadValue()) {
    case vaFalse:
        return false;
    case vaTrue:
        return true;
    default:
        invalid();
    }
}

long double TReader::ReadFloat()
{
    switch (NextValue()) {
    case vaExtended: {
        ReadValue();
        unsigned char bytes[10];
        need(bytes, 10);
        return BytesToExtended(bytes);
    }
    case vaDouble: {
        ReadValue();
        double d;
        need(&d, 8);
        return d;
    }
    case vaInt64:
    case vaInt8:
    case vaInt16:
    case vaInt32:
        return static_cast<long double>(ReadInt64());
    default:
        ReadValue();
        invalid();
    }
}

QString TReader::ReadString()
{
    switch (ReadValue()) {
    case vaString:
        return platform::fromAnsi(readPayload(readByte()));
    case vaLString:
        return platform::fromAnsi(readPayload(readInt32()));
    case vaUTF8String:
        return QString::fromUtf8(readPayload(readInt32()));
    case vaWString: {
        const qint64 n = readInt32();
        if (n < 0)
            readError();
        const QByteArray bytes = readPayload(2 * n);
        return QString(reinterpret_cast<const QChar*>(bytes.constData()), n);
    }
    default:
        invalid();
    }
}

QChar TReader::ReadChar()
{
    const QString s = ReadString();
    if (s.size() > 1)
        invalid();
    return s.isEmpty() ? QChar(0) : s.at(0);
}

void TReader::SkipValue()
{
    // Lists and collections run to their vaNull; counted rather than recursed, so a file of nested
    // list tags cannot exhaust the stack.
    qint64 depth = 0;
    do {
        switch (ReadValue()) {
        case vaNull:
            if (depth > 0)
                --depth;
            break;
        case vaList:
        case vaCollection:
            ++depth;
            break;
        case vaFalse:
        case vaTrue:
        case vaNil:
            break;
        case vaInt8:
            skipBytes(1);
            break;
        case vaInt16:
            skipBytes(2);
            break;
        case vaInt32:
        case vaSingle:
            skipBytes(4);
            break;
        case vaInt64:
        case vaDouble:
        case vaDate:
        case vaCurrency:
            skipBytes(8);
            break;
        case vaExtended:
            skipBytes(10);
            break;
        case vaString:
        case vaIdent:
            skipBytes(readByte());
            break;
        case vaBinary:
        case vaLString:
        case vaUTF8String:
            skipBytes(readInt32());
            break;
        case vaWString: {
            const qint64 n = readInt32();
            if (n < 0)
                readError();
            skipBytes(2 * n);
            break;
        }
        case vaSet:
            for (uint8_t len = readByte(); len != 0; len = readByte())
                skipBytes(len);
            break;
        default:
            invalid();
        }
    } while (depth > 0);
}
