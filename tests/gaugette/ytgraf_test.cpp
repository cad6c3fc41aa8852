#include "gaugette/ytgraf.h"

#include "gaugette/chart/graf.h"
#include "gaugette/chart/kommentar.h"
#include "gaugette/messgeraet.h"
#include "gaugette/yrangedlg.h"
#include "hardware/iointerface.h"
#include "platform/clock.h"
#include "gaugette/chart/vorschau.h"
#include "tests/support/farbspalten.h"
#include "tests/support/ohnedrucker.h"
#include "tests/support/whenmodal.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace logger;

namespace {

// A meter whose first value and whose state the test sets.
class TestMeter : public TIOInterface, public TMeterSicht {
public:
    long double getInput(int index) override { return index == 0 ? Wert : 0; }
    QByteArray MesswertString() const override { return QByteArray::number(double(Wert)); }
    bool Bereit() const override { return Liest; }
    bool Getrennt() const override { return false; }
    long double Wert = 0;
    bool Liest = true;
};

// A panel whose plot area is `breite` pixels wide, with a test meter and captured messages.
class YTGrafTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g.resize(560, 300);
        g.show();
        QApplication::processEvents();
        ASSERT_EQ(g.Graf->Raster->width(), 500);
        auto m = std::make_unique<TestMeter>();
        meter = m.get();
        g.Hardware = std::move(m);
        g.Meldung = [this](const QString& t) { meldungen << t; };
        g.OnStop = [this] { ++stops; };
    }

    // One tick after `ms` of the clock.
    void nach(int64_t ms)
    {
        uhr.clock.advanceMs(ms);
        g.TimerTick();
    }

    platform::ScopedFakeClock uhr;
    TYTGraf g;
    TestMeter* meter = nullptr;
    QStringList meldungen;
    int stops = 0;
};

TEST_F(YTGrafTest, SampleKHasXOfKTimeBases)
{
    g.SetTimeBase(0.5);
    g.Start();
    EXPECT_EQ(g.MyTimer.interval(), 500);
    for (int k = 0; k < 20; ++k) {
        meter->Wert = k * 2;
        nach(500);
    }
    const auto& L = g.KurvenListe[0];
    ASSERT_EQ(L.size(), 20u);
    for (size_t k = 0; k < L.size(); ++k) {
        EXPECT_DOUBLE_EQ(L[k].x, double(k) * 0.5);
        EXPECT_EQ(L[k].y, double(k) * 2);
    }
    // An early tick takes nothing.
    nach(100);
    EXPECT_EQ(L.size(), 20u);
}

// Three hours at one second with two stalls of the event loop: the clock keeps time, and a late
// tick writes its reading into its own slot alone; the slots it passed stay empty.
TEST_F(YTGrafTest, ThreeHoursWithStallsKeepTime)
{
    g.SetTimeBase(1);
    g.Start();
    int64_t sekunde = 0;
    while (sekunde < 3 * 3600) {
        const int64_t schritt = (sekunde == 1000 || sekunde == 7000) ? 5 : 1;
        sekunde += schritt;
        meter->Wert = double(sekunde);
        nach(schritt * 1000);
    }
    const auto& L = g.KurvenListe[0];
    ASSERT_EQ(L.size(), 10800u - 2 * 4);
    EXPECT_EQ(g.Count, 10800);
    // Slots 1000 to 1003 fell due during the first stall and were not read: no sample. The tick
    // at 1005 s read slot 1004.
    EXPECT_DOUBLE_EQ(L[999].x, 999.0);
    EXPECT_EQ(L[999].y, 1000.0);
    EXPECT_DOUBLE_EQ(L[1000].x, 1004.0);
    EXPECT_EQ(L[1000].y, 1005.0);
    for (size_t k = 1; k < L.size(); ++k)
        ASSERT_EQ(L[k].y, L[k].x + 1) << "every sample holds the reading of its own tick, " << k;
    EXPECT_TRUE(g.Running);
}

