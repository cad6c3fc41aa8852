/*
 * Runs the signal, pulse and ramp generators in a simulated circuit and compares their outputs
 * with values worked out by hand or by the closed form in genWellen. GenAufbau ties one source to
 * all inputs of a generator; a test sets the inputs, starts the circuit, advances it in passes and
 * then reads values or levels. The last two tests build the components without a circuit and check
 * their class data, records and drawing.
 */
#include "components/analog/generatoren.h"

#include "../logic/schaltkreis_testhelper.h"
#include "components/analog/analogregister.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int64_t msG = 1'000'000; // ns

// A generator whose inputs are all driven by one source, started.
template <class T> struct GenAufbau {
    Schaltkreis s;
    SkQuelle& q;
    T& g;
    // Members are built in the order of their declaration, so s exists before q and g take their
    // references from it. Five source outputs are enough for the ramp generator, which has the
    // most inputs here.
    GenAufbau() : q(s.Quelle(5)), g(s.Neu<T>())
    {
        for (int32_t i = 0; i < g.EingangsAnz(); ++i)
            Schaltkreis::Verbinde(q, i, g, i);
    }
    // Fills the inputs from index 0 on and leaves those after the list as they are: {7, 3, 1} on
    // the ramp generator changes Y1, Y2 and T, but neither Y0 nor |RUN.
    void Setze(std::initializer_list<long double> ein)
    {
        int32_t i = 0;
        for (long double x : ein)
            q.SetzeWert(i++, x);
    }
    long double Aus(int32_t i) const { return g.A_Pin[size_t(i)]->Value; }
};

// The five waves at phase p (in periods, 0..1) for amplitude A.
std::array<double, 5> genWellen(double A, double p)
{
    const double s = A * std::sin(2 * std::numbers::pi * p);
    // The sign of the sine picks the half period, and with it the level of the rectangle and the
    // branch of the triangle. For A = 2 and p = 0.4 the sine is about 1.18 and the others are 2,
    // 1.2, -0.4 and 0.4.
    return {s, s >= 0 ? A : -A, s >= 0 ? 4 * A * p - A : 4 * (A - A * p) - A, 2 * A * p - A, A - 2 * A * p};
}

TEST(Signalgenerator, WavesAtQuarterAndThreeQuarterPeriod)
{
    // At 1 Hz and amplitude 2 these times hit the peaks of the sine and the zeros of the triangle.
    // h is the pass length in ms, so h = 50 reaches t = 250 in five passes and must give the same
    // values as h = 1.
    const struct {
        int64_t h;
        int64_t t;
        std::array<double, 5> soll; // SIN, REC, TRI, SUP, DWN
    } faelle[] = {
        {1, 250, {2, 2, 0, -1, 1}},
        {1, 750, {-2, -2, 0, 1, -1}},
        {50, 250, {2, 2, 0, -1, 1}},
        {50, 750, {-2, -2, 0, 1, -1}},
        {50, 1250, {2, 2, 0, -1, 1}}, // the second period
    };
    for (const auto& f : faelle) {
        GenAufbau<TBTFktGenerator> a;
        a.Setze({1, 2});
        a.s.Start();
        a.s.Laufe(f.t, 1000 / f.h);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_NEAR(double(a.Aus(i)), f.soll[size_t(i)], 1e-9) << "h " << f.h << " t " << f.t << " out " << i;
    }
}

