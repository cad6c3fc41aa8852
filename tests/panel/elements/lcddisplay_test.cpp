/*
 * Checks a seven-segment display and the panel element that carries it: segment shapes, digit
 * size, colours, caching of pictures, records and the settings dialog. The element passes its size
 * and bevel on to the display, which builds its picture when Bild is asked for it. Pixel tests
 * compute the middle of each segment with a helper of their own and compare the colour found there
 * with the lit or the dark one.
 */
#include "panel/elements/lcddisplay.h"

#include "elements_testsupport.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <gtest/gtest.h>

namespace {

const QRgb lcdTestAn = qRgb(0, 0xFF, 0);
const QRgb lcdTestAus = qRgb(0, 0x80, 0);

// The middle of each segment a .. g of a digit W x H at (x, y).
std::array<QPoint, 7> lcdTestMitten(int x, int y, int W, int H, int L)
{
    const int M = H / 2;
    return {QPoint(x + W / 2, y + L / 2),         QPoint(x + W - 1 - L / 2, y + M / 2), QPoint(x + W - 1 - L / 2, y + M + M / 2),
            QPoint(x + W / 2, y + H - 1 - L / 2), QPoint(x + L / 2, y + M + M / 2),     QPoint(x + L / 2, y + M / 2),
            QPoint(x + W / 2, y + M)};
}

TEST(LcdDisplay, SegmentGeometry)
{
    // Arguments are segment, width, height and line width. The middle bar is centred on 30 / 2 =
    // 15 and reaches 5 / 2 = 2 pixels up and down, tapering to a point at both ends.
    EXPECT_EQ(TLcdDisplay::SegmentPolygon(6, 20, 30, 5),
              QPolygon({QPoint(0, 15), QPoint(4, 13), QPoint(15, 13), QPoint(19, 15), QPoint(15, 17), QPoint(4, 17)}));
    // The outer edge spans the full width and the inner one is 4 pixels shorter at each end, so
    // neighbouring segments meet at a slant.
    EXPECT_EQ(TLcdDisplay::SegmentPolygon(0, 20, 30, 5), QPolygon({QPoint(0, 0), QPoint(19, 0), QPoint(15, 4), QPoint(4, 4)}));
    EXPECT_EQ(TLcdDisplay::SegmentPolygon(3, 20, 30, 5), QPolygon({QPoint(0, 29), QPoint(4, 25), QPoint(15, 25), QPoint(19, 29)}));
}

TEST(LcdDisplay, ElementSizeGivesDigitSize)
{
    T7Segment s;
    EXPECT_EQ(s.size(), QSize(32, 64));
    s.BevelOuter = bvLowered;
    s.BevelWidth = 1;
    s.SetBounds(0, 0, 40, 80);
    // The digit loses 3 pixels on each side, 40 - 6 and 80 - 6, and one of those three is the
    // bevel.
    EXPECT_EQ(s.Segment->DigitWidth(), 34);
    EXPECT_EQ(s.Segment->DigitHeight(), 74);
    EXPECT_EQ(s.Segment->DigitLineWidth(), 9);
    // Smaller than its frame: no negative sizes, no picture.
    s.setMinimumSize(0, 0);
    s.SetBounds(0, 0, 3, 3);
    EXPECT_GE(s.Segment->DigitWidth(), 0);
    EXPECT_GE(s.Segment->DigitHeight(), 0);
    EXPECT_NO_THROW(s.Segment->Bild());
}

// Every combination of lit segments shows in its colours; the digit's background lets the
// element show through.
TEST(LcdDisplay, SegmentsShowInTheirColours)
{
    T7Segment s;
    s.BevelOuter = bvLowered;
    s.BevelWidth = 1;
    s.SetBounds(0, 0, 40, 80);
    TLcdDisplay& p = *s.Segment;
    // The digit is centred in the element, so it starts at (3, 3).
    const auto mitten = lcdTestMitten((40 - 34) / 2, (80 - 74) / 2, 34, 74, 9);
    // No segment, all seven, two alternating patterns that complement each other, and the digit 2:
    // each segment is seen both lit and dark.
    for (uint8_t muster : {uint8_t(0), uint8_t(0x7F), uint8_t(0x55), uint8_t(0x2A), TLcdDisplay::ZiffernMuster(2)}) {
        p.fSeg1 = muster & 1;
        p.fSeg2 = muster & 2;
        p.fSeg3 = muster & 4;
        p.fSeg4 = muster & 8;
        p.fSeg5 = muster & 16;
        p.fSeg6 = muster & 32;
        p.fSeg7 = muster & 64;
        // The fields are written directly, past the setters, so the rebuild has to be requested by
        // hand.
        p.regenBitMaps();
        const QImage bild = p.Bild();
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(bild.pixel(mitten[k]), (muster >> k) & 1 ? lcdTestAn : lcdTestAus) << int(muster) << " segment " << k;
        EXPECT_EQ(qAlpha(bild.pixel(1, 1)), 0) << "outside the digit";
        // The top bar ends at row 3 + 9 - 1 = 11 and the middle bar lies around row 3 + 37 = 40,
        // so this pixel falls in the hole between them.
        EXPECT_EQ(qAlpha(bild.pixel(20, 20)), 0) << "inside the upper loop";
    }
}

TEST(LcdDisplay, PictureBuiltOnlyWhenSomethingChanged)
{
    T7Segment s;
    TLcdDisplay& p = *s.Segment;
    p.Bild();
    // Neuaufbauten counts the requests for a new picture, Aufgebaut the pictures really built. The
    // gap between the two is what this test measures.
    const uint32_t anfragen = p.Neuaufbauten;
    const uint32_t gebaut = p.Aufgebaut;
    // Equal states change nothing.
    p.SetSeg7(false);
    p.SetSeg1(false);
    EXPECT_EQ(p.Neuaufbauten, anfragen);
    p.Bild();
    EXPECT_EQ(p.Aufgebaut, gebaut);
    // Many changes between two paints build one picture; a pattern shown before none.
    for (int i = 0; i < 100; ++i)
        p.SetSeg7(i % 2 == 0);
    // The loop starts with true against an unlit segment, so each of the 100 calls is a real
    // change. It ends unlit, and as Bild was not called, nothing was built.
    EXPECT_EQ(p.Neuaufbauten, anfragen + 100);
    EXPECT_EQ(p.Aufgebaut, gebaut);
    p.SetSeg7(true);
    p.Bild();
    EXPECT_EQ(p.Aufgebaut, gebaut + 1);
    // Both patterns have been shown by now, so switching between them reuses finished pictures.
    p.SetSeg7(false);
    p.Bild();
    p.SetSeg7(true);
    p.Bild();
    EXPECT_EQ(p.Aufgebaut, gebaut + 1);
    // Finished pictures hold the old colour, so a new colour needs a build. The second Bild finds
    // nothing changed.
    p.SetLightOnColor(qRgb(255, 0, 0));
    p.Bild();
    p.Bild();
    EXPECT_EQ(p.Aufgebaut, gebaut + 2);
}

TEST(LcdDisplay, DigitModeShowsTheValue)
{
    TLcdDisplay p;
    // With this off, the display shows the digits of its value instead of single segments. Two
    // digits share 40 pixels, which makes each one 20 x 30.
    p.fBisteSeg7 = false;
    p.SetNumDigits(2);
    p.resize(40, 30);
    p.SetValue(7);
    const QImage bild = p.Bild();
    // "07": the first place shows 0 (segment g dark), the second 7 (a lit, d dark).
    const auto null = lcdTestMitten(0, 0, 20, 30, 5);
    const auto sieben = lcdTestMitten(20, 0, 20, 30, 5);
    EXPECT_EQ(bild.pixel(null[0]), lcdTestAn);
    EXPECT_EQ(bild.pixel(null[6]), lcdTestAus);
    EXPECT_EQ(bild.pixel(sieben[0]), lcdTestAn);
    EXPECT_EQ(bild.pixel(sieben[3]), lcdTestAus);
}

TEST(LcdDisplay, RecordRoundTripAndRefusals)
{
    T7Segment a;
    a.SetBounds(0, 0, 44, 90);
    a.Segment->SetLightOnColor(qRgb(0xFF, 0x20, 0x10));
    a.Segment->SetLightOffColor(qRgb(0x30, 0, 0));
    const QByteArray satz = ElRecord([&](TWriter& w) { a.WriteToStream(w); });
    FuzzKorpusAblegen("anzeigeelemente", QByteArray(1, '\1') + char(47) + satz);
    T7Segment b;
    EXPECT_TRUE(ElRead(satz, [&](TReader& r) { b.ReadFromStream(r, 47); }));
    EXPECT_EQ(b.size(), QSize(44, 90));
    EXPECT_EQ(b.Segment->LightOnColor(), qRgb(0xFF, 0x20, 0x10));
    EXPECT_EQ(b.Segment->LightOffColor(), qRgb(0x30, 0, 0));
    EXPECT_EQ(b.Segment->DigitHeight(), 90 - 4);
    EXPECT_EQ(ElRecord([&](TWriter& w) { b.WriteToStream(w); }), satz);

    // A negative size is refused with the class named.
    const QByteArray falsch = ElRecord([&](TWriter& w) {
        // The qualified call bypasses the virtual override, so just the base part is written and
        // the display's fields can follow by hand, with -4 as the width.
        static_cast<TFP_Element&>(a).TFP_Element::WriteToStream(w);
        w.WriteInteger(int32_t(-4));
        w.WriteInteger(int32_t(30));
        RohInt32Schreiben(w, 0);
        RohInt32Schreiben(w, 0);
    });
    T7Segment c;
    try {
        ElRead(falsch, [&](TReader& r) { c.ReadFromStream(r, 47); });
        FAIL() << "a negative width was taken";
    } catch (const EReadError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("T7Segment"))) << e.message().toStdString();
    }
}

