// The MIDI drivers against the in-process MIDI system of the test kit: encoding and decoding of
// every kind, the clock handshake, filters, shared devices, absent and vanished devices, the
// bounded queue, records, ini keys and the dialogs.

#include "drivers/usb/midi.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bthardware.h"
#include "tests/core/streambytes_testhelper.h"
#include "platform/inifile.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/drivers/usb/usb_testhelper.h"
#include "tests/support/midistandin.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using miditest::MidiStandin;

namespace {

constexpr uint32_t msg(uint32_t s, uint32_t d1 = 0, uint32_t d2 = 0) { return MakeMidiMessage(s, d1, d2); }

class Midi : public ::testing::Test {
protected:
    // The order here gives the device numbers: 1 is Keyboard as an input and Synth as an output, 2
    // is Pad and Drums. The tests of absent devices need exactly two outputs, since the expected
    // message names that count.
    MidiStandin midi{{QStringLiteral("Keyboard"), QStringLiteral("Pad")}, {QStringLiteral("Synth"), QStringLiteral("Drums")}};
    usbtest::Warnungen warnungen;

    static void pin(TMIDIInterface& t, int i, long double v) { t.MidiPort->PinListe[size_t(i)]->SetStatus(v); }
    static long double wert(TMIDIInterface& t, int i) { return t.MidiPort->PinListe[size_t(i)]->GetStatus(); }
    // Produces one falling edge in two passes. The driver looks at the pins during a pass, so
    // setting 5 and then 0 without a pass between them would show it no edge. The first pass can
    // send as well: a changed value goes out there and once more on the fall. The clock is left
    // low.
    static void clockFall(TMIDIInterface& t)
    {
        const int clk = int(t.MidiPort->PinListe.size()) - 1;
        pin(t, clk, 5);
        t.MachEsJetzt();
        pin(t, clk, 0);
        t.MachEsJetzt();
    }
    // A MIDI OUT on "Synth" of the kind, started with its clock high (a low clock would send at once).
    static void ausStarten(TMIDIInterface& t, int art)
    {
        // The kind has to come before the clock is raised, because it decides how many pins there
        // are and so which index size() - 1 gives.
        t.SetMidiMessageType(art);
        t.BasisAdresse = 1;
        pin(t, int(t.MidiPort->PinListe.size()) - 1, 5);
        t.SimStart();
        t.MachEsJetzt();
    }
};

TEST(MidiWerte, ConversionsRoundToEvenAndLimit)
{
    // The expected 14-bit value holds two 7-bit halves in separate bytes, the low half in the low
    // byte. 200 is 1 * 128 + 72, so it becomes 0x0148, written here as 200 - 128 + 256; 8192 is 64
    // * 128 and becomes 0x4000. Halves round to the even neighbour (2.5 to 2, 3.5 to 4), negative
    // values and NAN give 0, and too large ones stop at 15, 127 or 0x7F7F.
    struct Fall {
        long double x;
        uint8_t kanal, byte;
        uint16_t vierzehn;
    } faelle[] = {
        {-3, 0, 0, 0},
        {NAN, 0, 0, 0},
        {2.5L, 2, 2, 2},
        {3.5L, 4, 4, 4},
        {15.4L, 15, 15, 15},
        {200, 15, 127, 200 - 128 + 256},
        {8192, 15, 127, 0x4000},
        {16383.6L, 15, 127, 0x7F7F},
        {1e9L, 15, 127, 0x7F7F},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(double(f.x));
        EXPECT_EQ(ToMidiChannel(f.x), f.kanal);
        EXPECT_EQ(ToMidiByte(f.x), f.byte);
        EXPECT_EQ(ToMidi14Bit(f.x), f.vierzehn);
    }
}

TEST_F(Midi, SendNoteOnOffAndClockRepeat)
{
    TMIDIInterface t;
    ausStarten(t, mmNote);
    EXPECT_TRUE(midi.gesendet(0).empty());
    // The pins are set between passes, so the pass after ON rises sees channel, note and velocity
    // together and sends one complete message. Channel 2 joins the status: 0x90 becomes 0x92 for
    // Note On and 0x82 for Note Off.
    pin(t, 1, 2); // CHN
    pin(t, 2, 60);
    pin(t, 3, 100);
    pin(t, 0, 5); // ON rises
    t.MachEsJetzt();
    t.MachEsJetzt(); // no change: nothing
    clockFall(t);    // repeats Note On
    // The clock is low by now, so the Note Off comes from the fall of ON alone. It repeats the
    // note and velocity still on the pins.
    pin(t, 0, 0);
    t.MachEsJetzt();
    EXPECT_EQ(midi.gesendet(0), (std::vector<uint32_t>{msg(0x92, 60, 100), msg(0x92, 60, 100), msg(0x82, 60, 100)}));
    t.SimStop();
    EXPECT_EQ(midi.offen(false, 0), 0);
}

TEST_F(Midi, SendPitchwheelSplitsFourteenBits)
{
    TMIDIInterface t;
    ausStarten(t, mmPitchWheel);
    pin(t, 0, 5);
    // Each value gives two messages, one in the high pass of clockFall because it changed and one
    // on the fall. 8192 splits into low half 0 and high half 0x40; 16383.6 is limited to 0x7F and
    // 0x7F; -3 becomes 0 and 0.
    for (long double v : {8192.0L, 16383.6L, -3.0L}) {
        pin(t, 1, v);
        clockFall(t);
    }
    // 8192 goes out on its change and again with the clock; the others as well, once each way.
    EXPECT_EQ(midi.gesendet(0), (std::vector<uint32_t>{msg(0xE5, 0, 0x40), msg(0xE5, 0, 0x40), msg(0xE5, 0x7F, 0x7F),
                                                       msg(0xE5, 0x7F, 0x7F), msg(0xE5, 0, 0), msg(0xE5, 0, 0)}));
}

TEST_F(Midi, SendValuePortWaitsForItsValueOrTheClock)
{
    TMIDIInterface t;
    ausStarten(t, mmControlChange);
    pin(t, 2, 0); // VAL as last sent (0)
    // Stepping the controller number must not send, or turning from 1 to 9 would write the old
    // value into the controllers passed on the way. The clock then sends the last number, 9, with
    // value 0, and the later change to 64 goes out without a clock.
    for (int ctl : {1, 7, 9}) {
        pin(t, 1, ctl);
        t.MachEsJetzt();
    }
    EXPECT_TRUE(midi.gesendet(0).empty());
    clockFall(t);
    pin(t, 2, 64);
    t.MachEsJetzt();
    EXPECT_EQ(midi.gesendet(0), (std::vector<uint32_t>{msg(0xB0, 9, 0), msg(0xB0, 9, 64)}));
}

TEST_F(Midi, EveryKindSendsItsStatusOnTheClockAndReceivesIt)
{
    // kind, status sent with channel pin 3 (where there is one), receive port name
    struct Fall {
        int art;
        uint32_t status;
        const char* empfang;
    } faelle[] = {
        {mmNote, 0x83, "Receive Note ON/OFF"},
        {mmPolyAftertouch, 0xA3, "Receive Poly Aftertouch"},
        {mmControlChange, 0xB3, "Receive Control Change"},
        {mmProgramChange, 0xC3, "Receive Program Change"},
        {mmChannelAftertouch, 0xD3, "Receive Channel Aftertouch"},
        {mmPitchWheel, 0xE3, "Receive Pitchwheel"},
        {mmTunerequest, 0xF6, "Receive Tune Request"},
        {mmTimingclock, 0xF8, "Receive Timing Clock"},
        {mmStart, 0xFA, "Receive Start"},
        {mmContinue, 0xFB, "Receive Continue"},
        {mmStop, 0xFC, "Receive Stop"},
        {mmActiveSensing, 0xFE, "Receive Active Sensing"},
        {mmSystemReset, 0xFF, "Receive System Reset"},
        {mmSongSelect, 0xF3, "Receive Song Select"},
        {mmSongPosition, 0xF2, "Receive Song Position"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.art);
        TMIDIInterface aus;
        aus.SetMidiMessageType(f.art);
        // Status values below 0xF0 carry the channel in their low four bits; those from 0xF0 up
        // have none, so those kinds get no channel set.
        const bool kanal = f.status < 0xF0;
        aus.BasisAdresse = 1;
        const size_t vorher = midi.gesendet(0).size();
        pin(aus, int(aus.MidiPort->PinListe.size()) - 1, 5);
        aus.SimStart();
        // Note has its ON pin at index 0, which moves the channel to index 1; the other channel
        // kinds have it at 0. ON stays low here, so the clock sends a Note Off, 0x83.
        if (kanal)
            pin(aus, f.art == mmNote ? 1 : 0, 3);
        clockFall(aus);
        aus.SimStop();
        const auto s = midi.gesendet(0);
        ASSERT_EQ(s.size(), vorher + 1);
        // The status is the lowest byte of a packed message, and the data bytes lie above it.
        EXPECT_EQ(s.back() & 0xFF, f.status);

        // The receive port of the kind takes that status and no other.
        TMIDIReceiveInterface ein;
        ein.SetMidiMessageType(f.art);
        EXPECT_EQ(ein.MidiPort->Name, QString::fromLatin1(f.empfang));
        EXPECT_TRUE(ein.MidiPort->Empfang()->Passt(msg(f.status)));
        // The foreign status is Timing Clock, except in the row for Timing Clock itself, which is
        // tried with Start instead.
        EXPECT_FALSE(ein.MidiPort->Empfang()->Passt(msg(f.status == 0xF8 ? 0xFA : 0xF8)));
    }
}

// A MIDI IN on "Keyboard"; steps passes and notes the pass of every falling clock.
struct Empfaenger {
    // The receiver drives its own clock pin, so the tests observe it here and do not set it as
    // they do for a sender.
    TMIDIReceiveInterface t;
    int pass = 0;
    std::vector<int> faelle;
    explicit Empfaenger(int art = mmNote, int geraet = 1)
    {
        t.SetMidiMessageType(art);
        t.BasisAdresse = geraet;
        t.SimStart();
        schritte(6); // the clock rises in the first pass, then waits 5 before a delivery
        // Counting starts anew once the clock is ready, so the numbers in faelle do not include
        // the waiting passes of the start.
        pass = 0;
    }
    TPin& clk() { return *t.MidiPort->PinListe.back(); }
    void schritte(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The level is taken before the pass and compared after it, as the fall happens inside
            // MachEsJetzt. Data pins read right after the pass that added to faelle belong to that
            // delivery.
            const bool vorher = clk().getBoolStatus();
            t.MachEsJetzt();
            ++pass;
            if (vorher && !clk().getBoolStatus())
                faelle.push_back(pass);
        }
    }
    long double wert(int i) { return t.MidiPort->PinListe[size_t(i)]->GetStatus(); }
};

