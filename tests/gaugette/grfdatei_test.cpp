/*
 * Checks the text form of a graph file in memory: GrfText turns a TGrfDatei into bytes, and
 * GrfLesen turns bytes back into one or returns false with a message. The format puts one value on
 * a line and names none of them, so a value's meaning follows from its position and from the
 * counts before it. Most cases start from beispiel() and compare its text, read it back, or damage
 * it first. The expected messages are German, so the one test that switches the global SprachIndex
 * must set it back.
 */
#include "gaugette/grfdatei.h"

#include "base/translate.h"

#include <QList>
#include <gtest/gtest.h>
#include <random>

using namespace logger;

namespace {

// Sample with the awkward cases in it: characters outside ASCII, an empty comment line that must
// still be counted and kept, a value with a three-digit exponent, and curves without points. The
// tests below rely on its exact values and line order, so a change here shifts their indices and
// search strings.
TGrfDatei beispiel()
{
    TGrfDatei d;
    d.TBIndex = 3;
    d.xEinheit = QStringLiteral("t");
    d.yEinheit = QString::fromUtf8("°C");
    d.xl = 0;
    d.xr = 50;
    d.yu = -10;
    d.yo = 10;
    d.Headline = QString::fromUtf8("Messung Nr. 1 – Keller");
    d.Kommentar = {QStringLiteral("erste Zeile"), QString()};
    d.Kurven.resize(4);
    for (int n = 0; n < 4; ++n)
        d.Kurven[size_t(n)].Name = QStringLiteral("Kurve");
    d.Kurven[0].Farbe = 0x0000FF;
    d.Kurven[0].Punkte = {{0, 0.1}, {1, -2.5}, {2, 1e-300}, {3, 12345.678}};
    d.Labels.push_back({QStringLiteral("Spitze"), 1.5, 3.25, 1, -2.5});
    return d;
}

TEST(GrfDatei, LayoutLineByLine)
{
    const QByteArray t = GrfText(beispiel());
    ASSERT_TRUE(t.endsWith("\r\n"));
    QList<QByteArray> z = t.split('\n');
    z.removeLast(); // after the last CR LF
    for (const QByteArray& zeile : z)
        ASSERT_TRUE(zeile.endsWith('\r')) << zeile.constData();
    const auto zeile = [&](int i) { return z[i].chopped(1); };
    EXPECT_EQ(zeile(0), "3");
    EXPECT_EQ(zeile(1), "t");
    // The literal is split because a hex escape takes every hex digit after it: "\xB0C" would be
    // read as one escape.
    EXPECT_EQ(zeile(2), "\xB0" "C") << "Windows-1252";
    // A blank stands where a minus would, so positive and negative numbers have equal width. The
    // exponent has four digits, which leaves room for 1e-300.
    EXPECT_EQ(zeile(3), " 0.00000000000000E+0000");
    EXPECT_EQ(zeile(4), " 5.00000000000000E+0001");
    EXPECT_EQ(zeile(5), "-1.00000000000000E+0001");
    EXPECT_EQ(zeile(7), "-1.00000000000000E+0033");
    EXPECT_EQ(zeile(8), " 1.00000000000000E+0033");
    EXPECT_EQ(zeile(11), "Messung Nr. 1 \x96 Keller");
    EXPECT_EQ(zeile(12), "2");
    EXPECT_EQ(zeile(15), "4") << "curves";
    EXPECT_EQ(zeile(16), "") << "unit";
    EXPECT_EQ(zeile(17), "Kurve");
    EXPECT_EQ(zeile(18), "255");
    EXPECT_EQ(zeile(19), "4");
    EXPECT_EQ(zeile(20), " 0.00000000000000E+0000");
    EXPECT_EQ(zeile(21), " 1.00000000000000E-0001");
    EXPECT_EQ(zeile(23), "-2.50000000000000E+0000");
    EXPECT_EQ(zeile(25), " 1.00000000000000E-0300");
    // Curves 1 to 3: unit, name, colour, no points.
    EXPECT_EQ(zeile(28 + 3), "0");
    // Three empty curves of four lines each start at 28, so the label count is at 28 + 12 = 40.
    EXPECT_EQ(zeile(28 + 12), "1") << "labels";
    EXPECT_EQ(zeile(28 + 13), "Spitze");
    EXPECT_EQ(zeile(28 + 14), " 1.50000000000000E+0000");
    // The count and the label's five lines are 40 to 45, which makes 46 lines and rules out
    // anything after them.
    EXPECT_EQ(z.size(), 28 + 18);
}

TEST(GrfDatei, RoundTrip)
{
    const TGrfDatei d = beispiel();
    TGrfDatei e;
    QString fehler;
    ASSERT_TRUE(GrfLesen(GrfText(d), e, fehler)) << fehler.toStdString();
    EXPECT_EQ(e.TBIndex, 3);
    EXPECT_EQ(e.yEinheit, d.yEinheit);
    EXPECT_EQ(e.Headline, d.Headline);
    EXPECT_EQ(e.Kommentar, d.Kommentar);
    EXPECT_EQ(e.xMin, -1e33);
    EXPECT_EQ(e.yMax, 1e20);
    ASSERT_EQ(e.Kurven.size(), 4u);
    ASSERT_EQ(e.Kurven[0].Punkte.size(), 4u);
    // Fifteen significant digits are written, so the values are compared within a few units in the
    // last place and not bit for bit.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(e.Kurven[0].Punkte[i].x, d.Kurven[0].Punkte[i].x);
        EXPECT_DOUBLE_EQ(e.Kurven[0].Punkte[i].y, d.Kurven[0].Punkte[i].y);
    }
    EXPECT_TRUE(e.Kurven[3].Punkte.empty());
    EXPECT_EQ(e.Kurven[0].Farbe, 255);
    ASSERT_EQ(e.Labels.size(), 1u);
    EXPECT_EQ(e.Labels[0].Text, QStringLiteral("Spitze"));
    EXPECT_EQ(e.Labels[0].PunktY, -2.5);
}

