// The serial port list from the port table and sysfs: the input gives, between zero bytes, the
// port table "COMPORTS.INI", a USB adapter's product and maker names, a UART's type and the name
// of the adapter's by-id link, laid out as a small /dev and /sys. The list names each COM number
// once, in order, with the device it leads to; the table written back reads as it was.

#include "drivers/serial/comports.h"
#include "drivers/serial/serialportlist.h"
#include "tests/support/comsandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The tree is made once; each input gives the adapter, the UART and the table anew.
    static QTemporaryDir* ordner = [] {
        serialkit::ensureApplication();
        return new QTemporaryDir;
    }();
    static serialkit::FakeDevTree baum(ordner->path());
    QList<QByteArray> teile = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    while (teile.size() < 5)
        teile << QByteArray();
    QString byId = QString::fromUtf8(teile[4]).remove(QLatin1Char('/'));
    if (byId == QLatin1String(".") || byId == QLatin1String(".."))
        byId.clear();
    baum.remove(QStringLiteral("ttyUSB0"));
    baum.addUsb(QStringLiteral("ttyUSB0"), QString::fromUtf8(teile[1]), QString::fromUtf8(teile[2]), byId);
    baum.addUart(QStringLiteral("ttyS0"), teile[3].isEmpty() ? 0 : uint8_t(teile[3][0]) % 20);
    const QString ini = ordner->filePath(QStringLiteral("Settings/COMPORTS.INI"));
    QDir().mkpath(QFileInfo(ini).path());
    if (QFile f(ini); f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(teile[0]);

    TComPortTabelle& tabelle = ComPorts();
    tabelle.SetWurzeln({baum.dev(), baum.sys()});
    tabelle.Laden(ini);
    const TSerialPortListEnhanced liste;
    int vorher = 0;
    for (int i = 0; i < liste.PortCount(); ++i) {
        bool ok = false;
        const int com = liste.PortNames(i).mid(3).toInt(&ok);
        if (!liste.PortNames(i).startsWith(QLatin1String("COM")) || !ok || com <= vorher || com > TComPortTabelle::MaxCom)
            __builtin_trap();
        vorher = com;
        if (!liste.FriendlyNames(i).endsWith(QLatin1Char(')')) || liste.SymbolicNames(i) != tabelle.Pfad(com))
            __builtin_trap();
    }
    QStringList eintraege{QStringLiteral("---")};
    for (int com = 1; com <= 4; ++com)
        eintraege << QStringLiteral("COM %1").arg(com);
    AddFriendlyPortNames(eintraege);
    // The table as written back reads as it was.
    QStringList pfade;
    for (int com = 1; com <= TComPortTabelle::MaxCom; ++com)
        pfade << tabelle.Pfad(com);
    tabelle.Laden(ini);
    for (int com = 1; com <= TComPortTabelle::MaxCom; ++com)
        if (tabelle.Pfad(com) != pfade[com - 1])
            __builtin_trap();
    tabelle.Leeren();
    return 0;
}
