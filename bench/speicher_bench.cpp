// 100 RAMs reading (R/W high) with an address that changes every pass, wired by hand to one
// counting source; items are component passes. And a run start of a 64 KB RAM that loads its
// content file.

#include "components/logic/speicher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class SpeicherBenchQuelle : public TIOBauteil {
public:
    SpeicherBenchQuelle()
    {
        SetAusgangsAnz(9); // 8 address bits and R/W
        for (TBauteilPin* p : A_Pin)
            p->VerbundeneAusgaenge = {p};
    }
    void Simuliere() override
    {
        ++fAdresse;
        for (int32_t k = 0; k < 8; ++k)
            SetBoolean(k, (fAdresse >> k) & 1u);
        SetBoolean(8, true);
    }

private:
    uint32_t fAdresse = 0;
};

void SpeicherBenchRamPass(benchmark::State& state)
{
    SpeicherBenchQuelle q;
    std::vector<std::unique_ptr<TBTRAM>> rams;
    for (int i = 0; i < 100; ++i) {
        auto r = std::make_unique<TBTRAM>();
        for (int32_t k = 0; k < 8; ++k)
            r->E_Pin[size_t(k)]->ConnectedTo = q.A_Pin[size_t(k)];
        r->E_Pin[16]->ConnectedTo = q.A_Pin[8];
        for (int a = 0; a < 256; ++a)
            r->Data[size_t(a)] = uint8_t(a * 31 + i);
        r->Reset();
        rams.push_back(std::move(r));
    }
    for (auto _ : state) {
        q.Simuliere();
        for (auto& r : rams)
            r->Simuliere();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(SpeicherBenchRamPass);

void SpeicherBenchAutoLoad(benchmark::State& state)
{
    QTemporaryDir d;
    const QString pfad = d.filePath(QStringLiteral("inhalt.hex"));
    std::vector<uint8_t> inhalt(SpeicherMaxBytes);
    for (size_t i = 0; i < inhalt.size(); ++i)
        inhalt[i] = uint8_t(i * 7);
    SpeicherDateiSchreiben(pfad, inhalt.data(), SpeicherMaxBytes);
    TBTRAM ram;
    ram.SetEingangsAnz(25);
    ram.AutoLoad = true;
    ram.Datei = pfad;
    for (auto _ : state) {
        ram.Reset();
        benchmark::DoNotOptimize(ram.Data[65535]);
    }
    state.SetLabel("64 KB RAM, Reset with AutoLoad");
}
BENCHMARK(SpeicherBenchAutoLoad)->Unit(benchmark::kMillisecond);

} // namespace
