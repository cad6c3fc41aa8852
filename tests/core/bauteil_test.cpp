/*
 * Pins down the base component: where box and pins lie, how counts and labels change, how values
 * pass between pins, and how its record is written and read. Components stand alone without a
 * sheet, so the tests set ConnectedTo on an input and VerbundeneAusgaenge on an output by hand. A
 * written output sets the value of its net, and an input reads it from the pin it is connected to
 * and applies its own inversion. The record tests need the shared ImportModus to be off, which
 * their fixture sees to.
 */
#include "core/bauteil.h"

#include "base/format.h"
#include "base/publics.h"
#include "base/typedstream.h"

#include <QBuffer>
#include <QTransform>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

class BtTestBauteil : public TIOBauteil {
public:
    BtTestBauteil(int ein = 0, int aus = 0)
    {
        SetEingangsAnz(ein);
        SetAusgangsAnz(aus);
    }
    QString BiboName() const override { return QStringLiteral("Testbaustein"); }
    // Without this the class would count as one with fixed pins, and a record with other counts
    // would be refused, as BtFestesBauteil shows.
    TPinAnzahl PinGrenze() const override { return {MaxPinAnzahl, MaxPinAnzahl}; } // counts as a setting
};

// Labels of its own, as component classes write them.
class BtBenanntesBauteil : public BtTestBauteil {
public:
    // Called here and not through the base constructor's arguments: while the base is being
    // constructed, virtual calls do not reach the override below, and the pins would get default
    // labels.
    BtBenanntesBauteil() { SetEingangsAnz(2); }
    void ErsetzeEingangsnamen() override
    {
        E_Pin[0]->Text = QStringLiteral("$Text");
        E_Pin[1]->Text = QStringLiteral("Sehr langer Name");
    }
};

// Two inputs and one output, and no others: its counts are no setting.
class BtFestesBauteil : public TIOBauteil {
public:
    BtFestesBauteil()
    {
        SetEingangsAnz(2);
        SetAusgangsAnz(1);
    }
};

// Keeps one output whatever is asked, as a counter does.
class BtEinAusgangBauteil : public BtTestBauteil {
public:
    BtEinAusgangBauteil() { SetAusgangsAnz(1); }
    // Ignores the argument, so a record that names three outputs leaves one pin, while its three
    // flags are still in the stream and must be read.
    void SetAusgangsAnz(int32_t) override { BtTestBauteil::SetAusgangsAnz(1); }
};

// --- geometry ---

struct BtGeometrieFall {
    int ein, aus;
    bool tausch;
    int breite, hoehe;
};

void PrintTo(const BtGeometrieFall& f, std::ostream* os)
{
    *os << f.ein << " in, " << f.aus << " out" << (f.tausch ? ", swapped" : "");
}

class BauteilGeometrie : public ::testing::TestWithParam<BtGeometrieFall> {};

TEST_P(BauteilGeometrie, BoxAndPinPositions)
{
    const BtGeometrieFall f = GetParam();
    BtTestBauteil b(f.ein, f.aus);
    b.SetPinTausch(f.tausch);
    // The height is 40 for each pin of the fuller side plus 40, with one pin as the least: four
    // inputs give 200, no pins at all 80. The width goes in steps that the cases straddle: 100 at
    // four pins, 140 at five and eight, 160 at nine.
    EXPECT_EQ(b.Gehaeuse, (TRect{300, 300, 300 + f.breite, 300 + f.hoehe}));
    // Pins of each side lie on one vertical line at 40 spacing, inside the box height.
    for (const auto* p : b.E_Pin) {
        EXPECT_EQ(p->Pos.x(), f.tausch ? b.Gehaeuse.Right + 40 : b.Gehaeuse.Left - 40);
        EXPECT_GT(p->Pos.y(), b.Gehaeuse.Top);
        EXPECT_LT(p->Pos.y(), b.Gehaeuse.Bottom);
        EXPECT_EQ(p->Laenge, 40);
    }
    for (const auto* p : b.A_Pin)
        EXPECT_EQ(p->Pos.x(), f.tausch ? b.Gehaeuse.Left - 40 : b.Gehaeuse.Right + 40);
}

