#include "drivers/dmm/dekodermeter.h"

#include "drivers/dmm/dmminterface.h"
#include "drivers/dmm/hiddmm.h"
#include "drivers/dmm/modelle.h"
#include "drivers/dmm/ut61e.h"
#include "drivers/dmm/ut803.h"
#include "drivers/dmm/vc850.h"
#include "drivers/dmm/vc870.h"
#include "drivers/dmm/vc8x0.h"
#include "drivers/dmm/vc9x0.h"
#include "platform/clock.h"
#include "platform/serialport.h"
#include "tests/drivers/dmm/hid_testhelper.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/support/serialkit.h"

#include <asm/termbits.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

using serialkit::FakeDevice;
using serialkit::waitUntil;

namespace {

// The families: decoder, protocol numbers, what follows a frame on the line and how the cable
// carries it (none: a meter without one), and how often a frame comes before its values show.
// Their index picks them in the fuzz target (fuzzSelektor).
struct DekoderFamilie {
    const char* name;
    const char* datei;
    TFrameDekoder dekoder;
    TModell seriell;
    hidmulti::TModell usb;
    const char* zeilenende;
    QList<QByteArray> (*kabel)(const QByteArray& frame);
    int wiederholen = 1;
};

const DekoderFamilie dekoderFamilien[] = {
    {"VC 9x0", "vc9x0_frames.txt", VC9x0Dekodieren, VC9x0, hidmulti::VC9x0USB, "\r\n",
     // to its CR and line feed (bit 7 set), which bounds the next frame
     [](const QByteArray& f) { return statusBerichte(f + "\r\x8A"); }},
    {"VC 8x0", "vc8x0_frames.txt", VC8x0Dekodieren, VC8x0, hidmulti::VC8x0USB, "",
     [](const QByteArray& f) { return statusBerichte(f); }},
    {"UT803", "ut803_frames.txt", UT803Dekodieren, UT803, hidmulti::UT803, "\r\n",
     [](const QByteArray& f) { return countBerichte(f + "\r\n", 0x40); }},
    {"VC 830/850", "vc850_frames.txt", VC850Dekodieren, VC850, hidmulti::VC850, "\r\n",
     [](const QByteArray& f) { return countBerichte(f + "\r\n"); }},
    {"UT61E", "ut61e_frames.txt", UT61EDekodieren, UT61E, hidmulti::UT61E, "\r\n",
     [](const QByteArray& f) { return countBerichte(f + "\r\n", 0xC0); }},
    {"UT70B", "ut70b_frames.txt", UT70BDekodieren, UT70B, hidmulti::UT61E, "", nullptr},
    {"UT70D", "ut70d_frames.txt", UT70DDekodieren, UT70D, hidmulti::UT61E, "", nullptr},
    // A new function, a new range and the sub display each hold one frame back.
    {"VC 870", "vc870_frames.txt", VC870Dekodieren, VC870, hidmulti::VC870, "\r\n",
     [](const QByteArray& f) { return countBerichte(f + "\r\n"); }, 4},
};

// The fuzz target's first byte for family i, for a frame alone; with bit 2 through the cable.
char fuzzSelektor(size_t i) { return char(i < 4 ? i : 8 + (i - 4)); }

struct DekoderVektor {
    QByteArray frame; // with the line end
    bool verworfen = false;
    double wert = 0, overrange = 0, fehler = 0, sub = 0;
    QByteArray text;
};

std::vector<DekoderVektor> dekoderVektoren(const DekoderFamilie& f)
{
    std::vector<DekoderVektor> v;
    for (const QList<QByteArray>& z : hidVektorZeilen(f.datei)) {
        DekoderVektor x;
        x.frame = QByteArray::fromHex(z[0]) + f.zeilenende;
        x.verworfen = z.size() == 2 && z[1] == "-";
        if (!x.verworfen && z.size() >= 5) {
            x.wert = z[1].toDouble();
            x.overrange = z[2].toDouble();
            x.fehler = z[3].toDouble();
            x.text = hidText(z[4]);
            if (z.size() == 6)
                x.sub = z[5].toDouble();
        }
        v.push_back(x);
    }
    return v;
}

void erwarteKanal1(double ist, double soll, const char* was)
{
    EXPECT_NEAR(ist, soll, 1e-12 * std::max(1.0, std::abs(soll))) << was;
}

TEST(FrameDekoder, VectorsOfEveryFamily)
{
    for (size_t i = 0; i < std::size(dekoderFamilien); ++i) {
        const DekoderFamilie& f = dekoderFamilien[i];
        const auto v = dekoderVektoren(f);
        ASSERT_GE(v.size(), 10u) << f.datei;
        for (const DekoderVektor& x : v) {
            SCOPED_TRACE(std::string(f.name) + " " + x.frame.toHex().toStdString());
            FuzzKorpusAblegen("framedekoder", fuzzSelektor(i) + x.frame);
            TMeterAblesung a;
            a.Wert = 7.5;
            a.Text = "vorher";
            const bool ok = f.dekoder(x.frame, a);
            ASSERT_EQ(ok, !x.verworfen);
            if (!ok) {
                EXPECT_EQ(a.Wert, 7.5);
                EXPECT_EQ(a.Text, QByteArray("vorher"));
                continue;
            }
            erwarteKanal1(a.Wert, x.wert, "channel 1");
            erwarteKanal1(a.Sub, x.sub, "sub display");
            EXPECT_EQ(a.Overrange, x.overrange >= 2.5);
            EXPECT_EQ(a.Overrange || a.Anzeigefehler || ZeigtUeberlauf(a.Text), x.fehler >= 2.5) << "error pin";
            EXPECT_EQ(a.Text, x.text);
        }
    }
}

// One table of frames through both paths: the meter on a pty and the meter on its cable end up
// with the same values, text and error pin.
// The meter shows what the vector says.
void erwarteGleich(TMultimeter& m, const DekoderVektor& x)
{
    EXPECT_TRUE(m.Ready.load());
    erwarteKanal1(double(m.GetMesswert(1)), x.wert, "channel 1");
    if (m.KanalAnz() >= 2) {
        EXPECT_EQ(m.GetMesswert(m.KanalAnz()), x.overrange);
    }
    if (m.KanalAnz() == 3) {
        erwarteKanal1(double(m.GetMesswert(2)), x.sub, "channel 2");
    }
    EXPECT_EQ(m.MesswertString(), x.text);
    EXPECT_EQ(m.Ueberlauf(), x.fehler >= 2.5);
}

// The layouts with flag or status bytes that may all be clear have vectors with a zero byte.
TEST(FrameDekoder, FlagByteLayoutsHaveZeroByteVectors)
{
    for (const DekoderFamilie& f : dekoderFamilien) {
        if (std::string_view(f.name) != "VC 830/850" && std::string_view(f.name) != "UT70D")
            continue;
        const auto v = dekoderVektoren(f);
        EXPECT_TRUE(std::any_of(v.begin(), v.end(), [](const DekoderVektor& x) { return !x.verworfen && x.frame.contains('\0'); }))
            << f.name;
    }
}

// A meter sends frames of one length: its first frames wait for a third to show that length,
// so every vector comes twice more than the family holds frames back, and a vector of another
// length meets a meter of its own.
TEST(FrameDekoder, SerialAndCablePathsAgree)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    for (size_t i = 0; i < std::size(dekoderFamilien); ++i) {
        const DekoderFamilie& f = dekoderFamilien[i];
        std::unique_ptr<TSerialMultimeter> s;
        std::unique_ptr<KabelMeter> k;
        qsizetype laenge = -1;
        const auto pruefeZaehler = [&] {
            if (!s)
                return;
            EXPECT_EQ(s->Verworfen(), 0);
            EXPECT_EQ(k->m.Verworfen(), 0);
            s->setAnschluss(0);
        };
        for (const DekoderVektor& x : dekoderVektoren(f)) {
            // A display that is no number: the meters refuse it (the decoder marks it).
            TMeterAblesung a;
            if (x.verworfen || (f.dekoder(x.frame, a) && a.Anzeigefehler))
                continue;
            SCOPED_TRACE(std::string(f.name) + " " + x.frame.toHex().toStdString());
            if (x.frame.size() != laenge) {
                pruefeZaehler();
                s.reset(NeuesMultimeter(f.seriell));
                meterVonHand(*s, pty, 4);
                k.reset();
                k = std::make_unique<KabelMeter>(f.usb);
                k->tick(); // the meter pauses before its first frame: a bound
                laenge = x.frame.size();
            }
            // Whole in the character event's read, and split after its first byte: a zero byte
            // (a flag byte with no bit set) is part of the frame either way.
            for (int w = 0; w <= f.wiederholen + 2; ++w) // the first read after the port opened has no known start
                meterFrame(*s, pty, x.frame, int(x.frame.size()));
            erwarteGleich(*s, x);
            for (int w = 0; w <= f.wiederholen; ++w)
                meterFrame(*s, pty, x.frame, 1);
            pty.readAvailable();
            std::vector<TMultimeter*> meter{s.get()};
            if (f.kabel) {
                const QByteArray ohneEnde = x.frame.left(x.frame.size() - qsizetype(strlen(f.zeilenende)));
                FuzzKorpusAblegen("framedekoder", char(fuzzSelektor(i) | 4) + f.kabel(ohneEnde).join());
                for (int w = 0; w <= f.wiederholen + 1; ++w)
                    k->tick(f.kabel(ohneEnde));
                k->tick(); // the count-down sees the taken frame
                meter.push_back(&k->m);
            }
            for (TMultimeter* m : meter) {
                SCOPED_TRACE(m == s.get() ? "serial" : "cable");
                erwarteGleich(*m, x);
            }
        }
        pruefeZaehler();
    }
}

