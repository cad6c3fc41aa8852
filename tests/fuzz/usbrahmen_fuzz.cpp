// The frames of the USB device families. The first byte picks the family, its high bits the size
// of the reads: 0 the VC880 and 1 the VC890 byte stream, gathered as the driver gathers it (a
// frame found starts with its header, is as long as its length byte says and holds no further
// header; what is dropped moves the search on, and the buffer never stalls), each frame decoded;
// 2 an ELV frame of the command in the next byte (decoded data fit and encode back to the same
// frame); 3 a Top16 reply to each of its functions (refused or taken, never a crash).

#include "drivers/usb/elvusb.h"
#include "drivers/usb/ftdimodule.h"
#include "drivers/usb/vc880.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void vcStrom(const TVCModell& M, const uint8_t* daten, size_t n, size_t portion)
{
    std::array<uint8_t, VCPufferGroesse> puffer{};
    int laenge = 0;
    size_t i = 0;
    while (i < n || laenge > 0) {
        const size_t k = std::min({portion, n - i, size_t(VCPufferGroesse - laenge)});
        std::memcpy(puffer.data() + laenge, daten + i, k);
        laenge += int(k);
        i += k;
        for (;;) {
            const TVCFund f = VCRahmenSuchen(M, puffer.data(), laenge);
            if (f.Verwerfen < 0 || f.Laenge < 0 || f.Verwerfen > laenge || f.Laenge > laenge || (f.Verwerfen && f.Laenge))
                std::abort();
            int weg = f.Verwerfen;
            if (f.Laenge > 0) {
                // A whole frame: the header and the model's length; byte 2 is no length.
                if (puffer[0] != 0xAB || puffer[1] != 0xCD || f.Laenge != M.FrameLaenge)
                    std::abort();
                for (int j = 2; j + 1 < f.Laenge; ++j)
                    if (puffer[size_t(j)] == 0xAB && puffer[size_t(j) + 1] == 0xCD)
                        std::abort();
                TVCAblesung a;
                if (VCDekodieren(M, QByteArrayView(puffer.data(), f.Laenge), a) && !std::isfinite(double(a.Wert)))
                    std::abort();
                weg = f.Laenge;
            }
            if (weg == 0)
                break;
            std::memmove(puffer.data(), puffer.data() + weg, size_t(laenge - weg));
            laenge -= weg;
        }
        if (laenge == VCPufferGroesse)
            std::abort(); // a full buffer must hold a frame or something to drop
        if (i >= n)
            break; // the rest waits for bytes that do not come
    }
}

void elv(const uint8_t* daten, size_t n)
{
    if (n < 1)
        return;
    const uint8_t kommando = daten[0];
    std::array<uint8_t, 64> d{};
    const int m = elvrahmen::dekodieren(daten + 1, int(n - 1), kommando, d.data(), int(d.size()));
    if (m < -1 || m > int(d.size()))
        std::abort();
    std::array<uint8_t, elvrahmen::MaxRahmen(64)> neu{};
    const int k = elvrahmen::kodieren(kommando, daten + 1, int(std::min<size_t>(n - 1, 64)), neu.data());
    if (k < 3 || k > int(neu.size()))
        std::abort();
    std::array<uint8_t, 64> zurueck{};
    if (kommando != elvrahmen::STX && kommando != elvrahmen::ETX && kommando != elvrahmen::ESC) {
        const int z = elvrahmen::dekodieren(neu.data(), k, kommando, zurueck.data(), int(zurueck.size()));
        const int soll = int(std::min<size_t>(n - 1, 64));
        if (z != soll || std::memcmp(zurueck.data(), daten + 1, size_t(soll)) != 0)
            std::abort();
    }
}

void top16(const uint8_t* daten, size_t n)
{
    static const std::unique_ptr<TTop16> t = std::make_unique<TTop16>();
    const QByteArray antwort(reinterpret_cast<const char*>(daten), qsizetype(n));
    for (int typ = 0; typ < 5; ++typ) {
        t->SetRequestType(typ);
        t->Antwort(antwort);
        if (!std::isfinite(double(t->Top16Port->PinListe[0]->GetStatus())))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    const size_t portion = size_t(data[0] >> 2) + 1;
    switch (data[0] & 3) {
    case 0: vcStrom(VC880Modell, data + 1, size - 1, portion); break;
    case 1: vcStrom(VC890Modell, data + 1, size - 1, portion); break;
    case 2: elv(data + 1, size - 1); break;
    case 3: top16(data + 1, size - 1); break;
    }
    return 0;
}
