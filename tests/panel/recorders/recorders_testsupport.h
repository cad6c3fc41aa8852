#pragma once
// Shared by the chart tests: modal dialogs driven by a timer, pictures of layers.

#include "tests/support/whenmodal.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include "tests/support/qtprint.h"


// A white picture of the given size painted by zeichne.
inline QImage Bild(QSize Groesse, const std::function<void(QPainter&)>& zeichne)
{
    QImage b(Groesse, QImage::Format_RGB32);
    b.fill(Qt::white);
    QPainter p(&b);
    zeichne(p);
    return b;
}

// Where two pictures of one size differ: the count and the first pixel, for the message.
inline std::string Unterschiede(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    int n = 0;
    QPoint erste;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && n++ == 0)
                erste = QPoint(x, y);
    if (n == 0)
        return std::string();
    return std::to_string(n) + " pixels, first at " + std::to_string(erste.x()) + "," + std::to_string(erste.y()) +
           " " + std::to_string(a.pixel(erste) & 0xFFFFFF) + " vs " + std::to_string(b.pixel(erste) & 0xFFFFFF);
}

// How many pixels of the picture have exactly this colour.
inline int Pixel(const QImage& b, QRgb Farbe, QRect Bereich = QRect())
{
    const QRect r = Bereich.isNull() ? b.rect() : Bereich & b.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (b.pixel(x, y) & 0xFFFFFF) == (Farbe & 0xFFFFFF);
    return n;
}
