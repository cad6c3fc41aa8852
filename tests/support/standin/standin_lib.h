#pragma once
// Included by the stand-in libraries' sources only: the hub's functions, which the test program
// exports, and small helpers to record calls. The helpers are file-local: a static of an inline
// function would become a unique symbol, and the loader never unloads a library with one.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" {
void standin_record(const char* call);
long long standin_result(const char* key, long long fallback);
// Copies up to max bytes of the data under key; returns how many there are in all.
size_t standin_data(const char* key, void* buffer, size_t max);
// Moves up to max bytes of the data under key into buffer (they are gone from it); returns how many.
size_t standin_take(const char* key, void* buffer, size_t max);
}

// Records a call formatted like printf.
[[gnu::format(printf, 1, 2)]] static void standin_callf(const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    standin_record(text);
}

// A block of bytes as lower-case hex (at most 2000 bytes shown, then "...").
[[maybe_unused]] static std::string standin_hex(const void* data, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    const auto* b = static_cast<const uint8_t*>(data);
    const size_t shown = n > 2000 ? 2000 : n;
    for (size_t i = 0; i < shown; ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    if (shown < n)
        s += "...";
    return s;
}
