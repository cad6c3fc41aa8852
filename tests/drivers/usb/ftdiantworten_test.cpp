// The FTDI modules whose replies carry no channel (the UAD8 asking its eight channels in turn,
// two Top16 drivers on one module) under late (2, 3, 5 times the 500 ms stale time, 4.1 and
// 6.5 s), jittered (0.7/1.3 times, and drawn up to 5 times and up to 6.5 s), garbled, cut (a byte
// lost at each position) and glued replies, and twins (a first ask answered late, the ask again at
// once): no pin ever shows another channel's value; what is dropped is counted; an outage or late
// answers show on the resource line, with one log line for each change.

#include "drivers/serial/serialinterface.h"
#include "drivers/usb/elvusb.h"
#include "drivers/usb/ftdimodule.h"
#include "tests/drivers/usb/ftdi_testhelper.h"
#include "tests/support/logfang.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using standin::hub;

namespace {

enum class FtdiFehler { Spaet, Zitternd, Zufaellig, Dahinter, Davor, ByteWeg, ByteWegAn, Verklebt, Zwilling, SpaetStillstand };

// A case: how the module spoils its replies; `ms` the lateness (Spaet, Zwilling: of a first ask)
// or its bound (Zufaellig), `stelle` the byte lost (ByteWegAn).
struct FtdiFall {
    const char* name;
    FtdiFehler art;
    uint64_t ms = 0;
    int stelle = 0;
};

const FtdiFall ftdiFaelle[] = {
    {"late", FtdiFehler::Spaet, 2600},
    {"late_2x", FtdiFehler::Spaet, 1000},
    {"late_3x", FtdiFehler::Spaet, 1500},
    {"late_5x", FtdiFehler::Spaet, 2500},
    {"late_4100ms", FtdiFehler::Spaet, 4100},
    {"late_6500ms", FtdiFehler::Spaet, 6500},
    {"jittered", FtdiFehler::Zitternd},
    {"jittered_up_to_5x", FtdiFehler::Zufaellig, 2500},
    {"jittered_up_to_6500ms", FtdiFehler::Zufaellig, 6500},
    {"stray_behind", FtdiFehler::Dahinter},
    {"garbage_before", FtdiFehler::Davor},
    {"byte_lost", FtdiFehler::ByteWeg},
    {"byte_0_lost", FtdiFehler::ByteWegAn, 0, 0},
    {"byte_1_lost", FtdiFehler::ByteWegAn, 0, 1},
    {"byte_2_lost", FtdiFehler::ByteWegAn, 0, 2},
    {"byte_3_lost", FtdiFehler::ByteWegAn, 0, 3},
    {"byte_4_lost", FtdiFehler::ByteWegAn, 0, 4},
    {"byte_5_lost", FtdiFehler::ByteWegAn, 0, 5},
    {"glued", FtdiFehler::Verklebt},
    {"twin_first_ask_1250ms", FtdiFehler::Zwilling, 1250},
    {"twin_first_ask_4100ms", FtdiFehler::Zwilling, 4100},
    // Late, and the program stalls now and then for 0.5 to 2 s: replies and their twins come
    // together, each whole.
    {"late_2500ms_program_stalls", FtdiFehler::SpaetStillstand, 2500},
};

struct FtdiGeprueft {
    std::vector<std::unique_ptr<TIOInterface>> treiber;
    std::vector<TFtdiWache*> wachen;
    std::vector<std::pair<TPin*, long double>> pins; // each pin and its channel's own value
};

struct FtdiReihe {
    const char* name;
    const char* geraete;
    // The module's reply to a request: each channel its own value.
    QByteArray (*antwort)(const QByteArray& w);
    FtdiGeprueft (*machen)();
};

QByteArray uad8Fake(const QByteArray& w)
{
    return w.size() == 3 ? '\x02' + QByteArray::number(w[1] - '0') + "234\x03" : QByteArray();
}

FtdiGeprueft uad8Treiber()
{
    FtdiGeprueft g;
    auto t = std::make_unique<TUAD8>();
    t->BasisAdresse = 1;
    for (int k = 0; k < 8; ++k)
        g.pins.push_back({t->AnalogPort->PinListe[size_t(k)].get(), k + 1 + 0.234L});
    g.wachen.push_back(&t->Wache);
    g.treiber.push_back(std::move(t));
    return g;
}

QByteArray top16Fake(const QByteArray& w) { return w.startsWith("#Z") ? "!000" + w.mid(2, 1) + "\r" : QByteArray(); }

FtdiGeprueft top16Treiber()
{
    FtdiGeprueft g;
    for (int k = 1; k <= 2; ++k) {
        auto t = usbtest::top16AufKanal(k);
        g.pins.push_back({t->Top16Port->PinListe[0].get(), k});
        g.wachen.push_back(&t->Wache);
        g.treiber.push_back(std::move(t));
    }
    return g;
}

const FtdiReihe ftdiReihen[] = {
    {"UAD8", "ELV USB-AD-Wandler", uad8Fake, uad8Treiber},
    {"Top16_two_drivers", "TCTEC TOP16DIO", top16Fake, top16Treiber},
};

std::string ftdiFallName(const ::testing::TestParamInfo<std::tuple<int, int>>& i)
{
    return std::string(ftdiReihen[std::get<0>(i.param)].name) + "_" + ftdiFaelle[std::get<1>(i.param)].name;
}

class FtdiAntworten : public usbtest::FtdiStandinTest,
                      public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(FtdiAntworten, NoPinShowsAnotherChannelsValue)
{
    const FtdiReihe& r = ftdiReihen[std::get<0>(GetParam())];
    const FtdiFall& fall = ftdiFaelle[std::get<1>(GetParam())];
    const FtdiFehler f = fall.art;
    hub().setData(QStringLiteral("devices"), r.geraete);
    usbtest::SpaetesModul modul("1000", 100, r.antwort);
    const uint64_t ms = fall.ms;
    const int stelle = fall.stelle;
    switch (f) {
    case FtdiFehler::Spaet:
    case FtdiFehler::SpaetStillstand: modul.verzoegerung([ms](int) { return ms; }); break;
    case FtdiFehler::Zitternd: modul.verzoegerung([](int n) { return n % 2 ? uint64_t(2600) : uint64_t(1500); }); break;
    case FtdiFehler::Zufaellig:
        // The same lateness for the same answer in every run, spread evenly over 0 .. ms.
        modul.verzoegerung([ms](int n) { return uint64_t(uint32_t(n + 1) * 2654435761u) % (ms + 1); });
        break;
    case FtdiFehler::ByteWegAn: modul.form([stelle](const QByteArray& a) { return QByteArray(a).remove(stelle, 1); }); break;
    case FtdiFehler::Zwilling:
        // A first ask answered late; asked again while that answer waits, at once: the late one
        // then comes as the twin.
        modul.verzoegerungNachFrage([ms](int, bool offen) { return offen ? uint64_t(0) : ms; });
        break;
    case FtdiFehler::Dahinter: modul.form([](const QByteArray& a) { return a + QByteArray::fromHex("007f"); }); break;
    case FtdiFehler::Davor: modul.form([](const QByteArray& a) { return QByteArray::fromHex("55aa33") + a; }); break;
    case FtdiFehler::ByteWeg: modul.form([](const QByteArray& a) { return QByteArray(a).remove(a.size() / 2, 1); }); break;
    case FtdiFehler::Verklebt: modul.form([](const QByteArray& a) { return a + a; }); break;
    }
    FtdiGeprueft g = r.machen();
    serialkit::LogFang log;
    for (auto& t : g.treiber)
        t->SimStart();
    uint64_t jetzt = 0;
    const auto laufen = [&](int schritte) {
        for (int i = 0; i < schritte; ++i) {
            const bool stillstand = f == FtdiFehler::SpaetStillstand && i % 25 == 24;
            const uint64_t ms = stillstand ? 500 + uint64_t(i * 277 % 1501) : 20;
            jetzt += ms;
            modul.zeit(jetzt);
            uhr.clock.advanceMs(ms);
            for (auto& t : g.treiber)
                t->MachEsJetzt();
            for (const auto& [pin, eigen] : g.pins) {
                const long double v = pin->GetStatus();
                ASSERT_TRUE(v == 0 || std::abs(double(v - eigen)) < 1e-9)
                    << r.name << ", " << fall.name << ": the pin of channel " << double(eigen) << " shows "
                    << double(v) << " at " << jetzt << " ms";
            }
        }
    };
    laufen(1500);
    if (HasFatalFailure()) { // the first foreign value says it; what follows would only repeat it
        for (auto& t : g.treiber)
            t->SimStop();
        return;
    }
    uint32_t gezaehlt = 0;
    for (TFtdiWache* w : g.wachen)
        gezaehlt += w->RahmenFehler + w->Zeitueberschreitungen;
    EXPECT_GT(gezaehlt, 0u) << r.name << ", " << fall.name << ": what is dropped or given up is counted";
    for (size_t i = 0; i < g.treiber.size(); ++i) {
        g.treiber[i]->getResources();
        EXPECT_TRUE(g.treiber[i]->Resources.value(0).endsWith(g.wachen[i]->zusatz()));
    }
    if (f == FtdiFehler::SpaetStillstand) {
        for (TFtdiWache* w : g.wachen)
            EXPECT_EQ(w->RahmenFehler, 0u) << r.name << ": a reply whole and in its order is no garbage";
    }
    // A late reply answers the question asked again; a reply short of a byte is of no use.
    if (f == FtdiFehler::ByteWeg) {
        for (TFtdiWache* w : g.wachen)
            EXPECT_TRUE(w->stumm()) << "nothing it says is of use";
    }

    // Healthy again: every pin shows its channel, each module answers in time, and its log lines
    // are one for each change, the last one saying so. A question whose replies were refused is
    // asked again for its tolerated lateness first.
    modul.verzoegerung([](int) { return uint64_t(100); });
    modul.form({});
    laufen(1200);
    for (const auto& [pin, eigen] : g.pins)
        EXPECT_NEAR(double(pin->GetStatus()), double(eigen), 1e-9);
    for (size_t i = 0; i < g.treiber.size(); ++i) {
        EXPECT_FALSE(g.wachen[i]->stumm());
        EXPECT_FALSE(g.wachen[i]->spaet());
        const QString& name = g.treiber[i]->Name;
        const std::vector<int> folge = log.folge({AntwortLogZeile(name, TAntwortLog::Keine),
                                                  AntwortLogZeile(name, TAntwortLog::Spaet),
                                                  AntwortLogZeile(name, TAntwortLog::Wieder)});
        EXPECT_TRUE(std::adjacent_find(folge.begin(), folge.end()) == folge.end())
            << log.zeilen().join('\n').toStdString();
        EXPECT_TRUE(folge.empty() || folge.back() == 2) << log.zeilen().join('\n').toStdString();
    }
    for (auto& t : g.treiber)
        t->SimStop();
}

INSTANTIATE_TEST_SUITE_P(
    FtdiModule, FtdiAntworten,
    ::testing::Combine(::testing::Range(0, int(std::size(ftdiReihen))), ::testing::Range(0, int(std::size(ftdiFaelle)))),
    ftdiFallName);

struct ZwillingReihe {
    const char* name;
    const char* geraete;
    QByteArray (*antwort)(const QByteArray& w, int n); // the reply to `w` with the value n
    FtdiGeprueft (*machen)();
};

const ZwillingReihe zwillingReihen[] = {
    {"UAD8", "ELV USB-AD-Wandler",
     [](const QByteArray& w, int n) {
         return w.size() == 3 ? '\x02' + QByteArray::number(n).rightJustified(4, '0') + '\x03' : QByteArray();
     },
     uad8Treiber},
    {"Top16_two_drivers", "TCTEC TOP16DIO",
     [](const QByteArray& w, int n) {
         return w.startsWith("#Z") ? '!' + QByteArray::number(n, 16).rightJustified(4, '0') + '\r' : QByteArray();
     },
     top16Treiber},
};

class FtdiZwilling : public usbtest::FtdiStandinTest, public ::testing::WithParamInterface<int> {};

// Each reply carries a value that grows with every request the module gets. Asked again while its
// late reply to the first ask is on its way, the module answers the ask again at once, newer; the
// late reply then comes as the twin, older. It is dropped and counted: no pin ever goes back. Each
// question asked twice holds the module until its last ask's reply can no longer come (SpaetMs):
// the run lasts long enough for every channel.
TEST_P(FtdiZwilling, ATwinNeverPutsAnOlderValueOverTheAnswer)
{
    const ZwillingReihe& r = zwillingReihen[GetParam()];
    hub().setData(QStringLiteral("devices"), r.geraete);
    int anfragen = 0;
    usbtest::SpaetesModul modul("1000", 0, [&](const QByteArray& w) { return r.antwort(w, ++anfragen); });
    modul.verzoegerungNachFrage([](int, bool offen) { return offen ? uint64_t(0) : uint64_t(1250); });
    FtdiGeprueft g = r.machen();
    for (auto& t : g.treiber)
        t->SimStart();
    std::vector<long double> zuletzt(g.pins.size(), 0);
    uint64_t jetzt = 0;
    [&] {
        for (int i = 0; i < 6000; ++i) {
            jetzt += 20;
            modul.zeit(jetzt);
            uhr.clock.advanceMs(20);
            for (auto& t : g.treiber)
                t->MachEsJetzt();
            for (size_t k = 0; k < g.pins.size(); ++k) {
                const long double v = g.pins[k].first->GetStatus();
                ASSERT_GE(double(v), double(zuletzt[k])) << "pin " << k << " at " << jetzt << " ms";
                zuletzt[k] = v;
            }
        }
    }();
    int32_t verworfen = 0;
    for (TFtdiWache* w : g.wachen)
        verworfen += w->VerworfenImLauf;
    EXPECT_GT(verworfen, 0) << "the twins";
    for (size_t k = 0; k < g.pins.size(); ++k)
        EXPECT_GT(double(zuletzt[k]), 0.0) << "pin " << k << " was read";
    for (auto& t : g.treiber)
        t->SimStop();
}

INSTANTIATE_TEST_SUITE_P(FtdiModule, FtdiZwilling, ::testing::Range(0, int(std::size(zwillingReihen))),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(zwillingReihen[i.param].name); });

