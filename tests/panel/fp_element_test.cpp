/*
 * Checks the element base through TTestElement: its stored record across versions, its geometry,
 * painting, hotkeys and dialogs. Record tests build bytes with a writer lambda in StreamBytes and
 * pass them to ReadFromStream through ReadBytes, whose result is the number of bytes left unread,
 * so 0 shows that reader and record agree in length. TTestElement stores one integer of its own,
 * Wert, behind the base record, which shows whether the base reader stopped at the right byte.
 * Paint tests compare single pixels of rendered elements. Dialog tests arm PanelWhenModal before
 * opening the dialog, since the opening call blocks until it closes.
 */
#include "panel/fp_element.h"

#include "base/proprows.h"
#include "hardware/ui/paneldlg.h"
#include "panel/storedcolor.h"
#include "panel_testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtEndian>

namespace {

// googletest builds a new fixture for each test, so globals lives for exactly one test. Tests here
// assign program-wide variables such as EinfuegePunkt, HauptBezeichner, DecimalSeparator and
// HiddenPanel without putting them back themselves.
class FPElementTest : public ::testing::Test {
protected:
    PanelGlobals globals;
};

// The record of an element as an older writer stored it, up to the panel field's successors.
void schreibeKopf(TWriter& w, int32_t zpos, bool transparent, int32_t platte, const QString& hint, bool rte)
{
    // The fields carry no names, so their order is the format. With a negative platte a reader
    // expects four size bytes before the hint, which are not written here: call this with platte
    // of 0 or more.
    w.WriteInteger(zpos);
    w.WriteBoolean(transparent);
    w.WriteInteger(platte);
    w.WriteString(hint);
    w.WriteBoolean(rte);
}

// Writes the part that records have from version 40 on, directly behind the run-time flag. What
// follows depends on the version: the class's own field up to 42, the web fields first in the
// current record.
void schreibeRahmen(TWriter& w)
{
    w.WriteInteger(2);        // border
    w.WriteInteger(3);        // bevel width
    // The inner bevel comes before the outer one; the two values differ so that a swap in the
    // reader shows.
    w.WriteInteger(bvLowered);
    w.WriteInteger(bvRaised);
    w.WriteInteger(0x0000FF); // background, stored BGR: red
    w.WriteInteger(0xFF0000); // frame: blue
    // Frame first, then background: the flags "like the panel" come in the opposite order to the
    // two colours above. False therefore belongs to the blue frame and true to the red background.
    w.WriteBoolean(false);
    w.WriteBoolean(true);
    // No count precedes the hotkeys. The reader takes as many as the element's HotKeyList holds,
    // so this list must have exactly as many entries as TTestElement has hotkeys, or the fields
    // behind it shift.
    for (int32_t key : {'A', 'B'}) { // the two hotkeys of the test class
        w.WriteInteger(key);
        w.WriteBoolean(true);  // Shift
        w.WriteBoolean(false); // Ctrl
        w.WriteBoolean(false); // Alt
        // Read back as the hotkey's Action.
        w.WriteInteger(1);
    }
}

// The panel field does two jobs in the current record: tab number less 10000, and by its sign the
// notice that a size follows. Tab 2 gives 2 - 10000 = -9998.
TEST_F(FPElementTest, ElementOnTab2WritesThePanelMarkerAndItsRawSize)
{
    TTestElement e;
    e.setFrontplattenNr(2);
    e.resize(40, 20);
    e.ZPos = 3;
    e.SetHint(QStringLiteral("Lampe"));
    const QByteArray data = StreamBytes([&](TWriter& w) { e.WriteToStream(w); });

    // Reads the items by hand up to the hint, so that a mistake made alike in WriteToStream and
    // ReadFromStream cannot hide; the rest of the record is left to the round trip below.
    ReadBytes(data, [](TReader& r) {
        EXPECT_EQ(r.ReadInteger(), 3);
        EXPECT_FALSE(r.ReadBoolean());
        EXPECT_EQ(r.ReadInteger(), -9998);
        int16_t groesse[2];
        r.Read(groesse, 4); // no type tags in front of the size
        EXPECT_EQ(qFromLittleEndian(groesse[0]), 40);
        EXPECT_EQ(qFromLittleEndian(groesse[1]), 20);
        EXPECT_EQ(r.ReadString(), QStringLiteral("Lampe"));
    });

    TTestElement f;
    // A size unlike the stored 40 x 20, so that the check below can hold only if the reader has
    // set it.
    f.resize(90, 90);
    const qint64 rest = ReadBytes(data, [&](TReader& r) { f.ReadFromStream(r, 47); });
    EXPECT_EQ(rest, 0);
    EXPECT_EQ(f.FrontplattenNR(), 2);
    EXPECT_EQ(f.size(), QSize(40, 20));
    EXPECT_EQ(f.Hint(), QStringLiteral("Lampe"));
}

// Uses version 39 because its record has the size but ends at the run-time flag, which keeps the
// hand-written bytes short.
TEST_F(FPElementTest, SizesFromARecordAreKeptToTheElementMaximum)
{
    // A few bytes must not make an element of 32767 x 32767 pixels (its pictures follow its size).
    const struct {
        int16_t Breite, Hoehe;
        QSize Erwartet;
    } faelle[] = {{32767, 30000, {MaxElementGroesse, MaxElementGroesse}},
                  {-5, MaxElementGroesse, {0, MaxElementGroesse}},
                  {640, 480, {640, 480}}};
    // Both sides are limited on their own, to 0 at the bottom and MaxElementGroesse at the top: -5
    // gives width 0 while the height beside it stays at the maximum, and 640 x 480 passes
    // unchanged.
    for (const auto& fall : faelle) {
        const QByteArray data = StreamBytes([&](TWriter& w) {
            w.WriteInteger(0);
            w.WriteBoolean(false);
            w.WriteInteger(-9999); // tab 1, with the size behind it
            // The size is two raw 16-bit numbers, low byte first, without the type tags that
            // WriteInteger puts in front of its values.
            for (int16_t v : {fall.Breite, fall.Hoehe}) {
                const int16_t le = qToLittleEndian(v);
                w.Write(&le, 2);
            }
            w.WriteString(QString());
            w.WriteBoolean(false);
            w.WriteInteger(0); // the class's own field
        });
        TTestElement e;
        ReadBytes(data, [&](TReader& r) { e.ReadFromStream(r, 39); });
        EXPECT_EQ(e.size(), fall.Erwartet) << fall.Breite << " x " << fall.Hoehe;
    }
    // Positions are limited to what 16 bits hold, so 100000 becomes 32767 instead of wrapping
    // round to another place.
    EXPECT_EQ(ElementLage(100000), 32767);
    EXPECT_EQ(ElementLage(-100000), -32768);
    // 2 to the power 40 has 32 zero bits at its lower end: cut to an int before the comparison it
    // would be 0 and pass as a small size. The limit must be applied to the 64-bit value.
    EXPECT_EQ(ElementGroesse(int64_t(1) << 40), MaxElementGroesse);
}

// A panel field of 3 is tab 3 as it stands, and the hint follows at once. A reader that took four
// size bytes here would eat into the hint and lose the place of each later field.
TEST_F(FPElementTest, PanelFieldNotNegativeIsTheTabItselfWithNoSizeFields)
{
    const QByteArray data = StreamBytes([](TWriter& w) {
        schreibeKopf(w, 5, false, 3, QStringLiteral("Alt"), true);
        schreibeRahmen(w);
        w.WriteInteger(77);
    });
    TTestElement e;
    // Must survive the reading, as this form of the record says nothing about the size.
    e.resize(50, 30);
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { e.ReadFromStream(r, 40); }), 0);
    EXPECT_EQ(e.Wert, 77); // the class's field is found where it was written: no size was read
    EXPECT_EQ(e.FrontplattenNR(), 3);
    EXPECT_EQ(e.size(), QSize(50, 30));
    EXPECT_EQ(e.Hint(), QStringLiteral("Alt"));
    EXPECT_TRUE(e.RunTimeEditable);
}

