// Pictures of the value displays, written as PNG files into $TESSEL_SHOTS_DIR (skipped without
// it), in German (decimal comma) and English: the eight movements in three colour styles, the
// numeric displays, LED bars and light bars in their four orientations, counters and the meter's
// dialog.

#include "elements_testsupport.h"
#include "base/publics.h"
#include "hardware/ui/default_dlg.h"
#include "panel/elements/counter.h"
#include "panel/elements/ledbar.h"
#include "panel/elements/leuchtbalken.h"
#include "panel/elements/meter.h"
#include "panel/elements/numdisplay.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString wertShotsOrdner() { return qEnvironmentVariable("TESSEL_SHOTS_DIR"); }

// Several rounds of processEvents let show, layout and paint events run, along with events they
// post in turn, before the widget is grabbed. A failed save is reported but does not end the test.
void wertShotSpeichern(QWidget& w, const QString& name)
{
    w.show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QString datei = QDir(wertShotsOrdner()).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(w.grab().save(datei)) << datei.toStdString();
}

// Call this before opening the modal dialog, because the opening call blocks in its own event loop
// and only a timer can act during that time. If no modal window is active after 50 ms, it
// schedules itself again. Closing the dialog lets the blocked call return.
void wertShotDialog(const QString& Datei)
{
    // Datei is captured by value because this function has returned long before the timer fires.
    QTimer::singleShot(50, [Datei] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d) {
            wertShotDialog(Datei);
            return;
        }
        EXPECT_TRUE(d->grab().save(Datei));
        d->close();
    });
}

// Returns the widget it was given, so ownership stays with the caller.
QWidget* wertTafel(QWidget& t, int w, int h)
{
    t.resize(w, h);
    t.setAutoFillBackground(true);
    QPalette p = t.palette();
    p.setColor(QPalette::Window, QColor(0xD4, 0xD0, 0xC8));
    t.setPalette(p);
    return &t;
}

void wertLabel(QWidget& t, const QString& text, int x, int y, int w = 150)
{
    // The board owns the label and deletes it.
    auto* l = new QLabel(text, &t);
    l->setGeometry(x, y, w, 18);
}

