#include "core/punkttabelle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

// Every key on one of four home slots: long runs that wrap around the end of the table, so
// finding, growing and closing gaps are all exercised by collisions.
struct PtSchlechteStreuung {
    uint64_t operator()(uint64_t k) const { return (k & 3u) << 62; }
};

// The table against a map of vectors erased by swapping, under random additions and removals.
template <class Streuung>
void ptGegenReferenz(unsigned Saat)
{
    std::mt19937 zufall(Saat);
    std::vector<int> werte(64);
    std::vector<uint64_t> schluessel;
    for (int i = 0; i < 300; ++i) // both coordinates, negative ones too
        schluessel.push_back((uint64_t(uint32_t(i * 7919 - 1000)) << 32) | uint32_t(i % 17 * 40));
    std::uniform_int_distribution<size_t> welcher(0, schluessel.size() - 1), wert(0, werte.size() - 1);
    std::uniform_int_distribution<int> art(0, 9);

    TPunktTabelle<int, Streuung> tabelle;
    std::map<uint64_t, std::vector<int*>> ref;
    const auto vergleiche = [&](int schritt) {
        ASSERT_EQ(tabelle.Anzahl(), ref.size()) << "step " << schritt;
        for (uint64_t k : schluessel) {
            const auto ist = tabelle.Finde(k);
            const auto it = ref.find(k);
            const std::vector<int*> soll = it == ref.end() ? std::vector<int*>{} : it->second;
            ASSERT_EQ(std::vector<int*>(ist.begin(), ist.end()), soll) << "key " << k << ", step " << schritt;
        }
    };
    for (int schritt = 0; schritt < 20000; ++schritt) {
        const uint64_t k = schluessel[welcher(zufall)];
        auto& liste = ref[k];
        // A few keys gather many entries, so points spill out of place and come back.
        if (art(zufall) < (schritt / 5000 % 2 ? 4 : 6) || liste.empty()) {
            int* x = &werte[wert(zufall)];
            EXPECT_EQ(tabelle.Hinzu(k, x), liste.empty());
            liste.push_back(x);
        } else {
            std::uniform_int_distribution<size_t> platz(0, liste.size() - 1);
            int* x = liste[platz(zufall)];
            const auto pos = std::find(liste.begin(), liste.end(), x);
            *pos = liste.back();
            liste.pop_back();
            EXPECT_EQ(tabelle.Weg(k, x), liste.empty());
        }
        if (liste.empty())
            ref.erase(k);
        if (schritt % 500 == 0)
            vergleiche(schritt);
    }
    vergleiche(20000);
    // Emptied entirely, then used again.
    for (auto& [k, liste] : ref)
        for (size_t i = liste.size(); i-- > 0;)
            EXPECT_EQ(tabelle.Weg(k, liste[i]), i == 0);
    ref.clear();
    EXPECT_EQ(tabelle.Anzahl(), 0u);
    vergleiche(-1);
    EXPECT_TRUE(tabelle.Hinzu(schluessel[0], &werte[0]));
    EXPECT_EQ(tabelle.Finde(schluessel[0]).size(), 1u);
}

TEST(PunktTabelle, MatchesAReferenceWithAGoodSpread)
{
    for (unsigned saat : {1u, 2u, 4711u})
        ptGegenReferenz<TPunktStreuung>(saat);
}

TEST(PunktTabelle, MatchesAReferenceWhenEveryKeyCollides)
{
    for (unsigned saat : {1u, 2u, 4711u})
        ptGegenReferenz<PtSchlechteStreuung>(saat);
}

// Past a few megabytes the table lives in memory of its own (huge pages): it grows into it,
// keeps every key, and gives it back.
TEST(PunktTabelle, LargeTablesKeepEveryKey)
{
    TPunktTabelle<int> t;
    std::vector<int> werte(2);
    constexpr uint64_t n = 300000;
    for (uint64_t k = 0; k < n; ++k)
        ASSERT_TRUE(t.Hinzu(k * 20 << 32 | k % 1000, &werte[k % 2]));
    ASSERT_EQ(t.Anzahl(), n);
    for (uint64_t k = 0; k < n; k += 7) {
        const auto e = t.Finde(k * 20 << 32 | k % 1000);
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0], &werte[k % 2]);
    }
    for (uint64_t k = 0; k < n; k += 2)
        ASSERT_TRUE(t.Weg(k * 20 << 32 | k % 1000, &werte[0]));
    EXPECT_EQ(t.Anzahl(), n / 2);
    EXPECT_TRUE(t.Finde(0).empty());
    EXPECT_EQ(t.Finde(20ull << 32 | 1).size(), 1u);
}

TEST(PunktTabelle, RemovingWhatIsNotThereChangesNothing)
{
    TPunktTabelle<int, PtSchlechteStreuung> t;
    int a = 0, b = 0;
    EXPECT_FALSE(t.Weg(5, &a)); // empty table
    EXPECT_TRUE(t.Hinzu(5, &a));
    EXPECT_FALSE(t.Weg(9, &a)); // same home, other key
    EXPECT_FALSE(t.Weg(5, &b)); // right key, other entry
    ASSERT_EQ(t.Finde(5).size(), 1u);
    EXPECT_EQ(t.Finde(5)[0], &a);
    EXPECT_TRUE(t.Finde(9).empty());
}

} // namespace
