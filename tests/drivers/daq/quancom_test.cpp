#include "drivers/daq/qlib32.h"
#include "drivers/daq/quancom.h"
#include "drivers/daq/quancomusb.h"

#include "base/typedstream.h"
#include "platform/inifile.h"
#include "tests/drivers/daq/daq_treibertest.h"

#include <QTemporaryDir>
#include <algorithm>
#include <limits>

using standin::hub;

namespace {

class QuancomTest : public daqtest::TreiberTest {
protected:
    QuancomTest() : TreiberTest(Qlib32Bibliothek(), TESSEL_STANDIN_QLIB) {}
};

TEST(QuancomCardTypeNameTest, NamesByNumber)
{
    EXPECT_EQ(QuancomCardTypeName(0), QStringLiteral("PAR8DA"));
    EXPECT_EQ(QuancomCardTypeName(64), QStringLiteral("USBREL8"));
    EXPECT_EQ(QuancomCardTypeName(68), QStringLiteral("USBOPTO8LC"));
    EXPECT_EQ(QuancomCardTypeName(113), QStringLiteral("PCIEXPPROTO1"));
    // 114 lies just past the last name checked, and 0xFFFFFFFF is -1 as a uint32_t, so the bound
    // has to hold over the whole unsigned range.
    for (uint32_t n : {114u, 255u, 0xFFFFFFFFu})
        EXPECT_EQ(QuancomCardTypeName(n), QStringLiteral("RESERVED")) << n;
}

// --- USB relay and opto modules ------------------------------------------------------------

TEST_F(QuancomTest, ModuleTypeTravelsInBits8To15OfTheStoredCardNumber)
{
    auto& t = neu<TQuancom_USBREL8>("TQuancom_USBREL8");
    EXPECT_EQ(kurzNamen(t, true), QStringList({"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8"}));
    t.BasisAdresse = 2;
    t.SetDeviceType(qdUSBOPTO8);
    // The copy goes through the stream record. The type has to be merged into the card number for
    // writing and split off again for reading, which is why both objects are checked afterwards.
    auto& k = dynamic_cast<TQuancom_USBREL8&>(kopie(t));
    EXPECT_EQ(t.BasisAdresse, 2) << "the card number comes back after writing";
    EXPECT_EQ(k.DeviceType(), qdUSBOPTO8);
    EXPECT_EQ(k.BasisAdresse, 2);
    // The new type turns the eight relay outputs into eight inputs, so the copy must rebuild its
    // pins from the type it has read.
    EXPECT_EQ(k.OutputAnz, 0);
    EXPECT_EQ(kurzNamen(k, false), QStringList({"IN1", "IN2", "IN3", "IN4", "IN5", "IN6", "IN7", "IN8"}));
    EXPECT_EQ(k.ThePort->Name, QStringLiteral("Opto IN"));
    EXPECT_TRUE(k.ThePort->istEingang());

    // A record written by the base with type 3 (USBOPTO8LC) in the high byte of card 1.
    auto& roh = neu<TQuancom_USBREL8>("TQuancom_USBREL8");
    // 1 + 256 * 3 = 769 = 0x0301: the low byte is card 1, the next byte is type 3.
    roh.BasisAdresse = 1 + 256 * 3;
    QByteArray data;
    {
        QBuffer b(&data);
        b.open(QIODevice::WriteOnly);
        TWriter w(b, 2000);
        // The qualified call skips the class's own writing, so 769 reaches the record as it stands
        // and the reading side is tested alone.
        roh.TIOInterface::writeToStream(w);
        w.FlushBuffer();
    }
    auto& gelesen = neu<TQuancom_USBREL8>("TQuancom_USBREL8");
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    TReader r(b, 2000);
    gelesen.readFromStream(r);
    EXPECT_EQ(gelesen.DeviceType(), qdUSBOPTO8LC);
    EXPECT_EQ(gelesen.BasisAdresse, 1);

    // The hardware-link file keeps the card number only.
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("links.ini")));
    t.writeToIni(ini, QStringLiteral("HW1"));
    // t still has type qdUSBOPTO8, yet just the 2 is written. That is why the component read back
    // below keeps the type it was created with, qdUSBREL8.
    EXPECT_EQ(ini.readString(QStringLiteral("HW1"), QStringLiteral("Device"), QString()), QStringLiteral("0002"));
    auto& ausIni = neu<TQuancom_USBREL8>("TQuancom_USBREL8");
    ausIni.readFromIni(ini, QStringLiteral("HW1"));
    EXPECT_EQ(ausIni.BasisAdresse, 2);
    EXPECT_EQ(ausIni.DeviceType(), qdUSBREL8);
}

