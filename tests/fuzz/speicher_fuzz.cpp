// The memories' and the I2C master's records and the memory content file. The first byte picks
// what is read (RAM, ROM or I2C record, or a content file), the second is the record's file
// version, the rest the record or the file. What reads is written again and run a few passes.

#include "base/typedstream.h"
#include "components/logic/i2cmaster.h"
#include "components/logic/speicher.h"

#include <QBuffer>
#include <QByteArray>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

void speicherFuzzDatei(const QByteArray& inhalt)
{
    QTemporaryFile f;
    if (!f.open())
        return;
    f.write(inhalt);
    f.flush();
    static std::vector<uint8_t> daten(SpeicherMaxBytes);
    const int32_t n = SpeicherDateiLesen(f.fileName(), daten.data(), SpeicherMaxBytes);
    if (n < 0 || n > SpeicherMaxBytes)
        __builtin_trap();
}

// Writes the component again and runs it: reset, a trigger, a few passes.
void speicherFuzzLauf(TIOBauteil& b)
{
    QByteArray aus;
    QBuffer puffer(&aus);
    puffer.open(QIODevice::WriteOnly);
    {
        TWriter w(puffer);
        b.WriteToStream(w);
    }
    // The content file a record names is not read here: the target reads files of its own.
    if (auto* sp = dynamic_cast<TBTSpeicher*>(&b))
        sp->AutoLoad = false;
    // "|NOW" of the I2C master falls in the second pass, so its program is expanded and run.
    TBauteilPin ausloeser;
    if (dynamic_cast<TBT_I2C_Master*>(&b))
        b.E_Pin[5]->ConnectedTo = &ausloeser;
    b.Reset();
    try {
        for (int i = 0; i < 40; ++i) {
            ausloeser.Value = i == 0 ? 5.0L : 0.0L;
            b.Simuliere();
        }
    } catch (const std::runtime_error&) {
        // A program that would queue too many steps ends the run, as it does in a real one.
    }
    I2CBusy = false;
    if (dynamic_cast<TBT_I2C_Master*>(&b))
        b.E_Pin[5]->ConnectedTo = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    const uint8_t art = data[0] % 4;
    if (art == 3) {
        speicherFuzzDatei(rest);
        return 0;
    }
    std::unique_ptr<TIOBauteil> b;
    if (art == 0)
        b = std::make_unique<TBTRAM>();
    else if (art == 1)
        b = std::make_unique<TBTROM>();
    else
        b = std::make_unique<TBT_I2C_Master>();
    QByteArray kopie = rest;
    QBuffer puffer(&kopie);
    puffer.open(QIODevice::ReadOnly);
    try {
        TReader r(puffer);
        b->ReadFromStream(r, data[1]);
    } catch (const EReadError&) {
        return 0;
    }
    speicherFuzzLauf(*b);
    return 0;
}
