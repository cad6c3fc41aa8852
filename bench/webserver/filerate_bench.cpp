// A panel's picture (1,179 bytes) served by TSWebServer10 and by a plain file server, nginx with
// one worker, to the same client (wrk, 50 connections) on the same machine in the same run: both
// servers pinned to the same two cores, wrk to two others, the two measured in turns. The figures:
// each server's rate, p99 and CPU time a request (its process and its children, from /proc),
// their ratios, and the machine's load while they ran. Without nginx
// or wrk installed the benchmark says so and measures nothing.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPictureBytes = 1179;
constexpr int kRounds = 6; // each server six times, alternating
// Becomes wrk's -d; with two servers a round, the six rounds take about 60 s of measuring.
constexpr int kSecondsEach = 5;

// One wrk run against one server. A figure that cannot be read from wrk's output stays 0, and the
// ratios test for that before they divide.
struct TWrkFigures {
    double Rate = 0;  // requests per second
    double P99Ms = 0; // 99th percentile of the latency
    double Requests = 0;
    double CpuUsPerRequest = 0; // the server's, measured around the run
};

// CPU time (user and system) of a process and its children so far, in seconds.
double cpuSeconds(qint64 pid)
{
    auto of = [](qint64 p) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(p));
        if (!f.open(QIODevice::ReadOnly))
            return 0.0;
        const QByteArray stat = f.readAll();
        // The program name stands in parentheses and may itself hold spaces or ')', so splitting
        // starts behind the last ')'. Index 0 is then the state, the file's third field, and 11
        // and 12 are utime and stime.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // Both are in clock ticks: at 100 ticks a second, 200 + 50 ticks give 2.5 s.
        return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    };
    double total = of(pid);
    // nginx serves from a worker that is a child of the started process, so the parent's time
    // alone would miss the work. Only direct children of the main thread are listed here.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (children.open(QIODevice::ReadOnly))
        for (const QByteArray& child : children.readAll().simplified().split(' '))
            if (!child.isEmpty())
                total += of(child.toLongLong());
    return total;
}

// The first CPUs this process may run on, in order.
std::vector<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    // A failed call leaves the list empty, which later means a run without pinning.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &set))
                cpus.push_back(i);
    return cpus;
}

// Takes positions in the list, not CPU numbers: {0,2,4,6} from 2, count 2, gives "4,6", the form
// taskset -c expects.
QString cpuList(const std::vector<int>& cpus, size_t from, size_t count)
{
    QStringList l;
    for (size_t i = from; i < from + count && i < cpus.size(); ++i)
        l << QString::number(cpus[i]);
    return l.join(QLatin1Char(','));
}

// Port 0 lets the system choose; the socket closes on return, so that the server can bind the
// number.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The first field is the one-minute average, so it trails the run and includes wrk and the servers
// themselves.
double loadNow()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : 0;
}

// Waits for a server to accept a connection; no request is sent. Each of the 100 tries takes a
// fresh socket and lasts at most about 150 ms, so it gives up after 15 s at the latest.
bool answers(quint16 port)
{
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(100))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// wrk picks the unit by size: 850us becomes 0.85, 1.2s becomes 1200, and ms stays as it is.
double millisecondsOf(const QString& value, const QString& unit)
{
    const double v = value.toDouble();
    return unit == QLatin1String("us") ? v / 1000 : unit == QLatin1String("s") ? v * 1000 : v;
}

