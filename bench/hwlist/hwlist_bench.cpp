// The hardware list with 10,000 devices: reading and ordering the table, opening the window,
// one filter change, and the whole report to PDF.

#include "hwlist/hardwareform.h"
#include "hwlist/geraetemodell.h"
#include "hwlist/qrform1.h"
#include "tests/hwlist/dbffixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times the device list from table file to window and PDF. tabellenOrdner() writes the 10,000-row
// table into a temporary folder on its first call and returns the same folder afterwards, so the
// writing falls to whichever benchmark asks first. BM_LoadFilterSort and BM_ReportToPdf load the
// file themselves, while the window benchmarks pass the folder to the form. The folder is removed
// at program exit.
QTemporaryDir& tabellenOrdner()
{
    static QTemporaryDir dir;
    static const bool geschrieben = [] {
        static const char* const hersteller[] = {"Acme", "Zeta", "O'Brien", "Bäcker", "Kappa", "Mu", "Nu"};
        static const char* const anschluss[] = {"USB", "LPT", "RS232", "PCI", "LAN"};
        // Rows are given c_str() pointers into these strings; reserving room for 10,000 keeps the
        // strings from moving, so earlier pointers stay valid.
        static std::vector<std::string> namen;
        namen.reserve(10000);
        std::vector<hwtest::Zeile> zeilen;
        for (int i = 0; i < 10000; ++i) {
            namen.push_back("Board " + std::to_string(i));
            // Remainders vary the cells: row 9 gets O'Brien, LAN, "8", "24", "100" and "1"; row 8
            // gets Zeta and PCI with those four empty.
            zeilen.push_back({hersteller[i % 7], namen.back().c_str(), anschluss[i % 5], i % 2 ? "8" : "", "", i % 3 ? "" : "24",
                              "4", "", "", "", "", "SIM", "", i % 4 ? "100" : "", "", i % 9 ? "" : "1"});
        }
        return hwtest::schreibeTabelle(dir.path(), zeilen);
    }();
    (void)geschrieben;
    return dir;
}

void BM_LoadFilterSort(benchmark::State& state)
{
    const QString datei = tabellenOrdner().filePath("DEVICES.DBF");
    TGeraeteFilter f;
    f.gefuellt.push_back({TFeld::VORRAK});
    const TFeld ordnung = TFeld::MANUFACT;
    for (auto _ : state) {
        TGeraeteTabelle t;
        t.lade(datei);
        benchmark::DoNotOptimize(t.auswahl(f, &ordnung));
    }
}
BENCHMARK(BM_LoadFilterSort)->Unit(benchmark::kMillisecond);

void BM_OpenWindow(benchmark::State& state)
{
    for (auto _ : state) {
        // Declaration order matters: the form is destroyed before the report and table it was
        // given. Teardown is timed too.
        TGeraeteTabelle t;
        TQRForm1 report(t);
        TForm_Hardware form(report, t, tabellenOrdner().path(), false, 1);
        form.cb_Vorrak->setChecked(true);
        form.show();
        benchmark::DoNotOptimize(form.modell().rowCount());
    }
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

void BM_FilterChange(benchmark::State& state)
{
    TGeraeteTabelle t;
    TQRForm1 report(t);
    TForm_Hardware form(report, t, tabellenOrdner().path(), false, 1);
    form.show();
    for (auto _ : state) {
        // Flipping the box gives ApplyFilter() a changed state each time, so the mean covers both
        // directions.
        form.cb_DI->setChecked(!form.cb_DI->isChecked());
        form.ApplyFilter();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond);

void BM_ReportToPdf(benchmark::State& state)
{
    TGeraeteTabelle t;
    t.lade(tabellenOrdner().filePath("DEVICES.DBF"));
    TQRForm1 report(t);
    report.gruppe = TFeld::MANUFACT;
    // gruppe must be set before this, as it is also the sort field that brings rows of one maker
    // together.
    report.zeilen = t.auswahl({}, &*report.gruppe);
    for (auto _ : state)
        report.speicherePdf(tabellenOrdner().filePath("report.pdf"));
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // QApplication picks its platform plugin in the constructor, so this has to come first; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
