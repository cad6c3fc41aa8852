#pragma once
// A loopback TCP port that was free a moment ago, for a server a test starts later (in this
// process or another program); 0 when none could be had.

#include <QHostAddress>
#include <QTcpServer>

#include <cstdint>

inline uint16_t FreierTcpPort()
{
    QTcpServer frei;
    return frei.listen(QHostAddress::LocalHost, 0) ? frei.serverPort() : 0;
}

// Starts a server on a port free a moment ago: another test may take that port first (a client
// socket's own port, say), so a refused start tries another. The port it runs on, 0 for none.
template <class Starte> uint16_t MitFreiemPort(Starte&& starte)
{
    for (int versuch = 0; versuch < 10; ++versuch)
        if (const uint16_t port = FreierTcpPort(); port != 0 && starte(port))
            return port;
    return 0;
}
