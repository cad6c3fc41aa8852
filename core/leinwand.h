#pragma once
// Small drawing helpers shared by the components' painters: the canvas's named colours, its
// round-ended pen and its text output, which places a text by its top-left corner.

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QString>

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

inline void TextOben(QPainter& C, int X, int Y, const QString& T)
{
    C.drawText(QPoint(X, Y + C.fontMetrics().ascent()), T);
}

} // namespace leinwand
