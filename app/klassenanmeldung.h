#pragma once
// Fills the component and driver tables and their palette pages, in the order the palette shows
// them. The main window calls it at start; the help pages' generator and the tests that check the
// shipped tables against the classes call the same, so they see exactly what the program offers.

#include <QString>

void RegisterAlleKlassen();

// The title of a palette page (its library file name) in the language (0 German, 1 English,
// 2 French); the file name for a page the palette does not list.
QString BiboSeitenTitel(const QString& Datei, int Sprache);
// The same, with the page's group ("Multiplexer (Analoges)") where another page of the palette
// has the same title in that language, so lists of pages tell them apart.
QString BiboSeitenTitelEindeutig(const QString& Datei, int Sprache);
