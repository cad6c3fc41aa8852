#include "drivers/usb/ftdimodule.h"

#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/drivers/usb/ftdi_testhelper.h"
#include "tests/support/logfang.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using standin::hub;
using usbtest::bytes;

namespace {

class FtdiModulTest : public usbtest::FtdiStandinTest {
protected:
    // Two drivers of one function on the first module, channels 1 and 2, started.
    static void zweiGestartet(TTop16& a, TTop16& b, int32_t funktion)
    {
        a.BasisAdresse = b.BasisAdresse = 1;
        a.Channel = 1;
        b.Channel = 2;
        a.SetRequestType(funktion);
        b.SetRequestType(funktion);
        a.SimStart();
        b.SimStart();
    }
};

// Relays 1 and 3 on: FA after the bit-bang mode, the first write a second after the start,
// changes at most every 5 ms, the state written again in the next run.
TEST_F(FtdiModulTest, Super4)
{
    hub().setData(QStringLiteral("devices"), "TCTEC USB RELAY");
    TSuper4Rel t;
    t.BasisAdresse = 1;
    t.OutPort->PinListe[0]->SetStatus(5);
    t.OutPort->PinListe[2]->SetStatus(5);
    for (int lauf = 0; lauf < 2; ++lauf) {
        t.SimStart();
        EXPECT_TRUE(hub().calls().contains(QStringLiteral("FT_ResetDevice(1000)")));
        hub().clearCalls();
        schritte({&t}, 49);
        EXPECT_TRUE(usbtest::ftdiWrites().isEmpty()) << "not before 1000 ms";
        schritte({&t}, 2);
        EXPECT_EQ(hub().callsOf(QStringLiteral("FT_SetBitMode")), QStringList{QStringLiteral("FT_SetBitMode(1000,255,1)")});
        EXPECT_EQ(usbtest::ftdiWrites(), QList<QByteArray>{bytes({0xFA})});
        hub().clearCalls();
        t.OutPort->PinListe[2]->SetStatus(0);
        t.MachEsJetzt();
        EXPECT_TRUE(usbtest::ftdiWrites().isEmpty()) << "within 5 ms";
        schritte({&t}, 1, 6);
        EXPECT_EQ(usbtest::ftdiWrites(), QList<QByteArray>{bytes({0xFE})});
        t.OutPort->PinListe[2]->SetStatus(5);
        t.SimStop();
    }
}

// Digital output, gain, PWM: the command texts, and nothing for an unchanged value.
TEST_F(FtdiModulTest, Top16Commands)
{
    hub().setData(QStringLiteral("devices"), "TCTEC TOP16DIO");
    QByteArray antwort = "!0400\r";
    usbtest::ftdiModul("1000", [&](const QByteArray&) { return antwort; });
    TTop16 t;
    t.BasisAdresse = 1;
    t.Channel = 3;
    t.SetRequestType(rqDOUT);
    EXPECT_EQ(t.Top16Port->PinListe[0]->Name, QStringLiteral("DOUT3"));
    EXPECT_EQ(t.OutputAnz, 1);
    t.SimStart();
    EXPECT_TRUE(hub().calls().contains(QStringLiteral("FT_SetBaudRate(1000,115200)")));
    hub().clearCalls();
    t.Top16Port->PinListe[0]->SetStatus(5);
    schritte({&t}, 20);
    antwort = "!0000\r"; // the module reports the output as it now is
    t.Top16Port->PinListe[0]->SetStatus(0);
    schritte({&t}, 5);
    EXPECT_EQ(usbtest::ftdiWrites(), (QList<QByteArray>{"#0404\r", "#0004\r"}));
    t.SimStop();

    t.Channel = 1;
    t.SetRequestType(rqAIN);
    EXPECT_EQ(t.Top16Port->PinListe[1]->KurzName, QStringLiteral("GS1"));
    t.Top16Port->PinListe[1]->SetStatus(2);
    EXPECT_EQ(t.Kommando(), QByteArray("#X1"));
    t.Top16Port->PinListe[1]->SetStatus(9);
    EXPECT_EQ(t.Kommando(), QByteArray("#T1")) << "gain at most 6";
    EXPECT_TRUE(t.Antwort("!12AB\r"));
    EXPECT_EQ(t.Top16Port->PinListe[0]->GetStatus(), 0x12AB);
    EXPECT_FALSE(t.Antwort("!12G?\r")) << "not hexadecimal: dropped";
    EXPECT_EQ(t.Top16Port->PinListe[0]->GetStatus(), 0x12AB);

    t.SetRequestType(rqPWM);
    antwort = "!OK\r";
    t.Top16Port->PinListe[0]->SetStatus(255);
    t.SimStart();
    hub().clearCalls();
    schritte({&t}, 30);
    EXPECT_EQ(usbtest::ftdiWrites(), QList<QByteArray>{"#P1FF\r"}) << "unchanged: nothing";
    t.SimStop();
}

TEST_F(FtdiModulTest, Top16Counter)
{
    hub().setData(QStringLiteral("devices"), "TCTEC TOP16DIO");
    usbtest::ftdiModul("1000", [&](const QByteArray&) { return QByteArray("!0010\r"); });
    TTop16 t;
    t.BasisAdresse = 1;
    t.Channel = 2;
    t.SetRequestType(rqCOUNT);
    EXPECT_EQ(t.Top16Port->PinListe[1]->KurzName, QStringLiteral("|RST2"));
    auto& reset = *t.Top16Port->PinListe[1];
    reset.SetStatus(5);
    t.SimStart();
    // Steps until the pin shows `wert` (each reply is held a moment before it is taken).
    const auto bis = [&](long double wert) {
        for (int i = 0; i < 10 && t.Top16Port->PinListe[0]->GetStatus() != wert; ++i)
            schritte({&t}, 1);
        return t.Top16Port->PinListe[0]->GetStatus();
    };
    schritte({&t}, 10); // 200 ms
    EXPECT_EQ(bis(32), 32) << "2 requests and replies";
    reset.SetStatus(0); // high to low: the total is cleared at the next reply
    EXPECT_EQ(bis(0), 0);
    EXPECT_EQ(bis(16), 16);
    t.SimStop();
}

// Two drivers on one module: one handle, held by count and closed once; they take turns, one
// request at a time; a silent module keeps the turn for the question asked again until the time
// for its late replies is up.
TEST_F(FtdiModulTest, Top16Shared)
{
    hub().setData(QStringLiteral("devices"), "TCTEC TOP16DIO");
    bool stumm = false;
    QByteArray ausstehend; // the request the module has not answered yet
    hub().setResponder([&](const QString& call) {
        if (call.startsWith(QStringLiteral("FT_Read(")))
            ausstehend.clear(); // the answer is taken
        if (!call.startsWith(QStringLiteral("FT_Write(1000,")) || call.endsWith(QStringLiteral("=fail")))
            return;
        EXPECT_TRUE(ausstehend.isEmpty()) << "a request while another is outstanding";
        if (stumm)
            return;
        ausstehend = QByteArray::fromHex(call.section(QLatin1Char(','), 2).chopped(1).toLatin1());
        hub().push(QStringLiteral("rx.1000"), "!0300\r");
    });
    TTop16 a, b;
    zweiGestartet(a, b, rqDIN);
    EXPECT_EQ(hub().callsOf(QStringLiteral("FT_Open")).size(), 1);
    EXPECT_EQ(TTop16::OffeneModule(), 1);
    hub().clearCalls();
    schritte({&a, &b}, 30);
    EXPECT_GE(usbtest::ftdiWrites().size(), 8); // in turns: the responder sees no request overlap another
    EXPECT_TRUE(a.Top16Port->PinListe[0]->getBoolStatus());
    EXPECT_TRUE(b.Top16Port->PinListe[0]->getBoolStatus());

    stumm = true;
    ausstehend.clear();
    hub().clearCalls();
    schritte({&a, &b}, 3); // the last reply taken after its hold, then the next question
    EXPECT_EQ(usbtest::ftdiWrites().size(), 1);
    schritte({&a, &b}, 5);
    EXPECT_EQ(usbtest::ftdiWrites().size(), 1) << "the turn waits";
    schritte({&a, &b}, 1, 2000);
    EXPECT_EQ(usbtest::ftdiWrites().size(), 2) << "given up: the same question again at once";
    EXPECT_EQ(a.Wache.Zeitueberschreitungen + b.Wache.Zeitueberschreitungen, 1u);
    // Asked again at every give-up for SpaetMs, then the module is held as long again for the late
    // replies of its asks; only then the other driver is asked, and shows its own time-out.
    for (int i = 0; i < 5; ++i)
        schritte({&a, &b}, 1, 2000);
    EXPECT_EQ(usbtest::ftdiWrites().size(), int(TTop16::SpaetMs / 2000));
    EXPECT_EQ(std::min(a.Wache.Zeitueberschreitungen, b.Wache.Zeitueberschreitungen), 0u) << "one driver held the turn";
    schritte({&a, &b}, 1, TTop16::SpaetMs - 2000);
    schritte({&a, &b}, 1);
    EXPECT_EQ(usbtest::ftdiWrites().size(), int(TTop16::SpaetMs / 2000) + 1);
    // Its first give-up is no outage yet (its reply may just have been lost); asked again in
    // vain, it is.
    schritte({&a, &b}, 1, 2000);
    EXPECT_GE(a.Wache.Zeitueberschreitungen, 1u);
    EXPECT_GE(b.Wache.Zeitueberschreitungen, 1u);
    schritte({&a, &b}, 1, 2000);
    EXPECT_TRUE(a.Wache.stumm());
    EXPECT_TRUE(b.Wache.stumm());

    hub().clearCalls();
    a.SimStop();
    EXPECT_TRUE(hub().callsOf(QStringLiteral("FT_Close")).isEmpty()) << "b still uses it";
    b.SimStop();
    EXPECT_EQ(hub().callsOf(QStringLiteral("FT_Close")), QStringList{QStringLiteral("FT_Close(1000)")});
    EXPECT_EQ(TTop16::OffeneModule(), 0);
}

// An input and an output on one module, the output holding: it has nothing to ask when its turn
// comes, and the turn goes on, so the inputs are read all along.
TEST_F(FtdiModulTest, Top16AnOutputThatHoldsLeavesTheInputsTheirTurns)
{
    hub().setData(QStringLiteral("devices"), "TCTEC TOP16DIO");
    QByteArray zustand = "!0100\r"; // input 1 high, output 2 low
    usbtest::ftdiModul("1000", [&](const QByteArray&) { return zustand; });
    TTop16 ein, aus;
    ein.BasisAdresse = aus.BasisAdresse = 1;
    aus.Channel = 2;
    aus.SetRequestType(rqDOUT);
    aus.Top16Port->PinListe[0]->SetStatus(0);
    ein.SimStart();
    aus.SimStart();
    schritte({&ein, &aus}, 30);
    EXPECT_TRUE(ein.Top16Port->PinListe[0]->getBoolStatus());
    for (const char* z : {"!0000\r", "!0100\r", "!0000\r"}) {
        zustand = z;
        hub().clearCalls();
        schritte({&ein, &aus}, 30);
        EXPECT_EQ(ein.Top16Port->PinListe[0]->getBoolStatus(), zustand == "!0100\r") << z;
        EXPECT_EQ(usbtest::ftdiWrites().count(QByteArray("#0000\r")), usbtest::ftdiWrites().size()) << "only the inputs asked";
    }
    ein.SimStop();
    aus.SimStop();
}

// Two analog inputs on one module that answers late: each reply lands on the driver whose
// request it answers. A request given up goes out again before the other driver's, and the turn
// passes only when the replies of its asks can no longer come, so a reply up to SpaetMs late is
// its own. A module this late is asked again only as late as it answers, once it showed it.
TEST_F(FtdiModulTest, Top16LateRepliesStayWithTheirRequest)
{
    hub().setData(QStringLiteral("devices"), "TCTEC TOP16DIO");
    for (const uint64_t ms : {100, 600, 1900, 2600, 3500, 4500, 5800, 6500}) {
        SCOPED_TRACE(ms);
        hub().clearCalls();
        // "#Zk" asks channel k at gain 0; it reads k.
        usbtest::SpaetesModul modul("1000", ms, [](const QByteArray& w) -> QByteArray {
            return w.startsWith("#Z") ? "!000" + w.mid(2, 1) + "\r" : QByteArray();
        });
        TTop16 a, b;
        zweiGestartet(a, b, rqAIN);
        uint64_t jetzt = 0;
        for (int i = 0; i < 2000; ++i) {
            jetzt += 20;
            modul.zeit(jetzt);
            schritte({&a, &b}, 1);
            const long double va = a.Top16Port->PinListe[0]->GetStatus(), vb = b.Top16Port->PinListe[0]->GetStatus();
            ASSERT_TRUE(va == 0 || va == 1) << "a reads " << double(va);
            ASSERT_TRUE(vb == 0 || vb == 2) << "b reads " << double(vb);
        }
        EXPECT_EQ(a.Top16Port->PinListe[0]->GetStatus(), 1);
        EXPECT_EQ(b.Top16Port->PinListe[0]->GetStatus(), 2);
        // Both take turns: each is asked.
        const QList<QByteArray> w = usbtest::ftdiWrites();
        EXPECT_GE(w.count("#Z1\r"), 2);
        EXPECT_GE(w.count("#Z2\r"), 1);
        EXPECT_EQ(a.Wache.Zeitueberschreitungen > 0, ms > TTop16::AntwortFristMs);
        EXPECT_EQ(a.Wache.RahmenFehler + b.Wache.RahmenFehler, 0u) << "a late reply is its request's, not refused";
        a.SimStop();
        b.SimStop();
    }
}

// The dialog: device, function and channel rows; the function rebuilds the pins. The project
// keeps channel and function; a function out of range falls back to digital input.
TEST_F(FtdiModulTest, Top16DialogAndStream)
{
    hub().setData(QStringLiteral("devices"), "TCTEC TOP16DIO\nother\nTCTEC TOP16DIO");
    TTop16 t;
    {
        usbtest::Dialog d(t);
        EXPECT_EQ(d.zeile<TComboProp>(QStringLiteral("Gerät"))->Items(),
                  (QStringList{"Kein", "TCTEC TOP16DIO #1", "TCTEC TOP16DIO #2"}));
        auto* funktion = d.zeile<TComboProp>(QStringLiteral("Funktion"));
        ASSERT_NE(funktion, nullptr);
        EXPECT_EQ(funktion->Items().size(), 5);
        ASSERT_NE(d.zeile<TSpinProp>(QStringLiteral("Kanal")), nullptr);
        funktion->SetItemIndex(rqAIN);
        d.zeile<TComboProp>(QStringLiteral("Gerät"))->SetItemIndex(2);
        d.schliessen(true);
    }
    EXPECT_EQ(t.BasisAdresse, 2);
    EXPECT_EQ(t.RequestType, rqAIN);
    EXPECT_EQ(t.Top16Port->Name, QStringLiteral("Analog IN"));
    EXPECT_EQ(t.Top16Port->PinListe.size(), 2u);

    t.Channel = 5;
    t.SetRequestType(rqPWM);
    TTop16 u;
    ComRecordLesen(u, ComRecordBytes(t));
    EXPECT_EQ(u.Channel, 5);
    EXPECT_EQ(u.RequestType, rqPWM);
    EXPECT_EQ(u.Top16Port->PinListe[0]->Name, QStringLiteral("PWM5"));
    t.SetRequestType(77);
    EXPECT_EQ(t.RequestType, rqDIN);
}

TEST_F(FtdiModulTest, Csi8)
{
    uint8_t out[8];
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), csi8::ausgabe(0x01, out)), bytes({0x01, 0x41, 0x10, 0x11, 0x41, 0x04}));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), csi8::ausgabe(0x50, out)), bytes({0x01, 0x41, 0x50, 0x10, 0x20, 0x04}));

    hub().setData(QStringLiteral("devices"), "ELV CSI 8");
    QByteArray eingang = bytes({0x10, 0x14, 0x04});
    usbtest::ftdiModul("1000", [&](const QByteArray& w) { return w == bytes({0x01, 0x44, 0x45, 0x04}) ? eingang : bytes({0x04}); });
    TELV_CSI8 t;
    t.BasisAdresse = 1;
    t.OutPort->PinListe[0]->SetStatus(5);
    t.SimStart();
    EXPECT_TRUE(hub().calls().contains(QStringLiteral("FT_SetDataCharacteristics(1000,8,2,1)")));
    hub().clearCalls();
    schritte({&t}, 6);
    EXPECT_EQ(usbtest::ftdiWrites(), (QList<QByteArray>{bytes({0x01, 0x44, 0x45, 0x04}), bytes({0x01, 0x41, 0x10, 0x11, 0x41, 0x04}),
                                           bytes({0x01, 0x44, 0x45, 0x04})}));
    EXPECT_EQ(t.InPort->getPortWord(), 0x04) << "only IN3";
    EXPECT_EQ(t.InPort->PinListe[2]->KurzName, QStringLiteral("IN3"));

    eingang = bytes({0x10, 0x33, 0x04}); // no such escape: dropped
    schritte({&t}, 4);
    EXPECT_EQ(t.InPort->getPortWord(), 0x04);
    EXPECT_GE(t.Wache.RahmenFehler, 1u);

    eingang.clear(); // silent: given up after 500 ms, then asked again
    schritte({&t}, 40);
    EXPECT_GE(t.Wache.Zeitueberschreitungen, 1u);
    EXPECT_EQ(t.InPort->getPortWord(), 0x04);
    t.SimStop();
}

