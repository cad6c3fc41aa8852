// The ALSA sequencer backend as far as a machine without sound devices reaches it: the device
// lists are empty and every open fails with a reason, without waiting or throwing.

#include "platform/midi.h"

#include <QFileInfo>
#include <gtest/gtest.h>

TEST(AlsaMidi, WithoutASequencerListsNothingAndRefusesOpens)
{
    if (QFileInfo::exists(QStringLiteral("/dev/snd/seq")))
        GTEST_SKIP() << "this machine has a sequencer";
    platform::MidiBackend& b = platform::midiBackend();
    EXPECT_TRUE(b.eingaenge().isEmpty());
    EXPECT_TRUE(b.ausgaenge().isEmpty());
    for (int nr : {0, 3}) {
        QString fehler;
        EXPECT_FALSE(b.oeffneEingang(nr, fehler));
        EXPECT_FALSE(fehler.isEmpty());
        fehler.clear();
        EXPECT_FALSE(b.oeffneAusgang(nr, fehler));
        EXPECT_FALSE(fehler.isEmpty());
    }
    // The reason only, no English step name of ALSA inside a message of ours.
    EXPECT_FALSE(b.systemFehler().isEmpty());
    EXPECT_FALSE(b.systemFehler().contains(QStringLiteral("ALSA"))) << b.systemFehler().toStdString();
    EXPECT_FALSE(b.senden(0, 0x90));
    EXPECT_FALSE(b.verbinden(0, 0));
    b.schliesseEingang(0); // closing what is not open does nothing
    b.trennen(0, 0);
}
