/*
 * Exercises an XY recorder element that keeps at most one point per pixel column of its plot and
 * passes the occupied columns to a chart curve. Points enter through ReplaceKurvenPunkt() and are
 * read back from XYKurve, from HasteMW, where a null pointer marks an empty column, and from the
 * curve's PunktListe. The fixture fixes the plot at 200 columns, so expected columns can be worked
 * out by hand. The other tests cover the dialog, settings, hotkeys and records of several
 * versions, and check that ranges, units and colours also reach the chart's own parts.
 */
#include "panel/recorders/fpxy.h"

#include "base/hotkey.h"
#include "base/real48.h"
#include "core/druckeinstellungen.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/kommentar.h"
#include "panel/recorders/kurve.h"
#include "panel/recorders/raster.h"
#include "panel/recorders/skalen.h"
#include "platform/inifile.h"
#include "recorders_testsupport.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/panel/elements/elements_testsupport.h"

#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A shown element whose plot area is 200 pixels wide: column i covers 0.1 units of -10..10.
class FPXYTest : public ::testing::Test {
protected:
    // Measures the plot at an element width of 320 and widens the element by what is lacking: a
    // plot of 180 pixels would give a width of 340. Reset() has to come after the resize, because
    // a resize alone leaves the column store as it was.
    FPXYTest()
    {
        xy = std::make_unique<TFPXY>();
        xy->show();
        xy->SetBounds(0, 0, 320, 192);
        const int rest = 200 - xy->MWAnz();
        xy->SetBounds(0, 0, 320 + rest, 192);
        xy->Reset();
    }

    // Counts the occupied columns by their non-null pointers; XYKurve would not do, since it has
    // an entry for every column, empty or not.
    int belegt() const
    {
        int n = 0;
        for (const TKurvenpunkt* p : xy->HasteMW)
            n += p != nullptr;
        return n;
    }

    std::unique_ptr<TFPXY> xy;
};

