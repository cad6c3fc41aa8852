/*
 * Checks the four arithmetic components: pass results, registration data, the input count dialog,
 * records and the drawn symbol. The table test builds a new circuit for each row, wires just the
 * driven inputs, and reads the output after Start and Pass and once more after Stop. The other
 * tests use components outside a circuit and run no pass. Names and dialog rows depend on the
 * language, so those tests hold an SkSprache object while they compare texts.
 */
#include "components/analog/arithmetik.h"

#include "../logic/schaltkreis_testhelper.h"
#include "components/analog/analogregister.h"
#include "core/klassenregister.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <optional>

namespace {

enum class ArArt { Add, Sub, Mul, Div };

// Returns the new component as its common base, so that the table loop can treat the four classes
// alike. The return after the switch gives the function a result on the path where no case
// matched.
TIOBauteil& arNeu(Schaltkreis& s, ArArt art)
{
    switch (art) {
    case ArArt::Add: return s.Neu<TBTAdd>();
    case ArArt::Sub: return s.Neu<TBTSub>();
    case ArArt::Mul: return s.Neu<TBTMul>();
    case ArArt::Div: return s.Neu<TBTDiv>();
    }
    return s.Neu<TBTAdd>();
}

// An input: open (nullopt) or driven with a number; optionally inverted.
struct ArEingang {
    std::optional<long double> wert;
    bool invertiert = false;
};

TEST(Arithmetik, OutputForInputs)
{
    const ArEingang offen{};
    const auto w = [](long double x, bool inv = false) { return ArEingang{x, inv}; };
    struct Fall {
        const char* was;
        ArArt art;
        std::vector<ArEingang> ein;
        long double aus;
    };
    // A zero divisor gives 1e12 and ends the division: with -6, 0, 3 the last input must not turn
    // it into 1e12 / 3. An open input reads 0 and counts as such a divisor. The other rows fix the
    // order: -6 / 3 / -2 = 1, and 10 - 3 - 2 = 5, where grouping from the right would give 9.
    const Fall faelle[] = {
        {"ADD open", ArArt::Add, {offen, offen}, 0.0L},
        {"SUB open", ArArt::Sub, {offen, offen}, 0.0L},
        {"MUL open", ArArt::Mul, {offen, offen}, 0.0L},
        {"DIV open divisor", ArArt::Div, {w(3), offen}, 1e12L},
        {"DIV by zero, later inputs unread", ArArt::Div, {w(-6), w(0), w(3)}, 1e12L},
        {"DIV in turn", ArArt::Div, {w(-6), w(3), w(-2)}, 1.0L},
        {"DIV by an inverted open input (-0)", ArArt::Div, {w(1), ArEingang{std::nullopt, true}}, 1e12L},
        {"SUB left to right", ArArt::Sub, {w(10), w(3), w(2)}, 5.0L},
        {"ADD inverted input", ArArt::Add, {w(2), w(5, true)}, -3.0L},
        {"ADD sixteen", ArArt::Add, std::vector<ArEingang>(16, w(0.5L)), 8.0L},
        {"MUL in turn", ArArt::Mul, {w(1.5L), w(-2), w(4)}, -12.0L},
    };
    for (const Fall& f : faelle) {
        Schaltkreis s;
        auto& q = s.Quelle(int32_t(f.ein.size()));
        TIOBauteil& b = arNeu(s, f.art);
        // The inputs must exist before the loop touches E_Pin[i]; a new component has just two.
        b.SetEingangsAnz(int32_t(f.ein.size()));
        for (size_t i = 0; i < f.ein.size(); ++i) {
            b.E_Pin[i]->Invertiert = f.ein[i].invertiert;
            // A row without a value leaves the pin unconnected, which is a different case from
            // driving it with 0.
            if (f.ein[i].wert) {
                q.SetzeWert(int32_t(i), *f.ein[i].wert);
                Schaltkreis::Verbinde(q, int32_t(i), b, int32_t(i));
            }
        }
        s.Start();
        s.Pass();
        EXPECT_EQ(b.A_Pin[0]->Value, f.aus) << f.was;
        // Stop must clear the output, so that a result such as 1e12 does not outlive the run.
        s.Stop();
        EXPECT_EQ(b.A_Pin[0]->Value, 0.0L) << f.was << ": reset";
    }
}

TEST(Arithmetik, ClassesNamesAndPins)
{
    // Create finds a class by its name, so the classes have to be registered first.
    RegisterAnalogBauteile();
    SkSprache sprache;
    struct Fall {
        const char* klasse;
        const char* praefix;
        int32_t hilfe;
        const char* namen[3];
    };
    // The three names stand in the order of the language numbers 0, 1, 2: German, English, French.
    const Fall faelle[] = {
        {"TBTAdd", "ADD", 18465, {"Addierer", "Addition", "Addition"}},
        {"TBTSub", "SUB", 18470, {"Subtrahierer", "Subtraction", "Soustraction"}},
        {"TBTMul", "MUL", 18475, {"Multiplizierer", "Multiplication", "Multiplication"}},
        {"TBTDiv", "DIV", 18480, {"Dividierer", "Division", "Division"}},
    };
    for (const Fall& f : faelle) {
        std::unique_ptr<TBauteil> b(BauteilKlassen().Create(QString::fromLatin1(f.klasse)));
        auto* io = dynamic_cast<TIOBauteil*>(b.get());
        ASSERT_NE(io, nullptr) << f.klasse;
        EXPECT_EQ(io->Praefix, QString::fromLatin1(f.praefix));
        EXPECT_EQ(io->HelpContext, f.hilfe);
        EXPECT_TRUE(io->HasteDialog);
        EXPECT_TRUE(io->FrontplattenTyp.isEmpty());
        ASSERT_EQ(io->EingangsAnz(), 2);
        EXPECT_EQ(io->E_Pin[1]->Text.str(), QStringLiteral("E1"));
        ASSERT_EQ(io->AusgangsAnz(), 1);
        EXPECT_EQ(io->A_Pin[0]->Text.str(), QStringLiteral("A"));
        for (uint8_t spr = 0; spr < 3; ++spr) {
            sprache.Setze(spr);
            EXPECT_EQ(io->BiboName(), QString::fromUtf8(f.namen[spr]));
        }
        // The inner loop ends in French; the next class and the code after it start from language
        // 0 again.
        sprache.Setze(0);
    }
}

TEST(Arithmetik, InputCountDialog)
{
    SkSprache sprache;
    SkriptDialog d;
    TBTDiv div;
    // Entry 0 of the list means two inputs, so entry 14 means 14 + 2 = 16.
    d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TComboProp>(sh, QStringLiteral("Eingänge"))->SetItemIndex(14); }, true);
    EXPECT_EQ(div.ShowDlg(), 1);
    EXPECT_EQ(d.helpContext, 18480);
    EXPECT_EQ(d.dlg.ShownCaption, QStringLiteral("Dividierer"));
    ASSERT_EQ(div.EingangsAnz(), 16);
    EXPECT_EQ(div.E_Pin[15]->Text.str(), QStringLiteral("E15"));

    // The same choice is made twice, first cancelled and then confirmed, so only the confirmation
    // can explain the drop from 16 to 2.
    d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TComboProp>(sh, QStringLiteral("Eingänge"))->SetItemIndex(0); }, false);
    div.ShowDlg();
    EXPECT_EQ(div.EingangsAnz(), 16) << "cancelled";
    d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TComboProp>(sh, QStringLiteral("Eingänge"))->SetItemIndex(0); }, true);
    div.ShowDlg();
    ASSERT_EQ(div.EingangsAnz(), 2);
    EXPECT_EQ(div.E_Pin[0]->Text.str(), QStringLiteral("E0"));
    EXPECT_EQ(div.E_Pin[1]->Text.str(), QStringLiteral("E1"));
}

