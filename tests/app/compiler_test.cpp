// The compiler of stand-alone programs: the folder and name it proposes, its dialog, the files it
// puts into the folder, and the program made, run as a real process.

#include "tests/support/platinebau.h"
#include "tests/app/app_testsupport.h"

#include "app/compiler.h"
#include "app/compilerdlg.h"
#include "app/compilieren.h"
#include "components/analog/analogregister.h"
#include "components/analog/benutzerdll.h"
#include "components/logic/logikregister.h"
#include "components/logic/masse.h"
#include "components/logic/speicher.h"
#include "components/logic/takt.h"
#include "components/system/dateibauteile.h"
#include "components/system/systemmail.h"
#include "components/system/systemregister.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "core/segment.h"
#include "core/standbydatei.h"
#include "drivers/usb/ch341.h"
#include "drivers/usb/usbklassen.h"
#include "panel/design.h"
#include "panel/elements/logo.h"
#include "panel/frontplattenprojekt.h"
#include "platform/inifile.h"
#include "platform/secretstore.h"
#include "tests/support/comsandbox.h"
#include "tests/support/whenmodal.h"
#include "tests/support/xsitzung.h"
#include "tests/support/prozesssignal.h"

#include <QDateTime>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include <csignal>
#include <set>
#include <sys/types.h>

