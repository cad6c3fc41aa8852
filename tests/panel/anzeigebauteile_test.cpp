/*
 * Drives the hexadecimal, seven-segment, ASCII and table displays through a simulated circuit and
 * checks what their elements on the panel show. A test creates components with Neu, wires a source
 * to their pins, starts the circuit, and then sets levels and calls Pass so that the components
 * see them. The components belong to the circuit and their elements to the design surface;
 * FrontElementEinrichten ties each pair together. The last test draws everything into image files
 * and runs only when an environment variable names a folder.
 */
#include "panel/anzeigebauteile.h"

#include "../components/logic/schaltkreis_testhelper.h"
#include "base/publics.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"
#include "panel/bedienbauteil.h"
#include "panel/elements/hexdisplay.h"
#include "panel/elements/lcddisplay.h"
#include "panel/elements/tabelle.h"
#include "panel_testsupport.h"

#include "hardware/ui/default_dlg.h"

#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>

namespace {

// A run-mode panel surface with the circuit whose components own elements on it.
class AnzeigeBauteile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterAnzeigeBauteile(); }

    // The German locale gives the day.month.year dates the table test matches, while the separator
    // is set to a point apart from it, so numbers read 0001.50.
    AnzeigeBauteile()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        DecimalSeparator = QLatin1Char('.');
        flaeche.resize(400, 300);
        flaeche.show();
    }
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    ~AnzeigeBauteile() override { QLocale::setDefault(QLocale::c()); }

    // Creates a component in the circuit together with its element. Editing is switched off after
    // the element is placed, so each call leaves the surface in run mode.
    template <class T> T& Neu()
    {
        T& b = s.Neu<T>();
        FrontElementEinrichten(b, flaeche);
        flaeche.SetEditing(false);
        return b;
    }

    // Members are destroyed in reverse order: the circuit with its components first, then the
    // surface, the globals last.
    PanelGlobals globals;
    TDesign flaeche;
    Schaltkreis s;
};

TEST_F(AnzeigeBauteile, RegisteredWithTheirElementsAndPins)
{
    struct Fall {
        TIOBauteil* b;
        const char* element;
        QStringList pins;
    };
    const Fall faelle[] = {
        {&Neu<TBTHexDisplay>(), "THexDisplay", {"E0", "E1", "E2", "E3"}},
        {&Neu<TBT7Segment>(), "T7Segment", {"a", "b", "c", "d", "e", "f", "g"}},
        {&Neu<TBTASCII_Display>(), "TASCII_Display", {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "CLK", "/CLR"}},
        {&Neu<TBTTabelle>(), "TTabelle", {"E1", "|Add", "/RST"}},
    };
    for (const Fall& f : faelle) {
        EXPECT_TRUE(BauteilKlassen().Contains(f.b->KlassenName()));
        auto* el = dynamic_cast<TFP_Element*>(f.b->FrontplattenPointer());
        ASSERT_NE(el, nullptr) << f.element;
        EXPECT_EQ(el->KlassenName(), QString::fromLatin1(f.element));
        // Each component is the first of its kind in the circuit, hence the number 1 after the
        // prefix.
        EXPECT_EQ(el->Bezeichner, f.b->Praefix + QStringLiteral("1"));
        QStringList pins;
        for (const TBauteilPin* p : f.b->E_Pin)
            pins << p->Text.str();
        EXPECT_EQ(pins, f.pins) << f.element;
        EXPECT_EQ(f.b->AusgangsAnz(), 0);
        EXPECT_TRUE(BiboSeitenKlassen(QStringLiteral("anzeigen.bib")).contains(f.b->KlassenName())) << f.element;
    }
}