TEST_F(YTGrafTest, The16000thSampleStopsTheRecording)
{
    g.Start();
    for (int k = 0; k < 15999; ++k)
        nach(100);
    EXPECT_EQ(g.KurvenListe[0].size(), 15999u);
    EXPECT_TRUE(g.Running);
    nach(10 * 1000); // a late tick: one sample, the last
    EXPECT_EQ(g.KurvenListe[0].size(), 16000u);
    EXPECT_FALSE(g.Running);
    EXPECT_FALSE(g.MyTimer.isActive());
    EXPECT_EQ(stops, 1);
    nach(1000);
    EXPECT_EQ(g.KurvenListe[0].size(), 16000u);
}

TEST_F(YTGrafTest, FlowingWindowAndDisplayLists)
{
    g.SetFliessend(true);
    g.SetTimeBase(1);
    g.Start();
    for (int k = 0; k < 1000; ++k) {
        meter->Wert = k % 7;
        nach(1000);
    }
    const TRaster& r = *g.Graf->Raster;
    EXPECT_DOUBLE_EQ(r.xlinks, 500);
    EXPECT_DOUBLE_EQ(r.xrechts, 999);
    // One sample per column after the one before the window; all taken from the full data.
    const auto& D = g.Anzeige[0];
    ASSERT_FALSE(D.empty());
    EXPECT_EQ(D.front(), 499);
    EXPECT_EQ(D[1], 501);
    EXPECT_EQ(D.back(), 999);
    EXPECT_EQ(D.size(), 500u);
    const QList<QPointF>& P = g.Graf->KurvenListe[0]->Punkte;
    ASSERT_EQ(P.size(), qsizetype(D.size()));
    EXPECT_EQ(P[10], QPointF(510, 510 % 7));
    EXPECT_TRUE(g.Anzeige[1].empty());
}

TEST_F(YTGrafTest, PagedDisplayTurnsThePage)
{
    g.SetFliessend(false);
    g.SetTimeBase(1);
    g.Start();
    EXPECT_DOUBLE_EQ(g.Graf->Raster->xrechts, 500);
    for (int k = 0; k < 500; ++k)
        nach(1000);
    EXPECT_DOUBLE_EQ(g.Graf->Raster->xlinks, 0) << "sample 499 is still on the first page";
    nach(1000);
    EXPECT_DOUBLE_EQ(g.Graf->Raster->xlinks, 500);
    EXPECT_DOUBLE_EQ(g.Graf->Raster->xrechts, 1000);
}

TEST_F(YTGrafTest, ZoomButtons)
{
    const struct {
        int tag;
        double unten, oben;
    } faelle[] = {{9, -15, 15}, {10, -5, 5}};
    for (const auto& f : faelle) {
        g.Graf->setRange(0, 50, -10, 10);
        g.TagClick(f.tag);
        EXPECT_DOUBLE_EQ(g.Graf->Raster->yunten, f.unten) << f.tag;
        EXPECT_DOUBLE_EQ(g.Graf->Raster->yoben, f.oben) << f.tag;
        EXPECT_DOUBLE_EQ(g.Graf->Raster->xrechts, 50) << f.tag;
    }
    // Zoom to all over equal values.
    for (int k = 0; k < 5; ++k)
        g.AddKurvenPunkt(0, k * 0.1, 3.5);
    g.TagClick(8);
    EXPECT_DOUBLE_EQ(g.Graf->Raster->yunten, 3.5 - 100000);
    EXPECT_DOUBLE_EQ(g.Graf->Raster->yoben, 3.5 + 100000);
    EXPECT_DOUBLE_EQ(g.Graf->Raster->xlinks, 0);
    EXPECT_DOUBLE_EQ(g.Graf->Raster->xrechts, 0.4);
}

TEST_F(YTGrafTest, TimeBaseChangeWhileRecordingRestarts)
{
    g.Start();
    for (int k = 0; k < 30; ++k)
        nach(100);
    ASSERT_EQ(g.KurvenListe[0].size(), 30u);
    g.SetTimeBase(2);
    EXPECT_TRUE(g.Running);
    EXPECT_TRUE(g.KurvenListe[0].empty());
    EXPECT_EQ(g.Count, 0);
    EXPECT_EQ(g.MyTimer.interval(), 2000);
    nach(2000);
    ASSERT_EQ(g.KurvenListe[0].size(), 1u);
    EXPECT_EQ(g.KurvenListe[0][0].x, 0);
}

