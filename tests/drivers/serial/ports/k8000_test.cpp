#include "drivers/serial/ports/k8000.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/vendorlib.h"
#include "tests/drivers/serial/ports/ports_testhelper.h"
#include "tests/support/standin.h"

#include <QTemporaryDir>

#include <memory>

using standin::hub;

namespace {

// Pins: outputs IO1..IO16 DAC1..DAC8 DA1, inputs IO1..IO16 AD1..AD4.
enum { io1 = 0, dac1 = 16, da1 = 24 };
// These count through all pins of one direction, as setOutput() and getInput() do: DA1 is 16 IO +
// 8 DAC = 24, the last of 25 outputs.
enum { in1 = 0, ad1 = 16 };

class K8000Test : public PortTreiberTest {
protected:
    void SetUp() override
    {
        PortTreiberTest::SetUp();
        hub().reset();
        // The library is shared between tests. It is unloaded before the path changes, so nothing
        // loaded from an earlier path stays in use.
        K8dBibliothek().unload();
        K8dBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_K8D));
    }
    void TearDown() override
    {
        // Stopping a running driver calls Stop_K8000 in the library, so the driver is stopped and
        // destroyed before the library is unloaded.
        if (treiber)
            treiber->SimStop();
        treiber.reset();
        K8dBibliothek().unload();
        K8dBibliothek().setPath(QString());
        PortTreiberTest::TearDown();
    }
    // TK8000 with the port index and card packed in its base address.
    TK8000Basis& k8000(int lpt, int karte)
    {
        auto t = std::make_unique<TK8000>();
        // The card sits in the high digit, the port index in the low one: card 3 on index 2 gives
        // 3 << 4 | 2 = 0x32.
        t->BasisAdresse = karte << 4 | lpt;
        return bereit(std::move(t));
    }
    TK8000Basis& k8000n(int adresse, int karte)
    {
        auto t = std::make_unique<TK8000N>();
        // Here the base address is the port address itself, so the card number has to be set
        // separately.
        t->BasisAdresse = adresse;
        t->SetKarte(karte);
        return bereit(std::move(t));
    }
    // Takes ownership and destroys the previous driver. A reference returned by an earlier k8000()
    // or k8000n() is invalid from then on, so loops fetch a new one in each round.
    TK8000Basis& bereit(std::unique_ptr<TK8000Basis> t)
    {
        treiber = std::move(t);
        treiber->SetBasisAdresse();
        // Marks every pin as connected, so a test can use whichever it likes without wiring.
        for (auto& port : treiber->PortListe)
            for (auto& pin : port->PinListe)
                pin->angeschlossen = true;
        return *treiber;
    }
    // One poll: the driver serves its card every 500 ms.
    QStringList poll()
    {
        // Cleared before the step, so the returned list holds the calls of this one poll and none
        // from the start.
        hub().clearCalls();
        uhr.clock.advanceMs(500);
        treiber->MachEsJetzt();
        return hub().calls();
    }

    platform::ScopedFakeClock uhr;
    std::unique_ptr<TK8000Basis> treiber;
};

// A dialog without a window: getKonfigData fills its rows.
class K8000Skript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

// Keeps the calls beginning with entry, in order. The match is case-sensitive, which the tests
// rely on: "OutputDAC" finds OutputDACchannel but not OutputDAchannel, while "Output" finds both
// and leaves out IOoutput.
QStringList nur(const QStringList& calls, const char* entry)
{
    QStringList r;
    for (const QString& c : calls)
        if (c.startsWith(QLatin1String(entry)))
            r << c;
    return r;
}

