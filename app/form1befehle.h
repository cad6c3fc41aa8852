#pragma once
// The main window's smaller commands: the front-panel menu, zoom and the mouse wheel, the hint
// box of the circuit, the palette's macro commands, the examples, tidying up, the hardware-links
// dialog, the object tree, the hardware list library and the forum page. Each is bound to its
// menu item or button by form1BefehleEinrichten.

#include <QPoint>
#include <QSize>
#include <QString>

class QObject;
class QWheelEvent;
class TForm1;
namespace platform {
class IniFile;
}

// Binds every command of the menus, the popups, the tool bar and the buttons that has none yet,
// and gives the tool bar its pictures. Called once while the window is made.
void form1BefehleEinrichten(TForm1& F);
// The front-panel window's requests for the hardware-links dialog and the object tree; bound at
// the first showing, when the window exists.
void form1FrontplattenAnfragen(TForm1& F);

// --- front panel ---
// The front-panel menu opens: adding and the settings only on the main panel (not on a macro's
// nested panel), deleting only with more than one tab.
void form1FrontplatteMenue(TForm1& F);
// A new panel tab; the selected elements of the main panel move onto it, and it is shown.
void form1NeueFrontplatte(TForm1& F);
// Deletes the current panel tab; nothing with a single tab.
void form1FrontplatteLoeschen(TForm1& F);

// --- view ---
void form1ZoomPlus(TForm1& F);
void form1ZoomMinus(TForm1& F);
// The wheel as the main window receives it first: over the circuit it zooms (standard and
// zoom mode only), over the palette it turns pages with the middle button held, else scrolls by
// tenths. True when the event was taken.
bool form1MausRad(TForm1& F, QObject* Empfaenger, QWheelEvent* e);

// --- hint box ---
// Top left of the hint box for the mouse at Maus (main-window coordinates): above the mouse, and
// moved left so that its right edge stays 10 pixels inside the window. The top is not clamped.
QPoint form1HinweisPlatz(QPoint Maus, QSize Box, int FensterBreite);
// The circuit's hint under the mouse; an empty text hides the box.
void form1HinweisText(TForm1& F, const QString& Text);

// --- palette, macros, examples ---
// The palette menu opens: the delete item for the macro entry under the last click, else hidden.
void form1PopupBibo(TForm1& F);
// Asks with the macro's name, then deletes its file and shows the macro page again.
void form1MakroLoeschen(TForm1& F);
// The macro folder edit changed: an existing folder becomes the macro folder.
void form1MakroPfadGeaendert(TForm1& F);
// The examples folder beside the program for the language (0 German, 1 English, 2 French):
// "Beispiele", "Examples" or "Exemples", matched case-insensitively; the other two names when
// the language's one is missing; the program folder when there is none.
QString form1BeispielOrdner(const QString& ProgrammOrdner, int Sprache);
void form1Beispiele(TForm1& F);
// Selects the loose wiring of the circuit shown, step by step until nothing is left.
void form1Aufraeumen(TForm1& F);

// --- configuration ---
// The hardware-links dialog over the drivers of the main circuit and its macros; the sections go
// through a private temporary folder that is removed afterwards.
void form1Hardwareverbindungen(TForm1& F);
// The object tree of the circuit shown.
void form1Objektbaum(TForm1& F);

// --- help menu ---
enum class THardwareListeErgebnis { Gezeigt, KeineBibliothek, KeinEinsprung };
// The hardware list library "DLL_Vorrak.so", by absolute path from the program's library
// folders (Bibliothek: that file instead), called as ShowVorrak(true, false, false, false) and
// freed again. A missing library or entry is told once, in one message.
THardwareListeErgebnis form1HardwareListe(TForm1& F, const QString& Bibliothek = QString());
// The forum's address: [Internet] Forum of the main settings; only http and https count.
QString form1ForumAdresse(const platform::IniFile& Einstellungen);
void form1Forum(TForm1& F);
