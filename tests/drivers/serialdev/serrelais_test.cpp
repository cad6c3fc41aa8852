/*
 * Checks the TSerRelais driver, which switches chained cards of eight relays by four-byte frames,
 * down to the bytes on the line. The tests set relays as output pins, step the driver on a
 * simulated clock and compare all the device has received since the test began, so expected
 * lengths are running totals: 4 bytes for the initialisation and 4 for each card frame. The
 * remaining tests cover names in three languages, the stored record and the card count in the
 * configuration dialog.
 */
#include "drivers/serialdev/serrelais.h"

#include "base/propdialog.h"
#include "base/typedstream.h"
#include "core/bthardware.h"
#include "hardware/hardwaredienste.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/sprachwahl.h"

namespace {

// The expected frame for card `k` with relay bits `b`, built by the driver's own function;
// SerRelaisFrame checks that function against fixed bytes, so the other tests can rely on it.
QByteArray karte(uint8_t k, uint8_t b)
{
    const auto r = SerRelaisRahmen(SerRelaisSetzen, k, b);
    return QByteArray(reinterpret_cast<const char*>(r.data()), 4);
}
// Written out by hand, so it does not depend on the frame function; the last byte is 01 ^ 01 ^ 00
// = 00.
const QByteArray init = hex("01010000");

class SerRelaisTest : public BoardTest {
protected:
    // The card count is set before the start, because it decides how many outputs and card frames
    // there are.
    TSerRelais& kette(int karten)
    {
        TSerRelais& k = erzeuge<TSerRelais>("TSerRelais");
        k.SetKartenAnz(karten);
        zaehleMit(lines);
        return k;
    }
    serialkit::SimulatedLines lines; // counts the line's bytes (zaehleMit), before any port opens
    // Steps 10 ms apart, the time between two frames, until `anzahl` bytes arrived.
    QByteArray frames(int anzahl)
    {
        // The result is not looked at: if bytes are missing when the wait ends, the caller's
        // comparison fails and shows what did arrive. `anzahl` counts from the start of the test,
        // not from the last call.
        serialkit::waitUntil(
            [&] {
                treiber->MachEsJetzt();
                // Moves on before the count is checked, so after frames() the gap behind the last
                // frame has already passed.
                clock.clock.advanceMs(TSerRelais::RahmenAbstandMs);
                return dev->received().size() >= anzahl;
            },
            10000);
        return dev->received();
    }
    // Card and relay count from 1, pins from 0: relay 5 of card 3 is pin 8 * 2 + 5 - 1 = 20.
    void relais(int karte, int nr, bool an) { treiber->setOutput(8 * (karte - 1) + nr - 1, an ? 5.0L : 0.0L); }
};

TEST(SerRelaisFrame, CheckIsTheExclusiveOr)
{
    // 03 ^ 03 ^ 10 = 10.
    EXPECT_EQ(karte(3, 0x10), hex("03031010"));
    // Card 60 is 3c, the highest number allowed: 03 ^ 3c = 3f, and 3f ^ ff = c0.
    EXPECT_EQ(karte(60, 0xFF), hex("033cffc0"));
    const auto i = SerRelaisRahmen(SerRelaisInit, 1, 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(i.data()), 4), init);
}

TEST_F(SerRelaisTest, NamesPinsAndLine)
{
    TestSprache sprache(0);
    TSerRelais& k = kette(3);
    EXPECT_TRUE(k.Veraltet);
    EXPECT_EQ(k.GetHelpContext(), 37000);
    EXPECT_EQ(k.OutputAnz, 24);
    EXPECT_EQ(k.InputAnz(), 0);
    // Pin 20 is 2 * 8 + 4, so the fifth relay of the third card.
    EXPECT_EQ(k.OutKurzName(20), QStringLiteral("3K5"));
    EXPECT_EQ(k.OutPinName(20), QStringLiteral("Relais 5"));
    EXPECT_EQ(k.PortListe[2]->Name, QStringLiteral("Relaiskarte 3"));
    EXPECT_EQ(k.Name, QStringLiteral("serielle Relaiskarten"));
    EXPECT_EQ(k.BiboName(), QStringLiteral("Relaiskarte\rseriell (CONRAD)"));
    sprache.Setze(1);
    // A new driver is made after each change of language, and the names are read from that one,
    // not from `k`.
    TSerRelais en;
    EXPECT_EQ(en.Name, QStringLiteral("Relay cards (COM)"));
    EXPECT_EQ(en.OutPinName(4), QStringLiteral("Relay 5"));
    EXPECT_EQ(en.PortListe[0]->Name, QStringLiteral("Relay card 1"));
    sprache.Setze(2);
    TSerRelais fr;
    EXPECT_EQ(fr.Name, QStringLiteral("Carte relais (COM)"));
    EXPECT_EQ(fr.BiboName(), QStringLiteral("Carte relais\r(série)"));
    EXPECT_EQ(fr.OutPinName(4), QStringLiteral("Relais 5"));
    const TCate* c = k.getCate();
    EXPECT_EQ(c->BaudRate(), TBaudRate::br19200);
    EXPECT_EQ(c->Parity(), TParity::None);
    EXPECT_EQ(c->Stopbits(), TStopBits::sb1);
    start();
    EXPECT_FALSE(c->Multimeter) << "the lines stay as the device has them";
}

