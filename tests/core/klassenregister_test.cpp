#include "core/klassenregister.h"

#include "core/bthardware.h"
#include "hardware/iointerface.h"
#include "core/makro.h"

#include <QSet>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The bases a stream may name besides the classes of the lists.
const QStringList klregBasen = {"TBauteil", "TIOBauteil", "TSegment", "TGrundBT", "TIOInterface"};

class KlassenRegisterTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterKernKlassen(bauteile, treiber); }

    TKlassenRegister<TBauteil> bauteile;
    TKlassenRegister<TIOInterface> treiber;
};

TEST_F(KlassenRegisterTest, NamesAreFoundWithoutRegardToCase)
{
    for (const char* name : {"TMakro", "tmakro", "TMAKRO", "tMaKrO"}) {
        const QString n = QString::fromLatin1(name);
        ASSERT_NE(bauteile.Lookup(n), nullptr) << name;
        std::unique_ptr<TBauteil> b(bauteile.Create(n));
        EXPECT_NE(dynamic_cast<TMakro*>(b.get()), nullptr) << name;
        EXPECT_EQ(bauteile.RegisteredName(n), QStringLiteral("TMakro")) << name;
    }
    std::unique_ptr<TIOInterface> d(treiber.Create(QStringLiteral("tiointerface")));
    EXPECT_NE(d, nullptr);
}

TEST_F(KlassenRegisterTest, RegisteringAgainChangesNothing)
{
    const int anzahl = bauteile.Count();
    const QStringList namen = bauteile.Names();
    bauteile.Register<TBTPin>(QStringLiteral("tmakro")); // a second class under a known name
    RegisterKernKlassen(bauteile, treiber);
    EXPECT_EQ(bauteile.Count(), anzahl);
    EXPECT_EQ(bauteile.Names(), namen);
    std::unique_ptr<TBauteil> b(bauteile.Create(QStringLiteral("TMakro")));
    EXPECT_NE(dynamic_cast<TMakro*>(b.get()), nullptr) << "the first registration stays";
}

TEST_F(KlassenRegisterTest, UnknownNameFailsNamingTheClass)
{
    EXPECT_EQ(bauteile.Lookup(QStringLiteral("TBTGibtEsNicht")), nullptr);
    try {
        bauteile.Create(QStringLiteral("TBTGibtEsNicht"));
        FAIL() << "created an unknown class";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.className(), QStringLiteral("TBTGibtEsNicht"));
        EXPECT_EQ(e.message(), QStringLiteral("Klasse TBTGibtEsNicht nicht gefunden"));
        EXPECT_STREQ(e.what(), "Klasse TBTGibtEsNicht nicht gefunden");
    }
}

TEST_F(KlassenRegisterTest, HardwareComponentIsNotRegistered)
{
    EXPECT_FALSE(bauteile.Contains(QStringLiteral("TBTHardware")));
    EXPECT_FALSE(VorgeseheneBauteilKlassen().contains(QStringLiteral("TBTHardware")));
}

TEST_F(KlassenRegisterTest, ExpectedListsHoldEveryClassOnce)
{
    const QStringList& b = VorgeseheneBauteilKlassen();
    const QStringList& t = VorgeseheneTreiberKlassen();
    EXPECT_EQ(b.size(), 211);
    EXPECT_EQ(t.size(), 266);
    QSet<QString> alle;
    for (const QString& n : b + t)
        alle.insert(n.toLower());
    EXPECT_EQ(alle.size(), 211 + 266) << "no name twice, not even in another letter case";
    for (const char* n : {"TMakro", "TBTPin", "TText"})
        EXPECT_TRUE(b.contains(QString::fromLatin1(n))) << n;
}

// What the main window checks once every family has registered: each registered name belongs to
// the lists (or is a base), and nothing of the lists is missing. The classes of later families
// do not exist yet, so only the check itself is tested here, with stand-ins for them.
TEST_F(KlassenRegisterTest, FilledTablesCanBeCheckedAgainstTheLists)
{
    for (const QString& n : bauteile.Names())
        EXPECT_TRUE(VorgeseheneBauteilKlassen().contains(n) || klregBasen.contains(n)) << n.toStdString();
    for (const QString& n : treiber.Names())
        EXPECT_TRUE(VorgeseheneTreiberKlassen().contains(n) || klregBasen.contains(n)) << n.toStdString();

    const QStringList fehlend = FehlendeKlassen(bauteile, treiber);
    EXPECT_FALSE(fehlend.contains(QStringLiteral("TMakro")));
    EXPECT_FALSE(fehlend.contains(QStringLiteral("TBTPin")));
    EXPECT_FALSE(fehlend.contains(QStringLiteral("TText")));
    EXPECT_FALSE(fehlend.contains(QStringLiteral("TBTJump")));
    EXPECT_EQ(fehlend.size(), 211 + 266 - 4);

    for (const QString& n : VorgeseheneBauteilKlassen())
        bauteile.Register<TGrundBT>(n.toUpper()); // found whatever the case
    for (const QString& n : VorgeseheneTreiberKlassen())
        treiber.Register<TIOInterface>(n);
    EXPECT_TRUE(FehlendeKlassen(bauteile, treiber).isEmpty());
}

TEST(ErzeugeBauteilTest, OldHardwareNamesMakeHardwareComponents)
{
    RegisterKernKlassen();
    std::unique_ptr<TBauteil> m = ErzeugeBauteil(QStringLiteral("tmakro"));
    EXPECT_NE(dynamic_cast<TMakro*>(m.get()), nullptr);

    std::unique_ptr<TBauteil> h = ErzeugeBauteil(QStringLiteral("TBTHardware"));
    auto* hw = dynamic_cast<TBTHardware*>(h.get());
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(hw->Hardware, nullptr) << "the record names the driver";

    EXPECT_THROW(ErzeugeBauteil(QStringLiteral("TBTGibtEsNicht")), EClassNotFound);
    // An old name whose driver is not registered fails naming the driver.
    try {
        ErzeugeBauteil(QStringLiteral("TBTLPT"));
        FAIL();
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.className(), QStringLiteral("TLPTInterface"));
    }
}

} // namespace

namespace {
struct KlregTestA : TIOBauteil {};
struct KlregTestB : KlregTestA {};
} // namespace

// Streams write an object's class name; a subclass must not be written under its base's name.
TEST(KlassenRegisterNamen, AnObjectIsNamedByItsOwnClass)
{
    TKlassenRegister<TBauteil> r;
    r.Register<KlregTestA>(QStringLiteral("TA"));
    r.Register<KlregTestB>(QStringLiteral("TB"));
    r.Register<KlregTestB>(QStringLiteral("TB2")); // a second name keeps the first for writing
    KlregTestA a;
    KlregTestB b;
    TIOBauteil unbekannt;
    EXPECT_EQ(r.NameOf(a), QStringLiteral("TA"));
    EXPECT_EQ(r.NameOf(b), QStringLiteral("TB"));
    EXPECT_TRUE(r.NameOf(unbekannt).isEmpty());
    EXPECT_TRUE(r.Contains(QStringLiteral("tb2")));
}
