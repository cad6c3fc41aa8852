// Every network module driver against the loopback module fake answering late, jittered, with
// garbage before or behind its reply, a byte short, or two replies glued: each reply belongs to
// its request or is dropped and counted; the inputs never take a value of another exchange; the
// resource line shows "no answer" with the count, and the log has one line per outage. And what
// costs no reply: a lost socket signal, a stray datagram from the module before the reply.

#include "drivers/modules/pinnix.h"
#include "drivers/modules/quirba_modrix.h"
#include "drivers/modules/quirbafreq.h"
#include "drivers/modules/rotix3.h"
#include "drivers/modules/sidebox.h"
#include "drivers/modules/thermik.h"
#include "drivers/serial/serialinterface.h"
#include "tests/drivers/modules/lanbox_testhelper.h"
#include "tests/drivers/modules/thermik_testhelper.h"
#include "tests/support/logfang.h"
#include "tests/support/modrixfake.h"
#include "tests/support/serialkit.h"
#include "tests/support/vexomodul.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using serialkit::LanboxFake;
using serialkit::VexoModul;

enum class Fehler { Spaet, Zitternd, Dahinter, Davor, ByteWeg, Verklebt, SignalWeg, Fremd, FremdOhneSignal, FremdesEcho };

const char* fehlerName(Fehler f)
{
    switch (f) {
    case Fehler::Spaet: return "late past the stale time";
    case Fehler::Zitternd: return "jittered around it";
    case Fehler::Dahinter: return "stray bytes behind";
    case Fehler::Davor: return "garbage before";
    case Fehler::ByteWeg: return "one byte lost";
    case Fehler::Verklebt: return "two replies glued";
    case Fehler::SignalWeg: return "socket signal lost";
    case Fehler::Fremd: return "a stray datagram before";
    case Fehler::FremdOhneSignal: return "a stray before, signal lost";
    case Fehler::FremdesEcho: return "an echo of another command before";
    }
    return "";
}

// The module's two value sets: satz 0, then 1; every channel has its own value in each.
struct Module {
    LanboxFake box;
    std::atomic<int> satz{0};
    VexoModul rotix3{VexoModul::Rotix3};
    VexoModul freq{VexoModul::Freq};
    serialkit::ModrixFake modrix;
};

// A driver under test, seen through what every one of them has.
struct Geprueft {
    std::unique_ptr<TIOInterface> d;
    QByteArray befehl;                 // the datagram that asks
    uint32_t fristMs = 0;              // how long a reply may take
    uint32_t blickMs = TLanboxUdp::NachsehenMs; // a reply waiting in the socket is taken by then
    std::function<bool()> wartet;      // a request is out
    std::function<bool()> stumm;       // the driver shows "no answer"
    std::function<int()> verworfen;    // replies refused in this run
    TLanboxUdp* udp = nullptr;
};

struct Reihe {
    const char* name;
    // Aims a new driver at the module and sets the module up for it.
    std::function<Geprueft(Module&)> machen;
    // The module's values for satz 0 or 1.
    std::function<void(Module&, int)> stellen;
};

template <class T>
Geprueft lanboxTreiber(Module& m, const QByteArray& befehl)
{
    auto d = std::make_unique<T>();
    T* t = d.get();
    t->DeviceHost = m.box.address();
    t->DevicePort = m.box.port();
    Geprueft g;
    g.befehl = befehl;
    g.fristMs = t->AntwortFrist;
    g.wartet = [t] { return t->Requested; };
    g.stumm = [t] { return t->Stumm(); };
    g.verworfen = [t] { return t->VerworfeneAntworten; };
    g.udp = t->UDPClient.get();
    g.d = std::move(d);
    return g;
}

QByteArray pinnixAntwortBytes(int satz, int laenge)
{
    QByteArray r;
    for (int p = 0; p < 3; ++p)
        r.append(char(satz ? 0x15 << p : 0x2A >> p));
    for (int k = 0; k < 6; ++k) {
        const int wert = 100 * (satz + 1) + 10 * k + 1;
        r.append(char(wert >> 8)).append(char(wert & 0xFF));
    }
    if (laenge == 24)
        r.append(QByteArray(9, '\0'));
    return r;
}

