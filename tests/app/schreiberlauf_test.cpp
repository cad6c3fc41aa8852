// The Y/t recorder in the main window's own run: a rising input recorded at 1 ms while a file
// dialog is open over the running circuit. The run goes on meanwhile: the recording goes on
// through the dialog without a gap, and its samples are the input's values at their own times.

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
#include <deque>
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
    // A rising sawtooth: 0.1 Hz, 5 V, so it rises through the whole run.
    TIOBauteil* sg = slNeu(s, "TBTFktGenerator", QPoint(600, 400));
    for (int e = 0; e < 2; ++e) {
        auto* w = static_cast<TBTFest*>(slNeu(s, "TBTFest", QPoint(100, 200 + 300 * e)));
        w->Wert = e == 0 ? 0.1L : 5.0L;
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

    // Fast mode with the 2 s of the dialog, slow mode with 1 s. Judged by what the recording
    // holds: samples on through the dialog's time, each one new, no gap.
    for (const int fensterMs : {2000, 1000}) {
        const bool schnell = fensterMs == 2000;
        f.cbSpeed->setCurrentIndex(schnell ? 0 : 1);
        f.StartSimulation();
        ASSERT_TRUE(SimLaeuft);
        int64_t n1 = 0, n2 = 0;
        bool offen = false;
        // The recording's time when the dialog opened and when it closed.
        long double tAuf = -1, tZu = -1;
        auto zuletzt = [g] { return g->Graf()->Messwerte[0].empty() ? -1.0L : g->Graf()->Messwerte[0].back().xValue; };
        QEventLoop warten;
        QTimer::singleShot(100, &warten, [&] { g->OnREC(); });
        QTimer::singleShot(100 + fensterMs, &warten, [&] {
            n1 = zaehler->Paesse;
            QFileDialog dialog(&f, QStringLiteral("Öffnen"), ordner.pfad());
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            QTimer::singleShot(fensterMs, &dialog, [&] {
                offen = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
                tZu = zuletzt();
                dialog.reject();
            });
            tAuf = zuletzt();
            dialog.exec();
            n2 = zaehler->Paesse;
        });
        // The stop clears the element (a run's end resets it): the recording is taken before.
        std::deque<TKurvenpunkt> m;
        QTimer::singleShot(3 * fensterMs + 400, &warten, [&] {
            m = g->Graf()->Messwerte[0];
            f.SB_StopClick();
            warten.quit();
        });
        warten.exec();

        EXPECT_TRUE(offen) << schnell;
        EXPECT_GT(n2, n1) << schnell;
        ASSERT_GT(m.size(), 10u);
        double luecke = 0;
        size_t imDialog = 0;
        for (size_t i = 1; i < m.size(); ++i) {
            EXPECT_GT(m[i].xValue, m[i - 1].xValue) << i;
            ASSERT_GT(m[i].yValue, m[i - 1].yValue) << "sample " << i << " at " << m[i].xValue << " s repeats the one before";
            // Over the dialog's time (making the dialog, before it, is the test's own work).
            if (m[i].xValue > tAuf && m[i - 1].xValue < tZu)
                luecke = std::max(luecke, double(m[i].xValue - m[i - 1].xValue));
            if (m[i].xValue > tAuf && m[i].xValue <= tZu)
                ++imDialog;
        }
        // The recording went on while the dialog was open.
        ASSERT_GE(tAuf, 0.0L) << schnell;
        EXPECT_GT(imDialog, 10u) << schnell;
        // A run held by the dialog would leave one gap as long as the dialog while it was open; a
        // busy machine may delay a tick, not for that long.
        EXPECT_LT(luecke, 0.5 * fensterMs / 1000) << (schnell ? "fast" : "slow");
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
