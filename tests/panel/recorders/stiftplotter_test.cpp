/*
 * Checks a pen plotter element that turns value pairs into lines on a picture it keeps. Moving the
 * pen means setting both values and calling newPosition, which maps them to a pixel, judges
 * whether they lie in range and draws from the previous position if there is a valid one. Counters
 * of lines and of rebuilds show what was drawn and when the picture was started afresh. Further
 * tests cover the fading arithmetic, export and printing, the names and folder of data files, the
 * stored record and the settings dialog.
 */
#include "panel/recorders/stiftplotter.h"

#include "base/typedstream.h"
#include "core/ui/druckerwahl.h"
#include "panel/recorders/datenordner.h"
#include "platform/winpath.h"
#include "recorders_testsupport.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/panel/elements/elements_testsupport.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr QRgb stiftRot = qRgb(255, 0, 0);

// A shown plotter whose drawing is 200 x 200 pixels for the range -10..10 both ways: a unit is
// ten pixels, (0, 0) is pixel (100, 100). Its labels are built, so the next move draws.
class StiftplotterTest : public ::testing::Test {
protected:
    StiftplotterTest()
    {
        p = std::make_unique<TStiftplotter>();
        p->show();
        p->SetBounds(0, 0, 202, 202);
        p->Red = 255;
        p->PenDown = true;
        // The move has the labels built for the new size, and Reset then forgets the position it
        // left. Each test so starts with no lines, and its first move just sets the start.
        geheZu(0, 0);
        p->Reset();
    }

    void geheZu(long double x, long double y)
    {
        p->xValue = x;
        p->yValue = y;
        p->newPosition();
    }

    // The alpha byte is cut off here, and the tests mask stiftRot in the same way, because qRgb
    // sets alpha to 255.
    QRgb pixel(int x, int y) const { return p->Puffer.pixel(x, y) & 0xFFFFFF; }

    std::unique_ptr<TStiftplotter> p;
};

TEST_F(StiftplotterTest, LimitsAreInsideAndBeyondBreaksTheLine)
{
    ASSERT_EQ(p->Puffer.size(), QSize(200, 200));
    geheZu(-10, -10);
    EXPECT_TRUE(p->PositionValid);
    // x = (-10 + 10) * 10 = 0 and y = (10 + 10) * 10 = 200, as pixels count downwards. 200 is one
    // past the last pixel index of 199, yet a value on the limit still counts as inside.
    EXPECT_EQ(p->Position, QPoint(0, 200));
    EXPECT_EQ(p->Linien, 0u) << "the first position after Reset only sets the start";
    geheZu(10, 10);
    EXPECT_EQ(p->Position, QPoint(200, 0));
    EXPECT_EQ(p->Linien, 1u);
    EXPECT_EQ(pixel(100, 100), stiftRot & 0xFFFFFF);

    geheZu(10.5, 0); // beyond: only the validity goes
    EXPECT_FALSE(p->PositionValid);
    EXPECT_EQ(p->Position, QPoint(200, 0));
    geheZu(0, -5);
    EXPECT_TRUE(p->PositionValid);
    EXPECT_EQ(p->Linien, 1u) << "a new line starts after a position outside";
    EXPECT_NE(pixel(150, 100), stiftRot & 0xFFFFFF);
}

TEST_F(StiftplotterTest, SamePixelDrawsNothingAndTheMarkerStays)
{
    geheZu(1, 1);
    geheZu(2, 2);
    const uint32_t linien = p->Linien;
    const QPoint marke = p->Shape->pos();
    EXPECT_EQ(marke, QPoint(120 - 3, 80 - 3));
    // At ten pixels to the unit this is x = 120.4 and y = 80.4, which round to the pixel (120, 80)
    // of the move before.
    geheZu(2.04, 1.96); // rounds to the same pixel
    EXPECT_EQ(p->Linien, linien);
    EXPECT_EQ(p->Shape->pos(), marke);
    p->Shape->hide();
    geheZu(3, 3);
    EXPECT_EQ(p->Shape->pos(), marke) << "a hidden marker is not moved";
}

TEST_F(StiftplotterTest, PenUpMovesWithoutDrawing)
{
    p->PenDown = false;
    geheZu(-5, 0);
    geheZu(5, 0);
    EXPECT_EQ(p->Linien, 0u);
    EXPECT_EQ(p->Position, QPoint(150, 100));
}

