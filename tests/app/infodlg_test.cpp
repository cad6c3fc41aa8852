// The about box: the year, the layout, the web link and the splash form.

#include "app/infodlg.h"
#include "app_testsupport.h"
#include "platform/clock.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The fake clock has to be set before Anordnen, which swaps the <xxx> in the label for the year.
// QRect::bottom() is the last row inside a widget, so bottom() + 2 leaves one free row between two
// controls, and bottom() + 1 + 12 leaves twelve below the button.
TEST(InfoDlgTest, ShowsTheCurrentYearAndStacksItsControls)
{
    platform::ScopedFakeClock uhr;
    uhr.clock.setLocalTime(2031, 6, 1, 12, 0, 0);
    TInfoDlg d;
    ASSERT_TRUE(d.JahrLabel->text().contains(QStringLiteral("<xxx>")));
    d.Anordnen();
    EXPECT_TRUE(d.JahrLabel->text().contains(QStringLiteral("2031"))) << d.JahrLabel->text().toStdString();
    EXPECT_FALSE(d.JahrLabel->text().contains(QStringLiteral("<xxx>")));
    EXPECT_EQ(d.JahrLabel->y(), d.Titel->geometry().bottom() + 2);
    EXPECT_EQ(d.L_Adresse->y(), d.JahrLabel->geometry().bottom() + 2);
    EXPECT_EQ(d.OKBtn->y(), d.WebLabel->geometry().bottom() + 2);
    EXPECT_EQ(d.height(), d.OKBtn->geometry().bottom() + 1 + 12);
}

TEST(InfoDlgTest, WithoutATitlePictureTheProgramsNameStandsInItsPlace)
{
    TInfoDlg ohne;
    ohne.Anordnen();
    EXPECT_EQ(ohne.Titel->text(), QStringLiteral("Tessel Vorrak 4.0"));
    EXPECT_GT(ohne.Titel->height(), 0);
    // The name is drawn, not an empty area.
    QImage bild(ohne.Titel->size(), QImage::Format_ARGB32);
    bild.fill(Qt::white);
    ohne.Titel->render(&bild);
    // Counts pixels darker than mid grey. The white fill has grey 255, so untouched pixels add
    // nothing.
    int dunkel = 0;
    for (int y = 0; y < bild.height(); ++y)
        for (int x = 0; x < bild.width(); ++x)
            dunkel += qGray(bild.pixel(x, y)) < 128;
    EXPECT_GT(dunkel, 200);

    // A picture that ships is shown as it is.
    TInfoDlg mit;
    QPixmap titel(200, 100);
    titel.fill(Qt::darkBlue);
    mit.Titel->setPixmap(titel);
    mit.Anordnen();
    EXPECT_TRUE(mit.Titel->text().isEmpty());
}

TEST(InfoDlgTest, TheLinkOpensOnlyTheWebShopWithTheLanguage)
{
    AppOrdner ordner;
    TInfoDlg d;
    std::vector<QUrl> geoeffnet;
    // The hook takes the address instead of a browser. SprachIndex is read at each click, so
    // changing it between the two turns de into en.
    d.OnOeffnen = [&geoeffnet](const QUrl& u) { geoeffnet.push_back(u); };
    d.SB_HomepageClick();
    SprachIndex = 1;
    d.SB_HomepageClick();
    ASSERT_EQ(geoeffnet.size(), 2u);
    EXPECT_TRUE(geoeffnet[0].scheme() == QLatin1String("https") || geoeffnet[0].scheme() == QLatin1String("http"));
    EXPECT_TRUE(geoeffnet[0].toString().endsWith(QStringLiteral("?language=de")));
    EXPECT_TRUE(geoeffnet[1].toString().endsWith(QStringLiteral("?language=en")));
    EXPECT_FALSE(InfoWert(QStringLiteral("Adresse")).isEmpty());
}

TEST(InfoDlgTest, SplashShowsOnlyThePictureWithItsBackgroundSeeThrough)
{
    TInfoDlg d;
    QPixmap bild(200, 100);
    bild.fill(QColor::fromRgb(TInfoDlg::TransparentFarbe));
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter p(&bild);
        p.fillRect(QRect(50, 25, 100, 50), Qt::darkBlue);
    }
    d.Titel->setPixmap(bild);
    d.Titel->resize(bild.size());
    d.MachKlein(false);
    d.resize(200, 300);
    d.Anordnen();
    EXPECT_TRUE(d.BisteKlein);
    EXPECT_TRUE(d.OKBtn->isHidden());
    // The window now ends where the year label begins, so the label and what stands below it are
    // cut off.
    EXPECT_EQ(d.height(), d.JahrLabel->y());
    // The frame and the picture stay; the background colour is cut away.
    EXPECT_TRUE(d.mask().contains(QPoint(100, 50)));
    EXPECT_TRUE(d.mask().contains(QPoint(1, 1)));
    // The blue area covers x 50 to 149 and y 25 to 74. (100, 50) lies in it, (20, 50) is
    // background, and (1, 1) has the background colour too but belongs to the frame.
    EXPECT_FALSE(d.mask().contains(QPoint(20, 50)));
}

} // namespace
