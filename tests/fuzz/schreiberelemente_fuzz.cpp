// The records of the X/Y recorder and pen plotter elements: the first byte picks the class, the
// second the file version, the rest is the record. What reads is written again and then used:
// points recorded, the pen moved and faded.

#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/recorders/fpxy.h"
#include "panel/recorders/stiftplotter.h"

#include <QApplication>
#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool bereit = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_schreiberelemente";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        InitTranslations();
        return true;
    }();
    if (!bereit || size < 2)
        return 0;
    std::unique_ptr<TFP_Element> e;
    if (data[0] % 2 == 0)
        e = std::make_unique<TFPXY>();
    else
        e = std::make_unique<TStiftplotter>();
    QBuffer ein;
    ein.setData(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    ein.open(QIODevice::ReadOnly);
    try {
        TReader r(ein);
        e->ReadFromStream(r, data[1]);
    } catch (const EReadError&) {
        return 0;
    }
    QBuffer aus;
    aus.open(QIODevice::WriteOnly);
    {
        TWriter w(aus);
        e->WriteToStream(w);
    }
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
