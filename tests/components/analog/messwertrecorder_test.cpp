/*
 * Drives a recorder component that appends a line of channel values, with optional time and date,
 * to a text file on each falling edge of "|Add". A temporary data folder and a list of warnings
 * surround each test that writes files, and a helper wires the channels and the two control inputs
 * to one source. After the pulses the file is read back and compared byte for byte or by pattern.
 * Covered are the choice of file name, reset, new runs, write failures and names that point
 * outside the folder. The last test deals with records, older ones included, and with the dialog.
 */
#include "components/analog/messwertrecorder.h"

#include "../logic/schaltkreis_testhelper.h"
#include "components/analog/analogregister.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"
#include "core/sharedhelpers.h"
#include "hardware/hardwaredienste.h"
#include "platform/ansicodepage.h"
#include "platform/winpath.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray recDateiInhalt(const QString& Pfad)
{
    QFile f(Pfad);
    // The marker keeps a file that cannot be opened apart from an empty one, since many checks
    // expect an empty file that exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// A data folder of the test's own and the warnings the components give.
struct RecUmgebung {
    QTemporaryDir tmp;
    QStringList warnungen;
    RecUmgebung()
    {
        // The override has to come before DatenOrdner() is asked, so that the folder created next
        // is the test's own.
        platform::setSettingsBaseDirOverride(tmp.path());
        QDir().mkpath(DatenOrdner());
        HardwareDienste().Warnung = [this](const QString&, const QString& t) { warnungen << t; };
    }
    ~RecUmgebung()
    {
        // The handler holds a pointer to this object and must be gone before the list of warnings
        // is destroyed. In the tests the surroundings are declared before the circuit, so they
        // also outlive it.
        HardwareDienste().Warnung = nullptr;
        platform::setSettingsBaseDirOverride(QString());
    }
    QString Daten(const QString& name) const { return DatenOrdner() + name; }
};

// A text source for channel 1, a number source for channel 2 and the two control inputs.
struct RecAufbau {
    Schaltkreis s;
    SkQuelle& q;
    TBTMesswertRecorder& r;
    explicit RecAufbau(int32_t kanaele, bool overwrite = true, const QString& praefix = QStringLiteral("Datei"))
        : q(s.Quelle(kanaele + 2)), r(s.Neu<TBTMesswertRecorder>())
    {
        // Setting the channel count comes before the wiring because it decides how many pins there
        // are: one per channel and two for control.
        r.SetKanalAnz(kanaele);
        r.Overwrite = overwrite;
        r.DateiPraefix = praefix;
        for (int32_t i = 0; i < kanaele + 2; ++i)
            Schaltkreis::Verbinde(q, i, r, i);
        // Both control inputs act when they fall, so they rest high.
        Add(true);
        Rst(true);
    }
    // "|Add" follows directly after the channels and "/RST" comes next: with two channels they are
    // inputs 2 and 3.
    void Add(bool b) { q.Setze(r.KanalAnz, b); }
    void Rst(bool b) { q.Setze(r.KanalAnz + 1, b); }
    void Pass() { s.Schritt(1'000'000); }
    // One falling and rising edge of "|Add".
    void Puls()
    {
        // The fall writes the line; the rise readies the input for the next pulse.
        Add(false);
        Pass();
        Add(true);
        Pass();
    }
};

TEST(MesswertRecorder, LineOfChannelsAndTime)
{
    RecUmgebung u;
    RecAufbau a(2);
    a.q.SetzeWert(0, 1.5L);
    a.q.SetzeWert(1, -2.25L);
    a.s.Start();
    EXPECT_EQ(a.r.Datei, u.Daten(QStringLiteral("Datei.TXT")));
    EXPECT_EQ(recDateiInhalt(a.r.Datei), QByteArray());
    // A pass with "|Add" high, so that the pulse after it is seen as a fall.
    a.Pass();
    a.Puls();
    // The expected numbers come from the component's own formats, so the test does not depend on
    // the decimal separator in use.
    const QString zahlen = a.r.Formate[0].Formatiere(1.5L) + QLatin1Char(';') + a.r.Formate[1].Formatiere(-2.25L);
    const QString text = QString::fromLatin1(recDateiInhalt(a.r.Datei));
    // The simulated clock stands at 12:00:00. Other characters are allowed around it within the
    // field, since the time format may add some.
    const QRegularExpression form(QRegularExpression::escape(zahlen) + QStringLiteral(";[^;\r\n]*12:00:00[^;\r\n]*\r\n"));
    EXPECT_TRUE(form.match(text).hasMatch()) << text.toStdString();
    // The match must cover the whole text, which shows that the file holds exactly this one line.
    EXPECT_EQ(form.match(text).capturedLength(), text.size());

    // A new run empties the file.
    a.s.Stop();
    a.s.Start();
    EXPECT_EQ(recDateiInhalt(a.r.Datei), QByteArray());
    EXPECT_TRUE(u.warnungen.isEmpty());
}

TEST(MesswertRecorder, AValueWiderThanItsFormatIsWrittenInFull)
{
    RecUmgebung u;
    // The separator is a global setting: it is fixed to a point for the literal comparison below
    // and put back at the end.
    const QChar trenner = DecimalSeparator;
    DecimalSeparator = QLatin1Char('.');
    RecAufbau a(2);
    a.r.Zeit = false;
    a.q.SetzeWert(0, 123456.7L);
    a.q.SetzeWert(1, 12.5L);
    a.s.Start();
    a.Pass();
    a.Puls();
    // The default format has four digits before the point: the small value keeps it.
    EXPECT_EQ(recDateiInhalt(a.r.Datei), QByteArray(" 123456.70; 0012.50\r\n"));
    DecimalSeparator = trenner;
}

TEST(MesswertRecorder, UnformattedTextInAnsiAndDate)
{
    RecUmgebung u;
    Schaltkreis s;
    // A text pin is one whose label starts with "$".
    SkQuelle& q = s.Quelle(3);
    // The label is changed before the wiring, so the recorder is connected to a pin that already
    // counts as text.
    q.A_Pin[0]->Text = QStringLiteral("$T");
    auto& r = s.Neu<TBTMesswertRecorder>();
    for (int32_t i = 0; i < 3; ++i)
        Schaltkreis::Verbinde(q, i, r, i);
    r.Formate[0].Options = TFormatOption::Unformatted;
    r.Zeit = false;
    r.Datum = true;
    q.SetString(0, QStringLiteral("Grüße 5 €"));
    q.Setze(1, true);
    q.Setze(2, true);
    s.Start();
    s.Schritt(1'000'000);
    q.Setze(1, false);
    s.Schritt(1'000'000);
    const QString datum = QLocale::system().toString(QDate(2026, 1, 5), QLocale::ShortFormat);
    // One byte per character in the Windows code page: the euro sign is 0x80. The literal is split
    // after \xDF because the following "e" would otherwise be read as another hex digit.
    EXPECT_EQ(recDateiInhalt(r.Datei), QByteArray("Gr\xFC\xDF" "e 5 \x80;") + datum.toLatin1() + "\r\n");
}

TEST(MesswertRecorder, NumberedFilesAndReset)
{
    RecUmgebung u;
    for (const char* n : {"Datei1.TXT", "Datei2.TXT"}) {
        QFile f(u.Daten(QString::fromLatin1(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alt");
    }
    RecAufbau a(1, false);
    a.q.SetzeWert(0, 7);
    a.r.Zeit = false;
    a.s.Start();
    // Datei1 and Datei2 exist already, so a run that may not overwrite takes the next free number.
    EXPECT_EQ(a.r.Datei, u.Daten(QStringLiteral("Datei3.TXT")));
    a.Pass();
    a.Puls();
    const QByteArray zeile = (a.r.Formate[0].Formatiere(7) + QStringLiteral("\r\n")).toLatin1();
    EXPECT_EQ(recDateiInhalt(u.Daten(QStringLiteral("Datei3.TXT"))), zeile);

    // A falling "/RST" goes on in the next file; while it stays low "|Add" writes nothing.
    a.Rst(false);
    a.Pass();
    EXPECT_EQ(a.r.Datei, u.Daten(QStringLiteral("Datei4.TXT")));
    // A full pulse while "/RST" is low; Datei4 must still be empty afterwards.
    a.Puls();
    a.Rst(true);
    a.Pass();
    EXPECT_EQ(recDateiInhalt(u.Daten(QStringLiteral("Datei4.TXT"))), QByteArray());
    // Once "/RST" is high again, the same pulse writes to the new file.
    a.Puls();
    EXPECT_EQ(recDateiInhalt(u.Daten(QStringLiteral("Datei4.TXT"))), zeile);
    // The files found at the start are left alone.
    EXPECT_EQ(recDateiInhalt(u.Daten(QStringLiteral("Datei1.TXT"))), QByteArray("alt"));
    EXPECT_EQ(recDateiInhalt(u.Daten(QStringLiteral("Datei3.TXT"))), zeile);
}

TEST(MesswertRecorder, ResetEmptiesTheSingleFile)
{
    RecUmgebung u;
    RecAufbau a(1);
    a.r.Zeit = false;
    a.s.Start();
    a.Pass();
    a.Puls();
    a.Puls();
    // Each pulse appended one line, so there is something for the reset to empty.
    EXPECT_EQ(recDateiInhalt(a.r.Datei).count('\n'), 2);
    a.Rst(false);
    a.Pass();
    // With overwriting on, a reset keeps the name and empties the file, where the numbered mode
    // above goes on to a new one.
    EXPECT_EQ(recDateiInhalt(a.r.Datei), QByteArray());
    EXPECT_EQ(a.r.Datei, u.Daten(QStringLiteral("Datei.TXT")));
}

TEST(MesswertRecorder, PrefixStaysInTheDataFolder)
{
    RecUmgebung u;
    for (const QString& praefix : {QStringLiteral("../../weg"), QStringLiteral("/tmp/x"), QStringLiteral("..")}) {
        RecAufbau a(1, true, praefix);
        a.s.Start();
        // Ends the test on an empty name, which would make the folder comparison below
        // meaningless.
        ASSERT_FALSE(a.r.Datei.isEmpty()) << praefix.toStdString();
        // DatenOrdner() ends in a slash and absolutePath() does not, so one is added before
        // comparing.
        EXPECT_EQ(QFileInfo(a.r.Datei).absolutePath() + QLatin1Char('/'), DatenOrdner()) << praefix.toStdString();
        EXPECT_TRUE(QFileInfo::exists(a.r.Datei));
    }
    EXPECT_TRUE(u.warnungen.isEmpty());
}

TEST(MesswertRecorder, WriteFailureReportedOncePerRun)
{
    RecUmgebung u;
    // A folder where the file should be: it can be neither emptied nor appended to.
    ASSERT_TRUE(QDir().mkpath(u.Daten(QStringLiteral("Datei.TXT"))));
    RecAufbau a(1);
    a.s.Start();
    a.Pass();
    a.Puls();
    a.Puls();
    // Emptying at the start and both pulses fail, yet a single warning is expected. The stop and
    // start below allow the next one.
    ASSERT_EQ(u.warnungen.size(), 1);
    EXPECT_TRUE(u.warnungen[0].contains(QStringLiteral("Datei.TXT")));
    a.s.Stop();
    a.s.Start();
    a.Puls();
    EXPECT_EQ(u.warnungen.size(), 2);
}

TEST(MesswertRecorder, RecordDialogAndPage)
{
    SkSprache sprache;
    TBTMesswertRecorder r;
    EXPECT_EQ(r.DateiPraefix, QStringLiteral("Datei"));
    EXPECT_EQ(r.EingangsAnz(), 3);
    r.SetKanalAnz(3);
    EXPECT_EQ(r.E_Pin[0]->Text, QStringLiteral("E1"));
    EXPECT_EQ(r.E_Pin[3]->Text, QStringLiteral("|Add"));
    EXPECT_EQ(r.E_Pin[4]->Text, QStringLiteral("/RST"));
    r.setName(QStringLiteral("Messung"));
    r.DateiPraefix = QStringLiteral("Mess");
    r.Datum = true;
    r.Zeit = false;
    r.Overwrite = false;
    r.Formate[2].Options = TFormatOption::Expo;
    r.Formate[2].VK = 6;

    TBTMesswertRecorder b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(r)));
    EXPECT_EQ(b.KanalAnz, 3);
    EXPECT_EQ(b.EingangsAnz(), 5);
    EXPECT_EQ(b.DateiPraefix, QStringLiteral("Mess"));
    EXPECT_TRUE(b.Datum);
    EXPECT_FALSE(b.Zeit);
    EXPECT_FALSE(b.Overwrite);
    EXPECT_EQ(b.Formate[2].Options, TFormatOptions(TFormatOption::Expo));
    EXPECT_EQ(b.Formate[2].VK, 6);
    // Comparing the bytes also covers fields that are not checked one by one, such as the name.
    EXPECT_EQ(SkSchreibe(b), SkSchreibe(r));

    // Before version 40 the record ends after the flags (and the base record has no name): the
    // formats stay as they were.
    QByteArray alt;
    {
        QBuffer buf(&alt);
        buf.open(QIODevice::WriteOnly);
        TWriter w(buf);
        w.WriteInteger(int32_t(0));
        w.WriteInteger(int32_t(100));
        w.WriteInteger(int32_t(100));
        w.WriteInteger(int32_t(5));
        w.WriteInteger(int32_t(0));
        w.WriteBoolean(false);
        for (int i = 0; i < 5; ++i)
            w.WriteBoolean(false);
        w.WriteInteger(int32_t(3));
        w.WriteString(QStringLiteral("Alt"));
        w.WriteBoolean(true);
        w.WriteBoolean(false);
        w.WriteBoolean(true);
        w.WriteInteger(int32_t(4711));
    }
    TBTMesswertRecorder c;
    // A value set beforehand shows that reading the older record does not touch the formats.
    c.Formate[2].VK = 9;
    ASSERT_TRUE(SkLese(c, alt, 39));
    EXPECT_EQ(c.KanalAnz, 3);
    EXPECT_EQ(c.DateiPraefix, QStringLiteral("Alt"));
    EXPECT_TRUE(c.Datum);
    EXPECT_FALSE(c.Zeit);
    EXPECT_EQ(c.Formate[2].VK, 9);

    // Channel counts the class cannot have, or that do not match the pins, are refused.
    for (int32_t n : {0, 2}) {
        TBTMesswertRecorder falsch;
        falsch.SetKanalAnz(3);
        // Writing the field directly leaves the five pins in place, while the record claims no
        // channel or two. Two channels would need four pins.
        falsch.KanalAnz = n; // pins for three channels
        TBTMesswertRecorder ziel;
        EXPECT_THROW(SkLese(ziel, SkSchreibe(falsch)), EReadError) << n;
    }

    SkriptDialog dlg;
    dlg.Skript(
        [](TPropSheet& s) {
            SkriptDialog::Zeile<TSpinProp>(s, QStringLiteral("Kanäle"))->SetValue(5);
            auto* f2 = SkriptDialog::Zeile<TFormatProp>(s, QStringLiteral("Kanal 2"));
            TFormat neu;
            neu.Options = TFormatOption::Hexadecimal;
            // Applied at channel 2 with true, the format is expected in all three channels, as
            // checked after the dialog.
            f2->ApplyDialog(neu, true);
        },
        false);
    // The script ends with Cancel, which returns 2; OK returns 1.
    EXPECT_EQ(b.ShowDlg(), 2);
    EXPECT_EQ(dlg.namen,
              QStringList({QStringLiteral("Kanäle"), QStringLiteral("Dateipräfix"), QStringLiteral("Datei überschreiben"),
                           QStringLiteral("Zeit aufzeichnen"), QStringLiteral("Datum aufzeichnen"), QStringLiteral("Format"),
                           QStringLiteral("Kanal 1"), QStringLiteral("Kanal 2"), QStringLiteral("Kanal 3"),
                           QStringLiteral("Optionen"), QStringLiteral("Name"), QStringLiteral("Zur Laufzeit einstellbar")}));
    EXPECT_EQ(dlg.helpContext, 18560);
    // Cancel keeps the count; the format dialog's own OK has written already.
    EXPECT_EQ(b.KanalAnz, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.Formate[size_t(i)].Options, TFormatOptions(TFormatOption::Hexadecimal)) << i;
    dlg.Skript([](TPropSheet& s) { SkriptDialog::Zeile<TSpinProp>(s, QStringLiteral("Kanäle"))->SetValue(5); }, true);
    EXPECT_EQ(b.ShowDlg(), 1);
    EXPECT_EQ(b.KanalAnz, 5);
    // Five channels and two control inputs make seven, and "|Add" moves to index 5.
    EXPECT_EQ(b.EingangsAnz(), 7);
    EXPECT_EQ(b.E_Pin[5]->Text, QStringLiteral("|Add"));

    // The hint's lines are separated by "\r"; the last one shows the prefix in quotes.
    EXPECT_EQ(b.HintText().section(QLatin1Char('\r'), -1), QStringLiteral("\"Mess\""));

    // Registration must come before both the page lookup and the creation by name.
    RegisterAnalogBauteile();
    EXPECT_TRUE(BiboSeitenKlassen(QStringLiteral("Files.bib")).contains(QStringLiteral("TBTMesswertRecorder")));
    std::unique_ptr<TBauteil> neu = ErzeugeBauteil(QStringLiteral("TBTMesswertRecorder"));
    EXPECT_NE(dynamic_cast<TBTMesswertRecorder*>(neu.get()), nullptr);
}

} // namespace
