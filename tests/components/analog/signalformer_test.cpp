/*
 * Feeds a family of analog signal components with input values and compares their outputs exactly,
 * without a tolerance. SignalAufbau owns a circuit with a source and one component; its Pass sets
 * the inputs, runs one circuit pass and returns the outputs, so a test is mostly a table of inputs
 * against expected outputs. State that survives a pass, such as the backlash band or a held
 * sample, is checked through ordered calls and standby records. The last test builds the classes
 * by name from the registry and checks pins, records and dialogs; the language it switches is
 * shared, so it goes back to 0.
 */
#include "components/analog/signalformer.h"

#include "../logic/schaltkreis_testhelper.h"
#include "components/analog/analogregister.h"
#include "core/klassenregister.h"
#include "platform/inifile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using Ein = std::optional<long double>; // nullopt: open

// One component of the family wired to a source; inputs by index, outputs read top first.
template <class T> struct SignalAufbau {
    // Declared first because members are initialised in declaration order, and both references
    // below are obtained from s.
    Schaltkreis s;
    SkQuelle& q;
    T& b;
    SignalAufbau() : q(s.Quelle(4)), b(s.Neu<T>()) {}
    // Changes only the inputs listed in ein; pins beyond it keep what an earlier call gave them.
    // Input i takes channel i of the source, so ein may hold at most four entries and no more than
    // the component has pins.
    void Setze(std::vector<Ein> ein)
    {
        for (size_t i = 0; i < ein.size(); ++i) {
            if (!ein[i]) {
                // Components are reused from case to case, so an open input has to drop the
                // connection that an earlier case made.
                b.E_Pin[i]->ConnectedTo = nullptr;
                continue;
            }
            q.SetzeWert(int32_t(i), *ein[i]);
            Schaltkreis::Verbinde(q, int32_t(i), b, int32_t(i));
        }
    }
    std::vector<long double> Pass(std::vector<Ein> ein)
    {
        Setze(ein);
        s.Pass();
        std::vector<long double> aus;
        // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0
        // and does not wrap. With three pins the order is A_Pin[2], A_Pin[1], A_Pin[0].
        for (size_t k = b.A_Pin.size(); k-- > 0;)
            aus.push_back(b.A_Pin[k]->Value);
        return aus;
    }
};

constexpr long double H = 5.0L, L = 0.0L;
const Ein offen = std::nullopt;