INSTANTIATE_TEST_SUITE_P(Counts, BauteilGeometrie,
                         ::testing::Values(BtGeometrieFall{2, 1, false, 100, 120}, BtGeometrieFall{4, 1, false, 100, 200},
                                           BtGeometrieFall{5, 1, false, 140, 240}, BtGeometrieFall{6, 0, false, 140, 280},
                                           BtGeometrieFall{1, 8, true, 140, 360}, BtGeometrieFall{9, 2, false, 160, 400},
                                           BtGeometrieFall{0, 0, false, 100, 80}),
                         [](const auto& info) {
                             const BtGeometrieFall& f = info.param;
                             return "In" + std::to_string(f.ein) + "Out" + std::to_string(f.aus) +
                                    (f.tausch ? "Swapped" : "");
                         });

TEST(Bauteil, TwoInputsOneOutputSitOnTheGrid)
{
    BtTestBauteil b(2, 1);
    // The box is 120 high, six steps of 20. Two inputs divide it by three, so the first lies 2
    // steps down at 340 and the next 40 lower. One output divides it by two: 3 steps, 360.
    EXPECT_EQ(b.E_Pin[0]->Pos, QPoint(260, 340));
    EXPECT_EQ(b.E_Pin[1]->Pos, QPoint(260, 380));
    EXPECT_EQ(b.A_Pin[0]->Pos, QPoint(440, 360));
}

TEST(Bauteil, OutputsAreKeptInReverseOrder)
{
    BtTestBauteil b(1, 3);
    EXPECT_EQ(b.A_Pin[2]->Pos.y(), 340); // top
    EXPECT_EQ(b.A_Pin[0]->Pos.y(), 420); // bottom
}

TEST(Bauteil, SwappedPins)
{
    // Three outputs make the box 160 high, eight steps of 20. For two inputs 8 / 3 rounds to 3, so
    // they lie at 360 and 400. The swap also reverses the order on both sides, which puts E_Pin[0]
    // at the lower place.
    BtTestBauteil b(2, 3);
    b.SetPinTausch(true);
    // E_Pin[0] is the bottom input, now on the right; A_Pin[0] the top output on the left.
    EXPECT_EQ(b.E_Pin[0]->Pos, QPoint(b.Gehaeuse.Right + 40, 400));
    EXPECT_EQ(b.E_Pin[1]->Pos, QPoint(b.Gehaeuse.Right + 40, 360));
    EXPECT_EQ(b.A_Pin[0]->Pos, QPoint(b.Gehaeuse.Left - 40, 340));
    EXPECT_EQ(b.A_Pin[2]->Pos, QPoint(b.Gehaeuse.Left - 40, 420));
}

TEST(Bauteil, HalfwayOffsetsRoundToEven)
{
    BtTestBauteil b(3, 0); // m = 4 for the outputs below: 10 / 4 = 2.5 rounds to 2 grid steps
    b.SetAusgangsAnz(4);
    b.SetEingangsAnz(3);
    // Rounding the tie up would give 3 steps and put the pin at 360.
    EXPECT_EQ(b.E_Pin[0]->Pos.y(), 300 + 40);
}

TEST(Bauteil, MaxRectAndMove)
{
    BtTestBauteil b(2, 1);
    // The margin is 8, and 68 on a side with pins: 300 - 68 = 232 and 400 + 68 = 468. The left
    // keeps its 68 even without inputs, as the last case shows, while the right shrinks to 400 + 8
    // without outputs.
    EXPECT_EQ(b.MaxRect(), (TRect{300 - 68, 292, 400 + 68, 428}));
    b.SetPinTausch(true);
    EXPECT_EQ(b.MaxRect(), (TRect{300 - 68, 292, 400 + 68, 428}));
    BtTestBauteil nurEin(2, 0);
    EXPECT_EQ(nurEin.MaxRect(), (TRect{232, 292, 408, 428}));
    BtTestBauteil ohne;
    EXPECT_EQ(ohne.MaxRect(), (TRect{232, 292, 408, 388}));

    b.verschieben(QPoint(20, -40));
    EXPECT_EQ(b.Pos, QPoint(320, 260));
    EXPECT_EQ(b.A_Pin[0]->Pos, QPoint(280, 320)); // swapped: output on the left
}

