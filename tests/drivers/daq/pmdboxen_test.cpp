#include "drivers/daq/pmdboxen.h"

#include "base/translate.h"
#include "platform/inifile.h"
#include "tests/drivers/daq/cbw_testhelper.h"

#include <QTemporaryDir>

using standin::hub;

namespace {

class PmdBoxTest : public cbwtest::CbwBoxTest {};

TEST_F(PmdBoxTest, NamesPrefixesAndPins)
{
    // Shared by the three boxes with analog outputs. The list holds for the state after creation:
    // eight single-ended channels and ports A and B as inputs.
    const QStringList boxPins = folge("CH", 8) + folge("A", 8) + folge("B", 8) + QStringList{"CNT"};
    const struct {
        const char* klasse;
        const char* name;
        const char* praefix;
        QStringList ausgaenge;
        QStringList eingaenge;
    } faelle[] = {
        {"TPMD1208LS", "PMD-1208LS", "1208LS-", {"DA0", "DA1", "/RES"}, boxPins},
        {"TPMD1208FS", "PMD-1208FS", "1208FS-", {"DA0", "DA1", "/RES"}, boxPins},
        {"TPMD1408FS", "PMD-1408FS", "1408FS-", {"DA0", "DA1", "/RES"}, boxPins},
        {"TPMD1608", "PMD-1608FS", "1608FS-", {"/RES"}, folge("CH", 8) + QStringList{"CNT"} + folge("DIO", 8)},
        {"TPMD1024", "PMD-1024", "1024-", {"/RES"}, folge("A", 8) + folge("B", 8) + folge("C", 8) + QStringList{"CNT"}},
    };
    for (const auto& f : faelle) {
        // The same checks run for several classes, so a failure message needs the class name to be
        // of use.
        SCOPED_TRACE(f.klasse);
        TCbwBox& t = box(f.klasse);
        EXPECT_EQ(t.Name, QString::fromLatin1(f.name));
        EXPECT_EQ(t.Praefix(), QString::fromLatin1(f.praefix));
        EXPECT_EQ(t.BiboName(), QStringLiteral("Meilhaus\r") + QString::fromLatin1(f.name));
        EXPECT_EQ(t.Beschriftung(), t.Name);
        EXPECT_TRUE(t.Veraltet);
        EXPECT_EQ(t.GetHelpContext(), 221);
        EXPECT_EQ(kurzNamen(true), f.ausgaenge);
        EXPECT_EQ(kurzNamen(false), f.eingaenge);
    }
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

// The outputs go through the library's conversion with the box's range code, in every step.
TEST_F(PmdBoxTest, Pmd1208OutputsAreConvertedWithTheBoxsRangeCode)
{
    const struct {
        const char* klasse;
        int code;
        const char* portKlasse;
    } faelle[] = {{"TPMD1208LS", 101, "TPMD1208LS_AOutPort"},
                  {"TPMD1208FS", 114, "TPMD1208FS_AOutPort"},
                  {"TPMD1408FS", 114, "TPMD1208FS_AOutPort"}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.klasse);
        TCbwBox& t = box(f.klasse);
        // One port index serves all three boxes, so they have to keep the same port order.
        EXPECT_EQ(t.PortListe[TPMD1208LS::AOut]->ClassName(), QString::fromLatin1(f.portKlasse));
        gestartet();
        setze("DA0", 2.0L);
        setze("DA1", 5.0L);
        // The levels stay the same in both rounds and the writes are still expected twice. Analog
        // outputs are not held back when unchanged, unlike the digital ports.
        for (int i = 0; i < 2; ++i) {
            hub().clearCalls();
            schritt();
            EXPECT_EQ(aufrufe("cbFromEngUnits"), QStringList({QStringLiteral("cbFromEngUnits(0,%1,2.000)").arg(f.code),
                                                              QStringLiteral("cbFromEngUnits(0,%1,5.000)").arg(f.code)}));
            // 12 bits over 0 .. 5 V.
            EXPECT_EQ(aufrufe("cbAOut"), QStringList({QStringLiteral("cbAOut(0,0,%1,1638)").arg(f.code),
                                                      QStringLiteral("cbAOut(0,1,%1,4095)").arg(f.code)}));
        }
        t.SimStop();
    }
}

TEST_F(PmdBoxTest, Pmd1208StepOrderAndInputsInVolts)
{
    TCbwBox& t = box("TPMD1208FS");
    t.BasisAdresse = 3;
    gestartet();
    hub().setResult(QStringLiteral("cbAIn.0"), 4095);
    hub().setResult(QStringLiteral("cbAIn.1"), 0);
    hub().setResult(QStringLiteral("cbDIn.10"), 0x81);
    hub().setResult(QStringLiteral("cbCIn32.count"), 12);
    // A rising /RES does not clear the counter, so the expected list below contains no cbCLoad32.
    setze("/RES", 5.0L);
    schritt();
    // The ports are read first, then the outputs are converted and written one after the other,
    // then the counter is read. Each analog read is followed directly by its own conversion, so a
    // channel's value is complete before the next one is asked for.
    QStringList erwartet{"cbDIn(3,10)",  "cbDIn(3,11)",  "cbFromEngUnits(3,114,0.000)", "cbAOut(3,0,114,0)",
                         "cbFromEngUnits(3,114,0.000)", "cbAOut(3,1,114,0)", "cbCIn32(3,1)"};
    for (int i = 0; i < 8; ++i)
        erwartet << QStringLiteral("cbAIn(3,%1,1)").arg(i) << QStringLiteral("cbToEngUnits(3,1,%1)").arg(i == 0 ? 4095 : 0);
    EXPECT_EQ(hub().calls(), erwartet);
    EXPECT_EQ(lies("CH0"), 10.0L);
    EXPECT_EQ(lies("CH1"), -10.0L);
    // 0x81 has bits 0 and 7 set, so A0 and A7 are high and A1 is low. Bit 0 belongs to the pin
    // with the lowest number.
    EXPECT_EQ(lies("A0"), 5.0L);
    EXPECT_EQ(lies("A1"), 0.0L);
    EXPECT_EQ(lies("A7"), 5.0L);
    EXPECT_EQ(lies("CNT"), 12.0L);

    // A differential pin reads with its range's code; a failed conversion leaves the pin.
    dialog([](TScriptedPropDialog& d) {
        zeile<TComboProp>(d, QStringLiteral("Modus"))->SetItemIndex(1);
        return 1;
    });
    // Set after the dialog, because the change to differential mode rebuilds the pins. Index 5 is
    // sent as range code 14.
    t.PortListe[TPMD1208LS::AIn]->PinListe[0]->Options[1] = 5; // +/- 2 V
    gestartet();
    schritt();
    EXPECT_EQ(aufrufe("cbAIn").first(), QStringLiteral("cbAIn(3,0,14)"));
    EXPECT_EQ(aufrufe("cbAIn").size(), 4);
    EXPECT_EQ(lies("CH0"), 2.0L);
    hub().setResult(QStringLiteral("cbToEngUnits"), 7);
    // A successful conversion of raw 0 would give -2 V. The pin staying at 2 V shows that the
    // error of the conversion, and not just that of the read, stops the update.
    hub().setResult(QStringLiteral("cbAIn.0"), 0);
    schritt();
    EXPECT_EQ(lies("CH0"), 2.0L);
    EXPECT_EQ(t.LibFehlerCode, 7);
}

// Ports A and B are configured at every start and after OK with the dialog's directions, and a
// refused configuration is sent again before the port is used.
TEST_F(PmdBoxTest, Pmd1208ConfiguresPortsAAndB)
{
    TCbwBox& t = box("TPMD1208LS");
    t.BasisAdresse = 4;
    QStringList namen;
    dialog([&](TScriptedPropDialog& d) {
        namen = zeilenNamen(d);
        zeile<TComboProp>(d, QStringLiteral("Port B"))->SetItemIndex(1);
        return 1;
    });
    EXPECT_EQ(namen, QStringList({"Gerät (InstaCal Bd#)", "Digital", "Port A", "Port B", "Analog", "Modus", "Bibliothek"}));
    EXPECT_EQ(aufrufe("cbDConfigPort"), QStringList({"cbDConfigPort(4,10,2)", "cbDConfigPort(4,11,1)"}));
    // The eight pins of port B follow DA0 and DA1, so they start at index 2 and push /RES behind
    // them.
    EXPECT_EQ(kurzNamen(true).mid(2, 8), folge("B", 8));

    hub().clearCalls();
    hub().setResult(QStringLiteral("cbDConfigPort"), 20);
    // Started directly, not through gestartet(), because the calls made during the start are what
    // is checked here.
    t.SimStart();
    EXPECT_EQ(aufrufe("cbDConfigPort"), QStringList({"cbDConfigPort(4,10,2)", "cbDConfigPort(4,11,1)"}));
    hub().clearCalls();
    schritt();
    EXPECT_EQ(aufrufe("cbDIn"), QStringList()) << "port A waits for its direction";
    EXPECT_EQ(aufrufe("cbDOut"), QStringList()) << "port B too";
    hub().setResult(QStringLiteral("cbDConfigPort"), 0);
    hub().clearCalls();
    // Now the library accepts the configuration, and one step both repeats it and uses the ports.
    // Port B writes 0 although its pins are low, since nothing has been written to it in this run.
    schritt();
    EXPECT_EQ(aufrufe("cbDConfigPort"), QStringList({"cbDConfigPort(4,10,2)", "cbDConfigPort(4,11,1)"}));
    EXPECT_EQ(aufrufe("cbDIn"), QStringList{"cbDIn(4,10)"});
    EXPECT_EQ(aufrufe("cbDOut"), QStringList{"cbDOut(4,11,0)"});
    // The configuration was refused at the start and again in the first step, but one run gives
    // one warning, which names the call that failed.
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral("cbDConfigPort")));
}

