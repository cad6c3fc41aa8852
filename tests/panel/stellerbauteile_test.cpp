/*
 * Runs the components behind knobs, sliders, hex selector, joystick and thumbwheel in a small
 * circuit and checks what their output pins carry. A test creates a component, which gets its
 * front element on the surface, starts the circuit, sets the element as a user would and lets a
 * pass carry the value to the pins. Pins are stored from the bottom up, so the helpers count them
 * from the top. Start and stop matter as well: they decide which outputs are written again and
 * when queued wheel steps are dropped.
 */
#include "panel/stellerbauteile.h"

#include "../components/logic/schaltkreis_testhelper.h"
#include "core/klassenregister.h"
#include "panel/elementklassen.h"
#include "panel/elements/hexinput.h"
#include "panel/elements/joystick.h"
#include "panel/elements/poti.h"
#include "panel/elements/raendel.h"
#include "panel/elements/slider.h"
#include "panel_testsupport.h"

namespace {

class StellerBauteile : public ::testing::Test {
protected:
    // Runs once before the first fixture is built; the registration test creates the components by
    // class name and relies on it.
    static void SetUpTestSuite() { RegisterStellerBauteile(); }

    StellerBauteile()
    {
        flaeche.resize(400, 300);
        flaeche.show();
    }

    template <class T, class... A> T& Neu(A&&... a)
    {
        T& b = s.Neu<T>(std::forward<A>(a)...);
        FrontElementEinrichten(b, flaeche);
        // Repeated for each new component, so the surface is in run mode after the last one too.
        flaeche.SetEditing(false);
        return b;
    }

    // Output k-th from the top.
    static TBauteilPin& Aus(TIOBauteil& b, size_t k) { return *b.A_Pin[b.A_Pin.size() - 1 - k]; }
    static QStringList Namen(TIOBauteil& b)
    {
        QStringList n;
        for (size_t k = 0; k < b.A_Pin.size(); ++k)
            n << Aus(b, k).Text;
        // Top to bottom, the reverse of the order in A_Pin: the hex selector's "$" comes first
        // although it is the last pin stored.
        return n;
    }

