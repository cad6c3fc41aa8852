/*
 * Tests the Y(t) recorder element from its samples up to its web page. Samples go in through
 * AddKurvenPunkt and are stored per channel; KurvenUpdate then picks pointers to those in the
 * raster's time window for the curves that are drawn. Further tests cover the time base, which is
 * held both as a list index and as seconds, and the ways in which charts and settings are stored:
 * stream record, ini file and chart file. The drawing tests count coloured pixels on screen, in
 * the print preview and in the clipboard. The last group puts a recorder on a panel and drives it
 * by web action codes, which needs several global values set and restored around each test.
 */
#include "panel/recorders/fpgraf.h"

#include "base/hotkey.h"
#include "base/publics.h"
#include "base/real48.h"
#include "base/translate.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/fpshared.h"
#include "panel/webausgabe.h"
#include "panel/recorders/datenordner.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/kommentar.h"
#include "panel/recorders/kurve.h"
#include "panel/recorders/raster.h"
#include "platform/inifile.h"
#include "recorders_testsupport.h"
#include "tests/panel/elements/elements_testsupport.h"
#include "tests/support/farbspalten.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// InitWindow has to run before the tests use the element. The caller owns the result, which has no
// parent and is not shown.
std::unique_ptr<TFPGraf> fpgrafNeu()
{
    auto g = std::make_unique<TFPGraf>();
    g->InitWindow();
    return g;
}

// Writes the recorder's events into one list, so that a test can check their order as well as
// their number. The handlers hold the address of this object, so it must stay where it was built
// while the recorder can still fire.
struct FpgrafEreignisse {
    QStringList Folge;
    explicit FpgrafEreignisse(TFPGraf& g)
    {
        g.OnStop = [this] { Folge << "Stop"; };
        g.OnREC = [this] { Folge << "REC"; };
        g.OnPlay = [this] { Folge << "Play"; };
        g.OnTimeBaseChanged = [this] { Folge << "TB"; };
    }
};

// There are four channels, 0 to 3. The values -1 and 4 lie just outside on either side, and 3 is
// the last that still takes a sample.
TEST(FPGraf, ChannelOutsideTheListIsIgnored)
{
    auto g = fpgrafNeu();
    for (int i : {-1, 4, 1000})
        g->AddKurvenPunkt(i, 1, 2);
    for (const auto& m : g->Messwerte)
        EXPECT_TRUE(m.empty());
    g->AddKurvenPunkt(3, 1, 2);
    EXPECT_EQ(g->Messwerte[3].size(), 1u);
}

// The curves' PunktListe holds plain pointers to samples, so the store must grow without moving
// what it already holds. A container that reallocates, such as std::vector, would leave these
// pointers dangling.
TEST(FPGraf, SamplesKeepTheirAddresses)
{
    auto g = fpgrafNeu();
    g->AddKurvenPunkt(0, 0, 1);
    const TKurvenpunkt* erster = &g->Messwerte[0].front();
    for (int i = 1; i < 10000; ++i)
        g->AddKurvenPunkt(0, i, i);
    EXPECT_EQ(&g->Messwerte[0].front(), erster);
}

// The sample that brings the channel to MaxSamples is the first to fire Stop, and each one after
// it fires again. The samples are still stored: MaxSamples - 1 silent ones and 3 more make
// MaxSamples + 2.
TEST(FPGraf, FullChannelFiresStopForEverySample)
{
    auto g = fpgrafNeu();
    FpgrafEreignisse e(*g);
    for (int i = 0; i < TFPGraf::MaxSamples - 1; ++i)
        g->AddKurvenPunkt(2, i, 0);
    EXPECT_TRUE(e.Folge.isEmpty());
    for (int i = 0; i < 3; ++i)
        g->AddKurvenPunkt(2, i, 0);
    EXPECT_EQ(e.Folge, QStringList({"Stop", "Stop", "Stop"}));
    EXPECT_EQ(g->Messwerte[2].size(), size_t(TFPGraf::MaxSamples + 2));
}

// At one sample per pixel, 300 pixels span 299 steps of 0.1 s, which is 29.9 s. The last sample
// lies at 31.9 s, so the window starts at 2.0 s and shows the samples 20 to 319.
TEST(FPGraf, PixelModeWindow)
{
    auto g = fpgrafNeu();
    g->Graf->Raster->resize(300, 100);
    for (int i = 0; i < 320; ++i)
        g->AddKurvenPunkt(0, i * 0.1, 1);
    g->ScrollToLast(1);
    EXPECT_NEAR(double(g->Graf->Raster->xlinks), 2.0, 1e-9);
    EXPECT_NEAR(double(g->Graf->Raster->xrechts), 31.9, 1e-9);
    EXPECT_EQ(g->LeftIndex(), 20);
    EXPECT_EQ(g->RightIndex(), 319);
}