TEST_F(FPXYTest, ColumnsOfTheRange)
{
    ASSERT_EQ(xy->MWAnz(), 200);
    ASSERT_EQ(xy->XYKurve.size(), 200u);
    EXPECT_DOUBLE_EQ(xy->GetXWert(0), -10);
    EXPECT_DOUBLE_EQ(xy->GetXWert(100), 0);
    // The column is (X + 10) / 0.1 rounded to nearest: -9.96 gives 0.4 and so 0, -9.94 gives 0.6
    // and so 1. Values outside the range give -1, but the top end still yields 200, one more than
    // the last valid index.
    const struct {
        double X;
        int Spalte;
    } faelle[] = {
        {-10, 0}, {-9.96, 0}, {-9.94, 1}, {0, 100}, {9.9, 199},
        {9.96, 200}, // rounds up to the column past the end
        {10, 200},   // XBis itself
        {-10.01, -1}, {10.01, -1},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(xy->GetXIndex(f.X), f.Spalte) << f.X;
    // Only columns inside take a point.
    for (double x : {10.0, 9.96, -10.5, 11.0})
        xy->ReplaceKurvenPunkt(x, 1);
    EXPECT_EQ(belegt(), 0);
    EXPECT_TRUE(xy->Graf->KurvenListe[0]->PunktListe.empty());
}

TEST_F(FPXYTest, AColumnHoldsTheLatestValue)
{
    // 0.01 lies at 100.1, -0.02 at 99.8 and 0.03 at 100.3, so all three round to column 100.
    xy->ReplaceKurvenPunkt(0.01, 3);
    const uint32_t nachErstem = xy->NeuZeichnungen;
    EXPECT_EQ(nachErstem, 1u);
    xy->ReplaceKurvenPunkt(-0.02, 4); // same column
    EXPECT_EQ(belegt(), 1);
    // The reference stays valid because the width does not change, so the later check of p.xValue
    // reads the live column.
    const TKurvenpunkt& p = xy->XYKurve[100];
    EXPECT_DOUBLE_EQ(p.xValue, -0.02);
    EXPECT_DOUBLE_EQ(p.yValue, 4);
    EXPECT_EQ(xy->NeuZeichnungen, 2u);
    xy->ReplaceKurvenPunkt(0.03, 4); // same column, same Y: nothing, not even a repaint
    EXPECT_DOUBLE_EQ(p.xValue, -0.02);
    EXPECT_EQ(xy->NeuZeichnungen, 2u);
    // An empty column with Y 0 (its initial value) still takes the point.
    xy->ReplaceKurvenPunkt(5, 0);
    EXPECT_EQ(belegt(), 2);
    // The curve holds the occupied columns in column order.
    const auto& l = xy->Graf->KurvenListe[0]->PunktListe;
    ASSERT_EQ(l.size(), 2u);
    EXPECT_DOUBLE_EQ(l[0]->xValue, -0.02);
    EXPECT_DOUBLE_EQ(l[1]->xValue, 5);
}

TEST_F(FPXYTest, ResizeThenAPointClearsTheRest)
{
    xy->ReplaceKurvenPunkt(-5, 1);
    xy->ReplaceKurvenPunkt(5, 2);
    xy->SetBounds(0, 0, xy->width() + 40, 192);
    EXPECT_EQ(belegt(), 2) << "the resize alone keeps the points";
    // The first point after a resize fits the store to the new width and drops the old points,
    // since their columns no longer stand for the same X: column 150 was 5 with 200 columns but is
    // 2.5 with 240.
    xy->ReplaceKurvenPunkt(0, 3);
    EXPECT_EQ(xy->XYKurve.size(), size_t(xy->MWAnz()));
    EXPECT_EQ(belegt(), 1);
    EXPECT_DOUBLE_EQ(xy->HasteMW[size_t(xy->GetXIndex(0))]->yValue, 3);
}

TEST_F(FPXYTest, EmptyAndReversedRangesTakeNoPoint)
{
    const struct {
        long double Von, Bis;
    } faelle[] = {{10, -10}, {5, 5}, {0, 0}};
    // The spans are -20 and 0, so no X can be given a column, yet GetXWert() must still return a
    // finite number.
    for (const auto& f : faelle) {
        xy->SetXBereich(f.Von, f.Bis);
        xy->Reset();
        for (double x : {-10.0, -5.0, 0.0, 5.0, 10.0})
            xy->ReplaceKurvenPunkt(x, 1);
        EXPECT_EQ(belegt(), 0) << double(f.Von) << ".." << double(f.Bis);
        EXPECT_TRUE(std::isfinite(xy->GetXWert(3)));
    }
    // The chart shows a reversed range in order.
    xy->SetXBereich(10, -10);
    xy->Reset();
    EXPECT_LT(xy->Graf->Raster->xlinks, xy->Graf->Raster->xrechts);
}

TEST_F(FPXYTest, MarkerFollowsSetShape)
{
    const TRaster* r = xy->Graf->Raster;
    EXPECT_EQ(xy->Shape->parentWidget(), r);
    EXPECT_EQ(xy->Shape->size(), QSize(8, 8));
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {-7.5, 2.5}, {9.0, -9.0}}) {
        xy->SetShape(x, y);
        // Subtracting 4, half the marker's 8 pixels, centres it on the point, and 2 is a fixed
        // offset: plot pixel 100 puts its left edge at 98.
        EXPECT_EQ(xy->Shape->pos(), QPoint(r->xPixelPos(x) - 4 + 2, r->yPixelPos(y) - 4 + 2)) << x << "," << y;
    }
    xy->SetShape(1e300, -1e300); // beyond every pixel: just outside the plot area
    // Here the pixel position is held at 16 past the plot's size in both directions; the -2 is the
    // same -4 + 2 as above.
    EXPECT_EQ(xy->Shape->pos(), QPoint(r->width() + 16 - 2, r->height() + 16 - 2));
}

TEST_F(FPXYTest, DialogOkClearsAndTakesTheValues)
{
    SkriptDialog d;
    xy->ReplaceKurvenPunkt(1, 1);
    // An empty script changes no row; the flag alone closes the dialog, false with cancel (result
    // 2) and true with OK (result 1).
    d.Skript({}, false);
    EXPECT_EQ(xy->ShowDlg(), 2);
    EXPECT_EQ(belegt(), 1) << "cancel keeps the points";
    d.Skript({}, true);
    EXPECT_EQ(xy->ShowDlg(), 1);
    EXPECT_EQ(belegt(), 0) << "OK clears even when nothing changed";
    EXPECT_EQ(d.caption, xy->Hint());

    d.Skript(
        [](TPropSheet& s) {
            auto* bereiche = SkriptDialog::Zeile<TRangeProp>(s, Translate(QStringLiteral("Bereich")));
            ASSERT_NE(bereiche, nullptr);
            bereiche->SetVonText(QStringLiteral("0"));
            // The range rows accept a comma as the decimal separator.
            bereiche->SetBisText(QStringLiteral("2,5"));
            SkriptDialog::Zeile<TEditProp>(s, Translate(QStringLiteral("Einheit")))
                ->SetText(QStringLiteral("Millivoltsekunde"));
        },
        true);
    xy->ShowDlg();
    EXPECT_EQ(xy->XVon, 0);
    EXPECT_EQ(xy->XBis, 2.5L);
    // The unit is cut to ten characters, the most that the 11-byte unit field of a record can hold
    // beside its length byte.
    EXPECT_EQ(xy->XEinheit, QStringLiteral("Millivolts"));
    EXPECT_EQ(xy->Graf->xEinheit->text(), QStringLiteral("Millivolts"));
    EXPECT_DOUBLE_EQ(double(xy->Graf->Raster->xrechts), 2.5);
    // The ten hotkeys, the colours and the hint are rows of it.
    EXPECT_EQ(d.namen.count(Translate(QStringLiteral("Hotkey")) + QStringLiteral(" 10")), 1);
    EXPECT_TRUE(d.namen.contains(Translate(QStringLiteral("Nulllinien"))));
    EXPECT_TRUE(d.namen.contains(Translate(QStringLiteral("Hinweistext"))));
}

