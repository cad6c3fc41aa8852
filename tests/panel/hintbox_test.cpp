/*
 * Checks the yellow hint box by giving it text and comparing its size, stored text and painted
 * pixels with values worked out here. The fixture measures lines with the box's own font, so the
 * expected sizes follow whatever font the platform supplies. Texts use a carriage return as line
 * break.
 */
#include "panel/hintbox.h"

#include "panel_testsupport.h"

#include <QFontMetrics>

namespace {

class HintBoxTest : public ::testing::Test {
protected:
    THintBox box;
    QFontMetrics fm{box.font()};
};

TEST_F(HintBoxTest, StartsHiddenAndNeverTakesTheMouse)
{
    EXPECT_TRUE(box.isHidden());
    EXPECT_FALSE(box.isEnabled());
    EXPECT_TRUE(box.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(box.font().pixelSize(), 12);
}

TEST_F(HintBoxTest, SizeFollowsTheLinesOfTheText)
{
    struct Fall {
        const char* text;
        QStringList zeilen;
    };
    const Fall faelle[] = {
        {"Schalter\rS1", {QStringLiteral("Schalter"), QStringLiteral("S1")}},
        {"LED1\r", {QStringLiteral("LED1")}}, // a trailing carriage return is cut
        {"A\rB\r", {QStringLiteral("A"), QStringLiteral("B"), QString()}}, // only when it is the first
        {"eine Zeile", {QStringLiteral("eine Zeile")}},
    };
    // The widest line sets the width. "A\rB\r" keeps an empty third line, so it needs 5 + 3 *
    // fm.height() pixels, whereas "LED1\r" needs room for one line.
    for (const Fall& f : faelle) {
        box.SetText(QString::fromLatin1(f.text));
        int breite = 0;
        for (const QString& z : f.zeilen)
            breite = std::max(breite, fm.horizontalAdvance(z));
        EXPECT_EQ(box.size(), QSize(breite + 7, 5 + fm.height() * int(f.zeilen.size()))) << f.text;
        EXPECT_EQ(box.Text(), QString::fromLatin1(f.text));
    }
}

TEST_F(HintBoxTest, TheSameTextAgainChangesNothing)
{
    box.SetText(QStringLiteral("Wort\rzweites Wort"));
    // A size that no text would give: if the repeated text were laid out again, 3 x 3 would be
    // lost.
    box.resize(3, 3);
    box.SetText(QStringLiteral("Wort\rzweites Wort"));
    EXPECT_EQ(box.size(), QSize(3, 3));
    box.SetText(QStringLiteral("Wort"));
    EXPECT_EQ(box.size().height(), 5 + fm.height());
}

TEST_F(HintBoxTest, PaintsAYellowBoxWithAShadow)
{
    box.SetText(QStringLiteral("Hinweis"));
    const QImage bild = box.grab().toImage();
    const int w = box.width(), h = box.height();
    EXPECT_EQ(bild.pixel(1, h - 3), qRgb(255, 255, 225));
    EXPECT_EQ(bild.pixel(0, 0), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(bild.pixel(w - 1, h - 1), qRgb(0, 0, 0));
    EXPECT_EQ(bild.pixel(w - 1, h / 2), qRgb(0, 0, 0));
    bool text = false;
    // The margins keep the dark frame and shadow out of the search for text pixels.
    for (int x = 3; x < w - 3 && !text; ++x)
        for (int y = 2; y < h - 2 && !text; ++y)
            text = qGray(bild.pixel(x, y)) < 128;
    EXPECT_TRUE(text);
}

} // namespace