const Reihe reihen[] = {
    {"Lanbox / Pinnix",
     [](Module& m) {
         m.box.setDevice([&m](const QByteArray&, int laenge) { return pinnixAntwortBytes(m.satz, laenge); });
         return lanboxTreiber<TQUIRBA_Pinnix_NET>(m, "TXDATA");
     },
     [](Module& m, int s) { m.satz = s; }},
    {"Lanbox / Rotix3",
     [](Module& m) {
         m.box.setDevice(m.rotix3.alsGeraet());
         return lanboxTreiber<TQUIRBA_Rotix3_NET>(m, "TXDATA");
     },
     [](Module& m, int s) {
         VexoModul::Rotix3Stand st = m.rotix3.rotix3();
         for (int k = 0; k < 6; ++k)
             st.zaehler[size_t(k)] = 1000 * (s + 1) + k;
         st.pinB = uint8_t(s ? 0x15 : 0x2A);
         st.pinC = uint8_t(s ? 0x0C : 0x30);
         m.rotix3.setRotix3(st);
     }},
    {"Lanbox / FREQ",
     [](Module& m) {
         m.box.setDevice(m.freq.alsGeraet());
         Geprueft g = lanboxTreiber<TQuirbaFreqNet>(m, "TXDATA");
         g.blickMs = TQuirbaFreq::PruefAbstandMs + TLanboxUdp::NachsehenMs; // its own looks' pace
         return g;
     },
     [](Module& m, int s) {
         VexoModul::FreqStand st;
         st.torzeit = 100;
         st.zaehlwert = uint32_t(500 + 100 * s);
         for (int k = 0; k < 6; ++k)
             st.adc[size_t(k)] = uint16_t(100 * (s + 1) + 10 * k);
         st.pinB = uint8_t(s ? 0x15 : 0x2A);
         m.freq.setFreq(st);
     }},
    {"Lanbox / AUX",
     [](Module& m) { return lanboxTreiber<TQUIRBA_Sidebox_NET>(m, "GETAUX"); },
     // The inputs C0 .. C5 only: the outputs and the LED stay as the circuit drives them.
     [](Module& m, int s) { m.box.setAux(s ? 0x2A00 : 0x1500); }},
    {"Lanbox / Thermik",
     [](Module& m) {
         m.box.setDevice([&m](const QByteArray&, int) {
             std::array<QByteArray, 16> werte;
             for (int k = 0; k < 12; ++k)
                 werte[size_t(k)] = QByteArray::number(10 * (m.satz + 1) + k) + ".5";
             return ThermikStatusZeile(werte);
         });
         Geprueft g = lanboxTreiber<TQUIRBA_ThermikNET>(m, "TXDATA");
         auto* t = static_cast<TQUIRBA_ThermikNET*>(g.d.get());
         t->AutoUpload = false;
         t->RequestDelay = 0;
         g.fristMs = TThermikLanboxLeitung::FristMs;
         g.wartet = [t] { return t->Lauf.Ausstehend(); };
         return g;
     },
     [](Module& m, int s) { m.satz = s; }},
    {"Modrix (network)",
     [](Module& m) {
         m.box.setDevice([&m](const QByteArray& frame, int) { return m.modrix.Antwort(frame); });
         auto d = std::make_unique<TQUIRBA_Modrix>();
         TQUIRBA_Modrix* t = d.get();
         t->DeviceHost = m.box.address();
         t->DevicePort = int32_t(m.box.port());
         t->DeviceIsUSB = false;
         t->RequestDelay = 120;
         Geprueft g;
         g.befehl = "TXDATA";
         g.fristMs = 100 + t->aModrix.NetzFristMs;
         g.blickMs = 100 + TLanboxUdp::NachsehenMs; // no look before the module's processing time
         g.wartet = [t] { return t->Requested; };
         g.stumm = [t] { return t->Antworten.Stumm(); };
         g.verworfen = [t] { return t->VerworfeneAntworten; };
         g.udp = t->UDPClient.get();
         g.d = std::move(d);
         return g;
     },
     [](Module& m, int s) {
         m.modrix.Aendern([s](serialkit::ModrixFake::Bild& b, serialkit::ModrixFake::Bild&) {
             for (int k = 0; k < 18; ++k)
                 b.werte[size_t(k)] = uint8_t(10 * (s + 1) + k);
         });
     }},
};

