/*
 * Runs the LCD driver against a display model attached to ports 0x378 to 0x37A and checks which
 * commands, characters and control levels arrive there. The driver spreads its work over passes:
 * MachEsJetzt queues changed lines in ControlPort and sends them in small steps, so the tests
 * count passes or drain the queue with bisRuhig. The fixture shares clock, model and driver; a
 * test fills screens with schirm, begins with starte, switches with waehle and compares through
 * anzeige or the model. The remaining cases cover refused port access, stopping, and intact or
 * damaged records.
 */
#include "drivers/serial/ports/lcd.h"
#include "platform/clock.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/drivers/serial/ports/ports_testhelper.h"
#include "tests/support/lcdmodell.h"

#include <string>

namespace {

using serialkit::LCDModell;

std::string leer(int n) { return std::string(size_t(n), ' '); }
// Pads with blanks or cuts to n: "zu" with 4 becomes "zu" and two blanks, "Zweite" with 3 becomes
// "Zwe". The display holds whole lines, so expected texts need their trailing blanks.
std::string zeile(const std::string& s, int n) { return (s + leer(n)).substr(0, size_t(n)); }

// The driver is declared after the clock and the model, so it is destroyed before the two objects
// it works with.
class LCDTest : public PortTreiberTest {
protected:
    void SetUp() override
    {
        PortTreiberTest::SetUp();
        platform::setClockSource(&uhr);
        sim.ports.attach(0x378, 0x37A, &modell);
    }
    void TearDown() override
    {
        // The driver stops first, because stopping may still write to the display and then needs
        // the model attached and the clock in place. The clock source is reset last, as it points
        // to a member of this fixture. A test that has already stopped the driver gets a second
        // SimStop here.
        lcd.SimStop();
        sim.ports.detach(&modell);
        platform::setClockSource(nullptr);
        PortTreiberTest::TearDown();
    }
    // Screen n shows these texts on lines 1 .. 4 (empty: nothing there).
    void schirm(int n, std::initializer_list<const char*> zeilen)
    {
        // A new screen already holds one placeholder with its number, such as "[#0]", which has to
        // go before the test's own texts.
        TLCDScreen& sc = lcd.Screen[size_t(n)];
        sc.LoescheAlleInserts();
        int z = 1;
        for (const char* t : zeilen) {
            TInsert* e = sc.NeuerInsert(itText);
            e->TextString = QString::fromLatin1(t);
            e->Zeile = z++;
        }
    }
    // The address is hexadecimal text. Outputs 0 to 7 carry the screen number in binary, those
    // from 8 on the placeholder channels, and output 16 the backlight.
    void starte(TLCDType typ, const char* adresse = "378")
    {
        lcd.BasisStr = QString::fromLatin1(adresse);
        lcd.setKonfigData();
        lcd.ControlPort->LCDType = typ;
        lcd.setOutput(16, 5.0L); // backlight on
        lcd.SimStart();
    }
    void waehle(int nr)
    {
        // Bit i of the number goes to output i: screen 1 puts 5 V on output 0 and 0 V on the other
        // seven.
        for (int i = 0; i < 8; ++i)
            lcd.setOutput(i, (nr >> i) & 1 ? 5.0L : 0.0L);
    }
    // Passes until the queue is empty after a pass that queued nothing; their number.
    int bisRuhig(int grenze = 5000)
    {
        int n = 0;
        // At least one pass runs even with an empty queue, because only a pass notices a change
        // and queues it. For the same reason tests call this twice when text may be queued late.
        // The limit ends the loop if the queue never empties.
        do {
            lcd.MachEsJetzt();
            ++n;
        } while (lcd.ControlPort->Anzahl() > 0 && n < grenze);
        return n;
    }
    std::vector<std::string> anzeige(const std::vector<uint8_t>& starts, int spalten) const
    {
        return modell.zeilen(starts, spalten);
    }

