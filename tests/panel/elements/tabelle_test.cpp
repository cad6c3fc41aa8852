/*
 * Tests the measurement table from its row store up to its exports. Row 0 of the grid holds the
 * headers and the data start at row 1; the columns are the channels followed by time and date.
 * Most tests fill a table through tabTestFuellen and then look at one way out: clipboard, text
 * file, web page, or a started program. Others write records of several versions by hand and read
 * them back, or run the settings dialog from a script. TabTestUmgebung fixes locale, decimal
 * separator and language, on which the expected texts depend.
 */
#include "panel/elements/tabelle.h"

#include "base/hotkey.h"
#include "base/publics.h"
#include "core/bauteil.h"
#include "elements_testsupport.h"
#include "panel/elements/rohfeld.h"
#include "platform/ansicodepage.h"
#include "tests/support/whenmodal.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QLocale>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <random>

namespace {

// German locale and decimal point for one test.
class TabTestUmgebung {
public:
    // Separator and program settings are copied in the initialiser list, before the body or a test
    // changes them.
    TabTestUmgebung() : fDezimal(DecimalSeparator), fProgramme(TabellenProgramme())
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        DecimalSeparator = QLatin1Char('.');
        SprachIndex = 0;
    }
    ~TabTestUmgebung()
    {
        // Separator and programs go back to the saved values, while locale and language return to
        // fixed ones, C and index 0.
        QLocale::setDefault(QLocale::c());
        DecimalSeparator = fDezimal;
        TabellenProgramme() = fProgramme;
        SprachIndex = 0;
    }

private:
    QChar fDezimal;
    TTabellenProgramme fProgramme;
};

// A table with channels headed by koepfe and rows of cells (channels, time, date).
void tabTestFuellen(TTabelle& t, const QStringList& koepfe, const std::vector<QStringList>& zeilen)
{
    // The channel count comes first because it creates the columns; time and date take the two
    // after the channels.
    t.SetKanal(int16_t(koepfe.size()));
    for (int c = 0; c < koepfe.size(); ++c)
        t.Tab->SetCell(c, 0, koepfe[c]);
    // Resetting keeps the headers and leaves one empty data row. The first row of cells is
    // therefore written into that row, and AddRow is needed from the second on.
    t.TabReset();
    for (size_t r = 0; r < zeilen.size(); ++r) {
        if (r > 0)
            t.Tab->AddRow();
        for (int c = 0; c < zeilen[r].size(); ++c)
            t.Tab->SetCell(c, t.Tab->RowCount() - 1, zeilen[r][c]);
    }
}

TEST(Tabelle, ClipboardLinesInEveryLanguageAndLocale)
{
    TabTestUmgebung u;
    TTabelle t;
    tabTestFuellen(t, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                   {{QStringLiteral("1.50"), QStringLiteral("2.25"), QStringLiteral("x.y"), QStringLiteral("10:00:00"),
                     QStringLiteral("11.12.2026")}});
    QStringList z;
    t.GenerateClipboardStrings(z);
    EXPECT_EQ(z, QStringList({QStringLiteral("A\tB\tC\tZeit\tDatum"), QStringLiteral("1.50\t2.25\tx.y\t10:00:00\t11.12.2026")}));

    // The separator is swapped when the lines are built, the stored cells keep their points. It is
    // plain text replacement in the channel columns, so even x.y becomes x,y, while the date
    // column is left out.
    DecimalSeparator = QLatin1Char(',');
    t.GenerateClipboardStrings(z);
    EXPECT_EQ(z[1], QStringLiteral("1,50\t2,25\tx,y\t10:00:00\t11.12.2026")) << "the date keeps its points";
    t.CopyToClipboard();
    // On the clipboard each line ends with CR LF, the last one included.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("A\tB\tC\tZeit\tDatum\r\n1,50\t2,25\tx,y\t10:00:00\t11.12.2026\r\n"));

    // The headings of time and date follow the language at the time of the export, though the
    // table was filled under German; the channel headers stay as typed.
    ElSprache en(1);
    t.GenerateClipboardStrings(z);
    EXPECT_EQ(z[0], QStringLiteral("A\tB\tC\tTime\tDate"));
    SprachIndex = 2;
    t.GenerateClipboardStrings(z);
    EXPECT_EQ(z[0], QStringLiteral("A\tB\tC\tHeure\tDate"));
}

