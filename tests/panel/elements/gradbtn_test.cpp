/*
 * Checks a button with a gradient face, from its helper functions for colours and captions to
 * painted pixels, mouse and keyboard. Bild returns the face as an image and paints it again only
 * after a change, so many tests read pixels without showing a window. Two things change
 * separately: the look, told by Up, and the start and end colours, which are exchanged while the
 * button is pressed or latched. The last test puts real buttons in a window and counts their paint
 * events.
 */
#include "panel/elements/gradbtn.h"

#include "panel/fp_element.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace {

// Equal to the start and end colours of a new TGradBtn; several tests rely on that and set no
// colours themselves.
const QRgb gradTestNavy = qRgb(0, 0, 0x80);
const QRgb gradTestAqua = qRgb(0, 0xFF, 0xFF);

// Distance of two colours, channel by channel.
int gradTestAbstand(QRgb a, QRgb b)
{
    // A sum from 0 to 765; alpha is left out.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

TEST(GradBtn, StepColoursDivideEachChannelTruncating)
{
    EXPECT_EQ(GradientStufe(gradTestNavy, gradTestAqua, 0, 255), gradTestNavy);
    // Green is 0 + 255 * 128 / 255 = 128. Blue is 128 + 127 * 128 / 255, where 63.7 is cut to 63,
    // which gives 191.
    EXPECT_EQ(GradientStufe(gradTestNavy, gradTestAqua, 128, 255), qRgb(0, 128, 191));
    EXPECT_EQ(GradientStufe(gradTestNavy, gradTestAqua, 255, 255), gradTestAqua);
    // Downwards the quotient truncates toward zero, not toward minus infinity.
    EXPECT_EQ(GradientStufe(qRgb(255, 0, 0), qRgb(0, 0, 0), 1, 255), qRgb(254, 0, 0));
    // -10 / 3 is cut to -3, leaving 7; rounding down would give -4 and leave 6.
    EXPECT_EQ(GradientStufe(qRgb(10, 0, 0), qRgb(0, 0, 0), 1, 3), qRgb(7, 0, 0));
    // A count of zero has to be caught before the division and yields the start colour.
    EXPECT_EQ(GradientStufe(gradTestNavy, gradTestAqua, 3, 0), gradTestNavy); // no steps at all
}

TEST(GradBtn, AcceleratorMarks)
{
    // Gemessen is the caption as measured, without its marks; Taste is the marked character, 0 for
    // none. Pairs are resolved from the left, so "&&&X" is a literal ampersand and then a marked
    // X. A single ampersand at the end marks nothing and stays in the text.
    const struct {
        const char* Caption;
        const char* Gemessen;
        char Taste;
    } faelle[] = {
        {"A&B", "AB", 'B'}, {"A&&B", "A&B", 0}, {"&&", "&", 0},     {"&&&X", "&X", 'X'},
        {"AB&", "AB&", 0},  {"&", "&", 0},      {"&Ein", "Ein", 'E'}, {"", "", 0},
    };
    for (const auto& f : faelle) {
        const QString c = QString::fromLatin1(f.Caption);
        EXPECT_EQ(OhneAkzeleratoren(c), QString::fromLatin1(f.Gemessen)) << f.Caption;
        EXPECT_EQ(Akzelerator(c), f.Taste ? QChar(QLatin1Char(f.Taste)) : QChar()) << f.Caption;
    }
}

TEST(GradBtn, TheMarkedCharacterIsUnderlinedAndTheCaptionCentredAsMeasured)
{
    // The two buttons differ only in the mark, so any pixel that differs between their images
    // belongs to the underline.
    TGradBtn mit, ohne;
    for (TGradBtn* b : {&mit, &ohne}) {
        b->SetTextStyle(tsNormal);
        b->SetGradientStyle(gsHorizontal);
        b->SetBeginColor(qRgb(255, 255, 255));
        b->SetEndColor(qRgb(255, 255, 255));
    }
    mit.SetCaption(QStringLiteral("A&B"));
    ohne.SetCaption(QStringLiteral("AB"));
    EXPECT_EQ(mit.Caption2(), QStringLiteral("AB"));
    const QImage a = mit.Bild(), b = ohne.Bild();
    const QFontMetrics fm(mit.font());
    // Repeats the button's centring with the width of "AB". Had the button measured the ampersand
    // as well, its text would sit further left and the two images would differ above the baseline.
    const int x0 = (mit.width() - fm.horizontalAdvance(QStringLiteral("AB"))) / 2;
    const int grundlinie = (mit.height() - fm.height()) / 2 + fm.ascent();
    const int xB = x0 + fm.horizontalAdvance(QLatin1Char('A'));
    int unterschiede = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++unterschiede;
                EXPECT_GE(y, grundlinie) << "only the line under the text";
                EXPECT_GE(x, xB - 1) << "only under the B";
            }
    // Without this, two identical images, with no line drawn at all, would pass.
    EXPECT_GT(unterschiede, 0);
}