    LaufendeUhr uhr;
    LCDModell modell;
    TLCD lcd;
};

TEST_F(LCDTest, InitialisationTakes29PassesThenTheScreenIsWritten)
{
    starte(LCD4x20);
    ASSERT_FALSE(lcd.PortIOGestoert);
    // Eight commands are through after 28 passes; the 29th completes the ninth, 0x0C.
    for (int i = 0; i < 28; ++i)
        lcd.MachEsJetzt();
    EXPECT_EQ(modell.befehle().size(), 8u);
    lcd.MachEsJetzt();
    EXPECT_EQ(modell.befehle(), (std::vector<uint8_t>{0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x08, 0x01, 0x06, 0x0C}));
    EXPECT_TRUE(modell.achtBit());
    EXPECT_TRUE(modell.anzeigeAn());
    EXPECT_GT(lcd.ControlPort->Anzahl(), 0); // the screen follows in the same pass
    bisRuhig();
    EXPECT_EQ(anzeige({0, 64, 20, 84}, 20),
              (std::vector<std::string>{zeile("[#0]", 20), leer(20), leer(20), leer(20)}));
    EXPECT_TRUE(modell.backlight());
}

TEST_F(LCDTest, EveryGeometryAddressesItsLines)
{
    // Line starts of the displays as their data sheets give them, apart from the driver's table.
    const struct {
        TLCDType typ;
        std::vector<uint8_t> starts;
        int spalten;
        // Setting the position takes 5 passes and each character 3, so 16 columns need 5 + 3 * 16
        // = 53 passes, 20 columns 65 and 24 columns 77.
        int schritte; // the passes of the first complete write after the initialisation
    } faelle[] = {
        {LCD1x8, {0}, 8, 4 + 1 + 24},
        {LCD1x40, {0}, 40, 4 + 1 + 120},
        {LCD2x16, {0, 64}, 16, 2 * 53},
        {LCD2x24, {0, 64}, 24, 2 * 77},
        {LCD4x16, {0, 64, 16, 80}, 16, 4 * 53},
        {LCD4x20, {0, 64, 20, 84}, 20, 4 * 65},
    };
    // The first text has 49 characters and is cut even by the 40-column display, while short ones
    // such as "Zweite" are padded.
    const char* texte[] = {"Erste Zeile mit langem Text ueber vierzig Zeichen", "Zweite", "Dritte", "Vierte"};
    for (const auto& f : faelle) {
        schirm(0, {texte[0], texte[1], texte[2], texte[3]});
        starte(f.typ);
        // The last of these passes already queues the screen, so the count that follows covers the
        // writing alone.
        for (int i = 0; i < 29; ++i)
            lcd.MachEsJetzt();
        EXPECT_EQ(bisRuhig(), f.schritte) << f.typ;
        std::vector<std::string> erwartet;
        // Displays with fewer lines ignore the remaining texts.
        for (size_t z = 0; z < f.starts.size(); ++z)
            erwartet.push_back(zeile(texte[z], f.spalten));
        EXPECT_EQ(anzeige(f.starts, f.spalten), erwartet) << f.typ;
        // The next row starts the driver again, and its count holds only if the initialisation
        // runs anew.
        lcd.SimStop();
    }
}

TEST_F(LCDTest, EightPlusEightWritesItsHalvesAt0And64)
{
    // One line of 16 characters in the screen, but two blocks of 8 in the display's memory.
    schirm(0, {"ABCDEFGHIJKLMNOP"});
    starte(LCD88);
    bisRuhig();
    bisRuhig();
    EXPECT_EQ(modell.text(0, 8), "ABCDEFGH");
    EXPECT_EQ(modell.text(64, 8), "IJKLMNOP");
    // Two positions, two texts of eight.
    EXPECT_EQ(modell.zeichenAnzahl(), 16);
    // A position command is 0x80 plus the address, so the halves are 0x80 and 0x80 + 64 = 0xC0.
    // One of each shows that the second bisRuhig rewrote nothing.
    EXPECT_EQ(std::count(modell.befehle().begin(), modell.befehle().end(), 0x80), 1);
    EXPECT_EQ(std::count(modell.befehle().begin(), modell.befehle().end(), 0xC0), 1);
}

TEST_F(LCDTest, OnlyChangedLinesAreWritten)
{
    schirm(0, {"Temperatur", ""});
    TInsert* wert = lcd.Screen[0].NeuerInsert(itInteger);
    wert->Zeile = 2;
    // Channel 3 is output 8 + 3 = 11, which the test sets below.
    wert->Kanal = 3;
    schirm(1, {"Temperatur"}); // the same line 1, line 2 empty
    starte(LCD2x20);
    lcd.setOutput(8 + 3, 42);
    bisRuhig();
    bisRuhig();
    EXPECT_EQ(anzeige({0, 64}, 20), (std::vector<std::string>{zeile("Temperatur", 20), zeile("    42", 20)}));

    // Empties the model's record, so the checks that follow see only commands sent from here on.
    modell.protokollLeeren();
    for (int i = 0; i < 10; ++i)
        lcd.MachEsJetzt();
    EXPECT_EQ(lcd.ControlPort->Anzahl(), 0) << "an unchanged screen queues nothing";
    EXPECT_TRUE(modell.befehle().empty());

    lcd.setOutput(8 + 3, -7);
    // The pass that notices the change and queues the line comes on top of the 5 + 3 * 20 = 65
    // sending steps, hence the 1 subtracted.
    EXPECT_EQ(bisRuhig() - 1, 65) << "a changed 20-character line: position and text";
    EXPECT_EQ(anzeige({0, 64}, 20)[1], zeile("    -7", 20));
    EXPECT_EQ(modell.befehle(), std::vector<uint8_t>{0xC0});

    // A screen with the same first line: only line 2 is written.
    modell.protokollLeeren();
    waehle(1);
    bisRuhig();
    EXPECT_EQ(modell.befehle(), std::vector<uint8_t>{0xC0});
    EXPECT_EQ(anzeige({0, 64}, 20), (std::vector<std::string>{zeile("Temperatur", 20), leer(20)}));
}

TEST_F(LCDTest, TextPinsAndTheClockRewriteTheirLines)
{
    schirm(0, {});
    TInsert* text = lcd.Screen[0].NeuerInsert(itString);
    text->Kanal = 0;
    text->Stellen = 8;
    text->Rechtsbuendig = false;
    starte(LCD1x16);
    lcd.setStringOutput(8, QStringLiteral("offen"));
    bisRuhig();
    bisRuhig();
    EXPECT_EQ(modell.text(0, 16), zeile("offen", 16));
    // The new text is shorter than "offen", so the rest of the old one must be overwritten with
    // blanks.
    lcd.setStringOutput(8, QStringLiteral("zu"));
    bisRuhig();
    bisRuhig();
    EXPECT_EQ(modell.text(0, 16), zeile("zu", 16));

    // A time placeholder is looked at again when the clock moves.
    lcd.SimStop();
    schirm(0, {});
    lcd.Screen[0].NeuerInsert(itTime);
    platform::ScopedFakeClock fest;
    fest.clock.setTimeOfDay(9, 59, 59);
    starte(LCD1x16);
    // The fake clock does not move by itself; each OnSleeping call advances it by 0.1 ms so that
    // time passes while a port waits.
    for (auto& p : lcd.PortListe)
        p->OnSleeping = [&] { fest.clock.advanceNs(100'000); };
    bisRuhig();
    bisRuhig();
    const std::string vorher = modell.text(0, 16);
    // 09:59:59 plus 31 s is 10:00:30, so hour and minute both change.
    fest.clock.advanceMs(31'000);
    bisRuhig();
    bisRuhig();
    EXPECT_NE(modell.text(0, 16), vorher);
    EXPECT_EQ(modell.text(0, 16).substr(0, 5), "10:00");
    // The OnSleeping callbacks refer to fest, so the driver stops while that clock still exists.
    lcd.SimStop();
    platform::setClockSource(&uhr);
}

TEST_F(LCDTest, ANewScreenReplacesPendingTextOfTheOldOne)
{
    schirm(0, {"AAAAAAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBBBBBB", "CCCCCCCCCCCCCCCCCCCC", "DDDDDDDDDDDDDDDDDDDD"});
    schirm(1, {"eins", "zwei", "drei", "vier"});
    starte(LCD4x20);
    for (int i = 0; i < 29 + 70; ++i) // into line 2 of screen 0
        lcd.MachEsJetzt();
    waehle(1);
    const int n = bisRuhig();
    // Four full lines plus a little slack. Writing the old rest first would add 4 * 65 - 70 = 190
    // passes.
    EXPECT_LE(n, 4 * 65 + 3) << "the old screen's rest is not written first";
    EXPECT_LE(lcd.ControlPort->Anzahl(), TLCDControlPort::QueueKapazitaet);
    bisRuhig();
    EXPECT_EQ(anzeige({0, 64, 20, 84}, 20),
              (std::vector<std::string>{zeile("eins", 20), zeile("zwei", 20), zeile("drei", 20), zeile("vier", 20)}));
}

TEST_F(LCDTest, ControlLinesAndBacklightOnTheirBits)
{
    starte(LCD2x16);
    sim.ports.clearWriteLog();
    lcd.MachEsJetzt(); // backlight on: bit 3 clear; R/W low: bit 1 set
    // Bits 0, 1 and 3 (E, R/W, backlight) are the inverse of their line, while bit 2 (RS) follows
    // it directly. Each mask picks out just the bits the pass is about.
    EXPECT_EQ(modell.in(0x37A) & 0x0A, 0x02);
    lcd.MachEsJetzt(); // RS low: bit 2 clear
    EXPECT_EQ(modell.in(0x37A) & 0x04, 0);
    lcd.MachEsJetzt(); // data 0x3C
    EXPECT_EQ(modell.in(0x378), 0x3C);
    lcd.MachEsJetzt(); // E high: bit 0 clear
    EXPECT_EQ(modell.in(0x37A) & 0x01, 0);
    lcd.MachEsJetzt(); // E low: bit 0 set
    EXPECT_EQ(modell.in(0x37A) & 0x01, 1);
    EXPECT_TRUE(modell.backlight());
    lcd.setOutput(16, 0.0L);
    // Only five passes have run, so the initialisation is still under way, yet the backlight
    // follows in the very next pass.
    lcd.MachEsJetzt();
    EXPECT_EQ(modell.in(0x37A) & 0x08, 0x08);
    EXPECT_FALSE(modell.backlight());
    // Text mode: RS high sets bit 2.
    bisRuhig();
    EXPECT_EQ(modell.in(0x37A) & 0x04, 0x04);

    // Idle passes touch no port.
    bisRuhig();
    const int vorher = sim.ports.ioCount();
    for (int i = 0; i < 20; ++i)
        lcd.MachEsJetzt();
    EXPECT_EQ(sim.ports.ioCount(), vorher);
}

TEST_F(LCDTest, WithoutAPortAddressThePinsCarryTheBus)
{
    schirm(0, {"Nur Pins"});
    starte(LCD1x16, "0");
    ASSERT_FALSE(lcd.PortIOGestoert);
    // The display on the driver's pins: D0..D7, RS, R/W, E in the input order.
    LCDModell anPins;
    // One past output 16, the backlight, which is the last output used here.
    const int basis = lcd.EingangsBasis();
    int passes = 0;
    // The pins are sampled after every pass, because the model has to see each level and each edge
    // of E in turn. The lower bound of 30 passes carries the loop through the initialisation, and
    // 1000 ends it if the queue never empties.
    do {
        lcd.MachEsJetzt();
        uint8_t d = 0;
        for (int i = 0; i < 8; ++i)
            d |= uint8_t(lcd.getInput(i) > 2.5L ? 1 << i : 0);
        const bool rs = lcd.getInput(8) > 2.5L, rw = lcd.getInput(9) > 2.5L, e = lcd.getInput(10) > 2.5L;
        anPins.daten(d);
        // Builds the control byte as the port would carry it, with E and R/W inverted and RS
        // direct.
        anPins.steuer(uint8_t((e ? 0 : 1) | (rw ? 0 : 2) | (rs ? 4 : 0)));
        ++passes;
    } while ((lcd.ControlPort->Anzahl() > 0 || passes < 30) && passes < 1000);
    EXPECT_EQ(basis, 17);
    EXPECT_EQ(anPins.text(0, 16), zeile("Nur Pins", 16));
    EXPECT_EQ(sim.ports.ioCount(), 0);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(LCDTest, NoAccessIsSaidOnceAndTheDriverStaysStill)
{
    ohneZugriff();
    // A second driver at another address, to show that the warning is not repeated for each
    // instance.
    TLCD zweites;
    zweites.BasisStr = "278";
    zweites.setKonfigData();
    starte(LCD2x16);
    zweites.SimStart();
    EXPECT_TRUE(lcd.PortIOGestoert);
    EXPECT_EQ(warnings, QStringList{"LCD: Port access failed!"});
    lcd.setOutput(8, 3.0L);
    for (int i = 0; i < 100; ++i)
        lcd.MachEsJetzt();
    EXPECT_EQ(sim.ports.ioCount(), 0);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(lcd.getInput(i), 0.0L) << i; // the bus pins keep their values
    lcd.ClearOnStop = true;
    // With ClearOnStop set and no port to write to, stopping must neither wait for the queue nor
    // leave anything in it.
    lcd.SimStop(); // nothing to drain
    EXPECT_EQ(lcd.ControlPort->Anzahl(), 0);
    zweites.SimStop();
}

TEST_F(LCDTest, AddressesAreGrantedOnlyForTheirFourPorts)
{
    starte(LCD2x16);
    // The grant covers 0x378 to 0x37B; the neighbours on both sides, 0x377 and 0x37C, stay closed.
    EXPECT_TRUE(sim.ports.allowed(0x378, 4));
    EXPECT_FALSE(sim.ports.allowed(0x377, 1));
    EXPECT_FALSE(sim.ports.allowed(0x37C, 1));
    lcd.SimStop();
    // CF8 and CFC are the PCI configuration ports, four ports from FFFE would run past FFFF, and
    // "zz" is not a hexadecimal number.
    for (const char* adresse : {"CF8", "CFC", "FFFE", "zz"}) {
        warnings.clear();
        // The warning is given once and then held back by this flag, so it is cleared for each
        // address to appear again.
        PortWarnungAktiv = false;
        starte(LCD2x16, adresse);
        if (QByteArray(adresse) == "zz") {
            EXPECT_EQ(lcd.BasisAdresse, 0); // no number: no port, the pins only
            EXPECT_TRUE(warnings.isEmpty());
        } else {
            EXPECT_TRUE(lcd.PortIOGestoert) << adresse;
            EXPECT_EQ(warnings, QStringList{"LCD: Port access failed!"}) << adresse;
        }
        EXPECT_FALSE(sim.ports.allowed(0xCF8, 8)) << adresse;
        lcd.SimStop();
    }
}

TEST_F(LCDTest, ClearOnStopClearsAndDarkens)
{
    for (bool loeschen : {false, true}) {
        schirm(0, {"Bleibt stehen?"});
        lcd.ClearOnStop = loeschen;
        starte(LCD1x16);
        bisRuhig();
        bisRuhig();
        // No pass follows, so clearing and darkening have to reach the display within SimStop
        // itself.
        lcd.SimStop();
        EXPECT_EQ(modell.text(0, 16), loeschen ? leer(16) : zeile("Bleibt stehen?", 16)) << loeschen;
        EXPECT_EQ(modell.backlight(), !loeschen);
    }
}

TEST_F(LCDTest, RecordKeepsTypeScreensAndOptions)
{
    TLCD a;
    a.ControlPort->LCDType = LCD2x40;
    // The eight selection bits allow screens 0 to 255, so this is the last one, at the end of the
    // record.
    a.Screen[255].Inserts.front()->TextString = "letzter";
    a.Screen[7].NeuerInsert(itBar)->Stellen = 40;
    a.ClearOnStop = true;
    a.Options = 3;
    a.BasisAdresse = 0x3BC;
    const QByteArray bytes = ComRecordBytes(a);
    TLCD b;
    ComRecordLesen(b, bytes);
    EXPECT_EQ(b.ControlPort->LCDType, LCD2x40);
    EXPECT_EQ(b.Screen[255].Inserts.front()->TextString, "letzter");
    EXPECT_EQ(b.Screen[0].Inserts.front()->TextString, "[#0]");
    ASSERT_EQ(b.Screen[7].Inserts.size(), 2u);
    EXPECT_EQ(b.Screen[7].Inserts[1]->Stellen, 40);
    EXPECT_TRUE(b.ClearOnStop);
    EXPECT_EQ(b.Options, 3);
    EXPECT_EQ(b.BasisAdresse, 0x3BC);
    EXPECT_EQ(ComRecordBytes(b), bytes);

    // A type outside the table, and a record cut short in its screens, are refused; the screens
    // stay as they were.
    const auto basisMit = [&](int typ) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        TWriter w(buffer, 2000);
        a.TIOInterface::writeToStream(w);
        w.WriteInteger(typ);
        w.FlushBuffer();
        return data;
    };
    // The third record has a valid type and loses its last 40 bytes, so the error comes only after
    // most of the screens have been read.
    for (const QByteArray& kaputt : {basisMit(13), basisMit(-1), bytes.left(bytes.size() - 40)}) {
        TLCD c;
        EXPECT_THROW(ComRecordLesen(c, kaputt), EReadError);
        EXPECT_EQ(c.Screen[255].Inserts.front()->TextString, "[#255]");
        // The stored type was LCD2x40; still finding LCD4x16 shows that nothing is taken over from
        // a record that fails later.
        EXPECT_EQ(c.ControlPort->LCDType, LCD4x16);
    }
}

} // namespace

namespace {

// Damaged records: every read succeeds or is refused with the read error, and a driver that read
// one builds and writes its screens within bounds (run under the sanitizers by test-sanitize.sh).
TEST_F(LCDTest, DamagedRecordsReadOrAreRefused)
{
    TLCD a;
    // Placed at the right edge, where a bar has to be clipped.
    a.Screen[3].NeuerInsert(itBar)->Spalte = 49;
    a.Screen[3].NeuerInsert(itBin)->Zeile = 4;
    const QByteArray bytes = ComRecordBytes(a);
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated.
    uint32_t zufall = 12345;
    // Advances the state, then returns it without its low 8 bits, which repeat after short periods
    // in this kind of generator.
    const auto naechste = [&] { return zufall = zufall * 1103515245u + 12345u, zufall >> 8; };
    int gelesen = 0;
    for (int i = 0; i < 300; ++i) {
        QByteArray b = bytes;
        // Every third round cuts the record at a random length; the others overwrite 1 to 4 random
        // bytes, possibly the same one twice.
        if (i % 3 == 0)
            b.truncate(qsizetype(naechste() % uint32_t(b.size())));
        else
            for (int k = 0; k < 1 + i % 4; ++k)
                b[qsizetype(naechste() % uint32_t(b.size()))] = char(naechste());
        TLCD d;
        try {
            ComRecordLesen(d, b);
        } catch (const EReadError&) {
            continue;
        }
        ++gelesen;
        // Damage may have changed the stored address. With 0 the driver works on its pins alone.
        d.BasisAdresse = 0;
        d.SetBasisAdresse();
        d.SimStart();
        // Enough to get past the 29 passes of the initialisation and into writing the first
        // screen.
        for (int n = 0; n < 40; ++n)
            d.MachEsJetzt();
        d.SimStop();
    }
    // If every record were refused, the part that builds and writes screens would never have run.
    EXPECT_GT(gelesen, 0);
}

} // namespace
