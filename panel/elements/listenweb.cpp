/*
 * Builds HTML for list elements by appending lines to WebContent: a picture with a click area, or
 * a form whose selection field submits the index of the chosen entry. The order of the calls is
 * the order of the tags on the page.
 */
#include "panel/elements/listenweb.h"

#include "base/translate.h"
#include "core/rect.h"
#include "core/sharedhelpers.h"
#include "panel/fp_element.h"
#include "panel/webausgabe.h"

void ListenWebBild(TFP_Element& E, QStringList& WebContent)
{
    E.SaveWebPicture();
    const QString n = WebText(E.WebBildName());
    // The same escaped name goes into usemap and the map tag; if they differed, the click area
    // would not belong to the picture.
    WebContent << QLatin1String("<img src=\"") + E.WebBildAdresse(QLatin1Char('\\')) +
                      QLatin1String("\" border=\"0\" alt=\"") + WebText(E.Hint()) + QLatin1String("\" usemap=\"#") + n +
                      QLatin1String("\">");
    WebContent << QLatin1String("<map name=\"") + n + QLatin1String("\">");
    WebContent << E.GetWebAreaRect(1, TRect{0, 0, E.width(), E.height()}, E.Hint());
    WebContent << QStringLiteral("</map>");
}

void ListenWebFormular(TFP_Element& E, QStringList& WebContent, const TListenWebForm& F)
{
    E.GetWebCaption(WebContent);
    WebContent << QStringLiteral("</BR>");
    WebContent << QLatin1String(F.FormBlank ? "<form style=\"display:inline;\" action=\"/Submit\"> "
                                            : "<form style=\"display:inline;\" action=\"/Submit\">");
    // The control name is filled in last, so a percent sign in it cannot be taken for a marker by
    // a later arg. Client 3, panel 2 and control X7 give Client3.FPL2.X7.
    QString select = QStringLiteral("<select style=\"width:%1px; color:%2;BACKGROUND-COLOR:%3 \" name=\"Client%4.FPL%5.%6\"")
                         .arg(F.Breite)
                         .arg(ColorToHtml(F.Schrift))
                         .arg(ColorToHtml(F.Grund))
                         .arg(WebClientNr)
                         .arg(E.fFrontplattenNr)
                         .arg(WebText(E.GetControlIDS()));
    if (F.MitWert)
        select += QLatin1String(" Value=\"") + WebText(F.Wert) + QLatin1Char('"');
    WebContent << select + QLatin1Char('>');
    // Without a list the field has no options; a Gewaehlt of -1 preselects none.
    if (F.Eintraege)
        for (qsizetype i = 0; i < F.Eintraege->size(); ++i)
            WebContent << QStringLiteral("<option VALUE=\"%1\"").arg(i) +
                              QLatin1String(i == F.Gewaehlt ? "selected>" : ">") + WebText(F.Eintraege->at(i));
    WebContent << QStringLiteral("</select>");
    WebContent << QLatin1String("<input type=\"submit\" value=\"") + WebText(Translate(QStringLiteral("Absenden"))) +
                      QLatin1String("\">");
    WebContent << QStringLiteral("</form>");
}