TEST(Signalformer, LimiterRangeCheckDeadZoneComparatorTrigger)
{
    struct Fall {
        const char* was;
        std::vector<Ein> ein;
        std::vector<long double> aus;
    };
    {
        SignalAufbau<TBTLimiter> a;
        // Inputs are EN, IN, LiH, LiL; outputs are A, ClpH, ClpL. A flag needs the limit to be
        // exceeded, so 5 at a limit of 5 leaves both low. EN low lets 7 through, EN open limits as
        // if it were high. With LiH 1 below LiL 3, an input of 2 breaks both limits: both flags
        // rise and the lower limit decides the output, 3.
        const Fall faelle[] = {
            {"above", {H, 7.0L, 5.0L, -5.0L}, {5, H, L}},
            {"below", {H, -9.0L, 5.0L, -5.0L}, {-5, L, H}},
            {"at the limit", {H, 5.0L, 5.0L, -5.0L}, {5, L, L}},
            {"disabled", {L, 7.0L, 5.0L, -5.0L}, {7, L, L}},
            {"EN open", {offen, 7.0L, 5.0L, -5.0L}, {5, H, L}},
            {"crossed limits", {H, 2.0L, 1.0L, 3.0L}, {3, H, H}},
        };
        for (const Fall& f : faelle)
            EXPECT_EQ(a.Pass(f.ein), f.aus) << "limiter " << f.was;
    }
    {
        SignalAufbau<TBTRangeCheck> a;
        // Inputs are XH, X, XL; outputs are OH, OK, OL. XH itself counts as over and XL itself as
        // inside, so OK means XL <= X < XH. With XH 0 and XL 10, X 5 is over one and below the
        // other, so OH and OL are high together.
        const Fall faelle[] = {
            {"at XH", {10.0L, 10.0L, 0.0L}, {H, L, L}},
            {"at XL", {10.0L, 0.0L, 0.0L}, {L, H, L}},
            {"below", {10.0L, -0.1L, 0.0L}, {L, L, H}},
            {"XL above XH", {0.0L, 5.0L, 10.0L}, {H, L, H}},
        };
        for (const Fall& f : faelle)
            EXPECT_EQ(a.Pass(f.ein), f.aus) << "range " << f.was;
    }
    {
        SignalAufbau<TBT_Totzone> a;
        // Inputs are X, XL, XH. Inside the band, ends included, the output is 0; outside it is the
        // distance to the limit passed: 3 - 1 = 2 and -3 - (-1) = -2. With the limits crossed, X 5
        // gives 5 - 2 = 3, measured from XL.
        const Fall faelle[] = {
            {"inside", {0.5L, -1.0L, 1.0L}, {0}},  {"at XH", {1.0L, -1.0L, 1.0L}, {0}},
            {"above", {3.0L, -1.0L, 1.0L}, {2}},   {"at XL", {-1.0L, -1.0L, 1.0L}, {0}},
            {"below", {-3.0L, -1.0L, 1.0L}, {-2}}, {"XL above XH", {5.0L, 2.0L, 1.0L}, {3}},
        };
        for (const Fall& f : faelle)
            EXPECT_EQ(a.Pass(f.ein), f.aus) << "dead zone " << f.was;
    }
    {
        SignalAufbau<TBTAnalogVgl> a;
        const long double x = 1.0L;
        // nextafter yields the closest neighbours of 1, so these cases show that the comparator
        // has no tolerance band around equality.
        const Fall faelle[] = {
            {"equal", {x, x}, {L, H, L}},
            {"one ulp above", {std::nextafter(x, 2.0L), x}, {H, L, L}},
            {"one ulp below", {std::nextafter(x, 0.0L), x}, {L, L, H}},
        };
        for (const Fall& f : faelle)
            EXPECT_EQ(a.Pass(f.ein), f.aus) << "comparator " << f.was;
        // The last case left A<B high, so a Stop that did not reset the outputs would be noticed.
        a.s.Stop();
        for (TBauteilPin* p : a.b.A_Pin)
            EXPECT_EQ(p->Value, L) << "comparator reset";
    }
    {
        SignalAufbau<TBTTrigger> a;
        // The threshold has to be exceeded: an input of exactly 2.5 still gives low.
        a.b.Wert = 2.5L;
        EXPECT_EQ(a.Pass({2.5L}), (std::vector<long double>{L}));
        EXPECT_EQ(a.Pass({2.6L}), (std::vector<long double>{H}));
    }
}