class ModulAntworten : public LanboxTest, public ::testing::WithParamInterface<std::tuple<int, Fehler>> {
protected:
    void SetUp() override
    {
        LanboxTest::SetUp();
        const Reihe& r = reihen[std::get<0>(GetParam())];
        r.stellen(m, 0);
        g = r.machen(m);
        for (auto& port : g.d->PortListe)
            if (port->istEingang())
                for (auto& pin : port->PinListe)
                    eingaenge.push_back(pin.get());
        g.d->OnSleeping = [this] { uhr.clock.advanceMs(1); };
        g.d->SimStart();
    }
    void TearDown() override
    {
        g.d->SimStop();
        LanboxTest::TearDown();
    }
    void pass()
    {
        QCoreApplication::processEvents();
        platform::PassTime p;
        g.d->MachEsJetzt();
    }
    // Moves the clock until the driver asks (at most 40 s: past any back-off); true when it did.
    bool fragen()
    {
        const int vorher = m.box.count(g.befehl);
        for (int i = 0; i < 800 && !g.wartet(); ++i) {
            uhr.clock.advanceMs(50);
            pass();
        }
        return g.wartet() && serialkit::waitUntil([&] { return m.box.count(g.befehl) > vorher; });
    }
    // The row and fault of this test, for its trace.
    std::string fall() const
    {
        return std::string(reihen[std::get<0>(GetParam())].name) + ": " + fehlerName(std::get<1>(GetParam()));
    }
    // Three exchanges with the module healthy: its inputs then show set 0.
    bool gesund()
    {
        for (int i = 0; i < 3; ++i)
            if (!fragen() || !inZeit())
                return false;
        return !g.stumm();
    }
    // Passes until `fertig`: the clock moves 150 ms at most (the module's processing pause), then
    // stands while the datagram is awaited.
    bool inZeitBis(const std::function<bool()>& fertig)
    {
        int ms = 0;
        return serialkit::waitUntil([&] {
            if (ms < 150) {
                uhr.clock.advanceMs(1);
                ++ms;
            }
            pass();
            return fertig();
        });
    }
    // The reply of the request out, in time.
    bool inZeit() { return inZeitBis([&] { return !g.wartet(); }); }
    // A datagram that is no reply came and was counted while the request stays out; at its time
    // the request is given up.
    bool fremdDannAufgegeben()
    {
        const int vorher = g.verworfen();
        if (!inZeitBis([&] { return g.verworfen() > vorher || !g.wartet(); }) || !g.wartet())
            return false;
        uhr.clock.advanceMs(g.fristMs);
        pass();
        return !g.wartet();
    }
    // The request is given up; the reply comes after it.
    bool zuSpaet()
    {
        uhr.clock.advanceMs(g.fristMs + 10);
        pass();
        if (g.wartet())
            return false;
        return serialkit::waitUntil([&] {
            QCoreApplication::processEvents();
            return g.udp->Eingetroffen();
        });
    }
    std::vector<long double> bild() const
    {
        std::vector<long double> b;
        for (TPin* p : eingaenge)
            b.push_back(p->GetStatus());
        return b;
    }
    QString ressourcen()
    {
        g.d->getResources();
        return g.d->Resources.join(QLatin1Char('\n'));
    }

    platform::ScopedFakeClock uhr;
    Module m;
    Geprueft g;
    std::vector<TPin*> eingaenge;
};

