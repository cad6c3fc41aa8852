#include "drivers/daq/pmd1008.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/daq/cbw32.h"
#include "hardware/treiberklassen.h"
#include "platform/inifile.h"
#include "tests/drivers/daq/cbw_testhelper.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using standin::hub;

namespace {

// A TPMD1008 created by class name on the stand-in library.
class Pmd1008Test : public cbwtest::CbwBoxTest {
protected:
    TPMD1008& neu() { return box<TPMD1008>("TPMD1008"); }
    // Creates the driver if the test has not done so yet. A test that needs a board number or
    // directions before the start calls neu() first and changes the object, and this call then
    // starts that same object.
    TPMD1008& gestartet()
    {
        if (!treiber)
            neu();
        CbwBoxTest::gestartet();
        return t();
    }
    // Needs an existing driver, because it dereferences treiber without creating one. The cast is
    // unchecked and relies on neu() having created a TPMD1008.
    TPMD1008& t() { return static_cast<TPMD1008&>(*treiber); }
};

TEST_F(Pmd1008Test, PinsAndIdentity)
{
    TPMD1008& t = neu();
    EXPECT_EQ(t.Name, QStringLiteral("PMD-1008"));
    EXPECT_EQ(t.BiboName(), QStringLiteral("Meilhaus\rPMD-1008"));
    EXPECT_EQ(t.Beschriftung(), QStringLiteral("PMD-1008"));
    EXPECT_TRUE(t.Veraltet);
    EXPECT_EQ(t.GetHelpContext(), 18832);
    // SprachIndex outlives this test, so its value is saved and put back. The checks in between
    // are EXPECT, which do not leave the function, so the restoring line is reached even when one
    // of them fails.
    const uint8_t sprache = SprachIndex;
    SprachIndex = 0;
    EXPECT_EQ(t.Praefix(), QStringLiteral("PMD"));
    SprachIndex = 1;
    EXPECT_EQ(t.Praefix(), QStringLiteral("mLb"));
    SprachIndex = sprache;

    // With ports A, B and C as inputs there are 2 + 4 + 4 + 1 = 11 outputs and 8 + 4 + 8 + 8 + 8 +
    // 1 = 37 inputs. The pin counts in the later tests start from these two numbers.
    EXPECT_EQ(kurzNamen(true), QStringList({"DA0", "DA1"}) + folge("DO", 4) + folge("DR", 4) + QStringList{"/RES"});
    EXPECT_EQ(kurzNamen(false),
              folge("CH", 8) + folge("DI", 4) + folge("A", 8) + folge("B", 8) + folge("C", 8) + QStringList{"CNT"});
    EXPECT_EQ(t.PortListe.size(), 10u);
    EXPECT_EQ(t.PortListe[TPMD1008::PortA]->Name, QStringLiteral("Digital Port A"));
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

// One pass with every port: the order of the calls, their arguments and what the inputs read.
TEST_F(Pmd1008Test, OneStepCallsEveryPortInItsOrder)
{
    neu().BasisAdresse = 2;
    gestartet();
    hub().setResult(QStringLiteral("cbAIn.0"), 4095);
    hub().setResult(QStringLiteral("cbAIn.7"), 2048);
    hub().setResult(QStringLiteral("cbDIn.10"), 0xA5);
    hub().setResult(QStringLiteral("cbDIn.11"), 0x01);
    // Library port 13 carries C4 to C7 and port 12 carries C0 to C3. The low nibble 5 of 0x15 and
    // the low nibble A of 0xFA combine to 0x5A, which the loop over port C checks below.
    hub().setResult(QStringLiteral("cbDIn.13"), 0x15); // only the low nibble counts
    hub().setResult(QStringLiteral("cbDIn.12"), 0xFA);
    hub().setResult(QStringLiteral("cbDBitIn.1"), 1);
    hub().setResult(QStringLiteral("cbCIn32.count"), 4000000000LL);
    setze("/RES", 5.0L);
    // The analog outputs map 0 to 5 V to 0 to 1023: 2.5 V gives 511.5 and is sent as 512, while 7
    // V is limited to 1023. On DO2, 2.6 V already counts as high.
    setze("DA0", 2.5L);
    setze("DA1", 7.0L);
    setze("DO2", 2.6L);
    setze("DR1", 5.0L);
    schritt();

    QStringList erwartet;
    erwartet << "cbDConfigBit(2,1,0,1)" << "cbDConfigBit(2,1,1,2)" << "cbDConfigBit(2,1,2,1)" << "cbDConfigBit(2,1,3,1)"
             << "cbDIn(2,10)" << "cbDIn(2,11)" << "cbDIn(2,13)" << "cbDIn(2,12)";
    for (int i = 0; i < 4; ++i)
        erwartet << QStringLiteral("cbDBitOut(2,1,%1,%2)").arg(i).arg(i == 2 ? 1 : 0);
    erwartet << "cbAOut(2,0,101,512)" << "cbAOut(2,1,101,1023)" << "cbCIn32(2,1)";
    for (int i = 0; i < 8; ++i)
        erwartet << QStringLiteral("cbAIn(2,%1,1)").arg(i);
    for (int i = 0; i < 4; ++i)
        erwartet << QStringLiteral("cbDBitIn(2,1,%1)").arg(i);
    EXPECT_EQ(hub().calls(), erwartet);

    EXPECT_EQ(lies("CH0"), 10.0L);
    // A raw value of 0 to 4095 spans -10 to +10 V, so 2048 lies just above the middle, at about
    // 0.0024 V. CH3 has no canned result, reads raw 0 and so gives -10 V.
    EXPECT_NEAR(double(lies("CH7")), 20.0 * 2048 / 4095 - 10.0, 1e-9);
    EXPECT_EQ(lies("CH3"), -10.0L);
    EXPECT_EQ(lies("A0"), 5.0L);
    EXPECT_EQ(lies("A1"), 0.0L);
    EXPECT_EQ(lies("A7"), 5.0L);
    EXPECT_EQ(lies("B0"), 5.0L);
    for (int i = 0; i < 8; ++i) // 0x5A
        EXPECT_EQ(lies(qPrintable(QStringLiteral("C%1").arg(i))), (0x5A >> i) & 1 ? 5.0L : 0.0L) << i;
    EXPECT_EQ(lies("DI1"), 5.0L);
    EXPECT_EQ(lies("DI0"), 0.0L);
    // 4000000000 is larger than a signed 32-bit number can hold. The count has to be taken as
    // unsigned, or it would appear at the pin as -294967296.
    EXPECT_EQ(lies("CNT"), 4000000000.0L);
    EXPECT_TRUE(warnungen.liste.isEmpty());
    EXPECT_FALSE(treiber->LibFehler);
}

TEST_F(Pmd1008Test, StartConfiguresEveryDigitalPort)
{
    TPMD1008& t = neu();
    t.BasisAdresse = 7;
    t.DigPort(0)->SetzeRichtung(true);
    gestartet(); // clears the record: start again to see it
    t.SimStop();
    hub().clearCalls();
    t.SimStart();
    // The order is A, B, upper half of C, lower half of C. Both halves of port C get the same
    // direction, which is why one row in the dialog changes two calls.
    EXPECT_EQ(aufrufe("cbDConfigPort"),
              QStringList({"cbDConfigPort(7,10,1)", "cbDConfigPort(7,11,2)", "cbDConfigPort(7,13,2)",
                           "cbDConfigPort(7,12,2)"}));
    EXPECT_EQ(t.OutputAnz, 19) << "port A's pins moved to the outputs";
    // Indexes 0 to 9 belong to DA0, DA1, DO0 to DO3 and DR0 to DR3. Port A's pins are inserted
    // after them and before /RES, so outputs that follow a switched port change their index.
    EXPECT_EQ(t.OutKurzName(10), QStringLiteral("A0"));

    // The dialog's OK sends the new directions at once.
    hub().clearCalls();
    dialog([](TScriptedPropDialog& d) {
        zeile<TComboProp>(d, QStringLiteral("Port C"))->SetItemIndex(1);
        return 1;
    });
    EXPECT_EQ(aufrufe("cbDConfigPort"),
              QStringList({"cbDConfigPort(7,10,1)", "cbDConfigPort(7,11,2)", "cbDConfigPort(7,13,1)",
                           "cbDConfigPort(7,12,1)"}));
    // 19 outputs plus the eight pins of port C.
    EXPECT_EQ(t.OutputAnz, 27);
}

TEST_F(Pmd1008Test, ConfigurationRowsAndBoardNumber)
{
    hub().setData(QStringLiteral("cbGetBoardName.3"), "PMD-1008");
    TPMD1008& t = neu();
    QStringList namen;
    QStringList boards;
    const int r = dialog([&](TScriptedPropDialog& d) {
        for (auto& row : d.PropScrollBox().PropList)
            namen << row->Name;
        auto* board = zeile<TComboProp>(d, QStringLiteral("Gerät (InstaCal Bd#)"));
        boards = board->Items();
        EXPECT_EQ(board->Wdth, 285);
        board->SetItemIndex(3);
        EXPECT_EQ(zeile<TComboProp>(d, QStringLiteral("Port A"))->Items(), QStringList({"Eingang", "Ausgang"}));
        EXPECT_EQ(zeile<TComboProp>(d, QStringLiteral("Modus"))->Items(), QStringList({"Single-ended", "Differential"}));
        return 1;
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(namen, QStringList({"Gerät (InstaCal Bd#)", "Digital", "Port A", "Port B", "Port C", "Analog", "Modus",
                                  "Bibliothek"}));
    ASSERT_EQ(boards.size(), 100);
    EXPECT_EQ(boards[3], QStringLiteral("Board #3: \"PMD-1008\""));
    EXPECT_EQ(t.BasisAdresse, 3);
    // The ports carry a board number of their own, so a change in the dialog has to reach them as
    // well as the driver.
    for (auto& port : t.PortListe)
        EXPECT_EQ(port->BasisAdresse, 3);
}

TEST_F(Pmd1008Test, MissingLibrary)
{
    Cbw32Bibliothek().setPath(QStringLiteral("/nonexistent/libcbw.so"));
    TPMD1008& t = neu();
    EXPECT_TRUE(warnungen.liste.isEmpty()) << "creation is quiet";
    QStringList boards;
    const int r = dialog([&](TScriptedPropDialog& d) {
        // This script would fill the list if it ran. Since the library cannot be loaded, the
        // dialog call returns 2 by itself and the list stays empty.
        boards = zeile<TComboProp>(d, QStringLiteral("Gerät (InstaCal Bd#)"))->Items();
        return 1;
    });
    EXPECT_EQ(r, 2);
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("PMD-1008 | ")));
    EXPECT_TRUE(boards.isEmpty()) << "the dialog was not shown";
    // The names remain available without the library, as plain numbers without a board name. The
    // size is asserted first because the loop indexes up to 99.
    ASSERT_EQ(Cbw32BoardNames().size(), 100);
    for (int n : {0, 1, 42, 99}) // boards no test names
        EXPECT_EQ(Cbw32BoardNames()[n], QStringLiteral("Board #%1").arg(n));

    t.SimStart();
    EXPECT_EQ(warnungen.liste.size(), 2) << "every start reports it";
    // A pin change and a step after the failed start must not reach the library, so the call list
    // stays empty.
    setze("DA0", 5.0L);
    schritt();
    EXPECT_TRUE(hub().calls().isEmpty());
}

TEST_F(Pmd1008Test, DifferentialModeRebuildsTheAnalogInputs)
{
    TPMD1008& t = neu();
    // A reference to the port's own list, not a copy, so it shows the new pins after a mode
    // change. Pointers to single pins have to be fetched again after such a change.
    const auto& ain = t.PortListe[TPMD1008::AIn]->PinListe;
    // Switching in the dialog takes effect at once; Cancel restores the 8 pins.
    dialog([&](TScriptedPropDialog& d) {
        zeile<TComboProp>(d, QStringLiteral("Modus"))->SetItemIndex(1);
        // Checked while the dialog is still open: four differential channels replace eight
        // single-ended ones, which lowers the inputs from 37 to 33. Returning 2 then has to undo a
        // change that has already been carried out.
        EXPECT_EQ(ain.size(), 4u);
        EXPECT_EQ(t.InputAnz(), 33);
        return 2;
    });
    EXPECT_FALSE(t.DiffInputs());
    ASSERT_EQ(ain.size(), 8u);
    EXPECT_EQ(t.InputAnz(), 37);

    dialog([&](TScriptedPropDialog& d) {
        zeile<TComboProp>(d, QStringLiteral("Modus"))->SetItemIndex(1);
        return 1;
    });
    EXPECT_TRUE(t.DiffInputs());
    ASSERT_EQ(ain.size(), 4u);
    EXPECT_EQ(kurzNamen(false).mid(0, 5), folge("CH", 4) << QStringLiteral("DI0"));
    for (auto& p : ain) {
        // A new differential pin starts at range index 1, which is +/- 10 V, and is adjustable. A
        // single-ended pin is not, as the check after the switch back shows.
        EXPECT_EQ(p->LowValue, -10.0L);
        EXPECT_EQ(p->HighValue, 10.0L);
        EXPECT_TRUE(p->Einstellbar);
        EXPECT_EQ(p->Options[1], 1);
    }

    // A range chosen for a differential pin goes with the next mode change.
    ain[0]->Options[1] = 4;
    t.SetDiffInputs(false);
    ASSERT_EQ(ain.size(), 8u);
    EXPECT_FALSE(ain[0]->Einstellbar);
    t.SetDiffInputs(true);
    EXPECT_EQ(ain[0]->Options[1], 1);
}

TEST_F(Pmd1008Test, RangeDialogAndDifferentialReading)
{
    TPMD1008& t = neu();
    t.SetDiffInputs(true);
    // Fetched after SetDiffInputs(), because the mode change rebuilds the pin list.
    TPin* ch1 = t.PortListe[TPMD1008::AIn]->PinListe[1].get();

    // The pins dialog's configure button runs the range dialog for its pin.
    usbtest::KonfigSkript bereich;
    // Two dialogs are open at once here. The lambda given to dialog() answers the outer one, and
    // bereich answers the range dialog that the driver opens itself for the pin.
    SetDefaultDlg(&bereich);
    QStringList items;
    bereich.Script = [&](TScriptedPropDialog& d) {
        auto* row = zeile<TComboProp>(d, QStringLiteral("Bereich"));
        items = row->Items();
        EXPECT_EQ(row->ItemIndex(), 1);
        row->SetItemIndex(4);
        return 1;
    };
    dialog([&](TScriptedPropDialog& d) {
        EXPECT_TRUE(bool(d.OnPinConfigClick));
        d.OnPinConfigClick(ch1);
        return 1;
    });
    EXPECT_EQ(bereich.ShownCaption, ch1->Name);
    EXPECT_FALSE(bereich.PinBtnVisible);
    EXPECT_EQ(items, TPMD1008::VoltStrings());
    EXPECT_EQ(items[4], QStringLiteral("+/- 2.50 V"));
    EXPECT_EQ(ch1->Options[1], 4);
    EXPECT_EQ(ch1->HighValue, 2.5L);
    EXPECT_EQ(ch1->LowValue, -2.5L);

    // Cancel leaves the range.
    bereich.Script = [&](TScriptedPropDialog& d) {
        // The script picks index 0 and then returns 2. The pin keeps 2.5 V, so the choice is taken
        // over on OK and not while the dialog is open.
        zeile<TComboProp>(d, QStringLiteral("Bereich"))->SetItemIndex(0);
        return 2;
    };
    t.ConfigClick(ch1);
    EXPECT_EQ(ch1->HighValue, 2.5L);

    // A digital line has no range: no dialog, its levels stay.
    TPin* digital = nullptr;
    // The loop has no break, so it ends with the first pin of the last port in the list that has
    // pins and is not the analog input port.
    for (const auto& port : t.PortListe)
        if (port.get() != t.PortListe[TPMD1008::AIn].get() && !port->PinListe.empty())
            digital = port->PinListe[0].get();
    ASSERT_NE(digital, nullptr);
    const long double hoch = digital->HighValue, tief = digital->LowValue;
    bereich.Script = [&](TScriptedPropDialog&) {
        ADD_FAILURE() << "a range dialog for " << digital->Name.toStdString();
        return 1;
    };
    t.ConfigClick(digital);
    EXPECT_EQ(digital->HighValue, hoch);
    EXPECT_EQ(digital->LowValue, tief);

    gestartet();
    // At +/- 2.5 V the value is -2.5 + 5 * raw / 4095, so the two ends of the raw range must give
    // exactly the two limits.
    const struct {
        long long raw;
        long double wert;
    } faelle[] = {{0, -2.5L}, {4095, 2.5L}};
    for (const auto& f : faelle) {
        hub().clearCalls();
        hub().setResult(QStringLiteral("cbAIn.1"), f.raw);
        schritt();
        // CH1 is sent with code 2, which belongs to range index 4; the other three channels still
        // have index 1 and therefore code 1.
        EXPECT_EQ(aufrufe("cbAIn"), QStringList({"cbAIn(0,0,1)", "cbAIn(0,1,2)", "cbAIn(0,2,1)", "cbAIn(0,3,1)"}));
        EXPECT_NEAR(double(lies("CH1")), double(f.wert), 1e-12) << f.raw;
    }
    // Every range index has its code.
    for (int i = 0; i < 8; ++i) {
        // The index is changed while the driver is running and the next step already uses it, so
        // the code is looked up at the time of the read and not fixed at the start.
        ch1->Options[1] = i;
        hub().clearCalls();
        schritt();
        EXPECT_EQ(aufrufe("cbAIn")[1], QStringLiteral("cbAIn(0,1,%1)").arg(TPMD1008::BereichsCodes[size_t(i)]));
    }
    // The loop above takes its expectation from the driver's own table and would not notice a
    // wrong entry. This separate list pins the values and their order; index 5, for example, must
    // give 14.
    const int32_t codes[] = {15, 1, 0, 16, 2, 14, 3, 4};
    EXPECT_TRUE(std::equal(std::begin(codes), std::end(codes), TPMD1008::BereichsCodes.begin()));
}

TEST_F(Pmd1008Test, ResetPinClearsTheCounterOnItsFallingEdge)
{
    neu();
    setze("/RES", 0.0L); // low from the start: nothing
    gestartet();
    schritt();
    schritt();
    EXPECT_TRUE(aufrufe("cbCLoad32").isEmpty());

    // The record is not cleared in between, so the counts add up. 5.0 arms the pin and the drop to
    // 0.0 clears once; staying low and rising through 2.4 and 2.5 to 5.0 add nothing, and the drop
    // to 1.0 clears a second time.
    const struct {
        long double res;
        int loeschungen; // in all, after this step
    } schritte[] = {{5.0L, 0}, {0.0L, 1}, {0.0L, 1}, {2.4L, 1}, {2.5L, 1}, {5.0L, 1}, {1.0L, 2}};
    for (const auto& s : schritte) {
        setze("/RES", s.res);
        schritt();
        EXPECT_EQ(aufrufe("cbCLoad32").size(), s.loeschungen) << double(s.res);
    }
    EXPECT_EQ(aufrufe("cbCLoad32")[0], QStringLiteral("cbCLoad32(0,1,0)"));
}

TEST_F(Pmd1008Test, PortCWritesOnlyTheNibblesThatChanged)
{
    TPMD1008& t = neu();
    t.DigPort(2)->SetzeRichtung(true);
    // Must come before the levels are set, since C0 to C7 become output pins through the new
    // direction.
    t.SetConfig();
    gestartet();
    // Puts the eight bits on C0 to C7, runs one step and returns the port writes of that step
    // alone. From 0x5A to 0x5B only the lower half changes, from 10 to 11, so port 13 is left out.
    auto portC = [&](int wert) {
        for (int i = 0; i < 8; ++i)
            setze(qPrintable(QStringLiteral("C%1").arg(i)), (wert >> i) & 1 ? 5.0L : 0.0L);
        hub().clearCalls();
        schritt();
        return aufrufe("cbDOut");
    };
    EXPECT_EQ(portC(0x5A), QStringList({"cbDOut(0,13,5)", "cbDOut(0,12,10)"}));
    EXPECT_EQ(portC(0x5B), QStringList({"cbDOut(0,12,11)"}));
    EXPECT_EQ(portC(0x5B), QStringList());
    EXPECT_EQ(portC(0xFB), QStringList({"cbDOut(0,13,15)"}));
    EXPECT_EQ(aufrufe("cbDIn"), QStringList({"cbDIn(0,10)", "cbDIn(0,11)"})) << "an output port reads nothing";
}

TEST_F(Pmd1008Test, DirectionPinsConfigureTheAuxiliaryLines)
{
    neu();
    gestartet();
    schritt(); // all pins low: every line an output
    EXPECT_EQ(aufrufe("cbDConfigBit"), QStringList({"cbDConfigBit(0,1,0,1)", "cbDConfigBit(0,1,1,1)",
                                                    "cbDConfigBit(0,1,2,1)", "cbDConfigBit(0,1,3,1)"}));
    hub().clearCalls();
    schritt();
    EXPECT_TRUE(aufrufe("cbDConfigBit").isEmpty()) << "a low pin keeps its line an output";
    setze("DR2", 5.0L);
    schritt();
    schritt();
    // The record still holds everything since the last clearing. Two steps with DR2 high give one
    // call, and the return to low below adds the second.
    EXPECT_EQ(aufrufe("cbDConfigBit"), QStringList{QStringLiteral("cbDConfigBit(0,1,2,2)")});
    setze("DR2", 0.0L);
    schritt();
    EXPECT_EQ(aufrufe("cbDConfigBit").last(), QStringLiteral("cbDConfigBit(0,1,2,1)"));
    EXPECT_EQ(aufrufe("cbDConfigBit").size(), 2);
}

// Every run writes its outputs in its first step, even when they equal what the last run left.
TEST_F(Pmd1008Test, EveryRunWritesItsOutputsInTheFirstStep)
{
    TPMD1008& t = neu();
    t.DigPort(0)->SetzeRichtung(true);
    t.DigPort(2)->SetzeRichtung(true);
    t.SetConfig();
    setze("A0", 5.0L);
    setze("DR0", 5.0L);
    for (int lauf = 0; lauf < 3; ++lauf) {
        gestartet();
        schritt();
        EXPECT_EQ(aufrufe("cbDOut"), QStringList({"cbDOut(0,10,1)", "cbDOut(0,13,0)", "cbDOut(0,12,0)"})) << lauf;
        EXPECT_EQ(aufrufe("cbDConfigBit").size(), 4) << lauf;
        EXPECT_EQ(aufrufe("cbDConfigBit")[0], QStringLiteral("cbDConfigBit(0,1,0,2)"));
        hub().clearCalls();
        schritt();
        EXPECT_TRUE(aufrufe("cbDOut").isEmpty());
        EXPECT_TRUE(aufrufe("cbDConfigBit").isEmpty());
        t.SimStop();
        // Starting and stopping without a step must not use up the pending first write: the next
        // pass of the loop again expects the full set of writes, although the pin levels have not
        // changed.
        t.SimStart(); // a run without a step
        t.SimStop();
    }
}

TEST_F(Pmd1008Test, FailedCallsKeepValuesAndAreReportedOnce)
{
    TPMD1008& t = neu();
    t.DigPort(1)->SetzeRichtung(true);
    t.SetConfig();
    gestartet();
    hub().setResult(QStringLiteral("cbAIn.0"), 4095);
    hub().setResult(QStringLiteral("cbCIn32.count"), 17);
    setze("B0", 5.0L);
    schritt();
    // These levels are the baseline for the failure part. The later checks can show that a value
    // was kept only because it differs from what the failing calls hand back.
    ASSERT_EQ(lies("CH0"), 10.0L);
    ASSERT_EQ(lies("CNT"), 17.0L);
    EXPECT_FALSE(t.LibFehler);

    // Reads that fail hand back garbage: the pins keep their values.
    for (const char* e : {"cbAIn", "cbCIn32", "cbDIn", "cbDBitIn", "cbDOut"})
        hub().setResult(QString::fromLatin1(e), 30);
    hub().setResult(QStringLiteral("cbAIn.0"), 0);
    hub().setResult(QStringLiteral("cbCIn32.count"), 99);
    hub().setResult(QStringLiteral("cbDIn.10"), 0xFF);
    hub().setResult(QStringLiteral("cbDBitIn.0"), 1);
    // Changes port B so that a write is due. It fails in both steps and is sent twice, since a
    // value counts as written only after the call has succeeded.
    setze("B0", 0.0L);
    hub().clearCalls();
    schritt();
    schritt();
    EXPECT_EQ(lies("CH0"), 10.0L);
    EXPECT_EQ(lies("CNT"), 17.0L);
    EXPECT_EQ(lies("A0"), 0.0L);
    EXPECT_EQ(lies("DI0"), 0.0L);
    EXPECT_TRUE(t.LibFehler);
    EXPECT_EQ(t.LibFehlerCode, 30);
    // Failures go on being counted after the single warning. The analog reads of two steps alone
    // account for 16.
    EXPECT_GT(t.LibFehlerAnzahl, 10);
    ASSERT_EQ(warnungen.liste.size(), 1) << "once per run";
    EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("PMD-1008 | ")));
    EXPECT_EQ(aufrufe("cbDOut"), QStringList({"cbDOut(0,11,0)", "cbDOut(0,11,0)"})) << "a failed write is tried again";

