#pragma once
// Reading a whole file through a descriptor of one's own (one opened relative to a checked
// folder, or a kernel table under /proc, which has no size to ask for).

#include <QByteArray>

#include <limits>

namespace platform {

// All of the descriptor's bytes, up to `limit` and the rest of the read that passed it (so a
// caller can tell a longer file). An interrupted read is tried again; a failed one ends it.
QByteArray readAllOf(int fd, qint64 limit = std::numeric_limits<qint64>::max());

} // namespace platform
