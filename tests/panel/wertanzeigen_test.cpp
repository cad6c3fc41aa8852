/*
 * Checks the display components of the circuit together with the panel elements they own. A test
 * makes a component with Neu, which also places its element on the surface, wires a signal source
 * to its pins, and then runs Start, Pass and Stop. What counts is what arrives in the element:
 * text, value, colour, lit LEDs or count, and in one test whether it repaints at all. Two further
 * tests need no surface and cover the stored record and the settings dialog of the text display.
 */
#include "panel/wertanzeigen.h"

#include "../components/logic/schaltkreis_testhelper.h"
#include "components/logic/strfront.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"
#include "panel/bedienbauteil.h"
#include "panel/elementklassen.h"
#include "panel/elements/counter.h"
#include "panel/elements/ledbar.h"
#include "panel/elements/leuchtbalken.h"
#include "panel/elements/meter.h"
#include "panel/elements/numdisplay.h"
#include "panel/elements/rohfeld.h"
#include "panel_testsupport.h"

#include <QLocale>

namespace {

// A run-mode panel surface with the circuit whose components own elements on it.
class WertAnzeigen : public ::testing::Test {
protected:
    // Once for the whole suite, before the first fixture is built, as the tests look the classes
    // up in the registers.
    static void SetUpTestSuite() { RegisterWertAnzeigen(); }

    WertAnzeigen()
    {
        flaeche.resize(600, 400);
        flaeche.show();
    }

    template <class T> T& Neu()
    {
        T& b = s.Neu<T>();
        // Gives the component its element on the surface; until then it has nothing to show its
        // values on.
        FrontElementEinrichten(b, flaeche);
        flaeche.SetEditing(false);
        return b;
    }
    // Paints of an element delivered since the last call, the screen's next frame included.
    static int Gemalt(QWidget& w)
    {
        // An event filter that only counts: it returns false, so the element still gets each event
        // and paints as usual.
        struct Zaehler : QObject {
            int n = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                n += e->type() == QEvent::Paint;
                return false;
            }
        } z;
        w.installEventFilter(&z);
        // Repaints are gathered until the next frame, so that frame is awaited and the loop turned
        // a few times before the count is read.
        NaechstesBild();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        // The filter lives on this stack frame and must be off the widget before it goes.
        w.removeEventFilter(&z);
        return z.n;
    }

    // Destroyed in reverse order: the circuit with its components goes first, then the surface
    // with their elements, then the globals.
    PanelGlobals globals;
    TDesign flaeche;
    Schaltkreis s;
};

TEST_F(WertAnzeigen, RegisteredWithTheirElementsAndPins)
{
    // One row per component: its element's class and the expected texts of its input and output
    // pins, in pin order.
    struct Fall {
        TIOBauteil* b;
        const char* element;
        QStringList eingaenge;
        QStringList ausgaenge;
    };
    const Fall faelle[] = {
        {&Neu<TBTZeiger>(), "TMeter", {""}, {}},
        {&Neu<TBTLedBar>(), "TLEDBAR", {""}, {}},
        {&Neu<TBTLeuchtbalken>(), "TLeuchtbalken", {""}, {}},
        {&Neu<TBTNumDisplay>(), "TNumDisplay", {""}, {}},
        {&Neu<TBTLEDDisplay>(), "TLEDDisplay", {"IN", "R", "G", "B", "EN"}, {}},
        {&Neu<TBTTextDisplay>(), "TTDisplay", {"E0", "E1", "E2", "E3"}, {}},
        {&Neu<TBTCounter>(), "TCounter", {"|UP", "|DN", "/RST"}, {"Z"}},
    };
    for (const Fall& f : faelle) {
        EXPECT_TRUE(BauteilKlassen().Contains(f.b->KlassenName()));
        EXPECT_TRUE(BiboSeitenKlassen(QStringLiteral("anzeigen.bib")).contains(f.b->KlassenName())) << f.element;
        auto* el = dynamic_cast<TFP_Element*>(f.b->FrontplattenPointer());
        ASSERT_NE(el, nullptr) << f.element;
        EXPECT_EQ(el->KlassenName(), QString::fromLatin1(f.element));
        // Each component is the first of its class in a fresh circuit, so its element is named
        // with the prefix and 1.
        EXPECT_EQ(el->Bezeichner, f.b->Praefix + QStringLiteral("1"));
        QStringList ein, aus;
        for (const TBauteilPin* p : f.b->E_Pin)
            ein << p->Text.str();
        for (const TBauteilPin* p : f.b->A_Pin)
            aus << p->Text.str();
        EXPECT_EQ(ein, f.eingaenge) << f.element;
        EXPECT_EQ(aus, f.ausgaenge) << f.element;
    }
    // The casts rely on the order of the table: row 5 is the text display, row 6 the counter.
    auto* text = static_cast<TBTTextDisplay*>(faelle[5].b);
    EXPECT_TRUE(text->Anzeige()->NurText) << "bound in text-only mode";
    auto* zaehler = static_cast<TBTCounter*>(faelle[6].b);
    zaehler->SetAusgangsAnz(3);
    // The counter has a fixed single output, so asking for 3 changes nothing.
    EXPECT_EQ(zaehler->AusgangsAnz(), 1);
}