// The library numbers channels across all cards, so card k has chips 2k and 2k+1, AD channels from
// 4k+1, DAC channels from 8k+1 and DA channel k+1. For card 3 that is chips 6 and 7, AD 13 to 16,
// DAC 25 to 32 and DA 4.
TEST_F(K8000Test, Card3OnLpt3UsesItsChannelsAndChips)
{
    TK8000Basis& t = k8000(2, 3);
    EXPECT_EQ(t.BasisAdresse, 0x32);
    EXPECT_TRUE(t.Veraltet);
    EXPECT_EQ(t.OutputAnz, 25);
    EXPECT_EQ(t.OutKurzName(da1), QStringLiteral("DA1"));
    EXPECT_EQ(t.InKurzName(ad1 + 3), QStringLiteral("AD4"));

    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("hw.ini")));
    t.writeToIni(ini, QStringLiteral("K"));
    // The address is stored as hexadecimal digits without a prefix; reading it back must give
    // 0x32, not decimal 32.
    EXPECT_EQ(ini.readString(QStringLiteral("K"), QStringLiteral("Device"), QString()), QStringLiteral("32"));
    TK8000 zurueck;
    zurueck.readFromIni(ini, QStringLiteral("K"));
    EXPECT_EQ(zurueck.BasisAdresse, 0x32);

    for (int ch = 13; ch <= 16; ++ch)
        hub().setResult(QStringLiteral("ReadADchannel.%1").arg(ch), ch * 10);
    // 0x0F sets IO1 to IO4. Of 0x180 the low byte 0x80 remains, which is bit 7 of the second chip
    // and so IO16.
    hub().setResult(QStringLiteral("ReadIOchip.6"), 0x0F);
    hub().setResult(QStringLiteral("ReadIOchip.7"), 0x180); // only the low byte counts
    // IO9 is bit 0 of the second chip, hence IOoutput(7,1) below. 10 V on DAC1 becomes 63, the
    // largest step.
    t.setOutput(io1 + 8, 5.0L);
    t.setOutput(dac1, 10.0L);
    t.SimStart();
    // The order matters: the library is started, then the port selected, then the IOs configured.
    // Index 2 is selected as port 0 in the library's numbering.
    EXPECT_EQ(hub().calls(), (QStringList{"Start_K8000()", "SelectI2CprinterPort(0)", "ConfigAllIOasOutput()"}));
    // The card's four port addresses, and nothing beside them.
    EXPECT_TRUE(sim.ports.allowed(0x3BC, 4));
    EXPECT_FALSE(sim.ports.allowed(0x3BB, 1));
    EXPECT_FALSE(sim.ports.allowed(0x3C0, 1));

    // Every output is unknown at start: the first poll sends all, even those at 0.
    const QStringList erste = poll();
    EXPECT_EQ(nur(erste, "IOoutput"), (QStringList{"IOoutput(6,0)", "IOoutput(7,1)"}));
    EXPECT_EQ(nur(erste, "ReadIOchip"), (QStringList{"ReadIOchip(6)", "ReadIOchip(7)"}));
    EXPECT_EQ(nur(erste, "ReadAD"), (QStringList{"ReadADchannel(13)", "ReadADchannel(14)", "ReadADchannel(15)", "ReadADchannel(16)"}));
    QStringList dac;
    for (int ch = 25; ch <= 32; ++ch)
        dac << QStringLiteral("OutputDACchannel(%1,%2)").arg(ch).arg(ch == 25 ? 63 : 0);
    EXPECT_EQ(nur(erste, "OutputDAC"), dac);
    EXPECT_EQ(nur(erste, "OutputDAchannel"), QStringList{"OutputDAchannel(4,0)"});
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(double(t.getInput(in1 + i)), 5.0, 1e-12) << i;
    EXPECT_EQ(t.getInput(in1 + 4), 0.0L);
    EXPECT_EQ(t.getInput(in1 + 15), 5.0L);
    EXPECT_EQ(t.getInput(in1 + 8), 0.0L);
    // AD1 is channel 13, which returns 130: 130 * 5 / 255 = 2.55 V.
    EXPECT_NEAR(double(t.getInput(ad1)), 130 * 5.0 / 255, 1e-12);

    // Nothing changed: only the reads.
    const QStringList zweite = poll();
    EXPECT_TRUE(nur(zweite, "IOoutput").isEmpty());
    EXPECT_TRUE(nur(zweite, "Output").isEmpty());
    t.SimStop();
    // Stop_K8000 has to be the last call of the run.
    EXPECT_EQ(hub().calls().value(hub().calls().size() - 1), QStringLiteral("Stop_K8000()"));
}

TEST_F(K8000Test, PortSelectionByIndex)
{
    // The library's port numbers don't follow the index: 0, 1, 2 become 1, 2, 0, and the address
    // range opened has to match the port selected.
    const struct {
        int lpt;
        const char* aufruf;
        uint16_t adresse;
    } faelle[] = {{0, "SelectI2CprinterPort(1)", 0x378}, {1, "SelectI2CprinterPort(2)", 0x278}, {2, "SelectI2CprinterPort(0)", 0x3BC}};
    for (const auto& f : faelle) {
        hub().clearCalls();
        TK8000Basis& t = k8000(f.lpt, 0);
        t.SimStart();
        EXPECT_EQ(nur(hub().calls(), "Select"), QStringList{QString::fromLatin1(f.aufruf)}) << f.lpt;
        EXPECT_TRUE(sim.ports.allowed(f.adresse, 4)) << f.lpt;
        t.SimStop();
    }
}

