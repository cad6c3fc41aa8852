#pragma once
// Whether a process of a test catches a signal yet: its handler is installed (the "SigCgt" mask
// in /proc). A signal sent before would end the process by default, so a test that ends a program
// by a signal waits for this first.

#include <QFile>
#include <QString>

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