TEST(GradBtn, FrameSizeMustLeaveRoomInsideTheButton)
{
    TGradBtn b; // 75 x 25: at most 25 div 2 - 5 = 7
    // A size that is too large is refused, not cut down to the limit: the old 1 stays.
    b.SetBtnFrameSize(8);
    EXPECT_EQ(b.BtnFrameSize(), 1);
    b.SetBtnFrameSize(7);
    EXPECT_EQ(b.BtnFrameSize(), 7);
    // The shorter side sets the limit, here the width. It is checked only when a size is set, so
    // the 7 from before survives the resize although 6 is now refused.
    b.resize(20, 80); // 20 div 2 - 5 = 5
    b.SetBtnFrameSize(6);
    EXPECT_EQ(b.BtnFrameSize(), 7);
    b.SetBtnFrameSize(5);
    EXPECT_EQ(b.BtnFrameSize(), 5);
    b.SetBtnFrameSize(0);
    EXPECT_EQ(b.BtnFrameSize(), 0);
}

TEST(GradBtn, FrameColoursFollowTheLook)
{
    TGradBtn b;
    b.SetBtnFrameSize(2);
    const QImage ruhe = b.Bild();
    // At rest the top and left edges are in the shadow colour and the bottom and right ones in the
    // highlight; pressing exchanges them. With a frame of 2, columns 1 and 73 are still part of
    // it.
    EXPECT_EQ(ruhe.pixel(0, 0), b.BtnShadowClr());
    EXPECT_EQ(ruhe.pixel(1, 10), b.BtnShadowClr());
    EXPECT_EQ(ruhe.pixel(74, 24), b.BtnHiliteClr());
    EXPECT_EQ(ruhe.pixel(73, 10), b.BtnHiliteClr());
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_FALSE(b.Up());
    const QImage gedrueckt = b.Bild();
    EXPECT_EQ(gedrueckt.pixel(0, 0), b.BtnHiliteClr());
    EXPECT_EQ(gedrueckt.pixel(74, 24), b.BtnShadowClr());
}