// Damaged and cut frames, each in a buffer of exactly its length: refused with nothing changed,
// or decoded to a finite value and a short text.
TEST(FrameDekoder, DamagedFramesAreRefusedOrReadNeverMisread)
{
    std::mt19937 zufall(79);
    for (const DekoderFamilie& f : dekoderFamilien) {
        const auto v = dekoderVektoren(f);
        for (int runde = 0; runde < 400; ++runde) {
            QByteArray b = v[zufall() % v.size()].frame;
            for (int s = 0, n = 1 + int(zufall() % 3); s < n && !b.isEmpty(); ++s)
                b[int(zufall() % uint32_t(b.size()))] = char(zufall() % 256);
            if (zufall() % 3 == 0)
                b.truncate(int(zufall() % uint32_t(b.size() + 1)));
            std::vector<char> genau(b.begin(), b.end());
            TMeterAblesung a;
            a.Wert = 7.5;
            if (!f.dekoder(QByteArrayView(genau.data(), qsizetype(genau.size())), a)) {
                EXPECT_EQ(a.Wert, 7.5);
                EXPECT_TRUE(a.Text.isEmpty());
                continue;
            }
            EXPECT_TRUE(std::isfinite(a.Wert)) << f.name;
            EXPECT_LT(a.Text.size(), 32) << f.name;
            if (a.Anzeigefehler) {
                EXPECT_EQ(a.Wert, 0.0);
            }
        }
    }
}

