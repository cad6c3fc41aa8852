#include "core/klassenregister.h"

#include "core/bthardware.h"
#include "hardware/iointerface.h"
#include "core/biboseiten.h"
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

class KlregSeitenTreiber : public TIOInterface {
public:
    KlregSeitenTreiber() { Name = QStringLiteral("Seitentreiber"); }
};

TEST(ErzeugeBauteilTest, DriverRowsGoOntoTheirPageAsHardwareComponents)
{
    RegisterKernKlassen();
    const TTreiberZeile zeilen[] = {
        {"TKlregSeitenTreiber", &TKlassenRegister<TIOInterface>::Neu<KlregSeitenTreiber>, "klregtreiber.bib"},
        {"TKlregOhneSeite", &TKlassenRegister<TIOInterface>::Neu<KlregSeitenTreiber>},
    };
    RegisterTreiber(zeilen);
    EXPECT_TRUE(TreiberKlassen().Contains(QStringLiteral("TKlregOhneSeite")));
    EXPECT_EQ(BiboSeitenKlassen(QStringLiteral("klregtreiber.bib")), QStringList{QStringLiteral("TKlregSeitenTreiber")});
    std::unique_ptr<TBauteil> b = ErzeugeBauteil(QStringLiteral("TKlregSeitenTreiber"));
    auto* hw = dynamic_cast<TBTHardware*>(b.get());
    ASSERT_NE(hw, nullptr);
    ASSERT_NE(hw->Hardware, nullptr);
    EXPECT_EQ(hw->Hardware->Name, QStringLiteral("Seitentreiber"));
    EXPECT_EQ(hw->KlassenName(), QStringLiteral("TBTHardware")) << "the palette writes it under this name";
}

} // namespace

namespace {

struct KlregVariante {
    const char* Klasse;
    int32_t Bits;
};
const KlregVariante klregSchmal{"TKlregSchmal", 4};
const KlregVariante klregBreit{"TKlregBreit", 16};
const KlregVariante* const klregVarianten[] = {&klregSchmal, &klregBreit};

// A family whose variants differ only by their row.
struct KlregFamilie : TIOBauteil {
    explicit KlregFamilie(const KlregVariante& Art) : Bits(Art.Bits) {}
    int32_t Bits;
};

} // namespace

// Streams write the name an object carries: the registered spelling of the row that made it, so
// two variants of one C++ class keep their own names.
TEST(KlassenRegisterNamen, AnObjectCarriesTheNameOfItsRow)
{
    TKlassenRegister<TBauteil> r;
    r.Register(VariantenZeilen<KlregFamilie, klregVarianten>("klreg.bib"));
    r.Register<TIOBauteil>(QStringLiteral("TKlregEinzeln"));
    for (const char* name : {"tklregschmal", "TKLREGBREIT", "tklregeinzeln"}) {
        std::unique_ptr<TBauteil> b(r.Create(QString::fromLatin1(name)));
        EXPECT_EQ(b->KlassenName(), r.RegisteredName(QString::fromLatin1(name))) << name;
    }
    std::unique_ptr<TBauteil> breit(r.Create(QStringLiteral("TKlregBreit")));
    EXPECT_EQ(static_cast<KlregFamilie&>(*breit).Bits, 16);

    // Without a row an object has no name, and a stream refuses to write it.
    EXPECT_TRUE(TIOBauteil().KlassenName().isEmpty());
    // Classes the engine makes itself name themselves.
    EXPECT_EQ(TMakro().KlassenName(), QStringLiteral("TMakro"));
    EXPECT_EQ(TBTHardware().KlassenName(), QStringLiteral("TBTHardware"));
}

TEST(KlassenRegisterNamen, RowsFillThePalettePages)
{
    TKlassenRegister<TBauteil> r;
    const TBauteilZeile zeilen[] = {
        {"TKlregOhneSeite", &NeuesBauteil<TIOBauteil>},
        {"TKlregA", &NeuesBauteil<TIOBauteil>, "klregseite.bib"},
        {"TKlregB", &NeuesBauteil<TIOBauteil>, "KLREGSEITE.bib"},
    };
    RegisterBauteile(zeilen, r);
    RegisterBauteile(zeilen, r); // again: nothing twice
    EXPECT_EQ(r.Count(), 3);
    EXPECT_EQ(BiboSeitenKlassen(QStringLiteral("klregseite.bib")), QStringList({"TKlregA", "TKlregB"}));
    EXPECT_EQ(VarianteVon(klregVarianten, "TKlregBreit").Bits, 16);
    EXPECT_THROW(VarianteVon(klregVarianten, "TKlregMittel"), EClassNotFound);
}

// A name of the registry's list whose library this program does not link fails like any
// unknown name, naming the class.
TEST(KlassenRegisterNamen, ListedClassOfALibraryNotBuiltIsNotFound)
{
    RegisterKernKlassen();
    ASSERT_TRUE(VorgeseheneBauteilKlassen().contains(QStringLiteral("TBTStrPlus")));
    try {
        ErzeugeBauteil(QStringLiteral("TBTStrPlus"));
        FAIL();
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Klasse TBTStrPlus nicht gefunden"));
    }
}

namespace {

// A driver with a palette page is placed by its own name as a hardware component of it.
class KlRegSeitenTreiber : public TIOInterface {
public:
    KlRegSeitenTreiber() { Name = QStringLiteral("Seitentreiber"); }
};

TEST(ErzeugeBauteilTest, RegisteredDriverNamesMakeHardwareComponents)
{
    RegisterKernKlassen();
    const TTreiberZeile zeilen[] = {
        {"TKlRegSeitenTreiber", &TKlassenRegister<TIOInterface>::Neu<KlRegSeitenTreiber>, "klregtest.bib"},
        {"TKlRegOhneSeite", &TKlassenRegister<TIOInterface>::Neu<KlRegSeitenTreiber>, nullptr},
    };
    RegisterTreiber(zeilen);
    EXPECT_EQ(BiboSeitenKlassen(QStringLiteral("KLREGTEST.bib")), QStringList{QStringLiteral("TKlRegSeitenTreiber")});
    for (const char* name : {"tklregseitentreiber", "TKlRegOhneSeite"}) {
        std::unique_ptr<TBauteil> b = ErzeugeBauteil(QString::fromLatin1(name));
        auto* hw = dynamic_cast<TBTHardware*>(b.get());
        ASSERT_NE(hw, nullptr) << name;
        ASSERT_NE(hw->Hardware, nullptr);
        EXPECT_EQ(hw->Hardware->Name, QStringLiteral("Seitentreiber"));
    }
    EXPECT_NE(dynamic_cast<TMakro*>(ErzeugeBauteil(QStringLiteral("TMakro")).get()), nullptr)
        << "a component name stays a component";
}

} // namespace
