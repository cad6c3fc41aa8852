/*
 * Checks the correction table as a list of (input, output) pairs, as a record, as imported text
 * and as a component in a circuit. The kt helpers turn lists into pair vectors and back, and two
 * of them serve as references: ktTauschSortiert for the order of the pairs, ktSchlicht for the
 * interpolated value. A new list holds (0, 0) and (1, 1). Adding, copying with CopyFrom, loading
 * and importing sort it by exchanges, whereas Change leaves a pair at its place until the next
 * sort. As the order of equal inputs decides the output there, many tests compare the whole list.
 */
#include "components/analog/korrekturtabelle.h"

#include "../logic/schaltkreis_testhelper.h"
#include "base/format.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using Paare = std::vector<std::pair<long double, long double>>;

Paare ktPaare(const TKorrekturwerte& w)
{
    Paare p;
    for (int32_t i = 0; i < w.Count(); ++i)
        p.push_back({w[i].Eingang, w[i].Ausgang});
    return p;
}

TKorrekturwerte ktListe(const Paare& p)
{
    TKorrekturwerte w;
    w.AlleLoeschen();
    for (const auto& [e, a] : p)
        w.Hinzu(e, a);
    // Deleting index 0 needs a p without negative inputs: one of those would stand first and go in
    // place of (0, 0). An empty p keeps both pairs, so the table returns its input.
    if (!p.empty()) {
        w.Loeschen(0); // the identity pairs the list starts with
        w.Loeschen(w.NearestIndex(1));
    }
    return w;
}

Paare ktImport(const QByteArray& text, QString* fehler = nullptr)
{
    // The leading byte tells two kinds of stored input apart: 1 for import text, 0 for the list of
    // a record in ktRecord.
    FuzzKorpusAblegen("korrektur", '\x01' + text);
    QByteArray kopie = text;
    QBuffer b(&kopie);
    b.open(QIODevice::ReadOnly);
    TKorrekturwerte w;
    const QString f = w.Importieren(b);
    if (fehler)
        *fehler = f;
    return ktPaare(w);
}

TEST(Korrekturtabelle, InterpolatesAndExtrapolates)
{
    struct Fall {
        Paare paare;
        long double x, y;
    };
    // Beyond the pairs the outer segment is extended: 3 lies past (2, 0), the slope from (1, 10)
    // is -10, so the output is -10. Without pairs the table keeps the list it starts with.
    const Fall faelle[] = {
        {{}, 5, 5},
        {{}, -3, -3},
        {{{0, 0}, {10, 100}}, 5, 50},
        {{{0, 0}, {10, 100}}, 20, 200},
        {{{0, 0}, {10, 100}}, -1, -10},
        {{{0, 0}, {1, 10}, {2, 0}}, 1, 10},
        {{{0, 0}, {1, 10}, {2, 0}}, 1.5L, 5},
        {{{0, 0}, {1, 10}, {2, 0}}, 3, -10},
    };
    for (const Fall& f : faelle) {
        Schaltkreis s;
        auto& q = s.Quelle();
        auto& k = s.Neu<TBTKorrekturtabelle>();
        if (!f.paare.empty())
            k.Korrekturwerte.CopyFrom(ktListe(f.paare));
        q.SetzeWert(0, f.x);
        Schaltkreis::Verbinde(q, 0, k, 0);
        s.Pass();
        EXPECT_EQ(k.A_Pin[0]->Value, f.y) << double(f.x);
    }
}

TEST(Korrekturtabelle, TwoPairsWithOneInputGiveTheLowerOutput)
{
    TKorrekturwerte w;
    // A slope would need a division by zero here, so the output of the first of the two pairs
    // holds on both sides.
    w.Change(1, 0, 7); // (0, 0), (0, 7): no slope
    for (long double x : {-1.0L, 0.0L, 2.0L})
        EXPECT_EQ(w.GetInterpoliert(x), 0.0L) << double(x);
}

