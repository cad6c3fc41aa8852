/*
 * Defines the shared panel state with its values at program start.
 */
#include "panel/fpshared.h"

QPoint EinfuegePunkt(32, 32);
QString HauptBezeichner;
QWidget* HiddenPanel = nullptr;
int32_t RasterWeite = 16;
bool RasterSichtbar = false;
QRgb RasterFarbe = qRgb(0x80, 0x80, 0x80);
QString ProjektDateiname;
