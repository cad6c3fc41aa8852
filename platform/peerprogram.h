#pragma once
// Which program holds the other end of a TCP connection on this machine: found through the
// kernel's table of TCP sockets and the descriptors of the processes of the socket's owner.

#include <QByteArray>

namespace platform {

// The program at `peer` (a local IPv4 address, as a number) connected to `local`: its executable, a NUL, and
// its command line (arguments NUL-separated), so a program started again with the same arguments
// is the same program. Empty when it cannot be known (another user's process, no /proc).
QByteArray localPeerProgram(quint32 peer, quint16 peerPort, quint32 local, quint16 localPort);

} // namespace platform
