// The records of the value displays: the first byte picks the class, the second the file
// version, the rest is the record. What reads is written again, read back the same and painted.

#include "elementfuzz.h"
#include "panel/elements/counter.h"
#include "panel/elements/ledbar.h"
#include "panel/elements/leuchtbalken.h"
#include "panel/elements/meter.h"
#include "panel/elements/numdisplay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<TFP_Element> wertFuzzNeu(uint8_t Art)
{
    switch (Art % 7) {
    case 0: return std::make_unique<TMeter>();
    case 1: return std::make_unique<TNumDisplay>();
    case 2: return std::make_unique<TLEDDisplay>();
    case 3: return std::make_unique<TTDisplay>();
    case 4: return std::make_unique<TLEDBAR>();
    case 5: return std::make_unique<TLeuchtbalken>();
    default: return std::make_unique<TCounter>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char name[] = "fuzz_wertanzeigen";
    if (!ElementFuzzBereit(name))
        return 0;
    std::unique_ptr<TFP_Element> e = ElementFuzzLesen(data, size, wertFuzzNeu);
    if (!e)
        return 0;
    const QByteArray satz = ElementFuzzSchreiben(*e);
    const QByteArray wieder = QByteArray(1, char(data[0])) + char(47) + satz;
    const std::unique_ptr<TFP_Element> zweites =
        ElementFuzzLesen(reinterpret_cast<const uint8_t*>(wieder.constData()), size_t(wieder.size()), wertFuzzNeu);
    if (!zweites || ElementFuzzSchreiben(*zweites) != satz)
        std::abort();
    ElementFuzzMalen(*e);
    if (auto* m = dynamic_cast<TMeter*>(e.get())) {
        // The movement draws dial, scale, texts and needle in its own paint (here its top left).
        QImage bild(m->Skale->size().boundedTo(QSize(256, 256)).expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        QPainter p(&bild);
        m->Skale->Paint(p);
    }
    return 0;
}
