// The text components in the pass: each fed by hand-made source pins, texts and numbers.

#include "components/logic/strspeicher.h"
#include "components/logic/strtext.h"
#include "logik2_testhelper.h"
#include "schaltkreis_testhelper.h"

#include "platform/inifile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <variant>

namespace {

// An input value: a text, a number, or open.
using StrWert = std::variant<std::monostate, QString, long double>;

// Decodes UTF-8, so that "€" or "Ω" arrives as one character and not as its separate bytes.
StrWert strT(const char* s) { return QString::fromUtf8(s); }
StrWert strZ(long double x) { return x; }
const StrWert strOffen{};

// Sources for the inputs of one component.
class StrStand {
public:
    explicit StrStand(TIOBauteil& B) : fB(B) {}

    // Puts one value on input i, without running the component: the result changes only with the
    // next Simuliere. i must be below 64 and name an existing input, as both arrays are indexed
    // directly.
    void Setze(int32_t i, const StrWert& w)
    {
        // A reference into fPins, so the source created below is stored and used again by later
        // calls for the same input.
        TBauteilPin*& q = fPins[size_t(i)];
        if (std::holds_alternative<std::monostate>(w)) {
            // Only the connection goes; the source stays in fPins and is connected again by the
            // next value.
            fB.E_Pin[size_t(i)]->ConnectedTo = nullptr;
            return;
        }
        if (!q)
            q = &fStand.Quelle(fB, i);
        fB.E_Pin[size_t(i)]->ConnectedTo = q;
        if (const auto* s = std::get_if<QString>(&w)) {
            // The label is written anew on each call, because one source may carry a text now and
            // a number later.
            q->Text = QStringLiteral("$");
            q->SetStringValue(*s);
        } else {
            q->Text = QStringLiteral("A");
            q->Value = std::get<long double>(w);
        }
    }
    // Fills the inputs from 0 upwards; those beyond the end of the list stay as they were.
    void Alle(std::initializer_list<StrWert> Werte)
    {
        int32_t i = 0;
        for (const StrWert& w : Werte)
            Setze(i++, w);
    }
    // The text of the output drawn k-th from the top.
    QString Text(int32_t k = 0) const { return TLogikPruefstand::Oben(fB, k).StringValue(); }
    long double Zahl(int32_t k = 0) const { return TLogikPruefstand::Oben(fB, k).Value; }

private:
    TIOBauteil& fB;
    TLogikPruefstand fStand;
    // Null until an input gets its first value.
    TBauteilPin* fPins[64] = {};
};

// The list only refers to its values, which live as long as the call that is given the cases; a
// StrFall must not be kept beyond it.
struct StrFall {
    std::initializer_list<StrWert> ein;
    const char* aus;
};

// Runs one pass per case and compares the top output. Component and stand are made anew each time,
// so no case sees the state of the one before.
template <class B> void strPruefeTexte(std::initializer_list<StrFall> Faelle)
{
    for (const StrFall& f : Faelle) {
        B b;
        StrStand s(b);
        s.Alle(f.ein);
        b.Simuliere();
        EXPECT_EQ(s.Text(), QString::fromUtf8(f.aus)) << b.KlassenName().toStdString() << " -> " << f.aus;
    }
}

// Inputs are text, position P and count N. Positions start at 1 and 0 acts like 1; a count past
// the end is cut, so P 5, N 10 on "Hello" leaves just "o".
TEST(StrText, CutAndJoin)
{
    strPruefeTexte<TBTStrCopy>({
        {{strT("Hello"), strZ(0), strZ(2)}, "He"},
        {{strT("Hello"), strZ(5), strZ(10)}, "o"},
        {{strT("Hello"), strZ(6), strZ(3)}, ""},
        {{strT("Hello"), strZ(2), strZ(0)}, ""},
        {{strT("Hello"), strZ(2), strOffen}, ""}, // an open N reads 0
        {{strT("Hello"), strZ(2.5), strZ(1.5)}, "el"}, // halves to even: P 2, N 2
    });
}

TEST(StrText, PositionsOfCopyInsertDelete)
{
    // The new text goes in front of the character at the 1-based position: 3 puts X before the c.
    // 0 acts like 1, and a position past the end appends.
    strPruefeTexte<TBTStrInsert>({
        {{strT("abc"), strT("X"), strZ(0)}, "Xabc"},
        {{strT("abc"), strT("X"), strZ(1)}, "Xabc"},
        {{strT("abc"), strT("X"), strZ(3)}, "abXc"},
        {{strT("abc"), strT("X"), strZ(4)}, "abcX"},
        {{strT("abc"), strT("X"), strZ(100)}, "abcX"},
        {{strT("abc"), strZ(7), strZ(2)}, "a7bc"}, // a number on a text input is its number text
    });
    // Unlike the insertion, position 0 is not taken as 1 here: it deletes nothing, and neither
    // does a position past the end. A count that is too large removes what is there, so 5 and 100
    // take "ef".
    strPruefeTexte<TBTStrDelete>({
        {{strT("abcdef"), strZ(2), strZ(2)}, "adef"},
        {{strT("abcdef"), strZ(0), strZ(2)}, "abcdef"},
        {{strT("abcdef"), strZ(7), strZ(2)}, "abcdef"},
        {{strT("abcdef"), strZ(5), strZ(100)}, "abcd"},
        {{strT("abcdef"), strZ(-3), strZ(2)}, "abcdef"}, // a negative word reads 0
    });
    // Position 0 does not count as the first character here; it gives an empty text, as does a
    // position past the end.
    strPruefeTexte<TBTStrIndex>({
        {{strT("abc"), strZ(0)}, ""},
        {{strT("abc"), strZ(3)}, "c"},
        {{strT("abc"), strZ(4)}, ""},
        {{strT("abc"), strZ(70000)}, ""},
    });
}

TEST(StrText, NumbersOfTexts)
{
    // The cases use different component classes, so each brings a function that makes its own.
    struct Fall {
        std::function<TIOBauteil*()> neu;
        std::initializer_list<StrWert> ein;
        long double aus;
    };
    // Positions start at 1, with 0 for not found or an empty search text, and case counts. Length
    // counts characters: "äb\t" is 3, though it has 4 bytes in UTF-8. Character codes come from
    // the code page, where the euro sign is 128; a character it lacks, such as Ω, gives the code
    // of '?'.
    const Fall faelle[] = {
        {[] { return new TBTStrPos; }, {strT("Hello"), strT("")}, 0},
        {[] { return new TBTStrPos; }, {strT("Hello"), strT("lo")}, 4},
        {[] { return new TBTStrPos; }, {strT("Hello"), strT("LO")}, 0},
        {[] { return new TBTStrLength; }, {strT("äb\t")}, 3},
        {[] { return new TBTStrLength; }, {strOffen}, 0},
        {[] { return new TBTStrASCII; }, {strT("")}, 0},
        {[] { return new TBTStrASCII; }, {strT("AB")}, 65},
        {[] { return new TBTStrASCII; }, {strT("€")}, 128},
        {[] { return new TBTStrASCII; }, {strT("Ω")}, '?'},
        {[] { return new TBT_Str_Value; }, {strT("TRUE")}, 5},
        {[] { return new TBT_Str_Value; }, {strT("12.5")}, 12.5L},
    };
    for (const Fall& f : faelle) {
        std::unique_ptr<TIOBauteil> b(f.neu());
        // Declared after b, so the stand goes before the component it refers to.
        StrStand s(*b);
        s.Alle(f.ein);
        b->Simuliere();
        EXPECT_EQ(s.Zahl(), f.aus) << b->KlassenName().toStdString();
    }
}

// Replacement goes on behind the text it has put in, so "aaa" with a to aa ends at six characters.
// With All low only the first match changes, giving four. With CS low, Ö matches ö as well.
TEST(StrText, CharacterCompareCaseTrimReplace)
{
    // The low byte of the number selects the character: 321 is 256 + 65, hence "A". 70000 tells
    // clamping from wrapping, since wrapped to 16 bits it would be 4464, whose low byte 112 is
    // "p".
    strPruefeTexte<TBTStrChr>({
        {{strZ(65)}, "A"},
        {{strZ(321)}, "A"},
        {{strZ(70000)}, "ÿ"}, // clamped to 65535: code 255
        {{strZ(128)}, "€"},
    });
    // Only the letters a to z change here, umlauts stay in both directions. A high or open second
    // input gives capitals, a low one small letters.
    strPruefeTexte<TBTStrUpper>({
        {{strT("äbc"), strZ(5)}, "äBC"},
        {{strT("äbc"), strOffen}, "äBC"},
        {{strT("ÄBc"), strZ(0)}, "Äbc"},
    });
    // The second input switches trimming on the left, the third on the right; open acts like high.
    // Blanks inside the text stay.
    strPruefeTexte<TBTStrTrim>({
        {{strT(" \t\r\nab c\n\t "), strOffen, strOffen}, "ab c"},
        {{strT(" ab "), strZ(5), strZ(0)}, "ab "},
        {{strT(" ab "), strZ(0), strZ(5)}, " ab"},
        {{strT(" ab "), strZ(0), strZ(0)}, " ab "},
        {{strT("   "), strOffen, strOffen}, ""},
    });
    // $, $Old, $New, All, CS
    strPruefeTexte<TBTStrReplace>({
        {{strT("aaa"), strT("a"), strT("aa"), strOffen, strOffen}, "aaaaaa"},
        {{strT("aaa"), strT("a"), strT("aa"), strZ(0), strOffen}, "aaaa"},
        {{strT("aAa"), strT("a"), strT("x"), strOffen, strOffen}, "xAx"},
        {{strT("aAa"), strT("a"), strT("x"), strOffen, strZ(0)}, "xxx"},
        {{strT("Öl und öl"), strT("öl"), strT("Fett"), strOffen, strZ(0)}, "Fett und Fett"},
        {{strT("abc"), strT(""), strT("x"), strOffen, strOffen}, "abc"},
        {{strT("abc"), strT("b"), strOffen, strOffen, strOffen}, "ac"},
    });

    struct Vergleich {
        StrWert a, b;
        bool kleiner, gleich, groesser;
    };
    // Order follows the character codes, not the alphabet: "B" (66) comes before "a" (97). A text
    // that is the beginning of another is the smaller one, and an open input equals an empty text.
    const Vergleich vergleiche[] = {
        {strT("ab"), strT("abc"), true, false, false},
        {strT("B"), strT("a"), true, false, false},
        {strT("x"), strT("x"), false, true, false},
        {strT("b"), strT("B"), false, false, true},
        {strOffen, strT(""), false, true, false},
    };
    for (const Vergleich& v : vergleiche) {
        TBTStrCompare b;
        StrStand s(b);
        s.Alle({v.a, v.b});
        b.Simuliere();
        EXPECT_EQ(TLogikPruefstand::Hoch(b, 0), v.kleiner);
        EXPECT_EQ(TLogikPruefstand::Hoch(b, 1), v.gleich);
        EXPECT_EQ(TLogikPruefstand::Hoch(b, 2), v.groesser);
    }
}

TEST(StrText, SplitterAndJoiner)
{
    // teile needs four entries in each case, because the loop below reads indexes 0 to 3
    // unchecked.
    struct Fall {
        const char* text;
        std::vector<const char*> teile;
    };
    // The last output takes the whole rest. A single separator at its end is dropped ("d;" gives
    // "d"), while "d;;" and "d;e" stay whole. Outputs without a part are empty.
    const Fall faelle[] = {
        {"a;;b", {"a", "", "b", ""}},
        {"a;b;c;d;", {"a", "b", "c", "d"}},
        {"a;b;c;d;;", {"a", "b", "c", "d;;"}},
        {"a;b;c;d;e", {"a", "b", "c", "d;e"}},
        {"a;b", {"a", "b", "", ""}},
        {"", {"", "", "", ""}},
    };
    for (const Fall& f : faelle) {
        TBTStrParts b;
        StrStand s(b);
        s.Setze(0, strT(f.text));
        b.Simuliere();
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_EQ(s.Text(k), QString::fromUtf8(f.teile[size_t(k)])) << f.text << " part " << k;
    }

    // Another separator, from the code page: 0x80 is the euro sign.
    TBTStrParts euro;
    euro.Trennzeichen = 0x80;
    // With two outputs the second is already the last, so it takes "2€3" undivided.
    euro.SetAusgangsAnz(2);
    StrStand s(euro);
    s.Setze(0, strT("1€2€3"));
    euro.Simuliere();
    EXPECT_EQ(s.Text(0), QStringLiteral("1"));
    EXPECT_EQ(s.Text(1), QStringLiteral("2€3"));
    // A_Pin runs from the bottom up while Text(k) counts from the top, so the first part belongs
    // to the highest index.
    EXPECT_EQ(euro.A_Pin[1]->Text.str(), QStringLiteral("$1")); // top
    EXPECT_EQ(euro.A_Pin[0]->Text.str(), QStringLiteral("$2"));

    TBTStrPlus plus;
    // The third input has to exist before the stand feeds it, since Setze does not check the
    // index.
    plus.SetEingangsAnz(3);
    EXPECT_EQ(plus.E_Pin[2]->Text.str(), QStringLiteral("$3"));
    StrStand p(plus);
    p.Alle({strT("a"), strZ(2), strT("c")});
    plus.Simuliere();
    EXPECT_EQ(p.Text(), QStringLiteral("a2c"));
}

TEST(StrText, FormatWritesTheNumberInItsFormat)
{
    TBTStrFormat b;
    b.TheFormat.Options = TFormatOption::Fixed;
    b.TheFormat.VK = 3;
    b.TheFormat.NK = 1;
    b.TheFormat.Suffix = QStringLiteral(" V");
    StrStand s(b);
    s.Setze(0, strZ(2.25L));
    b.Simuliere();
    // The expected text comes from the same format object, so this checks that the component uses
    // its settings, not how the digits are rounded.
    EXPECT_EQ(s.Text(), b.TheFormat.Formatiere(2.25L));
    EXPECT_TRUE(s.Text().endsWith(QStringLiteral(" V")));
}

// A steady input costs nothing: the output keeps the very text it had, no new one is made.
TEST(StrText, UnchangedInputsLeaveTheOutputAlone)
{
    TBTStrReplace b;
    StrStand s(b);
    s.Alle({strT("abcabc"), strT("b"), strT("xy"), strOffen, strOffen});
    b.Simuliere();
    // QString shares its buffer between copies, so an equal address later means that the output
    // still holds this very text. Comparing contents could not show that.
    const QChar* vorher = TLogikPruefstand::Oben(b, 0).StringValue().constData();
    for (int i = 0; i < 3; ++i)
        b.Simuliere();
    EXPECT_EQ(TLogikPruefstand::Oben(b, 0).StringValue().constData(), vorher);
    EXPECT_EQ(s.Text(), QStringLiteral("axycaxyc"));
    s.Setze(0, strT("b"));
    b.Simuliere();
    EXPECT_EQ(s.Text(), QStringLiteral("xy"));
    // A new run computes again even though nothing changed.
    TLogikPruefstand::Oben(b, 0).SetStringValue(QStringLiteral("stale"));
    // The inputs are unchanged since the last pass, so "xy" can replace "stale" only if the start
    // of a run forces a new computation.
    b.SimulationStart();
    b.Simuliere();
    EXPECT_EQ(s.Text(), QStringLiteral("xy"));
}

// --- buffer, hold, multiplexer ---

class StrBufferTest : public ::testing::Test {
protected:
    // Inputs are text, write, read, /CLR and count. Write and read rest high, as they act when
    // pulled low; the open /CLR does not clear.
    StrBufferTest() : s(b)
    {
        b.Reset();
        s.Alle({strT("ab"), strZ(5), strZ(5), strOffen, strZ(3)});
    }
    void Pass() { b.Simuliere(); }
    // Gives one low pulse on the write input. Each level needs its own pass to be seen, and ending
    // high prepares the next edge.
    void Schreibe(const char* t)
    {
        s.Setze(0, strT(t));
        s.Setze(1, strZ(0));
        Pass();
        s.Setze(1, strZ(5));
        Pass();
    }
    // Sets the count before the low pulse on the read input, so that it already holds when the
    // read happens. Reading 3 from "abcde" moves "abc" to Data and leaves "de".
    void Lies(long double n)
    {
        s.Setze(4, strZ(n));
        s.Setze(2, strZ(0));
        Pass();
        s.Setze(2, strZ(5));
        Pass();
    }
    QString Data() const { return s.Text(0); }
    QString Buf() const { return s.Text(1); }

