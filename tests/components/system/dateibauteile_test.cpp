/*
 * Runs the file components in a small simulated circuit and checks what they read from or write to
 * real files in a temporary folder. A test wires a signal source to a component, sets levels, lets
 * the circuit make a pass and then looks at the output pins or at the bytes on disk. The
 * components react to level changes between passes, so the order of setting and passing matters.
 * The fixture redirects the global program and project paths for the test and restores them
 * afterwards. Line splitting, records and dialogs are tested without a circuit.
 */
#include "components/system/dateibauteile.h"

#include "components/system/systemregister.h"
#include "core/biboseiten.h"
#include "core/sharedhelpers.h"
#include "hardware/hardwaredienste.h"
#include "platform/winpath.h"
#include "tests/components/logic/schaltkreis_testhelper.h"
#include "tests/support/sprachwahl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A private program folder, projects folder and data folder for each test.
class DateiBtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        altProgramm = ProgrammPfad;
        altProjekt = ProjektPfad;
        ProgrammPfad = dir.filePath(QStringLiteral("prog")) + QLatin1Char('/');
        ProjektPfad = dir.filePath(QStringLiteral("projekte"));
        QDir().mkpath(ProgrammPfad);
        QDir().mkpath(ProjektPfad);
        platform::setSettingsBaseDirOverride(ProgrammPfad);
    }
    void TearDown() override
    {
        platform::setSettingsBaseDirOverride(QString());
        ProgrammPfad = altProgramm;
        ProjektPfad = altProjekt;
    }

    // Creates or replaces a file in the test's folder and returns its full path; WriteOnly
    // truncates, so a second call with the same name swaps the content.
    QString schreibe(const QString& name, const QByteArray& inhalt)
    {
        const QString p = dir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
        return p;
    }
    // A file that cannot be opened gives "<fehlt>", so a missing file cannot pass for an empty
    // one.
    static QByteArray lies(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
    }

    QTemporaryDir dir;

private:
    QString altProgramm, altProjekt;
};

// Puts the levels of outputs 0 to 7 together as one byte with output 0 as the lowest bit: outputs
// 0 and 7 high give 0x81.
int dateiBtByte(const TIOBauteil& b)
{
    int x = 0;
    for (int32_t i = 0; i < 8; ++i)
        if (Schaltkreis::Pegel(b, i))
            x |= 1 << i;
    return x;
}

// A clock source wired to a component's clock and reset inputs.
struct DateiBtTakt {
    Schaltkreis& s;
    SkQuelle& q;
    void Pegel(bool clk, bool rst)
    {
        q.Setze(0, clk);
        q.Setze(1, rst);
        s.Pass();
    }
};

} // namespace

TEST_F(DateiBtTest, ReaderGivesEachByteWithEofHighThenZeroWithEofLow)
{
    Schaltkreis s;
    auto& q = s.Quelle(2);
    auto& r = s.Neu<TBTFileRead>();
    Schaltkreis::Verbinde(q, 0, r, 0);
    Schaltkreis::Verbinde(q, 1, r, 1);
    r.Datei = schreibe(QStringLiteral("drei.bin"), QByteArray("\x81\x02\xff", 3));
    DateiBtTakt t{s, q};
    // The clock is already high when the run starts, and the first pulse afterwards is still
    // expected to deliver the first byte.
    t.Pegel(true, true);
    s.Start();
    std::vector<std::pair<int, bool>> gelesen;
    for (int k = 0; k < 4; ++k) {
        t.Pegel(true, true);
        t.Pegel(false, true);
        gelesen.push_back({dateiBtByte(r), Schaltkreis::Pegel(r, 8)});
    }
    EXPECT_EQ(gelesen, (std::vector<std::pair<int, bool>>{{0x81, true}, {0x02, true}, {0xff, true}, {0, false}}));
    EXPECT_FALSE(r.FileIsOpen()); // closed between clocks

    // /RST low: no byte is read; the next rising edge rewinds.
    t.Pegel(true, false);
    EXPECT_EQ(r.BytesRead, 0u);
    t.Pegel(false, false);
    EXPECT_FALSE(Schaltkreis::Pegel(r, 8)); // nothing read, outputs stay
    t.Pegel(true, true);
    t.Pegel(false, true);
    EXPECT_EQ(dateiBtByte(r), 0x81);
    EXPECT_TRUE(Schaltkreis::Pegel(r, 8));
    s.Stop();
}

