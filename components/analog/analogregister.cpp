#include "components/analog/analogregister.h"

#include "components/analog/arithmetik.h"
#include "core/klassenregister.h"

namespace {

const TBauteilZeile analogKlassen[] = {
    {"TBTAdd", &NeuesBauteil<TBTAdd>, "Math.bib"},
    {"TBTSub", &NeuesBauteil<TBTSub>, "Math.bib"},
    {"TBTMul", &NeuesBauteil<TBTMul>, "Math.bib"},
    {"TBTDiv", &NeuesBauteil<TBTDiv>, "Math.bib"},
};

} // namespace

void RegisterAnalogBauteile() { RegisterBauteile(analogKlassen); }
