// The web link under load: a page of 1,000 lines (100 kB) relayed from a panel to a browser's
// request over loopback, what 100 idle panels cost the network thread, and 50 keep-alive
// browsers asking for a panel page at once through the HTTP layer.

#include "reinepaesse.h"
#include "polling_bench.h"
#include "tests/webserver/testpanel.h"
#include "webserver/httpinterface.h"
#include "webserver/httpserver.h"
#include "webserver/weblink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

// Measures the web link in this process, with server and panels talking over loopback sockets.
// Each benchmark starts its own TWebLinkServer on a free port and joins panels to it with the
// shared token below. Two of them use a PagePanel, which answers from its own thread while the
// benchmark thread waits for the page; the third keeps its panels on the benchmark thread and lets
// them sit idle. The main function at the end takes out its own option before the benchmark
// library reads the command line.
const QByteArray kToken(32, 't');

// A panel on its own thread that answers every page request with `lines` lines of 100 bytes.
class PagePanel {
public:
    PagePanel(quint16 port, int lines)
        : thread_([this, port, lines] { run(port, lines); })
    {
        // Returns once the join has been tried, whether it worked or not, so no page is requested
        // while the panel is still joining.
        while (!ready_)
            std::this_thread::yield();
    }
    ~PagePanel()
    {
        // Must be set before the join below, which otherwise waits forever for the loop in run.
        stop_ = true;
        thread_.join();
    }

private:
    void run(quint16 port, int lines)
    {
        TestPanel p;
        // The benchmarks ask for panel 1, so any other number from the server counts as a failed
        // join.
        const bool joined = p.Join(port, kToken, "Bank", 0) == 1;
        // Set even after a failed join, or the constructor would spin without end.
        ready_ = true;
        if (!joined)
            return;
        // The first line gives the number of lines that follow. Each is 98 equal letters plus CR
        // LF, 100 bytes; the letter cycles through the alphabet, so a 10-line page ends in a line
        // of j.
        QByteArray reply = QByteArray::number(lines) + "\r\n";
        for (int i = 0; i < lines; ++i)
            reply += QByteArray(98, char('a' + i % 26)) + "\r\n";
        while (!stop_) {
            // The wait is limited to 50 ms so that stop_ is seen soon even when no request comes.
            if (!p.socket.canReadLine() && !p.socket.waitForReadyRead(50))
                continue;
            const QByteArray line = p.socket.readLine();
            if (line.startsWith("FPL=")) {
                p.Line(); // control line
                p.socket.write(reply);
                p.socket.waitForBytesWritten(1000);
            }
        }
    }

    std::atomic<bool> ready_{false};
    std::atomic<bool> stop_{false};
    // Declared last: members are initialised in this order, and the thread uses both flags as soon
    // as it starts.
    std::thread thread_;
};

