/*
 * Points the port table at temporary dev and sys roots, registers pseudo-terminals in it by
 * number, and builds a separate tree of plain nodes, attribute files and symlinks for listing
 * ports. The table is reached through ComPorts() and outlives a sandbox, so two sandboxes alive at
 * once would overwrite each other's roots. waitUntil delivers queued Qt events only once an
 * application exists, which ensureApplication provides.
 */
#include "tests/support/comsandbox.h"

#include "drivers/serial/comports.h"
#include "drivers/serial/serialinterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <thread>

namespace serialkit {

ComPortSandbox::ComPortSandbox()
{
    QDir().mkpath(devRoot());
    QDir().mkpath(sysRoot());
    ComPorts().Leeren();
    ComPorts().SetWurzeln(TComPortTabelle::Wurzeln{devRoot(), sysRoot()});
}

ComPortSandbox::~ComPortSandbox()
{
    // Shared port objects are released while their ptys still exist, and the table is reset last.
    // The temporary folder is still there throughout, as members are destroyed after this body.
    CateTabelle.Freigeben();
    ptys_.clear();
    ComPorts().Leeren();
    ComPorts().SetWurzeln(TComPortTabelle::Wurzeln{});
}

PtyDevice& ComPortSandbox::attach(int com)
{
    auto& p = ptys_[com];
    // Old and new device use the same link path, so the old one must be gone before the new one is
    // constructed; assignment alone would destroy it afterwards. References from an earlier attach
    // of this number dangle from here on.
    p.reset();
    p = std::make_unique<PtyDevice>(devRoot() + QStringLiteral("/ttyKIT%1").arg(com));
    ComPorts().SetPfad(com, p->link());
    return *p;
}

namespace {

void schreibe(const QString& datei, const QString& text)
{
    QDir().mkpath(QFileInfo(datei).absolutePath());
    QFile f(datei);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8() + '\n');
}

void verlinke(const QString& ziel, const QString& link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    // QFile::link does not replace an existing file, so a repeated call needs the old link gone.
    QFile::remove(link);
    QFile::link(ziel, link);
}

} // namespace

FakeDevTree::FakeDevTree(const QString& root) : root_(root)
{
    QDir().mkpath(dev());
    QDir().mkpath(sys() + QStringLiteral("/bus/usb-serial"));
    QDir().mkpath(sys() + QStringLiteral("/bus/usb"));
    QDir().mkpath(sys() + QStringLiteral("/bus/pnp"));
}

void FakeDevTree::addUsb(const QString& node, const QString& product, const QString& maker, const QString& byId)
{
    schreibe(dev() + QLatin1Char('/') + node, QString());
    const QString usb = sys() + QStringLiteral("/devices/usb1/1-") + node;
    schreibe(usb + QStringLiteral("/product"), product);
    schreibe(usb + QStringLiteral("/manufacturer"), maker);
    const bool acm = node.startsWith(QStringLiteral("ttyACM"));
    // ttyUSB ports are children of the interface, ttyACM ports the interface itself.
    const QString port = acm ? usb + QStringLiteral("/1-1:1.0") : usb + QStringLiteral("/1-1:1.0/") + node;
    // For ttyUSB0 this is 1-ttyUSB0/1-1:1.0/ttyUSB0, two levels below the product file; for
    // ttyACM0 it is 1-ttyACM0/1-1:1.0, one level below.
    QDir().mkpath(port);
    verlinke(sys() + (acm ? QStringLiteral("/bus/usb") : QStringLiteral("/bus/usb-serial")), port + QStringLiteral("/subsystem"));
    QDir().mkpath(sys() + QStringLiteral("/class/tty/") + node);
    verlinke(port, sys() + QStringLiteral("/class/tty/") + node + QStringLiteral("/device"));
    if (!byId.isEmpty())
        verlinke(QStringLiteral("../../") + node, dev() + QStringLiteral("/serial/by-id/") + byId);
}

void FakeDevTree::addUart(const QString& node, int type)
{
    schreibe(dev() + QLatin1Char('/') + node, QString());
    const QString klasse = sys() + QStringLiteral("/class/tty/") + node;
    schreibe(klasse + QStringLiteral("/type"), QString::number(type));
    const QString port = sys() + QStringLiteral("/devices/pnp0/") + node;
    QDir().mkpath(port);
    verlinke(sys() + QStringLiteral("/bus/pnp"), port + QStringLiteral("/subsystem"));
    verlinke(port, klasse + QStringLiteral("/device"));
}

void FakeDevTree::remove(const QString& node)
{
    const QString pfad = dev() + QLatin1Char('/') + node;
    const QDir byId(dev() + QStringLiteral("/serial/by-id"));
    for (const QString& link : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (QFileInfo(byId.filePath(link)).canonicalFilePath() == QFileInfo(pfad).canonicalFilePath())
            QFile::remove(byId.filePath(link));
    // The node goes last: canonicalFilePath is empty for a missing file, so the links above could
    // not be matched to it any more.
    QFile::remove(pfad);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        // Checked before the deadline, so a timeout of 0 still tests the condition once.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= ende)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "serialkit";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives for the whole test program
}

} // namespace serialkit
