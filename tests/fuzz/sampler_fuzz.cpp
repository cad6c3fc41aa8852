// Sample files come from disk: the first byte chooses the channel count and whether playback
// loops, the rest is the file. It is loaded into the working file and played for a number of
// sampling periods, with as many channels as chosen, whatever the file's length.

#include "components/analog/sampler.h"
#include "base/publics.h"
#include "core/bauteil.h"
#include "platform/clock.h"
#include "platform/winpath.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

class SamplerFuzzQuelle : public TIOBauteil {
public:
    SamplerFuzzQuelle() { SetAusgangsAnz(2); }
};

void samplerFuzzVerbinde(TIOBauteil& von, int32_t aus, TIOBauteil& nach, int32_t ein)
{
    TBauteilPin* a = von.A_Pin.at(size_t(aus));
    a->VerbundeneAusgaenge = {a};
    nach.E_Pin.at(size_t(ein))->ConnectedTo = a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static QTemporaryDir ordner;
    platform::setSettingsBaseDirOverride(ordner.path());
    platform::ScopedFakeClock uhr;
    QPCFrequenz = uhr.clock.frequency();

    const QString datei = ordner.path() + QStringLiteral("/probe.smp");
    {
        QFile f(datei);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data) + 1, qint64(size - 1));
    }

    TBTSampler s;
    s.SetKanalAnz(data[0] % 16 + 1);
    s.WillsteLoop = (data[0] & 0x10) != 0;
    s.WillsteSpeichern = true;
    s.SaveFileName = datei;
    s.SampleRate = 1;
    SamplerFuzzQuelle q;
    samplerFuzzVerbinde(q, 0, s, 0);
    samplerFuzzVerbinde(q, 1, s, 1);
    q.SetBoolean(0, false);
    q.SetBoolean(1, false); // play
    s.SimulationStart();
    s.Reset();
    s.Simuliere();
    q.SetBoolean(0, true);
    const int64_t frames = int64_t(size - 1) / (4 * s.KanalAnz());
    for (int i = 0; i < 64; ++i) {
        s.Simuliere();
        uhr.clock.advanceMs(1);
        // A file plays frame by frame: the playback ends (without loop) after its last frame.
        if (!s.WillsteLoop && i > frames + 1 && s.isRunning)
            __builtin_trap();
    }
    if (s.ArbeitsdateiGroesse() != int64_t(size - 1))
        __builtin_trap();
    s.SimulationStop();
    QPCFrequenz = 0;
    return 0;
}
