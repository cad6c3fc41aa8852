/*
 * Tests circuit components whose state comes from an element on a run-mode panel: switches, push
 * buttons, a keyboard and a set list. A test makes the component, gives it its element, wires the
 * inputs and then steps the circuit. Mouse and key events change the element, and the output pins
 * take over its state in the next pass, so a press and release between two passes leave a push
 * button's output unchanged. Wiring is done before Start, and a run is ended with Stop before
 * another component is added.
 */
#include "panel/schalterbauteile.h"

#include "../components/logic/schaltkreis_testhelper.h"
#include "core/klassenregister.h"
#include "panel/bedienbauteil.h"
#include "panel/elements/schalter.h"
#include "panel/elements/setliste.h"
#include "panel/elements/tastatur.h"
#include "panel_testsupport.h"
#include "platform/inifile.h"

#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

// A run-mode panel surface with the circuit whose components own elements on it.
class SchalterBauteile : public ::testing::Test {
protected:
    // Runs once ahead of all tests of the fixture, because ErzeugeBauteil and BauteilKlassen look
    // classes up by name and need them registered.
    static void SetUpTestSuite() { RegisterSchalterBauteile(); }

    SchalterBauteile()
    {
        flaeche.resize(400, 300);
        flaeche.show();
    }

    TIOBauteil& Neu(const char* Klasse, bool MitElement = true)
    {
        const std::string_view k(Klasse);
        // The branches yield different classes, so the casts bring them to one reference type. A
        // name other than the first two is taken as a kind of switch.
        TIOBauteil& r = k == "TBTTastatur"   ? static_cast<TIOBauteil&>(s.Neu<TBTTastatur>())
                        : k == "TBTSetliste" ? static_cast<TIOBauteil&>(s.Neu<TBTSetliste>())
                                             : s.Neu<TBTSchalterBauteil>(SchalterBauteilArt(k));
        if (MitElement)
            FrontElementEinrichten(r, flaeche);
        // Leaving the edit mode after the element has been set up lets it take presses as in a
        // running panel.
        flaeche.SetEditing(false);
        return r;
    }
    // The cast to a reference throws for a keyboard or a set list, so this is for switches and
    // push buttons. Callers need a component made with its element.
    static TSchalter* Schalter(TIOBauteil& b) { return dynamic_cast<TBTSchalterBauteil&>(b).Schalter(); }

    // Members are destroyed in reverse order, so the circuit with its components goes first, while
    // the surface and the globals still exist.
    PanelGlobals globals;
    TDesign flaeche;
    Schaltkreis s;
};

