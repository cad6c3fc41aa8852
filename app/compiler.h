#pragma once
// A stand-alone program is a folder: a copy of the running executable under the project's
// name (any name but the editor's starts it in compiled mode), the project as "comp.mod", the
// settings files, "Settings/HARDWARE.INI" written anew, and every file the project's
// components, drivers and panel elements need. The executable itself is never changed.
//
// This part does the copying and writing, and says what it did in status lines; the dialog
// (app/compilerdlg.h) asks for the folder and shows the lines.

#include <QString>
#include <QStringList>
#include <functional>

class TDesign;
class TFrontplatte;
class TProjekt;

// The status lines, as the dialog's list shows them.
class TCompilerProtokoll {
public:
    QStringList Zeilen;
    // After every change, so the dialog shows the progress at once.
    std::function<void()> OnGeaendert;

    void Neu(const QString& Zeile);
    void Anhaengen(const QString& Text); // to the last line
    void Leeren();
};

struct TCompilerAuftrag {
    TProjekt* Projekt = nullptr;            // saved as "comp.mod"; its components name their files
    TDesign* Flaeche = nullptr;             // the panel's main surface; its elements name theirs
    TFrontplatte* Frontplatte = nullptr;    // help and icon file, retained settings; may be none
    QString Programm;                       // the running executable
    QString ProgrammPfad;                   // its folder: "Sprache.ini", driver libraries
    QString EinstellungsPfad;               // holds "Settings/Colors.dat" and "Settings/Speed.ini"
};

// The folder proposal: "compilation_" + the project's name in lower case (a project without a
// file gives "compilation_"), and the program's name ("compilation" without a file).
QString CompilerOrdnerVorschlag(const QString& ProjektDatei);
QString CompilerProgrammName(const QString& ProjektDatei);
// The files and folders the compiler itself makes in the target folder (or in its "Settings").
QStringList CompilerEigeneNamen();
// Why the compiler refuses a program name (in the current language), empty when it takes it:
// letters, digits, blanks, "_", "-" and ".", beginning with a letter or a digit, not the
// editor's own name (under which the copy would start as the editor), none of
// CompilerEigeneNamen (in any case), and short enough for the file system.
QString CompilerNamensFehler(const QString& Name);
// Folder + proposal + "/": only the part this program adds is lower-cased, since a Linux path
// is case-sensitive.
QString CompilerZielPfad(const QString& Ordner, const QString& Vorschlag);

// Copies Quelle to Ziel: written aside and renamed over, so a failed copy leaves no half file;
// the copy's file date is the current time. Ausfuehrbar: everyone may run it (rwxr-xr-x). The
// line "<name> ... " then "OK" or "*** FEHLER ***" goes into P.
bool CopyFileLogged(const QString& Quelle, const QString& Ziel, TCompilerProtokoll& P, bool Ausfuehrbar = false);

// Fills folder Ziel (with a trailing '/', which must exist) with the program Name and
// everything it needs; a failed step does not end the rest. Ends with an empty line and
// "Fertig." or, when something failed, how many files could not be written. Returns that
// count.
int CompileProject(const TCompilerAuftrag& A, const QString& Ziel, const QString& Name, TCompilerProtokoll& P);
