#pragma once
// Single characters drawn from pictures. Displays that draw their characters one by one in
// fixed cells, a frame at a time (numeric displays, counters, stopwatches), would lay out and
// shape every character at every paint, and digits larger than the font engine caches are even
// filled as outlines; here a character in a font and colour is rendered once into a picture and
// afterwards only copied. The pictures are shared by all elements and forgotten all at once when
// there are too many.

#include <QRgb>

class QChar;
class QFont;
class QPainter;

// Draws c at x with its baseline at y, as QPainter::drawText(x, y, c) would.
void ZeichenMalen(QPainter& p, int x, int y, QChar c, const QFont& Schrift, QRgb Farbe);
