#pragma once
// Records written into bytes and read back from them, as the tests of every record need.

#include "base/typedstream.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QBuffer>
#include <QByteArray>
#include <functional>

// What body writes, flushed.
inline QByteArray StreamBytes(const std::function<void(TWriter&)>& body)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        TWriter w(buffer);
        body(w);
    }
    FuzzKorpusAblegen("typedstream", data);
    return data;
}

// body reads data from its start; returns how many bytes it left unread.
inline qint64 ReadBytes(QByteArray data, const std::function<void(TReader&)>& body)
{
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    qint64 rest = 0;
    {
        TReader r(buffer);
        body(r);
        r.FinishReading();
        rest = buffer.size() - buffer.pos();
    }
    return rest;
}