TEST_P(ModulAntworten, EachReplyBelongsToItsRequest)
{
    const Reihe& r = reihen[std::get<0>(GetParam())];
    const Fehler f = std::get<1>(GetParam());
    SCOPED_TRACE(fall());
    ASSERT_TRUE(gesund());
    const std::vector<long double> a = bild();

    serialkit::LogFang log;
    r.stellen(m, 1);
    std::vector<long double> b; // set 1, once a reply in time showed it
    switch (f) {
    case Fehler::Spaet:
        m.box.delay(g.befehl, 300);
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(fragen());
            ASSERT_TRUE(zuSpaet());
            EXPECT_EQ(bild(), a) << "exchange " << i;
        }
        break;
    case Fehler::Zitternd:
        for (int i = 0; i < 6; ++i) {
            const bool spaet = i % 2 == 1;
            m.box.delay(g.befehl, spaet ? 300 : 0);
            const std::vector<long double> vorher = bild();
            ASSERT_TRUE(fragen());
            ASSERT_TRUE(spaet ? zuSpaet() : inZeit());
            if (spaet) {
                EXPECT_EQ(bild(), vorher) << "a late reply changes nothing, exchange " << i;
                continue;
            }
            if (b.empty())
                b = bild();
            EXPECT_EQ(bild(), b) << "exchange " << i;
        }
        EXPECT_NE(b, a);
        break;
    default:
        m.box.shape(g.befehl, [f](const QByteArray& antwort) -> QByteArray {
            switch (f) {
            case Fehler::Dahinter: return antwort + QByteArray::fromHex("007f");
            case Fehler::Davor: return QByteArray::fromHex("55aa33") + antwort;
            case Fehler::ByteWeg: return antwort.left(antwort.size() - 1);
            case Fehler::Verklebt: return antwort + antwort;
            default: return antwort;
            }
        });
        // A datagram of another length is no reply: the exchange waits on for its own, which
        // never comes, and at its time the module is silent.
        ASSERT_TRUE(fragen());
        ASSERT_TRUE(fremdDannAufgegeben());
        ASSERT_EQ(bild(), a);
        break;
    }
    if (f != Fehler::Zitternd) {
        // One more exchange: a late reply still waiting is dropped and counted when it goes out.
        ASSERT_TRUE(fragen());
        f == Fehler::Spaet ? zuSpaet() : fremdDannAufgegeben();
        EXPECT_EQ(bild(), a);
        EXPECT_TRUE(g.stumm());
        EXPECT_GE(g.verworfen(), 2);
        EXPECT_TRUE(ressourcen().contains(AntwortZusatz(TAntwortZustand::Stumm, g.verworfen()))) << ressourcen().toStdString();
        EXPECT_EQ(log.anzahl(QStringLiteral(": keine Antwort")), 1) << log.zeilen().join('\n').toStdString();
    } else {
        const int aus = log.anzahl(QStringLiteral(": keine Antwort"));
        EXPECT_GE(aus, 1);
        EXPECT_EQ(aus, log.anzahl(QStringLiteral(": antwortet wieder")) + 1) << "one line each way per outage";
        EXPECT_GE(g.verworfen(), 2) << "the late replies, dropped at the next request";
    }

    // Healthy again: the outage ends with one line, and set 1 shows.
    m.box.delay(g.befehl, 0);
    m.box.shape(g.befehl, {});
    const int wieder = log.anzahl(QStringLiteral(": antwortet wieder"));
    for (int i = 0; i < 3 || g.stumm(); ++i) {
        ASSERT_LT(i, 10);
        ASSERT_TRUE(fragen());
        ASSERT_TRUE(inZeit());
    }
    EXPECT_FALSE(ressourcen().contains(AntwortZusatz(TAntwortZustand::Stumm, 0)));
    EXPECT_EQ(log.anzahl(QStringLiteral(": antwortet wieder")), wieder + 1);
    if (!b.empty())
        EXPECT_EQ(bild(), b);
    EXPECT_NE(bild(), a);
}

std::string modulTestName(const ::testing::TestParamInfo<std::tuple<int, Fehler>>& i)
{
    QString n = QString::fromLatin1(reihen[std::get<0>(i.param)].name) + QLatin1Char('_') +
                QString::fromLatin1(fehlerName(std::get<1>(i.param)));
    for (QChar& c : n)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    return n.toStdString();
}

INSTANTIATE_TEST_SUITE_P(AlleModule, ModulAntworten,
                         ::testing::Combine(::testing::Range(0, int(std::size(reihen))),
                                            ::testing::Values(Fehler::Spaet, Fehler::Zitternd, Fehler::Dahinter,
                                                              Fehler::Davor, Fehler::ByteWeg, Fehler::Verklebt)),
                         modulTestName);

