/*
 * Polls a thermometer with a single request byte and puts the number from its reply line on one
 * input pin. In each step Austausch first takes in what has arrived, then settles the outstanding
 * request by answer or timeout, and sends the next one only when none is out and the interval has
 * passed. fTakt keeps whether a request is out and fFrist its deadline; PortGeoeffnet resets
 * fDaten and fTakt, so nothing half collected survives a reopened port.
 */
#include "drivers/serialdev/p500.h"

#include "base/translate.h"
#include "drivers/serialdev/geraetetext.h"

TP500::TP500() : fDaten(TRahmenForm{64, 0, -1, 0x0A})
{
    Veraltet = true;
    Antworten.FristMs = StilleMs;
    Ruhe.RuheMs = StilleMs;
    Name = SprachText("Dostmann Thermometer", "Dostmann thermometer", "Thermomètre Dostmann");
    FuehlerPort = neuerPort(std::make_unique<TSerialPort>());
    FuehlerPort->KanalArt = TKanalArt::Analog;
    FuehlerPort->Name = SprachText("Temperaturfühler", "Temperature sensors", "Capteurs de température");
    FuehlerPort->neuerPin(SprachText("Temperatur 1", "Temperature 1", "Température 1"), QStringLiteral("T1"), 0, 5.0L, false);
    FuehlerPort->setIstEingang(true);
    fTakt.RequestDelay = AnfrageMs;
    getPinListe();
    SetBasisAdresse();
}

QString TP500::BiboName()
{
    return SprachText("Dostmann\rThermometer", "Dostmann\rthermometer", "Thermomètre\rDostmann");
}

void TP500::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br2400);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb2);
}

void TP500::PortGeoeffnet(TCate& c, uint64_t)
{
    c.SetRTSState(true);
    c.SetDTRState(false);
    fDaten.Leeren();
    fTakt.Neustart();
}

void TP500::Austausch(TCate& c, uint64_t jetzt)
{
    bool genommen = false;
    bool fremd = false; // a line that answers no request
    fDaten.Lies(c, [&](TSammelStand s, const uint8_t* d, int n) {
        if (!fTakt.Ausstehend || genommen) {
            fremd = true;
            return;
        }
        // The request is closed before the text is looked at, so a line that is no number uses it
        // up too, and a second line in the same pass counts as foreign.
        fTakt.Beantwortet();
        const auto v = s == TSammelStand::Fertig ? ZahlAusText(d, n) : std::nullopt;
        if (!v) {
            AntwortVerworfen();
            return;
        }
        FuehlerPort->PinListe[0]->SetStatus(*v);
        genommen = true;
    });
    if (genommen)
        AntwortErhalten();
    // A second line or bytes behind the answer: none of it belongs to a request.
    if (fremd || ((genommen || !fTakt.Ausstehend) && fDaten.Angefangen())) {
        fDaten.Leeren();
        AntwortVerworfen();
        return;
    }
    if (fTakt.Ausstehend) {
        // The input was read above, so a line already waiting counts as the answer even when this
        // step comes after the deadline.
        if (!fFrist.Abgelaufen(jetzt))
            return;
        fTakt.Beantwortet();
        if (fDaten.Angefangen())
            AntwortVerworfen(); // a line cut short
        else
            AntwortAusgeblieben();
        fDaten.Leeren();
        return;
    }
    if (!fTakt.Faellig(jetzt))
        return;
    UngefragtVerwerfen(c);
    fDaten.Leeren();
    static constexpr uint8_t frage = 'A';
    c.Write(&frage, 1);
    fFrist.Start(jetzt);
}
