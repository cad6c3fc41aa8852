/*
 * Rejects a loaded component whose pin counts differ from its fixed layout.
 */
#include "components/logic/logikbits.h"

#include "base/typedstream.h"

void LogikPruefePins(const TIOBauteil& B, const char* Klasse, int32_t Eingaenge, int32_t Ausgaenge)
{
    if (B.EingangsAnz() == Eingaenge && B.AusgangsAnz() == Ausgaenge)
        return;
    // The message gives the counts found first and the expected ones after "statt".
    throw EReadError(QStringLiteral("%1: %2 Eingänge und %3 Ausgänge statt %4 und %5")
                         .arg(QString::fromLatin1(Klasse))
                         .arg(B.EingangsAnz())
                         .arg(B.AusgangsAnz())
                         .arg(Eingaenge)
                         .arg(Ausgaenge));
}
