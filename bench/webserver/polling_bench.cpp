// The server program under browsers that poll: 50 keep-alive clients ask for /Front at an even
// 200 requests/s in all, against a panel, with TSWebServer10 pinned to one core. Every answer must
// be a page the panel built after the request was sent. Then the rate doubles while it is held.
// The length of each run: --load-seconds=<n> (60 unless given).

#include "polling_bench.h"
#include "reinepaesse.h"
#include "tests/webserver/testpanel.h"

#include "base/publics.h"
#include "panel/frontplatte.h"
#include "panel/webausgabe.h"
#include "panel/weblink.h"

#include "platform/peercheck.h"
#include "platform/webserverfolder.h"
#include "webserver/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

int LoadSeconds = 60;

namespace {

using Uhr = std::chrono::steady_clock;

int64_t jetztNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Uhr::now().time_since_epoch()).count(); }

// A panel on its own thread: every page it builds names the moment it was built. One that hangs
// takes its first page request and then hangs in its answer, as a program stopped while it
// answers: a line every few seconds, so the server keeps waiting for it (up to the page's time).
class StempelPanel {
public:
    enum class Art { Antwortet, Haengt };

    StempelPanel(quint16 port, const QByteArray& token, int nummer = 1, Art art = Art::Antwortet)
        : nummer_(nummer), art_(art), thread_([this, port, token] { run(port, token); })
    {
        while (!ready_)
            std::this_thread::yield();
    }
    ~StempelPanel()
    {
        stop_ = true;
        thread_.join();
    }
    bool Joined() const { return joined_; }
    int64_t Pages() const { return pages_; }

private:
    void run(quint16 port, const QByteArray& token)
    {
        TestPanel p;
        joined_ = p.Join(port, token, "Last", 0) == nummer_;
        ready_ = true;
        if (!joined_)
            return;
        const QByteArray fest = QByteArray(98, 'x') + "\r\n";
        while (!stop_) {
            if (!p.socket.canReadLine() && !p.socket.waitForReadyRead(50))
                continue;
            const QByteArray zeile = p.socket.readLine();
            if (zeile.startsWith("Name?")) // the home page's handshake
                p.AnswerHandshake("Last", nummer_);
            if (!zeile.startsWith("FPL="))
                continue;
            p.Line(); // control line
            ++pages_;
            if (art_ == Art::Haengt)
                return haengen(p);
            QByteArray page = "10\r\n<P>Gebaut " + QByteArray::number(jetztNs()) + "</P>\r\n";
            for (int i = 0; i < 9; ++i)
                page += fest;
            p.socket.write(page);
            p.socket.waitForBytesWritten(1000);
        }
    }

    void haengen(TestPanel& p)
    {
        p.Send("100000");
        for (int ms = 0; !stop_; ms += 50) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (ms % 4000 == 0)
                p.Send("<p>");
        }
    }

    std::atomic<bool> ready_{false};
    std::atomic<bool> joined_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> pages_{0};
    const int nummer_;
    const Art art_;
    std::thread thread_;
};

// The server program on free ports, pinned to one core, with folders of its own.
class PinnedServer {
public:
    // With `settings`, the server starts with them (its Settings.sst).
    explicit PinnedServer(int core, const TServerSettings* settings = nullptr)
    {
        if (settings) {
            TServerSettings s = *settings;
            const QString folder = data_.path() + QStringLiteral("/TSWebServer10/");
            QDir().mkpath(folder);
            SaveSettings(s, folder);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data_.path());
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("taskset"), {QStringLiteral("-c"), QString::number(core),
                                                    QStringLiteral(TESSEL_WEBSERVER_PROGRAM), QStringLiteral("--weblink-port"),
                                                    QStringLiteral("0"), QStringLiteral("--http-port"), QStringLiteral("0")});
        if (!process_.waitForStarted(5000))
            return;
        QByteArray line;
        while (!line.contains("web link")) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(10000))
                return;
            line = process_.readLine().trimmed();
            const quint16 port = quint16(line.mid(line.lastIndexOf(' ') + 1).toUInt());
            (line.contains("http on port") ? HttpPort : LinkPort) = port;
        }
        const QByteArray dir = runtime_.path().toLocal8Bit();
        qputenv("XDG_RUNTIME_DIR", dir);
        // A panel of this process accepts only the server whose web root it expects.
        qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
        Token = platform::readPeerToken(platform::peerTokenPath(platform::webServerServiceName()));
    }
    ~PinnedServer()
    {
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    // utime + stime of the server so far, in seconds.
    double CpuSeconds() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray all = stat.readAll();
        const QList<QByteArray> fields = all.mid(all.lastIndexOf(')') + 2).split(' ');
        return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }

    quint16 HttpPort = 0;
    quint16 LinkPort = 0;
    QByteArray Token;