namespace {

// Gives the paths relative to Ordner as a sorted set, so a test can compare a whole folder in one
// step whatever order the file system lists it in. Hidden files count too, so a stray dot file
// fails such a comparison. Folders are not listed: an empty one has to be checked separately.
std::set<QString> compilerDateienIn(const QString& Ordner)
{
    std::set<QString> dateien;
    QDirIterator it(Ordner, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        dateien.insert(QDir(Ordner).relativeFilePath(it.next()));
    return dateien;
}

// Makes missing parent folders first, so a name like "Settings/Speed.ini" works in an empty
// folder, and replaces what an existing file held. The content is on disk on return, since the
// QFile closes as it goes out of scope. The ASSERT leaves only this helper: the calling test
// records the failure but runs on.
void compilerSchreibe(const QString& Datei, const QByteArray& Inhalt)
{
    QDir().mkpath(QFileInfo(Datei).absolutePath());
    QFile f(Datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Datei.toStdString();
    f.write(Inhalt);
}

// --- names and the dialog ---

TEST(CompilerNamen, ProposalAndProgramNameComeFromTheProjectInLowerCase)
{
    // Each row goes from the project file and the chosen folder to the three results.
    // "/x/Mein.Projekt.prj" loses only its last suffix and gives "mein.projekt". Without a project
    // the folder is "compilation_" but the program "compilation". The folder may come with or
    // without a closing slash; the target ends in exactly one.
    const struct {
        const char* Projekt;
        const char* Ordner;
        const char* Vorschlag;
        const char* Programm;
        const char* Ziel;
    } faelle[] = {
        {"/home/u/P/Anlage.prj", "/home/u/P", "compilation_anlage", "anlage", "/home/u/P/compilation_anlage/"},
        // The folder chosen keeps its case: only the part added here is lower-cased.
        {"/x/ANLAGE.PRJ", "/x/Out/", "compilation_anlage", "anlage", "/x/Out/compilation_anlage/"},
        {"", "/x/Prog/", "compilation_", "compilation", "/x/Prog/compilation_/"},
        {"/x/Mein.Projekt.prj", "/x", "compilation_mein.projekt", "mein.projekt", "/x/compilation_mein.projekt/"},
    };
    for (const auto& f : faelle) {
        const QString projekt = QString::fromUtf8(f.Projekt);
        const QString vorschlag = CompilerOrdnerVorschlag(projekt);
        EXPECT_EQ(vorschlag, QString::fromUtf8(f.Vorschlag)) << f.Projekt;
        EXPECT_EQ(CompilerProgrammName(projekt), QString::fromUtf8(f.Programm)) << f.Projekt;
        // The target is built from the proposal just computed, not from the table's, so a wrong
        // proposal fails here as well.
        EXPECT_EQ(CompilerZielPfad(QString::fromUtf8(f.Ordner), vorschlag), QString::fromUtf8(f.Ziel)) << f.Projekt;
    }
}

// Runs the dialog with its callbacks replaced by recorders: no folder picker, message box or
// process appears, and a test reads afterwards what the dialog asked for. The answers are plain
// fields that a test sets before it clicks.
class CompilerDialog : public ::testing::Test {
protected:
    CompilerDialog()
    {
        dlg.OrdnerVorschlag = QStringLiteral("compilation_anlage");
        // An empty answer stands for a cancelled folder choice. browseStart keeps the folder the
        // dialog wanted the choice to begin in.
        dlg.OrdnerWaehlen = [this](const QString& Start) {
            browseStart = Start;
            return browseAntwort;
        };
        dlg.Frage = [this](const QString& Text) {
            fragen << Text;
            return frageAntwort;
        };
        // Title and text are joined with '|' into one entry, so a single comparison covers both,
        // as in "Compiler|Zielverzeichnis konnte nicht angelegt werden."
        dlg.FehlerBox = [this](const QString& Titel, const QString& Text) { fehler << Titel + QLatin1Char('|') + Text; };
        dlg.Hilfe = [this](int k) { hilfe.push_back(k); };
        dlg.Starten = [this](const QString& Programm, const QString& Ordner) {
            gestartet << Programm << Ordner;
            return true;
        };
        // Stands in for CompileProject: it leaves a small executable file under the chosen name,
        // adds one line to the protocol and returns 0, the result for no failed files. "Fertig."
        // must then turn up in the dialog's status list.
        dlg.OnCompile = [this](const QString& Ziel, const QString& Name, TCompilerProtokoll& P) {
            compiliert << Ziel + Name;
            compilerSchreibe(Ziel + Name, "#!");
            QFile::setPermissions(Ziel + Name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            P.Neu(QStringLiteral("Fertig."));
            return 0;
        };
    }
    // Reads the lines from the list widget itself, so the tests check what the user sees rather
    // than what was put into the protocol.
    QStringList zeilen() const
    {
        QStringList z;
        for (int i = 0; i < dlg.StatusLines->count(); ++i)
            z << dlg.StatusLines->item(i)->text();
        return z;
    }

    QTemporaryDir tmp;
    TCompiler dlg;
    QString browseStart, browseAntwort;
    // No is the default: a test that expects the dialog to go on into an existing folder has to
    // set this to true.
    bool frageAntwort = false;
    // compiliert holds target folder and name as one path. gestartet gets two entries for each
    // start, the program and then the folder it is started in.
    QStringList fragen, fehler, compiliert, gestartet;
    std::vector<int> hilfe;
};

// The folder chosen is tmp/Out, the text afterwards tmp/Out/compilation_anlage/: the proposal is
// added to the choice, and it does not pile up on the old path.
TEST_F(CompilerDialog, BrowsingPutsTheProposalBelowTheChosenFolderAndCancelChangesNothing)
{
    dlg.CompilePath->setText(QStringLiteral("/x/P/compilation_anlage/"));
    browseAntwort = tmp.filePath(QStringLiteral("Out"));
    dlg.SpeedButton1->click();
    EXPECT_EQ(browseStart, QStringLiteral("/x/P/compilation_anlage/"));
    EXPECT_EQ(dlg.CompilePath->text(), tmp.filePath(QStringLiteral("Out/compilation_anlage/")));

    // With the answer cleared, the second click is a cancel and must leave the path from the first
    // click standing.
    browseAntwort.clear();
    dlg.SpeedButton1->click();
    EXPECT_EQ(dlg.CompilePath->text(), tmp.filePath(QStringLiteral("Out/compilation_anlage/")));
}

TEST_F(CompilerDialog, TheTitleBarHelpShowsTopic45000)
{
    // Qt sends this event to a window when its title bar's question mark is pressed, so sending it
    // directly needs no window frame.
    QEvent e(QEvent::EnterWhatsThisMode);
    QCoreApplication::sendEvent(&dlg, &e);
    EXPECT_EQ(hilfe, std::vector<int>{45000});
}

// The folder is made beforehand, which is what brings up the question. The first click answers No
// and must not reach OnCompile; the second one answers Yes and goes through compiling to starting.
TEST_F(CompilerDialog, AnExistingTargetAsksAndNoStops)
{
    QDir().mkpath(tmp.filePath(QStringLiteral("da")));
    dlg.CompilePath->setText(tmp.filePath(QStringLiteral("da")) + QLatin1Char('/'));
    dlg.FileEdit->setText(QStringLiteral("anlage"));
    frageAntwort = false;
    dlg.CompileBtn->click();
    ASSERT_EQ(fragen.size(), 1);
    EXPECT_TRUE(fragen[0].contains(QStringLiteral("existiert schon"))) << fragen[0].toStdString();
    EXPECT_TRUE(compiliert.isEmpty());

    // Yes compiles into it; the start button starts the program made, from its own folder.
    frageAntwort = true;
    dlg.StartBtn->click();
    const QString ziel = tmp.filePath(QStringLiteral("da/"));
    EXPECT_EQ(compiliert, QStringList{ziel + QStringLiteral("anlage")});
    // The comparison is exact, so nothing from the refused first attempt may remain in the list:
    // one line for the target folder, then the one from OnCompile.
    EXPECT_EQ(zeilen(), (QStringList{ziel + QStringLiteral(" ... OK"), QStringLiteral("Fertig.")}));
    EXPECT_EQ(gestartet, (QStringList{ziel + QStringLiteral("anlage"), ziel}));
}

TEST_F(CompilerDialog, ATargetThatCannotBeCreatedGivesTheErrorBoxAndTheNotCreatedLine)
{
    // A plain file stands where a parent folder would be needed, so creating the target fails
    // whoever runs the test. Taking away write permission would not stop root.
    compilerSchreibe(tmp.filePath(QStringLiteral("datei")), "x");
    const QString ziel = tmp.filePath(QStringLiteral("datei/compilation_anlage/"));
    dlg.CompilePath->setText(ziel);
    dlg.FileEdit->setText(QStringLiteral("anlage"));
    dlg.StartBtn->click();
    EXPECT_EQ(fehler, QStringList{QStringLiteral("Compiler|Zielverzeichnis konnte nicht angelegt werden.")});
    EXPECT_EQ(zeilen(), QStringList{ziel + QStringLiteral(" ... *** NICHT ERSTELLT ***")});
    EXPECT_TRUE(compiliert.isEmpty());
    EXPECT_TRUE(gestartet.isEmpty());
}

// Grund is a part of the expected message, not the whole of it. "comp.mod" is refused but
// "comp.mod2" is taken, so a reserved name counts only as a whole. The long name is three adjacent
// literals that the compiler joins into one of 300 characters.
TEST_F(CompilerDialog, ARefusedNameIsGivenAsTheReasonWithWhatANameMayHold)
{
    const struct {
        const char* Name;
        const char* Grund; // nullptr: taken
    } faelle[] = {
        {"../boese", "Erlaubt sind Buchstaben, Ziffern, Leerzeichen und die Zeichen _ - ."},
        {"a/b", "Erlaubt sind Buchstaben"},
        {".versteckt", "am Anfang steht ein Buchstabe oder eine Ziffer"},
        {"-v", "am Anfang steht ein Buchstabe oder eine Ziffer"},
        {"preis$", "Erlaubt sind Buchstaben"},
        {"tessel40", "als Editor"},
        {"Tessel40.exe", "als Editor"},
        {"", "Bitte einen Namen"},
        // What the compiler writes or makes itself, in any case.
        {"comp.mod", "legt der Compiler selbst eine Datei oder einen Ordner"},
        {"COMP.MOD", "legt der Compiler selbst"},
        {"comp_default.set", "legt der Compiler selbst"},
        {"hardware.ini", "legt der Compiler selbst"},
        {"sprache.ini", "legt der Compiler selbst"},
        {"Settings", "legt der Compiler selbst"},
        {"data", "legt der Compiler selbst"},
        {"speed.ini", "legt der Compiler selbst"},
        {"secrets.json", "legt der Compiler selbst"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         "zu lang: 300 Bytes, das Dateisystem erlaubt höchstens 248"},
        {"Zähler 2_neu-v1.5", nullptr},
        {"comp.mod2", nullptr},
    };
    // All rows share this target folder. A refused row also checks that the folder does not exist
    // yet, so refused names have to stand before the first accepted one in the table, since that
    // one creates it.
    const QString ziel = tmp.filePath(QStringLiteral("ziel")) + QLatin1Char('/');
    // The second accepted name finds the folder made for the first, so the question about an
    // existing target has to be answered with Yes.
    frageAntwort = true;
    for (const auto& f : faelle) {
        const QString name = QString::fromUtf8(f.Name);
        SCOPED_TRACE(f.Name);
        // Both lists gather across clicks, so they are emptied for each row; otherwise the checks
        // for exactly one error or one compiled path would see earlier rows.
        fehler.clear();
        compiliert.clear();
        dlg.CompilePath->setText(ziel);
        dlg.FileEdit->setText(name);
        dlg.CompileBtn->click();
        if (!f.Grund) {
            EXPECT_EQ(compiliert, QStringList{ziel + name});
            EXPECT_TRUE(fehler.isEmpty());
            continue;
        }
        EXPECT_TRUE(compiliert.isEmpty());
        ASSERT_EQ(fehler.size(), 1);
        EXPECT_TRUE(fehler[0].startsWith(QStringLiteral("Compiler|")));
        EXPECT_TRUE(fehler[0].contains(QString::fromUtf8(f.Grund))) << fehler[0].toStdString();
        // Two lines for every refused row means that the status list starts afresh with each
        // click: first the name with its failure mark, then the reason.
        ASSERT_EQ(zeilen().size(), 2);
        EXPECT_EQ(zeilen()[0], name + QStringLiteral(" ... *** NICHT ERSTELLT ***"));
        EXPECT_TRUE(zeilen()[1].contains(QString::fromUtf8(f.Grund)));
        EXPECT_FALSE(QFileInfo::exists(ziel)) << "the folder is made only for a name that is taken";
    }
}

// The language counts at construction: each dialog is built under its own SprachIndex and checked
// after the old value is back, and still has its texts. dlg comes from the fixture, so this test
// expects German, index 0, to be set when it begins.
TEST_F(CompilerDialog, TextsFollowTheLanguage)
{
    const uint8_t alt = SprachIndex;
    SprachIndex = 1;
    TCompiler en;
    SprachIndex = 2;
    TCompiler fr;
    SprachIndex = alt;
    EXPECT_EQ(dlg.CompileBtn->text(), QStringLiteral("&Compilieren"));
    EXPECT_EQ(en.StartBtn->text(), QStringLiteral("Compile + &Run"));
    EXPECT_EQ(fr.CancelBtn->text(), QStringLiteral("&Fermer"));
}

// --- the folder's content ---

class CompilerInhalt : public ::testing::Test {
protected:
    // Sets up a compile without the dialog. The target folder is made here because the tests call
    // CompileProject directly, while in use the dialog creates it.
    CompilerInhalt()
    {
        RegisterKernKlassen();
        RegisterLogikBauteile();
        RegisterAnalogBauteile();
        RegisterSystemBauteile();
        RegisterUsbTreiber();
        projekt = std::make_unique<TProjekt>(std::make_unique<TFrontplattenProjekt>());
        // The job is given plain pointers to the project, the panel window and its surface. They
        // stay owned by the fixture, so they have to live as long as auftrag is used.
        auftrag.Projekt = projekt.get();
        auftrag.Frontplatte = &fenster;
        auftrag.Flaeche = fenster.MainModul;
        auftrag.Programm = QStringLiteral(TESSEL40_PROGRAM);
        auftrag.ProgrammPfad = ordner.pfad();
        auftrag.EinstellungsPfad = ordner.pfad();
        // The closing slash matters: the tests build every path in the folder as ziel + name.
        ziel = ziele.path() + QStringLiteral("/compilation_anlage/");
        QDir().mkpath(ziel);
    }
    TPlatine& haupt() { return projekt->Haupt(); }
    // Compiles under the fixed name "anlage" and returns the number of failures, 0 when all went
    // well. The calls of one test share protokoll, so a test that counts lines after a second call
    // empties it first.
    int compiliere() { return CompileProject(auftrag, ziel, QStringLiteral("anlage"), protokoll); }

    AppOrdner ordner; // program and settings folder
    // The source files lie in daten, away from the program folder and the target, so a file found
    // in ziel must have been copied there because a component names it.
    QTemporaryDir daten, ziele;
    TFrontplatte fenster;
    std::unique_ptr<TProjekt> projekt;
    TCompilerAuftrag auftrag;
    TCompilerProtokoll protokoll;
    QString ziel;
};

// Places one component for each way a project can need a file, then compares the whole folder and
// the whole protocol. A file too many fails as surely as one missing: rom.bin must stay out
// because its AutoLoad is off.
TEST_F(CompilerInhalt, TheFolderHoldsExactlyWhatTheProjectNeeds)
{
    // Settings the editor keeps, and a driver library in the program's library folder.
    compilerSchreibe(ordner.datei(QStringLiteral("Sprache.ini")), "[Sprache]\nSprache=0\n");
    compilerSchreibe(ordner.datei(QStringLiteral("Settings/Speed.ini")), "[SPEED]\n");
    compilerSchreibe(ordner.datei(QStringLiteral("lib/libch341.so")), "lib");
    compilerSchreibe(daten.filePath(QStringLiteral("inhalt.bin")), QByteArray(256, 'r'));
    compilerSchreibe(daten.filePath(QStringLiteral("rom.bin")), QByteArray(256, 'o'));
    compilerSchreibe(daten.filePath(QStringLiteral("Bytes.txt")), "abc");
    compilerSchreibe(daten.filePath(QStringLiteral("nutzer.so")), "not a library");

    auto* ram = TestSetzen(haupt(), new TBTRAM, QPoint(400, 400));
    ram->AutoLoad = true;
    ram->Datei = daten.filePath(QStringLiteral("inhalt.bin"));
    auto* rom = TestSetzen(haupt(), new TBTROM, QPoint(2000, 400));
    rom->AutoLoad = false; // read only when asked: nothing to copy
    rom->Datei = daten.filePath(QStringLiteral("rom.bin"));
    auto* leser = TestSetzen(haupt(), new TBTFileRead, QPoint(4000, 400));
    leser->Datei = daten.filePath(QStringLiteral("Bytes.txt"));
    auto* dll = TestSetzen(haupt(), new TBTDLL, QPoint(6000, 400));
    // The content is no loadable library, and the file still has to be copied: what counts is the
    // name the component holds.
    dll->SetDLLFile(daten.filePath(QStringLiteral("nutzer.so")));
    auto* hw = new TBTHardware;
    // This driver is the reason for two entries in the target: libch341.so, taken from the lib
    // folder below the program's folder, and Settings/HARDWARE.INI.
    hw->SetzeTreiber(std::make_unique<TCH341Interface>());
    TestSetzen(haupt(), hw, QPoint(8000, 400));
    auto* mail = TestSetzen(haupt(), new TBTEmailSenden, QPoint(400, 4000));
    mail->PasswortSetzen(QStringLiteral("geheim")); // no server yet: kept in the component only
    mail->Host = QStringLiteral("smtp.example.org");
    mail->Login = QStringLiteral("anna");

    EXPECT_EQ(compiliere(), 0);

    const std::set<QString> erwartet{QStringLiteral("anlage"),
                                     QStringLiteral("Sprache.ini"),
                                     QStringLiteral("Settings/Speed.ini"),
                                     QStringLiteral("comp.mod"),
                                     QStringLiteral("inhalt.bin"),
                                     QStringLiteral("Bytes.txt"),
                                     QStringLiteral("nutzer.so"),
                                     QStringLiteral("libch341.so"),
                                     QStringLiteral("Settings/secrets.json"),
                                     QStringLiteral("Settings/HARDWARE.INI")};
    EXPECT_EQ(compilerDateienIn(ziel), erwartet);
    // compilerDateienIn lists files only, so the empty Data folder would go unnoticed in the set
    // above.
    EXPECT_TRUE(QFileInfo(ziel + QStringLiteral("Data")).isDir());

    const QStringList zeilen{QStringLiteral("anlage ... OK"),       QStringLiteral("sprache.ini ... OK"),
                             QStringLiteral("speed.ini ... OK"),    QStringLiteral("comp.mod ... OK"),
                             QStringLiteral("inhalt.bin ... OK"),   QStringLiteral("bytes.txt ... OK"),
                             QStringLiteral("nutzer.so ... OK"),    QStringLiteral("libch341.so ... OK"),
                             QStringLiteral("secrets.json ... OK"), QStringLiteral("hardware.ini ... OK"),
                             QString(),                             QStringLiteral("Fertig.")};
    // The order of the lines is checked as well. The protocol shows names in lower case while the
    // files keep theirs: "Bytes.txt" on disk is "bytes.txt" here. An empty line sets off the final
    // one.
    EXPECT_EQ(protokoll.Zeilen, zeilen);

    // The program runs for everyone; the password is for its owner only, kept as here.
    const QFileInfo programm(ziel + QStringLiteral("anlage"));
    EXPECT_TRUE(programm.isExecutable());
    EXPECT_EQ(programm.size(), QFileInfo(QStringLiteral(TESSEL40_PROGRAM)).size());
    EXPECT_TRUE(programm.permissions().testFlag(QFileDevice::ExeOther));
    const QFileDevice::Permissions geheim = QFile::permissions(ziel + QStringLiteral("Settings/secrets.json"));
    EXPECT_TRUE(geheim.testFlag(QFileDevice::ReadOwner));
    // The mask picks out the read and write rights of group and others; 0 means that not one of
    // the four is set.
    EXPECT_EQ((geheim & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                         QFileDevice::WriteOther))
                  .toInt(),
              0);
    EXPECT_EQ(platform::secretFileFor(ziel), ziel + QStringLiteral("Settings/secrets.json"));
    {
        QFile s(ziel + QStringLiteral("Settings/secrets.json"));
        ASSERT_TRUE(s.open(QIODevice::ReadOnly));
        EXPECT_TRUE(s.readAll().contains("geheim"));
    }
    // Copies are dated now, not like their sources.
    const QDateTime alt = QDateTime::currentDateTime().addDays(-30);
    {
        // The source was written moments ago, so a copy that kept its date would look just like a
        // new one. Set back by 30 days, the two differ: the copy has to be younger than 29 days.
        // ReadWrite opens the file without emptying it, as setFileTime needs an open file.
        QFile quelle(daten.filePath(QStringLiteral("Bytes.txt")));
        ASSERT_TRUE(quelle.open(QIODevice::ReadWrite));
        quelle.setFileTime(alt, QFileDevice::FileModificationTime);
    }
    compiliere();
    EXPECT_GT(QFileInfo(ziel + QStringLiteral("Bytes.txt")).lastModified(), alt.addDays(29));

}

// The longest name the dialog takes is written as the program; a file the project needs under
// the program's name refuses the name before anything is written.
TEST_F(CompilerInhalt, TheLongestNameIsWrittenAndAProjectFileUnderTheProgramsNameIsRefused)
{
    // 248 is the longest length that CompilerNamensFehler lets through. Compiling under it shows
    // that the file system takes the name too, together with whatever is needed while writing.
    const QString lang(248, QLatin1Char('p'));
    ASSERT_TRUE(CompilerNamensFehler(lang).isEmpty());
    EXPECT_EQ(CompileProject(auftrag, ziel, lang, protokoll), 0);
    EXPECT_TRUE(QFileInfo(ziel + lang).isExecutable());

    // The file is "Anlage" and the program "anlage": the clash has to be found although the case
    // differs.
    compilerSchreibe(daten.filePath(QStringLiteral("Anlage")), QByteArray(16, 'r'));
    auto* ram = TestSetzen(haupt(), new TBTRAM, QPoint(400, 400));
    ram->AutoLoad = true;
    ram->Datei = daten.filePath(QStringLiteral("Anlage"));
    protokoll.Leeren();
    // The first compile left a comp.mod. Only with that one gone does its absence at the end prove
    // that the refused compile wrote nothing. "anlage" itself never existed, as the first program
    // had the long name.
    ASSERT_TRUE(QFile::remove(ziel + QStringLiteral("comp.mod")));
    EXPECT_EQ(compiliere(), 1);
    ASSERT_EQ(protokoll.Zeilen.size(), 2) << protokoll.Zeilen.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(protokoll.Zeilen[0], QStringLiteral("anlage ... *** NICHT ERSTELLT ***"));
    EXPECT_TRUE(protokoll.Zeilen[1].contains(QStringLiteral("das Projekt braucht eine Datei dieses Namens")));
    EXPECT_FALSE(QFileInfo::exists(ziel + QStringLiteral("anlage")));
    EXPECT_FALSE(QFileInfo::exists(ziel + QStringLiteral("comp.mod")));
}

// fehlt.bin is never created in daten, so copying it fails. The failure must not stop the rest:
// comp.mod is still written, and the result 1 agrees with the "1 Datei" of the final line.
TEST_F(CompilerInhalt, AnUnreadableSourceIsAnErrorLineAndTheFinalLineCountsIt)
{
    auto* ram = TestSetzen(haupt(), new TBTRAM, QPoint(400, 400));
    ram->AutoLoad = true;
    ram->Datei = daten.filePath(QStringLiteral("fehlt.bin"));
    // An old copy in the target stays whole when the new one fails.
    compilerSchreibe(ziel + QStringLiteral("fehlt.bin"), "alt");

    EXPECT_EQ(compiliere(), 1);
    EXPECT_TRUE(protokoll.Zeilen.contains(QStringLiteral("fehlt.bin ... *** FEHLER ***"))) << protokoll.Zeilen.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(protokoll.Zeilen.contains(QStringLiteral("comp.mod ... OK")));
    EXPECT_EQ(protokoll.Zeilen.last(), QStringLiteral("Fertig. 1 Datei konnte nicht geschrieben werden."));
    QFile alt(ziel + QStringLiteral("fehlt.bin"));
    ASSERT_TRUE(alt.open(QIODevice::ReadOnly));
    EXPECT_EQ(alt.readAll(), QByteArray("alt"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(ziel).entryList(QDir::Files).filter(QStringLiteral("fehlt")).size(), 1);
}

// Having no hardware is not a failure: the result stays 0 and the final line is the plain one. The
// old HARDWARE.INI has to be deleted, or the program made would find settings for a driver that
// its project no longer has.
TEST_F(CompilerInhalt, AProjectWithoutHardwareSaysSoAndLeavesNoHardwareFile)
{
    TestSetzen(haupt(), new TBTTaktgeber, QPoint(400, 400));
    // Left by an earlier compile of the project when it still had a driver.
    compilerSchreibe(ziel + QStringLiteral("Settings/HARDWARE.INI"), "[1.CH1]\nDevice=0001\n");
    EXPECT_EQ(compiliere(), 0);
    EXPECT_TRUE(protokoll.Zeilen.contains(QStringLiteral("hardware.ini ... keine Hardware im Projekt, keine Datei")))
        << protokoll.Zeilen.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(ziel + QStringLiteral("Settings/HARDWARE.INI")));
    EXPECT_EQ(protokoll.Zeilen.last(), QStringLiteral("Fertig."));
}

TEST_F(CompilerInhalt, MacrosAndPanelElementsNameTheirFilesToo)
{
    compilerSchreibe(daten.filePath(QStringLiteral("innen.bin")), "i");
    // The lambda runs at once and hands out the macro's inner circuit. Its return type is written
    // out because a deduced one would drop the reference and ask for a copy of the TPlatine.
    TPlatine& innen = [&]() -> TPlatine& {
        auto* m = TestSetzen(haupt(), new TMakro, QPoint(400, 400));
        return projekt->MakroSchaltungAnlegen(*m, haupt());
    }();
    auto* ram = TestSetzen(innen, new TBTRAM, QPoint(400, 400));
    ram->AutoLoad = true;
    ram->Datei = daten.filePath(QStringLiteral("innen.bin"));

    compilerSchreibe(daten.filePath(QStringLiteral("firma.png")), "png");
    // The element is made by its class name through the panel's surface. The cast gives null if
    // that yields anything but a TLogo, which the ASSERT catches before logo is used.
    auto* logo = dynamic_cast<TLogo*>(fenster.MainModul->CreateComponent(QStringLiteral("TLogo")));
    ASSERT_TRUE(logo);
    logo->BitmapDatei = daten.filePath(QStringLiteral("firma.png"));

    EXPECT_EQ(compiliere(), 0);
    EXPECT_TRUE(QFileInfo::exists(ziel + QStringLiteral("innen.bin")));
    EXPECT_TRUE(protokoll.Zeilen.contains(QStringLiteral("firma.png ... OK"))) << protokoll.Zeilen.join(QLatin1Char('\n')).toStdString();

    // The project itself keeps its name and its mode; comp.mod reads back as a compiled project.
    EXPECT_TRUE(projekt->Datei().isEmpty());
    EXPECT_FALSE(projekt->Compiling);
    TProjekt geladen(std::make_unique<TFrontplattenProjekt>());
    // Has to be set before Laden, so that comp.mod is read in the mode of a compiled project.
    geladen.Compiling = true;
    QString fehler;
    ASSERT_TRUE(geladen.Laden(ziel + QStringLiteral("comp.mod"), &fehler)) << fehler.toStdString();
    // The main circuit holds the macro alone: the RAM sits in the macro's own circuit and does not
    // count here.
    ASSERT_EQ(geladen.Haupt().BauteilListe.size(), 1u);
    EXPECT_EQ(geladen.Haupt().BauteilListe[0]->KlassenName(), QStringLiteral("TMakro"));
}

// Both compiles go into the same folder, so the one without saving has to come first: a settings
// file left by the other would spoil the check that none is written.
TEST_F(CompilerInhalt, APanelThatSavesItsSettingsGetsThemBesideCompMod)
{
    const QString einstellungen = StandbyDateiName(ziel + QStringLiteral("comp.mod"));
    fenster.WillsteAutoSave = false;
    EXPECT_EQ(compiliere(), 0);
    EXPECT_FALSE(QFileInfo::exists(einstellungen));
    fenster.WillsteAutoSave = true;
    EXPECT_EQ(compiliere(), 0);
    EXPECT_TRUE(QFileInfo::exists(einstellungen)) << einstellungen.toStdString();
    EXPECT_FALSE(fenster.Simulieren()); // back in edit mode
}

// --- the form's command ---

class CompilerBefehl : public AppTest {};

TEST_F(CompilerBefehl, TheCommandProposesAFolderBesideTheProject)
{
    TestForm1& f = zeige();
    const QString projekt = ordner.datei(QStringLiteral("Anlage.prj"));
    ASSERT_TRUE(f.SaveProjectFile(projekt));
    ProjektPfad = ordner.pfad();
    QString pfad, name;
    // Must be set up before the command is triggered, because trigger() comes back only after the
    // modal dialog has closed. The handler copies the two texts out and then rejects the dialog;
    // without that the test would hang.
    WhenModal<TCompiler>([&](TCompiler* d) {
        pfad = d->CompilePath->text();
        name = d->FileEdit->text();
        d->reject();
    });
    f.Compilieren->trigger();
    EXPECT_EQ(pfad, ordner.pfad() + QStringLiteral("compilation_anlage/"));
    EXPECT_EQ(name, QStringLiteral("anlage"));
}

// --- the program made, as a process ---

// Programs started from elsewhere with a home of their own, never left running.
class CompilerProgramme {
public:
    // Kills what still runs and waits for its end. This body runs before the members are
    // destroyed, so such a program is gone before its temporary home is deleted.
    ~CompilerProgramme()
    {
        for (auto& p : prozesse)
            if (p->state() != QProcess::NotRunning) {
                signalSenden(p->processId(), SIGKILL);
                p->waitForFinished(10000);
            }
    }
    // Offscreen, or on the X server of Display.
    QProcess& starte(const QString& Programm, const QStringList& Argumente = {}, const QString& Display = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), Display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
        if (!Display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), Display);
        // The home and both XDG folders point into heim, so a started program neither reads nor
        // changes the settings of the user running the tests.
        env.insert(QStringLiteral("HOME"), heim.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), heim.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), heim.filePath(QStringLiteral("data")));
        // Without this address the program does not pick up the session bus of the desktop on
        // which the tests run.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        p->setProcessEnvironment(env);
        // What the program writes to its error output appears in the test's own, where it helps to
        // explain a failure.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Started from elsewhere: the program finds its files by its own folder.
        p->setWorkingDirectory(heim.path());
        p->start(Programm, Argumente);
        prozesse.push_back(std::move(p));
        // The reference stays good when more programs are started: the vector may move its
        // pointers, but each QProcess keeps its place on the heap. start() does not wait, so
        // callers use waitForStarted or waitForFinished.
        return *prozesse.back();
    }

    QTemporaryDir heim;
    std::vector<std::unique_ptr<QProcess>> prozesse;
};