TEST_F(AnzeigeBauteile, TableAddsARowOnEveryFallingEdge)
{
    auto& t = Neu<TBTTabelle>();
    // The three source outputs meet the pins in order: 0 the value, 1 "|Add", 2 "/RST".
    SkQuelle& q = s.Quelle(3);
    for (int i = 0; i < 3; ++i)
        Schaltkreis::Verbinde(q, i, t, i);
    q.SetzeWert(0, 1.5L);
    q.Setze(2, true); // /RST high
    s.Start();
    TMyStringGrid& g = *t.Tabelle()->Tab;
    // The heading and one empty data row; the first value fills that row instead of adding
    // another.
    EXPECT_EQ(g.RowCount(), 2);
    // A pass must run at each level. Without the one in between, the component would never see the
    // high level and there would be no edge.
    const auto flanke = [&] {
        q.Setze(1, true);
        s.Pass();
        q.Setze(1, false);
        s.Pass();
    };
    flanke();
    EXPECT_EQ(g.RowCount(), 2) << "the first row is filled";
    const TFormat& f = t.Tabelle()->Formate[0];
    // Row 1 holds the value in column 0, then the time and the date.
    EXPECT_EQ(g.Cells(0, 1), f.Formatiere(1.5L));
    EXPECT_EQ(g.Cells(0, 1), QStringLiteral(" 0001.50"));
    const QRegularExpression uhrzeit(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    const QRegularExpression datum(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d$"));
    EXPECT_TRUE(uhrzeit.match(g.Cells(1, 1)).hasMatch()) << g.Cells(1, 1).toStdString();
    EXPECT_TRUE(datum.match(g.Cells(2, 1)).hasMatch()) << g.Cells(2, 1).toStdString();
    q.SetzeWert(0, 2.25L);
    flanke();
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Cells(0, 2), f.Formatiere(2.25L));
    s.Pass();
    EXPECT_EQ(g.RowCount(), 3) << "a steady level adds nothing";

    // "/RST" low: emptied, and a falling edge adds nothing.
    q.Setze(2, false);
    // Back to the heading and one blank row, although a complete edge has just passed.
    flanke();
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.Cells(0, 1), QString());
    q.Setze(2, true);
    s.Pass();

    // The element's add hotkey appends a row too.
    t.Tabelle()->HotKeyDown(1);
    EXPECT_EQ(g.Cells(0, 1), f.Formatiere(2.25L));
    s.Stop();
}

TEST_F(AnzeigeBauteile, TableKeepsAtMost30000Rows)
{
    auto& t = Neu<TBTTabelle>();
    SkQuelle& q = s.Quelle(1);
    Schaltkreis::Verbinde(q, 0, t, 0);
    s.Start();
    TMyStringGrid& g = *t.Tabelle()->Tab;
    // OnAdd is called directly, without a pass for each edge. The 29999 values plus the heading
    // reach the limit of 30000 rows, and value i stands in row i + 1.
    for (int i = 0; i < TBTTabelle::MaxZeilen - 1; ++i) {
        q.SetzeWert(0, i);
        t.OnAdd();
    }
    const TFormat& f = t.Tabelle()->Formate[0];
    ASSERT_EQ(g.RowCount(), 30000);
    EXPECT_EQ(g.Cells(0, 1), f.Formatiere(0));
    q.SetzeWert(0, 4321);
    // One more value pushes out the oldest: 0 goes, 1 moves up to row 1, and 4321 takes the last
    // row, 29999, so the count stays the same.
    t.OnAdd();
    EXPECT_EQ(g.RowCount(), 30000);
    EXPECT_EQ(g.Cells(0, 1), f.Formatiere(1)) << "the oldest row went";
    EXPECT_EQ(g.Cells(0, 2), f.Formatiere(2));
    EXPECT_EQ(g.Cells(0, 29999), f.Formatiere(4321));
    s.Stop();
}

