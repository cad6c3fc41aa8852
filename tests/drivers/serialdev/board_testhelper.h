#pragma once
// A board driver created by class name on COM 3, its device on the pty behind it, and the fake
// clock. The device answers on its own thread, so a test steps the driver until what it waits
// for has happened.

#include "base/propdialog.h"
#include "drivers/serial/serialinterface.h"
#include "hardware/treiberklassen.h"
#include "platform/serialport.h"
#include "tests/support/serialkit.h"
#include "tests/support/spaetepost.h"

#include <asm/termbits.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class BoardTest : public ::testing::Test {
protected:
    static constexpr int Com = 3;

    void SetUp() override { dev = std::make_unique<serialkit::FakeDevice>(box.attach(Com)); }
    void TearDown() override
    {
        if (treiber)
            treiber->SimStop();
        treiber.reset();
        dev.reset();
    }

    template <class T>
    T& erzeuge(const char* klasse)
    {
        treiber.reset(static_cast<TSerialInterface*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
        treiber->setComIndex(Com);
        return static_cast<T&>(*treiber);
    }
    void start() { treiber->SimStart(); }
    // Steps until `fertig` holds; false when it does not within ten seconds (a deadline a
    // stalled machine does not reach; a driver that does what it should is done far sooner).
    bool schritteBis(const std::function<bool()>& fertig)
    {
        return serialkit::waitUntil(
            [&] {
                schritt();
                return fertig();
            },
            10000);
    }
    // Counts the line's bytes from now on: the driver's writes and reads go through `lines`
    // (made before the driver opened its port), so the helpers below wait for exactly what the
    // driver wrote to reach the device, the device's answers to it, and those to reach the
    // driver's port; not for a quiet time. Call again after the device was made anew, once the
    // line was through (leitungDurch).
    void zaehleMit(const serialkit::SimulatedLines& lines)
    {
        leitungsZaehler.emplace(lines, *dev, treiber->getCate()->Ankuenfte());
    }
    // With zaehleMit: waits until the device has received everything the driver wrote and
    // answered it, and the answers are at the driver's port: read, or waiting in its queue with
    // their arrival seen by the port's event thread (a step looks at its queue only then).
    // False after ten seconds.
    bool leitungDurch()
    {
        return leitungsZaehler->waitThrough([this] { return wartend(); },
                                            [this] { return treiber->getCate()->Ankuenfte(); });
    }
    // One step, then the line carries what it wrote: the bytes reach the device, it answers
    // them, and its answer reaches the driver's queue (the next step reads it). With zaehleMit
    // that is waited for exactly. Without, a step that writes nothing waits a moment for bytes
    // that do not come: a loaded machine may then leave the answer for a later step.
    void schrittMitAntwort()
    {
        if (leitungsZaehler) {
            schritt();
            EXPECT_TRUE(leitungDurch()) << "the line did not carry the step's bytes";
            return;
        }
        const qsizetype empfangen = dev->received().size();
        const int64_t gesendet = dev->sent();
        schritt();
        serialkit::waitUntil(
            [&] {
                const qsizetype jetzt = dev->received().size();
                return jetzt > empfangen && dev->waitAnswered(int(jetzt), 0);
            },
            20);
        // The pty hands the device's bytes on a moment later; the step may have read them too.
        if (dev->sent() > gesendet)
            serialkit::waitUntil([&] { return wartend() != 0; }, 200);
    }
    // Steps as schrittMitAntwort until `fertig` holds; false after `anzahl` steps (counted, not
    // timed: each step waits for its bytes).
    bool antwortSchritteBis(const std::function<bool()>& fertig, int anzahl = 1000)
    {
        for (int i = 0; i < anzahl; ++i) {
            if (fertig())
                return true;
            schrittMitAntwort();
        }
        return fertig();
    }
    // Steps until the device has received `anzahl` bytes in all; what it received.
    QByteArray gesendetNach(int anzahl)
    {
        schritteBis([&] { return dev->received().size() >= anzahl; });
        return dev->received();
    }
    // A few steps with the device's answers let in between: with zaehleMit each step's bytes
    // and their answers are through before the next; without, a moment is let pass.
    void schritte(int n)
    {
        for (int i = 0; i < n; ++i) {
            if (leitungsZaehler) {
                schrittMitAntwort();
                continue;
            }
            schritt();
            serialkit::waitUntil([] { return false; }, 3);
        }
    }
    // What the device has received once the line carried everything the driver wrote and the
    // device's answers (zaehleMit: a quiet moment would not tell that on a loaded machine).
    QByteArray durch()
    {
        EXPECT_TRUE(leitungsZaehler.has_value()) << "durch() counts the line: call zaehleMit first";
        if (leitungsZaehler) {
            EXPECT_TRUE(leitungDurch()) << "the line did not carry the driver's bytes";
        }
        return dev->received();
    }
    // Output pins (driver output indices) high, the others of 0 .. anzahl-1 low.
    void ausgaenge(int anzahl, std::initializer_list<int> hoch)
    {
        for (int i = 0; i < anzahl; ++i)
            treiber->setOutput(i, 0);
        for (int i : hoch)
            treiber->setOutput(i, 5.0L);
    }
    double eingang(int index) { return double(treiber->getInput(index)); }
    // Stops and drops the driver when it goes out of scope: made after simulated lines of a
    // test's own, it closes the driver's port before they go, however the test ends.
    struct Schluss {
        std::unique_ptr<TSerialInterface>& treiber;
        ~Schluss()
        {
            if (treiber)
                treiber->SimStop();
            treiber.reset();
        }
    };
    int32_t wartend() { return treiber->getCate()->InQueLen(); }
    // One tick of a run whose device holds its replies back in `post`: two steps, the device's
    // answers to them, the replies due now let out, and the driver stepped until it took all
    // that came (at most 300 ms). The test then checks and moves the clock on.
    void spaeterTakt(SpaetePost& post, const serialkit::SimulatedLines& lines)
    {
        schritte(2);
        ASSERT_TRUE(dev->waitAnswered(int(lines.written())));
        post.faellige(platform::passTickCount64(), *dev);
        serialkit::waitUntil(
            [&] {
                treiber->MachEsJetzt();
                return lines.taken() >= dev->sent();
            },
            300);
    }
    // One step. An answer the driver holds a moment before it takes it (TAntwortHalt) is taken
    // at the next step: the clock moves on by that moment, which a real line spends between two
    // steps. With ruheZeitraffer, a quiet line the driver waits for after a give-up or a refused
    // answer, or for what trails an answer, passes at once too (the clock moves on by the wait),
    // for tests about what comes after it rather than about the wait.
    void schritt()
    {
        treiber->MachEsJetzt();
        if (treiber->Halt.Haelt())
            clock.clock.advanceNs(treiber->Halt.Moment(platform::perfFrequency()) * 1'000'000'000 /
                                  platform::perfFrequency());
        if (!ruheZeitraffer)
            return;
        if (treiber->Ruhe.Aktiv())
            clock.clock.advanceMs(treiber->Ruhe.RuheMs);
        if (const TNachlaufRuhe& nachlauf = CateTabelle.Nachlauf(Com); nachlauf.Aktiv())
            clock.clock.advanceMs(nachlauf.Ruhe());
    }
    bool ruheZeitraffer = false;
    std::optional<serialkit::LineCount> leitungsZaehler; // zaehleMit

    serialkit::ComPortSandbox box;
    platform::ScopedFakeClock clock;
    std::unique_ptr<serialkit::FakeDevice> dev;
    std::unique_ptr<TSerialInterface> treiber;
};

// A driver's dialog without a window: a script edits the rows and answers OK or Cancel.
class BoardKonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

inline QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// The c_cflag bits of size, parity and stop bits of the line settings the port applied last, as
// termios takes them (a pty keeps none of them).
inline tcflag_t zuletztGesetzt(const serialkit::SimulatedLines& lines)
{
    const auto s = lines.settings();
    if (s.empty())
        return 0;
    termios2 t{};
    if (platform::applyLineSettings(t, s.back()) != 0)
        return 0;
    return t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
}