class CompilerProzess : public ::testing::Test {
protected:
    CompilerProzess()
    {
        RegisterKernKlassen();
        RegisterLogikBauteile();
        RegisterSystemBauteile();
    }
    QProcess& starte(const QString& Programm, const QStringList& Argumente = {})
    {
        return programme.starte(Programm, Argumente);
    }
    // A clock driving a byte writer that appends to Ausgabe.
    void taktProjekt(TProjekt& p, const QString& Ausgabe)
    {
        // Only the clock and the constant level from TBTVcc are wired to the writer. The tests
        // look at whether the output file grows, not at the bytes in it.
        TPlatine& P = p.Haupt();
        auto* takt = TestSetzen(P, new TBTTaktgeber, QPoint(400, 400));
        auto* schreiber = TestSetzen(P, new TBTFileWrite, QPoint(2000, 400));
        schreiber->Datei = Ausgabe;
        auto* vcc = TestSetzen(P, new TBTVcc, QPoint(400, 3000));
        TestDraht(P, takt->A_Pin[0]->Pos, schreiber->E_Pin[8]->Pos, 1400);
        TestDraht(P, vcc->A_Pin[0]->Pos, schreiber->E_Pin[9]->Pos, 1600);
    }

    CompilerProgramme programme;
    // A short name for the home inside programme, which therefore has to be declared before it.
    QTemporaryDir& heim = programme.heim;
    QTemporaryDir ziele;
};