TEST(FrameDekoderZeilen, SerialRowsTakeTheirLines)
{
    serialkit::ComPortSandbox box;
    const struct {
        TModell modell;
        TBaudRate baud;
        TDataBits bits;
        TParity paritaet;
        int kanaele;
    } faelle[] = {
        {VC9x0, TBaudRate::br2400, TDataBits::db8, TParity::None, 1},
        {VC8x0, TBaudRate::br2400, TDataBits::db8, TParity::None, 1},
        {UT803, TBaudRate::br19200, TDataBits::db7, TParity::Odd, 2},
        {UT803II, TBaudRate::br19200, TDataBits::db7, TParity::None, 2},
        {VC850, TBaudRate::br2400, TDataBits::db8, TParity::Odd, 2},
        {UT61E, TBaudRate::br19200, TDataBits::db7, TParity::Odd, 2},
        {UT70B, TBaudRate::br2400, TDataBits::db7, TParity::Odd, 2},
        {UT70D, TBaudRate::br9600, TDataBits::db8, TParity::None, 2},
        {VC870, TBaudRate::br9600, TDataBits::db8, TParity::None, 3},
    };
    for (const auto& f : faelle) {
        std::unique_ptr<TSerialMultimeter> m(NeuesMultimeter(f.modell));
        SCOPED_TRACE(ProtokollZeile(f.modell).Klasse);
        EXPECT_NE(dynamic_cast<TDekoderMeter*>(m.get()), nullptr);
        EXPECT_EQ(m->Comm->BaudRate(), f.baud);
        EXPECT_EQ(m->Comm->Databits(), f.bits);
        EXPECT_EQ(m->Comm->Stopbits(), TStopBits::sb1);
        EXPECT_EQ(m->Comm->Parity(), f.paritaet);
        EXPECT_TRUE(m->Comm->Multimeter) << "DTR on, RTS off";
        EXPECT_EQ(m->KanalAnz(), f.kanaele);
        EXPECT_EQ(m->KanalKurzNamen.last() == QLatin1String("OL"), f.kanaele >= 2);
        EXPECT_EQ(m->MyTimer.Interval(), 200u);
    }
    EXPECT_NE(dynamic_cast<TUT803II*>(std::unique_ptr<TSerialMultimeter>(NeuesMultimeter(UT803II)).get()), nullptr);
}

// Each cable row sends its set-up report at the start of a run and has its channels.
TEST(FrameDekoderZeilen, CableRowsSetUpTheirCable)
{
    const struct {
        hidmulti::TModell modell;
        const char* einrichtung;
        int kanaele;
    } faelle[] = {
        {hidmulti::VC9x0USB, "001809000003000000", 1}, {hidmulti::VC8x0USB, "001809000003000000", 1},
        {hidmulti::UT803, "00004B000002", 2},           {hidmulti::UT803II, "00004B000003", 2},
        {hidmulti::VC830, "006009000005000000", 2},     {hidmulti::VC850, "006009000005000000", 2},
        {hidmulti::VC870, "008025000008000000", 3},     {hidmulti::UT61E, "00004B000003", 2},
    };
    for (const auto& f : faelle) {
        KabelMeter k(f.modell);
        SCOPED_TRACE(hidmulti::ProtokollZeile(f.modell).Klasse);
        EXPECT_NE(dynamic_cast<TDekoderHIDMeter*>(&k.m), nullptr);
        ASSERT_EQ(k.kabel.features().size(), 1);
        EXPECT_EQ(k.kabel.features()[0], hex(f.einrichtung));
        EXPECT_TRUE(k.kabel.written().isEmpty()) << "the meters send by themselves";
        EXPECT_EQ(k.m.KanalAnz(), f.kanaele);
        EXPECT_EQ(k.m.KanalNamen.last() == QLatin1String("Overrange"), f.kanaele >= 2);
    }
    KabelMeter ii(hidmulti::UT803II);
    EXPECT_NE(dynamic_cast<TUT803USBII*>(&ii.m), nullptr);
}

