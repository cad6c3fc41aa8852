#include "drivers/serialdev/motech.h"

#include "base/translate.h"

#include <charconv>
#include <cstring>
#include <climits>
#include <cmath>
#include <span>

namespace {

constexpr uint32_t wertPause = 100;
constexpr uint32_t schalterPause = 80;
constexpr uint32_t abfragePause = 150;
constexpr long double lpsUnbekannt = 2147483647.0L;

struct TLPSWert {
    int Pin;
    const char* Befehl;
    int Stellen; // the supply's resolution: 10 mV, 1 mA
};
constexpr TLPSWert lpsWerte[4] = {{0, "VSET1 ", 2}, {1, "VSET2 ", 2}, {3, "ISET1 ", 3}, {4, "ISET2 ", 3}};

struct TLPSPin {
    const char* De;
    const char* En;
    const char* Fr;
    const char* Kurz;
    float Hoch;
};
constexpr TLPSPin steuerPins[] = {
    {"Spannung V1(+)", "Voltage V1(+)", "Tension V1(+)", "V1+", 30},
    {"Spannung V2(-)", "Voltage V2(-)", "Tension V2(-)", "V2-", 30},
    {"Ausgänge ein/aus", "Output Enable", "Sortie activée", "OE", 5},
    {"Strom I1", "Current I1", "Courant I1", "I1+", 2.5},
    {"Strom I2", "Current I2", "Courant I2", "I2-", 2.5},
    {"Tracking K1", "Tracking CH1", "Tracking CH1", "TR1", 5},
    {"Tracking K2", "Tracking CH2", "Tracking CH2", "TR2", 5},
    {"Digitalausgang 3.3 V", "Digital voltage 3.3 V", "Tension digitale 3.3 V", "VD3", 5},
    {"Digitalausgang 5 V", "Digital voltage 5 V", "Tension digitale 5 V", "VD5", 5},
    {"Signalton ein/aus", "Beeper enable", "Bip activé", "BPE", 5},
    {"CC Kompens. ein/aus", "CC output compensation", "Compensation sortie CC", "LOW", 5},
};
constexpr TLPSPin statusPins[] = {
    {"Spannung V1(+)", "Voltage V1(+)", "Tension V1(+)", "V1+", 30},
    {"Spannung V2(-)", "Voltage V2(-)", "Tension V2(-)", "V2-", 30},
    {"CC/CV Modus K1", "CC/CV Mode CH1", "CC/CV Mode CH1", "CC1", 5},
    {"CC/CV Modus K2", "CC/CV Mode CH2", "CC/CV Mode CH2", "CC2", 5},
    {"Tracking K1", "Tracking CH1", "Tracking CH1", "TR1", 5},
    {"Tracking K2", "Tracking CH2", "Tracking CH2", "TR2", 5},
    {"Digitalausgang ein/aus", "Digital output enabled", "Sortie digital activée", "VDE", 5},
    {"Digitalausgang 3.3 V/5 V", "Digital voltage 3.3 V/5 V", "Tension digitale 3.3 V/5 V", "VD3", 5},
    {"Ausgang ein/aus", "Output enabled", "Sortie activée", "OE", 5},
    {"Digital Überlast", "Digital overload", "Surcharge digitale", "DOL", 5},
    {"Lüfter ein/aus", "Fan on/off", "Ventilateur on/off", "FAN", 5},
    {"Signalton ein/aus", "Beeper enabled", "Bip activé", "BPE", 5},
    {"CC Kompens. ein/aus", "CC output compensation", "Compensation sortie CC", "CCC", 5},
};

void pinsAnlegen(TIOPort& port, std::span<const TLPSPin> pins)
{
    for (const TLPSPin& p : pins)
        port.neuerPin(SprachText(p.De, p.En, p.Fr), QString::fromLatin1(p.Kurz), 0, p.Hoch, false);
}

bool hoch(const TIOPort& port, int pin) { return port.PinListe[size_t(pin)]->GetStatus() > 2.5L; }

const char* const lpsAbfragen[3] = {"VOUT1\r", "VOUT2\r", "STATUS\r"};

} // namespace

QByteArray LPSFormat(long double wert, int stellen, long double lo, long double hi)
{
    if (!(wert >= lo))
        wert = lo;
    if (wert > hi)
        wert = hi;
    char text[48];
    const auto [ende, fehler] = std::to_chars(text, text + sizeof text, double(wert), std::chars_format::fixed, stellen);
    if (fehler != std::errc())
        return QByteArrayLiteral("0");
    QByteArray s(text, int(ende - text));
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    if (s == "-0")
        s = "0";
    return s;
}

