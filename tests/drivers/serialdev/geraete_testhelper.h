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
    // Steps, the clock moving `ms` after each, until `fertig` holds; false after 30 s (a loaded
    // machine takes its time for the dozens of steps a stale time can need).
    bool taktBis(const std::function<bool()>& fertig, int ms)
    {
        return serialkit::waitUntil(
            [&] {
                takt(ms);
                return fertig();
            },
            30000);
    }
    // `n` steps `ms` apart, with the device's answers let in between.
    void takte(int n, int ms)
    {
        for (int i = 0; i < n; ++i)
            takt(ms);
    }
    // A step, then the clock `ms` on. The device answers in real time: a fixture that counts the
    // line's bytes (zaehleMit) waits until the device has them all and has answered, and its
    // answers are at the driver's port, so a loaded machine cannot let the clock run past a query
    // the pty has not passed on yet; one that does not lets the device in for a moment.
    void takt(int ms)
    {
        treiber->MachEsJetzt();
        if (leitungsZaehler)
            EXPECT_TRUE(leitungDurch()) << "the line did not carry the step's bytes";
        clock.clock.advanceMs(ms);
        if (!leitungsZaehler)
            serialkit::waitUntil([] { return false; }, 2);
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