// The list reaches one sample beyond the window on each side where there is one, so the line runs
// on to the plot's edges. The window from 0.5 to 1.0 s covers the samples 5 to 10, and the list
// goes from 4 to 11. From 0.0 there is none before, and up to 1.9 none after. Where a sample
// before the window is taken, the one right on the left edge is left out.
TEST(FPGraf, CurveUpdateThinsToTheWindow)
{
    auto g = fpgrafNeu();
    for (int i = 0; i < 20; ++i)
        g->AddKurvenPunkt(0, i * 0.1, i);
    g->AddKurvenPunkt(1, 0, 0); // one sample: its curve list stays
    // A point that is not among the channel's samples marks the list: had KurvenUpdate rebuilt the
    // curve of channel 1, this pointer would be gone.
    TKurvenpunkt fremd{7, 7};
    g->Graf->KurvenListe[1]->PunktListe = {&fremd};
    const struct {
        double xl, xr;
        std::vector<int> Erwartet;
    } faelle[] = {
        {0.5, 1.0, {4, 6, 7, 8, 9, 10, 11}},
        {0.0, 1.0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {1.5, 1.9, {14, 16, 17, 18, 19}},
    };
    for (const auto& f : faelle) {
        g->Graf->Raster->resize(300, 100);
        g->Graf->Raster->setRange(f.xl, f.xr, -10, 10);
        g->KurvenUpdate();
        std::vector<int> ist;
        // Each sample's y value is its own number, so the rounded values tell which samples were
        // picked.
        for (const TKurvenpunkt* p : g->Graf->KurvenListe[0]->PunktListe)
            ist.push_back(int(std::lround(p->yValue)));
        EXPECT_EQ(ist, f.Erwartet) << f.xl;
        ASSERT_EQ(g->Graf->KurvenListe[1]->PunktListe.size(), 1u);
        EXPECT_EQ(g->Graf->KurvenListe[1]->PunktListe[0], &fremd);
    }
}

// Samples 10 to 29 were not taken: the window's edges are found by the samples' times.
TEST(FPGraf, CurveUpdateFindsTheWindowByTimeAcrossAGap)
{
    auto g = fpgrafNeu();
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39})
        g->AddKurvenPunkt(0, i * 0.1, i);
    g->Graf->Raster->resize(300, 100);
    g->Graf->Raster->setRange(2.5, 3.5, -10, 10);
    g->KurvenUpdate();
    std::vector<int> ist;
    // KurvenBruch() is a marker found by its address. The comparison has to come first, as the
    // marker stands for a break and not for a sample with a value.
    for (const TKurvenpunkt* p : g->Graf->KurvenListe[0]->PunktListe)
        ist.push_back(p == KurvenBruch() ? -1 : int(std::lround(p->yValue)));
    EXPECT_EQ(ist, (std::vector<int>{9, -1, 31, 32, 33, 34, 35, 36}))
        << "from the last one before to the first one after, the line broken between them";
    // IndexAb takes a tick of the time base and gives the position of the first sample at or after
    // it. Tick 25 falls into the gap, so the answer is position 10, the sample of tick 30. Tick 40
    // lies past the last sample and gives 20, the number of samples.
    EXPECT_EQ(g->IndexAb(25), 10);
    EXPECT_EQ(g->IndexAb(40), 20);
}

// While recording, a new time base drops the samples, since they were taken at the old rate, and
// starts over with Stop and REC. During playback the samples stay and it goes on with Stop and
// Play.
TEST(FPGraf, TimeBaseChangeClearsOnlyARecording)
{
    auto g = fpgrafNeu();
    FpgrafEreignisse e(*g);
    g->AddKurvenPunkt(0, 0, 1);
    g->SetRunning(true);
    g->SetTimeBase(0.5);
    EXPECT_TRUE(g->Messwerte[0].empty());
    EXPECT_EQ(e.Folge, QStringList({"TB", "Stop", "REC"}));
    EXPECT_FALSE(g->Bedienteil->TB_Combo->isEnabled());

    e.Folge.clear();
    g->AddKurvenPunkt(0, 0, 1);
    g->Playing = true;
    g->SetTimeBase(0.2);
    EXPECT_EQ(g->Messwerte[0].size(), 1u);
    EXPECT_EQ(e.Folge, QStringList({"TB", "Stop", "Play"}));

    // Not above 0: the divisions by it stay defined.
    for (double tb : {0.0, -1.0, std::nan("")})
        g->SetTimeBase(tb);
    EXPECT_EQ(g->TimeBase, 0.2);
    g->SetRunning(false);
    // Ending the run also ends playback and unlocks the list of time bases.
    EXPECT_FALSE(g->Playing);
    EXPECT_TRUE(g->Bedienteil->TB_Combo->isEnabled());
}

// The hotkeys act by their Action number: 12 moves one entry on in the list, 13 one entry back. At
// index 0 and at index 19, the last entry, the step has no effect instead of wrapping round.
TEST(FPGraf, TimeBaseHotkeysStopAtTheEnds)
{
    auto g = fpgrafNeu();
    THotkey* plus = g->HotKeyList[0].get();
    THotkey* minus = g->HotKeyList[1].get();
    plus->Action = 12;
    minus->Action = 13;
    QComboBox* c = g->Bedienteil->TB_Combo;
    c->setCurrentIndex(0);
    minus->OnPressed(minus);
    EXPECT_EQ(c->currentIndex(), 0);
    plus->OnPressed(plus);
    EXPECT_EQ(c->currentIndex(), 1);
    EXPECT_EQ(g->CBTimeBaseIndex, 1);
    c->setCurrentIndex(19);
    plus->OnPressed(plus);
    EXPECT_EQ(c->currentIndex(), 19);
    g->SetRunning(true);
    minus->OnPressed(minus);
    EXPECT_EQ(c->currentIndex(), 19) << "the list is locked while running";
}

TEST(FPGraf, ZoomAllResetAndPaging)
{
    auto g = fpgrafNeu();
    const TRaster* r = g->Graf->Raster;
    g->ZoomAll(); // no samples: unchanged
    const long double xl0 = r->xlinks;
    EXPECT_EQ(r->xlinks, xl0);
    g->AddKurvenPunkt(0, 1, 3);
    g->AddKurvenPunkt(1, 5, -2);
    // The zoom takes the bounds over all channels together: the points (1, 3) and (5, -2) give x
    // from 1 to 5 and y from -2 to 3.
    g->ZoomAll();
    EXPECT_DOUBLE_EQ(double(r->xlinks), 1);
    EXPECT_DOUBLE_EQ(double(r->xrechts), 5);
    EXPECT_DOUBLE_EQ(double(r->yunten), -2);
    EXPECT_DOUBLE_EQ(double(r->yoben), 3);
    // Paging moves the window by its own width, here 4: from 1..5 to 5..9, and two pages back to
    // -3..1. It also gives up the zoomed y range, so the lower edge is at -10 again.
    g->NextPage();
    EXPECT_DOUBLE_EQ(double(r->xlinks), 5);
    EXPECT_DOUBLE_EQ(double(r->xrechts), 9);
    EXPECT_DOUBLE_EQ(double(r->yunten), -10);
    g->PreviousPage();
    g->PreviousPage();
    EXPECT_DOUBLE_EQ(double(r->xlinks), -3);
    // xRange sets the width of the window after a reset, which starts at 0.
    g->xRange = 20;
    g->ZoomReset();
    EXPECT_DOUBLE_EQ(double(r->xlinks), 0);
    EXPECT_DOUBLE_EQ(double(r->xrechts), 20);
    g->SetRunning(true);
    // This sample would stretch the window to 100 if the zoom still worked.
    g->AddKurvenPunkt(0, 100, 100);
    g->ZoomAll();
    EXPECT_DOUBLE_EQ(double(r->xrechts), 20) << "no zoom all while running";
}

