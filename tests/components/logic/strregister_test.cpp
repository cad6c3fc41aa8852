// The text, converter and integer classes in the registry and on their pages, their records
// (written, read back, damaged ones refused), their dialogs, and the information component.

#include "components/logic/intops.h"
#include "components/logic/logikregister.h"
#include "components/logic/strcrc.h"
#include "components/logic/strinfo.h"
#include "components/logic/strspeicher.h"
#include "components/logic/strtext.h"
#include "components/logic/wandler.h"
#include "base/format.h"
#include "core/biboseiten.h"
#include "core/dienste.h"
#include "core/klassenregister.h"
#include "logik2_testhelper.h"
#include "schaltkreis_testhelper.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the page and record test below; a class missing from this list is not covered there.
const char* const strKlassen[] = {
    "TBT_Str_Fest", "TBT_Str_Value", "TBTStrFormat", "TBTStrPlus",  "TBTStrCopy",
    "TBTStrInsert", "TBTStrDelete", "TBTStrReplace", "TBTStrTrim",   "TBTStrUpper",  "TBTStrLength", "TBTStrPos",
    "TBTStrIndex",  "TBTStrCompare", "TBTStrChr",    "TBTStrASCII",  "TBTStrParts",  "TBTStrCSV",   "TBTStrBytes",
    "TBTStrCRC",    "TBTStrBuffer", "TBTStrHold",    "TBTStrMux",    "TBTStrInfo"};
const char* const wandlerKlassen[] = {"TBTADC",          "TBTDAC",    "TBTIntConv",    "TBTIntOp",
                                      "TBTIntToBytes", "TBTIntFromBytes", "TBTIntBit", "TBTIntCheckBit"};

// Creates a component by its class name. Ownership moves to the new pointer only if the cast
// succeeds; otherwise b keeps the object and deletes it. The result is null for an unknown class
// or one that is no TIOBauteil, so callers test it first.
std::unique_ptr<TIOBauteil> strNeu(const char* Klasse)
{
    std::unique_ptr<TBauteil> b = ErzeugeBauteil(QString::fromLatin1(Klasse));
    auto* io = dynamic_cast<TIOBauteil*>(b.get());
    if (io)
        b.release();
    return std::unique_ptr<TIOBauteil>(io);
}

// Seeds of the run-time fuzz target: the class by its place among the pages' classes, its own
// pin counts, and texts and numbers for its inputs.
void strLaufKorpus(const char* Klasse)
{
    // Counts just the classes of the two pages, in the order of LogikKlassen. Changing that order
    // or adding a class shifts the number and gives the seeds another meaning.
    int platz = 0;
    for (const TBauteilZeile& z : LogikKlassen()) {
        const QByteArray seite(z.Seite);
        if (seite != "Strings.bib" && seite != "wandler.bib")
            continue;
        if (QByteArray(z.Klasse) == Klasse)
            break;
        ++platz;
    }
    auto b = strNeu(Klasse);
    // Uses the component without a null test, so the class has to be registered; the caller
    // asserts this beforehand.
    const char kopf[] = {char(platz), char(b->EingangsAnz()), char(b->AusgangsAnz())};
    // The length is given because the text contains zero bytes, which would end it early: 11 + 2 +
    // 2 + 6 + 4 + 5 + 1 = 31. The literal is split after each \0 because "\03" would be read as a
    // single octal character.
    FuzzKorpusAblegen("strlauf", QByteArray(kopf, 3) + QByteArray("Hallo Welt\0" "3\0" "l\0" "x;y;z\0" "255\0" "-1.5\0" "\0", 31));
}

class StrRegister : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since strNeu finds only registered classes.
    // The second table adds the components with a front panel element, which LogikKlassen does not
    // list.
    static void SetUpTestSuite()
    {
        RegisterLogikBauteile();
        RegisterBauteile(StringFrontZeilen());
    }
    // Made anew for each test, as the fixture is.
    SkSprache sprache;
};

