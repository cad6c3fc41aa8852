// The shipped hardware table against the driver classes themselves: each row's obsolete mark is
// the one its drivers give themselves, and its channel counts are what their pins can carry, so
// the table cannot drift from the drivers it lists. The check is proved by rows put back wrong:
// each must fail it.

#include "app/klassenanmeldung.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "hardware/iointerface.h"
#include "hwlist/geraetequelle.h"

#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// A driver's pins by what they can be. A line whose direction the user sets is a programmable
// line (PIO) whatever direction it has now, and may be an analogue input as well (a flexible
// line); a driver that gives such a line a read and a write pin names both alike. Any other pin
// is of the kind its port describes (TIOPort::KanalArt), which a driver sets where its pins'
// type leaves it open; else digital when the driver types it so (ptDigital), analogue when it
// carries a temperature, a range the user sets or one below zero (no logic level is negative),
// and of either kind when it is a plain value pin nothing describes (a 0..5 V line may be a
// logic level or a reading).
struct TPinZahl {
    int eingaenge = 0; // pins of one direction that the device delivers to the circuit
    int ausgaenge = 0; // pins of one direction that the circuit sets on the device
    int digitalEin = 0, digitalAus = 0;
    int analogEin = 0, analogAus = 0;
    int waehlbar = 0; // lines of programmable direction
    void operator+=(const TPinZahl& z)
    {
        eingaenge += z.eingaenge;
        ausgaenge += z.ausgaenge;
        digitalEin += z.digitalEin;
        digitalAus += z.digitalAus;
        analogEin += z.analogEin;
        analogAus += z.analogAus;
        waehlbar += z.waehlbar;
    }
};

TKanalArt kanalArt(const TIOPort& port, const TPin& pin)
{
    if (port.KanalArt != TKanalArt::NachPin)
        return port.KanalArt;
    if (pin.PinType == ptDigital)
        return TKanalArt::Digital;
    if (pin.PinType == ptTemperature || pin.Einstellbar || pin.LowValue < 0)
        return TKanalArt::Analog;
    return TKanalArt::NachPin;
}

// The pins of a driver as a placed component has them (its default configuration).
TPinZahl pinZahl(const TIOInterface& d)
{
    TPinZahl z;
    QSet<QString> linien;
    for (const auto& port : d.PortListe)
        for (const auto& pin : port->PinListe) {
            if (d.RichtungWaehlbar(*pin) || port->RichtungWaehlbar(*pin)) {
                linien.insert(pin->KurzName);
                continue;
            }
            const bool aus = pin->Direction == pdOutput;
            ++(aus ? z.ausgaenge : z.eingaenge);
            const TKanalArt art = kanalArt(*port, *pin);
            if (art == TKanalArt::Digital)
                ++(aus ? z.digitalAus : z.digitalEin);
            else if (art == TKanalArt::Analog)
                ++(aus ? z.analogAus : z.analogEin);
        }
    z.waehlbar = int(linien.size());
    return z;
}

// A cell's count; "#" (depends on the device type) and empty count nothing.
int zahl(const TGeraet& g, TFeld f)
{
    bool ok = false;
    const int n = g[f].toInt(&ok);
    return ok ? n : 0;
}

