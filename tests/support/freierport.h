#pragma once
// A loopback TCP port that was free a moment ago, for a server a test starts later (in this
// process or another program); 0 when none could be had.

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include <cstdint>
#include <random>

// The port is taken below the range the system hands out by itself (to port 0 and to the local
// end of every connection): a client socket of this or another test cannot take it before the
// server starts, nor connect to itself on it while nobody listens there yet. Where that range
// leaves too little room below it, the system's choice serves.
inline uint16_t FreierTcpPort()
{
    QFile bereich(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    int unten = 0;
    if (bereich.open(QIODevice::ReadOnly))
        unten = bereich.readAll().simplified().split(' ').value(0).toInt();
    constexpr int ab = 10000;
    if (unten > ab + 1000) {
        static std::mt19937 zufall{std::random_device{}()};
        std::uniform_int_distribution<int> wahl(ab, unten - 1);
        for (int versuch = 0; versuch < 100; ++versuch) {
            const auto port = uint16_t(wahl(zufall));
            QTcpServer probe;
            if (probe.listen(QHostAddress::LocalHost, port))
                return port;
        }
    }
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
