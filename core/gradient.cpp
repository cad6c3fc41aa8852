#include "core/gradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

QColor ScaleColor(const QColor& Colour, double Factor)
{
    const auto kanal = [Factor](int c) {
        return static_cast<int>(std::clamp(std::nearbyint(c * Factor), 0.0, 255.0)); // halves to even
    };
    return QColor(kanal(Colour.red()), kanal(Colour.green()), kanal(Colour.blue()));
}

bool GradientFillRect(QPainter& Canvas, const TRect& Rect, const QColor& Colour1, const QColor& Colour2,
                      bool Horizontal, bool Gradient)
{
    const QRect r = Rect.toQRect();
    if (!Gradient) {
        Canvas.fillRect(r, Colour1);
        return true;
    }
    // The colour runs from the first pixel to the outer edge, as the vertex pair spans it.
    QLinearGradient g(Rect.Left, Rect.Top, Horizontal ? Rect.Right : Rect.Left,
                      Horizontal ? Rect.Top : Rect.Bottom);
    g.setColorAt(0, Colour1);
    g.setColorAt(1, Colour2);
    Canvas.fillRect(r, g);
    return true;
}
