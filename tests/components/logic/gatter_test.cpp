#include "components/logic/gatter.h"

#include "components/logic/addierer.h"
#include "components/logic/dekoder.h"
#include "components/logic/flipflop.h"
#include "components/logic/masse.h"
#include "components/logic/mux.h"
#include "components/logic/takt.h"
#include "components/logic/zaehler.h"
#include "core/simdaten.h"
#include "components/logic/logikregister.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "core/segment.h"
#include "schaltkreis_testhelper.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>

namespace {

enum class GtArt { And, Nand, Or, Nor, Exor, Inv };

TIOBauteil* gtGatter(GtArt art)
{
    switch (art) {
    case GtArt::And: return new TBTAnd;
    case GtArt::Nand: return new TBTNand;
    case GtArt::Or: return new TBTOr;
    case GtArt::Nor: return new TBTNor;
    case GtArt::Exor: return new TBTExor;
    case GtArt::Inv: return new TBTInverter;
    }
    return new TBTAnd;
}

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
        TIOBauteil* g = gtGatter(art);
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

namespace {

// Six outputs the test sets, as a class a project file can name, so that a circuit with it can
// be saved and loaded.
class GtQuelle : public SkQuelle {
public:
    GtQuelle() : SkQuelle(6) { SetKlassenName(QStringLiteral("GtQuelle")); }
};

// A source that, in its own pass, makes its output a text pin (passes 20 to 39 of every 40) and
// a number pin again. As a text pin its text reads low while its value is high: a compiled entry
// after it in the same pass must read the text from then on.
class GtUmschalter : public TIOBauteil {
public:
    GtUmschalter()
    {
        SetAusgangsAnz(1);
        SetKlassenName(QStringLiteral("GtUmschalter"));
    }
    void Simuliere() override
    {
        ++fPaesse;
        if (fPaesse % 40 == 20)
            A_Pin[0]->Text = QStringLiteral("$W");
        else if (fPaesse % 40 == 0)
            A_Pin[0]->Text = QStringLiteral("A0");
        if (A_Pin[0]->Text.istText()) {
            SetString(0, QStringLiteral("0"));
            A_Pin[0]->Value = 5.0L;
        } else
            SetBoolean(0, fPaesse % 3 == 0);
    }

private:
    int fPaesse = 0;
};

void gtKlassenRegistrieren()
{
    static const bool einmal = [] {
        RegisterKernKlassen();
        RegisterLogikBauteile();
        const TBauteilZeile zeilen[] = {{"GtQuelle", []() -> TBauteil* { return new GtQuelle; }, "test.bib"},
                                        {"GtUmschalter", []() -> TBauteil* { return new GtUmschalter; }, "test.bib"}};
        RegisterBauteile(zeilen);
        return true;
    }();
    (void)einmal;
}

// A source with no pass at all, as the supply: what it gives is set between passes.
class GtStilleQuelle : public GtQuelle {
public:
    bool PassKern(TPassKernBau& Bau) override
    {
        Bau.OhnePass();
        return true;
    }
};

// The source of the random circuits, placed on P; its output 5 is a text output.
GtQuelle* gtQuelleSetzen(TPlatine& p, bool Still = false)
{
    GtQuelle* q = Still ? new GtStilleQuelle : new GtQuelle;
    q->verschieben(QPoint(400, 400) - q->Pos);
    p.BauteilAufnehmen(q);
    q->A_Pin[5]->Text = QStringLiteral("$T");
    return q;
}

// 80 gates of every kind in one list, each input open or wired to the source or to a gate
// before it, mostly the one just before (chains, which the pass hands on without a round trip
// through memory), some fed back from later gates; inversions at random. The same seed gives
// the same circuit; Eigene has every gate run its own Simuliere (a component that may be
// edited during the run is never evaluated in the loop).
std::vector<TIOBauteil*> gtNetzBauen(TPlatine& p, bool Eigene)
{
    std::mt19937 zufall(23);
    GtQuelle* q = gtQuelleSetzen(p);
    std::vector<TIOBauteil*> gatter;
    std::vector<std::pair<TBauteilPin*, size_t>> rueckwaerts; // inputs fed by a later gate
    for (int i = 0; i < 80; ++i) {
        const auto art = GtArt(zufall() % 6);
        TIOBauteil* g = gtGatter(art);
        if (art != GtArt::Inv)
            g->SetEingangsAnz(2 + int32_t(zufall() % 3));
        g->RunTimeEditable = Eigene;
        g->verschieben(QPoint(1200 + (i % 10) * 600, 400 + (i / 10) * 900) - g->Pos);
        p.BauteilAufnehmen(g);
        g->A_Pin[0]->Invertiert = zufall() % 2;
        for (TBauteilPin* e : g->E_Pin) {
            e->Invertiert = zufall() % 2;
            const unsigned wahl = zufall() % 10;
            if (wahl == 0)
                continue; // open
            if (wahl == 1) {
                rueckwaerts.emplace_back(e, size_t(i + 1 + zufall() % 5));
                continue;
            }
            const TBauteilPin* von = q->A_Pin[zufall() % 6];
            if (!gatter.empty() && wahl >= 6)
                von = gatter.back()->A_Pin[0];
            else if (!gatter.empty() && wahl >= 4)
                von = gatter[zufall() % gatter.size()]->A_Pin[0];
            auto* s = new TSegment;
            s->Start = von->Pos;
            s->Stop = e->Pos;
            p.BauteilAufnehmen(s);
        }
        gatter.push_back(g);
    }
    for (const auto& [e, von] : rueckwaerts) {
        auto* s = new TSegment;
        s->Start = gatter[std::min(von, gatter.size() - 1)]->A_Pin[0]->Pos;
        s->Stop = e->Pos;
        p.BauteilAufnehmen(s);
    }
    return gatter;
}

// The components with pins of a sheet, source first, in list order.
std::vector<TIOBauteil*> gtBauteile(TPlatine& p)
{
    std::vector<TIOBauteil*> r;
    for (TBauteil* b : p.BauteilListe)
        if (auto* io = dynamic_cast<TIOBauteil*>(b))
            r.push_back(io);
    return r;
}

// Counters, flip-flops, multiplexers, decoders and arithmetic, which the pass runs as kernels,
// mixed with gates: every variant of each family. Inputs are open, wired to the source (its text output
// too), to any output of a component before (mostly the one just before) or of one after; some
// outputs share a net with an output before them (the combining writer, which keeps both on
// their own Simuliere). Inversions at random. Eigene as in gtNetzBauen.
std::vector<TIOBauteil*> gtMischNetzBauen(TPlatine& p, bool Eigene)
{
    static const std::vector<std::function<TIOBauteil*()>> arten = [] {
        std::vector<std::function<TIOBauteil*()>> a;
        for (const char* k : {"TBTCNT4", "TBTCNT8", "TBTCNT16", "TBTCNT4D", "TBTCNTLD", "TBTCNTL", "TBTCNTL8", "TBTCNTL16"})
            a.emplace_back([k] { return new TBTZaehler(k); });
        for (const char* k : {"TBTMUX2", "TBTMUX4", "TBTMUX8", "TBTMUX16"})
            a.emplace_back([k] { return new TBTMultiplexer(k); });
        for (const char* k : {"TBTDMUX2", "TBTDMUX4", "TBTDMUX8", "TBTDMUX16"})
            a.emplace_back([k] { return new TBTDemultiplexer(k); });
        for (const char* k : {"TBTADD2", "TBTADD4", "TBTADD8"})
            a.emplace_back([k] { return new TBTAddierer(k); });
        for (const char* k : {"TBTVGL4", "TBTVGL8"})
            a.emplace_back([k] { return new TBTVergleicher(k); });
        a.emplace_back([] { return new TBTBCDDekoder; });
        a.emplace_back([] { return new TBTSeg7Decoder; });
        for (TBusType t : {Bus2, Bus4, Bus8, Bus16})
            a.emplace_back([t] {
                auto* d = new TBTAdressdekoder;
                d->setBusType(t);
                d->LoAddress = 1;
                d->HiAddress = uint32_t(BusBreite(t)) / 2;
                return d;
            });
        a.emplace_back([] { return new TBTRSFF; });
        a.emplace_back([] { return new TBTRSFFZ; });
        a.emplace_back([] { return new TBTRSFFF; });
        a.emplace_back([] { return new TBTJKFF; });
        a.emplace_back([] { return new TBTDFFZ; });
        a.emplace_back([] { return new TBTDFFF; });
        a.emplace_back([] { return new TBTAnd; });
        a.emplace_back([] { return new TBTOr; });
        a.emplace_back([] { return new TBTExor; });
        a.emplace_back([] { return new TBTInverter; });
        return a;
    }();
    std::mt19937 zufall(31);
    GtQuelle* q = gtQuelleSetzen(p);
    std::vector<TIOBauteil*> teile;
    std::vector<std::pair<TBauteilPin*, size_t>> rueckwaerts;
    const auto draht = [&p](QPoint von, QPoint nach) {
        auto* s = new TSegment;
        s->Start = von;
        s->Stop = nach;
        p.BauteilAufnehmen(s);
    };
    const auto irgendeinAusgang = [&zufall](const TIOBauteil* b) { return b->A_Pin[zufall() % b->A_Pin.size()]; };
    for (size_t i = 0; i < 2 * arten.size() + 20; ++i) {
        // Every kind twice in turn, then at random.
        TIOBauteil* b = arten[i < 2 * arten.size() ? i % arten.size() : zufall() % arten.size()]();
        b->RunTimeEditable = Eigene;
        b->verschieben(QPoint(1200 + int(i % 10) * 700, 400 + int(i / 10) * 1000) - b->Pos);
        p.BauteilAufnehmen(b);
        for (TBauteilPin* a : b->A_Pin)
            a->Invertiert = zufall() % 4 == 0;
        for (TBauteilPin* e : b->E_Pin) {
            e->Invertiert = zufall() % 4 == 0;
            const unsigned wahl = zufall() % 10;
            if (wahl == 0)
                continue; // open
            if (wahl == 1) {
                rueckwaerts.emplace_back(e, i + 1 + zufall() % 5);
                continue;
            }
            const TBauteilPin* von = q->A_Pin[zufall() % 6];
            if (!teile.empty() && wahl >= 6)
                von = irgendeinAusgang(teile.back());
            else if (!teile.empty() && wahl >= 4)
                von = irgendeinAusgang(teile[zufall() % teile.size()]);
            draht(von->Pos, e->Pos);
        }
        if (!teile.empty() && zufall() % 12 == 0)
            draht(irgendeinAusgang(teile[zufall() % teile.size()])->Pos, irgendeinAusgang(b)->Pos);
        teile.push_back(b);
    }
    for (const auto& [e, von] : rueckwaerts)
        draht(irgendeinAusgang(teile[std::min(von, teile.size() - 1)])->Pos, e->Pos);
    return teile;
}

// Runs both sheets side by side with the same source values and compares every output's bytes
// after every pass. Half way a source output that was a number becomes a text pin: only the
// outputs of gates and kernels keep their labels through a run.
void gtGleichLaufen(TPlatine& a, TPlatine& b)
{
    const long double werte[] = {0.0L, 5.0L, 2.5L, 2.4999L, -3.0L, 1e300L,
                                 std::numeric_limits<long double>::infinity(),
                                 std::numeric_limits<long double>::quiet_NaN()};
    const std::vector<TIOBauteil*> ta = gtBauteile(a), tb = gtBauteile(b);
    ASSERT_EQ(ta.size(), tb.size());
    auto* qa = dynamic_cast<GtQuelle*>(ta.front());
    auto* qb = dynamic_cast<GtQuelle*>(tb.front());
    ASSERT_TRUE(qa && qb);
    ASSERT_TRUE(a.SimulationVorbereiten());
    ASSERT_TRUE(b.SimulationVorbereiten());
    std::mt19937 zufall(5);
    for (int runde = 0; runde < 100; ++runde) {
        for (int32_t i = 0; i < 5; ++i) {
            const long double x = zufall() % 3 ? (zufall() % 2 ? 5.0L : 0.0L) : werte[zufall() % std::size(werte)];
            qa->SetzeWert(i, x);
            qb->SetzeWert(i, x);
        }
        const QString text = zufall() % 2 ? QStringLiteral("True") : QString::number(int(zufall() % 7));
        for (GtQuelle* q : {qa, qb}) {
            q->SetString(5, text);
            if (runde == 50) {
                // From here a reader takes its text's number, whatever its value does.
                q->A_Pin[4]->Text = QStringLiteral("$U");
                q->SetString(4, QStringLiteral("True"));
            }
        }
        // The clock pass every third pass: clock generators change their level there.
        if (runde % 3 == 0) {
            a.Takt();
            b.Takt();
        }
        a.Simuliere();
        b.Simuliere();
        for (size_t k = 1; k < ta.size(); ++k)
            for (size_t i = 0; i < ta[k]->A_Pin.size(); ++i) {
                const long double x = ta[k]->A_Pin[i]->Value, y = tb[k]->A_Pin[i]->Value;
                ASSERT_EQ(std::memcmp(&x, &y, 10), 0) << "pass " << runde << ", component " << k << " ("
                                                      << ta[k]->BiboName().toStdString() << "), output " << i;
            }
    }
}

// One long chain: every two-input kind with every inversion, reading the gate before it on
// input 0, on input 1 or on both, its other input from a value output or the text output of
// the source; inverters in between. The loop hands the level along the chain in a register and
// folds kind and inversions into one table, which a swapped input or a text pin must not upset.
// Still: the source has no pass and no gate reads a text, and a clock generator drives the
// first inverter; a circuit of gates and levels alone, which the small pass runs.
std::vector<TIOBauteil*> gtKetteBauen(TPlatine& p, bool Eigene, bool Still = false)
{
    GtQuelle* q = gtQuelleSetzen(p, Still);
    std::vector<TIOBauteil*> gatter;
    if (Still) {
        auto* geber = new TBTTaktgeber;
        geber->RunTimeEditable = Eigene;
        geber->verschieben(QPoint(400, 2000) - geber->Pos);
        p.BauteilAufnehmen(geber);
        gatter.push_back(geber);
    }
    auto draht = [&p](const TBauteilPin& von, const TBauteilPin& nach) {
        auto* s = new TSegment;
        s->Start = von.Pos;
        s->Stop = nach.Pos;
        p.BauteilAufnehmen(s);
    };
    // A gate's output is read as a value alone; a source's may be a text pin.
    auto* wert = new TBTInverter;
    wert->RunTimeEditable = Eigene;
    wert->verschieben(QPoint(800, 2000) - wert->Pos);
    p.BauteilAufnehmen(wert);
    draht(Still ? *gatter.front()->A_Pin[0] : *q->A_Pin[1], *wert->E_Pin[0]);
    gatter.push_back(wert);
    if (Still) {
        // A gate that reads no level handed on, both inputs from the source.
        auto* nor = new TBTNor;
        nor->RunTimeEditable = Eigene;
        nor->verschieben(QPoint(800, 2400) - nor->Pos);
        p.BauteilAufnehmen(nor);
        draht(*q->A_Pin[3], *nor->E_Pin[0]);
        draht(*q->A_Pin[0], *nor->E_Pin[1]);
        gatter.push_back(nor);
    }
    const TBauteilPin* const anderer[2] = {wert->A_Pin[0], q->A_Pin[Still ? 2 : 5]};
    const TBauteilPin* vorher = q->A_Pin[0];
    for (int art = 0; art < 5; ++art)
        for (unsigned inv = 0; inv < 8; ++inv)
            for (int kette = 0; kette < 3; ++kette) // input 0, input 1, both
                for (const TBauteilPin* andere : anderer) {
                    TIOBauteil* g = gtGatter(GtArt(art));
                    const bool mitInverter = gatter.size() % 7 == 3;
                    TIOBauteil* inverter = mitInverter ? new TBTInverter : nullptr;
                    for (TIOBauteil* b : {inverter, g}) {
                        if (!b)
                            continue;
                        const int i = int(gatter.size());
                        b->RunTimeEditable = Eigene;
                        b->verschieben(QPoint(1200 + (i % 40) * 400, 400 + (i / 40) * 400) - b->Pos);
                        p.BauteilAufnehmen(b);
                        gatter.push_back(b);
                    }
                    if (inverter) {
                        inverter->A_Pin[0]->Invertiert = inv & 1u;
                        draht(*vorher, *inverter->E_Pin[0]);
                        vorher = inverter->A_Pin[0];
                    }
                    g->E_Pin[0]->Invertiert = inv & 1u;
                    g->E_Pin[1]->Invertiert = inv & 2u;
                    g->A_Pin[0]->Invertiert = inv & 4u;
                    for (int k = 0; k < 2; ++k)
                        draht(kette == 2 || kette == k ? *vorher : *andere, *g->E_Pin[size_t(k)]);
                    vorher = g->A_Pin[0];
                }
    return gatter;
}

TEST(Gatter, ChainsOfTwoInputGatesRunAsTheGatesOwnPassesRunThem)
{
    gtKlassenRegistrieren();
    TProjekt eigene, gebaut;
    gtKetteBauen(eigene.Haupt(), true);
    gtKetteBauen(gebaut.Haupt(), false);
    gtGleichLaufen(gebaut.Haupt(), eigene.Haupt());
}

TEST(Gatter, ASmallCircuitOfGatesAloneReadsEveryValueAsTheGatesOwnPassesDo)
{
    // The small pass of gates and levels hands a value that is neither 0.0 nor 5.0 to an exact
    // pass in the middle of a chain or at an unchained gate; what it wrote before stays.
    gtKlassenRegistrieren();
    TProjekt eigene, gebaut;
    gtKetteBauen(eigene.Haupt(), true, true);
    gtKetteBauen(gebaut.Haupt(), false, true);
    gtGleichLaufen(gebaut.Haupt(), eigene.Haupt());
    EXPECT_EQ(TSimDaten::Von(gebaut.Haupt()).KleinLauf, &TSimDaten::GatterLauf);
    EXPECT_EQ(TSimDaten::Von(eigene.Haupt()).KleinLauf, nullptr);
}

// Whatever the loop makes of a circuit, every output after every pass is that of the same
// circuit whose components all run their own Simuliere, also once it was saved and loaded.
void gtWieEigeneLaufen(std::vector<TIOBauteil*> (*Bauen)(TPlatine&, bool))
{
    gtKlassenRegistrieren();
    TProjekt eigene;
    Bauen(eigene.Haupt(), true);

    TProjekt gebaut;
    Bauen(gebaut.Haupt(), false);
    {
        SCOPED_TRACE("placed");
        gtGleichLaufen(gebaut.Haupt(), eigene.Haupt());
    }

    // Both saved and loaded, so that they meet the pass exactly as the loader leaves them.
    QTemporaryDir ordner;
    QString fehler;
    TProjekt geladen, eigeneGeladen;
    const std::pair<TProjekt*, TProjekt*> paare[] = {{&gebaut, &geladen}, {&eigene, &eigeneGeladen}};
    for (const auto& [von, nach] : paare) {
        const QString datei = ordner.filePath(von == &gebaut ? QStringLiteral("a.prj") : QStringLiteral("b.prj"));
        ASSERT_TRUE(von->Speichern(datei, &fehler)) << fehler.toStdString();
        ASSERT_TRUE(nach->Laden(datei, &fehler)) << fehler.toStdString();
    }
    TProjekt& eigene2 = eigeneGeladen;
    SCOPED_TRACE("loaded");
    gtGleichLaufen(geladen.Haupt(), eigene2.Haupt());
}

TEST(Gatter, ACircuitOfGatesRunsAsTheGatesOwnPassesRunIt)
{
    gtWieEigeneLaufen(&gtNetzBauen);
}

TEST(Gatter, CountersFlipFlopsMultiplexersAndArithmeticRunAsTheirOwnPassesRunThem)
{
    gtWieEigeneLaufen(&gtMischNetzBauen);
    // The comparison means something only where the pass did run them as kernels: all but the
    // components on a shared net, and none of those that may be edited during the run.
    TProjekt p, eigene;
    const std::vector<TIOBauteil*> teile = gtMischNetzBauen(p.Haupt(), false);
    gtMischNetzBauen(eigene.Haupt(), true);
    ASSERT_TRUE(p.Haupt().SimulationVorbereiten());
    ASSERT_TRUE(eigene.Haupt().SimulationVorbereiten());
    p.Haupt().Simuliere();
    eigene.Haupt().Simuliere();
    size_t kerne = 0, geteilt = 0;
    for (const TIOBauteil* b : teile) {
        if (b->LogikKern() != TLogikKern::Keiner)
            continue;
        ++kerne;
        geteilt += std::any_of(b->A_Pin.begin(), b->A_Pin.end(),
                               [](const TBauteilPin* a) { return a->VerbundeneAusgaenge.size() >= 2; });
    }
    const auto kernAufrufe = [](TPlatine& k) {
        const auto& pass = TSimDaten::Von(k).Pass;
        return size_t(std::count_if(pass.begin(), pass.end(), [](const TPassEintrag& e) { return e.Art == paKern; }));
    };
    EXPECT_GT(geteilt, 0u);
    EXPECT_EQ(kernAufrufe(p.Haupt()), kerne - geteilt);
    EXPECT_EQ(kernAufrufe(eigene.Haupt()), 0u);
}

// Flip-flops with set and reset, and counters, whose control inputs are left open (the pass
// then runs them without those inputs) next to the same kinds with one of them wired or
// inverted. Clock and data come from the source, whose levels change at random: edges, a clock
// that stays high or low while the data changes, values at the threshold, NaN and text.
struct GtOffenArt {
    std::function<TIOBauteil*()> Neu;
    std::vector<int32_t> Offen; // inputs left open
};

const std::vector<GtOffenArt>& gtOffenArten()
{
    static const std::vector<GtOffenArt> arten = [] {
        std::vector<GtOffenArt> a;
        a.push_back({[] { return new TBTDFFF; }, {0, 3}});
        a.push_back({[] { return new TBTRSFFF; }, {0, 4}});
        a.push_back({[] { return new TBTJKFF; }, {0, 4}});
        for (const char* k : {"TBTCNT4", "TBTCNT8", "TBTCNT4D", "TBTCNTLD", "TBTCNTL16"})
            a.push_back({[k] { return new TBTZaehler(k); }, {TBTZaehler::E_RST, TBTZaehler::E_UD, TBTZaehler::E_ENT,
                                                            TBTZaehler::E_ENP, TBTZaehler::E_LD}});
        return a;
    }();
    return arten;
}

// Per kind: all open; the first open one wired to the source; the last open one inverted.
constexpr int gtOffenFaelle = 3;

// The kernel function the compiled pass of P runs for each of `teile` (null: none).
std::vector<void (*)(void*)> gtKerneDerTeile(TPlatine& P, const std::vector<TIOBauteil*>& teile)
{
    P.Simuliere(); // compiles the pass
    const TSimDaten& d = TSimDaten::Von(P);
    std::vector<void (*)(void*)> kerne(teile.size());
    for (const TPassEintrag& e : d.Pass)
        if (e.Art == paKern)
            for (size_t k = 0; k < teile.size(); ++k)
                if (d.Kerne[e.Erster].Daten == dynamic_cast<void*>(teile[k]))
                    kerne[k] = d.Kerne[e.Erster].Fn;
    return kerne;
}

std::vector<TIOBauteil*> gtOffenNetzBauen(TPlatine& p, bool Eigene)
{
    GtQuelle* q = gtQuelleSetzen(p);
    std::vector<TIOBauteil*> teile;
    int i = 0;
    for (const GtOffenArt& art : gtOffenArten())
        for (int fall = 0; fall < gtOffenFaelle; ++fall, ++i) {
            TIOBauteil* b = art.Neu();
            b->RunTimeEditable = Eigene;
            b->verschieben(QPoint(1200 + (i % 6) * 900, 400 + (i / 6) * 1400) - b->Pos);
            p.BauteilAufnehmen(b);
            std::vector<int32_t> offen;
            for (int32_t k : art.Offen)
                if (size_t(k) < b->E_Pin.size())
                    offen.push_back(k);
            if (fall == 2)
                b->E_Pin[size_t(offen.back())]->Invertiert = true;
            for (size_t k = 0; k < b->E_Pin.size(); ++k) {
                const bool bleibtOffen = std::find(offen.begin(), offen.end(), int32_t(k)) != offen.end() &&
                                         !(fall == 1 && int32_t(k) == offen.front());
                if (bleibtOffen)
                    continue;
                auto* s = new TSegment;
                s->Start = q->A_Pin[(k + size_t(i)) % 6]->Pos;
                s->Stop = b->E_Pin[k]->Pos;
                p.BauteilAufnehmen(s);
            }
            teile.push_back(b);
        }
    return teile;
}

TEST(Gatter, FlipFlopsAndCountersWithOpenControlInputsRunAsTheirOwnPassesRunThem)
{
    gtWieEigeneLaufen(&gtOffenNetzBauen);
    // Each kind with all its control inputs open runs a kernel of its own, the other two cases
    // the general one.
    TProjekt p;
    const std::vector<TIOBauteil*> teile = gtOffenNetzBauen(p.Haupt(), false);
    ASSERT_TRUE(p.Haupt().SimulationVorbereiten());
    const std::vector<void (*)(void*)> kerne = gtKerneDerTeile(p.Haupt(), teile);
    for (size_t k = 0; k < teile.size(); k += gtOffenFaelle) {
        SCOPED_TRACE(teile[k]->BiboName().toStdString());
        ASSERT_NE(kerne[k], nullptr);
        EXPECT_NE(kerne[k], kerne[k + 1]);
        EXPECT_EQ(kerne[k + 1], kerne[k + 2]);
    }
}

// Gates fed by every kind of source a user wires to them: clock generators, supply and ground
// (on nets of their own, which the pass writes in the loop or skips, and sharing one),
// the outputs of D flip-flops (alone and in a ring) and counters (kernels, placed before and
// after their readers), of
// components that run their own Simuliere (the test source with its text output, and one that
// makes its output a text pin and back in the middle of a pass), and open inputs. Two-input
// gates mostly in a chain, some with more inputs; inversions at random; some sources share a net
// (the combining writer).
std::vector<TIOBauteil*> gtQuellenNetzBauen(TPlatine& p, bool Eigene)
{
    std::mt19937 zufall(41);
    GtQuelle* q = gtQuelleSetzen(p);
    std::vector<TIOBauteil*> teile;
    const auto setzen = [&](TIOBauteil* b) {
        const int i = int(teile.size());
        b->RunTimeEditable = Eigene;
        b->verschieben(QPoint(1200 + (i % 10) * 700, 400 + (i / 10) * 1000) - b->Pos);
        p.BauteilAufnehmen(b);
        teile.push_back(b);
        return b;
    };
    const auto draht = [&p](const TBauteilPin& von, const TBauteilPin& nach) {
        auto* s = new TSegment;
        s->Start = von.Pos;
        s->Stop = nach.Pos;
        p.BauteilAufnehmen(s);
    };
    // Clock and data of the flip-flops and counters from the test source, which changes at random.
    const auto getaktet = [&](TIOBauteil* b) {
        setzen(b);
        for (size_t k = 0; k < b->E_Pin.size(); ++k)
            if (k == 0 || zufall() % 3 == 0)
                draht(*q->A_Pin[(k + 1) % 5], *b->E_Pin[k]);
        return b;
    };
    std::vector<const TBauteilPin*> quellen;
    const auto alleAusgaenge = [&quellen](const TIOBauteil* b) {
        quellen.insert(quellen.end(), b->A_Pin.begin(), b->A_Pin.end());
    };
    alleAusgaenge(setzen(new GtUmschalter));
    alleAusgaenge(setzen(new TBTTaktgeber));
    alleAusgaenge(setzen(new TBTVcc));
    alleAusgaenge(setzen(new TBTMasse));
    alleAusgaenge(getaktet(new TBTDFFF));
    alleAusgaenge(getaktet(new TBTZaehler("TBTCNT4")));
    // On nets of their own: one clock generator inverted and slower, the constants once more.
    auto* langsam = new TBTTaktgeber;
    langsam->TaktFaktor = 2;
    langsam->A_Pin[0]->Invertiert = true;
    for (TIOBauteil* b : {static_cast<TIOBauteil*>(new TBTTaktgeber), static_cast<TIOBauteil*>(langsam),
                          static_cast<TIOBauteil*>(new TBTVcc), static_cast<TIOBauteil*>(new TBTMasse)})
        alleAusgaenge(setzen(b));
    // A twisted ring of flip-flops in a row (one run of kernels), each taking the Q of the one
    // before it in the same pass, the first the /Q of the last.
    std::vector<TIOBauteil*> ring;
    for (int i = 0; i < 6; ++i) {
        TIOBauteil* ff = setzen(new TBTDFFF);
        draht(*q->A_Pin[3], *ff->E_Pin[2]);
        if (!ring.empty())
            draht(*ring.back()->A_Pin[1], *ff->E_Pin[1]);
        ring.push_back(ff);
    }
    draht(*ring.back()->A_Pin[0], *ring.front()->E_Pin[1]);
    alleAusgaenge(ring[2]);
    quellen.push_back(q->A_Pin[2]);
    quellen.push_back(q->A_Pin[5]); // a text pin
    // Read before they are written in the pass.
    auto* spaeterFF = new TBTDFFF;
    auto* spaeterZaehler = new TBTZaehler("TBTCNT4D");
    quellen.insert(quellen.end(), spaeterFF->A_Pin.begin(), spaeterFF->A_Pin.end());
    quellen.insert(quellen.end(), spaeterZaehler->A_Pin.begin(), spaeterZaehler->A_Pin.end());

    const TBauteilPin* vorher = quellen[1];
    for (int i = 0; i < 60; ++i) {
        TIOBauteil* g = setzen(gtGatter(GtArt(i % 5)));
        if (i % 9 == 4)
            g->SetEingangsAnz(3);
        g->A_Pin[0]->Invertiert = zufall() % 4 == 0;
        for (size_t k = 0; k < g->E_Pin.size(); ++k) {
            TBauteilPin& e = *g->E_Pin[k];
            e.Invertiert = zufall() % 4 == 0;
            if (zufall() % 12 == 0)
                continue; // open
            draht(k == 0 && i % 6 != 0 ? *vorher : *quellen[(size_t(i) + k) % quellen.size()], e);
        }
        vorher = g->A_Pin[0];
    }
    // A small circuit's start: a clock generator, the supply (which the pass skips) and a chain
    // reading the clock on input 1 and the supply.
    auto* geber = setzen(new TBTTaktgeber);
    auto* vcc = setzen(new TBTVcc);
    TIOBauteil* kette = setzen(new TBTNand);
    draht(*geber->A_Pin[0], *kette->E_Pin[1]);
    draht(*vorher, *kette->E_Pin[0]);
    TIOBauteil* danach = setzen(new TBTExor);
    draht(*kette->A_Pin[0], *danach->E_Pin[0]);
    draht(*vcc->A_Pin[0], *danach->E_Pin[1]);
    getaktet(spaeterFF);
    getaktet(spaeterZaehler);
    // Two nets with two writers each: the clock generator with the ground, a flip-flop's /Q with
    // the counter's last output.
    draht(*teile[1]->A_Pin[0], *teile[3]->A_Pin[0]);
    draht(*spaeterFF->A_Pin[0], *spaeterZaehler->A_Pin[0]);
    return teile;
}

TEST(Gatter, GatesFedByClocksConstantsFlipFlopsAndCountersRunAsTheirOwnPassesRunThem)
{
    gtWieEigeneLaufen(&gtQuellenNetzBauen);
    // The comparison means something only where the gates did read their sources' values in the
    // loop: every gate with two inputs whose drivers are no text pins, whatever component drives
    // them.
    TProjekt p;
    const std::vector<TIOBauteil*> teile = gtQuellenNetzBauen(p.Haupt(), false);
    ASSERT_TRUE(p.Haupt().SimulationVorbereiten());
    p.Haupt().Simuliere(); // compiles the pass
    const TSimDaten& d = TSimDaten::Von(p.Haupt());
    // One entry per component in list order, but none for a constant on a net of its own; a
    // clock generator on its own net is written in the loop.
    size_t direkt = 0, stelle = 0, pegel = 0, ohne = 0;
    for (size_t i = 0; i < p.Haupt().SimListe.size(); ++i) {
        const TIOBauteil& b = *p.Haupt().SimListe[i];
        const bool allein = b.A_Pin.size() == 1 && b.A_Pin[0]->VerbundeneAusgaenge.size() < 2;
        SCOPED_TRACE(i);
        if ((dynamic_cast<const TBTVcc*>(&b) || dynamic_cast<const TBTMasse*>(&b)) && allein) {
            ++ohne;
            continue;
        }
        ASSERT_LT(stelle, d.Pass.size());
        const TPassEintrag& e = d.Pass[stelle++];
        if (dynamic_cast<const TBTTaktgeber*>(&b)) {
            EXPECT_EQ(e.Art == paPegel, allein);
            pegel += allein;
        }
        if (b.LogikKern() == TLogikKern::Keiner || b.E_Pin.size() != 2)
            continue;
        const bool text = std::any_of(b.E_Pin.begin(), b.E_Pin.end(), [](const TBauteilPin* e) {
            return e->ConnectedTo && e->ConnectedTo->Text.istText();
        });
        EXPECT_EQ(e.Art == paTafel2 || e.Art == paTafel2Kette, !text);
        direkt += !text;
        // The gate right after the clock generator takes its level from the loop.
        if (&b == teile[teile.size() - 4]) {
            EXPECT_EQ(e.Art, paTafel2Kette);
        }
    }
    EXPECT_EQ(stelle + 1, d.Pass.size()); // and the end
    EXPECT_EQ(pegel, 3u);
    EXPECT_EQ(ohne, 4u);
    EXPECT_GT(direkt, 40u);
}

} // namespace

namespace {

// Flip-flops with set and reset open, their other inputs read as plain values, with the clock
// inverted, with the data inverted, and with the data from a text pin, each kind in turn; the
// source's values go through the threshold, NaN and infinity (gtGleichLaufen).
constexpr int gtWerteFaelle = 4;

std::vector<TIOBauteil*> gtFlipFlopWerteBauen(TPlatine& p, bool Eigene)
{
    struct Art {
        std::function<TIOBauteil*()> Neu;
        int32_t Takt;
        std::vector<int32_t> Daten;
    };
    const Art arten[] = {{[] { return new TBTDFFF; }, 2, {1}},
                         {[] { return new TBTJKFF; }, 2, {1, 3}},
                         {[] { return new TBTRSFFF; }, 2, {1, 3}}};
    GtQuelle* q = gtQuelleSetzen(p);
    std::vector<TIOBauteil*> teile;
    const auto draht = [&p](const TBauteilPin& von, const TBauteilPin& nach) {
        auto* s = new TSegment;
        s->Start = von.Pos;
        s->Stop = nach.Pos;
        p.BauteilAufnehmen(s);
    };
    int i = 0;
    for (const Art& art : arten)
        for (int fall = 0; fall < gtWerteFaelle; ++fall, ++i) {
            TIOBauteil* b = art.Neu();
            b->RunTimeEditable = Eigene;
            b->verschieben(QPoint(1200 + (i % 6) * 900, 400 + (i / 6) * 1400) - b->Pos);
            p.BauteilAufnehmen(b);
            // Outputs 0 to 3 stay numbers for the whole run; 5 is a text pin.
            draht(*q->A_Pin[size_t(i % 2)], *b->E_Pin[size_t(art.Takt)]);
            for (size_t k = 0; k < art.Daten.size(); ++k)
                draht(fall == 3 && k == 0 ? *q->A_Pin[5] : *q->A_Pin[2 + (k + size_t(i)) % 2],
                      *b->E_Pin[size_t(art.Daten[k])]);
            if (fall == 1)
                b->E_Pin[size_t(art.Takt)]->Invertiert = true;
            if (fall == 2)
                b->E_Pin[size_t(art.Daten[0])]->Invertiert = true;
            teile.push_back(b);
        }
    return teile;
}

TEST(Gatter, FlipFlopsReadPlainLevelsOnlyWhereNoInputIsInvertedOrAText)
{
    gtWieEigeneLaufen(&gtFlipFlopWerteBauen);
    TProjekt p;
    const std::vector<TIOBauteil*> teile = gtFlipFlopWerteBauen(p.Haupt(), false);
    ASSERT_TRUE(p.Haupt().SimulationVorbereiten());
    const std::vector<void (*)(void*)> kerne = gtKerneDerTeile(p.Haupt(), teile);
    for (size_t k = 0; k < teile.size(); k += gtWerteFaelle) {
        SCOPED_TRACE(teile[k]->BiboName().toStdString());
        ASSERT_NE(kerne[k], nullptr);
        for (int fall = 1; fall < gtWerteFaelle; ++fall) {
            EXPECT_NE(kerne[k], kerne[k + size_t(fall)]) << fall;
            EXPECT_EQ(kerne[k + 1], kerne[k + size_t(fall)]) << fall;
        }
    }
}

// A user's circuit of gates, flip-flops, counters, clock generators and constants only, no
// component with a pass of its own: an inverter wired to itself flips every pass, three clock
// generators (one inverted, two slower) change in the clock pass, a twisted ring of D
// flip-flops and a counter run on the inverter, a JK and an RS flip-flop on the generators, and
// a chain of gates reads them all, some inputs inverted. Eigene as in gtNetzBauen.
std::vector<TIOBauteil*> gtKleinNetzBauen(TPlatine& p, bool Eigene)
{
    std::mt19937 zufall(53);
    std::vector<TIOBauteil*> teile;
    const auto setzen = [&](TIOBauteil* b) {
        const int i = int(teile.size());
        b->RunTimeEditable = Eigene;
        b->verschieben(QPoint(1200 + (i % 10) * 700, 400 + (i / 10) * 1000) - b->Pos);
        p.BauteilAufnehmen(b);
        teile.push_back(b);
        return b;
    };
    const auto draht = [&p](const TBauteilPin& von, const TBauteilPin& nach) {
        auto* s = new TSegment;
        s->Start = von.Pos;
        s->Stop = nach.Pos;
        p.BauteilAufnehmen(s);
    };
    TIOBauteil* wechsel = setzen(new TBTInverter);
    draht(*wechsel->A_Pin[0], *wechsel->E_Pin[0]);
    std::vector<TBTTaktgeber*> geber;
    for (int32_t faktor : {1, 2, 3}) {
        auto* g = static_cast<TBTTaktgeber*>(setzen(new TBTTaktgeber));
        g->TaktFaktor = faktor;
        geber.push_back(g);
    }
    geber[1]->A_Pin[0]->Invertiert = true;
    TIOBauteil* vcc = setzen(new TBTVcc);
    TIOBauteil* masse = setzen(new TBTMasse);
    std::vector<TIOBauteil*> ring;
    for (int i = 0; i < 5; ++i) {
        TIOBauteil* ff = setzen(new TBTDFFF);
        draht(*wechsel->A_Pin[0], *ff->E_Pin[2]);
        if (!ring.empty())
            draht(*ring.back()->A_Pin[1], *ff->E_Pin[1]);
        ring.push_back(ff);
    }
    draht(*ring.back()->A_Pin[0], *ring.front()->E_Pin[1]);
    ring[3]->E_Pin[2]->Invertiert = true; // one on the other edge, with a kernel that looks at inversions
    TIOBauteil* zaehler = setzen(new TBTZaehler("TBTCNT4"));
    draht(*wechsel->A_Pin[0], *zaehler->E_Pin[TBTZaehler::E_CK]);
    TIOBauteil* jk = setzen(new TBTJKFF);
    draht(*geber[0]->A_Pin[0], *jk->E_Pin[1]);
    draht(*wechsel->A_Pin[0], *jk->E_Pin[2]);
    draht(*geber[2]->A_Pin[0], *jk->E_Pin[3]);
    TIOBauteil* rs = setzen(new TBTRSFFF);
    draht(*geber[1]->A_Pin[0], *rs->E_Pin[1]);
    draht(*wechsel->A_Pin[0], *rs->E_Pin[2]);
    draht(*ring[1]->A_Pin[1], *rs->E_Pin[3]);

    std::vector<const TBauteilPin*> quellen{wechsel->A_Pin[0], vcc->A_Pin[0], masse->A_Pin[0],
                                            jk->A_Pin[1],     rs->A_Pin[0],  ring[2]->A_Pin[1]};
    for (const TBTTaktgeber* g : geber)
        quellen.push_back(g->A_Pin[0]);
    quellen.insert(quellen.end(), zaehler->A_Pin.begin(), zaehler->A_Pin.end());
    const TBauteilPin* vorher = geber[0]->A_Pin[0];
    for (int i = 0; i < 24; ++i) {
        TIOBauteil* g = setzen(gtGatter(GtArt(i % 6)));
        g->A_Pin[0]->Invertiert = zufall() % 4 == 0;
        for (size_t k = 0; k < g->E_Pin.size(); ++k) {
            g->E_Pin[k]->Invertiert = zufall() % 4 == 0;
            draht(k == 0 && i % 7 != 6 ? *vorher : *quellen[zufall() % quellen.size()], *g->E_Pin[k]);
        }
        vorher = g->A_Pin[0];
    }
    return teile;
}

TEST(Gatter, ACircuitOfGatesAndKernelsAloneRunsWithoutTheFrameAsTheirOwnPassesRunIt)
{
    gtKlassenRegistrieren();
    TProjekt gebaut, eigene;
    const std::vector<TIOBauteil*> ta = gtKleinNetzBauen(gebaut.Haupt(), false);
    const std::vector<TIOBauteil*> tb = gtKleinNetzBauen(eigene.Haupt(), true);
    TPlatine& a = gebaut.Haupt();
    TPlatine& b = eigene.Haupt();
    ASSERT_TRUE(a.SimulationVorbereiten());
    ASSERT_TRUE(b.SimulationVorbereiten());
    for (int runde = 0; runde < 200; ++runde) {
        // The clock pass every third pass, where the generators change their level.
        if (runde % 3 == 0) {
            a.Takt();
            b.Takt();
        }
        a.Simuliere();
        b.Simuliere();
        if (runde == 0) {
            // The comparison means something only where the one took the small pass.
            ASSERT_TRUE(TSimDaten::Von(a).IstKlein());
            ASSERT_FALSE(TSimDaten::Von(b).IstKlein());
        }
        for (size_t k = 0; k < ta.size(); ++k)
            for (size_t i = 0; i < ta[k]->A_Pin.size(); ++i) {
                const long double x = ta[k]->A_Pin[i]->Value, y = tb[k]->A_Pin[i]->Value;
                ASSERT_EQ(std::memcmp(&x, &y, 10), 0) << "pass " << runde << ", component " << k << " ("
                                                      << ta[k]->BiboName().toStdString() << "), output " << i;
            }
    }
    EXPECT_EQ(a.IdleCount, b.IdleCount);
}

// Counts its passes; a component with a pass of its own.
class GtZaehlend : public TIOBauteil {
public:
    GtZaehlend() { SetAusgangsAnz(1); }
    void Simuliere() override { ++Paesse; }
    int Paesse = 0;
};

TEST(Gatter, ASmallPassSeesItsListChangeAndRedrawsWhenShown)
{
    TProjekt projekt;
    TPlatine& p = projekt.Haupt();
    auto* wechsel = new TBTInverter;
    wechsel->verschieben(QPoint(1200, 400) - wechsel->Pos);
    p.BauteilAufnehmen(wechsel);
    auto* leser = new TBTAnd;
    leser->verschieben(QPoint(2400, 400) - leser->Pos);
    p.BauteilAufnehmen(leser);
    for (TBauteilPin* nach : {wechsel->E_Pin[0], leser->E_Pin[0]}) {
        auto* s = new TSegment;
        s->Start = wechsel->A_Pin[0]->Pos;
        s->Stop = nach->Pos;
        p.BauteilAufnehmen(s);
    }
    int alles = 0;
    p.OnNeuZeichnenAlles = [&alles] { ++alles; };
    p.Sichtbar = true;
    p.WillstePinStatus = true;
    SimFrequenz = 5700; // every 100th pass is due for the display
    ASSERT_TRUE(p.SimulationVorbereiten());
    p.IdleCount = 0;
    alles = 0;
    bool pegel = bauteil_detail::PegelHoch(leser->A_Pin[0]->Value);
    for (int i = 1; i <= 250; ++i) {
        p.Simuliere();
        ASSERT_TRUE(TSimDaten::Von(p).IstKlein());
        // The gate follows the inverter, which flips every pass.
        ASSERT_NE(bauteil_detail::PegelHoch(leser->A_Pin[0]->Value), pegel) << i;
        pegel = !pegel;
    }
    EXPECT_EQ(alles, 2);
    EXPECT_EQ(p.IdleCount, 250);
    SimFrequenz = 0;

    // A list that changed is compiled anew before the next pass, which then runs a component's
    // own pass in the frame; the list as it was is small again.
    GtZaehlend zaehlend;
    p.SimListe.push_back(&zaehlend);
    p.Simuliere();
    EXPECT_EQ(zaehlend.Paesse, 1);
    EXPECT_FALSE(TSimDaten::Von(p).IstKlein());
    p.SimListe.pop_back();
    p.Simuliere();
    EXPECT_EQ(zaehlend.Paesse, 1);
    EXPECT_TRUE(TSimDaten::Von(p).IstKlein());

    // After a stop for an error no pass runs, small or not.
    TSimDaten::Von(p).Abbruch = true;
    const long double vorher = leser->A_Pin[0]->Value;
    p.Simuliere();
    EXPECT_EQ(leser->A_Pin[0]->Value, vorher);
    EXPECT_EQ(p.IdleCount, 252);
    p.SimulationStop();
}

} // namespace
