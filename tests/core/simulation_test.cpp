#include "core/bthardware.h"
#include "hardware/iointerface.h"
#include "core/makro.h"
#include "core/platine.h"
#include "base/publics.h"
#include "core/segment.h"
#include "netze_testhelper.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

class Simulation : public ::testing::Test {
protected:
    ~Simulation() override
    {
        SimFrequenz = 0;
        SimSchnell = false;
    }

    NetzTestBauteil* teil(int32_t ein, int32_t aus, QPoint pos, const char* praefix = "T", TPlatine* p = nullptr)
    {
        return NetzTestKreise::Setzen(p ? *p : haupt, new NetzTestBauteil(ein, aus, praefix), pos);
    }
    // An inverter wired back to itself: its output flips every pass.
    NetzTestBauteil* wechsler(QPoint pos, TPlatine* p = nullptr)
    {
        auto* w = teil(1, 1, pos, "W", p);
        w->Aktion = [](NetzTestBauteil& b) { b.SetBoolean(0, !b.GetBoolean(0)); };
        NetzTestKreise::Draht(p ? *p : haupt, w->A_Pin[0], w->E_Pin[0]);
        return w;
    }

    NetzTestKreise k;
    TPlatine haupt;
};

TEST_F(Simulation, APassRunsEachCircuitsListThenItsMacros)
{
    std::string log;
    const auto melden = [&log](NetzTestBauteil& b) { log += b.Praefix.toStdString(); };
    teil(0, 0, QPoint(400, 400), "A")->Aktion = melden;
    TMakro* m1 = k.Makro(haupt, 2, QPoint(400, 2000));
    teil(0, 0, QPoint(1200, 400), "B")->Aktion = melden;
    TMakro* m2 = k.Makro(haupt, 2, QPoint(1200, 2000));
    TPlatine& innen1 = NetzTestKreise::Innen(m1);
    teil(0, 0, QPoint(400, 1600), "C", &innen1)->Aktion = melden;
    TMakro* m3 = k.Makro(innen1, 2, QPoint(400, 2400));
    teil(0, 0, QPoint(1200, 1600), "D", &innen1)->Aktion = melden;
    teil(0, 0, QPoint(400, 1600), "E", &NetzTestKreise::Innen(m3))->Aktion = melden;
    teil(0, 0, QPoint(400, 1600), "F", &NetzTestKreise::Innen(m2))->Aktion = melden;
    ASSERT_TRUE(haupt.SimulationVorbereiten());

    haupt.IdleCount = 0;
    innen1.IdleCount = 0;
    haupt.Simuliere();
    EXPECT_EQ(log, "ABCDEF");
    haupt.Simuliere();
    EXPECT_EQ(log, "ABCDEFABCDEF");
    EXPECT_EQ(haupt.IdleCount, 2);
    EXPECT_EQ(innen1.IdleCount, 0); // only the main circuit counts passes

    // A macro's circuit on its own runs only its part.
    log.clear();
    innen1.Simuliere();
    EXPECT_EQ(log, "CDE");
    EXPECT_EQ(haupt.IdleCount, 2);
}

TEST_F(Simulation, TheClockPassReachesWhoAskedForItInEveryMacro)
{
    std::string log;
    const auto melden = [&log](NetzTestBauteil& b) { log += b.Praefix.toStdString(); };
    auto* a = teil(0, 0, QPoint(400, 400), "A");
    a->TaktAktion = melden;
    a->WillsteTakt = true;
    teil(0, 0, QPoint(1200, 400), "X")->TaktAktion = melden; // did not ask
    TMakro* m = k.Makro(haupt, 2, QPoint(400, 2000));
    auto* b = teil(0, 0, QPoint(400, 1600), "B", &NetzTestKreise::Innen(m));
    b->TaktAktion = melden;
    b->WillsteTakt = true;
    ASSERT_TRUE(haupt.SimulationVorbereiten());
    haupt.Takt();
    EXPECT_EQ(log, "AB");
}

// --- gates in the loop ---

