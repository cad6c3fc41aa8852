#pragma once
// Whether a process of a test catches a signal yet: its handler is installed (the "SigCgt" mask
// in /proc). A signal sent before would end the process by default, so a test that ends a program
// by a signal waits for this first.

#include <QFile>
#include <QString>

#include <csignal>
#include <sys/types.h>

inline bool signalGefangen(qint64 pid, int sig)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& zeile : f.readAll().split('\n'))
        if (zeile.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong maske = zeile.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (maske >> (sig - 1)) & 1u;
        }
    return false;
}

// Sends `sig` to the process `pid` of a test. A process that never started or has ended has pid
// 0 in QProcess, and kill(0, …) would reach this test's whole process group (the test runner and
// every test beside it): refused.
inline bool signalSenden(qint64 pid, int sig)
{
    return pid > 0 && ::kill(pid_t(pid), sig) == 0;
}
