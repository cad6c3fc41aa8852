#pragma once
// The port table and device trees of a test: see serialkit.h.

#include "tests/support/ptydevice.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>

namespace serialkit {

// A temporary folder with empty dev/ and sys/ roots; the port table (ComPorts()) works in
// memory on those roots, so no device of the machine gets a number. The destructor closes and
// drops every shared port object (CateTabelle) and puts the table back to the system roots.
class ComPortSandbox {
public:
    ComPortSandbox();
    ~ComPortSandbox();
    ComPortSandbox(const ComPortSandbox&) = delete;
    ComPortSandbox& operator=(const ComPortSandbox&) = delete;

    QString dir() const { return dir_.path(); }
    QString devRoot() const { return dir_.path() + QStringLiteral("/dev"); }
    QString sysRoot() const { return dir_.path() + QStringLiteral("/sys"); }

    // A pty reached as COM n: the table names <dev>/ttyKIT<n>, a link to the pty's slave.
    PtyDevice& attach(int com);
    PtyDevice& pty(int com) { return *ptys_.at(com); }

private:
    QTemporaryDir dir_;
    std::map<int, std::unique_ptr<PtyDevice>> ptys_;
};

// A fake /dev and /sys as the port table and the port list read them; nodes are plain files
// (for listing, not for opening).
class FakeDevTree {
public:
    explicit FakeDevTree(const QString& root); // makes <root>/dev and <root>/sys
    QString dev() const { return root_ + QStringLiteral("/dev"); }
    QString sys() const { return root_ + QStringLiteral("/sys"); }

    // A USB serial adapter: /dev/<node>; sysfs: the port under a USB device with `product` and
    // `maker`, bus "usb-serial" (ttyUSB) or "usb" (ttyACM); with `byId`, the link
    // /dev/serial/by-id/<byId> -> ../../<node>.
    void addUsb(const QString& node, const QString& product, const QString& maker, const QString& byId = {});
    // An on-board port: /dev/<node> with UART type `type` (0: the node exists without a UART).
    void addUart(const QString& node, int type);
    // The adapter goes: node and by-id links that lead to it.
    void remove(const QString& node);

private:
    QString root_;
};

// Waits for `done`, handling the events of this thread (queued port events) meanwhile. The
// default deadline fits a loaded machine that also stops the test now and then: only a wait that
// fails takes it.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000);
// One QCoreApplication for the test program, made when there is none.
void ensureApplication();

} // namespace serialkit
