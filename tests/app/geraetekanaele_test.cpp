// The shipped hardware table against the driver classes themselves: each row's obsolete mark is
// the one its drivers give themselves, and its channel counts are what their pins can carry, so
// the table cannot drift from the drivers it lists.

#include "app/klassenanmeldung.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "hardware/iointerface.h"
#include "hwlist/geraetequelle.h"

#include <gtest/gtest.h>

namespace {

// A driver's pins by direction and kind. A pin is digital when the driver says so (ptDigital),
// analogue when it carries a temperature, a range the user sets or one below zero (no logic
// level is negative), and of either kind when it is a plain value pin the driver does not type
// (a 0..5 V line may be a logic level or a reading).
struct TPinZahl {
    int eingaenge = 0; // pins the device delivers to the circuit
    int ausgaenge = 0; // pins the circuit sets on the device
    int digitalEin = 0, digitalAus = 0;
    int analogEin = 0, analogAus = 0;
    void operator+=(const TPinZahl& z)
    {
        eingaenge += z.eingaenge;
        ausgaenge += z.ausgaenge;
        digitalEin += z.digitalEin;
        digitalAus += z.digitalAus;
        analogEin += z.analogEin;
        analogAus += z.analogAus;
    }
};

// The pins of a driver as a placed component has them (its default configuration).
TPinZahl pinZahl(const TIOInterface& d)
{
    TPinZahl z;
    for (const auto& port : d.PortListe)
        for (const auto& pin : port->PinListe) {
            const bool aus = pin->Direction == pdOutput;
            ++(aus ? z.ausgaenge : z.eingaenge);
            if (pin->PinType == ptDigital)
                ++(aus ? z.digitalAus : z.digitalEin);
            else if (pin->PinType == ptTemperature || pin->Einstellbar || pin->LowValue < 0)
                ++(aus ? z.analogAus : z.analogEin);
        }
    return z;
}

// A cell's count; "#" (depends on the device type) and empty count nothing.
int zahl(const TGeraet& g, TFeld f)
{
    bool ok = false;
    const int n = g[f].toInt(&ok);
    return ok ? n : 0;
}

TEST(GeraeteQuelle, ChannelCountsAndObsoleteMarkFollowTheDriverClasses)
{
    RegisterAlleKlassen();
    std::vector<TGeraeteQuelle> quelle;
    QString fehler;
    ASSERT_TRUE(leseGeraeteQuelle(TESSEL_GERAETE_QUELLE, quelle, fehler)) << fehler.toStdString();
    ASSERT_GT(quelle.size(), 200u);
    const TFeld kanaele[] = {TFeld::DI, TFeld::DO, TFeld::PIO, TFeld::AI, TFeld::AO, TFeld::REL, TFeld::COUNT};
    for (const TGeraeteQuelle& q : quelle) {
        const TGeraet& g = q.geraet;
        const std::string zeile = "line " + std::to_string(q.zeile) + " (" + g[TFeld::BORD].toStdString() + ")";
        bool alleVeraltet = true;
        TPinZahl pins;
        for (const QString& k : q.klassen) {
            const std::unique_ptr<TBauteil> b = ErzeugeBauteil(k);
            const auto* hw = dynamic_cast<const TBTHardware*>(b.get());
            ASSERT_TRUE(hw && hw->Hardware) << zeile << ": " << k.toStdString();
            alleVeraltet = alleVeraltet && hw->Hardware->Veraltet;
            pins += pinZahl(*hw->Hardware);
        }
        // Obsolete exactly when the drivers say so of themselves.
        EXPECT_EQ(g.veraltet(), alleVeraltet) << zeile << ": ALT should be " << (alleVeraltet ? "1" : "empty");

        bool jeNachTyp = false, benannt = !g[TFeld::OTHER].isEmpty();
        for (TFeld f : kanaele) {
            jeNachTyp = jeNachTyp || g[f] == QLatin1String("#");
            benannt = benannt || !g[f].isEmpty();
        }
        // Empty reads "not available" and the list's filters hide the row: a device whose driver
        // has pins names its channels, or the functions it offers instead.
        if (pins.eingaenge + pins.ausgaenge > 0) {
            EXPECT_TRUE(benannt) << zeile << ": the driver has " << pins.eingaenge << " inputs and " << pins.ausgaenge
                                 << " outputs, the row names none";
        }
        if (jeNachTyp)
            continue; // a library family: the channels depend on the device chosen in the dialog
        // Upper bound: no more channels than the pins can carry, and of a kind they can be; a
        // programmable line is both an input and an output.
        const int di = zahl(g, TFeld::DI), dout = zahl(g, TFeld::DO), pio = zahl(g, TFeld::PIO);
        const int ai = zahl(g, TFeld::AI), ao = zahl(g, TFeld::AO), rel = zahl(g, TFeld::REL), cnt = zahl(g, TFeld::COUNT);
        const int entwederEin = pins.eingaenge - pins.digitalEin - pins.analogEin;
        const int entwederAus = pins.ausgaenge - pins.digitalAus - pins.analogAus;
        EXPECT_LE(di + ai + cnt + pio, pins.eingaenge) << zeile << ": DI + AI + COUNT + PIO";
        EXPECT_LE(dout + ao + rel + pio, pins.ausgaenge) << zeile << ": DO + AO + REL + PIO";
        EXPECT_LE(ai, pins.analogEin + entwederEin) << zeile << ": AI claims digital inputs";
        EXPECT_LE(ao, pins.analogAus + entwederAus) << zeile << ": AO claims digital outputs";
        EXPECT_LE(di + pio, pins.digitalEin + entwederEin) << zeile << ": DI + PIO claim analogue inputs";
        EXPECT_LE(dout + pio + rel, pins.digitalAus + entwederAus) << zeile << ": DO + PIO + REL claim analogue outputs";
        // Lower bound: a kind the driver has is named, so the list's filter for it finds the
        // device. A row that names only functions
        // (OTHER) is a protocol or library family whose pins are no channels. A counter's
        // reset lines belong to the counter.
        if (di + dout + pio + ai + ao + rel + cnt == 0)
            continue;
        if (pins.analogEin > 0)
            EXPECT_GT(ai, 0) << zeile << ": " << pins.analogEin << " analogue inputs hidden";
        if (pins.analogAus > 0)
            EXPECT_GT(ao, 0) << zeile << ": " << pins.analogAus << " analogue outputs hidden";
        if (pins.digitalEin > 0)
            EXPECT_GT(di + pio, 0) << zeile << ": " << pins.digitalEin << " digital inputs hidden";
        if (pins.digitalAus > 0)
            EXPECT_GT(dout + pio + rel + cnt, 0) << zeile << ": " << pins.digitalAus << " digital outputs hidden";
    }
}

} // namespace