TEST_F(WertAnzeigen, StringDisplayBindsTheTextDisplay)
{
    auto& b = Neu<TBTStrDisplay>();
    ASSERT_NE(b.Element(), nullptr);
    auto* d = dynamic_cast<TTDisplay*>(b.FrontplattenPointer());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->NurText);
    b.Reset();
    // Reset puts a placeholder in the display until a text arrives at the pin.
    EXPECT_EQ(d->UserText(), QStringLiteral("$String"));
    FrontElementEntfernen(b);
    // Once the element is removed the component must no longer point to it.
    EXPECT_EQ(b.Element(), nullptr);
}

TEST_F(WertAnzeigen, NumericDisplaysWriteOnlyWhatChanged)
{
    auto& nd = Neu<TBTNumDisplay>();
    auto& ld = Neu<TBTLEDDisplay>();
    TNumDisplay& n = *nd.Anzeige();
    auto& l = static_cast<TLEDDisplay&>(*ld.Anzeige());
    n.setFormat(TFormatOption::Unformatted);
    SkQuelle& q = s.Quelle(6);
    Schaltkreis::Verbinde(q, 0, nd, 0);
    q.A_Pin[0]->Text = QStringLiteral("$"); // a text pin
    q.SetString(0, QStringLiteral("OK"));
    s.Start();
    // Takes up the paints caused by showing and starting, so that the next count belongs to the
    // pass alone.
    Gemalt(n);
    s.Pass();
    EXPECT_EQ(n.UserText(), QStringLiteral("OK"));
    EXPECT_GT(Gemalt(n), 0);
    s.Pass();
    // The pass delivers "OK" again; a component that wrote it regardless would cause a repaint
    // here.
    EXPECT_EQ(Gemalt(n), 0) << "the same text: no call";

    // LED display: R, G, B open read 5 V (white); G at 2.5 V is 127.5, halves to even.
    Schaltkreis::Verbinde(q, 1, ld, 0);
    // The pins are IN, R, G, B, EN, so index 4 is the enable input and index 2, used below, is
    // green.
    Schaltkreis::Verbinde(q, 2, ld, 4);
    q.SetzeWert(1, 3.25L);
    q.Setze(2, true);
    s.Pass();
    EXPECT_EQ(l.SchriftFarbe, qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(l.getValue(), 3.25);
    Schaltkreis::Verbinde(q, 3, ld, 2);
    q.SetzeWert(3, 2.5L);
    q.Setze(2, false);
    q.SetzeWert(1, 4.5L);
    s.Pass();
    // 2.5 V of 5 V is 255 * 0.5 = 127.5, which rounds to the even 128.
    EXPECT_EQ(l.Green, 128);
    EXPECT_EQ(l.SchriftFarbe, qRgb(0xFF, 128, 0xFF));
    EXPECT_FALSE(l.getPower()) << "EN low: off";
    EXPECT_EQ(l.getValue(), 4.5) << "the value is still updated";
    s.Stop();
    // Stopping sets the shown value back to 0, although the source still holds 4.5.
    EXPECT_EQ(l.getValue(), 0);
}

TEST_F(WertAnzeigen, TextDisplayShowsTheTextOfTheCode)
{
    auto& td = Neu<TBTTextDisplay>();
    for (int i = 0; i < 16; ++i)
        td.TextStrings[size_t(i)] = QStringLiteral("Text %1").arg(i);
    // Emptied before the start, to show later that an empty entry is shown as it is and does not
    // leave the previous text standing.
    td.TextStrings[3].clear();
    SkQuelle& q = s.Quelle(4);
    for (int i = 0; i < 4; ++i)
        Schaltkreis::Verbinde(q, i, td, i);
    s.Start();
    // Before the first pass the display shows a neutral text and not an entry of the table.
    EXPECT_EQ(td.Anzeige()->UserText(), QStringLiteral("Text"));
    const auto code = [&](int c) {
        // E0 is the lowest bit: code 5 is binary 0101, so E0 and E2 are high and entry 5 is shown.
        for (int i = 0; i < 4; ++i)
            q.Setze(i, (c >> i) & 1);
        s.Pass();
        return td.Anzeige()->UserText();
    };
    EXPECT_EQ(code(5), QStringLiteral("Text 5"));
    EXPECT_EQ(code(15), QStringLiteral("Text 15"));
    EXPECT_EQ(code(3), QString()) << "an empty entry shows an empty text";
}

TEST_F(WertAnzeigen, TextDisplayRecordsOfBothVersionsLoadTheSame)
{
    TBTTextDisplay a;
    a.TextStrings[0] = QStringLiteral("Ölstand");
    // Exactly the 50 characters that the older record can hold, so the limit itself is tested; the
    // umlaut in entry 0 tests the conversion of characters.
    a.TextStrings[15] = QString(50, u'x');
    const QByteArray neu = SkSchreibe(a);
    TBTTextDisplay b;
    ASSERT_TRUE(SkLese(b, neu, 47));
    EXPECT_EQ(b.TextStrings, a.TextStrings);
    // Writing the loaded component again must give the same bytes, so nothing was lost or changed
    // on the way.
    EXPECT_EQ(SkSchreibe(b), neu);

    // Builds a record in the older layout by hand, because the component writes only the newer
    // one. The argument is the length byte of the last text.
    const auto alt = [&](int laenge15) {
        QByteArray data;
        QBuffer buf(&data);
        buf.open(QIODevice::WriteOnly);
        {
            TWriter w(buf);
            // Calls the base class by name so that only its part is written; the sixteen texts
            // follow by hand.
            a.TBTFront::WriteToStream(w);
            for (int i = 0; i < 16; ++i) {
                if (i == 15 && laenge15 > 50) {
                    // With 51 the length byte claims more than the 50 characters that follow it.
                    RohByteSchreiben(w, uint8_t(laenge15));
                    w.Write(QByteArray(50, 'x').constData(), 50);
                } else {
                    RohShortStringSchreiben(w, a.TextStrings[size_t(i)], 50);
                }
            }
            w.WriteInteger(int32_t(4711));
        }
        return data;
    };
    TBTTextDisplay c;
    ASSERT_TRUE(SkLese(c, alt(50), 46));
    EXPECT_EQ(c.TextStrings, a.TextStrings);
    TBTTextDisplay d;
    try {
        SkLese(d, alt(51), 46);
        // Reached only if loading did not throw; a record with a wrong length must be refused and
        // not cut short.
        ADD_FAILURE() << "a length byte above 50";
    } catch (const EReadError& e) {
        // The message has to name the class, so that a user can tell which component's record is
        // broken.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("TBTTextDisplay"))) << e.what();
    }
}

TEST_F(WertAnzeigen, TextDisplayDialogEditsTheSixteenTexts)
{
    SkriptDialog dlg;
    TBTTextDisplay td;
    td.TextStrings[2] = QStringLiteral("alt");
    // Cancel comes first: after an accepted dialog the old text would be gone and could no longer
    // be shown to survive.
    for (bool ok : {false, true}) {
        // The script must be set before ShowDlg, which opens the dialog and lets the script fill
        // it in and close it.
        dlg.Skript(
            [](TPropSheet& s) {
                auto* z = SkriptDialog::Zeile<TEditProp>(s, QStringLiteral("E = 2"));
                ASSERT_NE(z, nullptr);
                z->SetText(QStringLiteral("neu"));
            },
            ok);
        td.ShowDlg();
        EXPECT_EQ(td.TextStrings[2], ok ? QStringLiteral("neu") : QStringLiteral("alt"));
    }
    EXPECT_TRUE(dlg.namen.contains(QStringLiteral("E = 15")));
    EXPECT_EQ(dlg.helpContext, 18035);
}

TEST_F(WertAnzeigen, CounterCountsFallingEdgesWhileReleased)
{
    auto& co = Neu<TBTCounter>();
    TCounter& z = *co.Zaehler();
    // The preset that /RST loads differs from the starting count of 10, so a reset cannot be
    // mistaken for an unchanged count.
    z.Ziffern->Vorgabe = 5;
    z.setStand(10);
    SkQuelle& q = s.Quelle(3);
    for (int i = 0; i < 3; ++i)
        Schaltkreis::Verbinde(q, i, co, i);
    // All three inputs are active low, so they start high: nothing falls in the first pass and the
    // count stays at 10.
    q.Setze(0, true);
    q.Setze(1, true);
    q.Setze(2, true);
    s.Start();
    s.Pass();
    EXPECT_EQ(co.A_Pin[0]->Value, 10);
    struct Schritt {
        bool up, dn, rst;
        int32_t stand;
    };
    // Each row is one pass, and an edge is the difference from the row before. Starting from 10,
    // the count goes 11, 11, 11 (one up and one down cancel out), 5, 5, 5, 4.
    const Schritt schritte[] = {
        {false, true, true, 11},  // |UP falls
        {true, true, true, 11},   //
        {false, false, true, 11}, // both fall in one pass: one up, one down
        {true, true, false, 5},   // /RST low: the preset
        {false, true, false, 5},  // |UP falls while /RST is low: no count
        {true, true, true, 5},
        {true, false, true, 4},   // |DN falls
    };
    for (const Schritt& st : schritte) {
        q.Setze(0, st.up);
        q.Setze(1, st.dn);
        q.Setze(2, st.rst);
        s.Pass();
        EXPECT_EQ(z.getStand(), st.stand);
        // The output pin shows the new count in the same pass, not one pass later.
        EXPECT_EQ(co.A_Pin[0]->Value, st.stand);
    }
    s.Stop();
    EXPECT_EQ(z.getStand(), 4) << "the count lives in the element";
}

TEST_F(WertAnzeigen, BarsAndMeterGoToTheirResetLookAtOnce)
{
    auto& lb = Neu<TBTLedBar>();
    auto& le = Neu<TBTLeuchtbalken>();
    auto& ze = Neu<TBTZeiger>();
    TLEDBAR& bar = *lb.Bar();
    TLeuchtbalken& balken = *le.Balken();
    // Slow rise and fall, so that a bar which merely faded out would still be lit when it is
    // checked after the restart.
    bar.setAttack(500);
    bar.setDecay(500);
    balken.setAttack(500);
    balken.setDecay(500);
    SkQuelle& q = s.Quelle(1);
    Schaltkreis::Verbinde(q, 0, lb, 0);
    Schaltkreis::Verbinde(q, 0, le, 0);
    Schaltkreis::Verbinde(q, 0, ze, 0);
    q.SetzeWert(0, 100);
    s.Start();
    s.Pass();
    NaechstesBild();
    // Drives the rise by direct calls, so the test does not depend on how fast the animation runs.
    for (int i = 0; i < 100; ++i) {
        bar.DoAttack();
        balken.DoAttack();
    }
    ASSERT_TRUE(bar.LEDAn(1));
    EXPECT_EQ(ze.Meter()->getMesswert(), 100);
    s.Stop();
    // The restart runs the reset, and the checks follow at once, with no pass or frame in between.
    s.Start();
    for (int i = 1; i <= bar.getLEDAnzahl(); ++i)
        EXPECT_FALSE(bar.LEDAn(i)) << "dark at once, held peak included: LED " << i;
    // The reset must darken the bar without touching its settings: rise time and peak hold stay as
    // they were.
    EXPECT_EQ(bar.getAttack(), 500);
    EXPECT_TRUE(bar.getPeakHold());
    EXPECT_EQ(balken.AktAusschlag, balken.position(0));
    EXPECT_EQ(balken.getDecay(), 500);
    EXPECT_EQ(ze.Meter()->getMesswert(), 0) << "the meter at its left end";
    // The same value as before the stop: a component that compared it with the last value it
    // wrote, and did not forget that on reset, would leave the meter at 0.
    q.SetzeWert(0, 100);
    s.Pass();
    EXPECT_EQ(ze.Meter()->getMesswert(), 100);
}

} // namespace