TEST(Tabelle, EmptyTableExportsHeaderAndSeparators)
{
    TabTestUmgebung u;
    TTabelle t;
    tabTestFuellen(t, {QStringLiteral("U"), QStringLiteral("I")}, {});
    // A table without measurements still has its one empty row, so four columns give a second line
    // of three separators.
    EXPECT_EQ(t.ExportText(), QStringLiteral("U;I;Zeit;Datum\r\n;;;\r\n"));
}

TEST(Tabelle, SetKanalMovesTimeAndDate)
{
    TabTestUmgebung u;
    TTabelle t;
    ASSERT_EQ(t.Tab->ColCount(), 3);
    t.Tab->SetCell(0, 0, QStringLiteral("U"));
    // Going from one channel to three moves Zeit and Datum from columns 1 and 2 to 3 and 4 and
    // leaves the new channels without a header. Going back must bring them to column 1 again, with
    // no old heading left behind.
    t.SetKanal(3);
    ASSERT_EQ(t.Tab->ColCount(), 5);
    const QStringList erwartet = {QStringLiteral("U"), QString(), QString(), QStringLiteral("Zeit"), QStringLiteral("Datum")};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(t.Tab->Cells(c, 0), erwartet[c]) << c;
    EXPECT_EQ(t.Tab->Modell.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Zeit"));
    t.SetKanal(1);
    EXPECT_EQ(t.Tab->Cells(1, 0), QStringLiteral("Zeit"));
    EXPECT_EQ(t.Tab->ColCount(), 3);
}

// The ring against a plain list of rows, over random edits.
TEST(Tabelle, RowsInTheRingMatchAPlainList)
{
    // The fixed seed gives the same sequence of edits in each run, so a failing step number can be
    // reproduced.
    std::mt19937 zufall(4711);
    TTabellenModell m;
    m.SetColCount(3);
    // The list holds data rows only, so row r of the model is soll[r - 1] and RowCount is one more
    // than its size. A new model already has one empty row.
    std::deque<QStringList> soll{QStringList{QString(), QString(), QString()}};
    int marke = 0;
    for (int schritt = 0; schritt < 20000; ++schritt) {
        const int wahl = int(zufall() % 100);
        // Out of 100 steps about 45 add a row, 30 write a cell, 18 drop the first row, 5 drop a
        // random row and 2 set the row count. Adding at the end while dropping at the front is
        // what makes the ring wrap around.
        if (wahl < 45) {
            m.AddRow();
            soll.push_back({QString(), QString(), QString()});
        } else if (wahl < 75) {
            const int r = 1 + int(zufall() % soll.size());
            const int c = int(zufall() % 3);
            // Each write uses a new number, so a cell that ended up in the wrong row cannot match
            // by chance.
            const QString s = QString::number(++marke);
            m.SetCell(c, r, s);
            soll[size_t(r - 1)][c] = s;
        } else if (wahl < 93) {
            m.DeleteRow(1);
            // Deleting the only data row empties it instead of removing it; the model does not go
            // below one row.
            if (soll.size() == 1)
                soll.front() = {QString(), QString(), QString()};
            else
                soll.pop_front();
        } else if (wahl < 98) {
            const int r = 1 + int(zufall() % soll.size());
            m.DeleteRow(r);
            if (soll.size() == 1)
                soll.front() = {QString(), QString(), QString()};
            else
                soll.erase(soll.begin() + (r - 1));
        } else {
            // A row count of 2 to 41 includes the header, so 1 to 40 data rows remain. Growing
            // must supply empty rows, not old contents of the ring.
            const int n = 2 + int(zufall() % 40);
            m.SetRowCount(n);
            soll.resize(size_t(n - 1), {QString(), QString(), QString()});
        }
        ASSERT_EQ(m.RowCount(), int(soll.size()) + 1) << schritt;
        // The row count is compared after every step, the full contents only at each 97th step and
        // the last, which keeps 20000 steps affordable.
        if (schritt % 97 != 0 && schritt != 19999)
            continue;
        for (size_t r = 0; r < soll.size(); ++r)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(m.Cell(c, int(r) + 1), soll[r][c]) << schritt << " row " << r << " col " << c;
    }
    // Column 7 does not exist and RowCount is one past the last row; both read as empty text.
    EXPECT_EQ(m.Cell(7, 1), QString()) << "outside";
    EXPECT_EQ(m.Cell(0, m.RowCount()), QString());
}

TEST(Tabelle, ViewLearnsOfRowsAtDisplayRate)
{
    TTabelle t;
    t.resize(200, 200);
    t.show();
    // Lets the updates caused by showing the table finish before the counter is read.
    QTest::qWait(100);
    const uint32_t vorher = t.Tab->Aktualisierungen;
    for (int i = 0; i < 1000; ++i) {
        t.Tab->AddRow();
        t.Tab->SetCell(0, t.Tab->RowCount() - 1, QString::number(i));
        t.Tab->ZeigeLetzteZeile();
    }
    // The grid has taken the rows at once, but its model reports them to the view later, in one
    // go. rowCount leaves out the header, so it goes from 1 straight to 1001.
    EXPECT_EQ(t.Tab->Modell.rowCount(), 1) << "the view was not told row by row";
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.Tab->Modell.rowCount() == 1001; }, 2000));
    // Two updates at most for a thousand rows; telling the view about each row would make the
    // counter run along with the loop.
    EXPECT_LE(t.Tab->Aktualisierungen, vorher + 2);
    EXPECT_EQ(t.Tab->verticalScrollBar()->value(), t.Tab->verticalScrollBar()->maximum()) << "the last row is in view";
    // Without this check a view that had nothing to scroll would pass the line above with 0 == 0.
    EXPECT_GT(t.Tab->verticalScrollBar()->maximum(), 0);
}