// Only a frame the decoder took keeps a cable meter ready: frames the cable or the decoder drops
// run the count-down out (the row's reload), after which the values are 0.
TEST(FrameDekoderKabel, OnlyTakenFramesKeepItReady)
{
    QByteArray vc8x0Falsch = hex("102035455B697F8297A0B0C0D4E8");
    vc8x0Falsch[13] = char(226);
    const struct {
        hidmulti::TModell modell;
        QList<QByteArray> gut, schlecht;
        int reload;
        int vorlauf = 0; // frames held back before values show (waiting for the meter's length, too)
    } faelle[] = {
        // the first frame after the start has no bound before it
        {hidmulti::VC9x0USB, statusBerichte(hex("313233343532343030") + "\r\x8A"),
         statusBerichte(hex("3132333435323430") + "\r\x8A"), 20, 3},
        {hidmulti::VC8x0USB, statusBerichte(hex("102035455B697F8297A0B0C0D4E8")), statusBerichte(vc8x0Falsch), 20},
        {hidmulti::UT803, countBerichte("212343000\r\n"), countBerichte("2123430000\r\n"), 30},
        {hidmulti::VC850, countBerichte(hex("2B30313233300201004000") + "\r\n"),
         countBerichte(hex("2B303132333002010040") + "\r\n"), 30, 3},
        // 13 characters with CR LF
        {hidmulti::UT61E, countBerichte(hex("343031323334333030303030") + "\r\n"),
         countBerichte(hex("3430313233343330303030") + "\r\n"), 30},
        // 20 characters before CR LF; the good frame primes function and range first
        {hidmulti::VC870, countBerichte(hex("323031313233343530303030303030303030303030") + "\r\n"),
         countBerichte(hex("3230313132333435303030303030303030303030") + "\r\n"), 30, 4},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(hidmulti::ProtokollZeile(f.modell).Klasse);
        KabelMeter k(f.modell);
        for (int v = 0; v < f.vorlauf; ++v) {
            k.tick(f.gut);
            k.tick();
            EXPECT_FALSE(k.m.Ready.load()) << "held back";
        }
        k.tick(f.gut);
        k.tick();
        ASSERT_TRUE(k.m.Ready.load());
        ASSERT_NE(k.m.GetMesswert(1), 0.0L);
        int ticks = 0;
        for (; ticks < 60 && k.m.Ready.load(); ++ticks)
            k.tick(f.schlecht);
        EXPECT_EQ(ticks, f.reload);
        EXPECT_EQ(k.m.GetMesswert(1), 0.0L);
        EXPECT_EQ(k.m.GetMesswert(2), 0.0L);
        EXPECT_GT(k.m.Verworfen(), 0);
    }
}

// A VC 850 on a pty, as a user runs it: the line as the meter needs it, readings, an overload,
// then silence.
TEST(FrameDekoderEndeZuEnde, SerialVC850)
{
    serialkit::ComPortSandbox box;
    serialkit::SimulatedLines lines;
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    TDMMInterface d;
    d.SetModell(d.FindeModell(QStringLiteral("VC 850")));
    ASSERT_EQ(d.Modell(), VC850);
    d.setComIndex(3);
    d.SimStart();
    d.Multimeter()->ReceiveTimer->setInterval(100); // two silent periods come sooner
    const int err = d.ErrorPinIndex();
    ASSERT_EQ(err, 2);
    EXPECT_EQ(d.OLPinIndex(), 1);

    // A plain reading has flag bytes with no bit set: their zero bytes are frame bytes, whether
    // the frame comes in the character event's read or split over it and the frame tick.
    const auto sendet = [&](const QByteArray& frame) { dev.send(frame + "\r\n"); };
    // -01.23 mV; the first lines wait for a third to show the meter's length (the first after
    // the port opened may have no known start).
    for (int i = 0; i < 4; ++i)
        sendet(hex("2D3031323330020100400007"));
    ASSERT_TRUE(waitUntil([&] { return d.getInput(err) == 0.0L && std::abs(double(d.getInput(0)) + 0.00123) < 1e-12; }, 10000));
    sendet(hex("2B3F30303030020101048007")); // overload, V
    ASSERT_TRUE(waitUntil([&] { return d.getInput(1) == 5.0L; }, 10000));
    EXPECT_EQ(d.getInput(0), 0.0L);
    EXPECT_EQ(d.getInput(err), 5.0L);
    EXPECT_TRUE(d.Multimeter()->MesswertString().startsWith(" O.L "));
    sendet(hex("2B3031323330020101408007"));
    ASSERT_TRUE(waitUntil([&] { return d.getInput(err) == 0.0L; }, 10000));

    erwarteMeterLeitung(lines, 2400, CS8, true, true);

    // Silent: after two receive periods the error pin reads 5.0 and the values 0.
    ASSERT_TRUE(waitUntil([&] { return d.getInput(err) == 5.0L; }, 10000));
    EXPECT_EQ(d.getInput(0), 0.0L);
    EXPECT_EQ(d.getInput(1), 0.0L);
    d.SimStop();
    pty.readAvailable();
}

