/*
 * Checks how HYGROSENS text lines become sensor values, first by handing single lines to
 * Auswerten, then through a pty with the driver being stepped. An "I" line names the sensor that
 * the following "V" lines of a temperature bus belong to, so there the order of lines matters; the
 * humidity sensor and the weather station pick the pin from the channel number in the "V" line
 * itself. The port tests add what lies before that: joining pieces, cutting at CR, bounding an
 * endless line and noticing silence.
 */
#include "drivers/serialdev/hygrosens.h"

#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/sprachwahl.h"

namespace {

// Takes the line without its CR, as Auswerten expects a line already cut out of the stream.
THygroZeile zeile(THygroSens& t, const QByteArray& z)
{
    return t.Auswerten(reinterpret_cast<const uint8_t*>(z.constData()), int(z.size()));
}

TEST(HygroLine, TemperatureBusBindsSensorsBySerial)
{
    THT_Temp16 t;
    t.SetChannels(3);
    t.getPinListe();
    // A leading "?" marks a serial whose sensor is missing, "#" one that is bound. The new serial
    // below therefore takes pin 0, and this pin waits for its own sensor.
    t.SensorPort->PinListe[1]->Name = QStringLiteral("?FEDCBA987654"); // known, lost at the last run
    t.SimStart();
    EXPECT_EQ(zeile(t, "V000A1B"), THygroZeile::Genommen);
    EXPECT_EQ(t.getInput(0), 0.0L) << "a value before any I line has no sensor";
    EXPECT_EQ(zeile(t, "I010000123456789AB"), THygroZeile::Verworfen) << "too short for its serial";
    EXPECT_EQ(zeile(t, "I010000123456789AB0"), THygroZeile::Genommen);
    EXPECT_EQ(t.SensorPort->PinListe[0]->Name, QStringLiteral("#123456789AB0"));
    EXPECT_EQ(zeile(t, "V000A1B"), THygroZeile::Genommen);
    // The last four digits are hundredths in hex: 0x0A1B = 2587 gives 25.87. They are signed, so
    // FF38 is -200 and gives -2.
    EXPECT_NEAR(double(t.getInput(0)), 25.87, 1e-9);
    EXPECT_EQ(zeile(t, "I01000 FEDCBA987654"), THygroZeile::Genommen);
    EXPECT_EQ(t.SensorPort->PinListe[1]->Name, QStringLiteral("#FEDCBA987654")) << "found again: bound";
    EXPECT_EQ(zeile(t, "V00FF38"), THygroZeile::Genommen);
    EXPECT_NEAR(double(t.getInput(1)), -2.0, 1e-9);
    EXPECT_EQ(zeile(t, "V00XY38"), THygroZeile::Verworfen) << "no hex digits";
    EXPECT_NEAR(double(t.getInput(1)), -2.0, 1e-9);
    // This serial takes pin 2, the last free one, so the next finds none. Values after that are
    // accepted as lines but reach no pin, which is why input 2 stays 0.
    EXPECT_EQ(zeile(t, "I010000AAAAAAAAAAAA"), THygroZeile::Genommen);
    EXPECT_EQ(zeile(t, "I010000BBBBBBBBBBBB"), THygroZeile::Genommen);
    EXPECT_EQ(t.Kanal, -1) << "more sensors than pins";
    EXPECT_EQ(zeile(t, "V001234"), THygroZeile::Genommen);
    EXPECT_NEAR(double(t.getInput(2)), 0.0, 1e-9);
    EXPECT_EQ(zeile(t, "I01000123456789AB0"), THygroZeile::Verworfen);
    EXPECT_EQ(zeile(t, "V0A"), THygroZeile::Ignoriert);
    t.SimStop();
}

TEST(HygroLine, HumiditySensorAndWeatherStation)
{
    THT_Feuchte f;
    EXPECT_EQ(zeile(f, "V021194"), THygroZeile::Genommen);
    // Humidity counts in steps of 1/200: 0x1194 = 4500 gives 22.5.
    EXPECT_NEAR(double(f.getInput(1)), 22.5, 1e-9);
    // A blank and a control character before the "V" are skipped. The \x01 escape ends there
    // because V is no hex digit.
    EXPECT_EQ(zeile(f, " \x01V01FF38"), THygroZeile::Genommen);
    EXPECT_NEAR(double(f.getInput(0)), -2.0, 1e-9);

    THT_Wetter w;
    const struct {
        const char* zeile;
        int pin;
        double wert;
    } faelle[] = {
        {"V0947C35000", 8, 100000}, {"V05FFFF", 4, 65535}, {"V01FF38", 0, -2}, {"V02FF38", 1, -1},
        {"V03000A", 2, 0.1},        {"V04FF38", 3, 653.36},
    };
    // Channel n lands on pin n - 1. The same FF38 reads differently by channel: signed over 100
    // (-2), signed over 200 (-1), or unsigned over 100 (653.36). Channel 9 carries a 32-bit float
    // in two words, 47C35000 being 100000.
    for (const auto& c : faelle) {
        EXPECT_EQ(zeile(w, c.zeile), THygroZeile::Genommen) << c.zeile;
        EXPECT_NEAR(double(w.getInput(c.pin)), c.wert, 1e-9) << c.zeile;
    }
    EXPECT_EQ(zeile(w, "V0A1234"), THygroZeile::Genommen) << "channel 10 is none";
    EXPECT_EQ(zeile(w, "V0947C3"), THygroZeile::Verworfen) << "the pressure needs both words";
    EXPECT_EQ(zeile(w, "V097FC00000"), THygroZeile::Verworfen) << "not a number";
    EXPECT_EQ(HygroLuftdruck(0x3FC0, 0x0000), 2.0L) << "1.5 rounds to even";
    // Rounding halves upwards would give 3 here; together with 1.5 this pins the rule.
    EXPECT_EQ(HygroLuftdruck(0x4020, 0x0000), 2.0L) << "2.5 rounds to even";
}

class HygroTest : public BoardTest {};

// On the port: lines in pieces, more than one in a step, a long one, and a sender without CR
// that stays bounded.
TEST_F(HygroTest, LinesFromThePortAndAnEndlessOne)
{
    serialkit::SimulatedLines lines;
    auto& t = erzeuge<THT_Wetter>("THT_Wetter");
    start();
    EXPECT_EQ(lines.settings().back().baud, 4800u);
    dev->send("V05FF");
    // Lets the driver see the half line, which must be kept until its CR arrives.
    schritte(2);
    dev->send("FF\rV06000A\rV07000C" + QByteArray(100, 'x') + "\r");
    // Pin 6 belongs to the last of the three lines, so the two before it have been handled once it
    // changes.
    ASSERT_TRUE(schritteBis([&] { return eingang(6) != 0.0; }));
    EXPECT_EQ(eingang(4), 65535.0);
    EXPECT_EQ(eingang(5), 10.0);
    EXPECT_EQ(eingang(6), 12.0);
    dev->send(QByteArray(10000, 'V'));
    // Waiting until nothing is left at the port makes the count final: the whole flood is one
    // refused answer, not one for each piece.
    ASSERT_TRUE(schritteBis([&] { return t.VerworfeneAntworten >= 1 && wartend() == 0; }));
    EXPECT_EQ(t.VerworfeneAntworten, 1);
    // The first CR ends the endless line; without it "V08000B" would be taken as more of that
    // line.
    dev->send("\rV08000B\r");
    ASSERT_TRUE(schritteBis([&] { return eingang(7) == 11.0; }));
    treiber->SimStop();
}

TEST_F(HygroTest, SilentSystemShowsNoAnswer)
{
    auto& t = erzeuge<THT_Feuchte>("THT_Feuchte");
    start();
    dev->send("V021194\r");
    ASSERT_TRUE(schritteBis([&] { return eingang(1) != 0.0; }));
    clock.clock.advanceMs(THygroSens::StilleMs - 1);
    treiber->MachEsJetzt();
    EXPECT_FALSE(t.KeineAntwort());
    clock.clock.advanceMs(1);
    treiber->MachEsJetzt();
    EXPECT_TRUE(t.KeineAntwort());
    treiber->getResources();
    EXPECT_EQ(treiber->Resources.value(0), QStringLiteral("HYGROSENS: Com 3 (keine Antwort)"));
    dev->send("V010A1B\r");
    ASSERT_TRUE(schritteBis([&] { return !t.KeineAntwort(); }));
    EXPECT_NEAR(eingang(0), 25.87, 1e-9);
    EXPECT_NEAR(eingang(1), 22.5, 1e-9);
}

TEST_F(HygroTest, NamesAndTheChannelRow)
{
    TestSprache sprache(1);
    auto& t = erzeuge<THT_Temp16>("THT_Temp16");
    EXPECT_EQ(t.Name, QStringLiteral("B+B\rtemperature system"));
    EXPECT_EQ(t.InputAnz(), 20);
    EXPECT_EQ(t.InKurzName(19), QStringLiteral("T20"));
    auto* dlg = new BoardKonfigSkript;
    // The driver's pointer takes the dialog over, so the test must not delete it.
    t.KonfigDlg.reset(dlg);
    t.getKonfigData();
    EXPECT_EQ(t.ChannelInt, 20);
    t.ChannelInt = 64;
    t.setKonfigData();
    EXPECT_EQ(t.InputAnz(), 64);
    EXPECT_EQ(t.InPinName(63), QStringLiteral("Sensor 64"));
    THT_Feuchte f;
    EXPECT_EQ(f.InKurzName(1), QStringLiteral("H"));
    EXPECT_EQ(f.Name, QStringLiteral("HYGROSENS"));
    THT_Wetter w;
    EXPECT_EQ(w.InPinName(8), QStringLiteral("Air pressure [Pa]"));
    EXPECT_EQ(w.Praefix(), QStringLiteral("HSW"));
}

} // namespace
