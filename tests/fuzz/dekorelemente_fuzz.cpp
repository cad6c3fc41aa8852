// The records of the decorative elements: the first byte picks the class, the second the file
// version, the rest is the record. What reads is written again and painted.

#include "elementfuzz.h"
#include "panel/elements/beschriftung.h"
#include "panel/elements/logo.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<TFP_Element> dekorFuzzNeu(uint8_t Art)
{
    switch (Art % 5) {
    case 0: return std::make_unique<TBeschriftung>();
    case 1: return std::make_unique<TFlaeche>();
    case 2: return std::make_unique<TRahmen>();
    case 3: return std::make_unique<TSkale>();
    default: return std::make_unique<TLogo>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char name[] = "fuzz_dekorelemente";
    if (!ElementFuzzBereit(name))
        return 0;
    std::unique_ptr<TFP_Element> e = ElementFuzzLesen(data, size, dekorFuzzNeu);
    if (!e)
        return 0;
    ElementFuzzSchreiben(*e);
    ElementFuzzMalen(*e);
    return 0;
}