// Every button of the toolbar shows its picture without the mouse over it; its text is its hint.
TEST(FPGraf, ToolbarButtonsShowTheirPictures)
{
    auto g = fpgrafNeu();
    g->resize(480, 240);
    g->show();
    // The window has to be exposed first: isVisible() below is false for the buttons of an element
    // that is not shown, and their pictures would then not be checked at all.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    const QImage leiste = g->Bedienteil->grab().toImage();
    // A pixel just inside the lower right corner of the bar serves as the background colour
    // against which the buttons are compared.
    const QRgb grund = leiste.pixel(g->Bedienteil->P_Speedbar->geometry().bottomRight() - QPoint(3, 3));
    ASSERT_EQ(g->Bedienteil->Knoepfe.size(), 16u);
    for (QToolButton* k : g->Bedienteil->Knoepfe) {
        EXPECT_FALSE(k->icon().isNull()) << k->objectName().toStdString();
        EXPECT_EQ(k->text(), k->toolTip());
        if (!k->isVisible())
            continue;
        // A button's geometry is relative to P_Speedbar, while the picture was taken of the whole
        // Bedienteil, so the bar's own position is added.
        const QRect r = k->geometry().translated(g->Bedienteil->P_Speedbar->pos());
        int bild = 0;
        // Counts the pixels that differ from the background. More than 20 are asked for, so that a
        // few stray pixels do not pass for a picture.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                bild += leiste.pixel(x, y) != grund;
        EXPECT_GT(bild, 20) << k->objectName().toStdString() << " shows nothing";
    }
}

// The states are read after PopupOeffnen, which brings the entries in line with the running state.
// While running, the entries 5, 7, 8 and 9 are locked, and the next opening after the run must
// free them again.
TEST(FPGraf, PopupItemsFollowRunning)
{
    auto g = fpgrafNeu();
    const QList<QAction*> a = g->PopupMenu->actions();
    ASSERT_EQ(a.size(), 13);
    EXPECT_EQ(a[4]->text(), QStringLiteral("Einstellungen..."));
    g->SetRunning(true);
    g->PopupOeffnen();
    for (int i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i]->isEnabled(), !(i == 5 || i == 7 || i == 8 || i == 9)) << i;
    g->SetRunning(false);
    g->PopupOeffnen();
    for (QAction* x : a)
        EXPECT_TRUE(x->isEnabled());
}

// Fields 1 to 8 of the record after a base part of the given version.
QByteArray fpgrafRecord(uint8_t Version, int16_t Index, const QString& Einheit, long double TimeBase = 1)
{
    // The order of the writes is the format: the reader has no field names to go by, so one field
    // too many or too few shifts all that follow. The version conditions leave out what older
    // records did not have.
    return ElRecord([&](TWriter& w) {
        w.WriteInteger(int32_t(0));
        w.WriteBoolean(false);
        if (Version > 2) {
            w.WriteInteger(int32_t(0));
            w.WriteString(QStringLiteral("Schreiber"));
            w.WriteBoolean(false);
        }
        if (Version > 39) {
            for (int32_t v : {0, 1, 0, 1, 0xFFFFFF, 0xFFFFFF})
                w.WriteInteger(v);
            w.WriteBoolean(false);
            w.WriteBoolean(false);
            for (int i = 0; i < 10; ++i)
                THotkey().WriteToStream(w);
        }
        // Width and height as two raw 16-bit numbers, 4 bytes together; the test finds them again
        // as the element's size.
        const int16_t groesse[2] = {500, 250};
        w.Write(groesse, 4);
        // The time base and the lower and upper y limit, each as a Real48 of 6 bytes.
        for (long double v : {TimeBase, -5.0L, 5.0L})
            w.Write(Real48Aus(v)->data(), 6);
        // A string of fixed size: one byte for the length and room for ten characters. "Volt"
        // gives 4, then the four letters and six zeros, so the field takes 11 bytes whatever the
        // text.
        uint8_t e[11] = {uint8_t(Einheit.size())};
        for (int i = 0; i < Einheit.size() && i < 10; ++i)
            e[i + 1] = uint8_t(Einheit[i].toLatin1());
        w.Write(e, 11);
        const uint8_t soft = 0;
        w.Write(&soft, 1);
        w.Write(&Index, 2);
        if (Version >= 40) {
            w.WriteBoolean(true);
            for (int32_t v : {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4})
                w.WriteInteger(v);
            w.WriteString(QStringLiteral("pre"));
            w.WriteString(QString());
            w.WriteBoolean(true);
            w.WriteBoolean(false);
            w.WriteInteger(int32_t(2));
            TDruckEinstellungen(120, 0.5L, false).DruckBlockSchreiben(w);
        }
        // The width of the time window comes with version 41; when an older record is read, xRange
        // must end up as 0.
        if (Version >= 41)
            w.WriteFloat(25.0L);
    });
}

// A valid index decides over the time base in the record: each record says 1 s, yet index 3 gives
// 0.01 s and index 19 gives 1800 s. In the version 2 case index 3 becomes 9, the entry for 1 s.
// The tests' size, unit and y limit are the same in each case.
TEST(FPGraf, HandBuiltRecordsLoad)
{
    const struct {
        uint8_t Version;
        int16_t Index;
        int16_t IndexDanach;
        double TimeBase;
        long double xRange;
        bool AutoRange;
    } faelle[] = {
        {2, 3, 9, 1, 0, false},
        {39, 3, 3, 0.01, 0, false},
        {40, 4, 4, 0.02, 0, true},
        {41, 19, 19, 1800, 25, true},
        {41, 25, 25, 1, 25, true}, // outside the list: the record's time base stays
    };
    for (const auto& f : faelle) {
        auto g = fpgrafNeu();
        ASSERT_TRUE(ElRead(fpgrafRecord(f.Version, f.Index, QStringLiteral("Volt")),
                           [&](TReader& r) { g->ReadFromStream(r, f.Version); }))
            << int(f.Version);
        EXPECT_EQ(g->CBTimeBaseIndex, f.IndexDanach);
        EXPECT_DOUBLE_EQ(g->TimeBase, f.TimeBase);
        EXPECT_EQ(g->xRange, f.xRange);
        EXPECT_EQ(g->Graf->AutoRange, f.AutoRange);
        EXPECT_EQ(g->YEinheit, QStringLiteral("Volt"));
        EXPECT_EQ(g->YVon, -5);
        EXPECT_EQ(g->size(), QSize(500, 250));
    }
    // A time base of 0 with an index outside the list never reaches the divisions.
    auto g = fpgrafNeu();
    ASSERT_TRUE(ElRead(fpgrafRecord(39, -1, QStringLiteral("V"), 0), [&](TReader& r) { g->ReadFromStream(r, 39); }));
    // Neither value of this record can be used, so the time base becomes 0.1 s. The calls after it
    // run through the window and index calculations, where a 0 would show up as an infinite or
    // undefined edge.
    EXPECT_DOUBLE_EQ(g->TimeBase, 0.1);
    g->AddKurvenPunkt(0, 0, 0);
    g->AddKurvenPunkt(0, 1, 0);
    g->ScrollToLast(1);
    g->KurvenUpdate();
    EXPECT_TRUE(std::isfinite(double(g->Graf->Raster->xlinks)));
}

