#include "drivers/serialdev/ftintelligent.h"

#include "base/translate.h"

std::optional<TFTAntwort> FTAntwortLesen(const uint8_t* daten, int anzahl, bool extension)
{
    if (anzahl != (extension ? 4 : 3))
        return std::nullopt;
    TFTAntwort a;
    a.Eingaenge = daten[0];
    if (extension)
        a.Eingaenge2 = daten[1];
    const uint8_t* analog = daten + (extension ? 2 : 1);
    a.Analog = uint16_t(analog[0] << 8 | analog[1]);
    // The converter gives 0 .. 1024: anything above is no answer of the interface (a piece of one
    // with stray bytes behind it), refused.
    if (a.Analog > 1024)
        return std::nullopt;
    return a;
}

uint8_t FTMotorByte(const TIOPort& port) { return uint8_t(port.getPortDWord()); }

uint8_t FTNaechsterCode(uint8_t code)
{
    switch (code) {
    case 197:
        return 201;
    case 201:
        return 197;
    case 198:
        return 202;
    default:
        return 198;
    }
}

TFT_IntelligentDOutPort::TFT_IntelligentDOutPort(int ersterMotor, bool extension)
{
    PinListe.clear();
    if (extension) {
        Name = SprachText("Motorausgänge (Extension)", "Motor outputs (Extension)", "Sorties moteurs (Extension)");
        Request = 198;
    } else {
        Name = SprachText("Motorausgänge", "Motor outputs", "Sorties moteurs");
    }
    const QString motor = extension ? SprachText("Motor ", "Motor ", "Moteur ") : SprachText("Motor ", "Motor ", "Motor ");
    const QString links = extension ? SprachText(" links", " left", " left") : SprachText(" links", " left", " gauche");
    const QString rechts = extension ? SprachText(" rechts", " right", " right") : SprachText(" rechts", " right", " droite");
    for (int m = ersterMotor; m < ersterMotor + 4; ++m) {
        const QString nr = QString::number(m);
        neuerPin(motor + nr + links, QStringLiteral("M") + nr + QLatin1Char('L'), 0, 5.0L, false);
        neuerPin(motor + nr + rechts, QStringLiteral("M") + nr + QLatin1Char('R'), 0, 5.0L, false);
    }
    // Switching lines, left untyped so an unwired motor pin stays off.
    KanalArt = TKanalArt::Digital;
    setIstEingang(false);
}

TFT_IntelligentDInPort::TFT_IntelligentDInPort(int ersterEingang)
{
    PinListe.clear();
    Name = ersterEingang == 1
               ? SprachText("Digital-Eingänge", "Digital inputs", "Sorties digitales")
               : SprachText("Digitaleingänge (Extension)", "Digital inputs (Extension)", "Entrées digitales (Extension)");
    const QString eingang = SprachText("Digitaleingang E", "Digital input E", "Entrée digitale E");
    for (int k = ersterEingang; k < ersterEingang + 8; ++k)
        neuerPin(eingang + QString::number(k), QStringLiteral("E") + QString::number(k), 0, 5.0L, false);
    KanalArt = TKanalArt::Digital;
    setIstEingang(true);
}

TFT_IntelligentAInPort::TFT_IntelligentAInPort()
{
    Name = SprachText("Analog-Eingänge", "Analogue inputs", "Entrées analogiques");
    KanalArt = TKanalArt::Analog;
    for (const char* xy : {"EX", "EY"}) {
        const QString k = QString::fromLatin1(xy);
        TPin* p = neuerPin(SprachText("Analog ", "Analogue ", "Analogique ") + k + QStringLiteral(" [%]"), k, 0,
                           100.0L, true);
        p->ADLowValue = 0;
        p->ADHighValue = 1024;
    }
    setIstEingang(true);
}

// ---------------------------------------------------------------------------------------------

void TFT_Intelligent::interfacePorts()
{
    Veraltet = true;
    // An answer carries nothing of its frame but its length: a frame given up goes out again
    // with the same code until answered (Nachfrage).
    Antworten.FristMs = AntwortFristMs;
    Nachfrage.FristMs = AntwortFristMs;
    Nachfrage.SpaetMs = SpaetMs;
    // Every frame is answered, whole and in order, outputs too: the code held is over once
    // every frame's reply came.
    Nachfrage.Zaehlen = true;
    fMotoren = neuerPort(std::make_unique<TFT_IntelligentDOutPort>(1, false));
    fEingaenge = neuerPort(std::make_unique<TFT_IntelligentDInPort>(1));
}

