#include "drivers/daq/redlab.h"

#include "base/translate.h"
#include "platform/clock.h"
#include "tests/drivers/daq/cbw_testhelper.h"

using standin::hub;

namespace {

// The RedLab boxes on a fake clock: every turn of a pause moves it 1 ms.
class RedLabTest : public cbwtest::CbwBoxTest {
protected:
    TCbwBox& neu(const char* klasse) { return box(klasse); }
    // A start lets the ports' pauses move the clock (a stop lets go of them).
    void starten()
    {
        // The hooks are set once SimStart has returned, so pausenTakte counts pauses of the steps
        // and none of the start.
        treiber->SimStart();
        for (auto& port : treiber->PortListe)
            port->OnSleeping = [this] {
                // The clock stands still by itself, so without this millisecond a waiting port
                // would see no time pass.
                uhr.clock.advanceMs(1);
                ++pausenTakte;
            };
    }
    // For tests that count calls from the first step on. A test interested in the configuration
    // calls of the start uses starten instead, because they are cleared here.
    void gestartet()
    {
        starten();
        hub().clearCalls();
    }
    // Milliseconds spent in pauses since it was last set to 0; tests zero it right before the step
    // they measure.
    int pausenTakte = 0;
    platform::ScopedFakeClock uhr;
};

TEST_F(RedLabTest, NamesAndPins)
{
    const QStringList linien = folge("IO", 8);
    const struct {
        const char* klasse;
        const char* name;
        QStringList ausgaenge;
        QStringList eingaenge;
        const char* letzteTemperatur;
    } faelle[] = {
        {"TPMD_Temp", "RedLab TEMP / TC", {}, folge("T", 8) + QStringList{"CJC0", "CJC1"} + linien, "Temperatur CJC1"},
        {"TPMD_RL5201", "RedLab RL5201", {}, folge("T", 8) + QStringList{"CJC0", "CJC1"} + linien, "Temperatur CJC1"},
        {"TPMD_RL5203", "RedLab RL5203", {}, folge("T", 8) + QStringList{"CJC0", "CJC1"} + linien, "Temperatur CJC1"},
        {"TPMD_RLTempAI", "RL TEMP/TC-AI", {"|RST"},
         folge("T", 4) + QStringList{"CJC"} + folge("V", 4) + linien + QStringList{"CNT"}, "Temperatur CJC"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.klasse);
        TCbwBox& t = neu(f.klasse);
        EXPECT_EQ(t.Name, QString::fromLatin1(f.name));
        EXPECT_EQ(t.Praefix(), QStringLiteral("RLTEMP-"));
        EXPECT_EQ(t.BiboName(), QStringLiteral("Meilhaus\r") + t.Name);
        EXPECT_EQ(t.GetHelpContext(), 221);
        // The names are compared in port order: temperatures first, then voltages where the box
        // has them, then the lines and the counter.
        EXPECT_EQ(kurzNamen(true), f.ausgaenge);
        EXPECT_EQ(kurzNamen(false), f.eingaenge);
        const TPin& t0 = *t.PortListe[0]->PinListe[0];
        EXPECT_EQ(t0.Name, QStringLiteral("Temperatur 0"));
        EXPECT_EQ(t0.PinType, ptTemperature);
        EXPECT_EQ(t0.HighValue, 10000.0L);
        EXPECT_EQ(t.PortListe[0]->PinListe.back()->Name, QString::fromLatin1(f.letzteTemperatur));
    }
}

// Temperatures (and the TEMP/TC-AI's voltages) come one second after the start and then at most
// once a second; a tick count that goes back starts the pacing again.
TEST_F(RedLabTest, ReadingsOncePerSecondFromTheRightChannels)
{
    // kanaele are the channel numbers expected in the cbTIn calls, in order. The CJC pins follow
    // the T pins in the port but are read as channels 128 and 129. spannungen is the number of
    // cbVIn reads in the same step.
    const struct {
        const char* klasse;
        QStringList kanaele;
        int spannungen;
    } faelle[] = {
        {"TPMD_RL5201", {"0", "1", "2", "3", "4", "5", "6", "7", "128", "129"}, 0},
        {"TPMD_RLTempAI", {"0", "1", "2", "3", "128"}, 4},
    };
    uhr.clock.advanceMs(3600 * 1000); // room to go back
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.klasse);
        TCbwBox& t = neu(f.klasse);
        hub().setResult(QStringLiteral("cbTIn.128"), 21500);
        hub().setResult(QStringLiteral("cbTIn.1"), -40250);
        hub().setResult(QStringLiteral("cbVIn.2"), 1250);
        gestartet();
        // ms after the previous step began: the pauses of that step took their part of it.
        pausenTakte = 0;
        // Runs one step that begins ms after the previous one began and returns how many readings
        // it made. After a step that paused 4 ms, gelesen(1) moves the clock by -3, so the
        // distance between the two beginnings is still 1 ms.
        auto gelesen = [&](int64_t ms) {
            uhr.clock.advanceMs(ms - pausenTakte);
            pausenTakte = 0;
            hub().clearCalls();
            schritt();
            return aufrufe("cbTIn").size() + aufrufe("cbVIn").size();
        };
        // The first readings are due 1000 ms after the start: nothing at 0 and 999, everything at
        // 1000.
        EXPECT_EQ(gelesen(0), 0u);
        EXPECT_EQ(gelesen(999), 0u);
        ASSERT_EQ(gelesen(1), size_t(f.kanaele.size() + f.spannungen));
        QStringList erwartet;
        for (const QString& k : f.kanaele)
            erwartet << QStringLiteral("cbTIn(0,%1,0,0)").arg(k);
        EXPECT_EQ(aufrufe("cbTIn"), erwartet);
        EXPECT_EQ(lies("T1"), -40.25L);
        EXPECT_EQ(lies(f.spannungen ? "CJC" : "CJC0"), 21.5L);
        if (f.spannungen) {
            EXPECT_EQ(aufrufe("cbVIn")[2], QStringLiteral("cbVIn(0,2,0,0)"));
            EXPECT_EQ(lies("V2"), 1.25L);
        }
        // 600 ms after the last reading is too early; another 400 make up the second.
        EXPECT_EQ(gelesen(600), 0u);
        EXPECT_GT(gelesen(400), 0u);
        // The clock went back: a fresh second from there.
        EXPECT_EQ(gelesen(-5000), 0u);
        EXPECT_EQ(gelesen(999), 0u);
        EXPECT_GT(gelesen(1), 0u);
        t.SimStop();
    }
}