TEST_F(Midi, ReceiveNoteSetsPinsAndOnFollowsOnAndOff)
{
    Empfaenger e;
    e.schritte(1); // the clock rises first
    midi.eingang(0, msg(0x93, 0x3C, 0x40));
    e.schritte(1);
    EXPECT_EQ(e.wert(0), 5);
    EXPECT_EQ(e.wert(1), 3);
    EXPECT_EQ(e.wert(2), 60);
    EXPECT_EQ(e.wert(3), 64);
    midi.eingang(0, msg(0x83, 0x3C, 0x40));
    // A second message has to wait for the handshake: twelve passes are enough for one more
    // delivery, and the 24 further down for two.
    e.schritte(12);
    EXPECT_EQ(e.wert(0), 0);
    midi.eingang(0, msg(0x93, 0x3C, 0x40));
    midi.eingang(0, msg(0x93, 0x3C, 0)); // a Note On of velocity 0 ends the note too
    e.schritte(24);
    EXPECT_EQ(e.wert(0), 0);
    EXPECT_EQ(e.faelle.size(), 4u);
    e.t.SimStop();
}

TEST_F(Midi, MessagesOfOnePassArriveInOrderTwelvePassesApart)
{
    Empfaenger e(mmProgramChange);
    e.schritte(1);
    // The three messages are queued before any pass runs, so the spacing comes from the clock and
    // not from their arrival. They are delivered in loop passes 0, 12 and 24; with 40 passes a
    // repeated message would show up at 36.
    for (uint32_t prg : {10, 20, 30})
        midi.eingang(0, msg(0xC1, prg));
    std::vector<long double> werte;
    for (int i = 0; i < 40; ++i) {
        const size_t n = e.faelle.size();
        e.schritte(1);
        if (e.faelle.size() > n)
            werte.push_back(e.wert(1));
    }
    EXPECT_EQ(werte, (std::vector<long double>{10, 20, 30}));
    ASSERT_EQ(e.faelle.size(), 3u);
    EXPECT_EQ(e.faelle[1] - e.faelle[0], 12);
    EXPECT_EQ(e.faelle[2] - e.faelle[1], 12);
}