TEST_F(SchalterBauteile, RegisteredOnTheirPageWithPinsAndMode)
{
    struct Fall {
        const char* klasse;
        QStringList ein, aus; // outputs top to bottom
        bool taster;
        const char* praefix[3];
    };
    // {} stands for no pin, {QString()} for one pin without text. The prefixes are in the order of
    // SprachIndex, 0 to 2.
    const Fall faelle[] = {
        {"TBTTaster", {}, {QString()}, true, {"T", "PB", "BP"}},
        {"TBTAnalogTaster", {"E0", "E1"}, {QString()}, true, {"TB", "PBB", "BP"}},
        {"TBTAnalogTaster2", {QString()}, {"A0", "A1"}, true, {"TA", "PBA", "PBA"}},
        {"TBTSchalter", {}, {QString()}, false, {"S", "SW", "IN"}},
        {"TBTAnalogSchalter", {"E0", "E1"}, {QString()}, false, {"SB", "SWB", "CM"}},
        {"TBTAnalogSchalter2", {QString()}, {"A0", "A1"}, false, {"SA", "SWA", "INA"}},
    };
    for (const Fall& f : faelle) {
        TIOBauteil& b = Neu(f.klasse);
        EXPECT_EQ(b.FrontplattenTyp, QStringLiteral("TSchalter"));
        QStringList ein, aus;
        for (auto* p : b.E_Pin)
            ein << p->Text;
        // A_Pin begins with the bottom output, so it is walked backwards to match the table's
        // order from top to bottom.
        for (auto it = b.A_Pin.rbegin(); it != b.A_Pin.rend(); ++it)
            aus << (*it)->Text;
        EXPECT_EQ(ein, f.ein) << f.klasse;
        EXPECT_EQ(aus, f.aus) << f.klasse;
        ASSERT_NE(Schalter(b), nullptr) << f.klasse;
        EXPECT_EQ(Schalter(b)->Taster(), f.taster) << f.klasse;
        EXPECT_EQ(Schalter(b)->Bezeichner, b.Praefix + QString::number(b.PRIndex()));
        for (uint8_t sprache = 0; sprache < 3; ++sprache) {
            SprachIndex = sprache;
            // A new component is made for each language, as the prefix is expected to follow the
            // language in force at its creation. SprachIndex goes back to 0 afterwards for the
            // next row's component.
            std::unique_ptr<TBauteil> neu = ErzeugeBauteil(QString::fromLatin1(f.klasse));
            EXPECT_EQ(dynamic_cast<TIOBauteil&>(*neu).Praefix, QString::fromLatin1(f.praefix[sprache]));
        }
        SprachIndex = 0;
    }
    for (const char* n : {"TBTTastatur", "TBTSetliste"})
        EXPECT_TRUE(BauteilKlassen().Contains(QString::fromLatin1(n))) << n;
}

// Each component pressed and released, with its inputs open or driven.
TEST_F(SchalterBauteile, APositionKeptInAnotherLanguageIsFoundAndFiledAnew)
{
    // A switch is "SW1" in English and "S1" in German: the position an English run left in the
    // retained settings comes back in a German one, then stands under the German name alone.
    SkSprache deutsch;
    TIOBauteil& b = Neu("TBTSchalter");
    ASSERT_EQ(Schalter(b)->Bezeichner, QStringLiteral("S1"));
    flaeche.Bezeichner = QStringLiteral("Kessel");
    platform::IniFile ini;
    // A section is named by module, surface and element, joined with points, so the surface needs
    // its name before the settings are read.
    ini.writeBool(QStringLiteral("MainModul.Kessel.SW1"), QStringLiteral("Status"), true);
    ASSERT_TRUE(flaeche.LoadSetting(ini, QStringLiteral("MainModul"), false));
    EXPECT_TRUE(Schalter(b)->getStatus());
    flaeche.SaveSetting(ini, QStringLiteral("MainModul"));
    EXPECT_TRUE(ini.readBool(QStringLiteral("MainModul.Kessel.S1"), QStringLiteral("Status"), false));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("MainModul.Kessel.SW1")));
}

