/*
 * Tests the circuit components of the two-channel scope and the eight-channel analyser together
 * with the windows docked in their panel elements. A source drives the input pins, a simulation
 * pass lets the component look for its trigger and take a sample, and the window holds the
 * recording state and the data that the tests then read. Inputs therefore have to be set before
 * the pass that is meant to see them. The other half writes components to records and reads them
 * back, including records of older versions built by hand.
 */
#include "panel/instrumentbauteile.h"

#include "../components/logic/schaltkreis_testhelper.h"
#include "panel/bedienbauteil.h"
#include "panel/recorders/analyser.h"
#include "panel/recorders/fpinstrumente.h"
#include "panel/recorders/oszillograph.h"
#include "panel/recorders/rohwerte.h"
#include "panel/schreiberbauteile.h"
#include "panel_testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QRadioButton>

namespace {

// The component record's own part as an older file holds it: before version 3 without pin flags,
// before 40 without run-time flag and name.
void altBasis(TWriter& w, uint8_t Version, int32_t Eingaenge)
{
    // The number of inputs is the fourth integer, and the pin flags below must match it: version
    // 39 with 3 inputs gets three flags, version 2 with 10 inputs gets none.
    for (int32_t v : {0, 100, 100, Eingaenge, 0})
        w.WriteInteger(v);
    w.WriteBoolean(false);
    if (Version >= 3)
        for (int32_t i = 0; i < Eingaenge; ++i)
            w.WriteBoolean(false);
}

// A run-mode panel and a circuit whose instruments own elements on it.
class Instrumente : public ::testing::Test {
protected:
    // Inherited by AnalyserLauf, so the registration runs once for either suite and may run twice
    // in one process.
    static void SetUpTestSuite() { RegisterSchreiberBauteile(); }

    // The surface has to be shown, because a docked window counts as visible only while its
    // parents are.
    Instrumente()
    {
        flaeche.resize(900, 700);
        flaeche.show();
    }

    // Creates the component in the circuit, then its element on the surface, and puts the surface
    // into run mode again after each new element. The circuit owns the component; callers get a
    // reference that is good until it is erased from s.teile.
    template <class T> T& Neu()
    {
        T& b = s.Neu<T>();
        FrontElementEinrichten(b, flaeche);
        flaeche.SetEditing(false);
        return b;
    }

    // A scope whose inputs A, B and Trg are driven by q.
    TBT_Scope& Scope(SkQuelle*& q, bool MitB = true)
    {
        auto& sc = Neu<TBT_Scope>();
        q = &s.Quelle(3);
        Schaltkreis::Verbinde(*q, 0, sc, 0);
        // Pin 1 is channel B. Left open, it lets a test tell a channel that is not sampled from
        // one that reads zero.
        if (MitB)
            Schaltkreis::Verbinde(*q, 1, sc, 1);
        Schaltkreis::Verbinde(*q, 2, sc, 2);
        return sc;
    }