TEST_F(CompilerProzess, TheProgramMadeRunsItsProjectAtOnce)
{
    const QString ausgabe = heim.filePath(QStringLiteral("takt.bin"));
    const QString ziel = ziele.path() + QStringLiteral("/compilation_takt/");
    QDir().mkpath(ziel);
    {
        // The inner block destroys project, panel and settings folder before the program starts,
        // so it can run only from what the compile put into ziel.
        AppOrdner ordner;
        TFrontplatte fenster;
        TProjekt p(std::make_unique<TFrontplattenProjekt>());
        taktProjekt(p, ausgabe);
        TCompilerAuftrag a;
        a.Projekt = &p;
        a.Frontplatte = &fenster;
        a.Flaeche = fenster.MainModul;
        a.Programm = QStringLiteral(TESSEL40_PROGRAM);
        a.ProgrammPfad = a.EinstellungsPfad = ordner.pfad();
        TCompilerProtokoll protokoll;
        ASSERT_EQ(CompileProject(a, ziel, QStringLiteral("takt"), protokoll), 0) << protokoll.Zeilen.join(QLatin1Char('\n')).toStdString();
    }
    QProcess& prog = starte(ziel + QStringLiteral("takt"));
    ASSERT_TRUE(prog.waitForStarted(10000));
    // Growing, not merely there: the run goes on.
    ASSERT_TRUE(serialkit::waitUntil([&] { return QFileInfo(ausgabe).size() > 0; }, 60000))
        << "the program made never wrote";
    // The size is taken once there is output and must then be exceeded. A program that wrote one
    // byte and stopped would pass the first wait but not this one.
    const qint64 erst = QFileInfo(ausgabe).size();
    EXPECT_TRUE(serialkit::waitUntil([&] { return QFileInfo(ausgabe).size() > erst; }, 30000));
    EXPECT_EQ(prog.state(), QProcess::Running);
}