// A record: the element's base part as the version has it, then what fill writes, then the
// sentinel.
QByteArray tabTestSatz(TTabelle& t, const std::function<void(TWriter&)>& fill, uint8_t Version = 47)
{
    return ElRecord([&](TWriter& w) {
        if (Version >= 40) {
            // The qualified call writes just the base part; a virtual call would write the whole
            // table.
            static_cast<TFP_Element&>(t).TFP_Element::WriteToStream(w);
        } else {
            // Before version 40 the base part is written by hand: an integer and a boolean, and
            // above version 2 another integer, a string and a boolean. Version 1 thus has two
            // fields, versions 20 and 39 have five.
            w.WriteInteger(int32_t(0));
            w.WriteBoolean(false);
            if (Version > 2) {
                w.WriteInteger(int32_t(0));
                w.WriteString(QStringLiteral("alt"));
                w.WriteBoolean(false);
            }
        }
        fill(w);
    });
}

// The bytes of one tagged integer.
QByteArray tabTestInt(int32_t v)
{
    QByteArray b;
    QBuffer buf(&b);
    // The writer lives in its own block, so it has been destroyed before the bytes are returned.
    buf.open(QIODevice::WriteOnly);
    {
        TWriter w(buf);
        w.WriteInteger(v);
    }
    return b;
}