// Tries the two sides of the limit and a value far beyond it. 9999 would be written as 9999 -
// 10000 = -1, still negative and so still a marker with a size; 10000 would become 0, which reads
// back as tab 0 without a size.
TEST_F(FPElementTest, AnOlderPanelNumberTheCurrentRecordCannotHoldIsRefused)
{
    // The current record stores the number less 10000, below zero: 10000 and more never came
    // from a writer, and could not be written again.
    for (const int32_t platte : {9999, 10000, 2000000000}) {
        const QByteArray data = StreamBytes([&](TWriter& w) {
            schreibeKopf(w, 5, false, platte, QString(), false);
            schreibeRahmen(w);
            w.WriteInteger(77);
        });
        TTestElement e;
        if (platte < 10000)
            EXPECT_EQ(ReadBytes(data, [&](TReader& r) { e.ReadFromStream(r, 40); }), 0);
        else
            EXPECT_THROW(ReadBytes(data, [&](TReader& r) { e.ReadFromStream(r, 40); }), EReadError) << platte;
    }
}

// Paints the element once as a whole and then in 64 x 64 tiles, and compares each tile with the
// same cut of the whole. The widths run from no border to one far larger than the element, where
// drawing ring by ring without a limit would take a million steps.
TEST_F(FPElementTest, AFrameShowsTheSameWhereverThePainterReaches)
{
    // Only the rings of a wide frame that show are drawn: a part painted alone is that part of
    // the whole.
    for (const int32_t breite : {0, 1, 3, 7, 40, 1000000}) {
        TTestElement e;
        e.resize(300, 200);
        e.BorderWidth = breite;
        e.BevelWidth = 2;
        e.BevelOuter = bvRaised;
        e.BevelInner = bvLowered;
        QImage ganz(300, 200, QImage::Format_RGB32);
        // A new QImage has undefined pixels. Both pictures need the same ground, or places the
        // element leaves unpainted would differ by chance.
        ganz.fill(Qt::white);
        {
            // The inner block ends the painter before the picture is read for the comparison.
            QPainter p(&ganz);
            e.Paint(p);
        }
        // The tiles lie at the top left corner, at the bottom right one (300 - 64 = 236, 200 - 64
        // = 136), in the middle, and near the left edge, where the tile starts three pixels inside
        // the frame.
        for (const QPoint ecke : {QPoint(0, 0), QPoint(236, 136), QPoint(120, 70), QPoint(3, 130)}) {
            QImage teil(64, 64, QImage::Format_RGB32);
            teil.fill(Qt::white);
            {
                QPainter p(&teil);
                // Moves the element so that its point ecke lands on the tile's (0, 0): for (236,
                // 136) the element's last pixel (299, 199) falls on (63, 63).
                p.translate(-ecke);
                e.Paint(p);
            }
            EXPECT_EQ(teil, ganz.copy(QRect(ecke, QSize(64, 64)))) << breite << " at " << ecke.x() << "," << ecke.y();
        }
    }
}

