#include "drivers/daq/labjacku12.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using standin::hub;

namespace {

// A TLabJack_U12 on the stand-in library, on a clock the test moves.
class LabJackU12Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unloading before the new path is set keeps a binding from another test out of this one.
        hub().reset();
        LabJackU12Bibliothek().unload();
        LabJackU12Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_LABJACKU12));
        treiber.reset(static_cast<TLabJack_U12*>(TreiberKlassen().Create(QStringLiteral("TLabJack_U12"))));
    }
    void TearDown() override
    {
        // The driver is stopped and destroyed while its library is still bound. The default dialog
        // is cleared because a test may have registered one that lived on its own stack.
        treiber->SimStop();
        treiber.reset();
        SetDefaultDlg(nullptr);
        LabJackU12Bibliothek().unload();
        LabJackU12Bibliothek().setPath(QString());
    }
    TLabJack_U12& t() { return *treiber; }
    TPin& pin(const char* kurz)
    {
        // Searches the ports in list order and returns the first pin with this short name. A miss
        // fails the test but still yields a valid reference, so the caller can run on.
        for (auto& port : t().PortListe)
            for (auto& p : port->PinListe)
                if (p->KurzName == QString::fromLatin1(kurz))
                    return *p;
        ADD_FAILURE() << "no pin " << kurz;
        static TPin keiner;
        return keiner;
    }
    void setze(const char* kurz, long double v)
    {
        // The wired flag matters as much as the voltage: an unwired /RES resets nothing, although
        // a wired one at 0 V does.
        TPin& p = pin(kurz);
        p.angeschlossen = true;
        p.SetStatus(v);
    }
    void starten()
    {
        t().SimStart();
        hub().clearCalls();
    }
    // One exchange: the gate has passed.
    void austausch()
    {
        // The gate opens only after more than 100 ms, so 101 is the smallest whole step that lets
        // an exchange through.
        uhr.clock.advanceMs(101);
        t().MachEsJetzt();
    }
    QStringList aufrufe(const char* e) { return hub().callsOf(QString::fromLatin1(e)); }

    platform::ScopedFakeClock uhr;
    usbtest::Warnungen warnungen;
    std::unique_ptr<TLabJack_U12> treiber;
};

TEST_F(LabJackU12Test, PinsAndIdentity)
{
    EXPECT_EQ(t().OutputAnz, 44);
    EXPECT_EQ(t().InputAnz(), 29);
    EXPECT_EQ(t().Praefix(), QStringLiteral("LJ"));
    EXPECT_EQ(t().GetHelpContext(), 18820);
    EXPECT_TRUE(pin("AI0").Einstellbar);
    EXPECT_FALSE(pin("AI1").Einstellbar);
    EXPECT_EQ(t().PortListe[TLabJack_U12::Counter]->ClassName(), QStringLiteral("TLabJack_U12_Counter"));
}

TEST_F(LabJackU12Test, AtMostOneExchangeEvery100ms)
{
    starten();
    // The gate is closed at exactly 100 ms and opens at 101. The second advance of 100 ms shows
    // that the interval is then counted from the last exchange. One exchange is one AOUpdate and
    // three AISample calls of four channels each.
    uhr.clock.advanceMs(100);
    t().MachEsJetzt();
    EXPECT_TRUE(hub().calls().isEmpty()) << "100 ms after the start";
    uhr.clock.advanceMs(1);
    t().MachEsJetzt();
    const QStringList c = hub().calls();
    ASSERT_EQ(c.size(), 4);
    EXPECT_TRUE(c[0].startsWith(QStringLiteral("AOUpdate(")));
    EXPECT_TRUE(c[1].contains(QStringLiteral("ch=0/1/2/3,g=0/0/0/0")));
    EXPECT_TRUE(c[2].contains(QStringLiteral("ch=4/5/6/7,g=0/0/0/0")));
    EXPECT_TRUE(c[3].contains(QStringLiteral("ch=8/9/10/11,g=1/1/1/1")));
    hub().clearCalls();
    uhr.clock.advanceMs(100);
    t().MachEsJetzt();
    EXPECT_TRUE(hub().calls().isEmpty());
}

