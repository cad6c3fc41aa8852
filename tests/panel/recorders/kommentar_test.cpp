/*
 * Drives a chart's text labels through mouse events and through their modal edit dialog. The
 * fixture shows a graph whose range makes one pixel about one unit, so expected values can be read
 * off the click positions. A label keeps its place as axis values, and the tests compare these
 * with its pixels after zooms and a drag. Dialog steps are queued with WhenModal before Bearbeiten
 * is called, since that call does not return until the dialog has closed.
 */
#include "panel/recorders/kommentar.h"

#include "base/publics.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/raster.h"
#include "recorders_testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class KommentarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g.resize(442, 331); // plot area 400 x 294
        g.SetTimeMode(tmNone);
        g.setRange(0, 399, 0, 293);
        g.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    }
    // SchriftWaehlen is static, so the replacement set by the font test would reach later tests.
    // vorher took the original when the fixture was built, before the test body ran.
    void TearDown() override { TKommentarDlg::SchriftWaehlen = vorher; }

    TKommentar* neu(QPoint p)
    {
        g.Raster->NeuerKommentar(p.x(), p.y());
        return g.Raster->KommentarListe.isEmpty() ? nullptr : g.Raster->KommentarListe.last();
    }
    // The label sits at the pixels of its value position.
    void erwarteAmPlatz(const TKommentar* k)
    {
        EXPECT_EQ(k->x(), g.Raster->xPixelPos(k->realLeft) + g.Raster->x());
        EXPECT_EQ(k->y(), g.Raster->yPixelPos(k->realTop) + g.Raster->y());
    }

    TGraf g;
    std::function<bool(QFont&, QWidget*)> vorher = TKommentarDlg::SchriftWaehlen;
};

TEST_F(KommentarTest, DoubleClickMakesALabelOnlyWhileStopped)
{
    g.Raster->Running = true;
    QTest::mouseDClick(g.Raster, Qt::LeftButton, {}, QPoint(99, 0));
    EXPECT_TRUE(g.Raster->KommentarListe.isEmpty());
    g.Raster->Running = false;
    QTest::mouseDClick(g.Raster, Qt::LeftButton, {}, QPoint(99, 0));
    ASSERT_EQ(g.Raster->KommentarListe.size(), 1);
    const TKommentar* k = g.Raster->KommentarListe[0];
    EXPECT_EQ(k->text(), QStringLiteral("x=100 ; y=293"));
    EXPECT_EQ(k->parentWidget(), g.Raster);
    EXPECT_DOUBLE_EQ(double(k->PunktX), 100.0);
    // The click is at pixel 99, and the label's left edge is kept as the value of pixel 109, ten
    // to the right. PunktX keeps the value of the clicked point itself, here 100.
    EXPECT_DOUBLE_EQ(double(k->realLeft), double(g.Raster->xRealPos(109)));
    erwarteAmPlatz(k);
}

