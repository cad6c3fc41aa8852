/*
 * Table-driven checks of the start-up helpers, which work on plain values and need no window: the
 * choice of a thousands separator, the splitting of the parameters into file name and run flag,
 * and the recognition of the editor by its program name.
 */
#include "app/kommandozeile.h"

#include "app_testsupport.h"

#include <gtest/gtest.h>

// Only the thousands separator is ever replaced, and only when it equals the decimal one. It
// becomes "." unless both are ".", where U+2019 is used, so the result always differs from the
// decimal separator.
TEST(Trennzeichen, EqualSeparatorsAreMadeDistinctOthersStay)
{
    struct Fall {
        QChar tausender, dezimal, erwartet;
    };
    const Fall faelle[] = {
        {u',', u',', u'.'},
        {u'.', u'.', QChar(0x2019)},
        {u'.', u',', u'.'},
        {u',', u'.', u','},
        {QChar(0x2019), u'.', QChar(0x2019)},
        {u' ', u' ', u'.'}, // any other pair of equals also gets "."
    };
    // The message prints code points, for example 8217 for U+2019, since the characters themselves
    // are easily confused.
    for (const Fall& f : faelle)
        EXPECT_EQ(BereinigterTausenderTrenner(f.tausender, f.dezimal), f.erwartet)
            << "thousands " << int(f.tausender.unicode()) << " decimal " << int(f.dezimal.unicode());
}

TEST(Kommandozeile, ParametersAreJoinedAndRunIsCutOutInAnyCase)
{
    struct Fall {
        QStringList parameter;
        QString datei;
        bool autoRun;
    };
    // The path with "ß" guards the search in any case: Qt's toUpper() turns "ß" into "SS", so a
    // position found in an upper-cased copy would be 16 instead of 15 and the cut would hit the
    // wrong characters.
    const Fall faelle[] = {
        {{}, QString(), false},
        {{QStringLiteral("/home/a/Anlage.prj")}, QStringLiteral("/home/a/Anlage.prj"), false},
        // A path with blanks arrives in pieces and needs no quoting.
        {{QStringLiteral("/home/a/Meine"), QStringLiteral("Anlage.prj")}, QStringLiteral("/home/a/Meine Anlage.prj"), false},
        {{QStringLiteral("/home/a/Anlage.prj"), QStringLiteral("/RUN")}, QStringLiteral("/home/a/Anlage.prj"), true},
        {{QStringLiteral("/home/a/Anlage.prj"), QStringLiteral("/run")}, QStringLiteral("/home/a/Anlage.prj"), true},
        {{QStringLiteral("/home/a/Anlage.prj"), QStringLiteral("/Run")}, QStringLiteral("/home/a/Anlage.prj"), true},
        {{QStringLiteral("/a/Straße"), QStringLiteral("x.prj"), QStringLiteral("/run")}, QStringLiteral("/a/Straße x.prj"), true},
        // Only the blank and the five characters go; what follows stays.
        {{QStringLiteral("a.prj"), QStringLiteral("/RUNNING")}, QStringLiteral("a.prjNING"), true},
        // Without the blank in front it is part of the name.
        {{QStringLiteral("/RUN")}, QStringLiteral("/RUN"), false},
    };
    for (const Fall& f : faelle) {
        const TKommandozeile k = WerteKommandozeileAus(f.parameter);
        EXPECT_EQ(k.Datei, f.datei) << f.parameter.join(u'|').toStdString();
        EXPECT_EQ(k.AutoRun, f.autoRun) << f.parameter.join(u'|').toStdString();
    }
}

// The whole file name decides, ignoring case and an .exe ending. A longer name such as
// tessel40-copy does not match, nor does a folder called tessel40.
TEST(Kommandozeile, OnlyTheEditorsNameRunsTheEditor)
{
    EXPECT_FALSE(IstCompiliertesProgramm(QStringLiteral("/opt/tessel/tessel40")));
    EXPECT_FALSE(IstCompiliertesProgramm(QStringLiteral("/opt/tessel/TESSEL40")));
    EXPECT_FALSE(IstCompiliertesProgramm(QStringLiteral("C:/Tessel/Tessel40.exe")));
    EXPECT_TRUE(IstCompiliertesProgramm(QStringLiteral("/opt/anlage/Anlage")));
    EXPECT_TRUE(IstCompiliertesProgramm(QStringLiteral("/opt/tessel/tessel40-copy")));
    EXPECT_TRUE(IstCompiliertesProgramm(QStringLiteral("/opt/tessel40/test_app")));
}