TEST(Korrekturtabelle, SortingKeepsItsExchangeOrder)
{
    // Hinzu sorts by exchanges; equal inputs keep the order the exchanges leave.
    TKorrekturwerte w;
    w.AlleLoeschen();
    w.Hinzu(5, 1);
    w.Hinzu(5, 2);
    // (0.5, 3) is exchanged with (1, 1), which lands at the end and is then exchanged with (5, 1).
    // That puts (5, 1) behind (5, 2); a stable sort would give another order.
    w.Hinzu(0.5L, 3);
    EXPECT_EQ(ktPaare(w), (Paare{{0, 0}, {0.5L, 3}, {1, 1}, {5, 2}, {5, 1}}));
    // The same through the general sort after a change.
    TKorrekturwerte v;
    v.AlleLoeschen();
    v.Hinzu(5, 1);
    v.Hinzu(5, 2);
    v.Hinzu(7, 0);
    v.Change(3, 0.5L, 3); // (5,2) -> (0.5,3), unsorted until the next Hinzu
    v.Hinzu(6, 6);
    EXPECT_EQ(ktPaare(v), (Paare{{0, 0}, {0.5L, 3}, {1, 1}, {5, 1}, {6, 6}, {7, 0}}));
    EXPECT_EQ(v.NearestIndex(5), 3);
    EXPECT_EQ(v.NearestIndex(100), 5);
}

TEST(Korrekturtabelle, AddingMatchesTheExchangeSortOfTheWholeList)
{
    std::mt19937 z(3);
    for (int runde = 0; runde < 200; ++runde) {
        TKorrekturwerte w;
        Paare ref{{0, 0}, {1, 1}};
        for (int i = 0; i < 30; ++i) {
            // Eight possible inputs for 30 pairs force repeats, and the running number as output
            // tells them apart. ref is sorted after every addition because the order of equal
            // inputs depends on the earlier exchanges.
            const long double e = static_cast<long double>(z() % 8) / 2;
            w.Hinzu(e, i);
            ref.push_back({e, i});
            for (size_t a = 0; a < ref.size(); ++a)
                for (size_t b = a + 1; b < ref.size(); ++b)
                    if (ref[b].first < ref[a].first)
                        std::swap(ref[a], ref[b]);
        }
        ASSERT_EQ(ktPaare(w), ref) << runde;
    }
}

// The exchange sort as plainly as it can be written: for each place, every later pair with a
// smaller input is exchanged with the one there.
Paare ktTauschSortiert(Paare p)
{
    // Equal inputs are never exchanged with each other, but an exchange with a smaller one can
    // carry a pair past its equals. Comparisons with NaN are false, so a NaN does not move.
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = i + 1; j < p.size(); ++j)
            if (p[j].first < p[i].first)
                std::swap(p[i], p[j]);
    return p;
}

// The record of a table whose pairs stand in the given order, after the component record.
QByteArray ktRecord(const Paare& p)
{
    // Built on its own so that the corpus gets the list without the component record. The pairs go
    // in unsorted; sorting them is left to the loading.
    QByteArray liste;
    {
        QBuffer buf(&liste);
        buf.open(QIODevice::WriteOnly);
        TWriter w(buf);
        w.WriteInteger(int32_t(p.size()));
        for (const auto& [e, a] : p) {
            w.WriteFloat(e);
            w.WriteFloat(a);
        }
    }
    FuzzKorpusAblegen("korrektur", '\0' + liste);
    QByteArray d;
    {
        QBuffer buf(&d);
        buf.open(QIODevice::WriteOnly);
        TBTKorrekturtabelle leer;
        TWriter w(buf);
        leer.TGrundBT::WriteToStream(w);
    }
    QByteArray ende;
    {
        QBuffer buf(&ende);
        buf.open(QIODevice::WriteOnly);
        TWriter w(buf);
        w.WriteInteger(int32_t(4711));
    }
    return d + liste + ende;
}

// NaN never equals itself: compare the bytes of the values.
bool ktGleich(const Paare& a, const Paare& b)
{
    // An 80-bit long double has ten bytes of value; the rest of its storage is padding without
    // fixed content and must stay out of the comparison. Compared this way, 0 and -0 differ.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return std::memcmp(&x.first, &y.first, 10) == 0 && std::memcmp(&x.second, &y.second, 10) == 0;
           });
}