TEST(Signalformer, GainOffsetAmplifier)
{
    SignalAufbau<TBTGain> g;
    g.b.TheGain = -2.5L;
    EXPECT_EQ(g.Pass({4.0L}), (std::vector<long double>{-10}));
    SignalAufbau<TBTOffset> o;
    o.b.TheOffset = 0.5L;
    EXPECT_EQ(o.Pass({4.0L}), (std::vector<long double>{4.5L}));

    SignalAufbau<TBTVerstaerker> v;
    struct Fall {
        std::vector<Ein> ein;
        long double aus;
    };
    // Inputs are In, A, Off and the result is In * A + Off, as in 2 * 3 + 1 = 7. In the first case
    // 1e15 * 1e12 = 1e27 is cut to 1e20. With In and A open only the offset 4 remains.
    const Fall faelle[] = {
        {{1e15L, 1e15L, 0.0L}, 1e20L},   // the gain is taken as 1e12, the result bounded
        {{2.0L, 3.0L, 1.0L}, 7},
        {{1e30L, 1e-12L, 0.0L}, 1e8L},   // the signal is bounded to 1e20 first
        {{-1e15L, 1e15L, 0.0L}, -1e20L},
        {{offen, offen, 4.0L}, 4},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(v.Pass(f.ein)[0], f.aus);
}

TEST(Signalformer, BacklashFollowsWithHalfTheBand)
{
    SignalAufbau<TBT_Spiel> a;
    struct Schritt {
        long double x, y, lo, hi;
    };
    // Each step starts from the band the one before left, so the order matters. The band is 2 wide
    // and the output is its middle: X 5 pushes the upper edge to 5, giving 3 to 5 and output 4; X
    // 4 lies inside and moves nothing; X 2 pulls the lower edge down to 2, giving output 3; 3.5 is
    // inside again.
    const Schritt schritte[] = {{5, 4, 3, 5}, {4, 4, 3, 5}, {2, 3, 2, 4}, {3.5L, 3, 2, 4}};
    for (const Schritt& s : schritte) {
        EXPECT_EQ(a.Pass({s.x, 2.0L})[0], s.y) << double(s.x);
        EXPECT_EQ(a.b.LGrenze, s.lo);
        EXPECT_EQ(a.b.HGrenze, s.hi);
    }
    // No reset: a new run keeps band and output; the retained state carries them over.
    a.s.Stop();
    a.s.Start();
    EXPECT_EQ(a.b.A_Pin[0]->Value, 3.0L);
    QTemporaryDir dir;
    platform::IniFile f(dir.filePath(QStringLiteral("x_Default.set")));
    a.b.SaveStandby(f, QStringLiteral("MAIN"));
    // This instance has not run in a circuit, so the band and output expected below can only come
    // from the record. It takes over the saved component's PRIndex before it loads.
    TBT_Spiel neu;
    neu.setPRIndex(a.b.PRIndex());
    EXPECT_TRUE(neu.LoadStandby(f, QStringLiteral("MAIN"), false));
    EXPECT_EQ(neu.Ausgang, 3.0L);
    EXPECT_EQ(neu.LGrenze, 2.0L);
    EXPECT_EQ(neu.HGrenze, 4.0L);
    EXPECT_EQ(neu.A_Pin[0]->Value, 3.0L);
}

TEST(Signalformer, SampleAndHold)
{
    SignalAufbau<TBTSample> a;
    EXPECT_EQ(a.Pass({1.5L, offen})[0], 1.5L) << "/Hld open tracks";
    EXPECT_EQ(a.Pass({2.5L, H})[0], 2.5L);
    EXPECT_EQ(a.Pass({9.0L, L})[0], 2.5L) << "held";
    QTemporaryDir dir;
    platform::IniFile f(dir.filePath(QStringLiteral("x_Default.set")));
    // Saved before Stop, while 2.5 is still held. Stop then clears the output to 0, so the 2.5
    // found after loading must come from the record.
    a.b.SaveStandby(f, QStringLiteral("MAIN"));
    a.s.Stop();
    EXPECT_EQ(a.b.A_Pin[0]->Value, 0.0L);
    EXPECT_TRUE(a.b.LoadStandby(f, QStringLiteral("MAIN"), false));
    EXPECT_EQ(a.b.Hold, 2.5L);
    EXPECT_EQ(a.b.A_Pin[0]->Value, 2.5L);
}

TEST(Signalformer, ClassesPinsRecordsAndDialogs)
{
    // The classes have to be registered before Create can build them by name.
    RegisterAnalogBauteile();
    SkSprache sprache;
    struct Fall {
        const char* klasse;
        const char* praefix;
        int32_t hilfe;
        std::vector<const char*> ein, aus;
    };
    const Fall faelle[] = {
        {"TBTGain", "GAIN", 18406, {""}, {""}},
        {"TBTOffset", "BIAS", 18407, {"x"}, {"y"}},
        {"TBTVerstaerker", "AMP", 18405, {"In", "A", "Off"}, {"Out"}},
        {"TBTLimiter", "LIM", 18450, {"EN", "IN", "LiH", "LiL"}, {"A", "ClpH", "ClpL"}},
        {"TBTRangeCheck", "RGC", 18416, {"XH", "X", "XL"}, {"OH", "OK", "OL"}},
        {"TBT_Totzone", "DZN-", 18429, {"X", "XL", "XH"}, {"Y"}},
        {"TBT_Spiel", "HYS-", 18428, {"X", "HYS"}, {"Y"}},
        {"TBTAnalogVgl", "AVG", 18430, {"A", "B"}, {"A>B", "A=B", "A<B"}},
        {"TBTTrigger", "TRG", 18415, {"E"}, {"A"}},
        {"TBTSample", "S&H", 18425, {"E", "/Hld"}, {"A"}},
    };
    for (const Fall& f : faelle) {
        std::unique_ptr<TBauteil> b(BauteilKlassen().Create(QString::fromLatin1(f.klasse)));
        auto* io = dynamic_cast<TIOBauteil*>(b.get());
        // Assertions that end the test guard what follows: io is dereferenced next, and the pin
        // counts must match before the pins are indexed by the table's sizes.
        ASSERT_NE(io, nullptr) << f.klasse;
        EXPECT_EQ(io->Praefix, QString::fromLatin1(f.praefix));
        EXPECT_EQ(io->HelpContext, f.hilfe);
        ASSERT_EQ(io->EingangsAnz(), int32_t(f.ein.size())) << f.klasse;
        ASSERT_EQ(io->AusgangsAnz(), int32_t(f.aus.size())) << f.klasse;
        for (size_t i = 0; i < f.ein.size(); ++i)
            EXPECT_EQ(io->E_Pin[i]->Text.str(), QString::fromLatin1(f.ein[i])) << f.klasse;
        // The table lists outputs top first while A_Pin runs the other way: with three outputs, k
        // = 0 is compared with A_Pin[2].
        for (size_t k = 0; k < f.aus.size(); ++k)
            EXPECT_EQ(io->A_Pin[f.aus.size() - 1 - k]->Text.str(), QString::fromLatin1(f.aus[k])) << f.klasse;
        // The record reads back, and one with other pin counts is refused.
        std::unique_ptr<TBauteil> c(BauteilKlassen().Create(QString::fromLatin1(f.klasse)));
        EXPECT_TRUE(SkLese(*c, SkSchreibe(*b))) << f.klasse;
        // Only the writing side gains an input; c keeps the count of its class, so the mismatch
        // turns up while c reads.
        io->SetEingangsAnz(io->EingangsAnz() + 1);
        EXPECT_THROW(SkLese(*c, SkSchreibe(*b)), EReadError) << f.klasse;
    }
    // The prefix is checked on a component built after each switch. Going back to 0 at the end
    // matters for the German captions looked up further down.
    sprache.Setze(1);
    EXPECT_EQ(TBTAnalogVgl().Praefix, QStringLiteral("ACP"));
    sprache.Setze(2);
    EXPECT_EQ(TBTAnalogVgl().Praefix, QStringLiteral("CPA"));
    sprache.Setze(0);

    // The trigger's threshold as ten raw bytes; gain and offset as tagged floats.
    TBTTrigger t;
    // One third has no finite binary form and fills the whole mantissa, so a detour through double
    // would change the value.
    t.Wert = 1.0L / 3;
    TBTTrigger t2;
    ASSERT_TRUE(SkLese(t2, SkSchreibe(t)));
    EXPECT_EQ(t2.Wert, t.Wert);
    unsigned char roh[10];
    ExtendedToBytes(t.Wert, roh);
    const QByteArray daten = SkSchreibe(t);
    // The ten bytes lie just before the last three of the record, so they start at size - 13.
    EXPECT_EQ(daten.mid(daten.size() - 3 - 10, 10), QByteArray(reinterpret_cast<const char*>(roh), 10));
    TBTGain g;
    g.TheGain = 0.1L;
    TBTGain g2;
    ASSERT_TRUE(SkLese(g2, SkSchreibe(g)));
    EXPECT_EQ(g2.TheGain, 0.1L);

    SkriptDialog d;
    // The script acts on the sheet that the following ShowDlg opens, so it has to be set first.
    // The flag ends the dialog with OK when true and with cancel when false.
    d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TEditProp>(sh, QStringLiteral("Schwelle"))->SetText(QStringLiteral("4")); }, true);
    EXPECT_EQ(t.ShowDlg(), 1);
    EXPECT_EQ(t.Wert, 4.0L);
    EXPECT_TRUE(d.namen.contains(QStringLiteral("Optionen")));
    EXPECT_TRUE(t.HintText().endsWith(QStringLiteral("= 4")));
    d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TEditProp>(sh, QStringLiteral("Verstärkung"))->SetText(QStringLiteral("3")); }, false);
    g.ShowDlg();
    EXPECT_EQ(g.TheGain, 0.1L) << "cancelled: the value keeps every digit";

    // The offset's value row is "Offset" in every language, never an untranslated marker.
    TBTOffset o;
    for (uint8_t s : {0, 1, 2}) {
        sprache.Setze(s);
        d.Skript([](TPropSheet& sh) {
            // A missing row leaves the offset at 0, so the check for 2 fails for that language and
            // the loop still reaches the others.
            if (auto* z = SkriptDialog::Zeile<TEditProp>(sh, QStringLiteral("Offset")))
                z->SetText(QStringLiteral("2"));
        }, true);
        EXPECT_EQ(o.ShowDlg(), 1) << int(s);
        EXPECT_TRUE(d.namen.contains(QStringLiteral("Offset"))) << int(s) << ": " << d.namen.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(o.TheOffset, 2.0L) << int(s);
        // Without this the 2 from one language would hide a row that is missing in the next.
        o.TheOffset = 0;
    }
    sprache.Setze(0);
}

} // namespace
