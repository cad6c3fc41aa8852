/*
 * Checks how placeholders turn numbers, texts and the time into characters, how a screen lays them
 * out in four lines of 50 columns, and how it is stored. A TInsert reads its value through PValue
 * or PStringValue and shows a sample while neither is bound. BuildScreen places the inserts in
 * list order, and the result is read back through Zeile or the raw TextZeile. For the record
 * tests, bytesOf and insertRecord write streams by hand, valid or broken, and lies reads them into
 * a screen.
 */
#include "base/format.h"
#include "base/typedstream.h"
#include "drivers/serial/ports/lcdscreen.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLocale>
#include <functional>

namespace {

QString blanks(int n) { return QString(n, u' '); }
// Code 0xFF is the filled cell of a bar.
QString block(int n) { return QString(n, QChar(char16_t(0xFF))); }

struct Fall {
    const char* was;
    TInsertType art;
    // Applied to a fresh insert before its value is bound, so each row lists only what differs
    // from the defaults.
    std::function<void(TInsert&)> format;
    long double wert;
    QString erwartet;
};

TEST(LCDInsert, FormatsValuesIntoTheirWidths)
{
    const auto stellen = [](int n) { return [n](TInsert& e) { e.Stellen = n; }; };
    const auto keins = [](TInsert&) {};
    // Integers default to five digits plus a place for the sign, so 42 follows four blanks. A
    // value that does not fit fills the digits with ">". Without a sign the place is dropped; the
    // integer -7 then shows 0, while fixed and exponent forms show the amount. 70000 is 0x11170,
    // one digit too many for four. A bar takes 0 to 100, so 50 fills five of ten cells. Bool turns
    // HIGH only above 2.5.
    const Fall faelle[] = {
        {"int 42", itInteger, keins, 42, blanks(4) + "42"},
        {"int -42", itInteger, keins, -42, blanks(3) + "-42"},
        {"int too wide keeps the sign place", itInteger, keins, 123456, " >>>>>"},
        {"int sign off, negative", itInteger, [](TInsert& e) { e.Vorzeichen = false; }, -7, blanks(4) + "0"},
        {"int zeros", itInteger, [](TInsert& e) { e.Nullen = true; }, 42, " 00042"},
        {"int halves to even", itInteger, keins, 2.5, blanks(5) + "2"},
        {"int left-aligned", itInteger, [](TInsert& e) { e.Rechtsbuendig = false; }, 42, " 42"},
        {"int beyond 32 bits is overflow, not a wrapped number", itInteger, stellen(10), 1e12L, " >>>>>>>>>>"},
        {"hex 255", itHex, stellen(4), 255, "00FF"},
        {"hex 70000", itHex, stellen(4), 70000, ">>>>"},
        {"hex negative as 32 bits", itHex, stellen(8), -1, "FFFFFFFF"},
        {"bin negative", itBin, stellen(4), -1, ">>>>"},
        {"bin own characters", itBin, [](TInsert& e) { e.Stellen = 3; e.HiText = "*x"; e.LoText = "_"; }, 6, "**_"},
        {"bar 45", itBar, stellen(10), 45, blanks(6) + block(4)},
        {"bar 50", itBar, stellen(10), 50, blanks(5) + block(5)},
        {"bar 101", itBar, stellen(10), 101, QString(10, u'>')},
        {"bar negative", itBar, stellen(10), -1, QString(10, u'>')},
        {"bool 2.5", itBool, keins, 2.5, "LOW"},
        {"bool 2.51", itBool, keins, 2.51, "HIGH"},
        {"fixed", itFixed, [](TInsert& e) { e.Stellen = 3; e.Nachkomma = 2; }, -1.5, blanks(2) + "-1.50"},
        {"fixed sign off", itFixed, [](TInsert& e) { e.Stellen = 3; e.Nachkomma = 2; e.Vorzeichen = false; }, -1.5,
         blanks(2) + "1.50"},
        {"exp", itExponent, stellen(3), 12345, " 1.23E+04"},
        {"exp sign off", itExponent, [](TInsert& e) { e.Stellen = 3; e.Vorzeichen = false; }, -0.5, "5.00E-01"},
        {"text", itText, [](TInsert& e) { e.TextString = "Temp"; }, 0, "Temp"},
    };
    for (const Fall& f : faelle) {
        TInsert e;
        e.InsertType = f.art;
        f.format(e);
        // PValue is a pointer, so this copy has to stay alive until GetString has read it.
        long double wert = f.wert;
        e.PValue = &wert;
        // Fixed, floating and exponent texts use the locale's decimal separator.
        EXPECT_EQ(e.GetString(), LocalizeDecimalSeparator(f.erwartet)) << f.was;
    }
}

TEST(LCDInsert, NewBinaryPlaceholdersShowOnesAndZeros)
{
    TLCDScreen sc;
    TInsert& e = *sc.NeuerInsert(itBin);
    e.Stellen = 4;
    // 5 is padded to 0101, 16 needs a fifth digit and overflows, negative values have no binary
    // form here, and 15.4 is rounded to 15.
    for (const auto& [wert, text] : {std::pair{5.0L, "0101"}, {16.0L, ">>>>"}, {-1.0L, ">>>>"}, {15.4L, "1111"}}) {
        long double v = wert;
        e.PValue = &v;
        EXPECT_EQ(e.GetString(), QString::fromLatin1(text)) << double(wert);
    }
    EXPECT_EQ(e.HiText, "1");
    EXPECT_EQ(e.LoText, "0");
}

TEST(LCDInsert, UnboundPlaceholdersShowTheirWidestSample)
{
    const struct {
        TInsertType art;
        QString erwartet;
    } faelle[] = {
        {itInteger, "-99999"}, {itHex, "1869F"}, {itBar, block(5)}, {itBool, "LOW"}, {itBin, "00000"}, {itString, "$ABBC"},
        {itFloat, "-9999.9"},
    };
    for (const auto& f : faelle) {
        TLCDScreen sc;
        TInsert& e = *sc.NeuerInsert(f.art);
        EXPECT_EQ(e.GetString(), LocalizeDecimalSeparator(f.erwartet)) << f.art;
    }
    TInsert text;
    text.InsertType = itString;
    const QString bound = QStringLiteral("Hallo Welt");
    text.PStringValue = &bound;
    // The default width of 5 cuts the ten characters; with 12 they move to the right behind two
    // blanks.
    EXPECT_EQ(text.GetString(), "Hallo");
    text.Stellen = 12;
    EXPECT_EQ(text.GetString(), "  Hallo Welt");
}

TEST(LCDInsert, TimeAndDateFollowTheClockInTheLocalesShortFormat)
{
    platform::ScopedFakeClock uhr;
    uhr.clock.setLocalTime(2026, 3, 7, 9, 5, 30, 0, "Europe/Berlin");
    // The default locale belongs to the whole process, so it is kept here and put back at the end;
    // otherwise later tests would run with German formats.
    const QLocale vorher;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TInsert zeit, datum;
    zeit.InsertType = itTime;
    datum.InsertType = itDate;
    // The short format leaves out the 30 seconds.
    EXPECT_EQ(zeit.GetString(), "09:05");
    EXPECT_EQ(datum.GetString(), "07.03.26");
    QLocale::setDefault(vorher);
}

TEST(LCDInsert, NamesOfTheEditorsList)
{
    const struct {
        TInsertType art;
        const char* name;
    } faelle[] = {{itText, "TEXT(\"ABC\")"}, {itInteger, "INT(IN3)"}, {itBar, "%BAR(IN3)"}, {itTime, "TIME"},
                  {itDate, "DATE"},          {itString, "$STRING"}, {TInsertType(12), "???"}};
    for (const auto& f : faelle) {
        TInsert e;
        e.InsertType = f.art;
        e.Kanal = 3;
        EXPECT_EQ(e.Name(), QString::fromLatin1(f.name));
    }
}

TEST(LCDScreen, BuildPlacesClipsAndOverwrites)
{
    TLCDScreen sc;
    // Removes the placeholder every new screen starts with, so that an empty screen can be checked
    // first.
    sc.LoescheAlleInserts();
    sc.BuildScreen();
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(sc.Zeile(n), blanks(50)) << n;

    TInsert* a = sc.NeuerInsert(itText);
    a->TextString = "ABCDE";
    // Columns count from 1 to 50, so only two of the five letters fit.
    a->Spalte = 49;
    TInsert* b = sc.NeuerInsert(itText);
    b->TextString = "xy";
    b->Zeile = 2;
    b->Spalte = 3;
    TInsert* c = sc.NeuerInsert(itText);
    c->TextString = "Z";
    c->Zeile = 2;
    c->Spalte = 4; // overwrites the y
    // No value is bound, so the bar shows its sample, filled over the whole width of 2.
    TInsert* bar = sc.NeuerInsert(itBar);
    bar->Zeile = 3;
    bar->Stellen = 2;
    TInsert* grad = sc.NeuerInsert(itText);
    grad->TextString = QStringLiteral("°C €");
    grad->Zeile = 4;
    // Inserts are placed in the order they were added, which is why the Z wins over the y.
    sc.BuildScreen();
    EXPECT_EQ(sc.Zeile(1), blanks(48) + "AB");
    // The 8-bit code page reaches the display: degree 0xB0, euro 0x80.
    EXPECT_EQ(QByteArray(sc.TextZeile[3].data(), 4), QByteArray("\xB0" "C \x80"));
    EXPECT_EQ(sc.Zeile(2), "  xZ" + blanks(46));
    EXPECT_EQ(sc.TextZeile[2][0], char(0xFF)); // the block as the display's code
}

QByteArray bytesOf(const std::function<void(TWriter&)>& schreibe)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    TWriter w(buffer, 2000);
    schreibe(w);
    // The writer collects its output in a buffer; without the flush the returned array could lack
    // the last bytes.
    w.FlushBuffer();
    return data;
}