TEST_F(SchalterBauteile, OutputsFollowTheElementAndTheInputs)
{
    struct Fall {
        const char* klasse;
        long double e0, e1; // NaN: open
        bool gedrueckt;
        std::vector<long double> aus; // by output index (bottom first)
    };
    const long double offen = std::numeric_limits<long double>::quiet_NaN();
    // With two inputs, released passes E0 on and pressed E1, and an open input counts as 0. With
    // two outputs the input goes to one and 0 to the other: index 0 is the bottom pin A1, so an
    // input of 2 gives {2, 0} pressed and {0, 2} released.
    const Fall faelle[] = {
        {"TBTTaster", offen, offen, false, {0.0L}},
        {"TBTTaster", offen, offen, true, {5.0L}},
        {"TBTSchalter", offen, offen, true, {5.0L}},
        {"TBTAnalogTaster", offen, offen, true, {0.0L}},
        {"TBTAnalogTaster", offen, offen, false, {0.0L}},
        {"TBTAnalogTaster", offen, 3.3L, true, {3.3L}},
        {"TBTAnalogTaster", 1.5L, 3.3L, false, {1.5L}},
        {"TBTAnalogSchalter", 1.5L, 3.3L, true, {3.3L}},
        {"TBTAnalogTaster2", 2.0L, offen, false, {0.0L, 2.0L}},
        {"TBTAnalogTaster2", 2.0L, offen, true, {2.0L, 0.0L}},
        {"TBTAnalogSchalter2", 2.0L, offen, true, {2.0L, 0.0L}},
        {"TBTAnalogSchalter2", offen, offen, false, {0.0L, 0.0L}},
    };
    for (const Fall& f : faelle) {
        TIOBauteil& b = Neu(f.klasse);
        SkQuelle& q = s.Quelle(2);
        // NaN marks an input left unwired. It equals nothing, not even itself, hence std::isnan.
        if (!std::isnan(f.e0)) {
            q.SetzeWert(0, f.e0);
            Schaltkreis::Verbinde(q, 0, b, 0);
        }
        if (!std::isnan(f.e1)) {
            q.SetzeWert(1, f.e1);
            Schaltkreis::Verbinde(q, 1, b, 1);
        }
        s.Start();
        TSchalter& el = *Schalter(b);
        // The button is held through the pass and let go after the outputs are read; otherwise a
        // push button would be off again before the pass.
        if (f.gedrueckt)
            QTest::mousePress(&el, Qt::LeftButton);
        s.Pass();
        for (size_t i = 0; i < f.aus.size(); ++i)
            EXPECT_EQ(b.A_Pin[i]->Zahl(), f.aus[i]) << f.klasse << " pressed " << f.gedrueckt << " output " << i;
        if (f.gedrueckt)
            QTest::mouseRelease(&el, Qt::LeftButton);
        s.Stop();
    }
}

TEST_F(SchalterBauteile, PressAndReleaseBetweenTwoPassesChangeNothing)
{
    TIOBauteil& b = Neu("TBTTaster");
    s.Start();
    s.Pass();
    const long double vorher = b.A_Pin[0]->Zahl();
    QTest::mousePress(Schalter(b), Qt::LeftButton);
    QTest::mouseRelease(Schalter(b), Qt::LeftButton);
    s.Pass();
    EXPECT_EQ(b.A_Pin[0]->Zahl(), vorher);
    EXPECT_EQ(vorher, 0.0L);
    s.Stop();
}

TEST_F(SchalterBauteile, WebPushHoldsALogicPushButtonForMoreThan250Ms)
{
    TIOBauteil& b = Neu("TBTTaster");
    s.Start();
    // The output is still on after 250 steps. In step 251 the release falls due after the output
    // has been read, so step 252 is the first to show it off.
    Schalter(b)->OnWebAction(2);
    s.Laufe(250);
    EXPECT_TRUE(Schaltkreis::Pegel(b, 0));
    s.Laufe(1);
    EXPECT_TRUE(Schaltkreis::Pegel(b, 0)) << "the pass that releases still reads on";
    s.Laufe(1);
    EXPECT_FALSE(Schaltkreis::Pegel(b, 0));
    s.Stop();
}

TEST_F(SchalterBauteile, WithoutElementEveryOutputIsZero)
{
    for (const char* k : {"TBTTaster", "TBTSchalter", "TBTAnalogTaster", "TBTAnalogSchalter", "TBTAnalogTaster2",
                          "TBTAnalogSchalter2", "TBTTastatur"}) {
        TIOBauteil& b = Neu(k, false);
        SkQuelle& q = s.Quelle(2);
        q.SetzeWert(0, 4.0L);
        q.SetzeWert(1, 4.0L);
        // Components without inputs skip this loop. The others get 4.0 on each input, so that a
        // zero output cannot come from an open one.
        for (size_t i = 0; i < b.E_Pin.size(); ++i)
            Schaltkreis::Verbinde(q, int32_t(i), b, int32_t(i));
        s.Start();
        s.Pass();
        for (auto* p : b.A_Pin)
            EXPECT_EQ(p->Zahl(), 0.0L) << k;
        s.Stop();
    }
    TIOBauteil& l = Neu("TBTSetliste", false);
    s.Start();
    s.Pass();
    EXPECT_EQ(l.A_Pin[1]->Zahl(), -1.0L);
    EXPECT_TRUE(l.A_Pin[0]->StringValue().isEmpty());
    s.Stop();
}

