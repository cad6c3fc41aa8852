#include "drivers/usb/elvusb.h"

#include "tests/drivers/usb/ftdi_testhelper.h"
#include "tests/support/logfang.h"

#include "platform/inifile.h"
#include "tests/drivers/serial/comrecord_testhelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <functional>

using standin::hub;
using usbtest::bytes;

namespace {

class ElvUsbTest : public usbtest::FtdiStandinTest {};

TEST(ElvRahmen, EncodeAndDecode)
{
    const struct {
        uint8_t wert;
        QByteArray rahmen;
    } aus[] = {
        {0x05, bytes({0x02, 0x6F, 0x05, 0x15, 0x03})},
        {0x41, bytes({0x02, 0x6F, 0x41, 0x03})},
        {0x02, bytes({0x02, 0x6F, 0x05, 0x12, 0x03})},
        {0x00, bytes({0x02, 0x6F, 0x00, 0x03})},
    };
    for (const auto& f : aus) {
        uint8_t out[elvrahmen::MaxRahmen(1)];
        const int n = elvrahmen::kodieren(0x6F, &f.wert, 1, out);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), n), f.rahmen) << int(f.wert);
    }
    const struct {
        QByteArray rahmen;
        int wert; // -1 broken
    } ein[] = {
        {bytes({0x02, 0x49, 0x05, 0x13, 0x03}), 3},
        {bytes({0x02, 0x49, 0x05, 0x20, 0x03}), 0},
        {bytes({0x02, 0x49, 0x41, 0x03}), 0x41},
        {bytes({0x02, 0x49, 0x41}), -1},             // no ETX
        {bytes({0x02, 0x6F, 0x41, 0x03}), -1},       // another command
        {bytes({0x02, 0x49, 0x05, 0x03}), -1},       // escape without its byte
        {bytes({0x02, 0x49, 0x41, 0x42, 0x03}), -1}, // more data than the reply holds
    };
    for (const auto& f : ein) {
        uint8_t wert = 0xEE;
        const int n = elvrahmen::dekodieren(reinterpret_cast<const uint8_t*>(f.rahmen.constData()), int(f.rahmen.size()),
                                            0x49, &wert, 1);
        EXPECT_EQ(n == 1 ? int(wert) : -1, f.wert) << f.rahmen.toHex().constData();
    }
}

// The UIO88 end to end: outputs on change (and again in the first step of every run), inputs
// from the reply, a broken reply dropped, the module found by its serial number.
TEST_F(ElvUsbTest, Uio88OutputsAndInputs)
{
    hub().setData(QStringLiteral("devices"), "other\nELV USB-I/O-Interface");
    hub().setData(QStringLiteral("serials"), "X1\nUIO-7");
    QByteArray antwort = bytes({0x02, 0x49, 0x05, 0x13, 0x03});
    usbtest::ftdiModul("1001", [&](const QByteArray& w) { return w == bytes({0x02, 0x49, 0x03}) ? antwort : QByteArray(); });
    TUIO88 t;
    EXPECT_EQ(items(t), (QStringList{"Kein", "ELV - UIO88 #1"}));
    t.BasisAdresse = 1;
    t.OutPort->SetPortWord(0x05);
    for (int lauf = 0; lauf < 2; ++lauf) {
        hub().clearCalls();
        t.SimStart();
        EXPECT_EQ(t.Prefered_SerialNo, QStringLiteral("UIO-7"));
        EXPECT_TRUE(hub().calls().contains(QStringLiteral("FT_SetDataCharacteristics(1001,8,0,2)")));
        schritte({&t}, 4);
        EXPECT_EQ(usbtest::ftdiWrites("1001").value(0), bytes({0x02, 0x6F, 0x05, 0x15, 0x03})) << "run " << lauf;
        EXPECT_EQ(t.InPort->getPortWord(), 3);
        t.SimStop();
    }
    t.SimStart();
    t.OutPort->SetPortWord(0x41);
    antwort = bytes({0x02, 0x49, 0x05, 0x20, 0x03});
    hub().clearCalls();
    schritte({&t}, 4);
    // The changed output first, then the inputs' question, asked again once answered.
    const QList<QByteArray> w = usbtest::ftdiWrites("1001");
    ASSERT_GE(w.size(), 2);
    EXPECT_EQ(w[0], bytes({0x02, 0x6F, 0x41, 0x03}));
    for (qsizetype i = 1; i < w.size(); ++i)
        EXPECT_EQ(w[i], bytes({0x02, 0x49, 0x03})) << "write " << i;
    EXPECT_EQ(t.InPort->getPortWord(), 0);
    antwort = bytes({0x02, 0x49, 0x7F}); // no ETX, then another frame's start
    schritte({&t}, 1); // the good reply still on its way is read
    t.InPort->SetPortWord(0x81);
    schritte({&t}, 8);
    EXPECT_EQ(t.InPort->getPortWord(), 0x81) << "a broken reply is no reading";
    EXPECT_TRUE(warnungen.liste.isEmpty()) << warnungen.liste.join(QLatin1Char('\n')).toStdString();
    t.SimStop();
}

