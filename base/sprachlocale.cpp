/*
 * Picks the locale for a language index, clamped to 2 so that it stays inside both arrays.
 */
#include "base/sprachlocale.h"

#include "base/translate.h"

#include <algorithm>

QLocale SprachLocale(uint8_t Sprache, const QLocale& System)
{
    static constexpr QLocale::Language sprachen[] = {QLocale::German, QLocale::English, QLocale::French};
    static constexpr QLocale::Territory laender[] = {QLocale::Germany, QLocale::UnitedKingdom, QLocale::France};
    const size_t i = std::min<uint8_t>(Sprache, 2);
    // Only the language is compared: an Austrian system keeps its own formats for German.
    if (System.language() == sprachen[i])
        return System;
    return QLocale(sprachen[i], laender[i]);
}

QLocale SprachLocale() { return SprachLocale(SprachIndex, QLocale::system()); }
