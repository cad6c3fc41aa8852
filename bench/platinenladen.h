#pragma once
// Saving a sheet as a project does, and loading a saved sheet into a fresh one as a loader does
// (read, deselect, tidy the wiring), timed per iteration; freeing the sheet is not timed.

#include "base/typedstream.h"
#include "core/platine.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <memory>

inline size_t BenchPlatineLaden(benchmark::State& state, const QString& Pfad)
{
    size_t objekte = 0;
    for (auto _ : state) {
        auto neu = std::make_unique<TPlatine>();
        QFile f(Pfad);
        if (!f.open(QIODevice::ReadOnly))
            break;
        {
            TReader R(f, 2000);
            neu->ReadFromStream(f, R, 47);
        }
        neu->AllesMarkieren(false);
        neu->OptimiereGeladeneDatei();
        objekte = neu->BauteilListe.size();
        state.PauseTiming();
        neu.reset();
        state.ResumeTiming();
    }
    return objekte;
}

inline void BenchPlatineSpeichern(TPlatine& S, const QString& Pfad)
{
    QFile f(Pfad);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    TWriter W(f, 2000);
    S.WriteToStream(f, W, false);
    W.FlushBuffer();
}
