// The records of the selection list, the numeric input and the text input: the first byte picks
// the class, the second the file version, the rest is the record. What reads is written again,
// painted, and its web lines made.

#include "elementfuzz.h"
#include "panel/elements/auswahlliste.h"
#include "panel/elements/eingabefeld.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<TFP_Element> eingabeFuzzNeu(uint8_t Art)
{
    switch (Art % 3) {
    case 0: return std::make_unique<TAuswahlliste>();
    case 1: return std::make_unique<TNumEingabe>();
    default: return std::make_unique<TFP_Str_Edit>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char name[] = "fuzz_eingabeelemente";
    if (!ElementFuzzBereit(name))
        return 0;
    std::unique_ptr<TFP_Element> e = ElementFuzzLesen(data, size, eingabeFuzzNeu);
    if (!e)
        return 0;
    ElementFuzzSchreiben(*e);
    ElementFuzzMalen(*e);
    QStringList seite;
    e->GetDetailedContent(seite);
    e->SetDefault();
    return 0;
}
