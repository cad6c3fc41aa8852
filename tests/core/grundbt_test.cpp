/*
 * Paints a component into an off-screen image and checks outline, stubs, labels, marks and
 * captions by the colour of chosen pixels or by counting matching pixels in an area. The tests set
 * pins and drawing switches on the fixture's component, repaint, and probe at coordinates that
 * follow from its fixed place and size. Exact colours are expected on lines and flat areas, while
 * text is counted with a tolerance because its edges may be blended. The last two tests use
 * objects of their own, for rotated text and for the hint of a front component.
 */
#include "core/grundbt.h"

#include "core/frontelement.h"
#include "base/publics.h"
#include "guiapp_testhelper.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QColor gbRot(255, 0, 0), gbSchwarz(0, 0, 0), gbGrau(128, 128, 128), gbSilber(192, 192, 192),
    gbKastanie(128, 0, 0), gbLimone(0, 255, 0), gbWeiss(255, 255, 255);

// Compares channel by channel, with the tolerance included; 0 asks for the exact colour. Alpha is
// ignored.
bool grundbtNahe(QColor a, QColor b, int tol = 0)
{
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

class GbTestBaustein : public TGrundBT {
public:
    GbTestBaustein() { SetEingangsAnz(2), SetAusgangsAnz(1); }
    void AlsMakroPin() { IstMakroPin = true; }
};

class GbTestElement : public TFrontElement {
public:
    QString Hint() const override { return hint; }
    QString hint;
};

// A 2-input, 1-output component at (300, 300): box 300..400 x 300..420, inputs at y 340 and
// 380 with stubs from x 260, the output at y 360 with its stub to x 440.
class GrundBTZeichnen : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, so nothing is painted without the application
    // that fonts need. One input and the output count as connected and the second input stays
    // open, which puts both kinds of stub into one picture.
    void SetUp() override
    {
        ASSERT_TRUE(ensureTestGuiApplication());
        FarbigZeichnen = true;
        SimLaeuft = false;
        bt.E_Pin[0]->Belegt = true;
        bt.A_Pin[0]->Belegt = true;
    }
    // Both switches live outside the fixture, so a value left behind would reach the next test.
    void TearDown() override
    {
        FarbigZeichnen = true;
        SimLaeuft = false;
    }

    // Starts from a new white image, so a second call in the same test shows nothing of the first.
    void zeichne()
    {
        bild = QImage(600, 600, QImage::Format_RGB32);
        bild.fill(Qt::white);
        QPainter p(&bild);
        bt.Paint(p);
    }
    QColor px(int x, int y) const { return bild.pixelColor(x, y); }
    // QRect's right() and bottom() are the last pixels inside, hence the <=. QRect(200, 310, 96,
    // 27) covers x 200..295 and y 310..336.
    int zaehle(QRect r, const std::function<bool(QColor)>& passt) const
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += passt(px(x, y));
        return n;
    }
    int zaehleFarbe(QRect r, QColor c, int tol = 12) const
    {
        return zaehle(r, [&](QColor p) { return grundbtNahe(p, c, tol); });
    }
    // Label areas: above each stub, clear of the stub line.
    static QRect labelLinksOben(int pinY) { return QRect(200, pinY - 30, 96, 27); }
    static QRect labelRechtsOben(int pinY) { return QRect(404, pinY - 30, 96, 27); }
    // The label font of the box, as the test needs its measures.
    static QFontMetrics labelMetrik()
    {
        // Must stay the same font and height as the labels are drawn with, since the bar and arrow
        // tests compute their pixel positions from these measures.
        QFont f = SchriftMitHoehe(QStringLiteral("Arial"), 26);
        f.setItalic(true);
        return QFontMetrics(f);
    }

    GbTestBaustein bt;
    QImage bild;
};

