// DDE: what a server and a client component cost a pass when nothing is due (the clock read
// included), and how long a changed text takes from its turn to a client of another endpoint over
// the local socket.

#include "core/ddeclientdienst.h"
#include "base/publics.h"
#include "core/platine.h"
#include "drivers/net/ddebauteile.h"
#include "platform/clock.h"
#include "tests/support/serialkit.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Each benchmark serves in a runtime folder of its own.
struct DdeBenchOrdner {
    DdeBenchOrdner() : alt(qgetenv("XDG_RUNTIME_DIR"))
    {
        serialkit::ensureApplication();
        QDir(ordner.path()).mkdir(QStringLiteral("run"));
        QFile::setPermissions(ordner.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(ordner.filePath(QStringLiteral("run"))));
        DDEServerConvFreigeben();
    }
    ~DdeBenchOrdner()
    {
        DDEServerConvFreigeben();
        SetDDEDienstName({});
        qputenv("XDG_RUNTIME_DIR", alt);
    }
    QTemporaryDir ordner;
    QByteArray alt;
};

void BM_DDEServerNichtsFaellig(benchmark::State& state)
{
    DdeBenchOrdner o;
    TBT_DDE_Server s;
    s.Reset();
    for (auto _ : state) {
        // Never a millisecond since the last publication.
        DDEZeitStart = std::numeric_limits<int64_t>::max() / 2;
        s.Simuliere();
    }
    benchmark::DoNotOptimize(DDEZeitJetzt);
}
BENCHMARK(BM_DDEServerNichtsFaellig);

// Not linked, between two tries (reads the clock); linked with nothing new (reads none).
void BM_DDEClientNichtsFaellig(benchmark::State& state)
{
    DdeBenchOrdner o;
    TPlatine P;
    TBT_DDE_Client c;
    c.ServerName = state.range(0) ? QStringLiteral("ddebench") : QStringLiteral("niemand");
    c.ServerTopic = QStringLiteral("DDE");
    c.ServerItem = QStringLiteral("MAIN_DDES1_S0");
    SetDDEDienstName(QStringLiteral("ddebench"));
    c.DDEClientVerbinden(P);
    c.Reset();
    c.Simuliere();
    for (auto _ : state)
        c.Simuliere();
    state.SetLabel(c.LinkOK ? "linked" : "not linked");
    c.SimulationStop();
    DDEClientKonversationenFreigeben();
}
BENCHMARK(BM_DDEClientNichtsFaellig)->Arg(0)->Arg(1);

// From the server's SetText to the text in the client item of another endpoint; the median of
// every change is reported.
void BM_DDETextZumClient(benchmark::State& state)
{
    DdeBenchOrdner o;
    SetDDEDienstName(QStringLiteral("ddebenchserver"));
    DDEServerConv().Lauschen();
    TDDEServerItem item(QStringLiteral("MAIN_DDES1_S0"));
    DDEServerConv().Anhaengen(&item);
    SetDDEDienstName(QStringLiteral("ddebenchclient"));
    bool linkOK = false;
    TDDEClientItem ci;
    ci.LinkOK = &linkOK;
    {
        TDDEClientConv conv(QStringLiteral("ddebenchserver"), QStringLiteral("DDE"));
        ci.SetDdeItem(item.Name());
        ci.SetDdeConv(&conv);
        conv.SetLink();
        QElapsedTimer t;
        t.start();
        while (!linkOK && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::vector<double> us;
        int64_t n = 0;
        for (auto _ : state) {
            const uint32_t stand = ci.Stand;
            QElapsedTimer z;
            z.start();
            item.SetText(QString::number(++n));
            while (ci.Stand == stand && z.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            us.push_back(double(z.nsecsElapsed()) / 1000.0);
        }
        std::sort(us.begin(), us.end());
        if (!us.empty())
            state.counters["median_us"] = us[us.size() / 2];
        ci.SetDdeConv(nullptr);
    }
    DDEServerConv().Abhaengen(&item);
}
BENCHMARK(BM_DDETextZumClient)->UseRealTime();

} // namespace
