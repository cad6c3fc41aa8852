#include "drivers/daq/openlayers.h"

#include "base/propdialog.h"
#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <gtest/gtest.h>

#include <memory>

using standin::hub;

namespace {

class OpenLayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        SimSchnell = true; // the 1 ms wait per channel access spins without sleeping
        OpenLayersBibliothek().unload();
        OpenLayersBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_OLDAAPI));
    }
    // The order matters: the driver is stopped and destroyed while the library is still loaded,
    // since stopping a run calls into it to release the subsystem and the board.
    void TearDown() override
    {
        if (treiber)
            treiber->SimStop();
        treiber.reset();
        OpenLayersBibliothek().unload();
        OpenLayersBibliothek().setPath(QString());
        SimSchnell = false;
    }
    // Destroys the previous driver, so references from an earlier call dangle unless the test
    // moved `treiber` away first. The cast is unchecked: `klasse` must name the class T or one
    // derived from it.
    template <class T>
    T& neu(const char* klasse)
    {
        treiber.reset(static_cast<TOpenLayerDevice*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
        return static_cast<T&>(*treiber);
    }
    // Board 1 chosen (the stand-in's "DT9816"), started, the record cleared.
    void starten()
    {
        treiber->BasisAdresse = 1;
        treiber->Board.name = "DT9816";
        treiber->SimStart();
        // Drops the calls made while opening. Tests that check those calls use SimStart directly
        // instead.
        hub().clearCalls();
    }
    QStringList aufrufe(const char* eintrag) { return hub().callsOf(QString::fromLatin1(eintrag)); }
    TPin& pin(size_t i) { return *treiber->OpenLayerPort->PinListe[i]; }

    usbtest::Warnungen warnungen;
    std::unique_ptr<TOpenLayerDevice> treiber;
};

TEST_F(OpenLayersTest, NoBoardsOffersOnlyNoneAndChannelsFollowTheTemplate)
{
    auto& t = neu<TOpenLayer_AD>("TOpenLayer_AD");
    usbtest::Dialog dlg(t);
    EXPECT_EQ(dlg.zeile<TComboProp>(QStringLiteral("Gerät"))->Items(), QStringList{QStringLiteral("Kein")});
    EXPECT_EQ(dlg.namen(), QStringList({"Gerät", "A/D Subsystem", "Subsystem #", "Kanäle", "Modus", "Bibliothek"}));
    dlg.zeile<TSpinProp>(QStringLiteral("Kanäle"))->SetValue(3);
    dlg.zeile<TComboProp>(QStringLiteral("Modus"))->SetItemIndex(1);
    dlg.schliessen(true);
    ASSERT_EQ(t.OpenLayerPort->GetNumChannels(), 3);
    EXPECT_EQ(pin(0).InputMode, imDifferential);
    EXPECT_EQ(t.InputAnz(), 3);

    // Back to 5: channels 3 and 4 come from the template as it stands now.
    t.OpenLayerPort->PinDefault.LowValue = -5;
    t.OpenLayerPort->PinDefault.HighValue = 5;
    t.OpenLayerPort->SetNumChannels(5);
    ASSERT_EQ(t.OpenLayerPort->GetNumChannels(), 5);
    // Channel 2 survived both changes of the count and keeps its old low end of -10; only the
    // channels added again take -5 from the template.
    EXPECT_EQ(pin(2).LowValue, -10.0L);
    EXPECT_EQ(pin(3).Name, QStringLiteral("Analog IN 3"));
    EXPECT_EQ(pin(4).KurzName, QStringLiteral("AI4"));
    EXPECT_EQ(pin(4).LowValue, -5.0L);
    EXPECT_EQ(pin(4).Direction, pdInput);
    EXPECT_TRUE(pin(4).Einstellbar);

    // Board 0 ("Kein") opens nothing in a run.
    t.SimStart();
    EXPECT_TRUE(aufrufe("olDaInitialize").isEmpty());
    t.MachEsJetzt();
    EXPECT_TRUE(aufrufe("olDaGetSingleValue").isEmpty());
}

