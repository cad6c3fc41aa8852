// The example project shipped in examples/: built here in code and written by the program's own
// project writer (TESSEL_BEISPIEL_SCHREIBEN=1 writes examples/zaehler.prj anew), and the shipped
// file checked to load and run.

#include "app/form1.h"
#include "app_testsupport.h"
#include "components/logic/gatter.h"
#include "components/logic/takt.h"
#include "components/analog/arithmetik.h"
#include "components/logic/zaehler.h"
#include "core/platine.h"
#include "core/segment.h"
#include "core/ui/platinenansicht.h"
#include "base/publics.h"
#include "panel/design.h"
#include "panel/elements/pled.h"
#include "panel/ledbauteile.h"
#include "panel/recorders/fpgraf.h"
#include "panel/schreiberbauteile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QString beispielDatei()
{
    return QDir(QStringLiteral(TESSEL_TEST_DATA "/../../examples")).absoluteFilePath(QStringLiteral("zaehler.prj"));
}

template <class T, class... A>
T* beispielNeu(TPlatine& s, QPoint p, A... a)
{
    auto* b = new T(a...);
    b->verschieben(p - b->Pos);
    s.BauteilAufnehmen(b);
    return b;
}

// A wire from pin end A over the column X to pin end B: right, down or up, right.
void beispielDraht(TPlatine& s, QPoint a, int32_t x, QPoint b)
{
    s.NeuesSegment(a, QPoint(x, a.y()));
    s.NeuesSegment(QPoint(x, a.y()), QPoint(x, b.y()));
    s.NeuesSegment(QPoint(x, b.y()), b);
}

// A clock of 2.5 Hz counts a 4-bit counter; four LEDs show the count, a fifth the AND of the two
// high bits (lit from 12 to 15). Below, an arithmetic chain: Q0 + Q1, minus Q2, mixes the colour
// of an RGB LED with Q3 as its blue.
void beispielBauen(TPlatine& s)
{
    auto* takt = beispielNeu<TBTTaktgeber>(s, QPoint(200, 400));
    takt->TaktFaktor = 4; // 200 ms per level
    auto* zaehler = beispielNeu<TBTZaehler>(s, QPoint(800, 400), "TBTCNT4");
    auto* und = beispielNeu<TBTAnd>(s, QPoint(2400, 900));
    std::vector<TBTLed*> leds;
    for (int i = 0; i < 5; ++i)
        leds.push_back(beispielNeu<TBTLed>(s, QPoint(3400, 1200 + 200 * i)));

    beispielDraht(s, takt->A_Pin[0]->Pos, 600, zaehler->E_Pin[TBTZaehler::E_CK]->Pos);
    // Q0 .. Q3: the output drawn k-th from the top is A_Pin[count - 1 - k]; /RCO is the last.
    const size_t n = zaehler->A_Pin.size();
    std::vector<int32_t> spalte;
    for (size_t bit = 0; bit < 4; ++bit) {
        const QPoint q = zaehler->A_Pin[n - 1 - bit]->Pos;
        spalte.push_back(1600 + 100 * int32_t(bit));
        beispielDraht(s, q, spalte.back(), leds[bit]->E_Pin[0]->Pos);
    }
    // The gate's inputs branch off the columns of Q2 and Q3.
    for (size_t e = 0; e < 2; ++e) {
        const QPoint ein = und->E_Pin[e]->Pos;
        s.NeuesSegment(QPoint(spalte[2 + e], ein.y()), ein);
    }
    beispielDraht(s, und->A_Pin[0]->Pos, 3000, leds[4]->E_Pin[0]->Pos);

    auto* add = beispielNeu<TBTAdd>(s, QPoint(2200, 2200));
    auto* sub = beispielNeu<TBTSub>(s, QPoint(2900, 2500));
    auto* rgb = beispielNeu<TBTRGB_LED>(s, QPoint(3600, 2800));
    // Each bit's column carries on below its LED's wire down to the chain's inputs.
    const QPoint abgriff[4] = {add->E_Pin[0]->Pos, add->E_Pin[1]->Pos, sub->E_Pin[1]->Pos, rgb->E_Pin[2]->Pos};
    for (size_t bit = 0; bit < 4; ++bit) {
        const QPoint ecke(spalte[bit], leds[bit]->E_Pin[0]->Pos.y());
        const QPoint unten(spalte[bit], abgriff[bit].y());
        s.NeuesSegment(ecke, unten);
        s.NeuesSegment(unten, abgriff[bit]);
    }
    const QPoint summe = add->A_Pin[0]->Pos;
    beispielDraht(s, summe, 2800, sub->E_Pin[0]->Pos);
    beispielDraht(s, QPoint(2800, summe.y()), 3300, rgb->E_Pin[0]->Pos);
    beispielDraht(s, sub->A_Pin[0]->Pos, 3400, rgb->E_Pin[1]->Pos);

    // Below it all a Y/t recorder takes Q0 .. Q3 on E1 .. E4, each column carried on down from
    // its tap; the clock's first falling edge on "|REC" starts the recording.
    auto* yt = beispielNeu<TBTGraf>(s, QPoint(2400, 3300));
    for (size_t bit = 0; bit < 4; ++bit) {
        const QPoint ein = yt->E_Pin[2 + bit]->Pos;
        const QPoint unten(spalte[bit], abgriff[bit].y());
        s.NeuesSegment(unten, QPoint(spalte[bit], ein.y()));
        s.NeuesSegment(QPoint(spalte[bit], ein.y()), ein);
    }
    beispielDraht(s, takt->A_Pin[0]->Pos, 500, yt->E_Pin[0]->Pos);
}

