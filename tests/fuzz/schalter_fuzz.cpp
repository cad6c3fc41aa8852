// The records of the switch element, the keyboard field and the set list: the first byte picks
// the class, the second the file version, the rest is the record. What reads is written again
// and painted.

#include "elementfuzz.h"
#include "panel/elements/schalter.h"
#include "panel/elements/setliste.h"
#include "panel/elements/tastatur.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<TFP_Element> schalterFuzzNeu(uint8_t Art)
{
    switch (Art % 3) {
    case 0: return std::make_unique<TSchalter>();
    case 1: return std::make_unique<TTastatur>();
    default: return std::make_unique<TSetliste>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char name[] = "fuzz_schalter";
    if (!ElementFuzzBereit(name))
        return 0;
    std::unique_ptr<TFP_Element> e = ElementFuzzLesen(data, size, schalterFuzzNeu);
    if (!e)
        return 0;
    ElementFuzzSchreiben(*e);
    ElementFuzzMalen(*e);
    return 0;
}
