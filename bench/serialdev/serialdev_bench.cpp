// Serial device drivers: the cost of a guarded step with nothing to do, and the pass rate of a
// circuit whose drivers poll devices that answer.

#include "base/translate.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "drivers/serial/pacing.h"
#include "drivers/serial/serialinterface.h"
#include "drivers/serialdev/dlpio.h"
#include "drivers/serialdev/elvinterface.h"
#include "drivers/serialdev/io88.h"
#include "drivers/serialdev/k8056.h"
#include "drivers/serialdev/lcr4080.h"
#include "drivers/serialdev/serialdevklassen.h"
#include "platform/clock.h"
#include "tests/support/serialkit.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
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

// Runs the components pass after pass as the circuit does, then reports the pass rate and what
// `zaehle` counted (as a rate named `zaehler`) and stops the components.
void Durchlaeufe(benchmark::State& state, std::vector<std::unique_ptr<TBTHardware>>& bauteile, const char* zaehler,
                 const std::function<int64_t()>& zaehle)
{
    int64_t passes = 0;
    for (auto _ : state) {
        const platform::PassTime pass; // one clock reading per pass, as the circuit takes it
        for (auto& b : bauteile)
            b->Simuliere();
        ++passes;
    }
    const int64_t gezaehlt = zaehle();
    for (auto& b : bauteile)
        b->SimulationStop();
    state.counters["passes_per_s"] = benchmark::Counter(double(passes), benchmark::Counter::kIsRate);
    state.counters[zaehler] = benchmark::Counter(double(gezaehlt), benchmark::Counter::kIsRate);
}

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
    Durchlaeufe(state, bauteile, "answers_per_s", [&] {
        int64_t antworten = 0;
        for (auto& b : bauteile)
            antworten += static_cast<AbfrageTreiber&>(*b->Hardware).port->Antworten;
        return antworten;
    });
    bauteile.clear();
    geraete.clear();
}
BENCHMARK(BM_PollingDrivers)->Args({50, 100})->Args({50, 10})->Args({50, 0})->UseRealTime()->MinTime(2.0);

// The I/O boards on a pty whose device never answers, outputs as last sent: the driver's step
// while it waits for an answer or for a change of its outputs. The steps run inside one pass
// whose clock reading is taken: a circuit reads the clock once per pass for all its components.
void BM_BoardIdleStep(benchmark::State& state, const char* klasse)
{
    serialkit::ComPortSandbox box;
    FakeDevice taub(box.attach(1));
    TBTHardware bauteil{QString::fromLatin1(klasse)};
    static_cast<TSerialInterface&>(*bauteil.Hardware).setComIndex(1);
    bauteil.Reset();
    // The start's frames and the first request go out first.
    for (const uint64_t ende = platform::tickCount64() + 100; platform::tickCount64() < ende;)
        bauteil.Simuliere();
    TIOInterface& treiber = *bauteil.Hardware;
    {
        const platform::PassTime pass;
        platform::passTickCount64();
        for (auto _ : state)
            treiber.MachEsJetzt();
    }
    bauteil.SimulationStop();
}
BENCHMARK_CAPTURE(BM_BoardIdleStep, SerRelais, "TSerRelais");
BENCHMARK_CAPTURE(BM_BoardIdleStep, CompuLab, "TCompuLab");
BENCHMARK_CAPTURE(BM_BoardIdleStep, Sios, "TSios");
BENCHMARK_CAPTURE(BM_BoardIdleStep, PcIo16, "TELVInterface");
BENCHMARK_CAPTURE(BM_BoardIdleStep, Csi7002, "TCSI7002");
BENCHMARK_CAPTURE(BM_BoardIdleStep, IO88, "TIO88");
BENCHMARK_CAPTURE(BM_BoardIdleStep, AD210, "TAD210");
BENCHMARK_CAPTURE(BM_BoardIdleStep, WR64, "TWR64");
BENCHMARK_CAPTURE(BM_BoardIdleStep, RD30, "TRD30");
BENCHMARK_CAPTURE(BM_BoardIdleStep, RelInt, "TRelInt");
BENCHMARK_CAPTURE(BM_BoardIdleStep, LCR4080, "TLCR4080");
BENCHMARK_CAPTURE(BM_BoardIdleStep, AN80, "TAN80");
BENCHMARK_CAPTURE(BM_BoardIdleStep, MXG9810A, "TVoltcraft_MXG9810A");
BENCHMARK_CAPTURE(BM_BoardIdleStep, IR365RF, "TIR365RF");
BENCHMARK_CAPTURE(BM_BoardIdleStep, MotechLPS305, "TMotech_LPS305");
BENCHMARK_CAPTURE(BM_BoardIdleStep, Digi35CPU, "TVoltcraft_Digi35CPU");
BENCHMARK_CAPTURE(BM_BoardIdleStep, PSP, "TPSVC");