// AOUpdate(id,demo,trisD,trisIO,stateD,stateIO,update,reset,ao0,ao1).
TEST_F(LabJackU12Test, OutputUpdateMasksAndReset)
{
    t().BasisAdresse = 3;
    starten();
    austausch();
    EXPECT_EQ(aufrufe("AOUpdate"), QStringList{QStringLiteral("AOUpdate(3,0,0,0,0,0,1,0,0,0)")})
        << "unwired direction pins: every line an input; an unwired reset resets nothing";
    // /RES is active low with its threshold at 2.5 V: 2.4 V gives a reset of 1, while exactly 2.5
    // V already counts as high and gives 0.
    const struct {
        long double reset;
        int erwartet;
    } faelle[] = {{2.4L, 1}, {2.5L, 0}, {0.0L, 1}, {5.0L, 0}};
    for (const auto& f : faelle) {
        setze("/RES", f.reset);
        hub().clearCalls();
        austausch();
        // Splitting at the commas leaves "AOUpdate(3" as element 0, so element 7 is the reset
        // argument.
        EXPECT_EQ(aufrufe("AOUpdate").value(0).split(u',').value(7).toInt(), f.erwartet) << double(f.reset);
    }
    // A low direction pin makes its line an output: DD15 at 1 V sets bit 15 of trisD (32768) and
    // DIO1 at 0 V sets bit 1 of trisIO (2). DD0 at 5 V stays an input. DO2 gives stateD 4, IO3
    // gives stateIO 8, and 7 V on AO1 is limited to 5.
    setze("/RES", 5.0L);
    setze("DIO1", 0.0L);
    setze("DD15", 1.0L);
    setze("DD0", 5.0L);
    // Addressed by port and index because pin() stops at the first match, and IO names are also
    // looked up in the IOIn port below.
    TPin& io3 = *t().PortListe[TLabJack_U12::IOOut]->PinListe[3];
    io3.angeschlossen = true;
    io3.SetStatus(5.0L);
    setze("DO2", 2.6L);
    setze("AO0", 2.5L);
    setze("AO1", 7.0L);
    // 0x8004 has bits 2 and 15 set, hence DI2 and DI15 at 5 V and DI0 at 0 V. 0x9 raises IO0 and
    // IO3. The count of 4000000000 lies above the signed 32-bit maximum and must not turn negative
    // on its way to the pin.
    hub().setResult(QStringLiteral("AOUpdate.stateD"), 0x8004);
    hub().setResult(QStringLiteral("AOUpdate.stateIO"), 0x9);
    hub().setResult(QStringLiteral("AOUpdate.count"), 4000000000LL);
    hub().clearCalls();
    austausch();
    EXPECT_EQ(aufrufe("AOUpdate"), QStringList{QStringLiteral("AOUpdate(3,0,32768,2,4,8,1,0,2.5,5)")});
    EXPECT_EQ(pin("CNT").GetStatus(), 4000000000.0L);
    EXPECT_EQ(pin("DI2").GetStatus(), 5.0L);
    EXPECT_EQ(pin("DI15").GetStatus(), 5.0L);
    EXPECT_EQ(pin("DI0").GetStatus(), 0.0L);
    for (int i = 0; i < 4; ++i) {
        const QString kurz = QStringLiteral("IO%1").arg(i);
        for (auto& p : t().PortListe[TLabJack_U12::IOIn]->PinListe)
            if (p->KurzName == kurz)
                EXPECT_EQ(p->GetStatus(), (0x9 >> i) & 1 ? 5.0L : 0.0L) << i;
    }
}

TEST_F(LabJackU12Test, DifferentialPairShowsThePairVoltage)
{
    TScriptedPropDialog dlg;
    SetDefaultDlg(&dlg);
    dlg.Script = [](TScriptedPropDialog& d) {
        for (auto& row : d.PropScrollBox().PropList)
            if (row->Name == QStringLiteral("Modus"))
                static_cast<TComboProp&>(*row).SetItemIndex(1);
            else if (row->Name == QStringLiteral("Bereich"))
                static_cast<TComboProp&>(*row).SetItemIndex(2);
        return 1;
    };
    // Only AI2 is configured; AI3 keeps its own 10 V limit although it will show the pair's
    // voltage.
    t().PinConfigClick(&pin("AI2"));
    EXPECT_EQ(pin("AI2").HighValue, 5.0L);
    EXPECT_EQ(pin("AI2").LowValue, -5.0L);
    EXPECT_EQ(pin("AI3").HighValue, 10.0L);
    // The pair AI2/AI3 is sampled as channel 9, that is 8 + 2/2. Both pins must show its -1.25 V
    // and not the 3 V and 4 V waiting on channels 2 and 3. AI0 is still single-ended and reads
    // channel 0.
    hub().setData(QStringLiteral("AISample.0"), "1.5");
    hub().setData(QStringLiteral("AISample.2"), "3");
    hub().setData(QStringLiteral("AISample.3"), "4");
    hub().setData(QStringLiteral("AISample.9"), "-1.25");
    starten();
    austausch();
    EXPECT_TRUE(aufrufe("AISample").value(2).contains(QStringLiteral("g=1/2/1/1")));
    EXPECT_EQ(pin("AI0").GetStatus(), 1.5L);
    EXPECT_EQ(pin("AI2").GetStatus(), -1.25L);
    EXPECT_EQ(pin("AI3").GetStatus(), -1.25L);
}