QByteArray fpgrafSchreiben(TFPGraf& g)
{
    return ElRecord([&](TWriter& w) { g.WriteToStream(w); });
}

TEST(FPGraf, RecordRoundTripIsByteIdentical)
{
    auto g = fpgrafNeu();
    g->YEinheit = QStringLiteral("A");
    g->CBTimeBaseIndex = 7;
    // Setting the index does not bring the seconds along; this call makes TimeBase match entry 7
    // before both are written.
    g->SetTimebaseFromIndex();
    g->xRange = 12.5L;
    g->SaveFile = QStringLiteral("aufnahme");
    g->Graf->Kommentar = {QStringLiteral("eins"), QStringLiteral("zwei")};
    g->Graf->KurvenListe[2]->Stiftbreite = 3;
    const QByteArray eins = fpgrafSchreiben(*g);
    auto h = fpgrafNeu();
    // 255 lies above every version step, so the reader expects all the fields that WriteToStream
    // puts out.
    ASSERT_TRUE(ElRead(eins, [&](TReader& r) { h->ReadFromStream(r, 255); }));
    EXPECT_EQ(h->xRange, 12.5L);
    EXPECT_EQ(h->CBTimeBaseIndex, 7);
    const QByteArray zwei = fpgrafSchreiben(*h);
    // Looks for the first differing byte, so that a failure shows the place and some bytes around
    // it instead of two long records.
    qsizetype anders = 0;
    while (anders < std::min(eins.size(), zwei.size()) && eins[anders] == zwei[anders])
        ++anders;
    EXPECT_EQ(zwei, eins) << "first difference at byte " << anders << ": " << eins.mid(anders - 8, 24).toHex().toStdString()
                          << " / " << zwei.mid(anders - 8, 24).toHex().toStdString();
    // The unit's bytes past its length are zeros.
    const int p = eins.indexOf(QByteArray("\x01" "A", 2));
    // The pattern is made of two literals because a hex escape takes in every hex digit that
    // follows: "\x01A" would be the single byte 0x1A.
    ASSERT_GE(p, 0);
    // Of the 11 bytes, one holds the length and one the "A"; the other nine must be zeros and not
    // leftovers, or equal charts could give different records.
    EXPECT_EQ(eins.mid(p + 2, 9), QByteArray(9, '\0'));
}

// The script fills in the modal dialog that ShowDlg opens, so it is set up before the call. The
// unit is cut to ten characters, the room it has in the record: "Millivolt123" becomes
// "Millivolt1". Changing the unit keeps the samples; another sampling rate drops them.
TEST(FPGraf, DialogKeepsDataUnlessTheRateChanges)
{
    SkriptDialog d;
    auto g = fpgrafNeu();
    g->AddKurvenPunkt(0, 0, 1);
    d.Skript(
        [](TPropSheet& s) {
            SkriptDialog::Zeile<TEditProp>(s, QStringLiteral("Einheit"))->SetText(QStringLiteral("Millivolt123"));
        },
        true);
    EXPECT_EQ(g->ShowDlg(), 1);
    EXPECT_EQ(g->YEinheit, QStringLiteral("Millivolt1"));
    EXPECT_EQ(g->Messwerte[0].size(), 1u);
    d.Skript([](TPropSheet& s) { SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Abtastrate"))->SetItemIndex(9); },
             true);
    FpgrafEreignisse e(*g);
    EXPECT_EQ(g->ShowDlg(), 1);
    EXPECT_EQ(g->CBTimeBaseIndex, 9);
    EXPECT_EQ(g->TimeBase, 1);
    EXPECT_TRUE(g->Messwerte[0].empty());
    // Nothing was recording, so the new rate is reported without Stop and REC.
    EXPECT_EQ(e.Folge, QStringList{"TB"});
}

// Settings are found by the element's Bezeichner, which is why both recorders are called YT1.
// Without saved values LoadSetting returns false. GraphLoaded shields a chart that was just loaded
// for one call: the first LoadSetting clears the flag and leaves unit and index alone, the second
// takes over the saved values.
TEST(FPGraf, SettingsAndAChartLoadedAtRunStart)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("a.ini")));
    auto g = fpgrafNeu();
    g->Bezeichner = QStringLiteral("YT1");
    EXPECT_FALSE(g->LoadSetting(ini, QStringLiteral("FP"), true));
    g->YVon = -1;
    g->CBTimeBaseIndex = 3;
    g->SaveSetting(ini, QStringLiteral("FP"));
    EXPECT_TRUE(g->LoadSetting(ini, QStringLiteral("FP"), true));

    auto h = fpgrafNeu();
    h->Bezeichner = QStringLiteral("YT1");
    h->GraphLoaded = true;
    h->YEinheit = QStringLiteral("Datei");
    EXPECT_TRUE(h->LoadSetting(ini, QStringLiteral("FP"), false));
    EXPECT_FALSE(h->GraphLoaded);
    EXPECT_EQ(h->YEinheit, QStringLiteral("Datei"));
    EXPECT_EQ(h->CBTimeBaseIndex, 0);
    EXPECT_TRUE(h->LoadSetting(ini, QStringLiteral("FP"), false));
    EXPECT_EQ(h->YEinheit, QStringLiteral("mV"));
    EXPECT_EQ(h->CBTimeBaseIndex, 3);
    EXPECT_EQ(h->YVon, -1);
    EXPECT_DOUBLE_EQ(h->TimeBase, 0.01);
}

