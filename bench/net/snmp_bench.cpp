// SNMP drivers against Debian's snmpd on loopback: the round trip of one GET as the pass sees it
// (sent in one pass, handed on in a later one), and the pass rate of a 1,000-gate circuit while
// ten drivers poll the agent every 100 ms and ten poll a port that never answers, against the
// circuit's bare rate. The agent stands for devices on the network: it runs on the processors
// the benchmark is not bound to, so a run pinned to one core counts the program's work alone.

#include "components/logic/gatter.h"
#include "core/platine.h"
#include "core/segment.h"
#include "drivers/net/teracom.h"
#include "platform/clock.h"
#include "tests/drivers/net/snmp_testhelper.h"
#include "tests/support/serialkit.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include <unistd.h>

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
    snmptest::SnmpAgent agent(QStringLiteral("38783"), snmpBenchWerte(), true);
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

// Processor time of the calling thread, in ns.
int64_t snmpBenchThreadNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct SnmpBenchLauf {
    int64_t passes = 0;
    int64_t wandNs = 0;
    int64_t cpuNs = 0;
    int64_t ereignisNs = 0; // spent serving events
    int64_t ereignisRunden = 0;
    double passesProS() const { return double(passes) / (double(wandNs) / 1e9); }
    // Against this thread's processor time.
    double passesProCpuS() const { return double(passes) / (double(cpuNs) / 1e9); }
    double ereignisAnteil() const { return double(ereignisNs) / double(wandNs); }
    SnmpBenchLauf& operator+=(const SnmpBenchLauf& o)
    {
        passes += o.passes;
        wandNs += o.wandNs;
        cpuNs += o.cpuNs;
        ereignisNs += o.ereignisNs;
        ereignisRunden += o.ereignisRunden;
        return *this;
    }
};

// Passes for `ns` nanoseconds, added to `l`: the circuit, the drivers' steps in the same pass
// (as their hardware components make them), the event queue as the fast run serves it (every
// 17th pass once 0.2 ms have gone by since `zuletzt`, a time of `uhr`).
void snmpBenchAbschnitt(TPlatine& p, std::vector<std::unique_ptr<TTeracomSNMP>>& treiber, int64_t ns,
                        const QElapsedTimer& uhr, int64_t& zuletzt, SnmpBenchLauf& l)
{
    const int64_t start = uhr.nsecsElapsed();
    const int64_t cpu0 = snmpBenchThreadNs();
    int64_t passes = 0;
    // Like the fast run, the loop reads the clock only every 17th pass.
    int64_t jetzt = start;
    while (passes % 17 != 0 || (jetzt = uhr.nsecsElapsed()) - start < ns) {
        if (passes % 17 == 0 && jetzt - zuletzt >= 200'000) {
            const int64_t vor = jetzt;
            QCoreApplication::processEvents();
            zuletzt = uhr.nsecsElapsed();
            l.ereignisNs += zuletzt - vor;
            ++l.ereignisRunden;
        }
        {
            const platform::PassTime pass;
            p.Simuliere();
            for (auto& d : treiber)
                d->MachEsJetzt();
        }
        ++passes;
    }
    l.passes += passes;
    l.wandNs += uhr.nsecsElapsed() - start;
    l.cpuNs += snmpBenchThreadNs() - cpu0;
}

// Processor time (user and system) of a process and of its children that still run, in ms.
double snmpBenchProzessMs(qint64 pid)
{
    const double tick = double(sysconf(_SC_CLK_TCK));
    auto eines = [tick](qint64 p) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(p));
        if (!f.open(QIODevice::ReadOnly))
            return 0.0;
        const QByteArray s = f.readAll();
        // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
        const QList<QByteArray> teile = s.mid(s.lastIndexOf(')') + 2).split(' ');
        return teile.size() > 12 ? (teile[11].toDouble() + teile[12].toDouble()) * 1000.0 / tick : 0.0;
    };
    double ms = eines(pid);
    QFile k(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (k.open(QIODevice::ReadOnly))
        for (const QByteArray& c : k.readAll().split(' '))
            if (!c.trimmed().isEmpty())
                ms += eines(c.trimmed().toLongLong());
    return ms;
}

void BM_SnmpPassRate1000Gatter(benchmark::State& state)
{
    serialkit::ensureApplication();
    snmptest::SnmpAgent agent(QStringLiteral("38783"), snmpBenchWerte(), true);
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
    SnmpBenchLauf bar, mit;
    std::vector<double> paarRatio;
    double agentMs = 0;
    for (auto _ : state) {
        // Bare and polling passes take turns of 25 ms, 120 each. A machine whose speed drifts
        // (other guests on the host, the clock rate) slows both alike, and the median of the
        // turns' ratios leaves out a turn that a burst of other work hit. The drivers keep
        // running through the bare turns, unstepped: their sockets cost those turns the events
        // of at most one answer each.
        for (auto& d : treiber)
            d->SimStart();
        QElapsedTimer uhr;
        uhr.start();
        int64_t zuletzt = 0;
        const double agent0 = snmpBenchProzessMs(agent.pid());
        for (int i = 0; i < 120; ++i) {
            SnmpBenchLauf b, m;
            snmpBenchAbschnitt(s.Platine, keine, 25'000'000, uhr, zuletzt, b);
            snmpBenchAbschnitt(s.Platine, treiber, 25'000'000, uhr, zuletzt, m);
            paarRatio.push_back(m.passesProS() / b.passesProS());
            bar += b;
            mit += m;
        }
        agentMs = snmpBenchProzessMs(agent.pid()) - agent0;
        for (auto& d : treiber)
            d->SimStop();
    }
    uint64_t antworten = 0;
    for (auto& d : treiber)
        antworten += d->Beantwortet;
    state.counters["bare_passes_per_s"] = bar.passesProS();
    state.counters["polling_passes_per_s"] = mit.passesProS();
    std::sort(paarRatio.begin(), paarRatio.end());
    state.counters["ratio"] = paarRatio[paarRatio.size() / 2];
    state.counters["ratio_of_sums"] = mit.passesProS() / bar.passesProS();
    // The same against the pass thread's own processor time: what the drivers and their
    // events cost the pass, whatever else the machine runs.
    state.counters["ratio_cpu"] = mit.passesProCpuS() / bar.passesProCpuS();
    state.counters["event_share_bare"] = bar.ereignisAnteil();
    state.counters["event_share_polling"] = mit.ereignisAnteil();
    state.counters["event_rounds"] = double(mit.ereignisRunden);
    state.counters["agent_cpu_ms"] = agentMs;
    state.counters["answers"] = double(antworten);
}
BENCHMARK(BM_SnmpPassRate1000Gatter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The drivers' share of a pass in processor time, which a busy machine does not distort: the 20
// drivers of the pass-rate run stepping inside one pass; items are driver steps. Most steps find
// a query in flight or the interval not yet over, as in a run.
void BM_SnmpTreiberSchritt(benchmark::State& state)
{
    serialkit::ensureApplication();
    snmptest::SnmpAgent agent(QStringLiteral("38783"), snmpBenchWerte(), true);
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