    PanelGlobals globals;
    TDesign flaeche;
    Schaltkreis s;
};

TEST_F(StellerBauteile, RegisteredOnTheirPageWithPinsAndElements)
{
    struct Fall {
        const char* klasse;
        const char* element;
        QStringList aus;
    };
    const Fall faelle[] = {
        {"TBTPoti", "TPoti", {QString()}},
        {"TBTSlider", "TSlider", {QString()}},
        {"TBTDPoti", "TDPoti", {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"}},
        {"TBTDSlider", "TDSlider", {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"}},
        {"TBTHexInput", "THexInput", {"$", "D0", "D1", "D2", "D3"}},
        {"TBTJoyst", "TFPJoystick", {"X", "Y", "MOV"}},
        {"TBTRaendel", "TFPRaendel", {"U/D", "|CLK"}},
    };
    for (const Fall& f : faelle) {
        std::unique_ptr<TBauteil> neu = ErzeugeBauteil(QString::fromLatin1(f.klasse));
        // The cast to a reference throws if the class is not a TIOBauteil, which fails the test
        // instead of going on with a null pointer.
        auto& b = dynamic_cast<TIOBauteil&>(*neu);
        EXPECT_EQ(b.FrontplattenTyp, QString::fromLatin1(f.element));
        EXPECT_EQ(b.EingangsAnz(), 0);
        EXPECT_EQ(Namen(b), f.aus) << f.klasse;
        EXPECT_TRUE(ElementKlassen().Contains(QString::fromLatin1(f.element))) << f.element;
    }
}

TEST_F(StellerBauteile, DigitalKnobAndSliderAreSwitchedToDigitalModeByTheBinding)
{
    // The flag picks the element: false gives a knob, true a slider. Eight outputs carry the codes
    // 0 to 255, hence the resolution checked below.
    auto& p = Neu<TBTDigitalSteller>(false);
    auto& sl = Neu<TBTDigitalSteller>(true);
    ASSERT_NE(p.Poti(), nullptr);
    ASSERT_NE(sl.Slider(), nullptr);
    EXPECT_TRUE(p.Poti()->BisteDigital());
    EXPECT_EQ(p.Poti()->getAufloesung(), 255);
    EXPECT_EQ(sl.Slider()->FMaxWert, 255);
    // A plain knob element bound to the digital component is switched too.
    TPoti plain;
    p.ElementEinrichten(plain);
    EXPECT_TRUE(plain.BisteDigital());
}

TEST_F(StellerBauteile, OutputsOfTheValueComponents)
{
    auto& dp = Neu<TBTDigitalSteller>(false);
    auto& hex = Neu<TBTHexInput>();
    auto& poti = Neu<TBTPoti>();
    auto& joy = Neu<TBTJoyst>();
    s.Start();
    // Digital knob at 200.5: code 200 (ties to even): D3, D6, D7.
    dp.Poti()->setRendwert(510);
    // One step is worth 510 / 255 = 2, so position 100 gives exactly 200. Odd or broken values
    // cannot be reached by stepping, which is why fWert is then written directly.
    dp.Poti()->SetStellung(100);
    ASSERT_DOUBLE_EQ(dp.Poti()->GetWert(), 200.0);
    dp.Poti()->fWert = 200.5; // between two steps, as a value law can give
    TBTDigitalSteller& d = dp;
    d.Simuliere();
    QString bits;
    // The string starts with D0, so the lowest bit is on the left: 200 = 8 + 64 + 128 sets places
    // 3, 6 and 7. Rounding up to 201 would set D0 as well.
    for (int b = 0; b < 8; ++b)
        bits += Aus(d, size_t(b)).Value >= 2.5L ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_EQ(bits, QStringLiteral("00010011"));
    // The hex selector at 11: "$" = "B", D0, D1, D3.
    hex.Eingabe()->SetStand(11);
    s.Pass();
    EXPECT_EQ(Aus(hex, 0).StringValue(), QStringLiteral("B"));
    QString hbits;
    for (int b = 1; b <= 4; ++b)
        hbits += Aus(hex, size_t(b)).Value >= 2.5L ? QLatin1Char('1') : QLatin1Char('0');
    // 11 = 1 + 2 + 8, again with D0 on the left; the loop starts at 1 to skip the "$" pin.
    EXPECT_EQ(hbits, QStringLiteral("1101"));
    poti.Poti()->setWert(25);
    s.Pass();
    EXPECT_EQ(poti.A_Pin[0]->Zahl(), 25.0L);
    joy.Joystick()->SetWert({-50, 100});
    joy.Joystick()->Moving = true;
    s.Pass();
    EXPECT_EQ(Aus(joy, 0).Zahl(), -50.0L);
    EXPECT_EQ(Aus(joy, 1).Zahl(), 100.0L);
    EXPECT_GE(Aus(joy, 2).Value, 2.5L);
    s.Stop();
}

// Counts the writes to an output pin: the value is set to a marker after each pass.
TEST_F(StellerBauteile, OutputsAreWrittenOnlyOnChangeAndAfterReset)
{
    auto& hex = Neu<TBTHexInput>();
    auto& sl = Neu<TBTSlider>();
    auto& dp = Neu<TBTDigitalSteller>(false);
    s.Start();
    // The first pass after Reset writes even 0.
    Aus(hex, 4).Value = 99;
    // 99 is a value none of these outputs produces here; if it is still there after a pass, the
    // pin was not written.
    sl.A_Pin[0]->Value = 99;
    s.Pass();
    EXPECT_EQ(Aus(hex, 4).Value, 0.0L);
    EXPECT_EQ(sl.A_Pin[0]->Value, 0.0L);
    // A constant slider writes once per run.
    sl.A_Pin[0]->Value = 99;
    s.Pass();
    s.Pass();
    EXPECT_EQ(sl.A_Pin[0]->Value, 99.0L);
    s.Stop();
    // The digital knob keeps its last code across runs; the slider writes again.
    Aus(dp, 0).Value = 99;
    sl.A_Pin[0]->Value = 99;
    s.Start();
    s.Pass();
    // The code is the same as in the first run, so the new start alone does not make the knob
    // write; the slider forgets its last value at the start and does.
    EXPECT_EQ(Aus(dp, 0).Value, 99.0L);
    EXPECT_EQ(sl.A_Pin[0]->Value, 0.0L);
    s.Stop();
}

TEST_F(StellerBauteile, ThumbwheelStepsBecomePulsesOfSixPasses)
{
    auto& r = Neu<TBTRaendel>();
    TFPRaendel& e = *r.Rad();
    s.Start();
    // Runs the given number of passes and notes one letter per pass for each output, read after
    // the pass.
    const auto spur = [&](int Paesse) {
        QString clk, ud;
        for (int i = 0; i < Paesse; ++i) {
            s.Pass();
            clk += Aus(r, 1).Value >= 2.5L ? QLatin1Char('H') : QLatin1Char('L');
            ud += Aus(r, 0).Value >= 2.5L ? QLatin1Char('U') : QLatin1Char('D');
        }
        return std::pair{clk, ud};
    };
    EXPECT_EQ(spur(5).first, QStringLiteral("LLLLL")) << "no steps, no pulse";
    e.StepUp();
    e.StepUp();
    e.StepUp();
    // A step takes 12 passes, six high and six low, so three queued steps fill 36 passes and leave
    // the queue empty.
    auto [clk, ud] = spur(36);
    EXPECT_EQ(clk, QStringLiteral("HHHHHHLLLLLL").repeated(3));
    EXPECT_EQ(ud, QString(36, QLatin1Char('U')));
    EXPECT_TRUE(e.WheelEvents.empty());
    e.StepUp();
    e.StepDown();
    // Two steps in opposite directions stay separate pulses and do not cancel out; U/D holds its
    // level for the full 12 passes of its step.
    std::tie(clk, ud) = spur(24);
    EXPECT_EQ(clk, QStringLiteral("HHHHHHLLLLLL").repeated(2));
    EXPECT_EQ(ud, QString(12, QLatin1Char('U')) + QString(12, QLatin1Char('D')))
        << "U/D switches with the second rising edge";
    // No pass follows this step, so only the stop can have emptied the queue.
    e.StepUp();
    s.Stop();
    EXPECT_TRUE(e.WheelEvents.empty()) << "the queue goes at the end of a run";
}

} // namespace
