#pragma once
// Debian's snmpd as the agent of the SNMP driver tests: started unprivileged on a free loopback
// port with a configuration of its own in a temporary folder, no MIB files, communities "public"
// (read) and "private" (write) for 127.0.0.1 on a view of both Teracom enterprise subtrees.
// Object ids below one of the two prefixes are answered by tests/drivers/net/teracom_agent.py
// from a values file; the other subtree has no handler, so asking there gets noSuchName.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>
#include <map>

#include <sched.h>
#include <unistd.h>

namespace snmptest {

// Whether a UDP socket is bound to 127.0.0.1:port (from /proc/net/udp: "0100007F:PORT", hex).
inline bool udpPortBelegt(uint16_t port)
{
    QFile f(QStringLiteral("/proc/net/udp"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray gesucht = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& zeile : f.readAll().split('\n')) {
        const QList<QByteArray> felder = zeile.simplified().split(' ');
        if (felder.size() > 1 && felder[1] == gesucht)
            return true;
    }
    return false;
}

// A UDP port on loopback that nobody uses right now.
inline uint16_t freierUdpPort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

class SnmpAgent {
public:
    // enterprise: "17095" or "38783"; values: full object id (leading dot) -> "integer 1" etc.
    // offCaller: the agent and its handler run on the processors the caller is not bound to
    // (when it is bound to some), as a device on the network would: a benchmark pinned to one
    // core then measures its own work, not the agent's.
    SnmpAgent(const QString& enterprise, const std::map<QString, QString>& values, bool offCaller = false)
    {
        port_ = freierUdpPort();
        {
            QFile f(dir_.filePath(QStringLiteral("values")));
            f.open(QIODevice::WriteOnly);
            for (const auto& [oid, v] : values)
                f.write((oid + u' ' + v + u'\n').toUtf8());
        }
        QFile::resize(logPfad(), 0);
        QFile c(dir_.filePath(QStringLiteral("snmpd.conf")));
        c.open(QIODevice::WriteOnly);
        c.write(QStringLiteral("agentaddress udp:127.0.0.1:%1\n"
                               "view tv included .1.3.6.1.4.1.17095\n"
                               "view tv included .1.3.6.1.4.1.38783\n"
                               "rocommunity public 127.0.0.1 -V tv\n"
                               "rwcommunity private 127.0.0.1 -V tv\n"
                               "pass_persist .1.3.6.1.4.1.%2 /usr/bin/python3 %3 %4 %5\n")
                    .arg(port_)
                    .arg(enterprise, QStringLiteral(TESSEL_TERACOM_AGENT), dir_.filePath(QStringLiteral("values")),
                         logPfad())
                    .toUtf8());
        c.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIBS"), QString());
        env.insert(QStringLiteral("MIBDIRS"), dir_.path());
        env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), dir_.filePath(QStringLiteral("persist")));
        proc_.setProcessEnvironment(env);
        cpu_set_t anderswo;
        if (offCaller && andereKerne(anderswo))
            proc_.setChildProcessModifier([anderswo] { sched_setaffinity(0, sizeof anderswo, &anderswo); });
        proc_.setProcessChannelMode(QProcess::MergedChannels);
        proc_.start(QStringLiteral("/usr/sbin/snmpd"),
                    {QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-c"), c.fileName(),
                     QStringLiteral("-Lf"), dir_.filePath(QStringLiteral("snmpd.log")), QStringLiteral("-p"),
                     dir_.filePath(QStringLiteral("snmpd.pid")), QStringLiteral("-M"), dir_.path()});
        // Up once the port is taken. Looked up in the kernel's table rather than by binding it
        // ourselves, which could take the port from under the agent starting.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && proc_.state() != QProcess::NotRunning) {
            if (udpPortBelegt(port_)) {
                ok_ = true;
                break;
            }
            proc_.waitForFinished(20); // notices an agent that gave up
        }
    }
    ~SnmpAgent()
    {
        proc_.terminate();
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
    bool ok() const { return ok_; }
    uint16_t port() const { return port_; }
    qint64 pid() const { return proc_.processId(); }
    QString logPfad() const { return dir_.filePath(QStringLiteral("agent.log")); }
    // What arrived so far, a line per GET or SET.
    QStringList log() const
    {
        QFile f(logPfad());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList sets() const { return log().filter(QStringLiteral("SET ")); }
    QStringList gets() const { return log().filter(QStringLiteral("GET ")); }
    QString snmpdLog() const
    {
        QFile f(dir_.filePath(QStringLiteral("snmpd.log")));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

private:
    // The online processors the calling thread is not bound to; false when that leaves none.
    static bool andereKerne(cpu_set_t& out)
    {
        cpu_set_t eigene;
        CPU_ZERO(&out);
        if (sched_getaffinity(0, sizeof eigene, &eigene) != 0)
            return false;
        const int n = std::min(int(sysconf(_SC_NPROCESSORS_ONLN)), CPU_SETSIZE);
        for (int i = 0; i < n; ++i)
            if (!CPU_ISSET(i, &eigene))
                CPU_SET(i, &out);
        return CPU_COUNT(&out) > 0;
    }

    QTemporaryDir dir_;
    QProcess proc_;
    uint16_t port_ = 0;
    bool ok_ = false;
};

// A bound UDP socket that never answers: a dead device.
class StummerAgent {
public:
    StummerAgent() { sock_.bind(QHostAddress::LocalHost, 0); }
    uint16_t port() const { return sock_.localPort(); }
    QUdpSocket& socket() { return sock_; }

private:
    QUdpSocket sock_;
};

} // namespace snmptest