TWrkFigures runWrk(const QString& wrk, const QString& cpus, quint16 port, qint64 serverPid)
{
    const double cpuBefore = cpuSeconds(serverPid);
    QProcess p;
    // --latency makes wrk print the percentile table from which the 99% line is read below.
    const QStringList args{QStringLiteral("-t2"), QStringLiteral("-c50"), QStringLiteral("-d%1s").arg(kSecondsEach),
                           QStringLiteral("--latency"), QStringLiteral("http://127.0.0.1:%1/TempFiles/1.JPG").arg(port)};
    if (cpus.isEmpty())
        p.start(wrk, args);
    else
        p.start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), cpus, wrk} + args);
    p.waitForFinished((kSecondsEach + 30) * 1000);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    TWrkFigures f;
    f.Rate = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out).captured(1).toDouble();
    const QRegularExpressionMatch p99 = QRegularExpression(QStringLiteral("99%\\s+([0-9.]+)(us|ms|s)")).match(out);
    f.P99Ms = millisecondsOf(p99.captured(1), p99.captured(2));
    f.Requests = QRegularExpression(QStringLiteral("([0-9]+) requests in")).match(out).captured(1).toDouble();
    // Seconds to microseconds per request: 2.5 s over 100,000 requests is 25 us. The second
    // reading comes after wrk has ended, so the difference spans the whole run.
    if (f.Requests > 0)
        f.CpuUsPerRequest = (cpuSeconds(serverPid) - cpuBefore) * 1e6 / f.Requests;
    return f;
}

