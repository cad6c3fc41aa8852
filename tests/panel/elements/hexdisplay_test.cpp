/*
 * Checks two display elements: one shows a number as a single hex digit, the other takes character
 * codes one by one and shows them as lines of text. The hex display is given values with SetStand
 * and painted before its character is read. The text display gathers what is written and hands it
 * to its text area later, in a timed pass or through Uebernehmen, while Zeilen already includes
 * the latest codes. Both are also written as records and read back into fresh elements.
 */
#include "panel/elements/hexdisplay.h"

#include "base/hotkey.h"
#include "core/bauteil.h"
#include "elements_testsupport.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts exact matches only, so edge pixels blended by smoothing are left out.
int hexTestPixel(const QImage& b, QRgb farbe)
{
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            n += b.pixel(x, y) == farbe;
    return n;
}

TEST(HexDisplay, ValuesGiveHexDigitsAndOthersKeepTheLast)
{
    struct Fall {
        std::vector<uint32_t> werte;
        QChar zeichen;
    };
    // Only 0 to 15 have a digit. After 11, the value 16 leaves the B standing; 16 on its own gives
    // a null character, as there is no earlier digit to keep.
    const Fall faelle[] = {
        {{11}, QChar(u'B')}, {{11, 16}, QChar(u'B')}, {{0}, QChar(u'0')}, {{9}, QChar(u'9')},
        {{15}, QChar(u'F')}, {{10, 0xFFFFFFFFu}, QChar(u'A')}, {{16}, QChar()},
    };
    for (const Fall& f : faelle) {
        THexDisplay h;
        for (uint32_t w : f.werte) {
            h.SetStand(w);
            // Painted after every value, so an earlier digit has really been shown before the next
            // value arrives.
            ElBild(h, qRgb(0, 0, 0));
        }
        EXPECT_EQ(h.DisplayChar, f.zeichen) << f.werte.back();
        // FStand takes the value even when it has no digit.
        EXPECT_EQ(h.FStand, f.werte.back());
    }
}

TEST(HexDisplay, PaintsTheCharacterInItsColour)
{
    THexDisplay h;
    h.resize(30, 40);
    h.SetStand(16);
    // 16 comes first on purpose: it has no digit, so the face must hold no pixel in the digit's
    // colour.
    EXPECT_EQ(hexTestPixel(ElBild(h, 0), qRgb(0, 0xFF, 0)), 0) << "nothing before the first digit";
    h.SetStand(8);
    const int gross = hexTestPixel(ElBild(h, 0), qRgb(0, 0xFF, 0));
    EXPECT_GT(gross, 20);
    h.SetStand(1);
    EXPECT_LT(hexTestPixel(ElBild(h, 0), qRgb(0, 0xFF, 0)), gross) << "the 1 is thinner than the 8";
}