TEST(Tabelle, RecordRoundTrip)
{
    TabTestUmgebung u;
    TTabelle a;
    a.SetKanal(3);
    a.Tab->SetCell(0, 0, QStringLiteral("Spannung"));
    a.Tab->SetCell(2, 0, QStringLiteral("Ström"));
    a.Formate[1].Options = TFormatOption::Expo;
    a.Formate[1].Suffix = QStringLiteral(" V");
    a.Tab->SetColWidth(0, 90);
    // With three channels there are five columns, so column 4 is the date and the widths of the
    // time and date columns are covered as well.
    a.Tab->SetColWidth(4, 120);
    a.SetSchrift(SchriftMitHoehe(QStringLiteral("DejaVu Sans"), -15));
    a.Tab->SetTitelFarbe(qRgb(10, 20, 30));
    a.Tab->SetSchriftFarbe(qRgb(40, 50, 60));
    a.SetHintergrundfarbe(qRgb(70, 80, 90));
    a.WordTemplate = QStringLiteral("brief.dot");
    a.ExcelTemplate = QStringLiteral("blatt.xlt");
    a.SetBounds(0, 0, 300, 222);
    const QByteArray satz = ElRecord([&](TWriter& w) { a.WriteToStream(w); });
    // Class byte 0 and the version go before the record in the fuzz seed.
    FuzzKorpusAblegen("anzeigeelemente", QByteArray(1, '\0') + char(47) + satz);
    TTabelle b;
    EXPECT_TRUE(ElRead(satz, [&](TReader& r) { b.ReadFromStream(r, 47); }));
    EXPECT_EQ(b.fKanal, 3);
    EXPECT_EQ(b.Tab->Cells(2, 0), QStringLiteral("Ström"));
    EXPECT_EQ(b.Tab->Cells(3, 0), QStringLiteral("Zeit"));
    EXPECT_EQ(b.Formate[1].Suffix, QStringLiteral(" V"));
    EXPECT_EQ(b.Tab->ColWidth(4), 120);
    EXPECT_EQ(b.Tab->TitelFarbe(), qRgb(10, 20, 30));
    EXPECT_EQ(b.Tab->SchriftFarbe(), qRgb(40, 50, 60));
    EXPECT_EQ(b.Tab->ZellFarbe(), qRgb(70, 80, 90));
    EXPECT_EQ(b.height(), 222);
    // The row height follows from the font that was read: its height plus 4 pixels.
    EXPECT_EQ(b.Tab->DefaultRowHeight(), QFontMetrics(b.Schrift).height() + 4);
    EXPECT_EQ(b.ExcelTemplate, QStringLiteral("blatt.xlt"));
    // The second writing must give the same bytes, which also covers what is not compared above,
    // such as the Word template and the first column's width.
    EXPECT_EQ(ElRecord([&](TWriter& w) { b.WriteToStream(w); }), satz);
}

