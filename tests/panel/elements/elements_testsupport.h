#pragma once
// Records, the scripted property dialog and the language for the element tests.

#include "tests/core/skriptdialog_testhelper.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/fp_element.h"
#include "tests/panel/bildtakt_testhelper.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QByteArray>
#include <functional>
#include <ostream>
#include "tests/support/qtprint.h"
#include "tests/support/sprachwahl.h"


// A record written by fill, with a sentinel after it (unless told not to).
inline QByteArray ElRecord(const std::function<void(TWriter&)>& fill, bool MitEnde = true)
{
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    {
        TWriter w(buf);
        fill(w);
        if (MitEnde)
            w.WriteInteger(int32_t(4711));
    }
    return data;
}

// Reads data with read; true when the reader stopped right before the sentinel.
inline bool ElRead(const QByteArray& data, const std::function<void(TReader&)>& read)
{
    QByteArray copy = data;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    TReader r(buf);
    read(r);
    return r.ReadInteger() == 4711;
}

// The element painted on its own onto Grund.
inline QImage ElBild(TFP_Element& e, QRgb Grund)
{
    QImage b(e.size(), QImage::Format_RGB32);
    b.fill(Grund);
    QPainter p(&b);
    e.Paint(p);
    return b;
}

// The language for one test; the one before afterwards.
using ElSprache = TestSprache;