TEST_F(RedLabTest, PinDialogSetsUnitFilterAndDirection)
{
    TCbwBox& t = neu("TPMD_RLTempAI");
    TPin* t3 = t.PortListe[0]->PinListe[3].get();
    TPin* v1 = t.PortListe[1]->PinListe[1].get();
    TPin* io6 = t.PortListe[2]->PinListe[6].get();
    usbtest::KonfigSkript pinDlg;
    // A pin click inside the outer dialog opens a second one. As the default dialog, pinDlg
    // receives it, notes the rows shown and confirms with 1.
    SetDefaultDlg(&pinDlg);
    QStringList gezeigt;
    // The script captures this by reference, so changing it further down changes what the next pin
    // dialog enters.
    bool filter = true;
    pinDlg.Script = [&](TScriptedPropDialog& d) {
        gezeigt = zeilenNamen(d);
        // One script serves three kinds of pin. A row that the clicked pin lacks comes back as
        // null and is passed over.
        if (auto* einheit = zeile<TComboProp>(d, QStringLiteral("Einheit"))) {
            EXPECT_EQ(einheit->Items(), QStringList({"Celsius", "Fahrenheit", "Kelvin"}));
            einheit->SetItemIndex(1);
            zeile<TCheckProp>(d, QStringLiteral("Filter"))->SetChecked(filter);
        }
        if (auto* richtung = zeile<TComboProp>(d, QStringLiteral("Richtung")))
            richtung->SetItemIndex(1);
        return 1;
    };
    QStringList namen;
    dialog([&](TScriptedPropDialog& d) {
        namen = zeilenNamen(d);
        d.OnPinConfigClick(t3);
        EXPECT_EQ(gezeigt, QStringList({"Einheit", "Filter"}));
        d.OnPinConfigClick(v1);
        EXPECT_EQ(gezeigt, QStringList{"To be configured with InstaCal!"});
        d.OnPinConfigClick(io6);
        EXPECT_EQ(gezeigt, QStringList{"Richtung"});
        // Cleared just before the outer dialog is confirmed, so the cbDConfigBit calls checked
        // below come from its OK. There is one per line, which makes index 6 line IO6.
        hub().clearCalls();
        return 1;
    });
    EXPECT_EQ(namen, QStringList({"Gerät (InstaCal Bd#)", "Bibliothek"}));
    // Index 1 is Fahrenheit and is stored as 1; the checked filter is stored as 1024. Both reach
    // the library unchanged as the last two arguments of cbTIn.
    EXPECT_EQ(t3->Options[1], 1);
    EXPECT_EQ(t3->Options[2], 1024);
    EXPECT_EQ(v1->Options, (std::array<int32_t, 11>{})) << "a voltage pin is not changed";
    EXPECT_EQ(v1->HighValue, 10.0L);
    EXPECT_EQ(aufrufe("cbDConfigBit")[6], QStringLiteral("cbDConfigBit(0,1,6,1)"));
    EXPECT_EQ(kurzNamen(true), QStringList({"IO6", "|RST"}));

    gestartet();
    // Without a full second after the start the step would read no temperature at all.
    uhr.clock.advanceMs(1000);
    schritt();
    EXPECT_EQ(aufrufe("cbTIn")[3], QStringLiteral("cbTIn(0,3,1,1024)"));

    // Unit, filter and the temperature type travel in the pin records.
    auto k = kopie();
    EXPECT_EQ(k->PortListe[0]->PinListe[3]->Options[2], 1024);
    EXPECT_EQ(k->PortListe[0]->PinListe[3]->PinType, ptTemperature);

    filter = false;
    // Called without the outer dialog around it; the unchecked filter must clear the 1024 again.
    static_cast<TPMD_Temp&>(t).ConfigClick(t3);
    EXPECT_EQ(t3->Options[2], 0);
}

