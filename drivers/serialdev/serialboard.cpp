#include "drivers/serialdev/serialboard.h"

#include "platform/clock.h"

#include <QDebug>

TSerialBoard::TSerialBoard() { EnableExceptionHandler = true; }

void TSerialBoard::SimStart()
{
    fFrisch = true;
    fKeineAntwort = false;
    AusgabeGemeldet = true;
    TSerialInterface::SimStart();
}

void TSerialBoard::MachEsJetzt()
{
    if (!SimGestartet)
        return;
    if (TryReconnect()) {
        fFrisch = true;
        return;
    }
    TCate* c = getCate();
    if (!c->isOpen()) {
        fFrisch = true;
        return;
    }
    const uint64_t jetzt = platform::passTickCount64();
    try {
        if (fFrisch || c != fOffenAuf) {
            fFrisch = false;
            fOffenAuf = c;
            AusgabeGemeldet = true;
            PortGeoeffnet(*c, jetzt);
        }
        Austausch(*c, jetzt);
    } catch (const ECommError&) {
        fFrisch = true;
        SerialExceptionHandler();
    }
}

void TSerialBoard::AntwortAusgeblieben()
{
    if (!fKeineAntwort)
        qWarning().noquote() << Name + QStringLiteral(": no answer");
    fKeineAntwort = true;
}

void TSerialBoard::getResources()
{
    TSerialInterface::getResources();
    if (fKeineAntwort && fComIndex > 0 && NichtOffen.isEmpty() && !Resources.isEmpty())
        Resources.last() += QStringLiteral(" (no answer)");
}

void TSerialBoard::AusgaengeBeobachten(TIOPort& port)
{
    for (auto& pin : port.PinListe)
        pin->Aenderungsmeldung = &AusgabeGemeldet;
}
