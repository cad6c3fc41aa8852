/*
 * Checks that failures reach the user as German reasons and not in the system's own words. Real
 * failed loads are tried through SharedLibrary, and quoted loader messages go straight to
 * ladeGrund. systemGrund takes either a message or an error number, together with a text from the
 * caller that is used when the reason is unknown.
 */
#include "platform/systemgrund.h"

#include "platform/library.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Without the program's translator the reasons are German; the system's words never show.
TEST(SystemGrund, TheLoadersReasonsFromRealFailures)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString keineBibliothek = tmp.filePath(QStringLiteral("text.so"));
    {
        // The inner scope closes the file, so its contents are on disk before the loader looks.
        QFile f(keineBibliothek);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Long enough for the loader to read a whole ELF header, so it objects to the contents and
        // not to the length.
        f.write(QByteArray(4096, 'x'));
    }
    const struct {
        const char* fall;
        QString pfad;
        const char* grund;
    } faelle[] = {
        {"missing file", tmp.filePath(QStringLiteral("fehlt.so")), "Datei oder Ordner nicht vorhanden"},
        {"no library", keineBibliothek, "Die Datei ist keine Bibliothek für diesen Rechner"},
        {"a folder", tmp.path(), "Die Datei ist keine Bibliothek für diesen Rechner"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        platform::SharedLibrary lib;
        ASSERT_FALSE(lib.load(f.pfad));
        // A folder is read as a file by the loader ("Is a directory") on some systems.
        if (QString::fromUtf8(f.fall) == QLatin1String("a folder") && lib.errorString() == QLatin1String("Das ist ein Ordner"))
            continue;
        EXPECT_EQ(lib.errorString(), QString::fromUtf8(f.grund));
    }
}

TEST(SystemGrund, TextsNumbersAndTheGeneralReason)
{
    // Only the symbol's name is carried over; the library's path and the version suffix are
    // dropped.
    EXPECT_EQ(platform::ladeGrund(QStringLiteral("/x/libA.so: undefined symbol: Init_Board, version V1")),
              QStringLiteral("Der Bibliothek fehlt ein Symbol (Init_Board)"));
    EXPECT_EQ(platform::ladeGrund(QStringLiteral("/x/libA.so: wrong ELF class: ELFCLASS32")),
              QStringLiteral("Die Datei ist keine Bibliothek für diesen Rechner"));
    // A message that matches no known pattern gives the general sentence, without quoting the
    // message.
    EXPECT_EQ(platform::ladeGrund(QStringLiteral("something odd")), QStringLiteral("Die Bibliothek kann nicht geladen werden"));
    // Qt's own wording of a reason is known as well as the C library's.
    EXPECT_EQ(platform::systemGrund(QStringLiteral("No such file or directory"), "Lesefehler"),
              QStringLiteral("Datei oder Ordner nicht vorhanden"));
    EXPECT_EQ(platform::systemGrund(QStringLiteral("Disk on fire"), "Schreibfehler"), QStringLiteral("Schreibfehler"));
    // EBUSY has a text of its own, so the caller's sentence goes unused. -5000 has none, so the
    // sentence is returned with %1 replaced by the number.
    EXPECT_EQ(platform::systemGrund(EBUSY, "Das Tongerät meldet den Fehler %1."), QStringLiteral("Gerät oder Datei belegt"));
    EXPECT_EQ(platform::systemGrund(-5000, "Das Tongerät meldet den Fehler %1."), QStringLiteral("Das Tongerät meldet den Fehler -5000."));
}

} // namespace
