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

struct TPinZahl {
    int eingaenge = 0; // pins the device delivers to the circuit
    int ausgaenge = 0; // pins the circuit sets on the device
};

// The pins of a driver as a placed component has them (its default configuration).
TPinZahl pinZahl(const TIOInterface& d)
{
    TPinZahl z;
    for (const auto& port : d.PortListe)
        for (const auto& pin : port->PinListe)
            ++(pin->Direction == pdOutput ? z.ausgaenge : z.eingaenge);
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
            const TPinZahl z = pinZahl(*hw->Hardware);
            pins.eingaenge += z.eingaenge;
            pins.ausgaenge += z.ausgaenge;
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
        if (pins.eingaenge + pins.ausgaenge > 0)
            EXPECT_TRUE(benannt) << zeile << ": the driver has " << pins.eingaenge << " inputs and " << pins.ausgaenge
                                 << " outputs, the row names none";
        if (jeNachTyp)
            continue; // a library family: the channels depend on the device chosen in the dialog
        // No more channels than the pins can carry; a programmable line is both.
        const int rein = zahl(g, TFeld::DI) + zahl(g, TFeld::AI) + zahl(g, TFeld::COUNT) + zahl(g, TFeld::PIO);
        const int raus = zahl(g, TFeld::DO) + zahl(g, TFeld::AO) + zahl(g, TFeld::REL) + zahl(g, TFeld::PIO);
        EXPECT_LE(rein, pins.eingaenge) << zeile << ": DI + AI + COUNT + PIO";
        EXPECT_LE(raus, pins.ausgaenge) << zeile << ": DO + AO + REL + PIO";
    }
}

} // namespace
