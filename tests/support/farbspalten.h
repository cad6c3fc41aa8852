#pragma once
// Where a curve of one colour lies in a chart's picture (screen grab, print-out, clipboard):
// the outermost columns that hold the colour and the count per column, so a test sees where the
// curve is drawn and where it breaks without knowing the chart's layout.

#include <QImage>
#include <QRgb>
#include <vector>

struct FarbSpalten {
    int links = -1, rechts = -1; // outermost columns with the colour; -1: none
    std::vector<int> anzahl;     // pixels of the colour per column

    FarbSpalten(const QImage& bild, QRgb farbe) : anzahl(size_t(bild.width()), 0)
    {
        for (int x = 0; x < bild.width(); ++x) {
            for (int y = 0; y < bild.height(); ++y)
                anzahl[size_t(x)] += (bild.pixel(x, y) & 0xFFFFFF) == (farbe & 0xFFFFFF);
            if (anzahl[size_t(x)] > 0) {
                if (links < 0)
                    links = x;
                rechts = x;
            }
        }
    }

    // Pixels of the colour in the columns from fraction a to b of the way from `links` to
    // `rechts`.
    int zwischen(double a, double b) const
    {
        if (links < 0)
            return 0;
        const double w = rechts - links;
        int n = 0;
        for (int x = links + int(a * w); x <= links + int(b * w); ++x)
            n += anzahl[size_t(x)];
        return n;
    }
};