TEST(Bauteil, ClickTestUsesTheCanvasMapping)
{
    BtTestBauteil b(2, 1); // MaxRect 232..468 x 292..428
    // At half scale the rectangle covers 116..234 by 146..214. The left and top edges belong to
    // it, the right and bottom ones do not, so 233, 213 is the last point inside.
    const QTransform halb = QTransform::fromScale(0.5, 0.5);
    EXPECT_TRUE(b.angeklickt(QPoint(116, 146), halb)); // top-left corner inside
    EXPECT_FALSE(b.angeklickt(QPoint(234, 200), halb)); // right edge outside
    EXPECT_FALSE(b.angeklickt(QPoint(200, 214), halb)); // bottom edge outside
    EXPECT_TRUE(b.angeklickt(QPoint(233, 213), halb));
    EXPECT_FALSE(TBauteil().angeklickt(QPoint(0, 0), QTransform()));
}

// --- pin counts and labels ---

TEST(Bauteil, PinCountChangesFireTheEvents)
{
    BtTestBauteil b(2, 1);
    int optimieren = 0, anschluesse = 0;
    b.OnOptimieren = [&](TIOBauteil* s) { EXPECT_EQ(s, &b); ++optimieren; };
    b.OnAnschluesse = [&](TIOBauteil* s) { EXPECT_EQ(s, &b); ++anschluesse; };
    b.E_Pin[1]->Text = QStringLiteral("X");
    b.E_Pin[1]->Invertiert = true;
    TBauteilPin* vorher = b.E_Pin[1];

    // The same count again keeps the very same pin objects with label and inversion; only
    // OnOptimieren fires.
    b.SetEingangsAnz(2);
    EXPECT_EQ(optimieren, 1);
    EXPECT_EQ(anschluesse, 0);
    EXPECT_EQ(b.E_Pin[1], vorher);
    EXPECT_EQ(b.E_Pin[1]->Text.str(), "X");
    EXPECT_TRUE(b.E_Pin[1]->Invertiert);

    // A new count sets the inputs up afresh, so the label X and the inversion are lost and the
    // default names return. A pin pointer taken earlier, such as vorher, cannot be relied on from
    // here.
    b.SetEingangsAnz(3);
    EXPECT_EQ(optimieren, 2);
    EXPECT_EQ(anschluesse, 1);
    ASSERT_EQ(b.E_Pin.size(), 3u);
    EXPECT_EQ(b.EingangsAnz(), 3);
    EXPECT_EQ(b.E_Pin[1]->Text.str(), "E1");
    EXPECT_FALSE(b.E_Pin[1]->Invertiert);
    EXPECT_EQ(b.A_Pin[0]->Text.str(), "A0");
    EXPECT_EQ(b.A_Pin[0]->Pos.y(), 300 + 80); // geometry follows the new count
}

TEST(Bauteil, LabelsAreCutAndMarkTextPins)
{
    BtBenanntesBauteil b;
    EXPECT_TRUE(b.E_Pin[0]->Text.istText());
    // A label holds ten characters and loses the rest. The text mark depends on the leading $ of
    // the current label, so a new label without it ends the mark.
    EXPECT_EQ(b.E_Pin[1]->Text.str(), "Sehr lange");
    EXPECT_FALSE(b.E_Pin[1]->Text.istText());
    b.E_Pin[0]->Text = "E0";
    EXPECT_FALSE(b.E_Pin[0]->Text.istText());
}

TEST(Bauteil, NameHintAndDefaults)
{
    BtTestBauteil b(1, 1);
    EXPECT_EQ(b.HelpContext, 1000);
    EXPECT_EQ(b.Pos, QPoint(300, 300));
    EXPECT_EQ(b.getName(), "Testbaustein");
    EXPECT_EQ(b.HintText(), "Testbaustein");
    b.Praefix = QStringLiteral("TB");
    b.setPRIndex(7);
    // The hint joins its parts with a carriage return: prefix and number, the component's own name
    // if it has one, then the type name. That is why a carriage return inside a name becomes a
    // space below.
    EXPECT_EQ(b.HintText(), "TB 7\rTestbaustein");
    b.setName(QStringLiteral("A\rB"));
    EXPECT_EQ(b.getName(), "A B");
    EXPECT_EQ(b.HintText(), "TB 7\rA B\rTestbaustein");
    b.setName(QString());
    EXPECT_EQ(b.getName(), ""); // an emptied name stays empty
}