TEST(Tabelle, OlderRecordsEndAfterTheirHeaders)
{
    TabTestUmgebung u;
    TTabelle vorlage;
    // Version 1: always four short strings, of which the first channels are taken.
    const QByteArray v1 = tabTestSatz(vorlage, [](TWriter& w) {
        RohInt16Schreiben(w, 100);
        RohInt32Schreiben(w, -1);
        RohInt32Schreiben(w, -1);
        // Two channels are announced but four names follow. The reader takes Eins and Zwei and
        // still has to pass over the other two, or the sentinel would not be met where it is
        // expected.
        RohInt16Schreiben(w, 2);
        for (const char* k : {"Eins", "Zwei", "Drei", "Vier"})
            RohShortStringSchreiben(w, QString::fromLatin1(k), 4);
    }, 1);
    FuzzKorpusAblegen("anzeigeelemente", QByteArray(1, '\0') + char(1) + v1);
    TTabelle a;
    // Kept before reading, because the record's colours of -1 must leave it as it was.
    const QRgb schrift = a.Tab->SchriftFarbe();
    EXPECT_TRUE(ElRead(v1, [&](TReader& r) { a.ReadFromStream(r, 1); }));
    EXPECT_EQ(a.fKanal, 2);
    EXPECT_EQ(a.Tab->Cells(0, 0), QStringLiteral("Eins"));
    EXPECT_EQ(a.Tab->Cells(1, 0), QStringLiteral("Zwei"));
    EXPECT_EQ(a.Tab->Cells(2, 0), QStringLiteral("Zeit"));
    EXPECT_EQ(a.Tab->SchriftFarbe(), schrift) << "a negative colour is not applied";
    EXPECT_EQ(a.height(), 100);
    // The record carries no formats, so those of the new table remain.
    EXPECT_EQ(a.Formate[0].VK, 4) << "defaults stay";

    // Versions 2 .. 39: one short string per channel.
    const QByteArray v39 = tabTestSatz(vorlage, [](TWriter& w) {
        RohInt16Schreiben(w, 100);
        // The low byte is red: 0x0000FF comes back as qRgb(255, 0, 0).
        RohInt32Schreiben(w, 0x0000FF);
        RohInt32Schreiben(w, 0xFFFFFF);
        RohInt16Schreiben(w, 3);
        for (const char* k : {"a", "bb", "ccc"})
            RohShortStringSchreiben(w, QString::fromLatin1(k), 4);
    }, 39);
    FuzzKorpusAblegen("anzeigeelemente", QByteArray(1, '\0') + char(39) + v39);
    TTabelle b;
    EXPECT_TRUE(ElRead(v39, [&](TReader& r) { b.ReadFromStream(r, 39); }));
    EXPECT_EQ(b.fKanal, 3);
    EXPECT_EQ(b.Tab->Cells(2, 0), QStringLiteral("ccc"));
    EXPECT_EQ(b.Tab->SchriftFarbe(), qRgb(255, 0, 0));
}

TEST(Tabelle, DamagedRecordsAreRefusedNamingTheClass)
{
    TabTestUmgebung u;
    TTabelle vorlage;
    const auto satz = [&](int16_t hoehe, int16_t kanal, int laenge, int32_t breite) {
        return tabTestSatz(vorlage, [=](TWriter& w) {
            RohInt16Schreiben(w, hoehe);
            RohInt32Schreiben(w, 0);
            RohInt32Schreiben(w, 0);
            RohInt16Schreiben(w, kanal);
            // The number of names written is limited to 0 to 4, so the record with 65 channels
            // stays short and the one with -3 has none. The count itself is written unchanged.
            for (int c = 0; c < std::clamp<int>(kanal, 0, 4); ++c) {
                // A header field is one length byte and four characters. A length of 5 therefore
                // claims more than the field can hold.
                QByteArray feld(5, 'x');
                feld[0] = char(laenge);
                w.Write(feld.constData(), 5);
            }
            // What a version 40 record would carry after the headers is not reached here.
            (void)breite;
        }, 20);
    };
    struct Fall {
        const char* name;
        QByteArray daten;
    };
    const Fall faelle[] = {
        {"no channels", satz(100, 0, 1, 10)},
        {"65 channels", satz(100, 65, 1, 10)},
        {"negative count", satz(100, -3, 1, 10)},
        {"negative height", satz(-1, 2, 1, 10)},
        {"header longer than its field", satz(100, 2, 5, 10)},
    };
    for (const Fall& f : faelle) {
        TTabelle t;
        // The table starts with five channels and a marked header, so a reader that applied part
        // of the record before refusing it would be caught by the two checks at the end.
        t.SetKanal(5);
        t.Tab->SetCell(0, 0, QStringLiteral("bleibt"));
        try {
            ElRead(f.daten, [&](TReader& r) { t.ReadFromStream(r, 20); });
            // Reached only if the reader did not throw.
            ADD_FAILURE() << f.name << " was taken";
        } catch (const EReadError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("TTabelle"))) << f.name << ": " << e.message().toStdString();
        }
        EXPECT_EQ(t.fKanal, 5) << f.name;
        EXPECT_EQ(t.Tab->Cells(0, 0), QStringLiteral("bleibt")) << f.name;
    }

    // A negative column width in a full record.
    TTabelle a;
    // 3333 is an unusual width, so its tagged bytes can be searched for in the finished record.
    a.Tab->SetColWidth(1, 3333);
    QByteArray gut = ElRecord([&](TWriter& w) { a.WriteToStream(w); });
    TTabelle b;
    // The intact record is read first; the exception below is then due to the changed width alone.
    ASSERT_TRUE(ElRead(gut, [&](TReader& r) { b.ReadFromStream(r, 47); }));
    EXPECT_EQ(b.Tab->ColWidth(1), 3333);
    const QByteArray breite = tabTestInt(3333);
    const QByteArray negativ = tabTestInt(-3333);
    // Both numbers must take the same number of bytes, or replacing one by the other would shift
    // what follows.
    ASSERT_EQ(breite.size(), negativ.size());
    const qsizetype pos = gut.indexOf(breite);
    ASSERT_GE(pos, 0);
    gut.replace(pos, breite.size(), negativ);
    EXPECT_THROW(ElRead(gut, [&](TReader& r) { b.ReadFromStream(r, 47); }), EReadError);
}

