#include "components/logic/flipflop.h"

#include "core/platine.h"
#include "platform/inifile.h"
#include "schaltkreis_testhelper.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A flip-flop with every input driven by the test.
template <class FF> struct FfPruefling {
    Schaltkreis s;
    SkQuelle& q;
    FF& ff;

    FfPruefling() : q(s.Quelle(5)), ff(s.Neu<FF>())
    {
        for (int32_t i = 0; i < ff.EingangsAnz(); ++i)
            Schaltkreis::Verbinde(q, i, ff, i);
    }
    // Sets the inputs in pin order and runs one pass; returns Q.
    bool pass(std::initializer_list<int> pegel)
    {
        int32_t i = 0;
        for (int p : pegel)
            q.Setze(i++, p != 0);
        s.Pass();
        return Q();
    }
    bool Q() const
    {
        const bool q1 = Schaltkreis::Pegel(ff, 1);
        EXPECT_NE(q1, Schaltkreis::Pegel(ff, 0)) << "/Q is not the inverse of Q";
        return q1;
    }
};

TEST(FlipFlop, PinsPrefixesAndStartStates)
{
    SkSprache de;
    struct Fall {
        TBTFlipFlop* ff;
        QStringList eingaenge;
        const char* praefix;
        bool qNachReset;
    };
    TBTRSFF rs;
    TBTRSFFZ rsz;
    TBTRSFFF rsf;
    TBTJKFF jk;
    TBTDFFZ dz;
    TBTDFFF df;
    const Fall faelle[] = {
        {&rs, {"S", "R"}, "RS", false},
        {&rsz, {"1S", "C1", "1R"}, "RSZ", true},
        {&rsf, {"/S", "1S", "|C1", "1R", "/R"}, "RSF", true},
        {&jk, {"/S", "1J", "|C1", "1K", "/R"}, "JK", true},
        {&dz, {"1D", "C1"}, "DZ", true},
        {&df, {"/S", "1D", "|C1", "/R"}, "DF", false},
    };
    for (const Fall& f : faelle) {
        QStringList namen;
        for (const TBauteilPin* p : f.ff->E_Pin)
            namen << p->Text.str();
        EXPECT_EQ(namen, f.eingaenge) << f.praefix;
        ASSERT_EQ(f.ff->AusgangsAnz(), 2);
        EXPECT_EQ(f.ff->A_Pin[0]->Text.str(), QStringLiteral("/Q"));
        EXPECT_EQ(f.ff->A_Pin[1]->Text.str(), QStringLiteral("Q"));
        EXPECT_EQ(f.ff->Praefix, QString::fromLatin1(f.praefix));
        EXPECT_FALSE(f.ff->HasteDialog);
        EXPECT_FALSE(f.ff->WillsteTakt);
        f.ff->Reset();
        EXPECT_EQ(Schaltkreis::Pegel(*f.ff, 1), f.qNachReset) << f.praefix;
        EXPECT_EQ(Schaltkreis::Pegel(*f.ff, 0), !f.qNachReset) << f.praefix;
    }
}

TEST(FlipFlop, PrefixFollowsTheLanguageAtCreation)
{
    SkSprache sprache;
    const char* erwartet[3][4] = {{"RSZ", "RSF", "DZ", "DF"}, {"RSC", "RS-MS", "DL", "D-MS"}, {"RSC", "RS-MS", "LT", "D-MS"}};
    for (uint8_t i = 0; i < 3; ++i) {
        sprache.Setze(i);
        EXPECT_EQ(TBTRSFFZ().Praefix, QLatin1String(erwartet[i][0]));
        EXPECT_EQ(TBTRSFFF().Praefix, QLatin1String(erwartet[i][1]));
        EXPECT_EQ(TBTDFFZ().Praefix, QLatin1String(erwartet[i][2]));
        EXPECT_EQ(TBTDFFF().Praefix, QLatin1String(erwartet[i][3]));
    }
}

// /S, J, C, K, /R.
TEST(JKFF, BothHighTogglesOnTheFallingEdgeOnly)
{
    FfPruefling<TBTJKFF> t;
    t.s.Start();
    EXPECT_TRUE(t.pass({1, 1, 0, 1, 1}));
    bool q = true;
    for (int periode = 0; periode < 4; ++periode) {
        EXPECT_EQ(t.pass({1, 1, 1, 1, 1}), q) << "rising edge " << periode;
        EXPECT_EQ(t.pass({1, 1, 1, 1, 1}), q);
        q = !q;
        EXPECT_EQ(t.pass({1, 1, 0, 1, 1}), q) << "falling edge " << periode;
        EXPECT_EQ(t.pass({1, 1, 0, 1, 1}), q);
    }
}