// --- reading inputs ---

// One component drives the input of another through its output, as a prepared circuit does.
class PinLesen : public ::testing::Test {
protected:
    PinLesen()
        : quelle(0, 1), ziel(1, 0)
    {
        quelle.A_Pin[0]->VerbundeneAusgaenge = {quelle.A_Pin[0]};
    }
    void verbinde() { ziel.E_Pin[0]->ConnectedTo = quelle.A_Pin[0]; }
    void invertiere() { ziel.E_Pin[0]->Invertiert = true; }

    BtTestBauteil quelle;
    BtTestBauteil ziel;
};

TEST_F(PinLesen, OpenInputReadsHigh)
{
    // An open input counts as high for the two digital reads but as 0 and an empty text for the
    // others. Inversion therefore changes only the digital ones.
    EXPECT_TRUE(ziel.GetBoolean(0));
    EXPECT_EQ(ziel.GetDigitalExtended(0), 5.0L);
    EXPECT_EQ(ziel.GetExtended(0), 0.0L);
    EXPECT_EQ(ziel.GetString(0), "");
    invertiere();
    EXPECT_FALSE(ziel.GetBoolean(0));
    EXPECT_EQ(ziel.GetDigitalExtended(0), 0.0L);
    EXPECT_EQ(ziel.GetExtended(0), 0.0L);
    EXPECT_EQ(ziel.GetString(0), "");
}

struct BtLeseFall {
    long double wert;
    bool invertiert;
    bool boolean;
    long double digital;
    long double extended;
};

void PrintTo(const BtLeseFall& f, std::ostream* os)
{
    *os << double(f.wert) << (f.invertiert ? " inverted" : "");
}

class PinLesenFall : public PinLesen, public ::testing::WithParamInterface<BtLeseFall> {};

TEST_P(PinLesenFall, LevelsAndValues)
{
    const BtLeseFall f = GetParam();
    verbinde();
    if (f.invertiert)
        invertiere();
    quelle.A_Pin[0]->Value = f.wert;
    // Without inversion both numeric reads pass the value through, even -7. With it GetExtended
    // changes the sign, while GetDigitalExtended makes a level of it: 2.5001 gives 0 and 2.5 gives
    // 5.
    EXPECT_EQ(ziel.GetBoolean(0), f.boolean);
    EXPECT_EQ(ziel.GetDigitalExtended(0), f.digital);
    EXPECT_EQ(ziel.GetExtended(0), f.extended);
}