// The full binding missing or lacking an entry: only "Kein", no start, one message each time.
TEST_F(FtdiModulTest, LibraryMissingOrIncomplete)
{
    geraete("TCTEC TOP16DIO");
    for (const char* pfad : {"/nirgends/libftd2xx.so", TESSEL_STANDIN_FTD2XX_PARTIAL}) {
        SCOPED_TRACE(pfad);
        FtdiBibliothek().setPath(QString::fromLatin1(pfad));
        warnungen.liste.clear();
        TTop16 t;
        t.BasisAdresse = 1;
        EXPECT_EQ(items(t), QStringList{QStringLiteral("Kein")});
        t.BasisAdresse = 1;
        t.SimStart();
        EXPECT_FALSE(t.SimGestartet);
        schritte({&t}, 20);
        t.SimStop();
        EXPECT_EQ(warnungen.liste.size(), 2); // the dialog, the start
        EXPECT_TRUE(warnungen.liste.value(1).startsWith(QStringLiteral("Top16 | ")));
        EXPECT_TRUE(hub().calls().isEmpty());
    }
}

// Absent at the start: one message naming the driver, nothing sent; unplugged mid-run: one
// report, no spinning; plugged back, it works on without a restart.
// Two drivers on one module unplugged: the one that finds it lost closes the handle; the other
// makes no call on the closed handle, and both find the module again.
TEST_F(FtdiModulTest, Top16SharedUnplugTouchesNoClosedHandle)
{
    hub().setData(QStringLiteral("devices"), "TCTEC TOP16DIO");
    hub().setResponder([](const QString& call) {
        if (call.startsWith(QStringLiteral("FT_Write(1000,")) && !call.endsWith(QStringLiteral("=fail")))
            hub().push(QStringLiteral("rx.1000"), "!0300\r");
    });
    TTop16 a, b;
    zweiGestartet(a, b, rqDIN);
    schritte({&a, &b}, 20);
    hub().setResult(QStringLiteral("unplugged"), 1);
    hub().clearCalls();
    schritte({&a, &b}, 50);
    const QStringList calls = hub().calls();
    const auto zu = std::find_if(calls.begin(), calls.end(),
                                 [](const QString& c) { return c.startsWith(QStringLiteral("FT_Close(1000)")); });
    ASSERT_NE(zu, calls.end()) << calls.join(' ').toStdString();
    for (auto i = zu + 1; i != calls.end(); ++i)
        EXPECT_FALSE(i->contains(QStringLiteral("(1000"))) << "after the close: " << i->toStdString();
    EXPECT_EQ(hub().callsOf(QStringLiteral("FT_Close")).size(), 1);
    EXPECT_EQ(warnungen.liste.size(), 2) << "each driver reports the loss once";

    hub().setResult(QStringLiteral("unplugged"), 0);
    hub().clearCalls();
    schritte({&a, &b}, 300);
    EXPECT_EQ(hub().callsOf(QStringLiteral("FT_Open")).size(), 1) << "found again, opened once for both";
    EXPECT_TRUE(a.Top16Port->PinListe[0]->getBoolStatus());
    EXPECT_TRUE(b.Top16Port->PinListe[0]->getBoolStatus());
    a.SimStop();
    b.SimStop();
}