TEST_F(StiftplotterTest, RangeOrUnitChangeClearsOnlyWithoutFading)
{
    const struct {
        uint32_t FadeTime;
        bool Loescht;
    } faelle[] = {{0, true}, {20, false}};
    for (const auto& f : faelle) {
        p->FadeTime = f.FadeTime;
        geheZu(-3, -3);
        geheZu(3, 3);
        ASSERT_EQ(pixel(100, 100), stiftRot & 0xFFFFFF);
        const uint32_t vorher = p->Neuaufbauten;
        p->xMax = 20;
        // The values stay the same, so newPosition itself has to notice that the range differs
        // from the one drawn. With FadeTime 20 the old line stays in unchanged red, since moving
        // alone does not fade it.
        geheZu(3, 3);
        EXPECT_EQ(p->Neuaufbauten != vorher, f.Loescht) << f.FadeTime;
        EXPECT_EQ(pixel(100, 100) == (stiftRot & 0xFFFFFF), !f.Loescht) << f.FadeTime;
        EXPECT_TRUE(p->xMaxSA.startsWith(QStringLiteral("20"))) << "the new labels are the drawn ones";
        const uint32_t danach = p->Neuaufbauten;
        p->yEinheit = QStringLiteral("mA");
        geheZu(3, 3);
        EXPECT_EQ(p->Neuaufbauten != danach, f.Loescht);
        EXPECT_TRUE(p->yMaxSA.endsWith(QStringLiteral("mA")));
        p->xMax = 10;
        p->yEinheit = QStringLiteral("V");
        geheZu(0, 0);
        p->Reset();
    }
}

TEST_F(StiftplotterTest, EmptyOrReversedRangeDrawsNothing)
{
    const struct {
        long double xMin, xMax, yMin, yMax;
    } faelle[] = {{5, 5, -10, 10}, {-10, 10, 0, 0}, {10, -10, -10, 10}};
    for (const auto& f : faelle) {
        p->xMin = f.xMin;
        p->xMax = f.xMax;
        p->yMin = f.yMin;
        p->yMax = f.yMax;
        // The values include 5 and 0, which equal both limits of the two empty ranges. Even they
        // must be refused, because a range without width gives no scale to place them by.
        for (long double v : {-10.0L, 0.0L, 5.0L, 10.0L})
            geheZu(v, v);
        EXPECT_FALSE(p->PositionValid);
        EXPECT_EQ(p->Linien, 0u);
    }
    p->xMin = p->yMin = -10;
    p->xMax = p->yMax = 10;
    // The ranges are put right first, so that NaN alone can make the position invalid. Ordered
    // comparisons with NaN are false, so a test for "below or above" would let it pass.
    geheZu(std::numeric_limits<long double>::quiet_NaN(), 0);
    EXPECT_FALSE(p->PositionValid) << "not a number lies in no range";
}

TEST_F(StiftplotterTest, ResizeClearsMoveDoesNot)
{
    geheZu(-3, 0);
    geheZu(3, 0);
    ASSERT_EQ(pixel(100, 100), stiftRot & 0xFFFFFF);
    const uint32_t vorher = p->Neuaufbauten;
    p->SetBounds(40, 30, 202, 202);
    EXPECT_EQ(p->Neuaufbauten, vorher);
    EXPECT_EQ(pixel(100, 100), stiftRot & 0xFFFFFF);
    p->SetBounds(40, 30, 252, 202);
    EXPECT_EQ(p->Puffer.size(), QSize(250, 200));
    EXPECT_GT(p->Neuaufbauten, vorher);
    EXPECT_NE(pixel(100, 100), stiftRot & 0xFFFFFF);
    EXPECT_FALSE(p->PositionValid);
}

TEST(Stiftplotter, AHugePlotterOutOfSightMakesNoPaperForThePen)
{
    // Just above the pixel limit for an element's picture: the paper waits until it is shown.
    TStiftplotter gross;
    gross.SetBounds(0, 0, 2100, 2100);
    TStiftplotter p;
    ASSERT_TRUE(ElRead(ElRecord([&](TWriter& w) { gross.WriteToStream(w); }), [&](TReader& r) { p.ReadFromStream(r, 255); }));
    p.PenDown = true;
    for (long double v : {-5.0L, 0.0L, 5.0L}) {
        p.xValue = p.yValue = v;
        p.newPosition();
    }
    EXPECT_TRUE(p.Puffer.isNull());
    EXPECT_EQ(p.Linien, 0u);
    EXPECT_TRUE(p.PositionValid) << "the pen still follows the values";

    p.show();
    // The hidden moves left the pen at 5, so this single move already has a start and draws one
    // line to 7.
    p.xValue = p.yValue = 7;
    p.newPosition();
    EXPECT_FALSE(p.Puffer.isNull()) << "shown, it draws";
    EXPECT_EQ(p.Linien, 1u);
}