// Output lines are written when they change and in the first step of every run; one pause a step.
TEST_F(RedLabTest, DigitalLines)
{
    TCbwBox& t = neu("TPMD_Temp");
    TCbwBitPort& linien = *static_cast<TPMD_Temp&>(t).DigitalPort;
    linien.PinListe[2]->Direction = pdOutput;
    // The direction was written straight into the pin, so SetConfig has to take it over before IO2
    // can be used as an output.
    t.SetConfig();
    t.setOutputAngeschlossen(aus(QStringLiteral("IO2")), true); // an open line would read high
    hub().setResult(QStringLiteral("cbDBitIn.0"), 1);
    for (int lauf = 0; lauf < 2; ++lauf) {
        SCOPED_TRACE(lauf);
        starten();
        // This call belongs to the start, which is why starten is used here and the list is
        // cleared afterwards.
        EXPECT_EQ(aufrufe("cbDConfigBit")[2], QStringLiteral("cbDConfigBit(0,1,2,1)"));
        hub().clearCalls();
        // A low line is sent in the first step as well, since the box may still hold another
        // level.
        setze("IO2", 0.0L);
        pausenTakte = 0;
        schritt();
        EXPECT_EQ(aufrufe("cbDBitOut"), QStringList{"cbDBitOut(0,1,2,0)"});
        // Eight lines less the output IO2 leave seven to read.
        EXPECT_EQ(aufrufe("cbDBitIn").size(), 7);
        EXPECT_EQ(pausenTakte, 2) << "one pause of 2 ms";
        schritt();
        setze("IO2", 5.0L);
        schritt();
        // Three steps give two writes: the first 0, nothing while it is unchanged, then the 1.
        EXPECT_EQ(aufrufe("cbDBitOut"), QStringList({"cbDBitOut(0,1,2,0)", "cbDBitOut(0,1,2,1)"}));
        setze("IO2", 0.0L);
        t.SimStop();
    }
    EXPECT_EQ(lies("IO0"), 5.0L);
    EXPECT_EQ(lies("IO1"), 0.0L);
}

// The TEMP/TC-AI counter: started with the others (so its pause waits), cleared once per fall
// of |RST, never by a |RST that is low from the start.
TEST_F(RedLabTest, CounterResetAndPause)
{
    neu("TPMD_RLTempAI");
    setze("|RST", 0.0L);
    gestartet();
    // Larger than 2147483647, so a count taken as a signed 32-bit number would show -1294967296.
    hub().setResult(QStringLiteral("cbCIn32.count"), 3000000000LL);
    pausenTakte = 0;
    schritt();
    EXPECT_EQ(aufrufe("cbCIn32"), QStringList{"cbCIn32(0,1)"});
    EXPECT_EQ(pausenTakte, 4) << "the lines' pause and the counter's";
    EXPECT_EQ(lies("CNT"), 3000000000.0L);
    // loeschungen is the running total after the step. Rising, holding high and staying low add
    // nothing; the falls from 5 to 0 and from 3 to 1 add one each.
    const struct {
        long double rst;
        int loeschungen;
    } schritte[] = {{0.0L, 0}, {5.0L, 0}, {5.0L, 0}, {0.0L, 1}, {0.0L, 1}, {2.5L, 1}, {3.0L, 1}, {1.0L, 2}};
    for (const auto& s : schritte) {
        setze("|RST", s.rst);
        schritt();
        EXPECT_EQ(aufrufe("cbCLoad32").size(), size_t(s.loeschungen)) << double(s.rst);
    }
    EXPECT_EQ(aufrufe("cbCLoad32")[0], QStringLiteral("cbCLoad32(0,1,0)"));
}