TEST(Tabelle, DialogCancelKeepsHeadersAndWidths)
{
    TabTestUmgebung u;
    SkriptDialog d;
    TTabelle t;
    t.SetKanal(2);
    t.Tab->SetCell(0, 0, QStringLiteral("A"));
    t.Tab->SetColWidth(1, 77);
    // Makes two edits, the header of the first column and the width of the second. A column's name
    // stands on several rows, so the row type has to match too.
    const auto bearbeiten = [](TPropSheet& sh) {
        int spalte = 0;
        for (const auto& row : sh.PropList) {
            if (auto* e = dynamic_cast<TEditProp*>(row.get()); e && e->Name == QStringLiteral("Spalte 1"))
                e->SetText(QStringLiteral("neu"));
            // The counter rises only on spin rows because the cast is tested first; the second one
            // is the width of column 1.
            if (auto* s = dynamic_cast<TSpinProp*>(row.get()); s && ++spalte == 2)
                s->SetValue(150);
        }
    };
    // With false the dialog is cancelled after the edits, so header A and width 77 must survive.
    d.Skript(bearbeiten, false);
    t.ShowDlg();
    EXPECT_EQ(d.helpContext, 18060);
    EXPECT_EQ(d.namen.mid(0, 5), QStringList({QStringLiteral("Farbe"), QStringLiteral("Text"), QStringLiteral("Hintergrund"),
                                               QStringLiteral("Titel"), QStringLiteral("Überschrift")}));
    EXPECT_EQ(d.namen.count(QStringLiteral("Spalte 2")), 3);
    EXPECT_EQ(d.namen.count(QStringLiteral("Hotkey 10")), 1);
    EXPECT_FALSE(d.namen.contains(QStringLiteral("Zur Laufzeit einstellbar")));
    EXPECT_EQ(t.Tab->Cells(0, 0), QStringLiteral("A"));
    EXPECT_EQ(t.Tab->ColWidth(1), 77);
    EXPECT_EQ(t.Tab->DefaultRowHeight(), QFontMetrics(t.Schrift).height() + 4);

    // The same edits are now accepted, which shows that the cancelled run had really changed
    // something in the dialog.
    d.Skript(bearbeiten, true);
    t.ShowDlg();
    EXPECT_EQ(t.Tab->Cells(0, 0), QStringLiteral("neu"));
    EXPECT_EQ(t.Tab->ColWidth(1), 150);
}