TEST_F(CompilerProzess, WithoutCompModItEndsAtOnceAndUnderTheEditorsNameItIsTheEditor)
{
    const QString ziel = ziele.path() + QStringLiteral("/leer/");
    QDir().mkpath(ziel);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSEL40_PROGRAM), ziel + QStringLiteral("anlage")));
    QProcess& ohne = starte(ziel + QStringLiteral("anlage"));
    ASSERT_TRUE(ohne.waitForFinished(60000));
    // NormalExit with a code other than 0 means that the program ended by itself and reported an
    // error; a crash would show as CrashExit.
    EXPECT_EQ(ohne.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(ohne.exitCode(), 0);

    // The same file named like the editor opens a project from its command line and runs it;
    // the editor saves a backup at the start of every run, a compiled program never does.
    const QString projekt = ziel + QStringLiteral("Takt.prj");
    const QString ausgabe = heim.filePath(QStringLiteral("editor.bin"));
    {
        AppOrdner ordner;
        TFrontplatte fenster;
        TProjekt p(std::make_unique<TFrontplattenProjekt>());
        taktProjekt(p, ausgabe);
        QString fehler;
        ASSERT_TRUE(p.Speichern(projekt, &fehler)) << fehler.toStdString();
    }
    // The same file is renamed, not copied anew, so the name alone makes the difference. The first
    // process has already ended by then.
    ASSERT_TRUE(QFile::rename(ziel + QStringLiteral("anlage"), ziel + QStringLiteral("tessel40")));
    QProcess& editor = starte(ziel + QStringLiteral("tessel40"), {projekt, QStringLiteral("/RUN")});
    ASSERT_TRUE(editor.waitForStarted(10000));
    EXPECT_TRUE(serialkit::waitUntil([&] { return QFileInfo::exists(ziel + QStringLiteral("Backup.prj")); }, 60000));
    EXPECT_TRUE(serialkit::waitUntil([&] { return QFileInfo(ausgabe).size() > 0; }, 60000));
}