TEST_F(OpenLayersTest, EnumerationStopsAtTheListsSize)
{
    hub().setData(QStringLiteral("olDaEnumBoards.names"), "DT9816\nDT302");
    // Two named boards and 100 more are far beyond what the list holds. The extra 1 in the
    // expected size is the entry ahead of the boards, which is why DT9816 has index 1, the same
    // number BasisAdresse uses for it.
    hub().setResult(QStringLiteral("olDaEnumBoards.extra"), 100);
    neu<TOpenLayer_DIN>("TOpenLayer_DIN");
    const QStringList& boards = OpenLayersBoards();
    ASSERT_EQ(boards.size(), 1 + ol::MaxBoards);
    EXPECT_EQ(boards[1], QStringLiteral("DT9816"));
    EXPECT_EQ(boards[2], QStringLiteral("DT302"));
    EXPECT_EQ(boards.last(), QStringLiteral("BOARD29"));
}

TEST_F(OpenLayersTest, TwelveBitTwosComplementAndGain)
{
    auto& t = neu<TOpenLayer_AD>("TOpenLayer_AD");
    t.OpenLayerPort->SetNumChannels(2);
    t.getPinListe();
    // With 12 bits the words run from 0 to 4095. In two's complement 0x800 is -2048, and adding
    // 2048 gives word 0, the low end of -10. 0x7FF is 2047, which gives 4095, the high end of 10;
    // channel 1 divides that by its gain of 2 and reads 5.
    hub().setResult(QStringLiteral("olDaGetResolution.value"), 12);
    hub().setResult(QStringLiteral("olDaGetEncoding.value"), 201);
    hub().setResult(QStringLiteral("olDaGetSingleValue.0"), 0x800);
    hub().setResult(QStringLiteral("olDaGetSingleValue.1"), 0x7FF);
    pin(0).Gain = 0;
    pin(1).Gain = 2;
    pin(0).InputMode = imDifferential;
    t.BasisAdresse = 1;
    t.Board.name = "DT9816";
    // Taken before the start, because the start overwrites the pin's top word with that of the
    // subsystem.
    const uint16_t wortVorher = pin(0).ADHighValue;
    const long double tiefVorher = pin(0).LowValue, hochVorher = pin(0).HighValue;
    t.SimStart();
    EXPECT_EQ(aufrufe("olDaSetChannelType"), QStringList{"olDaSetChannelType(101)"});
    EXPECT_EQ(aufrufe("olDaGetDASS"), QStringList{"olDaGetDASS(0x1,0,0)"});
    EXPECT_EQ(pin(0).ADHighValue, 4095);
    hub().clearCalls();
    t.MachEsJetzt();
    // Each channel is read with its own gain as second argument. Gain 0 is passed on as it stands
    // and only left out of the division.
    EXPECT_EQ(aufrufe("olDaGetSingleValue"), QStringList({"olDaGetSingleValue(0,0)", "olDaGetSingleValue(1,2)"}));
    EXPECT_EQ(pin(0).GetStatus(), -10.0L) << "0x800 is word 0, the low end, not divided by gain 0";
    EXPECT_NEAR(double(pin(1).GetStatus()), 10.0 / 2, 1e-9) << "0x7FF is the top word, divided by the gain";
    EXPECT_TRUE(warnungen.liste.isEmpty());
    // The subsystem's words and range serve the run; the stop gives the pins the project's back.
    ASSERT_NE(pin(0).ADHighValue, wortVorher);
    // Proves that the run did change the word; otherwise the comparison after the stop would hold
    // even if nothing were restored.
    t.SimStop();
    EXPECT_EQ(pin(0).ADHighValue, wortVorher);
    EXPECT_EQ(pin(0).LowValue, tiefVorher);
    EXPECT_EQ(pin(0).HighValue, hochVorher);
}

TEST_F(OpenLayersTest, AnalogOutputWritesOnChange)
{
    auto& t = neu<TOpenLayer_DA>("TOpenLayer_DA");
    starten();
    t.setOutput(0, 10.0L);
    t.MachEsJetzt();
    // The range -10 to 10 maps to the words 0 to 65535, so channel 1, still at 0, goes out as the
    // middle word 32768. The word comes first in the call, then the channel.
    EXPECT_EQ(aufrufe("olDaPutSingleValue"), QStringList({"olDaPutSingleValue(65535,0,1)", "olDaPutSingleValue(32768,1,1)"}))
        << "the first step writes every channel";
    hub().clearCalls();
    t.MachEsJetzt();
    EXPECT_TRUE(aufrufe("olDaPutSingleValue").isEmpty());
    t.setOutput(1, -10.0L);
    t.MachEsJetzt();
    EXPECT_EQ(aufrufe("olDaPutSingleValue"), QStringList{"olDaPutSingleValue(0,1,1)"});
}

