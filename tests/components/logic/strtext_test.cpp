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

StrWert T(const char* s) { return QString::fromUtf8(s); }
StrWert Z(long double x) { return x; }
const StrWert Offen{};

// Sources for the inputs of one component.
class StrStand {
public:
    explicit StrStand(TIOBauteil& B) : fB(B) {}

    void Setze(int32_t i, const StrWert& w)
    {
        TBauteilPin*& q = fPins[size_t(i)];
        if (std::holds_alternative<std::monostate>(w)) {
            fB.E_Pin[size_t(i)]->ConnectedTo = nullptr;
            return;
        }
        if (!q)
            q = &fStand.Quelle(fB, i);
        fB.E_Pin[size_t(i)]->ConnectedTo = q;
        if (const auto* s = std::get_if<QString>(&w)) {
            q->Text = QStringLiteral("$");
            q->SetStringValue(*s);
        } else {
            q->Text = QStringLiteral("A");
            q->Value = std::get<long double>(w);
        }
    }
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
    TBauteilPin* fPins[64] = {};
};

struct StrFall {
    std::initializer_list<StrWert> ein;
    const char* aus;
};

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

TEST(StrText, CutAndJoin)
{
    strPruefeTexte<TBTStrCopy>({
        {{T("Hello"), Z(0), Z(2)}, "He"},
        {{T("Hello"), Z(5), Z(10)}, "o"},
        {{T("Hello"), Z(6), Z(3)}, ""},
        {{T("Hello"), Z(2), Z(0)}, ""},
        {{T("Hello"), Z(2), Offen}, ""}, // an open N reads 0
        {{T("Hello"), Z(2.5), Z(1.5)}, "el"}, // halves to even: P 2, N 2
    });
}

TEST(StrText, PositionsOfCopyInsertDelete)
{
    strPruefeTexte<TBTStrInsert>({
        {{T("abc"), T("X"), Z(0)}, "Xabc"},
        {{T("abc"), T("X"), Z(1)}, "Xabc"},
        {{T("abc"), T("X"), Z(3)}, "abXc"},
        {{T("abc"), T("X"), Z(4)}, "abcX"},
        {{T("abc"), T("X"), Z(100)}, "abcX"},
        {{T("abc"), Z(7), Z(2)}, "a7bc"}, // a number on a text input is its number text
    });
    strPruefeTexte<TBTStrDelete>({
        {{T("abcdef"), Z(2), Z(2)}, "adef"},
        {{T("abcdef"), Z(0), Z(2)}, "abcdef"},
        {{T("abcdef"), Z(7), Z(2)}, "abcdef"},
        {{T("abcdef"), Z(5), Z(100)}, "abcd"},
        {{T("abcdef"), Z(-3), Z(2)}, "abcdef"}, // a negative word reads 0
    });
    strPruefeTexte<TBTStrIndex>({
        {{T("abc"), Z(0)}, ""},
        {{T("abc"), Z(3)}, "c"},
        {{T("abc"), Z(4)}, ""},
        {{T("abc"), Z(70000)}, ""},
    });
}

TEST(StrText, NumbersOfTexts)
{
    struct Fall {
        std::function<TIOBauteil*()> neu;
        std::initializer_list<StrWert> ein;
        long double aus;
    };
    const Fall faelle[] = {
        {[] { return new TBTStrPos; }, {T("Hello"), T("")}, 0},
        {[] { return new TBTStrPos; }, {T("Hello"), T("lo")}, 4},
        {[] { return new TBTStrPos; }, {T("Hello"), T("LO")}, 0},
        {[] { return new TBTStrLength; }, {T("äb\t")}, 3},
        {[] { return new TBTStrLength; }, {Offen}, 0},
        {[] { return new TBTStrASCII; }, {T("")}, 0},
        {[] { return new TBTStrASCII; }, {T("AB")}, 65},
        {[] { return new TBTStrASCII; }, {T("€")}, 128},
        {[] { return new TBTStrASCII; }, {T("Ω")}, '?'},
        {[] { return new TBT_Str_Value; }, {T("TRUE")}, 5},
        {[] { return new TBT_Str_Value; }, {T("12.5")}, 12.5L},
    };
    for (const Fall& f : faelle) {
        std::unique_ptr<TIOBauteil> b(f.neu());
        StrStand s(*b);
        s.Alle(f.ein);
        b->Simuliere();
        EXPECT_EQ(s.Zahl(), f.aus) << b->KlassenName().toStdString();
    }
}