// The front panel as a strip below the main window as it first opens (1000 x 700 pixels at the
// screen's top left), so the whole circuit and the panel show at once on a 1280 x 1024 screen:
// the LEDs in a row at the left, from Q0 on the right (as a number reads) to the AND and the RGB
// LED, the recorder to their right. At most 800 pixels wide: a window wider than its screen is
// narrowed when it is placed, and the headless tests' screen is 800 pixels wide, so the example
// saves back unchanged there too.
const QRect beispielFrontplattenPlatz(0, 740, 790, 260);

void beispielFrontplatte(TPlatine& s)
{
    int k = 0;
    for (TBauteil* b : s.BauteilListe)
        if (auto* led = dynamic_cast<TBTLed*>(b)) {
            auto* element = dynamic_cast<QWidget*>(led->FrontplattenPointer());
            ASSERT_NE(element, nullptr);
            const int platz = k < 4 ? 3 - k : 5;
            element->move(16 + 38 * platz, 90);
            ++k;
        } else if (auto* rgb = dynamic_cast<TBTRGB_LED*>(b)) {
            auto* element = dynamic_cast<QWidget*>(rgb->FrontplattenPointer());
            ASSERT_NE(element, nullptr);
            element->move(16 + 38 * 7, 90);
        } else if (auto* yt = dynamic_cast<TBTGraf*>(b)) {
            TFPGraf* g = yt->Graf();
            ASSERT_NE(g, nullptr);
            g->SetBounds(318, 8, 453, 190); // its narrowest
            g->Color = FrontplattenFarbe; // its frame follows the panel, as its first paint sets it

            g->CBTimeBaseIndex = 6; // 100 ms a sample: two samples a clock level
            g->SetTimebaseFromIndex();
        }
    if (Frontplatte)
        Frontplatte->setGeometry(beispielFrontplattenPlatz);
}

std::vector<TPLED*> beispielLeds(const TPlatine& s)
{
    std::vector<TPLED*> leds;
    for (TBauteil* b : s.BauteilListe)
        if (auto* led = dynamic_cast<TBTLed*>(b))
            leds.push_back(dynamic_cast<TPLED*>(led->FrontplattenPointer()));
    return leds;
}

} // namespace

class BeispielTest : public AppTest {};