// A VC 940 on its cable through the USB meter driver: the set-up report, a reading, an
// overload, then a silent cable.
TEST(FrameDekoderEndeZuEnde, CableVC9x0)
{
    KabelTreiber t("VC940 (@USB via Voltcraft 121598)");
    THID_DMM& d = t.d;
    ASSERT_EQ(d.Modell(), hidmulti::VC9x0USB);
    ASSERT_EQ(t.kabel.features().size(), 1);
    EXPECT_EQ(t.kabel.features()[0], hex("001809000003000000"));
    const int err = d.ErrorPinIndex();
    ASSERT_EQ(err, 1);
    const auto tick = [&](const QList<QByteArray>& berichte) { t.tick(berichte); };
    tick({}); // the run's first tick drops what came before
    tick({}); // the meter pauses: its next frame begins a bound
    // ohm, range 2: " 1.234 kOhm"; the first frames wait for a third to show the length.
    for (int i = 0; i < 3; ++i)
        tick(statusBerichte(hex("313233343532343030") + "\r\x8A"));
    tick({});
    EXPECT_EQ(d.getInput(0), 1234.0L);
    EXPECT_EQ(d.getInput(err), 0.0L);
    tick(statusBerichte(hex("313A33343531313030") + "\r\x8A"));
    EXPECT_EQ(d.getInput(0), 0.0L);
    EXPECT_EQ(d.getInput(err), 5.0L) << "overload";
    EXPECT_EQ(d.Multimeter()->MesswertString(), QByteArray(" O.L V"));
    tick(statusBerichte(hex("313233343532343030") + "\r\x8A"));
    EXPECT_EQ(d.getInput(err), 0.0L);
    int ticks = 0;
    for (; ticks < 40 && d.getInput(err) == 0.0L; ++ticks)
        tick({});
    EXPECT_EQ(ticks, 21) << "20 ticks (4 s) of the reload, then the values clear";
    EXPECT_EQ(d.getInput(0), 0.0L);
    d.SimStop();
}

// ---------------------------------------------------------------------------------------------
// A meter of a fixed layout sends frames of one length. Where its protocol allows several (at
// least N bytes, or no end bytes), a piece or noise glued before a frame in the same read is a
// frame of another length: dropped and counted, never read, however often it comes. Each row is a
// meter on its COM port or on its cable; A and B read otherwise, so a reading of glued bytes shows.

struct LaengenReihe {
    const char* name;
    TModell seriell;
    int kabel;             // the cable's protocol number; -1: the COM port
    QByteArray a, b;       // the data of two frames (without the line end)
    double wertA, wertB;   // their channel 1
    const char* ende;      // what the meter sends behind a frame's data
    bool statusKabel;      // the VC 9x0 cable: the CR and the line feed (0x8A) behind the data
    int ansetzen;          // reads of A before it shows (its length learnt, new codes held back)
};

QByteArray meterBytes(const LaengenReihe& r, const QByteArray& vorsatz, const QByteArray& daten)
{
    if (r.statusKabel)
        return vorsatz + daten + "\r\x8A";
    return vorsatz + daten + r.ende;
}

const QByteArray vc9x0A = hex("33 31 34 31 35 31 31 30 30"), vc9x0B = hex("32 37 31 38 33 31 31 30 30"); // 3.1415 V, 2.7183 V
const QByteArray vc850A = hex("2B 30 37 38 39 20 32 01 00 40 00"), vc850B = hex("2B 31 32 33 34 20 32 01 00 40 00"); // 07.89 mV, 12.34 mV
const QByteArray vc870A = QByteArray("201") + "12345" + "00000" + "00" + "0" + "0000" + "0";
const QByteArray vc870B = QByteArray("201") + "23456" + "00000" + "00" + "0" + "0000" + "0"; // 1.2345 kOhm, 2.3456 kOhm
const QByteArray ut803A = hex("32 31 32 33 34 33 30 20 20"), ut803B = hex("32 35 36 37 38 33 30 20 20"); // 12.34 kOhm, 56.78 kOhm

const LaengenReihe laengenReihen[] = {
    {"VC 940, 9 bytes and CR LF", VC9x0, -1, vc9x0A, vc9x0B, 3.1415, 2.7183, "\r\n", false, 3},
    {"VC 940, 11 bytes and CR LF", VC9x0, -1, vc9x0A + "00", vc9x0B + "00", 3.1415, 2.7183, "\r\n", false, 3},
    {"VC 940, 12 bytes and CR LF", VC9x0, -1, vc9x0A + "000", vc9x0B + "000", 3.1415, 2.7183, "\r\n", false, 3},
    {"VC 940, 9 bytes without end bytes", VC9x0, -1, vc9x0A, vc9x0B, 3.1415, 2.7183, "", false, 3},
    {"VC 850", VC850, -1, vc850A, vc850B, 0.00789, 0.01234, "\r\n", false, 3},
    {"VC 870", VC870, -1, vc870A, vc870B, 1234.5, 2345.6, "\r\n", false, 4},
    {"VC 870 without end bytes", VC870, -1, vc870A + "00", vc870B + "00", 1234.5, 2345.6, "", false, 4},
    {"UT803", UT803, -1, ut803A, ut803B, 12340, 56780, "\r\n", false, 3},
    {"HyTec 8903", HyTec8903, -1, " 5.678    12.5 C", " 1.234k   21.75 ", 12.5, 21.75, "\r", false, 3},
    {"VC 940 cable", VC9x0, hidmulti::VC9x0USB, vc9x0A, vc9x0B, 3.1415, 2.7183, "", true, 3},
    {"VC 850 cable", VC850, hidmulti::VC850, vc850A, vc850B, 0.00789, 0.01234, "\r\n", false, 3},
    {"VC 830 cable", VC850, hidmulti::VC830, vc850A, vc850B, 0.00789, 0.01234, "\r\n", false, 3},
    {"VC 870 cable", VC870, hidmulti::VC870, vc870A, vc870B, 1234.5, 2345.6, "\r\n", false, 4},
};

