#include "hardware/passrahmen.h"

#include "hardware/hardwaredienste.h"
#include "hardware/iointerface.h"
#include "platform/clock.h"
#include "tests/core/guiapp_testhelper.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A window that writes down the input it gets.
class RahmenFenster : public QWindow {
public:
    QStringList Log;

protected:
    void mousePressEvent(QMouseEvent*) override { Log << QStringLiteral("press"); }
    void mouseReleaseEvent(QMouseEvent*) override { Log << QStringLiteral("release"); }
    void keyPressEvent(QKeyEvent* e) override { Log << QStringLiteral("key ") + e->text(); }
};

// A port whose step waits `Ms` and runs `ImWarten` once from the wait's event service (a timer
// the wait delivers).
class RahmenPort : public TIOPort {
public:
    double Ms = 30;
    std::function<void()> ImWarten;
    void MachEsJetzt() override
    {
        if (ImWarten)
            QTimer::singleShot(0, [this] {
                if (ImWarten)
                    ImWarten();
                ImWarten = nullptr;
            });
        mySleep(Ms);
    }
};

class PassRahmenTest : public ::testing::Test {
protected:
    // Before the window, which needs it.
    static void SetUpTestSuite() { ensureTestGuiApplication(); }
    void SetUp() override
    {
        ASSERT_TRUE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
        fenster.resize(100, 100);
        fenster.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenster));
        port.SimGestartet = true;
    }
    // A pass whose driver waits.
    void pass()
    {
        const TPassRahmen rahmen;
        port.MachEsJetzt();
    }
    RahmenFenster fenster;
    RahmenPort port;
};

