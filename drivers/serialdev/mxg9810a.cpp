#include "drivers/serialdev/mxg9810a.h"

#include "base/translate.h"

std::optional<TMXGAnzeige> MXGZeile(std::string_view z)
{
    if (z.size() != 23)
        return std::nullopt;
    TMXGAnzeige a{};
    a.Frequenzmessung = z.substr(17, 3) == "FRQ";
    if (!a.Frequenzmessung)
        return a;
    const auto figur = ZahlAusText(z.substr(0, 10));
    const auto tor = ZahlAusText(z.substr(15, 2));
    // A figure or gate time the counter cannot show is a damaged line.
    if (!figur || !tor || !(*figur >= 0) || !(*tor >= 0 && *tor <= 10))
        return std::nullopt;
    const char einheit = z[10];
    const long double faktor = einheit == 'G' ? 1e9L : einheit == 'M' ? 1e6L : einheit == 'K' ? 1e3L : 1;
    a.Frequenz = *figur * faktor;
    a.Torzeit = *tor;
    a.KanalA = z[13] == 'A';
    a.Halten = z[20] == 'H';
    a.Abschwaecher = z[21] == 'A' || z[22] == 'B';
    return a;
}

TVoltcraft_MXG9810A::TVoltcraft_MXG9810A()
{
    Name = QStringLiteral("Voltcraft MXG-9810A");
    StatusPort = neuerPort(std::make_unique<TSerialPort>());
    StatusPort->Name = QStringLiteral("Status");
    StatusPort->KanalFolge = {{1, TKanalArt::Analog}}; // the frequency; gate, channel, hold and attenuator are none
    StatusPort->KanalArt = TKanalArt::Kein;
    StatusPort->neuerPin(SprachText("Frequenz", "Frequency", "Fréquence"), QStringLiteral("FRQ"), 0, 0, false);
    StatusPort->neuerPin(SprachText("Torzeit", "Gate time", "Gate time"), QStringLiteral("GT"), 0, 10, false);
    StatusPort->neuerPin(SprachText("Kanal A/B", "Channel A/B", "Canal A/B"), QStringLiteral("A/B"), 0, 5, false);
    StatusPort->neuerPin(SprachText("Halten", "Hold", "Hold"), QStringLiteral("HLD"), 0, 5, false);
    StatusPort->neuerPin(SprachText("Abschwächer", "Attenuator", "Atténuateur"), QStringLiteral("ATT"), 0, 5, false);
    StatusPort->setIstEingang(true);
    OutputAnz = 0;
    Antworten.FristMs = AntwortFristMs;
    Ruhe.RuheMs = AntwortFristMs; // a display line carries nothing of its request
    getPinListe();
    SetBasisAdresse();
}

void TVoltcraft_MXG9810A::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br9600);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = true;
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TVoltcraft_MXG9810A::PortGeoeffnet(TCate&, uint64_t)
{
    fAnfrage.Erhalten();
    fGelesen = false;
    fZeilen.Leeren();
    fEmpfang.Vergessen();
}

void TVoltcraft_MXG9810A::Austausch(TCate& c, uint64_t jetzt)
{
    if (!fAnfrage.ErwartetWerte) {
        // What waits now was not asked for: it must not pass for the answer. Text left behind
        // the last answer is counted with it.
        if (fZeilen.Anzahl() > 0) {
            fZeilen.Leeren();
            c.FlushInQue();
            AntwortVerworfen();
            return;
        }
        UngefragtVerwerfen(c);
        c.Write("D", 1);
        fAnfrage.Fragen();
        fFrist.Start(jetzt);
    }
    // Before a request is given up the queue is looked at once more: an answer that came in
    // time is no silence.
    const bool abgelaufen = fFrist.Abgelaufen(jetzt);
    if (abgelaufen || !fGelesen || jetzt < fStartzeit || jetzt - fStartzeit >= LeseAbstandMs) {
        fGelesen = true;
        fStartzeit = jetzt;
        fZeilen.Lesen(fEmpfang, c, fLesen, 50, [this](std::string_view zeile) { auswerten(zeile); });
    }
    if (fAnfrage.ErwartetWerte && abgelaufen) {
        fAnfrage.Erhalten();
        AntwortAusgeblieben();
    }
}

void TVoltcraft_MXG9810A::auswerten(std::string_view zeile)
{
    if (!fAnfrage.ErwartetWerte) {
        AntwortVerworfen(); // a second line for one request: it answers none
        return;
    }
    const auto a = MXGZeile(zeile);
    if (!a) {
        fAnfrage.Erhalten(); // given up: asked again once the line is quiet
        AntwortVerworfen();
        return;
    }
    if (a->Frequenzmessung) {
        auto& pins = StatusPort->PinListe;
        pins[0]->SetStatus(a->Frequenz);
        pins[1]->SetStatus(a->Torzeit);
        pins[2]->setBoolStatus(a->KanalA);
        pins[3]->setBoolStatus(a->Halten);
        pins[4]->setBoolStatus(a->Abschwaecher);
    }
    fAnfrage.Erhalten();
    AntwortErhalten();
}