    // Must stay ahead of s, which is built with a reference to it.
    TBTStrBuffer b;
    StrStand s;
};

TEST_F(StrBufferTest, WritesOnceReadsBlocksAndClears)
{
    // Lets the component see both inputs high first, so that the following low is an edge.
    Pass();
    s.Setze(0, strT("ab"));
    s.Setze(1, strZ(0));
    for (int i = 0; i < 5; ++i)
        Pass(); // held low: appended once
    EXPECT_EQ(Buf(), QStringLiteral("ab"));
    s.Setze(1, strZ(5));
    Pass();
    Schreibe("cde");
    EXPECT_EQ(Buf(), QStringLiteral("abcde"));

    // A read of 0 characters empties Data but takes nothing from the buffer.
    Lies(0);
    EXPECT_EQ(Data(), QString());
    EXPECT_EQ(Buf(), QStringLiteral("abcde"));
    Lies(3);
    EXPECT_EQ(Data(), QStringLiteral("abc"));
    EXPECT_EQ(Buf(), QStringLiteral("de"));
    Lies(10);
    EXPECT_EQ(Data(), QStringLiteral("de"));
    EXPECT_EQ(Buf(), QString());

    // /CLR low: everything empty, edges ignored, also when it goes high again.
    Schreibe("xyz");
    s.Setze(3, strZ(0));
    Pass();
    EXPECT_EQ(Buf(), QString());
    EXPECT_EQ(Data(), QString());
    s.Setze(1, strZ(0));
    Pass();
    s.Setze(2, strZ(0));
    Pass();
    // Write and read are still low and "xyz" is still on the text input, so a late reaction to
    // either edge would show up below.
    s.Setze(3, strOffen);
    Pass();
    EXPECT_EQ(Buf(), QString());
    EXPECT_EQ(Data(), QString());
}

TEST_F(StrBufferTest, BufferAndDataAreRetained)
{
    Pass();
    Schreibe("hello");
    Lies(2);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The index becomes part of the section name, here MAIN.$BUF2, and must be the same for saving
    // and loading.
    b.setPRIndex(2);
    {
        // This object ends with the block, before a second one opens the same path, so the values
        // read back come from the file.
        platform::IniFile ini(dir.filePath(QStringLiteral("P_Default.set")));
        b.SaveStandby(ini, QStringLiteral("MAIN"));
        TBTStrHold h;
        h.setPRIndex(1);
        h.HoldString = QStringLiteral("kept");
        h.SaveStandby(ini, QStringLiteral("MAIN"));
    }
    platform::IniFile ini(dir.filePath(QStringLiteral("P_Default.set")));
    EXPECT_EQ(ini.readString(QStringLiteral("MAIN.$BUF2"), QStringLiteral("Buffer"), {}), QStringLiteral("llo"));
    EXPECT_EQ(ini.readString(QStringLiteral("MAIN.$BUF2"), QStringLiteral("Data"), {}), QStringLiteral("he"));

    TBTStrBuffer c;
    c.setPRIndex(2);
    // Reset comes before the load, and no pass follows: loading alone has to put both texts on the
    // outputs.
    c.Reset();
    c.LoadStandby(ini, QStringLiteral("MAIN"), false);
    EXPECT_EQ(c.Buffer, QStringLiteral("llo"));
    EXPECT_EQ(TLogikPruefstand::Oben(c, 0).StringValue(), QStringLiteral("he"));
    EXPECT_EQ(TLogikPruefstand::Oben(c, 1).StringValue(), QStringLiteral("llo"));

    TBTStrHold h;
    h.setPRIndex(1);
    h.LoadStandby(ini, QStringLiteral("MAIN"), false);
    EXPECT_EQ(h.A_Pin[0]->StringValue(), QStringLiteral("kept"));
    TBTStrHold leer; // no section: empty
    leer.setPRIndex(7);
    leer.LoadStandby(ini, QStringLiteral("MAIN"), false);
    EXPECT_EQ(leer.HoldString, QString());
}

TEST(StrSpeicher, HoldFollowsWhileHighAndKeepsWhileLow)
{
    TBTStrHold b;
    StrStand s(b);
    // The open control input counts as high, so the output follows the text.
    s.Alle({strT("a"), strOffen});
    b.Simuliere();
    EXPECT_EQ(s.Text(), QStringLiteral("a"));
    // Control falls and the text changes before the same pass; the output must keep the "a" of the
    // earlier pass and not take the new "b".
    s.Setze(1, strZ(0));
    s.Setze(0, strT("b"));
    b.Simuliere();
    EXPECT_EQ(s.Text(), QStringLiteral("a"));
    s.Setze(1, strZ(5));
    b.Simuliere();
    EXPECT_EQ(s.Text(), QStringLiteral("b"));
    b.Reset();
    EXPECT_EQ(s.Text(), QString());
}

TEST(StrSpeicher, MultiplexerTypesAndSelection)
{
    TBTStrMux b;
    EXPECT_EQ(b.getMuxType(), Mux8);
    EXPECT_EQ(b.EingangsAnz(), 12);
    // The input count is one enabling input, the address inputs and the data inputs: Mux4 has 1 +
    // 2 + 4 = 7, Mux16 has 1 + 4 + 16 = 21. Data labels start at $0, so the last is one below the
    // number of data inputs.
    struct Typ {
        TMuxType t;
        int32_t ein;
        const char* letzte;
    };
    // The order makes the same object both grow and shrink, and ends with the type it started
    // with.
    for (const Typ& t : {Typ{Mux2, 4, "$1"}, Typ{Mux4, 7, "$3"}, Typ{Mux16, 21, "$15"}, Typ{Mux8, 12, "$7"}}) {
        b.setMuxType(t.t);
        EXPECT_EQ(b.EingangsAnz(), t.ein);
        EXPECT_EQ(b.getMuxType(), t.t);
        EXPECT_EQ(b.E_Pin.back()->Text.str(), QString::fromLatin1(t.letzte));
    }
    b.setMuxType(Mux2);
    EXPECT_EQ(b.E_Pin[1]->Text.str(), QStringLiteral("S0"));
    StrStand s(b);
    s.Alle({strOffen, strZ(5), strT("null"), strT("eins")});
    b.Simuliere();
    EXPECT_EQ(s.Text(), QStringLiteral("eins"));
    s.Setze(1, strZ(0));
    b.Simuliere();
    EXPECT_EQ(s.Text(), QStringLiteral("null"));
    // A low first input gives an empty text, whatever the address selects.
    s.Setze(0, strZ(0));
    b.Simuliere();
    EXPECT_EQ(s.Text(), QString());

    b.setMuxType(Mux16);
    StrStand g(b);
    // The lowest address bit comes first: high, low, high, high is 1 + 4 + 8 = 13.
    g.Alle({strOffen, strZ(5), strZ(0), strZ(5), strZ(5)}); // address 13
    // Data inputs start at index 5, behind the first input and four address inputs.
    g.Setze(5 + 13, strT("dreizehn"));
    b.Simuliere();
    EXPECT_EQ(g.Text(), QStringLiteral("dreizehn"));
}

TEST(StrText, ConstantDrivesAtStartAndShowsInItsHint)
{
    TBT_Str_Fest b;
    b.Konstante = QStringLiteral("Hallo");
    // No pass is run: Reset alone must put the constant on the output.
    b.Reset();
    EXPECT_EQ(b.A_Pin[0]->StringValue(), QStringLiteral("Hallo"));
    EXPECT_TRUE(b.HintText().endsWith(QStringLiteral("\r= \"Hallo\""))) << b.HintText().toStdString();
}

} // namespace