TEST_F(DateiBtTest, ReaderReadsOnWhenTheFileGrowsAndGivesEofForAMissingFile)
{
    Schaltkreis s;
    auto& q = s.Quelle(2);
    auto& r = s.Neu<TBTFileRead>();
    Schaltkreis::Verbinde(q, 0, r, 0);
    Schaltkreis::Verbinde(q, 1, r, 1);
    const QString p = schreibe(QStringLiteral("waechst.bin"), "A");
    r.Datei = p;
    DateiBtTakt t{s, q};
    s.Start();
    t.Pegel(true, true);
    t.Pegel(false, true);
    EXPECT_EQ(dateiBtByte(r), 'A');
    {
        // The inner block closes the file, which hands over the B before the next clock. The
        // reader must go on at its old position and find it.
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("B");
    }
    t.Pegel(true, true);
    t.Pegel(false, true);
    EXPECT_EQ(dateiBtByte(r), 'B');
    EXPECT_TRUE(Schaltkreis::Pegel(r, 8));

    r.Datei = dir.filePath(QStringLiteral("fehlt/nichts.bin"));
    s.Start();
    t.Pegel(true, true);
    t.Pegel(false, true);
    EXPECT_EQ(dateiBtByte(r), 0);
    EXPECT_FALSE(Schaltkreis::Pegel(r, 8));
    s.Stop();
}

TEST_F(DateiBtTest, WriterAppendsPerRisingEdgeAndEmptiesOnNewlyLowReset)
{
    Schaltkreis s;
    auto& q = s.Quelle(10);
    auto& w = s.Neu<TBTFileWrite>();
    for (int32_t i = 0; i < 10; ++i)
        Schaltkreis::Verbinde(q, i, w, i);
    const QString p = schreibe(QStringLiteral("aus.bin"), "vor");
    w.Datei = p;
    // Inputs 0 to 7 carry the byte, 8 the clock and 9 the reset, which acts when low; one pass
    // then shows the component the whole change.
    auto takt = [&](bool clk, bool rst, int byte) {
        for (int32_t i = 0; i < 8; ++i)
            q.Setze(i, (byte >> i) & 1);
        q.Setze(8, clk);
        q.Setze(9, rst);
        s.Pass();
    };
    s.Start();
    takt(true, true, 'x');  // rising: appended
    takt(false, true, 'y'); // falling: nothing
    takt(true, true, 'z');
    EXPECT_EQ(lies(p), QByteArray("vorxz"));
    EXPECT_FALSE(w.FileIsOpen());

    // /RST low before a falling edge empties the file at that edge; nothing is written while
    // it stays low, and it is not emptied again.
    takt(false, false, 0);
    EXPECT_EQ(lies(p), QByteArray(""));
    takt(true, false, 'b');
    takt(false, false, 0);
    takt(true, false, 'c');
    EXPECT_EQ(lies(p), QByteArray(""));
    // Reset goes high while the clock is low, so only the following rising edge writes, and d
    // lands in a file that is still empty.
    takt(false, true, 0);
    takt(true, true, 'd');
    EXPECT_EQ(lies(p), QByteArray("d"));
    s.Stop();
    EXPECT_FALSE(w.FileIsOpen());
}

TEST_F(DateiBtTest, WriterDefaultGoesIntoTheDataFolder)
{
    Schaltkreis s;
    auto& q = s.Quelle(10);
    auto& w = s.Neu<TBTFileWrite>();
    EXPECT_EQ(w.Datei, QStringLiteral("DATA\\BYTES.TXT"));
    for (int32_t i = 0; i < 10; ++i)
        Schaltkreis::Verbinde(q, i, w, i);
    s.Start();
    q.Setze(0, true);
    q.Setze(9, true);
    q.Setze(8, true);
    s.Pass();
    s.Stop();
    // The component replaces its relative default by the full path, so the test reads the file
    // through the changed field.
    EXPECT_EQ(w.Datei, DatenOrdner() + QStringLiteral("BYTES.TXT"));
    EXPECT_EQ(lies(w.Datei), QByteArray("\x01"));
}