TEST_F(GrundBTZeichnen, OpenAndConnectedPins)
{
    zeichne();
    EXPECT_EQ(px(280, 340), gbSchwarz); // connected stub
    EXPECT_EQ(px(280, 380), gbSilber);  // open stub
    EXPECT_EQ(px(420, 360), gbSchwarz);
    EXPECT_EQ(px(300, 320), gbGrau); // outline
    EXPECT_EQ(px(399, 320), gbGrau);
    EXPECT_GT(zaehleFarbe(labelLinksOben(340), gbKastanie), 0);
    EXPECT_EQ(zaehleFarbe(labelLinksOben(340), gbSilber), 0);
    EXPECT_GT(zaehleFarbe(labelLinksOben(380), gbSilber), 0);
    EXPECT_EQ(zaehleFarbe(labelLinksOben(380), gbKastanie), 0);
    EXPECT_GT(zaehleFarbe(labelRechtsOben(360), gbKastanie), 0);
}

TEST_F(GrundBTZeichnen, BoxIsAHorizontalGradient)
{
    zeichne();
    // Between the two probes the grey falls by 26 levels over 93 pixels, under one level for three
    // pixels, so a tolerance of 3 is ample.
    EXPECT_TRUE(grundbtNahe(px(303, 320), QColor(250, 250, 250), 3));
    EXPECT_TRUE(grundbtNahe(px(396, 320), QColor(224, 224, 224), 3));
    EXPECT_GT(px(330, 320).red(), px(370, 320).red());
}

TEST_F(GrundBTZeichnen, SelectedIsRedButThePrefixStaysGrey)
{
    bt.Praefix = QStringLiteral("TB");
    bt.setPRIndex(3);
    bt.Markieren(true);
    zeichne();
    EXPECT_EQ(px(300, 320), gbRot);
    EXPECT_EQ(px(350, 301), gbRot);
    EXPECT_EQ(px(280, 340), gbRot);
    EXPECT_EQ(px(420, 360), gbRot);
    EXPECT_EQ(px(280, 380), gbSilber); // an open stub stays silver
    EXPECT_GT(zaehleFarbe(labelLinksOben(380), gbRot), 0);
    EXPECT_EQ(zaehleFarbe(labelLinksOben(380), gbSilber), 0);

    const QRect praefix(303, 388, 94, 28); // top at Bottom - 30, inside the outline
    EXPECT_GT(zaehleFarbe(praefix, gbGrau, 16), 0);
    // Greys and white have equal red and green, so this count finds only reddish pixels, blended
    // text edges included.
    EXPECT_EQ(zaehle(praefix, [](QColor c) { return c.red() > c.green() + 40; }), 0);
}

TEST_F(GrundBTZeichnen, FlatFillAndBlackPrint)
{
    FarbigZeichnen = false;
    bt.PrintFlag = true;
    zeichne();
    EXPECT_EQ(px(303, 320), QColor(250, 250, 250));
    EXPECT_EQ(px(396, 320), QColor(250, 250, 250));
    EXPECT_EQ(px(300, 320), gbSchwarz);
    EXPECT_EQ(px(280, 380), gbSchwarz);
    // The maroon of a coloured label has red 128 and blue 0 and would be counted; black and grey
    // would not.
    EXPECT_EQ(zaehle(labelLinksOben(340), [](QColor c) { return c.red() > c.blue() + 40; }), 0);
    EXPECT_GT(zaehleFarbe(labelLinksOben(380), gbSchwarz), 0);
}

TEST_F(GrundBTZeichnen, SlashLabelHasABar)
{
    // Output label on the right: the text starts at Right + 6 = 406, its top at 360 - 26.
    const int y = 334;
    // Measured without the slash, because the slash is not printed but turned into a bar as wide
    // as the remaining text. The bar is probed 2 pixels inside both ends and 2 pixels beyond the
    // right one.
    const int tw = labelMetrik().horizontalAdvance(QStringLiteral("Q"));
    bt.A_Pin[0]->Text = QStringLiteral("/Q");
    zeichne();
    EXPECT_EQ(px(410, y - 1), gbKastanie);
    EXPECT_EQ(px(406 + tw - 2, y - 1), gbKastanie);
    EXPECT_EQ(px(406 + tw + 2, y - 1), gbWeiss);

    bt.A_Pin[0]->Text = QStringLiteral("Q");
    zeichne();
    // Counter-check: the two rows above the text are empty without the slash, so the pixels found
    // before belong to the bar and not to the letter.
    EXPECT_EQ(zaehleFarbe(QRect(406, y - 2, tw, 2), gbKastanie, 60), 0);
}

