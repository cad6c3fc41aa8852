#pragma once
// What a stand-alone program needs beside its executable: files that components and panel
// elements read, libraries that drivers bind from the program's folder, and passwords that
// components keep out of the project file.
//
// Each class that needs any answers for itself: its own source file registers the answer for
// its class (BenoetigteDateienAnmelden), and the compiler asks every component and element
// through BenoetigteDateien without knowing any class. A class without an answer needs nothing.

#include <QString>
#include <QStringList>
#include <typeinfo>
#include <vector>

class TBauteil;
class TFrontElement;

struct TGeheimnisEintrag {
    QString Art;        // the kind the secret store files it under ("smtp")
    QString Schluessel; // its key within that kind
    QString Wert;
};

struct TBenoetigteDateien {
    // Paths as the component reads them now; each goes beside the program under its own name.
    QStringList Dateien;
    // Names of files in the program's library folders (vendor libraries of drivers).
    QStringList ProgrammDateien;
    std::vector<TGeheimnisEintrag> Geheimnisse;

    // Adds a path once; an empty one is nothing to copy.
    void Datei(const QString& Pfad)
    {
        if (!Pfad.isEmpty() && !Dateien.contains(Pfad))
            Dateien << Pfad;
    }
};

using TBauteilDateien = void (*)(const TBauteil& B, TBenoetigteDateien& D);
using TElementDateien = void (*)(const TFrontElement& E, TBenoetigteDateien& D);

// The answer for objects of exactly this class (a later registration replaces an earlier one).
void BenoetigteDateienAnmelden(const std::type_info& Klasse, TBauteilDateien Antwort);
void BenoetigteDateienAnmelden(const std::type_info& Klasse, TElementDateien Antwort);

// Adds what B (or E) needs to D: nothing when its class has no answer.
void BenoetigteDateien(const TBauteil& B, TBenoetigteDateien& D);
void BenoetigteDateien(const TFrontElement& E, TBenoetigteDateien& D);
