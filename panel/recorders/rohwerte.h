#pragma once
// Fields the recorder records hold raw, outside the typed encoding: 16-bit sizes, 4-byte
// colours, 48-bit reals and short strings of at most 10 characters in the 8-bit code page.

#include "base/real48.h"
#include "base/typedstream.h"
#include "platform/ansicodepage.h"

#include <QString>
#include <QtEndian>
#include <algorithm>
#include <cstdint>

inline int16_t RohInt16Lesen(TReader& r)
{
    int16_t v = 0;
    r.Read(&v, 2);
    return qFromLittleEndian(v);
}

inline void RohInt16Schreiben(TWriter& w, int16_t v)
{
    const int16_t le = qToLittleEndian(v);
    w.Write(&le, 2);
}

inline int32_t RohInt32Lesen(TReader& r)
{
    int32_t v = 0;
    r.Read(&v, 4);
    return qFromLittleEndian(v);
}

inline void RohInt32Schreiben(TWriter& w, int32_t v)
{
    const int32_t le = qToLittleEndian(v);
    w.Write(&le, 4);
}

inline long double RohReal48Lesen(TReader& r)
{
    TReal48 b{};
    r.Read(b.data(), 6);
    return Real48Wert(b);
}

// A value beyond the format is written as 0.
inline void RohReal48Schreiben(TWriter& w, long double x)
{
    const TReal48 b = Real48Aus(x).value_or(TReal48{});
    w.Write(b.data(), 6);
}

inline QString RohKurztextLesen(TReader& r)
{
    uint8_t b[11] = {};
    r.Read(b, 11);
    return platform::fromAnsi(reinterpret_cast<const char*>(b + 1), std::min<int>(b[0], 10));
}

inline void RohKurztextSchreiben(TWriter& w, const QString& s)
{
    uint8_t b[11] = {}; // what lies past the text's length is zeros
    const QByteArray a = platform::toAnsi(s).left(10);
    b[0] = uint8_t(a.size());
    std::copy(a.begin(), a.end(), b + 1);
    w.Write(b, 11);
}