TEST_F(K8000Test, PollsAtMostEvery500msAcrossA32BitWrap)
{
    // Just before the 32-bit millisecond count wraps.
    uhr.clock.advanceMs((int64_t(1) << 32) - 1000 - 200);
    TK8000Basis& t = k8000n(0x378, 0);
    t.SimStart();
    // The interval counts from the start and then from the last poll: 499 ms is too early, 1 ms
    // more is due. After that, 100 + 300 + 100 reaches 500 again. The steps add up to 3499 ms,
    // which carries the clock past the wrap.
    const struct {
        int ms;
        bool poll;
    } schritte[] = {{0, false}, {499, false}, {1, true}, {100, false}, {300, false}, {100, true}, {499, false}, {2000, true}};
    for (const auto& s : schritte) {
        uhr.clock.advanceMs(s.ms);
        hub().clearCalls();
        t.MachEsJetzt();
        EXPECT_EQ(!hub().calls().isEmpty(), s.poll) << s.ms << " at " << platform::tickCount64();
    }
}

TEST_F(K8000Test, K8000NCard2AndOnlyTheChangedByte)
{
    TK8000Basis& t = k8000n(0x278, 2);
    EXPECT_EQ(t.Karte(), 2);
    t.SimStart();
    // TK8000N hands over the address itself instead of a port number; 632 is 0x278.
    EXPECT_EQ(hub().calls(), (QStringList{"Start_K8000()", "SetI2CprinterPortAddress(632)", "ConfigAllIOasOutput()"}));
    const QStringList erste = poll();
    EXPECT_EQ(nur(erste, "ReadAD"), (QStringList{"ReadADchannel(9)", "ReadADchannel(10)", "ReadADchannel(11)", "ReadADchannel(12)"}));
    EXPECT_EQ(nur(erste, "ReadIOchip"), (QStringList{"ReadIOchip(4)", "ReadIOchip(5)"}));
    EXPECT_EQ(nur(erste, "IOoutput"), (QStringList{"IOoutput(4,0)", "IOoutput(5,0)"}));
    EXPECT_EQ(nur(erste, "OutputDAchannel"), QStringList{"OutputDAchannel(3,0)"});
    EXPECT_EQ(nur(erste, "OutputDACchannel").value(0), QStringLiteral("OutputDACchannel(17,0)"));

    // IO12 is bit 3 of the second chip, so only chip 5 is written, with the value 8. Chip 4 is
    // unchanged and stays out of the list.
    t.setOutput(io1 + 11, 5.0L);
    const QStringList zweite = poll();
    EXPECT_EQ(nur(zweite, "IOoutput"), QStringList{"IOoutput(5,8)"});
    // DA1 counts in hundredths of a volt: 2.55 V is sent as 255.
    t.setOutput(da1, 2.55L);
    EXPECT_EQ(nur(poll(), "Output"), QStringList{"OutputDAchannel(3,255)"});

    // Two steps 100 ms apart: the second does nothing.
    t.setOutput(io1, 5.0L);
    // The clock is moved by hand because poll() would advance it by the full 500 ms.
    uhr.clock.advanceMs(100);
    hub().clearCalls();
    t.MachEsJetzt();
    EXPECT_TRUE(hub().calls().isEmpty());
}

TEST_F(K8000Test, NoPortAccessNoLibraryCall)
{
    const struct {
        bool neu;
        int adresse;
        bool zugriff;
    } faelle[] = {
        {false, 0x00, false}, // LPT 1, the backend grants nothing
        {true, 0x378, false},
        {true, 0xCF8, true}, // the PCI configuration ports are never granted
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.adresse);
        // The simulated refusal stays in force from case to case, so the last case has to lift it.
        // Only the address itself can then cause the failure.
        if (!f.zugriff)
            ohneZugriff();
        else
            sim.ports.setActivateError(0);
        hub().clearCalls();
        TK8000Basis& t = f.neu ? k8000n(f.adresse, 1) : k8000(f.adresse, 1);
        // Preset to a value other than 0, to show that a failed run leaves the input alone.
        t.PortListe[TK8000Basis::DIn]->PinListe[1]->SetStatus(5.0L);
        // Two runs with two polls each: the message comes once per run, and again in the next run.
        for (int lauf = 0; lauf < 2; ++lauf) {
            warnings.clear();
            t.SimStart();
            poll();
            poll();
            t.SimStop();
            EXPECT_EQ(warnings, QStringList{"Velleman K8000: Port access failed!"}) << lauf;
        }
        EXPECT_TRUE(hub().calls().isEmpty()) << hub().calls().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(t.getInput(in1 + 1), 5.0L);
        EXPECT_FALSE(sim.ports.allowed(0xCF8, 1));
    }
}