TEST_F(StrRegister, EveryClassOnItsPageAndReadBackFromItsRecord)
{
    struct Seite {
        const char* datei;
        std::span<const char* const> klassen;
    };
    for (const Seite& s : {Seite{"Strings.bib", strKlassen}, Seite{"wandler.bib", wandlerKlassen}}) {
        for (const char* k : s.klassen) {
            SCOPED_TRACE(k);
            // Stays false if the class is not listed at all, so one check covers both a missing
            // class and a wrong page.
            bool aufSeite = false;
            for (const TBauteilZeile& z : LogikKlassen())
                if (QString::fromLatin1(z.Klasse) == QString::fromLatin1(k))
                    aufSeite = QString::fromLatin1(z.Seite) == QString::fromLatin1(s.datei);
            EXPECT_TRUE(aufSeite);
            auto a = strNeu(k);
            // Stops here on null, because the lines below and strLaufKorpus use the object.
            ASSERT_TRUE(a);
            EXPECT_EQ(a->KlassenName(), QString::fromLatin1(k));
            strLaufKorpus(k);
            const QByteArray rec = SkSchreibe(*a);
            auto b = strNeu(k);
            ASSERT_TRUE(SkLese(*b, rec));
            // Comparing the bytes written again finds a field that is lost or changed in reading
            // without naming it. It covers the default values only; changed values are tested in
            // FieldsTravelInTheirRecords.
            EXPECT_EQ(SkSchreibe(*b), rec);
        }
    }
}

TEST_F(StrRegister, InputAndDisplayAreRegisteredWithTheirElements)
{
    // TBTStrEdit must not appear in this list, so that it comes from the front table alone.
    for (const TBauteilZeile& z : LogikKlassen())
        EXPECT_NE(QByteArray(z.Klasse), "TBTStrEdit");
    for (const char* k : {"TBTStrEdit", "TBTStrDisplay"}) {
        auto a = strNeu(k);
        ASSERT_TRUE(a) << k;
        // Here only a successful read is asked for; the bytes are not compared.
        const QByteArray rec = SkSchreibe(*a);
        auto b = strNeu(k);
        ASSERT_TRUE(SkLese(*b, rec));
    }
}

TEST_F(StrRegister, NamesPrefixesAndPins)
{
    struct Fall {
        const char* klasse;
        const char* bibo; // German
        const char* praefix;
        int32_t ein, aus, help;
        bool dialog;
        const char* frontplatte;
    };
    // Default values straight after creation, with nothing set. The counts include control pins:
    // the multiplexer's 12 inputs are more than its 8 channels, and $Bytes has 9 pins on each
    // side, one text and eight bytes. An empty last column means no front panel element.
    const Fall faelle[] = {
        {"TBT_Str_Fest", "$Const", "$CNST", 0, 1, 35010, true, ""},
        {"TBTStrPlus", "$Add", "$ADD", 2, 1, 35010, true, ""},
        {"TBTStrReplace", "$Replace", "$RPL", 5, 1, 35010, false, ""},
        {"TBTStrMux", "$Multiplexer", "$MUX", 12, 1, 35010, true, ""},
        {"TBTStrEdit", "$Eingabe", "$EDT", 0, 1, 18180, false, "TFP_Str_Edit"},
        {"TBTStrDisplay", "$Display", "$DSP", 1, 0, 18042, false, "TTDisplay"},
        {"TBTStrInfo", "$Info", "$Inf", 0, 2, 35010, true, ""},
        {"TBTStrParts", "$Part", "$Part", 1, 4, 35010, true, ""},
        {"TBTStrCRC", "$CRC", "$CRC", 8, 1, 35012, false, ""},
        {"TBTStrBytes", "$Bytes", "$BYTES", 9, 9, 35010, true, ""},
        {"TBTADC", "A/D-Wandler", "ADC", 1, 8, 18395, true, ""},
        {"TBTDAC", "D/A-Wandler", "DAC", 8, 1, 18400, true, ""},
        {"TBTIntToBytes", "Integer to Bytes", "Int2Byt", 1, 4, 18465, false, ""},
        {"TBTIntCheckBit", "Check Bit", "CHKB", 1, 1, 18465, true, ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.klasse);
        auto b = strNeu(f.klasse);
        EXPECT_EQ(b->BiboName(), QString::fromUtf8(f.bibo));
        EXPECT_EQ(b->Praefix, QString::fromUtf8(f.praefix));
        EXPECT_EQ(b->EingangsAnz(), f.ein);
        EXPECT_EQ(b->AusgangsAnz(), f.aus);
        EXPECT_EQ(b->HelpContext, f.help);
        EXPECT_EQ(b->HasteDialog, f.dialog);
        EXPECT_EQ(b->FrontplattenTyp, QString::fromUtf8(f.frontplatte));
    }
    // The language is switched before the components are created, and each check creates a new
    // one, so the names are asked for in the new language. 2 is French here, 1 is English.
    sprache.Setze(2);
    EXPECT_EQ(strNeu("TBTStrMux")->BiboName(), QStringLiteral("$Multipléxeur"));
    EXPECT_EQ(strNeu("TBTADC")->BiboName(), QStringLiteral("Convertisseur\rA/N"));
    EXPECT_EQ(strNeu("TBTStrEdit")->BiboName(), QStringLiteral("$Entrée"));
    sprache.Setze(1);
    EXPECT_EQ(strNeu("TBTStrEdit")->BiboName(), QStringLiteral("$Edit"));
    auto r = strNeu("TBTStrReplace");
    // The pin labels are read from components created after the switch to English.
    EXPECT_EQ(r->E_Pin[3]->Text.str(), QStringLiteral("All"));
    auto c = strNeu("TBTStrCRC");
    EXPECT_EQ(c->E_Pin[7]->Text.str(), QStringLiteral("FX"));
}