TEST_F(GrundBTZeichnen, BarLabelHasAnArrow)
{
    // Right side: the arrow stands at X + 4 = 410, its line at x 413, the text 12 further right.
    const int y = 334;
    const int th = labelMetrik().height();
    const int e = y + th - 16;
    bt.A_Pin[0]->Text = QStringLiteral("|E");
    zeichne();
    // The line is followed down to row e + 6. With a font height of 30, e is 348 and the rows are
    // 342..354.
    for (int yy = y + 8; yy < y + 7 + th - 16; ++yy)
        EXPECT_EQ(px(413, yy), gbKastanie) << yy;
    EXPECT_EQ(px(413, e + 7), gbKastanie); // inside the head
    EXPECT_EQ(px(407, e + 5), gbWeiss);

    // The text moved 12 to the right: where a plain "E" has its stem, there is nothing.
    const QRect stamm(404, y + 8, 7, e - y - 4); // left of the line, above the head
    // An empty area alone would prove little, so the plain label below must put ink into the same
    // area.
    EXPECT_EQ(zaehleFarbe(stamm, gbKastanie, 60), 0);
    bt.A_Pin[0]->Text = QStringLiteral("E");
    zeichne();
    EXPECT_GT(zaehleFarbe(stamm, gbKastanie, 60), 0);
}

TEST_F(GrundBTZeichnen, InversionCircle)
{
    bt.E_Pin[0]->Invertiert = true;
    bt.A_Pin[0]->Invertiert = true;
    zeichne();
    // The circle is centred on the box edge. Its white inside covers the outline at the pin, and
    // the ring is met 10 pixels to the left and 10 above.
    EXPECT_EQ(px(300, 340), gbWeiss);
    EXPECT_EQ(px(290, 340), gbRot);
    EXPECT_EQ(px(300, 330), gbRot);
    EXPECT_EQ(px(400, 360), gbWeiss);
    EXPECT_EQ(px(410, 360), gbRot);
    EXPECT_EQ(px(300, 380), gbGrau); // the other input has none
}

TEST_F(GrundBTZeichnen, StateDisplay)
{
    TBauteilPin quelle;
    bt.E_Pin[0]->ConnectedTo = &quelle;
    bt.Simulation = true;
    bt.A_Pin[0]->Value = 5.0L;

    zeichne(); // run stopped: inputs low
    EXPECT_EQ(px(280, 340), gbSchwarz);
    EXPECT_EQ(px(280, 380), gbSchwarz);
    EXPECT_EQ(px(420, 360), gbRot);

    SimLaeuft = true;
    zeichne();
    EXPECT_EQ(px(280, 340), gbSchwarz); // source at 0
    EXPECT_EQ(px(280, 380), gbRot);     // open input reads high
    // A source does not need the full 5.0 to count as high; 2.5 is enough.
    quelle.Value = 2.5L;
    zeichne();
    EXPECT_EQ(px(280, 340), gbRot);

    // A macro pin shows its outside source, and low without one.
    bt.AlsMakroPin();
    // The source connected to the first input is still at 2.5, yet the stub turns black: a macro
    // pin no longer looks at ConnectedTo, only at HiloPointer.
    zeichne();
    EXPECT_EQ(px(280, 340), gbSchwarz);
    EXPECT_EQ(px(280, 380), gbSchwarz);
    bt.HiloPointer = &quelle;
    zeichne();
    EXPECT_EQ(px(280, 380), gbRot);
}