// The UIO88 answers its input request with the inputs 0x5A.
QByteArray uio88Fake(const QByteArray& w)
{
    return w == QByteArray::fromHex("024903") ? QByteArray::fromHex("02495a03") : QByteArray();
}

FtdiGeprueft uio88Treiber()
{
    FtdiGeprueft g;
    auto t = std::make_unique<TUIO88>();
    t->BasisAdresse = 1;
    for (int k = 0; k < 8; ++k)
        g.pins.push_back({t->InPort->PinListe[size_t(k)].get(), (0x5A >> k) & 1 ? 5.0L : 0.0L});
    g.wachen.push_back(&t->Wache);
    g.treiber.push_back(std::move(t));
    return g;
}

struct StillstandReihe {
    const char* name;
    const char* geraete;
    const char* seriennummern;
    QByteArray (*antwort)(const QByteArray& w);
    FtdiGeprueft (*machen)();
};

const StillstandReihe stillstandReihen[] = {
    {"UAD8", "ELV USB-AD-Wandler", "", uad8Fake, uad8Treiber},
    {"Top16_two_drivers", "TCTEC TOP16DIO", "", top16Fake, top16Treiber},
    {"UIO88", "ELV USB-I/O-Interface", "UIO-1", uio88Fake, uio88Treiber},
};

