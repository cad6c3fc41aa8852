#pragma once
// The one place where tessel40 fills the services the engine and the hardware model ask of it
// (core/dienste.h): dialogs, message boxes, the front-panel window, the web link, port access.

#include <QStringList>

class TForm1;
class TFrontplatte;

// Installs every service for the main window F and the front-panel window P. A service that
// reaches a window does nothing once that window is gone.
void DiensteInstallieren(TForm1& F, TFrontplatte& P);
// Takes them all out again (before the windows go at the end of the program).
void DiensteEntfernen();