TEST_F(OpenLayersTest, DigitalPortsWordAndPortNumber)
{
    auto& out = neu<TOpenLayer_DOUT>("TOpenLayer_DOUT");
    out.OpenLayerPort->SetNumChannels(16);
    out.PortNr = 2;
    out.getPinListe();
    starten();
    for (int i = 0; i < 16; ++i)
        out.setOutputAngeschlossen(i, true); // an open output reads high
    out.setOutput(0, 5.0L);
    out.setOutput(15, 5.0L);
    out.MachEsJetzt();
    out.MachEsJetzt();
    // All 16 pins share one word: bit 0 gives 1 and bit 15 gives 32768, together 32769. The second
    // argument is PortNr, not a channel. One call for two steps shows that an unchanged word is
    // not written again.
    EXPECT_EQ(aufrufe("olDaPutSingleValue"), QStringList{"olDaPutSingleValue(32769,2,1)"});
    out.SimStop();

    auto& in = neu<TOpenLayer_DIN>("TOpenLayer_DIN");
    // Bits 0, 2, 16 and 17 are set. Pins 0 and 2 read high and pin 1 low, whatever stands above
    // the low 16 bits.
    hub().setResult(QStringLiteral("olDaGetSingleValue.0"), 0x30005);
    starten();
    in.MachEsJetzt();
    EXPECT_EQ(in.getInput(0), 5.0L);
    EXPECT_EQ(in.getInput(1), 0.0L);
    EXPECT_EQ(in.getInput(2), 5.0L);
}

TEST_F(OpenLayersTest, CounterRestartsOnlyForTheChangedSetting)
{
    auto& t = neu<TOpenLayer_CT>("TOpenLayer_CT");
    t.CTMode = 1;
    t.CTClockSource = 2;
    t.BasisAdresse = 1;
    t.SimStart();
    // The driver's fields hold list indexes, which are translated to the library's own constants:
    // mode 1 becomes 701 and clock source 2 becomes 402.
    EXPECT_EQ(aufrufe("olDaSetCTMode"), QStringList{"olDaSetCTMode(701)"});
    EXPECT_EQ(aufrufe("olDaSetClockSource"), QStringList{"olDaSetClockSource(402)"});
    EXPECT_EQ(hub().calls().count(QStringLiteral("olDaStart")), 1);
    // This step sends the new frequency first, so that after the record is cleared the pulse width
    // is the only setting still to change.
    t.setOutput(TOpenLayer_CT::FRQ, 1000);
    t.MachEsJetzt();
    hub().clearCalls();
    hub().setResult(QStringLiteral("olDaReadEvents.count"), 77);
    t.setOutput(TOpenLayer_CT::PW, 25);
    t.MachEsJetzt();
    // The counter is stopped before the setting changes and configured before it starts again. The
    // frequency is not sent again, and the count is read in the same step, after the restart.
    EXPECT_EQ(hub().calls(), QStringList({"olDaStop", "olDaSetPulseWidth(25)", "olDaConfig", "olDaStart",
                                          "olDaReadEvents"}));
    EXPECT_EQ(t.getInput(0), 77.0L);
    hub().clearCalls();
    t.SimStop();
    // Released in reverse order of opening: the counter stops, then the subsystem goes, then the
    // board.
    EXPECT_EQ(hub().calls(), QStringList({"olDaStop", "olDaReleaseDASS(0x2)", "olDaTerminate(0x1)"}));
}

