// The memory editor's grid at 64 KB: filling it in each display (binary is one row a byte, so
// 65,536 rows of 8 cells), and switching from hexadecimal to binary display as the user does.

#include "base/publics.h"
#include "base/translate.h"
#include "components/logic/ui/speichereditor.h"

#include <QApplication>
#include <QTableWidget>
#include <benchmark/benchmark.h>

namespace {

void SpeicherEditorBenchGrid(benchmark::State& state)
{
    THexEditor e;
    e.cb_GroesseChange(8);
    for (int32_t i = 0; i < SpeicherMaxBytes; ++i)
        e.Daten[size_t(i)] = uint8_t(i * 13);
    e.HexEditMode = THexEditMode(state.range(0));
    for (auto _ : state) {
        e.SetGrid();
        benchmark::DoNotOptimize(e.HexGrid->rowCount());
    }
    static const char* const namen[] = {"hex", "binary", "decimal"};
    state.SetLabel(std::string("64 KB, ") + namen[state.range(0)]);
}
BENCHMARK(SpeicherEditorBenchGrid)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void SpeicherEditorBenchUmschalten(benchmark::State& state)
{
    THexEditor e;
    e.cb_GroesseChange(8);
    e.show();
    for (auto _ : state) {
        e.RB_HexClick(THexEditMode::Bin);
        e.RB_HexClick(THexEditMode::Hex);
        QApplication::processEvents();
    }
    state.SetLabel("64 KB, hex to binary and back, shown");
}
BENCHMARK(SpeicherEditorBenchUmschalten)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitTranslations();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
