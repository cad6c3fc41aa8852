/*
 * Holds the program's single set of IO hooks and logs warnings while no Warnung hook is set.
 */
#include "hardware/ioservices.h"

#include <QtDebug>

TIOServices& IOServices()
{
    static TIOServices services;
    return services;
}

void IOWarnung(const QString& caption, const QString& text)
{
    if (IOServices().Warnung)
        IOServices().Warnung(caption, text);
    else
        qWarning().noquote() << caption + QStringLiteral(": ") + text;
}
