#pragma once
// Pictures for the projectors, decoded on a worker thread and kept scaled in a cache of bounded
// size. A picture is decoded straight to the size it is shown at (large photos decode at a
// fraction of their resolution), so cycling through a tray of photos costs the pass nothing but
// a look into the cache; what is not there yet is asked for and arrives through a queued signal.

#include <QCache>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <cstdint>

class TBildLader : public QObject {
    Q_OBJECT
public:
    struct TBild {
        QPixmap Bild;   // at the size shown
        QSize Original; // the file's own size
        bool Animiert = false;
    };

    // A file larger than this on a side is not shown; neither is one whose decoding would need
    // more than MaxDekodierMB.
    static constexpr int MaxBildSeite = 32768;
    static constexpr int MaxDekodierMB = 256;
    static constexpr int64_t StandardGrenze = 48ll << 20;

    // The one loader of the program (created on first use, on the user-interface thread).
    static TBildLader& Instanz();

    explicit TBildLader(QObject* parent = nullptr);
    ~TBildLader() override; // waits for the worker

    // The scaled picture of Pfad for an element of height Hoehe with frame width Rand, or null.
    const TBild* Suche(const QString& Pfad, int Hoehe, int Rand) const;
    // Starts decoding; Fertig reports the number returned here.
    uint64_t Anfordern(const QString& Pfad, int Hoehe, int Rand);
    // Drops every size of the file, so a changed file is read again.
    void Vergessen(const QString& Pfad);
    void Leeren();
    int64_t CacheBytes() const { return int64_t(fCache.totalCost()) * 1024; }
    void SetGrenze(int64_t Bytes);
    // Blocks until the worker is idle (tests, benchmarks, shutdown).
    void Warten();

    // The element width for a picture of size Original at element height Hoehe: the height
    // stays, the width follows the picture's aspect ratio, rounded; 0 for a picture without size.
    static int BreiteFuer(QSize Original, int Hoehe);

signals:
    // On the user-interface thread; Ok false when the file is missing or unreadable.
    void Fertig(quint64 Nr, bool Ok);

private:
    static QString schluessel(const QString& Pfad, int Hoehe, int Rand);

    QCache<QString, TBild> fCache; // cost in KiB
    QThreadPool fPool;
    uint64_t fNaechste = 0;
};