TEST_F(SerRelaisTest, StartSendsTheInitialisationThenEveryCard)
{
    kette(3);
    relais(2, 1, true);
    start();
    // 16 bytes are the initialisation and three cards. Relay 1 is bit 0, so card 2 gets 0x01;
    // cards without a relay on are sent too.
    EXPECT_EQ(frames(16), init + karte(1, 0) + karte(2, 0x01) + karte(3, 0));
    // Relay 5 of card 3, nothing else.
    relais(3, 5, true);
    // Relay 5 is bit 4, hence 0x10; the first 16 bytes belong to the start.
    EXPECT_EQ(frames(20).mid(16), hex("03031010"));
    for (int i = 0; i < 5; ++i) {
        treiber->MachEsJetzt();
        // 20 ms is more than the gap between frames, so a pending frame would have gone out in
        // these passes.
        clock.clock.advanceMs(20);
    }
    EXPECT_EQ(durch().size(), 20) << "unchanged relays send nothing";
}

TEST_F(SerRelaisTest, FramesGoOutTenMillisecondsApart)
{
    kette(4);
    start();
    // Takes in the whole start, 4 + 4 * 4 bytes, and leaves the gap expired, so that the next
    // frame can go at once.
    frames(20);
    relais(1, 8, true);
    relais(4, 2, true);
    treiber->MachEsJetzt();
    // One millisecond short of the gap: the pass after it must still hold back the frame for card
    // 4.
    clock.clock.advanceMs(TSerRelais::RahmenAbstandMs - 1);
    treiber->MachEsJetzt();
    EXPECT_EQ(gesendetNach(24).mid(20), karte(1, 0x80));
    EXPECT_EQ(durch().size(), 24) << "the second frame waits for its 10 ms";
    EXPECT_EQ(frames(28).mid(20), karte(1, 0x80) + karte(4, 0x02)) << "two cards, two frames";
}

// The cards may have been switched off between two runs: a run starts with their relays.
TEST_F(SerRelaisTest, AfterStopAndStartTheCurrentRelaysGoOut)
{
    kette(2);
    relais(2, 3, true);
    start();
    frames(12);
    treiber->SimStop();
    dev->received();
    start();
    // 12 bytes from the first run, 12 from the second. Relay 3 is bit 2, so 0x04; it is not set
    // again in between, so the driver has to send a state it already knew.
    EXPECT_EQ(frames(24).mid(12), init + karte(1, 0) + karte(2, 0x04));
}

TEST_F(SerRelaisTest, NoPortSendsNothingAndTriesAgainEveryTwoSeconds)
{
    kette(1);
    // Index 0 stands for no port, which Resources reports as "keine".
    treiber->setComIndex(0);
    start();
    relais(1, 1, true);
    // Five passes a second apart reach beyond the two-second retry, so attempts without a port are
    // covered as well.
    for (int i = 0; i < 5; ++i) {
        treiber->MachEsJetzt();
        clock.clock.advanceMs(1000);
    }
    treiber->getResources();
    EXPECT_EQ(treiber->Resources, QStringList{treiber->Name + QStringLiteral(": keine")});
    treiber->setComIndex(Com);
    // The port opens at the next reconnect; the relays go out then.
    clock.clock.advanceMs(2000);
    treiber->MachEsJetzt();
    relais(1, 1, true); // the next pass hands the pins over again
    // Compared from the very first byte, which also proves that nothing was sent before the port
    // opened.
    EXPECT_EQ(frames(8), init + karte(1, 0x01));
}