// The UIO88's reply names its one question (start, command, end): nothing waits behind it. The
// module answers each input request with a new reading (its count); one reply lost, or the first
// ask answered late: the inputs are read again within a stale time and a pause, and never show a
// reading older than one shown before (replies come in order).
TEST_F(ElvUsbTest, Uio88ALostOrLateReplyCostsOneStaleTime)
{
    hub().setData(QStringLiteral("devices"), "ELV USB-I/O-Interface");
    hub().setData(QStringLiteral("serials"), "UIO-1");
    const struct {
        const char* name;
        int verloren;    // this request's reply never comes (-1: none lost)
        uint64_t spaet;  // the first request's reply this late (ms)
    } faelle[] = {{"lost", 5, 0}, {"late", -1, 1300}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        int anfragen = 0;
        usbtest::SpaetesModul modul("1000", 0, [&](const QByteArray& w) -> QByteArray {
            if (w != bytes({0x02, 0x49, 0x03}))
                return {};
            const int n = anfragen++;
            return n == f.verloren ? QByteArray() : bytes({0x02, 0x49, 0x10 + n, 0x03});
        });
        // In order: no reply overtakes the late first one.
        uint64_t jetzt = 0, gleich = 0, laengste = 0;
        modul.verzoegerung([&](int n) { return n == 0 ? f.spaet : std::max<uint64_t>(5, f.spaet + 1 - std::min(jetzt, f.spaet)); });
        TUIO88 t;
        t.BasisAdresse = 1;
        t.SimStart();
        int alt = -1;
        for (int i = 0; i < 150; ++i) { // 3 s: the count stays within a byte
            jetzt += 20;
            modul.zeit(jetzt);
            schritte({&t}, 1);
            const int w = int(t.InPort->getPortWord());
            ASSERT_GE(w, alt) << "an older reading after a newer one at " << jetzt << " ms";
            if (w != alt) {
                laengste = std::max(laengste, jetzt - gleich);
                gleich = jetzt;
                alt = w;
            }
        }
        laengste = std::max(laengste, jetzt - gleich);
        EXPECT_LE(laengste, TUIO88::AntwortFristMs + f.spaet + 100) << "the inputs went unread this long";
        EXPECT_GE(alt, 0x10 + 20) << "read on";
        t.SimStop();
    }
}

// No module with the stored serial number nor at the stored position: no handle, no calls, one
// message; the module plugged in meanwhile is found within 2 s.
TEST_F(ElvUsbTest, Uio88AbsentThenPlugged)
{
    hub().setData(QStringLiteral("devices"), "other");
    TUIO88 t;
    t.BasisAdresse = 1;
    t.Prefered_SerialNo = QStringLiteral("UIO-7");
    t.SimStart();
    schritte({&t}, 20);
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste.value(0).startsWith(QStringLiteral("ELV-UIO88 | ")));
    EXPECT_TRUE(hub().callsOf(QStringLiteral("FT_Write")).isEmpty());
    EXPECT_TRUE(hub().callsOf(QStringLiteral("FT_SetBaudRate")).isEmpty());
    hub().setData(QStringLiteral("devices"), "ELV USB-I/O-Interface");
    hub().setData(QStringLiteral("serials"), "UIO-7");
    schritte({&t}, 120);
    EXPECT_FALSE(usbtest::ftdiWrites("1000").isEmpty());
    ASSERT_EQ(warnungen.zustaende.size(), 2) << "not there, and open now";
    EXPECT_TRUE(warnungen.zustaende[1].startsWith(QStringLiteral("ELV-UIO88 | USB #1 | ")));
    t.SimStop();

    // "Kein": nothing at all.
    hub().clearCalls();
    TUIO88 kein;
    kein.SimStart();
    schritte({&kein}, 5);
    kein.SimStop();
    EXPECT_TRUE(hub().callsOf(QStringLiteral("FT_OpenEx")).isEmpty());
    EXPECT_EQ(warnungen.liste.size(), 2);
}