TEST_F(StrRegister, FieldsTravelInTheirRecords)
{
    TBT_Str_Fest fest;
    // The umlaut and the sharp s lie outside ASCII, so the text must survive the encoding of the
    // record too.
    fest.Konstante = QStringLiteral("Grüße");
    TBT_Str_Fest fest2;
    ASSERT_TRUE(SkLese(fest2, SkSchreibe(fest)));
    EXPECT_EQ(fest2.Konstante, QStringLiteral("Grüße"));

    TBTStrParts teile;
    teile.Trennzeichen = 9;
    teile.SetAusgangsAnz(16);
    TBTStrParts teile2;
    ASSERT_TRUE(SkLese(teile2, SkSchreibe(teile)));
    EXPECT_EQ(teile2.Trennzeichen, 9);
    EXPECT_EQ(teile2.AusgangsAnz(), 16);
    // The outputs are stored from the bottom up, so index 0 holds the last one, $16.
    EXPECT_EQ(teile2.A_Pin[0]->Text.str(), QStringLiteral("$16"));

    TBTStrMux mux;
    mux.setMuxType(Mux16);
    TBTStrMux mux2;
    ASSERT_TRUE(SkLese(mux2, SkSchreibe(mux)));
    EXPECT_EQ(mux2.getMuxType(), Mux16);
    // Channel $15 is at index 20, so five inputs come before the sixteen channels. Reading the
    // type alone is not enough; the pins have to be rebuilt to match.
    EXPECT_EQ(mux2.E_Pin[20]->Text.str(), QStringLiteral("$15"));

    TBTIntConv conv;
    // The two widths differ, and so do the two sign settings, so a mix-up of input and output in
    // the record would be noticed.
    conv.NumInBits = 8;
    conv.NumOutBits = 32;
    conv.SignedIn = 1;
    TBTIntConv conv2;
    ASSERT_TRUE(SkLese(conv2, SkSchreibe(conv)));
    EXPECT_EQ(conv2.NumInBits, 8);
    EXPECT_EQ(conv2.NumOutBits, 32);
    EXPECT_EQ(conv2.SignedIn, 1);
    EXPECT_EQ(conv2.SignedOut, 0);

    TBTStrInfo info;
    // The last valid item, as the list has 80 names from 0 to 79. Item 80 is refused in the next
    // test.
    info.InfoWanted = 79;
    TBTStrInfo info2;
    ASSERT_TRUE(SkLese(info2, SkSchreibe(info)));
    EXPECT_EQ(info2.InfoWanted, 79);

    TBTStrFormat fmt;
    fmt.TheFormat.Suffix = QStringLiteral(" mA");
    TBTStrFormat fmt2;
    ASSERT_TRUE(SkLese(fmt2, SkSchreibe(fmt)));
    EXPECT_EQ(fmt2.TheFormat.Suffix, QStringLiteral(" mA"));
}

