// The value stream reader: the input is read as a stream of tagged values, each with the read
// its tag asks for, from a buffer with read-ahead and from a pipe without it. Every read either
// succeeds or raises EReadError, and a forged length never makes the reader allocate for it.

#include "base/typedstream.h"

#include "tests/core/typedstream_testdevice.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void typedstreamFuzzLesen(QIODevice& d, int puffer)
{
    try {
        TReader r(d, puffer);
        while (!r.EndOfStream()) {
            switch (r.NextValue()) {
            case vaInt8:
            case vaInt16:
            case vaInt32:
                r.ReadInteger();
                break;
            case vaInt64:
                r.ReadInt64();
                break;
            case vaExtended:
                r.ReadFloat();
                break;
            case vaFalse:
            case vaTrue:
                r.ReadBoolean();
                break;
            case vaString:
            case vaLString:
            case vaWString:
            case vaUTF8String:
                r.ReadString();
                break;
            default:
                r.SkipValue();
                break;
            }
        }
    } catch (const EReadError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Small read-ahead buffers put value boundaries across refills.
    const int puffer = size > 0 ? 1 + data[0] % 64 : 1;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    typedstreamFuzzLesen(buffer, puffer);
    TypedStreamPipeDevice pipe(bytes);
    typedstreamFuzzLesen(pipe, puffer);
    return 0;
}