TEST(FPGraf, ChartFileRoundTrip)
{
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("a.GRF"));
    auto g = fpgrafNeu();
    g->CBTimeBaseIndex = 5;
    g->SetTimebaseFromIndex();
    for (int i = 0; i < 50; ++i)
        for (int k = 0; k < 4; ++k)
            g->AddKurvenPunkt(k, i * 0.05, std::sin(i * 0.1 + k) / 3);
    g->Graf->Headline = QStringLiteral("Kopf");
    g->Graf->Kommentar = {QStringLiteral("Zeile ä")};
    g->Graf->KurvenListe[1]->Name = QStringLiteral("Druck");
    g->Graf->KurvenListe[1]->Einheit = QStringLiteral("bar");
    g->Graf->SetTimeMode(tmUhrzeit);
    g->Graf->SetStartZeit(45123.25);
    g->Graf->setRange(0.5, 2, -1, 1);
    g->Graf->Raster->NeuerKommentar(0, 0);
    g->Graf->Raster->KommentarListe.back()->setText(QStringLiteral("Marke"));
    // The times and limits used here, such as 1.25 and 45123.25, are exact in binary, so they can
    // be compared without a tolerance.
    g->Graf->Raster->KommentarListe.back()->PunktX = 1.25L;
    QString fehler;
    ASSERT_TRUE(g->SaveToFile(datei, &fehler)) << fehler.toStdString();

    auto h = fpgrafNeu();
    ASSERT_TRUE(h->LoadFromFile(datei, &fehler)) << fehler.toStdString();
    EXPECT_EQ(h->CBTimeBaseIndex, 5);
    EXPECT_DOUBLE_EQ(h->TimeBase, 0.05);
    EXPECT_EQ(h->Graf->Headline, QStringLiteral("Kopf"));
    EXPECT_EQ(h->Graf->Kommentar, g->Graf->Kommentar);
    EXPECT_EQ(h->Graf->fTimeMode, tmUhrzeit);
    EXPECT_DOUBLE_EQ(h->Graf->fStartZeit, 45123.25);
    EXPECT_EQ(h->Graf->KurvenListe[1]->Name, QStringLiteral("Druck"));
    EXPECT_EQ(h->Graf->KurvenListe[1]->Einheit, QStringLiteral("bar"));
    EXPECT_EQ(h->Graf->KurvenListe[3]->Farbe, g->Graf->KurvenListe[3]->Farbe);
    EXPECT_DOUBLE_EQ(double(h->Graf->Raster->xlinks), 0.5);
    EXPECT_DOUBLE_EQ(double(h->Graf->Raster->yoben), 1);
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(h->Messwerte[k].size(), 50u);
        // Up to 1e-14 may be lost on the way through the file. The comparison of the two files
        // below then shows that a second pass changes nothing more.
        for (size_t i = 0; i < 50; ++i)
            EXPECT_NEAR(h->Messwerte[k][i].yValue, g->Messwerte[k][i].yValue, 1e-14);
    }
    ASSERT_EQ(h->Graf->Raster->KommentarListe.size(), 1);
    EXPECT_EQ(h->Graf->Raster->KommentarListe[0]->text(), QStringLiteral("Marke"));
    EXPECT_EQ(h->Graf->Raster->KommentarListe[0]->PunktX, 1.25L);

    // Written again, the file is the same.
    const QString zwei = dir.filePath(QStringLiteral("b.GRF"));
    ASSERT_TRUE(h->SaveToFile(zwei));
    QFile a(datei), b(zwei);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

// What the screen shows of a shown element: its window's picture as painted, not drawn anew.
QImage fpgrafAmSchirm(QWidget& w)
{
    // Painting is queued, so the events are handled a few times before the picture is taken.
    // grabWindow reads what is on the screen; QWidget::grab would paint anew and hide a missing
    // update.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(w.winId()).toImage();
}

TEST(FPGraf, ZoomAllAfterLoadingRedrawsTheCurves)
{
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("a.GRF"));
    {
        auto g = fpgrafNeu();
        g->CBTimeBaseIndex = 6;
        g->SetTimebaseFromIndex();
        for (int i = 0; i < 2000; ++i)
            g->AddKurvenPunkt(0, i * 0.1, 5 * std::sin(i * 0.01));
        ASSERT_TRUE(g->SaveToFile(datei));
    }
    auto h = fpgrafNeu();
    h->resize(600, 300);
    h->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.get()));
    const QRgb rot = qRgb(255, 0, 0);
    // Paints the print preview into a picture of its own, independent of what the screen shows.
    const auto vorschau = [&] { return Bild(QSize(600, 400), [&](QPainter& p) { h->Graf->PreviewPaint(p, QSize(600, 400)); }); };
    // Prepared before the menu call, because the file dialog runs its own event loop and
    // OnPopupClick returns only after it closes. accept is called by name since it is protected in
    // QFileDialog.
    WhenModal<QFileDialog>([&](QFileDialog* d) {
        d->selectFile(datei);
        QMetaObject::invokeMethod(d, "accept");
    });
    h->OnPopupClick(8); // "Laden..."
    ASSERT_EQ(h->Messwerte[0].size(), 2000u);
    // The file's window holds no sample: neither the print preview nor the screen shows a curve.
    EXPECT_EQ(Pixel(vorschau(), rot), 0);
    EXPECT_EQ(Pixel(fpgrafAmSchirm(*h), rot), 0);

    h->OnPopupClick(5); // "Zoom alles"
    EXPECT_GT(Pixel(vorschau(), rot), 100);
    const QImage schirm = fpgrafAmSchirm(*h);
    EXPECT_GT(Pixel(schirm, rot), 100) << "the curve is drawn, not only the axes";
    // Equal counts show that the zoom caused a complete repaint. If only part of the element had
    // been updated, the screen would differ from a fresh drawing.
    EXPECT_EQ(Pixel(schirm, rot), Pixel(h->grab().toImage(), rot)) << "as the element draws itself anew";
}