TEST_F(Midi, ReceiveFiltersTakeTheirValuesFromTheCircuit)
{
    Empfaenger e(mmControlChange);
    e.t.MidiPort->setFilter2(true);
    e.t.MidiPort->setFilter1(true);
    // Called after the filters are set, so that the pin list takes on the new directions before
    // they are checked and the pins are driven.
    e.t.getPinListe();
    EXPECT_EQ(e.t.MidiPort->PinListe[0]->Direction, pdOutput); // CHN and CTL now come from the circuit
    EXPECT_EQ(e.t.MidiPort->PinListe[1]->Direction, pdOutput);
    e.t.MidiPort->PinListe[0]->SetStatus(2);
    e.t.MidiPort->PinListe[1]->SetStatus(7);
    e.schritte(1); // the pass hands the filter over
    // The filters want channel 2 and controller 7. In turn these have the wrong controller, both
    // right, the wrong channel, the wrong controller and the wrong kind (a Note On), so just the
    // value 22 may arrive.
    for (uint32_t m : {msg(0xB2, 1, 11), msg(0xB2, 7, 22), msg(0xB3, 7, 33), msg(0xB2, 8, 44), msg(0x92, 7, 55)})
        midi.eingang(0, m);
    e.schritte(40);
    EXPECT_EQ(e.faelle.size(), 1u);
    EXPECT_EQ(e.wert(2), 22);
    EXPECT_EQ(e.wert(1), 7); // the filtered pin keeps the circuit's value
}

