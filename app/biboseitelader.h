#pragma once
// A palette page loaded into any palette control, as the palette gets it: the library file in
// the library folder, else the page built from the component families' tables. False when
// neither exists (the control is then empty).

#include <QString>

class QBuffer;
class TBibo;
struct TDateiKennung;

bool BiboSeiteLadenIn(TBibo& Ziel, const QString& BiboVerz, const QString& Datei, const TDateiKennung& Kennung);
// A page that exists only as a table of component classes, as the library file would hold it
// (the file header, the count, and per entry its class name and the new component's record), into
// Ziel; false for a page no table names.
bool BiboSeiteAusTabelle(const QString& Datei, const TDateiKennung& Kennung, QBuffer& Ziel);
