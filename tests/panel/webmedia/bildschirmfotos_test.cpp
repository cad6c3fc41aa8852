// Pictures of the media elements for the documentation, in German and English: the projector
// with its dialog, the media element and the browser showing a page of the test's own server.
// Runs only when TESSEL_SHOTS names a folder (best under Xvfb, where the browser draws itself).

#include "panel/elements/fpbrowser.h"
#include "panel/elements/mediaplayer.h"
#include "panel/elements/projektor.h"
#include "panel/elements/projektordlg.h"
#include "base/translate.h"

#include "testwebserver.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Paints a test picture of 400 by 300 pixels, a diagonal colour gradient with Nr in its middle,
// and hands Pfad back so that the caller can save and collect in one expression. The image format
// follows from the suffix of Pfad.
QString fotoBild(const QString& Pfad, int Nr)
{
    QImage b(400, 300, QImage::Format_RGB32);
    QPainter p(&b);
    QLinearGradient g(0, 0, 400, 300);
    // Hues are degrees and must stay below 360, hence the remainder: Nr 3 starts at 330 and ends
    // at 420 % 360 = 60. Numbers 1 to 3 start at 110, 220 and 330, so the pictures are easy to
    // tell apart.
    g.setColorAt(0, QColor::fromHsv(Nr * 110 % 360, 160, 240));
    g.setColorAt(1, QColor::fromHsv((Nr * 110 + 90) % 360, 200, 120));
    p.fillRect(b.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(64);
    p.setFont(f);
    p.drawText(b.rect(), Qt::AlignCenter, QStringLiteral("%1").arg(Nr));
    // Painting is finished before the image is saved.
    p.end();
    b.save(Pfad);
    return Pfad;
}

TEST(Bildschirmfotos, MediaElements)
{
    const QString ziel = qEnvironmentVariable("TESSEL_SHOTS");
    if (ziel.isEmpty())
        GTEST_SKIP() << "TESSEL_SHOTS not set";
    QDir().mkpath(ziel);
    QTemporaryDir dir;
    TestWebServer server;
    server.Route("/seite", TestWebServer::Html(
                               "<html><head><title>Messwerte</title></head><body style='font-family:sans-serif'>"
                               "<h2>Testseite</h2><p>Eine Seite des Test-Servers auf 127.0.0.1.</p>"
                               "<ul><li>Temperatur: 21,4 &deg;C</li><li>Druck: 1013 hPa</li></ul></body></html>"));
    QStringList bilder;
    // The files lie in the temporary folder, which goes away with dir, so dir has to outlive both
    // language rounds.
    for (int i = 1; i <= 3; ++i)
        bilder << fotoBild(dir.filePath(QStringLiteral("dia%1.png").arg(i)), i);
    // One full round for each language. The index is set before any widget is built, so texts
    // fetched during construction already see it.
    for (uint8_t sprache : {uint8_t(0), uint8_t(1)}) {
        SprachIndex = sprache;
        // Goes into each file name, so the second round does not overwrite the pictures of the
        // first.
        const QString kuerzel = sprache == 0 ? QStringLiteral("de") : QStringLiteral("en");
        QWidget flaeche;
        flaeche.setAutoFillBackground(true);
        QPalette pal = flaeche.palette();
        pal.setColor(QPalette::Window, QColor(236, 233, 216));
        flaeche.setPalette(pal);
        flaeche.resize(900, 420);
        // The three elements are children of flaeche, which deletes them at the end of the round.
        auto* p = new TProjektor(&flaeche);
        p->move(20, 20);
        p->resize(128, 150);
        p->PictureFiles = bilder;
        auto* m = new TMediPlayer(&flaeche);
        m->move(20, 200);
        m->resize(200, 150);
        m->FUserEdit = true; // its frame shows; a sound file has no picture
        auto* b = new TFP_Browser(&flaeche);
        b->move(260, 20);
        b->resize(600, 380);
        flaeche.show();
        p->SetPictureIndex(2);
        ASSERT_TRUE(QTest::qWaitFor([p] { return !p->Laedt(); }, 5000));
        // The browser must be idle before it is sent to the page; the same wait then covers the
        // loading.
        ASSERT_TRUE(QTest::qWaitFor([b] { return !b->Busy(); }, 15000));
        b->Navigate(server.Url(QStringLiteral("/seite")));
        ASSERT_TRUE(QTest::qWaitFor([b] { return !b->Busy(); }, 15000));
        // Keeps the event loop running a little longer, so that late painting still gets into the
        // picture.
        QTest::qWait(1500);
        EXPECT_TRUE(flaeche.grab().save(ziel + QStringLiteral("/panel_%1.png").arg(kuerzel)));

        TProjektor_Dlg d;
        d.PictureFiles = bilder;
        d.setWindowTitle(p->Hint());
        d.HintEdit->setText(p->Hint());
        d.show();
        // Both numbers count from zero: third row, second column.
        d.Grid->setCurrentCell(2, 1);
        QTest::qWait(300);
        EXPECT_TRUE(d.grab().save(ziel + QStringLiteral("/projektor_dialog_%1.png").arg(kuerzel)));
        // The same dialog without any pictures given to it, for the view of an empty list.
        TProjektor_Dlg leer;
        leer.show();
        QTest::qWait(300);
        EXPECT_TRUE(leer.grab().save(ziel + QStringLiteral("/projektor_dialog_leer_%1.png").arg(kuerzel)));
    }
    SprachIndex = 0;
}

} // namespace