// A board that does not open, or a call that fails in the run: reported once, pins kept,
// the next start opens again.
TEST_F(OpenLayersTest, FailuresAreReportedOnceAndTheNextStartOpensAgain)
{
    auto& t = neu<TOpenLayer_AD>("TOpenLayer_AD");
    hub().setResult(QStringLiteral("olDaInitialize"), 12);
    starten();
    EXPECT_FALSE(t.Offen());
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(t.Fehler.Fehler);
    t.MachEsJetzt();
    EXPECT_TRUE(aufrufe("olDaGetSingleValue").isEmpty());
    t.SimStop();

    hub().setResult(QStringLiteral("olDaInitialize"), 0);
    hub().setResult(QStringLiteral("olDaGetSingleValue.0"), 0xFFFF);
    warnungen.liste.clear();
    starten();
    ASSERT_TRUE(t.Offen());
    EXPECT_FALSE(t.Fehler.Fehler);
    t.MachEsJetzt();
    EXPECT_EQ(pin(0).GetStatus(), 10.0L);
    // The plain name makes the call fail, while the name with ".0" sets the word for channel 0.
    // Were the failed read taken, word 0 would move the pin to the low end, so a pin still at 10
    // shows it was ignored.
    hub().setResult(QStringLiteral("olDaGetSingleValue"), 5);
    hub().setResult(QStringLiteral("olDaGetSingleValue.0"), 0);
    t.MachEsJetzt();
    t.MachEsJetzt();
    EXPECT_EQ(pin(0).GetStatus(), 10.0L) << "a failed read keeps the value";
    EXPECT_EQ(warnungen.liste.size(), 1);
    // Every failed call counts, though only the first one warned.
    EXPECT_EQ(t.Fehler.Anzahl, 16);
    EXPECT_EQ(t.Fehler.Code, 5);

    // A subsystem whose configuration fails is released and never read.
    t.SimStop();
    // The board itself opens this time; a failure later in the setup must still leave the driver
    // not open.
    hub().setResult(QStringLiteral("olDaSetChannelRange"), 3);
    starten();
    EXPECT_FALSE(t.Offen());
    t.SimStop();
    EXPECT_TRUE(aufrufe("olDaGetSingleValue").isEmpty());
}

TEST_F(OpenLayersTest, MissingLibraryOrEntry)
{
    // A file that does not exist and a library lacking an entry must look the same to the user.
    for (const char* pfad : {"/nonexistent/liboldaapi32.so", TESSEL_STANDIN_OLDAAPI_PARTIAL}) {
        OpenLayersBibliothek().unload();
        OpenLayersBibliothek().setPath(QString::fromLatin1(pfad));
        warnungen.liste.clear();
        auto& t = neu<TOpenLayer_DOUT>("TOpenLayer_DOUT");
        EXPECT_TRUE(warnungen.liste.isEmpty()) << "creation is quiet";
        {
            usbtest::Dialog dlg(t);
            EXPECT_EQ(dlg.zeile<TComboProp>(QStringLiteral("Gerät"))->Items(), QStringList{QStringLiteral("Kein")});
            EXPECT_EQ(t.DoKonfigDlg(), 2);
            dlg.schliessen(false);
        }
        // A board must be chosen, since board 0 would not try to open anything and the run's
        // warning would never come.
        t.BasisAdresse = 1;
        t.SimStart();
        // An ASSERT, because the next line reads the second entry.
        ASSERT_EQ(warnungen.liste.size(), 2) << pfad << ": one for the dialog, one for the run";
        EXPECT_TRUE(warnungen.liste[1].startsWith(QStringLiteral("Data Translation | ")));
        t.MachEsJetzt();
        t.SimStop();
        EXPECT_TRUE(hub().calls().isEmpty());
    }
}

TEST_F(OpenLayersTest, RecordRoundTripAndRefusedIndexes)
{
    auto& t = neu<TOpenLayer_CT>("TOpenLayer_CT");
    auto alt = std::move(treiber); // neu() replaces the driver under test
    t.ssIndex = 3;
    t.Board.name = "DT9816";
    t.CTGateType = 10;
    // 3 is the highest index accepted for the stop edge, so this round trip and the refusal of 4
    // below mark both sides of the limit.
    t.CTStopEdge = 3;
    auto& u = neu<TOpenLayer_CT>("TOpenLayer_CT");
    EXPECT_EQ(ReadBytes(StreamBytes([&](TWriter& w) { t.writeToStream(w); }), [&](TReader& r) { u.readFromStream(r); }),
              0);
    EXPECT_EQ(u.ssIndex, 3);
    EXPECT_EQ(u.Board.name, QByteArray("DT9816"));
    EXPECT_EQ(u.CTGateType, 10);
    EXPECT_EQ(u.CTStopEdge, 3);

    u.CTStopEdge = 4; // beyond "Clock falling"
    // Writing does not check the index; only reading refuses it. The bytes are taken now because
    // the next neu destroys `u`.
    const QByteArray falsch = StreamBytes([&](TWriter& w) { u.writeToStream(w); });
    auto& v = neu<TOpenLayer_CT>("TOpenLayer_CT");
    EXPECT_THROW(ReadBytes(falsch, [&](TReader& r) { v.readFromStream(r); }), EReadError);
    // The refused index never reaches the field, which keeps its initial 0.
    EXPECT_EQ(v.CTStopEdge, 0);
}

} // namespace
