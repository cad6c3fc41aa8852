// The ini reader: the input is an ini file (any encoding the reader detects); every section and
// key is listed and each value read in every type.

#include "platform/inifile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir ordner;
    const QString pfad = ordner.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile f(pfad);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    platform::IniFile ini(pfad);
    for (const QString& s : ini.sections())
        for (const QString& k : ini.keys(s)) {
            ini.readString(s, k, QString());
            ini.readInteger(s, k, 0);
            ini.readBool(s, k, false);
            ini.readFloat(s, k, 0.0);
        }
    return 0;
}
