/*
 * Helps the adjuster elements with their web page, their stream fields and their settings dialog.
 * KarteAnfang and KarteEnde bracket the areas that a caller appends in between, so both have to
 * work on the same list and in that order. The two stream readers throw on a refused number, so a
 * caller never goes on with one.
 */
#include "panel/elements/stellerskale.h"

#include "base/hotkey.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/fp_element.h"
#include "panel/webausgabe.h"
#include "platform/virtualkeys.h"

#include <QKeyEvent>
#include <QtEndian>
#include <cstring>

namespace steller {

void KarteAnfang(TFP_Element& E, QStringList& WebContent)
{
    E.SaveWebPicture();
    // One escaped name serves both usemap and the map itself; if the two differed, the browser
    // would not link picture and areas.
    const QString karte = WebText(E.WebBildName());
    WebContent << QLatin1String("<img src=\"") + WebText(E.WebBildAdresse(QLatin1Char('/'))) +
                      QLatin1String("\" border=\"0\" alt=\"") + WebText(E.Hint()) + QLatin1String("\" usemap=\"#") +
                      karte + QLatin1String("\">");
    WebContent << QLatin1String("<map name=\"") + karte + QLatin1String("\">");
}

void KarteEnde(QStringList& WebContent) { WebContent << QStringLiteral("</map>"); }

void DetailSeite(TFP_Element& E, QStringList& WebContent)
{
    E.GetWebCaption(WebContent);
    WebContent += E.WebHeader;
    WebContent << QStringLiteral("<meta http-equiv=\"refresh\" content=\"3\">");
    E.GetWebActions(WebContent);
    WebContent += E.WebFooter;
}

int TypedGroesseLesen(TReader& r, const QString& Klasse)
{
    const int32_t v = r.ReadInteger();
    if (v < 0)
        throw EReadError(QStringLiteral("%1: ungültige Größe (%2)").arg(Klasse).arg(v));
    return ElementGroesse(v);
}

int32_t TypedOrdinalLesen(TReader& r, int32_t Max, const QString& Klasse, const char* Was)
{
    const int32_t v = r.ReadInteger();
    if (v < 0 || v > Max)
        throw EReadError(QStringLiteral("%1: %2 %3 unbekannt").arg(Klasse, QLatin1String(Was)).arg(v));
    return v;
}

uint16_t StellTaste(const QKeyEvent& e)
{
    namespace vk = platform::vk;
    const uint16_t key = platform::VirtualKeyFromQt(e.key(), e.modifiers(), e.nativeScanCode());
    // The four codes are consecutive, so one range check is enough: 36 (Home) passes, 37 gives 0.
    return key >= vk::Prior && key <= vk::Home ? key : 0;
}

// The hotkey rows and the check box work on the element's own members. Only Hinweis and Grund are
// copies, which the caller has to take back itself.
void EndZeilen(TFP_Element& E, TPropSheet& S, QString* Hinweis, QRgb* Grund)
{
    S.AddCaptionProp(Translate(QStringLiteral("Hotkeys")));
    const QString name = Translate(QStringLiteral("Hotkey"));
    for (size_t n = 0; n < E.HotKeyList.size(); ++n)
        S.AddHotKeyProp(name + QLatin1Char(' ') + QString::number(n + 1), E.HotKeyList[n].get(), E.HotKeyActions.get());
    S.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    if (!E.HintergrundWieFrontplatte && !E.GetTransparent())
        S.AddColorProp(Translate(QStringLiteral("Hintergrund")), Grund);
    S.AddEditProp(Translate(QStringLiteral("Hinweistext")), Hinweis, 0, 190);
    if (E.userEdit())
        S.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &E.RunTimeEditable);
}

} // namespace steller
