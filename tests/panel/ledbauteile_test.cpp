/*
 * Tests the LED, duo LED, RGB LED and lamp components together with the panel elements they
 * control. A source sets the input levels, a pass carries them to the element, and the tests read
 * the element's state and its count of repaints, which must grow only when something changes. In
 * the other direction, mouse events on an LED reach its sensor outputs with the next pass. Further
 * tests cover the settings dialog, names by language, records and the circuit symbol.
 */
#include "panel/ledbauteile.h"

#include "../components/logic/schaltkreis_testhelper.h"
#include "core/klassenregister.h"
#include "panel/bedienbauteil.h"
#include "panel/elements/iagaloled.h"
#include "panel/elements/plampe.h"
#include "panel/elements/pled.h"
#include "panel_testsupport.h"

#include <QPainter>

namespace {

// A run-mode panel surface with the circuit whose components own elements on it.
class LedBauteile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterBedienBauteile(); }

    LedBauteile()
    {
        flaeche.resize(400, 300);
        flaeche.show();
    }

    // The element is made right after the component, so Led() and Lampe() can be used at once. Run
    // mode is set again after each new element.
    template <class T> T& Neu()
    {
        T& b = s.Neu<T>();
        FrontElementEinrichten(b, flaeche);
        flaeche.SetEditing(false);
        return b;
    }

    // Destroyed from the bottom up: the components go before the surface their elements lie on,
    // and the globals last.
    PanelGlobals globals;
    TDesign flaeche;
    Schaltkreis s;
};

TEST_F(LedBauteile, RegisteredWithTheirElements)
{
    for (const char* n : {"TBTLed", "TBTDuoLED", "TBTRGB_LED", "TBTLampe"})
        EXPECT_TRUE(BauteilKlassen().Contains(QString::fromLatin1(n))) << n;
    const std::pair<TIOBauteil*, const char*> faelle[] = {
        {&Neu<TBTLed>(), "TPLED"}, {&Neu<TBTDuoLED>(), "TDuoLED"}, {&Neu<TBTRGB_LED>(), "TRGBLED"},
        {&Neu<TBTLampe>(), "TPLampe"}};
    for (const auto& [b, klasse] : faelle) {
        auto* el = dynamic_cast<TFP_Element*>(b->FrontplattenPointer());
        ASSERT_NE(el, nullptr) << klasse;
        EXPECT_EQ(el->KlassenName(), QString::fromLatin1(klasse));
        // Each component is the first of its kind on this surface, so its name is the prefix with
        // a 1, such as "LED1".
        EXPECT_EQ(el->Bezeichner, b->Praefix + QStringLiteral("1"));
        EXPECT_EQ(el->Bauteil, b);
        EXPECT_EQ(el->Designer, &flaeche);
        EXPECT_EQ(el->parentWidget(), &flaeche);
    }
}

TEST_F(LedBauteile, PassWithoutElement)
{
    auto& led = Neu<TBTLed>();
    led.SetAusgangsAnz(3);
    // Takes the element away while the component stays in the circuit, so the pass below has to
    // cope with a null Led().
    FrontElementEntfernen(led);
    EXPECT_EQ(led.Led(), nullptr);
    s.Start();
    s.Pass();
    EXPECT_FALSE(Schaltkreis::Pegel(led, 2));
    s.Stop();
}

TEST_F(LedBauteile, LedFollowsItsInputAndWritesOnlyChanges)
{
    auto& offen = Neu<TBTLed>();
    auto& inv = Neu<TBTLed>();
    inv.E_Pin[0]->Invertiert = true;
    auto& led = Neu<TBTLed>();
    SkQuelle& q = s.Quelle();
    Schaltkreis::Verbinde(q, 0, led, 0);
    q.Setze(0, true);
    s.Start();
    // Counted after Start, because starting may repaint the element itself. Ten passes with the
    // same level may then add just one repaint.
    const uint32_t nachReset = led.Led()->NeuZeichnungen;
    for (int i = 0; i < 10; ++i)
        s.Pass();
    EXPECT_TRUE(offen.Led()->Eingeschaltet()) << "an open input reads high";
    EXPECT_FALSE(inv.Led()->Eingeschaltet());
    EXPECT_TRUE(led.Led()->Eingeschaltet());
    EXPECT_EQ(led.Led()->NeuZeichnungen, nachReset + 1);
    q.Setze(0, false);
    s.Pass();
    s.Pass();
    EXPECT_FALSE(led.Led()->Eingeschaltet());
    EXPECT_EQ(led.Led()->NeuZeichnungen, nachReset + 2);

    // Lit again before the stop, since an LED that is already dark could not show that stopping
    // switches it off.
    q.Setze(0, true);
    s.Pass();
    s.Stop();
    EXPECT_FALSE(led.Led()->Eingeschaltet()) << "off after the run";
    EXPECT_FALSE(offen.Led()->Eingeschaltet());
}