// Three UAD8 behind two other devices: numbered by overall position; the second entry opens the
// second UAD8. Replies land on their channel; a split reply completes; a late one is flushed.
TEST_F(ElvUsbTest, Uad8Channels)
{
    hub().setData(QStringLiteral("devices"), "A\nELV USB-AD-Wandler\nB\nELV USB-AD-Wandler\nELV USB-AD-Wandler");
    TUAD8 t;
    {
        usbtest::Dialog d(t);
        auto* row = d.zeile<TComboProp>(QStringLiteral("Gerät"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Items(), (QStringList{"Kein", "ELV-UAD 8 #2", "ELV-UAD 8 #4", "ELV-UAD 8 #5"}));
        row->SetItemIndex(2);
        d.schliessen(true);
    }
    EXPECT_EQ(t.BasisAdresse, 2);
    // The module answers each channel k with k.234 V, on demand of the test.
    bool stumm = false, geteilt = false;
    usbtest::ftdiModul("1003", [&](const QByteArray& w) -> QByteArray {
        if (stumm || w.size() != 3)
            return {};
        const QByteArray a = '\x02' + QByteArray::number(w[1] - '0') + "234\x03";
        if (geteilt) {
            hub().push(QStringLiteral("rx.1003"), a.left(3));
            return {};
        }
        return a;
    });
    t.SimStart();
    EXPECT_EQ(hub().callsOf(QStringLiteral("FT_Open")), QStringList{QStringLiteral("FT_Open(3)")});
    EXPECT_EQ(usbtest::ftdiWrites("1003").value(0), bytes({0x02, 0x6B, 0x2F, 0x03}));
    schritte({&t}, 16); // request and reply for each of the 8 channels
    EXPECT_DOUBLE_EQ(double(t.AnalogPort->PinListe[2]->GetStatus()), 3.234);
    EXPECT_DOUBLE_EQ(double(t.AnalogPort->PinListe[7]->GetStatus()), 8.234);
    EXPECT_EQ(t.AktKanal, 1) << "after channel 8 comes 1";

    // Split over two steps: the rest comes late, the channel waits for it.
    geteilt = true;
    schritte({&t}, 2);
    EXPECT_EQ(t.AktKanal, 1);
    hub().push(QStringLiteral("rx.1003"), "34\x03");
    t.AnalogPort->PinListe[0]->SetStatus(0);
    schritte({&t}, 1);
    EXPECT_DOUBLE_EQ(double(t.AnalogPort->PinListe[0]->GetStatus()), 1.234);
    EXPECT_EQ(t.AktKanal, 2);

    // Silence: given up after 500 ms, the same channel asked again at once; the reply answers
    // channel 2 (the first ask's late one, or the ask again's after a lost one). Channel 3 waits
    // until the first ask's reply can no longer come: SpaetMs after the ask again. A twin
    // meanwhile is dropped, never taken for another channel, and shows the module late; none by
    // then, a reply was lost: one log line.
    geteilt = false;
    stumm = true;
    t.AnalogPort->PinListe[1]->SetStatus(0);
    t.AnalogPort->PinListe[2]->SetStatus(0);
    schritte({&t}, 1);
    const qsizetype gefragt = usbtest::ftdiWrites("1003").size();
    schritte({&t}, 1, 2100);
    EXPECT_EQ(t.AktKanal, 2);
    EXPECT_EQ(t.Wache.Zeitueberschreitungen, 1u);
    EXPECT_EQ(usbtest::ftdiWrites("1003").size(), gefragt + 1) << "asked again at once";
    EXPECT_EQ(usbtest::ftdiWrites("1003").last(), bytes({0x02, '2', 0x03}));
    hub().push(QStringLiteral("rx.1003"), "\x02" "2234\x03");
    schritte({&t}, 2);
    EXPECT_DOUBLE_EQ(double(t.AnalogPort->PinListe[1]->GetStatus()), 2.234);
    EXPECT_FALSE(t.Wache.spaet());
    schritte({&t}, 2, 1000);
    EXPECT_EQ(t.AktKanal, 2) << "the first ask's reply may still come";
    EXPECT_EQ(usbtest::ftdiWrites("1003").size(), gefragt + 1);
    schritte({&t}, 1, TUAD8::SpaetMs);
    EXPECT_EQ(t.Wache.VerloreneAntworten, 1);
    EXPECT_FALSE(t.Wache.spaet());
    EXPECT_EQ(t.AktKanal, 3);
    EXPECT_EQ(usbtest::ftdiWrites("1003").size(), gefragt + 2) << "the next channel asked once the wait is over";
    EXPECT_EQ(usbtest::ftdiWrites("1003").last(), bytes({0x02, '3', 0x03}));
    // Given up and asked again once more; this time the first ask's reply comes after the ask
    // again: a twin follows, dropped, and the module shows late.
    schritte({&t}, 1, 600);
    EXPECT_EQ(usbtest::ftdiWrites("1003").size(), gefragt + 3);
    hub().push(QStringLiteral("rx.1003"), "\x02" "3234\x03");
    schritte({&t}, 1);
    EXPECT_DOUBLE_EQ(double(t.AnalogPort->PinListe[2]->GetStatus()), 3.234);
    hub().push(QStringLiteral("rx.1003"), "\x02" "3234\x03");
    schritte({&t}, 1, 300);
    EXPECT_TRUE(t.Wache.spaet());
    schritte({&t}, 1, TUAD8::SpaetMs);
    EXPECT_EQ(t.AktKanal, 4);
    EXPECT_EQ(t.Wache.RahmenFehler, 0u);
    EXPECT_EQ(t.Wache.VerloreneAntworten, 1);

    // Garbage is dropped and counted, never a reading.
    stumm = true;
    schritte({&t}, 1);
    hub().push(QStringLiteral("rx.1003"), "\x02" "12x4\x03");
    const long double vorher = t.AnalogPort->PinListe[3]->GetStatus();
    schritte({&t}, 1);
    EXPECT_EQ(t.Wache.RahmenFehler, 1u);
    EXPECT_EQ(t.AnalogPort->PinListe[3]->GetStatus(), vorher);
    t.SimStop();
    EXPECT_EQ(hub().callsOf(QStringLiteral("FT_Close")), QStringList{QStringLiteral("FT_Close(1003)")});
}

// A module that answers late: each reply lands on the pin of the channel it answers, also when
// it comes after its request was given up (the same channel is asked again, and the next waits
// until the last ask's reply can no longer come). It reads as answering late: one log line once
// the replies of all asks of a question came, none for each channel after (a module known to be
// late is asked again only as late as it answers); a module silent for two asks before its first
// late reply has "keine Antwort" and "antwortet wieder" before that.
TEST_F(ElvUsbTest, Uad8LateRepliesStayOnTheirChannel)
{
    hub().setData(QStringLiteral("devices"), "ELV USB-AD-Wandler");
    const struct {
        uint64_t ms;
        int kanaele; // channels read at least in the 30 s
    } faelle[] = {{100, 8}, {600, 8}, {1900, 8}, {2600, 5}, {4100, 2}, {6500, 1}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.ms);
        serialkit::LogFang log;
        TUAD8 t;
        t.BasisAdresse = 1;
        // Channel k reads k.234 V.
        usbtest::SpaetesModul modul("1000", f.ms, [](const QByteArray& w) -> QByteArray {
            if (w.size() != 3)
                return {};
            return '\x02' + QByteArray::number(w[1] - '0') + "234\x03";
        });
        t.SimStart();
        uint64_t jetzt = 0;
        for (int i = 0; i < 1500; ++i) {
            jetzt += 20;
            modul.zeit(jetzt);
            schritte({&t}, 1);
            for (int k = 0; k < 8; ++k) {
                const double v = double(t.AnalogPort->PinListe[size_t(k)]->GetStatus());
                ASSERT_TRUE(v == 0 || std::abs(v - (k + 1 + 0.234)) < 1e-9) << "pin " << k << " reads " << v;
            }
        }
        for (int k = 0; k < f.kanaele; ++k)
            EXPECT_NE(t.AnalogPort->PinListe[size_t(k)]->GetStatus(), 0) << "pin " << k;
        EXPECT_EQ(t.Wache.Zeitueberschreitungen > 0, f.ms > TUAD8::AntwortFristMs);
        EXPECT_EQ(t.Wache.RahmenFehler, 0u) << "a late reply is its channel's, not refused";
        const bool spaet = f.ms > TUAD8::AntwortFristMs;
        // The replies to the asks again of a late module are twins, dropped and counted.
        EXPECT_EQ(t.Wache.VerworfenImLauf > 0, spaet);
        t.getResources();
        EXPECT_EQ(t.Resources.value(0),
                  QStringLiteral("ELV-UAD 8: USB #1") + (spaet ? QStringLiteral(" (antwortet verspätet)") : QString()) +
                      (spaet ? QStringLiteral(", verworfene Antworten: %1").arg(t.Wache.VerworfenImLauf) : QString()));
        const QStringList zeilen = !spaet                          ? QStringList{}
                                   : f.ms < 2 * TUAD8::AntwortFristMs ? QStringList{"ELV-UAD 8: antwortet verspätet"}
                                                                       : QStringList{"ELV-UAD 8: keine Antwort",
                                                                                     "ELV-UAD 8: antwortet wieder",
                                                                                     "ELV-UAD 8: antwortet verspätet"};
        EXPECT_EQ(log.zeilen().filter(QStringLiteral("ELV-UAD 8: ")), zeilen);
        t.SimStop();
    }
}

