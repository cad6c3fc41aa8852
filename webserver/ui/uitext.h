#pragma once
// The window's and dialogs' texts in the language they were made for (0 German, 1 English, 2 and
// above French), which tests set per window rather than for the whole program.

#include <QString>

#include <algorithm>

inline QString UiText(int language, const char* de, const char* en, const char* fr)
{
    const int l = std::clamp(language, 0, 2);
    return QString::fromUtf8(l == 0 ? de : l == 1 ? en : fr);
}
