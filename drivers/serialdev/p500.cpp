#include "drivers/serialdev/p500.h"

#include "base/translate.h"
#include "drivers/serialdev/geraetetext.h"

TP500::TP500() : TEmpfaenger(StilleMs), fDaten(TRahmenForm{64, 0, -1, 0x0A})
{
    Veraltet = true;
    Name = SprachText("Dostmann Thermometer", "Dostmann thermometer", "Thermomètre Dostmann");
    FuehlerPort = neuerPort(std::make_unique<TSerialPort>());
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

void TP500::PortGeoeffnet(TCate& c, uint64_t jetzt)
{
    c.SetRTSState(true);
    c.SetDTRState(false);
    fDaten.Leeren();
    fTakt.Neustart();
    fStille.Start(jetzt);
}

void TP500::Austausch(TCate& c, uint64_t jetzt)
{
    bool genommen = false;
    fDaten.Lies(c, [&](TSammelStand s, const uint8_t* d, int n) {
        const auto v = s == TSammelStand::Fertig ? ZahlAusText(d, n) : std::nullopt;
        if (!v) {
            AntwortVerworfen();
            return;
        }
        FuehlerPort->PinListe[0]->SetStatus(*v);
        genommen = true;
    });
    Lebenszeichen(genommen, jetzt);
    if (!fTakt.Faellig(jetzt))
        return;
    fTakt.Beantwortet(); // the thermometer is asked every second, answered or not
    UngefragtVerwerfen(c);
    fDaten.Leeren();
    static constexpr uint8_t frage = 'A';
    c.Write(&frage, 1);
}
