#pragma once
// Which palette page (library file in the library folder) offers which registered component
// classes, in palette order. Each component family adds its pages when it registers its
// classes; the palette host builds a page from here when no library file of that name exists.

#include <QString>
#include <QStringList>
#include <vector>

struct TBiboSeite {
    QString Datei;       // library file name, e.g. "zaehler.bib"
    QStringList Klassen; // registered class names, in the order they are shown
};

// Appends the classes to the page of that file name (case-insensitive); a class already on the
// page is not added twice, so registering twice changes nothing.
void BiboSeiteHinzufuegen(const TBiboSeite& Seite);
// The classes of a page, empty when no family offers one.
QStringList BiboSeitenKlassen(const QString& Datei);
// Every page, in the order first added.
const std::vector<TBiboSeite>& BiboSeiten();
