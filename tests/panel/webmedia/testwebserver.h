/*
 * Answers requests from the event loop of the thread that made the server, so a client in that
 * thread gets its page only while the test waits with the loop running. Each plain http socket
 * goes through bedienen, which gathers bytes until the request header is complete, takes the path
 * from it and sends the stored answer, a 404 or the slow page. The https side starts on demand
 * with HttpsStarten and gives one fixed answer whatever the path.
 */
#pragma once
// A small HTTP server of the tests' own on a free loopback port, with https beside it on a
// self-signed certificate made for the test. Routes are set per test; "/langsam" sends its page
// one byte every 10 ms.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

class TestWebServer : public QObject {
public:
    TestWebServer()
    {
        connect(&fHttp, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting sockets, so the queue is emptied each time.
            while (QTcpSocket* s = fHttp.nextPendingConnection())
                bedienen(s);
        });
        fHttp.listen(QHostAddress::LocalHost, 0);
    }

    quint16 Port() const { return fHttp.serverPort(); }
    QString Url(const QString& Pfad) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(Pfad); }

    // A complete answer (status line, headers, body) for a path.
    void Route(const QByteArray& Pfad, const QByteArray& Antwort) { fRouten.insert(Pfad, Antwort); }
    static QByteArray Html(const QByteArray& Body)
    {
        // Content-Length must count bytes, which size() of a QByteArray does: an "ä" in UTF-8
        // counts as 2.
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
               QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n" + Body;
    }

    // Starts https with a certificate signed by nobody; false when openssl is missing.
    bool HttpsStarten(const QByteArray& Antwort)
    {
        const QString cert = fDir.filePath(QStringLiteral("cert.pem"));
        const QString key = fDir.filePath(QStringLiteral("key.pem"));
        const int r = QProcess::execute(QStringLiteral("openssl"),
                                        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                         "/CN=127.0.0.1", "-keyout", key, "-out", cert});
        // The exit code of openssl, or a negative value when it could not be started or crashed.
        if (r != 0)
            return false;
        QFile c(cert), k(key);
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration konf = QSslConfiguration::defaultConfiguration();
        konf.setLocalCertificate(QSslCertificate(c.readAll()));
        konf.setPrivateKey(QSslKey(k.readAll(), QSsl::Rsa));
        fHttps.setSslConfiguration(konf);
        fHttpsAntwort = Antwort;
        // A QSslServer queues a socket only once its handshake is done, which is later than
        // newConnection; this signal comes when the socket can be fetched.
        connect(&fHttps, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = fHttps.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [s, this] {
                    if (s->readAll().contains("\r\n\r\n")) {
                        // Counts decrypted requests only: a client that breaks off at the
                        // certificate leaves this at 0.
                        ++HttpsAnfragen;
                        s->write(fHttpsAntwort);
                        s->disconnectFromHost();
                    }
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        return fHttps.listen(QHostAddress::LocalHost, 0);
    }
    QString HttpsUrl() const { return QStringLiteral("https://127.0.0.1:%1/").arg(fHttps.serverPort()); }

    int Anfragen = 0;
    int HttpsAnfragen = 0;

private:
    void bedienen(QTcpSocket* s)
    {
        // One buffer per connection, because a request may arrive in pieces; the disconnected
        // handler frees it.
        auto* puffer = new QByteArray;
        connect(s, &QTcpSocket::disconnected, s, [s, puffer] {
            delete puffer;
            s->deleteLater();
        });
        connect(s, &QTcpSocket::readyRead, s, [this, s, puffer] {
            puffer->append(s->readAll());
            if (!puffer->contains("\r\n\r\n") || puffer->isEmpty())
                return;
            ++Anfragen;
            // "GET /seite HTTP/1.1" split at the spaces has "/seite" at index 1.
            const QByteArray pfad = puffer->split(' ').value(1);
            puffer->clear();
            if (pfad == "/langsam") {
                langsam(s);
                return;
            }
            s->write(fRouten.value(pfad, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
            // Qt still sends what is waiting to be written before it closes the connection.
            s->disconnectFromHost();
        });
    }
    // One byte every 10 ms, for a long while.
    void langsam(QTcpSocket* s)
    {
        // Without a Content-Length only the closing of the connection ends this page, so the
        // browser stays busy until it breaks off.
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n<html><body>");
        // A child of the socket, so the ticking ends when the socket is deleted.
        auto* t = new QTimer(s);
        connect(t, &QTimer::timeout, s, [s] { s->write("x"); });
        t->start(10);
    }

    QTcpServer fHttp;
    QSslServer fHttps;
    QByteArray fHttpsAntwort;
    QHash<QByteArray, QByteArray> fRouten;
    QTemporaryDir fDir;
};