TEST(StrText, CharacterCompareCaseTrimReplace)
{
    strPruefeTexte<TBTStrChr>({
        {{Z(65)}, "A"},
        {{Z(321)}, "A"},
        {{Z(70000)}, "ÿ"}, // clamped to 65535: code 255
        {{Z(128)}, "€"},
    });
    strPruefeTexte<TBTStrUpper>({
        {{T("äbc"), Z(5)}, "äBC"},
        {{T("äbc"), Offen}, "äBC"},
        {{T("ÄBc"), Z(0)}, "Äbc"},
    });
    strPruefeTexte<TBTStrTrim>({
        {{T(" \t\r\nab c\n\t "), Offen, Offen}, "ab c"},
        {{T(" ab "), Z(5), Z(0)}, "ab "},
        {{T(" ab "), Z(0), Z(5)}, " ab"},
        {{T(" ab "), Z(0), Z(0)}, " ab "},
        {{T("   "), Offen, Offen}, ""},
    });
    // $, $Old, $New, All, CS
    strPruefeTexte<TBTStrReplace>({
        {{T("aaa"), T("a"), T("aa"), Offen, Offen}, "aaaaaa"},
        {{T("aaa"), T("a"), T("aa"), Z(0), Offen}, "aaaa"},
        {{T("aAa"), T("a"), T("x"), Offen, Offen}, "xAx"},
        {{T("aAa"), T("a"), T("x"), Offen, Z(0)}, "xxx"},
        {{T("Öl und öl"), T("öl"), T("Fett"), Offen, Z(0)}, "Fett und Fett"},
        {{T("abc"), T(""), T("x"), Offen, Offen}, "abc"},
        {{T("abc"), T("b"), Offen, Offen, Offen}, "ac"},
    });

    struct Vergleich {
        StrWert a, b;
        bool kleiner, gleich, groesser;
    };
    const Vergleich vergleiche[] = {
        {T("ab"), T("abc"), true, false, false},
        {T("B"), T("a"), true, false, false},
        {T("x"), T("x"), false, true, false},
        {T("b"), T("B"), false, false, true},
        {Offen, T(""), false, true, false},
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
    struct Fall {
        const char* text;
        std::vector<const char*> teile;
    };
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
        s.Setze(0, T(f.text));
        b.Simuliere();
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_EQ(s.Text(k), QString::fromUtf8(f.teile[size_t(k)])) << f.text << " part " << k;
    }

    // Another separator, from the code page: 0x80 is the euro sign.
    TBTStrParts euro;
    euro.Trennzeichen = 0x80;
    euro.SetAusgangsAnz(2);
    StrStand s(euro);
    s.Setze(0, T("1€2€3"));
    euro.Simuliere();
    EXPECT_EQ(s.Text(0), QStringLiteral("1"));
    EXPECT_EQ(s.Text(1), QStringLiteral("2€3"));
    EXPECT_EQ(euro.A_Pin[1]->Text.str(), QStringLiteral("$1")); // top
    EXPECT_EQ(euro.A_Pin[0]->Text.str(), QStringLiteral("$2"));

    TBTStrPlus plus;
    plus.SetEingangsAnz(3);
    EXPECT_EQ(plus.E_Pin[2]->Text.str(), QStringLiteral("$3"));
    StrStand p(plus);
    p.Alle({T("a"), Z(2), T("c")});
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
    s.Setze(0, Z(2.25L));
    b.Simuliere();
    EXPECT_EQ(s.Text(), b.TheFormat.Formatiere(2.25L));
    EXPECT_TRUE(s.Text().endsWith(QStringLiteral(" V")));
}

// A steady input costs nothing: the output keeps the very text it had, no new one is made.
TEST(StrText, UnchangedInputsLeaveTheOutputAlone)
{
    TBTStrReplace b;
    StrStand s(b);
    s.Alle({T("abcabc"), T("b"), T("xy"), Offen, Offen});
    b.Simuliere();
    const QChar* vorher = TLogikPruefstand::Oben(b, 0).StringValue().constData();
    for (int i = 0; i < 3; ++i)
        b.Simuliere();
    EXPECT_EQ(TLogikPruefstand::Oben(b, 0).StringValue().constData(), vorher);
    EXPECT_EQ(s.Text(), QStringLiteral("axycaxyc"));
    s.Setze(0, T("b"));
    b.Simuliere();
    EXPECT_EQ(s.Text(), QStringLiteral("xy"));
    // A new run computes again even though nothing changed.
    TLogikPruefstand::Oben(b, 0).SetStringValue(QStringLiteral("stale"));
    b.SimulationStart();
    b.Simuliere();
    EXPECT_EQ(s.Text(), QStringLiteral("xy"));
}

