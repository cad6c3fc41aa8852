#pragma once
// The circuit's rectangle: right and bottom are the first coordinates outside, as the drawing
// and hit-test rules of the components count them. QRect's inclusive right()/bottom() would put
// every "Right + 40" off by one.

#include <QPoint>
#include <QRect>
#include <cstdint>

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    constexpr int32_t Width() const { return Right - Left; }
    constexpr int32_t Height() const { return Bottom - Top; }
    // Left and top edges inside, right and bottom edges outside.
    constexpr bool Contains(QPoint p) const
    {
        return p.x() >= Left && p.x() < Right && p.y() >= Top && p.y() < Bottom;
    }
    constexpr TRect Inflated(int32_t d) const { return {Left - d, Top - d, Right + d, Bottom + d}; }
    QRect toQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};
