#pragma once
// Small drawing helpers shared by the components' painters: the canvas's named colours, its
// round-ended pen and its text output, which places a text by its top-left corner and leaves out
// what would be too small to read.

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QString>
#include <QTransform>
#include <cmath>

namespace leinwand {

inline const QColor Rot{255, 0, 0};
inline const QColor Schwarz{0, 0, 0};
inline const QColor Grau{128, 128, 128};
inline const QColor Silber{192, 192, 192};
inline const QColor Kastanie{128, 0, 0};
inline const QColor Limone{0, 255, 0};
inline const QColor Weiss{255, 255, 255};

inline QPen Stift(const QColor& Farbe, int Breite)
{
    return QPen(Farbe, Breite, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Text lines that would come out lower than this many pixels are unreadable blots: left out.
// Symbols are no such texts: a component is drawn with its symbol or as an outline.
inline constexpr double KleinsteTextPixel = 5.0;
// A line of Arial (or DejaVu Sans in its place) is about 1.15 times its font size high.
inline constexpr double ZeileJeSchriftgroesse = 1.15;

// Whether a line in the painter's font comes out at least KleinsteTextPixel high under its
// mapping (scaled, maybe turned).
inline bool TextLesbar(const QPainter& C)
{
    const QFont& f = C.font();
    const double groesse = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * C.device()->logicalDpiY() / 72.0;
    return groesse * ZeileJeSchriftgroesse * std::sqrt(std::abs(C.worldTransform().determinant())) >=
           KleinsteTextPixel;
}

inline void TextOben(QPainter& C, int X, int Y, const QString& T)
{
    if (TextLesbar(C))
        C.drawText(QPoint(X, Y + C.fontMetrics().ascent()), T);
}

} // namespace leinwand
