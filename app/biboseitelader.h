#pragma once
// A palette page loaded into any palette control, as the palette gets it: the library file in
// the library folder, else the page built from the component families' tables. False when
// neither exists (the control is then empty).

#include <QString>

class TBibo;
struct TDateiKennung;

bool BiboSeiteLadenIn(TBibo& Ziel, const QString& BiboVerz, const QString& Datei, const TDateiKennung& Kennung);