// The same under slow replies, unplugged at every point of the turns (a request out, a reply
// given up, the line held quiet): once the module is closed no call goes to its handle until it
// is opened again, and each driver reports the loss once.
TEST_F(FtdiModulTest, Top16SharedUnplugUnderSlowRepliesTouchesNoClosedHandle)
{
    hub().setData(QStringLiteral("devices"), "TCTEC TOP16DIO");
    for (int i = 0; i < 40; ++i) {
        const int bei = (i % 20) * 13;
        const int ms = i < 20 ? 20 : 3; // passes slower or faster than a driver's own pace
        SCOPED_TRACE(testing::Message() << bei << " steps of " << ms << " ms");
        hub().clearCalls();
        hub().setResult(QStringLiteral("unplugged"), 0);
        warnungen.liste.clear();
        usbtest::SpaetesModul modul("1000", 2500, [](const QByteArray& w) -> QByteArray {
            return w.startsWith("#Z") ? "!000" + w.mid(2, 1) + "\r" : QByteArray();
        });
        TTop16 a, b;
        zweiGestartet(a, b, rqAIN);
        uint64_t jetzt = 0;
        auto lauf = [&](int n) {
            for (int k = 0; k < n; ++k) {
                jetzt += uint64_t(ms);
                modul.zeit(jetzt);
                schritte({&a, &b}, 1, ms);
            }
        };
        lauf(bei * 20 / ms);
        hub().setResult(QStringLiteral("unplugged"), 1);
        lauf(300 / ms);
        hub().setResult(QStringLiteral("unplugged"), 0); // back soon: found again at the next look
        lauf(6000 / ms);
        const QStringList calls = hub().calls();
        const auto zu = std::find_if(calls.begin(), calls.end(),
                                     [](const QString& c) { return c.startsWith(QStringLiteral("FT_Close(1000)")); });
        ASSERT_NE(zu, calls.end()) << calls.join(' ').toStdString();
        for (auto i = zu + 1; i != calls.end() && !i->startsWith(QStringLiteral("FT_Open")); ++i)
            EXPECT_FALSE(i->contains(QStringLiteral("(1000"))) << "after the close: " << i->toStdString();
        EXPECT_EQ(std::count_if(zu, calls.end(), [](const QString& c) { return c.startsWith(QStringLiteral("FT_Open")); }), 1)
            << "found again, opened once for both";
        a.SimStop();
        b.SimStop();
        EXPECT_EQ(TTop16::OffeneModule(), 0);
    }
}

