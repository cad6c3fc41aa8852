/*
 * Provokes real file and system errors and compares the reported reason with fixed German, English
 * and French texts. SprachIndex selects the language, 0, 1 or 2 in that order, and is shared by
 * the whole program, so each test saves it first and puts it back at the end. The first test asks
 * for the bare reason of a file error, the second for whole messages from several layers that
 * contain such a reason.
 */
#include "base/dateifehler.h"

#include "base/translate.h"
#include "tests/base/anwendung_testhelper.h"
#include "base/typedstream.h"
#include "platform/inifile.h"
#include "platform/library.h"
#include "platform/peercheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

// Real failures, with the reason each language gives: the system's own text never shows.
TEST(DateiFehlerGrund, RealFailuresAreSaidInTheProgramsLanguageOnly)
{
    BaseTestAnwendung();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString d = tmp.path() + QLatin1Char('/');
    // The link's target lies in a folder that does not exist, so opening through the link fails
    // even for a user with all rights.
    ASSERT_TRUE(QFile::link(d + QStringLiteral("fehlt/ziel.set"), d + QStringLiteral("verwaist.set")));
    {
        // An empty plain file, used below as if it were a folder.
        QFile f(d + QStringLiteral("datei"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The three texts of a case stand in the order of SprachIndex, which is used directly as their
    // index.
    const struct {
        const char* fall;
        QString pfad;
        const char* grund[3];
    } faelle[] = {
        {"dangling link", d + QStringLiteral("verwaist.set"),
         {"Datei oder Ordner nicht vorhanden", "No such file or folder", "Fichier ou dossier inexistant"}},
        {"file as folder", d + QStringLiteral("datei/x.set"),
         {"Ein Teil des Pfads ist kein Ordner", "A part of the path is not a folder", "Une partie du chemin n'est pas un dossier"}},
        {"name too long", d + QString(300, QLatin1Char('n')),
         {"Der Dateiname ist zu lang", "The file name is too long", "Le nom de fichier est trop long"}},
    };
    const uint8_t vorher = SprachIndex;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        QSaveFile datei(f.pfad);
        // The failure may show at opening or only at the commit; either one counts.
        const bool gespeichert = datei.open(QIODevice::WriteOnly) && datei.commit();
        ASSERT_FALSE(gespeichert);
        // The same failed file object is asked three times. The reason must therefore be put into
        // words when it is asked for, not when the error happened.
        for (uint8_t sprache : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
            SprachIndex = sprache;
            EXPECT_EQ(DateiFehlerGrund(datei), QString::fromUtf8(f.grund[sprache]));
        }
    }
    // A text the table does not know: the kind's reason, not the text.
    SprachIndex = 0;
    // With no known text to go by, the error kind decides: WriteError gives the general word for a
    // write error, OpenError below the sentence for a file that cannot be opened.
    EXPECT_EQ(DateiFehlerGrund(QFileDevice::WriteError, QStringLiteral("Quota gone wild")), QStringLiteral("Schreibfehler"));
    SprachIndex = 2;
    EXPECT_EQ(DateiFehlerGrund(QFileDevice::OpenError, QStringLiteral("?")),
              QStringLiteral("Le fichier ne peut pas être ouvert"));
    SprachIndex = vorher;
}

// The system's messages that carried an outside reason, each from a real failure, in the three
// languages: the message is ours from end to end, the file name stays as it is. The lower layer's
// messages are answered by the translator the program installs.
TEST(DateiFehlerGrund, SystemMessagesWithAReasonSpeakOneLanguage)
{
    BaseTestAnwendung();
    // Needs the application object from the line before, because translators are installed on it.
    InitTranslations();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString d = tmp.path() + QLatin1Char('/');
    {
        QFile f(d + QStringLiteral("datei"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content matters only for the library case, which needs a file that exists but cannot
        // be loaded.
        f.write("keine Bibliothek\n");
    }
    // A path through a plain file: no folder can be made there, whoever runs the test.
    const QString unterDatei = d + QStringLiteral("datei/x.ini");
    // Each case provokes its failure anew for every language, since some messages are put together
    // at the moment of the error. The %1 in the expected texts stands for unterDatei, so every
    // message has to name that path. An errno outside the table is shown by its number: EDOM gives
    // "Systemfehler 33".
    const struct {
        const char* fall;
        std::function<QString()> meldung;
        const char* text[3];
    } faelle[] = {
        {"ini file written", [&] {
             platform::IniFile ini(unterDatei);
             ini.writeString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c"));
             // An unexpected success gives an empty string, which matches none of the texts and so
             // fails the test.
             return ini.updateFile() ? QString() : ini.errorString();
         },
         {"Die Datei \"%1\" konnte nicht geschrieben werden: Ein Teil des Pfads ist kein Ordner",
          "The file \"%1\" could not be written: A part of the path is not a folder",
          "Le fichier « %1 » n´a pas pu être écrit : Une partie du chemin n'est pas un dossier"}},
        {"key file written", [&] {
             QString fehler;
             platform::createPeerToken(unterDatei, &fehler);
             return fehler;
         },
         {"Die Schlüsseldatei \"%1\" kann nicht geschrieben werden: Ein Teil des Pfads ist kein Ordner",
          "The key file \"%1\" cannot be written: A part of the path is not a folder",
          "Le fichier de clé « %1 » ne peut pas être écrit : Une partie du chemin n'est pas un dossier"}},
        {"key file read", [&] {
             QString fehler;
             platform::readPeerToken(d + QStringLiteral("fehlt.token"), &fehler);
             // This case needs a missing file in a real folder, not a path through a plain file.
             // Its name is swapped for unterDatei afterwards, so the shared comparison fits here
             // too.
             return fehler.replace(d + QStringLiteral("fehlt.token"), unterDatei);
         },
         {"Die Schlüsseldatei \"%1\" wird nicht verwendet: Datei oder Ordner nicht vorhanden",
          "The key file \"%1\" is not used: No such file or folder",
          "Le fichier de clé « %1 » n´est pas utilisé : Fichier ou dossier inexistant"}},
        {"library that is no library", [&] {
             platform::SharedLibrary lib;
             lib.load(d + QStringLiteral("datei"));
             // The path is put in front here so that the result has the same shape as the other
             // cases.
             return QStringLiteral("\"%1\": ").arg(unterDatei) + lib.errorString();
         },
         {"\"%1\": Die Datei ist keine Bibliothek für diesen Rechner", "\"%1\": The file is no library for this machine",
          "\"%1\": Le fichier n'est pas une bibliothèque pour cette machine"}},
        {"temporary folder", [&] {
             // The path serves as the name template. Its parent is a plain file, so the folder
             // cannot be created.
             QTemporaryDir ordner(unterDatei);
             return QStringLiteral("\"%1\": ").arg(unterDatei) + TempOrdnerFehler(ordner);
         },
         {"\"%1\": Der temporäre Ordner kann nicht angelegt werden: Ein Teil des Pfads ist kein Ordner",
          "\"%1\": The temporary folder cannot be made: A part of the path is not a folder",
          "\"%1\": Le dossier temporaire ne peut pas être créé : Une partie du chemin n'est pas un dossier"}},
        {"typed stream on a full device", [&] {
             // This device can be opened, but every write to it fails for lack of space.
             // Unbuffered makes QFile pass each write on at once instead of holding it back.
             QFile voll(QStringLiteral("/dev/full"));
             if (!voll.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                 return QStringLiteral("/dev/full fehlt");
             try {
                 TWriter w(voll);
                 // A long text, followed by an explicit flush: whatever the writer still holds
                 // goes out inside the try block, where the exception is caught.
                 w.WriteString(QString(8192, QLatin1Char('x')));
                 w.FlushBuffer();
             } catch (const EWriteError& e) {
                 return QStringLiteral("\"%1\": ").arg(unterDatei) + e.reason();
             }
             return QString();
         },
         {"\"%1\": Kein Platz mehr auf dem Datenträger", "\"%1\": No space left on the device",
          "\"%1\": Plus de place sur le périphérique"}},
        {"errno of a C call", [&] { return QStringLiteral("\"%1\": ").arg(unterDatei) + SystemFehlerGrund(EACCES); },
         {"\"%1\": Zugriff verweigert", "\"%1\": Permission denied", "\"%1\": Permission refusée"}},
        {"errno the table does not know", [&] { return QStringLiteral("\"%1\": ").arg(unterDatei) + SystemFehlerGrund(EDOM); },
         {"\"%1\": Systemfehler 33", "\"%1\": System error 33", "\"%1\": Erreur système 33"}},
    };
    const uint8_t vorher = SprachIndex;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        for (uint8_t sprache : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
            SprachIndex = sprache;
            // Both sides are built after the language was switched, and the file name must come
            // through unchanged in all three.
            EXPECT_EQ(f.meldung(), QString::fromUtf8(f.text[sprache]).arg(unterDatei));
        }
    }
    // Later tests in the same program read this value too.
    SprachIndex = vorher;
}

} // namespace
