#pragma once
// The error state of an acquisition driver on a vendor library: a call that failed in a run is
// counted and its code kept, and the first failure of a run is reported with the driver's name.
// The pins the call would have read keep their values, and the frame paces the driver's next
// step (TIOInterface::AufrufFehlgeschlagen).

#include "hardware/hardwaredienste.h"
#include "hardware/iointerface.h"

#include <QString>
#include <cstdint>

struct TDaqFehler {
    bool Fehler = false;   // some call failed in this run
    int32_t Anzahl = 0;    // failed calls in this run
    int64_t Code = 0;      // the last failure's code
    bool Gemeldet = false; // the run's report was shown

    // A new run: nothing failed, nothing reported.
    void start() { *this = TDaqFehler{}; }
    // Counts a failure; reports the first of the run with `text`.
    void melden(int64_t code, const QString& treiber, const QString& text)
    {
        Fehler = true;
        ++Anzahl;
        Code = code;
        TIOInterface::AufrufFehlgeschlagen();
        if (Gemeldet)
            return;
        Gemeldet = true;
        IOWarnung(treiber, text);
    }
};
