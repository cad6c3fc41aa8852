// The records of the switch element, the keyboard field and the set list: the first byte picks
// the class, the second the file version, the rest is the record. What reads is written again
// and painted.

#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/elements/schalter.h"
#include "panel/elements/setliste.h"
#include "panel/elements/tastatur.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>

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
    static const bool bereit = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_schalter";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        InitTranslations();
        return true;
    }();
    if (!bereit || size < 2)
        return 0;
    std::unique_ptr<TFP_Element> e = schalterFuzzNeu(data[0]);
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
    QImage bild(64, 64, QImage::Format_RGB32);
    QPainter p(&bild);
    e->Paint(p);
    return 0;
}
