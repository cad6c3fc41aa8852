/*
 * Checks the rectangle fill by painting into a small white image and reading single pixels back;
 * colour scaling is checked directly on values. One fixture helper paints for the fill tests and
 * also checks that the painter still has its own pen and brush afterwards. The tests then probe
 * pixels just inside and just outside the rectangle, so an edge that is off by one shows.
 */
#include "core/gradient.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(ScaleColor, RoundsHalfToEvenAndSaturates)
{
    // 250 * 0.91 = 227.5 goes to the even 228, and 255 * 0.91 = 232.05 goes to 232.
    EXPECT_EQ(ScaleColor(QColor(250, 250, 255), 0.91), QColor(228, 228, 232));
    EXPECT_EQ(ScaleColor(QColor(200, 127, 128), 2.0), QColor(255, 254, 255));
    EXPECT_EQ(ScaleColor(QColor(5, 7, 1), 0.5), QColor(2, 4, 0)); // 2.5 -> 2, 3.5 -> 4, 0.5 -> 0
    EXPECT_EQ(ScaleColor(QColor(10, 20, 30, 0), 1.0).alpha(), 255);
}

class GradientFill : public ::testing::Test {
protected:
    QImage fuelle(bool horizontal, bool gradient)
    {
        QImage bild(120, 80, QImage::Format_RGB32);
        bild.fill(Qt::white);
        QPainter p(&bild);
        // Would leave green beside the rectangle if the fill drew with it.
        p.setPen(QPen(Qt::green, 3));
        p.setBrush(Qt::yellow);
        // Right and bottom are exclusive: x 10..109 and y 10..69 are filled.
        EXPECT_TRUE(GradientFillRect(p, TRect{10, 10, 110, 70}, Qt::red, Qt::blue, horizontal, gradient));
        EXPECT_EQ(p.pen().color(), QColor(Qt::green));
        EXPECT_EQ(p.brush().color(), QColor(Qt::yellow));
        return bild;
    }
};

bool gradientRotLastig(QColor c) { return c.red() > 240 && c.blue() < 15; }
bool gradientBlauLastig(QColor c) { return c.blue() > 240 && c.red() < 15; }

TEST_F(GradientFill, HorizontalRunsLeftToRight)
{
    const QImage b = fuelle(true, true);
    EXPECT_TRUE(gradientRotLastig(b.pixelColor(10, 40)));
    EXPECT_TRUE(gradientBlauLastig(b.pixelColor(109, 40)));
    EXPECT_TRUE(gradientRotLastig(b.pixelColor(10, 69))); // the same colour down a column
    EXPECT_EQ(b.pixelColor(110, 40), QColor(Qt::white)); // right edge outside
    EXPECT_EQ(b.pixelColor(9, 40), QColor(Qt::white));   // no outline
}

TEST_F(GradientFill, VerticalRunsTopToBottom)
{
    const QImage b = fuelle(false, true);
    EXPECT_TRUE(gradientRotLastig(b.pixelColor(60, 10)));
    EXPECT_TRUE(gradientBlauLastig(b.pixelColor(60, 69)));
    EXPECT_EQ(b.pixelColor(60, 70), QColor(Qt::white));
}

TEST_F(GradientFill, WithoutGradientTheFirstColour)
{
    const QImage b = fuelle(true, false);
    EXPECT_EQ(b.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(b.pixelColor(109, 69), QColor(Qt::red));
    EXPECT_EQ(b.pixelColor(110, 40), QColor(Qt::white));
    EXPECT_EQ(b.pixelColor(9, 9), QColor(Qt::white));
}

} // namespace