TEST_F(QuancomTest, RelaysSentAtTheFirstStepOnChangeAndDroppedBeforeClosing)
{
    auto& t = neu<TQuancom_USBREL8>("TQuancom_USBREL8");
    t.BasisAdresse = 1;
    t.SetDeviceType(qdUSBREL8LC);
    t.SimStart();
    ASSERT_EQ(aufrufe("QAPIExtOpenCard"), QStringList({"QAPIExtOpenCard(67,1)"}));
    // The handle is chosen by the library, so the expected strings are built from it. 0 stands for
    // no open card.
    const uint32_t h = t.CardHandle;
    ASSERT_NE(h, 0u);
    t.MachEsJetzt();
    t.MachEsJetzt();
    // All off is the circuit's state too: sent once, whatever the module held before.
    EXPECT_EQ(aufrufe("QAPIExtWriteDO8"), QStringList({QStringLiteral("QAPIExtWriteDO8(%1,0,0,0)").arg(h)}));
    hub().clearCalls();
    // R1 is bit 0 and R3 is bit 2, so the mask is 1 + 4 = 5; the 5 given to setze is the pin
    // level. The second step has nothing new to send.
    setze(t, "R1", 5);
    setze(t, "R3", 5);
    t.MachEsJetzt();
    t.MachEsJetzt();
    EXPECT_EQ(aufrufe("QAPIExtWriteDO8"), QStringList({QStringLiteral("QAPIExtWriteDO8(%1,0,5,0)").arg(h)}));
    hub().clearCalls();
    t.SimStop();
    // The whole call list is compared because the order counts: once the card is closed, its
    // handle can no longer switch the relays off.
    EXPECT_EQ(hub().calls(), QStringList({QStringLiteral("QAPIExtWriteDO8(%1,0,0,0)").arg(h),
                                          QStringLiteral("QAPIExtCloseCard(%1)").arg(h)}));
    EXPECT_EQ(t.CardHandle, 0u);
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

TEST_F(QuancomTest, OptoInputsKeepTheirValuesWhenTheModuleFails)
{
    auto& t = neu<TQuancom_USBREL8>("TQuancom_USBREL8");
    t.SetDeviceType(qdUSBOPTO8);
    t.SimStart();
    // 0x81 has bits 0 and 7 set, which makes IN1 and IN8 high and leaves IN2 low.
    hub().setResult(QStringLiteral("QAPIExtReadDI8"), 0x81);
    t.MachEsJetzt();
    EXPECT_EQ(lies(t, "IN1"), 5.0L);
    EXPECT_EQ(lies(t, "IN8"), 5.0L);
    EXPECT_EQ(lies(t, "IN2"), 0.0L);
    // Unplugged: the library reports an error; the inputs stay, one message for the run.
    hub().setResult(QStringLiteral("QAPIExtReadDI8"), 0);
    hub().setResult(QStringLiteral("QAPIGetLastErrorStringEx"), 7);
    t.MachEsJetzt();
    t.MachEsJetzt();
    EXPECT_EQ(lies(t, "IN1"), 5.0L);
    EXPECT_TRUE(t.LibFehler);
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral("QAPIExtReadDI8"))) << warnungen.liste[0].toStdString();
    EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral("den Fehler 7 „card not responding“")))
        << "the library's own text beside its code: " << warnungen.liste[0].toStdString();
    // One good step and two failing ones give three reads: an error does not stop the polling, it
    // just stops further messages.
    EXPECT_EQ(aufrufe("QAPIExtReadDI8").size(), 3);
}

// Absent at the start: idle and reported once; the next start opens again.
TEST_F(QuancomTest, AbsentModuleIsIdleForTheRunAndOpenedAgainAtTheNextStart)
{
    auto& t = neu<TQuancom_USBREL8>("TQuancom_USBREL8");
    hub().setResult(QStringLiteral("QAPIExtOpenCard"), 0);
    t.SimStart();
    setze(t, "R2", 5);
    t.MachEsJetzt();
    t.SimStop();
    // Although R2 was set and the run was stopped, neither a write nor a close may follow an open
    // that returned 0.
    EXPECT_EQ(hub().calls(), QStringList({"QAPIExtOpenCard(64,0)"}));
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral("USBREL8"))) << warnungen.liste[0].toStdString();

    // The reset also removes the scripted 0, so this open succeeds. The warning count below stays
    // at the one from the first run.
    hub().reset();
    t.SimStart();
    t.MachEsJetzt();
    EXPECT_EQ(aufrufe("QAPIExtWriteDO8").size(), 1);
    EXPECT_EQ(warnungen.liste.size(), 1);
}