TEST_F(LedBauteile, SensorOutputsFromTheDialog)
{
    SkriptDialog d;
    auto& led = Neu<TBTLed>();
    EXPECT_EQ(led.AusgangsAnz(), 0);
    // The script ticks the box in the dialog that ShowDlg opens, and the second argument decides
    // between OK and Cancel. It has to be set before each ShowDlg.
    d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TCheckProp>(sh, QStringLiteral("Sensorausgänge"))->SetChecked(true); },
             true);
    EXPECT_EQ(led.ShowDlg(), 1);
    EXPECT_EQ(d.helpContext, 18005);
    ASSERT_EQ(led.AusgangsAnz(), 3);
    EXPECT_EQ(led.A_Pin[2]->Text.str(), QStringLiteral("L")); // top
    EXPECT_EQ(led.A_Pin[1]->Text.str(), QStringLiteral("R"));
    EXPECT_EQ(led.A_Pin[0]->Text.str(), QStringLiteral("S"));
    EXPECT_TRUE(led.E_Pin[0]->Text.isEmpty());

    // Cancel keeps them; switching off removes them.
    d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TCheckProp>(sh, QStringLiteral("Sensorausgänge"))->SetChecked(false); },
             false);
    led.ShowDlg();
    EXPECT_EQ(led.AusgangsAnz(), 3);
    d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TCheckProp>(sh, QStringLiteral("Sensorausgänge"))->SetChecked(false); },
             true);
    led.ShowDlg();
    EXPECT_EQ(led.AusgangsAnz(), 0);
}

TEST_F(LedBauteile, SensorOutputsReportTheMouse)
{
    auto& led = Neu<TBTLed>();
    led.SetAusgangsAnz(3);
    TPLED* el = led.Led();
    // The element is 20 x 20 pixels, so the hover at (6, 6) is on it and the one at (30, 5) is off
    // it.
    el->SetBounds(100, 100, 20, 20);
    QWidget versteck;
    HiddenPanel = &versteck;
    s.Start();
    s.Pass();
    EXPECT_FALSE(Schaltkreis::Pegel(led, 2));

    PanelPress(el, QPoint(5, 5));
    PanelHover(el, QPoint(6, 6));
    s.Pass();
    // Output 2 follows the left button, 1 the right button and 0 the mouse being over the element.
    // They change only with the pass after the event.
    EXPECT_TRUE(Schaltkreis::Pegel(led, 2)) << "L";
    EXPECT_FALSE(Schaltkreis::Pegel(led, 1)) << "R";
    EXPECT_TRUE(Schaltkreis::Pegel(led, 0)) << "S";
    PanelRelease(el, QPoint(5, 5));
    s.Pass();
    EXPECT_FALSE(Schaltkreis::Pegel(led, 2));

    PanelPress(el, QPoint(5, 5), {}, Qt::RightButton);
    s.Pass();
    EXPECT_TRUE(Schaltkreis::Pegel(led, 1));
    PanelRelease(el, QPoint(5, 5), {}, Qt::RightButton);
    PanelHover(el, QPoint(30, 5)); // off the element
    s.Pass();
    EXPECT_FALSE(Schaltkreis::Pegel(led, 0));

    // Another page comes up while the button is held: the parked LED reports nothing.
    PanelPress(el, QPoint(5, 5));
    PanelHover(el, QPoint(6, 6));
    // Moving the element to the hidden panel is what a page change does. No release event will
    // come, so the held button must be forgotten here or the output would stay high.
    el->setParent(&versteck);
    s.Pass();
    EXPECT_FALSE(Schaltkreis::Pegel(led, 2));
    EXPECT_FALSE(Schaltkreis::Pegel(led, 1));
    EXPECT_FALSE(Schaltkreis::Pegel(led, 0));
    EXPECT_FALSE(el->LeftMouseIsDown);
    // A QWidget deletes its children. The element has to leave versteck before that local widget
    // is destroyed at the end of the test.
    el->setParent(&flaeche);
}

