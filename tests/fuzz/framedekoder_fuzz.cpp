// The frame decoders of the meters that send one reading by themselves: the first byte picks the
// family (0 VC 9x0, 1 VC 8x0, 2 UT803, 3 VC 830/850; with bit 3: 0 UT61E, 1 UT70B, 2 UT70D,
// 3 VC 870), the rest is a frame in a buffer of exactly its length. With the selector's bit 2 the
// bytes are what the family's cable object reads from its device, tick after tick (the UT70B and
// UT70D have no cable: their frame alone). A refused frame changes nothing; a decoded one gives a finite
// value and a short text; the cable object's buffers stay within what one tick reads.

#include "drivers/dmm/dekodermeter.h"
#include "drivers/dmm/hidmodelle.h"
#include "drivers/dmm/ut61e.h"
#include "drivers/dmm/ut803.h"
#include "drivers/dmm/vc850.h"
#include "drivers/dmm/vc870.h"
#include "drivers/dmm/vc8x0.h"
#include "drivers/dmm/vc9x0.h"
#include "platform/hid.h"
#include "tests/fuzz/fuzzanwendung.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr TFrameDekoder dekoder[8] = {VC9x0Dekodieren, VC8x0Dekodieren, UT803Dekodieren, VC850Dekodieren,
                                      UT61EDekodieren, UT70BDekodieren, UT70DDekodieren, VC870Dekodieren};

void pruefen(TFrameDekoder d, const char* daten, size_t laenge)
{
    // A copy of exactly the frame's length, so a read past it is caught.
    std::unique_ptr<char[]> genau(new char[laenge ? laenge : 1]);
    if (laenge)
        std::memcpy(genau.get(), daten, laenge);
    TMeterAblesung a;
    a.Wert = 7.5;
    a.Text = "vorher";
    if (!d(QByteArrayView(genau.get(), qsizetype(laenge)), a)) {
        if (a.Wert != 7.5 || a.Text != "vorher")
            std::abort();
        return;
    }
    if (!std::isfinite(a.Wert) || a.Text.isEmpty() || a.Text.size() > 32 || (a.Anzeigefehler && a.Wert != 0))
        std::abort();
}

// Hands out the input in reports of up to 13 bytes once `offen` is set.
class FuzzGeraet final : public platform::HidDevice {
public:
    FuzzGeraet(const char* d, size_t n) : daten(d), rest(n) {}
    int read(uint8_t* ziel, int size, int) override
    {
        if (!offen || rest == 0)
            return 0;
        const size_t k = std::min({rest, size_t(13), size_t(size)});
        std::memcpy(ziel, daten, k);
        daten += k;
        rest -= k;
        return int(k);
    }
    int write(const uint8_t*, int size) override { return size; }
    int sendFeatureReport(const uint8_t*, int size) override { return size; }

    const char* daten;
    size_t rest;
    bool offen = false;
};

void kabel(hidmulti::TModell modell, const char* daten, size_t n)
{
    auto eigen = std::make_unique<FuzzGeraet>(daten, n);
    FuzzGeraet& g = *eigen;
    THIDGeraet geraet("/dev/hidraw-fuzz", std::move(eigen));
    std::unique_ptr<THIDMultimeter> m(hidmulti::NeuesMultimeter(modell));
    m->ReceiveTimer->stop();
    m->Starten(&geraet);
    m->ReceiveTimer->stop();
    m->OnReceiveTimer(); // drops what came before the run
    g.offen = true;
    for (int tick = 0; tick < 20 && g.rest > 0; ++tick) {
        m->OnReceiveTimer();
        // A tick reads at most 900 bytes and keeps nothing of the tick before.
        if (m->DatenPuffer.size() > 900 || m->USBDaten.size() > 900)
            std::abort();
        for (int k = 1; k <= m->KanalAnz(); ++k)
            if (!std::isfinite(double(m->GetMesswert(k))))
                std::abort();
    }
    m->Anhalten();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const int familie = (data[0] & 3) | ((data[0] >> 1) & 4);
    const char* rest = reinterpret_cast<const char*>(data) + 1;
    // The UT70B and UT70D (5, 6) have no cable.
    if (!(data[0] & 4) || familie == 5 || familie == 6) {
        pruefen(dekoder[familie], rest, size - 1);
        return 0;
    }
    FuzzAnwendung<QCoreApplication>("fuzz_framedekoder");
    static constexpr hidmulti::TModell modelle[8] = {hidmulti::VC9x0USB, hidmulti::VC8x0USB, hidmulti::UT803, hidmulti::VC850,
                                                     hidmulti::UT61E,    hidmulti::UT61E,    hidmulti::UT61E, hidmulti::VC870};
    kabel(modelle[familie], rest, size - 1);
    return 0;
}