// One row's meter: each read is a burst of the frame timer, or a tick of the cable.
class LaengenMeter {
public:
    LaengenMeter(const LaengenReihe& r, serialkit::PtyDevice& pty, platform::FakeClock& uhr) : fR(r), fUhr(uhr)
    {
        if (r.kabel >= 0) {
            fKabel = std::make_unique<KabelMeter>(hidmulti::TModell(r.kabel));
            fKabel->tick(); // the meter pauses before its first frame: a bound
        } else {
            fCom = std::make_unique<PtyMeter>(r.seriell, pty);
            uhr.advanceMs(300); // the meter pauses after the port opened: a bound
        }
    }
    void liest(const QByteArray& bytes)
    {
        if (fKabel) {
            fKabel->tick(fR.statusKabel ? statusBerichte(bytes) : countBerichte(bytes));
            return;
        }
        fCom->liest(bytes);
        if (QByteArrayView(fR.ende).isEmpty()) {
            // Only a pause ends a frame without end bytes: such a meter pauses after each burst,
            // and the frame timer's next tick finds the line quiet.
            fUhr.advanceMs(ProtokollZeile(fR.seriell).FrameMs + 50);
            fCom->pause();
        }
    }
    void frame(const QByteArray& daten, const QByteArray& vorsatz = {}) { liest(meterBytes(fR, vorsatz, daten)); }
    // The meter is silent for `Ms` (a meter that sends a frame only every few seconds).
    void pause(int Ms)
    {
        if (fKabel)
            for (int i = 0; i < Ms / 200; ++i)
                fKabel->tick();
        else
            fUhr.advanceMs(Ms);
    }
    // Half a second passes (a meter that sends a frame a second, a piece between them).
    void halbeSekunde()
    {
        if (fKabel)
            fKabel->tick();
        else
            fUhr.advanceMs(500);
    }
    TMultimeter& m() const { return fKabel ? static_cast<TMultimeter&>(fKabel->m) : *fCom->m; }
    double wert() const { return double(m().GetMesswert(1)); }
    bool bereit() const { return fKabel ? fKabel->m.TimeOut > 0 : fCom->m->Ready.load(); }
    int32_t verworfen() const { return fKabel ? fKabel->m.Verworfen() : fCom->m->Verworfen(); }
    bool neuesterVerworfen() const { return fKabel ? fKabel->m.NeuesterVerworfen() : fCom->m->NeuesterVerworfen(); }

private:
    const LaengenReihe& fR;
    platform::FakeClock& fUhr;
    std::unique_ptr<PtyMeter> fCom;
    std::unique_ptr<KabelMeter> fKabel;
};

bool wertGleich(double ist, double soll) { return std::abs(ist - soll) <= 1e-9 * std::max(1.0, std::abs(soll)); }

template <class F> void proReihe(F&& Fall)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    platform::ScopedFakeClock uhr;
    for (const LaengenReihe& r : laengenReihen) {
        SCOPED_TRACE(r.name);
        Fall(r, [&] { return std::make_unique<LaengenMeter>(r, pty, uhr.clock); });
    }
}

// After A showed: B with a piece of A (every length) glued before it, then with 1 to 5 noise
// bytes before it, twice in a row: never B's reading nor one of the glued bytes, each counted as
// a frame refused; B alone then reads at once. (The same number of bytes glued before three frames
// in a row is what a meter of that length sends: it is learnt, whatever the glued bytes hold.)
TEST(MeterLaenge, APieceOrNoiseGluedBeforeTwoFramesInARowIsNeverRead)
{
    proReihe([](const LaengenReihe& r, auto neu) {
        const auto zm = neu();
        for (int i = 0; i < r.ansetzen; ++i)
            zm->frame(r.a);
        ASSERT_TRUE(wertGleich(zm->wert(), r.wertA)) << zm->wert();
        std::vector<QByteArray> vorsaetze;
        for (qsizetype k = 1; k < r.a.size(); ++k)
            vorsaetze.push_back(r.a.left(k));
        for (int n = 1; n <= 5; ++n)
            vorsaetze.push_back(QByteArray(n, '7'));
        for (const QByteArray& vorsatz : vorsaetze) {
            SCOPED_TRACE("before two frames: " + vorsatz.toHex(' ').toStdString());
            const int32_t vorher = zm->verworfen();
            for (int i = 0; i < 2; ++i) {
                zm->frame(r.b, vorsatz);
                ASSERT_TRUE(wertGleich(zm->wert(), r.wertA)) << "read " << i << ": " << zm->wert();
            }
            EXPECT_EQ(zm->verworfen(), vorher + 2);
            EXPECT_TRUE(zm->neuesterVerworfen()) << "what the meter shows now is not known";
            zm->frame(r.b);
            EXPECT_TRUE(wertGleich(zm->wert(), r.wertB)) << zm->wert();
            EXPECT_FALSE(zm->neuesterVerworfen());
            zm->frame(r.a);
        }
    });
}