TEST_F(BeispielTest, TheExampleCircuitCountsAndShowsTheCountOnTheFrontPanel)
{
    TestForm1& f = zeige();
    const QString datei = qEnvironmentVariableIsSet("TESSEL_BEISPIEL_SCHREIBEN")
                              ? beispielDatei()
                              : ordner.datei(QStringLiteral("zaehler.prj"));
    {
        beispielBauen(*f.HauptSchaltung);
        // The elements come with reading: the file is written, read back and laid out.
        ASSERT_TRUE(f.SaveProjectFile(datei));
        ASSERT_TRUE(f.LoadProjectFile(datei, false));
        beispielFrontplatte(*f.HauptSchaltung);
        f.HauptSchaltung->AllesMarkieren(false);
        f.HauptDesigner->Deselect(-1);
        ASSERT_TRUE(f.SaveProjectFile(datei));
    }
    ASSERT_TRUE(f.LoadProjectFile(datei, false));
    EXPECT_TRUE(f.Boxen.empty()) << f.Boxen.front().Text.toStdString();

    // One clock tick every 50 ms: the counter steps every eight ticks.
    ASSERT_TRUE(f.HauptSchaltung->SimulationVorbereiten()) << f.HauptSchaltung->SimulationsFehler.toStdString();
    const std::vector<TPLED*> leds = beispielLeds(*f.HauptSchaltung);
    TBTAdd* add = nullptr;
    TBTSub* sub = nullptr;
    TBTRGB_LED* rgb = nullptr;
    for (TBauteil* b : f.HauptSchaltung->BauteilListe) {
        if (auto* a = dynamic_cast<TBTAdd*>(b))
            add = a;
        if (auto* d = dynamic_cast<TBTSub*>(b))
            sub = d;
        if (auto* r = dynamic_cast<TBTRGB_LED*>(b))
            rgb = r;
    }
    TBTGraf* yt = nullptr;
    for (TBauteil* b : f.HauptSchaltung->BauteilListe)
        if (auto* g = dynamic_cast<TBTGraf*>(b))
            yt = g;
    ASSERT_TRUE(add && sub && rgb && yt);
    ASSERT_NE(yt->Graf(), nullptr);
    EXPECT_DOUBLE_EQ(yt->Graf()->TimeBase, 0.1);
    // Sampled by hand below, once per clock tick.
    ASSERT_EQ(leds.size(), 5u);
    for (TPLED* l : leds)
        ASSERT_NE(l, nullptr);
    std::vector<int> gesehen;
    for (int tick = 0; tick < 8 * 16; ++tick) {
        f.HauptSchaltung->Takt();
        for (int p = 0; p < 3; ++p)
            f.HauptSchaltung->Simuliere();
        int zahl = 0;
        for (int bit = 0; bit < 4; ++bit)
            zahl |= leds[size_t(bit)]->Eingeschaltet() ? 1 << bit : 0;
        EXPECT_EQ(leds[4]->Eingeschaltet(), zahl >= 12) << zahl;
        const auto bit = [zahl](int b) { return (zahl >> b) & 1 ? 5.0L : 0.0L; };
        EXPECT_EQ(add->A_Pin[0]->Value, bit(0) + bit(1)) << zahl;
        EXPECT_EQ(sub->A_Pin[0]->Value, bit(0) + bit(1) - bit(2)) << zahl;
        const uint32_t farbe = TBTRGB_LED::Farbe(bit(0) + bit(1), bit(0) + bit(1) - bit(2), bit(3));
        auto* rgbElement = dynamic_cast<TPLED*>(rgb->FrontplattenPointer());
        ASSERT_NE(rgbElement, nullptr);
        EXPECT_EQ(rgbElement->RGBFarbe(), qRgb(farbe & 0xFF, (farbe >> 8) & 0xFF, (farbe >> 16) & 0xFF)) << zahl;
        if (gesehen.empty() || gesehen.back() != zahl)
            gesehen.push_back(zahl);
        // The recorder runs from the clock's first falling edge and takes the four bits.
        if (yt->Running) {
            yt->HiTakt();
            for (size_t b = 0; b < 4; ++b)
                EXPECT_EQ(yt->Graf()->Messwerte[b].back().yValue, double(bit(int(b)))) << zahl << " bit " << b;
        }
    }
    EXPECT_TRUE(yt->Running);
    EXPECT_GT(yt->Graf()->Messwerte[3].size(), 100u);
    f.HauptSchaltung->SimulationStop();
    // A run edits nothing: the project is still the one opened.
    EXPECT_FALSE(f.ProjektGeaendert());
    // Every count from 0 (or 1) up to 15 in order, then round again.
    ASSERT_GE(gesehen.size(), 15u);
    for (size_t i = 1; i < gesehen.size(); ++i)
        EXPECT_EQ(gesehen[i], (gesehen[i - 1] + 1) % 16) << i;
}

TEST_F(BeispielTest, TheShippedExampleLoadsAndRuns)
{
    // A copy: a run leaves its retained state beside the project.
    const QString kopie = ordner.datei(QStringLiteral("kopie.prj"));
    ASSERT_TRUE(QFile::copy(beispielDatei(), kopie)) << beispielDatei().toStdString();
    TestForm1& f = zeige();
    f.cbSpeed->setCurrentIndex(1);
    ASSERT_TRUE(f.LoadProjectFile(kopie, false)) << f.Boxen.front().Text.toStdString();
    EXPECT_EQ(beispielLeds(*f.HauptSchaltung).size(), 5u);
    // In the main window as it first opens, the whole example shows at a zoom where its symbols
    // (60 units high) come out at 8 pixels or more.
    f.showNormal();
    f.resize(1000, 700);
    QCoreApplication::processEvents();
    f.Ansicht->ZoomObjects(false);
    EXPECT_GE(EinheitInPixel(f.Ansicht->Zoom()) * 60, 8.0) << f.Ansicht->Zoom();
    f.StartSimulation();
    EXPECT_TRUE(SimLaeuft);
    EXPECT_TRUE(f.Boxen.empty());
    f.SB_StopClick();
    // Opened, run and stopped: closing asks nothing.
    EXPECT_TRUE(f.close());
    EXPECT_EQ(f.Fragen, 0);
}