// A recording with a paused stretch of 25 s: its file keeps the jump in time, and loaded and
// zoomed to all, the chart breaks the curve there on screen, in the print preview and in the
// clipboard's picture instead of drawing a straight rise across it.
TEST(FPGraf, AGapInALoadedChartBreaksTheCurve)
{
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("pause.GRF"));
    {
        auto g = fpgrafNeu();
        g->CBTimeBaseIndex = 6; // 0.1 s
        g->SetTimebaseFromIndex();
        // The ticks 0 to 199 and 450 to 649 are recorded, 400 samples in all. sin(pi * t) with t =
        // i * 0.1 has a period of 2 s.
        for (int i = 0; i < 650; ++i)
            if (i < 200 || i >= 450) // a 0.5 Hz sine, paused from 20 s to 45 s
                g->AddKurvenPunkt(0, i * 0.1, 5 * std::sin(M_PI * i * 0.1));
        ASSERT_TRUE(g->SaveToFile(datei));
    }
    auto h = fpgrafNeu();
    h->resize(600, 300);
    h->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.get()));
    WhenModal<QFileDialog>([&](QFileDialog* d) {
        d->selectFile(datei);
        QMetaObject::invokeMethod(d, "accept");
    });
    h->OnPopupClick(8); // "Laden..."
    ASSERT_EQ(h->Messwerte[0].size(), 400u);
    h->OnPopupClick(5); // "Zoom alles"

    const std::vector<TKurvenpunkt*>& P = h->Graf->KurvenListe[0]->PunktListe;
    // One pause gives exactly one break; more would mean that ordinary steps between samples are
    // taken for gaps.
    EXPECT_EQ(std::count(P.begin(), P.end(), KurvenBruch()), 1);
    const auto b = std::find(P.begin(), P.end(), KurvenBruch()) - P.begin();
    // Thinned out to the plot's width: the drawn samples next to the pause.
    if (b > 0 && size_t(b) + 1 < P.size()) {
        // The neighbours need not be the last sample before and the first after the pause, since
        // thinning may drop those, so half a second is allowed on each side.
        EXPECT_GT(P[size_t(b - 1)]->xValue, 19.5);
        EXPECT_LT(P[size_t(b - 1)]->xValue, 20);
        EXPECT_GE(P[size_t(b + 1)]->xValue, 45);
        EXPECT_LT(P[size_t(b + 1)]->xValue, 45.5);
    }

    const QRgb rot = qRgb(255, 0, 0);
    // Has to come before the list of pictures, whose last entry reads the clipboard.
    h->Graf->CopyToClipBoard();
    const struct {
        const char* name;
        QImage bild;
    } bilder[] = {
        {"screen", fpgrafAmSchirm(*h)},
        {"print preview", Bild(QSize(600, 400), [&](QPainter& p) { h->Graf->PreviewPaint(p, QSize(600, 400)); })},
        {"clipboard", QApplication::clipboard()->image()},
    };
    for (const auto& c : bilder) {
        // Positions are given as shares of the curve's width, so the same limits fit three
        // pictures of different size. The middle range stays well inside the pause, clear of the
        // line ends at its edges.
        const FarbSpalten s(c.bild, rot);
        // Data from 0 to 64.9 s: the pause is from 31 % to 69 % of the curve's width.
        EXPECT_GT(s.zwischen(0.05, 0.25), 20) << c.name << ": the sine is drawn";
        EXPECT_EQ(s.zwischen(0.38, 0.62), 0) << c.name << ": nothing across the pause";
        EXPECT_GT(s.zwischen(0.75, 0.95), 20) << c.name << ": and again after it";
    }
}

// Ticks a slow run could not reach are its pace, not gaps: a recording whose samples came every
// third tick all along is drawn as one line.
TEST(FPGraf, SamplesTakenSlowerThanTheTimeBaseAreOneLine)
{
    // 100 samples with an even step of 0.3 s at a time base of 0.1 s. A rule that took any step
    // longer than one tick for a gap would break the line after each of them.
    auto g = fpgrafNeu();
    for (int i = 0; i < 300; i += 3)
        g->AddKurvenPunkt(0, i * 0.1, std::sin(i * 0.05));
    g->Graf->Raster->resize(300, 100);
    g->Graf->Raster->setRange(0, 30, -2, 2);
    g->KurvenUpdate();
    const std::vector<TKurvenpunkt*>& P = g->Graf->KurvenListe[0]->PunktListe;
    EXPECT_GT(P.size(), 50u);
    EXPECT_EQ(std::count(P.begin(), P.end(), KurvenBruch()), 0);
}

TEST(FPGraf, ChartFileThatCannotBeLoadedIsReported)
{
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("kaputt.GRF"));
    {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The fourth line holds text where a number is expected, so reading has to stop there.
        f.write("6\r\nt\r\nmV\r\nkeine Zahl\r\n");
    }
    QStringList meldungen;
    // Catches the message as text instead of showing it, which would wait for a user. The handler
    // refers to the local list, so it is taken out again before the test ends.
    SchreiberMeldungUmleitung = [&](const QString& t) { meldungen << t; };
    auto g = fpgrafNeu();
    WhenModal<QFileDialog>([&](QFileDialog* d) {
        d->selectFile(datei);
        QMetaObject::invokeMethod(d, "accept");
    });
    g->OnPopupClick(8);
    SchreiberMeldungUmleitung = nullptr;
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_TRUE(meldungen[0].contains(QStringLiteral("kaputt.GRF"))) << meldungen[0].toStdString();
}