TEST_F(PassRahmenTest, InputDuringADriversWaitComesInOrderOnceThePassHasReturned)
{
    QStringList imWarten;
    port.ImWarten = [&] {
        QTest::mouseClick(&fenster, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::keyClick(&fenster, Qt::Key_A, Qt::NoModifier);
        imWarten = fenster.Log;
    };
    pass();
    EXPECT_FALSE(port.ImWarten) << "the wait served its events";
    EXPECT_TRUE(imWarten.isEmpty()) << imWarten.join(u',').toStdString();
    EXPECT_TRUE(fenster.Log.isEmpty()) << "not inside the pass either";
    QCoreApplication::processEvents();
    EXPECT_EQ(fenster.Log, (QStringList{"press", "release", "key a"}));
}

// A driver whose vendor library serves events during its call, as some do while they wait for
// their device; `ImAufruf` runs from inside the call.
class RahmenBibliotheksTreiber : public TIOInterface {
public:
    int Schritte = 0;
    std::function<void()> ImAufruf;
    void MachEsJetzt() override
    {
        ++Schritte;
        if (ImAufruf)
            ImAufruf();
        QCoreApplication::processEvents();
    }
};

TEST_F(PassRahmenTest, InputInADriversStepIsHeldAndTheNextPassGoesOnWithTheDriversAfterIt)
{
    // Three drivers in a pass, stepped through the frame's guard; a click comes while the
    // second one's library serves events. It reaches the window neither there nor in the rest
    // of the pass, whose drivers leave their steps to the next pass so the click comes soon;
    // that pass begins with the third driver, the one after it steps them all again.
    // Outside any driver's step, a component asking the operator in its pass gets input at once.
    RahmenBibliotheksTreiber d[3];
    QStringList imAufruf, imPass;
    d[1].ImAufruf = [&] {
        QTest::mouseClick(&fenster, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        imAufruf = fenster.Log;
    };
    const auto pass = [&d] {
        const TPassRahmen rahmen;
        for (RahmenBibliotheksTreiber& t : d) {
            const TIOInterface::TSchritt schritt(t);
            if (schritt)
                t.MachEsJetzt();
        }
    };
    pass();
    EXPECT_TRUE(imAufruf.isEmpty()) << imAufruf.join(u',').toStdString();
    EXPECT_TRUE(fenster.Log.isEmpty());
    EXPECT_TRUE(TPassRahmen::BedienerWartet());
    EXPECT_EQ(d[0].Schritte, 1);
    EXPECT_EQ(d[1].Schritte, 1);
    EXPECT_EQ(d[2].Schritte, 0) << "its step waits for the next pass";
    QCoreApplication::processEvents();
    EXPECT_EQ(fenster.Log, (QStringList{"press", "release"}));
    EXPECT_FALSE(TPassRahmen::BedienerWartet());

    d[1].ImAufruf = nullptr;
    pass();
    for (const RahmenBibliotheksTreiber& t : d)
        EXPECT_EQ(t.Schritte, 1);
    pass();
    for (const RahmenBibliotheksTreiber& t : d)
        EXPECT_EQ(t.Schritte, 2);

    fenster.Log.clear();
    {
        const TPassRahmen rahmen;
        QTest::mouseClick(&fenster, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        imPass = fenster.Log;
    }
    EXPECT_EQ(imPass, (QStringList{"press", "release"}));
}

TEST_F(PassRahmenTest, WhatIsAskedForDuringAPassRunsAfterTheOutermostOneInTheOrderAsked)
{
    QStringList l;
    auto notiere = [&l](const char* was) { return [&l, was] { l << QString::fromLatin1(was); }; };

    // Nothing under way: at once.
    TPassRahmen::NachDemPass(notiere("idle"));
    EXPECT_EQ(l, QStringList{"idle"});
    l.clear();

    // Asked for from an event the wait served, behind a click held there; nested passes end
    // first, then the event loop delivers both in order.
    port.ImWarten = [&] {
        QTest::mouseClick(&fenster, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        TPassRahmen::NachDemPass([&] { l << QStringLiteral("stop after ") + fenster.Log.join(u','); });
    };
    {
        const TPassRahmen aussen;
        pass();
        EXPECT_TRUE(TPassRahmen::Unterwegs());
        QCoreApplication::processEvents();
        EXPECT_TRUE(l.isEmpty()) << "not while the outer pass is under way";
    }
    EXPECT_TRUE(l.isEmpty()) << "from the event loop, not from the pass's end";
    QCoreApplication::processEvents();
    EXPECT_EQ(l, QStringList{"stop after press,release"});
    l.clear();

    // A wait outside any pass (a driver's start) holds what is asked until it ends.
    port.ImWarten = [&] { TPassRahmen::NachDemPass(notiere("after the wait")); };
    port.MachEsJetzt();
    EXPECT_TRUE(l.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(l, QStringList{"after the wait"});
}

// A driver whose stop frees what its step goes on using after the wait (a link's socket).
class RahmenLinkTreiber : public TIOInterface {
public:
    std::unique_ptr<std::vector<int>> Puffer = std::make_unique<std::vector<int>>(64, 1);
    std::function<void()> ImWarten;
    int Summe = 0;
    void MachEsJetzt() override
    {
        if (!Puffer)
            return;
        std::vector<int>& p = *Puffer;
        if (ImWarten)
            QTimer::singleShot(0, [this] {
                if (ImWarten)
                    ImWarten();
                ImWarten = nullptr;
            });
        mySleep(2);
        for (int x : p)
            Summe += x;
    }
    void SimStop() override
    {
        TIOInterface::SimStop();
        Puffer.reset();
    }
};

TEST_F(PassRahmenTest, AStopAskedForInsideAWaitLeavesTheStepWhatItUses)
{
    // 50 times: the stop is asked for from an event the wait serves, as a key or a link's
    // command would, and comes once the pass has returned.
    for (int i = 0; i < 50; ++i) {
        RahmenLinkTreiber d;
        d.SimStart();
        bool gestoppt = false;
        d.ImWarten = [&] {
            TPassRahmen::NachDemPass([&] {
                d.SimStop();
                gestoppt = true;
            });
        };
        {
            const TPassRahmen rahmen;
            d.MachEsJetzt();
            EXPECT_FALSE(gestoppt) << i;
        }
        EXPECT_EQ(d.Summe, 64) << i;
        QCoreApplication::processEvents();
        EXPECT_TRUE(gestoppt) << i;
        EXPECT_FALSE(d.Puffer) << i;
    }
}

// A driver that counts its steps and runs `ImSchritt` in them.
class RahmenZaehlTreiber : public TIOInterface {
public:
    int Schritte = 0;
    std::function<void()> ImSchritt;
    void MachEsJetzt() override
    {
        ++Schritte;
        if (ImSchritt)
            ImSchritt();
    }
    // A step through the frame.
    bool Schritt()
    {
        const TIOInterface::TSchritt schritt(*this);
        if (schritt)
            MachEsJetzt();
        return bool(schritt);
    }
};

TEST_F(PassRahmenTest, APassRunFromADriversWaitStepsNoDriver)
{
    // The circuit's passes run from a wait (its OnSleeping): the waiting driver, another one,
    // and a third whose step would wait itself are all left to the passes of the run.
    RahmenZaehlTreiber wartend, andere;
    RahmenPort warte;
    warte.SimGestartet = true;
    warte.Ms = 3;
    int paesse = 0;
    bool schrittImWarten = false;
    warte.OnSleeping = [&] {
        ++paesse;
        EXPECT_TRUE(TPassRahmen::AusDemWarten());
        schrittImWarten |= wartend.Schritt() | andere.Schritt();
    };
    wartend.ImSchritt = [&] { warte.MachEsJetzt(); };
    {
        const TPassRahmen rahmen;
        EXPECT_TRUE(wartend.Schritt());
    }
    EXPECT_GT(paesse, 0);
    EXPECT_FALSE(schrittImWarten);
    EXPECT_FALSE(TPassRahmen::AusDemWarten());
    EXPECT_EQ(wartend.Schritte, 1);
    EXPECT_EQ(andere.Schritte, 0);
    EXPECT_TRUE(andere.Schritt());
}

TEST_F(PassRahmenTest, ADriverWhoseCallFailsIsSteppedAgainAtTheFramesPace)
{
    // Stepped every millisecond for a second: while a call of its step fails, the frame gives
    // it a step every 50 ms, however many of the step's calls failed (a board whose eight
    // channels all fail is asked as often as one with one); once the calls go through, every
    // step is its own again. A new run tries at once.
    platform::ScopedFakeClock uhr;
    RahmenZaehlTreiber t;
    bool scheitern = true;
    int fehlerJeSchritt = 1;
    t.ImSchritt = [&] {
        for (int k = 0; scheitern && k < fehlerJeSchritt; ++k)
            TIOInterface::AufrufFehlgeschlagen();
    };
    const auto sekunde = [&] {
        const int vorher = t.Schritte;
        for (int i = 0; i < 1000; ++i) {
            t.Schritt();
            uhr.clock.advanceMs(1);
        }
        return t.Schritte - vorher;
    };
    EXPECT_EQ(sekunde(), 1000 / int(TIOInterface::WiederholMs));
    fehlerJeSchritt = 8;
    EXPECT_EQ(sekunde(), 1000 / int(TIOInterface::WiederholMs));
    scheitern = false;
    // The pause after the last failure first.
    EXPECT_GE(sekunde(), 1000 - int(TIOInterface::WiederholMs));
    scheitern = true;
    t.Schritt();
    t.SimStart();
    const int vorher = t.Schritte;
    EXPECT_TRUE(t.Schritt());
    EXPECT_EQ(t.Schritte, vorher + 1);
    t.SimStop();
}

// A run start is one step for the operator: input is held to its end, never given back between
// its steps; a stop among it ends the start at the next step, and what came with and after the
// stop is dropped.
TEST_F(PassRahmenTest, InputDuringAStartIsHeldToItsEndAndAStopEndsItAtTheNextStep)
{
    const auto vorher = HardwareDienste().IstStop;
    HardwareDienste().IstStop = [](QObject*, const QEvent& e) {
        return e.type() == QEvent::KeyPress && static_cast<const QKeyEvent&>(e).key() == Qt::Key_Escape;
    };
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "typing alone");
        fenster.Log.clear();
        QStringList imStart;
        int schritte = 0;
        {
            const TPassRahmen::TStart start;
            QTest::keyClick(&fenster, Qt::Key_A);
            if (stop)
                QTest::keyClick(&fenster, Qt::Key_Escape);
            QTest::keyClick(&fenster, Qt::Key_B);
            for (int i = 0; i < 3 && TPassRahmen::SchleifeGehtWeiter() && TPassRahmen::StartGehtWeiter(); ++i) {
                ++schritte;
                QCoreApplication::processEvents();
                imStart += fenster.Log;
            }
        }
        EXPECT_TRUE(imStart.isEmpty()) << imStart.join(u',').toStdString();
        EXPECT_EQ(schritte, stop ? 0 : 3);
        QCoreApplication::processEvents();
        EXPECT_EQ(fenster.Log, stop ? QStringList() : (QStringList{"key a", "key b"}));
    }
    HardwareDienste().IstStop = vorher;
}