TEST_F(Midi, ReceiveDataLayouts)
{
    // Two data bytes join as high * 128 + low: 0x40 and 0x00 give 8192, 0x02 and 0x01 give 257.
    // The pin index depends on what stands before the value: nothing for the song kinds, the
    // channel for Pitchwheel and Channel Aftertouch, channel and note for Poly Aftertouch.
    struct Fall {
        int art;
        uint32_t m;
        int pin;
        long double wert;
    } faelle[] = {
        {mmPitchWheel, msg(0xE0, 0x00, 0x40), 1, 8192},
        {mmPitchWheel, msg(0xE4, 0x7F, 0x7F), 1, 16383},
        {mmSongPosition, msg(0xF2, 0x01, 0x02), 0, 257},
        {mmSongSelect, msg(0xF3, 0x05), 0, 5},
        {mmChannelAftertouch, msg(0xD9, 0x33), 1, 0x33},
        {mmPolyAftertouch, msg(0xA1, 0x3C, 0x22), 2, 0x22},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.art);
        Empfaenger e(f.art);
        e.schritte(1);
        midi.eingang(0, f.m);
        e.schritte(1);
        EXPECT_EQ(e.wert(f.pin), f.wert);
        e.t.SimStop();
    }
    // Timing Clock: one clock pulse per message, no data pin.
    Empfaenger e(mmTimingclock);
    EXPECT_EQ(e.t.MidiPort->PinListe.size(), 1u);
    e.schritte(1);
    for (int i = 0; i < 3; ++i)
        midi.eingang(0, msg(0xF8));
    e.schritte(40);
    EXPECT_EQ(e.faelle.size(), 3u);
}

TEST_F(Midi, TwoReceiversShareOneDeviceAndOtherDevicesStayApart)
{
    auto& a = MidiAdministrator();
    Empfaenger e1, e2, e3(mmNote, 2);
    // Two receivers on Keyboard cause one opening of the device, while the client count goes by
    // receivers, including the one on Pad, and so is 3.
    EXPECT_EQ(midi.oeffnungen(true, 0), 1);
    EXPECT_EQ(midi.offen(true, 0), 1);
    EXPECT_EQ(a.InClients(), 3u);
    for (Empfaenger* e : {&e1, &e2, &e3})
        e->schritte(1);
    midi.eingang(0, msg(0x90, 1, 1));
    for (Empfaenger* e : {&e1, &e2, &e3})
        e->schritte(1);
    // Both receivers get the one message, so reading it in the first must not take it away from
    // the second.
    EXPECT_EQ(e1.faelle.size(), 1u);
    EXPECT_EQ(e2.faelle.size(), 1u);
    EXPECT_TRUE(e3.faelle.empty());
    e1.t.SimStop();
    // The device stays open as long as one receiver uses it; the stop of the last one closes it.
    EXPECT_EQ(midi.offen(true, 0), 1);
    e2.t.SimStop();
    EXPECT_EQ(midi.offen(true, 0), 0);
    e3.t.SimStop();
    EXPECT_EQ(a.InClients(), 0u);
}

