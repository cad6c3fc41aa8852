// Serial device drivers: the cost of a guarded step with nothing to do, and the pass rate of a
// circuit whose drivers poll devices that answer.

#include "base/translate.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "drivers/serial/pacing.h"
#include "drivers/serialdev/k8056.h"
#include "drivers/serialdev/serialdevklassen.h"
#include "platform/clock.h"
#include "tests/support/serialkit.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using serialkit::FakeDevice;

namespace {

// The relay card on an open port with its relays as last sent.
void BM_K8056IdleStep(benchmark::State& state)
{
    serialkit::ComPortSandbox box;
    box.attach(1);
    TK8056 k;
    k.setComIndex(1);
    k.SimStart();
    SimSchnell = true;
    k.MachEsJetzt(); // the run's first frame and its pause
    for (auto _ : state)
        k.MachEsJetzt();
    k.SimStop();
    SimSchnell = false;
}
BENCHMARK(BM_K8056IdleStep);

// A driver whose port never opened (COM 0): the reconnect test alone.
void BM_K8056NoPortStep(benchmark::State& state)
{
    serialkit::ComPortSandbox box;
    TK8056 k;
    k.SimStart();
    for (auto _ : state)
        k.MachEsJetzt();
    k.SimStop();
}
BENCHMARK(BM_K8056NoPortStep);

// An input port asking "?" every RequestDelay ms, reading "<digits>\r": the delay form, the
// stale answer and the receive buffer.
class AbfragePort : public TSerialPort {
public:
    AbfragePort()
    {
        neuerPin(QStringLiteral("Wert"), QStringLiteral("W"), 0, 1000, false);
        setIstEingang(true);
    }
    void MachEsJetzt() override
    {
        const uint64_t jetzt = platform::tickCount64();
        if (takt_.Ausstehend) {
            if (antwort_.Sammle(*Cate)) {
                takt_.Beantwortet();
                if (!antwort_.Ueberlang() && antwort_.Anzahl() == 3) {
                    PinListe[0]->SetStatus((antwort_.Daten()[0] - '0') * 10 + (antwort_.Daten()[1] - '0'));
                    ++Antworten;
                }
            } else if (frist_.Abgelaufen(jetzt)) {
                takt_.Beantwortet();
            }
            return;
        }
        if (takt_.Faellig(jetzt)) {
            antwort_.Erwarte(0, '\r');
            Cate->Write("?", 1);
            frist_.Start(jetzt);
        }
    }
    void SimStart() override
    {
        TSerialPort::SimStart();
        takt_.Neustart();
    }
    int64_t Antworten = 0;
    TDelayForm takt_;

private:
    TStaleAnswer frist_{2000};
    TAntwortPuffer antwort_{16};
};

class AbfrageTreiber : public TSerialInterface {
public:
    AbfrageTreiber()
    {
        EnableExceptionHandler = true;
        Name = QStringLiteral("Abfrage");
        port = neuerPort(std::make_unique<AbfragePort>());
        getPinListe();
        SetBasisAdresse();
    }
    QString ClassName() const override { return QStringLiteral("TBenchAbfrage"); }
    AbfragePort* port;
};

// Components with a polling driver each on its own pty, passes as the circuit runs them; the
// second argument is each driver's request delay in ms (0: ask again as soon as answered).
void BM_PollingDrivers(benchmark::State& state)
{
    const int anzahl = int(state.range(0));
    serialkit::ComPortSandbox box;
    std::vector<std::unique_ptr<FakeDevice>> geraete;
    std::vector<std::unique_ptr<TBTHardware>> bauteile;
    for (int com = 1; com <= anzahl; ++com) {
        geraete.push_back(std::make_unique<FakeDevice>(box.attach(com)));
        geraete.back()->on("?", FakeDevice::Reply::whole("42\r"));
        bauteile.push_back(std::make_unique<TBTHardware>(QStringLiteral("TBenchAbfrage")));
        bauteile.back()->Hardware->BasisAdresse = com;
        auto& treiber = static_cast<AbfrageTreiber&>(*bauteile.back()->Hardware);
        treiber.setComIndex(com);
        treiber.port->takt_.RequestDelay = uint32_t(state.range(1));
        bauteile.back()->Reset();
    }
    int64_t passes = 0;
    for (auto _ : state) {
        for (auto& b : bauteile)
            b->Simuliere();
        ++passes;
    }
    int64_t antworten = 0;
    for (auto& b : bauteile) {
        antworten += static_cast<AbfrageTreiber&>(*b->Hardware).port->Antworten;
        b->SimulationStop();
    }
    state.counters["passes_per_s"] = benchmark::Counter(double(passes), benchmark::Counter::kIsRate);
    state.counters["answers_per_s"] = benchmark::Counter(double(antworten), benchmark::Counter::kIsRate);
    bauteile.clear();
    geraete.clear();
}
BENCHMARK(BM_PollingDrivers)->Args({50, 100})->Args({50, 10})->Args({50, 0})->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InitTranslations();
    RegisterKernKlassen();
    RegisterSerialDevTreiber();
    TreiberKlassen().Register<AbfrageTreiber>(QStringLiteral("TBenchAbfrage"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
