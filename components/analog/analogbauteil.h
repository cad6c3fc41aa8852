#pragma once
// The frame every analog computing component shares: palette captions by language, the symbol
// over the box, the property dialog with its "Optionen" group, the retained-state section and
// the record check of fixed pin counts. Nothing here runs in the pass.

#include "core/bauteilhilfen.h"
#include "core/translate.h"
#include "core/grundbt.h"

#include <QString>
#include <cstdint>

class QPainter;
class TPropSheet;

// Refuses (EReadError) a record whose pin counts the class cannot have.
void AnalogPinAnzahlPruefen(const TIOBauteil& B, int32_t MinEin, int32_t MaxEin, int32_t Aus);
