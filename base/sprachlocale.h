#pragma once
// The locale of dates and times shown to the user: they follow the program's language
// (SprachIndex), not the system's, and keep the system's regional formats where it speaks that
// language.

#include <QLocale>
#include <cstdint>

// For language Sprache (0 German, 1 English, 2 French; above counts as French): System where it
// speaks that language, otherwise Germany's, the United Kingdom's or France's formats.
QLocale SprachLocale(uint8_t Sprache, const QLocale& System);
// For SprachIndex and the system's locale.
QLocale SprachLocale();
