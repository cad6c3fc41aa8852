#pragma once
// The tagged value encoding of every record the system stores: a one-byte type tag in front of
// each value, little-endian payloads. Records carry no names or lengths; readers ask for exactly
// what the writer stored, gated by the file's version.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>

class QIODevice;

enum TValueType : uint8_t {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6,
    vaIdent = 7, vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13,
    vaCollection = 14, vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19,
    vaUTF8String = 20, vaDouble = 21
};

// Raised by TReader: "Ungültiger Eigenschaftswert" (a tag the read does not accept) or
// "Stream-Lesefehler" (data ran out in the middle of a value).
class EReadError : public std::runtime_error {
public:
    explicit EReadError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Raised by TWriter when the device refuses bytes ("Stream-Schreibfehler"); reason() carries the
// device's own error text.
class EWriteError : public std::runtime_error {
public:
    EWriteError(const QString& message, const QString& reason);
    const QString& message() const { return message_; }
    const QString& reason() const { return reason_; }

private:
    QString message_;
    QString reason_;
};

// The message of any exception raised while reading or writing (ours carry it in UTF-8, the
// writer's with the device's reason), or of any other standard exception.
inline QString FehlerText(const std::exception& e) { return QString::fromUtf8(e.what()); }

extern const char* const SInvalidPropertyValue; // "Ungültiger Eigenschaftswert"
extern const char* const SReadError;            // "Stream-Lesefehler"
extern const char* const SWriteError;           // "Stream-Schreibfehler"

// Appends to the device at its current position. Buffered: all bytes are in the device once
// FlushBuffer() has run or the writer is destroyed. A refused write throws EWriteError from
// FlushBuffer() (and from any write that fills the buffer); the destructor cannot throw and only
// logs, so savers call FlushBuffer() before they commit (QSaveFile also refuses to commit then).
class TWriter {
public:
    explicit TWriter(QIODevice& stream, int bufSize = 4096);
    ~TWriter();
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;

    void WriteInteger(int32_t v);
    void WriteInteger(int64_t v);
    // qint64 is long long while int64_t is long: keeps WriteInteger(qint64) unambiguous.
    void WriteInteger(long long v) { WriteInteger(static_cast<int64_t>(v)); }
    void WriteBoolean(bool v);
    void WriteFloat(long double v);
    void WriteString(const QString& s);
    void WriteChar(QChar c);
    // The 8-bit writer of the web server's settings stream: never vaWString.
    void WriteAnsiString(const QString& s);
    void WriteValueType(TValueType t);
    void Write(const void* data, int count);
    void FlushBuffer();

    QIODevice& stream() { return stream_; }

private:
    void put(const void* data, qint64 count);
    void putInt32(int32_t v);
    void putBytesWithInt32Length(TValueType tag, const QByteArray& bytes);
    void writeDevice(const char* data, qint64 count);

    QIODevice& stream_;
    QByteArray buffer_;
    int bufSize_;
};

// Reads ahead from the device's current position. On destruction (or FinishReading) the device
// is put back to the first byte not consumed. Nothing else may move the device while a reader
// reads from it. Sequential devices (pipes, sockets) are read without read-ahead and the one
// peeked byte is handed back with ungetChar; a socket must already hold the whole record, since
// the reader never waits for data.
class TReader {
public:
    explicit TReader(QIODevice& stream, int bufSize = 4096);
    ~TReader();
    TReader(const TReader&) = delete;
    TReader& operator=(const TReader&) = delete;

    int32_t ReadInteger();
    int64_t ReadInt64(); // vaInt64 and the three smaller integer tags
    bool ReadBoolean();
    long double ReadFloat();
    QString ReadString();
    QChar ReadChar();
    TValueType ReadValue();
    TValueType NextValue(); // peeks
    void Read(void* data, int count);
    void SkipValue();       // one value of any tag; vaList/vaCollection up to their closing vaNull
    bool EndOfStream();     // no more bytes
    // Refuses (EReadError) a count of values, each at least one byte, that the rest of a device
    // of known size cannot hold: checked before anything is made for them.
    void CheckCount(qint64 count) { checkCount(count); }
    void FinishReading();   // repositions the device now; reading may go on afterwards

    QIODevice& stream() { return stream_; }

private:
    bool fill(qint64 needed);
    void need(void* out, qint64 count);
    uint8_t readByte();
    int32_t readInt32();
    QByteArray readPayload(qint64 count);
    void skipBytes(qint64 count);
    void checkCount(qint64 count);
    [[noreturn]] static void invalid();
    [[noreturn]] static void readError();

    QIODevice& stream_;
    QByteArray buffer_;
    int bufSize_;
    qsizetype pos_ = 0;
    qint64 bufStart_ = 0; // device position of buffer_[0]
};

// Copies exactly the ten value bytes of an 80-bit extended float.
void ExtendedToBytes(long double v, unsigned char out[10]);
long double BytesToExtended(const unsigned char in[10]);
