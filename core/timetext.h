#pragma once
// Time, date and duration texts of recorders and time components, and the time stamp object.
// Dates are day numbers counted from 30 December 1899, times are day fractions. Texts follow the
// program's language (SprachLocale, base/sprachlocale.h).

#include <QString>

// Time of day of the whole seconds, in the locale's time format with seconds, then "," and
// the milliseconds (trailing zeros dropped with dropZeros). Empty for negative seconds.
QString SecondsToTimeText(bool dropZeros, double day, double seconds);
// Date of day + seconds in the locale's short date format with a four-digit year.
QString SecondsToDateText(double day, double seconds);
// Running time such as "1d 2h 03:04.500"; 3661.5 gives "1h 01:01.500".
QString SecondsToDurationText(double x);

// A time of day in the locale's time format with seconds ("14:05:09"), and a date in its short
// date format with a four-digit year: what clocks on the panel show.
QString UhrzeitText(int Stunde, int Minute, int Sekunde);
QString DatumText(int Jahr, int Monat, int Tag);

class TTimeStampObject {
public:
    TTimeStampObject(); // now, from the system's clock (platform/clock.h)
    TTimeStampObject(double date, double time) : aTime(time), aDate(date) {}
    void assign(const TTimeStampObject& other);

    double aTime; // time of day as day fraction
    double aDate; // day number
};