// One request of the LCR 4080 and its 39-character record over the pty, from the step that asks
// to the step that has decoded it; the clock is a fake one moved past the meter's pause before
// each request, so only the exchange is timed. The median of the single exchanges is reported.
void BM_LCR4080RequestResponse(benchmark::State& state)
{
    serialkit::ComPortSandbox box;
    FakeDevice geraet(box.attach(1));
    geraet.on("N\r\n", FakeDevice::Reply::whole("CQAPA0123420000 11000110002SFH       \r\n"));
    platform::ScopedFakeClock uhr;
    TLCR4080 lcr;
    lcr.setComIndex(1);
    lcr.SimStart();
    std::vector<double> zeiten;
    for (auto _ : state) {
        uhr.clock.advanceMs(TLCR4080::PauseNachRecordMs);
        const auto anfang = std::chrono::steady_clock::now();
        lcr.MachEsJetzt();
        // The port's events reach the driver through the event loop, as in the program.
        while (lcr.ErwartetWerte() && std::chrono::steady_clock::now() - anfang < std::chrono::seconds(1)) {
            QCoreApplication::processEvents();
            lcr.MachEsJetzt();
        }
        zeiten.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - anfang).count());
    }
    lcr.SimStop();
    std::sort(zeiten.begin(), zeiten.end());
    if (!zeiten.empty())
        state.counters["median_us"] = zeiten[zeiten.size() / 2];
    state.counters["dropped"] = double(lcr.VerworfeneAntworten);
}
BENCHMARK(BM_LCR4080RequestResponse)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_BoardIdleStep, USBIO24, "TRavar_USB_IO24");
BENCHMARK_CAPTURE(BM_BoardIdleStep, DLPIO8, "TDLP_IO8");
BENCHMARK_CAPTURE(BM_BoardIdleStep, DLPIOR4, "TDLP_IOR4");
BENCHMARK_CAPTURE(BM_BoardIdleStep, FTIntelligent, "TFT_Intelligent");
BENCHMARK_CAPTURE(BM_BoardIdleStep, FTExtension, "TFT_IntelligentExtension");
BENCHMARK_CAPTURE(BM_BoardIdleStep, ChromoFlex, "TChromoFlex");

// A DLP-IO8 on a pty whose channel 1 alone is on, answering its analog request with two bytes.
struct DlpEinKanal {
    serialkit::ComPortSandbox box;
    FakeDevice modul{box.attach(1)};
    TDLP_IO8 dlp;
    DlpEinKanal()
    {
        modul.on("Z", FakeDevice::Reply::whole(QByteArray::fromHex("03ff")));
        dlp.setComIndex(1);
        for (int i = 1; i < 8; ++i)
            dlp.Port().PinListe[size_t(i)]->Options[DLPOptAus] = 1;
    }
    // From the step that asks to the step that takes the value.
    void austausch()
    {
        do
            dlp.MachEsJetzt();
        while (!dlp.Port().RequestPending);
        while (dlp.Port().RequestPending)
            dlp.MachEsJetzt();
    }
};

