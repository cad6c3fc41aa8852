#pragma once
// Instruments and power supplies on the pty: the board fixture with a clock that moves by a
// step's time, a device that answers text commands line by line, and the warnings a run gives.

#include "hardware/hardwaredienste.h"
#include "tests/drivers/serialdev/board_testhelper.h"

#include <QStringList>
#include <functional>
#include <map>
#include <mutex>

class GeraeteTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        HardwareDienste().Warnung = [this](const QString&, const QString& text) { warnungen << text; };
    }
    void TearDown() override
    {
        BoardTest::TearDown();
        HardwareDienste().Warnung = nullptr;
    }
    // Steps, the clock moving `ms` after each, until `fertig` holds; false after ten seconds
    // (a loaded machine takes its time for the dozens of steps a stale time can need).
    // The device answers in real time: each step lets it in for a moment, so an answer is not
    // overtaken by the driver's time-out on the fake clock.
    bool taktBis(const std::function<bool()>& fertig, int ms)
    {
        return serialkit::waitUntil(
            [&] {
                treiber->MachEsJetzt();
                bytesAbwarten();
                clock.clock.advanceMs(ms);
                serialkit::waitUntil([] { return false; }, 2);
                return fertig();
            },
            10000);
    }
    // After a step, before the clock moves on: a fixture that counts the line's bytes
    // (zaehleMit) waits here until the device has them all and has answered, and its answers
    // are at the driver's port, so a loaded machine cannot let the clock run past a query the
    // pty has not passed on yet.
    virtual void bytesAbwarten()
    {
        if (leitungsZaehler) {
            EXPECT_TRUE(leitungDurch());
        }
    }
    // `n` steps `ms` apart, with the device's answers let in between.
    void takte(int n, int ms)
    {
        for (int i = 0; i < n; ++i) {
            treiber->MachEsJetzt();
            bytesAbwarten();
            clock.clock.advanceMs(ms);
            serialkit::waitUntil([] { return false; }, 2);
        }
    }
    // A device that answers each line ended by `ende` with the text its table gives (none for
    // lines it does not know); the table may change while it runs.
    void zeilenGeraet(char ende = '\r')
    {
        dev->onParse([this, ende](const QByteArray& p, serialkit::FakeDevice::Reply& r) {
            const qsizetype e = p.indexOf(ende);
            if (e < 0)
                return 0;
            std::lock_guard<std::mutex> lock(antwortMutex);
            const auto it = antworten.find(p.left(e));
            r = it == antworten.end() ? serialkit::FakeDevice::Reply::silent() : it->second;
            return int(e) + 1;
        });
    }
    void antwort(const QByteArray& zeile, const serialkit::FakeDevice::Reply& r)
    {
        std::lock_guard<std::mutex> lock(antwortMutex);
        antworten.insert_or_assign(zeile, r);
    }

    QStringList warnungen;
    std::mutex antwortMutex;
    std::map<QByteArray, serialkit::FakeDevice::Reply> antworten;
};