// The element part of a record of the given version, then the XY fields 1 to 8.
// A comment count other than 2 is written as the count alone.
QByteArray fpxyRecord(uint8_t Version, int32_t Kommentare = 2)
{
    // The fields have no tags, so the order of the writes is the format; moving one would shift
    // everything read after it.
    return ElRecord([&](TWriter& w) {
        w.WriteInteger(int32_t(0));
        w.WriteBoolean(false);
        w.WriteInteger(int32_t(0));
        w.WriteString(QStringLiteral("XY alt"));
        w.WriteBoolean(false);
        // From version 40 the element part also has six integers, two flags and ten hotkeys. They
        // sit before the size, so the version must be known to find the fields behind them.
        if (Version > 39) {
            for (int32_t v : {0, 1, 0, 1, 0xFFFFFF, 0xFFFFFF})
                w.WriteInteger(v);
            w.WriteBoolean(false);
            w.WriteBoolean(false);
            for (int i = 0; i < 10; ++i)
                THotkey().WriteToStream(w);
        }
        const int16_t groesse[2] = {400, 250};
        // Width and height go out as 4 raw bytes, two 16-bit integers.
        w.Write(groesse, 4);
        for (long double v : {-1.0L, 1.0L})
            w.Write(Real48Aus(v)->data(), 6);
        // Fixed field of a length byte and up to ten characters; the bytes not listed are zero.
        const uint8_t ye[11] = {1, 'A'};
        w.Write(ye, 11);
        for (long double v : {0.0L, 100.0L})
            w.Write(Real48Aus(v)->data(), 6);
        const uint8_t xe[11] = {2, 'H', 'z'};
        w.Write(xe, 11);
        if (Version >= 40) {
            for (int32_t v : {0x0000FF, 0x00FF00, 0xFF0000})
                w.WriteInteger(v);
            // The final 7 is the value expected later in PrintZoomPos.
            for (int32_t v : {0, 0, 0, 0, 7})
                w.WriteInteger(v);
            w.WriteFloat(2.0L);
            w.WriteString(QStringLiteral("Kopf"));
            for (bool b : {true, true, false})
                w.WriteBoolean(b);
            w.WriteInteger(int32_t(-1));
            w.WriteInteger(int32_t(0));
            w.WriteInteger(Kommentare);
            if (Kommentare == 2) {
                w.WriteString(QStringLiteral("eins"));
                w.WriteString(QStringLiteral("zwei"));
            }
        }
    });
}

TEST(FPXY, OldRecordsRestoreRangesAndUnitsOnly)
{
    TFPXY frisch;
    for (uint8_t version : {39, 40}) {
        TFPXY xy;
        // The corpus entry starts with a zero byte and the version, followed by the record.
        FuzzKorpusAblegen("schreiberelemente", QByteArray(1, '\0') + char(version) + fpxyRecord(version));
        ASSERT_TRUE(ElRead(fpxyRecord(version), [&](TReader& r) { xy.ReadFromStream(r, version); })) << int(version);
        EXPECT_EQ(xy.size(), QSize(400, 250));
        EXPECT_EQ(xy.YVon, -1);
        EXPECT_EQ(xy.YBis, 1);
        EXPECT_EQ(xy.YEinheit, QStringLiteral("A"));
        EXPECT_EQ(xy.XBis, 100);
        EXPECT_EQ(xy.Graf->xEinheit->text(), QStringLiteral("Hz"));
        EXPECT_DOUBLE_EQ(double(xy.Graf->Raster->xrechts), 100);
        // A version 39 record ends after the units, so colours, headline, comments and print zoom
        // must keep the values of a new element.
        if (version == 39) {
            EXPECT_EQ(xy.Graf->Raster->Farbe, frisch.Graf->Raster->Farbe);
            EXPECT_EQ(xy.Graf->Headline, QString());
            EXPECT_TRUE(xy.Graf->Kommentar.isEmpty());
            EXPECT_EQ(xy.Graf->PrintZoomPos, 120);
        } else {
            // Colours have red in the low byte, so 0x0000FF loads as pure red.
            EXPECT_EQ(xy.Graf->Raster->Farbe, QColor(255, 0, 0));
            EXPECT_EQ(xy.Graf->Raster->NullFarbe, QColor(0, 255, 0));
            EXPECT_EQ(xy.Graf->XScale->Farbe, QColor(0, 0, 255)) << "the text colour goes to the scales";
            EXPECT_EQ(xy.Graf->Headline, QStringLiteral("Kopf"));
            EXPECT_EQ(xy.Graf->Kommentar.size(), 2);
            EXPECT_EQ(xy.Graf->PrintZoomPos, 7);
        }
    }
}

