/*
 * Paints a character by copying a picture of it, which is rendered at its first use and found
 * again by font, character, colour and resolution. ZeichenMalen decides whether a copy will do or
 * the text must be drawn directly, and zeichenBild looks the picture up or renders it. The table
 * of pictures lives inside zeichenBild.
 */
#include "panel/zeichenbilder.h"

#include <QChar>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QString>

namespace {

struct TZeichenSchluessel {
    QFont Schrift;
    char16_t Zeichen;
    QRgb Farbe;
    int DpiX, DpiY;
    bool operator==(const TZeichenSchluessel& b) const
    {
        return Zeichen == b.Zeichen && Farbe == b.Farbe && DpiX == b.DpiX && DpiY == b.DpiY && Schrift == b.Schrift;
    }
};

size_t qHash(const TZeichenSchluessel& k, size_t seed = 0)
{
    return qHashMulti(seed, k.Schrift, k.Zeichen, k.Farbe, k.DpiX, k.DpiY);
}

struct TZeichenBild {
    QImage Bild;
    QPoint Versatz; // of the picture's top left from the pen position on the baseline
};

// Enough for every character of a few hundred displays in a few fonts and colours.
constexpr qsizetype zbGrenze = 4096;
// Antialiasing may reach a pixel beyond the ink rectangle the metrics give.
constexpr int zbRand = 2;

const TZeichenBild& zeichenBild(const TZeichenSchluessel& k)
{
    const QFont& Schrift = k.Schrift;
    static QHash<TZeichenSchluessel, TZeichenBild> bilder;
    if (const auto it = bilder.constFind(k); it != bilder.cend())
        return *it;
    // Emptying the table invalidates references returned earlier, so a caller must finish with one
    // picture before asking for the next.
    if (bilder.size() >= zbGrenze)
        bilder.clear();
    TZeichenBild z;
    QImage mass(1, 1, QImage::Format_ARGB32_Premultiplied);
    // 96 dpi becomes 3780 dots per metre, which Qt rounds back to 96, so the font is measured as
    // on the target device.
    mass.setDotsPerMeterX(int(k.DpiX / 0.0254 + 0.5));
    mass.setDotsPerMeterY(int(k.DpiY / 0.0254 + 0.5));
    const QRect tinte = QFontMetrics(Schrift, &mass).boundingRect(QChar(k.Zeichen));
    if (!tinte.isEmpty()) {
        // Ink starting at (1, -10) gives the offset (-1, -12); drawing at (1, 12) then puts the
        // pen where the copy needs it.
        z.Versatz = tinte.topLeft() - QPoint(zbRand, zbRand);
        z.Bild = QImage(tinte.size() + QSize(2 * zbRand, 2 * zbRand), QImage::Format_ARGB32_Premultiplied);
        z.Bild.setDotsPerMeterX(mass.dotsPerMeterX());
        z.Bild.setDotsPerMeterY(mass.dotsPerMeterY());
        z.Bild.fill(Qt::transparent);
        QPainter p(&z.Bild);
        p.setFont(Schrift);
        p.setPen(QColor::fromRgb(k.Farbe));
        p.drawText(-z.Versatz, QString(QChar(k.Zeichen)));
    }
    return *bilder.insert(k, std::move(z));
}

} // namespace

void ZeichenMalen(QPainter& p, int x, int y, QChar c, const QFont& Schrift, QRgb Farbe)
{
    const QPaintDevice* d = p.device();
    // A scaled or high-resolution device gets the text itself.
    if (!d || d->devicePixelRatioF() != 1.0 || p.deviceTransform().type() > QTransform::TxTranslate) {
        p.save();
        p.setFont(Schrift);
        p.setPen(QColor::fromRgb(Farbe));
        p.drawText(x, y, QString(c));
        p.restore();
        return;
    }
    const TZeichenBild& z = zeichenBild({Schrift, c.unicode(), Farbe, d->logicalDpiX(), d->logicalDpiY()});
    // A character without ink, such as a space, is kept as a null picture.
    if (!z.Bild.isNull())
        p.drawImage(QPoint(x, y) + z.Versatz, z.Bild);
}
