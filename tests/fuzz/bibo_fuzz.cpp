// A palette library page ("*.bib"): the header of project files, the count and per entry a class
// name and its record, read into the palette as the program reads a library folder's page. What
// it took is laid out, painted, and each entry clicked: the one-entry stream a click hands to the
// main window reads into a circuit again.

#include "base/translate.h"
#include "base/typedstream.h"
#include "components/analog/analogregister.h"
#include "components/logic/logikregister.h"
#include "components/system/systemregister.h"
#include "core/bauteil.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/projektdatei.h"
#include "core/ui/bibo.h"

#include "fuzzanwendung.h"
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMouseEvent>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool bereit = [] {
        FuzzAnwendung<QApplication>("fuzz_bibo");
        InitTranslations();
        RegisterKernKlassen();
        RegisterLogikBauteile();
        RegisterAnalogBauteile();
        RegisterSystemBauteile();
        return true;
    }();
    (void)bereit;
    TBibo bibo;
    bibo.resize(160, 10);
    bibo.OnLeseDateiKennung = [&bibo](QIODevice&, TReader& R) {
        bibo.DateiVersion = VersionsByte(ReadFileHeader(R, false, bibo.Datei));
    };
    // What the palette wrote of an entry it took must read.
    bibo.OnBiboSelect = [](TBibo* b) {
        try {
            TPlatine s;
            TReader r(*b->BiboStream, 2000);
            s.ReadFromStream(*b->BiboStream, r, 47);
        } catch (const std::exception&) {
            __builtin_trap();
        }
    };
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer seite(&bytes);
    seite.open(QIODevice::ReadOnly);
    try {
        bibo.BiboLadenAusStream(seite, QStringLiteral("fuzz.bib"));
    } catch (const std::exception&) {
        // what was read before the fault is shown
    }
    if (bibo.YList.size() != bibo.BauteilListe.size())
        __builtin_trap();
    QImage bild(160, 600, QImage::Format_RGB32);
    bibo.render(&bild, QPoint(), QRegion(0, 0, 160, 600));
    // A click on each of the first entries: a paste stream the circuit reads again.
    const size_t n = std::min<size_t>(bibo.BauteilListe.size(), 8);
    for (size_t i = 0; i < n; ++i) {
        TBauteil* b = bibo.BauteilListe[i];
        const QPoint p = bibo.BildschirmPos(b->Pos) + QPoint(2, 2);
        if (bibo.BauteilanPosition(p.x(), p.y()) != b || bibo.ClickToHelpRect(p.x(), p.y()))
            continue;
        QMouseEvent klick(QEvent::MouseButtonPress, QPointF(p), bibo.mapToGlobal(QPointF(p)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&bibo, &klick);
        if (bibo.BiboStream)
            __builtin_trap();
    }
    return 0;
}
