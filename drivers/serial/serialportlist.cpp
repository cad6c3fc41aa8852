/*
 * Builds five parallel string lists of the serial ports present, one entry for each COM number
 * whose path in the port table leads to a device node. Update has the table rescanned, resolves
 * each number to its node and asks geraetAusSysfs for name, description and bus, which come from
 * small text files and links under the sysfs root. AddFriendlyPortNames builds a list object of
 * its own, which scans at once, and looks up the items of a COM row in it. A list object is a
 * snapshot and changes only through Update.
 */
#include "drivers/serial/serialportlist.h"

#include "drivers/serial/comports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// A file that cannot be opened gives the same empty result as an empty one. Trimming removes the
// line end that sysfs puts after its values.
QString lies(const QString& datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll()).trimmed();
}

// UART types as the serial core numbers them (PORT_8250 ...).
QString uartName(int typ)
{
    // The index is the type number: 4 gives "16550A UART", while 13 is past the end and gives
    // plain "UART". Slot 0 holds nullptr and must stay behind the typ > 0 test.
    static const char* const namen[] = {nullptr, "8250",   "16450",   "16550",  "16550A", "Cirrus", "16650",
                                        "16650V2", "16750", "Startech", "16C950", "16654", "16850"};
    if (typ > 0 && typ < int(std::size(namen)))
        return QString::fromLatin1(namen[typ]) + QStringLiteral(" UART");
    return QStringLiteral("UART");
}

// Slaves of the Unix 98 pseudo-terminals have majors 136 .. 143.
bool istPty(const QString& knoten)
{
    // stat follows links, so a symbolic link to a pseudo-terminal is recognised too. The device
    // number is read only after stat has succeeded on a character device.
    struct stat st {};
    if (::stat(QFile::encodeName(knoten).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

struct Geraet {
    QString name;         // product or UART
    QString beschreibung; // maker and product
    QString bus;
};

Geraet geraetAusSysfs(const TComPortTabelle::Wurzeln& w, const QString& knoten)
{
    Geraet g;
    // Decided before sysfs is tried: the file name of /dev/pts/3 is just "3", which names no entry
    // in class/tty.
    if (istPty(knoten)) {
        g.name = g.beschreibung = QStringLiteral("Pseudo-Terminal");
        g.bus = QStringLiteral("pty");
        return g;
    }
    const QString klasse = w.Sys + QStringLiteral("/class/tty/") + QFileInfo(knoten).fileName();
    // Resolving the link gives the place in the real device tree, so that cdUp below climbs
    // through parent devices. The result is empty when the port has no device link.
    const QString geraet = QFileInfo(klasse + QStringLiteral("/device")).canonicalFilePath();
    if (!geraet.isEmpty()) {
        g.bus = QFileInfo(QFileInfo(geraet + QStringLiteral("/subsystem")).canonicalFilePath()).fileName();
        // The USB device with its product name sits a few levels above the port's interface.
        QDir d(geraet);
        // Tries the device's own directory and then up to four parents; the first non-empty
        // product file wins.
        for (int stufe = 0; stufe < 5; ++stufe) {
            const QString produkt = lies(d.filePath(QStringLiteral("product")));
            if (!produkt.isEmpty()) {
                g.name = produkt;
                const QString hersteller = lies(d.filePath(QStringLiteral("manufacturer")));
                g.beschreibung = hersteller.isEmpty() ? produkt : hersteller + QLatin1Char(' ') + produkt;
                break;
            }
            if (!d.cdUp())
                break;
        }
    }
    // Reached without a device link or without a product name; a bus found above is kept. A type
    // file that holds no number leaves the node's file name as the name.
    if (g.name.isEmpty()) {
        bool ok = false;
        const int typ = lies(klasse + QStringLiteral("/type")).toInt(&ok);
        g.name = ok ? uartName(typ) : QFileInfo(knoten).fileName();
        g.beschreibung = g.name;
    }
    return g;
}

} // namespace

TSerialPortListEnhanced::TSerialPortListEnhanced() { Update(); }

void TSerialPortListEnhanced::Update()
{
    FLastError = 0;
    FPortNames.clear();
    FFriendlyNames.clear();
    FDeviceDescriptions.clear();
    FSymbolicNames.clear();
    FBusses.clear();
    TComPortTabelle& tabelle = ComPorts();
    // The scan has to come before the paths are read, or newly attached devices would be missing
    // from them.
    tabelle.Durchsuchen();
    const TComPortTabelle::Wurzeln w = tabelle.GetWurzeln();
    for (int com = 1; com <= TComPortTabelle::MaxCom; ++com) {
        const QString pfad = tabelle.Pfad(com);
        const QString knoten = GeraeteKnoten(pfad);
        // Absent numbers leave no gap: with only COM1 and COM4 present, COM4 has list index 1. The
        // five lists must therefore grow together.
        if (knoten.isEmpty())
            continue;
        const Geraet g = geraetAusSysfs(w, knoten);
        FPortNames << QStringLiteral("COM%1").arg(com);
        FFriendlyNames << g.name + QStringLiteral(" (") + knoten + QLatin1Char(')');
        FDeviceDescriptions << g.beschreibung;
        FSymbolicNames << pfad;
        FBusses << g.bus;
    }
}

void AddFriendlyPortNames(QStringList& list)
{
    const TSerialPortListEnhanced ports;
    if (list.size() < 2)
        return;
    for (int i = 1; i < list.size(); ++i) {
        // Port names are stored without a blank, so "COM 3" is compared as "COM3" while the item
        // keeps its own spelling.
        QString kurz = list[i];
        kurz.remove(QLatin1Char(' '));
        bool gefunden = false;
        QString text = list[i];
        for (int p = 0; p < ports.PortCount(); ++p) {
            if (ports.PortNames(p) != kurz)
                continue;
            QString name = ports.FriendlyNames(p);
            name.remove(ports.PortNames(p));
            name.remove(QStringLiteral(" ()"));
            text += QStringLiteral(" - ") + name;
            gefunden = true;
        }
        list[i] = gefunden ? text : list[i] + QStringLiteral(" ---");
    }
}