TEST(Tabelle, AssignFormatToAllChannels)
{
    TTabelle t;
    t.SetKanal(3);
    TFormat f;
    f.Options = TFormatOption::Hexadecimal;
    f.VK = 6;
    t.AssignFormatToAllChannels(f);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(t.Formate[size_t(c)].VK, 6) << c;
    // Formate has entries beyond the channels in use. With three channels the indices 0 to 2
    // change, and index 3 keeps its 4.
    EXPECT_EQ(t.Formate[3].VK, 4) << "beyond the channels";
}

TEST(Tabelle, HotkeysActOnPressOrRelease)
{
    TabTestUmgebung u;
    TTabelle t;
    ASSERT_EQ(t.HotKeyList.size(), 10u);
    EXPECT_EQ(t.HotKeyActions->size(), 7);
    int adds = 0;
    t.OnAdd = [&](TTabelle* s) {
        EXPECT_EQ(s, &t);
        ++adds;
    };
    t.HotKeyList[0]->TheKey = 'A';
    t.HotKeyList[0]->Action = 1;
    t.HotKeyList[1]->TheKey = 'R';
    t.HotKeyList[1]->Action = 2;
    // Press and release are both sent, yet the handler runs once: an action belongs to one of the
    // two and not to both.
    t.HotKeyPressed('A', {});
    t.HotKeyReleased('A', {});
    EXPECT_EQ(adds, 1);
    t.Tab->AddRow();
    t.Tab->SetCell(0, 2, QStringLiteral("x"));
    // The press alone is enough for this action. The table goes from two data rows back to a
    // single empty one, which makes RowCount 2 with the header.
    t.HotKeyPressed('R', {});
    EXPECT_EQ(t.Tab->RowCount(), 2);
    EXPECT_EQ(t.Tab->Cells(0, 1), QString());
}

TEST(Tabelle, ExportSavesOrSaysWhy)
{
    TabTestUmgebung u;
    TTabelle t;
    tabTestFuellen(t, {QStringLiteral("Ü")}, {{QStringLiteral("1.00"), QStringLiteral("10:00:00"), QStringLiteral("11.12.2026")}});
    QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("t.txt"));
    ASSERT_TRUE(t.SpeichereText(datei));
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared as bytes, since the file is written in the ANSI code page and the Ü would look
    // different in UTF-8.
    EXPECT_EQ(f.readAll(), platform::toAnsi(QStringLiteral("Ü;Zeit;Datum\r\n1.00;10:00:00;11.12.2026\r\n")));

    // The folder fehlt is not there and saving does not create it, so opening the file fails. The
    // caller gets false and the user a message that contains the path.
    const QString falsch = ordner.filePath(QStringLiteral("fehlt/t.txt"));
    QString gemeldet;
    WhenModal<QMessageBox>([&](QMessageBox* b) {
        gemeldet = b->text();
        b->accept();
    });
    EXPECT_FALSE(t.SpeichereText(falsch));
    EXPECT_TRUE(gemeldet.contains(QStringLiteral("fehlt"))) << gemeldet.toStdString();
}

