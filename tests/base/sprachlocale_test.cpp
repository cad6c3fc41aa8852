#include "base/sprachlocale.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

TEST(SprachLocaleTest, DatesFollowTheProgramsLanguageAndKeepTheSystemsRegion)
{
    const QDate tag(2026, 12, 14);
    const struct {
        uint8_t sprache;
        const char* system;
        const char* datum;
        const char* monat;
    } faelle[] = {
        {0, "C", "14.12.26", "Dezember"},     // a system without a language: Germany's formats
        {0, "en_US", "14.12.26", "Dezember"}, // another language: the program's counts
        {0, "de_CH", "14.12.26", "Dezember"}, // the system's own region where it speaks German
        {1, "C", "14/12/2026", "December"},
        {1, "en_US", "12/14/26", "December"},
        {1, "de_DE", "14/12/2026", "December"},
        {2, "C", "14/12/2026", "décembre"},
        {2, "fr_CA", "2026-12-14", "décembre"},
        {7, "C", "14/12/2026", "décembre"}, // above 2 counts as French
    };
    for (const auto& f : faelle) {
        const QLocale l = SprachLocale(f.sprache, QLocale(QString::fromLatin1(f.system)));
        EXPECT_EQ(l.toString(tag, QLocale::ShortFormat), QString::fromUtf8(f.datum)) << int(f.sprache) << " " << f.system;
        EXPECT_EQ(l.monthName(12), QString::fromUtf8(f.monat)) << int(f.sprache) << " " << f.system;
    }
}

} // namespace