// The oldest form read here has neither panel field nor hint, size or run-time flag. Whatever the
// record lacks must keep the value the element had before, which is why hint and size are set
// first.
TEST_F(FPElementTest, Version2RecordHoldsOnlyZPosAndTransparency)
{
    const QByteArray data = StreamBytes([](TWriter& w) {
        w.WriteInteger(7);
        w.WriteBoolean(true);
        w.WriteInteger(4711); // the class's own field follows at once
    });
    TTestElement e;
    e.SetHint(QStringLiteral("bleibt"));
    e.resize(33, 44);
    const qint64 rest = ReadBytes(data, [&](TReader& r) { e.ReadFromStream(r, 2); });
    EXPECT_EQ(rest, 0);
    EXPECT_EQ(e.ZPos, 7);
    EXPECT_TRUE(e.GetTransparent());
    EXPECT_EQ(e.Wert, 4711);
    EXPECT_EQ(e.FrontplattenNR(), 0);
    EXPECT_EQ(e.Hint(), QStringLiteral("bleibt"));
    EXPECT_EQ(e.size(), QSize(33, 44));
}

// Takes both ends of the version range that shares this layout. The frame block starts at version
// 40, so a gate set too low would read the 99 as a border width.
TEST_F(FPElementTest, Versions3To39StopAfterTheRunTimeFlag)
{
    for (uint8_t version : {3, 39}) {
        SCOPED_TRACE(int(version));
        const QByteArray data = StreamBytes([](TWriter& w) {
            w.WriteInteger(1);
            w.WriteBoolean(false);
            w.WriteInteger(-9999);
            const int16_t groesse[2] = {qToLittleEndian<int16_t>(20), qToLittleEndian<int16_t>(10)};
            w.Write(groesse, 4);
            w.WriteString(QStringLiteral("h"));
            w.WriteBoolean(true);
            w.WriteInteger(99);
        });
        TTestElement e;
        // Not a value from the record: it shows that the reader leaves the frame alone instead of
        // resetting it.
        e.BorderWidth = 7;
        ReadBytes(data, [&](TReader& r) { e.ReadFromStream(r, version); });
        EXPECT_EQ(e.Wert, 99);
        EXPECT_EQ(e.FrontplattenNR(), 1);
        EXPECT_EQ(e.size(), QSize(20, 10));
        EXPECT_EQ(e.BorderWidth, 7);
    }
}

