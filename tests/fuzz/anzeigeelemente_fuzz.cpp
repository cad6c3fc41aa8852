// The records of the character and table displays: the first byte picks the class, the second
// the file version, the rest is the record. What reads is written again, read back the same and
// painted.

#include "elementfuzz.h"
#include "panel/elements/hexdisplay.h"
#include "panel/elements/lcddisplay.h"
#include "panel/elements/tabelle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<TFP_Element> anzeigeFuzzNeu(uint8_t Art)
{
    switch (Art % 4) {
    case 0: return std::make_unique<TTabelle>();
    case 1: return std::make_unique<T7Segment>();
    case 2: return std::make_unique<THexDisplay>();
    default: return std::make_unique<TASCII_Display>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char name[] = "fuzz_anzeigeelemente";
    if (!ElementFuzzBereit(name))
        return 0;
    std::unique_ptr<TFP_Element> e = ElementFuzzLesen(data, size, anzeigeFuzzNeu);
    if (!e)
        return 0;
    // What was taken is written in the current form and reads back to the same bytes.
    const QByteArray satz = ElementFuzzSchreiben(*e);
    const QByteArray wieder = QByteArray(1, char(data[0])) + char(47) + satz;
    const std::unique_ptr<TFP_Element> zweites =
        ElementFuzzLesen(reinterpret_cast<const uint8_t*>(wieder.constData()), size_t(wieder.size()), anzeigeFuzzNeu);
    if (!zweites || ElementFuzzSchreiben(*zweites) != satz)
        std::abort();
    ElementFuzzMalen(*e);
    return 0;
}
