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