// A record is damaged in one place: a field or a pin count the class cannot have.
TEST_F(StrRegister, DamagedRecordsAreRefused)
{
    struct Fall {
        const char* name;
        // Builds the damaged bytes when called, so each case makes its component only in its own
        // round.
        std::function<QByteArray()> rec;
        // Returns a new component for reading; the caller takes ownership.
        std::function<TIOBauteil*()> leser;
    };
    // Takes ownership of b: it applies the change, writes the record and deletes the component.
    // The setters and fields accept the bad values, so the normal writer can produce the damage
    // and the reader alone has to refuse it.
    auto mit = [](auto veraendern, auto* b) {
        veraendern(*b);
        QByteArray r = SkSchreibe(*b);
        delete b;
        return r;
    };
    const Fall faelle[] = {
        {"$Add with 17 inputs", [&] { return mit([](TBTStrPlus& b) { b.SetEingangsAnz(17); }, new TBTStrPlus); },
         [] { return new TBTStrPlus; }},
        {"$Add with 1 input", [&] { return mit([](TBTStrPlus& b) { b.SetEingangsAnz(1); }, new TBTStrPlus); },
         [] { return new TBTStrPlus; }},
        {"$Mux with 5 inputs", [&] { return mit([](TBTStrMux& b) { b.SetEingangsAnz(5); }, new TBTStrMux); },
         [] { return new TBTStrMux; }},
        {"$Part with 17 outputs", [&] { return mit([](TBTStrParts& b) { b.SetAusgangsAnz(17); }, new TBTStrParts); },
         [] { return new TBTStrParts; }},
        {"$Part separator 256", [&] { return mit([](TBTStrParts& b) { b.Trennzeichen = 0; }, new TBTStrParts); },
         [] { return new TBTStrParts; }},
        {"$CSV with 1 input", [&] { return mit([](TBTStrCSV& b) { b.SetEingangsAnz(1); }, new TBTStrCSV); },
         [] { return new TBTStrCSV; }},
        {"$Bytes with 66 outputs", [&] { return mit([](TBTStrBytes& b) { b.SetAusgangsAnz(66); }, new TBTStrBytes); },
         [] { return new TBTStrBytes; }},
        {"$Bytes with only $IN", [&] { return mit([](TBTStrBytes& b) { b.SetEingangsAnz(1); }, new TBTStrBytes); },
         [] { return new TBTStrBytes; }},
        {"ADC with 17 bits", [&] { return mit([](TBTADC& b) { b.SetAufloesung(17); }, new TBTADC); },
         [] { return new TBTADC; }},
        {"DAC with 1 bit", [&] { return mit([](TBTDAC& b) { b.SetAufloesung(1); }, new TBTDAC); },
         [] { return new TBTDAC; }},
        {"IntConv 33 bits", [&] { return mit([](TBTIntConv& b) { b.NumOutBits = 33; }, new TBTIntConv); },
         [] { return new TBTIntConv; }},
        {"IntConv 1 bit", [&] { return mit([](TBTIntConv& b) { b.NumInBits = 1; }, new TBTIntConv); },
         [] { return new TBTIntConv; }},
        {"IntOp 5", [&] { return mit([](TBTIntOp& b) { b.OpType = 5; }, new TBTIntOp); }, [] { return new TBTIntOp; }},
        {"IntBit 32", [&] { return mit([](TBTIntBit& b) { b.BitNo = 32; }, new TBTIntBit); }, [] { return new TBTIntBit; }},
        {"CheckBit -1", [&] { return mit([](TBTIntCheckBit& b) { b.BitNo = -1; }, new TBTIntCheckBit); },
         [] { return new TBTIntCheckBit; }},
        {"Info 80", [&] { return mit([](TBTStrInfo& b) { b.InfoWanted = 80; }, new TBTStrInfo); },
         [] { return new TBTStrInfo; }},
        {"Copy with 2 inputs", [&] { return mit([](TBTStrCopy& b) { b.SetEingangsAnz(2); }, new TBTStrCopy); },
         [] { return new TBTStrCopy; }},
    };
    for (const Fall& f : faelle) {
        QByteArray rec = f.rec();
        // The lambda of this case merely writes a separator of 0, which is valid. The record with
        // 256 is put together here by hand.
        if (QByteArray(f.name).contains("separator")) {
            // The separator is the record's last integer: write 256 in its place.
            TBTStrParts p;
            p.Trennzeichen = 0;
            const QByteArray vorher = SkSchreibe(p);
            QBuffer buf;
            buf.open(QIODevice::WriteOnly);
            {
                TWriter w(buf);
                // Calling the base class's writer by name leaves out the separator that
                // TBTStrParts would add itself, so the next line can put 256 there. The end mark
                // follows as in an ordinary record.
                p.TTabellenBauteil::WriteToStream(w);
                w.WriteInteger(int32_t(256));
                w.WriteInteger(int32_t(4711));
            }
            rec = buf.data();
            // Makes sure that the record built by hand really differs from the valid one.
            ASSERT_NE(rec, vorher);
        }
        std::unique_ptr<TIOBauteil> b(f.leser());
        // Returning false is not enough: the reader has to throw EReadError.
        EXPECT_THROW(SkLese(*b, rec), EReadError) << f.name;
    }
}