// The first line: the time-base index, or in older files already the x unit.
TEST(GrfDatei, FirstLine)
{
    // Skips "3", CR and LF; this works only while the sample's index has one digit.
    const QByteArray rest = GrfText(beispiel()).mid(3); // from the x unit on
    const struct {
        QByteArray erste;
        int index;
        QString xEinheit;
    } faelle[] = {
        {"0\r\n", 0, QStringLiteral("t")},  // index 0, then the unit
        {"7\r\n", 7, QStringLiteral("t")},
        {"2.6\r\n", 3, QStringLiteral("t")}, // rounded
        {"", 0, QStringLiteral("t")},       // no index line: the file begins with the unit
    };
    for (const auto& f : faelle) {
        TGrfDatei e;
        QString fehler;
        ASSERT_TRUE(GrfLesen(f.erste + rest, e, fehler)) << f.erste.constData() << fehler.toStdString();
        EXPECT_EQ(e.TBIndex, f.index) << f.erste.constData();
        EXPECT_EQ(e.xEinheit, f.xEinheit) << f.erste.constData();
        EXPECT_EQ(e.Kurven.size(), 4u);
    }
}

TEST(GrfDatei, NumbersAsWrittenByHand)
{
    // Any decimal notation, blanks before, text after the number on its line.
    const QByteArray t = "0\r\nt\r\nV\r\n  0\r\n10.5 s\r\n-1E1\r\n+1e+1\r\n-1e33\r\n1e33\r\n-1e20\r\n1e20\r\n\r\n"
                         "0 Zeilen\r\n1\r\n\r\nKurve\r\n255\r\n1\r\n3 ; x\r\n4,5\r\n0\r\n";
    TGrfDatei e;
    QString fehler;
    ASSERT_TRUE(GrfLesen(t, e, fehler)) << fehler.toStdString();
    EXPECT_EQ(e.xr, 10.5);
    EXPECT_EQ(e.yu, -10);
    EXPECT_EQ(e.yo, 10);
    ASSERT_EQ(e.Kurven.size(), 1u);
    ASSERT_EQ(e.Kurven[0].Punkte.size(), 1u);
    EXPECT_EQ(e.Kurven[0].Punkte[0].x, 3);
    // The file has "4,5": a decimal comma is accepted like a point.
    EXPECT_EQ(e.Kurven[0].Punkte[0].y, 4.5);
    EXPECT_TRUE(e.Kommentar.isEmpty());
    EXPECT_TRUE(e.Labels.empty());
}

