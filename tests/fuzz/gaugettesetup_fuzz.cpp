// The logger's settings file "setup.ini" (a USB flag, then the meter driver's record): anything is
// either refused with a reason or gives a meter whose settings, written and read again, write the
// same bytes.

#include "gaugette/setup.h"
#include "hardware/iointerface.h"

#include "fuzzanwendung.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray setupFuzzLies(const QString& datei)
{
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* ordner = [] {
        FuzzAnwendung<QApplication>("fuzz_gaugettesetup");
        return new QTemporaryDir;
    }();
    const QString ein = ordner->filePath(QStringLiteral("ein.ini"));
    const QString eins = ordner->filePath(QStringLiteral("eins.ini"));
    const QString zwei = ordner->filePath(QStringLiteral("zwei.ini"));
    {
        QFile f(ein);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    logger::TSetup s;
    QString fehler;
    if (!logger::SetupLesen(ein, s, fehler)) {
        if (fehler.isEmpty() || s.Treiber)
            __builtin_trap();
        return 0;
    }
    if (!s.Treiber || !logger::SetupSchreiben(eins, s.USBFlag, *s.Treiber, fehler))
        __builtin_trap();
    logger::TSetup t;
    if (!logger::SetupLesen(eins, t, fehler) || t.USBFlag != s.USBFlag ||
        !logger::SetupSchreiben(zwei, t.USBFlag, *t.Treiber, fehler) || setupFuzzLies(eins) != setupFuzzLies(zwei))
        __builtin_trap();
    return 0;
}