TEST(Arithmetik, RecordRoundTripAndBadCounts)
{
    TBTMul a;
    a.SetEingangsAnz(5);
    a.E_Pin[3]->Invertiert = true;
    TBTMul b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
    EXPECT_EQ(b.EingangsAnz(), 5);
    EXPECT_TRUE(b.E_Pin[3]->Invertiert);
    EXPECT_EQ(b.E_Pin[4]->Text.str(), QStringLiteral("E4"));

    // 1 and 17 lie just outside the permitted 2 to 16. Writing such a component works; the reader
    // has to refuse it.
    for (int32_t n : {1, 17}) {
        TBTAdd kaputt;
        kaputt.SetEingangsAnz(n);
        TBTAdd ziel;
        EXPECT_THROW(SkLese(ziel, SkSchreibe(kaputt)), EReadError) << n;
    }
    TBTSub ohneAusgang;
    ohneAusgang.SetAusgangsAnz(0);
    TBTSub ziel;
    EXPECT_THROW(SkLese(ziel, SkSchreibe(ohneAusgang)), EReadError);
}

TEST(Arithmetik, SymbolInFunctionColourOrRedWhenSelected)
{
    ASSERT_TRUE(SkGuiApplication());
    TBTAdd add;
    add.FunctionColor = QColor(0, 0, 255);
    add.Pos = QPoint(40, 40);
    // Gehaeuse bounds the pixel count below, so the positions are computed after Pos is set and
    // before anything is painted.
    add.BerechnePositionen();
    // Paints on a fresh white image each time and counts pixels of exactly this colour inside the
    // housing. Blended edge pixels do not match, hence a minimum of 20 rather than an exact count.
    const auto farbig = [&](QRgb farbe) {
        QImage bild(300, 300, QImage::Format_RGB32);
        bild.fill(Qt::white);
        QPainter p(&bild);
        add.Paint(p);
        // The painter must let go of the image before its pixels are read.
        p.end();
        int n = 0;
        for (int y = add.Gehaeuse.Top; y < add.Gehaeuse.Bottom; ++y)
            for (int x = add.Gehaeuse.Left; x < add.Gehaeuse.Right; ++x)
                n += bild.pixel(x, y) == farbe;
        return n;
    };
    EXPECT_GT(farbig(qRgb(0, 0, 255)), 20);
    add.Markieren(true);
    // Not one blue pixel may remain: selection replaces the function colour instead of drawing
    // over part of it.
    EXPECT_EQ(farbig(qRgb(0, 0, 255)), 0);
    EXPECT_GT(farbig(qRgb(255, 0, 0)), 20);
}

} // namespace
