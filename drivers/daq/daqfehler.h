#pragma once
// The error state of an acquisition driver on a vendor library: a call that failed in a run is
// counted and its code kept, and the device's failure is told once per change with the driver's
// name (TIOInterface::Ausfall). The pins the call would have read keep their values, and the
// frame paces the failing function's next call (TIOInterface::AufrufFehlgeschlagen).

#include "hardware/iointerface.h"

#include <QString>
#include <cstdint>

struct TDaqFehler {
    bool Fehler = false; // some call failed in this run
    int32_t Anzahl = 0;  // failed calls in this run
    int64_t Code = 0;    // the last failure's code

    // A new run of `treiber`: nothing failed (its start may call before the frame's SimStart).
    void start(TIOInterface& treiber)
    {
        *this = TDaqFehler{};
        treiber.AusfallVergessen();
    }
    // Counts a failure; a failure that is news is told with the text `text` makes.
    template <class Text>
    void melden(int64_t code, TIOInterface& treiber, const QString& geraet, Text text)
    {
        Fehler = true;
        ++Anzahl;
        Code = code;
        TIOInterface::AufrufFehlgeschlagen();
        if (treiber.AusfallNeu())
            treiber.Ausfall(geraet, text());
    }
};