// Works on its own copy, so the caller's round order survives. With an even count it takes the
// upper middle: of six values, the fourth smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_PictureAgainstNginx(benchmark::State& state)
{
    const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    const QString wrk = QStandardPaths::findExecutable(QStringLiteral("wrk"));
    if (nginx.isEmpty() || wrk.isEmpty()) {
        state.SkipWithError("skipped: nginx and wrk are needed (apt-get install nginx-light wrk)");
        return;
    }
    const std::vector<int> cpus = allowedCpus();
    // Two CPUs for the servers and two for wrk; with fewer, or without taskset, both lists stay
    // empty and everything starts unpinned.
    const bool pinned = cpus.size() >= 4 && !QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty();
    // The last four allowed CPUs are used: of 0 to 7, the servers share 4,5 and wrk gets 6,7.
    const QString serverCpus = pinned ? cpuList(cpus, cpus.size() - 4, 2) : QString();
    const QString clientCpus = pinned ? cpuList(cpus, cpus.size() - 2, 2) : QString();
    // taskset replaces itself with the program, so processId() is still the server's own, as the
    // CPU reading needs.
    auto pinnedStart = [&](QProcess& p, const QString& program, const QStringList& args) {
        if (serverCpus.isEmpty())
            p.start(program, args);
        else
            p.start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), serverCpus, program} + args);
    };

    // The same picture in both web roots.
    QTemporaryDir data, runtime, site;
    const QByteArray picture(kPictureBytes, '\xA5');
    QDir().mkpath(site.filePath(QStringLiteral("www/TempFiles")));
    QFile sitePicture(site.filePath(QStringLiteral("www/TempFiles/1.JPG")));
    sitePicture.open(QIODevice::WriteOnly);
    sitePicture.write(picture);
    sitePicture.close();

    const quint16 nginxPort = freePort();
    QFile conf(site.filePath(QStringLiteral("nginx.conf")));
    conf.open(QIODevice::WriteOnly);
    // "daemon off" keeps nginx the process started here, so its pid and terminate() stay valid.
    // Pid file, logs and temp paths lie in the temporary directory, so no system directory has to
    // be writable.
    conf.write(QStringLiteral("worker_processes 1;\ndaemon off;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                              "events { worker_connections 1024; }\nhttp {\n  access_log off;\n"
                              "  client_body_temp_path %1; proxy_temp_path %1; fastcgi_temp_path %1; uwsgi_temp_path %1; scgi_temp_path %1;\n"
                              "  server { listen 127.0.0.1:%2; root %1/www; }\n}\n")
                   .arg(site.path())
                   .arg(nginxPort)
                   .toUtf8());
    conf.close();
    QProcess plain;
    pinnedStart(plain, nginx, {QStringLiteral("-c"), conf.fileName(), QStringLiteral("-p"), site.path(), QStringLiteral("-e"),
                               site.filePath(QStringLiteral("error.log"))});

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Own runtime and data directories keep the run apart from the user's; the picture is later
    // written below this data directory.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess ours;
    ours.setProcessEnvironment(env);
    const quint16 ourPort = freePort();
    pinnedStart(ours, QStringLiteral(TESSEL_WEBSERVER_PROGRAM),
                {QStringLiteral("--headless"), QStringLiteral("--weblink-port"), QStringLiteral("0"), QStringLiteral("--http-port"),
                 QString::number(ourPort)});
    const bool started = answers(nginxPort) && answers(ourPort);
    // Opened only after the server answers: QFile creates no directories, so TempFiles must exist
    // by then.
    QFile ourPicture(data.filePath(QStringLiteral("TSWebServer10/wwwRoot/TempFiles/1.JPG")));
    if (!started || !ourPicture.open(QIODevice::WriteOnly)) {
        state.SkipWithError("a server did not start");
    } else {
        ourPicture.write(picture);
        ourPicture.close();
        std::vector<double> rateRatio, p99Ratio, nginxRate, ourRate, nginxP99, ourP99, load, nginxCpu, ourCpu, cpuRatio;
        for (auto _ : state) {
            // Taking turns within a round lets a drift in the machine's load fall on both servers
            // alike.
            for (int round = 0; round < kRounds; ++round) {
                const TWrkFigures n = runWrk(wrk, clientCpus, nginxPort, plain.processId());
                const TWrkFigures o = runWrk(wrk, clientCpus, ourPort, ours.processId());
                nginxCpu.push_back(n.CpuUsPerRequest);
                ourCpu.push_back(o.CpuUsPerRequest);
                // Ours over nginx's: 50 us against 25 us gives 2. Above 1 is worse for CPU and
                // p99, but better for the rate.
                cpuRatio.push_back(n.CpuUsPerRequest > 0 ? o.CpuUsPerRequest / n.CpuUsPerRequest : 0);
                load.push_back(loadNow());
                nginxRate.push_back(n.Rate);
                ourRate.push_back(o.Rate);
                nginxP99.push_back(n.P99Ms);
                ourP99.push_back(o.P99Ms);
                rateRatio.push_back(n.Rate > 0 ? o.Rate / n.Rate : 0);
                p99Ratio.push_back(n.P99Ms > 0 ? o.P99Ms / n.P99Ms : 0);
                std::printf("round %d: nginx %.0f/s p99 %.2f ms %.1f us CPU, TSWebServer10 %.0f/s p99 %.2f ms %.1f us CPU: "
                            "rate %.2f, p99 %.2fx, CPU %.2fx, load %.1f\n",
                            round + 1, n.Rate, n.P99Ms, n.CpuUsPerRequest, o.Rate, o.P99Ms, o.CpuUsPerRequest, rateRatio.back(),
                            p99Ratio.back(), cpuRatio.back(), load.back());
                std::fflush(stdout);
            }
        }
        state.counters["nginx_per_s"] = median(nginxRate);
        state.counters["ours_per_s"] = median(ourRate);
        // The median of the rounds' ratios, which need not equal the quotient of the two median
        // rates.
        state.counters["rate_ratio"] = median(rateRatio);
        state.counters["nginx_p99_ms"] = median(nginxP99);
        state.counters["ours_p99_ms"] = median(ourP99);
        state.counters["p99_ratio"] = median(p99Ratio);
        state.counters["nginx_cpu_us"] = median(nginxCpu);
        state.counters["ours_cpu_us"] = median(ourCpu);
        state.counters["cpu_ratio"] = median(cpuRatio);
        state.counters["load1"] = median(load);
        state.SetLabel(pinned ? ("servers on CPUs " + serverCpus + ", wrk on " + clientCpus).toStdString() : "not pinned");
    }
    // Reached after a failed start too. Both servers are waited for before the temporary
    // directories, declared earlier, are removed on return.
    ours.terminate();
    ours.waitForFinished(5000);
    plain.terminate();
    plain.waitForFinished(5000);
}

} // namespace

// One iteration already holds all rounds. Real time is used because the work happens in other
// processes, whose CPU time this one's clock does not show.
BENCHMARK(BM_PictureAgainstNginx)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
