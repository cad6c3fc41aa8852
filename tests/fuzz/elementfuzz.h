#pragma once
// The frame of the front-panel elements' record targets: the application object once, the first
// byte picks the class, the second the file version, the rest is the record.

#include "base/translate.h"
#include "base/typedstream.h"
#include "fuzzanwendung.h"
#include "panel/fp_element.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <memory>

// The one application object and the translations; Name must live as long as the program.
inline bool ElementFuzzBereit(const char* Name)
{
    static const bool bereit = [Name] {
        FuzzAnwendung<QApplication>(Name);
        InitTranslations();
        return true;
    }();
    return bereit;
}

// The element Neu makes of the first byte with the record read into it; none when the input is
// too short or the record is refused.
template <class NeuFn>
std::unique_ptr<TFP_Element> ElementFuzzLesen(const uint8_t* data, size_t size, NeuFn Neu)
{
    if (size < 2)
        return nullptr;
    std::unique_ptr<TFP_Element> e = Neu(data[0]);
    QBuffer ein;
    ein.setData(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    ein.open(QIODevice::ReadOnly);
    try {
        TReader r(ein);
        e->ReadFromStream(r, data[1]);
    } catch (const EReadError&) {
        return nullptr;
    }
    return e;
}

inline QByteArray ElementFuzzSchreiben(TFP_Element& e)
{
    QBuffer aus;
    aus.open(QIODevice::WriteOnly);
    {
        TWriter w(aus);
        e.WriteToStream(w);
    }
    return aus.data();
}

inline void ElementFuzzMalen(TFP_Element& e)
{
    QImage bild(64, 64, QImage::Format_RGB32);
    QPainter p(&bild);
    e.Paint(p);
}
