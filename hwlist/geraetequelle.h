#pragma once
// The source of "DEVICES.DBF": a tab-separated text table in the repository (hwlist/geraete.tsv),
// one row per device with the driver classes that serve it. The build writes the dBase table from
// it; the tests check its classes against the driver table.

#include "hwlist/geraetetabelle.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

struct TGeraeteQuelle {
    QStringList klassen; // the driver classes of the device
    TGeraet geraet;
    int zeile = 0;       // line in the text table, for messages
};

// Reads the text table: comment lines start with '#', the first other line names the columns
// (KLASSEN and fields of the dBase table, in any order). False, and why in fehler (file and
// line), when a column is unknown, a row has another number of cells or names no class.
bool leseGeraeteQuelle(const QString& datei, std::vector<TGeraeteQuelle>& zeilen, QString& fehler);

// The date a written table carries in its header (the day of its last update): the day it is
// written, which is the build's; SOURCE_DATE_EPOCH, when set, gives it for a reproducible build.
QDate GeraeteTabellenDatum();

// Writes the rows as a dBase table with the sixteen character fields, in the rows' order, through
// a temporary file renamed over the old one. False, and why in fehler, when a cell is longer than
// its field or the file cannot be written.
bool schreibeGeraeteTabelle(const QString& datei, const std::vector<TGeraet>& geraete, QString& fehler);
