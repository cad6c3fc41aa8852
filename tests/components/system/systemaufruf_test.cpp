/*
 * Drives the program starter, its variant with inputs and the message sender through falling edges
 * and value changes in a simulated circuit, and observes the effects from outside. The started
 * program is a shell script that leaves its folder and arguments in a file; addresses and
 * documents end in a recorder that replaces the desktop's opener; messages end in a local socket
 * server. Programs run in another process, so a positive check waits for the output file and a
 * negative one waits a fixed time before looking. Warnings are counted over a whole test, so the
 * totals build on earlier steps.
 */
#include "components/system/systemaufruf.h"

#include "core/dienste.h"
#include "tests/components/logic/schaltkreis_testhelper.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Texts on the first outputs, numbers and levels on the rest.
class AufrufQuelle : public TIOBauteil {
public:
    AufrufQuelle(int32_t n, int32_t texte)
    {
        SetAusgangsAnz(n);
        for (int32_t i = 0; i < texte; ++i)
            A_Pin[size_t(i)]->Text = QStringLiteral("$A");
    }
    void Text(int32_t i, const QString& s) { SetString(i, s); }
};

// A program that writes its folder and each argument in brackets to "out.txt" beside itself.
class AufrufSkript {
public:
    // The script writes to a second name and renames it with mv, so out.txt appears only when it
    // is complete and waiting for its existence is enough.
    AufrufSkript()
    {
        pfad = dir.filePath(QStringLiteral("prog.sh"));
        QFile f(pfad);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\nout=\"$(dirname \"$0\")/out.txt\"\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$out.tmp\"\n"
                "mv \"$out.tmp\" \"$out\"\n");
        // Closed before it is run: the content must have been written out, and Linux refuses to
        // execute a file that is still open for writing.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString ausgabe() const
    {
        QFile f(dir.filePath(QStringLiteral("out.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    bool warteAufAusgabe() const
    {
        return QTest::qWaitFor([this] { return QFile::exists(dir.filePath(QStringLiteral("out.txt"))); }, 5000);
    }
    void loeschen() const { QFile::remove(dir.filePath(QStringLiteral("out.txt"))); }

    QTemporaryDir dir;
    QString pfad;
};

// Collects what the components report and what they hand to the desktop.
class AufrufUmgebung {
public:
    AufrufUmgebung()
    {
        SkGuiApplication();
        Dienste().Hardware().Warnung = [this](const QString&, const QString& t) { warnungen << t; };
        altOeffnen = SystemOeffnen;
        // Stands in for the desktop's opener, so no browser or mail program comes up; true reports
        // success to the caller.
        SystemOeffnen = [this](const QUrl& u) {
            geoeffnet << u;
            return true;
        };
    }
    // Both handlers hold this object, so they must be gone before it is.
    ~AufrufUmgebung()
    {
        Dienste().Hardware().Warnung = nullptr;
        SystemOeffnen = altOeffnen;
    }
    QStringList warnungen;
    QList<QUrl> geoeffnet;
    std::function<bool(const QUrl&)> altOeffnen;
};

} // namespace

TEST(ProgrammStart, StartsOnFallingEdgeOnlyWithArgumentsSplitWithoutShell)
{
    AufrufUmgebung umgebung;
    AufrufSkript skript;
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& exe = s.Neu<TBTEXE>();
    Schaltkreis::Verbinde(q, 0, exe, 0);
    exe.Datei = skript.pfad;
    exe.Param = QStringLiteral("a 'b c' $HOME;x");
    q.Setze(0, false);
    s.Start();
    s.Pass();
    s.Pass(); // low from the start: nothing
    q.Setze(0, true);
    s.Pass();
    // That nothing starts can only be seen by giving a program time to write its file.
    QTest::qWait(200);
    EXPECT_TRUE(skript.ausgabe().isEmpty());
    q.Setze(0, false);
    s.Pass();
    s.Pass();
    ASSERT_TRUE(skript.warteAufAusgabe());
    const QStringList zeilen = skript.ausgabe().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for the folder and one for each argument. The quotes group b c into one argument,
    // and $HOME;x arrives unchanged because no shell expands or splits it.
    ASSERT_EQ(zeilen.size(), 4);
    EXPECT_EQ(zeilen.mid(1), QStringList({"[a]", "[b c]", "[$HOME;x]"}));
    EXPECT_TRUE(umgebung.warnungen.isEmpty());

    // A verb other than opening starts nothing and says so; a window state is only reported.
    for (const char* verb : {"PRINT", "explore"}) {
        // The earlier output has to go, or a start that must not happen could not be told from the
        // one before.
        skript.loeschen();
        exe.ActionString = QString::fromLatin1(verb);
        q.Setze(0, true);
        s.Pass();
        q.Setze(0, false);
        s.Pass();
    }
    QTest::qWait(300);
    EXPECT_TRUE(skript.ausgabe().isEmpty());
    EXPECT_EQ(umgebung.warnungen.size(), 2);
    exe.ActionString = QStringLiteral("open");
    exe.WindowState = TBTEXE::wsMaximized;
    q.Setze(0, true);
    s.Pass();
    q.Setze(0, false);
    s.Pass();
    EXPECT_TRUE(skript.warteAufAusgabe());
    EXPECT_EQ(umgebung.warnungen.size(), 3);

    // A document goes to the desktop's handler.
    exe.Datei = skript.dir.filePath(QStringLiteral("out.txt"));
    q.Setze(0, true);
    s.Pass();
    q.Setze(0, false);
    s.Pass();
    EXPECT_EQ(umgebung.geoeffnet, QList<QUrl>({QUrl::fromLocalFile(exe.Datei)}));
}

TEST(ProgrammStart, ParametersSplitLikeACommandLineWithoutAShell)
{
    struct Fall {
        const char* text;
        QStringList args;
    };
    // Quotes may also stand inside a word: a"b c"d becomes ab cd. A pair with nothing between
    // gives an empty argument, a missing closing quote takes the rest of the text, and backslashes
    // and shell characters stay as they are.
    const Fall faelle[] = {
        {"a 'b c'", {"a", "b c"}},
        {"  -x   \"C:\\Pfad mit\\x.txt\" ", {"-x", "C:\\Pfad mit\\x.txt"}},
        {"'' a\"b c\"d", {"", "ab cd"}},
        {"$(rm -rf ~); `x` | y", {"$(rm", "-rf", "~);", "`x`", "|", "y"}},
        {"'offen bis zum Ende", {"offen bis zum Ende"}},
        {"", {}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(ArgumenteTeilen(QString::fromLatin1(f.text)), f.args) << f.text;
}

TEST(ProgrammStart, RecordsOfEveryVersionLoad)
{
    // Stored files are looked up again when read: they exist here.
    QTemporaryDir dir;
    for (const char* n : {"prog", "y"}) {
        QFile f(dir.filePath(QString::fromLatin1(n)));
        f.open(QIODevice::WriteOnly);
    }
    const QString prog = dir.filePath(QStringLiteral("prog"));
    const QString y = dir.filePath(QStringLiteral("y"));
    TBTEXE a;
    a.Datei = prog;
    a.Param = QStringLiteral("-v \"a b\"");
    a.WindowState = TBTEXE::wsMinimized;
    a.ActionString = QStringLiteral("OPEN");
    TBTEXE b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
    EXPECT_EQ(b.Datei, a.Datei);
    EXPECT_EQ(b.Param, a.Param);
    EXPECT_EQ(b.WindowState, TBTEXE::wsMinimized);
    EXPECT_EQ(b.ActionString, QStringLiteral("OPEN"));

    // Older records: one quoted text (maximized), or three fields without the action.
    struct Alt {
        int32_t version;
        QStringList felder;
        QString datei, param;
        int32_t zustand;
    };
    const Alt faelle[] = {
        {4, {"\"" + prog + "\" -p 1"}, prog, "-p 1", TBTEXE::wsMaximized},
        {4, {prog}, prog, "", TBTEXE::wsMaximized},
        {5, {y, "q"}, y, "q", TBTEXE::wsNormal},
    };
    for (const Alt& f : faelle) {
        QByteArray daten;
        QBuffer buf(&daten);
        buf.open(QIODevice::WriteOnly);
        {
            TBTEXE alt;
            // The version is set on the component first, and the qualified call writes only the
            // base part, so that the old fields can be added by hand in place of today's.
            alt.BauteilVersion = f.version;
            TWriter w(buf);
            alt.TGrundBT::WriteToStream(w);
            for (const QString& t : f.felder)
                w.WriteString(t);
            // Version 5 has the window state as a third field; version 4 has none and must load as
            // maximized.
            if (f.version == 5)
                w.WriteInteger(int32_t(f.zustand));
            w.WriteInteger(int32_t(4711));
        }
        TBTEXE c;
        // Filled beforehand to show that loading a record without an action clears the old one.
        c.ActionString = QStringLiteral("PRINT");
        ASSERT_TRUE(SkLese(c, daten)) << f.version;
        EXPECT_EQ(c.Datei, f.datei);
        EXPECT_EQ(c.Param, f.param);
        EXPECT_EQ(c.WindowState, f.zustand);
        EXPECT_TRUE(c.ActionString.isEmpty());
        EXPECT_EQ(c.BauteilVersion, 6);
    }
}

TEST(ShellExecute, StartsOnlyAbsoluteProgramsAndOpensOnlyWebAndMailAddresses)
{
    AufrufUmgebung umgebung;
    AufrufSkript skript;
    QTemporaryDir ordner;
    Schaltkreis s;
    auto& q = s.Neu<AufrufQuelle>(6, 4);
    auto& exe = s.Neu<TBTEXEPARAM>();
    // Input 0 takes the program or address, 1 the arguments, 2 the folder, 3 the verb, 4 a number
    // and 5 the trigger.
    for (int32_t i = 0; i < 6; ++i)
        Schaltkreis::Verbinde(q, i, exe, i);
    exe.ErsetzeEingangsnamen();
    q.Text(0, skript.pfad);
    q.Text(1, QStringLiteral("a 'b c'"));
    q.Text(2, ordner.path());
    q.SetExtended(4, 1);
    // Each call makes exactly one falling edge; the pass with the high level is needed because the
    // trigger is left low.
    const auto fallen = [&] {
        q.SetBoolean(5, true);
        s.Pass();
        q.SetBoolean(5, false);
        s.Pass();
    };
    q.SetBoolean(5, false);
    s.Start();
    s.Pass();
    QTest::qWait(200);
    EXPECT_TRUE(skript.ausgabe().isEmpty());
    fallen();
    ASSERT_TRUE(skript.warteAufAusgabe()) << umgebung.warnungen.join('\n').toStdString();
    EXPECT_EQ(skript.ausgabe(), QDir(ordner.path()).canonicalPath() + QStringLiteral("\n[a]\n[b c]\n"));

    // Texts that are not a program by absolute path, and verbs other than opening: nothing runs.
    skript.loeschen();
    // A bare name, a command line and two addresses of kinds that are not opened; each costs one
    // warning, and with the PRINT call below that makes five.
    const char* abgelehnt[] = {"prog.sh", "sh -c 'touch x'", "file:///bin/sh", "javascript:alert(1)"};
    for (const char* t : abgelehnt) {
        q.Text(0, QString::fromLatin1(t));
        fallen();
    }
    q.Text(0, skript.pfad);
    q.Text(3, QStringLiteral("PRINT"));
    fallen();
    QTest::qWait(300);
    EXPECT_TRUE(skript.ausgabe().isEmpty());
    EXPECT_EQ(umgebung.warnungen.size(), int(std::size(abgelehnt)) + 1);
    EXPECT_TRUE(umgebung.geoeffnet.isEmpty());

    q.Text(3, QString());
    for (const char* t : {"https://example.org/a?b=1", "mailto:someone@example.org"}) {
        q.Text(0, QString::fromLatin1(t));
        fallen();
    }
    EXPECT_EQ(umgebung.geoeffnet,
              QList<QUrl>({QUrl(QStringLiteral("https://example.org/a?b=1")), QUrl(QStringLiteral("mailto:someone@example.org"))}));
}

namespace {

// The sound generator's side: every message received, in order.
class TonrixEmpfaenger {
public:
    explicit TonrixEmpfaenger(const QString& pfad)
    {
        server.listen(pfad);
        // Data from each connection goes into one buffer, so a message split over several reads is
        // put together again and a reconnecting sender needs no special care.
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* c = server.nextPendingConnection())
                QObject::connect(c, &QLocalSocket::readyRead, [this, c] { puffer += c->readAll(); });
        });
    }
    // (code, value) of each whole message; waits briefly for more.
    std::vector<std::pair<uint32_t, int32_t>> nachrichten(size_t erwartet)
    {
        (void)QTest::qWaitFor([&] { return size_t(puffer.size()) >= erwartet * 12; }, 2000);
        // A little longer than needed, so that a message too many would also show up.
        QTest::qWait(50);
        std::vector<std::pair<uint32_t, int32_t>> r;
        const auto le = [this](qsizetype i) {
            return uint32_t(uint8_t(puffer[i])) | uint32_t(uint8_t(puffer[i + 1])) << 8
                   | uint32_t(uint8_t(puffer[i + 2])) << 16 | uint32_t(uint8_t(puffer[i + 3])) << 24;
        };
        // A message is 12 bytes, three 32-bit numbers: the fixed TonrixNachricht, the code and the
        // value. The last is read as signed, so fc ff ff ff becomes -4.
        for (qsizetype i = 0; i + 12 <= puffer.size(); i += 12) {
            EXPECT_EQ(le(i), TonrixNachricht);
            r.emplace_back(le(i + 4), int32_t(le(i + 8)));
        }
        puffer.clear();
        return r;
    }
    QLocalServer server;
    QByteArray puffer;
};

} // namespace

TEST(SendMessage, SendsEachChangeInRangeWithoutWaitingForTheReceiver)
{
    SkGuiApplication();
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("tonrix"));
    SetTonrixSocketPfad(pfad);
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& m = s.Neu<TBtSendMessage>();
    Schaltkreis::Verbinde(q, 0, m, 0);
    m.wParam = 12;

    // No receiver: the passes go on.
    s.Start();
    // This 9 is lost, since nobody listens yet; the first message expected later is the 1.
    q.SetzeWert(0, 9);
    s.Pass();

    auto empfaenger = std::make_unique<TonrixEmpfaenger>(pfad);
    for (long double x : {1.0L, 2.0L, 2.0L, 3.0L}) {
        q.SetzeWert(0, x);
        s.Pass();
    }
    using N = std::vector<std::pair<uint32_t, int32_t>>;
    EXPECT_EQ(empfaenger->nachrichten(3), (N{{12, 1}, {12, 2}, {12, 3}}));
    for (long double x : {70000.0L, 70000.0L, -65535.0L, 5.0L, 2.5L, -3.5L}) {
        q.SetzeWert(0, x);
        s.Pass();
    }
    // 70000 and -65535 are out of range and are skipped. Halves round to even, so 2.5 is sent as 2
    // and -3.5 as -4.
    EXPECT_EQ(empfaenger->nachrichten(3), (N{{12, 5}, {12, 2}, {12, -4}}));

    // A receiver started again is found again.
    empfaenger.reset();
    // With the receiver gone the 6 is dropped and not sent later; only the 7 arrives.
    q.SetzeWert(0, 6);
    s.Pass();
    empfaenger = std::make_unique<TonrixEmpfaenger>(pfad);
    q.SetzeWert(0, 7);
    s.Pass();
    EXPECT_EQ(empfaenger->nachrichten(1), (N{{12, 7}}));

    // A new run sends the current value once more.
    s.Stop();
    s.Start();
    s.Pass();
    EXPECT_EQ(empfaenger->nachrichten(1), (N{{12, 7}}));
    SetTonrixSocketPfad(QString());
}

TEST(SendMessage, CodeIsTwoRawBytesAndTheListHasEveryFunction)
{
    SkSprache en(1);
    TBtSendMessage a;
    a.wParam = 0x1234;
    QByteArray roh;
    {
        QBuffer buf(&roh);
        buf.open(QIODevice::WriteOnly);
        TWriter w(buf);
        a.WriteToStream(w);
    }
    // The code ends the record as two bytes, lower one first: 0x1234 becomes 34 12.
    EXPECT_EQ(roh.right(2), QByteArray("\x34\x12", 2));
    const QByteArray d = SkSchreibe(a);
    TBtSendMessage b;
    ASSERT_TRUE(SkLese(b, d));
    EXPECT_EQ(b.wParam, 0x1234);
    const QStringList f = SendMessageFunktionen();
    ASSERT_EQ(f.size(), 54);
    EXPECT_EQ(f[0], QStringLiteral("Freq. Left +"));
    EXPECT_EQ(f[32], QStringLiteral("dB Left=Right"));
    EXPECT_EQ(f[53], QStringLiteral("Wave Right"));
    EXPECT_EQ(a.HintText().section(QLatin1Char('\r'), -1), QStringLiteral("MSG = 4660"));
}