// A window beside one curve's data empties that curve only; the others are rebuilt.
TEST_F(YTGrafTest, EachCurveIsUpdatedOnItsOwn)
{
    g.SetTimeBase(1);
    for (int k = 0; k < 3; ++k)
        g.AddKurvenPunkt(0, k, 1);
    for (int k = 0; k < 2000; ++k)
        g.AddKurvenPunkt(1, k, 2);
    g.Graf->setRange(0, 100, -10, 10);
    ASSERT_FALSE(g.Anzeige[0].empty());
    ASSERT_EQ(g.Anzeige[1].front(), 0);
    g.Graf->setRange(1000, 1500, -10, 10);
    EXPECT_TRUE(g.Anzeige[0].empty());
    EXPECT_TRUE(g.Graf->KurvenListe[0]->Punkte.isEmpty());
    ASSERT_FALSE(g.Anzeige[1].empty());
    EXPECT_EQ(g.Anzeige[1].front(), 999);
    EXPECT_EQ(g.Anzeige[1][1], 1001);
    EXPECT_EQ(g.Anzeige[1].back(), 1501);
    // Windows far beyond any index do not overflow.
    g.Graf->setRange(-1e30, 1e30, -10, 10);
    g.Graf->setRange(1e9, 1e9 + 1e8, -10, 10);
    EXPECT_TRUE(g.Anzeige[1].empty());
}

TEST_F(YTGrafTest, YRangeDialog)
{
    g.Graf->setRange(0, 50, -10, 10);
    const struct {
        const char *von, *bis, *einheit;
        double unten, oben;
        const char* yEinheit;
    } faelle[] = {
        {"-2.5", "7", "mV", -2.5, 7, "mV"},
        // No height: widened, then the chart's own rule takes 1 % of the bottom; ten characters.
        {"3", "3", "Millivolts per second", 3, 3.03, "Millivolts"},
        {"kein", "4e1", "V", 3, 40, "V"},                                // a bound that is no number stays
    };
    for (const auto& f : faelle) {
        WhenModal<TYRangeDlg>([&](TYRangeDlg* d) {
            d->von->setText(QString::fromLatin1(f.von));
            d->bis->setText(QString::fromLatin1(f.bis));
            d->Einheit->setText(QString::fromLatin1(f.einheit));
            d->OKBtn->click();
        });
        g.ShowDlg();
        EXPECT_DOUBLE_EQ(g.Graf->Raster->yunten, f.unten) << f.von;
        EXPECT_NEAR(g.Graf->Raster->yoben, f.oben, 1e-9) << f.bis;
        EXPECT_EQ(g.YEinheit, QString::fromLatin1(f.yEinheit));
        EXPECT_EQ(g.Graf->yEinheit->text(), QString::fromLatin1(f.yEinheit));
        EXPECT_DOUBLE_EQ(g.Graf->Raster->xrechts, 50);
    }
    // Cancel changes nothing.
    WhenModal<TYRangeDlg>([](TYRangeDlg* d) {
        d->von->setText(QStringLiteral("-100"));
        d->CancelBtn->click();
    });
    g.ShowDlg();
    EXPECT_DOUBLE_EQ(g.Graf->Raster->yunten, 3);
}

TEST_F(YTGrafTest, YRangeTexts)
{
    EXPECT_EQ(TYTGraf::RealToText(-10), QStringLiteral("-10"));
    EXPECT_EQ(TYTGraf::RealToText(0.5), QStringLiteral("0.5"));
    double v = 7;
    EXPECT_TRUE(TYTGraf::TextToReal(QStringLiteral(" -2.5e3 "), v));
    EXPECT_EQ(v, -2500);
    EXPECT_FALSE(TYTGraf::TextToReal(QStringLiteral("abc"), v));
    EXPECT_EQ(v, -2500);
}