TEST(LcdDisplay, DialogSetsTheColours)
{
    SkriptDialog d;
    T7Segment s;
    // The script fills in the rows when ShowDlg runs; its last argument chooses between OK and
    // Cancel. It has to be set before each call.
    d.Skript(
        [](TPropSheet& sh) {
            SkriptDialog::Zeile<TColorProp>(sh, QStringLiteral("Segment [H]"))->SetColor(qRgb(1, 2, 3));
            SkriptDialog::Zeile<TColorProp>(sh, QStringLiteral("Segment [L]"))->SetColor(qRgb(4, 5, 6));
        },
        false);
    s.ShowDlg();
    EXPECT_EQ(s.Segment->LightOnColor(), lcdTestAn) << "Cancel";
    EXPECT_EQ(d.helpContext, 18045);
    EXPECT_EQ(d.namen, QStringList({QStringLiteral("Segment [H]"), QStringLiteral("Segment [L]"), QStringLiteral("Hinweistext")}));
    d.Skript(
        [](TPropSheet& sh) {
            SkriptDialog::Zeile<TColorProp>(sh, QStringLiteral("Segment [H]"))->SetColor(qRgb(1, 2, 3));
            SkriptDialog::Zeile<TColorProp>(sh, QStringLiteral("Segment [L]"))->SetColor(qRgb(4, 5, 6));
        },
        true);
    EXPECT_EQ(s.ShowDlg(), 1);
    EXPECT_EQ(s.Segment->LightOnColor(), qRgb(1, 2, 3));
    EXPECT_EQ(s.Segment->LightOffColor(), qRgb(4, 5, 6));
}

} // namespace
