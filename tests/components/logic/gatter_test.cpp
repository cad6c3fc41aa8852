#include "components/logic/gatter.h"

#include "core/platine.h"
#include "core/segment.h"
#include "schaltkreis_testhelper.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace {

enum class GtArt { And, Nand, Or, Nor, Exor, Inv };

TIOBauteil& gatterNeu(Schaltkreis& s, GtArt art)
{
    switch (art) {
    case GtArt::And: return s.Neu<TBTAnd>();
    case GtArt::Nand: return s.Neu<TBTNand>();
    case GtArt::Or: return s.Neu<TBTOr>();
    case GtArt::Nor: return s.Neu<TBTNor>();
    case GtArt::Exor: return s.Neu<TBTExor>();
    case GtArt::Inv: return s.Neu<TBTInverter>();
    }
    return s.Neu<TBTAnd>();
}

// An input: open (nullopt) or driven with a level; optionally inverted.
struct GtEingang {
    std::optional<bool> pegel;
    bool invertiert = false;
};

TEST(Gatter, OutputForInputs)
{
    const GtEingang offen{}, hoch{true}, tief{false}, offenInv{std::nullopt, true}, hochInv{true, true};
    struct Fall {
        const char* was;
        GtArt art;
        std::vector<GtEingang> ein;
        long double aus;
    };
    const Fall faelle[] = {
        {"AND open", GtArt::And, {offen, offen}, 5.0L},
        {"NAND open", GtArt::Nand, {offen, offen}, 0.0L},
        {"AND inverted open input reads low", GtArt::And, {offen, offenInv}, 0.0L},
        {"AND one low", GtArt::And, {hoch, hoch, tief}, 0.0L},
        {"AND inverted high input", GtArt::And, {hoch, hochInv}, 0.0L},
        {"NAND one low", GtArt::Nand, {hoch, tief}, 5.0L},
        {"OR all low", GtArt::Or, {tief, tief, tief}, 0.0L},
        {"OR one high", GtArt::Or, {tief, hoch}, 5.0L},
        {"OR open", GtArt::Or, {offen, tief}, 5.0L},
        {"NOR all low", GtArt::Nor, {tief, tief}, 5.0L},
        {"NOR one high", GtArt::Nor, {tief, hoch}, 0.0L},
        {"EXOR three high: odd parity", GtArt::Exor, {hoch, hoch, hoch}, 5.0L},
        {"EXOR two high", GtArt::Exor, {hoch, hoch}, 0.0L},
        {"EXOR one of four", GtArt::Exor, {tief, hoch, tief, tief}, 5.0L},
        {"EXOR open pair", GtArt::Exor, {offen, offen}, 0.0L},
        {"Inverter open", GtArt::Inv, {offen}, 0.0L},
        {"Inverter low", GtArt::Inv, {tief}, 5.0L},
    };
    for (const Fall& f : faelle) {
        Schaltkreis s;
        auto& q = s.Quelle(int32_t(f.ein.size()));
        TIOBauteil& g = gatterNeu(s, f.art);
        if (f.art != GtArt::Inv)
            g.SetEingangsAnz(int32_t(f.ein.size()));
        for (size_t i = 0; i < f.ein.size(); ++i) {
            g.E_Pin[i]->Invertiert = f.ein[i].invertiert;
            if (f.ein[i].pegel) {
                q.Setze(int32_t(i), *f.ein[i].pegel);
                Schaltkreis::Verbinde(q, int32_t(i), g, int32_t(i));
            }
        }
        s.Start();
        s.Pass();
        EXPECT_EQ(g.A_Pin[0]->Value, f.aus) << f.was;
    }
}

TEST(Gatter, OutputFollowsInputInTheSamePass)
{
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& inv = s.Neu<TBTInverter>();
    auto& und = s.Neu<TBTAnd>();
    Schaltkreis::Verbinde(q, 0, inv, 0);
    Schaltkreis::Verbinde(inv, 0, und, 0);
    s.Start();
    for (bool b : {false, true, false}) {
        q.Setze(0, b);
        s.Pass();
        EXPECT_EQ(Schaltkreis::Pegel(und, 0), !b);
    }
}

TEST(Gatter, BodySizeFollowsTheInputCount)
{
    struct Fall {
        int32_t eingaenge, breite, hoehe;
    };
    for (const Fall f : {Fall{2, 100, 120}, Fall{3, 100, 160}, Fall{4, 100, 200}, Fall{5, 140, 240}, Fall{8, 140, 360},
                         Fall{9, 160, 400}, Fall{16, 160, 680}}) {
        TBTNor g;
        g.SetEingangsAnz(f.eingaenge);
        EXPECT_EQ(g.Gehaeuse.Width(), f.breite) << f.eingaenge;
        EXPECT_EQ(g.Gehaeuse.Height(), f.hoehe) << f.eingaenge;
    }
}