TMotech_LPS305::TMotech_LPS305()
{
    Veraltet = true;
    Name = SprachText("MOTECH LPS-300 Serie", "MOTECH LPS-300 Series", "Série MOTECH LPS-300");
    ControlPort = neuerPort(std::make_unique<TSerialPort>());
    StatusPort = neuerPort(std::make_unique<TSerialPort>());
    ControlPort->Name = SprachText("Steuerregister", "Control register", "Registre contôle");
    StatusPort->Name = SprachText("Statusregister", "Status register", "Registre état");
    pinsAnlegen(*ControlPort, steuerPins);
    pinsAnlegen(*StatusPort, statusPins);
    // The set voltages and currents and the measured voltages; the switches and flags are the
    // supply's settings and state.
    ControlPort->KanalFolge = {{2, TKanalArt::Analog}, {1, TKanalArt::Kein}, {2, TKanalArt::Analog}};
    StatusPort->KanalFolge = {{2, TKanalArt::Analog}};
    ControlPort->KanalArt = StatusPort->KanalArt = TKanalArt::Kein;
    ControlPort->setIstEingang(false);
    StatusPort->setIstEingang(true);
    Antworten.FristMs = AntwortFristMs;
    // The two voltages are bare numbers: a late one would pass for the other, so a query given
    // up is asked again until answered (Nachfrage).
    Nachfrage.FristMs = AntwortFristMs;
    Nachfrage.SpaetMs = 6 * AntwortFristMs;
    getPinListe();
    SetBasisAdresse();
}

QString TMotech_LPS305::BiboName()
{
    return SprachText("MOTECH LPS\r300 Serie", "MOTECH LPS\r300 Series", "Série 300\rMOTECH LPS");
}

void TMotech_LPS305::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br2400);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TMotech_LPS305::SimStart()
{
    TSerialBoard::SimStart();
    AusgaengeBeobachten(*ControlPort);
}

void TMotech_LPS305::PortGeoeffnet(TCate&, uint64_t)
{
    fWerte.fill(lpsUnbekannt);
    fSchalter.fill(INT32_MAX);
    fVddFaellig = false;
    ErwartetWerte = false;
    fPause.Ende();
    fZeilen.Leeren();
    fEmpfang.Vergessen();
    fBeantwortet = false;
    fGehalten = fDahinter = false;
    // A query whose replies may still come stays the supply's question: asked again first, or
    // waited for.
    if (Nachfrage.Gehalten())
        Request = Nachfrage.Frage();
}

void TMotech_LPS305::Austausch(TCate& c, uint64_t jetzt)
{
    if (fPause.Laeuft(jetzt))
        return;
    if (AktPort == 0)
        steuern(c, jetzt);
    else
        abfragen(c, jetzt);
    AktPort = AktPort == 0 ? 1 : 0;
}

void TMotech_LPS305::senden(TCate& c, const QByteArray& befehl, uint64_t jetzt, uint32_t pause)
{
    c.Write(befehl.constData(), int32_t(befehl.size()));
    fPause.Nach(jetzt, pause);
}

// One command per turn, the first changed setting in the supply's order.
void TMotech_LPS305::steuern(TCate& c, uint64_t jetzt)
{
    if (!AusgabeGemeldet && !fVddFaellig)
        return;
    const TIOPort& p = *ControlPort;
    auto wert = [&](int i) -> bool {
        const TLPSWert& w = lpsWerte[i];
        const TPin& pin = *p.PinListe[size_t(w.Pin)];
        const long double v = pin.GetStatus();
        if (std::isnan(v) || v == fWerte[size_t(i)])
            return false;
        fWerte[size_t(i)] = v;
        senden(c, w.Befehl + LPSFormat(v, w.Stellen, pin.LowValue, pin.HighValue) + '\r', jetzt, wertPause);
        return true;
    };
    auto schalter = [&](int i, int32_t s, const char* befehl) -> bool {
        if (s == fSchalter[size_t(i)])
            return false;
        fSchalter[size_t(i)] = s;
        senden(c, QByteArray(befehl) + '\r', jetzt, schalterPause);
        return true;
    };
    if (wert(0) || wert(1))
        return;
    const int32_t oe = hoch(p, 2) ? 1 : 0;
    if (schalter(0, oe, oe ? "OUT1" : "OUT0")) {
        fVddFaellig = oe == 1;
        return;
    }
    if (wert(2) || wert(3))
        return;
    const int32_t t = (hoch(p, 5) ? 1 : 0) + (hoch(p, 6) ? 2 : 0);
    if (schalter(1, t, t == 1 ? "TRACK1" : t == 2 ? "TRACK2" : "TRACK0"))
        return;
    const int32_t d = (hoch(p, 7) ? 1 : 0) + (hoch(p, 8) ? 2 : 0);
    if (fVddFaellig)
        fSchalter[2] = INT32_MAX;
    fVddFaellig = false;
    if (schalter(2, d, d == 1 ? "VDD3" : d == 2 ? "VDD5" : "VDD0"))
        return;
    const int32_t b = hoch(p, 9) ? 1 : 0;
    if (schalter(3, b, b ? "BEEP1" : "BEEP0"))
        return;
    const int32_t l = hoch(p, 10) ? 1 : 0;
    if (schalter(4, l, l ? "LOWA1" : "LOWA0"))
        return;
    AusgabeGemeldet = false;
}