TEST(FPXY, RecordRoundTripAndADamagedCommentCount)
{
    TFPXY xy;
    xy.SetXBereich(-2, 3);
    xy.SetEinheiten(QStringLiteral("s"), QStringLiteral("m"));
    xy.Graf->Kommentar = QStringList{QStringLiteral("a")};
    const QByteArray eins = ElRecord([&](TWriter& w) { xy.WriteToStream(w); });
    TFPXY zwei;
    // 255 is the highest version a byte can hold, so the record is read with the newest layout.
    ASSERT_TRUE(ElRead(eins, [&](TReader& r) { zwei.ReadFromStream(r, 255); }));
    EXPECT_EQ(zwei.XVon, -2);
    EXPECT_EQ(zwei.XEinheit, QStringLiteral("s"));
    // Writing the copy again must give the same bytes, which covers every stored field without
    // naming each.
    EXPECT_EQ(ElRecord([&](TWriter& w) { zwei.WriteToStream(w); }), eins);

    // A negative comment count is refused, and nothing of the print settings is taken.
    TFPXY drei;
    // The headline "Kopf" comes before the comment count in the record, so it has been passed by
    // when the error is raised. That it stays empty shows that values are taken over only once the
    // count is accepted.
    EXPECT_THROW(ElRead(fpxyRecord(40, -3), [&](TReader& r) { drei.ReadFromStream(r, 40); }), EReadError);
    EXPECT_EQ(drei.Graf->Headline, QString());
}

TEST(FPXY, RunTimeSettings)
{
    QTemporaryDir dir;
    platform::IniFile f(dir.filePath(QStringLiteral("a.EST")));
    TFPXY xy;
    xy.Bezeichner = QStringLiteral("XY1");
    EXPECT_FALSE(xy.LoadSetting(f, QStringLiteral("P"), true));
    xy.SetYBereich(0, 50);
    xy.SetEinheiten(QStringLiteral("°C"), QStringLiteral("bar"));
    xy.SaveSetting(f, QStringLiteral("P"));
    TFPXY b;
    // The same name leads the second element to the section the first one saved.
    b.Bezeichner = QStringLiteral("XY1");
    EXPECT_TRUE(b.LoadSetting(f, QStringLiteral("P"), true));
    EXPECT_EQ(b.YBis, 10) << "a test changes nothing";
    EXPECT_TRUE(b.LoadSetting(f, QStringLiteral("P"), false));
    EXPECT_EQ(b.YBis, 50);
    EXPECT_EQ(b.XEinheit, QStringLiteral("°C"));
    EXPECT_EQ(b.Graf->yEinheit->text(), QStringLiteral("bar"));
}

TEST(FPXY, HotkeysResetAndAdd)
{
    TFPXY xy;
    int adds = 0;
    xy.OnAdd = [&](TFPXY* s) {
        EXPECT_EQ(s, &xy);
        ++adds;
    };
    ASSERT_EQ(xy.HotKeyList.size(), 10u);
    EXPECT_EQ(xy.HotKeyActions->size(), 5);
    // Slot and action are independent: slot 0 carries action 2, which calls OnAdd, and slot 1
    // carries action 1, the reset. OnPressed is called directly, so no key has to match.
    xy.HotKeyList[0]->Action = 2;
    xy.HotKeyList[0]->OnPressed(xy.HotKeyList[0].get());
    EXPECT_EQ(adds, 1);
    xy.Reset();
    // Puts a point in the curve first, so that the empty list at the end can only come from the
    // hotkey.
    xy.ReplaceKurvenPunkt(0, 1);
    xy.HotKeyList[1]->Action = 1;
    xy.HotKeyList[1]->OnPressed(xy.HotKeyList[1].get());
    EXPECT_TRUE(xy.Graf->KurvenListe[0]->PunktListe.empty());
}

} // namespace
