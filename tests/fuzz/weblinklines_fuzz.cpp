// The web link's line reader on the server: the input is what a panel sends, delivered in pieces
// whose sizes the first byte picks. Every line goes through the peer check and the number reader.

#include "platform/peercheck.h"
#include "webserver/linereader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    TLineReader reader(256);
    platform::PeerCheck check(platform::PeerCheck::Role::Server, QByteArray(32, 'k'));
    check.firstLine();
    QByteArray line;
    for (qsizetype at = 0; at < bytes.size() && !reader.Overlong(); at += piece) {
        reader.Append(bytes.mid(at, piece));
        while (reader.Next(line)) {
            if (line.size() > 256 || line.contains('\n'))
                __builtin_trap();
            check.take(line);
            ParseWireInteger(line);
        }
    }
    return 0;
}
