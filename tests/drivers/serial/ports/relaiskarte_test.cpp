#include "drivers/serial/comports.h"
#include "drivers/serial/ports/relaiskarte.h"
#include "platform/inifile.h"
#include "tests/drivers/serial/ports/ports_testhelper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// LPT 1 and LPT 2 are FIFOs named in the [LPT] section of a table in a temporary folder, which
// is also the /dev the default paths are looked for in. A FIFO refuses a writer while nobody
// reads it, as a printer port refuses data while the card is off.
class RelaiskarteTest : public PortTreiberTest {
protected:
    void SetUp() override
    {
        PortTreiberTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        QDir(tmp.path()).mkpath(QStringLiteral("dev/usb"));
        ComPorts().SetWurzeln({tmp.filePath(QStringLiteral("dev")), tmp.filePath(QStringLiteral("sys"))});
        for (int n = 1; n <= 2; ++n) {
            fifo[n] = tmp.filePath(QStringLiteral("lpt%1").arg(n));
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo[n]).constData(), 0600), 0);
        }
        {
            platform::IniFile f(tmp.filePath(QStringLiteral("COMPORTS.INI")));
            f.writeString(QStringLiteral("LPT"), QStringLiteral("LPT1"), fifo[1]);
            f.writeString(QStringLiteral("LPT"), QStringLiteral("LPT2"), fifo[2]);
        }
        ComPortsLaden(tmp.filePath(QStringLiteral("COMPORTS.INI")));
    }
    void TearDown() override
    {
        for (int& fd : leser)
            if (fd >= 0)
                ::close(fd);
        karte.SimStop();
        ComPorts().Leeren();
        ComPorts().SetWurzeln({});
        PortTreiberTest::TearDown();
    }
    void lesen(int n) { leser[n] = ::open(QFile::encodeName(fifo[n]).constData(), O_RDONLY | O_NONBLOCK); }
    // What the card on LPT n was sent since the last look.
    QByteArray gesendet(int n)
    {
        QByteArray b;
        char c;
        while (leser[n] >= 0 && ::read(leser[n], &c, 1) == 1)
            b += c;
        return b;
    }
    void starte(int lpt)
    {
        karte.BasisAdresse = lpt;
        karte.SetBasisAdresse();
        karte.SimStart();
    }
    void relais(uint8_t muster)
    {
        for (int i = 0; i < 8; ++i)
            karte.setOutput(i, (muster >> i) & 1 ? 5.0L : 0.0L);
    }

    QTemporaryDir tmp;
    QString fifo[3];
    int leser[3] = {-1, -1, -1};
    TRelaiskarte karte;
};

TEST_F(RelaiskarteTest, OneBytePerChangeOfThePattern)
{
    lesen(1);
    starte(1);
    const struct {
        uint8_t muster;
        QByteArray erwartet;
    } schritte[] = {
        {0x00, QByteArray(1, '\0')}, // the first step writes whatever the pattern
        {0x00, {}},
        {0x81, "\x81"}, // relays 1 and 8
        {0x81, {}},
        {0x02, "\x02"},
    };
    for (const auto& s : schritte) {
        relais(s.muster);
        karte.MachEsJetzt();
        EXPECT_EQ(gesendet(1), s.erwartet) << int(s.muster);
    }
    // A reset writes the pattern again.
    karte.reset();
    karte.MachEsJetzt();
    EXPECT_EQ(gesendet(1), QByteArray(1, '\0'));
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(RelaiskarteTest, LptZeroTouchesNoDevice)
{
    lesen(1);
    lesen(2);
    starte(0);
    relais(0x81);
    karte.MachEsJetzt();
    EXPECT_TRUE(gesendet(1).isEmpty());
    EXPECT_TRUE(gesendet(2).isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
}

// A refused byte used to count as written: the relays were believed set while they were not.
TEST_F(RelaiskarteTest, RefusedByteIsReportedOnceAndRetried)
{
    starte(2);
    relais(0x81);
    for (int i = 0; i < 3; ++i)
        karte.MachEsJetzt();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(fifo[2])) << warnings[0].toStdString();
    // The system's reason in the program's language.
    EXPECT_TRUE(warnings[0].endsWith(QStringLiteral(": Gerät oder Adresse nicht vorhanden"))) << warnings[0].toStdString();
    EXPECT_EQ(karte.PortListe[0]->ClassName(), QStringLiteral("TRelaiskarteOutPort"));
    lesen(2);
    karte.MachEsJetzt();
    EXPECT_EQ(gesendet(2), QByteArray("\x81"));
    karte.MachEsJetzt();
    EXPECT_TRUE(gesendet(2).isEmpty());
    EXPECT_EQ(warnings.size(), 1);
}

TEST_F(RelaiskarteTest, DialogShowsTheLptAndItsPath)
{
    karte.BasisAdresse = 2;
    karte.SetBasisAdresse();
    const int r = KonfigDialogSkript(karte, [&](TScriptedPropDialog& s) {
        auto* lpt = KonfigDialogZeile<TComboProp>(s, QStringLiteral("LPT"));
        if (!lpt)
            return 0;
        EXPECT_EQ(lpt->ItemIndex(), 2);
        EXPECT_EQ(lpt->Items().value(2), QStringLiteral("LPT 2 (%1)").arg(fifo[2]));
        EXPECT_EQ(lpt->Items().value(0), Translate(QStringLiteral("Kein")));
        return 1;
    });
    ASSERT_EQ(r, 1);
    EXPECT_EQ(karte.BasisAdresse, 2);
    EXPECT_EQ(karte.PortListe[0]->BasisAdresse, 2);
    karte.getResources();
    EXPECT_EQ(karte.Resources, QStringList{karte.Name + QStringLiteral(": LPT 2")});
}

TEST_F(RelaiskarteTest, DefaultPathsAndIniKey)
{
    const QString dev = tmp.filePath(QStringLiteral("dev"));
    // LPT 3 is not in the table: /dev/lp2, or /dev/usb/lp2 where only that one exists.
    EXPECT_EQ(LptPfad(3), dev + QStringLiteral("/lp2"));
    QFile(dev + QStringLiteral("/usb/lp2")).open(QIODevice::WriteOnly);
    EXPECT_EQ(LptPfad(3), dev + QStringLiteral("/usb/lp2"));
    QFile(dev + QStringLiteral("/lp2")).open(QIODevice::WriteOnly);
    EXPECT_EQ(LptPfad(3), dev + QStringLiteral("/lp2"));
    EXPECT_EQ(LptPfad(1), fifo[1]);
    EXPECT_EQ(LptPfad(0), QString());
    EXPECT_EQ(LptPfad(4), QString());

    platform::IniFile f(tmp.filePath(QStringLiteral("hw.ini")));
    karte.BasisAdresse = 3;
    karte.writeToIni(f, QStringLiteral("HW"));
    EXPECT_EQ(f.readInteger(QStringLiteral("HW"), QStringLiteral("LPT"), 0), 3);
    for (const int stored : {2, 9, -1}) {
        f.writeInteger(QStringLiteral("HW"), QStringLiteral("LPT"), stored);
        karte.readFromIni(f, QStringLiteral("HW"));
        EXPECT_EQ(karte.BasisAdresse, stored == 2 ? 2 : 0) << stored;
    }
}

} // namespace
