#pragma once
// The wall clock of the clock tests: the fake clock in Berlin's zone (TZ pinned as well, so
// anything that asks the process's zone agrees).

#include "platform/clock.h"

#include <QtGlobal>
#include <time.h>

inline void UhrBerlin(platform::FakeClock& c, int Jahr, int Monat, int Tag, int Stunde, int Minute, int Sekunde, int ms = 0)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    c.setLocalTime(Jahr, Monat, Tag, Stunde, Minute, Sekunde, ms, "Europe/Berlin");
}

// Calendar days of 2026 the tests use: 5 January is a Monday.
namespace uhrtag {
inline constexpr int Montag = 5, Mittwoch = 7, Freitag = 9, Samstag = 10, Sonntag = 11, Montag2 = 12;
}