// While the meter gives no reading its slots stay empty: the samples keep their times, the
// flowing window keeps the clock's pace, and the chart's line breaks at the gap.
TEST_F(YTGrafTest, NoReadingLeavesAGap)
{
    g.SetFliessend(true);
    g.SetTimeBase(1);
    g.Start();
    for (int k = 0; k < 25; ++k) {
        meter->Liest = k < 10 || k >= 15;
        meter->Wert = k;
        nach(1000);
    }
    const auto& L = g.KurvenListe[0];
    ASSERT_EQ(L.size(), 20u);
    EXPECT_EQ(g.Count, 25);
    EXPECT_DOUBLE_EQ(L[9].x, 9);
    EXPECT_DOUBLE_EQ(L[10].x, 15);
    EXPECT_EQ(L[10].y, 15);
    EXPECT_DOUBLE_EQ(g.Graf->Raster->xrechts, 24) << "the newest slot at the right edge";
    const auto bruch = [this] {
        const QList<QPointF>& P = g.Graf->KurvenListe[0]->Punkte;
        int n = 0;
        for (qsizetype i = 0; i < P.size(); ++i)
            if (std::isnan(P[i].y())) {
                ++n;
                EXPECT_EQ(P[i - 1].x(), 9);
                EXPECT_GE(P[i + 1].x(), 15);
            }
        return n;
    };
    EXPECT_EQ(bruch(), 1);
    EXPECT_EQ(g.Graf->KurvenListe[0]->Punkte.size(), 21);
    g.Stop();

    // The window is found by time, not by index: 12 .. 20 begins with the sample before it.
    g.SetFliessend(false);
    g.Graf->setRange(12, 20, -10, 30);
    EXPECT_EQ(g.Anzeige[0].front(), 9);
    EXPECT_DOUBLE_EQ(L[size_t(g.Anzeige[0].back())].x, 21);
    EXPECT_EQ(bruch(), 1);
}