TEST(GatterDialog, OkSetsTheCountCancelKeepsCountAndWires)
{
    SkSprache de;
    SkriptDialog dlg;
    Schaltkreis s;
    auto& q = s.Quelle(4);
    auto& g = s.Neu<TBTAnd>();
    g.SetEingangsAnz(4);
    g.E_Pin[1]->Invertiert = true;
    for (int i = 0; i < 4; ++i)
        Schaltkreis::Verbinde(q, i, g, i);
    const std::vector<TBauteilPin*> pins = g.E_Pin;

    // Picking 3 and cancelling changes nothing.
    const auto waehle3 = [](TPropSheet& sheet) {
        auto* row = SkriptDialog::Zeile<TComboProp>(sheet, QStringLiteral("Eingänge"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->ItemIndex(), 2);
        EXPECT_EQ(row->Items().size(), 15);
        EXPECT_EQ(row->Items().front(), QStringLiteral("2"));
        EXPECT_EQ(row->Items().back(), QStringLiteral("16"));
        row->SetItemIndex(1);
    };
    dlg.Skript(waehle3, false);
    EXPECT_EQ(g.ShowDlg(), 2);
    EXPECT_EQ(dlg.dlg.ShownCaption, QStringLiteral("AND"));
    EXPECT_EQ(dlg.helpContext, 18235);
    EXPECT_EQ(dlg.namen, QStringList{QStringLiteral("Eingänge")}); // gates have no "Optionen" group
    EXPECT_EQ(g.EingangsAnz(), 4);
    EXPECT_EQ(g.E_Pin, pins);
    EXPECT_EQ(g.E_Pin[3]->ConnectedTo, q.A_Pin[3]);
    EXPECT_TRUE(g.E_Pin[1]->Invertiert);

    // OK gives three new, open, plain inputs; the body shrinks from 200 to 160.
    dlg.Skript(waehle3, true);
    EXPECT_EQ(g.ShowDlg(), 1);
    ASSERT_EQ(g.EingangsAnz(), 3);
    EXPECT_EQ(g.Gehaeuse.Height(), 160);
    for (const TBauteilPin* p : g.E_Pin) {
        EXPECT_EQ(p->ConnectedTo, nullptr);
        EXPECT_FALSE(p->Invertiert);
        EXPECT_TRUE(p->Text.isEmpty());
    }
}

TEST(GatterRecord, KeepsCountAndInversions)
{
    TBTExor a;
    a.SetEingangsAnz(7);
    a.E_Pin[2]->Invertiert = true;
    a.A_Pin[0]->Invertiert = true;
    const QByteArray data = SkSchreibe(a);
    TBTExor b;
    ASSERT_TRUE(SkLese(b, data));
    EXPECT_EQ(b.EingangsAnz(), 7);
    EXPECT_TRUE(b.E_Pin[2]->Invertiert);
    EXPECT_FALSE(b.E_Pin[3]->Invertiert);
    EXPECT_TRUE(b.A_Pin[0]->Invertiert);
    EXPECT_EQ(SkSchreibe(b), data);
}

TEST(GatterRecord, RefusesPinCountsTheClassCannotHave)
{
    // A plain component with the same record layout stands in for a damaged file.
    struct Fall {
        int32_t ein, aus;
    };
    for (const Fall f : {Fall{1, 1}, Fall{17, 1}, Fall{2, 2}, Fall{0, 1}}) {
        SkQuelle roh(f.aus);
        roh.SetEingangsAnz(f.ein);
        const QByteArray data = SkSchreibe(roh);
        TBTOr g;
        EXPECT_THROW(SkLese(g, data), EReadError) << f.ein << " " << f.aus;
    }
    SkQuelle roh(1);
    roh.SetEingangsAnz(2);
    TBTInverter inv;
    EXPECT_THROW(SkLese(inv, SkSchreibe(roh)), EReadError);
}

// On a prepared sheet the circuit evaluates gates in its own loop; that must give exactly what
// the gate's Simuliere gives, for every kind, count and inversion, open inputs included.
TEST(Gatter, ARunningSheetGivesWhatSimuliereGives)
{
    std::mt19937 zufall(11);
    TPlatine p;
    auto* q = new SkQuelle(6);
    q->verschieben(QPoint(400, 400) - q->Pos);
    p.BauteilAufnehmen(q);
    std::vector<TIOBauteil*> gatter;
    for (int i = 0; i < 60; ++i) {
        const auto art = GtArt(i % 6);
        TIOBauteil* g = nullptr;
        switch (art) {
        case GtArt::And: g = new TBTAnd; break;
        case GtArt::Nand: g = new TBTNand; break;
        case GtArt::Or: g = new TBTOr; break;
        case GtArt::Nor: g = new TBTNor; break;
        case GtArt::Exor: g = new TBTExor; break;
        case GtArt::Inv: g = new TBTInverter; break;
        }
        if (art != GtArt::Inv)
            g->SetEingangsAnz(2 + i % 4);
        g->verschieben(QPoint(1200 + (i % 10) * 400, 400 + (i / 10) * 800) - g->Pos);
        p.BauteilAufnehmen(g);
        g->A_Pin[0]->Invertiert = zufall() % 2;
        for (TBauteilPin* e : g->E_Pin) {
            e->Invertiert = zufall() % 2;
            if (zufall() % 5 == 0)
                continue; // open
            auto* s = new TSegment;
            s->Start = q->A_Pin[zufall() % 6]->Pos;
            s->Stop = e->Pos;
            p.BauteilAufnehmen(s);
        }
        gatter.push_back(g);
    }
    ASSERT_TRUE(p.SimulationVorbereiten());
    for (int runde = 0; runde < 50; ++runde) {
        for (int32_t i = 0; i < 6; ++i)
            q->Setze(i, zufall() % 2);
        p.Simuliere();
        for (TIOBauteil* g : gatter) {
            const long double imLauf = g->A_Pin[0]->Value;
            g->Simuliere();
            ASSERT_EQ(imLauf, g->A_Pin[0]->Value) << g->BiboName().toStdString() << " " << g->EingangsAnz();
        }
    }
}

} // namespace