TEST_F(QuancomTest, MissingLibrarySaysSoAtStartAndDialog)
{
    // Unloading comes first so that the next use has to load from the new path, where there is no
    // library.
    Qlib32Bibliothek().unload();
    Qlib32Bibliothek().setPath(QStringLiteral("/nonexistent/libqlib32.so"));
    for (const char* klasse : {"TQuancom_USBREL8", "TQuancom_ReadDI"}) {
        warnungen.liste.clear();
        auto& t = neu(klasse);
        t.SimStart();
        t.MachEsJetzt();
        usbtest::Dialog d(t);
        d.schliessen(false);
        // Counted after a start, a step and a dialog, so the three together may give one message.
        EXPECT_EQ(warnungen.liste.size(), 1) << klasse;
        EXPECT_EQ(t.DoKonfigDlg(), 2) << "the dialog still opens (and is cancelled)";
        t.SimStop();
    }
    EXPECT_TRUE(hub().calls().isEmpty());
}

// --- QLIB card components --------------------------------------------------------------------

TEST_F(QuancomTest, WriteDO64SplitsTheMaskAndSendsOnlyChanges)
{
    auto& t = neu<TQuancomInterface>("TQuancom_WriteDO");
    t.SetCommandType(4);
    EXPECT_EQ(t.OutputAnz, 64);
    t.CardID = 75;
    t.DevNo = 2;
    // Channel and mode come back as the second and last arguments of the write, around the two
    // halves of the mask.
    t.ThePort->aChannel = 1;
    t.ThePort->aMode = 3;
    t.SimStart();
    const uint32_t h = t.CardHandle;
    t.MachEsJetzt(); // all off, sent once at the first step
    // DO33 is bit 32 of the mask, which is bit 0 of the upper half: low 0, high 1. A mask cut to
    // 32 bits would lose it.
    setze(t, "DO33", 5);
    t.MachEsJetzt();
    t.MachEsJetzt();
    EXPECT_EQ(aufrufe("QAPIExtOpenCard"), QStringList({"QAPIExtOpenCard(75,2)"}));
    EXPECT_EQ(aufrufe("QAPIExtWriteDO64"), QStringList({QStringLiteral("QAPIExtWriteDO64(%1,1,0,0,3)").arg(h),
                                                        QStringLiteral("QAPIExtWriteDO64(%1,1,0,1,3)").arg(h)}));
}

TEST_F(QuancomTest, ReadDIFillsThePinsFromTheFullResult)
{
    struct Fall {
        int typ;
        const char* eintrag;
        long long wert;
        std::vector<int> hoch; // pins from 1
    };
    // Pin n shows bit n - 1. 0x100000000 is bit 32, pin 33, and vanishes if the result is cut to
    // 32 bits. The smallest long long plus 1 has bits 63 and 0, pins 64 and 1, and checks that a
    // negative result is taken as a bit pattern. 0x80000002 has bits 31 and 1, pins 32 and 2.
    const Fall faelle[] = {
        {4, "QAPIExtReadDI64", 0x100000000LL, {33}},
        {4, "QAPIExtReadDI64", std::numeric_limits<long long>::min() + 1, {1, 64}},
        {3, "QAPIExtReadDI32", 0x80000002LL, {2, 32}},
        {0, "QAPIExtReadDI1", 1, {1}},
    };
    for (const Fall& f : faelle) {
        auto& t = neu<TQuancomInterface>("TQuancom_ReadDI");
        t.SetCommandType(f.typ);
        t.SimStart();
        hub().setResult(QString::fromLatin1(f.eintrag), f.wert);
        t.MachEsJetzt();
        const int n = t.InputAnz();
        for (int i = 0; i < n; ++i) {
            const bool hoch = std::find(f.hoch.begin(), f.hoch.end(), i + 1) != f.hoch.end();
            EXPECT_EQ(t.getInput(i), hoch ? 5.0L : 0.0L) << f.eintrag << " pin " << i + 1;
        }
        // One library read serves all pins of a step, so they come from the same moment.
        EXPECT_EQ(aufrufe(f.eintrag).size(), 1) << f.eintrag;
        t.SimStop();
        // Two cases use the same entry, so calls and results must be gone before the next count.
        hub().reset();
    }
}

