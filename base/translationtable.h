#pragma once
// The built-in rows of the translation table, in their fixed order (German key first).

#include <cstddef>

struct TTranslationText {
    const char* de; // UTF-8
    const char* uk;
    const char* fr;
};

extern const TTranslationText BuiltinTranslations[];
extern const std::size_t BuiltinTranslationCount;
