/*
 * Collects a descriptor's bytes by repeated reads from its current position.
 */
#include "platform/descriptorbytes.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

QByteArray readAllOf(int fd, qint64 limit)
{
    QByteArray bytes;
    char chunk[65536];
    // At exactly `limit` bytes one more read follows, showing whether more exists.
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(chunk, n);
    }
    return bytes;
}

} // namespace platform