TEST_F(PmdBoxTest, Pmd1608RangesAndLineDirectionsFromThePinDialog)
{
    TCbwBox& t = box("TPMD1608");
    TPin* ch2 = t.PortListe[TPMD1608::AIn]->PinListe[2].get();
    TPin* dio5 = t.PortListe[TPMD1608::DIO]->PinListe[5].get();
    EXPECT_EQ(t.PortListe[TPMD1608::DIO]->Name, QStringLiteral("Digital I/O"));
    EXPECT_EQ(dio5->Name, QStringLiteral("DIO 5"));
    EXPECT_EQ(t.PortListe[TPMD1608::Control]->PinListe[0]->PinType, ptDigital);

    usbtest::KonfigSkript pinDlg;
    SetDefaultDlg(&pinDlg);
    QStringList items;
    pinDlg.Script = [&](TScriptedPropDialog& d) {
        // One script answers two different dialogs. It tells them apart by the range row, for
        // which zeile() returns null in the direction dialog.
        if (auto* bereich = zeile<TComboProp>(d, QStringLiteral("Bereich"))) {
            items = bereich->Items();
            // Index 2 is +/- 2 V in this box's list of four ranges. The same range has index 5 in
            // the longer list of the 1208 boxes, so an index means something only together with
            // its box.
            bereich->SetItemIndex(2);
        } else {
            EXPECT_EQ(zeile<TComboProp>(d, QStringLiteral("Richtung"))->Wdth, 150);
            zeile<TComboProp>(d, QStringLiteral("Richtung"))->SetItemIndex(1);
        }
        return 1;
    };
    QStringList namen;
    dialog([&](TScriptedPropDialog& d) {
        namen = zeilenNamen(d);
        d.OnPinConfigClick(ch2);
        d.OnPinConfigClick(dio5);
        // Clears the list as the last act before OK, so that the check below sees just the
        // configuration sent on confirming.
        hub().clearCalls();
        return 1;
    });
    EXPECT_EQ(namen, QStringList({"Gerät (InstaCal Bd#)", "Bibliothek"}));
    EXPECT_EQ(items, QStringList({"+/- 10 V", "+/- 5 V", "+/- 2 V", "+/- 1 V"}));
    EXPECT_EQ(ch2->HighValue, 2.0L);
    EXPECT_EQ(ch2->LowValue, -2.0L);
    // Confirmed: the line is an output pin and the box learns it in the same configuration.
    EXPECT_EQ(kurzNamen(true), QStringList({"/RES", "DIO5"}));
    QStringList konfig{"cbSetConfig(2,0,0,7,8)"};
    for (int i = 0; i < 8; ++i)
        konfig << QStringLiteral("cbDConfigBit(0,1,%1,%2)").arg(i).arg(i == 5 ? 1 : 2);
    EXPECT_EQ(hub().calls(), konfig);

    gestartet();
    // 65535 is the top of a 16-bit range, so at +/- 2 V it must read as 2 V. The 1208 boxes reach
    // full scale at 4095.
    hub().setResult(QStringLiteral("cbAIn.2"), 65535);
    // A bit result other than 0 counts as high, even when it is not 1.
    hub().setResult(QStringLiteral("cbDBitIn.1"), 3);
    setze("DIO5", 5.0L);
    for (int i = 0; i < 2; ++i) {
        hub().clearCalls();
        schritt();
        EXPECT_EQ(aufrufe("cbAIn")[2], QStringLiteral("cbAIn(0,2,14)"));
        EXPECT_EQ(aufrufe("cbAIn")[0], QStringLiteral("cbAIn(0,0,1)"));
        EXPECT_EQ(aufrufe("cbDBitOut"), QStringList{"cbDBitOut(0,1,5,1)"}) << "every step";
        // Seven reads, not eight, because the line switched to output is left out of the reading.
        EXPECT_EQ(aufrufe("cbDBitIn").size(), 7);
    }
    EXPECT_EQ(lies("CH2"), 2.0L);
    EXPECT_EQ(lies("DIO1"), 5.0L);
    EXPECT_EQ(lies("DIO0"), 0.0L);

    // Ranges and directions travel in the pin records.
    auto k = kopie();
    EXPECT_EQ(k->PortListe[TPMD1608::AIn]->PinListe[2]->Options[1], 2);
    EXPECT_EQ(k->PortListe[TPMD1608::AIn]->PinListe[2]->HighValue, 2.0L);
    EXPECT_EQ(k->PortListe[TPMD1608::DIO]->PinListe[5]->Direction, pdOutput);
    // The copy has /RES and DIO5 as outputs, so the pins have to be sorted into inputs and outputs
    // again after loading.
    EXPECT_EQ(k->OutputAnz, 2);
}