// These versions have the frame block but no web fields, so the web index is taken from the Z
// position, 6 here, and the class's own field comes directly after the second hotkey.
TEST_F(FPElementTest, Versions40To42RestoreFrameColoursAndHotkeysAndTakeZPosAsWebIndex)
{
    for (uint8_t version : {40, 41, 42}) {
        SCOPED_TRACE(int(version));
        const QByteArray data = StreamBytes([](TWriter& w) {
            schreibeKopf(w, 6, false, 0, QString(), false);
            schreibeRahmen(w);
            w.WriteInteger(12345);
        });
        TTestElement e;
        // Set to something recognisable first, as the check below is that the reader does not
        // touch the web fields.
        e.WebShowCaption = false;
        e.WebHeader = QStringList{QStringLiteral("<p>")};
        const qint64 rest = ReadBytes(data, [&](TReader& r) { e.ReadFromStream(r, version); });
        EXPECT_EQ(rest, 0);
        EXPECT_EQ(e.Wert, 12345);
        EXPECT_EQ(e.BorderWidth, 2);
        EXPECT_EQ(e.BevelWidth, 3);
        EXPECT_EQ(e.BevelInner, bvLowered);
        EXPECT_EQ(e.BevelOuter, bvRaised);
        EXPECT_EQ(e.fHintergrundfarbe, qRgb(255, 0, 0));
        EXPECT_EQ(e.Color, qRgb(0, 0, 255));
        EXPECT_FALSE(e.RahmenWieFrontplatte);
        EXPECT_TRUE(e.HintergrundWieFrontplatte);
        ASSERT_EQ(e.HotKeyList.size(), 2u);
        EXPECT_EQ(e.HotKeyList[1]->TheKey, 'B');
        // The three booleans behind a key are folded into one set; true, false, false leaves just
        // Shift in it.
        EXPECT_EQ(e.HotKeyList[1]->TheShift, platform::TShiftState(platform::ssShift));
        EXPECT_EQ(e.HotKeyList[1]->Action, 1);
        EXPECT_EQ(e.WebIndex, 6);
        // The web fields are not in these records: they keep what they were.
        EXPECT_FALSE(e.WebShowCaption);
        EXPECT_EQ(e.WebHeader, QStringList{QStringLiteral("<p>")});
    }
}

// Gives neighbouring fields of one type different values where it can, such as raised inside and
// lowered outside, or 1, 2, 3 and 4, 5, 6 for the colours, so that two fields swapped on one side
// of the stream show up.
TEST_F(FPElementTest, CurrentRecordRoundTripsEveryField)
{
    TTestElement e;
    e.ZPos = 4;
    e.SetTransparent(true);
    e.setFrontplattenNr(1);
    e.resize(61, 17);
    e.SetHint(QStringLiteral("Drehknopf"));
    e.RunTimeEditable = true;
    e.BorderWidth = 1;
    e.BevelWidth = 2;
    e.BevelInner = bvRaised;
    e.BevelOuter = bvLowered;
    e.fHintergrundfarbe = qRgb(1, 2, 3);
    e.Color = qRgb(4, 5, 6);
    e.RahmenWieFrontplatte = false;
    e.HintergrundWieFrontplatte = true;
    e.HotKeyList[0]->TheKey = '7';
    e.HotKeyList[0]->TheShift = platform::ssCtrl;
    e.WebIndex = 9;
    e.fWebPublished = false;
    e.WebShowCaption = false;
    e.WebHeader = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    e.WebFooter = QStringList{QStringLiteral("c")};
    e.Wert = -3;
    const QByteArray data = StreamBytes([&](TWriter& w) { e.WriteToStream(w); });

    TTestElement f;
    // Two old lines, so that a reader that appends would end with three lines and not with the one
    // that was stored.
    f.WebFooter = QStringList{QStringLiteral("alt"), QStringLiteral("alt")};
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { f.ReadFromStream(r, 47); }), 0);
    EXPECT_EQ(f.ZPos, 4);
    EXPECT_TRUE(f.GetTransparent());
    EXPECT_EQ(f.FrontplattenNR(), 1);
    EXPECT_EQ(f.size(), QSize(61, 17));
    EXPECT_EQ(f.Hint(), QStringLiteral("Drehknopf"));
    EXPECT_TRUE(f.RunTimeEditable);
    EXPECT_EQ(f.BorderWidth, 1);
    EXPECT_EQ(f.BevelWidth, 2);
    EXPECT_EQ(f.BevelInner, bvRaised);
    EXPECT_EQ(f.BevelOuter, bvLowered);
    EXPECT_EQ(f.fHintergrundfarbe, qRgb(1, 2, 3));
    EXPECT_EQ(f.Color, qRgb(4, 5, 6));
    EXPECT_FALSE(f.RahmenWieFrontplatte);
    EXPECT_TRUE(f.HintergrundWieFrontplatte);
    EXPECT_EQ(f.HotKeyList[0]->TheKey, '7');
    EXPECT_EQ(f.HotKeyList[0]->TheShift, platform::TShiftState(platform::ssCtrl));
    EXPECT_EQ(f.WebIndex, 9);
    EXPECT_FALSE(f.fWebPublished);
    EXPECT_FALSE(f.WebShowCaption);
    EXPECT_EQ(f.WebHeader, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(f.WebFooter, QStringList{QStringLiteral("c")}); // cleared before reading
    EXPECT_EQ(f.Wert, -3);
}