TFT_Intelligent::TFT_Intelligent()
{
    Name = QStringLiteral("ft-Intelligent Interface");
    interfacePorts();
    fAnalog = neuerPort(std::make_unique<TFT_IntelligentAInPort>());
    fCodeMotoren = fMotoren;
    getPinListe();
    SetBasisAdresse();
}

TFT_Intelligent::TFT_Intelligent(Extension_t)
{
    Name = QStringLiteral("ft-Interface + Extension");
    interfacePorts();
    fExtEingaenge = neuerPort(std::make_unique<TFT_IntelligentDInPort>(9));
    fExtMotoren = neuerPort(std::make_unique<TFT_IntelligentDOutPort>(5, true));
    fAnalog = neuerPort(std::make_unique<TFT_IntelligentAInPort>());
    fCodeMotoren = fExtMotoren;
    getPinListe();
    SetBasisAdresse();
}

TFT_IntelligentExtension::TFT_IntelligentExtension() : TFT_Intelligent(Extension_t{}) {}

void TFT_Intelligent::setComParams()
{
    Leitung8N1(TBaudRate::br9600);
}

void TFT_Intelligent::SimStart()
{
    reset();
    TSerialBoard::SimStart();
}

void TFT_Intelligent::PortGeoeffnet(TCate&, uint64_t)
{
    // A code whose replies may still come stays the interface's question: sent again first, or
    // waited for.
    fAusstehend = Nachfrage.Gehalten();
    if (fAusstehend)
        fAntwortCode = uint8_t(Nachfrage.Frage());
    fMotorenGesendet = -1;
}

void TFT_Intelligent::antwort(const TFTAntwort& a)
{
    fEingaenge->SetPinStatus(a.Eingaenge);
    if (fExtEingaenge)
        fExtEingaenge->SetPinStatus(a.Eingaenge2);
    fAnalog->PinListe[FTFragtEY(fAntwortCode) ? 1 : 0]->setWandlerWert(a.Analog);
}

void TFT_Intelligent::Austausch(TCate& c, uint64_t jetzt)
{
    using S = TNachfrage::TStand;
    const S stand = FrageStand(jetzt, fDaten);
    fAusstehend = Nachfrage.Gehalten();
    const int32_t motoren = FTMotorByte(*fMotoren) | (fExtMotoren ? FTMotorByte(*fExtMotoren) << 8 : 0);
    if (stand == S::Wartet || stand == S::Zwillinge) {
        // An answer carries nothing of its frame: while its code is held, every answer is its own.
        if (fDaten.Sammle(c)) {
            const auto lesen = [&] {
                const auto a = FTAntwortLesen(fDaten.Daten(), fDaten.Anzahl(), Extension());
                if (a)
                    antwort(*a);
                return a.has_value();
            };
            if (AntwortUrteilen(c, fDaten.Anzahl(), lesen, fDaten.Daten()) == TAntwortUrteil::Halten)
                return;
            fDaten.Erwarte(fExtMotoren ? 4 : 3);
            fAusstehend = Nachfrage.Gehalten();
            return;
        }
        // Motors never wait for an answer: the frame held goes out again with them (its reply
        // is one more of the same code's).
        if (motoren == fMotorenGesendet || fDaten.Anzahl() > 0 || !QueueGate(c))
            return;
        senden(c, fAntwortCode, motoren, jetzt, true);
        return;
    }
    if (jetzt < StartZeit)
        StartZeit = jetzt;
    // A frame given up goes out again at once, with the same code.
    if ((stand == S::Frei && jetzt - StartZeit < FrameAbstandMs) || !QueueGate(c))
        return;
    senden(c, stand == S::Nochmal ? fAntwortCode : FTNaechsterCode(fCodeMotoren->Request), motoren, jetzt, false);
}

void TFT_Intelligent::senden(TCate& c, uint8_t code, int32_t motoren, uint64_t jetzt, bool ausgabe)
{
    const uint8_t rahmen[3] = {code, uint8_t(motoren), uint8_t(motoren >> 8)};
    if (!Fragen(c, rahmen, fExtMotoren ? 3 : 2, code, jetzt, ausgabe))
        return;
    StartZeit = jetzt;
    fCodeMotoren->Request = code;
    fAntwortCode = code;
    fAusstehend = true;
    fMotorenGesendet = motoren;
    fDaten.Erwarte(fExtMotoren ? 4 : 3);
}
