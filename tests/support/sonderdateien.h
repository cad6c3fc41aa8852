#pragma once
// Special files in a test's own folder, for tests that a save leaves them alone: a FIFO always,
// and a character device with the null device's numbers when the test may make one (as root).

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <vector>

struct TSonderDatei {
    QString Pfad;
    const char* Art;
};

inline std::vector<TSonderDatei> SonderDateienAnlegen(const QString& Ordner)
{
    std::vector<TSonderDatei> d;
    const QString fifo = QDir(Ordner).filePath(QStringLiteral("fifo"));
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0)
        d.push_back({fifo, "FIFO"});
    const QString geraet = QDir(Ordner).filePath(QStringLiteral("geraet"));
    if (::mknod(QFile::encodeName(geraet).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        d.push_back({geraet, "Geraet"});
    return d;
}

// Still the node it was made as, not a regular file put in its place.
inline bool IstNochSonderdatei(const QString& Pfad)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(Pfad).constData(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}