TEST(Korrekturtabelle, EqualInputsKeepTheOrderOfTheExchangeSort)
{
    // Which of two pairs with one input comes first decides what the table gives there.
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    struct Fall {
        Paare record, paare;
        long double x, y;
    };
    // In the third case (3, 1) changes places with (0, 0) and (3, 2) with (1, 1), so (3, 3) comes
    // first although it stood behind both, and its output is the one read at 3.
    const Fall faelle[] = {
        {{{2, 30}, {2, 20}, {1, 10}}, {{1, 10}, {2, 20}, {2, 30}}, 2, 20},
        {{{2, 30}, {1, 10}, {2, 20}}, {{1, 10}, {2, 30}, {2, 20}}, 2, 30},
        {{{3, 1}, {3, 2}, {3, 3}, {0, 0}, {1, 1}}, {{0, 0}, {1, 1}, {3, 3}, {3, 1}, {3, 2}}, 3, 3},
        {{{5, 5}, {nan, 9}, {4, 4}}, {{4, 4}, {nan, 9}, {5, 5}}, 4, nan}, // NaN keeps its place, and spoils its segments
        {{{1, 1}, {2, 2}, {2, 3}}, {{1, 1}, {2, 2}, {2, 3}}, 2, 2},     // in order: nothing moves
    };
    for (const Fall& f : faelle) {
        // Holds the expected list against the reference sort first, so a slip in the cases is not
        // taken for one in the class.
        ASSERT_TRUE(ktGleich(ktTauschSortiert(f.record), f.paare));
        TBTKorrekturtabelle k;
        ASSERT_TRUE(SkLese(k, ktRecord(f.record)));
        EXPECT_TRUE(ktGleich(ktPaare(k.Korrekturwerte), f.paare)) << double(f.x);
        const long double y = k.Korrekturwerte.GetInterpoliert(f.x);
        EXPECT_TRUE(y == f.y || (std::isnan(y) && std::isnan(f.y))) << double(f.x);
    }
}

