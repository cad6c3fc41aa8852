/*
 * Builds the unknown-class error, its text held as UTF-8 for what() and as a QString, and converts
 * Latin-1 class names in their given order.
 */
#include "base/klassenregister.h"

EClassNotFound::EClassNotFound(const QString& className)
    : std::runtime_error(QStringLiteral("Klasse %1 nicht gefunden").arg(className).toStdString()),
      className_(className), message_(QStringLiteral("Klasse %1 nicht gefunden").arg(className))
{
}

QStringList KlassenNamenListe(std::span<const char* const> Namen)
{
    QStringList l;
    l.reserve(qsizetype(Namen.size()));
    for (const char* n : Namen)
        l.append(QString::fromLatin1(n));
    return l;
}