// What costs no reply. With the socket's signal lost (no event loop runs between a request and its
// reply), the reply waiting in the socket is taken at the driver's next look, milliseconds on the
// run's clock, not at the time limit. A stray datagram of another length before the reply is
// dropped and counted, and the reply behind it is taken, not dropped as late at the next request.
class ModulStoerungen : public ModulAntworten {
protected:
    // Asks, waits without the event loop until the module's answer is in the socket, then moves
    // the run's clock 1 ms a pass, again without the event loop, until the reply is taken: the
    // clock's ms by then, or -1.
    int ohneSignal()
    {
        const int gesendet = m.box.sent();
        for (int i = 0; i < 800 && !g.wartet(); ++i) {
            uhr.clock.advanceMs(50);
            pass(); // the event loop runs before the step that sends, never after it
        }
        if (!g.wartet())
            return -1;
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m.box.sent() == gesendet) {
            if (std::chrono::steady_clock::now() >= ende)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int ms = 0; ms <= int(g.fristMs); ++ms) {
            if (!g.wartet())
                return ms;
            uhr.clock.advanceMs(1);
            platform::PassTime p;
            g.d->MachEsJetzt();
        }
        return -1;
    }
};

TEST_P(ModulStoerungen, EveryReplyIsTakenAtTheDriversNextLook)
{
    const Reihe& r = reihen[std::get<0>(GetParam())];
    const Fehler f = std::get<1>(GetParam());
    SCOPED_TRACE(fall());
    ASSERT_TRUE(gesund());
    const std::vector<long double> a = bild();
    const int verworfen = g.verworfen();

    serialkit::LogFang log;
    r.stellen(m, 1);
    const bool fremd = f != Fehler::SignalWeg;
    if (f == Fehler::FremdesEcho) // a reply of the same length to another command, other values in it
        m.box.strayBefore(g.befehl, [](const QByteArray& antwort) {
            QByteArray echo = antwort;
            echo[0] = echo[0] == 'T' ? 'G' : 'T';
            echo.replace(2, echo.size() - 2, QByteArray(echo.size() - 2, char(0xA5)));
            return echo;
        });
    else if (fremd) // one byte more than the reply, its values in it
        m.box.strayBefore(g.befehl, [](const QByteArray& antwort) { return antwort + antwort.right(1); });
    constexpr int austausche = 5;
    std::vector<long double> b;
    for (int i = 0; i < austausche; ++i) {
        if (f == Fehler::Fremd || f == Fehler::FremdesEcho) {
            ASSERT_TRUE(fragen());
            ASSERT_TRUE(inZeit());
        } else {
            const int ms = ohneSignal();
            ASSERT_GE(ms, 0) << "exchange " << i;
            EXPECT_LE(ms, int(g.blickMs)) << "exchange " << i;
        }
        if (b.empty())
            b = bild();
        EXPECT_EQ(bild(), b) << "exchange " << i;
    }
    EXPECT_NE(b, a);
    EXPECT_FALSE(g.stumm());
    EXPECT_EQ(g.verworfen(), verworfen + (fremd ? austausche : 0)) << "each stray once, no reply dropped as late";
    EXPECT_EQ(log.anzahl(QStringLiteral(": keine Antwort")), 0) << log.zeilen().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(AlleModule, ModulStoerungen,
                         ::testing::Combine(::testing::Range(0, int(std::size(reihen))),
                                            ::testing::Values(Fehler::SignalWeg, Fehler::Fremd,
                                                              Fehler::FremdOhneSignal)),
                         modulTestName);

// A module's reply echoes its command: a datagram of the reply's length that echoes another
// command answers another request. It is dropped and counted like any stray, and the exchange
// takes its own reply behind it.
INSTANTIATE_TEST_SUITE_P(
    Modrix, ModulStoerungen,
    ::testing::Combine(::testing::Values(int(std::find_if(std::begin(reihen), std::end(reihen),
                                                          [](const Reihe& r) {
                                                              return QByteArray(r.name).startsWith("Modrix");
                                                          }) -
                                             std::begin(reihen))),
                       ::testing::Values(Fehler::FremdesEcho)),
    modulTestName);

} // namespace