// --- closing a compiled program (in this process) ---

class CompilerSchliessen : public AppTest {};

TEST_F(CompilerSchliessen, ClosingRewritesTheHardwareSettingsAndWithAutoSaveCompMod)
{
    RegisterKernKlassen();
    RegisterLogikBauteile();
    const QString comp = ordner.datei(QStringLiteral("comp.mod"));
    const QString hwIni = ordner.datei(QStringLiteral("Settings/HARDWARE.INI"));
    {
        TFrontplatte fenster;
        TProjekt p(std::make_unique<TFrontplattenProjekt>());
        TestSetzen(p.Haupt(), new TBTTaktgeber, QPoint(400, 400));
        // Set before saving, so that comp.mod is written in the form of a compiled project, which
        // the start below expects.
        p.Compiling = true;
        QString fehler;
        ASSERT_TRUE(p.Speichern(comp, &fehler)) << fehler.toStdString();
    }
    // A section that no project here would write serves as a marker: it disappears only if closing
    // writes the file anew rather than adding to it.
    compilerSchreibe(hwIni, "[Alt]\nx=1\n");
    const QDateTime alt = QDateTime::currentDateTime().addDays(-30);
    {
        QFile f(comp);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // With the date set back by 30 days, any rewriting of comp.mod on closing shows as a newer
        // date.
        f.setFileTime(alt, QFileDevice::FileModificationTime);
    }

    bool geschlossen = false;
    TestForm1& f = starte(TStartParameter{true, {}, false});
    f.OnGeschlossen = [&] { geschlossen = true; };
    f.cbSpeed->setCurrentIndex(1); // slow mode: the passes come from the timer, not a loop
    zeige();
    // No command starts the run: as a compiled program the form has to begin by itself. Waiting
    // for it makes sure that the close below meets a running simulation.
    ASSERT_TRUE(serialkit::waitUntil([] { return SimLaeuft; }, 20000));
    EXPECT_TRUE(serialkit::waitUntil([&] { return f.isHidden(); }, 5000)) << "the main window stays out of sight";
    ASSERT_TRUE(frontplatte);
    // Switched on only after loading, so it applies to the closing: this is what makes the close
    // write comp.mod again.
    frontplatte->WillsteAutoSave = true;
    f.close();
    // The end of closing is taken from OnGeschlossen and not from the return of close(), and the
    // files are read only after it.
    ASSERT_TRUE(serialkit::waitUntil([&] { return geschlossen; }, 20000));
    EXPECT_TRUE(f.Boxen.empty());

    platform::IniFile ini(hwIni);
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Alt")));
    EXPECT_GT(QFileInfo(comp).lastModified(), alt.addDays(29));
}

