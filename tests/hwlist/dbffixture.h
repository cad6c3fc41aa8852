#pragma once
// A small "DEVICES.DBF" written with shapelib for the hardware list tests.

#include "platform/ansicodepage.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <shapefil.h>
#include <vector>

namespace hwtest {

// MANUFACT, BORD, CONNECTION, DI, DO, PIO, AI, AO, REL, COUNT, OTHER, DIGITAL, DMM, VORRAK, SCOPEWELL, ALT
using Zeile = std::vector<const char*>;
inline const std::vector<Zeile>& standardZeilen()
{
    static const std::vector<Zeile> z = {
        {"Zeta", "Z1", "USB", "8", "8", "", "", "", "", "", "", "SIM", "", "100", "", ""},
        {"Acme", "A1", "LPT", "", "", "24", "", "", "", "", "", "SIM", "", "", "1000", "1"},
        {"O'Brien", "OB", "USB", "", "", "", "4", "2", "", "", "", "", "NA", "50", "", ""},
        {"Acme", "A2", "USB", "", "", "", "8", "", "", "2", "", "", "", "#", "", ""},
        {"Bäcker", "B1", "RS232", "", "", "", "", "", "4", "", "Relais", "", "", "", "", "1"},
    };
    return z;
}

// Writes folder/DEVICES.DBF; texts go in as the ANSI code page.
inline bool schreibeTabelle(const QString& ordner, const std::vector<Zeile>& zeilen = standardZeilen())
{
    static const char* const felder[] = {"MANUFACT", "BORD", "CONNECTION", "DI", "DO", "PIO", "AI", "AO",
                                         "REL", "COUNT", "OTHER", "DIGITAL", "DMM", "VORRAK", "SCOPEWELL", "ALT"};
    const QString basis = QDir(ordner).filePath(QStringLiteral("DEVICES"));
    DBFHandle h = DBFCreate(QFile::encodeName(basis + QStringLiteral(".dbf")).constData());
    if (!h)
        return false;
    for (const char* f : felder)
        DBFAddField(h, f, FTString, 20, 0);
    for (int s = 0; s < int(zeilen.size()); ++s)
        for (int f = 0; f < 16; ++f)
            DBFWriteStringAttribute(h, s, f, platform::toAnsi(QString::fromUtf8(zeilen[s][f])).constData());
    DBFClose(h);
    QFile::remove(basis + QStringLiteral(".DBF"));
    return QFile::rename(basis + QStringLiteral(".dbf"), basis + QStringLiteral(".DBF"));
}

} // namespace hwtest