TEST(GradBtn, EveryStyleFillsFromStartToEndColour)
{
    // The points belong to the default size of 75 x 25: the last pixel is (74, 24) and the middle
    // (37, 12).
    const struct {
        TGradientStyle Stil;
        QPoint Anfang, Ende; // where the start and the end colour show
    } faelle[] = {
        {gsHorizontal, {0, 12}, {74, 12}}, {gsVertical, {37, 0}, {37, 24}},  {gsVertCenter, {37, 0}, {37, 12}},
        {gsHorizCenter, {0, 12}, {37, 12}}, {gsElliptic, {0, 0}, {37, 12}}, {gsRectangle, {0, 0}, {37, 12}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(int(f.Stil));
        TGradBtn b;
        // Without a frame the gradient reaches the outermost pixels, which are read below.
        b.SetBtnFrameSize(0);
        b.SetGradientStyle(f.Stil);
        const QImage bild = b.Bild();
        // Bands narrower than a pixel overlap, so an edge pixel may show a step past the first.
        const QRgb anfang = bild.pixel(f.Anfang), ende = bild.pixel(f.Ende);
        // The pixel must be more than four times as close to the expected colour as to the
        // opposite one, which leaves room for a neighbouring step.
        EXPECT_LT(gradTestAbstand(anfang, gradTestNavy), gradTestAbstand(anfang, gradTestAqua) / 4);
        EXPECT_LT(gradTestAbstand(ende, gradTestAqua), gradTestAbstand(ende, gradTestNavy) / 4);
        if (f.Stil == gsVertCenter)
            EXPECT_EQ(bild.pixel(37, 24), gradTestNavy); // both edges
        if (f.Stil == gsHorizCenter)
            EXPECT_EQ(bild.pixel(74, 12), gradTestNavy);
    }
}

TEST(GradBtn, TinyButtonsPaintInEveryStyle)
{
    // A side of 0 makes the size empty and the image null. A side of 1 leaves hardly any room for
    // gradient steps, frame or text, and must still give an image of that very size.
    for (QSize s : {QSize(0, 0), QSize(1, 1), QSize(1, 25), QSize(75, 1), QSize(2, 2), QSize(3, 0)})
        for (int stil = 0; stil < GradientStyleAnzahl; ++stil) {
            TGradBtn b;
            b.resize(s);
            b.SetCaption(QStringLiteral("&Los"));
            b.SetGradientStyle(TGradientStyle(stil));
            const QImage& bild = b.Bild();
            EXPECT_EQ(bild.isNull(), s.isEmpty());
            if (!bild.isNull())
                EXPECT_EQ(bild.size(), s);
            b.grab(); // through the widget's own paint as well
        }
}

TEST(GradBtn, PressAndReleaseInNormalMode)
{
    TGradBtn b;
    QSignalSpy klicks(&b, &TGradBtn::clicked);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(b.BeginColor(), gradTestAqua); // exchanged while pressed
    EXPECT_FALSE(b.Up());
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(klicks.count(), 1);
    EXPECT_EQ(b.BeginColor(), gradTestNavy);
    EXPECT_TRUE(b.Up());

    // Released outside: no click, the rest look all the same.
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
    // x = 200 lies outside the button, which is 75 wide.
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(klicks.count(), 1);
    EXPECT_EQ(b.BeginColor(), gradTestNavy);
    EXPECT_TRUE(b.Up());

    // Other buttons change nothing.
    QTest::mousePress(&b, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(b.Up());
    EXPECT_EQ(b.BeginColor(), gradTestNavy);
}

TEST(GradBtn, EnterAndTheAcceleratorClick)
{
    TGradBtn b;
    b.SetCaption(QStringLiteral("&Start"));
    QSignalSpy klicks(&b, &TGradBtn::clicked);
    QTest::keyClick(&b, Qt::Key_Return);
    EXPECT_EQ(klicks.count(), 1);
    QTest::keyClick(&b, Qt::Key_S);
    EXPECT_EQ(klicks.count(), 2);
    QTest::keyClick(&b, Qt::Key_T);
    EXPECT_EQ(klicks.count(), 2);
    b.setEnabled(false);
    // A disabled button reports the character as not handled, even though it matches the mark.
    EXPECT_FALSE(b.DialogChar(QLatin1Char('s')));
    EXPECT_EQ(klicks.count(), 2);
    EXPECT_EQ(b.BeginColor(), gradTestNavy); // a click leaves the colours at rest
}

TEST(GradBtn, LatchingButtonShowsTheStateSetFromOutside)
{
    TGradBtn b;
    b.SetBisteKnopf(true);
    b.SetSwapColors(false); // the owner's setting: only the latched state exchanges colours
    b.SetDown(true);
    EXPECT_TRUE(b.Down());
    EXPECT_EQ(b.BeginColor(), gradTestAqua);
    b.SetDown(true); // the value held: nothing exchanged
    EXPECT_EQ(b.BeginColor(), gradTestAqua);
    b.SetDown(false);
    EXPECT_EQ(b.BeginColor(), gradTestNavy);
    b.SetDown(false);
    EXPECT_EQ(b.BeginColor(), gradTestNavy);

    // Each left press alternates the look; a click does nothing in this mode.
    QSignalSpy klicks(&b, &TGradBtn::clicked);
    // With SwapColors off, clicking alternates only the look: two clicks bring Up back to where it
    // was, and the start colour never moves.
    const bool vorher = b.Up();
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NE(b.Up(), vorher);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(b.Up(), vorher);
    b.Click();
    EXPECT_EQ(klicks.count(), 0);
    EXPECT_EQ(b.BeginColor(), gradTestNavy);
}

TEST(GradBtn, TheFaceIsPaintedAnewOnlyWhenSomethingChanged)
{
    TGradBtn b;
    b.SetCaption(QStringLiteral("OK"));
    b.Bild();
    b.Bild();
    EXPECT_EQ(b.Neuzeichnungen(), 1u);
    // Setting the value already held must not mark the face as changed. A new colour, a new size
    // and a change of the enabled state each cost exactly one repaint.
    b.SetEndColor(b.EndColor()); // unchanged
    b.Bild();
    EXPECT_EQ(b.Neuzeichnungen(), 1u);
    b.SetEndColor(qRgb(1, 2, 3));
    b.Bild();
    EXPECT_EQ(b.Neuzeichnungen(), 2u);
    b.resize(80, 25);
    b.Bild();
    EXPECT_EQ(b.Neuzeichnungen(), 3u);
    b.setEnabled(false);
    b.Bild();
    EXPECT_EQ(b.Neuzeichnungen(), 4u);
}

TEST(GradBtn, DisabledCaptionIsDrawnInsetInTheDisabledColour)
{
    TGradBtn b;
    b.SetGradientStyle(gsHorizontal);
    // On an all-black face, green can only come from the caption. The thresholds also accept
    // pixels that smoothing has mixed slightly.
    b.SetBeginColor(qRgb(0, 0, 0));
    b.SetEndColor(qRgb(0, 0, 0));
    b.SetDisabledColor(qRgb(0, 255, 0));
    b.SetCaption(QStringLiteral("WWW"));
    b.setEnabled(false);
    const QImage bild = b.Bild();
    bool gruen = false;
    for (int y = 0; y < bild.height() && !gruen; ++y)
        for (int x = 0; x < bild.width() && !gruen; ++x)
            gruen = qGreen(bild.pixel(x, y)) > 200 && qRed(bild.pixel(x, y)) < 60;
    EXPECT_TRUE(gruen);
}

} // namespace

namespace {

class GradTestMalZaehler : public QObject {
public:
    // Counts and returns false, so the event still reaches the button and it paints as usual.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++Anzahl[o];
        return false;
    }
    // Looking up an object that was never painted inserts a 0, so the checks need no search first.
    std::map<QObject*, int> Anzahl;
};

TEST(GradBtn, PressingOneButtonRepaintsOnlyIt)
{
    QWidget flaeche;
    flaeche.resize(250, 30);
    TGradBtn* knoepfe[3];
    GradTestMalZaehler zaehler;
    for (int i = 0; i < 3; ++i) {
        knoepfe[i] = new TGradBtn(&flaeche);
        knoepfe[i]->move(i * 80, 0);
        knoepfe[i]->installEventFilter(&zaehler);
    }
    flaeche.show();
    // The first paints come with the exposure. They, and the repaint caused by setting the focus,
    // must be over before the counts are cleared, or they would be charged to the press.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&flaeche));
    knoepfe[1]->setFocus();
    QCoreApplication::processEvents();
    zaehler.Anzahl.clear();
    QTest::mousePress(knoepfe[1], Qt::LeftButton, {}, QPoint(10, 10));
    // Repaints are queued, so they are counted only once the events are processed.
    QCoreApplication::processEvents();
    QTest::mouseRelease(knoepfe[1], Qt::LeftButton, {}, QPoint(10, 10));
    QCoreApplication::processEvents();
    // At least one and not an exact number, because Qt may merge repaints.
    EXPECT_GE(zaehler.Anzahl[knoepfe[1]], 1);
    EXPECT_EQ(zaehler.Anzahl[knoepfe[0]], 0);
    EXPECT_EQ(zaehler.Anzahl[knoepfe[2]], 0);
}

} // namespace