class YTGrafDateiTest : public YTGrafTest {
protected:
    QString datei(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void schreiben(const char* name, const QByteArray& t) const
    {
        QFile f(datei(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(t);
    }
    QTemporaryDir dir;
};

TEST_F(YTGrafDateiTest, SaveAndLoadKeepTheChart)
{
    g.SetTimeBase(1);
    g.Start();
    for (int k = 0; k < 40; ++k) {
        meter->Wert = 0.1 * k - 1;
        meter->Liest = k < 20 || k >= 25; // a gap the file keeps
        nach(1000);
    }
    g.Stop();
    g.TBIndex = 3;
    g.Graf->setRange(5, 30, -2, 4);
    g.Graf->Raster->NeuerKommentar(100, 50);
    g.Graf->Raster->KommentarListe[0]->setText(QStringLiteral("Spitze"));
    g.Graf->Headline = QStringLiteral("Keller");
    const auto kopie = g.KurvenListe[0];
    const TKommentar& k0 = *g.Graf->Raster->KommentarListe[0];
    const double links = k0.realLeft, oben = k0.realTop, px = k0.PunktX, py = k0.PunktY;
    ASSERT_TRUE(g.SaveToFile(datei("a.GRF")));

    int geladen = 0;
    g.OnTBLoad = [&] { ++geladen; };
    g.Reset();
    g.TBIndex = 0;
    ASSERT_TRUE(g.LoadFromFile(datei("a.GRF"))) << meldungen.join('\n').toStdString();
    EXPECT_EQ(geladen, 1);
    EXPECT_EQ(g.TBIndex, 3);
    const TRaster& r = *g.Graf->Raster;
    EXPECT_DOUBLE_EQ(r.xlinks, 5);
    EXPECT_DOUBLE_EQ(r.xrechts, 30);
    EXPECT_DOUBLE_EQ(r.yunten, -2);
    EXPECT_DOUBLE_EQ(r.yoben, 4);
    // The file keeps 15 significant digits.
    const auto gleich = [](double a, double b) { return std::fabs(a - b) <= 1e-14 * std::max(1.0, std::fabs(b)); };
    ASSERT_EQ(g.KurvenListe[0].size(), kopie.size());
    for (size_t k = 0; k < kopie.size(); ++k) {
        EXPECT_TRUE(gleich(g.KurvenListe[0][k].x, kopie[k].x)) << k;
        EXPECT_TRUE(gleich(g.KurvenListe[0][k].y, kopie[k].y)) << k;
    }
    for (int n = 1; n < 4; ++n)
        EXPECT_TRUE(g.KurvenListe[size_t(n)].empty());
    ASSERT_EQ(r.KommentarListe.size(), 1);
    EXPECT_EQ(r.KommentarListe[0]->text(), QStringLiteral("Spitze"));
    EXPECT_TRUE(gleich(r.KommentarListe[0]->realLeft, links));
    EXPECT_TRUE(gleich(r.KommentarListe[0]->realTop, oben));
    EXPECT_TRUE(gleich(r.KommentarListe[0]->PunktX, px));
    EXPECT_TRUE(gleich(r.KommentarListe[0]->PunktY, py));
    EXPECT_EQ(g.Graf->Headline, QStringLiteral("Keller"));
    EXPECT_EQ(g.Graf->KurvenListe[0]->Farbe, QColor(Qt::red));
    EXPECT_FALSE(g.Anzeige[0].empty()) << "display lists rebuilt";
    EXPECT_DOUBLE_EQ(g.KurvenListe[0][20].x, 25);
    const QList<QPointF>& P = g.Graf->KurvenListe[0]->Punkte;
    EXPECT_EQ(std::count_if(P.begin(), P.end(), [](const QPointF& p) { return std::isnan(p.y()); }), 1) << "the gap";
    EXPECT_TRUE(meldungen.isEmpty());
}

// A chart file with a 25 s gap (a meter unplugged): loaded and zoomed to all, the curve breaks
// there on screen, in the printout and in the clipboard's picture.
TEST_F(YTGrafDateiTest, AGapInALoadedChartBreaksTheCurve)
{
    g.SetTimeBase(0.1);
    for (int i = 0; i < 650; ++i)
        if (i < 200 || i >= 450) // a 0.5 Hz sine, the meter away from 20 s to 45 s
            g.AddKurvenPunkt(0, i * 0.1, 5 * std::sin(M_PI * i * 0.1));
    g.TBIndex = 0;
    ASSERT_TRUE(g.SaveToFile(datei("luecke.GRF")));
    g.Reset();
    ASSERT_TRUE(g.LoadFromFile(datei("luecke.GRF")));
    g.ZoomAll();

    const QList<QPointF>& P = g.Graf->KurvenListe[0]->Punkte;
    ASSERT_EQ(std::count_if(P.begin(), P.end(), [](const QPointF& p) { return std::isnan(p.y()); }), 1);
    const auto b = std::find_if(P.begin(), P.end(), [](const QPointF& p) { return std::isnan(p.y()); }) - P.begin();
    EXPECT_GT(P[b - 1].x(), 19.5);
    EXPECT_GE(P[b + 1].x(), 45);

    QImage druck(g.Graf->size() + QSize(100, 100), QImage::Format_RGB32);
    druck.fill(Qt::white);
    {
        QPainter p(&druck);
        g.Graf->Print(p, 1.0, false);
    }
    const struct {
        const char* name;
        QImage bild;
    } bilder[] = {
        {"screen", g.Graf->grab().toImage()},
        {"printout", druck},
        {"clipboard", g.Graf->ClipImage()},
    };
    for (const auto& c : bilder) {
        const FarbSpalten s(c.bild, qRgb(255, 0, 0));
        // Data from 0 to 64.9 s: the gap is from 31 % to 69 % of the curve's width.
        EXPECT_GT(s.zwischen(0.05, 0.25), 20) << c.name << ": the sine is drawn";
        EXPECT_EQ(s.zwischen(0.38, 0.62), 0) << c.name << ": nothing across the gap";
        EXPECT_GT(s.zwischen(0.75, 0.95), 20) << c.name << ": and again after it";
    }
}

// A file that fails anywhere leaves the chart as it was and says why.
TEST_F(YTGrafDateiTest, DamagedFilesLeaveTheChartUnchanged)
{
    for (int k = 0; k < 10; ++k)
        g.AddKurvenPunkt(0, k * 0.1, k);
    g.TBIndex = 2;
    g.Graf->setRange(0, 1, -3, 3);
    ASSERT_TRUE(g.SaveToFile(datei("gut.GRF")));
    QFile f(datei("gut.GRF"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray gut = f.readAll();
    // Five curves: the fifth is one more curve of no points before the label count.
    QByteArray fuenf = gut;
    fuenf.replace("\r\n4\r\n\r\nKurve\r\n", "\r\n5\r\n\r\nKurve\r\n");
    fuenf.insert(fuenf.lastIndexOf("\r\n0\r\n") + 2, "\r\nKurve\r\n0\r\n0\r\n");
    schreiben("fuenf.GRF", fuenf);
    schreiben("kurz.GRF", gut.left(gut.size() / 2));
    g.AddKurvenPunkt(1, 0, 9); // something to lose
    int geladen = 0;
    g.OnTBLoad = [&] { ++geladen; };
    for (const char* name : {"fuenf.GRF", "kurz.GRF", "fehlt.GRF"}) {
        meldungen.clear();
        EXPECT_FALSE(g.LoadFromFile(datei(name))) << name;
        ASSERT_EQ(meldungen.size(), 1) << name;
        EXPECT_TRUE(meldungen[0].contains(QString::fromLatin1(name))) << meldungen[0].toStdString();
        EXPECT_EQ(g.KurvenListe[0].size(), 10u) << name;
        EXPECT_EQ(g.KurvenListe[1].size(), 1u) << name;
        EXPECT_EQ(g.TBIndex, 2) << name;
        EXPECT_DOUBLE_EQ(g.Graf->Raster->yoben, 3) << name;
    }
    EXPECT_EQ(geladen, 0);
    // The file with five curves is refused for that reason.
    meldungen.clear();
    g.LoadFromFile(datei("fuenf.GRF"));
    EXPECT_TRUE(meldungen.value(0).contains(QStringLiteral("Mehr als vier Kurven"))) << meldungen.value(0).toStdString();

    // A save that cannot be done says so and leaves the file that was there.
    meldungen.clear();
    EXPECT_FALSE(g.SaveToFile(dir.filePath(QStringLiteral("fehlt/x.GRF"))));
    EXPECT_EQ(meldungen.size(), 1);
}

} // namespace

namespace ytgraf_druck {

// "Drucken" on a machine without a printer: the user is told and prints the chart to a PDF file.
TEST_F(YTGrafDateiTest, PrintWithoutAPrinterOffersAPdfFile)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    for (int i = 0; i < 100; ++i)
        g.AddKurvenPunkt(0, i * 0.1, std::sin(i * 0.1));
    g.ZoomAll();
    const QString pdf = datei("gaugette.pdf");
    QString meldung;
    WhenModal<TPreviewDlg>([&](TPreviewDlg* d) {
        OhneDruckerInPdf(pdf, &meldung);
        d->accept();
    });
    g.TagClick(6);
    EXPECT_TRUE(meldung.startsWith(QStringLiteral("Es ist kein Drucker eingerichtet.")));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(5), QByteArray("%PDF-"));
    EXPECT_GT(f.size(), 1000);
}

// The logger samples every tick of its time base itself: every sample missing is an outage, drawn
// as a break, one sample or many, shown one a pixel or thinned out.
TEST_F(YTGrafDateiTest, EveryMissingSampleIsAGap)
{
    const struct {
        const char* was;
        int proben;
        std::vector<int> fehlen;
        int brueche;
    } faelle[] = {
        {"whole", 100, {}, 0},
        {"two ticks away and one", 100, {40, 41, 70}, 2},
        {"one tick among many, thinned out", 20000, {12345}, 1},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        g.SetTimeBase(1);
        g.KurvenListe[0].clear();
        for (int k = 0; k < f.proben; ++k)
            if (std::find(f.fehlen.begin(), f.fehlen.end(), k) == f.fehlen.end())
                g.AddKurvenPunkt(0, k, std::sin(k * 0.1));
        g.ZoomAll();
        const QList<QPointF>& P = g.Graf->KurvenListe[0]->Punkte;
        EXPECT_EQ(std::count_if(P.begin(), P.end(), [](const QPointF& p) { return std::isnan(p.y()); }), f.brueche);
    }
}

} // namespace ytgraf_druck