TEST_F(AnzeigeBauteile, TableDialogSetsTheChannels)
{
    SkriptDialog d;
    auto& t = Neu<TBTTabelle>();
    // Skript is given the steps before ShowDlg opens the dialog: they pick an entry in the channel
    // list, and ok decides between confirming and cancelling.
    const auto waehle = [&](int32_t index, bool ok) {
        d.Skript([index](TPropSheet& sh) { SkriptDialog::Zeile<TComboProp>(sh, QStringLiteral("Kanäle"))->SetItemIndex(index); }, ok);
        return t.ShowDlg();
    };
    // The cancelled choice must leave the single channel with its two control pins, 3 inputs in
    // all.
    waehle(3, false);
    EXPECT_EQ(t.EingangsAnz(), 3) << "Cancel";
    EXPECT_EQ(d.helpContext, 18060);
    // Index 3 means four channels. The two control pins make six inputs, and the time and date
    // columns make six columns, with the time in column 4 right after the channels.
    EXPECT_EQ(waehle(3, true), 1);
    QStringList pins;
    for (const TBauteilPin* p : t.E_Pin)
        pins << p->Text.str();
    EXPECT_EQ(pins, QStringList({"E1", "E2", "E3", "E4", "|Add", "/RST"}));
    EXPECT_EQ(t.Tabelle()->Tab->ColCount(), 6);
    EXPECT_EQ(t.Tabelle()->Tab->Cells(4, 0), QStringLiteral("Zeit"));
    waehle(63, true);
    // 64 channels and the two control pins.
    EXPECT_EQ(t.EingangsAnz(), 66);
}

TEST_F(AnzeigeBauteile, HexDisplayShowsTheCode)
{
    auto& offen = Neu<TBTHexDisplay>();
    auto& h = Neu<TBTHexDisplay>();
    SkQuelle& q = s.Quelle(4);
    for (int i = 0; i < 4; ++i)
        Schaltkreis::Verbinde(q, i, h, i);
    // Inputs 1 and 3 are worth 2 and 8, together 10, shown as A. The unwired display reads four
    // high inputs, 15, shown as F.
    q.Setze(1, true);
    q.Setze(3, true);
    s.Start();
    s.Pass();
    EXPECT_EQ(h.Anzeige()->FStand, 10u);
    EXPECT_EQ(h.Anzeige()->DisplayChar, QChar(u'A'));
    EXPECT_EQ(offen.Anzeige()->DisplayChar, QChar(u'F')) << "open inputs read high";
    s.Stop();
    // Stopping the circuit sets the display back to 0.
    EXPECT_EQ(h.Anzeige()->FStand, 0u);
}

TEST_F(AnzeigeBauteile, SevenSegmentsFollowTheirInputsWithoutNeedlessWork)
{
    auto& offen = Neu<TBT7Segment>();
    auto& z = Neu<TBT7Segment>();
    SkQuelle& q = s.Quelle(7);
    for (int i = 0; i < 7; ++i)
        Schaltkreis::Verbinde(q, i, z, i);
    // The pattern of a 3: a b c d g.
    for (int i : {0, 1, 2, 3, 6})
        q.Setze(i, true);
    s.Start();
    s.Pass();
    TLcdDisplay& p = *z.Anzeige()->Segment;
    EXPECT_EQ(p.Muster(), TLcdDisplay::ZiffernMuster(3));
    EXPECT_EQ(offen.Anzeige()->Segment->Muster(), 0x7F) << "open inputs light all segments";
    // The counters are noted once the pattern stands; the fifty passes that follow bring the same
    // levels and must not raise them.
    const uint32_t anfragen = p.Neuaufbauten;
    const uint32_t malen = p.NeuZeichnungen;
    QCoreApplication::processEvents();
    for (int i = 0; i < 50; ++i)
        s.Pass();
    EXPECT_EQ(p.Neuaufbauten, anfragen) << "a constant pattern rebuilds nothing";
    EXPECT_EQ(p.NeuZeichnungen, malen) << "and repaints nothing";
    // Dropping input 6 takes 64 from the pattern: 0x4F becomes 0x0F.
    q.Setze(6, false);
    s.Pass();
    EXPECT_EQ(p.Neuaufbauten, anfragen + 1) << "one rebuild for a changed pattern";
    EXPECT_EQ(p.Muster(), 0x0F);
    s.Stop();
    EXPECT_EQ(p.Muster(), 0);
}

