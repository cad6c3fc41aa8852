// The replies of the network and serial modules, as the bytes that arrive: the FREQ, Rotix3 and
// Pinnix replies (taken only at their exact length; analog values in range), an Anabo data line,
// and a Modrix port text. Refused or taken, never a read past the bytes given.

#include "drivers/modules/anabo.h"
#include "drivers/modules/pinnix.h"
#include "drivers/modules/quirba_modrix.h"
#include "drivers/modules/quirbafreq.h"
#include "drivers/modules/rotix3.h"

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A copy of exactly the reply's length, so a read past it is caught.
std::unique_ptr<uint8_t[]> genau(const uint8_t* daten, size_t n)
{
    std::unique_ptr<uint8_t[]> p(new uint8_t[n ? n : 1]);
    if (n)
        std::memcpy(p.get(), daten, n);
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const auto kopie = genau(data + 1, size - 1);
    const uint8_t* d = kopie.get();
    const int n = int(size - 1);
    switch (data[0] % 5) {
    case 0: {
        TResponse r;
        if (FreqAntwortLesen(d, n, r)) {
            if (n != FreqAntwortLaenge)
                std::abort();
            for (uint16_t a : r.ADC)
                if (a > 1023)
                    std::abort();
        }
        break;
    }
    case 1: {
        TRotix3Antwort a;
        if (Rotix3AntwortLesen(d, n, a) && n != Rotix3AntwortLaenge)
            std::abort();
        break;
    }
    case 2:
        if (n == PinnixAntwortLaenge && PinnixAntwortGueltig(d))
            for (int i = 0; i < 6; ++i)
                if (PinnixWandlerWert(d, i) > 1023)
                    std::abort();
        break;
    case 3: {
        std::array<int32_t, 10> werte{};
        werte.fill(-7);
        if (AnaboDatenzeile(QByteArrayView(reinterpret_cast<const char*>(d), n), werte))
            for (int32_t w : werte)
                if (w < -1)
                    std::abort();
        break;
    }
    case 4: {
        const auto port = ModrixUdpPort(QString::fromLatin1(reinterpret_cast<const char*>(d), n));
        if (port && (*port < 0 || *port > 65535))
            std::abort();
        break;
    }
    }
    return 0;
}
