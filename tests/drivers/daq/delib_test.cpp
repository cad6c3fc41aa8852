/*
 * Runs the DELIB components against a recording library and compares the exact calls that their
 * starts, steps and stops cause. Components on the same module share one handle, and a step on one
 * of them serves the next started component in turn, so the tests count steps over the started
 * components together. Pins are set and read by short name, while results and errors are planted
 * in the hub before the step that meets them. The other tests cover the dialog, stored records and
 * the module list's language.
 */
#include "drivers/daq/delib.h"

#include "base/typedstream.h"
#include "platform/clock.h"
#include "platform/vendorlib.h"
#include "tests/drivers/daq/daq_treibertest.h"
#include "tests/support/sprachwahl.h"

#include <QCoreApplication>
#include <QTimer>

using standin::hub;

namespace {

class DelibTest : public daqtest::TreiberTest {
protected:
    DelibTest() : TreiberTest(DelibBibliothek(), TESSEL_STANDIN_DELIB) {}
    // A component on module `typ` #`nummer`, without the request delay unless given.
    TDEDITECInterface& modul(const char* klasse, int32_t typ, int32_t nummer, int32_t delay = 0)
    {
        auto& t = neu<TDEDITECInterface>(klasse);
        t.CardID = typ;
        t.DevNo = nummer;
        // A new component has a delay of its own (5 in the dialog test below), so it is
        // overwritten here even when the caller names none.
        t.ThePort->SetRequestDelay(delay);
        return t;
    }
};

TEST_F(DelibTest, AnalogOutputLimitsToItsRangeAndWritesChangesOnly)
{
    struct Fall {
        int32_t typ;  // 1 DASetVolt, 2 DASetmA
        int32_t mode; // range index
        long double wert;
        const char* erwartet;
        const char* modus; // DASetMode at the start
    };
    // The mode index selects both the range and the code sent by DapiDASetMode. Index 7 has 4.0 mA
    // as its lower limit, so 2 is raised to 4.0; index 3 reaches down to -10 V, so -12 becomes
    // -10.0. The unknown index 99 gives the same calls as index 0.
    const Fall faelle[] = {
        {1, 0, 12, "DapiDASetVolt(201,3,10.0)", "DapiDASetMode(201,3,0)"},
        {2, 7, 2, "DapiDASetmA(201,3,4.0)", "DapiDASetMode(201,3,129)"},
        {1, 3, -12, "DapiDASetVolt(201,3,-10.0)", "DapiDASetMode(201,3,64)"},
        {2, 10, 1e20L, "DapiDASetmA(201,3,50.0)", "DapiDASetMode(201,3,132)"},
        {1, 99, 12, "DapiDASetVolt(201,3,10.0)", "DapiDASetMode(201,3,0)"},
    };
    for (const Fall& f : faelle) {
        hub().reset();
        // The handle that returns as the first argument of each later call.
        hub().setResult(QStringLiteral("DapiOpenModule"), 201);
        auto& t = modul("TDEDITEC_WriteDA", 7, 0);
        t.SetCommandType(f.typ);
        t.ThePort->aChannel = 3;
        t.ThePort->aMode = f.mode;
        t.SimStart();
        setze(t, "DA", f.wert);
        for (int i = 0; i < 3; ++i)
            t.MachEsJetzt();
        // In the 4.0 mA row the doubled value is 4, exactly on the limit, so there too nothing new
        // is sent.
        setze(t, "DA", f.wert * 2); // beyond the range as well: the limited value is the same
        t.MachEsJetzt();
        EXPECT_EQ(hub().calls(), QStringList({"DapiOpenModule(7,0)", f.modus, f.erwartet})) << f.erwartet;
        // Gives the module back, so the next case opens it afresh; a component still running on
        // 7/0 would share its handle and DapiOpenModule would be missing from the expected calls.
        t.SimStop();
    }
}

TEST_F(DelibTest, IntegerAnalogOutputAndInputs)
{
    auto& da = modul("TDEDITEC_WriteDA", 7, 1);
    da.SimStart();
    setze(da, "DA", 2.5L); // DASet rounds
    // The second step finds 3 already written and sends nothing, hence the single DapiDASet below.
    da.MachEsJetzt();
    da.MachEsJetzt();
    auto& ad = modul("TDEDITEC_ReadAD", 7, 1);
    ad.SetCommandType(2);
    ad.ThePort->aMode = 6;
    ad.SimStart();
    // The library's integer is divided by 1000 for the pin: 12500 reads as 12.5.
    hub().setResult(QStringLiteral("DapiADGetmA"), 12500);
    ad.MachEsJetzt(); // serves the next in turn: the AD component
    EXPECT_EQ(aufrufe("DapiDASet"), QStringList({"DapiDASet(201,0,3)"}));
    EXPECT_EQ(aufrufe("DapiADSetMode"), QStringList({"DapiADSetMode(201,0,128)"}));
    EXPECT_DOUBLE_EQ(double(lies(ad, "AD")), 12.5);
    EXPECT_EQ(aufrufe("DapiOpenModule").size(), 1) << "one module, shared";
}

TEST_F(DelibTest, TimeoutRenewsTheEnableEveryHalfTimeout)
{
    platform::ScopedFakeClock uhr;
    auto& t = modul("TDEDITEC_Timeout", 13, 0);
    // Counted in seconds: 10 puts the renewal at 5000 ms, so the step at 4999 ms sends nothing and
    // the one a millisecond later does.
    static_cast<TDEDITEC_TimeoutPort*>(t.ThePort)->TimeOutValue = 10;
    t.SimStart();
    // Third argument of the command: 1 passes the time, 2 enables, 3 disables. The start sets the
    // time first and leaves the timeout disabled while EN is low.
    EXPECT_EQ(aufrufe("DapiSpecialCommand"),
              QStringList({"DapiSpecialCommand(201,2,1,10,0)", "DapiSpecialCommand(201,2,3,0,0)"}));
    hub().clearCalls();
    setze(t, "EN", 5);
    t.MachEsJetzt();
    uhr.clock.advanceMs(4999);
    t.MachEsJetzt();
    uhr.clock.advanceMs(1);
    t.MachEsJetzt();
    t.MachEsJetzt();
    // Disabling does not wait for the half timeout: 10 ms after the renewal the step already sends
    // command 3.
    setze(t, "EN", 0);
    uhr.clock.advanceMs(10);
    t.MachEsJetzt();
    EXPECT_EQ(hub().calls(), QStringList({"DapiSpecialCommand(201,2,2,0,0)", "DapiSpecialCommand(201,2,2,0,0)",
                                          "DapiSpecialCommand(201,2,3,0,0)"}));

    // The module back (the frame forgets its outputs): its time goes again before the enable,
    // and a time it refuses goes again in the next step.
    hub().clearCalls();
    t.AusgabenVergessen();
    // A last error other than 0 marks the command as refused. The steps that follow therefore give
    // 1 (refused), 1 again, and then 3, because EN is still 0.
    hub().setResult(QStringLiteral("DapiGetLastError"), 3);
    t.MachEsJetzt();
    hub().clearResult(QStringLiteral("DapiGetLastError"));
    t.MachEsJetzt();
    t.MachEsJetzt();
    EXPECT_EQ(aufrufe("DapiSpecialCommand"), QStringList({"DapiSpecialCommand(201,2,1,10,0)", "DapiSpecialCommand(201,2,1,10,0)",
                                                          "DapiSpecialCommand(201,2,3,0,0)"}));
}

TEST_F(DelibTest, ChangingTheFunctionRebuildsThePinsAndKeepsTheDelay)
{
    auto& t = neu<TDEDITECInterface>("TDEDITEC_ReadDI");
    EXPECT_EQ(t.InputAnz(), 8);
    EXPECT_EQ(t.ThePort->RequestDelay(), 5);
    {
        usbtest::Dialog d(t);
        EXPECT_EQ(d.namen(), QStringList({"DEDITEC DELIB", "Funktion", "Parameter (DELIB)", "Interface", "DevNo",
                                          "Channel", "Optionen", "Request Delay [ms]", "Bibliothek"}));
        d.zeile<TSpinProp>(QStringLiteral("Request Delay [ms]"))->SetValue(17);
        d.schliessen(true);
    }
    EXPECT_EQ(t.ThePort->RequestDelay(), 17);
    // Function 2 reads 16 inputs instead of 8. The delay is read through ThePort again afterwards,
    // so it has to survive the change of function.
    t.SetCommandType(2);
    EXPECT_EQ(t.InputAnz(), 16);
    EXPECT_EQ(t.InKurzName(15), QStringLiteral("IN16"));
    EXPECT_EQ(t.ThePort->RequestDelay(), 17);
    // The stored record must carry the function too, or the copy would come up with the default 8
    // inputs.
    auto& k = dynamic_cast<TDEDITECInterface&>(kopie(t));
    EXPECT_EQ(k.InputAnz(), 16);
    EXPECT_EQ(k.ThePort->RequestDelay(), 17);
}

// Each call of a step serves the next started component; a step handles no events.
TEST_F(DelibTest, ComponentsAreServedInRotationWithoutHandlingEvents)
{
    hub().setResult(QStringLiteral("DapiOpenModule"), 201);
    auto& di = modul("TDEDITEC_ReadDI", 7, 0, 2);
    auto& ad = modul("TDEDITEC_ReadAD", 7, 0, 2);
    auto& dout = modul("TDEDITEC_WriteDO", 7, 0, 2);
    for (auto* t : {&di, &ad, &dout})
        t->SimStart();
    hub().clearCalls();
    bool ereignis = false;
    // Due at once, so it would fire as soon as a step ran the event loop. The processEvents at the
    // end shows that it was armed.
    QTimer::singleShot(0, QCoreApplication::instance(), [&] { ereignis = true; });
    for (int i = 0; i < 4; ++i)
        di.MachEsJetzt(); // the pass calls any one of them
    // Steps five and six, whichever component they are called on. The order is DI, AD, DO, DI, AD,
    // DO, but the last finds its output unchanged and makes no call, which leaves five.
    dout.MachEsJetzt();
    dout.MachEsJetzt();
    EXPECT_FALSE(ereignis);
    EXPECT_EQ(hub().calls(), QStringList({"DapiDIGet8(201,0)", "DapiADGet(201,0)", "DapiDOSet8(201,0,0)",
                                          "DapiDIGet8(201,0)", "DapiADGet(201,0)"}));
    // A stopped component drops out of the rotation: the three steps serve DI, DO and DI.
    ad.SimStop();
    hub().clearCalls();
    for (int i = 0; i < 3; ++i)
        di.MachEsJetzt();
    EXPECT_EQ(hub().calls(), QStringList({"DapiDIGet8(201,0)", "DapiDIGet8(201,0)"}))
        << "the output did not change";
    QCoreApplication::processEvents();
    EXPECT_TRUE(ereignis);
}

TEST_F(DelibTest, ModulesAreSharedByTypeAndNumberAndClosedByTheLastUser)
{
    // Type and number together form the key: 14/300 is used by a and c, while 15/300 is a module
    // of its own despite the equal number.
    auto& a = modul("TDEDITEC_ReadDI", 14, 300);
    auto& b = modul("TDEDITEC_ReadDI", 15, 300);
    auto& c = modul("TDEDITEC_WriteDO", 14, 300);
    for (auto* t : {&a, &b, &c})
        t->SimStart();
    EXPECT_EQ(aufrufe("DapiOpenModule"), QStringList({"DapiOpenModule(14,300)", "DapiOpenModule(15,300)"}));
    EXPECT_EQ(a.CardHandle, c.CardHandle);
    EXPECT_NE(a.CardHandle, b.CardHandle);
    EXPECT_EQ(TDEDITECInterface::OffeneModule(), 2);
    // Kept before the stops, so that the close calls can be compared with the handles the modules
    // had while running.
    const uint32_t geteilt = a.CardHandle;
    const uint32_t eigen = b.CardHandle;
    a.SimStop();
    EXPECT_TRUE(aufrufe("DapiCloseModule").isEmpty()) << "the write component still uses it";
    c.SimStop();
    b.SimStop();
    EXPECT_EQ(aufrufe("DapiCloseModule"),
              QStringList({QStringLiteral("DapiCloseModule(%1)").arg(geteilt),
                           QStringLiteral("DapiCloseModule(%1)").arg(eigen)}));
    // Both counts are shared by the components of the class, so a start without its stop would
    // show here.
    EXPECT_EQ(TDEDITECInterface::OffeneModule(), 0);
    EXPECT_EQ(TDEDITECInterface::GestarteteKomponenten(), 0);
}

TEST_F(DelibTest, AbsentOrFailingModule)
{
    // Handle 0 means that the module could not be opened. The step and the stop then make no
    // library call, not even a close.
    hub().setResult(QStringLiteral("DapiOpenModule"), 0);
    auto& t = modul("TDEDITEC_ReadDI", 14, 1);
    t.SimStart();
    t.MachEsJetzt();
    t.SimStop();
    EXPECT_EQ(hub().calls(), QStringList({"DapiOpenModule(14,1)"}));
    EXPECT_EQ(warnungen.liste.size(), 1);

    // Present at the next start, unplugged during the run: the inputs stay, one message.
    hub().setResult(QStringLiteral("DapiOpenModule"), 201);
    // Bits 0 and 1 set, so IN2, which belongs to bit 1, reads 5.
    hub().setResult(QStringLiteral("DapiDIGet8"), 0x03);
    t.SimStart();
    t.MachEsJetzt();
    // A 0 alone would be a valid reading with the inputs low. The last error tells the two apart,
    // so IN2 keeps its 5, and two failing steps add one message.
    hub().setResult(QStringLiteral("DapiDIGet8"), 0);
    hub().setResult(QStringLiteral("DapiGetLastError"), 3);
    t.MachEsJetzt();
    t.MachEsJetzt();
    EXPECT_EQ(lies(t, "IN2"), 5.0L);
    EXPECT_TRUE(t.LibFehler);
    ASSERT_EQ(warnungen.liste.size(), 2);
    // Both messages name the module the same way, as the dialog does.
    for (const QString& w : warnungen.liste)
        EXPECT_TRUE(w.contains(QStringLiteral("USB-OPTOIN8/USB-RELAIS-8 #1"))) << w.toStdString();

    // Module type 0 is no module: nothing opened, nothing said.
    auto& kein = modul("TDEDITEC_ReadDI", 0, 1);
    hub().clearCalls();
    kein.SimStart();
    EXPECT_TRUE(aufrufe("DapiOpenModule").isEmpty());
    EXPECT_EQ(warnungen.liste.size(), 2);
}

TEST_F(DelibTest, ClockedCommandsAndRecords)
{
    hub().setResult(QStringLiteral("DapiOpenModule"), 201);
    auto& z = modul("TDEDITEC_GetCounter", 18, 2);
    z.ThePort->aChannel = 4;
    z.ThePort->aMode = 1;
    auto& s = modul("TDEDITEC_SpecialCmd", 18, 2);
    z.SimStart();
    s.SimStart();
    hub().setResult(QStringLiteral("DapiDIGetCounter"), 77);
    hub().setResult(QStringLiteral("DapiSpecialCommand"), -5);
    // The commands run on the falling edge of |clk: it goes to 5 here, is seen high in one step
    // per component, and then drops to 0.
    setze(z, "|clk", 5);
    setze(s, "cmd", 3.6L);
    // Arguments are rounded and limited to unsigned 32 bits: 3.6 becomes 4, 5e9 becomes 4294967295
    // and -1 becomes 0.
    setze(s, "par1", 5e9L);
    setze(s, "par2", -1);
    setze(s, "par3", 9);
    setze(s, "|clk", 5);
    for (int i = 0; i < 2; ++i)
        z.MachEsJetzt(); // rising: nothing
    setze(z, "|clk", 0);
    setze(s, "|clk", 0);
    // Two steps for each component, yet one call each: a clock that stays low does not trigger
    // again.
    for (int i = 0; i < 4; ++i)
        z.MachEsJetzt();
    // The first call is the one shared DapiOpenModule, skipped here.
    EXPECT_EQ(hub().calls().mid(1), QStringList({"DapiDIGetCounter(201,4,1)", "DapiSpecialCommand(201,4,4294967295,0,9)"}));
    EXPECT_EQ(lies(z, "res"), 77.0L);
    EXPECT_EQ(lies(s, "res"), -5.0L);

    auto& k = dynamic_cast<TDEDITECInterface&>(kopie(z));
    EXPECT_EQ(k.CardID, 18);
    EXPECT_EQ(k.DevNo, 2);
    EXPECT_EQ(k.ThePort->aChannel, 4);
    EXPECT_EQ(k.ThePort->aMode, 1);
    // Records whose module type or number the module list and the library cannot take.
    z.CardID = 64;
    EXPECT_THROW(kopie(z), EReadError);
    // Valid again, so the next refusal comes from the number alone: 0x10000 is one more than 16
    // bits hold.
    z.CardID = 18;
    z.DevNo = 0x10000;
    EXPECT_THROW(kopie(z), EReadError);
}

} // namespace

namespace {

// The module list's first row speaks the language in which the list is asked for, also after
// another language asked first.
TEST(DelibListen, TheModuleListSpeaksEachLanguage)
{
    TestSprache sprache(0);
    EXPECT_EQ(TDEDITECInterface::CardStrings().value(0), QStringLiteral("0 = Kein"));
    sprache.Setze(1);
    EXPECT_EQ(TDEDITECInterface::CardStrings().value(0), QStringLiteral("0 = None"));
    // A row's index is its module type, the value the components take as CardID.
    EXPECT_EQ(TDEDITECInterface::CardStrings().value(7), QStringLiteral("7 = RO-USB"));
}

} // namespace
