#pragma once
// MIDI devices: a small backend the MIDI drivers and the hardware-links dialog use. Devices are
// numbered from 0 in the order the backend lists them; a short message travels as one 32-bit
// value (status in bits 0-7, data 1 in 8-15, data 2 in 16-23). The ALSA backend is one sequencer
// client of the program with one port per opened device; tests install a backend of their own.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace platform {

// Where a backend delivers what arrives. Called on the backend's input thread only.
class MidiEmpfaenger {
public:
    virtual ~MidiEmpfaenger() = default;
    virtual void midiNachricht(int eingang, uint32_t nachricht) = 0;
    // An open device went away (unplugged, its program ended).
    virtual void midiVerloren(bool eingang, int nr) = 0;
};

class MidiBackend {
public:
    virtual ~MidiBackend() = default;
    // The names of the devices present now; empty when there is no MIDI system.
    virtual QStringList eingaenge() = 0;
    virtual QStringList ausgaenge() = 0;
    // Opening an open device again is the caller's error; each open is closed once. On failure
    // `fehler` holds the system's reason (its own words, for the driver's message).
    virtual bool oeffneEingang(int nr, QString& fehler) = 0;
    virtual void schliesseEingang(int nr) = 0;
    virtual bool oeffneAusgang(int nr, QString& fehler) = 0;
    virtual void schliesseAusgang(int nr) = 0;
    // One short message to an open output; false when it could not go out.
    virtual bool senden(int ausgang, uint32_t nachricht) = 0;
    // Thru: everything arriving at the input plays on the output, without passing the program.
    virtual bool verbinden(int eingang, int ausgang) = 0;
    virtual void trennen(int eingang, int ausgang) = 0;
    // Set once, before any input is opened; not owned.
    virtual void setEmpfaenger(MidiEmpfaenger* e) = 0;
    // Why there is no MIDI system here, in the system's own words; empty when there is one.
    virtual QString systemFehler() { return {}; }
};

// The backend in use: the ALSA sequencer unless a test installed another (not owned; nullptr
// goes back to ALSA).
MidiBackend& midiBackend();
void setMidiBackend(MidiBackend* backend);

} // namespace platform