TEST_F(AnzeigeBauteile, AsciiDisplayLatchesOnTheRisingEdgeAndWritesOnTheFalling)
{
    auto& a = Neu<TBTASCII_Display>();
    SkQuelle& q = s.Quelle(10);
    for (int i = 0; i < 10; ++i)
        Schaltkreis::Verbinde(q, i, a, i);
    // D0 carries the lowest bit: code 65 sets D0 and D6. This only changes the levels; a pass has
    // to follow before the component sees them.
    const auto daten = [&](uint8_t code) {
        for (int i = 0; i < 8; ++i)
            q.Setze(i, (code >> i) & 1);
    };
    // Input 8 is CLK. Each call makes one pass, so takt(true) and then takt(false) form a full
    // clock.
    const auto takt = [&](bool k) {
        q.Setze(8, k);
        s.Pass();
    };
    q.Setze(9, true); // /CLR high
    s.Start();
    TASCII_Display& el = *a.Anzeige();
    daten(65);
    // The rising edge stores 65 without showing it. The 66 put on the lines afterwards is ignored,
    // so the falling edge writes A.
    takt(true);
    EXPECT_EQ(el.Zeilen(), QStringList{QString()}) << "nothing at the rising edge";
    daten(66); // changed between the edges: not taken
    s.Pass();
    takt(false);
    EXPECT_EQ(el.Zeilen(), QStringList{QStringLiteral("A")});
    daten(0);
    takt(true);
    takt(false);
    EXPECT_EQ(el.Zeilen(), QStringList{QStringLiteral("A")}) << "code 0 writes nothing";
    // Code 13 starts a new line, so the z that follows lands below the A.
    daten(13);
    takt(true);
    takt(false);
    daten('z');
    takt(true);
    takt(false);
    EXPECT_EQ(el.Zeilen(), QStringList({QStringLiteral("A"), QStringLiteral("z")}));

    // "/CLR" low clears and takes nothing.
    q.Setze(9, false);
    takt(true);
    takt(false);
    EXPECT_EQ(el.Zeilen(), QStringList{QString()});
    // The data lines still carry the z, so a 0 here shows that the rising edge stored nothing
    // while "/CLR" was low.
    EXPECT_EQ(a.LatchZeichen, 0);
    s.Stop();
}

} // namespace

namespace {

// Has to be called before the dialog opens, because opening it blocks. The timer looks every 50 ms
// until a modal window is there, saves its picture and closes it, which lets the blocked call
// return. Datei is captured by value since this function has returned long before the timer fires.
void anzTestDialogBild(const QString& Datei)
{
    QTimer::singleShot(50, [Datei] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d) {
            anzTestDialogBild(Datei);
            return;
        }
        EXPECT_TRUE(d->grab().save(Datei));
        d->close();
    });
}