// Each case damages the good text in one place. A point count is checked against the lines left
// before points are read: four points need eight lines, so a cut at the second point's y is
// reported as a bad count, not as an early end. The replacements search for colour 255 together
// with the count, since a lone 4 is also the number of curves.
TEST(GrfDatei, DamagedFilesAreRefusedWithTheLine)
{
    const QByteArray gut = GrfText(beispiel());
    TGrfDatei fuenf = beispiel();
    fuenf.Kurven.resize(5);
    const struct {
        const char* wie;
        QByteArray text;
        const char* grund;
    } faelle[] = {
        {"five curves", GrfText(fuenf), "Mehr als vier Kurven"},
        {"cut in the points", gut.left(gut.indexOf("-2.5")), "Ungültige Anzahl"},
        {"cut in a point's line", gut.left(gut.indexOf("-2.5") + 5), "Ungültige Anzahl"},
        {"cut before the labels", gut.left(gut.lastIndexOf("1\r\nSpitze")), "Unerwartetes Dateiende"},
        {"a count beyond the file", QByteArray(gut).replace("\r\n255\r\n4\r\n", "\r\n255\r\n400000000\r\n"),
         "Ungültige Anzahl"},
        {"a negative count", QByteArray(gut).replace("\r\n255\r\n4\r\n", "\r\n255\r\n-1\r\n"), "Ungültige Anzahl"},
        {"a word for a real", QByteArray(gut).replace(" 5.00000000000000E+0001", "fuenfzig"), "Keine Zahl"},
        {"an empty file", QByteArray(), "Unerwartetes Dateiende"},
    };
    for (const auto& f : faelle) {
        TGrfDatei e;
        QString fehler;
        EXPECT_FALSE(GrfLesen(f.text, e, fehler)) << f.wie;
        EXPECT_TRUE(fehler.startsWith(QString::fromUtf8(f.grund))) << f.wie << ": " << fehler.toStdString();
        EXPECT_TRUE(fehler.contains(QStringLiteral("Zeile"))) << f.wie;
    }
    // English from here on. The checks below are EXPECTs, which go on after a failure, so the
    // reset at the end is still reached.
    SprachIndex = 1;
    TGrfDatei e;
    QString fehler;
    EXPECT_FALSE(GrfLesen(GrfText(fuenf), e, fehler));
    EXPECT_TRUE(fehler.startsWith(QStringLiteral("More than four curves in line "))) << fehler.toStdString();
    SprachIndex = 0;
}

// Damaged bytes: every read either succeeds with at most four curves or is refused.
TEST(GrfDatei, DamagedBytesNeverCrash)
{
    const QByteArray gut = GrfText(beispiel());
    // The fixed seed gives the same damage in every run, so a failing round can be repeated.
    std::mt19937 zufall(7);
    for (int runde = 0; runde < 2000; ++runde) {
        QByteArray t = gut;
        for (int k = 0; k < 3; ++k)
            t[qsizetype(zufall() % uint32_t(t.size()))] = char(zufall() % 256);
        // Every third round also cuts the text, to anything from empty to one byte short.
        if (runde % 3 == 0)
            t.truncate(qsizetype(zufall() % uint32_t(t.size())));
        TGrfDatei e;
        QString fehler;
        // Either result is allowed, because a changed letter in a name or comment still leaves a
        // readable file.
        if (GrfLesen(t, e, fehler))
            EXPECT_LE(e.Kurven.size(), 4u);
        else
            EXPECT_FALSE(fehler.isEmpty());
    }
}

} // namespace