// --- ending a compiled program as its user does ---

class CompilerBeenden : public AppTest {
protected:
    CompilerProgramme programme;
    QTemporaryDir ziele;
};

TEST_F(CompilerBeenden, ClosingThePanelWindowEndsTheProgramWithItsStateSaved)
{
    // The test closes a window through its frame, which the offscreen platform does not have, so
    // it brings up an X server of its own and hands its display to the program.
    XSitzung x;
    ASSERT_FALSE(x.Display().isEmpty()) << x.Fehler().toStdString();
    // The example, compiled as the compile command does it.
    const QString projekt = ordner.datei(QStringLiteral("zaehler.prj"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSEL_TEST_DATA "/../../examples/zaehler.prj"), projekt));
    TestForm1& f = zeige();
    ASSERT_TRUE(f.LoadProjectFile(projekt, false));
    const QString ziel = ziele.path() + QStringLiteral("/compilation_zaehler/");
    QDir().mkpath(ziel);
    TCompilerAuftrag a;
    a.Projekt = &f.Projekt();
    a.Frontplatte = frontplatte.get();
    a.Flaeche = frontplatte->MainModul;
    a.Programm = QStringLiteral(TESSEL40_PROGRAM);
    a.ProgrammPfad = a.EinstellungsPfad = ordner.pfad();
    TCompilerProtokoll protokoll;
    ASSERT_EQ(CompileProject(a, ziel, QStringLiteral("zaehler"), protokoll), 0)
        << protokoll.Zeilen.join(QLatin1Char('\n')).toStdString();

    const QString zustand = StandbyDateiName(ziel + QStringLiteral("comp.mod"));
    QProcess& prog = programme.starte(ziel + QStringLiteral("zaehler"), {}, x.Display());
    ASSERT_TRUE(prog.waitForStarted(10000));
    // The panel's caption, as the example leaves it.
    const QString titel = QStringLiteral("Frontplatte");
    // The program is a separate process, so its panel can be found only by its caption on the X
    // server. On a timeout the message lists the captions that are there and says whether the
    // program has ended.
    ASSERT_TRUE(serialkit::waitUntil([&] { return !x.Fenster(titel).empty(); }, 60000))
        << "the panel never showed; shown: " << x.Titel().join(QStringLiteral(" | ")).toStdString()
        << (prog.state() == QProcess::NotRunning ? ", the program has ended" : "");
    // No state may exist while the program runs for the first time; the file found at the end must
    // then come from the closing.
    EXPECT_FALSE(QFileInfo::exists(zustand));

    // The close button of the panel's frame: the run stops, its state is kept, the program ends.
    ASSERT_TRUE(x.Schliessen(titel));
    ASSERT_TRUE(prog.waitForFinished(30000)) << "the program went on after its panel was closed";
    // Killing the process would also end it, but not with NormalExit and code 0: the program has
    // to leave by its own way out.
    EXPECT_EQ(prog.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(zustand)) << zustand.toStdString();
}

} // namespace
