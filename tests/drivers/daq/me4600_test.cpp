#include "drivers/daq/me4600.h"

#include "base/propdialog.h"
#include "tests/drivers/daq/meilhaus_testhelper.h"

using standin::hub;

namespace {

class Me4600Test : public metest::MeTest {
protected:
    TME4600& karte() { return neu<TME4600>("TME4600"); }
};

TEST_F(Me4600Test, PortsAndPins)
{
    TME4600& t = karte();
    ASSERT_EQ(t.PortListe.size(), 6u);
    EXPECT_EQ(t.GetNumADChannels(), 4);
    // The four digital ports start as inputs, so the analog outputs are the only output pins and
    // A0 follows directly on the last analog input.
    EXPECT_EQ(kurzNamen(true), QStringList({"DA0", "DA1", "DA2", "DA3"}));
    EXPECT_EQ(kurzNamen(false).mid(0, 5), QStringList({"AD0", "AD1", "AD2", "AD3", "A0"}));
    EXPECT_EQ(t.DPort(0).PinListe[0]->Name, QStringLiteral("Port A - Bit0"));
    EXPECT_TRUE(t.Veraltet);
    EXPECT_EQ(t.Praefix(), QStringLiteral("ME4600-"));
}

// The channel spin limits to 1 .. 32; shrinking keeps the first channels with their settings.
TEST_F(Me4600Test, ChannelCountIsLimitedAndShrinkingKeepsSettings)
{
    TME4600& t = karte();
    t.setNumADChannels(8);
    // Odd channels become bipolar and even ones unipolar, so a channel that lost or swapped its
    // settings while shrinking would show up. Channel 3 also gets a range and a mode of its own.
    for (int k = 0; k < 8; ++k)
        t.AInPort().PinListe[size_t(k)]->Polarity = k % 2 ? ppBipolar : ppUnipolar;
    t.AInPort().PinListe[3]->Options[0] = 1;
    t.AInPort().PinListe[3]->InputMode = imDifferential;
    t.setNumADChannels(4);
    ASSERT_EQ(t.GetNumADChannels(), 4);
    EXPECT_EQ(t.AInPort().PinListe[1]->Polarity, ppBipolar);
    EXPECT_EQ(t.AInPort().PinListe[3]->Options[0], 1);
    EXPECT_EQ(t.AInPort().PinListe[3]->InputMode, imDifferential);
    EXPECT_EQ(TME4600::PinInfo(*t.AInPort().PinListe[3]), QStringLiteral("10 Volt, bipolar, differential"));

    usbtest::Dialog d(t);
    auto* spin = d.zeile<TSpinProp>(QStringLiteral("Kanäle"));
    ASSERT_TRUE(spin);
    // The request for 40 is cut to 32 and takes effect before the dialog is closed.
    spin->SetValue(40);
    EXPECT_EQ(t.GetNumADChannels(), 32) << "the pin editor follows the spin";
    d.schliessen(true);
    EXPECT_EQ(t.GetNumADChannels(), 32);

    // The lower limit is applied by setKonfigData(), which raises the 0 to one channel.
    t.NumADInt = 0; // a stored 0
    t.setKonfigData();
    EXPECT_EQ(t.GetNumADChannels(), 1);
}

// The pins dialog's configure button sets a channel's range, polarity and mode; cancel keeps them.
TEST_F(Me4600Test, ChannelSettingsFromThePinDialog)
{
    TME4600& t = karte();
    TScriptedPropDialog kanal;
    SetDefaultDlg(&kanal);
    // The script returns this by reference, so the test can switch from accepting (1) to
    // cancelling (2) without a new script.
    int32_t ergebnis = 1;
    kanal.Script = [&](TScriptedPropDialog& d) {
        EXPECT_EQ(d.Caption, QStringLiteral("Kanal 2"));
        // Every row is set to its second entry, which gives 10 Volt, bipolar and differential.
        for (auto& row : d.PropScrollBox().PropList)
            static_cast<TComboProp&>(*row).SetItemIndex(1);
        return ergebnis;
    };
    usbtest::Dialog d(t);
    TPin& pin = *t.AInPort().PinListe[2];
    d.dlg->OnPinConfigClick(&pin);
    ASSERT_TRUE(d.dlg->PinInfoText) << "the pins dialog shows the channel's settings";
    EXPECT_EQ(d.dlg->PinInfoText(pin), QStringLiteral("10 Volt, bipolar, differential"));
    // The script still changes the rows before it cancels, so the unchanged text shows that rows
    // reach the pin only when the dialog is accepted.
    ergebnis = 2;
    TPin& andere = *t.AInPort().PinListe[1];
    // The caption is taken from the pin's name; renaming this pin lets the script's caption check
    // hold for the second call too.
    andere.Name = QStringLiteral("Kanal 2");
    d.dlg->OnPinConfigClick(&andere);
    EXPECT_EQ(TME4600::PinInfo(andere), QStringLiteral("2.5 Volt, unipolar, single-ended"));
    d.schliessen(true);
}

TEST_F(Me4600Test, DialogSetsPortDirectionsAndCard)
{
    TME4600& t = karte();
    usbtest::Dialog d(t);
    EXPECT_EQ(d.namen().mid(d.namen().indexOf(QStringLiteral("Port A")), 4),
              QStringList({"Port A", "Port B", "Port C", "Port D"}));
    d.zeile<TComboProp>(QStringLiteral("Port B"))->SetItemIndex(1);
    EXPECT_EQ(t.DPort(1).Name, QStringLiteral("Port B (Ausgang)")) << "at once, in the pin editor";
    // The row index is the card number itself, counted from 0. Closing with acceptance must pass
    // it on to the digital ports as well as the driver.
    d.zeile<TComboProp>(QStringLiteral("Karte"))->SetItemIndex(31);
    d.schliessen(true);
    EXPECT_EQ(t.BasisAdresse, 31);
    EXPECT_EQ(t.DPort(1).fDirection, TME4600DPort::pdOutputPort);
    EXPECT_EQ(t.DPort(1).BasisAdresse, 31);
}

// A bipolar 2.5 V differential channel, a unipolar 10 V one, volts by the library's conversion.
TEST_F(Me4600Test, InputsUseTheirRangeAndModeCodes)
{
    TME4600& t = karte();
    t.setNumADChannels(2);
    TPin& k0 = *t.AInPort().PinListe[0];
    k0.Options[0] = 0;
    k0.Polarity = ppBipolar;
    k0.InputMode = imDifferential;
    t.AInPort().PinListe[1]->Options[0] = 1;
    // With 65536 steps over the range, 0xC000 is 0.75 * 5 V - 2.5 V = 1.25 V on the bipolar
    // channel, and 0x4000 is 0.25 * 10 V = 2.5 V on the unipolar one. The range code used for
    // reading must be used again for the conversion, or the volts come out wrong.
    hub().setResult(QStringLiteral("me4000AISingle.0"), 0xC000);
    hub().setResult(QStringLiteral("me4000AISingle.1"), 0x4000);
    start();
    schritt();
    EXPECT_EQ(aufrufe(QStringLiteral("me4000AI")),
              QStringList({"me4000AISingle(0,0,0x20202,0x20302,0x20401,0,0)", "me4000AIDigitToVolt(49152,0x20202)",
                           "me4000AISingle(0,1,0x20203,0x20301,0x20401,0,0)", "me4000AIDigitToVolt(16384,0x20203)"}));
    EXPECT_NEAR(double(lies(QStringLiteral("AD0"))), 1.25, 1e-9);
    EXPECT_NEAR(double(lies(QStringLiteral("AD1"))), 2.5, 1e-9);
}

// 12 V becomes 10 V in the pin and is written once, however often the circuit asks for it; a
// value that is no number goes to -10 V.
TEST_F(Me4600Test, AnalogOutputsAreLimitedAndWrittenOnChange)
{
    karte();
    start();
    // The range -10 V to 10 V maps to 0 to 65535, so the limited 12 V gives 65535, the NaN gives 0
    // and the untouched DA2 and DA3 give 32768 for 0 V. Setting 12 V again ends at the same 10 V,
    // so the second step writes nothing.
    setze(QStringLiteral("DA0"), 12.0L);
    setze(QStringLiteral("DA1"), std::nanl(""));
    schritt();
    setze(QStringLiteral("DA0"), 12.0L);
    schritt();
    EXPECT_EQ(aufrufe(QStringLiteral("me4000AOSingle")),
              QStringList({"me4000AOSingle(0,0,0x30101,0,0,65535)", "me4000AOSingle(0,1,0x30101,0,0,0)",
                           "me4000AOSingle(0,2,0x30101,0,0,32768)", "me4000AOSingle(0,3,0x30101,0,0,32768)"}));
    EXPECT_EQ(treiber->PortListe[TME4600::AOut]->PinListe[0]->GetStatus(), 10.0L);
    EXPECT_EQ(treiber->PortListe[TME4600::AOut]->PinListe[1]->GetStatus(), -10.0L);
}

// Outputs whose pins are all low are written in the first step of every run, too.
TEST_F(Me4600Test, DigitalPortsAreConfiguredAndWrittenEveryRun)
{
    TME4600& t = karte();
    t.DPort(2).SetPortDirection(TME4600DPort::pdOutputPort);
    t.getPinListe();
    hub().setResult(QStringLiteral("me4000DIOGetByte.0"), 0x81);
    // The second run must write the 0 again: a value remembered from the run before may not
    // suppress the first write. Within a run, the second step adds no call because nothing
    // changed.
    for (int lauf = 0; lauf < 2; ++lauf) {
        hub().clearCalls();
        // Passing false leaves the calls of the start in the record, where the configuration calls
        // are checked.
        start(false);
        EXPECT_EQ(aufrufe(QStringLiteral("me4000DIOConfig")),
                  QStringList({"me4000DIOConfig(0,0,0x40201)", "me4000DIOConfig(0,1,0x40201)",
                               "me4000DIOConfig(0,2,0x40202)", "me4000DIOConfig(0,3,0x40201)"}));
        schritt();
        schritt();
        EXPECT_EQ(aufrufe(QStringLiteral("me4000DIOSetByte")), QStringList({"me4000DIOSetByte(0,2,0)"})) << lauf;
        stop();
    }
    // 0x81 has bits 0 and 7 set, so A0 and A7 are high and A1 is low.
    EXPECT_EQ(lies(QStringLiteral("A0")), 5.0L);
    EXPECT_EQ(lies(QStringLiteral("A1")), 0.0L);
    EXPECT_EQ(lies(QStringLiteral("A7")), 5.0L);
}

// A card that goes away in a run: reported once, the inputs keep their values, the failed calls
// are counted and no port of unknown direction is read; the next run with the card there works.
TEST_F(Me4600Test, LostCardKeepsInputsAndRecoversAtTheNextStart)
{
    TME4600& t = karte();
    t.BasisAdresse = 3;
    t.SetBasisAdresse();
    // 0.75 of the default unipolar 2.5 V range is 1.875 V, the value that must survive the loss of
    // the card.
    hub().setResult(QStringLiteral("me4000AISingle.0"), 0xC000);
    start();
    schritt();
    EXPECT_EQ(lies(QStringLiteral("AD0")), 1.875L);
    hub().setResult(QStringLiteral("karten"), 0); // unplugged
    schritt();
    // Time has to pass here so that the second failing step makes its calls and they enter the
    // count.
    uhr.clock.advanceMs(TIOInterface::WiederholMs); // the frame's pause after a failed call
    schritt();
    EXPECT_EQ(warnungen.liste.size(), 1) << warnungen.liste.join('\n').toStdString();
    EXPECT_TRUE(warnungen.liste.value(0).contains(QStringLiteral("Karte #4")));
    EXPECT_EQ(lies(QStringLiteral("AD0")), 1.875L);
    EXPECT_TRUE(t.Lauf.Fehler);
    EXPECT_EQ(t.Lauf.Anzahl, 2 * (4 + 4)) << "the inputs and ports of two steps; outputs were written";
    stop();

    // This start fails to configure the ports. Without a confirmed direction a port must not be
    // read, so the step makes no me4000DIOGetByte call.
    hub().setResult(QStringLiteral("karten"), 0);
    start();
    hub().clearCalls();
    schritt();
    EXPECT_TRUE(aufrufe(QStringLiteral("me4000DIOGetByte")).isEmpty()) << "the ports' direction never reached the card";
    stop();

    // Card index 3 needs four cards to be present; the same card is named "Karte #4" in the
    // message.
    hub().setResult(QStringLiteral("karten"), 4);
    warnungen.liste.clear();
    start();
    schritt();
    EXPECT_FALSE(t.Lauf.Fehler);
    EXPECT_TRUE(warnungen.liste.isEmpty());
    EXPECT_EQ(aufrufe(QStringLiteral("me4000DIOGetByte")).size(), 4);
}

TEST_F(Me4600Test, MissingLibraryIsReportedAtEveryStartAndNothingIsCalled)
{
    metest::alleAuf(QStringLiteral("/nonexistent/libme4000.so"));
    karte();
    for (int lauf = 0; lauf < 2; ++lauf) {
        start();
        schritt();
        stop();
    }
    // One message for each of the two starts; the steps in between add none.
    EXPECT_EQ(warnungen.liste.size(), 2);
    EXPECT_TRUE(warnungen.liste.value(0).startsWith(QStringLiteral("ME4600 | ")));
    EXPECT_TRUE(hub().calls().isEmpty());

    // Placed while the program runs: the next start binds it and sets the card up.
    metest::alleAuf(QStringLiteral(TESSEL_STANDIN_MEILHAUS));
    start(false);
    EXPECT_EQ(aufrufe(QStringLiteral("me4000DIOConfig")).size(), 4);
    EXPECT_EQ(warnungen.liste.size(), 2);
}

TEST_F(Me4600Test, RecordKeepsChannelsAndDirectionsAndRefusesABadCard)
{
    TME4600& t = karte();
    t.setNumADChannels(7);
    t.AInPort().PinListe[6]->Polarity = ppBipolar;
    t.DPort(3).SetPortDirection(TME4600DPort::pdOutputPort);
    t.BasisAdresse = 5;
    const QByteArray data = record();
    // The record is read into a separate driver, so a field that was not stored would show its
    // default there.
    std::unique_ptr<TIOInterface> kopie(TreiberKlassen().Create(QStringLiteral("TME4600")));
    lesen(*kopie, data);
    auto& k = static_cast<TME4600&>(*kopie);
    EXPECT_EQ(k.GetNumADChannels(), 7);
    EXPECT_EQ(k.AInPort().PinListe[6]->Polarity, ppBipolar);
    EXPECT_EQ(k.DPort(3).fDirection, TME4600DPort::pdOutputPort);
    EXPECT_EQ(k.DPort(3).BasisAdresse, 5);

    for (int n : {0, 33}) {
        // The port takes counts outside 1 to 32, which makes it possible to write a record that
        // reading has to refuse.
        t.AInPort().SetKanalAnz(n);
        EXPECT_THROW(lesen(*kopie, record()), EReadError) << n;
    }
    // The channel count is made valid again so that the card number is the only reason left for a
    // refusal.
    t.AInPort().SetKanalAnz(4);
    t.BasisAdresse = 40;
    // The exception is caught by hand because its text is checked as well: it must name the class.
    try {
        lesen(*kopie, record());
        ADD_FAILURE() << "card 40 read";
    } catch (const EReadError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("TME4600")));
    }
}

} // namespace