// The reader must go through the setters and not assign the fields, since subclasses hook into
// these operations. They are due even though the stored values equal those of the new element.
TEST_F(FPElementTest, ReaderAppliesPanelAndTransparencyThroughTheClassOperations)
{
    TTestElement e;
    const QByteArray data = StreamBytes([&](TWriter& w) { e.WriteToStream(w); });
    TTestElement f;
    // Counts from here, because construction may already have called the operations.
    const int transparent = f.TransparentAufrufe, panel = f.PanelAufrufe;
    ReadBytes(data, [&](TReader& r) { f.ReadFromStream(r, 47); });
    EXPECT_EQ(f.TransparentAufrufe, transparent + 1);
    EXPECT_EQ(f.PanelAufrufe, panel + 1);
}

// A line count steers a loop and cannot be below zero; -1 has to end in EReadError instead of
// passing as an empty list.
TEST_F(FPElementTest, NegativeLineCountIsRefused)
{
    TTestElement e;
    QByteArray data = StreamBytes([&](TWriter& w) {
        e.WebHeader.clear();
        schreibeKopf(w, 1, false, 0, QString(), false);
        schreibeRahmen(w);
        // Web index, the two web flags and then the number of header lines: the order in which the
        // current record goes on after the hotkeys.
        w.WriteInteger(1);
        w.WriteBoolean(true);
        w.WriteBoolean(true);
        w.WriteInteger(-1); // header lines
    });
    EXPECT_THROW(ReadBytes(data, [&](TReader& r) { e.ReadFromStream(r, 47); }), EReadError);
}

// New elements take their place from the shared EinfuegePunkt and move it on, first along x and
// then down. The eighth one, i = 7, lands at 32 + 32 * 2 = 96 and 32 + 32 * 1 = 64. The check
// relies on the pattern being at its start when the test begins.
TEST_F(FPElementTest, NewElementsCascadeOverFivePositionsEachWay)
{
    std::vector<std::unique_ptr<TTestElement>> elemente;
    for (int i = 0; i < 26; ++i)
        elemente.push_back(std::make_unique<TTestElement>());
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(elemente[size_t(i)]->pos(), QPoint(32 + 32 * (i % 5), 32 + 32 * (i / 5))) << i;
    // The 26th element starts over at the first place, so many insertions do not wander off the
    // panel.
    EXPECT_EQ(elemente[25]->pos(), QPoint(32, 32));

    // Each coordinate is raised on its own: x goes from 0 to 32, while y is already past the start
    // and stays 100.
    EinfuegePunkt = QPoint(0, 100); // below the pattern: raised to it
    TTestElement e;
    EXPECT_EQ(e.pos(), QPoint(32, 100));
}

// Rand is the border plus the bevel width once for each bevel that is not bvNone: 2 + 3 = 5 with
// one, 4 + 2 + 2 = 8 with two, and 2 when neither is set, although a bevel width is there.
TEST_F(FPElementTest, RandAddsBorderAndTheBevelsThatAreSet)
{
    struct Fall {
        int32_t border, bevel, outer, inner, rand;
    };
    const Fall faelle[] = {
        {2, 3, bvRaised, bvNone, 5}, {2, 3, bvNone, bvNone, 2}, {0, 1, bvLowered, bvRaised, 2},
        {4, 2, bvRaised, bvLowered, 8}, {INT32_MAX, INT32_MAX, bvRaised, bvRaised, INT32_MAX}};
    // In the last case the sum exceeds 32 bits. It has to stop at INT32_MAX, as a wrapped result
    // would be a negative frame width.
    for (const Fall& f : faelle) {
        TTestElement e;
        e.BorderWidth = f.border;
        e.BevelWidth = f.bevel;
        e.BevelOuter = f.outer;
        e.BevelInner = f.inner;
        EXPECT_EQ(e.Rand(), f.rand) << f.border << ' ' << f.bevel << ' ' << f.outer << ' ' << f.inner;
    }
}

// The element's path is the parent's path, a dot and Bezeichner. Comparison respects case, so the
// second call is false, and fControlIDS still holds the path from the first. GetControlIDS leaves
// out the part that equals HauptBezeichner, here "Demo".
TEST_F(FPElementTest, ControlPathWithoutThePanelTitle)
{
    HauptBezeichner = QStringLiteral("Demo");
    TTestElement e;
    e.Bezeichner = QStringLiteral("LED1");
    EXPECT_TRUE(e.ConfirmExistance(QStringLiteral("MainModul.Demo.Sub"), QStringLiteral("MainModul.Demo.Sub.LED1")));
    EXPECT_FALSE(e.ConfirmExistance(QStringLiteral("MainModul.Demo.Sub"), QStringLiteral("mainmodul.demo.sub.led1")));
    EXPECT_EQ(e.fControlIDS, QStringLiteral("MainModul.Demo.Sub.LED1"));
    EXPECT_EQ(e.GetControlIDS(), QStringLiteral("MainModul.Sub.LED1"));
}

