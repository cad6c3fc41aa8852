#pragma once
// A driver's record written into bytes and read back from them.

#include "base/typedstream.h"
#include "hardware/iointerface.h"

#include <QBuffer>
#include <QByteArray>

inline QByteArray ComRecordBytes(TIOInterface& d)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    TWriter w(buffer, 2000);
    d.writeToStream(w);
    w.FlushBuffer();
    return data;
}

inline void ComRecordLesen(TIOInterface& d, QByteArray data)
{
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TReader r(buffer, 2000);
    d.readFromStream(r);
}