// Each language pass writes four pictures: the meters, the numeric displays, the bars with the
// counters, and the meter's dialog. Each board lives in its own block, so its elements are gone
// before the next one is built.
TEST(WertAnzeigenShots, MetersDisplaysBarsCountersAndDialog)
{
    if (wertShotsOrdner().isEmpty())
        GTEST_SKIP() << "TESSEL_SHOTS_DIR not set";
    QDir().mkpath(wertShotsOrdner());
    // DecimalSeparator is global and outlives the test, so its value is kept here and put back
    // after the loop.
    const QChar trenner = DecimalSeparator;
    for (uint8_t sprache : {0, 1}) {
        // Language, locale and separator are all set before the elements of this pass are created
        // and given their values.
        ElSprache s(sprache);
        const bool deutsch = sprache == 0;
        QLocale::setDefault(deutsch ? QLocale(QLocale::German, QLocale::Germany) : QLocale(QLocale::English));
        DecimalSeparator = deutsch ? QLatin1Char(',') : QLatin1Char('.');
        const QString suffix = deutsch ? QStringLiteral("_de") : QStringLiteral("_en");

        // The eight movements (rows) in the three colour styles (columns).
        {
            QWidget tafel;
            // A label column of 170 and three columns of 190 make 740 wide. The last row starts at
            // 20 + 7 * 130 = 930 and its meters are 120 high, which ends exactly at the height of
            // 1050.
            wertTafel(tafel, 3 * 190 + 170, 8 * 130 + 10);
            // Needs fromUtf8 below because of the ß; the type names further down are plain ASCII.
            // The row order has to match TFarbStil, since the index is cast to it.
            const char* stile[3][2] = {{"schwarz", "black"}, {"weiß", "white"}, {"gelb", "yellow"}};
            for (int st = 0; st < 3; ++st)
                wertLabel(tafel, QString::fromUtf8(stile[st][deutsch ? 0 : 1]), 170 + st * 190, 0);
            // The order has to match TMesswerkType, because the row index is cast to that type;
            // otherwise the labels would name the wrong movements.
            const char* typen[8] = {"mwRund", "mwGerade", "mwGeradeRechts", "mwGeradeLinks",
                                    "mwAchseLinksUnten", "mwAchseRechtsUnten", "mwAchseLinksOben", "mwAchseRechtsOben"};
            for (int t = 0; t < 8; ++t) {
                wertLabel(tafel, QString::fromLatin1(typen[t]), 5, 20 + t * 130 + 50, 160);
                for (int st = 0; st < 3; ++st) {
                    auto* m = new TMeter(&tafel);
                    m->setTyp(TMesswerkType(t));
                    m->setFarbStil(TFarbStil(st));
                    m->setLendwert(0);
                    // With a scale from 0 to 2.5, the reading of 1.6 set below lies at 64 percent
                    // of the range.
                    m->setRendwert(2.5);
                    m->setEinheit(QStringLiteral("bar"));
                    m->setCaption(deutsch ? QStringLiteral("Druck") : QStringLiteral("Pressure"));
                    m->setTraegheit(0);
                    // The comparison relies on the four mwAchse types standing last in the
                    // enumeration.
                    const bool quadrat = t >= mwAchseLinksUnten, gerade = t == mwGeradeRechts || t == mwGeradeLinks;
                    // The mwAchse types get 120 x 120, the two sideways straight ones 180 x 80 and
                    // the remaining two 180 x 108.
                    m->SetBounds(170 + st * 190, 20 + t * 130, quadrat ? 120 : 180, quadrat ? 120 : gerade ? 80 : 108);
                    // The middle style, st == 1, keeps the background the meter was created with.
                    if (st == 0)
                        m->SetHintergrundfarbe(qRgb(0, 0, 0));
                    else if (st == 2)
                        m->SetHintergrundfarbe(qRgb(0xFF, 0xFF, 0xE1));
                    m->setMesswert(1.6);
                }
            }
            wertShotSpeichern(tafel, QStringLiteral("meter") + suffix);
        }

        // Numeric, LED and text displays; auto range; power off.
        {
            QWidget tafel;
            wertTafel(tafel, 560, 260);
            auto* n = new TNumDisplay(&tafel);
            n->SetBounds(10, 30, 200, 36);
            n->setValue(12.34);
            wertLabel(tafel, QStringLiteral("TNumDisplay 12.34"), 10, 10, 200);
            auto* a = new TNumDisplay(&tafel);
            // Set before the value, so that the value is already shown under this mode. The same
            // order holds for the Expo display below.
            a->AutoRange = true;
            a->SetBounds(230, 30, 200, 36);
            a->setValue(0.0015);
            wertLabel(tafel, QStringLiteral("AutoRange 0.0015 V"), 230, 10, 200);
            auto* l = new TLEDDisplay(&tafel);
            l->SetHintergrundfarbe(qRgb(0x20, 0x20, 0x20));
            l->setSchriftFarbe(qRgb(0xFF, 0x80, 0));
            l->SetBounds(10, 100, 200, 36);
            l->setEinheit(QStringLiteral("Hz"));
            l->setValue(-273.5);
            wertLabel(tafel, QStringLiteral("TLEDDisplay"), 10, 80, 200);
            auto* t = new TTDisplay(&tafel);
            t->SetBounds(230, 100, 200, 36);
            t->setUserText(deutsch ? QStringLiteral("Pumpe läuft") : QStringLiteral("Pump running"));
            wertLabel(tafel, QStringLiteral("TTDisplay"), 230, 80, 200);
            auto* aus = new TNumDisplay(&tafel);
            aus->SetBounds(10, 170, 200, 36);
            // The display receives a value before it is switched off, so the picture shows the off
            // state and not merely an empty display.
            aus->setValue(5);
            aus->setPower(false);
            wertLabel(tafel, deutsch ? QStringLiteral("ausgeschaltet") : QStringLiteral("power off"), 10, 150, 200);
            auto* e = new TNumDisplay(&tafel);
            e->SetBounds(230, 170, 200, 36);
            e->AnzeigeFormat.Options = TFormatOption::Expo;
            // In exponent form this is 1.23456 times ten to the fifth.
            e->setValue(123456.0);
            wertLabel(tafel, QStringLiteral("Expo"), 230, 150, 200);
            wertShotSpeichern(tafel, QStringLiteral("numdisplay") + suffix);
        }

        // LED bars and light bars in the four orientations, bar and dot.
        {
            QWidget tafel;
            wertTafel(tafel, 760, 420);
            const char* namen[4][2] = {{"Auf", "Up"}, {"Ab", "Down"}, {"Rechts", "Right"}, {"Links", "Left"}};
            for (int o = 0; o < 4; ++o) {
                // Orientations 0 and 1 are upright and stand side by side at x = 10 and 70; 2 and
                // 3 lie flat, one below the other at y = 30 and 70. The index is cast to
                // TOrientation, so the names must keep its order.
                const bool senkrecht = o < 2;
                const int x = senkrecht ? 10 + o * 60 : 140, y = senkrecht ? 30 : 30 + (o - 2) * 40;
                auto* b = new TLEDBAR(&tafel);
                b->setDecay(0);
                b->setOrientation(TOrientation(o));
                b->SetBounds(x, y, senkrecht ? 16 : 160, senkrecht ? 160 : 16);
                // The value goes up to 90 and then down to 65, so the picture also shows whatever
                // a fall from a higher value leaves on the bar.
                b->SetWert(0);
                b->SetWert(90);
                b->SetWert(65);
                wertLabel(tafel, QString::fromUtf8(namen[o][deutsch ? 0 : 1]), senkrecht ? x : x + 170, senkrecht ? 195 : y, 60);
                auto* lb = new TLeuchtbalken(&tafel);
                lb->setDecay(0);
                lb->setOrientation(TOrientation(o));
                // The light bars repeat the layout of the LED bars, moved 390 pixels to the right.
                lb->SetBounds(senkrecht ? 400 + o * 60 : 530, senkrecht ? 30 : 30 + (o - 2) * 40,
                              senkrecht ? 16 : 161, senkrecht ? 161 : 16);
                lb->SetWert(65);
            }
            auto* punkt = new TLEDBAR(&tafel);
            punkt->setDecay(0);
            punkt->setModus(Punkt);
            punkt->fTyp = Eckig;
            punkt->setLEDAnzahl(20);
            punkt->SetBounds(140, 130, 160, 16);
            punkt->setOrientation(LBrechts);
            // Bounds are given again after the orientation, so the bar ends at 160 x 16 whatever
            // setOrientation does to its size.
            punkt->SetBounds(140, 130, 160, 16);
            punkt->SetWert(70);
            wertLabel(tafel, deutsch ? QStringLiteral("Punkt") : QStringLiteral("Point"), 310, 130, 60);
            auto* lp = new TLeuchtbalken(&tafel);
            lp->setDecay(0);
            lp->setModus(Punkt);
            lp->setOrientation(LBrechts);
            lp->SetBounds(530, 130, 161, 16);
            lp->SetWert(45);
            wertLabel(tafel, QStringLiteral("TLEDBAR"), 10, 5, 200);
            wertLabel(tafel, QStringLiteral("TLeuchtbalken"), 400, 5, 200);
            // Counters.
            auto* c4 = new TCounter(&tafel);
            c4->SetBounds(10, 260, 100, 40);
            c4->setStand(1234);
            auto* c8 = new TCounter(&tafel);
            c8->setStellen(8);
            c8->SetBounds(150, 260, 200, 32);
            c8->setStand(-1);
            wertLabel(tafel, deutsch ? QStringLiteral("Zähler") : QStringLiteral("Counter"), 10, 240, 200);
            wertShotSpeichern(tafel, QStringLiteral("bars_counter") + suffix);
        }

        // The meter's dialog.
        {
            TDefault_Dlg dialog;
            // The registered dialog is a local object, so it has to be unregistered before this
            // block ends, or a dangling pointer would remain.
            SetDefaultDlg(&dialog);
            TMeter m;
            m.FUserEdit = true;
            m.setRendwert(2.5);
            // The timer must be armed first, since ShowDlg does not return until the dialog is
            // closed.
            wertShotDialog(QDir(wertShotsOrdner()).filePath(QStringLiteral("meter_dialog") + suffix + QStringLiteral(".png")));
            m.ShowDlg();
            SetDefaultDlg(nullptr);
        }
    }
    // The separator gets its saved value back, while the default locale ends as the C locale.
    DecimalSeparator = trenner;
    QLocale::setDefault(QLocale::c());
}

} // namespace
