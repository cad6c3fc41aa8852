/*
 * Holds the one set of callbacks through which the engine reaches the program around it, and lists
 * the names of those still empty. The program fills the members of Dienste() first; asking earlier
 * reports them as absent.
 */
#include "core/dienste.h"

#include "platform/library.h"

TDienste& Dienste()
{
    // Built on the first call, so code running during static initialisation can already use it.
    static TDienste dienste;
    return dienste;
}

QStringList FehlendeDienste()
{
    QStringList fehlend;
    // This calls the overload for the hardware part, not this function again.
    for (const QString& name : FehlendeDienste(HardwareDienste()))
        fehlend << QStringLiteral("Hardware.") + name;
    const TDienste& d = Dienste();
    // A std::function converts to true once it holds a target. A member added to TDienste needs a
    // row here, or its absence goes unreported.
    UngesetzteAnhaengen(fehlend, {{platform::hasLibraryReporter(), "Bibliotheksmeldung"},
                                  {bool(d.Frage), "Frage"},
                                  {bool(d.ElementMarkieren), "ElementMarkieren"},
                                  {bool(d.BauteilNumeriert), "BauteilNumeriert"},
                                  {bool(d.WebServerTrennen), "WebServerTrennen"},
                                  {bool(d.WebServerVerbinden), "WebServerVerbinden"},
                                  {bool(d.MakroFlaecheLesen), "MakroFlaecheLesen"},
                                  {bool(d.MakroDekorSchreiben), "MakroDekorSchreiben"},
                                  {bool(d.MakroFlaecheAnwenden), "MakroFlaecheAnwenden"},
                                  {bool(d.FrontplatteAktivieren), "FrontplatteAktivieren"},
                                  {bool(d.EinstellungLaden), "EinstellungLaden"},
                                  {bool(d.FrontplattenTitel), "FrontplattenTitel"},
                                  {bool(d.AktiveFrontplatte), "AktiveFrontplatte"},
                                  {bool(d.FrontplatteTaste), "FrontplatteTaste"},
                                  {bool(d.LaufBeenden), "LaufBeenden"}});
    return fehlend;
}
