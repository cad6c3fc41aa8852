/*
 * Runs one guarded step per MachEsJetzt call: reconnect, then PortGeoeffnet if the port counts as
 * new, then Austausch once the line is quiet. fFrisch carries the need for a new beginning from
 * one step to the next.
 */
#include "drivers/serialdev/serialboard.h"

#include "base/typedstream.h"
#include "platform/clock.h"

TSerialBoard::TSerialBoard() { EnableExceptionHandler = true; }

void TSerialBoard::SimStart()
{
    fFrisch = true;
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
        // The flag is cleared before PortGeoeffnet runs; if that call throws ECommError, the
        // handler below sets it again and the opening is repeated.
        if (fFrisch || c != fOffenAuf) {
            fFrisch = false;
            fOffenAuf = c;
            AusgabeGemeldet = true;
            PortGeoeffnet(*c, jetzt);
        }
        if (!LeitungRuhig(*c, jetzt))
            return;
        Austausch(*c, jetzt);
    } catch (const ECommError&) {
        fFrisch = true;
        SerialExceptionHandler();
    }
}

void TSerialBoard::AusgaengeBeobachten(TIOPort& port)
{
    for (auto& pin : port.PinListe)
        pin->Aenderungsmeldung = &AusgabeGemeldet;
}

void TSerialBoard::Leitung8N1(TBaudRate baud)
{
    TCate* c = getCate();
    c->SetBaudRate(baud);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->BisteGDM = false;
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TSerialBoard::RecordMitComIndexSchreiben(TWriter& w)
{
    // Calls the TIOInterface record directly, past TSerialInterface; RecordMitComIndexLesen must
    // read in this same order.
    TIOInterface::writeToStream(w);
    w.WriteInteger(int32_t(fComIndex));
}

void TSerialBoard::RecordMitComIndexLesen(TReader& r)
{
    TIOInterface::readFromStream(r);
    setComIndex(r.ReadInteger());
    SetBasisAdresse();
}