TEST_F(FtdiModulTest, AbsentUnplugReplug)
{
    hub().setData(QStringLiteral("devices"), "other");
    TSuper4Rel t;
    t.BasisAdresse = 1;
    t.SimStart();
    schritte({&t}, 60);
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste.value(0).startsWith(QStringLiteral("Super-4 | ")));
    EXPECT_TRUE(usbtest::ftdiWrites().isEmpty());
    t.SimStop();

    warnungen.liste.clear();
    hub().setData(QStringLiteral("devices"), "TCTEC USB RELAY");
    t.SimStart();
    schritte({&t}, 55);
    EXPECT_EQ(usbtest::ftdiWrites(), QList<QByteArray>{bytes({0xFF})}) << "all off, sent once per run";
    hub().setResult(QStringLiteral("unplugged"), 1);
    t.OutPort->PinListe[1]->SetStatus(5);
    schritte({&t}, 2);
    hub().clearCalls();
    schritte({&t}, 50);
    EXPECT_LE(hub().calls().size(), 1) << hub().calls().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(warnungen.liste.size(), 1);
    hub().setResult(QStringLiteral("unplugged"), 0);
    schritte({&t}, 200);
    EXPECT_EQ(usbtest::ftdiWrites().value(0), bytes({0xFD}));
    EXPECT_EQ(warnungen.liste.size(), 2) << "lost, and open again";
    t.SimStop();
}

