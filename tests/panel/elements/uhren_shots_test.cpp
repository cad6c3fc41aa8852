// Pictures of the clock elements (weekly and daily time switch, alarm clock, stopwatch) and of
// the switching-time dialog, written as PNG files into $TESSEL_SHOTS_DIR (skipped without it),
// in German and in English with the matching locale.

#include "panel/elements/schaltuhren.h"
#include "panel/elements/stopuhr.h"
#include "panel/elements/wecker.h"
#include "panel/elements/wochenuhrdlg.h"

#include "elements_testsupport.h"
#include "uhren_testhelper.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

QString uhrShotsOrdner() { return qEnvironmentVariable("TESSEL_SHOTS_DIR"); }

// Takes plain ints so that the tables below need no casts. Selected is not set here; the caller
// marks an entry afterwards.
TSchaltZeit uhrShotEintrag(int d, int h, int m, bool ein)
{
    TSchaltZeit z;
    z.Day = uint16_t(d);
    z.H = uint16_t(h);
    z.M = uint16_t(m);
    z.Einschalten = ein;
    return z;
}

TEST(UhrenShots, FacesAndTheSwitchingTimeDialog)
{
    if (uhrShotsOrdner().isEmpty())
        GTEST_SKIP() << "TESSEL_SHOTS_DIR not set";
    QDir().mkpath(uhrShotsOrdner());
    platform::ScopedFakeClock uhr;
    // Wednesday, 7 January 2026, 09:15:30 in Berlin. The fixed time keeps the clock faces the same
    // from run to run.
    UhrBerlin(uhr.clock, 2026, 1, uhrtag::Mittwoch, 9, 15, 30);
    // A default-constructed QLocale is a copy of the current default, so it has to be taken before
    // the loop replaces that default.
    const QLocale vorher;
    for (uint8_t sprache : {0, 1}) {
        // Language and locale are switched before any widget of this pass is built, because
        // elements pick up texts when they are created.
        ElSprache s(sprache);
        QLocale::setDefault(sprache == 0 ? QLocale(QLocale::German, QLocale::Germany)
                                         : QLocale(QLocale::English, QLocale::UnitedKingdom));
        const QString suffix = sprache == 0 ? QStringLiteral("_de") : QStringLiteral("_en");

        QWidget tafel;
        tafel.setAutoFillBackground(true);
        QPalette pal = tafel.palette();
        pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
        tafel.setPalette(pal);
        tafel.resize(600, 130);
        // The elements are children of tafel, which deletes them at the end of each pass.
        auto* woche = new TWochenSchaltuhr(&tafel);
        woche->setGeometry(10, 30, 140, 48);
        auto* tag = new TTagesSchaltuhr(&tafel);
        tag->setGeometry(160, 30, 140, 48);
        auto* wecker = new TSchaltUhr(&tafel);
        wecker->setGeometry(310, 30, 140, 48);
        wecker->SetAlarmZeit(6, 45, 0);
        wecker->WTag = 2;
        auto* stopp = new TStopUhr(&tafel);
        stopp->setGeometry(460, 30, 130, 32);
        stopp->Startzeit = 0;
        // 37,234,560,000 ticks / 10,000,000 per second = 3723.456 s, which is 1 h 2 min 3.456 s.
        // The fields are set directly, so PaintTime is called by hand afterwards.
        stopp->Messzeit = 37'234'560'000; // 3723.456 s at 10 MHz
        stopp->PaintTime();
        auto* stoppLauf = new TStopUhr(&tafel);
        stoppLauf->setGeometry(460, 70, 130, 32);
        stoppLauf->Running = true;
        stoppLauf->Messzeit = 37'234'560'000;
        stoppLauf->PaintTime();
        int x = 10;
        // The captions start at 10 and advance by 150, matching the columns at 10, 160, 310 and
        // 460. The running stopwatch gets none because it sits below the stopped one.
        for (TFP_Element* e : std::initializer_list<TFP_Element*>{woche, tag, wecker, stopp}) {
            auto* l = new QLabel(e->Hint(), &tafel);
            l->setGeometry(x, 8, 145, 18);
            x += 150;
        }
        // grab() renders the board with its children into a pixmap, so the board never has to be
        // shown.
        ASSERT_TRUE(tafel.grab().save(QDir(uhrShotsOrdner()).filePath(QStringLiteral("uhren") + suffix + ".png")));

        TWochenUhr_Dlg dlg;
        dlg.setWindowTitle(woche->Hint());
        // The entries and the selection mark must be in place before Vorbereiten; the check at the
        // end expects one list row for each of the five.
        dlg.Schaltzeiten = {uhrShotEintrag(2, 7, 30, true), uhrShotEintrag(2, 12, 0, false), uhrShotEintrag(4, 7, 30, true),
                            uhrShotEintrag(6, 18, 0, false), uhrShotEintrag(7, 9, 0, true)};
        dlg.Schaltzeiten[2].Selected = true;
        dlg.HintEdit->setText(woche->Hint());
        dlg.Vorbereiten();
        // Row 2 counts from zero and is the entry marked Selected above: day 4, 07:30, switching
        // on.
        dlg.ListClick(2);
        dlg.show();
        // Lets the pending show and layout events run, so that the picture has the final
        // arrangement.
        QApplication::processEvents();
        ASSERT_TRUE(dlg.grab().save(QDir(uhrShotsOrdner()).filePath(QStringLiteral("schaltzeiten") + suffix + ".png")));
        EXPECT_EQ(dlg.ZeitenListbox->count(), 5);
    }
    QLocale::setDefault(vorher);
}

} // namespace