// A gate that names its logic and whose Simuliere does the same through the pin accessors.
class SimTestGatter : public TIOBauteil {
public:
    SimTestGatter(TLogikKern K, int32_t N) : fKern(K)
    {
        SetEingangsAnz(N);
        SetAusgangsAnz(1);
    }
    TLogikKern LogikKern() const override { return fKern; }
    void Simuliere() override
    {
        ++Aufrufe;
        bool r = fKern == TLogikKern::Und || fKern == TLogikKern::Nand;
        for (int32_t i = 0; i < EingangsAnz(); ++i) {
            const bool e = GetBoolean(i);
            switch (fKern) {
            case TLogikKern::Und:
            case TLogikKern::Nand:
                r = r && e;
                break;
            case TLogikKern::Exor:
                r = r != e;
                break;
            default:
                r = r || e;
                break;
            }
        }
        SetBoolean(0, fKern == TLogikKern::Nand || fKern == TLogikKern::Nor ? !r : r);
    }
    int Aufrufe = 0;

private:
    TLogikKern fKern;
};

TEST_F(Simulation, GatesInTheLoopGiveWhatTheirSimuliereGives)
{
    const long double werte[] = {0.0L, 5.0L, 2.5L, 2.4999L, -3.0L, 1e300L,
                                 std::numeric_limits<long double>::infinity(),
                                 std::numeric_limits<long double>::quiet_NaN()};
    std::mt19937 zufall(7);
    for (bool gepuffert : {false, true})
        for (TLogikKern kern :
             {TLogikKern::Und, TLogikKern::Nand, TLogikKern::Oder, TLogikKern::Nor, TLogikKern::Exor})
            for (int32_t n : {0, 1, 2, 3, 6}) {
                SCOPED_TRACE(testing::Message() << gepuffert << " " << int(kern) << " " << n);
                NetzTestKreise kreise;
                TPlatine p;
                auto* g = NetzTestKreise::Setzen(p, new SimTestGatter(kern, n), QPoint(4000, 4000));
                g->A_Pin[0]->Invertiert = zufall() % 2;
                std::vector<NetzTestBauteil*> quellen;
                for (int32_t i = 0; i < n; ++i) {
                    g->E_Pin[size_t(i)]->Invertiert = zufall() % 2;
                    if (i == 1)
                        continue; // open
                    auto* q = NetzTestKreise::Setzen(p, new NetzTestBauteil(0, 1), QPoint(400, 400 + i * 400));
                    quellen.push_back(q);
                    TBauteilPin* treiber = q->A_Pin[0];
                    if (gepuffert) {
                        // Read through another gate (EXOR of one input passes it on), whose
                        // output the loop knows cannot turn into a text pin, unless labelled so.
                        auto* puffer = NetzTestKreise::Setzen(p, new SimTestGatter(TLogikKern::Exor, 1),
                                                              QPoint(2000, 400 + i * 400));
                        NetzTestKreise::Draht(p, q->A_Pin[0], puffer->E_Pin[0]);
                        treiber = puffer->A_Pin[0];
                        if (i == 2)
                            treiber->Text = QStringLiteral("$T");
                    } else if (i == 2) {
                        treiber->Text = QStringLiteral("$T"); // a text output
                    }
                    NetzTestKreise::Draht(p, treiber, g->E_Pin[size_t(i)]);
                }
                ASSERT_TRUE(p.SimulationVorbereiten());
                for (int runde = 0; runde < 200; ++runde) {
                    for (NetzTestBauteil* q : quellen) {
                        if (q->A_Pin[0]->Text.istText())
                            q->SetString(0, zufall() % 2 ? QStringLiteral("True") : QString::number(int(zufall() % 7)));
                        else
                            q->A_Pin[0]->Value = werte[zufall() % std::size(werte)];
                    }
                    // The gate comes first in the list: the second pass sees the buffers settled.
                    p.Simuliere();
                    p.Simuliere();
                    const long double imLauf = g->A_Pin[0]->Value;
                    g->Simuliere();
                    ASSERT_EQ(imLauf, g->A_Pin[0]->Value) << runde;
                }
                EXPECT_EQ(g->Aufrufe, 200) << "the pass never called it";
            }
}