    // Members are destroyed in reverse order: the circuit with its components goes first, while
    // the surface still exists, and the globals come back last.
    PanelGlobals globals;
    TDesign flaeche;
    Schaltkreis s;
};

TEST_F(Instrumente, WindowsAreDockedCaptionedAndFreedWithTheComponent)
{
    auto& sc = Neu<TBT_Scope>();
    auto& an = Neu<TBT_Analyser>();
    auto* el = dynamic_cast<TFP_Scope*>(sc.FrontplattenPointer());
    auto* ael = dynamic_cast<TFP_Analyser*>(an.FrontplattenPointer());
    ASSERT_TRUE(el && ael);
    ASSERT_EQ(el->Scope.data(), sc.Scope());
    ASSERT_EQ(ael->Analyser.data(), an.Analyser());
    EXPECT_EQ(sc.Scope()->parentWidget(), el);
    EXPECT_FALSE(sc.Scope()->isWindow());
    const int r = el->Rand();
    // The window leaves the element's border free on both sides, hence twice r: at 500 x 300 it
    // measures 500 - 2r by 300 - 2r.
    EXPECT_EQ(sc.Scope()->geometry(), QRect(r, r, el->width() - 2 * r, el->height() - 2 * r));
    el->SetBounds(0, 0, 500, 300);
    EXPECT_EQ(sc.Scope()->size(), QSize(500 - 2 * r, 300 - 2 * r)); // fills it after a resize
    EXPECT_EQ(sc.Scope()->windowTitle(), QStringLiteral("2-Kanal-Scope [1]"));
    EXPECT_EQ(an.Analyser()->windowTitle(), QStringLiteral("8-Kanal-Analyser [1]"));
    sc.setPRIndex(4);
    an.setPRIndex(7);
    EXPECT_EQ(sc.Scope()->windowTitle(), QStringLiteral("2-Kanal-Scope [4]"));
    EXPECT_EQ(an.Analyser()->windowTitle(), QStringLiteral("8-Kanal-Analyser [7]"));
    // The user cannot close them.
    EXPECT_FALSE(sc.Scope()->close());
    EXPECT_FALSE(an.Analyser()->close());
    EXPECT_TRUE(sc.Scope()->isVisible());

    // A QPointer turns null when its object is deleted, so it can be asked after the window is
    // gone; a plain pointer could not.
    QPointer<TOscillograph> fenster = sc.Scope();
    QPointer<TMyAnalyser> afenster = an.Analyser();
    // Two ways to the same end: the scope loses its element and with it the window, while the
    // analyser component is erased and takes its window along.
    FrontElementEntfernen(sc);
    EXPECT_TRUE(fenster.isNull());
    // From here on the reference an is dangling. Its element outlives it with an empty Analyser
    // pointer, which is why the test deletes ael itself.
    s.teile.erase(std::find_if(s.teile.begin(), s.teile.end(), [&](const auto& b) { return b.get() == &an; }));
    EXPECT_TRUE(afenster.isNull());
    EXPECT_EQ(ael->Analyser.data(), nullptr);
    delete ael;
}

TEST_F(Instrumente, WithoutWindowNothingIsTouched)
{
    // As on a library page: no element, no window.
    TBT_Scope sc;
    TBT_Analyser an;
    EXPECT_EQ(sc.Scope(), nullptr);
    // These calls return nothing to compare. Coming through them without touching a null window is
    // the whole test.
    sc.Reset();
    an.Reset();
    sc.Simuliere();
    an.Simuliere();
    an.Takt();
    QImage bild(200, 200, QImage::Format_RGB32);
    QPainter p(&bild);
    sc.Paint(p);
    an.Paint(p);
    SUCCEED();
}

TEST_F(Instrumente, ScopeTriggerEdges)
{
    SkQuelle* q = nullptr;
    auto& sc = Scope(q);
    TOscillograph* o = sc.Scope();
    o->TriggerSchwelle = 1.0L;
    // With the threshold at 1.0 the rows fix how equality counts. A rising edge needs the old
    // value below it and the new one at or above it: 0.5 to 1.0 starts, 1.0 to 1.5 does not. A
    // falling edge accepts equality on both sides, so 1.0 to 1.0 starts, but 0.5 to 0.2 does not.
    const struct {
        int Modus;
        bool Positiv;
        long double Vorher, Jetzt;
        bool Startet;
    } faelle[] = {
        {2, true, 0.5L, 1.0L, true},   {2, true, 1.0L, 1.5L, false},  {2, true, 1.0L, 1.0L, false},
        {2, false, 1.0L, 1.0L, true},  {2, false, 0.5L, 0.2L, false}, {2, false, 1.5L, 0.5L, true},
        {3, true, 0.5L, 1.0L, true},   {4, true, 0.5L, 2.0L, true},   {4, false, 0.5L, 2.0L, false},
    };
    for (const auto& f : faelle) {
        o->SetAufnahme(false);
        o->setTriggerIndex(f.Modus);
        o->setTriggerPositiv(f.Positiv);
        // Modes 2, 3 and 4 listen to pins 0, 1 and 2, that is A, B and Trg. The other two pins
        // stay at 0 so that they cannot be the cause of a start.
        const int pin = f.Modus - 2;
        for (int i = 0; i < 3; ++i)
            q->SetzeWert(i, i == pin ? f.Vorher : 0.0L);
        // Gives the first pass a defined old value. That pass then makes Vorher the old value for
        // the second one, which is the pass under test.
        sc.TriggerWertAlt = 0.5L; // a value below the threshold before the first pass
        if (!f.Positiv)
            sc.TriggerWertAlt = 1.5L;
        sc.Simuliere();
        // The first pass may have started a sweep by itself, as 0.5 to 1.0 does in the second row.
        // Without switching it off the check below would see that start instead.
        o->SetAufnahme(false);
        q->SetzeWert(pin, f.Jetzt);
        sc.Simuliere();
        EXPECT_EQ(o->fAufnahme, f.Startet) << f.Modus << " " << f.Positiv << " " << double(f.Vorher) << " -> "
                                           << double(f.Jetzt);
        // The old value moves on even when no sweep began; otherwise a later pass would compare
        // with a stale value and report an edge that never happened.
        EXPECT_EQ(double(sc.TriggerWertAlt), double(f.Jetzt));
    }
}

TEST_F(Instrumente, ScopeManualAndFreeRunningStarts)
{
    SkQuelle* q = nullptr;
    auto& sc = Scope(q);
    TOscillograph* o = sc.Scope();
    // Mode 1 waits for the start button, so a pass without it must leave the recording off.
    o->setTriggerIndex(1);
    sc.Simuliere();
    EXPECT_FALSE(o->fAufnahme);
    o->SB_StartClick();
    sc.Simuliere();
    EXPECT_TRUE(o->fAufnahme);
    EXPECT_FALSE(o->StartTaste); // released when the sweep starts
    // "OFF" and an index outside the list run free.
    for (int i : {0, -1}) {
        o->SetAufnahme(false);
        o->setTriggerIndex(i);
        sc.Simuliere();
        EXPECT_TRUE(o->fAufnahme) << i;
    }
}

TEST_F(Instrumente, ScopeSamplesOnTheFakeClock)
{
    SkQuelle* q = nullptr;
    auto& sc = Scope(q, false); // B stays unconnected
    TOscillograph* o = sc.Scope();
    o->setTriggerIndex(0);
    o->CB_TimeBase->setCurrentIndex(3); // 10 ms/div: one sample per millisecond
    s.Start();
    const uint32_t volleVorher = o->VolleBilder;
    int pass = 0;
    // Channel B is open in this test. The 7 on the source pin would show up in Werte[1] only if
    // the component sampled it all the same.
    q->SetzeWert(1, 7);
    // Steps are in nanoseconds, so 1'000'000 is one sample period. The value is set before the
    // step, which puts j + 1 into sample j. After 99 passes the sweep still runs; the 100th, taken
    // below the loop, ends it and sets Count back to 0.
    while (pass < 99) {
        q->SetzeWert(0, pass + 1);
        s.Schritt(1'000'000);
        ++pass;
        ASSERT_TRUE(o->fAufnahme) << pass;
        ASSERT_EQ(sc.Count, pass);
    }
    q->SetzeWert(0, 100);
    s.Schritt(1'000'000);
    EXPECT_FALSE(o->fAufnahme); // 100 samples in 100 ms
    EXPECT_EQ(sc.Count, 0);
    for (int j = 0; j < 100; ++j)
        ASSERT_EQ(o->Werte[0][size_t(j)], float(j + 1)) << j;
    EXPECT_FALSE(o->AngeschlossenB);
    EXPECT_EQ(o->Werte[1][5], 0.0f); // the unconnected channel is not sampled
    EXPECT_EQ(o->Baender, 0u);       // fast sweeps are not drawn sample by sample...
    EXPECT_EQ(o->VolleBilder, volleVorher + 1); // ...but once at the end

    // Passes slower than the sample period: still one sample per pass.
    s.Schritt(1'000'000);
    const int vorher = sc.Count;
    // Five sample periods pass in one step, yet only one value can be read, so Count grows by 1
    // and not by 5.
    s.Schritt(5'000'000);
    EXPECT_EQ(sc.Count, vorher + 1);
    // The sample clock runs from the last idle pass: nothing is due half a period after the start.
    o->setTriggerIndex(1);
    o->SetAufnahme(false);
    s.Schritt(1'000'000);
    o->SB_StartClick();
    // 0.4 ms after the idle pass the sweep runs but no sample is due. The next 0.6 ms complete the
    // 1.0 ms period, and the first sample is taken.
    s.Schritt(400'000);
    EXPECT_TRUE(o->fAufnahme);
    EXPECT_EQ(sc.Count, 0);
    s.Schritt(600'000);
    EXPECT_EQ(sc.Count, 1);
}

TEST_F(Instrumente, SlowSweepsDrawEverySample)
{
    SkQuelle* q = nullptr;
    auto& sc = Scope(q);
    TOscillograph* o = sc.Scope();
    o->setTriggerIndex(0);
    o->CB_TimeBase->setCurrentIndex(5); // 50 ms/div: 5 ms per sample
    s.Start();
    // A sweep takes 100 * 5 ms = 500 ms. Each sample draws one band per channel, which makes 200.
    // The run must not go further: with index 0 the next pass would start another sweep and
    // fAufnahme would be true again.
    s.Laufe(500, 1000);
    EXPECT_EQ(o->Baender, 200u); // two channels, 100 samples
    EXPECT_FALSE(o->fAufnahme);
}

TEST_F(Instrumente, ResetClearsTheSweep)
{
    SkQuelle* q = nullptr;
    auto& sc = Scope(q);
    TOscillograph* o = sc.Scope();
    // Both channels and the counter get values other than zero, so that a reset which forgets one
    // of them is noticed.
    o->Werte[0].fill(3);
    o->Werte[1].fill(4);
    o->SetAufnahme(true);
    sc.Count = 40;
    sc.Reset();
    EXPECT_FALSE(o->fAufnahme);
    EXPECT_EQ(sc.Count, 0);
    for (const auto& k : o->Werte)
        for (float v : k)
            ASSERT_EQ(v, 0.0f);
}

TEST_F(Instrumente, ScopeRecordWithoutWindowCarriesTheDefaults)
{
    TBT_Scope neu; // as in the library
    const QByteArray data = SkSchreibe(neu);
    // Records are also stored as fuzzing input with two bytes in front: the first is 2 for a scope
    // and 3 for an analyser, the second is the record version, such as 0x27 for the version 39
    // record further down.
    FuzzKorpusAblegen("instrumente", QByteArray("\x02\x2f", 2) + data);
    // Only the scope's own part is spelled out, hence endsWith: the part common to components
    // stands before it. The order of the writes is the file format. In the first group the fifth
    // integer is the time base index, and 4711 closes the record.
    const QByteArray erwartet = StreamBytes([](TWriter& w) {
        for (int32_t v : {10, 10, 100, 100, 5, 5})
            w.WriteInteger(v);
        w.WriteBoolean(true);
        w.WriteFloat(0.0001L);
        for (int32_t v : {21, 21, 0, 0, 0, 0, 0, 120})
            w.WriteInteger(v);
        w.WriteFloat(0.5L);
        w.WriteString(QString());
        w.WriteBoolean(false);
        w.WriteBoolean(true);
        w.WriteBoolean(false);
        for (int32_t v : {-1, 0, 0})
            w.WriteInteger(v);
        w.WriteInteger(4711);
    });
    EXPECT_TRUE(data.endsWith(erwartet));

    SkQuelle* q = nullptr;
    auto& sc = Scope(q);
    // The record came from a component without a window and is read into one that has a window, so
    // the values must arrive in the controls as well as in the component.
    ASSERT_TRUE(SkLese(sc, data));
    TOscillograph* o = sc.Scope();
    EXPECT_EQ(sc.ScopeTriggerIndex, 5);
    EXPECT_EQ(o->CB_TimeBase->currentText(), QStringLiteral("50 ms"));
    EXPECT_EQ(o->fRangeA, 10);
    EXPECT_EQ(o->fRangeB, 10);
    EXPECT_EQ(o->RangeACombo->currentText(), QStringLiteral("10 V"));
    EXPECT_EQ(double(o->TriggerSchwelle), double(0.0001L));
    EXPECT_DOUBLE_EQ(double(o->PrintZoom), 0.5);
}

// A new scope's stored trigger mode 5 lies beyond the list: the list shows the nearest entry,
// "TRG", the sweep runs free as for any mode beyond the list, and the record keeps 5 until
// another mode is chosen.
TEST_F(Instrumente, ScopeTriggerModeBeyondTheListShowsTheNearestAndIsKept)
{
    SkQuelle* q = nullptr;
    auto& sc = Scope(q);
    TOscillograph* o = sc.Scope();
    ASSERT_EQ(sc.ScopeTriggerIndex, 5);
    EXPECT_EQ(o->TriggerCombo->currentText(), QStringLiteral("TRG"));
    EXPECT_EQ(o->getTriggerIndex(), 5);
    s.Start();
    s.Pass();
    EXPECT_TRUE(o->fAufnahme) << "runs free, the open trigger input notwithstanding";
    s.Stop();
    const QByteArray data = SkSchreibe(sc);
    auto& b = Neu<TBT_Scope>();
    ASSERT_TRUE(SkLese(b, data));
    EXPECT_EQ(b.ScopeTriggerIndex, 5) << "kept through the record";
    EXPECT_EQ(b.Scope()->TriggerCombo->currentText(), QStringLiteral("TRG"));
    // The handler is called by hand after the list is set, so the check does not depend on which
    // signal the window has connected.
    o->TriggerCombo->setCurrentIndex(2);
    o->TriggerComboChange();
    // b still holds 5 from the first record, so a 2 can only come from this one.
    SkLese(b, SkSchreibe(sc));
    EXPECT_EQ(b.ScopeTriggerIndex, 2) << "a mode chosen is stored";
}

// The tool panels are drawn on their own face: black text on the black element is unreadable.
TEST_F(Instrumente, ToolPanelsKeepTheirFaceOnADarkElement)
{
    auto& sc = Neu<TBT_Scope>();
    auto& an = Neu<TBT_Analyser>();
    const struct {
        const char* Name;
        TIOBauteil& Bauteil;
        QWidget* Werkzeuge;
    } faelle[] = {{"scope", sc, sc.Scope()->Panel2}, {"analyser", an, an.Analyser()->Panel2}};
    for (const auto& f : faelle) {
        auto* e = dynamic_cast<TFP_Element*>(f.Bauteil.FrontplattenPointer());
        ASSERT_NE(e, nullptr);
        e->SetHintergrundfarbe(qRgb(0, 0, 0));
        e->resize(470, 320);
        // The whole element is grabbed and the tool panel cut out of it, because what counts is
        // how the panel looks on top of the black element.
        const QImage bild = e->grab().toImage().copy(QRect(f.Werkzeuge->mapTo(e, QPoint()), f.Werkzeuge->size()));
        int schwarz = 0;
        for (int y = 0; y < bild.height(); ++y)
            for (int x = 0; x < bild.width(); ++x)
                schwarz += qGray(bild.pixel(x, y)) < 40;
        // Two bounds on the dark pixels: more than 50 proves that there is text, fewer than a
        // fifth of the area proves that the ground is not black. A panel of 100 x 50 pixels could
        // have up to 999 of them.
        EXPECT_LT(schwarz, bild.width() * bild.height() / 5) << f.Name << ": the panel is dark";
        EXPECT_GT(schwarz, 50) << f.Name << ": no text on it";
    }
}

TEST_F(Instrumente, ScopeSettingsTravelThroughTheRecord)
{
    SkQuelle* q = nullptr;
    auto& a = Scope(q);
    TOscillograph* o = a.Scope();
    o->CB_TimeBase->setCurrentIndex(9);
    o->setTriggerIndex(3);
    o->setTriggerPositiv(false);
    o->TriggerSchwelle = -2.25L;
    // The list index and the stored range are different numbers: entry 18 comes back as range 1,
    // and entry 33 as 100000.
    o->RangeACombo->setCurrentIndex(18);
    o->RangeBCombo->setCurrentIndex(33);
    o->SetFarbStil(TOscillograph::fsYellow);
    o->Headline = QStringLiteral("Kopf");
    o->Kommentar = QStringList{QStringLiteral("eins"), QStringLiteral("zwei")};
    o->PrintBW = true;
    const QByteArray data = SkSchreibe(a);
    FuzzKorpusAblegen("instrumente", QByteArray("\x02\x2f", 2) + data);

    auto& b = Neu<TBT_Scope>();
    ASSERT_TRUE(SkLese(b, data));
    TOscillograph* p = b.Scope();
    EXPECT_EQ(p->CB_TimeBase->currentIndex(), 9);
    EXPECT_EQ(p->getTriggerIndex(), 3);
    EXPECT_FALSE(p->fTriggerPositiv);
    EXPECT_EQ(double(p->TriggerSchwelle), -2.25);
    EXPECT_EQ(p->fRangeA, 1);
    EXPECT_EQ(p->fRangeB, 100000);
    EXPECT_EQ(p->FarbStil(), TOscillograph::fsYellow);
    EXPECT_EQ(p->Headline, QStringLiteral("Kopf"));
    EXPECT_EQ(p->Kommentar.size(), 2);
    EXPECT_TRUE(p->PrintBW);

    // Before version 40 there is no print block: the print settings stay.
    TBT_Scope c;
    // Set beforehand so that a reader which resets the print settings for an old record would be
    // caught.
    c.Headline = QStringLiteral("bleibt");
    const QByteArray alt = StreamBytes([&](TWriter& w) {
        altBasis(w, 39, 3);
        // The fifth integer, 6, is expected as time base index, and the 2 at the end of the second
        // group as colour style. The sentinel follows at once, since version 39 has no print
        // block.
        for (int32_t v : {1, 2, 3, 4, 6, 2})
            w.WriteInteger(v);
        w.WriteBoolean(true);
        w.WriteFloat(1.5L);
        for (int32_t v : {12, 13, 2})
            w.WriteInteger(v);
        w.WriteInteger(4711);
    });
    FuzzKorpusAblegen("instrumente", QByteArray("\x02\x27", 2) + alt);
    // The version must be passed along: the record does not contain it, and the reader needs it to
    // know which blocks to expect.
    ASSERT_TRUE(SkLese(c, alt, 39));
    EXPECT_EQ(c.Headline, QStringLiteral("bleibt"));
    EXPECT_EQ(c.ScopeTimebaseIndex, 6);
    EXPECT_EQ(c.ScopeFarbstil, 2);
}

TEST_F(Instrumente, ScopeRecordWithABadCommentCountIsRefused)
{
    TBT_Scope a;
    QByteArray data = SkSchreibe(a);
    // The comment count is the last integer before the sentinel.
    const QByteArray boeseZahl = StreamBytes([](TWriter& w) { w.WriteInteger(-3); });
    const QByteArray nullZahl = StreamBytes([](TWriter& w) { w.WriteInteger(0); });
    // The search runs backwards from just before the end, past the sentinel, so the first encoded
    // 0 it meets is the comment count and not one of the earlier zeros.
    const qsizetype at = data.lastIndexOf(nullZahl, data.size() - 4);
    ASSERT_GT(at, 0);
    data.replace(at, nullZahl.size(), boeseZahl);
    TBT_Scope b;
    // Differs from the 5 in the record. That it is still 2 after the exception shows that values
    // are taken over only once the record has been read without error.
    b.ScopeTimebaseIndex = 2;
    EXPECT_THROW(SkLese(b, data), EReadError);
    EXPECT_EQ(b.ScopeTimebaseIndex, 2); // nothing taken over
}

// --- analyser ---

class AnalyserLauf : public Instrumente {
protected:
    // Source pin i drives analyser input i: 0 to 7 are the channels, 8 is the trigger input and 9
    // the external clock. The window pointer is valid only because Neu has already set up the
    // element.
    AnalyserLauf() : an(Neu<TBT_Analyser>()), q(s.Quelle(10))
    {
        for (int i = 0; i < 10; ++i)
            Schaltkreis::Verbinde(q, i, an, i);
        a = an.Analyser();
    }
    // Passes until the recording ends (at most Grenze); the passes that took a sample.
    std::vector<int> Aufnahme(int Grenze, const std::function<void(int)>& vorPass = {})
    {
        std::vector<int> proben;
        // The first pass runs in any case, since it is the one that may start the recording. Pass
        // numbers begin at 1 in every call.
        for (int p = 1; p <= Grenze && (p == 1 || a->fAufnahme); ++p) {
            if (vorPass)
                vorPass(p);
            const int vorher = a->Fortschritt;
            s.Pass();
            // A sample shows as a change of progress. The hundredth also ends the recording, so it
            // is recognised by the recording going off with 99 samples before it, whether or not
            // the progress value changes.
            if (a->Fortschritt != vorher || (!a->fAufnahme && vorher == 99))
                proben.push_back(p);
        }
        return proben;
    }
    TBT_Analyser& an;
    SkQuelle& q;
    TMyAnalyser* a;
};

TEST_F(AnalyserLauf, MaxTakesOneHundredConsecutivePasses)
{
    s.Start();
    a->setTriggerIndex(1); // loop
    for (int i = 0; i < 8; ++i)
        q.Setze(i, i % 2 == 0);
    // The pass that starts the recording already takes a sample: 100 samples between pass 1 and
    // pass 100 leave no gap.
    const std::vector<int> proben = Aufnahme(1000);
    ASSERT_EQ(proben.size(), 100u);
    EXPECT_EQ(proben.front(), 1);
    EXPECT_EQ(proben.back(), 100);
    EXPECT_EQ(a->Kanal[0]->Bits[50], 1);
    EXPECT_EQ(a->Kanal[1]->Bits[50], 0);
    EXPECT_EQ(an.Count, 0);
}

TEST_F(AnalyserLauf, DividerCountsAcrossCaptures)
{
    s.Start();
    a->CB_Systemtakt->setCurrentIndex(3); // 1/10
    a->setTriggerIndex(1);
    // Of 25 passes the 10th and the 20th take a sample and 5 are left over. They are expected in
    // MaxCount below.
    std::vector<int> proben = Aufnahme(25);
    EXPECT_EQ(proben, (std::vector<int>{10, 20}));
    // The capture ends early (clock source clicked); the count of passes goes on in the next one.
    a->RB_SystemClick();
    EXPECT_FALSE(a->fAufnahme);
    EXPECT_EQ(an.MaxCount, 5);
    a->setTriggerIndex(0);
    a->SB_StartClick();
    // The 5 passes left over count, so the next sample is due after 5 more.
    proben = Aufnahme(12);
    EXPECT_EQ(proben.front(), 5);
    // A reset clears it: the first sample is the 10th pass again.
    a->SetAufnahme(false);
    // Without the reset, the 12 passes above would leave 5 + 12 - 10 = 7, and the next sample
    // would come in pass 3.
    an.Reset();
    a->SB_StartClick();
    proben = Aufnahme(12);
    EXPECT_EQ(proben.front(), 10);
}

TEST_F(AnalyserLauf, SmallerDividerAfterALargeCountStillSamples)
{
    s.Start();
    // The count is already beyond the smaller divider. A test for equality would never be met
    // again; the limit has to count as reached from there upwards.
    an.MaxCount = 500; // left by a capture at 1/1000
    a->setTriggerIndex(1);
    const std::vector<int> proben = Aufnahme(200);
    EXPECT_EQ(proben.size(), 100u);
}

TEST_F(AnalyserLauf, ExternalClockSamplesOnFallingEdges)
{
    s.Start();
    a->RB_Ext->setChecked(true);
    a->RB_ExtClick();
    a->setTriggerIndex(1);
    // Passes 1 and 2 set the clock high and pass 3 sets it low, so samples are expected in passes
    // 3, 6, 9 and so on. The high passes between them must take none.
    const std::vector<int> proben = Aufnahme(60, [&](int p) { q.Setze(9, p % 3 != 0); });
    // high, high, low: a falling edge in every third pass.
    ASSERT_FALSE(proben.empty());
    for (size_t i = 0; i < proben.size(); ++i)
        EXPECT_EQ(proben[i], 3 * int(i + 1));
}

TEST_F(AnalyserLauf, TimeClockCountsClockPasses)
{
    s.Start();
    a->RB_Time->setChecked(true);
    a->RB_TimeClick();
    a->CB_TimeBase->setCurrentIndex(1); // 0.1 s: two clock passes
    a->setTriggerIndex(1);
    s.Schritt(1'000'000);
    EXPECT_TRUE(a->fAufnahme);
    int proben = 0;
    // 1000 steps of 1 ms are one second; at 0.1 s per sample that makes 10. Counting ordinary
    // passes instead of clock passes would give far more.
    for (int i = 0; i < 1000; ++i) { // one second of passes
        const int vorher = a->Fortschritt;
        s.Schritt(1'000'000);
        proben += a->Fortschritt != vorher;
    }
    EXPECT_EQ(proben, 10);
}

TEST_F(AnalyserLauf, TriggerSources)
{
    s.Start();
    // Mode 2 is the trigger input on pin 8. A channel's mode is its pin plus 3: mode 5 reacts to
    // pin 2 and not to pin 3, mode 10 to pin 7. Modes 0 and 11 start nothing, unlike the scope,
    // which runs free there.
    const struct {
        int Modus;
        bool Positiv;
        int Pin;
        bool Vorher, Jetzt, Startet;
    } faelle[] = {
        {2, true, 8, false, true, true},  {2, true, 8, true, true, false}, {2, false, 8, true, false, true},
        {5, true, 2, false, true, true},  {5, true, 3, false, true, false}, {10, false, 7, true, false, true},
        {11, true, 0, false, true, false}, {0, true, 0, false, true, false},
    };
    for (const auto& f : faelle) {
        a->SetAufnahme(false);
        a->setTriggerIndex(f.Modus);
        a->setTriggerPositiv(f.Positiv);
        for (int i = 0; i < 10; ++i)
            q.Setze(i, false);
        q.Setze(f.Pin, f.Vorher);
        s.Pass();
        // The first pass only sets the old level. Any recording it started is dropped, so that the
        // next pass alone decides.
        a->SetAufnahme(false);
        q.Setze(f.Pin, f.Jetzt);
        s.Pass();
        EXPECT_EQ(a->fAufnahme, f.Startet) << f.Modus << " pin " << f.Pin;
    }
}

TEST_F(Instrumente, AnalyserDataIsTwoHundredSixtyRawBytes)
{
    TAnalyserData d;
    d.Texte[0] = QStringLiteral("Überlauf");
    d.Texte[7] = QString(40, QLatin1Char('x'));
    d.Systemtakt = false;
    d.Zeitbasis = true;
    d.SystemTaktIndex = 3;
    d.ZeitBasisIndex = -2;
    d.Left = 300;
    d.Top = -5;
    const QByteArray b = StreamBytes([&](TWriter& w) { d.Schreiben(w); });
    // Eight texts of 31 bytes, one for the length and 30 for characters, make 248. Three flag
    // bytes and 9 more bytes bring it to 260.
    ASSERT_EQ(b.size(), 260);
    EXPECT_EQ(uint8_t(b[0]), 8);
    EXPECT_EQ(uint8_t(b[1]), 0xDC); // cp1252
    EXPECT_EQ(b.mid(31, 7), QByteArray("\x06" "Data 1"));
    EXPECT_EQ(uint8_t(b[7 * 31]), 30); // cut to 30
    EXPECT_EQ(b.mid(248, 3), QByteArray("\x00\x01\x00", 3));
    // Two-byte integers, low byte first: 3 is 03 00, -2 is FE FF, 300 is 2C 01 and -5 is FB FF. A
    // single zero byte lies between the two pairs.
    EXPECT_EQ(b.mid(251, 9), QByteArray("\x03\x00\xfe\xff\x00\x2c\x01\xfb\xff", 9));

    TAnalyserData e;
    QByteArray lang = b;
    // Byte 31 is the length of the second text. The reader must cut 200 down to 30 and still step
    // on by 31 bytes, or the later texts and numbers would be read from the wrong place.
    lang[31] = char(200); // a length beyond the field
    ASSERT_EQ(ReadBytes(lang, [&](TReader& r) { e.Lesen(r); }), 0);
    EXPECT_EQ(e.Texte[0], QStringLiteral("Überlauf"));
    EXPECT_EQ(e.Texte[1].size(), 30);
    EXPECT_EQ(e.Texte[7], QString(30, QLatin1Char('x')));
    EXPECT_TRUE(e.Zeitbasis && !e.Systemtakt && !e.Extern);
    EXPECT_EQ(e.ZeitBasisIndex, -2);
    EXPECT_EQ(e.Left, 300);
    EXPECT_EQ(e.Top, -5);
}

TEST_F(Instrumente, AnalyserRecordVersions)
{
    TBT_Analyser neu;
    const QByteArray data = SkSchreibe(neu);
    // The raw data block comes first, followed by the fields that version 2 does not have. The
    // eight colours are written as raw 32-bit values; 65280 is 0x00FF00, green.
    const QByteArray erwartet = StreamBytes([](TWriter& w) {
        TAnalyserData().Schreiben(w);
        for (int32_t v : {0, 400, 310})
            w.WriteInteger(v);
        w.WriteBoolean(false);
        for (int i = 0; i < 8; ++i)
            RohInt32Schreiben(w, 65280);
        TDruckEinstellungen(120, 0.5L, false).DruckBlockSchreiben(w);
        w.WriteInteger(4711);
    });
    EXPECT_TRUE(data.endsWith(erwartet));

    // Version 2: only the data block.
    const QByteArray alt = StreamBytes([](TWriter& w) {
        altBasis(w, 2, 10);
        TAnalyserData d;
        d.Texte[2] = QStringLiteral("Takt");
        d.Schreiben(w);
        w.WriteInteger(4711);
    });
    auto& an = Neu<TBT_Analyser>();
    // Set to values other than the defaults: reading version 2 has to put the defaults back for
    // what the record lacks, not keep the old settings.
    an.AnalyserFill = true;
    an.AnalyserTriggerIndex = 4;
    an.AnalyserFarben.fill(255);
    FuzzKorpusAblegen("instrumente", QByteArray("\x03\x02", 2) + alt);
    FuzzKorpusAblegen("instrumente", QByteArray("\x03\x2f", 2) + data);
    ASSERT_TRUE(SkLese(an, alt, 2));
    EXPECT_EQ(an.AnalyserTriggerIndex, 0);
    EXPECT_FALSE(an.AnalyserFill);
    EXPECT_EQ(an.AnalyserWidth, 300);
    EXPECT_EQ(an.AnalyserHeight, 165);
    for (int32_t f : an.AnalyserFarben)
        EXPECT_EQ(f, 65280);
    EXPECT_EQ(an.Analyser()->Text[2]->text(), QStringLiteral("Takt"));
    // The trigger list shows the channel names after three fixed entries, so text 2 is entry 5.
    EXPECT_EQ(an.Analyser()->TriggerCombo->itemText(5), QStringLiteral("Takt"));
}

TEST_F(Instrumente, AnalyserSettingsTravelThroughTheRecord)
{
    auto& an = Neu<TBT_Analyser>();
    TMyAnalyser* a = an.Analyser();
    a->Text[3]->setText(QStringLiteral("Strobe"));
    a->Kanal[3]->Farbe = QColor(255, 0, 0);
    a->RB_Ext->setChecked(true);
    a->CB_Systemtakt->setCurrentIndex(4);
    a->CB_TimeBase->setCurrentIndex(6);
    // The list has to be filled again after the text has changed. Entry 6 is then channel 3,
    // "Strobe".
    a->FillTriggerCombo();
    a->setTriggerIndex(6);
    a->cb_Fill->setChecked(true);
    a->cb_FillClick();
    a->setTriggerPositiv(false);
    a->Headline = QStringLiteral("Bus");
    const QByteArray data = SkSchreibe(an);
    FuzzKorpusAblegen("instrumente", QByteArray("\x03\x2f", 2) + data);

    auto& b = Neu<TBT_Analyser>();
    ASSERT_TRUE(SkLese(b, data));
    TMyAnalyser* c = b.Analyser();
    EXPECT_EQ(c->Text[3]->text(), QStringLiteral("Strobe"));
    EXPECT_EQ(c->Kanal[3]->Farbe, QColor(255, 0, 0));
    EXPECT_EQ(c->Text[3]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(c->RB_Ext->isChecked());
    // The external clock disables both lists, but their indexes still have to come back from the
    // record.
    EXPECT_FALSE(c->CB_Systemtakt->isEnabled() || c->CB_TimeBase->isEnabled());
    EXPECT_EQ(c->CB_Systemtakt->currentIndex(), 4);
    EXPECT_EQ(c->CB_TimeBase->currentIndex(), 6);
    EXPECT_EQ(c->getTriggerIndex(), 6);
    EXPECT_EQ(c->TriggerCombo->itemText(6), QStringLiteral("Strobe"));
    EXPECT_TRUE(c->Kanal[5]->WillsteFuellen);
    EXPECT_TRUE(c->cb_Fill->isChecked());
    EXPECT_TRUE(c->fTriggerPositiv); // the edge is not stored
    EXPECT_EQ(c->Headline, QStringLiteral("Bus"));
}

TEST_F(Instrumente, ScopeSymbolShowsTheDisplay)
{
    SkQuelle* q = nullptr;
    auto& sc = Scope(q);
    sc.Pos = QPoint(100, 100);
    // The housing follows from Pos, so it must be computed after Pos is set and before painting.
    sc.BerechnePositionen();
    TOscillograph* o = sc.Scope();
    // No pass runs here that could find channel A connected, so the flag is set by hand to get its
    // trace drawn.
    o->AngeschlossenA = true;
    o->SetFarbStil(TOscillograph::fsGreen);
    QImage bild(600, 600, QImage::Format_RGB32);
    bild.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&bild);
        sc.Paint(p);
    }
    const QPoint m((sc.Gehaeuse.Left + sc.Gehaeuse.Right) / 2, (sc.Gehaeuse.Top + sc.Gehaeuse.Bottom) / 2 - 14);
    // The mask drops the alpha byte, which may differ between the image and the colour table.
    EXPECT_EQ(bild.pixel(m.x() - 30, m.y() - 30) & 0xFFFFFF, TOscillograph::Hintergrund(TOscillograph::fsGreen) & 0xFFFFFF);
    EXPECT_EQ(bild.pixel(m.x() - 20, m.y()) & 0xFFFFFF, TOscillograph::Spur(TOscillograph::fsGreen) & 0xFFFFFF); // zero line of A
}

} // namespace