TEST_F(ElvUsbTest, Uda7Frames)
{
    hub().setData(QStringLiteral("devices"), "ELV USB-DA-Wandler");
    TUDA7 t;
    t.BasisAdresse = 1;
    auto& pins = t.AnalogPort->PinListe;
    for (auto& p : pins)
        p->SetStatus(1.0L);
    pins[2]->SetStatus(1.00L);
    pins[0]->SetStatus(0.05L);
    pins[5]->SetStatus(3.7L);
    pins[6]->SetStatus(-1.0L);
    t.SimStart();
    EXPECT_TRUE(hub().calls().contains(QStringLiteral("FT_SetBaudRate(1000,19200)")));
    hub().clearCalls();
    schritte({&t}, 1);
    EXPECT_EQ(usbtest::ftdiWrites(), QList<QByteArray>{bytes({0x02, 0x32, 0x64, 0x03})}) << "the first step serves channel 2";
    schritte({&t}, 7);
    const QList<QByteArray> w = usbtest::ftdiWrites();
    ASSERT_EQ(w.size(), 8);
    EXPECT_EQ(w[1], bytes({0x02, 0x33, 0x64, 0x03}));
    EXPECT_EQ(w[4], bytes({0x02, 0x36, 0xFF, 0x03}));
    EXPECT_EQ(w[5], bytes({0x02, 0x37, 0x00, 0x03}));
    EXPECT_EQ(w[6], bytes({0x02, 0x38, 0x64, 0x03}));
    EXPECT_EQ(w[7], bytes({0x02, 0x31, 0x05, 0x15, 0x03}));
    EXPECT_EQ(TUDA7::Wert(-1.0L), 0);
    EXPECT_EQ(TUDA7::Wert(0.003L), 0);
    EXPECT_EQ(TUDA7::Wert(std::nanl("")), 0);
    hub().clearCalls();
    schritte({&t}, 8);
    EXPECT_TRUE(usbtest::ftdiWrites().isEmpty()) << "unchanged: sent once per run";
    t.SimStop();
}

