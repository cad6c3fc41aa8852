// The shipped hardware table against the driver classes themselves: each row's obsolete mark is
// the one its drivers give themselves, and its channel counts are exactly what their pins carry,
// kind by kind, so the table cannot drift from the drivers it lists. The check is proved by rows
// put back wrong: each must fail it.

#include "app/klassenanmeldung.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "drivers/daq/bmc.h"
#include "drivers/daq/meids.h"
#include "drivers/daq/ulfunktion.h"
#include "hardware/iointerface.h"
#include "hwlist/geraetequelle.h"

#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>

namespace {

// The channel columns, in the table's order.
constexpr std::array<TFeld, 7> kSpalten = {TFeld::DI, TFeld::DO, TFeld::PIO, TFeld::AI,
                                           TFeld::AO, TFeld::REL, TFeld::COUNT};
enum TSpalte : int { DI, DO, PIO, AI, AO, REL, CNT };

// A device's channels by column, from its drivers' pins as a placed component has them; and
// the kinds its drivers can have in any device type their dialogs offer.
struct TKanaele {
    std::array<int, 7> zahl{};
    std::array<bool, 7> moeglich{};
    QStringList fehler; // pins nothing describes, or described as what they cannot be
    void operator+=(const TKanaele& k)
    {
        for (size_t i = 0; i < zahl.size(); ++i) {
            zahl[i] += k.zahl[i];
            moeglich[i] = moeglich[i] || k.moeglich[i];
        }
        fehler << k.fehler;
    }
};

// A line whose direction the user sets counts once as PIO whatever direction it has now (a
// driver may show it as an input and an output pin of one short name), and as AI too where it
// can be an analogue input. Any other pin counts by the kind its port describes.
TKanaele kanaele(const QString& klasse, const TIOInterface& d)
{
    TKanaele k;
    QSet<QString> linien, analogeLinien;
    for (const auto& port : d.PortListe)
        for (int i = 0; i < int(port->PinListe.size()); ++i) {
            const TPin& pin = *port->PinListe[size_t(i)];
            const TKanalArt art = port->KanalArtVon(i);
            const bool ein = pin.Direction == pdInput;
            const QString name = klasse + QLatin1String(": ") + port->Name + QLatin1String(" / ") + pin.Name;
            if (d.RichtungWaehlbar(pin) || port->RichtungWaehlbar(pin)) {
                if (art != TKanalArt::Digital && art != TKanalArt::Analog)
                    k.fehler << name + QLatin1String(" is a line of programmable direction, neither digital nor analogue");
                linien.insert(pin.KurzName);
                if (art == TKanalArt::Analog && ein)
                    analogeLinien.insert(pin.KurzName);
                continue;
            }
            switch (art) {
            case TKanalArt::NachPin:
                k.fehler << name + QLatin1String(" is described by nothing");
                break;
            case TKanalArt::Digital:
                ++k.zahl[ein ? DI : DO];
                break;
            case TKanalArt::Analog:
                ++k.zahl[ein ? AI : AO];
                break;
            case TKanalArt::Relais:
                if (ein)
                    k.fehler << name + QLatin1String(" is a relay, but an input");
                ++k.zahl[REL];
                break;
            case TKanalArt::Zaehler:
                if (!ein)
                    k.fehler << name + QLatin1String(" is a counter, but an output");
                ++k.zahl[CNT];
                break;
            case TKanalArt::Kein:
                break;
            }
        }
    k.zahl[PIO] = int(linien.size());
    k.zahl[AI] += int(analogeLinien.size());
    for (size_t i = 0; i < k.zahl.size(); ++i)
        k.moeglich[i] = k.zahl[i] > 0;
    return k;
}

// Library drivers whose dialog chooses what their pins are (a function, a sub-device type): each
// choice in turn. Their rows say "#" for every kind some choice gives.
struct TGeraetetypen {
    const char* klasse;
    int anzahl;
    std::function<void(TIOInterface&, int)> waehle;
};
const TGeraetetypen kGeraetetypen[] = {
    {"TBMC_LIBADX", LibFunctionAnzahl, [](TIOInterface& d, int i) { static_cast<TBMC_LIBADX&>(d).SetLibFunction(i); }},
    {"TULInterface", ftULAnzahl,
     [](TIOInterface& d, int i) { static_cast<TULInterface&>(d).FunctionPort->setFunctionType(i); }},
    {"TIDSInterface", 6,
     [](TIOInterface& d, int i) {
         TIDSPort& p = *static_cast<TIDSInterface&>(d).IDS_Port;
         p.SubDeviceType = ids::AO + i; // AO, AI, DIO, DO, DI, CTR
         p.SetNumChannels(2);
     }},
};

// The channels of a placed driver, and the kinds it can have over its device types.
TKanaele treiberKanaele(const QString& klasse, TIOInterface& d)
{
    TKanaele k = kanaele(klasse, d);
    for (const TGeraetetypen& t : kGeraetetypen)
        if (klasse == QLatin1String(t.klasse))
            for (int i = 0; i < t.anzahl; ++i) {
                t.waehle(d, i);
                const TKanaele typ = kanaele(klasse, d);
                k.fehler << typ.fehler;
                for (size_t c = 0; c < k.moeglich.size(); ++c)
                    k.moeglich[c] = k.moeglich[c] || typ.moeglich[c];
            }
    return k;
}

// What is wrong with a row against its drivers' channels; nothing when it follows them both
// ways. A count is a positive number, equal to the drivers' count of its kind; empty is none.
// A row with "#" (depends on the device type) is a library family whose channels the dialog
// chooses: it marks every kind its drivers can have with "#" and leaves the others empty.
QStringList zeilenFehler(const TGeraet& g, const TKanaele& k)
{
    QStringList fehler = k.fehler;
    bool jeNachTyp = false;
    for (TFeld f : kSpalten)
        jeNachTyp = jeNachTyp || g[f] == QLatin1String("#");
    for (size_t i = 0; i < kSpalten.size(); ++i) {
        const QString& zelle = g[kSpalten[i]];
        const int n = k.zahl[i];
        const QString spalte = QString::fromLatin1(feldName(kSpalten[i]));
        if (jeNachTyp) {
            if (zelle != (k.moeglich[i] ? QLatin1String("#") : QLatin1String("")))
                fehler << QStringLiteral("%1 \"%2\", the drivers' device types %3 such channels")
                              .arg(spalte, zelle, k.moeglich[i] ? QStringLiteral("have") : QStringLiteral("have no"));
            continue;
        }
        bool zahl = true;
        const int wert = zelle.isEmpty() ? 0 : zelle.toInt(&zahl);
        if (!zahl || wert < 0 || (wert == 0 && !zelle.isEmpty()))
            fehler << QStringLiteral("%1 \"%2\" is no count").arg(spalte, zelle);
        else if (wert != n)
            fehler << QStringLiteral("%1 %2, the drivers have %3").arg(spalte).arg(wert).arg(n);
    }
    return fehler;
}

struct TQuelle {
    std::vector<TGeraeteQuelle> zeilen;
    std::map<int, TKanaele> kanaele; // by line
    std::map<int, bool> veraltet;    // the drivers' own mark, by line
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
            TKanaele k;
            for (const QString& klasse : z.klassen) {
                const std::unique_ptr<TBauteil> b = ErzeugeBauteil(klasse);
                auto* hw = dynamic_cast<TBTHardware*>(b.get());
                if (!hw || !hw->Hardware) {
                    ADD_FAILURE() << "line " << z.zeile << ": " << klasse.toStdString() << " makes no driver";
                    continue;
                }
                alle = alle && hw->Hardware->Veraltet;
                k += treiberKanaele(klasse, *hw->Hardware);
            }
            q.kanaele[z.zeile] = k;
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
        const QStringList fehler = zeilenFehler(z.geraet, q.kanaele.at(z.zeile));
        EXPECT_TRUE(fehler.isEmpty()) << zeilenName(z) << ": " << fehler.join(QStringLiteral("; ")).toStdString();
    }
}