TEST_F(PmdBoxTest, Pmd1024PortCWritesItsNibblesOncePerRun)
{
    TCbwBox& t = box("TPMD1024");
    dialog([](TScriptedPropDialog& d) {
        zeile<TComboProp>(d, QStringLiteral("Port C"))->SetItemIndex(1);
        return 1;
    });
    // Gives 0xF0: the upper half is written as 15 to port 13 and the lower half as 0 to port 12.
    // The 0 is sent as well, because the first step of a run writes both halves whatever their
    // value.
    for (int i = 0; i < 8; ++i)
        setze(qPrintable(QStringLiteral("C%1").arg(i)), i >= 4 ? 5.0L : 0.0L);
    for (int lauf = 0; lauf < 2; ++lauf) {
        SCOPED_TRACE(lauf);
        gestartet();
        schritt();
        EXPECT_EQ(aufrufe("cbDOut"), QStringList({"cbDOut(0,13,15)", "cbDOut(0,12,0)"}));
        hub().clearCalls();
        schritt();
        schritt();
        EXPECT_EQ(aufrufe("cbDOut"), QStringList());
        t.SimStop();
    }
}

// The board chosen in the dialog is the one whose ports are configured, port C low nibble first.
TEST_F(PmdBoxTest, Pmd1024DialogConfiguresTheChosenBoard)
{
    hub().setData(QStringLiteral("cbGetBoardName.6"), "PMD-1024");
    TCbwBox& t = box("TPMD1024");
    QStringList namen;
    dialog([&](TScriptedPropDialog& d) {
        namen = zeilenNamen(d);
        EXPECT_EQ(zeile<TComboProp>(d, QStringLiteral("Gerät (InstaCal Bd#)"))->Items()[6],
                  QStringLiteral("Board #6: \"PMD-1024\""));
        zeile<TComboProp>(d, QStringLiteral("Gerät (InstaCal Bd#)"))->SetItemIndex(6);
        zeile<TComboProp>(d, QStringLiteral("Port A"))->SetItemIndex(1);
        // Comes after the choices in the script, so that the list holds only what is sent on OK.
        // Those calls must already carry board 6.
        hub().clearCalls();
        return 1;
    });
    EXPECT_EQ(namen, QStringList({"Gerät (InstaCal Bd#)", "Digital", "Port A", "Port B", "Port C", "Bibliothek"}));
    // The configuration takes port 12 before port 13, the reverse of the order in which this box
    // writes its outputs and of the order in which the PMD-1008 is configured.
    EXPECT_EQ(aufrufe("cbDConfigPort"), QStringList({"cbDConfigPort(6,10,1)", "cbDConfigPort(6,11,2)",
                                                     "cbDConfigPort(6,12,2)", "cbDConfigPort(6,13,2)"}));
    for (auto& port : t.PortListe)
        EXPECT_EQ(port->BasisAdresse, 6);

    // Stored: the directions in the port records, the board in the record and in the ini.
    auto k = kopie();
    EXPECT_EQ(k->BasisAdresse, 6);
    EXPECT_FALSE(k->PortListe[TPMD1024::PortA]->istEingang());
    EXPECT_EQ(k->PortListe[TPMD1024::Counter]->BasisAdresse, 6);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::IniFile ini(dir.filePath(QStringLiteral("hw.ini")));
    t.writeToIni(ini, QStringLiteral("HW"));
    EXPECT_EQ(ini.readString(QStringLiteral("HW"), QStringLiteral("Name"), QString()), QStringLiteral("PMD-1024"));
    // The board number is stored as four hexadecimal digits.
    EXPECT_EQ(ini.readString(QStringLiteral("HW"), QStringLiteral("Device"), QString()), QStringLiteral("0006"));
}

