// Formula texts (they come from project files) through the compiled form and the text evaluator,
// which must agree, for a few input counts and values.

#include "components/analog/formelauswerter.h"
#include "components/analog/formelprogramm.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const long double werte[][16] = {
        {1, -2, 3.5L, 0, -0.25L, 1e300L, -1e-300L, 7, 8, 9, 10, 11, 12, 13, 14, 15},
        {-1, 2, -3.5L, 0, 0.25L, -1e300L, 1e-300L, -7, -8, -9, -10, -11, -12, -13, -14, -15},
    };
    for (int32_t n : {1, 4, 16}) {
        TFormelProgramm p(text, n);
        for (const auto& e : werte) {
            const long double ist = p.Auswerten(e);
            if (p.Art() == TFormelProgramm::TArt::Programm) {
                const std::string r = EvaluateFormula(p.Eingesetzt(e));
                const long double ref = r[0] == '#' ? TFormelProgramm::FehlerWert : FormelZahlLesen(r);
                if (!(ist == ref || (std::isnan(double(ist)) && std::isnan(double(ref)))))
                    __builtin_trap();
            }
        }
    }
    return 0;
}