TEST(Signalgenerator, LatePassesKeepThePhaseWithinThePeriod)
{
    GenAufbau<TBTFktGenerator> a;
    a.Setze({1, 2});
    a.s.Start();
    a.s.Laufe(100, 100);
    // 100 ms + 3300 ms at 1 Hz is phase 0.4 of the fourth period. Taking off just one period per
    // pass would leave phase 2.4, and SUP would read 7.6.
    a.s.Schritt(3300 * msG); // a stall of more than three periods
    const auto soll = genWellen(2, 0.4);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_NEAR(double(a.Aus(i)), soll[size_t(i)], 1e-9) << i;
    a.s.Laufe(3000, 20, [&] {
        for (int32_t i = 0; i < 5; ++i)
            ASSERT_LE(std::fabs(double(a.Aus(i))), 2.0 + 1e-9) << "out " << i << " at " << a.s.ZeitMs();
    });

    // A frequency of 0 or below, or none, runs with a period of 1000 s.
    for (long double f : {0.0L, -5.0L, std::nanl("")}) {
        GenAufbau<TBTFktGenerator> b;
        b.Setze({f, 1});
        b.s.Start();
        // 250 s are a quarter of that period, where the sine equals the amplitude 1.
        b.s.Schritt(250'000 * msG);
        EXPECT_NEAR(double(b.Aus(TBTFktGenerator::A_SIN)), 1, 1e-9) << double(f);
    }
}

TEST(Signalgenerator, ResetStartsThePhaseAnew)
{
    GenAufbau<TBTFktGenerator> a;
    a.Setze({1, 2});
    a.s.Start();
    a.s.Laufe(600, 20);
    a.s.Stop();
    a.s.uhr.clock.advanceMs(12'345);
    a.s.Start();
    EXPECT_EQ(a.g.Zeit, 0);
    // A computed DWN would be 2 at phase 0; the 0 shows that the restart cleared the outputs and
    // no pass has run since.
    EXPECT_EQ(a.Aus(TBTFktGenerator::A_DWN), 0);
    a.s.Laufe(250, 20);
    EXPECT_NEAR(double(a.Aus(TBTFktGenerator::A_SIN)), 2, 1e-9) << "the stop time does not count";
}

TEST(Pulsgenerator, HighAndLowTimes)
{
    // TH 0.2, TL 0.8: the first high phase begins after TL, then 1 Hz with 20 % high. The time
    // beyond each switch carries over, so the edges keep their grid on 3 ms passes as well.
    for (int64_t proSekunde : {1000, 333}) {
        GenAufbau<TBTPulse> a;
        a.Setze({0.2L, 0.8L});
        a.s.Start();
        // Ten periods with two edges each make 20; the extra 50 ms take in the last one, due at 10
        // 000 ms, even if its pass comes late.
        const auto t = a.s.Flanken(a.g, 0, 10'050, proSekunde);
        ASSERT_EQ(t.size(), 20u) << proSekunde;
        // A switch shows in the first pass after it is due, so one pass length is allowed, but no
        // error that adds up over the periods.
        const double toleranz = 1000.0 / double(proSekunde) + 1e-6;
        for (size_t k = 0; k < t.size(); ++k) {
            const double soll = double(k / 2) * 1000 + (k % 2 == 0 ? 800 : 1000);
            EXPECT_NEAR(t[k], soll, toleranz) << proSekunde << " edge " << k;
        }
    }
}

TEST(Pulsgenerator, ZeroAndNegativeTimes)
{
    // A negative time counts as 0, a pass switches at most once, and the time beyond a switch is
    // carried over. With TH 2.4 ms: high at pass 1 with 1 ms carried, still high at 2 ms, low at 3
    // ms with 0.6 over, high at pass 4 with 1.6, low at pass 5 because 2.6 is past 2.4.
    const struct {
        long double th, tl;
        std::vector<bool> pegel; // after each 1 ms pass
    } faelle[] = {
        {0, 0, {true, false, true, false, true, false}},      // toggles in every pass
        {0.0024L, -1, {true, true, false, true, false, true}}, // back high in the next pass
        {-1, 0.0024L, {false, false, true, false, true, false}},
    };
    for (const auto& f : faelle) {
        GenAufbau<TBTPulse> a;
        a.Setze({f.th, f.tl});
        a.s.Start();
        for (size_t k = 0; k < f.pegel.size(); ++k) {
            a.s.Schritt(msG);
            EXPECT_EQ(Schaltkreis::Pegel(a.g, 0), f.pegel[k]) << double(f.th) << "/" << double(f.tl) << " pass " << k;
        }
    }
}

TEST(Rampengenerator, RampOnFallingEdge)
{
    GenAufbau<TBTRampenGenerator> a;
    a.Setze({0, 10, 5, -1});
    a.q.Setze(TBTRampenGenerator::E_RUN, true);
    a.s.Start();
    a.s.Schritt(50 * msG); // the level differs from the reset's: no ramp
    a.s.Schritt(50 * msG);
    EXPECT_EQ(a.Aus(TBTRampenGenerator::A_Y), -1);
    a.q.Setze(TBTRampenGenerator::E_RUN, false);
    a.s.Schritt(50 * msG);
    EXPECT_EQ(a.Aus(TBTRampenGenerator::A_Y), -1) << "nothing more in the pass of the edge";
    EXPECT_TRUE(Schaltkreis::Pegel(a.g, TBTRampenGenerator::A_RUN));
    a.Setze({7, 3, 1}); // latched at the edge: no effect on the running ramp
    // Half of the 5 s from 0 to 10 gives Y = 5. Had the new inputs counted, a ramp from 7 to 3
    // within 1 s would be over by now.
    a.s.Laufe(2500, 20);
    EXPECT_NEAR(double(a.Aus(TBTRampenGenerator::A_Y)), 5, 1e-9);
    EXPECT_NEAR(double(a.Aus(TBTRampenGenerator::A_T)), 2.5, 1e-9);
    long double hoechster = 0;
    a.s.Laufe(2500, 20, [&] { hoechster = std::max(hoechster, a.Aus(TBTRampenGenerator::A_Y)); });
    EXPECT_LE(hoechster, 10);
    EXPECT_GE(hoechster, 9.8L);
    EXPECT_TRUE(Schaltkreis::Pegel(a.g, TBTRampenGenerator::A_RUN));
    a.s.Schritt(50 * msG); // the ramp ends; "Y" keeps its last value in this pass
    EXPECT_FALSE(Schaltkreis::Pegel(a.g, TBTRampenGenerator::A_RUN));
    // The time is held at the duration; counted on, it would read 5.05 after this pass.
    EXPECT_EQ(a.Aus(TBTRampenGenerator::A_T), 5);
    EXPECT_EQ(a.Aus(TBTRampenGenerator::A_Y), hoechster);
    a.s.Schritt(50 * msG);
    EXPECT_EQ(a.Aus(TBTRampenGenerator::A_Y), -1);
    EXPECT_EQ(a.Aus(TBTRampenGenerator::A_T), 5) << "stays at the duration";
}

TEST(Rampengenerator, AbortZeroDurationAndNoStart)
{
    // A rising edge during the ramp aborts it.
    GenAufbau<TBTRampenGenerator> a;
    a.Setze({0, 10, 5, -1});
    a.q.Setze(TBTRampenGenerator::E_RUN, true);
    a.s.Start();
    a.s.Schritt(50 * msG);
    a.q.Setze(TBTRampenGenerator::E_RUN, false);
    a.s.Laufe(1000, 20);
    a.q.Setze(TBTRampenGenerator::E_RUN, true);
    a.s.Schritt(50 * msG);
    // RUN drops in the pass of the edge itself, while Y is checked one pass later, as at the
    // normal end of a ramp.
    EXPECT_FALSE(Schaltkreis::Pegel(a.g, TBTRampenGenerator::A_RUN));
    a.s.Schritt(50 * msG);
    EXPECT_EQ(a.Aus(TBTRampenGenerator::A_Y), -1);

    // A duration of 0 ends in the first computing pass.
    GenAufbau<TBTRampenGenerator> z;
    z.Setze({0, 10, 0, -1});
    z.q.Setze(TBTRampenGenerator::E_RUN, true);
    z.s.Start();
    z.s.Schritt(50 * msG);
    z.q.Setze(TBTRampenGenerator::E_RUN, false);
    z.s.Schritt(50 * msG);
    z.s.Schritt(50 * msG);
    EXPECT_FALSE(Schaltkreis::Pegel(z.g, TBTRampenGenerator::A_RUN));
    EXPECT_EQ(z.Aus(TBTRampenGenerator::A_T), 0);

    // An input low from the first pass on, and an open input (reads high): no ramp.
    GenAufbau<TBTRampenGenerator> n;
    n.Setze({0, 10, 5, -1});
    n.s.Start();
    n.s.Laufe(500, 20);
    EXPECT_FALSE(n.g.Running);
    EXPECT_EQ(n.Aus(TBTRampenGenerator::A_Y), -1);
    Schaltkreis s;
    auto& offen = s.Neu<TBTRampenGenerator>();
    s.Start();
    s.Laufe(500, 20);
    EXPECT_FALSE(offen.Running);
    EXPECT_FALSE(Schaltkreis::Pegel(offen, TBTRampenGenerator::A_RUN));
}

TEST(Generatoren, ClassesPinsAndRecords)
{
    // Create looks classes up by name, so they must be registered first.
    RegisterAnalogBauteile();
    SkSprache sprache;
    struct Fall {
        const char* klasse;
        const char* praefix;
        const char* bibo;
        int32_t hilfe;
        std::vector<const char*> ein, aus;
    };
    const Fall faelle[] = {
        {"TBTFktGenerator", "SG", "Signalgenerator", 18445, {"f", "A"}, {"SIN", "REC", "TRI", "SUP", "DWN"}},
        {"TBTPulse", "PG", "Pulsgenerator", 18296, {"TH", "TL"}, {"CLK"}},
        {"TBTRampenGenerator", "RG", "Rampengenerator", 18446, {"Y1", "Y2", "T", "Y0", "|RUN"}, {"Y", "T", "RUN"}},
    };
    for (const Fall& f : faelle) {
        std::unique_ptr<TBauteil> b(BauteilKlassen().Create(QString::fromLatin1(f.klasse)));
        auto* z = dynamic_cast<TIOBauteil*>(b.get());
        ASSERT_NE(z, nullptr) << f.klasse;
        EXPECT_TRUE(BiboSeitenKlassen(QStringLiteral("Quellen.bib")).contains(QString::fromLatin1(f.klasse)));
        EXPECT_EQ(z->Praefix, QString::fromLatin1(f.praefix));
        EXPECT_EQ(z->BiboName(), QString::fromUtf8(f.bibo));
        EXPECT_EQ(z->HelpContext, f.hilfe);
        EXPECT_FALSE(z->HasteDialog);
        EXPECT_FALSE(z->WillsteTakt);
        ASSERT_EQ(z->EingangsAnz(), int32_t(f.ein.size()));
        ASSERT_EQ(z->AusgangsAnz(), int32_t(f.aus.size()));
        for (size_t i = 0; i < f.ein.size(); ++i)
            EXPECT_EQ(z->E_Pin[i]->Text.str(), QString::fromLatin1(f.ein[i]));
        for (size_t i = 0; i < f.aus.size(); ++i)
            EXPECT_EQ(z->A_Pin[i]->Text.str(), QString::fromLatin1(f.aus[i]));
        // The component record alone.
        QByteArray basis;
        {
            QBuffer buf(&basis);
            buf.open(QIODevice::WriteOnly);
            TWriter w(buf);
            // The qualified call bypasses any override and writes the TGrundBT part alone. That
            // the full record equals it plus the closing integer shows that these generators store
            // nothing of their own.
            dynamic_cast<TGrundBT*>(z)->TGrundBT::WriteToStream(w);
            w.WriteInteger(int32_t(4711));
        }
        EXPECT_EQ(SkSchreibe(*z), basis) << f.klasse;
        std::unique_ptr<TBauteil> c(BauteilKlassen().Create(QString::fromLatin1(f.klasse)));
        ASSERT_TRUE(SkLese(*c, SkSchreibe(*b))) << f.klasse;
    }
    sprache.Setze(2);
    EXPECT_EQ(TBTFktGenerator().Praefix, QStringLiteral("GS"));
    EXPECT_EQ(TBTPulse().BiboName(), QStringLiteral("Générateur\rde impulsion"));
    sprache.Setze(1);
    EXPECT_EQ(TBTFktGenerator().Praefix, QStringLiteral("SG"));
    EXPECT_EQ(TBTRampenGenerator().BiboName(), QStringLiteral("Ramp generator"));
}

TEST(Generatoren, SymbolsDrawInTheSelectionColour)
{
    ASSERT_TRUE(SkGuiApplication());
    for (bool tausch : {false, true}) {
        TBTFktGenerator g;
        g.SetPinTausch(tausch);
        g.Markieren(true);
        QImage bild(400, 400, QImage::Format_RGB32);
        bild.fill(Qt::white);
        QPainter p(&bild);
        // Moves the middle of the housing to the middle of the image, so the symbol lies inside it
        // whatever its own coordinates are.
        p.translate(200 - (g.Gehaeuse.Left + g.Gehaeuse.Right) / 2, 200 - (g.Gehaeuse.Top + g.Gehaeuse.Bottom) / 2);
        g.Paint(p);
        p.end();
        int rot = 0;
        // Each comparison adds 0 or 1. A minimum of pure red pixels proves the colour without
        // fixing the exact shape.
        for (int y = 0; y < bild.height(); ++y)
            for (int x = 0; x < bild.width(); ++x)
                rot += bild.pixel(x, y) == qRgb(255, 0, 0);
        EXPECT_GT(rot, 50) << tausch;
    }
}

} // namespace
