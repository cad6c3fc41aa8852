// The HTTP request reader: the input is what a browser sends, delivered in pieces whose sizes the
// first byte picks. Every request taken keeps within the bounds, and its query is read; a bad
// request ends the reading for good.

#include "webserver/httprequest.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    THttpLimits limits;
    limits.MaxRequestLine = 256;
    limits.MaxHeaders = 512;
    limits.MaxBody = 128;
    THttpRequestReader reader(limits);
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        THttpRequestReader::State state = reader.Append(bytes.mid(at, piece));
        while (state == THttpRequestReader::State::Complete) {
            const THttpRequest r = reader.Take();
            if (r.Target.size() > limits.MaxRequestLine || r.Body.size() > limits.MaxBody)
                __builtin_trap();
            QueryValue(r.RawQuery(), "ClientNo");
            PercentDecode(r.RawPath(), false);
            state = reader.Append({});
        }
        if (state == THttpRequestReader::State::Bad || state == THttpRequestReader::State::TooLarge) {
            // The server ends the connection here; nothing after it is ever read as a request.
            if (reader.Append(bytes) != state || reader.Room() != 0 || reader.Complete())
                __builtin_trap();
            break;
        }
    }
    return 0;
}
