#pragma once
// Qt's own file dialogs in the program's language. Qt translates their words (QtTexteLaden) and
// takes the file types from the default locale, but writes dates and sizes in the system's
// locale: every file dialog gets a model that writes those in the language's locale too.

class QFileDialog;

// Once per program, after the QApplication: every file dialog shown from then on follows
// SprachIndex, also after a change of language.
void DateiDialogeEinrichten();
// The same for one dialog (DateiDialogeEinrichten does it when the dialog is first shown).
void DateiDialogEinrichten(QFileDialog& Dialog);
