#pragma once
// A protocol object on a pty whose handlers the test calls itself: the character event is
// detached and the timers are stopped or slowed down, so nothing runs behind the test's back.

#include "drivers/dmm/modelle.h"
#include "drivers/dmm/serialmultimeter.h"
#include "drivers/serial/cate.h"
#include "platform/serialport.h"
#include "tests/support/serialkit.h"

#include <asm/termbits.h>
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <thread>

// Opens the meter on COM `com` with its handlers detached and reads away its first requests.
inline void meterVonHand(TSerialMultimeter& m, serialkit::PtyDevice& pty, int com)
{
    m.Comm->OnRxChar = nullptr;
    m.ReceiveTimer->stop();
    m.MyTimer.SetInterval(3600 * 1000);
    m.setAnschluss(uint8_t(com));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pty.readAvailable();
}

// The meter quiet for longer than a frame of its row since its port opened (real time): what it
// sends next begins a frame (what a meter sends as its port opens may be a frame's tail).
inline void stillNachOeffnen(TModell Modell)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ProtokollZeile(Modell).FrameMs + 50));
}

// The device sends `bytes`; returns when the port's queue holds them.
inline bool meterSendet(TSerialMultimeter& m, serialkit::PtyDevice& pty, const QByteArray& bytes)
{
    const int vorher = std::max(m.Comm->InQueLen(), 0);
    pty.write(bytes);
    return serialkit::waitUntil([&] { return m.Comm->InQueLen() >= vorher + int(bytes.size()); });
}

// One frame through the framework: the first `erste` bytes at the character event, the rest at
// the frame tick.
inline void meterFrame(TSerialMultimeter& m, serialkit::PtyDevice& pty, const QByteArray& frame, int erste)
{
    meterSendet(m, pty, frame.left(erste));
    m.CommRXChar(m.Comm->InQueLen());
    if (erste < frame.size())
        meterSendet(m, pty, frame.mid(erste));
    m.OnFrameTimer();
}

// A four-channel frame: DC volts, AC millivolts, kilo-ohms, kilohertz.
inline const QByteArray vierKanal =
    QByteArray("DC -1.234   V\r") + "AC  0.567  mV\r" + "OH  12.34kOhm\r" + "FR  1.000 kHz\r";

// The meter's line as the port applied it: DTR on, RTS off, and baud, data bits, parity and one
// stop bit as termios takes them (a pty honours none of it).
inline void erwarteMeterLeitung(const serialkit::SimulatedLines& lines, uint32_t baud, tcflag_t bits, bool parity, bool odd)
{
    EXPECT_TRUE(lines.dtr());
    EXPECT_FALSE(lines.rts());
    const auto settings = lines.settings();
    ASSERT_FALSE(settings.empty());
    EXPECT_EQ(settings.back().baud, baud);
    termios2 t{};
    ASSERT_EQ(platform::applyLineSettings(t, settings.back()), 0);
    EXPECT_EQ(t.c_cflag & CSIZE, bits);
    EXPECT_EQ(bool(t.c_cflag & PARENB), parity);
    EXPECT_EQ(bool(t.c_cflag & PARODD), odd);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
}

// A meter of a protocol number on COM 4 (a pty), its handlers called by the test.
class PtyMeter {
public:
    PtyMeter(TModell Modell, serialkit::PtyDevice& Pty) : fPty(Pty)
    {
        m.reset(NeuesMultimeter(Modell));
        fPollt = m->Comm->OnRxChar == nullptr; // polling meters read from their own timer
        meterVonHand(*m, Pty, 4);
    }
    ~PtyMeter()
    {
        m->TimerStoppen();
        m->setAnschluss(0);
        fPty.readAvailable();
    }
    // One read of the meter: the bytes arrive as they stand, then its reception runs as its
    // timers would.
    void liest(const QByteArray& Bytes)
    {
        ASSERT_TRUE(meterSendet(*m, fPty, Bytes));
        if (fPollt) {
            m->OnReceiveTimer();
        } else {
            // A frame cycle takes at most two portions; what is left comes with the next cycle.
            for (int zyklus = 0; zyklus < 8 && m->Comm->InQueLen() > 0; ++zyklus) {
                m->CommRXChar(m->Comm->InQueLen());
                if (m->MyTimer.Enabled())
                    m->OnFrameTimer();
            }
        }
        fPty.readAvailable(); // requests
        m->TimerStoppen(); // a meter that sets its poll anew (VA18B) must not read behind the test's back
    }

    // The meter pauses longer than a frame: a polling meter polls once and finds nothing new; a
    // meter read by its frame timer ticks once more where a frame waits for the pause that ends
    // it (else it saw the pause at that timer's end already).
    void pause()
    {
        if (!fPollt) {
            if (m->PauseBeweisAussteht())
                m->OnFrameTimer();
            m->TimerStoppen();
            return;
        }
        m->OnReceiveTimer();
        fPty.readAvailable();
        m->TimerStoppen();
    }

    std::unique_ptr<TSerialMultimeter> m;

private:
    serialkit::PtyDevice& fPty;
    bool fPollt = false;
};
