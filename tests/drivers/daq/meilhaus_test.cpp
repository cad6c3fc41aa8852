#include "drivers/daq/me8254.h"
#include "drivers/daq/meilhaus.h"

#include "tests/drivers/daq/meilhaus_testhelper.h"

using standin::hub;

namespace {

class MeilhausTest : public metest::MeTest {};

// A library that lacks one entry counts as missing: each driver says so naming itself, calls
// nothing and stays quiet in its steps.
TEST_F(MeilhausTest, LibraryLackingAnEntryIsMissing)
{
    metest::alleAuf(QStringLiteral(TESSEL_STANDIN_MEILHAUS_PARTIAL));
    const struct {
        const char* klasse;
        const char* caption;
    } faelle[] = {{"TME4600", "ME4600"},
                  {"TME630", "ME630"},
                  {"TME96", "Meilhaus ME-96"},
                  {"TME1400", "Meilhaus ME-1400 Port"},
                  {"TME8100", "Meilhaus ME-8100 Port"},
                  {"TME1000", "Meilhaus ME-1000 Port"}};
    for (const auto& f : faelle) {
        // Emptied per class, so the count of one below covers this driver's start and step
        // together: a second warning from the step would fail it.
        warnungen.liste.clear();
        neu(f.klasse);
        start();
        schritt();
        EXPECT_EQ(warnungen.liste.size(), 1) << f.klasse;
        EXPECT_TRUE(warnungen.liste.value(0).startsWith(QString::fromLatin1(f.caption) + QStringLiteral(" | ")))
            << warnungen.liste.value(0).toStdString();
        EXPECT_TRUE(hub().calls().isEmpty()) << f.klasse;
        stop();
    }
    EXPECT_FALSE(MeGeladen(meME1000));
}

// At the program's end the main window frees the five card libraries once; the ME-1000 library
// and the counter bindings stay until the process ends.
TEST_F(MeilhausTest, ProgramEndFreesTheFiveLibrariesOnce)
{
    for (int b = 0; b < meBibliothekAnzahl; ++b)
        ASSERT_TRUE(LoadMeLibrary(TMeBibliothek(b))) << b;
    for (TMEBoardType t : {ME1400, ME4600, ME8100})
        ASSERT_TRUE(LoadCounterLibrary(t));
    // The counters may already stand above zero from earlier unloads, so only the difference
    // counts.
    std::vector<int> vorher;
    metest::alleBindungen([&](platform::VendorLibrary& l) { vorher.push_back(l.unloadCount()); });
    platform::unloadVendorLibraries();
    platform::unloadVendorLibraries();
    std::vector<int> frei;
    std::vector<bool> geladen;
    size_t i = 0;
    metest::alleBindungen([&](platform::VendorLibrary& l) {
        frei.push_back(l.unloadCount() - vorher[i++]);
        geladen.push_back(l.isLoaded());
    });
    // Order of alleBindungen: the card libraries by index, then the three counter bindings. A 2
    // would mean the second unload call freed a library again.
    EXPECT_EQ(frei, std::vector<int>({1, 1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(geladen, std::vector<bool>({false, false, false, false, false, true, true, true, true}));
    EXPECT_TRUE(standin::isMapped(QStringLiteral(TESSEL_STANDIN_MEILHAUS)));
}

TEST_F(MeilhausTest, CardTextsAndDamagedCardNumbers)
{
    EXPECT_EQ(MeKartenTexte().size(), 32);
    EXPECT_TRUE(MeKartenTexte().last().endsWith(QStringLiteral(" #32")));
    // Card numbers count from 0 and the texts from 1: 31 is " #32", so 32 is the first refused.
    for (int32_t karte : {-1, 32, 0x7fffffff})
        EXPECT_THROW(MeKarteGueltig(QStringLiteral("TME630"), karte), EReadError) << karte;
    EXPECT_NO_THROW(MeKarteGueltig(QStringLiteral("TME630"), 31));
}

} // namespace
