/*
 * Turns counts of seconds and plain clock or calendar fields into display texts, and fills a time
 * stamp from the system clock. The clock and date functions share two format helpers, which add
 * seconds and a four-digit year to the locale's short formats. The duration text is built by hand
 * and uses no locale. Where a count carries milliseconds, they are rounded apart from the whole
 * seconds and carried over when they reach 1000.
 */
#include "core/timetext.h"

#include "base/sprachlocale.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace {

const QDate timeTextDayZero(1899, 12, 30);

// The locale's short time format with seconds added (the long formats of Qt carry a time zone,
// which the displays never showed).
QString timeTextTimeFormat(const QLocale& locale)
{
    QString f = locale.timeFormat(QLocale::ShortFormat);
    // A format such as "h:mm AP" becomes "h:mm:ss AP"; one without "mm" is replaced by the plain
    // 24-hour form.
    if (!f.contains(QLatin1String("ss"))) {
        const qsizetype m = f.indexOf(QLatin1String("mm"));
        if (m >= 0)
            f.insert(m + 2, QLatin1String(":ss"));
        else
            f = QStringLiteral("HH:mm:ss");
    }
    return f;
}

// The short date format with the year always in four digits.
QString timeTextDateFormat(const QLocale& locale)
{
    QString f = locale.dateFormat(QLocale::ShortFormat);
    // The test comes first because the replacement would double a year that already has four
    // letters; "dd.MM.yy" becomes "dd.MM.yyyy".
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

} // namespace

QString SecondsToTimeText(bool dropZeros, double day, double seconds)
{
    if (seconds < 0)
        return QString();
    const double whole = std::floor(seconds);
    long long s = std::max(0LL, static_cast<long long>(whole));
    // 59.9996 s leaves a fraction that rounds to 1000 ms, so the carry below makes it 60 s instead
    // of printing a four-digit millisecond part.
    int ms = static_cast<int>(std::lround((seconds - whole) * 1000.0));
    if (ms >= 1000) {
        ms = 0;
        ++s;
    }
    // Whole days drop out here: 90000 s gives 01:00:00.
    const int ofDay = static_cast<int>(s % 86400);
    const QTime t(ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
    const QLocale locale = SprachLocale();
    QString text = locale.toString(t, timeTextTimeFormat(locale));

    QString msText = QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0'));
    // 500 ms shrinks to "5" and 0 ms to nothing, in which case the comma is left out as well.
    if (dropZeros) {
        while (msText.endsWith(QLatin1Char('0')))
            msText.chop(1);
    }
    if (!msText.isEmpty())
        text += QLatin1Char(',') + msText;
    return text;
}

QString SecondsToDateText(double day, double seconds)
{
    if (seconds < 0)
        return QString();
    // Seconds beyond midnight move the date on: day 2 with 90000 s gives about 3.04, hence day 3.
    const double when = day + seconds / 86400.0;
    const QDate d = timeTextDayZero.addDays(static_cast<qint64>(std::floor(when)));
    const QLocale locale = SprachLocale();
    return locale.toString(d, timeTextDateFormat(locale));
}

QString SecondsToDurationText(double x)
{
    const double ax = std::fabs(x);
    long long n = static_cast<long long>(ax);
    const double fraction = ax - double(n);
    int ms = 0;
    if (fraction != 0) {
        ms = static_cast<int>(std::lround(fraction * 1000.0));
        if (ms >= 1000) { // 0.9996 s shows as the next whole second
            ms = 0;
            ++n;
        }
    }
    QString text;
    if (x < 0)
        text += QLatin1Char('-');
    // The sign does not count as a group for the padding: -5 gives "-5", while 65 gives "1:05"
    // because the minutes stand before the seconds.
    const qsizetype start = text.size();
    long long rest = n;
    if (rest >= 86400) {
        text += QString::number(rest / 86400) + QLatin1String("d ");
        rest %= 86400;
    }
    if (rest >= 3600) {
        text += QString::number(rest / 3600) + QLatin1String("h ");
        rest %= 3600;
    }
    auto twoDigits = [&](long long v) {
        if (v < 10 && text.size() > start)
            text += QLatin1Char('0');
        text += QString::number(v);
    };
    if (rest >= 60) {
        twoDigits(rest / 60);
        text += QLatin1Char(':');
        rest %= 60;
    }
    twoDigits(rest);
    // The test goes by the unrounded fraction, so 0.9996 keeps its decimals after the carry and
    // gives "1.000".
    if (fraction != 0)
        text += QStringLiteral(".%1").arg(ms, 3, 10, QLatin1Char('0'));
    return text;
}

QString UhrzeitText(int Stunde, int Minute, int Sekunde)
{
    const QLocale locale = SprachLocale();
    return locale.toString(QTime(Stunde, Minute, Sekunde), timeTextTimeFormat(locale));
}

QString DatumText(int Jahr, int Monat, int Tag)
{
    const QLocale locale = SprachLocale();
    return locale.toString(QDate(Jahr, Monat, Tag), timeTextDateFormat(locale));
}

TTimeStampObject::TTimeStampObject()
{
    const platform::LocalTime now = platform::localTime();
    aDate = double(timeTextDayZero.daysTo(QDate(now.year, now.month, now.day)));
    aTime = now.msOfDay() / 86400000.0;
}

void TTimeStampObject::assign(const TTimeStampObject& other)
{
    aTime = other.aTime;
    aDate = other.aDate;
}
