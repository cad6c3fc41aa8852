// The wave-file header check: the input is a file the sound component was told to play. The
// sample range it reports must lie inside the file.

#include "platform/alsaaudio.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    platform::WavFormat f;
    if (platform::parseWav(file, f).isEmpty()) {
        const qsizetype frame = qsizetype(f.channels) * (f.bitsPerSample / 8);
        if (f.dataOffset < 0 || f.dataBytes < 0 || f.dataOffset + f.dataBytes > file.size() || frame <= 0
            || f.dataBytes % frame != 0)
            std::abort();
    }
    return 0;
}