// Library missing: only "Kein", no start, one message per occasion.
TEST_F(ElvUsbTest, LibraryMissing)
{
    for (const char* pfad : {"/nirgends/libftd2xx.so"}) {
        SCOPED_TRACE(pfad);
        hub().setData(QStringLiteral("devices"), "ELV USB-AD-Wandler");
        FtdiBasicBibliothek().setPath(QString::fromLatin1(pfad));
        Uio88Bibliothek().setPath(QString::fromLatin1(pfad));
        warnungen.liste.clear();
        TUAD8 t;
        EXPECT_EQ(items(t), QStringList{QStringLiteral("Kein")});
        t.BasisAdresse = 1;
        t.SimStart();
        EXPECT_FALSE(t.SimGestartet);
        schritte({&t}, 3);
        t.SimStop();
        EXPECT_EQ(warnungen.liste.size(), 2); // the dialog, the start
        EXPECT_TRUE(warnungen.liste.value(1).startsWith(QStringLiteral("ELV-UAD 8 | ")));
        TUIO88 u;
        EXPECT_EQ(items(u), QStringList{QStringLiteral("Kein")});
        EXPECT_TRUE(hub().calls().isEmpty());
    }
}

// Unplugged mid-run: one report, no spinning, inputs kept; plugged back, values flow without a
// restart, and the notice says so.
TEST_F(ElvUsbTest, UnplugAndReplug)
{
    hub().setData(QStringLiteral("devices"), "ELV USB-AD-Wandler");
    usbtest::ftdiModul("1000", [](const QByteArray& w) { return w.size() == 3 ? QByteArray("\x02" "2500\x03") : QByteArray(); });
    TUAD8 t;
    t.BasisAdresse = 1;
    t.SimStart();
    schritte({&t}, 2);
    EXPECT_DOUBLE_EQ(double(t.AnalogPort->PinListe[0]->GetStatus()), 2.5);
    hub().setResult(QStringLiteral("unplugged"), 1);
    schritte({&t}, 4);
    hub().clearCalls();
    schritte({&t}, 50); // one second
    EXPECT_LE(hub().calls().size(), 2) << "no spinning: " << hub().calls().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste.value(0).startsWith(QStringLiteral("ELV-UAD 8 | ")));
    EXPECT_DOUBLE_EQ(double(t.AnalogPort->PinListe[0]->GetStatus()), 2.5) << "inputs kept";
    hub().setResult(QStringLiteral("unplugged"), 0);
    t.AnalogPort->PinListe[1]->SetStatus(0);
    schritte({&t}, 150);
    EXPECT_DOUBLE_EQ(double(t.AnalogPort->PinListe[1]->GetStatus()), 2.5) << "flows again";
    ASSERT_EQ(warnungen.zustaende.size(), 2);
    EXPECT_TRUE(warnungen.zustaende[1].startsWith(QStringLiteral("ELV-UAD 8 | USB #1 | ")));
    EXPECT_EQ(t.Wache.Verluste, 1u);
    t.SimStop();
}

