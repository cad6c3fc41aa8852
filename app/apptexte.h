#pragma once
// The main window's own texts come in three languages side by side; SprachIndex picks one.

#include "core/translate.h"

#include <QString>

inline QString SprachText(const char* de, const char* en, const char* fr)
{
    return QString::fromUtf8(SprachIndex == 1 ? en : SprachIndex == 2 ? fr : de);
}