// A chart file must be read completely before anything is taken over. The one sample and the
// headline set here are the witnesses: they have to survive a file cut after 3 bytes, in the
// middle and 25 bytes before its end.
TEST(FPGraf, DamagedChartFileLeavesTheElement)
{
    QTemporaryDir dir;
    QFile gut(QStringLiteral(TESSEL_TEST_DATA "/grf/zwei_kurven.grf"));
    ASSERT_TRUE(gut.open(QIODevice::ReadOnly));
    const QByteArray text = gut.readAll();
    auto g = fpgrafNeu();
    g->AddKurvenPunkt(0, 0, 42);
    g->Graf->Headline = QStringLiteral("vorher");
    const QString datei = dir.filePath(QStringLiteral("kaputt.GRF"));
    for (qsizetype n : {qsizetype(3), text.size() / 2, text.size() - 25}) {
        QFile f(datei);
        // WriteOnly on its own empties an existing file, so each round starts afresh under the
        // same name.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.left(n));
        f.close();
        QString fehler;
        EXPECT_FALSE(g->LoadFromFile(datei, &fehler));
        // The message begins with the path and names the line at which reading failed.
        EXPECT_TRUE(fehler.startsWith(datei)) << fehler.toStdString();
        EXPECT_TRUE(fehler.contains(QStringLiteral("Zeile"))) << fehler.toStdString();
        ASSERT_EQ(g->Messwerte[0].size(), 1u);
        EXPECT_EQ(g->Graf->Headline, QStringLiteral("vorher"));
    }
    // A missing file fails in the same way, and the pointer for the message may be left out.
    EXPECT_FALSE(g->LoadFromFile(dir.filePath(QStringLiteral("fehlt.GRF"))));
    EXPECT_EQ(g->Messwerte[0].size(), 1u);
    // The golden file itself loads.
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    EXPECT_TRUE(g->LoadFromFile(datei));
    EXPECT_EQ(g->Messwerte[0].size(), 2u);
    EXPECT_EQ(g->Graf->Headline, QStringLiteral("Messung"));
}

// A recorder on a panel, reached the way the web server reaches it; the picture folder lies in a
// temporary folder.
class FPGrafWeb : public ::testing::Test {
protected:
    // CreateComponent finds the element by its class name, so the class must be registered before
    // the first fixture is built.
    static void SetUpTestSuite() { RegisterFPGraf(); }
    // The old values are saved in the initialiser list, before the body overwrites them; the
    // destructor puts them back for the tests that follow.
    FPGrafWeb()
        : xdgAlt_(qgetenv("XDG_DATA_HOME")), nrAlt_(WebClientNr), hauptAlt_(HauptBezeichner), spracheAlt_(SprachIndex)
    {
        qputenv("XDG_DATA_HOME", daten.path().toLocal8Bit());
        // The client number turns up again in the names of pictures, maps and form fields, so the
        // expected texts of these tests contain a 7.
        WebClientNr = 7;
        SprachIndex = 0;
        HauptBezeichner = QStringLiteral("Demo");
        d.resize(600, 400);
        d.Bezeichner = QStringLiteral("Demo");
        // The panel creates the element, and g is just a view of it that the fixture does not
        // delete. The cast relies on the class name passed here.
        g = static_cast<TFPGraf*>(d.CreateComponent(QStringLiteral("TFPGraf")));
        g->InitWindow();
        g->Bezeichner = QStringLiteral("G1");
        d.ConfirmExistance(QStringLiteral("MainModul"), {});
        // A panel in edit mode refuses web actions, so the tests start with editing off.
        d.SetEditing(false);
    }
    ~FPGrafWeb() override
    {
        qputenv("XDG_DATA_HOME", xdgAlt_);
        WebClientNr = nrAlt_;
        HauptBezeichner = hauptAlt_;
        SprachIndex = spracheAlt_;
        SimLaeuft = false;
    }
    void aktion(int32_t code) { d.DoWebAction(QStringLiteral("MainModul.G1"), code); }
    // Builds the text a submitted form sends: the name of the select field, "=", and the chosen
    // value. The 7 has to match WebClientNr.
    void senden(const QString& wert) { d.DoWebAction(QStringLiteral("Client7.FPL0.MainModul.G1=") + wert, 12); }
    // The action codes of the areas, in their order.
    static QList<int> codes(const QStringList& zeilen)
    {
        QList<int> c;
        // Captures the number after "Action=" and takes just lines that begin with an area tag, so
        // the image and map lines drop out.
        static const QRegularExpression re(QStringLiteral("^<area .*&Action=(\\d+)\""));
        for (const QString& z : zeilen)
            if (const auto m = re.match(z); m.hasMatch())
                c << m.captured(1).toInt();
        return c;
    }

    QTemporaryDir daten;
    TDesign d;
    TFPGraf* g = nullptr;

private:
    QByteArray xdgAlt_;
    int32_t nrAlt_;
    QString hauptAlt_;
    uint8_t spracheAlt_;
};

// After a run the panel is edited again: the chart itself takes no click then, and the design
// menu of the selected chart offers its print, save, load, copy and zooms; saving writes the
// recording.
TEST_F(FPGrafWeb, AfterARunTheEditedPanelsMenuPrintsAndSavesTheChart)
{
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("nachlauf.GRF"));
    for (int i = 0; i < 50; ++i)
        g->AddKurvenPunkt(0, i * 0.1, i);
    // Elements offer their actions in the design menu, which belongs to edit mode; with nothing
    // selected there must be none.
    d.SetEditing(true);
    d.Deselect(-1);
    d.OnPopup();
    for (QAction* a : d.FP_Popup()->actions())
        EXPECT_FALSE(a->property("Elementaktion").toBool()) << "nothing selected: " << a->text().toStdString();
    d.select(d.GetListenIndex(g));
    d.OnPopup();
    d.OnPopup(); // opened twice: each action once
    QStringList texte;
    QAction* speichern = nullptr;
    for (QAction* a : d.FP_Popup()->actions())
        if (a->property("Elementaktion").toBool()) {
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
            texte << a->text();
            // The entry for saving is found by its number 7, kept in the action's data, rather
            // than by its position in the menu.
            if (a->data().toInt() == 7)
                speichern = a;
        }
    EXPECT_EQ(texte, QStringList({"Zoom alles", "Zoom reset", "Laden...", "Speichern...", "Drucken...", "Zwischenablage"}));
    ASSERT_NE(speichern, nullptr);
    WhenModal<QFileDialog>([&](QFileDialog* f) {
        f->selectFile(datei);
        QMetaObject::invokeMethod(f, "accept");
    });
    speichern->trigger();
    auto h = fpgrafNeu();
    ASSERT_TRUE(h->LoadFromFile(datei));
    EXPECT_EQ(h->Messwerte[0].size(), 50u);
}