private:
    QTemporaryDir runtime_, data_;
    QProcess process_;
};

struct Browser {
    int fd = -1;
    QByteArray in;
    int64_t sentNs = 0; // 0: nothing outstanding
    int64_t dueNs = 0;
};

struct Result {
    std::vector<double> latencyMs;
    int64_t sent = 0, answered = 0, stale = 0, dropped = 0;
    double seconds = 0, serverCpuPercent = 0;
};

int verbinden(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    const int eins = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &eins, sizeof eins);
    return fd;
}

// One whole answer at the front of b.in: its body, taken off; nullopt while incomplete.
std::optional<QByteArray> antwort(Browser& b)
{
    const qsizetype kopfEnde = b.in.indexOf("\r\n\r\n");
    if (kopfEnde < 0)
        return std::nullopt;
    const qsizetype lp = b.in.indexOf("Content-Length: ");
    if (lp < 0 || lp > kopfEnde)
        return std::nullopt;
    const qsizetype laenge = b.in.mid(lp + 16, b.in.indexOf("\r\n", lp) - lp - 16).toLongLong();
    if (b.in.size() < kopfEnde + 4 + laenge)
        return std::nullopt;
    QByteArray body = b.in.mid(kopfEnde + 4, laenge);
    b.in.remove(0, kopfEnde + 4 + laenge);
    return body;
}

// Open loop: each browser sends on its own schedule, one request outstanding at a time; a request
// whose answer has not come when the next is due waits for it (the lateness is in its latency).
Result lauf(const PinnedServer& server, int browsers, double rate, double seconds, int clientNo = 1)
{
    Result r;
    const QByteArray request = "GET /Front?ClientNo=" + QByteArray::number(clientNo) +
                               "&FPLNo=0 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";
    const int64_t periodeNs = int64_t(1e9 * browsers / rate);
    std::vector<Browser> b(static_cast<size_t>(browsers));
    const int64_t start = jetztNs();
    for (int i = 0; i < browsers; ++i) {
        b[size_t(i)].fd = verbinden(server.HttpPort);
        b[size_t(i)].dueNs = start + periodeNs * i / browsers;
    }
    const int64_t ende = start + int64_t(seconds * 1e9);
    const double cpu0 = server.CpuSeconds();
    std::vector<pollfd> fds(static_cast<size_t>(browsers));
    char puffer[65536];
    for (;;) {
        const int64_t jetzt = jetztNs();
        bool offen = false;
        int64_t naechste = jetzt + 100'000'000;
        for (Browser& x : b) {
            if (x.fd < 0)
                continue;
            if (x.sentNs == 0 && x.dueNs < ende && x.dueNs <= jetzt) {
                x.sentNs = jetzt;
                if (::send(x.fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
                    ++r.dropped;
                    ::close(x.fd);
                    x.fd = -1;
                    continue;
                }
                ++r.sent;
            }
            offen = offen || x.sentNs != 0 || x.dueNs < ende;
            if (x.sentNs == 0 && x.dueNs < ende)
                naechste = std::min(naechste, x.dueNs);
        }
        if (!offen)
            break;
        if (jetzt > ende + 10'000'000'000) { // answers still missing 10 s after the last request
            for (Browser& x : b)
                r.dropped += x.sentNs != 0;
            break;
        }
        for (size_t i = 0; i < b.size(); ++i)
            fds[i] = {b[i].fd, POLLIN, 0};
        ::poll(fds.data(), nfds_t(fds.size()), int(std::max<int64_t>(0, (naechste - jetzt) / 1'000'000)));
        for (size_t i = 0; i < b.size(); ++i) {
            Browser& x = b[i];
            if (x.fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(x.fd, puffer, sizeof puffer, 0);
            if (n <= 0) {
                r.dropped += x.sentNs != 0;
                ::close(x.fd);
                x.fd = -1;
                continue;
            }
            x.in.append(puffer, n);
            while (const std::optional<QByteArray> body = antwort(x)) {
                const int64_t da = jetztNs();
                const qsizetype g = body->indexOf("Gebaut ");
                const int64_t gebaut = g < 0 ? 0 : body->mid(g + 7, body->indexOf('<', g) - g - 7).toLongLong();
                r.stale += g >= 0 && gebaut < x.sentNs; // a real panel's page carries no stamp
                ++r.answered;
                r.latencyMs.push_back(double(da - x.sentNs) / 1e6);
                x.sentNs = 0;
                x.dueNs += periodeNs;
            }
        }
    }
    r.seconds = double(jetztNs() - start) / 1e9;
    r.serverCpuPercent = 100.0 * (server.CpuSeconds() - cpu0) / r.seconds;
    for (Browser& x : b)
        if (x.fd >= 0)
            ::close(x.fd);
    std::sort(r.latencyMs.begin(), r.latencyMs.end());
    return r;
}

double quantil(const std::vector<double>& sorted, double q)
{
    return sorted.empty() ? -1 : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * q))];
}