// A box unplugged during a run: every call fails, the inputs keep their values, one warning;
// once it is back the failed writes go out again and the inputs follow the box.
TEST_F(PmdBoxTest, UnpluggedMidRunAndBack)
{
    TCbwBox& t = box("TPMD1024");
    dialog([](TScriptedPropDialog& d) {
        zeile<TComboProp>(d, QStringLiteral("Port B"))->SetItemIndex(1);
        return 1;
    });
    gestartet();
    hub().setResult(QStringLiteral("cbDIn.10"), 0x0F);
    hub().setResult(QStringLiteral("cbCIn32.count"), 40);
    schritt();
    ASSERT_EQ(lies("A0"), 5.0L);

    // Makes the calls for board 0 fail with code 1006 while the canned input values change, so a
    // pin that followed the failing calls would show it.
    hub().setResult(QStringLiteral("abgezogen.0"), 1006);
    hub().setResult(QStringLiteral("cbDIn.10"), 0xF0);
    hub().setResult(QStringLiteral("cbCIn32.count"), 99);
    setze("B3", 5.0L);
    // High in one step and low in the next gives a falling edge while the box is away. The clear
    // it asks for fails and has to stay due until the box answers again.
    setze("/RES", 5.0L);
    schritt();
    setze("/RES", 0.0L);
    schritt();
    schritt();
    // The new port value 0xF0 would turn A0 off and A7 on. Both pins still show the old 0x0F.
    EXPECT_EQ(lies("A0"), 5.0L);
    EXPECT_EQ(lies("A7"), 0.0L);
    EXPECT_EQ(lies("CNT"), 40.0L);
    EXPECT_TRUE(t.LibFehler);
    EXPECT_EQ(t.LibFehlerCode, 1006);
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("PMD-1024 | ")));

    hub().setResult(QStringLiteral("abgezogen.0"), 0);
    hub().clearCalls();
    // There is no new start: the next step after the box is back must catch up by itself. B3 alone
    // is bit 3, so port B is written with 8.
    schritt();
    EXPECT_EQ(aufrufe("cbDOut"), QStringList{"cbDOut(0,11,8)"});
    EXPECT_EQ(aufrufe("cbCLoad32"), QStringList{"cbCLoad32(0,1,0)"}) << "the clear that failed";
    EXPECT_EQ(lies("A7"), 5.0L);
    EXPECT_EQ(lies("CNT"), 99.0L);
    hub().clearCalls();
    schritt();
    EXPECT_EQ(aufrufe("cbDOut"), QStringList());
    EXPECT_EQ(aufrufe("cbCLoad32"), QStringList());
    EXPECT_EQ(warnungen.liste.size(), 1);
}