TEST_F(QuancomTest, AnalogOutRoundsSendsOnChangeAndLatchesOnRequest)
{
    auto& da = neu<TQuancomInterface>("TQuancom_WriteDA");
    da.SetCommandType(1);
    da.SimStart();
    const uint32_t h = da.CardHandle;
    setze(da, "DA", 3.5L);
    da.MachEsJetzt();
    setze(da, "DA", 3.6L);
    da.MachEsJetzt();
    // mid(1) leaves out the open. 3.5 is sent as 4, and 3.6 also rounds to 4, so the second step
    // sends neither a write nor a latch.
    EXPECT_EQ(hub().calls().mid(1), QStringList({QStringLiteral("QAPIExtWriteDA(%1,0,4,0)").arg(h),
                                                 QStringLiteral("QAPIExtLatchDA(%1)").arg(h)}));

    // A second component on the same card opens its own handle.
    auto& ad = neu<TQuancomInterface>("TQuancom_ReadAD");
    ad.SimStart();
    EXPECT_NE(ad.CardHandle, h);
    EXPECT_EQ(aufrufe("QAPIExtOpenCard").size(), 2);
    // A negative result is a valid reading here; failure is told by the error query, not by the
    // sign.
    hub().setResult(QStringLiteral("QAPIExtReadAD"), -1234);
    ad.MachEsJetzt();
    EXPECT_EQ(lies(ad, "AD"), -1234.0L);
    // A failing card: the value stays, one message.
    hub().setResult(QStringLiteral("QAPIExtReadAD"), 99);
    hub().setResult(QStringLiteral("QAPIGetLastErrorStringEx"), 5);
    ad.MachEsJetzt();
    ad.MachEsJetzt();
    EXPECT_EQ(lies(ad, "AD"), -1234.0L);
    EXPECT_EQ(warnungen.liste.size(), 1);
    ad.SimStop();
    da.SimStop();
    EXPECT_EQ(aufrufe("QAPIExtCloseCard").size(), 2);
}

TEST_F(QuancomTest, SpecialFunctionRunsOnAFallingClock)
{
    auto& t = neu<TQuancomInterface>("TQuancom_SpecialFunc");
    t.SimStart();
    const uint32_t h = t.CardHandle;
    hub().clearCalls();
    hub().setResult(QStringLiteral("QAPIExtSpecial"), -7);
    // The inputs are rounded and limited to 0...2147483647: 12.4 becomes 12, -3 becomes 0 and 1e12
    // becomes the upper end.
    setze(t, "JOB", 12.4L);
    setze(t, "P1", -3);
    setze(t, "P2", 1e12L);
    t.MachEsJetzt(); // no clock yet
    setze(t, "|CLK", 5);
    t.MachEsJetzt(); // rising
    setze(t, "|CLK", 0);
    t.MachEsJetzt(); // falling
    t.MachEsJetzt();
    // Four steps give one call: idle, rising and staying low do nothing, and just the step that
    // sees the fall runs the function.
    EXPECT_EQ(hub().calls(), QStringList({QStringLiteral("QAPIExtSpecial(%1,12,0,2147483647)").arg(h)}));
    EXPECT_EQ(lies(t, "RES"), -7.0L);
}

TEST_F(QuancomTest, DialogAndRecord)
{
    auto& t = neu<TQuancomInterface>("TQuancom_ReadDI");
    {
        usbtest::Dialog d(t);
        EXPECT_EQ(d.namen(), QStringList({"QUANCOM QLIB", "Funktion", "Parameter (QLIB)", "CardID", "DevNo", "Channel",
                                          "Mode", "Optionen", "Bibliothek"}));
        auto* karte = d.zeile<TComboProp>(QStringLiteral("CardID"));
        ASSERT_NE(karte, nullptr);
        // The row index is the command type: 3 is the 32-bit read, hence 32 inputs after the OK.
        // The card list works alike, with index 113 for CardID 113.
        d.zeile<TComboProp>(QStringLiteral("Funktion"))->SetItemIndex(3);
        karte->SetItemIndex(113);
        d.schliessen(true);
    }
    EXPECT_EQ(t.CardID, 113);
    EXPECT_EQ(t.InputAnz(), 32);
    t.ThePort->aChannel = 7;
    auto& k = dynamic_cast<TQuancomInterface&>(kopie(t));
    EXPECT_EQ(k.InputAnz(), 32);
    EXPECT_EQ(k.CardID, 113);
    EXPECT_EQ(k.ThePort->aChannel, 7);
    EXPECT_EQ(k.ThePort->CommandType, 3);

    // The special function's dialog has no function row, and its OK ends the dialog's snapshot too.
    auto& s = neu<TQuancomInterface>("TQuancom_SpecialFunc");
    usbtest::Dialog d(s);
    EXPECT_EQ(d.namen(), QStringList({"QUANCOM QLIB", "CardID", "DevNo", "Bibliothek"}));
    d.schliessen(true);
    EXPECT_FALSE(s.KonfigStream.has_value());

    // A record with a function the component does not have is refused.
    t.ThePort->CommandType = 9;
    EXPECT_THROW(kopie(t), EReadError);
}

} // namespace
