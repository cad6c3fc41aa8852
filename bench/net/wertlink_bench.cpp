// The value link: a block's encoding and decoding, 1,000 value changes a second on 16 channels
// taken by a peer that checks every block arrives in order, and what 64 linked channels cost a
// pass.

#include "drivers/net/tcp.h"
#include "drivers/net/tsserver.h"
#include "tests/drivers/net/net_testhelper.h"
#include "tests/drivers/net/wertlink_testhelper.h"
#include "tests/support/serialkit.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <array>
#include <memory>
#include <vector>

namespace {

// Measures the value link at three levels: the block codec alone, 16 server channels against a raw
// peer, and 64 server drivers linked to 64 clients. The drivers advance only when a benchmark
// calls MachEsJetzt, and the sockets when it runs the event loop, so both alternate on one thread.
// wertLinkServer starts the drivers and then activates the shared server list; wertLinkAufraeumen
// stops them and empties the shared lists.
void wertLinkBenchStart() { serialkit::ensureApplication(); }

void BM_WertLinkBlock(benchmark::State& state)
{
    unsigned char roh[CommBlkBytes];
    TCommBlk b{0, cValue, 0};
    double summe = 0;
    for (auto _ : state) {
        b.Value += 0.5L;
        ++b.ChannelNo;
        CommBlkKodieren(b, roh);
        // Forces the encoded bytes into memory, so the compiler cannot fold encoding and decoding
        // into one.
        benchmark::DoNotOptimize(roh);
        const TCommBlk c = CommBlkDekodieren(roh);
        summe += double(c.Value) + c.ChannelNo;
    }
    benchmark::DoNotOptimize(summe);
}
BENCHMARK(BM_WertLinkBlock);

// The caller owns the drivers. Index k in the result is also the channel number, which the
// benchmarks rely on when they pick a driver by channel.
std::vector<std::unique_ptr<TTCP>> wertLinkServer(uint16_t port, int kanaele)
{
    std::vector<std::unique_ptr<TTCP>> d;
    for (int k = 0; k < kanaele; ++k) {
        d.emplace_back(new TTCP);
        d.back()->csType = csServer;
        d.back()->TCP_Port = port;
        d.back()->Channel = uint8_t(k);
        d.back()->OutPort->PinListe.back()->setBoolStatus(true);
        d.back()->SimStart();
    }
    LinkServers().setActive(true);
    return d;
}

void wertLinkAufraeumen(std::vector<std::unique_ptr<TTCP>>& d)
{
    for (auto& t : d)
        t->SimStop();
    LinkServers().setActive(false);
    LinkServers().Clear();
    LinkClients().Clear();
}

// One change a millisecond, round the 16 channels; the peer reads every block and counts those
// missing or out of order per channel.
void BM_WertLink16Kanaele1000JeSekunde(benchmark::State& state)
{
    wertLinkBenchStart();
    wertlinktest::Umgebung umgebung;
    SimSchnell = true;
    const uint16_t port = nettest::freierPort();
    auto server = wertLinkServer(port, 16);
    wertlinktest::RohPeer peer(port, umgebung.token());
    if (!peer.beweisen()) {
        state.SkipWithError("peer not linked");
        return;
    }
    std::array<int, 16> gesendet{}, empfangen{};
    int ausserReihe = 0;
    int64_t bloecke = 0;
    auto lesen = [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Takes whole blocks only; a partly received one stays in the socket until a later call.
        while (peer.socket().bytesAvailable() >= CommBlkBytes) {
            TCommBlk b;
            peer.lies(b);
            if (b.ChannelNo >= 16)
                continue;
            ++bloecke;
            // Each channel's values count 1, 2, 3, so the next must be the last plus one. After 4,
            // a 6 counts once, and a following 7 is in order again.
            if (int(b.Value) != empfangen[b.ChannelNo] + 1)
                ++ausserReihe;
            empfangen[b.ChannelNo] = int(b.Value);
        }
    };
    for (auto& d : server)
        d->MachEsJetzt(); // the start values are seen
    // Kept across iterations like the counts: 1000 % 16 is 8, so the second iteration starts at
    // channel 8.
    int kanal = 0;
    for (auto _ : state) {
        QElapsedTimer takt;
        takt.start();
        for (int i = 0; i < 1000; ++i) {
            // Change i is due i ms after the start, not after the previous change, so one late
            // step does not delay the rest. The wait is spent reading.
            while (takt.nsecsElapsed() < int64_t(i) * 1'000'000)
                lesen();
            TTCP& d = *server[size_t(kanal)];
            d.OutPort->PinListe[0]->SetStatus(++gesendet[size_t(kanal)]);
            for (auto& t : server)
                t->MachEsJetzt();
            kanal = (kanal + 1) % 16;
        }
        QElapsedTimer rest;
        rest.start();
        // Ends once the last value of each channel has arrived, or after 2 seconds.
        while (empfangen != gesendet && rest.elapsed() < 2000)
            lesen();
    }
    int verloren = 0;
    // Compares last values only: a gap followed by later blocks shows in out_of_order, not here.
    for (int k = 0; k < 16; ++k)
        verloren += gesendet[size_t(k)] - empfangen[size_t(k)];
    state.counters["blocks"] = double(bloecke);
    state.counters["lost"] = verloren;
    state.counters["out_of_order"] = ausserReihe;
    wertLinkAufraeumen(server);
}
BENCHMARK(BM_WertLink16Kanaele1000JeSekunde)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One pass of 64 server drivers and 64 client drivers on one port: with no value changing, and
// with one channel changing a pass (each send pauses 0.1 ms, as the drivers' pause demands).
void BM_WertLink64KanaelePass(benchmark::State& state)
{
    wertLinkBenchStart();
    wertlinktest::Umgebung umgebung;
    SimSchnell = true;
    const bool aendern = state.range(0) != 0;
    const uint16_t port = nettest::freierPort();
    auto alle = wertLinkServer(port, 64);
    // Clients follow the servers, so indices 0 to 63 stay servers and alle.back() is the client of
    // channel 63.
    for (int k = 0; k < 64; ++k) {
        alle.emplace_back(new TTCP);
        alle.back()->TCP_Port = port;
        alle.back()->Channel = uint8_t(k);
        alle.back()->OutPort->PinListe.back()->setBoolStatus(true);
        alle.back()->SimStart();
    }
    QElapsedTimer warten;
    warten.start();
    while (warten.elapsed() < 10000 && !(alle.back()->TheClient && alle.back()->TheClient->Verbunden()))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (int r = 0; r < 3; ++r) { // the start blocks and requests are done
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        for (auto& d : alle)
            d->MachEsJetzt();
    }
    int kanal = 0;
    // One counter for all channels, so a channel never gets the same value twice running: channel
    // 0 gets 1, then 65.
    long double wert = 0;
    for (auto _ : state) {
        if (aendern) {
            alle[size_t(kanal)]->OutPort->PinListe[0]->SetStatus(++wert);
            kanal = (kanal + 1) % 64;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        for (auto& d : alle)
            d->MachEsJetzt();
    }
    // 0 means the last client was not linked at the end, so the times do not describe a linked
    // pass.
    state.counters["connected"] = alle.back()->TheClient && alle.back()->TheClient->Verbunden();
    wertLinkAufraeumen(alle);
}
BENCHMARK(BM_WertLink64KanaelePass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