TEST_F(Midi, KeinOpensNothingAndThruConnectsOnlyWithAnOutput)
{
    auto& a = MidiAdministrator();
    TMIDIInterface aus;
    aus.BasisAdresse = 0;
    aus.SimStart();
    clockFall(aus);
    EXPECT_EQ(a.OutClients(), 0u);
    EXPECT_TRUE(midi.gesendet(0).empty());
    aus.SimStop();

    TMIDIThruInterface thru;
    EXPECT_TRUE(thru.PortListe.empty());
    thru.BasisAdresse = 2;
    thru.ThruIndex = 0;
    thru.SimStart();
    EXPECT_EQ(midi.offen(true, 1), 1);
    // With ThruIndex 0 the input is opened but nothing is connected and no output client is
    // counted.
    EXPECT_TRUE(midi.verbindungen().empty());
    EXPECT_EQ(a.OutClients(), 0u);
    thru.SimStop();
    thru.ThruIndex = 2;
    thru.SimStart();
    EXPECT_EQ(midi.verbindungen(), (std::set<std::pair<int, int>>{{1, 1}}));
    thru.SimStop();
    EXPECT_TRUE(midi.verbindungen().empty());
    EXPECT_EQ(midi.offen(true, 1), 0);
    EXPECT_EQ(midi.offen(false, 1), 0);
    // Choosing no device is a valid setting and must not be reported like an absent one.
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

TEST_F(Midi, AbsentDeviceIsReportedOnceAndLookedForAtTheNextStart)
{
    TMIDIInterface aus;
    ausStarten(aus, mmNote);
    aus.SimStop();
    aus.BasisAdresse = 5; // a project from another computer
    aus.SimStart();
    pin(aus, 0, 5);
    // Fifty clock falls would each want to send, yet the whole run may report the absent device
    // just once.
    for (int i = 0; i < 50; ++i)
        clockFall(aus);
    aus.SimStop();
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("MIDI OUT message | ")));
    EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral("Ausgang 5: Es ist hier nicht vorhanden (2 vorhanden)")))
        << warnungen.liste[0].toStdString();
    EXPECT_TRUE(midi.gesendet(4).empty());
    EXPECT_EQ(MidiAdministrator().OutClients(), 0u);

    // The next start finds it when it is there.
    aus.BasisAdresse = 2;
    aus.SimStart();
    // The clock is still low from the run before, but no pass runs until clockFall has raised it,
    // so exactly one message goes out.
    clockFall(aus);
    aus.SimStop();
    EXPECT_EQ(midi.gesendet(1).size(), 1u);
    EXPECT_EQ(warnungen.liste.size(), 1);
}

// No MIDI system at all: the message says what is missing, not only that nothing is there.
TEST_F(Midi, WithoutTheSequencerTheMessageSaysSo)
{
    TMIDIInterface aus;
    aus.BasisAdresse = 1;
    // Has to be set before SimStart. Device 1 would otherwise be found, and the report is expected
    // without a single pass.
    midi.ohneSystem(QStringLiteral("Datei oder Ordner nicht vorhanden"));
    aus.SimStart();
    aus.SimStop();
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(
        QStringLiteral("Es ist hier nicht vorhanden: der ALSA-Sequenzer fehlt (Datei oder Ordner nicht vorhanden).")))
        << warnungen.liste[0].toStdString();
}

TEST_F(Midi, VanishedDevicesAreReportedOnceWithoutSpinning)
{
    Empfaenger e;
    TMIDIInterface aus;
    ausStarten(aus, mmTimingclock);
    // Both devices go while their drivers are running, and no start follows, so the loss has to be
    // noticed during the passes. The input is stepped first in the loop, which is why its report
    // is expected first.
    midi.abziehen(true, 0);
    midi.abziehen(false, 0);
    for (int i = 0; i < 20; ++i) {
        e.schritte(1);
        clockFall(aus);
    }
    EXPECT_EQ(midi.gesendet(0).size(), 0u);
    ASSERT_EQ(warnungen.liste.size(), 2) << warnungen.liste.join(u'\n').toStdString();
    EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("MIDI IN message | ")));
    EXPECT_TRUE(warnungen.liste[1].startsWith(QStringLiteral("MIDI OUT message | ")));
    e.t.SimStop();
    aus.SimStop();
}