TEST_F(SchalterBauteile, KeyboardBitsStrobeAndClearOnce)
{
    auto& kb = dynamic_cast<TBTTastatur&>(Neu("TBTTastatur"));
    SkQuelle& q = s.Quelle();
    q.Setze(0, false); // "/CLR" low from the first pass
    Schaltkreis::Verbinde(q, 0, kb, 0);
    TTastatur& t = *kb.Tastatur();
    t.Eingabe->setPlainText(QStringLiteral("vorher"));
    s.Start();
    s.Pass();
    EXPECT_TRUE(t.Eingabe->toPlainText().isEmpty()) << "cleared in the first pass";
    t.Eingabe->setPlainText(QStringLiteral("bleibt"));
    s.Pass();
    EXPECT_EQ(t.Eingabe->toPlainText(), QStringLiteral("bleibt")) << "held low clears once";
    // Going high and then low again makes a new falling edge, which has to clear the text once
    // more.
    q.Setze(0, true);
    s.Pass();
    q.Setze(0, false);
    s.Pass();
    EXPECT_TRUE(t.Eingabe->toPlainText().isEmpty());
    q.Setze(0, true);

    QTest::keyPress(t.Eingabe, 'A');
    s.Pass();
    // Pin 0 is the strobe, and the data bits run downwards from D0 on pin 8 to D7 on pin 1. 'A'
    // has the code 65 = 64 + 1, which sets D6 and D0.
    const auto bit = [&](int k) { return Schaltkreis::Pegel(kb, 8 - k); };
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(bit(k), k == 0 || k == 6) << "D" << k;
    EXPECT_TRUE(Schaltkreis::Pegel(kb, 0));
    QTest::keyRelease(t.Eingabe, 'A');
    s.Pass();
    EXPECT_FALSE(Schaltkreis::Pegel(kb, 0));
    EXPECT_TRUE(bit(0) && bit(6)) << "the code stays after the release";
    QTest::keyClick(t.Eingabe, Qt::Key_Left);
    s.Pass();
    EXPECT_TRUE(bit(0) && bit(6)) << "arrows do nothing";
    s.Stop();
}

TEST_F(SchalterBauteile, SetListReportsTheSelection)
{
    QTemporaryDir dir;
    // Empty files are enough, since names alone are listed. The suffix counts in either case and
    // is left off in the output, so index 2 reads "c".
    for (const char* n : {"A.EST", "B.EST", "c.est"}) {
        QFile f(dir.filePath(QString::fromLatin1(n)));
        f.open(QIODevice::WriteOnly);
    }
    const QString alt = ProjektPfad;
    // The folder is set before the set list is made and put back at the end, as ProjektPfad is
    // shared beyond this test.
    ProjektPfad = dir.path();
    auto& sl = dynamic_cast<TBTSetliste&>(Neu("TBTSetliste"));
    s.Start();
    s.Pass();
    EXPECT_EQ(sl.A_Pin[1]->Zahl(), -1.0L);
    EXPECT_TRUE(sl.A_Pin[0]->StringValue().isEmpty());
    ASSERT_EQ(sl.Setliste()->Listbox->count(), 3);
    sl.Setliste()->SetItemIndex(2);
    s.Pass();
    EXPECT_EQ(sl.A_Pin[1]->Zahl(), 2.0L);
    EXPECT_EQ(sl.A_Pin[0]->StringValue(), QStringLiteral("c"));
    sl.Setliste()->ListeExit();
    s.Pass();
    EXPECT_EQ(sl.A_Pin[1]->Zahl(), -1.0L);
    s.Stop();
    ProjektPfad = alt;
}

} // namespace
