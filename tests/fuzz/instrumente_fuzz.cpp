// The records of the oscilloscope and logic analyser: the first byte picks the class (element or
// component, scope or analyser), the second the file version, the rest is the record. A component
// reads into its docked window; what reads is written again, drawn and sampled into.

#include "elementfuzz.h"
#include "panel/instrumentbauteile.h"
#include "panel/recorders/analyser.h"
#include "panel/recorders/fpinstrumente.h"
#include "panel/recorders/oszillograph.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

template <class B, class E>
void instrumentFuzzBauteil(const uint8_t* data, size_t size)
{
    E el;
    B b;
    b.SetFrontplattenPointer(&el);
    b.ElementEinrichten(el);
    QBuffer ein;
    ein.setData(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    ein.open(QIODevice::ReadOnly);
    try {
        TReader r(ein);
        b.ReadFromStream(r, data[1]);
    } catch (const EReadError&) {
        b.SetFrontplattenPointer(nullptr);
        return;
    }
    QBuffer aus;
    aus.open(QIODevice::WriteOnly);
    {
        TWriter w(aus);
        b.WriteToStream(w);
    }
    b.Reset();
    for (int i = 0; i < 3; ++i)
        b.Simuliere();
    QImage bild(320, 240, QImage::Format_RGB32);
    QPainter p(&bild);
    b.Paint(p);
    el.grab();
    b.SetFrontplattenPointer(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char name[] = "fuzz_instrumente";
    if (!ElementFuzzBereit(name) || size < 2)
        return 0;
    switch (data[0] % 4) {
    case 2: instrumentFuzzBauteil<TBT_Scope, TFP_Scope>(data, size); return 0;
    case 3: instrumentFuzzBauteil<TBT_Analyser, TFP_Analyser>(data, size); return 0;
    default: break;
    }
    std::unique_ptr<TFP_Element> e = ElementFuzzLesen(data, size, [](uint8_t Art) -> std::unique_ptr<TFP_Element> {
        if (Art % 4 == 0)
            return std::make_unique<TFP_Scope>();
        return std::make_unique<TFP_Analyser>();
    });
    if (e)
        ElementFuzzSchreiben(*e);
    return 0;
}