TEST_F(K8000Test, LibraryMissingOrIncompleteOneMessagePerRun)
{
    // The first library doesn't exist, and the message has to name its path. The second is
    // incomplete, and the message has to name an entry, SetIOchannel.
    const struct {
        QString pfad;
        const char* grund;
    } faelle[] = {{QStringLiteral("/nonexistent/libk8d.so"), "/nonexistent/libk8d.so"},
                  {QStringLiteral(TESSEL_STANDIN_K8D_PARTIAL), "SetIOchannel"}};
    for (const auto& f : faelle) {
        for (bool neu : {false, true}) {
            SCOPED_TRACE(std::string(f.grund) + (neu ? " TK8000N" : " TK8000"));
            K8dBibliothek().unload();
            K8dBibliothek().setPath(f.pfad);
            hub().clearCalls();
            TK8000Basis& t = neu ? k8000n(0x378, 0) : k8000(0, 0);
            t.PortListe[TK8000Basis::AIn]->PinListe[0]->SetStatus(2.0L);
            for (int lauf = 0; lauf < 2; ++lauf) {
                warnings.clear();
                t.SimStart();
                poll();
                t.SimStop();
                // Stops the test here if the list is empty, since the next lines read its first
                // entry.
                ASSERT_EQ(warnings.size(), 1);
                EXPECT_TRUE(warnings[0].startsWith(QLatin1String("Velleman K8000: ")));
                EXPECT_TRUE(warnings[0].contains(QLatin1String(f.grund))) << warnings[0].toStdString();
            }
            EXPECT_TRUE(hub().calls().isEmpty());
            EXPECT_EQ(t.getInput(ad1), 2.0L);
        }
    }
}

TEST_F(K8000Test, SilentCardReportedOnceInputsKept)
{
    TK8000Basis& t = k8000(0, 0);
    // A good reading first: 255 is full scale, 5 V, the value that has to survive.
    hub().setResult(QStringLiteral("ReadADchannel.1"), 255);
    t.SimStart();
    poll();
    ASSERT_EQ(t.getInput(ad1), 5.0L);
    // -1 stands for no answer. Both reads fail in two polls, yet one warning has to cover them
    // all.
    hub().setResult(QStringLiteral("ReadADchannel.1"), -1);
    hub().setResult(QStringLiteral("ReadIOchip.0"), -1);
    poll();
    poll();
    EXPECT_EQ(warnings, QStringList{"Velleman K8000: Die Karte 0 antwortet nicht; die Eingänge behalten ihre Werte."});
    EXPECT_EQ(t.getInput(ad1), 5.0L);
}

TEST_F(K8000Test, DialogsPackPortAndCard)
{
    TK8000 a;
    TScriptedPropDialog* dlg = nullptr;
    {
        auto d = std::make_unique<K8000Skript>();
        // The driver takes ownership; the plain pointer stays usable while a keeps its dialog.
        dlg = d.get();
        a.KonfigDlg = std::move(d);
    }
    a.getKonfigData();
    QStringList namen;
    for (auto& row : dlg->PropScrollBox().PropList)
        namen << row->Name;
    EXPECT_TRUE(namen.contains(QStringLiteral("Port [LPT]"))) << namen.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(namen.contains(QStringLiteral("Bibliothek"))) << namen.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(a.CardStrings.value(3).endsWith(QLatin1String(" #3")));
    // Sets the fields the dialog rows would fill: 2 is the index of the third LPT, so
    // setKonfigData() packs 3 << 4 | 2.
    a.BasisInt = 2;
    a.KarteInt = 3;
    a.setKonfigData();
    EXPECT_EQ(a.BasisAdresse, 0x32);

    TK8000N n;
    n.KonfigDlg = std::make_unique<K8000Skript>();
    n.getKonfigData();
    // Read as hexadecimal, lower case included. The address also has to reach the ports, not just
    // the driver.
    n.BasisStr = QStringLiteral("3bc");
    n.KarteInt = 2;
    n.setKonfigData();
    EXPECT_EQ(n.BasisAdresse, 0x3BC);
    EXPECT_EQ(n.Karte(), 2);
    EXPECT_EQ(n.PortListe[0]->BasisAdresse, 0x3BC);
}

} // namespace

// The palette shows both drivers as "Velleman K8000": the second line tells them apart.
TEST(K8000Palette, TheSecondLineSaysWhichPortsTheDriverTakes)
{
    // The language is global, so it is put back at the end. The checks in between are EXPECTs,
    // which let the test run on to that line even when one fails.
    const uint8_t vorher = SprachIndex;
    TK8000 lpt;
    TK8000N frei;
    SprachIndex = 0;
    EXPECT_EQ(lpt.BiboName(), QStringLiteral("Velleman K8000\rLPT 1 bis 3"));
    EXPECT_EQ(frei.BiboName(), QStringLiteral("Velleman K8000\rjede Portadresse"));
    SprachIndex = 1;
    EXPECT_EQ(frei.BiboName(), QStringLiteral("Velleman K8000\rany port address"));
    // Both share one name, so only the text after \r distinguishes them.
    EXPECT_EQ(lpt.Name, frei.Name);
    SprachIndex = vorher;
}