TEST(Stiftplotter, BlendIsTheRoundedMixEverywhere)
{
    // Every pixel channel, colour channel and opacity against the exact rounded quotient.
    for (uint32_t a = 0; a <= 255; ++a)
        for (uint32_t c = 0; c <= 255; ++c)
            for (uint32_t q = 0; q <= 255; ++q) {
                // Doubling and dividing by 510 rounds (c * a + q * (255 - a)) / 255 to the nearest
                // whole number. With a = 128, q = 0 and c = 100 this is 2 * 12800 + 255 = 25855,
                // and 25855 / 510 gives 50. A tie cannot occur, because 255 is odd.
                const uint32_t soll = (2 * (c * a + q * (255 - a)) + 255) / 510;
                const QRgb r = StiftplotterBlend(qRgb(int(q), int(q), int(q)), qRgb(int(c), int(c), int(c)), a);
                // The loops make 256 * 256 * 256 combinations, so a plain comparison decides and
                // FAIL is reached on a mismatch alone, where it also ends the test.
                if (uint32_t(qRed(r)) != soll || uint32_t(qGreen(r)) != soll || uint32_t(qBlue(r)) != soll)
                    FAIL() << "p " << q << " c " << c << " a " << a << ": " << qRed(r) << "," << qGreen(r) << ","
                           << qBlue(r) << " != " << soll;
            }
}

TEST_F(StiftplotterTest, FadeOutBlendsEveryPixelTowardsTheBackground)
{
    // Grid, zero lines and unit labels are switched off so that the background at the tested
    // places is the plain colour (200, 100, 0) the expected values use.
    p->RasterType = rtOhne;
    p->NullLinieX = p->NullLinieY = false;
    p->EinheitOben = p->EinheitUnten = p->EinheitLinks = p->EinheitRechts = false;
    p->SetHintergrundfarbe(qRgb(200, 100, 0));
    const struct {
        QPoint Ort;
        QRgb Vorher;
        uint32_t FadeTime;
    } faelle[] = {
        {{10, 10}, qRgb(0, 0, 0), 128},       {{20, 30}, qRgb(255, 255, 255), 128}, {{50, 50}, qRgb(255, 0, 0), 1},
        {{60, 70}, qRgb(17, 99, 250), 254},   {{80, 90}, qRgb(200, 100, 0), 77},    {{5, 150}, qRgb(1, 2, 3), 255},
    };
    for (const auto& f : faelle) {
        p->Puffer.setPixel(f.Ort, f.Vorher);
        // FadeTime serves as the opacity of the background: 1 hardly changes a pixel, and 255
        // replaces it, turning (1, 2, 3) into (200, 100, 0). Each step also fades the pixels
        // planted before, so a pixel is checked right after its own step.
        p->FadeTime = f.FadeTime;
        p->FadeOut();
        const QRgb soll = StiftplotterBlend(f.Vorher, qRgb(200, 100, 0), f.FadeTime);
        EXPECT_EQ(p->Puffer.pixel(f.Ort), soll) << f.Ort.x();
    }
    // The picture's step is the pixel's step, for every value of a channel.
    QImage zeile(256, 1, QImage::Format_RGB32);
    // Red rises, green falls and blue goes in steps of 7 modulo 256. As 7 is odd, each of the
    // three channels meets all 256 values once.
    for (int x = 0; x < 256; ++x)
        zeile.setPixel(x, 0, qRgb(x, 255 - x, (x * 7) & 0xFF));
    const QImage vorherZeile = zeile.copy();
    StiftplotterBlendBild(zeile, qRgb(13, 200, 77), 99);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(zeile.pixel(x, 0), StiftplotterBlend(vorherZeile.pixel(x, 0), qRgb(13, 200, 77), 99)) << x;
    // Expected values by hand for the first rows: half of black towards (200, 100, 0).
    EXPECT_EQ(StiftplotterBlend(qRgb(0, 0, 0), qRgb(200, 100, 0), 128) & 0xFFFFFF, QRgb(qRgb(100, 50, 0)) & 0xFFFFFF);
    // Red is (200 * 128 + 255 * 127) / 255 = 227.4, green comes to 177.2 and blue to exactly 127.
    EXPECT_EQ(StiftplotterBlend(qRgb(255, 255, 255), qRgb(200, 100, 0), 128) & 0xFFFFFF,
              QRgb(qRgb(227, 177, 127)) & 0xFFFFFF);

    // FadeTime 0 leaves the drawing as it is.
    const QImage vorher = p->Puffer.copy();
    p->FadeTime = 0;
    p->FadeOut();
    EXPECT_EQ(Unterschiede(p->Puffer, vorher), std::string());
}