TEST_F(KommentarTest, LabelsKeepTheirValuePlaceThroughZoomsAndAfterADrag)
{
    TKommentar* k = neu({100, 100});
    ASSERT_NE(k, nullptr);
    g.setRange(50, 250, 20, 180);
    erwarteAmPlatz(k);
    g.ZoomXMinus();
    erwarteAmPlatz(k);

    const QPoint vorher = k->pos();
    // Both points are relative to the label, so going from (2, 2) to (22, 12) must shift it by
    // (20, 10), counted once although the release repeats the point.
    QTest::mousePress(k, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(k, QPoint(22, 12));
    QTest::mouseRelease(k, Qt::LeftButton, {}, QPoint(22, 12));
    EXPECT_EQ(k->pos(), vorher + QPoint(20, 10));
    const long double links = k->realLeft;
    EXPECT_DOUBLE_EQ(double(links), double(g.Raster->xRealPos(k->x() - g.Raster->x())));
    g.ZoomPlus();
    g.setRange(0, 399, 0, 293);
    // Compared without tolerance: a zoom may work out new pixels from realLeft but must not write
    // a rounded pixel back into it.
    EXPECT_EQ(k->realLeft, links);
    erwarteAmPlatz(k);
}

TEST_F(KommentarTest, DialogReadsNumbersOnlyOnOk)
{
    TKommentar* k = neu({100, 100});
    const long double punkt = k->PunktX;
    const QString text = k->text();
    // Cancel reads nothing, whatever the edits hold.
    WhenModal<TKommentarDlg>([](TKommentarDlg* d) {
        d->xEdit->setText(QStringLiteral("abc"));
        d->KommentarEdit->setText(QStringLiteral("neu"));
        d->Button2->click();
    });
    k->Bearbeiten();
    EXPECT_EQ(k->PunktX, punkt);
    EXPECT_EQ(k->text(), text);

    // OK with a non-number stays open and says so; a number then closes it.
    bool blieb = false;
    QString meldung;
    // The script runs while Bearbeiten below is still waiting, so its findings go into locals that
    // are checked after the return.
    WhenModal<TKommentarDlg>([&](TKommentarDlg* d) {
        d->yEdit->setText(QStringLiteral("1x"));
        d->Button1->click();
        blieb = d->isVisible();
        meldung = d->Meldung->text();
        // y is typed with the separator in force and x with a point; both spellings must be read.
        d->yEdit->setText(QString(QStringLiteral("12.5")).replace(QLatin1Char('.'), DecimalSeparator));
        d->xEdit->setText(QStringLiteral("7.25"));
        d->KommentarEdit->setText(QStringLiteral("Spitze"));
        d->Button1->click();
    });
    k->Bearbeiten();
    EXPECT_TRUE(blieb);
    EXPECT_TRUE(meldung.contains(QStringLiteral("1x"))) << meldung.toStdString();
    EXPECT_DOUBLE_EQ(double(k->PunktY), 12.5);
    EXPECT_DOUBLE_EQ(double(k->PunktX), 7.25);
    EXPECT_EQ(k->text(), QStringLiteral("Spitze"));
    EXPECT_FALSE(k->DeleteFlag);

    // Blanks around a number are dropped and exponents are read, while inf, an empty text and
    // grouped thousands are refused.
    const struct {
        const char* text;
        bool ok;
        double wert;
    } zahlen[] = {{"3", true, 3}, {" -0.5 ", true, -0.5}, {"1e3", true, 1000}, {"", false, 0},
                  {"1.2.3", false, 0}, {"inf", false, 0}, {"1,000.5", false, 0}};
    for (const auto& z : zahlen) {
        double w = 0;
        EXPECT_EQ(KommentarZahl(QString::fromLatin1(z.text), w), z.ok) << z.text;
        if (z.ok)
            EXPECT_DOUBLE_EQ(w, z.wert) << z.text;
    }
}

// The font is edited on a copy: Cancel leaves the label's font, OK gives it the new one.
TEST_F(KommentarTest, FontChangesReachTheLabelOnOkOnly)
{
    TKommentar* k = neu({100, 100});
    TKommentarDlg::SchriftWaehlen = [](QFont& f, QWidget*) {
        f.setBold(true);
        return true;
    };
    // Cancel has to come first: once OK has made the label's font bold, a leak from the edited
    // copy could no longer be seen.
    WhenModal<TKommentarDlg>([](TKommentarDlg* d) {
        d->FontBtn->click();
        d->Button2->click();
    });
    k->Bearbeiten();
    EXPECT_FALSE(k->font().bold());
    WhenModal<TKommentarDlg>([](TKommentarDlg* d) {
        d->FontBtn->click();
        d->Button1->click();
    });
    k->Bearbeiten();
    EXPECT_TRUE(k->font().bold());
}

TEST_F(KommentarTest, DeletedLabelsGoAfterTheTimerEveryOne)
{
    TKommentar* a = neu({100, 100});
    TKommentar* b = neu({200, 150});
    TKommentar* c = neu({300, 50});
    WhenModal<TKommentarDlg>([](TKommentarDlg* d) { d->BitBtn1->click(); });
    a->Bearbeiten();
    // Not inside the label's own event.
    EXPECT_EQ(g.Raster->KommentarListe.size(), 3);
    EXPECT_TRUE(a->DeleteFlag);
    EXPECT_TRUE(g.Raster->DeleteTimer.isActive());
    // A second mark while the timer runs is not lost.
    b->DeleteFlag = true;
    // Reports the second label by hand through the callback, with its flag already set. The wait
    // below ends when a and b have both left the list.
    b->fOnDelete(b);
    EXPECT_TRUE(QTest::qWaitFor([&] { return g.Raster->KommentarListe.size() == 1; }, 2000));
    EXPECT_EQ(g.Raster->KommentarListe[0], c);
    EXPECT_FALSE(g.Raster->DeleteTimer.isActive());
}

} // namespace