TEST(JKFF, DataCountsAtTheRisingEdge)
{
    FfPruefling<TBTJKFF> t;
    t.s.Start();
    t.pass({1, 0, 0, 1, 1});
    t.pass({1, 0, 1, 1, 1}); // takes J=0 K=1
    t.pass({1, 1, 1, 0, 1}); // changed while the clock is high: does not count
    EXPECT_FALSE(t.pass({1, 1, 0, 0, 1}));
    t.pass({1, 1, 1, 0, 1}); // J=1 K=0
    t.pass({1, 0, 1, 1, 1});
    EXPECT_TRUE(t.pass({1, 0, 0, 1, 1}));
    t.pass({1, 0, 1, 0, 1}); // J=K=0 holds
    EXPECT_TRUE(t.pass({1, 0, 0, 0, 1}));
}

TEST(JKFF, EdgeWhileResetIsHeldIsIgnored)
{
    FfPruefling<TBTJKFF> t;
    t.s.Start();
    t.pass({1, 0, 0, 1, 1});
    t.pass({1, 0, 1, 1, 1}); // master: J=0 K=1
    EXPECT_FALSE(t.pass({1, 0, 0, 1, 1}));
    EXPECT_FALSE(t.pass({1, 1, 0, 0, 0}));
    EXPECT_FALSE(t.pass({1, 1, 1, 0, 0})); // rising edge under /R with J=1 K=0: master not loaded
    EXPECT_FALSE(t.pass({1, 1, 1, 0, 1})); // released with the clock high: no rising edge
    EXPECT_FALSE(t.pass({1, 1, 0, 0, 1})); // the old master (J=0 K=1) shows
    EXPECT_TRUE(t.pass({0, 1, 0, 0, 1}));  // /S sets Q
    EXPECT_TRUE(t.pass({1, 1, 0, 0, 1}));
}

// The three master-slave types with /S and /R low together: /R wins.
TEST(FlipFlop, SetAndResetLowTogetherGiveQLow)
{
    {
        FfPruefling<TBTJKFF> t;
        t.s.Start();
        EXPECT_FALSE(t.pass({0, 1, 0, 1, 0}));
    }
    {
        FfPruefling<TBTRSFFF> t;
        t.s.Start();
        EXPECT_FALSE(t.pass({0, 0, 0, 0, 0}));
        EXPECT_FALSE(t.ff.QFF1);
    }
    {
        FfPruefling<TBTDFFF> t;
        t.s.Start();
        t.pass({0, 0, 0, 1});
        EXPECT_FALSE(t.pass({0, 1, 0, 0}));
    }
}

// /S, 1S, C1, 1R, /R.
TEST(RSFFF, MasterTakesSAndROnTheRisingEdge)
{
    FfPruefling<TBTRSFFF> t;
    t.s.Start();
    t.pass({1, 0, 0, 1, 1});
    EXPECT_TRUE(t.pass({1, 0, 1, 1, 1})); // master cleared, Q still high
    EXPECT_FALSE(t.pass({1, 1, 0, 0, 1}));
    t.pass({1, 1, 1, 1, 1});               // both: 1R wins
    EXPECT_FALSE(t.pass({1, 0, 0, 0, 1}));
    t.pass({1, 1, 1, 0, 1});
    EXPECT_TRUE(t.pass({1, 0, 0, 0, 1}));
}

// /S, 1D, C1, /R.
TEST(DFFF, DataTakenOnTheRisingEdgeShowsOnTheFallingEdge)
{
    FfPruefling<TBTDFFF> t;
    t.s.Start();
    EXPECT_FALSE(t.pass({1, 1, 0, 1}));
    EXPECT_FALSE(t.pass({1, 1, 1, 1}));
    EXPECT_FALSE(t.pass({1, 0, 1, 1})); // D changed while high: already latched 1
    EXPECT_TRUE(t.pass({1, 0, 0, 1}));
    EXPECT_TRUE(t.pass({1, 0, 1, 1}));
    EXPECT_FALSE(t.pass({1, 1, 0, 1}));
}

TEST(RSFF, SetResetAndBothHigh)
{
    FfPruefling<TBTRSFF> t;
    t.s.Start();
    EXPECT_TRUE(t.pass({1, 0}));
    EXPECT_TRUE(t.pass({0, 0}));
    EXPECT_FALSE(t.pass({1, 1})); // R wins
    EXPECT_TRUE(t.pass({1, 0}));
    EXPECT_FALSE(t.pass({0, 1}));
}

// 1S, C1, 1R.
TEST(RSFFZ, ActsOnlyWhileTheClockIsHighAndKeepsStateWithBothHigh)
{
    FfPruefling<TBTRSFFZ> t;
    t.s.Start();
    EXPECT_TRUE(t.pass({0, 0, 1}));
    EXPECT_FALSE(t.pass({0, 1, 1}));
    EXPECT_FALSE(t.pass({1, 1, 1}));
    EXPECT_FALSE(t.pass({1, 0, 0}));
    EXPECT_TRUE(t.pass({1, 1, 0}));
    EXPECT_TRUE(t.pass({1, 1, 1}));
}

