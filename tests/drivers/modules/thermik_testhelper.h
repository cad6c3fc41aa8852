#pragma once
// The Thermik module's side for the tests: its 226-byte status line, a pty module that answers
// every 21-byte request with it, the device part of a network module fake, and
// the pass loop of a driver under the fake clock.

#include "drivers/modules/thermik.h"
#include "tests/drivers/modules/lanbox_testhelper.h"
#include "tests/support/serialkit.h"

#include <QByteArray>
#include <QCoreApplication>
#include <mutex>
#include <array>
#include <functional>
#include <utility>

// Sixteen records "label;value;" of 14 bytes (each padded with blanks to six), CR, LF.
inline QByteArray ThermikStatusZeile(const std::array<QByteArray, 16>& werte = {})
{
    QByteArray z;
    for (int k = 0; k < 16; ++k) {
        z += QByteArray("K") + QByteArray::number(k).rightJustified(2, '0') + "   ";
        z += ';';
        z += werte[size_t(k)].leftJustified(6, ' ', true);
        z += ';';
    }
    z += "\r\n";
    return z;
}

// A module on a pty: every request of 21 bytes is answered with `zeile` (silent while absent),
// the next one with the bytes given to `einmal` when there are any.
struct ThermikPtyModul {
    explicit ThermikPtyModul(serialkit::PtyDevice& pty) : dev(pty)
    {
        dev.onParse([this](const QByteArray& p, serialkit::FakeDevice::Reply& r) {
            if (p.size() < 21)
                return 0;
            std::lock_guard<std::mutex> l(lock);
            r = absent ? serialkit::FakeDevice::Reply::silent()
                       : serialkit::FakeDevice::Reply::whole(naechste.isEmpty() ? zeile : std::exchange(naechste, {}));
            return 21;
        });
    }
    void einmal(const QByteArray& antwort)
    {
        std::lock_guard<std::mutex> l(lock);
        naechste = antwort;
    }
    // The requests received so far, 21 bytes each.
    QList<QByteArray> anfragen() const
    {
        QList<QByteArray> l;
        const QByteArray r = dev.received();
        for (qsizetype i = 0; i + 21 <= r.size(); i += 21)
            l << r.mid(i, 21);
        return l;
    }
    QByteArray buchstaben() const
    {
        QByteArray b;
        for (const QByteArray& a : anfragen())
            b += a[0];
        return b;
    }
    std::atomic<bool> absent{false};
    QByteArray zeile = ThermikStatusZeile();
    std::mutex lock;
    QByteArray naechste;
    serialkit::FakeDevice dev;
};

// The Thermik part of a network module fake: every tunnelled frame answered with `antwort`.
struct ThermikNetzModul {
    ThermikNetzModul()
    {
        fake.setType(LanboxThermik);
        fake.setDevice([this](const QByteArray&, int) {
            std::lock_guard<std::mutex> l(lock);
            return antwort;
        });
    }
    void setAntwort(const QByteArray& a)
    {
        std::lock_guard<std::mutex> l(lock);
        antwort = a;
    }
    // The tunnelled requests so far, 21 bytes each.
    QList<QByteArray> anfragen() const
    {
        QList<QByteArray> l;
        for (const QByteArray& d : fake.received())
            if (d.startsWith("TXDATA"))
                l << d.mid(6, 21);
        return l;
    }
    serialkit::LanboxFake fake;
    std::mutex lock;
    QByteArray antwort = ThermikStatusZeile();
};

// Passes of `schritt` under the fake clock, 1 ms each, until `fertig` or `maxMs` passes. While
// `unterwegs` says bytes are on their way (a request not yet answered by the device, a reply not
// yet at the port), the clock stands and the passes go on in real time: a device whose thread a
// busy machine schedules late is never given up for it. Bytes that stay on their way for 10 s
// fail the test.
inline bool ThermikPaesse(platform::FakeClock& clock, const std::function<void()>& schritt,
                          const std::function<bool()>& fertig, int maxMs = 6000,
                          const std::function<bool()>& unterwegs = {})
{
    for (int i = 0; i < maxMs; ++i) {
        schritt();
        if (fertig())
            return true;
        QCoreApplication::processEvents();
        if (unterwegs && !serialkit::waitUntil([&] {
                if (!unterwegs())
                    return true;
                schritt();
                return fertig();
            }, 10000)) {
            ADD_FAILURE() << "bytes stayed on their way for 10 s";
            return false;
        }
        if (fertig())
            return true;
        clock.advanceMs(1);
    }
    return fertig();
}
