#pragma once
// What the tests of the FTDI drivers share: the D2XX bindings on the stand-in with a fake clock,
// the bytes the stand-in saw written, and a module fake that answers them.

#include "drivers/usb/elvusb.h"
#include "drivers/usb/ftdi.h"
#include "platform/clock.h"
#include "tests/drivers/usb/ftdistandin_testhelper.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QList>
#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

namespace usbtest {

// The D2XX bindings on the stand-in for a test's lifetime, with a fake clock, the warnings and
// the stand-in's hub cleared before and after.
class FtdiStandinTest : public ::testing::Test {
protected:
    void SetUp() override { ftdiAufStandin(); }
    void TearDown() override { ftdiLoesen(); }
    static void geraete(const char* zeilen) { standin::hub().setData(QStringLiteral("devices"), zeilen); }
    // The items of the driver's device row.
    static QStringList items(TIOInterface& t)
    {
        Dialog d(t);
        auto* row = d.zeile<TComboProp>(QStringLiteral("Gerät"));
        QStringList r = row ? row->Items() : QStringList{QStringLiteral("(keine Zeile)")};
        d.schliessen(false);
        return r;
    }
    // Steps the drivers n times, ms apart on the fake clock.
    void schritte(std::initializer_list<TIOInterface*> treiber, int n, int ms = 20)
    {
        for (int i = 0; i < n; ++i) {
            uhr.clock.advanceMs(ms);
            for (TIOInterface* t : treiber)
                t->MachEsJetzt();
        }
    }

    platform::ScopedFakeClock uhr;
    Warnungen warnungen;
};

inline QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray r;
    for (int x : b)
        r.append(char(x));
    return r;
}

// The bytes of the D2XX stand-in's successful writes on one handle (hex as it records it), in order.
inline QList<QByteArray> ftdiWrites(const char* handle = "1000")
{
    QList<QByteArray> r;
    const QString prefix = QStringLiteral("FT_Write(%1,").arg(QLatin1String(handle));
    for (const QString& c : standin::hub().callsOf(QStringLiteral("FT_Write")))
        if (c.startsWith(prefix) && !c.endsWith(QStringLiteral("=fail")))
            r << QByteArray::fromHex(c.section(QLatin1Char(','), 2).chopped(1).toLatin1());
    return r;
}

// A module behind the D2XX stand-in: every write that reaches it on the handle gets the
// function's answer in the handle's receive queue.
inline void ftdiModul(const char* handle, std::function<QByteArray(const QByteArray&)> antwort)
{
    const QString prefix = QStringLiteral("FT_Write(%1,").arg(QLatin1String(handle));
    const QString key = QStringLiteral("rx.%1").arg(QLatin1String(handle));
    standin::hub().setResponder([=](const QString& call) {
        if (!call.startsWith(prefix) || call.endsWith(QStringLiteral("=fail")))
            return;
        const QByteArray a = antwort(QByteArray::fromHex(call.section(QLatin1Char(','), 2).chopped(1).toLatin1()));
        if (!a.isEmpty())
            standin::hub().push(key, a);
    });
}

// A module behind the D2XX stand-in that answers each request `ms` later on the test's time:
// the answers wait in order and reach the receive queue when `zeit` has passed their time.
class SpaetesModul {
public:
    SpaetesModul(const char* handle, uint64_t ms, std::function<QByteArray(const QByteArray&)> antwort)
        : fKey(QStringLiteral("rx.%1").arg(QLatin1String(handle))), fMs([ms](int, bool) { return ms; })
    {
        const QString prefix = QStringLiteral("FT_Write(%1,").arg(QLatin1String(handle));
        standin::hub().setResponder([this, prefix, antwort](const QString& call) {
            if (!call.startsWith(prefix) || call.endsWith(QStringLiteral("=fail")))
                return;
            const QByteArray frage = QByteArray::fromHex(call.section(QLatin1Char(','), 2).chopped(1).toLatin1());
            QByteArray a = antwort(frage);
            if (a.isEmpty())
                return;
            if (fForm)
                a = fForm(a);
            const bool offen = std::any_of(fWartend.begin(), fWartend.end(), [&](const Wartend& w) { return w.frage == frage; });
            fWartend.append({fJetzt + fMs(fAntworten++, offen), a, frage});
        });
    }
    ~SpaetesModul() { standin::hub().setResponder({}); }
    // The test's time is now `jetzt` ms: the answers due are sent.
    void zeit(uint64_t jetzt)
    {
        fJetzt = jetzt;
        for (qsizetype i = 0; i < fWartend.size();) {
            if (fWartend[i].um <= jetzt)
                standin::hub().push(fKey, fWartend.takeAt(i).bytes);
            else
                ++i;
        }
    }
    // The n-th answer (from 0) comes this many ms after its request.
    void verzoegerung(std::function<uint64_t(int n)> ms)
    {
        fMs = [ms = std::move(ms)](int n, bool) { return ms(n); };
    }
    // The same, knowing whether an answer to the same request still waits (the request was asked
    // again before its answer came).
    void verzoegerungNachFrage(std::function<uint64_t(int n, bool offen)> ms) { fMs = std::move(ms); }
    // Each answer goes out as `form` makes it (garbage around it, cut, doubled); empty: as it is.
    void form(std::function<QByteArray(const QByteArray&)> f) { fForm = std::move(f); }

private:
    QString fKey;
    uint64_t fJetzt = 0;
    int fAntworten = 0;
    std::function<uint64_t(int, bool)> fMs;
    std::function<QByteArray(const QByteArray&)> fForm;
    struct Wartend {
        uint64_t um;
        QByteArray bytes, frage;
    };
    QList<Wartend> fWartend;
};

} // namespace usbtest