// Two frames in a row that each lost their first byte (or two), then whole ones: neither is
// read, and the first whole frame reads at once.
TEST(MeterLaenge, TwoFramesInARowThatLostTheirFirstBytesAreNeverRead)
{
    proReihe([](const LaengenReihe& r, auto neu) {
        const auto zm = neu();
        for (int i = 0; i < r.ansetzen; ++i)
            zm->frame(r.a);
        ASSERT_TRUE(wertGleich(zm->wert(), r.wertA)) << zm->wert();
        for (const int verloren : {1, 2}) {
            SCOPED_TRACE(std::to_string(verloren) + " lost");
            for (int i = 0; i < 2; ++i) {
                zm->frame(r.b.mid(verloren));
                ASSERT_TRUE(wertGleich(zm->wert(), r.wertA)) << "read " << i << ": " << zm->wert();
            }
            zm->frame(r.b);
            EXPECT_TRUE(wertGleich(zm->wert(), r.wertB)) << zm->wert();
            zm->frame(r.a);
            EXPECT_TRUE(wertGleich(zm->wert(), r.wertA)) << zm->wert();
        }
    });
}

// From the meter's first burst on, every other burst a piece of B (1 byte, 2 bytes, ...) glued
// before A, the others A alone, starting either way: nothing but A's reading ever shows (A's own
// frames never come three in a row, so nothing shows at all), and once A comes three times in a
// row it shows.
TEST(MeterLaenge, FromTheFirstBurstOnlyWholeFramesShow)
{
    proReihe([](const LaengenReihe& r, auto neu) {
        for (const int geklebtZuerst : {0, 1}) {
            SCOPED_TRACE(geklebtZuerst ? "a glued burst first" : "a whole frame first");
            const auto zm = neu();
            for (int i = 0; i < 30; ++i) {
                if ((i + geklebtZuerst) % 2)
                    zm->frame(r.a, r.b.left(1 + (i / 2) % (r.b.size() - 1)));
                else
                    zm->frame(r.a);
                ASSERT_TRUE(zm->wert() == 0 || wertGleich(zm->wert(), r.wertA)) << "burst " << i << ": " << zm->wert();
            }
            for (int i = 0; i < r.ansetzen; ++i)
                zm->frame(r.a);
            EXPECT_TRUE(wertGleich(zm->wert(), r.wertA)) << zm->wert();
        }
    });
}

// A line cut between its CR and its LF (by the frame timer's burst or the cable's tick), with or
// without a pause after the CR: the LF that comes first ends that line, and the line behind it
// reads at once (it follows the end bytes the meter made, not a piece).
TEST(MeterLaenge, ALineEndSplitByAReadEndsThatLine)
{
    proReihe([](const LaengenReihe& r, auto neu) {
        if (QByteArrayView(r.ende) != "\r\n" || r.statusKabel)
            return;
        for (const bool pause : {false, true}) {
            SCOPED_TRACE(pause ? "a pause after the CR" : "no pause");
            const auto zm = neu();
            for (int i = 0; i < r.ansetzen; ++i)
                zm->frame(r.a);
            ASSERT_TRUE(wertGleich(zm->wert(), r.wertA)) << zm->wert();
            zm->liest(r.a + "\r");
            if (pause)
                zm->halbeSekunde();
            zm->liest("\n" + r.b + "\r\n");
            EXPECT_TRUE(wertGleich(zm->wert(), r.wertB)) << zm->wert();
        }
    });
}

// A meter sending a frame a second and a piece of another frame half a second after each, in a
// read of its own: the piece is counted, and the newest whole frame stays the newest (what the
// meter shows is known); the next frame reads.
TEST(MeterLaenge, APieceAloneLeavesTheNewestWholeFrameTheNewest)
{
    proReihe([](const LaengenReihe& r, auto neu) {
        const auto zm = neu();
        for (int i = 0; i < r.ansetzen; ++i) {
            zm->frame(r.a);
            zm->halbeSekunde();
            zm->halbeSekunde();
        }
        for (qsizetype k = 1; k < r.b.size(); ++k) {
            SCOPED_TRACE("a piece of " + std::to_string(k) + " bytes");
            const int32_t vorher = zm->verworfen();
            zm->halbeSekunde();
            zm->liest(r.b.left(k));
            zm->halbeSekunde(); // the piece is over: a pause, or a quiet tick
            EXPECT_GT(zm->verworfen(), vorher);
            EXPECT_FALSE(zm->neuesterVerworfen());
            EXPECT_TRUE(wertGleich(zm->wert(), r.wertA)) << zm->wert();
            zm->frame(r.b);
            EXPECT_TRUE(wertGleich(zm->wert(), r.wertB)) << zm->wert();
            zm->frame(r.a);
        }
    });
}

