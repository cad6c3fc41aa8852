/*
 * Exercises the handshake-line driver TCOM_D against simulated lines and a pty: what a run opens
 * and closes, what a step drives and reads, its fixed texts, and its storage in record, dialog and
 * INI file. A run takes its number through BasisAdresse and SetBasisAdresse before SimStart; after
 * that setOutput, MachEsJetzt and getInput make up one step. The fixture's lines show the levels
 * that result and its call log shows how often a call was made, so a test that counts clears the
 * log after the start.
 */
#include "drivers/serial/com_d.h"

#include "platform/inifile.h"
#include "tests/drivers/serial/com_testhelper.h"

namespace {

class ComDTest : public ComFixture {
protected:
    // Hides the fixture's gestartet, which would build a TComInterface instead. The number has to
    // be in place before SimStart, because the start is what opens the device.
    static std::unique_ptr<TCOM_D> gestartet(int com)
    {
        auto d = std::make_unique<TCOM_D>();
        d->BasisAdresse = com;
        d->SetBasisAdresse();
        d->SimStart();
        return d;
    }
};

TEST_F(ComDTest, OpensTheDeviceTheTableNames)
{
    // The fixture attaches a pty for COM 3 only, so COM 12 needs its own before the loop starts a
    // run on it.
    box.attach(12);
    for (int com : {12, 3}) {
        calls.clear();
        auto d = gestartet(com);
        EXPECT_TRUE(d->Offen()) << com;
        EXPECT_EQ(calls.opened(), QStringList{box.pty(com).link()}) << com;
        d->SimStop();
        EXPECT_FALSE(d->Offen());
    }
    calls.clear();
    auto ohne = gestartet(0);
    EXPECT_FALSE(ohne->Offen());
    EXPECT_TRUE(calls.opened().isEmpty()) << "no number, no device";
}

TEST_F(ComDTest, PinsTextsAndCounts)
{
    TCOM_D d;
    EXPECT_EQ(d.OutputAnz, 3);
    EXPECT_EQ(d.InputAnz(), 4);
    EXPECT_EQ(d.OutKurzName(2), QStringLiteral("TXD"));
    EXPECT_EQ(d.InKurzName(3), QStringLiteral("DCD"));
    EXPECT_TRUE(d.Veraltet);
    EXPECT_EQ(d.GetHelpContext(), 18755);
    EXPECT_EQ(d.BiboName(), QStringLiteral("COM-Port\r(direkt)"));
}

TEST_F(ComDTest, OutputsDriveTheLinesInEveryStep)
{
    auto d = gestartet(3);
    // Drops what the start itself called, so the counts of 4 below stand for the four rows alone.
    // The first two rows are equal, and a driver that skipped unchanged levels would count fewer.
    calls.clear();
    const struct {
        int dtr, rts, txd;
    } schritte[] = {{5, 0, 0}, {5, 0, 0}, {0, 5, 5}, {0, 0, 0}};
    for (const auto& s : schritte) {
        d->setOutput(0, s.dtr);
        d->setOutput(1, s.rts);
        d->setOutput(2, s.txd);
        d->MachEsJetzt();
        EXPECT_EQ(lines.dtr(), s.dtr > 0);
        EXPECT_EQ(lines.rts(), s.rts > 0);
        EXPECT_EQ(lines.breakOn(), s.txd > 0) << "the transmit line is held in break while TXD is high";
    }
    EXPECT_EQ(calls.dtrCalls(), 4) << "unchanged pins are set again";
    EXPECT_EQ(calls.breakCalls(), 4);
    d->SimStop();
}

TEST_F(ComDTest, InputsFollowTheLinesAndKeepTheirValuesWhenUnreadable)
{
    auto d = gestartet(3);
    // One step, then all four inputs in pin order. CTS shows at index 0 and DCD at index 3, so
    // with both raised the list is 5, 0, 0, 5.
    auto eingaenge = [&] {
        d->MachEsJetzt();
        QList<int> l;
        for (int i = 0; i < 4; ++i)
            l << int(d->getInput(i));
        return l;
    };
    EXPECT_EQ(eingaenge(), QList<int>({0, 0, 0, 0}));
    lines.setCts(true);
    lines.setDcd(true);
    EXPECT_EQ(eingaenge(), QList<int>({5, 0, 0, 5}));
    lines.setDsr(true);
    lines.setRing(true);
    lines.setCts(false);
    EXPECT_EQ(eingaenge(), QList<int>({0, 5, 5, 5}));
    calls.setLinesUnreadable(true);
    lines.setDsr(false);
    EXPECT_EQ(eingaenge(), QList<int>({0, 5, 5, 5})) << "nothing read, nothing made up";
    calls.setLinesUnreadable(false);
    d->SimStop();
    // Ring and DCD were the last lines still up, so the next run starts with all four low. No step
    // follows SimStart: input 1 last read 5, and only the start itself can have brought it to 0.
    lines.setRing(false);
    lines.setDcd(false);
    d->SimStart();
    EXPECT_EQ(QList<int>({int(d->getInput(0)), int(d->getInput(1))}), QList<int>({0, 0})) << "0 from the start";
    d->SimStop();
}

TEST_F(ComDTest, OlderRecordsNameTheComNumber)
{
    const struct {
        // 1016, 1000, 760 and 744 are 3F8, 3E8, 2F8 and 2E8 hex, the customary PC base addresses
        // of COM 1, 3, 2 and 4. Numbers such as 7 and 19 stay as they are, while 25 and -4 end as
        // 0, which means no device.
        int32_t gespeichert, com;
    } faelle[] = {{1016, 1}, {1000, 3}, {760, 2}, {744, 4}, {25, 0}, {19, 19}, {7, 7}, {-4, 0}};
    for (const auto& f : faelle) {
        TCOM_D alt;
        alt.BasisAdresse = f.gespeichert;
        alt.SetBasisAdresse();
        TCOM_D d;
        ComRecordLesen(d, ComRecord(alt));
        EXPECT_EQ(d.BasisAdresse, f.com) << f.gespeichert;
        EXPECT_EQ(d.PortListe[1]->BasisAdresse, f.com) << f.gespeichert;
    }
}

TEST_F(ComDTest, RecordWithTwoOutputPinsGainsTheTransmitLine)
{
    TCOM_D alt;
    alt.PortListe[0]->PinListe.pop_back();
    // Counts the pins again after the removal; OutputAnz is 2 from here on, and the record is
    // written from that shorter list.
    alt.getPinListe();
    ASSERT_EQ(alt.OutputAnz, 2);
    TCOM_D d;
    ComRecordLesen(d, ComRecord(alt));
    ASSERT_EQ(d.PortListe[0]->PinListe.size(), 3u);
    const TPin& txd = *d.PortListe[0]->PinListe[2];
    EXPECT_EQ(txd.KurzName, QStringLiteral("TXD"));
    EXPECT_EQ(txd.Direction, pdOutput);
    EXPECT_EQ(txd.HighValue, 5.0L);
    EXPECT_EQ(txd.ADHighValue, 5);
    EXPECT_EQ(d.OutputAnz, 3);
    TCOM_D e;
    ComRecordLesen(e, ComRecord(d));
    EXPECT_EQ(ComRecord(e), ComRecord(d)) << "a record with the transmit line reads back as it was";
}

TEST_F(ComDTest, DialogAndIniCarryTheNumber)
{
    TCOM_D d;
    ASSERT_EQ(dialog(d, [](TScriptedPropDialog& s) {
                  auto* row = zeile<TComboProp>(s, QStringLiteral("COM"));
                  EXPECT_EQ(row->Wdth, 130);
                  EXPECT_EQ(row->Items().size(), 100);
                  // The row index is the COM number itself, so index 3 arrives as BasisAdresse 3.
                  // The script's return value 1 confirms the dialog and comes back as its result.
                  row->SetItemIndex(3);
                  return 1;
              }),
              1);
    EXPECT_EQ(d.BasisAdresse, 3);
    EXPECT_FALSE(d.Offen()) << "the dialog opens the port only for its reset";

    platform::IniFile ini(box.dir() + QStringLiteral("/hw.ini"));
    d.writeToIni(ini, QStringLiteral("HW"));
    // The default of -1 can't be mistaken for a stored number, so a missing key would show up
    // here.
    EXPECT_EQ(ini.readInteger(QStringLiteral("HW"), QStringLiteral("COM"), -1), 3);
    TCOM_D e;
    e.readFromIni(ini, QStringLiteral("HW"));
    EXPECT_EQ(e.PortListe[0]->BasisAdresse, 3);
}

} // namespace