// Two drivers on one module log and notify under names of their own: the function and channel
// each serves.
TEST_F(FtdiModulTest, Top16DriversOfOneModuleLogUnderTheirOwnNames)
{
    serialkit::LogFang log;
    hub().setData(QStringLiteral("devices"), "TCTEC TOP16DIO");
    hub().setResponder([](const QString& call) {
        if (call.startsWith(QStringLiteral("FT_Write(1000,")) && !call.endsWith(QStringLiteral("=fail")))
            hub().push(QStringLiteral("rx.1000"), call.contains(QStringLiteral(",235a32")) ? "!12AB\r" : "!0300\r");
    });
    TTop16 a, b;
    a.BasisAdresse = b.BasisAdresse = 1;
    a.Channel = 1;
    b.Channel = 2;
    a.SetRequestType(rqDIN);
    b.SetRequestType(rqAIN);
    a.SimStart();
    b.SimStart();
    schritte({&a, &b}, 20);
    hub().setResult(QStringLiteral("unplugged"), 1);
    schritte({&a, &b}, 50);
    hub().setResult(QStringLiteral("unplugged"), 0);
    schritte({&a, &b}, 300);
    a.SimStop();
    b.SimStop();
    for (const char* wer : {"Top16 DIN1", "Top16 AIN2"}) {
        const QString name = QString::fromLatin1(wer);
        EXPECT_EQ(log.folge({name + QStringLiteral(": USB #1 antwortet nicht"), name + QStringLiteral(": USB #1 wieder geöffnet")}),
                  std::vector<int>({0, 1}))
            << log.zeilen().join(u'\n').toStdString();
        EXPECT_EQ(warnungen.zustaende.filter(name + QStringLiteral(" | USB #1 | ")).size(), 2) << wer;
    }
    for (const QString& z : log.zeilen())
        EXPECT_FALSE(z.startsWith(QStringLiteral("Top16:"))) << z.toStdString();
}

} // namespace
