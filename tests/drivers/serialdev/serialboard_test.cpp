#include "drivers/serialdev/serialboard.h"

#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/logfang.h"

using serialkit::FakeDevice;

namespace {

// A board that answers every request, but never with anything its driver may take: line noise,
// an answer too long, bytes before the end mark. The driver must show the same "no answer" as
// for silence within its stale time, count the refused answers, log the outage once and keep
// every input as it was.
TEST_F(BoardTest, RefusedAnswersAreNoAnswers)
{
    const struct {
        const char* klasse;
        QByteArray muell; // the board's answer to whatever it received
        uint32_t fristMs; // the driver's stale time
        int eingaenge;    // the inputs that must stay at 0
        QByteArray frage = {}; // when set: the board answers this request only
    } faelle[] = {
        {"TCompuLab", hex("a5a5a5"), 2000, 10},           // three bytes for a one-byte answer
        // Ends like a frame, starts like none. An answer to the output frame would wait unasked
        // until the next request drops it, and the steps below wait for every answer taken.
        {"TIO88", hex("aabb03"), 2000, 8, hex("024903")},
        {"TDLP_IO8", QByteArray(8, 'z'), 1000, 8},        // longer than any channel's answer
        {"TM232", QByteArray("zz\x06", 3), 2000, 14},     // no hex digits before the ACK
        {"TAD210", hex("ffffff"), 2000, 2},               // three bytes for two
        {"TELVInterface", QByteArray(300, 'z'), 2000, 16}, // no end mark in a buffer's length
        {"TRavar_USB_IO24", hex("5a5a"), 250, 24},        // two bytes for one
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.klasse);
        // Each case on a line of its own, so that the bytes counted are this case's alone.
        dev.reset();
        box.pty(Com).replug();
        dev = std::make_unique<FakeDevice>(box.pty(Com));
        serialkit::SimulatedLines lines;
        Schluss schluss{treiber};
        const QByteArray muell = f.muell;
        const QByteArray frage = f.frage;
        dev->onParse([muell, frage](const QByteArray& p, FakeDevice::Reply& r) {
            if (frage.isEmpty() || p.startsWith(frage)) {
                r = FakeDevice::Reply::whole(muell);
                return int(frage.isEmpty() ? p.size() : frage.size());
            }
            return frage.startsWith(p) ? 0 : -1; // the rest of the request on its way; another frame
        });
        serialkit::LogFang log;
        auto& t = erzeuge<TSerialInterface>(f.klasse);
        EXPECT_EQ(t.Antworten.FristMs, f.fristMs);
        start();
        uint32_t vergangen = 0;
        while (!t.KeineAntwort() && vergangen < 3 * f.fristMs) {
            schritte(3);
            // The time moves on only once the driver has had the answers: the device answered all
            // it was sent, and the driver read or dropped every byte of it. An answer still on its
            // way through a loaded pty would otherwise be overtaken by the time-out, and count as
            // silence.
            ASSERT_TRUE(dev->waitAnswered(int(lines.written())));
            ASSERT_TRUE(schritteBis([&] { return lines.taken() >= dev->sent(); }))
                << lines.taken() << " of " << dev->sent() << " bytes taken";
            clock.clock.advanceMs(100);
            vergangen += 100;
        }
        EXPECT_TRUE(t.KeineAntwort());
        EXPECT_LE(vergangen, 2 * f.fristMs) << "within the stale time and the next answer";
        EXPECT_GT(t.VerworfeneAntworten, 0);
        t.getResources();
        EXPECT_TRUE(t.Resources.value(0).contains(
            QStringLiteral(" (keine Antwort), verworfene Antworten: %1").arg(t.VerworfeneAntworten)))
            << t.Resources.value(0).toStdString();
        for (int i = 0; i < f.eingaenge; ++i)
            EXPECT_EQ(eingang(i), 0.0) << "input " << i;
        // More of the same is the same outage.
        clock.clock.advanceMs(f.fristMs);
        schritte(10);
        EXPECT_TRUE(t.KeineAntwort());
        EXPECT_EQ(log.anzahl(QStringLiteral(": keine Antwort")), 1) << log.zeilen().join('\n').toStdString();
    }
}

} // namespace
