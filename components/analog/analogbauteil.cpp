/*
 * Tests the input count against an inclusive range first, then the output count for equality, and
 * throws EReadError at the first mismatch, so one call reports one error.
 */
#include "components/analog/analogbauteil.h"

#include "core/propdialog.h"
#include "core/proprows.h"
#include "core/publics.h"
#include "core/translate.h"
#include "core/typedstream.h"

#include <QPainter>

void AnalogPinAnzahlPruefen(const TIOBauteil& B, int32_t MinEin, int32_t MaxEin, int32_t Aus)
{
    if (B.EingangsAnz() < MinEin || B.EingangsAnz() > MaxEin)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Eingänge (%1)").arg(B.EingangsAnz()));
    if (B.AusgangsAnz() != Aus)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Ausgänge (%1)").arg(B.AusgangsAnz()));
}