TEST_F(Simulation, GatesThatMayChangeOrShareTheirNetRunTheirOwnSimuliere)
{
    auto* frei = NetzTestKreise::Setzen(haupt, new SimTestGatter(TLogikKern::Und, 2), QPoint(400, 400));
    auto* einstellbar = NetzTestKreise::Setzen(haupt, new SimTestGatter(TLogikKern::Und, 2), QPoint(1200, 400));
    einstellbar->RunTimeEditable = true;
    auto* geteilt = NetzTestKreise::Setzen(haupt, new SimTestGatter(TLogikKern::Oder, 2), QPoint(2000, 400));
    auto* zweiter = teil(0, 1, QPoint(2800, 400));
    NetzTestKreise::Draht(haupt, geteilt->A_Pin[0], zweiter->A_Pin[0]);
    ASSERT_TRUE(haupt.SimulationVorbereiten());
    haupt.Simuliere();
    EXPECT_EQ(frei->Aufrufe, 0);
    EXPECT_EQ(einstellbar->Aufrufe, 1);
    EXPECT_EQ(geteilt->Aufrufe, 1);
    // The shared net still combines: the OR of open inputs is high, driven onto both.
    EXPECT_EQ(zweiter->A_Pin[0]->Value, 5.0L);
}

// During a run the outputs' values live in the run's table. A component taken off the sheet
// keeps its value when the next preparation frees that table, and one deleted during the run
// leaves nothing behind for the table to touch.
TEST_F(Simulation, OutputValuesOutliveTheTableOfTheirRun)
{
    auto* bleibt = teil(0, 1, QPoint(400, 400));
    auto* geht = new NetzTestBauteil(0, 1);
    auto* geloescht = new NetzTestBauteil(0, 1);
    for (TIOBauteil* b : {static_cast<TIOBauteil*>(geht), static_cast<TIOBauteil*>(geloescht)}) {
        b->Schaltung = &haupt; // on the list only: no wires, nothing else refers to it
        haupt.BauteilListe.push_back(b);
    }
    ASSERT_TRUE(haupt.SimulationVorbereiten());
    bleibt->SetExtended(0, 3.25L);
    geht->SetExtended(0, 7.5L);
    geloescht->SetExtended(0, 1.0L);
    haupt.BauteilListe.pop_back();
    delete geloescht;
    haupt.BauteilListe.pop_back();

    ASSERT_TRUE(haupt.SimulationVorbereiten());
    EXPECT_EQ(bleibt->A_Pin[0]->Value, 3.25L);
    const TBauteilPin& pin = *geht->A_Pin[0];
    const auto* ort = reinterpret_cast<const char*>(&pin.Value.Ref());
    EXPECT_TRUE(ort >= reinterpret_cast<const char*>(&pin) && ort < reinterpret_cast<const char*>(&pin + 1))
        << "the value still lies in the freed table";
    EXPECT_EQ(pin.Value, 7.5L);
    delete geht;
}

TEST_F(Simulation, AHeadlessCircuitRunsForNPasses)
{
    NetzTestBauteil* w = wechsler(QPoint(400, 400));
    auto* zaehler = teil(1, 0, QPoint(1200, 400));
    int flanken = 0;
    bool alt = false;
    zaehler->Aktion = [&](NetzTestBauteil& b) {
        const bool jetzt = b.GetBoolean(0);
        flanken += jetzt && !alt;
        alt = jetzt;
    };
    NetzTestKreise::Draht(haupt, w->A_Pin[0], zaehler->E_Pin[0]);
    ASSERT_TRUE(haupt.SimulationVorbereiten());
    for (int i = 0; i < 1000; ++i)
        haupt.Simuliere();
    EXPECT_EQ(flanken, 500);
    haupt.SimulationStop();
    EXPECT_EQ(zaehler->Stops, 1);
}

// --- redraws ---

