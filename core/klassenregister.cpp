#include "core/klassenregister.h"

EClassNotFound::EClassNotFound(const QString& className)
    : std::runtime_error(QStringLiteral("Klasse %1 nicht gefunden").arg(className).toStdString()),
      className_(className), message_(QStringLiteral("Klasse %1 nicht gefunden").arg(className))
{
}

TKlassenRegister<TBauteil>& BauteilKlassen()
{
    static TKlassenRegister<TBauteil> r;
    return r;
}

TKlassenRegister<TIOInterface>& TreiberKlassen()
{
    static TKlassenRegister<TIOInterface> r;
    return r;
}