// What is wrong with a row against its drivers' pins; nothing when it follows them both ways.
QStringList zeilenFehler(const TGeraet& g, const TPinZahl& pins)
{
    QStringList fehler;
    auto pruefe = [&](bool gut, const QString& text) {
        if (!gut)
            fehler << text;
    };
    const TFeld kanaele[] = {TFeld::DI, TFeld::DO, TFeld::PIO, TFeld::AI, TFeld::AO, TFeld::REL, TFeld::COUNT};
    bool jeNachTyp = false, benannt = !g[TFeld::OTHER].isEmpty();
    for (TFeld f : kanaele) {
        jeNachTyp = jeNachTyp || g[f] == QLatin1String("#");
        benannt = benannt || !g[f].isEmpty();
    }
    // Empty reads "not available" and the list's filters hide the row: a device whose driver
    // has pins names its channels, or the functions it offers instead.
    const int allePins = pins.eingaenge + pins.ausgaenge + pins.waehlbar;
    pruefe(allePins == 0 || benannt, QStringLiteral("the driver has %1 pins, the row names none").arg(allePins));
    if (jeNachTyp)
        return fehler; // a library family: the channels depend on the device chosen in the dialog
    const int di = zahl(g, TFeld::DI), dout = zahl(g, TFeld::DO), pio = zahl(g, TFeld::PIO);
    const int ai = zahl(g, TFeld::AI), ao = zahl(g, TFeld::AO), rel = zahl(g, TFeld::REL), cnt = zahl(g, TFeld::COUNT);
    // Lines whose direction the user sets are PIO, all of them: the list then finds the device
    // under IN, OUT and Progr. IN/OUT.
    pruefe(pio >= pins.waehlbar, QStringLiteral("PIO %1, lines of programmable direction %2").arg(pio).arg(pins.waehlbar));
    // A row that names only functions (OTHER) is a protocol or library family whose pins are no
    // channels.
    if (di + dout + pio + ai + ao + rel + cnt == 0)
        return fehler;
    // Upper bound: no more channels than the pins can carry, and of a kind they can be. A line
    // the driver marks as programmable counts as PIO and may count as AI too (a flexible line);
    // any further PIO line is one a driver shows as an input and an output pin of its own.
    const int weitere = std::max(0, pio - pins.waehlbar);
    const int entwederEin = pins.eingaenge - pins.digitalEin - pins.analogEin;
    const int entwederAus = pins.ausgaenge - pins.digitalAus - pins.analogAus;
    pruefe(di + ai + cnt + weitere <= pins.eingaenge + pins.waehlbar,
           QStringLiteral("DI + AI + COUNT + PIO %1, inputs %2").arg(di + ai + cnt + weitere).arg(pins.eingaenge + pins.waehlbar));
    pruefe(dout + ao + rel + weitere <= pins.ausgaenge,
           QStringLiteral("DO + AO + REL + PIO %1, outputs %2").arg(dout + ao + rel + weitere).arg(pins.ausgaenge));
    pruefe(ai <= pins.analogEin + entwederEin + pins.waehlbar, QStringLiteral("AI claims digital inputs"));
    pruefe(ao <= pins.analogAus + entwederAus, QStringLiteral("AO claims digital outputs"));
    pruefe(di + weitere <= pins.digitalEin + entwederEin, QStringLiteral("DI + PIO claim analogue inputs"));
    pruefe(dout + rel + weitere <= pins.digitalAus + entwederAus, QStringLiteral("DO + REL + PIO claim analogue outputs"));
    // Lower bound: every kind the driver types is named, so the list's filter for it finds the
    // device (a counter takes its value pin; its set and reset lines belong to it). Untyped
    // pins bound nothing here: a gate, a mode or a clock input is no channel.
    pruefe(pins.analogEin == 0 || ai > 0, QStringLiteral("%1 analogue inputs hidden").arg(pins.analogEin));
    pruefe(pins.analogAus == 0 || ao > 0, QStringLiteral("%1 analogue outputs hidden").arg(pins.analogAus));
    pruefe(pins.digitalEin == 0 || di + cnt + pio > 0, QStringLiteral("%1 digital inputs hidden").arg(pins.digitalEin));
    pruefe(pins.digitalAus == 0 || dout + rel + cnt + pio > 0,
           QStringLiteral("%1 digital outputs hidden").arg(pins.digitalAus));
    return fehler;
}

struct TQuelle {
    std::vector<TGeraeteQuelle> zeilen;
    std::map<int, TPinZahl> pins; // by line
    std::map<int, bool> veraltet; // the drivers' own mark, by line
};

const TQuelle& quelle()
{
    static const TQuelle q = [] {
        RegisterAlleKlassen();
        TQuelle q;
        QString fehler;
        if (!leseGeraeteQuelle(TESSEL_GERAETE_QUELLE, q.zeilen, fehler))
            ADD_FAILURE() << fehler.toStdString();
        for (const TGeraeteQuelle& z : q.zeilen) {
            bool alle = true;
            TPinZahl pins;
            for (const QString& k : z.klassen) {
                const std::unique_ptr<TBauteil> b = ErzeugeBauteil(k);
                const auto* hw = dynamic_cast<const TBTHardware*>(b.get());
                if (!hw || !hw->Hardware) {
                    ADD_FAILURE() << "line " << z.zeile << ": " << k.toStdString() << " makes no driver";
                    continue;
                }
                alle = alle && hw->Hardware->Veraltet;
                pins += pinZahl(*hw->Hardware);
            }
            q.pins[z.zeile] = pins;
            q.veraltet[z.zeile] = alle;
        }
        return q;
    }();
    return q;
}

std::string zeilenName(const TGeraeteQuelle& z)
{
    return "line " + std::to_string(z.zeile) + " (" + z.geraet[TFeld::BORD].toStdString() + ")";
}