class SimulationNeuZeichnen : public Simulation {
protected:
    SimulationNeuZeichnen()
    {
        NetzTestBauteil* w = wechsler(QPoint(400, 400));
        auto* leser = teil(1, 0, QPoint(1200, 400));
        draht = NetzTestKreise::Draht(haupt, w->A_Pin[0], leser->E_Pin[0]);
        makro = k.Makro(haupt, 2, QPoint(400, 2000));
        wechsler(QPoint(400, 1600), &NetzTestKreise::Innen(makro));
        haupt.Sichtbar = true;
        haupt.WillsteHilo = true;
        haupt.WillstePinStatus = true;
        for (TPlatine* p : {&haupt, &NetzTestKreise::Innen(makro)}) {
            p->OnNeuZeichnenBereich = [this, p](const TRect&) { ++bereiche[p]; };
            p->OnNeuZeichnenAlles = [this, p] { ++alles[p]; };
        }
        EXPECT_TRUE(haupt.SimulationVorbereiten());
        haupt.IdleCount = 0;
        bereiche.clear();
        alles.clear();
    }

    TSegment* draht = nullptr;
    TMakro* makro = nullptr;
    std::map<TPlatine*, int> bereiche;
    std::map<TPlatine*, int> alles;
};

TEST_F(SimulationNeuZeichnen, AtSixtyPassesASecondOnlyTheClockPassRedraws)
{
    SimFrequenz = 60;
    for (int i = 0; i < 300; ++i)
        haupt.Simuliere();
    EXPECT_EQ(bereiche[&haupt], 0);
    EXPECT_EQ(alles[&haupt], 0);
    haupt.Takt();
    EXPECT_EQ(alles[&haupt], 1);                 // every pin state
    EXPECT_GT(bereiche[&haupt], 0);              // the wires whose level changed
    EXPECT_EQ(draht->SegmentPot, bauteil_detail::PegelHoch(draht->PotentialPtr->Value));
}

TEST_F(SimulationNeuZeichnen, AtFiftySevenHundredEveryHundredthPassRedraws)
{
    SimFrequenz = 5700;
    for (int i = 1; i <= 350; ++i) {
        haupt.Simuliere();
        EXPECT_EQ(alles[&haupt], i / 100) << i;
        const bool pegel = bauteil_detail::PegelHoch(draht->PotentialPtr->Value);
        if (i % 100 == 0) {
            EXPECT_EQ(draht->SegmentPot, pegel);
        } else if (i % 100 == 1) {
            EXPECT_NE(draht->SegmentPot, pegel); // flipped since
        }
    }
    // A macro's circuit is redrawn on the same passes once it is shown.
    EXPECT_EQ(alles[&NetzTestKreise::Innen(makro)], 0);
    NetzTestKreise::Innen(makro).Sichtbar = true;
    haupt.IdleCount = 0;
    for (int i = 0; i < 200; ++i)
        haupt.Simuliere();
    EXPECT_EQ(alles[&NetzTestKreise::Innen(makro)], 2);

    // A rate measured anew, with the count set back as the clock pass does: every 10th pass.
    SimFrequenz = 570;
    haupt.IdleCount = 7;
    alles.clear();
    for (int i = 0; i < 35; ++i) // counts 8 .. 42
        haupt.Simuliere();
    EXPECT_EQ(alles[&haupt], 4);
}

TEST_F(SimulationNeuZeichnen, JustAboveSixtyEveryPassRedraws)
{
    SimFrequenz = 61;
    for (int i = 0; i < 10; ++i)
        haupt.Simuliere();
    EXPECT_EQ(alles[&haupt], 10);
    // Hidden, or with the displays off, nothing is redrawn.
    haupt.WillsteHilo = false;
    haupt.WillstePinStatus = false;
    bereiche.clear();
    alles.clear();
    for (int i = 0; i < 10; ++i)
        haupt.Simuliere();
    haupt.Takt();
    EXPECT_EQ(bereiche[&haupt] + alles[&haupt], 0);
}

TEST_F(SimulationNeuZeichnen, DisplaySwitchesReachEveryMacro)
{
    TPlatine& innen = NetzTestKreise::Innen(makro);
    haupt.HiloAnzeigen(false);
    haupt.PinStatusAnzeigen(true);
    for (TPlatine* p : {&haupt, &innen})
        for (TBauteil* b : p->BauteilListe) {
            EXPECT_FALSE(b->Simulation);
            EXPECT_TRUE(b->StatusZeichnen);
            EXPECT_FALSE(b->PinStatusZeichnenFlag);
        }
    EXPECT_EQ(alles[&haupt], 2); // shown: repainted
    EXPECT_EQ(alles[&innen], 0); // not shown
    haupt.HiloAnzeigen(true);
    EXPECT_TRUE(innen.BauteilListe.back()->Simulation);
}