TEST_F(LabJackU12Test, FailedCallsKeepTheInputsAndAreReportedOnce)
{
    hub().setData(QStringLiteral("AISample.1"), "2");
    hub().setResult(QStringLiteral("AOUpdate.count"), 12);
    starten();
    austausch();
    EXPECT_EQ(pin("AI1").GetStatus(), 2.0L);
    EXPECT_EQ(pin("CNT").GetStatus(), 12.0L);
    // New values are laid out together with the error codes, so a driver that ignored the codes
    // would show 4 V and 13. Two failing exchanges with two failing functions each still give a
    // single warning.
    hub().setData(QStringLiteral("AISample.1"), "4");
    hub().setResult(QStringLiteral("AOUpdate.count"), 13);
    hub().setResult(QStringLiteral("AISample"), 2);
    hub().setResult(QStringLiteral("AOUpdate"), 2);
    austausch();
    austausch();
    EXPECT_EQ(pin("AI1").GetStatus(), 2.0L);
    EXPECT_EQ(pin("CNT").GetStatus(), 12.0L);
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("LabJack U12 | ")));
    EXPECT_TRUE(t().LibFehler);
}

TEST_F(LabJackU12Test, MissingLibraryIsReportedAtStartAndCallsNothing)
{
    LabJackU12Bibliothek().unload();
    LabJackU12Bibliothek().setPath(QStringLiteral("/nonexistent/libljacklm.so"));
    // SimStart() is called directly because starten() would clear the record and hide calls made
    // during the start.
    t().SimStart();
    austausch();
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(hub().calls().isEmpty());
}

TEST_F(LabJackU12Test, LoadingKeepsOddInputsFixed)
{
    // The stream gets an adjustable odd input and a lower limit of 0. Reading must make odd inputs
    // fixed again and derive each lower limit from the upper one, so AI2 with 2 V gets -2 V.
    pin("AI1").Einstellbar = true;
    pin("AI1").LowValue = 0;
    pin("AI2").HighValue = 2.0L;
    QBuffer puffer;
    puffer.open(QIODevice::ReadWrite);
    {
        TWriter w(puffer);
        t().writeToStream(w);
    }
    puffer.seek(0);
    TReader r(puffer);
    t().readFromStream(r);
    for (int i = 0; i < 8; ++i) {
        const TPin& p = pin(qPrintable(QStringLiteral("AI%1").arg(i)));
        EXPECT_EQ(p.Einstellbar, i % 2 == 0) << i;
        EXPECT_EQ(p.LowValue, -p.HighValue) << i;
    }
    EXPECT_EQ(pin("AI2").LowValue, -2.0L);
}

TEST_F(LabJackU12Test, IniDeviceIsTheLocalIdInHex)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("hw.ini")));
    // "0010" is 16 when read as hexadecimal; writing must give back the same four digits.
    ini.writeString(QStringLiteral("D"), QStringLiteral("Device"), QStringLiteral("0010"));
    t().readFromIni(ini, QStringLiteral("D"));
    EXPECT_EQ(t().BasisAdresse, 16);
    t().writeToIni(ini, QStringLiteral("E"));
    EXPECT_EQ(ini.readString(QStringLiteral("E"), QStringLiteral("Device"), QString()), QStringLiteral("0010"));
}

TEST_F(LabJackU12Test, DialogLocalId)
{
    {
        usbtest::Dialog d(t());
        d.zeile<TEditProp>(QStringLiteral("Local ID (LJControlPanel)"))->SetText(QStringLiteral("7"));
        d.schliessen(true);
    }
    EXPECT_EQ(t().BasisAdresse, 7);
    {
        usbtest::Dialog d(t());
        // The rejected text leaves the 7 from the first dialog in place and causes the only
        // warning of the test.
        d.zeile<TEditProp>(QStringLiteral("Local ID (LJControlPanel)"))->SetText(QStringLiteral("x1"));
        d.schliessen(true);
    }
    EXPECT_EQ(t().BasisAdresse, 7) << "a text that is no number keeps the old ID";
    EXPECT_EQ(warnungen.liste.size(), 1);
}

} // namespace