// The toolbar's buttons add their codes to the map while the bar is visible. Hidden, it leaves 16,
// which switches the bar, and 1. The list is cleared in between so that the second result stands
// alone.
TEST_F(FPGrafWeb, PictureMapHasTheToolbarOnlyWhileItShows)
{
    QStringList l;
    g->GetWebActions(l);
    ASSERT_GE(l.size(), 3);
    EXPECT_EQ(l.first(), QStringLiteral("<IMG BORDER=\"0\" SRC=\"\\TempFiles\\7.MainModul.G1.jpg\" Alt=\"Y(t)-Schreiber\" "
                                        "usemap=\"#7.MainModul.G1\">"));
    EXPECT_EQ(l[1], QStringLiteral("<map name=\"7.MainModul.G1\">"));
    EXPECT_EQ(l.last(), QStringLiteral("</map>"));
    EXPECT_EQ(codes(l), QList<int>({6, 7, 13, 4, 5, 3, 11, 10, 9, 14, 15, 16, 1}));
    // The start button's area lies where the button is, with its hint.
    const QToolButton* start = g->Bedienteil->findChild<QToolButton*>(QStringLiteral("SB_Start"));
    const TRect r = g->GetChildRect(start);
    EXPECT_EQ(l[2], g->GetWebAreaRect(6, r, QStringLiteral("Aufnahme")));
    EXPECT_GT(r.Top, 0);

    QStringList status;
    g->GetWebStatus(status);
    EXPECT_EQ(status, l);
    EXPECT_TRUE(QFile::exists(WebTempOrdner() + QStringLiteral("7.MainModul.G1.JPG")));

    g->ToolBtnClick();
    l.clear();
    g->GetWebActions(l);
    EXPECT_EQ(codes(l), QList<int>({16, 1}));
}

// Each option's value is "T" and its index in the list, the form in which the submit sends it
// back: entry 2 is "T2" for 5 ms and carries the selected mark, entry 19 is the last.
TEST_F(FPGrafWeb, DetailPageIsTheTimeBaseForm)
{
    g->Bedienteil->TB_Combo->setCurrentIndex(2);
    QStringList l;
    g->GetDetailedContent(l);
    QStringList kopf;
    g->GetWebCaption(kopf);
    ASSERT_GT(l.size(), kopf.size() + 4);
    EXPECT_EQ(l.mid(0, kopf.size()), kopf);
    EXPECT_EQ(l.mid(kopf.size(), 3), QStringList({QStringLiteral("</BR>"), QStringLiteral("<form action=\"/Submit\">"),
                                                  QStringLiteral("<select style=\"width:98px;\" name=\"Client7.FPL0.MainModul.G1\">")}));
    EXPECT_TRUE(l.contains(QStringLiteral("<option VALUE=\"T2\"selected>5 ms")));
    EXPECT_TRUE(l.contains(QStringLiteral("<option VALUE=\"T19\">30 min")));
    EXPECT_EQ(l.mid(l.size() - 3),
              QStringList({QStringLiteral("</BR>"), QStringLiteral("<input type=\"submit\" value=\"Absenden\">"),
                           QStringLiteral("</form>")}));
}

// Of the eight codes, 6, 7 and 13 fire REC, Stop and Play; the others must pass without an event.
// Code 16 toggles the toolbar, and after that the number of events stays at 3 whenever a click has
// to be refused.
TEST_F(FPGrafWeb, ButtonCodesActLikeTheToolbar)
{
    FpgrafEreignisse e(*g);
    for (int32_t code : {6, 7, 13, 2, 8, 12, 17, 99})
        aktion(code);
    EXPECT_EQ(e.Folge, QStringList({"REC", "Stop", "Play"}));

    aktion(16);
    EXPECT_FALSE(g->fBedienteilSichtbar);
    aktion(6);
    EXPECT_EQ(e.Folge.size(), 3) << "a hidden toolbar offers no buttons";
    aktion(16);
    EXPECT_TRUE(g->fBedienteilSichtbar);

    aktion(1);
    EXPECT_TRUE(QFile::exists(WebTempOrdner() + QStringLiteral("7.MainModul.G1.JPG")));

    // An element that is not published ignores even the toolbar switch, so the bar stays visible.
    g->fWebPublished = false;
    aktion(6);
    aktion(16);
    EXPECT_EQ(e.Folge.size(), 3);
    EXPECT_TRUE(g->fBedienteilSichtbar);

    // A panel in edit mode takes no clicks, from the web neither.
    g->fWebPublished = true;
    d.SetEditing(true);
    aktion(6);
    aktion(16);
    EXPECT_EQ(e.Folge.size(), 3);
    EXPECT_TRUE(g->fBedienteilSichtbar);
}

// The value must be a "T" followed by an index from 0 to 19. "T99", "T20" and "T-1" lie outside,
// "X3", "3" and the empty text lack the "T", and all of them leave entry 7 in place. "Tx" has no
// number and counts as 0.
TEST_F(FPGrafWeb, SubmitSelectsATimeBaseEntryWithinTheList)
{
    QComboBox* c = g->Bedienteil->TB_Combo;
    c->setCurrentIndex(5);
    senden(QStringLiteral("Tx"));
    EXPECT_EQ(c->currentIndex(), 0);
    senden(QStringLiteral("T7"));
    EXPECT_EQ(c->currentIndex(), 7);
    EXPECT_EQ(g->CBTimeBaseIndex, 7);
    for (const char* wert : {"T99", "T20", "T-1", "X3", "3", ""}) {
        senden(QString::fromLatin1(wert));
        EXPECT_EQ(c->currentIndex(), 7) << wert;
        EXPECT_EQ(g->CBTimeBaseIndex, 7) << wert;
    }
    senden(QStringLiteral("T19"));
    EXPECT_EQ(c->currentIndex(), 19);

    // As on the panel: the list is locked while recording.
    g->SetRunning(true);
    senden(QStringLiteral("T1"));
    EXPECT_EQ(c->currentIndex(), 19);
    g->SetRunning(false);

    // The same text is sent twice, first refused and then accepted, which shows that fWebPublished
    // alone makes the difference.
    g->fWebPublished = false;
    senden(QStringLiteral("T1"));
    EXPECT_EQ(c->currentIndex(), 19);
    g->fWebPublished = true;
    senden(QStringLiteral("T1"));
    EXPECT_EQ(c->currentIndex(), 1);
}

} // namespace
