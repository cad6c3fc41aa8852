#include "drivers/serialdev/ir365rf.h"

TIR365Wert IR365Record(const uint8_t* n)
{
    long double v = n[5] + n[4] * 16 + n[7] * 256 + n[6] * 4096;
    if (n[9] & 1)
        v = -v;
    return {v / 10, (n[9] & 4) != 0, n[1]};
}

bool IR365ImBereich(const TIR365Wert& w)
{
    // The pin's range in °C (-50 .. 1050), the same temperatures in °F.
    return w.Fahrenheit ? w.Temperatur >= -58 && w.Temperatur <= 1922 : w.Temperatur >= -50 && w.Temperatur <= 1050;
}

TIR365RF::TIR365RF()
{
    EnableExceptionHandler = true;
    Name = QStringLiteral("Voltcraft IR-365 RF");
    DataPort = neuerPort(std::make_unique<TSerialPort>());
    DataPort->Name = QStringLiteral("Data");
    DataPort->KanalFolge = {{1, TKanalArt::Analog}}; // the temperature; its unit and mode are none
    DataPort->KanalArt = TKanalArt::Kein;
    DataPort->neuerPin(QStringLiteral("Temp."), QStringLiteral("T"), -50, 1050, false);
    DataPort->neuerPin(QStringLiteral("°C/°F"), QStringLiteral("C/F"), 0, 5, false);
    DataPort->neuerPin(QStringLiteral("Mode"), QStringLiteral("MOD"), 0, 15, false);
    DataPort->setIstEingang(true);
    OutputAnz = 0;
    // The receiver speaks unasked: its line is never held (no Ruhe), its silence is its stale time.
    Antworten.FristMs = StilleMs;
    getPinListe();
    SetBasisAdresse();
}

void TIR365RF::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br2400);
    c->SetDatabits(TDataBits::db8);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TIR365RF::PortGeoeffnet(TCate& c, uint64_t jetzt)
{
    c.FlushInQue();
    fAnzahl = 0;
    fStille.Start(jetzt);
    fEmpfang.Vergessen();
}

void TIR365RF::Austausch(TCate& c, uint64_t jetzt)
{
    const int32_t n = fEmpfang.Lies(c, fLesen.data(), MaxLesen);
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t b = fLesen[size_t(i)];
        if (fAnzahl < 14)
            fNibbles[size_t(fAnzahl)] = b & 0x0F;
        // A stream without end bytes is no record: counted once it is too long to be one.
        if (++fAnzahl == 64) {
            AntwortVerworfen();
            fAnzahl = 0;
            continue;
        }
        if (b < 0xE0 || fAnzahl < 14)
            continue;
        const TIR365Wert w = IR365Record(fNibbles.data());
        if (fAnzahl == 14 && IR365ImBereich(w)) {
            auto& pins = DataPort->PinListe;
            pins[0]->SetStatus(w.Temperatur);
            pins[1]->setBoolStatus(w.Fahrenheit);
            pins[2]->SetStatus(w.Modus);
            fStille.Start(jetzt);
            AntwortErhalten();
        } else {
            AntwortVerworfen();
        }
        fAnzahl = 0;
    }
    if (n <= 0 && fStille.Abgelaufen(jetzt))
        AntwortAusgeblieben();
}