// Held: every request answered with a fresh page, the rate kept within 5 %, p99 under a second.
bool gehalten(const Result& r, double rate, double seconds)
{
    return r.dropped == 0 && r.stale == 0 && r.answered == r.sent && double(r.answered) >= 0.95 * rate * seconds &&
           quantil(r.latencyMs, 0.99) < 1000.0;
}

void BM_FiftyBrowsersPolling(benchmark::State& state)
{
    const int core = int(std::thread::hardware_concurrency()) - 1;
    PinnedServer server(core);
    if (server.HttpPort == 0 || server.Token.isEmpty())
        return state.SkipWithError("server program not started");
    StempelPanel panel(server.LinkPort, server.Token);
    if (!panel.Joined())
        return state.SkipWithError("panel not joined");
    const double seconds = LoadSeconds;
    Result r;
    for (auto _ : state)
        r = lauf(server, 50, 200, seconds);
    state.counters["p50_ms"] = quantil(r.latencyMs, 0.5);
    state.counters["p99_ms"] = quantil(r.latencyMs, 0.99);
    state.counters["server_cpu_percent"] = r.serverCpuPercent;
    state.counters["requests"] = double(r.sent);
    state.counters["answered"] = double(r.answered);
    state.counters["stale"] = double(r.stale);
    state.counters["dropped"] = double(r.dropped);
    state.counters["rate_per_s"] = double(r.answered) / r.seconds;

    // The highest rate held: doubling from 200 in shorter runs until one fails.
    const double stufe = std::max(2.0, seconds / 6);
    double held = gehalten(r, 200, seconds) ? 200 : 0;
    for (double rate = 400; held == rate / 2 && rate <= 204800; rate *= 2) {
        const Result s = lauf(server, 50, rate, stufe);
        if (gehalten(s, rate, stufe))
            held = rate;
    }
    state.counters["highest_rate_held"] = held;
}
// Closed loop: each browser sends its next request as soon as the answer to the last is in. The
// rate the server holds, and how many answers were not "200".
struct Durchsatz {
    int64_t answered = 0, other = 0;
    double seconds = 0, serverCpuPercent = 0;
    std::vector<double> latencyMs;
    double rate() const { return seconds > 0 ? double(answered) / seconds : 0; }
};