// Comma and point both count as the decimal mark, and reading stops at a second one: "1,5,2" gives
// 1.5. Text without a number gives 0, and so do "inf" and an exponent too large for the type, so
// that no infinity enters the calculation.
TEST_F(FPElementTest, StrToRealTakesACommaAndReportsNothing)
{
    struct Fall {
        const char* text;
        long double wert;
    };
    const Fall faelle[] = {{"1,5", 1.5L}, {"1.5", 1.5L}, {"1,5,2", 1.5L}, {"-2,25", -2.25L}, {" 3", 3.0L},
                           {"1e3", 1000.0L}, {",5", 0.5L}, {"abc", 0.0L}, {"", 0.0L}, {"inf", 0.0L},
                           {"1e99999", 0.0L}};
    // The comparison may be exact, since the expected values, such as 1.5 and 2.25, have exact
    // binary forms.
    for (const Fall& f : faelle)
        EXPECT_EQ(TFP_Element::StrToReal(QString::fromLatin1(f.text)), f.wert) << f.text;
    DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(TFP_Element::RealToStr(1.5L), QStringLiteral("1,5"));
}

// Stored colours have red in the lowest byte: 0x33, 0x22, 0x11 from the top is blue, green, red.
// 14215660 is 0xD8E9EC, hence red 236, green 233, blue 216.
TEST_F(FPElementTest, StoredColoursAreBgrAndSystemColoursReadAsPanelGrey)
{
    EXPECT_EQ(ColorToStored(qRgb(0x11, 0x22, 0x33)), 0x332211);
    EXPECT_EQ(ColorFromStored(0x332211), qRgb(0x11, 0x22, 0x33));
    EXPECT_EQ(ColorFromStored(14215660), qRgb(236, 233, 216));
    // With the top bit set the number is no BGR value. Read as one, its low byte 0x0F would give a
    // nearly black red instead of the grey.
    EXPECT_EQ(ColorFromStored(int32_t(0x8000000F)), qRgb(236, 233, 216));
}

// Provides a panel filled with a colour that no element uses, so a pixel tells whether panel or
// element is seen. The elements are children of flaeche, which C++ destroys before globals in the
// base fixture.
class FPElementPaintTest : public FPElementTest {
protected:
    FPElementPaintTest()
    {
        // Has to come before the palette, which takes its colour from this variable.
        FrontplattenFarbe = qRgb(10, 200, 10);
        flaeche.resize(200, 200);
        flaeche.setAutoFillBackground(true);
        QPalette pal = flaeche.palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(FrontplattenFarbe));
        flaeche.setPalette(pal);
    }
    QWidget flaeche;
};