// One DLP-IO8 exchange over a pty: the analog request of channel 1 and its two-byte answer.
void BM_DLPIO8Exchange(benchmark::State& state)
{
    DlpEinKanal d;
    d.dlp.SimStart();
    // A line that has shown nothing trails its answers, as after a run's first hundred answers
    // (BM_DLPIO8FirstAnswers).
    CateTabelle.Nachlauf(1).RuheMs = 0;
    for (auto _ : state) {
        const auto anfang = std::chrono::steady_clock::now();
        d.austausch();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang).count());
    }
    d.dlp.SimStop();
}
BENCHMARK(BM_DLPIO8Exchange)->UseManualTime()->Iterations(2000)->Repetitions(9)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
// The first hundred answers of a run: the line has shown nothing yet of what trails its answers,
// so it waits after each as long as it may, less with every clean answer.
void BM_DLPIO8FirstAnswers(benchmark::State& state)
{
    DlpEinKanal d;
    for (auto _ : state) {
        const auto anfang = std::chrono::steady_clock::now();
        d.dlp.SimStart();
        for (int n = 0; n < 100; ++n)
            d.austausch();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang).count());
        d.dlp.SimStop();
    }
}
BENCHMARK(BM_DLPIO8FirstAnswers)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// Sensor receivers: listening to a silent receiver, or waiting for an answer that does not come.
BENCHMARK_CAPTURE(BM_BoardIdleStep, HTronicUsb, "THTronic_USB_Modul");
BENCHMARK_CAPTURE(BM_BoardIdleStep, HTronicBT, "THTronic_BT_Modul");
BENCHMARK_CAPTURE(BM_BoardIdleStep, Wettersensor, "TWettersensor");
BENCHMARK_CAPTURE(BM_BoardIdleStep, SLA1, "TELV_SLA1");
BENCHMARK_CAPTURE(BM_BoardIdleStep, HygroTemp16, "THT_Temp16");
BENCHMARK_CAPTURE(BM_BoardIdleStep, P500, "TP500");
BENCHMARK_CAPTURE(BM_BoardIdleStep, UserInterface, "TUserInterface");

// A board of one-byte commands: `ausgaben` take a data byte and are not answered, the commands
// of `antworten` are answered with their bytes.
FakeDevice::Parser einByteBoard(std::vector<uint8_t> ausgaben, std::map<uint8_t, QByteArray> antworten)
{
    return [=](const QByteArray& p, FakeDevice::Reply& r) {
        const uint8_t b = uint8_t(p[0]);
        if (std::find(ausgaben.begin(), ausgaben.end(), b) != ausgaben.end())
            return p.size() < 2 ? 0 : 2;
        const auto a = antworten.find(b);
        if (a == antworten.end())
            return -1;
        r = FakeDevice::Reply::whole(a->second);
        return 1;
    };
}

// A board of frames from `anfang` to `ende` (escaped in between): the frames whose second byte
// is in `antworten` are answered with their bytes, the others not at all.
FakeDevice::Parser gerahmtesBoard(char anfang, char ende, std::map<char, QByteArray> antworten)
{
    return [=](const QByteArray& p, FakeDevice::Reply& r) {
        if (p[0] != anfang)
            return -1;
        const qsizetype e = p.indexOf(ende);
        if (e < 0)
            return 0;
        if (const auto a = antworten.find(p[1]); a != antworten.end())
            r = FakeDevice::Reply::whole(a->second);
        return int(e) + 1;
    };
}

