#pragma once
// What the knob and the slider share: the scale laws, the rule that picks the long ticks, the
// rounding of positions and the picture with its image map on the web page.

#include <QRgb>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>

class TFP_Element;
class THotkey;
class TPropSheet;
class TReader;
class TWriter;
class QKeyEvent;

namespace steller {

// The scale laws of knob and slider: none, even, crowding toward the top, crowding toward the
// bottom. The record stores the ordinal.
enum TSkalenTyp : uint8_t { stKeine = 0, stLinear = 1, stLogAuf = 2, stLogAb = 3 };
inline constexpr int32_t SkalenTypAnzahl = 4;

// The nearest integer, halves to the even neighbour; kept within int32 (NaN gives 0).
inline int32_t Runde(double x)
{
    if (!(x == x))
        return 0;
    return int32_t(std::clamp(std::nearbyint(x), -2147483648.0, 2147483647.0));
}

// Long ticks are numbers GrossStrich, GrossStrich + GrossSchritt, ... counted from 1. Zaehler
// is raised by one at every tick and reset at a long one.
inline bool LangerStrich(int32_t k, int32_t& Zaehler, int32_t GrossStrich, int32_t GrossSchritt)
{
    ++Zaehler;
    if (GrossStrich > 0 && (k + 1 == GrossStrich || (k + 1 > GrossStrich && Zaehler == GrossSchritt))) {
        Zaehler = 0;
        return true;
    }
    return false;
}

// The element's picture (saved first) bound to the image map named after the element; the
// caller adds the areas and KarteEnde closes the map.
void KarteAnfang(TFP_Element& E, QStringList& WebContent);
void KarteEnde(QStringList& WebContent);
// The detail page: caption, header, a page that reloads every 3 seconds, the actions, footer.
void DetailSeite(TFP_Element& E, QStringList& WebContent);

// A typed size field: a negative one is refused (EReadError naming Klasse), a large one kept to
// what an element may measure.
int TypedGroesseLesen(TReader& r, const QString& Klasse);
// A typed ordinal that must lie in 0..Max; refused otherwise, naming Klasse and Was.
int32_t TypedOrdinalLesen(TReader& r, int32_t Max, const QString& Klasse, const char* Was);

// The key codes the adjusters take (Page Up 33, Page Down 34, End 35, Home 36); 0 for others.
uint16_t StellTaste(const QKeyEvent& e);

// The rows every adjuster dialog ends with: the hotkeys, then "Optionen" with the background
// colour (when the element has its own), the hint and, in edit mode, "Zur Laufzeit einstellbar".
// Hinweis and Grund are the working copies the caller takes back.
void EndZeilen(TFP_Element& E, TPropSheet& S, QString* Hinweis, QRgb* Grund);

} // namespace steller