TEST_F(DateiBtTest, WriterSaysWhereTheBytesGoAndWhenTheyCannot)
{
    TestSprache englisch(1);
    QStringList warnungen;
    // The handler holds a reference to the local list, so it is taken out again at the end of the
    // test.
    HardwareDienste().Warnung = [&](const QString&, const QString& t) { warnungen << t; };
    Schaltkreis s;
    auto& q = s.Quelle(10);
    auto& w = s.Neu<TBTFileWrite>();
    for (int32_t i = 0; i < 10; ++i)
        Schaltkreis::Verbinde(q, i, w, i);
    // One run with two rising edges. The clock goes low first in each round, or the second byte
    // would have no edge.
    auto zweiBytes = [&] {
        s.Start();
        for (int n = 0; n < 2; ++n) {
            q.Setze(8, false);
            s.Pass();
            q.Setze(0, true);
            q.Setze(9, true);
            q.Setze(8, true);
            s.Pass();
        }
        s.Stop();
    };
    // A full path into a folder that is not there: the data folder takes the bytes, and says so.
    const QString fehlt = dir.filePath(QStringLiteral("fehlt/werte.bin"));
    w.Datei = fehlt;
    zweiBytes();
    EXPECT_EQ(w.Datei, DatenOrdner() + QStringLiteral("werte.bin"));
    EXPECT_EQ(lies(w.Datei), QByteArray("\x01\x01"));
    ASSERT_EQ(warnungen.size(), 1);
    EXPECT_EQ(warnungen[0], QStringLiteral("The folder of \"%1\" does not exist. The bytes are written to \"%2\".")
                                .arg(fehlt, w.Datei));

    // A file that cannot be opened: once per run.
    warnungen.clear();
    w.Datei = dir.path();
    zweiBytes();
    zweiBytes();
    // Two runs with two bytes each fail four times, yet only the first failure of a run is
    // reported.
    ASSERT_EQ(warnungen.size(), 2);
    EXPECT_TRUE(warnungen[0].startsWith(QStringLiteral("File cannot be written: ") + dir.path())) << warnungen[0].toStdString();
    HardwareDienste().Warnung = nullptr;
}

