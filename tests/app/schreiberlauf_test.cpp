// The Y/t recorder in the main window's own run: a rising input recorded at 1 ms while a file
// dialog is open over the running circuit. The run goes on meanwhile: the passes keep their pace
// and the recording goes on through the dialog without a gap; its samples are the input's values
// at their own times.

#include "app_testsupport.h"
#include "components/analog/generatoren.h"
#include "components/analog/mathbauteile.h"
#include "core/grundbt.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "panel/recorders/fpgraf.h"
#include "panel/schreiberbauteile.h"
#include "tests/support/platinebau.h"

#include <QComboBox>
#include <QApplication>
#include <QFileDialog>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>

namespace {

TIOBauteil* slNeu(TPlatine& s, const char* Klasse, QPoint p)
{
    return TestSetzen(s, dynamic_cast<TIOBauteil*>(ErzeugeBauteil(QString::fromLatin1(Klasse)).release()), p);
}

// Counts the passes (the run's own count starts again every second).
class SlPassZaehler : public TGrundBT {
public:
    void Simuliere() override { ++Paesse; }
    int64_t Paesse = 0;
};

} // namespace

class SchreiberLauf : public AppTest {};

TEST_F(SchreiberLauf, AFileDialogOverTheRunKeepsThePassesAndTheRecordingGoing)
{
    TestForm1& f = zeige();
    TPlatine& s = *f.HauptSchaltung;
    // A rising sawtooth: 0.02 Hz, 5 V, so it rises through the whole run, even a slow one.
    TIOBauteil* sg = slNeu(s, "TBTFktGenerator", QPoint(600, 400));
    for (int e = 0; e < 2; ++e) {
        auto* w = static_cast<TBTFest*>(slNeu(s, "TBTFest", QPoint(100, 200 + 300 * e)));
        w->Wert = e == 0 ? 0.02L : 5.0L;
        TestDraht(s, w->A_Pin[0]->Pos, sg->E_Pin[size_t(e)]->Pos, 400 + 20 * e);
    }
    TIOBauteil* yt = slNeu(s, "TBTGraf", QPoint(1400, 200));
    TestDraht(s, sg->A_Pin[size_t(TBTFktGenerator::A_SUP)]->Pos, yt->E_Pin[2]->Pos, 1000);
    // The element comes with reading.
    const QString datei = ordner.datei(QStringLiteral("yt.prj"));
    ASSERT_TRUE(f.SaveProjectFile(datei));
    ASSERT_TRUE(f.LoadProjectFile(datei, false));
    TBTGraf* g = nullptr;
    for (TBauteil* b : f.HauptSchaltung->BauteilListe)
        if (auto* x = dynamic_cast<TBTGraf*>(b))
            g = x;
    ASSERT_TRUE(g && g->Graf());
    g->Graf()->CBTimeBaseIndex = 0; // 1 ms
    auto* zaehler = new SlPassZaehler;
    f.HauptSchaltung->BauteilAufnehmen(zaehler);

    // Fast mode and slow mode. Each span of the run (before the dialog, with it open, after it)
    // lasts until the recording has taken `proSpanne` samples in it, so a run that the dialog
    // held would never close it; the spans are then set against each other by what the run
    // counted, not by the clock.
    constexpr size_t proSpanne = 1200;
    for (const bool schnell : {true, false}) {
        f.cbSpeed->setCurrentIndex(schnell ? 0 : 1);
        f.StartSimulation();
        ASSERT_TRUE(SimLaeuft);
        auto anzahl = [g] { return g->Graf()->Messwerte[0].size(); };
        auto zuletzt = [g] { return g->Graf()->Messwerte[0].empty() ? -1.0L : g->Graf()->Messwerte[0].back().xValue; };
        // Passes and samples at the start of the recording and at the end of each span.
        int64_t n[4] = {};
        size_t k[4] = {};
        bool offen = false, abgelaufen = false;
        // The recording's time when the dialog opened and when it closed.
        long double tAuf = -1, tZu = -1;
        std::deque<TKurvenpunkt> m;
        QEventLoop warten;
        // Time as the test's own 5 ms timer counts it, a tick as the events are served: after a
        // stall of the machine one tick comes, not the stall's worth, where the recording's own
        // clock jumps. The ticks with the dialog open and after it, and the most ticks in a row
        // with the dialog open in which the recording took no sample.
        enum class Spanne { Vorher, Offen, Danach, Aus } spanne = Spanne::Vorher;
        int64_t ticksOffen = 0, ticksDanach = 0, leer = 0, leerMeist = 0;
        size_t gesehen = 0;
        QTimer blick;
        blick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&blick, &QTimer::timeout, [&] {
            const size_t a = anzahl();
            if (spanne == Spanne::Offen) {
                ++ticksOffen;
                leer = a == gesehen ? leer + 1 : 0;
                leerMeist = std::max(leerMeist, leer);
            } else if (spanne == Spanne::Danach) {
                ++ticksDanach;
            }
            gesehen = a;
        });
        // Calls `fertig` once the recording has taken `proSpanne` samples since `k`.
        auto nachSpanne = [&](QObject* besitzer, size_t seit, std::function<void()> fertig) {
            auto* t = new QTimer(besitzer);
            QObject::connect(t, &QTimer::timeout, besitzer, [=, &anzahl] {
                if (anzahl() >= seit + proSpanne) {
                    t->stop();
                    t->deleteLater();
                    fertig();
                }
            });
            t->start(5);
        };
        // A run that stands still ends the test instead of hanging it.
        QTimer::singleShot(120'000, &warten, [&] {
            abgelaufen = true;
            warten.quit();
        });
        QTimer::singleShot(100, &warten, [&] {
            g->OnREC();
            n[0] = zaehler->Paesse;
            k[0] = anzahl();
            nachSpanne(&warten, k[0], [&] {
                n[1] = zaehler->Paesse;
                k[1] = anzahl();
                QFileDialog dialog(&f, QStringLiteral("Öffnen"), ordner.pfad());
                dialog.setOption(QFileDialog::DontUseNativeDialog);
                tAuf = zuletzt();
                gesehen = anzahl();
                spanne = Spanne::Offen;
                nachSpanne(&dialog, k[1], [&] {
                    offen = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
                    n[2] = zaehler->Paesse;
                    k[2] = anzahl();
                    tZu = zuletzt();
                    spanne = Spanne::Danach;
                    dialog.reject();
                });
                dialog.exec();
                if (abgelaufen)
                    return;
                nachSpanne(&warten, k[2], [&] {
                    n[3] = zaehler->Paesse;
                    k[3] = anzahl();
                    spanne = Spanne::Aus;
                    // The stop clears the element (a run's end resets it): the recording is taken before.
                    m = g->Graf()->Messwerte[0];
                    f.SB_StopClick();
                    warten.quit();
                });
            });
        });
        blick.start(5);
        warten.exec();
        blick.stop();
        if (abgelaufen)
            f.SB_StopClick();
        ASSERT_FALSE(abgelaufen) << "the recording stood still; samples " << anzahl() << (schnell ? " (fast)" : " (slow)");

        EXPECT_TRUE(offen) << schnell;
        // The passes went on with the dialog open as they did without it: counted a sample, the
        // passes in the dialog's span are no fewer than a quarter of those in the poorer span
        // beside it (a run that only the recorder's own tick drove under the dialog would make
        // one pass a sample).
        auto jeProbe = [&](int i) { return double(n[i + 1] - n[i]) / double(k[i + 1] - k[i]); };
        ASSERT_GE(k[3], k[2] + proSpanne);
        ASSERT_GE(k[2], k[1] + proSpanne);
        ASSERT_GE(k[1], k[0] + proSpanne);
        EXPECT_GE(jeProbe(1), 0.25 * std::min(jeProbe(0), jeProbe(2)))
            << "passes a sample before " << jeProbe(0) << ", with the dialog " << jeProbe(1) << ", after "
            << jeProbe(2) << (schnell ? " (fast)" : " (slow)");
        // Counted on the test's ticks: with the dialog open the recording takes no fewer than a
        // quarter of the samples a tick it takes after it. A slow run makes one pass a sample in
        // every span, so only this shows its passes slowed down under the dialog.
        ASSERT_GT(ticksOffen, 0) << schnell;
        ASSERT_GT(ticksDanach, 0) << schnell;
        const double jeTickOffen = double(k[2] - k[1]) / double(ticksOffen);
        const double jeTickDanach = double(k[3] - k[2]) / double(ticksDanach);
        EXPECT_GE(jeTickOffen, 0.25 * jeTickDanach)
            << "samples a tick with the dialog " << jeTickOffen << " in " << ticksOffen << " ticks, after it "
            << jeTickDanach << " in " << ticksDanach << (schnell ? " (fast)" : " (slow)");

        ASSERT_GE(m.size(), 3 * proSpanne);
        for (size_t i = 1; i < m.size(); ++i) {
            EXPECT_GT(m[i].xValue, m[i - 1].xValue) << i;
            ASSERT_GT(m[i].yValue, m[i - 1].yValue) << "sample " << i << " at " << m[i].xValue << " s repeats the one before";
            // Every sample at a tick of its own: a multiple of the 1 ms time base.
            const double ms = double(m[i].xValue) * 1000;
            ASSERT_NEAR(ms, std::round(ms), 1e-3) << "sample " << i;
        }
        // A run the dialog held for a while would leave one gap over most of the dialog's time;
        // the samples are spread over it instead.
        ASSERT_GT(tZu, tAuf) << schnell;
        EXPECT_LT(double(leerMeist), 0.5 * double(ticksOffen))
            << leerMeist << " ticks in a row without a sample" << (schnell ? " (fast)" : " (slow)");
        // Every sample holds the value of its own time: the sawtooth rises at one slope, so a
        // value taken late (or kept from before) under a later time would show a flatter one.
        const double steigung = double(m.back().yValue - m.front().yValue) / double(m.back().xValue - m.front().xValue);
        ASSERT_GT(steigung, 0) << schnell;
        for (size_t i = 1; i < m.size(); ++i) {
            const double dx = double(m[i].xValue - m[i - 1].xValue);
            if (dx >= 0.02)
                EXPECT_NEAR(double(m[i].yValue - m[i - 1].yValue) / dx, steigung, 0.2 * steigung)
                    << "sample " << i << " at " << m[i].xValue << " s, " << dx << " s after the one before";
        }
    }
}