Durchsatz geschlossen(const PinnedServer& server, int browsers, double seconds, const QByteArray& request)
{
    Durchsatz d;
    std::vector<Browser> b(static_cast<size_t>(browsers));
    const double cpu0 = server.CpuSeconds();
    const int64_t start = jetztNs();
    const int64_t ende = start + int64_t(seconds * 1e9);
    const auto senden = [&](Browser& x) {
        x.sentNs = jetztNs();
        if (::send(x.fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
            ::close(x.fd);
            x.fd = -1;
        }
    };
    for (Browser& x : b) {
        x.fd = verbinden(server.HttpPort);
        if (x.fd >= 0)
            senden(x);
    }
    std::vector<pollfd> fds(b.size());
    char puffer[65536];
    for (;;) {
        const int64_t jetzt = jetztNs();
        bool offen = false;
        for (const Browser& x : b)
            offen = offen || (x.fd >= 0 && x.sentNs != 0);
        if (!offen || jetzt > ende + 5'000'000'000)
            break;
        for (size_t i = 0; i < b.size(); ++i)
            fds[i] = {b[i].fd, POLLIN, 0};
        ::poll(fds.data(), nfds_t(fds.size()), 100);
        for (size_t i = 0; i < b.size(); ++i) {
            Browser& x = b[i];
            if (x.fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(x.fd, puffer, sizeof puffer, 0);
            if (n <= 0) {
                ::close(x.fd);
                x.fd = -1;
                continue;
            }
            x.in.append(puffer, n);
            for (bool ok = x.in.startsWith("HTTP/1.1 200 "); antwort(x); ok = x.in.startsWith("HTTP/1.1 200 ")) {
                const int64_t da = jetztNs();
                if (x.sentNs < ende) {
                    (ok ? d.answered : d.other) += 1;
                    d.latencyMs.push_back(double(da - x.sentNs) / 1e6);
                }
                x.sentNs = 0;
                if (da < ende)
                    senden(x);
            }
        }
    }
    d.seconds = seconds;
    d.serverCpuPercent = 100.0 * (server.CpuSeconds() - cpu0) / seconds;
    for (Browser& x : b)
        if (x.fd >= 0)
            ::close(x.fd);
    std::sort(d.latencyMs.begin(), d.latencyMs.end());
    return d;
}

QByteArray frontAnfrage(int client, const QByteArray& mehr = {}, int tab = 0)
{
    return "GET /Front?ClientNo=" + QByteArray::number(client) + "&FPLNo=" + QByteArray::number(tab)
         + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + mehr + "\r\n";
}

// One panel hangs in its answer, flooded with 20 requests; 50 keep-alive browsers ask for the
// other panel's page as fast as it comes, the server pinned to one core. The flood's refusals
// (503), then the other panel's rate and latency, then the home page's time (the server's file
// look-ups take about 200 ms of it).
void BM_OtherPanelWhileOneHangs(benchmark::State& state)
{
    PinnedServer server(int(std::thread::hardware_concurrency()) - 1);
    if (server.HttpPort == 0 || server.Token.isEmpty())
        return state.SkipWithError("server program not started");
    StempelPanel haengt(server.LinkPort, server.Token, 1, StempelPanel::Art::Haengt);
    StempelPanel panel(server.LinkPort, server.Token, 2);
    if (!haengt.Joined() || !panel.Joined())
        return state.SkipWithError("panels not joined");
    std::vector<Browser> flut(20);
    for (size_t i = 0; i < flut.size(); ++i) {
        Browser& x = flut[i];
        x.fd = verbinden(server.HttpPort);
        const QByteArray r = frontAnfrage(1, {}, int(i)); // 20 different pages: none shares another's answer
        ::send(x.fd, r.constData(), size_t(r.size()), MSG_NOSIGNAL);
    }
    int abgewiesen = 0;
    char puffer[4096];
    for (int64_t bis = jetztNs() + 5'000'000'000; abgewiesen < 12 && jetztNs() < bis;) {
        for (Browser& x : flut) {
            pollfd f{x.fd, POLLIN, 0};
            if (::poll(&f, 1, 1) == 1 && ::recv(x.fd, puffer, sizeof puffer, MSG_DONTWAIT) > 0)
                abgewiesen += QByteArray(puffer, 13).startsWith("HTTP/1.1 503 ");
        }
    }
    const double seconds = std::min(LoadSeconds, 8);
    Durchsatz d;
    double homeMs = 0;
    for (auto _ : state) {
        d = geschlossen(server, 50, seconds, frontAnfrage(2));
        const int64_t t0 = jetztNs();
        Browser home;
        home.fd = verbinden(server.HttpPort);
        const QByteArray r = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        ::send(home.fd, r.constData(), size_t(r.size()), MSG_NOSIGNAL);
        while (::recv(home.fd, puffer, sizeof puffer, 0) > 0) {}
        homeMs = double(jetztNs() - t0) / 1e6;
        ::close(home.fd);
    }
    for (Browser& x : flut)
        ::close(x.fd);
    state.counters["flood_refused_503"] = abgewiesen;
    state.counters["hung_panel_asked"] = double(haengt.Pages());
    state.counters["rate_per_s"] = d.rate();
    state.counters["not_200"] = double(d.other);
    state.counters["p50_ms"] = quantil(d.latencyMs, 0.5);
    state.counters["p99_ms"] = quantil(d.latencyMs, 0.99);
    state.counters["server_cpu_percent"] = d.serverCpuPercent;
    state.counters["home_page_ms"] = homeMs;
}

// The same 50 browsers against two servers on the same core, one with a stored password (the
// program's hash) and one without, in turns, so both see the same load of the machine.
void BM_PasswordAgainstNone(benchmark::State& state)
{
    const int core = int(std::thread::hardware_concurrency()) - 1;
    TServerSettings geschuetzt;
    geschuetzt.PasswordProtection = true;
    geschuetzt.BrowseOnStart = false;
    geschuetzt.UserName = QStringLiteral("Admin");
    SetPassword(geschuetzt, QStringLiteral("Geheim"));
    TServerSettings offen;
    offen.BrowseOnStart = false;
    PinnedServer ohne(core, &offen), mit(core, &geschuetzt);
    if (ohne.HttpPort == 0 || mit.HttpPort == 0)
        return state.SkipWithError("server programs not started");
    StempelPanel panelOhne(ohne.LinkPort, ohne.Token), panelMit(mit.LinkPort, mit.Token);
    if (!panelOhne.Joined() || !panelMit.Joined())
        return state.SkipWithError("panels not joined");
    const QByteArray auth = "Authorization: Basic " + QByteArray("admin:Geheim").toBase64() + "\r\n";
    const double seconds = std::min(LoadSeconds, 4);
    double rateOhne = 0, rateMit = 0, p50Mit = 0;
    int64_t fremd = 0;
    for (auto _ : state) {
        for (int runde = 0; runde < 3; ++runde) {
            const Durchsatz a = geschlossen(ohne, 50, seconds, frontAnfrage(1));
            const Durchsatz b = geschlossen(mit, 50, seconds, frontAnfrage(1, auth));
            rateOhne += a.rate() / 3;
            rateMit += b.rate() / 3;
            p50Mit = quantil(b.latencyMs, 0.5);
            fremd += a.other + b.other;
        }
    }
    state.counters["rate_without_password"] = rateOhne;
    state.counters["rate_with_password"] = rateMit;
    state.counters["with_percent_of_without"] = rateOhne > 0 ? 100.0 * rateMit / rateOhne : 0;
    state.counters["p50_ms_with_password"] = p50Mit;
    state.counters["not_200"] = double(fremd);
}

// The example circuit with its front panel published to the server program: its pass rate while
// published and unvisited, then while 50 browsers poll the panel's page at 200 requests/s in all.
// The panel builds its pages on this thread, between passes, as in the program.
void BM_PassRateUnderFiftyBrowsers(benchmark::State& state)
{
    ReinePaesseApp();
    PinnedServer server(int(std::thread::hardware_concurrency()) - 1);
    if (server.HttpPort == 0 || server.Token.isEmpty())
        return state.SkipWithError("server program not started");
    QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("zaehler.prj"));
    QFile::copy(QStringLiteral(TESSEL_SOURCE_DIR "/examples/zaehler.prj"), datei);
    QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner);
    TFrontplatte fenster;
    fenster.show();
    // Loading the project resets the panel's publishing: it is published again once the run started.
    bool verbunden = false;
    const auto veroeffentlichen = [&] {
        fenster.WebLink().Port = server.LinkPort;
        fenster.SetWebPublishMode(2);
        QElapsedTimer uhr;
        uhr.start();
        while (WebClientNr <= 0 && uhr.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        verbunden = WebClientNr > 0;
    };
    const auto ereignisse = [] { QCoreApplication::processEvents(); };
    const double seconds = LoadSeconds;
    double ohne = 0, mit = 0;
    Result r;
    for (auto _ : state) {
        QString fehler;
        ohne = ReinePaesseProSekunde(datei, seconds, &fehler, ereignisse, veroeffentlichen);
        std::thread last;
        mit = ReinePaesseProSekunde(datei, seconds, &fehler, ereignisse, [&] {
            veroeffentlichen();
            const int client = WebClientNr;
            last = std::thread([&r, &server, seconds, client] { r = lauf(server, 50, 200, seconds, client); });
        });
        if (last.joinable())
            last.join();
        if (ohne < 0 || mit < 0)
            return state.SkipWithError(fehler.toStdString().c_str());
        if (!verbunden)
            return state.SkipWithError("panel not published");
    }
    state.counters["passes_per_s"] = ohne;
    state.counters["passes_per_s_polled"] = mit;
    state.counters["drop_percent"] = ohne > 0 ? 100.0 * (ohne - mit) / ohne : 0;
    state.counters["p50_ms"] = quantil(r.latencyMs, 0.5);
    state.counters["p99_ms"] = quantil(r.latencyMs, 0.99);
    state.counters["server_cpu_percent"] = r.serverCpuPercent;
    state.counters["answered"] = double(r.answered);
    state.counters["dropped"] = double(r.dropped);
}

#ifdef TESSEL_WEBSERVER_PROGRAM
BENCHMARK(BM_PassRateUnderFiftyBrowsers)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FiftyBrowsersPolling)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OtherPanelWhileOneHangs)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PasswordAgainstNone)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
#endif

} // namespace
