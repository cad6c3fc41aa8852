/*
 * Decodes picture files on a single worker thread and hands the results to the loader's own
 * thread, where the pixmaps are made and the cache is filled. A caller looks with Suche and, on
 * null, calls Anfordern and keeps the number. The worker produces a QImage; a queued call turns it
 * into a pixmap, files it under height, frame and path, and then emits Fertig with that number.
 * After the signal the caller looks again with the same three values.
 */
#include "panel/elements/bildlader.h"

#include "panel/fp_element.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QRunnable>
#include <cmath>

namespace {

// What the worker hands over: a QImage, because a QPixmap must not be made off the user-interface
// thread. A null Bild means failure, whatever the reason.
struct BildladerRoh {
    QImage Bild;
    QSize Original;
    bool Animiert = false;
};

// Runs on the worker: only its own copies of the path and sizes, no widget, no shared state.
BildladerRoh bildladerDekodieren(const QString& Pfad, int Hoehe, int Rand)
{
    BildladerRoh e;
    if (!QFileInfo(Pfad).isFile())
        return e;
    QImageReader leser(Pfad);
    leser.setAllocationLimit(TBildLader::MaxDekodierMB);
    const QSize original = leser.size();
    // Refused on the header's word alone, before memory for the pixels is needed.
    if (original.isValid() && (original.width() > TBildLader::MaxBildSeite || original.height() > TBildLader::MaxBildSeite))
        return e;
    QSize groesse = original;
    if (!groesse.isValid() || groesse.isEmpty()) {
        // Formats that do not say their size before decoding.
        QImage ganz;
        if (!leser.read(&ganz) || ganz.isNull())
            return e;
        groesse = ganz.size();
        const int breite = TBildLader::BreiteFuer(groesse, Hoehe);
        if (breite <= 0)
            return e;
        e.Original = groesse;
        // The frame takes Rand pixels on both sides: a 4000 x 3000 picture at height 120 and frame
        // 2 is 160 wide as an element and 156 x 116 as a picture. The lower bound of 1 keeps a
        // wide frame from giving an empty size.
        const QSize ziel(std::max(1, breite - 2 * Rand), std::max(1, Hoehe - 2 * Rand));
        e.Bild = ganz.scaled(ziel, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return e;
    }
    const int breite = TBildLader::BreiteFuer(groesse, Hoehe);
    if (breite <= 0)
        return e;
    // Compared with 1 rather than tested for more, so an animation format that cannot tell its
    // count still passes as animated.
    e.Animiert = leser.supportsAnimation() && leser.imageCount() != 1;
    const QSize ziel(std::max(1, breite - 2 * Rand), std::max(1, Hoehe - 2 * Rand));
    // Has to be set before read, which then delivers the picture at this size.
    leser.setScaledSize(ziel);
    QImage bild;
    if (!leser.read(&bild) || bild.isNull())
        return e;
    e.Original = groesse;
    e.Bild = std::move(bild);
    return e;
}

} // namespace

TBildLader& TBildLader::Instanz()
{
    static TBildLader lader;
    return lader;
}

TBildLader::TBildLader(QObject* parent) : QObject(parent)
{
    // One thread, so requests are decoded one after the other in the order they were made.
    fPool.setMaxThreadCount(1);
    SetGrenze(StandardGrenze);
    // The worker ends and the pictures go while the application still exists.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            fPool.waitForDone();
            Leeren();
        });
}

TBildLader::~TBildLader() { fPool.waitForDone(); }

int TBildLader::BreiteFuer(QSize Original, int Hoehe)
{
    if (Original.width() <= 0 || Original.height() <= 0 || Hoehe <= 0)
        return 0;
    // Capped while still a double, so an extreme aspect ratio is cut to MaxElementGroesse before
    // the conversion to int.
    const double b = std::nearbyint(double(Original.width()) / Original.height() * Hoehe);
    return int(std::min<double>(b, MaxElementGroesse));
}

QString TBildLader::schluessel(const QString& Pfad, int Hoehe, int Rand)
{
    // The path comes last, as in "120 2 /bilder/a.png": blanks in it cannot be confused with the
    // separators, and Vergessen can match on the ending.
    return QString::number(Hoehe) + QLatin1Char(' ') + QString::number(Rand) + QLatin1Char(' ') + Pfad;
}

const TBildLader::TBild* TBildLader::Suche(const QString& Pfad, int Hoehe, int Rand) const
{
    // The cache keeps ownership and may delete the entry at a later insert, so the pointer is for
    // immediate use and not for keeping.
    return fCache.object(schluessel(Pfad, Hoehe, Rand));
}

uint64_t TBildLader::Anfordern(const QString& Pfad, int Hoehe, int Rand)
{
    const uint64_t nr = ++fNaechste;
    QPointer<TBildLader> selbst(this);
    fPool.start([selbst, nr, Pfad, Hoehe, Rand] {
        BildladerRoh roh = bildladerDekodieren(Pfad, Hoehe, Rand);
        if (!selbst)
            return;
        // Pixmaps belong to the user-interface thread: made there, with the cache entry.
        QMetaObject::invokeMethod(
            selbst.data(),
            [selbst, nr, Pfad, Hoehe, Rand, roh = std::move(roh)]() mutable {
                if (!selbst)
                    return;
                const bool ok = !roh.Bild.isNull();
                if (ok) {
                    auto* b = new TBild{QPixmap::fromImage(std::move(roh.Bild)), roh.Original, roh.Animiert};
                    // Four bytes per pixel in KiB, at least 1 so that tiny pictures count too: 156
                    // x 116 gives 70.
                    const qsizetype kib = std::max<qsizetype>(1, qsizetype(b->Bild.width()) * b->Bild.height() * 4 / 1024);
                    selbst->fCache.insert(schluessel(Pfad, Hoehe, Rand), b, kib);
                }
                emit selbst->Fertig(nr, ok);
            },
            Qt::QueuedConnection);
    });
    return nr;
}

void TBildLader::Vergessen(const QString& Pfad)
{
    const QString ende = QLatin1Char(' ') + Pfad;
    // keys() returns a list of its own, so removing entries does not disturb the loop.
    for (const QString& k : fCache.keys())
        if (k.endsWith(ende))
            fCache.remove(k);
}

void TBildLader::Leeren() { fCache.clear(); }

void TBildLader::SetGrenze(int64_t Bytes) { fCache.setMaxCost(qsizetype(std::max<int64_t>(1, Bytes / 1024))); }

void TBildLader::Warten() { fPool.waitForDone(); }