TEST_F(StiftplotterTest, PicturesReadBack)
{
    geheZu(-8, -8);
    geheZu(8, 8);
    QTemporaryDir dir;
    for (TExportFormat f : {exBMP, exJPG}) {
        p->ExportFormat = f;
        const QString datei = dir.filePath(f == exBMP ? QStringLiteral("p.BMP") : QStringLiteral("p.JPG"));
        QString fehler;
        ASSERT_TRUE(p->SaveToFile(datei, &fehler)) << fehler.toStdString();
        EXPECT_FALSE(p->Saving);
        QImage gelesen(datei, f == exBMP ? "BMP" : "JPG");
        ASSERT_FALSE(gelesen.isNull());
        EXPECT_EQ(gelesen.size(), p->Puffer.size());
        if (f == exBMP) {
            // BMP is lossless, so not one pixel may differ. The conversion gives the picture read
            // back an opaque 32-bit format before pixel values are compared.
            EXPECT_EQ(Unterschiede(gelesen.convertToFormat(QImage::Format_RGB32), p->Puffer), std::string());
        } else {
            // Lossy: close to the drawing on average.
            double abweichung = 0;
            for (int y = 0; y < gelesen.height(); ++y)
                for (int x = 0; x < gelesen.width(); ++x) {
                    const QRgb a = gelesen.pixel(x, y), b = p->Puffer.pixel(x, y);
                    abweichung += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
                }
            EXPECT_LT(abweichung / (gelesen.width() * gelesen.height() * 3), 8.0);
        }
    }
    // A file that cannot be written says so.
    QString fehler;
    // The parent folder does not exist, so writing fails. The message has to name the path, and
    // Saving has to be taken back on this way out too.
    EXPECT_FALSE(p->SaveToFile(dir.filePath(QStringLiteral("fehlt/p.JPG")), &fehler));
    EXPECT_TRUE(fehler.contains(QStringLiteral("fehlt"))) << fehler.toStdString();
    EXPECT_FALSE(p->Saving);
}

TEST_F(StiftplotterTest, PrintingWritesAPdf)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("plot.pdf"));
    DruckerUmleitung = [&](QPrinter& d) {
        d.setOutputFormat(QPrinter::PdfFormat);
        d.setOutputFileName(pdf);
    };
    p->Headline = QStringLiteral("Kopf");
    p->Kommentar = QStringList{QStringLiteral("eins")};
    geheZu(-5, 5);
    geheZu(5, -5);
    const bool ok = p->PrintNow();
    // The hook holds pdf by reference and outlives this test, so it is cleared right after
    // printing, ahead of the ASSERT that may leave the function early.
    DruckerUmleitung = nullptr;
    ASSERT_TRUE(ok);
    EXPECT_FALSE(p->Printing);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    EXPECT_GT(f.size(), 1000);
}

TEST_F(StiftplotterTest, AutoSaveStaysInTheDataFolder)
{
    QTemporaryDir dir;
    platform::setSettingsBaseDirOverride(dir.path() + QLatin1Char('/'));
    p->SetHint(QStringLiteral("Kanal: ../A/B"));
    // The name turns the colon into a point but keeps the slashes. These become underscores when
    // the file is written, as the check on the folder's content below shows, so "../A/B" does not
    // act as a path.
    const QString name = p->AutoSaveName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("Kanal. ../A/B "))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".JPG")));
    EXPECT_FALSE(name.contains(QLatin1Char(':')));
    ASSERT_TRUE(p->SaveAutomatic());
    const QStringList daten = QDir(dir.filePath(QStringLiteral("Data"))).entryList(QDir::Files);
    ASSERT_EQ(daten.size(), 1);
    EXPECT_TRUE(daten[0].startsWith(QStringLiteral("Kanal. .._A_B "))) << daten[0].toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << "nothing beside the folder";
    platform::setSettingsBaseDirOverride(QString());
}

