#pragma once
// The common step of the I/O boards that run their own exchange on a COM port (relay chains,
// polled I/O boards, module-bus modules): the frame's outline (reconnect first, then the
// exchange inside a guard whose port error runs the recovery) and the moment the port is open
// again. Whether the board answers is the serial frame's state (AntwortErhalten,
// AntwortAusgeblieben, AntwortVerworfen).
//
// A board learns that its port is open (again) from the step itself, not from the way the frame
// reopened it: at the first step of a run with an open port, and at the first step after a
// reconnect, a recovery or a step that found the port closed. Then PortGeoeffnet starts its
// exchange afresh and counts every output as unknown, so the board (which may have been powered
// anew) gets the circuit's outputs at once.

#include "drivers/serial/serialinterface.h"

#include <cstdint>

class TSerialBoard : public TSerialInterface {
public:
    TSerialBoard();

    // Nothing before SimStart; no I/O while the port is closed or in the step that tried to
    // reopen it.
    void MachEsJetzt() override;
    void SimStart() override;

protected:
    // The port is open (again): the exchange starts afresh, outputs count as unknown.
    virtual void PortGeoeffnet(TCate& c, uint64_t jetzt) = 0;
    // One step's exchange on the open port; `jetzt` is the tick count (ms) of this step.
    virtual void Austausch(TCate& c, uint64_t jetzt) = 0;

    // The line of modules that fix it: `baud`, 8N1, DTR and RTS left to the port (no meter
    // supply, no GDM lines).
    void Leitung8N1(TBaudRate baud);
    // The record of drivers that store their COM index as a tagged integer after the driver
    // record (not the frame's raw byte).
    void RecordMitComIndexSchreiben(TWriter& w);
    void RecordMitComIndexLesen(TReader& r);

    // The output pins of `port` raise AusgabeGemeldet when their value changes, so a step with
    // unchanged outputs looks at one flag instead of every pin. Taken again at every start (a
    // record read or a dialog may have rebuilt the pins).
    void AusgaengeBeobachten(TIOPort& port);
    bool AusgabeGemeldet = true;

private:
    const TCate* fOffenAuf = nullptr; // the port object last seen open
    bool fFrisch = true;              // the next step with an open port is a (re)start
};
