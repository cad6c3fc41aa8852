#include "platform/peerprogram.h"
#include "platform/descriptorbytes.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// "0100007F:1F90" as /proc/net/tcp writes 127.0.0.1:8080 (the address in the host's byte order).
QByteArray procAddress(quint32 a, quint16 port)
{
    const quint32 raw = qToBigEndian(a);
    quint32 host = 0;
    std::memcpy(&host, &raw, 4); // the bytes in network order, read as the machine reads them
    return QByteArray::number(host, 16).toUpper().rightJustified(8, '0') + ':'
         + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
}

} // namespace

QByteArray localPeerProgram(quint32 peer, quint16 peerPort, quint32 local, quint16 localPort)
{
    const QByteArray from = procAddress(peer, peerPort);
    const QByteArray to = procAddress(local, localPort);
    // The kernel hands the table out a page at a time; while other connections come and go
    // between two pages a line can be missed, so a table without ours is read again.
    QByteArray inode;
    uint owner = 0;
    for (int versuch = 0; versuch < 5 && inode.isEmpty(); ++versuch) {
        const int fd = ::open("/proc/net/tcp", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
        const QByteArray tabelle = readAllOf(fd);
        ::close(fd);
        const QList<QByteArray> zeilen = tabelle.split('\n');
        for (qsizetype i = 1; i < zeilen.size(); ++i) { // line 0: the column names
            const QList<QByteArray> f = zeilen[i].simplified().split(' ');
            if (f.size() > 9 && f[1] == from && f[2] == to) {
                owner = f[7].toUInt();
                inode = f[9];
                break;
            }
        }
    }
    if (inode.isEmpty() || inode == "0" || owner != ::getuid())
        return {};
    const QByteArray wanted = "socket:[" + inode + ']';
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return {};
    QByteArray found;
    while (const dirent* p = ::readdir(proc)) {
        if (p->d_name[0] < '1' || p->d_name[0] > '9')
            continue;
        const QByteArray base = QByteArray("/proc/") + p->d_name;
        struct stat st {};
        if (::stat(base.constData(), &st) != 0 || st.st_uid != owner)
            continue;
        DIR* fds = ::opendir((base + "/fd").constData());
        if (!fds)
            continue;
        bool holds = false;
        while (const dirent* f = ::readdir(fds)) {
            char target[64];
            const ssize_t n = ::readlinkat(::dirfd(fds), f->d_name, target, sizeof target);
            if (n == wanted.size() && std::memcmp(target, wanted.constData(), size_t(n)) == 0) {
                holds = true;
                break;
            }
        }
        ::closedir(fds);
        if (!holds)
            continue;
        char exe[4096];
        const ssize_t e = ::readlink((base + "/exe").constData(), exe, sizeof exe);
        QFile cmdline(QString::fromLatin1(base + "/cmdline"));
        if (e > 0 && cmdline.open(QIODevice::ReadOnly))
            found = QByteArray(exe, e) + '\0' + cmdline.readAll();
        // A holder that cannot be read (ending, or a child not yet become its own program)
        // does not end the search: the program that owns the socket comes too.
        if (!found.isEmpty())
            break;
    }
    ::closedir(proc);
    return found;
}

} // namespace platform
