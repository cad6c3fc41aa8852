#include "base/dateifehler.h"

#include "base/translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Real failures, with the reason each language gives: the system's own text never shows.
TEST(DateiFehlerGrund, RealFailuresAreSaidInTheProgramsLanguageOnly)
{
    static int argc = 1;
    static char name[] = "test_base";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString d = tmp.path() + QLatin1Char('/');
    ASSERT_TRUE(QFile::link(d + QStringLiteral("fehlt/ziel.set"), d + QStringLiteral("verwaist.set")));
    {
        QFile f(d + QStringLiteral("datei"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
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
        const bool gespeichert = datei.open(QIODevice::WriteOnly) && datei.commit();
        ASSERT_FALSE(gespeichert);
        for (uint8_t sprache : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
            SprachIndex = sprache;
            EXPECT_EQ(DateiFehlerGrund(datei), QString::fromUtf8(f.grund[sprache]));
        }
    }
    // A text the table does not know: the kind's reason, not the text.
    SprachIndex = 0;
    EXPECT_EQ(DateiFehlerGrund(QFileDevice::WriteError, QStringLiteral("Quota gone wild")), QStringLiteral("Schreibfehler"));
    SprachIndex = 2;
    EXPECT_EQ(DateiFehlerGrund(QFileDevice::OpenError, QStringLiteral("?")),
              QStringLiteral("Le fichier ne peut pas être ouvert"));
    SprachIndex = vorher;
}

} // namespace