// Takes the array by value, since QBuffer needs one it may modify and the callers pass
// temporaries.
void lies(TLCDScreen& sc, QByteArray data)
{
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TReader r(buffer, 2000);
    sc.readFromStream(r);
}

// Writes the fields of one placeholder in the order the reader expects; the caller writes the
// count first. The fields without a parameter hold fixed, acceptable values, so a refusal is due
// to one of the arguments.
void insertRecord(TWriter& w, int zeile, int spalte, int art, int kanal, int stellen)
{
    w.WriteInteger(zeile);
    w.WriteInteger(spalte);
    w.WriteInteger(art);
    w.WriteString("Text");
    w.WriteInteger(kanal);
    w.WriteInteger(stellen);
    w.WriteInteger(2);
    w.WriteBoolean(true);
    w.WriteBoolean(false);
    w.WriteBoolean(true);
    w.WriteString("H");
    w.WriteString("L");
}

TEST(LCDScreen, RecordRoundTripAndPlaceholdersOutsideTheScreen)
{
    TLCDScreen sc;
    sc.Inserts.front()->InsertType = itHex;
    sc.Inserts.front()->Kanal = 7;
    sc.NeuerInsert(itBool)->HiText = "AN";
    TLCDScreen zurueck;
    lies(zurueck, bytesOf([&](TWriter& w) { sc.writeToStream(w); }));
    // The target already held its default placeholder, so a size of 2 shows that reading replaces
    // the list and does not append to it.
    ASSERT_EQ(zurueck.Inserts.size(), 2u);
    EXPECT_EQ(zurueck.Inserts[0]->InsertType, itHex);
    EXPECT_EQ(zurueck.Inserts[0]->Kanal, 7);
    EXPECT_EQ(zurueck.Inserts[1]->HiText, "AN");

    // Lines and columns outside the screen load and are skipped when built.
    lies(zurueck, bytesOf([](TWriter& w) {
        w.WriteInteger(4);
        insertRecord(w, 7, 1, itText, 0, 5);
        insertRecord(w, 1, 0, itText, 0, 5);
        insertRecord(w, 0, 1, itText, 0, 5);
        insertRecord(w, 2, 51, itText, 0, 5);
    }));
    ASSERT_EQ(zurueck.Inserts.size(), 4u);
    zurueck.BuildScreen();
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(zurueck.Zeile(n), blanks(50)) << n;

    // A count of 0 is a valid record and leaves a screen without placeholders.
    lies(zurueck, bytesOf([](TWriter& w) { w.WriteInteger(0); }));
    EXPECT_TRUE(zurueck.Inserts.empty());
}

