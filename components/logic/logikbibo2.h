#pragma once
// Which palette page (library file in the library folder) offers which of the counters,
// registers, shift registers, multiplexers, decoders, arithmetic, constant sources and relays,
// in palette order. The library files are written from this table.

#include <QString>
#include <QStringList>
#include <vector>

struct TLogikBiboSeite {
    QString Datei;        // library file name, e.g. "zaehler.bib"
    QStringList Klassen;  // registered class names, in the order they are shown
};

const std::vector<TLogikBiboSeite>& LogikBiboSeiten2();