// The UIO88 keeps its serial number in the project and the hardware ini; the device number is
// hexadecimal there.
TEST_F(ElvUsbTest, Uio88Persistence)
{
    TUIO88 t;
    t.BasisAdresse = 2;
    t.Prefered_SerialNo = QStringLiteral("UIO-7");
    TUIO88 u;
    ComRecordLesen(u, ComRecordBytes(t));
    EXPECT_EQ(u.Prefered_SerialNo, QStringLiteral("UIO-7"));

    platform::IniFile ini;
    t.BasisAdresse = 0x1A;
    t.writeToIni(ini, QStringLiteral("HW"));
    EXPECT_EQ(ini.readString(QStringLiteral("HW"), QStringLiteral("Device"), QString()), QStringLiteral("001A"));
    EXPECT_EQ(ini.readString(QStringLiteral("HW"), QStringLiteral("Name"), QString()), QStringLiteral("ELV-UIO88"));
    TUIO88 v;
    v.readFromIni(ini, QStringLiteral("HW"));
    EXPECT_EQ(v.BasisAdresse, 0x1A);
    EXPECT_EQ(v.Prefered_SerialNo, QStringLiteral("UIO-7"));
    TUDA7 d;
    d.readFromIni(ini, QStringLiteral("leer"));
    EXPECT_EQ(d.BasisAdresse, 0);

    // A stored position beyond the connected modules opens nothing and touches no list slot.
    hub().setData(QStringLiteral("devices"), "ELV USB-I/O-Interface");
    hub().setData(QStringLiteral("serials"), "UIO-1");
    for (int32_t basis : {-3, 0x1A}) {
        v.BasisAdresse = basis;
        v.Prefered_SerialNo.clear();
        v.SimStart();
        EXPECT_FALSE(v.istOffen()) << basis;
        v.SimStop();
    }
}

} // namespace