// At exactly 2.5 an inverted input reads false as a Boolean but 5.0 as a digital value: the
// Boolean counts 2.5 as high, the digital read only values above it.
INSTANTIATE_TEST_SUITE_P(Threshold, PinLesenFall,
                         ::testing::Values(BtLeseFall{2.5L, false, true, 2.5L, 2.5L},
                                           BtLeseFall{2.4999L, false, false, 2.4999L, 2.4999L},
                                           BtLeseFall{2.5L, true, false, 5.0L, -2.5L},
                                           BtLeseFall{2.5001L, true, false, 0.0L, -2.5001L},
                                           BtLeseFall{0.0L, true, true, 5.0L, 0.0L},
                                           BtLeseFall{-7.0L, false, false, -7.0L, -7.0L}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The Boolean read compares the value's bytes; it must agree with the FPU's x >= 2.5 for every
// encoding a stream or a calculation can leave in a pin.
TEST(PegelHoch, AgreesWithTheFpu)
{
    // Puts an 80-bit value together from its 64-bit mantissa and the 16 bits of sign and exponent
    // behind it, which allows encodings that no literal can produce.
    const auto ausBytes = [](uint64_t mantisse, uint16_t exponent) {
        long double x = 0;
        std::memcpy(&x, &mantisse, 8);
        std::memcpy(reinterpret_cast<char*>(&x) + 8, &exponent, 2);
        return x;
    };
    std::vector<long double> werte = {2.5L, 2.4999L, std::nextafter(2.5L, 0.0L), 5.0L, 0.0L, -0.0L, -2.5L, -5.0L,
                                      1e4000L, -1e4000L, std::numeric_limits<long double>::infinity(),
                                      -std::numeric_limits<long double>::infinity(),
                                      std::numeric_limits<long double>::quiet_NaN(),
                                      std::numeric_limits<long double>::denorm_min(), 3.0L, 4.0L, 2.0L};
    // 2.5 is 1.25 * 2, which is exponent 4000 with mantissa A000000000000000. The mantissa
    // 9FFFFFFFFFFFFFFF is the nearest one below, so both sides of the threshold are hit exactly.
    for (uint16_t e : {0x0000, 0x3FFF, 0x4000, 0x4001, 0x7FFE, 0x7FFF, 0x8000, 0xC000, 0xFFFF})
        for (uint64_t m : {uint64_t(0), uint64_t(1), uint64_t(0x8000000000000000u), uint64_t(0xA000000000000000u),
                           uint64_t(0x9FFFFFFFFFFFFFFFu), uint64_t(0x2000000000000000u), ~uint64_t(0)})
            werte.push_back(ausBytes(m, e)); // including unnormals and pseudo-NaNs
    // A fixed start value gives the same 20000 numbers in each run, so a failure can be repeated.
    uint64_t zufall = 88172645463325252u;
    for (int i = 0; i < 20000; ++i) {
        zufall ^= zufall << 13, zufall ^= zufall >> 7, zufall ^= zufall << 17;
        // Exponents 3FF0 to 400F keep the values near the threshold, where a wrong comparison
        // would show. The sign is bit 15 of the same number.
        werte.push_back(ausBytes(zufall, uint16_t(0x3FF0 + (zufall >> 48) % 0x20) | uint16_t(zufall & 0x8000)));
    }
    for (const long double& x : werte) {
        // volatile keeps the compiler from working the comparison out in advance, so the FPU does
        // it on the stored value.
        volatile long double v = x;
        const bool fpu = v >= 2.5L;
        ASSERT_EQ(bauteil_detail::PegelHoch(x), fpu) << std::hexfloat << double(x);
    }
}

TEST_F(PinLesen, WordIsClampedAndRoundedHalfToEven)
{
    verbinde();
    // Both clamps, both kinds of tie and NaN: 70000 stops at 65535 and -3 at 0, 2.5 goes down to 2
    // but 3.5 up to 4, and NaN counts as 0.
    const struct {
        long double wert;
        uint16_t wort;
    } faelle[] = {{70000, 65535}, {-3, 0}, {2.5L, 2}, {3.5L, 4}, {65535.4L, 65535}, {1.6L, 2},
                  {std::numeric_limits<long double>::quiet_NaN(), 0}};
    for (const auto& f : faelle) {
        quelle.A_Pin[0]->Value = f.wert;
        EXPECT_EQ(ziel.GetWord(0), f.wort) << double(f.wert);
    }
}

TEST_F(PinLesen, TextSourceIsReadAsItsNumber)
{
    verbinde();
    // The $ makes the source a text pin, whose text is converted for a numeric read: 1e3 becomes
    // 1000, which is above 2.5 and so reads as high.
    quelle.A_Pin[0]->Text = QStringLiteral("$Out");
    quelle.SetString(0, QStringLiteral("1e3"));
    EXPECT_EQ(ziel.GetString(0), "1e3");
    EXPECT_EQ(ziel.GetExtended(0), 1000.0L);
    EXPECT_TRUE(ziel.GetBoolean(0));

    quelle.SetString(0, QStringLiteral("True"));
    EXPECT_EQ(quelle.A_Pin[0]->Value, 5.0L);
    EXPECT_EQ(ziel.GetDigitalExtended(0), 5.0L);

    // The text decides, not a value written over it later.
    quelle.SetString(0, QStringLiteral("abc"));
    quelle.A_Pin[0]->Value = 4.0L;
    EXPECT_EQ(ziel.GetExtended(0), TextToNumber(QStringLiteral("abc")));
}

TEST_F(PinLesen, NumberSourceReadAsText)
{
    verbinde();
    quelle.A_Pin[0]->Value = 1.25L;
    EXPECT_EQ(ziel.GetString(0), NumberToText(1.25L));
}

TEST_F(PinLesen, IndexOutsideTheListThrows)
{
    EXPECT_THROW(ziel.GetBoolean(1), EListError);
    EXPECT_THROW(ziel.GetExtended(-1), EListError);
    EXPECT_THROW(ziel.SetBoolean(0, true), EListError); // no outputs
    // The exception is caught by hand to check its text. The number in brackets is the index asked
    // for, not the size of the list, which is 1.
    try {
        ziel.GetWord(5);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Listenindex überschreitet das Maximum (5)");
    }
}

// --- driving outputs ---

class PinSchreiben : public ::testing::Test {
protected:
    // Both pins hold the same list of the net's outputs, so a write through either one shows on
    // both.
    PinSchreiben()
        : a(0, 1), b(0, 1)
    {
        // Both outputs drive one net.
        a.A_Pin[0]->VerbundeneAusgaenge = {a.A_Pin[0], b.A_Pin[0]};
        b.A_Pin[0]->VerbundeneAusgaenge = a.A_Pin[0]->VerbundeneAusgaenge;
    }
    long double wertA() const { return a.A_Pin[0]->Value; }
    long double wertB() const { return b.A_Pin[0]->Value; }

    BtTestBauteil a, b;
};

TEST_F(PinSchreiben, BooleansOnOneNetCombineAsOr)
{
    // Each output's own part counts beside the shared value: b's false does not pull a's 5.0 down,
    // and the net falls only when a goes false as well.
    a.SetBoolean(0, true);
    b.SetBoolean(0, false);
    EXPECT_EQ(wertA(), 5.0L);
    EXPECT_EQ(wertB(), 5.0L);
    a.SetBoolean(0, false);
    EXPECT_EQ(wertA(), 0.0L);
    EXPECT_EQ(wertB(), 0.0L);
}

TEST_F(PinSchreiben, NumbersOnOneNetAddUp)
{
    a.SetExtended(0, 1.5L);
    b.SetExtended(0, 2.0L);
    EXPECT_EQ(wertA(), 3.5L);
    EXPECT_EQ(wertB(), 3.5L);
    b.A_Pin[0]->Invertiert = true;
    // The new part replaces b's earlier 2.0 and is not added to it, so the 1.5 from a is what
    // remains.
    b.SetDigitalExtended(0, 5.0L); // inverted: drives 0
    EXPECT_EQ(wertA(), 1.5L);
}

TEST_F(PinSchreiben, InvertedOutputs)
{
    BtTestBauteil c(0, 1);
    TBauteilPin& p = *c.A_Pin[0];
    p.Invertiert = true;
    // A digital write through an inverted output swaps the two levels, 5 and 0, while 3 is merely
    // negated. An inverted digital read differs, as it decides by the 2.5 threshold.
    const struct {
        long double ein, aus;
    } digital[] = {{3.0L, -3.0L}, {5.0L, 0.0L}, {0.0L, 5.0L}};
    for (const auto& f : digital) {
        c.SetDigitalExtended(0, f.ein);
        EXPECT_EQ(p.Value, f.aus);
    }
    c.SetExtended(0, 1.5L);
    EXPECT_EQ(p.Value, -1.5L);
    c.SetBoolean(0, true);
    EXPECT_EQ(p.Value, 0.0L);
    p.Invertiert = false;
    c.SetDigitalExtended(0, 3.0L);
    EXPECT_EQ(p.Value, 3.0L);
}

// --- the component record ---

class BauteilRecord : public ::testing::Test {
protected:
    void SetUp() override { ImportModus = false; }
    // ImportModus is shared by the program. TearDown runs even after a failed ASSERT, so a test
    // that switches it on does not affect the next one.
    void TearDown() override { ImportModus = false; }

    QByteArray schreibe(const std::function<void(TWriter&)>& f)
    {
        QByteArray data;
        QBuffer buf(&data);
        buf.open(QIODevice::WriteOnly);
        {
            TWriter w(buf);
            f(w);
        }
        return data;
    }
    // Reads the record into c and then the sentinel that follows it.
    void lese(TIOBauteil& c, const QByteArray& data, uint8_t version)
    {
        QByteArray kopie = data;
        QBuffer buf(&kopie);
        buf.open(QIODevice::ReadOnly);
        TReader r(buf);
        c.ReadFromStream(r, version);
        // The sentinel stands right behind the record; if the read took a field too few or too
        // many, something else would turn up here.
        EXPECT_EQ(r.ReadInteger(), 4711) << "record not read in step";
    }
};

TEST_F(BauteilRecord, RoundTrip)
{
    BtTestBauteil a(3, 2);
    a.BauteilVersion = 2;
    a.Pos = QPoint(40, 60);
    a.SetPinTausch(true);
    a.E_Pin[1]->Invertiert = true;
    a.A_Pin[0]->Invertiert = true;
    a.RunTimeEditable = true;
    a.setName(QStringLiteral("Meiner"));
    const QByteArray data = schreibe([&](TWriter& w) {
        a.WriteToStream(w);
        w.WriteInteger(4711);
    });

    BtTestBauteil b;
    lese(b, data, 44);
    EXPECT_EQ(b.BauteilVersion, 2);
    EXPECT_EQ(b.Pos, QPoint(40, 60));
    ASSERT_EQ(b.E_Pin.size(), 3u);
    ASSERT_EQ(b.A_Pin.size(), 2u);
    EXPECT_TRUE(b.PinTausch());
    EXPECT_FALSE(b.E_Pin[0]->Invertiert);
    EXPECT_TRUE(b.E_Pin[1]->Invertiert);
    EXPECT_TRUE(b.A_Pin[0]->Invertiert);
    EXPECT_FALSE(b.A_Pin[1]->Invertiert);
    EXPECT_TRUE(b.RunTimeEditable);
    EXPECT_EQ(b.getName(), "Meiner");
    // On the swapped side x is 40 + 100 + 40 = 180. Three inputs in a box 160 high lie at 100, 140
    // and 180, and index 0 is the lowest.
    EXPECT_EQ(b.E_Pin[0]->Pos, QPoint(180, 180)); // bottom right, at the new place

    // In import mode the name is read past but not kept: the sentinel still matches, and getName
    // falls back to the type name.
    ImportModus = true;
    BtTestBauteil c;
    lese(c, data, 44);
    EXPECT_EQ(c.getName(), "Testbaustein");
}

TEST_F(BauteilRecord, OldVersionsLackFlagsAndName)
{
    // Builds the old layout by hand, since WriteToStream is not told a version. The three optional
    // flags are the inversions of two inputs and one output.
    const auto alt = [&](bool mitFlags) {
        return schreibe([&](TWriter& w) {
            for (int v : {0, 10, 20, 2, 1})
                w.WriteInteger(v); // version, X, Y, 2 inputs, 1 output
            w.WriteBoolean(false);
            if (mitFlags)
                for (int i = 0; i < 3; ++i)
                    w.WriteBoolean(true);
            w.WriteInteger(4711);
        });
    };
    BtTestBauteil b(2, 1);
    // Set beforehand to show that what an old record lacks goes back to its default and does not
    // keep an earlier value.
    b.E_Pin[0]->Invertiert = true;
    b.RunTimeEditable = true;
    b.setName(QStringLiteral("vorher"));
    lese(b, alt(false), 2);
    EXPECT_FALSE(b.E_Pin[0]->Invertiert);
    EXPECT_FALSE(b.RunTimeEditable);
    EXPECT_EQ(b.getName(), "Testbaustein");

    BtTestBauteil c;
    // At version 39 the inversion flags are there, but RunTimeEditable and the name are not yet.
    lese(c, alt(true), 39);
    EXPECT_TRUE(c.E_Pin[1]->Invertiert);
    EXPECT_TRUE(c.A_Pin[0]->Invertiert);
    EXPECT_FALSE(c.RunTimeEditable);
}

TEST_F(BauteilRecord, ImpossiblePinCountsAreRefused)
{
    // A negative count on either side, one above the maximum, and the largest int32_t. The counts
    // are checked before the pins are touched, so b keeps its two inputs.
    for (const auto& fall : {std::pair{-1, 0}, std::pair{0, -5}, std::pair{MaxPinAnzahl + 1, 0},
                             std::pair{2, std::numeric_limits<int32_t>::max()}}) {
        const int32_t ein = fall.first, aus = fall.second; // a lambda cannot capture a binding in clang 14
        const QByteArray data = schreibe([&](TWriter& w) {
            for (int v : {0, 10, 20, ein, aus})
                w.WriteInteger(v);
            w.WriteBoolean(false);
        });
        BtTestBauteil b(2, 1);
        QByteArray kopie = data;
        QBuffer buf(&kopie);
        buf.open(QIODevice::ReadOnly);
        TReader r(buf);
        EXPECT_THROW(b.ReadFromStream(r, 44), EReadError) << ein << " " << aus;
        EXPECT_EQ(b.E_Pin.size(), 2u); // nothing rebuilt
    }
}

TEST_F(BauteilRecord, PinCountsAreBoundedByTheClassAndByTheFlagsPresent)
{
    // Version, X, Y, the counts, the swap flag and as many inversion flags as given.
    const auto satz = [&](int32_t ein, int32_t aus, int flags) {
        return schreibe([&](TWriter& w) {
            for (int32_t v : {0, 10, 20, ein, aus})
                w.WriteInteger(v);
            w.WriteBoolean(false);
            for (int i = 0; i < flags; ++i)
                w.WriteBoolean(false);
        });
    };
    const auto pinsNachFehler = [&](TIOBauteil& b, const QByteArray& data) {
        QByteArray kopie = data;
        QBuffer buf(&kopie);
        buf.open(QIODevice::ReadOnly);
        TReader r(buf);
        EXPECT_THROW(b.ReadFromStream(r, 44), EReadError);
        return b.E_Pin.size() + b.A_Pin.size();
    };
    {
        SCOPED_TRACE("a class with fixed counts");
        BtFestesBauteil b;
        // Four flags suit both pairs of counts, so only the limits of the class can cause the
        // refusal. The 3 is the 2 + 1 pins from before.
        EXPECT_EQ(pinsNachFehler(b, satz(3, 1, 4)), 3u);
        EXPECT_EQ(pinsNachFehler(b, satz(2, 2, 4)), 3u);
    }
    {
        SCOPED_TRACE("flags the stream does not hold");
        BtTestBauteil b(2, 1);
        // 400 inputs need 400 inversion flags and only three follow, so the counts are refused and
        // the old pins stay.
        EXPECT_EQ(pinsNachFehler(b, satz(400, 0, 3)), 3u);
        EXPECT_EQ(pinsNachFehler(b, satz(0, MaxPinAnzahl, 10)), 3u);
    }
}

TEST_F(BauteilRecord, ClassThatKeepsItsCountReadsInStep)
{
    const QByteArray data = schreibe([&](TWriter& w) {
        for (int v : {0, 10, 20, 0, 3})
            w.WriteInteger(v);
        w.WriteBoolean(false);
        w.WriteBoolean(true); // three output flags for a class with one output
        w.WriteBoolean(false);
        w.WriteBoolean(false);
        // This is RunTimeEditable, followed by the name. If only one flag were read for the single
        // pin, the next false would be taken for it and the rest would be out of step.
        w.WriteBoolean(true);
        w.WriteString(QStringLiteral("Z"));
        w.WriteInteger(4711);
    });
    BtEinAusgangBauteil b;
    lese(b, data, 44);
    ASSERT_EQ(b.A_Pin.size(), 1u);
    EXPECT_TRUE(b.A_Pin[0]->Invertiert);
    EXPECT_TRUE(b.RunTimeEditable);
    EXPECT_EQ(b.getName(), "Z");
}

TEST(Bauteil, MarkingMarksTheWiresAtThePins)
{
    BtTestBauteil b(2, 1);
    int segmente[2];
    // Only the addresses matter: they are handed on and compared. E_Pin[0] has no segment, so
    // three pins give two calls, the input's before the output's.
    b.E_Pin[1]->S = reinterpret_cast<TSegment*>(&segmente[0]);
    b.A_Pin[0]->S = reinterpret_cast<TSegment*>(&segmente[1]);
    std::vector<std::pair<TSegment*, bool>> gesehen;
    OnSegmentMarkieren = [&](TSegment* s, bool m) { gesehen.emplace_back(s, m); };
    b.Markieren(true);
    OnSegmentMarkieren = nullptr;
    EXPECT_TRUE(b.istMarkiert());
    ASSERT_EQ(gesehen.size(), 2u);
    EXPECT_EQ(gesehen[0].first, b.E_Pin[1]->S);
    EXPECT_EQ(gesehen[1].first, b.A_Pin[0]->S);
    EXPECT_TRUE(gesehen[1].second);
}

} // namespace