TEST_F(LedBauteile, DuoLedStates)
{
    auto& duo = Neu<TBTDuoLED>();
    SkQuelle& q = s.Quelle(2);
    Schaltkreis::Verbinde(q, 0, duo, 0);
    Schaltkreis::Verbinde(q, 1, duo, 1);
    EXPECT_EQ(duo.E_Pin[0]->Text.str(), QStringLiteral("L1"));
    EXPECT_EQ(duo.E_Pin[1]->Text.str(), QStringLiteral("L2"));
    s.Start();
    TPLED* el = duo.Led();
    const uint32_t n = el->NeuZeichnungen;
    s.Pass(); // both low and already 0: no call
    EXPECT_EQ(el->NeuZeichnungen, n);
    // The state is L1 plus twice L2, so both inputs high give 3. The four rows are four changes
    // and cost exactly four repaints.
    const std::tuple<bool, bool, uint8_t> faelle[] = {{true, false, 1}, {false, true, 2}, {true, true, 3}, {false, false, 0}};
    for (const auto& [l1, l2, zustand] : faelle) {
        q.Setze(0, l1);
        q.Setze(1, l2);
        s.Pass();
        EXPECT_EQ(el->DuoLEDStatus(), zustand);
        EXPECT_EQ(duo.Zustand, zustand);
    }
    EXPECT_EQ(el->NeuZeichnungen, n + 4);
    q.Setze(0, true);
    s.Pass();
    s.Stop();
    EXPECT_EQ(el->StatusFarbe(), qRgb(0x80, 0x80, 0x80)) << "no colour after the run";
}

TEST_F(LedBauteile, RgbLedColour)
{
    // 5 V is full scale and red sits in the low byte: 5.0 gives 0xFF, 2.5 gives 127.5 and rounds
    // to 128 or 0x80. Values beyond the range are clamped, and NaN counts as 0.
    EXPECT_EQ(TBTRGB_LED::Farbe(5.0L, 2.5L, 0.0L), 0x0080FFu);
    EXPECT_EQ(TBTRGB_LED::Farbe(7.0L, 0, 0), 0x0000FFu);
    EXPECT_EQ(TBTRGB_LED::Farbe(-1.0L, 0, 0), 0u);
    EXPECT_EQ(TBTRGB_LED::Farbe(std::numeric_limits<long double>::quiet_NaN(), 0, 5), 0xFF0000u);
    EXPECT_EQ(TBTRGB_LED::Farbe(0, 0, 0.5L / 255 * 5), 0u) << "one half rounds to the even 0";

    auto& rgb = Neu<TBTRGB_LED>();
    SkQuelle& q = s.Quelle(3);
    for (int i = 0; i < 3; ++i)
        Schaltkreis::Verbinde(q, i, rgb, i);
    q.SetzeWert(0, 5.0L);
    q.SetzeWert(1, 2.5L);
    q.SetzeWert(2, 0.0L);
    s.Start();
    s.Pass();
    TPLED* el = rgb.Led();
    // qRgb has red in the high byte, so the component's 0x0080FF has to arrive with its bytes
    // swapped.
    EXPECT_EQ(el->RGBFarbe(), qRgb(255, 128, 0));
    EXPECT_EQ(el->StatusFarbe(), qRgb(255, 128, 0)) << "shown though never switched on";
    const uint32_t n = el->NeuZeichnungen;
    s.Pass();
    s.Pass();
    EXPECT_EQ(el->NeuZeichnungen, n);
}

TEST_F(LedBauteile, LampFollowsItsInput)
{
    auto& lampe = Neu<TBTLampe>();
    SkQuelle& q = s.Quelle();
    Schaltkreis::Verbinde(q, 0, lampe, 0);
    TPLampe* el = lampe.Lampe();
    el->Farbe = qRgb(0x80, 0x40, 0x20);
    q.SetzeWert(0, 2.5L);
    s.Start();
    s.Pass();
    // The new colour is looked at only after the next frame.
    NaechstesBild();
    // 2.5 V is half of full scale, so each part of 0x80, 0x40, 0x20 is halved. With -5 V below,
    // the amount counts and not the sign, which gives the full colour.
    EXPECT_EQ(el->Lampe->LedPlasticColor(), qRgb(0x40, 0x20, 0x10));
    EXPECT_TRUE(el->Eingeschaltet());
    q.SetzeWert(0, -5.0L);
    s.Pass();
    NaechstesBild();
    EXPECT_EQ(el->Lampe->LedPlasticColor(), qRgb(0x80, 0x40, 0x20));
}