TEST(DateiZeilen, ByteOrderMarksLineBreaksAndCodePage)
{
    struct Fall {
        const char* name;
        QByteArray bytes;
        QStringList zeilen;
    };
    const QString ae = QString::fromUtf8("\xc3\xa4");
    // Without a byte order mark the bytes count as code page 1252, where 0x80 is the euro sign. CR
    // LF is one break and so is a lone CR or LF: a CR CR LF b gives a, an empty line and b. A
    // break at the very end adds no further line. The UTF-16 rows need an explicit length because
    // they contain zero bytes.
    const Fall faelle[] = {
        {"leer", QByteArray(), {}},
        {"cp1252", QByteArray("a\xe4\r\nb\x80"), {QStringLiteral("a") + ae, QString::fromUtf8("b\xe2\x82\xac")}},
        {"utf8", QByteArray("\xef\xbb\xbf\xc3\xa4\nx\n"), {ae, QStringLiteral("x")}},
        {"utf16le", QByteArray("\xff\xfe\xe4\x00\r\x00y\x00", 8), {ae, QStringLiteral("y")}},
        {"utf16be", QByteArray("\xfe\xff\x00\xe4\x00\n\x00y", 8), {ae, QStringLiteral("y")}},
        {"leerzeilen", QByteArray("a\r\r\nb\n\nc"), {"a", "", "b", "", "c"}},
        {"nur umbruch", QByteArray("\r\n"), {""}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(TextDateiZeilen(f.bytes), f.zeilen);
    }
}

TEST_F(DateiBtTest, LineReaderRoundsTheNumberAndReportsLinesOutsideTheFile)
{
    Schaltkreis s;
    auto& q = s.Quelle(2);
    auto& l = s.Neu<TBTFileReadLine>();
    Schaltkreis::Verbinde(q, 0, l, 0);
    Schaltkreis::Verbinde(q, 1, l, 1);
    l.Datei = schreibe(QStringLiteral("zeilen.txt"), "null\r\neins\r\nzwei\r\ndrei\r\n");
    // High before the start, so that taking it low later is a falling edge.
    q.Setze(1, true);
    s.Start();
    EXPECT_EQ(l.FileStrings.size(), 4);
    // Sets the line number, makes one pass and returns the text output together with the level of
    // output 1, which tells whether the line exists.
    auto zeile = [&](long double i) {
        q.SetzeWert(0, i);
        s.Pass();
        return std::make_pair(l.A_Pin[0]->StringValue(), Schaltkreis::Pegel(l, 1));
    };
    l.A_Pin[0]->SetStringValue(QStringLiteral("vorher"));
    EXPECT_EQ(zeile(-1).first, QStringLiteral("vorher")); // -1 right after a reset: nothing output
    EXPECT_EQ(zeile(2.6L), std::make_pair(QStringLiteral("drei"), true));
    EXPECT_EQ(zeile(0.5L), std::make_pair(QStringLiteral("null"), true)); // halves to even
    EXPECT_EQ(zeile(1.5L), std::make_pair(QStringLiteral("zwei"), true));
    EXPECT_EQ(zeile(4), std::make_pair(QString(), false)); // the line count
    EXPECT_EQ(zeile(-7), std::make_pair(QString(), false));
    // Far beyond 64 bits: the number must count as outside the file and not wrap into a valid
    // index.
    EXPECT_EQ(zeile(1e30L), std::make_pair(QString(), false));

    // A falling edge on the reload input reads the changed file.
    schreibe(QStringLiteral("zeilen.txt"), "neu\n");
    q.Setze(1, false);
    // The falling edge and the new number arrive in the same pass, so the file has to be read
    // again before the line is picked.
    EXPECT_EQ(zeile(0), std::make_pair(QStringLiteral("neu"), true));
    s.Stop();
}

TEST_F(DateiBtTest, LineReaderEmptyForMissingFailureLineForOversizedFile)
{
    TBTFileReadLine l;
    l.Datei = dir.filePath(QStringLiteral("fehlt.txt"));
    l.Reset();
    EXPECT_TRUE(l.FileStrings.isEmpty());

    const QString gross = schreibe(QStringLiteral("gross.txt"), "x");
    ASSERT_TRUE(QFile::resize(gross, TBTFileReadLine::MaxDateiGroesse + 1));
    l.Datei = gross;
    l.Reset();
    EXPECT_EQ(l.FileStrings, QStringList{QStringLiteral("Failed to read file!")});
}

TEST_F(DateiBtTest, RecordsDialogsAndPage)
{
    SkSprache de;
    SkriptDialog dialog;
    const QString neu = dir.filePath(QStringLiteral("neu.bin"));
    // Checks what the three components have in common. The path field is passed separately because
    // b is taken as the base class. It is cleared between writing and reading, so the path found
    // afterwards can only come from the record.
    auto pruefe = [&](TIOBauteil& b, QString& datei, const char* pinText) {
        SCOPED_TRACE(b.KlassenName().toStdString());
        datei = QStringLiteral("C:\\Daten\\x.bin");
        const QByteArray rec = SkSchreibe(b);
        datei.clear();
        ASSERT_TRUE(SkLese(b, rec));
        EXPECT_EQ(datei, QStringLiteral("C:\\Daten\\x.bin"));
        EXPECT_TRUE(b.HintText().endsWith(QStringLiteral("\rx.bin")));
        EXPECT_EQ(b.E_Pin.back()->Text, QString::fromLatin1(pinText));

        // The script has to be in place before ShowDlg opens the dialog. An ASSERT inside a lambda
        // leaves only that lambda, so the checks after it still run.
        dialog.Skript([&](TPropSheet& s) {
            auto* row = SkriptDialog::Zeile<TFileProp>(s, QStringLiteral("Datei [*.*]"));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->Flter, QStringLiteral("Datei (*.*)|*.*"));
            row->SetText(neu);
        }, true);
        EXPECT_EQ(b.ShowDlg(), 1);
        EXPECT_EQ(datei, neu);
        EXPECT_TRUE(dialog.namen.contains(QStringLiteral("Zur Laufzeit einstellbar")));
    };
    TBTFileRead r;
    pruefe(r, r.Datei, "/RST");
    EXPECT_EQ(dialog.helpContext, 18585);
    TBTFileWrite w;
    pruefe(w, w.Datei, "/RST");
    EXPECT_EQ(dialog.helpContext, 18590);
    TBTFileReadLine l;
    pruefe(l, l.Datei, "|RST");
    EXPECT_EQ(dialog.helpContext, 18591);
    EXPECT_EQ(l.A_Pin[0]->Text, QStringLiteral("$LN"));

    RegisterSystemBauteile();
    EXPECT_EQ(BiboSeitenKlassen(QStringLiteral("Files.bib")),
              QStringList({"TBTFileRead", "TBTFileWrite", "TBTFileReadLine"}));
}