// --- buffer, hold, multiplexer ---

class StrBufferTest : public ::testing::Test {
protected:
    StrBufferTest() : s(b)
    {
        b.Reset();
        s.Alle({T("ab"), Z(5), Z(5), Offen, Z(3)});
    }
    void Pass() { b.Simuliere(); }
    void Schreibe(const char* t)
    {
        s.Setze(0, T(t));
        s.Setze(1, Z(0));
        Pass();
        s.Setze(1, Z(5));
        Pass();
    }
    void Lies(long double n)
    {
        s.Setze(4, Z(n));
        s.Setze(2, Z(0));
        Pass();
        s.Setze(2, Z(5));
        Pass();
    }
    QString Data() const { return s.Text(0); }
    QString Buf() const { return s.Text(1); }

    TBTStrBuffer b;
    StrStand s;
};

TEST_F(StrBufferTest, WritesOnceReadsBlocksAndClears)
{
    Pass();
    s.Setze(0, T("ab"));
    s.Setze(1, Z(0));
    for (int i = 0; i < 5; ++i)
        Pass(); // held low: appended once
    EXPECT_EQ(Buf(), QStringLiteral("ab"));
    s.Setze(1, Z(5));
    Pass();
    Schreibe("cde");
    EXPECT_EQ(Buf(), QStringLiteral("abcde"));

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
    s.Setze(3, Z(0));
    Pass();
    EXPECT_EQ(Buf(), QString());
    EXPECT_EQ(Data(), QString());
    s.Setze(1, Z(0));
    Pass();
    s.Setze(2, Z(0));
    Pass();
    s.Setze(3, Offen);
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
    b.setPRIndex(2);
    {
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
    s.Alle({T("a"), Offen});
    b.Simuliere();
    EXPECT_EQ(s.Text(), QStringLiteral("a"));
    s.Setze(1, Z(0));
    s.Setze(0, T("b"));
    b.Simuliere();
    EXPECT_EQ(s.Text(), QStringLiteral("a"));
    s.Setze(1, Z(5));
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
    struct Typ {
        TMuxType t;
        int32_t ein;
        const char* letzte;
    };
    for (const Typ& t : {Typ{Mux2, 4, "$1"}, Typ{Mux4, 7, "$3"}, Typ{Mux16, 21, "$15"}, Typ{Mux8, 12, "$7"}}) {
        b.setMuxType(t.t);
        EXPECT_EQ(b.EingangsAnz(), t.ein);
        EXPECT_EQ(b.getMuxType(), t.t);
        EXPECT_EQ(b.E_Pin.back()->Text.str(), QString::fromLatin1(t.letzte));
    }
    b.setMuxType(Mux2);
    EXPECT_EQ(b.E_Pin[1]->Text.str(), QStringLiteral("S0"));
    StrStand s(b);
    s.Alle({Offen, Z(5), T("null"), T("eins")});
    b.Simuliere();
    EXPECT_EQ(s.Text(), QStringLiteral("eins"));
    s.Setze(1, Z(0));
    b.Simuliere();
    EXPECT_EQ(s.Text(), QStringLiteral("null"));
    s.Setze(0, Z(0));
    b.Simuliere();
    EXPECT_EQ(s.Text(), QString());

    b.setMuxType(Mux16);
    StrStand g(b);
    g.Alle({Offen, Z(5), Z(0), Z(5), Z(5)}); // address 13
    g.Setze(5 + 13, T("dreizehn"));
    b.Simuliere();
    EXPECT_EQ(g.Text(), QStringLiteral("dreizehn"));
}

TEST(StrText, ConstantDrivesAtStartAndShowsInItsHint)
{
    TBT_Str_Fest b;
    b.Konstante = QStringLiteral("Hallo");
    b.Reset();
    EXPECT_EQ(b.A_Pin[0]->StringValue(), QStringLiteral("Hallo"));
    EXPECT_TRUE(b.HintText().endsWith(QStringLiteral("\r= \"Hallo\""))) << b.HintText().toStdString();
}

} // namespace
