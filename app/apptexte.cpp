/*
 * Swaps the one translator kept here so that Qt's own texts follow the language number: 0 German,
 * 1 Qt's built-in English, anything else French.
 */
#include "app/apptexte.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

bool QtTexteLaden(uint8_t Sprache)
{
    static QPointer<QTranslator> geladen;
    // Goes first, so English or a failed load leaves no earlier language installed.
    if (geladen) {
        QCoreApplication::removeTranslator(geladen);
        delete geladen;
    }
    if (Sprache == 1)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    const QLocale sprache(Sprache == 0 ? QLocale::German : QLocale::French);
    if (!t->load(sprache, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    geladen = t;
    return true;
}
