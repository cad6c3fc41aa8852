// SNMP drivers against Debian's snmpd on loopback: the round trip of one GET as the pass sees it
// (sent in one pass, handed on in a later one), and the pass rate of a 1,000-gate circuit while
// ten drivers poll the agent every 100 ms and ten poll a port that never answers, against the
// circuit's bare rate.

#include "components/logic/gatter.h"
#include "core/platine.h"
#include "core/segment.h"
#include "drivers/net/teracom.h"
#include "platform/clock.h"
#include "tests/drivers/net/snmp_testhelper.h"
#include "tests/support/serialkit.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <memory>
#include <vector>

namespace {

std::map<QString, QString> snmpBenchWerte()
{
    const QString ent = QStringLiteral(".1.3.6.1.4.1.38783");
    return {{ent + QStringLiteral(".3.2.0"), QStringLiteral("integer 1")},
            {ent + QStringLiteral(".3.1.0"), QStringLiteral("integer 0")},
            {ent + QStringLiteral(".3.4.0"), QStringLiteral("integer 123")},
            {ent + QStringLiteral(".3.5.0"), QStringLiteral("integer 254")},
            {ent + QStringLiteral(".3.6.0"), QStringLiteral("integer 456")}};
}

std::unique_ptr<TTeracomSNMP> snmpBenchTreiber(uint16_t port, int32_t delay)
{
    auto d = std::make_unique<TTeracomSNMP>(TTeracomTyp::TCW112);
    d->Host = QStringLiteral("127.0.0.1");
    d->Port = port;
    d->RequestDelay = delay;
    return d;
}

void BM_SnmpGetRundlauf(benchmark::State& state)
{
    serialkit::ensureApplication();
    snmptest::SnmpAgent agent(QStringLiteral("38783"), snmpBenchWerte());
    if (!agent.ok()) {
        state.SkipWithError("snmpd did not start");
        return;
    }
    auto d = snmpBenchTreiber(agent.port(), 0);
    d->SimStart();
    for (auto _ : state) {
        const uint64_t n = d->Beantwortet + d->OhneAntwort;
        QElapsedTimer t;
        t.start();
        while (d->Beantwortet + d->OhneAntwort == n && t.elapsed() < 6000) {
            QCoreApplication::processEvents();
            d->MachEsJetzt();
        }
    }
    if (d->OhneAntwort > 0)
        state.SkipWithError("queries without answer");
    d->SimStop();
}
BENCHMARK(BM_SnmpGetRundlauf)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The gate chain of the pass benchmarks: a clock inverter and 1,000 gates, each fed by the one
// before it and by the clock.
struct SnmpBenchSchaltung {
    TPlatine Platine;
    int anzahl = 0;
    template <class T> T* neu()
    {
        auto* b = new T;
        const int n = anzahl++;
        b->verschieben(QPoint(300 + (n % 90) * 220, 300 + (n / 90) * 220) - b->Pos);
        Platine.BauteilAufnehmen(b);
        return b;
    }
    void draht(TIOBauteil& von, int aus, TIOBauteil& nach, int ein)
    {
        auto* s = new TSegment;
        s->Start = von.A_Pin[size_t(aus)]->Pos;
        s->Stop = nach.E_Pin[size_t(ein)]->Pos;
        Platine.BauteilAufnehmen(s);
    }
    SnmpBenchSchaltung()
    {
        Platine.NoPaint = true;
        auto* takt = neu<TBTInverter>();
        draht(*takt, 0, *takt, 0);
        TIOBauteil* vorher = takt;
        for (int i = 0; i < 1000; ++i) {
            TIOBauteil* g = i % 2 ? static_cast<TIOBauteil*>(neu<TBTNand>()) : neu<TBTExor>();
            draht(*vorher, 0, *g, 0);
            draht(*takt, 0, *g, 1);
            vorher = g;
        }
    }
};

// Passes per second for `sekunden`: the circuit, the drivers' steps in the same pass (as their
// hardware components make them), the event queue as the fast run serves it (every 17th pass
// once 0.2 ms have gone by).
double snmpBenchRate(TPlatine& p, std::vector<std::unique_ptr<TTeracomSNMP>>& treiber, double sekunden)
{
    QElapsedTimer t;
    t.start();
    int64_t passes = 0;
    int64_t zuletzt = 0;
    while (double(t.nsecsElapsed()) < sekunden * 1e9) {
        if (passes % 17 == 0 && t.nsecsElapsed() - zuletzt >= 200'000) {
            QCoreApplication::processEvents();
            zuletzt = t.nsecsElapsed();
        }
        {
            const platform::PassTime pass;
            p.Simuliere();
            for (auto& d : treiber)
                d->MachEsJetzt();
        }
        ++passes;
    }
    return double(passes) / (double(t.nsecsElapsed()) / 1e9);
}

void BM_SnmpPassRate1000Gatter(benchmark::State& state)
{
    serialkit::ensureApplication();
    snmptest::SnmpAgent agent(QStringLiteral("38783"), snmpBenchWerte());
    snmptest::StummerAgent stumm;
    if (!agent.ok()) {
        state.SkipWithError("snmpd did not start");
        return;
    }
    SnmpBenchSchaltung s;
    if (!s.Platine.SimulationVorbereiten()) {
        state.SkipWithError("preparation failed");
        return;
    }
    std::vector<std::unique_ptr<TTeracomSNMP>> keine;
    std::vector<std::unique_ptr<TTeracomSNMP>> treiber;
    for (int i = 0; i < 10; ++i)
        treiber.push_back(snmpBenchTreiber(agent.port(), 1));
    for (int i = 0; i < 10; ++i)
        treiber.push_back(snmpBenchTreiber(stumm.port(), 1));
    double bar = 0, mit = 0;
    for (auto _ : state) {
        bar = snmpBenchRate(s.Platine, keine, 1.5);
        for (auto& d : treiber)
            d->SimStart();
        mit = snmpBenchRate(s.Platine, treiber, 1.5);
        for (auto& d : treiber)
            d->SimStop();
    }
    uint64_t antworten = 0;
    for (auto& d : treiber)
        antworten += d->Beantwortet;
    state.counters["bare_passes_per_s"] = bar;
    state.counters["polling_passes_per_s"] = mit;
    state.counters["ratio"] = mit / bar;
    state.counters["answers"] = double(antworten);
}
BENCHMARK(BM_SnmpPassRate1000Gatter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The drivers' share of a pass in processor time, which a busy machine does not distort: the 20
// drivers of the pass-rate run stepping inside one pass; items are driver steps. Most steps find
// a query in flight or the interval not yet over, as in a run.
void BM_SnmpTreiberSchritt(benchmark::State& state)
{
    serialkit::ensureApplication();
    snmptest::SnmpAgent agent(QStringLiteral("38783"), snmpBenchWerte());
    snmptest::StummerAgent stumm;
    if (!agent.ok()) {
        state.SkipWithError("snmpd did not start");
        return;
    }
    std::vector<std::unique_ptr<TTeracomSNMP>> treiber;
    for (int i = 0; i < 10; ++i)
        treiber.push_back(snmpBenchTreiber(agent.port(), 1));
    for (int i = 0; i < 10; ++i)
        treiber.push_back(snmpBenchTreiber(stumm.port(), 1));
    for (auto& d : treiber)
        d->SimStart();
    int64_t n = 0;
    for (auto _ : state) {
        if (++n % 1024 == 0)
            QCoreApplication::processEvents();
        const platform::PassTime pass;
        for (auto& d : treiber)
            d->MachEsJetzt();
    }
    for (auto& d : treiber)
        d->SimStop();
    state.SetItemsProcessed(state.iterations() * int64_t(treiber.size()));
}
BENCHMARK(BM_SnmpTreiberSchritt);

} // namespace