TEST_F(GrundBTZeichnen, PinStatusMarks)
{
    TBauteilPin quelle; // drives the first input low
    bt.E_Pin[0]->ConnectedTo = &quelle;
    bt.StatusZeichnen = true;
    bt.A_Pin[0]->Value = 5.0L;
    zeichne();
    EXPECT_EQ(px(297, 380), gbSilber); // stopped: every mark silver
    EXPECT_EQ(px(403, 360), gbSilber);
    SimLaeuft = true;
    zeichne();
    EXPECT_EQ(px(297, 380), gbLimone); // open input high
    EXPECT_EQ(px(403, 360), gbLimone);
    // The driven input is low and keeps silver during the run, so lime stands for the level and
    // not merely for a running simulation.
    EXPECT_EQ(px(297, 340), gbSilber);
}

TEST_F(GrundBTZeichnen, ClockWedgeFollowsTheSwap)
{
    zeichne();
    {
        // The inner block ends the painter before the next repaint replaces the image it draws on.
        QPainter p(&bild);
        bt.ZeichneClock(p, 0);
    }
    // The point lies 10 pixels inside the left edge and 5 above the pin. After the swap the same
    // point is mirrored: 400 - 10 = 390 and 380 - 5 = 375.
    EXPECT_EQ(px(310, 335), gbSchwarz);
    bt.SetPinTausch(true); // E_Pin[0] now bottom right, at y 380
    zeichne();
    {
        QPainter p(&bild);
        bt.ZeichneClock(p, 0);
    }
    EXPECT_EQ(px(390, 375), gbSchwarz);
    EXPECT_NE(px(310, 375), gbSchwarz);
}

TEST_F(GrundBTZeichnen, CaptionShrinksOrIsLeftOut)
{
    zeichne();
    {
        QPainter p(&bild);
        bt.ZeichneBeschriftung(p, QStringLiteral("AB"), Qt::blue);
    }
    const QRect box(301, 301, 98, 118);
    EXPECT_GT(zaehleFarbe(box, QColor(0, 0, 255), 40), 0);

    zeichne();
    {
        QPainter p(&bild);
        bt.ZeichneBeschriftung(p, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), Qt::blue);
    }
    // The gradient behind the text is grey and adds nothing to the count, so zero means that no
    // letter was drawn, not even a clipped one.
    EXPECT_EQ(zaehle(box, [](QColor c) { return c.blue() > c.red() + 30; }), 0);
}

TEST(DrehText, ReadsUpwardsFromThePoint)
{
    ASSERT_TRUE(ensureTestGuiApplication());
    QImage bild(200, 200, QImage::Format_RGB32);
    bild.fill(Qt::white);
    GbTestBaustein bt;
    {
        QPainter p(&bild);
        QFont f;
        f.setPixelSize(30);
        p.setFont(f);
        p.setPen(Qt::black);
        // At 90 degrees the text runs from the point towards smaller y, with its letters to the
        // right of x 100.
        bt.DrehTextOut(p, 100, 150, 90, QStringLiteral("MMMM"));
    }
    int oben = 0, unten = 0, links = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (bild.pixelColor(x, y).red() < 128) {
                // Each condition adds 0 or 1. Rows 150 and 151 and column 99 are left out of the
                // counts as slack for blended edges.
                oben += y < 150 && x >= 100;
                unten += y >= 152;
                links += x < 99;
            }
    EXPECT_GT(oben, 50);
    EXPECT_EQ(unten, 0);
    EXPECT_EQ(links, 0);
}

TEST(BTFront, ColoursAndHint)
{
    TBTFront f;
    EXPECT_EQ(f.VerlaufsFarbe1, QColor(234, 234, 234));
    EXPECT_EQ(f.VerlaufsFarbe2, QColor(160, 160, 202));
    EXPECT_EQ(f.HelpContext, 17900);
    f.Praefix = QStringLiteral("SW");
    f.setPRIndex(1);
    // The first line is prefix, number and a carriage return. A front element adds a second return
    // and its quoted hint, but only if that hint is not empty.
    EXPECT_EQ(f.HintText(), "SW 1\r");
    GbTestElement e;
    f.SetFrontplattenPointer(&e);
    EXPECT_EQ(f.HintText(), "SW 1\r");
    e.hint = QStringLiteral("Schalter");
    EXPECT_EQ(f.HintText(), "SW 1\r\r\"Schalter\"");
}

} // namespace