void BM_PageOf1000Lines(benchmark::State& state)
{
    TWebLinkServer server(QStringLiteral("/tmp/wwwRoot/"), kToken);
    if (!server.Listen(0))
        return state.SkipWithError("cannot listen");
    PagePanel panel(server.Port(), 1000);
    for (auto _ : state) {
        std::promise<TPageReply> answer;
        // The callback fulfils the promise and this thread blocks on its future, so an iteration
        // lasts from the request to the complete page.
        server.FPLContent(1, 0, {}, [&answer](TPageReply page) { answer.set_value(std::move(page)); });
        const TPageReply page = answer.get_future().get();
        // 1,000 lines of 98 letters make 98,000 bytes; the line ends sent by the panel are not
        // part of the body.
        if (page.Answer != TPanelAnswer::Ok || page.Body.size() != 98000)
            return state.SkipWithError("page lost");
        benchmark::DoNotOptimize(page.Body.data());
    }
    state.SetBytesProcessed(state.iterations() * 98000);
}
// Real time, because this thread mostly sleeps on the future while other threads do the work.
BENCHMARK(BM_PageOf1000Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of this process's thread of that name, in seconds (utime + stime from /proc).
double threadCpuSeconds(const QByteArray& name)
{
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray all = stat.readAll();
        // The thread name stands in parentheses and may itself hold spaces or parentheses, so
        // splitting starts after the last one. Index 0 is then the state, the third field of stat,
        // which puts utime (field 14) at 11 and stime (field 15) at 12.
        const QList<QByteArray> fields = all.mid(all.lastIndexOf(')') + 2).split(' ');
        return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    // No thread has that name.
    return -1;
}

void BM_HundredIdlePanels(benchmark::State& state)
{
    TWebLinkServer server(QStringLiteral("/tmp/wwwRoot/"), kToken);
    if (!server.Listen(0))
        return state.SkipWithError("cannot listen");
    std::vector<std::unique_ptr<TestPanel>> panels;
    for (int i = 0; i < 100; ++i) {
        panels.push_back(std::make_unique<TestPanel>());
        // Here any positive number will do, since no page is requested from these panels.
        if (panels.back()->Join(server.Port(), kToken, "Leerlauf", 0) <= 0)
            return state.SkipWithError("panel not joined");
    }
    double share = 0;
    for (auto _ : state) {
        const double before = threadCpuSeconds("weblink");
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        for (auto& p : panels)
            p->socket.readAll();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // CPU seconds over elapsed seconds: 0.05 s used in a 5 s window gives 1 percent. At 100
        // clock ticks a second, one tick is 0.2 percent.
        share = 100.0 * (threadCpuSeconds("weblink") - before) / wall;
    }
    state.counters["server_cpu_percent"] = share;
}
BENCHMARK(BM_HundredIdlePanels)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 50 browsers with keep-alive each ask for a page of 10 lines at once; every answer is a page the
// panel built after the request arrived. Latency of each request, its median and 99th percentile.
void BM_FiftyBrowsersFront(benchmark::State& state)
{
    TWebLinkServer link(QStringLiteral("/tmp/wwwRoot/"), kToken);
    if (!link.Listen(0))
        return state.SkipWithError("cannot listen");
    PagePanel panel(link.Port(), 10);
    THttpInterface pages(link, QStringLiteral("/tmp/wwwRoot/"), TServerSettings());
    // The handler holds pages by reference, so http is declared after it and destroyed first.
    THttpServer http([&pages](std::shared_ptr<THttpExchange> x) { pages.HTTPServerCommandGet(std::move(x)); });
    if (!http.Listen(QHostAddress::LocalHost, 0))
        return state.SkipWithError("cannot listen");
    std::vector<std::unique_ptr<QTcpSocket>> browsers;
    for (int i = 0; i < 50; ++i) {
        browsers.push_back(std::make_unique<QTcpSocket>());
        browsers.back()->connectToHost(QHostAddress::LocalHost, http.Port());
        if (!browsers.back()->waitForConnected(5000))
            return state.SkipWithError("browser not connected");
    }
    // HTTP/1.1 keeps the connection open by default, so each socket serves all iterations.
    const QByteArray request = "GET /Front?ClientNo=1&FPLNo=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<double> latencies;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (auto& b : browsers)
            b->write(request);
        for (auto& b : browsers) {
            QByteArray got;
            while (!got.endsWith(QByteArray(98, 'j') + "")) {
                if (!b->waitForReadyRead(10000))
                    return state.SkipWithError("answer lost");
                got += b->readAll();
                // Complete once 980 bytes, 10 lines of 98, follow the blank line that ends the
                // header. If that blank line starts at 146, the answer is whole at 146 + 4 + 980 =
                // 1130 bytes.
                if (got.size() >= 980 && got.contains("\r\n\r\n") && got.size() - got.indexOf("\r\n\r\n") - 4 >= 980)
                    break;
            }
            // Counted from the common start to the moment this loop holds the whole answer.
            // Browsers are read in turn, so the values never fall within one iteration.
            latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_ms"] = latencies[latencies.size() / 2];
    // A single iteration gives 50 values, and 50 * 99 / 100 = 49 picks the slowest.
    state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_FiftyBrowsersFront)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    ReinePaesseApp(); // the application object with widgets: one run drives a front panel
    // --load-seconds=<n> shortens the polling runs; the rest is for the benchmark library.
    int kept = 1;
    // Kept arguments move forward in place; kept never exceeds i, so no unread argument is
    // overwritten. The option's prefix is 15 characters long, and a value that is zero, negative
    // or not a number becomes 1 second.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--load-seconds="))
            LoadSeconds = std::max(1, a.mid(15).toInt());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