// A stalled program: every step comes three stale times after the one before, and the module's
// answer to what the last step asked has been waiting all that time. The module answered at once,
// so it is no silent or late module: no change of state, no log line, nothing given up or
// dropped, and every answer applied.
class FtdiStillstand : public usbtest::FtdiStandinTest, public ::testing::WithParamInterface<int> {};

TEST_P(FtdiStillstand, AStalledProgramIsNoSilentModule)
{
    const StillstandReihe& r = stillstandReihen[GetParam()];
    hub().setData(QStringLiteral("devices"), r.geraete);
    hub().setData(QStringLiteral("serials"), r.seriennummern);
    usbtest::ftdiModul("1000", r.antwort); // the answer waits from the request on
    FtdiGeprueft g = r.machen();
    serialkit::LogFang log;
    for (auto& t : g.treiber)
        t->SimStart();
    constexpr uint64_t stillstand = 3 * TElvUsbModul::AntwortFristMs;
    static_assert(TElvUsbModul::AntwortFristMs == TFtdiModul::AntwortFristMs);
    for (int i = 0; i < 60; ++i) {
        uhr.clock.advanceMs(stillstand);
        for (auto& t : g.treiber)
            t->MachEsJetzt();
    }
    for (const auto& [pin, eigen] : g.pins)
        EXPECT_EQ(double(pin->GetStatus()), double(eigen)) << r.name << ": " << pin->Name.toStdString();
    for (size_t i = 0; i < g.treiber.size(); ++i) {
        const TFtdiWache& w = *g.wachen[i];
        EXPECT_FALSE(w.stumm()) << r.name;
        EXPECT_FALSE(w.spaet()) << r.name;
        EXPECT_EQ(w.Zeitueberschreitungen, 0u) << r.name;
        EXPECT_EQ(w.RahmenFehler, 0u) << r.name;
        g.treiber[i]->getResources();
        EXPECT_TRUE(w.zusatz().isEmpty()) << g.treiber[i]->Resources.value(0).toStdString();
        const QString& name = g.treiber[i]->Name;
        EXPECT_TRUE(log.folge({AntwortLogZeile(name, TAntwortLog::Keine), AntwortLogZeile(name, TAntwortLog::Spaet),
                               AntwortLogZeile(name, TAntwortLog::Wieder)})
                        .empty())
            << log.zeilen().join('\n').toStdString();
    }
    for (auto& t : g.treiber)
        t->SimStop();
}

INSTANTIATE_TEST_SUITE_P(FtdiModule, FtdiStillstand, ::testing::Range(0, int(std::size(stillstandReihen))),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(stillstandReihen[i.param].name); });

} // namespace