// A function change to a frame a byte longer (B's data and one more byte) and back, without a
// pause: the first three frames of the new length are refused, the fourth reads; the same back.
TEST(MeterLaenge, AFunctionChangeEitherWayIsReadAfterThreeFrames)
{
    proReihe([](const LaengenReihe& r, auto neu) {
        const auto zm = neu();
        for (int i = 0; i < r.ansetzen; ++i)
            zm->frame(r.a);
        ASSERT_TRUE(wertGleich(zm->wert(), r.wertA));
        const QByteArray laenger = r.b + (r.statusKabel ? "0" : r.b.right(1));
        if (r.kabel < 0 && meterBytes(r, {}, laenger).size() > ProtokollZeile(r.seriell).Form.Laengste())
            return; // the protocol bounds this meter's frames
        const int halten = r.ansetzen - 3; // frames a decoder may hold back
        for (int i = 0; i < 3; ++i) {
            zm->frame(laenger);
            ASSERT_TRUE(wertGleich(zm->wert(), r.wertA)) << "longer frame " << i << ": " << zm->wert();
        }
        for (int i = 0; i <= halten; ++i)
            zm->frame(laenger);
        EXPECT_TRUE(wertGleich(zm->wert(), r.wertB)) << zm->wert();
        for (int i = 0; i < 3; ++i) {
            zm->frame(r.a);
            ASSERT_TRUE(wertGleich(zm->wert(), r.wertB)) << "shorter frame " << i << ": " << zm->wert();
        }
        for (int i = 0; i <= halten; ++i)
            zm->frame(r.a);
        EXPECT_TRUE(wertGleich(zm->wert(), r.wertA)) << zm->wert();
    });
}

// A VC 940 whose 9-byte frames come without end bytes, through the frame timer as it runs: a
// frame shows only at the timer's next tick, when the line stayed quiet a frame time (the pause
// that ends it); bytes within that time mean the frame ran on: dropped and counted, and the bytes
// behind it (no bound before them) are not read either.
TEST(MeterLaenge, AFrameWithoutEndBytesShowsOnceThePauseBehindItCame)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    platform::ScopedFakeClock uhr;
    PtyMeter zm(VC9x0, pty);
    TSerialMultimeter& m = *zm.m;
    const int frameMs = int(ProtokollZeile(VC9x0).FrameMs);
    // One burst: its first bytes at the character event, its tick a frame time later.
    const auto burst = [&](const QByteArray& bytes) {
        ASSERT_TRUE(meterSendet(m, pty, bytes));
        m.CommRXChar(m.Comm->InQueLen());
        uhr.clock.advanceMs(frameMs);
        m.OnFrameTimer();
    };
    const auto ruhig = [&] { // the line quiet until the timer's next tick
        uhr.clock.advanceMs(frameMs);
        ASSERT_TRUE(m.PauseBeweisAussteht());
        m.OnFrameTimer();
        EXPECT_FALSE(m.MyTimer.Enabled());
    };
    uhr.clock.advanceMs(300); // the meter paused after the port opened
    for (int i = 0; i < 4; ++i) {
        burst(vc9x0A);
        EXPECT_TRUE(m.MyTimer.Enabled()) << "the frame waits for the next tick";
        ruhig();
        uhr.clock.advanceMs(300);
    }
    ASSERT_TRUE(wertGleich(double(m.GetMesswert(1)), 3.1415)) << double(m.GetMesswert(1));

    burst(vc9x0B);
    EXPECT_TRUE(wertGleich(double(m.GetMesswert(1)), 3.1415)) << "not before the pause behind it";
    ruhig();
    EXPECT_TRUE(wertGleich(double(m.GetMesswert(1)), 2.7183)) << double(m.GetMesswert(1));

    // The next frame's first bytes come before that tick: the frame ran on into them. Neither
    // it nor what follows without a pause (2.2222 V) shows.
    uhr.clock.advanceMs(300);
    const int32_t vorher = m.Verworfen();
    const QByteArray c = hex("32 32 32 32 32 31 31 30 30");
    burst(vc9x0A);
    ASSERT_TRUE(meterSendet(m, pty, c.left(4)));
    uhr.clock.advanceMs(frameMs);
    m.OnFrameTimer(); // finds bytes: they begin a burst, the timer runs on
    EXPECT_TRUE(m.MyTimer.Enabled());
    ASSERT_TRUE(meterSendet(m, pty, c.mid(4)));
    uhr.clock.advanceMs(frameMs);
    m.OnFrameTimer();
    if (m.PauseBeweisAussteht())
        ruhig();
    EXPECT_TRUE(wertGleich(double(m.GetMesswert(1)), 2.7183)) << double(m.GetMesswert(1));
    EXPECT_GT(m.Verworfen(), vorher);
    EXPECT_TRUE(m.NeuesterVerworfen());

    // After a pause whole frames read again.
    uhr.clock.advanceMs(300);
    burst(vc9x0A);
    ruhig();
    EXPECT_TRUE(wertGleich(double(m.GetMesswert(1)), 3.1415)) << double(m.GetMesswert(1));
    m.TimerStoppen();
}

// A meter that sends a frame only every 2.5 s or 4 s: each pause is a bound, the length stays,
// and every frame reads (after the first ones that teach its length).
TEST(MeterLaenge, AMeterThatSendsEveryFewSecondsIsReadFrameByFrame)
{
    proReihe([](const LaengenReihe& r, auto neu) {
        for (const int ms : {2500, 4000}) {
            SCOPED_TRACE(std::to_string(ms) + " ms");
            const auto zm = neu();
            for (int i = 0; i < 12; ++i) {
                zm->pause(ms);
                zm->frame(i % 2 ? r.b : r.a);
                if (i >= r.ansetzen)
                    ASSERT_TRUE(wertGleich(zm->wert(), i % 2 ? r.wertB : r.wertA)) << "frame " << i << ": " << zm->wert();
            }
        }
    });
}

} // namespace