TEST(HexDisplay, RecordRoundTrip)
{
    THexDisplay a;
    a.SetZeichenFarbe(qRgb(0x12, 0x34, 0x56));
    a.SetHintergrundfarbe(qRgb(0x65, 0x43, 0x21));
    const QByteArray satz = ElRecord([&](TWriter& w) { a.WriteToStream(w); });
    // The two leading bytes are the element type and the record version.
    FuzzKorpusAblegen("anzeigeelemente", QByteArray(1, '\2') + char(47) + satz);
    THexDisplay b;
    EXPECT_TRUE(ElRead(satz, [&](TReader& r) { b.ReadFromStream(r, 47); }));
    EXPECT_EQ(b.FZeichenFarbe, qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(b.HintergrundFarbe(), qRgb(0x65, 0x43, 0x21));
    EXPECT_EQ(ElRecord([&](TWriter& w) { b.WriteToStream(w); }), satz);
}

// --- the ASCII display ---

void asciiSchreibe(TASCII_Display& a, const QByteArray& codes)
{
    // char may be signed, so the cast is what makes a code such as 0xE4 arrive as 228 and not as a
    // negative number.
    for (char c : codes)
        a.WriteChar(uint8_t(c));
}

TEST(AsciiDisplay, CharactersAndControlCodes)
{
    struct Fall {
        const char* name;
        QByteArray codes;
        QStringList zeilen;
    };
    // The row with code 0 states its length because the array would otherwise end at the zero. The
    // beep row splits its literal because "\x07b" would be read as a single escape.
    const Fall faelle[] = {
        {"text", QByteArray("\x48\x69"), {QStringLiteral("Hi")}},
        {"code 0", QByteArray("H\0i", 3), {QStringLiteral("Hi")}},
        {"backspace deletes nothing", QByteArray("Hi\x08"), {QStringLiteral("Hi")}},
        {"line feed does nothing", QByteArray("Hi\x0Ax"), {QStringLiteral("Hix")}},
        {"carriage return starts a line", QByteArray("Hi\rx"), {QStringLiteral("Hi"), QStringLiteral("x")}},
        {"18 clears", QByteArray("Hi\rx\x12"), {QString()}},
        {"after clearing", QByteArray("Hi\x12y"), {QStringLiteral("y")}},
        {"tab and code page", QByteArray("\t\x80\xE4"), {QStringLiteral("\t€ä")}},
        {"beep writes nothing", QByteArray("a\x07" "b"), {QStringLiteral("ab")}},
    };
    for (const Fall& f : faelle) {
        TASCII_Display a;
        asciiSchreibe(a, f.codes);
        EXPECT_EQ(a.Zeilen(), f.zeilen) << f.name;
    }
    TASCII_Display a;
    asciiSchreibe(a, "\x07\x07");
    EXPECT_EQ(a.Pieptoene, 2u);
}

TEST(AsciiDisplay, KeepsTheLast500Lines)
{
    // Every write ends with a carriage return and so leaves an empty last line: n writes make n +
    // 1 lines. For 600 that is 601, of which the last 500 stay, beginning with 101 = 600 - 499.
    for (int zeilen : {499, 500, 600, 1001, 1002, 2500}) {
        TASCII_Display a;
        // Handed over in the middle once, so the text area and the buffer both take part.
        for (int i = 0; i < zeilen; ++i) {
            asciiSchreibe(a, QByteArray::number(i) + '\r');
            if (i == 300)
                a.Uebernehmen();
        }
        const QStringList z = a.Zeilen();
        ASSERT_EQ(z.size(), std::min(zeilen + 1, 500)) << zeilen;
        EXPECT_EQ(z.last(), QString()) << zeilen;
        EXPECT_EQ(z[z.size() - 2], QString::number(zeilen - 1)) << zeilen;
        if (zeilen >= 500) {
            EXPECT_EQ(z.first(), QString::number(zeilen - 499)) << zeilen;
        }
    }
}

TEST(AsciiDisplay, WritesReachTheTextAtDisplayRate)
{
    TASCII_Display a;
    a.show();
    asciiSchreibe(a, "abc");
    EXPECT_EQ(a.TheMemo->toPlainText(), QString()) << "not yet in the pass";
    // The wait runs the event loop, without which the timed pass could not happen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.TheMemo->toPlainText() == QStringLiteral("abc"); }, 2000));
}

TEST(AsciiDisplay, HotkeyClears)
{
    TASCII_Display a;
    ASSERT_EQ(a.HotKeyList.size(), 5u);
    EXPECT_EQ(*a.HotKeyActions, QStringList({QStringLiteral(" ---"), QStringLiteral("= CLR")}));
    a.HotKeyList[3]->TheKey = 'C';
    // 1 is the index of "= CLR" in HotKeyActions.
    a.HotKeyList[3]->Action = 1;
    asciiSchreibe(a, "Hi\rthere");
    a.HotKeyPressed('C', {});
    // A cleared display still has one line, an empty one.
    EXPECT_EQ(a.Zeilen(), QStringList{QString()});
}

TEST(AsciiDisplay, WebPageEscapesTheText)
{
    TASCII_Display a;
    asciiSchreibe(a, "<script>&\r\"x\"");
    QStringList seite;
    a.GetDetailedContent(seite);
    ASSERT_GE(seite.size(), 3);
    // The page ends with the two text lines, each escaped and closed by a break, and then a break
    // of its own; hence the counting from the end.
    EXPECT_EQ(seite[seite.size() - 3], QStringLiteral("&lt;script&gt;&amp;</BR>"));
    EXPECT_EQ(seite[seite.size() - 2], QStringLiteral("&quot;x&quot;</BR>"));
    EXPECT_EQ(seite.last(), QStringLiteral("</BR>"));
    EXPECT_FALSE(seite.join(QString()).contains(QStringLiteral("<script>")));
}

TEST(AsciiDisplay, RecordRoundTripAndStoredColours)
{
    TASCII_Display a;
    a.SetBounds(0, 0, 200, 90);
    QFont f = SchriftMitHoehe(QStringLiteral("DejaVu Sans Mono"), -13);
    f.setBold(true);
    f.setUnderline(true);
    a.TheMemo->setFont(f);
    a.SetHintergrundfarbe(qRgb(1, 2, 3));
    const QByteArray satz = ElRecord([&](TWriter& w) { a.WriteToStream(w); });
    FuzzKorpusAblegen("anzeigeelemente", QByteArray(1, '\3') + char(47) + satz);
    TASCII_Display b;
    EXPECT_TRUE(ElRead(satz, [&](TReader& r) { b.ReadFromStream(r, 47); }));
    EXPECT_EQ(b.size(), QSize(200, 90));
    EXPECT_TRUE(b.TheMemo->font().bold());
    EXPECT_TRUE(b.TheMemo->font().underline());
    EXPECT_FALSE(b.TheMemo->font().italic());
    EXPECT_EQ(ElRecord([&](TWriter& w) { b.WriteToStream(w); }), satz);

    // A colour of -1 keeps what the display has.
    const QByteArray ohne = ElRecord([&](TWriter& w) {
        // Writes the base part alone, then the display's own fields by hand in the order they are
        // read: width, height, font name, font height, style byte and two colours.
        static_cast<TFP_Element&>(a).TFP_Element::WriteToStream(w);
        w.WriteInteger(int32_t(160));
        w.WriteInteger(int32_t(64));
        w.WriteString(QStringLiteral("Arial"));
        w.WriteInteger(int32_t(-11));
        RohByteSchreiben(w, 0);
        RohInt32Schreiben(w, -1);
        RohInt32Schreiben(w, -1);
    });
    TASCII_Display c;
    // Both colours are noted before reading, so the test holds whatever the defaults are.
    const QRgb schrift = c.SchriftFarbe;
    const QRgb grund = c.TheMemo->palette().color(QPalette::Base).rgb();
    EXPECT_TRUE(ElRead(ohne, [&](TReader& r) { c.ReadFromStream(r, 47); }));
    EXPECT_EQ(c.SchriftFarbe, schrift);
    EXPECT_EQ(c.TheMemo->palette().color(QPalette::Base).rgb(), grund);
}

} // namespace
