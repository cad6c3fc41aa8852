// The browser element on a real X display without a graphics device (Xvfb with Mesa): CTest
// runs these under xvfb-run (webmedia.x11). The pictures are read back from the X server, so
// they show what a user sees, not what the widgets would paint offscreen.

#include "panel/elements/fpbrowser.h"
#include "panel/medienmotor.h"

#include "testwebserver.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Pixels near a colour: a screen of fewer bits rounds it.
int Punkte(const QImage& img, QRect r, QRgb farbe)
{
    auto nah = [](int a, int b) { return std::abs(a - b) <= 16; };
    int n = 0;
    r &= img.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            n += nah(qRed(p), qRed(farbe)) && nah(qGreen(p), qGreen(farbe)) && nah(qBlue(p), qBlue(farbe));
        }
    return n;
}

// A panel window as the program has it: a strip of its own colour above the browser element.
TEST(BrowserUnterX, ShowsTheLocalPageAndTheWindowKeepsItsFace)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (ctest runs it as webmedia.x11 under xvfb-run)";
    TestWebServer server;
    server.Route("/farbe", TestWebServer::Html("<html><body style='margin:0;background:#20a060'></body></html>"));

    QWidget fenster;
    auto* l = new QVBoxLayout(&fenster);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* leiste = new QWidget;
    leiste->setFixedHeight(30);
    leiste->setAutoFillBackground(true);
    QPalette pal = leiste->palette();
    pal.setColor(QPalette::Window, QColor(0xd0, 0xc8, 0x40));
    leiste->setPalette(pal);
    l->addWidget(leiste);
    auto* flaeche = new QWidget;
    l->addWidget(flaeche, 1);
    fenster.resize(420, 330);
    // As on a panel: the window is on the screen before the element is placed on it.
    fenster.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenster));
    auto* b = new TFP_Browser(flaeche);
    b->setGeometry(0, 0, 400, 300);
    b->show();
    ASSERT_NE(b->TheBrowser(), nullptr) << "the program's engine is installed";
    ASSERT_TRUE(b->Navigate(server.Url(QStringLiteral("/farbe"))));
    ASSERT_TRUE(QTest::qWaitFor([b] { return !b->Busy(); }, 20000));

    // The engine hands its frame over a little after the load ends.
    const QRect element(b->mapTo(&fenster, QPoint(0, 0)), b->size());
    QImage bild;
    const bool farbig = QTest::qWaitFor(
        [&] {
            bild = fenster.screen()->grabWindow(fenster.winId()).toImage();
            return Punkte(bild, element, qRgb(0x20, 0xa0, 0x60)) > element.width() * element.height() / 2;
        },
        15000);
    EXPECT_TRUE(farbig) << "the element shows the page's colour";
    EXPECT_GT(Punkte(bild, leiste->geometry(), qRgb(0xd0, 0xc8, 0x40)), leiste->width() * leiste->height() * 9 / 10)
        << "the strip beside the browser keeps its colour";
}

} // namespace
