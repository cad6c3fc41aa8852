/*
 * Checks how the picture element finds, loads, draws and stores its bitmap. A path goes into
 * BitmapDatei, LadeBitmap resolves and loads it, and either the picture or a crossed placeholder
 * is painted. Path lookup depends on the global folders ProgrammPfad and ProjektPfad, so the
 * fixture points both into a temporary folder for the length of a test. Test pictures come from
 * the test data folder, while damaged ones are written on the spot.
 */
#include "panel/elements/logo.h"

#include "elements_testsupport.h"
#include "base/publics.h"
#include "panel/elements/rohfeld.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QString logoTestDatei(const char* Name) { return QDir(QStringLiteral(TESSEL_TEST_DATA "/logo")).filePath(QString::fromLatin1(Name)); }

QImage logoTestBild(TLogo& l) { return ElBild(l, qRgb(128, 128, 128)); }

// Paths of the data folders for one test.
class LogoTest : public ::testing::Test {
protected:
    // The old global paths are saved before they are replaced, because TearDown puts them back for
    // the tests that follow in the same process. ProgrammPfad ends in a slash, ProjektPfad does
    // not.
    void SetUp() override
    {
        ASSERT_TRUE(ordner.isValid());
        programm = ProgrammPfad;
        projekte = ProjektPfad;
        ProgrammPfad = ordner.path() + QLatin1Char('/');
        ProjektPfad = ordner.filePath(QStringLiteral("Projekte"));
        QDir(ordner.path()).mkpath(QStringLiteral("Projekte"));
    }
    void TearDown() override
    {
        ProgrammPfad = programm;
        ProjektPfad = projekte;
    }

    QTemporaryDir ordner;
    QString programm, projekte;
    SkriptDialog dlg;
};

TEST_F(LogoTest, AMissingPictureShowsTheCrossedPlaceholderSizedWithTheFrame)
{
    TLogo l;
    EXPECT_TRUE(l.Platzhalter());
    EXPECT_EQ(l.size(), QSize(40, 40));
    EXPECT_EQ(l.Hint(), QStringLiteral("Bitmap"));
    const QImage bild = logoTestBild(l);
    EXPECT_EQ(bild.pixel(0, 20), qRgb(0, 0, 0));   // border
    EXPECT_EQ(bild.pixel(20, 20), qRgb(0, 0, 0));  // where the diagonals cross
    // (10, 10) lies on a diagonal of the 40 x 40 square, while (20, 5) lies between the two and
    // shows the white ground.
    EXPECT_EQ(bild.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(bild.pixel(20, 5), qRgb(255, 255, 255));

    l.BorderWidth = 2;
    l.BitmapDatei = QStringLiteral("C:\\Bilder\\gibtsnicht.bmp");
    l.LadeBitmap();
    EXPECT_TRUE(l.Platzhalter());
    // The border is added on both sides: 40 + 2 * 2 = 44.
    EXPECT_EQ(l.size(), QSize(44, 44));
    EXPECT_EQ(l.BitmapDatei, ordner.filePath(QStringLiteral("Data/gibtsnicht.bmp"))); // resolved and kept
}

TEST_F(LogoTest, TheFourFormatsLoad)
{
    for (const char* name : {"bild.bmp", "bild.gif", "bild.jpg", "bild.png"}) {
        SCOPED_TRACE(name);
        TLogo l;
        l.resize(100, 100);
        l.BitmapDatei = logoTestDatei(name);
        l.LadeBitmap();
        ASSERT_FALSE(l.Platzhalter());
        EXPECT_EQ(l.Bild().size(), QSize(12, 8));
        EXPECT_EQ(l.size(), QSize(100, 100)); // only "1:1" fits the element to it
        // Blue on the left, red on the right, stretched over the element.
        const QImage bild = logoTestBild(l);
        // The colours are compared with limits instead of exact values, since JPEG is lossy and
        // stretching 12 x 8 to 100 x 100 may blend neighbours. Columns 10 and 90 keep well away
        // from the seam in the middle.
        EXPECT_GT(qBlue(bild.pixel(10, 50)), 150);
        EXPECT_LT(qRed(bild.pixel(10, 50)), 80);
        EXPECT_GT(qRed(bild.pixel(90, 50)), 150);
        EXPECT_LT(qBlue(bild.pixel(90, 50)), 80);
    }
}

TEST_F(LogoTest, StoredWindowsPathsAreFoundInTheProjectFolder)
{
    ASSERT_TRUE(QFile::copy(logoTestDatei("bild.png"), QDir(ProjektPfad).filePath(QStringLiteral("bild.png"))));
    TLogo l;
    // The stored folder does not have to exist on this machine; the file name alone leads to the
    // copy in the project folder, and BitmapDatei then holds the path found.
    l.BitmapDatei = QStringLiteral("D:\\Anlage\\Bilder\\bild.png");
    l.LadeBitmap();
    EXPECT_FALSE(l.Platzhalter());
    // Canonical paths are compared because a temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QFileInfo(l.BitmapDatei).canonicalFilePath(),
              QFileInfo(QDir(ProjektPfad).filePath(QStringLiteral("bild.png"))).canonicalFilePath());
}