TEST_F(SerRelaisTest, RecordCardCountFirstComIndexTaggedLast)
{
    TSerRelais& k = kette(5);
    k.setComIndex(12);
    const QByteArray data = StreamBytes([&](TWriter& w) { k.writeToStream(w); });
    const QByteArray basis = StreamBytes([&](TWriter& w) { k.TIOInterface::writeToStream(w); });
    // The card count has to lead, because the number of outputs depends on it; the COM index
    // follows the base part.
    EXPECT_EQ(data, StreamBytes([](TWriter& w) { w.WriteInteger(5); }) + basis +
                        StreamBytes([](TWriter& w) { w.WriteInteger(12); }));
    FuzzKorpusAblegen("serialdev", data);
    TSerRelais gelesen;
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.KartenAnz(), 5);
    EXPECT_EQ(gelesen.OutputAnz, 40);
    EXPECT_EQ(gelesen.ComIndex(), 12);

    // Card counts out of range are clamped; the ports follow the count read.
    for (const auto& [gespeichert, erwartet] : {std::pair{0, 1}, std::pair{75, 60}, std::pair{-3, 1}}) {
        // Carries the clamped count, so the base part fits the cards the reader ends up with and
        // only the leading number is out of range.
        TSerRelais quelle;
        quelle.SetKartenAnz(erwartet);
        // Put together by hand, since writeToStream() would store the valid count of `quelle`.
        const QByteArray d = StreamBytes([&](TWriter& w) {
            w.WriteInteger(gespeichert);
            quelle.TIOInterface::writeToStream(w);
            w.WriteInteger(4);
        });
        TSerRelais t;
        EXPECT_EQ(ReadBytes(d, [&](TReader& r) { t.readFromStream(r); }), 0) << gespeichert;
        EXPECT_EQ(t.KartenAnz(), erwartet) << gespeichert;
        EXPECT_EQ(t.OutputAnz, 8 * erwartet) << gespeichert;
        // The last pin belongs to relay 8 of the last card: with 75 clamped to 60 it is pin 479,
        // "60K8".
        EXPECT_EQ(t.OutKurzName(8 * erwartet - 1), QStringLiteral("%1K8").arg(erwartet)) << gespeichert;
    }
}

// The spin rebuilds the cards at once (the pins dialog shows them); Cancel brings the old back.
TEST_F(SerRelaisTest, CardCountRow)
{
    TestSprache sprache(0);
    for (const bool ok : {true, false}) {
        TBTHardware b(QStringLiteral("TSerRelais"));
        auto& k = static_cast<TSerRelais&>(*b.Hardware);
        // The hook outlives this pass, while the lambda refers to `ok` of this pass; it is
        // therefore taken out again right after ShowDlg().
        HardwareDienste().CreateKonfigDlg = [&](TIOInterface&) {
            auto d = std::make_unique<BoardKonfigSkript>();
            d->Script = [&](TScriptedPropDialog& dlg) {
                TSpinProp* spin = nullptr;
                for (auto& row : dlg.PropScrollBox().PropList)
                    if (auto* s = dynamic_cast<TSpinProp*>(row.get()))
                        spin = s;
                EXPECT_NE(spin, nullptr);
                // ASSERT_NE cannot be used in a lambda that returns a value, so the null case
                // leaves by hand, as Cancel.
                if (!spin)
                    return 2;
                EXPECT_EQ(spin->Name, QStringLiteral("Karten"));
                EXPECT_EQ(spin->Min, 1);
                EXPECT_EQ(spin->Max, 60);
                EXPECT_EQ(spin->Wdth, 90);
                spin->SetValue(4);
                EXPECT_EQ(dlg.PinPortListe->size(), 4u) << "the pins dialog shows four cards at once";
                // 1 closes the dialog with OK, 2 with Cancel.
                return ok ? 1 : 2;
            };
            return std::unique_ptr<TKonfigDialog>(std::move(d));
        };
        b.ShowDlg();
        HardwareDienste().CreateKonfigDlg = nullptr;
        // A new driver has one card, so Cancel must return to 1 and to 8 pins, while OK keeps 4
        // cards and 32 pins.
        EXPECT_EQ(k.KartenAnz(), ok ? 4 : 1);
        EXPECT_EQ(b.E_Pin.size(), ok ? 32u : 8u);
    }
}

// During a run the card count stays: no row.
TEST_F(SerRelaisTest, NoCardCountRowWhileRunning)
{
    TBTHardware b(QStringLiteral("TSerRelais"));
    // The flag alone stands for a run; it has to be set before getKonfigData(), which decides on
    // the rows.
    b.Hardware->Simulieren = true;
    b.Hardware->KonfigDlg = std::make_unique<BoardKonfigSkript>();
    b.Hardware->getKonfigData();
    auto& dlg = dynamic_cast<TPropDialog&>(*b.Hardware->KonfigDlg);
    for (auto& row : dlg.PropScrollBox().PropList)
        EXPECT_EQ(dynamic_cast<TSpinProp*>(row.get()), nullptr);
    b.Hardware->KonfigDlg.reset();
}

} // namespace