// --- drivers that wait ---

class SimulationTreiber : public Simulation {
protected:
    SimulationTreiber()
    {
        SimSchnell = true;
        uhr = teil(0, 0, QPoint(400, 400), "U");
        uhr->Aktion = [this](NetzTestBauteil&) { fake.clock.advanceMs(1); };
        hw = NetzTestKreise::Setzen(haupt, new TBTHardware, QPoint(1200, 400));
        hw->SetzeTreiber(std::make_unique<NetzTestTreiber>());
        nach = teil(0, 0, QPoint(2000, 400), "N");
    }
    NetzTestTreiber& treiber() { return static_cast<NetzTestTreiber&>(*hw->Hardware); }
    // A driver that waits in its step and makes passes of the circuit from its wait's hook, as a
    // run binds it.
    void schlaeferMitPaessen();

    platform::ScopedFakeClock fake;
    NetzTestBauteil* uhr = nullptr;
    TBTHardware* hw = nullptr;
    NetzTestBauteil* nach = nullptr;
};

class SimTestSchlaefer : public NetzTestTreiber {
public:
    void MachEsJetzt() override
    {
        ++Schritte;
        mySleep(5);
    }
};

void SimulationTreiber::schlaeferMitPaessen()
{
    hw->SetzeTreiber(std::make_unique<SimTestSchlaefer>());
    treiber().OnSleeping = [this] { haupt.Simuliere(); };
}

// A driver with one input besides the test driver's output.
class EingangsTreiber : public NetzTestTreiber {
public:
    EingangsTreiber()
    {
        auto port = std::make_unique<TIOPort>();
        port->neuerPin(QStringLiteral("Eingang"), QStringLiteral("E0"), 0, 10, false)->Direction = pdInput;
        neuerPort(std::move(port));
        getPinListe();
    }
};

// A hardware component draws its pin levels also without the pin-status display: a level its
// driver reads changes on the screen while the run goes on, an unchanged one costs no redraw.
TEST_F(SimulationTreiber, AHardwareComponentsLevelsAreRedrawnWithoutThePinStatusDisplay)
{
    hw->SetzeTreiber(std::make_unique<EingangsTreiber>());
    ASSERT_EQ(hw->A_Pin.size(), 1u);
    TPin& eingang = *hw->Hardware->PortListe[1]->PinListe[0];
    int redraws = 0;
    haupt.OnNeuZeichnenBereich = [&](const TRect&) { ++redraws; };
    haupt.Sichtbar = true;
    haupt.WillsteHilo = false;
    haupt.WillstePinStatus = false;
    SimFrequenz = 61; // every pass is due for the display
    ASSERT_TRUE(haupt.SimulationVorbereiten());
    const auto zeichnen = [&] { hw->PegelGezeichnet(); }; // what its painting notes
    haupt.Simuliere();
    zeichnen();
    redraws = 0;
    for (int i = 0; i < 5; ++i)
        haupt.Simuliere();
    EXPECT_EQ(redraws, 0) << "levels as drawn";
    eingang.SetStatus(10);
    haupt.Simuliere();
    EXPECT_EQ(redraws, 1);
    zeichnen();
    haupt.Simuliere();
    EXPECT_EQ(redraws, 1);
    // The clock pass, which redraws at low pass rates, does the same.
    eingang.SetStatus(0);
    SimFrequenz = 20;
    haupt.Simuliere();
    EXPECT_EQ(redraws, 1);
    haupt.Takt();
    EXPECT_EQ(redraws, 2);
    haupt.SimulationStop();
    haupt.OnNeuZeichnenBereich = nullptr;
}