// The four displays with data, their page, the table's menu and dialog, in German and English.
TEST_F(AnzeigeBauteile, Screenshot)
{
    const QString ziel = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    if (ziel.isEmpty())
        GTEST_SKIP() << "TESSEL_SCREENSHOT_DIR not set";
    const QDir aus(ziel);
    for (uint8_t sprache : {0, 1}) {
        SprachIndex = sprache;
        QLocale::setDefault(sprache ? QLocale(QLocale::English, QLocale::UnitedKingdom) : QLocale(QLocale::German, QLocale::Germany));
        DecimalSeparator = sprache ? QLatin1Char('.') : QLatin1Char(',');
        const QString kuerzel = sprache ? QStringLiteral("en") : QStringLiteral("de");
        // Surface and circuit are built anew for each language instead of using the fixture's own.
        TDesign seite;
        seite.resize(720, 420);
        seite.show();
        Schaltkreis k;
        // The argument is a null pointer that is never followed; only its type matters and picks
        // the component class to create.
        auto neu = [&](auto* typ) -> auto& {
            auto& b = k.Neu<std::remove_pointer_t<decltype(typ)>>();
            FrontElementEinrichten(b, seite);
            return b;
        };
        auto& tab = neu(static_cast<TBTTabelle*>(nullptr));
        // Three channels and the two control pins, so "|Add" is input 3 and "/RST" is input 4.
        tab.SetEingangsAnz(5);
        TTabelle& t = *tab.Tabelle();
        t.SetKanal(3);
        t.SetBounds(10, 10, 330, 260);
        const QStringList koepfe = {QStringLiteral("U [V]"), QStringLiteral("I [mA]"), QStringLiteral("T [°C]")};
        for (int c = 0; c < 3; ++c) {
            t.Tab->SetCell(c, 0, koepfe[c]);
            t.Formate[size_t(c)].VK = 2;
            t.Tab->SetColWidth(c, 60);
        }
        t.Tab->SetColWidth(3, 64);
        t.Tab->SetColWidth(4, 80);
        SkQuelle& q = k.Quelle(5);
        for (int i = 0; i < 5; ++i)
            Schaltkreis::Verbinde(q, i, tab, i);
        // "/RST" must be high before the rows are added, since a low level empties the table.
        q.Setze(4, true);
        k.Start();
        for (int r = 0; r < 14; ++r) {
            q.SetzeWert(0, 4.5L + r * 0.125L);
            q.SetzeWert(1, 12.0L + r * 1.5L);
            q.SetzeWert(2, 21.0L + r * 0.25L);
            tab.OnAdd();
        }
        const QString nrn = QStringLiteral("2026");
        for (int d = 0; d < 4; ++d) {
            auto& s = neu(static_cast<TBT7Segment*>(nullptr));
            s.Anzeige()->SetBounds(360 + d * 44, 10, 40, 80);
            // Bit 0 stands for segment 1 and bit 6 for segment 7: a 2 or a 6 is drawn by copying
            // the bits of its pattern into the flags, without wiring any input. regenBitMaps then
            // has to run for the new flags to show.
            const uint8_t m = TLcdDisplay::ZiffernMuster(nrn[d].digitValue());
            TLcdDisplay& p = *s.Anzeige()->Segment;
            p.fSeg1 = m & 1, p.fSeg2 = m & 2, p.fSeg3 = m & 4, p.fSeg4 = m & 8, p.fSeg5 = m & 16, p.fSeg6 = m & 32,
            p.fSeg7 = m & 64;
            p.regenBitMaps();
        }
        for (int h = 0; h < 4; ++h) {
            auto& x = neu(static_cast<TBTHexDisplay*>(nullptr));
            x.Anzeige()->SetBounds(560 + h * 36, 10, 32, 44);
            // The four displays get 1, 6, 11 and 15, shown as 1, 6, B and F.
            x.Anzeige()->SetStand(uint32_t(h == 3 ? 15 : h * 5 + 1));
        }
        auto& asc = neu(static_cast<TBTASCII_Display*>(nullptr));
        asc.Anzeige()->SetBounds(360, 110, 340, 160);
        // Each carriage return is code 13 and ends a line; the last text has none, so no empty
        // line follows it.
        for (const char* z : {"Tessel ASCII-Display\r", "U = 4.50 V\r", "I = 12.0 mA\r", "> bereit_"})
            for (const char* c = z; *c; ++c)
                asc.Anzeige()->WriteChar(uint8_t(*c));
        asc.Anzeige()->Uebernehmen();
        seite.SetEditing(false);
        t.Tab->Aktualisieren();
        // The wait keeps the event loop running, so pending painting is done before the picture is
        // taken.
        QTest::qWait(200);
        EXPECT_TRUE(seite.grab().save(aus.filePath(QStringLiteral("anzeigen_%1.png").arg(kuerzel))));

        t.Menue->popup(seite.mapToGlobal(QPoint(120, 120)));
        QTest::qWait(100);
        EXPECT_TRUE(t.Menue->grab().save(aus.filePath(QStringLiteral("tabelle_menue_%1.png").arg(kuerzel))));
        t.Menue->hide();

        TDefault_Dlg dialog;
        // The dialog is a local object, so the pointer to it is cleared again before the round
        // ends.
        SetDefaultDlg(&dialog);
        t.FUserEdit = true;
        anzTestDialogBild(aus.filePath(QStringLiteral("tabelle_dialog_%1.png").arg(kuerzel)));
        t.ShowDlg();
        SetDefaultDlg(nullptr);
        k.Stop();
        // The elements are taken off while circuit and surface both still exist; at the end of the
        // round the circuit goes first.
        for (auto& b : k.teile)
            FrontElementEntfernen(*b);
    }
}

} // namespace
