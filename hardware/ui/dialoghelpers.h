#pragma once
// Shared dialog routines: the colour dialog with remembered custom colours, modal runs centred
// over another window, context help, and the end of every open dialog when a signal ends a program.

#include <QRgb>
#include <QString>

#include <functional>

class QDialog;
class QObject;
class QWidget;

// "Settings\Colors.dat" under EinstellungsPfad (the settings folder when that is empty).
QString CustomColorsFileName();
// Loads the colour dialog's custom colours from the file; false when it cannot be read.
bool LoadCustomColors(const QString& fileName);
// Saves them atomically; false (and the reason in *error) when that fails.
bool SaveCustomColors(const QString& fileName, QString* error = nullptr);
// The colour dialog starting at c; the chosen colour after OK, c after Cancel.
QRgb SelectColor(QRgb c);
// Shows form modally with its centre on the centre of `over` (when given); 0 for no form.
int ShowModalCentered(QDialog* form, QWidget* over);
// The contents page of the help the program ships, in the current language:
// help/de/index.html or help/en/index.html in the program folder.
QString HelpFileName();
// Opens the help window at the topic of a context (of that class, where several classes share the
// context); the contents page for 0 or a context no topic has. Nothing in a compiled program.
// Help that is missing is said in a warning that names the file.
void ShowHelpContext(int context, const QString& klasse = {});
// The program is ending (a signal, the end of the session, a close past its questions): every
// open menu and modal dialog closes as by Escape (a question takes its cancel or default answer),
// innermost first, and from now on no dialog opens. One shown all the same goes as soon as its
// loop runs, so a chain of dialogs unwinds; a chain also asks ProgrammEndet() between its steps.
void ProgrammEndeBeginnen();
bool ProgrammEndet();
// The state belongs to the window that ended (a test makes many): it goes with that window.
void ProgrammEndeVorbei();
// Calls f (once, in ziel's thread) when no dialog's or menu's loop is running any more: what a
// chain of dialogs still uses is not freed under it by the end it is waiting for.
void NachAllenDialogen(QObject* ziel, std::function<void()> f);