TEST_F(SimulationTreiber, ADriversWaitRunsPassesOfTheCircuitThatStepNoDriver)
{
    // The preparation binds the driver's wait to passes of the main circuit: while it waits 5 ms
    // (the first component moves the clock 1 ms a pass) the circuit makes five passes of its
    // own, in which the waiting driver is not stepped again; the stop unbinds it.
    hw->SetzeTreiber(std::make_unique<SimTestSchlaefer>());
    ASSERT_TRUE(haupt.SimulationVorbereiten());
    ASSERT_TRUE(treiber().OnSleeping);
    haupt.IdleCount = 0;
    haupt.Simuliere();
    EXPECT_EQ(haupt.IdleCount, 6);
    EXPECT_EQ(uhr->Paesse, 6);
    EXPECT_EQ(nach->Paesse, 6);
    EXPECT_EQ(treiber().Schritte, 1);
    EXPECT_FALSE(treiber().isSleeping);
    haupt.SimulationStop();
    EXPECT_FALSE(treiber().OnSleeping);
}

// The components of a pass share its instant, though the clock moves during the pass; a driver's
// wait inside the pass moves the instant on for what follows it.
TEST_F(SimulationTreiber, ComponentsOfAPassShareItsInstantUntilADriverWaits)
{
    std::vector<int64_t> gesehen, uhrZeit;
    uhr->Aktion = [&](NetzTestBauteil&) {
        uhrZeit.push_back(platform::passCounter());
        fake.clock.advanceMs(1);
    };
    nach->Aktion = [&](NetzTestBauteil&) { gesehen.push_back(platform::passCounter()); };
    ASSERT_TRUE(haupt.SimulationVorbereiten());
    const int64_t start = platform::perfCounter();
    haupt.Simuliere();
    ASSERT_EQ(gesehen.size(), 1u);
    EXPECT_EQ(uhrZeit[0], start);
    EXPECT_EQ(gesehen[0], start) << "the clock moved by 1 ms during the pass";
    EXPECT_EQ(platform::passCounter(), start + 10'000) << "outside a pass the clock is read";
    haupt.Simuliere();
    EXPECT_EQ(gesehen[1], start + 10'000);

    schlaeferMitPaessen();
    ASSERT_TRUE(haupt.SimulationVorbereiten());
    gesehen.clear();
    uhrZeit.clear();
    const int64_t vorher = platform::perfCounter();
    haupt.Simuliere();
    // Five nested passes, each a later instant, then the rest of the outer one after the wait.
    ASSERT_EQ(gesehen.size(), 6u);
    for (size_t i = 0; i + 1 < gesehen.size(); ++i)
        EXPECT_EQ(gesehen[i], vorher + int64_t(i + 1) * 10'000);
    EXPECT_EQ(gesehen.back(), platform::perfCounter());
}

// A component that makes its output a text pin inside a pass nested in a driver's wait: the
// nested pass and the rest of the outer one read the text (low) where the value says high, from
// gates compiled anew under the outer pass.
TEST_F(SimulationTreiber, ALabelChangedInANestedPassHoldsForTheRestOfTheOuterPass)
{
    schlaeferMitPaessen();
    auto* quelle = teil(0, 1, QPoint(400, 1200), "S");
    int aufrufe = 0;
    quelle->Aktion = [&aufrufe](NetzTestBauteil& b) {
        if (++aufrufe == 3) {
            b.A_Pin[0]->Text = QStringLiteral("$S");
            b.SetString(0, QStringLiteral("0"));
        }
        b.A_Pin[0]->Value = 5.0L;
    };
    std::vector<SimTestGatter*> gatter;
    for (int i = 0; i < 4; ++i) {
        auto* g = NetzTestKreise::Setzen(haupt, new SimTestGatter(TLogikKern::Und, 2), QPoint(400 + i * 800, 2000));
        NetzTestKreise::Draht(haupt, quelle->A_Pin[0], g->E_Pin[0]);
        gatter.push_back(g);
    }
    ASSERT_TRUE(haupt.SimulationVorbereiten());
    for (SimTestGatter* g : gatter)
        g->A_Pin[0]->Value = 1.0L;
    haupt.Simuliere();
    EXPECT_EQ(haupt.IdleCount, 6);
    EXPECT_EQ(aufrufe, 6);
    for (SimTestGatter* g : gatter)
        EXPECT_EQ(g->A_Pin[0]->Value, 0.0L);
}

TEST_F(SimulationTreiber, AStopStopsEveryComponentAndAResetStartsThemAgain)
{
    ASSERT_TRUE(haupt.SimulationVorbereiten());
    haupt.SimulationStop();
    EXPECT_EQ(treiber().Stops, 1);
    EXPECT_EQ(uhr->Stops, 1);
    // Reconfigured during a run: stop, then reset, and the passes go on with the same nets.
    haupt.RReset();
    EXPECT_EQ(treiber().Starts, 2);
    haupt.Simuliere();
    EXPECT_EQ(uhr->Paesse, 1);
}

// --- errors inside a pass ---

struct SimFehlerFall {
    const char* Name;
    bool Verschachtelt; // thrown inside a pass that a waiting driver runs
    bool ImTakt;        // thrown in the clock pass
    bool MitMeldung;    // the main window listens
};

class SimulationFehler : public SimulationTreiber, public ::testing::WithParamInterface<SimFehlerFall> {};

TEST_P(SimulationFehler, StopsTheRunCleanlyAndIsReported)
{
    const SimFehlerFall f = GetParam();
    if (f.Verschachtelt)
        schlaeferMitPaessen();
    auto* fehler = teil(1, 0, QPoint(400, 1200), "F");
    const auto werfen = [&](NetzTestBauteil& b) {
        if (haupt.IdleCount >= (f.Verschachtelt ? 3 : 1))
            b.GetBoolean(5); // no such input
    };
    if (f.ImTakt) {
        fehler->WillsteTakt = true;
        fehler->TaktAktion = werfen;
    } else {
        fehler->Aktion = werfen;
    }
    std::vector<QString> meldungen;
    if (f.MitMeldung)
        haupt.OnSimulationsFehler = [&](const QString& m) {
            meldungen.push_back(m);
            haupt.SimulationStop(); // as the main window does
        };
    ASSERT_TRUE(haupt.SimulationVorbereiten());
    haupt.IdleCount = 0;
    haupt.Simuliere();
    if (f.ImTakt)
        haupt.Takt();

    // Reported once, naming the component and the fault.
    EXPECT_TRUE(haupt.SimulationsFehler.contains(QStringLiteral("(F%1)").arg(fehler->PRIndex())))
        << haupt.SimulationsFehler.toStdString();
    EXPECT_TRUE(haupt.SimulationsFehler.contains(QStringLiteral("Listenindex")));
    if (f.MitMeldung) {
        EXPECT_EQ(meldungen, std::vector<QString>{haupt.SimulationsFehler});
    }
    // Everything stopped, the drivers no longer run passes.
    for (NetzTestBauteil* b : {uhr, nach, fehler})
        EXPECT_EQ(b->Stops, 1) << b->Praefix.toStdString();
    EXPECT_EQ(treiber().Stops, 1);
    EXPECT_FALSE(haupt.BearbeitungGesperrt());
    // The pass around a failed nested one did not go on past the waiting driver.
    if (f.Verschachtelt && !f.ImTakt) {
        EXPECT_EQ(nach->Paesse, 2);
    }
    // Nothing runs any more until the next preparation.
    const int vorher = uhr->Paesse;
    haupt.Simuliere();
    haupt.Takt();
    EXPECT_EQ(uhr->Paesse, vorher);
    fehler->Aktion = nullptr;
    fehler->TaktAktion = nullptr;
    ASSERT_TRUE(haupt.SimulationVorbereiten());
    haupt.Simuliere();
    EXPECT_GT(uhr->Paesse, vorher);
    EXPECT_TRUE(haupt.SimulationsFehler.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, SimulationFehler,
    ::testing::Values(SimFehlerFall{"Pass", false, false, true}, SimFehlerFall{"PassAllein", false, false, false},
                      SimFehlerFall{"Verschachtelt", true, false, true},
                      SimFehlerFall{"VerschachteltAllein", true, false, false},
                      SimFehlerFall{"Takt", false, true, true}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
