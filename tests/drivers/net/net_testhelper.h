#pragma once
// Passes of a network driver with the event loop in between, and the peers the tests start.

#include "hardware/iointerface.h"
#include "tests/support/freierport.h"
#include "tests/support/verbindungsflut.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <vector>
#include <functional>
#include <memory>

namespace nettest {

// One pass as a run makes it: queued socket events first, then the driver's step.
inline void pass(TIOInterface& d)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    d.MachEsJetzt();
}

// Passes until done() holds (true) or timeoutMs of real time have gone (false): a deadline that
// a loaded machine stopped for seconds now and then does not reach.
inline bool passesUntil(TIOInterface& d, const std::function<bool()>& done, int timeoutMs = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        pass(d);
        QThread::usleep(200);
    }
    return true;
}

// n passes with the event loop turning.
inline void passes(TIOInterface& d, int n)
{
    for (int i = 0; i < n; ++i) {
        pass(d);
        QThread::usleep(200);
    }
}

// A falling edge on a circuit-driven pin: high for one pass, then low for one.
inline void flanke(TIOInterface& d, TPin& clk)
{
    clk.SetStatus(5.0L);
    pass(d);
    clk.SetStatus(0);
    pass(d);
}

inline uint16_t freierPort() { return FreierTcpPort(); }

// Debian's pymodbus as a Modbus server (tests/drivers/net/modbus_peer.py); see there for the
// values its tables hold.
class ModbusPeer {
public:
    // TCP on a free loopback port.
    ModbusPeer() { start({QStringLiteral("tcp")}); }
    // RTU (or ASCII) on a serial device.
    ModbusPeer(const QString& device, int baud, bool ascii = false)
    {
        start({ascii ? QStringLiteral("ascii") : QStringLiteral("rtu"), device, QString::number(baud)});
    }
    ~ModbusPeer()
    {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
    bool ok() const { return ok_; }
    uint16_t port() const { return port_; }
    QByteArray fehler() { return proc_.readAllStandardError(); }

private:
    void start(QStringList args)
    {
        args.prepend(QStringLiteral(TESSEL_MODBUS_PEER));
        proc_.start(QStringLiteral("/usr/bin/python3"), args);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && proc_.state() != QProcess::NotRunning) {
            proc_.waitForReadyRead(100);
            while (proc_.canReadLine()) {
                const QByteArray zeile = proc_.readLine().trimmed();
                if (zeile.startsWith("PORT ")) {
                    port_ = uint16_t(zeile.mid(5).toUInt());
                    ok_ = true;
                    return;
                }
                if (zeile == "READY") {
                    ok_ = true;
                    return;
                }
            }
        }
    }
    QProcess proc_;
    bool ok_ = false;
    uint16_t port_ = 0;
};

using testkit::VerbindungsFlut;

} // namespace nettest
