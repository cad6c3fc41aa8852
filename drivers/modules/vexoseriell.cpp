#include "drivers/modules/vexoseriell.h"

#include "platform/clock.h"


TVexoSerial::TVexoSerial()
{
    EnableExceptionHandler = true;
    Ruhe.RuheMs = Frist.FristMs; // a reply carries nothing of its request
}

void TVexoSerial::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br57600);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->BisteGDM = false;
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TVexoSerial::SimStart()
{
    fAusstehend = false;
    TSerialInterface::SimStart();
    if (TCate* c = getCate(); c->isOpen()) {
        c->FlushInQue();
        c->FlushOutQue();
    }
    RequestTime = platform::tickCount64() + StartPauseMs;
}

TCate* TVexoSerial::OffenerPort()
{
    if (!SimGestartet || TryReconnect())
        return nullptr;
    TCate* c = getCate();
    if (!c->isOpen())
        return nullptr;
    try {
        // After a reply given up or refused, the next request waits for a quiet line.
        if (!fAusstehend && !LeitungRuhig(*c, platform::passTickCount64()))
            return nullptr;
    } catch (const ECommError&) {
        SerialExceptionHandler();
        return nullptr;
    }
    return c;
}

void TVexoSerial::Anfragen(TCate& c, const uint8_t* anfrage, int laenge, int antwortLaenge, uint64_t jetzt)
{
    UngefragtVerwerfen(c);
    fPuffer.Erwarte(antwortLaenge);
    fAusstehend = true;
    Frist.Start(jetzt);
    c.Write(anfrage, laenge);
}

TVexoSerial::TAntwort TVexoSerial::Abholen(TCate& c, uint64_t jetzt)
{
    if (!fAusstehend)
        return TAntwort::Wartet;
    if (fPuffer.Sammle(c)) {
        fAusstehend = false;
        // More bytes than the reply behind it: a doubled or foreign frame, not this reply.
        if (fPuffer.Ueberlang() || RestVerwerfen(c)) {
            AntwortVerworfen();
            return TAntwort::Verworfen;
        }
        return TAntwort::Da;
    }
    if (!Frist.Abgelaufen(jetzt))
        return TAntwort::Wartet;
    fAusstehend = false;
    if (fPuffer.Anzahl() > 0)
        AntwortVerworfen(); // a reply cut short
    AntwortAusgeblieben();
    return TAntwort::Ausgeblieben;
}