// Without the library every box says so at its dialog and at every start, and stays idle.
TEST_F(PmdBoxTest, EveryBoxWithoutTheLibrary)
{
    Cbw32Bibliothek().setPath(QStringLiteral("/nonexistent/libcbw.so"));
    for (const char* klasse : {"TPMD1208LS", "TPMD1208FS", "TPMD1408FS", "TPMD1608", "TPMD1024", "TPMD_Temp",
                               "TPMD_RL5201", "TPMD_RL5203", "TPMD_RLTempAI", "TPMD_31xx"}) {
        SCOPED_TRACE(klasse);
        // The warnings are counted per box, so both lists are emptied before the next one is
        // created.
        warnungen.liste.clear();
        hub().clearCalls();
        TCbwBox& t = box(klasse);
        EXPECT_TRUE(warnungen.liste.isEmpty()) << "creation is quiet";
        // The script would return 1; the 2 shows that it was not run and that the dialog ended
        // before opening.
        EXPECT_EQ(dialog([](TScriptedPropDialog&) { return 1; }), 2);
        EXPECT_EQ(warnungen.liste.size(), 1);
        t.SimStart();
        t.SimStop();
        t.SimStart();
        // One warning from the dialog and one from each of the two starts.
        EXPECT_EQ(warnungen.liste.size(), 3);
        // The outputs differ from box to box, so they are raised by index. Even with changes
        // waiting on the output pins, the step must send nothing to the library.
        for (int i = 0; i < t.OutputAnz; ++i)
            t.setOutput(i, 5.0L);
        schritt();
        EXPECT_TRUE(hub().calls().isEmpty());
        EXPECT_TRUE(warnungen.liste.last().startsWith(t.Name + QStringLiteral(" | ")));
        t.SimStop();
    }
}

} // namespace
