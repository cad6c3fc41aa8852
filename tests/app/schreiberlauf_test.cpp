// The Y/t recorder in the main window's own run: a rising input recorded at 1 ms while a modal
// dialog is open for 2 s. The samples are the input's values at their own times; what the run
// did not compute (it waits for the dialog) is missing from the recording, never repeated.

#include "app_testsupport.h"
#include "components/analog/generatoren.h"
#include "components/analog/mathbauteile.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "panel/recorders/fpgraf.h"
#include "panel/schreiberbauteile.h"
#include "tests/support/platinebau.h"

#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

TIOBauteil* slNeu(TPlatine& s, const char* Klasse, QPoint p)
{
    return TestSetzen(s, dynamic_cast<TIOBauteil*>(ErzeugeBauteil(QString::fromLatin1(Klasse)).release()), p);
}

} // namespace

class SchreiberLauf : public AppTest {};

TEST_F(SchreiberLauf, ADialogDuringARecordingLeavesAGapNotCopies)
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

    f.cbSpeed->setCurrentIndex(0);
    f.StartSimulation();
    QEventLoop warten;
    QTimer::singleShot(100, &warten, [&] { g->OnREC(); });
    QTimer::singleShot(400, &warten, [&] {
        QDialog dialog(&f);
        QTimer::singleShot(2000, &dialog, &QDialog::accept);
        dialog.exec();
    });
    // The stop clears the element (a run's end resets it): the recording is taken before.
    std::deque<TKurvenpunkt> m;
    QTimer::singleShot(2900, &warten, [&] {
        m = g->Graf()->Messwerte[0];
        f.SB_StopClick();
        warten.quit();
    });
    warten.exec();

    ASSERT_GT(m.size(), 10u);
    for (size_t i = 1; i < m.size(); ++i) {
        EXPECT_GT(m[i].xValue, m[i - 1].xValue) << i;
        ASSERT_GT(m[i].yValue, m[i - 1].yValue) << "sample " << i << " at " << m[i].xValue << " s repeats the one before";
    }
}