// The lower element covers 20 to 79 both ways, the upper one 40 to 99. So (50, 50) lies in both,
// (90, 90) just in the upper one, and (40, 90) in its leftmost column, which its frame of three
// pixels fills while it is opaque.
TEST_F(FPElementPaintTest, TransparentElementShowsWhatLiesBehindItOnThePanel)
{
    auto* unten = new TTestElement(&flaeche);
    unten->setGeometry(20, 20, 60, 60);
    unten->fHintergrundfarbe = qRgb(255, 0, 0);
    auto* oben = new TTestElement(&flaeche);
    oben->setGeometry(40, 40, 60, 60);
    oben->fHintergrundfarbe = qRgb(0, 0, 255);
    oben->BorderWidth = 3;

    EXPECT_EQ(PanelPixel(flaeche, {50, 50}), qRgb(0, 0, 255));
    oben->SetTransparent(true);
    EXPECT_EQ(PanelPixel(flaeche, {50, 50}), qRgb(255, 0, 0));    // the element below
    EXPECT_EQ(PanelPixel(flaeche, {90, 90}), FrontplattenFarbe);  // the panel
    EXPECT_EQ(PanelPixel(flaeche, {40, 90}), FrontplattenFarbe);  // no frame either

    // The saved background is rendered from the panel, not read from the screen.
    oben->GetBKBitmap();
    // The saved picture uses the element's own coordinates: its (10, 10) is (50, 50) on the panel,
    // above the red element, and its (50, 50) is (90, 90), where there is nothing but the panel.
    ASSERT_EQ(oben->BKBitmap.size(), QSize(60, 60));
    EXPECT_EQ(oben->BKBitmap.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(oben->BKBitmap.pixel(50, 50), FrontplattenFarbe);
}

// A parked element has no panel contents behind it to show, so it paints its own background
// although it is transparent.
TEST_F(FPElementPaintTest, TransparentElementParkedOnTheHiddenPanelPaintsNormally)
{
    QWidget versteck;
    HiddenPanel = &versteck;
    auto* e = new TTestElement(&versteck);
    e->resize(30, 30);
    e->fHintergrundfarbe = qRgb(0, 0, 255);
    e->SetTransparent(true);
    EXPECT_EQ(e->grab().toImage().pixel(15, 15), qRgb(0, 0, 255));
}

// With no bevel set, a border of 4 on 40 pixels puts the frame on 0 to 3 and 36 to 39 and the
// interior on 4 to 35; the pixels checked lie on both sides of each change.
TEST_F(FPElementPaintTest, FrameAndBackgroundFollowThePanelWhenAsked)
{
    auto* e = new TTestElement(&flaeche);
    e->setGeometry(0, 0, 40, 40);
    e->BorderWidth = 4;
    e->Color = qRgb(1, 1, 1);
    e->fHintergrundfarbe = qRgb(0, 0, 255);
    // Painting has a side effect: with the frame set to follow the panel, the panel's colour is
    // written into Color and replaces the value assigned above. A test that looks at Color must
    // mind whether a paint came before.
    QImage bild = e->grab().toImage();
    EXPECT_EQ(e->Color, FrontplattenFarbe);
    EXPECT_EQ(bild.pixel(3, 3), FrontplattenFarbe); // frame
    EXPECT_EQ(bild.pixel(4, 4), qRgb(0, 0, 255));   // interior starts at Rand
    EXPECT_EQ(bild.pixel(35, 35), qRgb(0, 0, 255));
    EXPECT_EQ(bild.pixel(36, 36), FrontplattenFarbe);

    e->HintergrundWieFrontplatte = true;
    e->RahmenWieFrontplatte = false;
    bild = e->grab().toImage();
    EXPECT_EQ(bild.pixel(20, 20), FrontplattenFarbe);
    EXPECT_EQ(e->fHintergrundfarbe, FrontplattenFarbe); // stored as the current background
}

// Compares the outermost columns, 0 and 19, in row 5, clear of the corners where two edges meet.
// Left and right must change places between raised and lowered and must differ at all, or equal
// colours would pass.
TEST_F(FPElementPaintTest, RaisedAndLoweredBevelsSwapLightAndShade)
{
    auto* e = new TTestElement(&flaeche);
    e->setGeometry(0, 0, 20, 20);
    e->BevelOuter = bvRaised;
    const QImage erhoben = e->grab().toImage();
    e->BevelOuter = bvLowered;
    const QImage vertieft = e->grab().toImage();
    EXPECT_EQ(erhoben.pixel(0, 5), vertieft.pixel(19, 5));
    EXPECT_EQ(erhoben.pixel(19, 5), vertieft.pixel(0, 5));
    EXPECT_NE(erhoben.pixel(0, 5), erhoben.pixel(19, 5));

    // The check is that grab returns: neither the sum of the widths may overflow nor the drawing
    // run through two thousand million rings.
    e->BevelWidth = INT32_MAX; // as a record may say: painting stays bounded
    e->grab();
}

// Both hotkeys use the same key and differ in Shift. The two presses give two OnPressed calls in
// total.
TEST_F(FPElementTest, HotkeysGetEveryKey)
{
    TTestElement e;
    int gedrueckt = 0, losgelassen = 0;
    for (auto& h : e.HotKeyList) {
        h->TheKey = 'K';
        h->OnPressed = [&](THotkey*) { ++gedrueckt; };
        h->OnReleased = [&](THotkey*) { ++losgelassen; };
    }
    e.HotKeyList[1]->TheShift = platform::ssShift;
    e.HotKeyPressed('K', {});
    e.HotKeyPressed('K', platform::ssShift);
    // One release without Shift has to release both hotkeys. Modifiers are not compared here,
    // since a user may let go of Shift before the key, and the hotkey would then stay pressed.
    e.HotKeyReleased('K', {});
    EXPECT_EQ(gedrueckt, 2);
    EXPECT_EQ(losgelassen, 2);
}

// The hotkey rows come in each case. The background row is left out when the panel's colour or
// transparency makes an own colour pointless, and the run-time row is there if FUserEdit is set.
TEST_F(FPElementTest, DialogEndsWithHotkeysBackgroundAndRunTimeRows)
{
    struct Fall {
        bool wiePlatte, transparent, edit;
        QStringList zeilen;
    };
    const QString h1 = QStringLiteral("Hotkey 1"), h2 = QStringLiteral("Hotkey 2");
    const QString hk = QStringLiteral("Hotkeys"), bk = QStringLiteral("Hintergrund");
    const QString rt = QStringLiteral("Zur Laufzeit einstellbar");
    const Fall faelle[] = {{false, false, true, {hk, h1, h2, bk, rt}},
                           {true, false, true, {hk, h1, h2, rt}},
                           {false, true, false, {hk, h1, h2}},
                           {false, false, false, {hk, h1, h2, bk}}};
    for (const Fall& f : faelle) {
        TTestElement e;
        e.HintergrundWieFrontplatte = f.wiePlatte;
        e.SetTransparent(f.transparent);
        e.FUserEdit = f.edit;
        TPropSheet sheet;
        e.AddElementEndRows(sheet);
        QStringList namen;
        for (const auto& row : sheet.PropList)
            namen << row->Name;
        EXPECT_EQ(namen, f.zeilen);
    }

    // The rows are bound to the element: OK writes them back.
    TTestElement e;
    e.FUserEdit = true;
    TPropSheet sheet;
    e.AddElementEndRows(sheet);
    // The cast relies on FUserEdit being set above: the run-time row is then the last one, and it
    // is a check row.
    static_cast<TCheckProp*>(sheet.PropList.back().get())->SetChecked(true);
    sheet.WriteBack();
    EXPECT_TRUE(e.RunTimeEditable);
}

// One of the two flags is enough. The second step sends a real double click to show that the Qt
// event arrives at FPEDblClick; the others call it directly.
TEST_F(FPElementTest, DoubleClickOpensTheDialogOnlyInEditModeOrWhenEditableAtRunTime)
{
    TTestElement e;
    e.FPEDblClick();
    EXPECT_EQ(e.DlgAufrufe, 0);
    e.RunTimeEditable = true;
    QTest::mouseDClick(&e, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(e.DlgAufrufe, 1);
    e.RunTimeEditable = false;
    e.FUserEdit = true;
    e.FPEDblClick();
    EXPECT_EQ(e.DlgAufrufe, 2);
}

TEST_F(FPElementTest, FrameDialogTakesItsSettingsOnOkOnly)
{
    // ShowPanelDlg works on this shared dialog, which has to exist before the call.
    PanelDlg = new TPanelDlg;
    const QString titel = PanelDlg->windowTitle();
    TTestElement e;
    e.SetHint(QStringLiteral("Schalter"));
    e.Bezeichner = QStringLiteral("S1");
    e.BevelOuter = bvRaised;
    e.Color = qRgb(1, 2, 3);

    QString gezeigt;
    // The lambda runs inside the modal loop that ShowPanelDlg starts. Its checks and inputs stand
    // in for the user, and the click on OK is what lets the call below return.
    PanelWhenModal<TPanelDlg>([&](TPanelDlg* d) {
        gezeigt = d->windowTitle();
        // The list positions of the bevel boxes equal the bv constants, so index and stored value
        // can be used for one another.
        EXPECT_EQ(d->cb_Outer->currentIndex(), bvRaised);
        d->cb_Inner->setCurrentIndex(bvLowered);
        d->se_Border->setValue(4);
        d->se_Bevel->setValue(2);
        // The "individuell" buttons switch off following the panel; without them the colours set
        // here would not be the ones in use.
        d->rb_BK_Individuell->setChecked(true);
        d->BK_Shape->SetColor(qRgb(9, 8, 7));
        d->rb_Individuell->setChecked(true);
        d->ColorShape->SetColor(qRgb(7, 8, 9));
        d->cb_Transparent->setChecked(true);
        d->OKBtn->click();
    });
    e.ShowPanelDlg();
    // The title gets hint and name added for the time of the dialog and must be put back, since
    // the one dialog serves other elements too and the additions would pile up.
    EXPECT_EQ(gezeigt, titel + QStringLiteral(" - Schalter S1"));
    EXPECT_EQ(PanelDlg->windowTitle(), titel);
    EXPECT_TRUE(e.GetTransparent());
    EXPECT_EQ(e.BevelInner, bvLowered);
    EXPECT_EQ(e.BorderWidth, 4);
    EXPECT_EQ(e.BevelWidth, 2);
    EXPECT_FALSE(e.HintergrundWieFrontplatte);
    EXPECT_FALSE(e.RahmenWieFrontplatte);
    EXPECT_EQ(e.fHintergrundfarbe, qRgb(9, 8, 7));
    EXPECT_EQ(e.Color, qRgb(7, 8, 9));

    // The same dialog again, left by Cancel: the 9 is dropped and the border stays at the 4 taken
    // before.
    PanelWhenModal<TPanelDlg>([](TPanelDlg* d) {
        d->se_Border->setValue(9);
        d->CancelBtn->click();
    });
    e.ShowPanelDlg();
    EXPECT_EQ(e.BorderWidth, 4);
    delete PanelDlg;
    // The pointer is shared by the whole program and would otherwise point to a deleted dialog.
    PanelDlg = nullptr;
}

} // namespace
