#pragma once
// A Modbus TCP server of a test's own on 127.0.0.1: it gathers each request by its MBAP length,
// records it and answers as the test says (on the thread that made it, served by its event loop).
//
//   serialkit::ModbusTcpFake srv;                       // a free port: srv.port()
//   srv.antwort = [](QTcpSocket& s, const QByteArray& a) { s.write(ModbusTcpFake::registerAntwort(a)); };
//   srv.anfragen;                                       // every request, in order

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <vector>

namespace serialkit {

class ModbusTcpFake {
public:
    using Antwort = std::function<void(QTcpSocket& s, const QByteArray& anfrage)>;
    ModbusTcpFake()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                sockets.push_back(s);
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    puffer += s->readAll();
                    while (puffer.size() >= 6 && puffer.size() >= 6 + (uint8_t(puffer[4]) << 8 | uint8_t(puffer[5]))) {
                        const int n = 6 + (uint8_t(puffer[4]) << 8 | uint8_t(puffer[5]));
                        const QByteArray a = puffer.left(n);
                        puffer.remove(0, n);
                        anfragen.push_back(a);
                        if (antwort)
                            antwort(*s, a);
                    }
                });
            }
        });
    }
    // A good reply to a read of holding registers: register k holds 100 + k.
    static QByteArray registerAntwort(const QByteArray& a, int kopfAenderung = 0)
    {
        const int anzahl = uint8_t(a[10]) << 8 | uint8_t(a[11]);
        QByteArray r = a.left(4);
        const int laenge = 3 + 2 * anzahl;
        r.append(char(laenge >> 8)).append(char(laenge + kopfAenderung));
        r.append(a[6]).append(a[7]).append(char(2 * anzahl));
        for (int k = 0; k < anzahl; ++k)
            r.append(char(0)).append(char(100 + k));
        return r;
    }
    // The transaction id of a request or reply.
    static uint16_t transaktion(const QByteArray& rahmen) { return uint16_t(uint8_t(rahmen[0]) << 8 | uint8_t(rahmen[1])); }
    uint16_t port() const { return server.serverPort(); }

    QTcpServer server;
    std::vector<QTcpSocket*> sockets;
    std::vector<QByteArray> anfragen;
    QByteArray puffer;
    Antwort antwort;
};

} // namespace serialkit