TEST(GeraeteQuelle, ChannelCountsAndObsoleteMarkFollowTheDriverClasses)
{
    const TQuelle& q = quelle();
    ASSERT_GT(q.zeilen.size(), 200u);
    for (const TGeraeteQuelle& z : q.zeilen) {
        // Obsolete exactly when the drivers say so of themselves.
        const bool alt = q.veraltet.at(z.zeile);
        EXPECT_EQ(z.geraet.veraltet(), alt) << zeilenName(z) << ": ALT should be " << (alt ? "1" : "empty");
        const QStringList fehler = zeilenFehler(z.geraet, q.pins.at(z.zeile));
        EXPECT_TRUE(fehler.isEmpty()) << zeilenName(z) << ": " << fehler.join(QStringLiteral("; ")).toStdString();
    }
}

// Rows put back as they stood before they followed their drivers, and rows that name
// programmable lines by the direction they have when placed: each must fail the check above.
// Cells: DI, DO, PIO, AI, AO, REL, COUNT. The fischertechnik, H-TRONIC and Thermik rows hide
// pins that are untyped and known only by their ports' description.
TEST(GeraeteQuelle, EveryRowPutBackWrongFailsTheCheck)
{
    const struct {
        const char* klasse;
        const char* zellen[7];
    } falsch[] = {
        {"TLTC2400", {"1", "", "", "", "", "", ""}},            // its reading named a digital input
        {"TRoboInterface", {"32", "32", "", "", "", "", "6"}},  // its analogue inputs hidden
        {"TLabJack_U3", {"4", "", "", "", "2", "", "4"}},       // its flexible lines hidden
        {"TLabJack_U3", {"4", "", "", "16", "2", "", "4"}},     // its lines named by their default direction
        {"TLabJack_UE9", {"23", "", "", "14", "2", "", ""}},    // the same
        {"TLabJack_UE9_Timer_Counter", {"8", "15", "", "14", "2", "", "8"}},
        {"TME4600", {"32", "", "", "4", "", "", ""}},           // its outputs hidden, its ports by direction
        {"TME4600", {"32", "", "", "4", "4", "", ""}},          // its ports named by their default direction
        {"TPMD1608", {"", "", "", "8", "", "", "1"}},           // its lines hidden
        {"TPMD1608", {"8", "", "", "8", "", "", "1"}},          // named by their default direction
        {"TPMD_31xx", {"8", "", "", "", "", "", "1"}},          // its analogue outputs hidden
        {"TPMD_RL5201", {"8", "", "", "10", "", "", ""}},       // named by their default direction
        {"TQUIRBA_Pinnix_NET", {"18", "", "", "6", "", "", ""}},
        {"TQUIRBA_Modrix", {"", "", "12", "", "6", "", ""}},    // claims outputs, hides its inputs
        {"TADC_Anabo", {"", "", "", "10", "", "", ""}},         // its digital input hidden
        {"TSerai18", {"1", "", "", "", "", "", ""}},            // its reading named a digital input
        {"TPSVC", {"", "1", "", "1", "", "", ""}},              // its set values and switches hidden
        {"TFT_Intelligent", {"8", "", "", "2", "", "", ""}},     // its motor outputs hidden
        {"TFT_IntelligentExtension", {"16", "", "", "2", "", "", ""}},
        {"THTronic_HB628", {"", "", "", "8", "", "", ""}},      // its digital outputs hidden
        {"TQUIRBA_ThermikNET", {"", "12", "", "", "", "", ""}}, // its analogue inputs hidden
        {"TQUIRBA_Thermik", {"", "12", "", "", "", "", ""}},
    };
    const TQuelle& q = quelle();
    const TFeld spalten[] = {TFeld::DI, TFeld::DO, TFeld::PIO, TFeld::AI, TFeld::AO, TFeld::REL, TFeld::COUNT};
    for (const auto& f : falsch) {
        const auto z = std::find_if(q.zeilen.begin(), q.zeilen.end(),
                                    [&](const TGeraeteQuelle& z) { return z.klassen.contains(QLatin1String(f.klasse)); });
        ASSERT_NE(z, q.zeilen.end()) << f.klasse;
        TGeraet g = z->geraet;
        for (size_t i = 0; i < std::size(spalten); ++i)
            g.zelle[size_t(spalten[i])] = QString::fromLatin1(f.zellen[i]);
        EXPECT_FALSE(zeilenFehler(g, q.pins.at(z->zeile)).isEmpty()) << f.klasse << " put back wrong passes";
    }
}

} // namespace