TEST_F(Midi, QueueIsBoundedAndCountsWhatItDrops)
{
    Empfaenger e(mmTimingclock);
    // No pass runs while the messages arrive, so nothing is taken out and those beyond Groesse
    // have to be dropped and counted. They are all alike, so the test shows how many were dropped,
    // not which.
    for (int i = 0; i < 10000; ++i)
        midi.eingang(0, msg(0xF8));
    TMidiEmpfang& q = *e.t.MidiPort->Empfang();
    EXPECT_EQ(q.Verworfen(), 10000u - TMidiEmpfang::Groesse);
    size_t n = 0;
    // Holen returns false once the queue is empty, which ends the loop; n then equals the full
    // capacity.
    for (uint32_t m; q.Holen(m);)
        ++n;
    EXPECT_EQ(n, TMidiEmpfang::Groesse);
    e.t.SimStop();
}

// Two receivers read by passes while a thread delivers; one stops meanwhile (run under
// ThreadSanitizer too).
TEST_F(Midi, InputThreadAndPassesShareNothingUnguarded)
{
    auto e1 = std::make_unique<Empfaenger>(mmControlChange);
    Empfaenger e2(mmControlChange);
    e1->t.MidiPort->setFilter1(true);
    std::atomic<bool> ende{false};
    // The thread uses midi and ende by reference and must be joined before they go out of scope.
    // Keep to EXPECT between here and the join: a failing ASSERT would return early and destroy a
    // joinable thread, which ends the program.
    std::thread eingang([&] {
        for (uint32_t i = 0; !ende.load(); ++i)
            midi.eingang(0, msg(0xB0, 1, i & 0x7F));
    });
    // Waits until the first message is queued, so that the passes really run alongside the
    // deliveries and do not finish before the thread has begun.
    while (e2.t.MidiPort->Empfang()->Leer())
        std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) {
        if (e1)
            e1->schritte(1);
        e2.schritte(1);
        if (i == 1000) {
            // The stop comes before the release: it detaches this receiver from the input thread,
            // which would otherwise deliver into freed memory.
            e1->t.SimStop();
            e1.reset(); // freed while messages keep coming
        }
    }
    ende = true;
    eingang.join();
    // With deliveries twelve passes apart, 2000 passes give at most about 166, so more than 100
    // shows that the second receiver kept working after the first was gone.
    EXPECT_GT(e2.faelle.size(), 100u);
    e2.t.SimStop();
    EXPECT_EQ(MidiAdministrator().InClients(), 0u);
}

// Reads a record written by ComRecordBytes, to its last byte.
void einlesen(TIOInterface& t, const QByteArray& bytes)
{
    EXPECT_EQ(ReadBytes(bytes, [&](TReader& r) { t.readFromStream(r); }), 0);
}

TEST_F(Midi, RecordsKeepKindFiltersAndName)
{
    TMIDIReceiveInterface t;
    t.SetMidiMessageType(mmProgramChange);
    t.MidiPort->setFilter1(true);
    t.Name = QStringLiteral("Pedal");
    t.BasisAdresse = 2;
    t.getPinListe();
    TMIDIReceiveInterface neu;
    einlesen(neu, ComRecordBytes(t));
    // A fresh receiver starts as Note, so the kind, the port name and the pin directions checked
    // here must come from the record.
    EXPECT_EQ(neu.fMidiMessageType, mmProgramChange);
    EXPECT_EQ(neu.MidiPort->Name, QStringLiteral("Receive Program Change"));
    EXPECT_TRUE(neu.MidiPort->fFilter1);
    EXPECT_EQ(neu.MidiPort->PinListe[0]->Direction, pdOutput); // CHN is a circuit input
    EXPECT_EQ(neu.MidiPort->PinListe[1]->Direction, pdInput);
    EXPECT_EQ(neu.Name, QStringLiteral("Pedal"));
    EXPECT_EQ(neu.OutputAnz, 1);

    TMIDIThruInterface thru;
    thru.ThruIndex = 3;
    TMIDIThruInterface thruNeu;
    einlesen(thruNeu, ComRecordBytes(thru));
    EXPECT_EQ(thruNeu.ThruIndex, 3);

    // A kind outside the table is refused.
    QByteArray b = StreamBytes([&](TWriter& w) {
        // The qualified call writes just the common part of the record, leaving out what the thru
        // class adds, so that a kind of 99 can be put in by hand.
        thru.TIOInterface::writeToStream(w);
        w.WriteInteger(int32_t(99));
        w.WriteInteger(int32_t(0));
    });
    TMIDIThruInterface probe;
    QBuffer buf(&b);
    buf.open(QIODevice::ReadOnly);
    TReader r(buf);
    EXPECT_THROW(probe.readFromStream(r), EReadError);
}