TEST_F(LedBauteile, NamesAndPrefixesByLanguage)
{
    SkSprache sprache;
    const char* const bibo[3][4] = {{"LED", "Duo-LED", "RGB-LED", "Plastikleuchte"},
                                    {"LED", "Duo-LED", "RGB-LED", "Plastic lamp"},
                                    {"Led", "Led double", "Led RGB", "Lampe plastique"}};
    for (uint8_t spr = 0; spr < 3; ++spr) {
        // The language is switched before the components are created, so texts they take at
        // construction belong to it too.
        sprache.Setze(spr);
        TBTLed a;
        TBTDuoLED b;
        TBTRGB_LED c;
        TBTLampe d;
        const TIOBauteil* teile[] = {&a, &b, &c, &d};
        const char* praefixe[] = {"LED", "DLED", "RGB", "LA"};
        const int32_t hilfe[] = {18005, 18010, 18012, 18015};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(teile[i]->BiboName(), QString::fromUtf8(bibo[spr][i]));
            EXPECT_EQ(teile[i]->Praefix, QString::fromLatin1(praefixe[i])) << "the same in every language";
            EXPECT_EQ(teile[i]->HelpContext, hilfe[i]);
        }
    }
}

TEST_F(LedBauteile, RecordsRoundTripAndBadCountsAreRefused)
{
    TBTLed led;
    led.SetAusgangsAnz(3);
    led.setName(QStringLiteral("Warnung"));
    TBTLed led2;
    ASSERT_TRUE(SkLese(led2, SkSchreibe(led)));
    EXPECT_EQ(led2.AusgangsAnz(), 3);
    EXPECT_EQ(led2.getName(), QStringLiteral("Warnung"));
    EXPECT_EQ(led2.A_Pin[2]->Text.str(), QStringLiteral("L"));

    TBTDuoLED duo, duo2;
    EXPECT_TRUE(SkLese(duo2, SkSchreibe(duo)));
    TBTRGB_LED rgb, rgb2;
    EXPECT_TRUE(SkLese(rgb2, SkSchreibe(rgb)));
    TBTLampe la, la2;
    EXPECT_TRUE(SkLese(la2, SkSchreibe(la)));

    TBTLed kaputt;
    // The writer accepts the count; it is the reader that refuses an LED with two outputs or an
    // RGB LED with one input.
    kaputt.SetAusgangsAnz(2);
    TBTLed ziel;
    EXPECT_THROW(SkLese(ziel, SkSchreibe(kaputt)), EReadError);
    TBTRGB_LED rgbKaputt;
    rgbKaputt.SetEingangsAnz(1);
    EXPECT_THROW(SkLese(rgb2, SkSchreibe(rgbKaputt)), EReadError);
}

TEST_F(LedBauteile, HintAndSymbolFollowTheElement)
{
    auto& led = Neu<TBTLed>();
    EXPECT_TRUE(led.HintText().endsWith(QStringLiteral("\r\"LED\"")));
    // The quoted second line comes from the element's hint; with an empty hint the quotes must go
    // as well.
    led.Led()->SetHint(QString());
    EXPECT_FALSE(led.HintText().contains(QLatin1Char('"')));

    led.Pos = QPoint(100, 100);
    led.BerechnePositionen();
    led.StatusZeichnen = true;
    QImage bild(400, 400, QImage::Format_RGB32);
    bild.fill(Qt::white);
    QPainter p(&bild);
    const QPoint mitte((led.Gehaeuse.Left + led.Gehaeuse.Right) / 2, (led.Gehaeuse.Top + led.Gehaeuse.Bottom) / 2);
    // The state is set on the element only. ZeichnePinStatus has to fetch it into isOn and then
    // paint the symbol green.
    led.Led()->setStatus(true);
    led.ZeichnePinStatus(p);
    EXPECT_TRUE(led.isOn);
    EXPECT_EQ(bild.pixel(mitte), qRgb(0, 255, 0));
    // The element is still on, but without status display the symbol has to be painted grey.
    led.StatusZeichnen = false;
    led.Paint(p);
    EXPECT_EQ(bild.pixel(mitte), qRgb(0x80, 0x80, 0x80));
}

} // namespace