    hub().setResult(QStringLiteral("cbDOut"), 0);
    hub().clearCalls();
    // The due write goes out once in the first of these steps; after that success the second has
    // nothing left to send.
    schritt();
    schritt();
    EXPECT_EQ(aufrufe("cbDOut"), QStringList{QStringLiteral("cbDOut(0,11,0)")});

    // The next run starts clean.
    t.SimStop();
    t.SimStart();
    EXPECT_FALSE(t.LibFehler);
}

// A pause lets the circuit run a pass; a PMD-1008 step reached from there does nothing.
TEST_F(Pmd1008Test, NestedPassDuringAPauseStepsNoDriver)
{
    TPMD1008& t = neu();
    std::unique_ptr<TPMD1008> zweiter(static_cast<TPMD1008*>(TreiberKlassen().Create(QStringLiteral("TPMD1008"))));
    // The second driver is started so that its silence cannot come from being stopped, and before
    // gestartet(), which clears the calls made by this start.
    zweiter->SimStart();
    gestartet();
    int verschachtelt = 0;
    for (auto& port : t.PortListe)
        port->OnSleeping = [&] {
            ++verschachtelt;
            t.MachEsJetzt();
            // The hook steps both drivers. The block on nested steps therefore has to hold across
            // driver objects and not just for the one whose step is under way.
            zweiter->MachEsJetzt();
        };
    schritt();
    EXPECT_GT(verschachtelt, 0);
    EXPECT_EQ(aufrufe("cbAIn").size(), 8) << "one step's calls only";
    EXPECT_EQ(aufrufe("cbDConfigBit").size(), 4);
    zweiter->SimStop();

    // The next step after it runs as usual.
    for (auto& port : t.PortListe)
        port->OnSleeping = nullptr;
    hub().clearCalls();
    schritt();
    EXPECT_EQ(aufrufe("cbAIn").size(), 8);
}

