// The records of the clock elements (stopwatch, alarm clock, weekly and daily time switch): the
// first byte picks the class, the second the file version, the rest is the record. What reads is
// written again, must read back the same, and is painted.

#include "elementfuzz.h"
#include "panel/elements/schaltuhren.h"
#include "panel/elements/stopuhr.h"
#include "panel/elements/wecker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<TFP_Element> uhrenFuzzNeu(uint8_t Art)
{
    switch (Art % 4) {
    case 0: return std::make_unique<TStopUhr>();
    case 1: return std::make_unique<TSchaltUhr>();
    case 2: return std::make_unique<TWochenSchaltuhr>();
    default: return std::make_unique<TTagesSchaltuhr>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char name[] = "fuzz_uhren";
    if (!ElementFuzzBereit(name))
        return 0;
    std::unique_ptr<TFP_Element> e = ElementFuzzLesen(data, size, uhrenFuzzNeu);
    if (!e)
        return 0;
    const QByteArray einmal = ElementFuzzSchreiben(*e);
    // What was taken must be written so that it reads back as itself (a record copied in memory
    // carries version 255).
    QByteArray nochmal(2, 0);
    nochmal[0] = char(data[0]);
    nochmal[1] = char(255);
    nochmal += einmal;
    std::unique_ptr<TFP_Element> zweit =
        ElementFuzzLesen(reinterpret_cast<const uint8_t*>(nochmal.constData()), size_t(nochmal.size()), uhrenFuzzNeu);
    if (!zweit || ElementFuzzSchreiben(*zweit) != einmal)
        std::abort();
    e->resize(64, 32);
    ElementFuzzMalen(*e);
    return 0;
}