// 1D, C1.
TEST(DFFZ, FollowsDInTheSamePassWhileTheClockIsHigh)
{
    FfPruefling<TBTDFFZ> t;
    t.s.Start();
    EXPECT_FALSE(t.pass({0, 1}));
    EXPECT_TRUE(t.pass({1, 1}));
    EXPECT_FALSE(t.pass({0, 1}));
    EXPECT_FALSE(t.pass({1, 0})); // holds
    EXPECT_FALSE(t.pass({1, 0}));
}

// An open clock input reads high: the latch is transparent, the master-slave types never see a
// falling edge.
TEST(FlipFlop, OpenClockInput)
{
    {
        FfPruefling<TBTDFFZ> t;
        t.ff.E_Pin[1]->ConnectedTo = nullptr;
        t.s.Start();
        EXPECT_FALSE(t.pass({0}));
        EXPECT_TRUE(t.pass({1}));
    }
    {
        FfPruefling<TBTDFFF> t;
        t.ff.E_Pin[2]->ConnectedTo = nullptr;
        t.s.Start();
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(t.pass({1, 1, 0, 1}));
        EXPECT_TRUE(t.pass({0, 1, 0, 1}));
    }
}

// Retained state written under one language is read under each of the others: the circuit's walk
// takes the section over to the name the flip-flop has now.
TEST(FlipFlopStandby, SurvivesALanguageChange)
{
    SkSprache sprache;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto neu = [](TPlatine& p, auto* b) {
        p.BauteilAufnehmen(b);
        return b;
    };
    for (uint8_t schreibSprache = 0; schreibSprache < 3; ++schreibSprache) {
        for (uint8_t leseSprache = 0; leseSprache < 3; ++leseSprache) {
            const QString datei = dir.filePath(QStringLiteral("s%1%2_Default.set").arg(schreibSprache).arg(leseSprache));
            sprache.Setze(schreibSprache);
            {
                TPlatine p;
                platform::IniFile ini(datei);
                neu(p, new TBTRSFFZ)->Bit = false; // the default is True
                auto* jk = neu(p, new TBTJKFF);
                jk->QAlt = false;
                jk->IJ1 = true;
                auto* df = neu(p, new TBTDFFF);
                df->QAlt = true;
                df->LatchedInput = true;
                p.SaveStandby(ini);
            }
            sprache.Setze(leseSprache);
            TPlatine p;
            platform::IniFile ini(datei);
            auto* rsz = neu(p, new TBTRSFFZ);
            auto* jk = neu(p, new TBTJKFF);
            auto* df = neu(p, new TBTDFFF);
            p.LoadStandby(ini, false);
            EXPECT_FALSE(rsz->Bit) << int(schreibSprache) << "->" << int(leseSprache);
            EXPECT_FALSE(jk->QAlt);
            EXPECT_TRUE(jk->IJ1);
            EXPECT_FALSE(jk->IK1);
            EXPECT_FALSE(Schaltkreis::Pegel(*jk, 1)); // master-slave types show the loaded Q at once
            EXPECT_TRUE(df->QAlt) << int(schreibSprache) << "->" << int(leseSprache);
            EXPECT_TRUE(df->LatchedInput);
            EXPECT_TRUE(Schaltkreis::Pegel(*df, 1));
            // Taken over: filed under the name of the language read in from now on.
            EXPECT_TRUE(ini.sectionExists(StandbySektion(*rsz, QStringLiteral("MAIN"))));
            EXPECT_EQ(ini.sections().size(), 3);
        }
    }
}

TEST(FlipFlopStandby, KeysSectionsAndDefaults)
{
    SkSprache de;
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("p_Default.set")));
    TBTRSFFF rsf;
    rsf.setPRIndex(2);
    rsf.QAlt = false;
    rsf.QFF1 = true;
    rsf.SaveStandby(ini, QStringLiteral("MAIN_M1"));
    EXPECT_EQ(ini.keys(QStringLiteral("MAIN_M1.RSF2")), (QStringList{QStringLiteral("Q"), QStringLiteral("Qinternal")}));
    EXPECT_EQ(ini.readString(QStringLiteral("MAIN_M1.RSF2"), QStringLiteral("Q"), {}), QStringLiteral("0"));

    // Nothing stored: the defaults of each class.
    TBTRSFF rs;
    rs.Bit = true;
    rs.LoadStandby(ini, QStringLiteral("X"), false);
    EXPECT_FALSE(rs.Bit);
    TBTRSFFZ rsz;
    rsz.LoadStandby(ini, QStringLiteral("X"), false);
    EXPECT_TRUE(rsz.Bit);
    TBTRSFFF leer;
    leer.LoadStandby(ini, QStringLiteral("X"), false);
    EXPECT_TRUE(leer.QAlt);
    EXPECT_TRUE(leer.QFF1);
    TBTDFFZ dz;
    dz.LoadStandby(ini, QStringLiteral("X"), false);
    EXPECT_TRUE(dz.Bit);
}

} // namespace
