/*
 * Writes the print settings as one run of values and reads them back. The block has no field names
 * or version of its own, so both methods must keep the same order and types; a field added to only
 * one shifts every value behind it.
 */
#include "core/druckeinstellungen.h"

#include "base/translate.h"
#include "base/typedstream.h"

void TDruckEinstellungen::DruckBlockSchreiben(TWriter& W) const
{
    W.WriteInteger(PrintVerschiebung.x());
    W.WriteInteger(PrintVerschiebung.y());
    W.WriteInteger(PrintDlgVerschiebung.x());
    W.WriteInteger(PrintDlgVerschiebung.y());
    W.WriteInteger(PrintZoomPos);
    W.WriteFloat(PrintZoom);
    W.WriteString(Headline);
    W.WriteBoolean(PrintBW);
    W.WriteBoolean(PrintMittig);
    W.WriteBoolean(PrintBackground);
    W.WriteInteger(PrinterInt);
    W.WriteInteger(PrinterOrient);
    // The count goes first because the reader finds the end of the lines by it; no comment lines
    // are stored as a plain 0.
    W.WriteInteger(int32_t(Kommentar.size()));
    for (const QString& z : Kommentar)
        W.WriteString(z);
}

void TDruckEinstellungen::DruckBlockLesen(TReader& R)
{
    // One read per statement fixes the order; as two arguments of one QPoint call they could be
    // evaluated in either order.
    const int32_t vx = R.ReadInteger();
    const int32_t vy = R.ReadInteger();
    const int32_t dx = R.ReadInteger();
    const int32_t dy = R.ReadInteger();
    const int32_t zoomPos = R.ReadInteger();
    const long double zoom = R.ReadFloat();
    const QString headline = R.ReadString();
    const bool bw = R.ReadBoolean();
    const bool mittig = R.ReadBoolean();
    const bool hintergrund = R.ReadBoolean();
    const int32_t printer = R.ReadInteger();
    const int32_t orient = R.ReadInteger();
    const int32_t n = R.ReadInteger();
    // Tested before the loop trusts it: -1 and 100001 raise, 0 and 100000 pass.
    if (n < 0 || n > MaxKommentarZeilen)
        throw EReadError(SprachText("Ungültige Anzahl der Kommentarzeilen (%1)", "Invalid number of comment lines (%1)",
                                    "Nombre de lignes de commentaire invalide (%1)")
                             .arg(n));
    QStringList kommentar;
    for (int32_t i = 0; i < n; ++i)
        kommentar << R.ReadString();
    PrintVerschiebung = QPoint(vx, vy);
    PrintDlgVerschiebung = QPoint(dx, dy);
    PrintZoomPos = zoomPos;
    PrintZoom = zoom;
    Headline = headline;
    PrintBW = bw;
    PrintMittig = mittig;
    PrintBackground = hintergrund;
    PrinterInt = printer;
    PrinterOrient = orient;
    Kommentar = kommentar;
}