TEST(Korrekturtabelle, EveryWayOfFillingGivesTheExchangeSortsOrder)
{
    // Few distinct inputs, so that most pairs share theirs; now and then a NaN.
    std::mt19937 z(11);
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    for (int runde = 0; runde < 300; ++runde) {
        SCOPED_TRACE(runde);
        Paare p;
        const int n = int(z() % 40);
        // Gives one to six distinct inputs between -2 and 3. The output i is unique in a round, so
        // equal inputs in the wrong order are noticed.
        const int verschiedene = 1 + int(z() % 6);
        for (int i = 0; i < n; ++i)
            p.push_back({z() % 23 == 0 ? nan : static_cast<long double>(int(z() % verschiedene) - 2), i});
        const Paare soll = ktTauschSortiert(p);

        // The record.
        TBTKorrekturtabelle k;
        ASSERT_TRUE(SkLese(k, ktRecord(p)));
        // Loading completes a short list: no pairs become (0, 0), (1, 1), and a single pair is
        // joined by (1, 1) and sorted with it.
        Paare rec = soll;
        if (rec.empty())
            rec = {{0, 0}, {1, 1}};
        else if (rec.size() == 1)
            rec = ktTauschSortiert({rec[0], {1, 1}});
        ASSERT_TRUE(ktGleich(ktPaare(k.Korrekturwerte), rec));

        // A list that changes left in the order of p: copied, sorted, or sorted by an addition.
        if (p.size() >= 2) {
            TKorrekturwerte v;
            // A new list already has two pairs, hence the condition above. Hinzu only brings the
            // list to the size of p; Change then overwrites each place without sorting.
            while (v.Count() < int32_t(p.size()))
                v.Hinzu(0, 0);
            for (size_t i = 0; i < p.size(); ++i)
                v.Change(int32_t(i), p[i].first, p[i].second);
            ASSERT_TRUE(ktGleich(ktPaare(v), p));
            TKorrekturwerte kopie;
            kopie.CopyFrom(v);
            ASSERT_TRUE(ktGleich(ktPaare(kopie), soll));
            TKorrekturwerte hinzu = v;
            hinzu.Hinzu(0, -1);
            Paare mehr = p;
            mehr.push_back({0, -1});
            ASSERT_TRUE(ktGleich(ktPaare(hinzu), ktTauschSortiert(mehr)));
            v.Sortieren();
            ASSERT_TRUE(ktGleich(ktPaare(v), soll));
        }

        // The import: the lines in turn, completed, and of equal inputs the first kept.
        QByteArray text;
        for (const auto& [e, a] : p)
            text += (std::isnan(e) ? QByteArray("nan") : QByteArray::number(double(e))) + ";" + QByteArray::number(double(a)) + "\n";
        Paare imp;
        // Taking the inputs through TextToNumber keeps the expectation independent of what the
        // text "nan" turns into.
        for (const auto& [e, a] : p)
            imp.push_back({TextToNumber(QString::fromLatin1(std::isnan(e) ? "nan" : QByteArray::number(double(e)))), a});
        imp = ktTauschSortiert(imp);
        const auto ergaenzen = [](Paare& q) {
            if (q.empty())
                q.push_back({0, 0});
            if (q.size() == 1)
                q = ktTauschSortiert({q[0], {1, 1}});
        };
        ergaenzen(imp);
        // Going backwards, an erase does not shift the places still to be compared, and the first
        // of equal neighbours stays. There are at least two pairs by now, so size() - 1 cannot
        // wrap.
        for (size_t i = imp.size() - 1; i >= 1; --i)
            if (imp[i].first == imp[i - 1].first)
                imp.erase(imp.begin() + long(i));
        // Removing duplicates can leave a single pair: (1, 4) alone gets (1, 1), loses it as a
        // duplicate and gets it back here.
        ergaenzen(imp);
        ASSERT_TRUE(ktGleich(ktImport(text), imp));
    }
}