TEST(Stiftplotter, DataFileNames)
{
    QTemporaryDir dir;
    platform::setSettingsBaseDirOverride(dir.path() + QLatin1Char('/'));
    const QString daten = QDir::cleanPath(dir.filePath(QStringLiteral("Data")));
    // Slashes and colons become underscores, so an accepted name is a single entry inside Data,
    // even if it began as an absolute path. An empty name or a bare folder step gives an empty
    // path.
    const struct {
        const char* Name;
        const char* Datei; // nullptr: refused
    } faelle[] = {
        {"a.JPG", "a.JPG"}, {"../a.JPG", ".._a.JPG"}, {"/etc/x", "_etc_x"}, {"a:b", "a_b"},
        {"..", nullptr},    {".", nullptr},           {"", nullptr},
    };
    for (const auto& f : faelle) {
        const QString pfad = DatenDatei(QString::fromUtf8(f.Name));
        if (!f.Datei)
            EXPECT_TRUE(pfad.isEmpty()) << f.Name;
        else
            EXPECT_EQ(pfad, daten + QLatin1Char('/') + QString::fromUtf8(f.Datei)) << f.Name;
    }
    platform::setSettingsBaseDirOverride(QString());
}

TEST(Stiftplotter, RecordRoundTripAndRefusedLists)
{
    TStiftplotter a;
    a.SetBounds(0, 0, 300, 150);
    a.RasterType = rtPolar;
    a.ExportFormat = exBMP;
    a.xEinheit = QStringLiteral("mm");
    // This text does not match the lower limit of -10, which shows that labels are stored as text
    // and not worked out again while loading.
    a.xMinS = QStringLiteral("-3mm");
    a.EinheitOben = false;
    a.TextFarbe = qRgb(1, 2, 3);
    a.Headline = QStringLiteral("H");
    a.Kommentar = QStringList{QStringLiteral("k1"), QStringLiteral("k2")};
    const QByteArray eins = ElRecord([&](TWriter& w) { a.WriteToStream(w); });
    FuzzKorpusAblegen("schreiberelemente", QByteArray("\x01\xff", 2) + eins);
    TStiftplotter b;
    ASSERT_TRUE(ElRead(eins, [&](TReader& r) { b.ReadFromStream(r, 255); }));
    EXPECT_EQ(b.size(), QSize(300, 150));
    EXPECT_EQ(b.Puffer.size(), QSize(298, 148));
    EXPECT_EQ(b.RasterType, rtPolar);
    EXPECT_EQ(b.ExportFormat, exBMP);
    EXPECT_EQ(b.xMinS, QStringLiteral("-3mm")) << "the stored labels show until the pen moves";
    EXPECT_FALSE(b.EinheitOben);
    EXPECT_EQ(b.TextFarbe & 0xFFFFFF, qRgb(1, 2, 3) & 0xFFFFFF);
    EXPECT_EQ(b.Kommentar.size(), 2);
    EXPECT_EQ(ElRecord([&](TWriter& w) { b.WriteToStream(w); }), eins);

    // Grid style and export format outside their lists refuse the record.
    for (const auto& [raster, format] : {std::pair{3, 0}, {-1, 0}, {0, 2}, {1, -1}}) {
        TStiftplotter c;
        c.RasterType = TRasterType(raster);
        c.ExportFormat = TExportFormat(format);
        const QByteArray falsch = ElRecord([&](TWriter& w) { c.WriteToStream(w); });
        TStiftplotter d;
        EXPECT_THROW(ElRead(falsch, [&](TReader& r) { d.ReadFromStream(r, 255); }), EReadError) << raster << format;
        EXPECT_EQ(d.RasterType, rtKartesisch);
    }
}

TEST(Stiftplotter, DialogAppliesListsOnOk)
{
    SkriptDialog d;
    TStiftplotter p;
    // The script has to be in place before ShowDlg. With false the dialog ends without OK and the
    // chosen entry is dropped; the second run picks the same entry, index 1, and true makes it
    // exBMP.
    d.Skript([](TPropSheet& s) { SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Format"))->SetItemIndex(1); }, false);
    p.ShowDlg();
    EXPECT_EQ(p.ExportFormat, exJPG);
    d.Skript([](TPropSheet& s) { SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Format"))->SetItemIndex(1); }, true);
    const uint32_t vorher = p.Neuaufbauten;
    EXPECT_EQ(p.ShowDlg(), 1);
    EXPECT_EQ(p.ExportFormat, exBMP);
    EXPECT_GT(p.Neuaufbauten, vorher);
    EXPECT_EQ(d.helpContext, 18081);
    EXPECT_FALSE(d.namen.contains(Translate(QStringLiteral("Zur Laufzeit einstellbar"))));
}

} // namespace
