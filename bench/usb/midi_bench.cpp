// The MIDI drivers' share of a pass: idle (nothing to send, nothing queued), one message encoded
// and handed to the backend, one message queued, taken and written to the pins. The backend here
// takes every message and does nothing, so only the driver's own work is measured. All of it runs
// inside one open pass: the pass's clock reading, which pins take when they are written, is
// taken once by whichever component asks first and is not the MIDI driver's cost.

#include "drivers/usb/midi.h"
#include "platform/clock.h"

#include <benchmark/benchmark.h>

namespace {

class LeererMidi : public platform::MidiBackend {
public:
    QStringList eingaenge() override { return {QStringLiteral("in")}; }
    QStringList ausgaenge() override { return {QStringLiteral("out")}; }
    bool oeffneEingang(int, QString&) override { return true; }
    void schliesseEingang(int) override {}
    bool oeffneAusgang(int, QString&) override { return true; }
    void schliesseAusgang(int) override {}
    bool senden(int, uint32_t) override
    {
        ++gesendet;
        return true;
    }
    bool verbinden(int, int) override { return true; }
    void trennen(int, int) override {}
    void setEmpfaenger(platform::MidiEmpfaenger*) override {}
    uint64_t gesendet = 0;
};

LeererMidi& backend()
{
    static LeererMidi b;
    platform::setMidiBackend(&b);
    return b;
}

template <class T>
void starten(T& t, int art)
{
    backend();
    t.SetMidiMessageType(art);
    t.BasisAdresse = 1;
    t.MidiPort->PinListe.back()->SetStatus(5);
    t.SimStart();
    for (int i = 0; i < 12; ++i)
        t.MachEsJetzt();
}

// A pass with nothing to send (MIDI OUT) or nothing queued (MIDI IN).
template <class T, int Art>
void BM_MidiIdle(benchmark::State& state)
{
    T t;
    starten(t, Art);
    platform::PassTime pass;
    for (auto _ : state)
        t.MachEsJetzt();
    t.SimStop();
}
BENCHMARK(BM_MidiIdle<TMIDIInterface, mmNote>)->Name("BM_MidiOutIdle");
BENCHMARK(BM_MidiIdle<TMIDIReceiveInterface, mmControlChange>)->Name("BM_MidiInIdle");

// A pass in which the value changes: one Control Change encoded and sent.
void BM_MidiEncode(benchmark::State& state)
{
    TMIDIInterface t;
    starten(t, mmControlChange);
    TPin& val = *t.MidiPort->PinListe[2];
    long double v = 0;
    const uint64_t vorher = backend().gesendet;
    platform::PassTime pass;
    for (auto _ : state) {
        v = v == 64 ? 65 : 64;
        val.SetStatus(v);
        t.MachEsJetzt();
    }
    state.counters["sent"] = double(backend().gesendet - vorher) / double(state.iterations());
    t.SimStop();
}
BENCHMARK(BM_MidiEncode);

// One Note On written to the pins as the pass does when it delivers.
void BM_MidiDecode(benchmark::State& state)
{
    TMIDIReceiveInterface t;
    starten(t, mmNote);
    TMidiPort& p = *t.MidiPort;
    uint32_t d1 = 0;
    platform::PassTime pass;
    for (auto _ : state) {
        d1 = (d1 + 1) & 0x7F;
        p.ProcessNextMessage(MakeMidiMessage(0x93, d1, 0x40));
        benchmark::DoNotOptimize(p.PinListe[2]->fStatus);
    }
    t.SimStop();
}
BENCHMARK(BM_MidiDecode);

// The hand-over: a message offered as the input thread does (status and filter checked, queued)
// and taken by the pass.
void BM_MidiQueue(benchmark::State& state)
{
    TMIDIReceiveInterface t;
    starten(t, mmNote);
    TMidiPort& p = *t.MidiPort;
    uint32_t msg = 0;
    platform::PassTime pass;
    for (auto _ : state) {
        p.OnMidiMessage(MakeMidiMessage(0x93, 0x3C, 0x40));
        p.Empfang()->Holen(msg);
        benchmark::DoNotOptimize(msg);
    }
    t.SimStop();
}
BENCHMARK(BM_MidiQueue);

} // namespace