// Five polled boards, each on its own pty with a device that answers every request, run by the
// circuit as fast as it goes.
void BM_FiveAnsweringBoards(benchmark::State& state)
{
    const TELVArt& pcio = *ELVArt(QStringLiteral("TELVInterface"));
    const uint8_t null[2] = {0, 0};
    const TELVRahmen r = ELVRahmen(pcio, 0, null);
    QByteArray pcioAntwort(reinterpret_cast<const char*>(r.Bytes.data()), r.Anzahl);
    pcioAntwort.remove(1, 1); // an answer carries no command letter
    const QByteArray eot(1, char(ELV_EOT));
    const QByteArray eins(1, '\x20');
    const struct {
        const char* klasse;
        FakeDevice::Parser geraet;
    } boards[] = {
        {"TCompuLab", einByteBoard({0x48}, {{0x40, eins}, {0x3A, eins}, {0x3C, eins}})},
        {"TSios", einByteBoard({0x10, 0x40, 0x41}, {{0x20, eins}, {0x30, eins}, {0x31, eins}, {0x32, eins}, {0x33, eins}})},
        {"TAD210", einByteBoard({'@'}, {{':', QByteArray::fromHex("0100")}, {';', QByteArray::fromHex("0200")}})},
        {"TIO88", gerahmtesBoard(IO88_STX, IO88_ETX, {{'I', QByteArray::fromHex("02492003")}})},
        {"TELVInterface", gerahmtesBoard(ELV_SOH, ELV_EOT, {{'S', eot}, {'C', eot}, {'F', pcioAntwort}})},
    };
    serialkit::ComPortSandbox box;
    std::vector<std::unique_ptr<FakeDevice>> geraete;
    std::vector<std::unique_ptr<TBTHardware>> bauteile;
    int com = 0;
    for (const auto& b : boards) {
        ++com;
        geraete.push_back(std::make_unique<FakeDevice>(box.attach(com)));
        geraete.back()->onParse(b.geraet);
        bauteile.push_back(std::make_unique<TBTHardware>(QString::fromLatin1(b.klasse)));
        static_cast<TSerialInterface&>(*bauteile.back()->Hardware).setComIndex(com);
        bauteile.back()->Reset();
        // Lines that have shown nothing trails their answers, as after a run's first answers.
        CateTabelle.Nachlauf(com).RuheMs = 0;
    }
    Durchlaeufe(state, bauteile, "requests_per_s", [&] {
        int64_t anfragen = 0;
        for (auto& g : geraete)
            anfragen += g->answered();
        return anfragen;
    });
    bauteile.clear();
    geraete.clear();
}
BENCHMARK(BM_FiveAnsweringBoards)->UseRealTime()->MinTime(2.0);

// A BK 1856D counter and an IBP device, each answering every request; their pauses (100 ms after
// each command, 500 ms after each line) pass while the circuit runs on.
void BM_BK1856DUndIBP(benchmark::State& state)
{
    serialkit::ComPortSandbox box;
    std::vector<std::unique_ptr<FakeDevice>> geraete;
    geraete.push_back(std::make_unique<FakeDevice>(box.attach(1)));
    geraete.back()->on("D0\r", FakeDevice::Reply::whole("10.0000000 kHz\r"));
    geraete.back()->onParse([](const QByteArray& p, FakeDevice::Reply& r) {
        r = FakeDevice::Reply::silent();
        return p.size() < 3 ? 0 : 3;
    });
    geraete.push_back(std::make_unique<FakeDevice>(box.attach(2)));
    geraete.back()->on("hdm\r", FakeDevice::Reply::whole("1.5/2.5/3.5\n"));
    geraete.back()->on("HDMCMO\r", FakeDevice::Reply::silent());
    std::vector<std::unique_ptr<TBTHardware>> bauteile;
    int com = 0;
    for (const char* klasse : {"TBK1856D", "TIBP"}) {
        bauteile.push_back(std::make_unique<TBTHardware>(QString::fromLatin1(klasse)));
        static_cast<TSerialInterface&>(*bauteile.back()->Hardware).setComIndex(++com);
        bauteile.back()->Reset();
    }
    auto& bk = *bauteile[0]->Hardware;
    bk.setOutput(3, 5.0L); // REMOTE on: MODE and GATE go out too
    Durchlaeufe(state, bauteile, "answers_per_s", [&] {
        int64_t antworten = 0;
        for (auto& g : geraete)
            antworten += g->answered();
        return antworten;
    });
    bauteile.clear();
    geraete.clear();
}
BENCHMARK(BM_BK1856DUndIBP)->UseRealTime()->MinTime(3.0);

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