TEST(Korrekturtabelle, ImportOfLines)
{
    struct Fall {
        QByteArray text;
        Paare paare;
    };
    // A comma serves as decimal point, and a field that is no number, such as x, gives 0.
    const Fall faelle[] = {
        {"2;20\n1;10\n1;11\n", {{1, 10}, {2, 20}}},
        {"", {{0, 0}, {1, 1}}},
        {"5;50", {{1, 1}, {5, 50}}},
        {"3\r\n", {{0, 3}, {1, 1}}}, // no ";": the whole line is the output
        {"-1;2,5\n4;x\n", {{-1, 2.5L}, {4, 0}}},
        {"1;" + QByteArray(1000, '9') + "8" + "\n2;2\n", {{1, TextToNumber(QString(1000, QLatin1Char('9')))}, {2, 2}}}, // a field is cut at 1000 characters
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(ktImport(f.text), f.paare) << f.text.left(20).toStdString();
}

TEST(Korrekturtabelle, ImportIsBoundedAndReportsWhatItCouldNotRead)
{
    QByteArray viel;
    // The inputs are all distinct, so no pair is lost as a duplicate and the count shows the line
    // limit alone.
    for (int i = 0; i < TKorrekturwerte::MaxImportZeilen + 5; ++i)
        viel += QByteArray::number(i) + ";" + QByteArray::number(2 * i) + "\n";
    QString fehler;
    const Paare p = ktImport(viel, &fehler);
    EXPECT_EQ(int(p.size()), TKorrekturwerte::MaxImportZeilen);
    EXPECT_FALSE(fehler.isEmpty());

    // A long line without an end of line is read in pieces, not whole.
    QByteArray lang = "7;1\n" + QByteArray(3'000'000, '1');
    const Paare stuecke = ktImport(lang, &fehler);
    ASSERT_EQ(stuecke.size(), 2u);
    EXPECT_EQ(stuecke[1], (std::pair<long double, long double>{7, 1}));
    EXPECT_TRUE(fehler.isEmpty());

    QTemporaryDir dir;
    TKorrekturwerte w;
    w.Hinzu(3, 3);
    fehler = w.Importieren(dir.filePath(QStringLiteral("fehlt.txt")));
    EXPECT_TRUE(fehler.contains(QStringLiteral("fehlt.txt")));
    EXPECT_EQ(w.Count(), 2) << "the import emptied the list and completed it";
}

TEST(Korrekturtabelle, RecordAndCheckedCount)
{
    TBTKorrekturtabelle a;
    a.Korrekturwerte.CopyFrom(ktListe({{0, 0}, {10, 100}, {20, 50}}));
    TBTKorrekturtabelle b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
    EXPECT_EQ(ktPaare(b.Korrekturwerte), ktPaare(a.Korrekturwerte));

    // The count is the first value after the component record: damage it.
    const QByteArray gut = SkSchreibe(a);
    QByteArray komponente;
    {
        TBTKorrekturtabelle leer;
        TGrundBT& basis = leer;
        QBuffer buf(&komponente);
        buf.open(QIODevice::WriteOnly);
        TWriter w(buf);
        basis.TGrundBT::WriteToStream(w);
    }
    const qsizetype n = komponente.size();
    ASSERT_EQ(gut.left(n), komponente);
    // -1 is no count, and the other two exceed the three pairs that follow. n + 2 skips the
    // component record and the two bytes of the good count.
    for (int32_t falsch : {-1, 1'000'000, 5000}) {
        QByteArray d;
        QBuffer buf(&d);
        buf.open(QIODevice::WriteOnly);
        {
            TWriter w(buf);
            w.WriteInteger(falsch);
        }
        TBTKorrekturtabelle c;
        EXPECT_THROW(SkLese(c, komponente + d + gut.mid(n + 2)), EReadError) << falsch;
    }
    // Fewer than two pairs in a record are completed as an import would.
    QByteArray eins;
    {
        QBuffer buf(&eins);
        buf.open(QIODevice::WriteOnly);
        TWriter w(buf);
        w.WriteInteger(1);
        w.WriteFloat(5);
        w.WriteFloat(50);
        w.WriteInteger(4711);
    }
    TBTKorrekturtabelle c;
    ASSERT_TRUE(SkLese(c, komponente + eins));
    EXPECT_EQ(ktPaare(c.Korrekturwerte), (Paare{{1, 1}, {5, 50}}));
}

TEST(Korrekturtabelle, ClassAndDialogHook)
{
    SkSprache sprache;
    TBTKorrekturtabelle k;
    EXPECT_EQ(k.Praefix, QStringLiteral("KT"));
    EXPECT_EQ(k.HelpContext, 18410);
    EXPECT_EQ(k.ShowDlg(), 2) << "no dialog: cancel";
    SetKorrekturtabelleDialog([](TBTKorrekturtabelle& b) {
        b.Korrekturwerte.Hinzu(2, 4);
        return 1;
    });
    EXPECT_EQ(k.ShowDlg(), 1);
    EXPECT_EQ(k.Korrekturwerte.Count(), 3);
    // The hook is not tied to k and would outlive it, so it is cleared for later tests.
    SetKorrekturtabelleDialog({});
    sprache.Setze(2);
    EXPECT_EQ(TBTKorrekturtabelle().Praefix, QStringLiteral("TC"));
}

} // namespace

namespace {

// The plain reading of the table: the search from the first pair, one division per value.
long double ktSchlicht(const TKorrekturwerte& w, long double x)
{
    // Needs at least two pairs. Below the first pair lo stays 0, above the last it is n - 2. In
    // between, x <= w[mid] goes left, so a value on a pair is read from the segment ending there,
    // and of equal inputs the first one counts.
    const int32_t n = w.Count();
    int32_t lo = 0, hi = n - 1;
    if (x > w[n - 1].Eingang) {
        lo = n - 2;
    } else if (!(x < w[0].Eingang)) {
        while (hi - lo > 1) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (x <= w[mid].Eingang)
                hi = mid;
            else
                lo = mid;
        }
    }
    hi = lo + 1;
    if (w[hi].Eingang == w[lo].Eingang)
        return w[lo].Ausgang;
    const long double m = (w[hi].Ausgang - w[lo].Ausgang) / (w[hi].Eingang - w[lo].Eingang);
    // The callers compare exactly, so the form of this sum matters for the rounding. For (1, 10),
    // (2, 0) and x = 1.5: m = -10, and -15 + 20 = 5.
    return m * x + (w[hi].Ausgang - m * w[hi].Eingang);
}

} // namespace

