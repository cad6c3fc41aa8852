/*
 * Checks the display-text and channel side of TMultimeter without a port: unit prefixes, number
 * extraction, trimming, channel names and values, and overload detection. The first three work on
 * tables or single strings, while the last two reuse one object across calls, so what an earlier
 * call left behind is part of the check.
 */
#include "drivers/dmm/multimeter.h"

#include "base/translate.h"

#include <gtest/gtest.h>

namespace {

TEST(Multimeter, DekadeByPrefix)
{
    const struct {
        QByteArray einheit;
        long double faktor;
    } faelle[] = {
        {"psi", 1},         {"", 1},           {"pF", 1e-12L},   {"nF", 1e-9L},  {"uA", 1e-6L},
        {"\xB5" "A", 1e-6L}, {"mV", 0.001L},   {"kOhm", 1000},   {"KOhm", 1000}, {"MOhm", 1e6L},
        {"GOhm", 1e9L},     {"\xB0" "C", 1},   {"Hz", 1},        {"V", 1},       {"p", 1e-12L},
    };
    TMultimeter m;
    // The comparison is exact, so factors below one must be formed in long double precision, hence
    // the L suffixes in the table.
    for (const auto& f : faelle)
        EXPECT_EQ(m.Dekade(f.einheit), f.faktor) << f.einheit.toStdString();
}

TEST(Multimeter, ExtractNumValueString)
{
    const struct {
        QByteArray text, zahl;
    } faelle[] = {
        {"DC -1.234E-3 V", "-1.234E-3"},
        {"AC +12.5E+2 mV", "+12.5E+2"},
        {"DC 1.5e3 V", "1.5"}, // a lower-case e ends the run
        {"OL kOhm", ""},
        {"", ""},
        {"42", "42"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(TMultimeter::ExtractNumValueString(f.text), f.zahl) << f.text.toStdString();
}

TEST(Multimeter, TrimString)
{
    TMultimeter m;
    EXPECT_EQ(m.TrimString("  mV "), QByteArray("mV"));
    EXPECT_EQ(m.TrimString("    "), QByteArray());
    EXPECT_EQ(m.TrimString("k Ohm"), QByteArray("k Ohm"));
}

TEST(Multimeter, ChannelsNamesAndValues)
{
    // SprachIndex is shared outside this test, so its value is put back once both languages have
    // been checked.
    const uint8_t alt = SprachIndex;
    TMultimeter m;
    SprachIndex = 0;
    m.SetKanalAnz(3);
    EXPECT_EQ(m.KanalNamen, (QStringList{"Kanal 1", "Kanal 2", "Kanal 3"}));
    EXPECT_EQ(m.KanalKurzNamen, (QStringList{"K1", "K2", "K3"}));
    SprachIndex = 1;
    m.SetKanalAnz(2);
    EXPECT_EQ(m.KanalNamen, (QStringList{"Channel 1", "Channel 2"}));
    EXPECT_EQ(m.KanalKurzNamen, (QStringList{"CH1", "CH2"}));
    SprachIndex = alt;

    m.SetMesswert(1, 1.5);
    m.SetMesswert(2, -2.5);
    m.SetMesswert(3, 99); // beyond the channels: ignored
    EXPECT_EQ(m.GetMesswert(1), 1.5L);
    EXPECT_EQ(m.GetMesswert(2), -2.5L);
    EXPECT_EQ(m.GetMesswert(3), 0.0L);
    EXPECT_EQ(m.GetMesswert(0), 0.0L);
    m.AlleMesswerteInvalidieren();
    EXPECT_EQ(m.GetMesswert(1), 0.0L);
    EXPECT_EQ(m.GetMesswert(2), 0.0L);
}

TEST(Multimeter, OverloadFollowsTheText)
{
    TMultimeter m;
    for (const QByteArray& t : {QByteArray("DC  O.L     V\r"), QByteArray("OH   OL  kOhm\r")}) {
        m.SetMesswertString(t);
        EXPECT_TRUE(m.Ueberlauf()) << t.toStdString();
        EXPECT_EQ(m.MesswertString(), t);
    }
    // The same object just showed an overload, so this fails if a normal reading leaves the flag
    // set.
    m.SetMesswertString("DC  1.234   V\r");
    EXPECT_FALSE(m.Ueberlauf());
}

} // namespace
