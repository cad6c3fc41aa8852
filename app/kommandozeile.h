#pragma once
// What the program decides at start from its surroundings alone: the number separators, the
// command line and whether it runs as the editor or as a compiled stand-alone program.

#include <QChar>
#include <QString>
#include <QStringList>

// Number input reads both separators, so they must differ: when they are the same, the
// thousands separator becomes U+2019 for a decimal ".", otherwise ".". Different ones stay.
QChar BereinigterTausenderTrenner(QChar Tausender, QChar Dezimal);
// The system's separators into DecimalSeparator and ThousandSeparator, by the rule above.
void InitTrennzeichen();

struct TKommandozeile {
    QString Datei;        // project to load; empty: none
    bool AutoRun = false; // " /RUN" was given: start the run after loading
};
// Parameters (without the program) joined with single blanks, so a path with blanks needs no
// quotes; the first " /RUN" in any letter case is cut out and asks for the run.
TKommandozeile WerteKommandozeileAus(const QStringList& Parameter);

// The editor is "tessel40" (also "tessel40.exe"), any letter case; an executable under any
// other name is a compiled stand-alone program.
bool IstCompiliertesProgramm(const QString& ProgrammDatei);