// The acceptance case in a circuit: a stored MIDI IN for Program Change with filter 1 loads with
// CHN as a component input and, run, takes only its channel.
TEST_F(Midi, ProjectWithProgramChangeAndChannelFilterLoadsAndRuns)
{
    TBTHardware b(QStringLiteral("TMIDIReceiveInterface"));
    ASSERT_NE(b.Hardware, nullptr);
    auto& t = static_cast<TMIDIReceiveInterface&>(*b.Hardware);
    t.SetMidiMessageType(mmProgramChange);
    t.MidiPort->setFilter1(true);
    t.BasisAdresse = 1;
    t.getPinListe();
    const QByteArray projekt = StreamBytes([&](TWriter& w) { b.WriteToStream(w); });

    TBTHardware c;
    ReadBytes(projekt, [&](TReader& r) { c.ReadFromStream(r, 47); });
    // The class of the loaded object is decided by the stored record, so it is checked at run time
    // before use.
    auto* g = dynamic_cast<TMIDIReceiveInterface*>(c.Hardware.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->fMidiMessageType, mmProgramChange);
    ASSERT_EQ(c.E_Pin.size(), 1u); // CHN
    ASSERT_EQ(c.A_Pin.size(), 2u); // PRG and the clock
    TBauteilPin kanal;
    kanal.Value = 4;
    c.E_Pin[0]->ConnectedTo = &kanal;
    c.Reset();
    // Six passes for the start of the handshake, as in Empfaenger, and one more so that the filter
    // has the connected channel 4 before the messages come.
    for (int i = 0; i < 7; ++i)
        c.Simuliere();
    midi.eingang(0, msg(0xC3, 11));
    midi.eingang(0, msg(0xC4, 22));
    for (int i = 0; i < 30; ++i)
        c.Simuliere();
    EXPECT_EQ(c.A_Pin[1]->Value, 22);
    c.SimulationStop();
    EXPECT_EQ(midi.offen(true, 0), 0);
}

TEST_F(Midi, IniKeys)
{
    QTemporaryDir dir;
    platform::IniFile f(dir.filePath(QStringLiteral("links.ini")));
    TMIDIInterface aus;
    aus.BasisAdresse = 2;
    aus.writeToIni(f, QStringLiteral("A"));
    TMIDIThruInterface thru;
    thru.BasisAdresse = 1;
    thru.ThruIndex = 2;
    thru.writeToIni(f, QStringLiteral("T"));
    // The default of -1 tells a missing key from a stored 0. A thru keeps its input under MIDIIN
    // and its ThruIndex under MIDIOUT, the same key a MIDI OUT uses for its device.
    EXPECT_EQ(f.readInteger(QStringLiteral("A"), QStringLiteral("MIDIOUT"), -1), 2);
    EXPECT_EQ(f.readInteger(QStringLiteral("T"), QStringLiteral("MIDIIN"), -1), 1);
    EXPECT_EQ(f.readInteger(QStringLiteral("T"), QStringLiteral("MIDIOUT"), -1), 2);
    TMIDIThruInterface zurueck;
    zurueck.readFromIni(f, QStringLiteral("T"));
    EXPECT_EQ(zurueck.BasisAdresse, 1);
    EXPECT_EQ(zurueck.ThruIndex, 2);
    TMIDIReceiveInterface ein;
    // Section A has a MIDIOUT of 2, which a receiver must not take for its input.
    ein.readFromIni(f, QStringLiteral("A")); // no MIDIIN key: none
    EXPECT_EQ(ein.BasisAdresse, 0);
}

