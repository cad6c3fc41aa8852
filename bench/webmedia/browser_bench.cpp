// A fast run (passes back to back, events served as the run's fast loop serves them) with a browser element on the
// panel: its pass rate while the page rests, and while a page arrives at one byte per 10 ms from
// a loopback server. The engine loads on the user-interface thread, between the passes.

#include "base/translate.h"
#include "core/bauteil.h"
#include "panel/elements/fpbrowser.h"
#include "panel/medienbauteile.h"
#include "panel/webmedia/webmedia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Some work per pass, as a circuit of small components gives.
class BrowbenchLast : public TIOBauteil {
public:
    BrowbenchLast() { SetAusgangsAnz(1); }
    void Simuliere() override { SetExtended(0, A_Pin[0]->Value + 1); }
};

// Serves every request one byte per 10 ms, endlessly.
class BrowbenchTropfServer : public QTcpServer {
public:
    BrowbenchTropfServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    s->readAll();
                    if (s->property("an").toBool())
                        return;
                    s->setProperty("an", true);
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>");
                    auto* t = new QTimer(s);
                    QObject::connect(t, &QTimer::timeout, s, [s] { s->write("x"); });
                    t->start(10);
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
};

double browbenchRate(TBTBrowser& bt, std::vector<std::unique_ptr<BrowbenchLast>>& last, int ms)
{
    QElapsedTimer t;
    t.start();
    int64_t passes = 0;
    int64_t gepumpt = 0;
    while (t.elapsed() < ms) {
        bt.Simuliere();
        for (auto& b : last)
            b->Simuliere();
        // As the run's fast loop: the queue at every 17th pass once 0.2 ms have gone by.
        if (++passes % 17 == 0 && t.nsecsElapsed() - gepumpt >= 200'000) {
            QCoreApplication::processEvents();
            gepumpt = t.nsecsElapsed();
        }
    }
    return double(passes) * 1000.0 / double(t.elapsed());
}

void BM_BrowserSchnellerLauf(benchmark::State& state)
{
    QWidget flaeche;
    flaeche.resize(640, 480);
    auto* e = new TFP_Browser(&flaeche);
    e->resize(600, 440);
    flaeche.show();
    TBTBrowser bt;
    bt.SetFrontplattenPointer(e);
    std::vector<std::unique_ptr<BrowbenchLast>> last;
    for (int i = 0; i < 200; ++i)
        last.push_back(std::make_unique<BrowbenchLast>());
    BrowbenchTropfServer server;
    QElapsedTimer warten;
    warten.start();
    while (e->Busy() && warten.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    bt.Reset();

    double ruhe = 0, laden = 0;
    for (auto _ : state) {
        ruhe = browbenchRate(bt, last, 2000);
        e->Navigate(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
        browbenchRate(bt, last, 300);
        laden = browbenchRate(bt, last, 2000);
        e->Abbrechen();
    }
    state.counters["passes_per_s_idle"] = ruhe;
    state.counters["passes_per_s_loading"] = laden;
    state.counters["ratio"] = laden / ruhe;
}
BENCHMARK(BM_BrowserSchnellerLauf)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    WebMedienVorbereiten();
    QApplication app(argc, argv);
    InitTranslations();
    RegisterWebMedien();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
