#pragma once
// Painting helpers shared by the component boxes, the palette and the front-panel elements.

#include "core/rect.h"

#include <QColor>

class QPainter;

// Each channel times Factor (not negative), rounded half to even and limited to 255; opaque.
QColor ScaleColor(const QColor& Colour, double Factor);

// Fills Rect (right and bottom outside) with a two-colour gradient, Colour1 at the left (or top)
// and Colour2 at the right (or bottom) edge; with Gradient false a plain Colour1 fill. Draws no
// outline and leaves the painter's pen and brush as they were. Always true.
bool GradientFillRect(QPainter& Canvas, const TRect& Rect, const QColor& Colour1, const QColor& Colour2,
                      bool Horizontal, bool Gradient);
