// The records of the X/Y recorder and pen plotter elements: the first byte picks the class, the
// second the file version, the rest is the record. What reads is written again and then used:
// points recorded, the pen moved and faded.

#include "elementfuzz.h"
#include "panel/recorders/fpxy.h"
#include "panel/recorders/stiftplotter.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char name[] = "fuzz_schreiberelemente";
    if (!ElementFuzzBereit(name))
        return 0;
    std::unique_ptr<TFP_Element> e = ElementFuzzLesen(data, size, [](uint8_t Art) -> std::unique_ptr<TFP_Element> {
        if (Art % 2 == 0)
            return std::make_unique<TFPXY>();
        return std::make_unique<TStiftplotter>();
    });
    if (!e)
        return 0;
    ElementFuzzSchreiben(*e);
    if (auto* xy = dynamic_cast<TFPXY*>(e.get())) {
        xy->Reset();
        for (double x : {-1e300, -10.0, 0.0, 3.3, 10.0, 1e300})
            xy->ReplaceKurvenPunkt(x, x);
        xy->SetShape(1e300, -1e300);
    } else if (auto* p = dynamic_cast<TStiftplotter*>(e.get())) {
        p->PenDown = true;
        p->PenW = 50;
        p->FadeTime = 254;
        for (long double v : {-10.0L, 0.0L, 7.0L, 10.0L}) {
            p->xValue = p->yValue = v;
            p->newPosition();
        }
        p->FadeOut();
    }
    return 0;
}
