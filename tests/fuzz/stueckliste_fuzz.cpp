// A components list loaded as a text file into the list window (UTF-8, or the Windows code page
// of older lists): what the window shows, saved and loaded again, shows the same.

#include "app/slist.h"

#include "fuzzanwendung.h"
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* ordner = [] {
        FuzzAnwendung<QApplication>("fuzz_stueckliste");
        return new QTemporaryDir;
    }();
    const QString ein = ordner->filePath(QStringLiteral("ein.txt"));
    const QString aus = ordner->filePath(QStringLiteral("aus.txt"));
    {
        QFile f(ein);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TSList liste;
    QString fehler;
    if (!liste.LadeDatei(ein, fehler))
        __builtin_trap();
    const QString gezeigt = liste.Memo->toPlainText();
    if (!liste.SpeichereDatei(aus, fehler) || !liste.LadeDatei(aus, fehler) || liste.Memo->toPlainText() != gezeigt)
        __builtin_trap();
    if (liste.Zeilen().join(QLatin1Char('\n')) != gezeigt)
        __builtin_trap();
    return 0;
}
