/*
 * Keeps one engine factory each for the media player and the browser, and decides which addresses
 * a browser element may open.
 */
#include "panel/medienmotor.h"

TMedienMotorFabrik& MedienMotorFabrik()
{
    static TMedienMotorFabrik f;
    return f;
}

TBrowserMotorFabrik& BrowserMotorFabrik()
{
    static TBrowserMotorFabrik f;
    return f;
}

bool BrowserAdresseErlaubt(const QUrl& Adresse)
{
    if (!Adresse.isValid())
        return false;
    const QString schema = Adresse.scheme().toLower();
    if (schema == QLatin1String("http") || schema == QLatin1String("https"))
        return !Adresse.host().isEmpty();
    // Other schemes pass only as an exact match with a start page.
    const QString s = Adresse.toString();
    return s == QLatin1String(StartseiteDeutsch) || s == QLatin1String(StartseiteEnglisch);
}