TEST_F(Pmd1008Test, StreamRecordAndHardwareIni)
{
    TPMD1008& t = neu();
    t.BasisAdresse = 12;
    t.DigPort(1)->SetzeRichtung(true);
    t.SetDiffInputs(true);
    // Set after the mode change, which would have put the index back to 1.
    t.PortListe[TPMD1008::AIn]->PinListe[2]->Options[1] = 6;
    QByteArray daten;
    {
        QBuffer b(&daten);
        b.open(QIODevice::WriteOnly);
        TWriter w(b, 2000);
        t.writeToStream(w);
        // Pushes out what the writer still holds; without it the byte array could lack the end of
        // the record.
        w.FlushBuffer();
    }
    std::unique_ptr<TPMD1008> kopie(static_cast<TPMD1008*>(TreiberKlassen().Create(QStringLiteral("TPMD1008"))));
    {
        QBuffer b(&daten);
        b.open(QIODevice::ReadOnly);
        TReader r(b, 2000);
        kopie->readFromStream(r);
    }
    EXPECT_TRUE(kopie->DiffInputs());
    // Reading has to restore the mode before the pins' options, because the options belong to the
    // four rebuilt pins.
    EXPECT_EQ(kopie->PortListe[TPMD1008::AIn]->PinListe.size(), 4u);
    EXPECT_EQ(kopie->PortListe[TPMD1008::AIn]->PinListe[2]->Options[1], 6);
    EXPECT_FALSE(kopie->DigPort(1)->istEingang());
    EXPECT_EQ(kopie->OutputAnz, t.OutputAnz);
    EXPECT_EQ(kopie->PortListe[TPMD1008::Counter]->BasisAdresse, 12);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString datei = dir.filePath(QStringLiteral("hw.ini"));
    {
        platform::IniFile ini(datei);
        t.writeToIni(ini, QStringLiteral("HW1"));
        EXPECT_EQ(ini.readString(QStringLiteral("HW1"), QStringLiteral("Name"), QString()), QStringLiteral("PMD-1008"));
        EXPECT_EQ(ini.readString(QStringLiteral("HW1"), QStringLiteral("Device"), QString()), QStringLiteral("000C"));
        // The number is read as hexadecimal: 0x1002A cut to 16 bits is 0x2A, or 42. Writing uses
        // four hexadecimal digits, so 12 becomes 000C.
        ini.writeString(QStringLiteral("HW2"), QStringLiteral("Device"), QStringLiteral("1002A"));
    }
    platform::IniFile ini(datei);
    kopie->readFromIni(ini, QStringLiteral("HW1"));
    EXPECT_EQ(kopie->BasisAdresse, 12);
    kopie->readFromIni(ini, QStringLiteral("HW2"));
    EXPECT_EQ(kopie->BasisAdresse, 0x2A) << "the low 16 bits";
    // HW3 does not exist in the file. The board number falls back to 0 instead of keeping the 0x2A
    // read before, and the ports follow.
    kopie->readFromIni(ini, QStringLiteral("HW3"));
    EXPECT_EQ(kopie->BasisAdresse, 0);
    EXPECT_EQ(kopie->PortListe[TPMD1008::AOut]->BasisAdresse, 0);
}

} // namespace