TEST(LCDScreen, RecordsOutOfRangeAreRefusedAndLeaveTheScreen)
{
    // Each record breaks one rule: the count, the channel, the width, the type, or the length of
    // the data. The last one announces two placeholders and holds one.
    const std::function<void(TWriter&)> kaputt[] = {
        [](TWriter& w) { w.WriteInteger(-1); },
        [](TWriter& w) { w.WriteInteger(TLCDScreen::MaxInserts + 1); },
        [](TWriter& w) { w.WriteInteger(100000); }, // more than the stream holds
        [](TWriter& w) { w.WriteInteger(1); insertRecord(w, 1, 1, itInteger, 9, 5); },
        [](TWriter& w) { w.WriteInteger(1); insertRecord(w, 1, 1, itInteger, -1, 5); },
        [](TWriter& w) { w.WriteInteger(1); insertRecord(w, 1, 1, itInteger, 0, 51); },
        [](TWriter& w) { w.WriteInteger(1); insertRecord(w, 1, 1, itInteger, 0, -3); },
        [](TWriter& w) { w.WriteInteger(1); insertRecord(w, 1, 1, 12, 0, 5); },
        [](TWriter& w) { w.WriteInteger(2); insertRecord(w, 1, 1, itText, 0, 5); }, // cut short
    };
    for (size_t i = 0; i < std::size(kaputt); ++i) {
        TLCDScreen sc;
        // Marks the existing placeholder. It must survive the failed read, so the reader may
        // replace the list only after the whole record has been accepted.
        sc.Inserts.front()->TextString = "bleibt";
        EXPECT_THROW(lies(sc, bytesOf(kaputt[i])), EReadError) << i;
        // Ends the test if the list is not as expected, because front() on an empty list is
        // undefined.
        ASSERT_EQ(sc.Inserts.size(), 1u) << i;
        EXPECT_EQ(sc.Inserts.front()->TextString, "bleibt") << i;
    }
}

} // namespace
