/*
 * Checks the reader and writer of the recorder's line-based text format. One valid list of lines
 * serves nearly all tests: it is joined to bytes, compared with a stored sample, read, written
 * back, and altered line by line to make older forms and damaged files. Tests address lines by
 * list index from 0, while the reader's messages count from 1, so index 16 is reported as "Zeile
 * 17".
 */
#include "panel/recorders/grafdatei.h"

#include <QFile>
#include <gtest/gtest.h>

#include <string>

namespace {

QByteArray grafdateiTestText(const QStringList& Zeilen)
{
    // Latin-1 keeps the umlaut of the comment line in one byte, and the last line gets its CR LF
    // too.
    QByteArray t;
    for (const QString& z : Zeilen)
        t += z.toLatin1() + "\r\n";
    return t;
}

// Two curves with two and one samples, one label; version 40.
QStringList grafdateiTestZeilen()
{
    // Indexes the tests rely on: 11 headline with version marker, 12 and 13 the two lines that
    // come only with a marker, 14 number of comment lines, 16 number of curves, 20 number of
    // samples in the first curve, 31 number of labels. A curve has four lines before its samples,
    // a sample two lines, a label five; 37 lines in all.
    return {"6",       "t [s]",    "mV",         " 0.00000000000000E+0000", " 3.00000000000000E+0001",
            "-1.00000000000000E+0001", " 1.00000000000000E+0001", "-1.00000000000000E+0030",
            " 1.00000000000000E+0030",  "-1.00000000000000E+0020", " 1.00000000000000E+0020",
            "Messung#FileVersion40",    "1",        " 4.50000000000000E+0004", "1",
            "Kommentar Ä",             "2",        "V",          "Kanal 1",   "255",
            "2",       " 0.00000000000000E+0000", " 1.50000000000000E+0000", " 1.00000000000000E-0001",
            "-2.50000000000000E+0000", "A",        "Kanal 2",    "16711680",  "1",
            " 0.00000000000000E+0000", " 3.33333333333333E-0001", "1",         "Spitze",
            " 1.00000000000000E+0000", " 2.00000000000000E+0000", " 3.00000000000000E+0000",
            " 4.00000000000000E+0000"};
}

TEST(GrafDatei, NumberText)
{
    // Fifteen significant digits, a blank or minus in the sign column, and a signed exponent of
    // four digits: 1 + 1 + 1 + 14 + 1 + 1 + 4 = 23 characters, whatever the value.
    const std::pair<double, const char*> faelle[] = {
        {1.5, " 1.50000000000000E+0000"},   {-0.001, "-1.00000000000000E-0003"},
        {0, " 0.00000000000000E+0000"},     {1e300, " 1.00000000000000E+0300"},
        {-2.5e-300, "-2.50000000000000E-0300"}, {1.0 / 3, " 3.33333333333333E-0001"},
    };
    for (const auto& [x, text] : faelle) {
        EXPECT_EQ(GrafZahlText(x), QByteArray(text)) << x;
        EXPECT_EQ(GrafZahlText(x).size(), 23);
    }
}

TEST(GrafDatei, GoldenFileReadsAndWritesBack)
{
    QFile f(QStringLiteral(TESSEL_TEST_DATA "/grf/zwei_kurven.grf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray golden = f.readAll();
    // Ties the stored sample to the list above, so the tests that alter the list start from the
    // same content.
    EXPECT_EQ(golden, grafdateiTestText(grafdateiTestZeilen()));
    TGrafDatei d;
    QString fehler;
    ASSERT_TRUE(GrafDateiLesen(golden, d, fehler)) << fehler.toStdString();
    EXPECT_EQ(d.TimeBaseIndex, 6);
    EXPECT_EQ(d.xEinheit, QStringLiteral("t [s]"));
    EXPECT_EQ(d.Headline, QStringLiteral("Messung"));
    EXPECT_EQ(d.Version, 40);
    EXPECT_EQ(d.StartZeit, 45000);
    EXPECT_EQ(d.Kommentar, QStringList{QStringLiteral("Kommentar Ä")});
    ASSERT_EQ(d.Kurven.size(), 2u);
    EXPECT_EQ(d.Kurven[0].Punkte.size(), 2u);
    EXPECT_EQ(d.Kurven[0].Punkte[1].yValue, -2.5);
    EXPECT_EQ(d.Kurven[1].Farbe, 16711680);
    ASSERT_EQ(d.Labels.size(), 1u);
    EXPECT_EQ(d.Labels[0].PunktY, 4);
    // Reading and writing back must give the same bytes, including 1/3, which the file holds with
    // fifteen digits only.
    EXPECT_EQ(GrafDateiText(d), golden);
}

TEST(GrafDatei, Variants)
{
    // Older forms: no version marker (the logger's), a first line "0" or a caption.
    QStringList z = grafdateiTestZeilen();
    z[11] = "Logger";
    z.removeAt(12);
    z.removeAt(12);
    TGrafDatei d;
    // Set before reading: a file without the marker says nothing about the time mode, so the
    // caller's value must still be there afterwards.
    d.TimeMode = tmUhrzeit;
    QString fehler;
    ASSERT_TRUE(GrafDateiLesen(grafdateiTestText(z), d, fehler)) << fehler.toStdString();
    EXPECT_EQ(d.Version, 0);
    EXPECT_EQ(d.Headline, QStringLiteral("Logger"));
    EXPECT_EQ(d.TimeMode, tmUhrzeit);

    z = grafdateiTestZeilen();
    z[0] = "0";
    ASSERT_TRUE(GrafDateiLesen(grafdateiTestText(z), d, fehler));
    EXPECT_EQ(d.TimeBaseIndex, 0);
    EXPECT_TRUE(d.MitIndex);

    z = grafdateiTestZeilen();
    z.removeAt(0);
    z[0] = "t";
    ASSERT_TRUE(GrafDateiLesen(grafdateiTestText(z), d, fehler)) << fehler.toStdString();
    EXPECT_FALSE(d.MitIndex);
    // The same object held 0 from the case before, so the reader has to put the 6 back itself when
    // the index line is absent.
    EXPECT_EQ(d.TimeBaseIndex, 6);
    EXPECT_EQ(d.xEinheit, QStringLiteral("t"));

    z = grafdateiTestZeilen();
    // A headline that holds the marker itself is cut at it; the version follows the last one.
    z = grafdateiTestZeilen();
    z[11] = "A#FileVersion B#FileVersion40";
    ASSERT_TRUE(GrafDateiLesen(grafdateiTestText(z), d, fehler)) << fehler.toStdString();
    EXPECT_EQ(d.Headline, QStringLiteral("A"));
    EXPECT_EQ(d.Version, 40);
}

TEST(GrafDatei, LinesEndWithCrLfOrLfAndTheLastMayHaveNone)
{
    const QByteArray crlf = grafdateiTestText(grafdateiTestZeilen());
    TGrafDatei soll;
    QString fehler;
    ASSERT_TRUE(GrafDateiLesen(crlf, soll, fehler)) << fehler.toStdString();
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    // LF throughout, no final line end, a lone CR left at the end, and LF without the final one.
    // All four must give the same content, compared here through the written text.
    for (const QByteArray& t : {lf, crlf.chopped(2), crlf.chopped(1), lf.chopped(1)}) {
        TGrafDatei d;
        ASSERT_TRUE(GrafDateiLesen(t, d, fehler)) << fehler.toStdString() << " " << t.right(8).toStdString();
        EXPECT_EQ(GrafDateiText(d), GrafDateiText(soll));
    }
    // Without its last line the label no longer fits the lines counted after its count.
    TGrafDatei d;
    // The search starts just before the final CR LF and so finds the one that ends the line before
    // last; adding 2 keeps it, which leaves 36 complete lines.
    EXPECT_FALSE(GrafDateiLesen(crlf.left(crlf.lastIndexOf("\r\n", crlf.size() - 3) + 2), d, fehler));
    EXPECT_TRUE(fehler.endsWith(QStringLiteral("Zeile 32"))) << fehler.toStdString();
}

TEST(GrafDatei, DamagedFilesAreRefused)
{
    const QStringList gut = grafdateiTestZeilen();
    std::vector<std::pair<QStringList, int>> faelle; // lines, line named in the message (0: any)
    // Every shorter beginning of the file, from 1 to 36 lines, has to be refused, wherever the cut
    // falls.
    for (int n = 1; n < gut.size(); ++n)
        faelle.push_back({gut.mid(0, n), 0});
    auto ersetzt = [&](int i, const QString& s) {
        QStringList z = gut;
        z[i] = s;
        return z;
    };
    faelle.push_back({ersetzt(3, "x"), 4});
    faelle.push_back({ersetzt(16, "5"), 17});
    faelle.push_back({ersetzt(16, "-1"), 17});
    // Counts are refused at their own line, not where the data runs out. Nine samples need 18
    // lines but only 16 follow; 100000000000 does not fit 32 bits either. Likewise 40 comment
    // lines or two labels ask for more than is left.
    faelle.push_back({ersetzt(20, "9"), 21});
    faelle.push_back({ersetzt(20, "100000000000"), 21});
    faelle.push_back({ersetzt(14, "40"), 15});
    faelle.push_back({ersetzt(31, "2"), 32});
    faelle.push_back({ersetzt(12, "7"), 13});
    faelle.push_back({ersetzt(11, "#FileVersionvierzig"), 12});
    faelle.push_back({ersetzt(22, "1.5e+0x"), 23});
    for (const auto& [z, zeile] : faelle) {
        TGrafDatei d;
        QString fehler;
        EXPECT_FALSE(GrafDateiLesen(grafdateiTestText(z), d, fehler)) << z.size();
        if (zeile > 0)
            EXPECT_TRUE(fehler.endsWith(QStringLiteral("Zeile %1").arg(zeile))) << fehler.toStdString();
        else
            EXPECT_TRUE(fehler.contains(QStringLiteral("Zeile"))) << fehler.toStdString();
    }
    // Five curves, each one complete.
    QStringList fuenf = gut.mid(0, 16);
    fuenf << "5";
    // Each curve is complete with unit, name, colour and no samples, so only the number five can
    // be the reason for the refusal.
    for (int i = 0; i < 5; ++i)
        fuenf << "V" << "K" << "0" << "0";
    fuenf << "0";
    TGrafDatei d;
    QString fehler;
    EXPECT_FALSE(GrafDateiLesen(grafdateiTestText(fuenf), d, fehler));
    fuenf[16] = "4";
    // With one line gone the curves are out of step: the first one finds "V" where its sample
    // count belongs. The three removals below complete the cut to four whole curves, which are
    // accepted.
    fuenf.removeAt(17);
    EXPECT_FALSE(GrafDateiLesen(grafdateiTestText(fuenf), d, fehler));
    for (int i = 0; i < 3; ++i)
        fuenf.removeAt(17);
    EXPECT_TRUE(GrafDateiLesen(grafdateiTestText(fuenf), d, fehler)) << fehler.toStdString();
}

} // namespace