// The programs of the settings get the table as a file of their own and the template as one
// argument with its full path.
TEST(Tabelle, HandOffToPrograms)
{
    TabTestUmgebung u;
    QTemporaryDir ordner;
    const QString skript = ordner.filePath(QStringLiteral("programm.sh"));
    {
        QFile f(skript);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script stands in for the program: it writes its arguments one per line and copies
        // the last one, the table file, to datei. The renaming to args comes last, so once args
        // exists both files are complete.
        f.write("#!/bin/sh\n"
                "out=\"$(dirname \"$0\")\"\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; last=\"$a\"; done > \"$out/args.tmp\"\n"
                "cp \"$last\" \"$out/datei\"\n"
                "mv \"$out/args.tmp\" \"$out/args\"\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The name begins with a dash on purpose; passed with its full path it cannot be mistaken for
    // an option.
    const QString vorlage = ordner.filePath(QStringLiteral("-vorlage.xlt"));
    {
        QFile f(vorlage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The quotes keep a path with spaces together; --calc after them arrives as an argument of its
    // own.
    TabellenProgramme().Tabellenkalkulation = QLatin1Char('"') + skript + QStringLiteral("\" --calc");
    TabellenProgramme().Textverarbeitung = QLatin1Char('"') + skript + QLatin1Char('"');
    TTabelle t;
    tabTestFuellen(t, {QStringLiteral("<script>")}, {{QStringLiteral("1.5"), QStringLiteral("10:00:00"), QStringLiteral("11.12.2026")}});
    t.ExcelTemplate = vorlage;

    // Waits up to five seconds for the script. An empty list means that nothing came, and the
    // comparison at the caller then fails.
    const auto warte = [&]() -> QStringList {
        const QString args = ordner.filePath(QStringLiteral("args"));
        if (!QTest::qWaitFor([&] { return QFile::exists(args); }, 5000))
            return {};
        QFile f(args);
        f.open(QIODevice::ReadOnly);
        const QStringList z = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        f.close();
        // Removed so that the next start is recognised by a new file and not by the old one.
        QFile::remove(args);
        return z;
    };
    const auto inhalt = [&] {
        QFile f(ordner.filePath(QStringLiteral("datei")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };

    // This menu item fills the clipboard and starts the spreadsheet program as well.
    t.MenuItemClick(3);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<script>\tZeit\tDatum\r\n1.5\t10:00:00\t11.12.2026\r\n"));
    const QStringList args = warte();
    // The order is the options from the settings, then the template, then the table file, which
    // the script relies on being last.
    EXPECT_EQ(args, QStringList({QStringLiteral("--calc"), vorlage, t.LetzteUebergabe()}));
    EXPECT_EQ(inhalt(), platform::toAnsi(t.ExportText())) << "the file is the export";

    // No template: only the file; the word processor gets an HTML table with escaped cells.
    t.WordTemplate = ordner.filePath(QStringLiteral("gibtsnicht.dot"));
    t.ExportToWord();
    EXPECT_EQ(warte(), QStringList{t.LetzteUebergabe()});
    const QString html = QString::fromUtf8(inhalt());
    EXPECT_TRUE(html.contains(QStringLiteral("<th>&lt;script&gt;</th>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("font-family:'Arial'"))) << html.toStdString();

    // A program that is not there is reported by name.
    TabellenProgramme().Texteditor = QStringLiteral("/nicht/da/editor");
    QString gemeldet;
    WhenModal<QMessageBox>([&](QMessageBox* b) {
        gemeldet = b->text();
        b->accept();
    });
    t.ExportToNotepad();
    EXPECT_TRUE(gemeldet.contains(QStringLiteral("/nicht/da/editor"))) << gemeldet.toStdString();
}

TEST(Tabelle, WebPageEscapesEveryCell)
{
    TabTestUmgebung u;
    TTabelle t;
    tabTestFuellen(t, {QStringLiteral("<b>A</b>")}, {{QStringLiteral("<script>x</script>"), QStringLiteral("1 0"), QStringLiteral("d")}});
    QStringList seite;
    t.GetDetailedContent(seite);
    const qsizetype pre = seite.indexOf(QStringLiteral("<PRE>"));
    // At least 1, because the line before the marker is read next.
    ASSERT_GE(pre, 1);
    EXPECT_EQ(seite[pre - 1], QStringLiteral("</BR></BR>"));
    EXPECT_EQ(seite[pre + 1], QStringLiteral("&lt;b&gt;A&lt;/b&gt;;Zeit;Datum</BR>"));
    // Cells are escaped first and then joined with semicolons, so the first of the two in a row
    // ends the entity &gt; and the second separates the cells. The space in 1 0 is dropped, which
    // gives 10.
    EXPECT_EQ(seite[pre + 2], QStringLiteral("&lt;script&gt;x&lt;/script&gt;;10;d</BR>"));
    EXPECT_EQ(seite.last(), QStringLiteral("</PRE>"));
}

} // namespace