TEST_F(LogoTest, AnOversizedOrBrokenPictureLeavesThePlaceholder)
{
    // A BMP header that declares 20000 x 20000 pixels and holds none.
    QByteArray kopf(54, '\0');
    kopf[0] = 'B';
    kopf[1] = 'M';
    // BMP fields are little-endian on every host: pixel data offset, header size, width, height,
    // planes and bits per pixel. At 24 bits, 20000 x 20000 pixels would need 1.2 GB.
    qToLittleEndian<uint32_t>(54, kopf.data() + 10);
    qToLittleEndian<uint32_t>(40, kopf.data() + 14);
    qToLittleEndian<int32_t>(20000, kopf.data() + 18);
    qToLittleEndian<int32_t>(20000, kopf.data() + 22);
    qToLittleEndian<uint16_t>(1, kopf.data() + 26);
    qToLittleEndian<uint16_t>(24, kopf.data() + 28);
    const struct {
        const char* Name;
        QByteArray Inhalt;
    } faelle[] = {{"riesig.bmp", kopf}, {"kaputt.png", QByteArray("\x89PNG\r\n\x1a\nnichts", 14)}, {"leer.gif", QByteArray()}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Name);
        const QString pfad = ordner.filePath(QString::fromLatin1(f.Name));
        QFile d(pfad);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write(f.Inhalt);
        // Closing flushes the bytes to disk before LadeBitmap opens the same path.
        d.close();
        TLogo l;
        l.BitmapDatei = pfad;
        l.LadeBitmap();
        EXPECT_TRUE(l.Platzhalter());
        EXPECT_EQ(l.size(), QSize(40, 40));
    }
}

TEST_F(LogoTest, DialogLoadsThePictureAndOneToOneSizesTheElement)
{
    TLogo l;
    l.FUserEdit = true;
    l.BorderWidth = 3;
    l.resize(200, 100);
    const QString datei = logoTestDatei("bild.bmp");
    // The order matters because both rounds use the same element: 1:1 shrinks it to 18 x 14, after
    // which the 200 x 100 of the other case could no longer be expected.
    for (bool einsZuEins : {false, true}) {
        dlg.Skript(
            [&](TPropSheet& s) {
                SkriptDialog::Zeile<TFileProp>(s, QStringLiteral("Bitmap"))->SetText(datei);
                SkriptDialog::Zeile<TCheckProp>(s, QStringLiteral("Grösse 1:1"))->SetChecked(einsZuEins);
            },
            true);
        EXPECT_EQ(l.ShowDlg(), 1);
        EXPECT_FALSE(l.Platzhalter());
        // The 12 x 8 picture grows by the border of 3 on each side, giving 18 x 14.
        EXPECT_EQ(l.size(), einsZuEins ? QSize(12 + 6, 8 + 6) : QSize(200, 100));
    }
    EXPECT_EQ(dlg.caption, QStringLiteral("Bitmap"));
    EXPECT_EQ(dlg.namen, (QStringList{"Bitmap", "Grösse 1:1", "Hintergrund", "Zur Laufzeit einstellbar"}));
    {
        // The block limits how long the language object lives, and the empty script only opens the
        // dialog so that its row names can be read.
        ElSprache englisch(1);
        dlg.Skript({}, false);
        l.ShowDlg();
        EXPECT_EQ(dlg.namen, (QStringList{"Bitmap", "Size 1:1", "Background", "Configurable at run-time"}));
    }
}

TEST_F(LogoTest, ThePictureIsScaledOncePerSize)
{
    TLogo l;
    l.BitmapDatei = logoTestDatei("bild.png");
    l.LadeBitmap();
    l.resize(320, 180);
    logoTestBild(l);
    logoTestBild(l);
    // Skalierungen counts the scalings: the second paint at one size has to reuse the first
    // result, and only the new size adds another.
    EXPECT_EQ(l.Skalierungen(), 1u);
    l.resize(160, 90);
    logoTestBild(l);
    logoTestBild(l);
    EXPECT_EQ(l.Skalierungen(), 2u);
}

TEST_F(LogoTest, TheRecordLoadsThePictureOnlyWithASize)
{
    const QString datei = logoTestDatei("bild.gif");
    for (int16_t breite : {0, 30}) {
        SCOPED_TRACE(breite);
        const QByteArray d = ElRecord([&](TWriter& w) {
            TLogo muster;
            muster.resize(30, 30);
            // The qualified call writes just the base class part, so the fields behind it can be
            // set by hand: path, width and height. With width 0 the picture is not loaded even
            // though the file exists.
            muster.TFP_Element::WriteToStream(w);
            RohShortStringSchreiben(w, datei, 255);
            RohInt16Schreiben(w, breite);
            RohInt16Schreiben(w, 30);
        });
        TLogo l;
        ASSERT_TRUE(ElRead(d, [&](TReader& r) { l.ReadFromStream(r, 47); }));
        EXPECT_EQ(l.Platzhalter(), breite == 0);
        if (breite != 0)
            EXPECT_EQ(l.size(), QSize(30, 30)); // as the element record had it
    }
}

} // namespace
