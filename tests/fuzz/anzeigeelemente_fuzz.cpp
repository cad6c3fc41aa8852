// The records of the character and table displays: the first byte picks the class, the second
// the file version, the rest is the record. What reads is written again, read back the same and
// painted.

#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/elements/hexdisplay.h"
#include "panel/elements/lcddisplay.h"
#include "panel/elements/tabelle.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<TFP_Element> anzeigeFuzzNeu(uint8_t Art)
{
    switch (Art % 4) {
    case 0: return std::make_unique<TTabelle>();
    case 1: return std::make_unique<T7Segment>();
    case 2: return std::make_unique<THexDisplay>();
    default: return std::make_unique<TASCII_Display>();
    }
}

QByteArray anzeigeFuzzSchreiben(TFP_Element& e)
{
    QBuffer aus;
    aus.open(QIODevice::WriteOnly);
    {
        TWriter w(aus);
        e.WriteToStream(w);
    }
    return aus.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool bereit = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_anzeigeelemente";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        InitTranslations();
        return true;
    }();
    if (!bereit || size < 2)
        return 0;
    std::unique_ptr<TFP_Element> e = anzeigeFuzzNeu(data[0]);
    QBuffer ein;
    ein.setData(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    ein.open(QIODevice::ReadOnly);
    try {
        TReader r(ein);
        e->ReadFromStream(r, data[1]);
    } catch (const EReadError&) {
        return 0;
    }
    // What was taken is written in the current form and reads back to the same bytes.
    const QByteArray satz = anzeigeFuzzSchreiben(*e);
    std::unique_ptr<TFP_Element> zweites = anzeigeFuzzNeu(data[0]);
    QBuffer wieder;
    wieder.setData(satz);
    wieder.open(QIODevice::ReadOnly);
    {
        TReader r(wieder);
        zweites->ReadFromStream(r, 47);
    }
    if (anzeigeFuzzSchreiben(*zweites) != satz)
        std::abort();
    QImage bild(64, 64, QImage::Format_RGB32);
    QPainter p(&bild);
    e->Paint(p);
    return 0;
}
