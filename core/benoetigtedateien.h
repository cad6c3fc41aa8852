#pragma once
// What a stand-alone program needs beside its executable: files that components and panel
// elements read, libraries that drivers bind from the program's folder, and passwords that
// components keep out of the project file.
//
// Each class that needs any answers for itself in its override of the virtual
// TBauteil::BenoetigteDateien or TFrontElement::BenoetigteDateien; the compiler asks every
// component and element without knowing any class.

#include <QString>
#include <QStringList>
#include <vector>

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