TEST_F(RedLabTest, FailedTemperatureReadKeepsThePin)
{
    TCbwBox& t = neu("TPMD_Temp");
    hub().setResult(QStringLiteral("cbTIn.3"), 25000);
    gestartet();
    uhr.clock.advanceMs(1000);
    schritt();
    ASSERT_EQ(lies("T3"), 25.0L);
    hub().setResult(QStringLiteral("cbTIn.3"), 99000);
    hub().setResult(QStringLiteral("cbTIn.4"), 30000);
    hub().setResult(QStringLiteral("cbTIn.status.3"), 107);
    // The next reading is due a second later; a step without this advance would not meet the
    // failure.
    uhr.clock.advanceMs(1000);
    schritt();
    EXPECT_EQ(lies("T3"), 25.0L);
    EXPECT_EQ(lies("T4"), 30.0L) << "the other channels go on";
    EXPECT_EQ(t.LibFehlerAnzahl, 1);
    EXPECT_EQ(t.LibFehlerCode, 107);
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral("cbTIn")));
}

TEST_F(RedLabTest, Pmd31xxOutputsRangesAndReset)
{
    TCbwBox& t = neu("TPMD_31xx");
    EXPECT_EQ(t.Name, QStringLiteral("RedLab PMD 31xx"));
    EXPECT_EQ(t.Praefix(), QStringLiteral("PMD31xx-"));
    EXPECT_EQ(kurzNamen(true), QStringList{"/RES"} + folge("CH", 16));
    EXPECT_EQ(kurzNamen(false), QStringList{"CNT"} + folge("DIO", 8));
    TPin* ch3 = t.PortListe[TPMD_31xx::UOut]->PinListe[3].get();
    EXPECT_EQ(ch3->Name, QStringLiteral("Kanal 3"));

    usbtest::KonfigSkript pinDlg;
    SetDefaultDlg(&pinDlg);
    pinDlg.Script = [&](TScriptedPropDialog& d) {
        auto* bereich = zeile<TComboProp>(d, QStringLiteral("Bereich ( InstaCal )"));
        EXPECT_EQ(bereich->Items(), QStringList({"0...10V", "+/- 10V", "0...20 mA"}));
        // 0...20 mA also replaces the limits of the pin, so the 12 set below is within range;
        // 0...10V would have cut it to 10.
        bereich->SetItemIndex(2);
        return 1;
    };
    dialog([&](TScriptedPropDialog& d) {
        d.OnPinConfigClick(ch3);
        return 1;
    });
    EXPECT_EQ(ch3->Options[2], 2);
    EXPECT_EQ(ch3->LowValue, 0.0L);
    EXPECT_EQ(ch3->HighValue, 20.0L);

    setze("/RES", 0.0L); // held low at the start: no clear
    for (int lauf = 0; lauf < 2; ++lauf) {
        SCOPED_TRACE(lauf);
        gestartet();
        setze("CH3", 12.0L);
        schritt();
        // Every output in the first step of a run.
        ASSERT_EQ(aufrufe("cbAOut").size(), 16);
        EXPECT_EQ(aufrufe("cbFromEngUnits")[3], QStringLiteral("cbFromEngUnits(0,204,12.000)"));
        // 12 of 20 on a 12-bit converter is 12 / 20 * 4095 = 2457. Range 204 is the one picked in
        // the dialog; CH4 was left alone and goes out with 100.
        EXPECT_EQ(aufrufe("cbAOut")[3], QStringLiteral("cbAOut(0,3,204,2457)"));
        EXPECT_EQ(aufrufe("cbAOut")[4], QStringLiteral("cbAOut(0,4,100,0)"));
        EXPECT_EQ(aufrufe("cbCLoad32"), QStringList());
        hub().clearCalls();
        schritt();
        EXPECT_EQ(aufrufe("cbAOut"), QStringList()) << "unchanged";
        t.SimStop();
    }

    // A write that fails is tried again; a fall of /RES clears.
    gestartet();
    // Sends all 16 outputs while writes still succeed, so that CH3 is the one change left for the
    // failing steps.
    schritt();
    setze("CH3", 11.0L);
    hub().clearCalls();
    hub().setResult(QStringLiteral("cbAOut"), 51);
    schritt();
    setze("/RES", 5.0L);
    schritt();
    hub().setResult(QStringLiteral("cbAOut"), 0);
    setze("/RES", 0.0L);
    schritt();
    schritt();
    // CH3 is written in two failing steps and once more when the status is 0 again; the fourth
    // step has nothing to send. The two failures are counted but give one message.
    EXPECT_EQ(aufrufe("cbAOut").size(), 3);
    EXPECT_EQ(aufrufe("cbCLoad32"), QStringList{"cbCLoad32(0,1,0)"});
    EXPECT_EQ(t.LibFehlerAnzahl, 2);
    EXPECT_EQ(warnungen.liste.size(), 1);
}

} // namespace
