/*
 * Checks how loading the Universal Library fills the board name list, and what becomes of that
 * list on a failed query, a missing library or an unload. Each test plants names or results in the
 * hub under keys such as cbGetBoardName.3, loads, and compares the list with the recorded calls.
 * The names are asked for during the load, so they must be planted before it.
 */
#include "drivers/daq/cbw32.h"

#include "tests/drivers/daq/cbw_testhelper.h"

#include <gtest/gtest.h>

using standin::hub;

namespace {

// The binding alone, on the stand-in library.
class Cbw32Test : public cbwtest::CbwBoxTest {};

TEST_F(Cbw32Test, SecondLoadLoadsNothingButAsksTheNamesAgain)
{
    hub().setData(QStringLiteral("cbGetBoardName.3"), "PMD-1008");
    // Taken before the first load, so the difference of 1 below covers both loads: the second
    // finds the library bound but still asks boards 0 to 99 again, which makes 200 calls.
    const int geladen = Cbw32Bibliothek().loadCount();
    ASSERT_TRUE(LoadCbw32Library());
    EXPECT_EQ(hub().callsOf(QStringLiteral("cbGetBoardName")).size(), 100);
    EXPECT_EQ(Cbw32BoardNames()[3], QStringLiteral("Board #3: \"PMD-1008\""));

    hub().setData(QStringLiteral("cbGetBoardName.7"), "USB-1208");
    EXPECT_TRUE(LoadCbw32Library());
    EXPECT_EQ(Cbw32Bibliothek().loadCount(), geladen + 1);
    EXPECT_EQ(hub().callsOf(QStringLiteral("cbGetBoardName")).size(), 200);
    EXPECT_EQ(Cbw32BoardNames()[7], QStringLiteral("Board #7: \"USB-1208\""));
    const QStringList aufrufe = hub().callsOf(QStringLiteral("cbGetBoardName"));
    EXPECT_EQ(aufrufe.first(), QStringLiteral("cbGetBoardName(0)"));
    EXPECT_EQ(aufrufe[99], QStringLiteral("cbGetBoardName(99)"));
}

TEST_F(Cbw32Test, FailedQueryKeepsTheEntryAndLaterBoardsAreAsked)
{
    ASSERT_TRUE(LoadCbw32Library());
    hub().setData(QStringLiteral("cbGetBoardName.4"), "erst");
    ASSERT_TRUE(LoadCbw32Library());
    ASSERT_EQ(Cbw32BoardNames()[4], QStringLiteral("Board #4: \"erst\""));

    // Board 4 now fails although it hands back text; board 5 after it is named.
    hub().setData(QStringLiteral("cbGetBoardName.4"), "falsch");
    // Result 2 counts as a failed query, so "falsch" is dropped and the entry from the previous
    // load stays.
    hub().setResult(QStringLiteral("cbGetBoardName.4"), 2);
    hub().setData(QStringLiteral("cbGetBoardName.5"), "Box \xe4");
    // Longer than a name may be: 300 characters go in, 100 arrive in the entry.
    hub().setData(QStringLiteral("cbGetBoardName.6"), QByteArray(300, 'x'));
    ASSERT_TRUE(LoadCbw32Library());
    EXPECT_EQ(Cbw32BoardNames()[4], QStringLiteral("Board #4: \"erst\"")) << "never set back";
    EXPECT_EQ(Cbw32BoardNames()[5], QStringLiteral("Board #5: \"Box ä\"")) << "8-bit names are converted";
    EXPECT_EQ(Cbw32BoardNames()[6], QStringLiteral("Board #6: \"%1\"").arg(QString(100, u'x')))
        << "a name ends within its buffer";
    EXPECT_EQ(Cbw32BoardNames()[8], QStringLiteral("Board #8"));
}

TEST_F(Cbw32Test, MissingLibraryLeavesThePlainListAndIsTriedAgain)
{
    Cbw32Bibliothek().setPath(QStringLiteral("/nonexistent/libcbw.so"));
    EXPECT_FALSE(LoadCbw32Library());
    EXPECT_FALSE(Cbw32Loaded());
    ASSERT_EQ(Cbw32BoardNames().size(), 100);
    for (int n : {0, 1, 42, 99}) // boards no test names
        EXPECT_EQ(Cbw32BoardNames()[n], QStringLiteral("Board #%1").arg(n));
    EXPECT_TRUE(hub().calls().isEmpty());

    // After a failed load a valid path is enough for the next try; no unload is needed in between.
    Cbw32Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_CBW));
    EXPECT_TRUE(LoadCbw32Library());
    UnloadCbw32Library();
    EXPECT_FALSE(Cbw32Loaded());
    EXPECT_EQ(CbwEntry<cbw::DOut>(cbwDOut), nullptr);
    EXPECT_EQ(Cbw32BoardNames().size(), 100) << "the names outlive the library";
}

} // namespace
