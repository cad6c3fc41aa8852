// The records of the knob, the slider, the hex selector, the joystick and the thumbwheel: the
// first byte picks the class, the second the file version, the rest is the record. What reads is
// written again and painted.

#include "elementfuzz.h"
#include "panel/elements/hexinput.h"
#include "panel/elements/joystick.h"
#include "panel/elements/poti.h"
#include "panel/elements/raendel.h"
#include "panel/elements/slider.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<TFP_Element> stellerFuzzNeu(uint8_t Art)
{
    switch (Art % 5) {
    case 0: return std::make_unique<TPoti>();
    case 1: return std::make_unique<TSlider>();
    case 2: return std::make_unique<THexInput>();
    case 3: return std::make_unique<TFPJoystick>();
    default: return std::make_unique<TFPRaendel>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char name[] = "fuzz_stellerelemente";
    if (!ElementFuzzBereit(name))
        return 0;
    std::unique_ptr<TFP_Element> e = ElementFuzzLesen(data, size, stellerFuzzNeu);
    if (!e)
        return 0;
    ElementFuzzSchreiben(*e);
    ElementFuzzMalen(*e);
    return 0;
}