// A row with its channel cells (DI, DO, PIO, AI, AO, REL, COUNT) replaced.
TGeraet mitZellen(TGeraet g, const std::array<QString, 7>& zellen)
{
    for (size_t i = 0; i < kSpalten.size(); ++i)
        g.zelle[size_t(kSpalten[i])] = zellen[i];
    return g;
}

std::array<QString, 7> zellenVon(const TGeraet& g)
{
    std::array<QString, 7> z;
    for (size_t i = 0; i < kSpalten.size(); ++i)
        z[i] = g[kSpalten[i]];
    return z;
}

// Rows put back as they stood before they followed their drivers: each must fail the check
// above. Cells: DI, DO, PIO, AI, AO, REL, COUNT.
TEST(GeraeteQuelle, EveryRowPutBackWrongFailsTheCheck)
{
    const struct {
        const char* klasse;
        std::array<const char*, 7> zellen;
    } falsch[] = {
        // Counts lowered, kinds hidden or put in the wrong column, as earlier checks let them pass.
        {"TLabJack_U3", {"", "", "20", "1", "2", "", "4"}},     // its sixteen flexible lines' analogue side
        {"TLabJack_U6", {"", "", "20", "1", "2", "", "6"}},     // fourteen inputs and its temperature
        {"TPMD_31xx", {"", "", "8", "", "1", "", "1"}},         // sixteen analogue outputs
        {"TK8000", {"1", "1", "", "4", "9", "", ""}},           // sixteen outputs read back
        {"TK8000", {"", "", "16", "4", "9", "", ""}},          // their direction is fixed
        {"TELVInterface", {"16", "", "", "", "", "", ""}},      // its outputs hidden
        {"TCSI7002", {"8", "", "", "", "", "", ""}},            // its relays hidden
        {"TQUIRBA_Sidebox_NET", {"", "7", "", "6", "", "", ""}}, // its six digital inputs as analogue
        {"TOak_Relais", {"", "4", "", "", "", "", ""}},         // relays as digital outputs
        {"TUDA7", {"", "8", "", "", "", "", ""}},               // analogue outputs as digital
        // Older rows.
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
        {"TPSVC", {"", "1", "", "1", "", "", ""}},              // its set values hidden
        {"TFT_Intelligent", {"8", "", "", "2", "", "", ""}},     // its motor outputs hidden
        {"TFT_IntelligentExtension", {"16", "", "", "2", "", "", ""}},
        {"THTronic_HB628", {"", "", "", "8", "", "", ""}},      // its digital outputs hidden
        {"TQUIRBA_ThermikNET", {"", "12", "", "", "", "", ""}}, // its analogue inputs hidden
        {"TQUIRBA_Thermik", {"", "12", "", "", "", "", ""}},
    };
    const TQuelle& q = quelle();
    for (const auto& f : falsch) {
        const auto z = std::find_if(q.zeilen.begin(), q.zeilen.end(),
                                    [&](const TGeraeteQuelle& z) { return z.klassen.contains(QLatin1String(f.klasse)); });
        ASSERT_NE(z, q.zeilen.end()) << f.klasse;
        std::array<QString, 7> zellen;
        for (size_t i = 0; i < zellen.size(); ++i)
            zellen[i] = QString::fromLatin1(f.zellen[i]);
        EXPECT_FALSE(zeilenFehler(mitZellen(z->geraet, zellen), q.kanaele.at(z->zeile)).isEmpty())
            << f.klasse << " put back wrong passes";
    }
}

