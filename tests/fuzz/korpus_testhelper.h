#pragma once
// Bytes a test writes are kept as seeds of a fuzz target when TESSEL_FUZZ_KORPUS names a folder
// (scripts/fuzz-korpus.sh fills tests/fuzz/corpus/ this way): <folder>/<target>/<SHA-1>. Without
// the variable nothing happens. Larger files are left out: the corpus stays small.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>

inline void FuzzKorpusAblegen(const char* Ziel, const QByteArray& Daten)
{
    const QString ordner = qEnvironmentVariable("TESSEL_FUZZ_KORPUS");
    if (ordner.isEmpty() || Daten.isEmpty() || Daten.size() > 4096)
        return;
    QDir d(ordner);
    const QString ziel = QString::fromLatin1(Ziel);
    if (!d.mkpath(ziel))
        return;
    const QByteArray name = QCryptographicHash::hash(Daten, QCryptographicHash::Sha1).toHex();
    QFile f(d.filePath(ziel + QLatin1Char('/') + QString::fromLatin1(name)));
    if (f.open(QIODevice::WriteOnly))
        f.write(Daten);
}

// A project file's header (edition 2, version Version) in front of a circuit section.
inline QByteArray FuzzKorpusProjekt(uint8_t Version, const QByteArray& Inhalt)
{
    return QByteArray::fromHex("020000") + char(Version) + '\0' + Inhalt;
}