TEST(Korrekturtabelle, RememberedSegmentAndSlopesFollowEveryChange)
{
    std::mt19937 zufall(7);
    std::uniform_real_distribution<double> wert(-20, 90);
    TKorrekturwerte w;
    for (int i = 2; i < 64; ++i)
        w.Hinzu(i, i * i);
    w.Hinzu(10, -5); // two pairs with one input
    // Segments are mostly 1 wide, so steps of 0.37 put two or three values in each. The random
    // values also fall beyond both ends, and the inputs of the pairs test the segment borders.
    const auto pruefe = [&](const char* wo) {
        // A slow sweep stays in one segment for several values; jumps leave it.
        for (long double x = -3; x < 70; x += 0.37L)
            ASSERT_EQ(w.GetInterpoliert(x), ktSchlicht(w, x)) << wo << " x " << double(x);
        for (int i = 0; i < 500; ++i) {
            const long double x = wert(zufall);
            ASSERT_EQ(w.GetInterpoliert(x), ktSchlicht(w, x)) << wo << " x " << double(x);
        }
        for (int32_t i = 0; i < w.Count(); ++i)
            ASSERT_EQ(w.GetInterpoliert(w[i].Eingang), ktSchlicht(w, w[i].Eingang)) << wo << " pair " << i;
    };
    pruefe("built");
    w.Hinzu(30.5L, 7);
    pruefe("after adding");
    // Index 5 now holds (40, 1) between much smaller inputs. The result must still be that of the
    // plain search, so a segment or slope kept from before the change would show.
    w.Change(5, 40, 1); // unsorted until the next sort
    pruefe("after a change");
    w.Sortieren();
    pruefe("sorted");
    w.Loeschen(3);
    pruefe("after deleting");
    TKorrekturwerte kopie;
    kopie.CopyFrom(w);
    kopie.Hinzu(-10, 100);
    // Checks w, not the copy: adding (-10, 100) to the copy must leave the slopes of the original
    // alone.
    pruefe("original after copying");
    EXPECT_EQ(kopie.GetInterpoliert(-10), 100);
}

TEST(Korrekturtabelle, ANewTableCountsEvenWhenTheInputStays)
{
    // The component skips passes whose input is unchanged; a table changed or replaced between
    // two such passes must still reach the output.
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& k = s.Neu<TBTKorrekturtabelle>();
    Schaltkreis::Verbinde(q, 0, k, 0);
    q.SetzeWert(0, 5);
    s.Pass();
    EXPECT_EQ(k.A_Pin[0]->Value, 5);
    // The input stays 5 through CopyFrom, assignment and Change; the slopes 10, 3 and 4 must give
    // 50, 15 and 20.
    k.Korrekturwerte.CopyFrom(ktListe({{0, 0}, {10, 100}}));
    s.Pass();
    EXPECT_EQ(k.A_Pin[0]->Value, 50);
    k.Korrekturwerte = ktListe({{0, 0}, {10, 30}});
    s.Pass();
    EXPECT_EQ(k.A_Pin[0]->Value, 15);
    k.Korrekturwerte.Change(1, 10, 40);
    s.Pass();
    EXPECT_EQ(k.A_Pin[0]->Value, 20);
    // Minus zero differs from the last input 5, so the table is read again: 4 * -0 + (40 - 40) =
    // 0.
    q.SetzeWert(0, -0.0L);
    s.Pass();
    EXPECT_EQ(k.A_Pin[0]->Value, 0);
}