void TMotech_LPS305::abfragen(TCate& c, uint64_t jetzt)
{
    using S = TNachfrage::TStand;
    // A line cut short when its query is given up is no answer.
    const S stand = FrageStand(jetzt, fZeilen.Anzahl() > 0 && !fGehalten);
    if (stand == S::Nochmal && fZeilen.Anzahl() > 0)
        fZeilen.Leeren();
    fZeilen.Lesen(fEmpfang, c, fLesen, 50, [this](std::string_view zeile) { auswerten(zeile); });
    if (fGehalten) {
        // The answer is held a moment: a second whole line behind it makes two answers where
        // one was expected. Bytes behind its line end that make no line trail it (a stray byte
        // in a write of its own): the line has its own bounds and is the held query's reply,
        // so they are dropped and counted and the answer stands.
        if (fDahinter) {
            fZeilen.Leeren();
            c.FlushInQue();
        }
        const TAntwortUrteil urteil = AntwortHalten(fDahinter);
        if (urteil == TAntwortUrteil::Halten)
            return;
        fGehalten = fDahinter = false;
        if (urteil == TAntwortUrteil::Nehmen)
            anwenden();
        if (fZeilen.Anzahl() > 0) {
            fZeilen.Leeren();
            ++VerworfeneAntworten;
        }
    }
    naechste();
    ErwartetWerte = Nachfrage.Gehalten();
    const S jetztStand = Nachfrage.Stand(jetzt);
    if (jetztStand == S::Wartet || jetztStand == S::Zwillinge)
        return;
    if (jetztStand == S::Frei && fZeilen.Anzahl() > 0) {
        // Bytes behind the last answer answer no query: dropped and counted.
        fZeilen.Leeren();
        AntwortVerworfen();
        return;
    }
    // A new query, or the one given up again before any other (the two voltages are bare
    // numbers: a late one would pass for the other).
    const char* q = lpsAbfragen[Request];
    if (!Fragen(c, q, int32_t(strlen(q)), Request, jetzt))
        return;
    fPause.Nach(jetzt, abfragePause);
    ErwartetWerte = true;
}

void TMotech_LPS305::naechste()
{
    if (Nachfrage.Gehalten() || !fBeantwortet)
        return;
    fBeantwortet = false;
    Request = Request >= 2 ? 0 : Request + 1;
}

void TMotech_LPS305::auswerten(std::string_view zeile)
{
    if (zeile.empty() || zeile.find("ERROR") != std::string_view::npos || zeile.find("OK") != std::string_view::npos)
        return; // the answer to a command: the query waits on
    if (!Nachfrage.Gehalten()) {
        AntwortVerworfen(); // an answer to no query held
        return;
    }
    if (Request < 2) {
        const auto v = ZahlAusText(zeile);
        // The supply cannot give more than its range: anything else is a damaged line.
        if (!v || !(std::fabs(*v) <= MaxSpannung * 1.05L)) {
            verwerfen();
            return;
        }
        halten(*v);
        return;
    }
    while (!zeile.empty() && zeile.front() == ' ')
        zeile.remove_prefix(1);
    while (!zeile.empty() && zeile.back() == ' ')
        zeile.remove_suffix(1);
    long long w = 0;
    const auto [ende, fehler] = std::from_chars(zeile.data(), zeile.data() + zeile.size(), w);
    if (fehler != std::errc() || ende != zeile.data() + zeile.size() || w < 0 || w > 0xFFFF) {
        verwerfen();
        return;
    }
    halten((long double)w);
}

void TMotech_LPS305::verwerfen()
{
    if (fGehalten)
        fDahinter = true; // behind the one held: both refused
    else
        AntwortVerworfen();
}

void TMotech_LPS305::halten(long double wert)
{
    if (!fGehalten) {
        fWert = wert;
        fGehalten = true;
        return;
    }
    // A second whole line behind the one held. While the query has more asks out and none of
    // its replies was refused, it is the reply another ask owes (a backlog or a stall let them
    // come together): the held one is the answer, this one its twin. Anything else makes two
    // answers where one was expected.
    if (!fDahinter && Nachfrage.Offen() > 1 && !Nachfrage.Verweigert()) {
        fGehalten = false;
        Halt.Ende();
        anwenden();
        AntwortErhalten(); // a twin: dropped and counted
        return;
    }
    fDahinter = true;
}

void TMotech_LPS305::anwenden()
{
    auto& pins = StatusPort->PinListe;
    if (Request < 2) {
        pins[size_t(Request)]->SetStatus(fWert);
    } else {
        const uint16_t wort = uint16_t(fWert);
        auto bit = [&](int i) { return (wort >> i) & 1u; };
        pins[2]->setBoolStatus(bit(0));
        pins[3]->setBoolStatus(bit(1));
        const unsigned m = bit(2) + 2 * bit(3);
        pins[4]->setBoolStatus(m == 2);
        pins[5]->setBoolStatus(m == 3);
        for (int i = 4; i <= 10; ++i)
            pins[size_t(i + 2)]->setBoolStatus(bit(i));
    }
    fBeantwortet = true;
    AntwortErhalten();
}
