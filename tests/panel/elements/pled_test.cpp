/*
 * Checks the LED element TPLED in its three kinds, plain, Duo and RGB, together with the shape
 * functions it is drawn with. The drawing tests render into an image through pledTestBild and look
 * at single pixels, while the state tests read StatusFarbe and the repaint counter NeuZeichnungen.
 * Storage is tested with records the element writes itself and with older ones built by
 * pledAltRecord, which carry one size number instead of a width and a height. The last test drives
 * the dialog by script and checks which rows it offers.
 */
#include "panel/elements/pled.h"

#include "elements_testsupport.h"
#include "panel/storedcolor.h"

#include <QPainter>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The colour expected from a plain LED that is off.
const QRgb pledTestGrau = qRgb(0x80, 0x80, 0x80);

QImage pledTestBild(TPLED& led)
{
    // Format_RGB32 makes pixel() return full alpha, so the results can be compared directly with
    // qRgb values. The black fill shows wherever the LED paints nothing.
    QImage bild(led.size(), QImage::Format_RGB32);
    bild.fill(Qt::black);
    QPainter p(&bild);
    led.Paint(p);
    return bild;
}

TEST(LEDShape, PolygonPerShape)
{
    // The corners are left 2, top 3, right 12 and bottom 23, so the middles are (2 + 12) / 2 = 7
    // and (3 + 23) / 2 = 13. The upward and the left triangle have their base one pixel inside the
    // far edge, at 22 and 11, while the tips of the other two lie on the edge itself. The round
    // shape and the lit text have no polygon and return an empty one.
    const TRect r{2, 3, 12, 23};
    struct Fall {
        TLEDTyp typ;
        QPolygon punkte;
    };
    const Fall faelle[] = {
        {Rund, {}},
        {Leuchttext, {}},
        {Eckig, QPolygon({QPoint(2, 3), QPoint(12, 3), QPoint(12, 23), QPoint(2, 23)})},
        {Dreieck_Oben, QPolygon({QPoint(2, 22), QPoint(7, 3), QPoint(12, 22)})},
        {Dreieck_Unten, QPolygon({QPoint(2, 3), QPoint(7, 23), QPoint(12, 3)})},
        {Dreieck_Links, QPolygon({QPoint(11, 3), QPoint(2, 13), QPoint(11, 23)})},
        {Dreieck_Rechts, QPolygon({QPoint(2, 3), QPoint(12, 13), QPoint(2, 23)})},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(LEDShapePolygon(r, f.typ), f.punkte) << int(f.typ);
    // Integer division truncates toward zero for the apex, also with odd widths.
    EXPECT_EQ(LEDShapePolygon(TRect{0, 0, 9, 9}, Dreieck_Oben)[1], QPoint(4, 0));
}

TEST(LEDShape, TrianglePaintsOnlyItsHalf)
{
    QImage bild(20, 20, QImage::Format_RGB32);
    bild.fill(Qt::white);
    QPainter p(&bild);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    // The corners are (0,0), (10,20) and (20,0). In row 3 the triangle reaches from about 1.5 to
    // 18.5 and covers x = 10; in row 18 it is only about 9 to 11 wide and leaves x = 1 white.
    DrawLEDShape(p, TRect{0, 0, 20, 20}, Dreieck_Unten, QFont(), qRgb(0, 0, 0), QString());
    p.end();
    EXPECT_EQ(bild.pixel(10, 3), qRgb(255, 0, 0));   // under the top edge, in the middle
    EXPECT_EQ(bild.pixel(1, 18), qRgb(255, 255, 255)); // bottom left stays empty
}

TEST(LEDShape, LitTextWithoutTextPaintsOnlyTheBackground)
{
    TPLED led;
    led.resize(30, 20);
    led.SetTransparent(false);
    led.HintergrundWieFrontplatte = false;
    led.SetHintergrundfarbe(qRgb(255, 255, 255));
    led.setStatus(true);
    led.Typ = Leuchttext;
    const QImage bild = pledTestBild(led);
    const int rand = led.Rand();
    // The border is left out of the check, since only the inside has to be pure background.
    for (int y = rand; y < led.height() - rand; ++y)
        for (int x = rand; x < led.width() - rand; ++x)
            ASSERT_EQ(bild.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;

    // With a text the text itself shines in the state colour.
    led.TextString = QStringLiteral("XXXX");
    led.Schrift.setPixelSize(14);
    const QImage mitText = pledTestBild(led);
    bool gruen = false;
    for (int y = 0; y < mitText.height() && !gruen; ++y)
        for (int x = 0; x < mitText.width() && !gruen; ++x)
            gruen = qGreen(mitText.pixel(x, y)) > 200 && qRed(mitText.pixel(x, y)) < 60;
    EXPECT_TRUE(gruen);
}

TEST(LEDShape, RectangleFillsWithTheStateColour)
{
    TPLED led;
    led.resize(20, 20);
    led.Typ = Eckig;
    led.setStatus(true);
    // The off colour is checked right after the on colour on the same LED, so the fill must follow
    // setStatus.
    EXPECT_EQ(pledTestBild(led).pixel(10, 10), qRgb(0, 255, 0));
    led.setStatus(false);
    EXPECT_EQ(pledTestBild(led).pixel(10, 10), pledTestGrau);
}

TEST(PLED, StatusColourPerKind)
{
    TPLED led;
    EXPECT_EQ(led.StatusFarbe(), pledTestGrau);
    led.setStatus(true);
    EXPECT_EQ(led.StatusFarbe(), led.Farbe); // fDuoLEDStatus stays at its default 1

    TPLED duo(nullptr, TLedArt::Duo);
    duo.setDuoLEDStatus(2);
    EXPECT_TRUE(duo.Eingeschaltet());
    EXPECT_EQ(duo.StatusFarbe(), duo.Farbe2);
    duo.setDuoLEDStatus(3);
    EXPECT_EQ(duo.StatusFarbe(), duo.Farbe3);

    TPLED rgb(nullptr, TLedArt::RGB);
    rgb.setRGBFarbe(qRgb(1, 2, 3));
    // An RGB LED shows the colour it was given even though it does not count as switched on.
    EXPECT_FALSE(rgb.Eingeschaltet());
    EXPECT_EQ(rgb.StatusFarbe(), qRgb(1, 2, 3));
}

TEST(PLED, SettersRepaintOnlyOnChange)
{
    TPLED led(nullptr, TLedArt::Duo);
    led.setDuoLEDStatus(1);
    // Counting starts after the LED was switched on, so each step below can be read as a
    // difference to n.
    const uint32_t n = led.NeuZeichnungen;
    led.setDuoLEDStatus(7); // above 3: off
    EXPECT_EQ(led.DuoLEDStatus(), 0);
    EXPECT_FALSE(led.Eingeschaltet());
    EXPECT_EQ(led.NeuZeichnungen, n + 1);
    led.setDuoLEDStatus(0); // always repaints
    EXPECT_EQ(led.NeuZeichnungen, n + 2);

    // Duo status 0 has switched the LED off as well, so this call finds no change and the counter
    // stays at n + 2.
    led.setStatus(false); // already off
    EXPECT_EQ(led.NeuZeichnungen, n + 2);
    led.setStatus(true);
    EXPECT_EQ(led.NeuZeichnungen, n + 3);

    led.setRGBFarbe(qRgb(9, 9, 9));
    // Only the first of the two equal colours repaints, which makes n + 4 and not n + 5.
    led.setRGBFarbe(qRgb(9, 9, 9));
    EXPECT_EQ(led.NeuZeichnungen, n + 4);
}

TEST(PLED, KindsDifferByConstructor)
{
    TPLED led;
    TPLED duo(nullptr, TLedArt::Duo);
    TPLED rgb(nullptr, TLedArt::RGB);
    EXPECT_EQ(led.Hint(), QStringLiteral("LED"));
    EXPECT_EQ(duo.Hint(), QStringLiteral("Duo-LED"));
    EXPECT_EQ(rgb.Hint(), QStringLiteral("RGB-LED"));
    EXPECT_TRUE(duo.BisteDuoLED);
    EXPECT_TRUE(rgb.BisteRGBLED);
    EXPECT_TRUE(led.GetTransparent());
    EXPECT_EQ(led.size(), QSize(16, 16));
    EXPECT_EQ(led.WidthHeightRatio(), 1.0);
    led.Typ = Dreieck_Links;
    EXPECT_EQ(led.WidthHeightRatio(), 0.0);
}

TEST(PLED, RecordRoundTrip)
{
    TPLED a(nullptr, TLedArt::Duo);
    a.Farbe = qRgb(1, 2, 3);
    a.Farbe2 = qRgb(4, 5, 6);
    a.Farbe3 = qRgb(7, 8, 9);
    a.Typ = Dreieck_Rechts;
    // A letter outside ASCII shows that the text survives the string format of the record.
    a.TextString = QStringLiteral("Ö");
    a.Schrift = QFont(QStringLiteral("DejaVu Sans"));
    a.Schrift.setPixelSize(13);
    a.Schrift.setBold(true);
    a.Schrift.setStrikeOut(true);
    a.SchriftFarbe = qRgb(10, 11, 12);
    a.resize(33, 21);
    const QByteArray data = ElRecord([&](TWriter& w) { a.WriteToStream(w); });

    TPLED b(nullptr, TLedArt::Duo);
    ASSERT_TRUE(ElRead(data, [&](TReader& r) { b.ReadFromStream(r, 47); }));
    EXPECT_EQ(b.Farbe, a.Farbe);
    EXPECT_EQ(b.Farbe2, a.Farbe2);
    EXPECT_EQ(b.Farbe3, a.Farbe3);
    EXPECT_EQ(b.Typ, a.Typ);
    EXPECT_EQ(b.TextString, a.TextString);
    EXPECT_EQ(b.Schrift.family(), a.Schrift.family());
    EXPECT_EQ(b.Schrift.pixelSize(), 13);
    EXPECT_TRUE(b.Schrift.bold());
    // Italic was left off between two styles that are on, so flags stored in the wrong place would
    // be noticed.
    EXPECT_FALSE(b.Schrift.italic());
    EXPECT_TRUE(b.Schrift.strikeOut());
    EXPECT_EQ(b.SchriftFarbe, a.SchriftFarbe);
}

// An old record: the element base of version 39, then the LED fields up to the second colours.
QByteArray pledAltRecord(uint8_t typ, int16_t groesse, int32_t farbe = 0x00FF00)
{
    // The reader takes the fields in exactly this order. The two raw colours are the LED colour
    // and the background, then come the shape byte and the 16-bit size, and the last two are the
    // second colours. A raw value is stored low byte first.
    return ElRecord([&](TWriter& w) {
        w.WriteInteger(int32_t(0));
        w.WriteBoolean(true);
        w.WriteInteger(int32_t(0)); // panel 0, no size
        w.WriteString(QStringLiteral("LED"));
        w.WriteBoolean(false);
        const int32_t f = qToLittleEndian(farbe), c = qToLittleEndian(int32_t(-16777201)); // a system colour
        w.Write(&f, 4);
        w.Write(&c, 4);
        w.Write(&typ, 1);
        const int16_t g = qToLittleEndian(groesse);
        w.Write(&g, 2);
        w.Write(&f, 4);
        w.Write(&f, 4);
    });
}

TEST(PLED, OldRecordSizesFromOneNumber)
{
    struct Fall {
        uint8_t typ;
        QSize groesse;
        TLEDTyp danach;
    };
    // The one number 20 is turned into a size by shape: the flat rectangle gets half of it as
    // height, the upright one half as width, and shape 4 ends at 16 x 16. Old shape 2 no longer
    // exists by itself and becomes Eckig with its sides swapped.
    const Fall faelle[] = {
        {0, QSize(20, 20), Rund},
        {1, QSize(20, 10), Eckig},
        {2, QSize(10, 20), Eckig}, // the old upright rectangle
        {4, QSize(16, 16), Dreieck_Links},
    };
    for (const Fall& f : faelle) {
        TPLED led;
        // A colour that no record here contains makes it visible if the background were
        // overwritten.
        led.Color = qRgb(1, 1, 1);
        ASSERT_TRUE(ElRead(pledAltRecord(f.typ, 20), [&](TReader& r) { led.ReadFromStream(r, 39); }));
        EXPECT_EQ(led.size(), f.groesse) << int(f.typ);
        EXPECT_EQ(led.Typ, f.danach) << int(f.typ);
        EXPECT_EQ(led.Color, qRgb(1, 1, 1)) << "a system colour is not applied";
    }
}

TEST(PLED, DamagedRecordsAreRefused)
{
    TPLED led;
    // Shape 7 is out of range here; the next record has a valid shape but a negative size.
    EXPECT_THROW(ElRead(pledAltRecord(7, 20), [&](TReader& r) { led.ReadFromStream(r, 39); }), EReadError);
    EXPECT_THROW(ElRead(pledAltRecord(0, -5), [&](TReader& r) { led.ReadFromStream(r, 39); }), EReadError);
}

TEST(PLED, DialogRowsAndShape)
{
    SkriptDialog d;
    TPLED duo(nullptr, TLedArt::Duo);
    duo.FUserEdit = true;
    // The script has to be set before ShowDlg. Its last argument closes the dialog with OK (result
    // 1) or Cancel (result 2).
    d.Skript(
        [](TPropSheet& s) {
            SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Stil"))->SetItemIndex(1);
            SkriptDialog::Zeile<TEditProp>(s, QStringLiteral("Text"))->SetText(QStringLiteral("AN"));
        },
        true);
    EXPECT_EQ(duo.ShowDlg(), 1);
    EXPECT_EQ(d.helpContext, 18010);
    EXPECT_EQ(d.caption, QStringLiteral("Duo-LED"));
    EXPECT_TRUE(d.namen.contains(QStringLiteral("Farbe [LED1 + LED2]")));
    EXPECT_FALSE(d.namen.contains(QStringLiteral("Hintergrund"))) << "transparent";
    EXPECT_TRUE(d.namen.contains(QStringLiteral("Zur Laufzeit einstellbar")));
    EXPECT_EQ(duo.Typ, Eckig);
    EXPECT_EQ(duo.TextString, QStringLiteral("AN"));

    // Cancel keeps the shape.
    d.Skript([](TPropSheet& s) { SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Stil"))->SetItemIndex(6); }, false);
    duo.FUserEdit = false;
    // The two switches change which rows appear: without transparency the background row comes in,
    // and without FUserEdit the run-time row goes. The list of names holds only the rows of the
    // latest dialog.
    duo.SetTransparent(false);
    EXPECT_EQ(duo.ShowDlg(), 2);
    EXPECT_EQ(duo.Typ, Eckig);
    EXPECT_TRUE(d.namen.contains(QStringLiteral("Hintergrund")));
    EXPECT_FALSE(d.namen.contains(QStringLiteral("Zur Laufzeit einstellbar")));
}

} // namespace
