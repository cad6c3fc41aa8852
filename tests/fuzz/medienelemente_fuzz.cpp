// The records of the projector, media-player and browser elements: the first byte picks the
// class, the second the file version, the rest is the record. What reads is written again and
// painted. No engine is installed, as in every program but the main one.

#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/elements/fpbrowser.h"
#include "panel/elements/mediaplayer.h"
#include "panel/elements/projektor.h"

#include "fuzzanwendung.h"
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<TFP_Element> medienFuzzNeu(uint8_t Art, QWidget* Flaeche)
{
    switch (Art % 3) {
    case 0: return std::make_unique<TProjektor>(Flaeche);
    case 1: return std::make_unique<TMediPlayer>(Flaeche);
    default: return std::make_unique<TFP_Browser>(Flaeche);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QWidget* flaeche = [] {
        FuzzAnwendung<QApplication>("fuzz_medienelemente");
        InitTranslations();
        return new QWidget;
    }();
    if (size < 2)
        return 0;
    std::unique_ptr<TFP_Element> e = medienFuzzNeu(data[0], flaeche);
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
    if (auto* p = dynamic_cast<TProjektor*>(e.get()))
        p->SetPictureIndex(int32_t(size % 7) - 1);
    QImage bild(64, 64, QImage::Format_RGB32);
    QPainter painter(&bild);
    e->Paint(painter);
    return 0;
}
