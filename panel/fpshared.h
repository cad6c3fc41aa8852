#pragma once
// State the front-panel framework shares between its elements, design surfaces, selection frames
// and the front-panel window. The window sets most of it; one instance each.

#include <QPoint>
#include <QRgb>
#include <QString>
#include <cstdint>

class QWidget;

// Where the next new element goes; it walks a 5 x 5 pattern from (32, 32) to (160, 160).
extern QPoint EinfuegePunkt;
// The top surface's id (the panel title) as the window last took it over.
extern QString HauptBezeichner;
// The window's panel outside the visible area where elements of inactive panel tabs are parked.
// Without one (no window) nothing is parked.
extern QWidget* HiddenPanel;
// The designer grid: step in pixels (1 while snapping is off), lines shown, line colour.
extern int32_t RasterWeite;
extern bool RasterSichtbar;
extern QRgb RasterFarbe;
// The current project file, empty for an unsaved project; set by the main window.
extern QString ProjektDateiname;