TEST_F(Midi, InDialogFollowsTheKindAndCancelRestores)
{
    TMIDIReceiveInterface t;
    t.BasisAdresse = 2;
    {
        usbtest::Dialog d(t);
        EXPECT_EQ(d.namen(), (QStringList{Translate(QStringLiteral("Name")), QStringLiteral("MIDI"),
                                          Translate(QStringLiteral("Eingang")), QStringLiteral("MSG"),
                                          Translate(QStringLiteral("Filter")), QStringLiteral("Channel"),
                                          QStringLiteral("Note")}));
        auto* geraet = d.zeile<TComboProp>(Translate(QStringLiteral("Eingang")));
        EXPECT_EQ(geraet->Items(), (QStringList{Translate(QStringLiteral("Kein")), QStringLiteral("Keyboard"),
                                                QStringLiteral("Pad")}));
        // The entry for no device stands at index 0, so the list index equals the device number.
        EXPECT_EQ(geraet->ItemIndex(), 2);
        auto* art = d.zeile<TComboProp>(QStringLiteral("MSG"));
        art->SetItemIndex(mmControlChange);
        EXPECT_EQ(t.MidiPort->Name, QStringLiteral("Receive Control Change")); // at once
        // The second filter's row is named after the kind: Note before, Control now. The row stays
        // in place when a kind has no such filter and is merely hidden, so f2 remains usable
        // below.
        auto* f2 = d.zeile<TCheckProp>(QStringLiteral("Control"));
        ASSERT_TRUE(f2);
        EXPECT_TRUE(f2->Visible);
        art->SetItemIndex(mmPitchWheel);
        EXPECT_FALSE(f2->Visible);
        art->SetItemIndex(mmStart);
        EXPECT_FALSE(d.zeile<TCheckProp>(QStringLiteral("Channel"))->Visible);
        // Closing with false cancels. The kind had already changed in the port while the dialog
        // was open, so the cancel has to bring back the kind as well as the port name.
        d.schliessen(false);
        t.RestorePinNamen();
    }
    EXPECT_EQ(t.fMidiMessageType, mmNote);
    EXPECT_EQ(t.MidiPort->Name, QStringLiteral("Receive Note ON/OFF"));

    {
        usbtest::Dialog d(t);
        d.zeile<TComboProp>(QStringLiteral("MSG"))->SetItemIndex(mmProgramChange);
        d.zeile<TCheckProp>(QStringLiteral("Channel"))->SetChecked(true);
        d.schliessen(true);
    }
    // Closing with true keeps both choices, and the filtered channel already counts as an output
    // of the driver without a separate call of getPinListe.
    EXPECT_EQ(t.fMidiMessageType, mmProgramChange);
    EXPECT_TRUE(t.MidiPort->fFilter1);
    EXPECT_EQ(t.OutputAnz, 1);
}

TEST_F(Midi, DialogKeepsADeviceNotPresentHereAndThruHasItsTwoRows)
{
    TMIDIInterface aus;
    aus.BasisAdresse = 7;
    {
        usbtest::Dialog d(aus);
        // Device 7 is not among the two listed, and confirming the untouched dialog must not
        // replace it with a listed one or with none.
        d.schliessen(true);
    }
    EXPECT_EQ(aus.BasisAdresse, 7);

    TMIDIThruInterface thru;
    thru.ThruIndex = 1;
    usbtest::Dialog d(thru);
    EXPECT_EQ(d.namen(), (QStringList{QStringLiteral("MIDI"), Translate(QStringLiteral("Eingang")), QStringLiteral("Thru to")}));
    // A thru has no pins, so the dialog offers no pin button, and there is no row for a name
    // either.
    EXPECT_FALSE(d.dlg->PinBtnVisible);
    d.zeile<TComboProp>(QStringLiteral("Thru to"))->SetItemIndex(2);
    d.zeile<TComboProp>(Translate(QStringLiteral("Eingang")))->SetItemIndex(1);
    d.schliessen(true);
    // Both rows were changed before the confirmation, and the two numbers must end up in their own
    // fields: 2 for the output, 1 for the input.
    EXPECT_EQ(thru.ThruIndex, 2);
    EXPECT_EQ(thru.BasisAdresse, 1);
}

} // namespace
