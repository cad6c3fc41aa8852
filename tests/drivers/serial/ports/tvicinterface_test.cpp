/*
 * Exercises the port drivers against a backend that refuses access, then checks the driver
 * register row by row. In the fixture tests a driver gets its base address directly or through
 * BasisStr and setKonfigData, is started and stopped, and the collected warnings, opened links and
 * counted port accesses tell what it did. A start that is refused marks the driver as disturbed
 * and warns once, and its later steps stay silent. The last test creates a driver from each
 * register row and compares its class, page and base class.
 */
#include "drivers/serial/ports/lptinterface.h"
#include "drivers/serial/ports/portklassen.h"
#include "drivers/serial/ports/portregister.h"
#include "platform/inifile.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/drivers/serial/ports/ports_testhelper.h"

#include <QTemporaryDir>

namespace {

// Smallest concrete Kolter card: one output port and a pin list. Its ClassName is also the section
// under which the link test writes Link1, so the two strings must stay equal.
class TKolterTestKarte : public TKolterPortInterface {
public:
    TKolterTestKarte()
    {
        Name = QStringLiteral("Kolter-Testkarte");
        neuerPort(std::make_unique<TDOutPort>());
        getPinListe();
    }
    QString ClassName() const override { return QStringLiteral("TKolterTestKarte"); }
};

TEST_F(PortTreiberTest, OneMessagePerRunWithoutAccess)
{
    ohneZugriff();
    // ohneAdresse never gets a base address, so its start asks for no port and leaves
    // PortIOGestoert false although access is refused.
    TLPTInterface a, b, ohneAdresse;
    a.BasisAdresse = 0x378;
    b.BasisAdresse = 0x278;
    a.SetBasisAdresse();
    b.SetBasisAdresse();
    // The second round shows that the message is held back per run and not for the life of the
    // process: a and b together give one warning in each round.
    for (int lauf = 0; lauf < 2; ++lauf) {
        a.SimStart();
        b.SimStart();
        ohneAdresse.SimStart();
        EXPECT_EQ(warnings, QStringList{QStringLiteral("LPT-Port: Port access failed!")}) << "run " << lauf;
        EXPECT_TRUE(a.PortIOGestoert);
        EXPECT_TRUE(b.PortIOGestoert);
        EXPECT_FALSE(ohneAdresse.PortIOGestoert);
        // Inactive: no further message from the steps, nothing reaches the ports.
        a.MachEsJetzt();
        b.MachEsJetzt();
        EXPECT_EQ(warnings.size(), 1);
        a.SimStop();
        b.SimStop();
        ohneAdresse.SimStop();
        warnings.clear();
    }
    EXPECT_EQ(sim.ports.ioCount(), 0);
}

TEST_F(PortTreiberTest, BaseAddressZeroNeverWarns)
{
    ohneZugriff();
    TwPort w;
    w.SimStart();
    w.SimStop();
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(PortTreiberTest, ReadsWithoutAccessKeepThePins)
{
    ohneZugriff();
    TrPort16 r;
    r.BasisStr = QStringLiteral("300");
    r.setKonfigData();
    r.SimStart();
    // Pin 3 is set after the start, so the 5.0 can only survive if the step writes nothing to the
    // pins. A read that stored its result anyway would change it.
    r.PortListe[0]->PinListe[3]->SetStatus(5.0L);
    r.setOutput(0, 5.0L);
    r.setOutput(0, 0.0L);
    r.MachEsJetzt();
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(r.PortListe[0]->PinListe[i]->GetStatus(), i == 3 ? 5.0L : 0.0L) << i;
    r.SimStop();
}

TEST_F(PortTreiberTest, KolterDriverOpensOnlyAWebLink)
{
    ohneZugriff();
    QTemporaryDir dir;
    const struct {
        const char* link;
        bool geoeffnet;
    } faelle[] = {
        {"https://example.org/kolter", true},
        {"http://example.org/hilfe", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto& f : faelle) {
        links.clear();
        platform::IniFile ini(dir.filePath(QStringLiteral("HardwareLinks.ini")));
        ini.writeString(QStringLiteral("TKolterTestKarte"), QStringLiteral("Link1"), QString::fromLatin1(f.link));
        HardwareLinksIni = &ini;
        TKolterTestKarte k;
        k.BasisAdresse = 0x300;
        k.SimStart();
        k.SimStop();
        // HardwareLinksIni points at the ini object local to this round, so it must be cleared
        // before that object goes out of scope.
        HardwareLinksIni = nullptr;
        EXPECT_EQ(links, f.geoeffnet ? QStringList{QString::fromLatin1(f.link)} : QStringList{}) << f.link;
    }
}

TEST_F(PortTreiberTest, PciConfigurationPortsAreNeverGranted)
{
    // Refused by the backend itself, simulated and real alike, before anything is applied.
    platform::LinuxPortBackend echt;
    platform::PortBackend* backends[] = {&sim.ports, &echt};
    for (platform::PortBackend* b : backends) {
        ASSERT_EQ(b->open(), 0);
        // 0xCFC / 8 is byte 0x19F of the map and 0xCFC % 8 is 4; 0xEF has just bit 4 clear, which
        // asks for exactly this one port.
        ASSERT_EQ(b->writeMapByte(0xCFC / 8, 0xEF), 0);
        EXPECT_EQ(b->activate(), EACCES) << b->name().toStdString();
        EXPECT_FALSE(b->allowed(0xCFC, 1));
        b->close();
    }

    TwPort w;
    w.BasisStr = QStringLiteral("CFC");
    w.setKonfigData();
    w.SimStart();
    EXPECT_TRUE(w.PortIOGestoert);
    EXPECT_EQ(warnings, QStringList{QStringLiteral("8-Bit-Register (write): Port access failed!")});
    w.SimStop();
}

} // namespace

namespace {

TEST(PortKlassen, EveryRowCreatesItsClassOnItsPage)
{
    TKlassenRegister<TIOInterface> treiber;
    RegisterPortTreiber(treiber);
    char wahl = 0;
    for (const TTreiberZeile& z : PortTreiberKlassen()) {
        std::unique_ptr<TIOInterface> d(treiber.Create(QString::fromLatin1(z.Klasse)));
        ASSERT_NE(d, nullptr) << z.Klasse;
        // The running number becomes the first byte of the corpus entry, ahead of the driver's
        // record: 0 for the first row, 1 for the second. Reordering the rows therefore changes
        // which driver a stored entry belongs to.
        FuzzKorpusAblegen("porttreiber", wahl++ + ComRecordBytes(*d));
        EXPECT_EQ(d->ClassName(), QString::fromLatin1(z.Klasse));
        const QString seite = QString::fromLatin1(z.Seite);
        // Plug-in cards and devices stand on their makers' pages.
        EXPECT_TRUE(QStringList({"ports.bib", "elv.bib", "kolter.bib", "relais.bib", "hardware.bib", "Velleman.bib"}).contains(seite))
            << z.Klasse;
        EXPECT_TRUE(d->Veraltet) << z.Klasse;
        // The printer-device relay card and the joystick reach no I/O ports.
        const bool portIO = seite != QLatin1String("hardware.bib") && d->ClassName() != QLatin1String("TRelaiskarte");
        EXPECT_EQ(dynamic_cast<TTVicInterface*>(d.get()) != nullptr, portIO) << z.Klasse;
    }
}

} // namespace