// Every row of every maker put back wrong in each way a row can be: a count lowered or raised, a
// kind hidden, claimed or moved to another column. Each must fail the check.
TEST(GeraeteQuelle, EveryRowWithACountOrAKindChangedFailsTheCheck)
{
    const TQuelle& q = quelle();
    for (const TGeraeteQuelle& z : q.zeilen) {
        const std::array<QString, 7> richtig = zellenVon(z.geraet);
        const bool jeNachTyp = std::find(richtig.begin(), richtig.end(), QLatin1String("#")) != richtig.end();
        const TKanaele& k = q.kanaele.at(z.zeile);
        auto pruefe = [&](const std::array<QString, 7>& zellen, const std::string& wie) {
            EXPECT_FALSE(zeilenFehler(mitZellen(z.geraet, zellen), k).isEmpty()) << zeilenName(z) << " " << wie << " passes";
        };
        for (size_t i = 0; i < richtig.size(); ++i) {
            const std::string spalte = feldName(kSpalten[i]);
            auto geaendert = [&](size_t c, const QString& wert) {
                std::array<QString, 7> zellen = richtig;
                zellen[c] = wert;
                return zellen;
            };
            if (richtig[i].isEmpty()) {
                pruefe(geaendert(i, jeNachTyp ? QStringLiteral("#") : QStringLiteral("1")), spalte + " claimed");
                continue;
            }
            pruefe(geaendert(i, QString()), spalte + " hidden");
            if (!jeNachTyp) {
                const int n = richtig[i].toInt();
                pruefe(geaendert(i, n > 1 ? QString::number(n - 1) : QString()), spalte + " lowered");
                pruefe(geaendert(i, QString::number(n + 1)), spalte + " raised");
            }
            for (size_t j = 0; j < richtig.size(); ++j)
                if (richtig[j].isEmpty()) {
                    std::array<QString, 7> zellen = geaendert(i, QString());
                    zellen[j] = richtig[i];
                    pruefe(zellen, spalte + " moved to " + feldName(kSpalten[j]));
                }
        }
    }
}

} // namespace
