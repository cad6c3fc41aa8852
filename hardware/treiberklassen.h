#pragma once
// The driver table: drivers register here, below the circuit engine, so a program that only
// talks to devices creates drivers by name without linking the engine.

#include "base/klassenregister.h"

class TIOInterface;

TKlassenRegister<TIOInterface>& TreiberKlassen();
using TTreiberZeile = TKlassenRegister<TIOInterface>::Zeile;

// The driver base a stream may name; registering again changes nothing.
void RegisterTreiberBasis(TKlassenRegister<TIOInterface>& Treiber = TreiberKlassen());

// Every driver class a complete program registers, as projects and hardware lists name them.
const QStringList& VorgeseheneTreiberKlassen();