TEST_F(StrRegister, DialogsChangeCountsAndSeparators)
{
    // Answers the dialogs in place of a user. The function given to Skript works on the rows, and
    // its second argument says whether the dialog is accepted or cancelled. Rows are found by
    // their German names.
    SkriptDialog dlg;

    TBTStrParts teile;
    dlg.Skript(
        [](TPropSheet& s) {
            // The index in the separator list is the character code, so 44 is the comma.
            SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Trennzeichen"))->SetItemIndex(44);
            // The list of counts starts at 2, so index 4 means 6 outputs.
            SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Ausgänge"))->SetItemIndex(4);
        },
        true);
    teile.ShowDlg();
    EXPECT_EQ(teile.Trennzeichen, 44);
    EXPECT_EQ(teile.AusgangsAnz(), 6);
    EXPECT_EQ(teile.A_Pin[0]->Text.str(), QStringLiteral("$6"));
    EXPECT_TRUE(dlg.namen.contains(QStringLiteral("Zur Laufzeit einstellbar")));
    const QStringList liste = StrTrennzeichenListe();
    // One entry per byte value, each with its code in hex: 59 is $3B, the semicolon, and 128 is
    // $80, shown as the euro sign through the code page.
    ASSERT_EQ(liste.size(), 256);
    EXPECT_EQ(liste.at(59), QStringLiteral("$3B - ;"));
    EXPECT_EQ(liste.at(128), QStringLiteral("$80 - €"));

    // While a run is going on the count and the options are not offered.
    SimLaeuft = true;
    TBTStrCSV csv;
    dlg.Skript([](TPropSheet& s) { SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Trennzeichen"))->SetItemIndex(44); }, true);
    csv.ShowDlg();
    SimLaeuft = false;
    EXPECT_FALSE(dlg.namen.contains(QStringLiteral("Eingänge")));
    EXPECT_FALSE(dlg.namen.contains(QStringLiteral("Optionen")));
    // The separator can still be changed during a run; only the input count has to stay as it is.
    EXPECT_EQ(csv.Trennzeichen, 44);
    EXPECT_EQ(csv.EingangsAnz(), 4);

    TBTStrBytes bytes;
    dlg.Skript(
        [](TPropSheet& s) {
            SkriptDialog::Zeile<TSpinProp>(s, QStringLiteral("Eingänge"))->SetValue(64);
            SkriptDialog::Zeile<TSpinProp>(s, QStringLiteral("Ausgänge"))->SetValue(2);
        },
        true);
    bytes.ShowDlg();
    // The dialog asks for the number of bytes, while the component counts the text pin too: 64
    // becomes 65 and 2 becomes 3.
    EXPECT_EQ(bytes.EingangsAnz(), 65);
    EXPECT_EQ(bytes.AusgangsAnz(), 3);

    TBTADC adc;
    dlg.Skript(
        [](TPropSheet& s) {
            SkriptDialog::Zeile<TSpinProp>(s, QStringLiteral("Auflösung [bit]"))->SetValue(10);
            auto* r = SkriptDialog::Zeile<TRangeProp>(s, QStringLiteral("Bereich [min/max]"));
            r->SetVonText(QStringLiteral("-1"));
            r->SetBisText(QStringLiteral("1"));
        },
        true);
    adc.ShowDlg();
    // One output per bit of resolution.
    EXPECT_EQ(adc.AusgangsAnz(), 10);
    EXPECT_EQ(adc.AMin, -1);
    EXPECT_EQ(adc.AMax, 1);
    EXPECT_EQ(dlg.helpContext, 18395);

    TBTStrMux mux;
    dlg.Skript([](TPropSheet& s) { SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Kanäle"))->SetItemIndex(0); }, false);
    mux.ShowDlg();
    // The same choice as in the accepted dialog that follows. Mux8 is the type at creation, so
    // cancelling must leave it untouched.
    EXPECT_EQ(mux.getMuxType(), Mux8); // cancelled
    dlg.Skript([](TPropSheet& s) { SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Kanäle"))->SetItemIndex(0); }, true);
    mux.ShowDlg();
    EXPECT_EQ(mux.getMuxType(), Mux2);
    EXPECT_EQ(dlg.caption, QStringLiteral("$MUX"));
}

// --- information ---

TEST(StrInfo, ProcessorLoadFromTheKernelCounters)
{
    TBTStrInfo b;
    // Laid out like /proc/stat: after the name come counters of time spent, with idle time in the
    // fourth place. This machine has a total line and one processor.
    QByteArray stat = "cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 100 0 100 800 0 0 0 0 0 0\nintr 1 2 3\n";
    // Captures the variable by reference, so a later assignment to stat changes what the component
    // reads next. The same goes for sekunde.
    b.SysInfo.StatLesen = [&] { return stat; };
    int64_t sekunde = 1000;
    b.Sekunde = [&] { return sekunde; };

    // One processor: its load is the total, there are no loads per processor.
    b.InfoWanted = 73;
    b.Reset();
    b.Simuliere();
    EXPECT_EQ(TLogikPruefstand::Oben(b, 0).StringValue(), QStringLiteral("-1"));
    EXPECT_EQ(TLogikPruefstand::Oben(b, 1).StringValue(), QStringLiteral("CPU - CPU0_Usage"));
    b.InfoWanted = 72;
    b.Simuliere();
    // The counters have not moved between the two readings, so the load is zero. The number is
    // padded to a fixed width, hence the leading space.
    EXPECT_EQ(TLogikPruefstand::Oben(b, 0).StringValue(), LocalizeDecimalSeparator(QStringLiteral(" 0.00%")));

    // Two processors: each its own, a third is missing.
    TBTStrInfo zwei;
    // The total is 300 busy out of 2000, which is 15 percent; cpu0 has 200 of 1000, or 20 percent,
    // and cpu1 100 of 1000, or 10 percent.
    zwei.SysInfo.StatLesen = [] {
        return QByteArray("cpu  300 0 0 1700 0 0 0 0 0 0\ncpu0 200 0 0 800 0 0 0 0 0 0\ncpu1 100 0 0 900 0 0 0 0 0 0\n");
    };
    zwei.Sekunde = [] { return int64_t(7); };
    struct Fall {
        int32_t item;
        const char* text;
        const char* name;
    };
    for (const Fall& f : {Fall{73, "20.00%", "CPU - CPU0_Usage"}, Fall{74, "10.00%", "CPU - CPU1_Usage"},
                          Fall{75, "-1", "CPU - CPU2_Usage"}, Fall{72, "15.00%", "CPU - TotalUsage"}, Fall{79, "2", "CPU - Count"}}) {
        zwei.InfoWanted = f.item;
        zwei.Reset();
        // Forgets the counters of the round before. Otherwise the load would be worked out from
        // the difference of two equal readings and come out as zero.
        zwei.SysInfo.Last = TProzessorLast();
        zwei.Simuliere();
        EXPECT_EQ(TLogikPruefstand::Oben(zwei, 0).StringValue(), LocalizeDecimalSeparator(QString::fromLatin1(f.text))) << f.item;
        EXPECT_EQ(TLogikPruefstand::Oben(zwei, 1).StringValue(), QString::fromLatin1(f.name));
    }

    // The load of the last second; the text changes only when the second does.
    b.InfoWanted = 72;
    b.Simuliere();
    // The counters change but the second does not, so the next pass must keep its text. The total
    // line is missing from here on; with one processor, cpu0 gives the total.
    stat = "cpu0 103 0 100 800 0 0 0 0 0 0\n";
    b.Simuliere();
    const QString vorher = TLogikPruefstand::Oben(b, 0).StringValue();
    sekunde = 1001;
    // Measured against the first reading, busy time grew by 3 and idle time by 97, hence 3.00%.
    // Had the pass before taken over its counters, the difference would be 0 busy of 97.
    stat = "cpu0 103 0 100 897 0 0 0 0 0 0\n"; // 3 busy of 100
    b.Simuliere();
    EXPECT_NE(TLogikPruefstand::Oben(b, 0).StringValue(), vorher);
    EXPECT_EQ(TLogikPruefstand::Oben(b, 0).StringValue(), LocalizeDecimalSeparator(QStringLiteral(" 3.00%")));

    b.InfoWanted = 79;
    // Moves the clock on so that the newly chosen item is answered in a new second.
    ++sekunde;
    b.Simuliere();
    EXPECT_EQ(TLogikPruefstand::Oben(b, 0).StringValue(), QStringLiteral("1"));
}

TEST(StrInfo, ItemsAnswerAsTheirKindDemands)
{
    TBTStrInfo b;
    // The item numbers used in these tests are positions in this list, so a name added or removed
    // in the middle would shift them.
    EXPECT_EQ(b.InfoNames.size(), 80);
    EXPECT_EQ(b.InfoNames.at(0), QStringLiteral("SYS - BuildNumber"));
    EXPECT_EQ(b.InfoNames.at(71), QStringLiteral("TS - WebServerRunning"));
    // Replaces the system's memory figures, so the checks below do not depend on the machine.
    b.SysInfo.MemInfoLesen = [] { return QByteArray("MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 250 kB\nSwapTotal: 0 kB\n"); };
    // Some of these answers depend on the machine, so only their form is checked: True or False.
    for (int32_t i : {1, 6, 45, 47, 54, 57, 58, 63, 64, 70})
        EXPECT_TRUE(b.ItemWert(i) == QStringLiteral("True") || b.ItemWert(i) == QStringLiteral("False")) << i;
    // These must read as whole numbers; a unit or a decimal part would make the conversion fail.
    for (int32_t i : {0, 17, 48, 61, 38, 39, 40, 41, 42, 43, 44}) {
        bool ok = false;
        b.ItemWert(i).toLongLong(&ok);
        EXPECT_TRUE(ok) << i << " " << b.ItemWert(i).toStdString();
    }
    // The figures are given in kB and answered in bytes: 1000 times 1024 is 1024000, and 250 times
    // 1024 is 256000.
    EXPECT_EQ(b.ItemWert(41), QStringLiteral("1024000"));
    EXPECT_EQ(b.ItemWert(40), QStringLiteral("256000"));
    // Used memory counts from MemAvailable, not MemFree: 1000 less 250 is 75 percent of 1000,
    // while MemFree would give 90.
    EXPECT_EQ(b.ItemWert(37), QStringLiteral("75"));
    EXPECT_FALSE(b.ItemWert(3).isEmpty()); // the host name

    // A global value, set back to 0 after the check so that later tests do not see it.
    SimFrequenz = 1234;
    EXPECT_EQ(b.ItemWert(68), QStringLiteral("1234"));
    SimFrequenz = 0;
    // The front panel is reached through functions in the shared services, so the test supplies
    // its own.
    Dienste().FrontplattenTitel = [] { return QStringLiteral("Panel"); };
    Dienste().AktiveFrontplatte = [] { return int32_t(3); };
    EXPECT_EQ(b.ItemWert(67), QStringLiteral("Panel"));
    EXPECT_EQ(b.ItemWert(69), QStringLiteral("3"));
    // Taken away again because the services outlive this test. The last check then shows that the
    // title is empty when no function is set.
    Dienste().FrontplattenTitel = nullptr;
    Dienste().AktiveFrontplatte = nullptr;
    EXPECT_EQ(b.ItemWert(67), QString());
}

} // namespace
