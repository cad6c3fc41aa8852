#pragma once
// A pipe-like device over fixed bytes: sequential, no seek, no known size.

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>

class TypedStreamPipeDevice : public QIODevice {
public:
    explicit TypedStreamPipeDevice(QByteArray data)
        : data_(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return (data_.size() - offset_) + QIODevice::bytesAvailable(); }
    // Bytes the device itself has handed out (the QIODevice layer may hold some of them).
    qint64 delivered() const { return offset_; }
    qint64 largestRequest() const { return largestRequest_; }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        largestRequest_ = std::max(largestRequest_, max);
        const qint64 n = std::min<qint64>(max, data_.size() - offset_);
        if (n <= 0)
            return 0;
        std::memcpy(out, data_.constData() + offset_, n);
        offset_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 offset_ = 0;
    qint64 largestRequest_ = 0;
};

// A QBuffer that remembers the largest read asked of it: a reader that believed a forged length
// would ask for gigabytes.
class TypedStreamWatchedBuffer : public QBuffer {
public:
    explicit TypedStreamWatchedBuffer(const QByteArray& data)
    {
        setData(data);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 largestRequest() const { return largestRequest_; }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        largestRequest_ = std::max(largestRequest_, max);
        return QBuffer::readData(out, max);
    }

private:
    qint64 largestRequest_ = 0;
};
